#pragma once

#include <vector>

#include "COruUString.h"
#include "IOruFeatureClass.h"
#include "OruObjectImpl.h"

class IOruFeatureClassCollection;

// A feature class made of partition datasets, each covering a known
// envelope. A search runs on every partition whose envelope the query's
// spatial filters can reach, one after the other, through one cursor.
// Fields, coordinate system and the shape field come from the first
// partition unless set here.
class COruPartitionedFeatureClass
    : public TOruObject<IOruFeatureClass, ORU_IID_DATASET, ORU_IID_TABLE, ORU_IID_FEATURECLASS>,
      public COruAllocated {
  public:
    COruPartitionedFeatureClass(const COruUString& name, OruFeatureType type);
    ~COruPartitionedFeatureClass() override;
    COruPartitionedFeatureClass(const COruPartitionedFeatureClass&) = delete;
    COruPartitionedFeatureClass& operator=(const COruPartitionedFeatureClass&) = delete;

    // IOruDataset
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    // IOruSearchable: a cursor over the selected partitions (see
    // selectPartitions), or null when a selected partition cannot be
    // searched or no partition exists.
    IOruCursor* search(IOruQuery* query) override;
    // IOruTable: the first partition's fields.
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    // Record numbers belong to one partition each: null here.
    IOruRow* getRecord(unsigned long recordNumber, const COruUString& subFields) override;
    // The sum over the selected partitions; -1 when a partition cannot count.
    int getRecCount(IOruQuery* query) override;
    // IOruFeatureClass
    // The union of the partitions' envelopes, new; null without partitions.
    IOruEnvelope* getExtent() override;
    IOruCoordSys* getCoordSys() override;
    void setCoordSys(IOruCoordSys* coordSys) override;
    OruFeatureType getFeatureType() override { return m_nType; }
    const COruUString& getShapeFieldName() override { return m_shapeFieldName; }
    IOruGCIndexService* getGCIndexService(const char*, int) override { return nullptr; }
    IOruGCIndexService* getGCIndexService2(const COruUString&, const char*, int) override {
        return nullptr;
    }

    // Adds a partition and its envelope (references added to both). Answers
    // 1, or 0 for a null partition, a partition that is not a feature class,
    // or a null envelope.
    virtual int addPartition(IOruDataset* partition, IOruEnvelope* envelope);
    // The partitions as feature classes, a new collection.
    IOruFeatureClassCollection* getPartitions() const;
    int getPartitionCount() const { return static_cast<int>(m_partitions.size()); }

    // Indexes of the partitions a query must search: all of them, except
    // that a spatial query whose filter system is the partitions' system
    // skips each partition whose envelope misses a filter's envelope.
    std::vector<int> selectPartitions(IOruQuery* query);

  private:
    struct Partition {
        IOruFeatureClass* featureClass;
        IOruEnvelope* envelope;
    };

    COruUString m_name;
    OruFeatureType m_nType;
    COruUString m_shapeFieldName;
    IOruCoordSys* m_pCoordSys = nullptr;
    std::vector<Partition> m_partitions;
};
