// Log files on the test cluster, in a database of their own (the log-file
// and pool tables are the instance's): created in each kind of storage,
// filled, read back, combined and copied (checked against plain sets), made
// persistent, listed and deleted; the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Db2OwnDb.h"
#include "Db2TreeTable.h"
#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbdbtune.h"
#include "dbinstance_road.h"
#include "dblog.h"
#include "dblog_int.h"
#include "dbname.h"
#include "dbpinfo.h"
#include "dbquery.h"
#include "dbstate_tables.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zeldb_catalog.h"
#include "zelerrlog.h"
#include "zelutil.h"
#include "zelwstr.h"

using db2test::narrow;
using db2test::w;

namespace {

// Drives the log-file calls of the catalogue layer against real PostgreSQL databases and compares
// the ids read back with sets built in memory, or with the rows PostgreSQL gives for the same
// condition. Most tests begin with LOG_ENV, which sets up a LogEnv: a database, the table
// ZEL.LOGT, a connection and a started log system. They then write through fill and read through
// readAll. The session number 4242 set there comes back in expected table names and catalogue
// rows. Limits in log_system are set after DB_log_init and before the log files they govern are
// created.
typedef std::set<LONG> Ids;

// The server's registration of the test's table.
int registration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    // Cleared before the name is looked at, so a refused table leaves an all-zero record rather
    // than old contents.
    std::memset(reg, 0, sizeof *reg);
    // The name matches with or without its owner and in either case. The -220 for other tables
    // comes back out of DB_log_create, which Refusals checks with ZEL.OTHER.
    if (ZES_wstrcasecmp(table, u"ZEL.LOGT") != 0 && ZES_wstrcasecmp(table, u"LOGT") != 0)
        return -220;
    // Must stay equal to the id registrationById answers to, or the lookups by name and by id
    // would disagree about the table.
    reg->id = 7;
    reg->flags = 0x1 | 0x2;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, u"LOGT");
    ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    return 0;
}

// Goes through registration so that both lookups yield the same record. Another id gives -220 and
// leaves reg untouched.
int registrationById(void* ctx, LONG id, ZE_REGINFO* reg) {
    return id == 7 ? registration(ctx, u"ZEL.LOGT", reg) : -220;
}

// The connection is declared after the database, so it is destroyed first, and the destructor's
// body runs before either while conn is still usable. conn is borrowed from own and must not be
// freed separately.
struct LogEnv {
    db2test::OwnDb db;
    std::unique_ptr<db2test::OwnConn> own;
    _DB_ConnectionRecord* conn = nullptr;

    // Connects as the user and starts the log system. It returns false when the database was not
    // made or DB_log_init fails; err() then has the text.
    bool open(const char* user = "zel", const char* upper = "ZEL") {
        if (!db.ok)
            return false;
        own.reset(new db2test::OwnConn(db, user));
        conn = own->get();
        ZES_wstrcpy(conn->current_user, w(upper).c_str());
        // Set before DB_log_init. The tests find this number again in names such as
        // zel_logdata4242_1 and zel_session4242 and in the session_tag column.
        conn->server_id = 4242;
        // The link stores callbacks under one general function type, so the compiler does not
        // check the signature here. A change to registration's parameters has to match what the
        // library calls.
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(registration);
        conn->server_link.CB_registration_get_by_id =
            reinterpret_cast<DB_ServerCallback>(registrationById);
        return DB_log_init(conn) == 0;
    }
    // Valid only once open() has succeeded; before that conn may still be null.
    DB_LogSystem* sys() { return conn->log_system; }
    // Two tests call DB_log_end themselves, so here it can run for the second time on the same
    // connection. conn is null when open() was never reached or found no database, and then there
    // is nothing to end.
    ~LogEnv() {
        if (conn != nullptr) {
            DB_log_end(conn);
            db_log_release(conn);
            db_free_logfile_config(conn);
        }
    }
    std::string err() const {
        return conn == nullptr ? "" : narrow(conn->xerr.err_msg1) + " " + own->text();
    }
};

// Names ZEL.LOGT as the table. Tests that need another table, or none, overwrite table_name in the
// returned record before they use it.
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
    // The modes as the tests show them: 0 reads, 1 creates a log file or empties one that exists,
    // 2 adds to one that must exist (-43 otherwise), 3 creates and refuses an existing name with
    // -252. Other values give -66.
    _ZE_LogFile r = logRecord(name, DB_LOG_FLAG_TABLE);
    LONG fd = 0;
    int rc = DB_log_open(conn, &r, mode, &fd);
    if (rc != 0)
        return rc;
    rc = DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size()));
    // Closed even when adding failed, since a descriptor left open would make a later delete fail
    // with -253. The error from adding takes precedence over one from closing.
    int close = DB_log_close(conn, fd);
    return rc != 0 ? rc : close;
}

// Every id of a log file, through a reader; -1 in the set on a failure.
Ids readAll(_DB_ConnectionRecord* conn, const char* name) {
    _ZE_LogFile r = logRecord(name, 0);
    // With the table name emptied, the log file is found by its own name alone.
    r.table_name[0] = 0;
    LONG fd = 0;
    // No test keeps the id -1 in a log file, so this result can equal no expected set and the
    // comparison fails visibly.
    if (DB_log_open(conn, &r, 0, &fd) != 0)
        return Ids{-1};
    Ids out;
    LONG buf[150], n = 0;
    int rc = 0;
    size_t returned = 0;
    // 0 means a full batch with more to ask for; -4 is the end, which may still bring ids. For 250
    // ids the calls give 150 with 0, then 100 with -4. An empty log file gives -4 with n at 0, so
    // the loop is not entered and the set stays empty.
    while ((rc = DB_log_get_id_list(conn, fd, 150, buf, &n)) == 0 || (rc == -4 && n > 0)) {
        out.insert(buf, buf + n);
        // Counted apart from the set because a set hides repeats: an id delivered twice makes
        // returned larger than out.size(), and -1 is added below.
        returned += size_t(n);
        if (rc == -4)
            break;
    }
    DB_log_close(conn, fd);
    if (rc != -4 || returned != out.size())
        out.insert(-1);
    return out;
}

// -1 stands both for a log file that is not found and for a count that failed, so it never passes
// for an empty one, which gives 0.
LONG countOf(_DB_ConnectionRecord* conn, const char* name) {
    _ZE_LogFile r;
    if (DB_log_get_by_name(conn, w(name).c_str(), &r) != 0)
        return -1;
    LONG n = -1;
    return DB_log_count(conn, &r, &n) == 0 ? n : -1;
}

// Both ends are included when the step reaches them: range(200, 400, 3) runs 200, 203 and so on to
// 398, which is 67 values.
std::vector<LONG> range(LONG from, LONG to, LONG step = 1) {
    std::vector<LONG> v;
    for (LONG i = from; i <= to; i += step)
        v.push_back(i);
    return v;
}

Ids setOf(const std::vector<LONG>& v) {
    return Ids(v.begin(), v.end());
}

// A macro and not a function, because a failed ASSERT_TRUE returns from the function it stands in
// and must end the test itself. It declares env in the caller's scope, so the database lives until
// that scope closes. The table has ids 1 to 400 with val = id % 7, on which later expectations are
// computed.
#define LOG_ENV(env)                                                                               \
    DB2_NEED_PG();                                                                                 \
    LogEnv env;                                                                                    \
    ASSERT_TRUE(env.db.ok) << env.db.why;                                                          \
    ASSERT_TRUE(                                                                                   \
        env.db.exec("CREATE TABLE zel.logt (objectid integer PRIMARY KEY, val integer); "          \
                    "INSERT INTO zel.logt SELECT i, i % 7 FROM generate_series(1, 400) i; "        \
                    "GRANT ALL ON zel.logt TO PUBLIC"));                                           \
    ASSERT_TRUE(env.open()) << env.err()

struct Storage {
    const char* what;
    // The values for max_standalone and allow_session, and the number of pool tables to make; a
    // pool of 0 skips the pool's set-up.
    int32_t standalone, session, pool;
    LONG flag; // the storage bit the log file gets
    // Where the ids of the first log file must land, which tells a pool table from a standalone
    // one although both carry the same flag.
    const char* table;
};

TEST(Db2LogFiles, EachStorageHoldsFillsCombinesAndPersists) {
    const Storage kStorages[] = {
        {"shared table", 0, 0, 0, 0, "zel.zel_logfile_data"},
        {"standalone tables", 2, 0, 0, DB_LOG_FLAG_STANDALONE, "zel.zel_logdata4242_1"},
        {"session table", 0, 1, 0, DB_LOG_FLAG_SESSION, "zel.zel_session4242"},
        {"pool tables", 2, 0, 3, DB_LOG_FLAG_STANDALONE, "zel.zel_logpool_1"},
    };
    for (const Storage& st : kStorages) {
        SCOPED_TRACE(st.what);
        // Inside the loop, so each storage gets a database of its own; the log file names and
        // table numbers start afresh every round.
        LOG_ENV(env);
        _DB_ConnectionRecord* conn = env.conn;
        if (st.pool > 0) {
            // The pool keeps its tables for sessions it knows alive.
            ASSERT_EQ(DBS_process_information_create(conn, nullptr), 0) << env.err();
            // 4242 is the server_id of conn, so this makes the test's own session count as alive.
            // It has to come after the process table is created and before the pool is used.
            ASSERT_EQ(DBS_pinfo_add(conn, 4242, 4242, 0, u"Linux", u"host-a", 1), 0) << env.err();
            ASSERT_EQ(db_logfile_pool_table_create(conn), 0) << env.err();
            ASSERT_EQ(db_update_logfile_pool(conn, st.pool), 0) << env.err();
        }
        env.sys()->max_standalone = st.standalone;
        env.sys()->allow_session = st.session;

        // 250 ids with 0 and -5 among them: two batches at once, the last
        // 50 at the count.
        _ZE_LogFile a = logRecord("LOGA", DB_LOG_FLAG_TABLE);
        ASSERT_EQ(DB_log_create(conn, &a), 0) << env.err();
        // DB_log_create writes its choice back into the record: the storage bit in flags and the
        // data id under which the ids are stored.
        EXPECT_EQ(a.flags & DB_LOG_STORAGE_BITS, st.flag);
        EXPECT_NE(a.logfile_data_id, 0);
        LONG fd = 0;
        ASSERT_EQ(DB_log_open(conn, &a, 2, &fd), 0) << env.err();
        // The open file's record by its descriptor; descriptor 0 and one
        // that is not open are refused, as is a missing output.
        _ZE_LogFile by_fd;
        std::memset(&by_fd, 0, sizeof by_fd);
        ASSERT_EQ(DB_log_get_by_fdes(conn, fd, &by_fd), 0);
        EXPECT_EQ(by_fd.logfile_id, a.logfile_id);
        EXPECT_EQ(by_fd.logfile_data_id, a.logfile_data_id);
        EXPECT_EQ(DB_log_get_by_fdes(conn, 0, &by_fd), -45);
        EXPECT_EQ(DB_log_get_by_fdes(conn, fd + 1000, &by_fd), -45);
        EXPECT_EQ(DB_log_get_by_fdes(conn, fd, nullptr), -66);
        std::vector<LONG> ids = range(1, 250);
        // The call now gets 252 entries. The count of 250 and the set read back show that 0 and -5
        // were dropped without an error.
        ids.insert(ids.begin() + 10, {0, -5});
        ASSERT_EQ(DB_log_add_id_list(conn, fd, ids.data(), LONG(ids.size())), 0) << env.err();
        // Asked before DB_log_count, because counting writes out the 50 ids still in the buffer
        // and the table would then have 250 rows.
        EXPECT_EQ(env.db.rows("SELECT count(*) FROM " + std::string(st.table)), "200");
        LONG n = 0;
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
        // A descriptor opened for reading refuses writes with -44, the same code a user without
        // rights gets.
        EXPECT_EQ(DB_log_add_id_list(conn, fd, ids.data(), 1), -44);
        DB_log_close(conn, fd);

        // Set operations against plain sets.
        const std::vector<LONG> b_ids = range(200, 400, 3);
        // LOGB does not exist yet, so mode 1 creates it.
        ASSERT_EQ(fill(conn, "LOGB", b_ids, 1), 0) << env.err();
        // A has 250 ids and B 67, of which 17 (200 to 248) are shared. That makes 300 for the
        // union, 17 for the intersection, 233 for A without B and 283 for the symmetric
        // difference.
        const Ids A = setOf(range(1, 250)), B = setOf(b_ids);
        struct Op {
            LONG op;
            const char* result;
        };
        for (Op op : {Op{DB_LOG_UNION, "LOGU"}, Op{DB_LOG_INTERSECTION, "LOGI"},
                      Op{DB_LOG_DIFFERENCE, "LOGD"}, Op{DB_LOG_SYMMETRIC_DIFFERENCE, "LOGS"}}) {
            Ids want;
            // 1 to 400 covers both inputs, so no id of either can be left out of the expected set.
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
            // Removed at once, so that the list by owner further down holds just LOGA and LOGB.
            EXPECT_EQ(DB_log_delete(conn, w(op.result).c_str()), 0) << env.err();
        }
        // In place: the first input becomes the difference.
        LONG count = 0;
        // The result has the name of an input, so the input must be read in full before it is
        // replaced. B without A leaves the 50 ids from 251 to 398.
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
        // Read again by name, so that DB_log_alter gets the stored record with one bit added and
        // nothing else changed.
        ASSERT_EQ(DB_log_get_by_name(conn, u"LOGA", &stored), 0);
        stored.flags |= DB_LOG_FLAG_PERSISTENT;
        ASSERT_EQ(DB_log_alter(conn, &stored), 0) << env.err();
        ASSERT_EQ(DB_log_get_by_name(conn, u"LOGA", &stored), 0);
        // Whatever storage the log file began in, no storage bit may remain: becoming persistent
        // moves the ids into the shared table.
        EXPECT_EQ(stored.flags & (DB_LOG_STORAGE_BITS | DB_LOG_FLAG_PERSISTENT),
                  DB_LOG_FLAG_PERSISTENT);
        EXPECT_EQ(readAll(conn, "LOGA"), A);
        _ZE_LogFile* list = nullptr;
        ASSERT_EQ(DB_log_get_by_owner(conn, u"", &list, &n), 0) << env.err();
        std::set<std::string> names;
        // Listed names can carry qualifiers, so only the part after the last dot is kept. Without
        // a dot, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
        for (LONG i = 0; i < n; ++i)
            names.insert(
                narrow(list[i].logfile_name).substr(narrow(list[i].logfile_name).rfind('.') + 1));
        DB_log_free_list(list);
        EXPECT_EQ(names, (std::set<std::string>{"LOGA", "LOGB"}));
        // Looks at the catalogue row itself. The value is the same for all four storages, because
        // the storage bit is gone once the ids have moved.
        EXPECT_EQ(env.db.rows("SELECT flags FROM zel.zel_logfiles WHERE logfile_name = 'LOGA'"),
                  "3");

        // Copied, sorted, deleted.
        ASSERT_EQ(DB_log_copy(conn, u"LOGA", u"LOGC"), 0) << env.err();
        EXPECT_EQ(readAll(conn, "LOGC"), A);
        // Mode 2 adds to the copy, and all three ids are in it already. Sorting has to remove them
        // as repeats and bring the count back to 250.
        ASSERT_EQ(fill(conn, "LOGC", {5, 5, 7}), 0) << env.err();
        ASSERT_EQ(DB_log_sort(conn, u"LOGC", &n), 0) << env.err();
        EXPECT_EQ(n, 250);
        // Joined on the data id because LOGA's ids lie in the same shared table and would
        // otherwise be counted too.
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
    // Standalone tables are handed out first, so T1 takes the only one and T2 and T3 have to share
    // the session table.
    env.sys()->max_standalone = 1;
    env.sys()->allow_session = 1;
    for (const char* name : {"T1", "T2", "T3"}) {
        _ZE_LogFile r = logRecord(name, DB_LOG_FLAG_TABLE);
        ASSERT_EQ(DB_log_create(conn, &r), 0) << env.err();
    }
    // T2 and T3 overlap in the ids 10 to 20. Counts of 20 and 21 show that each log file sees just
    // its own rows.
    ASSERT_EQ(fill(conn, "T2", range(1, 20)), 0) << env.err();
    ASSERT_EQ(fill(conn, "T3", range(10, 30)), 0) << env.err();
    EXPECT_EQ(countOf(conn, "T2"), 20);
    EXPECT_EQ(countOf(conn, "T3"), 21);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.zel_logfiles WHERE session_tag = 4242"), "3");
    // A deleted log file's table and id go to the next one.
    _ZE_LogFile t1;
    // Fetched before the delete, as the ids could not be looked up by name afterwards.
    ASSERT_EQ(DB_log_get_by_name(conn, u"T1", &t1), 0);
    ASSERT_EQ(DB_log_delete(conn, u"T1"), 0) << env.err();
    _ZE_LogFile t4 = logRecord("T4", DB_LOG_FLAG_TABLE);
    ASSERT_EQ(DB_log_create(conn, &t4), 0) << env.err();
    EXPECT_EQ(t4.logfile_id, t1.logfile_id);
    EXPECT_EQ(env.db.rows("SELECT logfile_name FROM zel.zel_logfiles WHERE logfile_id = " +
                          std::to_string(t1.logfile_id)),
              "T4");
    // Ending the session removes its catalogue rows and drops its tables. LogEnv's destructor will
    // call this again.
    EXPECT_EQ(DB_log_end(conn), 0);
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
    _ZE_LogFile* list = nullptr;
    EXPECT_EQ(DB_log_open(conn, &r, 0, &fd), -43);
    EXPECT_EQ(DB_log_open(conn, &r, 2, &fd), -43);
    // The mode is checked before the name: NOSUCH is missing here too, yet the answer is -66 and
    // not -43.
    EXPECT_EQ(DB_log_open(conn, &r, 4, &fd), -66);
    EXPECT_EQ(DB_log_open(conn, &r, 0, nullptr), -65);
    EXPECT_EQ(DB_log_delete(conn, u"NOSUCH"), -43);
    EXPECT_EQ(DB_log_get_by_name(conn, u"", &r), -66);
    EXPECT_EQ(DB_log_add_id_list(conn, 0, &n, 1), -45);
    // Names and texts that would change a statement.
    for (const char* name : {"ZEL.A'B", "A(B)", "ZEL.\"X\""}) {
        _ZE_LogFile odd = logRecord(name, DB_LOG_FLAG_TABLE);
        EXPECT_EQ(DB_log_create(conn, &odd), -66) << name;
    }
    EXPECT_EQ(DB_log_grant_access(conn, u"ZEL", u"bob TO x"), -66);
    EXPECT_EQ(DB_log_get_by_owner(conn, u"A'B", &list, &n), -66);
    ASSERT_EQ(fill(conn, "Q1", {1}, 3), 0) << env.err();
    r = logRecord("Q1", 0);
    ASSERT_EQ(DB_log_open(conn, &r, 2, &fd), 0);
    // The clause is refused as a whole with -42, not cut at the semicolon; the count below
    // confirms that no row with val 1 was added to Q1 either.
    EXPECT_EQ(DB_log_add_ids_by_query(conn, fd, nullptr, nullptr, u"val = 1; DELETE FROM zel.logt"),
              -42);
    DB_log_close(conn, fd);
    EXPECT_EQ(countOf(conn, "Q1"), 1);
    _ZE_LogFile bad = logRecord("BAD", DB_LOG_FLAG_TABLE);
    ZES_wstrcpy(bad.table_name, u"ZEL.OTHER");
    EXPECT_EQ(DB_log_create(conn, &bad), -220);

    // Open for writing twice; delete while open.
    ASSERT_EQ(fill(conn, "L1", {1, 2, 3}, 3), 0) << env.err();
    EXPECT_EQ(fill(conn, "L1", {4}, 3), -252);
    r = logRecord("L1", 0);
    ASSERT_EQ(DB_log_open(conn, &r, 2, &fd), 0);
    LONG fd2 = 0;
    // There can be one writer at a time. This refusal leaves the first descriptor working, as the
    // adds through fd below show.
    EXPECT_EQ(DB_log_open(conn, &r, 2, &fd2), -46);
    EXPECT_EQ(DB_log_delete(conn, u"L1"), -253);
    // A reader beside the writer sees the writer's buffered ids.
    const LONG more[] = {7, 8};
    // Two ids are far from a full batch, so they are still in the writer's buffer when the reader
    // opens.
    ASSERT_EQ(DB_log_add_id_list(conn, fd, more, 2), 0);
    ASSERT_EQ(DB_log_open(conn, &r, 0, &fd2), 0) << env.err();
    LONG got[10];
    // Room for ten and five ids present: they arrive together with the end code -4, so n has to be
    // looked at even when the call does not return 0.
    EXPECT_EQ(DB_log_get_id_list(conn, fd2, 10, got, &n), -4);
    EXPECT_EQ(Ids(got, got + n), (Ids{1, 2, 3, 7, 8}));
    EXPECT_EQ(DB_log_get_id_list(conn, fd, 10, got, &n), -44);
    DB_log_close(conn, fd2);
    // The writer is closed before alice's attempts, so her -44 comes from missing rights and not
    // from a log file in use (-46 or -253).
    DB_log_close(conn, fd);
    EXPECT_EQ(DB_log_close(conn, fd), -45);

    // Another user may neither write nor delete the log files of zel.
    struct Alice : db2test::OwnConn {
        explicit Alice(const db2test::OwnDb& db) : OwnConn(db, "alice") {}
        ~Alice() {
            DB_log_end(rec);
            db_log_release(rec);
        }
    } alice(env.db);
    ZES_wstrcpy(alice->current_user, u"ALICE");
    alice->server_link = conn->server_link;
    // Has to stay ahead of DB_log_init, since it checks that a connection without a started log
    // system is refused.
    EXPECT_EQ(DB_log_create(alice.get(), &r), -44); // not started
    ASSERT_EQ(DB_log_init(alice.get()), 0);
    // The qualified name puts the log file under ZEL, while alice is the current user. Without the
    // owner it would be her own and allowed.
    _ZE_LogFile theirs = logRecord("ZEL.L2", DB_LOG_FLAG_TABLE);
    EXPECT_EQ(DB_log_create(alice.get(), &theirs), -44);
    r = logRecord("ZEL.L1", 0);
    EXPECT_EQ(DB_log_open(alice.get(), &r, 2, &fd), -44);
    EXPECT_EQ(DB_log_delete(alice.get(), u"ZEL.L1"), -44);
    EXPECT_EQ(DB_log_sort(alice.get(), u"ZEL.L1", &n), -44);
    // The three ids of L1 and the two added while it was open; nothing alice tried has changed
    // them.
    EXPECT_EQ(countOf(conn, "L1"), 5);
}

// A query on the table through a log file: the rows PostgreSQL gives for
// the same condition on the ids.
// A database of the template under a name short enough for the instance
// open (15 characters), with its data source; dropped with the object.
struct ShortDb {
    bool ok = false;
    std::string name;
    ShortDb() {
        db2test::Db2TestDb& db = db2test::Db2TestDb::get();
        // Four letters and the process id: even a seven-digit id gives 11 characters, within the
        // limit of 15. The id also keeps runs at the same time from sharing a database.
        name = "t_lq" + std::to_string(static_cast<long>(getpid()));
        std::string error;
        ok = db2tpl::createFromTemplate(db.host, name, &error);
        if (!ok)
            return;
        db2test::addDataSource(db, name);
    }
    // When creation failed there is neither a database nor a data source to remove. Connections
    // must be closed by now, as PostgreSQL does not drop a database in use unless forced.
    ~ShortDb() {
        if (!ok)
            return;
        db2tpl::dropDatabase(db2test::Db2TestDb::get().host, name);
        db2test::removeDataSource(db2test::Db2TestDb::get(), name);
    }
    bool exec(const std::string& sql) const {
        return db2tpl::execIn(db2test::Db2TestDb::get().host, name, sql);
    }
    std::string rows(const std::string& sql) const {
        // Rows are joined by a blank, which is the separator the test's parsing loop looks for.
        return db2test::rowsIn(db2test::Db2TestDb::get().host, name, sql, " ");
    }
};

TEST(Db2LogFiles, AQueryReadsTheRowsOfItsLogFile) {
    DB2_NEED_PG();
    ShortDb db;
    ASSERT_TRUE(db.ok);
    ASSERT_TRUE(db.exec("CREATE TABLE zel.logt (objectid integer PRIMARY KEY, val integer); "
                        "INSERT INTO zel.logt SELECT i, i % 7 FROM generate_series(1, 400) i; "
                        "ALTER TABLE zel.logt OWNER TO zel; CREATE TABLE "
                        "db2gse.st_spatial_reference_systems (srs_id integer); "
                        "CREATE TABLE db2gse.st_geometry_columns (table_schema varchar(128), "
                        "table_name varchar(128), column_name varchar(128), srs_id integer); "
                        "GRANT USAGE ON SCHEMA db2gse TO PUBLIC; GRANT SELECT ON ALL TABLES IN "
                        "SCHEMA db2gse TO PUBLIC"));
    ZE_ERRLOG log{};
    _DB_ConnectionRecord* conn = nullptr;
    const std::u16string d = w(db.name), p = w(db2test::Db2TestDb::get().password);
    DB_ServerLink link{};
    link.CB_registration_get_by_name = reinterpret_cast<DB_ServerCallback>(registration);
    link.CB_registration_get_by_id = reinterpret_cast<DB_ServerCallback>(registrationById);
    ASSERT_EQ(
        DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &link, 0, &conn, &log), 0);
    conn->server_id = 4242;
    ASSERT_EQ(DB_log_init(conn), 0);
    _DB_StreamRecord* s = nullptr;
    // Cleans up on early returns from a failed ASSERT as well. It holds the address of s because
    // the stream is opened later. The stream goes before the log system and the connection it
    // uses, and all of this happens before ShortDb drops the database, being declared earlier.
    struct Closer {
        _DB_ConnectionRecord* conn;
        _DB_StreamRecord** s;
        ~Closer() {
            if (*s != nullptr) {
                DB_stream_close(*s, 1, 1);
                DB_stream_free_record(*s);
            }
            DB_log_end(conn);
            DB_instance_close(conn);
        }
    } closer{conn, &s};
    DB_STREAM_SPEC spec{};
    spec.max_array_size = 100;
    ASSERT_EQ(DB_stream_init(&s, conn, conn->current_user, "logq", &spec), 0);

    struct Case {
        int32_t standalone;
        const char* where;
    };
    for (const Case& c : {Case{0, "val < 3"}, Case{1, "val < 3"}, Case{1, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.standalone) + " " + (c.where ? c.where : "-"));
        // Set before fill, since storage is chosen when the log file is created: 0 sends it to the
        // shared table, 1 to a standalone table.
        conn->log_system->max_standalone = c.standalone;
        // Removes the log file of the previous case, so that fill creates it in the storage now
        // wanted. The first round finds none, which is why the result is not checked.
        DB_log_delete(conn, u"LOGQ");
        // The odd ids from 1 to 249, 125 in all.
        ASSERT_EQ(fill(conn, "LOGQ", range(1, 250, 2), 1), 0);
        _ZE_LogFile lf;
        ASSERT_EQ(DB_log_get_by_name(conn, u"LOGQ", &lf), 0);
        EXPECT_EQ(lf.flags & DB_LOG_FLAG_STANDALONE, c.standalone ? DB_LOG_FLAG_STANDALONE : 0);

        // The rows of the table's query under a where clause, through the
        // log file or not.
        auto rowsOf = [&](const std::u16string& where, _ZE_LogFile* through) {
            Ids got;
            _ZE_QueryInfo info;
            ZES_initialize_queryinfo(&info);
            EXPECT_EQ(ZES_construct_alloc(1, &info.construct), 0);
            ZES_wstrcpy(info.construct->tables[0], u"ZEL.LOGT");
            if (!where.empty()) {
                info.construct->where =
                    static_cast<WCHAR*>(ZES_calloc(where.size() + 1, sizeof(WCHAR)));
                ZES_wstrcpy(info.construct->where, where.c_str());
            }
            EXPECT_EQ(ZES_allocate_wstring_array(&info.columns, 1, ZE_QUERYINFO_COLUMN_UNITS), 0);
            info.num_columns = 1;
            ZES_wstrcpy(info.columns[0], u"OBJECTID");
            const int rc = DB_stream_init_query_layer(s, &info, nullptr, through, nullptr);
            EXPECT_EQ(rc, 0) << narrow(conn->xerr.err_msg1);
            // Cleared before rc is looked at, so a failed start does not leak the query
            // description.
            ZES_queryinfo_clear(&info);
            if (rc != 0)
                return got;
            SHORT n = 0;
            ZE_COLUMN_DEFW* defs = nullptr;
            EXPECT_EQ(DB_stream_describe_sql(s, nullptr, &n, &defs, nullptr), 0);
            // The column definitions belong to the caller after the call; only the describe step
            // itself matters here.
            std::free(defs);
            EXPECT_EQ(DB_stream_execute_query(s, 0, 0, nullptr, nullptr), 0)
                << narrow(conn->xerr.err_msg1);
            SHORT ind[1];
            // The loop has no step of its own: each fetch stores the next id, and the first result
            // other than 0 ends it. A fetch error ends it too, and then shows up as missing ids.
            for (LONG id = 0; DB_stream_fetch_row(s, 0, nullptr, ind, nullptr, &id) == 0;)
                got.insert(id);
            // Closed but not freed, because the next call of rowsOf runs its query on the same
            // stream.
            DB_stream_close(s, 0, 1);
            return got;
        };
        const std::u16string where = c.where != nullptr ? w(c.where) : std::u16string();
        const Ids got = rowsOf(where, &lf);
        // The condition the server joins to a query's where clause keeps the
        // same rows.
        WCHAR* condition = nullptr;
        ASSERT_EQ(db_log_make_query_condition(conn, &lf, u"OBJECTID", &condition), 0);
        // The parentheses keep a clause with OR whole, since AND binds tighter. Without a clause
        // the condition stands alone, with no AND before it.
        const std::u16string joined =
            where.empty() ? std::u16string(condition) : u"(" + where + u") AND " + condition;
        std::free(condition);
        // No log file is handed over this time, so the restriction can come only from the joined
        // text.
        EXPECT_EQ(rowsOf(joined, nullptr), got);
        Ids want;
        // The odd ids up to 250 are spelled out as arithmetic, so the expected rows do not depend
        // on any log-file code.
        const std::string pg =
            db.rows(std::string("SELECT objectid FROM zel.logt WHERE ") +
                    (c.where ? c.where : "true") + " AND objectid % 2 = 1 AND objectid <= 250");
        // Splits text such as "1 7 9". After the last number find gives npos, substr takes the
        // rest and at moves to the end, which stops the loop; an empty text never enters it.
        for (size_t at = 0; at < pg.size();) {
            const size_t end = pg.find(' ', at);
            want.insert(std::stol(pg.substr(at, end - at)));
            at = end == std::string::npos ? pg.size() : end + 1;
        }
        EXPECT_EQ(got, want);
        // Two empty sets would be equal as well, so the comparison proves something only if rows
        // are expected.
        EXPECT_FALSE(want.empty());
    }
}

TEST(Db2LogFiles, NamesParseAtTheirPreferredSeparator) {
    // Parsing needs just the current user and database, so a zeroed record takes the place of a
    // connection. It comes from calloc and is released with free.
    _DB_ConnectionRecord* conn =
        static_cast<_DB_ConnectionRecord*>(std::calloc(1, sizeof(_DB_ConnectionRecord)));
    ZES_wstrcpy(conn->current_user, u"ZEL");
    ZES_wstrcpy(conn->current_database, u"GIS");
    struct Case {
        const char16_t* text;
        const char *database, *owner, *name;
    };
    // A bar, backslash or comma splits off the name ahead of a dot: ALICE.X|LOG1 gives LOG1, and
    // ALICE.X is then split into database and owner. Missing parts come from the connection, and
    // results are in capitals.
    for (const Case& c :
         {Case{u"ALICE|LOG1", "GIS", "ALICE", "LOG1"}, Case{u"ALICE.X|LOG1", "ALICE", "X", "LOG1"},
          Case{u"bob\\log2", "GIS", "BOB", "LOG2"}, Case{u"a.b,c", "A", "B", "C"},
          Case{u"log3", "GIS", "ZEL", "LOG3"}}) {
        db2log::Name n;
        ASSERT_EQ(db2log::parseName(conn, c.text, nullptr, &n), 0) << narrow(c.text);
        EXPECT_EQ(narrow(n.database), c.database) << narrow(c.text);
        EXPECT_EQ(narrow(n.owner), c.owner) << narrow(c.text);
        EXPECT_EQ(narrow(n.name), c.name) << narrow(c.text);
    }
    db2log::Name n;
    EXPECT_EQ(db2log::parseName(conn, nullptr, nullptr, &n), -66);
    std::free(conn);
}

// Tables beyond the size go unless a live session holds them; missing ones
// are made.
TEST(Db2LogFiles, ThePoolFollowsItsSize) {
    LOG_ENV(env);
    _DB_ConnectionRecord* conn = env.conn;
    ASSERT_EQ(DBS_process_information_create(conn, nullptr), 0) << env.err();
    ASSERT_EQ(DBS_pinfo_add(conn, 4242, 4242, 0, u"Linux", u"host-a", 1), 0) << env.err();
    const std::string tables = "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM "
                               "pg_tables WHERE tablename LIKE 'zel_logpool_%'";
    // A table nobody holds has a null zel_id, shown as 0, so "1:0" is table 1, free.
    const std::string registry =
        "SELECT string_agg(table_id || ':' || coalesce(zel_id, 0), ',' ORDER BY table_id) FROM "
        "zel.zel_logfile_pool";
    ASSERT_EQ(db_update_logfile_pool(conn, 5), 0) << env.err();
    EXPECT_EQ(env.db.rows(tables),
              "zel_logpool_1,zel_logpool_2,zel_logpool_3,zel_logpool_4,zel_logpool_5");
    // Marks table 5 as held by session 4242, which was registered as alive above.
    ASSERT_TRUE(env.db.exec("UPDATE zel.zel_logfile_pool SET zel_id = 4242 WHERE table_id = 5"));
    // Shrinking from 5 to 3 would remove tables 4 and 5. Only 4 goes, so four tables remain, one
    // more than the size asked for.
    ASSERT_EQ(db_update_logfile_pool(conn, 3), 0) << env.err();
    EXPECT_EQ(env.db.rows(tables), "zel_logpool_1,zel_logpool_2,zel_logpool_3,zel_logpool_5");
    EXPECT_EQ(env.db.rows(registry), "1:0,2:0,3:0,5:4242");
    // A holder that is gone keeps nothing.
    ASSERT_TRUE(env.db.exec("UPDATE zel.zel_logfile_pool SET zel_id = 999 WHERE table_id = 5"));
    ASSERT_EQ(db_update_logfile_pool(conn, 0), 0) << env.err();
    // string_agg over no rows is null, which arrives here as an empty text.
    EXPECT_EQ(env.db.rows(tables), "");
    EXPECT_EQ(env.db.rows(registry), "");
}

// Answers that no session exists, whatever id is asked for, so that a session looks gone without
// being ended.
int noSession(void*, LONG, void** info) {
    *info = nullptr;
    return -1;
}

TEST(Db2LogFiles, TruncationsPurgesGrantsAndSessionsThatAreGone) {
    LOG_ENV(env);
    _DB_ConnectionRecord* conn = env.conn;
    const std::string data = "SELECT count(*) FROM zel.zel_logfile_data";
    // Deferred: a fresh data id, the old rows wait for the purge.
    _ZE_LogFile p = logRecord("KEEP", DB_LOG_FLAG_TABLE | DB_LOG_FLAG_PERSISTENT);
    ASSERT_EQ(DB_log_create(conn, &p), 0) << env.err();
    ASSERT_EQ(fill(conn, "KEEP", range(1, 10)), 0) << env.err();
    // Mode 1 empties the log file first. The ten old rows stay in the table under the old data id
    // beside the five new ones, hence 15.
    ASSERT_EQ(fill(conn, "KEEP", range(21, 25), 1), 0) << env.err();
    _ZE_LogFile now;
    ASSERT_EQ(DB_log_get_by_name(conn, u"KEEP", &now), 0);
    EXPECT_NE(now.logfile_data_id, p.logfile_data_id);
    EXPECT_EQ(readAll(conn, "KEEP"), setOf(range(21, 25)));
    EXPECT_EQ(env.db.rows(data), "15");
    ASSERT_EQ(db_log_purge_deleted_data(conn, u""), 0) << env.err();
    EXPECT_EQ(env.db.rows(data), "5");
    // Immediate: the rows go at once, the data id stays.
    _ZE_LogFile q = logRecord("NOW", DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE);
    ASSERT_EQ(DB_log_create(conn, &q), 0) << env.err();
    ASSERT_EQ(fill(conn, "NOW", range(1, 10)), 0) << env.err();
    // fill's own record does not ask for immediate deletion, so the flag stored when NOW was
    // created decides. KEEP's 5 rows and these 2 make the 7 below.
    ASSERT_EQ(fill(conn, "NOW", {3, 4}, 1), 0) << env.err();
    ASSERT_EQ(DB_log_get_by_name(conn, u"NOW", &now), 0);
    EXPECT_EQ(now.logfile_data_id, q.logfile_data_id);
    EXPECT_EQ(env.db.rows(data), "7");
    // Deleted ids leave the log file.
    _ZE_LogFile r = logRecord("NOW", 0);
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(conn, &r, 2, &fd), 0);
    // 99 is not in the log file, and deleting it is no error.
    const LONG gone[] = {4, 99};
    ASSERT_EQ(DB_log_delete_id_list(conn, fd, gone, 2), 0) << env.err();
    ASSERT_EQ(DB_log_close(conn, fd), 0) << env.err();
    EXPECT_EQ(readAll(conn, "NOW"), setOf({3}));

    // The log files of the table.
    _ZE_LogFile* list = nullptr;
    LONG n = 0;
    ASSERT_EQ(DB_log_get_by_table(conn, u"", u"ZEL.LOGT", &list, &n), 0) << env.err();
    EXPECT_EQ(n, 2);
    DB_log_free_list(list);
    // An empty owner is accepted in the call above, but an empty table name is not.
    EXPECT_EQ(DB_log_get_by_table(conn, u"", u"", &list, &n), -66);

    // Another user reads them once granted.
    const std::string may = "SELECT has_table_privilege('alice', 'zel.zel_logfiles', 'SELECT')";
    ASSERT_EQ(DB_log_grant_access(conn, u"ZEL", u"alice"), 0) << env.err();
    EXPECT_EQ(env.db.rows(may), "t");
    ASSERT_EQ(DB_log_revoke_access(conn, u"ZEL", u"alice"), 0) << env.err();
    EXPECT_EQ(env.db.rows(may + " AND NOT has_table_privilege('public', 'zel.zel_logfiles', "
                                "'SELECT')"),
              "f");

    // A temporary log file of a session that is gone goes at the next start.
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.zel_logfiles WHERE session_tag = 4242"), "1");
    db2test::OwnConn other(env.db);
    ZES_wstrcpy(other->current_user, u"ZEL");
    // A number other than 4242, so that NOW belongs to a different session than the one now
    // starting.
    other->server_id = 5555;
    other->server_link = conn->server_link;
    // Must be in place before DB_log_init, which is where sessions are asked about. Only this copy
    // of the link changes; conn keeps its own callbacks.
    other->server_link.CB_proc_info_get_by_id = reinterpret_cast<DB_ServerCallback>(noSession);
    ASSERT_EQ(DB_log_init(other.get()), 0);
    EXPECT_EQ(env.db.rows("SELECT logfile_name FROM zel.zel_logfiles"), "KEEP");
    // The ids deleted from it wait for the end of a session that keeps every
    // log file in the shared table.
    EXPECT_EQ(env.db.rows(data), "6");
    DB_log_end(other.get());
    db_log_release(other.get());
    EXPECT_EQ(env.db.rows(data), "5");
}

// With SESSION_TEMP_TABLE "1" the session's tables are its own: no
// catalogue rows, ids counting down from the largest integer.
TEST(Db2LogFiles, TemporarySessionTablesStayOutOfTheCatalogue) {
    LOG_ENV(env);
    _DB_ConnectionRecord* conn = env.conn;
    // The log system was started before this table existed, so the setting is read later than
    // DB_log_init. It must be here before the first log file is created.
    ASSERT_TRUE(env.db.exec("CREATE TABLE zel.dbtune (keyword varchar(32) NOT NULL, "
                            "parameter_name varchar(32) NOT NULL, config_string varchar(2048)); "
                            "INSERT INTO zel.dbtune VALUES ('LOGFILE_DEFAULTS', "
                            "'SESSION_TEMP_TABLE', '1'); GRANT SELECT ON zel.dbtune TO PUBLIC"));
    env.sys()->max_standalone = 2;
    env.sys()->allow_session = 1;
    // Two standalone tables are allowed, so the third log file falls to the session table.
    const LONG kStorage[] = {DB_LOG_FLAG_STANDALONE, DB_LOG_FLAG_STANDALONE, DB_LOG_FLAG_SESSION};
    const char* kNames[] = {"S1", "S2", "S3"};
    for (int i = 0; i < 3; ++i) {
        _ZE_LogFile r = logRecord(kNames[i], DB_LOG_FLAG_TABLE);
        ASSERT_EQ(DB_log_create(conn, &r), 0) << env.err();
        EXPECT_EQ(r.flags & DB_LOG_STORAGE_BITS, kStorage[i] | DB_LOG_FLAG_TEMP_TABLE) << i;
        // The ids are 2147483646, 2147483645 and 2147483644, starting one below the largest 32-bit
        // integer.
        EXPECT_EQ(r.logfile_id, 2147483646 - i);
    }
    // The catalogue table has not even been created, as none of the three log files needed a row
    // in it.
    EXPECT_EQ(env.db.rows("SELECT to_regclass('zel.zel_logfiles') IS NULL"), "t");
    EXPECT_EQ(env.db.rows("SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables "
                          "WHERE tablename LIKE 'zel_logdata%' OR tablename LIKE 'zel_session%'"),
              "zel_logdata4242_1,zel_logdata4242_2,zel_session4242");

    // Filled by a query: PostgreSQL's rows of the same condition.
    _ZE_LogFile r = logRecord("S3", 0);
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(conn, &r, 1, &fd), 0) << env.err();
    ASSERT_EQ(DB_log_add_ids_by_query(conn, fd, nullptr, nullptr, u"val = 3"), 0) << env.err();
    ASSERT_EQ(DB_log_close(conn, fd), 0);
    // val is the id modulo 7, so the ids are 3, 10, 17 and so on to 395, 57 in all.
    Ids want;
    for (LONG i = 1; i <= 400; ++i)
        if (i % 7 == 3)
            want.insert(i);
    EXPECT_EQ(readAll(conn, "S3"), want);

    // Made persistent: a catalogue row in the shared table with the same ids.
    _ZE_LogFile s3;
    ASSERT_EQ(DB_log_get_by_name(conn, u"S3", &s3), 0);
    s3.flags |= DB_LOG_FLAG_PERSISTENT;
    ASSERT_EQ(DB_log_alter(conn, &s3), 0) << env.err();
    // The row for S3 is the only one; S1 and S2 stay out of the catalogue.
    EXPECT_EQ(env.db.rows("SELECT logfile_name, flags FROM zel.zel_logfiles"), "S3|3");
    EXPECT_EQ(readAll(conn, "S3"), want);

    // Drops the session's tables, but the ids of the persistent S3 are in the shared table by now
    // and have to survive, which the last check confirms.
    ASSERT_EQ(DB_log_end(conn), 0);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'zel_logdata%' "
                          "OR tablename LIKE 'zel_session%'"),
              "0");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.zel_logfile_data"),
              std::to_string(want.size()));
}

} // namespace

// Rows found by their UUIDs: the found rows' ids go into a new log file of
// the table, each value that matches no row is flagged (its own bit, none
// beyond the last value), a value asked twice is found twice.
TEST(Db2LogFiles, RowsFoundByUuidFillALogFileAndTheOthersAreFlagged) {
    LOG_ENV(env);
    // Derives each uid from the row's id, so id 7 has {00000007-0000-0000-0000-000000000000}, 38
    // characters. The uuid lambda below must build exactly the same text.
    ASSERT_TRUE(env.db.exec("ALTER TABLE zel.logt ADD uid varchar(38); UPDATE zel.logt SET uid = "
                            "'{' || lpad(objectid::text, 8, '0') || '-0000-0000-0000-"
                            "000000000000}'"));
    auto uuid = [](LONG id) {
        char text[64];
        std::snprintf(text, sizeof text, "{%08ld-0000-0000-0000-000000000000}",
                      static_cast<long>(id));
        return w(text);
    };
    struct Asked {
        LONG id;
        bool absent;
    };
    std::vector<Asked> asked;
    // Every fifth value is 5005 to 5040, beyond the table's last id of 400. The others are
    // multiples of 7 up to 273, so 32 rows are found and 8 values are not.
    for (LONG i = 1; i <= 40; ++i)
        asked.push_back({i % 5 == 0 ? 5000 + i : 7 * i, i % 5 == 0});
    asked.push_back({7, false});
    std::vector<std::u16string> texts;
    for (const Asked& a : asked)
        texts.push_back(uuid(a.id));
    // These pointers borrow from texts, so they are taken only after that vector is complete;
    // growing it could move the strings.
    std::vector<const WCHAR*> values;
    for (const auto& t : texts)
        values.push_back(t.c_str());
    ZE_REGINFO reg;
    ASSERT_EQ(registration(nullptr, u"ZEL.LOGT", &reg), 0);
    // Starts with all bits set, so the call has to clear the bits of the found values as well as
    // set those of the absent ones. 41 values need two words.
    ULONG bits[2] = {0xffffffffu, 0xffffffffu};
    _ZE_LogFile found;
    std::memset(&found, 0, sizeof found);
    ASSERT_EQ(DB_stream_query_rowid_by_uuid(env.conn, &reg, u"UID", values.data(),
                                            LONG(values.size()), bits, &found),
              0)
        << env.err();
    Ids want;
    for (size_t i = 0; i < asked.size(); ++i) {
        // Value i has bit i % 32 of word i / 32: the value 5035 is at index 34, so it is bit 2 of
        // the second word.
        EXPECT_EQ((bits[i / 32] >> (i % 32)) & 1u, asked[i].absent ? 1u : 0u) << i;
        if (!asked[i].absent)
            want.insert(asked[i].id);
    }
    // The second word uses 9 bits for the values 32 to 40; the rest must have been cleared.
    EXPECT_EQ(bits[1] >> (asked.size() - 32), 0u);
    EXPECT_EQ(narrow(found.table_name), "ZEL.LOGT");
    // 7 was asked for twice but may be in the log file once, since readAll adds -1 when an id
    // repeats.
    EXPECT_EQ(readAll(env.conn, narrow(found.logfile_name).c_str()), want);
    // The session table is gone; a column that is not a name is refused.
    EXPECT_EQ(DB_stream_query_rowid_by_uuid(env.conn, &reg, u"UID; DROP TABLE zel.logt",
                                            values.data(), 1, bits, &found),
              DB_check_identifier(env.conn, u"UID; DROP TABLE zel.logt"));
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.logt"), "400");
}

// A log file filled by a query in a state: the multiversion table T9 read
// through its version filter in each state of the tree, with the FROM
// text, without it (the log file's table), a where clause naming the table
// and the filter's markers bound before the statement's own; the ids are
// those of a walk of the state's lineage over the same adds and deletes
// tables.
TEST(Db2LogFiles, AQueryInAStateAddsTheIdsOfTheStatesRows) {
    LOG_ENV(env);
    // T9 rows 1-6 (val id * 10); row 2 changed in state 1, row 7 added and
    // row 4 deleted in state 2, row 3 changed in state 3, row 5 deleted in
    // state 4.
    ASSERT_TRUE(env.db.exec(
        "CREATE TABLE zel.state_lineages (lineage_name bigint NOT NULL, lineage_id bigint NOT "
        "NULL); INSERT INTO zel.state_lineages VALUES " +
        db2test::treeLineageRows() +
        "; CREATE TABLE zel.t9 (objectid integer PRIMARY KEY, val integer); "
        "INSERT INTO zel.t9 SELECT i, i * 10 FROM generate_series(1, 6) i; "
        "CREATE TABLE zel.a9 (objectid integer, val integer, zel_state_id bigint); "
        "CREATE TABLE zel.d9 (zel_deletes_row_id integer, zel_state_id bigint, deleted_at "
        "bigint); INSERT INTO zel.a9 VALUES (2, 21, 1), (7, 70, 2), (3, 33, 3); "
        "INSERT INTO zel.d9 VALUES (2, 0, 1), (4, 0, 2), (3, 0, 3), (5, 0, 4); "
        "GRANT ALL ON ALL TABLES IN SCHEMA zel TO PUBLIC"));
    _DB_ConnectionRecord* conn = env.conn;
    // Replaces the callbacks LogEnv installed, which know only ZEL.LOGT, before any log file on T9
    // is opened.
    conn->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(db2test::treeTableRegistration);
    conn->server_link.CB_registration_get_by_id =
        reinterpret_cast<DB_ServerCallback>(db2test::treeTableRegistrationById);
    // The filters' column lists come through the layers cache.
    struct CacheEnder {
        _DB_ConnectionRecord* conn;
        ~CacheEnder() { db_free_layers_cache(conn); }
    } cache_ender{conn};
    struct Case {
        const char* label;
        const WCHAR* from;
        const WCHAR* where;
        const char* pg_where; // over the walk's rows
    };
    const Case cases[] = {
        {"the FROM text", u"ZEL.T9", u"T9.VAL >= 30", "val >= 30"},
        {"the log file's table", nullptr, u"VAL < 40", "val < 40"},
        {"the table's full name in the clause", u" ZEL.T9 ", u"ZEL.T9.VAL <> 21", "val <> 21"},
        {"no clause", u"ZEL.T9", nullptr, "true"},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (int64_t state : {0, 1, 2, 3, 4, 5}) {
            for (bool markers : {false, true}) {
                SCOPED_TRACE(std::string(c.label) + ", state " + std::to_string(state) +
                             (markers ? ", markers" : ", literal"));
                db2test::TreeSelection v(conn, state, markers);
                // Four cases, six states and both marker settings give 48 log files, V1 to V48, so
                // no round reads ids left by another.
                const std::string name = "V" + std::to_string(++n);
                _ZE_LogFile r = logRecord(name.c_str(), 0);
                ZES_wstrcpy(r.table_name, u"ZEL.T9");
                LONG fd = 0;
                ASSERT_EQ(DB_log_open(conn, &r, 1, &fd), 0) << env.err();
                ASSERT_EQ(db_log_add_user_ids_by_query(conn, fd, nullptr, nullptr, c.from, c.where,
                                                       &v.sel),
                          0)
                    << env.err();
                ASSERT_EQ(DB_log_close(conn, fd), 0);
                // Begins with the base state 0, so a 0 among the ancestors is skipped and the
                // state itself is appended last. State 0 gives just "0".
                std::string lineage = "0";
                for (int64_t a : db2test::treeAncestors(state))
                    if (a != 0)
                        lineage += "," + std::to_string(a);
                if (state != 0)
                    lineage += "," + std::to_string(state);
                // Takes base rows not removed within the lineage, plus added rows of the lineage
                // whose own version was not removed there. For the lineage 0,1 that is base rows
                // 1, 3, 4, 5 and 6 and the new row 2 with val 21, so "val >= 30" leaves 3 to 6.
                const std::string walk =
                    "(SELECT b.objectid, b.val FROM zel.t9 b WHERE NOT EXISTS (SELECT 1 FROM "
                    "zel.d9 x WHERE x.zel_deletes_row_id = b.objectid AND x.zel_state_id = 0 "
                    "AND x.deleted_at IN (" +
                    lineage +
                    ")) UNION ALL SELECT v.objectid, v.val FROM zel.a9 v WHERE v.zel_state_id "
                    "IN (" +
                    lineage +
                    ") AND NOT EXISTS (SELECT 1 FROM zel.d9 x WHERE x.zel_deletes_row_id = "
                    "v.objectid AND x.zel_state_id = v.zel_state_id AND x.deleted_at IN (" +
                    lineage + ")))";
                // coalesce turns the null of an empty result into an empty text, so the loop below
                // leaves the expected set empty instead of parsing a null.
                const std::string got = env.db.rows(
                    "SELECT coalesce(string_agg(objectid::text, ',' ORDER BY objectid), '') FROM " +
                    walk + " w WHERE " + c.pg_where);
                Ids want;
                for (size_t at = 0; at < got.size();) {
                    size_t comma = got.find(',', at);
                    if (comma == std::string::npos)
                        comma = got.size();
                    want.insert(std::stol(got.substr(at, comma - at)));
                    at = comma + 1;
                }
                EXPECT_EQ(readAll(conn, name.c_str()), want);
            }
        }
    }
    // In a state the FROM text is a list of tables; anything else, or a
    // clause that is more than one fragment, is refused before any SQL.
    db2test::TreeSelection v(conn, 2, true);
    _ZE_LogFile r = logRecord("VBAD", 0);
    ZES_wstrcpy(r.table_name, u"ZEL.T9");
    LONG fd = 0;
    ASSERT_EQ(DB_log_open(conn, &r, 1, &fd), 0) << env.err();
    // A join, a list ending in a comma and a subquery: none is a plain list of table names.
    for (const WCHAR* from : {u"ZEL.T9 JOIN zel.logt ON 1 = 1", u"ZEL.T9,", u"(SELECT 1) x"})
        EXPECT_EQ(db_log_add_user_ids_by_query(conn, fd, nullptr, nullptr, from, nullptr, &v.sel),
                  -42)
            << narrow(from);
    EXPECT_EQ(db_log_add_user_ids_by_query(conn, fd, nullptr, nullptr, u"ZEL.T9",
                                           u"1 = 1; DELETE FROM zel.t9", &v.sel),
              -42);
    ASSERT_EQ(DB_log_close(conn, fd), 0);
    // The refused calls added nothing, and the descriptor still closed normally after them.
    EXPECT_EQ(readAll(conn, "VBAD"), Ids{});
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.t9"), "6");
}
