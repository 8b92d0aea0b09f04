/*
 * Builds a service from a parsed MAP, keeps its layers and writes the service information from
 * them. Reading takes the properties and workspaces first, because each layer is constructed with
 * both, and then binds the feature-class layers; one that cannot be bound is reported and left
 * out, and reading fails only when none remains. The service owns a reference to each part it
 * keeps, and the single getters add another for their caller. The layer array is different: it is
 * filled once from the bound layers, so reading has to come before its first use.
 */
#include "FSService.h"

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlDataset.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlWorkspaces.h"
#include "IOruServerController.h"
#include "IVxlDataset.h"
#include "IVxlEnvironment.h"
#include "IVxlImageGeneralization.h"
#include "IVxlLayer.h"
#include "IVxlMap.h"
#include "IVxlProperties.h"
#include "IVxlScreen.h"
#include "kellthread.h"
#include "kellutil.h"

// The warning of a layer that could not be bound, by its error code (shared
// with the layers a feature request defines).
void fsReportBadLayer(CVxlLayer* layer, IVxlLayer* parsed) {
    COruUString host;
    getCompName(host);
    Formattable id(layer->getUniqueID());
    Formattable machine(host);
    switch (layer->getErrorCode()) {
    case CVxlDataset::kConnectFailed:
        sendWarning("kellfs", "msgBADLAYER_NOCONNECTION", &id, &machine);
        break;
    case CVxlDataset::kDatasetNotFound: {
        // This text stands in the warning when there is no parsed layer or its dataset has no
        // name, so the message always has its three arguments.
        COruUString datasetName(u"[unknown]");
        if (parsed) {
            TOruRef<IVxlDataset> dataset(parsed->getDataset());
            if (dataset && dataset->getName())
                datasetName = dataset->getName()->getString();
        }
        Formattable name(datasetName);
        sendWarning("kellfs", "msgBADLAYER_NODATASET", &id, &name, &machine);
        break;
    }
    default:
        sendWarning("kellfs", "msgBADLAYER_GENERALFAILURE", &id, &machine);
        break;
    }
}

FSService::FSService(IOruServerController* serverController)
    : m_serverController(oruWithRef(serverController)) {}

FSService::~FSService() {
    oruRelease(m_environment);
    oruRelease(m_workspaces);
    oruRelease(m_properties);
    oruRelease(m_serverController);
    releaseLayers();
    delete m_layerArray;
}

// Leaves a null array and a count of 0, so a later call finds no layer to release a second time.
// read relies on this, calling it before filling the array and again when no layer was bound.
void FSService::releaseLayers() {
    for (int i = 0; i < m_layerCount; ++i)
        oruRelease(m_layers[i]);
    oruDelete(m_layers);
    m_layers = nullptr;
    m_layerCount = 0;
}

bool FSService::read(IVxlMap* map) {
    m_noFeatureLayer = 0;
    if (!map) {
        getMsg(m_error, "kellfs", "msgNOLAYER");
        return false;
    }
    // A MAP that does not set the attribute leaves the current value, which is 0 on a new service.
    if (CVxlAttrImpl* dynamic = map->getDynamicFeature(); dynamic && dynamic->isSet())
        m_dynamicFeature = dynamic->getBool() ? 1 : 0;

    if (TOruRef<IVxlProperties> properties{map->getProperties()}) {
        oruRelease(m_properties);
        m_properties = new CVxlProperties();
        if (m_properties)
            m_properties->read(properties.get());
        TOruRef<IVxlImageGeneralization> generalization(properties->getImageGeneralization());
        if (generalization && generalization->getMode() && generalization->getMode()->isSet()) {
            const COruUString& mode = generalization->getMode()->getString();
            // Other texts leave m_generalize as it was, 1 on a new service. When it is 0, the
            // feature requests set the accuracy of their query to 0.0.
            if (mode.isEqualTo(COruUString(u"true")))
                m_generalize = 1;
            else if (mode.isEqualTo(COruUString(u"false")))
                m_generalize = 0;
        }
    }

    oruRelease(m_workspaces);
    m_workspaces = new CVxlWorkspaces(m_serverController);
    if (m_workspaces)
        m_workspaces->read(map);

    releaseLayers();
    TOruRef<COruObjectList> layers(map->getLayers());
    const int count = layers ? layers->getCount() : 0;
    // One slot more than there are layers, so the size asked for is not 0 for a MAP without
    // layers.
    m_layers = static_cast<CVxlLayer**>(
        oruCalloc(static_cast<std::size_t>(count) + 1, sizeof(CVxlLayer*)));
    int skipped = 0;
    if (m_layers && layers) {
        for (COruPosition* pos = layers->getHeadPosition(); pos;) {
            TOruRef<IOruObject> object(layers->getNext(pos));
            TOruRef<IVxlLayer> parsed = oruQuery<IVxlLayer>(object.get(), VXL_IID_LAYER);
            if (!parsed)
                continue;
            CVxlAttrImpl* type = parsed->getType();
            // A layer without a type is skipped like one of another type. The count of these later
            // decides which error is given.
            if (!type || !type->getString().isEqualTo(COruUString(u"featureclass"))) {
                ++skipped;
                continue;
            }
            TOruRef<CVxlLayer> layer(new CVxlLayer(m_workspaces, m_properties, nullptr, 96.0));
            if (!layer)
                continue;
            // A layer that fails to read does not stop the loop: it is reported, released by its
            // TOruRef, and the next one is tried. take() passes the reference of a good one to
            // m_layers.
            if (layer->read(parsed.get()) && m_layerCount < count) {
                m_layers[m_layerCount++] = layer.take();
            } else {
                fsReportBadLayer(layer.get(), parsed.get());
            }
        }
    }
    if (m_layerCount > 0)
        return true;
    releaseLayers();
    m_error.remove();
    // Layers that could not be bound are not in `skipped`. A MAP with one such layer alone gives
    // msgNOLAYER; with a layer of another type beside it, m_noFeatureLayer is set and the other
    // message is chosen.
    if (skipped == 0) {
        getMsg(m_error, "kellfs", "msgNOLAYER");
        printMsg(ORU_LEVEL_ERROR, "kellfs", "msgNOLAYER");
    } else {
        m_noFeatureLayer = 1;
        getMsg(m_error, "kellfs", "msgNOTFEATURELAYER");
    }
    return false;
}

void FSService::setEnvironment(IVxlEnvironment* environment) {
    oruReplace(m_environment, environment);
    if (!m_environment)
        return;
    TOruRef<IVxlScreen> screen(m_environment->getScreen());
    // Without a resolution in the SCREEN, or with a null environment, the earlier value stays, 96
    // at first.
    if (screen && screen->getDPI() && screen->getDPI()->isSet())
        m_screenDPI = screen->getDPI()->getDouble();
}

IVxlEnvironment* FSService::getEnvironment() {
    return oruWithRef(m_environment);
}

CVxlWorkspaces* FSService::getWorkspaces() {
    return oruWithRef(m_workspaces);
}

IOruServerController* FSService::getServerController() {
    return oruWithRef(m_serverController);
}

CVxlProperties* FSService::getProperties() {
    return oruWithRef(m_properties);
}

CVxlLayer* FSService::getLayer(const COruUString& id) {
    for (int i = 0; i < m_layerCount; ++i)
        if (m_layers[i] && m_layers[i]->getUniqueID().isEqualTo(id))
            return oruWithRef(m_layers[i]);
    return nullptr;
}

GenPtrArray<CVxlLayer*>* FSService::getLayerArray() {
    if (!m_layerArray) {
        m_layerArray = new GenPtrArray<CVxlLayer*>(8);
        // The same pointers as in m_layers are stored without adding a reference here, so entries
        // taken from the array must not be used after the service is gone.
        for (int i = 0; m_layerArray && i < m_layerCount; ++i)
            m_layerArray->add(m_layers[i]);
    }
    return m_layerArray;
}

void FSService::getInfo(COruUString& out, icu::NumberFormat* format, double dpi, bool renderer,
                        bool extensions, bool envelope, bool fields, bool allowResponsePath) {
    out.append(u"<SERVICEINFO>\r\n");
    if (m_environment) {
        // A dpi of 0 or more is used as given. The environment gets it cut to a whole number, 96.7
        // as 96, while the layers below get the full value.
        const double screen = dpi >= 0 ? dpi : m_screenDPI;
        m_environment->addScreen(static_cast<int>(screen));
        m_environment->toString(out, nullptr);
    }
    if (dpi < 0)
        dpi = m_screenDPI;
    if (m_properties)
        m_properties->getInfo(out, format);
    for (int i = 0; i < m_layerCount; ++i) {
        if (m_layers[i] && m_layers[i]->getLayerInfo(out, format, dpi, renderer, extensions,
                                                     envelope, fields, allowResponsePath, false))
            out.append(u"\r\n");
    }
    out.append(u"</SERVICEINFO>");
}

COruUString& FSService::getError() {
    // The text moves to a second member so that the returned reference stays valid after m_error
    // is cleared. The next call overwrites that member, so a caller that needs the text longer has
    // to copy it.
    m_returnedError = m_error;
    m_error.remove();
    return m_returnedError;
}
