// Column descriptions in client memory: every refusal with its code, with
// and without a connection open in the process; values set and read back;
// qualified table names; the narrow accessors.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "SchemaTestConn.h"
#include "zelschemaapi.h"

namespace {

struct CiCase {
    const char* what;
    std::function<int()> call;
    int code;         // with a connection
    int without = -5; // without one
};

void ciFill(ZE_COLUMNINFO* c, const char16_t* db, const char16_t* owner, const char16_t* table) {
    std::u16string d(db), o(owner), t(table);
    std::memcpy(c->database, d.c_str(), (d.size() + 1) * sizeof(WCHAR));
    std::memcpy(c->owner, o.c_str(), (o.size() + 1) * sizeof(WCHAR));
    std::memcpy(c->table, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
}

} // namespace

TEST(ZelColumnInfo, EveryRefusalGivesItsCodeWithAndWithoutAConnection) {
    // Records made while a connection was open; the calls then run with and
    // without one.
    ZE_COLUMNINFO* good = nullptr;
    ZE_COLUMNINFO* other = nullptr;
    {
        SchemaTestConn conn;
        ASSERT_EQ(ZE_columninfo_create(&good), 0);
        ASSERT_EQ(ZE_columninfo_create(&other), 0);
    }
    ZE_COLUMNINFO untagged;
    std::memset(&untagged, 0, sizeof untagged);
    untagged.tag[0] = 'X';
    LONG v = 0;
    ULONG u = 0;
    WCHAR text[226];
    CHAR narrow[226];
    const std::u16string d63(63, u'd'), d64(64, u'd');
    const std::string n63(63, 'd'), n64(64, 'd');
    const CiCase cases[] = {
        {"create null out", [&] { return ZE_columninfo_create(nullptr); }, -65},
        {"duplicate bad source", [&] { return ZE_columninfo_duplicate(&untagged, good); }, -347},
        {"duplicate null source", [&] { return ZE_columninfo_duplicate(nullptr, good); }, -347},
        {"duplicate bad target", [&] { return ZE_columninfo_duplicate(good, &untagged); }, -347},
        {"set nulls bad", [&] { return ZE_columninfo_set_allows_nulls(&untagged, 1); }, -347},
        {"get digits bad", [&] { return ZE_columninfo_get_decimal_digits(&untagged, &v); }, -347},
        {"get digits null", [&] { return ZE_columninfo_get_decimal_digits(good, nullptr); }, -65},
        {"set digits -1", [&] { return ZE_columninfo_set_decimal_digits(good, -1); }, -66},
        {"set digits bad", [&] { return ZE_columninfo_set_decimal_digits(nullptr, 1); }, -347},
        {"get size null", [&] { return ZE_columninfo_get_size(good, nullptr); }, -65},
        {"get size bad", [&] { return ZE_columninfo_get_size(&untagged, &v); }, -347},
        {"set size -1", [&] { return ZE_columninfo_set_size(good, -1); }, -66},
        {"get type null", [&] { return ZE_columninfo_get_type(good, nullptr); }, -65},
        {"set type 0", [&] { return ZE_columninfo_set_type(good, 0); }, -66},
        {"set type 16", [&] { return ZE_columninfo_set_type(good, 16); }, -66},
        {"set type 19", [&] { return ZE_columninfo_set_type(good, 19); }, -66},
        {"set type 32", [&] { return ZE_columninfo_set_type(good, 32); }, -66},
        {"set type bad", [&] { return ZE_columninfo_set_type(&untagged, 5); }, -347},
        {"get object id null", [&] { return ZE_columninfo_get_object_id(good, nullptr); }, -65},
        {"get rowid type null", [&] { return ZE_columninfo_get_rowid_type(good, nullptr); }, -65},
        {"get rowid type bad", [&] { return ZE_columninfo_get_rowid_type(&untagged, &v); }, -347},
        {"get name null", [&] { return ZE_columninfo_get_nameW(good, nullptr); }, -65},
        {"get name bad", [&] { return ZE_columninfo_get_nameW(&untagged, text); }, -347},
        {"get description null", [&] { return ZE_columninfo_get_descriptionW(good, nullptr); },
         -65},
        {"set description null", [&] { return ZE_columninfo_set_descriptionW(good, nullptr); },
         -65},
        {"set description of 64", [&] { return ZE_columninfo_set_descriptionW(good, d64.c_str()); },
         -66},
        {"set description bad", [&] { return ZE_columninfo_set_descriptionW(&untagged, u"x"); },
         -347},
        {"get table name null", [&] { return ZE_columninfo_get_table_nameW(good, nullptr); }, -65},
        {"get table name bad", [&] { return ZE_columninfo_get_table_nameW(&untagged, text); },
         -347},
        {"get vlbflag null", [&] { return ZE_columninfo_get_vlbflag(good, nullptr); }, -65},
        {"get vlbflag bad", [&] { return ZE_columninfo_get_vlbflag(&untagged, &u); }, -347},
        {"set vlbflag 2", [&] { return ZE_columninfo_set_vlbflag(good, 2); }, -66},
        {"set vlbflag bad", [&] { return ZE_columninfo_set_vlbflag(&untagged, 1); }, -347},
        // The narrow forms: their own checks come first, without a
        // connection test; then the wide call's.
        {"narrow get name null", [&] { return ZE_columninfo_get_name(good, nullptr); }, -65, -65},
        {"narrow get name bad", [&] { return ZE_columninfo_get_name(&untagged, narrow); }, -347},
        {"narrow get description null",
         [&] { return ZE_columninfo_get_description(good, nullptr); }, -65, -65},
        {"narrow get table name null", [&] { return ZE_columninfo_get_table_name(good, nullptr); },
         -65, -65},
        {"narrow set description null",
         [&] { return ZE_columninfo_set_description(good, nullptr); }, -65, -65},
        {"narrow set description of 64 bytes",
         [&] { return ZE_columninfo_set_description(good, n64.c_str()); }, -66, -66},
        {"narrow set description bad",
         [&] { return ZE_columninfo_set_description(&untagged, "x"); }, -347},
    };
    for (int connected = 1; connected >= 0; --connected) {
        SchemaTestConn* conn = connected ? new SchemaTestConn : nullptr;
        for (const CiCase& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (connected ? " (connected)" : " (no connection)"));
            EXPECT_EQ(k.call(), connected ? k.code : k.without);
        }
        // The truth-value queries cannot fail: a bad record reads false.
        EXPECT_EQ(ZE_columninfo_allows_nulls(&untagged), 0);
        EXPECT_EQ(ZE_columninfo_has_vlbflag(&untagged), 0);
        delete conn;
    }
    // No refusal changed the record.
    ZE_COLUMNINFO zero;
    std::memset(&zero, 0, sizeof zero);
    ZES_initialize_columninfo(&zero);
    EXPECT_EQ(std::memcmp(good, &zero, sizeof zero), 0);
    ZE_columninfo_free(good);
    ZE_columninfo_free(other);
}

TEST(ZelColumnInfo, ValuesAreSetAndReadBack) {
    SchemaTestConn conn;
    ZE_COLUMNINFO* c = nullptr;
    ASSERT_EQ(ZE_columninfo_create(&c), 0);
    LONG v = -1;
    ASSERT_EQ(ZE_columninfo_get_type(c, &v), 0);
    EXPECT_EQ(v, 0);
    for (LONG type : {1, 15, 20, 31}) {
        ASSERT_EQ(ZE_columninfo_set_type(c, type), 0);
        ASSERT_EQ(ZE_columninfo_get_type(c, &v), 0);
        EXPECT_EQ(v, type);
    }
    ASSERT_EQ(ZE_columninfo_set_size(c, 0), 0);
    ASSERT_EQ(ZE_columninfo_set_size(c, 40), 0);
    ASSERT_EQ(ZE_columninfo_get_size(c, &v), 0);
    EXPECT_EQ(v, 40);
    ASSERT_EQ(ZE_columninfo_set_decimal_digits(c, 3), 0);
    ASSERT_EQ(ZE_columninfo_get_decimal_digits(c, &v), 0);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ZE_columninfo_allows_nulls(c), 0);
    ASSERT_EQ(ZE_columninfo_set_allows_nulls(c, 7), 0);
    EXPECT_EQ(ZE_columninfo_allows_nulls(c), 4);

    // The data-model flag: 1 stored, 2 refused with nothing changed, 0
    // cleared; the other flag bits stay.
    ULONG f = 9;
    ASSERT_EQ(ZE_columninfo_set_vlbflag(c, 1), 0);
    ASSERT_EQ(ZE_columninfo_get_vlbflag(c, &f), 0);
    EXPECT_EQ(f, 1u);
    EXPECT_EQ(ZE_columninfo_has_vlbflag(c), 1);
    EXPECT_EQ(ZE_columninfo_set_vlbflag(c, 2), -66);
    ASSERT_EQ(ZE_columninfo_get_vlbflag(c, &f), 0);
    EXPECT_EQ(f, 1u);
    ASSERT_EQ(ZE_columninfo_set_vlbflag(c, 0), 0);
    EXPECT_EQ(ZE_columninfo_has_vlbflag(c), 0);
    EXPECT_EQ(ZE_columninfo_allows_nulls(c), 4);

    // Row-id types from the flags.
    const struct { LONG flags, type; } rowids[] = {{0x3, 1}, {0x1, 2}, {0x2, 3}, {0x0, 3}};
    for (const auto& r : rowids) {
        c->flags = r.flags;
        ASSERT_EQ(ZE_columninfo_get_rowid_type(c, &v), 0);
        EXPECT_EQ(v, r.type) << r.flags;
    }

    // Descriptions: 63 characters stored, 64 refused keeping the old one.
    const std::u16string d63(63, u'd');
    ASSERT_EQ(ZE_columninfo_set_descriptionW(c, d63.c_str()), 0);
    EXPECT_EQ(ZE_columninfo_set_descriptionW(c, (d63 + u"x").c_str()), -66);
    WCHAR text[226];
    ASSERT_EQ(ZE_columninfo_get_descriptionW(c, text), 0);
    EXPECT_EQ(std::u16string(text), d63);
    ASSERT_EQ(ZE_columninfo_set_description(c, "Main street"), 0);
    CHAR narrow[226];
    ASSERT_EQ(ZE_columninfo_get_description(c, narrow), 0);
    EXPECT_STREQ(narrow, "Main street");
    EXPECT_EQ(ZE_columninfo_set_description(c, std::string(64, 'd').c_str()), -66);
    ASSERT_EQ(ZE_columninfo_set_description(c, std::string(63, 'd').c_str()), 0);

    // A duplicate is byte for byte the source.
    std::memcpy(c->column, u"NAME", sizeof u"NAME");
    c->object_id = 77;
    ZE_COLUMNINFO* copy = nullptr;
    ASSERT_EQ(ZE_columninfo_create(&copy), 0);
    ASSERT_EQ(ZE_columninfo_duplicate(c, copy), 0);
    EXPECT_EQ(std::memcmp(c, copy, sizeof *c), 0);
    ASSERT_EQ(ZE_columninfo_get_object_id(copy, &v), 0);
    EXPECT_EQ(v, 77);
    ASSERT_EQ(ZE_columninfo_get_nameW(copy, text), 0);
    EXPECT_EQ(std::u16string(text), u"NAME");
    ASSERT_EQ(ZE_columninfo_get_name(copy, narrow), 0);
    EXPECT_STREQ(narrow, "NAME");
    ZE_columninfo_free(copy);
    ZE_columninfo_free(c);
}

TEST(ZelColumnInfo, QualifiedTableNames) {
    SchemaTestConn conn;
    ZE_COLUMNINFO* c = nullptr;
    ASSERT_EQ(ZE_columninfo_create(&c), 0);
    const struct {
        const char16_t *db, *owner, *table, *want;
    } cases[] = {
        {u"", u"ALICE", u"ROADS", u"ALICE.ROADS"},
        {u"", u"", u"ROADS", u"ROADS"},
        {u"", u" ALICE", u"ROADS", u"ROADS"},
        {u"db1", u"ALICE", u"ROADS", u"db1.ALICE.ROADS"},
        {u" srv", u"ALICE", u"ROADS", u"srv:ALICE.ROADS"},
    };
    WCHAR text[226];
    CHAR narrow[226];
    for (const auto& k : cases) {
        ciFill(c, k.db, k.owner, k.table);
        ASSERT_EQ(ZE_columninfo_get_table_nameW(c, text), 0);
        EXPECT_EQ(std::u16string(text), std::u16string(k.want));
        ASSERT_EQ(ZE_columninfo_get_table_name(c, narrow), 0);
        EXPECT_EQ(std::u16string(text), std::u16string(narrow, narrow + std::strlen(narrow)));
    }
    // Every field full: 31 + 1 + 31 + 1 + 159 characters.
    const std::u16string d(31, u'd'), o(31, u'o'), t(159, u't');
    ciFill(c, d.c_str(), o.c_str(), t.c_str());
    ASSERT_EQ(ZE_columninfo_get_table_nameW(c, text), 0);
    EXPECT_EQ(std::u16string(text), d + u"." + o + u"." + t);
    ZE_columninfo_free(c);
}
