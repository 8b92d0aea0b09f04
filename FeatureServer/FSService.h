#pragma once

#include <cstdint>

#include <unicode/numfmt.h>

#include "COruUString.h"
#include "GenPtrArray.h"
#include "OruObjectImpl.h"

class CVxlLayer;
class CVxlProperties;
class CVxlWorkspaces;
class IOruServerController;
class IVxlEnvironment;
class IVxlLayer;
class IVxlMap;

// Return-geometry modes of the feature service.
enum FSReturnGeometry {
    FS_RETURN_GEOMETRY_ALL = 0,     // in the binary stream and the XML answer
    FS_RETURN_GEOMETRY_XMLMODE = 1, // in the XML answer only
    FS_RETURN_GEOMETRY_NONE = 2,    // nowhere
};

// One configured service of the feature service: the map properties, the
// workspaces and the feature-class layers of the MAP of its configuration,
// bound to the host's controller. Feature requests find their layers here;
// service information is written from it.
class FSService : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // The controller is kept with a reference added (a null one leaves the
    // service without workspaces: read then fails).
    explicit FSService(IOruServerController* serverController);
    ~FSService() override;
    FSService(const FSService&) = delete;
    FSService& operator=(const FSService&) = delete;

    // The service hands out no interface.
    IOruObject* queryInterface(long) override { return nullptr; }

    // Builds the service from a parsed MAP; true when at least one
    // feature-class layer was built. Called once, on a new service.
    bool read(IVxlMap* map);
    // Replaces the kept environment (null allowed) and takes the screen
    // resolution from its SCREEN.
    void setEnvironment(IVxlEnvironment* environment);

    // With a reference added, or null.
    IVxlEnvironment* getEnvironment();
    CVxlWorkspaces* getWorkspaces();
    IOruServerController* getServerController();
    CVxlProperties* getProperties();
    // The first layer whose unique id equals `id`, letter case ignored, with
    // a reference added; null when none.
    CVxlLayer* getLayer(const COruUString& id);
    int getLayerCount() const { return m_layerCount; }
    // The layers as one array (made on first use; the service keeps it).
    GenPtrArray<CVxlLayer*>* getLayerArray();

    // Appends the SERVICEINFO element. A negative `dpi` means the service's
    // screen resolution.
    void getInfo(COruUString& out, icu::NumberFormat* format, double dpi, bool renderer,
                 bool extensions, bool envelope, bool fields, bool allowResponsePath);

    // The message of the last failed read, handed out once: a second call
    // answers the empty text.
    COruUString& getError();

    double getScreenDPI() const { return m_screenDPI; }
    int getGeneralize() const { return m_generalize; }
    int getNoFeatureLayer() const { return m_noFeatureLayer; }
    int getDynamicFeature() const { return m_dynamicFeature; }
    int getReturnGeometryMode() const { return m_returnGeometry; }
    void setReturnGeometryMode(int mode) { m_returnGeometry = mode; }
    UChar getDefaultCSeparator() const { return m_defaultCSeparator; }
    UChar getDefaultTSeparator() const { return m_defaultTSeparator; }
    void setDefaultSeparators(UChar cs, UChar ts) {
        m_defaultCSeparator = cs;
        m_defaultTSeparator = ts;
    }

  private:
    void releaseLayers();

    double m_screenDPI = 96.0;
    IOruServerController* m_serverController = nullptr;
    CVxlWorkspaces* m_workspaces = nullptr;
    CVxlLayer** m_layers = nullptr;
    int32_t m_layerCount = 0;
    GenPtrArray<CVxlLayer*>* m_layerArray = nullptr;
    COruUString m_error;
    COruUString m_returnedError;
    CVxlProperties* m_properties = nullptr;
    IVxlEnvironment* m_environment = nullptr;
    int32_t m_generalize = 1;
    int32_t m_noFeatureLayer = 0;
    int32_t m_dynamicFeature = 0;
    int32_t m_returnGeometry = FS_RETURN_GEOMETRY_ALL;
    UChar m_defaultCSeparator = 0xFFFF;
    UChar m_defaultTSeparator = 0xFFFF;
};

// Reports at WARNING why `layer` (built from `parsed`) could not be bound,
// by its error code: no connection, no dataset, or another failure.
void fsReportBadLayer(CVxlLayer* layer, IVxlLayer* parsed);
