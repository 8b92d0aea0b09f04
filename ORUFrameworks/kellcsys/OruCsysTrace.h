#pragma once

// Trace switches of the coordinate-system library. They are process-wide,
// off at start and only ever turned on (setCoordSysTrace, setApplicatorTrace);
// plain bytes, read without a lock.
struct OruCsysTraceFlags {
    // coordinate systems
    unsigned char peCoordSys = 0;    // "pecoordsys"
    unsigned char peHorizon = 0;     // "pehorizon"
    unsigned char peHorizonInfo = 0; // "pehorizoninfo"
    unsigned char peHorizonPts = 0;  // "pehorizonpts"
    unsigned char peGeogtranPts = 0; // "pegeogtranpts"
    unsigned char noPolyRefs = 0;    // "penopolyrefs": horizons are not shared
    // applicators
    unsigned char applicator = 0;   // "applicator"
    unsigned char projection = 0;   // "projection"
    unsigned char coordSysInfo = 0; // "coordsysinfo"
    unsigned char horizon = 0;      // "horizon"
    unsigned char horizonRings = 0; // "horizonrings"
    unsigned char horizonPts = 0;   // "horizonpts"
    unsigned char polygonRings = 0; // "polygonrings"
    unsigned char polygonPts = 0;   // "polygonpts"
    unsigned char geoNormalize = 0; // "geonormalize"
    unsigned char feature = 0;      // "feature"
    unsigned char featureAll = 0;   // "featureall"
    unsigned char featurePts = 0;   // "featurepts"
};

extern OruCsysTraceFlags g_oruCsysTrace;

// Every trace of the library goes to the error handler at this level.
enum { ORU_CSYS_TRACE_LEVEL = 32 };

// Calls fn(keyword) for each comma-separated item of `list`, blanks trimmed.
// Used by both trace setters.
template <class Fn> void oruForEachTraceKeyword(const char* list, Fn fn);

// Case-insensitive keyword test.
bool oruTraceKeywordIs(const char* item, const char* keyword);

#include <cstring>
#include <string>

template <class Fn> void oruForEachTraceKeyword(const char* list, Fn fn) {
    if (!list)
        return;
    const char* p = list;
    while (*p) {
        const char* end = std::strchr(p, ',');
        if (!end)
            end = p + std::strlen(p);
        const char* b = p;
        const char* e = end;
        while (b < e && (*b == ' ' || *b == '\t'))
            ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t'))
            --e;
        if (e > b) {
            std::string item(b, static_cast<size_t>(e - b));
            fn(item.c_str());
        }
        p = *end ? end + 1 : end;
    }
}
