// The pieces that the version filters of dbstate_select_std.cpp and
// dbstate_select_diff*.cpp share (inside the DB2 layer only).
#pragma once

#include <cstdint>
#include <initializer_list>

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

// Appends pieces: narrow texts, the table names and R by tag, and the
// lineage texts (with their parameter entries) by tag. Tags: R, A, D, T;
// L1, L2, SUB, RSUB, PAST (the selection's texts, a null one writes
// nothing); SA, SB, PS (the connection's sublineage conditions); P.
struct Writer {
    Clause& c;
    SQLStringBuilder* sb;

    int piece(const char* p);
    // A plain append of the pieces.
    int put(std::initializer_list<const char*> pieces);
    // A line append of the pieces.
    int ln(std::initializer_list<const char*> pieces);
};

inline constexpr const char* R = "\x01";
inline constexpr const char* A = "\x02";
inline constexpr const char* D = "\x03";
inline constexpr const char* T = "\x04";
inline constexpr const char* L1 = "\x05";
inline constexpr const char* L2 = "\x06";
inline constexpr const char* SUB = "\x07";
inline constexpr const char* RSUB = "\x08";
inline constexpr const char* PAST = "\x09";
inline constexpr const char* SA = "\x0a";
inline constexpr const char* SB = "\x0b";
inline constexpr const char* PS = "\x0c";
inline constexpr const char* P = "\x0d"; // the lineage predicate

// The head of a select over one table: open, the column list of the
// alias, from, the log expression.
int selectHead(Clause& c, SQLStringBuilder* sb, const char* open, const char16_t* alias,
               const char* from);
// The log and spatial conditions on the alias.
int conditions(Clause& c, SQLStringBuilder* sb, const char* alias);
// The end of a clause: close, the entry's alias, the line end.
int closeAlias(Clause& c, SQLStringBuilder* sb, const char* close);

// The difference filters over one state's branch (select types 11 to 15
// and 17): 0, -250, -12.
int branchFilter(Clause& c, SQLStringBuilder* sb);
// The difference filters against a second state (select types 6 to 10).
int secondStateFilter(Clause& c, SQLStringBuilder* sb);

} // namespace db2ss
