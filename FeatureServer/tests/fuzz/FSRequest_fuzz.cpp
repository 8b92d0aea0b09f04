// libFuzzer harness of what the feature service decodes from requests (see
// FsFuzzTarget.h). Seeds: tests/fuzz/corpus.

#include <cstddef>
#include <cstdint>

#include "FsFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fsFuzzSetUp(FSSVC_FIXTURES_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fsFuzzOne(data, size);
}
