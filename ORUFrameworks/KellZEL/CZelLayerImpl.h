#pragma once

#include "COruString.h"
#include "COruUString.h"
#include "IOruFeatureDataset.h"
#include "OruObjectImpl.h"
#include "zelerrors.h"

struct _ZE_LayerRecord;
typedef _ZE_LayerRecord* ZE_LAYERINFO;
class COruFeatureClassCollectionImpl;
class CZelTableImpl;
class CZelWorkspaceImpl;
class IOruCursor;
class IOruQuery;

// One engine layer (a table with a spatial column) as a feature dataset:
// its table and one feature class per kind of shape the layer allows, in the
// order point, line, area (interface ids 4, 11, 16, 36).
//
// Reference counts: external (clients, the workspace's cache) and internal
// (its table and its feature classes). When the external count reaches 0
// the layer gives up its table and feature classes; it goes once nothing
// holds it internally either, so a cursor or a feature class still in use
// keeps it.
class CZelLayerImpl : public IOruFeatureDataset, public COruAllocated {
  public:
    CZelLayerImpl() = default;
    CZelLayerImpl(const CZelLayerImpl&) = delete;
    CZelLayerImpl& operator=(const CZelLayerImpl&) = delete;

    // Fills the layer from its engine description; false when it is not
    // usable (the workspace then never hands it out).
    bool init(CZelWorkspaceImpl* workspace, const COruUString& table, const COruUString& column,
              ZE_LAYERINFO description, const COruUString& geoIndexDirectory);

    void addRef() override { ++m_external; }
    void release() override;
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override;
    IOruEnvelope* getExtent() override;
    IOruCoordSys* getCoordSys() override;
    void setCoordSys(IOruCoordSys* coordSys) override;
    IOruFeatureClassCollection* getFeatureClasses() override;
    IOruFeatureClassCollection* getFeatureClasses(OruFeatureType type) override;

    // A new coordinate reference of the layer (the caller frees it), or
    // null. The layer's reference is read from the engine once and copied
    // for each caller after that.
    void* createCoordRef();
    // Table name, ".", spatial column; the bare column on a coverage engine.
    const COruUString& getShapeFieldName() const { return m_shapeFieldName; }
    const COruUString& getSpatialColumn() const { return m_spatialColumn; }
    int hasSpatialIndex() const { return m_hasSpatialIndex; }
    int getShapeTypes() const { return m_shapeTypes; }
    // The table with a reference added.
    CZelTableImpl* getTable();
    CZelWorkspaceImpl* getWorkspace() const { return m_workspace; }

    void internalAddRef() { ++m_internal; }
    void internalRelease();

  private:
    ~CZelLayerImpl();

    int m_external = 1;
    int m_internal = 0;
    COruFeatureClassCollectionImpl* m_classes = nullptr;
    CZelWorkspaceImpl* m_workspace = nullptr;
    COruUString m_spatialColumn;
    CZelTableImpl* m_table = nullptr;
    int m_shapeTypes = 0;
    IOruEnvelope* m_extent = nullptr;
    IOruCoordSys* m_coordSys = nullptr;
    void* m_coordRef = nullptr; // the layer's reference as the engine gave it
    COruUString m_geoIndexDirectory;
    COruUString m_shapeFieldName;
    int m_hasSpatialIndex = 0;
};
