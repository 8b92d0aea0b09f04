// GDAL's ogrinfo program as the outside reader: the same where clauses and
// rectangles asked of the feature service (through the real kellhost, as
// XML and as the binary stream) and of ogrinfo over the same shapefiles
// give the same features, with the same attribute values and the same
// coordinates (ogrinfo prints 15 significant digits).

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "HostTestKit.h"
#include "OfsStreamReader.h"
#include "XmlAnswer.h"

using namespace hosttest;

namespace {

// Both sides start from this directory: the service's workspace is configured with it and
// ogrinfo's path is built on it, so the two read the same shapefiles.
std::string ogrFixtures() {
    return env("ORU_TEST_SOURCE_DIR") + "/tests/fixtures";
}

struct OgrPoint {
    double x = 0, y = 0;
};

// fid is the record number as ogrinfo prints it, counted from zero. The service's #ID# is one
// higher, so the test subtracts 1 before it looks a record up here.
struct OgrFeature {
    long fid = -1;
    std::map<std::string, std::string> fields; // names in upper case; nulls absent
    std::vector<std::vector<OgrPoint>> parts;  // rings, lines or points
};

std::string ogrUpper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The innermost parenthesised coordinate lists of a WKT text; a POINT or
// MULTIPOINT gives one part per point.
std::vector<std::vector<OgrPoint>> ogrWktParts(const std::string& wkt) {
    std::vector<std::vector<OgrPoint>> parts;
    std::size_t at = 0;
    while ((at = wkt.find('(', at)) != std::string::npos) {
        const std::size_t end = wkt.find_first_of("()", at + 1);
        if (end == std::string::npos)
            break;
        // Another opening parenthesis before any closing one means this level only groups, so the
        // scan moves inward. With POLYGON ((0 0,1 0,1 1,0 0)) the first parenthesis is passed over
        // and the second yields one part of four points.
        if (wkt[end] == '(') {
            at = end;
            continue;
        }
        std::vector<OgrPoint> part;
        std::stringstream list(wkt.substr(at + 1, end - at - 1));
        std::string pair;
        while (std::getline(list, pair, ',')) {
            OgrPoint p;
            std::stringstream xy(pair);
            // Only the first two numbers are read, so a third ordinate is ignored, and an entry
            // without two numbers adds no point.
            if (xy >> p.x >> p.y)
                part.push_back(p);
        }
        parts.push_back(part);
        at = end + 1;
    }
    return parts;
}

// ogrinfo's features of one shapefile for a where clause and an optional
// rectangle (its -spat filter).
std::vector<OgrFeature> ogrinfo(const std::string& shapefile, const std::string& where,
                                const std::string& spat, bool& ran) {
    std::string command = "ogrinfo -ro -q -al";
    // The clause stands in double quotes for the shell, so the single quotes around a literal such
    // as 'Africa' reach ogrinfo as part of the clause. A clause with double quotes of its own
    // would not survive this.
    if (!where.empty())
        command += " -where \"" + where + "\"";
    if (!spat.empty())
        command += " -spat " + spat;
    command += " '" + shapefile + "' 2>/dev/null";
    std::vector<OgrFeature> out;
    FILE* pipe = popen(command.c_str(), "r");
    ran = pipe != nullptr;
    if (!pipe)
        return out;
    std::string text;
    std::array<char, 65536> chunk;
    std::size_t n;
    // The output is read to its end before pclose, so ogrinfo can write everything and its exit
    // status speaks for the whole run.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        text.append(chunk.data(), n);
    // popen succeeds as soon as a shell starts, even when ogrinfo is not installed. The exit
    // status tells the difference: a shell that finds no such program ends with 127, and ran
    // becomes false.
    ran = pclose(pipe) == 0;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // A heading such as OGRFeature(naturalearth_lowres):12 opens a new feature; the digits
        // after the last colon are its record number. The indented lines that follow belong to it.
        if (line.rfind("OGRFeature(", 0) == 0) {
            OgrFeature f;
            f.fid = std::atol(line.substr(line.rfind(':') + 1).c_str());
            out.push_back(f);
            continue;
        }
        if (out.empty() || line.rfind("  ", 0) != 0)
            continue;
        const std::string body = line.substr(2);
        const std::size_t type = body.find(" (");
        const std::size_t equals = body.find(") = ");
        // An attribute line reads like "name (String) = Chile": type is 4, equals is 12, and the
        // value starts at 16. The first parenthesis must be the one that opens the type, which
        // keeps geometry text from being taken for an attribute.
        if (type != std::string::npos && equals != std::string::npos && type < equals &&
            body.find('(') == type + 1) {
            const std::string value = body.substr(equals + 4);
            // The test walks only the fields stored here, so an attribute that is null in ogrinfo
            // is not compared with the service's answer.
            if (value != "(null)")
                out.back().fields[ogrUpper(body.substr(0, type))] = value;
            continue;
        }
        if (body.find('(') != std::string::npos)
            out.back().parts = ogrWktParts(body);
    }
    return out;
}

// True when the two lists hold the same parts (in any order) with the same
// points, to the digits ogrinfo prints.
bool ogrSameParts(const std::vector<std::vector<OgrPoint>>& mine,
                  const std::vector<std::vector<OgrPoint>>& printed) {
    if (mine.size() != printed.size())
        return false;
    // The tolerance is 1e-12 for values up to 1 and grows with the printed value beyond that: at
    // 180 it is 1.8e-10, enough for the rounding to 15 digits.
    auto near = [](double a, double b) {
        return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
    };
    // Each printed part can be matched once, so two equal parts on one side need two on the other.
    // Within a part the order of points counts: a ring that starts at another vertex or runs the
    // other way does not match.
    std::vector<bool> used(printed.size(), false);
    for (const auto& part : mine) {
        bool found = false;
        for (std::size_t k = 0; k < printed.size() && !found; ++k) {
            if (used[k] || printed[k].size() != part.size())
                continue;
            bool same = true;
            for (std::size_t i = 0; i < part.size() && same; ++i)
                same = near(part[i].x, printed[k][i].x) && near(part[i].y, printed[k][i].y);
            if (same)
                used[k] = found = true;
        }
        if (!found)
            return false;
    }
    return true;
}

// Works for any point type with x and y members, and keeps the grouping into parts, so the
// answer's geometry can be handed to ogrSameParts.
template <class P>
std::vector<std::vector<OgrPoint>> ogrParts(const std::vector<std::vector<P>>& in) {
    std::vector<std::vector<OgrPoint>> out;
    for (const auto& part : in) {
        out.emplace_back();
        for (const auto& p : part)
            out.back().push_back({p.x, p.y});
    }
    return out;
}

// A multipoint is one part in the answers; ogrinfo prints one list per
// point.
std::vector<std::vector<OgrPoint>> ogrSplitPoints(const std::vector<std::vector<OgrPoint>>& parts) {
    // One part {a, b} becomes two parts {a} and {b}. Without this, ogrSameParts would stop at the
    // differing number of parts.
    std::vector<std::vector<OgrPoint>> out;
    for (const auto& part : parts)
        for (const auto& p : part)
            out.push_back({p});
    return out;
}

// Needed for clauses such as "pop_est > 100000000", whose comparison sign must be escaped inside
// the query's XML. Single quotes pass unchanged because the attribute itself is delimited by
// double quotes. Going character by character keeps the ampersands of inserted entities from being
// escaped again.
std::string ogrXmlAttribute(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

bool ogrSameNumber(const std::string& a, const std::string& b) {
    char* ea = nullptr;
    char* eb = nullptr;
    const double x = std::strtod(a.c_str(), &ea);
    const double y = std::strtod(b.c_str(), &eb);
    // Both texts must be numbers to their last character, so "12 km" never equals "12". The empty
    // check is needed because strtod reads an empty text as 0 and leaves its end pointer on the
    // terminator, as after a complete number.
    if (*ea || *eb || a.empty() || b.empty())
        return false;
    return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y));
}

} // namespace

// Starts a kellhost process for each test in its own temporary directory and adds the service
// "world" over the fixtures. A fatal assertion in SetUp keeps the test body from running, so the
// body may rely on a host that has accepted the service.
class FeatureServiceOgrinfo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(env("KELLHOST").empty());
        ASSERT_FALSE(env("FSSVC_LIBRARY").empty());
        // mkdir creates one level at a time, so the parent comes first. The pair matches the
        // install path in host.xml, which is relative to the directory passed to start.
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
        dir.write("host.xml",
                  "<KELLHOST>\n  <HTTP port=\"0\" />\n  <ADMIN port=\"0\" />\n"
                  "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
                  "  <LOG file=\"kellhost.log\" levels=\"7\" />\n"
                  "  <COMPONENT name=\"FeatureServer\" library=\"" +
                      env("FSSVC_LIBRARY") + "\" workers=\"2\" />\n</KELLHOST>\n");
        ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
        // The layer ids are what the test puts in its LAYER element, and the dataset names are the
        // shapefile names without their extension; the table of cases has to agree with both.
        const std::string service = velxml(
            "<ADMIN><ADDSERVICE name=\"world\"><CONFIG><MAP><PROPERTIES><ENVELOPE minx=\"-180\" "
            "miny=\"-90\" maxx=\"180\" maxy=\"90\" /></PROPERTIES><WORKSPACES><SHAPEWORKSPACE "
            "name=\"ne\" directory=\"" +
            ogrFixtures() +
            "\" /></WORKSPACES>"
            "<LAYER type=\"featureclass\" name=\"Countries\" id=\"countries\"><DATASET "
            "name=\"naturalearth_lowres\" type=\"polygon\" workspace=\"ne\" /></LAYER>"
            "<LAYER type=\"featureclass\" name=\"Cities\" id=\"cities\"><DATASET "
            "name=\"naturalearth_cities\" type=\"point\" workspace=\"ne\" /></LAYER>"
            "<LAYER type=\"featureclass\" name=\"Rivers\" id=\"rivers\"><DATASET "
            "name=\"ne_110m_rivers_lake_centerlines\" type=\"line\" workspace=\"ne\" /></LAYER>"
            "</MAP></CONFIG></ADDSERVICE></ADMIN>");
        Answer added = host.post("/admin", service, {}, host.adminPort());
        ASSERT_NE(added.body.find("<OK />"), std::string::npos) << added.body;
    }

    // Declared before host, so it is destroyed after it: the directory is still there while the
    // host object shuts down.
    TempDir dir;
    HostProcess host;
};

TEST_F(FeatureServiceOgrinfo, TheSameFeaturesAsOgrinfo) {
    // An empty where or spat leaves that filter out on both sides. The third clause depends on AND
    // binding tighter than OR: Chile is not in Europe, yet it must be among the results.
    struct Case {
        const char* layer;
        const char* file;
        const char* where; // the same text for both
        const char* spat;  // ogrinfo's rectangle, as "minx miny maxx maxy"
    } cases[] = {
        {"countries", "naturalearth_lowres", "continent = 'Africa'", ""},
        {"countries", "naturalearth_lowres", "pop_est > 100000000", ""},
        {"countries", "naturalearth_lowres",
         "continent = 'Europe' AND gdp_md_est < 50000 OR name = 'Chile'", ""},
        {"countries", "naturalearth_lowres", "", "0 0 20 20"},
        {"countries", "naturalearth_lowres", "continent = 'Asia'", "60 10 120 60"},
        {"cities", "naturalearth_cities", "", "-10 35 30 60"},
        {"rivers", "ne_110m_rivers_lake_centerlines", "", "-100 20 -60 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " where " + c.where + " spat " + c.spat);
        bool ran = false;
        const std::vector<OgrFeature> reference =
            ogrinfo(ogrFixtures() + "/" + c.file + ".shp", c.where, c.spat, ran);
        ASSERT_TRUE(ran) << "ogrinfo (gdal-bin) must be installed";
        // A case that selects nothing would compare no values or coordinates at all, so every case
        // must match at least one feature.
        ASSERT_FALSE(reference.empty());
        // The pointers lead into reference, which has to stay unchanged for the rest of this pass.
        std::map<long, const OgrFeature*> byRecord;
        for (const OgrFeature& f : reference)
            byRecord[f.fid] = &f;

        std::string query = "<SPATIALQUERY";
        if (*c.where)
            query += " where=\"" + ogrXmlAttribute(c.where) + "\"";
        query += ">";
        if (*c.spat) {
            double r[4];
            std::stringstream(c.spat) >> r[0] >> r[1] >> r[2] >> r[3];
            char envelope[200];
            // %g keeps six significant digits. That is exact for the whole degrees used here, but
            // a corner such as 12.34567 would reach the service as 12.3457 while ogrinfo got the
            // full text.
            std::snprintf(envelope, sizeof envelope,
                          "<SPATIALFILTER relation=\"area_intersection\"><ENVELOPE minx=\"%g\" "
                          "miny=\"%g\" maxx=\"%g\" maxy=\"%g\" /></SPATIALFILTER>",
                          r[0], r[1], r[2], r[3]);
            query += envelope;
        }
        query += "</SPATIALQUERY>";
        const std::string layer = std::string("<LAYER id=\"") + c.layer + "\" />";

        // XML: every feature of ogrinfo, no other, with its values and
        // coordinates.
        Answer a = host.post("/velxml?ServiceName=world",
                             velxml("<REQUEST><GET_FEATURES outputmode=\"newxml\">" + layer +
                                    query + "</GET_FEATURES></REQUEST>"));
        xmlanswer::Answer x = xmlanswer::parse(a.body);
        ASSERT_TRUE(x.wellFormed) << x.error;
        ASSERT_FALSE(x.isError) << x.error;
        EXPECT_EQ(x.count, static_cast<int>(reference.size()));
        std::set<long> seen;
        for (const xmlanswer::Feature& f : x.features) {
            const long record = std::atol(f.fields.at("#ID#").c_str()) - 1;
            seen.insert(record);
            auto it = byRecord.find(record);
            if (it == byRecord.end()) {
                ADD_FAILURE() << "record " << record << " is not one of ogrinfo's";
                continue;
            }
            const OgrFeature& g = *it->second;
            // Walks ogrinfo's attributes, so extra fields in the answer, such as #ID#, do no harm.
            // Numbers may be written differently, "0.50" against "0.5", hence the second
            // comparison by value.
            for (const auto& [name, value] : g.fields) {
                auto mine = f.fields.find(name);
                ASSERT_NE(mine, f.fields.end()) << name;
                EXPECT_TRUE(mine->second == value || ogrSameNumber(mine->second, value))
                    << name << ": " << mine->second << " against " << value;
            }
            ASSERT_EQ(f.geometries.size(), 1u);
            auto parts = ogrParts(f.geometries[0].parts);
            if (f.geometries[0].kind == "MULTIPOINT")
                parts = ogrSplitPoints(parts);
            EXPECT_TRUE(ogrSameParts(parts, g.parts)) << record;
        }
        // Together with the count and the lookup of each record this proves the sets equal: a
        // feature returned twice in place of another would leave seen one short.
        EXPECT_EQ(seen.size(), reference.size());

        // The binary stream: the same records in the same order, with the
        // XML answer's coordinates (its paths and rings are compressed at
        // the finest accuracy, which adds no more than rounding).
        Answer b =
            host.post("/velxml?ServiceName=world", velxml("<REQUEST><GET_FEATURES>" + layer +
                                                          query + "</GET_FEATURES></REQUEST>"));
        ofsread::Stream s;
        std::string problem;
        ASSERT_TRUE(ofsread::decode(b.body, s, problem)) << problem;
        ASSERT_TRUE(s.ended);
        // The loop below uses one index for both answers, so their lengths must agree first.
        ASSERT_EQ(s.features.size(), x.features.size());
        for (std::size_t i = 0; i < s.features.size(); ++i) {
            const long record = static_cast<long>(s.value(i, "#ID#")->integer) - 1;
            EXPECT_EQ(record, std::atol(x.features[i].fields.at("#ID#").c_str()) - 1);
            if (const ofsread::Value* name = s.value(i, "NAME")) {
                EXPECT_EQ(name->text, x.features[i].fields.at("NAME"));
            }
            // Both geometries come from the service, so parts and points are compared index by
            // index, with no reordering and no splitting of multipoints.
            const auto& mine = s.features[i].geometry.parts;
            const auto& theirs = x.features[i].geometries.at(0).parts;
            ASSERT_EQ(mine.size(), theirs.size()) << record;
            for (std::size_t p = 0; p < mine.size(); ++p) {
                ASSERT_EQ(mine[p].size(), theirs[p].size()) << record;
                for (std::size_t k = 0; k < mine[p].size(); ++k) {
                    EXPECT_NEAR(mine[p][k].x, theirs[p][k].x, 1e-9) << record;
                    EXPECT_NEAR(mine[p][k].y, theirs[p][k].y, 1e-9) << record;
                }
            }
        }
    }
}
