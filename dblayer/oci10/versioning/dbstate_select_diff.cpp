// The difference filters: a versioned table read as its source state sees
// it, restricted to the rows that changed in one way in the source or in the
// difference state since their common ancestor. An update in a state is a
// delete of the old version in D<n> and an add of the new one in A<n>: a row
// counts as updated in a set of states when an adds row of that set carries
// a row id that the matching lineage deleted.
#include "dbstate_select_diff.h"

#include <cstring>

#include "dbconn.h"
#include "dbname.h"
#include "dbsql_elements.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelwire.h"

namespace {

#define SEL_TRY(expr)                                                                              \
    do {                                                                                           \
        const int rc_ = (expr);                                                                    \
        if (rc_ != 0)                                                                              \
            return rc_;                                                                            \
    } while (0)

const char* const kHashAj = "/*+ HASH_AJ */ ";
const char* const kUpdateDeleteHint = " /*+ LEADING USE_NL(SL,d) INDEX(SL LINEAGES_PK) */ ";

// {UH}: "/*+ USE_HASH(D<n>) */ ".
int addUseHash(SQLStringBuilder* sb, const DiffFilterParts& f) {
    SEL_TRY(db_SQLstring_concat(sb, "/*+ USE_HASH("));
    SEL_TRY(db_SQLstring_concatW(sb, f.deletes_bare));
    return db_SQLstring_concat(sb, ") */ ");
}

// The anti-join on the (row id, state) pairs that the lineage deleted:
//   "(x.R,x.ZEL_STATE_ID) NOT IN ¶(SELECT <hint>ZEL_DELETES_ROW_ID,... WHERE ¶[LFD]DELETED_AT IN
//   (<lineage>)<tail>¶"
int addLiveIn(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias, const char* hint,
              const WCHAR* lineage, const char* tail) {
    SEL_TRY(db_SQLstring_concat(sb, "("));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_concat(sb, "."));
    SEL_TRY(db_SQLstring_concatW(sb, f.entry->row_id_column));
    SEL_TRY(db_SQLstring_concat(sb, ","));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_addline(sb, ".ZEL_STATE_ID) NOT IN ", nullptr));
    SEL_TRY(
        db_SQLstring_addline(sb, "(SELECT ", hint, "ZEL_DELETES_ROW_ID,ZEL_STATE_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
    SEL_TRY(dfl_logfile_deletes(sb, f));
    return dfl_in_text(sb, "DELETED_AT IN (", lineage, tail);
}

// "<alias>.R<rest>¶" (rest is ASCII).
int addRowIdLine(SQLStringBuilder* sb, const DiffFilterParts& f, const char* lead,
                 const char* alias, const char* rest) {
    SEL_TRY(db_SQLstring_concat(sb, lead));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_concat(sb, "."));
    SEL_TRY(db_SQLstring_concatW(sb, f.entry->row_id_column));
    return db_SQLstring_addline(sb, rest, nullptr);
}

// "<x>.R = asec.R AND ¶" and the lines that pair the row with its live adds
// row of the difference sub-lineage that replaced a version the difference
// lineage deleted (types 6 and 9).
int addDiffUpdated(SQLStringBuilder* sb, const DiffFilterParts& f, const char* lead,
                   const char* alias, const char* hint, const char* last_tail) {
    SEL_TRY(db_SQLstring_concat(sb, lead));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_concat(sb, "."));
    SEL_TRY(db_SQLstring_addlineW(sb, f.entry->row_id_column, u" = asec.", f.entry->row_id_column,
                                  u" AND ", nullptr));
    SEL_TRY(dfl_in_text(sb, "asec.ZEL_STATE_ID IN (", f.sel->diff_sublineage, ") AND "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"asec.", f.entry->row_id_column,
                                  u" = dsec.ZEL_DELETES_ROW_ID AND ", nullptr));
    return addLiveIn(sb, f, "asec", hint, f.sel->diff_lineage, last_tail);
}

// The NOCHANGE_UPDATE block that leaves out the rows the source sub-lineage
// changed. For the base rows it names the base versions the sub-lineage
// deleted. An adds row of the source is its live version, and the
// sub-lineage deleted its row id exactly when it replaced a version there
// (the live one itself is not deleted in the source lineage): those rows
// are left out whatever version was deleted, or a row that the common
// ancestor had updated and both sides updated again would count as
// unchanged in the source.
int addNoChangeUpdateSubBlock(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias,
                              bool base_versions) {
    SEL_TRY(addRowIdLine(sb, f, "", alias, " NOT IN "));
    SEL_TRY(
        db_SQLstring_addline(sb, "(SELECT /*+ HASH_AJ */ DISTINCT ZEL_DELETES_ROW_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" dd ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, base_versions ? "WHERE dd.ZEL_STATE_ID = 0 AND " : "WHERE ",
                                 nullptr));
    return dfl_in_text(sb, "dd.DELETED_AT IN (", f.sel->source_sublineage, ")) AND ");
}

bool hasSource(const DiffFilterParts& f) {
    return f.sel->source_state_id != 0;
}
bool hasDiff(const DiffFilterParts& f) {
    return f.sel->diff_state_id != 0;
}

// The outer-joined pair that keeps the rows the difference sub-lineage
// deleted and did not add again (types 7 and 10).
int addNotAddedAgain(SQLStringBuilder* sb, const DiffFilterParts& f) {
    SEL_TRY(db_SQLstring_addlineW(sb, u"dsec.ZEL_DELETES_ROW_ID = asec.", f.entry->row_id_column,
                                  u"(+) AND ", nullptr));
    return db_SQLstring_addline(sb, "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND ", nullptr);
}

} // namespace

// ---- Shared with the edit filters ------------------------------------------------------

int dfl_prepare(DiffFilterParts* f, _DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                int32_t table_index) {
    f->conn = conn;
    f->stream = stream;
    f->sel = sel;
    f->entry = &sel->tables[table_index];
    f->table = table;
    if (f->entry->row_id_column == nullptr || f->entry->alias == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR tableOwner[DB_OWNER_UNITS] = {0};
    WCHAR bare[DB_TABLE_UNITS] = {0};
    SEL_TRY(db_parse_table_name(conn, table, owner, nullptr, tableOwner, bare));
    db_make_adds_table_name(f->entry->registration_id, tableOwner, f->adds);
    db_make_deletes_table_name(f->entry->registration_id, tableOwner, f->deletes);
    db_make_deletes_table_name(f->entry->registration_id, nullptr, f->deletes_bare);
    f->log_file =
        sel->log_file != nullptr && sel->log_file->registration_id == f->entry->registration_id
            ? sel->log_file
            : nullptr;
    return 0;
}

int dfl_columns(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias,
                int32_t row_address) {
    // The blob statements of long binary columns find a row again by the
    // row address of its branch and its state id (0 for a base row). (The
    // list writes them for a table with registered columns; for one
    // without, they follow it.)
    const bool blobs = f.stream != nullptr && f.stream->blob_row_address != 0;
    const bool listed = f.entry->registered_columns != 0;
    SEL_TRY(S_add_column_list(f.conn, f.stream, f.entry, alias,
                              row_address != 0 || (blobs && listed) ? 1 : 0, nullptr, nullptr, sb));
    if (!blobs || listed)
        return 0;
    return S_add_row_address_items(sb, alias);
}

int dfl_logfile_query(SQLStringBuilder* sb, const DiffFilterParts& f) {
    return f.log_file != nullptr ? S_add_logfile_query_expression(f.conn, f.log_file, sb) : 0;
}

int dfl_logfile_where(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias) {
    return f.log_file != nullptr ? S_add_logfile_where_element(f.conn, f.log_file, alias, sb) : 0;
}

int dfl_logfile_deletes(SQLStringBuilder* sb, const DiffFilterParts& f) {
    return f.log_file != nullptr
               ? db_SQLstring_addline(sb, "LF.zel_row_id = zel_deletes_row_id AND ", nullptr)
               : 0;
}

int dfl_in_text(SQLStringBuilder* sb, const char* lead, const WCHAR* text, const char* tail) {
    SEL_TRY(db_SQLstring_concat(sb, lead));
    SEL_TRY(db_SQLstring_concatW(sb, text));
    return db_SQLstring_addline(sb, tail, nullptr);
}

int dfl_join(SQLStringBuilder* sb, const DB_LineageJoin& join) {
    return db_SQLstring_concatW(sb, join.text->text);
}

int dfl_close(SQLStringBuilder* sb, const DiffFilterParts& f) {
    return db_SQLstring_addlineW(sb, u") ", f.entry->alias, nullptr);
}

// ---- Type 6: unchanged in the source, updated in the difference state -------------------

int S_make_nochange_update_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* sel, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    if (sel->diff_lineage == nullptr || sel->diff_sublineage == nullptr ||
        (hasSource(f) && sel->source_lineage == nullptr))
        return ZE_INVALID_PARAM_VALUE;

    // The base rows.
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(dfl_columns(sb, f, "b"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_NOCHANGE_UPDATE */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT DISTINCT ZEL_DELETES_ROW_ID", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->diff_lineage, ")) dsec, "));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" asec, ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, table, u" b ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "WHERE "));
    if (hasSource(f)) {
        SEL_TRY(addRowIdLine(sb, f, "", "b", " NOT IN "));
        SEL_TRY(db_SQLstring_addline(sb, "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID ", nullptr));
        SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
        SEL_TRY(db_SQLstring_addline(sb, "WHERE ZEL_STATE_ID = 0 AND ", nullptr));
        SEL_TRY(dfl_logfile_deletes(sb, f));
        SEL_TRY(dfl_in_text(sb, "DELETED_AT IN (", sel->source_lineage, ")) AND "));
        if (sel->source_sublineage != nullptr)
            SEL_TRY(addNoChangeUpdateSubBlock(sb, f, "b", true));
    }
    SEL_TRY(dfl_logfile_where(sb, f, "b"));
    SEL_TRY(addDiffUpdated(sb, f, " ", "b", kHashAj, ")) "));
    if (!hasSource(f))
        return dfl_close(sb, f);

    // The source's adds rows.
    SEL_TRY(db_SQLstring_addline(sb, " UNION ALL ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "SELECT "));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT DISTINCT ZEL_DELETES_ROW_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->diff_lineage, ")) dsec, "));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" asec, ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" a ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE a.ZEL_STATE_ID IN (", sel->source_lineage, ") AND "));
    SEL_TRY(addLiveIn(sb, f, "a", kHashAj, sel->source_lineage, ")) AND "));
    if (sel->source_sublineage != nullptr)
        SEL_TRY(addNoChangeUpdateSubBlock(sb, f, "a", false));
    SEL_TRY(dfl_logfile_where(sb, f, "a"));
    SEL_TRY(addDiffUpdated(sb, f, " ", "a", kHashAj, ")) "));
    return dfl_close(sb, f);
}

// ---- Type 7: unchanged in the source, deleted in the difference state -------------------

int S_make_nochange_delete_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* sel, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    if (sel->diff_sublineage == nullptr || conn->diff_lineage_join.text == nullptr ||
        (hasSource(f) &&
         (sel->source_lineage == nullptr || conn->diff_sublineage_join.text == nullptr ||
          conn->source_lineage_join.text == nullptr)))
        return ZE_INVALID_PARAM_VALUE;
    const WCHAR* R = f.entry->row_id_column;
    const WCHAR* own = conn->instance_owner;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", nullptr));
    SEL_TRY(dfl_columns(sb, f, "b"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_NOCHANGE_DELETE */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(addUseHash(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, " DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->diff_sublineage, ")) dsec, "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT a.", R, u",a.ZEL_STATE_ID ", nullptr));
    SEL_TRY(
        db_SQLstring_addlineW(sb, u" FROM ", own, u".state_lineages SL,", f.adds, u" a ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, " WHERE ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->diff_lineage_join));
    SEL_TRY(db_SQLstring_addline(sb, ") asec, ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, table, u" b ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "WHERE "));
    if (hasSource(f)) {
        SEL_TRY(addRowIdLine(sb, f, "", "b", " NOT IN "));
        SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kHashAj, "ZEL_DELETES_ROW_ID ", nullptr));
        SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
        SEL_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
        SEL_TRY(dfl_logfile_deletes(sb, f));
        SEL_TRY(dfl_in_text(sb, "DELETED_AT IN (", sel->source_lineage, ")) AND "));
        if (sel->source_sublineage != nullptr) {
            SEL_TRY(addRowIdLine(sb, f, "", "b", " NOT IN "));
            SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kHashAj, "DISTINCT ZEL_DELETES_ROW_ID ",
                                         nullptr));
            SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
            SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", sel->source_sublineage, ")) AND "));
        }
    }
    SEL_TRY(dfl_logfile_where(sb, f, "b"));
    SEL_TRY(addRowIdLine(sb, f, "", "b", " = dsec.ZEL_DELETES_ROW_ID AND "));
    SEL_TRY(addNotAddedAgain(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "asec.ZEL_STATE_ID IS NULL ", nullptr));
    if (!hasSource(f))
        return dfl_close(sb, f);

    SEL_TRY(db_SQLstring_addline(sb, " UNION ALL ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "SELECT ", nullptr));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, own, u".state_lineages SL,", f.adds, u" a,", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(addUseHash(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, " DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->diff_sublineage, ")) dsec, "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT ", R, u",ZEL_STATE_ID", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", own, u".state_lineages SL,", f.adds, nullptr));
    SEL_TRY(db_SQLstring_concat(sb, " WHERE ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->diff_sublineage_join));
    SEL_TRY(db_SQLstring_addline(sb, ") asec ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->source_lineage_join));
    SEL_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    SEL_TRY(addRowIdLine(sb, f, "(", "a", ",a.ZEL_STATE_ID) NOT IN "));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kHashAj, " ZEL_DELETES_ROW_ID,ZEL_STATE_ID ",
                                 nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    SEL_TRY(dfl_logfile_deletes(sb, f));
    SEL_TRY(dfl_in_text(sb, "DELETED_AT IN (", sel->source_lineage, ")) AND "));
    if (sel->source_sublineage != nullptr) {
        SEL_TRY(addRowIdLine(sb, f, "", "a", " NOT IN "));
        SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kHashAj, " DISTINCT ZEL_DELETES_ROW_ID ",
                                     nullptr));
        SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, nullptr));
        SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->source_sublineage, ")) AND "));
    }
    SEL_TRY(dfl_logfile_where(sb, f, "a"));
    SEL_TRY(addRowIdLine(sb, f, "", "a", " = dsec.ZEL_DELETES_ROW_ID AND "));
    SEL_TRY(addNotAddedAgain(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "asec.ZEL_STATE_ID IS NULL ", nullptr));
    return dfl_close(sb, f);
}

// ---- Type 8: updated in the source, unchanged in the difference state -------------------

namespace {

// A branch's source rows: the adds rows of the source sub-lineage that
// replaced a version the source lineage deleted and that are still live.
int addSourceUpdated(SQLStringBuilder* sb, const DiffFilterParts& f, const char* d_hint,
                     const char* d_tail) {
    const _DB_StateSelect* sel = f.sel;
    SEL_TRY(dfl_in_text(sb, "WHERE a.ZEL_STATE_ID IN (", sel->source_sublineage, ") AND "));
    SEL_TRY(dfl_logfile_where(sb, f, "a"));
    SEL_TRY(addRowIdLine(sb, f, d_hint, "a", " = d.ZEL_DELETES_ROW_ID AND "));
    return addLiveIn(sb, f, "a", "/*+ HASH_AJ */  ", sel->source_lineage, d_tail);
}

// "(SELECT ZEL_DELETES_ROW_ID ¶FROM D ¶WHERE DELETED_AT IN (L)) d, ¶"
int addSourceDeletes(SQLStringBuilder* sb, const DiffFilterParts& f) {
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ZEL_DELETES_ROW_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", f.sel->source_lineage, ")) d, "));
    return db_SQLstring_addlineW(sb, f.adds, u" a ", nullptr);
}

} // namespace

int S_make_update_nochange_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* sel, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    if (sel->source_lineage == nullptr || sel->source_sublineage == nullptr ||
        (hasDiff(f) && sel->diff_lineage == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    // The look-ups come before anything is written.
    int32_t sdo = 0;
    WCHAR spatial[ZE_LAYER_NAME_LEN] = {0};
    SEL_TRY(S_verify_spatialtype(conn, table, &sdo, spatial));
    const WCHAR* R = f.entry->row_id_column;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", nullptr));
    if (!hasDiff(f))
        SEL_TRY(db_SQLstring_addline(sb, "DISTINCT ", nullptr));
    SEL_TRY(S_add_column_list_update_nochg(conn, stream, f.entry, "a", sdo, spatial, sb));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_UPDATE_NOCHANGE */ ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "FROM ", nullptr));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, u" ", table, u" b,", nullptr));
    SEL_TRY(addSourceDeletes(sb, f));
    SEL_TRY(addSourceUpdated(sb, f, "", ")) AND "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"a.", R, u" = b.", R, u" ", nullptr));
    if (hasDiff(f)) {
        SEL_TRY(addRowIdLine(sb, f, " AND ", "b", " NOT IN "));
        SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kHashAj, " ZEL_DELETES_ROW_ID ", nullptr));
        SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
        SEL_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
        SEL_TRY(dfl_logfile_deletes(sb, f));
        SEL_TRY(dfl_in_text(sb, "DELETED_AT IN (", sel->diff_lineage, ")) "));

        // The rows whose live version in the difference state is an adds row
        // that its sub-lineage did not replace.
        SEL_TRY(db_SQLstring_addline(sb, " UNION ", nullptr));
        SEL_TRY(db_SQLstring_addline(sb, "SELECT ", nullptr));
        SEL_TRY(S_add_column_list_update_nochg(conn, stream, f.entry, "a", sdo, spatial, sb));
        SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.adds, u" asec,", nullptr));
        SEL_TRY(dfl_logfile_query(sb, f));
        SEL_TRY(addSourceDeletes(sb, f));
        SEL_TRY(addSourceUpdated(sb, f, "", ")) AND "));
        SEL_TRY(db_SQLstring_addlineW(sb, u"a.", R, u" = asec.", R, u" AND ", nullptr));
        SEL_TRY(dfl_in_text(sb, "asec.ZEL_STATE_ID IN (", sel->diff_lineage, ") AND "));
        SEL_TRY(addLiveIn(sb, f, "asec", "/*+ HASH_AJ */  ", sel->diff_lineage, ")) "));
        if (sel->diff_sublineage != nullptr) {
            SEL_TRY(addRowIdLine(sb, f, "AND ", "asec", " NOT IN "));
            SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kHashAj, " ZEL_DELETES_ROW_ID ", nullptr));
            SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
            SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", sel->diff_sublineage, ")) "));
        }
    }
    return dfl_close(sb, f);
}

// ---- Type 9: updated in both -----------------------------------------------------------

int S_make_update_update_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                                int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    if (sel->source_lineage == nullptr || sel->source_sublineage == nullptr ||
        sel->diff_lineage == nullptr || sel->diff_sublineage == nullptr)
        return ZE_INVALID_PARAM_VALUE;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", nullptr));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_UPDATE_UPDATE */ ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " FROM ", nullptr));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(addUseHash(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, " DISTINCT ZEL_DELETES_ROW_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->source_lineage, ")) d,"));
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(addUseHash(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, " DISTINCT ZEL_DELETES_ROW_ID", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", sel->diff_lineage, ")) dsec,"));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" a, ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" asec ", nullptr));
    SEL_TRY(addSourceUpdated(sb, f, "", ")) AND "));
    SEL_TRY(addDiffUpdated(sb, f, "", "a", "/*+ HASH_AJ */  ", "))"));
    return dfl_close(sb, f);
}

// ---- Type 10: updated in the source, deleted in the difference state --------------------

int S_make_update_delete_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                                int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    if (sel->source_lineage == nullptr || sel->diff_sublineage == nullptr ||
        conn->source_sublineage_join.text == nullptr || conn->diff_sublineage_join.text == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    const WCHAR* R = f.entry->row_id_column;
    const WCHAR* own = conn->instance_owner;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kUpdateDeleteHint, nullptr));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_UPDATE_DELETE */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, u" ", f.adds, u" a,", own, u".state_lineages SL, ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kUpdateDeleteHint, " DISTINCT ZEL_DELETES_ROW_ID",
                                 nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", sel->source_lineage, ")) d "));
    SEL_TRY(db_SQLstring_concat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->source_sublineage_join));
    SEL_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    SEL_TRY(dfl_logfile_where(sb, f, "a"));
    SEL_TRY(addRowIdLine(sb, f, " ", "a", " = d.ZEL_DELETES_ROW_ID AND "));
    SEL_TRY(addLiveIn(sb, f, "a", "/*+ HASH_AJ */  ", sel->source_lineage, ")) AND "));
    SEL_TRY(addRowIdLine(sb, f, "", "a", " IN (SELECT dsec.ZEL_DELETES_ROW_ID "));
    SEL_TRY(db_SQLstring_addline(sb, "FROM (SELECT ", kUpdateDeleteHint,
                                 " DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->diff_sublineage, ")) dsec, "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT a2.", R, u",a2.ZEL_STATE_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.adds, u" a2, ", own, u".state_lineages SL ",
                                  nullptr));
    SEL_TRY(db_SQLstring_concat(sb, " WHERE a2.ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->diff_sublineage_join));
    SEL_TRY(db_SQLstring_addline(sb, ") asec ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "WHERE "));
    SEL_TRY(addNotAddedAgain(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "asec.ZEL_STATE_ID IS NULL) ", nullptr));
    return dfl_close(sb, f);
}
