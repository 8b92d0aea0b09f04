/*
 * Turns an engine raster attribute into a row with a cell size and extent for each pyramid level.
 * readRasterRowDesc() copies the engine's answers into a plain description, and build() derives
 * the rest from it, so both constructors that take a dataset name share one calculation. After
 * build() there is at least one level, and the extents run along the outer cell edges instead of
 * through cell centres. The first level also supplies the extent and georeference of the whole
 * row.
 */
#include "ZelRasterRowImpl.h"

#include <cmath>
#include <cstdio>

#include "COruEnvelopeImpl.h"
#include "zel.h"
#include "zel_raster.h"
#include "zelpixel.h"

namespace {

// Cells between the first and the last cell centre of `count` cells.
double spanCells(long count) {
    // From the first to the last of 101 centres is 100 cells. One cell, or none, gives 1.0 so that
    // build() does not divide by zero.
    return count > 1 ? double(count - 1) : 1.0;
}

} // namespace

std::vector<long> rasterLevelNumbers(long maxLevel, bool skipLevel1) {
    std::vector<long> numbers;
    if (maxLevel <= 0)
        return numbers;
    // With maxLevel 3 the result is 0, 1, 2, 3, or 0, 2, 3 when level 1 is skipped. A position in
    // the list is therefore not always the level number.
    const long records = skipLevel1 ? maxLevel : maxLevel + 1;
    for (long i = 0; i < records; ++i)
        numbers.push_back((i == 0 || !skipLevel1) ? i : i + 1);
    return numbers;
}

// A field is written only when its engine call returns 0, so a failed call leaves the default of
// desc in place and the other calls are still made.
void readRasterRowDesc(ZE_RASTERATTR* attribute, ZelRasterRowDesc& desc) {
    LONG value = 0, a = 0, b = 0, c = 0;
    ZE_rasterattr_get_rascol_id(attribute, &value);
    if (ZE_rasterattr_get_raster_id(attribute, &value) == 0)
        desc.rasterId = value;
    if (ZE_rasterattr_get_tile_size(attribute, &a, &b) == 0) {
        desc.tileWidth = a;
        desc.tileHeight = b;
    }
    if (ZE_rasterattr_get_pixel_type(attribute, &value) == 0)
        desc.pixelType = value;
    if (ZE_rasterattr_get_image_size(attribute, &a, &b, &c) == 0) {
        desc.width = a;
        desc.height = b;
        desc.bandCount = c;
    }
    ZE_RASBANDINFO** bands = nullptr;
    LONG bandCount = 0;
    const bool haveBands =
        ZE_rasterattr_get_rasterband_info_list(attribute, &bands, &bandCount) == 0 &&
        bands != nullptr && bandCount > 0;
    if (haveBands) {
        desc.bandCount = bandCount;
        // The first band decides for all of them whether statistics are read; a band whose own
        // values cannot be read keeps 0.0.
        if (ZE_rasbandinfo_has_stats(bands[0])) {
            desc.bandStats = true;
            desc.minimum.assign(static_cast<size_t>(bandCount), 0.0);
            desc.maximum.assign(static_cast<size_t>(bandCount), 0.0);
            for (LONG i = 0; i < bandCount; ++i) {
                LFLOAT v = 0;
                if (ZE_rasbandinfo_get_stats_min(bands[i], &v) == 0)
                    desc.minimum[i] = v;
                if (ZE_rasbandinfo_get_stats_max(bands[i], &v) == 0)
                    desc.maximum[i] = v;
            }
        }
        LFLOAT x = 0, y = 0;
        if (ZE_rasbandinfo_get_tile_origin(bands[0], &x, &y) == 0) {
            desc.tileOriginX = x;
            desc.tileOriginY = y;
        }
        if (ZE_rasbandinfo_has_colormap(bands[0])) {
            LONG type = 0, dataType = 0, count = 0;
            void* entries = nullptr;
            if (ZE_rasbandinfo_get_colormap(bands[0], &type, &dataType, &count, &entries) == 0) {
                desc.hasColorMap = true;
                desc.colorMap.type = type;
                desc.colorMap.dataType = dataType;
                desc.colorMap.count = count > 0 ? count : 0;
                const size_t bytes =
                    size_t(desc.colorMap.count) * size_t(desc.colorMap.entrySize());
                if (entries && bytes > 0) {
                    const auto* p = static_cast<const unsigned char*>(entries);
                    desc.colorMap.data.assign(p, p + bytes);
                } else {
                    // Keeps count and data in agreement, so that count does not promise entries
                    // that were not copied.
                    desc.colorMap.count = 0;
                }
                ZE_rasbandinfo_free_colormap(entries);
            }
        }
    }
    ZE_ENVELOPE extent{};
    if (ZE_rasterattr_get_extent(attribute, &extent) == 0) {
        desc.minX = extent.minx;
        desc.minY = extent.miny;
        desc.maxX = extent.maxx;
        desc.maxY = extent.maxy;
    }
    LONG maxLevel = 0, interpolation = 0;
    BOOL skip = 0;
    if (ZE_rasterattr_get_pyramid_info(attribute, &maxLevel, &skip, &interpolation) == 0) {
        desc.maxLevel = maxLevel;
        desc.skipLevel1 = skip != 0;
    }
    for (long level : rasterLevelNumbers(desc.maxLevel, desc.skipLevel1)) {
        pyrInfo rec;
        rec.level = level;
        LONG w = 0, h = 0, xo = 0, yo = 0, n = 0;
        if (ZE_rasterattr_get_image_size_by_level(attribute, &w, &h, &xo, &yo, &n, level) == 0) {
            rec.width = w;
            rec.height = h;
            rec.xOffset = xo;
            rec.yOffset = yo;
            rec.bandCount = n;
        }
        ZE_ENVELOPE e{};
        LFLOAT mx = 0, my = 0;
        if (ZE_rasterattr_get_extent_by_level(attribute, &e, &mx, &my, level) == 0) {
            rec.minX = e.minx;
            rec.minY = e.miny;
            rec.maxX = e.maxx;
            rec.maxY = e.maxy;
            rec.mapXOffset = mx;
            rec.mapYOffset = my;
        }
        // Added even when both calls failed, which keeps each record at the position
        // rasterLevelNumbers() gave its level.
        desc.levels.push_back(rec);
    }
}

// A bare row, enough for a search key: it has no levels, so getPyrInfoForLevel() gives null for
// every index.
ZelRasterRowImpl::ZelRasterRowImpl(long rasterId) : m_rasterId(rasterId) {}

ZelRasterRowImpl::ZelRasterRowImpl(const COruUString& datasetName, const ZelRasterRowDesc& desc) {
    char id[24];
    std::snprintf(id, sizeof id, ".%ld", desc.rasterId);
    m_name = datasetName + id;
    build(desc);
}

ZelRasterRowImpl::ZelRasterRowImpl(const COruUString& datasetName, ZE_RASTERATTR* attribute) {
    ZelRasterRowDesc desc;
    if (attribute)
        readRasterRowDesc(attribute, desc);
    char id[24];
    std::snprintf(id, sizeof id, ".%ld", desc.rasterId);
    m_name = datasetName + id;
    build(desc);
}

ZelRasterRowImpl::~ZelRasterRowImpl() {
    if (m_extent)
        m_extent->release();
}

void ZelRasterRowImpl::build(const ZelRasterRowDesc& desc) {
    m_rasterId = desc.rasterId;
    m_tileWidth = desc.tileWidth;
    m_tileHeight = desc.tileHeight;
    m_pixelType = desc.pixelType;
    m_bandCount = desc.bandCount;
    m_highestLevel = desc.maxLevel;
    m_skipLevel1 = desc.skipLevel1;

    // Statistics are kept only for pixels of 8 bits or more and only with one pair for each band;
    // getMinMax() relies on the matching sizes.
    if (desc.bandStats && getPixelSizeBits(desc.pixelType) >= 8 &&
        desc.minimum.size() == size_t(desc.bandCount) &&
        desc.maximum.size() == size_t(desc.bandCount)) {
        m_minimum = desc.minimum;
        m_maximum = desc.maximum;
        m_hasStats = true;
    }
    if (desc.hasColorMap) {
        m_colorMap = desc.colorMap;
        m_useColorMap = true;
    }

    // A raster without map coordinates is laid out in pixels.
    const bool georeferenced = !(desc.minX > desc.maxX);
    double minX = desc.minX, minY = desc.minY, maxX = desc.maxX, maxY = desc.maxY;
    double originX = desc.tileOriginX, originY = desc.tileOriginY;
    if (!georeferenced) {
        minX = 0.0;
        minY = 0.0;
        maxX = double(desc.width);
        maxY = double(desc.height);
        // Its tiles start at its upper-left pixel.
        originX = minX;
        originY = maxY;
    }

    // Without a pyramid a single level is made. It starts at the tile origin, not at the image's
    // own corner, so it takes in the cells between the two.
    if (desc.maxLevel <= 0 || desc.levels.empty()) {
        pyrInfo rec;
        rec.level = 0;
        rec.width = desc.width;
        rec.height = desc.height;
        rec.bandCount = desc.bandCount;
        rec.cellWidth = (maxX - minX) / spanCells(desc.width);
        rec.cellHeight = (maxY - minY) / spanCells(desc.height);
        rec.minX = originX;
        rec.minY = minY;
        rec.maxX = maxX;
        rec.maxY = originY;
        // Counts the cells between tile origin and image edge, rounded to the nearest. With minX
        // 105, maxX 204 and width 100 a cell is 1 wide; an origin at 100 adds 5 cells and gives
        // 105.
        if (rec.cellWidth > 0.0)
            rec.width += static_cast<long>(std::fabs(minX - originX) / rec.cellWidth + 0.5);
        if (rec.cellHeight > 0.0)
            rec.height += static_cast<long>(std::fabs(originY - maxY) / rec.cellHeight + 0.5);
        m_levels.push_back(rec);
    } else {
        m_levels = desc.levels;
        for (pyrInfo& rec : m_levels) {
            // Every level gets the size of level 0 as its extent, so a coarser level has larger
            // cells over the same area.
            if (!georeferenced) {
                rec.minX = 0.0;
                rec.minY = 0.0;
                rec.maxX = double(desc.levels[0].width);
                rec.maxY = double(desc.levels[0].height);
                rec.mapXOffset = double(rec.xOffset);
                rec.mapYOffset = double(rec.yOffset);
            }
            rec.cellWidth = (rec.maxX - rec.minX) / spanCells(rec.width);
            rec.cellHeight = (rec.maxY - rec.minY) / spanCells(rec.height);
        }
    }
    // The engine's extents run between cell centres.
    for (pyrInfo& rec : m_levels) {
        // Half a cell on each side leads from the centres to the outer edges: 100 to 204 with
        // cells 1 wide becomes 99.5 to 204.5, which is 105 whole cells. This has to follow the
        // cell sizes, as they are derived from the spans between centres.
        rec.minX -= rec.cellWidth / 2;
        rec.minY -= rec.cellHeight / 2;
        rec.maxX += rec.cellWidth / 2;
        rec.maxY += rec.cellHeight / 2;
    }
    // Either branch above has left at least one record. The origin is the upper-left corner of
    // that level, and rows run downwards, hence the negative height.
    const pyrInfo& first = m_levels[0];
    m_geo[0] = first.cellWidth;
    m_geo[1] = 0.0;
    m_geo[2] = first.minX;
    m_geo[3] = 0.0;
    m_geo[4] = -first.cellHeight;
    m_geo[5] = first.maxY;
    m_extent = new COruEnvelopeImpl(first.minX, first.minY, first.maxX, first.maxY);
}

IOruEnvelope* ZelRasterRowImpl::getExtent() {
    return oruWithRef<IOruEnvelope>(m_extent);
}

void ZelRasterRowImpl::getMinMax(double* min, double* max) const {
    // Without statistics the arrays keep what the caller put in them, which rowDataHolder::init()
    // uses for its default range. Both need room for one value per band.
    if (!m_hasStats || !min || !max)
        return;
    for (size_t i = 0; i < m_minimum.size(); ++i) {
        min[i] = m_minimum[i];
        max[i] = m_maximum[i];
    }
}

void ZelRasterRowImpl::getGeoReference(double& a, double& b, double& c, double& d, double& e,
                                       double& f) const {
    a = m_geo[0];
    b = m_geo[1];
    c = m_geo[2];
    d = m_geo[3];
    e = m_geo[4];
    f = m_geo[5];
}

void ZelRasterRowImpl::getInfo(long& bandCount, long& pixelType, long& highestLevel,
                               long& levelRecords, int& skip) const {
    bandCount = m_bandCount;
    pixelType = m_pixelType;
    highestLevel = m_highestLevel;
    levelRecords = getLevelCount();
    skip = m_skipLevel1 ? 1 : 0;
}

void ZelRasterRowImpl::getPyrInfo(pyrInfo* out, long& levelInUse) const {
    // The array needs room for the levelRecords that getInfo() reports; null asks for the level in
    // use only.
    if (out)
        for (size_t i = 0; i < m_levels.size(); ++i)
            out[i] = m_levels[i];
    levelInUse = m_levelInUse;
}

const pyrInfo* ZelRasterRowImpl::getPyrInfoForLevel(long index) const {
    // The index is a position in the list, not a level number: with level 1 skipped, index 1 is
    // level 2.
    if (index < 0 || index >= getLevelCount())
        return nullptr;
    return &m_levels[static_cast<size_t>(index)];
}

void ZelRasterRowImpl::getColorMap(ZelColorMapCopy* out) const {
    if (!out)
        return;
    if (!m_useColorMap) {
        *out = ZelColorMapCopy();
        out->dataType = 1;
        return;
    }
    *out = m_colorMap;
}
