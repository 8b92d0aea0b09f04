#pragma once

#include <cstdint>
#include <cstdio>

#include "IOruRasterColorMap.h"
#include "OruRasterColorTable.h"

// A colour map as the engine stores it with a raster: `count` entries of
// 3 (type 1, red, green, blue) or 4 (type 2, with alpha) components, each of
// one byte (data type 0) or two bytes (data type 1), entry after entry.
// `length` is the number of bytes at `data`.
struct ZelColorMapInfo {
    int32_t count = 0;
    const unsigned char* data = nullptr;
    int64_t length = 0;
    int32_t type = 1;
    int32_t dataType = 0;
};

// The engine raster source's colour map: the colour table of an engine
// raster, which the image service may edit (it loads a request's raster
// renderer into it); the changed flag tells the streams that it was edited.
class CZelColorMapImpl : public TOruRefCounted<IOruRasterColorMap>, public COruAllocated {
  public:
    CZelColorMapImpl() = default;
    explicit CZelColorMapImpl(const ZelColorMapInfo* info) { setData(info); }
    ~CZelColorMapImpl() override = default;
    CZelColorMapImpl(const CZelColorMapImpl&) = delete;
    CZelColorMapImpl& operator=(const CZelColorMapImpl&) = delete;

    // Loads an engine colour map (null: no entries): one exact entry per
    // index i with value i, labelled with i in decimal; a two-byte component
    // gives its first byte; three components give alpha 255. Entries whose
    // bytes lie past `length` are not made. The other colour becomes
    // 0, 0, 0, 255 "Out of range". Answers false when memory ran out (the
    // map then holds the entries made so far).
    bool setData(const ZelColorMapInfo* info) {
        m_table.clear();
        if (!info || !info->data || info->count <= 0)
            return true;
        const int components = info->type == 2 ? 4 : 3;
        const int bytes = info->dataType == 1 ? 2 : 1;
        const int64_t entrySize = int64_t(components) * bytes;
        int64_t count = info->count;
        if (info->length < count * entrySize)
            count = info->length > 0 ? info->length / entrySize : 0;
        if (!m_table.reserve(static_cast<int32_t>(count)))
            return false;
        for (int64_t i = 0; i < count; ++i) {
            const unsigned char* p = info->data + i * entrySize;
            unsigned char c[4] = {0, 0, 0, 255};
            for (int k = 0; k < components; ++k)
                c[k] = p[k * bytes];
            char text[24];
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(i));
            if (!m_table.appendExact(double(i), c[0], c[1], c[2], c[3], COruUString(text)))
                return false;
        }
        return true;
    }

    long getLookupCount() override { return m_table.getCount(); }
    int getLookup(long index, double& low, double& high, unsigned char& red, unsigned char& green,
                  unsigned char& blue, unsigned char& alpha, int& kind,
                  COruUString& label) override {
        const OruRasterColorEntry* e = m_table.getEntry(index);
        if (!e)
            return 0;
        low = e->low;
        high = e->high;
        red = e->red;
        green = e->green;
        blue = e->blue;
        alpha = e->alpha;
        kind = e->kind;
        label = e->label;
        return 1;
    }
    void getOther(unsigned char& red, unsigned char& green, unsigned char& blue,
                  unsigned char& alpha, COruUString& label) override {
        m_table.getOther(red, green, blue, alpha, label);
    }
    int canChange() override { return 1; }
    // Leaves the changed flag as it was.
    void clear() override { m_table.clear(); }
    int addExact(double value, unsigned char red, unsigned char green, unsigned char blue,
                 unsigned char alpha, COruUString& label) override {
        if (m_table.matchesAny(value))
            return 0;
        if (!m_table.appendExact(value, red, green, blue, alpha, label))
            return 0;
        m_bChanged = true;
        return 1;
    }
    int addRange(double low, double high, unsigned char red, unsigned char green,
                 unsigned char blue, unsigned char alpha, int kind, COruUString& label) override {
        if (!m_table.appendRange(low, high, red, green, blue, alpha, kind, label))
            return 0;
        m_bChanged = true;
        return 1;
    }
    int setOther(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                 COruUString& label) override {
        m_table.setOther(red, green, blue, alpha, &label);
        m_bChanged = true;
        return 1;
    }

    // The colour of `value`; the result is its alpha.
    unsigned char getColor(double value, unsigned char& red, unsigned char& green,
                           unsigned char& blue, unsigned char& alpha) {
        return m_table.getColor(value, red, green, blue, alpha);
    }
    double getMinIndex() { return m_table.getMinIndex(); }
    double getMaxIndex() { return m_table.getMaxIndex(); }
    // Whether the map was edited after it was made.
    bool isChanged() const { return m_bChanged; }
    // Entry `index` in value order (null outside 0 .. count - 1) and a new
    // label for it; the label leaves the changed flag as it was.
    const OruRasterColorEntry* getEntry(long index) { return m_table.getEntry(index); }
    bool setLabel(long index, const COruUString& label) { return m_table.setLabel(index, label); }

  private:
    OruRasterColorTable m_table;
    bool m_bChanged = false;
};
