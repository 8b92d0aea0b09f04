#pragma once

#include <vector>

#include "IOruRasterInputStream.h"
#include "OruObjectImpl.h"
#include "OruRasterIds.h"
#include "ZelRasterRowImpl.h"

class CZelRasterConstraintHolder;
class CZelRasterDatasetImpl;
struct _ZE_StreamRecord;

// The state of the raster the RGB stream is reading: its engine stream,
// band statistics, colour map, window, tiling and the tile row it is at.
struct rowDataHolder {
    _ZE_StreamRecord* stream = nullptr;
    std::vector<double> minimum, maximum;
    ZelColorMapCopy colorMap;
    bool useColorMap = false;
    long x = 0, y = 0, width = 0, height = 0;
    long tileWidth = 0, tileHeight = 0;
    long bandCount = 0, pixelType = 0, highestLevel = 0, levelRecords = 0;
    double geo[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    long firstTileColumn = 0, firstTileRow = 0, lastTileColumn = 0, lastTileRow = 0;
    long currentTileRow = 0;
    long bandIndex = -1;
    ZelRasterRowImpl* row = nullptr;

    rowDataHolder() = default;
    ~rowDataHolder() { reset(); }
    rowDataHolder(const rowDataHolder&) = delete;
    rowDataHolder& operator=(const rowDataHolder&) = delete;

    // Fills it from the row (a reference added); false when the row has no
    // usable level or tiling.
    bool init(ZelRasterRowImpl* row);
    // Releases the row and clears every field (the stream is not touched).
    void reset();
};

// The rasters of a search drawn as red, green, blue and alpha bytes, one
// block per tile row of each raster's window (interface ids 24 and 104).
// One engine stream is open from a raster's first block to its last. It
// holds its dataset internally.
class CZelRasterRGBStreamImpl : public TOruObject<IOruRasterInputStream, ORU_IID_RASTERINPUTSTREAM>,
                                public COruAllocated {
  public:
    CZelRasterRGBStreamImpl(CZelRasterDatasetImpl* dataset, CZelRasterConstraintHolder* holder);
    ~CZelRasterRGBStreamImpl() override;
    CZelRasterRGBStreamImpl(const CZelRasterRGBStreamImpl&) = delete;
    CZelRasterRGBStreamImpl& operator=(const CZelRasterRGBStreamImpl&) = delete;

    int hasMore() override;
    IOruRasterDataBlock* getData() override;
    long getFetchModes() override { return 1; }
    long setFetchMode(long) override { return 0; }
    // The rasters come again from the first; a raster being read is
    // finished first.
    void reset() override {
        m_current = 0;
        m_failed = false;
    }
    // True when an engine call or the memory for a block failed since the
    // stream began (or was reset): the blocks given do not make the whole
    // drawing.
    bool hasFailed() const { return m_failed; }

  private:
    bool startRaster();
    IOruRasterDataBlock* makeTileRowBlock();
    // Ends the stream; with `fatal` the engine stream is dropped unclosed.
    void fail(int code, bool fatal);
    void closeStream(bool dropped);

    CZelRasterConstraintHolder* m_holder;
    long m_current = 0;
    CZelRasterDatasetImpl* m_dataset;
    rowDataHolder m_row;
    bool m_initialised = false;
    bool m_failed = false;
};
