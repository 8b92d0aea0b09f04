#pragma once

#include <string>

#include "COruUString.h"
#include "CShpShapeCache.h"
#include "CShpShapeReader.h"
#include "IOruShapeFile.h"
#include "OruDataIds.h"
#include "OruObjectImpl.h"

class CDbfTable;
class CShpBoundingBoxImpl;
class CShpIdList;
class CShpRTree;
class CShpSpatialIndex;
class IOruCoordSys;
class IOruWorkspace;

// One shapefile as a feature class: the .shp with its .shx, the attribute
// table (.dbf) and the side files .prj and .cpg. Searches hand out
// CShpCursorImpl objects, which read through their own readers of the shared
// pool, so reopening the feature class never pulls files from under a live
// cursor.
class CShpShapeFileImpl : public TOruObject<IOruShapeFile, ORU_IID_DATASET, ORU_IID_FEATURECLASS,
                                            IOruShapeFile::IID, ORU_IID_TABLE>,
                          public COruAllocated {
  public:
    // Nothing is opened; the workspace's default coordinate system is taken.
    CShpShapeFileImpl(const COruUString& directory, const COruUString& name,
                      IOruWorkspace* workspace, const COruUString& indexDirectory,
                      const COruUString& codePage, int checkChanges, int useAttributeIndex);
    ~CShpShapeFileImpl() override;
    CShpShapeFileImpl(const CShpShapeFileImpl&) = delete;
    CShpShapeFileImpl& operator=(const CShpShapeFileImpl&) = delete;

    IOruObject* clone() const override;
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruCursor* search(IOruQuery* query) override;
    IOruField* getField(int i) override;
    int getFieldCount() override;
    IOruFieldCollection* getFields() override;
    IOruField* getField(const COruUString& name) override;
    IOruRow* getRecord(unsigned long recordNumber, const COruUString& subfields) override;
    int getRecCount(IOruQuery* query) override;
    IOruEnvelope* getExtent() override;
    IOruCoordSys* getCoordSys() override;
    void setCoordSys(IOruCoordSys* coordSys) override;
    OruFeatureType getFeatureType() override;
    const COruUString& getShapeFieldName() override { return m_shapeFieldName; }
    // The geocoding index service of the style (mode 1 builds the indexes,
    // any other opens them) in the index directory, or in the shapefile's
    // directory when the index directory is empty; null when the library
    // was built without the geocoding index service.
    IOruGCIndexService* getGCIndexService(const char* style, int mode) override;
    // The same in `directory`; an empty one behaves as getGCIndexService.
    IOruGCIndexService* getGCIndexService2(const COruUString& directory, const char* style,
                                           int mode) override;
    void close() override;
    int getShapeCount() override;
    void placeholder() override {}

    // 0, or an error code (also kept as the last error).
    int open();
    // The geometry of record n, or null (null shape, or an error that sets
    // the last error).
    IOruFeatureGeometry* readShape(int recordNumber);
    // Record numbers whose envelopes meet the box, sorted; null without a
    // spatial index or R-tree, or on an index error (kept as last error).
    CShpIdList* findCandidates(CShpBoundingBoxImpl* box);

    int getLastError() const { return m_lastError; }
    int getOpenCount() const { return m_openCount; }
    int getCheckChanges() const { return m_checkChanges; }
    int getUseAttributeIndex() const { return m_useAttributeIndex; }
    const COruUString& getDirectory() const { return m_directory; }
    const COruUString& getIndexDirectory() const { return m_indexDirectory; }
    const COruUString& getCodePage() const { return m_codePage; }
    // directory/name (no extension), UTF-8.
    std::string basePath() const;
    // Finds the candidate road of the open shapefile (a spatial index pair,
    // else the shared R-tree), once per open: 0, or an error code (also
    // kept as the last error).
    int ensureSpatialAccess();
    // Whether the search road uses a spatial index pair (else the R-tree);
    // known once a spatial search ran (or ensureSpatialAccess).
    bool usesSpatialIndex() const { return m_pSpatialIndex != nullptr; }
    CDbfTable* getTable() { return m_pTable; }
    // The reader of the open .shp and .shx.
    const CShpShapeReader& reader() const { return m_reader; }
    // The main and index file paths found by the last open.
    const std::string& shpPath() const { return m_shpPath; }
    const std::string& shxPath() const { return m_shxPath; }
    // The finished shapes its searches keep from search to search.
    CShpShapeCache& shapeCache() { return m_shapeCache; }

  private:
    CShpShapeFileImpl(const CShpShapeFileImpl& other, int);
    void readSideFiles();
    // Makes the coordinate system from the .prj found at open, once.
    void resolveCoordSys() const;

    CShpRTree* m_pRTree = nullptr;
    CShpSpatialIndex* m_pSpatialIndex = nullptr;
    CShpShapeReader m_reader;
    CDbfTable* m_pTable = nullptr;
    mutable IOruCoordSys* m_pCoordSys = nullptr;
    // The .prj found at open, and whether it is still to be read.
    std::string m_prjPath;
    mutable bool m_prjPending = false;
    COruUString m_directory;
    COruUString m_indexDirectory;
    COruUString m_name;
    COruUString m_shapeFieldName;
    COruUString m_codePage;
    std::string m_shpPath;
    std::string m_shxPath;
    int m_lastError = 0;
    int m_openCount = 0;
    int m_checkChanges = 0;
    int m_useAttributeIndex = 0;
    bool m_spatialAccessReady = false;
    CShpShapeCache m_shapeCache;
};
