// The 64-bit upgrade of the versioning tables, each test in an empty
// database of its own: an instance of the older 32-bit form keeps every row
// of every table; runs stopped part way are resumed without losing or
// doubling rows; a widened instance is left alone.

#include <string>

#include <gtest/gtest.h>

#include "Db2SysDb.h"
#include "dbconn.h"
#include "dbsystab.h"
#include "dbsystab_upgrade64.h"

using namespace db2systest;

namespace {

// The versioning tables of an older release: 32-bit ids, their keys,
// indexes and the lineage trigger, with rows.
const char kOld32Instance[] =
    "SET ROLE zel;"
    "CREATE TABLE zel.state_locks (zel_id integer NOT NULL, state_id integer NOT NULL, autolock "
    "char(1) NOT NULL, lock_type char(1) NOT NULL, CONSTRAINT state_locks_pk PRIMARY KEY "
    "(zel_id, state_id, autolock, lock_type));"
    "INSERT INTO zel.state_locks VALUES (1, 5, 'Y', 'S'), (2, 6, 'N', 'E');"
    "CREATE TABLE zel.state_lineages (lineage_name integer NOT NULL, lineage_id integer NOT NULL, "
    "CONSTRAINT lineage_pk PRIMARY KEY (lineage_name, lineage_id));"
    "CREATE INDEX lineage_id_idx ON zel.state_lineages (lineage_id);"
    "INSERT INTO zel.state_lineages VALUES (0, 0), (5, 0), (5, 5), (6, 0), (6, 5), (6, 6);"
    "CREATE TABLE zel.lineages_modified (lineage_name integer NOT NULL, time_last_modified "
    "timestamp NOT NULL, CONSTRAINT lineages_mod_pk PRIMARY KEY (lineage_name));"
    "INSERT INTO zel.lineages_modified VALUES (-1, '2020-01-02 03:04:05'), (6, '2021-02-03 "
    "04:05:06');"
    "CREATE TABLE zel.mvtables_modified (state_id integer NOT NULL, registration_id integer NOT "
    "NULL);"
    "CREATE INDEX mvtables_mod_ix ON zel.mvtables_modified (state_id, registration_id);"
    "INSERT INTO zel.mvtables_modified VALUES (5, 3), (6, 3), (6, 4);"
    "CREATE TABLE zel.current_state_lineage (lineage_name integer, lineage_id integer, appid "
    "char(32), current_state integer DEFAULT 0);"
    "INSERT INTO zel.current_state_lineage VALUES (6, 5, 'app', 6);"
    "CREATE TABLE zel.states (state_id integer NOT NULL, owner varchar(32) NOT NULL, "
    "creation_time timestamp NOT NULL, closing_time timestamp, parent_state_id integer NOT NULL, "
    "lineage_name integer NOT NULL, CONSTRAINT states_uk UNIQUE (parent_state_id, lineage_name), "
    "CONSTRAINT states_pk PRIMARY KEY (state_id));"
    "INSERT INTO zel.states VALUES (0, 'ZEL', '2020-01-01 00:00:00', '2020-01-01 00:00:00', 0, "
    "0), (5, 'ZEL', '2020-01-01 00:00:01', '2020-01-01 00:00:02', 0, 5), (6, 'ALICE', "
    "'2020-01-01 00:00:03', NULL, 5, 6);"
    "CREATE FUNCTION zel.zel_lineage_delete_fn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "DELETE FROM zel.state_lineages WHERE lineage_name = OLD.lineage_name AND lineage_id = "
    "OLD.state_id; RETURN NULL; END $$;"
    "CREATE TRIGGER zel_lineage_delete AFTER DELETE ON zel.states FOR EACH ROW EXECUTE FUNCTION "
    "zel.zel_lineage_delete_fn();"
    "CREATE TABLE zel.versions (name varchar(64) NOT NULL, owner varchar(32) NOT NULL, "
    "version_id integer NOT NULL, status integer NOT NULL, state_id integer NOT NULL, "
    "description varchar(65), parent_name varchar(64), parent_owner varchar(32), "
    "parent_version_id integer, creation_time timestamp NOT NULL, CONSTRAINT versions_uk UNIQUE "
    "(name, owner), CONSTRAINT versions_uk2 UNIQUE (version_id));"
    "INSERT INTO zel.versions VALUES ('DEFAULT', 'ZEL', 1, 1, 5, 'Instance default version.', "
    "NULL, NULL, NULL, '2020-01-01 00:00:00'), ('WORK', 'ALICE', 2, 0, 6, NULL, 'DEFAULT', "
    "'ZEL', 1, '2020-01-01 00:00:04');";

// One versioning table as the checks below see it: its name without the schema, the one column
// whose type tells the old form from the widened one, and a sort order.
struct Versioned {
    const char* table;
    // Goes into information_schema as a plain column name, so it must be a single column in lower
    // case, unlike order, which may list several.
    const char* key;
    // Pasted after ORDER BY. It has to fix the order of the fixture's rows fully, since results
    // are compared as text: state_locks can sort by zel_id alone because its two rows have ids 1
    // and 2.
    const char* order;
};
// Seven entries, a count repeated in the array bounds and loops below, so an added table means
// changing those too. state_locks must stay first, as a later test takes it by index 0. VERSIONS
// is judged by state_id because its version_id remains integer in the widened form.
const Versioned kVersionedTables[] = {
    {"state_locks", "state_id", "zel_id"},
    {"state_lineages", "lineage_name", "lineage_name, lineage_id"},
    {"lineages_modified", "lineage_name", "lineage_name"},
    {"mvtables_modified", "state_id", "state_id, registration_id"},
    {"current_state_lineage", "lineage_name", "lineage_name"},
    {"states", "state_id", "state_id"},
    {"versions", "state_id", "version_id"},
};

// Reads all columns in table order, so a lost, doubled or altered row or a reordered column
// changes the text. Widening alone does not: 5 prints the same as integer and as bigint.
std::string rowsOf(const SysDb& db, const Versioned& t) {
    return db.rows("SELECT * FROM zel." + std::string(t.table) + " ORDER BY " + t.order);
}

// Asks the catalogue and not the rows, which look alike in both forms. The fixture's tables answer
// "integer"; a missing table has no matching row and so cannot pass for "bigint".
std::string keyTypeOf(const SysDb& db, const Versioned& t) {
    return db.rows("SELECT data_type FROM information_schema.columns WHERE table_schema = 'zel' "
                   "AND table_name = '" +
                   std::string(t.table) + "' AND column_name = '" + t.key + "'");
}

// The rows of every versioned table, in the table's order.
void readVersioned(const SysDb& db, std::string (&rows)[7]) {
    for (size_t i = 0; i < 7; ++i)
        rows[i] = rowsOf(db, kVersionedTables[i]);
}

// Every table widened with the rows it had, no old copy left, the lineage
// trigger on STATES.
void expectUpgraded(const SysDb& db, const std::string (&before)[7]) {
    // The checks in this loop are non-fatal, so a mismatch in one table still lets the other six
    // be reported, each under its name from the trace.
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(kVersionedTables[i].table);
        EXPECT_EQ(keyTypeOf(db, kVersionedTables[i]), "bigint");
        EXPECT_EQ(rowsOf(db, kVersionedTables[i]), before[i]);
    }
    // pg_class also lists indexes, so a leftover index whose name ends in old32 would be counted
    // along with a table.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname LIKE '%old32'"), "0");
    // In PostgreSQL a trigger follows its table through a rename and goes when the table is
    // dropped. Finding it on zel.states therefore shows it is attached to the new table; a second
    // trigger of that name elsewhere would add a row and fail the comparison.
    EXPECT_EQ(db.rows("SELECT tgrelid::regclass FROM pg_trigger WHERE tgname = "
                      "'zel_lineage_delete'"),
              "zel.states");
}

} // namespace

TEST(Db2Upgrade64, AnOlderInstanceKeepsEveryRow) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_TRUE(db.exec(kOld32Instance));
    std::string before[7];
    // Must come before the upgrade, since the older rows can no longer be read from their own
    // tables afterwards.
    readVersioned(db, before);
    SysConn conn(db);
    // The same call answers -53 while VERSIONS has its integer state_id and 0 after the upgrade,
    // so the pair shows that the check looks at the column's form and not just at the table's
    // presence.
    EXPECT_EQ(DB_instance_versions_table_exists(conn.get(), nullptr), -53);
    ASSERT_EQ(DB_instance_states_table_upgrade(conn.get(), nullptr), 0) << conn.text();
    ASSERT_NO_FATAL_FAILURE(expectUpgraded(db, before));
    EXPECT_EQ(DB_instance_versions_table_exists(conn.get(), nullptr), 0);
    // The tables in their current form again.
    EXPECT_EQ(keysOf("states"), "states_pk|p|PRIMARY KEY (state_id);states_uk|u|UNIQUE "
                                "(parent_state_id, lineage_name)");
    // Both unique constraints must be back under their old names, although the table that carried
    // them has been replaced.
    EXPECT_EQ(keysOf("versions"),
              "versions_uk|u|UNIQUE (name, owner);versions_uk2|u|UNIQUE (version_id)");
    EXPECT_EQ(indexesOf("mvtables_modified"),
              "mvtables_mod_ix|CREATE INDEX mvtables_mod_ix ON zel.mvtables_modified USING btree "
              "(state_id, registration_id)");
    // A second run finds VERSIONS widened and touches nothing.
    settle(conn);
    // A decoy under the name the upgrade uses for an old copy. A run that went through the
    // state_locks step again would meet it, so its survival shows that the run ended before that
    // step.
    ASSERT_TRUE(db.exec("CREATE TABLE zel.state_locks_old32 (state_id integer)"));
    EXPECT_EQ(DB_instance_states_table_upgrade(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname = 'state_locks_old32'"), "1");
}

TEST(Db2Upgrade64, RunsStoppedPartWayAreResumed) {
    // LINEAGES_MODIFIED left by an earlier run: moved aside; copied but the
    // old table kept; created and emptied when the copy failed; and its
    // constraint already gone.
    const struct {
        const char* name;
        // SQL run on top of the full 32-bit fixture to imitate the stop. It alters one table only,
        // so in each case the other six are still in 32-bit form when the upgrade starts.
        const char* left;
    } kStoppedRuns[] = {
        {"moved aside", "ALTER TABLE zel.lineages_modified DROP CONSTRAINT lineages_mod_pk; ALTER "
                        "TABLE zel.lineages_modified RENAME TO lineages_modified_old32"},
        {"copied", "ALTER TABLE zel.lineages_modified DROP CONSTRAINT lineages_mod_pk; ALTER "
                   "TABLE zel.lineages_modified RENAME TO lineages_modified_old32; CREATE TABLE "
                   "zel.lineages_modified (lineage_name bigint NOT NULL, time_last_modified "
                   "timestamp NOT NULL); INSERT INTO zel.lineages_modified SELECT * FROM "
                   "zel.lineages_modified_old32"},
        {"copy failed", "ALTER TABLE zel.lineages_modified DROP CONSTRAINT lineages_mod_pk; ALTER "
                        "TABLE zel.lineages_modified RENAME TO lineages_modified_old32; CREATE "
                        "TABLE zel.lineages_modified (lineage_name bigint NOT NULL, "
                        "time_last_modified timestamp NOT NULL)"},
        {"constraint gone", "ALTER TABLE zel.lineages_modified DROP CONSTRAINT lineages_mod_pk"},
        // The VERSIONS step stopped: every other table done, VERSIONS moved
        // aside, or made anew while its old copy still holds the rows.
        {"versions moved aside",
         "ALTER TABLE zel.versions DROP CONSTRAINT versions_uk; ALTER TABLE zel.versions DROP "
         "CONSTRAINT versions_uk2; ALTER TABLE zel.versions RENAME TO versions_old32"},
        {"versions copy failed",
         "ALTER TABLE zel.versions DROP CONSTRAINT versions_uk; ALTER TABLE zel.versions DROP "
         "CONSTRAINT versions_uk2; ALTER TABLE zel.versions RENAME TO versions_old32; CREATE "
         "TABLE zel.versions (name varchar(64) NOT NULL, owner varchar(32) NOT NULL, version_id "
         "integer NOT NULL, status integer NOT NULL, state_id bigint NOT NULL, description "
         "varchar(65), parent_name varchar(64), parent_owner varchar(32), parent_version_id "
         "integer, creation_time timestamp NOT NULL)"},
    };
    for (const auto& c : kStoppedRuns) {
        SCOPED_TRACE(c.name);
        // Needed inside the loop: each case creates the whole fixture again, and its CREATE TABLE
        // statements would fail on tables left by the case before.
        SYS_NEED_PG();
        SysDb& db = SysDb::get();
        ASSERT_TRUE(db.exec(kOld32Instance));
        std::string before[7];
        // Read before the stop is imitated, because afterwards the table may be missing or empty.
        // For LINEAGES_MODIFIED the two rows, -1 and 6, must come back once each; in the "copied"
        // case both tables hold them, so a blind second copy would give four.
        readVersioned(db, before);
        // Run as zel so that the tables made here have the same owner as the fixture's.
        ASSERT_TRUE(db.exec(std::string("SET ROLE zel; ") + c.left));
        SysConn conn(db);
        ASSERT_EQ(DB_instance_states_table_upgrade(conn.get(), nullptr), 0) << conn.text();
        ASSERT_NO_FATAL_FAILURE(expectUpgraded(db, before));
    }
}

TEST(Db2Upgrade64, TheCreationSequenceUpgradesAnOlderInstance) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_NO_FATAL_FAILURE(addExtenderCatalogue(db));
    ASSERT_TRUE(db.exec(kOld32Instance));
    std::string before[7];
    readVersioned(db, before);
    SysConn conn(db);
    // Enters through the full creation sequence instead of the upgrade call, so the sequence
    // itself has to notice the older tables and widen them.
    ASSERT_EQ(DB_instance_system_tables_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_NO_FATAL_FAILURE(expectUpgraded(db, before));
    const std::string log = conn.text();
    // The log must not report these tables as newly created, while METADATA, which the fixture
    // lacks, must be, showing that the sequence went on after the upgrade.
    EXPECT_EQ(log.find("VERSIONS table being created"), std::string::npos) << log;
    EXPECT_EQ(log.find("STATE_LINEAGES table being created"), std::string::npos) << log;
    EXPECT_NE(log.find("METADATA table created"), std::string::npos) << log;
}

TEST(Db2Upgrade64, AnOldCopyThatCannotBeDroppedIsLeftForTheNextRun) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_TRUE(db.exec(kOld32Instance));
    // A view on the old table keeps it from being dropped.
    ASSERT_TRUE(
        db.exec("SET ROLE zel; CREATE VIEW zel.locks_seen AS SELECT * FROM zel.state_locks"));
    // Only state_locks is followed here. expectUpgraded would not fit, as it demands that no old
    // copy is left.
    const std::string rows = rowsOf(db, kVersionedTables[0]);
    SysConn conn(db);
    // The failed drop is not an error to the caller: the result is still 0 and only the
    // connection's text tells of it. The view stays bound to the renamed table, and PostgreSQL
    // refuses to drop a table that a view depends on.
    ASSERT_EQ(DB_instance_states_table_upgrade(conn.get(), nullptr), 0) << conn.text();
    EXPECT_NE(conn.text().find("FAILED to drop obsolete table"), std::string::npos);
    EXPECT_EQ(keyTypeOf(db, kVersionedTables[0]), "bigint");
    EXPECT_EQ(rowsOf(db, kVersionedTables[0]), rows);
    // Both tables now hold the same two rows, the state the next run has to recognise.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.state_locks_old32"), "2");
    settle(conn);
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP VIEW zel.locks_seen"));
    // Calls the single table's step directly, since the full upgrade stops early once VERSIONS is
    // widened and would not reach the leftover.
    EXPECT_EQ(S_state_locks_table_upgrade64(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_class WHERE relname = 'state_locks_old32'"), "0");
    // Still the two original rows: the leftover was dropped without being copied in again, which
    // would have made four.
    EXPECT_EQ(rowsOf(db, kVersionedTables[0]), rows);
}

TEST(Db2Upgrade64, WithoutVersionsTheDescribeAnswers) {
    SYS_NEED_PG();
    SysConn conn;
    // No fixture is loaded, so there is no VERSIONS table to judge by and the upgrade hands back
    // -37 instead of counting this as nothing to do.
    EXPECT_EQ(DB_instance_states_table_upgrade(conn.get(), nullptr), -37);
    // The step for a single table differs: with no mvtables_modified present it reports success.
    EXPECT_EQ(db_upgrade_mvtables_64bit(conn.get()), 0);
}
