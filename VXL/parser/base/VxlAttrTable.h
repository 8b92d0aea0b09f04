#pragma once

// Attributes as a table: an element keeps its attributes in an array in
// reading order, described by a table of VxlAttrSpec rows (with a size
// check against the array), and writes them in an order of its own, given
// by a table of VxlAttrOut rows.
//
//   const VxlAttrSpec kScaleAttrs[] = {{u"rf", CVxlAttr::DOUBLE, VXL_SCALE_RFNOTFOUND}, ...};
//   static_assert(std::size(kScaleAttrs) == CVxlScale::A_COUNT, "one row per attribute");

#include "VxlForward.h"

#include "CVxlAttr.h"

class CContext;
class CFormatter;
class COruUString;
class CVxlAttrImpl;

// One attribute: its name, value type, the status `read` answers when it is
// unset (0: optional; the reading stops there), whether its text is stored
// escaped for XML and, for an attribute that gives way to another (an id
// beside a text that wins over it), the index of that other attribute: it is
// read only while the other is unset.
struct VxlAttrSpec {
    const char16_t* name;
    CVxlAttr::AttrType type;
    int missing = 0;
    bool escape = false;
    int unlessSet = -1;
};

// How an attribute is written back.
enum VxlWriteForm {
    VXL_WRITE_TEXT = 0,           // the stored text, when set
    VXL_WRITE_NUMBER = 1,         // printed by the writer's formatter, when set
    VXL_WRITE_ALWAYS = 2,         // the stored text, empty when unset
    VXL_WRITE_ESCAPED = 3,        // a text stored escaped already, when set
    VXL_WRITE_FILE = 4,           // a server file path: only with a nonzero flag
    VXL_WRITE_NUMBER_ALWAYS = 5,  // printed by the writer's formatter, set or not
    VXL_WRITE_ESCAPED_ALWAYS = 6, // a text stored escaped already, empty when unset
};

// One written attribute: index into the attribute array, form, the name
// when it differs from the reading table's (a second copy of an attribute)
// and, for the forms that skip an unset attribute, a text written as it
// stands in its place instead.
struct VxlAttrOut {
    int index;
    VxlWriteForm form;
    const char16_t* name = nullptr;
    const char16_t* unset = nullptr;
};

// Gives each of `count` attributes the context's formatter.
void vxlInitAttrTable(CContext* context, CVxlAttrImpl* attrs, int count);
// Reads attributes [begin, end) of `table` from `element` in table order;
// stops at the first required one that is unset and answers its status,
// else 1.
int vxlReadAttrTable(xercesc::DOMElement* element, const VxlAttrSpec* table, CVxlAttrImpl* attrs,
                     int begin, int end);
// Appends each attribute of `order` as ` name="value"` (with
// `trailingBlank`: `name="value" `); every value is escaped for XML unless
// it was stored escaped.
void vxlWriteAttrTable(COruUString& out, const VxlAttrSpec* table, const VxlAttrOut* order,
                       int count, CVxlAttrImpl* attrs, CFormatter* formatter, int flag,
                       bool trailingBlank = false);
