#pragma once

#include <cstddef>
#include <cstdint>

// A zlib stream of a flat-colour image's PNG rows, made for speed: maps
// repeat a colour along its row and down its column, so matches are looked
// for only at the pixel before and at the pixel above (the same place one
// row back), the longer taken at once (no hash table, no lazy matching).
// Symbols are written as they are found: with `guess` (counts of like
// symbols, as of a sample of the image's rows) in one block with the code
// made from it; else the first block with a code of its own (its symbols
// kept until it ends), and each block after it with the code made from the
// symbols of the block before.
//
// `in` holds n bytes: rows of `line` bytes (the filter byte and the row),
// pixels of `bpp` bytes. The stream goes to out (cap bytes); its length is
// returned, or 0 when it would not fit (the caller then compresses the
// rows some other way).

// How often each literal and length code (0-285) and each distance code
// (0-29) comes in a stream.
struct RdFlatCounts {
    uint32_t litLen[286];
    uint32_t dist[30];
};

size_t rdFlatDeflate(const uint8_t* in, size_t n, size_t bpp, size_t line, uint8_t* out, size_t cap,
                     const RdFlatCounts* guess = nullptr);

// The symbols rdFlatDeflate finds in the bytes, counted, without a stream
// made: about the bytes the stream would take is returned (and the counts
// are the guess for a like image's stream).
size_t rdFlatCount(const uint8_t* in, size_t n, size_t bpp, size_t line, RdFlatCounts& counts);
