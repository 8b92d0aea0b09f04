// The id an automatic log keeps for a value of a logged column: both layers
// log the whole numbers of a row's id or key column alike.
#pragma once

#include "zeltypes.h"

// A value of the engine's column type as a log id: a positive 32-bit whole
// number (fractions cut off), else 0 (other types, values out of range,
// NaN). value points at the value in its native form.
LONG db_log_value_id(LONG zel_type, const void* value);
