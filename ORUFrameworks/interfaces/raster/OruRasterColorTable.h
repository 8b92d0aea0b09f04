#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "COruUString.h"
#include "OruObjectImpl.h"
#include "OruRasterIds.h"
#include "kellutil.h"

// One entry of a raster colour table: an exact value (low == high, exact 1,
// kind 2) or a range from low to high whose ends the kind includes.
struct OruRasterColorEntry : public COruAllocated {
    int32_t kind = ORU_CMAP_LOWER;
    COruUString label;
    double low = 0.0;
    double high = 0.0;
    int32_t exact = 0;
    unsigned char red = 0, green = 0, blue = 0, alpha = 255;
};

// The entries of a raster colour map kept in value order, searched by
// bisection, with an "other" colour for values no entry matches. Shared by
// the engine colour map and the GDAL colour-map-file renderer.
//
// Order: by lower end, then by upper end. At an equal lower end an included
// lower end (exact entries, kinds 0 and 2) comes first; at an equal upper end
// an excluded upper end (kinds 2 and 3) comes first. The table is sorted
// before every lookup, colour search and minimum or maximum; adding or
// clearing makes it unsorted.
class OruRasterColorTable {
  public:
    OruRasterColorTable() { m_otherLabel = "Out of range"; }
    ~OruRasterColorTable() { clear(); }
    OruRasterColorTable(const OruRasterColorTable&) = delete;
    OruRasterColorTable& operator=(const OruRasterColorTable&) = delete;

    long getCount() const { return m_nCount; }

    // Frees every entry and the array; the other colour becomes 0, 0, 0, 255
    // with the label "Out of range"; the table is unsorted.
    void clear() {
        for (int32_t i = 0; i < m_nCount; ++i)
            delete m_ppEntries[i];
        oruDelete(m_ppEntries);
        m_ppEntries = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
        m_bSorted = false;
        setOther(0, 0, 0, 255, nullptr);
    }

    // Room for `capacity` entries in all (never below the number held).
    bool reserve(int32_t capacity) {
        if (capacity <= m_nCapacity)
            return true;
        auto** grown = static_cast<OruRasterColorEntry**>(
            oruMalloc(sizeof(OruRasterColorEntry*) * static_cast<std::size_t>(capacity)));
        if (!grown)
            return false;
        if (m_nCount > 0)
            std::memcpy(grown, m_ppEntries, sizeof(OruRasterColorEntry*) * m_nCount);
        oruDelete(m_ppEntries);
        m_ppEntries = grown;
        m_nCapacity = capacity;
        return true;
    }

    // Replaces every entry and the other colour by copies of those of
    // `other`. False when memory ran out (the table is then empty).
    bool assign(const OruRasterColorTable& other) {
        if (&other == this)
            return true;
        clear();
        if (other.m_nCount > 0 && !reserve(other.m_nCount))
            return false;
        for (int32_t i = 0; i < other.m_nCount; ++i) {
            auto* e = new OruRasterColorEntry(*other.m_ppEntries[i]);
            if (!e) {
                clear();
                return false;
            }
            m_ppEntries[m_nCount++] = e;
        }
        m_bSorted = other.m_bSorted;
        std::memcpy(m_other, other.m_other, sizeof m_other);
        m_otherLabel = other.m_otherLabel;
        return true;
    }

    // Whether an entry matches `value`.
    bool matchesAny(double value) const {
        for (int32_t i = 0; i < m_nCount; ++i)
            if (matches(*m_ppEntries[i], value))
                return true;
        return false;
    }

    // Appends an exact entry (kind 2). False when memory ran out.
    bool appendExact(double value, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a, const COruUString& label) {
        OruRasterColorEntry* e = append();
        if (!e)
            return false;
        e->exact = 1;
        e->kind = ORU_CMAP_LOWER;
        e->low = e->high = value;
        setColour(*e, r, g, b, a, label);
        return true;
    }
    // Appends a range; a kind outside 0 .. 3 becomes 2. False when memory
    // ran out.
    bool appendRange(double low, double high, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a, int kind, const COruUString& label) {
        OruRasterColorEntry* e = append();
        if (!e)
            return false;
        e->exact = 0;
        e->kind = (kind < ORU_CMAP_BOTH || kind > ORU_CMAP_NONE) ? ORU_CMAP_LOWER : kind;
        e->low = low;
        e->high = high;
        setColour(*e, r, g, b, a, label);
        return true;
    }

    // A null label keeps "Out of range".
    void setOther(unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                  const COruUString* label) {
        m_other[0] = r;
        m_other[1] = g;
        m_other[2] = b;
        m_other[3] = a;
        if (label)
            m_otherLabel = *label;
        else
            m_otherLabel = "Out of range";
    }
    void getOther(unsigned char& r, unsigned char& g, unsigned char& b, unsigned char& a,
                  COruUString& label) const {
        r = m_other[0];
        g = m_other[1];
        b = m_other[2];
        a = m_other[3];
        label = m_otherLabel;
    }

    // Entry `index` in value order, or null outside 0 .. count - 1.
    const OruRasterColorEntry* getEntry(long index) {
        if (index < 0 || index >= m_nCount)
            return nullptr;
        sort();
        return m_ppEntries[index];
    }
    // Gives entry `index` in value order a new label; false outside
    // 0 .. count - 1.
    bool setLabel(long index, const COruUString& label) {
        if (index < 0 || index >= m_nCount)
            return false;
        sort();
        m_ppEntries[index]->label = label;
        return true;
    }

    // The colour of `value`; the result is its alpha. On an empty table: the
    // other colour.
    unsigned char getColor(double value, unsigned char& r, unsigned char& g, unsigned char& b,
                           unsigned char& a) {
        const OruRasterColorEntry* e = find(value);
        if (e) {
            r = e->red;
            g = e->green;
            b = e->blue;
            a = e->alpha;
        } else {
            r = m_other[0];
            g = m_other[1];
            b = m_other[2];
            a = m_other[3];
        }
        return a;
    }

    // The entry whose colour `value` gets, or null for the other colour.
    const OruRasterColorEntry* find(double value) {
        // A value that is not a number (a float raster's no-data) is in no
        // class: it takes the other colour.
        if (m_nCount == 0 || std::isnan(value))
            return nullptr;
        sort();
        if (below(value, *m_ppEntries[0]) || above(value, *m_ppEntries[m_nCount - 1]))
            return nullptr;
        int32_t lo = 0, hi = m_nCount - 1, mid = hi / 2;
        for (;;) {
            if (hi == lo + 1) {
                if (matches(*m_ppEntries[hi], value))
                    return m_ppEntries[hi];
                if (matches(*m_ppEntries[lo], value))
                    return m_ppEntries[lo];
                return nullptr;
            }
            if (above(value, *m_ppEntries[mid])) {
                lo = mid;
                mid = mid + (hi - mid) / 2;
            } else if (below(value, *m_ppEntries[mid])) {
                hi = mid;
                mid = lo + (mid - lo) / 2;
            } else {
                return m_ppEntries[mid];
            }
        }
    }

    // Low of the first entry and high of the last in value order (0 on an
    // empty table).
    double getMinIndex() {
        if (m_nCount == 0)
            return 0.0;
        sort();
        return m_ppEntries[0]->low;
    }
    double getMaxIndex() {
        if (m_nCount == 0)
            return 0.0;
        sort();
        return m_ppEntries[m_nCount - 1]->high;
    }

    void sort() {
        if (m_bSorted)
            return;
        if (m_nCount > 1)
            std::sort(m_ppEntries, m_ppEntries + m_nCount,
                      [](const OruRasterColorEntry* x, const OruRasterColorEntry* y) {
                          return compare(*x, *y) < 0;
                      });
        m_bSorted = true;
    }

    // The entry order described above: negative, 0 or positive.
    // A value that is not a number sorts after every number, so that the
    // order stays a strict one whatever a request puts into the table.
    static int compare(const OruRasterColorEntry& x, const OruRasterColorEntry& y) {
        if (int c = compareValues(x.low, y.low))
            return c;
        bool xLowOut = lowExcluded(x), yLowOut = lowExcluded(y);
        if (xLowOut != yLowOut)
            return xLowOut ? 1 : -1;
        if (int c = compareValues(x.high, y.high))
            return c;
        bool xHighOut = highExcluded(x), yHighOut = highExcluded(y);
        if (xHighOut != yHighOut)
            return xHighOut ? -1 : 1;
        return 0;
    }
    static bool matches(const OruRasterColorEntry& e, double v) {
        if (e.exact)
            return v == e.low;
        switch (e.kind) {
        case ORU_CMAP_BOTH:
            return e.low <= v && v <= e.high;
        case ORU_CMAP_UPPER:
            return e.low < v && v <= e.high;
        case ORU_CMAP_NONE:
            return e.low < v && v < e.high;
        default:
            return e.low <= v && v < e.high;
        }
    }
    static bool below(double v, const OruRasterColorEntry& e) {
        return lowExcluded(e) ? v <= e.low : v < e.low;
    }
    static bool above(double v, const OruRasterColorEntry& e) {
        if (e.exact)
            return v > e.low;
        return highExcluded(e) ? v >= e.high : v > e.high;
    }

  private:
    static int compareValues(double x, double y) {
        if (x < y)
            return -1;
        if (y < x)
            return 1;
        bool xNan = std::isnan(x), yNan = std::isnan(y);
        if (xNan != yNan)
            return xNan ? 1 : -1;
        return 0;
    }
    static bool lowExcluded(const OruRasterColorEntry& e) {
        return !e.exact && (e.kind == ORU_CMAP_UPPER || e.kind == ORU_CMAP_NONE);
    }
    static bool highExcluded(const OruRasterColorEntry& e) {
        return !e.exact && (e.kind == ORU_CMAP_LOWER || e.kind == ORU_CMAP_NONE);
    }
    static void setColour(OruRasterColorEntry& e, unsigned char r, unsigned char g, unsigned char b,
                          unsigned char a, const COruUString& label) {
        e.red = r;
        e.green = g;
        e.blue = b;
        e.alpha = a;
        e.label = label;
    }
    // A new entry at the end (the capacity doubles when full, 256 the first
    // time), or null when memory ran out.
    OruRasterColorEntry* append() {
        if (m_nCount == m_nCapacity) {
            if (m_nCapacity > INT32_MAX / 2)
                return nullptr;
            if (!reserve(m_nCapacity > 0 ? m_nCapacity * 2 : 256))
                return nullptr;
        }
        auto* e = new OruRasterColorEntry();
        if (!e)
            return nullptr;
        m_ppEntries[m_nCount++] = e;
        m_bSorted = false;
        return e;
    }

    bool m_bSorted = false;
    int32_t m_nCapacity = 0;
    OruRasterColorEntry** m_ppEntries = nullptr;
    int32_t m_nCount = 0;
    COruUString m_otherLabel;
    unsigned char m_other[4] = {0, 0, 0, 255};
};
