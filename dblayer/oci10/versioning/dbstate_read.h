#pragma once

#include "zeldb_codes.h"
#include "zeldb_versioning.h"

// Reads of the state tree: one state by id, whether a state has children or
// versions, a state's lineage, the scan of the states that match a where
// clause, the scan of one lineage between two ids, and the lineage cache
// that holds the whole of STATE_LINEAGES for the length of a state-tree
// compress. The reads of an older instance's layout that the lineage
// upgrade needs are here too (the parentage scan and the old-state scan).
//
// Every state comes back in a ZE_STATEINFO with its lineage (the ancestors
// from the base state 0 down to the parent, the state itself not included)
// in the engine's encoding: a varLONG byte count, then the ids as varINT64s.
//
// Lineage buffers: what a single read or DB_state_lineage_get puts into the
// record is the caller's (malloc, free it). A scan owns the buffers it hands
// out: it frees the one the record still holds before the next row and at
// its end, so the caller passes the same record to every call of one scan
// and copies a lineage it keeps. The old-state scan's lineages stay the
// scan's and are valid until its next call.
//
// Results: 0 or a negative engine code: -4 after a scan's last row, -14 when
// a row is asked of a scan that is not open, -37 when STATES is missing (the
// single reads), -51 for a DBMS error (recorded as the connection's extended
// error), -12 without memory, -172 when a state or its lineage is not found.

#include <cstdint>

#include "zelrecdefs.h"

struct _DB_ConnectionRecord;

// Which single-state statement the next read uses (the connection's
// state_query_kind).
enum { DB_STATE_QUERY_BY_ID = 0, DB_STATE_QUERY_CHILDREN = 1, DB_STATE_QUERY_VERSIONS = 2 };

// Drops the lineage cache.
void db_free_lineage_cache(_DB_ConnectionRecord* conn);

// ---- Reads of the older layouts, for the lineage upgrade ------------------------

// (state id, parent id) of every state in id order: 0 for a pair, -4 after
// the last, -14 when no scan is open.
int db_state_parentage_scan(_DB_ConnectionRecord* conn, int32_t scan_type, int64_t* state_id,
                            int64_t* parent_id);
// The states with the lineages of the older layouts: flag non-zero the
// STATE_LINEAGES keyed by state id, 0 the lineage kept in each STATES row
// (as LONG RAW or, when that column cannot be read so, as a LOB). Results
// as DB_state_scan.
int db_old_state_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                      int32_t old_lineages_table, ZE_STATEINFO* state);

// Everything the state reads keep on the connection (statements, scans, the
// lineage cache, the version reads' scan), freed when the connection ends.
void db_state_reads_free(_DB_ConnectionRecord* conn);
