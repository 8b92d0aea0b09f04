// The Unicode upgrade of an instance's system tables (character columns to
// national character types, with their keys switched off around each
// conversion) and the connection's registry list: the tables each engine
// instance of the database has registered, by instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;
struct DB_InstanceRelease;
struct ZES_DBTUNE_SYSCONFIG;

enum {
    DB_REGISTRY_INSTANCE_UNITS = 34,
    DB_REGISTRY_OWNER_UNITS = 33,
    DB_REGISTRY_TABLE_UNITS = 161
};

// One registered table of an instance.
struct DB_RegistryEntry {
    WCHAR owner[DB_REGISTRY_OWNER_UNITS];
    WCHAR table[DB_REGISTRY_TABLE_UNITS];
    DB_RegistryEntry* next;
};
// One instance of the list (at most one per name, compared without case).
struct DB_RegistryNode {
    WCHAR instance[DB_REGISTRY_INSTANCE_UNITS];
    DB_RegistryEntry* entries; // newest first
    DB_RegistryNode* next;     // newest first
};

// 0 or the first failure; storage is not used.
int DB_instance_upgrade_to_unicode(_DB_ConnectionRecord* conn, ZES_DBTUNE_SYSCONFIG* storage);
// Converts the character columns of one table (qualified name); 0 also when
// the table does not exist.
int S_instance_alter_table(_DB_ConnectionRecord* conn, const WCHAR* table);

// (Re)loads one instance's entries from its TABLE_REGISTRY: 0; -37 when it
// has none; -12; -51.
int DB_instance_registry_load(_DB_ConnectionRecord* conn, const WCHAR* instance_name);
// The instance's node, or null.
const DB_RegistryNode* DB_instance_registry_find(_DB_ConnectionRecord* conn,
                                                 const WCHAR* instance_name);
// Frees the whole list (the connection's close calls it).
void DB_instance_registry_free(_DB_ConnectionRecord* conn);
// Drops the instance's registry node and (unless ZELNOFLAGGING is set)
// moves its stamp forward to the DBMS's time: 0 or the write's code.
int DB_instance_tlm_touch(_DB_ConnectionRecord* conn, const WCHAR* instance_name);
// Refreshes the other instances' registries once the server
// configuration's TLMINTERVAL has passed since the last refresh: 0; with
// ZELNOFLAGGING set the current time (the caller then checks the tables
// directly). A failed refresh is tried again at the next call.
int DB_instance_time_last_modified_refresh(_DB_ConnectionRecord* conn);

// ---- Server-state upgrade ----
// One pass over the table registry that makes the id sequences an older
// release did not keep: the row-id sequence of each table whose row ids
// the engine keeps (before 8.1 made afresh, its pipe emptied), the
// feature-id sequence of each layer the engine stores; multiversioned
// tables before 8.3 get the new key of their deletes table. global 1 takes
// every registered table, 0 only the connection's user's. Sequences that
// exist count as made, so a second pass makes nothing. Every step is
// reported to the upgrade log ("<ZELHOME>/etc/upgrade.log", else
// "upgrade.log" here, else standard error), in UTF-8. 0 or the failure
// that stopped the pass.
int DBS_upgrade(_DB_ConnectionRecord* conn, int global, const DB_InstanceRelease* old_release);
// The log's header, and its finish line (the log closed).
int S_create_upgrade_log(_DB_ConnectionRecord* conn, int global,
                         const DB_InstanceRelease* old_release);
int S_close_upgrade_log(_DB_ConnectionRecord* conn);
// One message of the ZES_wsprintf form to the open log (standard error
// when none is): 0, or -1 when it cannot be written.
int S_printf_upgrade(const char* format, ...);
// Replaces the primary key of the deletes table D<id> of a multiversioned
// table: 0, or the failure of the new key (logged).
int S_upgrade_deletes_constraint(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg);
// Appends "USING INDEX <storage>" of the DEFAULTS keyword's
// D_INDEX_STATE_ROWID to the key's statement (nothing when the keyword or
// the parameter is missing).
int S_delta_cons_create_storage(_DB_ConnectionRecord* conn, WCHAR* statement, size_t capacity,
                                const WCHAR* table);
