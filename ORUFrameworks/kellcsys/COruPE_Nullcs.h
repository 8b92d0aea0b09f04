#pragma once

#include "COruPE_CoordSys.h"

// No coordinate system: no handle; conversions leave the points alone.
class COruPE_Nullcs : public COruPE_CoordSys {
  public:
    COruPE_Nullcs() : COruPE_CoordSys(nullptr) {}

    int projToGeog(COruPt&) override { return 1; }
    int projToGeog(COruPt*, int count) override { return count; }
    int geogToProj(COruPt&) override { return 1; }
    int geogToProj(COruPt*, int count) override { return count; }
};
