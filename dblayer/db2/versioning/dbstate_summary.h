// The tables of a summary statement (an envelope, a layer's or a column's
// statistics) read in a state: each table of the statement that the state
// selection reads through its registration stands in the FROM list as its
// version filter (dbstate_select_std.h) under the entry's alias, the where
// clause names the aliases, and the filters' markers are bound in the order
// the filters stand in the text, before the statement's own markers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Db2Cli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StateSelect;
struct _ZE_LogFile;

struct DbSummaryState {
    _DB_ConnectionRecord* conn = nullptr;
    const _DB_StateSelect* sel = nullptr; // null: nothing is read in a state
    std::vector<int32_t> keys;            // the registration ids of the filters written, in order
};

// Starts the summary of a statement: sel is kept when it reads at least
// one table through its registration.
void db_summary_start(DbSummaryState* st, _DB_ConnectionRecord* conn, const _DB_StateSelect* sel);
// The index of the entry that reads owner.table in the state, or -1.
int32_t db_summary_entry(const DbSummaryState* st, const WCHAR* owner, const WCHAR* table);
// The entry's alias (the index one of db_summary_entry's).
const WCHAR* db_summary_alias(const DbSummaryState* st, int32_t index);
// Appends the version filter of the entry (its marker list written anew):
// 0, -250, -12.
int db_summary_from(DbSummaryState* st, int32_t index, std::u16string* out);
// The FROM item of owner.table: its version filter followed by separator
// when the state reads it, else plain. 0, -250, -12.
int db_summary_table(DbSummaryState* st, const WCHAR* owner, const WCHAR* table,
                     const std::u16string& plain, const char16_t* separator, std::u16string* out);
// The where clause with its references to the versioned tables written as
// their aliases (the text as it is when nothing is read in a state): 0, -12.
int db_summary_where(const DbSummaryState* st, const WCHAR* where, std::u16string* out);
// Binds the filters' markers from *next_marker (1 when 0 or less); ends
// behind the last. 0 or the binder's code.
int db_summary_bind(const DbSummaryState* st, db2cli::SQLHSTMT stmt, int32_t* next_marker);
// The log file's rows are those of the selection's own log-file filter:
// the selection restricts the entry of the log file's registration by it.
bool db_summary_log_in_state(const DbSummaryState* st, const _ZE_LogFile* log);
