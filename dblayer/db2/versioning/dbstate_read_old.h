// The read of STATES in the older forms that the lineage upgrade needs: the
// states with the lineages of a STATE_LINEAGES keyed by state or of the
// lineage kept in each STATES row. One such scan runs at a time on a
// connection, in the connection's old-state scan holder (dbheld_stmts.h).
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_STATEINFO;

// The states of the condition (null: all) with their stored lineages. A
// non-zero lineage_table_form reads the STATE_LINEAGES keyed by state id
// (state_id, lineage_id: the state's ancestors and itself); 0 reads the
// lineage kept in each STATES row (lineage_length, lineage). The record's
// lineage (coded count and ids) stays the scan's: the next call or the end
// frees it. Operations DB_STATE_SCAN_... (dbstate_scan.h): 0 with a state,
// 100 rows a fetch; -4 after the last (the scan ends by itself); -14 for a
// next without a running scan; -12; the code of a failed prepare; -51 for a
// failed fetch (the connection's extended error).
int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t operation, const WCHAR* condition,
                      int32_t lineage_table_form, ZE_STATEINFO* state);
