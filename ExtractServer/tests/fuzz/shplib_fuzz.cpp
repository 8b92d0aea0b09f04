// libFuzzer harness of the extract service's shapefile and dBASE reader:
// the input is cut into a ".shp", a ".shx" and a ".dbf" (two 16-bit
// little-endian lengths lead the input), written to a private directory and
// read record by record, in order and by number.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "shplib.h"

namespace {

std::string fuzzDir;

// The private directory and its three files go when the process ends.
void fuzzCleanUp() {
    if (fuzzDir.empty())
        return;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        unlink((fuzzDir + "/f" + ext).c_str());
    rmdir(fuzzDir.c_str());
}

std::string& fuzzBase() {
    static std::string base = [] {
        char pattern[] = "/tmp/shplib_fuzz_XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir) {
            fuzzDir = dir;
            std::atexit(fuzzCleanUp);
        }
        return std::string(dir ? dir : "/tmp") + "/f";
    }();
    return base;
}

void fuzzWrite(const std::string& path, const uint8_t* data, size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    size_t shpSize = data[0] | (size_t(data[1]) << 8);
    size_t shxSize = data[2] | (size_t(data[3]) << 8);
    data += 4;
    size -= 4;
    if (shpSize > size)
        shpSize = size;
    if (shxSize > size - shpSize)
        shxSize = size - shpSize;
    const std::string& base = fuzzBase();
    fuzzWrite(base + ".shp", data, shpSize);
    fuzzWrite(base + ".shx", data + shpSize, shxSize);
    fuzzWrite(base + ".dbf", data + shpSize + shxSize, size - shpSize - shxSize);

    ShapeFile h;
    if (ShapeOpen(&h, base.c_str()) == 0) {
        for (int i = 0; i < 10000 && ShapeRead(&h) == 0; ++i) {
        }
        for (int i = 0; i < h.recordCount && i < 1000; ++i)
            ShapeReadByRecno(&h, i);
        ShapeRewind(&h);
        ShapeRead(&h);
    }
    ShapeClose(&h);

    DbFile t;
    if (dbOpen(&t, base.c_str()) == 0) {
        for (int i = 0; i < 10000 && dbRead(&t) == 0; ++i) {
        }
        dbReadByRecno(&t, 0);
        dbReadByRecno(&t, t.recordCount > 0 ? t.recordCount - 1 : 0);
    }
    dbClose(&t);
    return 0;
}
