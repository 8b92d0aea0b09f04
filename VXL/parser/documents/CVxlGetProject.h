#pragma once

#include "VxlForward.h"

#include "IVxlGetProject.h"
#include "TVxlDocument.h"

class CVxlCoordSysImpl;
class COruObjectList;

// GET_PROJECT: geometries (POLYGON, POLYLINE, MULTIPOINT, ENVELOPE; at least
// one) with optional FROMCOORDSYS and TOCOORDSYS.
class CVxlGetProject : public TVxlDocument<IVxlGetProject, VXL_IID_GETPROJECT> {
  public:
    explicit CVxlGetProject(CContext* parent);
    ~CVxlGetProject() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlCoordSys* getFromCoordSys() override;
    IVxlCoordSys* getToCoordSys() override;
    COruObjectList* getGeometryList() override;
    CVxlAttrImpl* getAccuracy() override { return &m_accuracy; }
    CVxlAttrImpl* getDensifyTolerance() override { return &m_densifytolerance; }
    CVxlAttrImpl* getCompact() override { return &m_compact; }
    CVxlAttrImpl* getEnvelope() override { return &m_envelope; }

  private:
    CVxlCoordSysImpl* m_pFromCoordSys = nullptr;
    CVxlCoordSysImpl* m_pToCoordSys = nullptr;
    COruObjectList* m_pGeometries;
    CVxlAttrImpl m_accuracy;
    CVxlAttrImpl m_densifytolerance;
    CVxlAttrImpl m_compact;
    CVxlAttrImpl m_envelope;
};
