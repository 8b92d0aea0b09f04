#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kellenv.h"
#include "kellstreamio.h"
#include "oru_test_tempdir.h"

// The bytes of a world file as the image directory reads one beside an
// image: never a crash, and six numbers or none.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = orutest::runDir("kellsid_worldfile_fuzz.") + "/image.tfw";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    OruFile* stream = veloru_fopen(path.c_str(), "r");
    if (!stream)
        return 0;
    double values[6];
    const int read = veloru_read_world_file(stream, values);
    veloru_fclose(stream);
    if (read != 0 && read != 6)
        __builtin_trap();
    return 0;
}
