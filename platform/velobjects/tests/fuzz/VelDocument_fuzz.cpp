// libFuzzer harness of the map document reader.

#include "VelDocumentFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velFuzzDocument(data, size);
    return 0;
}
