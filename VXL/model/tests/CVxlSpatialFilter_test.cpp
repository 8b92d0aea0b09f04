/*
 * Feeds small VXL fragments to CVxlSpatialFilter and CVxlBuffer nodes and checks the engine
 * geometry, the log keys and the written text that result. A fragment is parsed first, the parsed
 * element is handed to a new node's read, and small helpers then fetch the geometry back from the
 * node to count its points or measure its extent. Getters that return a raw object pointer pass a
 * reference to the caller, so their results go straight into a TOruRef. Where a log key is judged
 * per row, the recorder is cleared before the read, or a key from an earlier row would count
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "COruPathImpl.h"
#include "COruPt.h"
#include "COruSpatialFilterImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "CVxlSpatialFilter.h"
#include "CVxlSpatialQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "IVxlBuffer.h"
#include "IVxlCoordSys.h"
#include "IVxlLayer.h"
#include "IVxlSpatialFilter.h"
#include "ScaleHandler.h"
#include "VelMapUnits.h"
#include "VxlQueryTestKit.h"

using namespace vxlq;

namespace {

// Lake Erie, roughly, in decimal degrees (clockwise).
const std::string kErie =
    "<POLYGON><RING><COORDS>-83.47 41.69;-81.7 42.3;-78.9 42.88;-79.76 42.27;-81.62 41.5;"
    "-83.47 41.69</COORDS></RING></POLYGON>";
// One path of three vertices. It has no area of its own, so a polygon that comes out of a buffer
// test can only be the buffer.
const std::string kRiver =
    "<POLYLINE><PATH><COORDS>-90.2 38.6;-90.1 35.1;-91.2 32.3</COORDS></PATH></POLYLINE>";
// The extent of these two points is 10, 0 to 20, 10, which is what the projection test compares,
// corner by corner.
const std::string kCities = "<MULTIPOINT><COORDS>10 0;20 10</COORDS></MULTIPOINT>";
// A unit box. The engine has no envelope kind in these results: the box arrives as a polygon of 5
// points, its four corners with the first repeated at the end.
const std::string kBox = "<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>";

// The relation goes between single quotes unescaped, so it must not contain one itself. Whatever
// stands in inner keeps its order; callers put a coordinate system or a buffer before the
// geometry.
std::string filterXml(const std::string& relation, const std::string& inner) {
    return "<SPATIALFILTER relation='" + relation + "'>" + inner + "</SPATIALFILTER>";
}

// The engine filter is held only during the call. The geometry comes back with a reference of its
// own, so it stays usable after the filter or the node is let go.
TOruRef<IOruGeometry> filterGeometry(CVxlSpatialFilter* node) {
    TOruRef<COruSpatialFilterImpl> f(node->getOruSpatialFilter());
    return TOruRef<IOruGeometry>(f->getGeometry());
}

// Fetches the geometry anew on each call, so a geometry that the node has replaced in the
// meantime, as densify may do, is the one counted.
int filterPoints(CVxlSpatialFilter* node) {
    return pointCount(filterGeometry(node).get());
}

// Adds two readers that turn a fragment into a filled node. Both return the node even when the
// read failed, so a test can look at what a refused node still holds.
class CVxlSpatialFilterTest : public VxlQueryTest {
  protected:
    // A filter node read from one SPATIALFILTER; `ok` is what read answered.
    TOruRef<CVxlSpatialFilter> readFilter(const std::string& filter, bool* ok = nullptr,
                                          CVxlCoordSys* target = nullptr, int mapUnits = 1) {
        // The filter is wrapped in a SPATIALQUERY because the elements are collected from a query;
        // one filter must give exactly one element.
        std::vector<TOruRef<IVxlObject>> elements =
            filterElements("<SPATIALQUERY>" + filter + "</SPATIALQUERY>");
        // A null target means that the query has no coordinate system, and then nothing is
        // projected.
        TOruRef<CVxlSpatialFilter> node(new CVxlSpatialFilter(target, mapUnits));
        EXPECT_EQ(elements.size(), 1u) << filter;
        // The test for an empty list comes first: front() on an empty vector is undefined, and a
        // fragment that gave no element counts as a failed read.
        const bool result = !elements.empty() && node->read(elements.front().get());
        // A caller that passes ok judges the answer itself. Without it a failed read is reported
        // here, so a row that expects a refusal has to pass ok.
        if (ok)
            *ok = result;
        else
            EXPECT_TRUE(result) << filter;
        return node;
    }

    // The buffer node of `<QUERY>` + buffer + `</QUERY>`.
    TOruRef<CVxlBuffer> readBuffer(const std::string& buffer, int mapUnits) {
        TOruRef<IVxlQuery> query = parseQuery("<QUERY>" + buffer + "</QUERY>");
        TOruRef<CVxlBuffer> node(new CVxlBuffer(mapUnits));
        // A query that did not parse gives a null element here; that is reported, and the node is
        // returned unread.
        TOruRef<IVxlBuffer> element(query ? query->getBuffer() : nullptr);
        EXPECT_NE(element.get(), nullptr) << buffer;
        if (element) {
            EXPECT_TRUE(node->read(element.get()));
        }
        return node;
    }
};

// The id is not checked here. Tests pass ids such as 999999 on purpose, and the failure has to
// show later, when a filter is read against that system.
TOruRef<CVxlCoordSys> coordSys(int id) {
    TOruRef<CVxlCoordSys> cs(new CVxlCoordSys());
    cs->setPrjID(id);
    return cs;
}

// ---------------------------------------------------------------- relation and geometry

TEST_F(CVxlSpatialFilterTest, RelationNamesIgnoreLetterCase) {
    // A row with ok false carries the code 0 only as a filler; the code is compared just for
    // accepted relations.
    struct Row {
        const char* relation;
        bool ok;
        int relationCode;
    } rows[] = {
        {"area_intersection", true, ORU_SPATIALREL_AREA_INTERSECTION},
        {"AREA_Intersection", true, ORU_SPATIALREL_AREA_INTERSECTION},
        {"envelope_intersection", true, ORU_SPATIALREL_ENVELOPE_INTERSECTION},
        {"Envelope_INTERSECTION", true, ORU_SPATIALREL_ENVELOPE_INTERSECTION},
        {"touches", false, 0},
        {"area_intersection ", false, 0},
        {"area", false, 0},
    };
    for (const Row& row : rows) {
        // Without this the msgBADSPREL of one refused row would still be found while the next row
        // is judged.
        recorder->keys.clear();
        bool ok = false;
        TOruRef<CVxlSpatialFilter> node(readFilter(filterXml(row.relation, kErie), &ok));
        EXPECT_EQ(ok, row.ok) << row.relation;
        // The key must appear for a refused name and must be absent for an accepted one. The
        // trailing blank of one row and the bare "area" of another show that the whole name is
        // matched, with no trimming and no prefix match.
        EXPECT_EQ(logged("msgBADSPREL"), !row.ok) << row.relation;
        TOruRef<COruSpatialFilterImpl> f(node->getOruSpatialFilter());
        TOruRef<IOruGeometry> g(f->getGeometry());
        if (row.ok) {
            EXPECT_EQ(f->getRelation(), row.relationCode) << row.relation;
            // Lake Erie is given with six coordinate pairs, the sixth repeating the first to close
            // the ring.
            EXPECT_EQ(pointCount(g.get()), 6) << row.relation;
        } else {
            // The filter keeps the empty polygon it was made with.
            EXPECT_EQ(g->getType(), ORU_GEOMETRY_POLYGON);
            EXPECT_EQ(g->isEmpty(), 1);
        }
    }
}

TEST_F(CVxlSpatialFilterTest, GeometryKindsAndWrittenText) {
    struct Row {
        std::string geometry;
        int type;
        int points;
    } rows[] = {
        {kErie, ORU_GEOMETRY_POLYGON, 6},
        {kRiver, ORU_GEOMETRY_POLYLINE, 3},
        {kCities, ORU_GEOMETRY_MULTIPOINT, 2},
        {kBox, ORU_GEOMETRY_POLYGON, 5},
    };
    for (const Row& row : rows) {
        TOruRef<CVxlSpatialFilter> node(readFilter(filterXml("area_intersection", row.geometry)));
        TOruRef<IOruGeometry> g(filterGeometry(node.get()));
        EXPECT_EQ(g->getType(), row.type) << row.geometry;
        EXPECT_EQ(pointCount(g.get()), row.points) << row.geometry;
        g.reset();
        // Without a BUFFER in the filter the node has none; the null carries no reference, so the
        // raw result can be compared directly.
        EXPECT_EQ(node->getBuffer(), nullptr);
        COruUString text;
        node->toString(text);
        // rfind with position 0 can match only at the very start, so 0 means that the text begins
        // with this tag and npos that it does not.
        EXPECT_EQ(utf8(text).rfind("<SPATIALFILTER relation=\"area_intersection\" >\r\n", 0), 0u);
    }
    // Nothing is written before a read.
    TOruRef<CVxlSpatialFilter> fresh(new CVxlSpatialFilter(nullptr, 0));
    COruUString text;
    fresh->toString(text);
    EXPECT_TRUE(text.isEmpty());
    // A null element is answered with false, like any other failed read.
    EXPECT_FALSE(fresh->read(nullptr));
}

// ---------------------------------------------------------------- projection

TEST_F(CVxlSpatialFilterTest, ProjectsOnlyWithBothCoordinateSystems) {
    // Web Mercator of (10, 0) and (20, 10) on the WGS 84 sphere radius.
    const double x10 = 6378137.0 * 10.0 * M_PI / 180.0;
    // Web Mercator x grows linearly with the longitude: 10 degrees are about 1113195 m and 20
    // degrees exactly twice that.
    const double x20 = 2 * x10;
    // y is not linear in the latitude. For 10 degrees the formula takes the logarithm of tan(50
    // degrees), which gives about 1118890 m, slightly more than x for the same angle.
    const double y10 = 6378137.0 * std::log(std::tan(M_PI / 4 + 10.0 * M_PI / 360.0));
    // target is the system given to the node's constructor, own the FILTERCOORDSYS inside the
    // filter. With either one absent there is nothing to convert from or to, so the first three
    // rows expect the coordinates as written.
    struct Row {
        bool target;
        bool own;
        double minx, miny, maxx, maxy;
    } rows[] = {
        {false, false, 10, 0, 20, 10},
        {false, true, 10, 0, 20, 10},
        {true, false, 10, 0, 20, 10},
        {true, true, x10, 0, x20, y10},
    };
    for (const Row& row : rows) {
        TOruRef<CVxlCoordSys> target(row.target ? coordSys(3857) : TOruRef<CVxlCoordSys>());
        const std::string own = row.own ? "<FILTERCOORDSYS id='4326'/>" : "";
        TOruRef<CVxlSpatialFilter> node(
            readFilter(filterXml("area_intersection", own + kCities), nullptr, target.get()));
        TOruRef<IOruGeometry> g(filterGeometry(node.get()));
        const Extent e = extentOf(g.get());
        g.reset();
        // An empty geometry has no usable extent, and comparing its numbers would say nothing.
        ASSERT_TRUE(e.valid);
        // The tolerance grows with the coordinates: about 0.00002 for a maxx of 20, about 2.2 m
        // for the projected maxx near 2226390.
        const double tolerance = 1e-6 * (1 + std::fabs(row.maxx));
        EXPECT_NEAR(e.minx, row.minx, tolerance) << row.target << row.own;
        EXPECT_NEAR(e.miny, row.miny, tolerance) << row.target << row.own;
        EXPECT_NEAR(e.maxx, row.maxx, tolerance) << row.target << row.own;
        EXPECT_NEAR(e.maxy, row.maxy, tolerance) << row.target << row.own;
    }
}

// The points themselves are valid in every case here, so a refusal can come only from the
// coordinate system.
TEST_F(CVxlSpatialFilterTest, UnresolvableSystemGivesNoGeometry) {
    // A system the engine does not know would leave the coordinates in the
    // wrong system: the filter is refused instead.
    const std::string own[] = {
        "<FILTERCOORDSYS id='999999'/>",
        "<FILTERCOORDSYS string='PROJCS[nothing]'/>",
    };
    for (const std::string& cs : own) {
        TOruRef<CVxlCoordSys> target(coordSys(3857));
        recorder->keys.clear();
        // Starts as the opposite of the expected answer, so the check below depends on what the
        // read stored.
        bool ok = true;
        TOruRef<CVxlSpatialFilter> node(
            readFilter(filterXml("area_intersection", cs + kCities), &ok, target.get()));
        EXPECT_FALSE(ok) << cs;
        EXPECT_TRUE(logged("msgBADPROJFILTERGEOM")) << cs;
    }
    // The same when the query's own system is unknown.
    TOruRef<CVxlCoordSys> unknown(coordSys(999999));
    // Here the filter's own system is known and the target is not, which must fail just as the
    // reverse does.
    bool ok = true;
    TOruRef<CVxlSpatialFilter> node(
        readFilter(filterXml("area_intersection", "<FILTERCOORDSYS id='4326'/>" + kCities), &ok,
                   unknown.get()));
    EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------- buffer

TEST_F(CVxlSpatialFilterTest, BufferWidensTheGeometry) {
    // The expected growth is in map units, not in the units of the BUFFER: 0.5 kilometers on a map
    // in metres widens each side by 500.
    struct Row {
        std::string geometry;
        std::string buffer;
        int mapUnits;
        double grow; // expected widening on every side, map units
    } rows[] = {
        {kBox, "<BUFFER distance='0.5'/>", 1, 0.5},
        {kCities, "<BUFFER distance='1'/>", 1, 1.0},
        {kRiver, "<BUFFER distance='0.25'/>", 1, 0.25},
        // Metres given in kilometres.
        {"<ENVELOPE minx='0' miny='0' maxx='1000' maxy='1000'/>",
         "<BUFFER distance='0.5' bufferunits='kilometers'/>", ORU_UNIT_METERS, 500.0},
    };
    for (const Row& row : rows) {
        // The same geometry read without a buffer supplies the extent that the buffered one is
        // measured against.
        TOruRef<CVxlSpatialFilter> plain(readFilter(filterXml("area_intersection", row.geometry)));
        TOruRef<IOruGeometry> g(filterGeometry(plain.get()));
        const Extent before = extentOf(g.get());
        plain.reset();

        // The relation differs from the one of the plain read, which lets the check below show
        // that buffering replaces the geometry but leaves the relation alone.
        TOruRef<CVxlSpatialFilter> node(
            readFilter(filterXml("envelope_intersection", row.buffer + row.geometry), nullptr,
                       nullptr, row.mapUnits));
        TOruRef<COruSpatialFilterImpl> f(node->getOruSpatialFilter());
        EXPECT_EQ(f->getRelation(), ORU_SPATIALREL_ENVELOPE_INTERSECTION);
        g.reset(f->getGeometry());
        f.reset();
        // Points and lines become areas once they are buffered, so each row ends as a polygon
        // whatever it began as.
        EXPECT_EQ(g->getType(), ORU_GEOMETRY_POLYGON) << row.geometry;
        const Extent after = extentOf(g.get());
        g.reset();
        // Five percent of the widening: 0.025 for a growth of 0.5 and 25 for a growth of 500.
        const double tolerance = row.grow * 0.05;
        EXPECT_NEAR(before.minx - after.minx, row.grow, tolerance) << row.geometry;
        EXPECT_NEAR(after.maxx - before.maxx, row.grow, tolerance) << row.geometry;
        EXPECT_NEAR(before.miny - after.miny, row.grow, tolerance) << row.geometry;
        EXPECT_NEAR(after.maxy - before.maxy, row.grow, tolerance) << row.geometry;
        TOruRef<CVxlBuffer> buffer(node->getBuffer());
        ASSERT_NE(buffer.get(), nullptr);
        // The buffer node answers in map units as well, so the kilometers row reads back as 500
        // and not as 0.5.
        EXPECT_DOUBLE_EQ(buffer->getDistance(), row.grow);
    }
}

TEST_F(CVxlSpatialFilterTest, BufferThatCannotBeBuiltFails) {
    // A negative distance moves the outline inwards. The box is 1 wide, so anything beyond 0.5
    // from each side leaves no area, and -5 is far past that.
    const std::string rows[] = {
        // A box eaten away completely.
        "<BUFFER distance='-5'/>" + kBox,
    };
    for (const std::string& inner : rows) {
        recorder->keys.clear();
        bool ok = true;
        TOruRef<CVxlSpatialFilter> node(readFilter(filterXml("area_intersection", inner), &ok));
        EXPECT_FALSE(ok) << inner;
        EXPECT_TRUE(logged("msgBADBUF")) << inner;
        // The buffer node stays held.
        TOruRef<CVxlBuffer> buffer(node->getBuffer());
        // The read answered false, yet the buffer it had already read can still be fetched from
        // the node.
        EXPECT_NE(buffer.get(), nullptr);
    }
}

// A filter element with a geometry the parser never gives: a bare path (no
// feature geometry), or none at all.
class OddFilter : public TOruObject<IVxlSpatialFilter, VXL_IID_SPATIALFILTER> {
  public:
    // Takes over the caller's reference on the buffer, so the result of a getBuffer call can be
    // passed directly; null means no buffer. The relation is a valid one, so a refusal has to come
    // from the geometry.
    OddFilter(IVxlBuffer* buffer, bool withPath) : m_buffer(buffer), m_withPath(withPath) {
        COruUString relation(u"area_intersection");
        m_relation.set(relation);
    }
    const COruUString* getTagName() override { return &m_tag; }
    void println() override {}
    void toString(COruUString& out, CFormatter*) override { out.append(m_tag); }
    // The caller gets a reference of its own while the member keeps the one it has; returning the
    // bare pointer would let the caller release the member's reference.
    IVxlBuffer* getBuffer() override { return oruWithRef(m_buffer.get()); }
    // Builds a new path on each call and gives it away, so two calls never return the same object.
    IOruGeometry* getGeometry() override {
        if (!m_withPath)
            return nullptr;
        COruPt points[2] = {COruPt(0, 0), COruPt(1, 1)};
        return new COruPathImpl(points, 2, 0);
    }
    // With no system of its own the element is never projected, which keeps projection out of
    // these failures.
    IVxlCoordSys* getFilterCoordSys() override { return nullptr; }
    // Lends a member without a reference; the pointer is good only as long as the element lives.
    CVxlAttrImpl* getRelation() override { return &m_relation; }

  private:
    TOruRef<IVxlBuffer> m_buffer;
    bool m_withPath;
    CVxlAttrImpl m_relation;
    COruUString m_tag{u"SPATIALFILTER"};
};

TEST_F(CVxlSpatialFilterTest, OddGeometriesAreRefusedNotAsserted) {
    // The second row shows the order of the checks: with a buffer but no geometry, the missing
    // geometry is what gets reported, under the same key as without a buffer.
    struct Row {
        bool buffer, path;
        const char* key;
    } rows[] = {
        {true, true, "msgBADBUF"},
        {true, false, "msgBADPROJFILTERGEOM"},
        {false, false, "msgBADPROJFILTERGEOM"},
    };
    for (const Row& row : rows) {
        TOruRef<IVxlQuery> query(parseQuery("<QUERY><BUFFER distance='1'/></QUERY>"));
        TOruRef<OddFilter> element(
            new OddFilter(row.buffer ? query->getBuffer() : nullptr, row.path));
        // From here on the element's own reference is what it relies on for the buffer, not the
        // query that was parsed.
        query.reset();
        recorder->keys.clear();
        TOruRef<CVxlSpatialFilter> node(new CVxlSpatialFilter(nullptr, 1));
        EXPECT_FALSE(node->read(element.get())) << row.key;
        EXPECT_TRUE(logged(row.key)) << row.key;
    }
}

// ---------------------------------------------------------------- densify

TEST_F(CVxlSpatialFilterTest, DensifyLinesAndAreasOnly) {
    // A line of length 10 at tolerance 1 needs ten pieces and so 11 points; the box needs 40
    // pieces and 41 points. The upper limits leave room for a few extra points. Zero, negative and
    // NaN tolerances change nothing, and separate points have no segments to divide.
    struct Row {
        std::string geometry;
        double tolerance;
        int minPoints, maxPoints;
    } rows[] = {
        {"<POLYLINE><PATH><COORDS>0 0;10 0</COORDS></PATH></POLYLINE>", 0, 2, 2},
        {"<POLYLINE><PATH><COORDS>0 0;10 0</COORDS></PATH></POLYLINE>", -1, 2, 2},
        {"<POLYLINE><PATH><COORDS>0 0;10 0</COORDS></PATH></POLYLINE>", NAN, 2, 2},
        {"<POLYLINE><PATH><COORDS>0 0;10 0</COORDS></PATH></POLYLINE>", 1, 11, 12},
        {"<ENVELOPE minx='0' miny='0' maxx='10' maxy='10'/>", 1, 41, 48},
        {"<ENVELOPE minx='0' miny='0' maxx='10' maxy='10'/>", 0, 5, 5},
        {"<MULTIPOINT><COORDS>0 0;10 0</COORDS></MULTIPOINT>", 1, 2, 2},
    };
    for (const Row& row : rows) {
        // Reads the filter by hand rather than through readFilter, because the parsed element has
        // to stay at hand for the comparison at the end.
        std::vector<TOruRef<IVxlObject>> elements = filterElements(
            "<SPATIALQUERY>" + filterXml("area_intersection", row.geometry) + "</SPATIALQUERY>");
        ASSERT_EQ(elements.size(), 1u);
        TOruRef<CVxlSpatialFilter> node(new CVxlSpatialFilter(nullptr, 1));
        ASSERT_TRUE(node->read(elements.front().get()));
        auto* element = static_cast<IVxlSpatialFilter*>(elements.front().get());
        // Held across the densify call, so points added to the element's geometry in place would
        // change its count and be noticed below.
        TOruRef<IOruGeometry> original(element->getGeometry());
        const int originalPoints = pointCount(original.get());
        node->densify(row.tolerance);
        const int n = filterPoints(node.get());
        EXPECT_GE(n, row.minPoints) << row.geometry << " " << row.tolerance;
        EXPECT_LE(n, row.maxPoints) << row.geometry << " " << row.tolerance;
        // The parsed element keeps its own geometry.
        EXPECT_EQ(pointCount(original.get()), originalPoints);
    }
}

// ---------------------------------------------------------------- buffer node

TEST_F(CVxlSpatialFilterTest, BufferNodeValues) {
    // The unique id is the layer's id when it has one and its name otherwise: id 7 with name Lakes
    // gives "7" and an empty name, the name alone gives "Lakes". Distance and smoothing are both
    // converted to map units, and project counts as true unless it is given as false.
    struct Row {
        std::string xml;
        int mapUnits;
        double distance, smooth;
        bool project;
        std::string id, name, unique;
        bool layer, query;
    } rows[] = {
        {"<BUFFER distance='5'/>", 1, 5, 0, true, "", "", "", false, false},
        {"<BUFFER distance='2' smoothedges='1' bufferunits='kilometers'/>", ORU_UNIT_METERS, 2000,
         1000, true, "", "", "", false, false},
        {"<BUFFER distance='1' bufferunits='miles'/>", 1,
         ScaleHandler::convert(1, ORU_UNIT_MILES, ORU_UNIT_DECIMAL_DEGREES), 0, true, "", "", "",
         false, false},
        {"<BUFFER distance='3' project='false'/>", 1, 3, 0, false, "", "", "", false, false},
        {"<BUFFER distance='3' project='true'/>", 1, 3, 0, true, "", "", "", false, false},
        {"<BUFFER distance='1'><TARGETLAYER id='7' name='Lakes'/></BUFFER>", 1, 1, 0, true, "7", "",
         "7", true, false},
        {"<BUFFER distance='1'><TARGETLAYER name='Lakes'/><SPATIALQUERY where='A=1'/></BUFFER>", 1,
         1, 0, true, "", "Lakes", "Lakes", true, true},
        // A query without a target layer is not taken.
        {"<BUFFER distance='1'><QUERY where='A=1'/></BUFFER>", 1, 1, 0, true, "", "", "", false,
         false},
    };
    for (const Row& row : rows) {
        TOruRef<CVxlBuffer> b(readBuffer(row.xml, row.mapUnits));
        // Relative to the size of the value: about 2e-6 for 2000 and 2e-9 for 1.
        EXPECT_NEAR(b->getDistance(), row.distance, 1e-9 * (1 + row.distance)) << row.xml;
        EXPECT_NEAR(b->getSmoothEdges(), row.smooth, 1e-9 * (1 + row.smooth)) << row.xml;
        EXPECT_EQ(b->getDoProject(), row.project) << row.xml;
        // The three string getters are dereferenced without a check, so they must return a string
        // even when there is no target layer; it is then empty.
        EXPECT_EQ(utf8(*b->getTargetLayerID()), row.id) << row.xml;
        EXPECT_EQ(utf8(*b->getTargetLayerName()), row.name) << row.xml;
        EXPECT_EQ(utf8(*b->getTargetLayerUniqueID()), row.unique) << row.xml;
        TOruRef<IVxlLayer> layer(b->getVxlTargetLayer());
        EXPECT_EQ(layer.get() != nullptr, row.layer) << row.xml;
        layer.reset();
        TOruRef<CVxlSpatialQuery> q(b->getQuery());
        EXPECT_EQ(q.get() != nullptr, row.query) << row.xml;
        q.reset();
        COruUString text;
        b->toString(text);
        EXPECT_EQ(utf8(text).rfind("<BUFFER", 0), 0u) << row.xml;
    }
}

TEST_F(CVxlSpatialFilterTest, BufferFollowsMapUnits) {
    TOruRef<CVxlBuffer> b(
        readBuffer("<BUFFER distance='2' bufferunits='kilometers'/>", ORU_UNIT_METERS));
    EXPECT_DOUBLE_EQ(b->getDistance(), 2000.0);
    // The value is worked out again from the 2 kilometers that were read, not from the 2000
    // reported before, so changing the units repeatedly does not pile up conversions.
    b->setMapUnits(ORU_UNIT_KILOMETERS);
    EXPECT_DOUBLE_EQ(b->getDistance(), 2.0);
    b->setMapUnits(0); // no units: the value as read
    EXPECT_DOUBLE_EQ(b->getDistance(), 2.0);
}

// A buffer read a second time keeps no target layer or query of before.
TEST_F(CVxlSpatialFilterTest, BufferReadAgainKeepsNothingOfBefore) {
    TOruRef<CVxlBuffer> b(
        readBuffer("<BUFFER distance='2'><TARGETLAYER id='7'/><QUERY where='A=1'/>"
                   "</BUFFER>",
                   ORU_UNIT_METERS));
    // Makes sure that the first read did take the layer; otherwise the empty values below would
    // prove nothing.
    EXPECT_EQ(utf8(*b->getTargetLayerUniqueID()), "7");
    TOruRef<IVxlQuery> query(parseQuery("<QUERY><BUFFER distance='3'/></QUERY>"));
    ASSERT_NE(query.get(), nullptr);
    TOruRef<IVxlBuffer> again(query->getBuffer());
    EXPECT_TRUE(b->read(again.get()));
    // The parsed objects are released before the node is asked, so its answers must not depend on
    // the test still holding them.
    again.reset();
    query.reset();
    EXPECT_DOUBLE_EQ(b->getDistance(), 3.0);
    EXPECT_EQ(utf8(*b->getTargetLayerID()), "");
    EXPECT_EQ(utf8(*b->getTargetLayerUniqueID()), "");
    EXPECT_EQ(b->getVxlTargetLayer(), nullptr);
    EXPECT_EQ(b->getQuery(), nullptr);
}

// Returns the number of filters in the query and stores in matching how many of them hold the very
// geometry object in expect with the area relation. A query without a filter list counts as 0.
int countFilters(IOruSpatialQuery* query, IOruGeometry* expect, int& matching) {
    int n = 0;
    // Set anew on each call, so a caller may use the same variable for several queries.
    matching = 0;
    TOruRef<IOruSpatialFilterEnum> filters(query->getSpatialFilters());
    // The loop ends at the first null from next. Each filter is released at the end of its pass.
    while (TOruRef<IOruSpatialFilter> f{filters ? filters->next() : nullptr}) {
        ++n;
        TOruRef<IOruGeometry> g(f->getGeometry());
        // Compares addresses, not shapes: an equal copy of the polygon would not count.
        if (g.get() == expect && f->getRelation() == ORU_SPATIALREL_AREA_INTERSECTION)
            ++matching;
    }
    return n;
}

TEST_F(CVxlSpatialFilterTest, BufferSpatialQuery) {
    TOruRef<CVxlSpatialFilter> box(readFilter(filterXml("area_intersection", kBox)));
    TOruRef<IOruGeometry> boxGeometry(filterGeometry(box.get()));
    box.reset();
    // The buffer asks for the polygon interface, while the filter hands out a general geometry; a
    // geometry of another kind would give null here.
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(boxGeometry.get(), ORU_IID_POLYGON);
    boxGeometry.reset();
    ASSERT_NE(polygon.get(), nullptr);

    TOruRef<CVxlBuffer> plain(readBuffer("<BUFFER distance='1'><TARGETLAYER id='2'/></BUFFER>", 1));
    // Without a polygon there is nothing to search with, so no query is made.
    EXPECT_EQ(plain->getOruSpatialQuery(nullptr), nullptr);
    TOruRef<IOruSpatialQuery> q(plain->getOruSpatialQuery(polygon.get()));
    ASSERT_NE(q.get(), nullptr);
    // With no query inside the buffer, the result asks for all fields with no condition and no
    // order, and the polygon is its only filter.
    EXPECT_EQ(utf8(q->getSubFields()), "#ALL#");
    EXPECT_EQ(utf8(q->getWhereClause()), "");
    EXPECT_EQ(utf8(q->getOrderBy()), "");
    int matching = 0;
    EXPECT_EQ(countFilters(q.get(), polygon.get(), matching), 1);
    EXPECT_EQ(matching, 1);
    plain.reset();

    TOruRef<CVxlBuffer> withQuery(
        readBuffer("<BUFFER distance='1'><TARGETLAYER id='2'/><SPATIALQUERY where='POP &gt; 5' "
                   "subfields='NAME'>" +
                       filterXml("area_intersection", kErie) + "</SPATIALQUERY></BUFFER>",
                   1));
    // The inner query brings its condition, its field list and its own Lake Erie filter. The
    // polygon is added to that filter rather than replacing it, which makes two filters, one of
    // them the polygon.
    q.reset(withQuery->getOruSpatialQuery(polygon.get()));
    ASSERT_NE(q.get(), nullptr);
    EXPECT_EQ(utf8(q->getWhereClause()), "POP > 5");
    EXPECT_EQ(utf8(q->getSubFields()), "NAME");
    EXPECT_EQ(countFilters(q.get(), polygon.get(), matching), 2);
    EXPECT_EQ(matching, 1);
}

} // namespace
