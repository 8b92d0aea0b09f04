// The query set-up commands spoken opcode by opcode over a socket pair to a
// server's command loop on the test cluster's installed instance: a query
// description gives the rows of the same select sent as free SQL, an older
// client's column list and construct give theirs, FetchRow reads the row of
// an id (its large value through SendBlob), hostile texts are refused
// before any SQL runs, descriptions the server cannot take are answered,
// and a description that cannot be framed ends the connection.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SvLoopServer.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "zeldata.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelstrmbuf.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

using dbtest::W;

enum : LONG { kBufferBytes = 2048, kCurrentClient = 89106, kOlderClient = 88000 };

std::string narrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out += char(*s < 128 ? *s : '?');
    return out;
}

// The loop server with what these tests ask of it.
struct QueryServer : svtest::ReleaseLoopServer {
    explicit QueryServer(LONG release = kCurrentClient)
        : ReleaseLoopServer(kBufferBytes, release) {}
    LONG createStream() {
        op(ZEL_CMD_CreateStream);
        const LONG id = status();
        for (int i = 0; i < 4; ++i)
            readLong(); // the buffer sizes
        return id;
    }
    // Any command still answers: the server is in step.
    bool answers() {
        op(ZEL_CMD_GetStreamSpec);
        send();
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            if (readLong() != h->streamSpec[i])
                return false;
        return true;
    }
};

// A query description of one table.
struct Description {
    Description(const char16_t* table, std::vector<std::u16string> columns, const char16_t* where,
                const char16_t* by = nullptr) {
        ZES_initialize_queryinfo(&info);
        EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
        ZES_wstrcpy(info.construct->tables[0], table);
        if (where != nullptr)
            info.construct->where = ZES_wstrdup(where);
        if (!columns.empty()) {
            EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, int(columns.size()),
                                                 ZE_QUERYINFO_COLUMN_UNITS),
                      0);
        }
        info.num_columns = LONG(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            ZES_wstrcpy(info.columns[i], columns[i].c_str());
        if (by != nullptr)
            info.by_clause = ZES_wstrdup(by);
    }
    ~Description() { ZES_queryinfo_clear(&info); }
    _ZE_QueryInfo info;
};

// One row as text: the values joined by '|', NULL for a null.
std::string rowText(const STREAM_ROW& row) {
    std::string out;
    for (SHORT i = 0; i < row.num_columns; ++i) {
        if (i > 0)
            out += '|';
        if (row.indicators[i] != 2) {
            out += "NULL";
            continue;
        }
        const void* v = row.values[i];
        switch (row.column_defs[i].zel_type) {
        case ZE_INT16_TYPE:
            out += std::to_string(*static_cast<const SHORT*>(v));
            break;
        case ZE_INT32_TYPE:
            out += std::to_string(*static_cast<const LONG*>(v));
            break;
        case ZE_FLOAT64_TYPE: {
            char b[64];
            std::snprintf(b, sizeof b, "%.2f", *static_cast<const double*>(v));
            out += b;
            break;
        }
        case ZE_STRING_TYPE:
            out += narrow(static_cast<const WCHAR*>(v));
            break;
        default:
            out += "<type " + std::to_string(row.column_defs[i].zel_type) + ">";
        }
    }
    return out;
}

// The rows of an executed stream, read with NextBuffer to the last buffer.
std::vector<std::string> fetchAll(QueryServer& s, LONG id, std::vector<ZE_COLUMN_DEFW> defs,
                                  int* buffers = nullptr) {
    std::vector<LONG> flags(defs.size(), 0);
    STREAM_ROW row = {};
    row.num_columns = SHORT(defs.size());
    row.column_defs = defs.data();
    row.shape_flags = flags.data();
    EXPECT_EQ(ZES_allocate_row_pointers(&row, 0), 0);
    SB_BUFFER b = nullptr;
    EXPECT_EQ(SB_init(SB_READ_BUFFER, 1024, 1 << 20, 10, 0, s.client, &b), 0);
    std::vector<std::string> rows;
    int n = 0;
    for (; n < 10000; ++n) {
        s.op(ZEL_CMD_NextBuffer);
        s.lng(id);
        s.send();
        if (SB_receive_buffer(s.client, b) != 0) {
            ADD_FAILURE() << "buffer " << n << " did not arrive";
            break;
        }
        while (SB_get_row(b, &row) == 0)
            rows.push_back(rowText(row));
        if (SB_is_last(b))
            break;
    }
    if (buffers != nullptr)
        *buffers = n + 1;
    SB_free(b);
    ZES_free_row_pointers(&row);
    return rows;
}

// Defines the stream with QueryLayer (the current form), executes it and
// reads its rows.
std::vector<std::string> queryRows(QueryServer& s, LONG id, const Description& d,
                                   std::vector<ZE_COLUMN_DEFW>* columns = nullptr,
                                   int* buffers = nullptr) {
    s.op(ZEL_CMD_QueryLayer);
    s.lng(id);
    EXPECT_EQ(CH_write_query_info(s.client, &d.info), 0);
    const LONG st = s.status();
    EXPECT_EQ(st, 0);
    if (st != 0)
        return {};
    std::vector<ZE_COLUMN_DEFW> defs = s.readColumns();
    if (columns != nullptr)
        *columns = defs;
    s.op(ZEL_CMD_ExecuteSpatialQuery);
    s.lng(id);
    EXPECT_EQ(s.status(), 0);
    return fetchAll(s, id, defs, buffers);
}

std::vector<std::string> sqlRows(QueryServer& s, LONG id, const char16_t* sql) {
    s.op(ZEL_CMD_PrepareSql);
    s.lng(id);
    s.str(sql);
    const LONG st = s.status();
    EXPECT_EQ(st, 0);
    if (st != 0)
        return {};
    std::vector<ZE_COLUMN_DEFW> defs = s.readColumns();
    s.op(ZEL_CMD_ExecuteSql);
    s.lng(id);
    EXPECT_EQ(s.status(), 0);
    return fetchAll(s, id, defs);
}

// Row i of the rows table as the table holds it (every 7th SMALL and every
// 11th NAME NULL), in the order ID, SMALL, AMOUNT, NAME.
std::string tableRow(int i) {
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.2f", i * 1.25 - 100.5);
    return std::to_string(i) + "|" + (i % 7 == 0 ? "NULL" : std::to_string(i % 300 - 150)) + "|" +
           amount + "|" + (i % 11 == 0 ? "NULL" : "row " + std::to_string(i * 3));
}

// Made in the installed instance's schema: an install after it would drop
// it with the schema.
void makeRowsTable() {
    svtest::installOnce();
    insttest::raw("DROP TABLE IF EXISTS zel.sv_query_rows");
    ASSERT_TRUE(insttest::raw(
        "CREATE TABLE zel.sv_query_rows (id numeric(10) NOT NULL, "
        "small numeric(4), amount numeric(15,2), name varchar(40), big numeric(18))"));
    ASSERT_TRUE(insttest::raw(
        "INSERT INTO zel.sv_query_rows SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 300 - 150 "
        "END, i * 1.25 - 100.5, CASE WHEN i % 11 = 0 THEN NULL ELSE 'row ' || i * 3 END, "
        "i * 10000000007 FROM generate_series(1, 400) i"));
    ASSERT_TRUE(insttest::raw("ALTER TABLE zel.sv_query_rows OWNER TO zel"));
}

std::string rowsTableCount() {
    return insttest::one("SELECT count(*) FROM zel.sv_query_rows");
}

} // namespace

// A description's rows are the rows of the same select sent as free SQL
// (and as the cluster gives them), over 2 KB row buffers; the stream is
// defined again and again, with more and fewer columns, and each definition
// gives its own rows.
TEST(SvQuery, ADescriptionsRowsAreTheRowsOfTheSameSelect) {
    SV_NEED_ROLE_PASSWORDS();
    makeRowsTable();
    QueryServer s;
    ASSERT_TRUE(s.opened);
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);

    std::vector<std::string> want;
    for (int i = 11; i <= 390; ++i)
        want.push_back(tableRow(i));

    Description d(u"SV_QUERY_ROWS", {u"ID", u"SMALL", u"AMOUNT", u"NAME"}, u"ID > 10 AND ID <= 390",
                  u" ORDER BY ID");
    std::vector<ZE_COLUMN_DEFW> defs;
    int buffers = 0;
    const std::vector<std::string> described = queryRows(s, id, d, &defs, &buffers);
    ASSERT_EQ(defs.size(), 4u);
    EXPECT_EQ(defs[0].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    EXPECT_EQ(described, want);
    EXPECT_GT(buffers, 4); // 2 KB buffers: many of them

    // The same select as free SQL on the same stream, then the description
    // again, a description of fewer columns, free SQL of fewer columns, and
    // another condition: each definition starts the stream over.
    EXPECT_EQ(sqlRows(s, id,
                      u"SELECT ID, SMALL, AMOUNT, NAME FROM SV_QUERY_ROWS WHERE ID > 10 AND "
                      u"ID <= 390 ORDER BY ID"),
              want);
    EXPECT_EQ(queryRows(s, id, d), want);
    Description fewer(u"SV_QUERY_ROWS", {u"NAME"}, u"ID BETWEEN 20 AND 23", u" ORDER BY ID");
    EXPECT_EQ(queryRows(s, id, fewer),
              (std::vector<std::string>{"row 60", "row 63", "NULL", "row 69"}));
    EXPECT_EQ(sqlRows(s, id, u"SELECT ID FROM SV_QUERY_ROWS WHERE ID < 4 ORDER BY ID"),
              (std::vector<std::string>{"1", "2", "3"}));
    Description other(u"zel.sv_query_rows r", {u"r.id", u"r.name"}, u"r.id > 395",
                      u" ORDER BY r.id DESC");
    EXPECT_EQ(queryRows(s, id, other),
              (std::vector<std::string>{"400|row 1200", "399|row 1197", "398|row 1194",
                                        "397|row 1191", "396|NULL"}));

    // QueryWithInfo takes the description with its query type.
    d.info.query_type = ZE_QUERYTYPE_ATTRIBUTE_FIRST;
    s.op(ZEL_CMD_QueryWithInfo);
    s.lng(id);
    ASSERT_EQ(CH_write_query_info(s.client, &d.info), 0);
    ASSERT_EQ(s.status(), 0);
    defs = s.readColumns();
    s.op(ZEL_CMD_ExecuteSpatialQuery);
    s.lng(id);
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(fetchAll(s, id, defs), want);

    s.op(ZEL_CMD_Shutdown);
    s.send();
    EXPECT_EQ(s.ended.get(), SV_EXIT_SHUTDOWN);
}

// A client of release 88000 sends the result columns and an SQL construct:
// they give their rows (the query type is the server's); its 64-bit
// integers arrive as doubles.
TEST(SvQuery, AnOlderClientsColumnsAndConstructGiveTheirRows) {
    SV_NEED_ROLE_PASSWORDS();
    makeRowsTable();
    _ZE_ServerInfoRecord config{};
    config.int64_types = 1;
    QueryServer s(kOlderClient);
    ASSERT_TRUE(s.opened);
    // 64-bit integer columns are on for this connection (set while the
    // server waits for its first command).
    if (s.h->dbConnection->server_config != nullptr)
        s.h->dbConnection->server_config->int64_types = 1;
    else
        s.h->dbConnection->server_config = &config;
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);
    s.op(ZEL_CMD_QueryLayer);
    s.lng(id);
    s.shrt(3);
    s.dstr(u"ID");
    s.dstr(u"NAME");
    s.dstr(u"BIG");
    WCHAR table[] = u"SV_QUERY_ROWS";
    WCHAR* tables[] = {table};
    WCHAR where[] = u"ID IN (5, 11, 12) AND SMALL IS NOT NULL";
    ZE_SQL_CONSTRUCTW c = {1, tables, where};
    ASSERT_EQ(CH_write_construct(s.client, &c), 0);
    ASSERT_EQ(s.status(), 0);
    std::vector<ZE_COLUMN_DEFW> defs = s.readColumns();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(std::u16string(defs[1].column_name), u"NAME");
    EXPECT_EQ(defs[2].zel_type, ZE_FLOAT64_TYPE);
    s.op(ZEL_CMD_ExecuteSpatialQuery);
    s.lng(id);
    ASSERT_EQ(s.status(), 0);
    std::vector<std::string> got = fetchAll(s, id, defs);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"11|NULL|110000000077.00", "12|row 36|120000000084.00",
                                             "5|row 15|50000000035.00"}));
    // A name longer than a result column slot is answered, and the server
    // goes on.
    s.op(ZEL_CMD_QueryLayer);
    s.lng(id);
    s.shrt(1);
    s.dstr(std::u16string(300, u'X').c_str());
    ASSERT_EQ(CH_write_construct(s.client, &c), 0);
    EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE);
    EXPECT_TRUE(s.answers());
}

// FetchRow reads the row of its id from a registered table, with the row-id
// column described as such; its large value comes with SendBlob; an id
// without a row is -22, an unregistered table -220.
TEST(SvQuery, FetchRowReadsTheRowOfItsIdAndItsLargeValueComesWithSendBlob) {
    SV_NEED_ROLE_PASSWORDS();
    svtest::installOnce();
    insttest::raw("DROP TABLE IF EXISTS zel.sv_query_fetch");
    ASSERT_TRUE(insttest::raw("CREATE TABLE zel.sv_query_fetch (objectid numeric(10) NOT NULL, "
                              "name varchar(40), body oracompat.blob)"));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.sv_query_fetch SELECT i, 'fetch ' || i, "
                              "decode(repeat(lpad(to_hex(i % 256), 2, '0'), 150000), 'hex') "
                              "FROM generate_series(1, 3) i"));
    ASSERT_TRUE(insttest::raw("ALTER TABLE zel.sv_query_fetch OWNER TO zel"));
    makeRowsTable();
    QueryServer s;
    ASSERT_TRUE(s.opened);
    {
        // Registered while the server waits for its first command.
        ZE_REGINFO reg{};
        std::memcpy(reg.tag, "ReG", 4);
        reg.id = 9701;
        ZES_wstrcpy(reg.owner, u"ZEL");
        ZES_wstrcpy(reg.table, u"SV_QUERY_FETCH");
        ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
        reg.flags = DB_REG_HAS_ROWID;
        reg.minimum_id = 1;
        insttest::raw("DELETE FROM zel.table_registry WHERE registration_id = 9701");
        ASSERT_EQ(DB_sp_registry_def_insert(s.h->dbConnection, &reg), 0);
        ASSERT_EQ(db_transaction_commit(s.h->dbConnection), 0);
    }
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);

    // The row-id column of the registered table is described as such.
    Description d(u"SV_QUERY_FETCH", {u"OBJECTID", u"NAME"}, nullptr, u" ORDER BY OBJECTID");
    std::vector<ZE_COLUMN_DEFW> defs;
    EXPECT_EQ(queryRows(s, id, d, &defs),
              (std::vector<std::string>{"1|fetch 1", "2|fetch 2", "3|fetch 3"}));
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER);
    EXPECT_EQ(defs[1].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);

    s.op(ZEL_CMD_FetchRow);
    s.lng(id);
    s.str(u"SV_QUERY_FETCH");
    s.lng(2);
    s.shrt(3);
    for (const char16_t* c : {u"NAME", u"OBJECTID", u"BODY"})
        s.dstr(c);
    ASSERT_EQ(s.status(), 0);
    defs = s.readColumns();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[2].zel_type, ZE_BLOB_TYPE);
    EXPECT_EQ(defs[1].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER);
    std::vector<LONG> flags(defs.size(), 0);
    STREAM_ROW row = {};
    row.num_columns = SHORT(defs.size());
    row.column_defs = defs.data();
    row.shape_flags = flags.data();
    ASSERT_EQ(ZES_allocate_row_pointers(&row, 0), 0);
    const int read = ZES_read_out_of_band_row(s.client, &row, 0);
    EXPECT_TRUE(read == 0 || read == SB_ROW_HAS_BLOBS) << read;
    EXPECT_EQ(narrow(static_cast<WCHAR*>(row.values[0])), "fetch 2");
    EXPECT_EQ(*static_cast<LONG*>(row.values[1]), 2);
    EXPECT_EQ(row.indicators[2], 2);
    ZES_free_row_pointers(&row);
    s.op(ZEL_CMD_SendBlob);
    s.lng(id);
    s.shrt(2);
    s.send();
    std::string blob;
    std::vector<char> seg(ZE_BLOB_SEGMENT);
    for (int k = 0; k < 10; ++k) {
        LONG len = 0, last = 0;
        ASSERT_EQ(CH_read_blob_seg(s.client, seg.data(), LONG(seg.size()), &len, &last), 0);
        blob.append(seg.data(), size_t(len));
        if (last != 0)
            break;
    }
    LONG total = 0, flush = 0;
    ASSERT_EQ(CH_read_blob_end(s.client, &total, &flush), 0);
    EXPECT_EQ(blob, std::string(150000, '\x02'));

    const std::u16string longName(400, u'T'); // longer than any table name
    struct Case {
        const char16_t* table;
        LONG rowId;
        const char16_t* column;
        LONG code;
    } cases[] = {
        {u"SV_QUERY_FETCH", 4, u"NAME", -22},
        {u"SV_QUERY_ROWS", 1, u"NAME", -220},
        {u"SV_QUERY_FETCH; DROP TABLE zel.sv_query_rows", 1, u"NAME", -322},
        {u"SV_QUERY_FETCH", 1, u"NAME FROM zel.sv_query_rows; DELETE FROM zel.sv_query_rows --",
         -42},
        {longName.c_str(), 1, u"NAME", -322},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.table) + " " + narrow(c.column));
        s.op(ZEL_CMD_FetchRow);
        s.lng(id);
        s.str(c.table);
        s.lng(c.rowId);
        s.shrt(1);
        s.dstr(c.column);
        EXPECT_EQ(s.status(), c.code);
    }
    EXPECT_EQ(rowsTableCount(), "400");
    EXPECT_TRUE(s.answers());
    insttest::raw("DELETE FROM zel.table_registry WHERE registration_id = 9701");
}

// Where clauses, by clauses, tables and columns that could leave their
// place in the statement are refused with -42 before any SQL runs; the
// tables stay whole and the server goes on.
TEST(SvQuery, HostileTextsAreRefusedBeforeAnySqlRuns) {
    SV_NEED_ROLE_PASSWORDS();
    makeRowsTable();
    QueryServer s;
    ASSERT_TRUE(s.opened);
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);
    struct Case {
        const char16_t* table;
        const char16_t* column;
        const char16_t* where;
        const char16_t* by;
    } cases[] = {
        {u"SV_QUERY_ROWS", u"ID", u"ID > 0; DROP TABLE zel.sv_query_rows", nullptr},
        {u"SV_QUERY_ROWS", u"ID", u"ID > 0) OR (1 = 1", nullptr},
        {u"SV_QUERY_ROWS", u"ID", u"ID > 0 -- the rest is gone", nullptr},
        {u"SV_QUERY_ROWS", u"ID", u"ID > 0 /* comment", nullptr},
        {u"SV_QUERY_ROWS", u"ID", u"NAME = $$x$$", nullptr},
        {u"SV_QUERY_ROWS", u"ID", u"NAME = 'open", nullptr},
        {u"SV_QUERY_ROWS", u"ID", u"NAME = E'\\''", nullptr},
        {u"SV_QUERY_ROWS", u"ID", nullptr, u" ORDER BY ID; DELETE FROM zel.sv_query_rows"},
        {u"SV_QUERY_ROWS", u"ID", nullptr, u" UNION SELECT 1"},
        {u"SV_QUERY_ROWS; DROP TABLE zel.sv_query_rows", u"ID", nullptr, nullptr},
        {u"SV_QUERY_ROWS", u"ID FROM SV_QUERY_ROWS; DELETE FROM zel.sv_query_rows --", nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.where) + narrow(c.by) + narrow(c.table) + narrow(c.column));
        Description d(c.table, {c.column}, c.where, c.by);
        s.op(ZEL_CMD_QueryLayer);
        s.lng(id);
        ASSERT_EQ(CH_write_query_info(s.client, &d.info), 0);
        EXPECT_EQ(s.status(), -42);
        // The stream has no query to execute.
        s.op(ZEL_CMD_ExecuteSpatialQuery);
        s.lng(id);
        EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE);
    }
    EXPECT_EQ(rowsTableCount(), "400");
    EXPECT_TRUE(s.answers());
}

// Descriptions the server cannot take are answered with their codes and
// the server goes on: the next query runs.
TEST(SvQuery, ADescriptionTheServerCannotTakeIsAnsweredAndTheServerGoesOn) {
    SV_NEED_ROLE_PASSWORDS();
    makeRowsTable();
    QueryServer s;
    ASSERT_TRUE(s.opened);
    const LONG id = s.createStream();
    ASSERT_GT(id, 0);

    struct Case {
        const char* what;
        LONG opcode;
        LONG queryType;
        ZE_INPUT_DESC parameter; // a bind parameter when its type is not 0
        const char16_t* table;
        LONG code;
    } cases[] = {
        {"query type 9", ZEL_CMD_QueryWithInfo, 9, {}, u"SV_QUERY_ROWS", -66},
        {"query type 0", ZEL_CMD_QueryWithInfo, 0, {}, u"SV_QUERY_ROWS", -66},
        {"a large-object parameter",
         ZEL_CMD_QueryLayer,
         4,
         {ZE_BLOB_TYPE, 0},
         u"SV_QUERY_ROWS",
         -114},
        {"a parameter of type 16", ZEL_CMD_QueryWithInfo, 4, {16, 0}, u"SV_QUERY_ROWS", -114},
        {"a text parameter of 40000 units",
         ZEL_CMD_QueryLayer,
         4,
         {ZE_STRING_TYPE, 40000},
         u"SV_QUERY_ROWS",
         -66},
        {"a parameter without a condition",
         ZEL_CMD_QueryLayer,
         4,
         {ZE_INT32_TYPE, 0},
         u"SV_QUERY_ROWS",
         -66},
        {"an unknown table", ZEL_CMD_QueryLayer, 4, {}, u"SV_QUERY_NO_SUCH", -37},
        {"a missing log file", ZEL_CMD_QueryLogfile, 4, {}, u"SV_QUERY_ROWS", -43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Description d(c.table, {u"ID"}, nullptr);
        d.info.query_type = c.queryType;
        ZE_INPUT_DESC param = c.parameter;
        if (c.parameter.zel_type != 0) {
            d.info.num_parameters = 1;
            d.info.param_types = &param;
        }
        s.op(c.opcode);
        s.lng(id);
        if (c.opcode == ZEL_CMD_QueryLogfile)
            s.dstr(u"SV_QUERY_LOG");
        ASSERT_EQ(CH_write_query_info(s.client, &d.info), 0);
        d.info.num_parameters = 0;
        d.info.param_types = nullptr;
        EXPECT_EQ(s.status(), c.code);
        // The stream's error record holds the code.
        s.op(ZEL_CMD_GetstreamError);
        s.lng(id);
        EXPECT_EQ(s.status(), c.code);
        s.readLong();
        WCHAR text[4096];
        EXPECT_EQ(CH_read_string(s.client, text, 4096), 0);
        EXPECT_EQ(CH_read_string(s.client, text, 4096), 0);
    }
    // SetLogFile: a log file that is not open -45; SetSpatialConstraints
    // without filters: 0; an unknown stream: -107.
    s.op(ZEL_CMD_SetLogFile);
    s.lng(id);
    s.lng(1);
    s.lng(0);
    EXPECT_EQ(s.status(), -45);
    s.op(ZEL_CMD_SetSpatialConstraints);
    s.lng(id);
    s.shrt(2);
    s.lng(0);
    ASSERT_EQ(CH_write_filter_array(s.client, 0, nullptr), 0);
    EXPECT_EQ(s.status(), 0);
    // A filter naming a table without its spatial column is refused.
    ZE_FILTER filter = {};
    ZES_wstrcpy(filter.table, u"SV_QUERY_ROWS");
    ZES_wstrcpy(filter.id_table, u"SV_QUERY_ROWS");
    filter.filter_type = 2;
    filter.id = 1;
    filter.method = 1;
    filter.truth = 1;
    s.op(ZEL_CMD_SetSpatialConstraints);
    s.lng(id);
    s.shrt(2);
    s.lng(0);
    ASSERT_EQ(CH_write_filter_array(s.client, 1, &filter), 0);
    EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE);
    Description d(u"SV_QUERY_ROWS", {u"ID"}, u"ID < 3", u" ORDER BY ID");
    s.op(ZEL_CMD_QueryLayer);
    s.lng(id + 100);
    ASSERT_EQ(CH_write_query_info(s.client, &d.info), 0);
    EXPECT_EQ(s.status(), -107);
    EXPECT_EQ(queryRows(s, id, d), (std::vector<std::string>{"1", "2"}));
}

// A count beyond what a description can hold cannot be framed: the server
// rolls back and ends the connection (status 2), allocating nothing for it.
// The current form counts result columns in a long, the older in a short.
TEST(SvQuery, ACountBeyondWhatADescriptionHoldsEndsTheConnection) {
    SV_NEED_ROLE_PASSWORDS();
    struct Case {
        LONG release;
        LONG count;
    } cases[] = {{kCurrentClient, 70000},
                 {kCurrentClient, -5},
                 {kCurrentClient, 0x7fffffff},
                 {kOlderClient, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.release) + ": " + std::to_string(c.count));
        QueryServer s(c.release);
        ASSERT_TRUE(s.opened);
        const LONG id = s.createStream();
        ASSERT_GT(id, 0);
        s.op(ZEL_CMD_QueryLayer);
        s.lng(id);
        if (c.release == kOlderClient)
            s.shrt(SHORT(c.count));
        else
            s.lng(c.count); // the number of result columns
        s.send();
        EXPECT_EQ(s.ended.get(), SV_EXIT_STARTUP);
    }
}
