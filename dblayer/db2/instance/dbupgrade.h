#pragma once

// The generator upgrade of an instance (global) or of the current user's
// tables: every registered table gets the id generators it needs and does
// not have yet (row ids, feature ids of a layer, raster and band ids of a
// raster column), each starting above the ids in use. What the upgrade
// does is written to the upgrade log, "upgrade.log" in the etc directory
// under ZELHOME (else in the current directory, else the standard error),
// one block from "Upgrading instance" to "Upgrade Finish" per upgrade. One
// upgrade at a time per process: the log is process-wide.

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// 0, -25 for a global upgrade by another user than zel, or the first
// failure that ends it (a registration whose table, layer or raster column
// is missing is reported and passed over).
int DBS_upgrade(_DB_ConnectionRecord* conn, int global);

// The log: opened with its header, one line written and flushed, closed
// with the finish line.
void S_create_upgrade_log(_DB_ConnectionRecord* conn, int global);
void S_close_upgrade_log(_DB_ConnectionRecord* conn);
void S_printf_upgrade(_DB_ConnectionRecord* conn, const char* format, ...);
