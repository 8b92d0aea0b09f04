// libFuzzer harness: any bytes given to the Base64 decoder decode without a
// fault, and what comes out survives an encode/decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "Base64Decoder.h"
#include "Base64Encoder.h"

namespace {

std::string decode(const unsigned char* data, size_t size) {
    std::ostringstream out;
    {
        Base64Decoder dec(out);
        // Feed in two pieces so that a group split across calls is exercised.
        const size_t half = size / 2;
        dec.Put(data, static_cast<unsigned int>(half));
        for (size_t i = half; i < size; ++i)
            dec.Put(data[i]);
        dec.InputFinished();
    }
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = decode(data, size);
    // Four characters give at most three bytes.
    if (bytes.size() > (size / 4) * 3 + 2)
        std::abort();

    std::ostringstream text;
    {
        Base64Encoder enc(&text, size & 1);
        enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<unsigned int>(bytes.size()));
    }
    const std::string encoded = text.str();
    if (decode(reinterpret_cast<const unsigned char*>(encoded.data()), encoded.size()) != bytes)
        std::abort();
    return 0;
}
