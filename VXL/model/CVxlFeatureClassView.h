#pragma once

#include "IOruFeatureClass.h"
#include "OruDataIds.h"
#include "OruObjectImpl.h"

class IOruCoordSys;

// A layer's own view of a feature class that other layers share: everything
// is the shared class's, except the coordinate system, which belongs to the
// view. A layer that declares its data's coordinate system gets such a view
// (when the class cannot be copied) instead of changing the shared class.
//
// Searches answer as a copy of the shared class given the view's system
// would. While the view has no system, or the shared class's system equals
// it, they go to the shared class unchanged. Otherwise the shared class is
// searched in its data's own coordinates: a query with the caller's settings,
// the filter geometries projected from the caller's filter system into the
// view's, and no coordinate systems; its cursor is wrapped in a
// CVxlProjectingCursor that projects each feature from the view's system into
// the caller's output system and generalizes it with the caller's accuracy.
// A filter that cannot be projected gives an invalid cursor (search) or -1
// (getRecCount).
class CVxlFeatureClassView
    : public TOruObject<IOruFeatureClass, ORU_IID_DATASET, ORU_IID_TABLE, ORU_IID_FEATURECLASS>,
      public COruAllocated {
  public:
    // Holds a reference to `shared` (required) and to `coordSys` (may be null).
    CVxlFeatureClassView(IOruFeatureClass* shared, IOruCoordSys* coordSys);
    ~CVxlFeatureClassView() override;
    CVxlFeatureClassView(const CVxlFeatureClassView&) = delete;
    CVxlFeatureClassView& operator=(const CVxlFeatureClassView&) = delete;

    // The shared class with a reference added.
    IOruFeatureClass* getShared();

    // IOruDataset
    void addDataListener(IOruDataListener* listener) override;
    void removeDataListener(IOruDataListener* listener) override;
    const COruUString& getName() const override;
    // IOruSearchable
    // Null when the shared class gives no cursor.
    IOruCursor* search(IOruQuery* query) override;
    // IOruTable
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    IOruRow* getRecord(unsigned long recordNumber, const COruUString& subFields) override;
    // With the filters projected as for search; -1 when one cannot be.
    int getRecCount(IOruQuery* query) override;
    // IOruFeatureClass
    IOruEnvelope* getExtent() override;
    // The view's own system with a reference added, or null.
    IOruCoordSys* getCoordSys() override;
    // Changes the view only; null is ignored.
    void setCoordSys(IOruCoordSys* coordSys) override;
    OruFeatureType getFeatureType() override;
    const COruUString& getShapeFieldName() override;
    IOruGCIndexService* getGCIndexService(const char* style, int mode) override;
    IOruGCIndexService* getGCIndexService2(const COruUString& directory, const char* style,
                                           int mode) override;

  private:
    // Whether searches must apply the view's system: it has one and the
    // shared class's differs.
    bool appliesOwnSystem();
    // The caller's query for the shared class (a new reference), or null
    // with `error` set.
    IOruQuery* dataQuery(IOruQuery* query, IOruCoordSys* filterCs, COruUString& error);

    IOruFeatureClass* m_shared;
    IOruCoordSys* m_coordSys = nullptr;
};
