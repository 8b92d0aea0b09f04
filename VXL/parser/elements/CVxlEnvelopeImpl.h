#pragma once

#include "CVxlAttrImpl.h"
#include "IVxlEnvelope.h"
#include "TVxlObject.h"

class COruEnvelopeImpl;

// ENVELOPE: minx, miny, maxx, maxy (required, in this order), name and
// reaspect; also a data-object envelope and a rectangle geometry.
class CVxlEnvelopeImpl : public TVxlObject<IVxlEnvelope, VXL_IID_GEOMETRY, VXL_IID_ENVELOPE> {
  public:
    explicit CVxlEnvelopeImpl(CContext* parent);
    ~CVxlEnvelopeImpl() override;

    void toString(COruUString& out, CFormatter* formatter) override;
    int read(xercesc::DOMElement* element) override;
    // A new closed five-point rectangle, owned by the caller.
    IOruGeometry* getGeometry() override;
    COruEnvelopeImpl* getOruEnvelope() override;
    CVxlAttrImpl* getMinX() override { return &m_minX; }
    CVxlAttrImpl* getMinY() override { return &m_minY; }
    CVxlAttrImpl* getMaxX() override { return &m_maxX; }
    CVxlAttrImpl* getMaxY() override { return &m_maxY; }
    CVxlAttrImpl* getName() override { return &m_name; }
    CVxlAttrImpl* getReaspect() override { return &m_reaspect; }

  private:
    COruEnvelopeImpl* m_pEnvelope;
    CVxlAttrImpl m_minX;
    CVxlAttrImpl m_minY;
    CVxlAttrImpl m_maxX;
    CVxlAttrImpl m_maxY;
    CVxlAttrImpl m_name;
    CVxlAttrImpl m_reaspect;
};
