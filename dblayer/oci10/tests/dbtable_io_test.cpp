// Tables through the layer: column description and type mapping, creation
// and description, listing, permissions and grants.

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbcoldesc.h"
#include "dbtable_io.h"

#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dboci.h"
#include "zelalloc.h"
#include "zelschema.h"

namespace {

// Builds column descriptions and checks how the layer turns them into engine types, sizes and
// fetch plans. The first test feeds the records made here to db_map_dbms_to_zel_type under both
// settings of two switches. The second goes the other way, from registered types to plans, then
// covers shape pseudo columns, the row-id and state-id columns and name comparison. Each record
// starts zeroed, is nullable and is named COL, and its texts are copied with their terminators;
// the checks in the first test rely on that name and that null flag.
DB_COLUMN_PARAMS described(uint16_t type, int16_t precision, int16_t scale, uint16_t size = 0,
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
    std::memcpy(p.name, n.c_str(), sizeof(char16_t) * (n.size() + 1));
    std::memcpy(p.schema_name, schema, sizeof(char16_t) * (std::u16string(schema).size() + 1));
    std::memcpy(p.type_name, type_name, sizeof(char16_t) * (std::u16string(type_name).size() + 1));
    return p;
}

} // namespace

// The map of a described Oracle column to the engine's type, size, digits
// and fetch plan, including the two server switches.
TEST(ColumnTypeMap, DescribedOracleTypesMapToEngineColumnsAndFetchPlans) {
    // A row pairs a description and the two switch settings with the expected return code and
    // outputs. Sizes and bytes differ on purpose: VARCHAR2(40) keeps size 40 but needs 41 bytes,
    // while 40 bytes with charset form 2 give size 20 and 21. FLOAT precision counts binary
    // digits, so 22 * 0.30103 = 6.6 is expected as 7, and 126 as 38.
    struct Case {
        const char* what;
        DB_COLUMN_PARAMS p;
        int int64types, precision10;
        int rc;
        int32_t type, size;
        int16_t digits;
        int32_t bytes, oci;
    } cases[] = {
        {"VARCHAR2(40)", described(1, 0, 0, 40), 0, 0, 0, ZE_STRING_TYPE, 40, 0, 41, 5},
        {"NVARCHAR2 of 40 bytes", described(1, 0, 0, 40, 2), 0, 0, 0, ZE_NSTRING_TYPE, 20, 0, 21,
         5},
        {"CHAR(38)", described(96, 0, 0, 38), 0, 0, 0, ZE_STRING_TYPE, 38, 0, 39, 5},
        {"NUMBER", described(2, 0, -127), 0, 0, 0, ZE_FLOAT64_TYPE, 38, 10, 8, 4},
        {"NUMBER(0,0)", described(2, 0, 0), 0, 0, 0, ZE_FLOAT64_TYPE, 38, 10, 8, 4},
        {"NUMBER(4)", described(2, 4, 0), 0, 0, 0, ZE_INT16_TYPE, 4, 0, 2, 3},
        {"NUMBER(5)", described(2, 5, 0), 0, 0, 0, ZE_INT32_TYPE, 5, 0, 4, 3},
        {"NUMBER(10)", described(2, 10, 0), 0, 0, 0, ZE_INT32_TYPE, 10, 0, 4, 3},
        {"NUMBER(10) INT64TYPES", described(2, 10, 0), 1, 0, 0, ZE_INT32_TYPE, 10, 0, 4, 3},
        {"NUMBER(10) PRECISION10", described(2, 10, 0), 0, 1, 0, ZE_FLOAT64_TYPE, 10, 0, 24, 6},
        {"NUMBER(10) both", described(2, 10, 0), 1, 1, 0, ZE_INT64_TYPE, 10, 0, 24, 6},
        {"NUMBER(38)", described(2, 38, 0), 0, 1, 0, ZE_INT32_TYPE, 10, 0, 4, 3},
        {"NUMBER(18)", described(2, 18, 0), 1, 0, 0, ZE_INT64_TYPE, 18, 0, 24, 6},
        {"NUMBER(19)", described(2, 19, 0), 1, 0, 0, ZE_FLOAT64_TYPE, 19, 0, 8, 4},
        {"NUMBER(6,2)", described(2, 6, 2), 0, 0, 0, ZE_FLOAT32_TYPE, 6, 2, 4, 4},
        {"NUMBER(15,4)", described(2, 15, 4), 0, 0, 0, ZE_FLOAT64_TYPE, 15, 4, 8, 4},
        {"FLOAT(126)", described(2, 126, -127), 0, 0, 0, ZE_FLOAT64_TYPE, 38, 0, 8, 4},
        {"FLOAT(22)", described(2, 22, -127), 0, 0, 0, ZE_FLOAT32_TYPE, 7, 0, 4, 4},
        {"ROWID", described(11, 0, 0), 0, 0, 0, ZE_STRING_TYPE, 19, 0, 19, 5},
        {"DATE", described(12, 0, 0, 7), 0, 0, 0, ZE_DATE_TYPE, 0, 0, 7, 12},
        {"LONG RAW", described(24, 0, 0), 0, 0, 0, ZE_BLOB_TYPE, 2147483647, 0, 60000, 24},
        {"CLOB", described(112, 0, 0, 4000), 0, 0, 0, ZE_CLOB_TYPE, 2147483647, 0, 60000, 112},
        {"NCLOB", described(112, 0, 0, 4000, 2), 0, 0, 0, ZE_NCLOB_TYPE, 2147483647, 0, 60000, 112},
        {"BLOB", described(113, 0, 0, 4000), 0, 0, 0, ZE_BLOB_TYPE, 2147483647, 0, 60000, 113},
        {"SDO_GEOMETRY", described(108, 0, 0, 1, 1, u"MDSYS", u"SDO_GEOMETRY"), 0, 0, 0,
         ZE_SHAPE_TYPE, 1, 0, 1, 108},
        {"ST_GEOMETRY", described(108, 0, 0, 1, 1, u"zel", u"st_geometry"), 0, 0, 0, ZE_SHAPE_TYPE,
         1, 0, 1, 108},
        {"SDO_GEORASTER", described(108, 0, 0, 1, 1, u"mdsys", u"sdo_georaster"), 0, 0, 0,
         ZE_RASTER_TYPE, 1, 0, 1, 108},
        {"another named type", described(108, 0, 0, 1, 1, u"MDSYS", u"SDO_POINT_TYPE"), 0, 0, -53,
         0, 0, 0, 0, 0},
        {"LONG", described(8, 0, 0), 0, 0, -55, 0, 0, 0, 0, 0},
    };
    _DB_ConnectionRecord conn;
    std::memset(&conn, 0, sizeof conn);
    // The ST_GEOMETRY row gives its schema as lower-case zel against this upper-case owner, and
    // still has to map to a shape.
    std::memcpy(conn.stgeom_owner, u"ZEL", sizeof(u"ZEL"));
    _ZE_ServerInfoRecord config;
    std::memset(&config, 0, sizeof config);
    // The connection holds a pointer to config, so changing config inside the loop is enough for
    // the mapper to see the new setting.
    conn.server_config = &config;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switches live in different records, and both are set for every row so that none
        // inherits the setting before it. NUMBER(10) shows why they are tried together: INT32 with
        // neither or with int64types alone, FLOAT64 with precision10 alone, INT64 with both.
        config.int64_types = c.int64types;
        conn.precision10 = c.precision10;
        ZE_COLUMN_DEFW def;
        std::memset(&def, 0, sizeof def);
        // An arbitrary marker: the mapper must not touch this field, and a zero could not show
        // whether it had been written.
        def.row_id_type = 7;
        // No row expects -1, so an output the mapper forgets to write fails the check.
        int32_t bytes = -1, oci = -1;
        // A wrong return code ends the whole test, since the outputs checked below would then mean
        // nothing.
        ASSERT_EQ(db_map_dbms_to_zel_type(&conn, &c.p, &def, &bytes, &oci), c.rc);
        // For the rejected types only the return code counts; the zeros in their rows are fillers
        // and are not compared.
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
    // Flags decide the plan where one type can be stored in several ways. A blob with 0x8 gets the
    // plan LONG RAW has in the test above, and with 0x10 the plan of BLOB. A shape or raster
    // without a flag is fetched as a 4-byte integer, the same plan as INT32. Types 0 and 16 must
    // be refused.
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
        SCOPED_TRACE(c.type);
        int32_t bytes = 0, oci = 0;
        ASSERT_EQ(db_map_dbtype_and_dbsize(c.type, c.size, c.flags, &bytes, &oci), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(bytes, c.bytes);
            EXPECT_EQ(oci, c.oci);
        }
    }

    // Names are given in mixed case because the lookup has to ignore it. Only EMINZ and
    // Max_Measure are expected to allow nulls.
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
    // Zero is a valid position, the one AREA gets below, so "not seen yet" has to be -1 and the
    // zeroing above is not enough.
    describe.positions[0] = describe.positions[1] = -1;
    // The index doubles as the column position handed to the call. Area must therefore stay in row
    // 0 and LEN in row 1, or the two position checks after the loop fail; the bound 8 must follow
    // the table's length.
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
        // The plan comes from a separate function that sees only the name, so both calls need to
        // recognise the same names.
        ASSERT_EQ(db_pseudo_shape_column_plan(p.name, &bytes, &oci), 0);
        EXPECT_EQ(bytes, p.bytes);
        EXPECT_EQ(oci, p.oci);
    }
    EXPECT_EQ(describe.positions[0], 0); // AREA
    EXPECT_EQ(describe.positions[1], 1); // LEN
    ZE_COLUMN_DEFW def;
    // A name that merely begins with a known one is not a pseudo column.
    EXPECT_EQ(db_describe_pseudo_shape_columns(&describe, u"AREA2", 9, &def), -1);

    for (const char16_t* name : {u"ZE_ROW_ID", u"zel_state_id", u"\"ZE_ROW_ID\""}) {
        std::memset(&def, 0, sizeof def);
        // Preset to 1 so that the 0 expected below proves the call cleared it.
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
    // A near miss must leave the zeroed definition alone, and the two plan outputs may be null
    // here.
    db_set_zel_col_info(nullptr, u"ZE_ROW_ID2", &def, nullptr, nullptr);
    EXPECT_EQ(def.zel_type, 0);

    // Zero means equal, as with strcmp; delimiting quotes and case do not count, but length does.
    EXPECT_EQ(db_compare_names(nullptr, u"\"Roads\"", u"ROADS"), 0);
    EXPECT_NE(db_compare_names(nullptr, u"ROAD", u"ROADS"), 0);
    EXPECT_EQ(db_column_is_shape_attribute(nullptr, u"area", u"AREA"), 1);
    EXPECT_EQ(db_column_is_shape_attribute(nullptr, u"AREAS", u"AREA"), 0);
    // Two empty names are identical, yet they must not count as a shape attribute.
    EXPECT_EQ(db_column_is_shape_attribute(nullptr, u"", u""), 0);
}
