#pragma once

#include <cstdint>

#include "VxlForward.h"

#include "COruUString.h"
#include "CVxlObject.h"
#include "GenPtrArray.h"

class COruObjectList;
class CVxlDataset;
class CVxlLayerExtension;
class CVxlProperties;
class CVxlRenderer;
class CVxlSpatialQuery;
class CVxlWorkspaces;
class IVxlCoordSys;
class IOruCoordSys;
class IOruDataset;
class IOruFeatureClass;
class IOruFeatureClassCollection;
class ScaleHandler;

// A feature-class layer of a service (LAYER type "featureclass") bound to
// its dataset and feature class, with its query, renderer, scale limits,
// densify tolerance and extensions. It writes the layer's LAYER and
// LAYERINFO fragments.
class CVxlLayer : public CVxlObject {
  public:
    // Error codes of getErrorCode besides the dataset's (CVxlDataset).
    enum {
        kNotFeatureClass = 1, // the layer's type is not "featureclass"
        // The layer's query cannot be combined with the query of the layer
        // whose dataset it shares (a condition that is not one balanced
        // expression): the layer would show more than that layer allows.
        kFromLayerQuery = 1,
        // The layer was built without the service's map properties.
        kNoProperties = 5
    };

    // `workspaces` and `properties` are the service's (one reference each);
    // a missing one is a caller's mistake: read then fails (code 4 without
    // workspaces, 5 without properties). `layers`: the layers built before
    // this one, where a dataset's "fromlayer" is looked up (not owned; may be
    // null). `dotsPerInch` converts the scale limits.
    CVxlLayer(CVxlWorkspaces* workspaces, CVxlProperties* properties,
              GenPtrArray<CVxlLayer*>* layers, double dotsPerInch);
    ~CVxlLayer() override;

    // Builds the layer from a parsed LAYER; false with the error code set.
    bool read(IVxlObject* element) override;
    // Appends the LAYER fragment.
    void toString(COruUString& out) override;
    // Added operation: appends the LAYERINFO fragment; false and nothing
    // written without a dataset or when the dataset has nothing to say.
    virtual bool getLayerInfo(COruUString& out, icu::NumberFormat* format, double dotsPerInch,
                              bool withRenderer, bool withExtensions, bool withEnvelope,
                              bool withFields, bool rendererFlag, bool relativeScale);

    int getErrorCode() const { return m_error; }
    int getExtensionCount() const { return m_extensions.getCount(); }
    // With a reference added; null outside 0 .. count - 1.
    CVxlLayerExtension* getExtension(int index);
    // The dataset's data objects, new references or null.
    IOruFeatureClass* getOruFeatureClass();
    IOruFeatureClassCollection* getOruFeatureClassCollection();
    IOruDataset* getOruDataset();
    // With a reference added, or null. The node is the layer's own and every
    // later request sees it: a request's query is merged with it into a new
    // query node, never into this one.
    CVxlSpatialQuery* getQuery();
    CVxlRenderer* getRenderer();
    CVxlDataset* getDataset();

    COruUString& getName() { return m_name; }
    COruUString& getID() { return m_id; }
    // The id when not empty, else the name.
    COruUString& getUniqueID() { return m_uniqueId; }
    COruUString& getType() { return m_type; }
    COruUString& getMinScale() { return m_minScale; }
    COruUString& getMaxScale() { return m_maxScale; }
    // 1 when the layer is visible.
    int getVisibility() const;
    // With a reference added.
    ScaleHandler* getScaleHandler();
    bool getIgnoreScaleForQuery() const { return m_ignoreScaleForQuery; }
    // The feature class's coordinate system (a new reference), or null.
    IOruCoordSys* getOruCoordSys();
    // -1 when not set.
    double getDensifyTolerance() const { return m_densifyTolerance; }
    // The map properties' map units (0 without properties).
    int getMapUnits() const;
    // The field collections of the tables the layer's query joins.
    COruObjectList* getJoinTables() { return m_joinTables; }

  private:
    bool fail(int code);
    // Releases what a read built: dataset, renderer, query and extensions.
    void releaseParts();
    void setScales();
    void readJoinTables();
    bool inheritFromLayer();
    // Gives the layer's own copy of its feature class the system `element`
    // names (an unresolvable one is reported and not given).
    void applyCoordSys(IVxlCoordSys* element);
    void readExtensions(COruObjectList* extensions);

    COruUString m_type;
    COruUString m_name;
    COruUString m_id;
    COruUString m_visible{"true"};
    COruUString m_uniqueId;
    COruUString m_minScale;
    COruUString m_maxScale;
    double m_dpi;
    bool m_ignoreScaleForQuery = false;
    CVxlSpatialQuery* m_query = nullptr;
    CVxlRenderer* m_renderer = nullptr;
    CVxlDataset* m_dataset = nullptr;
    GenPtrArray<CVxlLayerExtension*> m_extensions;
    CVxlWorkspaces* m_workspaces = nullptr;
    CVxlProperties* m_properties = nullptr;
    GenPtrArray<CVxlLayer*>* m_layers = nullptr;
    ScaleHandler* m_scaleHandler = nullptr;
    COruObjectList* m_joinTables = nullptr;
    double m_densifyTolerance = -1.0;
    int32_t m_error = 0;
};
