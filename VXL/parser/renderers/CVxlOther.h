#pragma once

#include "IVxlOther.h"
#include "TVxlValueMapEntry.h"

// OTHER: the class of every value that no other entry takes, with its symbol.
class CVxlOther : public TVxlValueMapEntry<IVxlOther, VXL_IID_OTHER> {
  public:
    // The attributes in reading order.
    enum Attr { A_LABEL, A_COUNT };

    CVxlOther(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;
    CVxlAttrImpl* getLabel() override { return &m_attrs[A_LABEL]; }

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
