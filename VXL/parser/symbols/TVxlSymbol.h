#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include "CVxlAttrImpl.h"
#include "TVxlObject.h"

// One attribute of a symbol element: its name and value type. A symbol keeps
// its attributes in an array in reading order, described by such a table.
struct VxlSymbolAttr {
    const char16_t* name;
    CVxlAttr::AttrType type;
};

// How an attribute is written back.
enum VxlWriteForm {
    VXL_WRITE_TEXT = 0,    // the stored text, when set
    VXL_WRITE_NUMBER = 1,  // printed by the writer's formatter, when set
    VXL_WRITE_ALWAYS = 2,  // the stored text, empty when unset
    VXL_WRITE_ESCAPED = 3, // a text stored escaped already, when set
    VXL_WRITE_FILE = 4,    // a server file path: only with a nonzero flag
};

// One written attribute: index into the attribute array, form, and the name
// when it differs from the reading table's (a second copy of an attribute).
struct VxlSymbolOut {
    int index;
    VxlWriteForm form;
    const char16_t* name;
};

// Gives each of `count` attributes the context's formatter.
void vxlInitSymbolAttrs(CContext* context, CVxlAttrImpl* attrs, int count);
// Reads attributes [begin, end) of `table` from `element` without escaping.
void vxlReadSymbolAttrs(xercesc::DOMElement* element, const VxlSymbolAttr* table,
                        CVxlAttrImpl* attrs, int begin, int end);
// Appends each attribute of `order` as ` name="value"`; every value is
// escaped for XML unless it was stored escaped.
void vxlWriteSymbolAttrs(COruUString& out, const VxlSymbolAttr* table, const VxlSymbolOut* order,
                         int count, CVxlAttrImpl* attrs, CFormatter* formatter, int flag);

// The part every symbol class shares: the element contract with the ids of
// IVxlSymbol and the symbol's own interface, the symbol type, a removePrefix
// that does nothing and a toString2 that writes what toString writes.
template <class Interface, long OwnId>
class TVxlSymbol : public TVxlObject<Interface, VXL_IID_SYMBOL, OwnId> {
  public:
    explicit TVxlSymbol(CContext* parent) : TVxlObject<Interface, VXL_IID_SYMBOL, OwnId>(parent) {}

    int getSymbolType() override { return static_cast<int>(OwnId); }
    void removePrefix() override {}
    void toString2(COruUString& out, int, CFormatter* formatter) override {
        this->toString(out, formatter);
    }

  protected:
    // Gives every attribute of an array the context's formatter.
    void initAttributeArray(CVxlAttrImpl* attrs, int count) {
        vxlInitSymbolAttrs(this->context(), attrs, count);
    }
};
