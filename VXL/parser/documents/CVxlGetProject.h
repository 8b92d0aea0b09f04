/*
 * Declares the projection request, which owns its coordinate systems and geometry list and keeps
 * its attributes in place. Attribute getters return pointers into the object, with no reference to
 * release.
 */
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
    // The attributes in reading order.
    enum Attr { A_ACCURACY, A_DENSIFYTOLERANCE, A_COMPACT, A_ENVELOPE, A_COUNT };

    explicit CVxlGetProject(CContext* parent);
    ~CVxlGetProject() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlCoordSys* getFromCoordSys() override;
    IVxlCoordSys* getToCoordSys() override;
    COruObjectList* getGeometryList() override;
    CVxlAttrImpl* getAccuracy() override { return &m_attrs[A_ACCURACY]; }
    CVxlAttrImpl* getDensifyTolerance() override { return &m_attrs[A_DENSIFYTOLERANCE]; }
    CVxlAttrImpl* getCompact() override { return &m_attrs[A_COMPACT]; }
    // The envelope attribute, a BOOL, not a geometry: an ENVELOPE child goes into the list of
    // getGeometryList.
    CVxlAttrImpl* getEnvelope() override { return &m_attrs[A_ENVELOPE]; }

  private:
    // Stays null when the request has no FROMCOORDSYS.
    CVxlCoordSysImpl* m_pFromCoordSys = nullptr;
    CVxlCoordSysImpl* m_pToCoordSys = nullptr;
    // Created in the constructor, so it is empty rather than null before read.
    COruObjectList* m_pGeometries;
    CVxlAttrImpl m_attrs[A_COUNT];
};
