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
struct ZE_REGINFO;

enum { DB_CLEAN_MAX_NAME_LINE = 1024 };

// One table of a repair list.
struct DB_RepairListEntry {
    WCHAR database[32];
    WCHAR owner[32];
    WCHAR table[160];
};

// Repairs every multiversioned table (table_names null or empty), one table,
// or those of a list file ("file=<path>"): orphan adds rows (with the shapes
// of a layer that only they held) and delete entries removed, under an
// exclusive table lock; for a version selection (version "*" for every
// version, or a version's name) also the redundant delete entries removed
// and the missing ones of duplicate rows written. 0; -25 when the user is
// not the instance administrator; the failure of the version selection, a
// lock, an unlock or the scan. A table whose repair fails is reported and
// the run goes on.
int DB_instance_state_tree_repair_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                         const WCHAR* version);
// Reports the same faults to report under a shared table lock; changes
// nothing.
int DB_instance_state_tree_diagnose_tables(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                                           const WCHAR* version, FILE* report);
// The states and lineage names of every version above the base state, in
// state order: new arrays (free() them), null without versions.
int S_get_version_states(_DB_ConnectionRecord* conn, int64_t** state_ids, int64_t** lineage_names,
                         int32_t* count);
// The one version named ("owner.name", the current user by default): new
// one-element arrays; -4 for a version at the base state (nothing to
// examine); -126, -172 or another read's failure (each written to the
// error log); -12.
int S_get_single_version_state(_DB_ConnectionRecord* conn, const WCHAR* version_name,
                               int64_t** state_ids, int64_t** lineage_names);
// The list of tables the text names: 0; -79 when a list file cannot be
// opened; -12.
int S_instantiate_repair_list(_DB_ConnectionRecord* conn, const WCHAR* table_names,
                              std::vector<DB_RepairListEntry>& entries);
// 1 when the registration is in the list (an empty list takes every table).
int S_OK_to_repair(const ZE_REGINFO* registration, const std::vector<DB_RepairListEntry>& entries);

// The maintenance callbacks, installed where the connection's server link
// leaves them empty: registration look-ups answered from the store of the
// table being repaired, and a rollback notifier that does nothing.
void CLEAN_install_callbacks(_DB_ConnectionRecord* conn, bool by_id, bool by_name);
// The other callbacks of the table repair and diagnosis, where empty: no
// registered column lists (-66 without a table, else -220), no feature-id
// sequence (the current value 0; new ids -51), and a constant layer stamp.
void CLEAN_install_table_callbacks(_DB_ConnectionRecord* conn);
