#include "CVxlGeoStyle.h"

#include <cstdio>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IVxlGCField.h"
#include "IVxlLayerGCExtension.h"
#include "VelMapUnits.h"
#include "VxlIds.h"

namespace {

COruUString geoStyleText(CVxlAttrImpl* attr) {
    return attr ? COruUString(attr->getString()) : COruUString();
}

bool geoStyleIsSet(CVxlAttrImpl* attr) {
    return attr && attr->isSet();
}

void appendPrinted(COruUString& out, const char* format, double value) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    out.append(COruUString(buf));
}

} // namespace

bool CVxlGeoStyle::read(IVxlObject* element) {
    if (!element)
        return false;
    auto* gc =
        static_cast<IVxlLayerGCExtension*>(element->queryInterface(VXL_IID_LAYERGCEXTENSION));
    if (!gc)
        return false;
    m_name = geoStyleText(gc->getStyleName());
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
    COruObjectList* fields = gc->getGCFields();
    if (fields) {
        for (COruPosition* pos = fields->getHeadPosition(); pos;) {
            IOruObject* o = fields->getNext(pos);
            if (!o)
                continue;
            auto* field = static_cast<IVxlGCField*>(o->queryInterface(VXL_IID_GCFIELD));
            o->release();
            if (!field)
                continue;
            m_fieldNames.add(geoStyleText(field->getName()));
            m_fieldIds.add(geoStyleText(field->getID()));
            field->release();
        }
        fields->release();
    }
    gc->release();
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
    name.Escape();
    out.append(u"<GCSTYLE name=\"").append(name);
    if (m_spellingSensitivity >= 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(m_spellingSensitivity));
        out.append(u"\" spellingsensitivity=\"").append(COruUString(buf));
    }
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
