#pragma once

#include "zeldb_streams.h"

// The describe of a SQL stream between prepare and execute: the prepared
// select turned into the column definitions the client sees, the columns
// the stream appended for its own use hidden, the row-id column and the
// layer's shape column typed.

#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;
struct _ZE_LayerRecord;
