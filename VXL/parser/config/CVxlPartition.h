#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlPartition.h"
#include "TVxlObject.h"

class CVxlEnvelopeImpl;

// PARTITION: the name of a dataset (required) and its first ENVELOPE child
// (required).
class CVxlPartition : public TVxlObject<IVxlPartition, VXL_IID_PARTITION> {
  public:
    // The attributes in reading order.
    enum Attr { A_NAME, A_COUNT };

    explicit CVxlPartition(CContext* parent);
    ~CVxlPartition() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlEnvelope* getEnvelope() override;
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }

  private:
    CVxlEnvelopeImpl* m_pEnvelope = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
