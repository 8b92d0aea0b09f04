/*
 * Answers rectangle queries from a spatial index whose bins form a binary tree. Opening checks the
 * header, then copies the bin table from record 0 into memory and marks bins with overlapping
 * records. A search turns its rectangle into four bytes in m_query, then walks the tree from bin
 * 1, skipping subtrees outside the query and testing the entries of each bin it reaches. The query
 * bytes and the record file are shared by the whole walk, so a search must finish before the next
 * one starts. A negative result anywhere ends the walk and becomes the result of the search.
 */
#include "CShpSpatialIndex.h"

#include <cmath>

#include "CShpIdList.h"
#include "shpbins.h"
#include "shpbytes.h"

// The extent and scales keep their old values; m_open is what stops a search after this.
void CShpSpatialIndex::close() {
    m_file.close();
    m_open = false;
    m_numShapes = 0;
    m_numBins = 0;
    m_binFirst.clear();
    m_binCount.clear();
}

int CShpSpatialIndex::open(const std::string& path, int extentAsDoubles, int checkChanges,
                           int expectedShapes) {
    close();
    int rc = m_file.openRead(path, 0, 1, checkChanges);
    if (rc != 0)
        return rc;
    // Only what this reader understands is trusted.
    if (m_file.fileCode() != 9994 || m_file.version() != -400 || m_file.getRecordCount() < 1) {
        close();
        return ERR_FORMAT;
    }
    // The shape count sits at byte 0 and the extent follows from byte 4, in steps of 8 bytes for
    // doubles or 4 for floats.
    const unsigned char* user = m_file.userArea();
    int32_t shapes = shpGetI32BE(user);
    if (extentAsDoubles)
        m_extent = ERectangle(shpGetF64BE(user + 4), shpGetF64BE(user + 12), shpGetF64BE(user + 20),
                              shpGetF64BE(user + 28));
    else
        m_extent = ERectangle(shpGetF32BE(user + 4), shpGetF32BE(user + 8), shpGetF32BE(user + 12),
                              shpGetF32BE(user + 16));
    // The finite tests are needed beside the order tests: a comparison with NaN is false, so a NaN
    // bound would pass "min > max".
    if (shapes < 0 || (expectedShapes >= 0 && shapes != expectedShapes) ||
        !std::isfinite(m_extent.minX) || !std::isfinite(m_extent.minY) ||
        !std::isfinite(m_extent.maxX) || !std::isfinite(m_extent.maxY) ||
        m_extent.minX > m_extent.maxX || m_extent.minY > m_extent.maxY) {
        close();
        return ERR_FORMAT;
    }
    m_numShapes = shapes;
    m_sx = shpBinScale(m_extent.minX, m_extent.maxX);
    m_sy = shpBinScale(m_extent.minY, m_extent.maxY);

    int64_t length = 0;
    int error = 0;
    // Record 0 is the bin table: eight bytes per bin, first record and then entry count, both
    // big-endian. A table of 24 bytes describes bins 1 to 3.
    const unsigned char* table = m_file.readRecordInPlace(0, length, error);
    if (!table || (length % 8) != 0) {
        close();
        return table ? ERR_FORMAT : (error ? error : ERR_FORMAT);
    }
    m_numBins = static_cast<int>(length / 8);
    m_binFirst.resize(size_t(m_numBins));
    m_binCount.resize(size_t(m_numBins));
    for (int b = 0; b < m_numBins; ++b) {
        m_binFirst[size_t(b)] = shpGetI32BE(table + 8 * b);
        m_binCount[size_t(b)] = shpGetI32BE(table + 8 * b + 4);
    }
    // Needs both arrays filled, and must come before the first search because readBin relies on
    // its marks.
    markSharedBins();
    m_open = true;
    return 0;
}

void CShpSpatialIndex::markSharedBins() {
    // Each bin owns the records that hold its entries. A bin whose count
    // reaches into records that the bin table or an earlier bin owns would
    // have a search read those records once per such bin: it is marked
    // broken and fails the searches that reach it. Counts that run past the
    // records or into unreadable ones are left for the search to report.
    const int records = m_file.getRecordCount();
    if (records <= 0)
        return;
    std::vector<bool> owned(size_t(records), false);
    owned[0] = true; // the bin table
    for (int b = 0; b < m_numBins; ++b) {
        const int32_t first = m_binFirst[size_t(b)];
        int64_t remaining = m_binCount[size_t(b)];
        if (first <= 0 || remaining <= 0)
            continue;
        // The table numbers records from 1 while the file counts from 0. With first 2 and count
        // 150, and 800-byte records, the bin takes index 1 (100 entries) and index 2 (the other
        // 50). A first of 1 would point at the bin table itself and is marked broken.
        for (int64_t a = int64_t(first) - 1; remaining > 0 && a < records; ++a) {
            if (owned[size_t(a)]) {
                m_binFirst[size_t(b)] = kBrokenBin;
                break;
            }
            const int64_t size = m_file.getRecordSize(static_cast<int>(a));
            if (size < 8)
                break;
            owned[size_t(a)] = true;
            remaining -= size / 8;
        }
    }
}

int CShpSpatialIndex::readBin(int bin, CShpIdList* out) {
    int32_t first = m_binFirst[size_t(bin - 1)];
    int64_t remaining = m_binCount[size_t(bin - 1)];
    // Must precede the empty test: kBrokenBin is negative too and would otherwise pass for an
    // empty bin.
    if (first == kBrokenBin)
        return ERR_FORMAT;
    if (first <= 0 || remaining <= 0)
        return 0;
    int added = 0;
    // Records of one bin follow each other; the record count of the file
    // bounds the walk whatever the bin table claims.
    for (int a = first - 1; remaining > 0; ++a) {
        int64_t length = 0;
        int error = 0;
        const unsigned char* p = m_file.readRecordInPlace(a, length, error);
        if (!p)
            return error ? error : ERR_FORMAT;
        int64_t entries = length / 8;
        if (entries <= 0)
            return ERR_FORMAT;
        // The last record may hold more entries than the bin still counts; the surplus is not
        // read.
        if (entries > remaining)
            entries = remaining;
        for (int64_t k = 0; k < entries; ++k, p += 8) {
            // An entry is xmin, ymin, xmax, ymax as bytes, then the record number. Bounds are
            // inclusive: x 10..20 meets a query of 20..30.
            if (p[0] <= m_query[2] && m_query[0] <= p[2] && p[1] <= m_query[3] &&
                m_query[1] <= p[3]) {
                int32_t id = shpGetI32BE(p + 4);
                // A number outside the shapefile is skipped and does not fail the search.
                if (id < 1 || id > m_numShapes)
                    continue;
                if (!out->add(id))
                    return ERR_MEMORY;
                ++added;
            }
        }
        remaining -= entries;
    }
    return added;
}

int CShpSpatialIndex::walk(int bin, int depth, int x0, int y0, int x1, int y1, CShpIdList* out) {
    if (bin > m_numBins)
        return 0;
    // Returning here skips the bin and all its descendants without reading their records.
    if (x0 > m_query[2] || m_query[0] > x1 || y0 > m_query[3] || m_query[1] > y1)
        return 0;
    int total = readBin(bin, out);
    if (total < 0)
        return total;
    // Children of bin b are 2b and 2b + 1. Odd depths split x and even depths split y; the odd
    // child takes the lower half. From the root, 0..255 gives mid 127, so bin 3 gets x 0..127 and
    // bin 2 gets 127..255.
    for (int child = 2 * bin; child <= 2 * bin + 1 && 2 * bin <= m_numBins; ++child) {
        int cx0 = x0, cy0 = y0, cx1 = x1, cy1 = y1;
        int d = depth + 1;
        if (d % 2 == 1) {
            int mid = (x1 - x0) / 2 + x0;
            if (child % 2 == 1)
                cx1 = mid;
            else
                cx0 = mid;
        } else {
            int mid = (y1 - y0) / 2 + y0;
            if (child % 2 == 1)
                cy1 = mid;
            else
                cy0 = mid;
        }
        int n = walk(child, d, cx0, cy0, cx1, cy1, out);
        if (n < 0)
            return n;
        total += n;
    }
    return total;
}

int CShpSpatialIndex::search(const ERectangle& rect, CShpIdList* out) {
    if (!m_open || !out)
        return ERR_OPEN;
    // A rectangle covering the extent needs no bin reads. Every number from 1 to the shape count
    // is added, including those of shapes that have no entry in any bin.
    if (rect.minX <= m_extent.minX && rect.minY <= m_extent.minY && rect.maxX >= m_extent.maxX &&
        rect.maxY >= m_extent.maxY) {
        for (int id = 1; id <= m_numShapes; ++id)
            if (!out->add(id))
                return ERR_MEMORY;
        return m_numShapes;
    }
    if (rect.maxX < m_extent.minX || rect.minX > m_extent.maxX || rect.maxY < m_extent.minY ||
        rect.minY > m_extent.maxY)
        return 0;
    // The same scaling as the builder applies to shape boxes, so query and entries compare in the
    // same byte units.
    m_query[0] = static_cast<unsigned char>(shpBinLow((rect.minX - m_extent.minX) * m_sx));
    m_query[1] = static_cast<unsigned char>(shpBinLow((rect.minY - m_extent.minY) * m_sy));
    m_query[2] = static_cast<unsigned char>(shpBinHigh((rect.maxX - m_extent.minX) * m_sx));
    m_query[3] = static_cast<unsigned char>(shpBinHigh((rect.maxY - m_extent.minY) * m_sy));
    return walk(1, 0, 0, 0, 255, 255, out);
}
