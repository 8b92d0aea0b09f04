// libFuzzer harness of what the geocoding service decodes from requests (see
// GCRequestFuzzTarget.h). Seeds: tests/fuzz/request-corpus.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "GCRequestFuzzTarget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The test kit's environment, as the test program has it.
    setenv("ORU_TEST_SOURCE_DIR", GCSVC_SOURCE_DIR, 0);
    setenv("GCSVC_RULES", GCSVC_RULES_DIR, 0);
    setenv("KELLINDXB", GCSVC_KELLINDXB, 0);
    setenv("KELLINS_FIXTURES", GCSVC_CENSUS_DIR, 0);
    if (!gcFuzzSetUp())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return gcRequestFuzzOne(data, size);
}
