#pragma once

#include <cstdint>

#include "COruPt.h"
#include "COruString.h"
#include "IOruCoordSys.h"
#include "OruObjectImpl.h"

class COruPE_CoordSys;
class COruShape;
class COruUString;
class IOruFeatureGeometry;

// Error codes of the set operations (getCoordSysError, getDatumError).
enum {
    ORU_CSYS_OK = 0,
    ORU_CSYS_ERR_NEGATIVE_ID = 1,
    ORU_CSYS_ERR_UNKNOWN_ID = 2,
    ORU_CSYS_ERR_EMPTY_TEXT = 3,
    ORU_CSYS_ERR_BAD_TEXT = 4,
    ORU_CSYS_ERR_BAD_KIND = 5, // datum: no path to WGS 84
    ORU_CSYS_ERR_NO_GRID = 6,  // datum: its grid files are not installed
};

// The coordinate system of the map server: an engine coordinate system, an
// optional datum transformation towards WGS 84 (with a second step when the
// first does not end in WGS 84) and the two horizon polygons that bound where
// projecting is valid.
//
// Every live object is listed process-wide; a new object equal to a listed one
// takes over that one's horizons instead of building them again. Reference
// counting and the list are guarded by one recursive process-wide mutex.
class COruCoordSys : public TOruObject<IOruCoordSys, ORU_IID_COORDSYS>, public COruAllocated {
  public:
    // A null system.
    COruCoordSys();
    // A copy of other's engine system and first transformation (null: a null
    // system).
    explicit COruCoordSys(const COruCoordSys* other);
    ~COruCoordSys() override;
    COruCoordSys(const COruCoordSys&) = delete;
    COruCoordSys& operator=(const COruCoordSys&) = delete;

    // IOruRefCnt (under the list mutex)
    void addRef() override;
    void release() override;

    // IOruCoordSys
    int setCoordSysID(int id) override;
    int setCoordSysString(const COruString& text) override;
    int setDatumID(int id) override;
    int setDatumString(const COruString& text) override;

    int getCoordSysID(int& id) override;
    int getCoordSysString(COruString& text) override;
    int getCoordSysName(COruString& name) override;
    int coordSysID() override { return m_nCoordSysCode; }
    const COruString& coordSysString() override { return m_sCoordSysText; }
    const COruString& coordSysName() override { return m_sCoordSysName; }

    int getDatumID(int& id) override;
    int getDatumString(COruString& text) override;
    int getDatumName(COruString& name) override;

    int geogToProj(COruPt& p) override { return geogToProj(&p, 1); }
    int geogToProj(COruPt* p, int count) override;
    int projToGeog(COruPt& p) override { return projToGeog(&p, 1); }
    int projToGeog(COruPt* p, int count) override;
    int toWgs84(COruPt& p) override { return toWgs84(&p, 1); }
    int toWgs84(COruPt* p, int count) override;
    int fromWgs84(COruPt& p) override { return fromWgs84(&p, 1); }
    int fromWgs84(COruPt* p, int count) override;
    int project(COruPt& p, IOruCoordSys* target) override { return project(&p, 1, target); }
    int project(COruPt* p, int count, IOruCoordSys* target) override;

    int isEqual(IOruCoordSys* other) override;
    int isEqualCoordSys(IOruCoordSys* other) override;
    int isGeographic() override { return m_bGeographic; }

    int getUnits(COruString& name, double& factor, int& kind) override;
    int getMapUnits() override;

    void reset() override;
    int setPECoordSys(pe_object* handle, const char* text, int id) override;
    int setPEGeogtran(pe_object* handle, const char* text, int id) override;
    int usePECoordSys(pe_object* handle) override;

    int forward(COruPt& p) override { return forward(&p, 1); }
    int forward(COruPt* p, int count) override;
    int inverse(COruPt& p) override { return inverse(&p, 1); }
    int inverse(COruPt* p, int count) override;

    int isWgs84() override { return m_bWgs84; }
    int isNull() override;
    IOruFeatureGeometry* getGCSHorizon() override;
    IOruFeatureGeometry* getPCSHorizon() override;
    pe_object* getPEGeogtran() override { return m_hGeogtran1; }
    pe_object* getPECoordSys() override;
    pe_pcsinfo* getPCSInfo() override { return m_pPCSInfo; }

    int getID() override { return m_nCoordSysCode; }
    int getProjectionID() override { return m_nProjectionCode; }
    int getHorizonInclusive() override { return m_nGCSHorizonInclusive; }
    int getHorizonKind() override { return m_nGCSHorizonKind; }
    int numPoles() override { return m_nPoles; }
    void getCenterCM(COruPt& p) override { p = m_ptCenterCM; }
    void getCenterNE(COruPt& p) override { p = m_ptCenterNE; }
    double getPrimem() override { return m_dPrimem; }
    double getPrimem1() override { return m_dPrimem1; }
    double getPrimem2() override { return m_dPrimem2; }
    double getCentralMeridian() override { return m_dCentralMeridian; }
    int isWorld() override { return m_bWorld; }

    IOruFeatureGeometry* clipToGCSShape(IOruFeatureGeometry* geometry) override;
    IOruFeatureGeometry* clipToPCSHorizon(IOruFeatureGeometry* geometry) override;

    void dumpInfo(const char* label) override;
    void dumpName(const char* label) override;

    int getCoordSysError() override { return m_nCoordSysError; }
    int getDatumError() override { return m_nDatumError; }

    // The names other subsystems use for the operations above (same
    // behaviour; the pointer forms do nothing for null).
    int setCoordSysString(const COruString* text) { return text ? setCoordSysString(*text) : 0; }
    int setDatumTransformID(int id) { return setDatumID(id); }
    int setDatumTransformString(const COruString* text) { return text ? setDatumString(*text) : 0; }
    int getCoordSysID(int* id) { return id ? getCoordSysID(*id) : 0; }
    int getCoordSysString(COruString* text) { return text ? getCoordSysString(*text) : 0; }
    int getDatumTransformID(int* id) { return id ? getDatumID(*id) : 0; }
    int getDatumTransformString(COruString* text) { return text ? getDatumString(*text) : 0; }
    int getUnits() { return getMapUnits(); }
    int isEqualIgnoringDatum(IOruCoordSys* other) { return isEqualCoordSys(other); }
    int project(COruPt& p) { return forward(p); }
    int project(COruPt* p, int n) { return forward(p, n); }
    int unproject(COruPt& p) { return inverse(p); }
    int unproject(COruPt* p, int n) { return inverse(p, n); }
    int datumToWgs84(COruPt& p) { return toWgs84(p); }
    int datumToWgs84(COruPt* p, int n) { return toWgs84(p, n); }
    int datumFromWgs84(COruPt& p) { return fromWgs84(p); }
    int datumFromWgs84(COruPt* p, int n) { return fromWgs84(p, n); }
    int convertTo(COruPt& p, IOruCoordSys* target) { return project(p, target); }
    IOruFeatureGeometry* getGcsHorizon() { return getGCSHorizon(); }
    IOruFeatureGeometry* getPcsHorizon() { return getPCSHorizon(); }
    int getProjectionCode() { return getProjectionID(); }
    int getPoleCount() { return numPoles(); }
    void getCenter(COruPt& p) { getCenterCM(p); }
    void getFalseOrigin(COruPt& p) { getCenterNE(p); }
    double getPrimeMeridian1() { return getPrimem1(); }
    double getPrimeMeridian2() { return getPrimem2(); }
    int coversWorld() { return isWorld(); }

    // Not in the interface.
    int getObjectNumber() const { return m_nObjectNumber; }
    int getPCSHorizonKind() const { return m_nPCSHorizonKind; }
    // The second datum step towards WGS 84 (0 for none).
    int getSecondDatumID() const { return m_nGeogtran2Code; }
    pe_object* getSecondPEGeogtran() const { return m_hGeogtran2; }
    COruShape* getGCSShape() const { return m_pGCSShape; }
    // The matching listed object (same code or same text) with a reference
    // added, or null.
    COruCoordSys* findMatchingCoordSys();

    // The process-wide list.
    static void addCoordSysToList(COruCoordSys* cs);
    static void delCoordSysFromList(COruCoordSys* cs);
    // Only while "pecoordsys" tracing is on: reports and forgets every node
    // (the objects are not released).
    static void freeCoordSysList();
    // Number of listed objects (diagnostics and tests).
    static int listCount();

  private:
    void init();
    int setPECoordSysLocked(pe_object* handle, int id);
    void takeHorizonsFrom(COruCoordSys* match);
    void buildHorizons(pe_object* handle);
    void clearGeogtrans();
    int convertDatum(COruPt* p, int count, bool toWgs);
    void shiftPrimeMeridian(COruPt* p, int count, bool toWgs);

    int m_nObjectNumber = 0;
    int m_nCoordSysError = 0;
    int m_nDatumError = 0;
    COruPE_CoordSys* m_pEngine = nullptr;
    pe_object* m_hGeogtran1 = nullptr;
    pe_object* m_hGeogtran2 = nullptr;
    pe_pcsinfo* m_pPCSInfo = nullptr;
    IOruFeatureGeometry* m_pGCSHorizon = nullptr;
    IOruFeatureGeometry* m_pPCSHorizon = nullptr;
    COruShape* m_pGCSShape = nullptr;
    COruPt m_ptCenterCM;
    COruPt m_ptCenterNE;
    double m_dPrimem = 0.0;
    double m_dPrimem1 = 0.0;
    double m_dPrimem2 = 0.0;
    double m_dCentralMeridian = 0.0;
    COruString m_sCoordSysText;
    COruString m_sGeogtran1Text;
    COruString m_sGeogtran2Text;
    COruString m_sCoordSysName;
    COruString m_sGeogtran1Name;
    COruString m_sGeogtran2Name;
    int m_nCoordSysCode = -1;
    int m_nGeogtran1Code = 0;
    int m_nGeogtran2Code = 0;
    int m_nGCSHorizonKind = -1;
    int m_nGCSHorizonInclusive = -1;
    int m_nPCSHorizonKind = -1;
    int m_nProjectionCode = -1;
    int m_nPoles = 0;
    unsigned char m_bWgs84 = 0;
    unsigned char m_bGeographic = 0;
    unsigned char m_bWorld = 0;
};

// Trace switches (comma-separated keywords, case ignored; only ever on).
void setCoordSysTrace(const COruUString& list);
// Data and object-edit directories of the engine. A path of 1024 bytes or
// more is refused (nothing changes), as is an empty or null one.
void setPEDataHome(const char* path);
void setPEObjEditHome(const char* path);
const char* PE_getDataHome();
const char* PE_getObjEditHome();

// The geographic codes whose datum counts as WGS 84 for the second step.
bool oruIsWgs84Equivalent(int geogcsCode);
