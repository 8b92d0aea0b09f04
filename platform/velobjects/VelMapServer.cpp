// The map server and the objects of an open document: server information,
// layer informations, map and layer descriptions, maps, layers (feature
// and raster), their fields, definitions, renderers and transparency, and
// the page. Queries and exports live in VelQueries.cpp and VelExport.cpp.

#include "VelMapServer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "COruUString.h"
#include "CVxlLayer.h"
#include "IOruEnvelope.h"
#include "IOruFeatureClass.h"
#include "IOruField.h"
#include "OruObjectImpl.h"

namespace vel {

namespace {
// One pointer per thread: a controller set on one thread is not seen on another, where the value
// stays null until it is set there. The MapServer constructor reads it once through
// threadController, so it has to be set on the creating thread beforehand. It is a plain pointer
// and this variable holds no reference, so the caller keeps the controller alive.
thread_local IOruServerController* t_controller = nullptr;
}

} // namespace vel

void VelObjectsSetController(IOruServerController* controller) {
    vel::t_controller = controller;
}

namespace vel {

// Gives the time in nanoseconds, or -1 when the file cannot be examined. For example, 5 seconds
// and 20 nanoseconds become 5000000020. Open stores the value and Activate compares it for
// equality, so a file deleted after a normal open also counts as changed.
long long modificationTime(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return -1;
    return (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
}

IOruServerController* threadController() {
    return t_controller;
}

namespace {

// The corners may come in any order: x values 10 and 2 give xmin 2 and xmax 10. The caller owns
// the one reference that comes back.
IEnvelope* envelopeOf(double x0, double y0, double x1, double y1, ISpatialReference* r) {
    Shape s;
    s.kind = ovinGeometryEnvelope;
    s.xmin = std::min(x0, x1);
    s.xmax = std::max(x0, x1);
    s.ymin = std::min(y0, y1);
    s.ymax = std::max(y0, y1);
    s.empty = false;
    IGeometry* g = makeGeometry(s, r);
    IEnvelope* e = nullptr;
    g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(&e));
    // The envelope pointer from QueryInterface carries its own reference, so releasing the
    // geometry's first one leaves the caller as the single owner.
    g->Release();
    return e;
}

// Returns null when the color object cannot be created; otherwise the caller owns it. The array is
// read in the order red, green, blue.
IRgbColor* colorOf(const long rgb[3]) {
    IRgbColor* c = nullptr;
    AfCreateInstance(CLSID_RgbColor, nullptr, CLSCTX_ALL, IID_IRgbColor,
                     reinterpret_cast<void**>(&c));
    if (c) {
        c->put_Red(rgb[0]);
        c->put_Green(rgb[1]);
        c->put_Blue(rgb[2]);
    }
    return c;
}

// ---------------------------------------------------------------- fields

// A coded-value domain of a document's layer; its values take the type the
// engine's rows give a field of that type (whole numbers for integer
// fields, reals for real ones, texts otherwise).
class CodedValueDomain : public ICodedValueDomain, public WincomObject {
  public:
    CodedValueDomain(const DocDomain& domain, long fieldType)
        : m_domain(domain), m_fieldType(fieldType) {}
    WINCOM_UNKNOWN(ICodedValueDomain)
    void* findInterface(REFIID iid) override {
        return iid == IID_ICodedValueDomain ? static_cast<ICodedValueDomain*>(this) : nullptr;
    }
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_domain.name); }
    HRESULT get_CodeCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_domain.codes.size());
        return S_OK;
    }
    // The codes are kept as text and converted on each call. The tests on the field type rely on
    // the order of its constants: the integer types come lowest, the real types next, and the
    // object id lies above them and is therefore named on its own.
    HRESULT get_Value(long index, VARIANT* value) override {
        if (!value)
            return E_POINTER;
        if (index < 0 || size_t(index) >= m_domain.codes.size())
            return E_INVALIDARG;
        // Frees whatever the caller's variant held, so the caller must have initialised it. When
        // the conversion below fails, the variant is left empty.
        VariantClear(value);
        const std::string& text = m_domain.codes[size_t(index)].first;
        char* end = nullptr;
        if (m_fieldType <= ovinFieldTypeInteger || m_fieldType == ovinFieldTypeOID) {
            long v = std::strtol(text.c_str(), &end, 10);
            // An end pointer still at the start means no digits were found, and a character left
            // at the end means trailing text. So "12" is accepted, while "", "12a" and "1.5" are
            // refused.
            if (end == text.c_str() || *end)
                return fail(E_FAIL, "A code of the domain is not a whole number.");
            value->vt = VT_I4;
            value->lVal = int32_t(v);
        } else if (m_fieldType <= ovinFieldTypeDouble) {
            double v = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end)
                return fail(E_FAIL, "A code of the domain is not a number.");
            value->vt = VT_R8;
            value->dblVal = v;
        } else {
            value->vt = VT_BSTR;
            value->bstrVal = bstr(text);
        }
        return S_OK;
    }
    // Gives the second half of the pair, the readable text; the first half is the code that
    // get_Value converts. The same index therefore addresses a code and its name.
    HRESULT get_CodeName(long index, BSTR* name) override {
        if (index < 0 || size_t(index) >= m_domain.codes.size())
            return E_INVALIDARG;
        return putBstr(name, m_domain.codes[size_t(index)].second);
    }

  private:
    // A copy, so the domain object needs no hold on the document, unlike the layer and map objects
    // below.
    DocDomain m_domain;
    // Decides the variant type that get_Value produces; the stored codes themselves are untyped
    // text.
    long m_fieldType;
};

// A self-contained field description: name, type and sizes are copied in at construction, and the
// three interfaces answer from the same members. The domain is the one part added later, through
// setDomain.
class Field : public IField, public IFieldInfo, public IField2, public WincomObject {
  public:
    Field(const std::string& name, long type, long length, long precision, long scale,
          const std::string& alias)
        : m_name(name), m_type(type), m_length(length), m_precision(precision), m_scale(scale),
          m_alias(alias) {}
    WINCOM_UNKNOWN(IField)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IField)
            return static_cast<IField*>(this);
        if (iid == IID_IFieldInfo)
            return static_cast<IFieldInfo*>(this);
        if (iid == IID_IField2)
            return static_cast<IField2*>(this);
        return nullptr;
    }
    // A field without a domain gives S_FALSE, which still passes SUCCEEDED, so callers must look
    // at the pointer or at the exact code.
    HRESULT get_Domain(IUnknown** domain) override {
        if (!domain)
            return E_POINTER;
        putRef(domain, m_domain.get());
        return m_domain ? S_OK : S_FALSE;
    }
    // Not part of an interface: makeField calls it before handing the field out. The smart pointer
    // takes its own reference, so the caller still has to release the one it holds.
    void setDomain(IUnknown* domain) { m_domain = domain; }
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_name); }
    HRESULT get_Type(long* t) override { return get(t, m_type); }
    HRESULT get_Length(long* v) override { return get(v, m_length); }
    HRESULT get_Precision(long* v) override { return get(v, m_precision); }
    HRESULT get_Scale(long* v) override { return get(v, m_scale); }
    HRESULT get_Alias(BSTR* alias) override { return putBstr(alias, m_alias); }
    HRESULT get_Visible(VARIANT_BOOL* v) override {
        if (!v)
            return E_POINTER;
        *v = VARIANT_TRUE;
        return S_OK;
    }

  private:
    static HRESULT get(long* out, long v) {
        if (!out)
            return E_POINTER;
        *out = v;
        return S_OK;
    }
    std::string m_name;
    long m_type, m_length, m_precision, m_scale;
    std::string m_alias;
    CComPtr<IUnknown> m_domain;
};

} // namespace
// Compares byte by byte without regard to case. The size test comes first because std::equal with
// three iterators would otherwise read past the end of a shorter b. The casts to unsigned char are
// needed because tolower is undefined for negative values, which the bytes of UTF-8 text can be
// where char is signed.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Maps the data engine's type codes to those of the interfaces. The three text types fall together
// into the string type, so the distinction between them is lost here. A type not listed becomes 9.
long engineFieldType(int32_t type) {
    switch (type) {
    case IOruField::TYPE_SMALLINT:
        return ovinFieldTypeSmallInteger;
    case IOruField::TYPE_INTEGER:
        return ovinFieldTypeInteger;
    case IOruField::TYPE_FLOAT:
        return ovinFieldTypeSingle;
    case IOruField::TYPE_DOUBLE:
        return ovinFieldTypeDouble;
    case IOruField::TYPE_TEXT:
    case IOruField::TYPE_LONGTEXT:
    case IOruField::TYPE_LONGUNICODETEXT:
        return ovinFieldTypeString;
    case IOruField::TYPE_DATE:
        return ovinFieldTypeDate;
    case IOruField::TYPE_ROWID:
        return ovinFieldTypeOID;
    case IOruField::TYPE_SHAPE:
        return ovinFieldTypeGeometry;
    case IOruField::TYPE_BLOB:
        return ovinFieldTypeBlob;
    default:
        return 9;
    }
}

// Creates the domain object for a field, or returns null when there is none; the caller owns the
// result. A domain of the given subtype goes before one of the whole layer. With subtype code 2,
// an entry for 2 and "KIND" wins over a layer domain on "kind"; with a null code, or no entry for
// that subtype, the layer domain is used. Within each list the first match counts.
IUnknown* domainOf(const DocLayer* layer, const std::string& field, long fieldType,
                   const long* subtypeCode) {
    if (!layer)
        return nullptr;
    if (subtypeCode)
        for (const auto& d : layer->subtypeDomains)
            if (d.first == *subtypeCode && sameText(d.second.field, field))
                return static_cast<ICodedValueDomain*>(new CodedValueDomain(d.second, fieldType));
    for (const DocDomain& d : layer->domains)
        if (sameText(d.field, field))
            return static_cast<ICodedValueDomain*>(new CodedValueDomain(d, fieldType));
    return nullptr;
}

// Translates one engine field; the caller owns the result and f stays the caller's. The layer may
// be null, in which case the field gets neither an alias from the document nor a domain.
IField* makeField(IOruField* f, const DocLayer* layer) {
    const std::string name = f->getName().toUTF8();
    long type = engineFieldType(f->getType());
    long size = long(f->getSize());
    long precision = long(f->getPrecision());
    // Numbers carry their digits as length and precision and their decimals
    // as scale. The alias is the data's own or the one the document gives.
    bool numeric = type <= ovinFieldTypeDouble;
    std::string alias = f->getAlias().toUTF8();
    // The document's alias is used where the data has none. The loop does not stop at a match, so
    // the last of several entries for the same name takes effect.
    if (alias.empty() && layer)
        for (const auto& a : layer->aliases)
            if (sameText(a.first, name))
                alias = a.second;
    // A real field of size 38 and precision 8 becomes length 38, precision 38 and scale 8. A text
    // field of size 50 keeps length 50 and its own precision, with scale 0.
    auto* field =
        new Field(name, type, size, numeric ? size : precision, numeric ? precision : 0, alias);
    CComPtr<IUnknown> domain;
    // Attach takes over the reference that domainOf created, and it is released at the end of this
    // function once the field holds its own. The null subtype code limits the search to the
    // domains of the whole layer.
    domain.Attach(domainOf(layer, name, type, nullptr));
    field->setDomain(domain);
    return field;
}

// The list stays empty when the layer has no engine layer or no feature class, so callers cannot
// count on the id and shape entries being there. Otherwise data with a row id, a NAME column and a
// shape gives #ID#, NAME, #SHAPE#.
void layerFieldList(DocLayer& layer, std::vector<CComPtr<IField>>& out) {
    out.clear();
    if (!layer.layer)
        return;
    TOruRef<IOruFeatureClass> fc(layer.layer->getOruFeatureClass());
    if (!fc)
        return;
    // The object id first, then the attribute fields, the shape last.
    out.emplace_back();
    // Attach adopts the new object's first reference; plain assignment would add a second one that
    // nobody releases.
    out.back().Attach(new Field("#ID#", ovinFieldTypeOID, 4, 0, 0, ""));
    for (int i = 0; i < fc->getFieldCount(); ++i) {
        TOruRef<IOruField> f(fc->getField(i));
        // The data's own row id and shape columns are left out because #ID# and #SHAPE# already
        // represent them; without this test they would be listed twice.
        if (!f || f->getType() == IOruField::TYPE_ROWID || f->getType() == IOruField::TYPE_SHAPE)
            continue;
        out.emplace_back();
        out.back().Attach(makeField(f.get(), &layer));
    }
    out.emplace_back();
    out.back().Attach(makeShapeField());
}

IField* makeShapeField() {
    return new Field("#SHAPE#", ovinFieldTypeGeometry, 0, 0, 0, "");
}

// The null geometry type covers a layer without an engine layer or feature class as well as a
// feature type that is not point, line or area. Callers cannot tell these cases apart from the
// result.
long layerShapeType(DocLayer& layer) {
    if (!layer.layer)
        return ovinGeometryNull;
    TOruRef<IOruFeatureClass> fc(layer.layer->getOruFeatureClass());
    if (!fc)
        return ovinGeometryNull;
    switch (fc->getFeatureType()) {
    case ORU_FEATURE_POINT:
        return ovinGeometryPoint;
    case ORU_FEATURE_LINE:
        return ovinGeometryPolyline;
    case ORU_FEATURE_AREA:
        return ovinGeometryPolygon;
    default:
        return ovinGeometryNull;
    }
}

// Fills e as minimum x, minimum y, maximum x, maximum y, and leaves it untouched when it returns
// false. The engine gives a corner and a size, so the maxima are sums: a minimum x of 100 and a
// width of 50 give 150.
bool layerExtent(DocLayer& layer, double e[4]) {
    if (!layer.layer)
        return false;
    TOruRef<IOruFeatureClass> fc(layer.layer->getOruFeatureClass());
    // A missing feature class becomes a missing envelope here, so the single test below covers
    // both.
    TOruRef<IOruEnvelope> env(fc ? fc->getExtent() : nullptr);
    if (!env)
        return false;
    e[0] = env->getMinX();
    e[1] = env->getMinY();
    e[2] = env->getMinX() + env->getWidth();
    e[3] = env->getMinY() + env->getHeight();
    return true;
}

namespace {

// ---------------------------------------------------------------- layer informations

class LayerInfo : public ILayerInfo, public WincomObject {
  public:
    // The frame and layer are plain pointers into the document. The shared pointer to the document
    // keeps them valid, even after the server has shut down. The layer pointer refers to an
    // element of the frame's layers, so that container must not be rearranged while such objects
    // exist.
    LayerInfo(std::shared_ptr<Document> doc, DocFrame* frame, DocLayer* layer)
        : m_doc(std::move(doc)), m_frame(frame), m_layer(layer) {}
    WINCOM_UNKNOWN(ILayerInfo)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILayerInfo ? static_cast<ILayerInfo*>(this) : nullptr;
    }
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_layer->name); }
    HRESULT get_ID(long* id) override {
        if (!id)
            return E_POINTER;
        *id = m_layer->id;
        return S_OK;
    }
    HRESULT get_Type(BSTR* type) override {
        // The order of the tests matters: the catalog flag is looked at before the image type, so
        // an image layer that is a catalog is named as a catalog. A type that matches none of the
        // tests is called a graphics layer.
        const char* t = m_layer->type == "featureclass" ? "Feature Layer"
                        : m_layer->catalog              ? "Raster Catalog Layer"
                        : m_layer->type == "image"      ? "Raster Layer"
                                                        : "Graphics Layer";
        return putBstr(type, t);
    }
    // Goes by the presence of an engine layer, not by the type text that get_Type uses. A feature
    // class layer without an engine layer is therefore still named "Feature Layer" there but
    // answers false here.
    HRESULT get_IsFeatureLayer(VARIANT_BOOL* f) override {
        if (!f)
            return E_POINTER;
        *f = m_layer->layer ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // A layer without a known extent gives null and S_FALSE, so callers have to check the pointer
    // before using it.
    HRESULT get_Extent(IEnvelope** extent) override {
        if (!extent)
            return E_POINTER;
        *extent = nullptr;
        double e[4];
        if (!layerExtent(*m_layer, e))
            return S_FALSE;
        *extent = envelopeOf(e[0], e[1], e[2], e[3], m_frame->reference);
        return S_OK;
    }
    HRESULT get_MinScale(double* s) override {
        if (!s)
            return E_POINTER;
        *s = m_layer->minScale;
        return S_OK;
    }
    HRESULT get_MaxScale(double* s) override {
        if (!s)
            return E_POINTER;
        *s = m_layer->maxScale;
        return S_OK;
    }
    // No parent is reported for any layer: the id is -1 and the result S_FALSE.
    HRESULT get_ParentLayerID(long* id) override {
        if (!id)
            return E_POINTER;
        *id = -1;
        return S_FALSE;
    }

  private:
    std::shared_ptr<Document> m_doc;
    DocFrame* m_frame;
    DocLayer* m_layer;
};

class LayerInfos : public ILayerInfos, public WincomObject {
  public:
    LayerInfos(std::shared_ptr<Document> doc, DocFrame* frame)
        : m_doc(std::move(doc)), m_frame(frame) {}
    WINCOM_UNKNOWN(ILayerInfos)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILayerInfos ? static_cast<ILayerInfos*>(this) : nullptr;
    }
    HRESULT get_Count(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_frame->layers.size());
        return S_OK;
    }
    // The index is the layer's position in the frame. Each call makes a new object, so two calls
    // with the same index return different pointers to the same layer's data.
    HRESULT get_Element(long index, ILayerInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index < 0 || size_t(index) >= m_frame->layers.size())
            return E_INVALIDARG;
        *info = new LayerInfo(m_doc, m_frame, &m_frame->layers[size_t(index)]);
        return S_OK;
    }

  private:
    std::shared_ptr<Document> m_doc;
    DocFrame* m_frame;
};

// ---------------------------------------------------------------- descriptions

class LayerDescriptions : public ILayerDescriptions, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILayerDescriptions)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILayerDescriptions ? static_cast<ILayerDescriptions*>(this) : nullptr;
    }
    HRESULT get_Count(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(items.size());
        return S_OK;
    }
    HRESULT get_Element(long index, ILayerDescription** d) override {
        if (!d)
            return E_POINTER;
        *d = nullptr;
        if (index < 0 || size_t(index) >= items.size())
            return E_INVALIDARG;
        return putRef(d, static_cast<ILayerDescription*>(items[size_t(index)].get()));
    }
    // Filled by newMapDescription in the order of the frame's layers, so an index here means the
    // same layer as the same index in LayerInfos.
    std::vector<CComPtr<LayerDescriptionImpl>> items;
};

// A view onto a frame of the document. Apart from its list of surrounds it keeps no state of its
// own: the extent it reads and writes lives in the frame and is shared by all Map objects of that
// frame.
class Map : public IMap, public IActiveView, public WincomObject {
  public:
    Map(std::shared_ptr<Document> doc, DocFrame* frame) : m_doc(std::move(doc)), m_frame(frame) {}
    WINCOM_UNKNOWN(IMap)
    void* findInterface(REFIID iid) override {
        if (iid == IID_IActiveView)
            return static_cast<IActiveView*>(this);
        return iid == IID_IMap ? static_cast<IMap*>(this) : nullptr;
    }
    HRESULT get_ScreenDisplay(IScreenDisplay** display) override {
        if (!display)
            return E_POINTER;
        *display = newScreenDisplay(m_doc, m_frame);
        return S_OK;
    }
    // The view's extent: the frame's own until a request sets another.
    HRESULT get_Extent(IEnvelope** extent) override {
        if (!extent)
            return E_POINTER;
        DocDisplay& d = m_frame->display;
        Shape s;
        s.kind = ovinGeometryEnvelope;
        const double* e = d.hasViewExtent ? d.viewExtent : m_frame->extent;
        s.xmin = e[0], s.ymin = e[1], s.xmax = e[2], s.ymax = e[3];
        s.empty = false;
        CComPtr<IGeometry> g;
        g.Attach(makeGeometry(s, m_frame->reference));
        return g ? g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(extent))
                 : E_OUTOFMEMORY;
    }
    HRESULT put_Extent(IEnvelope* extent) override {
        if (!extent)
            return E_INVALIDARG;
        DocDisplay& d = m_frame->display;
        // The extent goes into the frame's display state, not into this object. It outlasts this
        // Map and shows up in other Map objects made for the same frame, for as long as the
        // document lives.
        extent->QueryCoords(&d.viewExtent[0], &d.viewExtent[1], &d.viewExtent[2], &d.viewExtent[3]);
        d.hasViewExtent = true;
        return S_OK;
    }
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_frame->name); }
    HRESULT get_SpatialReference(ISpatialReference** r) override {
        return putRef(r, m_frame->reference.get());
    }
    // Makes a legend, the one kind of surround supported, when the id's value is the text form of
    // the legend's class id. The second argument is ignored.
    HRESULT CreateMapSurround(IUID* id, IUnknown*, IMapSurround** surround) override {
        if (!surround)
            return E_POINTER;
        *surround = nullptr;
        VARIANT value;
        VariantInit(&value);
        if (!id || FAILED(id->get_Value(&value)) || value.vt != VT_BSTR) {
            // The variant may hold something even when its type is not the wanted one, so it is
            // cleared on this way out too.
            VariantClear(&value);
            return E_INVALIDARG;
        }
        IID wanted{};
        const bool known = SUCCEEDED(IIDFromString(value.bstrVal, &wanted)) &&
                           std::memcmp(&wanted, &CLSID_Legend, sizeof wanted) == 0;
        // Clearing frees the string that IIDFromString reads, so this has to come after the
        // comparison.
        VariantClear(&value);
        if (!known)
            return fail(E_INVALIDARG, "The map makes no surround of that class.");
        CComPtr<IUnknown> made;
        // The legend is given the number of layers in the frame at this moment.
        made.Attach(newLegendSurround(long(m_frame->layers.size())));
        CComPtr<IMapSurround> s;
        made->QueryInterface(IID_IMapSurround, reinterpret_cast<void**>(&s));
        // The list keeps one reference so that DeleteMapSurround can find the surround later,
        // while Detach hands the other to the caller.
        m_surrounds.push_back(s);
        *surround = s.Detach();
        return S_OK;
    }
    HRESULT get_LayerCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(m_frame->layers.size());
        return S_OK;
    }
    // The number passed last stands where MapServer::get_Layer passes its record limit, so the
    // limit set by put_MaxRecordCount does not apply to layers fetched through the map.
    HRESULT get_Layer(long index, ILayer** layer) override {
        if (!layer)
            return E_POINTER;
        *layer = nullptr;
        if (index < 0 || size_t(index) >= m_frame->layers.size())
            return E_INVALIDARG;
        *layer = newLayerObject(m_doc, m_frame, &m_frame->layers[size_t(index)], 10000000);
        return S_OK;
    }
    // Finds the surround by pointer identity, so the caller must pass the pointer it got from
    // CreateMapSurround. Erasing drops the map's reference alone; the caller's own stays valid
    // until released.
    HRESULT DeleteMapSurround(IMapSurround* surround) override {
        for (auto it = m_surrounds.begin(); it != m_surrounds.end(); ++it)
            if (it->get() == surround) {
                m_surrounds.erase(it);
                return S_OK;
            }
        return E_INVALIDARG;
    }

  private:
    std::shared_ptr<Document> m_doc;
    DocFrame* m_frame;
    std::vector<CComPtr<IMapSurround>> m_surrounds;
};

// Describes the map as the document gives it. Its extent is the frame's own, so it does not follow
// an extent set through Map::put_Extent.
class ServerInfo : public IVurEveredInfo, public WincomObject {
  public:
    ServerInfo(std::shared_ptr<Document> doc, DocFrame* frame)
        : m_doc(std::move(doc)), m_frame(frame) {}
    WINCOM_UNKNOWN(IVurEveredInfo)
    void* findInterface(REFIID iid) override {
        return iid == IID_IVurEveredInfo ? static_cast<IVurEveredInfo*>(this) : nullptr;
    }
    HRESULT get_Name(BSTR* name) override { return putBstr(name, m_frame->name); }
    // Builds a new description on each call, so a client can change what it gets without affecting
    // the document or other clients.
    HRESULT get_DefaultMapDescription(IMapDescription** d) override {
        if (!d)
            return E_POINTER;
        *d = newMapDescription(m_doc, m_frame);
        return *d ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_Extent(IEnvelope** extent) override {
        if (!extent)
            return E_POINTER;
        *extent = envelopeOf(m_frame->extent[0], m_frame->extent[1], m_frame->extent[2],
                             m_frame->extent[3], m_frame->reference);
        return S_OK;
    }
    HRESULT get_MapUnits(long* units) override {
        if (!units)
            return E_POINTER;
        *units = m_frame->units;
        return S_OK;
    }
    HRESULT get_LayerInfos(ILayerInfos** infos) override {
        if (!infos)
            return E_POINTER;
        *infos = new LayerInfos(m_doc, m_frame);
        return S_OK;
    }
    HRESULT get_BackgroundColor(IColor** color) override {
        if (!color)
            return E_POINTER;
        *color = nullptr;
        // A frame without a background gives S_FALSE and a null color, which passes SUCCEEDED.
        if (!m_frame->hasBackground)
            return S_FALSE;
        *color = colorOf(m_frame->background);
        return S_OK;
    }

  private:
    std::shared_ptr<Document> m_doc;
    DocFrame* m_frame;
};

} // namespace

// ---------------------------------------------------------------- layer description

void* LayerDescriptionImpl::findInterface(REFIID iid) {
    if (iid == IID_ILayerDescription)
        return static_cast<ILayerDescription*>(this);
    return nullptr;
}
HRESULT LayerDescriptionImpl::get_ID(long* v) {
    if (!v)
        return E_POINTER;
    *v = id;
    return S_OK;
}
HRESULT LayerDescriptionImpl::get_Visible(VARIANT_BOOL* v) {
    if (!v)
        return E_POINTER;
    *v = visible ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
HRESULT LayerDescriptionImpl::put_Visible(VARIANT_BOOL v) {
    // Any nonzero value counts as true, so both 1 and VARIANT_TRUE, which is -1, switch the layer
    // on.
    visible = v != 0;
    return S_OK;
}
HRESULT LayerDescriptionImpl::putref_SelectionFeatures(IFIDSet* f) {
    selection = f;
    return S_OK;
}
HRESULT LayerDescriptionImpl::put_ShowSelectionSymbol(VARIANT_BOOL v) {
    showSelectionSymbol = v != 0;
    return S_OK;
}
HRESULT LayerDescriptionImpl::putref_SelectionSymbol(ISymbol* s) {
    selectionSymbol = s;
    return S_OK;
}
HRESULT LayerDescriptionImpl::put_SelectionBufferDistance(double d) {
    bufferDistance = d;
    return S_OK;
}
HRESULT LayerDescriptionImpl::put_DrawSelectionBuffer(VARIANT_BOOL v) {
    drawBuffer = v != 0;
    return S_OK;
}

// ---------------------------------------------------------------- map description

void* MapDescriptionImpl::findInterface(REFIID iid) {
    // IMapDescription2 extends IMapDescription, so one pointer serves both ids. The result travels
    // as void*, which means the cast here must name exactly the interface asked for.
    if (iid == IID_IMapDescription || iid == IID_IMapDescription2)
        return static_cast<IMapDescription2*>(this);
    if (iid == IID_IMapDescriptorAdmin)
        return static_cast<IMapDescriptorAdmin*>(this);
    return nullptr;
}
HRESULT MapDescriptionImpl::get_Name(BSTR* name) {
    return putBstr(name, frame->name);
}
HRESULT MapDescriptionImpl::get_SpatialReference(ISpatialReference** r) {
    return putRef(r, reference.get());
}
// Changes this description alone; the frame keeps its own reference system. Null is accepted here,
// unlike for the layer descriptions and the map area.
HRESULT MapDescriptionImpl::putref_SpatialReference(ISpatialReference* r) {
    reference = r;
    return S_OK;
}
HRESULT MapDescriptionImpl::get_LayerDescriptions(ILayerDescriptions** d) {
    return putRef(d, layers.get());
}
// Null is refused so that the list set up by newMapDescription can be replaced but not removed.
HRESULT MapDescriptionImpl::putref_LayerDescriptions(ILayerDescriptions* d) {
    if (!d)
        return E_INVALIDARG;
    layers = d;
    return S_OK;
}
HRESULT MapDescriptionImpl::get_MapArea(IMapArea** a) {
    return putRef(a, area.get());
}
// A null area is refused, yet the area can still be null from the start if newMapDescription could
// not create the extent object.
HRESULT MapDescriptionImpl::putref_MapArea(IMapArea* a) {
    if (!a)
        return E_INVALIDARG;
    area = a;
    return S_OK;
}
HRESULT MapDescriptionImpl::get_TransparentColor(IColor** c) {
    return putRef(c, transparent.get());
}
HRESULT MapDescriptionImpl::putref_TransparentColor(IColor* c) {
    transparent = c;
    return S_OK;
}
HRESULT MapDescriptionImpl::putref_BackgroundSymbol(ISymbol* s) {
    background = s;
    return S_OK;
}
// Elements are kept in the order they were added, and the same element added twice is listed
// twice.
HRESULT MapDescriptionImpl::AddElement(IElement* e) {
    if (!e)
        return E_INVALIDARG;
    elements.emplace_back(e);
    return S_OK;
}
HRESULT MapDescriptionImpl::ClearElements() {
    elements.clear();
    return S_OK;
}
HRESULT MapDescriptionImpl::putref_CustomGraphics(IGraphicElements* graphics) {
    customGraphics = graphics;
    return S_OK;
}
// Position and anchor are stored as given, without a check. The same surround may be added more
// than once, for instance at two places; ClearSurrounds removes all entries together.
HRESULT MapDescriptionImpl::AddSurround(IMapSurround* surround, long x, long y, long anchor) {
    if (!surround)
        return E_INVALIDARG;
    surrounds.push_back({surround, x, y, anchor});
    return S_OK;
}
HRESULT MapDescriptionImpl::ClearSurrounds() {
    surrounds.clear();
    return S_OK;
}

// Starts a description from the frame's values: reference system, layer visibility, full extent
// and transparent color. The document pointer is stored with the frame because the frame lives
// only as long as the document. The caller owns the result.
IMapDescription* newMapDescription(const std::shared_ptr<Document>& doc, DocFrame* frame) {
    auto* d = new MapDescriptionImpl;
    d->doc = doc;
    d->frame = frame;
    d->reference = frame->reference;
    auto* list = new LayerDescriptions;
    for (DocLayer& l : frame->layers) {
        auto* ld = new LayerDescriptionImpl;
        // Id and visibility are the two values taken from the document's layer; selection, symbol
        // and buffer settings keep their initial state until a client sets them.
        ld->id = l.id;
        ld->visible = l.visible;
        list->items.emplace_back();
        list->items.back().Attach(ld);
    }
    d->layers.Attach(list);
    IMapExtent* extent = nullptr;
    AfCreateInstance(CLSID_MapExtent, nullptr, CLSCTX_ALL, IID_IMapExtent,
                     reinterpret_cast<void**>(&extent));
    if (extent) {
        // This envelope reference ends with the block, so the extent object has to hold its own
        // after putref_Extent. The area then takes over the reference that AfCreateInstance
        // returned. If that creation failed, the block is skipped and the area stays null.
        CComPtr<IEnvelope> e;
        e.Attach(envelopeOf(frame->extent[0], frame->extent[1], frame->extent[2], frame->extent[3],
                            frame->reference));
        extent->putref_Extent(e);
        d->area.Attach(extent);
    }
    // Without a transparent color in the frame the member stays null, and get_TransparentColor
    // passes that null on.
    if (frame->hasTransparent)
        d->transparent.Attach(colorOf(frame->transparent));
    return static_cast<IMapDescription2*>(d);
}

// Gives access to the members behind the interface. The result is null when d is null or comes
// from another implementation, so callers must test it. No reference is added.
MapDescriptionImpl* asDescription(IMapDescription* d) {
    return dynamic_cast<MapDescriptionImpl*>(d);
}
LayerDescriptionImpl* asLayerDescription(ILayerDescription* d) {
    return dynamic_cast<LayerDescriptionImpl*>(d);
}

// ---------------------------------------------------------------- the map server

MapServer::MapServer() : m_controller(threadController()) {}
// Images are shut down here, while the members still exist, so a server released without a call to
// Shutdown gets the same step.
MapServer::~MapServer() {
    shutdownImages();
}

// Each cast picks the base whose function table belongs to the id. Since the result is void*, the
// compiler cannot catch a mismatch, and an interface added to the class can be reached by clients
// once it has a branch here.
void* MapServer::findInterface(REFIID iid) {
    if (iid == IID_IVurEvered)
        return static_cast<IVurEvered*>(this);
    if (iid == IID_IVurEveredInit)
        return static_cast<IVurEveredInit*>(this);
    if (iid == IID_IVurEveredInit2)
        return static_cast<IVurEveredInit2*>(this);
    if (iid == IID_IObjectConstruct)
        return static_cast<IObjectConstruct*>(this);
    if (iid == IID_IObjectActivate)
        return static_cast<IObjectActivate*>(this);
    if (iid == IID_IPqzServerStatus)
        return static_cast<IPqzServerStatus*>(this);
    if (iid == IID_IVurEveredObjects)
        return static_cast<IVurEveredObjects*>(this);
    if (iid == IID_IVurEveredLayout)
        return static_cast<IVurEveredLayout*>(this);
    return nullptr;
}

// Finds a map by its exact name; unlike sameText, case matters. The pointer belongs to the
// document, so objects that keep it must also keep m_doc. Null is returned without an open
// document, for a null name and for an unknown one.
DocFrame* MapServer::frame(BSTR name) {
    if (!m_doc || !name)
        return nullptr;
    std::string n = utf8(name);
    for (auto& f : m_doc->frames)
        if (f->name == n)
            return f.get();
    return nullptr;
}

// Reads into a local document and takes it over only on success, so after a failed Open the server
// still has no document and can try again. With a document open, Shutdown must come first.
HRESULT MapServer::Open(BSTR path) {
    if (m_doc)
        return fail(E_UNEXPECTED, "A map document is open already.");
    auto doc = std::make_shared<Document>();
    std::string error;
    // The refusal reason picks the error code. A failure that is neither the old format nor a
    // secured document is reported as file not found, whatever its cause; the text in error tells
    // more.
    if (!readDocument(utf8(path), m_controller, *doc, error))
        return fail(doc->refusal == Document::kOldFormat ? STG_E_OLDFORMAT
                    : doc->refusal == Document::kSecured ? HRESULT(1327)
                                                         : STG_E_FILENOTFOUND,
                    error.c_str());
    m_doc = doc;
    m_broken = false;
    m_path = utf8(path);
    // Activate compares the file with this stamp to notice a later change on disk.
    m_modified = modificationTime(m_path);
    return S_OK;
}

// get_Layer passes the limit on when it creates a layer object, so set it before fetching the
// layers it should apply to.
HRESULT MapServer::put_MaxRecordCount(long count) {
    m_maxRecords = count;
    return S_OK;
}
HRESULT MapServer::put_PhysicalOutputDirectory(BSTR path) {
    m_outputDirectory = utf8(path);
    return S_OK;
}
// Images are shut down before the document is let go. Resetting drops the server's share alone:
// maps, layers and descriptions already handed out hold their own and keep the document in memory.
// Afterwards Open is possible again.
HRESULT MapServer::Shutdown() {
    shutdownImages();
    m_doc.reset();
    return S_OK;
}
HRESULT MapServer::put_MaxImageHeight(long h) {
    m_maxHeight = h;
    return S_OK;
}
HRESULT MapServer::put_MaxImageWidth(long w) {
    m_maxWidth = w;
    return S_OK;
}
// Both settings are optional. One that is missing or of another type is skipped and the member
// keeps its earlier value, and the call still succeeds. Types are not converted: an interval given
// as text or as a 16-bit number is ignored.
HRESULT MapServer::Construct(IPropertySet* properties) {
    if (!properties)
        return E_INVALIDARG;
    CComBSTR name("ConnectionCheckInterval");
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(properties->GetProperty(name, &v)) && v.vt == VT_I4)
        m_checkInterval = v.lVal;
    // The variant is used again for the next property, so anything the first call put in it, such
    // as a string, has to be freed first.
    VariantClear(&v);
    CComBSTR legend("LegendLibrary");
    if (SUCCEEDED(properties->GetProperty(legend, &v)) && v.vt == VT_BSTR)
        m_legendLibrary = utf8(v.bstrVal);
    VariantClear(&v);
    return S_OK;
}
// Checks that the server can still serve; it does not open anything itself. The time stamps are
// compared for inequality, so a file replaced by an older one is refused just like a newer one.
HRESULT MapServer::Activate() {
    if (!m_doc || m_broken)
        return fail(E_FAIL, "The map server has no open document.");
    // A document changed on disk since it was opened: the server serves
    // the old one no longer (its owner opens it again).
    if (modificationTime(m_path) != m_modified)
        return fail(E_FAIL, "The map document changed since it was opened.");
    return S_OK;
}
HRESULT MapServer::Stop() {
    // Raises a flag and returns without waiting for running work. The store is atomic, so another
    // thread may call this while a request is being handled.
    m_stop.store(1);
    return S_OK;
}

HRESULT MapServer::get_DefaultMapName(BSTR* name) {
    if (!m_doc)
        return E_UNEXPECTED;
    return putBstr(name, m_doc->defaultFrame);
}
HRESULT MapServer::get_MapCount(long* count) {
    if (!count)
        return E_POINTER;
    if (!m_doc)
        return E_UNEXPECTED;
    *count = long(m_doc->frames.size());
    return S_OK;
}
// Index 0 up to the map count less one is valid. The name returned is in the form that frame()
// matches, so it can be passed to GetServerInfo, get_Map and get_Layer.
HRESULT MapServer::get_MapName(long index, BSTR* name) {
    if (!m_doc)
        return E_UNEXPECTED;
    if (index < 0 || size_t(index) >= m_doc->frames.size())
        return E_INVALIDARG;
    return putBstr(name, m_doc->frames[size_t(index)]->name);
}
HRESULT MapServer::GetServerInfo(BSTR mapName, IVurEveredInfo** info) {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    DocFrame* f = frame(mapName);
    if (!f)
        return fail(E_INVALIDARG, "The document has no map of that name.");
    *info = new ServerInfo(m_doc, f);
    return S_OK;
}
HRESULT MapServer::get_Map(BSTR mapName, IMap** map) {
    if (!map)
        return E_POINTER;
    *map = nullptr;
    DocFrame* f = frame(mapName);
    if (!f)
        return fail(E_INVALIDARG, "The document has no map of that name.");
    *map = new Map(m_doc, f);
    return S_OK;
}
// Creates a layer object that shares the document and carries the server's record limit.
HRESULT MapServer::get_Layer(BSTR mapName, long layerId, ILayer** layer) {
    if (!layer)
        return E_POINTER;
    *layer = nullptr;
    DocFrame* f = frame(mapName);
    if (!f)
        return fail(E_INVALIDARG, "The document has no map of that name.");
    // The id is used directly as the position in the frame's layers: with three layers, 0 to 2 are
    // accepted. This relies on the ids being numbered from 0 in that order.
    if (layerId < 0 || size_t(layerId) >= f->layers.size())
        return fail(E_INVALIDARG, "The map has no layer of that id.");
    *layer = newLayerObject(m_doc, f, &f->layers[size_t(layerId)], m_maxRecords);
    return *layer ? S_OK : E_OUTOFMEMORY;
}

namespace {
// MapServer has several interface bases, so the cast names the one through which it is returned as
// IUnknown. The constructor takes the controller of the thread that runs this function.
IUnknown* makeMapServer() {
    return static_cast<IVurEvered*>(new MapServer);
}

// The global object runs the registrations during static initialisation, so no explicit call is
// needed. The order of such initialisation between source files is not fixed, so the functions
// called here must not depend on globals elsewhere having been constructed already.
struct Registration {
    Registration() {
        registerClasses();
        WincomRegisterClass(CLSID_VurEvered, makeMapServer);
        registerDataClasses();
    }
} g_registration;
} // namespace

} // namespace vel
