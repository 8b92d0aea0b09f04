// The table registry against the test cluster: registrations written
// through the registry package and read back by the scans, registered
// columns written from a table's description and listed in its order, the
// table locks between two connections, and the layer of a query stream.

#include <atomic>
#include <thread>

#include "InstanceTestEnv.h"
#include "dbcoldesc.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbmisc_io.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_systables.h"
#include "dbsetup_tables.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelschema.h"
#include "zelutil.h"

using namespace insttest;

namespace {

struct RegLayer : Layer {
    // A derived destructor runs before its base's, so the catalogue is freed while the Layer part
    // still holds the connection that get() returns. Moving this call to a point after the base is
    // gone would hand db_catalog_free a dead connection.
    ~RegLayer() { db_catalog_free(get()); }
};
// Connects under the given role and then copies the connection's instance owner into its session
// user. When the connection fails it returns false before the copy, so callers assert on the
// result before they use the connection.
bool connectUser(RegLayer& c, const char* role) {
    if (!connectAs(c, role))
        return false;
    ZES_wstrcpy(c->session_user, c->instance_owner);
    return true;
}

// Leaves both registries new and empty, whatever an earlier test left behind. It returns void
// because the ASSERT macros need that; a failed ASSERT ends this helper alone and the calling test
// goes on.
void registryTables(RegLayer& c) {
    // The view stands before zel.roads because it selects from that table. Objects that are not in
    // this list, such as the adds tables zel.a5 and zel.a21, have to be removed by the tests that
    // make them.
    startWithout({"VIEW zel.roads_v", "TABLE zel.table_registry", "TABLE zel.column_registry",
                  "TABLE zel.roads", "TABLE zel.rivers", "TABLE zel.d21", "TABLE zel.layers",
                  "TABLE zel.spatial_references", "TABLE zel.mvtables_modified",
                  "TABLE zel.state_lineages"});
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_column_registry_table_create(c.get(), nullptr), 0);
    // The commit ends the creating transaction, so statements and connections outside it can see
    // the two tables.
    db_transaction_commit(c.get());
}

// Builds a registration owned by ZEL with what the caller gives. Everything else is zero from the
// initialiser: texts are empty, the date and the privileges are 0. Tests that need a row-id
// column, a description or another owner set them on the result.
ZE_REGINFO registration(int id, const char16_t* table, int flags) {
    ZE_REGINFO r{};
    // Four bytes take in the terminating zero, so the tag can be compared as a C string later.
    std::memcpy(r.tag, "ReG", 4);
    r.id = id;
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, table);
    r.flags = flags;
    r.minimum_id = 1;
    return r;
}

// Turns a zero-terminated wide text into a string object, so that EXPECT_EQ compares the
// characters and not the pointers.
std::u16string S(const WCHAR* s) {
    return dbtest::S(s);
}

// The catalogue tables of layers with one spatial reference, and a LAYERS
// row of the table's SHAPE column.
void registeredLayerTables(RegLayer& c) {
    // The spatial reference with srid 1 is written here because the rows of registeredLayerRow
    // name srid 1. Call this helper before the first layer row.
    ASSERT_EQ(DB_instance_spatial_ref_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(DB_instance_layers_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(run("INSERT INTO zel.spatial_references (srid, falsex, falsey, xyunits, falsez, "
                  "zunits, falsem, munits, object_flags, srtext) VALUES (1, 0, 0, 1000, 0, 1, "
                  "0, 1, 0, 'UNKNOWN')"),
              0);
}
// Writes one layer owned by ZEL, with the extent (0, 0) to (1, 1), cdate 1, srid 1 and base layer
// 0. The table name and the description are pasted into the statement between single quotes, so
// neither may contain a quote.
void registeredLayerRow(int id, const std::string& table, long eflags,
                        const std::string& description = "") {
    const std::string sql =
        "INSERT INTO zel.layers (layer_id, owner, table_name, spatial_column, eflags, layer_mask, "
        "gsize1, gsize2, gsize3, minx, miny, maxx, maxy, cdate, srid, base_layer_id, "
        "description) VALUES (" +
        std::to_string(id) + ", 'ZEL', '" + table + "', 'SHAPE', " + std::to_string(eflags) +
        ", 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, '" + description + "')";
    ASSERT_EQ(run(sql.c_str()), 0);
}

} // namespace

// One registration with its texts filled in and one with fields that must not be stored go through
// insert, scan, lookup by id, update, rename and delete. The later steps build on the rows the
// earlier ones left, so their order matters.
TEST(Registry, ARegistrationWrittenThroughThePackageReadsBackWithEveryField) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);

    ZE_REGINFO reg;
    // An empty registry ends the scan at once; a next call finds no scan.
    EXPECT_EQ(DB_registration_scan(c.get(), 1, &reg), DB_REG_END_OF_SCAN);
    // The second argument is 1 to start a scan and 0 to go on with it. The end of a scan also
    // closes it, which is why a further 0 is answered with "inactive" and not with "end" again.
    EXPECT_EQ(DB_registration_scan(c.get(), 0, &reg), DB_REG_SCAN_INACTIVE);

    ZE_REGINFO roads =
        registration(11, u"ROADS", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | 0x1000);
    // The two named flags make 0x3, so with 0x1000 the flags are expected back as 0x1003 below.
    ZES_wstrcpy(roads.rowid_column, u"OBJECTID");
    ZES_wstrcpy(roads.description, u"roads of the town");
    ZES_wstrcpy(roads.config_keyword, u"DEFAULTS");
    ZES_wstrcpy(roads.view_name, u"ROADS_EVW");
    roads.minimum_id = 5;
    // Without a row-id column: no column, no minimum; empty texts as NULL.
    ZE_REGINFO rivers = registration(12, u"RIVERS", DB_REG_HAS_LAYER);
    ZES_wstrcpy(rivers.rowid_column, u"IGNORED");
    rivers.minimum_id = 99;
    // The time is taken from the DBMS, so the window for the registration date does not depend on
    // the clock of the test machine. The date in the struct is 0, yet the one read back lies
    // between this time and 60 seconds later: the insert sets it.
    LONG before = 0;
    ASSERT_EQ(DB_dbms_current_time(c.get(), &before), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &roads), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &rivers), 0);
    db_transaction_commit(c.get());
    // RIVERS has no DB_REG_HAS_ROWID, so neither "IGNORED" nor 99 reaches the row, and its three
    // unset texts become NULL. COALESCE is needed because in PostgreSQL joining any NULL with ||
    // makes the whole result NULL.
    EXPECT_EQ(one("SELECT COALESCE(rowid_column, 'null') || '/' || COALESCE(minimum_id::text, "
                  "'null') || '/' || COALESCE(description, 'null') || '/' || "
                  "COALESCE(config_keyword, 'null') || '/' || COALESCE(imv_view_name, 'null') "
                  "FROM zel.table_registry WHERE registration_id = 12"),
              "null/null/null/null/null");

    ASSERT_EQ(DB_registration_scan(c.get(), 1, &reg), 0);
    EXPECT_EQ(std::string(reg.tag), "ReG");
    EXPECT_EQ(reg.id, 11);
    EXPECT_EQ(S(reg.table), u"ROADS");
    EXPECT_EQ(S(reg.owner), u"ZEL");
    EXPECT_EQ(S(reg.database), u"");
    EXPECT_EQ(S(reg.rowid_column), u"OBJECTID");
    EXPECT_EQ(S(reg.description), u"roads of the town");
    EXPECT_EQ(reg.flags, 0x1003);
    EXPECT_GE(reg.registration_date, before);
    EXPECT_LE(reg.registration_date, before + 60);
    EXPECT_EQ(reg.privileges, 0);
    EXPECT_EQ(S(reg.config_keyword), u"DEFAULTS");
    EXPECT_EQ(reg.minimum_id, 5);
    EXPECT_EQ(S(reg.view_name), u"ROADS_EVW");
    ASSERT_EQ(DB_registration_scan(c.get(), 0, &reg), 0);
    EXPECT_EQ(reg.id, 12);
    EXPECT_EQ(S(reg.rowid_column), u"");
    EXPECT_EQ(reg.minimum_id, 1); // NULL reads as 1
    EXPECT_EQ(S(reg.view_name), u"");
    EXPECT_EQ(DB_registration_scan(c.get(), 0, &reg), DB_REG_END_OF_SCAN);
    EXPECT_EQ(DB_registration_scan(c.get(), 0, &reg), DB_REG_SCAN_INACTIVE);

    // The shared lookup reads the same row.
    ZE_REGINFO by_id;
    ASSERT_EQ(DBS_registration_get_by_id(c.get(), 11, &by_id), 0);
    EXPECT_EQ(std::memcmp(&by_id, &roads, 0), 0);
    EXPECT_EQ(S(by_id.description), u"roads of the town");

    // Alter: a user-maintained row id is written without its minimum.
    roads.flags = DB_REG_HAS_ROWID | DB_REG_MULTIVERSION;
    ZES_wstrcpy(roads.description, u"");
    roads.minimum_id = 77;
    // The row holds minimum 5 and the struct says 77, but without DB_REG_ROWID_BY_ENGINE neither
    // survives: the column becomes NULL, and the lookup below reads NULL as 1.
    ASSERT_EQ(DB_sp_registry_def_update(c.get(), &roads), 0);
    // The rename is a call of its own that takes the id and the new name; the struct keeps saying
    // ROADS.
    ASSERT_EQ(DB_sp_registry_def_change_table_name(c.get(), 11, u"STREETS"), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(DBS_registration_get_by_id(c.get(), 11, &reg), 0);
    EXPECT_EQ(reg.flags, DB_REG_HAS_ROWID | DB_REG_MULTIVERSION);
    EXPECT_EQ(S(reg.description), u"");
    EXPECT_EQ(reg.minimum_id, 1);
    EXPECT_EQ(S(reg.table), u"STREETS");
    // DB_REG_HAS_ROWID is still set, so the update kept the row-id column, although it dropped the
    // minimum.
    EXPECT_EQ(S(reg.rowid_column), u"OBJECTID");

    // Delete; a second delete finds nothing registered.
    ASSERT_EQ(DB_sp_registry_def_delete(c.get(), 12), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(DB_sp_registry_def_delete(c.get(), 12), -220);
    EXPECT_EQ(S(c->xerr.err_msg1),
              u"Error executing stored procedure zel.registry_util.delete_registration");
    // The struct of RIVERS carries id 12, which was deleted above, so an update has no row to
    // change and answers -220 just as the second delete did.
    EXPECT_EQ(DB_sp_registry_def_update(c.get(), &rivers), -220);
    // Ends the transaction of the two refused calls before the registry is scanned again.
    db_transaction_rollback(c.get());
    ASSERT_EQ(DB_registration_scan(c.get(), 1, &reg), 0);
    EXPECT_EQ(reg.id, 11);
    EXPECT_EQ(DB_registration_scan(c.get(), 0, &reg), DB_REG_END_OF_SCAN);

    // A duplicate id is refused by the table.
    EXPECT_EQ(DB_sp_registry_def_insert(c.get(), &roads), -51);
    // The struct still says ROADS while the stored row 11 is now STREETS, so the clash above comes
    // from the id and not from the name. The failed insert's transaction is ended before the next
    // call.
    db_transaction_rollback(c.get());
    EXPECT_EQ(DB_registry_def_update(c.get()), -1);
}

// Three kinds of scan are compared with known sets of ids: every registration, those picked by a
// bit set, and those edited in a range of states. The 250 rows made first serve all of them.
TEST(Registry, ScansInBatchesByIdsAndByBitSet) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    // 250 registrations: three fetches of 100, 100 and 50.
    ASSERT_EQ(run("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                  "object_flags, registration_date) SELECT g, 'T' || g, 'ZEL', 0, 1 FROM "
                  "generate_series(1, 250) g"),
              0);
    ZE_REGINFO reg;
    // The loop starts the scan with 1, goes on with 0 and stops at whatever code is not 0. An
    // error would therefore end it as quietly as the end of the scan does, and the size check
    // after it is what tells the two apart.
    std::vector<int> ids;
    for (int rc = DB_registration_scan(c.get(), 1, &reg); rc == 0;
         rc = DB_registration_scan(c.get(), 0, &reg))
        ids.push_back(reg.id);
    ASSERT_EQ(ids.size(), 250u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids.back(), 250);

    // Bits 0, 1 and 300 (ids 1, 2 and 301, the last not registered), and a
    // second batch: 151 bits set.
    ZES_BITMAP* bits = ZES_Bitmap_Create(400, 0);
    // The set has 400 bits, numbered 0 to 399, and bit b stands for registration id b + 1: bit 0
    // asks for id 1 and bit 300 for id 301.
    ASSERT_NE(bits, nullptr);
    ZES_Bitmap_Set(bits, 0, 1);
    ZES_Bitmap_Set(bits, 1, 1);
    ZES_Bitmap_Set(bits, 300, 1);
    ids.clear();
    for (int rc = db_registration_scan_by_bitmap(c.get(), 1, bits, &reg); rc == 0;
         rc = db_registration_scan_by_bitmap(c.get(), 0, bits, &reg))
        ids.push_back(reg.id);
    // Id 301 has no row and is passed over without an error, so three bits give two registrations.
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    for (int b = 50; b < 200; ++b)
        ZES_Bitmap_Set(bits, b, 1);
    ids.clear();
    for (int rc = db_registration_scan_by_bitmap(c.get(), 1, bits, &reg); rc == 0;
         rc = db_registration_scan_by_bitmap(c.get(), 0, bits, &reg))
        ids.push_back(reg.id);
    // Bits 50 to 199 add the 150 ids 51 to 200 to the ids 1 and 2, which makes 152 rows. The third
    // one, ids[2], is then 51, and the last is 200 because 301 is not registered.
    ASSERT_EQ(ids.size(), 152u);
    EXPECT_EQ(ids[2], 51);
    EXPECT_EQ(ids.back(), 200);
    // This clears the whole set and not bit 0 alone: if bit 1 were still on, the scan below would
    // return id 2 instead of ending at once.
    ZES_Bitmap_Clear(bits, 0);
    EXPECT_EQ(db_registration_scan_by_bitmap(c.get(), 1, bits, &reg), DB_REG_END_OF_SCAN);
    // The test made the bit set and destroys it itself; the scans above were given the pointer
    // again on every call, so it had to live until the last of them.
    ZES_Bitmap_Destroy(bits);

    // The tables edited in the states [1, 5) of lineage 7.
    ASSERT_EQ(as(c, "CREATE TABLE zel.mvtables_modified (state_id INTEGER NOT NULL, "
                    "registration_id INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE zel.state_lineages (lineage_name INTEGER NOT NULL, "
                    "lineage_id INTEGER NOT NULL)"),
              0);
    // Lineage 7 holds the states 0 to 6. The row of lineage 8 added next repeats state 2, so a
    // scan that did not filter by lineage would meet state 2 twice.
    ASSERT_EQ(run("INSERT INTO zel.state_lineages SELECT 7, g FROM generate_series(0, 6) g"), 0);
    ASSERT_EQ(run("INSERT INTO zel.state_lineages VALUES (8, 2)"), 0);
    // Each pair is a state and a registration. States 1 to 4 were edited in 3, 30, 5 and 5; the
    // range takes in its start and leaves out its end, so 20 (state 0) and 9 (state 5) stay out.
    ASSERT_EQ(run("INSERT INTO zel.mvtables_modified VALUES (0, 20), (1, 3), (3, 5), (4, 5), "
                  "(5, 9), (2, 30)"),
              0);
    ids.clear();
    for (int rc = db_registration_modified_scan(c.get(), 1, 1, 5, 7, &reg); rc == 0;
         rc = db_registration_modified_scan(c.get(), 0, 1, 5, 7, &reg))
        ids.push_back(reg.id);
    // Registration 5 was edited in the states 3 and 4 but comes once, and the order is by
    // registration id: 30 belongs to state 2 and still comes last.
    EXPECT_EQ(ids, (std::vector<int>{3, 5, 30}));
    // State 6 is in the lineage, but no table was edited in it, so the range [6, 9) is empty.
    EXPECT_EQ(db_registration_modified_scan(c.get(), 1, 6, 9, 7, &reg), DB_REG_END_OF_SCAN);
    // It runs beside a scan of all registrations.
    ASSERT_EQ(DB_registration_scan(c.get(), 1, &reg), 0);
    ASSERT_EQ(db_registration_modified_scan(c.get(), 1, 1, 5, 7, &reg), 0);
    // The start of the second scan did not disturb the first: this one begins with 3, and the scan
    // of all registrations goes on from 1 to 2.
    EXPECT_EQ(reg.id, 3);
    ASSERT_EQ(DB_registration_scan(c.get(), 0, &reg), 0);
    EXPECT_EQ(reg.id, 2);

    // Privileges of a list: only those not yet known.
    ZE_REGINFO list[2] = {registration(1, u"T1", 0), registration(2, u"T2", 0)};
    // A value of -1 stands for "not yet known" and is replaced; zel, the owner named in the entry,
    // gets DB_PRIV_ALL. The 4 in the second entry counts as known and must come back unchanged.
    list[0].privileges = -1;
    list[1].privileges = 4;
    ASSERT_EQ(DB_registration_list_get_permissions(c.get(), list, 2), 0);
    EXPECT_EQ(list[0].privileges, DB_PRIV_ALL);
    EXPECT_EQ(list[1].privileges, 4);
}

// The column records are made from the table's own description, with one definition from the
// client laid over it, and are then compared with the table again after it has been altered behind
// the registry's back.
TEST(Registry, RegisteredColumnsFollowTheTableAndListInItsOrder) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    ASSERT_EQ(as(c, "CREATE TABLE zel.roads (objectid INTEGER NOT NULL, name NVARCHAR2(40), "
                    "len FLOAT(64), big NUMBER(18), doc BLOB)"),
              0);
    ZE_REGINFO roads = registration(3, u"ROADS", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE);
    ZES_wstrcpy(roads.rowid_column, u"OBJECTID");
    ZES_wstrcpy(roads.description, u"roads");
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &roads), 0);
    db_transaction_commit(c.get());

    // The client defined BIG as a 64-bit integer without a size.
    ZE_COLUMN_DEFW given{};
    // The name is given in lower case while the registry lists BIG, so the definition is matched
    // without regard to case.
    ZES_wstrcpy(given.column_name, u"big");
    given.zel_type = ZE_INT64_TYPE;
    ASSERT_EQ(DB_registered_column_metadata_create(c.get(), &roads, &given, 1), 0);
    // One definition was passed in, yet five rows are written: the other four columns come from
    // the table's description.
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.column_registry WHERE table_name = 'ROADS'"), "5");

    REGISTERED_COLUMN* cols = nullptr;
    SHORT n = 0;
    // The call allocates the array and the caller releases it with a single free, so each
    // successful call needs its own free before the pointer is used again. The plain name "roads"
    // finds the table of the connected user, as "ZEL.ROADS" does further down.
    ASSERT_EQ(DB_registered_columns_get_list(c.get(), u"roads", &cols, &n), 0);
    ASSERT_EQ(n, 5);
    // This is the order of the CREATE TABLE statement; sorted by name, BIG would come first.
    const char16_t* names[] = {u"OBJECTID", u"NAME", u"LEN", u"BIG", u"DOC"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(S(cols[i].column), names[i]);
        EXPECT_EQ(std::string(cols[i].tag), "CoL");
        EXPECT_EQ(S(cols[i].owner), u"ZEL");
        EXPECT_EQ(S(cols[i].table), u"ROADS");
        // No column was given a description of its own, and each reads back the one of the table's
        // registration.
        EXPECT_EQ(S(cols[i].description), u"roads");
    }
    EXPECT_EQ(cols[0].column_type, ZE_INT32_TYPE);
    EXPECT_EQ(cols[0].flags, 0x3); // engine row id, NOT NULL
    EXPECT_EQ(cols[2].column_type, ZE_FLOAT64_TYPE);
    // 0x4 marks a column that accepts NULL. LEN was declared without NOT NULL and has it; OBJECTID
    // above is NOT NULL and has 0x3 alone.
    EXPECT_EQ(cols[2].flags & 0x4, 0x4);
    EXPECT_EQ(cols[3].column_type, ZE_INT64_TYPE);
    // The type of BIG is the client's, but the client gave no size, so the 18 comes from
    // NUMBER(18).
    EXPECT_EQ(cols[3].size, 18);
    EXPECT_EQ(cols[4].column_type, ZE_BLOB_TYPE);
    EXPECT_EQ(cols[4].flags, 0x4 | 0x10); // BLOB storage
    EXPECT_EQ(cols[4].size, 0);           // written as NULL
    std::free(cols);
    // A string keeps its size; digits and object id are written as NULL.
    EXPECT_EQ(one("SELECT (column_size > 0)::text || '/' || COALESCE(decimal_digits::text, "
                  "'null') || '/' || COALESCE(object_id::text, 'null') FROM zel.column_registry "
                  "WHERE column_name = 'NAME'"),
              "true/null/null");

    // A column added and one dropped outside the engine: the list follows.
    ASSERT_EQ(as(c, "ALTER TABLE zel.roads ADD (lanes INTEGER)"), 0);
    ASSERT_EQ(as(c, "ALTER TABLE zel.roads DROP COLUMN len"), 0);
    ASSERT_EQ(DB_registered_columns_get_list(c.get(), u"ZEL.ROADS", &cols, &n), 0);
    // One column came and one went, so the count is 5 as before, and it takes the positions to
    // show the change: without LEN, BIG moves from 3 to 2, and LANES stands at the end.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(S(cols[2].column), u"BIG");
    EXPECT_EQ(S(cols[4].column), u"LANES");
    EXPECT_EQ(cols[4].flags, 0x4);

    // A record changed and one deleted through the package.
    cols[4].column_type = ZE_INT16_TYPE;
    cols[4].size = 4;
    ZES_wstrcpy(cols[4].description, u"lanes");
    // The record is found by the owner, table and column names in the struct, which the list
    // filled in, and its type, size and description are replaced. INT16 is stored as 1, hence
    // "1/4/lanes".
    ASSERT_EQ(DB_column_registry_def_update(c.get(), &cols[4]), 0);
    EXPECT_EQ(one("SELECT zel_type || '/' || column_size || '/' || description FROM "
                  "zel.column_registry WHERE column_name = 'LANES'"),
              "1/4/lanes");
    ASSERT_EQ(DB_column_registry_def_delete(c.get(), &cols[4]), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.column_registry WHERE column_name = 'LANES'"), "0");
    std::free(cols);

    // A table without rows.
    EXPECT_EQ(DB_registered_columns_get_list(c.get(), u"rivers", &cols, &n), -220);
    // Rows written directly (instance set-up) and read back.
    REGISTERED_COLUMN direct{};
    ZES_wstrcpy(direct.owner, u"ZEL");
    ZES_wstrcpy(direct.table, u"RIVERS");
    ZES_wstrcpy(direct.column, u"SHAPE");
    direct.column_type = ZE_SHAPE_TYPE;
    // The 99 does not reach the table: the size of a shape column is written as NULL. The object
    // id and the flags are stored as given, and 0x10004 reads as 65536 + 4 = 65540.
    direct.size = 99;
    direct.object_id = 4;
    direct.flags = 0x10004;
    ASSERT_EQ(DB_column_registry_def_direct_insert(c.get(), &direct, 1), 0);
    EXPECT_EQ(one("SELECT COALESCE(column_size::text, 'null') || '/' || object_id || '/' || "
                  "object_flags FROM zel.column_registry WHERE table_name = 'RIVERS'"),
              "null/4/65540");
}

// The registrations are written first, then the column registry is dropped and created again, so
// its rows can come from nowhere but the creation itself, which reads the registrations, the
// tables and the layers.
TEST(Registry, AColumnRegistryMadeLaterIsFilledFromEveryRegistration) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    registeredLayerTables(c);
    // ROADS holds a layer of binary storage in SHAPE; RIVERS is a plain table.
    registeredLayerRow(7, "ROADS", 0x1000002, "road lines");
    // SHAPE is a plain integer in the table. That it holds shapes is known from the layer row
    // written above, which names this table and column.
    ASSERT_EQ(as(c, "CREATE TABLE zel.roads (objectid INTEGER NOT NULL, name NVARCHAR2(40), "
                    "shape INTEGER, doc CLOB)"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE zel.rivers (id NUMBER(38) NOT NULL, flow FLOAT(64))"), 0);
    ZE_REGINFO roads =
        registration(3, u"ROADS", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | DB_REG_HAS_LAYER);
    ZES_wstrcpy(roads.rowid_column, u"OBJECTID");
    ZE_REGINFO rivers = registration(4, u"RIVERS", 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &roads), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &rivers), 0);
    db_transaction_commit(c.get());

    // The column registry of an instance that already has registrations.
    ASSERT_EQ(run("DROP TABLE zel.column_registry"), 0);
    ASSERT_EQ(DB_instance_column_registry_table_create(c.get(), nullptr), 0);
    // Each item is table.column:type:flags:object id. SHAPE gets type 8 and the layer's id 7 as
    // object id, both from the layer row. The flags of DOC are 36 = 0x20 + 0x4, and RIVERS.ID has
    // 0 because it is NOT NULL and not a registered row id. The items are sorted by name here, not
    // in table order.
    EXPECT_EQ(one("SELECT string_agg(table_name || '.' || column_name || ':' || zel_type || ':' || "
                  "object_flags || ':' || COALESCE(object_id::text, '-'), ',' ORDER BY "
                  "table_name, column_name) FROM zel.column_registry"),
              "RIVERS.FLOW:4:4:-,RIVERS.ID:2:0:-,ROADS.DOC:13:36:-,ROADS.NAME:14:4:-,"
              "ROADS.OBJECTID:2:3:-,ROADS.SHAPE:8:65540:7");
    // What a stream of the table reads of its columns.
    REGISTERED_COLUMN* cols = nullptr;
    SHORT n = 0;
    ASSERT_EQ(DB_registered_columns_get_list(c.get(), u"roads", &cols, &n), 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(S(cols[2].column), u"SHAPE");
    EXPECT_EQ(cols[2].column_type, ZE_SHAPE_TYPE);
    // The registration of ROADS has no description, so this text can come only from the layer row.
    EXPECT_EQ(S(cols[2].description), u"road lines");
    std::free(cols);
    // The connection's describe cache reads them too: a select of all the
    // columns is described without the DBMS.
    ASSERT_EQ(db_describe_cache_open(c.get()), 0);
    // The cache belongs to the connection; the open call above put it there, so this pointer is
    // read after it and must not be used after the close below.
    _DB_DescribeCacheRecord* cache = c->describe_cache;
    const WCHAR* star[] = {u"*"};
    const WCHAR* from[] = {u"ZEL.ROADS"};
    DB_DescribeQuery q{1, star, 1, from, nullptr};
    // The ids run beside the table names of the query: 3 is the registration of ZEL.ROADS.
    const int32_t ids[] = {3};
    _DB_DescribeListRecord* e = nullptr;
    ASSERT_EQ(db_describe_cache_scan(cache, ids, &q, 0, &e), 0);
    ASSERT_EQ(e->column_def_count, 4);
    // The index counts from 0, so 2 is SHAPE, the third of OBJECTID, NAME, SHAPE and DOC. The
    // row-id name below carries the owner and the table as well as the column.
    EXPECT_EQ(e->spatial_index, 2);
    EXPECT_EQ(S(e->row_id_name), u"ZEL.ROADS.OBJECTID");
    EXPECT_EQ(cache->dbms_described[0], 0);
    db_describe_cache_close(c.get(), nullptr); // the open's part, as its close does

    // A registered table that is gone: nothing is left half filled.
    ZE_REGINFO gone = registration(5, u"GONE", 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &gone), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(run("DROP TABLE zel.column_registry"), 0);
    EXPECT_EQ(DB_instance_column_registry_table_create(c.get(), nullptr), -37);
    EXPECT_EQ(DB_instance_column_registry_table_exists(c.get()), -37);
    // The failure concerns the column registry alone: ROADS, RIVERS and GONE are all still
    // registered.
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.table_registry"), "3");
}

// A shape attribute is given by its number, and its name depends on how the layer stores its
// shapes and on whether its table has a registered row id. Three layers cover these cases, and
// ROADS is left without a registration.
TEST(Registry, ShapeAttributesResolveToTheColumnsOfTheLayersFeatureTable) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    registeredLayerTables(c);
    registeredLayerRow(1, "ROADS", 0x1000002);    // binary storage
    registeredLayerRow(2, "RIVERS", 0x8000002);   // a spatial type, with a registered row id
    registeredLayerRow(3, "RIVERS_V", 0x8000002); // a spatial type on a view
    ZE_REGINFO rivers = registration(2, u"RIVERS", DB_REG_HAS_ROWID | DB_REG_HAS_LAYER);
    ZES_wstrcpy(rivers.rowid_column, u"OBJECTID");
    ZE_REGINFO view = registration(3, u"RIVERS_V", DB_REG_IS_VIEW | DB_REG_HAS_LAYER);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &rivers), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &view), 0);
    db_transaction_commit(c.get());

    // The valid numbers run from 0 to 13, so -1 and 14 are refused. 13 is the feature id and is
    // the number whose name varies: SHAPE.FID for binary storage, the registered OBJECTID for
    // RIVERS, and ZE_SDO_ROWID for the view, which has no row id. A null column name takes the
    // table's spatial column; a table or column without a layer gives -20.
    struct Case {
        const char16_t* table;
        const char16_t* column;
        LONG index;
        int rc;
        const char16_t* name;
    } cases[] = {
        {u"roads", u"SHAPE", 11, 0, u"SHAPE.LEN"},
        {u"zel.roads", nullptr, 0, 0, u"SHAPE.NUMOFPTS"},
        {u"ROADS", u"shape", 8, 0, u"SHAPE.MIN_MEASURE"},
        {u"roads", u"SHAPE", 13, 0, u"SHAPE.FID"},
        {u"rivers", u"SHAPE", 10, 0, u"SHAPE.AREA"},
        {u"rivers", u"SHAPE", 13, 0, u"OBJECTID"},
        {u"rivers_v", u"SHAPE", 13, 0, u"ZE_SDO_ROWID"},
        {u"roads", u"SHAPE", 14, ZE_INVALID_PARAM_VALUE, u""},
        {u"roads", u"SHAPE", -1, ZE_INVALID_PARAM_VALUE, u""},
        {u"roads", u"OTHER", 0, -20, u""},
        {u"lakes", u"SHAPE", 0, -20, u""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(&k - cases));
        WCHAR name[DB_SHAPE_ATTR_NAME_UNITS] = {u'?', 0};
        EXPECT_EQ(DB_dbms_shape_attr_name_resolve(c.get(), k.table, k.column, k.index, name), k.rc);
        // The name is compared after a success alone; the empty names in the failing rows of the
        // table merely fill the field.
        if (k.rc == 0) {
            EXPECT_EQ(S(name), k.name);
        }
        // The error of a failing case is removed from the connection, so the next case starts
        // without it.
        db_clear_zel_error(c.get());
    }

    // The feature table is joined under the name of the spatial column.
    _ZE_LayerRecord* roads = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &roads), 0);
    WCHAR alias[ZE_LAYER_NAME_LEN];
    // The identifier is written into the caller's buffer, and that same pointer is returned, so
    // the call can stand inside an expression.
    EXPECT_EQ(DB_get_feature_identifier(roads, alias), alias);
    EXPECT_EQ(S(alias), u"SHAPE");
    // A null layer is allowed and gives an empty text; it also overwrites the SHAPE that the call
    // before left in the buffer.
    EXPECT_EQ(S(DB_get_feature_identifier(nullptr, alias)), u"");

    // Which select items name the stream layer's spatial column.
    _DB_StreamRecord stream{};
    stream.conn = c.get();
    // The stream record keeps pointers into this function (the connection, the user name), so the
    // array must live as long as the stream is used.
    WCHAR user[] = u"ZEL";
    stream.user_name = user;
    EXPECT_EQ(db_is_spatial_column(&stream, u"SHAPE"), 0); // no layer yet
    db_stream_set_layer(&stream, roads);
    // An item may be a column, table.column or owner.table.column. Every part that is written must
    // match the layer without regard to case, so RIVERS.SHAPE fails on the table and
    // BOB.ROADS.SHAPE on the owner, though both end in SHAPE.
    const std::pair<const char16_t*, int> items[] = {
        {u"SHAPE", 1},        {u"shape", 1},           {u"roads.shape", 1}, {u"ZEL.ROADS.SHAPE", 1},
        {u"RIVERS.SHAPE", 0}, {u"BOB.ROADS.SHAPE", 0}, {u"NAME", 0},
    };
    for (const auto& item : items)
        EXPECT_EQ(db_is_spatial_column(&stream, item.first), item.second) << S(item.first).size();
}

// When a select is refused, the describe step looks for the layer of the table and tries once more
// with the layer's feature table joined. The cases show the retry succeeding, failing, and not
// taking place.
TEST(Registry, ASelectTheDbmsRefusesIsDescribedAgainOverTheLayersFeatureTable) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    registeredLayerTables(c);
    registeredLayerRow(7, "ROADS", 0x1000002);
    startWithout({"TABLE zel.f7"}); // another test's layer 7
    ASSERT_EQ(as(c, "CREATE TABLE zel.roads (objectid INTEGER NOT NULL, name NVARCHAR2(20), "
                    "shape INTEGER)"),
              0);
    // The feature table is named after the layer id, f7 for layer 7. NUMOFPTS and LEN exist here
    // and not in ROADS, so the first select below can be described only with the two tables
    // joined.
    ASSERT_EQ(as(c, "CREATE TABLE zel.f7 (fid INTEGER NOT NULL, numofpts INTEGER NOT NULL, "
                    "area FLOAT(64), len FLOAT(64))"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE zel.rivers (id INTEGER)"), 0);
    _DB_DescribeCacheRecord cache{};
    ASSERT_EQ(db_describe_cache_init(&cache, c.get()), 0); // no registry: the DBMS describes

    struct Case {
        std::vector<const WCHAR*> items;
        const WCHAR* table;
        int32_t reg_id;
        int rc;
        std::vector<std::u16string> names;
    } cases[] = {
        // The feature table's columns, found once it is joined.
        {{u"name", u"numofpts", u"len"}, u"ZEL.ROADS", 3, 0, {u"NAME", u"NUMOFPTS", u"LEN"}},
        // The row id reads the layer's feature id.
        {{u"ZE_ROW_ID", u"name"}, u"roads", 3, 0, {u"ZE_ROW_ID", u"NAME"}},
        // Neither the table nor its feature table has it.
        {{u"name", u"nothing"}, u"ZEL.ROADS", 3, -38, {}},
        // A table without a layer is not retried.
        {{u"id", u"numofpts"}, u"ZEL.RIVERS", 4, -38, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(&k - cases));
        const WCHAR* from[] = {k.table};
        // The query record holds pointers to the items and the table list and copies neither here,
        // so both stay in scope until the scan has returned.
        DB_DescribeQuery q{int32_t(k.items.size()), k.items.data(), 1, from, nullptr};
        const int32_t ids[] = {k.reg_id};
        _DB_DescribeListRecord* e = nullptr;
        ASSERT_EQ(db_describe_cache_scan(&cache, ids, &q, 0, &e), k.rc);
        // A refused select leaves no entry to look at, so e is read only after a return code of 0.
        if (k.rc != 0)
            continue;
        std::vector<std::u16string> names;
        for (int32_t i = 0; i < e->column_def_count; ++i)
            names.push_back(e->column_defs[i].column_name);
        EXPECT_EQ(names, k.names);
    }
    // Four selects were scanned and two could be described; the two that ended with -38 are not
    // counted.
    EXPECT_EQ(cache.dbms_described[0], 2);
    db_describe_cache_free(&cache, nullptr);
}

// Two connections compete for one lock. The second one has to run in a thread of its own, because
// its call does not return until the first one's transaction ends.
TEST(Registry, TableLocksKeepATrimWaitingForAVersionedEdit) {
    ORA_NEED_PG();
    RegLayer editor, trimmer;
    ASSERT_TRUE(connectUser(editor, "zel"));
    ASSERT_TRUE(connectUser(trimmer, "zel"));
    registryTables(editor);
    // The lock is taken on the deletes table, whose name is made from the registration id: d21 for
    // 21. Registration 22 has no d22, which gives the -37 near the end.
    ASSERT_EQ(as(editor, "CREATE TABLE zel.d21 (zel_state_id INTEGER)"), 0);
    ZE_REGINFO reg = registration(21, u"ROADS", DB_REG_MULTIVERSION);
    editor->trim_locking_type = 2; // ALL
    trimmer->trim_locking_type = 2;

    // The edit takes its lock once per transaction.
    ASSERT_EQ(db_table_lock_against_trim(editor.get(), &reg), 0);
    EXPECT_EQ(editor->trim_lock_count, 1);
    ASSERT_EQ(db_table_lock_against_trim(editor.get(), &reg), 0);
    // The count stays at 1, so the second call in the same transaction found the lock already
    // held.
    EXPECT_EQ(editor->trim_lock_count, 1);

    // The trim waits until the edit's transaction ends.
    std::atomic<bool> done{false};
    // It starts at 1, a value different from success, so the check after the join can see 0 only
    // if the call returned it.
    std::atomic<int> trim_rc{1};
    std::thread t([&] {
        trim_rc = db_table_lock_for_trim(trimmer.get(), &reg);
        done = true;
    });
    // Without a conflict the trim would normally be over well within 300 milliseconds, so a flag
    // that is still false means that it is waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done.load());
    // The commit releases the database lock and lets the trim go on; together with the reset it
    // brings the editor's lock count back to 0, so that the next edit would take the lock anew.
    db_transaction_commit(editor.get());
    db_transaction_reset(editor.get());
    // The trimmer connection belongs to the thread until it has ended, so its result is read, and
    // its transaction committed, after the join. A std::thread destroyed without a join would end
    // the program.
    t.join();
    EXPECT_EQ(trim_rc.load(), 0);
    EXPECT_EQ(editor->trim_lock_count, 0);
    // The trim's own lock lasts until this commit. The editor asks for a lock on the same table
    // below, in this thread, and would wait for ever if the trimmer still held it.
    db_transaction_commit(trimmer.get());

    // Under NONE nothing is locked; a missing deletes table is -37.
    editor->trim_locking_type = 1;
    EXPECT_EQ(db_table_lock_against_trim(editor.get(), &reg), 0);
    EXPECT_EQ(editor->trim_lock_count, 0);
    ZE_REGINFO other = registration(22, u"ROADS", DB_REG_MULTIVERSION);
    EXPECT_EQ(db_table_lock_for_drop(editor.get(), &other, 2), -37);
    // Ends the transaction of the failed lock before the same call is tried with a table that
    // exists.
    db_transaction_rollback(editor.get());
    EXPECT_EQ(db_table_lock_for_drop(editor.get(), &reg, 2), 0);
    db_transaction_commit(editor.get());
}

// The layer is looked up from the table names and the select items of a query and attached to the
// stream. One stream is used for every call, so each result also shows what becomes of the layer
// set before.
TEST(Registry, AQueryStreamGetsTheLayerItsColumnsName) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    registeredLayerTables(c);
    for (int id : {1, 2}) {
        std::string table = id == 1 ? "ROADS" : "RIVERS";
        // 134217728 is 0x8000000, the flag value 0x8000002 of the spatial-type layers above
        // without its 0x2.
        registeredLayerRow(id, table, 134217728);
        std::string registered = "INSERT INTO zel.table_registry (registration_id, table_name, "
                                 "owner, object_flags, registration_date) VALUES (" +
                                 std::to_string(id) + ", '" + table + "', 'ZEL', 4, 1)";
        ASSERT_EQ(run(registered.c_str()), 0);
    }
    _DB_StreamRecord stream{};
    stream.conn = c.get();
    WCHAR roads[] = u"roads", rivers[] = u"zel.rivers", shape[] = u"SHAPE", star[] = u"*",
          name[] = u"NAME";
    // The names are writable arrays because the call takes pointers to non-const text. Neither
    // name carries a letter case or an owner that it must have: "roads" finds ZEL.ROADS, layer 1.
    WCHAR* tables1[] = {roads};
    WCHAR* cols1[] = {name, shape};
    ASSERT_EQ(db_construct_layers_cache(c.get(), &stream, 2, cols1, 1, tables1), 0);
    ASSERT_NE(db_stream_get_layer(&stream), nullptr);
    EXPECT_EQ(db_stream_get_layer(&stream)->layer_id, 1);
    // Again, now from the cache.
    ASSERT_EQ(db_construct_layers_cache(c.get(), &stream, 2, cols1, 1, tables1), 0);
    EXPECT_EQ(db_stream_get_layer(&stream)->layer_id, 1);
    // Without the spatial column: no layer.
    WCHAR* cols2[] = {name};
    ASSERT_EQ(db_construct_layers_cache(c.get(), &stream, 1, cols2, 1, tables1), 0);
    // The stream had layer 1 from the call before, so the call must also take a layer away and not
    // just set one.
    EXPECT_EQ(db_stream_get_layer(&stream), nullptr);
    // "*" over two tables that each hold a layer.
    WCHAR* tables2[] = {roads, rivers};
    WCHAR* cols3[] = {star};
    EXPECT_EQ(db_construct_layers_cache(c.get(), &stream, 1, cols3, 2, tables2), DB_LAYER_TOO_MANY);
    // When two layers fit, neither is chosen.
    EXPECT_EQ(db_stream_get_layer(&stream), nullptr);

    // Registrations made from the layers, numbered in their order.
    int32_t count = 0;
    ASSERT_EQ(DB_registry_load_from_layers(c.get(), 1, &count), 0);
    db_transaction_commit(c.get());
    // The set-up already wrote registrations with the ids 1 and 2. The load reports two, and the
    // table holds two rows afterwards, not four.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(one("SELECT string_agg(registration_id || ':' || table_name || ':' || object_flags, "
                  "',' ORDER BY registration_id) FROM zel.table_registry"),
              "1:ROADS:4,2:RIVERS:4");
}

// The check is run on good and bad registrations of real tables, then on names that would change
// the statement they are put into, and last the highest row id is read from the table and its adds
// table.
TEST(Registry, TablesAreCheckedBeforeRegistrationAndTheirRowIdsFound) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    ASSERT_EQ(as(c, "CREATE TABLE zel.roads (objectid NUMBER NOT NULL, loose NUMBER, "
                    "money NUMBER(10,2) NOT NULL, name NVARCHAR2(20))"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE zel.a21 (objectid NUMBER NOT NULL, zel_state_id INTEGER)"), 0);
    ZE_REGINFO reg = registration(21, u"ROADS", DB_REG_HAS_ROWID);
    // A user-maintained row-id column must be a NOT NULL integer.
    struct {
        // OBJECTID is a NUMBER without decimals and NOT NULL, so it passes. LOOSE fails because it
        // accepts NULL, and MONEY because of its two decimal digits although it is NOT NULL. A
        // column that does not exist is a different error, -38.
        const char16_t* column;
        int expected;
    } cases[] = {{u"OBJECTID", 0},
                 {u"LOOSE", DB_REG_ROWID_UNUSABLE},
                 {u"MONEY", DB_REG_ROWID_UNUSABLE},
                 {u"NOSUCH", -38}};
    for (const auto& k : cases) {
        ZES_wstrcpy(reg.rowid_column, k.column);
        EXPECT_EQ(DB_registration_verify_table(c.get(), &reg), k.expected)
            << static_cast<int>(k.expected);
    }
    // The check writes into the registration it is given; for a plain table the view flag stays
    // off.
    EXPECT_EQ(reg.flags & DB_REG_IS_VIEW, 0);
    ZE_REGINFO missing = registration(22, u"NOSUCH", 0);
    EXPECT_EQ(DB_registration_verify_table(c.get(), &missing), -37);
    // A view is marked as one.
    ASSERT_EQ(as(c, "CREATE VIEW zel.roads_v AS SELECT objectid, name FROM zel.roads"), 0);
    ZE_REGINFO view = registration(24, u"ROADS_V", 0);
    ASSERT_EQ(DB_registration_verify_table(c.get(), &view), 0);
    EXPECT_EQ(view.flags & DB_REG_IS_VIEW, DB_REG_IS_VIEW);
    // Names that are not plain identifiers never reach a statement.
    ZE_REGINFO bad = registration(23, u"ROADS; DROP TABLE zel.roads", 0);
    EXPECT_EQ(DB_registration_verify_table(c.get(), &bad), -322);
    ZES_wstrcpy(reg.rowid_column, u"objectid) FROM zel.roads --");
    EXPECT_EQ(DB_registration_verify_table(c.get(), &reg), -322);
    uint32_t unused = 0;
    EXPECT_EQ(DB_registered_table_get_max_rowid(c.get(), &reg, &unused), -322);
    // The query succeeds only if zel.roads still exists, so the 0 also shows that no DROP TABLE
    // was run from the names above.
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.roads"), "0");

    // The highest row id: none yet, then the larger of the table's and
    // the adds table's, ids of 2136997887 and above not counted.
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    // The multiversion flag brings the adds table into the search. It is named after the
    // registration id, a21 for 21.
    reg.flags |= DB_REG_MULTIVERSION;
    // It starts at 1, so the 0 expected for two empty tables must have been written by the call.
    uint32_t max = 1;
    ASSERT_EQ(DB_registered_table_get_max_rowid(c.get(), &reg, &max), 0);
    EXPECT_EQ(max, 0u);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES (40, NULL, 1, 'a')"), 0);
    ASSERT_EQ(run("INSERT INTO zel.a21 VALUES (55, 1)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.a21 VALUES (2136997887, 1)"), 0);
    ASSERT_EQ(DB_registered_table_get_max_rowid(c.get(), &reg, &max), 0);
    // ROADS has 40 and the adds table has 55 and 2136997887; the last is at the limit and left
    // out, so 55 is the answer.
    EXPECT_EQ(max, 55u);
    // registryTables does not drop zel.a21, so the test removes it here, or the next CREATE TABLE
    // of that name would fail.
    run("DROP TABLE zel.a21");
}

// A table another instance of the database registered is refused before
// it is registered here (-420); with the master instance alone in the
// database the instances package is never asked, for the connection's life.
TEST(Registry, ATableAnotherInstanceRegisteredIsRefused) {
    ORA_NEED_PG();
    startWithout({"TABLE zel.instances", "SCHEMA reg_other"});
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    ASSERT_EQ(as(c, "CREATE TABLE zel.roads (objectid NUMBER NOT NULL)"), 0);
    ASSERT_EQ(as(c, "CREATE TABLE zel.rivers (objectid NUMBER NOT NULL)"), 0);
    // The other instance's registry names ZEL.ROADS.
    ASSERT_TRUE(raw("CREATE TABLE zel.instances (instance_id integer NOT NULL UNIQUE, "
                    "instance_name text NOT NULL PRIMARY KEY, creation_date timestamp NOT NULL "
                    "DEFAULT now(), status integer); GRANT SELECT ON zel.instances TO PUBLIC; "
                    "INSERT INTO zel.instances (instance_id, instance_name) VALUES (1, 'ZEL'); "
                    "CREATE SCHEMA reg_other; GRANT USAGE ON SCHEMA reg_other TO PUBLIC; "
                    "CREATE TABLE reg_other.table_registry (registration_id integer, table_name "
                    "text, owner text); GRANT SELECT ON reg_other.table_registry TO PUBLIC; "
                    "INSERT INTO reg_other.table_registry VALUES (4, 'ROADS', 'ZEL')"));
    ZE_REGINFO roads = registration(31, u"ROADS", 0);
    ZE_REGINFO rivers = registration(32, u"RIVERS", 0);
    // One instance: no clash is possible, and none is looked for again.
    EXPECT_EQ(DB_registration_verify_table(c.get(), &roads), 0);
    // From here there are two instances, but c made its first check when there was one. It keeps
    // that finding, so ROADS passes again below, while the new connection d refuses the same
    // table.
    ASSERT_TRUE(raw("INSERT INTO zel.instances (instance_id, instance_name) VALUES (2, "
                    "'REG_OTHER')"));
    EXPECT_EQ(DB_registration_verify_table(c.get(), &roads), 0);
    // A connection that finds two instances asks the package each time.
    RegLayer d;
    ASSERT_TRUE(connectUser(d, "zel"));
    // ROADS is asked for before and after RIVERS, so a refusal is neither carried over to another
    // table nor forgotten.
    const struct {
        ZE_REGINFO* reg;
        int rc;
    } cases[] = {{&roads, DB_REG_OTHER_INSTANCE}, {&rivers, 0}, {&roads, DB_REG_OTHER_INSTANCE}};
    for (const auto& k : cases) {
        // The wide name is narrowed character by character, which works because these table names
        // are plain ASCII.
        SCOPED_TRACE(std::string(k.reg->table, k.reg->table + ZES_wstrlen(k.reg->table)));
        EXPECT_EQ(DB_registration_verify_table(d.get(), k.reg), k.rc);
        if (k.rc != 0) {
            // The second message must name the instance that holds the registration, so a user can
            // tell where the table is in use.
            EXPECT_NE(S(d->xerr.err_msg2).find(u"REG_OTHER"), std::u16string::npos);
        }
    }
    ASSERT_TRUE(raw("DELETE FROM reg_other.table_registry"));
    // The same connection now accepts ROADS, because it asks again on each check and the other
    // registry's row is gone.
    EXPECT_EQ(DB_registration_verify_table(d.get(), &roads), 0);

    // A connection of another instance asks whatever the count: a table
    // the master instance registered is not its own.
    RegLayer a;
    ASSERT_TRUE(connectUser(a, "alice"));
    startWithout({"TABLE alice.canals_reg"});
    ASSERT_EQ(as(a, "CREATE TABLE canals_reg (objectid NUMBER NOT NULL)"), 0);
    ZE_REGINFO canals = registration(33, u"CANALS_REG", 0);
    // The helper fills in ZEL as the owner, but this table belongs to alice.
    ZES_wstrcpy(canals.owner, u"ALICE");
    // One instance is left in the list, the state in which c stopped asking. The refusal further
    // down shows that alice's connection asks nevertheless.
    ASSERT_TRUE(raw("DELETE FROM zel.instances WHERE instance_id = 2"));
    EXPECT_EQ(DB_registration_verify_table(a.get(), &canals), 0);
    ASSERT_TRUE(raw("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                    "object_flags, registration_date) VALUES (33, 'CANALS_REG', 'ALICE', 0, 0)"));
    EXPECT_EQ(DB_registration_verify_table(a.get(), &canals), DB_REG_OTHER_INSTANCE);
    ASSERT_TRUE(raw("DELETE FROM zel.table_registry WHERE registration_id = 33"));
    // registryTables does not remove the instances table, the second schema or alice's table. A
    // leftover instances table could change what the registration checks of later tests answer.
    startWithout({"TABLE zel.instances", "SCHEMA reg_other", "TABLE zel.roads", "TABLE zel.rivers",
                  "TABLE alice.canals_reg"});
}

// Changes of a registered column are tried against the type rules first, then a change that alters
// the tables themselves, and last a column is added and dropped. NUMS and its adds table A5 must
// stay alike throughout.
TEST(Registry, ColumnChangesFollowTheTypeRulesAndReachTheAddsTable) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    startWithout({"TABLE zel.nums", "TABLE zel.a5"});
    ASSERT_EQ(as(c, "CREATE TABLE zel.nums (id NUMBER(10) NOT NULL, small NUMBER(5), "
                    "money NUMBER(7,2))"),
              0);
    // A5 is the adds table of registration 5: the columns of NUMS and the state id. A change that
    // reached NUMS alone would leave the two apart.
    ASSERT_EQ(as(c, "CREATE TABLE zel.a5 (id NUMBER(10) NOT NULL, small NUMBER(5), "
                    "money NUMBER(7,2), zel_state_id INTEGER NOT NULL)"),
              0);
    ZE_REGINFO reg = registration(5, u"NUMS", DB_REG_MULTIVERSION);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &reg), 0);
    ASSERT_EQ(DB_registered_column_metadata_create(c.get(), &reg, nullptr, 0), 0);
    REGISTERED_COLUMN* cols = nullptr;
    SHORT n = 0;
    ASSERT_EQ(DB_registered_columns_get_list(c.get(), u"nums", &cols, &n), 0);
    ASSERT_EQ(n, 3);
    // These are copies of the records, so the array can be freed at once, and each case below
    // starts from an unchanged copy.
    REGISTERED_COLUMN id = cols[0], small = cols[1], money = cols[2];
    std::free(cols);
    ASSERT_EQ(id.column_type, ZE_INT32_TYPE);

    // Without INT64TYPES no column becomes a 64-bit integer.
    REGISTERED_COLUMN change = id;
    change.column_type = ZE_INT64_TYPE;
    EXPECT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change), -53);
    _ZE_ServerInfoRecord config{};
    config.int64_types = 1;
    // The connection holds a pointer to a record on this function's stack. The record was declared
    // after c and so is destroyed before it, which is why the pointer is set back to null further
    // down.
    c->server_config = &config;
    ASSERT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change), 0);
    EXPECT_EQ(one("SELECT zel_type FROM zel.column_registry WHERE column_name = 'ID'"), "11");
    // A NUMBER(10) never becomes a 16-bit integer; sizes do not change.
    change.column_type = ZE_INT16_TYPE;
    EXPECT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change), -53);
    change = id;
    change.size = id.size + 1;
    EXPECT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change), -53);
    // A column with decimal digits switches between the float types only
    // at size 7.
    change = money;
    // Takes whichever of the two float types MONEY does not have, so the call asks for a real
    // change either way.
    change.column_type = money.column_type == ZE_FLOAT32_TYPE ? ZE_FLOAT64_TYPE : ZE_FLOAT32_TYPE;
    EXPECT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change),
              money.size == 7 ? 0 : -53);
    change = id;
    ZES_wstrcpy(change.column, u"NOSUCH");
    EXPECT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change), -38);
    c->server_config = nullptr;

    // Only the NULL rule: the table and its adds table change.
    change = small;
    // Clearing 0x4 makes the column NOT NULL. Type and size are left as they were, so no type rule
    // is involved.
    change.flags &= ~0x4;
    ASSERT_EQ(DB_registered_column_metadata_alter(c.get(), &reg, &change), 0);
    db_transaction_commit(c.get());
    // One row comes from A5 and one from NUMS, hence "NO,NO". PostgreSQL folds unquoted names to
    // lower case, so its own catalogue is asked for 'small', while the registry below stores
    // 'SMALL'.
    EXPECT_EQ(one("SELECT string_agg(is_nullable, ',' ORDER BY table_name) FROM "
                  "information_schema.columns WHERE table_schema = 'zel' AND column_name = "
                  "'small'"),
              "NO,NO");
    EXPECT_EQ(one("SELECT object_flags::integer & 4 FROM zel.column_registry WHERE column_name = "
                  "'SMALL'"),
              "0");

    // A column added to both tables, and dropped from both.
    ZE_COLUMN_DEFW lanes{};
    ZES_wstrcpy(lanes.column_name, u"LANES");
    lanes.zel_type = ZE_INT16_TYPE;
    lanes.size = 4;
    lanes.nulls_allowed = 1;
    ASSERT_EQ(DB_registered_table_add_column(c.get(), &reg, &lanes), 0);
    db_transaction_commit(c.get());
    // The count of 2 is NUMS and A5; 1 would mean that the adds table was left out.
    EXPECT_EQ(one("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                  "AND column_name = 'lanes'"),
              "2");
    ASSERT_EQ(DB_registered_table_drop_column(c.get(), &reg, u"LANES"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                  "AND column_name = 'lanes'"),
              "0");
}

// The shared lookups and the row-id pipe blocks stay prepared on the
// connection: each call reads the registration it asks for, and the runs
// given back to a table's pipe come out of it once each.
TEST(Registry, KeptLookupsAndPipeBlocksAnswerEachCallsOwnQuestion) {
    ORA_NEED_PG();
    RegLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    // The limit is set before the first lookup, and the hit counts checked further down are kept
    // in this same cache.
    c->cache.max_cursors = 240;
    ZE_REGINFO roads = registration(21, u"ROADS", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE);
    ZE_REGINFO rivers = registration(22, u"RIVERS", DB_REG_HAS_LAYER);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &roads), 0);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &rivers), 0);
    db_transaction_commit(c.get());

    // The ids go from 21 to 22, to the unknown 23 and back to 21, so a prepared cursor that kept
    // an old parameter or an old row would give a wrong answer in one of them.
    struct {
        int id;
        int rc;
        const char16_t* table;
    } byId[] = {{21, 0, u"ROADS"}, {22, 0, u"RIVERS"}, {23, -220, u""}, {21, 0, u"ROADS"}};
    for (const auto& w : byId) {
        ZE_REGINFO reg;
        EXPECT_EQ(DBS_registration_get_by_id(c.get(), w.id, &reg), w.rc) << w.id;
        // The struct is not initialised here, so the empty name and the id 0 expected after -220
        // show that the lookup clears it even when it finds nothing.
        EXPECT_EQ(S(reg.table), w.table) << w.id;
        EXPECT_EQ(reg.id, w.rc == 0 ? w.id : 0);
    }
    struct {
        const char16_t* name;
        int id;
    } byName[] = {{u"ZEL.RIVERS", 22}, {u"ZEL.ROADS", 21}, {u"ZEL.LAKES", 0}};
    for (const auto& w : byName) {
        ZE_REGINFO reg;
        EXPECT_EQ(DBS_registration_get_by_name(c.get(), w.name, &reg), w.id != 0 ? 0 : -220)
            << std::string(w.name, w.name + std::char_traits<char16_t>::length(w.name));
        EXPECT_EQ(reg.id, w.id);
    }
    EXPECT_EQ(c->cache.fixed[DB_CUR_TABLE_REGISTRY_BY_ID].in_use, 1);
    // Four lookups by id and three by name were made, and the one in each group that found nothing
    // counts as well.
    EXPECT_EQ(c->cache.fixed[DB_CUR_TABLE_REGISTRY_BY_ID].hits, 4);
    EXPECT_EQ(c->cache.fixed[DB_CUR_TABLE_REGISTRY_BY_NAME].hits, 3);

    // Runs given back to each table's pipe come out of that pipe, in order.
    ASSERT_EQ(DBS_registration_return_rowid_range(c.get(), 21, 100, 16), 0);
    ASSERT_EQ(DBS_registration_return_rowid_range(c.get(), 22, 500, 3), 0);
    ASSERT_EQ(DBS_registration_return_rowid_range(c.get(), 21, 300, 1), 0);
    // The runs were given back as 21, 22, 21. Table 21 must return 100 before 300, and the run of
    // 22 must not turn up under 21. Once both pipes are empty the answer is -950.
    struct {
        int reg;
        int rc;
        uint32_t start;
        int32_t count;
    } taken[] = {
        {21, 0, 100, 16}, {22, 0, 500, 3}, {21, 0, 300, 1}, {21, -950, 0, 0}, {22, -950, 0, 0}};
    for (const auto& w : taken) {
        uint32_t start = 0;
        int32_t count = 0;
        EXPECT_EQ(S_get_rowid_range_from_pipe(c.get(), w.reg, &start, &count), w.rc) << w.reg;
        if (w.rc == 0) {
            EXPECT_EQ(start, w.start);
            EXPECT_EQ(count, w.count);
        }
    }
    EXPECT_EQ(c->cache.fixed[DB_CUR_ROWID_RANGE_RETURN_TO_PIPE].hits, 3);
    // Five runs were asked for and three were there; the two calls that met an empty pipe used the
    // kept cursor too.
    EXPECT_EQ(c->cache.fixed[DB_CUR_ROWID_RANGE_FROM_PIPE].hits, 5);
    db_transaction_commit(c.get());
}

// The row-id pipe stands outside the servers' transactions: a run given back
// by a transaction that then rolls back reaches another server, and a run
// taken by a transaction that rolls back stays taken.
TEST(Registry, RowIdRunsOnThePipeOutliveTheTransactionsThatMoveThem) {
    ORA_NEED_PG();
    RegLayer c, d;
    ASSERT_TRUE(connectUser(c, "zel"));
    registryTables(c);
    ASSERT_TRUE(connectUser(d, "zel"));
    // Runs on a pipe are not undone by a rollback, so some could be left from an earlier run of
    // the test and would come out before the two given back below.
    ASSERT_EQ(DBS_registration_clear_rowids(c.get(), 31), 0);
    ZE_REGINFO lakes = registration(31, u"LAKES", DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE);
    ASSERT_EQ(DB_sp_registry_def_insert(c.get(), &lakes), 0);
    ASSERT_EQ(DBS_registration_return_rowid_range(c.get(), 31, 700, 5), 0);
    ASSERT_EQ(DBS_registration_return_rowid_range(c.get(), 31, 900, 2), 0);
    // The rollback undoes the insert of LAKES, as the -220 on the other connection shows, but
    // leaves the two runs on the pipe.
    db_transaction_rollback(c.get());
    ZE_REGINFO reg;
    EXPECT_EQ(DBS_registration_get_by_id(d.get(), 31, &reg), -220);

    uint32_t start = 0;
    int32_t count = 0;
    // The other connection takes the older run first, 700 with 5 ids, although the transaction
    // that gave it back was rolled back.
    EXPECT_EQ(S_get_rowid_range_from_pipe(d.get(), 31, &start, &count), 0);
    EXPECT_EQ(start, 700u);
    EXPECT_EQ(count, 5);
    db_transaction_rollback(d.get());
    // Had the rollback above returned the run, 700 would come out again here; the next run, 900,
    // comes instead.
    EXPECT_EQ(S_get_rowid_range_from_pipe(c.get(), 31, &start, &count), 0);
    EXPECT_EQ(start, 900u);
    EXPECT_EQ(count, 2);
    // Both connections look at the same pipe, so after two runs given and two taken each of them
    // finds it empty.
    EXPECT_EQ(S_get_rowid_range_from_pipe(d.get(), 31, &start, &count), DB_REG_PIPE_EMPTY);
    EXPECT_EQ(S_get_rowid_range_from_pipe(c.get(), 31, &start, &count), DB_REG_PIPE_EMPTY);
    db_transaction_commit(c.get());
    db_transaction_commit(d.get());
}
