/*
 * Draws the rasters of a search as RGBA blocks, one tile row at a time. When no raster is in
 * progress, getData() opens an engine stream through startRaster(); makeTileRowBlock() then
 * fetches and paints the tiles of one row, and the stream is closed after the last row. They share
 * m_row, whose currentTileRow is the position within the raster, while m_current is the position
 * within the search. Tiles come from the engine in sequence, so the rows have to be read in order.
 */
#include "CZelRasterRGBStreamImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "COruRasterDataBlockImpl.h"
#include "CZelColorMapImpl.h"
#include "CZelRasterConstraintHolder.h"
#include "CZelRasterDatasetImpl.h"
#include "CZelRasterWorkspaceImpl.h"
#include "DirectMemoryHolder.h"
#include "kellutil.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelerrors.h"
#include "zelpixel.h"
#include "zelrastiles.h"
#include "zeltilepixels.h"

bool rowDataHolder::init(ZelRasterRowImpl* r) {
    if (!r)
        return false;
    // The reference is taken before the checks below, so a false return still leaves a row that
    // reset() must release; fail() does that for startRaster().
    r->addRef();
    row = r;
    int skip = 0;
    row->getInfo(bandCount, pixelType, highestLevel, levelRecords, skip);
    const long bands = std::max(bandCount, 0L);
    // Default range for a row without statistics, since getMinMax() then leaves the arrays as they
    // are. A pixel size of 8 bits gives 0 to 256.
    minimum.assign(static_cast<size_t>(bands), 0.0);
    maximum.assign(static_cast<size_t>(bands), std::ldexp(1.0, int(getPixelSizeBits(pixelType))));
    if (row->hasStats() && bands > 0)
        row->getMinMax(minimum.data(), maximum.data());
    useColorMap = row->useColorMap();
    row->getColorMap(&colorMap);
    row->getClipExtent(x, y, width, height);
    row->getTileExtent(tileWidth, tileHeight);
    const pyrInfo* level = row->getPyrInfoForLevel(row->getUseLevel());
    if (!level || tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0)
        return false;
    // The level's extent reaches the outer cell edges, so half a cell moves the origin to the
    // centre of the upper-left cell. Rows run downwards, hence the negative height.
    geo[0] = level->cellWidth;
    geo[1] = 0.0;
    geo[2] = level->minX - level->mapXOffset + geo[0] / 2;
    geo[3] = 0.0;
    geo[4] = -level->cellHeight;
    geo[5] = level->maxY - level->mapYOffset - level->cellHeight / 2;
    firstTileColumn = x / tileWidth;
    firstTileRow = y / tileHeight;
    // Rounds up to take in a partly covered tile. With y 100, height 300 and tile height 128, the
    // first row is 0 and the last is 527 / 128 - 1 = 3.
    lastTileColumn = (x + width + tileWidth - 1) / tileWidth - 1;
    lastTileRow = (y + height + tileHeight - 1) / tileHeight - 1;
    currentTileRow = firstTileRow;
    return true;
}

void rowDataHolder::reset() {
    minimum.clear();
    maximum.clear();
    colorMap = ZelColorMapCopy();
    useColorMap = false;
    if (row)
        row->release();
    row = nullptr;
    x = y = width = height = tileWidth = tileHeight = 0;
    bandCount = pixelType = highestLevel = levelRecords = 0;
    std::fill(geo, geo + 6, 0.0);
    firstTileColumn = firstTileRow = lastTileColumn = lastTileRow = currentTileRow = 0;
    bandIndex = -1;
}

CZelRasterRGBStreamImpl::CZelRasterRGBStreamImpl(CZelRasterDatasetImpl* dataset,
                                                 CZelRasterConstraintHolder* holder)
    : m_holder(oruWithRef(holder)), m_dataset(dataset) {
    if (m_dataset)
        m_dataset->internalAddRef();
}

CZelRasterRGBStreamImpl::~CZelRasterRGBStreamImpl() {
    closeStream(false);
    m_row.reset();
    if (m_holder)
        m_holder->release();
    if (m_dataset)
        m_dataset->internalRelease();
}

int CZelRasterRGBStreamImpl::hasMore() {
    return m_holder && m_current < m_holder->getCount() ? 1 : 0;
}

void CZelRasterRGBStreamImpl::closeStream(bool dropped) {
    if (!m_row.stream)
        return;
    // After a fatal engine error the stream is freed without the close call.
    if (!dropped)
        ZE_stream_close(m_row.stream, 1);
    ZE_stream_free(m_row.stream);
    m_row.stream = nullptr;
}

void CZelRasterRGBStreamImpl::fail(int code, bool fatal) {
    // Moving past the last raster makes hasMore() answer 0, so one raster that cannot be started
    // ends the whole search.
    m_current = m_holder ? m_holder->getCount() : 0;
    if (fatal && m_dataset && m_dataset->getWorkspace())
        m_dataset->getWorkspace()->setBrokenFlag();
    closeStream(fatal);
    (void)code;
    m_row.reset();
    m_initialised = false;
}

bool CZelRasterRGBStreamImpl::startRaster() {
    m_row.reset();
    m_initialised = true;
    CZelRasterWorkspaceImpl* workspace = m_dataset->getWorkspace();
    ZE_CONNECTION connection = workspace ? workspace->getConnection() : nullptr;
    ZE_STREAM stream = nullptr;
    const int rc = connection ? ZE_stream_create(connection, &stream) : ZE_NET_FAILURE;
    if (rc != 0) {
        printZELError("ZE_stream_create", rc);
        m_failed = true;
        fail(rc, isZELErrorFatal(rc));
        return false;
    }
    // Stored before init() so that fail() can find and close it; init() and reset() leave this
    // field alone.
    m_row.stream = stream;
    if (!m_row.init(m_holder->getRow(m_current))) {
        fail(0, false);
        return false;
    }
    const char* failed = nullptr;
    const int selected = zelSelectRasterTiles(m_row.stream, *m_dataset, *m_row.row,
                                              m_holder->getConstraint(m_current), failed);
    if (selected != 0) {
        printZELError(failed, selected);
        m_failed = true;
        fail(selected, isZELErrorFatal(selected));
        return false;
    }
    return true;
}

IOruRasterDataBlock* CZelRasterRGBStreamImpl::getData() {
    if (!m_initialised) {
        if (!hasMore() || !m_dataset)
            return nullptr;
        if (!startRaster())
            return nullptr;
    }
    // Taken before the call because makeTileRowBlock() advances currentTileRow. The second test
    // below catches a failure that pushed it past the last row early.
    const long tileRow = m_row.currentTileRow;
    IOruRasterDataBlock* block = makeTileRowBlock();
    if (m_initialised &&
        (tileRow >= m_row.lastTileRow || m_row.currentTileRow > m_row.lastTileRow)) {
        ++m_current;
        closeStream(false);
        m_row.reset();
        m_initialised = false;
    }
    return block;
}

IOruRasterDataBlock* CZelRasterRGBStreamImpl::makeTileRowBlock() {
    rowDataHolder& r = m_row;
    const long R = r.currentTileRow;
    long h = r.tileHeight;
    long y0 = R * r.tileHeight;
    // Cuts the block to the window. With y 100, height 300 and tile height 128, row 0 gives 28
    // lines from y 100 and row 3 gives 400 - 384 = 16 lines. When the first row is also the last,
    // both cuts apply.
    if (R == r.lastTileRow)
        h = r.y + r.height - R * r.tileHeight;
    if (R == r.firstTileRow) {
        h -= r.y - R * r.tileHeight;
        y0 = r.y;
    }
    const long w = r.width;
    const long long bytes = static_cast<long long>(w) * std::max(h, 0L) * 4;
    unsigned char* buffer = nullptr;
    if (w > 0 && h > 0 && bytes <= kZelMaxBlockBytes)
        buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
    if (!buffer) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "FATAL: ZEL Raster: not enough memory to allocate %lld bytes", bytes);
        printMsg(1, COruUString(text));
        m_failed = true;
        m_current = m_holder->getCount();
        r.currentTileRow = r.lastTileRow + 1;
        return nullptr;
    }
    // Pixels that no tile paints stay white and opaque.
    std::memset(buffer, 255, static_cast<size_t>(bytes));

    const long n = std::min(r.bandCount, 3L);
    CZelColorMapImpl* edited = m_dataset->getZelColorMap();
    if (edited && !edited->isChanged())
        edited = nullptr;
    // The tiles of one tile row: 4 columns and 3 bands take 12 fetches. Bands beyond the third are
    // not drawn.
    const long tiles = (r.lastTileColumn - r.firstTileColumn + 1) * std::max(n, 0L);

    ZE_RASTILEINFO* tile = nullptr;
    if (n > 0 && ZE_rastileinfo_create(&tile) == 0) {
        for (long t = 0; t < tiles; ++t) {
            const int rc = zelNextRasterTile(r.stream, tile);
            if (rc != 0) {
                printZELError("ZE_stream_get_raster_tile", rc);
                m_failed = true;
                if (isZELErrorFatal(rc)) {
                    if (m_dataset->getWorkspace())
                        m_dataset->getWorkspace()->setBrokenFlag();
                    closeStream(true);
                }
                // The block is still returned with the tiles drawn so far, and hasFailed() tells
                // that it is incomplete. getData() then leaves this raster and the search goes on
                // with the next.
                r.currentTileRow = r.lastTileRow + 1;
                break;
            }
            // Relies on the bands of one tile position coming one after another: with 3 bands, t =
            // 4 is the second band of the second column.
            const long bandIndex = t % n;
            r.bandIndex = bandIndex;
            void* data = nullptr;
            LONG length = 0, tileRowNo = 0, tileColumn = 0;
            ZE_rastileinfo_get_pixel_data(tile, &data, &length);
            ZE_rastileinfo_get_rowcol(tile, &tileRowNo, &tileColumn);
            ZelTilePlace place;
            place.tileWidth = r.tileWidth;
            place.tileHeight = r.tileHeight;
            place.tileX = static_cast<long long>(tileColumn) * r.tileWidth;
            place.tileY = static_cast<long long>(tileRowNo) * r.tileHeight;
            place.x = r.x;
            place.y = r.y;
            place.width = w;
            place.height = r.height;
            ZelRGBTileRule rule;
            rule.pixelType = r.pixelType;
            rule.bands = n;
            rule.bandIndex = bandIndex;
            rule.minimum = r.minimum[static_cast<size_t>(bandIndex)];
            rule.maximum = r.maximum[static_cast<size_t>(bandIndex)];
            rule.colorMap = r.useColorMap ? &r.colorMap : nullptr;
            rule.edited = edited;
            zelDrawRGBTile(place, rule, static_cast<const unsigned char*>(data), length, y0, h,
                           buffer);
        }
    }
    if (tile)
        ZE_rastileinfo_free(tile);

    TOruRef<DirectMemoryHolder> holder(
        new DirectMemoryHolder(buffer, static_cast<long>(bytes), zelFreeBlockBuffer));
    // Without a holder nothing else owns the buffer, so it is freed here; otherwise the holder
    // frees it through zelFreeBlockBuffer.
    if (!holder) {
        std::free(buffer);
        ++r.currentTileRow;
        return nullptr;
    }
    auto* block = new COruRasterDataBlockImpl(holder.get(), r.x, y0, w, h, ORU_PIXEL_RGBA);
    if (block)
        block->setGeoReference(r.geo[0], r.geo[1], r.geo[2], r.geo[3], r.geo[4], r.geo[5]);
    if (r.currentTileRow <= r.lastTileRow)
        ++r.currentTileRow;
    return block;
}
