#pragma once

#include "CVxlAttrImpl.h"
#include "IVxlEnvelope.h"
#include "TVxlObject.h"

class COruEnvelopeImpl;

// ENVELOPE: minx, miny, maxx, maxy (required, in this order), name and
// reaspect; also a data-object envelope and a rectangle geometry.
class CVxlEnvelopeImpl : public TVxlObject<IVxlEnvelope, VXL_IID_GEOMETRY, VXL_IID_ENVELOPE> {
  public:
    // The attributes in reading order.
    enum Attr { A_MINX, A_MINY, A_MAXX, A_MAXY, A_NAME, A_REASPECT, A_COUNT };

    explicit CVxlEnvelopeImpl(CContext* parent);
    ~CVxlEnvelopeImpl() override;

    void toString(COruUString& out, CFormatter* formatter) override;
    int read(xercesc::DOMElement* element) override;
    // A new closed five-point rectangle, owned by the caller.
    IOruGeometry* getGeometry() override;
    COruEnvelopeImpl* getOruEnvelope() override;
    CVxlAttrImpl* getMinX() override { return &m_attrs[A_MINX]; }
    CVxlAttrImpl* getMinY() override { return &m_attrs[A_MINY]; }
    CVxlAttrImpl* getMaxX() override { return &m_attrs[A_MAXX]; }
    CVxlAttrImpl* getMaxY() override { return &m_attrs[A_MAXY]; }
    CVxlAttrImpl* getName() override { return &m_attrs[A_NAME]; }
    CVxlAttrImpl* getReaspect() override { return &m_attrs[A_REASPECT]; }

  private:
    COruEnvelopeImpl* m_pEnvelope;
    CVxlAttrImpl m_attrs[A_COUNT];
};
