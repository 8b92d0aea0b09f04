/*
 * Presents the raster columns of an engine connection as datasets. Calls for the connection, the
 * names and the broken flag pass on to the feature workspace in m_workspace, and answer null, zero
 * or empty, or do nothing, once it is gone. getDatasets() builds its collection on first use
 * through instantiateDatasets(), while getDataset() makes a single dataset by name; both paths
 * check the column with retrieveColumnNumber() first. The last release() clears both members,
 * after which the object may live on for datasets that still hold it.
 */
#include "CZelRasterWorkspaceImpl.h"

#include <cstring>

#include "COruDatasetCollectionImpl.h"
#include "COruString.h"
#include "COruUString.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelWorkspaceImpl.h"
#include "OruDataIds.h"
#include "ZelTableColumns.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelerrors.h"

namespace {

const COruUString& emptyName() {
    // Static because getName() returns a reference, which must outlive the call.
    static const COruUString empty;
    return empty;
}

} // namespace

CZelRasterWorkspaceImpl* createZELRWorkspace(CZelWorkspaceImpl* workspace) {
    return new CZelRasterWorkspaceImpl(workspace);
}

CZelRasterWorkspaceImpl::CZelRasterWorkspaceImpl(CZelWorkspaceImpl* workspace)
    : m_workspace(workspace) {
    if (m_workspace)
        m_workspace->addRef();
}

CZelRasterWorkspaceImpl::~CZelRasterWorkspaceImpl() {
    if (m_datasets)
        m_datasets->release();
    if (m_workspace)
        m_workspace->release();
}

// The internal count is raised for the length of the teardown, so that datasets giving back their
// holds cannot delete the object midway. With two datasets in the collection and no other holder
// it goes from 2 to 3, then to 1, and internalRelease() brings it to 0 and deletes.
void CZelRasterWorkspaceImpl::release() {
    if (--m_nRefCount > 0)
        return;
    // The datasets of the collection give back their internal references
    // here; a dataset still held by a caller keeps the object.
    ++m_internal;
    if (m_datasets) {
        m_datasets->release();
        m_datasets = nullptr;
    }
    if (m_workspace) {
        m_workspace->release();
        // Null from here on, so a dataset that outlives the last public reference gets a null
        // connection from getConnection().
        m_workspace = nullptr;
    }
    internalRelease();
}

void CZelRasterWorkspaceImpl::internalRelease() {
    if (--m_internal == 0 && m_nRefCount <= 0)
        delete this;
}

IOruObject* CZelRasterWorkspaceImpl::queryInterface(long id) {
    if (id == 0 || id == ORU_IID_WORKSPACE || id == ORU_IID_RASTERWORKSPACE) {
        addRef();
        return this;
    }
    return nullptr;
}

const COruUString& CZelRasterWorkspaceImpl::getName() const {
    return m_workspace ? m_workspace->getName() : emptyName();
}

void CZelRasterWorkspaceImpl::setDefaultCoordSys(IOruCoordSys* coordSys) {
    if (m_workspace)
        m_workspace->setDefaultCoordSys(coordSys);
}

IOruCoordSys* CZelRasterWorkspaceImpl::getDefaultCoordSys() {
    return m_workspace ? m_workspace->getDefaultCoordSys() : nullptr;
}

ZE_CONNECTION CZelRasterWorkspaceImpl::getConnection() {
    return m_workspace ? m_workspace->getConnection() : nullptr;
}

void CZelRasterWorkspaceImpl::setBrokenFlag() {
    if (m_workspace)
        m_workspace->setBrokenFlag();
}

int CZelRasterWorkspaceImpl::getPreloadCache() const {
    return m_workspace ? m_workspace->getPreloadCache() : 0;
}

const COruString& CZelRasterWorkspaceImpl::getDatabaseName() const {
    static const COruString none;
    return m_workspace ? m_workspace->getDatabaseName() : none;
}

IOruDatasetCollection* CZelRasterWorkspaceImpl::getDatasets() const {
    if (!m_workspace)
        return nullptr;
    // If the engine call fails or lists nothing, m_datasets stays null and the next call asks
    // again.
    if (!m_datasets)
        instantiateDatasets();
    return oruWithRef<IOruDatasetCollection>(m_datasets);
}

void CZelRasterWorkspaceImpl::instantiateDatasets() const {
    auto* self = const_cast<CZelRasterWorkspaceImpl*>(this);
    ZE_CONNECTION connection = self->getConnection();
    if (!connection)
        return;
    ZE_RASCOLINFO** list = nullptr;
    LONG count = 0;
    const int rc = ZE_rastercolumn_get_info_list(connection, &list, &count);
    if (rc != 0) {
        if (rc == ZE_NET_FAILURE)
            self->setBrokenFlag();
        return;
    }
    if (count > 0 && list) {
        TOruRef<COruDatasetCollectionImpl> datasets(new COruDatasetCollectionImpl());
        for (LONG i = 0; datasets && i < count; ++i) {
            WCHAR table[ZE_RASCOL_QUALIFIED_TABLE_LEN] = {0};
            WCHAR column[ZE_RASCOL_COLUMN_LEN] = {0};
            // An entry that cannot be read ends the loop, and the datasets gathered before it are
            // kept.
            if (ZE_rascolinfo_get_raster_columnW(list[i], table, column) != 0)
                break;
            const COruUString tableName(table), columnName(column);
            if (self->retrieveColumnNumber(tableName, columnName) <= 0)
                continue;
            TOruRef<CZelRasterDatasetImpl> dataset(
                new CZelRasterDatasetImpl(self, tableName, columnName));
            if (dataset)
                datasets->add(dataset.get());
        }
        if (datasets) {
            // Swapped in after the loop, so a failed listing leaves an earlier collection in
            // place.
            if (m_datasets)
                m_datasets->release();
            m_datasets = datasets.take();
        }
    }
    ZE_rastercolumn_free_info_list(count, list);
}

IOruDataset* CZelRasterWorkspaceImpl::getDataset(const COruUString& name) {
    // The last dot splits the name, since the table part may hold dots itself: a.b.c gives table
    // a.b and column c. A dot in first place gives 0 and is refused, as the table would be empty.
    const int32_t dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return nullptr;
    const COruUString table(name.tempSubString(0, dot));
    const COruUString column(name.tempSubString(dot + 1));
    if (retrieveColumnNumber(table, column) <= 0)
        return nullptr;
    return new CZelRasterDatasetImpl(this, table, column);
}

long CZelRasterWorkspaceImpl::retrieveColumnNumber(const COruUString& table,
                                                   const COruUString& column) {
    ZE_CONNECTION connection = getConnection();
    if (!connection)
        return -1;
    const ZelTableColumns columns(connection, table);
    if (columns.status() != 0) {
        if (columns.status() == ZE_NET_FAILURE)
            setBrokenFlag();
        return -1;
    }
    // Positions start at 1, which lets the callers treat 0 and below as not found.
    for (SHORT i = 0; i < columns.count(); ++i)
        if (COruUString(columns[i].column_name).isEqualTo(column))
            return i + 1;
    return -1;
}
