/*
 * Supplies the tests with files: it locates fixtures and shared data through environment
 * variables, makes throwaway directories and handles whole files as byte vectors. writeShapefile
 * builds the .shp and .shx images in memory with the put functions, then saves both through
 * writeFile. The put functions overwrite bytes in place and do not grow the vector, so it must be
 * sized first.
 */
#include "shptesthelp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace shptest {

std::string fixture(const std::string& name) {
    const char* src = std::getenv("ORU_TEST_SOURCE_DIR");
    std::string dir = src ? std::string(src) + "/tests/fixtures" : std::string("fixtures");
    return dir + "/" + name;
}

std::string sharedData(const std::string& relative) {
    const char* root = std::getenv("ORU_SHARED_DATA");
    // An unset variable and an unreadable file both give the empty string, so a test needs only
    // one check before it skips.
    if (!root)
        return "";
    std::string p = std::string(root) + "/" + relative;
    return ::access(p.c_str(), R_OK) == 0 ? p : "";
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/kellshp_test_XXXXXX";
    // mkdtemp replaces the X's inside tmpl, so the array must be writable and m_path can be filled
    // only afterwards.
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp");
    m_path = tmpl;
}

TempDir::~TempDir() {
    // Write permission is restored first, because rm cannot empty a directory that a test left
    // read-only.
    std::string cmd = "chmod -R u+w '" + m_path + "' && rm -rf '" + m_path + "'";
    if (std::system(cmd.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", m_path.c_str());
}

std::vector<unsigned char> readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty vector, so copyFile then writes an empty
    // file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void copyFile(const std::string& from, const std::string& to) {
    writeFile(to, readFile(from));
}

void putBE32(std::vector<unsigned char>& b, size_t at, int32_t v) {
    uint32_t u = uint32_t(v);
    b[at] = u >> 24;
    b[at + 1] = u >> 16;
    b[at + 2] = u >> 8;
    b[at + 3] = u;
}

void putLE32(std::vector<unsigned char>& b, size_t at, int32_t v) {
    uint32_t u = uint32_t(v);
    b[at] = u;
    b[at + 1] = u >> 8;
    b[at + 2] = u >> 16;
    b[at + 3] = u >> 24;
}

void putLE64f(std::vector<unsigned char>& b, size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
        b[at + size_t(i)] = static_cast<unsigned char>(u >> (8 * i));
}

void writeShapefile(const std::string& base, int32_t shapeType,
                    const std::vector<Record>& records) {
    std::vector<unsigned char> shp(100, 0), shx(100, 0);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (size_t r = 0; r < records.size(); ++r) {
        const Record& rec = records[r];
        size_t npts = rec.xy.size() / 2;
        std::vector<unsigned char> c;
        if (rec.type == 0) {
            c.assign(4, 0);
        } else if (rec.type == 1) {
            c.assign(20, 0);
            putLE64f(c, 4, rec.xy[0]);
            putLE64f(c, 12, rec.xy[1]);
        } else {
            // The fixed part takes 44 bytes, each part 4 and each point 16: one part with five
            // points gives 44 + 4 + 80 = 128 bytes, with the points starting at byte 48.
            c.assign(44 + 4 * rec.parts.size() + 16 * npts, 0);
            putLE32(c, 36, int32_t(rec.parts.size()));
            putLE32(c, 40, int32_t(npts));
            for (size_t i = 0; i < rec.parts.size(); ++i)
                putLE32(c, 44 + 4 * i, rec.parts[i]);
            for (size_t i = 0; i < rec.xy.size(); ++i)
                putLE64f(c, 44 + 4 * rec.parts.size() + 8 * i, rec.xy[i]);
        }
        putLE32(c, 0, rec.type);
        for (size_t i = 0; i + 1 < rec.xy.size(); i += 2) {
            double x = rec.xy[i], y = rec.xy[i + 1];
            // The box starts from the first point, not from zero, or points (5,5) and (7,9) would
            // give a box reaching back to the origin. Without points it stays all zero.
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        size_t off = shp.size();
        shp.resize(off + 8 + c.size());
        putBE32(shp, off, int32_t(r + 1));
        putBE32(shp, off + 4, int32_t(c.size() / 2));
        std::memcpy(&shp[off + 8], c.data(), c.size());
        size_t xo = shx.size();
        shx.resize(xo + 8);
        // Offsets and lengths count 16-bit words: a first point record starts at byte 100 with 20
        // content bytes, so its entry is 50 and 10; the next record starts at byte 128, entry 64.
        putBE32(shx, xo, int32_t(off / 2));
        putBE32(shx, xo + 4, int32_t(c.size() / 2));
    }
    // The headers come last because they hold the final file length and the box of all points.
    for (auto* f : {&shp, &shx}) {
        putBE32(*f, 0, 9994);
        putBE32(*f, 24, int32_t(f->size() / 2));
        putLE32(*f, 28, 1000);
        putLE32(*f, 32, shapeType);
        putLE64f(*f, 36, minX);
        putLE64f(*f, 44, minY);
        putLE64f(*f, 52, maxX);
        putLE64f(*f, 60, maxY);
    }
    writeFile(base + ".shp", shp);
    writeFile(base + ".shx", shx);
}

} // namespace shptest
