// libFuzzer harness of what the extract service decodes from requests (see
// ExRequestFuzzTarget.h). Seeds: tests/fuzz/corpus.

#include <cstddef>
#include <cstdint>

#include "ExRequestFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    exFuzzSetUp(EXSVC_FIXTURES_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return exFuzzOne(data, size);
}
