/*
 * Collects shape boxes in memory, sorts them into a binary tree of bins and writes the result as
 * an index pair. The constructor fixes the depth of the tree from the expected number of shapes,
 * and adding a shape scales its box to bytes and links an entry into the deepest bin that holds it
 * whole. Entries live in one vector and each bin is a linked list of indexes into it, so moving
 * entries between bins only relinks them. Writing merges thin bins first, then stores the bin
 * table as record 0 and the entries of each bin after it.
 */
#include "CShpSpatialIndexBuilder.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "CShpRecordFile.h"
#include "shpbins.h"
#include "shpbytes.h"

CShpSpatialIndexBuilder::CShpSpatialIndexBuilder(int numberOfShapes, const ERectangle& extent)
    : m_numberOfShapes(numberOfShapes < 0 ? 0 : numberOfShapes), m_extent(extent),
      m_sx(shpBinScale(extent.minX, extent.maxX)), m_sy(shpBinScale(extent.minY, extent.maxY)),
      m_levels(levelsFor(numberOfShapes)) {
    // One slot more than there are bins, so that bin numbers index directly: two levels give 4
    // slots for bins 1 to 3.
    size_t bins = (size_t(1) << m_levels); // bins 1 .. 2^L - 1
    m_first.assign(bins, -1);
    m_count.assign(bins, 0);
}

int CShpSpatialIndexBuilder::levelsFor(int n) {
    int levels = 2;
    // Two levels have 3 bins and room for 24 shapes at 8 each, so 24 stays at 2 and 25 moves to 3.
    // The cap of 19 bounds the bin arrays.
    while (levels < 19 && 8.0 * double((1 << levels) - 1) < double(n))
        ++levels;
    return levels;
}

void CShpSpatialIndexBuilder::scale(const ERectangle& box, unsigned char out[4]) const {
    out[0] = static_cast<unsigned char>(shpBinLow((box.minX - m_extent.minX) * m_sx));
    out[1] = static_cast<unsigned char>(shpBinLow((box.minY - m_extent.minY) * m_sy));
    out[2] = static_cast<unsigned char>(shpBinHigh((box.maxX - m_extent.minX) * m_sx));
    out[3] = static_cast<unsigned char>(shpBinHigh((box.maxY - m_extent.minY) * m_sy));
}

int CShpSpatialIndexBuilder::binOfBytes(const unsigned char b[4]) const {
    int bin = 1;
    int lo[2] = {0, 0}, hi[2] = {256, 256};
    // Level 2 splits x, level 3 splits y, and so on. With three levels, bytes 10, 200, 20, 210 go
    // left of x 128 to bin 3, then above y 128 to bin 6. A box reaching across the middle, such as
    // x 100..150, stays in the current bin.
    for (int i = 2; i <= m_levels; ++i) {
        int axis = (i % 2 == 0) ? 0 : 1;
        int low = b[axis], high = b[axis + 2];
        int mid = (lo[axis] + hi[axis]) / 2;
        if (low > mid) {
            bin = 2 * bin;
            lo[axis] = mid;
        } else if (high > mid) {
            break;
        } else {
            bin = 2 * bin + 1;
            hi[axis] = mid;
        }
    }
    return bin;
}

int CShpSpatialIndexBuilder::binOf(const ERectangle& box) const {
    unsigned char b[4];
    scale(box, b);
    return binOfBytes(b);
}

int CShpSpatialIndexBuilder::binCount(int bin) const {
    // Bins beyond the last level count as empty, so the merge can ask for grandchildren without a
    // range check.
    return (bin >= 1 && size_t(bin) < m_count.size()) ? m_count[size_t(bin)] : 0;
}

bool CShpSpatialIndexBuilder::addShape(int recordNumber, const ERectangle& box) {
    if (box.minX > box.maxX || box.minY > box.maxY)
        return true;
    Entry e;
    scale(box, e.box);
    e.recordNumber = recordNumber;
    int bin = binOfBytes(e.box);
    // The new entry goes in front of the list, which therefore runs from the last shape added to
    // the first. The list head and count change only after push_back succeeds, so running out of
    // memory leaves the bin intact.
    e.next = m_first[size_t(bin)];
    try {
        m_entries.push_back(e);
    } catch (...) {
        return false;
    }
    m_first[size_t(bin)] = static_cast<int32_t>(m_entries.size() - 1);
    ++m_count[size_t(bin)];
    if (bin > m_highestBin)
        m_highestBin = bin;
    return true;
}

void CShpSpatialIndexBuilder::moveEntries(int from, int to) {
    // Appends the list of `from` in front of the list of `to`.
    int32_t head = m_first[size_t(from)];
    if (head < 0)
        return;
    int32_t tail = head;
    while (m_entries[size_t(tail)].next >= 0)
        tail = m_entries[size_t(tail)].next;
    m_entries[size_t(tail)].next = m_first[size_t(to)];
    m_first[size_t(to)] = head;
    m_count[size_t(to)] += m_count[size_t(from)];
    m_first[size_t(from)] = -1;
    m_count[size_t(from)] = 0;
}

void CShpSpatialIndexBuilder::mergeThinBins() {
    auto pairEmpty = [this](int a, int b) {
        return (binCount(a) == 0 && binCount(b) == 0) || b >= m_highestBin;
    };
    // Works from the deepest parents upwards, so a bin filled by one merge can itself be merged
    // into its parent. The root never receives entries here.
    for (int n = m_levels - 1; n >= 2; --n) {
        for (int i = 1 << (n - 1); i <= (1 << n) - 1; ++i) {
            int own = binCount(i);
            if (own > 7)
                continue;
            int c = binCount(2 * i) + binCount(2 * i + 1);
            // A merged bin holds at most 8 entries: own 2 with children 3 and 2 merges to 7, while
            // children 4 and 3 would make 9 and stay. Moving entries up loses no hits, since a
            // search reads a parent before its children.
            if (c <= 0 || c + own > 8)
                continue;
            if (!pairEmpty(4 * i, 4 * i + 1) || !pairEmpty(4 * i + 2, 4 * i + 3))
                continue;
            // Child entries first, then the bin's own: move the second child
            // in front, then the first.
            moveEntries(2 * i + 1, i);
            moveEntries(2 * i, i);
        }
    }
    // The highest bin sets the length of the table, so bins emptied at the end must be dropped.
    while (m_highestBin > 0 && binCount(m_highestBin) == 0)
        --m_highestBin;
}

int CShpSpatialIndexBuilder::write(const std::string& path) {
    mergeThinBins();
    const int bins = m_highestBin;

    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%ld.tmp", long(::getpid()));
    std::string tmp = path + suffix;

    CShpRecordFile file;
    if (!file.create(tmp, -400, 1, 0))
        return 0;
    unsigned char user[CShpRecordFile::USER_AREA_SIZE] = {};
    shpPutI32BE(user, m_numberOfShapes);
    shpPutF64BE(user + 4, m_extent.minX);
    shpPutF64BE(user + 12, m_extent.minY);
    shpPutF64BE(user + 20, m_extent.maxX);
    shpPutF64BE(user + 28, m_extent.maxY);
    file.setUserArea(user, sizeof user);

    // The zeroed table reserves record 0 at its final size and is rewritten once the record
    // numbers are known. Bins without entries keep zeros, which the reader takes as empty.
    std::vector<unsigned char> table(size_t(bins) * 8, 0);
    bool ok = file.appendRecord(table.data(), int(table.size())) == 0;
    std::vector<unsigned char> chunk;
    chunk.reserve(800);
    for (int bin = 1; ok && bin <= bins; ++bin) {
        int32_t e = m_first[size_t(bin)];
        if (e < 0)
            continue;
        int firstRecord = -1;
        while (ok && e >= 0) {
            chunk.clear();
            // At most 100 entries go in a record: a bin of 250 gives records of 100, 100 and 50.
            // They must stay consecutive, because the table names only the first.
            for (int k = 0; k < 100 && e >= 0; ++k, e = m_entries[size_t(e)].next) {
                const Entry& en = m_entries[size_t(e)];
                unsigned char b[8];
                b[0] = en.box[0];
                b[1] = en.box[1];
                b[2] = en.box[2];
                b[3] = en.box[3];
                shpPutI32BE(b + 4, en.recordNumber);
                chunk.insert(chunk.end(), b, b + 8);
            }
            int a = file.appendRecord(chunk.data(), int(chunk.size()));
            ok = a >= 0;
            // Stored counting from 1: the first record after the table has index 1 and is written
            // as 2.
            if (firstRecord < 0)
                firstRecord = a + 1;
        }
        shpPutI32BE(&table[size_t(bin - 1) * 8], firstRecord);
        shpPutI32BE(&table[size_t(bin - 1) * 8 + 4], m_count[size_t(bin)]);
    }
    if (ok)
        ok = file.writeRecord(0, table.data(), int(table.size())) == 1;
    if (file.close() != 0)
        ok = false;
    if (ok) {
        std::string tmpIndex = CShpRecordFile::indexPath(tmp);
        // The temporary names extend the target path, so each rename stays within one directory.
        ok = std::rename(tmpIndex.c_str(), CShpRecordFile::indexPath(path).c_str()) == 0 &&
             std::rename(tmp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        CShpRecordFile::remove(tmp);
        return 0;
    }
    return 1;
}
