#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "TVxlObject.h"
#include "VxlAttrTable.h"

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
        vxlInitAttrTable(this->context(), attrs, count);
    }
};
