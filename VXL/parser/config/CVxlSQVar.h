/*
 * Declares a stored-query variable that loads itself from a DOM element and can write itself out
 * again. The attribute getters return pointers into the object itself, valid while it lives,
 * whereas getField adds a reference that the caller has to release.
 */
#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSQVar.h"
#include "TVxlObject.h"

class CVxlField;

// SQVAR: name, position and its first FIELD child (required).
class CVxlSQVar : public TVxlObject<IVxlSQVar, VXL_IID_SQVAR> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_POSITION, A_COUNT };

    explicit CVxlSQVar(CContext* parent);
    CVxlSQVar(COruUString& prefix, CContext* parent);
    ~CVxlSQVar() override;

    int read(xercesc::DOMElement* element);
    void fixShapeField(COruUString& shapeField);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlField* getField() override;
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getPosition() override { return &m_attrs[A_POSITION]; }

  private:
    // Null until read finds a FIELD; the destructor releases it.
    CVxlField* m_pField = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
