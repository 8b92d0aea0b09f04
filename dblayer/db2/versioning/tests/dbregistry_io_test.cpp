// Registered tables on the test cluster: a database of the DB2 template
// with the engine's system tables and stored procedures, made once for this
// file and opened by each test with the instance open; each test starts
// from an empty registry. Registrations written through the procedures and
// read back by every scan and lookup, checked against the registry's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbregistry.h"
#include "dbregistry_io_checks.h"
#include "dbregistry_io_columns.h"
#include "dbregistry_io_rowid.h"
#include "dbregistry_scan.h"
#include "dbregistry_sp.h"
#include "dbsproc.h"
#include "dbsystab.h"
#include "dbsystab_colreg.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

using db2test::narrow;
using db2test::w;
using regtest::RegDb;
using regtest::RegOpen;

namespace {

std::string n(const WCHAR* s) {
    return narrow(s);
}

// Builds a registration of a table owned by ZEL in the connection's current database. The database
// name is folded to upper case here, while the table and row-id names are taken as given, so
// callers pass them already in upper case.
ZE_REGINFO makeReg(_DB_ConnectionRecord* conn, int32_t id, const char* table, int32_t flags,
                   const char* rowid = "", const char* description = "") {
    ZE_REGINFO r;
    // Fields not set below stay zero or empty. The first test relies on this: it passes no
    // configuration keyword or view name and expects both to be stored as NULL.
    std::memset(&r, 0, sizeof r);
    r.id = id;
    // The server registers names in upper case.
    ZES_wstrcpy(r.database, conn->current_database);
    for (WCHAR* c = r.database; *c; ++c)
        *c = static_cast<WCHAR>(std::toupper(*c));
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, w(table).c_str());
    ZES_wstrcpy(r.rowid_column, w(rowid).c_str());
    ZES_wstrcpy(r.description, w(description).c_str());
    r.flags = flags;
    // A value far from the present, so a date taken from this structure instead of the DBMS clock
    // would fail the range check in the first test.
    r.registration_date = 12345;
    r.minimum_id = 7;
    return r;
}

// The registrations a scan gives, as "id:table" texts.
std::string scanAll(_DB_ConnectionRecord* conn, int32_t count = 0, const int32_t* ids = nullptr) {
    // Runs one scan to its end. An ordinary end gives only the rows, for example "3:T3 7:T7"; any
    // other return code is appended in angle brackets, so a failing scan can't match an expected
    // list and shows its code in the failure text.
    std::string out;
    ZE_REGINFO r;
    // A first argument of 1 opens the scan and already gives the first row, so an empty result
    // ends here without entering the loop. With a count of 0 and no ids the scan serves the whole
    // registry.
    int rc = S_registration_scan(conn, 1, count, ids, &r);
    for (; rc == 0; rc = S_registration_scan(conn, 0, count, ids, &r))
        out += (out.empty() ? "" : " ") + std::to_string(r.id) + ":" + n(r.table);
    return rc == DB_REGSCAN_END ? out : out + " <" + std::to_string(rc) + ">";
}

// The steps build on one another: registration 11 is inserted, altered, renamed and deleted in
// turn, and each step expects the state the one before it left. A failed write therefore stops the
// test through ASSERT.
TEST(Db2RegistryIo, ARegistrationIsWrittenReadBackAlteredRenamedAndUnregistered) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ZE_REGINFO reg = makeReg(conn, 11, "ROADS", 3, "OBJECTID", "the roads");
    // Taken before the insert, so that together with a second reading after it the stored date is
    // bounded on both sides.
    const time_t before = std::time(nullptr);
    ASSERT_EQ(DB_sp_registry_def_insert(conn, &reg), 0) << open.text();

    // Every lookup finds the same row; the date is the DBMS clock's.
    ZE_REGINFO byId, byName, scanned, none;
    ASSERT_EQ(DBS_registration_get_by_id(conn, 11, &byId), 0) << open.text();
    // The owner-qualified name in lower case must find the row stored in upper case. The lookups
    // after the update pass the bare table name, so both forms are covered.
    ASSERT_EQ(DBS_registration_get_by_name(conn, u"zel.roads", &byName), 0) << open.text();
    ASSERT_EQ(DB_registration_scan(conn, 1, &scanned), 0) << open.text();
    // The registry holds one row, so the second call must report the end of the scan. The row goes
    // to a separate structure to leave the first result untouched for the loop below.
    EXPECT_EQ(DB_registration_scan(conn, 0, &none), DB_REGSCAN_END);
    for (const ZE_REGINFO* r : {&byId, &byName, &scanned}) {
        EXPECT_EQ(std::string(r->tag), "ReG");
        EXPECT_EQ(r->id, 11);
        EXPECT_EQ(n(r->owner) + "." + n(r->table) + "|" + n(r->rowid_column) + "|" +
                      n(r->description) + "|" + n(r->config_keyword) + "|" + n(r->view_name),
                  "ZEL.ROADS|OBJECTID|the roads||");
        EXPECT_EQ(r->flags, 3);
        EXPECT_EQ(r->minimum_id, 7);
        // The five seconds on either side allow for a difference between the clock of the test
        // machine and that of the DBMS.
        EXPECT_GE(r->registration_date, before - 5);
        EXPECT_LE(r->registration_date, std::time(nullptr) + 5);
    }
    // Empty texts went as NULL.
    EXPECT_EQ(db.rows("SELECT coalesce(config_keyword, 'null') || coalesce(imv_view_name, "
                      "'null') FROM zel.table_registry WHERE registration_id = 11"),
              "nullnull");

    // A second registration of the table or of the id is refused.
    ZE_REGINFO again = makeReg(conn, 12, "ROADS", 0);
    EXPECT_EQ(DB_sp_registry_def_insert(conn, &again), -51);
    // The connection's error record keeps two codes: zel_error repeats the layer's return code and
    // ext_error carries the code of the DBMS beneath it.
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(conn->xerr.ext_error, -803);
    // The auto-registering form takes it as the warning -218, committed.
    EXPECT_EQ(db_sp_registry_def_insert(conn, &again, 1), -218);
    EXPECT_EQ(conn->xerr.zel_error, -218);
    EXPECT_EQ(conn->xerr.ext_error, -803);
    // The warning form must not have added a row either: the count is still that of the first
    // registration alone.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.table_registry"), "1");

    // Altered: a user-maintained row-id column sends no minimum id.
    reg.flags = 1;
    // Clearing the description while setting the keyword shows that the update writes empty texts
    // too, instead of keeping the old "the roads".
    ZES_wstrcpy(reg.description, u"");
    ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
    ASSERT_EQ(DB_sp_registry_def_update(conn, &reg), 0) << open.text();
    ASSERT_EQ(DBS_registration_get_by_name(conn, u"ROADS", &byName), 0) << open.text();
    EXPECT_EQ(byName.flags, 1);
    // The structure passed in still holds 7. Because the update did not send it, the column is
    // NULL, and a NULL minimum id reads back as 1, as it does for the rows of the scan test.
    EXPECT_EQ(byName.minimum_id, 1);
    EXPECT_EQ(n(byName.description) + "|" + n(byName.config_keyword), "|DEFAULTS");

    // Renamed on the second connection.
    ASSERT_EQ(DB_sp_registry_def_change_table_name(conn, 11, u"STREETS"), 0) << open.text();
    // The rename must take effect for lookups in both directions: the old name stops resolving and
    // the new one leads to the same id.
    EXPECT_EQ(DBS_registration_get_by_name(conn, u"ROADS", &byName), DB_REGISTRATION_NOT_FOUND);
    ASSERT_EQ(DBS_registration_get_by_name(conn, u"STREETS", &byName), 0) << open.text();
    EXPECT_EQ(byName.id, 11);

    // Unregistered; an unknown registration is refused with -220 (DBMS
    // code 0) by each procedure.
    ASSERT_EQ(DB_sp_registry_def_delete(conn, 11), 0) << open.text();
    EXPECT_EQ(DBS_registration_get_by_id(conn, 11, &byId), DB_REGISTRATION_NOT_FOUND);
    EXPECT_EQ(DB_registration_scan(conn, 1, &scanned), DB_REGSCAN_END);
    struct Refusal {
        const char* what;
        int rc;
    } const refusals[] = {
        {"delete", DB_sp_registry_def_delete(conn, 11)},
        {"update", DB_sp_registry_def_update(conn, &reg)},
        {"rename", DB_sp_registry_def_change_table_name(conn, 11, u"X")},
    };
    // The three calls have already run while the table was being initialised, in the order
    // written, as a braced list guarantees. The loop only compares their results.
    for (const Refusal& r : refusals)
        EXPECT_EQ(r.rc, DB_REGISTRATION_NOT_FOUND) << r.what;
    // The error record is that of the last call, the rename. Its DBMS code is 0 because no
    // statement failed; there was merely no row to change.
    EXPECT_EQ(conn->xerr.ext_error, 0);
    // This call succeeds although registration 11 no longer exists, unlike the three procedures
    // above.
    EXPECT_EQ(DB_registration_set_rowid_info(conn, &reg), 0);
    // These two forms take only the connection, with nothing to say which registration is meant,
    // and are expected to answer -1.
    EXPECT_EQ(DB_registry_def_update(conn), -1);
    EXPECT_EQ(DB_registry_def_change_table_name(conn), -1);
}

TEST(Db2RegistryIo, ScansServeEveryRegistrationOrTheListedOnesInIdOrder) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    EXPECT_EQ(scanAll(conn), "");
    // 105 registrations: two fetches of 100 rows; NULL texts and minimum id.
    ASSERT_TRUE(db.exec("INSERT INTO zel.table_registry (registration_id, database_name, owner, "
                        "table_name, object_flags, registration_date) SELECT i, 'DB', 'ZEL', 'T' "
                        "|| i, 0, i FROM generate_series(1, 105) i"));
    std::string expected;
    // The ids must come in numeric order across the boundary between the two fetches: a text order
    // would put 10 before 2.
    for (int i = 1; i <= 105; ++i)
        expected += (i > 1 ? " " : "") + std::to_string(i) + ":T" + std::to_string(i);
    EXPECT_EQ(scanAll(conn), expected);
    ZE_REGINFO r;
    // Reaching the end closes the scan, so one more continuation reports that none is open instead
    // of repeating the end code. The scan was run through S_registration_scan and is asked about
    // through DB_registration_scan: the two share their state.
    EXPECT_EQ(DB_registration_scan(conn, 0, &r), DB_REGSCAN_NOT_OPEN);
    ASSERT_EQ(DBS_registration_get_by_id(conn, 5, &r), 0);
    EXPECT_EQ(r.minimum_id, 1);
    EXPECT_EQ(n(r.rowid_column) + n(r.description) + n(r.config_keyword) + n(r.view_name), "");

    // Id lists: unknown and repeated ids passed over, more than 30 ids in
    // groups, the kept statement run again by the next list.
    std::vector<int32_t> many;
    // This gives 33 even ids in descending order; the unknown 999 and a second 40 make 35, enough
    // for two groups of at most 30. The result must still be ascending across the groups and hold
    // 40 once.
    for (int i = 104; i >= 40; i -= 2)
        many.push_back(i);
    many.push_back(999);
    many.push_back(40);
    std::string evens;
    for (int i = 40; i <= 104; i += 2)
        evens += (i > 40 ? " " : "") + std::to_string(i) + ":T" + std::to_string(i);
    // The list is out of order and holds an unknown id, so a scan of it gives exactly 3 and then
    // 7. The restart checks below depend on those two steps.
    const int32_t few[] = {7, 500, 3};
    struct Case {
        std::vector<int32_t> ids;
        std::string rows;
    } const cases[] = {
        {{7, 500, 3}, "3:T3 7:T7"}, {many, evens}, {{0, -1}, ""}, {{105}, "105:T105"}};
    for (const Case& c : cases)
        EXPECT_EQ(scanAll(conn, static_cast<int32_t>(c.ids.size()), c.ids.data()), c.rows);
    // Several id lists have run by now, so the cursor slot for the scan must have been reused at
    // least once.
    EXPECT_GE(conn->conn_cursors[DB_CC_REGISTRATION_SCAN].hits, 1);

    // A restart in the middle abandons the running scan, of either kind.
    ASSERT_EQ(S_registration_scan(conn, 1, 3, few, &r), 0);
    EXPECT_EQ(r.id, 3);
    ASSERT_EQ(DB_registration_scan(conn, 1, &r), 0);
    EXPECT_EQ(r.id, 1);
    ASSERT_EQ(DB_registration_scan(conn, 0, &r), 0);
    EXPECT_EQ(r.id, 2);
    ASSERT_EQ(S_registration_scan(conn, 1, 3, few, &r), 0);
    // The continuation passes no list, and 7 still comes back: the ids belong to the state kept
    // since the opening call. Had the abandoned full scan gone on, the row would have been 3.
    ASSERT_EQ(S_registration_scan(conn, 0, 0, nullptr, &r), 0);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(S_registration_scan(conn, 0, 0, nullptr, &r), DB_REGSCAN_END);

    // Without the registry every scan fails with -51, recorded, and is
    // closed; with it back the kept statements serve again.
    ASSERT_EQ(db_transaction_commit(conn), 0);
    ASSERT_TRUE(db.exec("ALTER TABLE zel.table_registry RENAME TO table_registry_away"));
    EXPECT_EQ(DB_registration_scan(conn, 1, &r), -51);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(DB_registration_scan(conn, 0, &r), DB_REGSCAN_NOT_OPEN);
    EXPECT_EQ(S_registration_scan(conn, 1, 3, few, &r), -51);
    EXPECT_EQ(S_registration_scan(conn, 0, 0, nullptr, &r), DB_REGSCAN_NOT_OPEN);
    // The modified scan takes its rows from the registry as well, so it fails in the same way
    // although its other tables are in place.
    EXPECT_EQ(db_registration_modified_scan(conn, 1, 0, 10, 9, &r), -51);
    ASSERT_TRUE(db.exec("ALTER TABLE zel.table_registry_away RENAME TO table_registry"));
    EXPECT_EQ(scanAll(conn, 3, few), "3:T3 7:T7");
    // No edits are recorded in this test, so the scan ends on its first call; the end code in
    // place of -51 shows that the statement ran.
    EXPECT_EQ(db_registration_modified_scan(conn, 1, 0, 10, 9, &r), DB_REGSCAN_END);
}

TEST(Db2RegistryIo, TheModifiedScanGivesTheTablesEditedInALineageRange) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Lineage 9 consists of states 0, 3, 5 and 8, and lineage 4 of state 6. Table 2 is edited in
    // states 3 and 5, table 4 in 5, table 6 in 8, table 5 in 0 and table 1 in 6; table 3 is never
    // edited.
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
        "object_flags, registration_date) SELECT i, 'DB', 'ZEL', 'M' || i, 8, 0 FROM "
        "generate_series(1, 6) i;"
        "INSERT INTO zel.state_lineages (lineage_name, lineage_id) VALUES (9, 0), (9, 3), (9, 5), "
        "(9, 8), (4, 6);"
        "INSERT INTO zel.mvtables_modified (state_id, registration_id) VALUES (3, 2), (5, 4), "
        "(5, 2), (8, 6), (6, 1), (0, 5)"));
    // The range includes low and excludes high. From 3 to 8, states 3 and 5 count and give tables
    // 2 and 4, while state 8 with table 6 is left out. From 4 to 5 no state of lineage 9 remains.
    // Table 2 is listed once although two states edited it.
    struct Case {
        int64_t low, high, lineage;
        std::string rows;
    } const cases[] = {{3, 8, 9, "2 4"}, {0, 100, 9, "2 4 5 6"}, {0, 100, 4, "1"},
                       {4, 5, 9, ""},    {5, 9, 9, "2 4 6"},     {0, 100, 7, ""}};
    for (const Case& c : cases) {
        std::string out;
        ZE_REGINFO r;
        int rc = db_registration_modified_scan(conn, 1, c.low, c.high, c.lineage, &r);
        // Continuations pass zeros, a range that would match nothing. The rows keep coming because
        // the bounds and the lineage are remembered from the opening call.
        for (; rc == 0; rc = db_registration_modified_scan(conn, 0, 0, 0, 0, &r))
            out += (out.empty() ? "" : " ") + std::to_string(r.id);
        EXPECT_EQ(rc, DB_REGSCAN_END) << open.text();
        EXPECT_EQ(out, c.rows) << c.low << ".." << c.high << " of " << c.lineage;
    }
    ZE_REGINFO r;
    // The last case above ran to its end, so no scan is open here.
    EXPECT_EQ(db_registration_modified_scan(conn, 0, 0, 0, 0, &r), DB_REGSCAN_NOT_OPEN);
    // A restart over an open scan starts again.
    ASSERT_EQ(db_registration_modified_scan(conn, 1, 0, 100, 9, &r), 0);
    ASSERT_EQ(db_registration_modified_scan(conn, 1, 0, 100, 4, &r), 0);
    EXPECT_EQ(r.id, 1);
    EXPECT_EQ(db_registration_modified_scan(conn, 0, 0, 0, 0, &r), DB_REGSCAN_END);
}

// The server's registered-column callbacks over the layer's own fetch.
int cbList(void* ctx, const WCHAR* table, void** list, SHORT* count) {
    // Starting from null and zero keeps the outputs defined even if the fetch returns an error
    // without setting them. On success the list passes to the caller, which gives it back through
    // cbFree.
    ZE_COLUMNINFO* cols = nullptr;
    int16_t n = 0;
    const int rc =
        S_fetch_registered_columns(static_cast<_DB_ConnectionRecord*>(ctx), table, &cols, &n);
    *list = cols;
    *count = n;
    return rc;
}
// The count is not needed, because the list is one heap block; std::free also accepts a null list.
void cbFree(SHORT, void* list) {
    std::free(list);
}

// Makes the connection its own callback context, which is why cbList can cast ctx back to a
// connection. The links are per connection, so every further connection that lists columns has to
// be linked as well.
void linkColumns(_DB_ConnectionRecord* conn) {
    conn->server_link.server_ctx = conn;
    // The callbacks are stored under one generic function type. They can only be called after a
    // cast back to their real signatures, so a change to the parameters of cbList or cbFree must
    // match what the layer calls.
    conn->server_link.CB_registered_column_get_list = reinterpret_cast<DB_ServerCallback>(cbList);
    conn->server_link.CB_registered_column_free_list = reinterpret_cast<DB_ServerCallback>(cbFree);
}

// The registry rows of a table: column|type|size|digits|flags(hex)|object|description.
std::string registryRows(RegDb& db, const std::string& table) {
    // NULL is shown as '-', so a missing size differs from a size of 0. The name is compared
    // exactly and must be given in upper case, as stored; sorting by column name makes the result
    // independent of the order of insertion.
    return db.rows("SELECT column_name || '|' || zel_type || '|' || coalesce(column_size::text, "
                   "'-') || '|' || coalesce(decimal_digits::text, '-') || '|' || "
                   "to_hex(object_flags) || '|' || coalesce(object_id::text, '-') || '|' || "
                   "coalesce(description, '-') FROM zel.column_registry WHERE table_name = '" +
                   table + "' ORDER BY column_name");
}

// Gives each column as tag:name:type:flags in the order of the list, for example "CoL:NAME:5:4".
std::string listed(const ZE_COLUMNINFO* cols, int16_t n) {
    std::string out;
    for (int16_t i = 0; i < n; ++i)
        out += (i ? " " : "") + std::string(cols[i].tag) + ":" + narrow(cols[i].column) + ":" +
               std::to_string(cols[i].column_type) + ":" + std::to_string(cols[i].flags);
    return out;
}

TEST(Db2RegistryIo, TheColumnRegistryFollowsTheRegisteredTable) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    linkColumns(conn);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.parcels; CREATE TABLE zel.parcels (objectid "
                        "integer NOT NULL, name varchar(40), area double precision, small "
                        "smallint NOT NULL, code numeric(5,0), big numeric(10,0), notes "
                        "varchar(20), guid varchar(38)); ALTER TABLE zel.parcels OWNER TO zel"));
    ZE_REGINFO reg = makeReg(conn, 21, "PARCELS", 3, "OBJECTID", "land parcels");
    ASSERT_EQ(DB_sp_registry_def_insert(conn, &reg), 0) << open.text();
    ZE_COLUMN_DEFW overrides[2];
    // Two overrides, one named in lower and one in upper case: both must find their column. They
    // turn GUID into type 12, where a plain varchar such as NOTES gets 5, and BIG into type 11.
    std::memset(overrides, 0, sizeof overrides);
    ZES_wstrcpy(overrides[0].column_name, u"guid");
    overrides[0].zel_type = ZE_UUID_TYPE;
    ZES_wstrcpy(overrides[1].column_name, u"BIG");
    overrides[1].zel_type = ZE_INT64_TYPE;
    ASSERT_EQ(DB_registered_column_metadata_create(conn, &reg, overrides, 2), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    // Sizes of the DB2 columns, digits only for floating point, the
    // registration's description on every column.
    EXPECT_EQ(registryRows(db, "PARCELS"),
              "AREA|4|17|0|4|-|land parcels BIG|11|18|-|4|-|land parcels CODE|2|5|-|4|-|land "
              "parcels GUID|12|38|-|4|-|land parcels NAME|5|40|-|4|-|land parcels "
              "NOTES|5|20|-|4|-|land parcels OBJECTID|2|10|-|3|-|land parcels "
              "SMALL|1|5|-|0|-|land parcels");

    ZE_COLUMNINFO* cols = nullptr;
    int16_t n = 0;
    ASSERT_EQ(DB_registered_columns_get_list(conn, u"PARCELS", &cols, &n), 0) << open.text();
    // The list follows the order of the table's columns, unlike the rows read above, which are
    // sorted by name.
    EXPECT_EQ(listed(cols, n), "CoL:OBJECTID:2:3 CoL:NAME:5:4 CoL:AREA:4:4 CoL:SMALL:1:0 "
                               "CoL:CODE:2:4 CoL:BIG:11:4 CoL:NOTES:5:4 CoL:GUID:12:4");

    // Type changes against the registered rows and the DB2 columns.
    auto column = [&](const char* name) {
        // Searches the list currently held in cols and returns a copy, so changing the result
        // leaves the list alone. It must not be called after the list is freed. An unknown name
        // gives a zeroed structure, recognised by its empty tag.
        for (int16_t i = 0; i < n; ++i)
            if (narrow(cols[i].column) == name)
                return cols[i];
        return ZE_COLUMNINFO{};
    };
    // Each case changes the type of a listed column and, through size_change, may also falsify its
    // size: CODE goes from 5 to 6. A refused change gives -53 and an absent column -38.
    struct Alter {
        const char* column;
        int32_t type;
        int32_t size_change;
        int rc;
    } const alters[] = {
        {"SMALL", ZE_INT32_TYPE, 0, 0},      // smallint, precision 5
        {"OBJECTID", ZE_FLOAT64_TYPE, 0, 0}, // integer, precision 10
        {"NAME", ZE_INT32_TYPE, 0, -53},     // a string column
        {"CODE", ZE_INT64_TYPE, 0, -53},     // 64-bit integers not taken
        {"CODE", ZE_INT16_TYPE, 1, -53},     // another size
        {"AREA", ZE_STRING_TYPE, 0, -53},    // into a string
        {"MISSING", ZE_INT32_TYPE, 0, -38},
    };
    for (const Alter& a : alters) {
        ZE_COLUMNINFO want = column(a.column);
        // For MISSING the first column is borrowed and renamed, so all fields but the name are
        // plausible and -38 can come only from the name.
        if (want.tag[0] == 0) {
            want = cols[0];
            ZES_wstrcpy(want.column, w(a.column).c_str());
        }
        want.column_type = a.type;
        want.size += a.size_change;
        EXPECT_EQ(DB_registered_column_metadata_alter(conn, &reg, &want), a.rc) << a.column;
    }
    std::free(cols);

    // DB2's columns change: the next list brings the registry in step.
    ASSERT_EQ(db_transaction_commit(conn), 0);
    ASSERT_TRUE(db.exec("ALTER TABLE zel.parcels DROP COLUMN notes, ALTER COLUMN name SET NOT "
                        "NULL, ADD COLUMN extra integer"));
    // (A new connection: the driver keeps what it learnt of a table's NULL
    // rules for the life of a connection.)
    {
        ZE_ERRLOG log{};
        _DB_ConnectionRecord* again = nullptr;
        ASSERT_EQ(regtest::openInstance(db.name, &again, &log), 0);
        linkColumns(again);
        EXPECT_EQ(DB_registered_columns_get_list(again, u"zel.parcels", &cols, &n), 0);
        // OBJECTID is now 4 and SMALL 2 from the accepted changes, while CODE keeps 2 after its
        // refused ones. NAME lost the flag 4 on becoming NOT NULL, NOTES is gone, and EXTRA has
        // joined at the end.
        EXPECT_EQ(listed(cols, n), "CoL:OBJECTID:4:3 CoL:NAME:5:0 CoL:AREA:4:4 CoL:SMALL:2:0 "
                                   "CoL:CODE:2:4 CoL:BIG:11:4 CoL:GUID:12:4 CoL:EXTRA:2:4");
        std::free(cols);
        // Fetching the list wrote to the registry, so the changes must be committed before the
        // connection is closed for the queries below to find them.
        EXPECT_EQ(db_transaction_commit(again), 0);
        DB_instance_close(again);
    }
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.column_registry WHERE column_name = 'NOTES'"), "0");
    // A column added while listing gets no description, unlike those written when the metadata was
    // created, which took the registration's.
    EXPECT_EQ(db.rows("SELECT coalesce(description, '-') FROM zel.column_registry WHERE "
                      "column_name = 'EXTRA'"),
              "-");

    // An unregistered table has no rows; unregistering removes them.
    EXPECT_EQ(DB_registered_columns_get_list(conn, u"NOSUCH", &cols, &n), -220);
    ASSERT_EQ(DB_sp_registry_def_delete(conn, 21), 0) << open.text();
    // The table zel.parcels still exists, so the refusal comes from the missing registration
    // alone.
    EXPECT_EQ(DB_registered_columns_get_list(conn, u"PARCELS", &cols, &n), -220);
}

TEST(Db2RegistryIo, ColumnRegistryRowsAreWrittenOneByOneOrDirectly) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Every row gets the same size 8, digits 2 and object id 5, so whatever differs in the stored
    // rows is due to the column type.
    auto row = [&](const char* column, int32_t type) {
        ZE_COLUMNINFO c;
        std::memset(&c, 0, sizeof c);
        ZES_wstrcpy(c.database, u"DB");
        ZES_wstrcpy(c.owner, u"ZEL");
        ZES_wstrcpy(c.table, u"VIEWED");
        ZES_wstrcpy(c.column, w(column).c_str());
        c.column_type = type;
        c.size = 8;
        c.decimal_digits = 2;
        c.object_id = 5;
        c.flags = 0x104;
        return c;
    };
    // The stored values by type: each kind of NULL.
    const ZE_COLUMNINFO views[] = {row("F", ZE_FLOAT64_TYPE), row("B", ZE_BLOB_TYPE),
                                   row("S", ZE_SHAPE_TYPE), row("I", ZE_INT32_TYPE)};
    ASSERT_EQ(DB_registered_column_metadata_view(conn, nullptr, views, 4), 0) << open.text();
    const ZE_COLUMNINFO direct[] = {row("D", ZE_DATE_TYPE), row("C", ZE_CLOB_TYPE)};
    ASSERT_EQ(DB_column_registry_def_direct_insert(conn, direct, 2), 0) << open.text();
    // Size is dropped for B, C and S, and digits are kept for F only. The object id is kept for C
    // and S but not for B, although B has no size either.
    EXPECT_EQ(registryRows(db, "VIEWED"),
              "B|6|-|-|104|-|- C|13|-|-|104|5|- D|7|8|-|104|-|- F|4|8|2|104|-|- "
              "I|2|8|-|104|-|- S|8|-|-|104|5|-");
    // A second row of a column stops the insert there.
    const ZE_COLUMNINFO twice[] = {row("E", ZE_INT16_TYPE), row("F", ZE_INT16_TYPE),
                                   row("G", ZE_INT16_TYPE)};
    // E is stored, F collides with the row already there, and G is never tried. The failure does
    // not take E back: it appears in the final rows, and G does not.
    EXPECT_EQ(DB_column_registry_def_insert(conn, twice, 3), -51);
    EXPECT_EQ(conn->xerr.ext_error, -803);
    // Updated and deleted by the four names; a missing row is no failure.
    ZE_COLUMNINFO f = row("F", ZE_FLOAT32_TYPE);
    ZES_wstrcpy(f.description, u"changed");
    ASSERT_EQ(DB_column_registry_def_update(conn, &f), 0) << open.text();
    ASSERT_EQ(DB_column_registry_def_delete(conn, &views[1]), 0) << open.text();
    ASSERT_EQ(DB_column_registry_def_delete(conn, &views[1]), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(registryRows(db, "VIEWED"),
              "C|13|-|-|104|5|- D|7|8|-|104|-|- E|1|8|-|104|-|- F|3|8|2|104|-|changed "
              "I|2|8|-|104|-|- S|8|-|-|104|5|-");
}

TEST(Db2RegistryIo, TheRowIdColumnIsMadeUsableAndItsLargestIdRead) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // Each case: the table's definition and rows, then its row ids and its
    // indexes (name:unique) after the call.
    struct Case {
        // Every %d in the texts becomes the number of the case, giving each its own table and
        // index names. An empty setup means that no table is created.
        const char* setup;
        int rc;
        const char* ids;
        const char* indexes;
    } const cases[] = {
        // No column: added, numbered from the minimum id, indexed.
        {"CREATE TABLE zel.rt%d (name text); INSERT INTO zel.rt%d VALUES ('a'), ('b'), ('c')", 0,
         "10,11,12", "r%d_rk1:true"},
        // Another type.
        {"CREATE TABLE zel.rt%d (objectid varchar(10))", -53, "", ""},
        {"CREATE TABLE zel.rt%d (objectid bigint)", -53, "", ""},
        // Positive values under the unique index already: left alone.
        {"CREATE TABLE zel.rt%d (objectid integer NOT NULL); INSERT INTO zel.rt%d VALUES (3), "
         "(1); CREATE UNIQUE INDEX r%d_rk1 ON zel.rt%d (objectid)",
         0, "1,3", "r%d_rk1:true"},
        // A plain index of the column stays beside the unique one that the
        // values take.
        {"CREATE TABLE zel.rt%d (objectid integer NOT NULL); INSERT INTO zel.rt%d VALUES (5), "
         "(7); CREATE INDEX plain%d ON zel.rt%d (objectid)",
         0, "5,7", "plain%d:false r%d_rk1:true"},
        // Repeated values cannot take it: renumbered, then indexed.
        {"CREATE TABLE zel.rt%d (objectid integer NOT NULL); INSERT INTO zel.rt%d VALUES (5), "
         "(5), (6); CREATE INDEX plain%d ON zel.rt%d (objectid)",
         0, "10,11,12", "r%d_rk1:true"},
        // A smallest value of 0 is renumbered.
        {"CREATE TABLE zel.rt%d (objectid integer NOT NULL); INSERT INTO zel.rt%d VALUES (0), "
         "(4)",
         0, "10,11", "r%d_rk1:true"},
        // A row without a value: every row is numbered.
        {"CREATE TABLE zel.rt%d (objectid integer); INSERT INTO zel.rt%d VALUES (5), (NULL), "
         "(7)",
         0, "10,11,12", "r%d_rk1:true"},
        // An empty table gets its index only.
        {"CREATE TABLE zel.rt%d (objectid integer NOT NULL)", 0, "", "r%d_rk1:true"},
        // No table.
        {"", -37, "", ""},
    };
    // Replaces every %d with the same id, however often it occurs, and copies all other characters
    // as they are.
    auto fmt = [](const char* f, int id) {
        std::string out;
        for (const char* p = f; *p; ++p)
            if (p[0] == '%' && p[1] == 'd') {
                out += std::to_string(id);
                ++p;
            } else {
                out += *p;
            }
        return out;
    };
    // The counter is raised before use, so the cases run as tables rt31 to rt40, clear of the
    // numbers 50 and 51 used further down.
    int id = 30;
    for (const Case& c : cases) {
        ++id;
        ASSERT_TRUE(db.exec(fmt("DROP TABLE IF EXISTS zel.rt%d", id)));
        if (c.setup[0] != 0) {
            ASSERT_TRUE(db.exec(fmt(c.setup, id) + fmt("; ALTER TABLE zel.rt%d OWNER TO zel", id)));
        }
        const std::string table = "RT" + std::to_string(id);
        ZE_REGINFO reg = makeReg(conn, id, table.c_str(), 3, "OBJECTID");
        // All row ids in the setups are below 10, so the result shows whether they were kept or
        // renumbered: "5,7" is untouched, "10,11" is new.
        reg.minimum_id = 10;
        EXPECT_EQ(DB_registered_table_add_rowid_column(conn, &reg), c.rc) << c.setup << open.text();
        // Ends the transaction after refused calls too, so that the queries below see the final
        // state and no lock on the table is left over.
        ASSERT_EQ(db_transaction_commit(conn), 0);
        if (c.setup[0] == 0)
            continue;
        const std::string name = "rt" + std::to_string(id);
        if (c.rc == 0) {
            // An empty table makes string_agg return NULL, which the coalesce turns into the empty
            // text expected for that case.
            EXPECT_EQ(db.rows("SELECT coalesce(string_agg(objectid::text, ',' ORDER BY objectid), "
                              "'') FROM zel." +
                              name),
                      c.ids)
                << c.setup;
        }
        // Checked for refused calls as well, where no index may appear. The plain index survives
        // when the values are kept (plain35) but is gone once the rows have been renumbered
        // (plain36).
        EXPECT_EQ(db.rows("SELECT indexname || ':' || (indexdef LIKE '%UNIQUE%') FROM pg_indexes "
                          "WHERE schemaname = 'zel' AND tablename = '" +
                          name + "' ORDER BY 1"),
                  fmt(c.indexes, id))
            << c.setup;
        // No case has 99 as its largest id, so a call that succeeds without setting the result is
        // noticed, also for the empty table, where 0 is expected.
        uint32_t max = 99;
        if (c.rc == 0) {
            EXPECT_EQ(DB_registered_table_get_max_rowid(conn, &reg, &max), 0);
            // The ids are sorted, so the largest follows the last comma: "10,11,12" gives "12".
            // With a single id rfind returns npos, and adding 1 wraps to 0, which takes the whole
            // text.
            const std::string expected =
                std::string(c.ids).empty()
                    ? "0"
                    : std::string(c.ids).substr(std::string(c.ids).rfind(',') + 1);
            EXPECT_EQ(std::to_string(max), expected) << c.setup;
        }
    }

    // A multiversioned table: adds-table ids from 2136997887 up do not count.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.mv50; DROP TABLE IF EXISTS zel.a50; CREATE "
                        "TABLE zel.mv50 (objectid integer); INSERT INTO zel.mv50 VALUES (4); "
                        "CREATE TABLE zel.a50 (objectid bigint, zel_state_id bigint); INSERT INTO "
                        "zel.a50 VALUES (2136997887, 1), (2136997999, 1), (90, 1); ALTER TABLE "
                        "zel.mv50 OWNER TO zel; ALTER TABLE zel.a50 OWNER TO zel"));
    // The flags are the 3 of the cases above with 8 added. The adds table a50 carries the
    // registration's id in its name, so the id here and the table created above must agree.
    ZE_REGINFO mv = makeReg(conn, 50, "MV50", 0xB, "OBJECTID");
    uint32_t max = 0;
    EXPECT_EQ(DB_registered_table_get_max_rowid(conn, &mv, &max), 0) << open.text();
    // The adds table's 90 beats the 4 of the base table. The id 2136997887 is itself already
    // excluded, so neither of the large ids wins.
    EXPECT_EQ(max, 90u);
    ASSERT_TRUE(db.exec("DELETE FROM zel.a50 WHERE objectid = 90"));
    EXPECT_EQ(DB_registered_table_get_max_rowid(conn, &mv, &max), 0) << open.text();
    // Only excluded ids are left in the adds table now, so the answer falls back to the base
    // table.
    EXPECT_EQ(max, 4u);
    ZE_REGINFO none = makeReg(conn, 51, "NOSUCH", 3, "OBJECTID");
    EXPECT_EQ(DB_registered_table_get_max_rowid(conn, &none, &max), -37);
}

TEST(Db2RegistryIo, TablesAreCheckedBeforeRegistrationAndLayersFillTheRegistry) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    // The view is dropped before the table it depends on, since the table could not be dropped
    // otherwise. The layers are emptied so that the count of loaded layers further down is exact.
    ASSERT_TRUE(db.exec("DROP VIEW IF EXISTS zel.vv; DROP TABLE IF EXISTS zel.vt; CREATE TABLE "
                        "zel.vt (objectid integer, name text); CREATE VIEW zel.vv AS SELECT * "
                        "FROM zel.vt; ALTER TABLE zel.vt OWNER TO zel; ALTER VIEW zel.vv OWNER TO "
                        "zel; DELETE FROM zel.layers"));
    // flags_after is checked for refused tables too: only the view changes its flags, and a failed
    // check leaves them as they were.
    struct Case {
        const char* table;
        int32_t flags;
        const char* rowid;
        bool lower_database;
        bool other_database;
        int rc;
        int32_t flags_after;
    } const cases[] = {
        {"VT", 1, "OBJECTID", true, false, 0, 1},  // the database name in another case
        {"VT", 3, "NOSUCH", false, false, 0, 3},   // engine row ids: the column comes later
        {"VT", 1, "NOSUCH", false, false, -38, 1}, // a user row-id column must be there
        {"NOSUCH", 0, "", false, false, -37, 0},     {"VT", 0, "", false, true, -325, 0},
        {"VV", 0, "", false, false, 0, DB_REG_VIEW}, // a view is marked
    };
    for (const Case& c : cases) {
        ZE_REGINFO reg = makeReg(conn, 1, c.table, c.flags, c.rowid);
        // Copies the connection's database name over the upper-case form from makeReg, so the
        // comparison of the names has to ignore case.
        if (c.lower_database)
            ZES_wstrcpy(reg.database, conn->current_database);
        if (c.other_database)
            ZES_wstrcpy(reg.database, u"ELSEWHERE");
        EXPECT_EQ(DB_registration_verify_table(conn, &reg), c.rc) << c.table << " " << c.rowid;
        EXPECT_EQ(reg.flags, c.flags_after) << c.table;
    }

    // The registry from the layers: kept rows and one per layer, flags 4.
    ZE_REGINFO kept = makeReg(conn, 70, "KEPT", 0);
    ASSERT_EQ(DB_sp_registry_def_insert(conn, &kept), 0) << open.text();
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id, cdate, "
        "layer_config) VALUES (4, 'roads', 'DB', 'ZEL', 'ROADS', 'SHAPE', 0, 0, 0, 0, 1, 1, 1, 4, "
        "500, 'DEFAULTS'), (5, NULL, 'DB', 'ZEL', 'RIVERS', 'SHAPE', 0, 0, 0, 0, 1, 1, 1, 5, 600, "
        "NULL)"));
    int32_t layers = 0;
    ASSERT_EQ(DB_registry_load_from_layers(conn, 0, &layers), 0) << open.text();
    // Counts the layers loaded, not the rows of the registry, which also holds KEPT.
    EXPECT_EQ(layers, 2);
    const std::string rows = "SELECT table_name || '|' || object_flags || '|' || "
                             "registration_date || '|' || coalesce(description, '-') || '|' || "
                             "coalesce(config_keyword, '-') FROM zel.table_registry ORDER BY 1";
    // The registration date of KEPT was set by the DBMS and is read back to build the expected
    // text. The layers' dates are known: each row takes its layer's cdate, 500 or 600, along with
    // its description and keyword.
    EXPECT_EQ(db.rows(rows), "KEPT|0|" +
                                 db.rows("SELECT registration_date FROM zel.table_registry WHERE "
                                         "table_name = 'KEPT'") +
                                 "|-|- RIVERS|4|600|-|- ROADS|4|500|roads|DEFAULTS");
    // With 1 in place of 0 the registry is emptied first: KEPT disappears, and the rows of ROADS
    // and RIVERS from the first load do not collide with the new ones.
    ASSERT_EQ(DB_registry_load_from_layers(conn, 1, &layers), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT string_agg(table_name, ' ' ORDER BY table_name) FROM "
                      "zel.table_registry"),
              "RIVERS ROADS");
    // The database is shared by the tests of this file, so the layers are removed again and not
    // left to the next one.
    ASSERT_TRUE(db.exec("DELETE FROM zel.layers"));
}

} // namespace
