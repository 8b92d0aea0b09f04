#pragma once

#include "OruObjectImpl.h"

class COruPt;
struct pe_object;

// Holder of one engine coordinate-system handle, by kind. The handle is kept
// as the engine's pointer (never narrowed to an integer). The derived
// classes decide whether the holder owns it and how points are converted.
class COruPE_CoordSys : public COruAllocated {
  public:
    explicit COruPE_CoordSys(pe_object* handle) : m_hCoordSys(handle) {}
    COruPE_CoordSys(const COruPE_CoordSys&) = delete;
    COruPE_CoordSys& operator=(const COruPE_CoordSys&) = delete;
    virtual ~COruPE_CoordSys() {}

    // Each returns the number of points converted.
    virtual int projToGeog(COruPt& point) = 0;
    virtual int projToGeog(COruPt* points, int count) = 0;
    virtual int geogToProj(COruPt& point) = 0;
    virtual int geogToProj(COruPt* points, int count) = 0;

    pe_object* getHandle() const { return m_hCoordSys; }

  protected:
    pe_object* m_hCoordSys;
};
