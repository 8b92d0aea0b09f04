// State selection: the dispatcher of the version filters, its size probe and
// set-operator test, and the lineage texts on STATE_LINEAGES.
#include "dbstate_select.h"
#include "dbenv_flags.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbconn.h"
#include "dblog_io.h"
#include "dbname.h"
#include "dbsql_elements.h"
#include "dbstate_list.h"
#include "dbstate_select_diff.h"
#include "dbstate_select_int.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

enum {
    kProbeUnits = 4096,      // the size probe's scratch buffer
    kBaseStateReserve = 828, // more room for a base-state selection
};

// The state's ancestors from the root down (its own id not included):
// false when the encoded lineage does not hold lineage_length ids.
bool decodeLineage(const ZE_STATEINFO* state, std::vector<int64_t>* ids) {
    ids->clear();
    if (state->lineage_length <= 0)
        return true;
    if (state->lineage == nullptr)
        return false;
    const unsigned char* p = state->lineage;
    LONG bytes = 0;
    // The byte count's own encoding is at most 5 bytes.
    p = ZES_decode_varLONG_bounded(p, p + 5, &bytes);
    if (p == nullptr || bytes < 0)
        return false;
    const unsigned char* end = p + bytes;
    for (LONG i = 0; i < state->lineage_length; ++i) {
        ZE_INT64 id = 0;
        p = ZES_decode_varINT64_bounded(p, end, &id);
        if (p == nullptr)
            return false;
        ids->push_back(id);
    }
    return true;
}

// B's entry at position i: its i-th ancestor, its own id at its lineage
// length, -1 beyond.
int64_t entryAt(const std::vector<int64_t>& lineage, int64_t own, size_t i) {
    if (i < lineage.size())
        return lineage[i];
    if (i == lineage.size())
        return own;
    return -1;
}

int addOwnerTable(_DB_ConnectionRecord* conn, SQLStringBuilder* sb, const char* table) {
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(db_SQLstring_concatW(sb, conn->instance_owner));
    return db_SQLstring_addline(sb, table, nullptr);
}

// Hands a finished growable text to *text (null after a failure).
int handBack(SQLStringBuilder* sb, int rc, WCHAR** text) {
    if (rc != 0) {
        std::free(sb->text);
        *text = nullptr;
        return rc;
    }
    *text = sb->text;
    return 0;
}

// Empties one of the connection's join predicates (made when first used).
int resetJoin(DB_LineageJoin* join) {
    if (join->text == nullptr) {
        join->text = static_cast<SQLStringBuilder*>(std::calloc(1, sizeof(SQLStringBuilder)));
        if (join->text == nullptr)
            return ZE_OUT_OF_SVMEM;
    } else {
        std::free(join->text->text);
    }
    sel_init_growable(join->text);
    return 0;
}

int setJoin(DB_LineageJoin* join, const char* line, int64_t name, int64_t id, int64_t ancestor) {
    SEL_TRY(resetJoin(join));
    SEL_TRY(db_SQLstring_addline(join->text, line, nullptr));
    join->lineage_name = name;
    join->state_id = id;
    join->common_ancestor = ancestor;
    return 0;
}

void freeJoin(DB_LineageJoin* join) {
    if (join->text != nullptr) {
        std::free(join->text->text);
        std::free(join->text);
    }
    std::memset(join, 0, sizeof *join);
}

int deleteStateListLog(_DB_ConnectionRecord* conn) {
    if (!conn->state_list_log_open || conn->state_list_log == nullptr)
        return 0;
    const int rc = DB_log_delete(conn, conn->state_list_log->logfile_name);
    if (rc != 0)
        return rc;
    conn->state_list_log_open = 0;
    return 0;
}

// The common ancestor of A against B (step 1 of the sub-lineage texts):
// whether a disagreement was found.
bool walkLineages(const std::vector<int64_t>& a, const std::vector<int64_t>& b, int64_t b_own,
                  int64_t* ancestor) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != entryAt(b, b_own, i))
            return true;
        *ancestor = a[i];
    }
    return false;
}

int subqueryText(_DB_ConnectionRecord* conn, _DB_ListSubquery* q, const char* hint,
                 const char* high, const char* low, const char* relation) {
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    const char c[2] = {q->bind_suffix, 0};
    int rc = db_SQLstring_addline(&sb, "SELECT ", hint, " l.lineage_id ", nullptr);
    if (rc == 0)
        rc = addOwnerTable(conn, &sb, ".state_lineages l ");
    if (rc == 0)
        rc = db_SQLstring_addline(&sb, "WHERE l.lineage_name = :lineage_name", c, " AND ", nullptr);
    if (rc == 0 && low == nullptr)
        rc = db_SQLstring_addline(&sb, "l.lineage_id <= :", high, c, nullptr);
    if (rc == 0 && low != nullptr) {
        rc = db_SQLstring_addline(&sb, "l.lineage_id <= :", high, c, " AND ", nullptr);
        if (rc == 0)
            rc = db_SQLstring_addline(&sb, "l.lineage_id ", relation, " :", low, c, nullptr);
    }
    return handBack(&sb, rc, &q->sql);
}

bool isAncestor(const ZE_STATEINFO* state, int64_t id, int* rc) {
    std::vector<int64_t> lineage;
    if (!decodeLineage(state, &lineage)) {
        *rc = ZE_INVALID_PARAM_VALUE;
        return false;
    }
    *rc = 0;
    for (int64_t a : lineage)
        if (a == id)
            return true;
    return false;
}

} // namespace

void sel_init_growable(SQLStringBuilder* sb) {
    sb->text = nullptr;
    sb->used = 0;
    sb->capacity = 0;
    sb->growable = 1;
    sb->pretty = db_env_pretty_sql() ? 1 : 0;
    sb->unchecked = 0;
}

int sel_add_int64(SQLStringBuilder* sb, int64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRId64, value);
    return db_SQLstring_concat(sb, digits);
}

// ---- Dispatch ---------------------------------------------------------------------

namespace {

// The state-id check of a stream's cached property list: a select list that
// names ZEL_STATE_ID needs the state id described (a NUMBER fetched as
// VARNUM). 0 or -12.
} // namespace

int sel_check_for_state_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                           const _DB_StateSelectTable* entry) {
    DB_SelectPropertyList* pl = stream->select_plist;
    if (pl == nullptr || (pl->flags & DB_SELECT_STATE_ID_FLAG) != 0 || entry->columns == nullptr)
        return 0;
    bool named = false;
    for (int i = 0; i < entry->column_count && !named; ++i)
        named = entry->columns[i] != nullptr &&
                ZES_wstrcasecmp(entry->columns[i], u"ZEL_STATE_ID") == 0;
    if (!named)
        return 0;
    ZES_print_zelerr(conn->error_log, 1,
                     "S_check_for_zel_state_id: DB_SELECT_STATE_ID_FLAG not set in "
                     "properties.flags\n");
    if (pl->described_count < 0 || pl->described_count > pl->described_capacity)
        return ZE_INVALID_PARAM_VALUE;
    if (pl->described_count == pl->described_capacity) {
        const size_t grown = static_cast<size_t>(pl->described_capacity) + 1;
        void* p = std::realloc(pl->described, grown * sizeof(DB_PlistColumn));
        if (p == nullptr)
            return ZE_OUT_OF_SVMEM;
        pl->described = static_cast<DB_PlistColumn*>(p);
        pl->described_capacity = static_cast<int32_t>(grown);
    }
    DB_PlistColumn& c = pl->described[pl->described_count];
    std::memset(&c, 0, sizeof c);
    ZES_wstrcpy(c.name, u"zel_state_id");
    const int32_t fields[5] = {11, 24, 0, 0, 3};
    std::memcpy(c.fields, fields, sizeof fields);
    c.fetch_length = 24;
    c.fetch_type = 6;
    ++pl->described_count;
    pl->flags |= DB_SELECT_STATE_ID_FLAG;
    return 0;
}

namespace {

int buildFilter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                const _DB_StateSelect* selection, const _ZE_LayerRecord* layer, const WCHAR* table,
                const WCHAR* owner, int32_t table_index, int32_t column_flag,
                SQLStringBuilder* sb) {
    if (table_index < 0 || table_index >= selection->table_count || selection->tables == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (stream != nullptr) {
        const int rc = sel_check_for_state_id(conn, stream, &selection->tables[table_index]);
        if (rc != 0)
            return rc;
    }
    switch (selection->select_type) {
    case DB_SELECT_STANDARD:
    case DB_SELECT_STANDARD_SL_JOIN:
        return S_make_standard_version_filter(conn, stream, selection, layer, table, owner,
                                              table_index, sb);
    case DB_SELECT_STANDARD_INSERT:
        return S_make_standard_version_filter_insert(conn, stream, selection, layer, table, owner,
                                                     table_index, sb);
    case DB_SELECT_STANDARD_INSERT_SL_JOIN:
        return S_make_standard_version_filter_insert_sl_join(conn, stream, selection, layer, table,
                                                             owner, table_index, sb);
    case DB_SELECT_NOCHANGE_UPDATE:
        return S_make_nochange_update_filter(conn, stream, selection, table, owner, table_index,
                                             sb);
    case DB_SELECT_NOCHANGE_DELETE:
        return S_make_nochange_delete_filter(conn, stream, selection, table, owner, table_index,
                                             sb);
    case DB_SELECT_UPDATE_NOCHANGE:
        return S_make_update_nochange_filter(conn, stream, selection, table, owner, table_index,
                                             sb);
    case DB_SELECT_UPDATE_UPDATE:
        return S_make_update_update_filter(conn, stream, selection, table, owner, table_index, sb);
    case DB_SELECT_UPDATE_DELETE:
        return S_make_update_delete_filter(conn, stream, selection, table, owner, table_index, sb);
    case DB_SELECT_VERSION_INSERT:
        return S_make_versioned_insert_filter(conn, stream, selection, table, owner, table_index,
                                              sb);
    case DB_SELECT_UPDATE:
        return S_make_update_filter(conn, stream, selection, table, owner, table_index, column_flag,
                                    sb);
    case DB_SELECT_DELETE:
        return S_make_delete_filter(conn, stream, selection, table, owner, table_index, sb);
    case DB_SELECT_RESTORE:
        return S_make_restore_filter(conn, stream, selection, table, owner, table_index, sb);
    case DB_SELECT_INSERT_RESTORE:
        return S_make_versioned_insert_restore_filter(conn, stream, selection, table, owner,
                                                      table_index, sb);
    case DB_SELECT_RETURNS_NO_ROWS:
        return S_make_returns_no_rows_filter(conn, stream, selection, table, owner, table_index,
                                             sb);
    default:
        // 0, 1, 16 and above 17 have no filter.
        return ZE_INVALID_PARAM_VALUE;
    }
}

} // namespace

int db_make_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* selection, const _ZE_LayerRecord* layer,
                                const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                int32_t capacity, WCHAR** text, int32_t column_flag,
                                SQLStringBuilder* builder) {
    if (conn == nullptr || selection == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    if (builder != nullptr)
        return buildFilter(conn, stream, selection, layer, table, owner, table_index, column_flag,
                           builder);
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    SQLStringBuilder sb;
    if (capacity > 0) {
        if (*text == nullptr)
            return ZE_INVALID_POINTER;
        db_SQLstring_init_fixed(&sb, *text, static_cast<uint32_t>(capacity) * 2u);
        if (capacity == 0x7fffffff)
            sb.unchecked = 1;
        return buildFilter(conn, stream, selection, layer, table, owner, table_index, column_flag,
                           &sb);
    }
    sel_init_growable(&sb);
    const int rc =
        buildFilter(conn, stream, selection, layer, table, owner, table_index, column_flag, &sb);
    *text = sb.text;
    return rc;
}

int db_sizeof_state_select_clause(_DB_ConnectionRecord* conn, const _DB_StateSelect* selection,
                                  const _ZE_LayerRecord* layer, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index) {
    std::vector<WCHAR> scratch(kProbeUnits);
    WCHAR* text = scratch.data();
    int rc = db_make_state_select_clause(conn, nullptr, selection, layer, table, owner, table_index,
                                         kProbeUnits, &text, 0, nullptr);
    size_t length = 0;
    if (rc == DB_STATESEL_TOO_LONG) {
        WCHAR* grown = nullptr;
        rc = db_make_state_select_clause(conn, nullptr, selection, layer, table, owner, table_index,
                                         0, &grown, 0, nullptr);
        length = grown != nullptr ? ZES_wstrlen(grown) : 0;
        std::free(grown);
    } else if (rc == 0) {
        length = ZES_wstrlen(text);
    }
    if (rc != 0)
        return rc;
    int size = static_cast<int>(length) + 1;
    if (selection != nullptr && selection->source_state_id == 0)
        size += kBaseStateReserve;
    return size;
}

int db_state_select_has_set_operator(const _DB_StateSelect* selection, ZE_ERRLOG* error_log) {
    if (selection == nullptr)
        return 0;
    switch (selection->select_type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 13:
        return 1;
    case 6:
    case 7:
        return selection->source_state_id != 0 ? 1 : 0;
    case 0:
    case 1:
    case 10:
    case 11:
    case 12:
    case 14:
    case 15:
    case 17:
        return 0;
    default:
        ZES_print_zelerr(error_log, 0,
                         "Unknown filter type %d encountered in "
                         "db_state_select_has_set_operator().\n",
                         selection->select_type);
        return 1;
    }
}

// ---- Lineage texts -------------------------------------------------------------------

namespace {

// A run of one lineage written with literal ids: lineage_id <= high and, when
// low_op is given, lineage_id low_op low.
struct LiteralRange {
    int64_t name;
    int64_t high;
    const char* low_op;
    int64_t low;
};

// The WHERE clause of a lineage text on STATE_LINEAGES l.
int addLiteralWhere(SQLStringBuilder* sb, const LiteralRange& r) {
    SEL_TRY(db_SQLstring_concat(sb, "WHERE l.lineage_name = "));
    SEL_TRY(sel_add_int64(sb, r.name));
    SEL_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "l.lineage_id <= "));
    SEL_TRY(sel_add_int64(sb, r.high));
    if (r.low_op != nullptr) {
        SEL_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
        SEL_TRY(db_SQLstring_concat(sb, "l.lineage_id "));
        SEL_TRY(db_SQLstring_concat(sb, r.low_op));
        SEL_TRY(db_SQLstring_concat(sb, " "));
        SEL_TRY(sel_add_int64(sb, r.low));
    }
    return db_SQLstring_eol(sb);
}

// The same run as a join predicate on STATE_LINEAGES SL (the lower bound is
// always strict there), kept on the connection with the ids it was made for.
int setLiteralJoin(DB_LineageJoin* join, const LiteralRange& r, int64_t state_id,
                   int64_t ancestor) {
    SEL_TRY(resetJoin(join));
    SEL_TRY(db_SQLstring_concat(join->text, "SL.lineage_name = "));
    SEL_TRY(sel_add_int64(join->text, r.name));
    SEL_TRY(db_SQLstring_concat(join->text, " AND SL.lineage_id <= "));
    SEL_TRY(sel_add_int64(join->text, r.high));
    if (r.low_op != nullptr) {
        SEL_TRY(db_SQLstring_concat(join->text, " AND SL.lineage_id > "));
        SEL_TRY(sel_add_int64(join->text, r.low));
    }
    SEL_TRY(db_SQLstring_addline(join->text, " ", nullptr));
    join->lineage_name = r.name;
    join->state_id = state_id;
    join->common_ancestor = ancestor;
    return 0;
}

} // namespace

int DB_state_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            DB_StateListWriter, int32_t, WCHAR** text, int32_t use_binds,
                            int32_t difference, int32_t kind) {
    if (conn == nullptr || state == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    const bool diffNames = difference != 0 || kind == DB_LINEAGE_DIFF;
    int rc = db_SQLstring_addline(&sb, "SELECT l.lineage_id ", nullptr);
    if (rc == 0)
        rc = addOwnerTable(conn, &sb, ".state_lineages l ");
    if (rc == 0 && use_binds) {
        rc = db_SQLstring_addline(&sb,
                                  diffNames ? "WHERE l.lineage_name = :diff_lineage_name AND "
                                            : "WHERE l.lineage_name = :source_lineage_name AND ",
                                  nullptr);
        if (rc == 0)
            rc = db_SQLstring_addline(&sb,
                                      diffNames ? "l.lineage_id <= :diff_state_id"
                                                : "l.lineage_id <= :source_state_id",
                                      nullptr);
    } else if (rc == 0) {
        rc = addLiteralWhere(&sb, {state->lineage_name, state->state_id, nullptr, 0});
    }
    if (rc == 0 && kind == DB_LINEAGE_SOURCE)
        rc = setJoin(&conn->source_lineage_join,
                     " SL.lineage_name = :source_lineage_name AND SL.lineage_id <= "
                     ":source_state_id ",
                     state->lineage_name, state->state_id, 0);
    if (rc == 0 && kind == DB_LINEAGE_DIFF)
        rc = setJoin(&conn->diff_lineage_join,
                     " SL.lineage_name = :diff_lineage_name AND SL.lineage_id <= :diff_state_id ",
                     state->lineage_name, state->state_id, 0);
    return handBack(&sb, rc, text);
}

int DB_state_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                               const ZE_STATEINFO* b, DB_StateListWriter, int32_t,
                               int64_t* common_ancestor, WCHAR** text, int32_t, int32_t kind) {
    if (conn == nullptr || a == nullptr || b == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    std::vector<int64_t> la, lb;
    if (!decodeLineage(a, &la) || !decodeLineage(b, &lb))
        return ZE_INVALID_PARAM_VALUE;
    int64_t ancestor = 0;
    const bool differ = walkLineages(la, lb, b->state_id, &ancestor);
    if (common_ancestor != nullptr)
        *common_ancestor = ancestor;
    // A is an ancestor of B or B itself: nothing after the common ancestor.
    if (!differ && a->state_id == entryAt(lb, b->state_id, la.size()))
        return 0;

    SQLStringBuilder sb;
    sel_init_growable(&sb);
    int rc = db_SQLstring_addline(&sb, "SELECT  /*+  */ l.lineage_id ", nullptr);
    if (rc == 0)
        rc = addOwnerTable(conn, &sb, ".state_lineages l ");
    const LiteralRange range = {a->lineage_name, a->state_id, ">", ancestor};
    if (rc == 0 && kind == DB_SUBLINEAGE_LITERALS) {
        rc = addLiteralWhere(&sb, range);
    } else if (rc == 0) {
        const char* p = kind == DB_SUBLINEAGE_DIFF_BINDS ? "diff" : "source";
        rc =
            db_SQLstring_addline(&sb, "WHERE l.lineage_name = :", p, "_lineage_name AND ", nullptr);
        if (rc == 0)
            rc = db_SQLstring_addline(&sb, "l.lineage_id <= :", p, "_state_id AND ", nullptr);
        if (rc == 0)
            rc = db_SQLstring_addline(&sb, "l.lineage_id > :", p, "_common_ancestor", nullptr);
    }
    if (rc == 0) {
        DB_LineageJoin* join = kind == DB_SUBLINEAGE_DIFF_BINDS ? &conn->diff_sublineage_join
                                                                : &conn->source_sublineage_join;
        if (kind == DB_SUBLINEAGE_LITERALS) {
            rc = setLiteralJoin(join, range, a->state_id, ancestor);
        } else if (kind == DB_SUBLINEAGE_DIFF_BINDS) {
            rc = setJoin(join,
                         "SL.lineage_name = :diff_lineage_name AND SL.lineage_id <= "
                         ":diff_state_id AND SL.lineage_id > :diff_common_ancestor ",
                         a->lineage_name, a->state_id, ancestor);
        } else {
            rc = setJoin(join,
                         "SL.lineage_name = :source_lineage_name AND SL.lineage_id <= "
                         ":source_state_id AND SL.lineage_id > :source_common_ancestor ",
                         a->lineage_name, a->state_id, ancestor);
        }
    }
    return handBack(&sb, rc, text);
}

int DB_state_past_sublineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* a,
                                    const ZE_STATEINFO* b, DB_StateListWriter, int32_t, int32_t,
                                    WCHAR** text) {
    if (conn == nullptr || a == nullptr || b == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    std::vector<int64_t> la, lb;
    if (!decodeLineage(a, &la) || !decodeLineage(b, &lb))
        return ZE_INVALID_PARAM_VALUE;
    int64_t ancestor = 0;
    bool differ = walkLineages(la, lb, b->state_id, &ancestor);
    if (!differ && ancestor == 0) {
        if (a->state_id == entryAt(lb, b->state_id, la.size()))
            ancestor = la.empty() ? 0 : la.back();
        else
            differ = true;
    }
    if (!differ && ancestor == 0)
        return 0;
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    int rc = db_SQLstring_addline(&sb, "SELECT  /*+  */ l.lineage_id ", nullptr);
    if (rc == 0)
        rc = addOwnerTable(conn, &sb, ".state_lineages l ");
    const LiteralRange range = {a->lineage_name, ancestor, nullptr, 0};
    if (rc == 0)
        rc = addLiteralWhere(&sb, range);
    if (rc == 0)
        rc = setLiteralJoin(&conn->past_sublineage_join, range, a->state_id, ancestor);
    return handBack(&sb, rc, text);
}

int DB_state_partial_lineage_string(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                    int64_t start_id, DB_StateListWriter, WCHAR** text) {
    if (conn == nullptr || state == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    int rc = 0;
    if (!isAncestor(state, start_id, &rc))
        return rc != 0 ? rc : DB_STATESEL_OTHER_BRANCH;
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    rc = db_SQLstring_addline(&sb, "SELECT /*+  */ l.lineage_id ", nullptr);
    if (rc == 0)
        rc = addOwnerTable(conn, &sb, ".state_lineages l ");
    if (rc == 0)
        rc = addLiteralWhere(&sb, {state->lineage_name, state->state_id, ">=", start_id});
    return handBack(&sb, rc, text);
}

int DB_state_list_string(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                         DB_StateListWriter writer, WCHAR** text) {
    if (conn == nullptr || text == nullptr || (ids == nullptr && count > 0) || count < 0)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    if (db_state_list_to_writer(ids, count, db_state_list_threshold())) {
        if (writer == nullptr)
            return ZE_INVALID_POINTER;
        return writer(ids, count, text);
    }
    // A long list of small ids: a temporary log file of the connection.
    SEL_TRY(deleteStateListLog(conn));
    if (conn->state_list_log == nullptr) {
        conn->state_list_log = static_cast<_ZE_LogFile*>(std::calloc(1, sizeof(_ZE_LogFile)));
        if (conn->state_list_log == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    _ZE_LogFile* log = conn->state_list_log;
    // The ids have their column (the log-file open asks for it).
    int rc = db_state_list_log_write(conn, log, ids, count, 0x1);
    if (rc != 0)
        return rc;
    conn->state_list_log_open = 1;

    WCHAR data[DB_NAME_OUT_UNITS] = {0};
    WCHAR hint[DB_NAME_OUT_UNITS] = {0};
    db_make_logfile_data_table_name(conn, log, conn->session_user, data);
    SEL_TRY(db_make_logdata_table_for_index_hint(conn, log, hint));
    SQLStringBuilder sb;
    sel_init_growable(&sb);
    rc = db_SQLstring_concat(&sb, "SELECT /*+ USE_HASH (");
    if (rc == 0)
        rc = db_SQLstring_concatW(&sb, hint);
    if (rc == 0)
        rc = db_SQLstring_addline(&sb, ") */ DISTINCT zel_row_id ", nullptr);
    if (rc == 0)
        rc = db_SQLstring_concat(&sb, "FROM ");
    if (rc == 0)
        rc = db_SQLstring_addlineW(&sb, data, nullptr);
    if (rc == 0 && (log->flags & DB_LOG_FLAG_STANDALONE) == 0) {
        rc = db_SQLstring_concat(&sb, " WHERE ");
        if (rc == 0)
            rc = db_SQLstring_concatW(&sb, data);
        if (rc == 0)
            rc = db_SQLstring_concat(&sb, ".logfile_data_id = ");
        if (rc == 0)
            rc = sel_add_int64(&sb, log->logfile_data_id);
        if (rc == 0)
            rc = db_SQLstring_eol(&sb);
    }
    return handBack(&sb, rc, text);
}

int DB_state_list_string_free(_DB_ConnectionRecord* conn, WCHAR* text) {
    std::free(text);
    if (conn == nullptr)
        return 0;
    return deleteStateListLog(conn);
}

int DB_state_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                              _DB_ListSubquery* subquery) {
    if (conn == nullptr || state == nullptr || subquery == nullptr)
        return ZE_INVALID_POINTER;
    subquery->sql = nullptr;
    subquery->state_id = state->state_id;
    subquery->lineage_name = state->lineage_name;
    return subqueryText(conn, subquery, " /*+  INDEX(l LINEAGES_PK) */", "state_id", nullptr,
                        nullptr);
}

namespace {

int partialSubquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, int64_t start_id,
                    _DB_ListSubquery* subquery, const char* relation) {
    if (conn == nullptr || state == nullptr || subquery == nullptr)
        return ZE_INVALID_POINTER;
    subquery->sql = nullptr;
    int rc = 0;
    if (!isAncestor(state, start_id, &rc))
        return rc != 0 ? rc : DB_STATESEL_OTHER_BRANCH;
    subquery->start_id = start_id;
    subquery->state_id = state->state_id;
    subquery->lineage_name = state->lineage_name;
    return subqueryText(conn, subquery, "/*+  */", "state_id", "start_id", relation);
}

} // namespace

int DB_state_partial_lineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                      int64_t start_id, _DB_ListSubquery* subquery) {
    return partialSubquery(conn, state, start_id, subquery, ">=");
}

int DB_state_partial_sublineage_subquery(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                         int64_t start_id, _DB_ListSubquery* subquery) {
    return partialSubquery(conn, state, start_id, subquery, ">");
}

int DB_state_list_subquery(_DB_ConnectionRecord* conn, const int64_t* ids, int32_t count,
                           int64_t lineage_name, _DB_ListSubquery* subquery) {
    if (conn == nullptr || ids == nullptr || count <= 0 || subquery == nullptr)
        return ZE_INVALID_POINTER;
    subquery->sql = nullptr;
    subquery->start_id = ids[0];
    subquery->state_id = ids[count - 1];
    subquery->lineage_name = lineage_name;
    return subqueryText(conn, subquery, "/*+  */", "high_id", "low_id", ">=");
}

void db_state_select_release(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    freeJoin(&conn->source_lineage_join);
    freeJoin(&conn->diff_lineage_join);
    freeJoin(&conn->source_sublineage_join);
    freeJoin(&conn->diff_sublineage_join);
    freeJoin(&conn->past_sublineage_join);
    if (conn->state_list_log_open)
        deleteStateListLog(conn);
    std::free(conn->state_list_log);
    conn->state_list_log = nullptr;
    conn->state_list_log_open = 0;
}
