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

#include "zeldb_codes.h"
#include "zeldb_versioning.h"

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

typedef _DB_ListSubquery DB_ListSubquery;

// Writes an id list as literal text (the server's): a new text the caller
// frees with free(), 0 or an engine code.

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

// Frees the connection's lineage join texts and deletes its temporary state
// list log file (the connection's end).
void db_state_select_release(_DB_ConnectionRecord* conn);
