// Numbers, strings, collections and geometry headers of the Oracle database
// layer, without a database.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "OraDriver.h"
#include "dbconn.h"
#include "dbobject.h"

namespace dbobject_test {

// A connection record with an error handle of its own.
struct ObjConn {
    _DB_ConnectionRecord rec{};
    oradrv::OraError err;
    ObjConn() { rec.oci.errhp = &err; }
    _DB_ConnectionRecord* operator&() { return &rec; }
    int code() const { return err.code; }
};

std::vector<uint8_t> bytesOf(const OCINumber& n) {
    return std::vector<uint8_t>(n.OCINumberPart, n.OCINumberPart + 1 + n.OCINumberPart[0]);
}

OCINumber numberOf(std::vector<uint8_t> b) {
    OCINumber n{};
    std::memcpy(n.OCINumberPart, b.data(), b.size());
    return n;
}

struct IntCase {
    int value;
    int is_signed;
    std::vector<uint8_t> bytes;
};

TEST(DbObjectNumber, IntegersHaveOraclesByteForm) {
    const IntCase cases[] = {
        {0, 1, {1, 0x80}},
        {1, 1, {2, 0xC1, 2}},
        {100, 1, {2, 0xC2, 2}},
        {-1, 1, {3, 0x3E, 100, 102}},
        {-100, 1, {3, 0x3D, 100, 102}},
        {123456, 1, {4, 0xC3, 13, 35, 57}},
        {2147483647, 1, {6, 0xC5, 22, 48, 49, 37, 48}},
        {-2147483647 - 1, 1, {7, 0x3A, 80, 54, 53, 65, 53, 102}},
        {-1, 0, {6, 0xC5, 43, 95, 97, 73, 96}}, // 4294967295 unsigned
    };
    ObjConn conn;
    for (const IntCase& c : cases) {
        OCINumber n;
        ASSERT_EQ(db_oci_NUMBER_from_int(&conn, c.value, c.is_signed, &n), 0) << c.value;
        EXPECT_EQ(bytesOf(n), c.bytes) << c.value;
        int back = 7;
        ASSERT_EQ(db_oci_NUMBER_to_int(&conn, &n, c.is_signed, &back), 0) << c.value;
        EXPECT_EQ(back, c.value);
    }
}

TEST(DbObjectNumber, Int64ExtremesRoundTrip) {
    ObjConn conn;
    const int64_t values[] = {
        0, 1, -1, 99, 100, 1000000, INT64_MAX, INT64_MIN, INT64_MIN + 1, -1000000000000LL};
    for (int64_t v : values) {
        OCINumber n;
        ASSERT_EQ(db_oci_NUMBER_from_int64(&conn, v, 1, &n), 0);
        double d = 0;
        ASSERT_EQ(db_oci_NUMBER_to_double(&conn, &n, &d), 0);
        EXPECT_EQ(d, static_cast<double>(v)) << v;
    }
    OCINumber n;
    ASSERT_EQ(db_oci_NUMBER_from_int64(&conn, INT64_MAX, 1, &n), 0);
    EXPECT_EQ(bytesOf(n), (std::vector<uint8_t>{11, 0xCA, 10, 23, 34, 73, 4, 69, 55, 78, 59, 8}));
    ASSERT_EQ(db_oci_NUMBER_from_int64(&conn, -1, 0, &n), 0); // 18446744073709551615
    EXPECT_EQ(bytesOf(n), (std::vector<uint8_t>{11, 0xCA, 19, 45, 68, 45, 8, 38, 10, 56, 17, 16}));
}

TEST(DbObjectNumber, ToIntTruncatesAndRefusesWhatDoesNotFit) {
    ObjConn conn;
    struct Case {
        double value;
        int is_signed;
        int rc; // 0 or the Oracle code kept on the connection
        int expect;
    };
    const Case cases[] = {
        {12.7, 1, 0, 12},
        {-3.9, 1, 0, -3},
        {0.5, 1, 0, 0},
        {2147483647.0, 1, 0, 2147483647},
        {2147483648.0, 1, 22053, 0},
        {-2147483649.0, 1, 22053, 0},
        {4294967295.0, 0, 0, -1},
        {4294967296.0, 0, 22053, 0},
        {-1.0, 0, 22053, 0},
        {1e38, 1, 22053, 0},
    };
    for (const Case& c : cases) {
        OCINumber n;
        ASSERT_EQ(db_oci_NUMBER_from_double(&conn, c.value, &n), 0);
        conn.err = {};
        int v = 0;
        int rc = db_oci_NUMBER_to_int(&conn, &n, c.is_signed, &v);
        if (c.rc == 0) {
            EXPECT_EQ(rc, 0) << c.value;
            EXPECT_EQ(v, c.expect) << c.value;
        } else {
            EXPECT_EQ(rc, oradrv::kError) << c.value;
            EXPECT_EQ(conn.code(), c.rc) << c.value;
        }
    }
}

TEST(DbObjectNumber, DoublesKeepTheirValue) {
    ObjConn conn;
    const double values[] = {0.0,
                             0.1,
                             -0.1,
                             1.0 / 3.0,
                             123456.789,
                             -1e-120,
                             1e38,
                             -1e38,
                             9.99e125,
                             1e-127,
                             6.02214076e23,
                             2.2250738585072014e-100,
                             3.141592653589793,
                             -2.718281828459045,
                             1e15 + 1};
    for (double v : values) {
        OCINumber n;
        ASSERT_EQ(db_oci_NUMBER_from_double(&conn, v, &n), 0) << v;
        double back = 0;
        ASSERT_EQ(db_oci_NUMBER_to_double(&conn, &n, &back), 0) << v;
        EXPECT_EQ(back, v);
    }
    OCINumber n;
    ASSERT_EQ(db_oci_NUMBER_from_double(&conn, 0.1, &n), 0);
    EXPECT_EQ(bytesOf(n), (std::vector<uint8_t>{2, 0xC0, 11}));
    ASSERT_EQ(db_oci_NUMBER_from_double(&conn, 1e-200, &n), 0); // below NUMBER: zero
    EXPECT_EQ(bytesOf(n), (std::vector<uint8_t>{1, 0x80}));
}

TEST(DbObjectNumber, FloatsKeepTheirValue) {
    ObjConn conn;
    const float values[] = {0.0f, 0.1f, -2.5f, 3.4028235e38f, 1.17549435e-38f, 16777217.0f, 1e-7f};
    for (float v : values) {
        OCINumber n;
        ASSERT_EQ(db_oci_NUMBER_from_float(&conn, v, &n), 0) << v;
        float back = 0;
        ASSERT_EQ(db_oci_NUMBER_to_float(&conn, &n, &back), 0) << v;
        EXPECT_EQ(back, v);
    }
    OCINumber n;
    ASSERT_EQ(db_oci_NUMBER_from_float(&conn, 0.1f, &n), 0);
    EXPECT_EQ(bytesOf(n), (std::vector<uint8_t>{2, 0xC0, 11})); // 0.1, not 0.100000001490116
    ASSERT_EQ(db_oci_NUMBER_from_double(&conn, 1e39, &n), 0);
    float f = 0;
    EXPECT_EQ(db_oci_NUMBER_to_float(&conn, &n, &f), oradrv::kError);
    EXPECT_EQ(conn.code(), 22053);
}

TEST(DbObjectNumber, NanInfinityAndBadBytesAreRefused) {
    ObjConn conn;
    struct Case {
        double value;
        int code;
    };
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 22060},
        {std::numeric_limits<double>::infinity(), 22053},
        {-std::numeric_limits<double>::infinity(), 22053},
        {1e126, 22053},
        {-1e200, 22053},
    };
    for (const Case& c : cases) {
        conn.err = {};
        OCINumber n;
        EXPECT_EQ(db_oci_NUMBER_from_double(&conn, c.value, &n), oradrv::kError) << c.value;
        EXPECT_EQ(conn.code(), c.code) << c.value;
        conn.err = {};
        EXPECT_EQ(db_oci_NUMBER_from_float(&conn, static_cast<float>(c.value), &n), oradrv::kError)
            << c.value;
    }
    const std::vector<uint8_t> bad[] = {{0}, {22, 0xC1}, {}};
    for (const auto& b : bad) {
        OCINumber n{};
        if (!b.empty())
            std::memcpy(n.OCINumberPart, b.data(), b.size());
        conn.err = {};
        double d;
        int v;
        EXPECT_EQ(db_oci_NUMBER_to_double(&conn, &n, &d), oradrv::kError);
        EXPECT_EQ(conn.code(), 22060);
        EXPECT_EQ(db_oci_NUMBER_to_int(&conn, &n, 1, &v), oradrv::kError);
    }
}

TEST(DbObjectString, TextRoundTrips) {
    ObjConn conn;
    OCIString* s = nullptr;
    ASSERT_EQ(db_oci_STRING_from_text(&conn, "RASTER_DATA_\xC3\xA9", &s), 0);
    WCHAR out[DB_OCI_STRING_TEXT_UNITS];
    ASSERT_EQ(db_oci_STRING_to_text(&conn, out, s), 0);
    EXPECT_EQ(std::u16string(out), u"RASTER_DATA_\u00e9");
    ASSERT_EQ(db_oci_STRING_from_text(&conn, "T2", &s), 0); // assigned again
    ASSERT_EQ(db_oci_STRING_to_text(&conn, out, s), 0);
    EXPECT_EQ(std::u16string(out), u"T2");
    db_oci_STRING_free(s);
}

TEST(DbObjectString, ATextIsCopiedOnlyWhenItFitsItsRoom) {
    ObjConn conn;
    OCIString* s = nullptr;
    const std::string longest(DB_OCI_STRING_TEXT_UNITS - 1, 'x');
    struct Case {
        std::string text;
        size_t units;
        int rc;
    } cases[] = {{"", 1, 0},
                 {"ABC", 4, 0},
                 {"ABCD", 4, oradrv::kError},
                 {"ABCDEFGH", 4, oradrv::kError},
                 {longest, DB_OCI_STRING_TEXT_UNITS, 0},
                 {longest + "y", DB_OCI_STRING_TEXT_UNITS, oradrv::kError}};
    for (const Case& c : cases) {
        ASSERT_EQ(db_oci_STRING_from_text(&conn, c.text.c_str(), &s), 0);
        std::vector<WCHAR> out(c.units + 8, u'#');
        conn.err = {};
        const int rc = c.units == DB_OCI_STRING_TEXT_UNITS
                           ? db_oci_STRING_to_text(&conn, out.data(), s)
                           : db_oci_STRING_to_text_n(&conn, out.data(), c.units, s);
        EXPECT_EQ(rc, c.rc) << c.text.size() << " in " << c.units;
        if (c.rc == 0) {
            EXPECT_EQ(std::u16string(out.data()), std::u16string(c.text.begin(), c.text.end()));
        } else {
            EXPECT_EQ(out[0], 0) << c.text.size();
            EXPECT_EQ(conn.code(), 1406);
        }
        // Nothing is written past the room.
        for (size_t i = c.units; i < out.size(); ++i)
            EXPECT_EQ(out[i], u'#') << c.text.size() << " at " << i;
    }
    EXPECT_EQ(db_oci_STRING_to_text_n(&conn, nullptr, 4, s), oradrv::kInvalidHandle);
    WCHAR one[1];
    EXPECT_EQ(db_oci_STRING_to_text_n(&conn, one, 0, s), oradrv::kInvalidHandle);
    db_oci_STRING_free(s);
}

TEST(DbObjectType, OnlyTheNumberTableAndTheGeometryFamilyExist) {
    ObjConn conn;
    const char16_t* known[] = {u"ZELNumTab",
                               u"ZEL.ZELNUMTAB",
                               u"alice.zelnumtab",
                               u"ZEL.\"ZELNUMTAB\"",
                               u"MDSYS.SDO_GEOMETRY",
                               u"sdo_point_type",
                               u"mdsys.\"SDO_ELEM_INFO_ARRAY\"",
                               u"MDSYS.SDO_ORDINATE_ARRAY",
                               u"MDSYS.SDO_GEORASTER"};
    for (const char16_t* name : known) {
        OCIType* tdo = nullptr;
        EXPECT_EQ(db_oci_get_tdo(&conn, name, &tdo), 0);
        EXPECT_NE(tdo, nullptr);
    }
    const char16_t* unknown[] = {u"GIS.SDO_GEOMETRY", u"GIS.ST_GEOMETRY", u"GIS.SDO_GEORASTER",
                                 u"ZELNumTab2", u""};
    for (const char16_t* name : unknown) {
        OCIType* tdo = nullptr;
        conn.err = {};
        EXPECT_EQ(db_oci_get_tdo(&conn, name, &tdo), 4043);
        EXPECT_EQ(tdo, nullptr);
        EXPECT_EQ(conn.code(), 4043);
        EXPECT_NE(conn.err.text.find("does not exist"), std::string::npos);
    }
}

TEST(DbObjectCollection, AppendsTrimsAndReads) {
    ObjConn conn;
    OCIType* tdo = nullptr;
    ASSERT_EQ(db_oci_get_tdo(&conn, u"ZELNumTab", &tdo), 0);
    void* obj = nullptr;
    EXPECT_EQ(db_oci_new_object(&conn, tdo, OCI_TYPECODE_TABLE, &obj), oradrv::kError);
    ASSERT_EQ(db_oci_new_object(&conn, tdo, OCI_TYPECODE_VARRAY, &obj), 0);
    OCIColl* coll = static_cast<OCIColl*>(obj);

    const int ints[] = {7, 1, 300};
    ASSERT_EQ(db_oci_collection_append_int_array(&conn, ints, 3, coll), 0);
    const double doubles[] = {2.5, -0.125};
    ASSERT_EQ(db_oci_collection_append_double_array(&conn, doubles, 2, coll), 0);
    OCINumber any{};
    ASSERT_EQ(db_oci_append_null_to_type(&conn, any, coll), 0);
    int size = 0;
    ASSERT_EQ(db_oci_get_collection_size(&conn, coll, &size), 0);
    EXPECT_EQ(size, 6);

    const double expect[] = {7, 1, 300, 2.5, -0.125};
    for (int i = 0; i < 5; ++i) {
        int exists = 0, is_null = 1;
        void* elem = nullptr;
        ASSERT_EQ(db_oci_get_element(&conn, coll, i, &exists, &elem, &is_null), 0);
        EXPECT_EQ(exists, 1);
        EXPECT_EQ(is_null, 0);
        double d = 0;
        ASSERT_EQ(db_oci_NUMBER_to_double(&conn, static_cast<OCINumber*>(elem), &d), 0);
        EXPECT_EQ(d, expect[i]);
    }
    int exists = 0, is_null = 0;
    void* elem = nullptr;
    ASSERT_EQ(db_oci_get_element(&conn, coll, 5, &exists, &elem, &is_null), 0);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(is_null, 1);
    ASSERT_EQ(db_oci_get_element(&conn, coll, 6, &exists, &elem, &is_null), 0);
    EXPECT_EQ(exists, 0);

    void* elems[10];
    void* inds[10];
    uint32_t count = 10;
    ASSERT_EQ(db_oci_get_element_array(&conn, coll, 2, &exists, elems, inds, &count), 0);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(*static_cast<OCIInd*>(inds[3]), OCI_IND_NULL);
    int v = 0;
    ASSERT_EQ(db_oci_NUMBER_to_int(&conn, static_cast<OCINumber*>(elems[0]), 1, &v), 0);
    EXPECT_EQ(v, 300);

    ASSERT_EQ(db_oci_trim_elements(&conn, coll), 0);
    ASSERT_EQ(db_oci_get_collection_size(&conn, coll, &size), 0);
    EXPECT_EQ(size, 0);
    ASSERT_EQ(db_oci_collection_append_int_array(&conn, ints, 1, coll), 0);
    ASSERT_EQ(db_oci_get_collection_size(&conn, coll, &size), 0);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(db_oci_free_object(&conn, obj), 0);
    EXPECT_EQ(db_oci_free_object(&conn, tdo), 0); // the table's descriptor stays
}

TEST(DbObjectGeometry, HeaderOfPointsLinesNullsAndEmpties) {
    ObjConn conn;
    OCIType* tdo = nullptr;
    ASSERT_EQ(db_oci_get_tdo(&conn, u"ZELNumTab", &tdo), 0);
    void* elem = nullptr;
    void* ords = nullptr;
    ASSERT_EQ(db_oci_new_object(&conn, tdo, OCI_TYPECODE_VARRAY, &elem), 0);
    ASSERT_EQ(db_oci_new_object(&conn, tdo, OCI_TYPECODE_VARRAY, &ords), 0);
    const int ei[] = {1, 2, 1};
    const double xy[] = {0, 0, 10, 10};
    ASSERT_EQ(db_oci_collection_append_int_array(&conn, ei, 3, static_cast<OCIColl*>(elem)), 0);
    ASSERT_EQ(db_oci_collection_append_double_array(&conn, xy, 4, static_cast<OCIColl*>(ords)), 0);

    SDO_GEOMETRY_TYPE g{};
    g.sdo_elem_info = static_cast<OCIColl*>(elem);
    g.sdo_ordinates = static_cast<OCIColl*>(ords);
    ASSERT_EQ(db_oci_NUMBER_from_int(&conn, 4326, 1, &g.sdo_srid), 0);
    auto ind = [](OCIInd atomic, OCIInd srid, OCIInd point, OCIInd elems) {
        SDO_GEOMETRY_ind i{};
        i._atomic = atomic;
        i.sdo_srid = srid;
        i.sdo_point._atomic = point;
        i.sdo_elem_info = i.sdo_ordinates = elems;
        return i;
    };
    struct Case {
        SDO_GEOMETRY_ind ind;
        int rc, point_only, elems, ordinates;
        uint32_t srid;
    };
    const Case cases[] = {
        {ind(0, 0, -1, 0), 0, 0, 3, 4, 4326},     // a line
        {ind(0, -1, 0, -1), 0, 1, 0, 0, 0},       // a point, SRID null
        {ind(0, 0, -1, -1), -998, 0, 0, 0, 4326}, // nothing but the object
        {ind(-1, 0, 0, 0), -999, 0, 0, 0, 77},    // a null object
    };
    for (const Case& c : cases) {
        DB_GEOM_WORK work{77};
        DB_GEOM_HEADER h{};
        h.work = &work;
        SDO_GEOMETRY_ind i = c.ind;
        EXPECT_EQ(db_oci_get_geom_info(&conn, &h, &g, &i), c.rc);
        EXPECT_EQ(h.point_only, c.point_only);
        EXPECT_EQ(h.num_elem_info, c.elems);
        EXPECT_EQ(h.num_ordinates, c.ordinates);
        EXPECT_EQ(work.srid, c.srid);
        EXPECT_EQ(db_oci_geom_is_null(&i), c.rc == -999 ? 1 : 0);
    }
    // Both collections present but empty, not a point: empty.
    ASSERT_EQ(db_oci_trim_elements(&conn, g.sdo_elem_info), 0);
    ASSERT_EQ(db_oci_trim_elements(&conn, g.sdo_ordinates), 0);
    DB_GEOM_HEADER h{};
    SDO_GEOMETRY_ind i = ind(0, 0, -1, 0);
    EXPECT_EQ(db_oci_get_geom_info(&conn, &h, &g, &i), -998);
    db_oci_free_object(&conn, elem);
    db_oci_free_object(&conn, ords);
}

TEST(DbObjectGeoRaster, IdAndDataTable) {
    ObjConn conn;
    SDO_GEORASTER_TYPE gr{};
    ASSERT_EQ(db_oci_NUMBER_from_int(&conn, 42, 1, &gr.rasterID), 0);
    ASSERT_EQ(db_oci_STRING_from_text(&conn, "RDT_1", &gr.rasterDataTable), 0);
    int id = 0;
    WCHAR table[DB_GEOR_DATA_TABLE_UNITS + 4];
    ASSERT_EQ(db_oci_get_geor_info(&conn, &gr, &id, table), 0);
    EXPECT_EQ(id, 42);
    EXPECT_EQ(std::u16string(table), u"RDT_1");
    // A data table name of 32 characters fits; one of 33 is refused whole.
    const std::string name32(32, 'R');
    ASSERT_EQ(db_oci_STRING_from_text(&conn, name32.c_str(), &gr.rasterDataTable), 0);
    ASSERT_EQ(db_oci_get_geor_info(&conn, &gr, &id, table), 0);
    EXPECT_EQ(std::u16string(table), std::u16string(32, u'R'));
    ASSERT_EQ(db_oci_STRING_from_text(&conn, (name32 + "S").c_str(), &gr.rasterDataTable), 0);
    table[DB_GEOR_DATA_TABLE_UNITS] = u'#';
    EXPECT_EQ(db_oci_get_geor_info(&conn, &gr, &id, table), oradrv::kError);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[DB_GEOR_DATA_TABLE_UNITS], u'#');
    EXPECT_EQ(conn.code(), 1406);
    db_oci_STRING_free(gr.rasterDataTable);
    void* ctx = nullptr;
    db_oci_xml_init(&conn, &ctx);
    EXPECT_NE(ctx, nullptr);
    db_oci_xml_free(ctx);
    db_oci_xml_init(&conn, nullptr);
}

} // namespace dbobject_test
