/*
 * Limits a child renderer to a span of map scales, converting the bounds between their text form
 * and numeric forms. read passes the bound texts, map units and resolution to a ScaleHandler,
 * stores the resulting extents per pixel, and then creates the child. toString writes those stored
 * numbers, while toString2 asks the handler again for the resolution it is given. The stored slots
 * also record which bounds were present, so both writers depend on read having filled them.
 */
#include "CVxlScaleDependentRenderer.h"

#include <iterator>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "CFormatter.h"
#include "CMapUnits.h"
#include "ScaleHandler.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"

namespace {

// The bounds as read, then as extents per pixel (worked out, not read), which are written.
const VxlAttrSpec kScaleDependentRendererAttrs[] = {
    {u"lower", CVxlAttr::STRING},
    {u"upper", CVxlAttr::STRING},
    {u"lower", CVxlAttr::DOUBLE},
    {u"upper", CVxlAttr::DOUBLE},
};
static_assert(std::size(kScaleDependentRendererAttrs) == CVxlScaleDependentRenderer::A_COUNT,
              "one row per attribute");

const VxlAttrOut kScaleDependentRendererWritten[] = {
    {CVxlScaleDependentRenderer::A_LOWER_EPP, VXL_WRITE_NUMBER},
    {CVxlScaleDependentRenderer::A_UPPER_EPP, VXL_WRITE_NUMBER},
};

// Width the "*" form of a bound is divided by.
const int kExtentWidth = 400;
} // namespace

CVxlScaleDependentRenderer::CVxlScaleDependentRenderer(COruUString& prefix, CContext* parent)
    : TVxlRenderer(prefix, parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlScaleDependentRenderer::~CVxlScaleDependentRenderer() {
    oruRelease(m_pRenderer);
    oruRelease(m_pHandler);
}

int CVxlScaleDependentRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Stops before A_LOWER_EPP, so only the two text rows are read. The later rows repeat the
    // names `lower` and `upper` and would otherwise be filled straight from the same attributes,
    // without the conversion.
    vxlReadAttrTable(element, kScaleDependentRendererAttrs, m_attrs, A_LOWER, A_LOWER_EPP);

    TOruRef<CMapUnits> units(getMapUnits());
    const int unitCode = units ? units->getMapUnits() : 0;
    COruUString lowerText(m_attrs[A_LOWER].getString());
    COruUString upperText(m_attrs[A_UPPER].getString());
    // Drops the handler of an earlier read, so reading again does not leak it.
    oruRelease(m_pHandler);
    m_pHandler = new ScaleHandler();
    // The scales must be set before getAsEPP below, which takes its results from the handler.
    m_pHandler->setScales(lowerText, upperText, kExtentWidth, unitCode, getDPI());
    double lo = 0.0, hi = 0.0;
    m_pHandler->getAsEPP(lo, hi);
    // The handler is asked for both bounds at once, but only a bound that was given is stored.
    // With `lower` alone, A_UPPER_EPP stays unset and the writers leave `upper` out.
    if (m_attrs[A_LOWER].isSet())
        m_attrs[A_LOWER_EPP].set(lo);
    if (m_attrs[A_UPPER].isSet())
        m_attrs[A_UPPER_EPP].set(hi);

    xercesc::DOMElement* child = nullptr;
    // Only the first child is considered; further ones are ignored. The bounds are already stored
    // when this fails.
    if (!element || !getFirstChild(element, &child) || !child)
        return VXL_SCALEDEPENDENTRENDERER_RENDERERNOTFOUND;
    oruRelease(m_pRenderer);
    int status = createRenderer(child, m_pRenderer, m_prefix, context());
    // Unlike a group, which skips unknown elements, this renderer has a single place to fill, so
    // an unknown child counts as no child. Other factory errors pass through unchanged.
    if (status == VXL_RENDERER_UNKNOWN)
        return VXL_SCALEDEPENDENTRENDERER_RENDERERNOTFOUND;
    return status;
}

void CVxlScaleDependentRenderer::removePrefix() {
    if (m_pRenderer)
        m_pRenderer->removePrefix();
}

void CVxlScaleDependentRenderer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SCALEDEPENDENTRENDERER");
    // Uses the numbers stored by read, so neither another resolution nor m_relativeOut affects
    // this form.
    vxlWriteAttrTable(out, kScaleDependentRendererAttrs, kScaleDependentRendererWritten,
                      std::size(kScaleDependentRendererWritten), m_attrs, formatter, 1);
    out.append(u">\r\n");
    if (m_pRenderer)
        m_pRenderer->toString(out, formatter);
    out.append(u"</SCALEDEPENDENTRENDERER>\r\n");
}

void CVxlScaleDependentRenderer::toString2(COruUString& out, double dpi, int flag,
                                           CFormatter* formatter) {
    out.append(u"<SCALEDEPENDENTRENDERER");
    double lo = 0.0, hi = 0.0;
    // Without a read there is no handler, but then both stored slots are unset as well, so the
    // zeros above are not written.
    if (m_pHandler) {
        if (m_relativeOut)
            m_pHandler->getAsRelative(lo, hi, dpi);
        else
            m_pHandler->getAsEPP(lo, hi, dpi);
    }
    // The stored slot serves only as a test of presence; the number written is the one just
    // computed for `dpi`.
    if (m_attrs[A_LOWER_EPP].isSet())
        writeBound(out, u"lower", lo, m_relativeOut, formatter);
    if (m_attrs[A_UPPER_EPP].isSet())
        writeBound(out, u"upper", hi, m_relativeOut, formatter);
    out.append(u">\r\n");
    if (m_pRenderer)
        m_pRenderer->toString2(out, dpi, flag, formatter);
    out.append(u"</SCALEDEPENDENTRENDERER>\r\n");
}

void CVxlScaleDependentRenderer::writeBound(COruUString& out, const char16_t* name, double value,
                                            bool relative, CFormatter* formatter) {
    COruUString text;
    if (relative) {
        text.append(u"1:");
        // The unit conversions leave noise in the last bits (23999.999999999996
        // for 1:24000); a scale denominator is written to 12 significant digits.
        if (std::isfinite(value) && value < std::numeric_limits<double>::max()) {
            // The largest double and non-finite values skip this step. Rounded to 12 digits,
            // 1.7976931348623157e308 would become 1.79769313486e308 and no longer equal the limit.
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.12g", value);
            value = std::strtod(buf, nullptr);
        }
    }
    // If the context has no formatter either, the number stays empty and the attribute holds just
    // "1:" or nothing.
    CFormatter* f = formatter ? formatter : borrowFormatter();
    COruUString number;
    if (f)
        f->double2str(value, number);
    text.append(number);
    vxlAppendAttr(out, name, text, true);
}

IVxlRenderer* CVxlScaleDependentRenderer::getRenderer() {
    return oruWithRef(m_pRenderer);
}
