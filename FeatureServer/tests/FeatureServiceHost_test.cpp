// The feature service run the way it runs: loaded by the real kellhost from
// its built library, with services defined over Natural Earth shapefiles,
// driven over loopback HTTP and from the host's command line. The answers
// are checked against GDAL reading the same files: the XML answers after
// parsing them, the binary stream with the test's own reader.

#include <algorithm>
#include <cmath>
#include <set>
#include <sys/stat.h>

#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include "GdalReference.h"
#include "HostTestKit.h"
#include "OfsStreamReader.h"
#include "XmlAnswer.h"

using namespace hosttest;

namespace {

// Case-sensitive substring search. It looks at the raw text of an answer, so an expected part must
// be written exactly as the host sends it, quotes included.
bool fsHas(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::string fsFixtures() {
    return env("ORU_TEST_SOURCE_DIR") + "/tests/fixtures";
}

// The full path is for GDAL only. The service gets the fixture directory in SHAPEWORKSPACE and the
// bare name in DATASET, and both ways must lead to the same file for the comparisons to mean
// anything.
std::string fsShapefile(const std::string& name) {
    return fsFixtures() + "/" + name + ".shp";
}

// The layers refer to the workspace "ne", which fsService defines under that name, so the two must
// change together. Requests pick a layer by its lower-case id, and the type has to fit the
// shapefile: polygon, point or line.
const char kLayers[] =
    "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\">"
    "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" /></LAYER>"
    "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
    "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
    "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\">"
    "<DATASET name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" /></LAYER>"
    "<LAYER type=\"featureclass\" name=\"Nulls\" id=\"nulls\">"
    "<DATASET name=\"NullTest\" type=\"point\" workspace=\"ne\" /></LAYER>";

// A service over the fixtures: the four layers and any extra ones.
std::string fsService(const std::string& command, const std::string& name,
                      const std::string& extraLayers = "", const std::string& environment = "",
                      const std::string& mapAttributes = "",
                      const std::string& workspaceAttributes = "") {
    // The command becomes both the opening and the closing tag. The extra texts are pasted in raw:
    // the environment goes before MAP, the extra layers follow the four standard ones, and the two
    // attribute strings come directly after a tag name or a closing quote. An attribute string
    // must therefore begin with a space, as " dynamicfeature=..." does.
    return velxml("<ADMIN><" + command + " name=\"" + name + "\"><CONFIG>" + environment + "<MAP" +
                  mapAttributes +
                  "><PROPERTIES><ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />"
                  "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                  fsFixtures() + "\"" + workspaceAttributes + " /></WORKSPACES>" + kLayers +
                  extraLayers + "</MAP></CONFIG></" + command + "></ADMIN>");
}

// The layer id and the attributes are pasted without escaping, so a caller who wants special
// characters in an id passes them already escaped. The extra text goes before LAYER, which is
// where the password test puts its WORKSPACES.
std::string fsGetFeatures(const std::string& attributes, const std::string& layer,
                          const std::string& query = "<SPATIALQUERY />",
                          const std::string& extra = "") {
    return velxml("<REQUEST><GET_FEATURES " + attributes + ">" + extra + "<LAYER id=\"" + layer +
                  "\" />" + query + "</GET_FEATURES></REQUEST>");
}

// The #ID# of a feature read back; GDAL counts records from 0.
long fsRecord(const std::map<std::string, std::string>& fields) {
    // The service counts records from 1, so "#ID#" of "1" gives index 0. A missing field gives -1,
    // and so does text without a number, since atol reads that as 0. An ASSERT_GE against 0
    // catches both before the result is used as an index.
    auto it = fields.find("#ID#");
    return it == fields.end() ? -1 : std::atol(it->second.c_str()) - 1;
}

// A multiset leaves the order of the parts open but still counts duplicates. Within a part the
// order of the points, the starting point and the exact doubles all matter: a ring that is
// reversed or starts elsewhere is a different element.
std::multiset<std::vector<std::pair<double, double>>>
fsPartSet(const std::vector<std::vector<gdalref::Point>>& parts) {
    std::multiset<std::vector<std::pair<double, double>>> out;
    for (const auto& p : parts) {
        std::vector<std::pair<double, double>> v;
        for (const auto& q : p)
            v.emplace_back(q.x, q.y);
        out.insert(v);
    }
    return out;
}

// Does the same for the point type of an answer, whatever it is, as long as it has x and y. The
// result has the type fsPartSet returns, so the two can be compared directly with EXPECT_EQ.
template <class P>
std::multiset<std::vector<std::pair<double, double>>>
fsPartSetOf(const std::vector<std::vector<P>>& parts) {
    std::multiset<std::vector<std::pair<double, double>>> out;
    for (const auto& p : parts) {
        std::vector<std::pair<double, double>> v;
        for (const auto& q : p)
            v.emplace_back(q.x, q.y);
        out.insert(v);
    }
    return out;
}

// Projects the point onto the line through a and b and clamps the position t to the segment. For
// the point (5,3) and the segment (0,0) to (4,0), t is 20/16 = 1.25, clamped to 1, so the distance
// is measured to (4,0): hypot(1,3), about 3.16. When a and b coincide, t stays 0 and the distance
// is the one to that point, without a division by zero.
double fsSegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The largest distance of a GDAL vertex from the nearest answered line.
template <class P>
double fsWorstVertex(const std::vector<std::vector<gdalref::Point>>& reference,
                     const std::vector<std::vector<P>>& answered) {
    // Measures from the file to the answer: for each file vertex the nearest answered line counts,
    // whichever part it belongs to. If nothing was answered, best stays at 1e300 and any sensible
    // bound fails. An empty reference gives 0.
    double worst = 0;
    for (const auto& part : reference) {
        for (const auto& v : part) {
            double best = 1e300;
            for (const auto& line : answered) {
                // A line of one point has no segment, so the loop below would skip it. Its single
                // point is measured directly instead.
                if (line.size() == 1)
                    best = std::min(best, std::hypot(v.x - line[0].x, v.y - line[0].y));
                for (std::size_t i = 1; i < line.size(); ++i)
                    best = std::min(best, fsSegmentDistance(v.x, v.y, line[i - 1].x, line[i - 1].y,
                                                            line[i].x, line[i].y));
            }
            worst = std::max(worst, best);
        }
    }
    return worst;
}

class FeatureServiceHost : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on the
    // environment, the directories and the four reference tables being there.
    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        ASSERT_FALSE(env("FSSVC_LIBRARY").empty());
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
        // The default configuration. It is read when the host starts, so a test that needs another
        // component name or other parameters writes host.xml again before start().
        writeConfig("FeatureServer", "");
        ASSERT_TRUE(gdalref::read(fsShapefile("naturalearth_lowres"), countries));
        ASSERT_TRUE(gdalref::read(fsShapefile("naturalearth_cities"), cities));
        ASSERT_TRUE(gdalref::read(fsShapefile("ne_110m_rivers_lake_centerlines"), rivers));
        ASSERT_TRUE(gdalref::read(fsShapefile("NullTest"), nulls));
    }
    // The parameters are raw XML placed inside COMPONENT. Both ports are given as 0 and no number
    // is fixed here; the admin port is asked from the running host through host.adminPort(). The
    // relative paths match the directories made in SetUp, and the log name is the one the password
    // test reads back.
    void writeConfig(const std::string& name, const std::string& parameters) {
        dir.write("host.xml",
                  "<KELLHOST>\n"
                  "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"127\" />\n"
                  "  <CAPABILITIES>host &lt;capabilities&gt;</CAPABILITIES>\n"
                  "  <COMPONENT name=\"" +
                      name + "\" library=\"" + env("FSSVC_LIBRARY") + "\" workers=\"2\">\n" +
                      parameters + "  </COMPONENT>\n</KELLHOST>\n");
    }
    bool start() { return host.start(dir.file("host.xml"), dir.path()); }
    // Administration goes to its own port. The body names no component, which is enough while the
    // configuration holds a single one.
    Answer admin(const std::string& body) {
        return host.post("/admin", body, {}, host.adminPort());
    }
    // The service is chosen in the query string, not in the request body. An empty name still
    // sends "ServiceName=" with nothing after it, which the projection test and the "no service"
    // case use.
    Answer ask(const std::string& body, const std::string& service = "world") {
        return host.post("/velxml?ServiceName=" + service, body);
    }
    // ASSERT macros return from the function they stand in, so this helper has to be void, and a
    // failure here ends addWorld itself and not the test that called it. The failure is still
    // recorded.
    void addWorld(const std::string& extraLayers = "") {
        Answer a = admin(fsService("ADDSERVICE", "world", extraLayers));
        ASSERT_EQ(a.status, 200);
        ASSERT_TRUE(fsHas(a.body, "<OK />")) << a.body;
    }
    // Returns a value, so it can only use EXPECT macros: after a bad status or a decoding problem
    // the caller gets whatever was decoded so far. Callers therefore assert the number of features
    // before they index into the stream.
    ofsread::Stream binary(const std::string& body, bool envelopes = false) {
        Answer a = ask(body);
        EXPECT_EQ(a.status, 200);
        ofsread::Stream s;
        std::string problem;
        EXPECT_TRUE(ofsread::decode(a.body, s, problem, envelopes))
            << problem << " in " << a.body.substr(0, 400);
        return s;
    }
    // Status 200 is expected even when the service refuses a request: the error tests go through
    // this helper too and then look at isError and error. What must hold for every answer is that
    // it parses as XML.
    xmlanswer::Answer xml(const std::string& body, const std::string& service = "world") {
        Answer a = ask(body, service);
        EXPECT_EQ(a.status, 200);
        xmlanswer::Answer x = xmlanswer::parse(a.body);
        EXPECT_TRUE(x.wellFormed) << x.error << " in " << a.body.substr(0, 400);
        return x;
    }

    // Members are destroyed in reverse order, so the host object goes before the directory its
    // process works in. Keep dir declared ahead of host.
    TempDir dir;
    HostProcess host;
    // What GDAL reads from the fixtures, in file order: the index into features is the record
    // number counted from 0, which is how the tests find the partner of an answered feature.
    gdalref::Table countries, cities, rivers, nulls;
};

// Every country as XML: the count, the attribute values and every
// coordinate exactly as GDAL reads them from the same file.
TEST_F(FeatureServiceHost, CountriesAsXmlAreTheFile) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    xmlanswer::Answer x = xml(fsGetFeatures("outputmode=\"newxml\"", "countries"));
    // Checked first and fatally, because count has a meaning only if the answer carried one.
    ASSERT_TRUE(x.hasCount);
    EXPECT_EQ(x.count, static_cast<int>(countries.features.size()));
    EXPECT_FALSE(x.hasMore);
    ASSERT_EQ(x.features.size(), countries.features.size());
    for (const xmlanswer::Feature& f : x.features) {
        // Features are paired by their record number and not by their position, so the test does
        // not depend on the order of the answer. The range is checked before indexing.
        const long record = fsRecord(f.fields);
        ASSERT_GE(record, 0);
        ASSERT_LT(record, static_cast<long>(countries.features.size()));
        const gdalref::Feature& g = countries.features[static_cast<std::size_t>(record)];
        for (const char* name : {"NAME", "CONTINENT", "ISO_A3"})
            EXPECT_EQ(f.fields.at(name), g.text.at(name)) << record << " " << name;
        // Compared as numbers and not as text, so the way the service writes a number does not
        // matter, only its value.
        for (const char* name : {"POP_EST", "GDP_MD_EST"})
            EXPECT_DOUBLE_EQ(std::strtod(f.fields.at(name).c_str(), nullptr), g.number.at(name))
                << record << " " << name;
        // A country of several islands is still one geometry; its rings are all in the parts of
        // that one POLYGON.
        ASSERT_EQ(f.geometries.size(), 1u);
        EXPECT_EQ(f.geometries[0].kind, "POLYGON");
        // The same rings with the same coordinates, to the last bit.
        EXPECT_EQ(fsPartSetOf(f.geometries[0].parts), fsPartSet(g.parts)) << g.text.at("NAME");
    }
}

// Asks for the rivers twice with the same accuracy, once as XML and once as the binary stream, and
// measures both against the full vertices of the file. Generalized lines have fewer or moved
// vertices, so distances are checked here and not equal coordinates.
TEST_F(FeatureServiceHost, CoordinatesToTheRequestedAccuracy) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    const double accuracy = 0.01;
    xmlanswer::Answer x = xml(fsGetFeatures("outputmode=\"newxml\" compact=\"true\"", "rivers",
                                            "<SPATIALQUERY accuracy=\"0.01\" />"));
    ASSERT_EQ(x.features.size(), rivers.features.size());
    ofsread::Stream s = binary(fsGetFeatures("", "rivers", "<SPATIALQUERY accuracy=\"0.01\" />"));
    ASSERT_TRUE(s.ended);
    ASSERT_EQ(s.features.size(), rivers.features.size());
    // The stream works in whole steps of the accuracy: 0.01 must give a scale of 100 steps per
    // unit.
    EXPECT_DOUBLE_EQ(s.scale, 1 / accuracy);
    for (std::size_t i = 0; i < x.features.size(); ++i) {
        const long record = fsRecord(x.features[i].fields);
        const gdalref::Feature& g = rivers.features[static_cast<std::size_t>(record)];
        ASSERT_EQ(x.features[i].geometries.size(), 1u);
        const auto& parts = x.features[i].geometries[0].parts;
        // The answered vertices lie on the accuracy's grid, and no vertex of
        // the file is further than the accuracy from the answered line.
        for (const auto& part : parts)
            for (const auto& p : part) {
                // On the grid, the coordinate divided by the accuracy is a whole number: 12.34
                // gives 1234, while 12.345 would give 1234.5 and miss by 0.5. The tolerance only
                // absorbs the rounding of the decimal text and the division.
                EXPECT_NEAR(p.x / accuracy, std::round(p.x / accuracy), 1e-6);
                EXPECT_NEAR(p.y / accuracy, std::round(p.y / accuracy), 1e-6);
            }
        EXPECT_LE(fsWorstVertex(g.parts, parts), accuracy) << record;
        // The binary stream's compressed paths: the same record.
        const ofsread::Feature& b = s.features[i];
        // Rivers are expected to carry tag 2. The other tests expect 1 for cities, 3 for countries
        // and 10 when the geometry is left out.
        EXPECT_EQ(b.geometry.tag, 2);
        // The binary feature was taken by position, so this also requires both answers to list the
        // records in the same order. Without it the next distance could be measured against
        // another river.
        EXPECT_EQ(s.value(i, "#ID#")->integer, record + 1);
        // The bound is wider than for the XML answer: 0.015 degrees here against 0.01 above.
        EXPECT_LE(fsWorstVertex(g.parts, b.geometry.parts), 1.5 * accuracy) << record;
        // There is one flag for each path. With an accuracy no path may use the plain form, which
        // is the form the stream takes when the request gives none.
        for (bool plain : b.geometry.plain)
            EXPECT_FALSE(plain);
    }
}

// A polygon thinner than the query's accuracy but longer is still answered,
// as a flat ring over its whole length; one smaller than the accuracy both
// ways is left out, and at full accuracy both come back as they are.
TEST_F(FeatureServiceHost, ASliverThinnerThanTheAccuracyKeepsItsLength) {
    ASSERT_TRUE(start()) << host.errors();
    // The directory must exist before GDAL creates the shapefile in it, and it is kept apart from
    // the fixtures because the service gets it as a workspace of its own.
    mkdir(dir.file("slivers").c_str(), 0750);
    {
        // The vector driver that writes ".shp" files.
        GDALAllRegister();
        GDALDriverH driver = nullptr;
        // The driver is found by the extension it reports, not by a name, and the search stops at
        // the first match. A driver may report no extension at all, so the pointer is tested
        // before a string is made from it.
        for (int d = 0; d < GDALGetDriverCount() && !driver; ++d) {
            GDALDriverH candidate = GDALGetDriver(d);
            const char* ext = GDALGetMetadataItem(candidate, GDAL_DMD_EXTENSION, nullptr);
            if (ext && std::string(ext) == "shp" &&
                GDALGetMetadataItem(candidate, GDAL_DCAP_VECTOR, nullptr))
                driver = candidate;
        }
        ASSERT_NE(driver, nullptr);
        OGRDataSourceH source =
            OGR_Dr_CreateDataSource(reinterpret_cast<OGRSFDriverH>(driver),
                                    dir.file("slivers/slivers.shp").c_str(), nullptr);
        ASSERT_NE(source, nullptr);
        OGRLayerH layer = OGR_DS_CreateLayer(source, "slivers", nullptr, wkbPolygon, nullptr);
        // With an accuracy of 0.01, the first ring is 10 long but only 0.001 high, so it is thin
        // in one direction; the second is 0.001 both ways. They are written in this order and so
        // become records 1 and 2.
        const char* rings[] = {"POLYGON ((0 0,0 0.001,10 0.001,10 0,0 0))",
                               "POLYGON ((20 20,20 20.001,20.001 20.001,20.001 20,20 20))"};
        for (const char* wkt : rings) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH geometry = nullptr;
            // OGR_G_CreateFromWkt moves the pointer past the text it has read, so it needs a
            // pointer variable it may change. The copy keeps the loop variable as it is.
            char* text = const_cast<char*>(wkt);
            ASSERT_EQ(OGR_G_CreateFromWkt(&text, nullptr, &geometry), OGRERR_NONE);
            // Hands the geometry over to the feature, which frees it in OGR_F_Destroy. Destroying
            // the geometry here as well would free it twice.
            OGR_F_SetGeometryDirectly(feature, geometry);
            ASSERT_EQ(OGR_L_CreateFeature(layer, feature), OGRERR_NONE);
            OGR_F_Destroy(feature);
        }
        // Closing the source writes out what is still buffered. It must come before ADDSERVICE,
        // because the service opens the same files.
        OGR_DS_Destroy(source);
    }
    Answer added = admin(velxml(
        "<ADMIN><ADDSERVICE name=\"slivers\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"0\" "
        "miny=\"0\" maxx=\"30\" maxy=\"30\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE "
        "name=\"s\" directory=\"" +
        dir.file("slivers") +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Slivers\" id=\"slivers\">"
        "<DATASET name=\"slivers\" type=\"polygon\" workspace=\"s\" /></LAYER></MAP></CONFIG>"
        "</ADDSERVICE></ADMIN>"));
    ASSERT_TRUE(fsHas(added.body, "<OK />")) << added.body;
    // At accuracy 0 both records come back and the sliver keeps its height of 0.001. At 0.01 only
    // record 1 is left; its height is a tenth of a grid step, so both long edges fall on one line
    // and the height is 0.
    const struct {
        const char* accuracy;
        std::vector<long> records;
        double sliverHeight;
    } cases[] = {{"0", {1, 2}, 0.001}, {"0.01", {1}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accuracy);
        xmlanswer::Answer x =
            xml(fsGetFeatures("outputmode=\"newxml\"", "slivers",
                              std::string("<SPATIALQUERY accuracy=\"") + c.accuracy + "\" />"),
                "slivers");
        // Fatal, because the loop and the checks below index into the features.
        ASSERT_EQ(x.features.size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i)
            EXPECT_EQ(fsRecord(x.features[i].fields) + 1, c.records[i]);
        // The sliver spans its whole length and its height.
        ASSERT_EQ(x.features[0].geometries.size(), 1u);
        // The bounds start inside out, so the first point sets all four. If the ring came back
        // without points they would stay at 1e300 and the checks on the length would fail.
        double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
        for (const auto& part : x.features[0].geometries[0].parts)
            for (const auto& p : part) {
                minx = std::min(minx, p.x);
                maxx = std::max(maxx, p.x);
                miny = std::min(miny, p.y);
                maxy = std::max(maxy, p.y);
            }
        EXPECT_DOUBLE_EQ(minx, 0);
        EXPECT_DOUBLE_EQ(maxx, 10);
        EXPECT_NEAR(maxy - miny, c.sliverHeight, 1e-12);
    }
}

// The binary stream of every country, city and null-holding row: field
// descriptions, values of every type and nulls, geometry, as GDAL reads the
// same files.
TEST_F(FeatureServiceHost, BinaryStreamsAreTheFile) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    ofsread::Stream s = binary(fsGetFeatures("", "countries"));
    // A stream that answers has status 1; the refused request in ARequestCannotWidenTheLayer gives
    // 2 together with an error text.
    ASSERT_EQ(s.status, 1);
    ASSERT_TRUE(s.ended);
    ASSERT_EQ(s.features.size(), countries.features.size());
    // Types by field name. Reading a name the stream did not describe inserts 0, so a missing
    // field fails the comparisons below rather than crashing.
    std::map<std::string, int> types;
    for (const ofsread::Field& f : s.fields)
        types[f.name] = f.type;
    EXPECT_EQ(types["NAME"], 12);
    EXPECT_EQ(types["#ID#"], -99);
    EXPECT_EQ(types["#SHAPE#"], -98);
    for (std::size_t i = 0; i < s.features.size(); ++i) {
        const long record = static_cast<long>(s.value(i, "#ID#")->integer) - 1;
        ASSERT_GE(record, 0);
        const gdalref::Feature& g = countries.features[static_cast<std::size_t>(record)];
        EXPECT_EQ(s.value(i, "NAME")->text, g.text.at("NAME"));
        EXPECT_EQ(s.value(i, "ISO_A3")->text, g.text.at("ISO_A3"));
        // The stream may carry this number as a real or as an integer, and the decoded value holds
        // it in the matching member. The described type, 8 for a real, tells which one to read.
        const ofsread::Value* pop = s.value(i, "POP_EST");
        EXPECT_DOUBLE_EQ(types["POP_EST"] == 8 ? pop->real : static_cast<double>(pop->integer),
                         g.number.at("POP_EST"));
        EXPECT_EQ(s.features[i].geometry.tag, 3);
        // Without an accuracy the stream carries the coordinates in its
        // plain form: sums of the exact differences.
        EXPECT_LE(fsWorstVertex(g.parts, s.features[i].geometry.parts), 1e-9) << g.text.at("NAME");
    }

    ofsread::Stream c = binary(fsGetFeatures("", "cities"));
    ASSERT_EQ(c.features.size(), cities.features.size());
    for (std::size_t i = 0; i < c.features.size(); ++i) {
        const long record = static_cast<long>(c.value(i, "#ID#")->integer) - 1;
        const gdalref::Feature& g = cities.features[static_cast<std::size_t>(record)];
        // Fatal, since the next lines take the first point of the first part. Points are compared
        // exactly, without the tolerance the polygons get.
        ASSERT_EQ(c.features[i].geometry.tag, 1);
        ASSERT_EQ(c.features[i].geometry.parts[0].size(), 1u);
        EXPECT_EQ(c.features[i].geometry.parts[0][0].x, g.parts[0][0].x);
        EXPECT_EQ(c.features[i].geometry.parts[0][0].y, g.parts[0][0].y);
        EXPECT_EQ(c.value(i, "NAME")->text, g.text.at("NAME"));
    }

    ofsread::Stream n = binary(fsGetFeatures("", "nulls"));
    ASSERT_EQ(n.features.size(), nulls.features.size());
    int nullsSeen = 0;
    for (std::size_t i = 0; i < n.features.size(); ++i) {
        const long record = static_cast<long>(n.value(i, "#ID#")->integer) - 1;
        const gdalref::Feature& g = nulls.features[static_cast<std::size_t>(record)];
        for (const std::string& name : nulls.fieldNames) {
            if (name == "MY_TEXT")
                continue; // a blank text is an empty text here, unset for GDAL
            // The reference holds no text entry for a field that GDAL finds unset, so a missing
            // key means null. The stream must agree in both directions: no null turned into a
            // value and no value turned into a null.
            const bool isNull = g.text.find(name) == g.text.end();
            EXPECT_EQ(n.isNull(i, name), isNull) << record << " " << name;
            nullsSeen += isNull ? 1 : 0;
            // Only fields GDAL reads as numbers have an entry in number; other fields are checked
            // for being null and no further.
            if (!isNull && g.number.count(name)) {
                EXPECT_DOUBLE_EQ(n.value(i, name)->real, g.number.at(name)) << name;
            }
        }
    }
    // Guards the loop above: if the file held no nulls, the comparisons would pass without having
    // tested one.
    EXPECT_GT(nullsSeen, 0);
}

// Sends one request over HTTP and then again through the command line, and requires the same bytes
// from both.
TEST_F(FeatureServiceHost, TheCommandLineAnswersAsHttpDoes) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    const std::string request = fsGetFeatures("featurelimit=\"7\"", "cities");
    Answer overHttp = ask(request);
    // The host is stopped before the command line runs with the same configuration and directory.
    // The service was added only over the admin port of that host, so the command line has to find
    // it in what the host has stored.
    host.stop();
    dir.write("request.xml", request);
    CliResult cli =
        runCli({"--config", dir.file("host.xml"), "--service", "world", dir.file("request.xml")});
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(cli.out, overHttp.body);
    ofsread::Stream s;
    std::string problem;
    // Equal bytes could also be two equal errors. Decoding them and counting the 7 features of the
    // limit shows that the request was really answered.
    ASSERT_TRUE(ofsread::decode(cli.out, s, problem)) << problem;
    EXPECT_EQ(s.features.size(), 7u);
}

// Shows which limit applies when several are given: one on the request, one in its query, one in
// the layer's configuration. Record numbers start at 1, so beginrecord 5 with a limit of 3 gives
// records 5, 6 and 7.
TEST_F(FeatureServiceHost, LimitsAndTheFirstRecord) {
    ASSERT_TRUE(start()) << host.errors();
    // The same cities as the standard layer, but with a limit of 4 in its own configuration. A
    // request for 100 must still stop at 4.
    addWorld("<LAYER type=\"featureclass\" name=\"Few\" id=\"few\">"
             "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
             "<QUERY featurelimit=\"4\" /></LAYER>");
    // The ids are the expected "#ID#" values in order, counted from 1. hasMore is true when the
    // limit cut the answer short, except that a limit of 0 is expected to report false.
    struct Case {
        const char* what;
        std::string request;
        std::vector<long> ids;
        bool hasMore;
    } cases[] = {
        {"limit and begin",
         fsGetFeatures("outputmode=\"newxml\" featurelimit=\"3\" beginrecord=\"5\"", "cities"),
         {5, 6, 7},
         true},
        {"the query's limit wins",
         fsGetFeatures("outputmode=\"newxml\" featurelimit=\"10\"", "cities",
                       "<QUERY featurelimit=\"2\" />"),
         {1, 2},
         true},
        {"the layer's limit",
         fsGetFeatures("outputmode=\"newxml\" featurelimit=\"100\"", "few"),
         {1, 2, 3, 4},
         true},
        {"no features",
         fsGetFeatures("outputmode=\"newxml\" featurelimit=\"0\"", "cities"),
         {},
         false},
    };
    for (const Case& c : cases) {
        xmlanswer::Answer x = xml(c.request);
        ASSERT_EQ(x.features.size(), c.ids.size()) << c.what;
        EXPECT_EQ(x.count, static_cast<int>(c.ids.size())) << c.what;
        EXPECT_EQ(x.hasMore, c.hasMore) << c.what;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(fsRecord(x.features[i].fields) + 1, c.ids[i]) << c.what;
    }
    // The binary stream obeys the same limits.
    ofsread::Stream s = binary(fsGetFeatures("featurelimit=\"3\" beginrecord=\"5\"", "cities"));
    ASSERT_EQ(s.features.size(), 3u);
    EXPECT_EQ(s.value(0, "#ID#")->integer, 5);
}

// A layer whose configuration restricts it (a where clause and a spatial
// filter) cannot be widened by a request: its conditions hold for every
// request, a request's condition that could escape them is refused, and a
// request's filter in another coordinate system does not move the layer's.
TEST_F(FeatureServiceHost, ARequestCannotWidenTheLayer) {
    ASSERT_TRUE(start()) << host.errors();
    // The layer restricts itself in three ways: the continent, an area that ends at 5 degrees
    // north, and the list of fields. The checks below try each of them with a request.
    addWorld("<LAYER type=\"featureclass\" name=\"Africa\" id=\"africa\">"
             "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" />"
             "<SPATIALQUERY where=\"CONTINENT = 'Africa'\" subfields=\"NAME CONTINENT #SHAPE#\">"
             "<SPATIALFILTER relation=\"area_intersection\">"
             "<ENVELOPE minx=\"-20\" miny=\"-40\" maxx=\"55\" maxy=\"5\" /></SPATIALFILTER>"
             "</SPATIALQUERY></LAYER>");
    // The expected names come from GDAL's reading, not from the service. Of the layer's envelope
    // only the northern edge needs testing, as the mainland and Madagascar lie within the other
    // three: a country whose lowest vertex is at -4 belongs, one whose lowest is at 8 does not.
    std::set<std::string> southOfFive;
    for (const gdalref::Feature& g : countries.features) {
        if (g.text.at("CONTINENT") != "Africa")
            continue;
        double miny = 1e9;
        for (const auto& part : g.parts)
            for (const auto& p : part)
                miny = std::min(miny, p.y);
        if (miny < 5)
            southOfFive.insert(g.text.at("NAME"));
    }
    // Runs one query against the restricted layer and returns the names found. It also checks
    // every feature that comes back, so each use of it tests that the continent and the field list
    // still hold, whatever the query asked for.
    auto names = [&](const std::string& query) {
        xmlanswer::Answer x =
            xml(fsGetFeatures("outputmode=\"newxml\" geometry=\"false\"", "africa", query));
        std::set<std::string> out;
        for (const auto& f : x.features) {
            out.insert(f.fields.at("NAME"));
            EXPECT_EQ(f.fields.at("CONTINENT"), "Africa");
            EXPECT_EQ(f.fields.count("POP_EST"), 0u) << "the layer's fields only";
        }
        return out;
    };
    const std::set<std::string> all = names("<SPATIALQUERY />");
    EXPECT_EQ(all, southOfFive);
    EXPECT_EQ(names("<SPATIALQUERY where=\"NAME = 'Kenya'\" />"), std::set<std::string>{"Kenya"});
    // France is in the file but not in the layer. The request's condition is added to the layer's
    // and does not replace it, so nothing is left.
    EXPECT_TRUE(names("<SPATIALQUERY where=\"NAME = 'France'\" />").empty());
    // The request asks for POP_EST, which the layer does not offer. The field is dropped, as the
    // check in the lambda shows, and the same countries are returned.
    EXPECT_TRUE(names("<SPATIALQUERY subfields=\"POP_EST NAME CONTINENT\" />") == all);
    // A filter over the whole world given in metres (Web Mercator) keeps
    // the layer's own area.
    EXPECT_EQ(names("<SPATIALQUERY><FILTERCOORDSYS id=\"3857\" />"
                    "<SPATIALFILTER relation=\"area_intersection\"><ENVELOPE minx=\"-20000000\" "
                    "miny=\"-19000000\" maxx=\"20000000\" maxy=\"19000000\" /></SPATIALFILTER>"
                    "</SPATIALQUERY>"),
              all);
    // A condition that would escape the layer's: refused, in both answers.
    const std::string escape = "<SPATIALQUERY where=\"1=1) OR (1=1\" />";
    // Set in parentheses and joined as text, the condition would read (CONTINENT = 'Africa') AND
    // (1=1) OR (1=1). AND binds tighter than OR, so the last part alone would let every row
    // through. The request has to fail as a whole and not return some of the features.
    xmlanswer::Answer refused = xml(fsGetFeatures("outputmode=\"newxml\"", "africa", escape));
    EXPECT_TRUE(refused.isError);
    EXPECT_TRUE(refused.features.empty());
    ofsread::Stream s = binary(fsGetFeatures("", "africa", escape));
    EXPECT_EQ(s.status, 2);
    EXPECT_FALSE(s.error.empty());
}

// Asks the service to describe itself, with and without the fields of its layers.
TEST_F(FeatureServiceHost, ServiceInformation) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    Answer info = ask(velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"));
    // Parsed here and not through the xml helper, because the checks that follow need the raw text
    // as well.
    xmlanswer::Answer parsed = xmlanswer::parse(info.body);
    EXPECT_TRUE(parsed.wellFormed) << info.body;
    EXPECT_TRUE(fsHas(info.body, "<SERVICEINFO>")) << info.body;
    EXPECT_TRUE(fsHas(info.body, "<ENVIRONMENT>")) << info.body;
    EXPECT_TRUE(fsHas(info.body, "CAPABILITIES")) << info.body;
    for (const char* layer : {"name=\"Countries\"", "name=\"Cities\"", "name=\"Rivers\""})
        EXPECT_TRUE(fsHas(info.body, layer)) << layer;
    EXPECT_TRUE(fsHas(info.body, "POP_EST")) << info.body;
    // The first answer did contain POP_EST, so its absence here comes from the fields attribute.
    Answer noFields = ask(velxml("<REQUEST><GET_SERVICE_INFO fields=\"false\" /></REQUEST>"));
    EXPECT_FALSE(fsHas(noFields.body, "POP_EST")) << noFields.body;
}

// A change whose configuration cannot be read keeps the service that was
// there; administration errors are bare ERROR elements.
TEST_F(FeatureServiceHost, AFailedChangeKeepsTheService) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    // The only fault in this configuration is the dataset, which does not exist. Its one layer is
    // "x", so an answer from "cities" afterwards can only come from the old service.
    const std::string broken = velxml(
        "<ADMIN><CHANGESERVICE name=\"world\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"0\" "
        "miny=\"0\" maxx=\"1\" maxy=\"1\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" "
        "directory=\"" +
        fsFixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"x\" id=\"x\"><DATASET "
        "name=\"no_such_data\" type=\"polygon\" workspace=\"ne\" /></LAYER></MAP></CONFIG>"
        "</CHANGESERVICE></ADMIN>");
    for (const std::string& command :
         {broken, [&] {
              // Makes the same broken command as an ADDSERVICE under a name already in use. Both
              // tags are renamed: 13 is the length of CHANGESERVICE, and the search ends because
              // the replacement does not contain that word.
              std::string add = broken;
              for (std::string::size_type at;
                   (at = add.find("CHANGESERVICE")) != std::string::npos;)
                  add.replace(at, 13, "ADDSERVICE");
              return add;
          }()}) {
        Answer refused = admin(command);
        EXPECT_TRUE(fsHas(refused.body, "<ERROR code=\"1\"")) << refused.body;
        EXPECT_FALSE(fsHas(refused.body, "<RESPONSE>")) << refused.body;
        // Asked after each refusal, so a command that dropped the old service first and failed
        // later would show up here.
        xmlanswer::Answer x =
            xml(fsGetFeatures("outputmode=\"newxml\" featurelimit=\"1\"", "cities"));
        EXPECT_EQ(x.features.size(), 1u) << "the old service answers";
    }
    Answer unknown = admin(velxml("<ADMIN><REMOVESERVICE name=\"ghost\" /></ADMIN>"));
    EXPECT_TRUE(fsHas(unknown.body, "<ERROR code=\"1\"")) << unknown.body;
    EXPECT_TRUE(fsHas(unknown.body, "ghost")) << unknown.body;
    Answer removed = admin(velxml("<ADMIN><REMOVESERVICE name=\"world\" /></ADMIN>"));
    EXPECT_TRUE(fsHas(removed.body, "<OK />")) << removed.body;
    // After the removal the same request must be refused, and the error must name the service that
    // is gone.
    xmlanswer::Answer gone = xml(fsGetFeatures("outputmode=\"newxml\"", "cities"));
    EXPECT_TRUE(gone.isError);
    EXPECT_TRUE(fsHas(gone.error, "world")) << gone.error;
}

// Sends one password in an administration command and another in a request, then looks for both in
// the log.
TEST_F(FeatureServiceHost, PasswordsNeverReachTheLog) {
    ASSERT_TRUE(start()) << host.errors();
    // The empty arguments only lead up to the last one, which adds an attribute to the workspace
    // and so begins with a space.
    Answer a = admin(fsService("ADDSERVICE", "world", "", "", "", " password=\"S3cretPw\""));
    ASSERT_TRUE(fsHas(a.body, "<OK />")) << a.body;
    xml(fsGetFeatures("outputmode=\"newxml\" featurelimit=\"1\"", "cities", "<SPATIALQUERY />",
                      "<WORKSPACES><SHAPEWORKSPACE name=\"x\" directory=\"/tmp\" "
                      "PassWord='0therSecret' /></WORKSPACES>"));
    // The log is read only after the host has stopped, when nothing more will be written to it.
    host.stop();
    const std::string log = dir.read("kellhost.log");
    // Without this check the next two would also pass if the host had logged no requests at all.
    EXPECT_TRUE(fsHas(log, "Request:")) << "requests are logged";
    EXPECT_FALSE(fsHas(log, "S3cretPw"));
    EXPECT_FALSE(fsHas(log, "0therSecret"));
}

// Each case must give an error that is well-formed XML and says what was wrong. None of these
// requests asks for outputmode "newxml", yet the answer is read as XML each time.
TEST_F(FeatureServiceHost, ErrorsAreWellFormedAndEscaped) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    // The expected text is compared after parsing. In the first case the layer id is sent escaped
    // and echoed in the message; it reads as <b>& again only if the service escaped it once more
    // in its answer.
    struct Case {
        const char* what;
        std::string service;
        std::string body;
        std::string expected;
    } cases[] = {
        {"unknown layer", "world", fsGetFeatures("", "&lt;b&gt;&amp;"), "layer <b>&."},
        {"unknown service", "nowhere", fsGetFeatures("", "cities"), "nowhere"},
        {"no service", "", fsGetFeatures("", "cities"), "names no service"},
        {"not served here", "world",
         velxml("<REQUEST><GET_IMAGE><PROPERTIES /></GET_IMAGE></REQUEST>"), "does not answer"},
        {"layer without an id", "world",
         velxml("<REQUEST><GET_FEATURES><LAYER name=\"cities\" /><QUERY /></GET_FEATURES>"
                "</REQUEST>"),
         "no id"},
    };
    for (const Case& c : cases) {
        xmlanswer::Answer x = xml(c.body, c.service);
        EXPECT_TRUE(x.isError) << c.what;
        EXPECT_TRUE(fsHas(x.error, c.expected)) << c.what << ": " << x.error;
    }
}

// Projects shapes from longitude and latitude to Web Mercator and checks the result against the
// formula itself. GET_PROJECT needs no service, so the requests are sent with an empty service
// name.
TEST_F(FeatureServiceHost, Projection) {
    ASSERT_TRUE(start()) << host.errors();
    const double r = 6378137.0, pi = 3.14159265358979323846;
    // The spherical Mercator formula, in metres. A longitude of 10 gives x = 6378137 * 10 * pi /
    // 180, about 1113194.9; a latitude of 0 gives y = 0, as the tangent of pi/4 is 1.
    auto mercator = [&](double lon, double lat) {
        return std::make_pair(r * lon * pi / 180, r * std::log(std::tan(pi / 4 + lat * pi / 360)));
    };
    const std::string request = velxml(
        "<REQUEST><GET_PROJECT><FROMCOORDSYS id=\"4326\" /><TOCOORDSYS id=\"3857\" />"
        "<POLYGON><RING><POINT x=\"10\" y=\"40\" /><POINT x=\"10\" y=\"50\" />"
        "<POINT x=\"20\" y=\"50\" /><POINT x=\"20\" y=\"40\" /><POINT x=\"10\" y=\"40\" /></RING>"
        "</POLYGON><MULTIPOINT><POINT x=\"-75\" y=\"-33\" /></MULTIPOINT></GET_PROJECT>"
        "</REQUEST>");
    xmlanswer::Answer x = xml(request, "");
    // The answer holds one entry for each shape of the request, in the same order: the polygon
    // first, then the multipoint.
    ASSERT_EQ(x.projected.size(), 2u) << x.error;
    ASSERT_EQ(x.projected[0].kind, "POLYGON");
    ASSERT_EQ(x.projected[0].parts.size(), 1u);
    const auto& ring = x.projected[0].parts[0];
    // The applicator may add points along the edges; every point lies on
    // the projected rectangle's outline and its corners are there.
    ASSERT_GE(ring.size(), 5u);
    int corners = 0;
    for (const auto& p : ring) {
        // The inverse of mercator: each answered point is turned back into degrees, where the
        // outline is a plain rectangle from 10 to 20 and from 40 to 50.
        const double lon = p.x * 180 / (pi * r);
        const double lat = (2 * std::atan(std::exp(p.y / r)) - pi / 2) * 180 / pi;
        // One of the coordinates must lie on an edge line. That alone would accept points on the
        // lines beyond the corners, so the four checks below keep both coordinates inside the
        // rectangle.
        EXPECT_TRUE(std::fabs(lon - 10) < 1e-6 || std::fabs(lon - 20) < 1e-6 ||
                    std::fabs(lat - 40) < 1e-6 || std::fabs(lat - 50) < 1e-6)
            << lon << " " << lat;
        EXPECT_GE(lon, 10 - 1e-6);
        EXPECT_LE(lon, 20 + 1e-6);
        EXPECT_GE(lat, 40 - 1e-6);
        EXPECT_LE(lat, 50 + 1e-6);
        // Rounds to whole degrees and projects that position again. The point is counted when it
        // lies within a millimetre of it, as the given corners do.
        auto corner = mercator(std::round(lon), std::round(lat));
        if (std::fabs(p.x - corner.first) < 1e-3 && std::fabs(p.y - corner.second) < 1e-3)
            ++corners;
    }
    // The ring has four corners, but its first point is repeated to close it, so at least five
    // points must count.
    EXPECT_GE(corners, 5);
    auto city = mercator(-75, -33);
    EXPECT_NEAR(x.projected[1].parts[0][0].x, city.first, 1e-3);
    EXPECT_NEAR(x.projected[1].parts[0][0].y, city.second, 1e-3);

    // Envelopes instead, densified to 1 degree first: the edges at 50
    // degrees bulge no further north than their ends in Mercator.
    std::string envelope = request;
    // 13 is the length of "<GET_PROJECT>". The tag is replaced in a copy, so the shapes stay the
    // same as in the first request.
    envelope.replace(envelope.find("<GET_PROJECT>"), 13,
                     "<GET_PROJECT envelope=\"true\" densifytolerance=\"1\">");
    xmlanswer::Answer e = xml(envelope, "");
    ASSERT_EQ(e.projectedEnvelopes.size(), 2u);
    EXPECT_NEAR(e.projectedEnvelopes[0].maxy, mercator(10, 50).second, 1e-3);
    EXPECT_NEAR(e.projectedEnvelopes[0].minx, mercator(10, 50).first, 1e-3);

    // A tolerance that would make millions of points is refused.
    std::string tiny = request;
    // The outline is 40 degrees long, so steps of 0.0000001 would need about 400 million points.
    tiny.replace(tiny.find("<GET_PROJECT>"), 13, "<GET_PROJECT densifytolerance=\"0.0000001\">");
    xmlanswer::Answer refused = xml(tiny, "");
    EXPECT_TRUE(refused.isError);
    EXPECT_TRUE(fsHas(refused.error, "points")) << refused.error;
    // No FROMCOORDSYS.
    std::string noFrom = request;
    // 26 is the length of the whole FROMCOORDSYS element. With it gone, the error must name the
    // missing element.
    noFrom.erase(noFrom.find("<FROMCOORDSYS id=\"4326\" />"), 26);
    xmlanswer::Answer missing = xml(noFrom, "");
    EXPECT_TRUE(missing.isError);
    EXPECT_TRUE(fsHas(missing.error, "FROMCOORDSYS")) << missing.error;
}

// A request may bring its own workspace and layer only where the service allows it. The two
// services differ in the dynamicfeature attribute and in nothing else but their names.
TEST_F(FeatureServiceHost, DynamicLayersAndWorkspaces) {
    ASSERT_TRUE(start()) << host.errors();
    Answer a = admin(fsService("ADDSERVICE", "open", "", "", " dynamicfeature=\"true\""));
    ASSERT_TRUE(fsHas(a.body, "<OK />")) << a.body;
    addWorld();
    // Neither the workspace "mine" nor the layer "brandnew" is known to a service; both are
    // defined in the request itself.
    const std::string ownLayer = velxml(
        "<REQUEST><GET_FEATURES outputmode=\"newxml\" featurelimit=\"2\">"
        "<WORKSPACES><SHAPEWORKSPACE name=\"mine\" directory=\"" +
        fsFixtures() +
        "\" /></WORKSPACES>"
        "<LAYER type=\"featureclass\" id=\"brandnew\">"
        "<DATASET name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"mine\" />"
        "</LAYER><SPATIALQUERY /></GET_FEATURES></REQUEST>");
    xmlanswer::Answer open = xml(ownLayer, "open");
    EXPECT_EQ(open.features.size(), 2u) << open.error;
    // The same request is refused by the service without the attribute, and the error names the
    // layer it does not know.
    xmlanswer::Answer closed = xml(ownLayer, "world");
    EXPECT_TRUE(closed.isError);
    EXPECT_TRUE(fsHas(closed.error, "brandnew")) << closed.error;
    // A layer id differing only in letter case finds the service's layer.
    xmlanswer::Answer upper =
        xml(fsGetFeatures("outputmode=\"newxml\" featurelimit=\"1\"", "CITIES"));
    EXPECT_EQ(upper.features.size(), 1u) << upper.error;
}

// BUFFER changes what a query returns. Alone, it gives the area around the selected features; with
// a TARGETLAYER, it gives the features of that other layer within the area.
TEST_F(FeatureServiceHost, BuffersAroundFeatures) {
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    // The buffer polygon around one country is the one feature.
    xmlanswer::Answer one = xml(fsGetFeatures(
        "outputmode=\"newxml\"", "countries",
        "<SPATIALQUERY where=\"NAME = 'Kenya'\"><BUFFER distance=\"1\" /></SPATIALQUERY>"));
    ASSERT_EQ(one.features.size(), 1u) << one.error;
    EXPECT_EQ(one.count, 1);
    ASSERT_EQ(one.features[0].geometries.size(), 1u);
    EXPECT_EQ(one.features[0].geometries[0].kind, "POLYGON");
    // The cities within that buffer.
    xmlanswer::Answer inside = xml(fsGetFeatures("outputmode=\"newxml\"", "countries",
                                                 "<SPATIALQUERY where=\"NAME = 'Kenya'\"><BUFFER "
                                                 "distance=\"1\"><TARGETLAYER id=\"cities\" />"
                                                 "</BUFFER></SPATIALQUERY>"));
    // The request names the countries layer, but the features come from the target layer, so the
    // names are those of cities. Nairobi lies in Kenya; Paris is far more than 1 degree away and
    // shows that the buffer really selects.
    std::set<std::string> names;
    for (const auto& f : inside.features)
        names.insert(f.fields.at("NAME"));
    EXPECT_TRUE(names.count("Nairobi")) << inside.error;
    EXPECT_FALSE(names.count("Paris"));
}

// A configuration with both service components: each answers its own
// services.
TEST_F(FeatureServiceHost, BesideTheImageService) {
    // Skips before anything is started, so a tree without the image service still passes.
    if (env("MAPSVC_LIBRARY").empty())
        GTEST_SKIP() << "the image service is not built in this tree";
    // Replaces the configuration written in SetUp with one that holds two components. Each loads
    // its own library and has a single worker.
    dir.write("host.xml",
              "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
              "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
              "  <LOG file=\"kellhost.log\" levels=\"3\" />\n"
              "  <COMPONENT name=\"ImageServer\" library=\"" +
                  env("MAPSVC_LIBRARY") +
                  "\" workers=\"1\">\n"
                  "    <PARAMETER name=\"legend\" value=\"" +
                  env("MAPSVC_TESTLEGEND") +
                  "\" />\n  </COMPONENT>\n"
                  "  <COMPONENT name=\"FeatureServer\" library=\"" +
                  env("FSSVC_LIBRARY") + "\" workers=\"1\" />\n</KELLHOST>\n");
    // The IMAGE element of the service below names this directory as the place for its pictures,
    // so it is made before the service is added.
    mkdir(dir.file("images").c_str(), 0750);
    ASSERT_TRUE(start()) << host.errors();
    const std::string image = velxml(
        "<ADMIN><ADDSERVICE name=\"map\"><IMAGE type=\"PNG\" path=\"" + dir.file("images") +
        "\" url=\"http://127.0.0.1/output\" /><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
        "miny=\"-90\" maxx=\"180\" maxy=\"90\" /><IMAGESIZE width=\"200\" height=\"100\" />"
        "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
        fsFixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\">"
        "<DATASET name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" />"
        "<SIMPLERENDERER><SIMPLEPOLYGONSYMBOL fillcolor=\"0,0,255\" /></SIMPLERENDERER></LAYER>"
        "</MAP></CONFIG></ADDSERVICE></ADMIN>");
    // With two components the address has to say which one the command is for. That is why the
    // admin helper, which names none, is not used here.
    Answer addedImage = host.post("/admin?Component=ImageServer", image, {}, host.adminPort());
    ASSERT_TRUE(fsHas(addedImage.body, "<OK />")) << addedImage.body;
    Answer addedFeatures = host.post("/admin?Component=FeatureServer",
                                     fsService("ADDSERVICE", "world"), {}, host.adminPort());
    ASSERT_TRUE(fsHas(addedFeatures.body, "<OK />")) << addedFeatures.body;
    Answer drawn = ask(velxml("<REQUEST><GET_IMAGE><PROPERTIES><IMAGESIZE width=\"100\" "
                              "height=\"50\" /></PROPERTIES></GET_IMAGE></REQUEST>"),
                       "map");
    // The address of the picture is made of the url given in IMAGE and a file name that begins
    // with the service name.
    EXPECT_TRUE(fsHas(drawn.body, "url=\"http://127.0.0.1/output/map_")) << drawn.body;
    xmlanswer::Answer x = xml(fsGetFeatures("outputmode=\"newxml\" featurelimit=\"3\"", "cities"));
    EXPECT_EQ(x.features.size(), 3u) << x.error;
    // Each service belongs to its component.
    Answer wrong = ask(fsGetFeatures("outputmode=\"newxml\"", "cities"), "map");
    EXPECT_TRUE(fsHas(wrong.body, "<ERROR")) << wrong.body;
}

// A component configured as "QueryServer": its own feature limit and
// return-geometry mode.
TEST_F(FeatureServiceHost, QueryServerSettings) {
    // Written over the default configuration before the host starts. The component has another
    // name but loads the same library.
    writeConfig("QueryServer", "    <PARAMETER name=\"returngeometry\" value=\"xmlmode\" />\n"
                               "    <PARAMETER name=\"featurelimit\" value=\"5\" />\n");
    ASSERT_TRUE(start()) << host.errors();
    addWorld();
    // The request sets no limit, so the 5 of the component applies. There are more cities than
    // that, so the answer must say so.
    xmlanswer::Answer x = xml(fsGetFeatures("outputmode=\"newxml\"", "cities"));
    EXPECT_EQ(x.features.size(), 5u);
    EXPECT_TRUE(x.hasMore);
    ASSERT_FALSE(x.features.empty());
    EXPECT_EQ(x.features[0].geometries.size(), 1u) << "the XML answer carries geometry";
    // The same request without outputmode. The limit of 5 still holds, but in this mode the stream
    // brings neither a scale nor any geometry.
    ofsread::Stream s = binary(fsGetFeatures("", "cities"));
    ASSERT_EQ(s.features.size(), 5u);
    EXPECT_FALSE(s.hasScale);
    EXPECT_EQ(s.features[0].geometry.tag, 10) << "the binary stream carries none";
    // The mode is also reported in the service information, where a client can read it.
    Answer info = ask(velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"));
    EXPECT_TRUE(fsHas(info.body, "returngeometry=\"xmlmode\"")) << info.body;
}

} // namespace
