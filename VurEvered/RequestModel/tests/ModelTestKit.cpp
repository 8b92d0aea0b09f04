#include "ModelTestKit.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <unicode/fmtable.h>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPolygonImpl.h"
#include "COruRowImpl.h"
#include "COruVariant.h"
#include "CRendererDataImpl.h"
#include "Display.h"
#include "GIGraphic.h"
#include "GImage.h"
#include "IOruErrorHandler.h"
#include "IOruFeature.h"
#include "IOruMapLabel.h"
#include "IVxlDocument.h"
#include "IVxlGetImage.h"
#include "IVxlLayerDef.h"
#include "IVxlLayerList.h"
#include "IVxlParser.h"
#include "IVxlProperties.h"
#include "IVxlRenderer.h"
#include "IVxlSimpleRenderer.h"
#include "OruTestText.h"
#include "Output.h"
#include "VxlIds.h"
#include "kellinit.h"

namespace modeltest {

namespace {

std::vector<Logged> g_logged;

std::string kitText(Formattable* f) {
    if (!f)
        return std::string();
    icu::UnicodeString u;
    switch (f->getType()) {
    case Formattable::kString:
        f->getString(u);
        break;
    case Formattable::kDouble:
        return std::to_string(f->getDouble());
    case Formattable::kLong:
        return std::to_string(f->getLong());
    case Formattable::kInt64:
        return std::to_string(f->getInt64());
    default:
        return std::string();
    }
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Keeps every message; texts are the key and its arguments.
class KitHandler : public TOruObject<IOruErrorHandler>, public COruAllocated {
  public:
    void printMsg(int level, const COruUString& text) override {
        Logged l;
        l.level = level;
        l.key = utf8(text);
        g_logged.push_back(l);
    }
    void printMsg(int level, const char* bundle, const char* key, Formattable* a, Formattable* b,
                  Formattable* c) override {
        (void)bundle;
        Logged l;
        l.level = level;
        l.key = key ? key : "";
        for (Formattable* f : {a, b, c})
            if (f)
                l.args.push_back(kitText(f));
        g_logged.push_back(l);
    }
    void sendMsg(const char* bundle, const char* key, Formattable* a, Formattable* b,
                 Formattable* c) override {
        printMsg(1, bundle, key, a, b, c);
    }
    void sendWarning(const char* bundle, const char* key, Formattable* a, Formattable* b,
                     Formattable* c) override {
        printMsg(2, bundle, key, a, b, c);
    }
    int getMsg(COruUString& text, const char*, const char* key, Formattable* a, Formattable* b,
               Formattable* c) override {
        std::string t = key ? key : "";
        for (Formattable* f : {a, b, c})
            if (f)
                t += " " + kitText(f);
        text = ustr(t);
        return 1;
    }
};

} // namespace

const std::vector<Logged>& logged() {
    return g_logged;
}

void clearLogged() {
    g_logged.clear();
}

int countLogged(const std::string& key) {
    int n = 0;
    for (const Logged& l : g_logged)
        if (l.key == key)
            ++n;
    return n;
}

std::string getImage(const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VELXML version=\"1.1\"><REQUEST>"
           "<GET_IMAGE>" +
           inner + "</GET_IMAGE></REQUEST></VELXML>";
}

// ---- recording renderer and engine -------------------------------------------

void RecordingRenderer::setExtent(double x, double y, double width, double height) {
    extents.push_back({x, y, width, height});
    // As the renderer library does: the graphic maps the window.
    if (graphic)
        graphic->setExtent(x, y, width, height);
}

void RecordingRenderer::setGraphic(GIGraphic* g) {
    graphic.reset(oruWithRef(g));
}

GIGraphic* RecordingRenderer::getGraphic() {
    return oruWithRef(graphic.get());
}

int RecordingRenderer::drawImage(GImage* image, double x, double y, double width, double height,
                                 int, bool transparent) {
    DrawnImage d;
    if (image)
        d.image.reset(image->Copy());
    d.x = x;
    d.y = y;
    d.width = width;
    d.height = height;
    d.transparent = transparent;
    images.push_back(std::move(d));
    return 1;
}

void RecordingRenderer::setFeatureType(int type) {
    m_type = type;
    featureTypes.push_back(type);
}

int RecordingRenderer::drawFeature(IOruRendererData* data) {
    if (!data)
        return 0;
    auto* impl = static_cast<CRendererDataImpl*>(data);
    DrawnFeature d;
    d.feature.reset(impl->getFeature());
    d.label.reset(impl->getLabel());
    for (int i = 0; i < impl->getSymbolCount(); ++i)
        d.symbols.emplace_back(impl->getSymbol(i));
    d.codePage = utf8(impl->getCodePage());
    d.featureType = m_type;
    features.push_back(std::move(d));
    if (keepEvery > 0 && features.size() % size_t(keepEvery) == 0)
        kept.emplace_back(oruWithRef(data));
    return accept ? 1 : 0;
}

int RecordingEngine::createPointTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                      double bufferRatio, const int* priorities, int angleCount,
                                      const double* angles) {
    Theme t;
    t.kind = 'p';
    t.featureWeight = featureWeight;
    t.labelWeight = labelWeight;
    t.bufferRatio = bufferRatio;
    t.hasPriorities = priorities != nullptr;
    if (priorities)
        t.priorities.assign(priorities, priorities + 8);
    if (angles)
        t.angles.assign(angles, angles + angleCount);
    themes.push_back(t);
    return int(themes.size()) - 1;
}

int RecordingEngine::createLineTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                     double bufferRatio, HowManyLabelsEnum howMany,
                                     LabelPositionEnum position, const int* endPriorities) {
    Theme t;
    t.kind = 'l';
    t.featureWeight = featureWeight;
    t.labelWeight = labelWeight;
    t.bufferRatio = bufferRatio;
    t.howMany = howMany;
    t.position = position;
    if (endPriorities)
        t.matrix.assign(endPriorities, endPriorities + 15);
    themes.push_back(t);
    return int(themes.size()) - 1;
}

int RecordingEngine::createAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight,
                                     double bufferRatio, HowManyLabelsEnum howMany) {
    Theme t;
    t.kind = 'a';
    t.featureWeight = featureWeight;
    t.labelWeight = labelWeight;
    t.bufferRatio = bufferRatio;
    t.howMany = howMany;
    themes.push_back(t);
    return int(themes.size()) - 1;
}

// ---- cursors and features ----------------------------------------------------------

MemCursor::MemCursor(std::vector<IOruRow*> rows, int nullTail) : m_nullTail(nullTail) {
    for (IOruRow* r : rows)
        m_rows.emplace_back(r);
}

int MemCursor::hasMore() {
    return m_at < m_rows.size() || m_nullTail != 0 ? 1 : 0;
}

IOruRow* MemCursor::next() {
    ++nextCalls;
    if (m_at < m_rows.size())
        return oruWithRef(m_rows[m_at++].get());
    if (m_nullTail > 0)
        --m_nullTail;
    return nullptr;
}

namespace {

IOruFeature* kitFeature(IOruFieldCollection* fields, COruVariantCollection* values,
                        IOruFeatureGeometry* geometry) {
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields, *values));
    return new COruFeatureImpl(row.get(), geometry);
}

} // namespace

IOruFeature* makeFeature(const std::vector<std::pair<std::string, std::string>>& fields,
                         IOruFeatureGeometry* geometry) {
    TOruRef<COruFieldCollectionImpl> f(new COruFieldCollectionImpl());
    TOruRef<COruVariantCollection> v(new COruVariantCollection(long(fields.size())));
    long i = 0;
    for (const auto& p : fields) {
        TOruRef<COruFieldImpl> field(
            new COruFieldImpl(ustr(p.first), 254L, short(0), IOruField::TYPE_TEXT));
        f->add(field.get());
        TOruRef<COruVariant> value(new COruVariant(ustr(p.second)));
        v->set(i++, value.get());
    }
    return kitFeature(f.get(), v.get(), geometry);
}

IOruFeature* makeDoubleFeature(const std::string& name, double value) {
    TOruRef<COruFieldCollectionImpl> f(new COruFieldCollectionImpl());
    TOruRef<COruVariantCollection> v(new COruVariantCollection(1L));
    TOruRef<COruFieldImpl> field(
        new COruFieldImpl(ustr(name), 19L, short(8), IOruField::TYPE_DOUBLE));
    f->add(field.get());
    TOruRef<COruVariant> var(new COruVariant(value));
    v->set(0, var.get());
    return kitFeature(f.get(), v.get(), nullptr);
}

IOruFeatureGeometry* makePoint(double x, double y) {
    COruPt* p = new COruPt[1];
    p[0] = COruPt(x, y);
    return new COruMultiPointImpl(p, 1, 1);
}

IOruFeatureGeometry* makePolygon(const std::vector<std::pair<double, double>>& ring) {
    std::vector<COruPt> pts;
    for (const auto& p : ring)
        pts.emplace_back(p.first, p.second);
    unsigned long parts[1] = {0}, rings[1] = {0};
    return new COruPolygonImpl(pts.data(), long(pts.size()), 1, parts, 1, rings, 0.0);
}

// ---- picture files ---------------------------------------------------------------

bool writePng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
              uint8_t a) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int x = 0; x < width; ++x) {
        row[size_t(x) * 4] = r;
        row[size_t(x) * 4 + 1] = g;
        row[size_t(x) * 4 + 2] = b;
        row[size_t(x) * 4 + 3] = a;
    }
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

bool writeJpeg(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[size_t(x) * 3] = r;
        row[size_t(x) * 3 + 1] = g;
        row[size_t(x) * 3 + 2] = b;
    }
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

// ---- fixture -----------------------------------------------------------------------

void ModelTest::SetUpTestSuite() {
    xercesc::XMLPlatformUtils::Initialize();
}

void ModelTest::TearDownTestSuite() {
    xercesc::XMLPlatformUtils::Terminate();
}

void ModelTest::SetUp() {
    TOruRef<KitHandler> handler(new KitHandler());
    OruFrameworksInit(handler.get());
    handler.reset();
    clearLogged();
    output.reset(new Output());
    display.reset(new Display(output.get()));
    drawn.reset(new RecordingRenderer());
    engine.reset(new RecordingEngine());
    display->setRenderer(drawn.get());
    display->setLabelEngine(engine.get());
    TOruRef<GIGraphic> g(display->getGraphic());
    drawn->setGraphic(g.get());
}

void ModelTest::TearDown() {
    m_documents.clear();
    display.reset();
    output.reset();
    drawn.reset();
    engine.reset();
    // The process gets its ordinary handler back.
    OruFrameworksInit(nullptr);
}

IVxlDocument* ModelTest::parse(const std::string& velxml) {
    TOruRef<IVxlParser> parser(createVxlParser());
    COruUString text = ustr(velxml);
    if (!parser || parser->parse(text) != 1) {
        ADD_FAILURE() << "not parsed: " << velxml << "\n"
                      << (parser && parser->getErrorMsg() ? utf8(*parser->getErrorMsg()) : "");
        return nullptr;
    }
    TOruRef<IVxlDocument> doc(parser->getDocument());
    if (!doc) {
        ADD_FAILURE() << "no document: " << velxml;
        return nullptr;
    }
    m_documents.push_back(std::move(doc));
    return m_documents.back().get();
}

TOruRef<IVxlProperties> ModelTest::properties(const std::string& inner) {
    IVxlDocument* doc = parse(getImage("<PROPERTIES>" + inner + "</PROPERTIES>"));
    TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(doc, VXL_IID_GETIMAGE);
    return TOruRef<IVxlProperties>(image ? image->getProperties() : nullptr);
}

TOruRef<IVxlRenderer> ModelTest::renderer(const std::string& rendererXml) {
    TOruRef<IVxlProperties> props =
        properties("<LAYERLIST><LAYERDEF id=\"x\">" + rendererXml + "</LAYERDEF></LAYERLIST>");
    TOruRef<IVxlLayerList> list(props ? props->getLayerList() : nullptr);
    TOruRef<COruObjectList> defs(list ? list->getLayerDefs() : nullptr);
    if (!defs)
        return {};
    COruPosition* pos = defs->getHeadPosition();
    TOruRef<IOruObject> first(pos ? defs->getNext(pos) : nullptr);
    TOruRef<IVxlLayerDef> def = oruQuery<IVxlLayerDef>(first.get(), VXL_IID_LAYERDEF);
    return TOruRef<IVxlRenderer>(def ? def->getRenderer() : nullptr);
}

TOruRef<IVxlSymbol> ModelTest::symbol(const std::string& symbolXml) {
    TOruRef<IVxlRenderer> r = renderer("<SIMPLERENDERER>" + symbolXml + "</SIMPLERENDERER>");
    TOruRef<IVxlSimpleRenderer> simple =
        oruQuery<IVxlSimpleRenderer>(r.get(), VXL_IID_SIMPLERENDERER);
    return TOruRef<IVxlSymbol>(simple ? simple->getSymbol() : nullptr);
}

} // namespace modeltest
