#pragma once

#include "CContext.h"
#include "COruUString.h"
#include "IVxlObject.h"
#include "OruObjectImpl.h"

class CVxlAttrImpl;

// The contract every element class of the request protocol follows: a
// reference count, the interface ids of its chain (24 and 9000 always), a
// copy of its creator's context and the tag name it was read from.
//
//   class CVxlScreen : public TVxlObject<IVxlScreen, VXL_IID_SCREEN> { ... };
//
// Ids lists every interface id between IVxlObject and the class's own.
// Element classes use the ordinary global allocation.
template <class Interface, long... Ids> class TVxlObject : public Interface, protected CContext {
  public:
    explicit TVxlObject(CContext* parent) : CContext(parent) {}
    TVxlObject(const TVxlObject&) = delete;
    TVxlObject& operator=(const TVxlObject&) = delete;

    void addRef() override { ++m_nRefCount; }
    void release() override {
        if (--m_nRefCount == 0)
            delete this;
    }
    IOruObject* queryInterface(long id) override {
        if (id == ORU_IID_OBJECT || id == VXL_IID_OBJECT || ((id == Ids) || ...)) {
            addRef();
            return this;
        }
        return nullptr;
    }
    IOruObject* clone() const override { return nullptr; }
    const COruUString* getTagName() override { return &m_tagName; }
    void println() override {
        COruUString text;
        this->toString(text, nullptr);
        vxlPrint(text);
    }

    int32_t getRefCount() const { return m_nRefCount; }
    // The context the element's children are created with.
    CContext* context() { return this; }

  protected:
    // Gives each attribute the context's formatter (the attribute keeps its
    // own reference).
    template <class... Attrs> void initAttributes(Attrs&... attrs) {
        CFormatter* f = getFormatter();
        (attrs.setFormatter(f), ...);
        oruRelease(f);
    }
    static void vxlPrint(const COruUString& text);

    int32_t m_nRefCount = 1;
    COruUString m_tagName;
};

void vxlPrintText(const COruUString& text);

template <class Interface, long... Ids>
void TVxlObject<Interface, Ids...>::vxlPrint(const COruUString& text) {
    vxlPrintText(text);
}
