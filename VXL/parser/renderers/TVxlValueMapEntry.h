#pragma once

#include "VxlForward.h"

#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlAttrImpl.h"
#include "IVxlSymbol.h"
#include "TVxlObject.h"
#include "VxlValueMapEntries.h"

// The part the classification entries EXACT, RANGE and OTHER share: the
// element contract with the ids of IVxlValueMapObject and the entry's own
// interface, the field-name prefix handed to the symbol and the symbol. Each
// entry keeps its attributes (the label among them) in a table of its own.
template <class Interface, long OwnId>
class TVxlValueMapEntry : public TVxlObject<Interface, VXL_IID_VALUEMAPOBJECT, OwnId> {
  public:
    TVxlValueMapEntry(COruUString& prefix, CContext* parent)
        : TVxlObject<Interface, VXL_IID_VALUEMAPOBJECT, OwnId>(parent), m_prefix(prefix) {}
    ~TVxlValueMapEntry() override {
        if (m_pSymbol)
            m_pSymbol->release();
    }

    void removePrefix() override {
        if (m_pSymbol)
            m_pSymbol->removePrefix();
    }
    IVxlSymbol* getSymbol() override { return oruWithRef(m_pSymbol); }

  protected:
    // Creates the symbol from the first child element (later ones are
    // ignored); `missing` when there is no child element.
    int readSymbol(xercesc::DOMElement* element, int missing);
    // ">\r\n", the symbol, the end tag `endTag` and "\r\n".
    void writeBody(COruUString& out, int flag, CFormatter* formatter, const char16_t* endTag);

    COruUString m_prefix;
    IVxlSymbol* m_pSymbol = nullptr;
};

template <class Interface, long OwnId>
int TVxlValueMapEntry<Interface, OwnId>::readSymbol(xercesc::DOMElement* element, int missing) {
    return vxlReadEntrySymbol(element, missing, m_pSymbol, m_prefix, this->context());
}

template <class Interface, long OwnId>
void TVxlValueMapEntry<Interface, OwnId>::writeBody(COruUString& out, int flag,
                                                    CFormatter* formatter, const char16_t* endTag) {
    out.append(u">\r\n");
    if (m_pSymbol)
        m_pSymbol->toString2(out, flag, formatter);
    out.append(u"</").append(endTag).append(u">\r\n");
}
