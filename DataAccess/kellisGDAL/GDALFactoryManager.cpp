/*
 * Sets GDAL up for the process and hands out its workspaces and datasets. The C entry points fetch
 * the manager first, and the first fetch makes it and runs init, so the drivers are registered
 * before a workspace or dataset is made. The manager pointer and the init count are shared by the
 * whole process, and the pointer is set under the lock. The entry points turn exceptions into 0 or
 * null.
 */
#include "GDALFactoryManager.h"

#include <cpl_conv.h>
#include <gdal.h>

#include "COruUString.h"
#include "GDALRasterDatasetImpl.h"
#include "GDALRasterWorkspaceImpl.h"
#include "OruMutex.h"
#include "OruSharedLib.h"
#include "kellgdalutil.h"

namespace {

// A local static is made at its first use, so the lock also works for calls that come while other
// static objects are still being set up.
OruMutex& gdalManagerMutex() {
    static OruMutex* mutex = new OruMutex(); // never destroyed, like the manager
    return *mutex;
}

GDALFactoryManager* g_pMgr = nullptr;
int g_GDALInitialized = 0;

} // namespace

GDALFactoryManager* GDALFactoryManager::getGDALFactoryManager() {
    OruMutexLock lock(gdalManagerMutex());
    // The pointer is tested and set under the lock, and init runs before the lock is let go, so a
    // second thread waits until GDAL is ready.
    if (!g_pMgr) {
        static GDALFactoryManager manager;
        g_pMgr = &manager;
        COruUString empty;
        g_pMgr->init(empty);
    }
    return g_pMgr;
}

int GDALFactoryManager::getInitCount() {
    return g_GDALInitialized;
}

int GDALFactoryManager::init(COruUString&) {
    if (g_GDALInitialized == 0) {
        KellGdalErrorScope scope;
        CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
        CPLSetConfigOption("USE_RRD", "YES");
        CPLSetConfigOption("HFA_USE_RRD", "YES");
        // GDAL looks for driver plug-ins where its installation puts them
        // (or where the GDAL_DRIVER_PATH environment variable says), never
        // in the working directory of the process.
        COruUString data("..");
        data.addFile(COruUString("pedata"));
        data.addFile(COruUString("gdaldata"));
        data += COruUString("/");
        CPLPushFinderLocation(data.toUTF8().c_str());
        GDALAllRegister();
        OruSharedLib ecw;
        // This plug-in is optional: when the library or its entry point is not found, the setup
        // goes on with the drivers registered so far.
        if (ecw.loadLib(COruUString("libgrf_ecw.so"), 0) && ecw.isLoaded()) {
            if (void* entry = ecw.getProcAddr("Register_ECW"))
                reinterpret_cast<void (*)()>(entry)();
        }
    }
    // The count moves on every call. When initDatasource is the first call of the process,
    // fetching the manager brings it to 1 and the explicit init to 2.
    ++g_GDALInitialized;
    return 1;
}

IOruWorkspace* GDALFactoryManager::getGDALWorkspace(XERCES_CPP_NAMESPACE::DOMElement*) {
    return new GDALRasterWorkspaceImpl();
}

IOruWorkspace* GDALFactoryManager::getGDALDirectoryWorkspace(const COruUString& directory) {
    if (directory.isEmpty())
        return nullptr;
    return new GDALRasterWorkspaceImpl(directory);
}

IOruRasterDataset* GDALFactoryManager::createGDALRasterDataset(const COruUString& directory,
                                                               const COruUString& name) {
    TOruRef<GDALRasterDatasetImpl> dataset(new GDALRasterDatasetImpl(nullptr));
    if (!dataset || !dataset->open(directory, name))
        return nullptr;
    // queryInterface adds the reference meant for the caller; the local holder's own reference
    // ends with the holder.
    return static_cast<IOruRasterDataset*>(dataset->queryInterface(ORU_IID_RASTERDATASET));
}

extern "C" {

int initDatasource(COruUString*) {
    try {
        GDALFactoryManager* manager = GDALFactoryManager::getGDALFactoryManager();
        if (!manager)
            return 0;
        COruUString empty;
        return manager->init(empty);
    } catch (...) {
        return 0;
    }
}

IOruWorkspace* createDataWorkspace(XERCES_CPP_NAMESPACE::DOMElement* element) {
    try {
        GDALFactoryManager* manager = GDALFactoryManager::getGDALFactoryManager();
        return manager ? manager->getGDALWorkspace(element) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

IOruRasterDataset* getGDALDataset(const char16_t* directory, const char16_t* name) {
    try {
        GDALFactoryManager* manager = GDALFactoryManager::getGDALFactoryManager();
        if (!manager)
            return nullptr;
        COruUString dir(directory ? directory : u""), file(name ? name : u"");
        return manager->createGDALRasterDataset(dir, file);
    } catch (...) {
        return nullptr;
    }
}

IOruWorkspace* createDirectoryWorkspace(const char16_t* directory) {
    try {
        GDALFactoryManager* manager = GDALFactoryManager::getGDALFactoryManager();
        if (!manager)
            return nullptr;
        // A null directory becomes an empty one, which getGDALDirectoryWorkspace answers with
        // null.
        COruUString dir(directory ? directory : u"");
        return manager->getGDALDirectoryWorkspace(dir);
    } catch (...) {
        return nullptr;
    }
}
}
