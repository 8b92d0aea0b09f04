// The geocoding service run the way it runs: loaded by the real kellhost
// from its built library, with a service over the census streets of
// Meagher County whose indexes the real index builder made, driven over
// loopback HTTP and from the host's command line. The candidates found are
// checked against the street segments as GDAL reads them from the same
// files: the best candidate is the segment whose house-number range holds
// the address, on the side of its parity, at the interpolated position.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <ogr_api.h>

#include "GcTestKit.h"
#include "HostTestKit.h"

namespace gchost {

bool gcHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One street segment as GDAL reads it.
struct HostSegment {
    long record = -1;
    std::string fullName;
    std::string ranges[4]; // left from, left to, right from, right to
    std::vector<std::pair<double, double>> points;
};

std::vector<HostSegment> gcReadSegments() {
    std::vector<HostSegment> out;
    OGRRegisterAll();
    OGRDataSourceH source =
        OGROpen((gctest::fixtures() + "/meagher_streets.shp").c_str(), 0, nullptr);
    if (!source)
        return out;
    OGRLayerH layer = OGR_DS_GetLayer(source, 0);
    OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
    const char* names[] = {"LFROMHN", "LTOHN", "RFROMHN", "RTOHN"};
    const int fullName = OGR_FD_GetFieldIndex(definition, "FULLNAME");
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
        HostSegment s;
        s.record = static_cast<long>(OGR_F_GetFID(feature));
        s.fullName = OGR_F_GetFieldAsString(feature, fullName);
        for (int i = 0; i < 4; ++i)
            s.ranges[i] =
                OGR_F_GetFieldAsString(feature, OGR_FD_GetFieldIndex(definition, names[i]));
        OGRGeometryH g = OGR_F_GetGeometryRef(feature);
        std::vector<OGRGeometryH> lines;
        if (g && OGR_G_GetGeometryCount(g) > 0)
            for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
                lines.push_back(OGR_G_GetGeometryRef(g, i));
        else if (g)
            lines.push_back(g);
        for (OGRGeometryH line : lines)
            for (int i = 0; i < OGR_G_GetPointCount(line); ++i)
                s.points.emplace_back(OGR_G_GetX(line, i), OGR_G_GetY(line, i));
        out.push_back(s);
        OGR_F_Destroy(feature);
    }
    OGR_DS_Destroy(source);
    return out;
}

// The segment of that name whose range on one side holds the number with
// its parity: side 'L' or 'R', and the fraction of the range the number
// lies at, counted from the range's "from" end.
const HostSegment* gcExpectedSegment(const std::vector<HostSegment>& segments,
                                     const std::string& fullName, long number, char& side,
                                     double& fraction) {
    for (const HostSegment& s : segments) {
        if (s.fullName != fullName)
            continue;
        for (int k = 0; k < 2; ++k) {
            if (s.ranges[2 * k].empty() || s.ranges[2 * k + 1].empty())
                continue;
            const long from = std::atol(s.ranges[2 * k].c_str());
            const long to = std::atol(s.ranges[2 * k + 1].c_str());
            if (number < std::min(from, to) || number > std::max(from, to) ||
                (number - from) % 2 != 0)
                continue;
            side = k == 0 ? 'L' : 'R';
            fraction = from == to ? 0.5 : double(number - from) / double(to - from);
            return &s;
        }
    }
    return nullptr;
}

// The point at `fraction` of the segment's length, moved `offset` to the
// left of it (negative: right), lengths measured where longitude
// differences count cos(mean latitude of the ends) times.
std::pair<double, double> gcPointAlong(const HostSegment& s, double fraction, double offset) {
    const double k =
        std::cos((s.points.front().second + s.points.back().second) / 2.0 / 57.295779513082);
    double total = 0;
    for (std::size_t i = 1; i < s.points.size(); ++i)
        total += std::hypot((s.points[i].first - s.points[i - 1].first) * k,
                            s.points[i].second - s.points[i - 1].second);
    double left = total * fraction;
    for (std::size_t i = 1; i < s.points.size(); ++i) {
        const double ux = (s.points[i].first - s.points[i - 1].first) * k;
        const double uy = s.points[i].second - s.points[i - 1].second;
        const double length = std::hypot(ux, uy);
        if (length == 0 || (left > length && i + 1 < s.points.size())) {
            left -= length;
            continue;
        }
        const double t = left / length;
        // Along the piece, then a quarter turn to the left for the offset.
        const double x = s.points[i - 1].first * k + t * ux - offset * uy / length;
        const double y = s.points[i - 1].second + t * uy + offset * ux / length;
        return {x / k, y};
    }
    return s.points.front();
}

const double kGcSideOffset = 0.0001; // degrees of latitude
const double kGcEndOffset = 5;       // per cent

} // namespace gchost

using namespace gchost;

class GeocodeServiceHost : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(hosttest::env("KELLHOST").empty());
        ASSERT_FALSE(hosttest::env("GCSVC_LIBRARY").empty());
        ASSERT_TRUE(gctest::copyStyles(dir.file("install/ext/GeocodeServer/Styles")));
        std::string log;
        ASSERT_TRUE(gctest::buildIndexes(dir.file("idx"), log)) << log;
        dir.write("host.xml",
                  "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"127\" />\n"
                  "  <COMPONENT name=\"GeocodeServer\" library=\"" +
                      hosttest::env("GCSVC_LIBRARY") + "\" workers=\"2\" />\n</KELLHOST>\n");
        segments = gcReadSegments();
        ASSERT_EQ(segments.size(), 666u);
    }
    std::string streetsMap() {
        return gctest::censusMap(
            dir.file("idx"),
            gctest::streetsLayer("streets", "Streets",
                                 " sideoffset=\"0.0001\" sideoffsetunits=\"decimal_degrees\" "
                                 "endoffset=\"5\""));
    }
    hosttest::Answer admin(const std::string& body) {
        return host.post("/admin", body, {}, host.adminPort());
    }
    hosttest::Answer ask(const std::string& body, const std::string& service = "streets") {
        return host.post("/velxml?ServiceName=" + service, body);
    }
    void addStreets() {
        hosttest::Answer a = admin(gctest::serviceCommand("ADDSERVICE", "streets", streetsMap()));
        ASSERT_EQ(a.status, 200);
        ASSERT_TRUE(gcHas(a.body, "<GEOCODE>\r\n<OK />\r\n</GEOCODE>")) << a.body;
    }

    hosttest::TempDir dir;
    hosttest::HostProcess host;
    std::vector<HostSegment> segments;
};

TEST_F(GeocodeServiceHost, AddressesLieOnTheirSegmentAtTheInterpolatedPlace) {
    ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
    addStreets();
    struct Case {
        const char* street; // as a client writes it
        const char* zone;
        const char* fullName; // the segment's FULLNAME
        long number;
        const char* name; // in the address found
    };
    const std::vector<Case> cases = {
        {"150 1st St", "59053", "1st St", 150, "1ST"},
        {"175 1st St", "59053", "1st St", 175, "1ST"},
        {"250 Main St", "59053", "Main St", 250, "MAIN"},
        {"150 Merino Ave", "59053", "Merino Ave", 150, "MERINO"},
        {"1050 Birky Rd", "59645", "Birky Rd", 1050, "BIRKY"},
        {"151 Sunset Ln", "", "Sunset Ln", 151, "SUNSET"},
        {"120 main street", "59053", "Main St", 120, "MAIN"},
        // A direction word after a direction is the street's name, with its
        // type or without.
        {"252 SW South St", "", "SW South St", 252, "SW SOUTH"},
        {"252 SW South", "", "SW South St", 252, "SW SOUTH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.street);
        char side = 0;
        double fraction = 0;
        const HostSegment* expected =
            gcExpectedSegment(segments, c.fullName, c.number, side, fraction);
        ASSERT_TRUE(expected);
        hosttest::Answer a = ask(gctest::geocodeRequest("streets", c.street, c.zone));
        ASSERT_EQ(a.status, 200);
        EXPECT_EQ(a.body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                               "version=\"1.1\">\r\n<RESPONSE>\r\n<GEOCODE>\r\n",
                               0),
                  0u)
            << a.body;
        gctest::Answer answer = gctest::readAnswer(a.body);
        ASSERT_FALSE(answer.candidates.empty()) << a.body;
        EXPECT_EQ(answer.count, static_cast<int>(answer.candidates.size()));
        const gctest::Candidate& best = answer.candidates.front();
        EXPECT_EQ(best.featureId, 1);
        EXPECT_GE(best.score, 60) << a.body;
        EXPECT_TRUE(gcHas(best.address, c.name)) << best.address;
        EXPECT_TRUE(gcHas(best.address, std::to_string(c.number))) << best.address;
        ASSERT_TRUE(best.hasPoint);
        // The best point is the expected segment's: on its side at the side
        // offset, at the house number's place in the range, the ends kept
        // free by the end offset.
        const double squeeze = kGcEndOffset / 100.0;
        const auto point = gcPointAlong(*expected, squeeze + (1 - 2 * squeeze) * fraction,
                                        side == 'L' ? kGcSideOffset : -kGcSideOffset);
        EXPECT_NEAR(best.x, point.first, 1e-9) << "record " << expected->record;
        EXPECT_NEAR(best.y, point.second, 1e-9) << "record " << expected->record;
        // Candidates follow falling scores.
        for (std::size_t i = 1; i < answer.candidates.size(); ++i)
            EXPECT_LE(answer.candidates[i].score, answer.candidates[i - 1].score);
    }
}

TEST_F(GeocodeServiceHost, LimitsAndUnknownStreets) {
    ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
    addStreets();
    gctest::Answer one = gctest::readAnswer(
        ask(gctest::geocodeRequest("streets", "150 1st St", "59053", "maxcandidates=\"1\"")).body);
    EXPECT_EQ(one.candidates.size(), 1u);
    EXPECT_EQ(one.count, 1);
    gctest::Answer none = gctest::readAnswer(
        ask(gctest::geocodeRequest("streets", "150 Nowhere Blvd", "59053")).body);
    EXPECT_TRUE(none.candidates.empty());
    EXPECT_EQ(none.count, 0);
    gctest::Answer high = gctest::readAnswer(
        ask(gctest::geocodeRequest("streets", "150 1st St", "59053", "minscore=\"101\"")).body);
    EXPECT_TRUE(high.candidates.empty());
    EXPECT_EQ(high.count, 0);
    // A layer the service does not have.
    hosttest::Answer other = ask(gctest::geocodeRequest("roads", "150 1st St", "59053"));
    EXPECT_TRUE(gcHas(other.body, "<GEOCODE>\r\n<ERROR machine=\"")) << other.body;
}

TEST_F(GeocodeServiceHost, AdministrationAndServiceInformation) {
    ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
    addStreets();
    hosttest::Answer info =
        ask(gctest::velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"), "streets");
    EXPECT_EQ(info.status, 200);
    EXPECT_TRUE(gcHas(info.body, "<SERVICEINFO>\r\n<LAYERINFO name=\"Streets\" id=\"streets\" >"))
        << info.body;
    EXPECT_TRUE(gcHas(info.body, "<GCSTYLE")) << info.body;

    // A change that cannot be built leaves no service of the name.
    hosttest::Answer change = admin(gctest::serviceCommand(
        "CHANGESERVICE", "streets",
        gctest::censusMap(dir.file("idx"),
                          gctest::streetsLayer("streets", "S", "", "no_such_style"))));
    EXPECT_EQ(change.body.rfind("<ERROR code=\"1\" machine=\"", 0), 0u) << change.body;
    hosttest::Answer gone = ask(gctest::geocodeRequest("streets", "150 1st St", "59053"));
    EXPECT_TRUE(gcHas(gone.body, "<ERROR machine=\"")) << gone.body;

    addStreets();
    hosttest::Answer removed =
        admin(gctest::velxml("<ADMIN><REMOVESERVICE name=\"streets\" /></ADMIN>"));
    EXPECT_TRUE(gcHas(removed.body, "<OK />")) << removed.body;
    hosttest::Answer again =
        admin(gctest::velxml("<ADMIN><REMOVESERVICE name=\"streets\" /></ADMIN>"));
    EXPECT_EQ(again.body.rfind("<ERROR code=\"1\"", 0), 0u) << again.body;
}

TEST_F(GeocodeServiceHost, FromTheCommandLine) {
    // The service defined through the command line is kept by the host and
    // replayed when it starts; one request is answered on standard output.
    dir.write("add.xml", gctest::serviceCommand("ADDSERVICE", "streets", streetsMap()));
    hosttest::CliResult added =
        hosttest::runCli({"--config", dir.file("host.xml"), "--admin", dir.file("add.xml")});
    ASSERT_EQ(added.exitCode, 0) << added.out << added.err;
    EXPECT_TRUE(gcHas(added.out, "<OK />")) << added.out;
    dir.write("geocode.xml", gctest::geocodeRequest("streets", "250 Main St", "59053"));
    hosttest::CliResult answered = hosttest::runCli(
        {"--config", dir.file("host.xml"), "--service", "streets", dir.file("geocode.xml")});
    ASSERT_EQ(answered.exitCode, 0) << answered.err;
    gctest::Answer answer = gctest::readAnswer(answered.out);
    ASSERT_FALSE(answer.candidates.empty()) << answered.out << dir.read("kellhost.log");
    EXPECT_TRUE(gcHas(answer.candidates.front().address, "MAIN")) << answered.out;
}

TEST_F(GeocodeServiceHost, ConcurrentRequestsAgree) {
    ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
    addStreets();
    // Addresses with and without a zone, an unknown street and an
    // intersection: each worker's compiled engine serves them in turn, and
    // nothing of one request (its zone, its address) stays for the next.
    const std::vector<std::string> requests = {
        gctest::geocodeRequest("streets", "250 Main St", "59053"),
        gctest::geocodeRequest("streets", "250 Main St", ""),
        gctest::geocodeRequest("streets", "150 1st St", "59053"),
        gctest::geocodeRequest("streets", "1050 Birky Rd", "59645"),
        gctest::geocodeRequest("streets", "150 Nowhere Blvd", "59053"),
        gctest::velxml("<REQUEST><GET_GEOCODE><LAYER id=\"streets\" /><ADDRESS>"
                       "<GCTAG id=\"STREET\" value=\"Main St\" /><GCTAG id=\"CROSSSTREET\" "
                       "value=\"Railroad Ave\" /><GCTAG id=\"ZONE\" value=\"\" /></ADDRESS>"
                       "</GET_GEOCODE></REQUEST>"),
    };
    std::vector<std::string> alone;
    for (const std::string& request : requests)
        alone.push_back(ask(request).body);
    ASSERT_FALSE(gctest::readAnswer(alone[0]).candidates.empty()) << alone[0];
    ASSERT_FALSE(gctest::readAnswer(alone[5]).candidates.empty()) << alone[5];
    EXPECT_NE(alone[0], alone[1]) << "the zone changes the candidates' scores";
    // Both workers of the component, each with its own component object,
    // serve at once; every answer is the one given alone.
    const std::size_t clients = 8, rounds = 3;
    std::vector<std::vector<std::string>> bodies(clients);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            for (std::size_t k = 0; k < rounds * requests.size(); ++k)
                bodies[i].push_back(ask(requests[(i + k) % requests.size()]).body);
        });
    for (std::thread& t : threads)
        t.join();
    for (std::size_t i = 0; i < clients; ++i)
        for (std::size_t k = 0; k < bodies[i].size(); ++k)
            EXPECT_EQ(bodies[i][k], alone[(i + k) % requests.size()]) << "client " << i;
}
