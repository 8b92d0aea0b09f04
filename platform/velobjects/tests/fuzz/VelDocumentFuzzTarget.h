#pragma once

#include <cstddef>
#include <cstdint>

// Reads the bytes as a map document (through a file, with no host: no
// workspace connects); answers whether it was read.
bool velFuzzDocument(const uint8_t* data, size_t size);
