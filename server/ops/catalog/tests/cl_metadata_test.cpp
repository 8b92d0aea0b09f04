// Metadata records from the client through the listener and the server:
// a registered table's records and the instance's added, listed, fetched
// by id, altered and deleted by ids and by a where clause, checked against
// the METADATA rows PostgreSQL holds; a hostile where clause refused or
// kept inside its condition; the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zelmetadata.h"
#include "zelschemaapi.h"

namespace clmetadata {

using zelclient::raw;
using zelclient::rows;

std::string text(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

// A record as the server's rows are written below: id, object, owner,
// type, class, property, value, description.
std::string describe(const ZE_METADATAINFO* m) {
    return std::to_string(m->id) + "|" + text(m->object_name) + "|" + text(m->object_owner) + "|" +
           std::to_string(m->object_type) + "|" + text(m->class_name) + "|" + text(m->property) +
           "|" + text(m->value) + "|" + text(m->description);
}

class ClMetadata : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_md_t", 1, defs, nullptr), 0);
        ASSERT_EQ(ZE_table_createW(c, u"cl_md_u", 1, defs, nullptr), 0);
    }
    void TearDown() override {
        if (c != nullptr)
            clean();
        for (ZE_METADATAINFO* m : made)
            ZE_metadatainfo_free(m);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_table_deleteW(c, u"cl_md_t");
        ZE_table_deleteW(c, u"cl_md_u");
        ZE_table_deleteW(c, u"cl_md_r");
        raw("DELETE FROM zel.metadata WHERE object_name IN ('CL_MD_T', 'CL_MD_U', 'CL_MD_R') OR "
            "class_name = 'cl_md'");
    }
    // A new record with its texts.
    ZE_METADATAINFO* record(const char16_t* cls, const char16_t* property, const char16_t* value,
                            const char16_t* description) {
        ZE_METADATAINFO* m = nullptr;
        EXPECT_EQ(ZE_metadatainfo_create(&m), 0);
        EXPECT_EQ(ZE_metadatainfo_set_classnameW(m, cls), 0);
        EXPECT_EQ(ZE_metadatainfo_set_propertyW(m, property), 0);
        EXPECT_EQ(ZE_metadatainfo_set_valueW(m, value), 0);
        EXPECT_EQ(ZE_metadatainfo_set_descriptionW(m, description), 0);
        made.push_back(m);
        return m;
    }
    // The rows PostgreSQL holds, as describe writes records.
    static std::vector<std::string> stored(const std::string& where) {
        return rows("SELECT record_id || '|' || object_name || '|' || object_owner || '|' || "
                    "object_type || '|' || coalesce(class_name, '') || '|' || "
                    "coalesce(property, '') || '|' || coalesce(prop_value, '') || '|' || "
                    "coalesce(description, '') FROM zel.metadata WHERE " +
                    where + " ORDER BY record_id");
    }
    static std::vector<std::string> described(ZE_METADATAINFO** list, LONG count) {
        std::vector<std::string> out;
        for (LONG i = 0; i < count; ++i)
            out.push_back(describe(list[i]));
        return out;
    }
    ZE_CONNECTION c = nullptr;
    std::vector<ZE_METADATAINFO*> made;
};

// A table's records: added with ids, the table and its owner; listed by
// table and by a where clause; fetched by id; altered; deleted by id and by
// a where clause. Every step is checked against the rows of METADATA.
TEST_F(ClMetadata, ATablesRecordsAreAddedListedAlteredAndDeleted) {
    ZE_METADATAINFO* add[] = {record(u"cl_md", u"scale", u"1:500", u"drawing scale"),
                              record(u"display", u"colour", u"red", u""),
                              record(u"display", u"width", u"2", u"pen")};
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_t", 3, add), 0);
    const std::string mine = "object_name = 'CL_MD_T'";
    std::vector<std::string> want = stored(mine);
    ASSERT_EQ(want.size(), 3u);
    EXPECT_NE(want[0].find("|CL_MD_T|ZEL|1|cl_md|scale|1:500|drawing scale"), std::string::npos)
        << want[0];
    EXPECT_NE(want[1].find("|CL_MD_T|ZEL|1|display|colour|red|"), std::string::npos) << want[1];

    ZE_METADATAINFO** list = nullptr;
    LONG count = -1;
    ASSERT_EQ(ZE_table_metadata_get_info_listW(c, u"cl_md_t", &list, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(described(list, count), want);
    // The records came back live, with the server's date.
    WCHAR name[ZE_METADATA_QUALIFIED_NAME_LEN];
    ASSERT_EQ(ZE_metadatainfo_get_object_nameW(list[0], name), 0);
    EXPECT_EQ(text(name), zelproduct::listed8("ZEL.CL_MD_T"));
    EXPECT_GT(list[0]->date_modified, 0);

    // Altered: the second record's value and description; the first
    // record, renamed by the client to another table, is not touched.
    ASSERT_EQ(ZE_metadatainfo_set_valueW(list[1], u"blue"), 0);
    ASSERT_EQ(ZE_metadatainfo_set_descriptionW(list[1], u"fill"), 0);
    ASSERT_EQ(ZE_metadatainfo_set_valueW(list[0], u"1:1000"), 0);
    ASSERT_EQ(ZE_metadatainfo_set_object_nameW(list[0], u"CL_MD_U"), 0);
    ZE_METADATAINFO* alter[] = {list[0], list[1]};
    ASSERT_EQ(ZE_table_metadata_alterW(c, u"cl_md_t", 2, alter), 0);
    want[1] = std::to_string(list[1]->id) + "|CL_MD_T|ZEL|1|display|colour|blue|fill";
    EXPECT_EQ(stored(mine), want);

    ZE_METADATAINFO* one = record(u"", u"", u"", u"");
    ASSERT_EQ(ZE_metadata_get_info_by_id(c, list[1]->id, one), 0);
    EXPECT_EQ(describe(one), want[1]);
    ASSERT_EQ(ZES_metadata_info_ok(one), 0);

    // Listed by a where clause over the whole store.
    ZE_METADATAINFO** found = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_metadata_get_info_listW(c, u"class_name = 'display' AND object_name = 'CL_MD_T'",
                                         &found, &n),
              0);
    EXPECT_EQ(described(found, n), (std::vector<std::string>{want[1], want[2]}));
    ZE_metadata_free_info_list(n, found);
    ASSERT_EQ(ZE_metadata_get_info_list(c, "property = 'no such'", &found, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(found, nullptr);

    // Deleted by id, then by a where clause that begins with the keyword.
    const LONG first[] = {list[0]->id};
    ASSERT_EQ(ZE_table_metadata_deleteW(c, u"cl_md_t", 1, first), 0);
    EXPECT_EQ(stored(mine), (std::vector<std::string>{want[1], want[2]}));
    ASSERT_EQ(ZE_table_metadata_delete_whereW(c, u"cl_md_t", u"  WHERE property = 'width'"), 0);
    EXPECT_EQ(stored(mine), (std::vector<std::string>{want[1]}));
    ASSERT_EQ(ZE_table_metadata_delete_where(c, "cl_md_t", nullptr), 0);
    EXPECT_TRUE(stored(mine).empty());
    ZE_table_metadata_free_info_list(count, list);
}

// A table's records follow it when it is renamed, and back; another
// table's records stay where they are.
TEST_F(ClMetadata, ATablesRecordsFollowItsRename) {
    ZE_METADATAINFO* mine[] = {record(u"cl_md", u"scale", u"1:500", u""),
                               record(u"cl_md", u"width", u"2", u"pen")};
    ZE_METADATAINFO* other[] = {record(u"cl_md", u"colour", u"red", u"")};
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_t", 2, mine), 0);
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_u", 1, other), 0);
    const std::vector<std::string> before = stored("object_name = 'CL_MD_T'");
    ASSERT_EQ(before.size(), 2u);
    const std::vector<std::string> others = stored("object_name = 'CL_MD_U'");
    ASSERT_EQ(ZE_table_renameW(c, u"cl_md_t", u"cl_md_r"), 0);
    EXPECT_TRUE(stored("object_name = 'CL_MD_T'").empty());
    std::vector<std::string> moved = stored("object_name = 'CL_MD_R'");
    ASSERT_EQ(moved.size(), 2u);
    for (size_t k = 0; k < moved.size(); ++k) {
        std::string renamed = before[k];
        renamed.replace(renamed.find("|CL_MD_T|"), 9, "|CL_MD_R|");
        EXPECT_EQ(moved[k], renamed);
    }
    EXPECT_EQ(stored("object_name = 'CL_MD_U'"), others);
    ASSERT_EQ(ZE_table_renameW(c, u"cl_md_r", u"cl_md_t"), 0);
    EXPECT_EQ(stored("object_name = 'CL_MD_T'"), before);
    EXPECT_TRUE(stored("object_name = 'CL_MD_R'").empty());
}

// The instance's records: an empty object name becomes the instance's, the
// owner the administrator; the instance list sees only them; altered and
// deleted by id.
TEST_F(ClMetadata, TheInstancesRecordsAreAddedListedAlteredAndDeleted) {
    ZE_METADATAINFO* add[] = {record(u"cl_md", u"purpose", u"test", u"why")};
    ASSERT_EQ(ZE_connection_instance_metadata_add(c, 1, add), 0);
    ZE_METADATAINFO* table[] = {record(u"cl_md", u"purpose", u"table", u"")};
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_t", 1, table), 0);
    const std::vector<std::string> want = stored("class_name = 'cl_md' AND object_type = 4");
    ASSERT_EQ(want.size(), 1u);
    EXPECT_NE(want[0].find("|ZEL|4|cl_md|purpose|test|why"), std::string::npos) << want[0];
    EXPECT_EQ(want[0].find("||ZEL"), std::string::npos) << "an object name is given";

    ZE_METADATAINFO** list = nullptr;
    LONG count = -1;
    ASSERT_EQ(
        ZE_connection_instance_metadata_get_info_listW(c, u"class_name = 'cl_md'", &list, &count),
        0);
    ASSERT_EQ(described(list, count), want);
    ASSERT_EQ(ZE_metadatainfo_set_valueW(list[0], u"changed"), 0);
    ASSERT_EQ(ZE_connection_instance_metadata_alter(c, 1, list), 0);
    const LONG id = list[0]->id;
    ZE_connection_instance_metadata_free_info_list(count, list);
    EXPECT_EQ(stored("record_id = " + std::to_string(id))[0].substr(want[0].size() - 8),
              "changed|why");

    // A table's record id given to the instance's delete stays.
    const std::string table_id = rows("SELECT record_id FROM zel.metadata WHERE object_name = "
                                      "'CL_MD_T'")[0];
    const LONG ids[] = {id, std::stoi(table_id)};
    ASSERT_EQ(ZE_connection_instance_metadata_delete(c, 2, ids), 0);
    EXPECT_TRUE(stored("class_name = 'cl_md' AND object_type = 4").empty());
    EXPECT_EQ(stored("object_name = 'CL_MD_T'").size(), 1u);
}

// A where clause is one condition: one that would close its parentheses
// is refused, and an OR inside it deletes only the table's own records.
TEST_F(ClMetadata, AHostileWhereClauseStaysInsideItsCondition) {
    ZE_METADATAINFO* t[] = {record(u"cl_md", u"a", u"1", u""), record(u"cl_md", u"b", u"2", u"")};
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_t", 2, t), 0);
    ZE_METADATAINFO* u[] = {record(u"cl_md", u"c", u"3", u"")};
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_u", 1, u), 0);
    const std::vector<std::string> before = stored("class_name = 'cl_md'");
    ASSERT_EQ(before.size(), 3u);

    ZE_METADATAINFO** list = nullptr;
    LONG count = 0;
    for (const char16_t* bad :
         {u"1=1) OR (1=1", u"1=1; DELETE FROM zel.metadata", u"property = 'a' -- ')"}) {
        EXPECT_EQ(ZE_metadata_get_info_listW(c, bad, &list, &count), -42) << text(bad);
        EXPECT_EQ(ZE_table_metadata_delete_whereW(c, u"cl_md_t", bad), -42) << text(bad);
    }
    EXPECT_EQ(stored("class_name = 'cl_md'"), before);

    // Ids of another table's record given to this table's delete and
    // alter leave that record as it is.
    const LONG other[] = {std::stoi(before[2].substr(0, before[2].find('|')))};
    ASSERT_EQ(ZE_table_metadata_deleteW(c, u"cl_md_t", 1, other), 0);
    ZE_METADATAINFO* forged = record(u"cl_md", u"c", u"forged", u"");
    forged->id = other[0];
    ASSERT_EQ(ZE_metadatainfo_set_object_nameW(forged, u"CL_MD_T"), 0);
    ASSERT_EQ(ZE_table_metadata_alterW(c, u"cl_md_t", 1, &forged), 0);
    EXPECT_EQ(stored("class_name = 'cl_md'"), before);

    // property = 'a' OR 1=1 selects every record of the store, but the
    // delete takes only the table's.
    ASSERT_EQ(ZE_table_metadata_delete_whereW(c, u"cl_md_t", u"property = 'a' OR 1=1"), 0);
    EXPECT_EQ(stored("class_name = 'cl_md'"), std::vector<std::string>{before[2]});
    ASSERT_EQ(
        ZE_metadata_get_info_listW(c, u"property = 'zz' OR class_name = 'cl_md'", &list, &count),
        0);
    EXPECT_EQ(described(list, count), std::vector<std::string>{before[2]});
    ZE_metadata_free_info_list(count, list);
}

// The refusals, each with nothing sent or nothing changed.
TEST_F(ClMetadata, RefusalsComeBackAsCodes) {
    ZE_METADATAINFO* m = record(u"cl_md", u"p", u"v", u"");
    ZE_METADATAINFO* ms[] = {m};
    ZE_METADATAINFO bad{};
    ZE_METADATAINFO** list = nullptr;
    LONG count = 0;
    const LONG ids[] = {1};
    const std::u16string long_table(226, u'x');
    const std::u16string long_class(32, u'c');
    const std::u16string long_value(255, u'v');
    const std::u16string long_name(160, u'n');
    struct Case {
        const char* what;
        int rc;
        int want;
    } cases[] = {
        {"empty table", ZE_table_metadata_addW(c, u"", 1, ms), -37},
        {"blank table", ZE_table_metadata_addW(c, u"   ", 1, ms), -37},
        {"long table", ZE_table_metadata_addW(c, long_table.c_str(), 1, ms), -37},
        {"null table", ZE_table_metadata_addW(c, nullptr, 1, ms), -65},
        {"narrow long table", ZE_table_metadata_add(c, std::string(226, 'x').c_str(), 1, ms), -37},
        {"no records", ZE_table_metadata_addW(c, u"cl_md_t", 0, nullptr), -66},
        {"null records", ZE_table_metadata_alterW(c, u"cl_md_t", 1, nullptr), -65},
        {"null ids", ZE_table_metadata_deleteW(c, u"cl_md_t", 1, nullptr), -65},
        {"unregistered table", ZE_table_metadata_addW(c, u"cl_md_none", 1, ms), -220},
        {"null list", ZE_table_metadata_get_info_listW(c, u"cl_md_t", nullptr, &count), -65},
        {"instance null count",
         ZE_connection_instance_metadata_get_info_listW(c, nullptr, &list, nullptr), -65},
        {"id 0", ZE_metadata_get_info_by_id(c, 0, m), -263},
        {"dead record by id", ZE_metadata_get_info_by_id(c, 0, &bad), -264},
        {"instance no records", ZE_connection_instance_metadata_delete(c, 0, ids), -66},
        {"type 2", ZE_metadatainfo_set_object_type(m, 2), -265},
        {"type 4", ZE_metadatainfo_set_object_type(m, 4), 0},
        {"class of 32", ZE_metadatainfo_set_classnameW(m, long_class.c_str()), -66},
        {"class of 31", ZE_metadatainfo_set_classnameW(m, long_class.substr(1).c_str()), 0},
        {"value of 255", ZE_metadatainfo_set_valueW(m, long_value.c_str()), -66},
        {"value of 254", ZE_metadatainfo_set_valueW(m, long_value.substr(1).c_str()), 0},
        {"name of 160", ZE_metadatainfo_set_object_nameW(m, long_name.c_str()), -66},
        {"narrow class of 32", ZE_metadatainfo_set_classname(m, std::string(32, 'c').c_str()), -66},
        {"dead record", ZE_metadatainfo_set_valueW(&bad, u"x"), -264},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.rc, k.want) << k.what;
    EXPECT_TRUE(stored("class_name = 'cl_md'").empty());
}

// Another user reads the store but writes neither the owner's table
// records nor the instance's; an id without a record reads as an empty one.
TEST_F(ClMetadata, AnotherUserReadsButDoesNotWrite) {
    ZE_METADATAINFO* t[] = {record(u"cl_md", u"a", u"1", u"")};
    ASSERT_EQ(ZE_table_metadata_addW(c, u"cl_md_t", 1, t), 0);
    const std::vector<std::string> before = stored("class_name = 'cl_md'");
    ASSERT_EQ(before.size(), 1u);
    const LONG id = std::stoi(before[0].substr(0, before[0].find('|')));

    zelclient::AnotherUser other("cl_md_u");
    ASSERT_TRUE(other.ok);
    zelclient::Connected o = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                       other.user().c_str(), other.secret());
    if (o.rc == 0) {
        ZE_METADATAINFO* seen = record(u"", u"", u"", u"");
        EXPECT_EQ(ZE_metadata_get_info_by_id(o.c, id, seen), 0);
        EXPECT_EQ(describe(seen), before[0]);
        // An id without a record: an empty record on Oracle, the read's
        // failure on DB2.
        if (zelproduct::onDb2()) {
            EXPECT_EQ(ZE_metadata_get_info_by_id(o.c, 2147483000, seen), -51);
        } else {
            EXPECT_EQ(ZE_metadata_get_info_by_id(o.c, 2147483000, seen), 0);
            EXPECT_EQ(describe(seen), "0|||0||||");
            EXPECT_EQ(ZES_metadata_info_ok(seen), 0);
        }
        ZE_METADATAINFO* mine[] = {record(u"cl_md", u"b", u"2", u"")};
        const LONG ids[] = {id};
        const struct {
            const char* what;
            int rc;
        } refused[] = {
            {"add", ZE_table_metadata_addW(o.c, u"zel.cl_md_t", 1, mine)},
            {"alter", ZE_table_metadata_alterW(o.c, u"zel.cl_md_t", 1, t)},
            {"delete", ZE_table_metadata_deleteW(o.c, u"zel.cl_md_t", 1, ids)},
            {"delete where", ZE_table_metadata_delete_whereW(o.c, u"zel.cl_md_t", nullptr)},
            {"instance add", ZE_connection_instance_metadata_add(o.c, 1, mine)},
            {"instance delete", ZE_connection_instance_metadata_delete(o.c, 1, ids)},
        };
        for (const auto& r : refused)
            EXPECT_EQ(r.rc, -25) << r.what;
        ZE_connection_free(o.c);
    }
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(stored("class_name = 'cl_md'"), before);
    other.remove();
}

} // namespace clmetadata
