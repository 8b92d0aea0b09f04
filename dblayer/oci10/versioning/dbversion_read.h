#pragma once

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

// The owner is upper-cased unless it begins with a double quote (then it is
// bound as given, quotes included); the name is never changed. An owner of
// more than 31 or a name of more than 63 units names no version (-126).
int DB_version_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                           ZE_VERSIONINFO* version);
// Ids start at 1; a smaller id names no version (-126).
int DB_version_get_by_id(_DB_ConnectionRecord* conn, int32_t version_id, ZE_VERSIONINFO* version);
// Scan types 1 start, 2 next, 3 end. The where clause (null: every version)
// may carry its own ORDER BY; without one the database's order holds.
int DB_version_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                    ZE_VERSIONINFO* version);
