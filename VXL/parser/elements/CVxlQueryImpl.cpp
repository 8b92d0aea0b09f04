#include "CVxlQueryImpl.h"

#include <iterator>

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruUStringArray.h"
#include "CVxlBufferImpl.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlDensify.h"
#include "CVxlSpatialFilterImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// The where clause is kept once more escaped, for writing.
const VxlAttrSpec kQueryAttrs[] = {
    {u"subfields", CVxlAttr::STRING},      {u"jointables", CVxlAttr::STRING},
    {u"joinexpression", CVxlAttr::STRING}, {u"where", CVxlAttr::STRING},
    {u"where", CVxlAttr::STRING, 0, true}, {u"order_by", CVxlAttr::STRING},
    {u"featurelimit", CVxlAttr::INT},      {u"accuracy", CVxlAttr::DOUBLE},
    {u"searchorder", CVxlAttr::STRING},    {u"filteroperator", CVxlAttr::STRING},
};
static_assert(std::size(kQueryAttrs) == CVxlQueryImpl::A_COUNT, "one row per attribute");

// Each attribute is followed by one blank; the subfields always.
const VxlAttrOut kQueryWritten[] = {
    {CVxlQueryImpl::A_SUBFIELDS, VXL_WRITE_ALWAYS},
    {CVxlQueryImpl::A_ACCURACY, VXL_WRITE_NUMBER},
    {CVxlQueryImpl::A_JOINTABLES, VXL_WRITE_NUMBER},
    {CVxlQueryImpl::A_JOINEXPRESSION, VXL_WRITE_NUMBER},
    {CVxlQueryImpl::A_WHERE_ESCAPED, VXL_WRITE_ESCAPED},
    {CVxlQueryImpl::A_ORDERBY, VXL_WRITE_NUMBER},
    {CVxlQueryImpl::A_FEATURELIMIT, VXL_WRITE_NUMBER},
    {CVxlQueryImpl::A_SEARCHORDER, VXL_WRITE_NUMBER},
    {CVxlQueryImpl::A_FILTEROPERATOR, VXL_WRITE_NUMBER},
};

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
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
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
    COruUString text = rewriteFieldList(m_attrs[A_SUBFIELDS].getString(), qualify);
    m_attrs[A_SUBFIELDS].set(text);
}

int CVxlQueryImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Queries and buffers hold each other: refuse nesting deeper than any
    // real request before it can exhaust the stack.
    if (vxlNestedTooDeep(element))
        return VXL_FAILURE;
    vxlReadAttrTable(element, kQueryAttrs, m_attrs, 0, A_COUNT);
    if (m_attrs[A_SUBFIELDS].isSet() && !m_prefix.isEmpty())
        prefixSubFields();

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
    if (!m_attrs[A_SUBFIELDS].isSet())
        return;
    auto markShape = [&shapeField](COruUString& out, const COruUString& name) {
        if (name.caseCompare(shapeField, U_FOLD_CASE_DEFAULT) == 0)
            out.append(u"#SHAPE#");
        else
            out.append(name);
    };
    COruUString text = rewriteFieldList(m_attrs[A_SUBFIELDS].getString(), markShape);
    m_attrs[A_SUBFIELDS].set(text);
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
    vxlWriteAttrTable(out, kQueryAttrs, kQueryWritten, std::size(kQueryWritten), m_attrs, formatter,
                      1, true);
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
