// Records of the engine's public interface that the client core reads,
// copies and checks: SQL constructs, column and index definitions, envelopes
// and the column bind record of a stream.
#pragma once

#include "zeltypes.h"

// The records that also cross the message channel live with the channel
// (zelwire.h). The column and index definitions, the column type codes and
// the row-id kinds are public (zel_schema.h).
#include "zel_schema.h"
#include "zelwire.h"

// An envelope in the 64-bit system units of a coordinate reference.
struct ZE_SYSTEM_ENVELOPE {
    ZE_INT64 minx;
    ZE_INT64 miny;
    ZE_INT64 maxx;
    ZE_INT64 maxy;
};

// The bind record of one column of a stream: state (0 nothing, 1 set or
// taken, 2 bound to the caller's variable), the caller's variable and null
// indicator, and whether it was bound through a narrow entry.
struct ZES_COLUMN_BIND {
    LONG state;
    void* data;
    SHORT* indicator;
    BOOL narrow;
};

// Shape-type mask bits of a layer.
enum {
    ZE_MASK_NIL = 0x1,
    ZE_MASK_POINT = 0x2,
    ZE_MASK_LINE = 0x4,
    ZE_MASK_SIMPLE_LINE = 0x8,
    ZE_MASK_AREA = 0x10,
    ZE_MASK_3D = 0x10000,
    ZE_MASK_MULTIPART = 0x40000,
    ZE_MASK_MEASURED = 0x80000,
    ZE_MASK_ANNOTATION = 0x200000,
    ZE_MASK_CAD = 0x400000,
};
