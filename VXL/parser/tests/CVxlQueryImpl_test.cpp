/*
 * Checks the readers for SPATIALFILTER, BUFFER, QUERY and SPATIALQUERY, which nest in one another:
 * a query can hold a buffer and filters, a filter a buffer and a geometry, a buffer a query or a
 * target layer. Tables go through runCases, which reads a row, writes it back and compares both
 * results. Single tests then cover ownership of returned objects, prefixes and shape names in the
 * subfields, and the depth limit. Spatial filters are collected in a list, whereas of a repeated
 * buffer, densify or coordinate system the first one counts. When a child fails, its status
 * becomes that of the element around it.
 */
#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlBufferImpl.h"
#include "CVxlQueryImpl.h"
#include "CVxlSpatialFilterImpl.h"
#include "IOruGeometry.h"
#include "IVxlCoordSys.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The texts are std::string and not character pointers because rows are joined with + from the
// shared constants below.
struct Case {
    std::string xml;
    int status;
    std::string written; // empty: not compared
};

template <class T> void runCases(const std::vector<Case>& cases) {
    // The context is made for 1.1 because kPolygon separates x from y by a blank and points by a
    // semicolon, the separators that go with this version.
    VxlTestContext c(u"1.1");
    for (const Case& row : cases) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<T>(c.ctx, row.xml, written), row.status) << row.xml;
        if (!row.written.empty()) {
            EXPECT_EQ(written, row.written) << row.xml;
        }
    }
}

const std::string kQueryImplEnvelope = "<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>";
const std::string kEnvelopeWritten = "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"1\" />\r\n";
// The ring has four points, the last equal to the first. It is read from one COORDS text but
// written as single POINT elements, so input and output differ in form.
const std::string kPolygon = "<POLYGON><RING><COORDS>0 0;0 1;1 1;0 0</COORDS></RING></POLYGON>";
const std::string kPolygonWritten =
    "<POLYGON>\r\n<RING>\r\n<POINT x=\"0\" y=\"0\" />\r\n<POINT x=\"0\" y=\"1\" />\r\n"
    "<POINT x=\"1\" y=\"1\" />\r\n<POINT x=\"0\" y=\"0\" />\r\n</RING>\r\n</POLYGON>\r\n";

// A filter keeps one geometry: with a polygon followed by an envelope, just the polygon is
// written. The missing relation is reported ahead of the broken polygon beside it. A buffer alone
// does not make a filter, since a geometry is required, and a broken child of any kind tried here
// fails the whole filter with that child's status.
TEST(CVxlSpatialFilterImpl, Cases) {
    runCases<CVxlSpatialFilterImpl>({
        {"<SPATIALFILTER relation='area_intersection'>" + kPolygon + kQueryImplEnvelope +
             "</SPATIALFILTER>",
         VXL_SUCCESS,
         "<SPATIALFILTER relation=\"area_intersection\" >\r\n" + kPolygonWritten +
             "</SPATIALFILTER>\r\n"},
        // Written in a fixed order: coordinate system, buffer, geometry.
        {"<spatialfilter relation='touches'>" + kQueryImplEnvelope +
             "<BUFFER distance='5'/><FILTERCOORDSYS id='4326'/></spatialfilter>",
         VXL_SUCCESS,
         "<SPATIALFILTER relation=\"touches\" >\r\n<FILTERCOORDSYS id=\"4326\" />\r\n"
         "<BUFFER distance=\"5\">\r\n</BUFFER>\r\n" +
             kEnvelopeWritten + "</SPATIALFILTER>\r\n"},
        {"<SPATIALFILTER relation='a&amp;b&lt;'>" + kQueryImplEnvelope + "</SPATIALFILTER>",
         VXL_SUCCESS,
         "<SPATIALFILTER relation=\"a&amp;b&lt;\" >\r\n" + kEnvelopeWritten +
             "</SPATIALFILTER>\r\n"},
        {"<SPATIALFILTER><POLYGON/></SPATIALFILTER>", VXL_SPATIALFILTER_RELATIONNOTFOUND, ""},
        {"<SPATIALFILTER relation='x'><POLYGON/></SPATIALFILTER>", VXL_POLYGON_INCORRECT, ""},
        {"<SPATIALFILTER relation='x'><BUFFER distance='1'/></SPATIALFILTER>",
         VXL_SPATIALFILTER_GEOMETRYNOTFOUND, ""},
        {"<SPATIALFILTER relation='x'><ENVELOPE minx='0'/></SPATIALFILTER>",
         VXL_ENVELOPE_MINYNOTFOUND, ""},
        {"<SPATIALFILTER relation='x'><MULTIPOINT/></SPATIALFILTER>", VXL_MULTIPOINT_INCORRECT, ""},
        {"<SPATIALFILTER relation='x'><POLYLINE/></SPATIALFILTER>", VXL_POLYLINE_INCORRECT, ""},
        {"<SPATIALFILTER relation='x'><FILTERCOORDSYS/>" + kQueryImplEnvelope + "</SPATIALFILTER>",
         VXL_COORDSYS_INCORRECT, ""},
        {"<SPATIALFILTER relation='x'><BUFFER/>" + kQueryImplEnvelope + "</SPATIALFILTER>",
         VXL_BUFFER_DISTANCENOTFOUND, ""},
    });
}

// For a filter given by an envelope, getGeometry builds a new geometry per call. The caller owns
// what it gets, and two callers do not share an object. A buffer or coordinate system that was not
// in the XML is null, not an empty object.
TEST(CVxlSpatialFilterImpl, EnvelopeGivesANewGeometryEachTime) {
    VxlTestContext c;
    VxlTestDom dom("<SPATIALFILTER relation='x'>" + kQueryImplEnvelope + "</SPATIALFILTER>");
    TOruRef<CVxlSpatialFilterImpl> f(new CVxlSpatialFilterImpl(c.ctx));
    ASSERT_EQ(f->read(dom.root()), VXL_SUCCESS);
    TOruRef<IOruGeometry> a(f->getGeometry());
    TOruRef<IOruGeometry> b(f->getGeometry());
    ASSERT_NE(a.get(), nullptr);
    EXPECT_NE(a.get(), b.get());
    a.reset();
    b.reset();
    EXPECT_EQ(f->getBuffer(), nullptr);
    EXPECT_EQ(f->getFilterCoordSys(), nullptr);
}

// The distance must be a number: 'ten' gives the same status as no distance at all. Numbers are
// written in short form, so 10.50 becomes 10.5. smoothedges='true' is dropped without an error
// while '2' is kept, as that attribute takes a number. Text and unknown elements inside a target
// layer do not appear in the output.
TEST(CVxlBufferImpl, Cases) {
    runCases<CVxlBufferImpl>({
        {"<BUFFER distance='10'/>", VXL_SUCCESS, "<BUFFER distance=\"10\">\r\n</BUFFER>\r\n"},
        {"<BUFFER distance='10.50' smoothedges='true' bufferunits='meters' project='false'/>",
         VXL_SUCCESS,
         "<BUFFER distance=\"10.5\" bufferunits=\"meters\" project=\"false\">\r\n</BUFFER>\r\n"},
        {"<BUFFER bufferunits='x&quot;' distance='1' smoothedges='2'/>", VXL_SUCCESS,
         "<BUFFER smoothedges=\"2\" distance=\"1\" bufferunits=\"x&quot;\">\r\n</BUFFER>\r\n"},
        {"<BUFFER/>", VXL_BUFFER_DISTANCENOTFOUND, ""},
        {"<BUFFER distance='ten'/>", VXL_BUFFER_DISTANCENOTFOUND, ""},
        // The first query counts, a second one is not read.
        {"<BUFFER distance='1'><QUERY where='A=1'/><SPATIALQUERY/><QUERY/></BUFFER>", VXL_SUCCESS,
         "<BUFFER distance=\"1\">\r\n<QUERY subfields=\"\" where=\"A=1\" >\r\n</QUERY>\r\n"
         "</BUFFER>\r\n"},
        {"<BUFFER distance='1'><QUERY><DENSIFY/></QUERY></BUFFER>", VXL_DENSIFY_TOLERANCENOTFOUND,
         ""},
        // A target layer is read as a layer (the first one counts), whether
        // or not a parser was created before.
        {"<BUFFER distance='1'><targetlayer id='7'/><TARGETLAYER id='8'/></BUFFER>", VXL_SUCCESS,
         "<BUFFER distance=\"1\">\r\n<TARGETLAYER id=\"7\">\r\n</TARGETLAYER>\r\n</BUFFER>\r\n"},
        {"<BUFFER distance='1'><TARGETLAYER name='a&quot;b'>&lt;x/&gt;<A>1 &amp; 2</A>"
         "</TARGETLAYER></BUFFER>",
         VXL_SUCCESS,
         "<BUFFER distance=\"1\">\r\n<TARGETLAYER name=\"a&quot;b\">\r\n</TARGETLAYER>\r\n"
         "</BUFFER>\r\n"},
    });
}

// A stand-in for the layer object.
class FakeLayer : public TVxlObject<IVxlObject, VXL_IID_LAYER> {
  public:
    explicit FakeLayer(CContext* parent) : TVxlObject(parent) {}
    // The fixed tag has no id, so the output shows which reader made the layer: the regular one
    // would write id="1" for the element used below.
    void toString(COruUString& out, CFormatter*) override { out.append(u"<TARGETLAYER/>\r\n"); }
};

// The layer is handed out before the element is judged, so the caller receives an object to
// release even when the status is a failure.
int readFakeLayer(CContext* parent, xercesc::DOMElement* element, IVxlObject** out) {
    *out = new FakeLayer(parent);
    return element->hasAttribute(u"id") ? VXL_SUCCESS : VXL_LAYER_NAMEIDNOTFOUND;
}

TEST(CVxlBufferImpl, TargetLayerThroughTheLayerReader) {
    // Has to be set before read, because that is when the TARGETLAYER element is turned into an
    // object.
    CVxlBufferImpl::setTargetLayerReader(&readFakeLayer);
    VxlTestContext c;
    {
        VxlTestDom dom("<BUFFER distance='1'><TARGETLAYER id='1'/></BUFFER>");
        TOruRef<CVxlBufferImpl> b(new CVxlBufferImpl(c.ctx));
        ASSERT_EQ(b->read(dom.root()), VXL_SUCCESS);
        TOruRef<IVxlObject> layer(b->getTargetLayer());
        ASSERT_NE(layer.get(), nullptr);
        TOruRef<IOruObject> asLayer(layer->queryInterface(VXL_IID_LAYER));
        ASSERT_NE(asLayer.get(), nullptr);
        asLayer.reset();
        layer.reset();
        COruUString out;
        b->toString(out, nullptr);
        EXPECT_EQ(vxlUtf8(out), "<BUFFER distance=\"1\">\r\n<TARGETLAYER/>\r\n</BUFFER>\r\n");
    }
    {
        // An element without an id makes the reader fail, and its status must come out of the
        // buffer's read unchanged.
        VxlTestDom dom("<BUFFER distance='1'><TARGETLAYER/></BUFFER>");
        TOruRef<CVxlBufferImpl> b(new CVxlBufferImpl(c.ctx));
        EXPECT_EQ(b->read(dom.root()), VXL_LAYER_NAMEIDNOTFOUND);
    }
    // The reader belongs to the class and not to one buffer, so it would stay in force for tests
    // that run later; null takes it out again.
    CVxlBufferImpl::setTargetLayerReader(nullptr);
}

// Unlike the other attributes, subfields is written even when absent, as an empty value.
// featurelimit keeps its text 0010, while accuracy is rewritten from 0.50 to 0.5. A plain QUERY
// ignores SPATIALFILTER and FILTERCOORDSYS even when they are broken; the same elements fail the
// read under SPATIALQUERY.
TEST(CVxlQueryImpl, Cases) {
    runCases<CVxlQueryImpl>({
        {"<QUERY/>", VXL_SUCCESS, "<QUERY subfields=\"\" >\r\n</QUERY>\r\n"},
        {"<QUERY filteroperator='and' searchorder='s' featurelimit='0010' order_by='B' "
         "where='A &lt; 3' joinexpression='x=&quot;y&quot;' jointables='T' accuracy='0.50' "
         "subfields='A B'/>",
         VXL_SUCCESS,
         "<QUERY subfields=\"A B\" accuracy=\"0.5\" jointables=\"T\" "
         "joinexpression=\"x=&quot;y&quot;\" where=\"A &lt; 3\" order_by=\"B\" "
         "featurelimit=\"0010\" searchorder=\"s\" filteroperator=\"and\" >\r\n</QUERY>\r\n"},
        // Children in a fixed order; filters only in a spatial query.
        {"<spatialquery><SPATIALFILTER relation='r'>" + kQueryImplEnvelope +
             "</SPATIALFILTER><DENSIFY tolerance='2'/><FILTERCOORDSYS id='2'/>"
             "<FEATURECOORDSYS id='1'/><BUFFER distance='3'/><SPATIALFILTER relation='s'>" +
             kQueryImplEnvelope + "</SPATIALFILTER></spatialquery>",
         VXL_SUCCESS,
         "<SPATIALQUERY subfields=\"\" >\r\n<BUFFER distance=\"3\">\r\n</BUFFER>\r\n"
         "<FEATURECOORDSYS id=\"1\" />\r\n<FILTERCOORDSYS id=\"2\" />\r\n"
         "<DENSIFY tolerance=\"2\" />\r\n<SPATIALFILTER relation=\"r\" >\r\n" +
             kEnvelopeWritten + "</SPATIALFILTER>\r\n<SPATIALFILTER relation=\"s\" >\r\n" +
             kEnvelopeWritten + "</SPATIALFILTER>\r\n</SPATIALQUERY>\r\n"},
        {"<QUERY><SPATIALFILTER relation='r'/><FILTERCOORDSYS/></QUERY>", VXL_SUCCESS,
         "<QUERY subfields=\"\" >\r\n</QUERY>\r\n"},
        // Only the first of a kind is read, also when a later one is broken.
        {"<QUERY><DENSIFY tolerance='1'/><DENSIFY/><BUFFER distance='1'/><BUFFER/>"
         "<FEATURECOORDSYS id='1'/><FEATURECOORDSYS/></QUERY>",
         VXL_SUCCESS, ""},
        {"<QUERY><BUFFER/></QUERY>", VXL_BUFFER_DISTANCENOTFOUND, ""},
        {"<QUERY><FEATURECOORDSYS/></QUERY>", VXL_COORDSYS_INCORRECT, ""},
        {"<QUERY><DENSIFY/></QUERY>", VXL_DENSIFY_TOLERANCENOTFOUND, ""},
        {"<SPATIALQUERY><FILTERCOORDSYS/></SPATIALQUERY>", VXL_COORDSYS_INCORRECT, ""},
        {"<SPATIALQUERY><SPATIALFILTER/></SPATIALQUERY>", VXL_SPATIALFILTER_RELATIONNOTFOUND, ""},
        {"<SPATIALQUERY><SPATIALFILTER relation='r'/></SPATIALQUERY>",
         VXL_SPATIALFILTER_GEOMETRYNOTFOUND, ""},
    });
}

// An empty subfields attribute counts as unset. The filter list exists even when it has no
// entries, so callers can loop over it without a null check, but an absent buffer or densify is
// null and has to be tested for.
TEST(CVxlQueryImpl, GettersOfAnEmptyQuery) {
    VxlTestContext c;
    VxlTestDom dom("<QUERY subfields=''/>");
    TOruRef<CVxlQueryImpl> q(new CVxlQueryImpl(c.ctx));
    ASSERT_EQ(q->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(q->isSpatialQuery(), 0);
    for (CVxlAttrImpl* a : {q->getAccuracy(), q->getJoinTables(), q->getJoinExpression(),
                            q->getWhereClause(), q->getSubFields(), q->getFeatureLimit(),
                            q->getSearchOrder(), q->getFilterOperator(), q->getOrderBy()})
        EXPECT_FALSE(a->isSet());
    TOruRef<COruObjectList> filters(q->getFilters());
    ASSERT_NE(filters.get(), nullptr);
    EXPECT_EQ(filters->getCount(), 0);
    filters.reset();
    EXPECT_EQ(q->getBuffer(), nullptr);
    EXPECT_EQ(q->getFilterDensify(), nullptr);
}

TEST(CVxlQueryImpl, WhereIsKeptAsReadAndFeatureLimitAsNumber) {
    VxlTestContext c;
    VxlTestDom dom("<QUERY where='A &lt; 3' featurelimit='0010'/>");
    TOruRef<CVxlQueryImpl> q(new CVxlQueryImpl(c.ctx));
    ASSERT_EQ(q->read(dom.root()), VXL_SUCCESS);
    // In memory the clause is plain text; the escape returns only when the query is written.
    EXPECT_EQ(vxlUtf8(q->getWhereClause()->getString()), "A < 3");
    // The leading zeros do not make the value octal, which would give 8.
    EXPECT_EQ(q->getFeatureLimit()->getInt(), 10);
}

// The filter that fails is not added, so the list never holds a half-read entry, and the filters
// before it stay available despite the status.
TEST(CVxlQueryImpl, FailingSecondFilterKeepsTheFirst) {
    VxlTestContext c;
    VxlTestDom dom("<SPATIALQUERY><SPATIALFILTER relation='r'>" + kQueryImplEnvelope +
                   "</SPATIALFILTER><SPATIALFILTER/></SPATIALQUERY>");
    TOruRef<CVxlQueryImpl> q(new CVxlQueryImpl(c.ctx));
    EXPECT_EQ(q->read(dom.root()), VXL_SPATIALFILTER_RELATIONNOTFOUND);
    TOruRef<COruObjectList> filters(q->getFilters());
    EXPECT_EQ(filters->getCount(), 1);
}

// The subfields are split at blanks, each unqualified word gets the prefix and a dot, and the
// words are joined with single blanks. With an empty prefix the text is left untouched, which is
// why the double blank survives in the last row.
TEST(CVxlQueryImpl, PrefixedSubFields) {
    struct {
        const char* prefix;
        const char* subfields;
        const char* expected;
    } rows[] = {
        {"T", "A  B", "T.A T.B"},
        // Special and already qualified names stay as they are.
        {"T", "#ALL#", "#ALL#"},
        {"T", "OWNERS.NAME #SHAPE# AREA", "OWNERS.NAME #SHAPE# T.AREA"},
        {"", "A  B", "A  B"},
    };
    VxlTestContext c;
    for (auto& row : rows) {
        VxlTestDom dom(std::string("<QUERY subfields='") + row.subfields +
                       "' filteroperator='or'/>");
        COruUString prefix(row.prefix);
        TOruRef<CVxlQueryImpl> q(new CVxlQueryImpl(prefix, c.ctx));
        ASSERT_EQ(q->read(dom.root()), VXL_SUCCESS);
        EXPECT_EQ(vxlUtf8(q->getSubFields()->getString()), row.expected) << row.subfields;
        // Shows that a query made with a prefix still reads its other attributes.
        EXPECT_TRUE(q->getFilterOperator()->isSet());
    }
}

// The field name is matched without regard to case: with "shape" given, the word SHAPE becomes
// #SHAPE#, and the list is rebuilt with single blanks. Where no subfields were read the call must
// not create any, as a set but empty attribute would differ from an unset one.
TEST(CVxlQueryImpl, FixShapeField) {
    VxlTestContext c;
    COruUString shape(u"shape");
    {
        VxlTestDom dom("<QUERY subfields='SHAPE  NAME'/>");
        TOruRef<CVxlQueryImpl> q(new CVxlQueryImpl(c.ctx));
        ASSERT_EQ(q->read(dom.root()), VXL_SUCCESS);
        q->fixShapeField(shape);
        EXPECT_EQ(vxlUtf8(q->getSubFields()->getString()), "#SHAPE# NAME");
    }
    {
        VxlTestDom dom("<QUERY/>");
        TOruRef<CVxlQueryImpl> q(new CVxlQueryImpl(c.ctx));
        ASSERT_EQ(q->read(dom.root()), VXL_SUCCESS);
        q->fixShapeField(shape);
        EXPECT_FALSE(q->getSubFields()->isSet());
    }
}

// 5000 rounds of two elements nest 10000 deep. The elements are well formed and complete, so depth
// is the reason for the failure. A reader that followed them down by recursion would risk
// exhausting the stack, and the limit has to turn that into a status.
TEST(CVxlQueryImpl, DeepNestingAnswersWithAStatus) {
    std::string xml;
    const int levels = 5000;
    for (int i = 0; i < levels; ++i)
        xml += "<QUERY><BUFFER distance='1'>";
    for (int i = 0; i < levels; ++i)
        xml += "</BUFFER></QUERY>";
    VxlTestContext c;
    std::string written;
    EXPECT_EQ(vxlReadWrite<CVxlQueryImpl>(c.ctx, xml, written), VXL_FAILURE);

    // The second route goes through the filters, with three elements a round and 15000 in all.
    // None of these filters has a geometry, so a read that reached the end would report
    // VXL_SPATIALFILTER_GEOMETRYNOTFOUND; plain VXL_FAILURE shows that the limit came first.
    std::string filters;
    for (int i = 0; i < levels; ++i)
        filters += "<SPATIALQUERY><SPATIALFILTER relation='r'><BUFFER distance='1'>";
    for (int i = 0; i < levels; ++i)
        filters += "</BUFFER></SPATIALFILTER></SPATIALQUERY>";
    EXPECT_EQ(vxlReadWrite<CVxlQueryImpl>(c.ctx, filters, written), VXL_FAILURE);
}

// Ten rounds make 20 nested elements, which the depth limit must let through.
TEST(CVxlQueryImpl, ModerateNestingIsRead) {
    std::string xml;
    for (int i = 0; i < 10; ++i)
        xml += "<QUERY><BUFFER distance='1'>";
    for (int i = 0; i < 10; ++i)
        xml += "</BUFFER></QUERY>";
    VxlTestContext c;
    std::string written;
    EXPECT_EQ(vxlReadWrite<CVxlQueryImpl>(c.ctx, xml, written), VXL_SUCCESS);
    std::string again;
    // Reads the written text back and compares the two outputs, not output with input: the first
    // input has single quotes and no subfields, so it differs from its written form, but from then
    // on the text must stay the same.
    EXPECT_EQ(vxlReadWrite<CVxlQueryImpl>(c.ctx, written, again), VXL_SUCCESS);
    EXPECT_EQ(written, again);
}

} // namespace
