// The state and version reads on a state tree in bob's schema, each answer
// checked against PostgreSQL's own over the tables: single states with
// their lineages (the ancestors by parent_state_id as the reference), the
// children and versions tests, the state and range scans, the lineage
// cache, the versions, the reads of the older layouts, and the failures of
// the driver on the way.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "FaultOraDriver.h"
#include "VersionedInstanceEnv.h"
#include "dbstate_read.h"
#include "dbstate_read_int.h"
#include "dbtrans_io.h"
#include "dbversion_read.h"
#include "zelshape.h"

namespace {

using insttest::raw;

// The rows of a query as the cluster's superuser sees them (after the
// layer's sessions end their transactions), each row's fields joined by "|".
std::vector<std::string> stateReadTestRowsOf(const std::string& sql) {
    insttest::settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::vector<std::string> out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
    for (int i = 0; i < PQntuples(r); ++i) {
        std::string row;
        for (int k = 0; k < PQnfields(r); ++k)
            row +=
                (k ? "|" : "") + std::string(PQgetisnull(r, i, k) ? "NULL" : PQgetvalue(r, i, k));
        out.push_back(row);
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

std::string one(const std::string& sql) {
    std::vector<std::string> rows = stateReadTestRowsOf(sql);
    return rows.empty() ? std::string() : rows[0];
}

// The ids of an encoded lineage, comma-separated; "<bad>" when the bytes do
// not hold `count` ids exactly.
std::string decode(const unsigned char* lineage, int32_t count) {
    if (lineage == nullptr)
        return "<null>";
    LONG body = 0;
    const unsigned char* p = ZES_decode_varLONG_bounded(lineage, lineage + 5, &body);
    if (p == nullptr)
        return "<bad>";
    const unsigned char* end = p + body;
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        ZE_INT64 id = 0;
        p = ZES_decode_varINT64_bounded(p, end, &id);
        if (p == nullptr)
            return "<bad>";
        out += (i ? "," : "") + std::to_string(id);
    }
    return p == end ? out : "<bad>";
}

// The encoded form of ids (the reference encoder: one varLONG, varINT64s).
std::vector<unsigned char> encode(const std::vector<int64_t>& ids) {
    std::vector<unsigned char> body(ids.size() * 10 + 1);
    unsigned char* p = body.data();
    for (int64_t id : ids)
        p = ZES_encode_varINT64(id, p);
    body.resize(static_cast<size_t>(p - body.data()));
    std::vector<unsigned char> out(5);
    unsigned char* h = ZES_encode_varLONG(static_cast<LONG>(body.size()), out.data());
    out.resize(static_cast<size_t>(h - out.data()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::string hex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Ascending ids from 0 whose encoded lineage is exactly `bytes` long.
std::vector<int64_t> idsOfSize(size_t bytes) {
    std::vector<int64_t> ids;
    for (int64_t next = 0; encode(ids).size() < bytes; ++next)
        ids.push_back(next);
    // Overshot by a byte or more: the last id made one byte shorter or longer.
    for (int64_t last = ids.back(); encode(ids).size() != bytes && last > 0; --last)
        ids.back() = last;
    return ids;
}

int32_t seconds(int year, int month, int day, int h, int m, int s) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

// The ancestors of every state by parent_state_id, root first, after its
// id, owner and lineage name (PostgreSQL's answer; the base state is its own
// parent and has none): "id|owner|name|ancestors" in id order.
std::vector<std::string> statesWithAncestors() {
    return stateReadTestRowsOf(
        "WITH RECURSIVE a(s, id) AS (SELECT state_id, parent_state_id FROM bob.states WHERE "
        "state_id <> 0 UNION ALL SELECT a.s, p.parent_state_id FROM a JOIN bob.states p ON "
        "p.state_id = a.id WHERE a.id <> 0) SELECT st.state_id, st.owner, st.lineage_name, "
        "COALESCE((SELECT string_agg(id::text, ',' ORDER BY id) FROM a WHERE a.s = st.state_id), "
        "'') FROM bob.states st ORDER BY st.state_id");
}

std::map<int64_t, std::string> ancestorMap() {
    std::map<int64_t, std::string> out;
    for (const std::string& row : statesWithAncestors())
        out[std::stoll(row)] = row.substr(row.rfind('|') + 1);
    return out;
}

std::vector<std::string> column(const std::string& sql) {
    return stateReadTestRowsOf("SELECT x::text FROM (" + sql + ") q ORDER BY o");
}

std::string text(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out.push_back(static_cast<char>(*w));
    return out;
}

const char* const kCreated = "'2024-03-05 10:20:30'::oracle.date";
const char* const kClosed = "'2024-03-06 11:00:00'::oracle.date";

// The tree beside the base state 0 (lineage name: states, parent first):
//   5: 3, 7, 9, 12 (a chain under 0)      8: 8 under 3 (a branch)
//   30: 31, 35 under 31, the lineage also holding 33 (left by a trim)
//   99: state 20 with no lineage rows     500: a chain 1000..1149 under 0
void plantTree() {
    std::string rows;
    auto state = [&](int id, const char* owner, int parent, int name, bool closed) {
        rows += std::string(rows.empty() ? "" : ",") + "(" + std::to_string(id) + ", '" + owner +
                "', " + kCreated + ", " + (closed ? kClosed : "NULL") + ", " +
                std::to_string(parent) + ", " + std::to_string(name) + ")";
    };
    state(3, "BOB", 0, 5, true);
    state(7, "ALICE", 3, 5, true);
    state(9, "BOB", 7, 5, false);
    state(12, "BOB", 9, 5, false);
    state(8, "ALICE", 3, 8, false);
    state(31, "BOB", 0, 30, true);
    state(35, "BOB", 31, 30, false);
    state(20, "BOB", 0, 99, false);
    for (int i = 1000; i < 1150; ++i)
        state(i, "CAROL", i == 1000 ? 0 : i - 1, 500, i < 1149);
    ASSERT_TRUE(raw("INSERT INTO bob.states (state_id, owner, creation_time, closing_time, "
                    "parent_state_id, lineage_name) VALUES " +
                    rows));
    std::string lin;
    auto add = [&](int name, std::vector<int> ids) {
        for (int id : ids)
            lin += std::string(lin.empty() ? "" : ",") + "(" + std::to_string(name) + "," +
                   std::to_string(id) + ")";
    };
    add(5, {0, 3, 7, 9, 12});
    add(8, {0, 3, 8});
    add(30, {0, 31, 33, 35});
    std::vector<int> chain{0};
    for (int i = 1000; i < 1150; ++i)
        chain.push_back(i);
    add(500, chain);
    ASSERT_TRUE(raw("INSERT INTO bob.state_lineages (lineage_name, lineage_id) VALUES " + lin));
    ASSERT_TRUE(
        raw("INSERT INTO bob.versions (name, owner, version_id, status, state_id, description, "
            "parent_name, parent_owner, parent_version_id, creation_time) VALUES "
            "('edit1', 'BOB', 2, 1, 12, 'first edit', 'DEFAULT', 'BOB', 1, " +
            std::string(kCreated) + "), ('Edit1', 'BOB', 3, 2, 8, NULL, NULL, NULL, NULL, " +
            kCreated + "), ('plan', 'ALICE', 4, 3, 35, 'plans', 'edit1', 'BOB', 2, " + kCreated +
            "), ('q', '\"Mixed\"', 5, 0, 1149, NULL, NULL, NULL, NULL, " + kCreated + ")"));
}

// bob's instance: STATES, VERSIONS and STATE_LINEAGES as the set-up makes
// them (the base state 0 and the version DEFAULT), the tree planted.
struct StateReads : ::testing::Test {
    insttest::Layer c;
    bool ready = false;

    void SetUp() override {
        ORA_NEED_PG();
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        vertest::emptySchema();
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        c->cache.max_cursors = 240;
        ZES_wstrcpy(c->session_user, u"BOB");
        insttest::Storage st;
        ASSERT_EQ(DB_instance_states_table_create(c.get(), st.p), 0);
        ASSERT_EQ(DB_instance_versions_table_create(c.get(), st.p), 0);
        ASSERT_EQ(DB_instance_lineages_table_create(c.get(), st.p, 0, 1), 0);
        db_transaction_commit(c.get());
        plantTree();
        ready = true;
    }
    void TearDown() override {
        db_state_reads_free(c.get());
        EXPECT_EQ(c->state_reads, nullptr);
    }
};

// Every state by id against its ancestors; owner, times and lineage name
// against the row.
TEST_F(StateReads, EveryStateByIdWithItsLineage) {
    const std::vector<std::string> rows = statesWithAncestors();
    ASSERT_EQ(rows.size(), 159u);
    for (const std::string& row : rows) {
        const int64_t s = std::stoll(row);
        ZE_STATEINFO st;
        if (s == 20)
            continue; // its lineage has no rows: below
        ASSERT_EQ(DB_state_get_by_id(c.get(), s, 1, &st), 0) << s;
        EXPECT_EQ(std::memcmp(st.tag, "StA", 4), 0);
        EXPECT_EQ(std::to_string(st.state_id) + "|" + text(st.owner) + "|" +
                      std::to_string(st.lineage_name) + "|" + decode(st.lineage, st.lineage_length),
                  row);
        std::free(st.lineage);
    }
    // The base state: an empty lineage of one byte; open and closed states.
    ZE_STATEINFO st;
    ASSERT_EQ(DB_state_get_by_id(c.get(), 0, 1, &st), 0);
    EXPECT_EQ(st.lineage_length, 0);
    ASSERT_NE(st.lineage, nullptr);
    EXPECT_EQ(st.lineage[0], 0);
    std::free(st.lineage);
    ASSERT_EQ(DB_state_get_by_id(c.get(), 7, 0, &st), 0);
    EXPECT_EQ(st.lineage, nullptr);
    EXPECT_EQ(st.creation_time, seconds(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(st.closing_time, seconds(2024, 3, 6, 11, 0, 0));
    ASSERT_EQ(DB_state_get_by_id(c.get(), 9, 0, &st), 0);
    EXPECT_EQ(st.closing_time, 0);
    // The trimmed lineage: 33 is not an ancestor of 35.
    ASSERT_EQ(DB_state_get_by_id(c.get(), 35, 1, &st), 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,31");
    std::free(st.lineage);
    // No such state; a state whose lineage has no rows.
    EXPECT_EQ(DB_state_get_by_id(c.get(), 4, 0, &st), DB_STATE_NOT_FOUND);
    EXPECT_EQ(DB_state_get_by_id(c.get(), 20, 1, &st), DB_STATE_NOT_FOUND);
    // The statement stays prepared on the connection.
    EXPECT_EQ(c->state_reads->single[DB_STATE_QUERY_BY_ID].prepared, 1);
    EXPECT_GT(c->state_reads->single[DB_STATE_QUERY_BY_ID].hits, 100);
}

TEST_F(StateReads, ChildrenAndVersionsTestsAgreeWithTheTables) {
    for (int64_t s : {0, 3, 7, 8, 12, 20, 35, 1149, 4}) {
        const std::string id = std::to_string(s);
        int32_t has = -1;
        EXPECT_EQ(DB_state_has_children(c.get(), s, &has), 0);
        EXPECT_EQ(std::to_string(has),
                  one("SELECT (COUNT(*) > 0)::int FROM bob.states WHERE parent_state_id = " + id))
            << s;
        has = -1;
        EXPECT_EQ(DB_state_has_versions(c.get(), s, &has), 0);
        EXPECT_EQ(std::to_string(has),
                  one("SELECT (COUNT(*) > 0)::int FROM bob.versions WHERE state_id = " + id))
            << s;
    }
}

TEST_F(StateReads, LineageGetReadsTheWholeLineageUpToTheState) {
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    st.lineage_name = 30;
    st.state_id = 35;
    ASSERT_EQ(DB_state_lineage_get(c.get(), &st), 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,31,33");
    st.state_id = 1149;
    st.lineage_name = 500;
    ASSERT_EQ(DB_state_lineage_get(c.get(), &st), 0); // frees the one before
    EXPECT_EQ(st.lineage_length, 150);
    EXPECT_EQ(decode(st.lineage, st.lineage_length),
              one("SELECT string_agg(lineage_id::text, ',' ORDER BY lineage_id) FROM "
                  "bob.state_lineages WHERE lineage_name = 500 AND lineage_id < 1149"));
    st.lineage_name = 99;
    EXPECT_EQ(DB_state_lineage_get(c.get(), &st), DB_STATE_NOT_FOUND);
    EXPECT_EQ(st.lineage, nullptr);
}

// A scan's states in order, each with its lineage: "id:lineage" joined by
// blanks; the result that ended it in *end.
std::string scan(insttest::Layer& c, const char16_t* where, int with_lineage, int* end,
                 bool range = false, int64_t low = 0, int64_t high = 0, int64_t name = 0) {
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    std::string out;
    int rc = range ? DB_state_range_scan(c.get(), 1, low, high, name, with_lineage, &st)
                   : DB_state_scan(c.get(), 1, where, with_lineage, &st);
    while (rc == 0) {
        out += (out.empty() ? "" : " ") + std::to_string(st.state_id);
        if (with_lineage)
            out += ":" + decode(st.lineage, st.lineage_length);
        rc = range ? DB_state_range_scan(c.get(), 2, low, high, name, with_lineage, &st)
                   : DB_state_scan(c.get(), 2, where, with_lineage, &st);
    }
    *end = rc;
    return out;
}

// The reference: the states of a where clause in its order with their
// ancestors.
std::string reference(const std::string& where, const std::string& order, bool with_lineage) {
    static std::map<int64_t, std::string> lineages;
    if (lineages.empty())
        lineages = ancestorMap();
    std::string out;
    for (const std::string& id : column("SELECT state_id AS x, row_number() OVER (ORDER BY " +
                                        order + ") AS o FROM bob.states WHERE " + where)) {
        out += (out.empty() ? "" : " ") + id;
        if (with_lineage)
            out += ":" + lineages[std::stoll(id)];
    }
    return out;
}

TEST_F(StateReads, StateScansHandOutTheirStatesInOrder) {
    int end = 0;
    // Every state; the one whose lineage has no rows is skipped.
    EXPECT_EQ(scan(c, nullptr, 1, &end), reference("lineage_name <> 99", "state_id", true));
    EXPECT_EQ(end, -4);
    EXPECT_EQ(scan(c, nullptr, 0, &end), reference("true", "state_id", false));
    // A clause with its own order (lower case) keeps it; without one the
    // scan orders by id.
    EXPECT_EQ(scan(c, u"owner = 'ALICE' order by state_id desc", 1, &end),
              reference("owner = 'ALICE'", "state_id DESC", true));
    EXPECT_EQ(scan(c, u"owner = 'BOB'", 1, &end),
              reference("owner = 'BOB' AND lineage_name <> 99", "state_id", true));
    // Nothing in range; a row asked after the end or of no scan.
    EXPECT_EQ(scan(c, u"state_id > 5000", 1, &end), "");
    EXPECT_EQ(end, -4);
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    EXPECT_EQ(DB_state_scan(c.get(), 2, nullptr, 1, &st), -14);
    EXPECT_EQ(DB_state_scan(c.get(), 3, nullptr, 1, nullptr), 0);
    // A start while a scan is open starts it afresh; an end frees its lineage.
    ASSERT_EQ(DB_state_scan(c.get(), 1, u"state_id > 1100", 1, &st), 0);
    ASSERT_EQ(DB_state_scan(c.get(), 2, u"state_id > 1100", 1, &st), 0);
    ASSERT_EQ(DB_state_scan(c.get(), 1, u"state_id < 10", 1, &st), 0);
    EXPECT_EQ(st.state_id, 0);
    ASSERT_EQ(DB_state_scan(c.get(), 2, u"state_id < 10", 1, &st), 0);
    EXPECT_EQ(st.state_id, 3);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0");
    EXPECT_EQ(DB_state_scan(c.get(), 3, nullptr, 1, &st), 0);
    EXPECT_EQ(st.lineage, nullptr);
    EXPECT_EQ(c->state_reads->state_scan->cache.loaded, 0);
}

TEST_F(StateReads, RangeScansReadOneLineageBetweenTwoIds) {
    int end = 0;
    EXPECT_EQ(scan(c, nullptr, 1, &end, true, 0, 12, 5),
              reference("lineage_name = 5 AND state_id > 0 AND state_id < 12", "state_id", true));
    EXPECT_EQ(end, -4);
    EXPECT_EQ(
        scan(c, nullptr, 0, &end, true, 1000, 1149, 500),
        reference("lineage_name = 500 AND state_id > 1000 AND state_id < 1149", "state_id", false));
    EXPECT_EQ(scan(c, nullptr, 1, &end, true, 9, 10, 5), "");
    EXPECT_EQ(end, -4);
    // The statement is kept for the next range.
    EXPECT_EQ(c->state_reads->range_scan->prepared, 1);
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    EXPECT_EQ(DB_state_range_scan(c.get(), 2, 0, 12, 5, 1, &st), -14);
}

// The compress's scan loads STATE_LINEAGES into the cache; later scans read
// their lineages from it until it is dropped, whatever the table holds then.
TEST_F(StateReads, TheLineageCacheServesScansUntilItIsDropped) {
    int end = 0;
    const std::string all = reference("lineage_name <> 99", "state_id", true);
    EXPECT_EQ(scan(c, u"1 = 1 ORDER BY state_id", 1, &end), all);
    ASSERT_EQ(c->state_reads->state_scan->cache.loaded, 1);
    EXPECT_EQ(c->state_reads->state_scan->cache.count,
              std::stoi(one("SELECT COUNT(*) FROM bob.state_lineages")));
    // Read backwards, each lookup walks back from the one before.
    EXPECT_EQ(scan(c, u"lineage_name <> 99 ORDER BY state_id DESC", 1, &end),
              reference("lineage_name <> 99", "state_id DESC", true));
    EXPECT_EQ(scan(c, u"state_id IN (35, 8, 1100, 3, 20, 0) ORDER BY owner, state_id", 1, &end),
              reference("state_id IN (35, 8, 1100, 3, 0)", "owner, state_id", true));
    // The table changes behind the cache: 7 leaves lineage 5.
    ASSERT_TRUE(raw("DELETE FROM bob.state_lineages WHERE lineage_name = 5 AND lineage_id = 7"));
    EXPECT_EQ(scan(c, u"lineage_name = 5", 1, &end), "3:0 7:0,3 9:0,3,7 12:0,3,7,9");
    EXPECT_EQ(scan(c, nullptr, 1, &end, true, 0, 100, 5), "3:0 7:0,3 9:0,3,7 12:0,3,7,9");
    // Single reads never use it.
    ZE_STATEINFO st;
    ASSERT_EQ(DB_state_get_by_id(c.get(), 12, 1, &st), 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,3,9");
    std::free(st.lineage);
    // Leaving compress mode drops it: the table is read again.
    EXPECT_EQ(DB_trans_set_compress_mode(c.get(), 0), 0);
    EXPECT_EQ(c->state_reads->state_scan->cache.loaded, 0);
    // (7 is no longer in the lineage: what the ids up to it and to 9 hold
    // are trimmed away to the base state.)
    EXPECT_EQ(scan(c, u"lineage_name = 5", 1, &end), "3:0 7: 9: 12:0,3,9");
    // The condition written otherwise does not load it.
    for (const char16_t* where : {u"1=1 ORDER BY state_id", u"1 = 1 order by state_id"}) {
        EXPECT_EQ(scan(c, where, 1, &end), scan(c, u"lineage_name <> 99", 1, &end));
        EXPECT_EQ(c->state_reads->state_scan->cache.loaded, 0);
    }
    // Loaded again and freed with the connection's reads (no leak).
    EXPECT_EQ(scan(c, u"1 = 1 ORDER BY state_id", 1, &end).empty(), false);
    EXPECT_EQ(c->state_reads->state_scan->cache.loaded, 1);
    db_free_lineage_cache(c.get());
    EXPECT_EQ(c->state_reads->state_scan->cache.loaded, 0);
    EXPECT_EQ(c->state_reads->state_scan->cache.names, nullptr);
    EXPECT_EQ(scan(c, u"1 = 1 ORDER BY state_id", 1, &end).empty(), false);
}

TEST_F(StateReads, VersionsByNameAndById) {
    ZE_VERSIONINFO v;
    // The owner in lower case is found under its upper-case form; the name
    // keeps its case.
    ASSERT_EQ(DB_version_get_by_name(c.get(), u"bob", u"edit1", &v), 0);
    EXPECT_EQ(std::memcmp(v.tag, "VeR", 4), 0);
    EXPECT_EQ(text(v.name), "edit1");
    EXPECT_EQ(text(v.owner), "BOB");
    EXPECT_EQ(v.id, 2);
    EXPECT_EQ(v.access, 1);
    EXPECT_EQ(v.state_id, 12);
    EXPECT_EQ(text(v.description), "first edit");
    EXPECT_EQ(text(v.parent_name), "DEFAULT");
    EXPECT_EQ(text(v.parent_owner), "BOB");
    EXPECT_EQ(v.parent_id, 1);
    EXPECT_EQ(v.creation_time, seconds(2024, 3, 5, 10, 20, 30));
    ASSERT_EQ(DB_version_get_by_name(c.get(), u"BOB", u"Edit1", &v), 0);
    EXPECT_EQ(v.id, 3);
    // Null description and parent: empty texts, parent id 0.
    EXPECT_EQ(text(v.description), "");
    EXPECT_EQ(text(v.parent_name), "");
    EXPECT_EQ(text(v.parent_owner), "");
    EXPECT_EQ(v.parent_id, 0);
    EXPECT_EQ(DB_version_get_by_name(c.get(), u"BOB", u"EDIT1", &v), DB_VERSION_NOT_FOUND);
    // An owner in double quotes is bound as given.
    EXPECT_EQ(DB_version_get_by_name(c.get(), u"\"Mixed\"", u"q", &v), 0);
    EXPECT_EQ(v.state_id, 1149);
    EXPECT_EQ(DB_version_get_by_name(c.get(), u"mixed", u"q", &v), DB_VERSION_NOT_FOUND);
    // Names too long for the record name no version.
    EXPECT_EQ(DB_version_get_by_name(c.get(), u"BOB", std::u16string(64, u'x').c_str(), &v),
              DB_VERSION_NOT_FOUND);
    EXPECT_EQ(DB_version_get_by_name(c.get(), std::u16string(32, u'B').c_str(), u"edit1", &v),
              DB_VERSION_NOT_FOUND);
    // By id, against the table.
    for (int id = 1; id <= 5; ++id) {
        ASSERT_EQ(DB_version_get_by_id(c.get(), id, &v), 0) << id;
        EXPECT_EQ(text(v.name),
                  one("SELECT name FROM bob.versions WHERE version_id = " + std::to_string(id)));
        EXPECT_EQ(
            std::to_string(v.state_id),
            one("SELECT state_id FROM bob.versions WHERE version_id = " + std::to_string(id)));
    }
    EXPECT_EQ(DB_version_get_by_id(c.get(), 6, &v), DB_VERSION_NOT_FOUND);
    EXPECT_EQ(DB_version_get_by_id(c.get(), 0, &v), DB_VERSION_NOT_FOUND);
    EXPECT_EQ(c->cache.fixed[DB_CUR_VERSIONS_BY_ID].in_use, 1);
    EXPECT_EQ(c->cache.fixed[DB_CUR_VERSIONS_BY_NAME].in_use, 1);
    // Without the table.
    ASSERT_TRUE(raw("DROP TABLE bob.versions"));
    EXPECT_EQ(DB_version_get_by_name(c.get(), u"BOB", u"edit1", &v), ZE_TABLE_NOEXIST);
    EXPECT_EQ(DB_version_get_by_id(c.get(), 2, &v), ZE_TABLE_NOEXIST);
    EXPECT_EQ(DB_version_scan(c.get(), 1, nullptr, &v), ZE_DBMS_ERROR);
    EXPECT_EQ(DB_version_scan(c.get(), 2, nullptr, &v), -14);
}

std::string versionScan(insttest::Layer& c, const char16_t* where, int* end) {
    ZE_VERSIONINFO v;
    std::string out;
    int rc = DB_version_scan(c.get(), 1, where, &v);
    while (rc == 0) {
        out += (out.empty() ? "" : " ") + text(v.owner) + "." + text(v.name);
        rc = DB_version_scan(c.get(), 2, where, &v);
    }
    *end = rc;
    return out;
}

TEST_F(StateReads, VersionScansWithTheirWhereAndOrder) {
    int end = 0;
    // Every version (the database's order: compared as a set).
    std::string all = versionScan(c, nullptr, &end);
    EXPECT_EQ(end, -4);
    std::vector<std::string> got;
    for (size_t at = 0; at <= all.size();) {
        size_t sp = all.find(' ', at);
        if (sp == std::string::npos)
            sp = all.size();
        got.push_back(all.substr(at, sp - at));
        at = sp + 1;
    }
    std::sort(got.begin(), got.end());
    std::vector<std::string> want =
        stateReadTestRowsOf("SELECT owner || '.' || name FROM bob.versions");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // A where clause with its own order.
    EXPECT_EQ(versionScan(c, u"owner = 'BOB' ORDER BY version_id DESC", &end),
              "BOB.Edit1 BOB.edit1 BOB.DEFAULT");
    EXPECT_EQ(versionScan(c, u"state_id = 4711", &end), "");
    EXPECT_EQ(end, -4);
    ZE_VERSIONINFO v;
    EXPECT_EQ(DB_version_scan(c.get(), 2, nullptr, &v), -14);
    EXPECT_EQ(DB_version_scan(c.get(), 3, nullptr, nullptr), 0);
}

// A connection over its cursor budget closes each kept statement after its
// first use, and counts it out again; without STATES the single reads say so.
TEST_F(StateReads, KeptStatementsWithinTheBudgetAndAMissingTable) {
    c->cache.max_cursors = 0;
    const int32_t before = c->cache.cursors_used;
    ZE_STATEINFO st;
    ASSERT_EQ(DB_state_get_by_id(c.get(), 12, 1, &st), 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,3,7,9");
    std::free(st.lineage);
    int end = 0;
    EXPECT_EQ(scan(c, nullptr, 1, &end, true, 0, 12, 5), "3:0 7:0,3 9:0,3,7");
    ASSERT_EQ(DB_state_get_by_id(c.get(), 35, 1, &st), 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,31");
    std::free(st.lineage);
    EXPECT_EQ(c->state_reads->single[0].prepared, 0);
    EXPECT_EQ(c->state_reads->lineage.prepared, 0);
    EXPECT_EQ(c->state_reads->range_scan->prepared, 0);
    EXPECT_EQ(c->cache.cursors_used, before);
    c->cache.max_cursors = 240;

    ASSERT_TRUE(raw("DROP TABLE bob.states CASCADE"));
    EXPECT_EQ(DB_state_get_by_id(c.get(), 12, 0, &st), ZE_TABLE_NOEXIST);
    int32_t has = -1;
    EXPECT_EQ(DB_state_has_children(c.get(), 12, &has), ZE_TABLE_NOEXIST);
    EXPECT_EQ(has, 0);
    std::memset(&st, 0, sizeof st);
    EXPECT_EQ(DB_state_scan(c.get(), 1, nullptr, 0, &st), ZE_DBMS_ERROR);
    EXPECT_EQ(c->xerr.ext_error, 942);
    EXPECT_EQ(DB_state_scan(c.get(), 2, nullptr, 0, &st), -14);
    EXPECT_EQ(c->cache.cursors_used, before);
}

// The one lineage statement serves both forms: the reads of the current
// layout prepare it again after an old-layout scan prepared the other.
TEST_F(StateReads, TheLineageStatementChangesFormWhenAsked) {
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    // The state-id form finds no such column in the current STATE_LINEAGES.
    EXPECT_EQ(db_old_state_scan(c.get(), 1, u"state_id = 12", 1, &st), ZE_DBMS_ERROR);
    EXPECT_EQ(c->state_reads->lineage.by_state_id, 1);
    EXPECT_EQ(db_old_state_scan(c.get(), 3, nullptr, 1, &st), 0);
    ASSERT_EQ(DB_state_get_by_id(c.get(), 12, 1, &st), 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,3,7,9");
    EXPECT_EQ(c->state_reads->lineage.by_state_id, 0);
    std::free(st.lineage);
    int end = 0;
    EXPECT_EQ(scan(c, u"lineage_name = 8", 1, &end), "8:0,3");
}

// ---- The driver failing on the way ------------------------------------------------------

// A second connection on the planted tree whose session fails by the plans.
struct Faulty {
    insttest::Layer f;
    explicit Faulty(std::vector<oradrv::FaultPlan> plans) {
        EXPECT_TRUE(insttest::connectAs(f, "bob", std::move(plans)));
        f->cache.max_cursors = 240;
    }
    ~Faulty() { db_state_reads_free(f.get()); }
};

TEST_F(StateReads, AFailingFetchEndsTheScanWithoutAPartialResult) {
    // The second batch of the scan of every state fails.
    Faulty x({{oradrv::FaultKind::Fetch, 1, 600, "FROM BOB.states"}});
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    int rows = 0, rc = DB_state_scan(x.f.get(), 1, nullptr, 0, &st);
    for (; rc == 0; rc = DB_state_scan(x.f.get(), 2, nullptr, 0, &st))
        ++rows;
    EXPECT_EQ(rc, ZE_DBMS_ERROR);
    EXPECT_EQ(rows, 100);
    EXPECT_EQ(x.f->xerr.zel_error, ZE_DBMS_ERROR);
    EXPECT_EQ(x.f->xerr.ext_error, 600);
    EXPECT_EQ(DB_state_scan(x.f.get(), 2, nullptr, 0, &st), -14);
    // The next scan runs.
    rc = DB_state_scan(x.f.get(), 1, u"state_id < 10", 1, &st);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(DB_state_scan(x.f.get(), 3, nullptr, 1, &st), 0);
    EXPECT_EQ(st.lineage, nullptr);
}

// Each read whose statement fails: its code, nothing handed out, and the
// next read of the same kind served again.
TEST_F(StateReads, FailingStatementsGiveTheirCodes) {
    {
        Faulty x({{oradrv::FaultKind::Execute, 1, 600, "OVIN VLM_1 "}});
        ZE_STATEINFO st;
        EXPECT_EQ(DB_state_get_by_id(x.f.get(), 12, 1, &st), ZE_DBMS_ERROR);
        EXPECT_EQ(x.f->state_reads->single[0].prepared, 0);
        ASSERT_EQ(DB_state_get_by_id(x.f.get(), 12, 1, &st), 0);
        EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,3,7,9");
        std::free(st.lineage);
    }
    {
        // The lineage of the state fails: no lineage in the record.
        Faulty x({{oradrv::FaultKind::Execute, 1, 600, "OVIN VLM_3"}});
        ZE_STATEINFO st;
        EXPECT_EQ(DB_state_get_by_id(x.f.get(), 12, 1, &st), ZE_DBMS_ERROR);
        EXPECT_EQ(st.lineage, nullptr);
        // A scan meeting it stays open and goes on.
        Faulty y({{oradrv::FaultKind::Execute, 2, 600, "OVIN VLM_3"}});
        std::memset(&st, 0, sizeof st);
        EXPECT_EQ(DB_state_scan(y.f.get(), 1, u"lineage_name = 5", 1, &st), 0);
        EXPECT_EQ(DB_state_scan(y.f.get(), 2, u"lineage_name = 5", 1, &st), ZE_DBMS_ERROR);
        EXPECT_EQ(st.lineage, nullptr);
        EXPECT_EQ(DB_state_scan(y.f.get(), 2, u"lineage_name = 5", 1, &st), 0);
        EXPECT_EQ(st.state_id, 9);
        EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,3,7");
        EXPECT_EQ(DB_state_scan(y.f.get(), 3, nullptr, 1, &st), 0);
    }
    {
        // The cache cannot be loaded: the start fails and nothing is cached.
        Faulty x({{oradrv::FaultKind::Execute, 1, 600, "ORDER BY lineage_name,lineage_id"}});
        ZE_STATEINFO st;
        std::memset(&st, 0, sizeof st);
        EXPECT_EQ(DB_state_scan(x.f.get(), 1, u"1 = 1 ORDER BY state_id", 1, &st), ZE_DBMS_ERROR);
        EXPECT_EQ(x.f->state_reads->state_scan->cache.loaded, 0);
        EXPECT_EQ(x.f->state_reads->state_scan->cache.names, nullptr);
        EXPECT_EQ(DB_state_scan(x.f.get(), 2, nullptr, 1, &st), -14);
    }
    {
        Faulty x({{oradrv::FaultKind::Execute, 1, 600, ":low_id"}});
        ZE_STATEINFO st;
        std::memset(&st, 0, sizeof st);
        EXPECT_EQ(DB_state_range_scan(x.f.get(), 1, 0, 12, 5, 1, &st), ZE_DBMS_ERROR);
        EXPECT_EQ(x.f->state_reads->range_scan->prepared, 0);
        EXPECT_EQ(DB_state_range_scan(x.f.get(), 2, 0, 12, 5, 1, &st), -14);
        int end = 0;
        EXPECT_EQ(scan(x.f, nullptr, 0, &end, true, 0, 12, 5), "3 7 9");
    }
    {
        Faulty x({{oradrv::FaultKind::Execute, 1, 600, "FROM   BOB.versions"},
                  {oradrv::FaultKind::Execute, 1, 600, "OVIN VLM_2"}});
        ZE_VERSIONINFO v;
        EXPECT_EQ(DB_version_scan(x.f.get(), 1, nullptr, &v), ZE_DBMS_ERROR);
        EXPECT_EQ(DB_version_scan(x.f.get(), 2, nullptr, &v), -14);
        EXPECT_EQ(DB_version_get_by_id(x.f.get(), 2, &v), ZE_DBMS_ERROR);
        EXPECT_EQ(x.f->cache.fixed[DB_CUR_VERSIONS_BY_ID].in_use, 0);
        ASSERT_EQ(DB_version_get_by_id(x.f.get(), 2, &v), 0);
        EXPECT_EQ(text(v.name), "edit1");
    }
}

// ---- The texts as they go to the database ------------------------------------------------

// On the scripted fake (instance owner ZEL): each read's statement text,
// and what it makes of the rows.
TEST(StateReadTexts, TheStatementsOfTheReads) {
    const std::vector<std::optional<std::string>> row12{"12",         "BOB", "2024-03-05 10:20:30",
                                                        std::nullopt, "5",   "9"};
    const std::vector<oradrv::FakeRule> rules = {
        {"OVIN VLM_3", 0, {"LINEAGE_ID"}, {{"0"}, {"3"}, {"7"}, {"9"}, {"12"}}, 0},
        {"OVIN VLM_",
         0,
         {"STATE_ID", "OWNER", "CREATION_TIME", "CLOSING_TIME", "LINEAGE_NAME", "PARENT_STATE_ID"},
         {row12},
         0},
        {"FROM   ZEL.versions",
         0,
         {"NAME", "OWNER", "VERSION_ID", "STATUS", "STATE_ID", "DESCRIPTION", "PARENT_NAME",
          "PARENT_OWNER", "PARENT_VERSION_ID", "CREATION_TIME"},
         {{"edit1", "BOB", "2", "1", "12", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
           "2024-03-05 10:20:30"}},
         0}};
    // Texts as UTF-16, as the layer's session has them.
    dbtest::LayerConn c;
    oradrv::FakeOraSession* fake = nullptr;
    ASSERT_EQ(dbtest::connectWith(
                  c,
                  [&]() -> std::unique_ptr<oradrv::OraSession> {
                      auto f = std::make_unique<oradrv::FakeOraSession>(true);
                      fake = f.get();
                      for (const auto& r : rules)
                          f->expect(r);
                      return f;
                  },
                  u"zel", u"secret"),
              0);
    ZES_wstrcpy(c->instance_owner, u"ZEL");
    c->cache.max_cursors = 240;
    ASSERT_NE(fake, nullptr);
    ZE_STATEINFO st;
    ASSERT_EQ(DB_state_get_by_id(c.get(), 12, 1, &st), 0);
    EXPECT_EQ(text(st.owner), "BOB");
    EXPECT_EQ(st.lineage_name, 5);
    EXPECT_EQ(st.creation_time, seconds(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(st.closing_time, 0);
    EXPECT_EQ(decode(st.lineage, st.lineage_length), "0,3,7,9");
    std::free(st.lineage);
    int32_t has = 0;
    EXPECT_EQ(DB_state_has_children(c.get(), 9, &has), 0);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(DB_state_has_versions(c.get(), 12, &has), 0);
    ZE_VERSIONINFO v;
    ASSERT_EQ(DB_version_scan(c.get(), 1, u"owner = 'BOB'", &v), 0);
    EXPECT_EQ(text(v.name), "edit1");
    EXPECT_EQ(text(v.description), "");
    EXPECT_EQ(v.parent_id, 0);
    EXPECT_EQ(DB_version_scan(c.get(), 2, u"owner = 'BOB'", &v), -4);
    ASSERT_EQ(DB_version_scan(c.get(), 1, nullptr, &v), 0);
    EXPECT_EQ(DB_version_scan(c.get(), 3, nullptr, &v), 0);
    std::vector<std::string> texts;
    for (const oradrv::FakeCall& call : fake->calls())
        if (texts.empty() || texts.back() != call.sql)
            texts.push_back(call.sql);
    const std::vector<std::string> want{
        "SELECT /* OVIN VLM_1 */ state_id,owner,creation_time,closing_time,lineage_name,"
        "parent_state_id FROM ZEL.states WHERE state_id = :id",
        "SELECT /*+ INDEX(state_lineages LINEAGES_PK) OVIN VLM_3  */  lineage_id FROM   "
        "ZEL.state_lineages WHERE  lineage_name = :lineage_name AND lineage_id <= :state_id ORDER "
        "BY lineage_id",
        "SELECT /* OVIN VLM_4 */ state_id,owner,creation_time,closing_time,lineage_name,"
        "parent_state_id FROM ZEL.states WHERE parent_state_id = :id",
        "SELECT /* OVIN VLM_11 */ state_id,owner,creation_time,closing_time,lineage_name,"
        "parent_state_id FROM ZEL.states WHERE state_id IN (SELECT state_id FROM ZEL.versions "
        "WHERE state_id = :id)",
        "SELECT name,owner,version_id,status,state_id,description,       parent_name,parent_owner,"
        "parent_version_id,       creation_time FROM   ZEL.versions WHERE owner = 'BOB'",
        "SELECT name,owner,version_id,status,state_id,description,       parent_name,parent_owner,"
        "parent_version_id,       creation_time FROM   ZEL.versions    "};
    EXPECT_EQ(texts, want);
    db_state_reads_free(c.get());
}

// ---- The older layouts ---------------------------------------------------------------------

// bob's schema emptied, the layer connected without tables.
struct OldStateReads : ::testing::Test {
    insttest::Layer c;
    void SetUp() override {
        ORA_NEED_PG();
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        vertest::emptySchema();
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        c->cache.max_cursors = 240;
    }
    void TearDown() override { db_state_reads_free(c.get()); }
};

std::string parentage(insttest::Layer& c, int* end) {
    int64_t id = -1, parent = -1;
    std::string out;
    int rc = db_state_parentage_scan(c.get(), 1, &id, &parent);
    for (; rc == 0; rc = db_state_parentage_scan(c.get(), 2, &id, &parent))
        out += (out.empty() ? "" : " ") + std::to_string(id) + "|" + std::to_string(parent);
    *end = rc;
    return out;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows)
        out += (out.empty() ? "" : " ") + r;
    return out;
}

TEST_F(OldStateReads, ParentageInIdOrder) {
    ASSERT_EQ(insttest::as(c, "CREATE TABLE STATES (state_id INTEGER NOT NULL, owner "
                              "NVARCHAR2(32), creation_time DATE, closing_time DATE, "
                              "parent_state_id INTEGER NOT NULL, lineage_name INTEGER)"),
              0);
    ASSERT_TRUE(raw("INSERT INTO bob.states VALUES (0, 'BOB', sysdate(), NULL, 0, 0)"));
    int end = 0;
    EXPECT_EQ(parentage(c, &end), "0|0");
    EXPECT_EQ(end, -4);
    int64_t id = 0, parent = 0;
    EXPECT_EQ(db_state_parentage_scan(c.get(), 2, &id, &parent), -14);
    ASSERT_TRUE(raw("INSERT INTO bob.states SELECT g, 'BOB', sysdate(), NULL, (g * 7) % g, 1 "
                    "FROM generate_series(1, 230) g"));
    EXPECT_EQ(
        parentage(c, &end),
        joined(stateReadTestRowsOf("SELECT state_id, parent_state_id FROM bob.states ORDER BY 1")));
    EXPECT_EQ(end, -4);
    EXPECT_EQ(db_state_parentage_scan(c.get(), 3, nullptr, nullptr), 0);
}

// An old-layout scan: "id:lineage" in order, its end in *end.
std::string oldScan(insttest::Layer& c, const char16_t* where, int flag, int* end) {
    ZE_STATEINFO st;
    std::memset(&st, 0, sizeof st);
    std::string out;
    int rc = db_old_state_scan(c.get(), 1, where, flag, &st);
    for (; rc == 0; rc = db_old_state_scan(c.get(), 2, where, flag, &st)) {
        out += (out.empty() ? "" : " ") + std::to_string(st.state_id) + ":" +
               (st.lineage == nullptr ? std::string("-") : decode(st.lineage, st.lineage_length));
        EXPECT_EQ(st.lineage_name, 0);
    }
    *end = rc;
    return out;
}

TEST_F(OldStateReads, LineagesKeyedByStateId) {
    ASSERT_EQ(insttest::as(c, "CREATE TABLE STATES (state_id INTEGER NOT NULL, owner "
                              "NVARCHAR2(32), creation_time DATE, closing_time DATE, "
                              "parent_state_id INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(insttest::as(c, "CREATE TABLE STATE_LINEAGES (state_id INTEGER NOT NULL, "
                              "lineage_id INTEGER NOT NULL)"),
              0);
    // 0; 1 under 0; 2 under 1; 3 under 0 with the ids of 1 and 3 (kept
    // untrimmed); 4 without rows (skipped); 150 states in a chain.
    ASSERT_TRUE(raw("INSERT INTO bob.states SELECT g, 'BOB', sysdate(), NULL::oracle.date, 0 FROM "
                    "generate_series(0, 4) g UNION ALL SELECT g, 'BOB', sysdate(), NULL, g - 1 "
                    "FROM generate_series(100, 249) g"));
    ASSERT_TRUE(raw("INSERT INTO bob.state_lineages VALUES (0,0), (1,0), (1,1), (2,0), (2,1), "
                    "(2,2), (3,0), (3,1), (3,3)"));
    ASSERT_TRUE(raw("INSERT INTO bob.state_lineages SELECT s, l FROM generate_series(100, 249) "
                    "s, generate_series(99, 249) l WHERE l <= s AND l >= 100 UNION ALL SELECT s, "
                    "0 FROM generate_series(100, 249) s"));
    const std::string want = joined(stateReadTestRowsOf(
        "SELECT s.state_id || ':' || COALESCE((SELECT string_agg(l.lineage_id::text, ',' ORDER "
        "BY l.lineage_id) FROM bob.state_lineages l WHERE l.state_id = s.state_id AND "
        "l.lineage_id < (SELECT max(m.lineage_id) FROM bob.state_lineages m WHERE m.state_id = "
        "s.state_id)), '') FROM bob.states s WHERE s.state_id <> 4 ORDER BY s.state_id"));
    int end = 0;
    EXPECT_EQ(oldScan(c, u"1 = 1 ORDER BY state_id", 1, &end), want);
    EXPECT_EQ(end, -4);
    EXPECT_EQ(oldScan(c, u"state_id < 3", 1, &end), "0: 1:0 2:0,1");
    EXPECT_EQ(c->state_reads->lineage.by_state_id, 1);
}

// STATES rows with their lineages inside, of the sizes around the row's
// 256-byte area, and enough short ones to need a second batch.
struct RowLineage {
    int64_t id;
    std::vector<int64_t> ids; // empty: a null lineage
};

std::vector<RowLineage> rowLineages() {
    std::vector<RowLineage> out;
    out.push_back({0, {}});
    out.push_back({1, {0}});
    out.push_back({2, idsOfSize(256)});
    out.push_back({3, idsOfSize(257)});
    out.push_back({4, idsOfSize(1000)});
    out.push_back({5, {}});
    for (int64_t i = 6; i < 130; ++i)
        out.push_back({i, {0, 1, i - 1}});
    return out;
}

void plantRowLineages(insttest::Layer& c, const char* type) {
    ASSERT_EQ(insttest::as(c, ("CREATE TABLE STATES (state_id INTEGER NOT NULL, owner "
                               "NVARCHAR2(32), creation_time DATE, closing_time DATE, "
                               "parent_state_id INTEGER NOT NULL, lineage_length INTEGER, "
                               "lineage " +
                               std::string(type) + ")")
                                  .c_str()),
              0);
    std::string values;
    for (const RowLineage& r : rowLineages()) {
        const std::string lineage =
            r.ids.empty() && r.id != 1 ? "NULL" : "decode('" + hex(encode(r.ids)) + "', 'hex')";
        values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(r.id) +
                  ", 'BOB', sysdate(), NULL, 0, " + std::to_string(r.ids.size()) + ", " + lineage +
                  ")";
    }
    ASSERT_TRUE(raw("INSERT INTO bob.states VALUES " + values));
}

std::string expectedRows() {
    std::string out;
    for (const RowLineage& r : rowLineages()) {
        std::string ids;
        for (size_t i = 0; i < r.ids.size(); ++i)
            ids += (i ? "," : "") + std::to_string(r.ids[i]);
        out += (out.empty() ? "" : " ") + std::to_string(r.id) + ":" +
               (r.ids.empty() && r.id != 1 ? "-" : ids);
    }
    return out;
}

TEST_F(OldStateReads, RowLineagesAsLongRaw) {
    ASSERT_EQ(encode(idsOfSize(256)).size(), 256u);
    ASSERT_EQ(encode(idsOfSize(257)).size(), 257u);
    plantRowLineages(c, "LONG RAW");
    int end = 0;
    EXPECT_EQ(oldScan(c, u"1 = 1 ORDER BY state_id", 0, &end), expectedRows());
    EXPECT_EQ(end, -4);
    ZE_STATEINFO st;
    EXPECT_EQ(db_old_state_scan(c.get(), 2, nullptr, 0, &st), -14);
    // Ended early: its lineage is the scan's and goes with it.
    ASSERT_EQ(db_old_state_scan(c.get(), 1, u"state_id > 2 ORDER BY state_id", 0, &st), 0);
    EXPECT_EQ(st.state_id, 3);
    EXPECT_EQ(st.lineage_length, static_cast<LONG>(idsOfSize(257).size()));
    EXPECT_EQ(db_old_state_scan(c.get(), 3, nullptr, 0, &st), 0);
    EXPECT_EQ(st.lineage, nullptr);
}

TEST_F(OldStateReads, RowLineagesAsLobWhenTheLongRawReadFails) {
    plantRowLineages(c, "BLOB");
    // The LONG RAW reader's statement fails (as it does on a LOB column):
    // the LOB reader serves the scan, and the first failure stays recorded.
    insttest::Layer f;
    ASSERT_TRUE(insttest::connectAs(f, "bob", {{oradrv::FaultKind::Execute, 1, 932, "ROWID"}}));
    int end = 0;
    EXPECT_EQ(oldScan(f, u"1 = 1 ORDER BY state_id", 0, &end), expectedRows());
    EXPECT_EQ(end, -4);
    EXPECT_EQ(f->xerr.ext_error, 932);
    db_state_reads_free(f.get());
}
} // namespace
