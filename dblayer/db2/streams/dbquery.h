// Query streams over tables: the set-up that turns the client's query
// description into one SELECT (select list, from and where clauses, the
// client's by clause), its prepare, describe and execution, and the rows it
// hands to the server one at a time.
//
// The road of a query: DB_stream_init, DB_stream_init_query_layer (builds
// and prepares the statement), DB_stream_describe_sql, DB_stream_execute_query,
// DB_stream_fetch_row until -4, DB_stream_close. The statement and its fetch
// buffers live in the stream's query record (DB_QueryStream) from the set-up
// to the stream's next close; a second set-up on the same stream replaces
// them.
//
// The server's row buffer holds one value slot per described column, by
// engine column type: ZE_INT16 a 16-bit integer, ZE_INT32 32-bit, ZE_FLOAT32
// a float, ZE_FLOAT64 a double, ZE_INT64 a 64-bit integer, ZE_STRING /
// ZE_NSTRING / ZE_UUID UTF-16 text with room for the column's size and a
// terminator, ZE_DATE a struct tm, ZE_BLOB / ZE_CLOB / ZE_NCLOB a
// ZE_BLOB_INFO whose buffer takes DB_QUERY_SEGMENT_BYTES bytes (character
// large objects as UTF-16): the first segment arrives with the row, the rest
// through DB_stream_get_blob_segment. One 16-bit indicator per column: 1
// NULL, 2 a value.
//
// What a client sends never changes what the statement does: table names
// are identifiers, columns are identifiers or one aggregate over one, and the
// where and by clauses are single SQL fragments (db_query_check_clause); a
// refused text gives -42 before anything is prepared.
#pragma once

#include <cstdint>

#include "dbcli.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zeldb_codes.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct _ZE_QueryInfo;
struct ZE_COLUMN_DEFW;
struct ZE_REGINFO;
struct DB_SearchFilters;
struct DB_QueryXmlConstraints;
struct _DB_DescribeListRecord;

enum {
    DB_QUERY_SEGMENT_BYTES = 60000,   // a large value's piece in the row and per segment
    DB_QUERY_LONG_BYTES = 1000000,    // first buffer of a large value
    DB_QUERY_SHAPE_BYTES = 1048577,   // the shape column's buffer; a longer shape is read alone
    DB_QUERY_ROW_BYTES = 65536,       // row buffer when the stream's settings give none
    DB_QUERY_LOG_IDS = 150,           // entries of a stream's log-id array
    DB_QUERY_LOG_REF_UNITS = 512,     // the select item an automatic log reads
    DB_QUERY_SYNTAX = -42,            // a client text the statement cannot take
    DB_QUERY_LAYER_MISMATCH = -24,    // a layer or log file the query does not read
    DB_QUERY_NO_SELECT = -25,         // no select privilege
    DB_QUERY_ROW_ID_UNRESOLVED = -144 // ZE_ROW_ID names no table of the query
};

// The longest argument of the select list's shape item ({alias}.{column} or
// the column as written).
constexpr int DB_QUERY_SHAPE_ARG_UNITS = 400;

// One result column's fetch buffer.
struct DB_QueryColumn {
    int16_t host_type;      // CLI buffer type of the bind or read
    int32_t bytes;          // bound buffer size (long columns: their buffer's)
    void* data;             // a slice of the row buffer, or the long buffer
    int32_t is_long;        // read with SQLGetData after each fetch
    db2cli::SQLLEN ind;     // indicator or length of the current row
    int64_t total;          // length of a long value, bytes
    int64_t offset;         // read offset of a long value
    int32_t truncated;      // the shape column: the value passed the buffer (total: its length)
    unsigned char date[16]; // date work buffer
};

// The query record of a stream (owned behind the stream's query slot).
struct DB_QueryStream {
    SQLStringBuilder select_text;
    SQLStringBuilder from_text;
    SQLStringBuilder where_text;
    SQLStringBuilder sql_text;
    DB_CLI_DEF def; // the statement
    int32_t query_ready;
    int32_t fetch_shapes;
    int32_t rowid_pos;     // -1 absent
    int32_t logid_pos;     // the automatic log's key column, -1 absent
    int32_t log_by_column; // the automatic log keeps a key column's values
    int32_t shape_index;
    int32_t has_xml; // a queried table has XML columns
    // The description of the prepared statement.
    int32_t described;
    int16_t num_columns;
    ZE_COLUMN_DEFW* defs;
    int32_t* sizes;
    int16_t* types;
    // Fetch buffers (laid out at execution).
    unsigned char* row_buffer;
    int32_t array_bytes; // -1 while there is no row buffer
    DB_QueryColumn* cols;
    int32_t col_count;
    int32_t loaded;     // the current row is fetched and not yet handed out
    int32_t end_status; // 110 once the rows ran out
    // Markers: the client's dynamic parameters from param_first_marker, then
    // the keyset id.
    int32_t keyset_marker; // 0: no keyset
    int32_t keyset_value;
    db2cli::SQLLEN keyset_ind;
    int32_t params_bound;
    int32_t param_first_marker;
    // The log file the rows are read through (during the set-up only), and
    // the data id its subselect binds at marker 1 (logfile_marker 1).
    const _ZE_LogFile* logfile;
    int32_t logfile_marker;
    int32_t logfile_data_id;
    db2cli::SQLLEN logfile_ind;
    // The layer's shapes: shape_index is the select-list position of the
    // shape expression (-1 none), its value copied into the server's shape
    // slot.
    LONG shape_eflags;
    // The columns the server described (-1: all), and the shape test of a
    // search (null: none).
    int32_t user_columns;
    DB_SearchFilters* exact;
    // What the search statement added after the client's columns: the
    // shape for the exact test, the row id the shapes' feature ids read.
    int32_t shape_added;
    int32_t rowid_added;
    // Rows that share a feature (a join of the layer's table): the id of
    // the feature in the server's shape slot, the id of the feature the
    // filters turned down last (0: none), and whether the row at hand is of
    // the feature in the slot (its shape indicator 3, nothing copied).
    int32_t current_fid;
    int32_t rejected_fid;
    int32_t same_feature;
    // The layer's row id added behind the client's columns of a query of
    // its shapes (rowid_added without a search): its select item.
    WCHAR rowid_ref[DB_QUERY_LOG_REF_UNITS];
    // The layer's annotation texts (DB2GSE.ZelAnnotation of the shape's
    // argument), selected behind the client's columns and the documents of
    // their XML columns when the layer keeps annotation: annotation_pos is
    // that result column (-1 none), shape_arg the argument of the shape item.
    int32_t annotation_added;
    int32_t annotation_pos;
    WCHAR shape_arg[DB_QUERY_SHAPE_ARG_UNITS];
    // A shape longer than the shape column's buffer is read again alone by
    // its row id from the layer's table (points_table, owner.table, and its
    // spatial column; empty when the stream reads the shape through a
    // version filter): the shape statement, its buffer and the buffer's size
    // (0 while the statement is not open).
    WCHAR points_table[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    WCHAR points_column[DB_OWNER_UNITS];
    DB_CLI_DEF points_def;
    unsigned char* points_buffer;
    int64_t points_bytes;
    // The automatic log of the rows (read at the first execution), and
    // whether its key column was added after the client's columns.
    int32_t autolog_set;
    _ZE_LogFile autolog;
    int32_t logid_added;
    // A predefined summary of a versioned table's added or deleted rows or
    // of a history table's span (kind 1, 2 or 3; 0 none) and the
    // registration of the rows its first column names (the versioned
    // table's, the archiving table's), from the stream's record of the text
    // just made, at the statement's preparation.
    int32_t predefined_kind;
    int32_t predefined_reg_id;
    // A query with versioned tables: the state selection it was written
    // for (not owned; null otherwise), the state it read then (select
    // type, source state, lineage name, difference state), and the markers
    // of its version filters, which follow the log file's.
    const _DB_StateSelect* versioned;
    int64_t version_key[4];
    int32_t version_markers;
    // The registration and log file of a versioned query's set-up, for
    // writing its statement again.
    int32_t kept_reg_set;
    ZE_REGINFO kept_reg;
    int32_t kept_logfile_set;
    _ZE_LogFile kept_logfile;
    // The joins and conditions of the query's XPath and document-property
    // constraints, with the log files of the documents the XPath
    // constraints select (null: none; dbquery_xml.cpp).
    DB_QueryXmlConstraints* xml_constraints;
    // The describe cache: the registration ids of the query's tables (null
    // when the statement is not kept there), and the entry that describes
    // the statement (null: DB2 describes it). A statement the cache
    // describes is prepared at its execution.
    int32_t* desc_reg_ids;
    int32_t desc_reg_count;
    WCHAR* desc_key; // the select and FROM texts, which give the columns (malloc'ed)
    _DB_DescribeListRecord* desc_entry;
};

// ---- Set-up -----------------------------------------------------------------------------

// Builds the stream's statement from the query description and prepares it:
// 0, or -259, -442, -24, -25, -144, -169, -42, -37, -38, -12, -51 (the
// DB2 diagnostic in the stream's extended error), -343 (a constrained XML
// column that does not exist), -344 (its table not in the query), -345,
// -346, -370 (an XPath constraint the search does not take). A query of registered tables that
// the connection's describe cache knows (its select list and FROM clause; not while the server's
// DISABLEDC is set) is described from the cache and prepared at its execution; the rows are read
// as DB2 describes the statement then, and a statement whose columns no longer are the cached
// ones refuses them (-51, the entry dropped). An XML column in the select list comes
// back as XML (ZE_XML_TYPE: the server's slot is a ZE_XMLDOC that receives the row's document,
// dbxml_io.h). The tables of a state selection that carry a registration id are read through their
// version filters under their aliases (V__<id>). A layer's spatial column in the select list comes
// back as the engine's shape (ZE_SHAPE_TYPE: the server's slot is a ZE_SHAPE that receives the
// compressed feature).
int DB_stream_init_query_layer(_DB_StreamRecord* stream, const _ZE_QueryInfo* queryinfo,
                               const _DB_StateSelect* state_select, _ZE_LogFile* logfile,
                               _ZE_LayerRecord* logfile_layer);
// The same with the caller's registration of the query's one table
// (zeldb_streams.h): this layer's set-up looks its registrations up by the
// layer's owner and table, not by the query's text, so it asks for them
// itself and the answer is not read.
int DB_stream_init_query_layer_known(_DB_StreamRecord* stream, const _ZE_QueryInfo* queryinfo,
                                     const _DB_StateSelect* state_select, _ZE_LogFile* logfile,
                                     _ZE_LayerRecord* logfile_layer, const WCHAR* looked_up,
                                     const ZE_REGINFO* registration);

// The first place in text where "{prefix}." occurs, or null.
const WCHAR* db_check_for_aliased_feature_columns(_DB_ConnectionRecord* conn, const WCHAR* prefix,
                                                  const WCHAR* text);

// The stream's query record, made on first use (null when memory runs out).
DB_QueryStream* db_query_stream(_DB_StreamRecord* stream, int create);

// The registration of a query table through the server: 0, -220, or the
// server's code.
int db_query_registration(_DB_StreamRecord* stream, const WCHAR* table, ZE_REGINFO* reg);

// ---- XML constraints ------------------------------------------------------------------

// The XPath constraints (each selecting its documents into a log file of
// document ids, dbxml_io.h) and the document-property constraints
// of the stream's query, kept in q for the clauses: 0, -343, -344, -345,
// -346, -370, the log file's or the DBMS's failure (on the stream; nothing
// kept).
int db_xml_column_init(_DB_StreamRecord* stream, DB_QueryStream* q);
// The joins of query table table_index, put behind its FROM entry (before
// the entry's comma): 0 or -12.
int S_add_xml_tables_to_from(const DB_QueryStream* q, int32_t table_index, SQLStringBuilder* b);
// The constraints' conditions joined to the WHERE text: 0 or -12.
int S_add_xml_where_clause(const DB_QueryStream* q, SQLStringBuilder* b);
// The documents of the XML columns among the client's result columns,
// read with the rows: each column's document table joined to its table
// (behind the table's FROM entry) and its xml_doc column appended to the
// select text b, once a column. written: the result columns of each of the
// query's select items; user_columns their sum. 0, -12, a describe's code.
int S_add_xml_select_columns(_DB_StreamRecord* stream, DB_QueryStream* q, SQLStringBuilder* b,
                             const int32_t* written, int32_t user_columns);
// The result column of the document of the XML column at position, or -1
// when it is read by its id.
int db_query_xml_document_column(const DB_QueryStream* q, int32_t position);
// The document columns appended behind the client's columns.
int32_t db_query_xml_document_count(const DB_QueryStream* q);
// The constraints dropped and their log files deleted.
void db_query_xml_free(_DB_StreamRecord* stream, DB_QueryStream* q);

// ---- Clauses -----------------------------------------------------------------------------

// 0 when the client's where or by clause is one SQL fragment (quotes closed,
// parentheses balanced, no statement separator or comment outside quotes),
// else -42.
int db_query_check_clause(const WCHAR* text);
// 0 for a name of identifier parts joined by points (star: or "*", "t.*"),
// else -42.
int db_query_check_name(const WCHAR* text, int star);
// 0 for a select-list item: a name, "*", "t.*", or one aggregate over one
// ("COUNT(*)", "MAX(T.A)", "COUNT(DISTINCT A)"), or an expression that stays
// one item of the select list (db_check_query_column), else -42.
int db_query_check_column(const WCHAR* text);
// The FROM clause of the stream's query ("from " and the tables).
int S_make_from_clause(_DB_StreamRecord* stream, DB_QueryStream* q);
// The WHERE clause (empty without conditions).
int S_make_where_clause(_DB_StreamRecord* stream, DB_QueryStream* q);

// ---- Versioned tables -------------------------------------------------------------------

struct _DB_StateSelectTable;

// The stream's state selection when it reads a table through its version
// filter (an entry with a registration id), else null.
const _DB_StateSelect* db_query_state_select(const _DB_StreamRecord* stream);
// The versioned entry of the selection that a table (owner, table as the
// name parser gives them) names, or null; *index (when given) its place.
// With one table in the selection its name alone identifies it.
const _DB_StateSelectTable* db_query_version_entry(_DB_StreamRecord* stream,
                                                   const _DB_StateSelect* selection,
                                                   const WCHAR* owner, const WCHAR* table,
                                                   int32_t* index);
// A select-list item of a versioned query with ", ": a reference to a
// versioned table as {alias}.{column}, an aggregate with its argument so;
// anything else as written. 0 or -12.
int db_query_version_item(_DB_StreamRecord* stream, const _DB_StateSelect* selection,
                          const WCHAR* column, SQLStringBuilder* b);
// ZE_ROW_ID of a versioned table ("{alias}.{row-id column} ZE_ROW_ID, "):
// unqualified the first versioned table's, qualified the one it names.
// *handled 0 when it names no versioned table. 0, -169, -12.
int db_query_version_rowid(_DB_StreamRecord* stream, const _DB_StateSelect* selection,
                           const WCHAR* column, SQLStringBuilder* b, int* handled);
// The user's where or by clause with each reference to a versioned table
// ("owner.table." or "table.", any case, outside quotes, not inside a longer
// name; a bare table name two entries share is left) written as
// "{alias}.": a new text in *out (free()). 0 or -12.
int db_parse_user_clause(_DB_StreamRecord* stream, const _DB_StateSelect* selection,
                         const WCHAR* text, WCHAR** out);
// The same for a statement of the connection's own, user the default owner
// of the entries' names.
int db_parse_user_clause_of(_DB_ConnectionRecord* conn, const WCHAR* user,
                            const _DB_StateSelect* selection, const WCHAR* text, WCHAR** out);
// The client's dynamic parameters bound on def at consecutive markers from
// first_marker: 0, -65, -114, -37, -42 or -51 (the diagnostic on the stream).
int db_stream_bind_parameter_values(_DB_StreamRecord* stream, DB_CLI_DEF* def, int first_marker);
// The version filter of selection->tables[index] and a comma, appended to
// the FROM text; its markers recorded under the entry's registration id.
int db_query_version_filter(_DB_StreamRecord* stream, const _DB_StateSelect* selection,
                            int32_t index, SQLStringBuilder* b);
// Writes a versioned query's statement again when the selection's state
// is no longer the one it was written for (and prepares it): 0 or the
// set-up's codes.
int db_query_version_refresh(_DB_StreamRecord* stream, const _DB_StateSelect* selection);
// Writes the version filter of selection entry index again with the
// envelope condition on the spatial column (the search's markers, bound
// with the filter's) in place of the one in the FROM text: 0, -65 (the
// filter is not in the FROM text), -12.
int db_query_version_search_filter(_DB_StreamRecord* stream, DB_QueryStream* q, int32_t index,
                                   const WCHAR* spatial_column);
// The markers the stream's copy of the version filters' lists binds.
int db_query_version_markers(_DB_StreamRecord* stream, const _DB_StateSelect* selection,
                             int32_t* count);
// Binds them on the statement from *next_marker, which ends behind them:
// 0, -65, -51.
int db_query_bind_version_markers(_DB_StreamRecord* stream, const _DB_StateSelect* selection,
                                  db2cli::SQLHSTMT stmt, int32_t* next_marker);

// ---- Execution and rows ----------------------------------------------------------------

// The client's own statement (not one the layer builds): its text kept,
// the layer's clauses of an earlier set-up dropped.
int DB_stream_prepare_sql(_DB_StreamRecord* stream, const WCHAR* sql, int spare);
// Prepares a statement the layer wrote (the clauses and positions of the
// query record stay): 0, -37, -25, -38, -42, -51, -12.
int db_query_prepare(_DB_StreamRecord* stream, const WCHAR* sql);
// Prepares the statement the describe cache described at the set-up: 0,
// the prepare's codes, or -51 when the statement no longer has the cached
// columns (the entry dropped).
int db_query_prepare_described(_DB_StreamRecord* stream, DB_QueryStream* q);
// *num_columns and *column_defs (a new array, free()) the described columns;
// *column_layers (when asked for) a new zeroed array of layer pointers.
int DB_stream_describe_sql(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo,
                           int16_t* num_columns, ZE_COLUMN_DEFW** column_defs,
                           _ZE_LayerRecord*** column_layers);
int DB_stream_execute_query(_DB_StreamRecord* stream, LONG auto_log, LONG log_only,
                            _DB_StateSelect* state_select, void** row_buffer);
int db_execute_sql(_DB_StreamRecord* stream);
// 0 a row, -4 no more rows, else an engine code.
int DB_stream_fetch_row(_DB_StreamRecord* stream, LONG add_to_log, void** row_buffer,
                        SHORT* indicators, LONG* filter_results, LONG* row_id);
// The row-id value of the current row: 0 without a row-id column or for a
// NULL.
int db_get_current_fid(_DB_StreamRecord* stream);
int DB_stream_get_blob_segment(_DB_StreamRecord* stream, SHORT column, LONG max_bytes, LONG* length,
                               void* buffer);
int DB_stream_reset_reset_blob(_DB_StreamRecord* stream, SHORT column);
// Removes trailing blanks, line feeds and tabs in place.
void db_rightjust(WCHAR* text);

// ---- Log ids and log-file queries ---------------------------------------------------------

// The description of the prepared statement (once): 0 or the describe's code.
int db_query_describe(_DB_StreamRecord* stream, DB_QueryStream* q);
// The column the automatic log of the stream's rows reads and the select
// list lacks: nothing (*reference empty) without an automatic log, or when
// the row id the log takes is selected (rowid_pos) or, for a log of a key
// column, an integer column of that name is among the client's columns
// (it becomes logid_pos); else *reference is the column to append,
// "{table}.{column}" ({table} the alias of a versioned table), and *by_key
// whether it is read as a key column. A log of a layer's features on rows
// that may have no shape (bare_rows) reads the row id of the rows with a
// shape only, as a key column of its own. 0, -42 (a name that is no identifier),
// -186 (a log of row ids whose table has no registered row-id column), the
// registration's code, -12.
int db_query_autolog_column(_DB_StreamRecord* stream, DB_QueryStream* q, int bare_rows,
                            WCHAR* reference, int32_t units, int32_t* by_key);
// The automatic log's column appended to the statement of a query the
// layer built, which is prepared again (the client's columns unchanged):
// 0, -1 (no select list or FROM text to extend), the codes above, the
// prepare's code.
int S_maybe_add_autolog_column(_DB_StreamRecord* stream, DB_QueryStream* q);
// The row id of the stream's layer appended to the statement of a query the
// layer built that selects the layer's shapes but not its row id (prepared
// again, the client's columns unchanged), so that each shape carries its
// feature id and rows of one feature in a row are known: 0 (also when the
// layer's table has no registered row-id column or the statement is not
// one the layer wrote: nothing added), -42, the registration's code, the
// prepare's code, -12.
int db_add_rowid_column(_DB_StreamRecord* stream, DB_QueryStream* q);

// Copies count ids (at most DB_QUERY_LOG_IDS) into the stream's log-id
// array and fills its other entries with the last id: 0, -65 or -12.
int DB_set_log_id_array(_DB_StreamRecord* stream, int32_t count, const int32_t* ids);
// Closes the cursor and executes the statement again (the next fetch gives
// the first row): 0, or -51 with the DB2 diagnostic in the stream's
// extended error.
int DB_reexecute_logfile_query(_DB_StreamRecord* stream);

// ---- Fetch buffers ---------------------------------------------------------------------

int db_init_attr_array(_DB_StreamRecord* stream, DB_QueryStream* q);
// 0 a row, 110 no more rows, else an engine code.
int db_array_fetch_attrs(_DB_StreamRecord* stream, DB_QueryStream* q);
void db_free_attribute_buffers(DB_QueryStream* q);

// ---- Layer tables -----------------------------------------------------------------------

enum {
    DB_QUERY_NO_ROWID_COLUMN = -169, // the table's registration has no row-id column
    DB_QUERY_SHAPE_BYTES_BAD = -278  // a stored shape that does not hold what it announces
};

// The stream's layer: a layer the stream had when its table is one of the
// query's (whichever table comes first); else, with consult, the first of
// the query's tables with a layer through the layer cache (a table without
// a layer is passed over), which a layer the stream had must be. The
// layer's names are copied into the stream. 0, -24, -25 (no select
// privilege on the layer), or the cache's code.
int db_query_find_layer(_DB_StreamRecord* stream, bool consult);
// The layer becomes the stream's, its names copied into the stream: 0,
// -25 (no select privilege on it), or the catalogue's code.
int db_query_take_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer);
// 0 when the layer is one of the stream's query tables (or, without
// tables, the stream's layer names are empty or the layer's own), else -24.
int db_verify_layer_compatibility(_DB_StreamRecord* stream, const _ZE_LayerRecord* layer);
// The select-list item of a column of the stream's layer: the layer's
// spatial column becomes the extender's shape expression (*handled 1, the
// item appended to b), "ZE_ROW_ID" the layer table's registered row-id
// column, "*" of the layer's table (qualified with it, or bare, alone or
// among other columns) the table's columns one by one with the spatial
// column as the shape expression (and, bare, every other query table as
// {table}.*); any other column is left to the caller (*handled 0).
// position: the result column the item begins at; *written the result
// columns the item gives. 0, -169, -144 (a table no query table names),
// -12, the describe's code.
int db_query_layer_item(_DB_StreamRecord* stream, DB_QueryStream* q, SQLStringBuilder* b,
                        const WCHAR* column, int32_t position, int* handled, int32_t* written);
// The number of columns of a table ("SELECT *" described): 0 or the
// describe's code.
int db_query_table_column_count(_DB_StreamRecord* stream, const WCHAR* table, int32_t* count);
// The current row's shape value (a point count and an entity in the first
// 8 bytes, the compressed feature from byte 8) into the server's shape.
// 0, -278, -12.
int db_query_copy_shape(_DB_StreamRecord* stream, DB_QueryStream* q, const void* value,
                        int64_t bytes, void* shape);
// The current row's shape into the server's shape slot: 0, 3 (the row is of
// the feature the slot holds; nothing copied), a shape longer than the shape
// buffer read again alone (db_fetch_points_only) and its code, or
// db_query_copy_shape's code.
int db_copy_feature_row(_DB_StreamRecord* stream, DB_QueryStream* q, void* shape);
// The shape of the layer's row row_id alone, through the stream's shape
// statement, into the server's shape: 0, -186 (the layer's table has no
// row-id column), -12, -51 (the diagnostics in the stream's extended
// error), -278, the registration lookup's code.
int db_fetch_points_only(_DB_StreamRecord* stream, DB_QueryStream* q, int32_t row_id, void* shape);
// Frees the shape statement and its buffer; with reset, the stream's
// feature position (the feature in the slot, the one turned down, the
// same-feature switch) starts again.
void db_free_feature_array(_DB_StreamRecord* stream, int reset);
void db_free_feature_array_handle(DB_QueryStream* q, int reset);
