// The system tables of a DB2 instance installed into an empty database of
// their own (made from the DB2 template for each test, so that every test
// makes the tables it needs and runs alone or in any order): each table with
// its columns, keys and indexes as PostgreSQL's catalogue shows them, the
// rows a creation writes, the answers of a second creation, the tests of
// older forms and their repairs, storage clauses, the instance status.

#include <libpq-fe.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Db2SysDb.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dblastmod.h"
#include "dbsequence.h"
#include "dbstate_tables.h"
#include "dbsystab.h"
#include "zeldbtune.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;
using db2test::w;
using namespace db2systest;

namespace {

// Each row names a table, the test and creation functions for it, and the catalogue text expected
// after creation. The per-table test, the core table helper and the second-creation test all walk
// the same rows, so a new row is covered by all three.
struct TableCase {
    const char* table;
    // The pointer takes the connection alone. Tests with a second parameter therefore need a
    // wrapper before they can stand in the table.
    int (*exists)(_DB_ConnectionRecord*);
    // The answer of the test while the table is absent. It is -78 for layers and -37 for the other
    // rows, so the code can't be one constant in the loop.
    int missing;
    int (*create)(_DB_ConnectionRecord*, const _DB_SystemStorageConfig*);
    // Columns in table order, joined by semicolons, each with six fields between bars: name, type,
    // nullable, length, and two for number generation. So "state_id|bigint|NO|0|YES|0" is a
    // required bigint with no length that numbers itself, while an ordinary column ends in "NO|"
    // with the last field empty.
    const char* columns;
    // Constraints sorted by name, each as name, kind letter (p primary, u unique, f foreign) and
    // PostgreSQL's definition. An empty text means the table has none. Plain indexes, even unique
    // ones, are not constraints and don't show here, so they are checked separately.
    const char* keys;
};

// This wrapper and the three after it fix the second argument of their test to null, which gives
// them the one-parameter form that the exists pointer needs.
int metadataExists(_DB_ConnectionRecord* c) {
    return DB_instance_metadata_table_exists(c, nullptr);
}
int versionsExists(_DB_ConnectionRecord* c) {
    return DB_instance_versions_table_exists(c, nullptr);
}
int statesExists(_DB_ConnectionRecord* c) {
    return DB_instance_states_table_exists(c, nullptr);
}
int locatorsExists(_DB_ConnectionRecord* c) {
    return DB_instance_zellocators_table_exists(c, nullptr);
}

// In creation order (ARCHIVES and the XML columns refer to TABLE_REGISTRY).
const TableCase kTables[] = {
    {"layers", DB_instance_layers_table_exists, -78, DB_instance_layers_table_create,
     "layer_id|integer|NO|0|YES|0;description|character varying|YES|65|NO|;"
     "database_name|character varying|NO|8|NO|;owner|character varying|NO|30|NO|;"
     "table_name|character varying|NO|128|NO|;spatial_column|character varying|NO|128|NO|;"
     "eflags|integer|NO|0|NO|;layer_mask|integer|NO|0|NO|;minx|double precision|NO|0|NO|;"
     "miny|double precision|NO|0|NO|;maxx|double precision|NO|0|NO|;"
     "maxy|double precision|NO|0|NO|;minz|double precision|YES|0|NO|;"
     "minm|double precision|YES|0|NO|;maxz|double precision|YES|0|NO|;"
     "maxm|double precision|YES|0|NO|;cdate|integer|YES|0|NO|;"
     "layer_config|character varying|YES|32|NO|;optimal_array_size|integer|YES|0|NO|;"
     "stats_date|integer|YES|0|NO|;minimum_id|integer|YES|0|NO|;srid|integer|NO|0|NO|;"
     "base_layer_id|integer|NO|0|NO|;secondary_srid|integer|YES|0|NO|",
     "layers_pk|p|PRIMARY KEY (database_name, owner, table_name, spatial_column);"
     "layers_uk|u|UNIQUE (layer_id);layers_uk2|u|UNIQUE (owner, table_name)"},
    {"raster_columns", DB_instance_rascol_table_exists, -37, DB_instance_rascol_table_create,
     "rastercolumn_id|integer|NO|0|NO|;description|character varying|YES|65|NO|;"
     "database_name|character varying|NO|32|NO|;owner|character varying|NO|32|NO|;"
     "table_name|character varying|NO|128|NO|;raster_column|character varying|NO|128|NO|;"
     "cdate|integer|NO|0|NO|;config_keyword|character varying|YES|32|NO|;"
     "minimum_id|integer|YES|0|NO|;base_rastercolumn_id|integer|NO|0|NO|;"
     "rastercolumn_mask|integer|NO|0|NO|;srid|integer|YES|0|NO|",
     "rascol_pk|p|PRIMARY KEY (owner, table_name, raster_column);"
     "rascol_uk|u|UNIQUE (rastercolumn_id)"},
    {"table_registry", DB_instance_registry_table_exists, -37, DB_instance_registry_table_create,
     "registration_id|integer|NO|0|YES|0;database_name|character varying|NO|32|NO|;"
     "owner|character varying|NO|32|NO|;table_name|character varying|NO|128|NO|;"
     "rowid_column|character varying|YES|32|NO|;description|character varying|YES|65|NO|;"
     "object_flags|integer|NO|0|NO|;registration_date|integer|NO|0|NO|;"
     "config_keyword|character varying|YES|32|NO|;minimum_id|integer|YES|0|NO|;"
     "imv_view_name|character varying|YES|32|NO|",
     "registry_pk|p|PRIMARY KEY (registration_id);"
     "registry_uk2|u|UNIQUE (database_name, table_name, owner)"},
    {"states", statesExists, -37, DB_instance_states_table_create,
     "state_id|bigint|NO|0|YES|0;owner|character varying|NO|32|NO|;"
     "creation_time|timestamp without time zone|NO|0|NO|;"
     "closing_time|timestamp without time zone|YES|0|NO|;parent_state_id|bigint|NO|0|NO|;"
     "lineage_name|bigint|NO|0|NO|",
     "states_pk|p|PRIMARY KEY (state_id);states_uk|u|UNIQUE (parent_state_id, lineage_name)"},
    {"versions", versionsExists, -37, DB_instance_versions_table_create,
     "name|character varying|NO|64|NO|;owner|character varying|NO|32|NO|;"
     "version_id|integer|NO|0|YES|0;status|integer|NO|0|NO|;state_id|bigint|NO|0|NO|;"
     "description|character varying|YES|65|NO|;parent_name|character varying|YES|64|NO|;"
     "parent_owner|character varying|YES|32|NO|;parent_version_id|integer|YES|0|NO|;"
     "creation_time|timestamp without time zone|NO|0|NO|",
     "versions_uk|u|UNIQUE (name, owner);versions_uk2|u|UNIQUE (version_id)"},
    {"current_state_lineage", DB_instance_current_state_lineage_table_exists, -37,
     DB_instance_current_state_lineage_table_create,
     "lineage_name|bigint|YES|0|NO|;lineage_id|bigint|YES|0|NO|;appid|character|YES|32|NO|;"
     "current_state|bigint|YES|0|NO|",
     ""},
    {"mvtables_modified", DB_instance_modified_table_exists, -37, DB_instance_modified_table_create,
     "state_id|bigint|NO|0|NO|;registration_id|integer|NO|0|NO|", ""},
    {"metadata", metadataExists, -37, DB_instance_metadata_table_create,
     "record_id|integer|NO|0|YES|0;object_name|character varying|NO|160|NO|;"
     "object_database|character varying|YES|32|NO|;object_owner|character varying|NO|32|NO|;"
     "object_type|integer|NO|0|NO|;class_name|character varying|YES|32|NO|;"
     "property|character varying|YES|32|NO|;prop_value|character varying|YES|255|NO|;"
     "description|character varying|YES|65|NO|;"
     "creation_date|timestamp without time zone|NO|0|NO|",
     "metadata_pk|p|PRIMARY KEY (record_id)"},
    {"locators", locatorsExists, -37, DB_instance_zellocators_table_create,
     "locator_id|integer|NO|0|YES|0;name|character varying|NO|32|NO|;"
     "owner|character varying|NO|32|NO|;category|character varying|NO|32|NO|;"
     "type|integer|NO|0|NO|;description|character varying|NO|64|NO|",
     "locators_pk|p|PRIMARY KEY (locator_id);locators_uk|u|UNIQUE (name, owner)"},
    {"zel_archives", DB_instance_archives_table_exists, -37, DB_instance_archives_table_create,
     "archiving_regid|integer|NO|0|NO|;history_regid|integer|NO|0|NO|;"
     "from_date|character varying|NO|32|NO|;to_date|character varying|NO|32|NO|;"
     "archive_date|timestamp without time zone|NO|0|NO|;archive_flags|bigint|NO|0|NO|",
     "archives_fk1|f|FOREIGN KEY (archiving_regid) REFERENCES zel.table_registry"
     "(registration_id);archives_fk2|f|FOREIGN KEY (history_regid) REFERENCES "
     "zel.table_registry(registration_id);archives_pk|p|PRIMARY KEY (archiving_regid);"
     "archives_uk|u|UNIQUE (history_regid)"},
};

// The core tables of a new instance, made through their creations.
void createCoreTables(SysConn& conn) {
    // The order of kTables matters here: zel_archives has foreign keys to table_registry, so its
    // creation can only succeed once the registry is there. ASSERT_EQ leaves only this helper on a
    // failure, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    for (const TableCase& t : kTables)
        ASSERT_EQ(t.create(conn.get(), nullptr), 0) << t.table << "\n" << conn.text();
    // The tests call settle before SysDb changes tables that the connection has just made or
    // examined. In PostgreSQL an ALTER or DROP waits for every transaction that still holds a lock
    // on the table, so keep this step when adding a test that alters something.
    settle(conn);
}

// Every system table the creation sequence makes.
void createSystemTables(const SysDb& db) {
    // The creation sequence includes the spatial references, whose test answers -163 as long as
    // the extender's catalogue is absent. The catalogue therefore has to be in place first.
    ASSERT_NO_FATAL_FAILURE(addExtenderCatalogue(db));
    // This connection belongs to the helper alone. Callers open their own afterwards, so their
    // message text starts without the output of the creations.
    SysConn conn(db);
    ASSERT_EQ(DB_instance_system_tables_create(conn.get(), nullptr), 0) << conn.text();
}

} // namespace

// Runs missing, create, found for each row in turn on one connection. Because the tables are made
// as the loop advances, a row may only refer to tables of rows above it.
TEST(Db2SystemTables, EachCoreTableIsCreatedWhenItsTestFindsItMissing) {
    SYS_NEED_PG();
    SysConn conn;
    // The creations get a storage record here, where createCoreTables passes null, so both forms
    // of the argument are run against every core table.
    const ZES_DBTUNE_SYSCONFIG* none = storageWith(0, u"");
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.table);
        // No settle stands between this test and the creation below it. A test that finds nothing
        // must therefore leave the connection fit to run further statements.
        EXPECT_EQ(t.exists(conn.get()), t.missing) << conn.text();
        // Fatal, because without the table the catalogue comparisons below would only repeat the
        // same failure in other words.
        ASSERT_EQ(t.create(conn.get(), none), 0) << conn.text();
        EXPECT_EQ(t.exists(conn.get()), 0) << conn.text();
        EXPECT_EQ(columnsOf(t.table), t.columns);
        EXPECT_EQ(keysOf(t.table), t.keys);
        // Everybody may read every system table.
        EXPECT_EQ(SysDb::get().rows("SELECT has_table_privilege('public', 'zel." +
                                    std::string(t.table) + "', 'SELECT')"),
                  "t");
    }
    // The flags gather repairs that the existence tests ask for. Tables just made are of the
    // current form, so after all ten tests no bit may be set.
    EXPECT_EQ(conn->systab_upgrade_flags, 0u);
    // This table has no constraints, so its expected key text is empty and only this query shows
    // that its index was made. The column order counts: the index serves lookups by state first.
    EXPECT_EQ(indexesOf("mvtables_modified"),
              "mvtables_mod_ix|CREATE INDEX mvtables_mod_ix ON zel.mvtables_modified USING btree "
              "(state_id, registration_id)");
    // Rows of a new instance: the default version at the base state, and the
    // base state as its own parent in lineage 0.
    EXPECT_EQ(SysDb::get().rows("SELECT name, owner, version_id, status, state_id, description, "
                                "parent_name IS NULL, parent_version_id IS NULL FROM zel.versions"),
              "DEFAULT|ZEL|1|1|0|Instance default version.|t|t");
    // The base state is already closed when the instance is new: its closing time is filled in
    // although the column allows null. Its owner is the system user, and its id 0 is also its
    // parent and lineage.
    EXPECT_EQ(SysDb::get().rows("SELECT state_id, owner, parent_state_id, lineage_name, "
                                "closing_time IS NOT NULL FROM zel.states"),
              "0|ZEL|0|0|t");
}

// The same creation function serves a new instance and an existing one. The first call makes the
// three tables, and the second must pass over what exists and still add a column that is absent.
TEST(Db2SystemTables, XmlTablesAreCreatedAndASecondRunAcceptsThem) {
    SYS_NEED_PG();
    SysConn conn;
    // The registry comes first because xml_columns_fk1 refers to it; the XML tables could not be
    // made in a database without it.
    ASSERT_EQ(DB_instance_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_xml_tables_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(keysOf("zel_xml_indexes"), "xml_indexes_pk|p|PRIMARY KEY (index_id)");
    // The cascade on the foreign key means that deleting an index also deletes its tags. The XML
    // columns table refers to the same index without a cascade, so an index still used by a column
    // can't be deleted.
    EXPECT_EQ(keysOf("zel_xml_index_tags"),
              "xml_indextags_fk1|f|FOREIGN KEY (index_id) REFERENCES zel.zel_xml_indexes(index_id) "
              "ON DELETE CASCADE;xml_indextags_pk|p|PRIMARY KEY (index_id, tag_id)");
    EXPECT_EQ(keysOf("zel_xml_columns"),
              "xml_columns_fk1|f|FOREIGN KEY (registration_id) REFERENCES "
              "zel.table_registry(registration_id);xml_columns_fk2|f|FOREIGN KEY (index_id) "
              "REFERENCES zel.zel_xml_indexes(index_id);xml_columns_pk|p|PRIMARY KEY (column_id)");
    // These three unique indexes are not constraints, so keysOf doesn't report them and pg_indexes
    // has to be asked by name.
    EXPECT_EQ(SysDb::get().rows("SELECT indexname FROM pg_indexes WHERE schemaname = 'zel' AND "
                                "indexname LIKE 'xml%uk%' ORDER BY 1"),
              "xml_indexes_uk;xml_tag_uk1;xml_tag_uk2");
    // The tag number is generated and its last field is 1, where the generated ids of the core
    // tables show 0.
    EXPECT_EQ(columnsOf("zel_xml_index_tags"),
              "index_id|integer|NO|0|NO|;tag_id|integer|NO|0|YES|1;"
              "tag_name|character varying|NO|896|NO|;data_type|integer|NO|0|NO|;"
              "tag_alias|integer|YES|0|NO|;description|character varying|YES|64|NO|;"
              "is_excluded|integer|NO|0|NO|");
    // Everything there: the creations answer "exists", the indexes too, and
    // the run succeeds. An older XML columns table gains xflags.
    settle(conn);
    // Removing the column puts the table into its older form, with everything else left as the
    // first run made it.
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.zel_xml_columns DROP COLUMN xflags"));
    EXPECT_EQ(DB_instance_xml_tables_create(conn.get(), nullptr), 0) << conn.text();
    // The default matters as much as the column: when PostgreSQL adds a column with a default,
    // rows already stored take that value, here 0.
    EXPECT_EQ(SysDb::get().rows("SELECT column_default FROM information_schema.columns WHERE "
                                "table_schema = 'zel' AND table_name = 'zel_xml_columns' AND "
                                "column_name = 'xflags'"),
              "0");
}

// An instance of the older form keeps its XML tags in two tables (the tags,
// and the index and tag pairs with their excluded flag under the name the
// single tags table takes): the set-up turns them into the one index tags
// table with every pair's tag, and the tags made after it are numbered
// after the migrated ones. A table left by a migration that did not end is
// emptied and filled again.
TEST(Db2SystemTables, OlderXmlTagTablesBecomeTheIndexTagsTable) {
    SYS_NEED_PG();
    SysConn conn;
    // Registry and XML tables are first made in their current form. The loop then replaces only
    // the tag tables, so the index table that they refer to is the real one.
    ASSERT_EQ(DB_instance_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_xml_tables_create(conn.get(), nullptr), 0) << conn.text();
    settle(conn);
    // Both passes use the same database, and the second begins with what the first left behind.
    // That is why the statements below drop with IF EXISTS and clear the index table before
    // filling it.
    for (bool leftover : {false, true}) {
        SCOPED_TRACE(leftover ? "after an interrupted migration" : "first migration");
        // Builds the older form as the role zel, so that role owns the tables. Tag 7 is paired
        // with both indexes, once included and once excluded, which makes one old tag row turn
        // into two rows of the new table. The pair table gets its foreign key here, but its
        // primary key only in one of the branches below.
        ASSERT_TRUE(SysDb::get().exec(
            "SET ROLE zel; DROP TABLE IF EXISTS zel.zel_xml_index_tags, zel.zel_xml_tags, "
            "zel.zel_xml_index_tags_temp; DELETE FROM zel.zel_xml_indexes; "
            "INSERT INTO zel.zel_xml_indexes (index_id, index_name, owner, index_type) VALUES "
            "(3, 'PARCELS', 'ZEL', 1), (4, 'ROADS', 'ZEL', 2); "
            "CREATE TABLE zel.zel_xml_tags (tag_id integer PRIMARY KEY, tag_name varchar(896) "
            "NOT NULL, data_type integer NOT NULL, tag_alias integer, description "
            "varchar(64)); "
            "INSERT INTO zel.zel_xml_tags VALUES (7, '/parcel/owner', 2, NULL, 'who'), "
            "(9, '/parcel/area', 1, 4, NULL), (12, '/road/name', 2, NULL, NULL); "
            "CREATE TABLE zel.zel_xml_index_tags (index_id integer NOT NULL, tag_id integer "
            "NOT NULL, is_excluded integer NOT NULL, CONSTRAINT xml_indextags_fk1 FOREIGN KEY "
            "(index_id) REFERENCES zel.zel_xml_indexes (index_id) ON DELETE CASCADE); "
            "INSERT INTO zel.zel_xml_index_tags VALUES (3, 7, 0), (3, 9, 1), (4, 12, 0), "
            "(4, 7, 1)"));
        // The pair table's key goes first; a migration that ended after
        // making the new table left it with the key and a row.
        if (leftover) {
            // The leftover table already carries the name xml_indextags_pk. A primary key's index
            // shares the schema's namespace of relations, so the pair table can't hold a key of
            // that name at the same time and is left without one. The row with tag 99 is there to
            // show that old content is removed and doesn't influence the numbering.
            ASSERT_TRUE(SysDb::get().exec(
                "SET ROLE zel; CREATE TABLE zel.zel_xml_index_tags_temp (index_id integer NOT "
                "NULL, tag_id integer GENERATED BY DEFAULT AS IDENTITY, tag_name varchar(896) "
                "NOT NULL, data_type integer NOT NULL, tag_alias integer, description "
                "varchar(64), is_excluded integer NOT NULL, CONSTRAINT xml_indextags_pk "
                "PRIMARY KEY (index_id, tag_id)); INSERT INTO zel.zel_xml_index_tags_temp "
                "VALUES (3, 99, '/stale', 1, NULL, NULL, 0)"));
        } else {
            // In the first pass no leftover table exists, so the pair table has its key under the
            // usual name. The migration has to free that name before the new table can use it.
            ASSERT_TRUE(SysDb::get().exec("SET ROLE zel; ALTER TABLE zel.zel_xml_index_tags ADD "
                                          "CONSTRAINT xml_indextags_pk PRIMARY KEY (index_id, "
                                          "tag_id)"));
        }
        // No separate upgrade call is made: the ordinary creation recognises the older form and
        // migrates it.
        ASSERT_EQ(DB_instance_xml_tables_create(conn.get(), nullptr), 0) << conn.text();
        settle(conn);
        // Each old pair gives one row: (3, 7), (3, 9), (4, 7) and (4, 12). The name, type, alias
        // and description come from the tag and the excluded flag from the pair, so tag 7 shows 0
        // under index 3 and 1 under index 4. The stale row must not appear.
        EXPECT_EQ(SysDb::get().rows("SELECT index_id, tag_id, tag_name, data_type, "
                                    "coalesce(tag_alias::text, '-'), coalesce(description, '-'), "
                                    "is_excluded FROM zel.zel_xml_index_tags ORDER BY 1, 2"),
                  "3|7|/parcel/owner|2|-|who|0;3|9|/parcel/area|1|4|-|1;"
                  "4|7|/parcel/owner|2|-|who|1;4|12|/road/name|2|-|-|0");
        // Neither the old tags table nor the temporary one may remain. The new table must stand
        // under the final name alone.
        EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' "
                                    "AND tablename IN ('zel_xml_tags', "
                                    "'zel_xml_index_tags_temp')"),
                  "0");
        // The constraints must end with the same names and definitions as on a new instance, since
        // the existence of a later run's objects is judged against one form.
        EXPECT_EQ(keysOf("zel_xml_index_tags"),
                  "xml_indextags_fk1|f|FOREIGN KEY (index_id) REFERENCES "
                  "zel.zel_xml_indexes(index_id) ON DELETE CASCADE;xml_indextags_pk|p|PRIMARY "
                  "KEY (index_id, tag_id)");
        EXPECT_EQ(SysDb::get().rows("SELECT indexname FROM pg_indexes WHERE schemaname = 'zel' "
                                    "AND indexname LIKE 'xml_tag_uk%' ORDER BY 1"),
                  "xml_tag_uk1;xml_tag_uk2");
        // A new tag takes the next id; the index's removal takes its tags.
        ASSERT_TRUE(SysDb::get().exec(
            "SET ROLE zel; INSERT INTO zel.zel_xml_index_tags (index_id, tag_name, data_type, "
            "is_excluded) VALUES (4, '/road/width', 1, 0)"));
        // The highest migrated id is 12, so the next is 13. In the second pass a numbering that
        // had counted the stale row would give 100, and one that had not been moved past the
        // migrated rows would give a lower number.
        EXPECT_EQ(SysDb::get().rows(
                      "SELECT tag_id FROM zel.zel_xml_index_tags WHERE tag_name = '/road/width'"),
                  "13");
        // Index 3 owns the rows of tags 7 and 9. Deleting it shows that the cascade works on the
        // migrated table and isn't only listed in the catalogue.
        ASSERT_TRUE(SysDb::get().exec("SET ROLE zel; DELETE FROM zel.zel_xml_indexes WHERE "
                                      "index_id = 3"));
        EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM zel.zel_xml_index_tags WHERE "
                                    "index_id = 3"),
                  "0");
    }
}

// A creation is not a silent repeat: callers that may meet an existing table have to test first or
// handle -62. The archives are the exception among the core tables.
TEST(Db2SystemTables, ASecondCreationAnswersThatTheTableExists) {
    SYS_NEED_PG();
    SysConn conn;
    ASSERT_NO_FATAL_FAILURE(createCoreTables(conn));
    for (const TableCase& t : kTables) {
        SCOPED_TRACE(t.table);
        // The calls follow each other on one connection without a settle, so a creation that fails
        // must not spoil the connection for the next one.
        const int rc = t.create(conn.get(), nullptr);
        // ARCHIVES takes an existing table as made.
        EXPECT_EQ(rc, std::string(t.table) == "zel_archives" ? 0 : -62) << conn.text();
    }
    // Nothing was added by the failed creations.
    EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM zel.versions"), "1");
    // The first creation also writes the base state. A repeat that fails must not write it again,
    // so the count stays at one, as it does for the default version.
    EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM zel.states"), "1");
}

// Goes through two stages of an older table: one where the test still succeeds and only sets a
// flag, and one where it also answers with an error code. The repairs are then run by hand,
// because for this table the test reports and doesn't alter.
TEST(Db2SystemTables, OlderFormsOfLayersAreReportedAndRepaired) {
    SYS_NEED_PG();
    SysConn conn;
    ASSERT_EQ(DB_instance_layers_table_create(conn.get(), nullptr), 0) << conn.text();
    settle(conn);
    // One absent column of the four z and m columns is enough to raise the extent flag, yet the
    // answer stays 0. A caller that looks only at the return value would miss the pending repair.
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.layers DROP COLUMN minz"));
    EXPECT_EQ(DB_instance_layers_table_exists(conn.get()), 0);
    EXPECT_EQ(conn->systab_upgrade_flags, uint32_t(DB_UPGRADE_LAYERS_ZM));
    settle(conn);
    // Now all four z and m columns and secondary_srid are gone. The answer becomes -341, and both
    // bits are set together, one for each repair.
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.layers DROP COLUMN maxz, DROP COLUMN minm, "
                                  "DROP COLUMN maxm, DROP COLUMN secondary_srid"));
    EXPECT_EQ(DB_instance_layers_table_exists(conn.get()), -341);
    EXPECT_EQ(conn->systab_upgrade_flags,
              uint32_t(DB_UPGRADE_LAYERS_ZM | DB_UPGRADE_LAYERS_SEC_SRID));
    // Each repair deals with its own flag, so both are needed here to bring the table back to the
    // current form.
    EXPECT_EQ(S_instance_layers_upgrade_sec_srid(conn.get()), 0) << conn.text();
    EXPECT_EQ(DB_instance_layers_upgrade_zmextent(conn.get()), 0) << conn.text();
    // Data definition is transactional in PostgreSQL. Other connections see the restored columns
    // only after a commit, and the catalogue query at the end depends on that.
    ASSERT_EQ(db_commit_ddlsql(conn.get()), 0);
    EXPECT_EQ(DB_instance_layers_table_exists(conn.get()), 0);
    EXPECT_EQ(conn->systab_upgrade_flags, 0u);
    // A repaired table answers the repair with nothing more to do.
    EXPECT_EQ(DB_instance_layers_upgrade_zmextent(conn.get()), 0);
    // Counts all five restored columns, including minz, which was dropped in the first stage, so
    // the extent repair has to restore the whole set.
    EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM information_schema.columns WHERE "
                                "table_schema = 'zel' AND table_name = 'layers' AND column_name "
                                "IN ('minz','maxz','minm','maxm','secondary_srid')"),
              "5");
}

// The test looks at the type of state_id and not only at its presence: the same table with an
// integer column answers -53 and is accepted again once the column is bigint.
TEST(Db2SystemTables, VersionsWithThirtyTwoBitStateIdsAskForTheUpgrade) {
    SYS_NEED_PG();
    SysConn conn;
    ASSERT_EQ(DB_instance_versions_table_create(conn.get(), nullptr), 0) << conn.text();
    settle(conn);
    // The only row is the default version with state 0, which fits both types, so the change in
    // either direction can't fail on the data.
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.versions ALTER COLUMN state_id TYPE integer"));
    EXPECT_EQ(DB_instance_versions_table_exists(conn.get(), nullptr), -53);
    settle(conn);
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.versions ALTER COLUMN state_id TYPE bigint"));
    EXPECT_EQ(DB_instance_versions_table_exists(conn.get(), nullptr), 0);
}

// Three situations have three answers: -163 without the extender's catalogue, -37 with the
// catalogue but without the auxiliary table, and -38 for an auxiliary table that lacks the
// tolerance columns.
TEST(Db2SystemTables, SpatialReferencesNeedTheExtenderCatalogue) {
    SYS_NEED_PG();
    SysConn conn;
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(conn.get()), -163);
    settle(conn);
    // One column is enough, as the tests and the creation here don't ask for more. The grants on
    // schema and table are both needed, since PostgreSQL lets a role read a table only if it may
    // also use its schema.
    ASSERT_TRUE(SysDb::get().exec(
        "CREATE SCHEMA IF NOT EXISTS db2gse; CREATE TABLE IF NOT EXISTS "
        "db2gse.st_spatial_reference_systems (srs_id integer); GRANT USAGE ON SCHEMA db2gse TO "
        "PUBLIC; GRANT SELECT ON db2gse.st_spatial_reference_systems TO PUBLIC"));
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(conn.get()), -37);
    ASSERT_EQ(DB_instance_spatial_ref_table_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(conn.get()), 0);
    EXPECT_EQ(columnsOf("spatial_reference_aux"),
              "srs_id|integer|NO|0|NO|;object_flags|integer|NO|0|NO|;"
              "xycluster_tol|double precision|YES|0|NO|;zcluster_tol|double precision|YES|0|NO|;"
              "mcluster_tol|double precision|YES|0|NO|");
    // An older form without the cluster tolerances.
    settle(conn);
    // The three tolerance columns were added together in the expected column list and are dropped
    // together here, leaving only srs_id and object_flags.
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.spatial_reference_aux DROP COLUMN "
                                  "xycluster_tol, DROP COLUMN zcluster_tol, DROP COLUMN "
                                  "mcluster_tol"));
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(conn.get()), -38);
    EXPECT_EQ(conn->systab_upgrade_flags, uint32_t(DB_UPGRADE_SREF_TOLERANCES));
    EXPECT_EQ(DB_instance_spatial_ref_table_upgrade(conn.get()), 0);
    // Checked before the next existence test, so it is the upgrade itself that clears the bit. A
    // caller need not test again to learn that the repair is done.
    EXPECT_EQ(conn->systab_upgrade_flags, 0u);
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(conn.get()), 0);
}

// The same clause text is passed twice with different markers. Only the record marked 100 may
// reach the CREATE TABLE statement; the one marked 99 must be ignored without an error.
TEST(Db2SystemTables, StorageTextsJoinTheStatementOnlyFromAValidRecord) {
    SYS_NEED_PG();
    SysConn conn;
    EXPECT_EQ(DB_instance_dbtune_table_exists(conn.get()), -37);
    EXPECT_EQ(DB_instance_svr_config_table_exists(conn.get()), -37);
    // Marker 99: no clause.
    ASSERT_EQ(DB_instance_dbtune_table_create(conn.get(), storageWith(99, u"WITH (fillfactor=70)")),
              0)
        << conn.text();
    ASSERT_EQ(
        DB_instance_svr_config_tables_create(conn.get(), storageWith(100, u"WITH (fillfactor=70)")),
        0)
        << conn.text();
    // PostgreSQL keeps the clause in reloptions, which is null for a table made without one and is
    // shown as a dash. The filter on the schema keeps tables of the same name elsewhere out of the
    // answer.
    EXPECT_EQ(SysDb::get().rows("SELECT relname, coalesce(array_to_string(reloptions, ','), '-') "
                                "FROM pg_class WHERE relname IN ('dbtune', 'server_config') AND "
                                "relnamespace = 'zel'::regnamespace ORDER BY 1"),
              "dbtune|-;server_config|fillfactor=70");
    EXPECT_EQ(columnsOf("dbtune"), "keyword|character varying|NO|32|NO|;"
                                   "parameter_name|character varying|NO|32|NO|;"
                                   "config_string|character varying|YES|2048|NO|");
    EXPECT_EQ(keysOf("dbtune"), "dbtune_uk|u|UNIQUE (keyword, parameter_name)");
    EXPECT_EQ(keysOf("server_config"), "server_config_uk|u|UNIQUE (prop_name)");
    EXPECT_EQ(DB_instance_svr_config_table_exists(conn.get()), 0);
    // The existence test drops the obsolete parameter and keeps the others.
    ASSERT_TRUE(SysDb::get().exec("INSERT INTO zel.dbtune VALUES ('DEFAULTS', "
                                  "'UI_TERRAINS_TEXT', 'x'), ('DEFAULTS', 'B_STORAGE', ' ')"));
    // This existence test also writes: it deletes the UI_TERRAINS_TEXT row. Anyone who calls it as
    // a mere question should expect the table's content to change.
    EXPECT_EQ(DB_instance_dbtune_table_exists(conn.get()), 0);
    // The row with the blank setting survives, so rows are removed by parameter name and not
    // because their value is empty.
    EXPECT_EQ(SysDb::get().rows("SELECT keyword, parameter_name FROM zel.dbtune"),
              "DEFAULTS|B_STORAGE");
}

// Follows the status through three states of the table: no row, a row without a number, and a row
// with one. The first two both read as 1.
TEST(Db2SystemTables, InstanceStatusLivesInServerConfig) {
    SYS_NEED_PG();
    SysConn conn;
    // Starts at a value that no read here returns, so a call that succeeded without filling the
    // result would be noticed.
    int32_t status = -1;
    ASSERT_EQ(DB_instance_svr_config_tables_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_svr_config_table_exists(conn.get()), 0) << conn.text();
    // No STATUS row: 1; the row is never inserted by a write.
    EXPECT_EQ(DB_instance_get_status(conn.get(), &status), 0) << conn.text();
    EXPECT_EQ(status, 1);
    // The write reports success although there is no row to change, so success alone doesn't prove
    // that the status was stored. The row must exist before a status can be kept.
    EXPECT_EQ(DB_instance_set_status(conn.get(), 4), 0) << conn.text();
    EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM zel.server_config"), "0");
    // With the row present but its values null, a read still gives the default 1. The write that
    // follows finds the row and stores 4 in num_prop_value.
    ASSERT_TRUE(SysDb::get().exec("INSERT INTO zel.server_config VALUES ('STATUS', NULL, NULL)"));
    EXPECT_EQ(DB_instance_get_status(conn.get(), &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(DB_instance_set_status(conn.get(), 4), 0) << conn.text();
    EXPECT_EQ(DB_instance_get_status(conn.get(), &status), 0);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(SysDb::get().rows("SELECT num_prop_value FROM zel.server_config"), "4");
}

// The creation of the shared state is run twice: first on an instance without any of it, then on
// one with incomplete tables, where it has to repair without touching the generators.
TEST(Db2SystemTables, IdGeneratorsStartAboveTheIdsInUseAndTheStateTablesAreMade) {
    SYS_NEED_PG();
    SysConn conn;
    ASSERT_NO_FATAL_FAILURE(createCoreTables(conn));
    // The core tables alone don't satisfy this test. The layer generator is the first thing
    // reported as missing.
    EXPECT_EQ(DB_instance_shared_memory_exists(conn.get()), -1);
    EXPECT_NE(conn.text().find("LAYERS sequence not found."), std::string::npos);
    // An instance whose layers hold ids up to 41.
    settle(conn);
    // The id is given explicitly, past the column's own numbering, as in an instance filled
    // earlier. A generator starting at 1 would in time hand out 41 again and break the unique key
    // on layer_id.
    ASSERT_TRUE(SysDb::get().exec(
        "INSERT INTO zel.layers (layer_id, database_name, owner, table_name, spatial_column, "
        "eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) VALUES (41, 'db', "
        "'O', 'T', 'S', 0, 0, 0, 0, 1, 1, 0, 0)"));
    ASSERT_EQ(DB_instance_shared_memory_create(conn.get(), nullptr), 0) << conn.text();
    // Each start is one above the highest id in use: 42 after layer 41, 2 after the default
    // version 1, and 1 for states, whose only id is 0. Tables without rows also give 1. Only the
    // connection ids cycle; the other generators fail at 2147483647 rather than hand out an id a
    // second time.
    EXPECT_EQ(SysDb::get().rows(
                  "SELECT sequencename, start_value, max_value, cycle, cache_size "
                  "FROM pg_sequences WHERE schemaname = 'zel' AND sequencename LIKE '%_generator' "
                  "ORDER BY 1"),
              "connection_id_generator|1|2147483647|t|1;layer_id_generator|42|2147483647|f|1;"
              "locator_id_generator|1|2147483647|f|1;metadata_id_generator|1|2147483647|f|1;"
              "rastercolumn_id_generator|1|2147483647|f|1;state_id_generator|1|2147483647|f|1;"
              "table_id_generator|1|2147483647|f|1;version_id_generator|2|2147483647|f|1");
    // Usage on a sequence is what PostgreSQL requires for nextval, so ordinary users can draw
    // layer ids.
    EXPECT_EQ(SysDb::get().rows("SELECT has_sequence_privilege('public', "
                                "'zel.layer_id_generator', 'USAGE')"),
              "t");
    int32_t id = 0;
    // The first call returns the start value itself, 42, and not the one after it.
    EXPECT_EQ(DBS_sequence_get_nextval(conn.get(), "ZEL.LAYER_ID_GENERATOR", &id), 0);
    EXPECT_EQ(id, 42);
    // A missing sequence has its own result code. The creation below it runs on the same
    // connection, so the failed lookup must not block later statements.
    EXPECT_EQ(DBS_sequence_get_nextval(conn.get(), "ZEL.NO_SUCH_GENERATOR", &id),
              DB_SEQUENCE_MISSING);
    EXPECT_EQ(DBS_sequence_create(conn.get(), "ZEL.LAYER_ID_GENERATOR", 1, 1, -1, 0, 1),
              DB_SEQUENCE_EXISTS);
    EXPECT_EQ(keysOf("layer_locks"), "layer_locks_pk|p|PRIMARY KEY (zel_id, layer_id, autolock, "
                                     "lock_type)");
    EXPECT_EQ(keysOf("process_information"),
              "process_pk|p|PRIMARY KEY (zel_id);process_uk|u|UNIQUE (app_id)");
    // One row for each watched table, in capitals whatever the case of the table itself. The
    // creation counts these rows to decide whether the table is complete.
    EXPECT_EQ(SysDb::get().rows("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                                "zel.tables_modified"),
              "HISTORICAL_ARCHIVES,LAYERS,RASTER_COLUMNS,TABLE_REGISTRY,ZEL_ARCHIVES,"
              "ZEL_XML_COLUMNS");
    EXPECT_EQ(DB_instance_shared_memory_exists(conn.get()), 0) << conn.text();

    // A TABLES_MODIFIED of five rows is made again; an older
    // PROCESS_INFORMATION gains its columns and keeps its rows.
    settle(conn);
    ASSERT_TRUE(SysDb::get().exec("DELETE FROM zel.tables_modified WHERE table_name = 'LAYERS'"));
    // The insert names no columns, so its fourteen values have to match those left after the three
    // are dropped, in their order. Changing the table's definition means changing this list too.
    ASSERT_TRUE(SysDb::get().exec(
        "ALTER TABLE zel.process_information DROP COLUMN sysname, DROP COLUMN nodename, DROP "
        "COLUMN xdr_needed; INSERT INTO zel.process_information VALUES (7, 'app', 1, "
        "LOCALTIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 0, 'ZEL', 'N')"));
    // The second creation meets existing tables and brings them up to date. It has to succeed
    // although the generators and most tables are already there.
    ASSERT_EQ(DB_instance_shared_memory_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(SysDb::get().rows("SELECT count(*) FROM zel.tables_modified"), "6");
    // Row 7 is still present, so the table was extended in place. The new columns are filled for
    // old rows: UNKNOWN for both names and N for xdr_needed.
    EXPECT_EQ(SysDb::get().rows("SELECT zel_id, sysname, nodename, xdr_needed FROM "
                                "zel.process_information"),
              "7|UNKNOWN|UNKNOWN|N");
    // The generators were left as they were.
    EXPECT_EQ(DBS_sequence_get_nextval(conn.get(), "ZEL.LAYER_ID_GENERATOR", &id), 0);
    // 42 was drawn above, so 43 shows that the second run didn't make the generator again. A new
    // one would start at 42, as 41 is still the highest stored layer id.
    EXPECT_EQ(id, 43);
}

// Covers repairs that an existence test performs by itself, in contrast to layers, where the test
// only sets flags, and then the three answers for the release table.
TEST(Db2SystemTables, RepairsOfMetadataAndTheReleaseTableTest) {
    SYS_NEED_PG();
    SysConn conn;
    ASSERT_NO_FATAL_FAILURE(createCoreTables(conn));
    // A METADATA of an older form gains object_database, filled with the
    // instance's database name.
    settle(conn);
    // The row is written while the column is absent, so its later value can only come from the
    // repair.
    ASSERT_TRUE(SysDb::get().exec(
        "ALTER TABLE zel.metadata DROP COLUMN object_database; INSERT INTO zel.metadata "
        "(object_name, object_owner, object_type, creation_date) VALUES ('m', 'O', 1, "
        "LOCALTIMESTAMP)"));
    // The test answers 0 because it has already added the column and filled it. No upgrade call
    // stands between the older form and the check of the stored value.
    EXPECT_EQ(DB_instance_metadata_table_exists(conn.get(), nullptr), 0) << conn.text();
    // The stored name is in capitals while the connection may hold it otherwise, so the expected
    // value is converted first. The cast to unsigned char is needed because std::toupper is
    // undefined for negative values other than EOF.
    std::string upper = narrow(conn->database_name);
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(SysDb::get().rows("SELECT object_database FROM zel.metadata"), upper);
    // On a table that already has the column the upgrade reports success, so it can be called
    // without a test before it.
    EXPECT_EQ(DB_instance_metadata_table_upgrade(conn.get()), 0);
    EXPECT_EQ(DB_instance_modified_table_grant(conn.get()), 0) << conn.text();
    // VERSION: missing, of the older form, current.
    EXPECT_EQ(DB_instance_release_table_exists(conn.get()), -37);
    settle(conn);
    // Only zelsvr_rel_low decides between the older and the current form in this test. The other
    // columns of a real release table are left out, and the answers are still -38 and then 0.
    ASSERT_TRUE(SysDb::get().exec("CREATE TABLE zel.version (major integer, release integer); "
                                  "ALTER TABLE zel.version OWNER TO zel"));
    EXPECT_EQ(DB_instance_release_table_exists(conn.get()), -38);
    settle(conn);
    ASSERT_TRUE(SysDb::get().exec("ALTER TABLE zel.version ADD zelsvr_rel_low integer"));
    EXPECT_EQ(DB_instance_release_table_exists(conn.get()), 0) << conn.text();
    // The statements above grant nothing on the table, so the right to read it comes from the
    // existence test that accepted it.
    EXPECT_EQ(SysDb::get().rows("SELECT has_table_privilege('public', 'zel.version', 'SELECT')"),
              "t");
}

// The counterpart to the status test above, in a database without the table. Reading and writing
// answer with different codes, -37 and -88, so a caller can't check both for the same value.
TEST(Db2SystemTables, StatusWithoutServerConfig) {
    DB2_NEED_PG();
    // The program's main database has no SERVER_CONFIG.
    Db2Conn conn;
    ASSERT_EQ(conn.connect().status, 0);
    // The instance calls are made with the current database set to the one connected to; both
    // tests on the main database do this by hand before the first call.
    ZES_wstrcpy(conn->current_database, conn->database_name);
    int32_t status = -1;
    EXPECT_EQ(DB_instance_get_status(conn.get(), &status), -37);
    EXPECT_EQ(DB_instance_set_status(conn.get(), 2), -88);
    EXPECT_NE(conn.text().find("SERVER_CONFIG table does not exist."), std::string::npos);
}

// The instance list of a DB2 database: its master instance alone, that of
// the system tables' schema; a condition finds no other.
TEST(Db2SystemTables, TheInstanceListHoldsTheMasterInstance) {
    DB2_NEED_PG();
    Db2Conn conn;
    ASSERT_EQ(conn.connect().status, 0);
    ZES_wstrcpy(conn->current_database, conn->database_name);
    ZE_INSTANCEINFO row;
    // Fills the record with a non-zero pattern, so that a field the scan leaves alone can't pass.
    // With a zeroed record the check that the id is 0 would prove nothing.
    std::memset(&row, 0x5a, sizeof row);
    // The second argument selects the step: 1 starts the list and delivers its first row, 2 asks
    // for the next, and 3 finishes and needs no record.
    ASSERT_EQ(DB_instance_scan(conn.get(), 1, nullptr, &row), 0);
    EXPECT_EQ(std::string(row.tag, 3), "InS");
    EXPECT_EQ(row.id, 0);
    EXPECT_EQ(std::u16string(row.name), u"ZEL");
    EXPECT_EQ(std::u16string(row.owner), u"ZEL");
    // Only the first 32 characters of the database name are expected, so a longer name on the
    // connection is cut and not refused.
    EXPECT_EQ(std::u16string(row.database), std::u16string(conn->database_name).substr(0, 32));
    // The list holds one row, so the next step answers -4. The call below gets the same code for a
    // condition that excludes id 0: an empty result and the end of the list look alike to the
    // caller.
    EXPECT_EQ(DB_instance_scan(conn.get(), 2, nullptr, &row), -4);
    EXPECT_EQ(DB_instance_scan(conn.get(), 1, u"instance_id > 0", &row), -4);
    EXPECT_EQ(DB_instance_scan(conn.get(), 3, nullptr, nullptr), 0);
    // An unknown step is refused with -66 and a null connection with -65. Both differ from -4, so
    // wrong use can't be taken for an empty list.
    EXPECT_EQ(DB_instance_scan(conn.get(), 7, nullptr, &row), -66);
    EXPECT_EQ(DB_instance_scan(nullptr, 1, nullptr, nullptr), -65);
}

// The null connection is deliberate: these calls must answer without using it. The first returns 1
// and the others 0, and the count starts at 7 so that the 0 has to be written by the call.
TEST(Db2SystemTables, OperationsWithoutWorkOnDb2) {
    int32_t count = 7;
    EXPECT_EQ(DB_instance_instancename_exists(nullptr), 1);
    EXPECT_EQ(DB_instance_get_instances_count(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(DB_instance_states_constraint_exists(nullptr), 0);
    EXPECT_EQ(DB_instance_system_multiset_exists(nullptr), 0);
    EXPECT_EQ(DB_instance_instances_table_exists(nullptr), 0);
}

TEST(Db2SystemTablesSequence, AnEmptyDatabaseGetsTheReleaseTableAndEverySystemTable) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    // Added before the run so that the sequence can get past the spatial references, the first
    // table in the expected order.
    ASSERT_NO_FATAL_FAILURE(addExtenderCatalogue(db));
    {
        // The block ends this connection before the second run. That run gets its own connection,
        // and its text can then be searched for creations without finding those of the first.
        SysConn conn(db);
        ASSERT_EQ(DB_instance_system_tables_create(conn.get(), nullptr), 0) << conn.text();
        const std::string log = conn.text();
        EXPECT_NE(log.find("VERSION table created...\n"), std::string::npos);
        // Holds the position of the last message found and never moves back. Each search starts
        // there, so the loop checks the order of the messages and not only their presence.
        size_t at = 0;
        for (const char* subject :
             {"SPATIAL_REFERENCES", "LAYERS", "RASTER_COLUMNS", "TABLE_REGISTRY", "STATES",
              "VERSIONS", "CURRENT_STATE_LINEAGE", "MVTABLES_MODIFIED", "METADATA",
              "STATE_LINEAGES", "LOCATORS", "XML tables", "ARCHIVES"}) {
            SCOPED_TRACE(subject);
            const std::string s(subject);
            const bool xml = s == "XML tables";
            // The XML message speaks of several tables and lacks the word "table", hence the two
            // forms. For LAYERS the search is for "LAYERS table being created...", starting from
            // the point where the spatial references were reported as created.
            at = log.find(s + (xml ? "" : " table") + " being created...\n", at);
            ASSERT_NE(at, std::string::npos) << log;
            // The same variable is moved on to the closing message, so a table has to be finished
            // before the next one is started.
            at = log.find(s + (xml ? "" : " table") + " created...\n", at);
            ASSERT_NE(at, std::string::npos) << log;
        }
        // The geometry columns are the extender's: nothing to create.
        EXPECT_EQ(log.find("GEOMETRY_COLUMNS table being created"), std::string::npos);
    }
    // The last number, 92005, is also the lowest stored release that the sequence accepts in the
    // compatibility test below.
    EXPECT_EQ(db.rows("SELECT major, minor, bugfix, release, zelsvr_rel_low FROM zel.version"),
              "9|2|0|92011|92005");
    // The description: the layer's DBMS text, build name and build date.
    EXPECT_EQ(db.rows("SELECT description FROM zel.version"),
              " for DB2 Build 1173 Thu May 31 12:02:22  2007");
    // The full list guards in both directions, against a table left out and one made needlessly.
    // The tables dbtune, server_config and those of the shared state are absent because they have
    // their own creation calls.
    EXPECT_EQ(db.rows("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
                      "information_schema.tables WHERE table_schema = 'zel'"),
              "column_registry,current_state_lineage,layers,locators,metadata,mvtables_modified,"
              "raster_columns,spatial_reference_aux,state_lineages,states,table_registry,version,"
              "versions,zel_archives,zel_logfile_pool,zel_xml_columns,zel_xml_index_tags,"
              "zel_xml_indexes");
    // A second run finds everything and creates nothing.
    SysConn again(db);
    // The run succeeds on a complete instance, so it can be repeated at will. The absence of any
    // "being created" message shows that it did so without attempting a creation.
    EXPECT_EQ(DB_instance_system_tables_create(again.get(), nullptr), 0) << again.text();
    EXPECT_EQ(again.text().find("being created"), std::string::npos) << again.text();
}

// The stored release is examined even when all tables are present, so an instance outside the
// range is stopped with -88 and a message instead of being used.
TEST(Db2SystemTablesSequence, StoredReleasesOutsideTheCompatibleRangeStopTheSequence) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_NO_FATAL_FAILURE(createSystemTables(db));
    // The values sit on both sides of each bound: 92004 is refused and 92005 accepted, 99999 is
    // accepted and 100000 refused. The last case is the release that a new instance stores.
    const struct {
        int release;
        int result;
    } kCases[] = {{92004, -88}, {100000, -88}, {92005, 0}, {99999, 0}, {92011, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.release);
        // Only the release column is overwritten, and each turn replaces the value of the one
        // before, so the cases don't depend on their order.
        ASSERT_TRUE(db.exec("UPDATE zel.version SET release = " + std::to_string(c.release)));
        // A new connection for each case keeps the message of a refused release out of the text
        // searched for the next one.
        SysConn conn(db);
        EXPECT_EQ(DB_instance_system_tables_create(conn.get(), nullptr), c.result) << conn.text();
        // Compares two truth values, so the message must be there for a refusal and must be absent
        // for an accepted release.
        EXPECT_EQ(conn.text().find("is not compatible with the current Release 9.2.0.") !=
                      std::string::npos,
                  c.result == -88);
    }
}

// The quick test answers for the whole instance at once and doesn't say which table is absent, so
// a caller that needs the table has to use the separate tests.
TEST(Db2SystemTablesSequence, TheQuickTestNeedsEveryTableAndTheSharedState) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    ASSERT_NO_FATAL_FAILURE(createSystemTables(db));
    SysConn conn(db);
    // The creation sequence makes neither the server configuration nor the shared state, and the
    // quick test asks for both.
    ASSERT_EQ(DB_instance_svr_config_tables_create(conn.get(), nullptr), 0) << conn.text();
    ASSERT_EQ(DB_instance_shared_memory_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(DB_instance_system_tables_exists(conn.get()), 0) << conn.text();
    // Only COLUMN_REGISTRY missing: the parse fails.
    settle(conn);
    ASSERT_TRUE(db.exec("DROP TABLE zel.column_registry"));
    EXPECT_NE(DB_instance_system_tables_exists(conn.get()), 0);
    EXPECT_NE(conn.text().find("DB_instance_system_tables_exists parse error."), std::string::npos);
    settle(conn);
    // A table with one column is accepted in place of the real one, so for this table the quick
    // test requires little more than the name.
    ASSERT_TRUE(db.exec("CREATE TABLE zel.column_registry (table_name varchar(160))"));
    EXPECT_EQ(DB_instance_system_tables_exists(conn.get()), 0) << conn.text();
    // The server probe reads the lineage times: none yet, then the stored
    // local times of the lineage and of the instance (-1).
    EXPECT_EQ(DB_instance_test_server(conn.get()), 0) << conn.text();
    // The row with lineage -1 stands for the whole instance. Lineage 8 has the latest time of all,
    // so an answer that took the newest row instead of the requested one would be noticed.
    ASSERT_TRUE(db.exec("INSERT INTO zel.lineages_modified VALUES (-1, '2020-01-02 03:04:05'), "
                        "(7, '2021-06-07 08:09:10'), (8, '2022-01-01 00:00:00')"));
    // Turns a local wall time into the seconds that the function under test returns. In struct tm,
    // years count from 1900 and months from 0, so 2021-06-07 becomes year 121 and month 5.
    auto local = [](int y, int mo, int d, int h, int mi, int sec) {
        struct tm t {};
        t.tm_year = y - 1900;
        t.tm_mon = mo - 1;
        t.tm_mday = d;
        t.tm_hour = h;
        t.tm_min = mi;
        t.tm_sec = sec;
        // A negative value lets mktime find out whether summer time applied on that date. With 0
        // the expected June time would be an hour off in zones that observe it.
        t.tm_isdst = -1;
        return static_cast<int32_t>(std::mktime(&t));
    };
    int32_t lineage = -1, instance = -1;
    // One call returns two times: that of the requested lineage and that of the instance.
    EXPECT_EQ(DBS_lineage_time_last_modified_get(conn.get(), 7, &lineage, &instance), 0);
    EXPECT_EQ(lineage, local(2021, 6, 7, 8, 9, 10));
    EXPECT_EQ(instance, local(2020, 1, 2, 3, 4, 5));
    // Lineage 9 has no row, which counts as time 0 and not as an error. The variable still holds
    // the time of lineage 7 from the call before, so the 0 has to be written. The instance time is
    // returned all the same.
    EXPECT_EQ(DBS_lineage_time_last_modified_get(conn.get(), 9, &lineage, &instance), 0);
    EXPECT_EQ(lineage, 0);
    EXPECT_EQ(instance, local(2020, 1, 2, 3, 4, 5));
    EXPECT_EQ(DB_instance_test_server(conn.get()), 0);
}

// An instance below release 9.1 has its layers table rebuilt with the current constraints and its
// rows carried over; from 91000 on, the upgrade leaves the table alone.
TEST(Db2SystemTablesSequence, LayersOfAnOlderReleaseAreMadeAgainWithTheirRows) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    // The release table has to be there as well, since the upgrade decides by the stored release,
    // here 90000. The old table has a single key on layer_id under a different name, which makes
    // the rebuilt one easy to tell apart.
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.version (major integer, minor integer, bugfix integer, "
        "description varchar(96), release integer, zelsvr_rel_low integer); INSERT INTO "
        "zel.version VALUES (9, 0, 0, 'old', 90000, 90000); CREATE TABLE zel.layers (layer_id "
        "integer NOT NULL, description varchar(65), database_name varchar(8) NOT NULL, owner "
        "varchar(30) NOT NULL, table_name varchar(128) NOT NULL, spatial_column varchar(128) NOT "
        "NULL, eflags integer NOT NULL, layer_mask integer NOT NULL, minx float8 NOT NULL, miny "
        "float8 NOT NULL, maxx float8 NOT NULL, maxy float8 NOT NULL, minz float8, minm float8, "
        "maxz float8, maxm float8, cdate integer, layer_config varchar(32), optimal_array_size "
        "integer, stats_date integer, minimum_id integer, srid integer NOT NULL, base_layer_id "
        "integer NOT NULL, secondary_srid integer, CONSTRAINT old_layers_pk PRIMARY KEY "
        "(layer_id)); INSERT INTO zel.layers (layer_id, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) VALUES "
        "(3, 'db', 'O', 'ROADS', 'SHAPE', 1, 2, 0, 0, 10, 10, 4, 3)"));
    SysConn conn(db);
    ASSERT_EQ(DB_instance_layers_table_upgrade(conn.get(), nullptr), 0) << conn.text();
    // Reads the constraint names afresh at each call, so the same query serves before and after
    // the second upgrade.
    auto keys = [&] {
        return db.rows("SELECT string_agg(conname, ',' ORDER BY conname) FROM pg_constraint "
                       "WHERE conrelid = 'zel.layers'::regclass");
    };
    // The old key name is gone and three constraints have taken its place. The unique ones are
    // called layer_uk and layer_uk2 here, whereas a table made by the plain creation has layers_uk
    // and layers_uk2.
    EXPECT_EQ(keys(), "layer_uk,layer_uk2,layers_pk");
    EXPECT_EQ(db.rows("SELECT layer_id, owner, table_name, srid, maxx FROM zel.layers"),
              "3|O|ROADS|4|10");
    // Rights belong to a table and don't pass to one that replaces it, so the upgrade has to grant
    // reading itself.
    EXPECT_EQ(db.rows("SELECT has_table_privilege('public', 'zel.layers', 'SELECT')"), "t");
    // An instance of 9.1 or later keeps its table.
    settle(conn);
    // 91000 is the first release at which the table is kept, so this checks the bound itself.
    ASSERT_TRUE(db.exec("UPDATE zel.version SET release = 91000"));
    // The constraint is removed as a mark: a rebuild would bring layer_uk2 back, so its absence
    // after the upgrade shows that the table wasn't touched.
    ASSERT_TRUE(db.exec("ALTER TABLE zel.layers DROP CONSTRAINT layer_uk2"));
    EXPECT_EQ(DB_instance_layers_table_upgrade(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(keys(), "layer_uk,layers_pk");
}

TEST(Db2SystemTablesMore, TheLogFilePoolIsMadeOnceAndFoundAfter) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    // Only a non-zero answer is required for the missing pool, so the exact code is not fixed by
    // this test.
    EXPECT_NE(DB_instance_logfile_pool_tables_exist(conn.get(), 0), 0);
    settle(conn);
    ASSERT_EQ(DB_instance_logfile_pool_tables_create(conn.get(), nullptr, 0), 0) << conn.text();
    // zel_id may be null while table_id is the key, so a pool table can be listed without
    // belonging to any connection id.
    EXPECT_EQ(columnsOf("zel_logfile_pool"), "table_id|integer|NO|0|NO|;zel_id|integer|YES|0|NO|");
    EXPECT_EQ(keysOf("zel_logfile_pool"), "logfile_pool_pk|p|PRIMARY KEY (table_id)");
    // PUBLIC gets exactly these two rights. Writing rights are absent, so ordinary users can read
    // the pool but not change its rows directly.
    EXPECT_EQ(db.rows("SELECT string_agg(privilege_type, ',' ORDER BY privilege_type) FROM "
                      "information_schema.table_privileges WHERE table_name = "
                      "'zel_logfile_pool' AND grantee = 'PUBLIC'"),
              "REFERENCES,SELECT");
    // Made again: the existing table counts as made.
    EXPECT_EQ(DB_instance_logfile_pool_tables_create(conn.get(), nullptr, 0), 0) << conn.text();
    // The existence test is run last, after a creation that met the table already there, so it
    // also shows that the repeat left the pool in order.
    EXPECT_EQ(DB_instance_logfile_pool_tables_exist(conn.get(), 0), 0) << conn.text();
}
