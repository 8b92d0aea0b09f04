/*
 * Answers the coordinate-system interface with constants, so that an object can be created and
 * passed around without any projection work. TOruObject brings the reference counting and the
 * interface id. Setters drop their arguments and getters leave their output parameters as they
 * were, so a caller must initialise these itself. isEqual() is the one method whose result depends
 * on its argument.
 */
#pragma once

// A coordinate system that does nothing, standing in for the coordinate-system
// library in the data-object tests: only its identity and reference count
// matter there.

#include "COruString.h"
#include "IOruCoordSys.h"
#include "OruObjectImpl.h"

// The overrides are tied to the interface: a changed signature there stops the build here, and a
// new pure virtual has to be answered before the class can be instantiated.
class FakeCoordSys : public TOruObject<IOruCoordSys, ORU_IID_COORDSYS> {
  public:
    // Nothing is stored: after setCoordSysID(7), coordSysID() still gives 0.
    int setCoordSysID(int id) override { return 0; }
    int setCoordSysString(const COruString& text) override { return 0; }
    int setDatumID(int id) override { return 0; }
    int setDatumString(const COruString& text) override { return 0; }
    // id is not written, and the 0 returned is the same as for the setters.
    int getCoordSysID(int& id) override { return 0; }
    int getCoordSysString(COruString& text) override { return 0; }
    int getCoordSysName(COruString& name) override { return 0; }
    int coordSysID() override { return 0; }
    // Returns a reference into this object, valid while the object lives. The name below shares
    // the same string, which no method writes.
    const COruString& coordSysString() override { return m_text; }
    const COruString& coordSysName() override { return m_text; }
    int getDatumID(int& id) override { return 0; }
    int getDatumString(COruString& text) override { return 0; }
    int getDatumName(COruString& name) override { return 0; }
    // Points pass through unchanged: (5, 7) stays (5, 7) in all conversions, and the 0 returned
    // does not vary with the input.
    int geogToProj(COruPt& p) override { return 0; }
    // The array forms read neither p nor count, so a null array or a count of 0 makes no
    // difference.
    int geogToProj(COruPt* p, int count) override { return 0; }
    int projToGeog(COruPt& p) override { return 0; }
    int projToGeog(COruPt* p, int count) override { return 0; }
    int toWgs84(COruPt& p) override { return 0; }
    int toWgs84(COruPt* p, int count) override { return 0; }
    int fromWgs84(COruPt& p) override { return 0; }
    int fromWgs84(COruPt* p, int count) override { return 0; }
    int project(COruPt& p, IOruCoordSys* target) override { return 0; }
    int project(COruPt* p, int count, IOruCoordSys* target) override { return 0; }
    // Equality is identity: two separate instances differ although their contents are the same,
    // and null gives 0.
    int isEqual(IOruCoordSys* other) override { return other == this ? 1 : 0; }
    // Gives 0 even for the object itself, unlike isEqual().
    int isEqualCoordSys(IOruCoordSys* other) override { return 0; }
    int isGeographic() override { return 0; }
    int getUnits(COruString& name, double& factor, int& kind) override { return 0; }
    int getMapUnits() override { return 0; }
    void reset() override {}
    // The handle is neither kept nor freed, so it stays with the caller, and getPECoordSys() goes
    // on returning null.
    int setPECoordSys(pe_object* handle, const char* text, int id) override { return 0; }
    int setPEGeogtran(pe_object* handle, const char* text, int id) override { return 0; }
    int usePECoordSys(pe_object* handle) override { return 0; }
    int forward(COruPt& p) override { return 0; }
    int forward(COruPt* p, int count) override { return 0; }
    int inverse(COruPt& p) override { return 0; }
    int inverse(COruPt* p, int count) override { return 0; }
    int isWgs84() override { return 0; }
    // Reports a non-null system even though its id is 0 and its text is empty.
    int isNull() override { return 0; }
    // With no horizon there is no reference for the caller to release.
    IOruFeatureGeometry* getGCSHorizon() override { return nullptr; }
    IOruFeatureGeometry* getPCSHorizon() override { return nullptr; }
    pe_object* getPEGeogtran() override { return nullptr; }
    pe_object* getPECoordSys() override { return nullptr; }
    pe_pcsinfo* getPCSInfo() override { return nullptr; }
    int getID() override { return 0; }
    int getProjectionID() override { return 0; }
    int getHorizonInclusive() override { return 0; }
    int getHorizonKind() override { return 0; }
    int numPoles() override { return 0; }
    // p keeps whatever the caller put in it.
    void getCenterCM(COruPt& p) override {}
    void getCenterNE(COruPt& p) override {}
    double getPrimem() override { return 0.0; }
    double getPrimem1() override { return 0.0; }
    double getPrimem2() override { return 0.0; }
    double getCentralMeridian() override { return 0.0; }
    int isWorld() override { return 0; }
    // Returns null, not the geometry passed in, whose reference count is left alone.
    IOruFeatureGeometry* clipToGCSShape(IOruFeatureGeometry* geometry) override { return nullptr; }
    IOruFeatureGeometry* clipToPCSHorizon(IOruFeatureGeometry* geometry) override {
        return nullptr;
    }
    void dumpInfo(const char* label) override {}
    void dumpName(const char* label) override {}
    int getCoordSysError() override { return 0; }
    int getDatumError() override { return 0; }

  private:
    // Exists because two methods return a reference and need a string that outlives the call.
    COruString m_text;
};
