// Street intersections through the real kellhost: the geocoding service
// loaded from its built library over the census streets indexed by the real
// index builder, asked over loopback HTTP. The places found are checked
// against the street lines as GDAL reads them from the same files: an
// intersection is a vertex that a line of each street shares.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <ogr_api.h>

#include "GcTestKit.h"
#include "HostTestKit.h"

namespace gcinthost {

// The vertices of the first part of every segment, by street name
// (FULLNAME), as GDAL reads them.
std::map<std::string, std::set<std::pair<double, double>>> gcIntVertices() {
    // Stays empty when the shapefile cannot be opened, and SetUp refuses an empty map, so missing
    // fixtures fail the test at once.
    std::map<std::string, std::set<std::pair<double, double>>> out;
    OGRRegisterAll();
    OGRDataSourceH source =
        OGROpen((gctest::fixtures() + "/meagher_streets.shp").c_str(), 0, nullptr);
    if (!source)
        return out;
    OGRLayerH layer = OGR_DS_GetLayer(source, 0);
    const int fullName = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "FULLNAME");
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        std::string name = OGR_F_GetFieldAsString(feature, fullName);
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        // A geometry made of parts is replaced by its first part; a plain line has no
        // sub-geometries and is read directly.
        if (g && OGR_G_GetGeometryCount(g) > 0)
            g = OGR_G_GetGeometryRef(g, 0);
        // A feature without a geometry adds nothing, not even its name. The coordinates are kept
        // as the exact doubles GDAL returns, because the tests look points up by equality, with no
        // tolerance.
        for (int i = 0; g && i < OGR_G_GetPointCount(g); ++i)
            out[name].insert({OGR_G_GetX(g, i), OGR_G_GetY(g, i)});
        // The geometry belongs to the feature, so the feature is released only after its points
        // are copied.
        OGR_F_Destroy(feature);
    }
    OGR_DS_Destroy(source);
    return out;
}

// The name parts of a street (FEDIRP, FEPRETYP, FENAME, FETYPE, FEDIRS of
// its first segment, upper case), joined by blanks, by FULLNAME.
std::map<std::string, std::string> gcIntParts() {
    std::map<std::string, std::string> out;
    OGRRegisterAll();
    OGRDataSourceH source =
        OGROpen((gctest::fixtures() + "/meagher_streets.shp").c_str(), 0, nullptr);
    // The empty map makes every later lookup give an empty text, which the test that uses it
    // catches with its first assertion.
    if (!source)
        return out;
    OGRLayerH layer = OGR_DS_GetLayer(source, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    const char* fields[] = {"FEDIRP", "FEPRETYP", "FENAME", "FETYPE", "FEDIRS"};
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        std::string name =
            OGR_F_GetFieldAsString(feature, OGR_FD_GetFieldIndex(definition, "FULLNAME"));
        std::string parts;
        for (const char* f : fields) {
            std::string part = OGR_F_GetFieldAsString(feature, OGR_FD_GetFieldIndex(definition, f));
            // Empty parts are left out before a blank is added, so the values "SW", "", "SOUTH",
            // "ST", "" give "SW SOUTH ST" without doubled or trailing blanks.
            if (part.empty())
                continue;
            parts += parts.empty() ? "" : " ";
            parts += part;
        }
        // emplace does nothing when the name is already there, which is what keeps the parts of
        // the first segment.
        out.emplace(name, parts);
        OGR_F_Destroy(feature);
    }
    OGR_DS_Destroy(source);
    return out;
}

// The values are spliced in as they stand, so they must already be fit for an XML attribute. The
// attributes go inside the GET_GEOCODE tag; an empty text leaves only a blank there.
std::string gcIntRequest(const std::string& street, const std::string& cross,
                         const std::string& zone, const std::string& attributes) {
    return gctest::velxml("<REQUEST><GET_GEOCODE " + attributes +
                          "><LAYER id=\"streets\" /><ADDRESS><GCTAG id=\"STREET\" value=\"" +
                          street + "\" /><GCTAG id=\"CROSSSTREET\" value=\"" + cross +
                          "\" /><GCTAG id=\"ZONE\" value=\"" + zone +
                          "\" /></ADDRESS></GET_GEOCODE></REQUEST>");
}

} // namespace gcinthost

using namespace gcinthost;

// GoogleTest makes a new fixture for each test, so each has its own directory, indexes, host
// process and service, and no test depends on what another did.
class GeocodeIntersectionHost : public ::testing::Test {
  protected:
    // The order matters: styles and indexes must be in place before the host starts, and the host
    // must run before the service can be added. A failed assertion here keeps the test body from
    // running.
    void SetUp() override {
        ASSERT_FALSE(hosttest::env("KELLHOST").empty());
        ASSERT_FALSE(hosttest::env("GCSVC_LIBRARY").empty());
        ASSERT_TRUE(gctest::copyStyles(dir.file("install/ext/GeocodeServer/Styles")));
        std::string log;
        ASSERT_TRUE(gctest::buildIndexes(dir.file("idx"), log)) << log;
        // Port 0 lets the system pick free ports, so parallel runs do not collide; the admin port
        // is therefore asked of the host below. The styles were copied under install/ext, beside
        // the install/bin named here.
        dir.write("host.xml",
                  "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"127\" />\n"
                  "  <COMPONENT name=\"GeocodeServer\" library=\"" +
                      hosttest::env("GCSVC_LIBRARY") + "\" workers=\"1\" />\n</KELLHOST>\n");
        vertices = gcIntVertices();
        ASSERT_FALSE(vertices.empty());
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        hosttest::Answer a =
            host.post("/admin",
                      gctest::serviceCommand(
                          "ADDSERVICE", "streets",
                          gctest::censusMap(dir.file("idx"), gctest::streetsLayer("streets"))),
                      {}, host.adminPort());
        ASSERT_EQ(a.status, 200);
        // The status alone does not show that the service was built; the body has to say so too.
        ASSERT_NE(a.body.find("<OK />"), std::string::npos) << a.body;
    }
    gctest::Answer ask(const std::string& body) {
        hosttest::Answer a = host.post("/velxml?ServiceName=streets", body);
        // An EXPECT, since the fatal ASSERT forms cannot be used in a function that returns a
        // value.
        EXPECT_EQ(a.status, 200);
        // The raw body is kept for the failure messages and holds only the latest answer, so check
        // one answer before asking for the next.
        last = a.body;
        return gctest::readAnswer(a.body);
    }
    // The vertices both streets share.
    std::set<std::pair<double, double>> shared(const std::string& a, const std::string& b) {
        std::set<std::pair<double, double>> out;
        // Indexing adds an empty entry for an unknown name, which then shares nothing. Insertion
        // leaves std::map iterators valid, so this may be called while a test walks the map.
        for (const auto& p : vertices[a])
            if (vertices[b].count(p))
                out.insert(p);
        return out;
    }

    hosttest::TempDir dir;
    hosttest::HostProcess host;
    std::map<std::string, std::set<std::pair<double, double>>> vertices;
    std::string last;
};

TEST_F(GeocodeIntersectionHost, IntersectionsAreWhereTheStreetsShareAVertex) {
    // The typed names are kept apart from the FULLNAME values, since the second case writes them
    // in lower case with the types spelled out. The third case names Main St as the crossing
    // street instead of the first.
    const struct {
        const char* street;
        const char* cross;
        const char* zone;
        const char* first; // FULLNAME of each
        const char* second;
    } cases[] = {
        {"Main St", "Railroad Ave", "", "Main St", "Railroad Ave"},
        {"main street", "railroad avenue", "59642", "Main St", "Railroad Ave"},
        {"Grant Ave", "Main St", "", "Grant Ave", "Main St"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.street) + " & " + c.cross);
        std::set<std::pair<double, double>> places = shared(c.first, c.second);
        // Without a shared vertex in the data the checks on the places below could not succeed, so
        // this separates a data problem from a wrong answer.
        ASSERT_FALSE(places.empty());
        gctest::Answer a = ask(gcIntRequest(c.street, c.cross, c.zone, "maxcandidates=\"10\""));
        ASSERT_FALSE(a.candidates.empty()) << last;
        EXPECT_EQ(a.count, static_cast<int>(a.candidates.size()));
        const gctest::Candidate& best = a.candidates.front();
        // Equality is exact, so the service must take the vertex itself and write its coordinates
        // with enough digits to read back as the same doubles.
        EXPECT_TRUE(places.count({best.x, best.y}))
            << "the best place is a vertex of both streets: " << best.x << " " << best.y;
        // The address is compared as it is escaped in the answer, hence the entity between the two
        // names.
        EXPECT_NE(best.address.find(" &amp; "), std::string::npos) << best.address;
        // The request sets no minscore, so 60 is the floor expected without one.
        for (const gctest::Candidate& k : a.candidates)
            EXPECT_GE(k.score, 60);
        // Every place of both streets whose candidate names both lies on both.
        for (const gctest::Candidate& k : a.candidates)
            if (k.score == best.score) {
                // Only candidates that tie with the best are held to the shared vertices; a lower
                // score may come from a looser match.
                EXPECT_TRUE(places.count({k.x, k.y})) << k.address;
            }
    }
}

TEST_F(GeocodeIntersectionHost, StreetsThatDoNotMeetAndUnknownStreets) {
    // The unknown name is tried on either side, since a match of one street alone must not count
    // as an intersection.
    gctest::Answer a = ask(gcIntRequest("Main St", "Qqzzyx Blvd", "", ""));
    EXPECT_EQ(a.count, 0) << last;
    EXPECT_TRUE(a.candidates.empty());
    gctest::Answer b = ask(gcIntRequest("Qqzzyx Blvd", "Main St", "", ""));
    EXPECT_EQ(b.count, 0) << last;
    // A zone where neither street lies.
    gctest::Answer c = ask(gcIntRequest("Main St", "Railroad Ave", "99998", ""));
    EXPECT_EQ(c.count, 0) << last;
}

TEST_F(GeocodeIntersectionHost, TheFoundTextKeepsEveryPartOfBothStreets) {
    // A two-letter direction fills its field to the last byte: it stays a
    // word of its own before the name ("SW SOUTH ST", not "SWSOUTH ST").
    std::map<std::string, std::string> parts = gcIntParts();
    // This pins the fixture data the test rests on, and also fails when the file could not be
    // read.
    ASSERT_EQ(parts["SW South St"], "SW SOUTH ST");
    int checked = 0;
    for (const auto& street : vertices) {
        const std::string& cross = street.first;
        // The street itself is skipped because it shares all its vertices with itself, and the
        // empty name because it gathers every unnamed segment.
        if (cross == "SW South St" || cross.empty() || shared("SW South St", cross).empty())
            continue;
        SCOPED_TRACE(cross);
        gctest::Answer a = ask(gcIntRequest("SW South St", cross, "", "maxcandidates=\"1\""));
        // Exactly one: the streets do meet, so there must be a candidate, and maxcandidates allows
        // no second.
        ASSERT_EQ(a.candidates.size(), 1u) << last;
        const gctest::Candidate& best = a.candidates.front();
        // The street asked as STREET comes first, whatever the order of the names in the data.
        EXPECT_EQ(best.address, "SW SOUTH ST &amp; " + parts[cross]) << last;
        EXPECT_TRUE(shared("SW South St", cross).count({best.x, best.y}));
        ++checked;
    }
    // The loop would also pass if it skipped every street, so at least two crossings must have
    // been checked.
    EXPECT_GE(checked, 2);
}
