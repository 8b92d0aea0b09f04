#pragma once

#include "COruUString.h"
#include "IOruFeatureClass.h"
#include "OruObjectImpl.h"

class CZelLayerImpl;

// The shapes of one kind of an engine layer as a feature class (interface
// ids 4, 9, 42, 53): named after the layer with ".Point", ".Line" or
// ".Area". Fields, records and counts are the layer's table's; searches
// deliver only shapes of the class's kind. A class holds its layer
// (internally) for as long as it lives. A copy shares the layer and may be
// given a coordinate system of its own, which its searches then deliver in.
class CZelFeatureClassImpl
    : public TOruObject<IOruFeatureClass, ORU_IID_DATASET, ORU_IID_FEATURECLASS, ORU_IID_TABLE, 53>,
      public COruAllocated {
  public:
    CZelFeatureClassImpl(CZelLayerImpl* layer, OruFeatureType type,
                         const COruUString& geoIndexDirectory);
    ~CZelFeatureClassImpl() override;
    CZelFeatureClassImpl(const CZelFeatureClassImpl&) = delete;
    CZelFeatureClassImpl& operator=(const CZelFeatureClassImpl&) = delete;

    IOruObject* clone() const override;
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruCursor* search(IOruQuery* query) override;
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    IOruRow* getRecord(unsigned long recordNumber, const COruUString& subFields) override;
    int getRecCount(IOruQuery* query) override;
    IOruEnvelope* getExtent() override;
    IOruCoordSys* getCoordSys() override;
    void setCoordSys(IOruCoordSys* coordSys) override;
    OruFeatureType getFeatureType() override { return m_type; }
    const COruUString& getShapeFieldName() override;
    IOruGCIndexService* getGCIndexService(const char* style, int mode) override;
    IOruGCIndexService* getGCIndexService2(const COruUString& directory, const char* style,
                                           int mode) override;

    CZelLayerImpl* getLayer() const { return m_layer; }

  private:
    CZelLayerImpl* m_layer;
    OruFeatureType m_type;
    COruUString m_name;
    COruUString m_geoIndexDirectory;
    COruUString m_shapeFieldName;
    IOruCoordSys* m_ownCoordSys = nullptr;
};
