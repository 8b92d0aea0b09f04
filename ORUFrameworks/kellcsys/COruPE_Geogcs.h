#pragma once

#include "COruPE_CoordSys.h"

// A geographic system: owns its handle; conversions leave the points alone.
class COruPE_Geogcs : public COruPE_CoordSys {
  public:
    explicit COruPE_Geogcs(pe_object* handle) : COruPE_CoordSys(handle) {}
    ~COruPE_Geogcs() override;

    int projToGeog(COruPt&) override { return 1; }
    int projToGeog(COruPt*, int count) override { return count; }
    int geogToProj(COruPt&) override { return 1; }
    int geogToProj(COruPt*, int count) override { return count; }
};
