/*
 * Declares the GCFIELD element object, whose getters hand out pointers into its own attribute
 * array, valid only while the object lives.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlGCField.h"
#include "TVxlObject.h"

// GCFIELD: id and name, both required.
class CVxlGCField : public TVxlObject<IVxlGCField, VXL_IID_GCFIELD> {
  public:
    // The attributes in reading order.
    enum Attr { A_ID, A_NAME, A_COUNT };

    explicit CVxlGCField(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getID() override { return &m_attrs[A_ID]; }
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }

  private:
    // Indexed by Attr; A_COUNT has to stay last in the enum to give the size.
    CVxlAttrImpl m_attrs[A_COUNT];
};
