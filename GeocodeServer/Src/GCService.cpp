#include "GCService.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include <memory>

#include "COruObjectList.h"
#include "CVxlCoordSys.h"
#include "CVxlProperties.h"
#include "CVxlWorkspaces.h"
#include "GCLayer.h"
#include "IOruCoordSys.h"
#include "IOruServerController.h"
#include "IVxlEnvironment.h"
#include "IVxlLayer.h"
#include "IVxlMap.h"
#include "IVxlProperties.h"
#include "VxlIds.h"
#include "kellutil.h"

GCService::GCService(IOruServerController* controller, const COruUString& stylesDirectory)
    : m_stylesDirectory(stylesDirectory) {
    oruReplace(m_controller, controller);
}

GCService::~GCService() {
    oruRelease(m_environment);
    oruRelease(m_workspaces);
    oruRelease(m_controller);
    oruRelease(m_featureCoordSys);
    freeLayers();
}

void GCService::freeLayers() {
    for (int i = 0; i < m_nLayers; ++i)
        oruRelease(m_layers[i]);
    oruDelete(m_layers);
    m_layers = nullptr;
    m_nLayers = 0;
}

bool GCService::read(IVxlMap* map) {
    if (!map || !m_controller || m_workspaces) {
        // A configuration without a map (an encoded one) cannot make a
        // geocoding service.
        getMsg(m_error, "kellgc", "msgNOGCLR");
        return false;
    }
    // 1: the workspaces of the configuration.
    m_workspaces = new CVxlWorkspaces(m_controller);
    if (m_workspaces)
        m_workspaces->read(map);
    // 2: room for every layer of the configuration.
    TOruRef<COruObjectList> layers(map->getLayers());
    const int count = layers ? layers->getCount() : 0;
    m_layers = static_cast<GCLayer**>(oruCalloc(static_cast<size_t>(count) + 1, sizeof(GCLayer*)));
    m_nLayers = 0;
    // 3: the map properties with their feature coordinate system.
    TOruRef<CVxlProperties> properties(new CVxlProperties());
    if (!m_layers || !properties) {
        freeLayers();
        return false;
    }
    if (TOruRef<IVxlProperties> element{map->getProperties()}) {
        if (!properties->read(element.get())) {
            freeLayers();
            m_error.remove();
            return false;
        }
        if (TOruRef<CVxlCoordSys> featureCoordSys{properties->getFeatureCoordSys()})
            oruReplace(m_featureCoordSys,
                       TOruRef<IOruCoordSys>(featureCoordSys->getOruCoordSys()).get());
    }
    // 4: the layers with a geocoding extension that can serve.
    if (layers) {
        for (COruPosition* pos = layers->getHeadPosition(); pos;) {
            TOruRef<IOruObject> object(layers->getNext(pos));
            auto element = oruQuery<IVxlLayer>(object.get(), VXL_IID_LAYER);
            if (!element || !GCLayer::IsProperLayer(element.get()))
                continue;
            TOruRef<GCLayer> layer(
                new GCLayer(m_controller, m_workspaces, properties.get(), m_stylesDirectory));
            if (layer && layer->read(element.get()) && m_nLayers < count)
                m_layers[m_nLayers++] = layer.take();
        }
    }
    // 5-6: the service's own reference on the properties goes with `properties`.
    if (m_nLayers == 0) {
        freeLayers();
        m_error.remove();
        getMsg(m_error, "kellgc", "msgNOGCLR");
        return false;
    }
    return true;
}

GCLayer* GCService::getLayerAt(int index) const {
    return index >= 0 && index < m_nLayers ? m_layers[index] : nullptr;
}

GCLayer* GCService::getLayer(const COruUString& uniqueId) {
    for (int i = 0; i < m_nLayers; ++i) {
        if (m_layers[i]->getUniqueID().isEqualTo(uniqueId))
            return oruWithRef(m_layers[i]);
    }
    return nullptr;
}

void GCService::setEnvironment(IVxlEnvironment* environment) {
    oruReplace(m_environment, environment);
}

IVxlEnvironment* GCService::getEnvironment() {
    return oruWithRef(m_environment);
}

IOruCoordSys* GCService::getFeatureCoordsys() {
    return oruWithRef(m_featureCoordSys);
}

void GCService::getInfo(COruUString& out, COruUString& language, COruUString& country,
                        COruUString& variant) {
    const icu::Locale locale(language.toUTF8().c_str(), country.toUTF8().c_str(),
                             variant.toUTF8().c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(locale, status));
    if (U_FAILURE(status))
        format.reset();
    if (format) {
        format->setGroupingUsed(false);
        format->setMaximumFractionDigits(15);
    }
    out.append(u"<SERVICEINFO>\r\n");
    if (m_environment)
        m_environment->toString(out, nullptr);
    for (int i = 0; i < m_nLayers; ++i) {
        m_layers[i]->getInfo(out, format.get());
        out.append(u"\r\n");
    }
    out.append(u"</SERVICEINFO>");
}
