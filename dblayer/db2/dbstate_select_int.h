// The pieces that the version filters of dbstate_select_std.cpp and
// dbstate_select_diff*.cpp share (inside the DB2 layer only).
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
struct ZE_FILTER;
struct ZE_KEYSET_PARAMS;

namespace db2ss {

// Which lineage text of the selection (db_add_state_select_lineage_params).
enum { kL1 = 0, kL2 = 1, kRsub = 2, kSub = 3, kPast = 4 };

// What one clause writes, gathered once.
struct Clause {
    _DB_ConnectionRecord* conn;
    _DB_StreamRecord* stream;
    const _DB_StateSelect* sel;
    const _DB_StateSelectTable* entry;
    const ZE_FILTER* filter;
    int32_t key;
    const WCHAR* table; // T
    WCHAR adds[DB_NAME_OUT_UNITS];
    WCHAR deletes[DB_NAME_OUT_UNITS];
    const _ZE_LogFile* log; // applies to the entry, or null
    bool log_whole;
    WCHAR log_data[DB_NAME_OUT_UNITS];
    const ZE_KEYSET_PARAMS* keyset; // applies to the entry, or null
};

// Plain appends and the line end: 0 or the append's code.
int cat(SQLStringBuilder* sb, const char* a);
int catW(SQLStringBuilder* sb, const WCHAR* a);
int line(SQLStringBuilder* sb, const char* a);
int eol(SQLStringBuilder* sb);
// A lineage text with its parameter entry (which as for
// db_add_state_select_lineage_params; a null text writes nothing).
int lineageText(Clause& c, SQLStringBuilder* sb, const WCHAR* text, int32_t which);
// The lineage predicate P (kind 1 for a marked L1).
int addPredicate(Clause& c, SQLStringBuilder* sb);
int logExpression(Clause& c, SQLStringBuilder* sb);
int logCondition(Clause& c, SQLStringBuilder* sb, const char* alias, bool first);
int spatialCondition(Clause& c, SQLStringBuilder* sb, const char* alias);
int columnList(Clause& c, SQLStringBuilder* sb, const char16_t* alias);

// The difference filters over one state's branch (select types 11 to 15
// and 17): 0, -250, -12.
int branchFilter(Clause& c, SQLStringBuilder* sb);
// The difference filters against a second state (select types 6 to 10).
int secondStateFilter(Clause& c, SQLStringBuilder* sb);

} // namespace db2ss
