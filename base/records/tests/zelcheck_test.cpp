#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "projeng.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zellayer.h"

namespace {

// A coordinate reference with the given system units per coordinate unit.
struct ZckRef {
    SG_COORDREF ref = nullptr;
    explicit ZckRef(double units, int32_t precision = 64) {
        SgCoordRefCreate(&ref);
        SgCoordRefSetXY(ref, 0, 0, units);
        SgCoordRefSetPrecision(ref, precision);
    }
    ~ZckRef() { SgCoordRefFree(ref); }
};

} // namespace

TEST(ZelCheck, SpatialIndexStoredForm) {
    LFLOAT a, b, c;
    ASSERT_EQ(ZES_spatial_index_params_to_array(-4, 10, 20, 0, &a, &b, &c), 0);
    EXPECT_EQ(a, -4);
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 20);
    LONG type;
    LFLOAT v1, v2, v3;
    ASSERT_EQ(ZES_spatial_index_array_to_params(a, b, c, &type, &v1, &v2, &v3), 0);
    EXPECT_EQ(type, -4);
    EXPECT_EQ(v1, 10);
    EXPECT_EQ(v2, 20);
    ASSERT_EQ(ZES_spatial_index_array_to_params(-0.5, 0, 0, &type, &v1, &v2, &v3), 0);
    EXPECT_EQ(type, 0);
    ASSERT_EQ(ZES_spatial_index_params_to_array(-3, 7, 99, 99, &a, &b, &c), 0);
    EXPECT_EQ(a, -3);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(c, 0);
    ASSERT_EQ(ZES_spatial_index_params_to_array(1, 100, 300, 900, &a, &b, &c), 0);
    ASSERT_EQ(ZES_spatial_index_array_to_params(a, b, c, &type, &v1, &v2, &v3), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(v3, 900);
    ASSERT_EQ(ZES_spatial_index_params_to_array(-2, 5, 5, 5, &a, &b, &c), 0);
    EXPECT_EQ(a, -2);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(ZES_spatial_index_params_to_array(2, 0, 0, 0, &a, &b, &c), ZE_INDEX_TYPE);
    EXPECT_EQ(ZES_spatial_index_params_to_array(-5, 0, 0, 0, &a, &b, &c), ZE_INDEX_TYPE);
    EXPECT_EQ(ZES_spatial_index_params_to_array(1, 0, 0, 0, nullptr, &b, &c), ZE_INVALID_POINTER);
    EXPECT_EQ(ZES_spatial_index_array_to_params(-7, 0, 0, &type, &v1, &v2, &v3), ZE_INDEX_TYPE);
    EXPECT_EQ(type, -5);
    EXPECT_EQ(ZES_spatial_index_array_to_params(NAN, 0, 0, &type, &v1, &v2, &v3), ZE_INDEX_TYPE);
    EXPECT_EQ(ZES_spatial_index_array_get_type(&type, -1, 0, 0), 0);
    EXPECT_EQ(type, -1);
}

TEST(ZelCheck, SpatialIndexParametersAndGridSizes) {
    ZckRef r(1000);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(0, 0, 1, 0, r.ref), ZE_INDEX_PARAM_VALUE);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(0, 0, 0, 0, r.ref), 0);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(-3, 5, 0, 0, r.ref), ZE_INDEX_TYPE);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(-2, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(1, 100, 300, 0, r.ref), 0);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(1, 100, 250, 0, r.ref), ZE_INVALID_GRID_SIZE);
    EXPECT_EQ(ZES_verify_spatial_index_parameters(1, 0.1, 0, 0, r.ref), ZE_INVALID_GRID_SIZE);
    // A default reference (1e6 units per coordinate unit) when none is given.
    EXPECT_EQ(ZES_verify_spatial_index_parameters(1, 1, 0, 0, nullptr), 0);
    EXPECT_EQ(ZES_verify_grid_sizes(r.ref, 0, 300, 0), ZE_INVALID_GRID_SIZE);
    EXPECT_EQ(ZES_verify_grid_sizes(r.ref, 100, 0, 900), ZE_INVALID_GRID_SIZE);
    EXPECT_EQ(ZES_verify_grid_sizes(r.ref, 100, 300, 899), ZE_INVALID_GRID_SIZE);
    EXPECT_EQ(ZES_verify_grid_sizes(r.ref, 100, 300, 900), 0);
    // 3000000000 system units: too many for 32-bit precision only.
    EXPECT_EQ(ZES_verify_grid_sizes_using_precision(r.ref, 3000000, 0, 0, 32),
              ZE_INVALID_GRID_SIZE);
    EXPECT_EQ(ZES_verify_grid_sizes_using_precision(r.ref, 3000000, 0, 0, 64), 0);
    EXPECT_EQ(ZES_verify_grid_sizes(r.ref, 1e300, 0, 0), ZE_INVALID_GRID_SIZE);
    EXPECT_EQ(ZES_verify_grid_sizes(r.ref, NAN, 0, 0), ZE_INVALID_GRID_SIZE);
    // A size within three times the one before in coordinate units but not
    // in system units (rounding) still passes.
    ZckRef coarse(1);
    EXPECT_EQ(ZES_verify_grid_sizes(coarse.ref, 256.4, 768.6, 0), 0);
}

TEST(ZelCheck, ShapeErrorMapping) {
    EXPECT_EQ(ZES_map_shape_error_to_zel(0), 0);
    EXPECT_EQ(ZES_map_shape_error_to_zel(-2999), -83);
    EXPECT_EQ(ZES_map_shape_error_to_zel(-1999), -1);
    EXPECT_EQ(ZES_map_shape_error_to_zel(-2000), -1);
    EXPECT_EQ(ZES_map_shape_error_to_zel(-2018), -999);
    EXPECT_EQ(ZES_map_shape_error_to_zel(-2051), -1017);
    EXPECT_EQ(ZES_map_shape_error_to_zel(-2023), ZE_INVALID_COORDREF);
}

TEST(ZelCheck, TolerantComparisons) {
    EXPECT_EQ(ZES_lfloat_compare(1.0, 1.0 + 1e-15), 0);
    EXPECT_EQ(ZES_lfloat_compare(1.0, 1.0001), -1);
    EXPECT_EQ(ZES_lfloat_compare(2.0, 1.0), 1);
    EXPECT_EQ(ZES_lfloat_compare(0.5, 0.5 + 1e-15), 0);
    EXPECT_EQ(ZES_lfloat_compare(0.5, 0.5 + 1e-13), -1);
    EXPECT_EQ(ZES_lfloat_compare(1e6, 1e6 + 1e-8), 0);
    EXPECT_EQ(ZES_lfloat_compare(1e6, 1e6 + 1e-6), -1);
    EXPECT_EQ(ZES_cell_size_equal(0, 0, 1), 0);
    EXPECT_EQ(ZES_cell_size_equal(0.25, 0.25, 1), 1);
    EXPECT_EQ(ZES_cell_size_equal(0.25, 0.25 + 1e-15, 0.5), 1);
    EXPECT_EQ(ZES_cell_size_equal(0.25, 0.25 + 1e-12, 100), 1);
    EXPECT_EQ(ZES_cell_size_equal(0.25, 0.25 + 1e-10, 100), 0);
    EXPECT_EQ(ZES_cell_size_equal(30, 30 + 1e-13, 10), 1);
    EXPECT_EQ(ZES_cell_size_equal(30, 30.001, 10), 0);
}

TEST(ZelCheck, RasterBlocks) {
    struct Case {
        double x;
        ZE_INT64 pixel, block;
    } cases[] = {{-0.6, -1, -1}, {127.4, 127, 0}, {127.5, 128, 1}, {0, 0, 0}, {-128.5, -129, -2}};
    for (const Case& c : cases) {
        ZE_INT64 px, py, bc, br;
        ZES_get_block_offset_xy(c.x, c.x, 128, 128, 1, 1, &px, &py, &bc, &br);
        EXPECT_EQ(px, c.pixel) << c.x;
        EXPECT_EQ(bc, c.block) << c.x;
        EXPECT_EQ(br, c.block) << c.x;
    }
    ZE_INT64 bc, br;
    ZES_get_block_offset_xy(1e300, 0, 128, 128, 1e-300, 1, nullptr, nullptr, &bc, &br);
    ZE_ENVELOPE e = {10, 20, 300, 400};
    ZE_INT64 fc, fr, lc, lr;
    ASSERT_EQ(ZES_get_block_extent(&e, 0, 500, 1, 1, 128, 128, &fc, &fr, &lc, &lr), 0);
    EXPECT_EQ(fc, 0); // 10
    EXPECT_EQ(fr, 0); // 500 - 400 = 100
    EXPECT_EQ(lc, 2); // 300
    EXPECT_EQ(lr, 3); // 500 - 20 = 480
}

TEST(ZelCheck, ColumnDefinitions) {
    ZE_COLUMN_DEFW d[2] = {};
    std::u16string name = u"NAME";
    std::copy(name.begin(), name.end(), d[0].column_name);
    d[0].zel_type = ZE_STRING_TYPE;
    d[0].size = 20;
    std::copy(name.begin(), name.end(), d[1].column_name);
    d[1].zel_type = ZE_NCLOB_TYPE;
    EXPECT_EQ(ZES_verify_column_def(2, d), 0);
    EXPECT_EQ(ZES_verify_column_def(0, d), ZE_INVALID_PARAM_VALUE);
    d[1].zel_type = ZE_RASTER_TYPE;
    EXPECT_EQ(ZES_verify_column_def(2, d), ZE_INVALID_COLUMN_TYPE);
    d[1].zel_type = ZE_INT32_TYPE;
    d[1].size = -1;
    EXPECT_EQ(ZES_verify_column_def(2, d), ZE_INVALID_COLUMN_DEF);
    d[1].size = 0;
    d[1].column_name[0] = 0;
    EXPECT_EQ(ZES_verify_column_def(2, d), ZE_INVALID_COLUMN_DEF);
    SHORT n = 0;
    ZE_COLUMN_DEFW* copy = nullptr;
    ASSERT_EQ(ZES_column_def_duplicate(1, d, &n, &copy), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(std::u16string(copy[0].column_name), u"NAME");
    free(copy);
}

TEST(ZelCheck, AllowableShapes) {
    struct Case {
        LONG entity;
        int z, m, anno;
        LONG cad, mask;
        int rc;
    } cases[] = {
        {1, 0, 0, 0, 0, 0x2, 0},
        {4, 0, 0, 0, 0, 0x4, 0},   // a simple line is a line
        {2, 0, 0, 0, 0, 0x8, -35}, // a line is not a simple line
        {260, 0, 0, 0, 0, 0x40004, 0},
        {257, 0, 0, 0, 0, 0x2, -35},
        {8, 1, 0, 0, 0, 0x10, -35},
        {8, 1, 1, 1, 3, 0x10 | 0x10000 | 0x80000 | 0x200000 | 0x400000, 0},
        {8, 0, 0, 0, 3, 0x10, -35},
        {3, 0, 0, 0, 0, 0xffffff, -29},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZES_verify_allowable_entity(c.entity, c.z, c.m, c.anno, c.cad, c.mask), c.rc)
            << c.entity << " " << c.mask;
    // An engine shape: its entity type and the parts it carries.
    ZckRef r(1000);
    ZE_SHAPE shape = nullptr;
    ASSERT_EQ(ZES_shape_create(r.ref, &shape), 0);
    SG_SHAPE s = nullptr;
    ASSERT_EQ(SgShapeCreate(r.ref, &s), 0);
    SG_POINT p[1] = {{1, 2}};
    ASSERT_EQ(SgShapeGeneratePoint(1, p, nullptr, nullptr, s), 0);
    ASSERT_EQ(ZES_shape_from_sg(s, shape), 0);
    EXPECT_EQ(ZES_verify_allowable_features(nullptr, shape, 0x2), 0);
    EXPECT_EQ(ZES_verify_allowable_features(nullptr, shape, 0x10), -35);
    ASSERT_EQ(ZES_cad_create(&shape->cad), 0);
    EXPECT_EQ(ZES_verify_allowable_features(nullptr, shape, 0x2), 0); // an empty CAD part
    ASSERT_EQ(ZES_cad_allocate_buffer(shape->cad, 4), 0);
    shape->cad->length = 4;
    EXPECT_EQ(ZES_verify_allowable_features(nullptr, shape, 0x2), -35);
    EXPECT_EQ(ZES_verify_allowable_features(nullptr, shape, 0x2 | 0x400000), 0);
    SgShapeFree(s);
    ZES_shape_free(shape);
}

TEST(ZelCheck, LayerSpatialIndexAndDefaultGrid) {
    ZckRef r(1000);
    _ZE_LayerRecord layer = {};
    std::memcpy(layer.tag, "LaY", 4);
    layer.coordref = r.ref;
    EXPECT_EQ(ZES_layer_info_ok(&layer), 0);
    EXPECT_EQ(ZES_layer_info_ok(nullptr), -2);
    layer.envelope = {0, 0, 6400, 3200};
    ASSERT_EQ(ZES_layerinfo_calculate_grid_sizes(&layer, 256, 64), 0);
    EXPECT_EQ(layer.grid[0], 100);
    EXPECT_EQ(layer.grid[1], 0);
    LONG type = 0;
    LFLOAT v1, v2, v3;
    ASSERT_EQ(ZES_layerinfo_get_spatial_index(&layer, &type, &v1, &v2, &v3, 1), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(v1, 100);
    ZckRef one(1);
    layer.coordref = one.ref;
    ASSERT_EQ(ZES_layerinfo_calculate_grid_sizes(&layer, 256, 64), 0);
    EXPECT_EQ(layer.grid[0], 256);
    EXPECT_EQ(ZES_layerinfo_calculate_grid_sizes(&layer, 255, 64), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_layerinfo_calculate_grid_sizes(&layer, 256, 1), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_layerinfo_calculate_grid_sizes(nullptr, 256, 64), ZE_INVALID_POINTER);
    // An automatic index with parameters left in its slots fails the check.
    layer.grid[0] = 0;
    layer.grid[1] = 5;
    EXPECT_EQ(ZES_layerinfo_get_spatial_index(&layer, &type, &v1, &v2, &v3, 0), 0);
    EXPECT_EQ(ZES_layerinfo_get_spatial_index(&layer, &type, &v1, &v2, &v3, 1),
              ZE_INDEX_PARAM_VALUE);
    layer.grid[0] = -7;
    EXPECT_EQ(ZES_layerinfo_get_spatial_index_type(&layer, &type), ZE_INDEX_TYPE);
}

TEST(ZelCheck, CoordinateReferencesForTheWire) {
    ZckRef r(1000);
    EXPECT_EQ(ZES_prepare_coordsys_for_transmission(r.ref), 0);
    EXPECT_EQ(ZES_rebuild_transmitted_coordsys(r.ref), 0);
    EXPECT_EQ(ZES_prepare_coordsys_for_transmission(nullptr), ZE_INVALID_POINTER);
    EXPECT_EQ(ZES_rebuild_transmitted_coordsys(nullptr), ZE_INVALID_POINTER);
    ZE_INT64 sys = 0;
    ASSERT_EQ(ZES_value_to_system(r.ref, 2.5, &sys), 0);
    EXPECT_EQ(sys, 2500);
    EXPECT_NE(ZES_value_to_system(r.ref, 1e300, &sys), 0);
    EXPECT_EQ(ZES_coordref_is_active(nullptr), 0);
}

// A reference is made ready to travel with the text of its system, and a
// received one gets its systems back from that text.
TEST(ZelCheck, CoordinateSystemTextForTheWire) {
    char text[SG_DESCRIPTION_MAX];
    // Known only by a code: the text of that system is filled in.
    ZckRef known(1000);
    SgCoordRefSetCoordSys(known.ref, 4326);
    ASSERT_EQ(ZES_prepare_coordsys_for_transmission(known.ref), 0);
    ASSERT_EQ(SgCoordRefGetDescription(known.ref, text), 0);
    EXPECT_NE(std::string(text).find("GEOGCS"), std::string::npos) << text;
    int32_t code = 0;
    SgCoordRefGetCoordSys(known.ref, &code);
    EXPECT_EQ(code, 4326);

    // A code this side does not know travels as a code alone.
    ZckRef unknown(1000);
    SgCoordRefSetCoordSys(unknown.ref, 999999);
    ASSERT_EQ(ZES_prepare_coordsys_for_transmission(unknown.ref), 0);
    SgCoordRefGetDescription(unknown.ref, text);
    EXPECT_STREQ(text, "");
    SgCoordRefGetCoordSys(unknown.ref, &code);
    EXPECT_EQ(code, 999999);

    // Received: a text and a code of the sender's own; the system is made
    // from the text and the code stays.
    ZckRef received(1000);
    ASSERT_EQ(SgCoordRefSetById(received.ref, 3857), 0);
    char sent[SG_DESCRIPTION_MAX];
    SgCoordRefGetDescription(received.ref, sent);
    ASSERT_STRNE(sent, "");
    SgCoordRefSetCoordSys(received.ref, 300001);
    ASSERT_EQ(ZES_rebuild_transmitted_coordsys(received.ref), 0);
    SgCoordRefGetCoordSys(received.ref, &code);
    EXPECT_EQ(code, 300001);
    struct pe_object* cs = nullptr;
    ASSERT_EQ(SgCoordRefGetCoordSysObject(received.ref, &cs), 0);
    ASSERT_NE(cs, nullptr);
    pe_coordsys_del(cs);
    char again[SG_DESCRIPTION_MAX];
    SgCoordRefGetDescription(received.ref, again);
    EXPECT_STREQ(again, sent);
}

namespace {

// A library shape's parts, rings and points as it gives them back.
struct ZckReadBack {
    int rc = 0;
    int32_t type = 0;
    std::vector<int32_t> parts, subparts;
    std::vector<double> xy;
    bool operator==(const ZckReadBack& o) const {
        return rc == o.rc && type == o.type && parts == o.parts && subparts == o.subparts &&
               xy == o.xy;
    }
};

ZckReadBack zckReadBack(SG_SHAPE s) {
    ZckReadBack b;
    int32_t parts = 0, subparts = 0, points = 0;
    b.rc = SgShapeGetType(s, &b.type);
    if (b.rc == 0)
        b.rc = SgShapeGetNumParts(s, &parts, &subparts);
    if (b.rc == 0)
        b.rc = SgShapeGetNumPoints(s, 0, 0, &points);
    if (b.rc != 0 || points == 0)
        return b;
    b.parts.resize(static_cast<size_t>(parts));
    b.subparts.resize(static_cast<size_t>(subparts));
    std::vector<SG_POINT> pts(static_cast<size_t>(points));
    b.rc = SgShapeGetAllPoints(s, SG_ROTATION_DEFAULT, b.parts.data(), b.subparts.data(),
                               pts.data(), nullptr, nullptr);
    for (const SG_POINT& p : pts) {
        b.xy.push_back(p.x);
        b.xy.push_back(p.y);
    }
    return b;
}

} // namespace

// A polygon read back from a layer comes into the library as the library
// built it when it was stored, whether its rings are taken as they stand
// or built afresh; a record in another form (a ring turned round, one left
// open) is built afresh as before.
TEST(ZelCheck, StoredPolygonsComeBackAsBuilt) {
    using Ring = std::vector<SG_POINT>;
    auto square = [](double x, double y, double size) {
        return Ring{{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}};
    };
    const struct {
        const char* name;
        std::vector<Ring> rings;
    } cases[] = {
        {"one ring", {square(0, 0, 10)}},
        {"a hole", {square(0, 0, 10), square(2, 2, 2)}},
        {"an island in a hole", {square(0, 0, 10), square(1, 1, 8), square(3, 3, 2)}},
        {"separate shells", {square(0, 0, 1), square(5, 5, 2), square(-9, -9, 3)}},
        {"a hole touching its shell", {square(0, 0, 4), {{0, 2}, {1, 3}, {2, 2}, {1, 1}, {0, 2}}}},
        {"below the false origin", {square(-20, -20, 5), square(-19, -19, 1)}},
    };
    enum Change { kAsStored, kFirstRingTurned, kLastPointDropped, kTrailingSeparator };
    ZckRef r(1000);
    for (const auto& c : cases)
        for (Change change : {kAsStored, kFirstRingTurned, kLastPointDropped, kTrailingSeparator}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(change));
            Ring pts;
            std::vector<int32_t> offsets;
            for (const Ring& ring : c.rings) {
                offsets.push_back(int32_t(pts.size()));
                pts.insert(pts.end(), ring.begin(), ring.end());
            }
            SG_SHAPE built = nullptr, stored = nullptr, fresh = nullptr;
            ASSERT_EQ(SgShapeCreate(r.ref, &built), 0);
            ASSERT_EQ(SgShapeGeneratePolygon(int32_t(pts.size()), int32_t(offsets.size()),
                                             offsets.data(), pts.data(), nullptr, nullptr, built),
                      0);
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZES_shape_create(r.ref, &shape), 0);
            ASSERT_EQ(ZES_shape_from_sg(built, shape), 0);
            LONG first_end = 0;
            while (first_end < shape->numofpts && shape->pts[2 * first_end] != ZES_PART_SEPARATOR)
                ++first_end;
            if (change == kFirstRingTurned)
                for (LONG i = 0, j = first_end - 1; i < j; ++i, --j) {
                    std::swap(shape->pts[2 * i], shape->pts[2 * j]);
                    std::swap(shape->pts[2 * i + 1], shape->pts[2 * j + 1]);
                }
            else if (change == kLastPointDropped)
                --shape->numofpts;
            else if (change == kTrailingSeparator)
                shape->pts[2 * (shape->numofpts - 1)] = shape->pts[2 * (shape->numofpts - 1) + 1] =
                    ZES_PART_SEPARATOR;
            ASSERT_EQ(SgShapeCreate(r.ref, &stored), 0);
            ASSERT_EQ(SgShapeCreate(r.ref, &fresh), 0);
            // The record's own form is taken as it stands; any other is refused.
            SG_SHAPE direct = nullptr;
            ASSERT_EQ(SgShapeCreate(r.ref, &direct), 0);
            EXPECT_EQ(
                SgShapeLoadStoredPolygon(shape->numofpts, shape->pts, ZES_PART_SEPARATOR, direct),
                change == kAsStored ? 0 : SG_INVALID_SHAPE);
            if (change == kAsStored) {
                EXPECT_TRUE(zckReadBack(direct) == zckReadBack(built));
            }
            SgShapeFree(direct);
            // The record's own form is the stored form the search's equal
            // filters look for, its envelope the built shape's.
            ZE_INT64 envelope[4] = {0, 0, 0, 0}, builtEnvelope[4] = {1, 1, 1, 1};
            EXPECT_EQ(ZES_area_in_stored_form(shape, envelope), change == kAsStored);
            if (change == kAsStored) {
                ASSERT_EQ(SgsNvelop(built, builtEnvelope), 0);
                EXPECT_EQ(std::memcmp(envelope, builtEnvelope, sizeof envelope), 0);
            }
            const int rc = ZES_shape_to_sg(shape, fresh);
            EXPECT_EQ(ZES_stored_shape_to_sg(shape, stored), rc);
            const ZckReadBack a = zckReadBack(stored), b = zckReadBack(fresh);
            EXPECT_TRUE(a == b);
            if (change == kAsStored) {
                EXPECT_EQ(rc, 0);
                EXPECT_TRUE(a == zckReadBack(built));
            }
            double areaStored = -1, areaBuilt = -2;
            if (rc == 0) {
                EXPECT_EQ(SgShapeGetArea(stored, 0, &areaStored), 0);
                EXPECT_EQ(SgShapeGetArea(fresh, 0, &areaBuilt), 0);
                EXPECT_DOUBLE_EQ(areaStored, areaBuilt);
            }
            ZES_shape_free(shape);
            SgShapeFree(built);
            SgShapeFree(stored);
            SgShapeFree(fresh);
        }
}

// Points in the stored form: the record of a polygon the library built,
// and not a record changed from it (a point repeated, a ring of no area,
// a hole before its shell, points beyond the exact reach, Z values, a
// line). A record the library's search proved is kept by its points: its
// envelope and packed points are found again for the same points only,
// and it gives no built shape until one is kept for it.
TEST(ZelCheck, AreasInTheStoredFormAndProvenFilters) {
    ZckRef r(1000);
    // A square shell with a square hole, 64 points in all (the shortest
    // record the thread's filters keep), on the grid of r.
    std::vector<SG_POINT> pts;
    for (int i = 0; i <= 40; ++i) // the shell, clockwise: up the left side first
        pts.push_back(i <= 10   ? SG_POINT{0, double(i)}
                      : i <= 20 ? SG_POINT{double(i - 10), 10}
                      : i <= 30 ? SG_POINT{10, double(30 - i)}
                                : SG_POINT{double(40 - i), 0});
    const int32_t hole = int32_t(pts.size());
    for (int i = 0; i <= 21; ++i) // the hole, counter-clockwise
        pts.push_back(i <= 7    ? SG_POINT{2 + i * 0.5, 2}
                      : i <= 14 ? SG_POINT{5.5, 2 + (i - 7) * 0.5}
                                : SG_POINT{5.5 - (i - 14) * 0.5, 5.5});
    pts.back() = pts[size_t(hole)];
    const int32_t offsets[] = {0, hole};
    SG_SHAPE built = nullptr;
    ASSERT_EQ(SgShapeCreate(r.ref, &built), 0);
    ASSERT_EQ(SgShapeGeneratePolygon(int32_t(pts.size()), 2, offsets, pts.data(), nullptr, nullptr,
                                     built),
              0);
    ZE_SHAPE shape = nullptr;
    ASSERT_EQ(ZES_shape_create(r.ref, &shape), 0);
    ASSERT_EQ(ZES_shape_from_sg(built, shape), 0);
    ASSERT_GE(shape->numofpts, 64);
    ZE_INT64 envelope[4] = {0, 0, 0, 0};
    ASSERT_TRUE(ZES_area_in_stored_form(shape, envelope));
    ZE_INT64 want[4] = {0, 0, 0, 0};
    ASSERT_EQ(SgsNvelop(built, want), 0);
    EXPECT_EQ(std::memcmp(envelope, want, sizeof want), 0);
    const std::vector<ZE_INT64> kept(shape->pts, shape->pts + 2 * shape->numofpts);
    const LONG separator =
        LONG(std::find(kept.begin(), kept.end(), ZE_INT64(ZES_PART_SEPARATOR)) - kept.begin()) / 2;
    const struct {
        const char* what;
        void (*change)(ZE_INT64* xy, LONG separator, LONG count);
    } changes[] = {
        {"a point repeated",
         [](ZE_INT64* xy, LONG, LONG) {
             xy[4] = xy[2];
             xy[5] = xy[3];
         }},
        {"a ring of no area",
         [](ZE_INT64* xy, LONG separator, LONG count) {
             for (LONG k = separator + 1; k < count; ++k)
                 xy[2 * k + 1] = xy[2 * (separator + 1) + 1];
         }},
        {"the hole first",
         [](ZE_INT64* xy, LONG separator, LONG count) {
             std::vector<ZE_INT64> v(xy, xy + 2 * count);
             std::vector<ZE_INT64> out(v.begin() + 2 * (separator + 1), v.end());
             out.insert(out.end(), v.begin() + 2 * separator, v.begin() + 2 * (separator + 1));
             out.insert(out.end(), v.begin(), v.begin() + 2 * separator);
             std::copy(out.begin(), out.end(), xy);
         }},
        {"beyond the exact reach",
         [](ZE_INT64* xy, LONG separator, LONG) {
             for (LONG k = 0; k < separator; ++k)
                 xy[2 * k] += ZE_INT64(1) << 47;
         }},
        {"the last ring open", [](ZE_INT64* xy, LONG, LONG count) { xy[2 * count - 2] += 1; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        std::copy(kept.begin(), kept.end(), shape->pts);
        c.change(shape->pts, separator, shape->numofpts);
        EXPECT_FALSE(ZES_area_in_stored_form(shape, envelope));
    }
    std::copy(kept.begin(), kept.end(), shape->pts);
    shape->entity = ZE_LINE_SHAPE;
    EXPECT_FALSE(ZES_area_in_stored_form(shape, envelope));
    shape->entity = ZE_AREA_SHAPE;
    ASSERT_TRUE(ZES_area_in_stored_form(shape, envelope));

    // Kept as proven, found again by the same points alone.
    ZES_built_filters_drop();
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    unsigned char* packed = nullptr;
    size_t length = 0;
    ZE_INT64 found[4] = {0, 0, 0, 0};
    EXPECT_FALSE(ZES_proven_filter_find(shape, found, &packed, &length));
    ZES_proven_filter_keep(shape, envelope, bytes, sizeof bytes);
    ASSERT_TRUE(ZES_proven_filter_find(shape, found, &packed, &length));
    EXPECT_EQ(std::vector<unsigned char>(packed, packed + length),
              std::vector<unsigned char>(bytes, bytes + sizeof bytes));
    EXPECT_EQ(std::memcmp(found, envelope, sizeof found), 0);
    ZES_free(packed);
    EXPECT_EQ(ZES_built_filter_copy(shape, nullptr), nullptr); // no shape kept
    shape->pts[0] += 1;
    EXPECT_FALSE(ZES_proven_filter_find(shape, found, &packed, &length));
    shape->pts[0] -= 1;
    // A build kept for the same points gives its shape from then on.
    ZES_built_filter_keep(shape, built, nullptr);
    SG_SHAPE copy = ZES_built_filter_copy(shape, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(zckReadBack(copy) == zckReadBack(built));
    SgShapeFree(copy);
    ZES_built_filters_drop();
    ZES_shape_free(shape);
    SgShapeFree(built);
}

namespace {

// A library shape's type, parts, rings, points and their Z values and
// measures as it gives them back.
struct ZckFull {
    ZckReadBack plain;
    std::vector<double> z, m;
    bool operator==(const ZckFull& o) const { return plain == o.plain && z == o.z && m == o.m; }
};

ZckFull zckFull(SG_SHAPE s) {
    ZckFull f;
    f.plain = zckReadBack(s);
    int32_t parts = 0, subparts = 0, points = 0;
    if (f.plain.rc != 0 || SgShapeGetNumParts(s, &parts, &subparts) != 0 ||
        SgShapeGetNumPoints(s, 0, 0, &points) != 0 || points == 0)
        return f;
    std::vector<int32_t> p(static_cast<size_t>(parts)), sp(static_cast<size_t>(subparts));
    std::vector<SG_POINT> pts(static_cast<size_t>(points));
    if (SgShapeIs3D(s))
        f.z.resize(pts.size());
    if (SgShapeIsMeasured(s))
        f.m.resize(pts.size());
    SgShapeGetAllPoints(s, SG_ROTATION_DEFAULT, p.data(), sp.data(), pts.data(),
                        f.z.empty() ? nullptr : f.z.data(), f.m.empty() ? nullptr : f.m.data());
    return f;
}

} // namespace

// Records of every kind and of sizes each side of the conversion's room for
// a small shape (points, lines of several paths, areas of one ring and with
// holes, with and without Z values and measures, a box of five points and
// rings that cross themselves), converted in turn into one target shape
// after a larger one: each gives the shape (or the refusal) the library
// builds from the same coordinates directly, nothing of the one before.
TEST(ZelCheck, RecordsOfEveryKindAndSizeConvertAsTheLibraryBuildsThem) {
    ZckRef r(1000);
    SgCoordRefSetZ(r.ref, -50, 100);
    SgCoordRefSetM(r.ref, 0, 10);
    struct Case {
        int entity;
        int points; // of each ring or path
        int parts;  // rings or paths (separated in the record)
        bool z, m;
        bool crossed; // an area's first ring crosses itself
    };
    std::vector<Case> cases;
    for (int n : {1, 2, 3, 5, 14, 15, 16, 17, 18, 40, 3, 1})
        for (bool zm : {false, true}) {
            cases.push_back({ZE_POINT_SHAPE, n, 1, zm, zm, false});
            if (n >= 2) {
                cases.push_back({ZE_LINE_SHAPE, n, 1, zm, false, false});
                cases.push_back({ZE_SIMPLE_LINE_SHAPE, n, 3, false, zm, false});
            }
            if (n >= 4) {
                cases.push_back({ZE_AREA_SHAPE, n, 1, zm, false, false});
                cases.push_back({ZE_AREA_SHAPE, n, 2, false, zm, false});
                if (n >= 5)
                    cases.push_back({ZE_AREA_SHAPE, n, 1, false, false, true});
            }
        }
    SG_SHAPE target = nullptr;
    ASSERT_EQ(SgShapeCreate(r.ref, &target), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE("entity " + std::to_string(c.entity) + ", " + std::to_string(c.parts) + " x " +
                     std::to_string(c.points) + (c.z ? " z" : "") + (c.m ? " m" : "") +
                     (c.crossed ? " crossed" : ""));
        // The stored points: paths and rings each its own place, rings
        // closed, a box first where the ring has five points; the holes
        // inside the first ring.
        std::vector<std::vector<std::pair<int64_t, int64_t>>> runs;
        for (int p = 0; p < c.parts; ++p) {
            std::vector<std::pair<int64_t, int64_t>> run;
            const int64_t cx = c.entity == ZE_AREA_SHAPE ? 0 : 100000 * p;
            const double radius = c.entity == ZE_AREA_SHAPE ? 50000.0 / (1 + 3 * p) : 40000.0;
            if (c.entity == ZE_AREA_SHAPE && c.points == 5 && !c.crossed) {
                const int64_t h = static_cast<int64_t>(radius);
                run = {{-h, -h}, {-h, h}, {h, h}, {h, -h}, {-h, -h}};
            } else if (c.entity == ZE_AREA_SHAPE) {
                const int corners = c.points - 1;
                for (int k = 0; k < corners; ++k) {
                    const double a = 2 * M_PI * k / corners;
                    run.push_back({cx + std::llround(radius * std::cos(a)),
                                   std::llround(radius * std::sin(a))});
                }
                if (c.crossed) // two neighbours swapped: its edges cross
                    std::swap(run[1], run[2]);
                run.push_back(run.front());
            } else {
                for (int k = 0; k < c.points; ++k)
                    run.push_back({cx + 1000 * k + 7 * p, (k % 2) * 3000 + 11 * k});
            }
            runs.push_back(run);
        }
        LONG count = 0;
        for (const auto& run : runs)
            count += static_cast<LONG>(run.size()) + 1;
        --count;
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZES_shape_create(r.ref, &shape), 0);
        ASSERT_EQ(ZES_shape_allocate(shape, count, c.z, c.m), 0);
        std::vector<SG_POINT> pts;
        std::vector<double> zs, ms;
        std::vector<int32_t> offsets;
        LONG at = 0;
        for (size_t p = 0; p < runs.size(); ++p) {
            if (p > 0) {
                shape->pts[2 * at] = shape->pts[2 * at + 1] = ZES_PART_SEPARATOR;
                ++at;
            }
            offsets.push_back(static_cast<int32_t>(pts.size()));
            for (const auto& q : runs[p]) {
                shape->pts[2 * at] = q.first;
                shape->pts[2 * at + 1] = q.second;
                pts.push_back({q.first / 1000.0, q.second / 1000.0});
                if (c.z) {
                    shape->z[at] = 5 * at + 1;
                    zs.push_back(-50 + (5 * at + 1) / 100.0);
                }
                if (c.m) {
                    shape->m[at] = 3 * at;
                    ms.push_back((3 * at) / 10.0);
                }
                ++at;
            }
        }
        shape->numofpts = count;
        shape->entity = static_cast<SHORT>(c.entity);
        // The point kind takes every point as a part of its own.
        const int32_t n = static_cast<int32_t>(pts.size());
        SG_SHAPE direct = nullptr;
        ASSERT_EQ(SgShapeCreate(r.ref, &direct), 0);
        const double* zp = c.z ? zs.data() : nullptr;
        const double* mp = c.m ? ms.data() : nullptr;
        int want = 0;
        if (c.entity == ZE_POINT_SHAPE)
            want = SgShapeGeneratePoint(n, pts.data(), zp, mp, direct);
        else if (c.entity == ZE_AREA_SHAPE)
            want = SgShapeGeneratePolygon(n, int32_t(offsets.size()), offsets.data(), pts.data(),
                                          zp, mp, direct);
        else
            want = SgShapeGenerateLine(n, int32_t(offsets.size()), offsets.data(), pts.data(), zp,
                                       mp, direct);
        EXPECT_EQ(want == 0, !c.crossed);
        EXPECT_EQ(ZES_shape_to_sg(shape, target), ZES_map_shape_error_to_zel(want));
        if (want == 0) {
            const ZckFull got = zckFull(target), built = zckFull(direct);
            EXPECT_TRUE(got == built);
            EXPECT_FALSE(got.plain.xy.empty());
            EXPECT_EQ(got.z.empty(), !c.z);
            EXPECT_EQ(got.m.empty(), !c.m);
        }
        SgShapeFree(direct);
        ZES_shape_free(shape);
    }
    SgShapeFree(target);
}

// Records converted in turn into one target, their coordinate references
// alike, equal in another object, or each differing from the one before in
// one value (false origin, units, precision, coordinate system, cluster
// tolerance, Z units): each shape comes out on its own record's reference
// with the points the library builds from it, as built from a new shape.
TEST(ZelCheck, ConversionsInTurnTakeEachRecordsOwnCoordinateReference) {
    std::vector<SG_COORDREF> refs;
    auto makeRef = [&refs](double fx, double units, int32_t precision, int32_t sys, double tol,
                           double zunits) {
        SG_COORDREF r = nullptr;
        SgCoordRefCreate(&r);
        SgCoordRefSetXY(r, fx, -fx / 2, units);
        SgCoordRefSetZ(r, 0, zunits);
        SgCoordRefSetPrecision(r, precision);
        SgCoordRefSetCoordSys(r, sys);
        if (tol > 0)
            SgCoordRefSetXYClusterTol(r, tol);
        refs.push_back(r);
        return r;
    };
    const SG_COORDREF base = makeRef(-400, 1000, 64, 0, 0, 100);
    const SG_COORDREF order[] = {
        base,
        base,
        makeRef(-400, 1000, 64, 0, 0, 100), // equal, another object
        makeRef(-300, 1000, 64, 0, 0, 100),
        base,
        makeRef(-400, 2000, 64, 0, 0, 100),
        makeRef(-400, 1000, 32, 0, 0, 100),
        base,
        makeRef(-400, 1000, 64, 4326, 0, 100),
        makeRef(-400, 1000, 64, 0, 0.01, 100),
        makeRef(-400, 1000, 64, 0, 0, 1000),
        base,
    };
    SG_SHAPE target = nullptr;
    ASSERT_EQ(SgShapeCreate(base, &target), 0);
    SG_COORDREF got = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&got), 0);
    int turn = 0;
    for (SG_COORDREF ref : order) {
        for (int entity : {ZE_AREA_SHAPE, ZE_LINE_SHAPE, ZE_AREA_SHAPE}) {
            SCOPED_TRACE("turn " + std::to_string(turn) + " entity " + std::to_string(entity));
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZES_shape_create(ref, &shape), 0);
            ASSERT_EQ(ZES_shape_allocate(shape, 5, 1, 0), 0);
            const int64_t h = 1000 + 10 * turn;
            const int64_t xy[10] = {-h, -h, -h, h, h, h, h, -h, -h, -h};
            for (int k = 0; k < 5; ++k) {
                shape->pts[2 * k] = xy[2 * k] + (entity == ZE_LINE_SHAPE ? 3 * k : 0);
                shape->pts[2 * k + 1] = xy[2 * k + 1];
                shape->z[k] = 7 * k + turn;
            }
            shape->numofpts = 5;
            shape->entity = static_cast<SHORT>(entity);
            SG_SHAPE fresh = nullptr;
            ASSERT_EQ(SgShapeCreate(ref, &fresh), 0);
            EXPECT_EQ(ZES_shape_to_sg(shape, target), 0);
            EXPECT_EQ(ZES_shape_to_sg(shape, fresh), 0);
            ASSERT_EQ(SgShapeGetCoordRef(target, got), 0);
            EXPECT_TRUE(SgCoordRefIsIdentical(got, ref));
            EXPECT_TRUE(zckFull(target) == zckFull(fresh));
            EXPECT_FALSE(zckFull(target).z.empty());
            // The stored form's road alike (a box in its own form here).
            ZE_INT64* z = shape->z;
            shape->z = nullptr;
            EXPECT_EQ(ZES_stored_shape_to_sg(shape, target), 0);
            shape->z = z;
            ASSERT_EQ(SgShapeGetCoordRef(target, got), 0);
            EXPECT_TRUE(SgCoordRefIsIdentical(got, ref));
            SgShapeFree(fresh);
            ZES_shape_free(shape);
            ++turn;
        }
    }
    SgCoordRefFree(got);
    SgShapeFree(target);
    for (SG_COORDREF r : refs)
        SgCoordRefFree(r);
}
