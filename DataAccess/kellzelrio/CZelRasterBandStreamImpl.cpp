/*
 * Delivers one band of each raster of a search as a block of raw values. For the current raster,
 * getData opens an engine stream, selects the tiles with the constraint kept in the shared holder,
 * copies the tiles of the wanted band into one zeroed buffer and wraps that in a data block with
 * id and georeference. The position m_current moves through the holder's rows; when the engine
 * refuses the stream or the selection, it jumps to the end.
 */
#include "CZelRasterBandStreamImpl.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "COruRasterDataBlockImpl.h"
#include "CZelRasterConstraintHolder.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelRasterWorkspaceImpl.h"
#include "DirectMemoryHolder.h"
#include "ZelRasterRowImpl.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelerrors.h"
#include "zelpixel.h"
#include "zelrastiles.h"
#include "zelstreamscope.h"
#include "zeltilepixels.h"

// The dataset is held by its internal count, which keeps it alive even when its users have
// released all their public references.
CZelRasterBandStreamImpl::CZelRasterBandStreamImpl(CZelRasterDatasetImpl* dataset,
                                                   CZelRasterConstraintHolder* holder, long band)
    : m_holder(oruWithRef(holder)), m_band(band), m_dataset(dataset) {
    if (m_dataset)
        m_dataset->internalAddRef();
}

CZelRasterBandStreamImpl::~CZelRasterBandStreamImpl() {
    if (m_holder)
        m_holder->release();
    if (m_dataset)
        m_dataset->internalRelease();
}

int CZelRasterBandStreamImpl::hasMore() {
    return m_holder && m_current < m_holder->getCount() ? 1 : 0;
}

void CZelRasterBandStreamImpl::end() {
    // With the position at the row count, hasMore answers 0 and getData returns null until reset
    // sets it back to 0.
    m_current = m_holder ? m_holder->getCount() : 0;
}

IOruRasterDataBlock* CZelRasterBandStreamImpl::getData() {
    if (!hasMore() || !m_dataset)
        return nullptr;
    CZelRasterWorkspaceImpl* workspace = m_dataset->getWorkspace();
    ZE_CONNECTION connection = workspace ? workspace->getConnection() : nullptr;
    ZelStreamScope stream(connection);
    if (stream.status() != 0) {
        // Only a lost connection marks the whole workspace as broken; other codes end just this
        // stream.
        if (stream.status() == ZE_NET_FAILURE && workspace)
            workspace->setBrokenFlag();
        end();
        return nullptr;
    }
    ZelRasterRowImpl* row = m_holder->getRow(m_current);
    long bands = 0, type = 0, highest = 0, records = 0;
    int skip = 0;
    row->getInfo(bands, type, highest, records, skip);
    const pyrInfo* level = row->getPyrInfoForLevel(row->getUseLevel());
    // Band numbers start at 1, so band 4 of a raster with 3 bands stops here, before any tile is
    // selected. The stream ends, and later rasters are not tried.
    if (bands < m_band || !level) {
        end();
        return nullptr;
    }
    long x = 0, y = 0, w = 0, h = 0, tw = 0, th = 0;
    row->getClipExtent(x, y, w, h);
    row->getTileExtent(tw, th);
    const char* failed = nullptr;
    const int rc = zelSelectRasterTiles(stream.get(), *m_dataset, *row,
                                        m_holder->getConstraint(m_current), failed);
    if (rc != 0) {
        if (rc == ZE_NET_FAILURE && workspace)
            workspace->setBrokenFlag();
        end();
        return nullptr;
    }
    const long element = getElementSize(type);
    // Widened before the multiplication, since long may have 32 bits: 100000 by 50000 cells of 4
    // bytes are 20000000000 bytes. A negative element size counts as one byte per cell, while 0 is
    // refused by the next check.
    const long long bytes = static_cast<long long>(w) * h * (element > 0 ? element : 1);
    if (w <= 0 || h <= 0 || tw <= 0 || th <= 0 || element == 0 || bytes > kZelMaxBlockBytes) {
        end();
        return nullptr;
    }
    // Window pixels that no tile of the band covers stay 0.
    auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (!buffer) {
        end();
        return nullptr;
    }
    ZE_RASTILEINFO* tile = nullptr;
    ZE_RASBANDINFO* band = nullptr;
    // Tiles name their band by id, not by number. Each id is looked up once and remembered, which
    // spares a call to the engine for every further tile of that band.
    std::map<LONG, LONG> numbers; // band id -> band number
    if (ZE_rastileinfo_create(&tile) == 0 && ZE_rasbandinfo_create(&band) == 0) {
        while (zelNextRasterTile(stream.get(), tile) == 0) {
            LONG bandId = 0, number = 0;
            if (ZE_rastileinfo_get_band_id(tile, &bandId) != 0)
                break;
            auto known = numbers.find(bandId);
            if (known == numbers.end()) {
                if (ZE_rasterband_get_info_by_id(connection, m_dataset->getRasterColumnId(), bandId,
                                                 band) != 0 ||
                    ZE_rasbandinfo_get_band_number(band, &number) != 0)
                    break;
                known = numbers.emplace(bandId, number).first;
            }
            // The selected tiles may belong to other bands too; these are passed over without
            // fetching their pixels.
            if (known->second != m_band)
                continue;
            void* data = nullptr;
            LONG length = 0, tileRow = 0, tileColumn = 0;
            ZE_rastileinfo_get_pixel_data(tile, &data, &length);
            if (ZE_rastileinfo_get_rowcol(tile, &tileRow, &tileColumn) != 0)
                break;
            ZelTilePlace place;
            place.tileWidth = tw;
            place.tileHeight = th;
            // Tile positions are counted in whole tiles: column 3 of tiles 128 cells wide starts
            // at cell 384. Window and tile then share one grid, from which the overlap is copied.
            place.tileX = static_cast<long long>(tileColumn) * tw;
            place.tileY = static_cast<long long>(tileRow) * th;
            place.x = x;
            place.y = y;
            place.width = w;
            place.height = h;
            zelCopyBandTile(place, static_cast<const unsigned char*>(data), length, type, buffer);
        }
    }
    // Every way out of the loop comes through here, so both info objects are freed once, including
    // when only the first could be created.
    if (band)
        ZE_rasbandinfo_free(band);
    if (tile)
        ZE_rastileinfo_free(tile);

    // From here on the holder owns the buffer and frees it with zelFreeBlockBuffer; it is freed by
    // hand only if there is no holder.
    TOruRef<DirectMemoryHolder> holder(
        new DirectMemoryHolder(buffer, static_cast<long>(bytes), zelFreeBlockBuffer));
    if (!holder) {
        std::free(buffer);
        ++m_current;
        return nullptr;
    }
    auto* block = new COruRasterDataBlockImpl(holder.get(), x, y, w, h, mapPixelDepth(type));
    if (block) {
        // A 64-bit id takes at most 20 characters with its sign, so 24 bytes hold it with the
        // closing zero.
        char id[24];
        std::snprintf(id, sizeof id, "%ld", row->getRasterID());
        block->setRasterID(COruUString(id));
        // The origin is the centre of the level's upper left cell: with cells of 10, minX 100,
        // maxY 500 and no offsets it is 105, 495. The window's x and y do not enter it; the block
        // has them separately.
        block->setGeoReference(
            level->cellWidth, 0.0, level->cellWidth / 2 + level->minX - level->mapXOffset, 0.0,
            -level->cellHeight, -level->cellHeight / 2 + level->maxY - level->mapYOffset);
    }
    ++m_current;
    return block;
}
