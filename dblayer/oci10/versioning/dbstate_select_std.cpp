// The standard version filter: a versioned table read in one state, as the
// business table's rows that no state of the reader's lineage deleted,
// UNION ALL the adds table's rows that a state of the lineage added and
// none of its states deleted.
#include <cstring>

#include "dbconn.h"
#include "dbname.h"
#include "dbsql_elements.h"
#include "dbsrch_io.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zel_stream.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

// What one table's filter is built from.
struct FilterParts {
    _DB_ConnectionRecord* conn;
    _DB_StreamRecord* stream;
    const _DB_StateSelect* sel;
    const _DB_StateSelectTable* entry;
    const WCHAR* table;
    WCHAR adds[DB_NAME_OUT_UNITS];
    WCHAR deletes[DB_NAME_OUT_UNITS];
    WCHAR deletes_bare[DB_NAME_OUT_UNITS];
    const _ZE_LogFile* log_file;    // the selection's, for this table's registration
    const ZE_KEYSET_PARAMS* keyset; // the stream's, for this table
    bool bound;                     // a bound collection of row ids
};

int prepare(FilterParts* f, _DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
            const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
            int32_t table_index) {
    f->conn = conn;
    f->stream = stream;
    f->sel = sel;
    f->entry = &sel->tables[table_index];
    f->table = table;
    if (sel->source_lineage == nullptr || f->entry->row_id_column == nullptr ||
        f->entry->alias == nullptr)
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
    f->keyset =
        stream != nullptr && stream->keyset != nullptr && stream->keyset_table_index == table_index
            ? stream->keyset
            : nullptr;
    f->bound = stream != nullptr && (stream->id_list_bound || stream->delete_by_ids);
    return 0;
}

int addLineage(SQLStringBuilder* sb, const FilterParts& f) {
    return db_SQLstring_concatW(sb, f.sel->source_lineage);
}

// The deletes made in a state of the lineage, and the line's close.
int addDeletedInLineage(SQLStringBuilder* sb, const FilterParts& f, const char* close) {
    SEL_TRY(db_SQLstring_concat(sb, "DELETED_AT IN ("));
    SEL_TRY(addLineage(sb, f));
    return db_SQLstring_addline(sb, close, nullptr);
}

// [{MSQ}][{LFQ}][{KSQ}] of a FROM list.
int addFromElements(SQLStringBuilder* sb, const FilterParts& f, bool multiset, bool keyset) {
    if (multiset && f.bound)
        SEL_TRY(S_add_multiset_logfile_query_expression(f.conn, sb));
    if (f.log_file != nullptr)
        SEL_TRY(S_add_logfile_query_expression(f.conn, f.log_file, sb));
    if (keyset && f.keyset != nullptr)
        SEL_TRY(S_add_keyset_query_expression(f.conn, f.keyset, sb));
    return 0;
}

// [{MSW x}][{LFW x}][{KSW x}] of a WHERE list.
int addWhereElements(SQLStringBuilder* sb, const FilterParts& f, const char* alias, bool multiset,
                     bool keyset) {
    if (multiset && f.bound)
        SEL_TRY(S_add_multiset_where_element(f.conn, alias, f.entry->row_id_column, sb));
    if (f.log_file != nullptr)
        SEL_TRY(S_add_logfile_where_element(f.conn, f.log_file, alias, sb));
    if (keyset && f.keyset != nullptr)
        SEL_TRY(S_add_keyset_where_element(f.conn, f.keyset, alias, sb));
    return 0;
}

// The optional lines of a NOT IN subquery: the log file's, the bound
// collection's.
int addDeletesRestriction(SQLStringBuilder* sb, const FilterParts& f, bool multiset) {
    if (f.log_file != nullptr)
        SEL_TRY(db_SQLstring_addline(sb, "LF.zel_row_id = zel_deletes_row_id AND ", nullptr));
    if (multiset && f.bound)
        SEL_TRY(db_SQLstring_addline(sb, " lf.ID = ZEL_DELETES_ROW_ID AND ", nullptr));
    return 0;
}

// [{XPF}] of a FROM list: the stream's XPath elements on the table when no
// spatial join is made, with the comma that separates them from the rest.
int addXPathFrom(SQLStringBuilder* sb, const FilterParts& f, bool spatial) {
    if (spatial || f.stream == nullptr || f.stream->xpath_count <= 0)
        return 0;
    int32_t written = 0;
    SEL_TRY(S_add_xpath_from_element(f.stream, f.table, &written, sb));
    return written ? db_SQLstring_concat(sb, ",") : 0;
}

// [{XPW x} AND ] of a WHERE list.
int addXPathWhere(SQLStringBuilder* sb, const FilterParts& f, const char* alias, bool spatial) {
    if (spatial || f.stream == nullptr || f.stream->xpath_count <= 0)
        return 0;
    int32_t written = 0;
    SEL_TRY(S_add_xpath_where_element(f.stream, f.entry, alias, &written, sb));
    return written ? db_SQLstring_concat(sb, " AND ") : 0;
}

int addColumns(SQLStringBuilder* sb, const FilterParts& f, const char* alias) {
    // The blob statements of long binary columns find a row again by the
    // row address of its branch and its state id.
    // (The list writes them for a table with registered columns; for one
    // without, they follow it.)
    const bool rowAddress = f.stream != nullptr && f.stream->blob_row_address != 0;
    SEL_TRY(S_add_column_list(f.conn, f.stream, f.entry, alias,
                              rowAddress && f.entry->registered_columns ? 1 : 0, nullptr, nullptr,
                              sb));
    if (!rowAddress || f.entry->registered_columns)
        return 0;
    return S_add_row_address_items(sb, alias);
}

bool mentions(const WCHAR* text, const WCHAR* name) {
    return text != nullptr && ZES_wstrstr(text, name) != nullptr;
}

} // namespace

namespace {

// What the spatial join of the query code adds to each branch of a read of
// a layer kept in the engine's binary geometry: the candidates of the
// stream's spatial search (its S_ subquery) joined to the branch's rows.
struct SpatialParts {
    bool on;
    _DB_StreamRecord* stream;
    const _ZE_LayerRecord* layer;
    bool points; // query kinds 6 and 7
    bool by_grid;
};

int prepareSpatial(SpatialParts* sp, _DB_StreamRecord* stream, const _ZE_LayerRecord* layer) {
    sp->on = layer != nullptr;
    sp->stream = stream;
    sp->layer = layer;
    if (!sp->on)
        return 0;
    // The DBMS spatial types are not stored in this build.
    if ((layer->eflags & (ZE_LAYER_STORAGE_SQL | ZE_LAYER_STORAGE_EXTERNAL)) != 0)
        return DB_SEARCH_INVALID_STORAGE;
    if (stream == nullptr || stream->search == nullptr)
        return DB_STATESEL_INVALID_QUERY_KIND;
    const int kind = stream->search->query_type;
    if (kind != 3 && kind != 4 && kind != 6 && kind != 7)
        return DB_STATESEL_INVALID_QUERY_KIND;
    sp->points = kind == 6 || kind == 7;
    // A search by grid cell orders its candidates by cell: the S_ subquery
    // then carries the cells and their rank, except for single points,
    // whose candidates come from the grid table once each.
    sp->by_grid = false;
    for (int32_t i = 0; !sp->points && stream->filters != nullptr && i < stream->filter_count; ++i)
        if (stream->filters[i].method == DB_SM_ENVP_BY_GRID)
            sp->by_grid = true;
    return 0;
}

// The hint before the column list and the S_ columns after it.
int addSpatialColumns(SQLStringBuilder* sb, const SpatialParts& sp, bool before) {
    if (!sp.on)
        return 0;
    if (before)
        return db_SQLstring_addline(sb, "/*+ LEADING */ ", nullptr);
    SEL_TRY(db_SQLstring_addline(sb,
                                 sp.points ? ",S_.sp_fid,S_.emaxx,S_.emaxy  "
                                           : ",S_.sp_fid,S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ",
                                 nullptr));
    if (sp.by_grid)
        SEL_TRY(db_SQLstring_addline(sb, " , S_.gx, S_.gy ", nullptr));
    return 0;
}

int addSpatialFrom(SQLStringBuilder* sb, const SpatialParts& sp) {
    if (!sp.on)
        return 0;
    SEL_TRY(db_gen_spatial_sqlstmt(sp.stream, sb, 0));
    return db_SQLstring_addline(sb, "S_, ", nullptr);
}

int addSpatialWhere(SQLStringBuilder* sb, const SpatialParts& sp, const char* alias) {
    if (!sp.on)
        return 0;
    SEL_TRY(db_SQLstring_concat(sb, "S_.SP_FID = "));
    SEL_TRY(db_SQLstring_concat(sb, alias));
    SEL_TRY(db_SQLstring_concat(sb, "."));
    SEL_TRY(db_SQLstring_addlineW(sb, sp.layer->spatial_column, nullptr));
    if (sp.by_grid)
        SEL_TRY(db_SQLstring_addline(sb, " AND S_.rn =1 ", nullptr));
    return db_SQLstring_concat(sb, " AND ");
}

// The NOT IN subquery's opening line with its hint.
// The archiving form names the deletes table's first index only.
int addNotIn(SQLStringBuilder* sb, const FilterParts& f, const SpatialParts& sp,
             bool single_index) {
    if (!sp.on || !sp.points)
        return db_SQLstring_addline(sb, " NOT IN (SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID",
                                    nullptr);
    WCHAR index[DB_NAME_OUT_UNITS], key[DB_NAME_OUT_UNITS];
    db_make_deletes_index_name(f.entry->registration_id, nullptr, index, key);
    // The deletes table's two indexes: D<n>_IDX1 and its key D<n>_PK.
    SEL_TRY(db_SQLstring_concat(sb, " NOT IN (SELECT /*+ HASH_AJ INDEX("));
    SEL_TRY(db_SQLstring_concatW(sb, f.deletes));
    SEL_TRY(db_SQLstring_concat(sb, " "));
    SEL_TRY(db_SQLstring_concatW(sb, index));
    if (single_index)
        return db_SQLstring_addline(sb, ") */ ZEL_DELETES_ROW_ID", nullptr);
    SEL_TRY(db_SQLstring_concat(sb, ") INDEX("));
    SEL_TRY(db_SQLstring_concatW(sb, f.deletes));
    SEL_TRY(db_SQLstring_concat(sb, " "));
    SEL_TRY(db_SQLstring_concatW(sb, key));
    return db_SQLstring_addline(sb, ") */ ZEL_DELETES_ROW_ID", nullptr);
}

// The insert filters' middle: the business rows with no delete of the lineage
// (outer-joined to d), and the opening of the adds branch up to its FROM list.
int addUndeletedThenAdds(SQLStringBuilder* sb, const FilterParts& f, bool keyset) {
    SEL_TRY(db_SQLstring_addlineW(sb, u" b.", f.entry->row_id_column,
                                  u" = d.ZEL_DELETES_ROW_ID(+) AND ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "d.ZEL_STATE_ID IS NULL ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "UNION ALL ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "SELECT "));
    SEL_TRY(addColumns(sb, f, "a"));
    SEL_TRY(db_SQLstring_addline(sb, " FROM ", nullptr));
    return addFromElements(sb, f, false, keyset);
}

// The insert filters' test that an added row was not deleted in the lineage:
// the subquery's opening line comes with its hint.
int addAddsNotDeleted(SQLStringBuilder* sb, const FilterParts& f, const char* subquery) {
    SEL_TRY(db_SQLstring_addlineW(sb, u" (a.", f.entry->row_id_column, u",a.ZEL_STATE_ID ) NOT IN ",
                                  nullptr));
    SEL_TRY(db_SQLstring_addline(sb, subquery, nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    SEL_TRY(addDeletesRestriction(sb, f, false));
    return addDeletedInLineage(sb, f, ")) AND ");
}

// A branch of the standard filter: its select list and the start of its
// FROM list, up to the branch's own table.
template <typename Columns>
int addBranchHead(SQLStringBuilder* sb, const FilterParts& f, const SpatialParts& sp,
                  const char* alias, const Columns& columns) {
    SEL_TRY(addSpatialColumns(sb, sp, true));
    SEL_TRY(columns(f, alias));
    SEL_TRY(addSpatialColumns(sb, sp, false));
    SEL_TRY(db_SQLstring_concat(sb, " FROM "));
    SEL_TRY(addSpatialFrom(sb, sp));
    SEL_TRY(addXPathFrom(sb, f, sp.on));
    return addFromElements(sb, f, true, true);
}

// A branch's WHERE clause up to its row test.
int addBranchWhere(SQLStringBuilder* sb, const FilterParts& f, const SpatialParts& sp,
                   const char* alias) {
    SEL_TRY(db_SQLstring_concat(sb, " WHERE "));
    SEL_TRY(addSpatialWhere(sb, sp, alias));
    SEL_TRY(addXPathWhere(sb, f, alias, sp.on));
    return addWhereElements(sb, f, alias, true, true);
}

// The deletes a branch's row test reads: those of the lineage.
int addBranchDeletes(SQLStringBuilder* sb, const FilterParts& f) {
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" WHERE ", nullptr));
    SEL_TRY(addDeletesRestriction(sb, f, true));
    return addDeletedInLineage(sb, f, ") ");
}

} // namespace

int S_make_standard_version_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelect* sel, const _ZE_LayerRecord* layer,
                                   const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                   SQLStringBuilder* sb) {
    return S_make_standard_version_filter_form(conn, stream, sel, layer, table, owner, table_index,
                                               nullptr, sb);
}

int S_make_standard_version_filter_form(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const _DB_StateSelect* sel, const _ZE_LayerRecord* layer,
                                        const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                        const DB_StdFilterForm* form, SQLStringBuilder* sb) {
    // The select list of a branch: the form's writer, else the plain list.
    auto addBranchColumns = [&](const FilterParts& parts, const char* alias) {
        return form != nullptr ? form->columns(conn, stream, parts.entry, alias, layer, sb)
                               : addColumns(sb, parts, alias);
    };
    const bool singleIndexHint = form != nullptr && form->single_index_hint;
    FilterParts f{};
    SEL_TRY(prepare(&f, conn, stream, sel, table, owner, table_index));
    SpatialParts sp{};
    SEL_TRY(prepareSpatial(&sp, stream, layer));
    const bool slJoin = sel->select_type == DB_SELECT_STANDARD_SL_JOIN || f.bound;

    // The business table's rows that no state of the lineage deleted.
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(addBranchHead(sb, f, sp, "b", addBranchColumns));
    SEL_TRY(db_SQLstring_addlineW(sb, table, u" b", nullptr));
    SEL_TRY(addBranchWhere(sb, f, sp, "b"));
    SEL_TRY(db_SQLstring_addlineW(sb, u"b.", f.entry->row_id_column, nullptr));
    SEL_TRY(addNotIn(sb, f, sp, singleIndexHint));
    SEL_TRY(addBranchDeletes(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "AND ZEL_STATE_ID = 0)", nullptr));

    // The adds table's rows of the lineage that none of its states deleted.
    SEL_TRY(db_SQLstring_concat(sb, " UNION ALL SELECT "));
    SEL_TRY(addBranchHead(sb, f, sp, "a", addBranchColumns));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" a", nullptr));
    if (slJoin) {
        SEL_TRY(db_SQLstring_concat(sb, ","));
        SEL_TRY(db_SQLstring_concatW(sb, conn->instance_owner));
        SEL_TRY(db_SQLstring_concat(sb, ".state_lineages SL"));
    }
    SEL_TRY(addBranchWhere(sb, f, sp, "a"));
    SEL_TRY(
        db_SQLstring_addlineW(sb, u"(a.", f.entry->row_id_column, u", a.ZEL_STATE_ID)", nullptr));
    SEL_TRY(addNotIn(sb, f, sp, singleIndexHint));
    SEL_TRY(db_SQLstring_addline(sb, ",ZEL_STATE_ID ", nullptr));
    SEL_TRY(addBranchDeletes(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, "AND ZEL_STATE_ID > 0)", nullptr));

    // The adds lineage condition.
    if (!slJoin) {
        SEL_TRY(db_SQLstring_concat(sb, " AND a.ZEL_STATE_ID IN ("));
        SEL_TRY(addLineage(sb, f));
        SEL_TRY(db_SQLstring_addline(sb, ") ", nullptr));
    } else if (mentions(sel->source_lineage, u":source_state_id") &&
               mentions(sel->source_lineage, u":source_lineage_name")) {
        SEL_TRY(db_SQLstring_addline(sb, " AND a", nullptr));
        SEL_TRY(db_SQLstring_addline(sb,
                                     ".ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = "
                                     ":source_lineage_name AND SL.lineage_id <= :source_state_id ",
                                     nullptr));
        if (stream != nullptr)
            stream->needs_source_lineage_binds = 1;
    } else {
        SEL_TRY(db_SQLstring_addline(sb, " AND a", nullptr));
        SEL_TRY(db_SQLstring_concat(sb, ".ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = "));
        SEL_TRY(sel_add_int64(sb, sel->source_lineage_name));
        SEL_TRY(db_SQLstring_concat(sb, " AND SL.lineage_id <= "));
        SEL_TRY(sel_add_int64(sb, sel->source_state_id));
        SEL_TRY(db_SQLstring_eol(sb));
    }

    // The end: the closing line, unless the query code closes it itself.
    if (form != nullptr ? form->closes(stream, sel)
                        : (stream != nullptr || sel->layer_table_versioned == 0))
        SEL_TRY(db_SQLstring_addline(sb, ") ", nullptr));
    return db_SQLstring_concatW(sb, f.entry->alias);
}

int S_make_standard_version_filter_insert(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                          const _DB_StateSelect* sel,
                                          const _ZE_LayerRecord* /*layer*/, const WCHAR* table,
                                          const WCHAR* owner, int32_t table_index,
                                          SQLStringBuilder* sb) {
    FilterParts f{};
    SEL_TRY(prepare(&f, conn, stream, sel, table, owner, table_index));
    f.keyset = nullptr;
    f.bound = false;
    SEL_TRY(db_SQLstring_concat(sb, sel->log_file != nullptr
                                        ? "(SELECT /*+ USE_HASH (LF) USE_NL(b)*/ "
                                        : "(SELECT /*+  */ "));
    SEL_TRY(addColumns(sb, f, "b"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL NORMAL_FILTER_INSERT */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(addFromElements(sb, f, false, false));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    // The deletes of the lineage, not restricted to the log file: a derived
    // table cannot refer to LF beside it in the FROM list (the business rows
    // are restricted to it below all the same).
    SEL_TRY(addDeletedInLineage(sb, f, ")) d, "));
    SEL_TRY(db_SQLstring_addlineW(sb, table, u" b ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    SEL_TRY(addWhereElements(sb, f, "b", false, false));
    SEL_TRY(addUndeletedThenAdds(sb, f, false));
    SEL_TRY(db_SQLstring_addlineW(sb, u" ", f.adds, u" a ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    SEL_TRY(addWhereElements(sb, f, "a", false, false));
    SEL_TRY(addAddsNotDeleted(sb, f, "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID"));
    SEL_TRY(db_SQLstring_concat(sb, "a.ZEL_STATE_ID IN ("));
    SEL_TRY(addLineage(sb, f));
    SEL_TRY(db_SQLstring_addline(sb, ") ", nullptr));
    return db_SQLstring_addlineW(sb, u") ", f.entry->alias, nullptr);
}

int S_make_standard_version_filter_insert_sl_join(_DB_ConnectionRecord* conn,
                                                  _DB_StreamRecord* stream,
                                                  const _DB_StateSelect* sel,
                                                  const _ZE_LayerRecord* /*layer*/,
                                                  const WCHAR* table, const WCHAR* owner,
                                                  int32_t table_index, SQLStringBuilder* sb) {
    FilterParts f{};
    SEL_TRY(prepare(&f, conn, stream, sel, table, owner, table_index));
    f.bound = false;
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT /*+  */ "));
    SEL_TRY(addColumns(sb, f, "b"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL NORMAL_FILTER_INSERT_SL_JOIN */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(addFromElements(sb, f, false, true));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT /*+ USE_HASH(", f.deletes_bare,
                                  u") */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, nullptr));
    SEL_TRY(db_SQLstring_concat(sb, " WHERE "));
    SEL_TRY(addDeletedInLineage(sb, f, ")) d, "));
    SEL_TRY(db_SQLstring_addlineW(sb, table, u" b ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
    SEL_TRY(addWhereElements(sb, f, "b", false, true));
    SEL_TRY(addUndeletedThenAdds(sb, f, true));
    SEL_TRY(db_SQLstring_addlineW(sb, u" ", f.adds, u" a,", conn->instance_owner,
                                  u".state_lineages SL ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, " WHERE ", nullptr));
    SEL_TRY(addWhereElements(sb, f, "a", false, true));
    SEL_TRY(addAddsNotDeleted(sb, f, "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID"));
    SEL_TRY(db_SQLstring_concat(sb, "a.ZEL_STATE_ID = SL.lineage_id AND SL.lineage_name = "));
    SEL_TRY(sel_add_int64(sb, sel->source_lineage_name));
    SEL_TRY(db_SQLstring_concat(sb, " AND SL.lineage_id <= "));
    SEL_TRY(sel_add_int64(sb, sel->source_state_id));
    SEL_TRY(db_SQLstring_addline(sb, " ", nullptr));
    return db_SQLstring_addlineW(sb, u") ", f.entry->alias, nullptr);
}
