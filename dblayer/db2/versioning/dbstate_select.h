// The state selection of a stream (_DB_StateSelect): which state a query or
// an edit reads, its lineage texts and the tables it reads through their
// version filters. The per-connection server fills it (the layout is the
// server's, the same as the Oracle layer's); the DB2 layer reads it.
#pragma once

#include "zeldb_records.h"

#include <cstdint>

#include "zeltypes.h"

struct _ZE_LogFile;
