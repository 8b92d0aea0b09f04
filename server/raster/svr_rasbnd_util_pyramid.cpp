// Image pyramids. See svr_rasbnd_util_pyramid.h.
#include "svr_rasbnd_util_pyramid.h"

#include <cmath>
#include <new>

#include "svr_info.h"
#include "svr_rasbnd_util_insert.h"
#include "zelrecdefs.h"
#include "zelschema.h"

namespace {

// The four quarters of a block extent, upper left, upper right, lower left, lower right;
// an odd side gives its middle block to both halves.
void splitQuadrants(const ZelEnvelope& e, ZelEnvelope quadrants[4]) {
    // Columns 0 to 3 split into 0-1 and 2-3, columns 0 to 2 into 0-1 and 1-2. For a side of one
    // block both halves are that block.
    const int32_t midCol = (e.minCol + e.maxCol) >> 1, midRow = (e.minRow + e.maxRow) >> 1;
    const int32_t rightCol = e.minCol + ((e.maxCol - e.minCol + 1) >> 1);
    const int32_t lowerRow = e.minRow + ((e.maxRow - e.minRow + 1) >> 1);
    quadrants[0] = ZelEnvelope(e.minCol, e.minRow, midCol, midRow);
    quadrants[1] = ZelEnvelope(rightCol, e.minRow, e.maxCol, midRow);
    quadrants[2] = ZelEnvelope(e.minCol, lowerRow, midCol, e.maxRow);
    quadrants[3] = ZelEnvelope(rightCol, lowerRow, e.maxCol, e.maxRow);
}

} // namespace

ImagePyramid::ImagePyramid(RasterInsert* operation) : m_operation(operation) {
    if (operation->bandCount() <= 0 || operation->newBands() == nullptr)
        throw int(ZEL_RAS_BAD_VALUE);
    m_band = new (std::nothrow) ZelRasterBand(&operation->newBands()[0]);
    if (m_band == nullptr)
        throw int(ZEL_RAS_NO_MEMORY);
    m_tile = new (std::nothrow) tarnex::ZelRasterTile(m_band, nullptr);
    if (m_tile == nullptr) {
        // A constructor that throws gets no destructor call, so the band is released by hand.
        delete m_band;
        throw int(ZEL_RAS_NO_MEMORY);
    }
    bind(&operation->newBands()[0]);
    initTileArray();
}

ImagePyramid::~ImagePyramid() {
    delete m_tile;
    delete m_band;
}

// Recomputes what depends on the band's extent. The tile groups keep the size the constructor gave
// them for the first band, so a band bound later must not reach a higher level than that one.
void ImagePyramid::bind(ZE_RASBANDINFO* band) {
    m_band->setHandle(band);
    const ZelEnvelope e0(m_band->getBlockExtentByLevel(0));
    m_bandMaxLevel = static_cast<int32_t>(m_band->getMaxLevel());
    m_topLevel = static_cast<int32_t>(getMaxLevel(e0));
    m_levelExtents.assign(size_t(m_topLevel) + 1, ZelEnvelope());
    m_levelExtents[0] = e0;
    for (long i = 1; i <= m_topLevel; ++i)
        e0.getByLevel(i, m_levelExtents[size_t(i)]);
    m_workRectangles.assign(size_t(m_topLevel) + 1, ZelEnvelope());
}

// Counts the halvings until one block is left, measured from block 0 and not from the extent's own
// minimum. With maxCol 4 and maxRow 2, x is 5, its base-two logarithm about 2.32 and the result 3:
// 5 blocks become 3, then 2, then 1.
long ImagePyramid::getMaxLevel(const ZelEnvelope& e) {
    const double x = double(e.maxCol > e.maxRow ? e.maxCol : e.maxRow) + 1;
    if (x <= 1)
        return 0;
    return static_cast<long>(std::ceil(std::log(x) / 0.6931471805599453));
}

void ImagePyramid::initTileArray() {
    const int32_t tb = m_tile->tileBytes(), db = m_tile->dataBytes();
    try {
        unsigned char* s = m_sourcePixels.alloc(4 * tb);
        m_sourceGroup.assign(4, ZelTileData());
        for (int k = 0; k < 4; ++k)
            m_sourceGroup[size_t(k)] = ZelTileData{s + k * tb, s + k * tb + db, 0};
        // Groups of the levels up to the larger of the top level and the
        // band's maximum; only levels 1 to the maximum are ever written.
        const long groups = (m_topLevel > m_bandMaxLevel ? m_topLevel : m_bandMaxLevel) + 2;
        // With top level 3 and band maximum 5 there are 7 groups, indexes 0 to 6. A group above
        // the band's maximum has no pixel storage; it exists so that group() can be called for
        // that level.
        m_levelGroups.assign(size_t(groups), std::vector<ZelTileData>(4));
        if (m_bandMaxLevel > 0) {
            unsigned char* p = m_levelPixels.alloc(4 * m_bandMaxLevel * tb);
            for (long l = 1; l <= m_bandMaxLevel; ++l)
                for (int k = 0; k < 4; ++k) {
                    // Level 2, slot 1 starts (2 - 1) * 4 + 1 = 5 tiles into the memory.
                    unsigned char* at = p + ((l - 1) * 4 + k) * size_t(tb);
                    m_levelGroups[size_t(l)][size_t(k)] = ZelTileData{at, at + db, 0};
                }
        }
    } catch (int) {
        throw int(ZEL_RAS_NO_MEMORY);
    } catch (const std::bad_alloc&) {
        throw int(ZEL_RAS_NO_MEMORY);
    }
}

// At the source level the four tiles are fetched from storage; at other levels they are the group
// the recursion has just filled, and blocks is not used. Null means that all four are empty, so
// the caller stores no parent tile.
ZelTileData* ImagePyramid::readTileArray(const ZelEnvelope& blocks, long level) {
    ZelTileData* g = nullptr;
    if (level == m_sourceLevel) {
        g = m_sourceGroup.data();
        m_operation->fetchTileArrayThreaded(m_band, m_tile, blocks, level, g);
    } else {
        g = group(level);
    }
    for (int k = 0; k < 4; ++k)
        if (g[k].length != 0)
            return g;
    return nullptr;
}

void ImagePyramid::build(long level) {
    const ZelEnvelope e(m_band->getBlockExtentByLevel(level));
    m_sourceLevel = static_cast<int32_t>(level);
    ZelEnvelope& s = m_workRectangles[size_t(m_topLevel)];
    e.getBoundingSquare(s);
    const ZelEnvelope square = s;
    const long g = m_bandMaxLevel < m_topLevel ? m_bandMaxLevel : m_topLevel;
    // When the top level is stored, its tile must land in slot 0 of its own group, because the
    // walk above the top level reads it from there.
    ZelTileData& target = g > 0 ? group(g)[0] : m_scratch;
    build(square, level, m_topLevel, target);
    build(m_topLevel, m_bandMaxLevel);
}

// Makes the tile of level l that covers e, where e counts blocks of level s. For blocks 0 to 3
// each way, s 0 and l 2, the four quadrants first become level 1 tiles in group(1); e is then
// reduced to blocks 0 to 1 of level 1, and the last call makes the level 2 tile from that group.
void ImagePyramid::build(const ZelEnvelope& e, long s, long l, ZelTileData& target) {
    // Slots are reused from one branch to the next, so the length is cleared before any early
    // return; otherwise a parent would blend in a stale tile. Above the band's maximum the target
    // may be a lower level's slot and is left alone.
    if (l <= m_bandMaxLevel)
        target.length = 0;
    if (s >= l || e.disjoint(m_levelExtents[size_t(s)]))
        return;
    const long d = l - s;
    // One existence query here can spare a whole empty subtree: at a distance of 3, e spans up to
    // 8 by 8 source blocks, which would otherwise take up to 16 group reads. Asking at every level
    // would add a query per step.
    if (d == 3 || d == 6 || d == 9) {
        const int rc = m_operation->fetchTile(m_band, m_tile, e, s);
        if (rc == ZEL_RAS_NO_TILE)
            return;
        if (rc != 0)
            throw rc;
    }
    if (l == s + 1) {
        if (l > m_bandMaxLevel)
            return;
        ZelTileData* g = readTileArray(e, s);
        if (g == nullptr)
            return;
        m_tile->interpolate(g, target);
        // Halving the first source block gives the tile's position: rows 6 and 7 make row 3. The
        // target stays filled as input for the next level.
        m_operation->insertTile(&target, m_band, e.minRow >> 1, e.minCol >> 1, l, 0);
        return;
    }
    const long a = l - 1;
    ZelEnvelope quadrants[4];
    splitQuadrants(e, quadrants);
    ZelTileData* ga = group(a);
    for (int k = 0; k < 4; ++k) {
        m_workRectangles[size_t(a)] = quadrants[k];
        build(quadrants[k], s, a, a <= m_bandMaxLevel ? ga[k] : m_scratch);
    }
    ZelEnvelope up;
    e.getByLevel(a - s, up);
    build(up, a, l, target);
}

// From the top level on, one tile covers the band, so each step reduces the previous result into
// slot 0 at row 0, column 0. If a step finds no tiles, its cleared slot leaves the following steps
// empty as well.
void ImagePyramid::build(long from, long to) {
    if (from < m_topLevel || from >= to)
        return;
    const ZelEnvelope e(m_band->getBlockExtentByLevel(from));
    for (long L = from; L < to; ++L) {
        ZelTileData& out = group(L + 1)[0];
        out.length = 0;
        ZelTileData* g = readTileArray(e, L);
        if (g == nullptr)
            continue;
        m_tile->interpolate(g, out);
        m_operation->insertTile(&out, m_band, 0, 0, L + 1, 0);
    }
}

// ---- PartialImagePyramid -----------------------------------------------------------------

PartialImagePyramid::PartialImagePyramid(RasterInsert* operation, const ZE_ENVELOPE& area)
    : ImagePyramid(operation), m_area(area) {}

void PartialImagePyramid::readTile(const ZelEnvelope& blocks, long level, ZelTileData& target) {
    // When no tile is stored the slot is left untouched, so the length of 0 set by the caller
    // stands and the result needs no test.
    m_operation->fetchTile(m_band, m_tile, blocks, level, target);
}

void PartialImagePyramid::build(long level) {
    // The changed area's blocks at each level, of the band now bound.
    const ZelEnvelope c0(m_band->getBlockExtentByLevel(m_area, 0));
    m_changedExtents.assign(size_t(m_topLevel) + 1, ZelEnvelope());
    m_changedExtents[0] = c0;
    for (long i = 1; i <= m_topLevel; ++i)
        c0.getByLevel(i, m_changedExtents[size_t(i)]);
    m_sourceLevel = 0;
    // Here level is the highest level to rebuild, while the base class takes it as the level to
    // start from; this rebuild starts at level 0.
    m_rebuildLimit = static_cast<int32_t>(level);
    const ZelEnvelope e0(m_band->getBlockExtentByLevel(0));
    ZelEnvelope& s = m_workRectangles[size_t(m_topLevel)];
    e0.getBoundingSquare(s);
    const ZelEnvelope square = s;
    const long g = m_rebuildLimit < m_topLevel ? m_rebuildLimit : m_topLevel;
    ZelTileData& target = g > 0 && g <= m_bandMaxLevel ? group(g)[0] : m_scratch;
    build(square, 0, m_topLevel, target);
    ImagePyramid::build(long(m_topLevel), long(m_rebuildLimit));
}

// Walks like the base class but descends only where the tile of level l meets the changed area. If
// block 3,3 of a 4 by 4 band changed, three level 1 tiles are read as stored, the fourth is
// recomputed from level 0, and the level 2 tile is made from all four.
void PartialImagePyramid::build(const ZelEnvelope& e, long s, long l, ZelTileData& target) {
    if (l <= m_bandMaxLevel)
        target.length = 0;
    if (s >= l || e.disjoint(m_levelExtents[size_t(s)]))
        return;
    ZelEnvelope up;
    e.getByLevel(l - s, up);
    // With this flag, tiles of level 1 outside the changed area are computed again from level 0
    // instead of being read, since level 2 still needs them as input.
    const bool skips_one = (static_cast<uint32_t>(m_band->handle()->values[ZE_RASBAND_FLAGS]) &
                            ZEL_BAND_SKIP_LEVEL_ONE) != 0;
    if (up.disjoint(m_changedExtents[size_t(l)]) && !(skips_one && l <= 1)) {
        // Outside the changed area: the stored tile stands.
        if (l <= m_rebuildLimit && target.pixels != nullptr)
            readTile(up, l, target);
        return;
    }
    if (l == s + 1) {
        if (l > m_rebuildLimit)
            return;
        ZelTileData* g = readTileArray(e, s);
        if (g == nullptr)
            return;
        m_tile->interpolate(g, target);
        m_operation->insertTile(&target, m_band, e.minRow >> 1, e.minCol >> 1, l, 0);
        return;
    }
    const long a = l - 1;
    ZelEnvelope quadrants[4];
    splitQuadrants(e, quadrants);
    ZelTileData* ga = group(a);
    for (int k = 0; k < 4; ++k) {
        m_workRectangles[size_t(a)] = quadrants[k];
        build(quadrants[k], s, a, a <= m_bandMaxLevel ? ga[k] : m_scratch);
    }
    ZelEnvelope next;
    e.getByLevel(a - s, next);
    build(next, a, l, target);
}
