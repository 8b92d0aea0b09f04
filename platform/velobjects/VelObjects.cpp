// The engine's small objects: property sets, arrays, id sets, colours,
// spatial references, geometry, symbols, renderers, filters and the image
// description objects; the class registry entries of every class.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "CComVariant.h"
#include "COruCoordSys.h"
#include "COruPt.h"
#include "COruString.h"
#include "VelObjectsImpl.h"
#include "VxlEscape.h"

namespace vel {

// Turns a BSTR into a UTF-8 string in two passes, one to measure and one to convert. The length
// comes from the BSTR's own length prefix and not from a terminator, so null characters inside the
// text are kept. A null BSTR, which is a legal way to write an empty text, gives an empty string.
std::string utf8(BSTR text) {
    if (!text)
        return {};
    // With no output buffer the call only returns the number of bytes needed. The given length
    // leaves out the terminator, so n leaves it out too and the string gets no stray null at its
    // end. A text of the single letter U+00E9 has length 1 and gives n = 2.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, int(SysStringLen(text)), nullptr, 0, nullptr,
                                nullptr);
    std::string out(size_t(n), '\0');
    // An empty text measures as 0, and there is then nothing to convert.
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, int(SysStringLen(text)), out.data(), n, nullptr,
                            nullptr);
    return out;
}

// Detach gives up the wrapper's ownership, so the caller must free the result with SysFreeString.
// The text passes through c_str, so it ends at its first null character.
BSTR bstr(const std::string& text) {
    return CComBSTR(text.c_str()).Detach();
}

std::string xmlEscape(const std::string& text) {
    return vxlXmlTextUtf8(text.c_str());
}

// Leaves a description in the calling thread's error object and hands the code back unchanged, so
// that a method can set both in one return statement.
HRESULT fail(HRESULT hr, const char* description) {
    CComBSTR text(description);
    IErrorInfo* info = WincomCreateErrorInfo(text);
    SetErrorInfo(0, info);
    // SetErrorInfo holds a reference of its own, so the one from the creation is dropped here.
    info->Release();
    return hr;
}

namespace {

// ---------------------------------------------------------------- small objects

class PropertySet : public IPropertySet, public WincomObject {
  public:
    WINCOM_UNKNOWN(IPropertySet)
    void* findInterface(REFIID iid) override {
        return iid == IID_IPropertySet ? static_cast<IPropertySet*>(this) : nullptr;
    }
    HRESULT SetProperty(BSTR name, VARIANT value) override {
        if (!name)
            return E_INVALIDARG;
        // The index operator adds an empty value for a new name, and VariantCopy clears the target
        // before it copies, so setting a name twice replaces the first value. Names are compared
        // byte by byte and so are case sensitive.
        return VariantCopy(&m_values[utf8(name)], &value);
    }
    HRESULT GetProperty(BSTR name, VARIANT* value) override {
        if (!name || !value)
            return E_POINTER;
        auto it = m_values.find(utf8(name));
        if (it == m_values.end())
            return E_INVALIDARG;
        // VariantCopy clears its target first, so the caller must pass an initialised VARIANT. For
        // an unknown name the method returns earlier and leaves the caller's value as it was.
        return VariantCopy(value, &it->second);
    }

  private:
    std::map<std::string, CComVariant> m_values;
};

class Array : public IArray, public WincomObject {
  public:
    WINCOM_UNKNOWN(IArray)
    void* findInterface(REFIID iid) override {
        return iid == IID_IArray ? static_cast<IArray*>(this) : nullptr;
    }
    HRESULT get_Count(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_items.size());
        return S_OK;
    }
    HRESULT get_Element(long index, IUnknown** element) override {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        // The sign is tested before the cast, because a negative index turned into size_t would
        // become a huge number.
        if (index < 0 || size_t(index) >= m_items.size())
            return E_INVALIDARG;
        return putRef(element, m_items[size_t(index)].get());
    }
    HRESULT Add(IUnknown* element) override {
        // Null is refused here, so each index below the count stands for a real object.
        if (!element)
            return E_INVALIDARG;
        m_items.emplace_back(element);
        return S_OK;
    }
    HRESULT RemoveAll() override {
        m_items.clear();
        return S_OK;
    }

  private:
    std::vector<CComPtr<IUnknown>> m_items;
};

// A list of numbers that serves both as a plain long array and as a set of feature ids. One
// get_Count and one Add implement the methods of both interfaces. As an id set it can also carry
// the filter that selected the ids, which attachFilter stores and filterOfIds reads.
class LongArray : public ILongArray, public IFIDSet, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILongArray)
    void* findInterface(REFIID iid) override {
        // The result travels as void*, so each cast must name the exact interface: the two bases
        // lie at different addresses in the object, and a plain this would lead callers to the
        // wrong method table.
        if (iid == IID_ILongArray)
            return static_cast<ILongArray*>(this);
        if (iid == IID_IFIDSet)
            return static_cast<IFIDSet*>(this);
        return nullptr;
    }
    HRESULT get_Count(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_values.size());
        return S_OK;
    }
    HRESULT get_Element(long index, long* value) override {
        if (!value)
            return E_POINTER;
        if (index < 0 || size_t(index) >= m_values.size())
            return E_INVALIDARG;
        *value = m_values[size_t(index)];
        return S_OK;
    }
    HRESULT get_ID(long index, long* id) override { return get_Element(index, id); }
    // Values stay in the order in which they were added, and duplicates are kept, also when the
    // object is used as an id set.
    HRESULT Add(long value) override {
        m_values.push_back(value);
        return S_OK;
    }

    // The filter behind the ids; it has meaning only while hasParts is true.
    FilterParts parts;
    bool hasParts = false;

  private:
    std::vector<long> m_values;
};

// A colour with three channels of 0 to 255 and a separate transparency byte. A new one is black
// with transparency 255. IRgbColor extends IColor, so one pointer answers for both interfaces.
class RgbColor : public IRgbColor, public IClone, public WincomObject {
  public:
    WINCOM_UNKNOWN(IRgbColor)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IRgbColor || iid == IID_IColor)
            return static_cast<IRgbColor*>(this);
        if (iid == IID_IClone)
            return static_cast<IClone*>(this);
        return nullptr;
    }
    HRESULT get_Red(long* v) override { return get(v, m_red); }
    HRESULT get_Green(long* v) override { return get(v, m_green); }
    HRESULT get_Blue(long* v) override { return get(v, m_blue); }
    HRESULT get_Transparency(uint8_t* v) override {
        if (!v)
            return E_POINTER;
        *v = m_transparency;
        return S_OK;
    }
    HRESULT put_Transparency(uint8_t v) override {
        m_transparency = v;
        return S_OK;
    }
    HRESULT put_Red(long v) override { return set(m_red, v); }
    HRESULT put_Green(long v) override { return set(m_green, v); }
    HRESULT put_Blue(long v) override { return set(m_blue, v); }
    // The copy shares no state with this object. A new object starts with one reference, and that
    // reference passes to the caller.
    HRESULT Clone(IClone** copy) override {
        if (!copy)
            return E_POINTER;
        auto* c = new RgbColor;
        c->m_red = m_red;
        c->m_green = m_green;
        c->m_blue = m_blue;
        c->m_transparency = m_transparency;
        *copy = c;
        return S_OK;
    }

  private:
    static HRESULT get(long* out, long v) {
        if (!out)
            return E_POINTER;
        *out = v;
        return S_OK;
    }
    // An out-of-range value is refused and not clamped: setting 256 returns E_INVALIDARG and the
    // channel keeps its old value.
    static HRESULT set(long& member, long v) {
        if (v < 0 || v > 255)
            return E_INVALIDARG;
        member = v;
        return S_OK;
    }
    long m_red = 0, m_green = 0, m_blue = 0;
    uint8_t m_transparency = 255;
};

} // namespace

// ---------------------------------------------------------------- spatial references

SpatialReference::~SpatialReference() {
    // The coordinate system is reference counted by its library, so it is released and not
    // deleted.
    if (m_coordSys)
        m_coordSys->release();
}

// Builds the new system on the side and swaps it in only when the library knows the code, so a
// failed call leaves the system, code and text as they were. On success the three fields change
// together: the code is the one asked for and the text is the one the library writes for it.
bool SpatialReference::setCode(long code) {
    auto* cs = new COruCoordSys();
    if (!cs->setCoordSysID(int(code))) {
        cs->release();
        return false;
    }
    if (m_coordSys)
        m_coordSys->release();
    m_coordSys = cs;
    m_code = code;
    COruString text;
    cs->getCoordSysString(text);
    // The conversion can give a null pointer, and building a std::string from null is undefined,
    // so null becomes an empty text.
    m_text = static_cast<const char*>(text) ? static_cast<const char*>(text) : "";
    return true;
}

// The counterpart of setCode for a system given as text, with the same swap on success only. The
// caller's text is kept as it was written and not replaced by the library's own wording, so Export
// returns exactly what was put in. Empty text is refused before the library sees it.
bool SpatialReference::setText(const std::string& text) {
    auto* cs = new COruCoordSys();
    if (text.empty() || !cs->setCoordSysString(COruString(text.c_str()))) {
        cs->release();
        return false;
    }
    if (m_coordSys)
        m_coordSys->release();
    m_coordSys = cs;
    int id = 0;
    // A system described by text need not have a code. When the library finds none, or one that is
    // not positive, the code becomes 0, which get_FactoryCode then reports.
    m_code = cs->getCoordSysID(id) && id > 0 ? id : 0;
    m_text = text;
    return true;
}

void* SpatialReference::findInterface(REFIID iid) {
    if (iid == IID_ISpatialReference)
        return static_cast<ISpatialReference*>(this);
    if (iid == IID_IOVINSpatialReference)
        return static_cast<IOVINSpatialReference*>(this);
    if (iid == IID_ISpatialReferenceInfo)
        return static_cast<ISpatialReferenceInfo*>(this);
    return nullptr;
}

// A reference without a coordinate system is still a usable object and reports a fixed name
// instead of an error.
HRESULT SpatialReference::get_Name(BSTR* name) {
    if (!m_coordSys)
        return putBstr(name, "Unknown");
    COruString text;
    m_coordSys->getCoordSysName(text);
    return putBstr(name, static_cast<const char*>(text) ? static_cast<const char*>(text) : "");
}

namespace {
// The text of a reference without a coordinate system.
const char kUndefinedText[] = "{4B454C4C-0000-0000-0000-000000000000}";
} // namespace

// Counts the UTF-16 units of the text that Export returns, without a terminator. Both methods must
// choose the text in the same way, or a caller that sizes a buffer from this length gets the wrong
// size.
HRESULT SpatialReference::get_ExportLength(long* length) {
    if (!length)
        return E_POINTER;
    CComBSTR text((m_coordSys ? m_text : std::string(kUndefinedText)).c_str());
    *length = long(text.Length());
    return S_OK;
}

HRESULT SpatialReference::Export(BSTR* text) {
    return putBstr(text, m_coordSys ? m_text : std::string(kUndefinedText));
}

HRESULT SpatialReference::get_FactoryCode(long* code) {
    if (!code)
        return E_POINTER;
    *code = m_code;
    return S_OK;
}

// Several library codes lead to the same engine code: 4 and 13 both give 1, and 5 and 15 both give
// 3, so the result cannot be turned back into the library's code. The answer 0 covers both a
// reference without a system and a library code that is not listed.
long SpatialReference::units() const {
    if (!m_coordSys)
        return 0;
    // The system's unit codes (through the map units of the library) to
    // the engine's.
    switch (m_coordSys->getMapUnits()) {
    case 1:
        return 11; // decimal degrees
    case 3:
        return 2;
    case 8:
        return 7;
    case 9:
        return 8;
    case 10:
        return 12;
    case 11:
        return 9;
    case 12:
        return 10;
    case 13:
    case 4:
        return 1;
    case 15:
    case 5:
        return 3;
    case 16:
    case 6:
        return 4;
    case 17:
    case 7:
        return 5;
    case 18:
        return 6;
    default:
        return 0;
    }
}

SpatialReference* asReference(ISpatialReference* reference) {
    // Every reference of this engine is a SpatialReference; the interface
    // pointer is its first base.
    return reference ? static_cast<SpatialReference*>(reference) : nullptr;
}

// Projects a flat list x0, y0, x1, y1 and so on in place. Equal systems return true with the
// numbers untouched, and a reference that is null or has no system returns false. When false is
// returned the list may already be partly overwritten, so callers pass a copy and take it over
// only on success, as Geometry::project does.
bool projectPairs(ISpatialReference* from, ISpatialReference* to, std::vector<double>& xy) {
    SpatialReference* a = asReference(from);
    SpatialReference* b = asReference(to);
    if (!a || !b || !a->coordSys() || !b->coordSys())
        return false;
    if (a->coordSys()->isEqualCoordSys(b->coordSys()))
        return true;
    std::vector<COruPt> points(xy.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = COruPt(xy[2 * i], xy[2 * i + 1]);
    if (points.empty())
        return true;
    // The library returns how many points it projected; fewer than were given counts as a failure
    // of the whole list.
    if (a->coordSys()->project(points.data(), int(points.size()), b->coordSys()) !=
        int(points.size()))
        return false;
    for (size_t i = 0; i < points.size(); ++i) {
        // A point outside the area where a projection is defined can come back as infinity or NaN.
        // One such point fails the call, so that it cannot spoil later minimum and maximum
        // calculations.
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
            return false;
        xy[2 * i] = points[i].x;
        xy[2 * i + 1] = points[i].y;
    }
    return true;
}

namespace {

class SpatialReferenceFactory : public ISpatialReferenceFactory2, public WincomObject {
  public:
    WINCOM_UNKNOWN(ISpatialReferenceFactory2)
    void* findInterface(REFIID iid) override {
        return iid == IID_ISpatialReferenceFactory2 ? static_cast<ISpatialReferenceFactory2*>(this)
                                                    : nullptr;
    }
    HRESULT CreateSpatialReference(long code, ISpatialReference** reference) override {
        if (!reference)
            return E_POINTER;
        *reference = nullptr;
        auto* made = new SpatialReference;
        // A failed object is released before the error is returned, and the caller's pointer stays
        // at the null set above.
        if (!made->setCode(code)) {
            made->Release();
            return fail(E_INVALIDARG, "The coordinate system code is not known.");
        }
        *reference = made;
        return S_OK;
    }
    HRESULT CreateSpatialReferenceFromText(BSTR text, ISpatialReference** reference) override {
        if (!reference)
            return E_POINTER;
        *reference = nullptr;
        auto* made = new SpatialReference;
        // A null BSTR becomes an empty string in utf8, which setText refuses, so null and empty
        // text end in the same error.
        if (!made->setText(utf8(text))) {
            made->Release();
            return fail(E_INVALIDARG, "The coordinate system text cannot be read.");
        }
        *reference = made;
        return S_OK;
    }
};

// ---------------------------------------------------------------- geometry

// Every geometry: its shape, its reference, the IGeometry operations.
class Geometry : public IPointCollection,
                 public IGeometryCollection,
                 public ITopologicalOperator,
                 public IRelationalOperator,
                 public IClone,
                 public WincomObject {
  public:
    // Which members count depends on the kind. An envelope uses xmin to ymax and the empty flag, a
    // point uses parts[0] and the empty flag, and polylines, polygons, multipoints, paths and
    // rings use parts. Each part is a flat list x0, y0, x1, y1. A bag keeps its content in members
    // and not in the shape.
    Shape shape;
    CComPtr<ISpatialReference> reference;
    std::vector<CComPtr<IGeometry>> members; // of a bag

    // This base does not derive from IGeometry; each concrete class adds that interface beside it.
    // The shared code therefore asks the concrete class for its IGeometry pointer.
    virtual IGeometry* self() = 0;

    HRESULT geometryType(long* type) {
        if (!type)
            return E_POINTER;
        *type = shape.kind;
        return S_OK;
    }
    HRESULT envelope(IEnvelope** out);
    HRESULT isEmpty(VARIANT_BOOL* empty) {
        if (!empty)
            return E_POINTER;
        *empty = isEmptyNow() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The empty flag is consulted only for envelopes and points. The other kinds are judged by
    // their coordinates, so a polygon with two parts and no points in either is empty. A bag is
    // empty only without members: one that holds an empty geometry counts as not empty.
    bool isEmptyNow() const {
        if (shape.kind == ovinGeometryBag)
            return members.empty();
        if (shape.kind == ovinGeometryEnvelope || shape.kind == ovinGeometryPoint)
            return shape.empty;
        for (const auto& p : shape.parts)
            if (!p.empty())
                return false;
        return true;
    }
    HRESULT getReference(ISpatialReference** out) { return putRef(out, reference.get()); }
    // Only changes which system the coordinates are said to be in; no number is converted. A bag
    // passes the reference on to its members. To convert coordinates, use project.
    HRESULT setReference(ISpatialReference* r) {
        reference = r;
        for (auto& m : members)
            m->putref_SpatialReference(r);
        return S_OK;
    }
    HRESULT project(ISpatialReference* target) {
        if (!target)
            return E_INVALIDARG;
        // Without a reference there is nothing to convert from, so the geometry simply takes the
        // target and its numbers stay as they are.
        if (!reference) {
            reference = target;
            return S_OK;
        }
        if (shape.kind == ovinGeometryBag) {
            // Each member projects itself, because it can carry a reference other than the bag's:
            // AddGeometry stores a member without adjusting it.
            for (auto& m : members)
                m->Project(target);
            reference = target;
            return S_OK;
        }
        if (shape.kind == ovinGeometryEnvelope) {
            // The envelope of the projected edges (densified).
            std::vector<double> xy;
            // Straight edges can bend under projection, so the four corners alone could give too
            // small a box. Each edge is sampled at 17 points, which makes 68 in all. With xmin 0
            // and xmax 160, x runs 0, 10, 20 up to 160. Both ends are included, so the corners are
            // among the samples.
            const int n = 16;
            for (int i = 0; i <= n; ++i) {
                double t = double(i) / n;
                double x = shape.xmin + t * (shape.xmax - shape.xmin);
                double y = shape.ymin + t * (shape.ymax - shape.ymin);
                xy.insert(xy.end(), {x, shape.ymin, x, shape.ymax, shape.xmin, y, shape.xmax, y});
            }
            // The samples are a local list, so a failure here leaves the envelope and its
            // reference as they were.
            if (!projectPairs(reference, target, xy))
                return fail(E_FAIL, "The envelope cannot be projected.");
            double x0 = xy[0], y0 = xy[1], x1 = xy[0], y1 = xy[1];
            for (size_t i = 0; i + 1 < xy.size(); i += 2) {
                x0 = std::min(x0, xy[i]);
                x1 = std::max(x1, xy[i]);
                y0 = std::min(y0, xy[i + 1]);
                y1 = std::max(y1, xy[i + 1]);
            }
            shape.xmin = x0;
            shape.ymin = y0;
            shape.xmax = x1;
            shape.ymax = y1;
            reference = target;
            return S_OK;
        }
        // All parts are projected in a copy, and shape and reference change only after the last
        // part has succeeded. If the third part fails, the first two are still in the old system,
        // as the reference says. Points pass through here too, since their coordinates are in
        // parts[0].
        std::vector<std::vector<double>> projected = shape.parts;
        for (auto& part : projected)
            if (!projectPairs(reference, target, part))
                return fail(E_FAIL, "The geometry cannot be projected.");
        shape.parts = projected;
        reference = target;
        return S_OK;
    }

    // IPointCollection
    HRESULT get_PointCount(long* count) override {
        if (!count)
            return E_POINTER;
        size_t n = 0;
        for (const auto& p : shape.parts)
            n += p.size() / 2;
        *count = long(n);
        return S_OK;
    }
    HRESULT get_Point(long index, IPoint** point) override {
        if (!point)
            return E_POINTER;
        *point = nullptr;
        if (index < 0)
            return E_INVALIDARG;
        size_t at = size_t(index);
        // The index counts through all parts in turn, with each skipped part's points subtracted.
        // With parts of 4 and 3 points, index 5 is not below 4, so it becomes 1 and picks the
        // second point of the second part. An index past the last point leaves the loop and is
        // refused.
        for (const auto& p : shape.parts) {
            if (at < p.size() / 2) {
                Shape one;
                one.kind = ovinGeometryPoint;
                one.parts.assign(1, {p[2 * at], p[2 * at + 1]});
                one.empty = false;
                CComPtr<IGeometry> made;
                // Attach takes over the reference the new point was made with, and QueryInterface
                // adds one for the caller. When the holder goes out of scope only the caller's
                // reference is left.
                made.Attach(makeGeometry(one, reference));
                return made->QueryInterface(IID_IPoint, reinterpret_cast<void**>(point));
            }
            at -= p.size() / 2;
        }
        return E_INVALIDARG;
    }
    HRESULT get_PartCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(shape.parts.size());
        return S_OK;
    }
    HRESULT get_PartPointCount(long part, long* count) override {
        if (!count)
            return E_POINTER;
        if (part < 0 || size_t(part) >= shape.parts.size())
            return E_INVALIDARG;
        *count = long(shape.parts[size_t(part)].size() / 2);
        return S_OK;
    }
    // The caller supplies room for two doubles per point, and count must equal the part's point
    // count exactly, as get_PartPointCount reports it. A part of 4 points fills 8 doubles, x
    // before y. A count that is merely large enough is refused too.
    HRESULT QueryPartPoints(long part, long count, double* xy) override {
        if (!xy)
            return E_POINTER;
        if (part < 0 || size_t(part) >= shape.parts.size() ||
            size_t(count) * 2 != shape.parts[size_t(part)].size())
            return E_INVALIDARG;
        std::copy(shape.parts[size_t(part)].begin(), shape.parts[size_t(part)].end(), xy);
        return S_OK;
    }
    HRESULT AddPart(long count, const double* xy) override {
        if (count < 0 || (count > 0 && !xy))
            return E_INVALIDARG;
        // A point and an envelope have a fixed form, so parts cannot be added to them.
        if (shape.kind == ovinGeometryPoint || shape.kind == ovinGeometryEnvelope)
            return E_NOTIMPL;
        // Copies the caller's numbers. A count of 0 is allowed, even with a null pointer, and adds
        // an empty part.
        shape.parts.emplace_back(xy, xy + 2 * count);
        return S_OK;
    }
    // IGeometryCollection: a bag's members, a polyline's paths, a polygon's
    // rings.
    bool partsAsGeometries() const {
        return shape.kind == ovinGeometryPolyline || shape.kind == ovinGeometryPolygon;
    }
    HRESULT get_GeometryCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(partsAsGeometries() ? shape.parts.size() : members.size());
        return S_OK;
    }
    HRESULT get_Geometry(long index, IGeometry** geometry) override {
        if (!geometry)
            return E_POINTER;
        *geometry = nullptr;
        if (partsAsGeometries()) {
            if (index < 0 || size_t(index) >= shape.parts.size())
                return E_INVALIDARG;
            // A path or ring is handed out as a new geometry with a copy of the part's
            // coordinates, so changing it does not change this polyline or polygon. A bag, by
            // contrast, returns the member object it holds.
            Shape part;
            part.kind = shape.kind == ovinGeometryPolygon ? ovinGeometryRing : ovinGeometryPath;
            part.parts.assign(1, shape.parts[size_t(index)]);
            part.empty = part.parts[0].empty();
            *geometry = makeGeometry(part, reference);
            return S_OK;
        }
        if (index < 0 || size_t(index) >= members.size())
            return E_INVALIDARG;
        return putRef(geometry, members[size_t(index)].get());
    }
    // What is stored depends on the kind. A polyline or polygon copies the coordinates of the path
    // or ring, so the added object can change afterwards without effect here. A bag keeps a
    // reference to the object itself, so later changes do show. In neither case are coordinates
    // projected to this geometry's reference.
    HRESULT AddGeometry(IGeometry* geometry) override {
        if (!geometry)
            return E_INVALIDARG;
        if (partsAsGeometries()) {
            // A path or ring becomes the next part.
            Shape part;
            if (!shapeOf(geometry, part) ||
                (part.kind != ovinGeometryPath && part.kind != ovinGeometryRing))
                return E_INVALIDARG;
            shape.parts.insert(shape.parts.end(), part.parts.begin(), part.parts.end());
            return S_OK;
        }
        members.emplace_back(geometry);
        return S_OK;
    }
    // ITopologicalOperator
    HRESULT Simplify() override { return S_OK; }
    HRESULT Buffer(double distance, IGeometry** result) override;
    // IRelationalOperator
    HRESULT Contains(IGeometry* other, VARIANT_BOOL* answer) override;
    HRESULT Disjoint(IGeometry* other, VARIANT_BOOL* answer) override;
    // IClone
    HRESULT Clone(IClone** copy) override {
        if (!copy)
            return E_POINTER;
        // makeGeometry copies the shape, but a bag's members are not part of a shape, so the loop
        // below clones them one by one. Without it the copy of a bag would have no members. The
        // spatial reference object itself is shared with the copy.
        IGeometry* made = makeGeometry(shape, reference);
        if (!made)
            return E_OUTOFMEMORY;
        // IGeometry and this class are unrelated bases of the concrete object, so only a dynamic
        // cast gets from one to the other.
        Geometry* g = dynamic_cast<Geometry*>(made);
        for (auto& m : members) {
            CComPtr<IClone> c, mc;
            m->QueryInterface(IID_IClone, reinterpret_cast<void**>(&c));
            // A member that offers no IClone or fails to clone is left out of the copy, and the
            // call still succeeds.
            if (c && SUCCEEDED(c->Clone(&mc))) {
                CComPtr<IGeometry> mg;
                mc->QueryInterface(IID_IGeometry, reinterpret_cast<void**>(&mg));
                if (mg)
                    g->members.emplace_back(mg.get());
            }
        }
        // QueryInterface adds the caller's reference, and the release after it drops the one from
        // the creation, which leaves the caller as the only owner.
        made->QueryInterface(IID_IClone, reinterpret_cast<void**>(copy));
        made->Release();
        return S_OK;
    }
    // The interfaces that the concrete classes do not answer themselves. The answer depends on the
    // kind: polylines and polygons offer both collections, multipoints, paths and rings only the
    // points, and a bag only the geometries. Points and envelopes offer neither, so callers can
    // test what a geometry supports by asking for the interface.
    void* commonInterface(REFIID iid) {
        if (iid == IID_IGeometry)
            return self();
        if (iid == IID_IClone)
            return static_cast<IClone*>(this);
        if (iid == IID_IRelationalOperator)
            return static_cast<IRelationalOperator*>(this);
        // Every kind is buffered (points and envelopes too).
        if (iid == IID_ITopologicalOperator)
            return static_cast<ITopologicalOperator*>(this);
        if (shape.kind == ovinGeometryBag) {
            if (iid == IID_IGeometryCollection)
                return static_cast<IGeometryCollection*>(this);
            if (iid == IID_ITopologicalOperator)
                return static_cast<ITopologicalOperator*>(this);
            return nullptr;
        }
        if (partsAsGeometries() && iid == IID_IGeometryCollection)
            return static_cast<IGeometryCollection*>(this);
        if (shape.kind == ovinGeometryPolyline || shape.kind == ovinGeometryPolygon ||
            shape.kind == ovinGeometryMultipoint || shape.kind == ovinGeometryPath ||
            shape.kind == ovinGeometryRing) {
            if (iid == IID_IPointCollection)
                return static_cast<IPointCollection*>(this);
            if (iid == IID_ITopologicalOperator)
                return static_cast<ITopologicalOperator*>(this);
        }
        return nullptr;
    }
};

// The IGeometry methods, each passed on to the shared code in Geometry. They must be written
// inside each concrete class, because only there do the interface and the Geometry base meet. A
// new concrete geometry class needs this macro as well as self and findInterface.
#define VEL_GEOMETRY_OPS                                                                           \
    HRESULT get_GeometryType(long* type) override {                                                \
        return geometryType(type);                                                                 \
    }                                                                                              \
    HRESULT get_Envelope(IEnvelope** out) override {                                               \
        return envelope(out);                                                                      \
    }                                                                                              \
    HRESULT get_IsEmpty(VARIANT_BOOL* e) override {                                                \
        return isEmpty(e);                                                                         \
    }                                                                                              \
    HRESULT get_SpatialReference(ISpatialReference** r) override {                                 \
        return getReference(r);                                                                    \
    }                                                                                              \
    HRESULT putref_SpatialReference(ISpatialReference* r) override {                               \
        return setReference(r);                                                                    \
    }                                                                                              \
    HRESULT Project(ISpatialReference* t) override {                                               \
        return project(t);                                                                         \
    }

class EnvelopeImpl : public IEnvelope, public Geometry {
  public:
    EnvelopeImpl() { shape.kind = ovinGeometryEnvelope; }
    WINCOM_UNKNOWN(IEnvelope)
    IGeometry* self() override { return static_cast<IEnvelope*>(this); }
    void* findInterface(REFIID iid) override {
        if (iid == IID_IEnvelope)
            return static_cast<IEnvelope*>(this);
        return commonInterface(iid);
    }
    VEL_GEOMETRY_OPS
    HRESULT get_XMin(double* v) override { return get(v, shape.xmin); }
    HRESULT get_YMin(double* v) override { return get(v, shape.ymin); }
    HRESULT get_XMax(double* v) override { return get(v, shape.xmax); }
    HRESULT get_YMax(double* v) override { return get(v, shape.ymax); }
    HRESULT get_Width(double* v) override { return get(v, shape.xmax - shape.xmin); }
    HRESULT get_Height(double* v) override { return get(v, shape.ymax - shape.ymin); }
    // Takes any two opposite corners and stores them in order, so width and height do not turn
    // negative: 10, 5, 2, 8 is stored as xmin 2, ymin 5, xmax 10, ymax 8. All four numbers are
    // tested before the first is stored, so a NaN or infinity leaves the envelope unchanged.
    HRESULT PutCoords(double xmin, double ymin, double xmax, double ymax) override {
        if (!std::isfinite(xmin) || !std::isfinite(ymin) || !std::isfinite(xmax) ||
            !std::isfinite(ymax))
            return E_INVALIDARG;
        shape.xmin = std::min(xmin, xmax);
        shape.xmax = std::max(xmin, xmax);
        shape.ymin = std::min(ymin, ymax);
        shape.ymax = std::max(ymin, ymax);
        shape.empty = false;
        return S_OK;
    }
    HRESULT QueryCoords(double* xmin, double* ymin, double* xmax, double* ymax) override {
        // All four pointers are tested first, so a failed call writes nothing.
        if (!xmin || !ymin || !xmax || !ymax)
            return E_POINTER;
        *xmin = shape.xmin;
        *ymin = shape.ymin;
        *xmax = shape.xmax;
        *ymax = shape.ymax;
        return S_OK;
    }

  private:
    static HRESULT get(double* out, double v) {
        if (!out)
            return E_POINTER;
        *out = v;
        return S_OK;
    }
};

class PointImpl : public IPoint, public Geometry {
  public:
    // A point must have one part of two numbers from the start, because get_X, get_Y and PutCoords
    // use parts[0] without a test. makeGeometry keeps the same rule when it replaces the shape.
    PointImpl() {
        shape.kind = ovinGeometryPoint;
        shape.parts.assign(1, {0.0, 0.0});
    }
    WINCOM_UNKNOWN(IPoint)
    IGeometry* self() override { return static_cast<IPoint*>(this); }
    void* findInterface(REFIID iid) override {
        if (iid == IID_IPoint)
            return static_cast<IPoint*>(this);
        return commonInterface(iid);
    }
    VEL_GEOMETRY_OPS
    HRESULT get_X(double* x) override {
        if (!x)
            return E_POINTER;
        *x = shape.parts[0][0];
        return S_OK;
    }
    HRESULT get_Y(double* y) override {
        if (!y)
            return E_POINTER;
        *y = shape.parts[0][1];
        return S_OK;
    }
    HRESULT PutCoords(double x, double y) override {
        shape.parts[0] = {x, y};
        shape.empty = false;
        return S_OK;
    }
};

// Polylines, polygons, multipoints, paths, rings and bags.
class PolyImpl : public IGeometry, public Geometry {
  public:
    // The kind is given once, at construction, and decides which interfaces the object answers to.
    explicit PolyImpl(long kind) { shape.kind = kind; }
    WINCOM_UNKNOWN(IGeometry)
    IGeometry* self() override { return static_cast<IGeometry*>(this); }
    void* findInterface(REFIID iid) override {
        // The three kind-specific interfaces are answered with the plain IGeometry pointer. This
        // works only as long as they add no methods of their own to IGeometry.
        if (iid == IID_IPolyline && shape.kind == ovinGeometryPolyline)
            return self();
        if (iid == IID_IPolygon && shape.kind == ovinGeometryPolygon)
            return self();
        if (iid == IID_IGeometryBag && shape.kind == ovinGeometryBag)
            return self();
        return commonInterface(iid);
    }
    VEL_GEOMETRY_OPS
};

// Makes a new envelope in this geometry's reference. With nothing to enclose, the call still
// succeeds and returns the envelope as it was constructed. The definition stands here because it
// needs the complete EnvelopeImpl class.
HRESULT Geometry::envelope(IEnvelope** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto* e = new EnvelopeImpl;
    e->reference = reference;
    double x0, y0, x1, y1;
    if (shape.kind == ovinGeometryBag) {
        bool any = false;
        for (auto& m : members) {
            Shape s;
            if (!shapeOf(m, s) || s.empty)
                continue;
            double a, b, c, d;
            s.bounds(a, b, c, d);
            // The first member with coordinates sets the box and later ones widen it. Boxes 0, 0,
            // 2, 2 and 5, -1, 6, 1 give 0, -1, 6, 2. The numbers are joined as they stand, so the
            // members must share one spatial reference for the box to have meaning.
            if (!any) {
                x0 = a, y0 = b, x1 = c, y1 = d;
                any = true;
            } else {
                x0 = std::min(x0, a), y0 = std::min(y0, b), x1 = std::max(x1, c),
                y1 = std::max(y1, d);
            }
        }
        if (any)
            e->PutCoords(x0, y0, x1, y1);
    } else if (!isEmptyNow()) {
        shape.bounds(x0, y0, x1, y1);
        e->PutCoords(x0, y0, x1, y1);
    }
    *out = e;
    return S_OK;
}

// Even-odd test: a ray runs from the point towards larger x, and each edge it crosses flips the
// answer. j trails i by one vertex and starts at the last, so the closing edge is tested even when
// the ring does not repeat its first point. A ring without points skips the loop and contains
// nothing.
bool ringContains(const std::vector<double>& ring, double x, double y) {
    bool inside = false;
    size_t n = ring.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = ring[2 * i], yi = ring[2 * i + 1], xj = ring[2 * j], yj = ring[2 * j + 1];
        // The first half asks whether the edge spans the height y, the second whether it does so
        // to the right of x. In the square 0,0 4,0 4,4 0,4 the point 1,1 meets the right edge at x
        // = 4 and flips once, while the left edge at x = 0 does not count, so it is inside. A
        // horizontal edge fails the first half, which keeps the division from a zero divisor.
        if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi))
            inside = !inside;
    }
    return inside;
}

// Answers for points only; another kind of argument returns E_NOTIMPL. An envelope includes its
// border. The coordinates are compared without projection, so both geometries must be in the same
// spatial reference. A geometry that is neither envelope nor polygon answers false.
HRESULT Geometry::Contains(IGeometry* other, VARIANT_BOOL* answer) {
    if (!answer || !other)
        return E_POINTER;
    Shape s;
    if (!shapeOf(other, s) || s.kind != ovinGeometryPoint)
        return E_NOTIMPL;
    double x = s.parts[0][0], y = s.parts[0][1];
    bool in = false;
    if (shape.kind == ovinGeometryEnvelope)
        in = !shape.empty && x >= shape.xmin && x <= shape.xmax && y >= shape.ymin &&
             y <= shape.ymax;
    else if (shape.kind == ovinGeometryPolygon) {
        // Rings are not marked as outer or hole; the count decides. A point in the outer ring only
        // gives 1 and is inside, while a point in a hole lies in two rings, gives 2 and is
        // outside. Rings with fewer than three points, that is six numbers, have no area and are
        // skipped.
        int crossings = 0;
        for (const auto& ring : shape.parts)
            if (ring.size() >= 6 && ringContains(ring, x, y))
                ++crossings;
        in = crossings % 2 == 1;
    }
    *answer = in ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// Compares bounding boxes, not outlines: two shapes whose boxes overlap are reported as not
// disjoint even if their lines never meet. The comparisons are strict, so boxes that only touch,
// such as x from 0 to 2 and x from 2 to 4, are not disjoint either. Nothing is projected.
HRESULT Geometry::Disjoint(IGeometry* other, VARIANT_BOOL* answer) {
    if (!answer || !other)
        return E_POINTER;
    Shape s;
    if (!shapeOf(other, s))
        return E_NOTIMPL;
    double a0, b0, a1, b1, c0, d0, c1, d1;
    shape.bounds(a0, b0, a1, b1);
    s.bounds(c0, d0, c1, d1);
    *answer = (a1 < c0 || c1 < a0 || b1 < d0 || d1 < b0) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// A bag hands over the shapes of its direct members together and gets one result for all of them;
// another geometry hands over its own shape. Only finiteness of the distance is tested here. The
// buffering gets no spatial reference, so the distance counts in the units of the coordinates, and
// the result takes over this geometry's reference.
HRESULT Geometry::Buffer(double distance, IGeometry** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    if (!std::isfinite(distance))
        return E_INVALIDARG;
    std::vector<Shape> shapes;
    if (shape.kind == ovinGeometryBag) {
        for (auto& m : members) {
            Shape s;
            if (shapeOf(m, s))
                shapes.push_back(s);
        }
    } else {
        shapes.push_back(shape);
    }
    Shape out;
    if (!bufferShapes(shapes, distance, out))
        return fail(E_FAIL, "The geometry cannot be buffered.");
    *result = makeGeometry(out, reference);
    return S_OK;
}

// ---------------------------------------------------------------- symbols and renderers

class Symbol : public ISimpleFillSymbol, public IClone, public WincomObject {
  public:
    explicit Symbol(const char* element) : m_element(element) {}
    WINCOM_UNKNOWN(ISimpleFillSymbol)
    void* findInterface(REFIID iid) override {
        if (iid == IID_ISymbol || iid == IID_ISimpleFillSymbol)
            return static_cast<ISimpleFillSymbol*>(this);
        if (iid == IID_IClone)
            return static_cast<IClone*>(this);
        return nullptr;
    }
    HRESULT get_Definition(BSTR* element) override { return putBstr(element, m_element); }
    HRESULT put_Definition(BSTR element) override {
        m_element = utf8(element);
        return S_OK;
    }
    // Replaces the whole definition with a plain filled polygon without a boundary, so whatever
    // the constructor or put_Definition stored is lost. The three channels are written into the
    // text now; changing the colour object later does not reach the definition, although get_Color
    // returns that same object.
    HRESULT putref_Color(IColor* color) override {
        if (!color)
            return E_INVALIDARG;
        long r = 0, g = 0, b = 0;
        color->get_Red(&r);
        color->get_Green(&g);
        color->get_Blue(&b);
        // The fixed text takes 55 characters. Three longs of 20 characters each bring it to 115,
        // so the buffer is large enough even for the extreme values of a 64-bit long.
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "<SIMPLEPOLYGONSYMBOL fillcolor=\"%ld,%ld,%ld\" boundary=\"false\" />", r, g,
                      b);
        m_element = buf;
        m_color = color;
        return S_OK;
    }
    HRESULT get_Color(IColor** color) override { return putRef(color, m_color.get()); }
    HRESULT Clone(IClone** copy) override {
        if (!copy)
            return E_POINTER;
        auto* s = new Symbol(m_element.c_str());
        // The colour object is shared with the copy, while the definition text is the copy's own.
        s->m_color = m_color;
        *copy = s;
        return S_OK;
    }

  private:
    std::string m_element;
    CComPtr<IColor> m_color;
};

// Works in one of two modes. With m_simple false it returns the fixed element text it was made
// with. With m_simple true it offers ISimpleRenderer, takes a symbol and builds its definition
// from that.
class Renderer : public ISimpleRenderer, public WincomObject {
  public:
    explicit Renderer(const std::string& element) : m_element(element) {}
    WINCOM_UNKNOWN(ISimpleRenderer)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IFeatureRenderer)
            return static_cast<IFeatureRenderer*>(this);
        if (iid == IID_ISimpleRenderer && m_simple)
            return static_cast<ISimpleRenderer*>(this);
        return nullptr;
    }
    HRESULT get_Definition(BSTR* element) override {
        // The text is put together at each call from the symbol's current definition, so a change
        // made to the symbol after putref_Symbol still shows. Without a symbol the renderer
        // element is empty.
        if (m_simple)
            return putBstr(element,
                           "<SIMPLERENDERER>" + definitionOf(m_symbol.get()) + "</SIMPLERENDERER>");
        return putBstr(element, m_element);
    }
    HRESULT putref_Symbol(ISymbol* symbol) override {
        m_symbol = symbol;
        return S_OK;
    }
    HRESULT get_Symbol(ISymbol** symbol) override { return putRef(symbol, m_symbol.get()); }

    bool m_simple = false;

  private:
    std::string m_element;
    CComPtr<ISymbol> m_symbol;
};

// ---------------------------------------------------------------- filters

class Filter : public ISpatialFilter, public IClone, public WincomObject {
  public:
    // One class serves for both the attribute filter and the spatial filter. The flag is fixed at
    // creation, decides whether ISpatialFilter is answered, and is tested again in filterParts
    // before the geometry is used.
    explicit Filter(bool spatial) : m_spatial(spatial) {}
    WINCOM_UNKNOWN(ISpatialFilter)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IQueryFilter)
            return static_cast<IQueryFilter*>(this);
        if (iid == IID_ISpatialFilter && m_spatial)
            return static_cast<ISpatialFilter*>(this);
        if (iid == IID_IClone)
            return static_cast<IClone*>(this);
        return nullptr;
    }
    HRESULT get_WhereClause(BSTR* where) override { return putBstr(where, m_where); }
    HRESULT put_WhereClause(BSTR where) override {
        m_where = utf8(where);
        return S_OK;
    }
    HRESULT get_SubFields(BSTR* fields) override { return putBstr(fields, m_subFields); }
    HRESULT put_SubFields(BSTR fields) override {
        m_subFields = utf8(fields);
        return S_OK;
    }
    // The field name is ignored: the filter has one output reference, whichever field is named
    // when it is set or read.
    HRESULT putref_OutputSpatialReference(BSTR, ISpatialReference* reference) override {
        m_output = reference;
        return S_OK;
    }
    HRESULT get_OutputSpatialReference(BSTR, ISpatialReference** reference) override {
        return putRef(reference, m_output.get());
    }
    HRESULT putref_Geometry(IGeometry* geometry) override {
        m_geometry = geometry;
        return S_OK;
    }
    HRESULT get_Geometry(IGeometry** geometry) override {
        return putRef(geometry, m_geometry.get());
    }
    HRESULT put_SpatialRel(long relation) override {
        m_relation = relation;
        return S_OK;
    }
    HRESULT get_SpatialRel(long* relation) override {
        if (!relation)
            return E_POINTER;
        *relation = m_relation;
        return S_OK;
    }
    HRESULT put_GeometryField(BSTR field) override {
        m_geometryField = utf8(field);
        return S_OK;
    }
    HRESULT get_GeometryField(BSTR* field) override { return putBstr(field, m_geometryField); }
    HRESULT put_SearchOrder(long order) override {
        m_searchOrder = order;
        return S_OK;
    }
    HRESULT get_SearchOrder(long* order) override {
        if (!order)
            return E_POINTER;
        *order = m_searchOrder;
        return S_OK;
    }
    // Text and numbers are copied, but the geometry and the output reference are shared objects.
    // Setting another geometry on the copy leaves this filter alone, while editing the shared
    // geometry itself shows in both.
    HRESULT Clone(IClone** copy) override {
        if (!copy)
            return E_POINTER;
        auto* f = new Filter(m_spatial);
        f->m_where = m_where;
        f->m_subFields = m_subFields;
        f->m_output = m_output;
        f->m_geometry = m_geometry;
        f->m_relation = m_relation;
        f->m_geometryField = m_geometryField;
        f->m_searchOrder = m_searchOrder;
        *copy = f;
        return S_OK;
    }

    bool m_spatial;
    std::string m_where, m_subFields, m_geometryField;
    CComPtr<ISpatialReference> m_output;
    CComPtr<IGeometry> m_geometry;
    // Stored as the caller gives it, without a test; filterParts reduces it to the two values it
    // passes on.
    long m_relation = 1;
    long m_searchOrder = 0;
};

// ---------------------------------------------------------------- images

class ImageType : public IImageType, public WincomObject {
  public:
    WINCOM_UNKNOWN(IImageType)
    void* findInterface(REFIID iid) override {
        return iid == IID_IImageType ? static_cast<IImageType*>(this) : nullptr;
    }
    HRESULT put_Format(long format) override {
        m_format = format;
        return S_OK;
    }
    HRESULT get_Format(long* format) override {
        if (!format)
            return E_POINTER;
        *format = m_format;
        return S_OK;
    }
    // The return type is accepted so that callers can set it, but it is not stored and changes
    // nothing here.
    HRESULT put_ReturnType(long) override { return S_OK; }

  private:
    long m_format = 1;
};

class ImageDisplay : public IImageDisplay, public WincomObject {
  public:
    WINCOM_UNKNOWN(IImageDisplay)
    void* findInterface(REFIID iid) override {
        return iid == IID_IImageDisplay ? static_cast<IImageDisplay*>(this) : nullptr;
    }
    HRESULT put_Height(long v) override {
        m_height = v;
        return S_OK;
    }
    HRESULT put_Width(long v) override {
        m_width = v;
        return S_OK;
    }
    HRESULT put_DeviceResolution(double v) override {
        m_dpi = v;
        return S_OK;
    }
    HRESULT get_Height(long* v) override {
        if (!v)
            return E_POINTER;
        *v = m_height;
        return S_OK;
    }
    HRESULT get_Width(long* v) override {
        if (!v)
            return E_POINTER;
        *v = m_width;
        return S_OK;
    }
    HRESULT get_DeviceResolution(double* v) override {
        if (!v)
            return E_POINTER;
        *v = m_dpi;
        return S_OK;
    }

  private:
    // The size stays 0 until the caller sets it, and no value is checked here, so users of the
    // object must test the range themselves.
    long m_height = 0, m_width = 0;
    double m_dpi = 96;
};

class ImageDescription : public IImageDescription, public WincomObject {
  public:
    WINCOM_UNKNOWN(IImageDescription)
    void* findInterface(REFIID iid) override {
        return iid == IID_IImageDescription ? static_cast<IImageDescription*>(this) : nullptr;
    }
    HRESULT putref_Type(IImageType* t) override {
        m_type = t;
        return S_OK;
    }
    HRESULT get_Type(IImageType** t) override { return putRef(t, m_type.get()); }
    HRESULT putref_Display(IImageDisplay* d) override {
        m_display = d;
        return S_OK;
    }
    HRESULT get_Display(IImageDisplay** d) override { return putRef(d, m_display.get()); }

  private:
    CComPtr<IImageType> m_type;
    CComPtr<IImageDisplay> m_display;
};

// A map area given by an envelope. It answers to IMapArea as well, so it can stand wherever an
// area is expected. The envelope is held by reference, not copied. centerAndScale returns false
// for this kind of area.
class MapExtent : public IMapExtent, public WincomObject {
  public:
    WINCOM_UNKNOWN(IMapExtent)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IMapExtent || iid == IID_IMapArea)
            return static_cast<IMapExtent*>(this);
        return nullptr;
    }
    HRESULT putref_Extent(IEnvelope* e) override {
        m_extent = e;
        return S_OK;
    }
    HRESULT get_Extent(IEnvelope** e) override { return putRef(e, m_extent.get()); }

  private:
    CComPtr<IEnvelope> m_extent;
};

// The other kind of map area, given by a centre point and a scale. The function centerAndScale
// recognises it by its class and reads the two public members directly, since the methods here
// only set them.
class CenterAndScale : public ICenterAndScale, public WincomObject {
  public:
    WINCOM_UNKNOWN(ICenterAndScale)
    void* findInterface(REFIID iid) override {
        if (iid == IID_ICenterAndScale || iid == IID_IMapArea)
            return static_cast<ICenterAndScale*>(this);
        return nullptr;
    }
    HRESULT putref_Center(IPoint* p) override {
        center = p;
        return S_OK;
    }
    HRESULT put_MapScale(double s) override {
        scale = s;
        return S_OK;
    }
    CComPtr<IPoint> center;
    double scale = 0;
};

class Element : public IElement, public WincomObject {
  public:
    WINCOM_UNKNOWN(IElement)
    void* findInterface(REFIID iid) override {
        return iid == IID_IElement ? static_cast<IElement*>(this) : nullptr;
    }
    HRESULT put_Definition(BSTR object) override {
        m_object = utf8(object);
        return S_OK;
    }
    HRESULT get_Definition(BSTR* object) override { return putBstr(object, m_object); }

  private:
    std::string m_object;
};

// The creator for classes with a single path to IUnknown. For a class with several interface bases
// the cast would be ambiguous and would not compile, which is why such classes get creators of
// their own that first pick one interface.
template <class T> IUnknown* make() {
    return static_cast<IUnknown*>(new T);
}

} // namespace

// For an envelope the stored corners are returned as they are. For the other kinds the box is
// taken over the points in all parts. A shape without points, which includes the shape of a bag,
// gives four zeros, so a caller that must tell this from a real box at the origin has to test for
// emptiness first.
void Shape::bounds(double& x0, double& y0, double& x1, double& y1) const {
    if (kind == ovinGeometryEnvelope) {
        x0 = xmin, y0 = ymin, x1 = xmax, y1 = ymax;
        return;
    }
    // The box starts inside out, so the first point sets all four sides. The upper sides start at
    // minus max because numeric_limits min is the smallest positive double and would hide negative
    // coordinates.
    x0 = y0 = std::numeric_limits<double>::max();
    x1 = y1 = -std::numeric_limits<double>::max();
    for (const auto& p : parts)
        for (size_t i = 0; i + 1 < p.size(); i += 2) {
            x0 = std::min(x0, p[i]);
            x1 = std::max(x1, p[i]);
            y0 = std::min(y0, p[i + 1]);
            y1 = std::max(y1, p[i + 1]);
        }
    // Still inside out means that no point was seen.
    if (x0 > x1)
        x0 = y0 = x1 = y1 = 0;
}

// Makes the class that fits the shape's kind and returns it with one reference that the caller
// owns. The object is held under two pointers because Geometry, which has the data, and IGeometry,
// which is returned, are separate bases of it. A bag made this way starts without members, since a
// shape does not hold them.
IGeometry* makeGeometry(const Shape& shape, ISpatialReference* reference) {
    Geometry* g;
    IGeometry* out;
    if (shape.kind == ovinGeometryEnvelope) {
        auto* e = new EnvelopeImpl;
        g = e;
        out = e;
    } else if (shape.kind == ovinGeometryPoint) {
        auto* p = new PointImpl;
        g = p;
        out = p;
    } else {
        auto* p = new PolyImpl(shape.kind);
        g = p;
        out = p;
    }
    g->shape = shape;
    // Copying the shape overwrote the coordinates the constructor had set. A point shape without
    // parts gets 0, 0 again so that get_X and get_Y have something to read; its empty flag is left
    // as copied.
    if (shape.kind == ovinGeometryPoint && g->shape.parts.empty())
        g->shape.parts.assign(1, {0.0, 0.0});
    g->reference = reference;
    return out;
}

// Copies the data out of a geometry of this engine. Null or a foreign implementation gives false
// and leaves the output alone. For a bag the copy has only the kind, not the members, so callers
// such as filterParts have to walk the bag themselves.
bool shapeOf(IGeometry* geometry, Shape& shape) {
    auto* g = dynamic_cast<Geometry*>(geometry);
    if (!g)
        return false;
    shape = g->shape;
    return true;
}

ISymbol* makeSymbol(const std::string& element) {
    return new Symbol(element.c_str());
}

IFeatureRenderer* makeRenderer(const std::string& element) {
    return new Renderer(element);
}

// A null symbol gives an empty text, so callers such as the simple renderer need no test of their
// own.
std::string definitionOf(ISymbol* symbol) {
    CComBSTR text;
    if (symbol)
        symbol->get_Definition(&text);
    return utf8(text);
}

std::string definitionOf(IFeatureRenderer* renderer) {
    CComBSTR text;
    if (renderer)
        renderer->get_Definition(&text);
    return utf8(text);
}

// Stores a copy of the filter beside the ids, so later changes to the original filter have no
// effect on it. An id set of another class is quietly left without one.
void attachFilter(IFIDSet* ids, const FilterParts& parts) {
    if (auto* set = dynamic_cast<LongArray*>(ids)) {
        set->parts = parts;
        set->hasParts = true;
    }
}

// False means that the ids have no known filter, and parts is then untouched; the caller must go
// by the ids alone.
bool filterOfIds(IFIDSet* ids, FilterParts& parts) {
    auto* set = dynamic_cast<LongArray*>(ids);
    if (!set || !set->hasParts)
        return false;
    parts = set->parts;
    return true;
}

// Unpacks a filter object of this engine into plain values; a null or foreign filter gives false.
// Bag members are appended to parts.members without clearing it, so the caller should pass a fresh
// FilterParts.
bool filterParts(IQueryFilter* filter, FilterParts& parts) {
    auto* f = dynamic_cast<Filter*>(filter);
    if (!f)
        return false;
    parts.where = f->m_where;
    parts.subFields = f->m_subFields;
    // Both conditions are needed: a spatial filter whose geometry was never set selects by
    // attributes only.
    parts.spatial = f->m_spatial && f->m_geometry;
    // Only two relations are passed on: 2 stays 2, and each other value, such as 5 or 0, becomes
    // 1.
    parts.relation = f->m_relation == 2 ? 2 : 1;
    parts.searchOrder = f->m_searchOrder;
    if (parts.spatial) {
        shapeOf(f->m_geometry, parts.geometry);
        f->m_geometry->get_SpatialReference(&parts.geometryReference);
        if (parts.geometry.kind == ovinGeometryBag) {
            // A bag's members, nested bags flattened.
            std::vector<CComPtr<IGeometry>> pending{f->m_geometry};
            // Walks nested bags with an explicit stack instead of recursion. A bag is replaced by
            // its members, and a geometry of another kind is added to the result.
            while (!pending.empty()) {
                CComPtr<IGeometry> g = pending.back();
                pending.pop_back();
                CComPtr<IGeometryCollection> bag;
                Shape shape;
                long kind = 0;
                g->get_GeometryType(&kind);
                if (kind == ovinGeometryBag &&
                    SUCCEEDED(g->QueryInterface(IID_IGeometryCollection,
                                                reinterpret_cast<void**>(&bag)))) {
                    long n = 0;
                    bag->get_GeometryCount(&n);
                    // Pushed last to first, so that the first member is on top and is taken next,
                    // which keeps the original order. A bag with A, an inner bag of B and C, and
                    // then D comes out as A, B, C, D.
                    for (long i = n; i-- > 0;) {
                        CComPtr<IGeometry> m;
                        if (SUCCEEDED(bag->get_Geometry(i, &m)) && m)
                            pending.push_back(m);
                    }
                } else if (shapeOf(g, shape)) {
                    parts.members.push_back(std::move(shape));
                }
            }
        }
    }
    parts.outputReference = f->m_output;
    return true;
}

namespace {
// The empty element text is never returned, because m_simple makes the definition come from the
// symbol.
IUnknown* makeSimpleRenderer() {
    auto* r = new Renderer("");
    r->m_simple = true;
    return static_cast<ISimpleRenderer*>(r);
}
// PolyImpl reaches IUnknown through several bases, so the cast goes through IGeometry to settle
// which one is meant. The three creators below do the same.
IUnknown* makePolyline() {
    return static_cast<IGeometry*>(new PolyImpl(ovinGeometryPolyline));
}
IUnknown* makePolygon() {
    return static_cast<IGeometry*>(new PolyImpl(ovinGeometryPolygon));
}
IUnknown* makeMultipoint() {
    return static_cast<IGeometry*>(new PolyImpl(ovinGeometryMultipoint));
}
IUnknown* makeBag() {
    return static_cast<IGeometry*>(new PolyImpl(ovinGeometryBag));
}
} // namespace

// Ties each class id to the function that makes its object, so it has to run before objects are
// created by class id. Each creator returns a new object with one reference for the caller.
void registerClasses() {
    WincomRegisterClass(CLSID_PropertySet, make<PropertySet>);
    WincomRegisterClass(CLSID_Array, make<Array>);
    WincomRegisterClass(CLSID_LongArray, [] {
        return static_cast<IUnknown*>(static_cast<ILongArray*>(new LongArray));
    });
    // An id set is the same class as the long array, so either id gives an object that answers to
    // both interfaces and can carry a filter.
    WincomRegisterClass(CLSID_FIDSet, [] {
        return static_cast<IUnknown*>(static_cast<ILongArray*>(new LongArray));
    });
    WincomRegisterClass(CLSID_RgbColor, [] {
        return static_cast<IUnknown*>(static_cast<IRgbColor*>(new RgbColor));
    });
    WincomRegisterClass(CLSID_SpatialReferenceEnvironment, make<SpatialReferenceFactory>);
    WincomRegisterClass(CLSID_Envelope, [] {
        return static_cast<IUnknown*>(static_cast<IEnvelope*>(new EnvelopeImpl));
    });
    WincomRegisterClass(CLSID_Point,
                        [] { return static_cast<IUnknown*>(static_cast<IPoint*>(new PointImpl)); });
    WincomRegisterClass(CLSID_Polyline, makePolyline);
    WincomRegisterClass(CLSID_Polygon, makePolygon);
    WincomRegisterClass(CLSID_Multipoint, makeMultipoint);
    WincomRegisterClass(CLSID_GeometryBag, makeBag);
    registerSymbolClasses();
    registerGraphicClasses();
    WincomRegisterClass(CLSID_SimpleRenderer, makeSimpleRenderer);
    // Both filter ids make the same class. The flag passed to the constructor is the only
    // difference, and with false a request for ISpatialFilter is refused.
    WincomRegisterClass(CLSID_QueryFilter, [] {
        return static_cast<IUnknown*>(static_cast<ISpatialFilter*>(new Filter(false)));
    });
    WincomRegisterClass(CLSID_SpatialFilter, [] {
        return static_cast<IUnknown*>(static_cast<ISpatialFilter*>(new Filter(true)));
    });
    WincomRegisterClass(CLSID_MapExtent, make<MapExtent>);
    WincomRegisterClass(CLSID_CenterAndScale, make<CenterAndScale>);
    WincomRegisterClass(CLSID_ImageType, make<ImageType>);
    WincomRegisterClass(CLSID_ImageDisplay, make<ImageDisplay>);
    WincomRegisterClass(CLSID_ImageDescription, make<ImageDescription>);
    WincomRegisterClass(CLSID_Element, make<Element>);
}

// Centre and scale of a map area, for the map server.
bool centerAndScale(IMapArea* area, double& x, double& y, double& scale,
                    CComPtr<ISpatialReference>& reference) {
    // Another kind of area, a null area or one without a centre returns false and leaves all
    // outputs as they were. The scale is passed on unchecked, so it is 0 when put_MapScale was not
    // called.
    auto* cs = dynamic_cast<CenterAndScale*>(area);
    if (!cs || !cs->center)
        return false;
    cs->center->get_X(&x);
    cs->center->get_Y(&y);
    cs->center->get_SpatialReference(&reference);
    scale = cs->scale;
    return true;
}

} // namespace vel
