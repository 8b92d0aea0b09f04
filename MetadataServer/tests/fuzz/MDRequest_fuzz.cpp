// libFuzzer harness of what the metadata service reads from requests (see
// MDRequestFuzzTarget.h). Seeds: tests/fuzz/corpus.

#include <cstddef>
#include <cstdint>

#include "MDRequestFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mdFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return mdFuzzOne(data, size);
}
