// Query streams on the server against the test cluster: a query set up on a
// table, executed, its rows sent in row buffers and read by the client end
// of a socket pair; large values streamed with SendBlob; the codes of
// unknown tables and columns and of streams that have no query.
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChanlTestPair.h"
#include "DbTestEnv.h"
#include "SvTestInstance.h"
#include "dbconn.h"
#include "dboci.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "svr_sql.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelstrmbuf.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

using dbtest::W;

std::string A(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out += char(*s < 128 ? *s : '?');
    return out;
}

std::string rolePassword(const char* var) {
    const char* v = std::getenv(var);
    return v != nullptr ? v : "";
}

#define SV_SQL_NEED_ROLES()                                                                        \
    do {                                                                                           \
        ORA_NEED_PG();                                                                             \
        if (rolePassword("ORA_TEST_ZEL_PASSWORD").empty()) {                                       \
            if (oratest::underCi())                                                                \
                FAIL() << "the cluster's env file gives no engine role passwords";                 \
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";            \
        }                                                                                          \
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });    \
    } while (0)

// A server of the installed instance with the client end of its channel.
// Each server's sessions go to the test database (the last server's end
// set the factory back).
struct Server {
    explicit Server(LONG maxBuffer) {
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        h->threadedMode = 1;
        std::u16string u = W("zel"), p = W(rolePassword("ORA_TEST_ZEL_PASSWORD").c_str()),
                       database = W("zel");
        WCHAR schema[257] = {0};
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        opened = open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel");
        h->channel = pair.server;
        h->streamSequence = 1;
        const LONG spec[SV_STREAM_SPEC_COUNT] = {maxBuffer / 4, maxBuffer, 1000, 100, 50000,
                                                 400000,        0,         0,    2,   65536};
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            h->streamSpec[i] = h->configuredSpec[i] = spec[i];
    }
    ~Server() {
        destroy_server_streams(h);
        h->channel = nullptr;
        stop_engine(h);
        std::free(h);
        db_oci_set_session_factory(nullptr);
    }
    _SV_StreamRecord* stream() {
        _SV_StreamRecord* s = nullptr;
        EXPECT_EQ(stream_create(h, &s, 0), 0);
        return s;
    }
    int ddl(const char16_t* sql, int print = 1) {
        return db_execute_ddlsql(h->dbConnection, sql, print, DB_EXEC_COMMIT);
    }
    ChanlTestPair pair;
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    int opened = -1;
};

// A query description of one table, its columns, a where and a by clause.
struct Query {
    Query(const char16_t* table, std::vector<std::u16string> columns, const char16_t* where,
          const char16_t* by) {
        ZES_initialize_queryinfo(&info);
        EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
        std::char_traits<char16_t>::copy(info.construct->tables[0], table,
                                         std::char_traits<char16_t>::length(table) + 1);
        if (where != nullptr)
            info.construct->where = ZES_wstrdup(where);
        EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, int(columns.size()),
                                             ZE_QUERYINFO_COLUMN_UNITS),
                  0);
        info.num_columns = LONG(columns.size());
        for (size_t i = 0; i < columns.size(); ++i)
            std::char_traits<char16_t>::copy(info.columns[i], columns[i].c_str(),
                                             columns[i].size() + 1);
        if (by != nullptr)
            info.by_clause = ZES_wstrdup(by);
    }
    ~Query() { ZES_queryinfo_clear(&info); }
    _ZE_QueryInfo info;
};

// The client's side: reads the row buffers of a stream until the last one.
struct Reader {
    Reader(ZES_CHANNEL* channel, const STREAM_ROW& layout) : ch(channel) {
        defs.assign(layout.column_defs, layout.column_defs + layout.num_columns);
        flags.assign(size_t(layout.num_columns), 0);
        row.num_columns = layout.num_columns;
        row.column_defs = defs.data();
        row.shape_flags = flags.data();
        EXPECT_EQ(ZES_allocate_row_pointers(&row, 0), 0);
        EXPECT_EQ(SB_init(SB_READ_BUFFER, 1024, 1 << 20, 10, 0, ch, &b), 0);
    }
    ~Reader() {
        SB_free(b);
        ZES_free_row_pointers(&row);
    }
    // One buffer: its status; rows read from it go to `text`.
    int buffer(std::string& text, int* rows) {
        int rc = SB_receive_buffer(ch, b);
        if (rc != 0)
            return rc;
        *rows = 0;
        while (SB_get_row(b, &row) == 0) {
            *rows += 1;
            if (blobColumn >= 0 && row.indicators[blobColumn] == 2) {
                std::vector<char> area(1 << 20);
                ZE_BLOB_INFO blob{LONG(area.size()), area.data()};
                blobStatus = SB_get_blob(b, &row, blobColumn, &blob);
                inBuffer.assign(area.data(), size_t(blob.blob_length > 0 ? blob.blob_length : 0));
            }
            for (SHORT i = 0; i < row.num_columns; ++i) {
                if (i > 0)
                    text += ':';
                if (row.indicators[i] != 2) {
                    text += "NULL";
                    continue;
                }
                switch (row.column_defs[i].zel_type) {
                case ZE_INT16_TYPE:
                    text += std::to_string(*static_cast<SHORT*>(row.values[i]));
                    break;
                case ZE_INT32_TYPE:
                    text += std::to_string(*static_cast<LONG*>(row.values[i]));
                    break;
                case ZE_FLOAT64_TYPE:
                    text += std::to_string(int64_t(*static_cast<double*>(row.values[i])));
                    break;
                case ZE_STRING_TYPE:
                    text += A(static_cast<WCHAR*>(row.values[i]));
                    break;
                default:
                    text += "?";
                }
            }
            text += ',';
        }
        return 0;
    }
    ZES_CHANNEL* ch;
    SHORT blobColumn = -1; // a large value to take from the buffer
    int blobStatus = 0;
    std::string inBuffer;
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<LONG> flags;
    STREAM_ROW row = {};
    SB_BUFFER b = nullptr;
};

LONG readStatus(ZES_CHANNEL* ch) {
    LONG v = 0;
    EXPECT_EQ(CH_read_long(ch, &v), 0);
    return v;
}

void makeRowTable(Server& s) {
    s.ddl(u"DROP TABLE sv_sql_rows", 0);
    ASSERT_EQ(s.ddl(u"CREATE TABLE sv_sql_rows (id NUMBER(10) NOT NULL, name VARCHAR2(40))"), 0);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.sv_sql_rows SELECT i, 'row-' || i FROM "
                              "generate_series(1, 600) i"));
}

// 600 rows through small row buffers, on the table road and the free SQL
// road, come to the client in order and equal what a direct select gives.
TEST(SvSql, RowsOfAQueryTravelInRowBuffersAsADirectSelectReturnsThem) {
    SV_SQL_NEED_ROLES();
    svtest::installOnce();
    Server s(4096);
    ASSERT_EQ(s.opened, 0);
    makeRowTable(s);
    // What a direct select gives: the count, the first rows and the last.
    const std::string count = insttest::one("SELECT count(*) FROM zel.sv_sql_rows WHERE id > 0");
    const std::string head =
        insttest::one("SELECT string_agg(id || ':' || name, ',' ORDER BY id) || ',' "
                      "FROM zel.sv_sql_rows WHERE id > 0 AND id <= 40");
    const std::string tail =
        insttest::one("SELECT string_agg(id || ':' || name, ',' ORDER BY id) || ',' "
                      "FROM zel.sv_sql_rows WHERE id > 570");
    ASSERT_EQ(count, "600");
    ASSERT_EQ(head.substr(0, 14), "1:row-1,2:row-");

    for (int road = 0; road < 2; ++road) {
        SCOPED_TRACE(road == 0 ? "table query" : "free SQL");
        _SV_StreamRecord* st = s.stream();
        ASSERT_NE(st, nullptr);
        if (road == 0) {
            Query q(u"SV_SQL_ROWS", {u"ID", u"NAME"}, u"ID > 0", u" ORDER BY ID");
            ASSERT_EQ(init_query(st, &q.info), 0);
        } else {
            ASSERT_EQ(prepare_sql(st, u"SELECT ID, NAME FROM SV_SQL_ROWS WHERE ID > 0 ORDER BY ID"),
                      0);
        }
        ASSERT_EQ(st->query->row.num_columns, 2);
        ASSERT_EQ(execute_stream(s.h->channel, st), 0);
        EXPECT_EQ(readStatus(s.pair.client), 0);
        Reader r(s.pair.client, st->query->row);
        std::string got;
        int buffers = 0, rows = 0, total = 0;
        for (;;) {
            auto server =
                std::async(std::launch::async, [&] { return next_buffer(s.h->channel, st); });
            int n = 0;
            ASSERT_EQ(r.buffer(got, &n), 0);
            EXPECT_EQ(server.get(), 0);
            buffers += 1;
            total += n;
            if (SB_is_last(r.b))
                break;
            ASSERT_LT(buffers, 1000);
            rows = n;
        }
        (void)rows;
        EXPECT_EQ(std::to_string(total), count);
        EXPECT_GT(buffers, 2); // 4 KB buffers: several of them
        EXPECT_EQ(got.substr(0, head.size()), head);
        ASSERT_GT(got.size(), tail.size());
        EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
        // The last buffer gave the buffers back; the stream is finished.
        EXPECT_EQ(st->rowBuffer, nullptr);
        EXPECT_EQ(next_buffer(s.h->channel, st), ZE_FINISHED);
        EXPECT_EQ(readStatus(s.pair.client), ZE_FINISHED);
    }
}

std::string bytesOf(size_t n) {
    std::string v(n, '\0');
    for (size_t i = 0; i < n; ++i)
        v[i] = char((i * 131 + (i >> 8)) & 0xff);
    return v;
}

// A value of 150,000 bytes (LONG RAW and BLOB) does not fit a small row
// buffer: the client takes it with SendBlob, byte for byte.
TEST(SvSql, LargeValueTravelsThroughSendBlobByteForByte) {
    SV_SQL_NEED_ROLES();
    svtest::installOnce();
    const std::string value = bytesOf(150000);
    const char16_t* kinds[] = {u"LONG RAW", u"BLOB"};
    // 8 KB buffers: SendBlob; 400 KB buffers: the value goes in pieces
    // inside the buffer.
    for (LONG bufferSize : {LONG{8192}, LONG{400000}})
        for (const char16_t* kind : kinds) {
            SCOPED_TRACE(A(kind) + " in buffers of " + std::to_string(bufferSize));
            Server s(bufferSize);
            ASSERT_EQ(s.opened, 0);
            s.ddl(u"DROP TABLE sv_sql_large", 0);
            ASSERT_EQ(
                s.ddl((std::u16string(u"CREATE TABLE sv_sql_large (id NUMBER(10) NOT NULL, body ") +
                       kind + u")")
                          .c_str()),
                0);
            {
                DB_SDA_DEF sda;
                db_sda_init(s.h->dbConnection, &sda);
                sda.nbnd_cols = 2;
                int32_t id = 1;
                ASSERT_EQ(db_sda_prepare_stmt(
                              &sda, u"INSERT INTO sv_sql_large (id, body) VALUES (:id, :b)"),
                          0);
                ASSERT_EQ(
                    db_sda_bind_by_name(&sda, ":id", &id, 4, oradrv::ext::INT, nullptr, nullptr),
                    0);
                ASSERT_EQ(db_sda_bind_by_name(&sda, ":b", const_cast<char*>(value.data()),
                                              int32_t(value.size()), oradrv::ext::LBI, nullptr,
                                              nullptr),
                          0);
                ASSERT_EQ(db_sda_execute_nrows(&sda, 1), 0);
                db_sda_free(&sda);
                ASSERT_EQ(db_transaction_commit(s.h->dbConnection), 0);
            }
            _SV_StreamRecord* st = s.stream();
            ASSERT_NE(st, nullptr);
            Query q(u"SV_SQL_LARGE", {u"ID", u"BODY"}, nullptr, nullptr);
            ASSERT_EQ(init_query(st, &q.info), 0);
            ASSERT_EQ(st->query->row.column_defs[1].zel_type, ZE_BLOB_TYPE);
            ASSERT_EQ(execute_stream(s.h->channel, st), 0);
            EXPECT_EQ(readStatus(s.pair.client), 0);
            Reader r(s.pair.client, st->query->row);
            r.blobColumn = 1;
            std::string got;
            int n = 0;
            {
                auto server =
                    std::async(std::launch::async, [&] { return next_buffer(s.h->channel, st); });
                ASSERT_EQ(r.buffer(got, &n), 0);
                EXPECT_EQ(server.get(), 0);
            }
            EXPECT_EQ(n, 1);
            EXPECT_EQ(got.substr(0, 2), "1:");
            if (bufferSize > 150000) {
                EXPECT_EQ(r.blobStatus, 0);
                EXPECT_TRUE(r.inBuffer == value) << "got " << r.inBuffer.size() << " bytes";
                EXPECT_TRUE(SB_is_last(r.b));
                ASSERT_EQ(stream_free(s.h, st->streamId), 0);
                continue;
            }
            // SendBlob: segments of at most 60000 bytes, then the total.
            auto server = std::async(std::launch::async,
                                     [&] { return send_blob_on_socket(st, s.h->channel, 1); });
            std::string blob;
            std::vector<char> seg(ZE_BLOB_SEGMENT);
            for (int k = 0; k < 10; ++k) {
                LONG len = 0, last = 0;
                ASSERT_EQ(
                    CH_read_blob_seg(s.pair.client, seg.data(), LONG(seg.size()), &len, &last), 0);
                blob.append(seg.data(), size_t(len));
                if (last != 0)
                    break;
            }
            LONG total = 0, flush = 0;
            ASSERT_EQ(CH_read_blob_end(s.pair.client, &total, &flush), 0);
            EXPECT_EQ(server.get(), 0);
            EXPECT_TRUE(blob == value) << "got " << blob.size() << " bytes";
            // The next buffer is the last and empty.
            {
                auto next =
                    std::async(std::launch::async, [&] { return next_buffer(s.h->channel, st); });
                std::string rest;
                ASSERT_EQ(r.buffer(rest, &n), 0);
                EXPECT_EQ(next.get(), 0);
                EXPECT_EQ(n, 0);
                EXPECT_TRUE(SB_is_last(r.b));
            }
            ASSERT_EQ(stream_free(s.h, st->streamId), 0);
        }
}

// Unknown tables and columns give the layer's codes and leave the stream
// without a query; streams without one are answered with a code, never
// followed; SendBlob on a column without a large value sends nothing.
TEST(SvSql, UnknownNamesAndStreamsWithoutAQueryGiveCodes) {
    SV_SQL_NEED_ROLES();
    svtest::installOnce();
    Server s(4096);
    ASSERT_EQ(s.opened, 0);
    makeRowTable(s);
    _SV_StreamRecord* st = s.stream();
    ASSERT_NE(st, nullptr);

    struct Case {
        const char16_t* table;
        const char16_t* column;
        int code;
    } cases[] = {{u"SV_SQL_NO_SUCH_TABLE", u"ID", -37}, {u"SV_SQL_ROWS", u"NO_SUCH_COLUMN", -38}};
    for (const Case& c : cases) {
        SCOPED_TRACE(A(c.table) + "." + A(c.column));
        Query q(c.table, {c.column}, nullptr, nullptr);
        EXPECT_EQ(init_query(st, &q.info), c.code);
        EXPECT_EQ(st->streamError.zel_error, c.code);
        EXPECT_EQ(execute_stream(s.h->channel, st), SV_STREAM_NOT_DEFINED);
        EXPECT_EQ(readStatus(s.pair.client), SV_STREAM_NOT_DEFINED);
        EXPECT_EQ(next_buffer(s.h->channel, st), SV_STREAM_NOT_DEFINED);
        EXPECT_EQ(readStatus(s.pair.client), SV_STREAM_NOT_DEFINED);
    }
    // No stream at all, and a stream that is closed.
    EXPECT_EQ(next_buffer(s.h->channel, nullptr), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(readStatus(s.pair.client), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(execute_stream(s.h->channel, nullptr), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(readStatus(s.pair.client), SV_STREAM_NOT_FOUND);
    EXPECT_EQ(load_buffer(s.h->channel, nullptr, 1), SV_STREAM_NOT_DEFINED);
    Query q(u"SV_SQL_ROWS", {u"ID", u"NAME"}, nullptr, u" ORDER BY ID");
    ASSERT_EQ(init_query(st, &q.info), 0);
    ASSERT_EQ(execute_stream(s.h->channel, st), 0);
    EXPECT_EQ(readStatus(s.pair.client), 0);
    // SendBlob on columns without a large value, or outside the row: nothing sent.
    for (SHORT column : {SHORT(0), SHORT(1), SHORT(-1), SHORT(2), SHORT(32767)})
        EXPECT_NE(send_blob_on_socket(st, s.h->channel, column), 0) << column;
    EXPECT_TRUE(s.pair.serverIdle());
    CH_flush(s.h->channel);
    EXPECT_EQ(CH_data_waiting(s.pair.client), 0);
    ASSERT_EQ(stream_close(st, 1), 0);
    EXPECT_EQ(st->query, nullptr);
    EXPECT_EQ(next_buffer(s.h->channel, st), SV_STREAM_NOT_DEFINED);
    EXPECT_EQ(readStatus(s.pair.client), SV_STREAM_NOT_DEFINED);
    EXPECT_EQ(send_blob_on_socket(st, s.h->channel, 1), SV_STREAM_NOT_DEFINED);
}

} // namespace

// A free statement without a select list runs at execution, answers 0 and
// its work is committed: another session sees it.
TEST(SvSql, FreeStatementWithoutRowsRunsAndIsCommitted) {
    SV_SQL_NEED_ROLES();
    svtest::installOnce();
    Server s(4096);
    ASSERT_EQ(s.opened, 0);
    makeRowTable(s);
    _SV_StreamRecord* st = s.stream();
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(prepare_sql(st, u"UPDATE SV_SQL_ROWS SET NAME = 'changed' WHERE ID = 7"), 0);
    EXPECT_EQ(st->query->row.num_columns, 0);
    ASSERT_EQ(execute_stream(s.h->channel, st), 0);
    EXPECT_EQ(readStatus(s.pair.client), 0);
    EXPECT_EQ(insttest::one("SELECT name FROM zel.sv_sql_rows WHERE id = 7"), "changed");
    EXPECT_EQ(insttest::one("SELECT count(*) FROM zel.sv_sql_rows WHERE name = 'changed'"), "1");
}

// A stream's buffers are filled while the client reads the one before: the
// client is asked whether it already waits for the next only a few times a
// buffer (each question a system call: a question per row made thousands a
// second while a layer was served). A client that does not wait gets full
// buffers; one that waits gets the next buffer as soon as it holds its
// minimum. Every row arrives, in order.
TEST(SvSql, AWaitingClientIsNoticedWithAFewQuestionsABuffer) {
    SV_SQL_NEED_ROLES();
    svtest::installOnce();
    const LONG kMax = 16384, kMin = kMax / 4; // the server's buffer sizes
    Server s(kMax);
    ASSERT_EQ(s.opened, 0);
    s.ddl(u"DROP TABLE sv_sql_many", 0);
    ASSERT_EQ(s.ddl(u"CREATE TABLE sv_sql_many (id NUMBER(10) NOT NULL, name VARCHAR2(60))"), 0);
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.sv_sql_many SELECT i, rpad('row-' || i, 40, '.') "
                              "FROM generate_series(1, 5000) i"));
    std::string want;
    for (int i = 1; i <= 5000; ++i) {
        std::string name = "row-" + std::to_string(i);
        want += std::to_string(i) + ":" + name + std::string(40 - name.size(), '.') + ",";
    }

    _SV_StreamRecord* st = s.stream();
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(prepare_sql(st, u"SELECT ID, NAME FROM SV_SQL_MANY ORDER BY ID"), 0);
    ASSERT_EQ(execute_stream(s.h->channel, st), 0);
    EXPECT_EQ(readStatus(s.pair.client), 0);
    Reader r(s.pair.client, st->query->row);
    std::string got;
    int buffers = 0, total = 0;
    const unsigned long asked = CH_data_waiting_asks(s.h->channel);
    std::vector<LONG> sizes;
    for (;;) {
        // Before the fifth buffer is sent the client has already asked for
        // the sixth (its request waits on the socket).
        const bool asking = buffers == 4;
        if (asking) {
            ASSERT_EQ(CH_write_command(s.pair.client, ZEL_CMD_NextBuffer), 0);
            ASSERT_EQ(CH_flush(s.pair.client), 0);
        }
        auto server = std::async(std::launch::async, [&] { return next_buffer(s.h->channel, st); });
        int n = 0;
        ASSERT_EQ(r.buffer(got, &n), 0);
        EXPECT_EQ(server.get(), 0);
        if (asking) {
            LONG opcode = 0;
            EXPECT_EQ(CH_read_command(s.h->channel, &opcode), 0);
            EXPECT_EQ(opcode, ZEL_CMD_NextBuffer);
        }
        sizes.push_back(SB_get_bytes_used(r.b));
        buffers += 1;
        total += n;
        if (SB_is_last(r.b))
            break;
        ASSERT_LT(buffers, 1000);
    }
    const unsigned long asks = CH_data_waiting_asks(s.h->channel) - asked;
    EXPECT_EQ(total, 5000);
    EXPECT_EQ(got, want);
    ASSERT_GT(buffers, 10);
    // At most one question at the minimum and one after each eighth of the
    // room above it, for every buffer after the first.
    EXPECT_LE(asks, static_cast<unsigned long>(9 * buffers));
    EXPECT_GT(asks, 0u);
    // The first buffer and the one filled while the client waited hold
    // their minimum and one row more at most; the others are full but for
    // less than a row.
    const LONG row = 64;
    for (int i = 0; i + 1 < buffers; ++i) {
        SCOPED_TRACE("buffer " + std::to_string(i));
        EXPECT_GT(sizes[size_t(i)], kMin);
        if (i == 0 || i == 5)
            EXPECT_LE(sizes[size_t(i)], kMin + row);
        else
            EXPECT_GT(sizes[size_t(i)], kMax - row);
    }
}

// The result columns a client reads, by its release: up to 88999 (and a
// client that never told its release) a UUID column is a string and a
// 64-bit integer column a double, marked for the rows' conversion; a
// current client reads the columns as they are.
TEST(SvSql, AnOlderClientReadsUuidsAsStringsAndBigIntegersAsDoubles) {
    const struct {
        LONG release;
        bool older;
    } cases[] = {{0, true}, {88000, true}, {88999, true}, {89001, false}, {89106, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
        ASSERT_NE(h, nullptr);
        h->clientRelease = c.release;
        ZE_COLUMN_DEFW defs[4] = {};
        const LONG types[4] = {ZE_INT32_TYPE, ZE_UUID_TYPE, ZE_INT64_TYPE, ZE_STRING_TYPE};
        for (int i = 0; i < 4; ++i)
            defs[i].zel_type = types[i];
        unsigned char* mask = nullptr;
        ASSERT_EQ(sql_describe_for_client(h, 4, defs, &mask), 0);
        const LONG older[4] = {ZE_INT32_TYPE, ZE_STRING_TYPE, ZE_FLOAT64_TYPE, ZE_STRING_TYPE};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(defs[i].zel_type, c.older ? older[i] : types[i]) << i;
        if (c.older) {
            ASSERT_NE(mask, nullptr);
            EXPECT_EQ(
                std::vector<int>(mask, mask + 4),
                (std::vector<int>{0, SV_CLIENT_UUID_AS_STRING, SV_CLIENT_INT64_AS_DOUBLE, 0}));
        } else {
            EXPECT_EQ(mask, nullptr);
        }
        std::free(mask);
        std::free(h);
    }
}

// The row an older client sends for those columns, in the types it was told
// of: its doubles of 64-bit integer columns become the integers again
// (truncated toward zero), NULLs and other columns stay as they came, and a
// double no 64-bit integer holds is refused.
TEST(SvSql, AnOlderClientsDoublesOfBigIntegerColumnsBecomeIntegersAgain) {
    const struct {
        double sent;
        int rc;
        ZE_INT64 taken;
    } cases[] = {
        {42.0, 0, 42},
        {-7.9, 0, -7},
        {9007199254740993.0, 0, 9007199254740992LL}, // the double nearest the value
        {-9223372036854775808.0, 0, INT64_MIN},
        {9223372036854775808.0, ZE_INVALID_PARAM_VALUE, 0},
        {std::nan(""), ZE_INVALID_PARAM_VALUE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        ZE_COLUMN_DEFW defs[3] = {};
        defs[0].zel_type = ZE_INT32_TYPE;
        defs[1].zel_type = ZE_FLOAT64_TYPE; // a 64-bit integer column, as described
        defs[2].zel_type = ZE_FLOAT64_TYPE; // a double column
        LONG id = 5;
        double big = c.sent, plain = 2.5;
        void* values[3] = {&id, &big, &plain};
        SHORT indicators[3] = {2, 2, 2};
        STREAM_ROW row{};
        row.num_columns = 3;
        row.column_defs = defs;
        row.values = values;
        row.indicators = indicators;
        const unsigned char marks[3] = {0, 1, 0};
        ASSERT_EQ(sql_row_from_client(&row, marks), c.rc);
        if (c.rc == 0) {
            ZE_INT64 got = 0;
            std::memcpy(&got, &big, sizeof got);
            EXPECT_EQ(got, c.taken);
        }
        EXPECT_EQ(id, 5);
        EXPECT_EQ(plain, 2.5);
        // A NULL value is not read.
        indicators[1] = 1;
        big = std::nan("");
        EXPECT_EQ(sql_row_from_client(&row, marks), 0);
    }
    // A client of the current release: nothing marked, nothing changed.
    STREAM_ROW none{};
    EXPECT_EQ(sql_row_from_client(&none, nullptr), 0);
}

// The strings an older client sends for UUID columns reach the plug-in only
// in the engine's text form; anything else is an invalid column value, and
// a NULL is not read.
TEST(SvSql, AnOlderClientsUuidStringsAreCheckedInForm) {
    const struct {
        const char* sent;
        int rc;
    } cases[] = {
        {"{DEADBEEF-12AB-1FED-8A0B-010203ABCDEF}", 0},
        {"{deadbeef-12ab-1fed-8a0b-010203abcdef}", 0},
        {"DEADBEEF-12AB-1FED-8A0B-010203ABCDEF", -41},    // no braces
        {"{DEADBEEF-12AB-1FED-8A0B-010203ABCDEF}x", -41}, // trailing text
        {"{DEADBEEF-12AB-1FED-8A0B-010203ABCDE}", -41},   // one digit short
        {"{DEADBEEF_12AB-1FED-8A0B-010203ABCDEF}", -41},  // a wrong separator
        {"{DEADBEEG-12AB-1FED-8A0B-010203ABCDEF}", -41},  // not a hex digit
        {"", -41},
        {"Robert'); DROP TABLE t;--", -41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        ZE_COLUMN_DEFW defs[2] = {};
        defs[0].zel_type = ZE_INT32_TYPE;
        defs[1].zel_type = ZE_STRING_TYPE; // a UUID column, as described
        LONG id = 5;
        WCHAR text[64] = {0};
        for (size_t k = 0; c.sent[k] != 0 && k < 63; ++k)
            text[k] = static_cast<unsigned char>(c.sent[k]);
        void* values[2] = {&id, text};
        SHORT indicators[2] = {2, 2};
        STREAM_ROW row{};
        row.num_columns = 2;
        row.column_defs = defs;
        row.values = values;
        row.indicators = indicators;
        const unsigned char marks[2] = {0, SV_CLIENT_UUID_AS_STRING};
        EXPECT_EQ(sql_row_from_client(&row, marks), c.rc);
        indicators[1] = 1;
        EXPECT_EQ(sql_row_from_client(&row, marks), 0);
    }
}
