/*
 * Helpers that carry data between parsed map requests, the map engine's COM objects and the XML
 * text sent back. Small converters for strings, units, image formats, colours and envelopes form
 * the base, and the legend, visibility and domain code is built on them. Functions that create an
 * engine object hand the caller a reference to release, and return null when they have nothing to
 * give. Attributes of a request count only when present and set; otherwise a default or the
 * caller's own value applies. The subtype helper must be given its table first, because its later
 * lookups use the subtype field and names cached from that table.
 */
#include "VMUtil.h"

#include <unicode/fmtable.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "IOruServerOutputStream.h"
#include "IVxlAddService.h"
#include "IVxlChangeService.h"
#include "IVxlCoordSys.h"
#include "IVxlEnvelope.h"
#include "IVxlGetImage.h"
#include "IVxlImage.h"
#include "IVxlLayer.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlLegend.h"
#include "IVxlProperties.h"
#include "OruObjectImpl.h"
#include "VelMapUnits.h"
#include "VxlIds.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {
std::mutex g_counterMutex;
int g_counter = 0;
} // namespace

// Hands out numbers from 0 to 999999 and then starts again at 0, so a number is unique only within
// one million calls. Reading and stepping happen under one lock, so two threads cannot get the
// same value from the same step.
int getUCounter() {
    std::lock_guard<std::mutex> lock(g_counterMutex);
    int value = g_counter;
    g_counter = value + 1 >= 1000000 ? 0 : value + 1;
    return value;
}

// Wraps the body in the response envelope and writes it in one piece. The body goes in as it
// stands, so it must already be well-formed XML content; a null body gives an empty RESPONSE. True
// needs both the write and the finish to report 1, and after a failed write finish is not called.
bool sendResponse(const char* body, IOruServerOutputStream* out) {
    if (!out)
        return false;
    COruString text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML version=\"1.1\">\r\n"
                    "<RESPONSE>\r\n");
    text += body ? body : "";
    text += "\r\n</RESPONSE>\r\n</VELXML>\r\n";
    if (out->write(text) != 1)
        return false;
    return out->finish() == 1;
}

// Builds the ERROR element and passes it to sendResponse. The text is inserted as markup without
// escaping, so plain text belongs in the COruUString overload, which escapes first and then comes
// here.
bool sendError(const char* text, IOruServerOutputStream* out) {
    COruUString machine;
    getCompName(machine);
    std::string body = "<ERROR machine=\"" + machine.toUTF8() + "\" processid=\"";
    char ids[64];
    // The format begins with the quote that closes the processid value opened above, so the two
    // pieces must be changed together.
    std::snprintf(ids, sizeof ids, "%d\" threadid=\"%d\">", getProcessID(), int(getThreadID()));
    body += ids;
    body += text ? text : "";
    body += "</ERROR>";
    return sendResponse(body.c_str(), out);
}

bool sendError(COruUString& text, IOruServerOutputStream* out) {
    // The client's text is written escaped: the answer stays one XML
    // document whatever a message carries (a path, a name of a request).
    COruUString escaped(text);
    // Escape works in place, which is why it runs on a local string and leaves the caller's text
    // as it was.
    escaped.Escape();
    return sendError(escaped.toUTF8().c_str(), out);
}

// Copies the full length, embedded zero units included, unlike ustr2cbstr, which stops at the
// first zero. The caller owns the result and frees it with SysFreeString; null means the
// allocation failed, while an empty text gives a valid string of length 0.
BSTR ustr2bstr(const COruUString& text) {
    const int n = text.length();
    BSTR out = SysAllocStringLen(nullptr, UINT(n));
    if (!out)
        return nullptr;
    const UChar* units = text.getBuffer();
    for (int i = 0; i < n; ++i)
        out[i] = OLECHAR(units[i]);
    return out;
}

void ustr2cbstr(const COruUString& text, CComBSTR& out) {
    int n = 0;
    const UChar* units = text.getBuffer();
    while (n < text.length() && units[n] != 0)
        ++n;
    // The length passed leaves out the terminator, which SysAllocStringLen adds itself. The loop
    // tests the pointer as well, so a failed allocation skips the copy.
    BSTR s = SysAllocStringLen(nullptr, UINT(n));
    for (int i = 0; s && i < n; ++i)
        s[i] = OLECHAR(units[i]);
    // Attach frees what the target held and takes over the new string without copying it. After a
    // failed allocation the target ends up null.
    out.Attach(s);
}

// Reads up to the first zero unit, so the text must be zero-terminated; null gives an empty
// string. The mask keeps the low 16 bits, which matters where OLECHAR is wider than a UTF-16 unit.
COruUString bstr2ustr(const OLECHAR* text) {
    COruUString out;
    if (!text)
        return out;
    for (const OLECHAR* p = text; *p; ++p)
        out.append(UChar(uint32_t(*p) & 0xFFFF));
    return out;
}

void cbstr2ustr(const CComBSTR& text, COruUString& out) {
    out.remove();
    add_cbstr2ustr(text, out);
}

// Appends to what the target already holds; cbstr2ustr clears it first. The stored length bounds
// the loop, so embedded zeros are carried over, and a null string has length 0 and adds nothing.
void add_cbstr2ustr(const CComBSTR& text, COruUString& out) {
    const UINT n = text.Length();
    for (UINT i = 0; i < n; ++i)
        out.append(UChar(uint32_t(text.m_str[i]) & 0xFFFF));
}

void printHresultInfo(long code) {
    char* buffer = nullptr;
    COruUString text;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // through the buffer argument. That is why the address of the pointer is passed, cast to a
    // character pointer, and why LocalFree is needed afterwards.
    if (FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                       DWORD(code), 0x400, reinterpret_cast<char*>(&buffer), 0, nullptr) &&
        buffer) {
        // The text is converted into a wide string of its own before the system's buffer is freed.
        CComBSTR converted(buffer);
        LocalFree(buffer);
        cbstr2ustr(converted, text);
    }
    if (text.isEmpty())
        text = " Unknown error code ";
    Formattable arg(text);
    COruUString message;
    getMsg(message, VMS_BUNDLE, "msgHRESULTCODE", &arg);
    printMsg(ORU_LEVEL_ERROR, message);
}

void logHresult(long code) {
    printFmt(ORU_LEVEL_ERROR, "error = 0x%x", unsigned(code));
    printHresultInfo(code);
}

// Reports the COM error object of the current thread; the argument is not used. GetErrorInfo also
// clears that object, so a second call without a new error finds nothing, and this must run before
// other COM calls on the thread replace it.
void printExtendedErrorInfo(IUnknown*) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return;
    CComBSTR description;
    info->GetDescription(&description);
    info->Release();
    COruUString text;
    cbstr2ustr(description, text);
    Formattable arg(text);
    printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgCOMERRORINFO", &arg);
}

void logNullPointer(const char* file, int line) {
    printFmt(ORU_LEVEL_ERROR, "error = NULL Pointer, file = %s, line = %d, compiled = %s", file,
             line, "");
}

namespace {
// One unit as the engine's code, its name in requests and answers, and its code in the other unit
// system. For example, engine code 9 is "meters" and system code 11.
struct UnitRow {
    int engine;
    const char* name;
    int system;
};
const UnitRow kUnits[] = {
    {1, "inches", 13},      {2, "points", 3},           {3, "feet", 15},
    {4, "yards", 16},       {5, "miles", 17},           {6, "us_nautical_miles", 18},
    {7, "millimeters", 8},  {8, "centimeters", 9},      {9, "meters", 11},
    {10, "kilometers", 12}, {11, "decimal_degrees", 1}, {12, "decimeters", 10},
};
} // namespace

int unitsVxl2Oru(const COruUString& name) {
    COruUString text(name);
    return veloru_getUnitFromName(text);
}

// Searches the table by engine code, so 3 (feet) gives 15. A code that is not in the table gives
// 0, which no row uses as its system code.
int unitsVel2Oru(int units) {
    for (const UnitRow& r : kUnits)
        if (r.engine == units)
            return r.system;
    return 0;
}

// Sets "unknown" first and overwrites it on a match, so the output is replaced even for a code
// outside the table. The reference returned is the caller's own string, which allows the call to
// be used inside an expression.
COruUString& unitsVel2Str(int units, COruUString& out) {
    out = "unknown";
    for (const UnitRow& r : kUnits)
        if (r.engine == units)
            out = r.name;
    return out;
}

// The reverse of unitsVel2Str, with the survey names accepted as well. Both "us_survey_feet" and
// "feet" give 3, and 3 turns back into "feet", so the survey prefix does not survive a round trip.
// An unlisted name gives 0.
int unitsStr2Vel(const COruUString& name) {
    static const struct {
        const char16_t* name;
        int code;
    } order[] = {{u"us_survey_inches", 1}, {u"inches", 1},
                 {u"us_survey_feet", 3},   {u"feet", 3},
                 {u"us_survey_yards", 4},  {u"yards", 4},
                 {u"us_survey_miles", 5},  {u"miles", 5},
                 {u"millimeters", 7},      {u"centimeters", 8},
                 {u"meters", 9},           {u"decimeters", 12},
                 {u"points", 2},           {u"kilometers", 10},
                 {u"decimal_degrees", 11}, {u"us_nautical_miles", 6}};
    for (const auto& o : order)
        if (name.isEqualTo(COruUString(o.name)))
            return o.code;
    return 0;
}

// Several names share a code: TIFF and TIF give 3, PNG and PNG24 give 5, PS and EPS give 7. A
// failed lookup is -1 and not 0, because 0 is the code of BMP.
int OruConvertORUStringToImageFormat(const COruUString& name) {
    static const struct {
        const char16_t* name;
        int code;
    } formats[] = {{u"BMP", 0}, {u"JPG", 1},  {u"DIB", 2},  {u"TIFF", 3},
                   {u"TIF", 3}, {u"PNG", 5},  {u"PNG8", 4}, {u"PNG24", 5},
                   {u"EMF", 6}, {u"PS", 7},   {u"EPS", 7},  {u"PDF", 8},
                   {u"AI", 9},  {u"GIF", 10}, {u"SVG", 11}, {u"SVGZ", 12}};
    for (const auto& f : formats)
        if (name.isEqualTo(COruUString(f.name)))
            return f.code;
    return -1;
}

// Uses the codes of OruConvertORUStringToImageFormat: 6 to 9 are EMF, PS/EPS, PDF and AI, and 11
// and 12 are SVG and SVGZ. Code 10 lies between them but is GIF, a raster format, hence the split
// test. New codes must be added here too if they are vector formats.
bool isImageFormatVector(int format) {
    return (format >= 6 && format <= 9) || format == 11 || format == 12;
}

// Accepts a size whose pixel count is within the limit, or shrinks it when resizing is allowed. On
// success the sizes can be used as they stand, and resized tells whether they differ from the
// request.
bool checkImageSizes(long limit, int& width, int& height, bool allowResize, bool& resized) {
    resized = false;
    // Widened before multiplying, since the product of two large int sizes would overflow an int.
    const long long pixels = (long long)width * (long long)height;
    if (width > 0 && height > 0 && pixels > 0 && pixels <= limit)
        return true;
    if (!allowResize)
        return false;
    // Sizes of 0 or less have no shape to keep: they stay refused.
    if (width <= 0 || height <= 0 || limit <= 0)
        return false;
    // Keeps the shape: with height = r * width, the area equals the limit at width = sqrt(limit /
    // r). For 2000 x 1000 and a limit of 1000000, r is 0.5 and s about 1414.2, giving 1414 x 707,
    // or 999698 pixels. Both sides are cut down, not rounded, so the result does not climb over
    // the limit.
    const double r = double(height) / double(width);
    const double s = std::sqrt(double(limit) / r);
    width = int(s);
    height = int(s * r);
    resized = true;
    // A very long, thin image can have a side cut to 0. For 1 x 1000000 and a limit of 100, s is
    // 0.01 and the width becomes 0, so the size is refused although the sizes have already been
    // changed.
    return width > 0 && height > 0;
}

// Maps 0.0 to 0 and 1.0 to 255, dropping the fraction, so 0.5 gives 127. Values are expected
// between 0 and 1; there is no clamping.
uint8_t transparencyByte(double transparency) {
    return uint8_t(int16_t(transparency * 255.0) & 0xFF);
}

void setRGBColor(IColor* colour, unsigned char red, unsigned char green, unsigned char blue) {
    CComPtr<IRgbColor> rgb;
    if (!colour || FAILED(colour->QueryInterface(IID_IRgbColor, reinterpret_cast<void**>(&rgb)))) {
        logNullPointer("./Src/VMUtil", 260);
        return;
    }
    vmOk(rgb->put_Red(red));
    vmOk(rgb->put_Green(green));
    vmOk(rgb->put_Blue(blue));
}

// Sets the colour parts through the overload above, which copes with null by itself. Transparency
// belongs to IColor, so it is set even if the object has no IRgbColor interface.
void setRGBColor(IColor* colour, unsigned char red, unsigned char green, unsigned char blue,
                 double transparency) {
    setRGBColor(colour, red, green, blue);
    if (colour)
        vmOk(colour->put_Transparency(transparencyByte(transparency)));
}

IRgbColor* createRGBColor(unsigned char red, unsigned char green, unsigned char blue,
                          double transparency) {
    IRgbColor* colour = createObject<IRgbColor>(CLSID_RgbColor, IID_IRgbColor);
    if (!colour) {
        logNullPointer("./Src/VMUtil", 280);
        return nullptr;
    }
    setRGBColor(colour, red, green, blue, transparency);
    return colour;
}

// An unset attribute gives null here, which lets the caller tell "no colour asked for" from a
// colour. The overloads with default parts create a colour in that case. The 1.0 becomes a
// transparency byte of 255.
IColor* createColor(CVxlAttrImpl* colour) {
    if (!colour || !colour->isSet())
        return nullptr;
    unsigned char r, g, b;
    colour->getColor(r, g, b);
    return createRGBColor(r, g, b, 1.0);
}

// The by-value parameters serve as defaults: a set attribute overwrites them before the colour is
// made. Colour and transparency are decided separately, so a request may give one and leave the
// other at its default.
IColor* createColor(CVxlAttrImpl* colour, CVxlAttrImpl* transparencyAttr, unsigned char red,
                    unsigned char green, unsigned char blue, double transparency) {
    if (colour && colour->isSet())
        colour->getColor(red, green, blue);
    if (transparencyAttr && transparencyAttr->isSet())
        transparency = transparencyAttr->getDouble();
    return createRGBColor(red, green, blue, transparency);
}

IColor* createColor(CVxlAttrImpl* colour, unsigned char red, unsigned char green,
                    unsigned char blue, double transparency) {
    return createColor(colour, nullptr, red, green, blue, transparency);
}

// Creates a font the caller must release, or logs the face name and returns null. A style outside
// the four names tested leaves the normal weight with no italic or underline, which is how
// "normal" works in createLegend.
IFontDisp* createFontDisp(const COruUString& face, const COruUString& style, int size) {
    CComBSTR name;
    ustr2cbstr(face, name);
    FONTDESC d{};
    d.cbSizeofstruct = sizeof d;
    // The descriptor borrows the pointer, so the name must stay alive until OleCreateFontIndirect
    // has returned.
    d.lpstrName = name.m_str;
    // The size is a COM currency value, which counts in ten-thousandths: 12 points are stored as
    // 120000.
    d.cySize = int64_t(uint32_t(int64_t(size) * 10000));
    d.sWeight = 400;
    d.sCharset = 1;
    if (style.isEqualTo(COruUString(u"bold")))
        d.sWeight = 700;
    else if (style.isEqualTo(COruUString(u"italic")))
        d.fItalic = 1;
    else if (style.isEqualTo(COruUString(u"underline")))
        d.fUnderline = 1;
    else if (style.isEqualTo(COruUString(u"bolditalic"))) {
        d.sWeight = 700;
        d.fItalic = 1;
    }
    IFontDisp* font = nullptr;
    if (FAILED(OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(&font)))) {
        Formattable arg(face);
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgFONTCRTFAILED", &arg);
        return nullptr;
    }
    return font;
}

// Appends one ENVELOPE element to the output and keeps what was there. A formatter, when given,
// decides how the numbers look; otherwise 15 significant digits are used, enough to print 0.1 as
// 0.1 without binary noise.
void printEnvelope(double minx, double miny, double maxx, double maxy, COruUString& out,
                   CFormatter* formatter, bool initialExtent) {
    COruUString t[4];
    double v[4] = {minx, miny, maxx, maxy};
    for (int i = 0; i < 4; ++i) {
        if (formatter) {
            formatter->double2str(v[i], t[i]);
        } else {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.15g", v[i]);
            t[i] = buf;
        }
    }
    out += COruUString(u"<ENVELOPE minx=\"") + t[0] + "\" miny=\"" + t[1] + "\" maxx=\"" + t[2] +
           "\" maxy=\"" + t[3] + "\"";
    out += initialExtent ? " name=\"Initial_Extent\" />\r\n" : " />\r\n";
}

void printEnvelope(IEnvelope* envelope, COruUString& out, CFormatter* formatter,
                   bool initialExtent) {
    // The zeros stand in for a null envelope, so an element with four zero coordinates is still
    // written.
    double v[4] = {0, 0, 0, 0};
    if (envelope)
        envelope->QueryCoords(&v[0], &v[1], &v[2], &v[3]);
    printEnvelope(v[0], v[1], v[2], v[3], out, formatter, initialExtent);
}

IEnvelope* envelopeVxl2Vel(IVxlEnvelope* envelope) {
    if (!envelope)
        return nullptr;
    // A missing or unset corner is read as 0.0, so a partly filled envelope is still converted and
    // not refused.
    auto read = [](CVxlAttrImpl* a) { return a && a->isSet() ? a->getDouble() : 0.0; };
    IEnvelope* e = createObject<IEnvelope>(CLSID_Envelope, IID_IEnvelope);
    if (!e)
        return nullptr;
    if (!vmOk(e->PutCoords(read(envelope->getMinX()), read(envelope->getMinY()),
                           read(envelope->getMaxX()), read(envelope->getMaxY())))) {
        e->Release();
        return nullptr;
    }
    return e;
}

// A set id takes precedence over a definition text. If the id fails to produce a reference, the
// text is not tried. With neither of them set the result is null; otherwise the caller owns what
// was created.
ISpatialReference* createSpReference(IVxlCoordSys* coordSys) {
    if (!coordSys)
        return nullptr;
    CComPtr<ISpatialReferenceFactory2> factory;
    factory.Attach(createObject<ISpatialReferenceFactory2>(CLSID_SpatialReferenceEnvironment,
                                                           IID_ISpatialReferenceFactory2));
    if (!factory) {
        logNullPointer("./Src/VMUtil", 420);
        return nullptr;
    }
    ISpatialReference* reference = nullptr;
    if (coordSys->getID() && coordSys->getID()->isSet()) {
        vmOk(factory->CreateSpatialReference(coordSys->getID()->getInt(), &reference));
    } else if (coordSys->getString() && coordSys->getString()->isSet()) {
        CComBSTR text;
        ustr2cbstr(coordSys->getString()->getString(), text);
        vmOk(factory->CreateSpatialReferenceFromText(text, &reference));
    }
    return reference;
}

void addArray(IArray* target, IArray* source) {
    if (!target || !source)
        return;
    // The count is taken once before the loop, so appending an array to itself would still end.
    // Elements that cannot be read are left out and the rest keep their order.
    long n = 0;
    source->get_Count(&n);
    for (long i = 0; i < n; ++i) {
        CComPtr<IUnknown> element;
        if (SUCCEEDED(source->get_Element(i, &element)))
            target->Add(element);
    }
}

// The configuration is asked for one service interface after the other, because the image hangs on
// whichever of the two it supports. Null means that it supports neither, or that the service
// returned no image.
IVxlImage* getVxlImage(IVxlConfig* config) {
    if (!config)
        return nullptr;
    if (TOruRef<IVxlAddService> add = oruQuery<IVxlAddService>(config, VXL_IID_ADDSERVICE))
        return add->getImage();
    if (TOruRef<IVxlChangeService> change =
            oruQuery<IVxlChangeService>(config, VXL_IID_CHANGESERVICE))
        return change->getImage();
    return nullptr;
}

// Accepts the ASCII digits alone, so a sign, a space or a decimal point fails. An empty text
// passes, so callers that need a number must test for emptiness themselves.
bool isAllDigits(const COruUString& text) {
    for (int i = 0; i < text.length(); ++i)
        if (text.charAt(i) < u'0' || text.charAt(i) > u'9')
            return false;
    return true;
}

void oruExtractFileFromPath(COruUString& path) {
    int slash = path.lastIndexOf(u'/');
    if (slash > 0)
        path.remove(0, slash + 1);
}

namespace {

// A layer's key: its id when set, else its name.
COruUString layerKey(CVxlAttrImpl* id, CVxlAttrImpl* name) {
    if (id && id->isSet())
        return id->getString();
    if (name && name->isSet())
        return name->getString();
    return COruUString();
}

} // namespace

// A definition without a set visible attribute counts as visible. Keys are compared without regard
// to case, so "ROADS" finds "roads". As a definition's id hides its name, a key made from a name
// does not match a definition whose differing id is set.
bool isLayerInTheListAndVisible(const COruUString& key, COruObjectList* layerDefs) {
    // The loop header has no step because getNext moves the position on. It must therefore run
    // before the continue below.
    for (COruPosition* pos = layerDefs ? layerDefs->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> d(layerDefs->getNext(pos));
        TOruRef<IVxlLayerDef> def = oruQuery<IVxlLayerDef>(d.get(), VXL_IID_LAYERDEF);
        if (!def)
            continue;
        CVxlAttrImpl* visible = def->getVisible();
        const bool shown = !visible || !visible->isSet() || visible->getBool();
        if (shown && layerKey(def->getID(), def->getName()).caseCompare(key, 0) == 0)
            return true;
    }
    return false;
}

// Filters the request's layers in place, and only when the layer list has its order attribute set
// to true. If that list then has no definitions, nothing counts as visible and the request ends up
// with no layers.
void removeUnUsedLayers(IVxlGetImage* request) {
    if (!request)
        return;
    TOruRef<IVxlProperties> properties(request->getProperties());
    TOruRef<IVxlLayerList> list(properties ? properties->getLayerList() : nullptr);
    if (!list || !list->getOrder() || !list->getOrder()->isSet() || !list->getOrder()->getBool())
        return;
    TOruRef<COruObjectList> defs(list->getLayerDefs());
    TOruRef<COruObjectList> layers(request->getLayers());
    if (!layers)
        return;
    // The request's layers that the list names as visible stay.
    std::vector<TOruRef<IOruObject>> keep;
    for (COruPosition* pos = layers->getHeadPosition(); pos;) {
        TOruRef<IOruObject> object(layers->getNext(pos));
        TOruRef<IVxlLayer> layer = oruQuery<IVxlLayer>(object.get(), VXL_IID_LAYER);
        if (layer &&
            isLayerInTheListAndVisible(layerKey(layer->getID(), layer->getName()), defs.get()))
            keep.push_back(std::move(object));
    }
    // The references in keep hold the surviving objects while the list is emptied. They are then
    // added back in their former order.
    layers->removeAll();
    for (auto& o : keep)
        layers->add(o.get());
}

bool isLayerVisibleAtScale(ILayer* layer, double scale) {
    VARIANT_BOOL visible = VARIANT_FALSE;
    double lower = 0, upper = 0;
    if (!layer || !vmOk(layer->get_Visible(&visible)) || visible == VARIANT_FALSE)
        return false;
    vmOk(layer->get_ScaleLimits(&lower, &upper));
    // A scale of 0 means that no scale is known and skips both limits, and an upper limit of 0
    // means no upper limit. With limits of 1000 and 50000, a scale of 500 or 60000 hides the
    // layer, while 1000 and 50000 themselves still show it.
    if (scale != 0 && scale < lower)
        return false;
    if (scale != 0 && upper != 0 && scale > upper)
        return false;
    return true;
}

namespace {
// Pointers to different interfaces of one COM object may differ, but its IUnknown pointer is the
// same for each query. Comparing those is the COM test for identity. Two null pointers do not
// count as the same object.
bool sameObject(IUnknown* a, IUnknown* b) {
    CComPtr<IUnknown> x, y;
    if (a)
        a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&x));
    if (b)
        b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&y));
    return x && x == y;
}
} // namespace

// Searches the group depth first and, once the layer is found, adds the enclosing groups while the
// recursion unwinds. For A containing B containing the layer, B is added first and then A. The
// search stops at the first occurrence, and a null parents array turns it into a plain containment
// test.
bool CollectParents(ICompositeLayer* group, ILayer* layer, IArray* parents) {
    long n = 0;
    if (!group || !vmOk(group->get_Count(&n)))
        return false;
    for (long i = 0; i < n; ++i) {
        CComPtr<ILayer> member;
        if (!vmOk(group->get_Layer(i, &member)) || !member)
            continue;
        CComPtr<ICompositeLayer> inner;
        if (sameObject(member, layer) ||
            (SUCCEEDED(
                 member->QueryInterface(IID_ICompositeLayer, reinterpret_cast<void**>(&inner))) &&
             CollectParents(inner, layer, parents))) {
            if (parents)
                vmOk(parents->Add(group));
            return true;
        }
    }
    return false;
}

// A layer shows only if it and the groups around it are visible at the scale, so its own state is
// tested first and then its parents'. The caller supplies the number of top-level layers to
// search. A layer outside any group collects no parents, and its own state decides.
bool isLayerVisible(ILayer* layer, double scale, IMap* map, long layerCount) {
    if (!isLayerVisibleAtScale(layer, scale))
        return false;
    CComPtr<IArray> parents;
    parents.Attach(createObject<IArray>(CLSID_Array, IID_IArray));
    if (!parents)
        logNullPointer("./Src/VMUtil", 1101);
    // Without the array the search is skipped and the layer's own visibility is the answer.
    for (long i = 0; parents && map && i < layerCount; ++i) {
        CComPtr<ILayer> top;
        CComPtr<ICompositeLayer> group;
        if (vmOk(map->get_Layer(i, &top)) && top &&
            SUCCEEDED(top->QueryInterface(IID_ICompositeLayer, reinterpret_cast<void**>(&group))) &&
            CollectParents(group, layer, parents))
            break;
    }
    long n = 0;
    if (parents)
        vmOk(parents->get_Count(&n));
    for (long i = 0; i < n; ++i) {
        CComPtr<IUnknown> element;
        CComPtr<ILayer> group;
        if (!vmOk(parents->get_Element(i, &element)) || !element ||
            FAILED(element->QueryInterface(IID_ILayer, reinterpret_cast<void**>(&group)))) {
            logNullPointer("./Src/VMUtil", 1125);
            // A parent that cannot be read is logged and passed over; it does not hide the layer.
            continue;
        }
        if (!isLayerVisibleAtScale(group, scale))
            return false;
    }
    return true;
}

// Width and height go both ways: they arrive with the caller's defaults and leave with the size to
// use. A null result means that the request turned the legend off or that creating it failed. A
// missing display attribute counts as on.
ILegend* createLegend(IVxlLegend* request, IMap* map, int& width, int& height) {
    if (!request || !map)
        return nullptr;
    CVxlAttrImpl* display = request->getDisplay();
    if (display && display->isSet() && !display->getBool())
        return nullptr;
    CComPtr<IUID> uid;
    uid.Attach(createObject<IUID>(CLSID_UID, IID_IUID));
    if (!uid) {
        logNullPointer("./Src/VMUtil", 1201);
        return nullptr;
    }
    LPOLESTR classText = nullptr;
    if (!vmOk(StringFromCLSID(CLSID_Legend, &classText)))
        return nullptr;
    // The variant makes its own copy of the class text, so the text from StringFromCLSID can be
    // freed right away with CoTaskMemFree, as that call requires.
    CComVariant value(classText);
    CoTaskMemFree(classText);
    vmOk(uid->put_Value(value));
    CComPtr<IMapSurround> surround;
    CComPtr<ILegend> legend;
    if (!vmOk(map->CreateMapSurround(uid, nullptr, &surround)) || !surround ||
        FAILED(surround->QueryInterface(IID_ILegend, reinterpret_cast<void**>(&legend))))
        return nullptr;
    // Turns an unset attribute into null, so the code below needs a single test for "given by the
    // request".
    auto attr = [](CVxlAttrImpl* a) { return a && a->isSet() ? a : nullptr; };
    if (CVxlAttrImpl* title = attr(request->getTitle())) {
        CComBSTR text;
        ustr2cbstr(title->getString(), text);
        vmOk(legend->put_Title(text));
    }
    CVxlAttrImpl* autoextend = attr(request->getAutoExtend());
    if (autoextend && autoextend->getBool()) {
        // Automatic extent overrides a width and height in the request; 0 by 0 is what the caller
        // then receives.
        width = 0;
        height = 0;
    } else {
        if (CVxlAttrImpl* w = attr(request->getWidth()))
            width = w->getInt();
        if (CVxlAttrImpl* h = attr(request->getHeight()))
            height = h->getInt();
    }
    // Reads a whole number from the request or falls back to the given default, such as 12 for the
    // title size or 18 by 14 for a swatch.
    auto number = [&](CVxlAttrImpl* a, int fallback) { return attr(a) ? a->getInt() : fallback; };
    CComPtr<ILegendFormat> format;
    if (vmOk(legend->get_Format(&format)) && format) {
        CComPtr<ITextSymbol> titleSymbol;
        vmOk(format->get_TitleSymbol(&titleSymbol));
        CVxlAttrImpl* face = attr(request->getFont());
        CComPtr<IFontDisp> font;
        font.Attach(createFontDisp(face ? face->getString() : COruUString(u"Arial"),
                                   COruUString(u"normal"),
                                   number(request->getTitleFontSize(), 12)));
        if (font && titleSymbol)
            vmOk(titleSymbol->putref_Font(font));
        if (titleSymbol) {
            vmOk(titleSymbol->put_Size(number(request->getTitleFontSize(), 12)));
            // Objects read from the legend are put back after they are changed, the inner one
            // before its owner: symbol into format, then format into legend. The result then holds
            // whether a getter gives the live object or a copy.
            vmOk(format->putref_TitleSymbol(titleSymbol));
        }
        vmOk(format->put_DefaultPatchWidth(double(number(request->getSwatchWidth(), 18))));
        vmOk(format->put_DefaultPatchHeight(double(number(request->getSwatchHeight(), 14))));
        vmOk(legend->putref_Format(format));
    }
    long items = 0;
    vmOk(legend->get_ItemCount(&items));
    for (long i = 0; i < items; ++i) {
        CComPtr<ILegendItem> item;
        if (!vmOk(legend->get_Item(i, &item)) || !item)
            continue;
        CComPtr<ITextSymbol> name;
        if (vmOk(item->get_LayerNameSymbol(&name)) && name) {
            vmOk(name->put_Size(number(request->getLayerFontSize(), 10)));
            vmOk(item->putref_LayerNameSymbol(name));
        }
        CComPtr<ILegendClassFormat> classes;
        if (vmOk(item->get_LegendClassFormat(&classes)) && classes) {
            CComPtr<ITextSymbol> label;
            if (vmOk(classes->get_LabelSymbol(&label)) && label) {
                vmOk(label->put_Size(number(request->getValueFontSize(), 12)));
                vmOk(classes->putref_LabelSymbol(label));
            }
            vmOk(item->putref_LegendClassFormat(classes));
        }
    }
    // Detach passes the reference to the caller; returning the plain pointer would release the
    // legend on leaving.
    return legend.Detach();
}

// ---------------------------------------------------------------- subtypes and domains

namespace {

// The row's value of the field of that name (the engine's rows carry the
// fields their query asked for); VT_EMPTY when the row has no such field.
CComVariant rowValue(IRow* row, BSTR fieldName) {
    CComVariant value;
    long n = 0;
    if (!row || !fieldName || !vmOk(row->get_FieldCount(&n)))
        return value;
    COruUString wanted;
    cbstr2ustr(CComBSTR(fieldName), wanted);
    // The field is looked up by name, ignoring case, and the value is read at the row's own
    // position, which need not be the field's position in the table.
    for (long i = 0; i < n; ++i) {
        CComPtr<IField> field;
        CComBSTR name;
        if (!vmOk(row->get_Field(i, &field)) || !field || !vmOk(field->get_Name(&name)))
            continue;
        COruUString u;
        cbstr2ustr(name, u);
        if (u.caseCompare(wanted, 0) == 0) {
            vmOk(row->get_Value(i, &value));
            break;
        }
    }
    return value;
}

// A domain that is not a list of coded values gives an empty pointer, so callers treat it like a
// missing one.
CComPtr<ICodedValueDomain> codedDomain(IUnknown* domain) {
    CComPtr<ICodedValueDomain> coded;
    if (domain)
        domain->QueryInterface(IID_ICodedValueDomain, reinterpret_cast<void**>(&coded));
    return coded;
}

// The name of the first code whose value equals `value`.
bool codeName(ICodedValueDomain* domain, const VARIANT& value, CComBSTR& name) {
    long count = 0;
    if (!domain || !vmOk(domain->get_CodeCount(&count)))
        return false;
    for (long i = 0; i < count; ++i) {
        CComVariant code;
        if (vmOk(domain->get_Value(i, &code)) && VariantEqual(code, value)) {
            // The output address is filled with a new string, so the old one has to be freed first
            // or it would leak. The first equal code settles the result; later codes are not
            // tried.
            name.Empty();
            return vmOk(domain->get_CodeName(i, &name));
        }
    }
    return false;
}

CComPtr<ISubtypes> subtypesOf(IUnknown* table) {
    CComPtr<ISubtypes> subtypes;
    if (table)
        table->QueryInterface(IID_ISubtypes, reinterpret_cast<void**>(&subtypes));
    return subtypes;
}

} // namespace

oru_SubtypeHelper::oru_SubtypeHelper(ITable* table) {
    CreateSubtypeHelper(table);
}

oru_SubtypeHelper::~oru_SubtypeHelper() = default;

// The index is reset before the map is built, because CreateSubtypeMap returns early for a table
// without subtypes. An index of -1 then marks that there is no subtype field.
void oru_SubtypeHelper::CreateSubtypeHelper(ITable* table) {
    m_table = table;
    m_subtypeFieldIndex = -1;
    CreateSubtypeMap();
}

void oru_SubtypeHelper::CreateSubtypeMap() {
    m_subtypes.clear();
    m_subtypeFieldName.Empty();
    CComPtr<ISubtypes> subtypes = subtypesOf(m_table);
    VARIANT_BOOL has = VARIANT_FALSE;
    if (!subtypes || !vmOk(subtypes->get_HasSubtype(&has)) || has != VARIANT_TRUE)
        return;
    vmOk(subtypes->get_SubtypeFieldName(&m_subtypeFieldName));
    if (m_subtypeFieldName.Length() == 0)
        return;
    vmOk(subtypes->get_SubtypeFieldIndex(&m_subtypeFieldIndex));
    long count = 0;
    vmOk(subtypes->get_SubtypeCount(&count));
    for (long i = 0; i < count; ++i) {
        long code = 0;
        CComBSTR name;
        // emplace leaves an existing entry alone, which is what keeps the first name.
        if (vmOk(subtypes->get_Subtype(i, &code, &name)))
            m_subtypes.emplace(code, name); // the first name of a code is kept
    }
}

// Tells whether values of the field can have a readable name. It tries the cheapest test first:
// the subtype field itself, then the field's own coded domain, then the domain that a subtype
// assigns to the field. One subtype with a coded domain is enough.
bool oru_SubtypeHelper::HasSubtypeOrDomain(const CComBSTR& fieldName) {
    CComPtr<ISubtypes> subtypes = subtypesOf(m_table);
    if (!subtypes)
        return false;
    COruUString a, b;
    cbstr2ustr(fieldName, a);
    cbstr2ustr(m_subtypeFieldName, b);
    if (a == b)
        return true;
    CComPtr<ILayerFields> fields;
    m_table->QueryInterface(IID_ILayerFields, reinterpret_cast<void**>(&fields));
    long index = -1;
    if (fields && fields->FindField(fieldName, &index) == S_OK) {
        CComPtr<IField> field;
        CComPtr<IField2> field2;
        CComPtr<IUnknown> domain;
        if (vmOk(fields->get_Field(index, &field)) && field &&
            SUCCEEDED(field->QueryInterface(IID_IField2, reinterpret_cast<void**>(&field2))) &&
            vmOk(field2->get_Domain(&domain)) && codedDomain(domain))
            return true;
    }
    for (const auto& subtype : m_subtypes) {
        CComPtr<IUnknown> domain;
        if (vmOk(subtypes->get_Domain(subtype.first, fieldName, &domain)) && codedDomain(domain))
            return true;
    }
    return false;
}

// Finds the readable name of the row's value in the field, or returns an empty string. For the
// subtype field the name comes from the cached map: with 2 stored as "Highway", a row holding 2
// gives "Highway". Other fields, and subtype codes missing from the map, go through a coded
// domain.
CComBSTR oru_SubtypeHelper::GetSubtypeValue(IRow* row, const CComBSTR& fieldName, long fieldIndex) {
    CComBSTR out;
    CComPtr<ISubtypes> subtypes = subtypesOf(m_table);
    if (fieldIndex == -1 || !subtypes || !row)
        return out;
    long code = 0;
    VARIANT_BOOL has = VARIANT_FALSE;
    if (vmOk(subtypes->get_HasSubtype(&has)) && has == VARIANT_TRUE && m_subtypeFieldIndex >= 0) {
        CComVariant value = rowValue(row, m_subtypeFieldName);
        if (value.vt == VT_EMPTY || value.vt == VT_NULL)
            return out;
        // The subtype may be stored in another numeric type, so a copy is converted to a 32-bit
        // integer for the map lookup.
        CComVariant whole(value);
        if (FAILED(whole.ChangeType(VT_I4)))
            return out;
        code = whole.lVal;
        if (fieldIndex == m_subtypeFieldIndex) {
            auto it = m_subtypes.find(code);
            if (it != m_subtypes.end())
                return it->second;
        }
    }
    CComPtr<IUnknown> domain;
    // The row's subtype may have its own domain for the field, and this takes precedence. If it
    // yields no coded domain, the domain of the field itself is tried. Code 0 is used when the
    // table has no subtypes.
    vmOk(subtypes->get_Domain(code, fieldName, &domain));
    CComPtr<ICodedValueDomain> coded = codedDomain(domain);
    if (!coded) {
        CComPtr<ILayerFields> fields;
        m_table->QueryInterface(IID_ILayerFields, reinterpret_cast<void**>(&fields));
        CComPtr<IField> field;
        CComPtr<IField2> field2;
        CComPtr<IUnknown> own;
        if (!fields || FAILED(fields->get_Field(fieldIndex, &field)) || !field)
            return out;
        if (SUCCEEDED(field->QueryInterface(IID_IField2, reinterpret_cast<void**>(&field2))))
            vmOk(field2->get_Domain(&own));
        coded = codedDomain(own);
        if (!coded)
            return out;
    }
    CComVariant value = rowValue(row, fieldName);
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return out;
    codeName(coded, value, out);
    return out;
}

// Looks up the name for a value the caller already has, taking the subtype from the row object and
// needing no helper. The name is written only when a code matches, and false tells the caller that
// there is none.
bool oruS_GetDomainValue(ITable* table, IRow* row, IField* field, CComVariant value,
                         CComBSTR& name) {
    if (!field || !row)
        return false;
    CComPtr<IUnknown> domain;
    CComPtr<ISubtypes> subtypes = subtypesOf(table);
    CComPtr<IRowSubtypes> rowSubtypes;
    row->QueryInterface(IID_IRowSubtypes, reinterpret_cast<void**>(&rowSubtypes));
    if (subtypes && rowSubtypes) {
        long code = 0;
        CComBSTR fieldName;
        vmOk(field->get_Name(&fieldName));
        if (vmOk(rowSubtypes->get_SubtypeCode(&code)))
            vmOk(subtypes->get_Domain(code, fieldName, &domain));
    }
    // The field's own domain is tried only when the subtype gave none. A subtype domain without
    // coded values therefore ends the search, whereas GetSubtypeValue goes on to the field's
    // domain in that case.
    if (!domain) {
        CComPtr<IField2> field2;
        if (SUCCEEDED(field->QueryInterface(IID_IField2, reinterpret_cast<void**>(&field2))))
            vmOk(field2->get_Domain(&domain));
    }
    CComPtr<ICodedValueDomain> coded = codedDomain(domain);
    return coded && codeName(coded, value, name);
}
