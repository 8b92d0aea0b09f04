// Query streams on tables and layers: the set-up of a query stream, the
// select statement it runs (select list, from and where clauses, the
// client's by clause) and the checks that keep a client's texts inside the
// places the statement gives them.
//
// The set-up runs once per query on a stream that DB_stream_init made:
// DB_stream_init_query_layer builds the statement, prepares it on the
// stream's main statement and leaves the stream ready for the describe,
// execute and fetch of the SQL-stream road. Texts are UTF-16 and are built
// into buffers sized from the query once per set-up; they belong to the
// stream (freed by its close, or by the next set-up).
//
// What comes from a client never reaches the statement unchecked: table
// names are identifiers (an owner, a table and an alias at most), columns
// are identifiers or an aggregate over one, and the where and by clauses
// are single SQL fragments (see db_check_user_clause). A refused text gives
// -42 (invalid SQL syntax) before anything is prepared.
#pragma once

#include <string>

#include "zeldb_streams.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct _ZE_QueryInfo;
struct ZE_SQL_CONSTRUCTW;
struct SQLStringBuilder;

enum {
    DB_SQL_SYNTAX = -42,         // a client text that cannot be placed in the statement
    DB_ROW_ID_UNRESOLVED = -144, // ZE_ROW_ID names no layer's row id
    DB_NO_LAYER = -20,           // no layer among the tables (the entity condition)
    DB_NEED_LAYER = -17,         // filters without a layer
    DB_ADT_COLUMN = -320,        // a column of a user-defined object type
    DB_ROW_LOCKS_NOT_ALLOWED = -224,
    DB_TABLE_NOT_REGISTERED = -220,
    DB_LOG_TABLE_MISMATCH = -24,  // a log file of a table the query does not read
    DB_LOG_LAYER_MISMATCH = -133, // a log file of another layer than the query's
    DB_LOG_NO_ROW_ID = -186,      // a log file of a table without a row-id column
};

// ---- Query stream set-up ------------------------------------------------------------

// The log file whose rows restrict the stream's query: its target table
// must be one of the query's tables (-24), its row-id column a name (-42),
// and a table's log file needs the table's row-id column (-186).
int db_stream_check_log_file(_DB_StreamRecord* stream, const _ZE_LogFile* log_file);
// The element of a log file's rows a from text begins with (after its
// "FROM "; it ends with the alias "LF_" and a comma): its start and length
// in units, or a length of 0 when the text has none.
void db_from_text_log_element(const WCHAR* from_text, const WCHAR** element, size_t* units);

// The stream's query statement prepared again (a column added to its
// select list): its fixed binds made anew on stream->sda, the state values
// of a versioned selection (with a log file's data id) or the log file's
// data id alone, and a key set's id. 0, -51 (the error kept on the
// stream).
int db_query_rebind_fixed(_DB_StreamRecord* stream);

// A layer query's definition kept across the stream's close: its copy of
// the query description and the texts its statement was built from, for
// the next set-up of the same query on the stream (same tables, columns,
// where and by clauses, query type, hints and parameters), which then
// takes the texts instead of building them again once every check of a
// set-up has passed (the table's registration and the describe cache's
// entry, checked against the registry, the same as when they were built;
// the same layer, feature join and row-lock state). Kept only for a query
// of one registered table without state selection, log file, key set,
// row locks, XML or entity conditions, long binary columns or a select of
// all columns, at most DB_KEPT_QUERIES a connection. The close keeps it
// (db_query_keep_on_close, its first step); a close that releases the
// stream, a set-up of another query and a failed set-up drop it.
enum { DB_KEPT_QUERIES = 4 };
void db_query_keep_on_close(_DB_StreamRecord* stream, int release);
void db_query_kept_release(_DB_StreamRecord* stream);

// ---- Select statement building ----------------------------------------------------------

// The join of a plan-2 query to its layer's feature table: the feature
// columns its select list carries after the query's (", F.fid,...,F.rowid
// "), the feature table in its from list, and the outer join condition (it
// begins with " WHERE " or " AND " as the stream's where text is blank or
// not). All empty when the query does not read the layer's table. 0 or the
// feature table name's code.
int db_query_feature_join(_DB_StreamRecord* stream, std::u16string* select, std::u16string* from,
                          std::u16string* where);

// Whether a table of the query (its name, an alias after it) is the
// stream layer's feature table: its F<n> name, or the spatial column's
// name without an alias. `feature` receives the feature table's name.
bool db_stream_names_feature_table(_DB_StreamRecord* stream, const WCHAR* name, WCHAR* feature,
                                   int units);

// The alias written after a query table's name, or empty.
std::u16string db_query_table_alias(const WCHAR* table);

// A client's text (a by clause) as the stream's statement carries it: its
// references to versioned tables naming their subqueries' aliases. 0, -12
// or the parse's code; *out empty for a blank or null text.
int db_query_named_text(_DB_StreamRecord* stream, const WCHAR* text, WCHAR** out);

// The whole statement ("%U%U%U": select, from, where; then " " and the by
// clause). *statement is allocated (free()). 0 or a negative engine code.
int S_make_sql_stmt(_DB_StreamRecord* stream, const _DB_StateSelect* state, _ZE_LogFile* log_file,
                    WCHAR** statement, int* shape_selected, const _ZE_LayerRecord* union_layer);

// The select list of the query's columns into the stream's select text.
int S_make_select_statement(_DB_StreamRecord* stream, long column_count, WCHAR** columns,
                            const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                            int* shape_selected, int log_query, WCHAR* log_owner, long log_kind,
                            WCHAR* target_owner, WCHAR* target_table, WCHAR* log_rowid_column,
                            int versioned, const _ZE_LayerRecord* union_layer,
                            const _ZE_LogFile* log_file);

// One unqualified column of a one-table query: a column that is a prefix of
// one of the feature and grid-index table columns (FID, AREA, LEN, ENTITY,
// POINTS, NUMOFPTS, SP_FID, GX, GY) is qualified with the table (or alias),
// "*" becomes "<table>.*", any other column is written as it stands.
int S_compare_column_to_zel_names(_DB_ConnectionRecord* conn, const WCHAR* table,
                                  const WCHAR* column, int log_query, const WCHAR* alias,
                                  SQLStringBuilder* select);

// ---- From and where clauses -----------------------------------------------------------------

int S_make_from_clause(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                       const _DB_StateSelect* state, int log_query, WCHAR* log_owner,
                       _ZE_LogFile* log_file, WCHAR* from_text, long add_feature_table);
int db_regenerate_from_clause(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                              const _DB_StateSelect* state, int log_query, WCHAR* log_owner,
                              _ZE_LogFile* log_file, WCHAR* from_text, void* ignored,
                              long add_feature_table);
int S_make_where_clause(_DB_StreamRecord* stream, const ZE_SQL_CONSTRUCTW* construct,
                        const _DB_StateSelect* state, _ZE_LogFile* log_file, int row_lock_filter);

// The entity condition of an entity mask on a feature table's ENTITY column
// ("E = 1 OR E = 257 ..."), into condition (room for 16 terms). 0.
int S_get_binary_entity_string(long mask, const WCHAR* entity_column, char* condition);
// Merges the entity condition of the stream's query into its where clause:
// 0, -20 when no layer is among the tables, -12.
int db_get_entity_type_string(_DB_StreamRecord* stream, char* condition);

// ---- Checks of the client's texts -------------------------------------------------------
