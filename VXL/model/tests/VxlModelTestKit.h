#pragma once

// Test kit shared by the service-model tests: a host controller that makes
// real shapefile workspaces and in-memory workspaces, in-memory datasets and
// feature classes, and a fixture that parses map configurations with the
// real request parser.
//
// Tags the fake controller knows:
//   "SHAPEWORKSPACE" (any letter case): a shapefile workspace over the
//       element's "directory" attribute (code page from "codepage", else
//       empty); null when the directory is missing.
//   kMemWorkspaceTag ("MEMWORKSPACE", any letter case): the in-memory
//       workspace registered under the element's "name" attribute; null when
//       none is registered.
// Anything else: null.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "IOruDataset.h"
#include "IOruEnvelope.h"
#include "IOruErrorHandler.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureDataset.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "IOruServerController.h"
#include "IOruWorkspace.h"
#include "OruObjectImpl.h"
#include "OruTestText.h"

class COruObjectList;
class IVxlConfig;
class IVxlMap;
class IVxlObject;
class IVxlParser;

namespace vxltest {

extern const char kMemWorkspaceTag[]; // "MEMWORKSPACE"

// Directory of the model's test fixtures (the shapefiles), without a
// trailing slash.
std::string fixturesDir();
// The Natural Earth shapefile sets copied into the fixtures (base names of
// ".shp", ".shx", ".dbf" and ".prj" quadruples): lakes (polygons, 25
// records) and populated places (points).
extern const char kLakesDataset[];  // "ne_110m_lakes"
extern const char kCitiesDataset[]; // "naturalearth_cities"

// One attribute column.
class MemField : public TOruObject<IOruField, ORU_IID_FIELD>, public COruAllocated {
  public:
    MemField(const COruUString& name, Type type, uint32_t size, uint8_t precision)
        : m_name(name), m_type(type), m_size(size), m_precision(precision) {}
    uint32_t getSize() const override { return m_size; }
    const COruUString& getName() const override { return m_name; }
    uint8_t getPrecision() const override { return m_precision; }
    Type getType() const override { return m_type; }
    const COruUString& getAlias() const override { return m_alias; }

  private:
    COruUString m_name;
    COruUString m_alias;
    Type m_type;
    uint32_t m_size;
    uint8_t m_precision;
};

// A list of fields (each held with one reference).
class MemFieldCollection : public TOruObject<IOruFieldCollection, ORU_IID_FIELDCOLLECTION>,
                           public COruAllocated {
  public:
    MemFieldCollection() = default;
    // Adds a new field; returns this collection for chaining.
    MemFieldCollection* add(const std::string& name, IOruField::Type type, uint32_t size = 0,
                            uint8_t precision = 0);
    IOruField* getField(int i) const override;
    int getFieldCount() const override { return static_cast<int>(m_fields.size()); }
    int find(const COruUString& name) const override;

  private:
    std::vector<TOruRef<IOruField>> m_fields;
};

// A feature class held in memory: name, feature type, fields, optional
// extent and coordinate system. It has no rows: search answers null and
// getRecCount 0. Answers 2, 4, 9 and 42 besides 24.
class MemFeatureClass : public TOruObject<IOruFeatureClass, ORU_IID_DATA, ORU_IID_DATASET,
                                          ORU_IID_FEATURECLASS, ORU_IID_TABLE>,
                        public COruAllocated {
  public:
    MemFeatureClass(const std::string& name, OruFeatureType type);

    // Test set-up. addField returns this object for chaining.
    MemFeatureClass* addField(const std::string& name, IOruField::Type type, uint32_t size = 0,
                              uint8_t precision = 0);
    // The row-id field "#ID#" and the shape field "#SHAPE#" first, as a data
    // source lists them.
    MemFeatureClass* addStandardFields();
    void setExtent(double minx, double miny, double maxx, double maxy);
    void clearExtent();
    // Holds `coordSys` (reference added); null removes it.
    void setCoordSysDirect(IOruCoordSys* coordSys);
    // A coordinate system by id (a new COruCoordSys); false when unknown.
    bool setCoordSysId(int id);
    // When set, getFields answers null (a class that cannot list fields).
    void setNoFields(bool noFields) { m_noFields = noFields; }

    // IOruDataset
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    // IOruSearchable
    IOruCursor* search(IOruQuery*) override { return nullptr; }
    // IOruTable
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    IOruRow* getRecord(unsigned long, const COruUString&) override { return nullptr; }
    int getRecCount(IOruQuery*) override { return 0; }
    // IOruFeatureClass
    IOruEnvelope* getExtent() override;
    IOruCoordSys* getCoordSys() override;
    void setCoordSys(IOruCoordSys* coordSys) override;
    OruFeatureType getFeatureType() override { return m_type; }
    const COruUString& getShapeFieldName() override { return m_shapeField; }
    IOruGCIndexService* getGCIndexService(const char*, int) override { return nullptr; }
    IOruGCIndexService* getGCIndexService2(const COruUString&, const char*, int) override {
        return nullptr;
    }

  private:
    COruUString m_name;
    COruUString m_shapeField;
    OruFeatureType m_type;
    TOruRef<MemFieldCollection> m_fields;
    TOruRef<IOruEnvelope> m_extent;
    TOruRef<IOruCoordSys> m_coordSys;
    bool m_noFields = false;
};

// The feature classes of a feature dataset.
class MemFeatureClassCollection
    : public TOruObject<IOruFeatureClassCollection, ORU_IID_FEATURECLASSCOLLECTION>,
      public COruAllocated {
  public:
    MemFeatureClassCollection() = default;
    void add(IOruFeatureClass* featureClass); // reference added
    IOruFeatureClass* get(int i) const override;
    int getCount() const override { return static_cast<int>(m_classes.size()); }

  private:
    std::vector<TOruRef<IOruFeatureClass>> m_classes;
};

// A layer of several feature classes (answers 2, 4, 11 besides 24).
class MemFeatureDataset
    : public TOruObject<IOruFeatureDataset, ORU_IID_DATA, ORU_IID_DATASET, ORU_IID_FEATUREDATASET>,
      public COruAllocated {
  public:
    explicit MemFeatureDataset(const std::string& name);
    void addFeatureClass(IOruFeatureClass* featureClass); // reference added

    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruEnvelope* getExtent() override { return nullptr; }
    IOruCoordSys* getCoordSys() override { return nullptr; }
    void setCoordSys(IOruCoordSys*) override {}
    IOruFeatureClassCollection* getFeatureClasses() override;
    IOruFeatureClassCollection* getFeatureClasses(OruFeatureType type) override;

  private:
    COruUString m_name;
    TOruRef<MemFeatureClassCollection> m_classes;
};

// A workspace of in-memory datasets found by name (letter case ignored).
// Answers 43 besides 24.
class MemWorkspace : public TOruObject<IOruWorkspace, ORU_IID_WORKSPACE>, public COruAllocated {
  public:
    explicit MemWorkspace(const std::string& name);
    void addDataset(IOruDataset* dataset); // reference added
    // Number of getDataset calls so far.
    int datasetLookups() const { return m_lookups; }

    int connect(const COruUString&, const COruUString&) override { return 1; }
    void disconnect() override {}
    const COruUString& getName() const override { return m_name; }
    IOruDatasetCollection* getDatasets() const override { return nullptr; }
    IOruDataset* getDataset(const COruUString& name) override;
    void setDefaultCoordSys(IOruCoordSys* coordSys) override;
    IOruCoordSys* getDefaultCoordSys() override;
    IOruFieldCollection* getTableFields(const COruUString& table) override;

  private:
    COruUString m_name;
    std::vector<TOruRef<IOruDataset>> m_datasets;
    TOruRef<IOruCoordSys> m_coordSys;
    int m_lookups = 0;
};

// The host's controller as the tests need it.
class FakeServerController : public TOruObject<IOruServerController>, public COruAllocated {
  public:
    FakeServerController() = default;

    // Registers `workspace` (reference added) for MEMWORKSPACE elements of
    // that name (letter case ignored).
    void addMemWorkspace(const std::string& name, MemWorkspace* workspace);
    // While set, every createWorkspace answers null (the host cannot connect).
    void setFailing(bool failing) { m_failing = failing; }
    void setInstallPath(const std::string& path) { m_installPath = path; }

    // What createWorkspace was asked.
    int createCalls() const { return m_createCalls; }
    const std::string& lastTagName() const { return m_lastTag; }

    IOruWorkspace* createWorkspace(const COruUString& tagName,
                                   XERCES_CPP_NAMESPACE::DOMNode* element) override;
    void getInstallPath(COruUString& path) override;

  private:
    std::map<std::string, TOruRef<MemWorkspace>> m_memWorkspaces; // upper-case names
    std::string m_installPath = "/opt/mapserv/bin";
    std::string m_lastTag;
    int m_createCalls = 0;
    bool m_failing = false;
};

// Records every catalogue message of the process while installed (the
// fixture installs one as the process error handler).
class MessageRecorder : public TOruObject<IOruErrorHandler>, public COruAllocated {
  public:
    struct Message {
        int level;
        std::string bundle;
        std::string key;
        std::vector<std::string> args; // the arguments given, as text
    };
    void printMsg(int level, const COruUString& text) override;
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) override;
    void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                     Formattable* third) override;
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
               Formattable* second, Formattable* third) override;
    // The levels it says it logs (it records every message it is given).
    int isLevelLogged(int level) override { return level == 0 || (level & levels) != 0; }

    int levels = -1;
    std::vector<Message> messages;
    // How many recorded messages have that key.
    int count(const std::string& key) const;
    // The recorded messages with that key.
    std::vector<Message> withKey(const std::string& key) const;
    void clear() { messages.clear(); }
};

// Fixture: Xerces started, a real request parser, a fake controller, a
// message recorder, and helpers to parse a map configuration.
class VxlModelTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Parses "<VELXML><CONFIG>" + mapXml + "</CONFIG></VELXML>" and answers
    // the MAP, or null with a test failure.
    TOruRef<IVxlMap> parseMap(const std::string& mapXml);
    // The parsed workspace elements of a MAP.
    TOruRef<COruObjectList> workspaceElements(const std::string& mapXml);
    // A MAP with one WORKSPACES child holding `workspacesXml`, followed by
    // `layersXml` (a MAP needs at least one LAYER; the default is one feature
    // layer of dataset "none" in workspace "none", which the parser does not
    // check).
    static std::string mapWith(const std::string& workspacesXml,
                               const std::string& layersXml = kDefaultLayerXml);
    static const char kDefaultLayerXml[];
    // A SHAPEWORKSPACE element over the fixtures directory.
    static std::string shapeWorkspaceXml(const std::string& name);

    TOruRef<IVxlParser> parser;
    TOruRef<FakeServerController> controller;
    TOruRef<MessageRecorder> messages;

  private:
    IOruErrorHandler* m_previousHandler = nullptr;
};

} // namespace vxltest
