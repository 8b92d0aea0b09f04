// Map images: the image service of the system draws every exported map,
// in process, from the data frame's own map configuration, with the map
// description's extent, size, coordinate systems, background, layer
// visibility, renderers, transparency, definitions and graphics carried
// in its request vocabulary. The page of the layout.

#include <dlfcn.h>
#include <png.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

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

// Carries the server's stop flag into the image service: isInterrupted reads the shared atomic
// afresh on each call, so a stop set while a picture is being drawn is seen at the next query.
// Callbacks are ignored, which leaves polling as the one way to learn of a stop.
class ImageStatus : public TOruObject<IOruComponentStatus> {
  public:
    explicit ImageStatus(std::atomic<int>* stop) : m_stop(stop) {}
    IOruObject* clone() const override { return nullptr; }
    int isInterrupted() override { return m_stop->load() ? 1 : 0; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}

  private:
    // Borrowed from the MapServer that passes &m_stop, so this object must not be asked after that
    // server is gone.
    std::atomic<int>* m_stop;
};

namespace {

// The image service's parameters: the legend library it needs to start.
class ImageParameters : public TOruObject<IOruServerComponentParameters> {
  public:
    explicit ImageParameters(std::string legend) : m_legend(std::move(legend)) {}
    IOruObject* clone() const override { return nullptr; }
    // Returns 1 when the value was set and 0 for "no such parameter". Keys match regardless of
    // case, and an empty path is reported as missing rather than as an empty value.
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
    // dladdr maps the address of this very function back to the module that holds it, which gives
    // the path of the loaded library and not that of the host program.
    if (!dladdr(reinterpret_cast<void*>(&defaultLegendLibrary), &info) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    // A bare file name gives no folder to start from; the empty result then makes ImageParameters
    // report the legend as missing. With "/opt/a/lib/x.so" the result would be
    // "/opt/a/lib/../bin/kelllgnd.dll".
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash) + "/../bin/kelllgnd.dll";
}

// The request text as a stream with its own reference count instead of TOruObject's. It is born
// with one reference, which belongs to whoever called getInputStream, and deletes itself when the
// last one is dropped.
class TextInput : public IOruServerRequestStream {
  public:
    explicit TextInput(std::string text) : m_text(std::move(text)) {}
    void addRef() override { ++m_refs; }
    void release() override {
        if (--m_refs == 0)
            delete this;
    }
    // The pointer reaches into m_text, so it is valid only while the stream still has a reference.
    const char* getText() override { return m_text.c_str(); }

  private:
    std::string m_text;
    // A plain int, so references have to be taken and dropped by one thread at a time.
    int m_refs = 1;
};

// Collects the service's answer in memory. The write overloads append to m_text until finish is
// called; after that they return 0 and leave the text as it was. askImages reads m_text directly
// once the request has been processed.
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
    // Appends by length, so zero bytes inside the data are kept, unlike the overload for C
    // strings, which stops at the first one.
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

// One request as the service sees it: the text to read, the place to write to, the name of the
// service meant and a few settings. The getters for user, password, role and locale return 0 and
// leave their arguments untouched. A new Proxy is made for each call of askImages.
class Proxy : public TOruObject<IOruCoreProxy> {
  public:
    Proxy(std::string request, std::string service, TextOutput* out)
        : m_request(std::move(request)), m_service(std::move(service)), m_out(out) {}
    IOruObject* clone() const override { return nullptr; }
    // A new stream per call, handed over with its single reference; the caller releases it.
    IOruServerRequestStream* getInputStream() override { return new TextInput(m_request); }
    // The output is shared with askImages, so a reference is added for the caller here. Without it
    // the caller's release would take away the one that askImages still needs.
    IOruServerOutputStream* getOutputStream() override {
        m_out->addRef();
        return m_out;
    }
    void getCapabilities(COruUString& c) override { c = ""; }
    int getUserName(COruUString&) override { return 0; }
    int getPassword(COruUString&) override { return 0; }
    int getRole(COruUString&) override { return 0; }
    // Unlike ImageParameters::getValue, keys are compared with case. Settings not named here
    // return 0 and leave value unchanged.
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
    // Not counted: askImages owns the output and has to keep it alive longer than the proxy.
    TextOutput* m_out;
};

// Seventeen significant digits let a double survive the trip through text unchanged, at the price
// of forms such as 0.10000000000000001 for 0.1. The longest result is about 24 characters, well
// inside the buffer.
std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The attribute value of `name` in the first element `element` of `text`.
bool attribute(const std::string& text, const char* element, const char* name, std::string& value) {
    // The trailing space keeps OUTPUT from matching a longer element name that begins the same
    // way. It also means that an element without attributes is not found.
    std::string open = std::string("<") + element + " ";
    size_t at = text.find(open);
    if (at == std::string::npos)
        return false;
    size_t end = text.find('>', at);
    // The search is confined to this one tag, so an attribute of the same name in a later element
    // cannot be picked up. If the tag is not closed, the rest of the text is taken.
    std::string tag = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The leading space stops "file" from matching the end of a longer attribute name. Values must
    // stand in double quotes.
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
        // The ampersand entity comes last in the list, so "&amp;lt;" ends as "&lt;" and is not
        // decoded a second time into "<". Stepping past the inserted character keeps the search
        // from looking at it again.
        for (size_t p = value.find(entity); p != std::string::npos; p = value.find(entity, p))
            value.replace(p, entity.size(), c), p += c.size();
    }
    return true;
}

// Writes a coordinate system as its numeric code when it has a positive one, for example
// id="4326", and otherwise as its full definition text. With no reference or no system the result
// is empty, so the element is simply left out of the request.
std::string coordSysElement(const char* tag, ISpatialReference* reference) {
    SpatialReference* r = asReference(reference);
    if (!r || !r->coordSys())
        return {};
    // Starts at 0 so that a call that sets no code leads to the text form below.
    long code = 0;
    r->get_FactoryCode(&code);
    if (code > 0)
        return std::string("<") + tag + " id=\"" + std::to_string(code) + "\" />";
    return std::string("<") + tag + " string=\"" + xmlEscape(r->text()) + "\" />";
}

// Turns the client's format number into the type name used in requests. Null means the format is
// refused; drawMap tests for it before it talks to the service.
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

// Gives "red,green,blue" in decimal, such as "255,0,0" for pure red. The color must not be null;
// callers test it first.
std::string colorText(IColor* color) {
    long r = 0, g = 0, b = 0;
    color->get_Red(&r);
    color->get_Green(&g);
    color->get_Blue(&b);
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

std::string pairsText(const std::vector<double>& xy) {
    std::string out;
    // The list is flat, x and y in turn: {1, 2, 3, 4} becomes "1 2;3 4". The bound i + 1 drops a
    // trailing x that has no y instead of reading past the end.
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        if (i)
            out += ";";
        out += num(xy[i]) + " " + num(xy[i + 1]);
    }
    return out;
}

// The request element of a definition's spatial part.
std::string spatialFilterText(const FilterParts& parts) {
    // A copy, because the union of a bag replaces the geometry in place while the caller's parts
    // must stay as they are.
    Shape g = parts.geometry;
    // A bag of areas: their union (a buffer of nothing).
    if (g.kind == ovinGeometryBag && !bufferShapes(parts.members, 0.0, g))
        return {};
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
        // Points, lines and other kinds have no form here. The empty result tells drawMap that the
        // filter cannot be expressed, and it then hides a filtered layer rather than drawing it
        // unfiltered.
        return {};
    }
    // Relation 2 compares envelopes; every other value is sent as an intersection of areas.
    return std::string("<SPATIALFILTER relation=\"") +
           (parts.relation == 2 ? "envelope_intersection" : "area_intersection") + "\">" + shape +
           "</SPATIALFILTER>";
}

} // namespace

// Starts the image service on first need; drawMap calls this at the head of every drawing, and
// once m_images is set it returns at once. After a failure m_images is still null, so the next
// drawing tries again.
bool MapServer::startImages(std::string& error) {
    if (m_images)
        return true;
    // The controller is handed to the service's initialize below, so without one there is nothing
    // to start.
    if (!m_controller) {
        error = "The map server has no host to open its data through.";
        return false;
    }
    auto* images = new VurEvered();
    TOruRef<ImageParameters> parameters(
        new ImageParameters(m_legendLibrary.empty() ? defaultLegendLibrary() : m_legendLibrary));
    if (images->initialize(m_controller, parameters.get()) != 1) {
        // Gives up the half-started service before m_images is assigned, so other methods don't
        // see an instance that failed to initialize.
        images->release();
        error = "The image service cannot start.";
        return false;
    }
    // Kept in a member because the running service goes on using it; shutdownImages releases it
    // after the service has been stopped.
    m_imageStatus = new ImageStatus(&m_stop);
    images->start(m_imageStatus);
    m_images = images;
    return true;
}

// The order matters: the service is stopped and released first, and only then the status object it
// may still ask. May be called twice or without a start, since each pointer is tested and cleared.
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
    // A service started later knows none of the frames, so the record must be emptied or drawMap
    // would skip adding them again.
    m_addedServices.clear();
}

bool MapServer::askImages(const std::string& service, const std::string& request,
                          std::string& answer) {
    // Declared before the proxy and therefore destroyed after it, as the proxy holds a bare
    // pointer to it.
    TOruRef<TextOutput> out(new TextOutput);
    TOruRef<Proxy> proxy(new Proxy(request, service, out.get()));
    m_images->process(proxy.get());
    answer = out->m_text;
    // Success is judged from the text alone: an answer with an ERROR element has failed. An empty
    // answer passes here and is caught in drawMap, where no OUTPUT element is found. m_images must
    // be set before the call.
    return answer.find("<ERROR") == std::string::npos;
}

// The one path by which maps, legends, page frames, page texts and legend swatches get drawn. It
// makes sure the service runs and knows the frame, settles the extent, writes the request from the
// description, sends it and reads file names and extent from the answer. On success file names a
// picture on disk that now belongs to the caller, who keeps it or removes it.
HRESULT MapServer::drawMap(DocFrame* frame, MapDescriptionImpl* description, long width,
                           long height, double dpi, long format, const std::string& extra,
                           std::string& file, double drawn[4], bool legend, const long* legendSize,
                           std::string* legendFile, const std::string& legendColor,
                           const std::string& legendSettings) {
    std::string error;
    if (!startImages(error))
        return fail(E_FAIL, error.c_str());
    const char* type = formatName(format);
    if (!type)
        return fail(E_INVALIDARG, "This image format is not drawn by the engine.");
    // Checked before anything is sent, so that a missing folder is reported plainly and not as a
    // drawing error. It also guarantees a non-empty directory for the comparison with
    // m_addedServices below.
    struct stat st;
    if (m_outputDirectory.empty() || stat(m_outputDirectory.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return fail(E_INVALIDARG, "The output directory does not exist.");

    // Finds the frame by address. Its position gives the service its name, "frame0" for the first,
    // and also indexes m_addedServices, so the frame must be one of m_doc's.
    size_t index = 0;
    while (index < m_doc->frames.size() && m_doc->frames[index].get() != frame)
        ++index;
    const std::string service = "frame" + std::to_string(index);
    // One entry per data frame: the output directory under which its service was added, or an
    // empty string if it has not been. Since the current directory is not empty, a new entry never
    // equals it.
    if (m_addedServices.size() < m_doc->frames.size())
        m_addedServices.resize(m_doc->frames.size());
    if (m_addedServices[index] != m_outputDirectory) {
        // The frame's mapText goes in unescaped because it is itself markup, while the directory
        // is plain text and has to be escaped. The pixel limit of 400000000 equals 20000 by 20000,
        // the largest image the export methods accept, so the two should change together. The
        // image type named here is that of the first export; later requests state their own in
        // OUTPUT.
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
        // Recorded only after the service accepted the frame, so a failed attempt is repeated at
        // the next drawing. A change of output directory makes the entry differ and leads to
        // another ADDSERVICE.
        m_addedServices[index] = m_outputDirectory;
    }

    // The extent in the description's system.
    CComPtr<ISpatialReference> outputReference = description->reference;
    // The frame's own extent serves when the description brings none. The description's area may
    // replace it in two ways: as an envelope, or as a center with a scale.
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
            // Project changes an envelope in place, so a copy is projected and the client's extent
            // stays in its own system.
            CComPtr<IClone> clone, copy;
            env->QueryInterface(IID_IClone, reinterpret_cast<void**>(&clone));
            CComPtr<IEnvelope> projected;
            if (clone && SUCCEEDED(clone->Clone(&copy)))
                copy->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(&projected));
            if (!projected)
                return E_OUTOFMEMORY;
            // Needs both systems. If either is unknown the coordinates are taken as they are, as
            // though already in the map's system.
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
        // The paper width in meters times the scale gives the ground width, of which half lies on
        // either side of the center. At 1:10000, 960 pixels at 96 dpi are 10 inches or 0.254 m, so
        // 2540 m on the ground and a halfW of 1270.
        double halfW = scale * (double(width) / dpi) * 0.0254 / metersPerUnit / 2;
        // Keeps the pixels square: with halfW 1270 and an image of 960 by 480 this is 635. The
        // maximum guards the division against a width of 0.
        double halfH = halfW * double(height) / double(std::max<long>(width, 1));
        e[0] = xy[0] - halfW;
        e[2] = xy[0] + halfW;
        e[1] = xy[1] - halfH;
        e[3] = xy[1] + halfH;
    }
    // Written as negated comparisons so that NaN coordinates are refused along with empty and
    // inverted extents.
    if (!(e[2] > e[0]) || !(e[3] > e[1]))
        return fail(E_INVALIDARG, "The map extent is empty.");

    std::string props = "<ENVELOPE minx=\"" + num(e[0]) + "\" miny=\"" + num(e[1]) + "\" maxx=\"" +
                        num(e[2]) + "\" maxy=\"" + num(e[3]) + "\" />";
    // The request takes a whole number, so 96.4 dpi is sent as 96, although the extent from a
    // scale was worked out with the exact value.
    props += "<IMAGESIZE width=\"" + std::to_string(width) + "\" height=\"" +
             std::to_string(height) + "\" dpi=\"" + std::to_string(long(std::lround(dpi))) +
             "\" />";
    // Both elements name the system the envelope above is expressed in, so extent, features and
    // filters agree. Without a reference both are empty.
    props += coordSysElement("FEATURECOORDSYS", outputReference);
    props += coordSysElement("FILTERCOORDSYS", outputReference);
    std::string background;
    // A background in the description takes precedence over the frame's. If it is not a simple
    // fill, or has no color, no color is sent at all; the frame's own is not used as a fallback.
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
    // May stand without a color attribute, as the BACKGROUND element is written when either of the
    // two is present.
    if (description->transparent)
        background += " transcolor=\"" + colorText(description->transparent) + "\"";
    if (!background.empty())
        props += "<BACKGROUND" + background + " />";
    props += std::string("<OUTPUT type=\"") + type + "\" />";
    if (legend) {
        // A fixed size needs both numbers above zero; otherwise the legend may grow to fit its
        // content. A caller passes 0 for width or height to ask for that.
        props += "<LEGEND";
        if (legendSize && legendSize[0] > 0 && legendSize[1] > 0)
            props += " width=\"" + std::to_string(legendSize[0]) + "\" height=\"" +
                     std::to_string(legendSize[1]) + "\"";
        else
            props += " autoextend=\"true\"";
        if (!legendColor.empty())
            props += " backgroundcolor=\"" + legendColor + "\"";
        // The settings are appended as ready attribute text, so a non-empty string has to begin
        // with its own space.
        props += legendSettings + " />";
    }

    // The layers bottom first, as the map configuration lists them.
    std::string list = "<LAYERLIST>";
    std::string extraLayers;
    long count = 0;
    description->layers->get_Count(&count);
    // Layer 0 is the topmost, hence the walk from the back. Testing before decrementing lets an
    // unsigned index reach 0 and stop without wrapping: three layers are visited as 2, 1, 0.
    for (size_t i = frame->layers.size(); i-- > 0;) {
        DocLayer& layer = frame->layers[i];
        bool visible = layer.visible;
        CComPtr<ILayerDescription> ld;
        // Descriptions are matched to layers by position. If the description lists fewer layers
        // than the frame has, the remaining ones keep the visibility set in the document.
        if (long(i) < count)
            description->layers->get_Element(long(i), &ld);
        LayerDescriptionImpl* d = asLayerDescription(ld);
        if (d)
            visible = d->visible;
        // Fully transparent layers would show nothing, so they are switched off whatever the
        // description says.
        if (layer.transparency >= 100)
            visible = false;
        std::string def = "<LAYERDEF id=\"" + xmlEscape(layer.key) + "\" visible=\"" +
                          (visible ? "true" : "false") + "\">";
        if (layer.layer) {
            // A renderer is sent only when it differs from the document's, since the service
            // already has that one from the configuration it was added with.
            std::string renderer = layer.renderer ? definitionOf(layer.renderer) : std::string();
            if (!renderer.empty() && renderer != layer.documentRenderer)
                def += renderer;
            FilterParts parts;
            if (layer.definition && selectionFilter(layer.definition, parts)) {
                // A spatial part that cannot be written would otherwise be lost, and the layer
                // would show features its definition excludes. So the definition is begun anew as
                // invisible, which also drops the renderer added above.
                std::string spatial = parts.spatial ? spatialFilterText(parts) : std::string();
                if (parts.spatial && spatial.empty())
                    def = "<LAYERDEF id=\"" + xmlEscape(layer.key) + "\" visible=\"false\">";
                else if (!parts.where.empty() || !spatial.empty())
                    def += "<SPATIALQUERY where=\"" + xmlEscape(parts.where) + "\">" + spatial +
                           "</SPATIALQUERY>";
            }
        }
        // The service knows the catalog's items and not the catalog itself, so one entry per item
        // takes the place of the entry built so far, including its renderer and query. Skipping
        // the rest means no selection is drawn for a catalog.
        if (layer.catalog) {
            // The catalog is drawn as the image layers of its items.
            def.clear();
            for (const std::string& key : layer.itemKeys)
                def += "<LAYERDEF id=\"" + xmlEscape(key) + "\" visible=\"" +
                       (visible ? "true" : "false") + "\"></LAYERDEF>";
            list += def;
            continue;
        }
        // Closes whichever opening tag def holds by now, the normal one or the hidden one.
        list += def + "</LAYERDEF>";
        // The selected features of the layer, drawn over it with the
        // selection symbol, and their buffer.
        FilterParts selected;
        if (layer.layer && d && d->selection && filterOfIds(d->selection, selected)) {
            std::string spatial = selected.spatial ? spatialFilterText(selected) : std::string();
            // Written even with an empty where clause, since the selection's features must be
            // narrowed by one part or the other; shared by the selection layer below.
            std::string query = "<SPATIALQUERY where=\"" + xmlEscape(selected.where) + "\">" +
                                spatial + "</SPATIALQUERY>";
            // A second feature layer that reads the same data as the drawn one through fromlayer,
            // restricted to the selected features. The layer's index makes its id unique: layer 2
            // gives vel_selection2.
            if (d->showSelectionSymbol && d->selectionSymbol)
                extraLayers += "<LAYER type=\"featureclass\" name=\"selection" + std::to_string(i) +
                               "\" id=\"vel_selection" + std::to_string(i) +
                               "\"><DATASET fromlayer=\"" + xmlEscape(layer.key) + "\" />" + query +
                               "<SIMPLERENDERER>" + definitionOf(d->selectionSymbol) +
                               "</SIMPLERENDERER></LAYER>";
            if (d->drawBuffer && d->bufferDistance > 0) {
                Shape buffer;
                // The buffer is computed here and not by the service, then sent as plain polygons
                // in map units. A failed or empty buffer is left out without failing the export.
                if (bufferOfSelection(frame, &layer, d->selection, d->bufferDistance, buffer) &&
                    !buffer.parts.empty()) {
                    std::string objects;
                    for (const auto& ring : buffer.parts)
                        objects += "<OBJECT units=\"database\"><POLYGON coords=\"" +
                                   pairsText(ring) +
                                   "\"><SIMPLEPOLYGONSYMBOL fillcolor=\"255,0,0\" "
                                   "filltransparency=\"0.3\" boundarycolor=\"255,0,0\" />"
                                   "</POLYGON></OBJECT>";
                    extraLayers += "<LAYER type=\"acetate\" name=\"buffer" + std::to_string(i) +
                                   "\" id=\"vel_buffer" + std::to_string(i) + "\">" + objects +
                                   "</LAYER>";
                }
            }
        }
    }
    list += "</LAYERLIST>";
    // The description's graphics: its custom graphics in map units, its
    // elements in image pixels, then its surrounds.
    int n = 0;
    // Wraps one graphic in an acetate layer of its own. Empty text adds nothing and uses up no
    // number, so the ids run vel_graphic0, vel_graphic1 and on without gaps across the three kinds
    // of graphics below.
    auto graphic = [&](const std::string& objects) {
        if (objects.empty())
            return;
        extraLayers += "<LAYER type=\"acetate\" name=\"graphic" + std::to_string(n) +
                       "\" id=\"vel_graphic" + std::to_string(n) + "\">" + objects + "</LAYER>";
        ++n;
    };
    long custom = 0;
    if (description->customGraphics)
        description->customGraphics->get_Count(&custom);
    for (long k = 0; k < custom; ++k) {
        CComPtr<IGraphicElement> g;
        description->customGraphics->get_Element(k, &g);
        graphic(elementObjects(g, true));
    }
    for (auto& element : description->elements)
        graphic(elementObjects(element, false));
    // Map units covered by one pixel, taken from the requested extent: 2540 units over 960 pixels
    // are about 2.65. Surrounds need it because they are placed in pixels.
    const double unitsPerPixel = (e[2] - e[0]) / double(std::max<long>(width, 1));
    for (auto& placed : description->surrounds)
        graphic(surroundObject(placed.surround, placed.x, placed.y, height, frame->units, dpi,
                               unitsPerPixel));
    // The added layers follow the properties in the order they were collected: selections and
    // buffers from the bottom layer up, then graphics, then the caller's extra text.
    std::string request = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\">"
                          "<REQUEST><GET_IMAGE><PROPERTIES>" +
                          props + list + "</PROPERTIES>" + extraLayers + extra +
                          "</GET_IMAGE></REQUEST></VELXML>";
    std::string answer;
    bool ok = askImages(service, request, answer);
    // Reads and clears the flag in one step, so a stop that arrives at this moment is neither lost
    // nor left behind for the next drawing. Tested before the answer, as an interrupted drawing
    // may well answer with an error and should still be reported as stopped.
    if (m_stop.exchange(0))
        return fail(E_ABORT, "The export was stopped.");
    if (!ok) {
        std::string message = "The map cannot be drawn: " + answer;
        return fail(E_FAIL, message.c_str());
    }
    std::string value;
    if (!attribute(answer, "OUTPUT", "file", file))
        return fail(E_FAIL, "The image service named no file.");
    if (legend && legendFile && !attribute(answer, "LEGEND", "file", *legendFile))
        return fail(E_FAIL, "The image service drew no legend.");
    const char* names[4] = {"minx", "miny", "maxx", "maxy"};
    // The service may draw a somewhat different extent than asked, for instance to suit the
    // image's proportions, so its own ENVELOPE is reported. The requested value stands in for a
    // coordinate the answer doesn't give.
    for (int i = 0; i < 4; ++i) {
        drawn[i] = e[i];
        if (attribute(answer, "ENVELOPE", names[i], value))
            drawn[i] = std::strtod(value.c_str(), nullptr);
    }
    return S_OK;
}

namespace {
// Holds what an export produced. Its fields are public because the export methods let drawMap
// write straight into file and drawn and set reference afterwards. Created with one reference,
// which passes to the client.
class ImageResult : public IImageResult, public WincomObject {
  public:
    WINCOM_UNKNOWN(IImageResult)
    void* findInterface(REFIID iid) override {
        return iid == IID_IImageResult ? static_cast<IImageResult*>(this) : nullptr;
    }
    // Builds a new envelope at each call, so a client that changes the one it got does not alter
    // the result.
    HRESULT get_Extent(IEnvelope** extent) override {
        if (!extent)
            return E_POINTER;
        *extent = nullptr;
        Shape s;
        s.kind = ovinGeometryEnvelope;
        s.xmin = drawn[0], s.ymin = drawn[1], s.xmax = drawn[2], s.ymax = drawn[3];
        s.empty = false;
        // The geometry is released after the query because the requested interface carries a
        // reference of its own.
        IGeometry* g = makeGeometry(s, reference);
        g->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(extent));
        g->Release();
        return S_OK;
    }
    // Despite the name this is the picture's path in the file system, with no scheme in front;
    // ExportLayout relies on that to read and remove legend pictures.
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

// Checks everything the client passed before any drawing starts, then lets drawMap fill a new
// result. The client gets the result only on success; on failure it is released and *result stays
// null.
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
    // The description's frame is compared by address and not touched, so a description made for
    // another document is refused here without following its pointer.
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
    // Without a display the size stays 0 and is refused below; without a type the format is 1,
    // JPEG.
    long width = 0, height = 0, format = 1;
    double dpi = 96;
    if (display) {
        display->get_Width(&width);
        display->get_Height(&height);
        display->get_DeviceResolution(&dpi);
    }
    if (type)
        type->get_Format(&format);
    // The resolution test is negated so that NaN fails as well. The limit of 20000 a side matches
    // the pixel count given to the service in drawMap.
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000 || !(dpi > 0) || dpi > 2400)
        return fail(E_INVALIDARG, "The image size is not one the engine draws.");
    // Limits set on the server; 0 or less means that side is not limited.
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
// The page as clients see and change it. get_Page builds it once and hands the same object to
// every caller, so a replaced map description or extent stays in force for later layout exports.
// Sizes and units are read straight from the document.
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
    // The index counts the frames placed on the page, not the document's data frames. The returned
    // description is the live one, with a reference added for the caller; changes to it show in
    // the next export.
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
        // Only descriptions that asDescription recognizes are taken, because ExportLayout uses
        // them as MapDescriptionImpl without testing again.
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
    // A null extent is refused, so once set the extent can be replaced but not removed.
    HRESULT putref_Extent(IEnvelope* e) override {
        if (!e)
            return E_INVALIDARG;
        extent = e;
        return S_OK;
    }
    // Shared ownership keeps the document, and with it the items that frameItems points into,
    // alive as long as a client holds the page.
    std::shared_ptr<Document> doc;
    std::vector<CComPtr<IMapDescription>> frames; // one per FRAME item
    // Runs in step with frames: entry i is the page item on which description i is drawn. Both
    // must be extended together, as get_Page does. The pointers are not owned and need doc->page
    // to stay unchanged.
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
    // Built on the first request and then kept in m_page.
    if (!m_page) {
        auto* p = new Page;
        p->doc = m_doc;
        for (const DocPageItem& item : m_doc->page) {
            if (item.kind != "FRAME")
                continue;
            // Page items refer to data frames by name. An item whose name matches none is left off
            // the page's list and so takes no part in the export.
            for (auto& f : m_doc->frames)
                if (f->name == item.dataframe) {
                    p->frames.emplace_back();
                    // Attach takes over the reference the new description was created with; plain
                    // assignment would add a second one and leak it.
                    p->frames.back().Attach(newMapDescription(m_doc, f.get()));
                    p->frameItems.push_back(&item);
                }
        }
        // The export extent begins as the whole page, in page units and with no coordinate system.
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
        // m_page takes over the page's first reference; the caller's own is added below.
        m_page.Attach(p);
    }
    *page = m_page.get();
    (*page)->AddRef();
    return S_OK;
}

namespace {

// An RGBA picture in memory (rows top-down), read and written with libpng.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Picture() = default;
    // Starts opaque white. The products are made in size_t because 20000 by 20000 pixels of four
    // bytes come to 1.6 billion, close to the limit of an int.
    Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 255) {}
    bool read(const std::string& path) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return false;
        // Set between the two libpng calls, so palette, gray and RGB files are all converted to
        // four 8-bit channels and the rest of Picture deals with one layout.
        image.format = PNG_FORMAT_RGBA;
        width = int(image.width);
        height = int(image.height);
        rgba.assign(PNG_IMAGE_SIZE(image), 0);
        // On failure width and height have already changed and the pixels may be incomplete, so
        // the picture must not be used when this returns false.
        if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
            png_image_free(&image);
            return false;
        }
        return true;
    }
    bool write(const std::string& path) const {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    }
    void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b) {
        // The far edges are exclusive. Clipping first lets callers pass boxes that reach beyond
        // the picture; one that lies outside or is turned inside out paints nothing.
        x0 = std::max(x0, 0), y0 = std::max(y0, 0);
        x1 = std::min(x1, width), y1 = std::min(y1, height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
            }
    }
    // A black line one pixel wide, drawn just inside the box, as x1 and y1 themselves no longer
    // belong to it.
    void frame(int x0, int y0, int x1, int y1) {
        fill(x0, y0, x1, y0 + 1, 0, 0, 0);
        fill(x0, y1 - 1, x1, y1, 0, 0, 0);
        fill(x0, y0, x0 + 1, y1, 0, 0, 0);
        fill(x1 - 1, y0, x1, y1, 0, 0, 0);
    }
    // Lays `other` over this picture with its top left at (x, y).
    void paste(const Picture& other, int x, int y) {
        for (int j = 0; j < other.height; ++j)
            for (int i = 0; i < other.width; ++i) {
                int tx = x + i, ty = y + j;
                if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                    continue;
                const uint8_t* s = &other.rgba[(size_t(j) * size_t(other.width) + size_t(i)) * 4];
                uint8_t* d = &rgba[(size_t(ty) * size_t(width) + size_t(tx)) * 4];
                // Weighs the two colors by the alpha of the upper one. Black at alpha 128 over
                // white gives (0 * 128 + 255 * 127) / 255 = 127. The page below counts as opaque
                // and stays so.
                const int a = s[3];
                for (int c = 0; c < 3; ++c)
                    d[c] = uint8_t((s[c] * a + d[c] * (255 - a)) / 255);
                d[3] = 255;
            }
    }
};

// A round length (1, 2 or 5 times a power of ten) of at most `most`.
// A description of the frame's map with every layer hidden on a white
// background (`transparent`: white is the transparent colour), for a
// picture of graphics alone; null when it cannot be made.
IMapDescription* blankDescription(const std::shared_ptr<Document>& doc, DocFrame* frame,
                                  bool transparent) {
    // Owned by the local pointer until Detach, so the early returns release it; on success its
    // single reference goes to the caller.
    CComPtr<IMapDescription> blank;
    blank.Attach(newMapDescription(doc, frame));
    MapDescriptionImpl* d = asDescription(blank);
    if (!d)
        return nullptr;
    // Hides the layers through the description and leaves the document's own settings alone.
    long n = 0;
    d->layers->get_Count(&n);
    for (long k = 0; k < n; ++k) {
        CComPtr<ILayerDescription> ld;
        d->layers->get_Element(k, &ld);
        ld->put_Visible(VARIANT_FALSE);
    }
    CComPtr<IRgbColor> white;
    AfCreateInstance(CLSID_RgbColor, nullptr, CLSCTX_ALL, IID_IRgbColor,
                     reinterpret_cast<void**>(&white));
    CComPtr<ISimpleFillSymbol> fill;
    AfCreateInstance(CLSID_SimpleFillSymbol, nullptr, CLSCTX_ALL, IID_ISimpleFillSymbol,
                     reinterpret_cast<void**>(&fill));
    if (!white || !fill)
        return nullptr;
    white->put_Red(255);
    white->put_Green(255);
    white->put_Blue(255);
    fill->putref_Color(white);
    d->background = fill;
    // Marks the same white as transparent, so the background vanishes where the picture is pasted.
    // White parts of the graphics themselves would vanish too.
    if (transparent)
        d->transparent = white;
    return blank.Detach();
}

double roundLength(double most) {
    if (!(most > 0))
        return 0;
    // The power of ten at or below most, then the largest of 5, 2 and 1 times it that still fits:
    // 3700 gives p = 1000, where 5000 is too long and 2000 fits. Zero, negative and NaN lengths
    // were answered with 0.
    double p = std::pow(10.0, std::floor(std::log10(most)));
    for (double f : {5.0, 2.0, 1.0})
        if (f * p <= most)
            return f * p;
    // Reached when rounding in log10 and pow leaves p a trace above most.
    return p;
}

} // namespace

// The service draws a legend together with a map, so a whole map is drawn at the image
// description's size and its picture thrown away. The result names the legend's file, but its
// extent and coordinate system are those of the map.
HRESULT MapServer::ExportLegend(ILegend* legend, IMapDescription* description, long width,
                                long height, IColor* background, IImageDescription* image,
                                IImageResult** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    m_stop.store(0);
    MapDescriptionImpl* d = asDescription(description);
    if (!d || !image || !m_doc)
        return E_INVALIDARG;
    CComPtr<IImageDisplay> display;
    CComPtr<IImageType> type;
    image->get_Display(&display);
    image->get_Type(&type);
    long mapWidth = 0, mapHeight = 0, format = 1;
    double dpi = 96;
    if (display) {
        display->get_Width(&mapWidth);
        display->get_Height(&mapHeight);
        display->get_DeviceResolution(&dpi);
    }
    if (type)
        type->get_Format(&format);
    // The map's size must be positive, while 0 is allowed for the legend and lets it grow to fit
    // its content.
    if (mapWidth <= 0 || mapHeight <= 0 || mapWidth > 20000 || mapHeight > 20000 || width < 0 ||
        height < 0 || width > 20000 || height > 20000)
        return fail(E_INVALIDARG, "The legend size is not one the engine draws.");
    std::string color = background ? colorText(background) : std::string();
    long size[2] = {width, height};
    auto* r = new ImageResult;
    std::string mapFile;
    HRESULT hr = drawMap(d->frame, d, mapWidth, mapHeight, dpi, format, std::string(), mapFile,
                         r->drawn, true, size, &r->file, color, legendAttributes(legend));
    // Done before the result is tested, as drawMap can fail over the legend after it has already
    // named a map file, which would otherwise stay in the output directory.
    if (!mapFile.empty())
        std::remove(mapFile.c_str());
    if (FAILED(hr)) {
        r->Release();
        return hr;
    }
    r->reference = d->reference;
    *result = r;
    return S_OK;
}

// Composes the page in memory. The map frames are drawn first and pasted on a white sheet, then
// the page's other items in document order over them, and the sheet is written as one PNG.
// Intermediate pictures go through files in the output directory and are removed once read. A
// failed drawing ends the whole export.
HRESULT MapServer::ExportLayout(IPage* pageIn, IImageDescription* image, IImageResult** result) {
    if (!result)
        return E_POINTER;
    *result = nullptr;
    m_stop.store(0);
    // Rejects null as well as pages of another class; the code below needs the fields of Page.
    auto* page = dynamic_cast<Page*>(pageIn);
    if (!page || !image || !m_doc)
        return E_INVALIDARG;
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
    // The sheet is written with libpng, so no other format can be produced here.
    if (format != 5 && format != 4)
        return fail(E_INVALIDARG, "The engine draws page layouts as PNG only.");
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
        return fail(E_INVALIDARG, "The page size is not one the engine draws.");
    // Page units to pixels: the export extent (the page, or a part of it)
    // fills the picture, y up.
    double e[4] = {0, 0, m_doc->pageWidth, m_doc->pageHeight};
    if (page->extent)
        page->extent->QueryCoords(&e[0], &e[1], &e[2], &e[3]);
    if (!(e[2] > e[0]) || !(e[3] > e[1]))
        return fail(E_INVALIDARG, "The page extent is empty.");
    // Each direction has its own factor, so an image whose proportions differ from the extent's
    // stretches the layout to fill it.
    const double sx = double(width) / (e[2] - e[0]), sy = double(height) / (e[3] - e[1]);
    // Item positions have their origin at the bottom left, pixels at the top left. On a page 11
    // units high at 100 pixels a unit, an item at x 1, y 1, 4 wide and 3 high gets x 100 to 500
    // and y 700 to 1000. Rounding the edges, not the size, lets items that touch on the page touch
    // in the picture.
    auto box = [&](const DocPageItem& item, int& x0, int& y0, int& x1, int& y1) {
        x0 = int(std::lround((item.x - e[0]) * sx));
        x1 = int(std::lround((item.x + item.width - e[0]) * sx));
        y0 = int(std::lround((e[3] - item.y - item.height) * sy));
        y1 = int(std::lround((e[3] - item.y) * sy));
    };
    // The page's inches per unit, for the frames' scales.
    static const double kInches[] = {0,          1,       1.0 / 72,  12,       36,
                                     63360,      72913.4, 1 / 25.4,  1 / 2.54, 39.3700787,
                                     39370.0787, 0,       3.93700787};
    const double inchesPerUnit =
        m_doc->pageUnits > 0 && m_doc->pageUnits <= 12 ? kInches[m_doc->pageUnits] : 1;
    Picture sheet{int(width), int(height)};
    // Keyed by data frame name and filled while the frames are drawn; scale bars look their frame
    // up here, which is one reason why the frames come first.
    std::map<std::string, double> metersPerPixel; // of each frame drawn
    for (size_t i = 0; i < page->frames.size(); ++i) {
        const DocPageItem& item = *page->frameItems[i];
        int x0, y0, x1, y1;
        box(item, x0, y0, x1, y1);
        // Too small to hold a map inside its border. No scale is recorded either, so a scale bar
        // that has just this frame is left out.
        if (x1 - x0 < 2 || y1 - y0 < 2)
            continue;
        MapDescriptionImpl* d = asDescription(page->frames[i]);
        // Lives on the stack for the sake of its drawn array; it must not be handed out or
        // released.
        ImageResult drawn;
        std::string file;
        HRESULT hr =
            drawMap(d->frame, d, x1 - x0, y1 - y0, dpi, 5, std::string(), file, drawn.drawn);
        if (FAILED(hr))
            return hr;
        Picture map;
        bool ok = map.read(file);
        // Removed before the outcome is examined, so an unreadable picture leaves no file behind.
        std::remove(file.c_str());
        if (!ok)
            return fail(E_FAIL, "The frame's map cannot be read back.");
        sheet.paste(map, x0, y0);
        sheet.frame(x0, y0, x1, y1);
        SpatialReference* r = asReference(d->reference);
        double unitMeters = r && r->units() == 11 ? 111319.490793 : 1.0;
        // Taken from the extent actually drawn and not the one requested. A frame showing 2540 m
        // across 400 pixels gives 6.35.
        metersPerPixel[item.dataframe] =
            (drawn.drawn[2] - drawn.drawn[0]) * unitMeters / double(x1 - x0);
    }
    // A text drawn by the image service as a pixel acetate object on a
    // transparent picture of the first data frame with every layer hidden,
    // then laid on the page with its baseline at `baseline`, from `x`.
    auto pageText = [&](const std::string& label, double points, int x, int baseline) -> HRESULT {
        // Nothing to write counts as success. The first data frame merely provides a service to
        // draw through; its layers are hidden.
        if (m_doc->frames.empty() || label.empty())
            return S_OK;
        // Room for ascenders and descenders: 10 points at 96 dpi are 13.3 pixels, times 1.6 and
        // rounded up 22. The minimum keeps tiny sizes from yielding an empty image.
        const int boxHeight = std::max(4, int(std::ceil(points / 72.0 * dpi * 1.6)));
        // The box runs to the right edge of the sheet, so a label that is too long is cut there.
        const int boxWidth = std::max(4, int(width) - x);
        CComPtr<IMapDescription> blank;
        blank.Attach(blankDescription(m_doc, m_doc->frames.front().get(), true));
        MapDescriptionImpl* d = asDescription(blank);
        CComPtr<IElement> element;
        AfCreateInstance(CLSID_Element, nullptr, CLSCTX_ALL, IID_IElement,
                         reinterpret_cast<void**>(&element));
        if (!d || !element)
            return E_OUTOFMEMORY;
        char size[32];
        std::snprintf(size, sizeof size, "%g", points);
        // The text stands a third of the box height above its lower edge, leaving space below for
        // descenders. The label is escaped because it comes from the document.
        std::string object = "<OBJECT units=\"pixel\"><TEXT coords=\"1 " +
                             std::to_string(boxHeight / 3) + "\" label=\"" + xmlEscape(label) +
                             "\"><TEXTMARKERSYMBOL fontsize=\"" + size +
                             "\" fontcolor=\"0,0,0\" /></TEXT></OBJECT>";
        CComBSTR definition(object.c_str());
        element->put_Definition(definition);
        // Goes into the elements that drawMap writes in image pixels, which fits the coordinates
        // used above.
        d->elements.emplace_back(element.get());
        ImageResult drawn;
        std::string file;
        HRESULT hr =
            drawMap(d->frame, d, boxWidth, boxHeight, dpi, 5, std::string(), file, drawn.drawn);
        if (FAILED(hr))
            return hr;
        Picture text;
        bool ok = text.read(file);
        std::remove(file.c_str());
        // Shifts the picture so that its baseline meets the wanted one: with a box of 22 the text
        // stands 7 above the lower edge, so for baseline 300 the top goes to 285. A picture that
        // cannot be read back leaves out the text without failing the page.
        if (ok)
            sheet.paste(text, x, baseline - boxHeight + boxHeight / 3);
        return S_OK;
    };
    // FRAME items match none of the branches below, having been drawn already.
    for (const DocPageItem& item : m_doc->page) {
        int x0, y0, x1, y1;
        box(item, x0, y0, x1, y1);
        if (item.kind == "LEGEND") {
            // Uses the description held by the page, so the legend reflects changes a client made
            // to that frame's map.
            for (size_t i = 0; i < page->frames.size(); ++i) {
                if (page->frameItems[i]->dataframe != item.dataframe)
                    continue;
                CComPtr<IImageResult> legend;
                CComPtr<IImageDescription> legendImage;
                AfCreateInstance(CLSID_ImageDescription, nullptr, CLSCTX_ALL, IID_IImageDescription,
                                 reinterpret_cast<void**>(&legendImage));
                CComPtr<IImageDisplay> legendDisplay;
                AfCreateInstance(CLSID_ImageDisplay, nullptr, CLSCTX_ALL, IID_IImageDisplay,
                                 reinterpret_cast<void**>(&legendDisplay));
                CComPtr<IImageType> png;
                AfCreateInstance(CLSID_ImageType, nullptr, CLSCTX_ALL, IID_IImageType,
                                 reinterpret_cast<void**>(&png));
                if (!legendImage || !legendDisplay || !png)
                    return E_OUTOFMEMORY;
                // Size of the map that is drawn along with the legend and discarded. At least 2
                // pixels, because ExportLegend refuses an empty map even where the legend itself
                // may be 0.
                legendDisplay->put_Width(std::max(x1 - x0, 2));
                legendDisplay->put_Height(std::max(y1 - y0, 2));
                legendDisplay->put_DeviceResolution(dpi);
                png->put_Format(5);
                legendImage->putref_Display(legendDisplay);
                legendImage->putref_Type(png);
                HRESULT hr = ExportLegend(nullptr, page->frames[i], x1 - x0, y1 - y0, nullptr,
                                          legendImage, &legend);
                if (FAILED(hr))
                    return hr;
                CComBSTR path;
                legend->get_URL(&path);
                Picture picture;
                bool ok = picture.read(utf8(path));
                // The picture is needed only for pasting, so the file is removed whether or not it
                // could be read.
                std::remove(utf8(path).c_str());
                if (ok)
                    sheet.paste(picture, x0, y0);
                sheet.frame(x0, y0, x1, y1);
                // One legend per item, from the first frame on the page that shows the same data
                // frame.
                break;
            }
        } else if (item.kind == "SCALEBAR") {
            auto it = metersPerPixel.find(item.dataframe);
            if (it == metersPerPixel.end() || !(it->second > 0))
                continue;
            // Four segments, black and white, of a round length in meters.
            double length = roundLength(double(x1 - x0) * it->second);
            // A box 200 pixels wide at 6.35 m a pixel covers 1270 m; the round length is 1000 m
            // and the bar 157 pixels. As the length is at most what the box covers, the bar stays
            // within it.
            int pixels = int(std::lround(length / it->second));
            // The bar takes the middle third of the item's height, leaving the lower third for the
            // labels.
            int barTop = y0 + (y1 - y0) / 3, barBottom = y1 - (y1 - y0) / 3;
            for (int k = 0; k < 4; ++k) {
                // Multiplying before dividing makes neighboring segments share their edge and the
                // last one end exactly at the bar's end: 157 pixels split at 39, 78 and 117.
                int a = x0 + pixels * k / 4, b = x0 + pixels * (k + 1) / 4;
                if (k % 2 == 0)
                    sheet.fill(a, barTop, b, barBottom, 0, 0, 0);
                else
                    sheet.fill(a, barTop, b, barBottom, 255, 255, 255);
            }
            sheet.frame(x0, barTop, x0 + pixels, barBottom);
            // Its labels below the bar, centred on its start, its middle
            // and its end (the length with its unit).
            const double points = std::max(6.0, (y1 - barBottom) * 72.0 / dpi * 0.8);
            // Chosen from the full length and applied to every label, so a bar of 1000 m reads 0,
            // 0.5 and 1 km, not a mixture of units.
            const bool km = length >= 1000;
            auto number = [&](double meters) {
                char text[64];
                std::snprintf(text, sizeof text, "%g", km ? meters / 1000 : meters);
                return std::string(text);
            };
            const int baseline = y1;
            for (const auto& [at, label] :
                 {std::pair<int, std::string>{x0, "0"},
                  std::pair<int, std::string>{x0 + pixels / 2, number(length / 2)},
                  std::pair<int, std::string>{x0 + pixels, number(length) + (km ? " km" : " m")}}) {
                // Centred on its mark (a glyph is about half as wide as
                // the type is high).
                int half = int(double(label.size()) * points / 72.0 * dpi * 0.28);
                // Half the estimated label width is taken off the mark; four characters at 6
                // points and 96 dpi give 8 pixels. The maximum keeps a label at the left edge from
                // starting outside the sheet.
                HRESULT hr = pageText(label, points, std::max(0, at - half), baseline);
                if (FAILED(hr))
                    return hr;
            }
        } else if (item.kind == "NORTHARROW") {
            // A black triangle pointing up, `size` page units high.
            int size = int(std::lround(item.size * sy));
            int cx = int(std::lround((item.x - e[0]) * sx)),
                base = int(std::lround((e[3] - item.y) * sy));
            for (int j = 0; j < size; ++j) {
                // Widens from the tip to the base: for a size of 30 the first row has half = 0,
                // one pixel, and the last half = 10, 21 pixels. Dividing last keeps the steps
                // even.
                int half = size / 3 * (j + 1) / std::max(size, 1);
                sheet.fill(cx - half, base - size + j, cx + half + 1, base - size + j + 1, 0, 0, 0);
            }
            // "N" above its point.
            const double points = std::max(6.0, size * 72.0 / dpi / 3);
            // The letter is a third of the arrow's height. For a size of 30 at 96 dpi that is 7.5
            // points or 10 pixels: it starts 3 pixels left of the axis and its baseline lies 2
            // pixels above the tip.
            HRESULT hr = pageText("N", points, cx - int(points / 72.0 * dpi / 3),
                                  base - size - int(points / 72.0 * dpi / 4));
            if (FAILED(hr))
                return hr;
        } else if (item.kind == "TEXT" && !item.text.empty()) {
            // The item's size is in points and its y is the text's baseline, so the height of its
            // box is not used.
            HRESULT hr = pageText(item.text, item.size, x0, int(std::lround((e[3] - item.y) * sy)));
            if (FAILED(hr))
                return hr;
        }
        (void)inchesPerUnit;
    }
    // drawMap makes its own check, but a page on which nothing was drawn through the service gets
    // here without it.
    if (m_outputDirectory.empty())
        return fail(E_INVALIDARG, "The output directory does not exist.");
    // Shared by all servers of the process; together with the process id it keeps names distinct
    // when several processes write to one directory.
    static std::atomic<int> counter{0};
    std::string file = m_outputDirectory + "/_layout" + std::to_string(getpid()) + "_" +
                       std::to_string(counter++) + ".png";
    if (!sheet.write(file))
        return fail(E_FAIL, "The page cannot be written.");
    auto* r = new ImageResult;
    r->file = file;
    // The extent is in page units, so no coordinate system is set on this result.
    r->drawn[0] = e[0], r->drawn[1] = e[1], r->drawn[2] = e[2], r->drawn[3] = e[3];
    *result = r;
    return S_OK;
}

// ---------------------------------------------------------------- legend information

namespace {

// One row of a legend: the text to show and the markup of its symbol, ready to be put into a
// graphic.
struct LegendEntry {
    std::string label, symbol;
};

// The attribute's value in an element's opening tag.
std::string tagAttribute(const std::string& tag, const char* name) {
    // Expects just the text of one opening tag, unlike attribute, which finds the element itself.
    // Entities in the value are not decoded.
    std::string key = std::string(" ") + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos)
        return {};
    size_t from = at + key.size();
    // If the closing quote is missing, the length becomes huge and substr returns the rest of the
    // tag.
    return tag.substr(from, tag.find('"', from) - from);
}

// The first symbol element (…SYMBOL … /> or …SYMBOL>…</…SYMBOL>) from `at`.
std::string symbolFrom(const std::string& text, size_t at) {
    for (size_t p = text.find('<', at); p != std::string::npos; p = text.find('<', p + 1)) {
        size_t end = text.find_first_of(" />", p + 1);
        std::string name = text.substr(p + 1, end - p - 1);
        // Accepts names that end in SYMBOL and have something before it. A closing tag gives an
        // empty name, because the slash right after "<" ends it, so it is passed over.
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "SYMBOL") == 0) {
            size_t close = text.find("/>", p);
            size_t gt = text.find('>', p);
            // The tag closes itself when the first "/>" comes before its first ">". In an element
            // with children the "/>" belongs to a child and lies further on.
            if (close != std::string::npos && close < gt + 1)
                return text.substr(p, close + 2 - p);
            // The element is taken with its children, up to the first closing tag of the same
            // name.
            std::string closing = "</" + name + ">";
            size_t c = text.find(closing, p);
            if (c != std::string::npos)
                return text.substr(p, c + closing.size() - p);
            return {};
        }
    }
    return {};
}

// The classes of a renderer element: one per value of a value map, one for
// a simple renderer, those of the first drawing renderer of a group.
std::vector<LegendEntry> legendEntries(const std::string& renderer) {
    std::vector<LegendEntry> out;
    size_t vm = renderer.find("<VALUEMAPRENDERER");
    size_t simple = renderer.find("<SIMPLERENDERER");
    // Whichever renderer stands first in the text decides, so in a group the one listed first
    // provides the classes.
    if (vm != std::string::npos && (simple == std::string::npos || vm < simple)) {
        // Classes are gathered kind by kind: exact values, then ranges, then the rest, each in
        // text order. The result can thus differ from the order in the markup.
        for (const char* kind : {"<EXACT", "<RANGE", "<OTHER"}) {
            for (size_t p = renderer.find(kind, vm); p != std::string::npos;
                 p = renderer.find(kind, p + 1)) {
                std::string tag = renderer.substr(p, renderer.find('>', p) - p);
                std::string label = tagAttribute(tag, "label");
                // Without a label an exact class shows its value, the remaining class the word
                // "Other", and a range its bounds: lower 0 and upper 10 give "0 - 10".
                if (label.empty())
                    label = std::string(kind) == "<OTHER" ? "Other" : tagAttribute(tag, "value");
                if (label.empty())
                    label = tagAttribute(tag, "lower") + " - " + tagAttribute(tag, "upper");
                out.push_back({label, symbolFrom(renderer, p)});
            }
        }
    } else if (simple != std::string::npos) {
        out.push_back({"", symbolFrom(renderer, simple)});
    }
    return out;
}

// One class of a legend. Here image is the path of the swatch picture, empty if it could not be
// drawn, and the description is empty.
class LegendClass : public ILegendClass, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILegendClass)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendClass ? static_cast<ILegendClass*>(this) : nullptr;
    }
    HRESULT get_Label(BSTR* v) override { return putBstr(v, label); }
    HRESULT get_Description(BSTR* v) override { return putBstr(v, ""); }
    HRESULT get_SymbolImage(BSTR* v) override { return putBstr(v, image); }
    std::string label, image;
};

// Owns its classes; GetLegendInfo makes one group per layer.
class LegendGroup : public ILegendGroup, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILegendGroup)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendGroup ? static_cast<ILegendGroup*>(this) : nullptr;
    }
    HRESULT get_Heading(BSTR* v) override { return putBstr(v, heading); }
    HRESULT get_ClassCount(long* n) override {
        if (!n)
            return E_POINTER;
        *n = long(classes.size());
        return S_OK;
    }
    HRESULT get_Class(long i, ILegendClass** c) override {
        if (!c)
            return E_POINTER;
        *c = nullptr;
        // The out pointer was cleared before this test, so a bad index leaves the caller with null
        // and not an old pointer. The other indexed getters do likewise.
        if (i < 0 || size_t(i) >= classes.size())
            return E_INVALIDARG;
        return putRef(c, static_cast<ILegendClass*>(classes[size_t(i)].get()));
    }
    std::string heading;
    std::vector<CComPtr<LegendClass>> classes;
};

// The legend of one layer. Its id is the layer's position in the frame, the same number the client
// asked with.
class LegendInfo : public ILegendInfo, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILegendInfo)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendInfo ? static_cast<ILegendInfo*>(this) : nullptr;
    }
    HRESULT get_LayerID(long* v) override {
        if (!v)
            return E_POINTER;
        *v = id;
        return S_OK;
    }
    HRESULT get_GroupCount(long* n) override {
        if (!n)
            return E_POINTER;
        *n = long(groups.size());
        return S_OK;
    }
    HRESULT get_Group(long i, ILegendGroup** g) override {
        if (!g)
            return E_POINTER;
        *g = nullptr;
        if (i < 0 || size_t(i) >= groups.size())
            return E_INVALIDARG;
        return putRef(g, static_cast<ILegendGroup*>(groups[size_t(i)].get()));
    }
    long id = 0;
    std::vector<CComPtr<LegendGroup>> groups;
};

class LegendInfos : public ILegendInfos, public WincomObject {
  public:
    WINCOM_UNKNOWN(ILegendInfos)
    void* findInterface(REFIID iid) override {
        return iid == IID_ILegendInfos ? static_cast<ILegendInfos*>(this) : nullptr;
    }
    HRESULT get_Count(long* n) override {
        if (!n)
            return E_POINTER;
        *n = long(items.size());
        return S_OK;
    }
    HRESULT get_Element(long i, ILegendInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (i < 0 || size_t(i) >= items.size())
            return E_INVALIDARG;
        return putRef(info, static_cast<ILegendInfo*>(items[size_t(i)].get()));
    }
    std::vector<CComPtr<LegendInfo>> items;
};

} // namespace

// Describes the legend of the requested layers. The classes are read from each layer's renderer
// markup, and a swatch is drawn for each one through drawMap, so the cost is one drawing per
// class. The swatch files stay in the output directory because the client receives their paths.
HRESULT MapServer::GetLegendInfo(BSTR mapName, ILongArray* layerIds, IUnknown*, IImageType* type,
                                 ILegendInfos** infos) {
    if (!infos)
        return E_POINTER;
    *infos = nullptr;
    DocFrame* f = frame(mapName);
    if (!f || !layerIds)
        return fail(E_INVALIDARG, "The document has no map of that name.");
    long format = 1;
    if (type)
        type->get_Format(&format);
    long count = 0;
    layerIds->get_Count(&count);
    auto* result = new LegendInfos;
    // Takes over the list at once. Since infos, groups and classes are attached to their parents
    // as soon as they are made, an early return frees the whole tree.
    CComPtr<ILegendInfos> holder;
    holder.Attach(result);
    for (long k = 0; k < count; ++k) {
        long id = -1;
        layerIds->get_Element(k, &id);
        // Ids are positions in the frame's layers. One bad id fails the entire call.
        if (id < 0 || size_t(id) >= f->layers.size())
            return fail(E_INVALIDARG, "The map has no layer of that id.");
        DocLayer& layer = f->layers[size_t(id)];
        auto* info = new LegendInfo;
        info->id = id;
        result->items.emplace_back();
        result->items.back().Attach(info);
        auto* group = new LegendGroup;
        info->groups.emplace_back();
        info->groups.back().Attach(group);
        // A renderer set on the layer wins over the document's, just as when the map is drawn.
        std::string renderer =
            layer.renderer ? definitionOf(layer.renderer) : layer.documentRenderer;
        long shape = layerShapeType(layer);
        for (const LegendEntry& entry : legendEntries(renderer)) {
            // The swatch: the class symbol on a small transparent picture of
            // the map with every layer hidden.
            CComPtr<IMapDescription> blank;
            // Passing false leaves white as an ordinary background and names no transparent color.
            blank.Attach(blankDescription(m_doc, f, false));
            MapDescriptionImpl* d = asDescription(blank);
            if (!d)
                return E_OUTOFMEMORY;
            // Laid out for the 20 by 14 pixels requested below: a point in the center, a line
            // through the middle and a rectangle, both with a margin of 2. Shapes other than
            // points and polylines get the rectangle. The closing tag chosen next has to match.
            const char* geometry = shape == ovinGeometryPoint ? "<POINT coords=\"10 7\">"
                                   : shape == ovinGeometryPolyline
                                       ? "<LINE coords=\"2 7;18 7\">"
                                       : "<POLYGON coords=\"2 2;2 12;18 12;18 2\">";
            const char* closing = shape == ovinGeometryPoint      ? "</POINT>"
                                  : shape == ovinGeometryPolyline ? "</LINE>"
                                                                  : "</POLYGON>";
            CComPtr<IElement> element;
            AfCreateInstance(CLSID_Element, nullptr, CLSCTX_ALL, IID_IElement,
                             reinterpret_cast<void**>(&element));
            if (!element)
                return E_OUTOFMEMORY;
            // The symbol is already markup cut from the renderer, so escaping it would break it.
            std::string object = std::string("<OBJECT units=\"pixel\">") + geometry + entry.symbol +
                                 closing + "</OBJECT>";
            CComBSTR definition(object.c_str());
            element->put_Definition(definition);
            d->elements.emplace_back(element.get());
            auto* legendClass = new LegendClass;
            legendClass->label = entry.label;
            group->classes.emplace_back();
            group->classes.back().Attach(legendClass);
            double drawn[4];
            // A swatch that cannot be drawn costs the class its picture but not its label, and the
            // remaining classes go on. The extent written to drawn is not needed.
            if (FAILED(drawMap(f, d, 20, 14, 96, format, std::string(), legendClass->image, drawn)))
                legendClass->image.clear();
        }
    }
    *infos = holder.Detach();
    return S_OK;
}

} // namespace vel
