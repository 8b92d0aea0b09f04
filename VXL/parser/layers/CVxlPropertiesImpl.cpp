#include "CVxlPropertiesImpl.h"

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "CVxlBackground.h"
#include "CVxlCoordSysImpl.h"
#include "CVxlDensify.h"
#include "CVxlDraw.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlImageGeneralization.h"
#include "CVxlImageSize.h"
#include "CVxlLayerList.h"
#include "CVxlLegend.h"
#include "CVxlMapUnits.h"
#include "CVxlOutput.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// A child's name gives its role here; the child reads its attributes itself.
bool nameIs(xercesc::DOMElement* e, const char16_t* word) {
    const UChar* text = vxlAttribute(e, u"name");
    return text &&
           icu::UnicodeString(text).caseCompare(icu::UnicodeString(word), U_FOLD_CASE_DEFAULT) == 0;
}

template <class T> void writeChild(T* child, COruUString& out, CFormatter* formatter) {
    if (child)
        child->toString(out, formatter);
}

} // namespace

CVxlPropertiesImpl::CVxlPropertiesImpl(CContext* parent) : CVxlPropertiesImpl(0, 0, parent, 0) {}

CVxlPropertiesImpl::CVxlPropertiesImpl(int requestForm, CContext* parent, int allowOutput)
    : CVxlPropertiesImpl(requestForm, 0, parent, allowOutput) {}

CVxlPropertiesImpl::CVxlPropertiesImpl(int requestForm, int layoutForm, CContext* parent,
                                       int allowOutput)
    : TVxlObject(parent), m_requestForm(requestForm), m_layoutForm(layoutForm),
      m_allowOutput(allowOutput) {}

CVxlPropertiesImpl::~CVxlPropertiesImpl() {
    oruRelease(m_pFeatureCoordSys);
    oruRelease(m_pFilterCoordSys);
    oruRelease(m_pLegend);
    oruRelease(m_pBackground);
    oruRelease(m_pImageSize);
    oruRelease(m_pMapUnits);
    oruRelease(m_pFilterDensify);
    oruRelease(m_pEnvelope);
    oruRelease(m_pExtentLimit);
    oruRelease(m_pOutput);
    oruRelease(m_pLayerList);
    oruRelease(m_pDraw);
    oruRelease(m_pImageGeneralization);
}

// A repeated child replaces the earlier one of its kind.
int CVxlPropertiesImpl::readChild(xercesc::DOMElement* child, bool& initialExtent) {
    CContext* ctx = context();
    if (vxlIsNamed(child, u"FEATURECOORDSYS"))
        return vxlCreateAndRead<CVxlCoordSysImpl>(m_pFeatureCoordSys, VxlPlace::LAST,
                                                  VxlFailed::KEEP, child, ctx);
    if (vxlIsNamed(child, u"FILTERCOORDSYS"))
        return vxlCreateAndRead<CVxlCoordSysImpl>(m_pFilterCoordSys, VxlPlace::LAST,
                                                  VxlFailed::KEEP, child, ctx);
    if (vxlIsNamed(child, u"ENVELOPE")) {
        if (nameIs(child, u"Initial_Extent")) {
            initialExtent = true;
            return vxlCreateAndRead<CVxlEnvelopeImpl>(m_pEnvelope, VxlPlace::LAST, VxlFailed::KEEP,
                                                      child, ctx);
        }
        if (nameIs(child, u"Extent_Limit"))
            return vxlCreateAndRead<CVxlEnvelopeImpl>(m_pExtentLimit, VxlPlace::LAST,
                                                      VxlFailed::KEEP, child, ctx);
        if (initialExtent)
            return VXL_SUCCESS;
        return vxlCreateAndRead<CVxlEnvelopeImpl>(m_pEnvelope, VxlPlace::LAST, VxlFailed::KEEP,
                                                  child, ctx);
    }
    if (vxlIsNamed(child, u"BACKGROUND"))
        return vxlCreateAndRead<CVxlBackground>(m_pBackground, VxlPlace::LAST, VxlFailed::KEEP,
                                                child, ctx);
    if (vxlIsNamed(child, u"IMAGESIZE"))
        return vxlCreateAndRead<CVxlImageSize>(m_pImageSize, VxlPlace::LAST, VxlFailed::KEEP, child,
                                               m_layoutForm, ctx);
    if (vxlIsNamed(child, u"MAPUNITS")) {
        if (m_requestForm)
            return VXL_SUCCESS;
        return vxlCreateAndRead<CVxlMapUnits>(m_pMapUnits, VxlPlace::LAST, VxlFailed::KEEP, child,
                                              ctx);
    }
    if (vxlIsNamed(child, u"LEGEND"))
        return vxlCreateAndRead<CVxlLegend>(m_pLegend, VxlPlace::LAST, VxlFailed::KEEP, child, ctx);
    if (vxlIsNamed(child, u"OUTPUT"))
        return vxlCreateAndRead<CVxlOutput>(m_pOutput, VxlPlace::LAST, VxlFailed::KEEP, child, ctx,
                                            m_allowOutput);
    if (vxlIsNamed(child, u"LAYERLIST"))
        return vxlCreateAndRead<CVxlLayerList>(m_pLayerList, VxlPlace::LAST, VxlFailed::KEEP, child,
                                               ctx);
    if (vxlIsNamed(child, u"DRAW"))
        return vxlCreateAndRead<CVxlDraw>(m_pDraw, VxlPlace::LAST, VxlFailed::KEEP, child, ctx);
    if (vxlIsNamed(child, u"IMAGEGENERALIZATION"))
        return vxlCreateAndRead<CVxlImageGeneralization>(m_pImageGeneralization, VxlPlace::LAST,
                                                         VxlFailed::KEEP, child, ctx);
    return VXL_SUCCESS;
}

int CVxlPropertiesImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    bool initialExtent = false;
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        int status = readChild(child, initialExtent);
        if (status != VXL_SUCCESS)
            return status;
    }
    if (m_requestForm)
        return VXL_SUCCESS;
    // A configuration without an initial extent starts at its extent limit.
    if (!initialExtent && m_pExtentLimit) {
        oruRelease(m_pEnvelope);
        m_pEnvelope = m_pExtentLimit;
        m_pExtentLimit = nullptr;
    }
    return m_pEnvelope ? VXL_SUCCESS : VXL_PROPERITES_ENVELOPENOTFOUND;
}

IVxlCoordSys* CVxlPropertiesImpl::getFeatureCoordSys() {
    return oruWithRef(m_pFeatureCoordSys);
}
IVxlCoordSys* CVxlPropertiesImpl::getFilterCoordSys() {
    return oruWithRef(m_pFilterCoordSys);
}
IVxlLegend* CVxlPropertiesImpl::getLegend() {
    return oruWithRef(m_pLegend);
}
IVxlBackground* CVxlPropertiesImpl::getBackground() {
    return oruWithRef(m_pBackground);
}
IVxlImageSize* CVxlPropertiesImpl::getImageSize() {
    return oruWithRef(m_pImageSize);
}
IVxlMapUnits* CVxlPropertiesImpl::getMapUnits() {
    return oruWithRef(m_pMapUnits);
}
IVxlDensify* CVxlPropertiesImpl::getFilterDensify() {
    return oruWithRef(m_pFilterDensify);
}
IVxlEnvelope* CVxlPropertiesImpl::getEnvelope() {
    return oruWithRef(m_pEnvelope);
}
IVxlEnvelope* CVxlPropertiesImpl::getExtentLimit() {
    return oruWithRef(m_pExtentLimit);
}
IVxlOutput* CVxlPropertiesImpl::getOutput() {
    return oruWithRef(m_pOutput);
}
IVxlLayerList* CVxlPropertiesImpl::getLayerList() {
    return oruWithRef(m_pLayerList);
}
IVxlDraw* CVxlPropertiesImpl::getDraw() {
    return oruWithRef(m_pDraw);
}
IVxlImageGeneralization* CVxlPropertiesImpl::getImageGeneralization() {
    return oruWithRef(m_pImageGeneralization);
}

void CVxlPropertiesImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<PROPERTIES>\r\n");
    writeChild(m_pEnvelope, out, formatter);
    writeChild(m_pExtentLimit, out, formatter);
    writeChild(m_pFeatureCoordSys, out, formatter);
    writeChild(m_pFilterCoordSys, out, formatter);
    writeChild(m_pBackground, out, formatter);
    writeChild(m_pImageSize, out, formatter);
    writeChild(m_pMapUnits, out, formatter);
    writeChild(m_pFilterDensify, out, formatter);
    writeChild(m_pLegend, out, formatter);
    writeChild(m_pOutput, out, formatter);
    writeChild(m_pLayerList, out, formatter);
    writeChild(m_pDraw, out, formatter);
    writeChild(m_pImageGeneralization, out, formatter);
    out.append(u"</PROPERTIES>\r\n");
}
