#pragma once

#include <cstdint>

#include "COruString.h"
#include "COruUString.h"
#include "IOruObject.h"
#include "OruObjectImpl.h"

class GCLayer;
class CVxlWorkspaces;
class IOruCoordSys;
class IOruServerController;
class IVxlEnvironment;
class IVxlMap;

// A geocoding service: what an ADDSERVICE or CHANGESERVICE command builds
// from its map configuration and the component keeps under the service's
// name. It owns the configuration's workspaces, the feature coordinate
// system of its properties, the command's environment and its geocoding
// layers (the layers that carry a geocoding extension and whose indexes
// exist). Requests find their layer through it; GET_SERVICE_INFO asks it for
// its description. Built and used by its component object only.
class GCService : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // `controller` is required (one reference kept); `stylesDirectory` is
    // where the layers look up their style files.
    GCService(IOruServerController* controller, const COruUString& stylesDirectory);
    ~GCService() override;
    GCService(const GCService&) = delete;
    GCService& operator=(const GCService&) = delete;

    // The service hands out no interface.
    IOruObject* queryInterface(long) override { return nullptr; }

    // Builds workspaces, properties and geocoding layers from the map
    // configuration; called once, right after construction. False when the
    // properties cannot be read (error text empty) or no layer was kept
    // (error text of "msgNOGCLR").
    bool read(IVxlMap* map);

    // Appends "<SERVICEINFO>\r\n", the environment's ENVIRONMENT element when
    // there is one, each layer's LAYERINFO element with "\r\n", and
    // "</SERVICEINFO>"; numbers in the locale given.
    void getInfo(COruUString& out, COruUString& language, COruUString& country,
                 COruUString& variant);

    // The first layer whose unique id (the id, or the name when the id is
    // empty) equals `uniqueId`, letter case ignored, with a reference added;
    // null when none.
    GCLayer* getLayer(const COruUString& uniqueId);
    int getLayerCount() const { return m_nLayers; }
    // Layer `index` (no reference added); null outside 0 .. count - 1.
    GCLayer* getLayerAt(int index) const;

    // Keeps `environment` (may be null) with a reference in place of the one
    // held before.
    void setEnvironment(IVxlEnvironment* environment);
    // With a reference added, or null.
    IVxlEnvironment* getEnvironment();
    // The feature coordinate system of the map properties with a reference
    // added, or null.
    IOruCoordSys* getFeatureCoordsys();
    // Why read failed.
    COruUString& getError() { return m_error; }

    IOruServerController* getController() const { return m_controller; }
    const COruString& getStylesDirectory() const { return m_stylesDirectory; }

  private:
    void freeLayers();

    IOruServerController* m_controller = nullptr;
    CVxlWorkspaces* m_workspaces = nullptr;
    GCLayer** m_layers = nullptr;
    int32_t m_nLayers = 0;
    COruString m_stylesDirectory;
    IVxlEnvironment* m_environment = nullptr;
    IOruCoordSys* m_featureCoordSys = nullptr;
    COruUString m_error;
};
