// The lineage and state-list texts of versioned reads on DB2.
#include "dbstate_select_lineage.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dbget_layer.h"
#include "dblog.h"
#include "dbname.h"
#include "dbstate_list.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// Returns at once and frees nothing. Functions that own a local builder therefore chain on rc and
// end in handBack; this macro is for helpers that borrow the builder, or for steps before the
// builder is set up or after handBack has released it.
#define LIN_TRY(expr)                                                                              \
    do {                                                                                           \
        const int lin_rc_ = (expr);                                                                \
        if (lin_rc_ != 0)                                                                          \
            return lin_rc_;                                                                        \
    } while (0)

int addInt64(SQLStringBuilder* sb, int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters and the terminator, so 24 is
    // enough.
    char number[24];
    std::snprintf(number, sizeof number, "%" PRId64, value);
    return db_SQLstring_concat(sb, number);
}

// One line of pieces: texts and numbers in order, then the line end.
struct Piece {
    // Holds one of three kinds. addLine looks at is_number first, then at wtext, and takes text
    // otherwise, so tw needs a non-null string: a null one would be read as a narrow piece with no
    // text. The strings are borrowed and must live until addLine returns.
    const char* text;
    const WCHAR* wtext;
    int64_t number;
    bool is_number;
};
Piece t(const char* s) {
    return {s, nullptr, 0, false};
}
Piece tw(const WCHAR* s) {
    return {nullptr, s, 0, false};
}
Piece n(int64_t v) {
    return {nullptr, nullptr, v, true};
}

// Stops at the first failing append, leaving the earlier pieces in the builder; the nonzero code
// tells the caller to give the whole text up.
int addLine(SQLStringBuilder* sb, std::initializer_list<Piece> pieces) {
    for (const Piece& p : pieces) {
        if (p.is_number)
            LIN_TRY(addInt64(sb, p.number));
        else if (p.wtext != nullptr)
            LIN_TRY(db_SQLstring_concatW(sb, p.wtext));
        else
            LIN_TRY(db_SQLstring_concat(sb, p.text));
    }
    return db_SQLstring_addline(sb, nullptr);
}

// Hands the built text to the caller on success; frees it otherwise.
int handBack(SQLStringBuilder* sb, int rc, WCHAR** text) {
    // Takes over the builder in both outcomes. A null text means "no such states" to callers of
    // the sublineage functions, so an empty success is turned into a single space to stay
    // different from it. On failure the caller's pointer isn't touched.
    if (rc == 0 && sb->text == nullptr)
        rc = db_SQLstring_concat(sb, " ");
    if (rc != 0) {
        db_SQLstring_free(sb);
        return rc;
    }
    *text = sb->text;
    // The buffer now belongs to the caller, who releases it with free. Clearing the pointer first
    // keeps db_SQLstring_free from releasing it here.
    sb->text = nullptr;
    db_SQLstring_free(sb);
    return 0;
}

void initBuilder(SQLStringBuilder* sb) {
    // A builder on the stack starts with undefined fields, so it is zeroed before the reset works
    // on it. The sets kept in the connection must not be zeroed this way, as that would lose the
    // buffer of the last fill; emptySet only resets them.
    std::memset(sb, 0, sizeof *sb);
    db_SQLstring_reset(sb);
}

// Empties a value set's text for a new fill.
void emptySet(DB_LineageValueSet* set) {
    db_SQLstring_reset(&set->text);
}

void setValues(DB_LineageValueSet* set, int64_t name, int64_t id, int64_t low) {
    // The slots go with the markers or literals of the set's text: lineage name, state id, then
    // the id of the shared state, or 0 for a full lineage.
    set->values[0] = name;
    set->values[1] = id;
    set->values[2] = low;
}

// The ancestors of a state, root first (the state itself not included).
std::vector<int64_t> ancestorsOf(const ZE_STATEINFO* state) {
    std::vector<int64_t> ids;
    // A state without a stored lineage gives an empty list, not an error.
    if (state->lineage == nullptr || state->lineage_length <= 0)
        return ids;
    LONG bytes = 0;
    // The encoding starts with the byte count of what follows, then holds the ids as
    // variable-length integers. lineage_length counts ids, not bytes, so the loop checks both
    // limits.
    const unsigned char* p = ZES_decode_varLONG(state->lineage, &bytes);
    if (p == nullptr || bytes <= 0)
        return ids;
    const unsigned char* end = p + bytes;
    for (LONG i = 0; i < state->lineage_length && p != nullptr && p < end; ++i) {
        ZE_INT64 v = 0;
        // A value that can't be decoded sets p to null and ends the loop, and the ids read so far
        // are returned. Callers see a shorter lineage and no error code.
        p = ZES_decode_varINT64_bounded(p, end, &v);
        if (p != nullptr)
            ids.push_back(v);
    }
    return ids;
}

// The comparison walk of A against B: whether they diverged, the common id,
// and b(nA) (B's ancestor nA, B itself at nB, -1 beyond).
struct Walk {
    // With no ids in common the shared id stays 0.
    bool diverged = false;
    int64_t common = 0;
    int64_t b_at_na = -1;
};

Walk walk(const ZE_STATEINFO* a, const ZE_STATEINFO* b) {
    // Compares the two ancestor lists position by position, with B itself standing after its last
    // ancestor. Example: A is 6 with ancestors 1, 3, 5 and B is 8 with 1, 3. Positions 0 and 1
    // agree, then 5 meets 8: diverged, common 3, b_at_na -1. If A is 3 with ancestor 1, nothing
    // diverges and b_at_na is 3, A's own id, which shows that A lies on B's lineage.
    const std::vector<int64_t> la = ancestorsOf(a), lb = ancestorsOf(b);
    auto bAt = [&](size_t i) -> int64_t {
        if (i < lb.size())
            return lb[i];
        return i == lb.size() ? b->state_id : -1;
    };
    Walk w;
    for (size_t i = 0; i < la.size(); ++i) {
        if (la[i] != bAt(i)) {
            w.diverged = true;
            break;
        }
        w.common = la[i];
    }
    w.b_at_na = bAt(la.size());
    return w;
}

// The state itself doesn't count, because ancestorsOf leaves it out. A start id equal to the
// state's own id therefore fails this test in the partial lineage functions.
bool isAncestor(const ZE_STATEINFO* state, int64_t id) {
    for (int64_t a : ancestorsOf(state))
        if (a == id)
            return true;
    return false;
}

// The head of a lineage query: the select line, the lineage table and the
// condition on the lineage's name (a bind marker when there is no name).
int lineageHead(SQLStringBuilder* sb, const char* select, const int64_t* name) {
    // Ends in "AND ", so the caller must add a condition on the lineage id. With markers, the
    // name's comes first. The finished text stays open at its WHERE, which is what lets the
    // version filters append "AND DELETED_AT= l.lineage_id" to it.
    int rc = addLine(sb, {t(select)});
    if (rc == 0)
        rc = addLine(sb, {t("FROM "), t("ZEL"), t(".state_lineages l ")});
    if (rc == 0)
        rc = name == nullptr ? addLine(sb, {t("WHERE l.lineage_name = ? AND ")})
                             : addLine(sb, {t("WHERE l.lineage_name = "), n(*name), t(" AND ")});
    return rc;
}

} // namespace

int DB_state_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            DB_StateListWriter, int32_t, WCHAR** text, int32_t use_binds, int32_t,
                            int32_t selector) {
    if (conn == nullptr || state == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder sb;
    initBuilder(&sb);
    int rc = lineageHead(&sb, "SELECT  l.lineage_id ", use_binds ? nullptr : &state->lineage_name);
    if (rc == 0)
        rc = use_binds ? addLine(&sb, {t("l.lineage_id <= ?")})
                       : addLine(&sb, {t("l.lineage_id <= "), n(state->state_id)});
    // The builder is gone after this call whatever the result, so returning early is fine. It also
    // means that the connection's set is refilled only once the text has succeeded.
    LIN_TRY(handBack(&sb, rc, text));
    DB_LineageValueSet* set = selector == DB_LINEAGE_FILL_A   ? &conn->state_lineage_a
                              : selector == DB_LINEAGE_FILL_B ? &conn->state_lineage_b
                                                              : nullptr;
    // The same range is kept a second time in the connection, written on the alias SL for filters
    // that join the lineage table instead of nesting the text. The values are stored whether the
    // text has markers or literals. Another selector fills nothing.
    if (set != nullptr) {
        emptySet(set);
        // The fill's append result does not change the text's.
        if (use_binds)
            addLine(&set->text, {t(" SL.lineage_name = ? AND "), t("SL.lineage_id <= ? ")});
        else
            addLine(&set->text, {t(" SL.lineage_name = "), n(state->lineage_name), t(" AND "),
                                 t("SL.lineage_id <= "), n(state->state_id), t(" ")});
        setValues(set, state->lineage_name, state->state_id, 0);
    }
    return 0;
}

int DB_state_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                               const ZE_STATEINFO* b, DB_StateListWriter, int32_t,
                               int64_t* common_ancestor, WCHAR** text, int32_t, int32_t selector) {
    if (conn == nullptr || a == nullptr || b == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    if (common_ancestor == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    // Selects the states that A has and B hasn't. Example: A is 6 with ancestors 1, 3, 5 and B is
    // 8 with 1, 3. The text asks for ids <= 6 and > 3, which gives 5 and 6.
    const Walk w = walk(a, b);
    // A is B or one of its ancestors, so it has no branch of its own. This is a success with a
    // null text; the shared id and the connection's set keep their old values, so callers must
    // test the text first.
    if (!w.diverged && w.b_at_na == a->state_id) {
        *text = nullptr;
        return 0;
    }
    const int64_t c = w.common;
    *common_ancestor = c;
    SQLStringBuilder sb;
    initBuilder(&sb);
    int rc = lineageHead(&sb, "SELECT  l.lineage_id ", &a->lineage_name);
    if (rc == 0)
        rc = addLine(&sb, {t("l.lineage_id <= "), n(a->state_id), t(" AND ")});
    // The lower bound is exclusive because c is a state that both share.
    if (rc == 0)
        rc = addLine(&sb, {t("l.lineage_id > "), n(c)});
    if (rc == 0) {
        // A selector other than DB_SUBLINEAGE_FILL_B fills set a. Unlike in
        // DB_state_lineage_string, a failed fill makes the whole call fail.
        DB_LineageValueSet* set = selector == DB_SUBLINEAGE_FILL_B ? &conn->state_sublineage_b
                                                                   : &conn->state_sublineage_a;
        emptySet(set);
        rc = addLine(&set->text, {t("SL.lineage_name = "), n(a->lineage_name), t(" AND "),
                                  t("SL.lineage_id <= "), n(a->state_id), t(" AND "),
                                  t("SL.lineage_id > "), n(c), t(" ")});
        setValues(set, a->lineage_name, a->state_id, c);
    }
    return handBack(&sb, rc, text);
}

int DB_state_past_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                                    const ZE_STATEINFO* b, DB_StateListWriter, int32_t, int32_t,
                                    WCHAR** text) {
    if (conn == nullptr || a == nullptr || b == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    // The counterpart of the sublineage: the shared states, up to and including the last common
    // one. For A as 6 with 1, 3, 5 and B as 8 with 1, 3 the bound is 3, giving 1 and 3.
    const Walk w = walk(a, b);
    const int64_t c = w.common;
    // Needs a common id of 0 as well, so an A that lies on B's lineage with a real shared ancestor
    // still gets a text, where the sublineage function gives null.
    if (!w.diverged && c == 0 && w.b_at_na == a->state_id) {
        *text = nullptr;
        return 0;
    }
    SQLStringBuilder sb;
    initBuilder(&sb);
    int rc = lineageHead(&sb, "SELECT l.lineage_id ", &a->lineage_name);
    if (rc == 0)
        rc = addLine(&sb, {t("l.lineage_id <= "), n(c)});
    if (rc == 0) {
        DB_LineageValueSet* set = &conn->state_past_sublineage;
        emptySet(set);
        rc = addLine(&set->text, {t("SL.lineage_name = "), n(a->lineage_name), t(" AND "),
                                  t("SL.lineage_id <= "), n(c), t(" ")});
        // The text's upper bound c goes into the third slot here, while the second still holds A's
        // own id.
        setValues(set, a->lineage_name, a->state_id, c);
    }
    return handBack(&sb, rc, text);
}

int DB_state_partial_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                    int64_t start_id, DB_StateListWriter, WCHAR** text) {
    if (conn == nullptr || state == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    // The caller's text is already null at this point, so a start id from another branch leaves
    // nothing to free. Otherwise the range runs from the start id to the state, both included.
    if (!isAncestor(state, start_id))
        return DB_LINEAGE_OTHER_BRANCH;
    SQLStringBuilder sb;
    initBuilder(&sb);
    int rc = lineageHead(&sb, "SELECT l.lineage_id ", &state->lineage_name);
    if (rc == 0)
        rc = addLine(&sb, {t("l.lineage_id <= "), n(state->state_id), t(" AND ")});
    if (rc == 0)
        rc = addLine(&sb, {t("l.lineage_id >= "), n(start_id)});
    return handBack(&sb, rc, text);
}

// ---- State lists ---------------------------------------------------------------------

namespace {

int deleteStateListLog(_DB_ConnectionRecord* conn) {
    if (!conn->state_list_log_exists || conn->state_list_log == nullptr)
        return 0;
    // The flag is cleared before the delete, so a delete that fails is reported once and not tried
    // again. The record itself stays allocated for the next list.
    conn->state_list_log_exists = 0;
    return DB_log_delete(conn, conn->state_list_log->logfile_name);
}

} // namespace

int DB_state_list_string(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                         DB_StateListWriter writer, WCHAR** text) {
    // An empty list may come with a null pointer; a count above zero may not.
    if (conn == nullptr || text == nullptr || count < 0 || (ids == nullptr && count > 0))
        return ZE_INVALID_POINTER;
    // A list that the threshold test sends to the writer never touches the connection's log. The
    // writer is required only on this path.
    if (db_state_list_to_writer(ids, count, db_state_list_threshold())) {
        if (writer == nullptr)
            return ZE_INVALID_POINTER;
        return writer(ids, count, text);
    }
    // A connection keeps one state-list log at a time. The earlier one goes before the new one is
    // written, so a text from an earlier call that reads the log must no longer be in use.
    LIN_TRY(deleteStateListLog(conn));
    if (conn->state_list_log == nullptr) {
        conn->state_list_log = static_cast<_ZE_LogFile*>(std::calloc(1, sizeof(_ZE_LogFile)));
        if (conn->state_list_log == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    _ZE_LogFile* log = conn->state_list_log;
    // If the write fails, the flag stays 0 and no later call tries to delete this log. Once it is
    // set, a failure further down leaves the log to the next list or to DB_state_list_string_free.
    int rc = db_state_list_log_write(conn, log, ids, count, 0);
    if (rc != 0)
        return rc;
    conn->state_list_log_exists = 1;

    WCHAR data[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_data_table_name(conn, log, nullptr, conn->current_user, data);
    // A standalone log outside a pool has the data table to itself and is read whole. Otherwise
    // the table may hold other logs' rows, and the WHERE on logfile_data_id below picks out this
    // one. The state ids sit in the zel_row_id column.
    const bool whole = (log->flags & DB_LOG_FLAG_STANDALONE) != 0 && log->logfile_pool_id <= 0;
    SQLStringBuilder sb;
    initBuilder(&sb);
    rc = addLine(&sb, {t("SELECT DISTINCT zel_row_id ")});
    if (rc == 0)
        rc = addLine(&sb, {t("FROM "), tw(data), t(" ")});
    if (rc == 0 && !whole)
        rc = addLine(&sb,
                     {t("WHERE "), tw(data), t(".logfile_data_id = "), n(log->logfile_data_id)});
    return handBack(&sb, rc, text);
}

int DB_state_list_string_free(_DB_ConnectionRecord* conn, WCHAR* text) {
    // Call this only when the statement using the text is finished, since the log that the text
    // reads is deleted too. A null text is fine, and without a connection just the text is freed.
    std::free(text);
    return conn == nullptr ? 0 : deleteStateListLog(conn);
}

void db_state_list_release(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    // The session's end has removed the log file with the session's others.
    conn->state_list_log_exists = 0;
    std::free(conn->state_list_log);
    conn->state_list_log = nullptr;
}

// ---- List subqueries -----------------------------------------------------------------

namespace {

// Lines 1 to 4 (and 5 with a low relation) of a subquery on the lineage
// table T; the record's use_binds chooses markers or literals.
int subqueryText(_DB_ConnectionRecord* conn, _DB_ListSubquery* q, int64_t high, const char* low_op,
                 int64_t low) {
    // Reads the lineage name from the record, so callers set it first. With markers the bounds
    // don't appear in the text, and the order to bind is name, high, low. The high line ends in
    // AND only if a low line follows.
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_state_lineages_table_name(conn, table);
    const bool m = q->use_binds != 0;
    const char* high_end = low_op != nullptr ? " AND " : " ";
    SQLStringBuilder sb;
    initBuilder(&sb);
    int rc = addLine(&sb, {t("SELECT l.lineage_id ")});
    if (rc == 0)
        rc = addLine(&sb, {t("FROM "), tw(table), t(" l ")});
    if (rc == 0)
        rc = m ? addLine(&sb, {t("WHERE l.lineage_name = ? AND ")})
               : addLine(&sb, {t("WHERE l.lineage_name = "), n(q->lineage_name), t(" AND ")});
    if (rc == 0)
        rc = m ? addLine(&sb, {t("l.lineage_id <= ?"), t(high_end)})
               : addLine(&sb, {t("l.lineage_id <= "), n(high), t(high_end)});
    if (rc == 0 && low_op != nullptr)
        rc = m ? addLine(&sb, {t("l.lineage_id "), t(low_op), t(" ?")})
               : addLine(&sb, {t("l.lineage_id "), t(low_op), t(" "), n(low)});
    WCHAR* out = nullptr;
    LIN_TRY(handBack(&sb, rc, &out));
    // Reached only on success; after a failure the record keeps the sql it had.
    q->sql = out;
    return 0;
}

int partialSubquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, int64_t start_id,
                    _DB_ListSubquery* q, const char* low_op) {
    if (conn == nullptr || state == nullptr || q == nullptr)
        return ZE_INVALID_POINTER;
    // Sets only sql to null on another branch; the name and the ids in the record stay as they
    // were.
    if (!isAncestor(state, start_id)) {
        q->sql = nullptr;
        return DB_LINEAGE_OTHER_BRANCH;
    }
    q->lineage_name = state->lineage_name;
    LIN_TRY(subqueryText(conn, q, state->state_id, low_op, start_id));
    // The bounds are recorded after the text has been built, so a failed build doesn't leave new
    // ids beside an old statement.
    q->start_id = start_id;
    q->state_id = state->state_id;
    return 0;
}

} // namespace

int DB_state_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                              _DB_ListSubquery* subquery) {
    if (conn == nullptr || state == nullptr || subquery == nullptr)
        return ZE_INVALID_POINTER;
    subquery->lineage_name = state->lineage_name;
    LIN_TRY(subqueryText(conn, subquery, state->state_id, nullptr, 0));
    subquery->state_id = state->state_id;
    return 0;
}

int DB_state_partial_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                      int64_t start_id, _DB_ListSubquery* subquery) {
    // Includes the start state itself; the sublineage form below uses ">" and leaves it out.
    return partialSubquery(conn, state, start_id, subquery, ">=");
}

int DB_state_partial_sublineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                         int64_t start_id, _DB_ListSubquery* subquery) {
    return partialSubquery(conn, state, start_id, subquery, ">");
}

int DB_state_list_subquery(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                           int64_t lineage_name, _DB_ListSubquery* subquery) {
    if (conn == nullptr || ids == nullptr || subquery == nullptr)
        return ZE_INVALID_POINTER;
    if (count < 1)
        return ZE_INVALID_PARAM_VALUE;
    // The name is needed while the text is built, so the old one is saved and put back if that
    // fails.
    const int64_t saved = subquery->lineage_name;
    subquery->lineage_name = lineage_name;
    // The list becomes a range from its first to its last id, so it has to be in ascending order
    // and cover its part of the lineage without gaps. Example: 3, 5, 8 becomes ids >= 3 and <= 8,
    // and a state 6 under the same lineage name would be selected as well.
    const int rc = subqueryText(conn, subquery, ids[count - 1], ">=", ids[0]);
    if (rc != 0) {
        subquery->lineage_name = saved;
        return rc;
    }
    subquery->start_id = ids[0];
    subquery->state_id = ids[count - 1];
    return 0;
}

// ---- Predefined queries ----------------------------------------------------------------

namespace {

// " , COUNT ( c ) COUNT_ROW_ID , MIN ( m ) MIN_m , MAX ( m ) MAX_m", cast
// to INTEGER when the client takes no 64-bit integers.
int addAggregates(SQLStringBuilder* sb, const WCHAR* counted, const char* ranged, bool cast) {
    // With the cast, the lowest deletion state reads "CAST (MIN ( DELETED_AT ) AS INTEGER)
    // MIN_DELETED_AT". The columns continue the line the caller has begun, which is why callers
    // write their first column with a plain append and not with addLine.
    const char* open = cast ? "CAST (" : "";
    const char* close = cast ? " AS INTEGER)" : "";
    LIN_TRY(db_SQLstring_concat(sb, " , "));
    LIN_TRY(db_SQLstring_concat(sb, open));
    LIN_TRY(db_SQLstring_concat(sb, "COUNT ( "));
    LIN_TRY(db_SQLstring_concatW(sb, counted));
    LIN_TRY(db_SQLstring_concat(sb, " )"));
    LIN_TRY(db_SQLstring_concat(sb, close));
    LIN_TRY(db_SQLstring_concat(sb, " COUNT_ROW_ID"));
    for (const char* fn : {"MIN", "MAX"}) {
        LIN_TRY(db_SQLstring_concat(sb, " , "));
        LIN_TRY(db_SQLstring_concat(sb, open));
        LIN_TRY(db_SQLstring_concat(sb, fn));
        LIN_TRY(db_SQLstring_concat(sb, " ( "));
        LIN_TRY(db_SQLstring_concat(sb, ranged));
        LIN_TRY(db_SQLstring_concat(sb, " )"));
        LIN_TRY(db_SQLstring_concat(sb, close));
        LIN_TRY(db_SQLstring_concat(sb, " "));
        LIN_TRY(db_SQLstring_concat(sb, fn));
        LIN_TRY(db_SQLstring_concat(sb, "_"));
        LIN_TRY(db_SQLstring_concat(sb, ranged));
    }
    return db_SQLstring_addline(sb, nullptr);
}

// Closes the parenthesis that the first line must open. The markers run name, low, high, with the
// low bound exclusive; subqueryText puts the high one before the low one, so the two can't share
// binding code.
int addRangeLines(SQLStringBuilder* sb, const char* first) {
    LIN_TRY(addLine(sb, {t(first)}));
    LIN_TRY(addLine(sb, {t("FROM ZEL.state_lineages l ")}));
    LIN_TRY(addLine(sb, {t("WHERE l.lineage_name = ? AND ")}));
    LIN_TRY(addLine(sb, {t("l.lineage_id > ? AND ")}));
    return addLine(sb, {t("l.lineage_id <= ?) ")});
}

int versionedQuery(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int32_t kind,
                   SQLStringBuilder* sb) {
    // Gives one line for a row id with the count, the first and the last state in the range.
    // Example: row 7 with adds rows of states 5 and 6, asked for above 3 and up to 6, gives 7, 2,
    // 5, 6. For deletes the states are those of DELETED_AT.
    const bool cast = db_client_takes_int64(conn) == 0;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    if (kind == DB_PREDEFINED_ADDS) {
        db_make_adds_table_name(conn, reg->id, nullptr, reg->owner, table);
        LIN_TRY(db_SQLstring_concat(sb, " SELECT "));
        LIN_TRY(db_SQLstring_concatW(sb, reg->rowid_column));
        LIN_TRY(db_SQLstring_concat(sb, " ZEL_ADDS_ROW_ID"));
        LIN_TRY(addAggregates(sb, reg->rowid_column, "ZEL_STATE_ID", cast));
        LIN_TRY(addLine(sb, {t(" FROM "), tw(table)}));
        LIN_TRY(addLine(sb, {t(" WHERE ZEL_STATE_ID IN ")}));
        LIN_TRY(addRangeLines(sb, "(SELECT l.lineage_id "));
        LIN_TRY(addLine(sb, {t(" GROUP BY "), tw(reg->rowid_column)}));
        return addLine(sb, {t(" ORDER BY "), tw(reg->rowid_column)});
    }
    db_make_deletes_table_name(conn, reg->id, nullptr, reg->owner, table);
    LIN_TRY(db_SQLstring_concat(sb, " SELECT ZEL_DELETES_ROW_ID"));
    LIN_TRY(addAggregates(sb, u"ZEL_DELETES_ROW_ID", "DELETED_AT", cast));
    LIN_TRY(addLine(sb, {t(" FROM "), tw(table)}));
    LIN_TRY(addLine(sb, {t(" WHERE DELETED_AT IN ")}));
    LIN_TRY(addRangeLines(sb, "(SELECT  l.lineage_id "));
    LIN_TRY(addLine(sb, {t("GROUP BY ZEL_DELETES_ROW_ID ")}));
    return addLine(sb, {t("ORDER BY ZEL_DELETES_ROW_ID ")});
}

int historyQuery(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const _ZE_ArchiveInfo* archive,
                 SQLStringBuilder* sb, int32_t* rows_reg) {
    ZE_REGINFO archiving;
    std::memset(&archiving, 0, sizeof archiving);
    // The registration passed in is the history table's, while the row id column is taken from the
    // archiving table, found by name. If the lookup fails, nothing has been written yet.
    LIN_TRY(db_registration_get_by_name(conn, archive->archiving_table, &archiving));
    // Its first column holds row ids of the archiving table.
    *rows_reg = archiving.id;
    WCHAR h[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(reg->database[0] != 0 ? reg->database : nullptr, reg->owner, reg->table, h);
    const WCHAR* k = archiving.rowid_column;
    const WCHAR* f = archive->from_date_name;
    const WCHAR* to = archive->to_date_name;
    LIN_TRY(addLine(sb, {t("SELECT "), tw(k), t(" ZEL_ROW_ID, MIN ("), tw(f), t(") MIN_FROM_DATE"),
                         t(",MAX ("), tw(to), t(") MAX_TO_DATE ")}));
    LIN_TRY(addLine(sb, {t("FROM "), tw(h), t(" ")}));
    // The inner select finds the rows with a span that starts or ends in the window; the outer one
    // then measures over the full set of their spans. Example with numbers for dates: row 7 has
    // spans 1 to 4 and 4 to 9, and the window is above 3 and up to 5. The end at 4 matches, and
    // the result is 1 and 9.
    LIN_TRY(addLine(sb, {t("WHERE "), tw(k), t(" IN ")}));
    LIN_TRY(addLine(sb, {t("(SELECT "), tw(k)}));
    LIN_TRY(addLine(sb, {t(" FROM "), tw(h), t(" ")}));
    // Takes four markers: low and high for the start date, then low and high for the end date. AND
    // binds tighter than OR, so the two windows need no parentheses of their own.
    LIN_TRY(addLine(sb, {t("WHERE "), tw(f), t(" > ? AND "), tw(f), t(" <= ? OR "), tw(to),
                         t(" > ? AND "), tw(to), t(" <= ?) ")}));
    LIN_TRY(addLine(sb, {t("GROUP BY "), tw(k), t(" ")}));
    return addLine(sb, {t("ORDER BY "), tw(k), t(" ")});
}

} // namespace

int DB_registered_table_make_predefined_query(_DB_ConnectionRecord*, _DB_StreamRecord* stream,
                                              const ZE_REGINFO* registration,
                                              const _ZE_ArchiveInfo* archive, int32_t kind,
                                              WCHAR** text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    // The kind is checked before the other pointers, so an unknown kind gives its own code and a
    // null text even when the stream is missing.
    if (kind != DB_PREDEFINED_ADDS && kind != DB_PREDEFINED_DELETES &&
        kind != DB_PREDEFINED_HISTORY) {
        *text = nullptr;
        return DB_PREDEFINED_QUERY_INVALID;
    }
    // The archive record is needed for the history kind only. The connection used is the stream's,
    // not the first argument.
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr ||
        (kind == DB_PREDEFINED_HISTORY && archive == nullptr))
        return ZE_INVALID_POINTER;
    SQLStringBuilder sb;
    initBuilder(&sb);
    // The registration of the rows the first column names: the versioned
    // table's own, the archiving table's for a history table's span.
    int32_t rows_reg = registration->id;
    const int rc = kind == DB_PREDEFINED_HISTORY
                       ? historyQuery(stream->conn, registration, archive, &sb, &rows_reg)
                       : versionedQuery(stream->conn, registration, kind, &sb);
    // The stream's next statement is this one (an automatic log of its rows
    // reads the summarised rows' ids from its first column).
    if (rc == 0) {
        stream->predefined_made_kind = kind;
        stream->predefined_made_reg_id = rows_reg;
    }
    // Called after a failure too, because it is what frees the half-built text.
    return handBack(&sb, rc, text);
}
