// The standard version filter, its log-file variant, and the pieces that
// every version filter shares.
#include "dbstate_select_std.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dblog.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zel_stream.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace db2ss {

// Leaves the enclosing function with the first non-zero result, so text appended before the
// failure stays in the builder. The do/while form makes it a single statement, which lets it stand
// under an unbraced if or for as it does below.
#define SSF_TRY(expr)                                                                              \
    do {                                                                                           \
        const int ssf_rc_ = (expr);                                                                \
        if (ssf_rc_ != 0)                                                                          \
            return ssf_rc_;                                                                        \
    } while (0)

int cat(SQLStringBuilder* sb, const char* a) {
    return db_SQLstring_concat(sb, a);
}
int catW(SQLStringBuilder* sb, const WCHAR* a) {
    return db_SQLstring_concatW(sb, a);
}
// The null pointer ends db_SQLstring_addline's variable argument list, so each call of that
// function needs one after its last piece.
int line(SQLStringBuilder* sb, const char* a) {
    return db_SQLstring_addline(sb, a, nullptr);
}
int eol(SQLStringBuilder* sb) {
    return db_SQLstring_addline(sb, nullptr);
}
namespace {
int catInt(SQLStringBuilder* sb, int64_t v) {
    // The longest int64_t, the minimum, prints as 20 characters with its sign; with the terminator
    // that is 21, so 24 is enough.
    char number[24];
    std::snprintf(number, sizeof number, "%" PRId64, v);
    return cat(sb, number);
}

} // namespace

namespace {
// A set that has no text yet counts as empty, so the append that follows gets a real string and
// not a null pointer.
const WCHAR* setText(const DB_LineageValueSet& set) {
    return set.text.text != nullptr ? set.text.text : u"";
}
// Takes its text from one of the connection's value sets. The parameter call follows even when the
// set's text is empty, unlike lineageText, which adds neither text nor entry for a null text.
int connText(Clause& c, SQLStringBuilder* sb, const DB_LineageValueSet& set, int32_t which) {
    SSF_TRY(catW(sb, setText(set)));
    return db_add_state_select_lineage_params(c.conn, c.key, c.sel, which);
}
} // namespace

// Turns one piece of a clause template into text. A string of exactly one character with a code
// from 1 to 13 is a marker for a name, a lineage text or the predicate; anything else is written
// literally. "\x02" alone writes the adds table's name, while a longer string that merely starts
// with that character is copied as it is, so a marker must be its own element of the list.
int Writer::piece(const char* p) {
    if (p[0] == 0 || p[1] != 0 || p[0] < 1 || p[0] > 13)
        return cat(sb, p);
    // Markers 5 to 9 read the lineages held by the selection, 10 to 12 the sets held by the
    // connection, and 13 falls to the default branch. The kind passed along selects the parameter
    // entry, so text and kind must be changed together.
    switch (p[0]) {
    case 1:
        return catW(sb, c.entry->row_id_column);
    case 2:
        return catW(sb, c.adds);
    case 3:
        return catW(sb, c.deletes);
    case 4:
        return catW(sb, c.table);
    case 5:
        return lineageText(c, sb, c.sel->source_lineage, kL1);
    case 6:
        return lineageText(c, sb, c.sel->diff_lineage, kL2);
    case 7:
        return lineageText(c, sb, c.sel->source_sublineage, kSub);
    case 8:
        return lineageText(c, sb, c.sel->diff_sublineage, kRsub);
    case 9:
        return lineageText(c, sb, c.sel->past_sublineage, kPast);
    case 10:
        return connText(c, sb, c.conn->state_sublineage_a, kSub);
    case 11:
        return connText(c, sb, c.conn->state_sublineage_b, kRsub);
    case 12:
        return connText(c, sb, c.conn->state_past_sublineage, kPast);
    default:
        return addPredicate(c, sb);
    }
}

// Writes the pieces strictly in list order. That order also sets the order of the parameter
// entries, because a lineage or predicate piece adds its entry right after its own text; moving a
// piece moves both.
int Writer::put(std::initializer_list<const char*> pieces) {
    for (const char* p : pieces)
        SSF_TRY(piece(p));
    return 0;
}

int Writer::ln(std::initializer_list<const char*> pieces) {
    SSF_TRY(put(pieces));
    return eol(sb);
}

// Writes a SELECT up to the point where its tables begin. With a log file the text ends in "LF,",
// so the caller has to go on with another table name.
int selectHead(Clause& c, SQLStringBuilder* sb, const char* open, const char16_t* alias,
               const char* from) {
    SSF_TRY(cat(sb, open));
    SSF_TRY(columnList(c, sb, alias));
    SSF_TRY(cat(sb, from));
    return logExpression(c, sb);
}

// Both conditions begin with AND, so the caller must already have written a condition in the same
// WHERE. The keyset condition is not part of this pair.
int conditions(Clause& c, SQLStringBuilder* sb, const char* alias) {
    SSF_TRY(logCondition(c, sb, alias, false));
    return spatialCondition(c, sb, alias);
}

// The closing text comes from the caller because it must match the parentheses still open there;
// the entry's alias then names the whole derived table.
int closeAlias(Clause& c, SQLStringBuilder* sb, const char* close) {
    SSF_TRY(cat(sb, close));
    SSF_TRY(catW(sb, c.entry->alias));
    return eol(sb);
}

// Returns the text that db_state_select_rebuild_predicate leaves in the connection's
// state_lineage_a, so that must have run for the same selection first. The pointer goes straight
// into that builder's buffer: do not keep it across another rebuild.
const WCHAR* predicate(const Clause& c) {
    const WCHAR* p = c.conn->state_lineage_a.text.text;
    return p != nullptr ? p : u"";
}

// A null text means that the selection has no such lineage: nothing is written and no parameter
// entry is added, which keeps the entries in step with the text.
int lineageText(Clause& c, SQLStringBuilder* sb, const WCHAR* text, int32_t which) {
    if (text == nullptr)
        return 0;
    SSF_TRY(catW(sb, text));
    return db_add_state_select_lineage_params(c.conn, c.key, c.sel, which);
}

// P with its parameter entry.
int addPredicate(Clause& c, SQLStringBuilder* sb) {
    SSF_TRY(catW(sb, predicate(c)));
    return db_add_state_select_lineage_params(c.conn, c.key, c.sel, 0);
}

// Joins the log file in as the derived table LF. DISTINCT keeps a row id logged twice from
// returning its row twice. The trailing comma means that a table must follow, and the matching
// logCondition must be written in the same WHERE, or LF would be cross joined.
int logExpression(Clause& c, SQLStringBuilder* sb) {
    if (c.log == nullptr)
        return 0;
    SSF_TRY(db_SQLstring_addline(sb, " (SELECT  DISTINCT zel_row_id ", nullptr));
    SSF_TRY(cat(sb, "FROM "));
    SSF_TRY(catW(sb, c.log_data));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    // A log file that has its data table to itself needs no restriction by id. Otherwise the
    // question mark and parameter entry 6 are added together; one without the other would shift
    // the parameters after it.
    if (!c.log_whole) {
        SSF_TRY(cat(sb, " WHERE "));
        SSF_TRY(catW(sb, c.log_data));
        SSF_TRY(db_SQLstring_addline(sb, ".logfile_data_id = ? ", nullptr));
        SSF_TRY(db_add_state_select_param(c.conn, c.key, 6));
    }
    return db_SQLstring_addline(sb, ") LF,", nullptr);
}

// Ties LF to the table with the given alias. Pass first as true only directly after WHERE, where a
// leading AND would be a syntax error.
int logCondition(Clause& c, SQLStringBuilder* sb, const char* alias, bool first) {
    if (c.log == nullptr)
        return 0;
    SSF_TRY(cat(sb, first ? " LF.zel_row_id = " : " AND LF.zel_row_id = "));
    SSF_TRY(cat(sb, alias));
    SSF_TRY(cat(sb, "."));
    // The logged ids are compared with the log's spatial column when the log file is flagged as
    // holding column values, and with the table's row id otherwise.
    SSF_TRY(catW(sb, (c.log->flags & DB_LOG_FLAG_COLUMN) != 0 ? c.log->spatial_column
                                                              : c.entry->row_id_column));
    return db_SQLstring_addline(sb, " ", nullptr);
}

// Adds the keyset table as KS with a trailing comma, so like the log expression it must stand
// before another table. keysetCondition supplies the join and limits it to one keyset id.
int keysetExpression(Clause& c, SQLStringBuilder* sb) {
    if (c.keyset == nullptr)
        return 0;
    SSF_TRY(catW(sb, c.conn->keyset_table_name));
    return db_SQLstring_addline(sb, " KS, ", nullptr);
}

int keysetCondition(Clause& c, SQLStringBuilder* sb, const char* alias, bool first) {
    if (c.keyset == nullptr)
        return 0;
    if (!first)
        SSF_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    // Drops any qualifier by moving past the last dot, because the alias is put in front instead:
    // "ROADS.OBJECTID" with alias a becomes "a.OBJECTID". A name without a dot is used whole.
    const WCHAR* column = c.keyset->target_column;
    for (const WCHAR* p = column; *p != 0; ++p)
        if (*p == u'.')
            column = p + 1;
    SSF_TRY(cat(sb, " ( KS."));
    SSF_TRY(catW(sb, c.keyset->keyset_column));
    SSF_TRY(cat(sb, " = "));
    SSF_TRY(cat(sb, alias));
    SSF_TRY(cat(sb, "."));
    SSF_TRY(catW(sb, column));
    // Many keysets can share the table, so the id is bound as parameter entry 8 beside the join on
    // the key column.
    SSF_TRY(db_SQLstring_addline(sb, " AND KS.keyset_id = ? ) ", nullptr));
    return db_add_state_select_param(c.conn, c.key, 8);
}

// Limits the rows to those whose shape envelope meets the filter's. It begins with AND and has no
// variant for the first place, so some condition must come before it.
int spatialCondition(Clause& c, SQLStringBuilder* sb, const char* alias) {
    if (c.filter == nullptr)
        return 0;
    const WCHAR* column = c.filter->column;
    for (const WCHAR* p = column; *p != 0; ++p)
        if (*p == u'.')
            column = p + 1;
    SSF_TRY(cat(sb, "AND DB2GSE.EnvelopesIntersect("));
    SSF_TRY(cat(sb, alias));
    SSF_TRY(cat(sb, "."));
    SSF_TRY(catW(sb, column));
    // The casts give the untyped parameter markers the types DB2 needs to resolve the function.
    // SELECTIVITY is a hint to the DB2 optimizer that very few rows pass, which favors the spatial
    // index; it does not change the result.
    SSF_TRY(db_SQLstring_addline(sb,
                                 ",cast(? as double),cast(? as double),cast(? as double),cast(? "
                                 "as double),cast(? as int)) = 1 SELECTIVITY 0.0001 ",
                                 nullptr));
    // One entry, 7, stands for all five markers above: the four envelope bounds and the spatial
    // reference id.
    return db_add_state_select_param(c.conn, c.key, 7);
}

namespace {

// "FROM " + the log-file and keyset expressions.
int fromPieces(Clause& c, SQLStringBuilder* sb) {
    // The log expression comes before the keyset expression, and its entry 6 is added here, ahead
    // of entries from the WHERE clause. With neither present nothing is written and the FROM goes
    // straight to its table.
    SSF_TRY(logExpression(c, sb));
    return keysetExpression(c, sb);
}

int addTableLine(SQLStringBuilder* sb, const WCHAR* table, const char* alias) {
    SSF_TRY(catW(sb, table));
    return db_SQLstring_addline(sb, alias, nullptr);
}

} // namespace

int columnList(Clause& c, SQLStringBuilder* sb, const char16_t* alias) {
    return S_add_column_list(c.conn, c.sel, c.entry, alias, sb);
}

namespace {

// (a.R, a.ZEL_STATE_ID) and the deletes match, the pieces both filters share.
int deletesMatch(Clause& c, SQLStringBuilder* sb) {
    // A deletion hides one version of a row, not the row as such: the state in which that version
    // was added must match as well as the row id. It relies on the aliases a and d being in scope
    // and on a condition before it.
    const WCHAR* r = c.entry->row_id_column;
    SSF_TRY(cat(sb, "AND a.ZEL_STATE_ID = d.ZEL_STATE_ID AND a."));
    SSF_TRY(catW(sb, r));
    return db_SQLstring_addline(sb, " = d.ZEL_DELETES_ROW_ID ", nullptr);
}

// The end of a filter's base-table half: the deletion matches b's row, then
// b's log, keyset and spatial conditions and the clause end.
int baseRowsTail(Clause& c, SQLStringBuilder* sb) {
    // Expects the caller's NOT EXISTS subquery over d to be still open. The first closing
    // parenthesis ends that subquery, and the one given to closeAlias ends the derived table
    // opened by the filter's first "(SELECT".
    SSF_TRY(cat(sb, "AND b."));
    SSF_TRY(catW(sb, c.entry->row_id_column));
    SSF_TRY(db_SQLstring_addline(sb, " = d.ZEL_DELETES_ROW_ID ", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, ") ", nullptr));
    SSF_TRY(logCondition(c, sb, "b", false));
    SSF_TRY(keysetCondition(c, sb, "b", false));
    SSF_TRY(spatialCondition(c, sb, "b"));
    return closeAlias(c, sb, ") ");
}

// Joins the visible added rows and the visible base rows with UNION ALL. Say row 42 was added in
// state 5 and changed in state 8: the adds table holds (42, 5) and (42, 8), the deletes table row
// 42 of state 5 with DELETED_AT 8. A lineage that includes 8 hides (42, 5) and shows (42, 8); one
// that stops at 7 sees neither the deletion nor the later version and shows (42, 5). Parameter
// entries follow the text: predicate, keyset, predicate, envelope, then predicate, keyset,
// envelope for the base half.
int standardFilter(Clause& c, SQLStringBuilder* sb) {
    const WCHAR* r = c.entry->row_id_column;
    SSF_TRY(cat(sb, "(SELECT "));
    SSF_TRY(columnList(c, sb, u"a"));
    SSF_TRY(db_SQLstring_addline(sb, "FROM ", nullptr));
    SSF_TRY(addTableLine(sb, c.adds, " a "));
    // The pair of row id and state picks exact versions. The subquery has its own alias a, over
    // which the lineage, log and keyset conditions run; the outer a is the one meant again after
    // it closes.
    SSF_TRY(cat(sb, "WHERE (a."));
    SSF_TRY(catW(sb, r));
    SSF_TRY(db_SQLstring_addline(sb, ", a.ZEL_STATE_ID) IN ", nullptr));
    SSF_TRY(cat(sb, "(SELECT a."));
    SSF_TRY(catW(sb, r));
    SSF_TRY(db_SQLstring_addline(sb, ", a.ZEL_STATE_ID ", nullptr));
    SSF_TRY(cat(sb, "FROM "));
    SSF_TRY(fromPieces(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, "ZEL.state_lineages SL,", nullptr));
    SSF_TRY(addTableLine(sb, c.adds, " a "));
    SSF_TRY(cat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SSF_TRY(addPredicate(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    SSF_TRY(logCondition(c, sb, "a", false));
    SSF_TRY(keysetCondition(c, sb, "a", false));
    // The first parenthesis closes the IN subquery, so that deletesMatch below refers to the outer
    // a. Writing it later would bind the match to the wrong scope.
    SSF_TRY(db_SQLstring_addline(sb, " ) AND NOT EXISTS ( ", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, "SELECT d.ZEL_DELETES_ROW_ID,d.ZEL_STATE_ID ", nullptr));
    SSF_TRY(cat(sb, " FROM ZEL.state_lineages SL,"));
    SSF_TRY(addTableLine(sb, c.deletes, " d "));
    SSF_TRY(cat(sb, "WHERE d.DELETED_AT = SL.lineage_id AND "));
    SSF_TRY(addPredicate(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    SSF_TRY(deletesMatch(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ) ", nullptr));
    SSF_TRY(spatialCondition(c, sb, "a"));
    SSF_TRY(db_SQLstring_addline(sb, "UNION ALL ", nullptr));
    SSF_TRY(cat(sb, "SELECT "));
    SSF_TRY(columnList(c, sb, u"b"));
    SSF_TRY(cat(sb, "FROM "));
    SSF_TRY(fromPieces(c, sb));
    SSF_TRY(addTableLine(sb, c.table, " b "));
    // The base half starts from every row of the table and removes those deleted within the
    // lineage; base rows have no state column to test against it.
    SSF_TRY(db_SQLstring_addline(sb, "WHERE  NOT EXISTS (", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, "SELECT d.ZEL_DELETES_ROW_ID ", nullptr));
    SSF_TRY(cat(sb, " FROM ZEL.state_lineages SL,"));
    SSF_TRY(addTableLine(sb, c.deletes, " d "));
    SSF_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    SSF_TRY(cat(sb, "d.DELETED_AT = SL.lineage_id AND "));
    SSF_TRY(addPredicate(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    // Base rows count as state 0, the same value columnList writes for alias b. Deletions of later
    // versions, which carry the state of their adds row, therefore play no part here.
    SSF_TRY(db_SQLstring_addline(sb, "AND 0 = d.ZEL_STATE_ID ", nullptr));
    return baseRowsTail(c, sb);
}

// The same union with the log file leading: LF, and KS if there is one, are joined directly to the
// adds table, and the lineage is tested by a correlated EXISTS instead of an IN list. c.log must
// be set, since the WHERE opens with its condition. Entries are added in the order log, keyset,
// predicate, predicate, envelope, then log, predicate, keyset, envelope.
int logfileFilter(Clause& c, SQLStringBuilder* sb) {
    SSF_TRY(cat(sb, "(SELECT "));
    SSF_TRY(columnList(c, sb, u"a"));
    SSF_TRY(db_SQLstring_addline(sb, "FROM ", nullptr));
    SSF_TRY(fromPieces(c, sb));
    SSF_TRY(addTableLine(sb, c.adds, " a "));
    SSF_TRY(cat(sb, "WHERE "));
    SSF_TRY(logCondition(c, sb, "a", true));
    SSF_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    // The AND after the log condition is already written, so the keyset condition goes in as a
    // first one and brings its own AND after it for the EXISTS that follows.
    if (c.keyset != nullptr) {
        SSF_TRY(keysetCondition(c, sb, "a", true));
        SSF_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    }
    SSF_TRY(db_SQLstring_addline(sb, "EXISTS ", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, "(SELECT * FROM ZEL.state_lineages SL ", nullptr));
    SSF_TRY(cat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SSF_TRY(addPredicate(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, ") AND NOT EXISTS ( ", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, "SELECT * ", nullptr));
    SSF_TRY(cat(sb, "FROM ZEL.state_lineages SL,"));
    SSF_TRY(addTableLine(sb, c.deletes, " d "));
    SSF_TRY(cat(sb, "WHERE d.DELETED_AT = SL.lineage_id AND "));
    SSF_TRY(addPredicate(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    SSF_TRY(deletesMatch(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ) ", nullptr));
    SSF_TRY(spatialCondition(c, sb, "a"));
    SSF_TRY(db_SQLstring_addline(sb, "UNION ALL ", nullptr));
    SSF_TRY(cat(sb, "SELECT "));
    SSF_TRY(columnList(c, sb, u"b"));
    SSF_TRY(cat(sb, "FROM "));
    SSF_TRY(fromPieces(c, sb));
    SSF_TRY(addTableLine(sb, c.table, " b "));
    SSF_TRY(db_SQLstring_addline(sb, "WHERE NOT EXISTS (", nullptr));
    SSF_TRY(db_SQLstring_addline(sb, "SELECT * ", nullptr));
    SSF_TRY(cat(sb, "FROM ZEL.state_lineages SL,"));
    SSF_TRY(addTableLine(sb, c.deletes, " d "));
    SSF_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
    SSF_TRY(cat(sb, "d.DELETED_AT = SL.lineage_id AND "));
    SSF_TRY(addPredicate(c, sb));
    SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
    // No state is compared in this half: a deletion of the row id anywhere in the lineage hides
    // the base row.
    return baseRowsTail(c, sb);
}

// A selection carries one log file but may cover several tables; it restricts just the table whose
// registration it was made for.
bool applies(const _ZE_LogFile* log, const _DB_StateSelectTable* entry) {
    return log != nullptr && log->registration_id == entry->registration_id;
}

// Gathers what the filters need into a Clause and picks the filter by select type. Each entry is
// written on its own, with the registration id as key for its parameters.
int writeClause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                const _DB_StateSelect* selection, const ZE_FILTER* filter, const WCHAR* table,
                const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb) {
    const _DB_StateSelectTable* entry = &selection->tables[table_index];
    // Must come before any filter, as the filters add their entries under this key while they
    // write.
    SSF_TRY(db_init_state_select_params(conn, entry->registration_id));
    const int32_t type = selection->select_type;
    const bool branch = (type >= 11 && type <= 15) || type == 17;
    const bool second = type >= 6 && type <= 10;
    // Any other select type gets no clause: the result is 0 and the builder stays as it was.
    if (type != DB_SELECT_STANDARD && type != DB_SELECT_STANDARD_INSERT && !branch && !second)
        return 0;
    Clause c;
    // Zeroing matters: a null log, keyset or filter is how the pieces know to write nothing, and
    // log and keyset are set below only when they apply.
    std::memset(&c, 0, sizeof c);
    c.conn = conn;
    c.stream = stream;
    c.sel = selection;
    c.entry = entry;
    c.filter = filter;
    c.key = entry->registration_id;
    c.table = table;
    WCHAR database[DB_DATABASE_UNITS + 1] = {0}, split_owner[DB_OWNER_UNITS + 1] = {0},
                                       name[DB_TABLE_UNITS + 1] = {0};
    // The adds and deletes tables are named from the registration id and the database and owner
    // split from the table name here. An empty database part is passed on as null.
    db_parse_table_name(conn, table, owner, database, split_owner, name);
    const WCHAR* db = database[0] != 0 ? database : nullptr;
    db_make_adds_table_name(conn, entry->registration_id, db, split_owner, c.adds);
    db_make_deletes_table_name(conn, entry->registration_id, db, split_owner, c.deletes);
    if (applies(selection->log_file, entry)) {
        c.log = selection->log_file;
        // Decides whether logExpression may read the whole data table: the log file must be
        // standalone and not drawn from a pool.
        c.log_whole = (c.log->flags & DB_LOG_FLAG_STANDALONE) != 0 && c.log->logfile_pool_id <= 0;
        WCHAR log_db[DB_DATABASE_UNITS + 1] = {0}, log_owner[DB_OWNER_UNITS + 1] = {0},
                                         log_table[DB_TABLE_UNITS + 1] = {0};
        db_parse_table_name(conn, c.log->table_name, conn->current_user, log_db, log_owner,
                            log_table);
        db_make_logfile_data_table_name(conn, c.log, nullptr, log_owner, c.log_data);
    }
    // The stream's keyset belongs to one table of the selection, so for the other tables the
    // clause is written without it.
    if (stream != nullptr && stream->keyset != nullptr && stream->keyset_index == table_index)
        c.keyset = static_cast<const ZE_KEYSET_PARAMS*>(stream->keyset);
    if (branch)
        return branchFilter(c, sb);
    if (second)
        return secondStateFilter(c, sb);
    // Both filters below read this predicate several times through addPredicate, so it has to be
    // rebuilt first; otherwise they would use the text of an earlier selection.
    db_state_select_rebuild_predicate(conn, selection);
    return c.log != nullptr ? logfileFilter(c, sb) : standardFilter(c, sb);
}

} // namespace
} // namespace db2ss

namespace {
constexpr int32_t kLargestSize = 2147483647;
} // namespace

// Tells whether a clause of this selection can hold the envelope condition and its parameters.
// Types 12 to 15 say no; 11 and 17, which go through the same branch filter, say yes, and so does
// a null selection.
bool db_state_select_clause_has_envelope(const _DB_StateSelect* selection) {
    return selection == nullptr || selection->select_type < 12 || selection->select_type > 15;
}

// Rebuilds the lineage predicate that the filters share, with numbers or with parameter markers.
// Lineage name 12 and state 57 give "SL.lineage_name = 12 AND SL.lineage_id <= 57"; without usable
// literals both values become question marks.
void db_state_select_rebuild_predicate(_DB_ConnectionRecord* conn,
                                       const _DB_StateSelect* selection) {
    using namespace db2ss;
    SQLStringBuilder* p = &conn->state_lineage_a.text;
    db_SQLstring_reset(p);
    const WCHAR* l1 = selection->source_lineage;
    // The source lineage's text is not copied, only searched: a question mark in it shows that the
    // selection works with bound values. A null lineage or a negative id also leads to markers.
    const bool literal = l1 != nullptr && ZES_wstrchr(l1, u'?') == nullptr &&
                         selection->source_state_id >= 0 && selection->source_lineage_name >= 0;
    // The predicate's appends are not checked: a failure leaves it short,
    // which the statement's prepare reports.
    if (!literal) {
        db_SQLstring_addline(p, " SL.lineage_name = ? AND ", "SL.lineage_id <= ? ", nullptr);
        return;
    }
    cat(p, " SL.lineage_name = ");
    catInt(p, selection->source_lineage_name);
    cat(p, " AND ");
    cat(p, "SL.lineage_id <= ");
    catInt(p, selection->source_state_id);
    db_SQLstring_addline(p, " ", nullptr);
}

// Writes the column list in a form chosen by the alias's first character. For columns NAME and
// ZEL_STATE_ID, alias a gives "a.NAME,a.ZEL_STATE_ID", b gives "b.NAME,0 ZEL_STATE_ID", a blank
// gives the bare names, 1 and 4 give "NEW.NAME,ZEL.zel_current_state()", and 5 gives "NAME =
// NEW.NAME". The spatial column may be added at the end.
int S_add_column_list(_DB_ConnectionRecord* conn, const _DB_StateSelect* selection,
                      const _DB_StateSelectTable* entry, const WCHAR* alias, SQLStringBuilder* sb) {
    using namespace db2ss;
    if (conn == nullptr || entry == nullptr || alias == nullptr || sb == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR mode = alias[0];
    if (mode >= u'A' && mode <= u'Z')
        mode = static_cast<WCHAR>(mode - u'A' + u'a');
    const bool trigger = mode == u'1' || mode == u'4' || mode == u'5';
    const bool bare = mode == u' ';
    const bool alias_mode = !trigger && !bare;
    const WCHAR* r = entry->row_id_column;
    // The spatial column of the layer on the entry's table.
    WCHAR spatial[ZE_LAYER_NAME_LEN] = {0};
    _ZE_LayerRecord* layer = nullptr;
    // A failed lookup is not an error here: the table then counts as having no spatial column, and
    // the list holds just the entry's own columns.
    if (entry->table_name != nullptr &&
        DB_layer_get_info_by_table_name(conn, nullptr, entry->table_name, nullptr,
                                        conn->current_user, &layer) == 0 &&
        layer != nullptr)
        ZES_wstrcpy(spatial, layer->spatial_column);
    const int32_t type = selection != nullptr ? selection->select_type : 0;
    bool spatial_selected = false, state_written = false, first = true;
    for (int16_t i = 0; i < entry->column_count; ++i) {
        const WCHAR* column = entry->columns[i];
        if (column == nullptr)
            continue;
        const bool is_state = ZES_wstrcasecmp(column, u"ZEL_STATE_ID") == 0;
        // A repeated state column is dropped before its comma is written, so no empty place is
        // left in the list.
        if (is_state && state_written)
            continue;
        const bool had_comma = !first;
        if (!first)
            SSF_TRY(cat(sb, ","));
        first = false;
        if (is_state) {
            state_written = true;
            // Both halves of the union need the same columns, and the base table has no state
            // column, so a constant 0 takes its place under the same name.
            if (mode == u'b') {
                SSF_TRY(cat(sb, "0 "));
                SSF_TRY(catW(sb, column));
            } else if (mode == u'1' || mode == u'4') {
                SSF_TRY(cat(sb, "ZEL.zel_current_state() "));
            } else if (mode == u'5') {
                // The assignment list has no state column: the comma goes.
                if (had_comma) {
                    // The comma is the last thing appended, so taking one unit off removes exactly
                    // that. used counts bytes, hence the division to get the index of the new
                    // terminator.
                    sb->used -= sizeof(WCHAR);
                    sb->text[sb->used / sizeof(WCHAR)] = 0;
                } else {
                    // The state column came first and wrote nothing, so the next column is again
                    // the first and must not get a comma.
                    first = true;
                }
            } else if (bare) {
                SSF_TRY(catW(sb, column));
            } else {
                SSF_TRY(catW(sb, alias));
                SSF_TRY(cat(sb, "."));
                SSF_TRY(catW(sb, column));
            }
            continue;
        }
        if ((mode == u'1' || mode == u'4') && r != nullptr && ZES_wstrcmp(column, r) == 0) {
            // An update must keep the row's id, so it comes from the old row; an insert takes it
            // from a select on the entry's table.
            if (mode == u'4') {
                SSF_TRY(cat(sb, " Old."));
                SSF_TRY(catW(sb, r));
                SSF_TRY(db_SQLstring_addline(sb, " ", nullptr));
            } else {
                SSF_TRY(db_SQLstring_addline(sb, "(Select (Base_ID  ", nullptr));
                SSF_TRY(cat(sb, ") From "));
                SSF_TRY(catW(sb, entry->table_name));
                SSF_TRY(db_SQLstring_addline(sb, " )", nullptr));
            }
        } else {
            // The word null and entries that are no valid identifier, such as expressions, are
            // written as they stand; a prefix like "a." or "NEW." would break them.
            const bool plain =
                ZES_wstrcasecmp(column, u"null") != 0 && DB_check_identifier(conn, column) == 0;
            if (plain) {
                if (mode == u'1' || mode == u'4') {
                    SSF_TRY(cat(sb, "NEW."));
                } else if (mode == u'5') {
                    SSF_TRY(catW(sb, column));
                    SSF_TRY(cat(sb, " = NEW."));
                } else if (alias_mode) {
                    SSF_TRY(catW(sb, alias));
                    SSF_TRY(cat(sb, "."));
                }
            }
            SSF_TRY(catW(sb, column));
        }
        if (spatial[0] != 0 && ZES_wstrcasecmp(column, spatial) == 0 &&
            (selection == nullptr || type != DB_SELECT_UPDATE_NOCHANGE))
            spatial_selected = true;
    }
    // A caller that did not ask for the spatial column still gets it, except for the select types
    // named here. The comma is written without a test, so this relies on a column before it.
    if (!spatial_selected && spatial[0] != 0 &&
        (selection == nullptr || (type != DB_SELECT_DELETE && type != DB_SELECT_STANDARD_INSERT &&
                                  type != DB_SELECT_UPDATE_NOCHANGE))) {
        SSF_TRY(cat(sb, ","));
        SSF_TRY(catW(sb, alias));
        SSF_TRY(cat(sb, "."));
        SSF_TRY(catW(sb, spatial));
    }
    SSF_TRY(cat(sb, " "));
    return eol(sb);
}

// Writes the clause for one table of the selection into one of three targets: the given builder,
// in which case size and text are ignored; the caller's buffer when size is above 0; or a newly
// grown text otherwise.
int db_make_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* selection, const ZE_FILTER* spatial_filter,
                                const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                int32_t size, WCHAR** text, const void*, const void*,
                                SQLStringBuilder* builder) {
    if (conn == nullptr || selection == nullptr || table == nullptr ||
        (builder == nullptr && text == nullptr))
        return ZE_INVALID_POINTER;
    if (table_index < 0 || table_index >= selection->table_count || selection->tables == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (builder != nullptr)
        return db2ss::writeClause(conn, stream, selection, spatial_filter, table, owner,
                                  table_index, builder);
    SQLStringBuilder sb;
    std::memset(&sb, 0, sizeof sb);
    if (size > 0) {
        if (*text == nullptr)
            return ZE_INVALID_POINTER;
        (*text)[0] = 0;
        // The builder's limit is in bytes, so 100 units become 200. The largest size means no real
        // limit, and the unchecked flag is set for it below.
        const uint32_t bytes = size == kLargestSize ? UINT32_MAX - sizeof(WCHAR)
                                                    : static_cast<uint32_t>(size) * sizeof(WCHAR);
        db_SQLstring_init_fixed(&sb, *text, bytes);
        if (size == kLargestSize)
            sb.unchecked = 1;
        return db2ss::writeClause(conn, stream, selection, spatial_filter, table, owner,
                                  table_index, &sb);
    }
    // The zeroed builder has no fixed buffer and grows as needed. Its text is handed over whatever
    // the result, so the caller has to free it after a failure as well.
    db_SQLstring_reset(&sb);
    const int rc =
        db2ss::writeClause(conn, stream, selection, spatial_filter, table, owner, table_index, &sb);
    *text = sb.text;
    return rc;
}

// Measures by writing the clause for real, first into a scratch buffer and, if that is too short,
// into a growing one. It therefore also goes through the writer's parameter and predicate calls on
// the connection. An error code comes back in place of the size.
int db_sizeof_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* selection, const ZE_FILTER* spatial_filter,
                                  const WCHAR* table, const WCHAR* owner, int32_t table_index) {
    if (selection == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR* scratch = static_cast<WCHAR*>(std::calloc(DB_STATESEL_SCRATCH_UNITS, sizeof(WCHAR)));
    if (scratch == nullptr)
        return ZE_OUT_OF_SVMEM;
    WCHAR* text = scratch;
    int rc = db_make_state_select_clause(conn, stream, selection, spatial_filter, table, owner,
                                         table_index, DB_STATESEL_SCRATCH_UNITS, &text, nullptr,
                                         nullptr, nullptr);
    size_t length = rc == 0 ? ZES_wstrlen(scratch) : 0;
    std::free(scratch);
    // Only a text too long for the scratch buffer leads to a second run; other errors are returned
    // as they are. The grown text is freed on failure too.
    if (rc == DB_SQLSTRING_TOO_LONG) {
        WCHAR* grown = nullptr;
        rc = db_make_state_select_clause(conn, stream, selection, spatial_filter, table, owner,
                                         table_index, 0, &grown, nullptr, nullptr, nullptr);
        length = rc == 0 && grown != nullptr ? ZES_wstrlen(grown) : 0;
        std::free(grown);
    }
    if (rc != 0)
        return rc;
    // The size is in WCHAR units and includes the terminator: 500 characters give 501, and an
    // empty clause gives 1. State 0 gets a fixed extra on top.
    int count = static_cast<int>(length) + 1;
    if (selection->source_state_id == 0)
        count += DB_STATESEL_BASE_STATE_EXTRA;
    return count;
}
