// History archiving on the registry tests' database: a multiversioned
// table's history table made (checked against PostgreSQL's catalogue),
// filled from one state (checked against a plain model of the state's
// rows) and recorded in ZEL_ARCHIVES, read back and deleted; the refusals.
// Each test uses registration and state ids of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbarchive.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbregistry_io_mv.h"
#include "dbregistry_sp.h"
#include "dbs_generator.h"
#include "dbstate_select_lineage.h"
#include "zel_schema.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

using db2test::w;

namespace {

// Builds a registration in memory only; make() hands it to the registry. The database name is
// taken from the connection and upper-cased, and the structure is zeroed first so that members not
// set here are 0.
ZE_REGINFO arcReg(_DB_ConnectionRecord* conn, int32_t id, const std::string& table,
                  const char* rowid, int32_t flags) {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    ZES_wstrcpy(r.database, conn->current_database);
    for (WCHAR* c = r.database; *c; ++c)
        *c = static_cast<WCHAR>(std::toupper(*c));
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, w(table).c_str());
    ZES_wstrcpy(r.rowid_column, w(rowid).c_str());
    r.flags = flags;
    r.minimum_id = 1;
    return r;
}

// The business table arc<id> of rows 1..3, multiversioned, registered with
// its history arc<id>_h (registration id + 1), both with row-id
// generators (row ids and raster ids); state <id>1 of lineage <id> child of
// the base state: row 2 updated, row 3 deleted, row 4 added.
struct ArchiveSetup {
    // The destructor still runs SQL through this reference, so the setup has to be destroyed
    // before the database object it refers to.
    regtest::RegDb& db;
    _DB_ConnectionRecord* conn;
    int32_t id;
    // Lower-case names for the SQL of the tests; the registrations carry the same names in upper
    // case.
    std::string t, h;
    ZE_REGINFO reg{}, hreg{};
    int64_t state = 0, lineage = 0;

    ArchiveSetup(regtest::RegDb& d, _DB_ConnectionRecord* c, int32_t i)
        : db(d), conn(c), id(i), t("arc" + std::to_string(i)), h("arc" + std::to_string(i) + "_h") {
        reg = arcReg(conn, id, "ARC" + std::to_string(id), "OBJECTID", 0xB);
        hreg = arcReg(conn, id + 1, "ARC" + std::to_string(id) + "_H", "H_ROWID", 0x3);
        // For id 811 this gives state 8111, lineage 811 and history registration 812. Ids of
        // different tests must therefore differ by more than one, or a history would meet another
        // test's table.
        state = id * 10 + 1;
        lineage = id;
    }

    // Builds the starting position in a fixed order: leftovers of an earlier run dropped, business
    // table and state created, both registrations inserted, the table made multiversioned, then
    // the edits written. The edits come last because they go into the a and d tables, which have
    // been dropped above and exist again only after the multiversion call.
    bool make() {
        const std::string n = std::to_string(id), s = std::to_string(state),
                          l = std::to_string(lineage);
        if (!db.exec("DELETE FROM zel.zel_archives WHERE archiving_regid = " + n +
                     "; DROP TABLE IF EXISTS zel." + t + ", zel." + h + ", zel.a" + n + ", zel.d" +
                     n + ", zel.i" + n + ", zel.i" + std::to_string(id + 1) +
                     "; DELETE FROM zel.states WHERE state_id = " + s + "; CREATE TABLE zel." + t +
                     " (objectid integer NOT NULL, name varchar(20), amount integer); INSERT INTO "
                     "zel." +
                     t + " VALUES (1, 'a', 10), (2, 'b', 20), (3, 'c', 30); ALTER TABLE zel." + t +
                     " OWNER TO zel; INSERT INTO zel.states VALUES (" + s +
                     ", 'ZEL', now(), now(), 0, " + l +
                     "); INSERT INTO zel.state_lineages VALUES (" + l + ", 0), (" + l + ", " + s +
                     ")"))
            return false;
        if (DB_sp_registry_def_insert(conn, &reg) != 0 ||
            DB_sp_registry_def_insert(conn, &hreg) != 0)
            return false;
        if (DB_registered_table_multiversion(conn, &reg, 1) != 0)
            return false;
        // An update is a delete plus an add in the same state. In the d rows the first value is
        // the state that holds the version removed (0 for the base), the second the row id and the
        // third the deleting state.
        return db.exec("INSERT INTO zel.a" + n + " VALUES (2, 'b1', 21, " + s + "), (4, 'd', 40, " +
                       s + "); INSERT INTO zel.d" + n + " VALUES (0, 2, " + s + "), (0, 3, " + s +
                       ")") &&
               DBS_generator_create(conn, DB_ID_TYPE_ROW, &reg, 1) == 0 &&
               DBS_generator_create(conn, DB_ID_TYPE_RASTER, &reg, 500) == 0;
    }

    // The history table as the server leaves it before the first fill:
    // made here, given its row-id column and generators.
    int history() {
        int rc =
            DB_archive_create_history(conn, &reg, w("ZEL." + h).c_str(), u"ZEL_FROM", u"ZEL_TO");
        // The new table is committed before the SQL below alters it; a failed create or commit
        // ends the method with its code.
        if (rc != 0 || (rc = db_transaction_commit(conn)) != 0)
            return rc;
        if (!db.exec("ALTER TABLE zel." + h + " ADD COLUMN h_rowid integer"))
            return -1;
        int g = DBS_generator_create(conn, DB_ID_TYPE_ROW, &hreg, 1);
        if (g == 0)
            g = DBS_generator_create(conn, DB_ID_TYPE_RASTER, &hreg, 1);
        return g;
    }

    // The description of the archive as the fill expects it. A start of 0 sets no time, and the
    // rows are then stamped with the current time, as the first test checks.
    _ZE_ArchiveInfo info(ZE_INT64 start) const {
        _ZE_ArchiveInfo a;
        std::memset(&a, 0, sizeof a);
        // Four bytes, so the closing zero of the tag is copied too.
        std::memcpy(a.tag, "ArC", 4);
        ZES_wstrcpy(a.from_date_name, u"ZEL_FROM");
        ZES_wstrcpy(a.to_date_name, u"ZEL_TO");
        ZES_wstrcpy(a.rowid_column, u"H_ROWID");
        a.start_time = start;
        return a;
    }

    // Fills the history from the rows visible in in_state. The caller commits, and a test can
    // change hreg beforehand, because the member itself is passed.
    int init(const _ZE_ArchiveInfo& a, int64_t in_state) {
        std::vector<ZE_COLUMN_DEFW> cols(3);
        std::memset(cols.data(), 0, cols.size() * sizeof(ZE_COLUMN_DEFW));
        // Only the business columns are listed; the two dates and the row id are named in the
        // archive description instead.
        ZES_wstrcpy(cols[0].column_name, u"OBJECTID");
        ZES_wstrcpy(cols[1].column_name, u"NAME");
        ZES_wstrcpy(cols[2].column_name, u"AMOUNT");
        return DB_archive_init_history(conn, 3, cols.data(), &reg, &hreg, &a, in_state);
    }

    // Runs also when a failed ASSERT leaves the test early. The business table with its a, d and i
    // tables stays until make() with the same id drops it.
    ~ArchiveSetup() {
        db.exec("DELETE FROM zel.zel_archives WHERE archiving_regid = " + std::to_string(id) +
                "; DROP TABLE IF EXISTS zel." + h +
                "; DELETE FROM zel.states WHERE state_id = " + std::to_string(state));
    }
};

std::string arcText(const regtest::RegOpen& open) {
    return open.text();
}

// The rows of the state by a plain model: base rows, minus deletes, plus adds.
std::string arcModelRows() {
    std::map<int, std::string> rows = {{1, "a|10"}, {2, "b|20"}, {3, "c|30"}};
    // Rows 2 and 3 are deleted and row 2 comes back with its new values, giving "1|a|10 2|b1|21
    // 4|d|40". The map keeps the keys in ascending order, which corresponds to the ORDER BY
    // objectid of the query compared with it.
    rows.erase(2);
    rows.erase(3);
    rows[2] = "b1|21";
    rows[4] = "d|40";
    std::string out;
    for (const auto& [k, v] : rows)
        out += (out.empty() ? "" : " ") + std::to_string(k) + "|" + v;
    return out;
}

// Follows one archive through its whole life: history created, filled from the state, recorded,
// read back by either registration id and deleted. The steps build on each other, so those that
// later checks depend on use ASSERT.
TEST(Db2Archive, TheFirstHistoryHoldsTheStatesRowsAndTheArchiveIsRecorded) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ArchiveSetup s(db, conn, 811);
    ASSERT_TRUE(s.make()) << arcText(open);
    ASSERT_EQ(s.history(), 0) << arcText(open);
    // The history table: the business columns and the two dates.
    EXPECT_EQ(db.rows("SELECT string_agg(column_name || ':' || data_type, ' ' ORDER BY "
                      "ordinal_position) FROM information_schema.columns WHERE table_schema = "
                      "'zel' AND table_name = 'arc811_h'"),
              "objectid:integer name:character varying amount:integer zel_from:timestamp "
              "without time zone zel_to:timestamp without time zone h_rowid:integer");

    // The times before and after the fill bracket the stamp, which the test cannot know exactly.
    const time_t before = std::time(nullptr);
    ASSERT_EQ(s.init(s.info(0), s.state), 0) << arcText(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    const time_t after = std::time(nullptr);

    // Every row of the state once, open, from the archive time, with row
    // ids of the history's generator.
    EXPECT_EQ(db.rows("SELECT objectid || '|' || name || '|' || amount FROM zel.arc811_h ORDER BY "
                      "objectid"),
              arcModelRows());
    // Three different row ids starting at 1, a single from-date shared by the rows, and the
    // far-future to-date on each of them. A boolean joined to text prints as true, while a bare
    // one comes back as t.
    EXPECT_EQ(db.rows("SELECT count(DISTINCT h_rowid) || '|' || min(h_rowid) || '|' || "
                      "count(DISTINCT zel_from) || '|' || bool_and(zel_to = '9999-12-31 "
                      "23:59:59.999999') FROM zel.arc811_h"),
              "3|1|1|true");
    // The column has no time zone, so it is read in the session's zone before it is turned into
    // Unix seconds.
    const long from = std::stol(
        db.rows("SELECT extract(epoch FROM min(zel_from) AT TIME ZONE current_setting('TimeZone'))"
                "::bigint FROM zel.arc811_h"));
    // Two seconds of slack on both sides allow for the rounding to whole seconds and for small
    // differences between the clocks of test and database.
    EXPECT_GE(from, static_cast<long>(before) - 2);
    EXPECT_LE(from, static_cast<long>(after) + 2);
    // The to-date index, the id generators but the row ids copied.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND indexname = "
                      "'r812__todate_h'"),
              "1");
    // Comparing the two tables with each other avoids a fixed number: the history started at 1 and
    // the business table at 500, so equality shows the copy.
    EXPECT_EQ(db.rows("SELECT id_type || ':' || base_id FROM zel.i812 WHERE id_type = 3"),
              db.rows("SELECT id_type || ':' || base_id FROM zel.i811 WHERE id_type = 3"));
    // The history's row ids were handed out during the fill, so its generator must have left its
    // starting value.
    EXPECT_NE(db.rows("SELECT base_id FROM zel.i812 WHERE id_type = 2"), "1");
    // The archive row.
    EXPECT_EQ(db.rows("SELECT archiving_regid || '|' || history_regid || '|' || from_date || '|' "
                      "|| to_date || '|' || archive_flags FROM zel.zel_archives WHERE "
                      "archiving_regid = 811"),
              "811|812|ZEL_FROM|ZEL_TO|0");

    // Read back by either id; deleted; gone.
    _ZE_ArchiveInfo got;
    // -1 stands for the id that is not given; here the archive is found by its history
    // registration and below by the archiving one.
    ASSERT_EQ(DB_archive_get_info(conn, -1, 812, &got), 0) << arcText(open);
    EXPECT_EQ(db2test::narrow(got.from_date_name), "ZEL_FROM");
    EXPECT_EQ(db2test::narrow(got.to_date_name), "ZEL_TO");
    // The stored time was rounded in the SQL above, so one second of difference is accepted.
    EXPECT_LE(std::llabs(got.start_time - from), 1);
    ASSERT_EQ(DB_archive_get_info(conn, 811, -1, &got), 0) << arcText(open);
    ASSERT_EQ(DB_archive_delete(conn, 811), 0) << arcText(open);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_archives WHERE archiving_regid = 811"), "0");
    // After the delete the look-up must say that archiving is not enabled, and a second delete
    // must fail instead of passing silently.
    EXPECT_EQ(DB_archive_get_info(conn, 811, -1, &got), DB_ARCHIVE_ERR_NOT_ENABLED);
    EXPECT_NE(DB_archive_delete(conn, 811), 0);
}

TEST(Db2Archive, AStartTimeInThePastStampsTheRowsOneInTheFutureDoesNot) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Each pass has a setup with ids of its own, destroyed at the end of the pass.
    for (const bool past : {true, false}) {
        ArchiveSetup s(db, conn, past ? 821 : 831);
        ASSERT_TRUE(s.make()) << arcText(open);
        ASSERT_EQ(s.history(), 0) << arcText(open);
        const time_t now = std::time(nullptr);
        // Thirty days are 2,592,000 seconds, far outside the five seconds of tolerance below, so a
        // start time wrongly used or ignored cannot pass unnoticed.
        const ZE_INT64 start = past ? now - 86400 * 30 : now + 86400 * 30;
        ASSERT_EQ(s.init(s.info(start), s.state), 0) << arcText(open);
        ASSERT_EQ(db_transaction_commit(conn), 0);
        const long from = std::stol(db.rows("SELECT extract(epoch FROM min(zel_from) AT TIME ZONE "
                                            "current_setting('TimeZone'))::bigint FROM zel." +
                                            s.h));
        // A past start is whole seconds and must come back exactly. A future one is replaced by
        // the time of the fill, which is known only roughly.
        if (past)
            EXPECT_EQ(from, static_cast<long>(start));
        else
            EXPECT_LE(std::labs(from - static_cast<long>(now)), 5);
    }
}

TEST(Db2Archive, RefusalsCarryTheirCodes) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ArchiveSetup s(db, conn, 841);
    ASSERT_TRUE(s.make()) << arcText(open);
    // A copy that differs in the database name alone, so the refusal can come from nothing else.
    ZE_REGINFO other = s.reg;
    ZES_wstrcpy(other.database, u"OTHERDB");
    EXPECT_EQ(DB_archive_create_history(conn, &other, u"ZEL.ARC841_H", u"F", u"T"),
              DB_ARCHIVE_ERR_DATABASE);
    // to_regclass gives NULL for a table that does not exist, so this shows that the refused call
    // created nothing.
    EXPECT_EQ(db.rows("SELECT to_regclass('zel.arc841_h') IS NULL"), "t");
    ASSERT_EQ(s.history(), 0) << arcText(open);
    // No such state; a history flagged with a raster column that has none:
    // the raster column look-up's answer, and no row copied.
    EXPECT_EQ(s.init(s.info(0), 999999), -172);
    // The flag is set on the setup's own registration, because init() passes that very structure
    // on.
    s.hreg.flags |= 0x40;
    ZE_RASCOLINFO none;
    std::memset(&none, 0, sizeof none);
    // The look-up is asked directly first, so the test compares the fill with its actual answer
    // instead of a fixed code.
    const int lookup = db_registration_rastercolumn(conn, &s.hreg, &none);
    EXPECT_NE(lookup, 0);
    EXPECT_EQ(s.init(s.info(0), s.state), lookup);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel." + s.h), "0");
    _ZE_ArchiveInfo got;
    // 842 is the history registration of this setup. Neither refused fill may have recorded an
    // archive for it.
    EXPECT_EQ(DB_archive_get_info(conn, -1, 842, &got), DB_ARCHIVE_ERR_NOT_ENABLED);
}

// The server's look-ups for the archive of one setup.
struct ArcServer {
    // Passed as the opaque context of the callbacks, which cast it back; it must live as long as
    // the callbacks are installed.
    ArchiveSetup* s;
};

// Answers with this setup's archive whatever names are asked for, and adds the history table's
// qualified name, which info() leaves empty.
int arcFind(void* ctx, const WCHAR*, const WCHAR*, _ZE_ArchiveInfo* out) {
    ArchiveSetup* s = static_cast<ArcServer*>(ctx)->s;
    *out = s->info(0);
    ZES_wstrcpy(out->history_table, w("ZEL." + s->h).c_str());
    return 0;
}

// Whatever name is asked for, the answer is a copy of the history's registration.
int arcByName(void* ctx, const WCHAR*, ZE_REGINFO* reg) {
    *reg = static_cast<ArcServer*>(ctx)->s->hreg;
    return 0;
}

// Lists the history's six columns in table order: the business columns, the two dates and the row
// id that history() added last. The array comes from calloc and passes to the caller, who returns
// it through arcFreeColumns.
int arcColumns(void*, const WCHAR*, void** list, SHORT* count) {
    const char16_t* names[] = {u"OBJECTID", u"NAME", u"AMOUNT", u"ZEL_FROM", u"ZEL_TO", u"H_ROWID"};
    auto* cols = static_cast<ZE_COLUMNINFO*>(std::calloc(6, sizeof(ZE_COLUMNINFO)));
    for (int i = 0; i < 6; ++i)
        ZES_wstrcpy(cols[i].column, names[i]);
    // Index 5 is H_ROWID, the one column here with a flag set.
    cols[5].flags = 0x1;
    *list = cols;
    *count = 6;
    return 0;
}

// The counterpart of arcColumns: memory from calloc must go back through free, so the two have to
// change together.
void arcFreeColumns(SHORT, void* list) {
    std::free(list);
}

// Archives the edits of one later state into a history that is already filled. Superseded and
// deleted rows must be closed at the archive time, new versions opened at that time, and untouched
// rows left alone.
TEST(Db2Archive, TheChangesOfStatesCloseAndAddHistoryRows) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ArchiveSetup s(db, conn, 851);
    ASSERT_TRUE(s.make()) << arcText(open);
    ASSERT_EQ(s.history(), 0) << arcText(open);
    // An hour in the past keeps the first fill's stamp clearly apart from the second archive time,
    // so the query can tell first from now.
    const time_t first = std::time(nullptr) - 3600;
    ASSERT_EQ(s.init(s.info(first), s.state), 0) << arcText(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // State 8512 after 8511: row 1 updated twice (its last version stays),
    // row 4 deleted, row 5 added and row 6 added and deleted again.
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.states VALUES (8512, 'ZEL', now(), now(), 8511, 851); INSERT INTO "
        "zel.state_lineages VALUES (851, 8512); INSERT INTO zel.d851 VALUES (0, 1, 8512), "
        "(8511, 4, 8512), (8512, 6, 8512); INSERT INTO zel.a851 VALUES (1, 'a2', 12, 8512), (5, "
        "'e', 50, 8512), (6, 'f', 60, 8512)"));
    ArcServer server{&s};
    conn->server_link.server_ctx = &server;
    // The cast discards the signature, so the compiler no longer checks these functions against
    // what the caller expects. A change of parameters has to be made on both sides.
    conn->server_link.CB_archive_find = reinterpret_cast<DB_ServerCallback>(&arcFind);
    conn->server_link.CB_registration_get_by_name = reinterpret_cast<DB_ServerCallback>(&arcByName);
    conn->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(&arcColumns);
    conn->server_link.CB_registered_column_free_list =
        reinterpret_cast<DB_ServerCallback>(&arcFreeColumns);
    // With lineage 851 and the bounds 8511 and 8512 this selects just state 8512: the lower bound
    // is exclusive, because 8511 was archived by the first fill.
    std::u16string range = u"SELECT lineage_id FROM ZEL.state_lineages WHERE lineage_name = ? "
                           u"AND lineage_id <= ? AND lineage_id > ?";
    _DB_ListSubquery list[3];
    for (int i = 0; i < 3; ++i) {
        // Three entries with the same query and bounds, told apart by the characters 1, 2 and 3.
        // They point into range, which must therefore stay unchanged until the archive call
        // returns.
        list[i] = _DB_ListSubquery{static_cast<char>('1' + i), range.data(), 8511, 8512, 851, 1};
    }
    // Taken once, because the same value must appear as the end of the closed rows and the start
    // of the new ones.
    const LONG when = static_cast<LONG>(std::time(nullptr));
    ASSERT_EQ(DB_registered_table_archive_table(conn, &s.reg, when, list), 0) << arcText(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // Removes the callbacks, whose context points to a local variable of this test.
    conn->server_link = DB_ServerLink{};

    // A plain model: open versions before, the range's surviving versions.
    std::map<int, std::string> open_before = {{1, "a|10"}, {2, "b1|21"}, {4, "d|40"}};
    const std::map<int, std::string> changed = {{1, "a2|12"}, {5, "e|50"}};
    const std::vector<int> deleted = {4};
    std::vector<std::string> expect;
    // A row open before is closed if the range changed or deleted it: rows 1 and 4 become closed,
    // while row 2 stays open. In each case the old values and the first start time remain.
    for (const auto& [k, v] : open_before) {
        const bool closed =
            changed.count(k) > 0 || std::find(deleted.begin(), deleted.end(), k) != deleted.end();
        expect.push_back(std::to_string(k) + "|" + v + "|" + (closed ? "closed" : "open") +
                         "|first");
    }
    // New versions are added next to the closed ones, so row 1 appears twice:
    // "1|a|10|closed|first" and "1|a2|12|open|now".
    for (const auto& [k, v] : changed)
        expect.push_back(std::to_string(k) + "|" + v + "|open|now");
    // The query orders by the whole text and not by the id, so the model is sorted as text too.
    // The version with a2 comes before the one with a, since the character 2 sorts before the bar.
    std::sort(expect.begin(), expect.end());
    std::string want;
    for (const std::string& e : expect)
        want += (want.empty() ? "" : " ") + e;
    const std::string f = std::to_string(first), n = std::to_string(when);
    auto epoch = [](const std::string& c) {
        return "extract(epoch FROM " + c + " AT TIME ZONE current_setting('TimeZone'))::bigint";
    };
    // Times are reduced to words, so the expected text needs no dates. A time that fits neither
    // case shows up as bad and fails the comparison.
    EXPECT_EQ(db.rows("SELECT objectid || '|' || name || '|' || amount || '|' || CASE WHEN zel_to "
                      "= '9999-12-31 23:59:59.999999' THEN 'open' WHEN " +
                      epoch("zel_to") + " = " + n +
                      " THEN 'closed' ELSE 'bad' END || '|' || CASE " + epoch("zel_from") +
                      " WHEN " + f + " THEN 'first' WHEN " + n +
                      " THEN 'now' ELSE 'bad' END FROM zel.arc851_h ORDER BY 1"),
              want);
    // Three rows of the first fill and two added ones make five. Equal ids would lower the count,
    // so the second run must continue the generator.
    EXPECT_EQ(db.rows("SELECT count(DISTINCT h_rowid) FROM zel.arc851_h"), "5");
}

// Fills a history with more rows than one block of ids covers: 250 rows take three blocks of 100,
// which leaves 50 ids over.
TEST(Db2Archive, RowIdsComeInBlocksAndTheRestIsHandedBack) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ArchiveSetup s(db, conn, 861);
    ASSERT_TRUE(s.make()) << arcText(open);
    // 250 rows in the base state, none of the state's edits.
    ASSERT_TRUE(db.exec("DELETE FROM zel.a861; DELETE FROM zel.d861; DELETE FROM zel.arc861; "
                        "INSERT INTO zel.arc861 SELECT g, 'n' || g, g FROM generate_series(1, "
                        "250) g"));
    ASSERT_EQ(s.history(), 0) << arcText(open);
    ASSERT_EQ(s.init(s.info(0), s.state), 0) << arcText(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // 250 different ids between 1 and 250 leave no gap at the block borders, and the name check
    // shows that values stayed with their own row.
    EXPECT_EQ(db.rows("SELECT count(*) || '|' || count(DISTINCT h_rowid) || '|' || min(h_rowid) "
                      "|| '|' || max(h_rowid) || '|' || bool_and(name = 'n' || objectid) FROM "
                      "zel.arc861_h"),
              "250|250|1|250|true");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.arc861_h h JOIN zel.arc861 b USING (objectid) "
                      "WHERE h.amount = b.amount"),
              "250");
    // The 50 ids left of the third block come out again.
    WCHAR id_table[DB_NAME_OUT_UNITS];
    // 862 is the history's registration, whose generator supplied the row ids; 861 would ask the
    // business table's generator.
    db_make_id_table_name(862, nullptr, u"ZEL", id_table);
    DBS_GeneratorRange next{conn, DB_ID_TYPE_ROW, id_table, 50, 0, 0};
    ASSERT_EQ(DBS_generator_get_range(&next), 0) << arcText(open);
    // The range runs from first to first + obtained - 1, and no id in it may already be used by a
    // history row.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.arc861_h WHERE h_rowid BETWEEN " +
                      std::to_string(next.first) + " AND " +
                      std::to_string(next.first + next.obtained - 1)),
              "0");
    // Three blocks end at 300. Had the rest not been handed back, the next range would begin at
    // 301.
    EXPECT_LE(next.first, 300);
}

} // namespace
