// The table road through the layer's DB_ functions, as a per-connection
// server drives it: a table of several column types is created, 250 rows
// go in through a buffered insert stream, a query with a where clause and an
// order reads them back through the array fetch, an update stream changes
// some and deletes by row id remove others; the rows are checked at each
// step as the layer's own query gives them.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "InstanceTestEnv.h"
#include "dbarray.h"
#include "dbcache.h"
#include "dbdelete.h"
#include "dbinsert.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "dbupdate.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace road {

constexpr int kRows = 250;

ZE_COLUMN_DEFW column(const char16_t* name, int32_t type, int32_t size = 0, int16_t digits = 0,
                      int nulls = 1) {
    ZE_COLUMN_DEFW d;
    std::memset(&d, 0, sizeof d);
    std::u16string n(name);
    std::memcpy(d.column_name, n.c_str(), sizeof(char16_t) * (n.size() + 1));
    d.zel_type = type;
    d.size = size;
    d.decimal_digits = digits;
    d.nulls_allowed = nulls;
    d.row_id_type = 3;
    return d;
}

// The row values of row r (id r + 1), NULLs where (r + column) % 7 == 0.
bool nullAt(int r, int c) {
    return c > 0 && (r + c) % 7 == 0;
}
int16_t codeOf(int r) {
    return int16_t(r % 300 - 150);
}
double priceOf(int r) {
    return r * 2.5 + 0.25;
}
std::u16string nameOf(int r) {
    return u"parcel " + dbtest::W(std::to_string(r + 1).c_str()) + u" \u00e5";
}
struct tm dateOf(int r) {
    struct tm t {};
    t.tm_year = 110 + r % 10;
    t.tm_mon = r % 12;
    t.tm_mday = 1 + r % 28;
    t.tm_hour = r % 24;
    t.tm_min = (r * 3) % 60;
    return t;
}

// A stream of the connection, freed with the scope.
struct Stream {
    _DB_StreamRecord* s = nullptr;
    explicit Stream(_DB_ConnectionRecord* conn, int arraySize = 100, int attributeBytes = 2000) {
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        spec.max_array_size = arraySize;
        spec.attribute_bytes = attributeBytes;
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label, spec), 0);
    }
    ~Stream() {
        DB_stream_free(s);
        std::free(s);
    }
    _DB_StreamRecord* operator->() { return s; }
};

// One row as the layer's query delivers it.
struct Parcel {
    int32_t id;
    SHORT ind[5];
    int16_t code;
    double price;
    std::u16string name;
    struct tm when;
};

// The rows of a query on the table through the layer: the query set-up,
// the describe, the execute and the array fetch.
std::vector<Parcel> query(_DB_ConnectionRecord* conn, const std::u16string& where,
                          const std::u16string& by) {
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    std::vector<Parcel> rows;
    const char16_t* columns[] = {u"ID", u"CODE", u"PRICE", u"NAME", u"WHEN_DONE"};
    EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    std::char_traits<char16_t>::copy(info.construct->tables[0], u"ROAD_PARCELS", 13);
    if (!where.empty())
        info.construct->where = ZES_wstrdup(where.c_str());
    EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, 5, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 5;
    for (int i = 0; i < 5; ++i)
        std::char_traits<char16_t>::copy(info.columns[i], columns[i],
                                         std::char_traits<char16_t>::length(columns[i]) + 1);
    if (!by.empty())
        info.by_clause = ZES_wstrdup(by.c_str());
    {
        Stream st(conn, 100, 600); // a few rows per batch
        int rc = DB_stream_init_query_layer(st.s, &info, nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, 0);
        SHORT count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        if (rc == 0)
            rc = DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(count, 5);
        if (rc == 0 && count == 5) {
            EXPECT_EQ(defs[0].zel_type, ZE_INT32_TYPE);
            EXPECT_EQ(defs[1].zel_type, ZE_INT16_TYPE);
            EXPECT_EQ(defs[2].zel_type, ZE_FLOAT64_TYPE);
            EXPECT_EQ(defs[3].zel_type, ZE_STRING_TYPE);
            EXPECT_EQ(defs[4].zel_type, ZE_DATE_TYPE);
            Parcel p;
            std::vector<char16_t> name(4 * size_t(defs[3].size) + 4);
            void* values[] = {&p.id, &p.code, &p.price, name.data(), &p.when};
            EXPECT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, values), 0);
            while ((rc = DB_stream_fetch_row(st.s, 0, values, p.ind, nullptr, nullptr)) == 0) {
                p.name = p.ind[3] == 2 ? std::u16string(name.data()) : u"<null>";
                rows.push_back(p);
            }
            EXPECT_EQ(rc, -4);
            // The stream's array ran in several batches.
            EXPECT_LT(st->rows_per_fetch, kRows);
        }
        std::free(defs);
    }
    ZES_queryinfo_clear(&info);
    return rows;
}

// Checks one delivered row against row r's values (code and name changed
// by the update where `updated`).
void expectRow(const Parcel& p, int r, bool updated = false) {
    SCOPED_TRACE(r);
    EXPECT_EQ(p.id, r + 1);
    EXPECT_EQ(p.ind[0], 2);
    if (updated) {
        EXPECT_EQ(p.ind[1], 2);
        EXPECT_EQ(p.code, 999);
        EXPECT_EQ(p.name, u"changed \u00e9");
    } else {
        EXPECT_EQ(p.ind[1], nullAt(r, 1) ? 1 : 2);
        if (!nullAt(r, 1)) {
            EXPECT_EQ(p.code, codeOf(r));
        }
        if (nullAt(r, 3))
            EXPECT_EQ(p.name, u"<null>");
        else
            EXPECT_EQ(p.name, nameOf(r));
    }
    EXPECT_EQ(p.ind[2], nullAt(r, 2) ? 1 : 2);
    if (!nullAt(r, 2)) {
        EXPECT_EQ(p.price, priceOf(r));
    }
    EXPECT_EQ(p.ind[4], nullAt(r, 4) ? 1 : 2);
    if (!nullAt(r, 4)) {
        struct tm want = dateOf(r);
        EXPECT_EQ(p.when.tm_year, want.tm_year);
        EXPECT_EQ(p.when.tm_mon, want.tm_mon);
        EXPECT_EQ(p.when.tm_mday, want.tm_mday);
        EXPECT_EQ(p.when.tm_hour, want.tm_hour);
        EXPECT_EQ(p.when.tm_min, want.tm_min);
    }
}

// What a server does around a row operation: counts a successful one
// toward AUTOCOMMIT, rolls a failed one back.
int serverOp(_DB_ConnectionRecord* conn, int rc) {
    if (rc == 0)
        return DB_trans_auto_commit_control(conn);
    DB_trans_updt_rollback(conn);
    return rc;
}

// The column names of a definition list, as the server hands them.
struct Names {
    std::vector<std::u16string> text;
    std::vector<WCHAR*> ptrs;
    Names(const ZE_COLUMN_DEFW* defs, int n) {
        for (int i = 0; i < n; ++i)
            text.emplace_back(defs[i].column_name);
        for (auto& t : text)
            ptrs.push_back(t.data());
    }
};

// The rows go in through a buffered insert stream: 250 rows, one buffer.
void insertRows(_DB_ConnectionRecord* conn, const ZE_COLUMN_DEFW* defs) {
    Stream st(conn, 250, 50000);
    Names names(defs, 5);
    ASSERT_EQ(DB_stream_init_insert_table(st.s, u"ROAD_PARCELS", nullptr, 0, 5, names.ptrs.data(),
                                          nullptr),
              0)
        << dbtest::S(st->xerr.err_msg1).size();
    ASSERT_EQ(DB_stream_init_array_insert(st.s, 5, defs, 1), 0);
    for (int r = 0; r < road::kRows; ++r) {
        int32_t id = r + 1;
        int16_t code = codeOf(r);
        double price = priceOf(r);
        std::u16string name = nameOf(r);
        struct tm when = dateOf(r);
        int16_t ind[5] = {2, 2, 2, 2, 2};
        for (int c = 1; c < 5; ++c)
            ind[c] = nullAt(r, c) ? 1 : 2;
        void* values[5] = {&id, &code, &price, name.data(), &when};
        ASSERT_EQ(serverOp(conn, DB_stream_execute_insert_table(st.s, ind, values, 1, 0)), 0) << r;
    }
    ASSERT_EQ(DB_stream_flush_buffered_inserts(st.s), 0);
}

} // namespace road

TEST(TableRoad, CreateInsertQueryUpdateDeleteThroughTheLayer) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "alice"));
    {
        std::u16string user = c->instance_owner;
        std::memcpy(c->session_user, user.c_str(), sizeof(char16_t) * (user.size() + 1));
    }
    ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
    struct Pools {
        _DB_ConnectionRecord* conn;
        // What the instance close frees of the connection.
        ~Pools() {
            db_buffer_pools_free(conn, nullptr);
            db_free_SQLstring_pool(conn);
        }
    } pools{c.get()};
    DB_table_drop(c.get(), u"ROAD_PARCELS");

    // 1. Create.
    ZE_COLUMN_DEFW defs[] = {
        road::column(u"ID", ZE_INT32_TYPE, 10, 0, 0), road::column(u"CODE", ZE_INT16_TYPE, 4),
        road::column(u"PRICE", ZE_FLOAT64_TYPE, 15, 4), road::column(u"NAME", ZE_STRING_TYPE, 40),
        road::column(u"WHEN_DONE", ZE_DATE_TYPE)};
    ASSERT_EQ(DB_table_create(c.get(), u"road_parcels", 5, defs, nullptr, 0), 0);

    // 2. Insert.
    road::insertRows(c.get(), defs);

    // 3-4. Query with a where clause and an order, fetched in batches:
    // every row once, in order, as it went in.
    std::vector<road::Parcel> got = road::query(c.get(), u"", u" ORDER BY ID");
    ASSERT_EQ(got.size(), size_t(road::kRows));
    for (int r = 0; r < road::kRows; ++r)
        road::expectRow(got[size_t(r)], r);
    got = road::query(c.get(), u"ID > 10 AND ID <= 240", u" ORDER BY ID DESC");
    ASSERT_EQ(got.size(), size_t(230));
    for (size_t i = 0; i < got.size(); ++i)
        road::expectRow(got[i], 239 - int(i));

    // 5. Update the rows of a where clause.
    {
        road::Stream st(c.get());
        ZE_COLUMN_DEFW changed[] = {defs[1], defs[3]};
        road::Names names(changed, 2);
        const std::u16string where = u"ID <= 20 OR ID > 245";
        auto* clause = static_cast<WCHAR*>(std::malloc((where.size() + 1) * sizeof(WCHAR)));
        std::memcpy(clause, where.c_str(), (where.size() + 1) * sizeof(WCHAR));
        ASSERT_EQ(DB_stream_init_update_table(st.s, nullptr, u"ROAD_PARCELS", 2, names.ptrs.data(),
                                              clause),
                  0);
        ASSERT_EQ(DB_stream_init_update_buffer(st.s, 2, changed), 0);
        int16_t code = 999;
        std::u16string name = u"changed \u00e9";
        int16_t ind[2] = {2, 2};
        void* values[2] = {&code, name.data()};
        ASSERT_EQ(road::serverOp(c.get(), DB_stream_execute_update_table(st.s, ind, values, 0)), 0);
    }
    auto updated = [](int r) { return r + 1 <= 20 || r + 1 > 245; };
    got = road::query(c.get(), u"", u" ORDER BY ID");
    ASSERT_EQ(got.size(), size_t(road::kRows));
    for (int r = 0; r < road::kRows; ++r)
        road::expectRow(got[size_t(r)], r, updated(r));

    // 6. Delete rows by their row ids.
    ZE_REGINFO reg = {};
    {
        std::u16string owner = c->instance_owner, table = u"ROAD_PARCELS", rowid = u"ID";
        std::memcpy(reg.owner, owner.c_str(), (owner.size() + 1) * 2);
        std::memcpy(reg.table, table.c_str(), (table.size() + 1) * 2);
        std::memcpy(reg.rowid_column, rowid.c_str(), (rowid.size() + 1) * 2);
        reg.flags = 0x1;
    }
    auto deleted = [](int r) { return (r + 1) % 10 == 3 || r + 1 == 250; };
    {
        road::Stream st(c.get());
        for (int r = 0; r < road::kRows; ++r)
            if (deleted(r)) {
                ASSERT_EQ(road::serverOp(c.get(), DB_stream_delete_row(st.s, &reg, r + 1)), 0) << r;
            }
        // A row that is gone is not found again.
        EXPECT_EQ(DB_stream_delete_row(st.s, &reg, 3), -22);
        DB_trans_updt_rollback(c.get());
    }
    got = road::query(c.get(), u"ID > 0", u" ORDER BY ID");
    size_t k = 0;
    for (int r = 0; r < road::kRows; ++r) {
        if (deleted(r))
            continue;
        ASSERT_LT(k, got.size());
        road::expectRow(got[k++], r, updated(r));
    }
    EXPECT_EQ(k, got.size());
    EXPECT_EQ(got.size(), size_t(224));

    DB_table_drop(c.get(), u"ROAD_PARCELS");
}
