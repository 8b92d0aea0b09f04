// Versioned reads of layer and table queries: the tables of a query that the
// stream's state selection versions are read through their state-select
// subqueries (dbstate_select.h), the client's clauses name those
// subqueries' aliases, and the state values are bound by name.
//
// The difference cursor cache keeps the prepared statements of versioned
// reads whose selection is of a difference or edit kind (4 and above), by
// registration id, within the connection's cursor budget; a statement that
// finds no room runs on the stream's own default difference cursor.
//
// Every function returns 0 or a negative engine code unless it says.
#pragma once

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct ZE_ERRLOG;
struct ZE_COLUMN_DEFW;

// ---- The tables of a versioned query ------------------------------------------

// Whether the selection versions any table (a type other than 0 and 1 with
// an entry that carries a registration).
bool db_state_select_is_versioned(const _DB_StateSelect* state);
// Whether the version filter of the log file's registered table reads the
// log file: the selection versions that table. A statement by the log file
// then adds no condition of its own.
bool db_state_select_filter_reads_log(const _DB_StateSelect* state, const _ZE_LogFile* log);
// The selection a statement by a log file reads through: a copy of state in
// *sel without a log file, or with *filter_log (a copy of the log file) when
// by_filter; in_row (the layer's shapes kept in the table's own column, each
// row its own feature) makes the filter compare the entry's registered row
// ids. Null when state is.
_DB_StateSelect* db_state_select_for_log(const _DB_StateSelect* state, const _ZE_LogFile* log,
                                         bool by_filter, bool in_row, _DB_StateSelect* sel,
                                         _ZE_LogFile* filter_log);
// The entry of the selection that stands for owner.table (the query's
// table at `position`), or -1 when the table is not versioned.
int32_t db_state_select_entry_of(_DB_ConnectionRecord* conn, const _DB_StateSelect* state,
                                 const WCHAR* owner, const WCHAR* table);
// The subquery with its alias that stands for the entry in a from list, as
// a new text the caller frees with free(). With make_lineages the lineage
// texts of the source (and difference) state are made for it with bind
// names; type 2 is read as type 3. The layer is given for a spatial read.
int S_make_version_table_source(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                                int32_t entry, bool make_lineages, const _ZE_LayerRecord* layer,
                                WCHAR** text);
// Rewrites the references of a where, by or column text to the versioned
// tables ("OWNER.TABLE." and a bare "TABLE.") into their aliases ("V__7.").
// The clause may be reallocated (malloc); -12 without memory.
int db_parse_user_clause(_DB_ConnectionRecord* conn, WCHAR** clause, const _DB_StateSelect* state,
                         const WCHAR* current_user);

// The described columns of a versioned read that the union of the business
// and adds tables left as an unconstrained NUMBER (the adds table widens
// NUMBER(10) to NUMBER(38)) take the business table's description again:
// a client reads a versioned table with the column types it has. Columns
// are matched by name with the tables of the stream's selection, in order.
// The arrays are those of db_describe_select. 0, or the failure of the
// business table's describe.
int db_describe_versioned_as_business(_DB_StreamRecord* stream, int16_t count, ZE_COLUMN_DEFW* defs,
                                      int32_t* buffer_bytes, int32_t* oci_types);

// Binds the state values of the stream's selection by name on the
// statement (":source_state_id", ":source_lineage_name", ":diff_state_id",
// ":diff_lineage_name", ":source_common_ancestor", ":diff_common_ancestor",
// each a VARNUM; ":lf_data_id" when the filter left one pending). A name the
// statement lacks is no error. 0, or -51 with the DBMS error on the stream.
int S_bind_version_state_id(_DB_StreamRecord* stream, DB_SDA_DEF* sda);
// The state values a selection's clauses name by their markers (source and
// difference state and lineage, the two common ancestors) bound on a
// statement; slots keep the values until the statement has run. Markers
// the statement does not hold are passed over. 0 or the driver's code.
int db_bind_state_select_values(DB_SDA_DEF* sda, const _DB_StateSelect* state,
                                uint8_t slots[6][24]);

// Binds the data id of the log file whose rows the query reads as
// ":lf_data_id" (the id a from clause left pending on the connection is
// taken over by the stream, whose every statement then binds it). Nothing
// without one; a statement without the name is no error. 0, or -51 with
// the DBMS error on the stream.
int db_stream_bind_log_data_id(_DB_StreamRecord* stream, DB_SDA_DEF* sda);

// ---- The difference cursor cache ----------------------------------------------

struct DB_DiffCursor {
    int32_t hits;
    int32_t select_type;
    int32_t source_is_base; // the selection's first state id is 0
    int32_t diff_is_base;   // its second state id is 0
    int32_t log_same_table; // its log file belongs to the table
    int32_t layer_id;       // 0 for a table
    WCHAR* sql;             // the statement the cursor was prepared with
    DB_SDA_DEF sda;
    int32_t in_use; // a stream runs it
    DB_DiffCursor* next;
};
struct DB_DiffCacheEntry {
    int32_t registration_id; // 0: free
    int32_t hits;
    int32_t nodes;
    DB_DiffCursor* head;
};

// The table of 200 entries, once per connection: 0 or -12.
int db_cache_diff_initialize(_DB_ConnectionRecord* conn);
// A cursor of the registration prepared for this statement and free: 0 and
// the node, or -1.
int db_cache_diff_scan_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             int32_t registration_id, const WCHAR* sql, DB_DiffCursor** node);
// Prepares the statement on a new node of the registration, or on the
// stream's default difference cursor when the budget or the table is full;
// the stream then runs it (diff_cursor). 0 or the failure of the prepare.
int db_cache_diff_add_cursor(_DB_StreamRecord* stream, int32_t registration_id, const WCHAR* sql,
                             DB_SDA_DEF** sda);
// The stream runs a node found by the scan.
void db_cache_diff_use(_DB_StreamRecord* stream, DB_DiffCursor* node);
// The stream lets its difference cursor go (at close and at a new set-up).
void db_cache_diff_release(_DB_StreamRecord* stream);
// Frees a node's statement and text.
void db_cache_diff_free(DB_DiffCursor* node, ZE_ERRLOG* error_log);
// Frees the whole cache (the connection's end).
void db_cache_diff_free_all(_DB_ConnectionRecord* conn);
