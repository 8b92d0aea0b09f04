// States and versions on the registry tests' database: the state tree made
// and changed through the stored procedures and read back by the point
// queries and the scans, each lineage checked against a plain walk of the
// parents in STATES; versions made, read, listed, altered (also as another
// user), renamed and deleted, their rows checked against VERSIONS as
// PostgreSQL shows it. Each test starts from the base state and the
// default version alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dbheld_stmts.h"
#include "dbstate_scan.h"
#include "dbversions_io.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

#include "Db2OwnDb.h"
#include "RegistryTestDb.h"

using db2test::narrow;
using db2test::w;

namespace {

// The script first moves the versions to state 0, so that no version row names a state that the
// last DELETE removes. It resets no sequence, so a test takes the ids it compares with from the
// calls and the tables and not from fixed numbers. The ASSERT returns from the function it stands
// in, so the macro fits only in a function returning void, such as a test body.
#define TREE_OPEN(db, open)                                                                        \
    REG_OPEN(db, open);                                                                            \
    ASSERT_TRUE(db.exec("UPDATE zel.versions SET state_id = 0; DELETE FROM zel.versions WHERE "    \
                        "name <> 'DEFAULT'; DELETE FROM zel.state_locks; DELETE FROM "             \
                        "zel.state_lineages WHERE lineage_name <> 0; DELETE FROM zel.states "      \
                        "WHERE state_id <> 0"))

// Puts both error codes and both messages of the connection on one line for a failed expectation.
// Read it right after the failing call, before another call on the connection can change xerr.
std::string text(const _DB_ConnectionRecord* conn) {
    return std::to_string(conn->xerr.zel_error) + "/" + std::to_string(conn->xerr.ext_error) + " " +
           narrow(conn->xerr.err_msg1) + " | " + narrow(conn->xerr.err_msg2);
}

// Decodes the packed lineage of a state record: a byte count, then lineage_length ids, both in the
// variable-length encoding that childOf writes. A null lineage gives an empty list, which is also
// what the base state gives, as it has no ancestors.
std::vector<int64_t> idsOf(const ZE_STATEINFO& s) {
    std::vector<int64_t> ids;
    if (s.lineage == nullptr)
        return ids;
    LONG bytes = 0;
    const unsigned char* p = ZES_decode_varLONG(s.lineage, &bytes);
    const unsigned char* end = p + bytes;
    // The loop runs by the record's count, while the byte count bounds the reading. If the two
    // disagree, the bounded decoder gives null and the list comes out short, so the caller's
    // comparison fails instead of reading past the lineage.
    for (LONG i = 0; i < s.lineage_length; ++i) {
        ZE_INT64 v = 0;
        p = ZES_decode_varINT64_bounded(p, end, &v);
        if (p == nullptr)
            break;
        ids.push_back(v);
    }
    return ids;
}

// The ancestors of every state by a plain walk of the parents in STATES.
std::map<int64_t, std::vector<int64_t>> plainLineages(regtest::RegDb& db) {
    // Built from the parent column alone and not from STATE_LINEAGES, so it can serve as an
    // independent check of the lineages the library gives.
    std::map<int64_t, int64_t> parent;
    const std::string rows = db.rows("SELECT state_id, parent_state_id FROM zel.states");
    size_t at = 0;
    // The rows come as one text, a space between rows and a bar between columns. From "0|0 5|0
    // 6|5" the loop takes 5|0 as parent[5] = 0 and 6|5 as parent[6] = 5. The last row has no space
    // after it, so find gives npos, which substr takes as the rest of the text, and the position
    // is then set to the end to stop the loop.
    while (at < rows.size()) {
        const size_t end = rows.find(' ', at);
        const std::string row = rows.substr(at, end == std::string::npos ? end : end - at);
        const size_t bar = row.find('|');
        parent[std::stoll(row.substr(0, bar))] = std::stoll(row.substr(bar + 1));
        at = end == std::string::npos ? rows.size() : end + 1;
    }
    std::map<int64_t, std::vector<int64_t>> out;
    for (const auto& [id, p] : parent) {
        std::vector<int64_t> up;
        // Parents go in at the front, so the list runs from the base state down to the direct
        // parent. With 6 below 5 below 0, the walk from 6 adds 5, then puts 0 before it, giving
        // {0, 5}. The state itself is left out, and the base state gets an empty list because the
        // loop stops at 0 at once.
        for (int64_t s = id; s != 0; s = parent[s])
            up.insert(up.begin(), parent[s]);
        out[id] = up;
    }
    return out;
}

// Builds the record that the insert procedures take for a new child: the parent's own lineage with
// the parent added at its end. For a parent 5 with lineage {0} the ids are {0, 5}. A nonzero
// closing_time asks for a closed state; the 1 is a mark and not a time.
ZE_STATEINFO childOf(const std::vector<int64_t>& parent_lineage, int64_t parent,
                     int64_t lineage_name, bool closed) {
    std::vector<int64_t> ids = parent_lineage;
    // The base state has id 0 and an empty lineage, so its child is sent with no ids at all. For
    // another parent the id is appended, even if its lineage were empty.
    if (parent != 0 || !ids.empty())
        ids.push_back(parent);
    ZE_STATEINFO s;
    std::memset(&s, 0, sizeof s);
    s.lineage_name = lineage_name;
    s.closing_time = closed ? 1 : 0;
    s.lineage_length = static_cast<LONG>(ids.size());
    // The returned record points into this one static buffer. The next call of childOf, also
    // through addState, overwrites the lineage of the record before it, the record must not be
    // passed to free, and the encoded ids must fit in 512 bytes.
    static unsigned char buffer[512];
    // The size is worked out before the ids are written because it stands in front of them, and
    // its own encoded length varies, so it could not be filled in afterwards.
    const LONG body = ids.empty() ? 0 : ZES_size_varINT64_array(ids.data(), s.lineage_length);
    unsigned char* p = ZES_encode_varLONG(body, buffer);
    for (int64_t id : ids)
        p = ZES_encode_varINT64(id, p);
    s.lineage = buffer;
    return s;
}

// Makes a child of the state (by its record) through the procedure.
int64_t addState(_DB_ConnectionRecord* conn, int64_t parent, bool closed, int64_t* lineage,
                 LONG* created = nullptr) {
    // The parent is read back with its lineage, so the child's lineage rests on what the database
    // holds. The checks here are EXPECT and not ASSERT because the function returns a value. After
    // a failed insert the id returned is the 0 it was set to, unless the call wrote another.
    ZE_STATEINFO p;
    std::memset(&p, 0, sizeof p);
    int rc = DB_state_get_by_id(conn, parent, 1, &p);
    EXPECT_EQ(rc, 0) << text(conn);
    // idsOf copies the ids out and childOf packs them into its own buffer, so the parent's lineage
    // can be freed directly after this line. The query allocated it and the caller has to free it.
    const ZE_STATEINFO child = childOf(idsOf(p), parent, p.lineage_name, closed);
    std::free(p.lineage);
    ZE_INT64 id = 0, name = 0;
    LONG t = 0;
    // The lineage name that comes back can differ from the parent's name sent in the record: a
    // second child is given a lineage of its own.
    rc = DB_sp_states_def_insert(conn, &child, &id, &name, &t);
    EXPECT_EQ(rc, 0) << text(conn);
    if (lineage != nullptr)
        *lineage = name;
    if (created != nullptr)
        *created = t;
    return id;
}

// Runs a whole scan and joins the ids with spaces, the same form in which rows() gives a single
// column, so the two texts compare directly. With check given, the scan is also asked for lineages
// and they are compared with the map. The map must hold the scanned states, as at() throws for one
// it lacks.
std::string scanIds(_DB_ConnectionRecord* conn, const char16_t* condition,
                    const std::map<int64_t, std::vector<int64_t>>* check = nullptr) {
    std::string out;
    ZE_STATEINFO s;
    std::memset(&s, 0, sizeof s);
    int rc = DB_state_scan(conn, DB_STATE_SCAN_START, condition, check != nullptr, &s);
    for (; rc == 0; rc = DB_state_scan(conn, DB_STATE_SCAN_NEXT, nullptr, check != nullptr, &s)) {
        out += (out.empty() ? "" : " ") + std::to_string(s.state_id);
        if (check != nullptr) {
            EXPECT_EQ(idsOf(s), check->at(s.state_id)) << "state " << s.state_id;
        }
    }
    EXPECT_EQ(rc, DB_CLI_END_OF_ROWS) << text(conn);
    // Reaching the end also ends the scan: a further NEXT reports that none is running and does
    // not give the end of the rows again.
    EXPECT_EQ(DB_state_scan(conn, DB_STATE_SCAN_NEXT, nullptr, 0, &s), DB_SCAN_NOT_RUNNING);
    return out;
}

// What one version row holds, as PostgreSQL and as the record show it.
std::string pgVersion(regtest::RegDb& db, const std::string& name) {
    // Null text columns are read as empty and a null parent id as 0, which is how they look in a
    // version record. The name is put between the quotes as it stands, so a caller must double a
    // quote inside it. A name without a row gives an empty text.
    return db.rows("SELECT name, owner, version_id, status, state_id, coalesce(description, ''), "
                   "coalesce(parent_name, ''), coalesce(parent_owner, ''), "
                   "coalesce(parent_version_id, 0) FROM zel.versions WHERE name = '" +
                   name + "'");
}
// The fields follow the column order of the SELECT in pgVersion, and the tests compare the two
// texts whole. A column added to one must be added to the other at the same place.
std::string recVersion(const ZE_VERSIONINFO& v) {
    return narrow(v.name) + "|" + narrow(v.owner) + "|" + std::to_string(v.id) + "|" +
           std::to_string(v.access) + "|" + std::to_string(v.state_id) + "|" +
           narrow(v.description) + "|" + narrow(v.parent_name) + "|" + narrow(v.parent_owner) +
           "|" + std::to_string(v.parent_id);
}

// The fields not set here stay zero, so the version has no description and no parent until the
// caller fills them in. Tests of the procedure pass id 0 and read the id it gave; those of the
// plain insert choose the id themselves.
ZE_VERSIONINFO versionRecord(const char16_t* name, int64_t state, int32_t id, LONG status) {
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    ZES_wstrcpy(v.name, name);
    ZES_wstrcpy(v.owner, u"ZEL");
    v.state_id = state;
    v.id = id;
    v.access = status;
    return v;
}

} // namespace

TEST(Db2States, ChildrenReadByIdAndScannedWithTheLineagesOfAPlainWalk) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const time_t before = std::time(nullptr);
    int64_t la = 0, lb = 0, lc = 0, ld = 0;
    LONG created = 0;
    // The tree is a below the base state, b and c below a, and d below b. Only d is left open,
    // which the closing_time check in the loop below relies on.
    const int64_t a = addState(conn, 0, true, &la, &created);
    const int64_t b = addState(conn, a, true, &lb);
    const int64_t c = addState(conn, a, true, &lc); // a second child: a lineage of its own
    const int64_t d = addState(conn, b, false, &ld);
    // A lineage is named after the state that starts it. State a starts one even as the base
    // state's first child, b and d carry it on, and c as the second child of a starts another.
    EXPECT_EQ(la, a);
    EXPECT_EQ(lb, la);
    EXPECT_EQ(lc, c);
    EXPECT_EQ(ld, la);
    // The creation time comes from the database and the other from this machine, so five minutes
    // are allowed between the two clocks.
    EXPECT_LE(std::abs(static_cast<long>(created - before)), 300L);

    const auto plain = plainLineages(db);
    for (int64_t id : {int64_t(0), a, b, c, d}) {
        ZE_STATEINFO s;
        std::memset(&s, 0, sizeof s);
        ASSERT_EQ(DB_state_get_by_id(conn, id, 1, &s), 0) << text(conn);
        EXPECT_EQ(std::string(s.tag), "StA");
        EXPECT_EQ(narrow(s.owner), "ZEL");
        EXPECT_EQ(idsOf(s), plain.at(id)) << "state " << id;
        EXPECT_EQ(s.closing_time == 0, id == d) << "state " << id;
        if (id == a) {
            EXPECT_EQ(s.creation_time, created);
        }
        std::free(s.lineage);
    }
    ZE_STATEINFO none;
    std::memset(&none, 0, sizeof none);
    EXPECT_EQ(DB_state_get_by_id(conn, d + 100, 1, &none), DB_STATE_NOT_FOUND);
    // The record was zeroed before the call, and a state that is not found must not leave the tag
    // of a filled record in it.
    EXPECT_EQ(none.tag[0], 0);

    // The answers expected of the four calls are 1, 0, 1 and 0 after a start of -1. A call that
    // succeeded without writing the flag would leave the previous value and fail.
    int32_t flag = -1;
    EXPECT_EQ(DB_state_has_children(conn, a, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(DB_state_has_children(conn, d, &flag), 0);
    EXPECT_EQ(flag, 0);
    // The default version stands on state 0 after the reset, and no version was put on a.
    EXPECT_EQ(DB_state_has_versions(conn, 0, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(DB_state_has_versions(conn, a, &flag), 0);
    EXPECT_EQ(flag, 0);

    // The full scan through the lineage cache, the others through the
    // lookup; a lower-case ORDER BY is the condition's own.
    const std::string all = db.rows("SELECT state_id FROM zel.states ORDER BY state_id");
    EXPECT_EQ(scanIds(conn, u"1 = 1 ORDER BY state_id", &plain), all);
    // This condition names no order, yet the states must come in ascending id order. The same
    // holds for the null condition below, which selects all states.
    EXPECT_EQ(scanIds(conn, u"state_id > 0", &plain),
              db.rows("SELECT state_id FROM zel.states WHERE state_id > 0 ORDER BY state_id"));
    EXPECT_EQ(scanIds(conn, u"1 = 1 order by state_id desc"),
              db.rows("SELECT state_id FROM zel.states ORDER BY state_id DESC"));
    EXPECT_EQ(scanIds(conn, nullptr), all);

    // A state made after the cache was loaded is read all the same.
    const int64_t e = addState(conn, c, true, nullptr);
    // The map is taken again because the first one lacks the new state, and scanIds would throw on
    // looking it up.
    const auto grown = plainLineages(db);
    EXPECT_EQ(scanIds(conn, u"state_id > 0", &grown),
              db.rows("SELECT state_id FROM zel.states WHERE state_id > 0 ORDER BY state_id"));

    // The range scan: one lineage's states strictly between two ids.
    ZE_STATEINFO s;
    std::memset(&s, 0, sizeof s);
    std::string range;
    // Both bounds are excluded, so 0 and e + 1 take in the whole tree, and the lineage name then
    // leaves out c. The NEXT calls pass zeros because the bounds of the START stay in force.
    int rc = DB_state_range_scan(conn, DB_STATE_SCAN_START, 0, e + 1, la, 1, &s);
    for (; rc == 0; rc = DB_state_range_scan(conn, DB_STATE_SCAN_NEXT, 0, 0, 0, 1, &s))
        range += (range.empty() ? "" : " ") + std::to_string(s.state_id);
    EXPECT_EQ(rc, DB_CLI_END_OF_ROWS) << text(conn);
    EXPECT_EQ(range, db.rows("SELECT state_id FROM zel.states WHERE state_id > 0 AND state_id < " +
                             std::to_string(e + 1) + " AND lineage_name = " + std::to_string(la) +
                             " ORDER BY state_id"));
    EXPECT_EQ(DB_state_range_scan(conn, DB_STATE_SCAN_NEXT, 0, 0, 0, 1, &s), DB_SCAN_NOT_RUNNING);
    // Started again with other bounds on the kept statement.
    ASSERT_EQ(DB_state_range_scan(conn, DB_STATE_SCAN_START, a, d, la, 0, &s), 0);
    EXPECT_EQ(s.state_id, b);
    EXPECT_EQ(DB_state_range_scan(conn, DB_STATE_SCAN_NEXT, 0, 0, 0, 0, &s), DB_CLI_END_OF_ROWS);
}

TEST(Db2States, OpenCloseEditLockAndDeleteWithTheProceduresCodes) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const int64_t a = addState(conn, 0, true, nullptr);
    const int64_t b = addState(conn, a, false, nullptr);

    // An open parent is refused for a plain child.
    int64_t la = 0;
    ZE_STATEINFO s;
    std::memset(&s, 0, sizeof s);
    ASSERT_EQ(DB_state_get_by_id(conn, b, 1, &s), 0);
    // The child asks for a closed state, and its parent b was made open. That makes it the plain
    // child which the insert refuses with -176.
    ZE_STATEINFO child = childOf(idsOf(s), b, s.lineage_name, true);
    std::free(s.lineage);
    ZE_INT64 id = 0, name = 0;
    EXPECT_EQ(DB_sp_states_def_insert(conn, &child, &id, &name, nullptr), -176);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure zel.insert_state");
    EXPECT_EQ(conn->xerr.ext_error, 0);

    // A new edit state closes its parent, takes its lock and ends the user
    // transaction.
    db_set_zel_id(conn, 42);
    // Set by hand so that the check after the call shows it being cleared; with 0 here that check
    // would prove nothing.
    conn->user_trans = 1;
    LONG created = 0;
    // The same record is sent again, and its lineage still lies in childOf's static buffer. A call
    // of childOf or addState between the two inserts would change what this one sends.
    ASSERT_EQ(DB_sp_states_new_edit(conn, &child, &id, &name, &created), 0) << text(conn);
    EXPECT_EQ(conn->user_trans, 0);
    EXPECT_EQ(db.rows("SELECT closing_time IS NOT NULL FROM zel.states WHERE state_id = " +
                      std::to_string(b)),
              "t");
    EXPECT_EQ(db.rows("SELECT zel_id, state_id, autolock, lock_type FROM zel.state_locks"),
              "42|" + std::to_string(id) + "|N|E");
    const int64_t edit = id;

    // Close and open again: the times the procedures give.
    ASSERT_EQ(DB_state_get_by_id(conn, edit, 0, &s), 0);
    // Nonzero asks the update to close the state and 0 to open it. The 1 itself is not stored: the
    // time read back must be the one the procedure returned in when.
    s.closing_time = 1;
    LONG when = 0;
    ASSERT_EQ(DB_sp_states_def_update(conn, &s, &when), 0) << text(conn);
    ZE_STATEINFO r;
    ASSERT_EQ(DB_state_get_by_id(conn, edit, 0, &r), 0);
    EXPECT_EQ(r.closing_time, when);
    s.closing_time = 0;
    ASSERT_EQ(DB_sp_states_def_update(conn, &s, &when), 0) << text(conn);
    ASSERT_EQ(DB_state_get_by_id(conn, edit, 0, &r), 0);
    EXPECT_EQ(r.closing_time, 0);
    // closing_time is still 0 from the step before, so this asks to open a, which has the child b.
    // The missing state below is tried with a close instead.
    s.state_id = a; // a state with children stays closed
    EXPECT_EQ(DB_sp_states_def_update(conn, &s, &when), -175);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure zel.open_state");
    EXPECT_NE(narrow(conn->xerr.err_msg2), "");
    s.state_id = edit + 1000;
    s.closing_time = 1;
    EXPECT_EQ(DB_sp_states_def_update(conn, &s, &when), -172);

    // Deletes: a single state with a child is refused before any call; two
    // such states by the procedure; a version's state, the base state and
    // a missing state each with their codes. Nothing changes.
    const std::string before = db.rows("SELECT state_id FROM zel.states ORDER BY state_id");
    const ZE_INT64 single[] = {a};
    EXPECT_EQ(DB_sp_states_def_delete(conn, single, 1), -175);
    EXPECT_EQ(conn->xerr.ext_error, 0);
    // The child of a is b, which is in the list too, so a is no obstacle. The child of b is the
    // edit state, which is not in the list, and so the message names b.
    const ZE_INT64 pair[] = {a, b};
    EXPECT_EQ(DB_sp_states_def_delete(conn, pair, 2), -175);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure zel.delete_states");
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "State " + std::to_string(b) + " has children");
    // Only the version standing on the state makes this delete fail. It is put back on the base
    // state afterwards, since the edit state must be free for the delete of the branch below.
    ASSERT_TRUE(db.exec("UPDATE zel.versions SET state_id = " + std::to_string(edit)));
    const ZE_INT64 used[] = {edit};
    EXPECT_EQ(DB_sp_states_def_delete(conn, used, 1), -179);
    ASSERT_TRUE(db.exec("UPDATE zel.versions SET state_id = 0"));
    // The edit state could go by itself, but the base state in the same list refuses the whole
    // call. The comparison below shows that no part of such a list is deleted.
    const ZE_INT64 base[] = {0, edit};
    EXPECT_EQ(DB_sp_states_def_delete(conn, base, 2), -181);
    const ZE_INT64 missing[] = {edit + 1000};
    EXPECT_EQ(DB_sp_states_def_delete(conn, missing, 1), -172);
    EXPECT_EQ(db.rows("SELECT state_id FROM zel.states ORDER BY state_id"), before);

    // The whole branch in any order goes, with its lineage rows.
    const ZE_INT64 branch[] = {a, edit, b};
    ASSERT_EQ(DB_sp_states_def_delete(conn, branch, 3), 0) << text(conn);
    EXPECT_EQ(db.rows("SELECT state_id FROM zel.states ORDER BY state_id"), "0");
    EXPECT_EQ(db.rows("SELECT lineage_name, lineage_id FROM zel.state_lineages"), "0|0");

    // 450 states in three calls of 200, 200 and 50.
    ASSERT_TRUE(db.exec("INSERT INTO zel.states SELECT g, 'ZEL', now(), now(), 0, g FROM "
                        "generate_series(1000, 1449) g; INSERT INTO zel.state_lineages SELECT g, "
                        "0 FROM generate_series(1000, 1449) g UNION ALL SELECT g, g FROM "
                        "generate_series(1000, 1449) g"));
    // A scan of exactly 100 states hands out 100, then the end; a start
    // during a scan begins again.
    const std::string hundred = scanIds(conn, u"state_id >= 1000 AND state_id < 1100");
    // The ids are joined by single spaces, so 99 spaces mean 100 ids.
    EXPECT_EQ(std::count(hundred.begin(), hundred.end(), ' '), 99);
    ZE_STATEINFO row;
    ASSERT_EQ(DB_state_scan(conn, DB_STATE_SCAN_START, u"state_id >= 1000", 1, &row), 0);
    ASSERT_EQ(DB_state_scan(conn, DB_STATE_SCAN_NEXT, nullptr, 1, &row), 0);
    EXPECT_EQ(row.state_id, 1001);
    ASSERT_EQ(DB_state_scan(conn, DB_STATE_SCAN_START, u"state_id >= 1000", 1, &row), 0);
    EXPECT_EQ(row.state_id, 1000);
    // The rows written above give each of these states the lineage entries 0 and its own id. The
    // record leaves out the state itself, so the base state alone remains.
    EXPECT_EQ(idsOf(row), std::vector<int64_t>{0});
    EXPECT_EQ(DB_state_scan(conn, DB_STATE_SCAN_END, nullptr, 1, &row), 0);
    std::vector<ZE_INT64> many;
    for (int64_t i = 1000; i < 1450; ++i)
        many.push_back(i);
    // Taken just before the delete because earlier deletes in this test may have used the same
    // kept statement. Of the three calls, exactly one must count as a hit.
    const int32_t hits = conn->conn_cursors[DB_CC_DELETE_STATE_LIST].hits;
    ASSERT_EQ(DB_sp_states_def_delete(conn, many.data(), 450), 0) << text(conn);
    EXPECT_EQ(conn->conn_cursors[DB_CC_DELETE_STATE_LIST].hits, hits + 1);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.states"), "1");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.state_lineages"), "1");
    (void)la;
}

TEST(Db2States, TrimRangeChecksAndModifiedTableMarks) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    int64_t lin = 0;
    // The five states form one chain from a down to e, so a range such as b to e is the whole
    // lower end of the branch.
    const int64_t a = addState(conn, 0, true, &lin);
    const int64_t b = addState(conn, a, true, nullptr);
    const int64_t c = addState(conn, b, true, nullptr);
    const int64_t d = addState(conn, c, true, nullptr);
    const int64_t e = addState(conn, d, true, nullptr);

    // The range check: 0 when the states may go, else the refusal.
    EXPECT_EQ(DB_state_range_delete_ok(conn, b, e), 0) << text(conn);
    EXPECT_EQ(DB_state_range_delete_ok(conn, b, c), -175); // d would lose its parent
    // The low state comes first. Here b is an ancestor of d and not the other way round, so the
    // pair is no range and gets -190.
    EXPECT_EQ(DB_state_range_delete_ok(conn, d, b), -190);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure zel.range_delete_ok");
    // State c lies inside the range b to e, so a version on it changes the answer from 0 to -179.
    ASSERT_TRUE(db.exec("UPDATE zel.versions SET state_id = " + std::to_string(c)));
    EXPECT_EQ(DB_state_range_delete_ok(conn, b, e), -179);
    ASSERT_TRUE(db.exec("UPDATE zel.versions SET state_id = 0"));

    // Marks of registrations 1 and 3 (0 sets nothing), read as bits.
    ASSERT_TRUE(db.exec("INSERT INTO zel.mvtables_modified VALUES (" + std::to_string(b) +
                        ", 1), (" + std::to_string(c) + ", 3), (" + std::to_string(c) + ", 0), (" +
                        std::to_string(e) + ", 5)"));
    ZES_BITMAP* bits = ZES_Bitmap_Create(64, 0);
    const std::u16string list = w(std::to_string(b) + "," + std::to_string(c));
    ASSERT_EQ(DB_state_list_get_modified_mvtables(conn, nullptr, list.c_str(), nullptr, bits), 0);
    // Registration n is bit n - 1. Marks 1 and 3 set bits 0 and 2, which read as 10100000.
    std::string set;
    for (int i = 0; i < 8; ++i)
        set += ZES_Bitmap_Test(bits, i, nullptr) ? '1' : '0';
    EXPECT_EQ(set, "10100000");
    // Cleared so that the bits below come from the second call alone. That call gets its states
    // from a subquery over all of them, so e's mark 5 joins in as bit 4 and the text becomes
    // 10101000.
    ZES_Bitmap_Clear(bits, 0);
    ASSERT_EQ(DB_state_list_get_modified_mvtables(conn, nullptr, u"SELECT state_id FROM ZEL.states",
                                                  nullptr, bits),
              0);
    set.clear();
    for (int i = 0; i < 8; ++i)
        set += ZES_Bitmap_Test(bits, i, nullptr) ? '1' : '0';
    EXPECT_EQ(set, "10101000");
    ZES_Bitmap_Destroy(bits);

    // Trim: b and c leave d's lineage; d hangs from a, and its lineage and
    // that of its child e are the plain walk's.
    const ZE_INT64 gone[] = {b, c};
    ASSERT_EQ(DB_sp_states_def_trim_lineage(conn, gone, 2, d, b), 0) << text(conn);
    EXPECT_EQ(db.rows("SELECT state_id, parent_state_id, lineage_name FROM zel.states WHERE "
                      "state_id > 0 ORDER BY state_id"),
              std::to_string(a) + "|0|" + std::to_string(lin) + " " + std::to_string(d) + "|" +
                  std::to_string(a) + "|" + std::to_string(lin) + " " + std::to_string(e) + "|" +
                  std::to_string(d) + "|" + std::to_string(lin));
    // Taken after the trim, as the walk must follow the new parent of d. It gives {0, a} for d and
    // {0, a, d} for e.
    const auto plain = plainLineages(db);
    for (int64_t id : {d, e}) {
        ZE_STATEINFO s;
        ASSERT_EQ(DB_state_get_by_id(conn, id, 1, &s), 0) << text(conn);
        EXPECT_EQ(idsOf(s), plain.at(id));
        std::free(s.lineage);
    }
    // A trim whose low state is no ancestor changes nothing.
    const std::string kept = db.rows("SELECT * FROM zel.states ORDER BY state_id");
    const ZE_INT64 none[] = {d};
    EXPECT_EQ(DB_sp_states_def_trim_lineage(conn, none, 1, d, e), -190);
    EXPECT_EQ(db.rows("SELECT * FROM zel.states ORDER BY state_id"), kept);

    // The marks of a save to base: registrations 1 and 5 up to e in the
    // lineage (b's mark went with b).
    const LONG regs[] = {1, 5};
    // Registration 3 is not in the list, so the count of 0 also shows that c's marks went with the
    // trim. What is left for this call is mark 5 on e, and the state e itself is within the bound.
    ASSERT_EQ(DB_sp_del_mvtables_mod_base_save(conn, regs, 2, e, lin), 0) << text(conn);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.mvtables_modified"), "0");
    // A count of zero registrations is accepted and is not an error.
    EXPECT_EQ(DB_sp_del_mvtables_mod_base_save(conn, regs, 0, e, lin), 0);
}

TEST(Db2States, ThePlainInsertWritesAClosedStateOfTheBase) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ZE_STATEINFO first;
    std::memset(&first, 0, sizeof first);
    // Unlike the procedure, this insert takes the state id and the lineage name from the record.
    // The closing time in the record is 0, yet the row is written closed, with its creation time
    // as the closing time.
    first.state_id = 77;
    first.lineage_name = 77;
    ZES_wstrcpy(first.owner, u"ZEL");
    ASSERT_EQ(DB_states_def_insert(conn, &first), 0) << text(conn);
    EXPECT_EQ(db.rows("SELECT owner, parent_state_id, lineage_name, creation_time = closing_time "
                      "FROM zel.states WHERE state_id = 77"),
              "ZEL|0|77|t");
    ZE_STATEINFO read;
    ASSERT_EQ(DB_state_get_by_id(conn, 77, 0, &read), 0);
    EXPECT_EQ(read.closing_time, read.creation_time);
    EXPECT_LE(std::abs(static_cast<long>(read.creation_time - std::time(nullptr))), 300L);
    // A taken id is the DBMS's refusal.
    EXPECT_EQ(DB_states_def_insert(conn, &first), DB_CLI_ERR_DBMS);
    // 23505 is PostgreSQL's SQLSTATE for a unique violation, and it is found in the second
    // message.
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "23505");
}

TEST(Db2States, ProcedureTimeTextsAreLocalTime) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    // struct tm counts years from 1900 and months from 0, so 107 and 5 stand for June 2007. With
    // tm_isdst at -1, mktime works out daylight saving itself, and the expected value holds in
    // whatever time zone the test runs.
    t.tm_year = 107;
    t.tm_mon = 5;
    t.tm_mday = 28;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 10;
    t.tm_isdst = -1;
    EXPECT_EQ(db_versions_time_text("2007-06-28-13.45.10.000000"),
              static_cast<LONG>(std::mktime(&t)));
    // A text without the time part, or with letters in place of digits, gives 0 and not a time
    // made from the part that can be read.
    EXPECT_EQ(db_versions_time_text("2007-06-28"), 0);
    EXPECT_EQ(db_versions_time_text("yyyy-06-28-13.45.10.000000"), 0);
}

TEST(Db2Versions, CreatedReadListedAlteredRenamedAndDeleted) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const int64_t a = addState(conn, 0, true, nullptr);
    const int64_t b = addState(conn, a, true, nullptr);

    // Made through the procedure; a taken name made unique or refused.
    WCHAR got[64];
    ZE_VERSIONINFO v1 = versionRecord(u"V1", a, 0, 1);
    ZES_wstrcpy(v1.description, u"first");
    ASSERT_EQ(DB_sp_versions_def_insert(conn, &v1, 0, got, 0), 0) << text(conn);
    EXPECT_EQ(narrow(got), "V1");
    // With the third argument 1 a taken name gets a suffix: V1 exists, so 01 is added and V101 is
    // written. The caller learns the name from got; the record still says V1, which is why the
    // next call with 0 is refused.
    ASSERT_EQ(DB_sp_versions_def_insert(conn, &v1, 1, got, 0), 0) << text(conn);
    EXPECT_EQ(narrow(got), "V101");
    EXPECT_EQ(DB_sp_versions_def_insert(conn, &v1, 0, got, 0), DB_VERSION_EXISTS);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure zel.insert_version");
    ZE_VERSIONINFO nowhere = versionRecord(u"NOWHERE", b + 100, 0, 1);
    EXPECT_EQ(DB_sp_versions_def_insert(conn, &nowhere, 1, got, 0), -172);
    ZE_VERSIONINFO kid = versionRecord(u"O'KID", a, 0, 2);
    ZES_wstrcpy(kid.parent_name, u"V1");
    ZES_wstrcpy(kid.parent_owner, u"ZEL");
    ZE_VERSIONINFO read;
    ASSERT_EQ(DB_version_get_by_name(conn, u"zel", u"V1", &read), 0) << text(conn);
    // The link to the parent needs its id as well as its name and owner. The procedure gave V1 its
    // id, so V1 has to be read before the child is made.
    kid.parent_id = read.id;
    ASSERT_EQ(DB_sp_versions_def_insert(conn, &kid, 0, got, 0), 0) << text(conn);

    // Read back by name (the owner upper-cased, a quote kept), by id and by
    // the scan, each equal to the row.
    for (const char* name : {"V1", "V101", "O'KID", "DEFAULT"}) {
        ASSERT_EQ(DB_version_get_by_name(conn, u"zel", w(name).c_str(), &read), 0) << name;
        EXPECT_EQ(std::string(read.tag), "VeR");
        // pgVersion puts the name into SQL text and needs the quote doubled, while the library
        // call above takes it as it is.
        EXPECT_EQ(recVersion(read), pgVersion(db, std::string(name) == "O'KID" ? "O''KID" : name));
        ZE_VERSIONINFO by_id;
        ASSERT_EQ(DB_version_get_by_id(conn, read.id, &by_id), 0);
        EXPECT_EQ(recVersion(by_id), recVersion(read));
    }
    // An owner in double quotes keeps its lower case and so does not match ZEL, while the bare zel
    // in the loop above does.
    EXPECT_EQ(DB_version_get_by_name(conn, u"\"zel\"", u"V1", &read), DB_VERSION_NOT_FOUND);
    EXPECT_EQ(DB_version_get_by_name(conn, u"zel", u"V9", &read), DB_VERSION_NOT_FOUND);
    EXPECT_EQ(DB_version_get_by_id(conn, 99999, &read), DB_VERSION_NOT_FOUND);
    EXPECT_EQ(DB_version_get_by_id(conn, 0, &read), DB_VERSION_NOT_FOUND);
    // Sets are compared because this scan is given no order.
    std::set<std::string> scanned;
    int rc = DB_version_scan(conn, DB_STATE_SCAN_START, nullptr, &read);
    for (; rc == 0; rc = DB_version_scan(conn, DB_STATE_SCAN_NEXT, nullptr, &read))
        scanned.insert(recVersion(read));
    EXPECT_EQ(rc, DB_CLI_END_OF_ROWS);
    std::set<std::string> rows;
    for (const char* name : {"V1", "V101", "O''KID", "DEFAULT"})
        rows.insert(pgVersion(db, name));
    EXPECT_EQ(scanned, rows);
    // V1 and V101 match, and V101 sorts after V1, so the descending order hands it out first. The
    // scan is then ended with a row still to come, and NEXT must find none running.
    ASSERT_EQ(
        DB_version_scan(conn, DB_STATE_SCAN_START, u"name LIKE 'V%' ORDER BY name DESC", &read), 0);
    EXPECT_EQ(narrow(read.name), "V101");
    EXPECT_EQ(DB_version_scan(conn, DB_STATE_SCAN_END, nullptr, &read), 0);
    EXPECT_EQ(DB_version_scan(conn, DB_STATE_SCAN_NEXT, nullptr, &read), DB_SCAN_NOT_RUNNING);

    // Altered: the row rewritten; the state moved from the state expected,
    // inside a user transaction left to the caller.
    ASSERT_EQ(DB_version_get_by_name(conn, u"ZEL", u"V101", &read), 0);
    read.access = 2;
    ZES_wstrcpy(read.description, u"second");
    ASSERT_EQ(DB_sp_versions_def_update(conn, &read), 0) << text(conn);
    EXPECT_EQ(pgVersion(db, "V101"), recVersion(read));
    // The record's state_id is the state the row is expected to be on. It is a, as read, so the
    // move to b is made; the record itself keeps a.
    ASSERT_EQ(DB_sp_versions_def_change_state(conn, &read, b, 0), 0) << text(conn);
    EXPECT_EQ(db.rows("SELECT state_id FROM zel.versions WHERE name = 'V101'"), std::to_string(b));
    // The row is on b by now while the record still says a, so the move is refused with -174. Once
    // the record is set to b the expectation holds, and the missing target state becomes the
    // reason for the refusal.
    EXPECT_EQ(DB_sp_versions_def_change_state(conn, &read, 0, 0), -174);
    EXPECT_EQ(narrow(conn->xerr.err_msg1),
              "Error executing stored procedure zel.change_version_state");
    EXPECT_NE(narrow(conn->xerr.err_msg2), "");
    read.state_id = b;
    EXPECT_EQ(DB_sp_versions_def_change_state(conn, &read, b + 100, 0), -172);
    // The last argument 1 leaves the transaction open, so the rollback can undo the move and the
    // row is on b again. With 0, as in the calls before, the move would be kept.
    ASSERT_EQ(DB_sp_versions_def_change_state(conn, &read, 0, 1), 0) << text(conn);
    EXPECT_EQ(db_transaction_rollback(conn), 0);
    EXPECT_EQ(db.rows("SELECT state_id FROM zel.versions WHERE name = 'V101'"), std::to_string(b));

    // Renamed: the child follows; a taken or empty name is refused.
    ASSERT_EQ(DB_sp_versions_def_rename(conn, u"ZEL", u"V1", u"V2"), 0) << text(conn);
    EXPECT_EQ(db.rows("SELECT parent_name FROM zel.versions WHERE name = 'O''KID'"), "V2");
    EXPECT_EQ(DB_sp_versions_def_rename(conn, u"ZEL", u"V2", u"V101"), DB_VERSION_EXISTS);
    EXPECT_EQ(narrow(conn->xerr.err_msg1),
              "Error executing stored procedure zel.version_util.rename_version");
    EXPECT_EQ(DB_sp_versions_def_rename(conn, u"ZEL", u"V2", u""), -171);
    EXPECT_EQ(DB_sp_versions_def_rename(conn, u"ZEL", u"GHOST", u"G2"), DB_VERSION_NOT_FOUND);

    // Deleted: not while it is a parent; then both.
    EXPECT_EQ(DB_sp_versions_def_delete(conn, u"ZEL", u"V2"), -285);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "Error executing stored procedure zel.delete_version");
    ASSERT_EQ(DB_sp_versions_def_delete(conn, u"ZEL", u"O'KID"), 0) << text(conn);
    ASSERT_EQ(DB_sp_versions_def_delete(conn, u"ZEL", u"V2"), 0) << text(conn);
    EXPECT_EQ(DB_sp_versions_def_delete(conn, u"ZEL", u"V2"), DB_VERSION_NOT_FOUND);
    EXPECT_EQ(db.rows("SELECT name FROM zel.versions ORDER BY name"), "DEFAULT V101");
}

TEST(Db2Versions, AnotherUserMovesOnlyAPublicVersion) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const int64_t a = addState(conn, 0, true, nullptr);
    WCHAR got[64];
    // Status bit 1: public; 2: protected; neither: private.
    for (auto [name, status] : {std::pair{u"PUB", 1}, {u"PROT", 2}, {u"PRIV", 0}}) {
        ZE_VERSIONINFO v = versionRecord(name, 0, 0, status);
        ASSERT_EQ(DB_sp_versions_def_insert(conn, &v, 0, got, 0), 0) << text(conn);
    }
    const char* pw = std::getenv("ORA_TEST_ALICE_PASSWORD");
    // The test fails, and does not skip, when the password of the second user is missing from the
    // environment.
    ASSERT_NE(pw, nullptr);
    const std::string password = pw;
    db2test::Db2Conn alice;
    const std::u16string name = w(db.name);
    // The database name goes into both fields before connecting, and the + 1 copies the
    // terminating zero too.
    std::memcpy(alice->database_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    std::memcpy(alice->current_database, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    ZES_wstrcpy(alice->instance_schema, u"ZEL");
    const DB_CliErrorRecord e = alice.connect("alice", &password, db.name);
    ASSERT_TRUE(e.status == 0 || e.status == 1) << e.status << " " << narrow(e.message);
    // The second user can read all three versions by name, the private one included. The
    // difference lies in the move: the public one goes to a, and the others give -25 and stay on
    // state 0.
    for (auto [vname, expected] : {std::pair{u"PUB", 0}, {u"PROT", -25}, {u"PRIV", -25}}) {
        ZE_VERSIONINFO v;
        ASSERT_EQ(DB_version_get_by_name(alice.get(), u"zel", vname, &v), 0) << text(alice.get());
        EXPECT_EQ(DB_sp_versions_def_change_state(alice.get(), &v, a, 0), expected)
            << narrow(vname) << " " << text(alice.get());
        EXPECT_EQ(db.rows("SELECT state_id FROM zel.versions WHERE name = '" + narrow(vname) + "'"),
                  expected == 0 ? std::to_string(a) : "0");
    }
    ZE_VERSIONINFO v;
    ASSERT_EQ(DB_version_get_by_name(alice.get(), u"ZEL", u"PUB", &v), 0);
    // Being public opens a version to a change of its state but not to a delete, a rename or an
    // update by another user.
    EXPECT_EQ(DB_sp_versions_def_delete(alice.get(), u"ZEL", u"PUB"), -25);
    EXPECT_EQ(DB_sp_versions_def_rename(alice.get(), u"ZEL", u"PUB", u"MINE"), -25);
    EXPECT_EQ(DB_sp_versions_def_update(alice.get(), &v), -25);
    // Her own version is hers to change.
    ZE_VERSIONINFO hers = versionRecord(u"HERS", 0, 0, 2);
    // versionRecord fills in ZEL as the owner, yet the row belongs to ALICE: the procedure goes by
    // the connected user and not by the record.
    ASSERT_EQ(DB_sp_versions_def_insert(alice.get(), &hers, 0, got, 0), 0) << text(alice.get());
    EXPECT_EQ(db.rows("SELECT owner FROM zel.versions WHERE name = 'HERS'"), "ALICE");
    EXPECT_EQ(DB_sp_versions_def_rename(alice.get(), u"ALICE", u"HERS", u"MINE"), 0)
        << text(alice.get());
    S_free_connection_cursors(alice.get());
}

TEST(Db2Versions, ThePlainInsertRetriesTakenNamesWithTwoCharacterSuffixes) {
    TREE_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // The suffixes in the order they are tried: 01-99, 0a-0f ... 9a-9f,
    // a0-ff, 00.
    std::vector<std::string> order;
    const char* hex = "0123456789abcdef";
    // The decimal pairs give 99 suffixes, a digit followed by a letter 60, a0 to ff 96, and 00 the
    // last one. That makes 256, each pair of hex digits once.
    for (int n = 1; n <= 99; ++n)
        order.push_back((n < 10 ? "0" : "") + std::to_string(n));
    for (int hi = 0; hi < 10; ++hi)
        for (int lo = 10; lo < 16; ++lo)
            order.push_back(std::string(1, hex[hi]) + hex[lo]);
    for (int n = 160; n < 256; ++n)
        order.push_back(std::string(1, hex[n / 16]) + hex[n % 16]);
    order.push_back("00");
    ASSERT_EQ(order.size(), 256u);

    WCHAR got[64];
    ZE_VERSIONINFO v = versionRecord(u"X", 0, 5000, 1);
    ASSERT_EQ(DB_versions_def_insert(conn, &v, 1, got, 0), 0) << text(conn);
    EXPECT_EQ(narrow(got), "X");
    // The plain insert writes the id from the record, so the caller has to change it for each new
    // row. The refused insert of 5002 below leaves no row, which is why that id can be used again
    // for X00.
    v.id = 5001;
    ASSERT_EQ(DB_versions_def_insert(conn, &v, 1, got, 0), 0) << text(conn);
    EXPECT_EQ(narrow(got), "X01");
    v.id = 5002;
    EXPECT_EQ(DB_versions_def_insert(conn, &v, 0, got, 0), DB_CLI_ERR_DBMS);
    // All but the last taken: the last is given; then none is left.
    std::string values;
    // Starts at 1 because X01 exists already and stops before the last entry, 00. That makes 254
    // rows, with the ids 6001 to 6254.
    for (size_t i = 1; i + 1 < order.size(); ++i)
        values += (values.empty() ? "" : ", ") +
                  ("('X" + order[i] + "', 'ZEL', " + std::to_string(6000 + i) + ", 1, 0, now())");
    ASSERT_TRUE(db.exec("INSERT INTO zel.versions (name, owner, version_id, status, state_id, "
                        "creation_time) VALUES " +
                        values));
    // PostgreSQL aborts an open transaction at a failed statement. With the last argument 1 the
    // commit is left to the caller, so this also checks that the taken names met on the way leave
    // the transaction able to commit.
    ASSERT_EQ(DB_versions_def_insert(conn, &v, 1, got, 1), 0) << text(conn);
    EXPECT_EQ(narrow(got), "X00");
    ASSERT_EQ(db_transaction_commit(conn), 0);
    v.id = 5003;
    // With all 256 suffixes taken the retrying insert gives its own code, where the insert without
    // retries gives the DBMS's error for a taken name.
    EXPECT_EQ(DB_versions_def_insert(conn, &v, 1, got, 0), DB_VERSION_EXISTS);
    // These are X itself and its 256 suffixed names, so the refused inserts added no row.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.versions WHERE name LIKE 'X%'"), "257");
    EXPECT_EQ(pgVersion(db, "X00"), "X00|ZEL|5002|1|0||||0");
}

TEST(Db2Versions, ADatabaseWithoutTheTablesAnswersWithTheCodesOfMissingTables) {
    DB2_NEED_PG();
    db2test::OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    db2test::OwnConn conn(db);
    ZES_BITMAP* bits = ZES_Bitmap_Create(8, 0);
    // A missing table of marks counts as no marks: the call succeeds, and the search of the bitmap
    // from bit 0 finds none set.
    EXPECT_EQ(DB_state_list_get_modified_mvtables(conn.get(), nullptr, u"1,2", nullptr, bits), 0);
    EXPECT_EQ(ZES_Bitmap_Scan(bits, 0, 1), -1);
    ZES_Bitmap_Destroy(bits);
    ZE_VERSIONINFO v;
    // The two version queries give the code for a missing table, while the state query and the
    // state scan give the general DBMS error. A caller has to test for both.
    EXPECT_EQ(DB_version_get_by_id(conn.get(), 1, &v), ZE_TABLE_NOEXIST);
    EXPECT_EQ(DB_version_get_by_name(conn.get(), u"ZEL", u"DEFAULT", &v), ZE_TABLE_NOEXIST);
    ZE_STATEINFO s;
    EXPECT_EQ(DB_state_get_by_id(conn.get(), 0, 0, &s), DB_CLI_ERR_DBMS);
    EXPECT_EQ(DB_state_scan(conn.get(), DB_STATE_SCAN_START, nullptr, 0, &s), DB_CLI_ERR_DBMS);
    // A START that fails leaves no scan behind, so NEXT answers as if none had been started.
    EXPECT_EQ(DB_state_scan(conn.get(), DB_STATE_SCAN_NEXT, nullptr, 0, &s), DB_SCAN_NOT_RUNNING);
    // What the queries and scans keep for the connection is released while it is still open, as
    // conn and then db are destroyed at the end of the test.
    S_free_states_queries(conn.get());
    S_free_connection_cursors(conn.get());
    db_free_scan_holders(conn.get());
}
