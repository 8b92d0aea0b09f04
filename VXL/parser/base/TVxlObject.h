#pragma once

#include "CContext.h"
#include "COruUString.h"
#include "IVxlObject.h"
#include "OruObjectImpl.h"

class CVxlAttrImpl;

// The contract every element class of the request protocol follows: the
// project's one reference count (TOruObject), the interface ids of its chain
// (24 and 9000 always), a copy of its creator's context and the tag name it
// was read from.
//
//   class CVxlScreen : public TVxlObject<IVxlScreen, VXL_IID_SCREEN> { ... };
//
// Ids lists every interface id between IVxlObject and the class's own.
// Element classes use the ordinary global allocation.
template <class Interface, long... Ids>
class TVxlObject : public TOruObject<Interface, VXL_IID_OBJECT, Ids...>, protected CContext {
  public:
    explicit TVxlObject(CContext* parent) : CContext(parent) {}
    TVxlObject(const TVxlObject&) = delete;
    TVxlObject& operator=(const TVxlObject&) = delete;

    const COruUString* getTagName() override { return &m_tagName; }
    void println() override {
        COruUString text;
        this->toString(text, nullptr);
        vxlPrint(text);
    }

    // The context the element's children are created with.
    CContext* context() { return this; }

  protected:
    // Gives each attribute the context's formatter (the attribute keeps its
    // own reference).
    template <class... Attrs> void initAttributes(Attrs&... attrs) {
        CFormatter* f = borrowFormatter();
        (attrs.setFormatter(f), ...);
    }
    static void vxlPrint(const COruUString& text);

    COruUString m_tagName;
};

void vxlPrintText(const COruUString& text);

template <class Interface, long... Ids>
void TVxlObject<Interface, Ids...>::vxlPrint(const COruUString& text) {
    vxlPrintText(text);
}
