// libFuzzer harness of the geocoding and intersection style readers.
#include <cstddef>
#include <cstdint>

#include "GCStyleFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gcStyleFuzzOne(data, size);
}
