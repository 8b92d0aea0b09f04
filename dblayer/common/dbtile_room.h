// A stored tile longer than the room its read gives it, refused alike by
// both layers' tile and pixel reads.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct ZE_ERRLOG;

// A stored tile longer than the `room` bytes read of it (its `length`, 0
// when the driver tells only that it was cut): -294 with the lengths in
// `error` and in the error log under `context` (the read that found it),
// rather than the tile handed on cut.
int db_refuse_long_tile(ZE_ERRORW* error, ZE_ERRLOG* log, uint32_t length, int32_t room,
                        const char* context);
