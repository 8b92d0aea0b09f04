#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CShpRecordFile.h"
#include "ERectangle.h"

class CShpIdList;

// Reads a spatial index pair (.sbn/.sbx) through the shared file pool. A
// pair is used only when its header says what this reader understands (an
// indexed record file of version -400 whose shape count is the shapefile's);
// every bin and record it names is checked against the files before use.
// One object serves one thread at a time (its read buffer is reused).
class CShpSpatialIndex {
  public:
    enum { ERR_OPEN = -1, ERR_CHANGED = -2, ERR_FORMAT = -3, ERR_RANGE = -4, ERR_MEMORY = -5 };

    CShpSpatialIndex() = default;
    ~CShpSpatialIndex() { close(); }
    CShpSpatialIndex(const CShpSpatialIndex&) = delete;
    CShpSpatialIndex& operator=(const CShpSpatialIndex&) = delete;

    // 0 or an error. `expectedShapes` (the shapefile's record count, or -1
    // to skip the check) must equal the pair's shape count. With
    // extentAsDoubles 0 the extent is read as four 32-bit floats.
    int open(const std::string& path, int extentAsDoubles, int checkChanges,
             int expectedShapes = -1);
    void close();

    // Adds the record numbers whose boxes meet the rectangle (edges
    // touching, at the index's byte resolution): the number added, or a
    // negative error.
    int search(const ERectangle& rect, CShpIdList* out);

    int getShapeCount() const { return m_numShapes; }
    int getBinCount() const { return m_numBins; }
    const ERectangle& getExtent() const { return m_extent; }

  private:
    int walk(int bin, int depth, int x0, int y0, int x1, int y1, CShpIdList* out);
    int readBin(int bin, CShpIdList* out);

    CShpRecordFile m_file;
    bool m_open = false;
    int m_numShapes = 0;
    ERectangle m_extent;
    double m_sx = 255.0;
    double m_sy = 255.0;
    int m_numBins = 0;
    // First record of a bin whose records are not its own.
    static constexpr int32_t kBrokenBin = INT32_MIN;
    void markSharedBins();

    std::vector<int32_t> m_binFirst; // per bin from index 0 (bin 1)
    std::vector<int32_t> m_binCount;
    unsigned char m_query[4] = {};
};
