#include "CVxlQueryImpl.h"

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruUStringArray.h"
#include "CVxlBufferImpl.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlDensify.h"
#include "CVxlSpatialFilterImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {
// Field names that must not be qualified: already qualified ones and the
// special names (#ALL#, #SHAPE#, #ID# ...).
bool isQualifiedOrSpecial(const COruUString& name) {
    return name.indexOf(u'.') >= 0 || name.startsWith(u"#");
}

// The blank-separated names of `fields` (runs of blanks count as one), each
// appended by `rewrite(text, name)`, joined with single blanks.
template <class Rewrite> COruUString rewriteFieldList(const COruUString& fields, Rewrite rewrite) {
    COruUStringArray pieces;
    fields.parse(u' ', pieces);
    COruUString text;
    for (int i = 0; i < pieces.getCount(); ++i) {
        const COruUString& piece = pieces[i];
        if (piece.isEmpty())
            continue;
        if (!text.isEmpty())
            text.append(u' ');
        rewrite(text, piece);
    }
    return text;
}
} // namespace

CVxlQueryImpl::CVxlQueryImpl(CContext* parent)
    : TVxlObject(parent), m_pFilters(new COruObjectList()) {
    initAttributes(m_accuracy, m_joinTables, m_joinExpression, m_where, m_escapedWhere, m_subFields,
                   m_featureLimit, m_searchOrder, m_filterOperator, m_orderBy);
}

CVxlQueryImpl::CVxlQueryImpl(COruUString& prefix, CContext* parent) : CVxlQueryImpl(parent) {
    m_prefix = prefix;
}

CVxlQueryImpl::~CVxlQueryImpl() {
    oruRelease(m_pBuffer);
    oruRelease(m_pFeatureCoordSys);
    oruRelease(m_pFilterCoordSys);
    oruRelease(m_pDensify);
    oruRelease(m_pFilterDensify);
    oruRelease(m_pFilters);
}

void CVxlQueryImpl::prefixSubFields() {
    auto qualify = [this](COruUString& out, const COruUString& name) {
        if (!isQualifiedOrSpecial(name))
            out.append(m_prefix).append(u'.');
        out.append(name);
    };
    COruUString text = rewriteFieldList(m_subFields.getString(), qualify);
    m_subFields.set(text);
}

int CVxlQueryImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Queries and buffers hold each other: refuse nesting deeper than any
    // real request before it can exhaust the stack.
    if (vxlNestedTooDeep(element))
        return VXL_FAILURE;
    m_subFields.set(vxlAttribute(element, u"subfields"), CVxlAttr::STRING, false);
    if (m_subFields.isSet() && !m_prefix.isEmpty())
        prefixSubFields();
    m_joinTables.set(vxlAttribute(element, u"jointables"), CVxlAttr::STRING, false);
    m_joinExpression.set(vxlAttribute(element, u"joinexpression"), CVxlAttr::STRING, false);
    const UChar* where = vxlAttribute(element, u"where");
    m_where.set(where, CVxlAttr::STRING, false);
    m_escapedWhere.set(where, CVxlAttr::STRING, true);
    m_orderBy.set(vxlAttribute(element, u"order_by"), CVxlAttr::STRING, false);
    m_featureLimit.set(vxlAttribute(element, u"featurelimit"), CVxlAttr::INT, false);
    m_accuracy.set(vxlAttribute(element, u"accuracy"), CVxlAttr::DOUBLE, false);
    m_searchOrder.set(vxlAttribute(element, u"searchorder"), CVxlAttr::STRING, false);
    m_filterOperator.set(vxlAttribute(element, u"filteroperator"), CVxlAttr::STRING, false);

    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"BUFFER"))
            status =
                vxlCreateAndRead(m_pBuffer, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        else if (vxlIsNamed(child, u"FEATURECOORDSYS"))
            status = vxlCreateAndRead(m_pFeatureCoordSys, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                      context());
        else if (vxlIsNamed(child, u"DENSIFY"))
            status =
                vxlCreateAndRead(m_pDensify, VxlPlace::FIRST, VxlFailed::KEEP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    if (vxlIsNamed(element, u"SPATIALQUERY")) {
        m_nSpatial = 1;
        return readSpatialQuery(element);
    }
    return VXL_SUCCESS;
}

int CVxlQueryImpl::readSpatialQuery(xercesc::DOMElement* element) {
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (vxlIsNamed(child, u"FILTERCOORDSYS")) {
            int status = vxlCreateAndRead(m_pFilterCoordSys, VxlPlace::FIRST, VxlFailed::KEEP,
                                          child, context());
            if (status != VXL_SUCCESS)
                return status;
        } else if (vxlIsNamed(child, u"SPATIALFILTER")) {
            int status = vxlCreateAndRead<CVxlSpatialFilterImpl>(m_pFilters, VxlPlace::APPEND,
                                                                 VxlFailed::DROP, child, context());
            if (status != VXL_SUCCESS)
                return status;
        }
    }
    return VXL_SUCCESS;
}

void CVxlQueryImpl::fixShapeField(COruUString& shapeField) {
    if (!m_subFields.isSet())
        return;
    auto markShape = [&shapeField](COruUString& out, const COruUString& name) {
        if (name.caseCompare(shapeField, U_FOLD_CASE_DEFAULT) == 0)
            out.append(u"#SHAPE#");
        else
            out.append(name);
    };
    COruUString text = rewriteFieldList(m_subFields.getString(), markShape);
    m_subFields.set(text);
}

IVxlBuffer* CVxlQueryImpl::getBuffer() {
    return oruWithRef(m_pBuffer);
}
IVxlCoordSys* CVxlQueryImpl::getFeatureCoordSys() {
    return oruWithRef(m_pFeatureCoordSys);
}
IVxlDensify* CVxlQueryImpl::getDensify() {
    return oruWithRef(m_pDensify);
}
IVxlCoordSys* CVxlQueryImpl::getFilterCoordSys() {
    return oruWithRef(m_pFilterCoordSys);
}
COruObjectList* CVxlQueryImpl::getFilters() {
    return oruWithRef(m_pFilters);
}

void CVxlQueryImpl::toString(COruUString& out, CFormatter* formatter) {
    const char16_t* name = m_nSpatial ? u"SPATIALQUERY" : u"QUERY";
    out.append(u'<').append(name).append(u' ');
    vxlAppendAttrThenBlank(out, u"subfields", m_subFields.getString(), true);
    const struct {
        const char16_t* name;
        CVxlAttrImpl* attr;
        bool escape; // the where clause was escaped on reading
    } attrs[] = {{u"accuracy", &m_accuracy, true},
                 {u"jointables", &m_joinTables, true},
                 {u"joinexpression", &m_joinExpression, true},
                 {u"where", &m_escapedWhere, false},
                 {u"order_by", &m_orderBy, true},
                 {u"featurelimit", &m_featureLimit, true},
                 {u"searchorder", &m_searchOrder, true},
                 {u"filteroperator", &m_filterOperator, true}};
    for (const auto& a : attrs)
        if (a.attr->isSet())
            vxlAppendAttrThenBlank(out, a.name, a.attr->toString(formatter), a.escape);
    out.append(u">\r\n");
    if (m_pBuffer)
        m_pBuffer->toString(out, formatter);
    if (m_pFeatureCoordSys)
        m_pFeatureCoordSys->toString(out, formatter);
    if (m_pFilterCoordSys)
        m_pFilterCoordSys->toString(out, formatter);
    if (m_pDensify)
        m_pDensify->toString(out, formatter);
    if (m_pFilterDensify)
        m_pFilterDensify->toString(out, formatter);
    vxlWriteObjects(m_pFilters, out, formatter);
    out.append(u"</").append(name).append(u">\r\n");
}
