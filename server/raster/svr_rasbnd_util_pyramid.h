// Image pyramids: the reduced levels of a band, each tile of level L + 1
// computed from the 2 x 2 tiles of level L below it. The band is walked as
// a quadtree, depth first, holding one 2 x 2 group per level; stored tiles
// are read and new ones stored through the raster operation (its decoders,
// encoders and tile writer). Block numbers count from the band's origin
// block. A pyramid runs on the operation's command thread.
#pragma once

#include <vector>

#include "svr_rasbnd_util.h"

class RasterInsert;

class ImagePyramid {
  public:
    explicit ImagePyramid(RasterInsert* operation);
    virtual ~ImagePyramid();
    ImagePyramid(const ImagePyramid&) = delete;
    ImagePyramid& operator=(const ImagePyramid&) = delete;

    // Binds the view to another band of the operation (same tile geometry).
    void bind(ZE_RASBANDINFO* band);
    static long getMaxLevel(const ZelEnvelope& e);
    // Builds the bound band's levels from the stored tiles of level upward.
    virtual void build(long level);
    virtual void build(const ZelEnvelope& e, long source_level, long level, ZelTileData& target);
    // The levels above the top level, one tile each.
    void build(long from, long to);

    long topLevel() const { return m_topLevel; }

  protected:
    void initTileArray();
    ZelTileData* readTileArray(const ZelEnvelope& blocks, long level);
    ZelTileData* group(long level) { return m_levelGroups[size_t(level)].data(); }

    RasterInsert* m_operation;
    ZelMemBuffer m_sourcePixels;
    ZelMemBuffer m_levelPixels;
    ZelRasterBand* m_band = nullptr;
    std::vector<ZelTileData> m_sourceGroup;
    std::vector<std::vector<ZelTileData>> m_levelGroups;
    std::vector<ZelEnvelope> m_levelExtents;
    std::vector<ZelEnvelope> m_workRectangles;
    tarnex::ZelRasterTile* m_tile = nullptr;
    int32_t m_bandMaxLevel = 0;
    int32_t m_topLevel = 0;
    int32_t m_sourceLevel = 0;
    ZelTileData m_scratch;
};

// The pyramid tiles above a changed area recomputed (after a mosaic): the
// tiles of the reductions outside the area are read as stored.
class PartialImagePyramid : public ImagePyramid {
  public:
    PartialImagePyramid(RasterInsert* operation, const ZE_ENVELOPE& area);
    ~PartialImagePyramid() override = default;

    // Recomputes the bound band's tiles over the area up to level.
    void build(long level) override;
    void build(const ZelEnvelope& e, long source_level, long level, ZelTileData& target) override;
    using ImagePyramid::build;

  protected:
    void readTile(const ZelEnvelope& blocks, long level, ZelTileData& target);

    ZE_ENVELOPE m_area;
    std::vector<ZelEnvelope> m_changedExtents;
    int32_t m_rebuildLimit = 0;
};
