/*
 * Builds a stored query from its element: one query object and a list of variables, each given the
 * same field prefix as it is read. The children are walked once in document order, and the first
 * failure ends the walk. Shape-field marking and writing later pass through the query first and
 * then the variables.
 */
#include "CVxlStoredQuery.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlQueryImpl.h"
#include "CVxlSQVar.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kStoredQueryAttrs[] = {
    {u"name", CVxlAttr::STRING},
};
static_assert(std::size(kStoredQueryAttrs) == CVxlStoredQuery::A_COUNT, "one row per attribute");

const VxlAttrOut kStoredQueryWritten[] = {
    {CVxlStoredQuery::A_NAME, VXL_WRITE_NUMBER},
};

} // namespace

// The list exists from construction on, so read can append to it and getSQVars has a list to
// return even before read.
CVxlStoredQuery::CVxlStoredQuery(CContext* parent)
    : TVxlObject(parent), m_pVars(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlStoredQuery::CVxlStoredQuery(COruUString& prefix, CContext* parent) : CVxlStoredQuery(parent) {
    m_prefix = prefix;
}

CVxlStoredQuery::~CVxlStoredQuery() {
    oruRelease(m_pQuery);
    oruRelease(m_pVars);
}

int CVxlStoredQuery::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kStoredQueryAttrs, m_attrs, 0, A_COUNT);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"QUERY")) {
            status = vxlCreateAndRead(m_pQuery, VxlPlace::FIRST, VxlFailed::KEEP, child, m_prefix,
                                      context());
        } else if (vxlIsNamed(child, u"SQVAR")) {
            // Unlike a failed query, a variable that fails is not kept; those appended before it
            // stay in the list.
            status = vxlCreateAndRead<CVxlSQVar>(m_pVars, VxlPlace::APPEND, VxlFailed::DROP, child,
                                                 m_prefix, context());
        }
        // Children with other names leave the status at VXL_SUCCESS and are skipped.
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

void CVxlStoredQuery::fixShapeField(COruUString& shapeField) {
    if (m_pQuery)
        m_pQuery->fixShapeField(shapeField);
    vxlForEach<CVxlSQVar>(m_pVars, [&](CVxlSQVar* o) { o->fixShapeField(shapeField); });
}

IVxlQuery* CVxlStoredQuery::getQuery() {
    return oruWithRef(m_pQuery);
}

COruObjectList* CVxlStoredQuery::getSQVars() {
    return oruWithRef(m_pVars);
}

void CVxlStoredQuery::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<STOREDQUERY");
    vxlWriteAttrTable(out, kStoredQueryAttrs, kStoredQueryWritten, std::size(kStoredQueryWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    // The written order is fixed: children read as SQVAR, QUERY, SQVAR come out as QUERY, SQVAR,
    // SQVAR.
    if (m_pQuery)
        m_pQuery->toString(out, formatter);
    vxlWriteObjects(m_pVars, out, formatter);
    out.append(u"</STOREDQUERY>\r\n");
}
