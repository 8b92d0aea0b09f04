#pragma once

// The database layer's interface to the per-connection server: streams: query, insert, update and
// delete streams, their parameters and row locks. Both layers implement every function declared
// here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

// ---- dbautolog -----------------------------------------------------------

// Makes the open log file of the descriptor the stream's automatic log:
// the rows its insert or update writes from then on have their ids added
// to it (a table's log: the row ids; a layer's log: the feature ids, or
// the row ids of a layer whose shapes are kept in the rows; a column's
// log: that column's values). The stream's edit must write the log file's
// table (a query stream: one of its tables). 0; -24 for a log file of
// another table; -45 for a descriptor the connection does not hold; the
// lookups' codes.
int DB_stream_set_auto_log(_DB_StreamRecord* stream, LONG log_fdes);

// ---- dbdelete ------------------------------------------------------------

int DB_stream_delete_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id);
// A delete stream: the table ([owner.]table, the stream's user completing a
// bare name) and the client's where clause (null or blank: every row; its
// " ?" markers name the stream's bind parameters, dbparams.h) kept for its
// executions. 0; -42 for a clause that is not one condition; -322 for a
// name that is not an identifier; -12.
int DB_stream_init_delete_table(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// One execution with the parameters' current values: the DELETE is
// prepared at the first one and run again by the later ones. 0; -1002 when
// no row was deleted (registration id 0: a table that is not registered);
// -51 with the database's error kept on the stream. On Oracle the documents
// and rasters no row refers to any more go with the rows.
int DB_stream_execute_delete_table(_DB_StreamRecord* stream, const ZE_REGINFO* registration);
// One DELETE of the rows of table ([owner.]table) that the client's clause
// selects (null or blank: every row); the rows of the registered table
// whose row-id column holds one of the ids (a count of 0: 0). 0; -1002 when
// no row was deleted; -42 for a clause that is not one condition; -51 with
// the database's error kept on the stream. The documents and rasters no row
// refers to any more go with the rows.
int DB_stream_delete_where(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
int DB_stream_delete_by_ids(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                            const int32_t* ids, int32_t count);

// ---- dbinsert ------------------------------------------------------------

// table: UTF-16, optionally owner-qualified; reginfo: the table's
// registration (id 0 for a table that is not registered; may be null);
// state_id 0 for a plain insert; column_names: column_count UTF-16 names;
// auto_lock_function: the server's area-lock callback (kept for layers).
int DB_stream_init_insert_table(_DB_StreamRecord* stream, const WCHAR* table,
                                const ZE_REGINFO* reginfo, int64_t state_id, int16_t column_count,
                                WCHAR** column_names, void* auto_lock_function);
// indicators: one per column, 1 NULL, 2 a value; values: one pointer per
// column to the client's value (engine types as in ZE_COLUMN_DEFW; a LOB
// value is a ZE_BLOB_INFO). buffered 1: the row may go into the array
// buffers. auto_log_file > 0: a log file that receives the new rows' ids
// (the stream's automatic log, DB_stream_set_auto_log, when it has none
// yet); -186 (the row written) when the column whose values the log keeps
// is not among the columns.
int DB_stream_execute_insert_table(_DB_StreamRecord* stream, const int16_t* indicators,
                                   void** values, int buffered, int32_t auto_log_file);
// Lays out the stream's value area once: column_definitions are the row's
// column records; buffered 1 asks for array mode, which a LOB, raster or XML
// column turns into single-row mode.
int DB_stream_init_array_insert(_DB_StreamRecord* stream, int16_t column_count,
                                const ZE_COLUMN_DEFW* column_definitions, int buffered);
// Executes the rows waiting in the array buffers, then lets the transaction
// layer commit (DB_trans_auto_commit_control).
int DB_stream_flush_buffered_inserts(_DB_StreamRecord* stream);

// ---- dbinsert_sql --------------------------------------------------------

// Writes `name` as an identifier into out (capacity units): as it stands
// when it is a regular identifier or already delimited ("Name"), else in
// double quotes with its quotes doubled. 0, or -12 when it does not fit.
int db_edit_identifier(const WCHAR* name, WCHAR* out, int capacity);

// ---- dbparams ------------------------------------------------------------

// Records the parameters of the next executions: the count, or -12 when the
// stream cannot keep their bind slots (nothing is recorded then). Types are
// the engine's column types; a value record's indicator says 1 NULL, 2 a
// value; its value is the engine form (UTF-16 texts, struct tm dates).
int DB_stream_set_parameter_info(_DB_StreamRecord* stream, int16_t count,
                                 const ZES_PARAM_DESC* descriptions, ZES_PARAM_VALUE* values);

// ---- dbrowlock_io --------------------------------------------------------

// 1 when locking is possible on the registration (code 0), else 0 with the
// reason in *code.
int DB_row_lock_is_enable(const ZE_REGINFO* registration, int* code);
int DB_row_lock_set_reginfo(_DB_StreamRecord* stream, const ZE_REGINFO* registration);
int DB_stream_set_rowlocking(_DB_StreamRecord* stream, int32_t mask, int32_t* lock_only);
int DB_stream_get_rowlocking(_DB_StreamRecord* stream, int32_t* mask);
int DB_row_lock_init(_DB_StreamRecord* stream, const ZE_REGINFO* registration, int32_t buffered,
                     int32_t operation_mode, int32_t batch_size, int32_t mask);
// The ids sorted ascending without repeats (the server's job).
int DB_row_lock_add(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                    int64_t state_id, const WCHAR* lineage_list, int32_t* failed_row_id);
int DB_row_lock_remove_by_ids(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                              int64_t state_id, const WCHAR* lineage_list, int32_t* failed_row_id);
// Writes the ids a buffered stream collected (locks taken or given back).
int DB_row_lock_flush(_DB_StreamRecord* stream);
int db_row_lock_add_by_query(_DB_StreamRecord* stream, int32_t ignored, const WCHAR* from_override,
                             const WCHAR* where);
int DB_row_lock_remove_by_query(_DB_StreamRecord* stream, const WCHAR* user, int64_t state_id,
                                const WCHAR* lineage_list, const WCHAR* extra_select,
                                const WCHAR* from_override, const WCHAR* where);
int DB_row_lock_conflict_by_ids(_DB_StreamRecord* stream, int32_t count, const int32_t* row_ids,
                                int32_t* failed_row_id);
int DB_row_lock_conflict_by_query(_DB_StreamRecord* stream, int64_t state_id,
                                  const WCHAR* lineage_list, const WCHAR* extra_select,
                                  const WCHAR* from_override, const WCHAR* where,
                                  int32_t* failed_row_id);
// While on (1), the client conditions of the stream's lock statements by
// query (conflicts, adds and removals) take the stream's bind parameters
// (dbparams.h) as its edit does: their markers renamed and bound to the
// values the stream holds for the current execution. Off (0), the default,
// they are written as they stand. 0, or -224 before DB_row_lock_init.
int db_row_lock_bind_parameters(_DB_StreamRecord* stream, int32_t on);
// The arrays returned belong to the caller (free()): row ids, and user names
// as one block of pointers followed by the texts they address.
int DB_row_lock_get_where(_DB_StreamRecord* stream, const WCHAR* where, int32_t want_ids,
                          int32_t want_users, int32_t* count, int32_t** row_ids,
                          WCHAR*** user_names);
int DB_row_lock_get_by_user(_DB_StreamRecord* stream, const WCHAR* user, int32_t* count,
                            int32_t** row_ids, WCHAR*** user_names);
int DB_row_lock_table_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
int DB_row_lock_table_drop(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
int DB_row_lock_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration);
// Frees the stream's row-lock state (DB_stream_close calls it).
void db_row_lock_free(_DB_StreamRecord* stream);

// ---- dbspat_io -----------------------------------------------------------

// The query of a stream: checks it against the registration of its table,
// builds the statement and prepares it on the stream's main statement. 0 or
// a negative engine code; after a failure the texts are freed and the
// connection's error record is copied to the stream's.
int DB_stream_init_query_layer(_DB_StreamRecord* stream, const _ZE_QueryInfo* query,
                               const _DB_StateSelect* state, _ZE_LogFile* log_file,
                               _ZE_LayerRecord* log_layer);
// The same for a caller that has just looked the query's one table up in the
// registry the layer asks (its callback): `looked_up` is the name it asked
// for (the table's text without its alias), `registration` the answer (null:
// not registered). A set-up that would ask for that very name takes the
// answer instead of asking again; any other name it asks for itself, and a
// null `looked_up` leaves every look-up to it, as above.
int DB_stream_init_query_layer_known(_DB_StreamRecord* stream, const _ZE_QueryInfo* query,
                                     const _DB_StateSelect* state, _ZE_LogFile* log_file,
                                     _ZE_LayerRecord* log_layer, const WCHAR* looked_up,
                                     const ZE_REGINFO* registration);
// A where or by clause: 0 when it is one fragment that cannot leave the
// place it is put in, else -42. Outside string literals and quoted names it
// holds no ';', no comment ("--", "/*"), no ')' without its '(' and no '('
// left open, no '$' outside a name, and no quote glued to a word in front
// (E'..', q'[..]': literal forms whose end the check could not find); the
// literals and quoted names are closed.
int db_check_user_clause(const WCHAR* clause);
// The client's by clause: a checked clause that begins with ORDER BY or
// GROUP BY and holds no set operator (UNION, INTERSECT, MINUS, EXCEPT)
// outside parentheses: 0 or -42. An empty clause is 0.
int db_check_by_clause(const WCHAR* clause);
// A table of the query: database.owner.table, owner.table or table (regular
// or quoted names), an optional alias after blanks; every part fits the
// name parser. 0 or -42.
int db_check_query_table(const WCHAR* table);
// A column of the query: "*", a name of up to three parts (the last may be
// "*"), one aggregate over such a name (COUNT(*), SUM(T.C), with an
// optional DISTINCT), or an expression that stays one item of the select
// list (no statement end, comment or unclosed parenthesis, no comma, set
// operator, SELECT, FROM, WHERE or INTO outside parentheses); a leading
// DISTINCT (the select's) is taken. 0 or -42.
int db_check_query_column(const WCHAR* column);
// A plain name of at most `parts` dotted parts (regular or quoted, each
// fitting the name parser): 0 or -42.
int db_check_query_name(const WCHAR* name, int parts);

// ---- dbsql_io ------------------------------------------------------------

// Prepares the UTF-16 text on the stream's main statement (a stream marked
// as a predefined query first asks the generic cache). direct nonzero
// maps parse errors here: -42 (Oracle 920, printed), -37 (942), -38 (904),
// -51 (any other, printed); zero goes through the layer's stream prepare.
int DB_stream_prepare_sql(_DB_StreamRecord* stream, const WCHAR* sql_text, int direct);
// Executes the prepared statement; a second call re-executes it (the next
// fetch runs it again). The log file descriptor and the state select are
// those of a layer query; a SQL stream passes 0, 0 and null.
int DB_stream_execute_query(_DB_StreamRecord* stream, LONG log_fd, LONG log_only,
                            _DB_StateSelect* state, void** values);
// The next row into values and indicators; row_id (may be null) gets -1
// when the row has no id. filter_results (may be null) are the caller's
// per-filter results.
int DB_stream_fetch_row(_DB_StreamRecord* stream, LONG log_rows, void** values, SHORT* indicators,
                        LONG* filter_results, LONG* row_id);
// The next segment of a ZE_BLOB / ZE_CLOB / ZE_NCLOB column's value into
// buffer (segment_size bytes). *length below 0 asks for the first segment;
// on return it holds the bytes delivered. A segment shorter than
// segment_size ends the value.
int DB_stream_get_blob_segment(_DB_StreamRecord* stream, SHORT column, LONG segment_size,
                               LONG* length, void* buffer);
// After a delivered segment: forgets the restart position. Always 0.
int DB_stream_reset_reset_blob(_DB_StreamRecord* stream, SHORT column);
// Ends the reading of a value before the next row; *length becomes -1 for
// a LOB column. The last read status (0 normally).
int DB_stream_reset_previous_blob(_DB_StreamRecord* stream, SHORT column, void* buffer,
                                  LONG* length);

// ---- dbsql_io_describe ---------------------------------------------------

// Describes the stream's prepared select (a predefined query's cached
// statement, else the main statement). *count receives the number of
// columns the caller sees, *defs a new array of their definitions (free()
// it), *layers (layers may be null) a new array of one layer pointer per
// column, set for the shape column. The stream keeps its own copy of the
// definitions with the fetch size and OCI type of each column
// (column_defs, column_sizes, column_types, described_columns).
// registration (may be null) is the queried table's. 0, -112 for a
// statement without select list, -12, or the describe's code with the
// Oracle error on the stream.
int DB_stream_describe_sql(_DB_StreamRecord* stream, const ZE_REGINFO* registration, SHORT* count,
                           ZE_COLUMN_DEFW** defs, _ZE_LayerRecord*** layers);

// ---- dbstream ------------------------------------------------------------

// Allocates a stream on `conn`: 0, -12 (then *stream is null), -65 without a
// connection or an out pointer. `user_name` stays the caller's.
int DB_stream_init(_DB_StreamRecord** stream, _DB_ConnectionRecord* conn, WCHAR* user_name,
                   DB_STREAM_LABEL label, DB_STREAM_SPEC spec);
// Ends the current operation; reset drops the spatial constraints, release
// frees what a reused stream would keep. The result of closing the
// miscellaneous cursors (0 normally).
int DB_stream_close(_DB_StreamRecord* stream, int reset, int release);
// DB_stream_close (stream, 1, 1); the caller frees the record.
int DB_stream_free(_DB_StreamRecord* stream);
int DB_stream_set_operation_mode(_DB_StreamRecord* stream, unsigned mode); // -66 above 3
int DB_stream_set_rastercolumn_id(_DB_StreamRecord* stream, LONG id);
// Looks the layer of `table` up for `user` and binds it to the stream; the
// lookup's error unchanged.
int DB_stream_set_layer(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* user);

// ---- dbupdate ------------------------------------------------------------

// where_clause: allocated by the caller (malloc); taken over and freed here
// on every path. Null or blank: every row.
int DB_stream_init_update_table(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo,
                                const WCHAR* table, int16_t column_count, WCHAR** column_names,
                                WCHAR* where_clause);
int DB_stream_init_update_buffer(_DB_StreamRecord* stream, int16_t column_count,
                                 const ZE_COLUMN_DEFW* column_definitions);
// auto_log_file > 0: a log file that receives the ids of the rows updated
// (the stream's automatic log, DB_stream_set_auto_log, when it has none
// yet).
int DB_stream_execute_update_table(_DB_StreamRecord* stream, const int16_t* indicators,
                                   void** values, int32_t auto_log_file);
// row_id > 0 names the row; -1: the row id is the last column of each row.
int DB_stream_init_set_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id,
                           int16_t column_count, WCHAR** column_names);
// by_row_id and row_id_column as the server passes them; on this road the
// row is always addressed by the registration's row-id column through the
// last column's value.
int DB_stream_execute_update_row(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                                 int by_row_id, const WCHAR* row_id_column, int32_t auto_log_file);
// The client's clause for an edit statement: *clause points at it
// left-justified, or is null when it is null or blank; -42 when it is not
// one condition (db_check_user_clause), else 0.
int db_edit_user_clause(const WCHAR* where, const WCHAR** clause);
int db_edit_check_registration(_DB_ConnectionRecord* conn, const ZE_REGINFO* reginfo);
// The column by which rows of a registered table are addressed: the
// registration's row-id column when the registration has one (flags 0x1,
// 0x2), else -186. out holds 32 units.
int db_edit_row_id_column(const ZE_REGINFO* reginfo, WCHAR* out);

// ---- What the server reads of a layer stream ----------------------------------------

_DB_ConnectionRecord* DB_stream_connection(const _DB_StreamRecord* stream);
// The stream's layer (null for a stream over a plain table).
_ZE_LayerRecord* DB_stream_layer(const _DB_StreamRecord* stream);
// The query description of the stream's query (null before one is set up).
const _ZE_QueryInfo* DB_stream_queryinfo(const _DB_StreamRecord* stream);
// The spatial filters the stream holds, and their number.
ZE_FILTER* DB_stream_filters(const _DB_StreamRecord* stream);
int32_t DB_stream_filter_count(const _DB_StreamRecord* stream);
// 1 when the stream's search reports, for each row, which of its filters
// the row's shape passes; else 0.
int DB_stream_filter_masks_wanted(const _DB_StreamRecord* stream);
// 1 when the rows of the stream's search come from its attribute statement
// (the search's own shape is then not the row's); else 0.
int DB_stream_search_with_attributes(const _DB_StreamRecord* stream);
// The layer stream's description of result column `number` (1-based), or
// null.
ZE_COLUMN_DEFW* DB_stream_column_def(_DB_StreamRecord* stream, int number);
// The state selection of the stream's versioned reads (the server owns it).
_DB_StateSelect* DB_stream_state_select(const _DB_StreamRecord* stream);
void DB_stream_set_state_select(_DB_StreamRecord* stream, _DB_StateSelect* selection);
// The row-lock mask of the stream (0 at stream start).
void DB_stream_set_rowlock_mask(_DB_StreamRecord* stream, int32_t mask);
// Puts a query condition in the stream's place and answers the one it held.
WCHAR* DB_stream_exchange_where(_DB_StreamRecord* stream, WCHAR* where);

// Executes one statement without results (a DELETE the server built) on the
// stream's connection, not committed; rows (may be null) receives the number
// of rows it touched. 0, or -51 with the DBMS error kept as the stream's
// extended error.
int DB_stream_execute_sql(_DB_StreamRecord* stream, const WCHAR* sql, int32_t* rows);

// How the stream's inserts and updates treat shapes the layer finds invalid
// (the client's mode, kept for the stream's next edits): 0 or -66.
int DB_stream_set_invalidshape_mode(_DB_StreamRecord* stream, LONG mode);
