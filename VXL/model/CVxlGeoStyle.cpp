/*
 * Reads a geocoding style out of a parsed layer extension and writes it back as one GCSTYLE
 * element. read resets the members to their defaults and then overwrites those that the extension
 * sets, and toString uses the same defaults to decide which attributes to leave out. Field ids and
 * names lie in two parallel arrays that getField reads by one index.
 */
#include "CVxlGeoStyle.h"

#include <cstdio>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IVxlGCField.h"
#include "IVxlLayerGCExtension.h"
#include "VelMapUnits.h"
#include "VxlEscape.h"
#include "VxlIds.h"

namespace {

COruUString geoStyleText(CVxlAttrImpl* attr) {
    return attr ? COruUString(attr->getString()) : COruUString();
}

bool geoStyleIsSet(CVxlAttrImpl* attr) {
    return attr && attr->isSet();
}

void appendPrinted(COruUString& out, const char* format, double value) {
    // The longest finite double under %f takes 317 characters (a sign, 309 digits, the point and
    // six decimals), so the buffer holds any value.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    out.append(COruUString(buf));
}

} // namespace

bool CVxlGeoStyle::read(IVxlObject* element) {
    auto gc = oruQuery<IVxlLayerGCExtension>(element, VXL_IID_LAYERGCEXTENSION);
    if (!gc)
        return false;
    // A style read again holds what the new element gives, nothing of before.
    m_fieldNames.clear();
    m_fieldIds.clear();
    m_spellingSensitivity = -1;
    m_sideOffset = 0.0;
    m_sideOffsetUnits = 0;
    m_endOffset = 0.0;
    m_name = geoStyleText(gc->getStyleName());
    // Testing for a set attribute keeps the default of -1 apart from a sensitivity given as 0.
    if (geoStyleIsSet(gc->getSpellingSensitivity()))
        m_spellingSensitivity = gc->getSpellingSensitivity()->getInt();
    if (geoStyleIsSet(gc->getSideOffset()))
        m_sideOffset = gc->getSideOffset()->getDouble();
    if (geoStyleIsSet(gc->getSideOffsetUnits())) {
        COruUString units(gc->getSideOffsetUnits()->getString());
        m_sideOffsetUnits = veloru_getUnitFromName(units);
    }
    if (geoStyleIsSet(gc->getEndOffset()))
        m_endOffset = gc->getEndOffset()->getDouble();
    TOruRef<COruObjectList> fields(gc->getGCFields());
    for (COruPosition* pos = fields ? fields->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> o(fields->getNext(pos));
        auto field = oruQuery<IVxlGCField>(o.get(), VXL_IID_GCFIELD);
        if (!field)
            continue;
        // Name and id are added as a pair, with empty text for a missing attribute, so that equal
        // indexes keep meaning the same field.
        m_fieldNames.add(geoStyleText(field->getName()));
        m_fieldIds.add(geoStyleText(field->getID()));
    }
    return true;
}

bool CVxlGeoStyle::getField(COruUString& id, COruUString& name, int index) const {
    if (index < 0 || index >= m_fieldNames.getCount() || index >= m_fieldIds.getCount())
        return false;
    id = m_fieldIds.get(index);
    name = m_fieldNames.get(index);
    return true;
}

void CVxlGeoStyle::toString(COruUString& out) {
    // The name comes from the configuration as plain text: escaped here so
    // that the fragment stays well-formed XML whatever it holds.
    COruUString name(m_name);
    vxlEscape(name);
    // The name's closing quote is left off on purpose: each later piece begins by closing the
    // value before it, and the final piece closes the last one. A new attribute must follow the
    // same pattern.
    out.append(u"<GCSTYLE name=\"").append(name);
    // A sensitivity of 0 is written; a negative one means not given.
    if (m_spellingSensitivity >= 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(m_spellingSensitivity));
        out.append(u"\" spellingsensitivity=\"").append(COruUString(buf));
    }
    // The units are written only along with a positive offset, so units given without an offset do
    // not appear. An offset of 12.5 prints as 12.500000.
    if (m_sideOffset > 0) {
        out.append(u"\" sideoffset=\"");
        appendPrinted(out, "%f", m_sideOffset);
        COruUString units;
        veloru_getNameFromUnit(m_sideOffsetUnits, units);
        out.append(u"\" sideoffsetunits=\"").append(units);
    }
    if (m_endOffset > 0) {
        out.append(u"\" endoffset=\"");
        appendPrinted(out, "%f", m_endOffset);
    }
    out.append(u"\" />");
}
