// COLUMN_REGISTRY made in an empty database of its own and filled from the
// registered tables, checked against PostgreSQL's catalogue and the
// engine's; the failure that leaves no registry; the migration of a
// registry of the older form keeping its rows.

#include <string>

#include <gtest/gtest.h>

#include "Db2SysDb.h"
#include "dbconn.h"
#include "dbsystab.h"
#include "dbsystab_colreg.h"

using namespace db2systest;

namespace {

// The catalogue tables the registry reads, a registered table with a
// column of each kind, its layer, raster column and XML column. Names are
// registered in upper case, as DB2 keeps them.
void makeRegisteredTable(SysConn& conn, const SysDb& db) {
    // The four functions share one signature, which lets a loop call them. ASSERT_EQ only returns
    // from this helper, not from the test, so callers wrap the call in ASSERT_NO_FATAL_FAILURE;
    // otherwise a test would go on with half a catalogue.
    for (auto create : {DB_instance_registry_table_create, DB_instance_layers_table_create,
                        DB_instance_rascol_table_create, DB_instance_xml_tables_create})
        ASSERT_EQ(create(conn.get(), nullptr), 0) << conn.text();
    settle(conn);
    // The ids and descriptions planted here come back in the registry: layer 4 'roads' for SHAPE,
    // raster column 2 'photo' for RAST. DOC has no id of its own. The database name is stored in
    // upper case, and SET ROLE makes zel the owner of the table.
    ASSERT_TRUE(db.exec(
        "SET ROLE zel; CREATE TABLE zel.roads (objectid integer NOT NULL, name varchar(40), shape "
        "integer, created timestamp NOT NULL, day date, tm time, guid varchar(38), rast integer, "
        "doc integer, pic bytea);"
        "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
        "rowid_column, object_flags, registration_date) VALUES (1, upper('" +
        db.name +
        "'), 'ZEL', 'ROADS', 'OBJECTID', 3, 0);"
        "INSERT INTO zel.layers (layer_id, description, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) VALUES "
        "(4, 'roads', 'db', 'ZEL', 'ROADS', 'SHAPE', 0, 0, 0, 0, 1, 1, 1, 4);"
        "INSERT INTO zel.raster_columns (rastercolumn_id, description, database_name, owner, "
        "table_name, raster_column, cdate, base_rastercolumn_id, rastercolumn_mask) VALUES (2, "
        "'photo', 'db', 'ZEL', 'ROADS', 'RAST', 0, 2, 0);"
        "INSERT INTO zel.zel_xml_columns (registration_id, column_name) VALUES (1, 'DOC')"));
}

// Gives the registry as one string that a test can compare whole. The flags are in hexadecimal so
// that single bits can be read off, and a NULL object id shows as -1, which no id planted here
// uses. Sorting by name makes the result independent of the order of insertion.
std::string registryRows(const SysDb& db) {
    return db.rows("SELECT column_name, zel_type, to_hex(object_flags), coalesce(object_id, -1), "
                   "coalesce(description, '') FROM zel.column_registry ORDER BY column_name");
}

} // namespace

TEST(Db2ColumnRegistry, AnInstanceWithoutRegistrationsGetsAnEmptyRegistry) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    // Only TABLE_REGISTRY is made. With nothing registered, the creation below succeeds without
    // the layer, raster and XML catalogues.
    ASSERT_EQ(DB_instance_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(DB_instance_column_registry_table_exists(conn.get()), -37);
    ASSERT_EQ(DB_instance_column_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    EXPECT_EQ(DB_instance_column_registry_table_exists(conn.get()), 0);
    // The columns that may be NULL are column_size, decimal_digits, description and object_id;
    // registryRows puts substitutes in place of the last two.
    EXPECT_EQ(columnsOf("column_registry"),
              "database_name|character varying|NO|32|NO|;table_name|character varying|NO|128|NO|;"
              "owner|character varying|NO|32|NO|;column_name|character varying|NO|32|NO|;"
              "zel_type|integer|NO|0|NO|;column_size|integer|YES|0|NO|;"
              "decimal_digits|integer|YES|0|NO|;description|character varying|YES|65|NO|;"
              "object_flags|integer|NO|0|NO|;object_id|integer|YES|0|NO|");
    EXPECT_EQ(keysOf("column_registry"),
              "colregistry_pk|p|PRIMARY KEY (database_name, table_name, owner, column_name)");
    // Ordinary users have to be able to read the registry, so SELECT is checked for the role
    // public.
    EXPECT_EQ(db.rows("SELECT has_table_privilege('public', 'zel.column_registry', 'SELECT')"),
              "t");
    EXPECT_EQ(registryRows(db), "");
}

TEST(Db2ColumnRegistry, EveryColumnOfARegisteredTableIsRegistered) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    ASSERT_NO_FATAL_FAILURE(makeRegisteredTable(conn, db));
    ASSERT_EQ(DB_instance_column_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    // The engine-maintained row id; nullable columns 0x4; shape, raster
    // and XML columns with their catalogue entries; the kind of each date.
    EXPECT_EQ(registryRows(db), "CREATED|7|1000000|-1|;"
                                "DAY|7|400004|-1|;"
                                "DOC|10|100004|-1|;"
                                "GUID|5|4|-1|;"
                                "NAME|5|4|-1|;"
                                "OBJECTID|2|3|-1|;"
                                "PIC|6|4|-1|;"
                                "RAST|9|80004|2|photo;"
                                "SHAPE|8|20004|4|roads;"
                                "TM|7|800004|-1|");
    // DISTINCT folds the ten rows into one, so a single result row proves that the database, owner
    // and table name are the same for all of them.
    EXPECT_EQ(
        db.rows("SELECT DISTINCT database_name = upper(current_database()), owner, table_name FROM "
                "zel.column_registry"),
        "t|ZEL|ROADS");
}

TEST(Db2ColumnRegistry, ARegisteredTableThatIsGoneLeavesNoRegistry) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    ASSERT_NO_FATAL_FAILURE(makeRegisteredTable(conn, db));
    // Only the table goes; its row in TABLE_REGISTRY stays and now names something that does not
    // exist.
    ASSERT_TRUE(db.exec("SET ROLE zel; DROP TABLE zel.roads"));
    EXPECT_EQ(DB_instance_column_registry_table_create(conn.get(), nullptr), -37);
    EXPECT_NE(conn.text().find("ZEL.ROADS either does not exist or cannot be accessed by the ZEL "
                               "user account."),
              std::string::npos)
        << conn.text();
    // One unreadable table undoes the whole creation. A registry left empty or half filled would
    // pass the existence check and be taken for complete.
    EXPECT_EQ(DB_instance_column_registry_table_exists(conn.get()), -37);
}

TEST(Db2ColumnRegistry, AnOlderRegistryIsMigratedWithItsRowsKept) {
    SYS_NEED_PG();
    SysDb& db = SysDb::get();
    SysConn conn(db);
    ASSERT_NO_FATAL_FAILURE(makeRegisteredTable(conn, db));
    ASSERT_EQ(DB_instance_column_registry_table_create(conn.get(), nullptr), 0) << conn.text();
    settle(conn);
    // The flags an older release did not keep; GUID registered as a UUID.
    ASSERT_TRUE(db.exec("UPDATE zel.column_registry SET object_flags = CASE WHEN column_name = "
                        "'OBJECTID' THEN 3 ELSE 0 END; UPDATE zel.column_registry SET zel_type = "
                        "12, object_flags = 4 WHERE column_name = 'GUID'"));
    // The migration adds bits where the flags were set to 0. NAME, PIC, DAY and TM get the
    // nullable 4 back, while DOC, RAST and SHAPE get just the bit of their kind. OBJECTID keeps
    // its 3 and GUID its type 12, so values already present are not overwritten.
    const std::string migrated = "CREATED|7|1000000|-1|;"
                                 "DAY|7|400004|-1|;"
                                 "DOC|10|100000|-1|;"
                                 "GUID|12|4|-1|;"
                                 "NAME|5|4|-1|;"
                                 "OBJECTID|2|3|-1|;"
                                 "PIC|6|4|-1|;"
                                 "RAST|9|80000|2|photo;"
                                 "SHAPE|8|20000|4|roads;"
                                 "TM|7|800004|-1|";
    ASSERT_EQ(DB_instance_column_regsitry_migrate90(conn.get(), nullptr, 90001), 0) << conn.text();
    EXPECT_EQ(registryRows(db), migrated);
    // A second run adds nothing.
    ASSERT_EQ(DB_instance_column_regsitry_migrate90(conn.get(), nullptr, 90001), 0) << conn.text();
    EXPECT_EQ(registryRows(db), migrated);
    // Starts at a value that is neither of the expected answers, so a call that leaves it
    // untouched is noticed.
    int32_t type = -1;
    WCHAR table[DB_NAME_OUT_UNITS];
    std::u16string database = db2test::w(db.name);
    // The registry holds the database name in upper case, so a name built from the lower-case form
    // would not match its rows. Only a to z change, for example 'b' to 'B'; digits and underscores
    // pass through.
    for (char16_t& c : database)
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    DB_table_make_name(database.c_str(), u"ZEL", u"ROADS", table);
    EXPECT_EQ(S_check_for_uuid_type(conn.get(), table, u"GUID", &type), 0);
    EXPECT_EQ(type, 12);
    // A column that is not registered is no error: the call returns 0 and reports type 0. Callers
    // have to look at the type and not just at the return code.
    EXPECT_EQ(S_check_for_uuid_type(conn.get(), table, u"NOSUCH", &type), 0);
    // The variable still held 12 from the call before, so the 0 was really written.
    EXPECT_EQ(type, 0);
}
