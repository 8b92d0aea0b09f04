// State-select parameters and small query utilities of the DB2 layer.
//
// A versioned query's text carries its lineage values, log-file data id,
// search envelope and keyset id as unnamed parameter markers, so that the
// text stays the same from one state to the next. While a generator writes
// the text it records, per query key (the registration id of the query
// table), the kinds of marker groups in the order they stand in the text;
// when the statement runs they are bound from marker 1 in that order, and the
// caller binds its own markers after them.
//
// Marker kinds and their values (BIGINT unless said):
//   1 lineage of the state: lineage name, state id (state_lineage_a)
//   2 lineage of the difference state: the same (state_lineage_b)
//   3 sublineage: lineage name, state id, lower bound (state_sublineage_a)
//   4 reverse sublineage: the same (state_sublineage_b)
//   5 past sublineage: lineage name, common lineage id (state_past_sublineage)
//   6 log file: its data id (INTEGER)
//   7 spatial element: xmin, ymin, xmax, ymax (DOUBLE), srid (INTEGER); the
//     form without stream binds the caller's search shape as one BLOB
//   8 keyset: the stream's keyset id (INTEGER); nothing without stream
#pragma once

#include <cstdint>

#include "Db2Cli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_QueryInfo;

enum {
    DB_STATE_PARAM_MAX_KINDS = 100, // kinds one list holds
    DB_STATE_PARAM_SLOTS = 102,     // words of a list's kind array
    DB_STATE_PARAM_INDICATOR = 100  // the word that doubles as the BIGINT indicator
};

// The marker kinds of one query key, in text order.
struct DB_StateSelectParams {
    int32_t key;
    int32_t count;
    int32_t kinds[DB_STATE_PARAM_SLOTS];
};

// The lists of a connection or of a stream's copy.
struct DB_StateSelectParamSet {
    DB_StateSelectParams* lists;
    int32_t count;
};

// Empties the list of the key, creating it when missing: 0 or -12.
int db_init_state_select_params(_DB_ConnectionRecord* conn, int32_t key);
// Appends a kind to the list of the key (created when missing): 0, -12, or
// -66 when the list already holds DB_STATE_PARAM_MAX_KINDS kinds.
int db_add_state_select_param(_DB_ConnectionRecord* conn, int32_t key, int32_t kind);
// Appends the kind of one lineage text of the selection when that text holds
// a "?": which 0 kind 1, 1 kind 2, 3 kind 3, 2 kind 4, 4 kind 5.
int db_add_state_select_lineage_params(_DB_ConnectionRecord* conn, int32_t key,
                                       const _DB_StateSelect* selection, int32_t which);
// Markers of the connection's list of the key (0 without a list): 0.
int db_get_num_state_select_params(const void* ignored, _DB_ConnectionRecord* conn, int32_t key,
                                   int32_t* count);
// The list of a key in a set, or null.
DB_StateSelectParams* db_find_state_select_params(DB_StateSelectParamSet* set, int32_t key);
// A deep copy of the connection's lists into *copy (freed first): 0 or -12.
int db_copy_state_select_params(_DB_ConnectionRecord* conn, DB_StateSelectParamSet* copy);
void db_free_state_select_params(DB_StateSelectParamSet* set);
// Gives the stream its own copy of the connection's lists (replacing the one
// it kept) when its statement is prepared: 0 or -12.
int db_stream_keep_state_select_params(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);

// Binds the kinds of the stream's copy of the key's list on the stream's
// statement, from *next_marker (1 when 0 or less); *next_marker ends behind
// the last marker bound. 0, -65 (kind 6 without log file) or -51 (the
// statement's diagnostic recorded on the connection; the stream's statement
// is dropped).
int db_bind_state_select_params(_DB_StreamRecord* stream, int32_t key, int32_t* next_marker);
// The same on a statement of the stream's own (a query's); the statement is
// kept after a failed bind.
int db_bind_state_select_params_on(_DB_StreamRecord* stream, int32_t key, db2cli::SQLHSTMT stmt,
                                   int32_t* next_marker);
// The markers one kind binds in the stream form (kind 7: five).
int db_state_select_kind_markers(int32_t kind);
// The same with the connection's list on a cursor of the caller; kind 7
// binds the search shape (shape bytes, its length in *shape_indicator).
int db_bind_state_select_params_no_stream(_DB_ConnectionRecord* conn, int32_t key,
                                          db2cli::SQLHSTMT cursor, const _DB_StateSelect* selection,
                                          void* shape, db2cli::SQLLEN* shape_indicator,
                                          int32_t* next_marker);

// ---- Integer lists as markers -------------------------------------------------------
// Parses "5,7,9": the integers (malloc'ed) and one "?" text per integer (a
// block from ZES_allocate_wstring_array, 10 units each). 0; -1 without text;
// -66 for a text that is not a list of integers; -12 without memory.
int db_gen_integer_bind_array(const WCHAR* list, int32_t* count, int32_t** values,
                              WCHAR*** markers);
// Rewrites the first "<column> IN (<integers>)" of text into one with one
// marker per integer ("... IN (?,?,?) " and the rest); *new_text is a
// malloc'ed text, or null (count 0) when the text has no such list. 0 or -12.
int db_gen_bind_string(const WCHAR* text, const WCHAR* column, int32_t* count, int32_t** values,
                       WCHAR*** markers, WCHAR** new_text);
void db_free_integer_bind_array(int32_t* values, WCHAR** markers, int32_t count);

// ---- The client's query description ----------------------------------------------------
// Makes a copy of the client's description the stream's (tables, columns,
// query type, where clause, log file, by-clause in upper case, additional
// names, entity type; texts only when present and not empty); the stream's
// table list and where clause refer to the copy. A keyset query needs the
// connection's keyset table. 0; -259 without description; -442 without
// keyset table; -12.
int db_set_queryinfo(_DB_StreamRecord* stream, const _ZE_QueryInfo* info);
// Frees the stream's copy (nothing without one).
void db_free_queryinfo(_DB_StreamRecord* stream);

// ---- Names ----------------------------------------------------------------------------
// 0 when equal under DB2's rules (case ignored; delimiters dropped when
// either name would need them), else the sign of the comparison.
int db_compare_names(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b);
int db_compare_wnames(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b);
int db_compare_partial_names(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b, int n);
// *flag 0: names are compared without regard to case. 0.
int S_get_case_sensitivity(_DB_ConnectionRecord* conn, int32_t* flag);

// ---- Single values and versions ------------------------------------------------------
// The 32-bit integer in the first column of the first row of the query; on
// failure the statement's diagnostic is the connection's extended error and
// the result is -37 (SQLSTATE 42S02) or the failing step's code (-4 without
// a row).
int db_fetch_int(_DB_ConnectionRecord* conn, const WCHAR* query);
// The DB2 version read at instance open; each output may be null. 0.
int db_get_dbms_release(_DB_ConnectionRecord* conn, int32_t* major, int32_t* minor, int32_t* level);
