// The versioned edit filters: for one versioned table, the rows that the
// source's states after the common ancestor (its sub-lineage) inserted,
// updated or deleted, the rows they restore, or none at all. The state
// operations read them to carry a state's edits into the base tables.
#include "dbconn.h"
#include "dbname.h"
#include "dbs_registry.h"
#include "dbstate_select.h"
#include "dbstate_select_diff.h"
#include "dbstate_select_int.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

// Evaluates expr once and, when the result is not 0, leaves the enclosing function with it, so the
// first error stops the building and text already appended stays in the builder. The do/while
// wrapper makes it a single statement, which the unbraced if/else in writeFillBlock depends on.
#define SEL_TRY(expr)                                                                              \
    do {                                                                                           \
        const int rc_ = (expr);                                                                    \
        if (rc_ != 0)                                                                              \
            return rc_;                                                                            \
    } while (0)

const char* const kStateSelectEditHashAj = "/*+ HASH_AJ */ ";
// The hints name aliases (a, asec, dsec, SL, d), so an alias renamed in a builder must be renamed
// here too. Oracle treats a hint that matches nothing as a plain comment and reports no error;
// only the execution plan would change.
const char* const kInsertHint = "/*+ USE_NL(a asec) USE_HASH(dsec) */ ";
const char* const kRestoreDeletesHint = "/*+ HASH_AJ INDEX_DESC(SL LINEAGES_PK) */ ";
const char* const kAllRowsHint = " /*+ ALL_ROWS USE_HASH(a) */ ";
const char* const kNoMergeHint = " /*+ NO_MERGE(ASEC) NO_MERGE(DSEC) USE_HASH(ASEC) */ ";
const char* const kLeadingHashHint = " /*+ LEADING USE_HASH(SL) */ ";
const char* const kLeadingNlHint = " /*+ LEADING USE_NL(SL,d) */ ";

// "(x.R,x.ZEL_STATE_ID) NOT IN ¶(SELECT {HA}<gap>ZEL_DELETES_ROW_ID,ZEL_STATE_ID ¶FROM D ¶
// WHERE ¶[LFD¶]DELETED_AT IN (<lineage>)<tail>¶": the versions still live.
int addLive(SQLStringBuilder* sb, const DiffFilterParts& f, const char* gap, const WCHAR* lineage,
            const char* tail) {
    // A version of a row is the pair of row id and the state that added it, and a delete record
    // names the pair it ends. Say row 7 was added in state 3 and updated in state 5: the record
    // (7,3) with DELETED_AT 5 drops the old version, while (7,5) matches no record and stays.
    // Comparing the row id alone would lose both.
    SEL_TRY(db_SQLstring_addlineW(sb, u"(a.", f.entry->row_id_column, u",a.ZEL_STATE_ID) NOT IN ",
                                  nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kStateSelectEditHashAj, gap,
                                 "ZEL_DELETES_ROW_ID,ZEL_STATE_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
    SEL_TRY(dfl_logfile_deletes(sb, f));
    // The tail has to close two brackets, the IN list and the subselect, and also carries the AND
    // when the caller has a further condition to add.
    return dfl_in_text(sb, "DELETED_AT IN (", lineage, tail);
}

// "... a,OWN.state_lineages SL, ¶" after "FROM [LFQ]<lead>".
int addAddsWithLineages(SQLStringBuilder* sb, const DiffFilterParts& f, const char* lead) {
    // The text ends in a comma after SL, so the caller must append at least one more FROM item
    // before it calls addAddsJoin.
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_concat(sb, lead));
    return db_SQLstring_addlineW(sb, f.adds, u" a,", f.conn->instance_owner,
                                 u".state_lineages SL, ", nullptr);
}

// "WHERE a.ZEL_STATE_ID = SL.lineage_id AND <join> AND ¶[LFW a]"
int addAddsJoin(SQLStringBuilder* sb, const DiffFilterParts& f, const DB_LineageJoin& join) {
    // SL holds the lineage rows, and the connection's join predicate picks which lineage counts.
    // The predicate passed in therefore decides which states' adds rows alias a can show. The text
    // ends in AND, with or without a log file condition, so a further condition has to follow.
    SEL_TRY(db_SQLstring_concat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, join));
    SEL_TRY(db_SQLstring_addline(sb, " AND ", nullptr));
    return dfl_logfile_where(sb, f, "a");
}

// The deletes that no adds row of the sub-lineage at or after them undid:
// "WHERE ¶[LFW x] dsec.R = asec.R(+) AND ¶... IS NULL) ¶" (type 13).
int addDeletedForGood(SQLStringBuilder* sb, const DiffFilterParts& f, const char* alias) {
    // This WHERE belongs to the subselect that addSubDeletes opened, but the alias is that of the
    // outer select, so a log file condition ties the subselect to the outer row. The caller must
    // have added the asec source just before.
    SEL_TRY(db_SQLstring_addline(sb, "WHERE ", nullptr));
    SEL_TRY(dfl_logfile_where(sb, f, alias));
    SEL_TRY(db_SQLstring_addlineW(sb, u" dsec.ZEL_DELETES_ROW_ID = asec.", f.entry->row_id_column,
                                  u"(+) AND ", nullptr));
    // An outer join used as an anti-join: the (+) is needed on both conditions, or deletes without
    // a partner would vanish before the IS NULL test can keep them. A row deleted at 5 and added
    // at 5 is an update; 5 <= 5 finds a partner and the delete is dropped. A row added at 5 and
    // deleted at 6 finds none, as 6 <= 5 fails, and is kept.
    SEL_TRY(db_SQLstring_addline(sb, "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND ", nullptr));
    // The bracket closes the subselect opened in addSubDeletes.
    return db_SQLstring_addline(sb, "asec.ZEL_STATE_ID IS NULL) ", nullptr);
}

// "(SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID ¶ FROM D ¶WHERE DELETED_AT IN
// (SS)) dsec,¶" of type 13.
int addSubDeletes(SQLStringBuilder* sb, const DiffFilterParts& f) {
    // Leaves its outer bracket and its FROM list open: the caller adds the asec source next, then
    // addDeletedForGood. The two columns must keep this order, since the callers compare them with
    // a pair of row id and state id.
    SEL_TRY(
        db_SQLstring_addline(sb, "(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb,
                                 "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,"
                                 "ZEL_STATE_ID ",
                                 nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    return dfl_in_text(sb, "WHERE DELETED_AT IN (", f.sel->source_sublineage, ")) dsec,");
}

// Types 11 and 15.
int insertFilter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const _DB_StateSelect* sel,
                 const WCHAR* table, const WCHAR* owner, int32_t table_index, bool restore,
                 SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    // The difference sub-lineage is optional. Without it the filter simply omits the exclusion
    // below, but when it is given its join predicate must be there as well.
    if (sel->source_lineage == nullptr || sel->source_sublineage == nullptr ||
        conn->source_lineage_join.text == nullptr ||
        (sel->diff_sublineage != nullptr && conn->diff_sublineage_join.text == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    const WCHAR* R = f.entry->row_id_column;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kInsertHint, nullptr));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_addline(
        sb, restore ? " /* VelZEL DIFF_INSERT_RESTORE */ " : " /* VelZEL VERSION INSERT */ ",
        nullptr));
    SEL_TRY(addAddsWithLineages(sb, f, ""));
    // Two aliases of the adds table do different work: asec proves that the sub-lineage inserted
    // the row id, while a supplies the version that is live now. They can be different versions of
    // one row.
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" asec, ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT /*+ USE_NL(", f.deletes_bare,
                                  u") */  ZEL_DELETES_ROW_ID,DELETED_AT", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    // The list of deletes is what separates the two types. Take a row deleted at state 3, before
    // the sub-lineage, and added again at 5. Type 11 looks through the whole lineage, finds the
    // delete at 3 and leaves the row out; type 15 sees only the sub-lineage's deletes and returns
    // it.
    SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (",
                        restore ? sel->source_sublineage : sel->source_lineage, ")) dsec "));
    SEL_TRY(addAddsJoin(sb, f, conn->source_lineage_join));
    // Liveness is measured against the full source lineage for both types, whatever list dsec was
    // built from.
    SEL_TRY(addLive(sb, f, "", sel->source_lineage, ")) AND "));
    if (sel->diff_sublineage != nullptr) {
        // Not a row id that the difference sub-lineage added too.
        SEL_TRY(db_SQLstring_addlineW(sb, u"a.", R, u" NOT IN ", nullptr));
        SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
        SEL_TRY(db_SQLstring_concat(sb, restore ? kRestoreDeletesHint : kStateSelectEditHashAj));
        SEL_TRY(db_SQLstring_addlineW(sb, u" DISTINCT ", R, u" ", nullptr));
        SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", conn->instance_owner, u".state_lineages SL,",
                                      f.adds, u" ", nullptr));
        SEL_TRY(db_SQLstring_concat(sb, "WHERE ZEL_STATE_ID = SL.lineage_id AND "));
        SEL_TRY(dfl_join(sb, conn->diff_sublineage_join));
        SEL_TRY(db_SQLstring_addline(sb, ") AND ", nullptr));
    }
    SEL_TRY(db_SQLstring_addlineW(sb, u"a.", R, u" = asec.", R, u" AND ", nullptr));
    SEL_TRY(dfl_in_text(sb, "asec.ZEL_STATE_ID IN (", sel->source_sublineage, ") AND "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"asec.", R, u" = dsec.ZEL_DELETES_ROW_ID(+) AND ", nullptr));
    // An insert is an adds row with no delete of the same row id at or before its state. Row 7
    // added at 5 and updated at 6 qualifies through asec (7,5), since its only delete is at 6, and
    // a returns the current (7,6). Row 8, an older row updated at 5, has a delete at 5 and is left
    // out. The (+) on both conditions keeps the rows that have no delete for the IS NULL test.
    SEL_TRY(db_SQLstring_addline(sb, "asec.ZEL_STATE_ID >= dsec.DELETED_AT(+) AND ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "dsec.DELETED_AT IS NULL ", nullptr));
    return dfl_close(sb, f);
}

} // namespace

// ---- Type 11: inserted by the source sub-lineage ---------------------------------------

int S_make_versioned_insert_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelect* sel, const WCHAR* table,
                                   const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb) {
    // With restore false, a row id deleted anywhere in the source lineage before it was added does
    // not count as inserted.
    return insertFilter(conn, stream, sel, table, owner, table_index, false, sb);
}

// ---- Type 15: inserted, measured against the sub-lineage's own deletes ------------------

int S_make_versioned_insert_restore_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                           const _DB_StateSelect* sel, const WCHAR* table,
                                           const WCHAR* owner, int32_t table_index,
                                           SQLStringBuilder* sb) {
    // With restore true, only deletes made inside the sub-lineage can disqualify an added row id,
    // so rows deleted earlier and brought back are included.
    return insertFilter(conn, stream, sel, table, owner, table_index, true, sb);
}

// ---- Type 12: updated by the source sub-lineage ----------------------------------------

int S_make_update_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                         const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                         int32_t table_index, int32_t column_flag, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    // Both forms of the sub-lineage are needed: the text fills the IN lists on the deletes table,
    // the join predicate restricts the adds rows.
    if (sel->source_sublineage == nullptr || conn->source_sublineage_join.text == nullptr)
        return ZE_INVALID_PARAM_VALUE;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kLeadingNlHint, nullptr));
    SEL_TRY(dfl_columns(sb, f, "a", column_flag));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_UPDATE */ ", nullptr));
    SEL_TRY(addAddsWithLineages(sb, f, " "));
    // An update is stored as a delete of the old version plus an adds row with the same row id, so
    // d lists the row ids the sub-lineage deleted. DISTINCT matters: a row updated at 5 and again
    // at 6 has two delete records, and without it the join would return the row twice.
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kLeadingNlHint, " DISTINCT ZEL_DELETES_ROW_ID",
                                 nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", sel->source_sublineage, ")) d "));
    SEL_TRY(addAddsJoin(sb, f, conn->source_sublineage_join));
    SEL_TRY(db_SQLstring_addlineW(sb, u" a.", f.entry->row_id_column,
                                  u" = d.ZEL_DELETES_ROW_ID AND ", nullptr));
    // Keeps the last version only. For a row updated at 5 and 6, the record that deletes (7,5) at
    // 6 removes that version and (7,6) remains.
    SEL_TRY(addLive(sb, f, " ", sel->source_sublineage, "))"));
    return dfl_close(sb, f);
}

// ---- Type 13: deleted by the source sub-lineage and not added again ---------------------

int S_make_delete_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                         const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                         int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    if (sel->source_sublineage == nullptr || conn->source_sublineage_join.text == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    const WCHAR* R = f.entry->row_id_column;

    // The base rows the sub-lineage deleted (their version is state 0).
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", nullptr));
    SEL_TRY(dfl_columns(sb, f, "b"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_DELETE */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, table, u" b ", nullptr));
    // Delete records of business table rows carry state 0, so a constant 0 stands in for the state
    // column that table is not read with.
    SEL_TRY(db_SQLstring_addlineW(sb, u"WHERE (b.", R, u",0) IN ", nullptr));
    SEL_TRY(addSubDeletes(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT a2.", R, u",a2.ZEL_STATE_ID ", nullptr));
    // The adds source must be limited to the sub-lineage here and in the second half alike; this
    // half does it through the lineage join, the other through the IN list.
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.adds, u" a2, ", conn->instance_owner,
                                  u".state_lineages SL ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, " WHERE a2.ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->source_sublineage_join));
    SEL_TRY(db_SQLstring_addline(sb, ") asec ", nullptr));
    SEL_TRY(addDeletedForGood(sb, f, "b"));

    // The adds rows it deleted.
    SEL_TRY(db_SQLstring_addline(sb, " UNION ALL ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "SELECT ", nullptr));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" a ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"WHERE (a.", R, u",a.ZEL_STATE_ID) IN ", nullptr));
    SEL_TRY(addSubDeletes(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, u"(SELECT ", R, u",ZEL_STATE_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", f.adds, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE ZEL_STATE_ID IN (", sel->source_sublineage, ")) asec "));
    SEL_TRY(addDeletedForGood(sb, f, "a"));
    return dfl_close(sb, f);
}

// ---- Type 14: added again by the sub-lineage after the past deleted them ----------------

int S_make_restore_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                          const _DB_StateSelect* sel, const WCHAR* table, const WCHAR* owner,
                          int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    // Two sub-lineages take part: the past one says which row ids were gone, the source one which
    // adds rows brought them back. The lineage text serves for the deletes and for liveness.
    if (sel->source_lineage == nullptr || sel->past_sublineage == nullptr ||
        conn->past_sublineage_join.text == nullptr || conn->source_sublineage_join.text == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    const WCHAR* R = f.entry->row_id_column;

    SEL_TRY(db_SQLstring_addline(sb, "(SELECT ", kAllRowsHint, nullptr));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_RESTORE */ ", nullptr));
    SEL_TRY(addAddsWithLineages(sb, f, " "));
    // DISTINCT reduces the deletes to one line per row id, so that the join with a cannot multiply
    // its rows.
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT  DISTINCT ZEL_DELETES_ROW_ID", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, "WHERE DELETED_AT IN (", sel->source_lineage, ")) d, "));
    // The row ids the past sub-lineage deleted and did not add again.
    SEL_TRY(
        db_SQLstring_addline(sb, "(SELECT ", kNoMergeHint, "dsec.ZEL_DELETES_ROW_ID ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM (SELECT "));
    SEL_TRY(db_SQLstring_concat(sb, kLeadingHashHint));
    SEL_TRY(db_SQLstring_addlineW(sb, u"a2.", R, u",a2.ZEL_STATE_ID ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", conn->instance_owner, u".state_lineages SL,",
                                  f.adds, u" a2 ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, " WHERE a2.ZEL_STATE_ID = SL.lineage_id AND "));
    SEL_TRY(dfl_join(sb, conn->past_sublineage_join));
    SEL_TRY(db_SQLstring_addline(sb, ") asec, ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "(SELECT  DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT ", nullptr));
    SEL_TRY(db_SQLstring_addlineW(sb, u" FROM ", f.deletes, u" ", nullptr));
    SEL_TRY(dfl_in_text(sb, " WHERE DELETED_AT IN (", sel->past_sublineage, ")) dsec "));
    SEL_TRY(db_SQLstring_addlineW(sb, u"WHERE dsec.ZEL_DELETES_ROW_ID = asec.", R, u"(+) AND ",
                                  nullptr));
    // The same anti-join as in addDeletedForGood, applied to the past. A row deleted at 2, added
    // at 3 and deleted at 4 keeps only the delete at 4, so it appears once; a row updated at 3 has
    // an adds row at 3 and drops out.
    SEL_TRY(db_SQLstring_addline(sb, "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "asec.ZEL_STATE_ID IS NULL) sec_view ", nullptr));
    SEL_TRY(addAddsJoin(sb, f, conn->source_sublineage_join));
    SEL_TRY(db_SQLstring_addlineW(sb, u" a.", R, u" = d.ZEL_DELETES_ROW_ID AND ", nullptr));
    SEL_TRY(addLive(sb, f, " ", sel->source_lineage, ")) AND "));
    // Completes the match: a row deleted at 3 in the past and added again at 5 in the source is in
    // sec_view, and its live version (9,5), for a row id 9, is returned.
    SEL_TRY(db_SQLstring_addlineW(sb, u"a.", R, u" = sec_view.ZEL_DELETES_ROW_ID ", nullptr));
    return dfl_close(sb, f);
}

// ---- Type 17: no rows ------------------------------------------------------------------

int S_make_returns_no_rows_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                  const _DB_StateSelect* sel, const WCHAR* table,
                                  const WCHAR* owner, int32_t table_index, SQLStringBuilder* sb) {
    DiffFilterParts f{};
    // Preparation still runs, so its errors come back as they do for the other types, but no
    // lineage text or join predicate is required.
    SEL_TRY(dfl_prepare(&f, conn, stream, sel, table, owner, table_index));
    SEL_TRY(db_SQLstring_concat(sb, "(SELECT "));
    SEL_TRY(dfl_columns(sb, f, "a"));
    SEL_TRY(db_SQLstring_addline(sb, " /* VelZEL DIFF_RETURNS_NO_ROWS */ ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "FROM "));
    SEL_TRY(dfl_logfile_query(sb, f));
    SEL_TRY(db_SQLstring_addlineW(sb, f.adds, u" a ", nullptr));
    SEL_TRY(db_SQLstring_concat(sb, "WHERE "));
    SEL_TRY(dfl_logfile_where(sb, f, "a"));
    // The false condition leaves a valid statement with the normal column list, so a reader can
    // use it like any other filter and gets zero rows. It also completes the WHERE after an
    // optional log file condition.
    SEL_TRY(db_SQLstring_addline(sb, "1 = 2 ", nullptr));
    return dfl_close(sb, f);
}

// ---- Filling a new row-id or UUID column -------------------------------------------------

namespace {

// The rows of the table in ROWID order, cut into ranges of at most the batch
// size; then each range updated and committed.
const char* const kFillHead[] = {
    "DECLARE ",
    "TYPE row_range_t IS RECORD (start_rowid   ROWID, ",
    "end_rowid     ROWID, ",
    "update_count  PLS_INTEGER); ",
    "TYPE row_range_table_t IS TABLE OF row_range_t INDEX BY BINARY_INTEGER; ",
    "CURSOR update_query_cursor IS ",
    "SELECT ROWID ",
};
// The first line ends the cursor query, whose FROM clause is written between the two arrays
// because it holds the table name. The defaults are needed: a null counter or flag would make the
// loop tests null instead of true or false.
const char* const kFillDeclarations[] = {
    "ORDER BY ROWID; ",
    "row_range_table      row_range_table_t; ",
    "row_range_count      BINARY_INTEGER DEFAULT 0; ",
    "start_rowid          ROWID; ",
    "end_rowid            ROWID; ",
    "update_query_record  update_query_cursor%ROWTYPE; ",
    "update_count PLS_INTEGER DEFAULT 0;",
    "end_of_table BOOLEAN DEFAULT FALSE; ",
};
// The ranges are all collected and the cursor closed before the first UPDATE, so no commit falls
// inside the fetch loop. With a batch of 2500, a table of 6000 rows gives ranges of 2500, 2500 and
// 1000. A table of 5000 rows gives a third range with count 0, because the end is noticed only by
// the next fetch, and an empty table gives a single such range; the closing IF skips them.
const char* const kFillRanges[] = {
    "BEGIN /* VelZEL plsql */ ",
    "OPEN update_query_cursor; ",
    "WHILE NOT end_of_table LOOP ",
    "WHILE NOT end_of_table AND update_count < commit_interval LOOP ",
    "FETCH update_query_cursor INTO update_query_record; ",
    "end_of_table := update_query_cursor%NOTFOUND; ",
    "IF NOT end_of_table THEN ",
    "IF start_rowid IS NULL THEN ",
    "start_rowid := update_query_record.ROWID; ",
    "END IF; ",
    "update_count := update_count + 1; ",
    "end_rowid := update_query_record.ROWID; ",
    "END IF; ",
    "END LOOP; ",
    "row_range_table (row_range_count).start_rowid := start_rowid; ",
    "row_range_table (row_range_count).end_rowid := end_rowid; ",
    "row_range_table (row_range_count).update_count := update_count; ",
    "row_range_count := row_range_count + 1; ",
    "update_count := 0; ",
    "start_rowid := NULL; ",
    "END LOOP; ",
    "CLOSE update_query_cursor; ",
    "FOR row_range_table_pos IN 0 .. (row_range_count - 1) LOOP ",
    "start_rowid := row_range_table (row_range_table_pos).start_rowid; ",
    "end_rowid := row_range_table (row_range_table_pos).end_rowid; ",
    "update_count := row_range_table (row_range_table_pos).update_count; ",
    "IF update_count > 0 THEN ",
};

int addLines(SQLStringBuilder* sb, const char* const* lines, size_t count) {
    // Stops at the first line that fails and returns its error.
    for (size_t i = 0; i < count; ++i)
        SEL_TRY(db_SQLstring_addline(sb, lines[i], nullptr));
    return 0;
}

// The batch size: ten times the autocommit interval and at least 2500 rows
// for row ids (100000 without an interval); the interval itself for UUIDs
// (1000 without one).
int64_t fillBatch(int32_t interval, bool uuid) {
    if (interval <= 0)
        return uuid ? 1000 : 100000;
    if (uuid)
        return interval;
    // The product is taken in 64 bits and then capped, because the value initialises a
    // PLS_INTEGER, which is a signed 32-bit type. An interval of 100 gives 1000 and is raised to
    // 2500; 1000 gives 10000; 300000000 is cut to 0x7fffffff.
    const int64_t n = int64_t{10} * interval;
    return n < 2500 ? 2500 : (n > 0x7fffffff ? 0x7fffffff : n);
}

int writeFillBlock(SQLStringBuilder* sb, const ZE_REGINFO* reg, const WCHAR* tab, int32_t interval,
                   const WCHAR* uuid) {
    SEL_TRY(addLines(sb, kFillHead, sizeof kFillHead / sizeof kFillHead[0]));
    SEL_TRY(db_SQLstring_addlineW(sb, u"FROM ", tab, u" ", nullptr));
    SEL_TRY(
        addLines(sb, kFillDeclarations, sizeof kFillDeclarations / sizeof kFillDeclarations[0]));
    // The declarations that depend on arguments must come after the fixed ones and before
    // kFillRanges, whose first line is BEGIN.
    SEL_TRY(db_SQLstring_concat(sb, "commit_interval PLS_INTEGER := "));
    SEL_TRY(sel_add_int64(sb, fillBatch(interval, uuid != nullptr)));
    SEL_TRY(db_SQLstring_addline(sb, "; ", nullptr));
    if (uuid == nullptr) {
        // Only the row id variant needs a running id. Its type is taken from the column itself, so
        // the column must already exist when the block is compiled.
        SEL_TRY(db_SQLstring_concat(sb, "new_row_id "));
        SEL_TRY(db_SQLstring_concatW(sb, tab));
        SEL_TRY(db_SQLstring_concat(sb, "."));
        SEL_TRY(db_SQLstring_concatW(sb, reg->rowid_column));
        SEL_TRY(db_SQLstring_concat(sb, "%TYPE := "));
        SEL_TRY(sel_add_int64(sb, reg->minimum_id));
        SEL_TRY(db_SQLstring_addline(sb, "; ", nullptr));
    }
    SEL_TRY(addLines(sb, kFillRanges, sizeof kFillRanges / sizeof kFillRanges[0]));
    SEL_TRY(db_SQLstring_addlineW(sb, u"UPDATE /*+ FIRST_ROWS */ ", tab, u" ", nullptr));
    if (uuid == nullptr)
        SEL_TRY(db_SQLstring_addlineW(sb, u"SET    ", reg->rowid_column,
                                      u" = (new_row_id - 1) + ROWNUM ", nullptr));
    else
        SEL_TRY(db_SQLstring_addlineW(sb, u"SET    ", uuid, u" = '",
                                      u"{00000000-0000-0000-0000-000000000000}", u"' ", nullptr));
    SEL_TRY(
        db_SQLstring_addline(sb, "WHERE  ROWID >= start_rowid AND ROWID <= end_rowid; ", nullptr));
    // Each range is committed on its own, so if the block fails later, the ranges before stay
    // filled.
    SEL_TRY(db_SQLstring_addline(sb, "COMMIT; ", nullptr));
    if (uuid == nullptr)
        SEL_TRY(db_SQLstring_addline(sb, "new_row_id := new_row_id + update_count; ", nullptr));
    // These three lines close the IF, the FOR loop and the block that kFillRanges left open.
    SEL_TRY(db_SQLstring_addline(sb, "END IF; ", nullptr));
    SEL_TRY(db_SQLstring_addline(sb, "END LOOP; ", nullptr));
    return db_SQLstring_addline(sb, "END; ", nullptr);
}

} // namespace

int db_make_rowid_or_uuid_update_block(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int32_t commit_interval, int32_t capacity,
                                       const WCHAR* uuid_column, int32_t target, WCHAR** text) {
    if (conn == nullptr || reg == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    if (target != 0 && target != 1)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR tab[DB_NAME_OUT_UNITS] = {0};
    if (target == 0) {
        // The owner-qualified business table.
        const size_t owner = ZES_wstrlen(reg->owner), table = ZES_wstrlen(reg->table);
        // Counts the dot even when the owner is empty, and >= keeps one unit for the terminator,
        // so the copies below cannot run past tab.
        if (owner + 1 + table >= DB_NAME_OUT_UNITS)
            return ZE_INVALID_PARAM_VALUE;
        if (owner > 0) {
            ZES_wstrcpy(tab, reg->owner);
            ZES_wstrcat(tab, u".");
        }
        ZES_wstrcat(tab, reg->table);
    } else {
        // An empty owner is handed on as null, not as an empty text.
        db_make_adds_table_name(reg->id, reg->owner[0] != 0 ? reg->owner : nullptr, tab);
    }
    SQLStringBuilder sb;
    if (capacity > 0) {
        // In this mode the buffer belongs to the caller and must exist; the pointer in *text is
        // never replaced.
        if (*text == nullptr)
            return ZE_INVALID_POINTER;
        db_SQLstring_init_fixed(&sb, *text, static_cast<uint32_t>(capacity));
        if (capacity == 0x7fffffff)
            sb.unchecked = 1;
        return writeFillBlock(&sb, reg, tab, commit_interval, uuid_column);
    }
    sel_init_growable(&sb);
    const int rc = writeFillBlock(&sb, reg, tab, commit_interval, uuid_column);
    *text = sb.text;
    return rc;
}
