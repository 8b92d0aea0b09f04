#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ERectangle.h"

// Builds a spatial index pair (.sbn and .sbx): a binary tree of bins over the
// index extent scaled to 0..255 on each axis, levels splitting x and y in
// turn.
class CShpSpatialIndexBuilder {
  public:
    CShpSpatialIndexBuilder(int numberOfShapes, const ERectangle& extent);

    // Files the record's box in its bin; a box with min above max is ignored.
    // False when memory runs out.
    bool addShape(int recordNumber, const ERectangle& box);
    // Merges thin bins and writes the pair at `path` (the .sbn path; the
    // .sbx beside it). The files are written under temporary names and
    // renamed into place, so readers never see half a pair. 1, or 0 when the
    // pair cannot be written (nothing is left behind then).
    int write(const std::string& path);

    // Levels for a number of shapes: the smallest L from 2 on with
    // 8 x (2^L - 1) >= n, at most 19.
    static int levelsFor(int numberOfShapes);
    int levels() const { return m_levels; }
    // The bin a box goes to (for tests).
    int binOf(const ERectangle& box) const;
    int binCount(int bin) const;
    int highestBin() const { return m_highestBin; }
    // Runs the thin-bin merge (write does it first).
    void mergeThinBins();
    // Scales a box to bytes: xmin, ymin, xmax, ymax.
    void scale(const ERectangle& box, unsigned char out[4]) const;

  private:
    struct Entry {
        unsigned char box[4];
        int32_t recordNumber;
        int32_t next; // index of the next entry of the bin, -1 at the end
    };
    int binOfBytes(const unsigned char b[4]) const;
    void moveEntries(int from, int to);

    int m_numberOfShapes;
    ERectangle m_extent;
    double m_sx;
    double m_sy;
    int m_levels;
    std::vector<int32_t> m_first; // per bin (index 0 unused): first entry or -1
    std::vector<int32_t> m_count;
    std::vector<Entry> m_entries;
    int m_highestBin = 0;
};
