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

// The queried table (its index in the construct's tables) each described
// column of the stream comes from, -1 where its place does not tell:
// worked out from the select items once a description (stars give their
// tables' columns in order, checked by name against each table's own
// description) and kept with it; null without a description or memory.
const int32_t* db_describe_column_tables(_DB_StreamRecord* s);
