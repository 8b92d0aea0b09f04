// Diagnosis and repair of the adds and deletes tables of multiversioned
// tables whose rows refer to states that no longer exist, and the
// maintenance callbacks these administration runs install on a connection
// that no per-connection server serves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_Registration;

enum { DB_CLEAN_MAX_NAME_LINE = 1024 };

// One table of a repair list.
struct DB_RepairListEntry {
    WCHAR database[32];
    WCHAR owner[32];
    WCHAR table[160];
};

// Repairs every multiversioned table (table_names null or empty), one table,
// or those of a list file ("file=<path>"): orphan adds rows and delete
// entries removed, under an exclusive table lock. version must be null
// (-83 otherwise: duplicate rows and redundant delete entries are not
// examined here). 0; -25 when the user is not the instance administrator;
// the failure of a lock, an unlock or the scan. A table whose repair fails
// is reported and the run goes on.
int DB_instance_state_tree_repair_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                         const WCHAR* version);
// Reports the same faults to report under a shared table lock; changes
// nothing.
int DB_instance_state_tree_diagnose_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                           const WCHAR* version, FILE* report);
// The list of tables the text names: 0; -79 when a list file cannot be
// opened; -12.
int S_instantiate_repair_list(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                              std::vector<DB_RepairListEntry>& entries);
// 1 when the registration is in the list (an empty list takes every table).
int S_OK_to_repair(const _ZE_Registration* registration,
                   const std::vector<DB_RepairListEntry>& entries);

// The maintenance callbacks, installed where the connection's server link
// leaves them empty: registration look-ups answered from the store of the
// table being repaired, and a rollback notifier that does nothing.
void CLEAN_install_callbacks(_DB_ConnectionRecord* conn, bool by_id, bool by_name);
