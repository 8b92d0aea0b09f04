// The PNG reader over files written by the renderer library's writer, and
// over broken and hostile files.

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include "OruAllocHook.h"
#include "OruImageWriters.h"
#include "kellispng.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {

// 6 x 4: pixel (x, y) has red 10 x, green 10 y; the right column is white
// (the transparent colour when one is asked for).
std::vector<uint8_t> gridPixels() {
    std::vector<uint8_t> px(6 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = &px[(size_t(y) * 6 + x) * 4];
            // Outside the right column red stays at or below 40, so no other pixel is white and a
            // transparent white affects column 5 alone.
            p[0] = x == 5 ? 255 : uint8_t(10 * x);
            p[1] = x == 5 ? 255 : uint8_t(10 * y);
            p[2] = x == 5 ? 255 : 100;
            p[3] = 255;
        }
    return px;
}

// Runs the grid through PngRenderer and returns the file's bytes; bits is the depth asked of the
// writer, while the pixels handed over are 32-bit either way.
std::string pngOf(int bits, bool transparent) {
    std::vector<uint8_t> px = gridPixels();
    PngRenderer w(px.data(), 6, 4, 32, transparent ? 1 : 0, 0xFFFFFF, nullptr, bits);
    std::ostringstream out;
    out << w;
    return out.str();
}

// Holds the bytes in a temporary file opened as an OruFile for the stream functions; the
// destructor closes it, then removes it.
class PngFile {
  public:
    explicit PngFile(const std::string& bytes) {
        char tmpl[] = "/tmp/kellispng-XXXXXX";
        const int fd = mkstemp(tmpl);
        m_path = tmpl;
        if (fd >= 0) {
            EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
            close(fd);
        }
        m_file = veloru_fopen(m_path.c_str(), "rb");
    }
    ~PngFile() {
        if (m_file)
            veloru_fclose(m_file);
        std::remove(m_path.c_str());
    }
    OruFile* get() { return m_file; }

  private:
    std::string m_path;
    OruFile* m_file = nullptr;
};

} // namespace

TEST(KellisPngTest, InfoThenWholeImage) {
    PngFile f(pngOf(24, true));
    int w = 0, h = 0, depth = 0, type = -1;
    ASSERT_EQ(retrievePNGinfo(f.get(), &w, &h, &depth, &type), 1);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(depth, 8);
    // The transparent colour turns the 24-bit request into an RGBA file; the depth is 8 because
    // PNG counts bits per channel.
    EXPECT_EQ(type, PNG_COLOR_TYPE_RGB_ALPHA);
    unsigned char* px = nullptr;
    // The info call has already read this file to its end, so this second read works only because
    // the reader seeks back to the start.
    ASSERT_EQ(retrievePNGdata(f.get(), &px, 0, 0, w, h), 1);
    ASSERT_NE(px, nullptr);
    const uint8_t* p = px + (2 * 6 + 3) * 4; // (3, 2)
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 100);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(px[(0 * 6 + 5) * 4 + 3], 0); // transparent colour
    oruDelete(px);
}

TEST(KellisPngTest, WindowsInsideTheImageOnly) {
    PngFile f(pngOf(8, false));
    unsigned char* px = nullptr;
    // Rows in the result are 3 pixels apart, the window's width, so image pixel (4, 2) is found at
    // index 1 * 3 + 2 = 5, byte 20.
    ASSERT_EQ(retrievePNGdata(f.get(), &px, 2, 1, 3, 2), 1);
    EXPECT_EQ(px[0], 20); // (2, 1)
    EXPECT_EQ(px[1], 10);
    EXPECT_EQ(px[(1 * 3 + 2) * 4], 40); // (4, 2)
    EXPECT_EQ(px[(1 * 3 + 2) * 4 + 1], 20);
    oruDelete(px);
    // In turn: a negative start, a width one past the edge, a window from x = 5 that would need
    // column 6, and an empty width.
    struct {
        int x, y, w, h;
    } outside[] = {{-1, 0, 2, 2}, {0, 0, 7, 4}, {5, 3, 2, 1}, {0, 0, 0, 4}};
    for (const auto& o : outside) {
        // A non-null start value shows that the failing call itself clears the pointer.
        px = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(retrievePNGdata(f.get(), &px, o.x, o.y, o.w, o.h), 0);
        EXPECT_EQ(px, nullptr);
    }
}

TEST(KellisPngTest, BrokenAndHostileFilesAreRefused) {
    const std::string whole = pngOf(24, false);
    int w = 0, h = 0;
    unsigned char* px = nullptr;
    // Cut inside the pixels: the header reads, the pixels do not.
    const std::string cut = whole.substr(0, whole.size() - 20);
    EXPECT_EQ(retrievePNGinfoFromMemory(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(),
                                        &w, &h, nullptr, nullptr),
              1);
    EXPECT_EQ(retrievePNGdataFromMemory(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(),
                                        &px, 0, 0, 6, 4),
              0);
    EXPECT_EQ(px, nullptr);
    // Not a PNG.
    const std::string junk = "GIF89a and more bytes";
    EXPECT_EQ(retrievePNGinfoFromMemory(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(),
                                        &w, &h, nullptr, nullptr),
              0);
    // A header that claims 20000 x 20000 pixels (with a good checksum).
    std::string big = whole.substr(0, 33);
    // 20000 is 0x4E20, stored big-endian in the width at offset 16 and the height at offset 20.
    const uint8_t side[4] = {0, 0, 0x4E, 0x20};
    std::memcpy(&big[16], side, 4);
    std::memcpy(&big[20], side, 4);
    // The checksum covers the 4-byte chunk type and 13 data bytes from offset 12 and is stored at
    // offset 29. Recomputing it lets the header pass libpng, so the 16384 side limit is what
    // refuses the image.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(big.data() + 12), 17);
    for (int i = 0; i < 4; ++i)
        big[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    big += whole.substr(33);
    EXPECT_EQ(retrievePNGinfoFromMemory(reinterpret_cast<const uint8_t*>(big.data()), big.size(),
                                        &w, &h, nullptr, nullptr),
              0);
    EXPECT_EQ(retrievePNGinfo(nullptr, &w, &h, nullptr, nullptr), 0);
    EXPECT_EQ(retrievePNGdata(nullptr, &px, 0, 0, 1, 1), 0);
}

TEST(KellisPngTest, ExhaustedMemoryIsACleanFailure) {
    const std::string whole = pngOf(24, true);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(whole.data());
    // Fails the nth allocation, with n rising until a run ends before reaching it. That run has to
    // succeed; each earlier one has to return 0 and leave the pointer null.
    for (long n = 1;; ++n) {
        unsigned char* px = nullptr;
        int ok = 0;
        bool fired = false;
        {
            // The hook lives only in this block, so the expectations below run without it.
            COruAllocFailure fail(n);
            ok = retrievePNGdataFromMemory(bytes, whole.size(), &px, 0, 0, 6, 4);
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(ok, 1);
            oruDelete(px);
            break;
        }
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(px, nullptr);
    }
}
