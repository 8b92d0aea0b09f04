#pragma once

#include <cstdint>

#include "IOruWorkspace.h"
#include "OruObjectImpl.h"

class COruDatasetCollectionImpl;
class COruString;
class COruUString;
class CZelWorkspaceImpl;
struct _ZE_ClientRecord;

// The engine raster source's workspace (interface ids 0, 43 and 47), laid
// over an engine feature workspace whose pooled connection it borrows. Each
// raster column of a table is one raster dataset named by the table, a dot
// and the column.
//
// Two counts: the public one and the internal one that its datasets hold;
// the last public release drops the dataset collection and the engine
// workspace, and the object goes once no dataset holds it.
class CZelRasterWorkspaceImpl : public TOruRefCounted<IOruWorkspace>, public COruAllocated {
  public:
    // Sets nothing but the object's type.
    CZelRasterWorkspaceImpl() = default;
    // A reference is added to the engine workspace (null allowed).
    explicit CZelRasterWorkspaceImpl(CZelWorkspaceImpl* workspace);
    CZelRasterWorkspaceImpl(const CZelRasterWorkspaceImpl&) = delete;
    CZelRasterWorkspaceImpl& operator=(const CZelRasterWorkspaceImpl&) = delete;

    void release() override;
    // 0, 43 and 47.
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }
    // Answers 1 and does nothing: the engine workspace is connected.
    int connect(const COruUString&, const COruUString&) override { return 1; }
    void disconnect() override {}
    const COruUString& getName() const override;
    // Every raster column of the connection as a dataset (reference added);
    // null without an engine workspace.
    IOruDatasetCollection* getDatasets() const override;
    // A new dataset "table.column" (owned by the caller, not cached), or
    // null when the name has no dot after its first character or the table
    // has no such column.
    IOruDataset* getDataset(const COruUString& name) override;
    void setDefaultCoordSys(IOruCoordSys* coordSys) override;
    IOruCoordSys* getDefaultCoordSys() override;
    IOruFieldCollection* getTableFields(const COruUString&) override { return nullptr; }

    // The engine workspace's connection, or null.
    _ZE_ClientRecord* getConnection();
    void setBrokenFlag();
    int getPreloadCache() const;
    // The engine workspace's database name (empty without one).
    const COruString& getDatabaseName() const;
    CZelWorkspaceImpl* getEngineWorkspace() const { return m_workspace; }

    void internalAddRef() { ++m_internal; }
    void internalRelease();

    // The 1-based position of the column in the table (compared without
    // regard to case), -1 when absent or when the table cannot be described.
    long retrieveColumnNumber(const COruUString& table, const COruUString& column);
    // Fills the dataset collection from the engine's list of raster columns.
    void instantiateDatasets() const;

  private:
    ~CZelRasterWorkspaceImpl() override;

    int32_t m_internal = 0;
    mutable COruDatasetCollectionImpl* m_datasets = nullptr;
    CZelWorkspaceImpl* m_workspace = nullptr;
};

// The entry by which the image service makes the raster workspace over an
// engine feature workspace (one reference for the caller).
extern "C" CZelRasterWorkspaceImpl* createZELRWorkspace(CZelWorkspaceImpl* workspace);
