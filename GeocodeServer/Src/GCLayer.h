#pragma once

#include <cstdint>
#include <memory>

#include "COruString.h"
#include "COruUString.h"
#include "IOruObject.h"
#include "OruObjectImpl.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class NumberFormat;
U_NAMESPACE_END

class CVxlLayer;
class CVxlProperties;
class CVxlWorkspaces;
class GCMatcher;
class GCStyle;
class IOruFeatureClass;
class IOruGCIndexService;
class IOruServerController;
class IVxlLayer;

// One geocoding layer of a service: a layer of the configuration with a
// geocoding extension, bound to its dataset and feature class, with the
// style the extension names (loaded from the styles directory and bound to
// the layer's data fields), the extension's matching parameters (spelling
// sensitivity, side offset, end offset) and the geocoding index directory of
// its workspace. A layer is kept only when the index files of its feature
// class and style exist and its index service opens.
class GCLayer : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // `controller` and `properties` are required (read fails without them);
    // `workspaces` may be null. One reference is kept on each given.
    GCLayer(IOruServerController* controller, CVxlWorkspaces* workspaces,
            CVxlProperties* properties, const COruString& stylesDirectory);
    ~GCLayer() override;
    GCLayer(const GCLayer&) = delete;
    GCLayer& operator=(const GCLayer&) = delete;

    IOruObject* queryInterface(long) override { return nullptr; }

    // True when one of the layer's EXTENSION elements has the type "geocode"
    // (letter case ignored).
    static bool IsProperLayer(IVxlLayer* layer);

    // Binds the layer; false (with its warnings sent) when it cannot serve.
    bool read(IVxlLayer* layer);

    // The layer node's name, id, and unique id (the id, or the name when the
    // id is empty); empty before a successful read.
    COruUString& getName();
    COruUString& getID();
    COruUString& getUniqueID();

    // The extension's spelling sensitivity (-1 when not given).
    int getSpellingSensitivity() const { return m_spellingSensitivity; }
    // The side offset in the layer's map units.
    double getSideOffset() const { return m_sideOffset; }
    // The end offset: per cent of a line kept free at each end.
    double getSqueeze() const { return m_endOffset; }
    // The unit code of the configured side offset.
    int getOffsUnits() const { return m_sideOffsetUnits; }
    // The side offset as configured, in its own units.
    double getConfiguredSideOffset() const { return m_configuredSideOffset; }
    // True when the layer's map units are decimal degrees.
    bool isGeoUnits();

    // The layer's style, owned by the layer (no reference); null before a
    // successful read.
    GCStyle* getStyle() const { return m_style; }
    // The feature class of the layer's dataset with a reference added, or
    // null.
    IOruFeatureClass* getFeatureClass();
    // The geocoding index directory of the layer's workspace.
    COruUString& getIndexDirectory() { return m_indexDirectory; }
    // The feature class's geocoding index service for the index directory
    // and the style (shared process-wide) with a reference added, or null.
    // Requests ask for it each time; the layer keeps none.
    IOruGCIndexService* getIndexService();

    // The matching engine of the layer's style for addresses, or of its
    // intersection style, compiled on the first request that needs it and
    // kept for the next ones; null when it cannot be made, with `failure`
    // naming the catalogue key of what failed. Used by one request at a
    // time: a layer belongs to one component object, which one worker
    // thread serves.
    GCMatcher* getMatcher(bool intersection, const char*& failure);

    // Appends the LAYERINFO element: name and id, the geocoding extension
    // and the style's GCSTYLE element.
    void getInfo(COruUString& out, icu::NumberFormat* format);

    // True when both index files of the feature class and style exist in
    // the index directory: <dir>/<featureClassName><styleName>.xrf and .gci.
    // A missing one is logged ("msgNOFILE" with its path).
    static bool checkXRFFile(const COruUString& indexDirectory, const COruUString& featureClassName,
                             const COruUString& styleName);

    // The base name of the index files of a feature class: its name with
    // every ":" replaced by ".infmx.".
    static COruUString indexBaseName(const COruUString& featureClassName);

  private:
    // The warnings of a layer that is dropped, then false.
    bool dropIndexless();

    IOruServerController* m_controller = nullptr;
    GCStyle* m_style = nullptr;
    int32_t m_spellingSensitivity = -1;
    double m_sideOffset = 0.0;
    double m_configuredSideOffset = 0.0;
    double m_endOffset = 50.0;
    int32_t m_sideOffsetUnits = 0;
    CVxlLayer* m_layer = nullptr;
    CVxlWorkspaces* m_workspaces = nullptr;
    CVxlProperties* m_properties = nullptr;
    COruString m_stylesDirectory;
    COruUString m_indexDirectory;
    COruString m_styleName;
    COruUString m_empty;
    std::unique_ptr<GCMatcher> m_addressMatcher;
    std::unique_ptr<GCMatcher> m_intersectionMatcher;
};
