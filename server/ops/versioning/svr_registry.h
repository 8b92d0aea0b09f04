// The connection's table registry: the registrations of the instance's
// registered tables (kept for every connection by the shared state), with a
// small cache per registration that this connection touched: the connected
// user's privileges on the table and the table's registered columns. The
// caches are valid for one value of the instance's registry stamp, which
// every registration or column change moves on.
//
// The registry belongs to its connection's thread. Every operation returns 0
// or a negative engine code; a failure of the database layer leaves its
// extended error in the server's connectionError.
#pragma once

#include <cstdint>

#include "svr_info.h"
#include "zelrecdefs.h"
#include "zelrecords.h"

struct ZE_REGINFO;
struct _ZE_LayerRecord;

// One registration this connection touched, newest first.
// A block of row ids this connection holds, [first, first + count).
struct SvRowidRange {
    uint32_t first;
    int32_t count;
    SvRowidRange* next;
};

struct SvRegistryEntry {
    LONG id;
    // The registry stamp the caches below belong to (0 none), read before
    // they were filled. Every change moves the stamp on (never to a value
    // it had), so a cache holds while the stamp is the one it carries.
    int32_t stamp;
    // The stamp read before the registration was last read from the
    // database itself (0 never): the shared state's copy is trusted while
    // the stamp is still that one.
    int32_t verifiedStamp;
    LONG privileges; // -1 unknown
    LONG cacheFlags; // SV_CACHE_*
    LONG rowidsInitialised;
    SvRowidRange* ranges;   // the blocks held, by descending first id (owned)
    ZE_COLUMNINFO* columns; // cached column list (owned)
    SHORT columnCount;
    SvRegistryEntry* next;
};
enum : LONG { SV_CACHE_PRIVILEGES = 0x1, SV_CACHE_COLUMNS = 0x2 };

struct SvSplitMemo; // the last table names split (svr_registry.cpp)
struct SvRegistry {
    srvr_info* owner;
    SvRegistryEntry* entries;
    SvSplitMemo* splits; // null until the first split
};

// Engine codes of the registry.
enum SvRegistryStatus : LONG {
    SV_REG_LAYER_IN_USE = -21,        // "Layer in use"
    SV_REG_NO_PERMISSIONS = -25,      // "Insufficient permissions"
    SV_REG_NOT_OWNER = -96,           // "The user must be the table owner"
    SV_REG_NO_ENGINE_ROWID = -169,    // "... doesn't have an ZEL-maintained row_id column"
    SV_REG_NOT_MULTIVERSION = -178,   // "Table is not multiversion, ..."
    SV_REG_ALREADY_REGISTERED = -218, // "Table already registered"
    SV_REG_INVALID_ID = -219,         // "Invalid registration ID"
    SV_REG_NOT_REGISTERED = -220,     // "Table not registered"
    SV_REG_NO_NUMBER = -221,          // "Maximum registration number exceeded."
    SV_REG_DEPENDENTS = -222,         // "Object can't be deleted -- other object(s) depend on it"
    SV_REG_TABLE_LOCKED = -248,       // "Table is already locked"
    SV_REG_VIEW = -251,               // "Not supported on a view"
    SV_REG_ARCHIVING = -428,          // "Cannot set the archiving property ..."
    SV_REG_MULTIVERSION_UNSUPPORTED = -326, // "A requested operation is unsupported on a
                                            // multiversion table"
    SV_REG_HISTORY_TABLE = -432,            // "This operation is not valid for a history table."
    SV_REG_LOCK_CONFLICT = -49,             // "Lock request conflicts with an established lock"
    SV_REG_DBMS_TABLE_NOT_FOUND = -37,      // "DBMS table not found"
    SV_REG_BAD_LOCK_MODE = -34,             // "Invalid lock mode"
    SV_REG_DELTA_ROWS = -408, // "This table has rows in its delta tables, operation not allowed"
};

// Registration flags the server reads.
enum : LONG {
    SV_REG_HAS_ROWID = 0x1,
    SV_REG_ROWID_BY_ENGINE = 0x2,
    SV_REG_LAYER = 0x4,
    SV_REG_MULTIVERSION = 0x8,
    SV_REG_DEPENDENCY = 0x10,
    SV_REG_ROW_LOCKS = 0x20,
    SV_REG_RASTER = 0x40,
    SV_REG_IS_VIEW = 0x80,
    SV_REG_SCHEMA_RESTRICTED = 0x200,
    SV_REG_EDIT_RESTRICTED = 0x400,
    SV_REG_HIDDEN = 0x800,
    SV_REG_XML = 0x2000,
    SV_REG_OLD_CLIENT_HIDDEN = 0x4000,
    SV_REG_INTERIOR_EDITS = 0x8000,
    SV_REG_BASE_SAVE = 0x10000,
    SV_REG_ARCHIVE = 0x40000,
    SV_REG_LOAD_MODE = 0x80000,
    SV_REG_HISTORY = 0x100000,
};

// ---- The registry -------------------------------------------------------------------
// Made at start-up (after the shared state is attached), freed by
// stop_engine. registry_of makes it on first use for a handle that has none.
int registry_create(srvr_info* handle, SvRegistry** registry);
void registry_free(SvRegistry* registry);
SvRegistry* registry_of(srvr_info* handle);
// The entry of a registration id, or null.
SvRegistryEntry* registry_entry(SvRegistry* registry, LONG id);

// ---- Registrations --------------------------------------------------------------------
// The registration of a table name (owner-qualified or not), with the
// connected user's privilege mask in its privileges field: -220 when the
// table is not registered, -25 when the user holds no privilege and is not
// the instance administrator, -37 for a kind older clients do not know.
int registration_get_by_name(SvRegistry* registry, const WCHAR* table, ZE_REGINFO* reg);
// The same by id: -219 for an id below 1.
int registration_get_by_id(SvRegistry* registry, LONG id, ZE_REGINFO* reg);
// Registers the client's table; alters a registration named by its id;
// unregisters a table; marks a registration changed for every connection.
int registration_create(SvRegistry* registry, const ZE_REGINFO* record);
int registration_alter(SvRegistry* registry, const ZE_REGINFO* record);
int registration_delete(SvRegistry* registry, const WCHAR* table);
int registration_touch(SvRegistry* registry, LONG id);
// Makes a version's rows a multiversion table's only rows (what the
// version's state sees is written into the business table), leaving the
// table locked exclusively for the alteration that turns versioning off.
int registration_make_single_version(SvRegistry* registry, const WCHAR* version,
                                     const ZE_REGINFO* record);
// Forgets the row ids this connection drew for the table (0 for a table
// that is not registered).
int registration_reset_ids(SvRegistry* registry, const WCHAR* table);
// A block of wanted row ids of a registered table drawn from the shared
// state and kept in the connection's list of held blocks (-219 for an id of
// 0 or less); a block given back leaves the list first: -398 "The given
// range of ids is invalid" when the connection does not hold all of it.
int registration_get_rowid_range(SvRegistry* registry, LONG id, LONG wanted, ULONG* first,
                                 LONG* count);
int registration_return_rowid_range(SvRegistry* registry, LONG id, LONG count, ULONG first);
// The registrations whose flags have none (all_bits 0) or all (all_bits 1)
// of the mask's bits, each with the connected user's privileges; with
// filter set, those the user may not see are left out. The list is one
// block of count + 1 records (the last a terminator); count 0 gives none.
int registration_get_masked_list(SvRegistry* registry, LONG mask, LONG all_bits, LONG filter,
                                 ZE_REGINFO** list, LONG* count);
void registration_free_list(LONG count, ZE_REGINFO* list);

// Nonzero when the registration carries the restriction bit (512 schema
// changes, 1024 edits) and the connection declared no application ids.
int operation_restricted(srvr_info* handle, const ZE_REGINFO* reg, LONG bit);
// -432 for a registered history table, else 0.
int S_check_history(srvr_info* handle, const WCHAR* table);
// The exclusive table lock of a definition change: fails when an open
// stream uses the table (-248 on a conflict with another connection); the
// mode this connection held before (-1 none, 1 shared, 2 exclusive).
int S_lock_table(srvr_info* handle, const ZE_REGINFO* reg, LONG* previous, LONG* locked);
// Gives back a lock of S_lock_table, restoring the mode held before.
void S_unlock_table(srvr_info* handle, const ZE_REGINFO* reg, LONG previous);

// ---- Registrations following the tables ---------------------------------------------
// The check before a layer is made on the record's table (owner and table):
// -289 when the table's registration is restricted for schema changes,
// -129 when its row-id column has the spatial column's name; 0 otherwise
// (an unregistered table too), *multiversion the registration's
// multiversion flag (0 unregistered).
int register_layer_verify(SvRegistry* registry, const _ZE_LayerRecord* layer, LONG* multiversion);
int register_table_creation(SvRegistry* registry, const WCHAR* table, const WCHAR* keyword);
int register_table_deletion(SvRegistry* registry, const WCHAR* table);
int register_table_truncation(SvRegistry* registry, const WCHAR* table);
// Stores a registration whose multiversion view name was set or cleared
// (its view made or dropped).
int register_imv_view_creation(SvRegistry* registry, const ZE_REGINFO* registration);

// ---- Registered columns (svr_registry_columns.cpp) -------------------------------------
// The registered columns of a table: the list belongs to the registry
// (valid until the next registry call); a table without column rows gives
// count 0 and 0.
int registered_column_get_list(SvRegistry* registry, const WCHAR* table, ZE_COLUMNINFO** list,
                               SHORT* count);
// Does nothing: the list belongs to the registry.
void registered_column_free_list(SHORT count, ZE_COLUMNINFO* list);
// Changes the registered metadata of one column (owner or administrator).
int registered_column_alter(SvRegistry* registry, const WCHAR* table, const ZE_COLUMNINFO* column);
// Writes the column rows of a newly registered table (the given engine
// types win over the described ones); brings them in line with the table
// after a change (the given column's type winning, or none).
int register_columns_created(SvRegistry* registry, const WCHAR* table,
                             const ZE_COLUMN_DEFW* columns, SHORT count);
int register_columns_updated(SvRegistry* registry, const WCHAR* table,
                             const ZE_COLUMN_DEFW* column);
// Gives described columns the registered engine types and sizes.
int registered_columns_fix_describe_simple(SvRegistry* registry, const WCHAR* table, SHORT count,
                                           ZE_COLUMN_DEFW* columns);
// After this connection changed a registration's columns: moves the
// registry stamp on (in the caller's transaction) and drops the cached
// column list. 0 or the stamp's failure.
int registry_columns_changed(SvRegistry* registry, LONG id);

// ---- Handlers -------------------------------------------------------------------------
int SV_registration_alter(srvr_info* handle);
int SV_registration_create(srvr_info* handle);
int SV_registration_delete(srvr_info* handle);
int SV_registration_get_by_id(srvr_info* handle);
int SV_registration_get_by_name(srvr_info* handle);
int SV_registration_get_list(srvr_info* handle);
int SV_registration_alter_make_single_version(srvr_info* handle);
int SV_table_alter_column(srvr_info* handle);
int SV_table_get_column_list(srvr_info* handle);
