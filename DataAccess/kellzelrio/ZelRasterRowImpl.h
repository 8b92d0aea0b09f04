#pragma once

#include <cstdint>
#include <vector>

#include "COruUString.h"
#include "CZelColorMapImpl.h"
#include "OruObjectImpl.h"

class COruEnvelopeImpl;
class IOruEnvelope;
struct ZE_RASTERATTR;

// One stored pyramid level of a raster (finest first).
struct pyrInfo {
    long level = 0;
    long width = 0, height = 0;
    // Position of the level image in the level's tile grid, in pixels.
    long xOffset = 0, yOffset = 0;
    long bandCount = 0;
    // The level's cells, edges included.
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    // The level's offsets as the engine gives them with its extent.
    double mapXOffset = 0.0, mapYOffset = 0.0;
    double cellWidth = 0.0, cellHeight = 0.0;
};

// A copy of a raster's engine colour map, owned by the holder.
struct ZelColorMapCopy {
    int32_t count = 0;
    int32_t type = 1;     // 1 red, green, blue; 2 with alpha
    int32_t dataType = 1; // 0 one byte, 1 two bytes a component
    std::vector<unsigned char> data;

    ZelColorMapInfo info() const {
        ZelColorMapInfo i;
        i.count = count;
        i.data = data.empty() ? nullptr : data.data();
        i.length = static_cast<int64_t>(data.size());
        i.type = type;
        i.dataType = dataType;
        return i;
    }
    // Bytes of one entry.
    int entrySize() const { return (type == 2 ? 4 : 3) * (dataType == 1 ? 2 : 1); }
};

// What the engine tells of one raster, as read from its raster attribute
// (`readRasterRowDesc`). Levels hold what the engine gives for each stored
// level (size, offsets, band count, extent between cell centres and map
// offsets); without pyramids they are not read.
struct ZelRasterRowDesc {
    long rasterId = 0;
    long tileWidth = 0, tileHeight = 0;
    long pixelType = 0;
    long width = 0, height = 0;
    long bandCount = 0;
    // One minimum and one maximum per band when the first band has
    // statistics.
    bool bandStats = false;
    std::vector<double> minimum, maximum;
    double tileOriginX = 0.0, tileOriginY = 0.0;
    bool hasColorMap = false;
    ZelColorMapCopy colorMap;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    long maxLevel = 0;
    bool skipLevel1 = false;
    std::vector<pyrInfo> levels;
};

// Reads the description of the raster held by a fetched raster attribute.
// Values the engine does not give stay as initialised.
void readRasterRowDesc(ZE_RASTERATTR* attribute, ZelRasterRowDesc& desc);

// The level numbers of the stored levels of a raster with pyramids: the
// highest level plus one records (one fewer when level 1 is skipped), level
// i, or i + 1 past record 0 when level 1 is skipped.
std::vector<long> rasterLevelNumbers(long maxLevel, bool skipLevel1);

// One raster of an engine raster column: its size, pixel type, tiling,
// pyramid levels with their extents and cell sizes, band statistics, colour
// map, georeference and extent, fixed when the row is made; and the clip
// window and level in use that a search writes for the streams. Interface
// id 24 only.
class ZelRasterRowImpl : public TOruObject<IOruObject>, public COruAllocated {
  public:
    // A key for lookups.
    explicit ZelRasterRowImpl(long rasterId);
    // The row of a raster of the dataset named `datasetName`.
    ZelRasterRowImpl(const COruUString& datasetName, const ZelRasterRowDesc& desc);
    // The row of the raster in a fetched attribute.
    ZelRasterRowImpl(const COruUString& datasetName, ZE_RASTERATTR* attribute);
    ~ZelRasterRowImpl() override;
    ZelRasterRowImpl(const ZelRasterRowImpl&) = delete;
    ZelRasterRowImpl& operator=(const ZelRasterRowImpl&) = delete;

    // The dataset's name, a dot and the raster id.
    const COruUString& getName() const { return m_name; }
    long getRasterID() const { return m_rasterId; }
    // The extent (finest level, cell edges included) with a reference added.
    IOruEnvelope* getExtent();

    bool hasStats() const { return m_hasStats; }
    // One minimum and one maximum per band when statistics are present,
    // else nothing is copied.
    void getMinMax(double* min, double* max) const;
    void getGeoReference(double& a, double& b, double& c, double& d, double& e, double& f) const;
    void getInfo(long& bandCount, long& pixelType, long& highestLevel, long& levelRecords,
                 int& skip) const;
    // Copies every level record (room for getLevelCount() records) and gives
    // the level in use.
    void getPyrInfo(pyrInfo* out, long& levelInUse) const;
    const pyrInfo* getPyrInfoForLevel(long index) const;
    long getLevelCount() const { return static_cast<long>(m_levels.size()); }

    bool useColorMap() const { return m_useColorMap; }
    // A copy of the colour map; without one: data type 1, no data.
    void getColorMap(ZelColorMapCopy* out) const;

    void getTileExtent(long& width, long& height) const {
        width = m_tileWidth;
        height = m_tileHeight;
    }
    void getClipExtent(long& x, long& y, long& width, long& height) const {
        x = m_clipX;
        y = m_clipY;
        width = m_clipWidth;
        height = m_clipHeight;
    }
    void setClipExtent(long x, long y, long width, long height) {
        m_clipX = x;
        m_clipY = y;
        m_clipWidth = width;
        m_clipHeight = height;
    }
    void setUseLevel(long recordIndex) { m_levelInUse = recordIndex; }
    long getUseLevel() const { return m_levelInUse; }

  private:
    void build(const ZelRasterRowDesc& desc);

    COruUString m_name;
    long m_clipX = 0, m_clipY = 0, m_clipWidth = 0, m_clipHeight = 0;
    long m_tileWidth = 0, m_tileHeight = 0;
    long m_pixelType = 0;
    long m_bandCount = 0;
    long m_highestLevel = 0;
    bool m_skipLevel1 = false;
    std::vector<pyrInfo> m_levels;
    long m_levelInUse = -1;
    std::vector<double> m_minimum, m_maximum;
    bool m_hasStats = false;
    bool m_useColorMap = false;
    ZelColorMapCopy m_colorMap;
    double m_geo[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    COruEnvelopeImpl* m_extent = nullptr;
    long m_rasterId = 0;
};
