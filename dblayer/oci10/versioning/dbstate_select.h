// The state selection of a stream and the lineage texts of versioned reads.
//
// A multiversioned registered table is never read as it stands: its rows
// are the base table's rows that no state of the reader's lineage deleted,
// together with the rows that the lineage's states added to its adds table
// A<n> (and did not delete again in D<n>). The per-connection server fills a
// _DB_StateSelect per stream; db_make_state_select_clause turns it and one
// table of the query into a parenthesised SQL table expression that stands
// where the table's name would, followed by the table's alias V__<n>.
//
// The lineage texts are small SELECTs on the instance's STATE_LINEAGES that
// list the states of a lineage, of a sub-lineage or of a range, with literal
// ids or with bind names. All texts are UTF-16, built line by line through
// the SQL text builder (sql_string.h); a line ends with a line feed only when
// ZELPRETTYSQL is set. Every function returns 0 or a negative engine code.
#pragma once

#include <cstdint>

#include "dbconn.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct SQLStringBuilder;
struct ZE_ERRLOG;
struct ZE_STATEINFO;

enum {
    DB_STATESEL_TOO_LONG = -250,          // a caller's buffer too small for the text
    DB_STATESEL_OTHER_BRANCH = -190,      // a start id outside the state's lineage
    DB_STATESEL_INVALID_QUERY_KIND = -213 // a spatial query kind without a filter form
};

// Select types: which filter db_make_state_select_clause builds.
enum {
    DB_SELECT_NONE = 0,
    DB_SELECT_NOT_VERSIONED = 1,
    DB_SELECT_STANDARD = 2,
    DB_SELECT_STANDARD_SL_JOIN = 3,
    DB_SELECT_STANDARD_INSERT = 4,
    DB_SELECT_STANDARD_INSERT_SL_JOIN = 5,
    DB_SELECT_NOCHANGE_UPDATE = 6,
    DB_SELECT_NOCHANGE_DELETE = 7,
    DB_SELECT_UPDATE_NOCHANGE = 8,
    DB_SELECT_UPDATE_UPDATE = 9,
    DB_SELECT_UPDATE_DELETE = 10,
    DB_SELECT_VERSION_INSERT = 11,
    DB_SELECT_UPDATE = 12,
    DB_SELECT_DELETE = 13,
    DB_SELECT_RESTORE = 14,
    DB_SELECT_INSERT_RESTORE = 15,
    DB_SELECT_DIFF_NONE = 16,
    DB_SELECT_RETURNS_NO_ROWS = 17
};

// Kinds of DB_state_lineage_string: the stream's source, the difference
// state, and a text only (the layer's own callers).
enum { DB_LINEAGE_SOURCE = 4, DB_LINEAGE_DIFF = 5, DB_LINEAGE_TEXT_ONLY = 6 };
// Kinds of DB_state_sublineage_string.
enum { DB_SUBLINEAGE_SOURCE_BINDS = 0, DB_SUBLINEAGE_LITERALS = 1, DB_SUBLINEAGE_DIFF_BINDS = 2 };

// One table of a query.
struct _DB_StateSelectTable {
    WCHAR* table_name;       // owner-qualified as the query names it
    int32_t registration_id; // the n of A<n>, D<n>, V__<n>
    WCHAR* row_id_column;    // the registered row-id column
    WCHAR** columns;         // the select list, in order (a name that is no identifier is an
                             // expression written as it stands)
    int16_t column_count;
    int32_t registered_columns; // non-zero when the table has column registry entries
    WCHAR* alias;               // "V__<registration id>"
};

// The state selection of a stream (the server keeps one inside its stream
// record; the layer's own callers build one on the stack).
struct _DB_StateSelect {
    int32_t select_type;
    int64_t source_state_id; // 0: the base state
    int64_t diff_state_id;
    int64_t source_lineage_name;
    int64_t diff_lineage_name;
    // Kept by the per-connection server; not read here.
    int32_t server_flags;
    int32_t server_words[3];
    // Lineage texts (SELECTs returning state ids), owned by the selection.
    WCHAR* source_lineage;
    WCHAR* diff_lineage;
    WCHAR* source_sublineage; // null when the source lies on the difference state's path
    WCHAR* diff_sublineage;
    WCHAR* past_sublineage;
    int32_t layer_table_index; // the stream's layer table among tables (-1 none)
    _DB_StateSelectTable* tables;
    int32_t table_count;
    _ZE_LogFile* log_file; // restricts the rows of the table of its registration
    // Set by the query code when the stream's layer table is one of tables:
    // the standard and archiving filters then leave their closing line out.
    int32_t layer_table_versioned;
    int32_t extra_binds; // 2 for each sub-lineage text present
    int64_t diff_common_ancestor;
    int64_t source_common_ancestor;
};
typedef _DB_StateSelect DB_StateSelect;

// A prepared lineage or list subquery (archiving, raster history). The
// caller sets bind_suffix and use_binds, binds start_id, state_id and
// lineage_name to the names the text carries and frees sql.
struct _DB_ListSubquery {
    char bind_suffix; // '1', '2', '3'
    WCHAR* sql;
    int64_t start_id; // start or low id
    int64_t state_id; // state or high id
    int64_t lineage_name;
    int32_t use_binds;
};
typedef _DB_ListSubquery DB_ListSubquery;

// Writes an id list as literal text (the server's): a new text the caller
// frees with free(), 0 or an engine code.
typedef int (*DB_StateListWriter)(const int64_t* ids, int32_t count, WCHAR** text);

// ---- The filter of one table --------------------------------------------------

// Appends the filter of tables[table_index] for the select type to builder,
// or without a builder sets one up: capacity > 0 is the caller's buffer
// *text of that many characters (emptied first), capacity <= 0 a growable
// buffer returned in *text (the caller frees it, whatever the result). The
// layer is given for a spatial query only; table and owner name the table
// as the query spells it. column_flag goes to the UPDATE filter only.
int db_make_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* selection, const _ZE_LayerRecord* layer,
                                const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                int32_t capacity, WCHAR** text, int32_t column_flag,
                                SQLStringBuilder* builder);
// The characters to reserve for that filter (its length plus 1, plus 828
// for a base-state selection); a negative engine code when it cannot be
// built.
int db_sizeof_state_select_clause(_DB_ConnectionRecord* conn, const _DB_StateSelect* selection,
                                  const _ZE_LayerRecord* layer, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index);
// 1 when the filter of the selection's type holds a UNION, else 0.
int db_state_select_has_set_operator(const _DB_StateSelect* selection, ZE_ERRLOG* error_log);

// ---- Lineage texts (growable buffers the caller frees with free()) ------------

int DB_state_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            DB_StateListWriter writer, int32_t registration_id, WCHAR** text,
                            int32_t use_binds, int32_t difference, int32_t kind);
int DB_state_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                               const ZE_STATEINFO* b, DB_StateListWriter writer,
                               int32_t registration_id, int64_t* common_ancestor, WCHAR** text,
                               int32_t reserved, int32_t kind);
int DB_state_past_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                                    const ZE_STATEINFO* b, DB_StateListWriter writer,
                                    int32_t registration_id, int32_t reserved, WCHAR** text);
int DB_state_partial_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                    int64_t start_id, DB_StateListWriter writer, WCHAR** text);
// A literal list from the writer, or, for a long list of small ids, a
// subquery over a temporary log file of the connection.
int DB_state_list_string(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                         DB_StateListWriter writer, WCHAR** text);
// Frees a state list text and deletes the connection's temporary log file.
int DB_state_list_string_free(_DB_ConnectionRecord* conn, WCHAR* text);

int DB_state_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                              _DB_ListSubquery* subquery);
int DB_state_partial_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                      int64_t start_id, _DB_ListSubquery* subquery);
int DB_state_partial_sublineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                         int64_t start_id, _DB_ListSubquery* subquery);
int DB_state_list_subquery(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                           int64_t lineage_name, _DB_ListSubquery* subquery);

// Frees the connection's lineage join texts and deletes its temporary state
// list log file (the connection's end).
void db_state_select_release(_DB_ConnectionRecord* conn);
