// STATE_LINEAGES built in an empty database of its own from state trees,
// checked against the lineages of a plain reference walk and PostgreSQL's
// catalogue; the conversion of an older lineage table; the compress log
// written and read back.

#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Db2SysDb.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbsystab.h"
#include "dbsystab_lineages.h"
#include "zeldbtune.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace db2systest;

namespace {

// (lineage name, state id) of every lineage of a tree given as child ->
// parent: each state without children, itself and each ancestor down to 0.
std::string referenceLineages(const std::map<int, int>& parents) {
    // Collects the states that have children. The root is its own parent and is skipped, as that
    // entry would make it look like a state with a child.
    std::set<int> inner;
    for (const auto& p : parents)
        if (p.first != 0)
            inner.insert(p.second);
    // The root pair belongs to every expected result, also when 0 has children and so starts no
    // lineage of its own.
    std::set<std::pair<int, int>> rows = {{0, 0}};
    for (const auto& p : parents) {
        // A state with children names no lineage; it appears only as a member of the lineages of
        // its leaves. For 1 and 3 under 0 and 2 under 1, the leaves are 2 and 3, which gives
        // 0|0;2|0;2|1;2|2;3|0;3|3.
        if (inner.count(p.first))
            continue;
        int s = p.first;
        rows.insert({p.first, s});
        // Ends at 0, so each parent must itself be a key of the map; at() throws for one that is
        // missing.
        while (s != 0) {
            s = parents.at(s);
            rows.insert({p.first, s});
        }
    }
    std::string out;
    // The set is sorted by name and then by id, both as numbers, which is the order lineageRows
    // asks for. The two strings can therefore be compared directly.
    for (const auto& r : rows)
        out += (out.empty() ? "" : ";") + std::to_string(r.first) + "|" + std::to_string(r.second);
    return out;
}

std::string lineageRows(const SysDb& db) {
    return db.rows("SELECT lineage_name, lineage_id FROM zel.state_lineages ORDER BY 1, 2");
}

// STATES with the base state, then the tree's other states (lineage names
// unique under each parent).
void makeStates(SysConn& conn, const std::map<int, int>& parents) {
    ASSERT_EQ(DB_instance_states_table_create(conn.get(), nullptr), 0) << conn.text();
    settle(conn);
    std::string values;
    for (const auto& p : parents) {
        // The base state already came with the table, and a second row for it would be a
        // duplicate.
        if (p.first != 0)
            values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(p.first) +
                      ", 'ZEL', now(), now(), " + std::to_string(p.second) + ", " +
                      std::to_string(p.first) + ")";
    }
    // A tree of the root alone leaves no values, and an INSERT with an empty VALUES list is a
    // syntax error.
    if (!values.empty()) {
        ASSERT_TRUE(SysDb::get().exec(
            "INSERT INTO zel.states (state_id, owner, creation_time, closing_time, "
            "parent_state_id, lineage_name) VALUES " +
            values));
    }
}

// The server's process information of a connection: engine id 7, server 4242.
int fakeProcInfo(void*, LONG, void** out) {
    // Static, because the caller gets a pointer to this array and reads it after the function has
    // returned. Elements not listed are zero.
    static int32_t info[16] = {7, 4242};
    *out = info;
    return 0;
}

// A server that does not know the connection.
int unknownProcInfo(void*, LONG, void** out) {
    *out = nullptr;
    // The code must reach the caller of DB_instance_compress_log_start unchanged.
    return -97;
}

} // namespace

TEST(Db2StateLineages, TreesOfStatesGiveEveryLineageOfTheirLeaves) {
    std::map<int, int> chain = {{0, 0}};
    // One straight line from 0 to 300 has a single leaf, so all 301 states fall into the lineage
    // named 300.
    for (int i = 1; i <= 300; ++i)
        chain[i] = i - 1; // 301 pairs and the root: two batches
    const std::map<int, int> kStateTrees[] = {
        {{0, 0}},
        {{0, 0}, {1, 0}, {2, 1}, {3, 0}},
        {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 3}, {5, 0}, {6, 5}},
        chain,
    };
    // The chain has to stay the last tree: the checks after the loop work on the tables it leaves
    // behind and count on state 300 being there.
    for (const auto& tree : kStateTrees) {
        SCOPED_TRACE(tree.size());
        SYS_NEED_PG();
        SysDb& db = SysDb::get();
        SysConn conn(db);
        ASSERT_NO_FATAL_FAILURE(makeStates(conn, tree));
        ASSERT_EQ(DB_instance_lineages_table_create(conn.get(), nullptr, 0, 0), 0) << conn.text();
        EXPECT_EQ(lineageRows(db), referenceLineages(tree));
        EXPECT_EQ(DB_instance_lineages_table_exists(conn.get(), nullptr), 0) << conn.text();
    }
    // The table as the catalogue shows it, and the trigger at work.
    SysDb& db = SysDb::get();
    EXPECT_EQ(columnsOf("state_lineages"),
              "lineage_name|bigint|NO|0|NO|;lineage_id|bigint|NO|0|NO|");
    EXPECT_EQ(keysOf("state_lineages"), "lineage_pk|p|PRIMARY KEY (lineage_name, lineage_id)");
    // The primary key starts with lineage_name and is of little use for finding a state in all its
    // lineages, which is what the delete trigger has to do; lineage_id_idx covers that.
    EXPECT_EQ(indexesOf("state_lineages"),
              "lineage_id_idx|CREATE INDEX lineage_id_idx ON zel.state_lineages USING btree "
              "(lineage_id);lineage_pk|CREATE UNIQUE INDEX lineage_pk ON zel.state_lineages "
              "USING btree (lineage_name, lineage_id)");
    EXPECT_EQ(db.rows("SELECT has_table_privilege('public', 'zel.state_lineages', 'SELECT')"), "t");
    ASSERT_TRUE(db.exec("SET ROLE zel; DELETE FROM zel.states WHERE state_id = 300"));
    // The lineage keeps its name after its leaf is gone. Of its 301 pairs only 300|300 was
    // deleted, leaving the states 0 to 299.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.state_lineages WHERE lineage_name = 300"), "300");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.state_lineages WHERE lineage_id = 300"), "0");
}

TEST(Db2StateLineages, ANewStatesTableGivesTheRootPairAlone) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    ASSERT_NO_FATAL_FAILURE(makeStates(conn, {{0, 0}}));
    EXPECT_EQ(DB_instance_lineages_table_exists(conn.get(), nullptr), -37);
    // With the last argument 1 the result is the root pair, and the delete trigger is installed on
    // this path as well.
    ASSERT_EQ(DB_instance_lineages_table_create(conn.get(), nullptr, 0, 1), 0) << conn.text();
    EXPECT_EQ(lineageRows(db), "0|0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_trigger WHERE tgname = 'zel_lineage_delete'"), "1");
    // The root pair comes back when it is missing; a column missing is -38.
    settle(conn);
    ASSERT_TRUE(db.exec("DELETE FROM zel.state_lineages"));
    // The existence check is not read-only: it finds the table empty, puts the root pair back and
    // still returns 0.
    EXPECT_EQ(DB_instance_lineages_table_exists(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(lineageRows(db), "0|0");
    settle(conn);
    ASSERT_TRUE(db.exec("ALTER TABLE zel.state_lineages DROP COLUMN lineage_id CASCADE"));
    // -38 stands for a table that is there but has the wrong columns, as opposed to -37 for no
    // table at all. Callers can use the difference to choose between converting and creating.
    EXPECT_EQ(DB_instance_lineages_table_exists(conn.get(), nullptr), -38);
}

TEST(Db2StateLineages, AnOlderLineageTableIsConvertedAndMissingParentsComeFromIt) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    // STATES without lineage names, state 2 naming a parent that is gone,
    // and STATE_LINEAGES keyed by state (each state's ancestors and itself).
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.states (state_id bigint NOT NULL PRIMARY KEY, owner "
        "varchar(32) NOT NULL, creation_time timestamp NOT NULL, closing_time timestamp, "
        "parent_state_id bigint NOT NULL); INSERT INTO zel.states VALUES (0, 'ZEL', now(), "
        "now(), 0), (1, 'ZEL', now(), now(), 0), (2, 'ZEL', now(), NULL, 9), (3, 'ZEL', now(), "
        "NULL, 1); CREATE TABLE zel.state_lineages (state_id bigint NOT NULL, lineage_id bigint "
        "NOT NULL, CONSTRAINT state_lineages_old_pk PRIMARY KEY (state_id, lineage_id)); INSERT "
        "INTO zel.state_lineages VALUES (0, 0), (1, 0), (1, 1), (2, 0), (2, 1), (2, 2), (3, 0), "
        "(3, 1), (3, 3)"));
    SysConn conn(db);
    // The old table has state_id where lineage_name is expected, hence the wrong-form code.
    EXPECT_EQ(DB_instance_lineages_table_exists(conn.get(), nullptr), -38);
    ASSERT_EQ(DB_instance_lineages_table_create(conn.get(), nullptr, 1, 0), 0) << conn.text();
    EXPECT_NE(conn.text().find("State Id 2's parent state ID 9 not found, fallingback to old "
                               "lineage information to create STATE_LINEAGES."),
              std::string::npos)
        << conn.text();
    // State 2 gets parent 1, not the missing 9: its old rows are 0, 1 and 2, and 1 is its nearest
    // ancestor. Leaves 2 and 3 then give 0|0;2|0;2|1;2|2;3|0;3|1;3|3, and state 1, having
    // children, names no lineage.
    EXPECT_EQ(lineageRows(db), referenceLineages({{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(columnsOf("state_lineages"),
              "lineage_name|bigint|NO|0|NO|;lineage_id|bigint|NO|0|NO|");
    // After a successful conversion no copy of the old table may remain under the name
    // state_lineages_old.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname = 'state_lineages_old'"), "0");
    // STATES gains the smallest lineage name of each state and states_uk.
    EXPECT_EQ(db.rows("SELECT state_id, lineage_name FROM zel.states ORDER BY 1"),
              "0|0;1|2;2|2;3|3");
    EXPECT_EQ(keysOf("states"),
              "states_pkey|p|PRIMARY KEY (state_id);states_uk|u|UNIQUE (parent_state_id, "
              "lineage_name)");
}

TEST(Db2StateLineages, TheCreationSequenceConvertsALineageTableOfAnOlderForm) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_NO_FATAL_FAILURE(addExtenderCatalogue(db));
    {
        // The inner block closes the first connection before the table is replaced, so the second
        // run starts with a new one.
        SysConn conn(db);
        ASSERT_EQ(DB_instance_system_tables_create(conn.get(), nullptr), 0) << conn.text();
        EXPECT_EQ(lineageRows(db), "0|0");
    }
    // A lineage table keyed by state on a 9.2 instance: made again, with the
    // lineages of the states' parents.
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; DROP TABLE zel.state_lineages; CREATE TABLE zel.state_lineages (state_id "
        "bigint NOT NULL, lineage_id bigint NOT NULL); INSERT INTO zel.state_lineages VALUES (0, "
        "0), (1, 0), (1, 1); INSERT INTO zel.states VALUES (1, 'ZEL', now(), now(), 0, 1)"));
    SysConn conn(db);
    // The creation sequence can be run again on an instance that already has its tables; it
    // returns 0 and rebuilds the one in the old form.
    ASSERT_EQ(DB_instance_system_tables_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_NE(conn.text().find("STATE_LINEAGES table created..."), std::string::npos);
    // The old rows held the same numbers, but lineageRows selects lineage_name, a column the old
    // table did not have. The query succeeding at all shows the new form.
    EXPECT_EQ(lineageRows(db), "0|0;1|0;1|1");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname = 'state_lineages_old'"), "0");
}

TEST(Db2StateLineages, LineagesKeptInTheStatesRowsDecideMissingParents) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    // STATES of the form that keeps each state's lineage (its ancestors,
    // coded) in the row: state 3 names a parent that is gone.
    auto coded = [](std::vector<ZE_INT64> ids) {
        // Room for a handful of ids only; nothing checks the bounds, so the lists passed in have
        // to stay short.
        unsigned char body[64], out[80];
        unsigned char* p = body;
        for (ZE_INT64 id : ids)
            p = ZES_encode_varINT64(id, p);
        // The ids are encoded first because their length in bytes has to precede them, itself in a
        // variable-length form. The result in out is that length followed by the bytes of body.
        unsigned char* q = ZES_encode_varLONG(static_cast<LONG>(p - body), out);
        std::memcpy(q, body, static_cast<size_t>(p - body));
        q += p - body;
        static const char kHex[] = "0123456789abcdef";
        std::string hex = "'\\x";
        // Turns each byte into two hexadecimal digits, 0x1f into "1f". The first digit is made a
        // string because adding two plain chars would add their codes as integers.
        for (unsigned char* c = out; c < q; ++c)
            hex += std::string(1, kHex[*c >> 4]) + kHex[*c & 15];
        // PostgreSQL reads a literal of the form '\x...' as hexadecimal bytea input.
        return hex + "'::bytea";
    };
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.states (state_id bigint NOT NULL PRIMARY KEY, owner "
        "varchar(32) NOT NULL, creation_time timestamp NOT NULL, closing_time timestamp, "
        "parent_state_id bigint NOT NULL, lineage_length integer, lineage bytea); INSERT INTO "
        "zel.states VALUES (0, 'ZEL', now(), now(), 0, 0, NULL), (1, 'ZEL', now(), now(), 0, 1, " +
        coded({0}) + "), (2, 'ZEL', now(), NULL, 1, 2, " + coded({0, 1}) +
        "), (3, 'ZEL', now(), NULL, 7, 2, " + coded({0, 1}) + ")"));
    SysConn conn(db);
    ASSERT_EQ(DB_instance_lineages_table_create(conn.get(), nullptr, 0, 0), 0) << conn.text();
    EXPECT_NE(conn.text().find("State Id 3's parent state ID 7 not found"), std::string::npos);
    // State 3 names the missing parent 7, but its row carries the ancestors 0 and 1. The last of
    // them, 1, serves as its parent, so the tree is the same as if the row had named 1.
    EXPECT_EQ(lineageRows(db), referenceLineages({{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(db.rows("SELECT state_id, lineage_name FROM zel.states ORDER BY 1"),
              "0|0;1|2;2|2;3|3");
}

TEST(Db2StateLineages, AFailedConversionLeavesTheOldTable) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.states (state_id bigint NOT NULL, owner varchar(32) NOT "
        "NULL, creation_time timestamp NOT NULL, closing_time timestamp, parent_state_id bigint "
        "NOT NULL, lineage_name bigint NOT NULL); INSERT INTO zel.states VALUES (0, 'ZEL', "
        "now(), now(), 0, 0); CREATE TABLE zel.state_lineages (state_id bigint NOT NULL, "
        "lineage_id bigint NOT NULL); INSERT INTO zel.state_lineages VALUES (0, 0)"));
    SysConn conn(db);
    // A storage text the DBMS refuses fails the new table.
    ZES_DBTUNE_SYSCONFIG* storage = storageWith(100, u"");
    // The text is not valid SQL, so PostgreSQL rejects the statement it becomes part of.
    ZES_wstrcpy(storage->values[5], u" NO SUCH CLAUSE");
    EXPECT_NE(DB_instance_lineages_table_create(conn.get(), storage, 1, 0), 0);
    // A failed conversion must lose nothing: the old row is still found under the original table
    // name, and the next check makes sure that no renamed copy is left over.
    EXPECT_EQ(db.rows("SELECT * FROM zel.state_lineages"), "0|0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname = 'state_lineages_old'"), "0");
}

TEST(Db2StateLineages, NoStatesLeaveTheTableEmpty) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_TRUE(db.exec("SET ROLE zel; CREATE TABLE zel.states (state_id bigint NOT NULL, "
                        "parent_state_id bigint NOT NULL, lineage_name bigint NOT NULL)"));
    SysConn conn(db);
    // An empty STATES is reported in the message text and not as an error. Not even the root pair
    // is written, as there is no state 0 for it to stand for.
    ASSERT_EQ(DB_instance_lineages_table_create(conn.get(), nullptr, 0, 0), 0) << conn.text();
    EXPECT_NE(conn.text().find("No states found in ZEL.STATES table."), std::string::npos);
    EXPECT_EQ(lineageRows(db), "");
}

TEST(Db2CompressLog, RunsAreLoggedAndReadBack) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    // Three states including the root, which is the start count that the first run is expected to
    // log.
    ASSERT_NO_FATAL_FAILURE(makeStates(conn, {{0, 0}, {1, 0}, {2, 1}}));
    ZE_STATECOMPRESSINFO info;
    // The server's answer when it cannot say who the connection is.
    conn->server_link.CB_proc_info_get_by_id =
        reinterpret_cast<DB_ServerCallback>(&unknownProcInfo);
    // The start passes the callback's code on and leaves no run open, so a finish after it has
    // nothing to close.
    EXPECT_EQ(DB_instance_compress_log_start(conn.get(), 1), -97);
    EXPECT_EQ(conn->compress_log_open, 0);
    conn->server_link.CB_proc_info_get_by_id = reinterpret_cast<DB_ServerCallback>(&fakeProcInfo);
    // Nothing open, nothing logged.
    EXPECT_EQ(DB_instance_compress_log_finish(conn.get(), "SUCCESS"), -14);
    // -1018 means that there is no finished run to report. It comes back here, before the first
    // start, and again below while run 1 is still open.
    EXPECT_EQ(DB_instance_compress_log_get_info(conn.get(), DB_COMPRESS_LAST_ANY, &info), -1018);
    // The first start makes the table.
    const time_t before = std::time(nullptr);
    ASSERT_EQ(DB_instance_compress_log_start(conn.get(), 1), 0) << conn.text();
    EXPECT_EQ(conn->compress_id, 1);
    EXPECT_EQ(DB_instance_compress_log_get_info(conn.get(), DB_COMPRESS_LAST_ANY, &info), -1018);
    settle(conn);
    // One state fewer between start and finish, so that the two counts differ: run 1 logs 3 and
    // then 2.
    ASSERT_TRUE(db.exec("DELETE FROM zel.states WHERE state_id = 2"));
    conn->xerr.ext_error = -99; // the compress's own error
    ASSERT_EQ(DB_instance_compress_log_finish(conn.get(), "SUCCESS"), 0) << conn.text();
    // Finish is also called after a failed compress. It runs statements of its own, yet must leave
    // the earlier error in place for the caller to report.
    EXPECT_EQ(conn->xerr.ext_error, -99);
    // The finish closed the run, so a second one is refused and cannot overwrite the status.
    EXPECT_EQ(DB_instance_compress_log_finish(conn.get(), "SUCCESS"), -14);
    ASSERT_EQ(DB_instance_compress_log_start(conn.get(), 0), 0) << conn.text();
    EXPECT_EQ(conn->compress_id, 2);
    ASSERT_EQ(DB_instance_compress_log_finish(conn.get(), "FAILURE -51"), 0) << conn.text();
    // The 7 and 4242 come from fakeProcInfo, and the Y and N from the last argument of each start,
    // 1 for the first run and 0 for the second.
    EXPECT_EQ(db.rows("SELECT compress_id, zel_id, server_id, direct_connect, start_state_count, "
                      "end_state_count, compress_status FROM zel.compress_log ORDER BY 1"),
              "1|7|4242|Y|3|2|SUCCESS;2|7|4242|N|2|2|FAILURE -51");

    // Run 2 is the newest but failed. Asking for the last success has to pass over it and return
    // run 1, while asking for any returns run 2.
    const struct {
        int which;
        int64_t start_count;
        int32_t direct;
        const char16_t* status;
    } kCompressReads[] = {{DB_COMPRESS_LAST_SUCCESS, 3, 1, u"SUCCESS"},
                          {DB_COMPRESS_LAST_ANY, 2, 0, u"FAILURE -51"}};
    for (const auto& c : kCompressReads) {
        SCOPED_TRACE(c.which);
        ASSERT_EQ(DB_instance_compress_log_get_info(conn.get(), c.which, &info), 0) << conn.text();
        // Four bytes are compared, so the terminating zero of the tag is checked too.
        EXPECT_EQ(std::memcmp(info.tag, "ScP", 4), 0);
        EXPECT_EQ(info.engine_id, 7);
        EXPECT_EQ(info.server_id, 4242);
        EXPECT_EQ(info.direct_connect, c.direct);
        EXPECT_EQ(info.start_count, c.start_count);
        EXPECT_EQ(info.end_count, 2);
        EXPECT_EQ(std::u16string(info.status), c.status);
        // The times are taken from the database and compared with the clock of the test process;
        // the 5 seconds on either side allow for a small difference between them.
        EXPECT_GE(info.start_time, static_cast<int64_t>(before) - 5);
        EXPECT_LE(info.start_time, info.end_time);
        EXPECT_LE(info.end_time, static_cast<int64_t>(std::time(nullptr)) + 5);
    }
    // A selector outside the two used above is refused instead of falling back to one of them.
    EXPECT_NE(DB_instance_compress_log_get_info(conn.get(), 3, &info), 0);
    // The end time, end count and status may be NULL, because the row is written at the start and
    // those three are not known until the finish.
    EXPECT_EQ(columnsOf("compress_log"),
              "compress_id|integer|NO|0|YES|1;zel_id|integer|NO|0|NO|;server_id|integer|NO|0|NO|;"
              "direct_connect|character varying|NO|1|NO|;compress_start|timestamp without time "
              "zone|NO|0|NO|;start_state_count|integer|NO|0|NO|;compress_end|timestamp without "
              "time zone|YES|0|NO|;end_state_count|integer|YES|0|NO|;compress_status|character "
              "varying|YES|20|NO|");
    EXPECT_EQ(keysOf("compress_log"), "compress_log_pk|p|PRIMARY KEY (compress_id)");
}
