// GET_GEOCODE requests in process over the census streets of Meagher County
// (indexed by the real index builder): what a request reads, the address
// road (the segment, side and position of a found address, the limits of
// the candidate list, the output coordinate system and number format) and
// the intersection road (where two streets share a vertex).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "COruUString.h"
#include "COruVariant.h"
#include "CShpWorkspaceImpl.h"
#include "GCLayer.h"
#include "GCRequest.h"
#include "GCService.h"
#include "GcTestKit.h"
#include "IOruDataset.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureGeometry.h"
#include "IOruPath.h"
#include "IOruPointCollection.h"
#include "IOruPolyline.h"
#include "IOruRow.h"
#include "IVxlDocument.h"
#include "IVxlGetGeocode.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "OruGeometryIds.h"
#include "OruTestText.h"
#include "VxlModelTestKit.h"

namespace {

// The indexes of the census streets, built once for the request tests.
class GcReqIndexes {
  public:
    // The function-local static is built on the first call and then shared by the whole test
    // program, so the costly index build runs once. Tests must treat its directories as read-only;
    // those that alter a style work on copies of their own.
    static GcReqIndexes& get() {
        static GcReqIndexes indexes;
        return indexes;
    }
    std::string indexDir() const { return dir.file("idx"); }
    std::string stylesDir() const { return dir.file("styles"); }
    // A constructor cannot use the fatal assertions, so the outcome is kept here and SetUp of the
    // fixture checks it, printing the log.
    bool ready = false;
    std::string log;

  private:
    GcReqIndexes() {
        // If copying the styles fails, the index build is skipped and the log stays empty.
        ready = gctest::copyStyles(stylesDir()) && gctest::buildIndexes(indexDir(), log);
    }
    gctest::Dir dir;
};

// One street segment of the fixture, read through the shapefile data
// source: its names, ranges and the points of its first part.
struct GcSegment {
    int record = 0;
    std::string name, type, zipl, zipr;
    // -1 means that the field is blank or missing, which keeps it apart from a house number 0.
    long lf = -1, lt = -1, rf = -1, rt = -1;
    std::vector<std::pair<double, double>> points;
};

// Returns the field's text without leading and trailing blanks. A missing field, a null value and
// a value of blanks all give an empty string, so callers cannot tell them apart.
std::string gcReqValue(IOruRow* row, const char* field) {
    int i = row->find(U(field));
    if (i < 0)
        return "";
    TOruRef<COruVariant> v(row->getValue(i));
    if (!v)
        return "";
    std::string s = utf8(v->toString());
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

long gcReqNumber(const std::string& text) {
    return text.empty() ? -1 : std::atol(text.c_str());
}

// Reads the shapefile on the first call and keeps the list for the rest of the run without freeing
// it. The pointers to segments that other helpers hand out depend on the list not changing
// afterwards. If the dataset cannot be opened the list stays empty, which the tests notice through
// their own assertions.
const std::vector<GcSegment>& gcSegments() {
    static std::vector<GcSegment>* segments = nullptr;
    if (segments)
        return *segments;
    segments = new std::vector<GcSegment>;
    TOruRef<CShpWorkspaceImpl> ws(new CShpWorkspaceImpl(U("streets"), U(gctest::fixtures()),
                                                        COruUString(), COruUString(), 1, 0));
    TOruRef<IOruDataset> ds(ws->getDataset(U("meagher_streets")));
    TOruRef<IOruFeatureClass> fc = ds ? oruQuery<IOruFeatureClass>(ds.get(), ORU_IID_FEATURECLASS)
                                      : TOruRef<IOruFeatureClass>();
    // Record numbers start at 1. Rows that cannot be read are skipped, so a segment's index in the
    // list need not be its record number less one.
    for (int r = 1; fc && r <= fc->getRecCount(nullptr); ++r) {
        TOruRef<IOruRow> row(fc->getRecord(static_cast<unsigned long>(r), U("#ALL#")));
        if (!row)
            continue;
        GcSegment s;
        s.record = r;
        s.name = gcReqValue(row.get(), "FENAME");
        s.type = gcReqValue(row.get(), "FETYPE");
        s.zipl = gcReqValue(row.get(), "ZIPL");
        s.zipr = gcReqValue(row.get(), "ZIPR");
        s.lf = gcReqNumber(gcReqValue(row.get(), "LFROMHN"));
        s.lt = gcReqNumber(gcReqValue(row.get(), "LTOHN"));
        s.rf = gcReqNumber(gcReqValue(row.get(), "RFROMHN"));
        s.rt = gcReqNumber(gcReqValue(row.get(), "RTOHN"));
        // Every step from the row to the points may come back null and then hands null on. A
        // segment without usable geometry still enters the list with its names and ranges, but
        // without points.
        TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
        TOruRef<IOruPolyline> line =
            g ? oruQuery<IOruPolyline>(g.get(), ORU_IID_POLYLINE) : TOruRef<IOruPolyline>();
        TOruRef<IOruPath> part(line ? line->getPath(0) : nullptr);
        TOruRef<IOruPointCollection> pts(part ? part->getPoints() : nullptr);
        for (int i = 0; pts && i < pts->getCount(); ++i) {
            double x = 0, y = 0;
            pts->getPoint(i, x, y);
            s.points.emplace_back(x, y);
        }
        segments->push_back(s);
    }
    return *segments;
}

// Where a point lies against a line: the distance to it, the fraction of
// the line's length at the nearest place, and the side (+1 left of the
// direction of digitising, -1 right, 0 on it), all in the plane of the
// coordinates with x scaled by `k`.
struct GcPlace {
    // Larger than any real distance, so the first segment examined is taken. A line of fewer than
    // two points keeps it and thereby fails the distance checks.
    double distance = 1e300, fraction = 0;
    int side = 0;
};

// Projects the point on every segment and keeps the nearest place. The total length has to be
// known first, since the fraction is worked out inside the second loop.
GcPlace gcPlace(const std::vector<std::pair<double, double>>& line, double x, double y,
                double k = 1.0) {
    double total = 0;
    for (size_t i = 1; i < line.size(); ++i)
        total += std::hypot((line[i].first - line[i - 1].first) * k,
                            line[i].second - line[i - 1].second);
    GcPlace best;
    double along = 0;
    for (size_t i = 1; i < line.size(); ++i) {
        double ax = line[i - 1].first * k, ay = line[i - 1].second;
        double bx = line[i].first * k, by = line[i].second;
        double px = x * k, py = y;
        double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
        // Limits the foot of the perpendicular to the segment, so that a point beyond an end is
        // measured to that end. A segment of length 0 uses its start.
        t = std::max(0.0, std::min(1.0, t));
        double qx = ax + t * dx, qy = ay + t * dy;
        double d = std::hypot(px - qx, py - qy);
        // The strict comparison lets the earlier segment win a tie, as happens when the nearest
        // place is a vertex shared by two segments.
        if (d < best.distance) {
            best.distance = d;
            // along is still the length before this segment. On two segments of 10, the middle of
            // the second gives (10 + 0.5 * 10) / 20 = 0.75.
            best.fraction = total > 0 ? (along + t * std::sqrt(len2)) / total : 0;
            // The sign of the cross product gives the side. For a segment running east by 10 and a
            // point 5 north of its start it is 10 * 5 = 50, positive and so left. Below 1e-12 the
            // point counts as on the line, where the sign would be rounding noise.
            double cross = dx * (py - ay) - dy * (px - ax);
            best.side = d < 1e-12 ? 0 : (cross > 0 ? 1 : -1);
        }
        along += std::sqrt(len2);
    }
    return best;
}

class GCRequestTest : public vxltest::VxlModelTest {
  protected:
    void SetUp() override {
        VxlModelTest::SetUp();
        // Stops here if the shared indexes could not be built. The status is new for each test
        // because one of them marks it as interrupted.
        ASSERT_TRUE(GcReqIndexes::get().ready) << GcReqIndexes::get().log;
        status.reset(new gctest::Status);
    }
    void TearDown() override {
        status.reset();
        VxlModelTest::TearDown();
    }
    // A service over the census streets with the layers given (styles from
    // `styles`, by default the copies of the service's own).
    TOruRef<GCService> service(const std::string& layers, const std::string& styles = "") {
        TOruRef<IVxlMap> map(parseMap(gctest::censusMap(GcReqIndexes::get().indexDir(), layers)));
        if (!map)
            return TOruRef<GCService>();
        TOruRef<GCService> s(new GCService(
            controller.get(), U(styles.empty() ? GcReqIndexes::get().stylesDir() : styles)));
        // A service that cannot be read is reported as a test failure with its error text, and an
        // empty reference goes back. The callers still assert on the reference before they use it.
        if (!s->read(map.get())) {
            ADD_FAILURE() << "no service: " << utf8(s->getError());
            return TOruRef<GCService>();
        }
        return s;
    }
    TOruRef<IVxlGetGeocode> parse(const std::string& request) {
        COruString bytes(request.c_str());
        // Only the result 1 means that the text was parsed. Otherwise the parser's message becomes
        // a test failure and the caller gets an empty reference.
        if (parser->parse(bytes) != 1) {
            ADD_FAILURE() << utf8(*parser->getErrorMsg());
            return TOruRef<IVxlGetGeocode>();
        }
        TOruRef<IVxlDocument> doc(parser->getDocument());
        return doc ? oruQuery<IVxlGetGeocode>(doc.get(), 9009) : TOruRef<IVxlGetGeocode>();
    }
    // Runs one request on the service: the GEOCODE body (empty when the
    // request was refused or the road failed), with `error` the request's
    // error text.
    std::string run(GCService* s, const std::string& request, std::string* error = nullptr,
                    const char* language = "en", const char* country = "US") {
        TOruRef<IVxlGetGeocode> r = parse(request);
        if (!r)
            return "";
        // The order is locale, read, then process: read must succeed before process may run. The
        // request object lives for this one call.
        GCRequest req(s, status.get());
        req.setOutputLocale(U(language), U(country), COruUString());
        // A refusal is an expected outcome for some tests, so it gives an empty body without a
        // test failure. A failing process below does add one, which is why a test that wants that
        // failure drives GCRequest itself.
        if (!req.read(r.get())) {
            if (error)
                *error = utf8(req.getError());
            return "";
        }
        TOruRef<gctest::MemoryOutput> out(new gctest::MemoryOutput);
        bool done = req.process(out.get());
        // getError hands its text out once, so it is copied here before the failure message uses
        // it. It can hold a key even when process succeeded, as with a missing match key.
        if (error)
            *error = utf8(req.getError());
        if (!done)
            ADD_FAILURE() << "process failed: " << (error ? *error : "");
        return out->text;
    }
    gctest::Answer geocode(GCService* s, const std::string& street, const std::string& zone,
                           const std::string& attributes = "",
                           const std::string& layer = "streets") {
        return gctest::readAnswer(run(s, gctest::geocodeRequest(layer, street, zone, attributes)));
    }
    TOruRef<gctest::Status> status;
};

// The segments of a street that hold a house number on one side.
std::vector<const GcSegment*> gcHolding(const std::string& name, long number, bool right) {
    // Selects by name, range and parity. The ends may run downwards, hence min and max. A range
    // from 199 to 101 holds 151, since 151 - 199 = -48 is even, but not 150.
    std::vector<const GcSegment*> out;
    for (const GcSegment& s : gcSegments()) {
        long from = right ? s.rf : s.lf, to = right ? s.rt : s.lt;
        if (s.name != name || from < 0 || to < 0)
            continue;
        if (number >= std::min(from, to) && number <= std::max(from, to) &&
            (number - from) % 2 == 0)
            out.push_back(&s);
    }
    return out;
}

TEST_F(GCRequestTest, AnAddressLiesOnItsSegmentSideAndPlace) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    ASSERT_FALSE(gcSegments().empty());
    // Every address on Merino Ave that a segment holds on its right side.
    std::vector<const GcSegment*> holders = gcHolding("MERINO", 150, true);
    // Exactly one holder is required, so there is no doubt which segment the best candidate must
    // lie on.
    ASSERT_EQ(holders.size(), 1u);
    const GcSegment& seg = *holders[0];

    gctest::Answer a = geocode(s.get(), "150 Merino Ave", seg.zipr);
    ASSERT_FALSE(a.candidates.empty());
    EXPECT_EQ(a.count, static_cast<int>(a.candidates.size()));
    const gctest::Candidate& best = a.candidates[0];
    EXPECT_EQ(best.featureId, 1);
    EXPECT_EQ(best.score, 100);
    EXPECT_EQ(best.address, "150 MERINO AVE " + seg.zipr);
    ASSERT_TRUE(best.hasPoint);
    // Without scaling, distance and fraction are taken in plain degrees, which is enough to show
    // that the point lies on the line.
    GcPlace place = gcPlace(seg.points, best.x, best.y);
    EXPECT_LT(place.distance, 1e-9) << "without a side offset the point is on the segment";
    // The place in the range becomes the place on the line: in a range from 100 to 198 the number
    // 150 would lie at 50/98, about 0.51. With a range that runs downwards both differences are
    // negative and the quotient is still positive.
    double expected = double(150 - seg.rf) / double(seg.rt - seg.rf);
    EXPECT_NEAR(place.fraction, expected, 0.02)
        << "interpolated between the ends of the range, along the line";
    for (const gctest::Candidate& c : a.candidates)
        EXPECT_GE(c.score, 60);

    // The same address with a side offset lies off the line, on its side.
    TOruRef<GCService> offset = service(gctest::streetsLayer(
        "streets", "Streets", " sideoffset=\"20\" sideoffsetunits=\"meters\""));
    ASSERT_TRUE(offset);
    gctest::Answer right = geocode(offset.get(), "150 Merino Ave", seg.zipr);
    ASSERT_FALSE(right.candidates.empty());
    // The cosine of the latitude, with 57.29... degrees to a radian. It shortens the x differences
    // so that a degree east counts as much ground as a degree north; without it neither the side
    // offset nor its direction could be measured properly.
    double k = std::cos(seg.points[0].second / 57.295779513082);
    GcPlace r = gcPlace(seg.points, right.candidates[0].x, right.candidates[0].y, k);
    EXPECT_EQ(r.side, -1) << "an even number lies on the right of this segment";
    // A degree of latitude is taken as 111319.49 metres, so the 20 metres are about 0.00018
    // degrees. The tolerance is one metre.
    EXPECT_NEAR(r.distance * 111319.49, 20.0, 1.0);

    // An odd number on the left side of a segment that holds it there.
    std::vector<const GcSegment*> left = gcHolding("MERINO", 151, false);
    ASSERT_EQ(left.size(), 1u);
    gctest::Answer l = geocode(offset.get(), "151 Merino Ave", left[0]->zipl);
    ASSERT_FALSE(l.candidates.empty());
    GcPlace lp = gcPlace(left[0]->points, l.candidates[0].x, l.candidates[0].y, k);
    // The odd number lies on the other side of the street, so the same offset must now lead to the
    // left of the line's direction.
    EXPECT_EQ(lp.side, 1);
    EXPECT_NEAR(lp.distance * 111319.49, 20.0, 1.0);
}

TEST_F(GCRequestTest, TheCandidateListKeepsToItsLimits) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    // A maximum of 0 or less acts as 1 and not as no limit. A minimum score of 101 is above the
    // full score of 100 and leaves nothing. Where exactly is not fixed, only the upper bound is
    // checked.
    const struct {
        const char* attributes;
        int most;    // -1: no bound beyond the default
        int exactly; // -1: not fixed
        int minScore;
    } rows[] = {
        {"", 5, -1, 60},
        {"maxcandidates=\"0\"", 1, 1, 60},
        {"maxcandidates=\"-3\"", 1, 1, 60},
        {"maxcandidates=\"2\" minscore=\"0\"", 2, 2, 0},
        {"minscore=\"101\"", 0, 0, 101},
        {"maxcandidates=\"50\" minscore=\"0\"", 50, -1, 0},
    };
    for (const auto& r : rows) {
        gctest::Answer a = geocode(s.get(), "150 Main St", "59053", r.attributes);
        // The count written in the answer must agree with the candidates that follow it, whatever
        // limit applied.
        EXPECT_EQ(a.count, static_cast<int>(a.candidates.size())) << r.attributes;
        EXPECT_LE(static_cast<int>(a.candidates.size()), r.most) << r.attributes;
        if (r.exactly >= 0) {
            EXPECT_EQ(static_cast<int>(a.candidates.size()), r.exactly) << r.attributes;
        }
        // One above the full score, so the first candidate passes the comparison. From then on
        // each score may equal the one before but not exceed it, and the feature ids number the
        // candidates from 1 in that order.
        int previous = 101;
        for (size_t i = 0; i < a.candidates.size(); ++i) {
            EXPECT_EQ(a.candidates[i].featureId, static_cast<int>(i) + 1);
            EXPECT_GE(a.candidates[i].score, r.minScore) << r.attributes;
            EXPECT_LE(a.candidates[i].score, previous) << "ranked by falling score";
            previous = a.candidates[i].score;
        }
    }
    // With no minimum more than the default five come back.
    gctest::Answer all =
        geocode(s.get(), "150 Main St", "59053", "maxcandidates=\"50\" minscore=\"0\"");
    EXPECT_GT(all.candidates.size(), 5u);
}

TEST_F(GCRequestTest, NothingFoundAnswersACountOfZero) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    std::string error;
    // A street that no index key sounds like.
    gctest::Answer a = gctest::readAnswer(
        run(s.get(), gctest::geocodeRequest("streets", "12 Zyxwvu Qqq", "59053"), &error));
    EXPECT_EQ(a.count, 0);
    EXPECT_TRUE(a.candidates.empty());
    // The house number is a required match key: without it nothing is searched.
    messages->clear();
    a = gctest::readAnswer(
        run(s.get(), gctest::geocodeRequest("streets", "Merino Ave", "59053"), &error));
    // A missing match key is no failed request: process succeeds and writes a count of 0, while
    // the reason is found in the log and in the request's error.
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(messages->count("msgMATCHKEYMISSING"), 1);
    EXPECT_EQ(error, "msgMATCHKEYMISSING");
}

TEST_F(GCRequestTest, ReadingTakesLayerAddressAndSensitivity) {
    // The first layer has an id and a sensitivity of 70. The second has an empty id and can only
    // be reached by its name, and its 120 lies above 100.
    TOruRef<GCService> s =
        service(gctest::streetsLayer("streets", "Streets", " spellingsensitivity=\"70\"") +
                gctest::streetsLayer("", "NoId", " spellingsensitivity=\"120\""));
    ASSERT_TRUE(s);
    const struct {
        std::string layer;
        std::string attributes;
        double spelling;
    } rows[] = {
        {"<LAYER id=\"streets\" />", "spellingsensitivity=\"90\"", 810},
        {"<LAYER id=\"STREETS\" />", "spellingsensitivity=\"50\"", 630},
        {"<LAYER id=\"streets\" />", "spellingsensitivity=\"150\"", 720},
        {"<LAYER id=\"streets\" />", "", 630},
        {"<LAYER name=\"noid\" />", "", 720},
        {"<LAYER name=\"noid\" />", "spellingsensitivity=\"95\"", 855},
        {"<LAYER id=\"streets\" name=\"noid\" />", "", 630},
    };
    for (const auto& r : rows) {
        // ZONE is present but empty, which is accepted; leaving the tag out is what gets a request
        // refused below.
        TOruRef<IVxlGetGeocode> q = parse(gctest::velxml(
            "<REQUEST><GET_GEOCODE " + r.attributes + ">" + r.layer +
            "<ADDRESS><GCTAG id=\"STREET\" value=\"1 Main\" /><GCTAG id=\"ZONE\" value=\"\" />"
            "</ADDRESS></GET_GEOCODE></REQUEST>"));
        ASSERT_TRUE(q);
        GCRequest req(s.get(), status.get());
        ASSERT_TRUE(req.read(q.get())) << r.layer << r.attributes;
        // The remaining checks are the same for each row: the defaults of 5 candidates and score
        // 60, and no intersection because there is no CROSSSTREET tag.
        EXPECT_EQ(req.getSpellingValue(), r.spelling) << r.layer << r.attributes;
        EXPECT_EQ(req.getMaxCandidates(), 5);
        EXPECT_EQ(req.getMinScore(), 60);
        EXPECT_FALSE(req.isIntersection());
    }

    // The first body names a layer the service does not have. The second has a known layer but
    // lacks the ZONE tag, which makes the address incomplete.
    const struct {
        std::string body;
        std::string error;
    } refused[] = {
        {"<LAYER id=\"other\" /><ADDRESS><GCTAG id=\"STREET\" value=\"1 Main\" /></ADDRESS>",
         "msgNOLAYER"},
        {"<LAYER id=\"streets\" /><ADDRESS><GCTAG id=\"STREET\" value=\"1 Main\" /></ADDRESS>",
         "msgINCADDR"},
    };
    for (const auto& r : refused) {
        TOruRef<IVxlGetGeocode> q =
            parse(gctest::velxml("<REQUEST><GET_GEOCODE>" + r.body + "</GET_GEOCODE></REQUEST>"));
        ASSERT_TRUE(q);
        GCRequest req(s.get(), status.get());
        EXPECT_FALSE(req.read(q.get())) << r.body;
        EXPECT_EQ(utf8(req.getError()), r.error);
        // Reading the error clears it, so a caller that needs the text twice must keep a copy.
        EXPECT_EQ(utf8(req.getError()), "") << "handed out once";
    }
}

TEST_F(GCRequestTest, PointsInTheOutputSystemAndLocale) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    // The position in the layer's own system, which the other answers are measured against.
    gctest::Answer plain = geocode(s.get(), "150 Merino Ave", "59053");
    ASSERT_FALSE(plain.candidates.empty());
    const double lon = plain.candidates[0].x, lat = plain.candidates[0].y;

    // Web Mercator: the same place in metres.
    gctest::Answer merc = gctest::readAnswer(
        run(s.get(), gctest::velxml("<REQUEST><GET_GEOCODE><LAYER id=\"streets\" />"
                                    "<FEATURECOORDSYS id=\"3857\" /><ADDRESS>"
                                    "<GCTAG id=\"STREET\" value=\"150 Merino Ave\" />"
                                    "<GCTAG id=\"ZONE\" value=\"59053\" /></ADDRESS>"
                                    "</GET_GEOCODE></REQUEST>")));
    ASSERT_FALSE(merc.candidates.empty());
    // The spherical Mercator formulas: x is the longitude in radians times the radius, and y is
    // the radius times the logarithm of tan(pi/4 + lat/2). One metre is allowed for rounding.
    const double r = 6378137.0, d2r = 3.14159265358979323846 / 180.0;
    EXPECT_NEAR(merc.candidates[0].x, lon * d2r * r, 1.0);
    EXPECT_NEAR(merc.candidates[0].y,
                std::log(std::tan(3.14159265358979323846 / 4 + lat * d2r / 2)) * r, 1.0);

    // A coordinate system that cannot be read leaves the layer's own.
    gctest::Answer bad = gctest::readAnswer(
        run(s.get(), gctest::velxml("<REQUEST><GET_GEOCODE><LAYER id=\"streets\" />"
                                    "<FEATURECOORDSYS id=\"999999\" /><ADDRESS>"
                                    "<GCTAG id=\"STREET\" value=\"150 Merino Ave\" />"
                                    "<GCTAG id=\"ZONE\" value=\"59053\" /></ADDRESS>"
                                    "</GET_GEOCODE></REQUEST>")));
    ASSERT_FALSE(bad.candidates.empty());
    // Compared exactly, since the point must pass through unchanged. The unreadable system does
    // not get the request refused.
    EXPECT_EQ(bad.candidates[0].x, lon);

    // A decimal comma, never a grouping, at most 15 fraction digits.
    std::string body = run(s.get(), gctest::geocodeRequest("streets", "150 Merino Ave", "59053"),
                           nullptr, "de", "DE");
    size_t at = body.find("<POINT x=\"");
    ASSERT_NE(at, std::string::npos);
    // 10 is the length of the text searched for, so this cuts out what stands between the quotes
    // of the x attribute.
    std::string x = body.substr(at + 10, body.find('"', at + 10) - at - 10);
    EXPECT_NE(x.find(','), std::string::npos) << x;
    EXPECT_EQ(x.find('.'), std::string::npos) << x;
    // What follows the comma is the size less the comma's position less one: for a text such as
    // 12,345 that is 6 - 2 - 1 = 3 digits.
    EXPECT_LE(x.size() - x.find(',') - 1, 15u) << x;
}

TEST(GCRequestText, LeftAndRightTwins) {
    // Only the start of the id is looked at, and its case matters: leftZip has no twin, while
    // Righteous has one although it is not a side at all.
    const struct {
        const char* id;
        bool twin;
        const char* other;
    } rows[] = {{"LeftZip", true, "RightZip"}, {"RightFromAddress", true, "LeftFromAddress"},
                {"Left", true, "Right"},       {"leftZip", false, ""},
                {"StreetName", false, ""},     {"Righteous", true, "Lefteous"}};
    for (const auto& r : rows) {
        // Starts with a text of its own to show that the output is emptied when there is no twin.
        COruUString twin = U("x");
        EXPECT_EQ(isLeftRight(U(r.id), twin), r.twin) << r.id;
        EXPECT_EQ(utf8(twin), r.other) << r.id;
    }
}

// Two different streets that share a vertex of their first parts: the
// names, the zip and the shared vertex.
struct GcCrossing {
    // Both point into the list of gcSegments, which owns the segments.
    const GcSegment* a = nullptr;
    const GcSegment* b = nullptr;
    double x = 0, y = 0;
};

// Groups the segments by vertex and pairs those that meet there. The coordinates are compared
// exactly, so only vertices digitised with identical values count as shared. Streets without a
// name or type are left out because the tests write both into the request.
std::vector<GcCrossing> gcCrossings() {
    std::vector<GcCrossing> out;
    const std::vector<GcSegment>& all = gcSegments();
    std::map<std::pair<double, double>, std::vector<const GcSegment*>> at;
    for (const GcSegment& s : all)
        if (!s.name.empty() && !s.type.empty())
            for (const auto& p : s.points)
                at[p].push_back(&s);
    // Requiring the smaller name first lists a pair in one order only and drops pairs of one
    // street with itself. The same two streets can still appear more than once, through other
    // segments or other vertices.
    for (const auto& e : at)
        for (const GcSegment* a : e.second)
            for (const GcSegment* b : e.second)
                if (a->name < b->name)
                    out.push_back(GcCrossing{a, b, e.first.first, e.first.second});
    return out;
}

// Lowers each letter that does not follow a blank, so SMITH CREEK becomes Smith Creek. The first
// character stays as it is.
std::string gcTitle(const std::string& upper) {
    std::string s = upper;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] != ' ')
            s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return s;
}

TEST_F(GCRequestTest, IntersectionsAreWhereTwoStreetsShareAVertex) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    std::vector<GcCrossing> crossings = gcCrossings();
    ASSERT_FALSE(crossings.empty());
    // Main St and a street that meets it.
    const GcCrossing* main = nullptr;
    for (const GcCrossing& c : crossings)
        if (c.a->name == "MAIN" && c.b->name != "MAIN" && !main)
            main = &c;
    if (!main)
        for (const GcCrossing& c : crossings)
            if (c.b->name == "MAIN" && !main)
                main = &c;
    ASSERT_NE(main, nullptr);
    // From here on, one is Main St and two the street that meets it, whichever way the crossing
    // holds them.
    const GcSegment* one = main->a->name == "MAIN" ? main->a : main->b;
    const GcSegment* two = one == main->a ? main->b : main->a;
    std::string street1 = gcTitle(one->name) + " " + gcTitle(one->type);
    std::string street2 = gcTitle(two->name) + " " + gcTitle(two->type);

    // Every place where the two streets share a vertex.
    std::set<std::pair<double, double>> shared;
    for (const GcCrossing& c : crossings)
        if ((c.a->name == one->name && c.b->name == two->name) ||
            (c.b->name == one->name && c.a->name == two->name))
            shared.insert({c.x, c.y});

    std::string body =
        run(s.get(), gctest::velxml("<REQUEST><GET_GEOCODE maxcandidates=\"20\"><LAYER "
                                    "id=\"streets\" /><ADDRESS><GCTAG id=\"STREET\" value=\"" +
                                    street1 + "\" /><GCTAG id=\"CROSSSTREET\" value=\"" + street2 +
                                    "\" /><GCTAG id=\"ZONE\" value=\"\" />"
                                    "</ADDRESS></GET_GEOCODE></REQUEST>"));
    gctest::Answer a = gctest::readAnswer(body);
    ASSERT_FALSE(a.candidates.empty()) << body;
    EXPECT_EQ(a.count, static_cast<int>(a.candidates.size()));
    const gctest::Candidate& best = a.candidates[0];
    // An exact lookup: the coordinates written in the answer must read back as the very values of
    // the shapefile.
    EXPECT_TRUE(shared.count({best.x, best.y}))
        << "the best intersection is a vertex both streets share: " << best.x << " " << best.y;
    // The first street asked for comes first in the address, then the separator and the cross
    // street.
    EXPECT_EQ(best.address.substr(0, one->name.size()), one->name) << best.address;
    EXPECT_NE(best.address.find(" &amp; "), std::string::npos)
        << "the separator, escaped in the answer: " << best.address;
    EXPECT_NE(best.address.find(two->name), std::string::npos) << best.address;
    EXPECT_EQ(best.address.find("  "), std::string::npos) << "blanks folded: " << best.address;
    std::set<std::pair<double, double>> written;
    // Only neighbours are compared, so the same point may come again further down the list.
    for (size_t i = 1; i < a.candidates.size(); ++i)
        EXPECT_FALSE(a.candidates[i].x == a.candidates[i - 1].x &&
                     a.candidates[i].y == a.candidates[i - 1].y)
            << "one point is written once while its copies follow each other";
    for (const gctest::Candidate& c : a.candidates)
        EXPECT_GE(c.score, 60);

    // One intersection when one is asked for.
    gctest::Answer one1 = gctest::readAnswer(run(
        s.get(), gctest::velxml("<REQUEST><GET_GEOCODE maxcandidates=\"1\"><LAYER id=\"streets\" />"
                                "<ADDRESS><GCTAG id=\"STREET\" value=\"" +
                                street1 + "\" /><GCTAG id=\"CROSSSTREET\" value=\"" + street2 +
                                "\" /><GCTAG id=\"ZONE\" value=\"\" /></ADDRESS></GET_GEOCODE>"
                                "</REQUEST>")));
    EXPECT_EQ(one1.candidates.size(), 1u);
}

TEST_F(GCRequestTest, StreetsThatNeverMeetGiveNoIntersection) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    // Two named streets of the county that share no vertex.
    std::map<std::string, std::set<std::pair<double, double>>> vertices;
    std::map<std::string, std::string> types;
    for (const GcSegment& g : gcSegments())
        if (!g.name.empty() && !g.type.empty()) {
            for (const auto& p : g.points)
                vertices[g.name].insert(p);
            types[g.name] = g.type;
        }
    std::string a, b;
    for (const auto& x : vertices) {
        for (const auto& y : vertices) {
            // Takes each pair of names once and never a street with itself. Streets with fewer
            // than three vertices are passed over.
            if (x.first >= y.first || x.second.size() < 3 || y.second.size() < 3)
                continue;
            bool meet = false;
            for (const auto& p : x.second)
                meet = meet || y.second.count(p);
            if (!meet) {
                a = x.first;
                b = y.first;
                break;
            }
        }
        // The inner break leaves only the inner loop, so this one ends the search once a pair is
        // found.
        if (!a.empty())
            break;
    }
    ASSERT_FALSE(a.empty());
    // A minimum score of 0 keeps every candidate in the answer, so a wrong crossing could not hide
    // behind a low score.
    std::string body =
        run(s.get(), gctest::velxml("<REQUEST><GET_GEOCODE minscore=\"0\"><LAYER id=\"streets\" />"
                                    "<ADDRESS><GCTAG id=\"STREET\" value=\"" +
                                    gcTitle(a) + " " + gcTitle(types[a]) +
                                    "\" /><GCTAG id=\"CROSSSTREET\" value=\"" + gcTitle(b) + " " +
                                    gcTitle(types[b]) +
                                    "\" /><GCTAG id=\"ZONE\" value=\"\" /></ADDRESS></GET_GEOCODE>"
                                    "</REQUEST>"));
    gctest::Answer ans = gctest::readAnswer(body);
    // Only a street sounding like one of them could meet the other.
    for (const gctest::Candidate& c : ans.candidates) {
        bool both =
            c.address.find(a) != std::string::npos && c.address.find(b) != std::string::npos;
        EXPECT_FALSE(both) << c.address;
    }
    EXPECT_EQ(ans.count, static_cast<int>(ans.candidates.size()));
}

// A request the host abandons while the candidates are filled answers no
// candidate; an intersection ends its search with what it found.
TEST_F(GCRequestTest, AnAbandonedRequestStopsItsSearch) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    // Set before the request starts, so the first time the search asks, it is already told to
    // stop. Both requests below share this status.
    status->interrupted = 1;
    messages->clear();
    gctest::Answer a = geocode(s.get(), "150 Main St", "59053");
    // The answer is still well formed with a count of 0, and run reports no failure, so process
    // counts an abandoned request as done. The address road logs it once as msgCNTFLCNDL.
    EXPECT_EQ(a.count, 0);
    EXPECT_TRUE(a.candidates.empty());
    EXPECT_EQ(messages->count("msgCNTFLCNDL"), 1);
    // These two streets do give intersections when nothing interrupts the search, as the test of
    // zones below shows, so the empty answer here comes from the interruption.
    gctest::Answer i = gctest::readAnswer(
        run(s.get(), gctest::velxml("<REQUEST><GET_GEOCODE><LAYER id=\"streets\" /><ADDRESS>"
                                    "<GCTAG id=\"STREET\" value=\"Main St\" />"
                                    "<GCTAG id=\"CROSSSTREET\" value=\"Railroad Ave\" />"
                                    "<GCTAG id=\"ZONE\" value=\"\" /></ADDRESS></GET_GEOCODE>"
                                    "</REQUEST>")));
    EXPECT_EQ(i.count, 0);
    EXPECT_TRUE(i.candidates.empty());
}

// A road that cannot set up the matching engine writes nothing and says why.
TEST_F(GCRequestTest, EngineFilesThatFailWriteNothing) {
    // Each row swaps one file name in the style for one that does not exist, and names the error
    // expected for it.
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } rows[] = {
        {"<STNCOMMAND file=\"us_addr.stn\" />", "<STNCOMMAND file=\"nothere.stn\" />",
         "msgSRCOMPIL"},
        {"<MATCHRULES file=\"us_addr.mat\">", "<MATCHRULES file=\"nothere.mat\">", "msgCNTLDMR"},
    };
    for (const auto& r : rows) {
        // Every row gets its own copy of the styles, so the shared directory stays intact and one
        // row's change does not reach the next.
        gctest::Dir styles;
        ASSERT_TRUE(gctest::copyStyles(styles.path()));
        std::ifstream in(styles.file("us_streets.stl"));
        std::stringstream text;
        text << in.rdbuf();
        std::string style = text.str();
        size_t at = style.find(r.from);
        ASSERT_NE(at, std::string::npos) << r.from;
        style.replace(at, std::strlen(r.from), r.to);
        styles.write("us_streets.stl", style);
        // The service can still be read with the altered style, and so can the request below. The
        // missing file comes to light only when process sets up the engine.
        TOruRef<GCService> s = service(gctest::streetsLayer("streets"), styles.path());
        ASSERT_TRUE(s);
        TOruRef<IVxlGetGeocode> q =
            parse(gctest::geocodeRequest("streets", "150 Main St", "59053"));
        ASSERT_TRUE(q);
        // GCRequest is used directly here because run would turn the expected failure of process
        // into a test failure.
        GCRequest req(s.get(), status.get());
        ASSERT_TRUE(req.read(q.get()));
        TOruRef<gctest::MemoryOutput> out(new gctest::MemoryOutput);
        EXPECT_FALSE(req.process(out.get())) << r.to;
        EXPECT_EQ(out->text, "") << r.to;
        EXPECT_EQ(utf8(req.getError()), r.error);
    }
}

// Intersections narrowed by a zone, and in another coordinate system.
TEST_F(GCRequestTest, IntersectionsByZoneAndInTheOutputSystem) {
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"));
    ASSERT_TRUE(s);
    // Builds the same intersection request with a varying zone and optional elements after the
    // layer, so the answers differ only by these.
    auto request = [](const std::string& zone, const std::string& extra) {
        return gctest::velxml(
            "<REQUEST><GET_GEOCODE maxcandidates=\"20\"><LAYER id=\"streets\" />" + extra +
            "<ADDRESS><GCTAG id=\"STREET\" value=\"Main St\" />"
            "<GCTAG id=\"CROSSSTREET\" value=\"Railroad Ave\" />"
            "<GCTAG id=\"ZONE\" value=\"" +
            zone + "\" /></ADDRESS></GET_GEOCODE></REQUEST>");
    };
    gctest::Answer all = gctest::readAnswer(run(s.get(), request("", "")));
    ASSERT_FALSE(all.candidates.empty());
    // The zone of the best one keeps it; a zone of no street there finds none.
    std::set<std::string> zips;
    // The left zips found on the segments of Railroad Ave serve as zones that the street really
    // has.
    for (const GcSegment& g : gcSegments())
        if (g.name == "RAILROAD")
            zips.insert(g.zipl);
    ASSERT_FALSE(zips.empty());
    gctest::Answer zoned = gctest::readAnswer(run(s.get(), request(*zips.begin(), "")));
    EXPECT_FALSE(zoned.candidates.empty());
    // A zone can only narrow the result, so there may be fewer candidates than without one but not
    // more.
    EXPECT_LE(zoned.candidates.size(), all.candidates.size());
    gctest::Answer none = gctest::readAnswer(run(s.get(), request("99999", "")));
    EXPECT_EQ(none.count, 0);

    gctest::Answer merc =
        gctest::readAnswer(run(s.get(), request("", "<FEATURECOORDSYS id=\"3857\" />")));
    // Equal sizes are asserted first, since the loop compares the candidates pairwise by index.
    // The coordinate system must change neither their number nor their order.
    ASSERT_EQ(merc.candidates.size(), all.candidates.size());
    const double r = 6378137.0, pi = 3.14159265358979323846, d2r = pi / 180.0;
    for (size_t i = 0; i < all.candidates.size(); ++i) {
        EXPECT_NEAR(merc.candidates[i].x, all.candidates[i].x * d2r * r, 1.0);
        EXPECT_NEAR(merc.candidates[i].y,
                    std::log(std::tan(pi / 4 + all.candidates[i].y * d2r / 2)) * r, 1.0);
    }
}

// The address text of a candidate: match-key fields (one the key lacks),
// data fields, literals, and left and right twins printed once when equal;
// every value escaped in the answer.
TEST_F(GCRequestTest, TheAddressTextOfACandidate) {
    gctest::Dir styles;
    ASSERT_TRUE(gctest::copyStyles(styles.path()));
    std::ifstream in(styles.file("us_streets.stl"));
    std::stringstream text;
    text << in.rdbuf();
    std::string style = text.str();
    size_t from = style.find("<OUTPUT>"), to = style.find("</OUTPUT>");
    ASSERT_NE(from, std::string::npos);
    // Replaces everything from the opening tag up to, but not including, the closing one. The new
    // text therefore starts with OUTPUT and does not close it. QQ is the field the match key
    // lacks, and the separator is escaped here because the style is itself XML.
    style.replace(from, to - from,
                  "<OUTPUT><PRINTMATCHKEY>HN</PRINTMATCHKEY><PRINTMATCHKEY>QQ</PRINTMATCHKEY>"
                  "<PRINTFIELD>StreetName</PRINTFIELD><SEP>&amp;\"&lt;</SEP>"
                  "<PRINTFIELD>LeftZip</PRINTFIELD><PRINTFIELD>RightZip</PRINTFIELD>");
    styles.write("us_streets.stl", style);
    TOruRef<GCService> s = service(gctest::streetsLayer("streets"), styles.path());
    ASSERT_TRUE(s);

    // The address is given as it stands in the answer, with the separator escaped. The field the
    // key lacks prints MATCHKEYFIELDNOTFOUND in its place instead of being dropped.
    const struct {
        const char* street;
        const char* zone;
        std::string address;
    } rows[] = {
        // Equal zips on both sides: the right one adds nothing.
        {"150 Merino Ave", "59053", "150 MATCHKEYFIELDNOTFOUND MERINO &amp;&quot;&lt; 59053"},
        // Different zips: the left one, a blank and the right one.
        {"450 Smith Creek Rd", "59086",
         "450 MATCHKEYFIELDNOTFOUND SMITH CREEK &amp;&quot;&lt; 99999 59086"},
    };
    for (const auto& r : rows) {
        std::string body = run(s.get(), gctest::geocodeRequest("streets", r.street, r.zone));
        gctest::Answer a = gctest::readAnswer(body);
        ASSERT_FALSE(a.candidates.empty()) << r.street;
        EXPECT_EQ(a.candidates[0].address, r.address);
        // The size is that of the value itself, before escaping.
        std::string plain = r.address;
        // Turns the escapes back into single characters, telling them apart by the letter after
        // the ampersand: a, q or l.
        for (const char* e : {"&amp;", "&quot;", "&lt;"}) {
            size_t at;
            while ((at = plain.find(e)) != std::string::npos)
                plain.replace(at, std::strlen(e),
                              std::string(1, e[1] == 'a'   ? '&'
                                             : e[1] == 'q' ? '"'
                                                           : '<'));
        }
        // The three separator characters take 15 when escaped and count as 3 in the size. For the
        // first row the size is 42, while the escaped text has 54 characters.
        EXPECT_NE(body.find("name=\"ADDRESSFOUND\" size=\"" + std::to_string(plain.size()) + "\""),
                  std::string::npos)
            << body;
    }
}

} // namespace
