#pragma once

#include "zeldb_versioning.h"

// Reads of the VERSIONS table: one version by owner and name, one by id, and
// the scan of the versions that match a where clause. Writes go through the
// stored package (the version definition writes).
//
// Results: 0, -126 "Version not found", -37 when VERSIONS is missing (the
// single reads; the scan gives -51), -51 for another DBMS error (recorded as
// the connection's extended error), -12 without memory, and for the scan -4
// after the last row and -14 when no scan is open.

#include <cstdint>

#include "zelrecdefs.h"

struct _DB_ConnectionRecord;

enum { DB_VERSION_NOT_FOUND = -126 };
