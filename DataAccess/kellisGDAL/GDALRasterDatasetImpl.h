#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IOruRasterDataset.h"
#include "OruObjectImpl.h"

class GDALDataset;
class GDALRasterWorkspaceImpl;
class IOruEnvelope;
class OruGDALRasterRenderer;

// One raster file opened read-only through GDAL. Its georeference is kept
// with the origin at the centre of the upper-left cell; its extent covers the
// cells' edges. Opening chooses the default renderer: bands 1, 2, 3 as red,
// green, blue for more than two bands, else band 1 through a colour-map file
// beside the image (".clr", ".CLR"), else band 1 through its own colour table.
//
// Two counts: the public one and the internal one that the rasters made by
// `search` hold; the dataset is destroyed when both are 0.
//
// `clone` gives a dataset of the same file with a colour map of its own: a
// request that changes the colours of its copy leaves the dataset that the
// workspace keeps (and every other layer over it) as it was. The copy reads
// through the GDAL dataset of the first, which it keeps open through the
// first's internal count; the two are used by one thread.
class GDALRasterDatasetImpl : public TOruRefCounted<IOruRasterDataset>, public COruAllocated {
  public:
    // `workspace` (may be null) is held through its internal count.
    explicit GDALRasterDatasetImpl(GDALRasterWorkspaceImpl* workspace);
    ~GDALRasterDatasetImpl() override;
    GDALRasterDatasetImpl(const GDALRasterDatasetImpl&) = delete;
    GDALRasterDatasetImpl& operator=(const GDALRasterDatasetImpl&) = delete;

    // The last outside reference lets the object go once no internal one
    // is left.
    void release() override;
    // 4, 24 and 100.
    IOruObject* queryInterface(long id) override;
    // A copy as above, or null while no file is open or when memory ran out.
    IOruObject* clone() const override;

    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    // The name when it is not empty, else the directory.
    const COruUString& getName() const override;
    IOruObject* getRasterBands() override { return nullptr; }
    IOruCoordSys* getCoordSys() override { return nullptr; }
    IOruPolygon* getFootPrint() override { return nullptr; }
    IOruEnvelope* getExtent() override;
    int isGeoReferenced() override { return 1; }
    int getWidth() override;
    int getHeight() override;
    // Cell width, row rotation, origin x, column rotation, cell height,
    // origin y; the origin is the centre of the upper-left cell.
    void getGeoReference(double& a, double& b, double& c, double& d, double& e, double& f) override;
    IOruRasterColorMap* getColorMap() override;
    IOruRaster* search(IOruRasterQuery* query, int& status) override;

    // Opens the directory joined with the name (the directory alone for an
    // empty name); a name that would lead outside the directory is refused.
    bool open(const COruUString& directory, const COruUString& name);
    GDALDataset* getGDALDatasetHandle() const { return m_pDataset; }
    int getBandCount() const;
    // The renderer for one search, with a reference for the caller.
    OruGDALRasterRenderer* initRenderer(IOruRasterQuery* query);
    // Display bands "3,2,1", "2" ... into `count` and three band numbers;
    // false for an empty text or without a file.
    bool initDisplayBands(const COruUString& bands, int& count, int* bandNumbers);
    // The default renderer (no reference added).
    OruGDALRasterRenderer* getDefaultRenderer() const { return m_pRenderer; }

    void internalAddRef() { ++m_nInternal; }
    void internalRelease();

  private:
    int32_t m_nInternal = 0;
    GDALRasterWorkspaceImpl* m_pWorkspace;
    // The dataset a clone reads through (its internal count held), whose
    // GDAL dataset this one does not close; null for an opened dataset.
    GDALRasterDatasetImpl* m_pSource = nullptr;
    COruUString m_directory;
    COruUString m_name;
    GDALDataset* m_pDataset = nullptr;
    // GDAL's order: origin x, cell width, row rotation, origin y, column
    // rotation, cell height.
    double m_geo[6] = {0.0, 1.0, 0.0, 0.0, 0.0, -1.0};
    IOruEnvelope* m_pExtent = nullptr;
    OruGDALRasterRenderer* m_pRenderer = nullptr;
};
