// The extract service as it runs: loaded by the real kellhost from its
// built library, configured by ADDSERVICE, asked over loopback HTTP and on
// the command line, its archives opened with GDAL as an outside reader
// (counts, fields, values and coordinates against the source read by GDAL
// too) and checked with "unzip -t".

#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "ExtractTestKit.h"
#include "HostTestKit.h"

using namespace hosttest;
using extest::OgrLayer;

namespace {

std::string hostAttr(const std::string& body, const std::string& name) {
    const std::string key = " " + name + "=\"";
    size_t at = body.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    std::string v = body.substr(at, body.find('"', at) - at);
    // The attribute as XML text: entities back to characters.
    for (const auto& e : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
        for (size_t p = v.find(e.first); p != std::string::npos; p = v.find(e.first, p))
            v.replace(p, e.first.size(), e.second);
    return v;
}

double hostNumber(const std::string& body, const std::string& name) {
    const std::string v = hostAttr(body, name);
    return v.empty() ? NAN : std::strtod(v.c_str(), nullptr);
}

bool hostHas(const std::string& body, const std::string& text) {
    return body.find(text) != std::string::npos;
}

std::string hostLower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Point layers go out as multipoints (a record of one or more points): a
// multipoint of one point reads as that point.
std::string hostOnePoint(const std::string& wkt) {
    const std::string head = "MULTIPOINT (";
    if (wkt.compare(0, head.size(), head) == 0 && wkt.find(',') == std::string::npos &&
        wkt.find("((") == std::string::npos)
        return "POINT (" + wkt.substr(head.size());
    return wkt;
}

const char* const kWorldEnvelope =
    "<ENVELOPE minx=\"-180\" miny=\"-90\" maxx=\"180\" maxy=\"90\" />";

std::string extractLayer(const std::string& type, const std::string& name, const std::string& id,
                         const std::string& dataset, const std::string& extension) {
    return "<LAYER type=\"featureclass\" name=\"" + name + "\" id=\"" + id + "\">" +
           "<DATASET name=\"" + dataset + "\" type=\"" + type + "\" workspace=\"ne\" />" +
           extension + "</LAYER>";
}

std::string extractParams(const std::string& attributes, const std::string& file) {
    return "<EXTENSION type=\"extract\"><EXTRACTPARAMS " + attributes + ">" +
           (file.empty() ? "" : "<OUTPUTFILE file=\"" + file + "\" />") +
           "</EXTRACTPARAMS></EXTENSION>";
}

class ExtractHost : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(env("KELLHOST").empty()); }
    void TearDown() override { host.stop(); }

    // Starts kellhost with the extract service and its "world" service over
    // the fixtures.
    void start(const std::string& componentExtra = "", const std::string& hostExtra = "",
               bool dynamic = false) {
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
        mkdir(dir.file("output").c_str(), 0750);
        mkdir(dir.file("tmp").c_str(), 0700);
        const std::string temp =
            componentExtra.find("tempdirectory") == std::string::npos
                ? "    <PARAMETER name=\"tempdirectory\" value=\"" + dir.file("tmp") + "\" />\n"
                : "";
        dir.write("host.xml",
                  configText(env("EXSVC_LIBRARY"), 1,
                             "  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n" + hostExtra,
                             temp + componentExtra));
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        Answer added = host.post("/admin", worldService("world", dynamic), {}, host.adminPort());
        ASSERT_TRUE(hostHas(added.body, "<OK")) << added.body;
    }

    std::string worldService(const std::string& name, bool dynamic) {
        return velxml(
            "<ADMIN><ADDSERVICE name=\"" + name + "\"><ZIP path=\"" + dir.file("output") +
            "\" url=\"http://127.0.0.1/output\" />"
            "<CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT><MAP" +
            (dynamic ? " dynamic=\"true\"" : "") + "><PROPERTIES>" + kWorldEnvelope +
            "</PROPERTIES>"
            "<WORKSPACES><SHAPEWORKSPACE name=\"ne\" codepage=\"windows-1252\" directory=\"" +
            extest::fixtures() + "\" /></WORKSPACES>" +
            extractLayer("polygon", "Countries", "countries", "naturalearth_lowres",
                         extractParams("codepage=\"UTF-8\"", "countries")) +
            extractLayer("line", "Rivers", "rivers", "ne_110m_rivers_lake_centerlines", "") +
            extractLayer("point", "Cities", "cities", "naturalearth_cities",
                         extractParams("codepage=\"UTF-8\"", "")) +
            extractLayer("point", "Nulls", "nulls", "NullTest", "") +
            extractLayer("point", "Multi", "multi", "multipoint", "") +
            "</MAP></CONFIG></ADDSERVICE></ADMIN>");
    }

    Answer extract(const std::string& inner, const std::string& attributes = "",
                   const std::string& service = "world") {
        return host.post("/velxml?ServiceName=" + service,
                         velxml("<REQUEST><GET_EXTRACT" + attributes + ">" + inner +
                                "</GET_EXTRACT></REQUEST>"));
    }

    // The layer of the archive named in the answer.
    OgrLayer archived(const std::string& body, const std::string& file) {
        return extest::ogrRead("/vsizip/" + hostAttr(body, "file") + "/" + file);
    }

    OgrLayer source(const std::string& dataset, const std::string& where = "", double minx = 0,
                    double miny = 0, double maxx = 0, double maxy = 0) {
        return extest::ogrRead(extest::fixtures() + "/" + dataset + ".shp", where, minx, miny, maxx,
                               maxy);
    }

    TempDir dir;
    HostProcess host;
};

// Every feature and value of the source is in the extract, in order: field
// names (upper case, as the data source names them), text, numbers (as
// numbers), geometry (exactly).
void expectSameLayer(const OgrLayer& extracted, const OgrLayer& original, const std::string& what) {
    ASSERT_TRUE(extracted.ok) << what << ": " << extracted.error;
    ASSERT_TRUE(original.ok) << what << ": " << original.error;
    ASSERT_EQ(extracted.fields.size(), original.fields.size()) << what;
    ASSERT_EQ(extracted.features.size(), original.features.size()) << what;
    for (size_t f = 0; f < original.fields.size(); ++f)
        EXPECT_EQ(hostLower(extracted.fields[f].name), hostLower(original.fields[f].name)) << what;
    for (size_t i = 0; i < original.features.size(); ++i) {
        const auto& a = extracted.features[i];
        const auto& b = original.features[i];
        EXPECT_EQ(hostOnePoint(a.wkt), b.wkt) << what << " feature " << i;
        for (size_t f = 0; f < original.fields.size(); ++f) {
            EXPECT_EQ(a.set[f], b.set[f]) << what << " feature " << i << " field " << f;
            if (original.fields[f].type == 'S' || original.fields[f].type == 'D')
                EXPECT_EQ(a.text[f], b.text[f]) << what << " feature " << i << " field " << f;
            else
                EXPECT_EQ(std::strtod(a.text[f].c_str(), nullptr),
                          std::strtod(b.text[f].c_str(), nullptr))
                    << what << " feature " << i << " field " << f;
        }
    }
}

TEST_F(ExtractHost, WholeLayersMatchTheSource) {
    start();
    Answer a = extract(std::string("<PROPERTIES>") + kWorldEnvelope + "</PROPERTIES>");
    ASSERT_EQ(a.status, 200);
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    const std::string archive = hostAttr(a.body, "file");
    ASSERT_FALSE(archive.empty()) << a.body;
    EXPECT_EQ(archive.rfind(dir.file("output") + "/world_", 0), 0u) << archive;
    EXPECT_EQ(hostAttr(a.body, "url"),
              "http://127.0.0.1/output/" + archive.substr(archive.rfind('/') + 1));
    EXPECT_EQ(hostNumber(a.body, "minx"), -180.0);
    EXPECT_EQ(hostNumber(a.body, "maxy"), 90.0);

    std::string output;
    EXPECT_EQ(extest::unzipTest(archive, output), 0) << output;
    EXPECT_EQ(
        extest::zipEntries(archive),
        (std::vector<std::string>{
            "cities.cpg",    "cities.dbf",    "cities.prj",    "cities.shp",    "cities.shx",
            "countries.cpg", "countries.dbf", "countries.prj", "countries.shp", "countries.shx",
            "multi.cpg",     "multi.dbf",     "multi.prj",     "multi.shp",     "multi.shx",
            "nulls.cpg",     "nulls.dbf",     "nulls.prj",     "nulls.shp",     "nulls.shx",
            "rivers.cpg",    "rivers.dbf",    "rivers.prj",    "rivers.shp",    "rivers.shx"}));
    // The published file is readable, the private directory gone.
    EXPECT_EQ(extest::permissions(archive) & 0600, 0600);
    EXPECT_TRUE(extest::listDir(dir.file("tmp")).empty());
    // The host serves it under its URL.
    Answer served = host.get("/output/" + archive.substr(archive.rfind('/') + 1));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body.size(), extest::readFile(archive).size());

    expectSameLayer(archived(a.body, "countries.shp"), source("naturalearth_lowres"), "countries");
    expectSameLayer(archived(a.body, "rivers.shp"), source("ne_110m_rivers_lake_centerlines"),
                    "rivers");
    expectSameLayer(archived(a.body, "nulls.shp"), source("NullTest"), "nulls");
    // The countries' names came from a Latin-1 table and went out in UTF-8.
    OgrLayer countries = archived(a.body, "countries.shp");
    ASSERT_TRUE(countries.ok);
    bool ivoire = false;
    for (const auto& f : countries.features)
        ivoire = ivoire || f.text[countries.fieldIndex("NAME")] == "C\xC3\xB4te d'Ivoire";
    EXPECT_TRUE(ivoire);
    // Every shape is a multipoint of the feature's points: cities and the
    // two-point multipoint read as such.
    OgrLayer cities = archived(a.body, "cities.shp");
    OgrLayer citiesSource = source("naturalearth_cities");
    ASSERT_TRUE(cities.ok && citiesSource.ok);
    EXPECT_EQ(cities.geometryType, "Multi Point");
    // The extract holds every city of the file (Funafuti lies on the layer's
    // largest x), each with its name and position as GDAL reads the source.
    EXPECT_EQ(int(cities.features.size()),
              extest::searchCount("naturalearth_cities", -180, -90, 180, 90));
    EXPECT_EQ(cities.features.size(), citiesSource.features.size());
    std::map<std::string, std::pair<double, double>> where;
    for (const auto& f : citiesSource.features)
        where[f.text[0]] = {f.minx, f.miny};
    for (const auto& f : cities.features) {
        ASSERT_EQ(where.count(f.text[0]), 1u) << f.text[0];
        EXPECT_EQ(f.minx, where[f.text[0]].first) << f.text[0];
        EXPECT_EQ(f.miny, where[f.text[0]].second) << f.text[0];
    }
    OgrLayer multi = archived(a.body, "multi.shp");
    OgrLayer multiSource = source("multipoint");
    ASSERT_TRUE(multi.ok && multiSource.ok);
    ASSERT_EQ(multi.features.size(), 1u);
    EXPECT_EQ(multi.features[0].wkt, multiSource.features[0].wkt);
    // The ".prj" is the data's coordinate system, the ".cpg" the code page.
    EXPECT_NE(countries.srsWkt.find("WGS"), std::string::npos) << countries.srsWkt;

    // The ogrinfo program, as a user would look at the archive: the same
    // counts, geometry kinds and extents as of the source files.
    for (const auto& layer : std::vector<std::pair<std::string, std::string>>{
             {"countries", "naturalearth_lowres"},
             {"rivers", "ne_110m_rivers_lake_centerlines"},
             {"nulls", "NullTest"}}) {
        const std::string extracted =
            extest::ogrinfoSummary("/vsizip/" + archive + "/" + layer.first + ".shp");
        const std::string original =
            extest::ogrinfoSummary(extest::fixtures() + "/" + layer.second + ".shp");
        for (const char* line : {"Feature Count: ", "Geometry: ", "Extent: "}) {
            auto take = [line](const std::string& text) {
                const size_t at = text.find(line);
                return at == std::string::npos ? std::string()
                                               : text.substr(at, text.find('\n', at) - at);
            };
            EXPECT_FALSE(take(extracted).empty()) << layer.first << ": " << extracted;
            // Points go out as multipoints of one point.
            if (layer.first == "nulls" && std::string(line) == "Geometry: ")
                EXPECT_EQ(take(extracted), "Geometry: Multi Point");
            else
                EXPECT_EQ(take(extracted), take(original)) << layer.first;
        }
    }
    const std::string summary = extest::ogrinfoSummary("/vsizip/" + archive + "/countries.shp");
    EXPECT_TRUE(hostHas(summary, "Feature Count: 177")) << summary;
}

TEST_F(ExtractHost, SpatialFilterWhereClauseAndFeatureLimit) {
    start();
    // Africa's rectangle: what GDAL selects of the source with the same
    // rectangle (features meeting it) is what the archive holds.
    const double x0 = -20, y0 = -36, x1 = 52, y1 = 38;
    Answer a = extract("<PROPERTIES><ENVELOPE minx=\"-20\" miny=\"-36\" maxx=\"52\" maxy=\"38\" />"
                       "</PROPERTIES>");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    for (const auto& layer : std::vector<std::pair<std::string, std::string>>{
             {"countries.shp", "naturalearth_lowres"},
             {"rivers.shp", "ne_110m_rivers_lake_centerlines"}}) {
        OgrLayer extracted = archived(a.body, layer.first);
        OgrLayer expected = source(layer.second, "", x0, y0, x1, y1);
        expectSameLayer(extracted, expected, layer.first);
        EXPECT_GT(expected.features.size(), 1u);
    }
    OgrLayer cities = archived(a.body, "cities.shp");
    ASSERT_TRUE(cities.ok);
    EXPECT_EQ(cities.features.size(),
              source("naturalearth_cities", "", x0, y0, x1, y1).features.size());

    // A where clause of the request's layer definition, only that layer.
    Answer w = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"countries\">"
                       "<QUERY where=\"continent = 'Africa'\" /></LAYERDEF></LAYERLIST>"
                       "</PROPERTIES>");
    ASSERT_TRUE(hostHas(w.body, "<EXTRACT>")) << w.body;
    EXPECT_EQ(extest::zipEntries(hostAttr(w.body, "file")),
              (std::vector<std::string>{"countries.cpg", "countries.dbf", "countries.prj",
                                        "countries.shp", "countries.shx"}));
    OgrLayer africa = source("naturalearth_lowres", "continent = 'Africa'");
    expectSameLayer(archived(w.body, "countries.shp"), africa, "africa");
    EXPECT_EQ(africa.features.size(), 51u);

    // A feature limit narrows the layer to its first features.
    Answer l = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"cities\">"
                       "<QUERY featurelimit=\"5\" /></LAYERDEF></LAYERLIST></PROPERTIES>");
    ASSERT_TRUE(hostHas(l.body, "<EXTRACT>")) << l.body;
    EXPECT_EQ(archived(l.body, "cities.shp").features.size(), 5u);

    // Clipping cuts the features to the rectangle.
    Answer c = extract("<PROPERTIES><ENVELOPE minx=\"-20\" miny=\"-36\" maxx=\"52\" maxy=\"38\" />"
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"countries\" /></LAYERLIST>"
                       "</PROPERTIES>",
                       " clip=\"true\"");
    OgrLayer clipped = archived(c.body, "countries.shp");
    ASSERT_TRUE(clipped.ok) << c.body;
    EXPECT_GT(clipped.features.size(), 40u);
    for (const auto& f : clipped.features) {
        EXPECT_GE(f.minx, x0 - 1e-9);
        EXPECT_LE(f.maxx, x1 + 1e-9);
        EXPECT_GE(f.miny, y0 - 1e-9);
        EXPECT_LE(f.maxy, y1 + 1e-9);
    }
}

TEST_F(ExtractHost, ProjectedOutput) {
    start();
    Answer a = extract("<PROPERTIES><ENVELOPE minx=\"-20\" miny=\"-36\" maxx=\"52\" maxy=\"38\" />"
                       "<FEATURECOORDSYS id=\"3857\" /><FILTERCOORDSYS id=\"4326\" />"
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"cities\" />"
                       "<LAYERDEF id=\"rivers\" /></LAYERLIST></PROPERTIES>");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    // The answer's envelope is the extent in the features' system.
    double ex = -20, ey = -36;
    ASSERT_TRUE(extest::ogrToWebMercator(ex, ey));
    EXPECT_NEAR(hostNumber(a.body, "minx"), ex, 1.0);
    EXPECT_NEAR(hostNumber(a.body, "miny"), ey, 1.0);
    OgrLayer cities = archived(a.body, "cities.shp");
    OgrLayer expected = source("naturalearth_cities", "", -20, -36, 52, 38);
    ASSERT_TRUE(cities.ok) << cities.error;
    ASSERT_EQ(cities.features.size(), expected.features.size());
    ASSERT_GT(expected.features.size(), 10u);
    for (size_t i = 0; i < expected.features.size(); ++i) {
        double x = expected.features[i].minx, y = expected.features[i].miny;
        ASSERT_TRUE(extest::ogrToWebMercator(x, y));
        EXPECT_NEAR(cities.features[i].minx, x, 1e-3) << expected.features[i].text[0];
        EXPECT_NEAR(cities.features[i].miny, y, 1e-3) << expected.features[i].text[0];
        EXPECT_EQ(cities.features[i].text[0], expected.features[i].text[0]);
    }
    EXPECT_NE(cities.srsWkt.find("Mercator"), std::string::npos) << cities.srsWkt;
    OgrLayer rivers = archived(a.body, "rivers.shp");
    ASSERT_TRUE(rivers.ok);
    EXPECT_NE(rivers.srsWkt.find("Mercator"), std::string::npos);
    for (const auto& f : rivers.features)
        EXPECT_GT(std::fabs(f.maxx - f.minx) + std::fabs(f.maxy - f.miny), 1000.0);
}

TEST_F(ExtractHost, FailuresAnsweredInTheResponse) {
    start("    <PARAMETER name=\"sizelimit\" value=\"2\" />\n");
    // An unknown service: the full error frame.
    Answer u =
        extract(std::string("<PROPERTIES>") + kWorldEnvelope + "</PROPERTIES>", "", "nosuch");
    EXPECT_TRUE(hostHas(u.body, "<ERROR machine=\"")) << u.body;
    EXPECT_TRUE(hostHas(u.body, "processid=\"")) << u.body;
    EXPECT_TRUE(hostHas(u.body, "nosuch")) << u.body;
    // Nothing to extract: the short frame, no archive.
    Answer e =
        extract("<PROPERTIES><ENVELOPE minx=\"-30\" miny=\"-30\" maxx=\"-29\" maxy=\"-29\" />"
                "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"cities\" /></LAYERLIST>"
                "</PROPERTIES>");
    EXPECT_TRUE(hostHas(e.body, "<ERROR>")) << e.body;
    EXPECT_FALSE(hostHas(e.body, "machine=")) << e.body;
    // Above the size limit (2 KB): refused, nothing published.
    Answer s = extract(std::string("<PROPERTIES>") + kWorldEnvelope + "</PROPERTIES>");
    EXPECT_TRUE(hostHas(s.body, "<ERROR>")) << s.body;
    EXPECT_TRUE(hostHas(s.body, "larger")) << s.body;
    // Small enough: answered.
    Answer ok = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                        "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"multi\" /></LAYERLIST>"
                        "</PROPERTIES>");
    EXPECT_TRUE(hostHas(ok.body, "<EXTRACT>")) << ok.body;
    EXPECT_EQ(extest::listDir(dir.file("output")).size(), 1u);
    EXPECT_TRUE(extest::listDir(dir.file("tmp")).empty());
    // A where clause that would escape the layer's condition is refused.
    Answer q = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"multi\">"
                       "<QUERY where=\"1=1) OR (1=1\" /></LAYERDEF></LAYERLIST></PROPERTIES>");
    EXPECT_TRUE(hostHas(q.body, "<ERROR")) << q.body;
    EXPECT_EQ(extest::listDir(dir.file("output")).size(), 1u);
    // A coordinate system that does not exist is an error, not another
    // system.
    Answer c = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<FEATURECOORDSYS id=\"999999\" /></PROPERTIES>");
    EXPECT_TRUE(hostHas(c.body, "<ERROR>")) << c.body;
    // Administration: removing what is not there is OK.
    Answer r = host.post("/admin", velxml("<ADMIN><REMOVESERVICE name=\"ghost\" /></ADMIN>"), {},
                         host.adminPort());
    EXPECT_TRUE(hostHas(r.body, "<OK")) << r.body;
}

TEST_F(ExtractHost, ServiceInformationAndReplacement) {
    start();
    Answer info =
        host.post("/velxml?ServiceName=world", velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"));
    EXPECT_TRUE(hostHas(info.body, "<SERVICEINFO>")) << info.body;
    EXPECT_TRUE(hostHas(info.body, "id=\"countries\"")) << info.body;
    EXPECT_TRUE(hostHas(info.body, "id=\"rivers\"")) << info.body;
    // A second ADDSERVICE of the name replaces the service: only rivers.
    Answer again = host.post(
        "/admin",
        velxml("<ADMIN><ADDSERVICE name=\"world\"><ZIP path=\"" + dir.file("output") +
               "\" url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES>" + kWorldEnvelope +
               "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
               extest::fixtures() + "\" codepage=\"windows-1252\" /></WORKSPACES>" +
               extractLayer("line", "Rivers", "rivers", "ne_110m_rivers_lake_centerlines", "") +
               "</MAP></CONFIG></ADDSERVICE></ADMIN>"),
        {}, host.adminPort());
    ASSERT_TRUE(hostHas(again.body, "<OK")) << again.body;
    Answer a = extract("");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    EXPECT_EQ(extest::zipEntries(hostAttr(a.body, "file")),
              (std::vector<std::string>{"rivers.cpg", "rivers.dbf", "rivers.prj", "rivers.shp",
                                        "rivers.shx"}));
    EXPECT_EQ(hostAttr(a.body, "url").rfind("http://h/o/world_", 0), 0u) << a.body;
}

TEST_F(ExtractHost, OutputNamesAndPaths) {
    start("    <SETTING name=\"AllowResponsePath\" value=\"FALSE\" />\n");
    const std::string layers = std::string("<PROPERTIES>") + kWorldEnvelope +
                               "<OUTPUT name=\"mine.zip\" url=\"http://x/mine.zip\" />"
                               "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"multi\" /></LAYERLIST>"
                               "</PROPERTIES>";
    // Request output names are off by default: the name is not taken, and
    // without the response path only the URL is given.
    Answer a = extract(layers);
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    EXPECT_FALSE(hostHas(a.body, " file=\"")) << a.body;
    EXPECT_TRUE(hostHas(a.body, "url=\"http://127.0.0.1/output/world_")) << a.body;
    EXPECT_FALSE(extest::fileExists(dir.file("output/mine.zip")));
}

TEST_F(ExtractHost, RequestNamedArchivesWhenAllowed) {
    start("    <SETTING name=\"AllowRequestOutput\" value=\"true\" />\n");
    const std::string props =
        std::string("<PROPERTIES>") + kWorldEnvelope +
        "<OUTPUT name=\"mine.dat\" url=\"http://x/dl/mine.dat\" path=\"/etc\" baseurl=\"http://e\" "
        "/>"
        "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"multi\" /></LAYERLIST></PROPERTIES>";
    Answer a = extract(props);
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    // A bare name in the service's directory, with the archive's extension;
    // the request's path and base URL are not taken.
    EXPECT_EQ(hostAttr(a.body, "file"), dir.file("output/mine.zip"));
    EXPECT_EQ(hostAttr(a.body, "url"), "http://x/dl/mine.zip");
    std::string out;
    EXPECT_EQ(extest::unzipTest(dir.file("output/mine.zip"), out), 0) << out;
    // Created exclusively: the same name again is refused, the first kept.
    const std::string first = extest::readFile(dir.file("output/mine.zip"));
    Answer b = extract(props);
    EXPECT_TRUE(hostHas(b.body, "<ERROR>")) << b.body;
    EXPECT_EQ(extest::readFile(dir.file("output/mine.zip")), first);
    // A name that climbs out of the directory is refused by the parser.
    Answer c = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<OUTPUT name=\"../evil.zip\" url=\"http://x/e.zip\" /></PROPERTIES>");
    EXPECT_TRUE(hostHas(c.body, "<ERROR")) << c.body;
    EXPECT_FALSE(extest::fileExists(dir.file("evil.zip")));
}

TEST_F(ExtractHost, FileAndEntryNamesArePlainAndUnique) {
    start();
    // Two layers of one file name, and ids that try to leave the directory.
    Answer added =
        host.post("/admin",
                  velxml("<ADMIN><ADDSERVICE name=\"names\"><ZIP path=\"" + dir.file("output") +
                         "\" url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES>" + kWorldEnvelope +
                         "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                         extest::fixtures() + "\" /></WORKSPACES>" +
                         extractLayer("line", "A", "same", "ne_110m_rivers_lake_centerlines", "") +
                         extractLayer("point", "B", "Same", "multipoint", "") +
                         extractLayer("point", "C", "../../x y&amp;z", "NullTest", "") +
                         extractLayer("point", "D", "..", "multipoint", "") +
                         "</MAP></CONFIG></ADDSERVICE></ADMIN>"),
                  {}, host.adminPort());
    ASSERT_TRUE(hostHas(added.body, "<OK")) << added.body;
    Answer a = extract("", "", "names");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    const std::string archive = hostAttr(a.body, "file");
    std::vector<std::string> entries = extest::zipEntries(archive);
    std::set<std::string> names;
    for (const std::string& e : entries) {
        // Plain base names only: nothing that could leave the directory the
        // archive is unpacked in.
        EXPECT_EQ(e.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "0123456789_.-"),
                  std::string::npos)
            << e;
        EXPECT_NE(e[0], '.') << e;
        EXPECT_EQ(e.find(".."), std::string::npos) << e;
        names.insert(e.substr(0, e.find('.')));
    }
    // One set of files per layer, the second "same" apart from the first.
    EXPECT_EQ(names, (std::set<std::string>{"Same_1", "______x_y_z", "layer", "same"}));
    EXPECT_EQ(entries.size(), 4u * 5);
    std::string out;
    EXPECT_EQ(extest::unzipTest(archive, out), 0) << out;
    EXPECT_EQ(archived(a.body, "same.shp").features.size(), 14u);
    EXPECT_EQ(archived(a.body, "Same_1.shp").features.size(), 1u);
}

TEST_F(ExtractHost, PrivateDirectoryOutsideThePublishedOne) {
    // A temporary directory inside the published directory is refused.
    mkdir(dir.file("output").c_str(), 0750);
    mkdir(dir.file("output/tmp").c_str(), 0700);
    start("    <PARAMETER name=\"tempdirectory\" value=\"" + dir.file("output/tmp") + "\" />\n");
    Answer a = extract("");
    EXPECT_TRUE(hostHas(a.body, "<ERROR>")) << a.body;
    EXPECT_TRUE(extest::listDir(dir.file("output/tmp")).empty());
}

TEST_F(ExtractHost, OldArchivesExpire) {
    start("    <PARAMETER name=\"archivelifetime\" value=\"60\" />\n");
    const std::string multi = std::string("<PROPERTIES>") + kWorldEnvelope +
                              "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"multi\" /></LAYERLIST>"
                              "</PROPERTIES>";
    Answer a = extract(multi);
    const std::string first = hostAttr(a.body, "file");
    ASSERT_TRUE(extest::fileExists(first)) << a.body;
    // Another file of the directory and an archive of another service stay.
    dir.write("output/notes.zip", "mine");
    dir.write("output/other_host_1_2_3_0123456789abcdef.zip", "theirs");
    struct utimbuf old = {time(nullptr) - 3600, time(nullptr) - 3600};
    for (const std::string& f : {first, dir.file("output/notes.zip"),
                                 dir.file("output/other_host_1_2_3_0123456789abcdef.zip")})
        ASSERT_EQ(utime(f.c_str(), &old), 0);
    Answer b = extract(multi);
    const std::string second = hostAttr(b.body, "file");
    ASSERT_TRUE(extest::fileExists(second)) << b.body;
    EXPECT_FALSE(extest::fileExists(first));
    EXPECT_TRUE(extest::fileExists(dir.file("output/notes.zip")));
    EXPECT_TRUE(extest::fileExists(dir.file("output/other_host_1_2_3_0123456789abcdef.zip")));
}

TEST_F(ExtractHost, RequestWorkspaces) {
    // A data root the host reads from; the service is dynamic.
    start("", "  <DATA root=\"" + extest::fixtures() + "\" />\n", true);
    // A layer of the request's own over a workspace under the root.
    const std::string own =
        std::string("<PROPERTIES>") + kWorldEnvelope +
        "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"mine\" /></LAYERLIST></PROPERTIES>"
        "<WORKSPACES><SHAPEWORKSPACE name=\"w2\" directory=\"" +
        extest::fixtures() +
        "\" /></WORKSPACES><LAYER type=\"featureclass\" name=\"Mine\" id=\"mine\">"
        "<DATASET name=\"multipoint\" type=\"point\" workspace=\"w2\" /></LAYER>";
    Answer a = extract(own);
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    EXPECT_EQ(archived(a.body, "mine.shp").features.size(), 1u);
    // Outside the roots: the workspace is not connected, nothing extracted.
    TempDir elsewhere;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        elsewhere.write(std::string("multipoint") + ext,
                        extest::readFile(extest::fixtures() + "/multipoint" + ext));
    std::string outside = own;
    outside.replace(outside.find(extest::fixtures() + "\" />"), extest::fixtures().size(),
                    elsewhere.path());
    Answer b = extract(outside);
    EXPECT_TRUE(hostHas(b.body, "<ERROR>")) << b.body;
}

// The request is logged without the passwords of its workspaces.
TEST_F(ExtractHost, PasswordsNeverReachTheLog) {
    start("", "  <DATA root=\"" + extest::fixtures() + "\" />\n", true);
    Answer a = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"mine\" /></LAYERLIST>"
                       "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"w2\" directory=\"" +
                       extest::fixtures() +
                       "\" PassWord='0therSecret' /></WORKSPACES><LAYER type=\"featureclass\" "
                       "name=\"Mine\" id=\"mine\"><DATASET name=\"multipoint\" type=\"point\" "
                       "workspace=\"w2\" /></LAYER>");
    EXPECT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    host.stop();
    const std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(hostHas(log, "GET_EXTRACT")) << "requests are logged";
    EXPECT_FALSE(hostHas(log, "0therSecret"));
}

TEST_F(ExtractHost, WorkspacesOfARequestToAFixedService) {
    start();
    // The service is not dynamic: the request's workspace and its layer with
    // a dataset of its own are not taken; a layer from a service layer is.
    Answer a = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"mine\" />"
                       "<LAYERDEF id=\"again\" /></LAYERLIST></PROPERTIES>"
                       "<WORKSPACES><SHAPEWORKSPACE name=\"w2\" directory=\"" +
                       extest::fixtures() +
                       "\" /></WORKSPACES>"
                       "<LAYER type=\"featureclass\" name=\"Mine\" id=\"mine\">"
                       "<DATASET name=\"multipoint\" type=\"point\" workspace=\"w2\" /></LAYER>"
                       "<LAYER type=\"featureclass\" name=\"Again\" id=\"again\">"
                       "<DATASET fromlayer=\"multi\" /></LAYER>");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    EXPECT_EQ(extest::zipEntries(hostAttr(a.body, "file")),
              (std::vector<std::string>{"again.cpg", "again.dbf", "again.prj", "again.shp",
                                        "again.shx"}));
}

// Which layers go into the archive: the request's layer list (by id or
// name, letter case ignored; nodefault), the layers' own visibility when the
// list does not name them, and their scale.
TEST_F(ExtractHost, LayerListVisibilityAndScale) {
    start();
    const std::string multi = "<DATASET name=\"multipoint\" type=\"point\" workspace=\"ne\" />";
    Answer added = host.post(
        "/admin",
        velxml("<ADMIN><ADDSERVICE name=\"rules\"><ZIP path=\"" + dir.file("output") +
               "\" url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES>" + kWorldEnvelope +
               "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
               extest::fixtures() + "\" /></WORKSPACES>" +
               "<LAYER type=\"featureclass\" name=\"Shown\" id=\"shown\">" + multi + "</LAYER>" +
               "<LAYER type=\"featureclass\" name=\"Hidden\" id=\"hidden\" visible=\"false\">" +
               multi + "</LAYER>" +
               "<LAYER type=\"featureclass\" name=\"Tiny\" id=\"tiny\" maxscale=\"1:1000\">" +
               multi + "</LAYER></MAP></CONFIG></ADDSERVICE></ADMIN>"),
        {}, host.adminPort());
    ASSERT_TRUE(hostHas(added.body, "<OK")) << added.body;
    struct Case {
        const char* list;            // LAYERLIST of the request ("" none)
        std::set<std::string> files; // base names in the archive; empty: none
    } cases[] = {
        // No list: visibility is not asked, scale is.
        {"", {"shown", "hidden"}},
        // Named invisible; an unnamed layer follows its own visibility.
        {"<LAYERLIST><LAYERDEF id=\"shown\" visible=\"false\" /></LAYERLIST>", {}},
        // A definition by name (any case) shows a layer hidden by itself.
        {"<LAYERLIST><LAYERDEF name=\"HIDDEN\" visible=\"true\" /></LAYERLIST>",
         {"shown", "hidden"}},
        {"<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"Hidden\" /></LAYERLIST>", {"hidden"}},
        // nodefault without a definition is no list at all.
        {"<LAYERLIST nodefault=\"true\" />", {"shown", "hidden"}},
        // Out of scale whatever the list says.
        {"<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"tiny\" /></LAYERLIST>", {}},
    };
    for (const Case& c : cases) {
        Answer a = extract(std::string("<PROPERTIES>") + kWorldEnvelope + c.list + "</PROPERTIES>",
                           "", "rules");
        if (c.files.empty()) {
            // Nothing extracted: the short error frame, and nothing left.
            EXPECT_TRUE(hostHas(a.body, "<ERROR>No layer of the request")) << c.list << a.body;
            EXPECT_FALSE(hostHas(a.body, "<EXTRACT>")) << c.list;
            continue;
        }
        ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << c.list << a.body;
        std::set<std::string> bases;
        for (const std::string& e : extest::zipEntries(hostAttr(a.body, "file")))
            bases.insert(e.substr(0, e.find('.')));
        EXPECT_EQ(bases, c.files) << c.list;
    }
    EXPECT_TRUE(extest::listDir(dir.file("tmp")).empty());
}

// A layer definition whose spatial filters are joined by "or": one search
// per filter, without the request's envelope, into one set of files; a
// feature two filters find is written once.
TEST_F(ExtractHost, FiltersJoinedByOr) {
    start();
    struct Box {
        double minx, miny, maxx, maxy;
    };
    const Box europe{-10, 35, 30, 60}, australia{110, -45, 155, -10}, inside{0, 40, 20, 55};
    auto filter = [](const Box& b) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "<SPATIALFILTER relation=\"area_intersection\"><ENVELOPE minx=\"%g\" "
                      "miny=\"%g\" maxx=\"%g\" maxy=\"%g\" /></SPATIALFILTER>",
                      b.minx, b.miny, b.maxx, b.maxy);
        return std::string(text);
    };
    // The request's envelope holds no city at all.
    Answer a =
        extract("<PROPERTIES><ENVELOPE minx=\"-30\" miny=\"-30\" maxx=\"-29\" maxy=\"-29\" />"
                "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"cities\">"
                "<SPATIALQUERY filteroperator=\"or\">" +
                filter(europe) + filter(australia) + filter(inside) +
                "</SPATIALQUERY></LAYERDEF></LAYERLIST></PROPERTIES>");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    OgrLayer cities = archived(a.body, "cities.shp");
    ASSERT_TRUE(cities.ok) << cities.error;
    std::multiset<std::string> got, expected;
    for (const auto& f : cities.features)
        got.insert(f.text[0]);
    for (const Box& b : {europe, australia})
        for (const auto& f :
             source("naturalearth_cities", "", b.minx, b.miny, b.maxx, b.maxy).features)
            expected.insert(f.text[0]);
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(got, expected);
    std::string out;
    EXPECT_EQ(extest::unzipTest(hostAttr(a.body, "file"), out), 0) << out;
}

// A layer's own query and the request's query for it: the fields asked for
// (the shape always comes with them), and feature limits, of which the
// smaller holds.
TEST_F(ExtractHost, SubfieldsAndFeatureLimits) {
    start();
    Answer added =
        host.post("/admin",
                  velxml("<ADMIN><ADDSERVICE name=\"limits\"><ZIP path=\"" + dir.file("output") +
                         "\" url=\"http://h/o\" /><CONFIG><MAP><PROPERTIES>" + kWorldEnvelope +
                         "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
                         extest::fixtures() + "\" /></WORKSPACES>" +
                         "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\">"
                         "<DATASET name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" />"
                         "<SPATIALQUERY featurelimit=\"10\" /></LAYER>"
                         "</MAP></CONFIG></ADDSERVICE></ADMIN>"),
                  {}, host.adminPort());
    ASSERT_TRUE(hostHas(added.body, "<OK")) << added.body;
    struct Case {
        const char* query;
        size_t count;
    } cases[] = {
        {"", 10}, {"<QUERY featurelimit=\"5\" />", 5}, {"<QUERY featurelimit=\"20\" />", 10}};
    for (const Case& c : cases) {
        Answer a = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                               "<LAYERLIST><LAYERDEF id=\"cities\">" + c.query +
                               "</LAYERDEF></LAYERLIST></PROPERTIES>",
                           "", "limits");
        ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
        EXPECT_EQ(archived(a.body, "cities.shp").features.size(), c.count) << c.query;
    }

    // One field asked for: that field, and every feature with its point.
    Answer n = extract(std::string("<PROPERTIES>") + kWorldEnvelope +
                       "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"rivers\">"
                       "<QUERY subfields=\"name\" /></LAYERDEF></LAYERLIST></PROPERTIES>");
    ASSERT_TRUE(hostHas(n.body, "<EXTRACT>")) << n.body;
    OgrLayer rivers = archived(n.body, "rivers.shp");
    OgrLayer riversSource = source("ne_110m_rivers_lake_centerlines");
    ASSERT_TRUE(rivers.ok) << rivers.error;
    ASSERT_EQ(rivers.fields.size(), 1u);
    EXPECT_EQ(hostLower(rivers.fields[0].name), "name");
    ASSERT_EQ(rivers.features.size(), riversSource.features.size());
    const int name = riversSource.fieldIndex("name");
    ASSERT_GE(name, 0);
    for (size_t i = 0; i < rivers.features.size(); ++i) {
        EXPECT_EQ(rivers.features[i].wkt, riversSource.features[i].wkt) << i;
        EXPECT_EQ(rivers.features[i].text[0], riversSource.features[i].text[size_t(name)]) << i;
    }
}

// A service's separators are the parser's defaults for the requests to it:
// coordinates written with them are read.
TEST_F(ExtractHost, SeparatorsOfTheService) {
    start();
    Answer added = host.post(
        "/admin",
        velxml("<ADMIN><ADDSERVICE name=\"seps\"><ZIP path=\"" + dir.file("output") +
               "\" url=\"http://h/o\" /><CONFIG><ENVIRONMENT><SEPARATORS cs=\",\" ts=\"|\" />"
               "</ENVIRONMENT><MAP><PROPERTIES>" +
               kWorldEnvelope +
               "</PROPERTIES><WORKSPACES><SHAPEWORKSPACE name=\"ne\" directory=\"" +
               extest::fixtures() + "\" /></WORKSPACES>" +
               extractLayer("point", "Cities", "cities", "naturalearth_cities", "") +
               "</MAP></CONFIG></ADDSERVICE></ADMIN>"),
        {}, host.adminPort());
    ASSERT_TRUE(hostHas(added.body, "<OK")) << added.body;
    const std::string europe =
        std::string("<PROPERTIES>") + kWorldEnvelope +
        "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"cities\"><SPATIALQUERY>"
        "<SPATIALFILTER relation=\"area_intersection\"><POLYGON><RING><COORDS>"
        "-10,35|-10,60|30,60|30,35|-10,35</COORDS></RING></POLYGON></SPATIALFILTER>"
        "</SPATIALQUERY></LAYERDEF></LAYERLIST></PROPERTIES>";
    Answer a = extract(europe, "", "seps");
    ASSERT_TRUE(hostHas(a.body, "<EXTRACT>")) << a.body;
    const size_t expected = source("naturalearth_cities", "", -10, 35, 30, 60).features.size();
    EXPECT_GT(expected, 5u);
    EXPECT_EQ(archived(a.body, "cities.shp").features.size(), expected);
    // The same text to a service with the usual separators is not read.
    Answer b = extract(europe, "", "world");
    EXPECT_TRUE(hostHas(b.body, "<ERROR machine=\"")) << b.body;
}

// Service information: the screen of the service's environment, at the dpi
// the request asks for or else the service's own.
TEST_F(ExtractHost, ServiceInformationDpi) {
    start();
    Answer own =
        host.post("/velxml?ServiceName=world", velxml("<REQUEST><GET_SERVICE_INFO /></REQUEST>"));
    EXPECT_TRUE(hostHas(own.body, "<SCREEN dpi=\"96\"")) << own.body;
    Answer asked = host.post("/velxml?ServiceName=world",
                             velxml("<REQUEST><GET_SERVICE_INFO dpi=\"150\" /></REQUEST>"));
    EXPECT_TRUE(hostHas(asked.body, "<SCREEN dpi=\"150\"")) << asked.body;
    EXPECT_TRUE(hostHas(asked.body, "<LAYERINFO")) << asked.body;
}

// What cannot be parsed, and what the service does not answer, get the
// whole error frame with the machine, process and thread.
TEST_F(ExtractHost, RequestsThatAreNotAnswered) {
    start();
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                             "version=\"1.1\">\r\n<RESPONSE>\r\n<ERROR machine=\"";
    const std::string tail = "</ERROR>\r\n</RESPONSE>\r\n</VELXML>\r\n";
    for (const std::string& request :
         {std::string("<VELXML version=\"1.1\"><REQUEST><GET_EXTRACT>"),
          velxml("<REQUEST><GET_IMAGE><PROPERTIES>" + std::string(kWorldEnvelope) +
                 "</PROPERTIES></GET_IMAGE></REQUEST>")}) {
        Answer a = host.post("/velxml?ServiceName=world", request);
        EXPECT_EQ(a.body.rfind(head, 0), 0u) << a.body;
        ASSERT_GE(a.body.size(), tail.size());
        EXPECT_EQ(a.body.substr(a.body.size() - tail.size()), tail) << a.body;
        EXPECT_TRUE(hostHas(a.body, "processid=\"")) << a.body;
        EXPECT_TRUE(hostHas(a.body, "threadid=\"")) << a.body;
    }
    EXPECT_TRUE(extest::listDir(dir.file("output")).empty());
}

TEST_F(ExtractHost, CommandLine) {
    mkdir(dir.file("install").c_str(), 0750);
    mkdir(dir.file("install/bin").c_str(), 0750);
    mkdir(dir.file("output").c_str(), 0750);
    dir.write("host.xml", configText(env("EXSVC_LIBRARY"), 1, "", ""));
    dir.write("add.xml", worldService("world", false));
    CliResult added = runCli({"--config", dir.file("host.xml"), "--admin", dir.file("add.xml")});
    ASSERT_TRUE(hostHas(added.out, "<OK")) << added.out << added.err;
    CliResult r = runCli({"--config", dir.file("host.xml"), "--service", "world", "-"},
                         velxml(std::string("<REQUEST><GET_EXTRACT><PROPERTIES>") + kWorldEnvelope +
                                "<LAYERLIST nodefault=\"true\"><LAYERDEF id=\"rivers\" />"
                                "</LAYERLIST></PROPERTIES></GET_EXTRACT></REQUEST>"));
    ASSERT_TRUE(hostHas(r.out, "<EXTRACT>")) << r.out << r.err;
    expectSameLayer(extest::ogrRead("/vsizip/" + hostAttr(r.out, "file") + "/rivers.shp"),
                    extest::ogrRead(extest::fixtures() + "/ne_110m_rivers_lake_centerlines.shp"),
                    "rivers");
}

} // namespace
