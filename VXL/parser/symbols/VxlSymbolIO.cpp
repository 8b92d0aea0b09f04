/*
 * Sets up, reads and writes a symbol's attributes from tables. The attribute array runs parallel
 * to the read table, index by index, while a separate order table decides what is written, in
 * which sequence and in which form.
 */
#include "TVxlSymbol.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"

void vxlInitSymbolAttrs(CContext* context, CVxlAttrImpl* attrs, int count) {
    CFormatter* f = context ? context->borrowFormatter() : nullptr;
    for (int i = 0; i < count; ++i)
        attrs[i].setFormatter(f);
}

void vxlReadSymbolAttrs(xercesc::DOMElement* element, const VxlSymbolAttr* table,
                        CVxlAttrImpl* attrs, int begin, int end) {
    // The range is half open: begin 2 and end 5 read rows 2, 3 and 4.
    for (int i = begin; i < end; ++i)
        attrs[i].set(vxlAttribute(element, table[i].name), table[i].type, false);
}

void vxlWriteSymbolAttrs(COruUString& out, const VxlSymbolAttr* table, const VxlSymbolOut* order,
                         int count, CVxlAttrImpl* attrs, CFormatter* formatter, int flag) {
    // `count` is the length of the order table, not of `attrs`; an attribute without an entry
    // there is not written.
    for (int k = 0; k < count; ++k) {
        const VxlSymbolOut& o = order[k];
        CVxlAttrImpl& a = attrs[o.index];
        const char16_t* name = o.name ? o.name : table[o.index].name;
        switch (o.form) {
        case VXL_WRITE_ALWAYS:
            // No isSet test here, so an unset attribute is written as well.
            vxlAppendAttr(out, name, a.getString(), true);
            break;
        case VXL_WRITE_NUMBER:
            if (a.isSet())
                vxlAppendAttr(out, name, a.toString(formatter), true);
            break;
        case VXL_WRITE_ESCAPED:
            if (a.isSet())
                vxlAppendAttr(out, name, a.getString(), false);
            break;
        case VXL_WRITE_FILE:
            if (flag && a.isSet())
                vxlAppendAttr(out, name, a.getString(), true);
            break;
        case VXL_WRITE_TEXT:
        default:
            if (a.isSet())
                vxlAppendAttr(out, name, a.getString(), true);
            break;
        }
    }
}
