#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IOruWorkspace.h"
#include "OruObjectImpl.h"

class COruDatasetCollectionImpl;

// A workspace of raster files read through GDAL (interface ids 43 and 47).
// Each successful `connect` with a new dataset name opens one file of the
// given directory and keeps it. A workspace made for one directory (the
// host's image workspaces) opens files of that directory only, whatever
// directory a caller names.
//
// Two counts: the public one and the internal one its datasets hold.
class GDALRasterWorkspaceImpl : public TOruRefCounted<IOruWorkspace>, public COruAllocated {
  public:
    GDALRasterWorkspaceImpl() = default;
    // Bound to `directory`: connect reads from there only.
    explicit GDALRasterWorkspaceImpl(const COruUString& directory);
    ~GDALRasterWorkspaceImpl() override;
    GDALRasterWorkspaceImpl(const GDALRasterWorkspaceImpl&) = delete;
    GDALRasterWorkspaceImpl& operator=(const GDALRasterWorkspaceImpl&) = delete;

    // The last outside reference lets the object go once no internal one
    // is left.
    void release() override;
    // 24, 43 and 47.
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    // 1 for an empty name (nothing opened), for a dataset already open and
    // for a file opened and added; 0 when the file cannot be opened.
    int connect(const COruUString& directory, const COruUString& name) override;
    // Drops every dataset and the name.
    void disconnect() override;
    const COruUString& getName() const override { return m_name; }
    // With a reference added; null before the first dataset.
    IOruDatasetCollection* getDatasets() const override;
    // Exact, case-sensitive name; reference added.
    IOruDataset* getDataset(const COruUString& name) override;
    void setDefaultCoordSys(IOruCoordSys*) override {}
    IOruCoordSys* getDefaultCoordSys() override { return nullptr; }
    IOruFieldCollection* getTableFields(const COruUString&) override { return nullptr; }

    const COruUString& getDirectory() const { return m_directory; }

    void internalAddRef() { ++m_nInternal; }
    void internalRelease();

  private:
    int32_t m_nInternal = 0;
    COruUString m_name;
    COruDatasetCollectionImpl* m_pDatasets = nullptr;
    COruUString m_directory; // empty: the directory a caller names
};
