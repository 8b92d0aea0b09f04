#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlSpatialFilter.h"
#include "TVxlObject.h"

class CVxlBufferImpl;
class CVxlCoordSysImpl;
class IVxlGeometry;

// SPATIALFILTER: relation (required), the first geometry child (POLYGON,
// POLYLINE, MULTIPOINT or ENVELOPE; required), the first BUFFER and the
// first FILTERCOORDSYS.
class CVxlSpatialFilterImpl : public TVxlObject<IVxlSpatialFilter, VXL_IID_SPATIALFILTER> {
  public:
    // The attributes in reading order.
    enum Attr { A_RELATION, A_COUNT };

    explicit CVxlSpatialFilterImpl(CContext* parent);
    ~CVxlSpatialFilterImpl() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlBuffer* getBuffer() override;
    // The geometry child's geometry with a reference for the caller; for an
    // envelope a new rectangle on each call.
    IOruGeometry* getGeometry() override;
    IVxlCoordSys* getFilterCoordSys() override;
    CVxlAttrImpl* getRelation() override { return &m_attrs[A_RELATION]; }

  private:
    CVxlBufferImpl* m_pBuffer = nullptr;
    CVxlCoordSysImpl* m_pFilterCoordSys = nullptr;
    IVxlGeometry* m_pGeometry = nullptr;
    CVxlAttrImpl m_attrs[A_COUNT];
};
