#pragma once

// The placed-label record: handed to the placed-label callback and kept in
// the engine's result files.

#include <cstddef>
#include <cstdint>
#include <unicode/umachine.h>

#include "LE_Point.h"

// One baseline segment: the text runs from start to end (map coordinates).
struct LabelSegment {
    LE_Point start;
    LE_Point end;
};

// In memory a record has room for max(1, segmentCount) segments, the first
// one at segment0; segments() reaches all of them.
struct LabelPlace {
    double offsets[2];   // distance pair of the label's shape record
    double candidate[3]; // the chosen strip's cost, offset and length measures
    void* user;          // the caller's pointer given with the shape
    const UChar* text;   // NUL-terminated, in the engine's name pool
    int32_t theme;       // theme index
    int32_t status;      // 0 placed, 1 unplaced, or a negative error code
    int32_t segmentCount;
    int32_t reserved;
    LabelSegment segment0;

    LabelSegment* segments() {
        return reinterpret_cast<LabelSegment*>(reinterpret_cast<char*>(this) +
                                               offsetof(LabelPlace, segment0));
    }
    const LabelSegment* segments() const {
        return reinterpret_cast<const LabelSegment*>(reinterpret_cast<const char*>(this) +
                                                     offsetof(LabelPlace, segment0));
    }
    // Bytes of a record in memory with room for n segments.
    static size_t memorySize(int32_t n) {
        return sizeof(LabelPlace) + (n > 1 ? static_cast<size_t>(n - 1) * sizeof(LabelSegment) : 0);
    }
};

// A record in a result file, little-endian, no gaps: offsets (2 doubles),
// candidate (3 doubles), user (64 bits), text (64 bits), theme, status,
// segmentCount (int32 each), then max(1, segmentCount) segments of 4 doubles.
enum {
    LabelPlaceFileHeader = 68,
    LabelPlaceFileSegment = 32,
    LabelPlaceFileBase = LabelPlaceFileHeader + LabelPlaceFileSegment, // 100 bytes
};
