// Geographic transformations: creation, parts, textGeogtran round trips, equality,
// conversions, and the datum transformation table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "GeogtranTbl.h"
#include "projeng.h"

namespace {

// Lets unique_ptr release a transformation through pe_geogtran_del. unique_ptr skips its deleter
// for a null pointer, so a handle the factory or the parser refused needs no special care.
struct GtDel {
    void operator()(pe_object* p) const { pe_geogtran_del(p); }
};
using Gt = std::unique_ptr<pe_object, GtDel>;

// Folds the negative return of pe_geogtran_to_string into an empty string, so a caller tests
// failure with empty(). The call is given no buffer size, which is why buf must have the full
// PE_TEXT_LEN.
std::string textGeogtran(PE_GEOGTRAN gt) {
    char buf[PE_TEXT_LEN];
    return pe_geogtran_to_string(gt, buf) < 0 ? std::string() : std::string(buf);
}

TEST(Geogtran, ByCode) {
    Gt gt(pe_factory_geogtran(1173)); // NAD27 to WGS 84 (4)
    ASSERT_TRUE(gt);
    EXPECT_TRUE(pe_geogtran_p(gt.get()));
    EXPECT_FALSE(pe_coordsys_p(gt.get()));
    EXPECT_EQ(pe_factory_code(gt.get()), 1173);
    // The order of the two parts fixes the direction: 4267 is the system pe_geog1_to_geog2 starts
    // from and 4326 the one it ends in.
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs1(gt.get())), 4267);
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs2(gt.get())), 4326);
    char name[PE_NAME_LEN];
    EXPECT_STREQ(pe_geogtran_name(gt.get(), name), "NAD27 to WGS 84 (4)");
    EXPECT_TRUE(pe_geogcs_p(pe_geogtran_geogcs1(gt.get())));
    // Parts stay with their parent.
    pe_coordsys_del(pe_geogtran_geogcs1(gt.get()));
    // The part is read again after the delete call on it. The handle is only borrowed from gt, so
    // that call must leave it alive, both for this read and for the deletion of gt at the end of
    // the test.
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs1(gt.get())), 4267);
    // A null parent yields a null part.
    EXPECT_EQ(pe_geogtran_geogcs1(nullptr), nullptr);
}

// One array goes through the whole test: the calls convert in place, so each conversion starts
// from what the one before left in pt.
TEST(Geogtran, ConversionsBothWays) {
    Gt gt(pe_factory_geogtran(1173));
    ASSERT_TRUE(gt);
    // Geocentric translation (-8, 160, 176) worked by hand through the
    // earth-centred coordinates of both ellipsoids.
    double pt[1][2] = {{-100.0, 40.0}};
    // The return value is the number of points converted, here the one point given. The null last
    // argument means that no heights are passed.
    ASSERT_EQ(pe_geog1_to_geog2(gt.get(), 1, pt, nullptr), 1);
    // The expected longitude lies 0.0004176 degrees west of the start, about 36 m at latitude 40.
    // The tolerance of 1e-9 degrees is about a tenth of a millimetre, so a wrong sign or a swapped
    // translation cannot pass.
    EXPECT_NEAR(pt[0][0], -100.0004176222188, 1e-9);
    EXPECT_NEAR(pt[0][1], 40.00000948276804, 1e-9);
    ASSERT_EQ(pe_geog2_to_geog1(gt.get(), 1, pt, nullptr), 1);
    // The way back is held to 1e-8, ten times looser than the way out. Without a height array the
    // height that the shift produces is not carried into the inverse, so the round trip is not
    // exact.
    EXPECT_NEAR(pt[0][0], -100.0, 1e-8);
    EXPECT_NEAR(pt[0][1], 40.0, 1e-8);
    double h[1] = {0.0};
    // With a height array the same call takes and changes heights too; just the fact that the
    // result is a finite number is checked.
    ASSERT_EQ(pe_geog1_to_geog2(gt.get(), 1, pt, h), 1);
    EXPECT_TRUE(std::isfinite(h[0]));

    // No points is a valid request that converts nothing and returns 0. A null array or a null
    // handle is an error and returns -1, so the two outcomes stay distinguishable.
    EXPECT_EQ(pe_geog1_to_geog2(gt.get(), 0, pt, nullptr), 0);
    EXPECT_EQ(pe_geog1_to_geog2(gt.get(), 1, nullptr, nullptr), -1);
    EXPECT_EQ(pe_geog1_to_geog2(nullptr, 1, pt, nullptr), -1);
}

TEST(Geogtran, GridTransformationWithInstalledGrid) {
    Gt gt(pe_factory_geogtran(1670)); // NZGD49 to WGS 84 (3), a grid shipped with the engine data
    ASSERT_TRUE(gt);
    double pt[2][2] = {{174.76, -36.85}, {0.0, 0.0}}; // Auckland; a point outside the grid
    // Two points go in and 1 comes back: a point the grid does not cover lowers the count but does
    // not stop the others from being converted.
    EXPECT_EQ(pe_geog1_to_geog2(gt.get(), 2, pt, nullptr), 1);
    // A hundredth of a degree is roughly a kilometre, wide enough for the datum shift itself. The
    // check shows that the point was converted and stayed near its place, not the exact grid
    // value.
    EXPECT_NEAR(pt[0][0], 174.76, 0.01);
    EXPECT_NEAR(pt[0][1], -36.85, 0.01);
    // The point outside the grid gets NaN in both coordinates instead of keeping its input, so a
    // caller can tell which points failed when the count is short.
    EXPECT_TRUE(std::isnan(pt[1][0]) && std::isnan(pt[1][1]));
}

// A transformation is usable when every grid file it needs is installed; one
// whose grid is missing would turn every point into NaN.
TEST(Geogtran, UsableOnlyWithItsGridFiles) {
    Gt shift(pe_factory_geogtran(1173));   // no grid
    Gt shipped(pe_factory_geogtran(1670)); // its grid ships with the engine data
    ASSERT_TRUE(shift);
    ASSERT_TRUE(shipped);
    EXPECT_EQ(pe_geogtran_usable(shift.get()), 1);
    EXPECT_EQ(pe_geogtran_usable(shipped.get()), 1);
    // A null handle counts as not usable and gives 0, not the -1 that the conversions return for
    // it.
    EXPECT_EQ(pe_geogtran_usable(nullptr), 0);

    // A grid transformation in the newer WKT dialect whose file name is made up, so that no
    // installation has it. Everything else in the text must be valid, or the parse would fail
    // before the missing file matters.
    const char* t =
        "COORDINATEOPERATION[\"grid shift\",SOURCECRS[GEOGCRS[\"NAD27\",DATUM[\"North American "
        "Datum 1927\",ELLIPSOID[\"Clarke 1866\",6378206.4,294.978698213898]],CS[ellipsoidal,2],"
        "AXIS[\"longitude\",east,ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"latitude\","
        "north,ANGLEUNIT[\"degree\",0.0174532925199433]]]],TARGETCRS[GEOGCRS[\"WGS 84\",DATUM["
        "\"World Geodetic System 1984\",ELLIPSOID[\"WGS 84\",6378137,298.257223563]],CS["
        "ellipsoidal,2],AXIS[\"latitude\",north,ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS["
        "\"longitude\",east,ANGLEUNIT[\"degree\",0.0174532925199433]]]],METHOD[\"NTv2\",ID["
        "\"EPSG\",9615]],PARAMETERFILE[\"Latitude and longitude difference file\","
        "\"oru_no_such_grid.gsb\"]]";
    // Reading the text succeeds although the file is absent. The grid is looked for by
    // pe_geogtran_usable and by the conversion, not as a condition of getting a handle.
    Gt missing(pe_geogtran_from_string(t));
    ASSERT_TRUE(missing);
    EXPECT_EQ(pe_geogtran_usable(missing.get()), 0);
    double pt[1][2] = {{-100.0, 40.0}};
    // The result is 0 and not -1, because the handle and the array are valid and simply no point
    // could be converted. The point itself becomes NaN.
    EXPECT_EQ(pe_geog1_to_geog2(missing.get(), 1, pt, nullptr), 0);
    EXPECT_TRUE(std::isnan(pt[0][0]));
}

TEST(Geogtran, TextRoundTrip) {
    // The list mixes grid and other methods, so the text form is tried with file names as well as
    // with numeric parameters.
    const int codes[] = {1173, 1188, 1241 /* grid, may be missing */, 1670, 15949, 1612, 1311};
    for (int code : codes) {
        Gt gt(pe_factory_geogtran(code));
        // A code for which the factory gives no handle is skipped, so the loop tests the codes the
        // installed data can build.
        if (!gt)
            continue;
        std::string t = textGeogtran(gt.get());
        ASSERT_FALSE(t.empty()) << code;
        // The compared length 9 is that of the keyword with its bracket, which shows that the
        // writer uses this dialect.
        EXPECT_EQ(t.compare(0, 9, "GEOGTRAN["), 0) << t;
        Gt back(pe_geogtran_from_string(t.c_str()));
        ASSERT_TRUE(back) << code << " " << t;
        EXPECT_EQ(pe_factory_code(back.get()), code);
        EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs1(back.get())),
                  pe_factory_code(pe_geogtran_geogcs1(gt.get())));
        EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs2(back.get())),
                  pe_factory_code(pe_geogtran_geogcs2(gt.get())));
        EXPECT_TRUE(pe_geogtran_eq(gt.get(), back.get())) << t;
        // Two buffers are needed because both names must exist at the moment of comparison. With a
        // single one the second call would overwrite the first name and the check would compare a
        // string with itself.
        char n1[PE_NAME_LEN], n2[PE_NAME_LEN];
        EXPECT_STREQ(pe_geogtran_name(gt.get(), n1), pe_geogtran_name(back.get(), n2));
        double a[1][2] = {{-100, 40}}, b[1][2] = {{-100, 40}};
        // The point may lie outside the area of some of these transformations. What must agree is
        // the count, whether that is 1 or 0 for the pair.
        EXPECT_EQ(pe_geog1_to_geog2(gt.get(), 1, a, nullptr),
                  pe_geog1_to_geog2(back.get(), 1, b, nullptr));
        // EXPECT_NEAR fails on NaN, since no comparison with NaN is true, so the coordinates are
        // compared only where the point was converted.
        if (!std::isnan(a[0][0])) {
            EXPECT_NEAR(a[0][0], b[0][0], 1e-12);
            EXPECT_NEAR(a[0][1], b[0][1], 1e-12);
        }
    }
}

TEST(Geogtran, HandWrittenText) {
    // Written by hand: names instead of authorities, no code of its own.
    const char* t =
        "GEOGTRAN[\"my "
        "shift\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\",SPHEROID["
        "\"Clarke_1866\",6378206.4,294.978698213898]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0."
        "0174532925199433]],"
        "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298."
        "257223563]],PRIMEM["
        "\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],METHOD[\"Geocentric_Translation\"]"
        ","
        "PARAMETER[\"X_Axis_Translation\",-8.0],PARAMETER[\"Y_Axis_Translation\",160.0],"
        "PARAMETER[\"Z_Axis_Translation\",176.0]]";
    Gt gt(pe_geogtran_from_string(t));
    ASSERT_TRUE(gt);
    // The text carries no code and none is looked up for the transformation as a whole, so it
    // stays 0. Its two systems are recognised from their names and definitions and do get their
    // codes, 4267 and 4326.
    EXPECT_EQ(pe_factory_code(gt.get()), 0);
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs1(gt.get())), 4267);
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs2(gt.get())), 4326);
    double pt[1][2] = {{-100.0, 40.0}};
    ASSERT_EQ(pe_geog1_to_geog2(gt.get(), 1, pt, nullptr), 1);
    EXPECT_NEAR(pt[0][0], -100.0004176222188, 1e-9);
    EXPECT_NEAR(pt[0][1], 40.00000948276804, 1e-9);
    Gt db(pe_factory_geogtran(1173));
    // Equality looks past name and code: \"my shift\" with code 0 equals the factory's 1173, which
    // has the same systems, method and translations.
    EXPECT_TRUE(pe_geogtran_eq(gt.get(), db.get()));
    // 1188 starts from NAD83 instead of NAD27, so it must differ although both end in WGS 84.
    Gt other(pe_factory_geogtran(1188));
    EXPECT_FALSE(pe_geogtran_eq(gt.get(), other.get()));
}

TEST(Geogtran, Wkt2Text) {
    const char* t =
        "COORDINATEOPERATION[\"shift\",SOURCECRS[GEOGCRS[\"NAD27\",DATUM[\"North American Datum "
        "1927\","
        "ELLIPSOID[\"Clarke "
        "1866\",6378206.4,294.978698213898]],CS[ellipsoidal,2],AXIS[\"longitude\",east,"
        "ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"latitude\",north,ANGLEUNIT[\"degree\","
        "0.0174532925199433]]]],TARGETCRS[GEOGCRS[\"WGS 84\",DATUM[\"World Geodetic System 1984\","
        "ELLIPSOID[\"WGS 84\",6378137,298.257223563]],CS[ellipsoidal,2],AXIS[\"latitude\",north,"
        "ANGLEUNIT[\"degree\",0.0174532925199433]],AXIS[\"longitude\",east,ANGLEUNIT[\"degree\","
        "0.0174532925199433]]]],METHOD[\"Geocentric translations (geog2D "
        "domain)\",ID[\"EPSG\",9603]],"
        "PARAMETER[\"X-axis translation\",-8,LENGTHUNIT[\"metre\",1]],PARAMETER[\"Y-axis "
        "translation\","
        "160,LENGTHUNIT[\"metre\",1]],PARAMETER[\"Z-axis "
        "translation\",176,LENGTHUNIT[\"metre\",1]]]";
    Gt gt(pe_geogtran_from_string(t));
    ASSERT_TRUE(gt);
    // The two systems are named in the other dialect here, without codes, and are still recognised
    // as the same ones as in the older form.
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs1(gt.get())), 4267);
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs2(gt.get())), 4326);
    // Longitude first whatever the axis order the textGeogtran gives.
    double pt[1][2] = {{-100.0, 40.0}};
    ASSERT_EQ(pe_geog1_to_geog2(gt.get(), 1, pt, nullptr), 1);
    // The numbers are those of the factory's 1173, so the three translations were found under the
    // spelling of this dialect, such as \"X-axis translation\", and ended on the right axes.
    EXPECT_NEAR(pt[0][0], -100.0004176222188, 1e-9);
    EXPECT_NEAR(pt[0][1], 40.00000948276804, 1e-9);
    // Its GEOGTRAN textGeogtran reads back.
    Gt back(pe_geogtran_from_string(textGeogtran(gt.get()).c_str()));
    ASSERT_TRUE(back);
    // The handle came from one dialect and was written in the other, so this equality shows that
    // nothing that counts is lost in the change.
    EXPECT_TRUE(pe_geogtran_eq(gt.get(), back.get()));
}

TEST(Geogtran, BadTextGivesNoHandle) {
    // The lambda keeps the handle in a scope of its own; only the text is needed below, as the raw
    // material for the damaged variants.
    const std::string good = [] {
        Gt gt(pe_factory_geogtran(1173));
        return textGeogtran(gt.get());
    }();
    ASSERT_FALSE(good.empty());
    // Every prefix of a good textGeogtran is refused.
    for (size_t n = 0; n < good.size(); n += 7) {
        // Steps of seven sample the lengths, beginning with the empty text at n = 0. Since n stays
        // below good.size(), at least the closing bracket is missing in every sample, so none can
        // be valid.
        std::string cut = good.substr(0, n);
        EXPECT_EQ(pe_geogtran_from_string(cut.c_str()), nullptr) << cut;
    }
    // In turn: no content, a name alone, no systems, systems that are only names, an open quote,
    // deep nesting, and a sound coordinate system, which is refused because it is not a
    // transformation.
    const char* bad[] = {
        "GEOGTRAN[]",
        "GEOGTRAN[\"x\"]",
        "GEOGTRAN[\"x\",METHOD[\"Geocentric_Translation\"]]",
        "GEOGTRAN[\"x\",GEOGCS[\"a\"],GEOGCS[\"b\"],METHOD[\"Geocentric_Translation\"]]",
        "GEOGTRAN[\"unterminated",
        "GEOGTRAN[\"x\",GEOGCS[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]",
        "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
        "84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
        "UNIT[\"degree\",0.0174532925199433]]",
    };
    for (const char* t : bad)
        EXPECT_EQ(pe_geogtran_from_string(t), nullptr) << t;
    // An unknown method or parameter, or a parameter of the wrong type.
    std::string unknownMethod = good;
    // The searched clause must match the writer's output to the letter. If find returned npos,
    // replace would throw std::out_of_range and the test would stop here instead of testing the
    // parser.
    unknownMethod.replace(
        unknownMethod.find("METHOD[\"Geocentric_Translation\",AUTHORITY[\"EPSG\",\"9603\"]]"),
        strlen("METHOD[\"Geocentric_Translation\",AUTHORITY[\"EPSG\",\"9603\"]]"),
        "METHOD[\"Nothing_Known\"]");
    EXPECT_EQ(pe_geogtran_from_string(unknownMethod.c_str()), nullptr);
    std::string unknownParam = good;
    unknownParam.replace(unknownParam.find("X_Axis_Translation"), strlen("X_Axis_Translation"),
                         "X_Axis_Unknown");
    EXPECT_EQ(pe_geogtran_from_string(unknownParam.c_str()), nullptr);
    std::string textValue = good;
    // The value stays -8 but turns from a number into a quoted string. The 4 is the length of
    // \"-8.0\"; refusing the result shows that the parser checks the type and does not convert
    // text to a number.
    textValue.replace(textValue.find("-8.0"), 4, "\"-8\"");
    EXPECT_EQ(pe_geogtran_from_string(textValue.c_str()), nullptr);
    EXPECT_EQ(pe_geogtran_from_string(nullptr), nullptr);
    EXPECT_EQ(pe_geogtran_from_string(""), nullptr);
}

TEST(Geogtran, CloneEqualityAndBadHandles) {
    Gt a(pe_factory_geogtran(1173));
    Gt c(pe_geogtran_clone(a.get()));
    ASSERT_TRUE(c);
    EXPECT_TRUE(pe_geogtran_eq(a.get(), c.get()));
    // The original is deleted before the clone's parts are read. A clone that merely pointed to
    // the parts of its source would now read freed memory.
    a.reset();
    EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs2(c.get())), 4326);
    EXPECT_EQ(pe_geogtran_clone(nullptr), nullptr);
    EXPECT_FALSE(pe_geogtran_eq(c.get(), nullptr));
    char buf[PE_TEXT_LEN];
    EXPECT_EQ(pe_geogtran_to_string(nullptr, buf), -1);
    PE_COORDSYS cs = pe_factory_geogcs(4326);
    // A coordinate system has the same C++ handle type, so the compiler cannot reject it; the
    // functions check the kind at run time. Equality is false even for one handle against itself,
    // so identity is no shortcut past that check.
    EXPECT_EQ(pe_geogtran_clone(cs), nullptr);
    EXPECT_FALSE(pe_geogtran_eq(cs, cs));
    // Held as a raw handle and freed here, because Gt would pass it to the deleter for
    // transformations.
    pe_coordsys_del(cs);
}

TEST(GeogtranTable, EndsWithZerosAndIsOrdered) {
    ASSERT_GT(GeogtranTblCount, 500);
    // The index equals the count, one past the last real row: the array has GeogtranTblCount + 1
    // rows and the extra one is the zero end mark.
    const PeGeogtranRow& end = GeogtranTbl[GeogtranTblCount];
    EXPECT_EQ(end.geogtran, 0);
    EXPECT_EQ(end.geogcs1, 0);
    EXPECT_EQ(end.geogcs2, 0);
    // Neighbours are compared from index 1 on, each with its predecessor. Equal codes side by side
    // are accepted; only a falling code breaks the order.
    for (int i = 1; i < GeogtranTblCount; ++i)
        EXPECT_LE(GeogtranTbl[i - 1].geogtran, GeogtranTbl[i].geogtran) << i;
    // The first row from NAD83 to WGS 84 is the null transformation 1188.
    for (int i = 0; i < GeogtranTblCount; ++i) {
        if (GeogtranTbl[i].geogcs1 == 4269 && GeogtranTbl[i].geogcs2 == 4326) {
            EXPECT_EQ(GeogtranTbl[i].geogtran, 1188);
            // The search ends with the first match, so later rows for the same pair may carry
            // other codes. Moving such a row in front of 1188 is what this guards against.
            break;
        }
    }
}

TEST(GeogtranTable, EveryRowIsTheEnginesOwnTransformation) {
    for (int i = 0; i < GeogtranTblCount; ++i) {
        const PeGeogtranRow& r = GeogtranTbl[i];
        Gt gt(pe_factory_geogtran(r.geogtran));
        // A code the factory cannot build ends the test, because the lines below need the handle.
        // Differing system codes are only reported, so one run can list several wrong rows.
        ASSERT_TRUE(gt) << r.geogtran;
        EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs1(gt.get())), r.geogcs1) << r.geogtran;
        EXPECT_EQ(pe_factory_code(pe_geogtran_geogcs2(gt.get())), r.geogcs2) << r.geogtran;
    }
}

} // namespace
