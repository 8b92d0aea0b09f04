#pragma once

// The map-document service's utility functions: response frames, the
// unique counter, text conversions between COM strings and the system's,
// result-code logging, units and image formats, the pixel limit, colours,
// fonts, envelopes, spatial references and small helpers.

#include <map>
#include <string>

#include "CComBSTR.h"
#include "CComPtr.h"
#include "CComVariant.h"
#include "COruUString.h"
#include "velobjects.h"

class CFormatter;
class CVxlAttrImpl;
class IOruServerOutputStream;
class IVxlConfig;
class IVxlCoordSys;
class IVxlEnvelope;
class IVxlGetImage;
class IVxlImage;
class IVxlLegend;
class COruObjectList;

// The message catalogue of the service.
#define VMS_BUNDLE "kellvmsrv"

int getUCounter();
// Writes the response frame around `body` and finishes; true when both the
// write and the finish answer 1.
bool sendResponse(const char* body, IOruServerOutputStream* out);
bool sendError(const char* text, IOruServerOutputStream* out);
bool sendError(COruUString& text, IOruServerOutputStream* out);

BSTR ustr2bstr(const COruUString& text);
void ustr2cbstr(const COruUString& text, CComBSTR& out);
COruUString bstr2ustr(const OLECHAR* text);
void cbstr2ustr(const CComBSTR& text, COruUString& out);
void add_cbstr2ustr(const CComBSTR& text, COruUString& out);

// Logs a failed call: "error = 0x%x" and the platform's text for the code.
void printHresultInfo(long code);
void logHresult(long code);
// The engine's error information of the failed call, when there is one.
void printExtendedErrorInfo(IUnknown* object);
// "error = NULL Pointer, file = %s, line = %d, compiled = %s".
void logNullPointer(const char* file, int line);

// The system unit code of a request unit name (0 when unknown).
int unitsVxl2Oru(const COruUString& name);
int unitsVel2Oru(int units);
COruUString& unitsVel2Str(int units, COruUString& out);
int unitsStr2Vel(const COruUString& name);
int OruConvertORUStringToImageFormat(const COruUString& name);
bool isImageFormatVector(int format);
bool checkImageSizes(long limit, int& width, int& height, bool allowResize, bool& resized);

IColor* createColor(CVxlAttrImpl* colour);
IColor* createColor(CVxlAttrImpl* colour, unsigned char red, unsigned char green,
                    unsigned char blue, double transparency);
IColor* createColor(CVxlAttrImpl* colour, CVxlAttrImpl* transparencyAttr, unsigned char red,
                    unsigned char green, unsigned char blue, double transparency);
IRgbColor* createRGBColor(unsigned char red, unsigned char green, unsigned char blue,
                          double transparency);
void setRGBColor(IColor* colour, unsigned char red, unsigned char green, unsigned char blue);
void setRGBColor(IColor* colour, unsigned char red, unsigned char green, unsigned char blue,
                 double transparency);
// The engine's transparency byte of a transparency from 0 to 1.
uint8_t transparencyByte(double transparency);
IFontDisp* createFontDisp(const COruUString& face, const COruUString& style, int size);

void printEnvelope(double minx, double miny, double maxx, double maxy, COruUString& out,
                   CFormatter* formatter, bool initialExtent);
void printEnvelope(IEnvelope* envelope, COruUString& out, CFormatter* formatter,
                   bool initialExtent);
IEnvelope* envelopeVxl2Vel(IVxlEnvelope* envelope);
ISpatialReference* createSpReference(IVxlCoordSys* coordSys);

void addArray(IArray* target, IArray* source);
IVxlImage* getVxlImage(IVxlConfig* config);
bool isAllDigits(const COruUString& text);
void oruExtractFileFromPath(COruUString& path);
// Whether a LAYERDEF of the list names the layer of that key (its id, else
// its name; letter case ignored) and shows it (a LAYERDEF without a visible
// attribute does).
bool isLayerInTheListAndVisible(const COruUString& key, COruObjectList* layerDefs);
// Removes the request's own LAYER elements that an ordered LAYERLIST does
// not name as visible.
void removeUnUsedLayers(IVxlGetImage* request);
// The engine legend of a request LEGEND, made by the map as a map surround
// (one reference for the caller): its title, the title's face and size,
// the swatch size, every item's layer-name and value sizes; null for no
// LEGEND, display="false" or a map that makes none. width and height
// become 0 with autoextend="true", else the LEGEND's width and height when
// given.
ILegend* createLegend(IVxlLegend* legend, IMap* map, int& width, int& height);
// A layer drawn at the scale (a denominator; 0: unknown, passing both
// limits): its own flag and limits (a lower limit of 0 never hides it, an
// upper one of 0 is none).
bool isLayerVisibleAtScale(ILayer* layer, double scale);
// Appends to `parents` the groups of `group` (itself included) that hold
// the layer, innermost first: whether the layer is in the group.
bool CollectParents(ICompositeLayer* group, ILayer* layer, IArray* parents);
// A layer and every group of the map's first layerCount layers that holds
// it visible at the scale.
bool isLayerVisible(ILayer* layer, double scale, IMap* map, long layerCount);

// The subtypes of one table, read once: the subtype field and the names of
// the codes, and the descriptions of a row's values through the subtypes
// and the coded-value domains.
class oru_SubtypeHelper {
  public:
    explicit oru_SubtypeHelper(ITable* table);
    virtual ~oru_SubtypeHelper();
    oru_SubtypeHelper(const oru_SubtypeHelper&) = delete;
    oru_SubtypeHelper& operator=(const oru_SubtypeHelper&) = delete;
    // Binds another table and reads its subtypes.
    void CreateSubtypeHelper(ITable* table);
    void CreateSubtypeMap();
    bool HasSubtypeOrDomain(const CComBSTR& fieldName);
    // The description of the row's value of the field: the subtype's name
    // for the subtype field, else the coded value's name (empty when none).
    CComBSTR GetSubtypeValue(IRow* row, const CComBSTR& fieldName, long fieldIndex);
    long subtypeFieldIndex() const { return m_subtypeFieldIndex; }

  private:
    CComPtr<ITable> m_table;
    std::map<long, CComBSTR> m_subtypes;
    CComBSTR m_subtypeFieldName;
    long m_subtypeFieldIndex = -1;
};
// The name of the coded value `value` of the field's domain (the row's
// subtype's domain of the field, else the field's own); false when none.
bool oruS_GetDomainValue(ITable* table, IRow* row, IField* field, CComVariant value,
                         CComBSTR& name);

// Engine objects through the COM layer: AfCreateInstance, OleRun and
// QueryInterface; null (logged) on failure.
template <class T> T* createObject(REFCLSID clsid, REFIID iid) {
    IUnknown* unknown = nullptr;
    HRESULT hr = AfCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown,
                                  reinterpret_cast<void**>(&unknown));
    if (FAILED(hr) || !unknown) {
        logHresult(hr);
        return nullptr;
    }
    OleRun(unknown);
    T* out = nullptr;
    hr = unknown->QueryInterface(iid, reinterpret_cast<void**>(&out));
    unknown->Release();
    if (FAILED(hr))
        logHresult(hr);
    return out;
}

// Checks a COM result: logs a failure and answers whether it succeeded.
inline bool vmOk(HRESULT hr) {
    if (FAILED(hr)) {
        logHresult(hr);
        return false;
    }
    return true;
}
