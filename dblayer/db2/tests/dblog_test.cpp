// Log files on the test cluster, in a database of their own (the log-file
// and pool tables are the instance's): created in each kind of storage,
// filled, read back, combined and copied (checked against plain sets), made
// persistent, listed and deleted; the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Db2OwnDb.h"
#include "dbconn.h"
#include "dblog.h"
#include "dblog_int.h"
#include "dbpinfo.h"
#include "dbstate_tables.h"
#include "zeldata.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::w;

namespace {

// A set drops order and repeats, so a reader that returns an id twice has to be caught by
// counting, as readAll does.
typedef std::set<LONG> Ids;

// The server's registration of the test's table.
int registration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    // The name is accepted with or without its owner and in either case. The -220 for other tables
    // is what Refusals expects when it creates a log file on ZEL.OTHER.
    if (ZES_wstrcasecmp(table, u"ZEL.LOGT") != 0 && ZES_wstrcasecmp(table, u"LOGT") != 0)
        return -220;
    reg->id = 7;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"LOGT");
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    return 0;
}

// Goes through the lookup by name, so both callbacks fill in the same record.
int registrationById(void* ctx, LONG id, ZE_REGINFO* reg) {
    return id == 7 ? registration(ctx, u"ZEL.LOGT", reg) : -220;
}

// The order of the members matters: the connection is destroyed before the database it is on, and
// the destructor's body runs before either, while the log system can still use the connection.
struct LogEnv {
    db2test::OwnDb db;
    std::unique_ptr<db2test::OwnConn> own;
    _DB_ConnectionRecord* conn = nullptr;

    bool open(const char* user = "zel", const char* upper = "ZEL") {
        if (!db.ok)
            return false;
        own.reset(new db2test::OwnConn(db, user));
        conn = own->get();
        ZES_wstrcpy(conn->current_user, w(upper).c_str());
        // This number shows up in the names of the standalone and session tables, such as
        // zel_logdata4242_1, and as session_tag in zel_logfiles; the tests spell it out there.
        conn->server_id = 4242;
        // The link keeps callbacks under one general function type, so these signatures must match
        // the ones the layer calls them with; the cast stops the compiler from checking that.
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(registration);
        conn->server_link.CB_registration_get_by_id =
            reinterpret_cast<DB_ServerCallback>(registrationById);
        return DB_log_init(conn) == 0;
    }
    DB_LogSystem* sys() { return conn->log_system; }
    // conn is null if open was not reached or gave up early. The session is ended before its log
    // system is released. After a test that ended the session itself, DB_log_end runs a second
    // time here.
    ~LogEnv() {
        if (conn != nullptr) {
            DB_log_end(conn);
            db_log_release(conn);
        }
    }
    // Also used in the message for a failed open, when there may be no connection to ask.
    std::string err() const {
        return conn == nullptr ? "" : narrow(conn->xerr.err_msg1) + " " + own->text();
    }
};

_ZE_LogFile logRecord(const char* name, LONG flags) {
    _ZE_LogFile r;
    ZES_loginfo_initialize(&r);
    ZES_wstrcpy(r.logfile_name, w(name).c_str());
    ZES_wstrcpy(r.table_name, u"ZEL.LOGT");
    r.flags = flags;
    return r;
}

// Writes ids into a log file through a descriptor of the mode.
int fill(_DB_ConnectionRecord* conn, const char* name, const std::vector<LONG>& ids,
         LONG mode = 2) {
    // The tests show the modes: 2 adds to an existing log file and answers -43 if there is none, 1
    // makes LOGB, and 3 makes L1 but refuses with -252 once it exists.
    _ZE_LogFile r = logRecord(name, DB_LOG_FLAG_TABLE);
    LONG fd = 0;
    int rc = DB_log_open(conn, &r, mode, &fd);
    if (rc != 0)
        return rc;
    rc = DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size()));
    // Closed even when adding failed, since a descriptor left open for writing would block later
    // writers and the delete. The error of the add takes precedence over that of the close.
    int close = DB_log_close(conn, fd);
    return rc != 0 ? rc : close;
}

// Every id of a log file, through a reader; -1 in the set on a failure.
Ids readAll(_DB_ConnectionRecord* conn, const char* name) {
    _ZE_LogFile r = logRecord(name, 0);
    // Without a table name the log file is found by its own name alone.
    r.table_name[0] = 0;
    LONG fd = 0;
    if (DB_log_open(conn, &r, 0, &fd) != 0)
        return Ids{-1};
    Ids out;
    LONG buf[150], n = 0;
    int rc = 0;
    size_t returned = 0;
    // The last ids arrive together with the end code: 250 ids come as 150 with 0, then 100 with
    // -4. A -4 with n at 0 ends the loop without inserting anything.
    while ((rc = DB_log_get_id_list(conn, fd, 150, buf, &n)) == 0 || (rc == -4 && n > 0)) {
        out.insert(buf, buf + n);
        returned += size_t(n);
        if (rc == -4)
            break;
    }
    DB_log_close(conn, fd);
    // Reading must have ended with -4, and no id may have come twice, which the set alone would
    // hide. The ids the tests expect are positive, so -1 makes any comparison fail.
    if (rc != -4 || returned != out.size())
        out.insert(-1);
    return out;
}

// -1 stands for a missing log file as well as a failed count, so neither can pass for an empty
// one.
LONG countOf(_DB_ConnectionRecord* conn, const char* name) {
    _ZE_LogFile r;
    if (DB_log_get_by_name(conn, w(name).c_str(), &r) != 0)
        return -1;
    LONG n = -1;
    return DB_log_count(conn, &r, &n) == 0 ? n : -1;
}

// Both ends are included when the step meets them: range(200, 400, 3) ends at 398 and has 67 ids.
std::vector<LONG> range(LONG from, LONG to, LONG step = 1) {
    std::vector<LONG> v;
    for (LONG i = from; i <= to; i += step)
        v.push_back(i);
    return v;
}

Ids setOf(const std::vector<LONG>& v) {
    return Ids(v.begin(), v.end());
}

// A macro, because a failed ASSERT_ returns only from the function it stands in, and env must live
// on in the test's own scope. The table exists before the log system starts, and its 400 rows
// cover the ids the tests put into log files.
#define LOG_ENV(env)                                                                               \
    DB2_NEED_PG();                                                                                 \
    LogEnv env;                                                                                    \
    ASSERT_TRUE(env.db.ok) << env.db.why;                                                          \
    ASSERT_TRUE(env.db.exec("CREATE TABLE zel.logt (objectid integer PRIMARY KEY, val integer); "  \
                            "INSERT INTO zel.logt SELECT i, i % 7 FROM generate_series(1, 400) i; " \
                            "GRANT ALL ON zel.logt TO PUBLIC"));                                   \
    ASSERT_TRUE(env.open()) << env.err()

// The three numbers set the limits that choose the storage; flag and table are what the test then
// expects to find.
struct Storage {
    const char* what;
    int32_t standalone, session, pool;
    LONG flag; // the storage bit the log file gets
    const char* table;
};

TEST(Db2LogFiles, EachStorageHoldsFillsCombinesAndPersists) {
    // Standalone and pool tables carry the same storage bit, so the table name is what tells them
    // apart.
    const Storage kStorages[] = {
        {"shared table", 0, 0, 0, 0, "zel.zel_logfile_data"},
        {"standalone tables", 2, 0, 0, DB_LOG_FLAG_STANDALONE, "zel.zel_logdata4242_1"},
        {"session table", 0, 1, 0, DB_LOG_FLAG_SESSION, "zel.zel_session4242"},
        {"pool tables", 2, 0, 3, DB_LOG_FLAG_STANDALONE, "zel.zel_logpool_1"},
    };
    for (const Storage& st : kStorages) {
        SCOPED_TRACE(st.what);
        // Inside the loop, so each storage starts on a new database and the row counts below begin
        // at zero.
        LOG_ENV(env);
        _DB_ConnectionRecord* conn = env.conn;
        if (st.pool > 0) {
            // The pool keeps its tables for sessions it knows alive.
            ASSERT_EQ(DBS_process_information_create(conn, nullptr), 0) << env.err();
            ASSERT_EQ(DBS_pinfo_add(conn, 4242, 4242, 0, u"Linux", u"host-a", 1), 0) << env.err();
            ASSERT_EQ(db_logfile_pool_table_create(conn), 0) << env.err();
            ASSERT_EQ(db_update_logfile_pool(conn, st.pool), 0) << env.err();
        }
        // Set before the first log file is created, since the storage bit is checked right after
        // creation.
        env.sys()->max_standalone = st.standalone;
        env.sys()->allow_session = st.session;

        // 250 ids with 0 and -5 among them: two batches at once, the last
        // 50 at the count.
        _ZE_LogFile a = logRecord("LOGA", DB_LOG_FLAG_TABLE);
        ASSERT_EQ(DB_log_create(conn, &a), 0) << env.err();
        EXPECT_EQ(a.flags & DB_LOG_STORAGE_BITS, st.flag);
        EXPECT_NE(a.logfile_data_id, 0);
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(conn, &a, 2, &fd), 0) << env.err();
        std::vector<LONG> ids = range(1, 250);
        ids.insert(ids.begin() + 10, {0, -5});
        ASSERT_EQ(DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size())), 0) << env.err();
        // Asked while the descriptor is still open. Of the 252 ids sent, 0 and -5 are dropped, and
        // 200 of the remaining 250 have reached the table.
        EXPECT_EQ(env.db.rows("SELECT count(*) FROM " + std::string(st.table)), "200");
        LONG n = 0;
        // The count covers the ids still held back too, so it gives 250 where the query has just
        // seen 200.
        ASSERT_EQ(DB_log_count(conn, &a, &n), 0) << env.err();
        EXPECT_EQ(n, 250);
        ASSERT_EQ(DB_log_close(conn, fd), 0);
        EXPECT_EQ(readAll(conn, "LOGA"), setOf(range(1, 250)));

        // Reading in pieces: 150, then 100 and the end, then the end again.
        ASSERT_EQ(DB_log_open(conn, &a, 0, &fd), 0);
        std::vector<LONG> got(150);
        ASSERT_EQ(DB_log_get_id_list(conn, fd, 150, got.data(), &n), 0) << env.err();
        EXPECT_EQ(n, 150);
        EXPECT_EQ(DB_log_get_id_list(conn, fd, 150, got.data(), &n), -4);
        EXPECT_EQ(n, 100);
        EXPECT_EQ(DB_log_get_id_list(conn, fd, 150, got.data(), &n), -4);
        EXPECT_EQ(n, 0);
        // A descriptor opened for reading refuses to add, with the same -44 that another user gets
        // in Refusals.
        EXPECT_EQ(DB_log_add_id_list(conn, fd, ids.data(), 1), -44);
        DB_log_close(conn, fd);

        // Set operations against plain sets.
        const std::vector<LONG> b_ids = range(200, 400, 3);
        ASSERT_EQ(fill(conn, "LOGB", b_ids, 1), 0) << env.err();
        const Ids A = setOf(range(1, 250)), B = setOf(b_ids);
        struct Op {
            LONG op;
            const char* result;
        };
        for (Op op : {Op{DB_LOG_UNION, "LOGU"}, Op{DB_LOG_INTERSECTION, "LOGI"},
                      Op{DB_LOG_DIFFERENCE, "LOGD"}, Op{DB_LOG_SYMMETRIC_DIFFERENCE, "LOGS"}}) {
            Ids want;
            // 1 to 400 covers the ids of both inputs, so testing each number once gives the
            // complete result.
            for (LONG v : range(1, 400)) {
                const bool in_a = A.count(v) != 0, in_b = B.count(v) != 0;
                if ((op.op == DB_LOG_UNION && (in_a || in_b)) ||
                    (op.op == DB_LOG_INTERSECTION && in_a && in_b) ||
                    (op.op == DB_LOG_DIFFERENCE && in_a && !in_b) ||
                    (op.op == DB_LOG_SYMMETRIC_DIFFERENCE && in_a != in_b))
                    want.insert(v);
            }
            LONG count = 0;
            ASSERT_EQ(DB_log_combine(conn, u"LOGA", u"LOGB", w(op.result).c_str(), op.op, &count),
                      0)
                << op.op << " " << env.err();
            EXPECT_EQ(count, LONG(want.size())) << op.op;
            EXPECT_EQ(readAll(conn, op.result), want) << op.op;
            // Deleted in each pass, so only one result exists at a time beside LOGA and LOGB.
            EXPECT_EQ(DB_log_delete(conn, w(op.result).c_str()), 0) << env.err();
        }
        // In place: the first input becomes the difference.
        LONG count = 0;
        // The result has the name of an input, so the ids must be read before they are replaced.
        // 50 of the 67 remain, 251 to 398.
        ASSERT_EQ(DB_log_combine(conn, u"LOGB", u"LOGA", u"LOGB", DB_LOG_DIFFERENCE, &count), 0)
            << env.err();
        Ids b_minus_a;
        for (LONG v : B)
            if (A.count(v) == 0)
                b_minus_a.insert(v);
        EXPECT_EQ(readAll(conn, "LOGB"), b_minus_a);
        EXPECT_EQ(count, LONG(b_minus_a.size()));

        // Persistent: listed with its ids in the owner's shared table.
        _ZE_LogFile stored;
        ASSERT_EQ(DB_log_get_by_name(conn, u"LOGA", &stored), 0);
        stored.flags |= DB_LOG_FLAG_PERSISTENT;
        ASSERT_EQ(DB_log_alter(conn, &stored), 0) << env.err();
        // Read again by name, so that the checks see what was stored and not the record changed
        // above.
        ASSERT_EQ(DB_log_get_by_name(conn, u"LOGA", &stored), 0);
        // The mask includes the storage bits, so equality also shows that the standalone or
        // session bit is gone.
        EXPECT_EQ(stored.flags & (DB_LOG_STORAGE_BITS | DB_LOG_FLAG_PERSISTENT),
                  DB_LOG_FLAG_PERSISTENT);
        EXPECT_EQ(readAll(conn, "LOGA"), A);
        _ZE_LogFile* list = nullptr;
        ASSERT_EQ(DB_log_get_by_owner(conn, u"", &list, &n), 0) << env.err();
        std::set<std::string> names;
        // Cuts the owner off at the last dot. Without a dot, rfind gives npos, and npos + 1 is 0,
        // which keeps the whole name.
        for (LONG i = 0; i < n; ++i)
            names.insert(narrow(list[i].logfile_name).substr(
                narrow(list[i].logfile_name).rfind('.') + 1));
        DB_log_free_list(list);
        EXPECT_EQ(names, (std::set<std::string>{"LOGA", "LOGB"}));
        EXPECT_EQ(env.db.rows("SELECT flags FROM zel.zel_logfiles WHERE logfile_name = 'LOGA'"),
                  "3");

        // Copied, sorted, deleted.
        ASSERT_EQ(DB_log_copy(conn, u"LOGA", u"LOGC"), 0) << env.err();
        EXPECT_EQ(readAll(conn, "LOGC"), A);
        // LOGC already holds 5 and 7, and mode 2 adds to it, so 253 ids are there before the sort.
        // The sort removes the repeats and reports the 250 left.
        ASSERT_EQ(fill(conn, "LOGC", {5, 5, 7}), 0) << env.err();
        ASSERT_EQ(DB_log_sort(conn, u"LOGC", &n), 0) << env.err();
        EXPECT_EQ(n, 250);
        EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.zel_logfile_data d JOIN zel.zel_logfiles "
                              "f USING (logfile_data_id) WHERE f.logfile_name = 'LOGC'"),
                  "250");
        for (const char16_t* name : {u"LOGA", u"LOGB", u"LOGC"}) {
            EXPECT_EQ(DB_log_delete(conn, name), 0) << narrow(name) << env.err();
            EXPECT_EQ(DB_log_get_by_name(conn, name, &stored), -43) << narrow(name);
        }
        EXPECT_EQ(DB_log_delete(conn, u"LOGA"), -43);
    }
}

TEST(Db2LogFiles, SessionEndRemovesTemporaryLogFiles) {
    LOG_ENV(env);
    _DB_ConnectionRecord* conn = env.conn;
    // With a single standalone table allowed, three log files cannot all have one of their own, so
    // the end of the session has more than one kind of storage to clean up.
    env.sys()->max_standalone = 1;
    env.sys()->allow_session = 1;
    for (const char* name : {"T1", "T2", "T3"}) {
        _ZE_LogFile r = logRecord(name, DB_LOG_FLAG_TABLE);
        ASSERT_EQ(DB_log_create(conn, &r), 0) << env.err();
    }
    ASSERT_EQ(fill(conn, "T2", range(1, 20)), 0) << env.err();
    ASSERT_EQ(fill(conn, "T3", range(10, 30)), 0) << env.err();
    EXPECT_EQ(countOf(conn, "T2"), 20);
    EXPECT_EQ(countOf(conn, "T3"), 21);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.zel_logfiles WHERE session_tag = 4242"), "3");
    // A deleted log file's table and id go to the next one.
    _ZE_LogFile t1;
    // Fetched before the delete, because afterwards the id could no longer be looked up by name.
    ASSERT_EQ(DB_log_get_by_name(conn, u"T1", &t1), 0);
    ASSERT_EQ(DB_log_delete(conn, u"T1"), 0) << env.err();
    _ZE_LogFile t4 = logRecord("T4", DB_LOG_FLAG_TABLE);
    ASSERT_EQ(DB_log_create(conn, &t4), 0) << env.err();
    EXPECT_EQ(t4.logfile_id, t1.logfile_id);
    EXPECT_EQ(env.db.rows("SELECT logfile_name FROM zel.zel_logfiles WHERE logfile_id = " +
                          std::to_string(t1.logfile_id)),
              "T4");
    EXPECT_EQ(DB_log_end(conn), 0);
    // Ending the session removes the catalogue rows, and the next query shows that the standalone
    // and session tables are gone as well.
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'zel_logdata%' OR "
                          "tablename LIKE 'zel_session%'"),
              "0");
}

TEST(Db2LogFiles, Refusals) {
    LOG_ENV(env);
    _DB_ConnectionRecord* conn = env.conn;
    _ZE_LogFile r = logRecord("NOSUCH", DB_LOG_FLAG_TABLE);
    LONG fd = 0, n = 0;
    EXPECT_EQ(DB_log_open(conn, &r, 0, &fd), -43);
    EXPECT_EQ(DB_log_open(conn, &r, 2, &fd), -43);
    // Modes 0 to 3 are used elsewhere in these tests; 4 is refused as a bad argument before the
    // missing log file matters.
    EXPECT_EQ(DB_log_open(conn, &r, 4, &fd), -66);
    EXPECT_EQ(DB_log_open(conn, &r, 0, nullptr), -65);
    EXPECT_EQ(DB_log_delete(conn, u"NOSUCH"), -43);
    EXPECT_EQ(DB_log_get_by_name(conn, u"", &r), -66);
    // None of the opens above succeeded, so 0 is no open descriptor. The answer is the one a
    // second close gets further down.
    EXPECT_EQ(DB_log_add_id_list(conn, 0, &n, 1), -45);
    _ZE_LogFile bad = logRecord("BAD", DB_LOG_FLAG_TABLE);
    ZES_wstrcpy(bad.table_name, u"ZEL.OTHER");
    EXPECT_EQ(DB_log_create(conn, &bad), -220);

    // Open for writing twice; delete while open.
    ASSERT_EQ(fill(conn, "L1", {1, 2, 3}, 3), 0) << env.err();
    EXPECT_EQ(fill(conn, "L1", {4}, 3), -252);
    r = logRecord("L1", 0);
    ASSERT_EQ(DB_log_open(conn, &r, 2, &fd), 0);
    // A descriptor variable of its own, so that the refused open cannot disturb fd, which is still
    // needed for the close.
    LONG fd2 = 0;
    EXPECT_EQ(DB_log_open(conn, &r, 2, &fd2), -46);
    EXPECT_EQ(DB_log_delete(conn, u"L1"), -253);
    DB_log_close(conn, fd);
    EXPECT_EQ(DB_log_close(conn, fd), -45);

    // Another user may neither write nor delete the log files of zel.
    struct Alice : db2test::OwnConn {
        explicit Alice(const db2test::OwnDb& db) : OwnConn(db, "alice") {}
        // Runs before the base class closes the connection, so rec is still usable. alice is
        // declared after env and so goes first, while the database is still there.
        ~Alice() {
            DB_log_end(rec);
            db_log_release(rec);
        }
    } alice(env.db);
    ZES_wstrcpy(alice->current_user, u"ALICE");
    // Shares the registration callbacks, so her log system can look up ZEL.LOGT too.
    alice->server_link = conn->server_link;
    EXPECT_EQ(DB_log_create(alice.get(), &r), -44); // not started
    ASSERT_EQ(DB_log_init(alice.get()), 0);
    // The qualified name would put a new log file under zel, so even creating one is refused.
    _ZE_LogFile theirs = logRecord("ZEL.L2", DB_LOG_FLAG_TABLE);
    EXPECT_EQ(DB_log_create(alice.get(), &theirs), -44);
    // The table itself is granted to PUBLIC, so these refusals come from the ownership of the log
    // file and not from rights on ZEL.LOGT.
    r = logRecord("ZEL.L1", 0);
    EXPECT_EQ(DB_log_open(alice.get(), &r, 2, &fd), -44);
    EXPECT_EQ(DB_log_delete(alice.get(), u"ZEL.L1"), -44);
    EXPECT_EQ(DB_log_sort(alice.get(), u"ZEL.L1", &n), -44);
    // Still the three ids of the first fill: none of the refused calls changed the log file.
    EXPECT_EQ(countOf(conn, "L1"), 3);
}

} // namespace
