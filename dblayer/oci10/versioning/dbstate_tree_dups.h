// Duplicate rows and redundant delete entries of a multiversioned table in
// chosen versions: the queries that find them, the fix that writes the
// missing delete entries, the removal and the count of redundant ones, and
// the id-array select the state-tree diagnosis and repair read ids with.
//
// A version is a pair (state id, lineage name); callers pass parallel arrays
// of both. The business, adds and deletes tables come qualified; the
// instance owner qualifies STATE_LINEAGES.
#pragma once

#include <cstdint>

#include "dboci.h"
#include "dbutil.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;
struct _ZE_LogFile;

// The connection's cached id statement: prepared on first use, executed
// again with new binds until the loop that uses it releases it.
struct DB_RepairIds {
    enum { kRows = 100 };
    DB_SDA_DEF sda;
    int32_t prepared;
    int32_t flags; // the columns and binds it was prepared with
    uint8_t columns[3][kRows][DB_VARNUM_SLOT];
    uint8_t binds[2][DB_VARNUM_SLOT];
};

// Query forms of S_make_duplicate_query.
enum {
    DB_DUP_FORM_IDS = 1,        // duplicate row ids and their counts (NOT EXISTS)
    DB_DUP_FORM_LOG_ROWS = 2,   // visible versions of the rows of a log file
    DB_DUP_FORM_IDS_NOT_IN = 3, // duplicate row ids and their counts (NOT IN)
    DB_DUP_FORM_REDUNDANT = 4   // redundant delete entries
};

// Statement modes of S_select_ids_into_arrays: these three use the
// connection's cached id statement, any other a statement of the call's own.
enum { DB_IDS_CACHED = 1, DB_IDS_OWN = 2, DB_IDS_CACHED_NOT_IN = 3, DB_IDS_CACHED_REDUNDANT = 4 };

// The text of a query form, bound as :bind_value1 (state id) and
// :bind_value2 (lineage name); *sql is new (free() it). log_file is form 2's.
// Another form gives an empty text and 0; the builder's code, -66 for form 2
// without a log file.
int S_make_duplicate_query(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                           const WCHAR* table, const WCHAR* adds_table, const WCHAR* deletes_table,
                           int form, const _ZE_LogFile* log_file, WCHAR** sql);

// Runs a query of up to three id columns with up to two 64-bit binds and
// reads its rows 100 at a time: each requested column a new array (free()
// it; null without rows), *rows their number. -66 for a bad column or bind
// count; the prepare's code; -51 with the DBMS error recorded (the statement
// freed, the cached one released); -12.
int S_select_ids_into_arrays(_DB_ConnectionRecord* conn, const WCHAR* sql, int columns, int binds,
                             int64_t bind1, int64_t bind2, int statement_mode, int64_t** column1,
                             int64_t** column2, int64_t** column3, int32_t* rows);
// Frees the cached id statement of the connection (nothing when none).
void S_release_cached_id_statement(_DB_ConnectionRecord* conn);

// Re-creates the delete entries that hide every older visible version of a
// row behind the next newer one, in each version; *recreated their number.
int db_fix_duplicate_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                          const WCHAR* table, const WCHAR* adds_table, const WCHAR* deletes_table,
                          const int64_t* state_ids, const int64_t* lineage_names, int32_t count,
                          int32_t* recreated);
// Removes the delete entries that delete a row version a second time in a
// version's lineage (committed once at the end); *removed their number.
int S_delete_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                               const WCHAR* table, const WCHAR* adds_table,
                               const WCHAR* deletes_table, const int64_t* state_ids,
                               const int64_t* lineage_names, int32_t count, int32_t* removed);
// Counts those entries (each once over all versions).
int S_check_for_redundant_deletes(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                  const WCHAR* table, const WCHAR* adds_table,
                                  const WCHAR* deletes_table, const int64_t* state_ids,
                                  const int64_t* lineage_names, int32_t count, int32_t* found);

// A new log file of the table holding the row ids (their low 32 bits).
int S_open_duplicate_rowid_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                   const WCHAR* table, const int64_t* row_ids, int32_t count,
                                   _ZE_LogFile* log_file);
// Writes count delete entries (ZEL_STATE_ID older, row id, DELETED_AT newer)
// in one array execution and commits.
int S_insert_delete_entries(_DB_ConnectionRecord* conn, const WCHAR* deletes_table,
                            const int64_t* row_ids, const int64_t* older_states,
                            const int64_t* newer_states, int32_t count);
