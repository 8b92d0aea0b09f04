// The difference filters (a table read in its source state, restricted to
// the rows that changed in a named way against a second state) and the
// versioned edit filters (the rows a state inserted, updated, deleted or
// restores relative to the states it descends from). The builders are
// reached through db_make_state_select_clause; each appends one
// parenthesised SELECT closed by the table's alias V__<n> and returns 0 or
// the first error of the text builder or of an element writer. A lineage
// text or join predicate that the filter needs and the selection or the
// connection lacks is -66, before anything is written.
#pragma once

#include <cstdint>

#include "dbname.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _DB_StateSelectTable;
struct _ZE_LogFile;
struct SQLStringBuilder;
struct DB_LineageJoin;

// What one table's difference or edit filter is built from.
struct DiffFilterParts {
    _DB_ConnectionRecord* conn;
    _DB_StreamRecord* stream;
    const _DB_StateSelect* sel;
    const _DB_StateSelectTable* entry;
    const WCHAR* table;
    WCHAR adds[DB_NAME_OUT_UNITS];
    WCHAR deletes[DB_NAME_OUT_UNITS];
    WCHAR deletes_bare[DB_NAME_OUT_UNITS];
    const _ZE_LogFile* log_file; // the selection's, for this table's registration only
};

int dfl_prepare(DiffFilterParts* f, _DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                int32_t table_index);
// The select list of alias x ({COLS x}), ending with a blank and a line end.
int dfl_columns(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias,
                int32_t row_address = 0);
// {LFQ}, {LFW x} and the {LFD} line: nothing without the table's log file.
int dfl_logfile_query(SQLStringBuilder* sb, const DiffFilterParts& f);
int dfl_logfile_where(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias);
int dfl_logfile_deletes(SQLStringBuilder* sb, const DiffFilterParts& f);
// "<lead><text><tail>" with the tail ending the line.
int dfl_in_text(SQLStringBuilder* sb, const char* lead, const WCHAR* text, const char* tail);
// A join predicate of the connection as it stands (its own line end).
int dfl_join(SQLStringBuilder* sb, const DB_LineageJoin& join);
// The closing line ") V__<n>".
int dfl_close(SQLStringBuilder* sb, const DiffFilterParts& f);

// Difference filters: select types 6 to 10.
int S_make_nochange_update_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* selection, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);
int S_make_nochange_delete_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* selection, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);
int S_make_update_nochange_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* selection, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);
int S_make_update_update_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* selection, const WCHAR* table,
                                const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);
int S_make_update_delete_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* selection, const WCHAR* table,
                                const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);

// Versioned edit filters: select types 11 to 15 and 17. The UPDATE filter
// passes column_flag on as the row-address flag of its select list.
int S_make_versioned_insert_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelect* selection, const WCHAR* table,
                                   const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);
int S_make_update_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                         const _DB_StateSelect* selection, const WCHAR* table, const WCHAR* owner,
                         int32_t table_index, int32_t column_flag, SQLStringBuilder* sb);
int S_make_delete_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                         const _DB_StateSelect* selection, const WCHAR* table, const WCHAR* owner,
                         int32_t table_index, SQLStringBuilder* sb);
int S_make_restore_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                          const _DB_StateSelect* selection, const WCHAR* table, const WCHAR* owner,
                          int32_t table_index, SQLStringBuilder* sb);
int S_make_versioned_insert_restore_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                           const _DB_StateSelect* selection, const WCHAR* table,
                                           const WCHAR* owner, int32_t table_index,
                                           SQLStringBuilder* sb);
int S_make_returns_no_rows_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* selection, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb);

struct ZE_REGINFO;

// The PL/SQL block that fills a newly added row-id column (uuid_column
// null: consecutive ids from the registration's minimum id) or UUID column
// (the empty UUID) of the business table (target 0) or the adds table
// (target 1; any other -66 before anything is written), walking the table
// in ROWID order and committing after each batch. capacity > 0 is the
// caller's buffer *text of that many bytes (emptied first; 0x7fffffff is not
// checked), capacity <= 0 a growable buffer returned in *text that the
// caller frees whatever the result.
int db_make_rowid_or_uuid_update_block(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int32_t commit_interval, int32_t capacity,
                                       const WCHAR* uuid_column, int32_t target, WCHAR** text);
