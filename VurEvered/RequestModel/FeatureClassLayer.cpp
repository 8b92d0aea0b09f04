#include "FeatureClassLayer.h"

#include <chrono>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlDataset.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlQuery.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspaces.h"
#include "IOruCoordSys.h"
#include "IOruCursor.h"
#include "IOruFeatureClass.h"
#include "IOruGeometry.h"
#include "IOruQuery.h"
#include "IOruSymbolRenderer.h"
#include "IVxlDataset.h"
#include "IVxlLayer.h"
#include "IVxlRenderer.h"
#include "LayerCollection.h"
#include "LayerDefProperties.h"
#include "OruApplicators.h"
#include "Properties.h"
#include "ResourceDispenser.h"
#include "ScaleHandler.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

double fcNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void fcLogTime(const char* what, double seconds) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: %fs", what, seconds);
    printMsg(8, COruUString(text));
}

} // namespace

FeatureClassLayer::~FeatureClassLayer() {
    oruRelease(m_properties);
    oruRelease(m_featureClass);
    oruRelease(m_renderer);
    oruRelease(m_layer);
}

CVxlLayer* FeatureClassLayer::getVxlLayer() {
    return oruWithRef(m_layer);
}

IOruFeatureClass* FeatureClassLayer::getFeatureClass() {
    return oruWithRef(m_featureClass);
}

IOruSymbolRenderer* FeatureClassLayer::getSymbolRenderer() {
    return oruWithRef(m_renderer);
}

IOruObject* FeatureClassLayer::getRenderer() {
    return oruWithRef(m_renderer);
}

void FeatureClassLayer::getName(COruUString& out) {
    out = m_layer ? m_layer->getName() : m_name;
}

void FeatureClassLayer::getId(COruUString& out) {
    out = m_layer ? m_layer->getID() : m_id;
}

int FeatureClassLayer::subparse(Display& display, COruObjectDictionary*,
                                ResourceDispenser& resources, Properties* properties,
                                LayerCollection& layers, IVxlLayer* element) {
    TOruRef<CVxlWorkspaces> workspaces(resources.getWorkspaces());
    TOruRef<CVxlProperties> vxlProperties(properties->getVxlProperties());
    if (!vxlProperties)
        vxlProperties.reset(new CVxlProperties());
    TOruRef<CVxlLayer> layer(new CVxlLayer(workspaces.get(), vxlProperties.get(),
                                           layers.getVxlLayerList(), properties->getDPI()));
    if (!layer->read(element)) {
        COruUString host;
        getCompName(host);
        Formattable id(layer->getUniqueID().isEmpty() ? element->getName()->getString()
                                                      : layer->getUniqueID());
        Formattable hostArg(host);
        switch (layer->getErrorCode()) {
        case 2:
            sendWarning("kellms", "msgMS_BADLAYER_NOCONNECTION", &id, &hostArg);
            break;
        case 3: {
            TOruRef<IVxlDataset> dataset(element->getDataset());
            COruUString name = dataset && dataset->getName()->isSet()
                                   ? dataset->getName()->getString()
                                   : COruUString(u"[unknown]");
            Formattable datasetArg(name);
            sendWarning("kellms", "msgMS_BADLAYER_NODATASET", &id, &datasetArg, &hostArg);
            break;
        }
        default:
            sendWarning("kellms", "msgMS_BADLAYER_GENERALFAILURE", &id, &hostArg);
            break;
        }
        return 0;
    }
    if (!layer->getIgnoreScaleForQuery())
        m_scales->setScales(layer->getMinScale(), layer->getMaxScale(),
                            properties->getScreenWidth(), properties->getMapUnits(),
                            properties->getDPI());
    layers.addVxlLayer(layer.get());
    oruRelease(m_featureClass);
    m_featureClass = layer->getOruFeatureClass();
    if (!m_featureClass) {
        Formattable id(layer->getUniqueID());
        printMsg(1, "kellms", "msgMS_E_CANNOTFINDFEATURECLASS", &id);
        return 0;
    }
    oruRelease(m_layer);
    m_layer = layer.take();
    TOruRef<IVxlRenderer> rendererElement(element->getRenderer());
    if (rendererElement) {
        m_rendererParser.setCSeparator(m_cSeparator);
        m_rendererParser.setTSeparator(m_tSeparator);
        IOruSymbolRenderer* made = m_rendererParser.parse(
            properties, display, rendererElement.get(), int(m_featureClass->getFeatureType()));
        if (made) {
            oruRelease(m_renderer);
            m_renderer = made;
        }
    }
    oruReplace(m_properties, properties);
    return 1;
}

IOruSymbolRenderer* FeatureClassLayer::rendererFor(LayerDefProperties* definition) {
    if (definition) {
        IOruSymbolRenderer* own = definition->getRenderer();
        if (own)
            return own;
    }
    return oruWithRef(m_renderer);
}

void FeatureClassLayer::initLabelThemes(Display&, Properties* properties,
                                        LayerDefProperties* definition) {
    TOruRef<IOruSymbolRenderer> renderer(rendererFor(definition));
    if (renderer && renderer->shouldDraw(properties))
        renderer->initLabelThemes(properties);
}

int FeatureClassLayer::getDrawnCount() {
    return m_renderer ? m_renderer->getLastFeatureCount() : -1;
}

void FeatureClassLayer::resetDrawnCount() {
    if (m_renderer)
        m_renderer->resetLastFeatureCount();
}

int FeatureClassLayer::subDraw(Display&, Properties* properties, LayerCollection&,
                               LayerDefProperties* definition, int& status) {
    Properties* P = properties ? properties : m_properties;
    if (!P || P->getInterruptFlag())
        return 0;
    TOruRef<IOruSymbolRenderer> renderer(rendererFor(definition));
    if (!renderer || !m_featureClass) {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
        return 0;
    }
    renderer->resetLastFeatureCount();
    if (!renderer->shouldDraw(P)) {
        status = MAPLAYER_NOTHING_TO_DRAW_WITH;
        return 1;
    }
    {
        Formattable name(m_layer ? m_layer->getName() : m_name);
        Formattable id(m_layer ? m_layer->getUniqueID() : m_id);
        printMsg(16, "kellms", "msgMS_I2_FEATLAYERNAME", &name, &id);
    }
    const double t0 = fcNow();
    COruUString subFields;
    renderer->getColumns(P, subFields);
    subFields.append(u" #SHAPE#");
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(subFields, COruUString(), COruUString()));
    if (!query)
        return 0;
    TOruRef<IOruGeometry> area;
    if (P->hasCoordSys()) {
        area.reset(P->getProjectedEnvelopePolygon(0.01));
        TOruRef<IOruCoordSys> dataCs(m_featureClass->getCoordSys());
        TOruRef<IOruCoordSys> featureCs(P->getFeatureCoordSys());
        if (dataCs && featureCs && area) {
            COruPointCoordSysApplicator applicator(*featureCs.get(), *dataCs.get());
            TOruRef<IOruGeometry> carried(FilterEnvelopeApplicator(area.get(), applicator));
            if (carried)
                area = std::move(carried);
            query->setFilterCoordSys(dataCs.get());
        }
        if (m_layer && m_layer->getDensifyTolerance() > 0)
            query->setDensifyTolerance(m_layer->getDensifyTolerance());
        if (featureCs)
            query->setFeatureCoordSys(featureCs.get());
    } else {
        area.reset(P->getEnvelopePolygon(0.01));
    }
    if (area) {
        TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*area.get(), 1));
        if (filter) {
            filter->setAreaIntersection(P->getShowLayers() == 1 ? 1 : 0);
            filter->setClip(1);
            query->addSpatialFilter(filter.get());
        }
    }
    auto mergeNode = [&](CVxlQuery* node, IOruCoordSys* filterCs) {
        if (!node)
            return;
        TOruRef<IOruQuery> q(node->getOruQuery());
        if (!q)
            return;
        if (filterCs)
            q->setFilterCoordSys(filterCs);
        query->merge(q.get());
        query->setOrderBy(COruUString());
    };
    {
        TOruRef<CVxlSpatialQuery> node(m_layer ? m_layer->getQuery() : nullptr);
        TOruRef<IOruCoordSys> cs(m_properties ? m_properties->getFilterCoordSys() : nullptr);
        mergeNode(node.get(), cs.get());
    }
    if (definition && definition->getQuery()) {
        TOruRef<IOruCoordSys> cs(P->getFilterCoordSys());
        mergeNode(definition->getQuery(), cs.get());
    }
    if (P->getImageGeneralization() > 0)
        query->setAccuracy(P->getAccuracy());
    COruUString fields = query->getSubFields();
    if (!(fields == COruUString(u"#ALL#"))) {
        if (fields.indexOf(u"#SHAPE#") < 0 &&
            fields.indexOf(m_featureClass->getShapeFieldName()) < 0) {
            fields.append(u" #SHAPE#");
            query->setSubFields(fields);
        }
    }
    TOruRef<IOruCursor> cursor(m_featureClass->search(query.get()));
    const double t1 = fcNow();
    fcLogTime("DATA SEARCH TIME", t1 - t0);
    if (!cursor || !cursor->isValid()) {
        fcLogTime("DATA RETRIEVAL TIME", fcNow() - t1);
        status = MAPLAYER_SEARCH_FAILED;
        return 0;
    }
    renderer->Draw(P, cursor.get(), P->getImageFeatureLimit());
    fcLogTime("DATA RETRIEVAL TIME", fcNow() - t1);
    status = renderer->getLastFeatureCount() < 1 ? MAPLAYER_NOTHING_DRAWN : MAPLAYER_DRAWN;
    return 1;
}
