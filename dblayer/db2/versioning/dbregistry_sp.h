#pragma once

#include <cstdint>

#include "zeltypes.h"

// The TABLE_REGISTRY rows of registrations written through the engine's
// stored procedures zel_insert_registr, zel_update_registr,
// zel_rename_registr and zel_delete_registr. A procedure's msgCode from
// -20998 to -20001 is the engine code msgCode + 20000 (DBMS code 0); any
// other non-zero msgCode is -51 with msgCode as the DBMS code.

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// Updates row-id column (sent only with flag 1), description, flags,
// storage keyword, minimum id (sent only with flag 2) and view name of the
// registration's row; empty texts go as NULL. Committed: 0; the
// procedure's engine code (rolled back, recorded); -51.
int DB_sp_registry_def_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);

// Inserts the registration's row on the main connection, dated by the DBMS
// clock; the row-id column and the minimum id are sent only with flag 1,
// empty texts as NULL. Committed: 0; the procedure's engine code or -51
// (rolled back, recorded).
int DB_sp_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// The same; with auto_register an existing registration is the warning
// -218, logged and committed.
int db_sp_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                              int32_t auto_register);
// A new table name on the second connection, committed at once.
int DB_sp_registry_def_change_table_name(_DB_ConnectionRecord* conn, int32_t registration_id,
                                         const WCHAR* table);
// Deletes the registration's row on the main connection, committed.
int DB_sp_registry_def_delete(_DB_ConnectionRecord* conn, int32_t registration_id);
// Nothing to do on DB2: 0.
int DB_registration_set_rowid_info(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// Entry points of older releases: logged, -1.
int DB_registry_def_update(_DB_ConnectionRecord* conn);
int DB_registry_def_change_table_name(_DB_ConnectionRecord* conn);
