// Inside the projection engine: the object behind every handle, the
// per-thread engine state and the helpers the topic files share.
#pragma once

#include <proj.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "projeng.h"

namespace projeng {

enum class Kind : uint32_t {
    CoordSys = 1,
    GeogTran,
    Projection,
    PrimeMeridian,
    Unit,
    Parameter,
    VertCs
};

constexpr uint32_t kMagic = 0x50454f42; // "PEOB"

// Projection data kept in degrees for the horizon and pole rules.
struct MethodData {
    std::string name; // the engine database's method name
    int epsg = 0;     // EPSG method code, 0 when it has none
    int projCode = PE_PRJ_OTHER;
    double lon0 = 0; // centre longitude (degrees)
    double lat0 = 0; // centre latitude (degrees)
    double phi1 = 0, phi2 = 0;
    bool hasPhi1 = false, hasPhi2 = false;
    double height = 0; // viewpoint height (meters), perspective views
    // Filled by classifyMethod.
    int domain = 0;  // Domain below
    int rimType = 0; // pole type on the outline of world projections
    bool cylindrical = false;
    double capRadius = 0; // degrees, for the cap domains
};

// Where a projection is valid (its geographic horizon).
enum Domain {
    kDomainUnknown = 0,    // the whole world, no projected horizon
    kDomainWorld,          // all longitudes around the centre, all latitudes
    kDomainMercator,       // all longitudes, latitudes within the Mercator limit
    kDomainBand,           // a band of longitudes around the central meridian
    kDomainConformalConic, // all longitudes, the far pole's side cut off
    kDomainCap,            // the cap of capRadius around the centre
    kDomainAntiCap,        // all but the cap of capRadius around the antipode
};

} // namespace projeng

struct pe_object {
    uint32_t magic = projeng::kMagic;
    projeng::Kind kind;
    bool part = false; // owned by a parent: the delete functions ignore it
    int code = 0;
    std::string name;
    double value = 0; // unit factor, prime meridian longitude, parameter value

    // Systems and transformations.
    uint64_t serial = 0;    // key of the per-thread engine objects
    std::string definition; // lossless definition (PROJJSON), axis order lon/lat
    std::string text;       // text form, "" when none fits
    bool geographic = false;

    // Parts (owned).
    std::unique_ptr<pe_object> geogcs; // base system of a projected one
    std::unique_ptr<pe_object> unit;
    std::unique_ptr<pe_object> primem;
    std::unique_ptr<pe_object> projection;
    std::array<std::unique_ptr<pe_object>, PE_PARM_MAX> params;
    projeng::MethodData method;
    std::unique_ptr<pe_object> gcs1, gcs2; // transformation ends

    explicit pe_object(projeng::Kind k) : kind(k) {}
};

namespace projeng {

inline bool isKind(const pe_object* o, Kind k) {
    return o && o->magic == kMagic && o->kind == k;
}
inline bool isCoordSys(const pe_object* o) {
    return isKind(o, Kind::CoordSys);
}
inline bool isGeogTran(const pe_object* o) {
    return isKind(o, Kind::GeogTran);
}

// The calling thread's engine context (created on first use, search paths
// kept current with the data directories).
PJ_CONTEXT* threadContext();

// The calling thread's engine objects of a system or transformation: the
// object itself (axis order lon/lat) and, for a projected system, the
// conversion from its geographic system. Owned by the thread's cache; valid
// until the next call of these functions on the same thread.
struct ThreadObjects {
    PJ* object = nullptr;
    PJ* conversion = nullptr;
    // For a projected system, whether its conversion has an inverse.
    bool conversionInverts = false;
    // For a projected system, whether its conversion is web Mercator from
    // degrees (computed in place without the engine, see pe_webmerc.h).
    bool conversionWebMercator = false;
};
ThreadObjects threadObjects(const pe_object* o);
// Drops the calling thread's engine objects of a handle being deleted (other
// threads drop theirs when their cache fills up).
void forgetThreadObjects(const pe_object* o);
// Hands objects just built to the calling thread's cache.
void seedThreadObjects(const pe_object* o, PJ* object);

uint64_t newSerial();
// Counts every change of the data directories (pe_datahome_setfunc,
// pe_objedithome_setfunc).
unsigned homeGeneration();

// Systems read from text kept for the process, by their text (see
// pe_coordsys_from_string), at most this many. readTextsKept answers how many
// are kept now, readTextKept whether the system of that text is kept for the
// present data directories.
constexpr size_t kReadTextsKept = 8;
size_t readTextsKept();
bool readTextKept(const char* text);

// Owns a PJ for the duration of a scope.
struct PjPtr {
    PJ* p = nullptr;
    PjPtr() = default;
    explicit PjPtr(PJ* q) : p(q) {}
    PjPtr(const PjPtr&) = delete;
    PjPtr& operator=(const PjPtr&) = delete;
    PjPtr(PjPtr&& o) noexcept : p(o.p) { o.p = nullptr; }
    PjPtr& operator=(PjPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p = o.p;
            o.p = nullptr;
        }
        return *this;
    }
    ~PjPtr() { reset(); }
    void reset(PJ* q = nullptr) {
        if (p)
            proj_destroy(p);
        p = q;
    }
    PJ* release() {
        PJ* q = p;
        p = nullptr;
        return q;
    }
    explicit operator bool() const { return p != nullptr; }
    PJ* get() const { return p; }
};

// Builds a system handle from an engine CRS (geographic 2D or projected;
// others give null). code < 0: look the code up from the object itself,
// trusting its identifier when fromDb (it came from the database), else
// checking it against the database.
std::unique_ptr<pe_object> buildCoordSys(PJ_CONTEXT* ctx, PJ* crs, int code, bool fromDb);
// Builds a transformation handle; code as for buildCoordSys.
std::unique_ptr<pe_object> buildGeogTran(PJ_CONTEXT* ctx, PJ* op, int code, bool fromDb);
// Deep copy (parts included), keeping the serial.
std::unique_ptr<pe_object> cloneObject(const pe_object& o);

// The name of the database's second authority: the one besides EPSG whose
// projected systems carry codes of 100000 and up. Found in the database once
// per process; "" when the database has none.
const char* secondAuthority();

// The engine code of an object's identifier (EPSG, or the second authority
// mapped into the engine's code space); 0 when it has none.
int engineCode(PJ_CONTEXT* ctx, PJ* obj);

// An object of the database by engine code (EPSG below 100000, else the
// second authority; a code EPSG lacks is looked up there too).
PJ* fromDatabase(PJ_CONTEXT* ctx, int code, PJ_CATEGORY category);
// Whether the database's object of that code is equivalent to obj.
bool sameAsDatabase(PJ_CONTEXT* ctx, PJ* obj, int code, PJ_CATEGORY category);
// The code of the database system that fully matches a system; 0 when none.
int identifyCode(PJ_CONTEXT* ctx, PJ* crs);

// GEOGTRAN text of a transformation ("" when its method or a parameter has
// no text form).
std::string geogtranText(PJ_CONTEXT* ctx, PJ* op, const pe_object& gt);
// Parses a GEOGTRAN text into an engine transformation (null when malformed).
PJ* parseGeogtranText(PJ_CONTEXT* ctx, const char* text, size_t len);

// Method rules: projection code and domain data of a projected system.
void classifyMethod(MethodData& m);

// Copies s into buf of size n, cutting at n - 1 bytes.
void copyOut(const std::string& s, char* buf, size_t n);
// The text (PE_TEXT_LEN) or name (PE_NAME_LEN) of o into buf when ok says o
// is of the asked kind. textOut answers the text's length, or -1 (buf empty)
// when o is not of the kind, has no text or a text too long for buf; nameOut
// answers buf (empty when o is not of the kind).
int textOut(const pe_object* o, bool ok, char* buf);
char* nameOut(const pe_object* o, bool ok, char* buf);

// The WKT1 dialect of ".prj" files beside shapefiles: the last of PROJ's
// WKT types, the one after its GDAL dialect.
constexpr PJ_WKT_TYPE kPrjFileWkt = static_cast<PJ_WKT_TYPE>(PJ_WKT1_GDAL + 1);

// Longest text the text readers accept.
constexpr size_t kMaxTextLen = 65536;

// WKT nests a few levels deep; texts nested deeper (outside brackets in
// quotes) are refused before the recursive reader sees them.
bool shallowEnough(const char* text, size_t len);

} // namespace projeng
