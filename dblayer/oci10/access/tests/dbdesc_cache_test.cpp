// The describe cache: selects described from the column registry or by the
// DBMS (the test database), cached, found again and dropped with their tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DbTestEnv.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dblayer_cache.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "zelwstr.h"

namespace {

// A column as the caller of the cache reads it.
struct DctColumn {
    std::u16string name;
    int type;
    int size;
    int decimals;
    int nulls;
    bool operator==(const DctColumn& o) const {
        return name == o.name && type == o.type && size == o.size && decimals == o.decimals &&
               nulls == o.nulls;
    }
};

std::ostream& operator<<(std::ostream& os, const DctColumn& c) {
    return os << std::string(c.name.begin(), c.name.end()) << " type " << c.type << " size "
              << c.size << " decimals " << c.decimals << " nulls " << c.nulls;
}

std::vector<DctColumn> dctColumns(const _DB_DescribeListRecord* e) {
    std::vector<DctColumn> out;
    for (int32_t i = 0; i < e->column_def_count; ++i) {
        const ZE_COLUMN_DEFW& d = e->column_defs[i];
        out.push_back({d.column_name, d.zel_type, d.size, d.decimal_digits, d.nulls_allowed});
    }
    return out;
}

// A select of items over tables.
struct DctQuery {
    std::vector<std::u16string> items, tables;
    std::vector<const WCHAR*> item_ptrs, table_ptrs;
    DB_DescribeQuery q{};
    DctQuery(std::vector<std::u16string> i, std::vector<std::u16string> t)
        : items(std::move(i)), tables(std::move(t)) {
        for (auto& s : items)
            item_ptrs.push_back(s.c_str());
        for (auto& s : tables)
            table_ptrs.push_back(s.c_str());
        q.item_count = int32_t(items.size());
        q.items = item_ptrs.data();
        q.table_count = int32_t(tables.size());
        q.tables = table_ptrs.data();
    }
};

// A column registry kept by the test: registration id -> columns.
struct DctRegistry {
    std::map<int32_t, std::vector<ZE_COLUMNINFO>> tables;
    int reads = 0;

    void add(int32_t reg_id, const char16_t* owner, const char16_t* table, const char16_t* column,
             int type, int size, int decimals, int flags) {
        ZE_COLUMNINFO c{};
        ZES_wstrcpy(c.owner, owner);
        ZES_wstrcpy(c.table, table);
        ZES_wstrcpy(c.column, column);
        c.column_type = type;
        c.size = size;
        c.decimal_digits = decimals;
        c.flags = flags;
        tables[reg_id].push_back(c);
    }

    static int read(void* context, _DB_ConnectionRecord*, int32_t reg_id, ZE_COLUMNINFO** columns,
                    int32_t* count) {
        auto* self = static_cast<DctRegistry*>(context);
        ++self->reads;
        auto it = self->tables.find(reg_id);
        if (it == self->tables.end())
            return -220; // table not registered
        *count = int32_t(it->second.size());
        *columns =
            static_cast<ZE_COLUMNINFO*>(std::calloc(it->second.size(), sizeof(ZE_COLUMNINFO)));
        std::memcpy(*columns, it->second.data(), it->second.size() * sizeof(ZE_COLUMNINFO));
        return 0;
    }
};

struct DctCache {
    _DB_DescribeCacheRecord cache{};
    DctCache(_DB_ConnectionRecord* conn, DctRegistry* registry) {
        EXPECT_EQ(db_describe_cache_init(&cache, conn), 0);
        if (registry != nullptr) {
            cache.registry_read = &DctRegistry::read;
            cache.registry_context = registry;
        }
    }
    ~DctCache() { db_describe_cache_free(&cache, nullptr); }
    int scan(const std::vector<int32_t>& ids, const DctQuery& q, _DB_DescribeListRecord** e,
             int flags = 0) {
        return db_describe_cache_scan(&cache, ids.data(), &q.q, flags, e);
    }
};

// The session user of the layer's connection, as the open would set it.
std::u16string dctSessionUser(_DB_ConnectionRecord* conn) {
    DB_SDA_DEF sda{};
    db_sda_init(conn, &sda);
    WCHAR user[64] = {};
    int16_t ind = 0;
    uint16_t len = 0, rcode = 0;
    sda.ndfn_cols = 1;
    EXPECT_EQ(db_sda_prepare_stmt(&sda, u"SELECT USER FROM DUAL"), 0);
    EXPECT_EQ(db_sda_define_by_pos(&sda, 1, user, sizeof user, 5, &ind, &len, &rcode), 0);
    EXPECT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
    db_sda_free(&sda);
    return user;
}

int dctDdl(_DB_ConnectionRecord* conn, const char16_t* sql) {
    return db_execute_ddlsql(conn, sql, 0, 0);
}

const int kDctInt16 = 1, kDctInt32 = 2, kDctFloat64 = 4, kDctString = 5, kDctDate = 7,
          kDctShape = 8, kDctInt64 = 11;

TEST(DescribeCache, ATableDescribedByTheDbmsIsCachedAndDescribedAgainAfterAlter) {
    ORA_NEED_PG();
    dbtest::LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    const std::u16string user = dctSessionUser(c.get());
    ASSERT_FALSE(user.empty());
    ZES_wstrcpy(c->session_user, user.c_str());
    dctDdl(c.get(), u"DROP TABLE dc_roads");
    ASSERT_EQ(dctDdl(c.get(), u"CREATE TABLE dc_roads (id NUMBER(10) NOT NULL, name "
                              u"VARCHAR2(40), len NUMBER(12,3), lanes NUMBER(2), built DATE)"),
              0);

    DctCache dc(c.get(), nullptr);
    const std::vector<int32_t> ids = {101};
    DctQuery q({u"id", u"name", u"len"}, {u"dc_roads"});
    _DB_DescribeListRecord* e = nullptr;
    ASSERT_EQ(dc.scan(ids, q, &e), 0);
    ASSERT_NE(e, nullptr);
    const std::vector<DctColumn> first = {
        {u"ID", kDctInt32, 10, 0, 0},
        {u"NAME", kDctString, 40, 0, 1},
        {u"LEN", kDctFloat64, 12, 3, 1},
    };
    EXPECT_EQ(dctColumns(e), first);
    EXPECT_EQ(e->item_count, 3);
    EXPECT_EQ(e->spatial_index, -1);
    EXPECT_EQ(e->row_id_index, -1);
    EXPECT_EQ(dc.cache.dbms_described[0], 1);

    // The same select again (other spelling of the same names): one hit, no
    // DBMS describe.
    DctQuery again({u"ID", u"Name", u"LEN"}, {u"dc_roads"});
    _DB_DescribeListRecord* e2 = nullptr;
    ASSERT_EQ(dc.scan(ids, again, &e2), 0);
    EXPECT_EQ(e2, e);
    EXPECT_EQ(dctColumns(e2), first);
    EXPECT_EQ(dc.cache.dbms_described[0], 1);
    EXPECT_EQ(dc.cache.slots[0].hits, 1);
    EXPECT_EQ(dc.cache.selects_cached, 1);

    // The same items in another order are another entry.
    DctQuery reordered({u"len", u"id", u"name"}, {u"dc_roads"});
    ASSERT_EQ(dc.scan(ids, reordered, &e2), 0);
    EXPECT_NE(e2, e);
    EXPECT_EQ(dctColumns(e2)[0], first[2]);
    EXPECT_EQ(dc.cache.selects_cached, 2);
    EXPECT_EQ(dc.cache.slots[0].statements, 2);
    EXPECT_EQ(dc.cache.dbms_described[0], 2);

    // A star select: every column of the table as it is now.
    DctQuery star({u"*"}, {u"dc_roads"});
    ASSERT_EQ(dc.scan(ids, star, &e2), 0);
    EXPECT_EQ(e2->column_def_count, 5);
    EXPECT_EQ(dctColumns(e2)[3], (DctColumn{u"LANES", kDctInt16, 2, 0, 1}));
    EXPECT_EQ(dctColumns(e2)[4], (DctColumn{u"BUILT", kDctDate, 0, 0, 1}));

    // The table changes; its registration change drops what was cached.
    ASSERT_EQ(dctDdl(c.get(), u"ALTER TABLE dc_roads ADD (owner_id NUMBER(15))"), 0);
    ASSERT_EQ(db_describe_cache_remove_reg_id(&dc.cache, 101), 0);
    EXPECT_EQ(dc.cache.slots[0].reg_id, 0);
    ASSERT_EQ(dc.scan(ids, star, &e2), 0);
    EXPECT_EQ(dc.cache.dbms_described[0], 4);
    ASSERT_EQ(e2->column_def_count, 6);
    // (As a stream's describe of the select defines the column.)
    EXPECT_EQ(dctColumns(e2)[5], (DctColumn{u"OWNER_ID", kDctFloat64, 15, 0, 1}));
    // ...and the second lookup is served from the cache.
    _DB_DescribeListRecord* e3 = nullptr;
    ASSERT_EQ(dc.scan(ids, star, &e3), 0);
    EXPECT_EQ(e3, e2);
    EXPECT_EQ(dctColumns(e3), dctColumns(e2));
    EXPECT_EQ(dc.cache.dbms_described[0], 4);

    // A column the table lacks: the DBMS's error, nothing cached.
    DctQuery bad({u"id", u"no_such_column"}, {u"dc_roads"});
    const int32_t selects = dc.cache.selects_cached;
    EXPECT_EQ(dc.scan(ids, bad, &e3), -38);
    EXPECT_EQ(e3, nullptr);
    EXPECT_EQ(dc.cache.selects_cached, selects);
    dctDdl(c.get(), u"DROP TABLE dc_roads");
    db_catalog_free(c.get()); // the layer look-up of the retry made the layer cache
}

TEST(DescribeCache, ARegisteredTableIsDescribedFromItsRegistry) {
    DctRegistry reg;
    reg.add(7, u"GIS", u"PARCELS", u"OBJECTID", kDctInt32, 10, 0, 0x1 | 0x2);
    reg.add(7, u"GIS", u"PARCELS", u"NAME", kDctString, 64, 0, 0x4);
    reg.add(7, u"GIS", u"PARCELS", u"SHAPE", kDctShape, 0, 0, 0x4);
    reg.add(7, u"GIS", u"PARCELS", u"AREA", kDctFloat64, 15, 4, 0x4);
    // No connection to a DBMS: a describe that reached it would fail.
    _DB_ConnectionRecord* conn = nullptr;
    DctCache dc(conn, &reg);

    _DB_DescribeListRecord* e = nullptr;
    DctQuery star({u"*"}, {u"GIS.PARCELS"});
    ASSERT_EQ(dc.scan({7}, star, &e), 0);
    const std::vector<DctColumn> all = {
        {u"OBJECTID", kDctInt32, 10, 0, 0},
        {u"NAME", kDctString, 64, 0, 1},
        {u"SHAPE", kDctShape, 0, 0, 1},
        {u"AREA", kDctFloat64, 15, 4, 1},
    };
    EXPECT_EQ(dctColumns(e), all);
    EXPECT_TRUE(e->flags & DB_DESC_ALL_COLUMNS);
    EXPECT_TRUE(e->flags & DB_DESC_ROWID_FROM_REGISTRY);
    EXPECT_EQ(e->row_id_index, 0);
    EXPECT_EQ(std::u16string(e->row_id_name), u"GIS.PARCELS.OBJECTID");
    EXPECT_EQ(e->column_defs[0].row_id_type, 1);
    EXPECT_EQ(e->spatial_index, 2);
    EXPECT_EQ(e->dbms_types[1], 5);
    EXPECT_EQ(e->define_sizes[1], 130);
    EXPECT_EQ(dc.cache.dbms_described[0], 0);

    // Items name registered columns, a qualified star expands in place, a
    // repeated name is flagged.
    DctQuery items({u"area", u"parcels.*", u"AREA"}, {u"GIS.PARCELS"});
    ASSERT_EQ(dc.scan({7}, items, &e), 0);
    ASSERT_EQ(e->column_def_count, 6);
    EXPECT_EQ(dctColumns(e)[0], all[3]);
    EXPECT_EQ(dctColumns(e)[1], all[0]);
    EXPECT_EQ(dctColumns(e)[5], all[3]);
    EXPECT_EQ(e->spatial_index, 3);
    EXPECT_EQ(e->row_id_index, 1);
    EXPECT_TRUE(e->flags & DB_DESC_DUPLICATE_NAMES);
    EXPECT_FALSE(e->flags & DB_DESC_ALL_COLUMNS);

    // With the required properties asked for, an entry without them does
    // not serve.
    ASSERT_EQ(dc.scan({7}, star, &e, DB_DESC_ASK_REQUIRED_PROPERTIES), 0);
    EXPECT_TRUE(e->flags & DB_DESC_REQUIRED_PROPERTIES);
    EXPECT_EQ(dc.cache.selects_cached, 3);

    // A table without a registration: the registry's answer.
    EXPECT_EQ(dc.scan({8}, star, &e), -220);
    EXPECT_EQ(dc.cache.slots[1].reg_id, 0);
    // Nothing to cache without a registration id.
    EXPECT_EQ(dc.scan({0}, star, &e), -1);
}

// The registry check's answer kept on the entry while the server's registry
// stamp stands: read again when the stamp moves, without a stamp, and for
// items that match the entry's only without regard to case.
TEST(DescribeCache, TheRegistrysAgreementHoldsWhileItsStampStands) {
    DctRegistry reg;
    reg.add(7, u"GIS", u"PARCELS", u"OBJECTID", kDctInt32, 10, 0, 0x1 | 0x2);
    reg.add(7, u"GIS", u"PARCELS", u"NAME", kDctString, 64, 0, 0x4);
    DctCache dc(nullptr, &reg);
    _DB_DescribeListRecord* e = nullptr;
    DctQuery q({u"OBJECTID", u"NAME"}, {u"GIS.PARCELS"});
    DctQuery other({u"objectid", u"name"}, {u"GIS.PARCELS"});
    ASSERT_EQ(dc.scan({7}, q, &e), 0);
    struct Step {
        const char* name;
        const DctQuery* query;
        int32_t stamp;
        int nameSize; // the registered size of NAME before the check
        int agrees;   // -1: whatever the check finds
        int reads;    // registry reads of the check
    };
    const Step steps[] = {
        {"first check", &q, 5, 64, 1, 1},
        {"the same stamp", &q, 5, 64, 1, 0},
        {"again", &q, 5, 64, 1, 0},
        {"no stamp", &q, 0, 64, 1, 1},
        {"no stamp again", &q, 0, 64, 1, 1},
        {"a stamp again", &q, 6, 64, 1, 1},
        {"kept under it", &q, 6, 64, 1, 0},
        {"items of another case", &other, 6, 64, -1, 1},
        {"their check is not kept", &other, 6, 64, -1, 1},
        {"the entry's items read again", &q, 6, 64, 1, 1},
        {"a column changed, the stamp moved", &q, 7, 80, 0, 1},
        {"a disagreement is not kept", &q, 7, 80, 0, 1},
        {"changed back, the stamp moved", &q, 8, 64, 1, 1},
        {"kept again", &q, 8, 64, 1, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        reg.tables[7][1].size = step.nameSize;
        const int before = reg.reads;
        const int agrees =
            db_describe_cache_registry_agrees_under(&dc.cache, &step.query->q, e, step.stamp);
        if (step.agrees >= 0) {
            EXPECT_EQ(agrees, step.agrees);
        }
        EXPECT_EQ(reg.reads - before, step.reads);
    }
}

// Registrations as the server hands them out: id 5 multiversioned, id 6
// not, every other id unknown.
int dctRegistrationById(void*, LONG id, ZE_REGINFO* reg) {
    if (id != 5 && id != 6)
        return -220;
    reg->id = id;
    reg->flags = id == 5 ? 0x8 | 0x4 : 0x4;
    return 0;
}

TEST(DescribeCache, DefineColumnsBeyondTheSelectFollowTheTypesAndVersioning) {
    // From DBMS types: long raw and named types 3, LOBs 1, others none.
    const int32_t types[] = {24, 108, 112, 113, 1, 2, 5, 12};
    EXPECT_EQ(db_get_num_cols_from_dbms_types(nullptr, types, 8, nullptr, 0, nullptr, 0), 8);
    EXPECT_EQ(db_get_num_cols_from_dbms_types(nullptr, types + 4, 4, nullptr, 0, nullptr, 0), 0);
    // From registered columns, the first flag that applies.
    struct FlagCase {
        int flags, extra;
    } cases[] = {{0, 0},           {0x1 | 0x4, 0},      {0x8, 3},     {0x10, 1},
                 {0x20, 1},        {0x20000, 3},        {0x8000, 1},  {0x100000, 2},
                 {0x8 | 0x10, 3},  {0x10 | 0x20000, 1}, {0x28000, 3}, {0x108000, 1},
                 {0x100000 | 4, 2}};
    for (const FlagCase& c : cases) {
        ZE_COLUMNINFO col{};
        col.flags = c.flags;
        EXPECT_EQ(db_get_num_cols_from_dbms_types(nullptr, nullptr, 0, &col, 1, nullptr, 0),
                  c.extra)
            << std::hex << c.flags;
    }
    // One more per multiversioned table of the select; keyset tables (-1)
    // and registrations that cannot be read add nothing.
    _DB_ConnectionRecord conn{};
    EXPECT_EQ(
        db_get_num_cols_from_dbms_types(&conn, nullptr, 0, nullptr, 0, (const int32_t[]){5}, 1),
        0); // no instance, no registrations
    ZES_wstrcpy(conn.instance_owner, u"ZEL");
    conn.server_link.CB_registration_get_by_id =
        reinterpret_cast<DB_ServerCallback>(&dctRegistrationById);
    const int32_t ids[] = {5, 6, -1, 9, 5};
    EXPECT_EQ(db_get_num_cols_from_dbms_types(&conn, nullptr, 0, nullptr, 0, ids, 5), 2);
    EXPECT_EQ(db_get_num_cols_from_dbms_types(&conn, types, 1, nullptr, 0, ids, 2), 4);

    // A registered table's entry: its define count is its columns and the
    // extras of the columns the select names.
    DctRegistry reg;
    reg.add(7, u"GIS", u"DOCS", u"OBJECTID", kDctInt32, 10, 0, 0x1 | 0x2);
    reg.add(7, u"GIS", u"DOCS", u"BODY", 13, 0, 0, 0x4 | 0x20);
    reg.add(7, u"GIS", u"DOCS", u"PTS", 6, 0, 0, 0x4 | 0x8);
    DctCache dc(nullptr, &reg);
    _DB_DescribeListRecord* e = nullptr;
    DctQuery star({u"*"}, {u"GIS.DOCS"});
    ASSERT_EQ(dc.scan({7}, star, &e), 0);
    EXPECT_EQ(e->column_def_count, 3);
    EXPECT_EQ(e->extra_count, 4);
    EXPECT_EQ(e->define_count, 7);
    DctQuery some({u"OBJECTID", u"BODY"}, {u"GIS.DOCS"});
    ASSERT_EQ(dc.scan({7}, some, &e), 0);
    EXPECT_EQ(e->column_def_count, 2);
    EXPECT_EQ(e->define_count, 3);
}

TEST(DescribeCache, ADescribedLongRawAndLobNeedDefineColumnsBeyondTheSelect) {
    ORA_NEED_PG();
    dbtest::LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    const std::u16string user = dctSessionUser(c.get());
    ZES_wstrcpy(c->session_user, user.c_str());
    dctDdl(c.get(), u"DROP TABLE dc_docs");
    ASSERT_EQ(dctDdl(c.get(), u"CREATE TABLE dc_docs (id NUMBER(10) NOT NULL, pts LONG RAW, "
                              u"body BLOB, note CLOB)"),
              0);
    DctCache dc(c.get(), nullptr);
    struct Case {
        std::vector<std::u16string> items;
        int32_t columns, defines;
    } cases[] = {{{u"id"}, 1, 1},
                 {{u"id", u"pts"}, 2, 5},
                 {{u"body", u"note"}, 2, 4},
                 {{u"id", u"pts", u"body", u"note"}, 4, 9}};
    for (const Case& k : cases) {
        DctQuery q(k.items, {u"dc_docs"});
        _DB_DescribeListRecord* e = nullptr;
        ASSERT_EQ(dc.scan({102}, q, &e), 0) << k.items.size();
        EXPECT_EQ(e->column_def_count, k.columns) << k.items.size();
        EXPECT_EQ(e->define_count, k.defines) << k.items.size();
    }
    dctDdl(c.get(), u"DROP TABLE dc_docs");
}

TEST(DescribeCache, ShapeAttributesAndTheEnginesColumnsComeWithoutTheDbms) {
    DctRegistry reg;
    reg.add(7, u"GIS", u"PARCELS", u"OBJECTID", kDctInt32, 10, 0, 0x1 | 0x2);
    reg.add(7, u"GIS", u"PARCELS", u"SHAPE", kDctShape, 0, 0, 0x4);
    reg.add(7, u"GIS", u"PARCELS", u"AREA", kDctFloat64, 15, 4, 0x4);
    _DB_ConnectionRecord* conn = nullptr; // a describe that reached a DBMS would fail
    DctCache dc(conn, &reg);

    // Attributes named through the shape column (the feature table's join
    // name), a registered column of the same name, and the row id.
    _DB_DescribeListRecord* e = nullptr;
    DctQuery q({u"objectid", u"shape.area", u"area", u"SHAPE.NUMOFPTS", u"ZE_ROW_ID"},
               {u"GIS.PARCELS"});
    ASSERT_EQ(dc.scan({7}, q, &e), 0);
    const std::vector<DctColumn> expected = {
        {u"OBJECTID", kDctInt32, 10, 0, 0},  {u"AREA", kDctFloat64, 19, 0, 0},
        {u"AREA", kDctFloat64, 15, 4, 1},    {u"NUMOFPTS", kDctInt32, 10, 0, 0},
        {u"ZE_ROW_ID", kDctInt32, 10, 0, 0},
    };
    EXPECT_EQ(dctColumns(e), expected);
    EXPECT_EQ(e->positions[0], 1); // where AREA of the shape is read
    EXPECT_EQ(e->dbms_types[1], 4);
    EXPECT_EQ(e->define_sizes[1], 8);
    EXPECT_EQ(e->dbms_types[4], 3);
    EXPECT_EQ(e->row_id_index, 0);
    EXPECT_FALSE(e->flags & DB_DESC_ALIASED_FEATURE_COLUMNS);
    // The state id only with the required properties.
    DctQuery state({u"ZEL_STATE_ID"}, {u"GIS.PARCELS"});
    EXPECT_EQ(dc.scan({7}, state, &e), ZE_INVALID_POINTER); // the DBMS was asked
    ASSERT_EQ(dc.scan({7}, state, &e, DB_DESC_ASK_REQUIRED_PROPERTIES), 0);
    EXPECT_EQ(dctColumns(e), (std::vector<DctColumn>{{u"ZEL_STATE_ID", kDctInt32, 10, 0, 0}}));

    // A cached description serves a query only while it agrees on whether
    // the where clause refers to the feature table through the shape column.
    const int32_t selects = dc.cache.selects_cached;
    struct Case {
        const char16_t* where;
        bool new_entry;
        bool aliased;
    } cases[] = {
        {nullptr, false, false},           // the first description
        {u"objectid > 5", false, false},   // plain where clause: it serves
        {u"shape.area > 5", false, false}, // (the name is compared with its case)
        {u"SHAPE.area > 5", true, true},   // no: described again with the flag
        {u"SHAPE.len < 2", false, true},   // which then serves
        {u"objectid < 2", false, false},   // and the first one again
    };
    int32_t expected_selects = selects;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.where == nullptr ? std::string("no where") : std::to_string(&k - cases));
        std::u16string where = k.where != nullptr ? k.where : u"";
        q.q.where = k.where != nullptr ? where.c_str() : nullptr;
        ASSERT_EQ(dc.scan({7}, q, &e), 0);
        if (k.new_entry)
            ++expected_selects;
        EXPECT_EQ(dc.cache.selects_cached, expected_selects);
        EXPECT_EQ(bool(e->flags & DB_DESC_ALIASED_FEATURE_COLUMNS), k.aliased);
    }
    EXPECT_EQ(db_check_for_aliased_feature_columns(nullptr, u"SHAPE", u"a.SHAPE.fid = 1"), 1);
    EXPECT_EQ(db_check_for_aliased_feature_columns(nullptr, u"SHAPE", u"SHAPE = 1"), 0);
}

TEST(DescribeCache, JoinsKeysetTablesRemovalAndGrowth) {
    DctRegistry reg;
    for (int32_t id = 1; id <= 201; ++id)
        reg.add(id, u"GIS", u"T", u"C", kDctInt32, 10, 0, 0);
    DctCache dc(nullptr, &reg);
    EXPECT_EQ(dc.cache.capacity, 200);
    _DB_DescribeListRecord* e = nullptr;
    for (int32_t id = 1; id <= 200; ++id)
        ASSERT_EQ(dc.scan({id}, DctQuery({u"c"}, {u"GIS.T"}), &e), 0);
    EXPECT_EQ(dc.cache.capacity, 200);
    ASSERT_EQ(dc.scan({201}, DctQuery({u"c"}, {u"GIS.T"}), &e), 0);
    EXPECT_EQ(dc.cache.capacity, 400);
    EXPECT_EQ(dc.cache.used, 201);

    // A join is cached in the slot of its first table (here built by hand,
    // as a DBMS describe would); removing its second table empties the slot.
    _DB_DescribeListRecord* join = dc.cache.slots[4].head;
    ASSERT_EQ(dc.cache.slots[4].reg_id, 5);
    join->next = static_cast<_DB_DescribeListRecord*>(std::calloc(1, sizeof *join));
    join->next->table_count = 2;
    join->next->reg_ids = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
    join->next->reg_ids[0] = 5;
    join->next->reg_ids[1] = 9;
    ASSERT_EQ(db_describe_cache_remove_reg_id(&dc.cache, 9), 0);
    EXPECT_EQ(dc.cache.slots[8].reg_id, 0) << "the table's own slot";
    EXPECT_EQ(dc.cache.slots[4].reg_id, 0) << "the slot of the join's first table";
    EXPECT_EQ(dc.cache.slots[4].head->next, nullptr);
    EXPECT_EQ(dc.cache.slots[5].reg_id, 6);
    // A freed slot is taken again first.
    ASSERT_EQ(dc.scan({500}, DctQuery({u"c"}, {u"GIS.T"}), &e), -220);
    reg.add(500, u"GIS", u"T", u"C", kDctInt32, 10, 0, 0);
    ASSERT_EQ(dc.scan({500}, DctQuery({u"c"}, {u"GIS.T"}), &e), 0);
    EXPECT_EQ(e, dc.cache.slots[4].head);

    int32_t id = 0;
    EXPECT_EQ(db_desc_cache_verify_tables(&dc.cache, u"GIS.KEYSET_417", &id), 0);
    EXPECT_EQ(id, -1);
    id = 0;
    EXPECT_EQ(db_desc_cache_verify_tables(&dc.cache, u"keyset_417", &id), -1);
    EXPECT_EQ(id, 0);
}

TEST(DescribeCache, TheConnectionOpensAndClosesItsCache) {
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    ZES_wstrcpy(conn->session_user, u"GIS");
    ASSERT_EQ(db_describe_cache_open(conn.get()), 0);
    ASSERT_NE(conn->describe_cache, nullptr);
    _DB_DescribeCacheRecord* first = conn->describe_cache;
    EXPECT_EQ(db_describe_cache_open(conn.get()), 0);
    EXPECT_EQ(conn->describe_cache, first);
    EXPECT_EQ(first->capacity, 200);
    EXPECT_EQ(first->connection, conn.get());
    EXPECT_EQ(std::u16string(first->current_user), u"GIS");
    db_describe_cache_close(conn.get(), nullptr);
    EXPECT_EQ(conn->describe_cache, nullptr);
    db_describe_cache_close(conn.get(), nullptr);
    EXPECT_EQ(db_describe_cache_open(nullptr), -65);
}

TEST(DescribeCache, TheDbmsDescribesASelectOfFullTableNames) {
    dbtest::LayerConn c;
    // The fake answers only the text the cache must send.
    oradrv::FakeOraSession* fake = dbtest::connectFake(
        c, {{"SELECT id,GIS.DC_A.LABEL,SUM(GIS.DC_A.LEN) FROM GIS.DC_A WHERE len > 3",
             0,
             {"ID", "LABEL", "SUM"},
             {}}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(c->session_user, u"GIS");
    DctRegistry reg;
    reg.add(11, u"GIS", u"DC_A", u"ID", kDctInt32, 10, 0, 0);
    DctCache dc(c.get(), &reg);
    DctQuery q({u"id", u"dc_a.label", u"sum(dc_a.len)"}, {u"dc_a"});
    const std::u16string where = u"len > 3";
    q.q.where = where.c_str();
    _DB_DescribeListRecord* e = nullptr;
    ASSERT_EQ(dc.scan({11}, q, &e), 0);
    EXPECT_EQ(e->column_def_count, 3);
    EXPECT_TRUE(e->flags & DB_DESC_FUNCTION_ITEM);
    EXPECT_EQ(dc.cache.dbms_described[0], 1);
}

TEST(DescribeCache, AJoinAndAnUnregisteredColumnAreDescribedByTheDbms) {
    ORA_NEED_PG();
    dbtest::LayerConn c;
    ASSERT_EQ(dbtest::connectPg(c), 0);
    const std::u16string user = dctSessionUser(c.get());
    ZES_wstrcpy(c->session_user, user.c_str());
    dctDdl(c.get(), u"DROP TABLE dc_a");
    dctDdl(c.get(), u"DROP TABLE dc_b");
    ASSERT_EQ(dctDdl(c.get(), u"CREATE TABLE dc_a (id NUMBER(10), label VARCHAR2(20))"), 0);
    ASSERT_EQ(dctDdl(c.get(), u"CREATE TABLE dc_b (a_id NUMBER(10), weight NUMBER)"), 0);

    DctRegistry reg;
    reg.add(11, user.c_str(), u"DC_A", u"ID", kDctInt32, 10, 0, 0);
    DctCache dc(c.get(), &reg);
    _DB_DescribeListRecord* e = nullptr;
    // LABEL is not in the registry: the DBMS describes the select.
    ASSERT_EQ(dc.scan({11}, DctQuery({u"id", u"label"}, {u"dc_a"}), &e), 0);
    EXPECT_EQ(dctColumns(e), (std::vector<DctColumn>{{u"ID", kDctInt32, 10, 0, 1},
                                                     {u"LABEL", kDctString, 20, 0, 1}}));
    EXPECT_EQ(dc.cache.dbms_described[0], 1);

    ASSERT_EQ(dc.scan({11, 12}, DctQuery({u"dc_a.label", u"dc_b.weight"}, {u"dc_a", u"dc_b"}), &e),
              0);
    // (As a stream's describe of the select defines the columns.)
    EXPECT_EQ(dctColumns(e), (std::vector<DctColumn>{{u"LABEL", kDctString, 20, 0, 1},
                                                     {u"WEIGHT", kDctFloat64, 38, 10, 1}}));
    EXPECT_EQ(dc.cache.joins_cached, 1);
    EXPECT_EQ(dc.cache.dbms_described[1], 1);
    _DB_DescribeListRecord* again = nullptr;
    ASSERT_EQ(
        dc.scan({11, 12}, DctQuery({u"dc_a.label", u"dc_b.weight"}, {u"dc_a", u"dc_b"}), &again),
        0);
    EXPECT_EQ(again, e);
    EXPECT_EQ(dc.cache.dbms_described[1], 1);
    // The join with another second table is another entry.
    ASSERT_EQ(
        dc.scan({11, 13}, DctQuery({u"dc_a.label", u"dc_b.weight"}, {u"dc_a", u"dc_b"}), &again),
        0);
    EXPECT_NE(again, e);
    ASSERT_EQ(db_describe_cache_remove_reg_id(&dc.cache, 12), 0);
    EXPECT_EQ(dc.cache.slots[0].reg_id, 0);
    dctDdl(c.get(), u"DROP TABLE dc_a");
    dctDdl(c.get(), u"DROP TABLE dc_b");
}

} // namespace
