// Raster update on the server: when a row update (or a table update's one
// row) carries a raster value, the raster the row holds is replaced, made
// when it held none, merged with the incoming image (a mosaic), or given a
// new pyramid; the row itself is written after.
//
// The stored tiles and band rows an update displaces are kept, hidden or
// out of the raster, until the handler ends the update: its commit step
// deletes them for good, its rollback step puts them back (the database
// layer commits stored tiles while they arrive, so the transaction alone
// cannot undo them).
//
// Threads: as the insert's (svr_rasbnd_util_insert.h); everything here runs
// on the stream command's thread.
#pragma once

#include <vector>

#include "svr_rasbnd_util_insert.h"
#include "zeldb_records.h"

class RasterUpdate : public RasterInsert {
  public:
    RasterUpdate(_SV_StreamRecord* stream, bool row_update);
    void alterBands() override;
    ~RasterUpdate() override;
    void run() override;
    void rollback() override;
    void commit() override;

    bool pyramidOnly() const { return m_pyramidOnly; }
    // Answers the client for a failure as the channel state asks: true when
    // a long went out in place of the band count or of a buffer's answer.
    bool closeAnswering(int code);

    void updateOperationImp();
    void updateNullOperationImp();
    void pyramidOperationImp();
    void georUpdateOperationImp();
    void georPyramidOperationImp();
    void mosaicOperationImp();
    // The mosaic of a GeoRaster column: the row's raster object grows in
    // place (same raster id), its replaced blocks and its pyramid hidden
    // until the commit or rollback step.
    void georMosaicOperationImp();

    void updateOperationRollback();
    void updateOperationCommit();
    void pyramidOperationRollback();
    void pyramidOperationCommit();
    void insertRollback() { RasterInsert::rollback(); }
    void mosaicOperationRollback();
    void mosaicOperationCommit();
    void georMosaicRollback();
    const _DB_StateSelect* editSelection(_DB_StateSelect* scratch) const;
    void georMosaicCommit();

    void checkMosaicPrerequisites();

  private:
    using Step = void (RasterUpdate::*)();

    bool pyramidOnlyAttribute() const;
    // The insert's tile reader: the client's tiles stored as they come.
    void readBaseTiles(ZE_RASBANDINFO* band);
    long mosaicMode() const { return m_attr.mosaic; }
    // The merging reader on the command thread; the tiles it took over.
    void readTilesMerging(ZE_RASBANDINFO* band);
    // The new band records of a GeoRaster mosaic: the old ones over the
    // grown extent, without pyramid or statistics; whether the old blocks
    // move by whole blocks or are to be cut again.
    void georAlterBands();
    // The old raster's level-0 blocks, set aside, cut again onto the grown
    // raster's block grid (which counts from its new upper left cell).
    void georReblockStoredTiles();
    // A GeoRaster block of the old raster is read at its stored length when
    // the raster is compressed, else at the band's tile length.
    LONG georStoredLength() const { return m_georCompressed ? 0 : static_cast<LONG>(m_blockBytes); }
    // m_newBands: a zeroed record for each old band, m_bandCount their number.
    void allocateNewBands();
    // A decoded incoming tile of a compressed GeoRaster (which carries no
    // mask) at block (c, r) given the mask of the image's cells when it
    // reaches beyond the image: true, decoded its new length.
    bool maskFromImageExtent(tarnex::ZelRasterTile& tile, const ZelRasterBand& view, long c, long r,
                             std::vector<unsigned char>& work, long& decoded);
    // Takes the client's remaining buffers without storing them.
    void discardTiles();
    // The first stored level-0 tile of the band at the block: 0 with its
    // coded bytes, -4 without one, or the failure.
    int fetchStoredTile(long band_id, long column, long row, const ZelRasterBand& view,
                        long max_tile, char** data, long* length);

    bool m_rowUpdate;
    bool m_insertOnly = true;
    bool m_pyramidOnly = false;
    Step m_rollbackStep = nullptr;
    Step m_commitStep = nullptr;
    // The merging reader stored or hid level-0 tiles of the old raster.
    bool m_mergedTiles = false;
    // The insert's reader stored the incoming tiles as they came.
    bool m_incomingStored = false;
    // The bands the replacing update created (for its rollback).
    int32_t m_createdBands = 0;
    // A GeoRaster mosaic: the blocks the old raster's blocks moved by, the
    // old raster's blocks in the grown raster's grid, whether they moved,
    // and the tiles stored in empty places inside them.
    LONG m_shiftRows = 0;
    LONG m_shiftColumns = 0;
    ENVELOPE m_oldBlocks{};
    bool m_blocksMoved = false;
    // The raster grows by part of a block to the left or up: its blocks are
    // cut again (pixels the old ones move by), set aside until the end.
    bool m_reblock = false;
    bool m_reblocked = false;
    // The mosaic edits a state's own copy of the version's raster.
    bool m_georCopy = false;
    long m_shiftPixelsLeft = 0;
    long m_shiftPixelsUp = 0;
    bool m_georCompressed = false;
    // The incoming image's first column and row in the grown raster: a
    // compressed GeoRaster tile carries no mask, the image's extent says
    // which of its cells are the image's.
    long m_inColumn = 0;
    long m_inRow = 0;
    long m_blockBytes = 0; // a GeoRaster block's bytes as the band's tiles hold them
    std::vector<DB_RASTER_TILE> m_placedTiles;
};

// The entries of the update handlers. run: 0 with *out null when the row
// carries no raster value; otherwise the operation in *out (also on
// failure) and 0 or the code, the client answered; *pyramid_only 1 when the
// row itself is to be left alone. commit and rollback take a null
// operation and destroy the one given.
int RasterUpdateRow_run(_SV_StreamRecord* stream, RasterUpdate** out, int* pyramid_only);
int RasterUpdateTable_run(_SV_StreamRecord* stream, RasterUpdate** out, int* pyramid_only);
void RasterUpdate_commit(RasterUpdate* op);
void RasterUpdate_rollback(RasterUpdate* op);
