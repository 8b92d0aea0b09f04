#pragma once

#include <cstddef>
#include <cstdint>

// A zlib stream of a flat-colour image's PNG rows, made for speed: maps
// repeat a colour along its row and down its column, so matches are looked
// for only at the pixel before and at the pixel above (the same place one
// row back), the longer taken at once (no hash table, no lazy matching).
// Blocks of symbols are coded with Huffman codes of their own.
//
// `in` holds n bytes: rows of `line` bytes (the filter byte and the row),
// pixels of `bpp` bytes. The stream goes to out (cap bytes); its length is
// returned, or 0 when it would not fit (the caller then compresses the
// rows some other way).
size_t rdFlatDeflate(const uint8_t* in, size_t n, size_t bpp, size_t line, uint8_t* out,
                     size_t cap);
