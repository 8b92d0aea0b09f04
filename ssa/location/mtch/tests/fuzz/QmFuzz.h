/*
 * Splits a fuzz input into its parts and names the scratch directory the fuzzers write them to.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../QmTestUtil.h"

// Cuts fuzz input into parts at lines holding "%%" alone.
inline std::vector<std::string> qmFuzzParts(const uint8_t* data, size_t size, size_t most) {
    std::vector<std::string> parts(1);
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= text.size()) {
        size_t nl = text.find('\n', at);
        std::string line = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // Once `most` parts exist, a further separator is kept as text of the last part. With most
        // = 2, "a\n%%\nb\n%%" gives "a\n" and "b\n%%".
        if (line == "%%" && parts.size() < most) {
            parts.emplace_back();
        } else {
            parts.back() += line;
            if (nl != std::string::npos)
                parts.back() += '\n';
        }
        if (nl == std::string::npos)
            break;
        at = nl + 1;
    }
    return parts;
}

// One scratch directory for the life of the fuzzer.
inline const std::string& qmFuzzDir() {
    return orutest::runDir("qmtest");
}
