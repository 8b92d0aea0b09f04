// Tables written and read through the engine's server beside plain libpq on
// the same cluster: the Natural Earth countries' attributes (241 rows, 64
// columns and an id) and 10,000 census street rows (25 columns and an id;
// the shared rows repeated with new ids). The engine side speaks the
// server's opcodes to an in-process server over a socket pair: a table
// created, buffered inserts in one transaction, then a free SQL query read
// buffer by buffer. The same query is also read through the client
// library's public stream calls (ZE_stream_prepare_sqlW, ZE_stream_execute,
// ZE_stream_fetch and the typed getters) on a direct connection to the
// built server library, run in a thread of this process. The libpq side
// fills a table of the same columns with COPY and reads it with one SELECT.
// Both tables are checked equal, the client calls' rows and sums are checked
// equal to libpq's, and the best of the runs of each side and their ratios
// are printed.
//
// Needs the test cluster (scripts/pg-test-cluster.sh start, then source its
// env file); run on demand: tarnex_table_bench [runs]
#include <libpq-fe.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "InstanceTestEnv.h"
#include "OraDriver.h"
#include "PgTestDb.h"
#include "SvTestInstance.h"
#include "XbTable.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconfig.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zelstreamapi.h"
#include "zelstrmbuf.h"

namespace {

[[noreturn]] void die(const std::string& what) {
    std::fprintf(stderr, "tarnex_table_bench: %s\n", what.c_str());
    std::exit(1);
}

void need(bool ok, const std::string& what) {
    if (!ok)
        die(what);
}

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One column of a data set: its name in both tables and the engine's type.
struct Column {
    std::string name;
    LONG type = ZE_STRING_TYPE;
    LONG size = 0;
    SHORT decimals = 0;
};

// A cell: NULL, or its text (an integer, the shortest text of a double, or
// UTF-8 characters).
struct Value {
    bool null = true;
    std::string text;
};

struct DataSet {
    std::string table;
    std::vector<Column> columns; // ID first
    std::vector<std::vector<Value>> rows;
};

std::string dataDir() {
    const char* d = std::getenv("ORU_SHARED_DATA");
    return d != nullptr ? d : ORU_BENCH_SHARED_DATA;
}

std::string shortest(double v) {
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

// The records of the .dbf files (the first one's fields; the others must
// have the same), repeated with new ids until there are `want` rows (0: as
// many as the files hold).
DataSet readDbf(const std::string& table, const std::vector<std::string>& files, size_t want) {
    DataSet d;
    d.table = table;
    d.columns.push_back(Column{"ID", ZE_INT32_TYPE, 10});
    std::vector<std::vector<Value>> read;
    std::vector<xb::XbField> fields;
    for (const std::string& f : files) {
        xb::XbTable t;
        need(t.open(dataDir() + "/" + f) == xb::XB_OK, "cannot read " + dataDir() + "/" + f);
        if (fields.empty()) {
            fields = t.fields();
            for (const xb::XbField& x : fields) {
                Column c;
                c.name = "A_";
                for (char ch : x.name)
                    c.name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                if (x.type == 'N' || x.type == 'F') {
                    // Integers of up to 9 digits as such; other numbers as
                    // doubles in a column that keeps the file's decimals.
                    c.type = x.decimals == 0 && x.length <= 9 ? ZE_INT32_TYPE : ZE_FLOAT64_TYPE;
                    c.size = c.type == ZE_INT32_TYPE ? 10 : 38;
                    c.decimals = c.type == ZE_INT32_TYPE ? 0 : std::max<SHORT>(1, x.decimals);
                } else {
                    c.size = x.length;
                }
                d.columns.push_back(c);
            }
        }
        need(t.fieldCount() == static_cast<int>(fields.size()), f + ": other fields");
        for (int rc = t.top(); rc == xb::XB_OK; rc = t.skip()) {
            if (t.deleted())
                continue;
            std::vector<Value> row(d.columns.size());
            for (int i = 0; i < t.fieldCount(); ++i) {
                Value& v = row[static_cast<size_t>(i) + 1];
                const Column& c = d.columns[static_cast<size_t>(i) + 1];
                if (c.type == ZE_STRING_TYPE) {
                    v.text = t.fieldString(i);
                    v.null = v.text.empty(); // no empty strings in the engine
                    continue;
                }
                double n = 0;
                if (!t.fieldNumberValue(i, n))
                    continue;
                v.null = false;
                v.text = c.type == ZE_INT32_TYPE ? std::to_string(static_cast<long long>(n))
                                                 : shortest(n);
            }
            read.push_back(std::move(row));
        }
    }
    need(!read.empty(), "no rows in " + files.front());
    const size_t n = want != 0 ? want : read.size();
    for (size_t i = 0; i < n; ++i) {
        d.rows.push_back(read[i % read.size()]);
        d.rows.back()[0] = Value{false, std::to_string(i + 1)};
    }
    return d;
}

// The engine's server on one end of a socket pair, a client channel on the
// other, opened as the instance owner.
struct Server {
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    std::future<int> ended;

    Server() {
        h->threadedMode = 1;
        const char* pw = std::getenv("ORA_TEST_ZEL_PASSWORD");
        need(pw != nullptr && *pw != 0, "no ORA_TEST_ZEL_PASSWORD (source the cluster's env)");
        std::u16string u = u"zel", p = oradrv::toUtf16(pw), database = u"zel";
        WCHAR schema[257] = {0};
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        need(open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel") == 0,
             "the instance does not open");
        need(DB_instance_get_current_user(h->dbConnection, h->userName) == 0, "no current user");
        // The shared state a server attaches at start-up: created tables are
        // registered there.
        need(init_shared_memory(h, "Linux", "benchnode") == 0, "no shared state");
        h->clientRelease = 89106;
        const LONG spec[SV_STREAM_SPEC_COUNT] = {65536,  65536, 512, 100, 50000,
                                                 400000, 0,     0,   2,   65536};
        for (int i = 0; i < SV_STREAM_SPEC_COUNT; ++i)
            h->streamSpec[i] = h->configuredSpec[i] = spec[i];
        need(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "socketpair");
        h->channel = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        client = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
        srvr_info* handle = h;
        ended = std::async(std::launch::async, [handle] { return SV_command_loop(handle); });
    }
    ~Server() {
        op(ZEL_CMD_Shutdown);
        send();
        ended.wait();
        CH_destroy(client);
        close(fds[0]);
        destroy_server_streams(h);
        CH_destroy(h->channel);
        h->channel = nullptr;
        close(fds[1]);
        stop_engine(h);
        std::free(h);
    }
    void op(LONG opcode) { need(CH_write_command(client, opcode) == 0, "write"); }
    void str(const std::u16string& text) { need(CH_write_string(client, text.c_str()) == 0, "w"); }
    void lng(LONG v) { need(CH_write_long(client, v) == 0, "write"); }
    void send() { need(CH_flush(client) == 0, "flush"); }
    LONG readLong() {
        LONG v = -12345;
        need(CH_read_long(client, &v) == 0, "read");
        return v;
    }
    LONG status() {
        send();
        return readLong();
    }
    void ok(const char* what) {
        const LONG st = status();
        need(st == 0, std::string(what) + " answered " + std::to_string(st));
    }
    std::vector<ZE_COLUMN_DEFW> readColumns() {
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        need(CH_read_column_def(client, &n, &defs) == 0, "column list");
        std::vector<ZE_COLUMN_DEFW> out(defs, defs + (defs != nullptr ? n : 0));
        ZES_free(defs);
        return out;
    }
    // A new stream: its id (the buffer sizes it answers are read and dropped).
    LONG createStream() {
        op(ZEL_CMD_CreateStream);
        const LONG id = status();
        need(id > 0, "CreateStream answered " + std::to_string(id));
        for (int i = 0; i < 4; ++i)
            readLong();
        return id;
    }
};

// A stream row over the columns a stream described, with a row buffer of the
// given kind and sizes on the client's channel.
struct RowAndBuffer {
    std::vector<ZE_COLUMN_DEFW> defs;
    std::vector<LONG> flags;
    STREAM_ROW row = {};
    SB_BUFFER buffer = nullptr;
    RowAndBuffer(std::vector<ZE_COLUMN_DEFW> columns, int mode, LONG minSize, LONG maxSize,
                 LONG minObjects, ZES_CHANNEL* channel)
        : defs(std::move(columns)), flags(defs.size(), 0) {
        row.num_columns = static_cast<SHORT>(defs.size());
        row.column_defs = defs.data();
        row.shape_flags = flags.data();
        need(ZES_allocate_row_pointers(&row, 0) == 0, "row");
        need(SB_init(mode, minSize, maxSize, minObjects, 0, channel, &buffer) == 0, "buffer");
    }
    ~RowAndBuffer() {
        SB_free(buffer);
        ZES_free_row_pointers(&row);
    }
    RowAndBuffer(const RowAndBuffer&) = delete;
    RowAndBuffer& operator=(const RowAndBuffer&) = delete;
};

ZE_COLUMN_DEFW columnDef(const Column& c) {
    ZE_COLUMN_DEFW d{};
    std::u16string n = oradrv::toUtf16(c.name);
    std::memcpy(d.column_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    d.zel_type = c.type;
    d.size = c.size;
    d.decimal_digits = c.decimals;
    d.nulls_allowed = c.name == "ID" ? 0 : 1;
    return d;
}

std::string selectList(const DataSet& d) {
    std::string s;
    for (const Column& c : d.columns)
        s += (s.empty() ? "" : ", ") + c.name;
    return s;
}

// Creates the data set's table through the server (dropping one left over).
void engineCreate(Server& s, const DataSet& d) {
    const std::u16string table = oradrv::toUtf16(d.table);
    s.op(ZEL_CMD_TableDelete);
    s.str(table);
    s.lng(1);
    s.status();
    std::vector<ZE_COLUMN_DEFW> defs;
    for (const Column& c : d.columns)
        defs.push_back(columnDef(c));
    s.op(ZEL_CMD_TableCreate);
    s.str(table);
    need(CH_write_column_def(s.client, static_cast<SHORT>(defs.size()), defs.data()) == 0, "defs");
    s.str(u"");
    s.ok("TableCreate");
}

// Every row through one stream: buffered inserts in one transaction.
void engineInsert(Server& s, const DataSet& d) {
    const std::u16string table = oradrv::toUtf16(d.table);
    s.op(ZEL_CMD_BeginTransaction);
    s.ok("BeginTransaction");
    const LONG id = s.createStream();
    s.op(ZEL_CMD_InsertTable);
    s.lng(id);
    s.str(table);
    need(CH_write_short(s.client, static_cast<SHORT>(d.columns.size())) == 0, "count");
    for (const Column& c : d.columns)
        s.str(oradrv::toUtf16(c.name));
    s.ok("InsertTable");
    s.readLong(); // registration id
    RowAndBuffer w(s.readColumns(), SB_WRITE_BUFFER, 65536, 65536, 1, s.client);
    need(w.defs.size() == d.columns.size(), "InsertTable described other columns");
    s.op(ZEL_CMD_SetWriteMode);
    s.lng(id);
    s.lng(1);
    s.ok("SetWriteMode");
    const std::vector<ZE_COLUMN_DEFW>& defs = w.defs;
    STREAM_ROW& row = w.row;
    SB_BUFFER wb = w.buffer;
    std::u16string text;
    size_t r = 0;
    while (r < d.rows.size()) {
        SB_reset(wb);
        while (r < d.rows.size()) {
            const std::vector<Value>& v = d.rows[r];
            for (size_t c = 0; c < defs.size(); ++c) {
                row.indicators[c] = v[c].null ? 1 : 2;
                if (v[c].null)
                    continue;
                switch (defs[c].zel_type) {
                case ZE_INT32_TYPE:
                    *static_cast<LONG*>(row.values[c]) =
                        static_cast<LONG>(std::strtol(v[c].text.c_str(), nullptr, 10));
                    break;
                case ZE_FLOAT64_TYPE:
                    *static_cast<double*>(row.values[c]) = std::strtod(v[c].text.c_str(), nullptr);
                    break;
                default:
                    text = oradrv::toUtf16(v[c].text);
                    std::memcpy(row.values[c], text.c_str(), (text.size() + 1) * sizeof(WCHAR));
                }
            }
            const int put = SB_put_row(&row, 0, wb);
            if (put == SB_BUFFER_FULL)
                break;
            need(put == 0, "row " + std::to_string(r) + " does not fit a buffer");
            ++r;
        }
        s.op(ZEL_CMD_ExecuteInsertTable);
        s.lng(id);
        s.ok("ExecuteInsertTable");
        need(SB_send_buffer(s.client, wb) == 0, "send buffer");
        s.send();
    }
    s.op(ZEL_CMD_FlushBufferedWrites);
    s.lng(id);
    s.ok("FlushBufferedWrites");
    SB_reset(wb);
    SB_set_last_buffer(wb);
    need(SB_send_buffer(s.client, wb) == 0, "send buffer");
    s.ok("the flush");
    s.op(ZEL_CMD_CloseStream);
    s.lng(id);
    s.lng(1);
    s.ok("CloseStream");
    s.op(ZEL_CMD_DeleteStream);
    s.lng(id);
    s.ok("DeleteStream");
    s.op(ZEL_CMD_CommitTransaction);
    s.ok("CommitTransaction");
}

// Every row through a free SQL query, as a client unpacks them; the rows
// and the sum of their ids.
std::pair<size_t, long long> engineRead(Server& s, const DataSet& d) {
    const LONG id = s.createStream();
    s.op(ZEL_CMD_PrepareSql);
    s.lng(id);
    s.str(oradrv::toUtf16("SELECT " + selectList(d) + " FROM " + d.table + " ORDER BY ID"));
    s.ok("PrepareSql");
    RowAndBuffer rd(s.readColumns(), SB_READ_BUFFER, 1024, 1 << 20, 10, s.client);
    need(rd.defs.size() == d.columns.size(), "the query described other columns");
    s.op(ZEL_CMD_ExecuteSql);
    s.lng(id);
    s.ok("ExecuteSql");
    const std::vector<ZE_COLUMN_DEFW>& defs = rd.defs;
    STREAM_ROW& out = rd.row;
    SB_BUFFER rb = rd.buffer;
    size_t rows = 0;
    long long ids = 0;
    for (;;) {
        s.op(ZEL_CMD_NextBuffer);
        s.lng(id);
        s.send();
        need(SB_receive_buffer(s.client, rb) == 0, "NextBuffer");
        while (SB_get_row(rb, &out) == 0) {
            ++rows;
            if (out.indicators[0] == 2)
                ids += defs[0].zel_type == ZE_INT32_TYPE
                           ? *static_cast<LONG*>(out.values[0])
                           : static_cast<long long>(*static_cast<double*>(out.values[0]));
        }
        if (SB_is_last(rb))
            break;
    }
    s.op(ZEL_CMD_DeleteStream);
    s.lng(id);
    s.ok("DeleteStream");
    return {rows, ids};
}

// What a read saw: its rows, the sum of their ids, the non-NULL cells, the
// sum of the integer cells, the sum of the floating cells and the UTF-8
// bytes of the text cells.
struct Sums {
    size_t rows = 0;
    long long ids = 0, cells = 0, ints = 0, textBytes = 0;
    double reals = 0;

    bool sameAs(const Sums& o) const {
        return rows == o.rows && ids == o.ids && cells == o.cells && ints == o.ints &&
               textBytes == o.textBytes &&
               std::fabs(reals - o.reals) <= 1e-9 * std::max(1.0, std::fabs(o.reals));
    }
    std::string text() const {
        return std::to_string(rows) + " rows, ids " + std::to_string(ids) + ", cells " +
               std::to_string(cells) + ", integers " + std::to_string(ints) + ", reals " +
               shortest(reals) + ", text bytes " + std::to_string(textBytes);
    }
};

// A connection of the instance's owner made the way a program makes it by
// direct connect: the client library loads the built server library from an
// install tree's lib directory and serves the connection from a thread of
// this process. Its row buffers have the sizes of the opcode read's. The
// engine home of the installed instance stays the process's home (the
// install tree's home is only where the client finds the library).
struct DirectConnection {
    std::string instanceHome = std::getenv("ZELHOME") != nullptr ? std::getenv("ZELHOME") : "";
    insttest::TempHome home;
    ZE_CONNECTION c = nullptr;

    DirectConnection() {
        ZES_setenv("ZELHOME", instanceHome.c_str());
        mkdir((home.path + "/lib").c_str(), 0700);
        need(symlink(TARNEX_LIBRARY, (home.path + "/lib/libtarnexora10g92.so").c_str()) == 0,
             "no link to the server library");
        ZES_set_tarnex_directory(home.path.c_str());
        setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
        setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
        const std::u16string pw = oradrv::toUtf16(std::getenv("ORA_TEST_ZEL_PASSWORD"));
        ZE_ERRORW err{};
        const int rc =
            ZE_connection_createW(nullptr, u"zel:oracle10g", nullptr, u"zel", pw.c_str(), &err, &c);
        need(rc == 0 && c != nullptr,
             "direct connect answered " + std::to_string(rc) + ": " + oradrv::toUtf8(err.err_msg1));
        ZE_STREAM_SPEC spec{};
        need(ZE_connection_get_stream_spec(c, &spec) == 0, "stream spec");
        spec.min_size = 1024;
        spec.max_size = 1 << 20;
        spec.min_objects = 10;
        need(ZE_connection_set_stream_spec(c, &spec) == 0, "set stream spec");
    }
    ~DirectConnection() {
        ZE_connection_free(c);
        ZES_set_tarnex_directory(nullptr);
        unsetenv("PGDATABASE");
    }
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;
};

// The query of the opcode read through the client's public stream calls,
// every column of every row read with the getter of its type.
Sums clientRead(ZE_CONNECTION c, const DataSet& d) {
    ZE_STREAM s = nullptr;
    need(ZE_stream_create(c, &s) == 0, "ZE_stream_create");
    const std::u16string sql =
        oradrv::toUtf16("SELECT " + selectList(d) + " FROM " + d.table + " ORDER BY ID");
    int rc = ZE_stream_prepare_sqlW(s, sql.c_str());
    need(rc == 0, "ZE_stream_prepare_sqlW answered " + std::to_string(rc));
    rc = ZE_stream_execute(s);
    need(rc == 0, "ZE_stream_execute answered " + std::to_string(rc));
    SHORT n = 0;
    need(ZE_stream_num_result_columns(s, &n) == 0 && n == static_cast<SHORT>(d.columns.size()),
         "the query described other columns");
    std::vector<LONG> types(static_cast<size_t>(n));
    LONG widest = 0;
    for (SHORT k = 0; k < n; ++k) {
        ZE_COLUMN_DEFW def{};
        need(ZE_stream_describe_columnW(s, static_cast<SHORT>(k + 1), &def) == 0, "describe");
        types[static_cast<size_t>(k)] = def.zel_type;
        widest = std::max(widest, def.size);
    }
    std::vector<WCHAR> text(static_cast<size_t>(widest) + 1);
    Sums sums;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        ++sums.rows;
        for (SHORT k = 0; k < n; ++k) {
            const SHORT col = static_cast<SHORT>(k + 1);
            int got = ZE_NULL_VALUE;
            switch (types[static_cast<size_t>(k)]) {
            case ZE_INT32_TYPE: {
                LONG v = 0;
                got = ZE_stream_get_integer(s, col, &v);
                if (got == 0) {
                    sums.ints += v;
                    if (k == 0)
                        sums.ids += v;
                }
                break;
            }
            case ZE_FLOAT64_TYPE: {
                LFLOAT v = 0;
                got = ZE_stream_get_double(s, col, &v);
                if (got == 0) {
                    sums.reals += v;
                    if (k == 0)
                        sums.ids += static_cast<long long>(v);
                }
                break;
            }
            default:
                got = ZE_stream_get_stringW(s, col, text.data());
                if (got == 0)
                    sums.textBytes +=
                        static_cast<long long>(oradrv::toUtf8(std::u16string(text.data())).size());
            }
            need(got == 0 || got == ZE_NULL_VALUE,
                 "column " + std::to_string(col) + " read answered " + std::to_string(got));
            sums.cells += got == 0 ? 1 : 0;
        }
    }
    need(rc == ZE_FINISHED, "ZE_stream_fetch answered " + std::to_string(rc));
    need(ZE_stream_free(s) == 0, "ZE_stream_free");
    return sums;
}

PGconn* pgConnect() {
    const std::string& host = oratest::PgTestDb::get().host;
    const std::string& db = oratest::PgTestDb::get().database;
    const char* keys[] = {"host", "dbname", "user", nullptr};
    const char* vals[] = {host.c_str(), db.c_str(), "postgres", nullptr};
    PGconn* c = PQconnectdbParams(keys, vals, 0);
    need(PQstatus(c) == CONNECTION_OK, std::string("libpq: ") + PQerrorMessage(c));
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    return c;
}

void pgRun(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    PQclear(r);
    need(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK, sql + ": " + PQerrorMessage(c));
}

std::string copyTable(const DataSet& d) {
    std::string t;
    for (char ch : d.table)
        t += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return "public." + t + "_copy";
}

// The COPY text of the rows (escaping backslashes, tabs and line ends).
std::string copyText(const DataSet& d) {
    std::string out;
    for (const std::vector<Value>& row : d.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c)
                out += '\t';
            if (row[c].null) {
                out += "\\N";
                continue;
            }
            for (char ch : row[c].text) {
                if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r')
                    out += '\\';
                out += ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch == '\t' ? 't' : ch;
            }
        }
        out += '\n';
    }
    return out;
}

// The same rows by COPY into a table of the engine table's columns.
void pgCopy(PGconn* c, const DataSet& d, const std::string& text) {
    pgRun(c, "BEGIN");
    const std::string copy = "COPY " + copyTable(d) + " (" + selectList(d) + ") FROM STDIN";
    PGresult* start = PQexec(c, copy.c_str());
    const ExecStatusType st = PQresultStatus(start);
    PQclear(start);
    need(st == PGRES_COPY_IN, copy + ": " + PQerrorMessage(c));
    const size_t chunk = 1 << 16;
    for (size_t at = 0; at < text.size(); at += chunk)
        need(PQputCopyData(c, text.data() + at,
                           static_cast<int>(std::min(chunk, text.size() - at))) == 1,
             "COPY data");
    need(PQputCopyEnd(c, nullptr) == 1, "COPY end");
    PGresult* r = PQgetResult(c);
    need(PQresultStatus(r) == PGRES_COMMAND_OK, std::string("COPY: ") + PQerrorMessage(c));
    PQclear(r);
    while ((r = PQgetResult(c)) != nullptr)
        PQclear(r);
    pgRun(c, "COMMIT");
}

// One SELECT, every cell read as the column's type.
Sums pgRead(PGconn* c, const DataSet& d) {
    const std::string sql = "SELECT " + selectList(d) + " FROM " + copyTable(d) + " ORDER BY ID";
    PGresult* r = PQexec(c, sql.c_str());
    need(PQresultStatus(r) == PGRES_TUPLES_OK, sql + ": " + PQerrorMessage(c));
    const int n = PQntuples(r), nf = PQnfields(r);
    need(nf == static_cast<int>(d.columns.size()), sql + ": other columns");
    Sums sums;
    sums.rows = static_cast<size_t>(n);
    for (int i = 0; i < n; ++i) {
        sums.ids += std::atoll(PQgetvalue(r, i, 0));
        for (int k = 0; k < nf; ++k) {
            if (PQgetisnull(r, i, k))
                continue;
            ++sums.cells;
            const char* v = PQgetvalue(r, i, k);
            switch (d.columns[static_cast<size_t>(k)].type) {
            case ZE_INT32_TYPE:
                sums.ints += std::atoll(v);
                break;
            case ZE_FLOAT64_TYPE:
                sums.reals += std::strtod(v, nullptr);
                break;
            default:
                sums.textBytes += static_cast<long long>(std::strlen(v));
            }
        }
    }
    PQclear(r);
    need(sums.cells > 0, "no values read");
    return sums;
}

long long pgCount(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    need(PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1, sql + ": " + PQerrorMessage(c));
    const long long v = std::atoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    return v;
}

struct Times {
    double engineInsert = 1e300, engineRead = 1e300, clientRead = 1e300, pgInsert = 1e300,
           pgRead = 1e300;
};

Times measure(Server& s, ZE_CONNECTION client, PGconn* pg, const DataSet& d, int runs) {
    Times best;
    const std::string text = copyText(d);
    const std::string engineTable = "zel." + d.table;
    const long long wantIds =
        static_cast<long long>(d.rows.size()) * static_cast<long long>(d.rows.size() + 1) / 2;
    for (int run = 0; run < runs; ++run) {
        engineCreate(s, d);
        auto t0 = Clock::now();
        engineInsert(s, d);
        best.engineInsert = std::min(best.engineInsert, msSince(t0));
        t0 = Clock::now();
        auto got = engineRead(s, d);
        best.engineRead = std::min(best.engineRead, msSince(t0));
        need(got.first == d.rows.size() && got.second == wantIds,
             d.table + ": the engine read " + std::to_string(got.first) + " rows");
        t0 = Clock::now();
        const Sums byCalls = clientRead(client, d);
        best.clientRead = std::min(best.clientRead, msSince(t0));

        pgRun(pg, "DROP TABLE IF EXISTS " + copyTable(d));
        pgRun(pg, "CREATE TABLE " + copyTable(d) + " (LIKE " + engineTable + ")");
        t0 = Clock::now();
        pgCopy(pg, d, text);
        best.pgInsert = std::min(best.pgInsert, msSince(t0));
        t0 = Clock::now();
        const Sums byPg = pgRead(pg, d);
        best.pgRead = std::min(best.pgRead, msSince(t0));
        need(byPg.rows == d.rows.size() && byPg.ids == wantIds,
             d.table + ": libpq read " + std::to_string(byPg.rows) + " rows");
        need(byCalls.sameAs(byPg),
             d.table + ": the client calls read " + byCalls.text() + ", libpq " + byPg.text());

        // Both tables hold the same rows.
        const std::string cols = selectList(d);
        const std::string a = "SELECT " + cols + " FROM " + engineTable,
                          b = "SELECT " + cols + " FROM " + copyTable(d);
        const long long diff = pgCount(pg, "SELECT COUNT(*) FROM ((" + a + " EXCEPT ALL " + b +
                                               ") UNION ALL (" + b + " EXCEPT ALL " + a + ")) x");
        need(diff == 0, d.table + ": the tables differ in " + std::to_string(diff) + " rows");
    }
    return best;
}

void print(const DataSet& d, const Times& t) {
    std::printf("%-10s %6zu rows %3zu columns  insert: engine %8.1f ms, COPY %7.1f ms, "
                "ratio %5.1f   read: engine %8.1f ms, SELECT %7.1f ms, ratio %5.1f   "
                "client calls %8.1f ms, ratio %5.1f\n",
                d.table.c_str(), d.rows.size(), d.columns.size(), t.engineInsert, t.pgInsert,
                t.engineInsert / t.pgInsert, t.engineRead, t.pgRead, t.engineRead / t.pgRead,
                t.clientRead, t.clientRead / t.pgRead);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    need(oratest::PgTestDb::get().ok, oratest::PgTestDb::get().why);
    const DataSet countries =
        readDbf("BENCH_COUNTRIES",
                {"natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.dbf"}, 0);
    const DataSet streets = readDbf(
        "BENCH_STREETS",
        {"tiger-pelias/tl_2024_30059_addrfeat.dbf", "tiger-pelias/tl_2021_30059_addrfeat.dbf"},
        10000);
    svtest::installOnce();
    PGconn* pg = pgConnect();
    std::printf("best of %d runs (engine: opcodes to an in-process server; client calls: the "
                "public stream calls by direct connect; libpq: COPY and one SELECT)\n",
                runs);
    {
        Server s;
        DirectConnection direct;
        for (const DataSet* d : {&countries, &streets})
            print(*d, measure(s, direct.c, pg, *d, runs));
    }
    PQfinish(pg);
    db_oci_set_session_factory(nullptr);
    return 0;
}
