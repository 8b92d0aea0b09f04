#pragma once

#include <cstddef>
#include <cstdint>

// One input of the style-file fuzzer: the bytes up to the first line
// "----" are a geocoding style file (t.stl), the bytes behind it an
// intersection style file (i.stl) that the first may name. Both are loaded
// from a private directory; a loaded style lays out candidate records from
// rows whose values are longer than any field, and writes its service
// information. Answers 0.
int gcStyleFuzzOne(const uint8_t* data, size_t size);
