#pragma once

// Helpers shared by the graphics tests: a scene of a graphic and a 32-bit
// buffer, pixel probes, PNG dumps for looking at results, temporary
// directories and hand-made font files.

#include <cairo.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "GIBrush.h"
#include "GIBuffer.h"
#include "GIFont.h"
#include "GIGraphic.h"
#include "GIPen.h"
#include "OruObjectImpl.h"

namespace gltest {

const char* const kDejaVuDir = "/usr/share/fonts/truetype/dejavu";

inline bool fileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

inline std::string dejavu(const char* name) {
    return std::string(kDejaVuDir) + "/" + name;
}

// A graphic drawing into a w x h 32-bit buffer erased to opaque white.
struct Scene {
    TOruRef<GIGraphic> g;
    TOruRef<GIBuffer> buffer;
    TOruRef<GIPen> pen;
    TOruRef<GIBrush> brush;

    Scene(int w, int h, int depth = 32) {
        g.reset(CreateGraphic());
        buffer.reset(g->createBuffer(w, h, depth));
        g->setBuffer(buffer.get());
        GColor white(255, 255, 255);
        g->Erase(white);
        if (depth == 32)
            opaque();
    }
    ~Scene() {
        // The pen and brush go before the buffer, the buffer before the graphic.
        pen.reset();
        brush.reset();
        buffer.reset();
    }
    // Every pixel's alpha to 255 (Erase leaves alpha 0).
    void opaque() {
        unsigned char* p = buffer->getPixels();
        for (int i = 0; i < buffer->getSize(); i += 4)
            p[i + 3] = 255;
    }
    GIPen* usePen(EPenType type, GColor c, int width, int dash = 10, bool aa = false) {
        if (!pen)
            pen.reset(g->createPen());
        pen->setType(type, c, width, aa, dash);
        g->setPen(pen.get());
        return pen.get();
    }
    GIBrush* useSolid(GColor c, bool aa = false) {
        if (!brush)
            brush.reset(g->createBrush());
        brush->setSolid(c, aa);
        g->setBrush(brush.get());
        return brush.get();
    }
    // Device pixel (x from the left, y from the top): r, g, b, a.
    const unsigned char* px(int x, int y) const {
        return buffer->getPixels() + size_t(y) * buffer->getBytesPerRow() + size_t(x) * 4;
    }
    bool is(int x, int y, unsigned char r, unsigned char gr, unsigned char b) const {
        const unsigned char* p = px(x, y);
        return p[0] == r && p[1] == gr && p[2] == b;
    }
    bool isWhite(int x, int y) const { return is(x, y, 255, 255, 255); }
    int count(const std::function<bool(const unsigned char*)>& pred) const {
        int n = 0;
        for (int y = 0; y < buffer->getHeight(); ++y)
            for (int x = 0; x < buffer->getWidth(); ++x)
                n += pred(px(x, y)) ? 1 : 0;
        return n;
    }
    int countNonWhite() const {
        return count(
            [](const unsigned char* p) { return p[0] != 255 || p[1] != 255 || p[2] != 255; });
    }
    // Bounding box of non-white pixels: x0, y0, x1, y1 (inclusive); false when none.
    bool inkBox(int& x0, int& y0, int& x1, int& y1) const {
        x0 = y0 = 1 << 30;
        x1 = y1 = -1;
        for (int y = 0; y < buffer->getHeight(); ++y)
            for (int x = 0; x < buffer->getWidth(); ++x)
                if (!isWhite(x, y)) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        return x1 >= 0;
    }
    // The row of pixels as a string: '#' for non-white, '.' for white.
    std::string row(int y, int x0, int x1) const {
        std::string s;
        for (int x = x0; x < x1; ++x)
            s += isWhite(x, y) ? '.' : '#';
        return s;
    }
    std::string column(int x, int y0, int y1) const {
        std::string s;
        for (int y = y0; y < y1; ++y)
            s += isWhite(x, y) ? '.' : '#';
        return s;
    }
    // Writes the buffer as a PNG (to look at a result by eye).
    void savePng(const std::string& path) const {
        const int w = buffer->getWidth(), h = buffer->getHeight();
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        unsigned char* d = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = px(x, y);
                uint32_t v = (uint32_t(p[3]) << 24) | (uint32_t(p[0] * p[3] / 255) << 16) |
                             (uint32_t(p[1] * p[3] / 255) << 8) | uint32_t(p[2] * p[3] / 255);
                std::memcpy(d + size_t(y) * stride + 4 * x, &v, 4);
            }
        cairo_surface_mark_dirty(s);
        cairo_surface_write_to_png(s, path.c_str());
        cairo_surface_destroy(s);
    }
};

// Runs of equal characters: "##..#" -> {2, 2, 1}.
inline std::vector<int> runs(const std::string& s) {
    std::vector<int> r;
    for (size_t i = 0; i < s.size();) {
        size_t j = i;
        while (j < s.size() && s[j] == s[i])
            ++j;
        r.push_back(int(j - i));
        i = j;
    }
    return r;
}

// A temporary directory removed (with its files) at the end of the scope.
struct TempDir {
    std::string path;
    TempDir() {
        char tmpl[] = "/tmp/kellgl_test_XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        if (DIR* d = opendir(path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    unlink((path + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(path.c_str());
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void put16(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
inline void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
inline uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           b[at + 3];
}

// One record of a hand-made name table.
struct NameRec {
    int platform, encoding, language, nameId;
    std::u16string text; // Microsoft: as UTF-16; Macintosh: low bytes
};

inline std::vector<uint8_t> nameTable(const std::vector<NameRec>& recs) {
    std::vector<uint8_t> strings, t;
    put16(t, 0);
    put16(t, unsigned(recs.size()));
    put16(t, unsigned(6 + 12 * recs.size()));
    for (const NameRec& r : recs) {
        std::vector<uint8_t> bytes;
        for (char16_t c : r.text) {
            if (r.platform == 3)
                put16(bytes, c);
            else
                bytes.push_back(uint8_t(c));
        }
        put16(t, unsigned(r.platform));
        put16(t, unsigned(r.encoding));
        put16(t, unsigned(r.language));
        put16(t, unsigned(r.nameId));
        put16(t, unsigned(bytes.size()));
        put16(t, unsigned(strings.size()));
        strings.insert(strings.end(), bytes.begin(), bytes.end());
    }
    t.insert(t.end(), strings.begin(), strings.end());
    return t;
}

// An sfnt holding only the given tables (enough for the name lookups).
inline std::vector<uint8_t> sfnt(const std::map<std::string, std::vector<uint8_t>>& tables) {
    std::vector<uint8_t> f;
    put32(f, 0x00010000);
    put16(f, unsigned(tables.size()));
    put16(f, 0);
    put16(f, 0);
    put16(f, 0);
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    std::vector<uint8_t> body;
    for (const auto& kv : tables) {
        for (char c : kv.first)
            f.push_back(uint8_t(c));
        put32(f, 0);
        put32(f, offset + uint32_t(body.size()));
        put32(f, uint32_t(kv.second.size()));
        body.insert(body.end(), kv.second.begin(), kv.second.end());
        while (body.size() % 4)
            body.push_back(0);
    }
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// A TrueType collection wrapping whole fonts: each font's table offsets are
// moved by where the font lands in the collection.
inline std::vector<uint8_t> ttc(const std::vector<std::vector<uint8_t>>& fonts,
                                const char* tag = "ttcf") {
    std::vector<uint8_t> c;
    for (int i = 0; i < 4; ++i)
        c.push_back(uint8_t(tag[i]));
    put32(c, 0x00010000);
    put32(c, uint32_t(fonts.size()));
    uint32_t at = uint32_t(12 + 4 * fonts.size());
    std::vector<uint32_t> starts;
    for (const auto& f : fonts) {
        starts.push_back(at);
        at += uint32_t((f.size() + 3) & ~size_t(3));
    }
    for (uint32_t s : starts)
        put32(c, s);
    for (size_t i = 0; i < fonts.size(); ++i) {
        std::vector<uint8_t> f = fonts[i];
        const unsigned n = (unsigned(f[4]) << 8) | f[5];
        for (unsigned k = 0; k < n; ++k) {
            const size_t rec = 12 + 16 * size_t(k) + 8;
            const uint32_t off = get32(f, rec) + starts[i];
            f[rec] = uint8_t(off >> 24);
            f[rec + 1] = uint8_t(off >> 16);
            f[rec + 2] = uint8_t(off >> 8);
            f[rec + 3] = uint8_t(off);
        }
        c.insert(c.end(), f.begin(), f.end());
        while (c.size() % 4)
            c.push_back(0);
    }
    return c;
}

} // namespace gltest
