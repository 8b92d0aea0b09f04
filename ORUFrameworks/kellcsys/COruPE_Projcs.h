#pragma once

#include "COruPE_CoordSys.h"

// A projected system: owns its handle; conversions go through the engine.
class COruPE_Projcs : public COruPE_CoordSys {
  public:
    explicit COruPE_Projcs(pe_object* handle) : COruPE_CoordSys(handle) {}
    ~COruPE_Projcs() override;

    int projToGeog(COruPt& point) override;
    int projToGeog(COruPt* points, int count) override;
    int geogToProj(COruPt& point) override;
    int geogToProj(COruPt* points, int count) override;
};
