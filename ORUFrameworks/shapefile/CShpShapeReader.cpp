/*
 * Turns numbered shapefile records into points, part starts, envelopes or geometry objects.
 * Opening loads the whole .shx into memory and sizes the buffers; each later read looks up an
 * offset and length there, pulls the bytes from the .shp into one reused buffer and checks them
 * before decoding. decodeRecord leaves its result in m_points and m_parts, and buildShape works
 * from those, so no other record may be decoded between the two calls. Closed readers pass their
 * buffers on through a mutex-guarded store shared by all readers.
 */
#include "CShpShapeReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "CShpFilePool.h"
#include "CShpFileReader.h"
#include "shpbytes.h"

namespace {

// Internal kinds, not the numbers callers see: a line is 3 here, but decodeRecord and buildShape
// call it 2.
enum { KIND_POINT = 1, KIND_MULTIPOINT = 8, KIND_LINE = 3, KIND_POLYGON = 5 };

// The kind of a shape type, or 0 for null shapes, multipatches and unknowns.
int kindOf(int32_t type) {
    // The Z types (11 to 18) and M types (21 to 28) start with the same x and y layout as their
    // base type and put the extra values after it, so one decoder serves all three.
    switch (type) {
    case 1:
    case 11:
    case 21:
        return KIND_POINT;
    case 8:
    case 18:
    case 28:
        return KIND_MULTIPOINT;
    case 3:
    case 13:
    case 23:
        return KIND_LINE;
    case 5:
    case 15:
    case 25:
        return KIND_POLYGON;
    default:
        return 0;
    }
}

// Record and point buffers handed from closed readers to the next ones: a
// search opens readers often, and fresh pages for large buffers cost far
// more than the reads themselves. A few of each are kept.
struct Spares {
    enum { KEEP = 4 };
    std::mutex mutex;
    std::vector<std::pair<std::unique_ptr<unsigned char[]>, size_t>> buffers;
    std::vector<std::vector<COruPt>> points;

    // The caller always ends with a null buffer, size 0 and an array without capacity, whether the
    // memory was kept or freed because the list was full. Giving nothing adds nothing, so closing
    // twice is harmless.
    void give(std::unique_ptr<unsigned char[]>& buffer, size_t& size, std::vector<COruPt>& pts) {
        std::lock_guard<std::mutex> lock(mutex);
        if (buffer && buffers.size() < KEEP)
            buffers.emplace_back(std::move(buffer), size);
        buffer.reset();
        size = 0;
        if (pts.capacity() > 0 && points.size() < KEEP) {
            // Clearing keeps the capacity, which is the part worth handing on.
            pts.clear();
            points.push_back(std::move(pts));
        }
        // Frees an array that was not kept, and gives a moved-from one a definite empty state.
        pts = std::vector<COruPt>();
    }
    // The largest kept buffer and point array.
    void take(std::unique_ptr<unsigned char[]>& buffer, size_t& size, std::vector<COruPt>& pts) {
        std::lock_guard<std::mutex> lock(mutex);
        // An index equal to the list size means none found yet. Only entries larger than what the
        // caller holds count: with sizes 4000, 9000 and 6000 and a caller at 5000, the 9000 one is
        // taken.
        size_t best = buffers.size();
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i].second > size &&
                (best == buffers.size() || buffers[i].second > buffers[best].second))
                best = i;
        if (best < buffers.size()) {
            buffer = std::move(buffers[best].first);
            size = buffers[best].second;
            buffers.erase(buffers.begin() + long(best));
        }
        size_t bestPts = points.size();
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].capacity() > pts.capacity() &&
                (bestPts == points.size() || points[i].capacity() > points[bestPts].capacity()))
                bestPts = i;
        if (bestPts < points.size()) {
            // The swap leaves the caller's smaller array in the slot, and the erase then frees it.
            pts.swap(points[bestPts]);
            points.erase(points.begin() + long(bestPts));
        }
    }
};
Spares g_spares;

} // namespace

CShpShapeReader::~CShpShapeReader() {
    close();
}

int CShpShapeReader::featureType(int shapeType) {
    switch (kindOf(shapeType)) {
    case KIND_POINT:
    case KIND_MULTIPOINT:
        return 1;
    case KIND_LINE:
        return 2;
    case KIND_POLYGON:
        return 3;
    default:
        return 0;
    }
}

// Also resets the last error, so a caller that needs to know about a change must ask before
// closing.
void CShpShapeReader::close() {
    if (m_shx)
        g_ShpFilePool.close(m_shx);
    if (m_shp)
        g_ShpFilePool.close(m_shp);
    m_shx = m_shp = nullptr;
    m_count = 0;
    m_shpSize = 0;
    m_lastError = 0;
    m_index.clear();
    m_index.shrink_to_fit();
    g_spares.give(m_buffer, m_bufferSize, m_points);
}

int CShpShapeReader::open(const COruUString& basePath, int checkChanges) {
    COruUString copy(basePath);
    const char* utf8 = copy.getUTF8EncodedBuffer();
    // The text is copied before the buffer is released, since the pointer need not stay valid
    // afterwards.
    std::string base = utf8 ? utf8 : "";
    copy.releaseCharBuffer();
    return open((base + ".shp").c_str(), (base + ".shx").c_str(), checkChanges);
}

// Each failure path closes the reader again, so isOpen() is false after any error. The error is
// only returned; getLastError() stays 0.
int CShpShapeReader::open(const char* shpPath, const char* shxPath, int checkChanges) {
    close();
    m_checkChanges = checkChanges;
    m_shx = g_ShpFilePool.open(shxPath, "r", checkChanges);
    m_shp = m_shx ? g_ShpFilePool.open(shpPath, "r", checkChanges) : nullptr;
    if (!m_shp || !m_shx) {
        close();
        return ERR_OPEN;
    }
    int rc = m_shpHeader.read(m_shp);
    if (rc == 0)
        rc = m_shxHeader.read(m_shx);
    if (rc != 0) {
        close();
        return rc == ERR_CHANGED ? ERR_CHANGED : ERR_OPEN;
    }

    // The header lengths must fit the files: a truncated file is refused
    // rather than read past its end record by record.
    m_shpSize = CShpFileReader::getLength(m_shp);
    int64_t shxSize = CShpFileReader::getLength(m_shx);
    int64_t shxWords = m_shxHeader.fileLength;
    int64_t shpBytes = int64_t(m_shpHeader.fileLength) * 2;
    // Header lengths count 16-bit words. The 100-byte header is 50 words, so an index of exactly
    // 50 words is valid and holds no records.
    if (shxWords < 50 || shxWords * 2 > shxSize || shpBytes < 100 || shpBytes > m_shpSize) {
        close();
        return ERR_HEADER;
    }
    // An index entry is 8 bytes, or 4 words: a length of 62 words gives (62 - 50) / 4 = 3 records.
    int64_t count = (shxWords - 50) / 4;
    // Records are bounded by the real size: some writers leave a header
    // length short of the records they wrote.
    m_count = static_cast<int>(count);
    m_index.resize(size_t(count) * 8);
    if (count > 0 && !m_shx->readAt(100, m_index.data(), count * 8)) {
        // The error is fetched first because close() gives the file back to the pool and nulls the
        // pointer.
        int err = m_shx->error();
        close();
        return err == ERR_CHANGED ? ERR_CHANGED : ERR_HEADER;
    }
    // Buffers sized once for the largest record that fits the file: no
    // growth (and no fresh pages) while records are read.
    int64_t largest = 0;
    for (int64_t i = 0; i < count; ++i) {
        int64_t bytes = int64_t(shpGetU32BE(&m_index[size_t(i) * 8 + 4])) * 2;
        // A length beyond the file is left out, so one bad entry cannot force a huge allocation;
        // readContent refuses that record when it is asked for.
        if (bytes <= m_shpSize && bytes > largest)
            largest = bytes;
    }
    g_spares.take(m_buffer, m_bufferSize, m_points);
    if (size_t(largest) > m_bufferSize) {
        // A failed allocation does not fail the open: the size stays 0 and readContent tries again
        // for the record at hand.
        m_buffer.reset(new (std::nothrow) unsigned char[size_t(largest)]);
        m_bufferSize = m_buffer ? size_t(largest) : 0;
    }
    // A point takes 16 bytes, so this bounds the points of any record that fits.
    reservePoints(largest / 16);
    return OK;
}

const unsigned char* CShpShapeReader::readContent(int n, int32_t& length, int& status) {
    length = 0;
    if (!m_shp || !m_shx || n < 1 || n > m_count) {
        status = REC_CORRUPT;
        return nullptr;
    }
    // A checking reader notices a changed index file even though its entries
    // were read at open.
    if (m_checkChanges && !m_shx->readAt(0, nullptr, 0)) {
        m_lastError = ERR_CHANGED;
        status = REC_CHANGED;
        return nullptr;
    }
    const unsigned char* entry = &m_index[size_t(n - 1) * 8];
    // The entry gives the record's start in words, and 8 more bytes skip the record header. An
    // entry of 50 leads to 50 * 2 + 8 = 108, the lowest content offset accepted below.
    int64_t offset = int64_t(shpGetU32BE(entry)) * 2 + 8;
    int64_t bytes = int64_t(shpGetU32BE(entry + 4)) * 2;
    // The length is tested before the subtraction, which therefore cannot go negative.
    if (offset < 108 || bytes > m_shpSize || offset > m_shpSize - bytes) {
        status = REC_CORRUPT;
        return nullptr;
    }
    // Callers read the 4-byte type without a check of their own, so shorter content must never
    // reach them.
    if (bytes < 4) {
        status = REC_EMPTY;
        return nullptr;
    }
    if (m_bufferSize < size_t(bytes)) {
        size_t size = std::max<size_t>(size_t(bytes), m_bufferSize * 2);
        m_buffer.reset(new (std::nothrow) unsigned char[size]);
        m_bufferSize = m_buffer ? size : 0;
        if (!m_buffer) {
            status = REC_CORRUPT;
            return nullptr;
        }
    }
    if (!m_shp->readAt(offset, m_buffer.get(), bytes)) {
        // Only a change is kept as the reader's last error; another read failure condemns just
        // this record.
        if (m_shp->error() == ERR_CHANGED) {
            m_lastError = ERR_CHANGED;
            status = REC_CHANGED;
        } else {
            status = REC_CORRUPT;
        }
        return nullptr;
    }
    length = static_cast<int32_t>(bytes);
    status = REC_SHAPE;
    return m_buffer.get();
}

// Returns REC_SHAPE, REC_EMPTY or REC_CORRUPT. After REC_CORRUPT m_parts may be partly filled and
// must not be used.
int CShpShapeReader::decode(const unsigned char* c, int32_t length, int& kind) {
    m_points.clear();
    m_parts.clear();
    kind = kindOf(shpGetI32LE(c));
    const int64_t len = length;
    switch (kind) {
    case KIND_POINT:
        if (len < 20)
            return REC_CORRUPT;
        m_points.emplace_back(shpGetF64LE(c + 4), shpGetF64LE(c + 12));
        return REC_SHAPE;
    case KIND_MULTIPOINT: {
        // Type (4 bytes), box (32) and point count (4) come before the points, hence 40.
        if (len < 40)
            return REC_CORRUPT;
        int64_t numPoints = shpGetI32LE(c + 36);
        if (numPoints < 0 || numPoints > (len - 40) / 16)
            return REC_CORRUPT;
        if (numPoints == 0)
            return REC_EMPTY;
        readPoints(c + 40, numPoints);
        return REC_SHAPE;
    }
    case KIND_LINE:
    case KIND_POLYGON: {
        if (len < 44)
            return REC_CORRUPT;
        int64_t numParts = shpGetI32LE(c + 36);
        int64_t numPoints = shpGetI32LE(c + 40);
        // The part count is checked first so that the room left for points cannot be negative.
        // With 100 bytes and 2 parts, 14 parts would fit, then (100 - 44 - 8) / 16 = 3 points.
        // Spare bytes are accepted, as Z and M values follow the points.
        if (numParts < 0 || numPoints < 0 || numParts > (len - 44) / 4 ||
            numPoints > (len - 44 - 4 * numParts) / 16)
            return REC_CORRUPT;
        // Tested before the part count, so a record with neither points nor parts is empty rather
        // than corrupt.
        if (numPoints == 0)
            return REC_EMPTY;
        if (numParts == 0)
            return REC_CORRUPT;
        m_parts.resize(size_t(numParts));
        const unsigned char* p = c + 44;
        int64_t previous = 0;
        for (int64_t i = 0; i < numParts; ++i, p += 4) {
            int64_t start = shpGetI32LE(p);
            // Starts may repeat but not fall, and must lie inside the points: with 10 points, 0,
            // 4, 4 passes while 0, 4, 3 and 0, 10 are refused. Starting from 0 also rules out
            // negative values.
            if (start < previous || start >= numPoints)
                return REC_CORRUPT;
            m_parts[size_t(i)] = static_cast<unsigned long>(start);
            previous = start;
        }
        readPoints(p, numPoints);
        return REC_SHAPE;
    }
    default:
        return REC_EMPTY;
    }
}

// The caller must have checked that count points fit the content; nothing is checked here.
void CShpShapeReader::readPoints(const unsigned char* p, int64_t count) {
    reservePoints(count);
    m_points.resize(size_t(count));
    COruPt* out = m_points.data();
    for (int64_t i = 0; i < count; ++i, p += 16) {
        out[i].x = shpGetF64LE(p);
        out[i].y = shpGetF64LE(p + 8);
    }
}

void CShpShapeReader::reservePoints(int64_t count) {
    // Geometric growth: a reader settles on its largest record after a few
    // reads and allocates nothing more.
    if (size_t(count) > m_points.capacity())
        m_points.reserve(std::max<size_t>({size_t(count), m_points.capacity() * 2, 4096}));
}

// kind stays 0 unless the result is REC_SHAPE.
int CShpShapeReader::decodeRecord(int n, int& kind) {
    int32_t length = 0;
    int st = REC_EMPTY;
    kind = 0;
    const unsigned char* content = readContent(n, length, st);
    int shapeKind = 0;
    if (content)
        st = decode(content, length, shapeKind);
    if (st != REC_SHAPE)
        return st;
    switch (shapeKind) {
    case KIND_POINT:
    case KIND_MULTIPOINT:
        kind = 1;
        return REC_SHAPE;
    case KIND_LINE:
        kind = 2;
        return REC_SHAPE;
    case KIND_POLYGON:
        kind = 3;
        return REC_SHAPE;
    default:
        return REC_EMPTY;
    }
}

// Does not know whether the last decode succeeded, so call it only after REC_SHAPE. A single point
// also becomes a multipoint geometry.
IOruFeatureGeometry* CShpShapeReader::buildShape(int kind) {
    COruPt* pts = m_points.data();
    unsigned long count = static_cast<unsigned long>(m_points.size());
    if (count == 0)
        return nullptr;
    switch (kind) {
    case 1:
        return new COruMultiPointImpl(pts, count, 0);
    case 2:
        return new COruPolylineImpl(pts, count, static_cast<unsigned long>(m_parts.size()),
                                    m_parts.data(), 0.0);
    case 3:
        return new COruPolygonImpl(pts, count, static_cast<unsigned long>(m_parts.size()),
                                   m_parts.data(), 0, nullptr, 0.0);
    default:
        return nullptr;
    }
}

IOruFeatureGeometry* CShpShapeReader::readShape(int n, int* status) {
    int kind = 0;
    int st = decodeRecord(n, kind);
    IOruFeatureGeometry* g = st == REC_SHAPE ? buildShape(kind) : nullptr;
    // Keeps the two results in step: a null geometry never comes with REC_SHAPE.
    if (st == REC_SHAPE && !g)
        st = REC_EMPTY;
    if (status)
        *status = st;
    return g;
}

// The box stored in the record is not used. The output box is written only on REC_SHAPE, and
// m_points and m_parts still hold the record decoded before.
int CShpShapeReader::readEnvelope(int n, ERectangle& box) {
    int32_t length = 0;
    int st = REC_EMPTY;
    const unsigned char* c = readContent(n, length, st);
    if (!c)
        return st == REC_SHAPE ? REC_EMPTY : st;
    // Validated as readShape does, but the points are only scanned.
    const int64_t len = length;
    int64_t numPoints = 0;
    const unsigned char* p = nullptr;
    switch (kindOf(shpGetI32LE(c))) {
    case KIND_POINT:
        if (len < 20)
            return REC_CORRUPT;
        numPoints = 1;
        p = c + 4;
        break;
    case KIND_MULTIPOINT:
        if (len < 40)
            return REC_CORRUPT;
        numPoints = shpGetI32LE(c + 36);
        if (numPoints < 0 || numPoints > (len - 40) / 16)
            return REC_CORRUPT;
        p = c + 40;
        break;
    case KIND_LINE:
    case KIND_POLYGON: {
        if (len < 44)
            return REC_CORRUPT;
        int64_t numParts = shpGetI32LE(c + 36);
        numPoints = shpGetI32LE(c + 40);
        if (numParts < 0 || numPoints < 0 || numParts > (len - 44) / 4 ||
            numPoints > (len - 44 - 4 * numParts) / 16)
            return REC_CORRUPT;
        if (numPoints == 0)
            return REC_EMPTY;
        if (numParts == 0)
            return REC_CORRUPT;
        // The part starts are not needed for the box, but checking them refuses the same records
        // as decode does.
        int64_t previous = 0;
        const unsigned char* q = c + 44;
        for (int64_t i = 0; i < numParts; ++i, q += 4) {
            int64_t start = shpGetI32LE(q);
            if (start < previous || start >= numPoints)
                return REC_CORRUPT;
            previous = start;
        }
        p = q;
        break;
    }
    default:
        return REC_EMPTY;
    }
    if (numPoints == 0)
        return REC_EMPTY;
    // The first point seeds all four limits, so at least one point is required here. Points (2, 5)
    // and (7, 1) give 2, 1, 7, 5.
    double minX = shpGetF64LE(p), minY = shpGetF64LE(p + 8), maxX = minX, maxY = minY;
    for (int64_t i = 1; i < numPoints; ++i) {
        p += 16;
        double x = shpGetF64LE(p), y = shpGetF64LE(p + 8);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    box.minX = minX;
    box.minY = minY;
    box.maxX = maxX;
    box.maxY = maxY;
    return REC_SHAPE;
}

namespace {

// The device, inode, length and change time (seconds, nanoseconds) of an
// open file: false when it cannot be asked.
bool shpStamp(const CShpFileReader* f, uint64_t s[5]) {
    struct stat st;
    if (!f || !f->fileStat(st))
        return false;
    s[0] = uint64_t(st.st_dev);
    s[1] = uint64_t(st.st_ino);
    s[2] = uint64_t(st.st_size);
    s[3] = uint64_t(st.st_mtim.tv_sec);
    s[4] = uint64_t(st.st_mtim.tv_nsec);
    return true;
}

} // namespace

// A reader that is not open has no stamps, so even two closed readers do not count as the same.
bool CShpShapeReader::sameFilesAs(const CShpShapeReader& other) const {
    uint64_t mine[10], theirs[10];
    return fileStamps(mine) && other.fileStamps(theirs) &&
           std::memcmp(mine, theirs, sizeof mine) == 0;
}

// The .shp fills slots 0 to 4 and the .shx 5 to 9; on false the array may be partly filled.
bool CShpShapeReader::fileStamps(uint64_t stamps[10]) const {
    return shpStamp(m_shp, stamps) && shpStamp(m_shx, stamps + 5);
}

bool CShpShapeReader::hasChanged() {
    if (!m_checkChanges || !m_shp || !m_shx)
        return false;
    // A change once seen, here or in readContent, is remembered until close() without asking the
    // files again.
    if (m_lastError == ERR_CHANGED)
        return true;
    if (!m_shx->readAt(0, nullptr, 0) || !m_shp->readAt(0, nullptr, 0)) {
        m_lastError = ERR_CHANGED;
        return true;
    }
    return false;
}
