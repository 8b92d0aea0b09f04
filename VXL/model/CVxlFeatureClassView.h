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
// Searches run through the shared class, which reads the data in its own
// coordinate system; layers that declare a system for a class that cannot
// be copied therefore get their coordinate system for the service
// information and the components' decisions, not for the search itself.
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
    IOruCursor* search(IOruQuery* query) override;
    // IOruTable
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    IOruRow* getRecord(unsigned long recordNumber, const COruUString& subFields) override;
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
    IOruFeatureClass* m_shared;
    IOruCoordSys* m_coordSys = nullptr;
};
