#pragma once

// Test kit of the geocoding index service: a temporary index directory, the
// census street fixture opened through the shapefile data source, index
// definitions written as the index builder writes them, and a feature class
// that passes everything to a real one but may change its name, its record
// count or its search.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "COruUString.h"
#include "CShpWorkspaceImpl.h"
#include "IOruDataset.h"
#include "IOruFeatureClass.h"
#include "OruObjectImpl.h"
#include "OruTestText.h"

namespace instest {

inline std::string fixtures() {
    const char* d = std::getenv("ORU_TEST_SOURCE_DIR");
    return std::string(d ? d : "..") + "/tests/fixtures";
}

class TempDir {
  public:
    TempDir() {
        char pattern[] = "/tmp/kellinsXXXXXX";
        const char* d = mkdtemp(pattern);
        m_path = d ? d : "";
    }
    ~TempDir() {
        std::string cmd = "rm -rf '" + m_path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return access(file(name).c_str(), F_OK) == 0; }

  private:
    std::string m_path;
};

// One INDEX of a definition.
struct IndexSpec {
    std::string name, seq, hash, duplicate;
    std::vector<std::string> fields;
};

// The definition text as the index builder writes it (CR LF line ends).
inline std::string xrfText(const std::string& indexFile, const std::vector<IndexSpec>& indexes,
                           const std::string& owner = "") {
    std::string t = "<FILE indexfile=\"" + indexFile + "\"" + owner + ">\r\n";
    for (const IndexSpec& x : indexes) {
        t += "<INDEX name=\"" + x.name + "\" seqnumber=\"" + x.seq + "\" hash=\"" + x.hash +
             "\" duplicate=\"" + x.duplicate + "\">\r\n";
        for (const std::string& f : x.fields)
            t += "<FIELD name=\"" + f + "\" />\r\n";
        t += "</INDEX>\r\n";
    }
    return t + "</FILE>\r\n";
}

// The street indexes of the tests.
inline std::vector<IndexSpec> streetIndexes() {
    return {{"SN", "1", "soundex", "true", {"FENAME"}},
            {"ZN", "2", "random", "true", {"ZIPL", "ZIPR"}},
            {"DN", "3", "random", "false", {"FENAME"}}};
}

// The census streets as a feature class.
inline TOruRef<IOruFeatureClass> openStreets(const std::string& indexDirectory = "") {
    TOruRef<CShpWorkspaceImpl> ws(
        new CShpWorkspaceImpl(U("streets"), U(fixtures()), U(indexDirectory), COruUString(), 1, 0));
    TOruRef<IOruDataset> ds(ws->getDataset(U("meagher_streets")));
    return oruQuery<IOruFeatureClass>(ds.get(), ORU_IID_FEATURECLASS);
}

// A feature class that passes everything to another, with its own name and,
// when asked, no records or no search.
class ProxyClass : public TOruObject<IOruFeatureClass, ORU_IID_DATASET, ORU_IID_FEATURECLASS> {
  public:
    ProxyClass(IOruFeatureClass* fc, const std::string& name) : m_fc(oruWithRef(fc)) {
        m_name = U(name);
    }
    void addDataListener(IOruDataListener* l) override { m_fc->addDataListener(l); }
    void removeDataListener(IOruDataListener* l) override { m_fc->removeDataListener(l); }
    const COruUString& getName() const override { return m_name; }
    IOruCursor* search(IOruQuery* q) override { return noSearch ? nullptr : m_fc->search(q); }
    IOruField* getField(int i) override { return m_fc->getField(i); }
    int getFieldCount() override { return m_fc->getFieldCount(); }
    IOruFieldCollection* getFields() override { return m_fc->getFields(); }
    IOruField* getField(const COruUString& n) override { return m_fc->getField(n); }
    IOruRow* getRecord(unsigned long r, const COruUString& f) override {
        return m_fc->getRecord(r, f);
    }
    int getRecCount(IOruQuery* q) override { return noRecords ? 0 : m_fc->getRecCount(q); }
    IOruEnvelope* getExtent() override { return m_fc->getExtent(); }
    IOruCoordSys* getCoordSys() override { return m_fc->getCoordSys(); }
    void setCoordSys(IOruCoordSys* cs) override { m_fc->setCoordSys(cs); }
    OruFeatureType getFeatureType() override { return m_fc->getFeatureType(); }
    const COruUString& getShapeFieldName() override { return m_fc->getShapeFieldName(); }
    IOruGCIndexService* getGCIndexService(const char*, int) override { return nullptr; }
    IOruGCIndexService* getGCIndexService2(const COruUString&, const char*, int) override {
        return nullptr;
    }
    bool noRecords = false;
    bool noSearch = false;

  private:
    TOruRef<IOruFeatureClass> m_fc;
    COruUString m_name;
};

} // namespace instest
