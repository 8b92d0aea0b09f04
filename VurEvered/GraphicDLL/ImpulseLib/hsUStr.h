#pragma once

#include <unicode/umachine.h>

// UTF-16 helpers of the font code (zero-terminated texts).

// The last position of `c` in `s`, searched from the terminator back to the
// second unit (the first unit is never returned); null when absent.
const UChar* hs_strrchr(const UChar* s, UChar c);
// Compares lower-cased units until they differ or `a` ends; the difference
// of the last pair.
int hs_stricmp(const UChar* a, const UChar* b);
// Length of a zero-terminated text.
int hs_strlen(const UChar* s);
// Copies at most `units` - 1 units and terminates; returns the length copied.
int hs_strlcpy(UChar* dst, const UChar* src, int units);
