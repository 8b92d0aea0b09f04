#pragma once

// Test kit of the feature service's writers: a response stream that keeps
// what it is given, a component status that interrupts on request, and a
// feature class over features held in memory whose searches can be made to
// fail.

#include <functional>
#include <string>
#include <vector>

#include "COruPt.h"
#include "COruUString.h"
#include "IOruComponentStatus.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruField.h"
#include "IOruServerOutputStream.h"
#include "OruObjectImpl.h"

class COruVariant;
class IOruFeatureGeometry;

namespace fstest {

// Keeps every byte written; finish marks the end.
class MemoryOutput : public TOruObject<IOruServerOutputStream>, public COruAllocated {
  public:
    int write(const COruString& text) override;
    int write(const char* text) override;
    int write(const void* bytes, unsigned long length) override;
    int finish() override;

    std::string bytes;
    std::vector<std::size_t> writeSizes;
    int finishes = 0;
    // Writes and finish answer 0 from this write on (-1: never).
    int failFrom = -1;
};

// Interrupts from the n-th poll on (-1: never).
class TestStatus : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    explicit TestStatus(int interruptAt = -1) : m_at(interruptAt) {}
    int isInterrupted() override {
        ++m_polls;
        if (onPoll)
            onPoll(m_polls);
        return m_at >= 0 && m_polls > m_at ? 1 : 0;
    }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}
    // Called with the poll's number (from 1) at each poll.
    std::function<void(int)> onPoll;

  private:
    int m_at;
    int m_polls = 0;
};

// A field description.
struct FieldSpec {
    std::string name;
    IOruField::Type type;
    uint32_t width = 10;
    uint8_t precision = 0;
};

// A row of values (held references; null: no value) and a geometry.
TOruRef<IOruFeature> makeFeature(const std::vector<FieldSpec>& fields,
                                 const std::vector<COruVariant*>& values,
                                 IOruFeatureGeometry* geometry);
// Geometries.
IOruFeatureGeometry* makeMultiPoint(const std::vector<COruPt>& points);
IOruFeatureGeometry* makePolyline(const std::vector<std::vector<COruPt>>& paths);
IOruFeatureGeometry* makePolygon(const std::vector<std::vector<COruPt>>& rings);

// A feature class over a list of features (each held with a reference).
class ListFeatureClass : public TOruObject<IOruFeatureClass, ORU_IID_DATA, ORU_IID_DATASET,
                                           ORU_IID_FEATURECLASS, ORU_IID_TABLE>,
                         public COruAllocated {
  public:
    ListFeatureClass() = default;
    void add(IOruFeature* feature); // reference added

    // search gives no cursor.
    bool noCursor = false;
    // The cursor is invalid from the start, with this text.
    bool failSearch = false;
    // The cursor turns invalid after this many rows (-1: never).
    int failAfter = -1;
    std::string errorText = "the data went away";
    int searches = 0;

    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruCursor* search(IOruQuery* query) override;
    IOruField* getField(int) override { return nullptr; }
    int getFieldCount() override { return 0; }
    IOruFieldCollection* getFields() override { return nullptr; }
    IOruField* getField(const COruUString&) override { return nullptr; }
    IOruRow* getRecord(unsigned long, const COruUString&) override { return nullptr; }
    int getRecCount(IOruQuery*) override { return static_cast<int>(m_features.size()); }
    IOruEnvelope* getExtent() override { return nullptr; }
    IOruCoordSys* getCoordSys() override { return nullptr; }
    void setCoordSys(IOruCoordSys*) override {}
    OruFeatureType getFeatureType() override { return ORU_FEATURE_LINE; }
    const COruUString& getShapeFieldName() override { return m_shape; }
    IOruGCIndexService* getGCIndexService(const char*, int) override { return nullptr; }
    IOruGCIndexService* getGCIndexService2(const COruUString&, const char*, int) override {
        return nullptr;
    }

    std::vector<TOruRef<IOruFeature>> m_features;

  private:
    COruUString m_name{u"memory"};
    COruUString m_shape{u"#SHAPE#"};
};

} // namespace fstest
