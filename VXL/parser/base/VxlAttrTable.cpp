#include "VxlAttrTable.h"

#include "CContext.h"
#include "CVxlAttrImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

void vxlInitAttrTable(CContext* context, CVxlAttrImpl* attrs, int count) {
    CFormatter* f = context ? context->borrowFormatter() : nullptr;
    for (int i = 0; i < count; ++i)
        attrs[i].setFormatter(f);
}

int vxlReadAttrTable(xercesc::DOMElement* element, const VxlAttrSpec* table, CVxlAttrImpl* attrs,
                     int begin, int end) {
    for (int i = begin; i < end; ++i) {
        if (table[i].unlessSet >= 0 && attrs[table[i].unlessSet].isSet())
            continue;
        attrs[i].set(vxlAttribute(element, table[i].name), table[i].type, table[i].escape);
        if (table[i].missing && !attrs[i].isSet())
            return table[i].missing;
    }
    return VXL_SUCCESS;
}

void vxlWriteAttrTable(COruUString& out, const VxlAttrSpec* table, const VxlAttrOut* order,
                       int count, CVxlAttrImpl* attrs, CFormatter* formatter, int flag,
                       bool trailingBlank) {
    auto append = [&](const char16_t* name, const icu::UnicodeString& text, bool escape) {
        if (trailingBlank)
            vxlAppendAttrThenBlank(out, name, text, escape);
        else
            vxlAppendAttr(out, name, text, escape);
    };
    for (int k = 0; k < count; ++k) {
        const VxlAttrOut& o = order[k];
        CVxlAttrImpl& a = attrs[o.index];
        const char16_t* name = o.name ? o.name : table[o.index].name;
        if (o.unset && !a.isSet() &&
            (o.form == VXL_WRITE_TEXT || o.form == VXL_WRITE_NUMBER ||
             o.form == VXL_WRITE_ESCAPED)) {
            append(name, icu::UnicodeString(o.unset), false);
            continue;
        }
        switch (o.form) {
        case VXL_WRITE_ALWAYS:
            append(name, a.getString(), true);
            break;
        case VXL_WRITE_NUMBER_ALWAYS:
            append(name, a.toString(formatter), true);
            break;
        case VXL_WRITE_NUMBER:
            if (a.isSet())
                append(name, a.toString(formatter), true);
            break;
        case VXL_WRITE_ESCAPED_ALWAYS:
            append(name, a.getString(), false);
            break;
        case VXL_WRITE_ESCAPED:
            if (a.isSet())
                append(name, a.getString(), false);
            break;
        case VXL_WRITE_FILE:
            if (flag && a.isSet())
                append(name, a.getString(), true);
            break;
        case VXL_WRITE_TEXT:
        default:
            if (a.isSet())
                append(name, a.getString(), true);
            break;
        }
    }
}
