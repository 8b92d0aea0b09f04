#pragma once

// The TABLE_REGISTRY row of a registration written through the engine's
// stored procedure zel_update_registr.

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// Updates row-id column (sent only with flag 1), description, flags,
// storage keyword, minimum id (sent only with flag 2) and view name of the
// registration's row; empty texts go as NULL. Committed: 0; the
// procedure's engine code (rolled back, recorded); -51.
int DB_sp_registry_def_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
