#pragma once

// One GET_GEOCODE request of the geocoding service: reads the request
// (layer, address, candidate limits, spelling sensitivity, output
// coordinate system) and writes the body of the GEOCODE answer: the best
// candidates as FEATURE elements with their score, their address text and
// their point, then GCCOUNT. An address is standardized into a match key,
// searched in the layer's geocoding index, scored and ranked by the matching
// engine; an intersection (the style's cross street set) pairs the segments
// of two streets that share a vertex.
//
// Made on the stack for one request: constructor, setOutputLocale, read,
// then process after a successful read or getError after a failed one. The
// request keeps its own address values; the matching engine it uses is the
// layer's, compiled once (GCLayer::getMatcher), of which it takes only a
// candidate list and a match case, given back when it is done.

#include <cstdint>

#include <unicode/uversion.h>

#include "COruString.h"
#include "COruUString.h"
#include "GCStyleFile.h"

U_NAMESPACE_BEGIN
class Locale;
class NumberFormat;
U_NAMESPACE_END

class GCCandArray;
class GCLayer;
class GCMatcher;
class GCService;
class IOruComponentStatus;
class IOruCoordSys;
class IOruCursor;
class IOruData;
class IOruServerOutputStream;
class IVxlGetGeocode;
class MTCHWrapper;
class COruGCQueryImpl;
struct _mkKeyHandle;
struct _asStanHandle;
struct _mtMatchHandle;
struct _mtRuleHandle;
struct _CandHandle;
struct _mtCaseHandle;
struct stp_tag;

class GCRequest {
  public:
    GCRequest(GCService* service, IOruComponentStatus* status);
    ~GCRequest();
    GCRequest(const GCRequest&) = delete;
    GCRequest& operator=(const GCRequest&) = delete;

    void setOutputLocale(const COruUString& language, const COruUString& country,
                         const COruUString& variant);
    // False with the error text set when the request cannot be served.
    bool read(IVxlGetGeocode* request);
    // Writes the GEOCODE body; true when written (also when nothing was
    // found), false after a failure that wrote nothing.
    bool process(IOruServerOutputStream* out);
    // Hands out the error text of the last failure and clears it.
    COruUString& getError();

    // What read took (for tests).
    int getMaxCandidates() const { return m_nMaxCandidates; }
    int getMinScore() const { return m_nMinScore; }
    double getSpellingValue() const { return m_dSpelling; }
    bool isIntersection() const { return m_bIntersection; }
    GCLayer* getLayer() const { return m_pLayer; }
    IOruCoordSys* getOutputCoordSys() const { return m_pOutCoordSys; }

    // Formats a coordinate with the request's number format (default code
    // page).
    void formatNumber(double value, COruString& out) const;

  private:
    // Takes the engine's handles (the layer's compiled matching engine);
    // false with the error set when the engine cannot be made.
    bool useEngine(bool intersection, const COruString& commandFile);
    void clearHandles();
    // Gives back the candidate list and the match case of this request.
    void closeMTCH();
    // The match key's field `field` trimmed of blanks; false when unknown.
    bool matchKeyField(const COruString& keyName, const COruString& field, COruString& value);
    void setErrorKey(const char* key, const COruString* argument = nullptr);
    COruGCQueryImpl* buildQuery(_mkKeyHandle* key, const COruString& keyName);
    bool fillCandList(_mtMatchHandle* matcher, _CandHandle* list, IOruCursor* cursor,
                      GCCandArray& candidates);
    bool getCandidate(_mtMatchHandle* matcher, _mtCaseHandle* match, int rank, int& score,
                      char& side, float& position, int& number);
    void getCandAddress(_mkKeyHandle* key, const COruString& keyName, IOruData* candidate,
                        COruString& out);
    bool getPinpoint(IOruData* candidate, char side, double position, double sideOffset,
                     double squeeze, bool geographic, int tie, COruString& out);
    // Projects the point from the layer's coordinates into the output
    // coordinate system when both exist ("msgCNVRTERR" when it fails).
    void projectOut(double& x, double& y);
    void writeCount(IOruServerOutputStream* out, int count);

    // The intersection road.
    bool processInts(IOruServerOutputStream* out);
    bool findIntersections(_mtMatchHandle* matcher, _CandHandle* list, IOruCursor* street1,
                           IOruCursor* street2);
    int getPointsNumber(IOruCursor* cursor);
    int extractPoints(IOruCursor* cursor, stp_tag* points, int capacity);
    bool getCandidateInts(_mtMatchHandle* matcher, _mtCaseHandle* match, int rank, int& score,
                          char* record);
    void printIntersection(char* record, COruString& out);
    void removeBlankSpaces(char* text, int length);
    bool interrupted() const;

    _mkKeyHandle* m_pKey = nullptr;
    _asStanHandle* m_pStan = nullptr;
    _mtMatchHandle* m_pMatcher = nullptr;
    _mtRuleHandle* m_pRules = nullptr;
    _CandHandle* m_pCands = nullptr;
    _mtCaseHandle* m_pCase = nullptr;
    GCService* m_pService = nullptr;
    GCLayer* m_pLayer = nullptr;
    MTCHWrapper* m_pWrapper = nullptr;
    GCMatcher* m_pEngine = nullptr;
    IOruComponentStatus* m_pStatus = nullptr;
    GCAddressValues m_values;
    int32_t m_nMaxCandidates = 5;
    int32_t m_nMinScore = 60;
    COruString m_address;
    IOruCoordSys* m_pOutCoordSys = nullptr;
    int32_t m_nRecordLength = 0;
    int32_t m_nCandidateLength = 0;
    int32_t m_nIntsRecordLength = 0;
    bool m_bIntersection = false;
    double m_dSpelling = 700.0;
    COruUString m_error;
    COruUString m_returnedError;
    char m_separator = ' ';
    icu::Locale* m_pLocale = nullptr;
    icu::NumberFormat* m_pFormat = nullptr;
};

// Twin of a left or right field id: "Left..." pairs with "Right..." and the
// other way round; false (twin empty) for any other id.
bool isLeftRight(const COruUString& id, COruUString& twin);
