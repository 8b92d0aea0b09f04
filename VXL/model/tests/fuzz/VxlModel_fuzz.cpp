/*
 * Feeds each input to one long-lived parser and then exercises the query code, the map code or
 * neither, depending on which interfaces the parsed document answers. The parser, controller and
 * number format are built on the first run and shared by later ones, while documents, queries and
 * layers are made anew for each input. The controller offers a single in-memory workspace with
 * three feature classes, so an input that names them can get past the lookup. Results are not
 * compared with anything; a run fails only by crashing or by tripping a runtime check.
 */
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
        // Other tags, SHAPEWORKSPACE among them, are turned away before the base class could open
        // a directory.
        if (!tagName.isEqualTo(COruUString(kMemWorkspaceTag)))
            return nullptr;
        return FakeServerController::createWorkspace(tagName, element);
    }
};

// Plain pointers, because these objects live until the process ends and are not released between
// runs.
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
    TOruRef<MemWorkspace> ws(new MemWorkspace("w"));
    const struct {
        const char* name;
        OruFeatureType type;
    } classes[] = {
        {"roads", ORU_FEATURE_LINE}, {"lakes", ORU_FEATURE_AREA}, {"cities", ORU_FEATURE_POINT}};
    for (const auto& c : classes) {
        TOruRef<MemFeatureClass> fc(new MemFeatureClass(c.name, c.type));
        // The row-id and shape fields come first and NAME after them, the order in which a data
        // source lists its fields.
        fc->addStandardFields()->addField("NAME", IOruField::TYPE_TEXT, 40);
        fc->setExtent(-10, -10, 10, 10);
        fc->setCoordSysId(4326);
        ws->addDataset(fc.get());
    }
    // The controller adds its own reference, so the local one can be dropped on the next line.
    s->controller->addMemWorkspace("w", ws.get());
    ws.reset();
    UErrorCode status = U_ZERO_ERROR;
    // A fixed locale keeps number formatting independent of the machine that runs the harness.
    s->format = icu::NumberFormat::createInstance(icu::Locale::getUS(), status);
    return s;
}

} // namespace

// Map configurations through the parser and into the service model: the
// workspace list, the map properties and every layer are built and their
// service information written, as a component does for a service. Feature
// requests have their query read, written, converted and merged.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Initialised on the first call only, so the set-up cost is paid once.
    static State* s = start();
    std::string text(reinterpret_cast<const char*>(data), size);
    // The parser gets its text through c_str, which would end at the first zero byte: of five
    // bytes with a zero in third place it would see two. Such inputs are skipped.
    if (text.find('\0') != std::string::npos)
        return 0;
    COruString bytes(text.c_str());
    if (s->parser->parse(bytes) != 1)
        return 0;
    TOruRef<IVxlDocument> document(s->parser->getDocument());
    if (!document)
        return 0;
    // A request's query, as the feature service takes it: read, written in
    // both forms, made a data-object query and merged with a layer's own.
    if (TOruRef<IVxlGetFeatures> request =
            oruQuery<IVxlGetFeatures>(document.get(), VXL_IID_GETFEATURES)) {
        if (TOruRef<IVxlQuery> element{request->getQuery()}) {
            TOruRef<CVxlSpatialQuery> query(new CVxlSpatialQuery(1));
            if (query->read(element.get())) {
                COruUString text;
                query->toString(text);
                query->getFSInfo(text);
                // Done before the conversion below, so getOruQuery works on the filters as
                // densifying leaves them.
                query->densifyFilters();
                TOruRef<IOruQuery> oru(query->getOruQuery());
                TOruRef<CVxlSpatialQuery> layerQuery(new CVxlSpatialQuery(1));
                // Reading the same element again gives a second, separate node, so the merge
                // combines two queries with equal content instead of one with itself.
                if (layerQuery->read(element.get())) {
                    layerQuery->merge(query.get());
                    layerQuery->toString(text);
                }
            }
        }
    }
    TOruRef<IVxlMap> map;
    // A feature request that answers no configuration leaves map null and ends the run at the
    // check below.
    if (TOruRef<IVxlConfig> config = oruQuery<IVxlConfig>(document.get(), VXL_IID_CONFIG))
        map.reset(config->getMap());
    document.reset();
    if (!map)
        return 0;

    COruUString out;
    TOruRef<CVxlWorkspaces> workspaces(new CVxlWorkspaces(s->controller));
    // Read before any layer is built, since each layer is handed this workspace list and the
    // properties.
    workspaces->read(map.get());
    workspaces->toString(out);
    TOruRef<CVxlProperties> properties(new CVxlProperties());
    // Without a properties element the object keeps its constructed state, and both getInfo calls
    // still run on it.
    if (TOruRef<IVxlProperties> p{map->getProperties()})
        properties->read(p.get());
    // Written once without a number format and once with one, to cover both paths.
    properties->getInfo(out, nullptr);
    properties->getInfo(out, s->format);

    // Declared ahead of the pointer array, so at the end of the run the array goes first and the
    // layers it points to are released after it.
    std::vector<TOruRef<CVxlLayer>> built; // the layers that read, held here
    GenPtrArray<CVxlLayer*> layers;
    if (TOruRef<COruObjectList> list{map->getLayers()}) {
        for (int i = 0; i < list->getCount(); ++i) {
            TOruRef<IOruObject> element(list->getAt(i));
            // Each layer receives the array of layers accepted so far, so a later layer can see
            // earlier ones but not those that failed to read.
            TOruRef<CVxlLayer> layer(
                new CVxlLayer(workspaces.get(), properties.get(), &layers, 96.0));
            if (layer->read(static_cast<IVxlObject*>(element.get()))) {
                layer->toString(out);
                // The last two flags vary with the index, and the first four positions cover all
                // their combinations: true and true at 0, false and false at 1, true and false at
                // 2, false and true at 3.
                layer->getLayerInfo(out, s->format, 96.0, true, true, true, true, i % 2 == 0,
                                    i % 3 == 0);
                // Has to precede the move below, which hands the reference to built and leaves
                // layer empty.
                layers.add(layer.get());
                built.push_back(std::move(layer));
            }
        }
    }
    return 0;
}
