#pragma once

#include "COruUString.h"
#include "IOruWorkspace.h"
#include "OruObjectImpl.h"

class COruDatasetCollectionImpl;
class CShpShapeFileImpl;

// A directory of shapefiles as a data-source connection. Its datasets are
// the complete shapefiles of the directory (.shp, .shx and .dbf, extensions
// in any letter case), opened lazily and kept until the workspace goes.
// getDatasets() returns the collection without adding a reference.
class CShpWorkspaceImpl : public TOruObject<IOruWorkspace, 43, 44>, public COruAllocated {
  public:
    // The index builder's form: the coordinate system starts empty.
    CShpWorkspaceImpl(const COruUString& name, const COruUString& directory,
                      const COruUString& indexDirectory, const COruUString& codePage,
                      int checkChanges, int useAttributeIndex);
    // No index directory; the default coordinate system is WGS 84 (4326).
    CShpWorkspaceImpl(const COruUString& name, const COruUString& directory,
                      const COruUString& codePage, int checkChanges, int useAttributeIndex);
    ~CShpWorkspaceImpl() override;
    CShpWorkspaceImpl(const CShpWorkspaceImpl&) = delete;
    CShpWorkspaceImpl& operator=(const CShpWorkspaceImpl&) = delete;

    int connect(const COruUString&, const COruUString&) override { return 1; }
    void disconnect() override {}
    const COruUString& getName() const override { return m_name; }
    IOruDatasetCollection* getDatasets() const override;
    IOruDataset* getDataset(const COruUString& name) override;
    void setDefaultCoordSys(IOruCoordSys* coordSys) override;
    IOruCoordSys* getDefaultCoordSys() override;
    IOruFieldCollection* getTableFields(const COruUString& tableName) override;

    int getLastOpenResult() const { return m_lastOpenResult; }

  private:
    void scanDirectory();
    CShpShapeFileImpl* openDataset(const COruUString& name);
    CShpShapeFileImpl* openShapeFile(const COruUString& name);
    void add(CShpShapeFileImpl* dataset);

    COruDatasetCollectionImpl* m_pDatasets;
    COruUString m_directory;
    COruUString m_indexDirectory;
    COruUString m_name;
    IOruCoordSys* m_pCoordSys = nullptr;
    COruUString m_codePage;
    int m_lastOpenResult = 0;
    int m_checkChanges;
    int m_useAttributeIndex;
};
