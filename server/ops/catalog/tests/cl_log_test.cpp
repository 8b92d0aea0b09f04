// Log files through the client's ZE_log_ calls over the listener and a
// server on the cluster: a log file made from a description and filled
// with 250 ids, combined with a temporary one (every result checked against
// a plain set), used as a query's constraint (the rows returned are exactly
// its ids), listed, described, made persistent and deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "SvLoopServer.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelcoordref.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zellayerapi.h"
#include "zellogapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"
#include "zelwstr.h"

namespace {

class ClLog : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.zel_logfiles, zel.zel_logfile_data"));
        ASSERT_TRUE(zelclient::raw("DROP SEQUENCE IF EXISTS zel.zel_logfile_lid_gen"));
        ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_log_rows"));
        ASSERT_TRUE(
            zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_LOG_ROWS'"));
        ASSERT_EQ(run(u"CREATE TABLE cl_log_rows (id NUMBER(10) NOT NULL, name VARCHAR2(40))"), 0);
        ASSERT_TRUE(zelclient::raw("INSERT INTO zel.cl_log_rows SELECT i, 'row ' || i FROM "
                                   "generate_series(1, 400) AS i"));
        ASSERT_TRUE(zelclient::raw(zelclient::registryInsert("CL_LOG_ROWS", "ID", 1)));
    }
    void TearDown() override {
        ClStreamFixture::TearDown();
        if (zelclient::instanceOk()) {
            EXPECT_TRUE(
                zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_LOG_ROWS'"));
        }
    }

    // A description of a log file of the rows table.
    ZE_LOGINFO describe(const char16_t* name, bool persistent) {
        ZE_LOGINFO l = nullptr;
        EXPECT_EQ(ZE_loginfo_create(&l), 0);
        EXPECT_EQ(ZE_loginfo_set_nameW(l, name), 0);
        EXPECT_EQ(ZE_loginfo_set_target_objectW(l, 1, u"CL_LOG_ROWS", nullptr), 0);
        EXPECT_EQ(ZE_loginfo_set_persistence(l, persistent ? 1 : 0), 0);
        return l;
    }

    // Every id of a log file, read back in batches of 70.
    std::set<LONG> idsOf(const char16_t* name) {
        ZE_LOGINFO l = describe(name, false);
        ZE_LOG fd = 0;
        EXPECT_EQ(ZE_log_open_log(c_, l, 0, &fd), 0);
        std::set<LONG> out;
        LONG buf[70];
        int rc = 0;
        do {
            LONG n = -1;
            rc = ZE_log_get_id_list(c_, fd, 70, &n, buf);
            EXPECT_TRUE(rc == 0 || rc == -4) << rc;
            out.insert(buf, buf + n);
        } while (rc == 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        ZE_loginfo_free(l);
        return out;
    }

    // The ids of the rows a query through the log file returns.
    std::vector<LONG> rowsThrough(const char16_t* log, const char16_t* where) {
        ZE_QUERYINFO qi = nullptr;
        EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR c1[] = u"NAME";
        WCHAR* cols[] = {c0, c1};
        WCHAR t0[] = u"CL_LOG_ROWS";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 2, cols), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        if (where != nullptr) {
            EXPECT_EQ(ZE_queryinfo_set_where_clauseW(qi, where), 0);
        }
        EXPECT_EQ(ZE_queryinfo_set_logfileW(qi, log), 0);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        std::vector<LONG> ids;
        int rc = ZE_stream_query_with_info(s, qi);
        EXPECT_EQ(rc, 0);
        if (rc == 0) {
            EXPECT_EQ(ZE_stream_execute(s), 0);
            while ((rc = ZE_stream_fetch(s)) == 0) {
                LONG id = 0;
                WCHAR name[41] = {0};
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                EXPECT_EQ(ZE_stream_get_stringW(s, 2, name), 0);
                const std::string digits = std::to_string(id);
                EXPECT_EQ(std::u16string(name),
                          u"row " + std::u16string(digits.begin(), digits.end()));
                ids.push_back(id);
            }
            EXPECT_EQ(rc, -4);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_queryinfo_free(qi);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

std::vector<LONG> sorted(const std::set<LONG>& s) {
    return std::vector<LONG>(s.begin(), s.end());
}

} // namespace

TEST_F(ClLog, AFileOf250IdsCombinesQueriesListsAndGoes) {
    // A persistent log file from a description, filled with 250 ids.
    ZE_LOGINFO a = describe(u"CL_LOG_A", true);
    ASSERT_EQ(ZE_log_create(c_, a), 0);
    LONG id = 0;
    EXPECT_EQ(ZE_loginfo_get_id(a, &id), 0);
    EXPECT_GT(id, 0);
    WCHAR name[226] = {0};
    EXPECT_EQ(ZE_loginfo_get_nameW(a, name), 0);
    EXPECT_EQ(std::u16string(name), zelproduct::listed(u"ZEL.CL_LOG_A"));
    std::vector<LONG> ids;
    std::set<LONG> sa;
    for (LONG i = 0; i < 250; ++i) {
        ids.push_back(1 + (i * 13) % 390);
        sa.insert(ids.back());
    }
    ZE_LOG fd = 0;
    ASSERT_EQ(ZE_log_open_log(c_, a, 2, &fd), 0);
    ASSERT_EQ(ZE_log_add_id_list(c_, fd, static_cast<LONG>(ids.size()), ids.data()), 0);
    EXPECT_EQ(ZE_log_count(c_, fd), static_cast<int>(sa.size()));
    ZE_LOGINFO open = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&open), 0);
    EXPECT_EQ(ZE_log_get_open_log_info(c_, fd, open), 0);
    EXPECT_EQ(ZE_loginfo_get_id(open, &id), 0);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_log_count_ids(c_, a), static_cast<int>(sa.size()));
    EXPECT_EQ(idsOf(u"CL_LOG_A"), sa);

    // A temporary one opened by description in mode 1, filled id by id.
    ZE_LOGINFO b = describe(u"CL_LOG_B", false);
    std::set<LONG> sb;
    ASSERT_EQ(ZE_log_open_log(c_, b, 1, &fd), 0);
    for (LONG i = 200; i < 330; ++i) {
        ASSERT_EQ(ZE_log_add_id(c_, fd, i), 0);
        sb.insert(i);
    }
    EXPECT_EQ(ZE_log_add_id(c_, fd, 0), -22);
    EXPECT_EQ(ZE_log_close(c_, fd), 0);
    EXPECT_EQ(ZE_loginfo_is_persistent(b), 0);

    const struct {
        LONG op;
        const char16_t* name;
    } ops[] = {{ZE_LOG_INTERSECTION, u"CL_LOG_AND"},
               {ZE_LOG_UNION, u"CL_LOG_OR"},
               {ZE_LOG_DIFFERENCE, u"CL_LOG_MINUS"},
               {ZE_LOG_SYMMETRIC_DIFFERENCE, u"CL_LOG_XOR"}};
    for (const auto& o : ops) {
        SCOPED_TRACE(o.op);
        std::set<LONG> want;
        for (LONG i = 1; i <= 400; ++i) {
            const bool x = sa.count(i) != 0, y = sb.count(i) != 0;
            if ((o.op == 1 && x && y) || (o.op == 2 && (x || y)) || (o.op == 3 && x && !y) ||
                (o.op == 4 && x != y))
                want.insert(i);
        }
        // The combination answers the number of its ids.
        EXPECT_EQ(ZE_log_combineW(c_, u"CL_LOG_A", u"CL_LOG_B", o.name, o.op),
                  static_cast<int>(want.size()));
        EXPECT_EQ(idsOf(o.name), want);
        // A query through the log file returns exactly its rows.
        EXPECT_EQ(rowsThrough(o.name, nullptr), sorted(want));
    }
    // The where clause and the log file both hold.
    std::set<LONG> low;
    for (LONG i : sa)
        if (i < 100)
            low.insert(i);
    EXPECT_EQ(rowsThrough(u"CL_LOG_A", u"ID < 100"), sorted(low));

    // Listed by owner and by table, described by name. The DB2 layer names
    // a log file of its session with the database in front and a row of the
    // catalogue without: the owner and name are compared.
    auto ownerAndName = [](const std::u16string& n) {
        const size_t first = n.find(u'.');
        return first != std::u16string::npos && n.find(u'.', first + 1) != std::u16string::npos
                   ? n.substr(first + 1)
                   : n;
    };
    ZE_LOGINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_log_get_by_ownerW(c_, nullptr, &list, &count), 0);
    std::set<std::u16string> names;
    for (LONG i = 0; i < count; ++i) {
        ASSERT_EQ(ZE_loginfo_get_nameW(list[i], name), 0);
        names.insert(ownerAndName(name));
    }
    ZE_loginfo_free_list(list, count);
    EXPECT_EQ(names,
              (std::set<std::u16string>{u"ZEL.CL_LOG_A", u"ZEL.CL_LOG_B", u"ZEL.CL_LOG_AND",
                                        u"ZEL.CL_LOG_OR", u"ZEL.CL_LOG_MINUS", u"ZEL.CL_LOG_XOR"}));
    ASSERT_EQ(ZE_log_get_by_tableW(c_, u"ZEL", u"CL_LOG_ROWS", &list, &count), 0);
    EXPECT_EQ(count, 6);
    ZE_loginfo_free_list(list, count);
    ZE_LOGINFO got = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&got), 0);
    ASSERT_EQ(ZE_log_get_by_nameW(c_, u"CL_LOG_B", got), 0);
    LONG kind = 0;
    WCHAR table[226] = {0}, column[32] = {0};
    EXPECT_EQ(ZE_loginfo_get_target_objectW(got, &kind, table, column), 0);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(ownerAndName(table), u"ZEL.CL_LOG_ROWS");
    EXPECT_EQ(ZE_loginfo_is_persistent(got), 0);

    // Made persistent by its type; copied and sorted; deleted.
    ASSERT_EQ(ZE_log_set_typeW(c_, u"CL_LOG_B", 1), 0);
    ASSERT_EQ(ZE_log_get_by_nameW(c_, u"CL_LOG_B", got), 0);
    EXPECT_EQ(ZE_loginfo_is_persistent(got), 1);
    EXPECT_EQ(ZE_log_set_typeW(c_, u"CL_LOG_B", 3), -66);
    ASSERT_EQ(ZE_log_copyW(c_, u"CL_LOG_B", u"CL_LOG_C"), 0);
    EXPECT_EQ(idsOf(u"CL_LOG_C"), sb);
    EXPECT_EQ(ZE_log_sortW(c_, u"CL_LOG_C"), static_cast<int>(sb.size()));
    for (const char16_t* n : {u"CL_LOG_A", u"CL_LOG_B", u"CL_LOG_C", u"CL_LOG_AND", u"CL_LOG_OR",
                              u"CL_LOG_MINUS", u"CL_LOG_XOR"})
        EXPECT_EQ(ZE_log_deleteW(c_, n), 0);
    EXPECT_EQ(ZE_log_deleteW(c_, u"CL_LOG_A"), -43);
    EXPECT_EQ(ZE_log_get_by_nameW(c_, u"CL_LOG_A", got), -43);
    EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel.zel_logfile_data"),
              std::vector<std::string>{"0"});
    ZE_loginfo_free(got);
    ZE_loginfo_free(open);
    ZE_loginfo_free(a);
    ZE_loginfo_free(b);
}

// A temporary log file lives as long as its connection; a persistent one
// stays.
TEST_F(ClLog, TemporaryLogFilesGoWithTheirConnection) {
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    WCHAR made[226] = {0};
    ASSERT_EQ(ZE_log_make_nameW(other, made), 0);
    EXPECT_EQ(std::u16string(made).rfind(u"ZEL.XX", 0), 0u);
    ZE_LOGINFO t = describe(made, false);
    ZE_LOGINFO p = describe(u"CL_LOG_KEEP", true);
    ZE_LOG fd = 0;
    LONG ids[3] = {3, 4, 5};
    for (ZE_LOGINFO l : {t, p}) {
        ASSERT_EQ(ZE_log_open_log(other, l, 3, &fd), 0);
        ASSERT_EQ(ZE_log_add_id_list(other, fd, 3, ids), 0);
        EXPECT_EQ(ZE_log_open_log(other, l, 3, &fd), -252);
        ASSERT_EQ(ZE_log_close(other, fd), 0);
    }
    ZE_LOGINFO seen = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&seen), 0);
    EXPECT_EQ(ZE_log_get_by_nameW(c_, made, seen), 0);
    ZE_connection_free(other);
    // The server ends after its client; its temporary log file goes.
    int rc = 0;
    for (int i = 0; i < 200; ++i) {
        rc = ZE_log_get_by_nameW(c_, made, seen);
        if (rc == -43)
            break;
        usleep(20000);
    }
    EXPECT_EQ(rc, -43);
    EXPECT_EQ(ZE_log_get_by_nameW(c_, u"CL_LOG_KEEP", seen), 0);
    EXPECT_EQ(idsOf(u"CL_LOG_KEEP"), (std::set<LONG>{3, 4, 5}));
    EXPECT_EQ(ZE_log_deleteW(c_, u"CL_LOG_KEEP"), 0);
    ZE_loginfo_free(seen);
    ZE_loginfo_free(t);
    ZE_loginfo_free(p);
}

// Refusals made by the client before anything is sent, and by the server.
TEST_F(ClLog, RefusedCallsGiveTheirCodes) {
    ZE_LOG fd = 0;
    LONG n = 0, ids[2] = {1, 2};
    ZE_LOGINFO bad = nullptr;
    ZE_LOGINFO l = describe(u"CL_LOG_R", false);
    WCHAR table[226] = {0};
    const struct {
        const char* what;
        int want;
        int got;
    } cases[] = {
        {"open without name", -65, ZE_log_openW(c_, nullptr, table, 0, 2, &fd)},
        {"delete without name", -43, ZE_log_deleteW(c_, nullptr)},
        {"add id 0", -22, ZE_log_add_id(c_, 1, 0)},
        {"add list without ids", -65, ZE_log_add_id_list(c_, 1, 2, nullptr)},
        {"combine operation 5", -66, ZE_log_combineW(c_, u"A", u"B", u"C", 5)},
        {"combine without result", -65, ZE_log_combineW(c_, u"A", u"B", nullptr, 1)},
        {"set type 3", -66, ZE_log_set_typeW(c_, u"A", 3)},
        {"copy onto itself", 0, ZE_log_copyW(c_, u"A", u"A")},
        {"open a bad description", -249, ZE_log_open_log(c_, bad, 0, &fd)},
        {"id list of room 0", -66, ZE_log_get_id_list(c_, 1, 0, &n, ids)},
        {"unknown descriptor", -45, ZE_log_close(c_, 9999)},
        {"count of an unknown descriptor", -45, ZE_log_count(c_, 9999)},
        {"append to a missing log file", -43, ZE_log_open_log(c_, l, 2, &fd)},
        {"read a missing log file", -43, ZE_log_open_log(c_, l, 0, &fd)},
        {"a hostile name", -66, ZE_log_get_by_nameW(c_, u"x'; DROP TABLE y.z", l)},
        // The DB2 layer lets the administrative user ZEL write any owner's
        // log files: the missing one is not found.
        {"another owner's log file", zelproduct::onDb2() ? -43 : -44,
         ZE_log_deleteW(c_, u"ALICE.CL_LOG_R")},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.got, k.want) << k.what;
    // The connection stays usable after every refusal.
    ASSERT_EQ(ZE_log_open_log(c_, l, 3, &fd), 0);
    EXPECT_EQ(ZE_log_open_log(c_, l, 2, &fd), -46);
    EXPECT_EQ(ZE_log_deleteW(c_, u"CL_LOG_R"), -253);
    ZE_loginfo_free(l);
}

// The opcodes of a test spoken over a client connection's own channel, as
// a loop server's client speaks them (a DB2 server runs behind the
// listener; the in-process loop server is the Oracle build's).
struct ChannelSpeaker {
    ZES_CHANNEL* client;
    void op(LONG opcode) { EXPECT_EQ(ZES_srvr_command(client, opcode), 0); }
    void str(const char16_t* text) { EXPECT_EQ(CH_write_string(client, text), 0); }
    void lng(LONG v) { EXPECT_EQ(CH_write_long(client, v), 0); }
    LONG readLong() {
        LONG v = -12345;
        EXPECT_EQ(CH_read_long(client, &v), 0);
        return v;
    }
    LONG status() {
        EXPECT_EQ(CH_flush(client), 0);
        return readLong();
    }
};

// The log-file requests of the test below, on either server.
template <class Speaker> void idsInRuns(Speaker& s) {
    _ZE_LogFile r;
    ZES_loginfo_initialize(&r);
    ZES_wstrcpy(r.logfile_name, u"CL_LOG_RUNS");
    ZES_wstrcpy(r.table_name, u"CL_LOG_ROWS");
    r.flags = ZE_LOG_TARGET_TABLE | ZE_LOG_DELETE_MODE;
    s.op(ZEL_CMD_LogOpenByLoginfo);
    ASSERT_EQ(CH_write_logfile(s.client, &r), 0);
    s.lng(3);
    ASSERT_EQ(s.status(), 0);
    ASSERT_EQ(CH_read_logfile(s.client, &r), 0);
    const LONG fd = s.readLong();
    ASSERT_GT(fd, 0);

    std::vector<LONG> ids(33000);
    for (LONG i = 0; i < 33000; ++i)
        ids[static_cast<size_t>(i)] = i + 1;
    s.op(ZEL_CMD_LogIdList);
    s.lng(fd);
    s.lng(33000);
    ASSERT_EQ(CH_write_fid_array(s.client, ids.data(), 33000), 0);
    EXPECT_EQ(s.status(), 0);
    s.op(ZEL_CMD_LogIdList);
    s.lng(fd);
    s.lng(-3);
    EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE);
    s.op(ZEL_CMD_LogCount);
    s.lng(fd);
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.readLong(), 33000);
    s.op(ZEL_CMD_CloseLog);
    s.lng(fd);
    EXPECT_EQ(s.status(), 0);

    s.op(ZEL_CMD_LogOpenByLoginfo);
    ASSERT_EQ(CH_write_logfile(s.client, &r), 0);
    s.lng(0);
    ASSERT_EQ(s.status(), 0);
    ASSERT_EQ(CH_read_logfile(s.client, &r), 0);
    const LONG reader = s.readLong();
    s.op(ZEL_CMD_LogGetIdList);
    s.lng(reader);
    s.lng(5000);
    EXPECT_EQ(s.status(), 0);
    const LONG n = s.readLong();
    EXPECT_EQ(n, 1000);
    std::vector<LONG> got(1000);
    ASSERT_EQ(CH_read_fid_array(s.client, got.data(), n), 0);
    if (zelproduct::onDb2()) {
        // The DB2 layer reads the ids in no stated order: 1,000 of those
        // written, each once.
        const std::set<LONG> distinct(got.begin(), got.end());
        EXPECT_EQ(distinct.size(), 1000u);
        EXPECT_GE(*distinct.begin(), 1);
        EXPECT_LE(*distinct.rbegin(), 33000);
    } else {
        EXPECT_EQ(got.front(), 1);
        EXPECT_EQ(got.back(), 1000);
    }
    // An open log file is not combined; once closed, combining answers the
    // number of ids as its status.
    s.op(ZEL_CMD_CombineLogs);
    s.str(u"CL_LOG_RUNS");
    s.str(u"CL_LOG_RUNS");
    s.str(u"CL_LOG_SAME");
    s.lng(ZE_LOG_INTERSECTION);
    EXPECT_EQ(s.status(), -253);
    s.op(ZEL_CMD_CloseLog);
    s.lng(reader);
    EXPECT_EQ(s.status(), 0);
    s.op(ZEL_CMD_CombineLogs);
    s.str(u"CL_LOG_RUNS");
    s.str(u"CL_LOG_RUNS");
    s.str(u"CL_LOG_SAME");
    s.lng(ZE_LOG_INTERSECTION);
    EXPECT_EQ(s.status(), 33000);
    for (const char16_t* name : {u"CL_LOG_RUNS", u"CL_LOG_SAME"}) {
        s.op(ZEL_CMD_DeleteLog);
        s.str(name);
        EXPECT_EQ(s.status(), 0);
    }
    // A count of UUIDs the wire could not carry is refused before anything
    // is read or allocated for it.
    s.op(ZEL_CMD_QueryRowidByUuid);
    s.lng(1);
    s.str(u"CL_LOG_ROWS");
    s.str(u"UID");
    s.lng(0x7fffffff);
    EXPECT_EQ(s.status(), ZE_NET_FAILURE);
}

// The server's log-file commands from a crafted client: ids arrive in runs
// (a list longer than one run is taken whole), a negative count is refused
// and the server stays in step, an id list is answered with at most 1,000
// ids whatever the client asks for.
TEST_F(ClLog, TheServerTakesIdsInRunsAndRefusesHostileCounts) {
    if (zelproduct::onDb2()) {
        ChannelSpeaker s{c_->channel};
        idsInRuns(s);
        return;
    }
    svtest::ReleaseLoopServer s(4096, 92011);
    ASSERT_TRUE(s.opened);
    idsInRuns(s);
}

// The road of a program that counts rows through a temporary log file: a
// made name, a description of the table, opened in mode 1, tied to a query
// stream (only the log file, or the rows as well), executed, counted, read
// back, closed and deleted; a query by log file gives its rows.
TEST_F(ClLog, AQueryStreamFillsItsLogFileAndALogFileQueryGivesItsRows) {
    const struct {
        BOOL only;
        const char16_t* where;
    } cases[] = {{1, u"ID < 50 OR ID > 380"}, {0, u"ID BETWEEN 100 AND 130"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.only);
        std::set<LONG> want;
        for (LONG i = 1; i <= 400; ++i)
            if (k.only ? (i < 50 || i > 380) : (i >= 100 && i <= 130))
                want.insert(i);
        WCHAR made[226] = {0};
        ASSERT_EQ(ZE_log_make_nameW(c_, made), 0);
        ZE_LOGINFO l = describe(made, false);
        ZE_LOG fd = 0;
        ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);

        const WCHAR* cols[] = {u"ID"};
        WCHAR t0[] = u"CL_LOG_ROWS";
        WCHAR* tables[] = {t0};
        std::u16string where(k.where);
        ZE_SQL_CONSTRUCTW construct{1, tables, &where[0]};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 1, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_set_logfile(s, -1, k.only), -66);
        ASSERT_EQ(ZE_stream_set_logfile(s, fd, k.only), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        // Rows only go to the log file, or come as well.
        std::set<LONG> fetched;
        int rc = 0;
        while (!k.only && (rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            fetched.insert(id);
        }
        EXPECT_EQ(rc, k.only ? 0 : -4);
        EXPECT_EQ(fetched, k.only ? std::set<LONG>{} : want);
        EXPECT_EQ(ZE_stream_set_logfile(s, fd, k.only), -52);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_count(c_, fd), static_cast<int>(want.size()));
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(made), want);

        // The rows of a query by the log file, with a where clause of its own.
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        std::u16string odd(u"MOD(ID, 2) = 1");
        ZE_SQL_CONSTRUCTW only_odd{1, tables, &odd[0]};
        ASSERT_EQ(ZE_stream_query_logfileW(s, made, 1, cols, &only_odd), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        std::set<LONG> rows;
        while ((rc = ZE_stream_fetch(s)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            rows.insert(id);
        }
        EXPECT_EQ(rc, -4);
        std::set<LONG> odd_ids;
        for (LONG i : want)
            if (i % 2 == 1)
                odd_ids.insert(i);
        EXPECT_EQ(rows, odd_ids);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_deleteW(c_, made), 0);
        ZE_loginfo_free(l);
    }
    // A query by a log file that does not exist answers its code.
    const WCHAR* cols[] = {u"ID"};
    WCHAR t0[] = u"CL_LOG_ROWS";
    WCHAR* tables[] = {t0};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    EXPECT_EQ(ZE_stream_query_logfileW(s, u"CL_LOG_NONE", 1, cols, &construct), -43);
    EXPECT_EQ(ZE_stream_query_logfileW(s, nullptr, 1, cols, &construct), -65);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// One row by its id, on a stream tied to a log file before anything is
// defined on it: without a log file the row comes; with one its id also
// goes there; with the log file only no row comes and the stream is
// finished. Each fetch closes the stream (not reset), which keeps the log
// file; the narrow call reads the same row.
TEST_F(ClLog, AFetchedRowComesOrOnlyItsIdGoesToTheLogFile) {
    const struct {
        bool log;
        BOOL only;
    } cases[] = {{false, 0}, {true, 0}, {true, 1}};
    const LONG ids[] = {5, 77, 400};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "log " << k.log << " only " << k.only);
        WCHAR made[226] = {0};
        ASSERT_EQ(ZE_log_make_nameW(c_, made), 0);
        ZE_LOGINFO l = describe(made, false);
        ZE_LOG fd = 0;
        ASSERT_EQ(ZE_log_open_log(c_, l, 1, &fd), 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        if (k.log) {
            ASSERT_EQ(ZE_stream_set_logfile(s, fd, k.only), 0);
        }
        const WCHAR* cols[] = {u"NAME", u"ID"};
        for (LONG id : ids) {
            ASSERT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", id, 2, cols), 0) << id;
            SHORT n = 0;
            EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
            EXPECT_EQ(n, 2);
            WCHAR name[41] = {0};
            LONG got = 0;
            if (k.only) {
                EXPECT_EQ(ZE_stream_get_integer(s, 2, &got), -113);
                EXPECT_EQ(ZE_stream_fetch(s), -113);
            } else {
                EXPECT_EQ(ZE_stream_get_stringW(s, 1, name), 0);
                EXPECT_EQ(ZE_stream_get_integer(s, 2, &got), 0);
                const std::string digits = std::to_string(id);
                EXPECT_EQ(std::u16string(name),
                          u"row " + std::u16string(digits.begin(), digits.end()));
                EXPECT_EQ(got, id);
                // The row was the whole result.
                EXPECT_EQ(ZE_stream_fetch(s), -107);
                EXPECT_EQ(ZE_stream_get_integer(s, 2, &got), -113);
            }
            EXPECT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", id, 2, cols), -52);
            ASSERT_EQ(ZE_stream_close(s, 0), 0);
        }
        // An id without a row, and the refusals before anything is sent.
        EXPECT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", 401, 2, cols), -22);
        EXPECT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", 0, 2, cols), -66);
        EXPECT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", 5, 0, cols), -66);
        EXPECT_EQ(ZE_stream_fetch_rowW(s, nullptr, 5, 2, cols), -65);
        EXPECT_EQ(ZE_stream_fetch_rowW(s, u"", 5, 2, cols), -66);
        const WCHAR* blank[] = {u"NAME", u""};
        EXPECT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", 5, 2, blank), -66);
        const WCHAR* missing[] = {u"NAME", nullptr};
        EXPECT_EQ(ZE_stream_fetch_rowW(s, u"CL_LOG_ROWS", 5, 2, missing), -65);
        EXPECT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_log_count(c_, fd), k.log ? 3 : 0);
        EXPECT_EQ(ZE_log_close(c_, fd), 0);
        EXPECT_EQ(idsOf(made),
                  k.log ? std::set<LONG>(std::begin(ids), std::end(ids)) : std::set<LONG>{});
        EXPECT_EQ(ZE_log_deleteW(c_, made), 0);
        ZE_loginfo_free(l);
    }
    // The narrow call.
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const CHAR* cols[] = {"ID", "NAME"};
    ASSERT_EQ(ZE_stream_fetch_row(s, "CL_LOG_ROWS", 123, 2, cols), 0);
    CHAR name[41] = {0};
    EXPECT_EQ(ZE_stream_get_string(s, 2, name), 0);
    EXPECT_STREQ(name, "row 123");
    EXPECT_EQ(ZE_stream_close(s, 1), 0);
    EXPECT_EQ(ZE_stream_fetch_row(s, nullptr, 123, 2, cols), -65);
    EXPECT_EQ(ZE_stream_free(s), 0);
}

// Rows found by UUID land in a new log file, with a bit for each UUID
// without a row; the narrow log-file query then gives exactly those rows.
TEST_F(ClLog, RowsFoundByUuidFillALogFileAndTheOthersAreFlagged) {
    ASSERT_TRUE(zelclient::raw("ALTER TABLE zel.cl_log_rows ADD uid varchar(38)"));
    ASSERT_TRUE(zelclient::raw("UPDATE zel.cl_log_rows SET uid = '{' || lpad(id::text, 8, '0') || "
                               "'-0000-0000-0000-000000000000}'"));
    auto uuid = [](LONG id) {
        char text[64];
        std::snprintf(text, sizeof text, "{%08ld-0000-0000-0000-000000000000}",
                      static_cast<long>(id));
        return std::u16string(text, text + std::strlen(text));
    };
    // 45 UUIDs: rows 3, 6, ... and ids beyond the table; one asked twice.
    std::vector<std::u16string> asked;
    std::set<LONG> want;
    std::vector<bool> absent;
    for (LONG i = 1; i <= 44; ++i) {
        const LONG id = i % 4 == 0 ? 1000 + i : 3 * i;
        asked.push_back(uuid(id));
        absent.push_back(id > 400);
        if (id <= 400)
            want.insert(id);
    }
    asked.push_back(uuid(3));
    absent.push_back(false);
    std::vector<const WCHAR*> values;
    for (const auto& a : asked)
        values.push_back(a.c_str());

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    ULONG bits[2] = {0xffffffffu, 0xffffffffu};
    ASSERT_EQ(ZE_stream_query_rowid_by_uuidW(s, u"CL_LOG_ROWS", u"UID", values.data(),
                                             static_cast<LONG>(values.size()), bits, l),
              0);
    for (size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ((bits[i / 32] >> (i % 32)) & 1u, absent[i] ? 1u : 0u) << i;
    EXPECT_EQ(bits[1] >> (asked.size() - 32), 0u); // no bit beyond the last UUID
    WCHAR name[226] = {0};
    ASSERT_EQ(ZE_loginfo_get_nameW(l, name), 0);
    EXPECT_EQ(idsOf(name), want);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // The narrow call finds the same rows and flags the same UUIDs.
    std::vector<std::string> narrow_uuids;
    std::vector<const CHAR*> narrow_values;
    for (const auto& a : asked)
        narrow_uuids.emplace_back(a.begin(), a.end());
    for (const auto& a : narrow_uuids)
        narrow_values.push_back(a.c_str());
    ZE_LOGINFO l2 = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l2), 0);
    ULONG narrow_bits[2] = {0xffffffffu, 0xffffffffu};
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_query_rowid_by_uuid(s, "CL_LOG_ROWS", "UID", narrow_values.data(),
                                            static_cast<LONG>(narrow_values.size()), narrow_bits,
                                            l2),
              0);
    EXPECT_EQ(narrow_bits[0], bits[0]);
    EXPECT_EQ(narrow_bits[1], bits[1]);
    WCHAR name2[226] = {0};
    ASSERT_EQ(ZE_loginfo_get_nameW(l2, name2), 0);
    EXPECT_EQ(idsOf(name2), want);
    EXPECT_EQ(ZE_stream_query_rowid_by_uuid(s, "CL_LOG_ROWS", nullptr, narrow_values.data(), 1,
                                            narrow_bits, l2),
              -65);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_loginfo_free(l2);

    // The narrow query of that log file's rows.
    char narrow[226] = {0};
    for (size_t i = 0; name[i] != 0 && i < 225; ++i)
        narrow[i] = static_cast<char>(name[i]);
    const CHAR* cols[] = {"ID"};
    CHAR t0[] = "CL_LOG_ROWS";
    CHAR* tables[] = {t0};
    ZE_SQL_CONSTRUCT construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_query_logfile(s, narrow, 1, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    std::set<LONG> rows;
    int rc = 0;
    while ((rc = ZE_stream_fetch(s)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
        rows.insert(id);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(rows, want);
    EXPECT_EQ(ZE_stream_free(s), 0);

    // Refusals before anything is sent, and the server's own.
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    const WCHAR* empty[] = {u""};
    EXPECT_EQ(ZE_stream_query_rowid_by_uuidW(s, u"CL_LOG_ROWS", u"UID", values.data(), 0, bits, l),
              -66);
    EXPECT_EQ(ZE_stream_query_rowid_by_uuidW(s, u"CL_LOG_ROWS", u"UID", empty, 1, bits, l), -66);
    EXPECT_EQ(
        ZE_stream_query_rowid_by_uuidW(s, u"CL_LOG_ROWS", u"UID", values.data(), 1, bits, nullptr),
        -249);
    // A column that is not one identifier never reaches a statement.
    EXPECT_EQ(ZE_stream_query_rowid_by_uuidW(s, u"CL_LOG_ROWS", u"UID; DROP TABLE X", values.data(),
                                             1, bits, l),
              -322);
    EXPECT_EQ(ZE_stream_query_logfile(s, nullptr, 1, cols, &construct), -65);
    EXPECT_EQ(ZE_stream_free(s), 0);
    ZE_loginfo_free(l);
}

// A log file's table is found through its registration; the client reads
// that registration by name and by id, as a data source finds a table's
// row-id column.
TEST_F(ClLog, ARegistrationReadsBackByNameAndById) {
    ZE_REGINFO* r = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&r), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_LOG_ROWS", r), 0);
    LONG id = 0, type = 0;
    WCHAR column[32] = {0}, table[226] = {0};
    ASSERT_EQ(ZE_reginfo_get_id(r, &id), 0);
    EXPECT_GT(id, 0);
    ASSERT_EQ(ZE_reginfo_get_rowid_columnW(r, column, &type), 0);
    EXPECT_EQ(std::u16string(column), u"ID");
    EXPECT_EQ(type, ZE_REGINFO_ROWID_BY_USER);
    ASSERT_EQ(ZE_reginfo_get_table_nameW(r, table), 0);
    EXPECT_EQ(std::u16string(table), zelproduct::listed(u"ZEL.CL_LOG_ROWS"));
    EXPECT_EQ(ZE_reginfo_has_layer(r), 0);
    EXPECT_EQ(ZE_reginfo_is_multiversion(r), 0);

    ZE_REGINFO* again = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&again), 0);
    ASSERT_EQ(ZE_registration_get_info_by_id(c_, id, again), 0);
    ASSERT_EQ(ZE_reginfo_get_table_nameW(again, table), 0);
    EXPECT_EQ(std::u16string(table), zelproduct::listed(u"ZEL.CL_LOG_ROWS"));

    // Refusals before anything is sent, and the server's own.
    ZE_REGINFO dead{};
    EXPECT_EQ(ZE_registration_get_infoW(c_, u"CL_LOG_ROWS", &dead), -189);
    EXPECT_EQ(ZE_registration_get_info_by_id(c_, 0, again), -219);
    EXPECT_EQ(ZE_registration_get_infoW(c_, u"   ", again), -37);
    EXPECT_EQ(ZE_registration_get_infoW(c_, nullptr, again), -65);
    EXPECT_EQ(ZE_registration_get_infoW(c_, u"CL_LOG_NO_SUCH", again), -220);
    EXPECT_EQ(ZE_reginfo_get_rowid_columnW(r, column, nullptr), -65);
    ZE_reginfo_free(again);
    ZE_reginfo_free(r);
}

// The tables that depend on a registered table are the side tables that
// exist: a layer's feature and spatial-index tables (as the cluster lists
// them), a multiversioned table's adds and deletes tables; none for a plain
// table; -220 for a table that is not registered.
TEST_F(ClLog, TheDependentTablesOfARegistrationAreItsSideTables) {
    ZE_layer_deleteW(c_, u"cl_log_deps", u"shape");
    ZE_table_deleteW(c_, u"cl_log_deps");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    // The fixture's row took its number outside the server's numbering.
    ASSERT_TRUE(zelclient::raw("UPDATE zel.table_registry SET registration_id = registration_id + "
                               "100000 WHERE table_name = 'CL_LOG_ROWS'"));
    ASSERT_EQ(ZE_table_createW(c_, u"cl_log_deps", 1, defs, nullptr), 0);
    createShapeLayer(u"cl_log_deps");
    ASSERT_FALSE(HasFatalFailure());
    // The layer's side tables as the cluster has them (none on DB2, whose
    // layers keep their shapes and index in the table itself).
    const std::string layer_tables = zelclient::one(
        "SELECT coalesce(string_agg(upper(tablename), ',' ORDER BY tablename), '') FROM pg_tables "
        "WHERE schemaname = 'zel' AND tablename IN (SELECT prefix || layer_id FROM zel.layers, "
        "(VALUES ('f'), ('s')) AS p(prefix) WHERE table_name = 'CL_LOG_DEPS')");
    EXPECT_EQ(layer_tables.empty(), zelproduct::current() == zelproduct::Product::Db2);
    const std::string reg_id = zelclient::one(
        "SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_LOG_ROWS'");
    ASSERT_FALSE(reg_id.empty());
    // The rows table made multiversioned, its adds and deletes tables made.
    ASSERT_TRUE(zelclient::raw(
        "UPDATE zel.table_registry SET object_flags = 9 WHERE table_name = 'CL_LOG_ROWS'"));
    ASSERT_TRUE(zelclient::raw(("CREATE TABLE zel.a" + reg_id +
                                " (id integer); CREATE TABLE zel.d" + reg_id + " (id integer)")
                                   .c_str()));

    auto listOf = [&](const char16_t* table, int* rc) {
        WCHAR** names = nullptr;
        LONG n = -1;
        *rc = ZE_registration_get_dependent_tablesW(c_, table, &names, &n);
        std::vector<std::string> out;
        for (LONG i = 0; i < n && names != nullptr; ++i)
            out.emplace_back(names[i], names[i] + ZES_wstrlen(names[i]));
        EXPECT_EQ(names == nullptr, n == 0);
        ZE_registration_free_dependent_tablesW(names, &n);
        EXPECT_EQ(n, 0);
        std::sort(out.begin(), out.end());
        std::string joined;
        for (const std::string& name : out)
            joined += (joined.empty() ? "" : ",") + name;
        return joined;
    };
    const struct {
        const char16_t* table;
        int rc;
        std::string names;
    } cases[] = {
        {u"CL_LOG_DEPS", 0, layer_tables},
        {u"ZEL.CL_LOG_DEPS", 0, layer_tables},
        {u"CL_LOG_ROWS", 0, "A" + reg_id + ",D" + reg_id},
        {u"CL_LOG_NO_SUCH", -220, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.table, k.table + ZES_wstrlen(k.table)));
        int rc = 0;
        EXPECT_EQ(listOf(k.table, &rc), k.names);
        EXPECT_EQ(rc, k.rc);
    }
    // Without its side tables the multiversioned table has none.
    ASSERT_TRUE(zelclient::raw(("DROP TABLE zel.a" + reg_id + ", zel.d" + reg_id).c_str()));
    int rc = -1;
    EXPECT_EQ(listOf(u"CL_LOG_ROWS", &rc), "");
    EXPECT_EQ(rc, 0);
    // The narrow call.
    CHAR** names = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_registration_get_dependent_tables(c_, "CL_LOG_DEPS", &names, &n), 0);
    std::vector<std::string> narrow(names, names + n);
    std::sort(narrow.begin(), narrow.end());
    std::string joined;
    for (const std::string& name : narrow)
        joined += (joined.empty() ? "" : ",") + name;
    EXPECT_EQ(joined, layer_tables);
    ZE_registration_free_dependent_tables(names, &n);
    EXPECT_EQ(ZE_layer_deleteW(c_, u"cl_log_deps", u"shape"), 0);
    EXPECT_EQ(ZE_table_deleteW(c_, u"cl_log_deps"), 0);
}

// A table registered, listed, altered and unregistered through the client:
// the list equals the registry's own rows (hidden ones left out) after
// each step.
TEST_F(ClLog, ARegistrationListFollowsTheRegistry) {
    ASSERT_TRUE(zelclient::raw("DROP TABLE IF EXISTS zel.cl_reg_more"));
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_REG_MORE'"));
    ASSERT_EQ(run(u"CREATE TABLE cl_reg_more (oid NUMBER(10) NOT NULL, label VARCHAR2(20))"), 0);
    // The fixture's row took its number outside the server's numbering.
    ASSERT_TRUE(zelclient::raw("UPDATE zel.table_registry SET registration_id = registration_id + "
                               "100000 WHERE table_name = 'CL_LOG_ROWS'"));
    // The client's list and the registry's rows, by table name.
    auto listed = [&] {
        ZE_REGINFO** list = nullptr;
        LONG n = -1;
        EXPECT_EQ(ZE_registration_get_info_list(c_, &list, &n), 0);
        std::set<std::u16string> names;
        for (LONG i = 0; i < n; ++i) {
            WCHAR t[226] = {0};
            EXPECT_EQ(ZE_reginfo_get_table_nameW(list[i], t), 0);
            names.insert(t);
        }
        ZE_registration_free_info_list(n, list);
        return names;
    };
    auto registry = [] {
        std::set<std::u16string> names;
        const std::string rows =
            zelclient::one("SELECT string_agg(owner || '.' || table_name, ',') FROM "
                           "zel.table_registry WHERE (object_flags::integer & 2048) = 0");
        std::u16string cur;
        for (char ch : rows + ",") {
            if (ch == ',') {
                if (!cur.empty())
                    names.insert(zelproduct::listed(cur));
                cur.clear();
            } else {
                cur += static_cast<char16_t>(ch);
            }
        }
        return names;
    };
    EXPECT_EQ(listed(), registry());
    EXPECT_EQ(listed().count(zelproduct::listed(u"ZEL.CL_REG_MORE")), 0u);

    ZE_REGINFO* r = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&r), 0);
    ASSERT_EQ(ZE_reginfo_set_table_nameW(r, u"CL_REG_MORE"), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(r, u"OID", ZE_REGINFO_ROWID_BY_USER), 0);
    ASSERT_EQ(ZE_reginfo_set_descriptionW(r, u"more rows"), 0);
    EXPECT_EQ(ZE_registration_create(c_, r), 0);
    EXPECT_EQ(listed(), registry());
    EXPECT_EQ(listed().count(zelproduct::listed(u"ZEL.CL_REG_MORE")), 1u);

    // Read back, altered, read back again.
    ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_REG_MORE", r), 0);
    WCHAR text[226] = {0};
    ASSERT_EQ(ZE_reginfo_get_descriptionW(r, text), 0);
    EXPECT_EQ(std::u16string(text), u"more rows");
    ASSERT_EQ(ZE_reginfo_set_descriptionW(r, u"other rows"), 0);
    ASSERT_EQ(ZE_registration_alter(c_, r), 0);
    ZE_REGINFO* back = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&back), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c_, u"CL_REG_MORE", back), 0);
    ASSERT_EQ(ZE_reginfo_get_descriptionW(back, text), 0);
    EXPECT_EQ(std::u16string(text), u"other rows");
    EXPECT_EQ(zelclient::one("SELECT description FROM zel.table_registry WHERE table_name = "
                             "'CL_REG_MORE'"),
              "other rows");

    // Through the narrow forms.
    ASSERT_EQ(ZE_registration_get_info(c_, "CL_REG_MORE", back), 0);
    ASSERT_EQ(ZE_reginfo_get_descriptionW(back, text), 0);
    EXPECT_EQ(std::u16string(text), u"other rows");
    ASSERT_EQ(ZE_registration_delete(c_, "CL_REG_MORE"), 0);
    EXPECT_EQ(listed(), registry());
    EXPECT_EQ(listed().count(zelproduct::listed(u"ZEL.CL_REG_MORE")), 0u);
    EXPECT_EQ(ZE_registration_deleteW(c_, u"CL_REG_MORE"), -220);
    ZE_reginfo_free(back);
    ZE_reginfo_free(r);
}

// A keyset table of the connection: made once (a second create answers
// the same name), keyset ids handed out in turn, a query keeps the rows
// whose id is among one keyset's values, a keyset deleted leaves the
// others, the table removed.
TEST_F(ClLog, AKeysetRestrictsAQueryToItsValues) {
    WCHAR table[226] = {0}, again[226] = {0};
    ASSERT_EQ(ZE_keysettable_createW(c_, table), 0);
    // Oracle keeps it in the user's schema, DB2 declares it a temporary
    // table of the session.
    EXPECT_EQ(std::u16string(table).rfind(zelproduct::onDb2() ? u"session.KEYSET_" : u"keyset_", 0),
              0u);
    ASSERT_EQ(ZE_keysettable_createW(c_, again), 0);
    EXPECT_EQ(std::u16string(again), std::u16string(table));
    LONG first = 0, second = 0;
    ASSERT_EQ(ZE_keysettable_get_keyset_id(c_, &first), 0);
    ASSERT_EQ(ZE_keysettable_get_keyset_id(c_, &second), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    const std::u16string t(table);
    for (const char16_t* values : {u"(1, 5)", u"(1, 7)", u"(1, 9)", u"(1, 500)", u"(2, 6)"})
        ASSERT_EQ(run((u"INSERT INTO " + t + u" (KEYSET_ID, LONG_VAL) VALUES " + values).c_str()),
                  0);

    auto rowsOf = [&](LONG keyset) {
        ZE_QUERYINFO qi = nullptr;
        EXPECT_EQ(ZE_queryinfo_create(&qi), 0);
        WCHAR c0[] = u"ID";
        WCHAR* cols[] = {c0};
        WCHAR t0[] = u"CL_LOG_ROWS";
        WCHAR* tables[] = {t0};
        EXPECT_EQ(ZE_queryinfo_set_columnsW(qi, 1, cols), 0);
        EXPECT_EQ(ZE_queryinfo_set_tablesW(qi, 1, tables, nullptr), 0);
        EXPECT_EQ(
            ZE_queryinfo_set_keyset_parametersW(qi, keyset, u"LONG_VAL", u"CL_LOG_ROWS", u"ID"), 0);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c_, &s), 0);
        std::set<LONG> ids;
        int rc = ZE_stream_query_with_info(s, qi);
        EXPECT_EQ(rc, 0);
        if (rc == 0 && ZE_stream_execute(s) == 0) {
            while ((rc = ZE_stream_fetch(s)) == 0) {
                LONG id = 0;
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
                ids.insert(id);
            }
            EXPECT_EQ(rc, -4);
        }
        EXPECT_EQ(ZE_stream_free(s), 0);
        ZE_queryinfo_free(qi);
        return ids;
    };
    EXPECT_EQ(rowsOf(first), (std::set<LONG>{5, 7, 9}));
    EXPECT_EQ(rowsOf(second), (std::set<LONG>{6}));
    ASSERT_EQ(ZE_keysettable_delete_keyset(c_, first), 0);
    // A temporary table of DB2 is seen by its own session only.
    if (!zelproduct::onDb2()) {
        EXPECT_EQ(zelclient::rows("SELECT count(*) FROM zel." + std::string(t.begin(), t.end())),
                  std::vector<std::string>{"1"});
    }
    EXPECT_EQ(rowsOf(first), std::set<LONG>{});
    EXPECT_EQ(rowsOf(second), (std::set<LONG>{6}));
    EXPECT_EQ(ZE_keysettable_removeW(c_, u"keyset_other"), -66);
    EXPECT_EQ(ZE_keysettable_removeW(c_, nullptr), -66);
    ASSERT_EQ(ZE_keysettable_removeW(c_, table), 0);
    LONG none = 0;
    EXPECT_EQ(ZE_keysettable_get_keyset_id(c_, &none), -113);
}

// Names longer than the server's fields are answered -66 and the
// connection goes on: the server reads the rest of the request.
TEST_F(ClLog, LongNamesAreAnsweredAndTheConnectionGoesOn) {
    const std::u16string name(300, u'n'), owner(40, u'o');
    WCHAR table[] = u"CL_LOG_ROWS";
    ZE_LOG fd = 0;
    const struct {
        const char* what;
        int rc;
    } cases[] = {
        {"open", ZE_log_openW(c_, name.c_str(), table, 1, 2, &fd)},
        {"open, table", ZE_log_openW(c_, u"L_LONG", const_cast<WCHAR*>(name.c_str()), 1, 2, &fd)},
        {"delete", ZE_log_deleteW(c_, name.c_str())},
        {"sort", ZE_log_sortW(c_, name.c_str())},
        {"set type", ZE_log_set_typeW(c_, name.c_str(), 1)},
        {"combine", ZE_log_combineW(c_, u"A", name.c_str(), u"C", 1)},
        {"copy", ZE_log_copyW(c_, name.c_str(), u"B")},
        {"grant", ZE_log_grant_accessW(c_, owner.c_str(), u"SOMEONE")},
        {"keyset table", ZE_keysettable_removeW(c_, name.c_str())},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.rc, -66) << k.what;
    ZE_LOGINFO l = nullptr;
    ASSERT_EQ(ZE_loginfo_create(&l), 0);
    EXPECT_EQ(ZE_log_get_by_nameW(c_, name.c_str(), l), -66);
    ZE_LOGINFO* list = nullptr;
    LONG n = 0;
    EXPECT_EQ(ZE_log_get_by_ownerW(c_, owner.c_str(), &list, &n), -66);
    EXPECT_EQ(ZE_log_get_by_tableW(c_, nullptr, name.c_str(), &list, &n), -66);
    ZE_loginfo_free(l);
    // The connection still serves.
    WCHAR made[226] = {0};
    EXPECT_EQ(ZE_log_make_nameW(c_, made), 0);
    EXPECT_NE(made[0], 0);
}
