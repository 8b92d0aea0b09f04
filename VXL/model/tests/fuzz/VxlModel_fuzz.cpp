#include <cstddef>
#include <cstdint>
#include <string>

#include <unicode/numfmt.h>
#include <xercesc/util/PlatformUtils.hpp>

#include "COruObjectList.h"
#include "COruString.h"
#include "COruUString.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlQuery.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspaces.h"
#include "GenPtrArray.h"
#include "IOruQuery.h"
#include "IVxlConfig.h"
#include "IVxlDocument.h"
#include "IVxlGetFeatures.h"
#include "IVxlMap.h"
#include "IVxlParser.h"
#include "IVxlProperties.h"
#include "IVxlQuery.h"
#include "VxlIds.h"
#include "VxlModelTestKit.h"

using namespace vxltest;

namespace {

// Only in-memory workspaces are created: a fuzzed configuration never makes
// the harness open directories or servers.
class MemOnlyController : public FakeServerController {
  public:
    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* element) override {
        if (!tagName.isEqualTo(COruUString(kMemWorkspaceTag)))
            return nullptr;
        return FakeServerController::createWorkspace(tagName, element);
    }
};

struct State {
    IVxlParser* parser = nullptr;
    MemOnlyController* controller = nullptr;
    icu::NumberFormat* format = nullptr;
};

State* start() {
    xercesc::XMLPlatformUtils::Initialize();
    auto* s = new State();
    s->parser = createVxlParser();
    s->controller = new MemOnlyController();
    auto* ws = new MemWorkspace("w");
    const struct {
        const char* name;
        OruFeatureType type;
    } classes[] = {
        {"roads", ORU_FEATURE_LINE}, {"lakes", ORU_FEATURE_AREA}, {"cities", ORU_FEATURE_POINT}};
    for (const auto& c : classes) {
        auto* fc = new MemFeatureClass(c.name, c.type);
        fc->addStandardFields()->addField("NAME", IOruField::TYPE_TEXT, 40);
        fc->setExtent(-10, -10, 10, 10);
        fc->setCoordSysId(4326);
        ws->addDataset(fc);
        fc->release();
    }
    s->controller->addMemWorkspace("w", ws);
    ws->release();
    UErrorCode status = U_ZERO_ERROR;
    s->format = icu::NumberFormat::createInstance(icu::Locale::getUS(), status);
    return s;
}

} // namespace

// Map configurations through the parser and into the service model: the
// workspace list, the map properties and every layer are built and their
// service information written, as a component does for a service. Feature
// requests have their query read, written, converted and merged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static State* s = start();
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string::npos)
        return 0;
    COruString bytes(text.c_str());
    if (s->parser->parse(bytes) != 1)
        return 0;
    IVxlDocument* document = s->parser->getDocument();
    if (!document)
        return 0;
    // A request's query, as the feature service takes it: read, written in
    // both forms, made a data-object query and merged with a layer's own.
    if (auto* request =
            static_cast<IVxlGetFeatures*>(document->queryInterface(VXL_IID_GETFEATURES))) {
        if (IVxlQuery* element = request->getQuery()) {
            auto* query = new CVxlSpatialQuery(1);
            if (query->read(element)) {
                COruUString text;
                query->toString(text);
                query->getFSInfo(text);
                query->densifyFilters();
                if (IOruQuery* oru = query->getOruQuery())
                    oru->release();
                auto* layerQuery = new CVxlSpatialQuery(1);
                if (layerQuery->read(element)) {
                    layerQuery->merge(query);
                    layerQuery->toString(text);
                }
                layerQuery->release();
            }
            query->release();
            element->release();
        }
        request->release();
    }
    IVxlMap* map = nullptr;
    if (auto* config = static_cast<IVxlConfig*>(document->queryInterface(VXL_IID_CONFIG))) {
        map = config->getMap();
        config->release();
    }
    document->release();
    if (!map)
        return 0;

    COruUString out;
    auto* workspaces = new CVxlWorkspaces(s->controller);
    workspaces->read(map);
    workspaces->toString(out);
    auto* properties = new CVxlProperties();
    if (IVxlProperties* p = map->getProperties()) {
        properties->read(p);
        p->release();
    }
    properties->getInfo(out, nullptr);
    properties->getInfo(out, s->format);

    GenPtrArray<CVxlLayer*> layers;
    if (COruObjectList* list = map->getLayers()) {
        for (int i = 0; i < list->getCount(); ++i) {
            IOruObject* element = list->getAt(i);
            auto* layer = new CVxlLayer(workspaces, properties, &layers, 96.0);
            if (layer->read(static_cast<IVxlObject*>(element))) {
                layer->toString(out);
                layer->getLayerInfo(out, s->format, 96.0, true, true, true, true, i % 2 == 0,
                                    i % 3 == 0);
                layers.add(layer);
            } else {
                layer->release();
            }
            oruRelease(element);
        }
        list->release();
    }
    for (int i = 0; i < layers.getCount(); ++i) {
        CVxlLayer* l = layers.get(i);
        oruRelease(l);
    }
    properties->release();
    workspaces->release();
    map->release();
    return 0;
}
