/*
 * Checks how QUERY and SPATIALQUERY elements become query nodes, and how those nodes are written
 * as XML, turned into data-object queries and merged. XML text usually passes through the test
 * kit's readNode into a node, whose getters, written text and data-object query are then compared
 * with expected values. A spatial query is a query that also carries a list of filters, so the
 * merge and reread rules are tried on both classes. Getters hand out references that the caller
 * must release, and several tests drop the source object before looking at the result, to show
 * that the result stands on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "COruSpatialFilterImpl.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "CVxlQuery.h"
#include "CVxlSpatialFilter.h"
#include "CVxlSpatialQuery.h"
#include "IOruCoordSys.h"
#include "IOruQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruSpatialQuery.h"
#include "VxlQueryTestKit.h"
#include "querymerge.h"

using namespace vxlq;

namespace {

std::string written(CVxlQuery* node) {
    COruUString out;
    node->toString(out);
    return utf8(out);
}

// The text counts only if getFSInfo also reports success, so a failure shows up even where the
// text happens to match.
std::string fsInfo(CVxlQuery* node) {
    COruUString out;
    EXPECT_TRUE(node->getFSInfo(out));
    return utf8(out);
}

// Counts by walking the enumerator to its end; a query without an enumerator counts as zero. The
// query is only borrowed, while the enumerator and each filter it returns are released here.
int filterCount(IOruSpatialQuery* query) {
    int n = 0;
    TOruRef<IOruSpatialFilterEnum> filters(query->getSpatialFilters());
    // The reference lives in the loop condition, so each filter is released before the next one is
    // fetched.
    while (TOruRef<IOruSpatialFilter> f{filters ? filters->next() : nullptr})
        ++n;
    return n;
}

// The id of `cs`, whose reference passes to this call.
int coordSysId(IOruCoordSys* cs) {
    TOruRef<IOruCoordSys> held(cs);
    // A null system gives -1, which differs from the ids the tests expect, so a missing system
    // fails the comparison instead of crashing.
    int id = -1;
    if (held)
        held->getCoordSysID(id);
    return id;
}

// `pattern` with "@FEATURE" and "@FILTER" replaced by the text of the
// query's coordinate-system nodes.
std::string withCoordSys(std::string pattern, CVxlQuery* q) {
    // The systems' own text is taken from the node, so a test fixes where a system is written but
    // not how it is worded.
    const struct {
        const char* mark;
        TOruRef<CVxlCoordSys> cs;
    } marks[] = {{"@FEATURE", TOruRef<CVxlCoordSys>(q->getFeatureCoordSys())},
                 {"@FILTER", TOruRef<CVxlCoordSys>(q->getFilterCoordSys())}};
    for (const auto& m : marks) {
        // The mark stays in the pattern when the node has no such system. The comparison then
        // fails with the mark visible in the message.
        if (!m.cs)
            continue;
        COruUString text;
        m.cs->toString(text);
        const size_t at = pattern.find(m.mark);
        if (at != std::string::npos)
            pattern.replace(at, std::string(m.mark).size(), utf8(text));
    }
    return pattern;
}

using CVxlQueryTest = VxlQueryTest;

// ---------------------------------------------------------------- reading

TEST_F(CVxlQueryTest, ReadsValuesAndDefaults) {
    // The first row fixes the defaults: all fields, accuracy 0, and -1 for both the feature limit
    // and the densify tolerance. The last row shows that an explicit limit of 0 and an accuracy of
    // -1 are kept as given and not turned into defaults.
    struct Row {
        std::string xml;
        std::string subfields, whereClause, joinTables, joinExpression, orderBy, searchOrder,
            filterOperator;
        double accuracy;
        int featureLimit;
        double densify;
    } rows[] = {
        {"<QUERY/>", "#ALL#", "", "", "", "", "", "", 0.0, -1, -1.0},
        {"<QUERY subfields='NAME POP_EST' where=\"NAME = 'Lake Erie'\" jointables='RIVERS' "
         "joinexpression='LAKES.ID=RIVERS.LAKE' order_by='NAME' searchorder='optimize' "
         "filteroperator='and' accuracy='0.25' featurelimit='20'><DENSIFY "
         "tolerance='2.5'/></QUERY>",
         "NAME POP_EST", "NAME = 'Lake Erie'", "RIVERS", "LAKES.ID=RIVERS.LAKE", "NAME", "optimize",
         "and", 0.25, 20, 2.5},
        // The XML parser resolves one level of entities; the where clause then
        // has the five entity texts replaced once more.
        {"<QUERY where=\"NAME = &apos;A&amp;amp;B&apos; AND POP &gt; 5\"/>", "#ALL#",
         "NAME = 'A&B' AND POP > 5", "", "", "", "", "", 0.0, -1, -1.0},
        {"<QUERY featurelimit='0' accuracy='-1'/>", "#ALL#", "", "", "", "", "", "", -1.0, 0, -1.0},
    };
    for (const Row& row : rows) {
        TOruRef<CVxlQuery> q(readNode<CVxlQuery>(row.xml));
        EXPECT_EQ(utf8(q->getSubFields()), row.subfields) << row.xml;
        // In the third row the attribute holds A&amp;amp;B. The parser makes it A&amp;B, and the
        // replacement in the clause makes it A&B.
        EXPECT_EQ(utf8(q->getWhereClause()), row.whereClause) << row.xml;
        EXPECT_EQ(utf8(q->getJoinTables()), row.joinTables) << row.xml;
        EXPECT_EQ(utf8(q->getJoinExpression()), row.joinExpression) << row.xml;
        EXPECT_EQ(utf8(q->getOrderBy()), row.orderBy) << row.xml;
        EXPECT_EQ(utf8(q->getSearchOrder()), row.searchOrder) << row.xml;
        EXPECT_EQ(utf8(q->getFilterOperator()), row.filterOperator) << row.xml;
        EXPECT_DOUBLE_EQ(q->getAccuracy(), row.accuracy) << row.xml;
        EXPECT_EQ(q->getFeatureLimit(), row.featureLimit) << row.xml;
        EXPECT_DOUBLE_EQ(q->getDensifyTolerance(), row.densify) << row.xml;
        // The DENSIFY child sets only the tolerance above: the row with 2.5 still reports -1 here,
        // so the two tolerances are separate values.
        EXPECT_DOUBLE_EQ(q->getFilterDensifyTolerance(), -1.0) << row.xml;
        // A plain query answers the cast with null, which is how a caller holding the base type
        // tells the two kinds apart.
        EXPECT_EQ(q->castToSpatialQuery(), nullptr);
    }
}

TEST_F(CVxlQueryTest, ReadsChildrenAndRefusesOtherElements) {
    TOruRef<CVxlQuery> q(
        readNode<CVxlQuery>("<QUERY><FEATURECOORDSYS id='3857'/><BUFFER distance='2' "
                            "bufferunits='kilometers'/></QUERY>"));
    TOruRef<CVxlCoordSys> cs(q->getFeatureCoordSys());
    ASSERT_NE(cs.get(), nullptr);
    // The reference from getOruCoordSys goes straight into coordSysId, which releases it.
    EXPECT_EQ(coordSysId(cs->getOruCoordSys()), 3857);
    cs.reset();
    EXPECT_EQ(q->getFilterCoordSys(), nullptr);
    TOruRef<CVxlBuffer> buffer(q->getBuffer());
    ASSERT_NE(buffer.get(), nullptr);
    // Map units of decimal degrees given to the node: kilometres converted.
    EXPECT_NE(buffer->getDistance(), 2.0);
    buffer.reset();
    q.reset();

    // An element that is not a query is refused; a null element too.
    TOruRef<CVxlQuery> empty(new CVxlQuery(0));
    TOruRef<IVxlQuery> element(parseQuery("<QUERY><BUFFER distance='1'/></QUERY>"));
    // A real element of the wrong kind, taken from inside a query, so the refusal has to come from
    // a check of the kind and not from a missing object.
    TOruRef<IVxlBuffer> notAQuery(element->getBuffer());
    EXPECT_FALSE(empty->read(notAQuery.get()));
    EXPECT_FALSE(empty->read(nullptr));
}

// ---------------------------------------------------------------- written forms

TEST_F(CVxlQueryTest, WrittenFormsAndParserRoundTrip) {
    // The two forms differ in what they leave out. toString writes empty attributes too, but a
    // feature limit only when it is positive: 25 appears, 0 and -1 do not. getFSInfo on a plain
    // query writes the where clause even when empty, the joins and order only when set, and
    // neither subfields, accuracy, limit nor child elements.
    struct Row {
        std::string xml;
        std::string text;   // toString
        std::string fsInfo; // getFSInfo
    } rows[] = {
        {"<QUERY/>",
         "<QUERY where=\"\" jointables=\"\" joinexpression=\"\" subfields=\"#ALL#\" order_by=\"\" "
         "accuracy=\"0\">\r\n</QUERY>",
         "<QUERY where=\"\" />"},
        {"<QUERY where='POP_EST &lt; 1000000' subfields='NAME' jointables='T2' "
         "joinexpression='T1.A=T2.A' order_by='NAME' featurelimit='25' accuracy='0.125'/>",
         "<QUERY where=\"POP_EST &lt; 1000000\" jointables=\"T2\" joinexpression=\"T1.A=T2.A\" "
         "subfields=\"NAME\" order_by=\"NAME\" featurelimit=\"25\" accuracy=\"0.125\">\r\n</QUERY>",
         "<QUERY where=\"POP_EST &lt; 1000000\" jointables=\"T2\" joinexpression=\"T1.A=T2.A\" "
         "order_by=\"NAME\" />"},
        // Quotes in the where text would end the attribute: they are escaped.
        {"<QUERY where='NAME = \"Erie\" OR NAME = &apos;x&apos;' featurelimit='0'/>",
         "<QUERY where=\"NAME = &quot;Erie&quot; OR NAME = &apos;x&apos;\" jointables=\"\" "
         "joinexpression=\"\" subfields=\"#ALL#\" order_by=\"\" accuracy=\"0\">\r\n</QUERY>",
         "<QUERY where=\"NAME = &quot;Erie&quot; OR NAME = &apos;x&apos;\" />"},
        // A line break or tab in a literal is written as a character
        // reference: written raw, a reader would turn it into a blank.
        {"<QUERY where='A = &apos;x&#10;y&#9;z&#13;&apos;'/>",
         "<QUERY where=\"A = &apos;x&#10;y&#9;z&#13;&apos;\" jointables=\"\" joinexpression=\"\" "
         "subfields=\"#ALL#\" order_by=\"\" accuracy=\"0\">\r\n</QUERY>",
         "<QUERY where=\"A = &apos;x&#10;y&#9;z&#13;&apos;\" />"},
        {"<QUERY accuracy='1e-7' featurelimit='-1'><FEATURECOORDSYS id='4326'/></QUERY>",
         "<QUERY where=\"\" jointables=\"\" joinexpression=\"\" subfields=\"#ALL#\" order_by=\"\" "
         "accuracy=\"1e-07\">\r\n@FEATURE\r\n</QUERY>",
         "<QUERY where=\"\" />"},
    };
    for (const Row& row : rows) {
        TOruRef<CVxlQuery> q(readNode<CVxlQuery>(row.xml));
        const std::string text = written(q.get());
        // The coordinate-system marks are filled in from the same node that was written.
        EXPECT_EQ(text, withCoordSys(row.text, q.get())) << row.xml;
        EXPECT_EQ(fsInfo(q.get()), row.fsInfo) << row.xml;
        // The written text reads back, through the parser, as the same query.
        TOruRef<CVxlQuery> again(readNode<CVxlQuery>(text));
        // Writing the reread node must give identical text, so nothing is escaped once more or
        // lost on each pass.
        EXPECT_EQ(written(again.get()), text) << row.xml;
        EXPECT_EQ(utf8(again->getWhereClause()), utf8(q->getWhereClause()));
        EXPECT_EQ(utf8(again->getJoinTables()), utf8(q->getJoinTables()));
        EXPECT_EQ(utf8(again->getOrderBy()), utf8(q->getOrderBy()));
        // Only the sign is compared, because a limit of 0 is not written and comes back as the
        // default -1. Both mean that no limit appears in the text.
        EXPECT_EQ(again->getFeatureLimit() > 0, q->getFeatureLimit() > 0);
        again.reset();
        // So does the service-information form.
        TOruRef<CVxlQuery> info(readNode<CVxlQuery>(fsInfo(q.get())));
        EXPECT_EQ(utf8(info->getOrderBy()), utf8(q->getOrderBy())) << row.xml;
        EXPECT_EQ(utf8(info->getWhereClause()), utf8(q->getWhereClause())) << row.xml;
    }
}

// The limit is the largest 32-bit signed value and has to appear with its ten digits. The accuracy
// is written with six significant digits, so -1.7976931348623157e308 becomes -1.79769e+308.
TEST_F(CVxlQueryTest, PrintsLargeNumbersCompletely) {
    TOruRef<CVxlQuery> q(new CVxlQuery(1));
    q->setFeatureLimit(2147483647);
    const std::string text = written(q.get());
    EXPECT_NE(text.find("featurelimit=\"2147483647\" accuracy=\"0\""), std::string::npos) << text;
    q = readNode<CVxlQuery>("<QUERY accuracy='-1.7976931348623157e308'/>");
    EXPECT_NE(written(q.get()).find("accuracy=\"-1.79769e+308\""), std::string::npos)
        << written(q.get());
}

// ---------------------------------------------------------------- data-object query

TEST_F(CVxlQueryTest, DataObjectQueryAndSearchOrder) {
    // Names are matched with their case: optimize gives code 1, but Optimize gives 0, the same as
    // an unknown word. An unknown order does not stop the data-object query from being made.
    struct Row {
        const char* searchOrder;
        int code;
    } rows[] = {{"optimize", 1}, {"spatialfirst", 2}, {"attributefirst", 3},
                {"Optimize", 0}, {"SPATIALFIRST", 0}, {"fastest", 0}};
    for (const Row& row : rows) {
        TOruRef<CVxlQuery> q(readNode<CVxlQuery>(
            std::string("<QUERY subfields='NAME' where='NAME = &apos;a&amp;amp;b&apos;' "
                        "jointables='T2' joinexpression='T1.A=T2.A' order_by='NAME' accuracy='0.5' "
                        "searchorder='") +
            row.searchOrder + "'><DENSIFY tolerance='3'/><FEATURECOORDSYS id='3857'/></QUERY>"));
        TOruRef<IOruQuery> dq(q->getOruQuery());
        ASSERT_NE(dq.get(), nullptr);
        EXPECT_EQ(dq->getSearchOrder(), row.code) << row.searchOrder;
        EXPECT_EQ(utf8(dq->getSubFields()), "NAME");
        // The data-object query receives the clause with its entities resolved, as getWhereClause
        // gives it, and not the stored text.
        EXPECT_EQ(utf8(dq->getWhereClause()), "NAME = 'a&b'");
        EXPECT_EQ(utf8(dq->getOrderBy()), "NAME");
        EXPECT_EQ(utf8(dq->getJoinTables()), "T2");
        EXPECT_EQ(utf8(dq->getJoinExpression()), "T1.A=T2.A");
        EXPECT_DOUBLE_EQ(dq->getAccuracy(), 0.5);
        EXPECT_DOUBLE_EQ(dq->getDensifyTolerance(), 3.0);
        EXPECT_EQ(coordSysId(dq->getFeatureCoordSys()), 3857);
        // An attribute query is no spatial query.
        EXPECT_EQ(dq->queryInterface(ORU_IID_SPATIALQUERY), nullptr);
    }
}

TEST_F(CVxlQueryTest, SettersAndCoordinateSystems) {
    TOruRef<CVxlQuery> q(new CVxlQuery(0));
    q->setWhereClause(ustr("A &lt; 3"));
    EXPECT_EQ(utf8(q->getWhereClause()), "A < 3");
    // The node stores the clause as it was set and resolves entities only in the getter. Writing
    // escapes the stored text, so the ampersand of &lt; becomes &amp; and a parser reading the
    // result arrives at the stored text again.
    EXPECT_EQ(fsInfo(q.get()), "<QUERY where=\"A &amp;lt; 3\" />");
    TOruRef<CVxlQuery> source(readNode<CVxlQuery>("<QUERY><FEATURECOORDSYS id='4326'/></QUERY>"));
    TOruRef<CVxlCoordSys> cs(source->getFeatureCoordSys());
    // One node serves as both systems. The local reference and the source query are dropped next,
    // so the query must hold references of its own for the id check to work.
    q->setFilterCoordSys(cs.get());
    q->setFeatureCoordSys(cs.get());
    cs.reset();
    source.reset();
    TOruRef<IOruQuery> dq(q->getOruQuery());
    EXPECT_EQ(coordSysId(dq->getFilterCoordSys()), 4326);
    dq.reset();
    // Null is a valid argument and clears the system.
    q->setFilterCoordSys(nullptr);
    EXPECT_EQ(q->getFilterCoordSys(), nullptr);
}

// ---------------------------------------------------------------- merging

TEST_F(CVxlQueryTest, MergeCombinesAsBothRestrict) {
    // Two clauses are each put in parentheses and joined with AND, while a single one is taken
    // over without them. Join tables are joined with a blank and join expressions with a
    // semicolon. The other's search order wins if it has one, but the own sort order stays if it
    // is set. The filter operator becomes the other's even when that is empty: in the fourth row
    // the own value and is gone afterwards.
    struct Row {
        std::string own, other;
        std::string where; // getFSInfo where text
        std::string clause, joinTables, joinExpression, searchOrder, filterOperator, orderBy;
    } rows[] = {
        {"<QUERY where='POP &gt; 5'/>", "<QUERY where='NAME = &apos;Erie&apos;'/>",
         "(POP &gt; 5) AND (NAME = &apos;Erie&apos;)", "(POP > 5) AND (NAME = 'Erie')", "", "", "",
         "", ""},
        {"<QUERY/>", "<QUERY where='A=1'/>", "A=1", "A=1", "", "", "", "", ""},
        {"<QUERY where='A=1'/>", "<QUERY/>", "A=1", "A=1", "", "", "", "", ""},
        {"<QUERY jointables='T1' joinexpression='E1' searchorder='optimize' filteroperator='and' "
         "order_by='NAME'/>",
         "<QUERY jointables='T2' joinexpression='E2' searchorder='spatialfirst' order_by='POP'/>",
         "", "", "T1 T2", "E1;E2", "spatialfirst", "", "NAME"},
        {"<QUERY jointables='T1' joinexpression='E1' searchorder='optimize'/>",
         "<QUERY filteroperator='or' order_by='POP'/>", "", "", "T1", "E1", "optimize", "or",
         "POP"},
        {"<QUERY/>", "<QUERY jointables='T2' joinexpression='E2'/>", "", "", "T2", "E2", "", "",
         ""},
        // Entities of the other's clause are replaced once only.
        {"<QUERY where='A=1'/>", "<QUERY where=\"N = &apos;&amp;amp;lt;&apos;\"/>",
         "(A=1) AND (N = &apos;&amp;amp;lt;&apos;)", "(A=1) AND (N = '&lt;')", "", "", "", "", ""},
    };
    for (const Row& row : rows) {
        TOruRef<CVxlQuery> own(readNode<CVxlQuery>(row.own));
        TOruRef<CVxlQuery> other(readNode<CVxlQuery>(row.other));
        // Worked out before the merge, because the merge changes the own subfields that go into
        // it.
        const COruUString expectedFields =
            mergeSubfields(own->getSubFields(), other->getSubFields());
        EXPECT_TRUE(own->merge(other.get())) << row.own << " + " << row.other;
        // The opening up to the first quote of the where value is 14 characters long. Only this
        // prefix is compared, since join and order attributes may follow.
        EXPECT_EQ(fsInfo(own.get()).substr(0, 14 + row.where.size()), "<QUERY where=\"" + row.where)
            << row.own;
        // In the last row the stored text is &amp;lt; and the getter gives &lt;. Had merging
        // combined resolved clauses, the getter would have resolved them again and given a bare
        // less-than sign.
        EXPECT_EQ(utf8(own->getWhereClause()), row.clause) << row.own;
        EXPECT_EQ(utf8(own->getJoinTables()), row.joinTables) << row.own;
        EXPECT_EQ(utf8(own->getJoinExpression()), row.joinExpression) << row.own;
        EXPECT_EQ(utf8(own->getSearchOrder()), row.searchOrder) << row.own;
        EXPECT_EQ(utf8(own->getFilterOperator()), row.filterOperator) << row.own;
        EXPECT_EQ(utf8(own->getOrderBy()), row.orderBy) << row.own;
        EXPECT_EQ(utf8(own->getSubFields()), utf8(expectedFields)) << row.own;
        TOruRef<IOruQuery> dq(own->getOruQuery());
        EXPECT_EQ(utf8(dq->getWhereClause()), row.clause);
    }
}

TEST_F(CVxlQueryTest, MergeSubfieldsNullAndSelf) {
    TOruRef<CVxlQuery> own(readNode<CVxlQuery>("<QUERY subfields='NAME POP' where='A=1'/>"));
    TOruRef<CVxlQuery> other(readNode<CVxlQuery>("<QUERY subfields='POP AREA'/>"));
    EXPECT_TRUE(own->merge(other.get()));
    // The merge helper supplies the expected list, so this checks that the node uses its rule on
    // both lists in this order, own fields first.
    EXPECT_EQ(utf8(own->getSubFields()), utf8(mergeSubfields(ustr("NAME POP"), ustr("POP AREA"))));
    const std::string before = written(own.get());
    EXPECT_TRUE(own->merge(nullptr));
    // Merging a query with itself is accepted as nothing to do. Without that case the clause would
    // become (A=1) AND (A=1).
    EXPECT_TRUE(own->merge(own.get()));
    EXPECT_EQ(written(own.get()), before);
}

// A request's where clause merged into a layer's query must never escape
// the layer's own condition: such a merge fails and changes nothing.
TEST_F(CVxlQueryTest, MergeRefusesClausesThatEscapeTheCondition) {
    // The first entry shows the danger. Joined as text it would read (REGION = 'north') AND (1=1)
    // OR (1=1), and because AND binds tighter than OR, every row would match. The last entry puts
    // the same pattern into the join expression, so checking the where clause alone is not enough.
    const std::string hostile[] = {
        "<QUERY where='1=1) OR (1=1'/>",
        "<QUERY where='A=1; DROP TABLE LAKES'/>",
        "<QUERY where='A=1 -- comment'/>",
        "<QUERY where='A=1 /* x'/>",
        "<QUERY where=\"NAME = 'unclosed\"/>",
        "<QUERY where='A=1)'/>",
        // Entities resolved into the clause count as the characters they give.
        "<QUERY where='A=&amp;apos;x) OR (1=1'/>",
        "<QUERY joinexpression='T1.A=T2.A) OR (1=1'/>",
    };
    for (const std::string& xml : hostile) {
        // Each clause is tried on a plain and on a spatial query, since the spatial one has
        // filters to leave alone as well.
        for (int spatial = 0; spatial < 2; ++spatial) {
            // The two branches give different reference types, so take hands out the raw pointers,
            // which do share the base type. The outer reference then owns the node.
            TOruRef<CVxlQuery> layer(
                spatial
                    ? readNode<CVxlSpatialQuery>(
                          "<SPATIALQUERY where=\"REGION = 'north'\" subfields='NAME'>"
                          "<SPATIALFILTER relation='area_intersection'>"
                          "<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/></SPATIALFILTER>"
                          "</SPATIALQUERY>")
                          .take()
                    : readNode<CVxlQuery>("<QUERY where=\"REGION = 'north'\" subfields='NAME'/>")
                          .take());
            // Cuts the six characters of the opening QUERY tag and the two closing characters,
            // leaving just the attributes to put into a SPATIALQUERY. This relies on each entry
            // being one empty QUERY element.
            TOruRef<CVxlQuery> request(
                spatial
                    ? readNode<CVxlSpatialQuery>("<SPATIALQUERY" + xml.substr(6, xml.size() - 8) +
                                                 "><SPATIALFILTER relation='area_intersection'>"
                                                 "<ENVELOPE minx='5' miny='5' maxx='6' maxy='6'/>"
                                                 "</SPATIALFILTER></SPATIALQUERY>")
                          .take()
                    : readNode<CVxlQuery>(xml).take());
            // The complete written form is compared, so a merge that changes the subfields or
            // filters before it finds the bad clause fails here too.
            const std::string before = written(layer.get());
            EXPECT_FALSE(layer->merge(request.get())) << xml;
            EXPECT_EQ(written(layer.get()), before) << xml;
            EXPECT_EQ(utf8(layer->getWhereClause()), "REGION = 'north'") << xml;
            TOruRef<IOruQuery> dq(layer->getOruQuery());
            EXPECT_EQ(utf8(dq->getWhereClause()), "REGION = 'north'") << xml;
            if (spatial) {
                TOruRef<IOruSpatialQuery> sq =
                    oruQuery<IOruSpatialQuery>(dq.get(), ORU_IID_SPATIALQUERY);
                ASSERT_NE(sq.get(), nullptr);
                // The request brings a filter of its own; a count of 2 would mean that it was
                // appended although the merge was refused.
                EXPECT_EQ(filterCount(sq.get()), 1) << xml;
            }
        }
    }
    // An own clause that is not one balanced expression is not combined either.
    TOruRef<CVxlQuery> own(readNode<CVxlQuery>("<QUERY where='A=1) OR (B=2'/>"));
    TOruRef<CVxlQuery> other(readNode<CVxlQuery>("<QUERY where='C=3'/>"));
    EXPECT_FALSE(own->merge(other.get()));
    EXPECT_EQ(utf8(own->getWhereClause()), "A=1) OR (B=2");
}

// ---------------------------------------------------------------- spatial query

const std::string kLakeFilter =
    "<SPATIALFILTER relation='area_intersection'><POLYGON><RING><COORDS>"
    "-83.5 41.4;-78.9 42.9;-79.8 42.2;-83.5 41.4</COORDS></RING></POLYGON></SPATIALFILTER>";
// Its relation differs from that of kLakeFilter, so the order of two filters can be told from
// their relations.
const std::string kBoxFilter =
    "<SPATIALFILTER relation='envelope_intersection'>"
    "<ENVELOPE minx='-90' miny='40' maxx='-75' maxy='49'/></SPATIALFILTER>";

TEST_F(CVxlQueryTest, SpatialQueryReadsFiltersInOrder) {
    TOruRef<CVxlSpatialQuery> q(readNode<CVxlSpatialQuery>(
        "<SPATIALQUERY where='POP &gt; 5' subfields='NAME #SHAPE#' order_by='NAME' "
        "featurelimit='3'>" +
        kLakeFilter + kBoxFilter + "</SPATIALQUERY>"));
    ASSERT_EQ(q->getFilterCount(), 2);
    // The cast returns the same object with a reference of its own, which has to be released
    // separately.
    TOruRef<CVxlSpatialQuery> self(q->castToSpatialQuery());
    EXPECT_EQ(self.get(), q.get());
    self.reset();
    TOruRef<CVxlSpatialFilter> first(q->getFilter(0));
    TOruRef<COruSpatialFilterImpl> f(first->getOruSpatialFilter());
    EXPECT_EQ(f->getRelation(), ORU_SPATIALREL_AREA_INTERSECTION);
    first.reset();
    TOruRef<CVxlSpatialFilter> second(q->getFilter(1));
    f.reset(second->getOruSpatialFilter());
    EXPECT_EQ(f->getRelation(), ORU_SPATIALREL_ENVELOPE_INTERSECTION);
    f.reset();
    second.reset();
    // Valid indexes run from 0 to the count less one. The count itself and negative values give
    // null.
    EXPECT_EQ(q->getFilter(2), nullptr);
    EXPECT_EQ(q->getFilter(-1), nullptr);

    TOruRef<IOruQuery> dq(q->getOruQuery());
    TOruRef<IOruSpatialQuery> sq = oruQuery<IOruSpatialQuery>(dq.get(), ORU_IID_SPATIALQUERY);
    ASSERT_NE(sq.get(), nullptr);
    // Filters must reach the data-object query as well as the node, since the query is what
    // carries them onwards.
    EXPECT_EQ(filterCount(sq.get()), 2);
    EXPECT_EQ(utf8(sq->getWhereClause()), "POP > 5");
    EXPECT_EQ(utf8(sq->getOrderBy()), "NAME");
}

TEST_F(CVxlQueryTest, SpatialQueryWrittenFormsRoundTrip) {
    TOruRef<CVxlSpatialQuery> q(readNode<CVxlSpatialQuery>(
        "<SPATIALQUERY where='NAME &lt;&gt; &apos;x&apos;' jointables='T2' joinexpression='E' "
        "subfields='NAME' accuracy='0.5' order_by='NAME' featurelimit='4'>"
        "<FEATURECOORDSYS id='4326'/><FILTERCOORDSYS id='4326'/>" +
        kBoxFilter + "</SPATIALQUERY>"));
    // Unlike the plain form, the spatial one writes neither order_by nor featurelimit, although
    // the element gives both. A round trip through this text therefore loses them, and only the
    // text and the filter count are compared below.
    const std::string head = "<SPATIALQUERY where=\"NAME &lt;&gt; &apos;x&apos;\" "
                             "jointables=\"T2\" joinexpression=\"E\" "
                             "subfields=\"NAME\" accuracy=\"0.5\">\r\n";
    // The filter brings its own line break and the query adds another, hence the blank line after
    // each filter.
    const std::string filter = "<SPATIALFILTER relation=\"envelope_intersection\" >\r\n"
                               "<ENVELOPE minx=\"-90\" miny=\"40\" maxx=\"-75\" maxy=\"49\" "
                               "/>\r\n</SPATIALFILTER>\r\n\r\n";
    const std::string text = written(q.get());
    EXPECT_EQ(text,
              withCoordSys(head + "@FEATURE\r\n@FILTER\r\n" + filter + "</SPATIALQUERY>", q.get()));
    // The expected text for the systems comes from the node itself, so this confirms separately
    // that the second one is written under the filter tag.
    EXPECT_NE(text.find("<FILTERCOORDSYS "), std::string::npos);
    // The service form of a spatial query keeps the subfields and accuracy, which the plain form
    // drops, and leaves out both coordinate systems.
    EXPECT_EQ(fsInfo(q.get()), head + filter + "</SPATIALQUERY>");
    TOruRef<CVxlSpatialQuery> again(readNode<CVxlSpatialQuery>(text));
    EXPECT_EQ(written(again.get()), text);
    EXPECT_EQ(again->getFilterCount(), 1);
}

// The second of three filters has an unknown relation. The first stays in the node and the third
// is not read although it is valid, so a failed read leaves a partly filled node.
TEST_F(CVxlQueryTest, SpatialQueryStopsAtAFailingFilter) {
    bool ok = true;
    TOruRef<CVxlSpatialQuery> q(readNode<CVxlSpatialQuery>(
        "<SPATIALQUERY>" + kLakeFilter +
            "<SPATIALFILTER relation='touches'><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>"
            "</SPATIALFILTER>" +
            kBoxFilter + "</SPATIALQUERY>",
        &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(q->getFilterCount(), 1);
    EXPECT_TRUE(logged("msgBADSPREL"));
}

TEST_F(CVxlQueryTest, SpatialMergeAppendsFilters) {
    TOruRef<CVxlSpatialQuery> layer(
        readNode<CVxlSpatialQuery>("<SPATIALQUERY where='A=1'>" + kLakeFilter + "</SPATIALQUERY>"));
    TOruRef<CVxlSpatialQuery> request(readNode<CVxlSpatialQuery>(
        "<SPATIALQUERY where='B=2'>" + kBoxFilter + kBoxFilter + "</SPATIALQUERY>"));
    TOruRef<CVxlQuery> attributes(readNode<CVxlQuery>("<QUERY where='C=3'/>"));
    EXPECT_TRUE(layer->merge(request.get()));
    // One own filter and two from the request make three. The two added ones are identical, and
    // duplicates are not dropped.
    EXPECT_EQ(layer->getFilterCount(), 3);
    EXPECT_TRUE(layer->merge(attributes.get()));
    // A plain query adds its clause but has no filters to give, so the count stays.
    EXPECT_EQ(layer->getFilterCount(), 3);
    EXPECT_TRUE(layer->merge(nullptr));
    EXPECT_TRUE(layer->merge(layer.get()));
    EXPECT_EQ(layer->getFilterCount(), 3);
    // Each merge wraps the clause built so far: first (A=1) AND (B=2), then that whole expression
    // in parentheses joined with (C=3).
    EXPECT_EQ(utf8(layer->getWhereClause()), "((A=1) AND (B=2)) AND (C=3)");
    // The filters are copies: the request's node ends without disturbing them.
    request.reset();
    TOruRef<IOruSpatialQuery> dq(layer->getOruSpatialQuery());
    EXPECT_EQ(filterCount(dq.get()), 3);
    dq.reset();
    // An attribute query takes in the attribute part only.
    TOruRef<CVxlQuery> plain(readNode<CVxlQuery>("<QUERY where='D=4'/>"));
    EXPECT_TRUE(plain->merge(layer.get()));
    EXPECT_EQ(utf8(plain->getWhereClause()), "(D=4) AND (((A=1) AND (B=2)) AND (C=3))");
}

// A layer's query merged into a request's query lends it copies of its
// filters: densifying the request's filters leaves the service's as they are.
TEST_F(CVxlQueryTest, DensifyingAMergedRequestLeavesTheServiceFilter) {
    // A straight line of two points, 10000 units long, so that added points are easy to count.
    const std::string line = "<SPATIALFILTER relation='area_intersection'>"
                             "<POLYLINE><PATH><COORDS>0 0;10000 0</COORDS></PATH></POLYLINE>"
                             "</SPATIALFILTER>";
    TOruRef<CVxlSpatialQuery> service(
        readNode<CVxlSpatialQuery>("<SPATIALQUERY>" + line + "</SPATIALQUERY>"));
    TOruRef<CVxlSpatialQuery> request(readNode<CVxlSpatialQuery>("<SPATIALQUERY where='A=1'/>"));
    // The request has no filter of its own, so the service's copy ends up at index 0, where the
    // points helper looks.
    ASSERT_TRUE(request->merge(service.get()));
    ASSERT_EQ(request->getFilterCount(), 1);
    auto points = [](CVxlSpatialQuery* q) {
        TOruRef<CVxlSpatialFilter> f(q->getFilter(0));
        TOruRef<COruSpatialFilterImpl> of(f->getOruSpatialFilter());
        TOruRef<IOruGeometry> g(of->getGeometry());
        const int n = pointCount(g.get());
        return n;
    };
    // Setting the tolerance changes no geometry by itself; the points are added by the
    // densifyFilters call.
    request->setFilterDensifyTolerance(1000);
    request->densifyFilters();
    // Segments of at most 1000 units need ten pieces for 10000, so at least 11 points. The exact
    // number is left open.
    EXPECT_GE(points(request.get()), 11);
    EXPECT_EQ(points(service.get()), 2);
    // The data-object queries agree: the service's still searches the line.
    TOruRef<IOruSpatialQuery> dq(service->getOruSpatialQuery());
    EXPECT_EQ(filterCount(dq.get()), 1);
    dq.reset();
    // Releasing the service first leaves the request's copy usable.
    service.reset();
    EXPECT_GE(points(request.get()), 11);
}

// A query node read a second time holds only what the second element gives:
// no where clause, filter or buffer of before.
TEST_F(CVxlQueryTest, ReadingAgainKeepsNothingOfBefore) {
    TOruRef<CVxlSpatialQuery> q(readNode<CVxlSpatialQuery>(
        "<SPATIALQUERY where='A=1' jointables='T2' order_by='NAME' featurelimit='5'>"
        "<FILTERCOORDSYS id='3857'/><BUFFER distance='1'/>" +
        kBoxFilter + "</SPATIALQUERY>"));
    // The second element also has one filter, so a count of 2 after rereading would show that
    // filters were appended instead of replaced.
    ASSERT_EQ(q->getFilterCount(), 1);
    TOruRef<IVxlQuery> again(
        parseQuery("<SPATIALQUERY subfields='NAME'>" + kBoxFilter + "</SPATIALQUERY>"));
    ASSERT_NE(again.get(), nullptr);
    EXPECT_TRUE(q->read(again.get()));
    // The element goes away before the checks, so the node must have taken over what it needs.
    again.reset();
    EXPECT_EQ(q->getFilterCount(), 1);
    EXPECT_EQ(utf8(q->getWhereClause()), "");
    EXPECT_EQ(utf8(q->getJoinTables()), "");
    EXPECT_EQ(utf8(q->getOrderBy()), "");
    EXPECT_EQ(utf8(q->getSubFields()), "NAME");
    // Attributes missing from the second element fall back to their defaults instead of keeping
    // the earlier values, here 5.
    EXPECT_EQ(q->getFeatureLimit(), -1);
    EXPECT_EQ(q->getFilterCoordSys(), nullptr);
    EXPECT_EQ(q->getBuffer(), nullptr);
    q.reset();

    // The same rule for the plain class, with a second element that gives nothing at all: the
    // tolerance returns to -1 and the subfields to all fields.
    TOruRef<CVxlQuery> plain(
        readNode<CVxlQuery>("<QUERY where='B=2'><DENSIFY tolerance='3'/></QUERY>"));
    TOruRef<IVxlQuery> other(parseQuery("<QUERY/>"));
    EXPECT_TRUE(plain->read(other.get()));
    other.reset();
    EXPECT_EQ(utf8(plain->getWhereClause()), "");
    EXPECT_EQ(plain->getDensifyTolerance(), -1.0);
    EXPECT_EQ(utf8(plain->getSubFields()), "#ALL#");
}

TEST_F(CVxlQueryTest, FilterCoordSysGivesMapUnitsAndDensifyNeedsTolerance) {
    // Web Mercator filters: a buffer of one kilometre is 1000 map units.
    TOruRef<CVxlSpatialQuery> q(readNode<CVxlSpatialQuery>(
        "<SPATIALQUERY><FILTERCOORDSYS id='3857'/>"
        "<SPATIALFILTER relation='area_intersection'><BUFFER distance='1' "
        "bufferunits='kilometers'/>"
        "<POLYLINE><PATH><COORDS>0 0;10000 0</COORDS></PATH></POLYLINE></SPATIALFILTER>"
        "<SPATIALFILTER relation='area_intersection'>"
        "<POLYLINE><PATH><COORDS>0 0;10000 0</COORDS></PATH></POLYLINE></SPATIALFILTER>"
        "</SPATIALQUERY>"));
    ASSERT_EQ(q->getFilterCount(), 2);
    TOruRef<CVxlSpatialFilter> buffered(q->getFilter(0));
    TOruRef<CVxlBuffer> buffer(buffered->getBuffer());
    ASSERT_NE(buffer.get(), nullptr);
    // The query's filter system supplies the map units to the buffers inside its filters, not just
    // to its own.
    EXPECT_DOUBLE_EQ(buffer->getDistance(), 1000.0);
    buffer.reset();
    buffered.reset();

    TOruRef<CVxlSpatialFilter> line(q->getFilter(1));
    // The geometry is fetched anew on each call, while the filter node is held throughout. The
    // rising count therefore shows that densifying works on the filters the query already has and
    // does not swap in new nodes.
    auto points = [&]() {
        TOruRef<COruSpatialFilterImpl> f(line->getOruSpatialFilter());
        TOruRef<IOruGeometry> g(f->getGeometry());
        const int n = pointCount(g.get());
        return n;
    };
    EXPECT_EQ(points(), 2);
    q->densifyFilters(); // no filter densify tolerance yet
    EXPECT_EQ(points(), 2);
    // Zero counts as no tolerance, just like the unset -1, so the call leaves the line at its two
    // points.
    q->setFilterDensifyTolerance(0);
    q->densifyFilters();
    EXPECT_EQ(points(), 2);
    q->setFilterDensifyTolerance(1000);
    q->densifyFilters();
    EXPECT_GE(points(), 11);
    line.reset();
    q.reset();

    // An attribute query has no filters to densify.
    TOruRef<CVxlQuery> plain(new CVxlQuery(1));
    plain->setFilterDensifyTolerance(1);
    // Nothing is compared here: the test is that the call returns normally on a query without
    // filters, even with a tolerance set.
    plain->densifyFilters();
}

} // namespace
