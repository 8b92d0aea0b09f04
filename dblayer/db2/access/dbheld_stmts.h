#pragma once

// The statements that a DB2 connection keeps between calls of its catalogue
// and versioning reads, outside the prepared-cursor cache (dbcache.h): the
// scan holders of the multi-call scans, the statements of the state marks,
// the point queries of STATES and STATE_LINEAGES, the statements of the
// table-modification bookkeeping and the statement slots of the catalogue
// scans, id ranges, layer locks and process information.
//
// Each lives in the connection record from its first use, by the function
// that drives it, to the instance close, which frees whatever is there
// (DB_instance_close, in its order). A statement that was never prepared is
// left alone.
//
// This header must not include dbconn.h (which includes it).

#include <cstdint>

#include "dbcli.h"

struct _DB_ConnectionRecord;

// The multi-call scans, in the order the close frees them.
enum DB_ScanHolderId {
    DB_SCAN_REGISTRATION,
    DB_SCAN_REGISTRATION_MODIFIED,
    DB_SCAN_STATE,
    DB_SCAN_STATE_RANGE,
    DB_SCAN_VERSION,
    DB_SCAN_OLD_STATE, // holds two statements
    DB_SCAN_STATE_PARENTAGE,
    DB_SCAN_HOLDERS
};

// One scan between its calls: its statement(s), a row buffer (malloc'ed),
// the rows left in the buffer, the next one, the running total, whether
// the DBMS has no more rows, whether the scan runs, and the lineage buffer
// last handed out (malloc'ed). Allocated zero-filled by the scan's start.
struct DB_ScanHolder {
    DB_CLI_DEF stmt[2];
    void* rows;
    int32_t rows_left;
    int32_t next_row;
    int64_t total;
    int32_t at_end;
    int32_t active;
    void* lineage;
};

// A kept statement with its in-use flag (1: prepared, to be freed) and the
// bind or fetch area its user allocates (malloc'ed, freed with it).
struct DB_HeldQuery {
    int32_t in_use;
    DB_CLI_DEF def;
    void* values;
};

enum {
    DB_STATES_QUERIES = 4,         // by id, children of a state, state of a version, any other
    DB_TABLES_MODIFIED_QUERIES = 7 // the table-modification bookkeeping
};

// The statement slots, in the order the close frees them.
enum DB_StatementSlotId {
    DB_SLOT_METADATA_SCAN,
    DB_SLOT_RASCOL_SCAN,
    DB_SLOT_RASBAND_SCAN,
    DB_SLOT_LAYER_ID_RANGE,
    DB_SLOT_XML_ID_RANGE,
    DB_SLOT_RASTER_ID_RANGE,
    DB_SLOT_LAYER_LOCK_ADD,
    DB_SLOT_LAYER_LOCK_DELETE,
    DB_SLOT_PROCESS_INFO_UPDATE,
    DB_STATEMENT_SLOTS
};

// The holder of a scan, allocated zero-filled when missing: the holder, or
// null when memory runs out.
DB_ScanHolder* db_scan_holder_get(_DB_ConnectionRecord* conn, DB_ScanHolderId id);
// The end of one scan: its open statements, its row buffer and its last
// lineage go, its counts and flags are cleared; the holder stays for the
// next start.
void db_scan_holder_reset(DB_ScanHolder* holder);
// Frees the statements, the row buffer and the holder of one scan.
void db_scan_holder_free(_DB_ConnectionRecord* conn, DB_ScanHolderId id);
// Frees a kept statement when its flag is set, its values always; clears it.
void db_held_query_free(DB_HeldQuery* query);

// ---- What the instance close calls --------------------------------------------------

// Closes the cursor of the state-parentage scan (the holder stays).
void db_close_state_parentage_scan(_DB_ConnectionRecord* conn);
// Every scan holder, in the order of DB_ScanHolderId.
void db_free_scan_holders(_DB_ConnectionRecord* conn);
// The state-marked statement (when its flag is set), then the mark-modified
// statement with its holder.
void db_free_mark_statements(_DB_ConnectionRecord* conn);
void S_free_states_queries(_DB_ConnectionRecord* conn);
void S_free_state_lineages_query(_DB_ConnectionRecord* conn);
void S_free_zel_tables_modified_queries(_DB_ConnectionRecord* conn);
// The statement slots, then the held calls of the id generators.
void db_free_statement_slots(_DB_ConnectionRecord* conn);
