// Tables through the layer: column description and type mapping, creation
// and description, listing, permissions and grants.

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "InstanceTestEnv.h"
#include "dbcoldesc.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbtable_io.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "dbadm_util.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dbget_layer.h"
#include "dbinstance_list.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbs_upgrade.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zelschema.h"

namespace {

// Zeroes the whole record first, so each field a caller does not name reads as 0 or as an empty
// string. The column is always COL and always nullable, and the first map test checks both in its
// results. The names are copied with no length check, so the schema and type name passed in have
// to fit the record's arrays.
DB_COLUMN_PARAMS describedColumn(uint16_t type, int16_t precision, int16_t scale, uint16_t size = 0,
                                 uint8_t form = 1, const char16_t* schema = u"",
                                 const char16_t* type_name = u"") {
    DB_COLUMN_PARAMS p;
    std::memset(&p, 0, sizeof p);
    p.type = type;
    p.precision = precision;
    p.scale = scale;
    p.size = size;
    p.charset_form = form;
    p.nullable = 1;
    std::u16string n = u"COL";
    // memcpy counts bytes, so the length is scaled by the width of char16_t, and the added one
    // carries the terminator along: COL takes 8 bytes. The two copies below work the same way, and
    // an empty name copies only its terminator.
    std::memcpy(p.name, n.c_str(), sizeof(char16_t) * (n.size() + 1));
    std::memcpy(p.schema_name, schema, sizeof(char16_t) * (std::u16string(schema).size() + 1));
    std::memcpy(p.type_name, type_name, sizeof(char16_t) * (std::u16string(type_name).size() + 1));
    return p;
}

} // namespace

// The map of a described Oracle column to the engine's type, size, digits
// and fetch plan, including the two server switches.
TEST(ColumnTypeMap, DescribedOracleTypesMapToEngineColumnsAndFetchPlans) {
    // Each row gives the described column and the two switches, then the expected return code,
    // engine column (type, size, digits) and fetch plan (bytes, oci). Strings fetch one more than
    // their size: VARCHAR2(40) gives 41, while 40 bytes of NVARCHAR2 count as 20 characters and
    // give 21. A row with a nonzero rc keeps zeros in the last five fields, and those are not
    // compared.
    struct Case {
        const char* what;
        DB_COLUMN_PARAMS p;
        int int64types, precision10;
        int rc;
        int32_t type, size;
        int16_t digits;
        int32_t bytes, oci;
    } cases[] = {
        {"VARCHAR2(40)", describedColumn(1, 0, 0, 40), 0, 0, 0, ZE_STRING_TYPE, 40, 0, 41, 5},
        {"NVARCHAR2 of 40 bytes", describedColumn(1, 0, 0, 40, 2), 0, 0, 0, ZE_NSTRING_TYPE, 20, 0,
         21, 5},
        {"CHAR(38)", describedColumn(96, 0, 0, 38), 0, 0, 0, ZE_STRING_TYPE, 38, 0, 39, 5},
        {"NUMBER", describedColumn(2, 0, -127), 0, 0, 0, ZE_FLOAT64_TYPE, 38, 10, 8, 4},
        {"NUMBER(0,0)", describedColumn(2, 0, 0), 0, 0, 0, ZE_FLOAT64_TYPE, 38, 10, 8, 4},
        {"NUMBER(4)", describedColumn(2, 4, 0), 0, 0, 0, ZE_INT16_TYPE, 4, 0, 2, 3},
        {"NUMBER(5)", describedColumn(2, 5, 0), 0, 0, 0, ZE_INT32_TYPE, 5, 0, 4, 3},
        {"NUMBER(10)", describedColumn(2, 10, 0), 0, 0, 0, ZE_INT32_TYPE, 10, 0, 4, 3},
        {"NUMBER(10) INT64TYPES", describedColumn(2, 10, 0), 1, 0, 0, ZE_INT32_TYPE, 10, 0, 4, 3},
        {"NUMBER(10) PRECISION10", describedColumn(2, 10, 0), 0, 1, 0, ZE_FLOAT64_TYPE, 10, 0, 24,
         6},
        {"NUMBER(10) both", describedColumn(2, 10, 0), 1, 1, 0, ZE_INT64_TYPE, 10, 0, 24, 6},
        {"NUMBER(38)", describedColumn(2, 38, 0), 0, 1, 0, ZE_INT32_TYPE, 10, 0, 4, 3},
        {"NUMBER(18)", describedColumn(2, 18, 0), 1, 0, 0, ZE_INT64_TYPE, 18, 0, 24, 6},
        {"NUMBER(19)", describedColumn(2, 19, 0), 1, 0, 0, ZE_FLOAT64_TYPE, 19, 0, 8, 4},
        {"NUMBER(6,2)", describedColumn(2, 6, 2), 0, 0, 0, ZE_FLOAT32_TYPE, 6, 2, 4, 4},
        {"NUMBER(15,4)", describedColumn(2, 15, 4), 0, 0, 0, ZE_FLOAT64_TYPE, 15, 4, 8, 4},
        {"FLOAT(126)", describedColumn(2, 126, -127), 0, 0, 0, ZE_FLOAT64_TYPE, 38, 0, 8, 4},
        {"FLOAT(22)", describedColumn(2, 22, -127), 0, 0, 0, ZE_FLOAT32_TYPE, 7, 0, 4, 4},
        {"ROWID", describedColumn(11, 0, 0), 0, 0, 0, ZE_STRING_TYPE, 19, 0, 19, 5},
        {"DATE", describedColumn(12, 0, 0, 7), 0, 0, 0, ZE_DATE_TYPE, 0, 0, 7, 12},
        {"LONG RAW", describedColumn(24, 0, 0), 0, 0, 0, ZE_BLOB_TYPE, 2147483647, 0, 60000, 24},
        {"CLOB", describedColumn(112, 0, 0, 4000), 0, 0, 0, ZE_CLOB_TYPE, 2147483647, 0, 60000,
         112},
        {"NCLOB", describedColumn(112, 0, 0, 4000, 2), 0, 0, 0, ZE_NCLOB_TYPE, 2147483647, 0, 60000,
         112},
        {"BLOB", describedColumn(113, 0, 0, 4000), 0, 0, 0, ZE_BLOB_TYPE, 2147483647, 0, 60000,
         113},
        {"SDO_GEOMETRY", describedColumn(108, 0, 0, 1, 1, u"MDSYS", u"SDO_GEOMETRY"), 0, 0, 0,
         ZE_SHAPE_TYPE, 1, 0, 1, 108},
        {"ST_GEOMETRY", describedColumn(108, 0, 0, 1, 1, u"zel", u"st_geometry"), 0, 0, 0,
         ZE_SHAPE_TYPE, 1, 0, 1, 108},
        {"SDO_GEORASTER", describedColumn(108, 0, 0, 1, 1, u"mdsys", u"sdo_georaster"), 0, 0, 0,
         ZE_RASTER_TYPE, 1, 0, 1, 108},
        {"another named type", describedColumn(108, 0, 0, 1, 1, u"MDSYS", u"SDO_POINT_TYPE"), 0, 0,
         -53, 0, 0, 0, 0, 0},
        {"LONG", describedColumn(8, 0, 0), 0, 0, -55, 0, 0, 0, 0, 0},
    };
    // The connection is a zeroed record and not an open one, so the map can work only from the
    // described column and these settings. The ST_GEOMETRY row names its schema as zel in lower
    // case while the owner here is ZEL, and it still expects a shape.
    _DB_ConnectionRecord conn;
    std::memset(&conn, 0, sizeof conn);
    std::memcpy(conn.stgeom_owner, u"ZEL", sizeof(u"ZEL"));
    _ZE_ServerInfoRecord config;
    std::memset(&config, 0, sizeof config);
    // The connection holds a pointer to the local config, so the int64_types set for each row
    // below is seen without linking it again.
    conn.server_config = &config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two switches only work together. NUMBER(10) stays a 32-bit integer with neither and
        // with int64_types alone. With precision10 alone it becomes a FLOAT64 column that is still
        // fetched by the 24-byte plan of type 6, and with both it becomes INT64 on that same plan.
        // Both are set for every row, so none inherits the switches of the row before.
        config.int64_types = c.int64types;
        conn.precision10 = c.precision10;
        ZE_COLUMN_DEFW def;
        std::memset(&def, 0, sizeof def);
        // A marker value that no mapping yields here: the map has to leave the row-id kind alone,
        // and the check below expects the 7 again.
        def.row_id_type = 7;
        // Neither output can be -1 in an accepted row, so a plan the map failed to write shows up
        // as a mismatch.
        int32_t bytes = -1, oci = -1;
        // A wrong return code ends the test here, because the definition would mean nothing after
        // it. The trace set above names the row that failed.
        ASSERT_EQ(db_map_dbms_to_zel_type(&conn, &c.p, &def, &bytes, &oci), c.rc);
        // After a refusal only the code counts: a named type that is neither shape nor raster
        // gives -53, and a LONG gives -55.
        if (c.rc != 0)
            continue;
        EXPECT_EQ(def.zel_type, c.type);
        EXPECT_EQ(def.size, c.size);
        EXPECT_EQ(def.decimal_digits, c.digits);
        EXPECT_EQ(def.nulls_allowed, 1);
        EXPECT_EQ(def.row_id_type, 7); // left as it was
        EXPECT_EQ(std::u16string(def.column_name), u"COL");
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(oci, c.oci);
    }
}

// The reverse map of registered columns, the pseudo columns of shapes and
// the row-id and state-id columns.
TEST(ColumnTypeMap, RegisteredTypesPseudoColumnsAndRowIds) {
    // The flags choose the plan where one engine type can be stored in several ways. A BLOB with
    // 0x8 is read as type 24 and with 0x10 as 113. A shape with 0x8000 or 0x20000 is an object of
    // type 108 with no fixed size, and without them a 4-byte integer. Sizes for text include one
    // extra unit, so a UUID of 38 gives 39. Types 0 and 16 are refused with -53.
    struct Case {
        int32_t type, size, flags;
        int rc;
        int32_t bytes, oci;
    } cases[] = {
        {ZE_INT16_TYPE, 4, 0, 0, 2, 3},
        {ZE_INT32_TYPE, 10, 0, 0, 4, 3},
        {ZE_XML_TYPE, 10, 0, 0, 4, 3},
        {ZE_FLOAT32_TYPE, 6, 0, 0, 4, 4},
        {ZE_FLOAT64_TYPE, 15, 0, 0, 8, 4},
        {ZE_STRING_TYPE, 40, 0, 0, 41, 5},
        {ZE_NSTRING_TYPE, 20, 0, 0, 21, 5},
        {ZE_BLOB_TYPE, 0, 0x8, 0, 60000, 24},
        {ZE_BLOB_TYPE, 0, 0x10, 0, 60000, 113},
        {ZE_DATE_TYPE, 0, 0, 0, 7, 12},
        {ZE_SHAPE_TYPE, 0, 0x8000, 0, 0, 108},
        {ZE_SHAPE_TYPE, 0, 0x20000, 0, 0, 108},
        {ZE_SHAPE_TYPE, 0, 0, 0, 4, 3},
        {ZE_RASTER_TYPE, 0, 0x10000000, 0, 0, 108},
        {ZE_RASTER_TYPE, 0, 0, 0, 4, 3},
        {ZE_INT64_TYPE, 19, 0, 0, 24, 6},
        {ZE_UUID_TYPE, 38, 0, 0, 39, 5},
        {ZE_CLOB_TYPE, 0, 0, 0, 60000, 112},
        {ZE_NCLOB_TYPE, 0, 0, 0, 60000, 112},
        {0, 0, 0, -53, 0, 0},
        {16, 0, 0, -53, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace shows the type alone, so rows that share one, such as the three shape rows,
        // have to be told apart by the expected values in the failure message.
        SCOPED_TRACE(c.type);
        int32_t bytes = 0, oci = 0;
        ASSERT_EQ(db_map_dbtype_and_dbsize(c.type, c.size, c.flags, &bytes, &oci), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(oci, c.oci);
        }
    }

    // The names come in mixed case on purpose, since the lookup has to ignore case. The Z and
    // measure columns (EMINZ, Max_Measure) may be null, while area, length, the X and Y extent and
    // the integer columns may not.
    struct Pseudo {
        const char16_t* name;
        int32_t type, size, nulls, bytes, oci;
    } pseudo[] = {
        {u"area", ZE_FLOAT64_TYPE, 19, 0, 8, 4},        {u"LEN", ZE_FLOAT64_TYPE, 19, 0, 8, 4},
        {u"EMAXY", ZE_FLOAT64_TYPE, 19, 0, 8, 4},       {u"EMINZ", ZE_FLOAT64_TYPE, 19, 1, 8, 4},
        {u"Max_Measure", ZE_FLOAT64_TYPE, 19, 1, 8, 4}, {u"FID", ZE_INT32_TYPE, 10, 0, 4, 3},
        {u"NUMOFPTS", ZE_INT32_TYPE, 10, 0, 4, 3},      {u"ENTITY", ZE_INT32_TYPE, 10, 0, 4, 3},
    };
    _DB_DescribeListRecord describe;
    std::memset(&describe, 0, sizeof describe);
    // Position 0 is a real column, so -1 stands for a column not seen yet. The loop below
    // describes area at 0 and LEN at 1, and the two checks after it expect exactly those values.
    describe.positions[0] = describe.positions[1] = -1;
    // The bound repeats the number of rows in pseudo and has to change with them. The index also
    // serves as the column's position in the select list, which is what the describe call records
    // for area and length.
    for (int i = 0; i < 8; ++i) {
        const Pseudo& p = pseudo[i];
        ZE_COLUMN_DEFW def;
        std::memset(&def, 0, sizeof def);
        ASSERT_EQ(db_describe_pseudo_shape_columns(&describe, p.name, i, &def), 0);
        EXPECT_EQ(def.zel_type, p.type);
        EXPECT_EQ(def.size, p.size);
        EXPECT_EQ(def.nulls_allowed, p.nulls);
        EXPECT_EQ(def.row_id_type, 3);
        int32_t bytes = 0, oci = 0;
        // The fetch plan is asked for by name alone, through a second call, and it has to agree
        // with the type just described: 8 bytes as type 4 for FLOAT64, 4 bytes as type 3 for
        // INT32.
        ASSERT_EQ(db_pseudo_shape_column_plan(p.name, &bytes, &oci), 0);
        EXPECT_EQ(bytes, p.bytes);
        EXPECT_EQ(oci, p.oci);
    }
    EXPECT_EQ(describe.positions[0], 0); // AREA
    EXPECT_EQ(describe.positions[1], 1); // LEN
    ZE_COLUMN_DEFW def;
    // A known name with something added is not a pseudo column: the whole name must match, and the
    // answer is then -1.
    EXPECT_EQ(db_describe_pseudo_shape_columns(&describe, u"AREA2", 9, &def), -1);

    // Capitals, lower case and a delimited spelling must all be recognised as the engine's own
    // columns. Nullability is set to 1 beforehand, so the 0 expected afterwards shows that the
    // call really cleared it.
    for (const char16_t* name : {u"ZE_ROW_ID", u"zel_state_id", u"\"ZE_ROW_ID\""}) {
        std::memset(&def, 0, sizeof def);
        def.nulls_allowed = 1;
        int32_t bytes = 0, oci = 0;
        db_set_zel_col_info(nullptr, name, &def, &bytes, &oci);
        EXPECT_EQ(def.zel_type, ZE_INT32_TYPE);
        EXPECT_EQ(def.size, 10);
        EXPECT_EQ(def.nulls_allowed, 0);
        EXPECT_EQ(bytes, 4);
        EXPECT_EQ(oci, 3);
    }
    std::memset(&def, 0, sizeof def);
    // One character more than the row-id name leaves the definition at zero. The plan outputs are
    // null here, which the call has to accept for a column that is not its own.
    db_set_zel_col_info(nullptr, u"ZE_ROW_ID2", &def, nullptr, nullptr);
    EXPECT_EQ(def.zel_type, 0);

    // Quotes and case do not count when names are compared, but length does, so ROAD and ROADS
    // differ. The attribute check below adds one exception: two empty names are equal and still
    // give 0.
    EXPECT_EQ(db_compare_names(nullptr, u"\"Roads\"", u"ROADS"), 0);
    EXPECT_NE(db_compare_names(nullptr, u"ROAD", u"ROADS"), 0);
    EXPECT_EQ(db_column_is_shape_attribute(nullptr, u"area", u"AREA"), 1);
    EXPECT_EQ(db_column_is_shape_attribute(nullptr, u"AREAS", u"AREA"), 0);
    EXPECT_EQ(db_column_is_shape_attribute(nullptr, u"", u""), 0);
}

// ---- Creation and description ----------------------------------------------------------------

namespace {

// A size and digits of 0 ask the create for its default of that type; INT16, for example, becomes
// NUMBER(4,0). The row-id kind 3 is what a describe without a registration returns for an ordinary
// column. The name is copied unchecked, so callers keep it within the column_name array.
ZE_COLUMN_DEFW tableColumn(const char16_t* name, int32_t type, int32_t size = 0, int16_t digits = 0,
                           int nulls = 1) {
    ZE_COLUMN_DEFW d;
    std::memset(&d, 0, sizeof d);
    std::u16string n(name);
    std::memcpy(d.column_name, n.c_str(), sizeof(char16_t) * (n.size() + 1));
    d.zel_type = type;
    d.size = size;
    d.decimal_digits = digits;
    d.nulls_allowed = nulls;
    d.row_id_type = 3;
    return d;
}

// Narrows each UTF-16 unit to one char. That is right for the ASCII names, messages and SQL types
// used here, while other text would lose its upper bits.
std::string tableText(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// The layer connected as a role of the test cluster, its session user set as
// the instance open sets it.
bool connectTableRole(insttest::Layer& c, const char* role) {
    // When the connection fails nothing is copied, and the false return lets each test stop with
    // ASSERT_TRUE before it touches the layer.
    if (!insttest::connectAs(c, role))
        return false;
    // The user is taken from what the connection itself recorded and not from the role argument,
    // so session_user agrees with instance_owner in spelling and case.
    std::u16string user = c->instance_owner;
    std::memcpy(c->session_user, user.c_str(), sizeof(char16_t) * (user.size() + 1));
    return true;
}

// Frees what the connection keeps (statements, the instance scan, the
// privilege statement, other instances' registries) before it ends, as the
// instance close does.
struct KeptStatements {
    // Borrowed, not owned. Tests declare this guard after their Layer, because C++ destroys locals
    // in reverse order: the cleanup then runs while the connection is still open, and it also runs
    // when an ASSERT leaves the test early.
    _DB_ConnectionRecord* conn;
    ~KeptStatements() {
        db_cache_free(conn);
        DB_instance_scan_free(conn);
        db_get_access_info_clear(conn);
        DB_instance_registry_free(conn);
    }
};

int32_t tableCatalogCount(_DB_ConnectionRecord* c, const char16_t* owner, const char16_t* table) {
    // The start value of -1 keeps a failed count from looking like the 0 that callers take to mean
    // that no such table exists.
    int32_t n = -1;
    EXPECT_EQ(db_table_all_catalog_count(c, owner, table, &n), 0);
    return n;
}

} // namespace

// The create's type texts by type, size, digits, the string-type property
// and the keyword's UNICODE_STRING and ATTRIBUTE_BINARY.
TEST(TableCreate, TypeTextsFollowSizesKeywordsAndTheStringProperty) {
    // The string property asks for national types, but it takes effect only when national is also
    // 1: an unsized string is NVARCHAR2(255) with 1,1 and VARCHAR2(255) with 1,0. With the
    // property set, a string of 5000 turns into NCLOB or CLOB. A size out of range gives -56, so
    // INT16 takes 5 and not 6, and INT32 takes 10 and 38 but neither 4 nor 11. A type that has no
    // text gives -53.
    struct Case {
        ZE_COLUMN_DEFW def;
        int property, national;
        // The word configured for binary columns. Both long raw and LongRaw select that type, the
        // first being passed on as it was written and the second normalised to LONG RAW. Another
        // word, such as CLOB, falls back to BLOB, as does null.
        const char16_t* binary;
        int rc;
        const char16_t* text;
    } cases[] = {
        {tableColumn(u"A", ZE_INT16_TYPE), 0, 1, nullptr, 0, u" NUMBER(4,0)"},
        {tableColumn(u"A", ZE_INT16_TYPE, 5), 0, 1, nullptr, 0, u" NUMBER(5,0)"},
        {tableColumn(u"A", ZE_INT16_TYPE, 6), 0, 1, nullptr, -56, nullptr},
        {tableColumn(u"A", ZE_INT32_TYPE), 0, 1, nullptr, 0, u" INTEGER"},
        {tableColumn(u"A", ZE_INT32_TYPE, 10), 0, 1, nullptr, 0, u" NUMBER(10,0)"},
        {tableColumn(u"A", ZE_INT32_TYPE, 38, 2), 0, 1, nullptr, 0, u" NUMBER(38,2)"},
        {tableColumn(u"A", ZE_INT32_TYPE, 11), 0, 1, nullptr, -56, nullptr},
        {tableColumn(u"A", ZE_INT32_TYPE, 4), 0, 1, nullptr, -56, nullptr},
        {tableColumn(u"A", ZE_XML_TYPE), 0, 1, nullptr, 0, u" INTEGER"},
        {tableColumn(u"A", ZE_INT64_TYPE, 19), 0, 1, nullptr, 0, u" NUMBER(19,0)"},
        {tableColumn(u"A", ZE_INT64_TYPE, 20), 0, 1, nullptr, -56, nullptr},
        {tableColumn(u"A", ZE_FLOAT32_TYPE), 0, 1, nullptr, 0, u" NUMBER(6,2)"},
        {tableColumn(u"A", ZE_FLOAT32_TYPE, 7, 2), 0, 1, nullptr, 0, u" NUMBER(7,2)"},
        {tableColumn(u"A", ZE_FLOAT32_TYPE, 8, 2), 0, 1, nullptr, -56, nullptr},
        {tableColumn(u"A", ZE_FLOAT64_TYPE), 0, 1, nullptr, 0, u" NUMBER(15,4)"},
        {tableColumn(u"A", ZE_FLOAT64_TYPE, 20, 6), 0, 1, nullptr, 0, u" NUMBER(20,6)"},
        {tableColumn(u"A", ZE_FLOAT64_TYPE, 12), 0, 1, nullptr, 0, u" NUMBER(12)"},
        {tableColumn(u"A", ZE_FLOAT64_TYPE, 8), 0, 1, nullptr, -56, nullptr},
        {tableColumn(u"A", ZE_STRING_TYPE), 0, 1, nullptr, 0, u" VARCHAR2(255)"},
        {tableColumn(u"A", ZE_STRING_TYPE, 40), 0, 1, nullptr, 0, u" VARCHAR2(40)"},
        {tableColumn(u"A", ZE_STRING_TYPE), 1, 1, nullptr, 0, u" NVARCHAR2(255)"},
        {tableColumn(u"A", ZE_STRING_TYPE, 5000), 1, 1, nullptr, 0, u" NCLOB"},
        {tableColumn(u"A", ZE_STRING_TYPE), 1, 0, nullptr, 0, u" VARCHAR2(255)"},
        {tableColumn(u"A", ZE_STRING_TYPE, 5000), 1, 0, nullptr, 0, u" CLOB"},
        {tableColumn(u"A", ZE_NSTRING_TYPE, 20), 0, 1, nullptr, 0, u" NVARCHAR2(20)"},
        {tableColumn(u"A", ZE_BLOB_TYPE), 0, 1, nullptr, 0, u" BLOB"},
        {tableColumn(u"A", ZE_BLOB_TYPE), 0, 1, u"long raw", 0, u" long raw"},
        {tableColumn(u"A", ZE_BLOB_TYPE), 0, 1, u"LongRaw", 0, u" LONG RAW"},
        {tableColumn(u"A", ZE_BLOB_TYPE), 0, 1, u"CLOB", 0, u" BLOB"},
        {tableColumn(u"A", ZE_DATE_TYPE), 0, 1, nullptr, 0, u" DATE"},
        {tableColumn(u"A", ZE_UUID_TYPE), 0, 1, nullptr, 0, u" CHAR(38)"},
        {tableColumn(u"A", ZE_UUID_TYPE), 1, 1, nullptr, 0, u" NCHAR(38)"},
        {tableColumn(u"A", ZE_UUID_TYPE), 1, 0, nullptr, 0, u" CHAR(38)"},
        {tableColumn(u"A", ZE_CLOB_TYPE), 0, 1, nullptr, 0, u" CLOB"},
        {tableColumn(u"A", ZE_NCLOB_TYPE), 0, 1, nullptr, 0, u" NCLOB"},
        {tableColumn(u"A", ZE_SHAPE_TYPE), 0, 1, nullptr, -53, nullptr},
        {tableColumn(u"A", ZE_RASTER_TYPE), 0, 1, nullptr, -53, nullptr},
        {tableColumn(u"A", 0), 0, 1, nullptr, -53, nullptr},
        {tableColumn(u"A", 16), 0, 1, nullptr, -53, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.def.zel_type << " size " << c.def.size
                                        << " digits " << c.def.decimal_digits << " property "
                                        << c.property << " national " << c.national);
        // The question mark shows whether anything was written: a refused type must leave the
        // buffer as it was, so a caller never picks up half a type text.
        WCHAR out[64] = {u'?', 0};
        ASSERT_EQ(db_table_column_type_text(&c.def, c.property, c.national, c.binary, out, 64),
                  c.rc);
        // The expected texts start with a space because the create appends them straight after the
        // column name, as in ID INTEGER NOT NULL.
        if (c.rc == 0)
            EXPECT_EQ(tableText(out), tableText(c.text));
        else
            EXPECT_EQ(out[0], u'?'); // nothing written
    }
}

// A table of every column type the engine creates, described back through
// the dictionary: the types, sizes, digits and nullability the map gives for
// what the create made.
TEST(TableCreate, EveryColumnTypeDescribesBackAsCreated) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectTableRole(c, "alice"));
    KeptStatements kept{c.get()};
    _ZE_ServerInfoRecord config;
    std::memset(&config, 0, sizeof config);
    // With this switch on, the NUMBER(15,0) made for I64 reads back as a 64-bit integer. The
    // NUMBER(18) row of the map test shows the same rule.
    config.int64_types = 1;
    c->server_config = &config;
    // Clears what an earlier, interrupted run may have left. The result is ignored, since the
    // table is normally absent and the drop then fails.
    DB_table_drop(c.get(), u"EVERY_TYPE");

    // Pairs what is asked of the create with what the dictionary gives back, and the two differ
    // where a default or a conversion steps in. I32 asks for size 0, is made as INTEGER, is seen
    // by the database as a number of 38 digits, and comes back as INT32 with size 10. S_DEFAULT
    // comes back as 255, and U, stored as CHAR(38), as a plain string of 38.
    struct Col {
        ZE_COLUMN_DEFW create;
        int32_t type, size;
        int16_t digits;
    } cols[] = {
        {tableColumn(u"I16", ZE_INT16_TYPE, 0, 0, 0), ZE_INT16_TYPE, 4, 0},
        {tableColumn(u"I16_3", ZE_INT16_TYPE, 3), ZE_INT16_TYPE, 3, 0},
        {tableColumn(u"I32", ZE_INT32_TYPE, 0, 0, 0), ZE_INT32_TYPE, 10, 0},
        {tableColumn(u"I32_8", ZE_INT32_TYPE, 8), ZE_INT32_TYPE, 8, 0},
        {tableColumn(u"I64", ZE_INT64_TYPE, 15), ZE_INT64_TYPE, 15, 0},
        {tableColumn(u"F32", ZE_FLOAT32_TYPE), ZE_FLOAT32_TYPE, 6, 2},
        {tableColumn(u"F32_5", ZE_FLOAT32_TYPE, 5, 1, 0), ZE_FLOAT32_TYPE, 5, 1},
        {tableColumn(u"F64", ZE_FLOAT64_TYPE), ZE_FLOAT64_TYPE, 15, 4},
        {tableColumn(u"F64_20", ZE_FLOAT64_TYPE, 20, 6), ZE_FLOAT64_TYPE, 20, 6},
        {tableColumn(u"S", ZE_STRING_TYPE, 40, 0, 0), ZE_STRING_TYPE, 40, 0},
        {tableColumn(u"S_DEFAULT", ZE_STRING_TYPE), ZE_STRING_TYPE, 255, 0},
        {tableColumn(u"NS", ZE_NSTRING_TYPE, 20), ZE_NSTRING_TYPE, 20, 0},
        {tableColumn(u"B", ZE_BLOB_TYPE), ZE_BLOB_TYPE, 2147483647, 0},
        {tableColumn(u"D", ZE_DATE_TYPE, 0, 0, 0), ZE_DATE_TYPE, 0, 0},
        {tableColumn(u"C", ZE_CLOB_TYPE), ZE_CLOB_TYPE, 2147483647, 0},
        {tableColumn(u"NC", ZE_NCLOB_TYPE), ZE_NCLOB_TYPE, 2147483647, 0},
        // Kept in types the dictionary knows only as such.
        {tableColumn(u"U", ZE_UUID_TYPE), ZE_STRING_TYPE, 38, 0},
        {tableColumn(u"X", ZE_XML_TYPE), ZE_INT32_TYPE, 10, 0},
    };
    const int n = sizeof cols / sizeof cols[0];
    std::vector<ZE_COLUMN_DEFW> defs;
    for (const Col& col : cols)
        defs.push_back(col.create);
    // The table is created under a lower-case name and described below under an upper-case one, so
    // both must lead to the same table.
    ASSERT_EQ(DB_table_create(c.get(), u"every_type", n, defs.data(), nullptr, 0), 0)
        << tableText(c->xerr.err_msg1);

    int16_t count = 0;
    ZE_COLUMN_DEFW* got = nullptr;
    ASSERT_EQ(DB_table_describe(c.get(), u"EVERY_TYPE", nullptr, &count, &got), 0)
        << tableText(c->xerr.err_msg1);
    // This has to stop the test when it fails, because the loop indexes the returned array by the
    // number of columns that were created.
    ASSERT_EQ(count, n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(tableText(cols[i].create.column_name));
        EXPECT_EQ(std::u16string(got[i].column_name), std::u16string(cols[i].create.column_name));
        EXPECT_EQ(got[i].zel_type, cols[i].type);
        EXPECT_EQ(got[i].size, cols[i].size);
        EXPECT_EQ(got[i].decimal_digits, cols[i].digits);
        // Nullability is compared with the request itself, so both the NOT NULL columns (I16, I32,
        // F32_5, S, D) and the nullable ones are covered.
        EXPECT_EQ(got[i].nulls_allowed, cols[i].create.nulls_allowed);
        EXPECT_EQ(got[i].row_id_type, 3);
    }
    // The describe allocates the array and the caller frees it. It has to go before the next
    // describe overwrites the pointer.
    ZES_free(got);

    // With the string-type property on, strings are national.
    c->unicode_string_types = 1;
    DB_table_drop(c.get(), u"NATIONAL_STRINGS");
    // The same engine type on both sides of the length limit: 40 comes back as a national string
    // of size 40, and 5000 as an NCLOB.
    ZE_COLUMN_DEFW national[] = {tableColumn(u"S", ZE_STRING_TYPE, 40),
                                 tableColumn(u"L", ZE_STRING_TYPE, 5000)};
    ASSERT_EQ(DB_table_create(c.get(), u"national_strings", 2, national, u"", 0), 0);
    ASSERT_EQ(DB_table_describe(c.get(), u"national_strings", nullptr, &count, &got), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(got[0].zel_type, ZE_NSTRING_TYPE);
    EXPECT_EQ(got[0].size, 40);
    EXPECT_EQ(got[1].zel_type, ZE_NCLOB_TYPE);
    ZES_free(got);

    // Created twice: -62; a type or size the engine cannot create: nothing runs.
    EXPECT_EQ(DB_table_create(c.get(), u"every_type", n, defs.data(), nullptr, 0), -62);
    // The valid column comes first, so the refusal shows that the whole list is checked before any
    // statement runs. The catalogue count below confirms that the table was not made from the part
    // that was right.
    ZE_COLUMN_DEFW bad[] = {tableColumn(u"A", ZE_INT32_TYPE), tableColumn(u"G", ZE_SHAPE_TYPE)};
    EXPECT_EQ(DB_table_create(c.get(), u"never_made", 2, bad, nullptr, 0), -53);
    bad[1] = tableColumn(u"G", ZE_INT32_TYPE, 11);
    EXPECT_EQ(DB_table_create(c.get(), u"never_made", 2, bad, nullptr, 0), -56);
    EXPECT_EQ(tableCatalogCount(c.get(), u"ALICE", u"NEVER_MADE"), 0);

    // Columns added and dropped, the table truncated, renamed and dropped.
    ZE_COLUMN_DEFW extra = tableColumn(u"EXTRA", ZE_INT32_TYPE, 9);
    EXPECT_EQ(DB_table_add_column(c.get(), u"every_type", &extra, nullptr), 0);
    // Adding a column that already exists has a code of its own, -291, unlike the -62 for an
    // existing table.
    EXPECT_EQ(DB_table_add_column(c.get(), u"every_type", &extra, nullptr), -291);
    // The add is stricter than the type text: FLOAT32 with 7,2 gives NUMBER(7,2) in the table of
    // type texts above, yet adding such a column is refused with -56.
    ZE_COLUMN_DEFW f32 = tableColumn(u"F7", ZE_FLOAT32_TYPE, 7, 2);
    EXPECT_EQ(DB_table_add_column(c.get(), u"every_type", &f32, nullptr), -56);
    EXPECT_EQ(DB_table_describe(c.get(), u"every_type", nullptr, &count, &got), 0);
    EXPECT_EQ(count, n + 1);
    // A column that is added goes to the end, so it sits at index n, just past the original ones.
    EXPECT_EQ(got[n].zel_type, ZE_INT32_TYPE);
    EXPECT_EQ(got[n].size, 9);
    ZES_free(got);
    EXPECT_EQ(DB_table_drop_column(c.get(), u"every_type", u"EXTRA"), 0);
    // A missing column is -38, while a missing table is -37, as the second rename and the second
    // drop below show.
    EXPECT_EQ(DB_table_drop_column(c.get(), u"every_type", u"EXTRA"), -38);
    EXPECT_EQ(DB_table_truncate(c.get(), u"every_type"), 0);
    // Frees the target name first, because a table left from an earlier run would make the rename
    // fail.
    DB_table_drop(c.get(), u"EVERY_TYPE_2");
    EXPECT_EQ(DB_table_rename(c.get(), u"every_type", u"every_type_2"), 0);
    EXPECT_EQ(DB_table_rename(c.get(), u"every_type", u"every_type_3"), -37);
    EXPECT_EQ(DB_table_drop(c.get(), u"every_type_2"), 0);
    EXPECT_EQ(DB_table_drop(c.get(), u"every_type_2"), -37);
    EXPECT_EQ(DB_table_describe(c.get(), u"every_type_2", nullptr, &count, &got), -37);
    EXPECT_EQ(DB_table_drop(c.get(), u"national_strings"), 0);
    // The config is a local declared after the guard, so it is gone by the time the guard's
    // cleanup uses the connection. Clearing the pointer keeps that cleanup from reading it.
    c->server_config = nullptr;
}

// A select list described: -112 for a statement that is not a select, a
// long name cut to 31 characters, a missing table and column.
TEST(ColumnDescribe, SelectListsDescribeAndFailuresMap) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectTableRole(c, "alice"));
    KeptStatements kept{c.get()};
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int32_t* bytes = nullptr;
    int32_t* types = nullptr;
    // The definitions, byte sizes and Oracle types come back as three arrays of equal length, each
    // allocated separately and each freed by the caller. The calls further down pass null for the
    // last two, so these are optional.
    ASSERT_EQ(db_describe_sql_stmt(c.get(),
                                   u"SELECT 12 AS a_name_of_forty_characters_in_all_xxxxxx, "
                                   u"SYSDATE AS now FROM DUAL",
                                   &count, &defs, &bytes, &types),
              0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::u16string(defs[0].column_name).size(), 31u);
    EXPECT_EQ(defs[1].zel_type, ZE_DATE_TYPE);
    EXPECT_EQ(types[1], 12);
    ZES_free(defs);
    ZES_free(bytes);
    ZES_free(types);
    // The table does not exist either, yet the answer is -112 and not -37: the kind of statement
    // decides before a missing table can.
    EXPECT_EQ(db_describe_sql_stmt(c.get(), u"DELETE FROM no_such_table_here", &count, &defs,
                                   nullptr, nullptr),
              -112);
    EXPECT_EQ(db_describe_sql_stmt(c.get(), u"SELECT a FROM no_such_table_here", &count, &defs,
                                   nullptr, nullptr),
              -37);
    // The engine's code is returned, and the Oracle error behind it is kept beside it: 942, table
    // or view does not exist.
    EXPECT_EQ(c->xerr.ext_error, 942);
    EXPECT_EQ(db_describe_sql_stmt(c.get(), u"SELECT no_such_column FROM DUAL", &count, &defs,
                                   nullptr, nullptr),
              -38);
}

// ---- Names from clients -----------------------------------------------------------------

// Names that are not identifiers never reach a statement: -322 and no text
// prepared, for tables, columns and grantees alike.
TEST(TableNames, NamesThatAreNotIdentifiersAreRefusedBeforeAnySql) {
    // The fault set here serves as a second witness. If a refused name did reach a prepare, it
    // would use up the failure, and the plain select after the loop would then succeed instead of
    // returning 1652.
    dbtest::LayerConn c;
    // The first statement prepared fails: a refused name must prepare none.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {}, {{oradrv::FaultKind::Prepare, 1, 1652}});
    ASSERT_NE(fake, nullptr);
    // The names cover statement ends, comments, quotes, spaces and line breaks, a digit at the
    // start, three parts, a part missing on either side of the dot, delimited names that are empty
    // or never closed, and the empty string.
    const char16_t* bad[] = {
        u"t; DROP TABLE x", u"t--",  u"t/*x*/", u"a'b", u"\"a\"\"b\"", u"",     u"a b",
        u"a.b.c",           u"1abc", u"a.",     u".a",  u"\"\"",       u"t\nx", u"\"open",
        u"a.\"b",           u"a)--",
    };
    // A valid definition, so that a refusal inside the loop can come only from the name being
    // tried.
    ZE_COLUMN_DEFW good = tableColumn(u"A", ZE_INT32_TYPE);
    for (const char16_t* name : bad) {
        SCOPED_TRACE(tableText(name));
        EXPECT_EQ(db_table_check_name(c.get(), name), -322);
        EXPECT_EQ(DB_table_create(c.get(), name, 1, &good, nullptr, 0), -322);
        EXPECT_EQ(DB_table_drop(c.get(), name), -322);
        EXPECT_EQ(DB_table_truncate(c.get(), name), -322);
        // Rename, grant and revoke are tried with the hostile name beside a valid one, so each
        // argument has to be checked by itself. The grantee of a grant or revoke follows the same
        // rule as the table.
        EXPECT_EQ(DB_table_rename(c.get(), u"T", name), -322);
        EXPECT_EQ(DB_table_grant_access(c.get(), name, DB_GRANT_SELECT, 0, u"BOB"), -322);
        EXPECT_EQ(DB_table_grant_access(c.get(), u"T", DB_GRANT_SELECT, 0, name), -322);
        EXPECT_EQ(DB_table_revoke_access(c.get(), u"T", DB_GRANT_SELECT, name), -322);
        int16_t n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(db_table_describe_from_dbms(c.get(), name, nullptr, &n, &defs, nullptr, nullptr),
                  -322);
        // A name such as a.b.c is refused for a table but valid for a column, so the column checks
        // below are skipped for it.
        const WCHAR* names[] = {name};
        // owner.table.column is a column name.
        if (db_column_check_name(c.get(), name) == 0)
            continue;
        EXPECT_EQ(db_table_get_column_defs_from_dbms(c.get(), nullptr, u"T", nullptr, 1, names,
                                                     &defs, nullptr),
                  -322);
        // tableColumn copies the name into a fixed array without a check, so only names short
        // enough for it go through the column calls. A longer entry added to the list would still
        // be tried as a table name above.
        if (std::u16string(name).size() < ZE_MAX_COLUMN_LEN) {
            ZE_COLUMN_DEFW hostile = tableColumn(name, ZE_INT32_TYPE);
            // The good column stands first, so the create has to check each name in the list and
            // not just the first.
            ZE_COLUMN_DEFW two[] = {good, hostile};
            EXPECT_EQ(DB_table_create(c.get(), u"T", 2, two, nullptr, 0), -322);
            EXPECT_EQ(DB_table_add_column(c.get(), u"T", &hostile, nullptr), -322);
            EXPECT_EQ(DB_table_drop_column(c.get(), u"T", name), -322);
        }
    }
    // The message is evaluated only when the expectation fails, so front() is not called on the
    // empty list.
    EXPECT_TRUE(fake->calls().empty()) << fake->calls().front().sql;
    int16_t count = 0;
    ZE_COLUMN_DEFW* none = nullptr;
    EXPECT_EQ(db_describe_sql_stmt(c.get(), u"SELECT 1 FROM DUAL", &count, &none, nullptr, nullptr),
              -51);
    EXPECT_EQ(c->xerr.ext_error, 1652); // this was the first prepare
    // Names that are identifiers pass, delimited ones too.
    for (const char16_t* name :
         {u"ROADS", u"alice.roads", u"\"Mixed Case\".\"Odd-Name\"", u"_TMP", u"A$B#C"})
        EXPECT_EQ(db_table_check_name(c.get(), name), 0) << tableText(name);
    // A name with an owner is fine for a table, but a user name has just one part, so the dot is
    // refused.
    EXPECT_EQ(db_user_check_name(c.get(), u"ALICE.X"), -322);
}

// Failures of the database: an existing table, a refused create with its
// Oracle error and the table's name kept, a grant to oneself.
TEST(TableCreate, DatabaseFailuresAreReportedWithTheirErrors) {
    dbtest::LayerConn c;
    // A grant to ALICE contains both "to ALICE" and "GRANT", and the test expects the error of the
    // first. The particular replies therefore stand ahead of the general GRANT entry, which lets
    // the other grants succeed.
    oradrv::FakeOraSession* fake = dbtest::connectFake(c, {{"CREATE TABLE EXISTING", 955},
                                                           {"CREATE TABLE REFUSED", 1031},
                                                           {"to ALICE", 1749},
                                                           {"to NOBODY", 1917},
                                                           {"GRANT", 0}});
    ASSERT_NE(fake, nullptr);
    ZE_COLUMN_DEFW cols[] = {tableColumn(u"ID", ZE_INT32_TYPE, 0, 0, 0),
                             tableColumn(u"NAME", ZE_STRING_TYPE, 20)};
    // Oracle error 955 has an engine code of its own, -62. Error 1031 has none for a create and
    // becomes the general -51, so only ext_error and the message still tell what happened.
    EXPECT_EQ(DB_table_create(c.get(), u"EXISTING", 2, cols, nullptr, 0), -62);
    EXPECT_EQ(DB_table_create(c.get(), u"REFUSED", 2, cols, nullptr, 0), -51);
    EXPECT_EQ(c->xerr.zel_error, -51);
    EXPECT_EQ(c->xerr.ext_error, 1031);
    EXPECT_NE(std::u16string(c->xerr.err_msg1).find(u"(REFUSED)"), std::u16string::npos);
    // Two creates gave two statements: a failed create is neither repeated nor followed by another
    // statement.
    ASSERT_EQ(fake->calls().size(), 2u);
    EXPECT_EQ(fake->calls()[0].sql,
              "CREATE TABLE EXISTING (ID INTEGER NOT NULL, NAME VARCHAR2(20) NULL) ");

    // Oracle error 1749, a grant to oneself, becomes -105, and 1917, an unknown user, becomes -9.
    EXPECT_EQ(DB_table_grant_access(c.get(), u"T", DB_GRANT_INSERT, 0, u"ALICE"), -105);
    EXPECT_EQ(DB_table_grant_access(c.get(), u"T", DB_GRANT_SELECT, 0, u"NOBODY"), -9);
    EXPECT_EQ(DB_table_grant_access(c.get(), u"T", DB_GRANT_INSERT, 1, u"BOB"), 0);
    // INSERT was asked for alone, and SELECT was added by the layer. The grant option argument of
    // 1 gives the closing clause.
    EXPECT_EQ(fake->calls().back().sql, "GRANT INSERT, SELECT  ON T to BOB WITH GRANT OPTION");
    // A grant with no privilege is an error, -66. The revoke test further down treats the same
    // empty mask as success.
    EXPECT_EQ(DB_table_grant_access(c.get(), u"T", 0, 0, u"BOB"), -66);
}

// A create that fails in the database leaves no table behind.
TEST(TableCreate, AFailingCreateLeavesNoTable) {
    ORA_NEED_PG();
    {
        // The inner block ends this connection before the check opens its own. The count below
        // then shows what the database kept, not what a session with a transaction still open can
        // see.
        dbtest::LayerConn c;
        ASSERT_EQ(dbtest::connectWith(
                      c,
                      [] {
                          // A real database session wrapped so that its first execute fails with
                          // 1652. The session connects as postgres, and that is why the count
                          // looks for the table under the owner POSTGRES.
                          return oradrv::makeFaultSession(
                              oradrv::makePgSession(oratest::pgOptions()),
                              {{oradrv::FaultKind::Execute, 1, 1652}});
                      },
                      u"postgres", u""),
                  0);
        ZE_COLUMN_DEFW cols[] = {tableColumn(u"ID", ZE_INT32_TYPE),
                                 tableColumn(u"S", ZE_STRING_TYPE, 9)};
        EXPECT_EQ(DB_table_create(c.get(), u"half_made", 2, cols, nullptr, 0), -51);
        EXPECT_EQ(c->xerr.ext_error, 1652);
    }
    dbtest::LayerConn check;
    ASSERT_EQ(dbtest::connectPg(check), 0);
    KeptStatements kept{check.get()};
    EXPECT_EQ(tableCatalogCount(check.get(), u"POSTGRES", u"HALF_MADE"), 0);
}

// ---- Grants -------------------------------------------------------------------------------

// Alice's table: Bob cannot read it before a grant and can after; the
// privileges Alice granted read back; revokes keep SELECT while another
// privilege needs it.
TEST(TableGrants, GrantAndRevokeBetweenTwoUsers) {
    ORA_NEED_PG();
    insttest::Layer alice, bob;
    ASSERT_TRUE(connectTableRole(alice, "alice"));
    ASSERT_TRUE(connectTableRole(bob, "bob"));
    KeptStatements keptA{alice.get()}, keptB{bob.get()};
    DB_table_drop(alice.get(), u"SHARED_T");
    ZE_COLUMN_DEFW cols[] = {tableColumn(u"ID", ZE_INT32_TYPE, 0, 0, 0)};
    ASSERT_EQ(DB_table_create(alice.get(), u"shared_t", 1, cols, nullptr, 0), 0);
    // Bob works in another session, so the table has to be committed before he can meet it and be
    // refused for lack of a privilege rather than for a missing table.
    db_transaction_commit(alice.get());

    // Returns the code of the read and not the count. The rollback matters after a refusal, since
    // PostgreSQL rejects further statements in a failed transaction until it ends. The error
    // record is read after this call, so it has to outlast the rollback.
    auto bobReads = [&] {
        int32_t n = -1;
        int rc = dbadm::queryInt(bob.get(), u"SELECT COUNT(*) FROM ALICE.SHARED_T", &n);
        db_transaction_rollback(bob.get());
        return rc;
    };
    // Reads Bob's privileges from Alice's side, with his name in lower case. The -1 cannot be a
    // valid set of bits, so a failed call does not pass for no rights.
    auto granted = [&] {
        int32_t bits = -1;
        EXPECT_EQ(DB_table_get_user_permissions(alice.get(), u"bob", u"SHARED_T", &bits), 0);
        return bits;
    };
    EXPECT_NE(bobReads(), 0);
    EXPECT_EQ(bob->xerr.ext_error, 1031); // insufficient privileges
    EXPECT_EQ(granted(), 0);
    // A null output is refused with -65. The owner holds every right without a grant, and a
    // missing table gives -37 instead of an empty set of rights.
    EXPECT_EQ(DB_table_get_user_permissions(alice.get(), u"ALICE", u"SHARED_T", nullptr), -65);
    int32_t own = 0;
    EXPECT_EQ(DB_table_get_user_permissions(alice.get(), u"ALICE", u"SHARED_T", &own), 0);
    EXPECT_EQ(own, DB_GRANT_ALL);
    EXPECT_EQ(DB_table_get_user_permissions(alice.get(), u"ALICE", u"NO_SUCH_T", &own), -37);

    // INSERT brings SELECT with it.
    ASSERT_EQ(DB_table_grant_access(alice.get(), u"shared_t", DB_GRANT_INSERT, 0, u"bob"), 0);
    EXPECT_EQ(bobReads(), 0);
    EXPECT_EQ(granted(), DB_GRANT_SELECT | DB_GRANT_INSERT);
    EXPECT_EQ(DB_table_grant_access(alice.get(), u"shared_t", DB_GRANT_SELECT, 0, u"nobody_x"), -9);

    // SELECT alone cannot go while INSERT stays; a privilege never granted
    // revokes as nothing.
    EXPECT_EQ(DB_table_revoke_access(alice.get(), u"shared_t", DB_GRANT_SELECT, u"bob"), -441);
    EXPECT_EQ(DB_table_revoke_access(alice.get(), u"shared_t", DB_GRANT_UPDATE, u"bob"), 0);
    // An empty mask revokes nothing and succeeds, just like a privilege that was never granted, so
    // the bits read next are unchanged.
    EXPECT_EQ(DB_table_revoke_access(alice.get(), u"shared_t", 0, u"bob"), 0);
    EXPECT_EQ(granted(), DB_GRANT_SELECT | DB_GRANT_INSERT);
    // SELECT came only along with INSERT, but it stays when INSERT goes. Nothing depends on it any
    // more, so the revoke of SELECT that gave -441 before succeeds below.
    EXPECT_EQ(DB_table_revoke_access(alice.get(), u"shared_t", DB_GRANT_INSERT, u"bob"), 0);
    EXPECT_EQ(granted(), DB_GRANT_SELECT);
    EXPECT_EQ(bobReads(), 0);
    EXPECT_EQ(DB_table_revoke_access(alice.get(), u"shared_t", DB_GRANT_SELECT, u"bob"), 0);
    EXPECT_EQ(granted(), 0);
    EXPECT_NE(bobReads(), 0);
    EXPECT_EQ(DB_table_drop(alice.get(), u"shared_t"), 0);
}

// ---- Listing and permissions ------------------------------------------------------------------

namespace {

// Copies the names into strings of its own, because the layer's list is freed before the return.
// Entries have the form OWNER.TABLE, and the rollback ends the transaction the listing ran in, so
// the next call starts fresh.
std::vector<std::string> listTables(_DB_ConnectionRecord* c, int32_t privileges,
                                    const char16_t* user) {
    int32_t n = 0;
    WCHAR** tables = nullptr;
    int rc = DB_table_list(c, privileges, user, &n, &tables);
    EXPECT_EQ(rc, 0) << tableText(c->xerr.err_msg1);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back(tableText(tables[i]));
    DB_table_list_free(n, tables);
    db_transaction_rollback(c);
    return out;
}

// Compares whole names with case, so callers have to write the owner and table in capitals, as the
// listing returns them.
bool listed(const std::vector<std::string>& list, const char* name) {
    for (const std::string& s : list)
        if (s == name)
            return true;
    return false;
}

} // namespace

// Names of the engine's own per-object tables never appear in a listing.
TEST(TableList, SupportTableNamesAreRecognised) {
    // A support name is one of certain capital letters followed by nothing but digits, or by
    // nothing at all, as B shows; C is not such a letter. In the XML names the part after the
    // prefix may be in lower case, but the first letter may not.
    for (const char16_t* name : {u"A12", u"F3", u"S7", u"L1", u"B", u"D0", u"ZEL_XML_DOC4",
                                 u"ZEL_xml_idx12", u"ZEL_XML_DOC"})
        EXPECT_TRUE(db_table_is_support_name(name)) << tableText(name);
    for (const char16_t* name :
         {u"A12B", u"C1", u"a12", u"ZEL_XML_DOC4X", u"zEL_XML_DOC4", u"", u"ROADS"})
        EXPECT_FALSE(db_table_is_support_name(name)) << tableText(name);
}

// Alice lists her own tables, without the engine's support tables, and
// Bob's table only once he grants it; a listing for UPDATE, or for UPDATE
// and INSERT, shows Bob's table only when all that is asked is granted.
TEST(TableList, ListingsFollowOwnershipAndGrants) {
    ORA_NEED_PG();
    const insttest::MadeHere masterList({"TABLE zel.instances"}); // gone again at the end
    ASSERT_TRUE(insttest::raw("CREATE TABLE IF NOT EXISTS zel.instances (instance_id INTEGER, "
                              "instance_name VARCHAR(32), creation_date TIMESTAMP, status "
                              "INTEGER, time_last_modified TIMESTAMP)"));
    // Alice and Bob connect as ordinary roles, and a listing also reads this table, so both need
    // the right to select from it.
    ASSERT_TRUE(insttest::raw("GRANT SELECT ON zel.instances TO PUBLIC"));
    insttest::Layer alice, bob;
    ASSERT_TRUE(connectTableRole(alice, "alice"));
    ASSERT_TRUE(connectTableRole(bob, "bob"));
    KeptStatements keptA{alice.get()}, keptB{bob.get()};
    ZE_COLUMN_DEFW cols[] = {tableColumn(u"ID", ZE_INT32_TYPE)};
    // A12 has the form of a support table and must stay hidden. A12B differs by one letter and
    // must be listed, and KEYSET_9 is hidden although it is neither a single letter with digits
    // nor an XML name.
    for (const char16_t* t : {u"LIST_A1", u"LIST_A2", u"A12", u"A12B", u"KEYSET_9"}) {
        DB_table_drop(alice.get(), t);
        ASSERT_EQ(DB_table_create(alice.get(), t, 1, cols, nullptr, 0), 0) << tableText(t);
    }
    DB_table_drop(bob.get(), u"BOB_T");
    ASSERT_EQ(DB_table_create(bob.get(), u"BOB_T", 1, cols, nullptr, 0), 0);

    std::vector<std::string> l = listTables(alice.get(), DB_GRANT_SELECT, u"ALICE");
    EXPECT_TRUE(listed(l, "ALICE.LIST_A1"));
    EXPECT_TRUE(listed(l, "ALICE.LIST_A2"));
    EXPECT_TRUE(listed(l, "ALICE.A12B"));
    EXPECT_FALSE(listed(l, "ALICE.A12"));
    EXPECT_FALSE(listed(l, "ALICE.KEYSET_9"));
    EXPECT_FALSE(listed(l, "BOB.BOB_T"));
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));
    int32_t bits = 0;
    EXPECT_EQ(DB_table_get_permissions(alice.get(), u"ALICE", u"LIST_A1", &bits), 0);
    EXPECT_EQ(bits, DB_GRANT_ALL);
    // A missing table gives -37, while a table that exists but grants nothing gives -25, so
    // callers can tell the two apart.
    EXPECT_EQ(DB_table_get_permissions(alice.get(), u"ALICE", u"NO_SUCH_TABLE", &bits), -37);
    EXPECT_EQ(DB_table_get_permissions(alice.get(), u"ALICE", u"BOB.BOB_T", &bits), -25);
    db_transaction_rollback(alice.get());

    ASSERT_EQ(DB_table_grant_access(bob.get(), u"BOB_T", DB_GRANT_SELECT, 0, u"ALICE"), 0);
    l = listTables(alice.get(), DB_GRANT_SELECT, u"ALICE");
    EXPECT_TRUE(listed(l, "BOB.BOB_T"));
    EXPECT_TRUE(listed(l, "ALICE.LIST_A1"));
    // Bob's table is readable by now but not updatable, so it drops out of this listing. Alice's
    // own tables stay, because an owner has every right, and her support table stays hidden
    // whatever privilege is asked for.
    l = listTables(alice.get(), DB_GRANT_UPDATE, u"ALICE");
    EXPECT_FALSE(listed(l, "BOB.BOB_T"));
    EXPECT_TRUE(listed(l, "ALICE.LIST_A1"));
    EXPECT_FALSE(listed(l, "ALICE.A12"));

    ASSERT_EQ(DB_table_grant_access(bob.get(), u"BOB_T", DB_GRANT_UPDATE, 0, u"ALICE"), 0);
    EXPECT_TRUE(listed(listTables(alice.get(), DB_GRANT_UPDATE, u"ALICE"), "BOB.BOB_T"));
    // Only UPDATE has been granted so far. A mask of two privileges needs both, and the table
    // appears only after the INSERT grant that follows.
    l = listTables(alice.get(), DB_GRANT_UPDATE | DB_GRANT_INSERT, u"ALICE");
    EXPECT_FALSE(listed(l, "BOB.BOB_T"));
    EXPECT_TRUE(listed(l, "ALICE.LIST_A2"));
    ASSERT_EQ(DB_table_grant_access(bob.get(), u"BOB_T", DB_GRANT_INSERT, 0, u"ALICE"), 0);
    EXPECT_TRUE(
        listed(listTables(alice.get(), DB_GRANT_UPDATE | DB_GRANT_INSERT, u"ALICE"), "BOB.BOB_T"));
    EXPECT_EQ(DB_table_get_permissions(alice.get(), u"ALICE", u"BOB.BOB_T", &bits), 0);
    // The three bits add up from three grants and do not make DB_GRANT_ALL, because DELETE was not
    // granted.
    EXPECT_EQ(bits, DB_GRANT_SELECT | DB_GRANT_UPDATE | DB_GRANT_INSERT);
    db_transaction_rollback(alice.get());

    // Revoked, it is gone again.
    ASSERT_EQ(DB_table_revoke_access(bob.get(), u"BOB_T", DB_GRANT_ALL, u"ALICE"), 0);
    EXPECT_FALSE(listed(listTables(alice.get(), DB_GRANT_SELECT, u"ALICE"), "BOB.BOB_T"));

    for (const char16_t* t : {u"LIST_A1", u"LIST_A2", u"A12", u"A12B", u"KEYSET_9"})
        EXPECT_EQ(DB_table_drop(alice.get(), t), 0);
    EXPECT_EQ(DB_table_drop(bob.get(), u"BOB_T"), 0);
}

// The listing's user name travels as a bound value, never in the text; the
// three statement forms follow the privileges asked.
// A table whose name is longer than the database keeps in its catalogue
// (the engine takes up to 159 characters) is its owner's like any other:
// every right to the owner, SELECT to a user it was granted to, and read
// through the layer.
TEST(TableList, ATableOfALongNameIsItsOwnersAndReadable) {
    ORA_NEED_PG();
    // bob holds no system privilege (the versioned tests grant him an
    // instance owner's).
    ASSERT_TRUE(insttest::raw("DELETE FROM oracompat.sys_privs WHERE grantee = 'BOB'"));
    insttest::Layer alice, bob;
    ASSERT_TRUE(connectTableRole(alice, "alice"));
    ASSERT_TRUE(connectTableRole(bob, "bob"));
    KeptStatements keptA{alice.get()}, keptB{bob.get()};
    // The name has 5 + 95 = 100 characters, well past the 63 bytes PostgreSQL keeps of an
    // identifier, so a lookup by the full name cannot match the catalogue as it stands.
    const std::u16string name = u"LONG_" + std::u16string(95, u'N');
    const std::u16string qualified = u"ALICE." + name;
    ZE_COLUMN_DEFW cols[] = {tableColumn(u"ID", ZE_INT32_TYPE)};
    DB_table_drop(alice.get(), name.c_str());
    ASSERT_EQ(DB_table_create(alice.get(), name.c_str(), 1, cols, nullptr, 0), 0);
    const std::u16string insert = u"INSERT INTO " + name + u" VALUES (7)";
    ASSERT_EQ(db_execute_ddlsql(alice.get(), insert.c_str(), 0, DB_EXEC_COMMIT), 0);
    int32_t bits = 0;
    // The bare name and the one with its owner must lead to the same table, so rights, description
    // and data are all checked for both.
    for (const std::u16string& t : {name, qualified}) {
        SCOPED_TRACE(tableText(t));
        bits = 0;
        EXPECT_EQ(DB_table_get_permissions(alice.get(), u"ALICE", t.c_str(), &bits), 0);
        EXPECT_EQ(bits, DB_GRANT_ALL);
        int16_t count = 0;
        ZE_COLUMN_DEFW* got = nullptr;
        ASSERT_EQ(DB_table_describe(alice.get(), t.c_str(), nullptr, &count, &got), 0);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(tableText(got[0].column_name), "ID");
        EXPECT_EQ(got[0].zel_type, ZE_INT32_TYPE);
        ZES_free(got);
        // Its row, read back.
        DB_SDA_DEF sda;
        // The order counts: the area is tied to the connection, told that one column will be
        // defined, prepared, given its output variable, and only then executed. The define passes
        // 4 as the size because it writes into an int32_t.
        db_sda_init(alice.get(), &sda);
        sda.ndfn_cols = 1;
        int32_t id = 0;
        int16_t ind = 0;
        const std::u16string select = u"SELECT id FROM " + t;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, select.c_str()), 0);
        ASSERT_EQ(db_sda_define_by_pos(&sda, 1, &id, 4, oradrv::ext::INT, &ind, nullptr, nullptr),
                  0);
        EXPECT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
        EXPECT_EQ(id, 7);
        // Releases the statement before the next turn of the loop sets up a new area for the other
        // spelling.
        db_sda_free(&sda);
    }
    // Not granted, bob has no right; granted SELECT, he has that one.
    EXPECT_EQ(DB_table_get_permissions(bob.get(), u"BOB", qualified.c_str(), &bits), -25);
    db_transaction_rollback(bob.get());
    ASSERT_EQ(DB_table_grant_access(alice.get(), name.c_str(), DB_GRANT_SELECT, 0, u"BOB"), 0);
    bits = 0;
    EXPECT_EQ(DB_table_get_permissions(bob.get(), u"BOB", qualified.c_str(), &bits), 0);
    EXPECT_EQ(bits, DB_GRANT_SELECT);
    db_transaction_rollback(bob.get());
    DB_table_drop(alice.get(), name.c_str());
}

TEST(TableList, TheUserIsBoundAndTheFormFollowsThePrivileges) {
    dbtest::LayerConn c;
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {{"user_sys_privs", 0, {"PRIVILEGE"}, {}},
                                {"instances", 0, {"A", "B", "C", "D"}, {}},
                                {"ALL_CATALOG", 0, {"OWNER", "TABLE_NAME"}, {}}});
    ASSERT_NE(fake, nullptr);
    // One privilege is looked for by name. Several are counted, and the table has to hold as many
    // as were asked: UPDATE with DELETE needs 2, and DB_GRANT_ALL needs 4. SELECT alone takes the
    // plain list from ALL_CATALOG.
    struct Case {
        int32_t privileges;
        const char* marker;
    } cases[] = {
        {DB_GRANT_SELECT, "SELECT AC.owner, AC.table_name FROM ALL_CATALOG AC"},
        {DB_GRANT_UPDATE, "AT.privilege = 'UPDATE'"},
        {DB_GRANT_UPDATE | DB_GRANT_DELETE, ">= 2"},
        {DB_GRANT_ALL, ">= 4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.privileges);
        int32_t n = 0;
        WCHAR** tables = nullptr;
        // The apostrophe would end a quoted literal if the name were pasted into the statement, so
        // the name has to travel as a bound value. The search for Brien below shows that no part
        // of it reached the text.
        ASSERT_EQ(DB_table_list(c.get(), k.privileges, u"O'Brien", &n, &tables), 0);
        EXPECT_EQ(n, 0);
        DB_table_list_free(n, tables);
        const oradrv::FakeCall& call = fake->calls().back();
        EXPECT_NE(call.sql.find(k.marker), std::string::npos) << call.sql;
        EXPECT_EQ(call.sql.find("Brien"), std::string::npos);
        // Only the forms that test granted privileges are expected to bind a value; nothing is
        // claimed here about the binds of the SELECT form.
        if (k.privileges != DB_GRANT_SELECT) {
            ASSERT_FALSE(call.binds.empty());
            EXPECT_EQ(call.binds[0].size(), 1u);
        }
    }
    // This test has no KeptStatements guard, so it frees the scan the listing kept before the
    // connection goes.
    DB_instance_scan_free(c.get());
}

// ---- Describe of a SQL stream ------------------------------------------------------------------

namespace {

// Opens a stream and prepares one statement on it, after which describe can be called repeatedly
// with different registrations or layers. It owns the stream and the last result, and it has to be
// destroyed before the connection it was opened on.
struct DescribedStream {
    _DB_StreamRecord* s = nullptr;
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    _ZE_LayerRecord** layers = nullptr;
    DescribedStream(_DB_ConnectionRecord* c, const char16_t* sql) {
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 100;
        spec.attribute_bytes = 50000;
        DB_STREAM_LABEL label{};
        // GoogleTest's ASSERT macros cannot be used in a constructor, so a failure is only
        // recorded here, and the prepare is skipped when there is no stream.
        EXPECT_EQ(DB_stream_init(&s, c, c->session_user, label, spec), 0);
        if (s) {
            EXPECT_EQ(db_stream_prepare_stmt(s, &s->sda, sql), 0);
        }
    }
    // Frees the last result and clears the pointers first, so a repeated call does not leak and a
    // describe that fails leaves nothing for the destructor to free twice.
    int describe(const ZE_REGINFO* reg) {
        std::free(defs);
        std::free(layers);
        defs = nullptr;
        layers = nullptr;
        return DB_stream_describe_sql(s, reg, &count, &defs, &layers);
    }
    ~DescribedStream() {
        std::free(defs);
        std::free(layers);
        if (s) {
            // DB_stream_free releases what the stream holds, and the record itself is then freed
            // separately. The order cannot be turned round, because the first call still reads the
            // record.
            DB_stream_free(s);
            std::free(s);
        }
    }
};

} // namespace

// A SQL stream's select described: the same definitions as the table's,
// the registration's row-id column typed once, the layer's shape column
// typed with its layer, the join plan's columns hidden.
TEST(StreamDescribe, SelectsDescribeAsTheClientSeesThem) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectTableRole(c, "alice"));
    KeptStatements kept{c.get()};
    DB_table_drop(c.get(), u"STREAM_T");
    ZE_COLUMN_DEFW cols[] = {
        tableColumn(u"ID", ZE_INT32_TYPE, 0, 0, 0), tableColumn(u"NAME", ZE_NSTRING_TYPE, 20),
        tableColumn(u"SHAPE", ZE_INT32_TYPE), tableColumn(u"AMOUNT", ZE_FLOAT64_TYPE, 12, 2),
        tableColumn(u"BORN", ZE_DATE_TYPE)};
    ASSERT_EQ(DB_table_create(c.get(), u"stream_t", 5, cols, nullptr, 0), 0);
    int16_t tableCount = 0;
    ZE_COLUMN_DEFW* table = nullptr;
    ASSERT_EQ(DB_table_describe(c.get(), u"stream_t", nullptr, &tableCount, &table), 0);

    {
        DescribedStream d(c.get(), u"SELECT * FROM stream_t");
        ASSERT_EQ(d.describe(nullptr), 0);
        ASSERT_EQ(d.count, 5);
        for (int i = 0; i < 5; ++i) {
            // Comparing raw bytes covers the unused end of the name and any padding too, so it
            // holds only while both ways of describing start from zeroed definitions.
            EXPECT_EQ(std::memcmp(&d.defs[i], &table[i], sizeof table[i]), 0) << i;
            EXPECT_EQ(d.layers[i], nullptr);
        }
        EXPECT_EQ(d.s->described_columns, 5);
        EXPECT_EQ(d.s->column_types[1], 5); // the string fetched as text
        // The national string of 20 needs 21, one more than its size, by the same rule as in the
        // map tests.
        EXPECT_EQ(d.s->column_sizes[1], 21);
        EXPECT_EQ(d.s->column_types[4], 12); // the date as a 7-byte date
    }
    {
        // The row-id column of an engine-maintained registration: type 1
        // for the first of that name only.
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        // Both flags together make the column kind 1, kept by the engine. Further down HAS_ROWID
        // alone gives kind 2 for the same select. A later column of the same name stays at the
        // ordinary 3.
        reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_ENGINE;
        std::memcpy(reg.rowid_column, u"ID", sizeof(u"ID"));
        DescribedStream d(c.get(), u"SELECT id, name, id FROM stream_t");
        ASSERT_EQ(d.describe(&reg), 0);
        ASSERT_EQ(d.count, 3);
        EXPECT_EQ(d.defs[0].row_id_type, 1);
        EXPECT_EQ(d.defs[1].row_id_type, 3);
        EXPECT_EQ(d.defs[2].row_id_type, 3);
        reg.flags = DB_REG_HAS_ROWID;
        ASSERT_EQ(d.describe(&reg), 0);
        EXPECT_EQ(d.defs[0].row_id_type, 2);
    }
    {
        // The layer's spatial column is the shape column.
        _ZE_LayerRecord layer;
        // The layer is a zeroed local with only its table and spatial column named, which is all
        // the describe needs to recognise the column.
        std::memset(&layer, 0, sizeof layer);
        std::memcpy(layer.spatial_column, u"SHAPE", sizeof(u"SHAPE"));
        std::memcpy(layer.table, u"STREAM_T", sizeof(u"STREAM_T"));
        DescribedStream d(c.get(), u"SELECT id, shape FROM stream_t");
        d.s->layer = &layer;
        ASSERT_EQ(d.describe(nullptr), 0);
        ASSERT_EQ(d.count, 2);
        // The table stores SHAPE as a plain integer. It is the layer set on the stream that turns
        // it into a shape of size 0 and fills its entry in layers, while ID keeps a null entry.
        EXPECT_EQ(d.defs[1].zel_type, ZE_SHAPE_TYPE);
        EXPECT_EQ(d.defs[1].size, 0);
        EXPECT_EQ(d.layers[1], &layer);
        EXPECT_EQ(d.layers[0], nullptr);
        // A join plan hides its five feature-join columns, six with the
        // layer's extra join flag.
        DescribedStream j(c.get(),
                          u"SELECT id, name, 1 AS f1, 2 AS f2, 3 AS f3, 4 AS f4, 5 AS f5, 6 AS f6 "
                          u"FROM stream_t");
        j.s->layer = &layer;
        j.s->query_plan = 2;
        ASSERT_EQ(j.describe(nullptr), 0);
        // The select has 8 columns, of which the last 5 belong to the join, so 3 stay visible.
        // With the flag set below, 6 are hidden and 2 stay, and described_columns has to follow
        // the smaller number.
        EXPECT_EQ(j.count, 3);
        layer.eflags = 0x200000;
        ASSERT_EQ(j.describe(nullptr), 0);
        EXPECT_EQ(j.count, 2);
        EXPECT_EQ(j.s->described_columns, 2);
        // The layer lives on the stack and does not belong to the streams. With the pointers
        // cleared, freeing the streams cannot reach it.
        d.s->layer = nullptr;
        j.s->layer = nullptr;
    }
    {
        DescribedStream d(c.get(), u"DELETE FROM stream_t");
        // Preparing the DELETE succeeds in the constructor, and only the describe refuses it,
        // leaving a count of 0 and no array.
        EXPECT_EQ(d.describe(nullptr), -112);
        EXPECT_EQ(d.count, 0);
        EXPECT_EQ(d.defs, nullptr);
    }
    ZES_free(table);
    EXPECT_EQ(DB_table_drop(c.get(), u"stream_t"), 0);
}

// A table copied with the DBMS types of another keeps them: fixed and
// varying strings, national or not, long raw and LOBs, numbers, dates.
TEST(TableCreate, ACopyByDbmsTypesKeepsTheSourcesTypes) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectTableRole(c, "alice"));
    KeptStatements kept{c.get()};
    DB_table_drop(c.get(), u"COPY_SOURCE");
    DB_table_drop(c.get(), u"COPY_TARGET");
    // The source is made with plain SQL because the engine's own column types have no way to ask
    // for CHAR(10) or NCHAR(5).
    ASSERT_EQ(insttest::as(c, "CREATE TABLE copy_source (id INTEGER NOT NULL, code CHAR(10), "
                              "ncode NCHAR(5), name VARCHAR2(30) NOT NULL, nname NVARCHAR2(12), "
                              "amount NUMBER(12,3), born DATE, pic LONG RAW, doc CLOB, bin BLOB)"),
              0);
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    DB_COLUMN_PARAMS* dbms = nullptr;
    // The call gives two arrays with one entry per column: the engine's definitions and the
    // database's own types. The create below needs both, since CHAR(10) and VARCHAR2(30) are the
    // same string type to the engine.
    ASSERT_EQ(db_table_describe_dbmstypes(c.get(), u"copy_source", nullptr, &n, &defs, &dbms), 0);
    ASSERT_EQ(n, 10);
    ASSERT_EQ(db_table_create_using_dbmstypes(c.get(), u"copy_target", n, defs, nullptr, 1, dbms),
              0)
        << tableText(c->xerr.err_msg1);
    EXPECT_EQ(db_table_create_using_dbmstypes(c.get(), u"copy_target", n, defs, nullptr, 1, dbms),
              -62);
    int16_t m = 0;
    ZE_COLUMN_DEFW* copied = nullptr;
    DB_COLUMN_PARAMS* copiedDbms = nullptr;
    ASSERT_EQ(
        db_table_describe_dbmstypes(c.get(), u"copy_target", nullptr, &m, &copied, &copiedDbms), 0);
    ASSERT_EQ(m, n);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(tableText(defs[i].column_name));
        EXPECT_EQ(std::memcmp(&copied[i], &defs[i], sizeof defs[i]), 0);
        // The definitions alone would match even if CHAR had turned into VARCHAR2, so the Oracle
        // type is compared as well, and the character set form shows whether a string stayed
        // national.
        EXPECT_EQ(copiedDbms[i].type, dbms[i].type);
        EXPECT_EQ(copiedDbms[i].charset_form, dbms[i].charset_form);
    }
    EXPECT_EQ(copiedDbms[1].type, 96); // CHAR stays CHAR
    std::free(defs);
    std::free(dbms);
    std::free(copied);
    std::free(copiedDbms);
    EXPECT_EQ(DB_table_drop(c.get(), u"copy_source"), 0);
    EXPECT_EQ(DB_table_drop(c.get(), u"copy_target"), 0);
}

// The first layer of an instance: no LAYERS row, or layer 0 alone.
TEST(TableList, TheFirstLayerIsKnownFromTheLayersTable) {
    // An empty row means that the query finds nothing. No row or a layer 0 gives 1, and a layer 7
    // gives 0. With autoreg_disabled set the answer is 0, even though the table is empty.
    struct Case {
        std::vector<std::optional<std::string>> row;
        int autoreg_disabled;
        int want;
    } cases[] = {{{}, 0, 1}, {{std::string("0")}, 0, 1}, {{std::string("7")}, 0, 0}, {{}, 1, 0}};
    for (const Case& k : cases) {
        dbtest::LayerConn c;
        std::vector<std::vector<std::optional<std::string>>> rows;
        if (!k.row.empty())
            rows.push_back(k.row);
        oradrv::FakeOraSession* fake = dbtest::connectFake(c, {{"layers", 0, {"LAYER_ID"}, rows}});
        ASSERT_NE(fake, nullptr);
        // The owner set here becomes the prefix of the layers table in the statement checked
        // below.
        std::memcpy(c->instance_owner, u"ZEL", sizeof(u"ZEL"));
        c->autoreg_disabled = k.autoreg_disabled;
        EXPECT_EQ(DB_is_first_layer(c.get()), k.want);
        if (!k.autoreg_disabled) {
            EXPECT_EQ(fake->calls().back().sql, "SELECT layer_id FROM  ZEL.layers where rownum=1");
        }
    }
}

// ---- Registered columns from the server ------------------------------------------------------

namespace {

// A server's registered-column list for the callbacks.
struct RegisteredColumns {
    // The get callback hands out this vector's own storage, so the columns must not change while a
    // caller still reads the list, and the free callback must not release it. A nonzero result
    // makes the get fail with that code.
    std::vector<ZE_COLUMNINFO> columns;
    int result = 0;
    int calls = 0;
    int frees = 0;
};

// Of the flags used in these tests, 0x4 makes a column nullable. A column with 0x1 and 0x2 instead
// comes back as not null, with row-id kind 1 when a registration is given.
ZE_COLUMNINFO registered(const char16_t* name, LONG type, LONG size, LONG digits, LONG flags) {
    ZE_COLUMNINFO c;
    std::memset(&c, 0, sizeof c);
    std::memcpy(c.tag, "CoL", 4);
    std::memcpy(c.column, name, sizeof(char16_t) * (std::u16string(name).size() + 1));
    c.column_type = type;
    c.size = size;
    c.decimal_digits = digits;
    c.flags = flags;
    return c;
}

// The free callback receives no context, so it finds its counter through this global. Tests that
// link a list clear it at the end, because the list is a local of the test.
RegisteredColumns* g_registered = nullptr;

// Clears both outputs before it can fail, so the caller never sees a list from an earlier call. An
// empty vector gives a null list and success, which is not the same as a failure.
int registeredGet(void* ctx, const WCHAR*, void** list, SHORT* count) {
    auto* r = static_cast<RegisteredColumns*>(ctx);
    ++r->calls;
    *count = 0;
    *list = nullptr;
    if (r->result != 0)
        return r->result;
    *count = static_cast<SHORT>(r->columns.size());
    *list = r->columns.empty() ? nullptr : r->columns.data();
    return 0;
}

// Counts the release and frees nothing, since the list it is given belongs to the vector.
void registeredFree(SHORT, void*) {
    if (g_registered)
        ++g_registered->frees;
}

void linkRegistered(_DB_ConnectionRecord* c, RegisteredColumns* r) {
    g_registered = r;
    c->server_link.server_ctx = r;
    // The link stores its callbacks under one common function type. The call is valid only if the
    // layer casts back to the exact signature, so registeredGet and registeredFree have to keep
    // theirs.
    c->server_link.CB_registered_column_get_list =
        reinterpret_cast<DB_ServerCallback>(&registeredGet);
    c->server_link.CB_registered_column_free_list =
        reinterpret_cast<DB_ServerCallback>(&registeredFree);
}

} // namespace

// A registered table is described from the server's list: its types as
// registered with a registration (shape, raster and XML as integers
// without), its row-id kinds from the column flags; an empty list is no
// column and success; a failing server falls back to the dictionary.
TEST(TableDescribe, RegisteredColumnsComeFromTheServer) {
    dbtest::LayerConn c;
    // These replies serve only the two cases in which the describe goes to the database. Their
    // names differ from the registered ones, so the test can tell which source answered.
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(c, {{"SELECT name, town FROM ROADS", 0, {"NAME", "TOWN"}, {}},
                                {"SELECT * FROM ROADS", 0, {"A", "B"}, {}}});
    ASSERT_NE(fake, nullptr);
    RegisteredColumns r;
    r.columns = {registered(u"OBJECTID", ZE_INT32_TYPE, 10, 0, 0x1 | 0x2),
                 registered(u"NAME", ZE_NSTRING_TYPE, 40, 0, 0x4),
                 registered(u"SHAPE", ZE_SHAPE_TYPE, 0, 0, 0x4)};
    linkRegistered(c.get(), &r);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);

    int16_t n = 0;
    ZE_COLUMN_DEFW* d = nullptr;
    ASSERT_EQ(DB_table_describe(c.get(), u"ROADS", &reg, &n, &d), 0);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(tableText(d[0].column_name), "OBJECTID");
    EXPECT_EQ(d[0].row_id_type, 1);
    EXPECT_EQ(d[0].nulls_allowed, 0);
    EXPECT_EQ(d[1].zel_type, ZE_NSTRING_TYPE);
    EXPECT_EQ(d[1].size, 40);
    EXPECT_EQ(d[1].nulls_allowed, 1);
    EXPECT_EQ(d[1].row_id_type, 3);
    EXPECT_EQ(d[2].zel_type, ZE_SHAPE_TYPE);
    std::free(d);
    // Without a registration the same list gives the storage view: SHAPE is an integer, and
    // OBJECTID loses its row-id kind.
    ASSERT_EQ(DB_table_describe(c.get(), u"ROADS", nullptr, &n, &d), 0);
    EXPECT_EQ(d[0].row_id_type, 3);
    EXPECT_EQ(d[2].zel_type, ZE_INT32_TYPE);
    std::free(d);

    // The listed columns of a table, from the same list; a column that is
    // not registered sends the describe to the database.
    const WCHAR* names[] = {u"name", u"objectid"};
    _ZE_LayerRecord** layers = nullptr;
    // The result follows the order of the names asked for and not that of the server's list, so
    // NAME is first and OBJECTID second. The names are given in lower case and still match.
    ASSERT_EQ(DB_table_get_column_defs(c.get(), nullptr, u"ROADS", &reg, 2, names, &d, &layers), 0);
    EXPECT_EQ(tableText(d[0].column_name), "NAME");
    EXPECT_EQ(d[1].row_id_type, 1);
    std::free(d);
    std::free(layers);
    const WCHAR* unknown[] = {u"name", u"town"};
    // One unregistered name, town, sends the whole request to the database, including the name
    // column that is registered.
    ASSERT_EQ(DB_table_get_column_defs(c.get(), nullptr, u"ROADS", &reg, 2, unknown, &d, nullptr),
              0);
    EXPECT_EQ(tableText(d[1].column_name), "TOWN"); // described by the database
    std::free(d);

    r.columns.clear();
    ASSERT_EQ(DB_table_describe(c.get(), u"ROADS", &reg, &n, &d), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, nullptr);

    // Unlike the empty list just above, an error from the server is not passed on. The database is
    // asked instead and answers with its columns A and B.
    r.result = -220;
    ASSERT_EQ(DB_table_describe(c.get(), u"ROADS", &reg, &n, &d), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(tableText(d[0].column_name), "A"); // described by the database
    std::free(d);
    EXPECT_GT(r.frees, 0);
    g_registered = nullptr;
}

// The server's list read into the caller's array, read after read: the
// array is kept while the list fits it, grown when the list does not, and
// kept as it was when the server fails or lists nothing; every read gives
// the list as the server has it at that moment.
TEST(TableDescribe, RegisteredColumnsReadIntoTheCallersArray) {
    dbtest::LayerConn c;
    ASSERT_NE(dbtest::connectFake(c, {}), nullptr);
    RegisteredColumns r;
    linkRegistered(c.get(), &r);
    // A null array with capacity 0 is the valid starting state: the first read allocates it.
    ZE_COLUMNINFO* columns = nullptr;
    int32_t capacity = 0, count = -1;
    auto names = [&]() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            out.push_back(tableText(columns[i].column));
        return out;
    };
    using Names = std::vector<std::string>;
    // Traced by capacity: A and B make an array for two, C and then D, E fit into it, and F, G, H
    // force a larger one. The empty list gives -220 and the failing server -158, both leaving the
    // array alone, so J and K still fit.
    const struct {
        std::vector<const char16_t*> listed;
        int result;
        int rc;
        Names read;
        bool moved; // a new array
    } steps[] = {
        {{u"A", u"B"}, 0, 0, {"A", "B"}, true},
        {{u"C"}, 0, 0, {"C"}, false},
        {{u"D", u"E"}, 0, 0, {"D", "E"}, false},
        {{u"F", u"G", u"H"}, 0, 0, {"F", "G", "H"}, true},
        {{}, 0, -220, {}, false},
        {{u"I"}, -158, -158, {}, false},
        {{u"J", u"K"}, 0, 0, {"J", "K"}, false},
    };
    for (const auto& step : steps) {
        r.columns.clear();
        for (const char16_t* name : step.listed)
            r.columns.push_back(registered(name, ZE_INT32_TYPE, 10, 0, 0x4));
        r.result = step.result;
        ZE_COLUMNINFO* before = columns;
        const int32_t capacityBefore = capacity;
        EXPECT_EQ(db_get_reg_cols_into(c.get(), u"ROADS", &columns, &capacity, &count), step.rc);
        if (step.rc != 0) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(columns, before); // kept for the next read
            EXPECT_EQ(capacity, capacityBefore);
            continue;
        }
        EXPECT_EQ(names(), step.read);
        EXPECT_GE(capacity, count);
        // Only a kept array is checked by its address. A grown one is not required to move, since
        // an allocator may extend it in place.
        if (!step.moved) {
            EXPECT_EQ(columns, before);
        }
    }
    std::free(columns);
    // The list of its own a caller gets is the same list.
    ZE_COLUMNINFO* own = nullptr;
    // The vector still holds J and K from the last step, so the second column has to be K. This
    // call allocates a new array each time, and the caller frees it.
    ASSERT_EQ(db_get_reg_cols_list(c.get(), u"ROADS", &own, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(tableText(own[1].column), "K");
    std::free(own);
    r.result = -158;
    own = reinterpret_cast<ZE_COLUMNINFO*>(&r); // written over on every way out
    EXPECT_EQ(db_get_reg_cols_list(c.get(), u"ROADS", &own, &count), -158);
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(count, 0);
    g_registered = nullptr;
}

// The LOB columns of an edit statement: each column's Oracle type, the
// CLOB and BLOB count and their work records; a missing column or table.
TEST(TableDescribe, LobColumnsOfAnEditStatement) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectTableRole(c, "alice"));
    KeptStatements kept{c.get()};
    DB_table_drop(c.get(), u"LOB_T");
    ASSERT_EQ(insttest::as(c, "CREATE TABLE lob_t (id INTEGER NOT NULL, pic LONG RAW, bin BLOB, "
                              "doc CLOB, ndoc NCLOB)"),
              0);
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_table_describe(c.get(), u"lob_t", nullptr, &n, &defs), 0);
    ASSERT_EQ(n, 5);
    DB_BLOBTYPE lt;
    db_BLOBTYPE_initialize(&lt);
    ASSERT_EQ(db_table_describe_by_column_defs(c.get(), &lt, u"ALICE", u"LOB_T", n, defs), 0);
    EXPECT_EQ(lt.described, 1);
    EXPECT_EQ(lt.column_count, 5);
    // Five columns but three LOBs: BLOB, CLOB and NCLOB count, while the LONG RAW, type 24, does
    // not.
    EXPECT_EQ(lt.lob_count, 3);
    ASSERT_NE(lt.types, nullptr);
    EXPECT_EQ(std::vector<int32_t>(lt.types, lt.types + 5),
              (std::vector<int32_t>{2, 24, 113, 112, 112}));
    EXPECT_NE(lt.records, nullptr);

    // The lookup by names takes a stream instead of a connection, so a trivial select supplies
    // one.
    DescribedStream d(c.get(), u"SELECT 1 FROM DUAL");
    const WCHAR* names[] = {u"ALICE.LOB_T.DOC", u"id"};
    // The record filled by the first call is used again with no free in between, so the call has
    // to replace the old contents. The types follow the names as listed, DOC as 112 and then id as
    // 2, and the full owner.table.column form is accepted.
    ASSERT_EQ(db_table_describe_by_column_names(d.s, &lt, u"ALICE", u"LOB_T", 2, names), 0);
    EXPECT_EQ(lt.column_count, 2);
    EXPECT_EQ(lt.lob_count, 1);
    EXPECT_EQ(std::vector<int32_t>(lt.types, lt.types + 2), (std::vector<int32_t>{112, 2}));
    const WCHAR* missing[] = {u"nothing_here"};
    EXPECT_EQ(db_table_describe_by_column_names(d.s, &lt, u"ALICE", u"LOB_T", 1, missing), -38);
    // Starting at the second name leaves only id, so the error comes from the missing table and
    // not from the owner written in the first name.
    EXPECT_EQ(db_table_describe_by_column_names(d.s, &lt, u"ALICE", u"NO_LOB_T", 1, names + 1),
              -37);
    const WCHAR* hostile[] = {u"id FROM dual; --"};
    EXPECT_EQ(db_table_describe_by_column_names(d.s, &lt, u"ALICE", u"LOB_T", 1, hostile), -322);
    db_BLOBTYPE_free(&lt);
    std::free(defs);
    EXPECT_EQ(DB_table_drop(c.get(), u"lob_t"), 0);
}

// The grants of a table copied onto the table made from it; UPDATE brings
// INSERT and DELETE along, and the grant option stays with what had it.
TEST(TableGrants, GrantsAreCopiedOntoADerivedTable) {
    ORA_NEED_PG();
    insttest::Layer alice;
    ASSERT_TRUE(connectTableRole(alice, "alice"));
    KeptStatements kept{alice.get()};
    ZE_COLUMN_DEFW cols[] = {tableColumn(u"ID", ZE_INT32_TYPE)};
    for (const char16_t* t : {u"DUP_SRC", u"DUP_DST"}) {
        DB_table_drop(alice.get(), t);
        ASSERT_EQ(DB_table_create(alice.get(), t, 1, cols, nullptr, 0), 0);
    }
    ASSERT_EQ(DB_table_grant_access(alice.get(), u"DUP_SRC", DB_GRANT_SELECT, 1, u"BOB"), 0);
    // The two grants differ in their grant option on purpose: SELECT has it and UPDATE does not,
    // so the copy has to treat each privilege separately.
    ASSERT_EQ(DB_table_grant_access(alice.get(), u"DUP_SRC", DB_GRANT_UPDATE, 0, u"BOB"), 0);
    ASSERT_EQ(db_table_duplicate_grants(alice.get(), u"DUP_SRC", u"DUP_DST", 1), 0)
        << tableText(alice->xerr.err_msg1);
    int32_t bits = 0;
    ASSERT_EQ(DB_table_get_user_permissions(alice.get(), u"BOB", u"DUP_DST", &bits), 0);
    // SELECT and UPDATE on the source become all four rights on the copy, since UPDATE takes
    // INSERT and DELETE with it. The source itself keeps just the two, as checked below.
    EXPECT_EQ(bits, DB_GRANT_ALL);
    // Asks PostgreSQL directly, where the names are in lower case, because the permission bits do
    // not show the grant option.
    EXPECT_EQ(insttest::one("SELECT count(*) FROM information_schema.role_table_grants WHERE "
                            "table_schema = 'alice' AND table_name = 'dup_dst' AND grantee = "
                            "'bob' AND is_grantable = 'YES'"),
              "1"); // SELECT alone keeps its grant option
    ASSERT_EQ(DB_table_get_user_permissions(alice.get(), u"BOB", u"DUP_SRC", &bits), 0);
    EXPECT_EQ(bits, DB_GRANT_SELECT | DB_GRANT_UPDATE);
    // The copy runs the other way as well.
    EXPECT_EQ(db_table_duplicate_grants(alice.get(), u"DUP_DST", u"DUP_SRC", 1), 0);
    for (const char16_t* t : {u"DUP_SRC", u"DUP_DST"})
        EXPECT_EQ(DB_table_drop(alice.get(), t), 0);
}

// Column defaults and check constraints copied onto a derived table; a
// short IS NOT NULL check (the DBMS's own form) is not copied.
TEST(TableCreate, DefaultsAndChecksAreCopiedOntoADerivedTable) {
    ORA_NEED_PG();
    insttest::Layer c;
    ASSERT_TRUE(connectTableRole(c, "alice"));
    KeptStatements kept{c.get()};
    DB_table_drop(c.get(), u"CC_SRC");
    DB_table_drop(c.get(), u"CC_DST");
    // The two checks differ in kind: cc_qty is a real condition that has to be copied, and cc_nn
    // is the short IS NOT NULL form that has to be left out.
    ASSERT_EQ(insttest::as(c, "CREATE TABLE cc_src (id INTEGER NOT NULL, qty NUMBER(5) DEFAULT 7, "
                              "name VARCHAR2(10) DEFAULT 'x', CONSTRAINT cc_qty CHECK (qty >= 0), "
                              "CONSTRAINT cc_nn CHECK (qty IS NOT NULL))"),
              0);
    ASSERT_EQ(insttest::as(c, "CREATE TABLE cc_dst (id INTEGER NOT NULL, qty NUMBER(5), name "
                              "VARCHAR2(10))"),
              0);
    ASSERT_EQ(db_table_duplicate_default_values(c.get(), u"CC_SRC", u"CC_DST"), 0)
        << tableText(c->xerr.err_msg1);
    ASSERT_EQ(db_table_duplicate_check_constraints(c.get(), u"CC_SRC", u"CC_DST"), 0)
        << tableText(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    // Only id is given, so the copied defaults have to fill in the rest, 7 and x, and these read
    // back joined as 7x.
    EXPECT_EQ(insttest::as(c, "INSERT INTO cc_dst (id) VALUES (1)"), 0);
    EXPECT_EQ(insttest::one("SELECT qty || name FROM alice.cc_dst WHERE id = 1"), "7x");
    EXPECT_NE(insttest::as(c, "INSERT INTO cc_dst (id, qty) VALUES (2, -1)"), 0);
    // A null quantity passes the copied check, because a condition that is neither true nor false
    // does not reject a row. It would fail if the IS NOT NULL check had been copied too.
    EXPECT_EQ(insttest::as(c, "INSERT INTO cc_dst (id, qty) VALUES (3, NULL)"), 0);
    // A table without defaults or checks copies nothing.
    EXPECT_EQ(db_table_duplicate_default_values(c.get(), u"LOB_NONE", u"CC_DST"), 0);
    EXPECT_EQ(DB_table_drop(c.get(), u"cc_src"), 0);
    EXPECT_EQ(DB_table_drop(c.get(), u"cc_dst"), 0);
}
