// A hostile export file: the input's first byte says whether it is read as
// a single file or as the first volume of a set (a second volume is made
// of the input's tail), the rest is the file. The header and the records
// must be refused with a code, never crash, hang or take room the file
// does not hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ZlxReadAll.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    char dir[] = "/tmp/zlxfuzz.XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 0;
    bool set = (data[0] & 1) != 0;
    std::string base = std::string(dir) + "/f";
    std::string first = set ? base + ".000" : base;
    size_t body = size - 1;
    size_t cut = set ? body / 2 : body;
    if (FILE* f = std::fopen(first.c_str(), "wb")) {
        std::fwrite(data + 1, 1, cut, f);
        std::fclose(f);
    }
    if (set)
        if (FILE* f = std::fopen((base + ".001").c_str(), "wb")) {
            std::fwrite(data + 1 + cut, 1, body - cut, f);
            std::fclose(f);
        }
    zlxReadAll(first.c_str(), 0, 64);
    std::remove(first.c_str());
    if (set)
        std::remove((base + ".001").c_str());
    rmdir(dir);
    return 0;
}
