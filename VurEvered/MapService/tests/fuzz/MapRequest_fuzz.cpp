// libFuzzer harness of what the image service decodes from requests (see
// MapRequestFuzzTarget.h). Seeds: tests/fuzz/corpus.

#include <cstddef>
#include <cstdint>

#include "MapRequestFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mapFuzzSetUp(MAPSVC_SOURCE_DIR, MAPSVC_LEGEND_LIBRARY);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return mapFuzzOne(data, size);
}
