/*
 * Declares the ADDRESS element object, which keeps its GCTAG children in one list.
 */
#pragma once

#include "VxlForward.h"

#include "IVxlAddress.h"
#include "TVxlObject.h"

class COruObjectList;

// ADDRESS: its GCTAG children, at least one.
class CVxlAddress : public TVxlObject<IVxlAddress, VXL_IID_ADDRESS> {
  public:
    explicit CVxlAddress(CContext* parent);
    ~CVxlAddress() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    COruObjectList* getGCTags() override;

  private:
    // Made by the constructor and released by the destructor; read() only appends to it.
    COruObjectList* m_pTags;
};
