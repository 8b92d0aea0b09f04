/*
 * Turns an image source into one palette index a pixel and a palette of at most 256 RGBA entries.
 * Indexed sources keep their own palette; 32-bit ones are read as RGBA, given an exact palette if
 * their colours fit, and quantised otherwise. For these the transparent entry is settled last,
 * since it needs both the finished palette and the RGBA pixels. Indexes, palette, entry count and
 * transparent entry are members that the steps fill in turn, so their order matters.
 */
#include "RdPaletteImage.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include <libimagequant.h>

#include "RdImageSource.h"

namespace {

// Red lands in the highest byte and alpha in the lowest: 1, 2, 3, 255 gives 0x010203FF. Colours
// that differ in alpha alone get different keys.
inline uint32_t rdPackRGBA(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Owners of the quantiser's objects.
struct RdLiqAttr {
    liq_attr* p = liq_attr_create();
    ~RdLiqAttr() {
        if (p)
            liq_attr_destroy(p);
    }
};
struct RdLiqImage {
    liq_image* p = nullptr;
    ~RdLiqImage() {
        if (p)
            liq_image_destroy(p);
    }
};
struct RdLiqResult {
    liq_result* p = nullptr;
    ~RdLiqResult() {
        if (p)
            liq_result_destroy(p);
    }
};

} // namespace

// On true, m_transparent is the transparent entry or -1. On false the members may be half filled
// and are not to be used.
bool RdPaletteImage::build(const RdImageSource& source, Purpose purpose) {
    m_width = source.width();
    m_count = 0;
    m_transparent = -1;
    try {
        m_indexes.assign(size_t(source.width()) * size_t(source.height()), 0);
        if (source.isIndexed())
            return buildIndexed(source, purpose);
        std::vector<uint8_t> rgba(size_t(source.width()) * size_t(source.height()) * 4);
        for (int y = 0; y < source.height(); ++y)
            source.rowRGBA(y, rgba.data() + size_t(y) * size_t(source.width()) * 4);
        if (purpose == FOR_GIF) {
            // GIF knows only fully transparent or opaque pixels.
            const uint8_t* hole = source.transColor();
            // Alpha 127 becomes a hole and 128 opaque. Done before colours are counted, so soft
            // edges do not use up entries with their many alpha values.
            for (size_t i = 0; i < rgba.size(); i += 4) {
                if (rgba[i + 3] < 128) {
                    std::memcpy(&rgba[i], hole, 3); // one entry for every hole
                    rgba[i + 3] = 0;
                } else {
                    rgba[i + 3] = 255;
                }
            }
        }
        // The exact attempt may fail midway with indexes and entries already written; the
        // quantiser then writes over them.
        if (!buildExact(rgba, 256) && !buildQuantised(rgba, source.height()))
            return false;
        settleTransparency(rgba, purpose);
        return true;
    } catch (const std::bad_alloc&) {
        m_indexes.clear();
        return false;
    }
}

// Entries keep their positions. Several may equal the transparent colour: if 3 and 7 do,
// m_transparent is 3, and for GIF the pixels of 7 are changed to 3, as only one entry can be
// transparent there.
bool RdPaletteImage::buildIndexed(const RdImageSource& source, Purpose purpose) {
    m_count = source.paletteSize();
    for (int i = 0; i < m_count; ++i) {
        std::memcpy(m_palette + 4 * i, source.paletteEntry(i), 3);
        m_palette[4 * i + 3] = source.isTransparentEntry(i) ? 0 : 255;
        if (m_palette[4 * i + 3] == 0 && m_transparent < 0)
            m_transparent = i;
    }
    std::vector<uint8_t> remap(static_cast<size_t>(m_count));
    for (int i = 0; i < m_count; ++i)
        remap[size_t(i)] =
            uint8_t((purpose == FOR_GIF && m_palette[4 * i + 3] == 0) ? m_transparent : i);
    for (int y = 0; y < source.height(); ++y) {
        uint8_t* out = m_indexes.data() + size_t(y) * size_t(m_width);
        source.rowIndexes(y, out);
        // An index past the palette is treated as 0, which keeps the lookup inside remap.
        for (int x = 0; x < m_width; ++x)
            out[x] = remap[out[x] < m_count ? out[x] : 0];
    }
    return true;
}

// Gives each new colour the next free entry, in order of first appearance. Exactly maxColors
// colours succeed; one more returns false. maxColors may not exceed 256, as an index is one byte.
bool RdPaletteImage::buildExact(const std::vector<uint8_t>& rgba, int maxColors) {
    std::unordered_map<uint32_t, uint8_t> seen;
    seen.reserve(size_t(maxColors) * 2);
    int count = 0;
    uint32_t lastKey = 0;
    uint8_t lastIndex = 0;
    bool haveLast = false;
    for (size_t i = 0, p = 0; p < rgba.size(); ++i, p += 4) {
        const uint32_t key = rdPackRGBA(&rgba[p]);
        // Runs of one colour skip the hash lookup.
        if (haveLast && key == lastKey) {
            m_indexes[i] = lastIndex;
            continue;
        }
        auto it = seen.find(key);
        if (it == seen.end()) {
            if (count == maxColors)
                return false;
            std::memcpy(m_palette + 4 * count, &rgba[p], 4);
            it = seen.emplace(key, uint8_t(count)).first;
            ++count;
        }
        m_indexes[i] = lastIndex = it->second;
        lastKey = key;
        haveLast = true;
    }
    m_count = count > 0 ? count : 1;
    return true;
}

// The three owners are declared in the order attr, image, result, so they are destroyed in
// reverse, result first. The library reads the pixels from rgba without a copy of its own, so rgba
// must stay in place while image lives.
bool RdPaletteImage::buildQuantised(std::vector<uint8_t>& rgba, int height) {
    RdLiqAttr attr;
    if (!attr.p || liq_set_max_colors(attr.p, 256) != LIQ_OK)
        return false;
    liq_set_speed(attr.p, 4);
    RdLiqImage image;
    image.p = liq_image_create_rgba(attr.p, rgba.data(), m_width, height, 0);
    if (!image.p)
        return false;
    RdLiqResult result;
    if (liq_image_quantize(image.p, attr.p, &result.p) != LIQ_OK || !result.p)
        return false;
    liq_set_dithering_level(result.p, 1.0f);
    if (liq_write_remapped_image(result.p, image.p, m_indexes.data(), m_indexes.size()) != LIQ_OK)
        return false;
    const liq_palette* pal = liq_get_palette(result.p);
    if (!pal || pal->count == 0 || pal->count > 256)
        return false;
    m_count = int(pal->count);
    for (int i = 0; i < m_count; ++i) {
        m_palette[4 * i] = pal->entries[i].r;
        m_palette[4 * i + 1] = pal->entries[i].g;
        m_palette[4 * i + 2] = pal->entries[i].b;
        m_palette[4 * i + 3] = pal->entries[i].a;
    }
    return true;
}

// Expects rgba as the palette was built from it: for GIF its alpha is already 0 or 255 alone.
void RdPaletteImage::settleTransparency(const std::vector<uint8_t>& rgba, Purpose purpose) {
    if (purpose != FOR_GIF) {
        for (int i = 0; i < m_count && m_transparent < 0; ++i)
            if (m_palette[4 * i + 3] == 0)
                m_transparent = i;
        return;
    }
    // One fully transparent entry; every pixel that was transparent uses it
    // and every other pixel an opaque entry.
    for (int i = 0; i < m_count; ++i) {
        // The quantiser can return alpha values between 0 and 255, so entries are split at 128
        // like the pixels.
        if (m_palette[4 * i + 3] < 128) {
            if (m_transparent < 0)
                m_transparent = i;
            m_palette[4 * i + 3] = 0;
        } else {
            m_palette[4 * i + 3] = 255;
        }
    }
    bool anyTransparent = false;
    for (size_t p = 3; p < rgba.size(); p += 4)
        if (rgba[p] == 0) {
            anyTransparent = true;
            break;
        }
    // With no hole among the pixels the image is reported as having no transparent entry.
    if (!anyTransparent) {
        m_transparent = -1;
        return;
    }
    if (m_transparent < 0) {
        // The quantiser gave the holes an opaque colour: they need an entry
        // of their own.
        if (m_count < 256) {
            m_transparent = m_count++;
        } else {
            m_transparent = 255; // least of the quantised colours gives way
        }
        std::memset(m_palette + 4 * m_transparent, 0, 4);
    }
    // Holes move to the one transparent entry. An opaque pixel on an entry with alpha 0 moves to
    // the nearest opaque colour; this also catches pixels whose entry 255 was just given up.
    for (size_t i = 0, p = 0; p < rgba.size(); ++i, p += 4) {
        if (rgba[p + 3] == 0)
            m_indexes[i] = uint8_t(m_transparent);
        else if (m_palette[4 * m_indexes[i] + 3] == 0)
            m_indexes[i] = uint8_t(nearestOpaque(&rgba[p]));
    }
}

// Compares squared distances in red, green and blue: from (10, 0, 0) to (13, 4, 0) it is 9 + 16 =
// 25. On a tie the lower index stays.
int RdPaletteImage::nearestOpaque(const uint8_t* rgb) const {
    int best = 0;
    // Negative means no opaque entry has been met yet, so the first one is taken whatever its
    // distance.
    long bestDist = -1;
    for (int i = 0; i < m_count; ++i) {
        const uint8_t* e = m_palette + 4 * i;
        if (e[3] == 0)
            continue;
        const long dr = long(e[0]) - rgb[0], dg = long(e[1]) - rgb[1], db = long(e[2]) - rgb[2];
        const long d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}
