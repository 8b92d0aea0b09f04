// The reads of STATES that the lineage upgrade needs: every state with its
// parent in id order, and the states with the lineages of the older forms
// (a STATE_LINEAGES keyed by state, or the lineage kept in each STATES row).
// One scan of each kind runs at a time on a connection; its context lives in
// the connection record until the scan ends.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_STATEINFO;

// Operations of a scan.
enum { DB_STATE_SCAN_START = 1, DB_STATE_SCAN_NEXT = 2, DB_STATE_SCAN_END = 3 };

// (state id, parent id) of the next state in id order, 100 rows a fetch: 0
// with a pair; -4 after the last (the scan ends by itself); -14 for a next
// without a running scan; -12; the code of a failed prepare (logged with the
// DBMS error); -51 for a failed fetch (the connection's extended error).
int db_state_parentage_scan(_DB_ConnectionRecord* conn, int32_t operation, int64_t* state_id,
                            int64_t* parent_id);

// The states of the condition (null: all) with their stored lineages. A
// non-zero lineage_table_form reads the STATE_LINEAGES keyed by state id
// (state_id, lineage_id: the state's ancestors and itself); 0 reads the
// lineage kept in each STATES row (lineage_length, lineage). The record's
// lineage (coded count and ids) stays the scan's: the next call or the end
// frees it. Results as the parentage scan.
int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                      int32_t lineage_table_form, ZE_STATEINFO* state);

// Ends both scans and frees their context.
void db_state_upgrade_scans_free(_DB_ConnectionRecord* conn);
