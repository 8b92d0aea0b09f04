// The version filters of versioned reads on DB2: for one table of a query
// or an edit, the derived table that reads it with the content it has in a
// state (the state-select clause), written in place of the table in the
// caller's FROM clause and followed by the table entry's alias V__<n>.
//
// A multiversioned table keeps its base rows in the business table and its
// changes in the adds table A<n> (rows carrying ZEL_STATE_ID) and the
// deletes table D<n> (ZEL_DELETES_ROW_ID, ZEL_STATE_ID, DELETED_AT). The
// standard filter reads the adds rows of the lineage not deleted in the
// lineage, and the base rows not deleted in the lineage; the log-file
// variant restricts both to the rows of a log file. The lineage stands in
// the text as a join on ZEL.state_lineages SL with the predicate kept in the
// connection's state_lineage_a, with literal numbers or markers; markers
// are recorded per registration id in the state-select parameter lists
// (dbparams.h) and bound when the statement runs.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _DB_StateSelectTable;
struct SQLStringBuilder;
struct ZE_FILTER;

enum {
    DB_STATESEL_SCRATCH_UNITS = 4096,
    DB_STATESEL_BASE_STATE_EXTRA = 828 // added to the measure of a base-state selection
};

// Select types read here.
enum {
    DB_SELECT_STANDARD = 2,
    DB_SELECT_STANDARD_INSERT = 4,
    DB_SELECT_UPDATE_NOCHANGE = 8,
    DB_SELECT_DELETE = 13
};

// The clause of selection->tables[table_index]: appended to builder, or
// without one written into the caller's buffer *text of size units (size
// above 0), or into a new text returned in *text (size 0 or below; the
// caller frees it, whatever the result). 0 (an empty clause for a select
// type that reads no state), -250, -12. hint_a and hint_b are not used.
int db_make_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* selection, const ZE_FILTER* spatial_filter,
                                const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                int32_t size, WCHAR** text, const void* hint_a, const void* hint_b,
                                SQLStringBuilder* builder);
// Whether the clause of the selection's select type carries the search's
// envelope condition: the branch filters of rows updated, deleted, restored
// and inserted or restored (select types 12 to 15) write none, so a search
// through them tests each fetched row's shape itself.
bool db_state_select_clause_has_envelope(const _DB_StateSelect* selection);
// The units the clause needs (terminator included; 828 more for a selection
// of the base state), or a negative engine code.
int db_sizeof_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* selection, const ZE_FILTER* spatial_filter,
                                  const WCHAR* table, const WCHAR* owner, int32_t table_index);

// The column list of a table entry. The first character of alias chooses:
// a letter: alias mode ("b": ZEL_STATE_ID reads 0); " ": bare names; "1",
// "4", "5": the trigger forms of the multiversion views. 0 or the first
// failing append's code.
int S_add_column_list(_DB_ConnectionRecord* conn, const _DB_StateSelect* selection,
                      const _DB_StateSelectTable* entry, const WCHAR* alias,
                      SQLStringBuilder* builder);
// Rebuilds the connection's lineage predicate (state_lineage_a) for the
// selection: literal when its lineage text holds no marker and its numbers
// are not negative, else with markers.
void db_state_select_rebuild_predicate(_DB_ConnectionRecord* conn,
                                       const _DB_StateSelect* selection);
