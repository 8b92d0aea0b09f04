/*
 * Opens raster files on request and keeps them by name, so that connecting twice to one name
 * reuses the first dataset. connect fills the collection, getDataset and getDatasets read from it,
 * and disconnect drops it. The datasets point back to the workspace through its internal count, so
 * release empties the collection before deciding whether the workspace itself can go.
 */
#include "GDALRasterWorkspaceImpl.h"

#include "COruDatasetCollectionImpl.h"
#include "GDALRasterDatasetImpl.h"
#include "kellutil.h"

GDALRasterWorkspaceImpl::GDALRasterWorkspaceImpl(const COruUString& directory)
    : m_directory(directory) {}

GDALRasterWorkspaceImpl::~GDALRasterWorkspaceImpl() {
    oruRelease(m_pDatasets);
}

void GDALRasterWorkspaceImpl::release() {
    if (--m_nRefCount > 0)
        return;
    if (m_pDatasets) {
        // The datasets drop their internal references while the workspace
        // stands.
        m_nRefCount = 1;
        oruRelease(m_pDatasets);
        m_nRefCount = 0;
    }
    // A dataset that a caller still holds keeps the internal count above 0; the workspace then
    // waits for that dataset's internalRelease.
    if (m_nInternal == 0)
        delete this;
}

void GDALRasterWorkspaceImpl::internalRelease() {
    if (--m_nInternal == 0 && m_nRefCount == 0)
        delete this;
}

IOruObject* GDALRasterWorkspaceImpl::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_WORKSPACE || id == ORU_IID_RASTERWORKSPACE) {
        addRef();
        return this;
    }
    return nullptr;
}

// Returns 1 when the name is available afterwards and 0 on failure. An empty name counts as
// success and opens nothing.
int GDALRasterWorkspaceImpl::connect(const COruUString& directory, const COruUString& name) {
    if (name.isEmpty())
        return 1;
    if (m_pDatasets) {
        TOruRef<IOruDataset> known(m_pDatasets->get(name));
        if (known) {
            printMsg(ORU_LEVEL_INFO3, COruUString("GDAL DEBUG: dataset is there, use it!"));
            printMsg(ORU_LEVEL_INFO3, known->getName());
            return 1;
        }
    }
    // Created on the first real connect, so until then getDataset gives null.
    if (!m_pDatasets) {
        m_pDatasets = new COruDatasetCollectionImpl(0);
        if (!m_pDatasets)
            return 0;
    }
    TOruRef<GDALRasterDatasetImpl> dataset(new GDALRasterDatasetImpl(this));
    // The workspace's own directory wins; the argument counts only when the workspace was made
    // with an empty one.
    if (!dataset || !dataset->open(m_directory.isEmpty() ? directory : m_directory, name)) {
        printMsg(ORU_LEVEL_INFO3, COruUString("GDAL DEBUG: wspace - dset open err"));
        return 0;
    }
    // Added only after a successful open, so a file that failed is not remembered and a later
    // connect tries it again.
    if (!m_pDatasets->add(static_cast<IOruRasterDataset*>(dataset.get())))
        return 0;
    printMsg(ORU_LEVEL_INFO3, COruUString("GDAL DEBUG: dataset is added OK"));
    return 1;
}

void GDALRasterWorkspaceImpl::disconnect() {
    oruRelease(m_pDatasets);
    m_name.remove();
}

IOruDatasetCollection* GDALRasterWorkspaceImpl::getDatasets() const {
    return oruWithRef(static_cast<IOruDatasetCollection*>(m_pDatasets));
}

IOruDataset* GDALRasterWorkspaceImpl::getDataset(const COruUString& name) {
    return m_pDatasets ? m_pDatasets->get(name) : nullptr;
}
