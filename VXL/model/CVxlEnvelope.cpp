/*
 * Keeps a parsed envelope element in three pieces, the object envelope, the element's text and its
 * name, and can write it back in two ways. read fills all three from the same element. toString
 * repeats the stored text, while getInfo builds a fresh line from the envelope's numbers and falls
 * back on that text when it has no format or no envelope.
 */
#include "CVxlEnvelope.h"

#include <unicode/numfmt.h>

#include "COruEnvelopeImpl.h"
#include "CVxlAttrImpl.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "IVxlEnvelope.h"
#include "VxlEscape.h"
#include "VxlIds.h"

namespace {

void appendNumber(COruUString& out, double value, icu::NumberFormat* format) {
    icu::UnicodeString text;
    format->format(value, text);
    out.append(text);
}

} // namespace

CVxlEnvelope::~CVxlEnvelope() {
    oruRelease(m_envelope);
}

bool CVxlEnvelope::read(IVxlObject* element) {
    auto e = oruQuery<IVxlEnvelope>(element, VXL_IID_ENVELOPE);
    // This test comes before the first change, so an element of another kind leaves what an
    // earlier read stored.
    if (!e)
        return false;
    oruRelease(m_envelope);
    m_envelope = e->getOruEnvelope();
    m_text.remove();
    e->toString(m_text, nullptr);
    m_name.remove();
    // An absent or unset name leaves m_name empty, and getInfo then writes no name attribute.
    CVxlAttrImpl* name = e->getName();
    if (name && name->isSet())
        m_name = name->getString();
    return true;
}

void CVxlEnvelope::toString(COruUString& out) {
    out.append(m_text);
}

IOruGeometry* CVxlEnvelope::getOruGeometry() {
    if (!m_envelope)
        return nullptr;
    return m_envelope->toGeometry();
}

bool CVxlEnvelope::setOruGeometry(IOruGeometry*) {
    return false;
}

IOruEnvelope* CVxlEnvelope::getOruEnvelope() {
    return oruWithRef(m_envelope);
}

void CVxlEnvelope::getInfo(COruUString& out, icu::NumberFormat* format) {
    if (!format || !m_envelope) {
        out.append(m_text);
        return;
    }
    double minx = m_envelope->getMinX();
    double miny = m_envelope->getMinY();
    out.append(u"<ENVELOPE minx=\"");
    appendNumber(out, minx, format);
    out.append(u"\" miny=\"");
    appendNumber(out, miny, format);
    out.append(u"\" maxx=\"");
    // The far corner is origin plus size: minx 10 with width 5 gives maxx 15.
    appendNumber(out, minx + m_envelope->getWidth(), format);
    out.append(u"\" maxy=\"");
    appendNumber(out, miny + m_envelope->getHeight(), format);
    out.append(u"\" ");
    if (!m_name.isEmpty()) {
        // The name is kept as the request gave it (entities resolved):
        // escaped here so that the fragment stays well-formed.
        COruUString name(m_name);
        vxlEscape(name);
        out.append(u"name=\"");
        out.append(name);
        out.append(u"\" ");
    }
    out.append(u"/>\r\n");
}
