#include <cstddef>
#include <cstdint>
#include <string>

#include "CharStr.h"
#include "XmlStr.h"

// Any bytes as narrow text, and the same bytes taken as 16-bit units.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string narrow(reinterpret_cast<const char*>(data), size);
    XmlStr wide(narrow.c_str());
    CharStr back(wide);
    if (back.length() != wide.length())
        __builtin_trap();

    std::u16string units(size / 2, 0);
    for (size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    CharStr c(units.c_str());
    (void)c.length();
    return 0;
}
