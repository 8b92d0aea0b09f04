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
const std::string kRiver =
    "<POLYLINE><PATH><COORDS>-90.2 38.6;-90.1 35.1;-91.2 32.3</COORDS></PATH></POLYLINE>";
const std::string kCities = "<MULTIPOINT><COORDS>10 0;20 10</COORDS></MULTIPOINT>";
const std::string kBox = "<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>";

std::string filterXml(const std::string& relation, const std::string& inner) {
    return "<SPATIALFILTER relation='" + relation + "'>" + inner + "</SPATIALFILTER>";
}

IOruGeometry* filterGeometry(CVxlSpatialFilter* node) {
    COruSpatialFilterImpl* f = node->getOruSpatialFilter();
    IOruGeometry* g = f->getGeometry();
    f->release();
    return g;
}

int filterPoints(CVxlSpatialFilter* node) {
    IOruGeometry* g = filterGeometry(node);
    const int n = pointCount(g);
    g->release();
    return n;
}

class CVxlSpatialFilterTest : public VxlQueryTest {
  protected:
    // A filter node read from one SPATIALFILTER; `ok` is what read answered.
    CVxlSpatialFilter* readFilter(const std::string& filter, bool* ok = nullptr,
                                  CVxlCoordSys* target = nullptr, int mapUnits = 1) {
        std::vector<IVxlObject*> elements =
            filterElements("<SPATIALQUERY>" + filter + "</SPATIALQUERY>");
        CVxlSpatialFilter* node = new CVxlSpatialFilter(target, mapUnits);
        EXPECT_EQ(elements.size(), 1u) << filter;
        const bool result = !elements.empty() && node->read(elements.front());
        if (ok)
            *ok = result;
        else
            EXPECT_TRUE(result) << filter;
        for (IVxlObject* e : elements)
            e->release();
        return node;
    }

    // The buffer node of `<QUERY>` + buffer + `</QUERY>`.
    CVxlBuffer* readBuffer(const std::string& buffer, int mapUnits) {
        IVxlQuery* query = parseQuery("<QUERY>" + buffer + "</QUERY>");
        CVxlBuffer* node = new CVxlBuffer(mapUnits);
        IVxlBuffer* element = query ? query->getBuffer() : nullptr;
        EXPECT_NE(element, nullptr) << buffer;
        if (element) {
            EXPECT_TRUE(node->read(element));
            element->release();
        }
        if (query)
            query->release();
        return node;
    }
};

CVxlCoordSys* coordSys(int id) {
    CVxlCoordSys* cs = new CVxlCoordSys();
    cs->setPrjID(id);
    return cs;
}

// ---------------------------------------------------------------- relation and geometry

TEST_F(CVxlSpatialFilterTest, RelationNamesIgnoreLetterCase) {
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
        recorder->keys.clear();
        bool ok = false;
        CVxlSpatialFilter* node = readFilter(filterXml(row.relation, kErie), &ok);
        EXPECT_EQ(ok, row.ok) << row.relation;
        EXPECT_EQ(logged("msgBADSPREL"), !row.ok) << row.relation;
        COruSpatialFilterImpl* f = node->getOruSpatialFilter();
        IOruGeometry* g = f->getGeometry();
        if (row.ok) {
            EXPECT_EQ(f->getRelation(), row.relationCode) << row.relation;
            EXPECT_EQ(pointCount(g), 6) << row.relation;
        } else {
            // The filter keeps the empty polygon it was made with.
            EXPECT_EQ(g->getType(), ORU_GEOMETRY_POLYGON);
            EXPECT_EQ(g->isEmpty(), 1);
        }
        g->release();
        f->release();
        node->release();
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
        CVxlSpatialFilter* node = readFilter(filterXml("area_intersection", row.geometry));
        IOruGeometry* g = filterGeometry(node);
        EXPECT_EQ(g->getType(), row.type) << row.geometry;
        EXPECT_EQ(pointCount(g), row.points) << row.geometry;
        g->release();
        EXPECT_EQ(node->getBuffer(), nullptr);
        COruUString text;
        node->toString(text);
        EXPECT_EQ(utf8(text).rfind("<SPATIALFILTER relation=\"area_intersection\" >\r\n", 0), 0u);
        node->release();
    }
    // Nothing is written before a read.
    CVxlSpatialFilter* fresh = new CVxlSpatialFilter(nullptr, 0);
    COruUString text;
    fresh->toString(text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(fresh->read(nullptr));
    fresh->release();
}

// ---------------------------------------------------------------- projection

TEST_F(CVxlSpatialFilterTest, ProjectsOnlyWithBothCoordinateSystems) {
    // Web Mercator of (10, 0) and (20, 10) on the WGS 84 sphere radius.
    const double x10 = 6378137.0 * 10.0 * M_PI / 180.0;
    const double x20 = 2 * x10;
    const double y10 = 6378137.0 * std::log(std::tan(M_PI / 4 + 10.0 * M_PI / 360.0));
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
        CVxlCoordSys* target = row.target ? coordSys(3857) : nullptr;
        const std::string own = row.own ? "<FILTERCOORDSYS id='4326'/>" : "";
        CVxlSpatialFilter* node =
            readFilter(filterXml("area_intersection", own + kCities), nullptr, target);
        IOruGeometry* g = filterGeometry(node);
        const Extent e = extentOf(g);
        g->release();
        ASSERT_TRUE(e.valid);
        const double tolerance = 1e-6 * (1 + std::fabs(row.maxx));
        EXPECT_NEAR(e.minx, row.minx, tolerance) << row.target << row.own;
        EXPECT_NEAR(e.miny, row.miny, tolerance) << row.target << row.own;
        EXPECT_NEAR(e.maxx, row.maxx, tolerance) << row.target << row.own;
        EXPECT_NEAR(e.maxy, row.maxy, tolerance) << row.target << row.own;
        node->release();
        if (target)
            target->release();
    }
}

TEST_F(CVxlSpatialFilterTest, UnresolvableSystemGivesNoGeometry) {
    // A system the engine does not know would leave the coordinates in the
    // wrong system: the filter is refused instead.
    const std::string own[] = {
        "<FILTERCOORDSYS id='999999'/>",
        "<FILTERCOORDSYS string='PROJCS[nothing]'/>",
    };
    for (const std::string& cs : own) {
        CVxlCoordSys* target = coordSys(3857);
        recorder->keys.clear();
        bool ok = true;
        CVxlSpatialFilter* node =
            readFilter(filterXml("area_intersection", cs + kCities), &ok, target);
        EXPECT_FALSE(ok) << cs;
        EXPECT_TRUE(logged("msgBADPROJFILTERGEOM")) << cs;
        node->release();
        target->release();
    }
    // The same when the query's own system is unknown.
    CVxlCoordSys* unknown = coordSys(999999);
    bool ok = true;
    CVxlSpatialFilter* node = readFilter(
        filterXml("area_intersection", "<FILTERCOORDSYS id='4326'/>" + kCities), &ok, unknown);
    EXPECT_FALSE(ok);
    node->release();
    unknown->release();
}

// ---------------------------------------------------------------- buffer

TEST_F(CVxlSpatialFilterTest, BufferWidensTheGeometry) {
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
        CVxlSpatialFilter* plain = readFilter(filterXml("area_intersection", row.geometry));
        IOruGeometry* g = filterGeometry(plain);
        const Extent before = extentOf(g);
        g->release();
        plain->release();

        CVxlSpatialFilter* node =
            readFilter(filterXml("envelope_intersection", row.buffer + row.geometry), nullptr,
                       nullptr, row.mapUnits);
        COruSpatialFilterImpl* f = node->getOruSpatialFilter();
        EXPECT_EQ(f->getRelation(), ORU_SPATIALREL_ENVELOPE_INTERSECTION);
        g = f->getGeometry();
        f->release();
        EXPECT_EQ(g->getType(), ORU_GEOMETRY_POLYGON) << row.geometry;
        const Extent after = extentOf(g);
        g->release();
        const double tolerance = row.grow * 0.05;
        EXPECT_NEAR(before.minx - after.minx, row.grow, tolerance) << row.geometry;
        EXPECT_NEAR(after.maxx - before.maxx, row.grow, tolerance) << row.geometry;
        EXPECT_NEAR(before.miny - after.miny, row.grow, tolerance) << row.geometry;
        EXPECT_NEAR(after.maxy - before.maxy, row.grow, tolerance) << row.geometry;
        CVxlBuffer* buffer = node->getBuffer();
        ASSERT_NE(buffer, nullptr);
        EXPECT_DOUBLE_EQ(buffer->getDistance(), row.grow);
        buffer->release();
        node->release();
    }
}

TEST_F(CVxlSpatialFilterTest, BufferThatCannotBeBuiltFails) {
    const std::string rows[] = {
        // A box eaten away completely.
        "<BUFFER distance='-5'/>" + kBox,
    };
    for (const std::string& inner : rows) {
        recorder->keys.clear();
        bool ok = true;
        CVxlSpatialFilter* node = readFilter(filterXml("area_intersection", inner), &ok);
        EXPECT_FALSE(ok) << inner;
        EXPECT_TRUE(logged("msgBADBUF")) << inner;
        // The buffer node stays held.
        CVxlBuffer* buffer = node->getBuffer();
        EXPECT_NE(buffer, nullptr);
        if (buffer)
            buffer->release();
        node->release();
    }
}

// A filter element with a geometry the parser never gives: a bare path (no
// feature geometry), or none at all.
class OddFilter : public TOruObject<IVxlSpatialFilter, VXL_IID_SPATIALFILTER> {
  public:
    OddFilter(IVxlBuffer* buffer, bool withPath) : m_buffer(buffer), m_withPath(withPath) {
        COruUString relation(u"area_intersection");
        m_relation.set(relation);
    }
    ~OddFilter() override { oruRelease(m_buffer); }
    const COruUString* getTagName() override { return &m_tag; }
    void println() override {}
    void toString(COruUString& out, CFormatter*) override { out.append(m_tag); }
    IVxlBuffer* getBuffer() override {
        if (m_buffer)
            m_buffer->addRef();
        return m_buffer;
    }
    IOruGeometry* getGeometry() override {
        if (!m_withPath)
            return nullptr;
        COruPt points[2] = {COruPt(0, 0), COruPt(1, 1)};
        return new COruPathImpl(points, 2, 0);
    }
    IVxlCoordSys* getFilterCoordSys() override { return nullptr; }
    CVxlAttrImpl* getRelation() override { return &m_relation; }

  private:
    IVxlBuffer* m_buffer;
    bool m_withPath;
    CVxlAttrImpl m_relation;
    COruUString m_tag{u"SPATIALFILTER"};
};

TEST_F(CVxlSpatialFilterTest, OddGeometriesAreRefusedNotAsserted) {
    struct Row {
        bool buffer, path;
        const char* key;
    } rows[] = {
        {true, true, "msgBADBUF"},
        {true, false, "msgBADPROJFILTERGEOM"},
        {false, false, "msgBADPROJFILTERGEOM"},
    };
    for (const Row& row : rows) {
        IVxlQuery* query = parseQuery("<QUERY><BUFFER distance='1'/></QUERY>");
        OddFilter* element = new OddFilter(row.buffer ? query->getBuffer() : nullptr, row.path);
        query->release();
        recorder->keys.clear();
        CVxlSpatialFilter* node = new CVxlSpatialFilter(nullptr, 1);
        EXPECT_FALSE(node->read(element)) << row.key;
        EXPECT_TRUE(logged(row.key)) << row.key;
        node->release();
        element->release();
    }
}

// ---------------------------------------------------------------- densify

TEST_F(CVxlSpatialFilterTest, DensifyLinesAndAreasOnly) {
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
        std::vector<IVxlObject*> elements = filterElements(
            "<SPATIALQUERY>" + filterXml("area_intersection", row.geometry) + "</SPATIALQUERY>");
        ASSERT_EQ(elements.size(), 1u);
        CVxlSpatialFilter* node = new CVxlSpatialFilter(nullptr, 1);
        ASSERT_TRUE(node->read(elements.front()));
        auto* element = static_cast<IVxlSpatialFilter*>(elements.front());
        IOruGeometry* original = element->getGeometry();
        const int originalPoints = pointCount(original);
        node->densify(row.tolerance);
        const int n = filterPoints(node);
        EXPECT_GE(n, row.minPoints) << row.geometry << " " << row.tolerance;
        EXPECT_LE(n, row.maxPoints) << row.geometry << " " << row.tolerance;
        // The parsed element keeps its own geometry.
        EXPECT_EQ(pointCount(original), originalPoints);
        original->release();
        element->release();
        node->release();
    }
}

// ---------------------------------------------------------------- buffer node

TEST_F(CVxlSpatialFilterTest, BufferNodeValues) {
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
        CVxlBuffer* b = readBuffer(row.xml, row.mapUnits);
        EXPECT_NEAR(b->getDistance(), row.distance, 1e-9 * (1 + row.distance)) << row.xml;
        EXPECT_NEAR(b->getSmoothEdges(), row.smooth, 1e-9 * (1 + row.smooth)) << row.xml;
        EXPECT_EQ(b->getDoProject(), row.project) << row.xml;
        EXPECT_EQ(utf8(*b->getTargetLayerID()), row.id) << row.xml;
        EXPECT_EQ(utf8(*b->getTargetLayerName()), row.name) << row.xml;
        EXPECT_EQ(utf8(*b->getTargetLayerUniqueID()), row.unique) << row.xml;
        IVxlLayer* layer = b->getVxlTargetLayer();
        EXPECT_EQ(layer != nullptr, row.layer) << row.xml;
        if (layer)
            layer->release();
        CVxlSpatialQuery* q = b->getQuery();
        EXPECT_EQ(q != nullptr, row.query) << row.xml;
        if (q)
            q->release();
        COruUString text;
        b->toString(text);
        EXPECT_EQ(utf8(text).rfind("<BUFFER", 0), 0u) << row.xml;
        b->release();
    }
}

TEST_F(CVxlSpatialFilterTest, BufferFollowsMapUnits) {
    CVxlBuffer* b = readBuffer("<BUFFER distance='2' bufferunits='kilometers'/>", ORU_UNIT_METERS);
    EXPECT_DOUBLE_EQ(b->getDistance(), 2000.0);
    b->setMapUnits(ORU_UNIT_KILOMETERS);
    EXPECT_DOUBLE_EQ(b->getDistance(), 2.0);
    b->setMapUnits(0); // no units: the value as read
    EXPECT_DOUBLE_EQ(b->getDistance(), 2.0);
    b->release();
}

// A buffer read a second time keeps no target layer or query of before.
TEST_F(CVxlSpatialFilterTest, BufferReadAgainKeepsNothingOfBefore) {
    CVxlBuffer* b = readBuffer("<BUFFER distance='2'><TARGETLAYER id='7'/><QUERY where='A=1'/>"
                               "</BUFFER>",
                               ORU_UNIT_METERS);
    EXPECT_EQ(utf8(*b->getTargetLayerUniqueID()), "7");
    IVxlQuery* query = parseQuery("<QUERY><BUFFER distance='3'/></QUERY>");
    ASSERT_NE(query, nullptr);
    IVxlBuffer* again = query->getBuffer();
    EXPECT_TRUE(b->read(again));
    again->release();
    query->release();
    EXPECT_DOUBLE_EQ(b->getDistance(), 3.0);
    EXPECT_EQ(utf8(*b->getTargetLayerID()), "");
    EXPECT_EQ(utf8(*b->getTargetLayerUniqueID()), "");
    EXPECT_EQ(b->getVxlTargetLayer(), nullptr);
    EXPECT_EQ(b->getQuery(), nullptr);
    b->release();
}

int countFilters(IOruSpatialQuery* query, IOruGeometry* expect, int& matching) {
    int n = 0;
    matching = 0;
    IOruSpatialFilterEnum* filters = query->getSpatialFilters();
    while (IOruSpatialFilter* f = filters ? filters->next() : nullptr) {
        ++n;
        IOruGeometry* g = f->getGeometry();
        if (g == expect && f->getRelation() == ORU_SPATIALREL_AREA_INTERSECTION)
            ++matching;
        g->release();
        f->release();
    }
    if (filters)
        filters->release();
    return n;
}

TEST_F(CVxlSpatialFilterTest, BufferSpatialQuery) {
    CVxlSpatialFilter* box = readFilter(filterXml("area_intersection", kBox));
    IOruGeometry* boxGeometry = filterGeometry(box);
    box->release();
    auto* polygon = static_cast<IOruPolygon*>(boxGeometry->queryInterface(ORU_IID_POLYGON));
    boxGeometry->release();
    ASSERT_NE(polygon, nullptr);

    CVxlBuffer* plain = readBuffer("<BUFFER distance='1'><TARGETLAYER id='2'/></BUFFER>", 1);
    EXPECT_EQ(plain->getOruSpatialQuery(nullptr), nullptr);
    IOruSpatialQuery* q = plain->getOruSpatialQuery(polygon);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(utf8(q->getSubFields()), "#ALL#");
    EXPECT_EQ(utf8(q->getWhereClause()), "");
    EXPECT_EQ(utf8(q->getOrderBy()), "");
    int matching = 0;
    EXPECT_EQ(countFilters(q, polygon, matching), 1);
    EXPECT_EQ(matching, 1);
    q->release();
    plain->release();

    CVxlBuffer* withQuery =
        readBuffer("<BUFFER distance='1'><TARGETLAYER id='2'/><SPATIALQUERY where='POP &gt; 5' "
                   "subfields='NAME'>" +
                       filterXml("area_intersection", kErie) + "</SPATIALQUERY></BUFFER>",
                   1);
    q = withQuery->getOruSpatialQuery(polygon);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(utf8(q->getWhereClause()), "POP > 5");
    EXPECT_EQ(utf8(q->getSubFields()), "NAME");
    EXPECT_EQ(countFilters(q, polygon, matching), 2);
    EXPECT_EQ(matching, 1);
    q->release();
    withQuery->release();
    polygon->release();
}

} // namespace
