// Map images: the image service of the system draws every exported map,
// in process, from the data frame's own map configuration, with the map
// description's extent, size, coordinate systems, background, layer
// visibility, renderers, transparency, definitions and graphics carried
// in its request vocabulary. The page of the layout.

#include <dlfcn.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "COruString.h"
#include "COruUString.h"
#include "IOruComponentStatus.h"
#include "IOruCoreProxy.h"
#include "IOruServerComponentParameters.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "OruObjectImpl.h"
#include "VelMapServer.h"
#include "VurEvered.h"

namespace vel {

class ImageStatus : public TOruObject<IOruComponentStatus> {
  public:
    explicit ImageStatus(std::atomic<int>* stop) : m_stop(stop) {}
    IOruObject* clone() const override { return nullptr; }
    int isInterrupted() override { return m_stop->load() ? 1 : 0; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}

  private:
    std::atomic<int>* m_stop;
};

namespace {

// The image service's parameters: the legend library it needs to start.
class ImageParameters : public TOruObject<IOruServerComponentParameters> {
  public:
    explicit ImageParameters(std::string legend) : m_legend(std::move(legend)) {}
    IOruObject* clone() const override { return nullptr; }
    int getValue(const char* key, COruUString& value) override {
        if (strcasecmp(key, "legend") != 0 || m_legend.empty())
            return 0;
        value.setUTF8String(m_legend.c_str(), int(m_legend.size()));
        return 1;
    }
    COruString getName() override { return COruString("velobjects"); }

  private:
    std::string m_legend;
};

// The legend library beside this library's folder (lib/../bin), where the
// build and the installation put it.
std::string defaultLegendLibrary() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&defaultLegendLibrary), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash) + "/../bin/kelllgnd.dll";
}

class TextInput : public IOruServerRequestStream {
  public:
    explicit TextInput(std::string text) : m_text(std::move(text)) {}
    void addRef() override { ++m_refs; }
    void release() override {
        if (--m_refs == 0)
            delete this;
    }
    const char* getText() override { return m_text.c_str(); }

  private:
    std::string m_text;
    int m_refs = 1;
};

class TextOutput : public TOruObject<IOruServerOutputStream> {
  public:
    IOruObject* clone() const override { return nullptr; }
    int write(const COruString& text) override {
        if (m_finished)
            return 0;
        m_text.append(static_cast<const char*>(text) ? static_cast<const char*>(text) : "",
                      size_t(text.length()));
        return 1;
    }
    int write(const char* text) override {
        if (m_finished || !text)
            return 0;
        m_text += text;
        return 1;
    }
    int write(const void* bytes, unsigned long length) override {
        if (m_finished || !bytes)
            return 0;
        m_text.append(static_cast<const char*>(bytes), length);
        return 1;
    }
    int finish() override {
        m_finished = true;
        return 1;
    }
    std::string m_text;

  private:
    bool m_finished = false;
};

class Proxy : public TOruObject<IOruCoreProxy> {
  public:
    Proxy(std::string request, std::string service, TextOutput* out)
        : m_request(std::move(request)), m_service(std::move(service)), m_out(out) {}
    IOruObject* clone() const override { return nullptr; }
    IOruServerRequestStream* getInputStream() override { return new TextInput(m_request); }
    IOruServerOutputStream* getOutputStream() override {
        m_out->addRef();
        return m_out;
    }
    void getCapabilities(COruUString& c) override { c = ""; }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    int getSetting(const char* key, COruUString& value) override {
        // The engine reads the file the image service wrote; requests of
        // the engine never choose output paths of their own.
        if (std::strcmp(key, "AllowResponsePath") == 0) {
            value = "true";
            return 1;
        }
        if (std::strcmp(key, "AllowRequestOutput") == 0) {
            value = "false";
            return 1;
        }
        return 0;
    }
    int getLocale(COruUString&, COruUString&, COruUString&) override { return 0; }
    int getServiceName(COruUString& name) override {
        name.setUTF8String(m_service.c_str(), int(m_service.size()));
        return 1;
    }

  private:
    std::string m_request, m_service;
    TextOutput* m_out;
};

std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The attribute value of `name` in the first element `element` of `text`.
bool attribute(const std::string& text, const char* element, const char* name, std::string& value) {
    std::string open = std::string("<") + element + " ";
    size_t at = text.find(open);
    if (at == std::string::npos)
        return false;
    size_t end = text.find('>', at);
    std::string tag = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string key = std::string(" ") + name + "=\"";
    size_t k = tag.find(key);
    if (k == std::string::npos)
        return false;
    size_t from = k + key.size();
    size_t to = tag.find('"', from);
    if (to == std::string::npos)
        return false;
    value = tag.substr(from, to - from);
    // Entities the image service writes in paths.
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (size_t p = value.find(entity); p != std::string::npos; p = value.find(entity, p))
            value.replace(p, entity.size(), c), p += c.size();
    }
    return true;
}

std::string coordSysElement(const char* tag, ISpatialReference* reference) {
    SpatialReference* r = asReference(reference);
    if (!r || !r->coordSys())
        return {};
    long code = 0;
    r->get_FactoryCode(&code);
    if (code > 0)
        return std::string("<") + tag + " id=\"" + std::to_string(code) + "\" />";
    return std::string("<") + tag + " string=\"" + xmlEscape(r->text()) + "\" />";
}

const char* formatName(long format) {
    switch (format) {
    case 1:
        return "jpg";
    case 4:
        return "png8";
    case 5:
        return "png";
    case 10:
        return "gif";
    default:
        return nullptr; // BMP, DIB, TIFF and the vector formats are not drawn
    }
}

std::string colorText(IColor* color) {
    long r = 0, g = 0, b = 0;
    color->get_Red(&r);
    color->get_Green(&g);
    color->get_Blue(&b);
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

std::string pairsText(const std::vector<double>& xy) {
    std::string out;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (i)
            out += ";";
        out += num(xy[i]) + " " + num(xy[i + 1]);
    }
    return out;
}

// The request element of a definition's spatial part.
std::string spatialFilterText(const FilterParts& parts) {
    const Shape& g = parts.geometry;
    std::string shape;
    if (g.kind == ovinGeometryEnvelope) {
        shape = "<ENVELOPE minx=\"" + num(g.xmin) + "\" miny=\"" + num(g.ymin) + "\" maxx=\"" +
                num(g.xmax) + "\" maxy=\"" + num(g.ymax) + "\" />";
    } else if (g.kind == ovinGeometryPolygon) {
        shape = "<POLYGON>";
        for (const auto& ring : g.parts)
            shape += "<RING><COORDS>" + pairsText(ring) + "</COORDS></RING>";
        shape += "</POLYGON>";
    } else {
        return {};
    }
    return "<SPATIALFILTER relation=\"area_intersection\">" + shape + "</SPATIALFILTER>";
}

} // namespace

bool MapServer::startImages(std::string& error) {
    if (m_images)
        return true;
    if (!m_controller) {
        error = "The map server has no host to open its data through.";
        return false;
    }
    auto* images = new VurEvered();
    TOruRef<ImageParameters> parameters(
        new ImageParameters(m_legendLibrary.empty() ? defaultLegendLibrary() : m_legendLibrary));
    if (images->initialize(m_controller, parameters.get()) != 1) {
        images->release();
        error = "The image service cannot start.";
        return false;
    }
    m_imageStatus = new ImageStatus(&m_stop);
    images->start(m_imageStatus);
    m_images = images;
    return true;
}

void MapServer::shutdownImages() {
    if (m_images) {
        m_images->stop();
        m_images->release();
        m_images = nullptr;
    }
    if (m_imageStatus) {
        m_imageStatus->release();
        m_imageStatus = nullptr;
    }
    m_addedServices.clear();
}

bool MapServer::askImages(const std::string& service, const std::string& request,
                          std::string& answer) {
    TOruRef<TextOutput> out(new TextOutput);
    TOruRef<Proxy> proxy(new Proxy(request, service, out.get()));
    m_images->process(proxy.get());
    answer = out->m_text;
    return answer.find("<ERROR") == std::string::npos;
}

HRESULT MapServer::drawMap(DocFrame* frame, MapDescriptionImpl* description, long width,
                           long height, double dpi, long format, const std::string& extra,
                           std::string& file, double drawn[4]) {
    std::string error;
    if (!startImages(error))
        return fail(E_FAIL, error.c_str());
    const char* type = formatName(format);
    if (!type)
        return fail(E_INVALIDARG, "This image format is not drawn by the engine.");
    struct stat st;
    if (m_outputDirectory.empty() || stat(m_outputDirectory.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return fail(E_INVALIDARG, "The output directory does not exist.");

    size_t index = 0;
    while (index < m_doc->frames.size() && m_doc->frames[index].get() != frame)
        ++index;
    const std::string service = "frame" + std::to_string(index);
    if (m_addedServices.size() < m_doc->frames.size())
        m_addedServices.resize(m_doc->frames.size());
    if (m_addedServices[index] != m_outputDirectory) {
        std::string add =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><ADMIN>"
            "<ADDSERVICE name=\"" +
            service + "\"><IMAGE type=\"" + type + "\" path=\"" + xmlEscape(m_outputDirectory) +
            "\" url=\"file://" + xmlEscape(m_outputDirectory) + "\" pixelcount=\"400000000" +
            "\" /><CONFIG><ENVIRONMENT><SCREEN dpi=\"96\" /></ENVIRONMENT>" + frame->mapText +
            "</CONFIG></ADDSERVICE></ADMIN></VELXML>";
        std::string answer;
        if (!askImages(service, add, answer)) {
            std::string message = "The map cannot be drawn: " + answer;
            return fail(E_FAIL, message.c_str());
        }
        m_addedServices[index] = m_outputDirectory;
    }

    // The extent in the description's system.
    CComPtr<ISpatialReference> outputReference = description->reference;
    double e[4] = {frame->extent[0], frame->extent[1], frame->extent[2], frame->extent[3]};
    CComPtr<IMapExtent> mapExtent;
    double cx, cy, scale;
    CComPtr<ISpatialReference> centerReference;
    if (description->area && SUCCEEDED(description->area->QueryInterface(
                                 IID_IMapExtent, reinterpret_cast<void**>(&mapExtent)))) {
        CComPtr<IEnvelope> env;
        mapExtent->get_Extent(&env);
        if (env) {
            CComPtr<ISpatialReference> from;
            env->get_SpatialReference(&from);
            CComPtr<IClone> clone, copy;
            env->QueryInterface(IID_IClone, reinterpret_cast<void**>(&clone));
            CComPtr<IEnvelope> projected;
            if (clone && SUCCEEDED(clone->Clone(&copy)))
                copy->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(&projected));
            if (!projected)
                return E_OUTOFMEMORY;
            if (from && outputReference && FAILED(projected->Project(outputReference)))
                return fail(E_FAIL, "The extent cannot be projected into the map's system.");
            projected->QueryCoords(&e[0], &e[1], &e[2], &e[3]);
        }
    } else if (centerAndScale(description->area, cx, cy, scale, centerReference)) {
        std::vector<double> xy = {cx, cy};
        if (centerReference && outputReference)
            projectPairs(centerReference, outputReference, xy);
        // The scale's denominator over the image's width in meters, in map
        // units (degrees at the equator for geographic maps).
        SpatialReference* r = asReference(outputReference);
        double metersPerUnit = r && r->units() == 11 ? 111319.490793 : 1.0;
        double halfW = scale * (double(width) / dpi) * 0.0254 / metersPerUnit / 2;
        double halfH = halfW * double(height) / double(std::max<long>(width, 1));
        e[0] = xy[0] - halfW;
        e[2] = xy[0] + halfW;
        e[1] = xy[1] - halfH;
        e[3] = xy[1] + halfH;
    }
    if (!(e[2] > e[0]) || !(e[3] > e[1]))
        return fail(E_INVALIDARG, "The map extent is empty.");

    std::string props = "<ENVELOPE minx=\"" + num(e[0]) + "\" miny=\"" + num(e[1]) + "\" maxx=\"" +
                        num(e[2]) + "\" maxy=\"" + num(e[3]) + "\" />";
    props += "<IMAGESIZE width=\"" + std::to_string(width) + "\" height=\"" +
             std::to_string(height) + "\" dpi=\"" + std::to_string(long(std::lround(dpi))) +
             "\" />";
    props += coordSysElement("FEATURECOORDSYS", outputReference);
    props += coordSysElement("FILTERCOORDSYS", outputReference);
    std::string background;
    if (description->background) {
        CComPtr<ISimpleFillSymbol> fill;
        description->background->QueryInterface(IID_ISimpleFillSymbol,
                                                reinterpret_cast<void**>(&fill));
        CComPtr<IColor> color;
        if (fill)
            fill->get_Color(&color);
        if (color)
            background = " color=\"" + colorText(color) + "\"";
    } else if (frame->hasBackground) {
        background = " color=\"" + std::to_string(frame->background[0]) + "," +
                     std::to_string(frame->background[1]) + "," +
                     std::to_string(frame->background[2]) + "\"";
    }
    if (description->transparent)
        background += " transcolor=\"" + colorText(description->transparent) + "\"";
    if (!background.empty())
        props += "<BACKGROUND" + background + " />";
    props += std::string("<OUTPUT type=\"") + type + "\" />";

    // The layers bottom first, as the map configuration lists them.
    std::string list = "<LAYERLIST>";
    std::string extraLayers;
    long count = 0;
    description->layers->get_Count(&count);
    for (size_t i = frame->layers.size(); i-- > 0;) {
        DocLayer& layer = frame->layers[i];
        bool visible = layer.visible;
        CComPtr<ILayerDescription> ld;
        if (long(i) < count)
            description->layers->get_Element(long(i), &ld);
        LayerDescriptionImpl* d = asLayerDescription(ld);
        if (d)
            visible = d->visible;
        if (layer.transparency >= 100)
            visible = false;
        std::string def = "<LAYERDEF id=\"" + xmlEscape(layer.key) + "\" visible=\"" +
                          (visible ? "true" : "false") + "\">";
        if (layer.layer) {
            std::string renderer = layer.renderer ? definitionOf(layer.renderer) : std::string();
            if (!renderer.empty() && renderer != layer.documentRenderer)
                def += renderer;
            FilterParts parts;
            if (layer.definition && selectionFilter(layer.definition, parts)) {
                std::string spatial = parts.spatial ? spatialFilterText(parts) : std::string();
                if (parts.spatial && spatial.empty())
                    def = "<LAYERDEF id=\"" + xmlEscape(layer.key) + "\" visible=\"false\">";
                else if (!parts.where.empty() || !spatial.empty())
                    def += "<SPATIALQUERY where=\"" + xmlEscape(parts.where) + "\">" + spatial +
                           "</SPATIALQUERY>";
            }
        }
        list += def + "</LAYERDEF>";
    }
    list += "</LAYERLIST>";
    int n = 0;
    for (auto& element : description->elements) {
        CComBSTR object;
        element->get_Definition(&object);
        extraLayers += "<LAYER type=\"acetate\" name=\"graphic" + std::to_string(n) +
                       "\" id=\"vel_graphic" + std::to_string(n) + "\">" + utf8(object) +
                       "</LAYER>";
        ++n;
    }
    std::string request = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">"
                          "<REQUEST><GET_IMAGE><PROPERTIES>" +
                          props + list + "</PROPERTIES>" + extraLayers + extra +
                          "</GET_IMAGE></REQUEST></VELXML>";
    std::string answer;
    bool ok = askImages(service, request, answer);
    if (m_stop.exchange(0))
        return fail(E_ABORT, "The export was stopped.");
    if (!ok) {
        std::string message = "The map cannot be drawn: " + answer;
        return fail(E_FAIL, message.c_str());
    }
    std::string value;
    if (!attribute(answer, "OUTPUT", "file", file))
        return fail(E_FAIL, "The image service named no file.");
    const char* names[4] = {"minx", "miny", "maxx", "maxy"};
    for (int i = 0; i < 4; ++i) {
        drawn[i] = e[i];
        if (attribute(answer, "ENVELOPE", names[i], value))
            drawn[i] = std::strtod(value.c_str(), nullptr);
    }
    return S_OK;
}

namespace {
class ImageResult : public IImageResult, public WincomObject {
  public:
    WINCOM_UNKNOWN(IImageResult)
    void* findInterface(REFIID iid) override {
        return iid == IID_IImageResult ? static_cast<IImageResult*>(this) : nullptr;
    }
    HRESULT get_Extent(IEnvelope** extent) override {
        if (!extent)
            return E_POINTER;
        *extent = nullptr;
        Shape s;
        s.kind = ovinGeometryEnvelope;
        s.xmin = drawn[0], s.ymin = drawn[1], s.xmax = drawn[2], s.ymax = drawn[3];
        s.empty = false;
        IGeometry* g = makeGeometry(s, reference);
        g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(extent));
        g->Release();
        return S_OK;
    }
    HRESULT get_URL(BSTR* path) override {
        if (!path)
            return E_POINTER;
        *path = bstr(file);
        return S_OK;
    }
    std::string file;
    double drawn[4] = {0, 0, 0, 0};
    CComPtr<ISpatialReference> reference;
};
} // namespace

HRESULT MapServer::ExportMapImage(IMapDescription* description, IImageDescription* image,
                                  IImageResult** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    // A stop asked before this export belonged to an earlier one.
    m_stop.store(0);
    MapDescriptionImpl* d = asDescription(description);
    if (!d || !image || !m_doc)
        return E_INVALIDARG;
    DocFrame* f = nullptr;
    for (auto& frame : m_doc->frames)
        if (frame.get() == d->frame)
            f = frame.get();
    if (!f)
        return fail(E_INVALIDARG, "The description belongs to another document.");
    CComPtr<IImageDisplay> display;
    CComPtr<IImageType> type;
    image->get_Display(&display);
    image->get_Type(&type);
    long width = 0, height = 0, format = 1;
    double dpi = 96;
    if (display) {
        display->get_Width(&width);
        display->get_Height(&height);
        display->get_DeviceResolution(&dpi);
    }
    if (type)
        type->get_Format(&format);
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000 || !(dpi > 0) || dpi > 2400)
        return fail(E_INVALIDARG, "The image size is not one the engine draws.");
    if ((m_maxWidth > 0 && width > m_maxWidth) || (m_maxHeight > 0 && height > m_maxHeight))
        return fail(E_INVALIDARG, "The image is larger than the server allows.");
    auto* r = new ImageResult;
    HRESULT hr = drawMap(f, d, width, height, dpi, format, std::string(), r->file, r->drawn);
    if (FAILED(hr)) {
        r->Release();
        return hr;
    }
    r->reference = d->reference;
    *result = r;
    return S_OK;
}

// ---------------------------------------------------------------- the page

namespace {
class Page : public IPage, public WincomObject {
  public:
    WINCOM_UNKNOWN(IPage)
    void* findInterface(REFIID iid) override {
        return iid == IID_IPage ? static_cast<IPage*>(this) : nullptr;
    }
    HRESULT get_Units(long* units) override {
        if (!units)
            return E_POINTER;
        *units = doc->pageUnits;
        return S_OK;
    }
    HRESULT QuerySize(double* w, double* h) override {
        if (!w || !h)
            return E_POINTER;
        *w = doc->pageWidth;
        *h = doc->pageHeight;
        return S_OK;
    }
    HRESULT get_FrameCount(long* count) override {
        if (!count)
            return E_POINTER;
        *count = long(frames.size());
        return S_OK;
    }
    HRESULT get_FrameMapDescription(long index, IMapDescription** d) override {
        if (!d)
            return E_POINTER;
        *d = nullptr;
        if (index < 0 || size_t(index) >= frames.size())
            return E_INVALIDARG;
        *d = frames[size_t(index)].get();
        (*d)->AddRef();
        return S_OK;
    }
    HRESULT putref_FrameMapDescription(long index, IMapDescription* d) override {
        if (index < 0 || size_t(index) >= frames.size() || !asDescription(d))
            return E_INVALIDARG;
        frames[size_t(index)] = d;
        return S_OK;
    }
    HRESULT get_Extent(IEnvelope** e) override {
        if (!e)
            return E_POINTER;
        *e = extent.get();
        if (*e)
            (*e)->AddRef();
        return S_OK;
    }
    HRESULT putref_Extent(IEnvelope* e) override {
        if (!e)
            return E_INVALIDARG;
        extent = e;
        return S_OK;
    }
    std::shared_ptr<Document> doc;
    std::vector<CComPtr<IMapDescription>> frames; // one per FRAME item
    std::vector<const DocPageItem*> frameItems;
    CComPtr<IEnvelope> extent;
};
} // namespace

HRESULT MapServer::get_Page(IPage** page) {
    if (!page)
        return E_POINTER;
    *page = nullptr;
    if (!m_doc)
        return E_UNEXPECTED;
    if (!m_page) {
        auto* p = new Page;
        p->doc = m_doc;
        for (const DocPageItem& item : m_doc->page) {
            if (item.kind != "FRAME")
                continue;
            for (auto& f : m_doc->frames)
                if (f->name == item.dataframe) {
                    p->frames.emplace_back();
                    p->frames.back().Attach(newMapDescription(m_doc, f.get()));
                    p->frameItems.push_back(&item);
                }
        }
        Shape s;
        s.kind = ovinGeometryEnvelope;
        s.xmax = m_doc->pageWidth;
        s.ymax = m_doc->pageHeight;
        s.empty = false;
        IGeometry* g = makeGeometry(s, nullptr);
        CComPtr<IEnvelope> e;
        g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(&e));
        g->Release();
        p->extent = e;
        m_page.Attach(p);
    }
    *page = m_page.get();
    (*page)->AddRef();
    return S_OK;
}

HRESULT MapServer::ExportLayout(IPage*, IImageDescription*, IImageResult** result) {
    if (result)
        *result = nullptr;
    return fail(E_NOTIMPL, "This engine does not export page layouts yet.");
}

} // namespace vel
