#pragma once

#include <cstdint>

#include "VxlForward.h"

#include "COruUString.h"
#include "CVxlObject.h"
#include "GenPtrArray.h"
#include "OruDataIds.h"

class COruObjectList;
class CVxlLayer;
class CVxlWorkspace;
class CVxlWorkspaces;
class IOruCoordSys;
class IOruDataset;
class IOruFeatureClass;
class IOruFeatureClassCollection;

// The dataset of a layer (DATASET): a named dataset of one of the service's
// workspaces, a set of partition datasets of such a workspace, or the
// dataset of another layer ("fromlayer"). It gives the layer its
// data-object feature class.
//
// A dataset reaches only the workspaces of the list it is given: it names a
// workspace by name within that list, and a name the list does not hold is
// an error (code 4), never a reason to make a workspace.
class CVxlDataset : public CVxlObject {
  public:
    // Error codes of getErrorCode (a layer passes its dataset's code on).
    enum {
        kSuccess = 0,
        kNoFromLayer = 1,      // the fromlayer names no layer of the list
        kConnectFailed = 2,    // the workspace's connection failed
        kDatasetNotFound = 3,  // dataset, partition or feature class of the type missing
        kWorkspaceNotFound = 4 // the workspace is not in the list (or no list was given)
    };

    // `workspaces` is the service's list (one reference held). A null list
    // is a caller's mistake: read then fails with code 4.
    explicit CVxlDataset(CVxlWorkspaces* workspaces);
    // `layers`: the service's layers built so far, where "fromlayer" is
    // looked up (not owned; may be null: the attribute is then ignored).
    CVxlDataset(CVxlWorkspaces* workspaces, GenPtrArray<CVxlLayer*>* layers);
    ~CVxlDataset() override;

    // Binds the node to its data; false with the error code set on failure.
    bool read(IVxlObject* element) override;
    // Appends the DATASET element text (the source dataset's for "fromlayer").
    void toString(COruUString& out) override;

    int getErrorCode() const { return m_error; }
    COruUString* getName() { return &m_name; }
    COruUString* getTypeText() { return &m_typeText; }
    OruFeatureType getTypeCode() const { return m_typeCode; }
    // With a reference added, or null.
    CVxlWorkspace* getVxlWorkspace();
    CVxlWorkspaces* getVxlWorkspaces();
    bool isFromLayer() const { return m_fromLayer != nullptr; }
    // The source layer with a reference added, or null.
    CVxlLayer* getFromLayerLayer();

    // New references, or null.
    IOruDataset* getOruDataset();
    IOruFeatureClass* getOruFeatureClass();
    IOruFeatureClassCollection* getOruFeatureClassCollection();

    // The FCLASS fragments of the dataset; false when nothing can be said
    // about it (workspace not connected, dataset unknown).
    bool getInfo(COruUString& out, IOruCoordSys* coordSys, COruObjectList* joinTables,
                 icu::NumberFormat* format, bool withEnvelope, bool withFields,
                 const COruUString* subfields);

    // Gives the layer's feature class the coordinate system that the layer
    // declares for its data. A feature class that other layers or requests
    // may also see is never changed: the node takes its own copy of it (or,
    // when the class cannot be copied, its own view) and sets the system
    // there. False when there is no feature class or no system.
    bool setLayerCoordSys(IOruCoordSys* coordSys);

  private:
    bool fail(int code);
    bool readFromLayer(const COruUString& fromLayer);
    static OruFeatureType typeCodeOf(const COruUString& typeText);

    COruUString m_typeText;
    COruUString m_name;
    OruFeatureType m_typeCode = ORU_FEATURE_UNKNOWN;
    CVxlWorkspace* m_workspace = nullptr;
    CVxlWorkspaces* m_workspaces = nullptr;
    CVxlLayer* m_fromLayer = nullptr;
    IOruFeatureClass* m_featureClass = nullptr;
    // True while m_featureClass was made by this node for itself alone (a
    // partitioned class or a private copy), so that it may be changed.
    bool m_ownsFeatureClass = false;
    GenPtrArray<CVxlLayer*>* m_layers = nullptr;
    COruUString m_text;
    int32_t m_error = kSuccess;
};
