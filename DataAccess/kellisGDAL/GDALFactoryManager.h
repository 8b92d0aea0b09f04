#pragma once

#include <xercesc/util/XercesDefs.hpp>

class COruUString;
class IOruRasterDataset;
class IOruWorkspace;

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

// The process-wide handle of the GDAL source: sets GDAL up once (the first
// `init` of the process) and makes workspaces and stand-alone datasets. Made
// on first use under a lock and never destroyed.
class GDALFactoryManager {
  public:
    // The manager, made (and GDAL set up) on the first call.
    static GDALFactoryManager* getGDALFactoryManager();
    // The number of `init` calls of the process so far.
    static int getInitCount();

    // Sets GDAL up when no `init` ran before, then counts the call; 1. The
    // argument is not read.
    int init(COruUString& unused);
    // A new, empty workspace (one reference for the caller); the element is
    // not read.
    IOruWorkspace* getGDALWorkspace(XERCES_CPP_NAMESPACE::DOMElement* element);
    // A new workspace that opens files of `directory` only.
    IOruWorkspace* getGDALDirectoryWorkspace(const COruUString& directory);
    // The file `name` of `directory` opened as a dataset of no workspace
    // (one reference for the caller), or null when it cannot be opened.
    IOruRasterDataset* createGDALRasterDataset(const COruUString& directory,
                                               const COruUString& name);

  private:
    GDALFactoryManager() = default;
};

// Entry points of the library, looked up by name by the loader that loads it.
extern "C" {
// Sets GDAL up; 1, or 0 when no manager could be made. The argument is not read.
int initDatasource(COruUString* unused);
// A new, empty GDAL raster workspace, or null.
IOruWorkspace* createDataWorkspace(XERCES_CPP_NAMESPACE::DOMElement* element);
// The file `name` (zero-terminated UTF-16) of `directory` as a raster dataset
// of no workspace, or null when it cannot be opened.
IOruRasterDataset* getGDALDataset(const char16_t* directory, const char16_t* name);
// A new GDAL raster workspace bound to `directory` (zero-terminated UTF-16):
// its datasets are files of that directory only. Null for an empty
// directory.
IOruWorkspace* createDirectoryWorkspace(const char16_t* directory);
}
