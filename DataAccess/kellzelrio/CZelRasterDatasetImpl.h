#pragma once

#include <cstdint>
#include <vector>

#include "COruUString.h"
#include "IOruRasterDataset.h"
#include "OruObjectImpl.h"

class COruEnvelopeImpl;
class CZelColorMapImpl;
class CZelRasterRowCollection;
class CZelRasterWorkspaceImpl;
class IOruEnvelope;
class ZelRasterRowImpl;
struct ZE_FILTER;
struct ZE_RASCONSTRAINT;
struct ZE_RASTERATTR;

// One raster column of an engine table as a raster dataset (interface ids
// 4, 24, 100 and 101), named "table.column". It caches the raster rows of
// its column, knows whether its table is a raster dataset or a raster
// catalogue of the data model (a catalogue with a shape column is searched
// by its footprints), and keeps the extent, georeference, coordinate system
// and colour map the image service asks for.
//
// Two counts: the public one and the internal one that rasters, streams and
// stream collections made from it hold; it goes when both are 0. It makes
// its engine calls through its workspace, which it holds internally.
class CZelRasterDatasetImpl : public TOruRefCounted<IOruRasterDataset>, public COruAllocated {
  public:
    CZelRasterDatasetImpl(CZelRasterWorkspaceImpl* workspace, const COruUString& table,
                          const COruUString& column);
    CZelRasterDatasetImpl(const CZelRasterDatasetImpl&) = delete;
    CZelRasterDatasetImpl& operator=(const CZelRasterDatasetImpl&) = delete;

    void release() override;
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruObject* getRasterBands() override { return nullptr; }
    IOruCoordSys* getCoordSys() override;
    IOruPolygon* getFootPrint() override { return nullptr; }
    // The extent (reference added), or a new (0, 0, 0, 0) envelope.
    IOruEnvelope* getExtent() override;
    int isGeoReferenced() override { return m_georeferenced; }
    int getWidth() override { return 0; }
    int getHeight() override { return 0; }
    void getGeoReference(double& a, double& b, double& c, double& d, double& e, double& f) override;
    // The colour map (reference added); an empty one is made the first time
    // the dataset has none.
    IOruRasterColorMap* getColorMap() override;
    IOruRaster* search(IOruRasterQuery* query, int& status) override;
    void setCoordSys(IOruCoordSys*) {}

    void internalAddRef() { ++m_internal; }
    void internalRelease();

    // Replaces the colour map by the lowest-id row's engine colour map with
    // labels read from the description table. A dataset without rows, or
    // whose first row has no colour map, keeps its colour map.
    void addColorMapDescription(const COruUString& table);

    // Fills an empty row cache from the table.
    void initRowCache(const COruUString& table, const COruUString& column);
    // The extent and georeference from the lowest-id row (and the footprint
    // layer when footprint search is on).
    void updateExtent();
    // Asks the data model whether the table is a raster dataset (true in
    // isRasterDataset) or a catalogue; false when no answer came.
    bool check9xRasterDatasetFlag(bool& isRasterDataset);
    // The first shape column of the table becomes the footprint column.
    void initVectorSearch(const COruUString& table);
    // A row of the raster in a fetched attribute joins the cache; the row
    // found again by its raster id (reference added) and its position in
    // raster id order, or null.
    ZelRasterRowImpl* addRowToCache(ZE_RASTERATTR* attribute, long& index);
    // The same for a row already made (reference added to it by the cache).
    ZelRasterRowImpl* addRowToCache(ZelRasterRowImpl* row, long& index);

    // Fills `filter` with the rectangle of `area` kept half a cell inside
    // the extent, on the footprint column. False (and footprint search off
    // for the dataset) when a call fails.
    bool applyVectorSearch(const COruUString& table, const COruUString& footprintColumn,
                           IOruEnvelope* area, ZE_FILTER& filter);
    // The constraint of one row for the area (map units) and scale (map
    // units per output pixel, 0 for a point): level, clip window and tile
    // range, written into the row too. False when the row does not overlap
    // or a constraint cannot be made. `bandCount` keeps the largest band
    // count met.
    bool prepareRasterConstraint(const double area[4], bool isPoint, double scale,
                                 ZelRasterRowImpl* row, ZE_RASCONSTRAINT*& constraint,
                                 long& bandCount);

    CZelRasterWorkspaceImpl* getWorkspace() const { return m_workspace; }
    const COruUString& getTableName() const { return m_table; }
    const COruUString& getRasterColumnName() const { return m_column; }
    long getRasterColumnId() const { return m_rasterColumnId; }
    bool isBroken() const { return m_broken != 0; }
    bool isCatalogue() const { return m_catalogue != 0; }
    const COruUString& getFootprintColumn() const { return m_footprintColumn; }
    // Footprint search: a footprint column and the catalogue flag.
    bool usesFootprintSearch() const { return !m_footprintColumn.isEmpty() && m_catalogue != 0; }
    // The number of cached rows.
    unsigned getCachedRowCount() const;
    // The cached row at `index` in raster id order (reference added).
    ZelRasterRowImpl* getCachedRow(unsigned index) const;
    // The dataset's colour map as the streams read it (no reference added).
    CZelColorMapImpl* getZelColorMap() const { return m_colorMap; }

  private:
    ~CZelRasterDatasetImpl() override;

    // A failed call that may have lost the connection: the dataset is marked
    // broken, and the engine workspace too for a fatal code.
    void markBroken(int code);
    void replaceColorMapFromFirstRow(const COruUString* descriptionTable);

    int32_t m_internal = 0;
    CZelRasterWorkspaceImpl* m_workspace = nullptr;
    IOruCoordSys* m_coordSys = nullptr;
    COruEnvelopeImpl* m_extent = nullptr;
    COruUString m_table;
    COruUString m_column;
    COruUString m_name;
    double m_geo[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int m_georeferenced = 0;
    long m_rasterColumnId = 0;
    CZelRasterRowCollection* m_rows = nullptr;
    long m_bandCount = 0;
    std::vector<long> m_bandNumbers;
    CZelColorMapImpl* m_colorMap = nullptr;
    int m_broken = 0;
    unsigned char m_catalogue = 1;
    COruUString m_footprintColumn;
};
