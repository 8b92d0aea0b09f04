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
    explicit CVxlPartition(CContext* parent);
    ~CVxlPartition() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlEnvelope* getEnvelope() override;
    CVxlAttrImpl* getName() override { return &m_name; }

  private:
    CVxlEnvelopeImpl* m_pEnvelope = nullptr;
    CVxlAttrImpl m_name;
};
