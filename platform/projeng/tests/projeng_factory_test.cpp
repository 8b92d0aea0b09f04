// Creation by code and text, kinds, names, units, parameters, prime
// meridians, text round trips and equality of coordinate systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "projeng.h"

namespace {

// Frees a handle through the library's own delete function, so a test that stops early at an
// ASSERT still releases its systems. unique_ptr skips the deleter for null, which lets a failed
// factory call be held and tested like any other. Parts such as the result of pe_projcs_geogcs
// stay raw pointers, because their parent owns them.
struct CsDel {
    void operator()(pe_object* p) const { pe_coordsys_del(p); }
};
using Cs = std::unique_ptr<pe_object, CsDel>;

// Returns the text form, or an empty string when the library reports failure. The check inside is
// non-fatal, so callers still get a value and decide themselves whether an empty text ends their
// test.
std::string text(PE_COORDSYS cs) {
    char buf[PE_TEXT_LEN];
    int n = pe_coordsys_to_string(cs, buf);
    // Two rules in one check: a failure must be exactly -1, so -2 would be reported, and a success
    // must return the length without the terminating zero.
    EXPECT_EQ(n, n < 0 ? -1 : static_cast<int>(strlen(buf)));
    return n < 0 ? std::string() : std::string(buf);
}

TEST(Factory, UnknownCodesGiveNoHandle) {
    const int codes[] = {0, -1, -4326, 1, 999, 99999, 100000, 108454, 999999, 2147483647};
    for (int c : codes) {
        EXPECT_EQ(pe_factory_geogcs(c), nullptr) << c;
        // Runs its body only if a code that should be unknown gives a system after all. The name
        // then shows which system it was, which the pointer printed by the check above cannot, and
        // the handle is deleted by hand because no Cs holds it.
        if (PE_GEOGCS g = pe_factory_geogcs(c)) {
            char n[PE_NAME_LEN];
            ADD_FAILURE() << c << " " << pe_geogcs_name(g, n);
            pe_coordsys_del(g);
        }
        EXPECT_EQ(pe_factory_projcs(c), nullptr) << c;
        EXPECT_EQ(pe_factory_geogtran(c), nullptr) << c;
    }
}

// The codes here exist but belong to another kind of object, so null must come from the kind check
// and not from a failed lookup. 4326 and 32633, for instance, open with the right factory in the
// next test.
TEST(Factory, KindMustMatchTheFactory) {
    EXPECT_EQ(pe_factory_geogcs(32633), nullptr); // a projected system
    EXPECT_EQ(pe_factory_projcs(4326), nullptr);  // a geographic one
    EXPECT_EQ(pe_factory_geogcs(4399), nullptr);  // projected (NAD27 / BLM 59N)
    EXPECT_EQ(pe_factory_geogcs(4979), nullptr);  // geographic 3D
    EXPECT_EQ(pe_factory_projcs(1188), nullptr);  // a transformation
    EXPECT_EQ(pe_factory_geogtran(4326), nullptr);
}

TEST(Factory, KindsAndCodes) {
    Cs g(pe_factory_geogcs(4326));
    Cs p(pe_factory_projcs(32633));
    ASSERT_TRUE(g);
    ASSERT_TRUE(p);
    // Both kinds count as coordinate systems, while geographic and projected exclude each other.
    EXPECT_TRUE(pe_coordsys_p(g.get()) && pe_geogcs_p(g.get()) && !pe_projcs_p(g.get()));
    EXPECT_TRUE(pe_coordsys_p(p.get()) && pe_projcs_p(p.get()) && !pe_geogcs_p(p.get()));
    EXPECT_FALSE(pe_geogtran_p(g.get()));
    EXPECT_FALSE(pe_coordsys_p(nullptr) || pe_geogcs_p(nullptr) || pe_projcs_p(nullptr) ||
                 pe_geogtran_p(nullptr));
    EXPECT_EQ(pe_factory_code(g.get()), 4326);
    EXPECT_EQ(pe_factory_code(p.get()), 32633);
    // Null reads as code 0, the same value that a valid system without a code gives, so 0 alone
    // does not tell a bad handle from a custom system.
    EXPECT_EQ(pe_factory_code(nullptr), 0);
    // The base system inside a projected one carries its own code. The handle belongs to p and
    // must not be wrapped in a Cs.
    EXPECT_EQ(pe_factory_code(pe_projcs_geogcs(p.get())), 4326);
}

TEST(Factory, SecondAuthorityCodes) {
    Cs web(pe_factory_projcs(102100));
    ASSERT_TRUE(web);
    // The system keeps the code it was asked for, although the Equality test finds it equal to
    // 3857.
    EXPECT_EQ(pe_factory_code(web.get()), 102100);
    // A projection is an object with a code of its own, which is compared with the PE_PRJ_
    // constants and not with the code of the system.
    EXPECT_EQ(pe_factory_code(pe_projcs_projection(web.get())), PE_PRJ_PSEUDO_MERCATOR);
    // Below 100000 a code EPSG lacks comes from the second authority.
    Cs robinson(pe_factory_projcs(54030));
    ASSERT_TRUE(robinson);
    EXPECT_EQ(pe_factory_code(robinson.get()), 54030);
    EXPECT_EQ(pe_factory_code(pe_projcs_projection(robinson.get())), PE_PRJ_ROBINSON);
}

TEST(Factory, NamesUnitsAndPrimeMeridians) {
    // This system differs from the usual defaults in both angular unit and prime meridian, so a
    // getter that returned degrees or Greenwich regardless would fail here.
    Cs p(pe_factory_projcs(27572)); // NTF (Paris) / Lambert zone II
    ASSERT_TRUE(p);
    char name[PE_NAME_LEN];
    EXPECT_STREQ(pe_projcs_name(p.get(), name), "NTF (Paris) / Lambert zone II");
    // The buffer still holds the projected name from the line before, so an empty result shows
    // that the call overwrites it for a handle of the wrong kind.
    EXPECT_STREQ(pe_geogcs_name(p.get(), name), ""); // not a geographic system
    PE_GEOGCS g = pe_projcs_geogcs(p.get());
    ASSERT_TRUE(g);
    EXPECT_STREQ(pe_geogcs_name(g, name), "NTF (Paris)");
    PE_UNIT gu = pe_geogcs_unit(g);
    EXPECT_STREQ(pe_unit_name(gu, name), "grad");
    // Angular factors are radians per unit: a full turn is 400 grads, so one grad is 2 pi / 400 =
    // pi / 200, about 0.015708. Linear factors are metres per unit, as the metre's 1.0 below
    // shows.
    EXPECT_NEAR(pe_unit_factor(gu), M_PI / 200.0, 1e-15);
    PE_UNIT pu = pe_projcs_unit(p.get());
    EXPECT_STREQ(pe_unit_name(pu, name), "metre");
    EXPECT_DOUBLE_EQ(pe_unit_factor(pu), 1.0);
    PE_PRIMEM pm = pe_geogcs_primem(g);
    EXPECT_STREQ(pe_primem_name(pm, name), "Paris");
    // The longitude comes in degrees even though this system counts in grads. In grads the same
    // meridian would be 2.33722917 / 0.9, about 2.596921.
    EXPECT_NEAR(pe_primem_longitude(pm), 2.33722917, 1e-8); // degrees

    Cs feet(pe_factory_projcs(2227)); // NAD83 / California zone 3 (ftUS)
    ASSERT_TRUE(feet);
    // The US survey foot is 1200/3937 m, about 0.3048006, and the international foot is 0.3048.
    // They differ by about 6e-7, so this tolerance tells them apart.
    EXPECT_NEAR(pe_unit_factor(pe_projcs_unit(feet.get())), 1200.0 / 3937.0, 1e-15);

    Cs wgs(pe_factory_geogcs(4326));
    EXPECT_STREQ(pe_unit_name(pe_geogcs_unit(wgs.get()), name), "degree");
    // Neighbouring doubles near 0.01745 lie about 3.5e-18 apart, so this tolerance leaves room for
    // only two such steps.
    EXPECT_NEAR(pe_unit_factor(pe_geogcs_unit(wgs.get())), M_PI / 180.0, 1e-17);
    EXPECT_EQ(pe_primem_longitude(pe_geogcs_primem(wgs.get())), 0.0);
    // For a geographic system the call returns the very handle it was given, not a copy. Deleting
    // the result as well as wgs would hit the same object twice.
    EXPECT_EQ(pe_projcs_geogcs(wgs.get()), wgs.get());

    // Bad handles give empty names and zero values.
    EXPECT_STREQ(pe_unit_name(nullptr, name), "");
    EXPECT_EQ(pe_unit_factor(nullptr), 0.0);
    EXPECT_EQ(pe_primem_longitude(nullptr), 0.0);
    EXPECT_EQ(pe_unit_factor(wgs.get()), 0.0); // a system is not a unit
}

TEST(Factory, ParametersBySlot) {
    // Expected values are in each system's own units, not in degrees and metres throughout: the 52
    // for 27572 is in grads, which is 46.8 degrees, and its 0 is counted from Paris. The final 0
    // for 2154 is what its PE_PARM_K slot must read, as that projection is defined by two standard
    // parallels instead.
    struct Case {
        int code;
        double x0, y0, lam0, phi0, k;
    } cases[] = {
        {32633, 500000, 0, 15, 0, 0.9996},
        {27700, 400000, -100000, -2, 49, 0.9996012717},
        {2154, 700000, 6600000, 3, 46.5, 0},
        {27572, 600000, 2200000, 0, 52, 0.99987742}, // grads, from Paris
    };
    for (const Case& c : cases) {
        Cs p(pe_factory_projcs(c.code));
        ASSERT_TRUE(p) << c.code;
        // The array is indexed by the PE_PARM_ constants, so a parameter is found by its slot and
        // not by its order in the definition. It needs room for PE_PARM_MAX entries.
        PE_PARAMETER par[PE_PARM_MAX];
        EXPECT_GT(pe_projcs_parameters(p.get(), par), 0) << c.code;
        EXPECT_NEAR(pe_parameter_value(par[PE_PARM_X0]), c.x0, 1e-9) << c.code;
        EXPECT_NEAR(pe_parameter_value(par[PE_PARM_Y0]), c.y0, 1e-9) << c.code;
        EXPECT_NEAR(pe_parameter_value(par[PE_PARM_LAM0]), c.lam0, 1e-9) << c.code;
        EXPECT_NEAR(pe_parameter_value(par[PE_PARM_PHI0]), c.phi0, 1e-9) << c.code;
        EXPECT_NEAR(pe_parameter_value(par[PE_PARM_K]), c.k, 1e-12) << c.code;
    }
    Cs lcc(pe_factory_projcs(2154));
    PE_PARAMETER par[PE_PARM_MAX];
    pe_projcs_parameters(lcc.get(), par);
    // The two standard parallels keep the order of the definition, 49 before 44. Swapped slots
    // would describe the same cone but fail here.
    EXPECT_NEAR(pe_parameter_value(par[PE_PARM_PHI1]), 49, 1e-12);
    EXPECT_NEAR(pe_parameter_value(par[PE_PARM_PHI2]), 44, 1e-12);
    // A slot that the projection does not use is null, so callers can tell an absent parameter
    // from one whose value is zero.
    EXPECT_EQ(par[PE_PARM_AZIMUTH], nullptr);
    char name[PE_NAME_LEN];
    EXPECT_STREQ(pe_parameter_name(par[PE_PARM_X0], name), "Easting at false origin");

    Cs g(pe_factory_geogcs(4326));
    EXPECT_EQ(pe_projcs_parameters(g.get(), par), -1);
    // The array was filled from lcc above, so this looks at what the failing call left behind: a
    // caller that ignores the -1 must not go on with the parameters of an earlier system.
    EXPECT_EQ(par[0], nullptr);
    EXPECT_EQ(pe_projcs_parameters(lcc.get(), nullptr), -1);
}

TEST(Factory, TextRoundTrip) {
    const int codes[] = {4326,  4267, 4807, 32633, 3857, 102100,
                         27700, 2154, 3035, 27572, 3413, 54030};
    for (int code : codes) {
        // Codes below 5000 go to the geographic factory except the four projected ones named here:
        // 4267 is opened as geographic, 2154 as projected. A new projected code below 5000 in the
        // list must be added to this condition too, or the wrong factory returns null and the
        // assertion below ends the test.
        Cs cs(code < 5000 && code != 3035 && code != 2154 && code != 3413 && code != 3857
                  ? pe_factory_geogcs(code)
                  : pe_factory_projcs(code));
        ASSERT_TRUE(cs) << code;
        std::string t = text(cs.get());
        ASSERT_FALSE(t.empty()) << code;
        // Strictly less, because the terminating zero also has to fit into PE_TEXT_LEN.
        EXPECT_LT(t.size(), static_cast<size_t>(PE_TEXT_LEN));
        Cs back(pe_coordsys_from_string(t.c_str()));
        ASSERT_TRUE(back) << code << " " << t;
        EXPECT_EQ(pe_factory_code(back.get()), code) << t;
        EXPECT_EQ(pe_geogcs_p(back.get()), pe_geogcs_p(cs.get()));
        EXPECT_TRUE(pe_coordsys_eq(cs.get(), back.get())) << t;
        // Reading the text back keeps the names of the first authority's
        // systems (the database replaces others by their first-authority twin).
        char n1[PE_NAME_LEN], n2[PE_NAME_LEN];
        if (pe_projcs_p(cs.get()) && code < 100000) {
            // Two buffers are needed because both names must exist at the same time. With one
            // buffer the comparison would check a string against itself.
            EXPECT_STREQ(pe_projcs_name(cs.get(), n1), pe_projcs_name(back.get(), n2));
        }
    }
}

// The closing AUTHORITY["name","code"] of a text form: {name, code}, or
// {"", ""} when the text does not end with one.
std::pair<std::string, std::string> closingAuthority(const std::string& t) {
    // Nested parts such as the datum can carry an AUTHORITY of their own, so the search runs from
    // the end.
    const size_t at = t.rfind(",AUTHORITY[\"");
    // The tail must be the quote that ends the code, the bracket of AUTHORITY and the bracket of
    // the whole system. If anything follows the last AUTHORITY, or its code is unquoted, the
    // result is the empty pair.
    if (at == std::string::npos || t.size() < 3 || t.compare(t.size() - 3, 3, "\"]]") != 0)
        return {};
    // 12 is the length of the search string: comma, nine letters, bracket and quote.
    const size_t name = at + 12;
    const size_t nameEnd = t.find("\",\"", name);
    if (nameEnd == std::string::npos)
        return {};
    // Skips the three characters between name and code. In X[1,AUTHORITY["EPSG","4326"]] the match
    // is at 3, the name starts at 15 and ends at 19, the code starts at 22, and of 29 characters
    // 29 - 3 - 22 = 4 are left for it.
    const size_t code = nameEnd + 3;
    return {t.substr(name, nameEnd - name), t.substr(code, t.size() - 3 - code)};
}

// A text form names its code's authority: EPSG for EPSG's codes, the second
// authority (never EPSG, the same for all its codes) for the others, below
// 100000 too. A text read back names the same.
TEST(Factory, TextNamesTheAuthorityOfItsCode) {
    // The flag projected picks the factory, and second says which authority the text must name.
    const struct {
        int code;
        bool projected;
        bool second;
    } cases[] = {{4326, false, false}, {4269, false, false}, {4807, false, false},
                 {32633, true, false}, {3857, true, false},  {8857, true, false},
                 {102100, true, true}, {54030, true, true},  {54035, true, true},
                 {102003, true, true}};
    // Filled by the first case of the second authority, here 102100, and compared with the later
    // ones. The test thus demands one common name without spelling it out.
    std::string secondName;
    for (const auto& c : cases) {
        Cs cs(c.projected ? pe_factory_projcs(c.code) : pe_factory_geogcs(c.code));
        ASSERT_TRUE(cs) << c.code;
        const std::string t = text(cs.get());
        const auto [name, code] = closingAuthority(t);
        // A text without a closing AUTHORITY gives an empty code and fails here, so the name
        // checks below are not the only guard.
        EXPECT_EQ(code, std::to_string(c.code)) << t;
        if (c.second) {
            EXPECT_NE(name, "EPSG") << t;
            EXPECT_FALSE(name.empty()) << t;
            if (secondName.empty())
                secondName = name;
            EXPECT_EQ(name, secondName) << t;
        } else {
            EXPECT_EQ(name, "EPSG") << t;
        }
        Cs back(pe_coordsys_from_string(t.c_str()));
        ASSERT_TRUE(back) << t;
        EXPECT_EQ(pe_factory_code(back.get()), c.code) << t;
        EXPECT_EQ(closingAuthority(text(back.get())), closingAuthority(t)) << t;
    }
    // A text without any identifier names the code it was identified by.
    const char* utm =
        "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
        "84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]"
        ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER["
        "\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\","
        "500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
    Cs identified(pe_coordsys_from_string(utm));
    ASSERT_TRUE(identified);
    EXPECT_EQ(closingAuthority(text(identified.get())),
              (std::pair<std::string, std::string>("EPSG", "32633")));
}

// Methods the usual dialect cannot name (Equal Earth) still get a text form
// that reads back as the same system with its code.
TEST(Factory, EqualEarthHasATextForm) {
    // Covers both authorities: 54035 is a code of the second one, the other two are EPSG's.
    for (int code : {8857, 8859, 54035}) {
        Cs cs(pe_factory_projcs(code));
        ASSERT_TRUE(cs) << code;
        std::string t = text(cs.get());
        ASSERT_FALSE(t.empty()) << code;
        Cs back(pe_coordsys_from_string(t.c_str()));
        ASSERT_TRUE(back) << t;
        EXPECT_EQ(pe_factory_code(back.get()), code) << t;
        EXPECT_TRUE(pe_coordsys_eq(cs.get(), back.get())) << t;
        // The conversion overwrites its input, so each system gets its own copy of the point,
        // longitude first. The point lies off the equator and off Greenwich, so a swapped axis or
        // a lost sign in one of the systems would show.
        double a[1][2] = {{100, -30}}, b[1][2] = {{100, -30}};
        ASSERT_EQ(pe_geog_to_proj(cs.get(), 1, a), 1);
        ASSERT_EQ(pe_geog_to_proj(back.get(), 1, b), 1);
        EXPECT_NEAR(a[0][0], b[0][0], 1e-6);
        EXPECT_NEAR(a[0][1], b[0][1], 1e-6);
    }
}

TEST(Factory, TextWithoutCodeIsIdentified) {
    // The classic WKT1 of UTM 33N without any AUTHORITY element.
    const char* wkt =
        "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
        "84\",6378137,"
        "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION["
        "\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_"
        "meridian\",15],"
        "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_"
        "northing\",0],"
        "UNIT[\"metre\",1]]";
    Cs cs(pe_coordsys_from_string(wkt));
    ASSERT_TRUE(cs);
    EXPECT_EQ(pe_factory_code(cs.get()), 32633);
    Cs db(pe_factory_projcs(32633));
    EXPECT_TRUE(pe_coordsys_eq(cs.get(), db.get()));

    // A custom system: no code, but still a working system with a text form.
    const char* custom =
        "PROJCS[\"custom\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
        "6378137.0,"
        "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],PROJECTION["
        "\"Transverse_Mercator\"],PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0."
        "0],"
        "PARAMETER[\"Central_Meridian\",13.37],PARAMETER[\"Scale_Factor\",1.0],PARAMETER["
        "\"Latitude_Of_Origin\",0.0],"
        "UNIT[\"Meter\",1.0]]";
    Cs c2(pe_coordsys_from_string(custom));
    ASSERT_TRUE(c2);
    EXPECT_EQ(pe_factory_code(c2.get()), 0);
    EXPECT_FALSE(pe_coordsys_eq(c2.get(), db.get()));
    // With code 0 on both sides the equality below has to rest on the definitions themselves. The
    // temporary string lives until the end of the full expression, so its c_str() stays valid
    // during the call.
    Cs c3(pe_coordsys_from_string(text(c2.get()).c_str()));
    ASSERT_TRUE(c3);
    EXPECT_TRUE(pe_coordsys_eq(c2.get(), c3.get()));
}

TEST(Factory, CodeInTextMustMatchTheDefinition) {
    // Claims to be UTM 33N but has another central meridian: the claim is
    // dropped, so code-based comparisons cannot take one for the other.
    const char* wkt =
        "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID["
        "\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
        "0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\","
        "500000.0],"
        "PARAMETER[\"False_Northing\",0.0],PARAMETER[\"Central_Meridian\",16.0],PARAMETER["
        "\"Scale_Factor\",0.9996],PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0],"
        "AUTHORITY[\"EPSG\",32633]]";
    Cs cs(pe_coordsys_from_string(wkt));
    ASSERT_TRUE(cs);
    EXPECT_EQ(pe_factory_code(cs.get()), 0);
    PE_PARAMETER par[PE_PARM_MAX];
    pe_projcs_parameters(cs.get(), par);
    // The definition wins over the claimed code: the meridian stays 16 and is not reset to the 15
    // of UTM 33N.
    EXPECT_EQ(pe_parameter_value(par[PE_PARM_LAM0]), 16.0);
    // The same text with the right meridian keeps its code.
    std::string right(wkt);
    // "16.0" occurs just once in the text, in the central meridian, so the first match is the
    // right one. If the text gains another such number, this line needs a longer search string.
    right.replace(right.find("16.0"), 4, "15.0");
    Cs ok(pe_coordsys_from_string(right.c_str()));
    ASSERT_TRUE(ok);
    EXPECT_EQ(pe_factory_code(ok.get()), 32633);
    // A wrong or garbled code does not hide the system's own code.
    for (const char* claim : {"AUTHORITY[\"EPSG\",4326]", "AUTHORITY[\"EPSG\",385=7]"}) {
        std::string wrong(right);
        // The two claims fail in different ways: 4326 exists but is a geographic system, and 385=7
        // is not a number. Both must end at 32633, which can then only come from the definition.
        wrong.replace(wrong.find("AUTHORITY[\"EPSG\",32633]"), strlen("AUTHORITY[\"EPSG\",32633]"),
                      claim);
        Cs cs2(pe_coordsys_from_string(wrong.c_str()));
        ASSERT_TRUE(cs2) << claim;
        EXPECT_EQ(pe_factory_code(cs2.get()), 32633) << claim;
        // The written text must carry the identified code, not repeat the claim that was read.
        Cs back(pe_coordsys_from_string(text(cs2.get()).c_str()));
        ASSERT_TRUE(back) << claim;
        EXPECT_EQ(pe_factory_code(back.get()), 32633) << claim;
    }
}

TEST(Factory, TextNeverNamesAnotherSystem) {
    // The compact dialect would rewrite this datum's name into WGS 84's; the
    // text form falls back to the classic dialect, which keeps it.
    const char* wkt =
        "GEOGCS[\"GCS_WGS_1984\",DATUM[\"\x8c_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,"
        "298.257223563]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    // In the datum name the escape \x8c ends at the underscore, which is no hex digit, so it
    // stands for one byte. The name differs from the usual D_WGS_1984 in that byte alone, and
    // ellipsoid, meridian and unit are those of 4326. Code 0 below therefore depends on the name.
    Cs cs(pe_coordsys_from_string(wkt));
    ASSERT_TRUE(cs);
    EXPECT_EQ(pe_factory_code(cs.get()), 0);
    std::string t = text(cs.get());
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.find('\n'), std::string::npos); // one line
    Cs back(pe_coordsys_from_string(t.c_str()));
    ASSERT_TRUE(back);
    EXPECT_EQ(pe_factory_code(back.get()), 0);
    EXPECT_TRUE(pe_coordsys_eq(cs.get(), back.get()));
    Cs wgs(pe_factory_geogcs(4326));
    // The check uses the system that was read back, so a datum renamed while writing the text
    // would be caught here.
    EXPECT_FALSE(pe_coordsys_eq(back.get(), wgs.get()));
}

TEST(Factory, BoundSystemsGiveTheirBase) {
    const char* wkt =
        "GEOGCS[\"NAD27\",DATUM[\"North_American_Datum_1927\",SPHEROID[\"Clarke "
        "1866\",6378206.4,294.978698213898],"
        "TOWGS84[-8,160,176,0,0,0,0]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    // The TOWGS84 element attaches a datum shift to the system. The handle must still be a plain
    // geographic system and equal to 4267, which has no such shift in its definition.
    Cs cs(pe_coordsys_from_string(wkt));
    ASSERT_TRUE(cs);
    EXPECT_TRUE(pe_geogcs_p(cs.get()));
    Cs nad27(pe_factory_geogcs(4267));
    EXPECT_TRUE(pe_coordsys_eq(cs.get(), nad27.get()));
}

TEST(Factory, BadTextGivesNoHandle) {
    // Four groups: empty or cut-off text, notations other than WKT, well-formed WKT of a kind that
    // is neither geographic nor projected (vertical, geocentric), and impossible numbers such as a
    // negative axis or a zero unit.
    const char* bad[] = {
        "",
        " ",
        "GEOGCS",
        "GEOGCS[",
        "GEOGCS[\"x\"",
        "PROJCS[\"a\",GEOGCS[\"b\",DATUM[\"c\",SPHEROID[\"d\",6378137,298.25]],PRIMEM[\"G\",0],"
        "UNIT[\"deg\",0.01745",
        "not wkt at all",
        "+proj=merc +datum=WGS84", // engine strings are not texts of this engine
        "EPSG:4326",
        "VERT_CS[\"NAVD88\",VERT_DATUM[\"North American Vertical Datum "
        "1988\",2005],UNIT[\"metre\",1]]",
        "GEOCCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
        "84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
        "UNIT[\"metre\",1]]",
        "GEOGCS[\"x\",DATUM[\"y\",SPHEROID[\"z\",-1,0]],PRIMEM[\"G\",0],UNIT[\"degree\",0]]",
    };
    for (const char* t : bad)
        EXPECT_EQ(pe_coordsys_from_string(t), nullptr) << t;
    EXPECT_EQ(pe_coordsys_from_string(nullptr), nullptr);
    // Deep nesting and very long texts are refused without harm.
    for (int levels : {40, 5000, 20000}) {
        // Each level adds 11 characters in front and one bracket behind, so 40 levels make 480
        // characters and 20000 make 240000. The steps thus reach from a short text that is merely
        // deep to one that is both deep and long.
        std::string deep;
        for (int i = 0; i < levels; ++i)
            deep += "GEOGCS[\"x\",";
        for (int i = 0; i < levels; ++i)
            deep += "]";
        EXPECT_EQ(pe_coordsys_from_string(deep.c_str()), nullptr) << levels;
        // The same nesting goes through the transformation reader, one level deeper, as that is a
        // separate entry point.
        EXPECT_EQ(pe_geogtran_from_string(("GEOGTRAN[\"x\"," + deep + "]").c_str()), nullptr)
            << levels;
    }
    // No brackets at all, so here length is tested without nesting.
    std::string longText(200000, 'A');
    EXPECT_EQ(pe_coordsys_from_string(longText.c_str()), nullptr);
}

TEST(Factory, TextBuffersAndBadHandles) {
    char buf[PE_TEXT_LEN];
    // The buffer is filled first so that the empty string below must have been written by the
    // failing call.
    strcpy(buf, "junk");
    EXPECT_EQ(pe_coordsys_to_string(nullptr, buf), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(pe_coordsys_to_string(nullptr, nullptr), -1);
    char name[PE_NAME_LEN];
    strcpy(name, "junk");
    EXPECT_STREQ(pe_projcs_name(nullptr, name), "");
    // The name functions return the buffer they were given, so a null buffer gives null back
    // instead of an empty string.
    EXPECT_EQ(pe_projcs_name(nullptr, nullptr), nullptr);
}

TEST(Factory, CloneAndDelete) {
    Cs p(pe_factory_projcs(32633));
    Cs c(pe_coordsys_clone(p.get()));
    ASSERT_TRUE(c);
    EXPECT_NE(c.get(), p.get());
    EXPECT_TRUE(pe_coordsys_eq(p.get(), c.get()));
    EXPECT_EQ(pe_factory_code(c.get()), 32633);
    p.reset(); // the clone outlives its original
    // On the central meridian at the equator the easting is just the false easting, 500000, so the
    // expected value needs no projection arithmetic. The call also proves that the clone works
    // after p is gone.
    double pt[1][2] = {{15, 0}};
    EXPECT_EQ(pe_geog_to_proj(c.get(), 1, pt), 1);
    EXPECT_NEAR(pt[0][0], 500000, 1e-6);
    // Parts belong to their parent: deleting one does nothing.
    pe_coordsys_del(pe_projcs_geogcs(c.get()));
    // Reads the part again after the delete call to show that it is still there and intact.
    EXPECT_EQ(pe_factory_code(pe_projcs_geogcs(c.get())), 4326);
    // A clone of a part is a system of its own.
    Cs g(pe_coordsys_clone(pe_projcs_geogcs(c.get())));
    ASSERT_TRUE(g);
    // Frees the parent first, so the code read next can only come from storage that g owns.
    c.reset();
    EXPECT_EQ(pe_factory_code(g.get()), 4326);
    EXPECT_EQ(pe_coordsys_clone(nullptr), nullptr);
    pe_coordsys_del(nullptr);
    // The wrong delete function leaves the object alone.
    pe_geogtran_del(g.get());
    // The object must survive because g still owns it and its deleter frees it at the end of the
    // test.
    EXPECT_TRUE(pe_geogcs_p(g.get()));
}

TEST(Factory, Equality) {
    Cs a(pe_factory_projcs(32633));
    Cs b(pe_factory_projcs(32633));
    Cs other(pe_factory_projcs(32634));
    Cs g(pe_factory_geogcs(4326));
    Cs g2(pe_factory_geogcs(4258)); // ETRS89: another datum
    EXPECT_TRUE(pe_coordsys_eq(a.get(), b.get()));
    EXPECT_TRUE(pe_coordsys_eq(a.get(), a.get()));
    EXPECT_FALSE(pe_coordsys_eq(a.get(), other.get()));
    // A projected system is not equal to its own base system, although both share the datum.
    EXPECT_FALSE(pe_coordsys_eq(a.get(), g.get()));
    EXPECT_FALSE(pe_coordsys_eq(g.get(), g2.get()));
    EXPECT_FALSE(pe_coordsys_eq(a.get(), nullptr));
    // Unlike a plain pointer comparison, two null handles are not equal: equality needs two real
    // systems. Callers cannot use it to test whether both are missing.
    EXPECT_FALSE(pe_coordsys_eq(nullptr, nullptr));
    // Web Mercator by either code is the same system.
    Cs w1(pe_factory_projcs(3857));
    Cs w2(pe_factory_projcs(102100));
    EXPECT_TRUE(pe_coordsys_eq(w1.get(), w2.get()));
    // Axis order does not matter: LAEA Europe is defined northing first.
    Cs laea(pe_factory_projcs(3035));
    Cs laea2(pe_coordsys_from_string(text(laea.get()).c_str()));
    EXPECT_TRUE(pe_coordsys_eq(laea.get(), laea2.get()));
}

} // namespace

// This test stands outside the unnamed namespace but can still use Cs and text, since names from
// it are visible in the rest of the same source file.
TEST(Factory, ProjectedTextWithoutLinearUnitIsInMetres) {
    // .prj files of some programs leave out the projected system's unit;
    // WKT1 readers have always taken metres there.
    const std::string gcs = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS84\",6378137,"
                            "298.257223563]],PRIMEM[\"10E\",10],UNIT[\"degree\","
                            "0.0174532925199433]]";
    // The only UNIT in this text is the degree inside GEOGCS, which must not be taken for the
    // missing linear unit. The last character closes PROJCS, and the cases further down rely on
    // that when they cut it off.
    const std::string wagner = "PROJCS[\"unnamed\"," + gcs +
                               ",PROJECTION[\"Wagner_VII\"],PARAMETER[\"false_easting\",0],"
                               "PARAMETER[\"false_northing\",0]]";
    // The second case varies the spelling with a lower-case keyword, round brackets, spaces and a
    // final newline. The third puts the word UNIT into a quoted name and ends with an AUTHORITY,
    // so neither a plain search for the word nor a look at the last element settles whether a unit
    // is present.
    const std::string cases[] = {
        wagner,
        "  projcs ( \"unnamed\" , " + gcs + " , PROJECTION[\"Wagner_VII\"] )\n",
        "PROJCS[\"UNIT, in a name\"," + gcs +
            ",PROJECTION[\"Mercator_1SP\"],PARAMETER[\"central_meridian\",0],"
            "AUTHORITY[\"X\",\"1\"]]",
    };
    for (const std::string& t : cases) {
        Cs cs(pe_coordsys_from_string(t.c_str()));
        ASSERT_NE(cs, nullptr) << t;
        ASSERT_TRUE(pe_projcs_p(cs.get()));
        char name[PE_NAME_LEN];
        PE_UNIT u = pe_projcs_unit(cs.get());
        EXPECT_STREQ(pe_unit_name(u, name), "metre") << t;
        EXPECT_DOUBLE_EQ(pe_unit_factor(u), 1.0) << t;
        // The meridian of 10 degrees shows that supplying the metre leaves the rest of the
        // definition as it was.
        EXPECT_DOUBLE_EQ(pe_primem_longitude(pe_geogcs_primem(pe_projcs_geogcs(cs.get()))), 10.0);
        // Its text form carries the unit and reads back as the same system.
        const std::string back = text(cs.get());
        ASSERT_FALSE(back.empty()) << t;
        Cs again(pe_coordsys_from_string(back.c_str()));
        ASSERT_NE(again, nullptr) << back;
        EXPECT_EQ(pe_coordsys_eq(cs.get(), again.get()), 1) << back;
    }
    // A system's own unit is kept; texts broken otherwise stay unread.
    Cs feet(pe_coordsys_from_string(
        (wagner.substr(0, wagner.size() - 1) + ",UNIT[\"foot\",0.3048]]").c_str()));
    ASSERT_NE(feet, nullptr);
    // A reader that supplied metres regardless would give 1.0 here.
    EXPECT_DOUBLE_EQ(pe_unit_factor(pe_projcs_unit(feet.get())), 0.3048);
    // Supplying the metre must not repair other errors. In order: closing bracket missing, no
    // projection, no base system, one bracket too many, a unit that is present but zero, closing
    // bracket missing again on a shorter text, and an end inside an open quote.
    const std::string broken[] = {
        wagner.substr(0, wagner.size() - 1),
        "PROJCS[\"x\"," + gcs + "]",
        "PROJCS[\"x\",PROJECTION[\"Wagner_VII\"]]",
        "PROJCS[\"x\"," + gcs + ",PROJECTION[\"Wagner_VII\"]]]",
        "PROJCS[\"x\"," + gcs + ",PROJECTION[\"Wagner_VII\"],UNIT[\"metre\",0]]",
        "PROJCS[\"x\"," + gcs + ",PROJECTION[\"Wagner_VII\"]",
        "PROJCS[\"x\"," + gcs + ",PROJECTION[\"Wagner_VII\"],\"",
    };
    for (const std::string& t : broken)
        EXPECT_EQ(pe_coordsys_from_string(t.c_str()), nullptr) << t;
}
