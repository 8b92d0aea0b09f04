#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class COruPt;
class COruString;
class IOruFeatureGeometry;

// Projection-engine handles (projeng.h), declared here so that this
// interface need not include the engine's header.
struct pe_object;
struct pe_pcsinfo;

// A coordinate system (interface id 49). The coordinate-system library
// implements it; the slot order below is fixed for separately built code.
class IOruCoordSys : public IOruObject {
  public:
    // Setters: 1 on success, 0 on failure (the error code is kept).
    virtual int setCoordSysID(int id) = 0;
    virtual int setCoordSysString(const COruString& text) = 0;
    virtual int setDatumID(int id) = 0;
    virtual int setDatumString(const COruString& text) = 0;

    virtual int getCoordSysID(int& id) = 0;
    virtual int getCoordSysString(COruString& text) = 0;
    virtual int getCoordSysName(COruString& name) = 0;
    virtual int coordSysID() = 0;
    virtual const COruString& coordSysString() = 0;
    virtual const COruString& coordSysName() = 0;

    virtual int getDatumID(int& id) = 0;
    virtual int getDatumString(COruString& text) = 0;
    virtual int getDatumName(COruString& name) = 0;

    // In-place conversions; each returns the number of points converted.
    virtual int geogToProj(COruPt& p) = 0;
    virtual int geogToProj(COruPt* p, int count) = 0;
    virtual int projToGeog(COruPt& p) = 0;
    virtual int projToGeog(COruPt* p, int count) = 0;
    virtual int toWgs84(COruPt& p) = 0;
    virtual int toWgs84(COruPt* p, int count) = 0;
    virtual int fromWgs84(COruPt& p) = 0;
    virtual int fromWgs84(COruPt* p, int count) = 0;
    virtual int project(COruPt& p, IOruCoordSys* target) = 0;
    virtual int project(COruPt* p, int count, IOruCoordSys* target) = 0;

    virtual int isEqual(IOruCoordSys* other) = 0;
    virtual int isEqualCoordSys(IOruCoordSys* other) = 0;
    virtual int isGeographic() = 0;

    virtual int getUnits(COruString& name, double& factor, int& kind) = 0;
    virtual int getMapUnits() = 0;

    virtual void reset() = 0;
    virtual int setPECoordSys(pe_object* handle, const char* text, int id) = 0;
    virtual int setPEGeogtran(pe_object* handle, const char* text, int id) = 0;
    virtual int usePECoordSys(pe_object* handle) = 0;

    virtual int forward(COruPt& p) = 0;
    virtual int forward(COruPt* p, int count) = 0;
    virtual int inverse(COruPt& p) = 0;
    virtual int inverse(COruPt* p, int count) = 0;

    virtual int isWgs84() = 0;
    virtual int isNull() = 0;
    // The horizon polygons with a reference added, or null.
    virtual IOruFeatureGeometry* getGCSHorizon() = 0;
    virtual IOruFeatureGeometry* getPCSHorizon() = 0;
    // Engine handles and record, still owned by the object.
    virtual pe_object* getPEGeogtran() = 0;
    virtual pe_object* getPECoordSys() = 0;
    virtual pe_pcsinfo* getPCSInfo() = 0;

    virtual int getID() = 0;
    virtual int getProjectionID() = 0;
    virtual int getHorizonInclusive() = 0;
    virtual int getHorizonKind() = 0;
    virtual int numPoles() = 0;
    virtual void getCenterCM(COruPt& p) = 0;
    virtual void getCenterNE(COruPt& p) = 0;
    virtual double getPrimem() = 0;
    virtual double getPrimem1() = 0;
    virtual double getPrimem2() = 0;
    virtual double getCentralMeridian() = 0;
    virtual int isWorld() = 0;

    virtual IOruFeatureGeometry* clipToGCSShape(IOruFeatureGeometry* geometry) = 0;
    virtual IOruFeatureGeometry* clipToPCSHorizon(IOruFeatureGeometry* geometry) = 0;

    virtual void dumpInfo(const char* label) = 0;
    virtual void dumpName(const char* label) = 0;

    virtual int getCoordSysError() = 0;
    virtual int getDatumError() = 0;
};
