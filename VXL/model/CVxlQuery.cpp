/*
 * Holds one query in a form that can be read from an element, written back, combined with another
 * query and turned into a data-object query. The where condition is kept twice: m_whereText as it
 * stood in the element, for writing, and m_whereClause with its entities replaced, for searching.
 * Both must change together, which readQuery, setWhereClause and merge take care of. getOruQuery
 * passes subfields, clause and order to the constructor of the new object and leaves the other
 * settings to setQuery. The coordinate systems and the buffer are owned by reference count and
 * released in the destructor or before another read.
 */
#include "CVxlQuery.h"

#include "COruQueryImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "IOruCoordSys.h"
#include "IOruQuery.h"
#include "IVxlBuffer.h"
#include "IVxlCoordSys.h"
#include "IVxlDensify.h"
#include "IVxlQuery.h"
#include "VxlIds.h"
#include "VxlQueryText.h"
#include "querymerge.h"

namespace {

// The subfields value of a query that names none; the constructor, clearRead and readQuery all
// fall back to it.
const char16_t kAllFields[] = u"#ALL#";

bool isSet(CVxlAttrImpl* attr) {
    return attr && attr->isSet();
}

// The tolerance of a DENSIFY or FILTERDENSIFY child (whose reference is
// given up); `value` unchanged without one.
void readTolerance(IVxlDensify* given, double& value) {
    // The caller sets the default beforehand: clearRead has put both tolerances at -1, and they
    // stay there when the child or its attribute is absent.
    TOruRef<IVxlDensify> densify(given);
    CVxlAttrImpl* tolerance = densify ? densify->getTolerance() : nullptr;
    if (isSet(tolerance))
        value = tolerance->getDouble();
}

} // namespace

// m_givenMapUnits is copied from m_mapUnits, which works because m_mapUnits is declared first in
// the class. A code of 0 therefore gives 1 in both.
CVxlQuery::CVxlQuery(int mapUnits)
    : m_subFields(kAllFields), m_mapUnits(mapUnits ? mapUnits : 1), m_givenMapUnits(m_mapUnits) {}

CVxlQuery::~CVxlQuery() {
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_buffer);
}

bool CVxlQuery::read(IVxlObject* element) {
    return readQuery(element);
}

// A new member that readQuery fills must be reset here too, or a second read would keep the old
// value when the new element lacks it. The map units return to the constructor's value and not to
// a fixed one.
void CVxlQuery::clearRead() {
    m_joinTables.remove();
    m_joinExpression.remove();
    m_whereText.remove();
    m_whereClause.remove();
    m_subFields = kAllFields;
    m_searchOrder.remove();
    m_filterOperator.remove();
    m_orderBy.remove();
    m_accuracy = 0.0;
    m_featureLimit = -1;
    oruRelease(m_featureCoordSys);
    oruRelease(m_filterCoordSys);
    oruRelease(m_buffer);
    m_filterDensifyTolerance = -1.0;
    m_densifyTolerance = -1.0;
    m_mapUnits = m_givenMapUnits;
}

// The type check comes before clearRead, so an element that is no query leaves the node as it was.
// Attributes that are absent keep the empty query's values.
bool CVxlQuery::readQuery(IVxlObject* element) {
    auto query = oruQuery<IVxlQuery>(element, VXL_IID_QUERY);
    if (!query)
        return false;
    // Read again, the node holds only what the new element gives.
    clearRead();
    CVxlAttrImpl* attr = query->getJoinTables();
    if (isSet(attr))
        m_joinTables = attr->getString();
    attr = query->getJoinExpression();
    if (isSet(attr))
        m_joinExpression = attr->getString();
    attr = query->getSubFields();
    if (isSet(attr))
        m_subFields = attr->getString();
    else
        m_subFields = kAllFields;
    attr = query->getWhereClause();
    if (isSet(attr))
        m_whereText = attr->getString();
    attr = query->getOrderBy();
    if (isSet(attr))
        m_orderBy = attr->getString();
    attr = query->getSearchOrder();
    if (isSet(attr))
        m_searchOrder = attr->getString();
    attr = query->getFilterOperator();
    if (isSet(attr))
        m_filterOperator = attr->getString();
    attr = query->getAccuracy();
    m_accuracy = isSet(attr) ? attr->getDouble() : 0.0;
    attr = query->getFeatureLimit();
    m_featureLimit = isSet(attr) ? attr->getInt() : -1;
    // The escaped text is kept for writing and only the copy is unescaped. With "POP &lt; 5" in
    // m_whereText, m_whereClause becomes "POP < 5".
    m_whereClause = m_whereText;
    m_whereClause.unEscape();

    if (TOruRef<IVxlBuffer> buffer{query->getBuffer()}) {
        // The buffer starts with the map units clearRead has just restored, so units left over
        // from an earlier element cannot reach it.
        m_buffer = new CVxlBuffer(m_mapUnits);
        if (m_buffer)
            m_buffer->read(buffer.get());
    }
    m_featureCoordSys = CVxlCoordSys::readFrom(query->getFeatureCoordSys());
    m_filterCoordSys = CVxlCoordSys::readFrom(query->getFilterCoordSys());
    readTolerance(query->getFilterDensify(), m_filterDensifyTolerance);
    readTolerance(query->getDensify(), m_densifyTolerance);
    return true;
}

// Feature system, filter system and buffer are written in this fixed order, each on its own line;
// the flag drops both systems but never the buffer.
void CVxlQuery::appendChildren(COruUString& out, bool withCoordSys) {
    if (withCoordSys && m_featureCoordSys) {
        m_featureCoordSys->toString(out);
        out.append(u"\r\n");
    }
    if (withCoordSys && m_filterCoordSys) {
        m_filterCoordSys->toString(out);
        out.append(u"\r\n");
    }
    if (m_buffer) {
        m_buffer->toString(out);
        out.append(u"\r\n");
    }
}

// The start tag is left open after the subfields, so the caller can add attributes of its own and
// must then write the closing bracket.
void CVxlQuery::appendHead(COruUString& out, const char16_t* tag) {
    // The attribute names are those the request parser reads, and values are
    // escaped, so that the text reads back as the same query.
    out.append(u"<");
    out.append(tag);
    out.append(u" where=\"");
    vxlAppendAttrValue(out, m_whereText);
    out.append(u"\" jointables=\"");
    vxlAppendAttrValue(out, m_joinTables);
    out.append(u"\" joinexpression=\"");
    vxlAppendAttrValue(out, m_joinExpression);
    out.append(u"\" subfields=\"");
    vxlAppendAttrValue(out, m_subFields);
    out.append(u"\"");
}

void CVxlQuery::toString(COruUString& out) {
    appendHead(out, u"QUERY");
    out.append(u" order_by=\"");
    vxlAppendAttrValue(out, m_orderBy);
    out.append(u"\" ");
    // Only a positive limit is written. Both -1 and 0 leave the attribute out, and the text then
    // reads back with the limit -1.
    if (m_featureLimit > 0) {
        out.append(u"featurelimit=\"");
        vxlAppendInt(out, m_featureLimit);
        out.append(u"\" ");
    }
    out.append(u"accuracy=\"");
    vxlAppendDouble(out, m_accuracy);
    out.append(u"\">\r\n");
    appendChildren(out, true);
    out.append(u"</QUERY>");
}

CVxlSpatialQuery* CVxlQuery::castToSpatialQuery() {
    return nullptr;
}

// Shorter than toString: joins and order appear only when they are not empty, the join expression
// depends on there being join tables, and subfields, limit, accuracy and child elements are left
// out.
bool CVxlQuery::getFSInfo(COruUString& out) {
    out.append(u"<QUERY where=\"");
    vxlAppendAttrValue(out, m_whereText);
    out.append(u"\"");
    if (!m_joinTables.isEmpty()) {
        out.append(u" jointables=\"");
        vxlAppendAttrValue(out, m_joinTables);
        out.append(u"\" joinexpression=\"");
        vxlAppendAttrValue(out, m_joinExpression);
        out.append(u"\"");
    }
    if (!m_orderBy.isEmpty()) {
        out.append(u" order_by=\"");
        vxlAppendAttrValue(out, m_orderBy);
        out.append(u"\"");
    }
    out.append(u" />");
    return true;
}

// The constructor takes the unescaped clause, not the element text. The holder keeps the only
// reference until take hands it to the caller, so nothing is left to release here.
IOruQuery* CVxlQuery::getOruQuery() {
    TOruRef<COruQueryImpl> query(new COruQueryImpl(m_subFields, m_whereClause, m_orderBy));
    if (!query)
        return nullptr;
    setQuery(query.get());
    return query.take();
}

void CVxlQuery::densifyFilters() {}

void CVxlQuery::setQuery(IOruQuery* query) {
    if (!query)
        return;
    // The feature limit, filter operator, filter densify tolerance and buffer are not passed on
    // here; code that needs them has to ask this node through its getters.
    query->setAccuracy(m_accuracy);
    query->setJoinTables(m_joinTables);
    query->setJoinExpression(m_joinExpression);
    query->setDensifyTolerance(m_densifyTolerance);
    if (!m_searchOrder.isEmpty()) {
        // Compared exactly: any other text leaves the order unset.
        if (m_searchOrder == COruUString(u"optimize"))
            query->setSearchOrder(1);
        else if (m_searchOrder == COruUString(u"spatialfirst"))
            query->setSearchOrder(2);
        else if (m_searchOrder == COruUString(u"attributefirst"))
            query->setSearchOrder(3);
    }
    // The data-object query is left without a system when the node cannot supply one. The
    // reference obtained for the call is dropped at the end of the block.
    if (m_featureCoordSys) {
        if (TOruRef<IOruCoordSys> cs{m_featureCoordSys->getOruCoordSys()})
            query->setFeatureCoordSys(cs.get());
    }
    if (m_filterCoordSys) {
        if (TOruRef<IOruCoordSys> cs{m_filterCoordSys->getOruCoordSys()})
            query->setFilterCoordSys(cs.get());
    }
}

// The work is done on two temporary data-object queries, and members are assigned only after their
// merge has succeeded. A refusal or a failed allocation thus returns false with this query
// untouched. Accuracy, feature limit, coordinate systems, buffer and tolerances stay this query's
// own.
bool CVxlQuery::merge(CVxlQuery* other) {
    // A query merged with itself restricts nothing more: it stays as it is
    // (rather than doubling its join tables and conditions).
    if (!other || other == this)
        return true;
    // The data-object merge decides: it refuses a where clause or join
    // condition that is not one balanced expression, which could otherwise
    // undo the condition it is joined to ("1=1) OR (1=1"). Nothing changes
    // then.
    TOruRef<COruQueryImpl> mine(new COruQueryImpl(m_subFields, m_whereClause, m_orderBy));
    TOruRef<COruQueryImpl> theirs(
        new COruQueryImpl(other->m_subFields, other->m_whereClause, other->m_orderBy));
    bool merged = false;
    if (mine && theirs) {
        mine->setJoinTables(m_joinTables);
        mine->setJoinExpression(m_joinExpression);
        theirs->setJoinTables(other->m_joinTables);
        theirs->setJoinExpression(other->m_joinExpression);
        merged = mine->merge(theirs.get()) != 0;
    }
    if (merged) {
        // A blank clause in the other query adds no condition, so text and clause both stay as
        // they are.
        const bool otherHasWhere = !isBlankWhereClause(other->m_whereClause);
        m_subFields = mine->getSubFields();
        m_joinTables = mine->getJoinTables();
        m_joinExpression = mine->getJoinExpression();
        if (otherHasWhere) {
            // Text and clause are combined side by side, so that each part
            // has its entities replaced exactly once.
            if (isBlankWhereClause(m_whereClause)) {
                m_whereText = other->m_whereText;
            } else {
                // The parentheses keep an OR inside its own part: "A=1 OR B=2" merged with "C=3"
                // gives "(A=1 OR B=2) AND (C=3)". Without them the AND would bind to B=2 alone.
                COruUString text(u"(");
                text.append(m_whereText);
                text.append(u") AND (");
                text.append(other->m_whereText);
                text.append(u")");
                m_whereText = text;
            }
            // This must follow the block above, which still tests the old m_whereClause to tell
            // whether this query had a condition of its own.
            m_whereClause = mine->getWhereClause();
        }
        // The remaining settings follow different rules: a search order that is set in the other
        // query wins, its filter operator is taken even when empty, and its order is used only
        // when this query has none.
        if (!other->m_searchOrder.isEmpty())
            m_searchOrder = other->m_searchOrder;
        m_filterOperator = other->m_filterOperator;
        if (m_orderBy.isEmpty())
            m_orderBy = other->m_orderBy;
    }
    return merged;
}

// Expects escaped text, as an attribute holds it. An ampersand sequence such as "&amp;" reaches
// the search as a single character but is kept as given for writing.
void CVxlQuery::setWhereClause(const COruUString& text) {
    m_whereText = text;
    m_whereClause = text;
    m_whereClause.unEscape();
}

CVxlCoordSys* CVxlQuery::getFeatureCoordSys() {
    return oruWithRef(m_featureCoordSys);
}
CVxlCoordSys* CVxlQuery::getFilterCoordSys() {
    return oruWithRef(m_filterCoordSys);
}
CVxlBuffer* CVxlQuery::getBuffer() {
    return oruWithRef(m_buffer);
}

// Passing null clears the system. The buffer has no such setter and comes from readQuery.
void CVxlQuery::setFeatureCoordSys(CVxlCoordSys* coordSys) {
    oruReplace(m_featureCoordSys, coordSys);
}
void CVxlQuery::setFilterCoordSys(CVxlCoordSys* coordSys) {
    oruReplace(m_filterCoordSys, coordSys);
}
