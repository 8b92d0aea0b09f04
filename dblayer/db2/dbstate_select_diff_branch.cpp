// The difference filters over one state's branch: what the selection's
// state S1 did in its own branch since the last state it shares with the
// difference state S2 (rows inserted, inserted or restored, updated,
// deleted, brought back), and the filter that reads nothing.
#include <cstring>

#include "dbconn.h"
#include "dbparams.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "dbstate_select_std.h"
#include "sql_string.h"

namespace db2ss {

namespace {

// Writes the derived table that takes a versioned table's place in a difference query, with the
// test for one kind of change inside it. branchFilter picks a builder by select_type; the builder
// appends SQL piece by piece and ends through closeAlias. The order of the calls is the order of
// the statement, and the lineage helpers register parameters right after their text, so moving a
// piece can part a condition from its values. SSB_TRY returns the first non-zero code from the
// enclosing function, which leaves the text written so far in the builder.
#define SSB_TRY(expr)                                                                              \
    do {                                                                                           \
        const int ssb_rc_ = (expr);                                                                \
        if (ssb_rc_ != 0)                                                                          \
            return ssb_rc_;                                                                        \
    } while (0)

// Spares catW a null pointer when the set holds no text.
const WCHAR* setText(const DB_LineageValueSet& set) {
    return set.text.text != nullptr ? set.text.text : u"";
}

// SA, SB, PS: the connection's sublineage conditions on SL, with the kind
// of the selection's text they belong to.
int addSa(Clause& c, SQLStringBuilder* sb) {
    // The condition is written on the alias SL, so the SELECT around it must list
    // ZEL.state_lineages SL and join it to the adds table by lineage_id. addSub gives the same
    // kind, kSub, in the form that goes inside an IN list.
    SSB_TRY(catW(sb, setText(c.conn->state_sublineage_a)));
    return db_add_state_select_lineage_params(c.conn, c.key, c.sel, kSub);
}
// Condition on the other side's sublineage, used to leave out rows which that branch added too.
int addSb(Clause& c, SQLStringBuilder* sb) {
    SSB_TRY(catW(sb, setText(c.conn->state_sublineage_b)));
    return db_add_state_select_lineage_params(c.conn, c.key, c.sel, kRsub);
}
// The past counterpart of addSa, paired with addPast as addSa is with addSub.
int addPs(Clause& c, SQLStringBuilder* sb) {
    SSB_TRY(catW(sb, setText(c.conn->state_past_sublineage)));
    return db_add_state_select_lineage_params(c.conn, c.key, c.sel, kPast);
}
// Goes between the parentheses of an IN list, which the caller opens and closes.
int addL1(Clause& c, SQLStringBuilder* sb) {
    return lineageText(c, sb, c.sel->source_lineage, kL1);
}
int addSub(Clause& c, SQLStringBuilder* sb) {
    return lineageText(c, sb, c.sel->source_sublineage, kSub);
}
int addPast(Clause& c, SQLStringBuilder* sb) {
    return lineageText(c, sb, c.sel->past_sublineage, kPast);
}

// The bracket closed here is the one the builder opened before its first SELECT. The entry's alias
// names the derived table, so the rest of the query can refer to it by that name.
int closeAlias(Clause& c, SQLStringBuilder* sb) {
    SSB_TRY(cat(sb, ") "));
    SSB_TRY(catW(sb, c.entry->alias));
    return eol(sb);
}

// Select type 11: rows inserted in S1's branch.
int versionedInsert(Clause& c, SQLStringBuilder* sb) {
    const WCHAR* r = c.entry->row_id_column;
    // Comes before addPredicate, which places the selection's predicate in the text further down.
    db_state_select_rebuild_predicate(c.conn, c.sel);
    SSB_TRY(cat(sb, "(SELECT "));
    SSB_TRY(columnList(c, sb, u"a"));
    SSB_TRY(cat(sb, "FROM "));
    // No comma follows in the literals, so any text that logExpression adds must bring its own
    // separator before the next table.
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(line(sb, "ZEL.state_lineages SL,"));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a, "));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " asec "));
    SSB_TRY(line(sb, "LEFT OUTER JOIN "));
    SSB_TRY(line(sb, "(SELECT ZEL_STATE_ID,ZEL_DELETES_ROW_ID,DELETED_AT "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addL1(c, sb));
    SSB_TRY(line(sb, ")) dsec "));
    // Matches an add with deletes of the same row at the same or an earlier state. An update at
    // state 5 writes a delete and an add at 5, and 5 >= 5 matches, so dsec is filled and the final
    // IS NULL test drops that add.
    SSB_TRY(cat(sb, "ON (asec."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = dsec.ZEL_DELETES_ROW_ID AND "));
    SSB_TRY(line(sb, "asec.ZEL_STATE_ID >= dsec.DELETED_AT) "));
    SSB_TRY(cat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addPredicate(c, sb));
    SSB_TRY(line(sb, " "));
    // Drops versions that were replaced or deleted later: a delete record names the row id and the
    // state of the version it removes, and both must match a.
    SSB_TRY(line(sb, "AND NOT EXISTS (SELECT * "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " dd "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addL1(c, sb));
    SSB_TRY(line(sb, ") AND "));
    SSB_TRY(cat(sb, "a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = dd.ZEL_DELETES_ROW_ID AND "));
    SSB_TRY(line(sb, "a.ZEL_STATE_ID = dd.ZEL_STATE_ID) AND "));
    // Left out when there is no difference sublineage to compare with; otherwise a row that was
    // also added there is not reported.
    if (c.sel->diff_sublineage != nullptr) {
        SSB_TRY(line(sb, "NOT EXISTS (SELECT * "));
        SSB_TRY(line(sb, "FROM "));
        SSB_TRY(line(sb, "ZEL.state_lineages SL,"));
        SSB_TRY(catW(sb, c.adds));
        SSB_TRY(line(sb, " aa "));
        SSB_TRY(cat(sb, "WHERE aa.ZEL_STATE_ID = SL.lineage_id AND "));
        SSB_TRY(addSb(c, sb));
        SSB_TRY(line(sb, " "));
        SSB_TRY(cat(sb, " AND a."));
        SSB_TRY(catW(sb, r));
        SSB_TRY(cat(sb, " = aa."));
        SSB_TRY(catW(sb, r));
        SSB_TRY(line(sb, " "));
        SSB_TRY(line(sb, ") AND "));
    }
    SSB_TRY(cat(sb, "a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(cat(sb, " = asec."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " AND "));
    // Ties the add to the branch itself; the version in a is limited by the predicate instead.
    SSB_TRY(cat(sb, " asec.ZEL_STATE_ID IN ("));
    SSB_TRY(addSub(c, sb));
    SSB_TRY(line(sb, ") AND "));
    SSB_TRY(line(sb, "dsec.DELETED_AT IS NULL "));
    // Follows a finished condition, so any text from logCondition has to begin with its own AND.
    SSB_TRY(logCondition(c, sb, "a", false));
    SSB_TRY(spatialCondition(c, sb, "a"));
    return closeAlias(c, sb);
}

// Select type 15: rows inserted or restored in S1's branch.
int versionedInsertRestore(Clause& c, SQLStringBuilder* sb) {
    const WCHAR* r = c.entry->row_id_column;
    db_state_select_rebuild_predicate(c.conn, c.sel);
    SSB_TRY(line(sb, "(SELECT "));
    SSB_TRY(columnList(c, sb, u"a"));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a,ZEL.state_lineages SL, "));
    // DISTINCT gives one asec record for a row added several times in the branch, which keeps the
    // join from returning its version more than once.
    SSB_TRY(cat(sb, "(SELECT DISTINCT "));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "FROM ZEL.state_lineages SL,"));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " aa "));
    SSB_TRY(line(sb, "LEFT OUTER JOIN "));
    SSB_TRY(line(sb, "(SELECT ZEL_DELETES_ROW_ID,DELETED_AT "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    // The deletes come from the sublineage alone, where versionedInsert takes the whole lineage,
    // and this lets restored rows in. With a branch of states 8 and 9, a row deleted at 3 and
    // added at 9 has no match here and is kept, while versionedInsert finds 9 >= 3 and drops it.
    SSB_TRY(addSub(c, sb));
    SSB_TRY(line(sb, ")) dsec "));
    SSB_TRY(cat(sb, "ON (aa."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = dsec.ZEL_DELETES_ROW_ID AND "));
    // A row deleted and added at the same state, as an update leaves it, still matches and is left
    // out.
    SSB_TRY(line(sb, "aa.ZEL_STATE_ID >= dsec.DELETED_AT) "));
    SSB_TRY(cat(sb, "WHERE aa.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addSa(c, sb));
    SSB_TRY(line(sb, " AND "));
    SSB_TRY(line(sb, "dsec.DELETED_AT IS NULL "));
    SSB_TRY(line(sb, ") asec "));
    SSB_TRY(cat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addPredicate(c, sb));
    SSB_TRY(line(sb, " AND "));
    SSB_TRY(line(sb, "NOT EXISTS "));
    SSB_TRY(line(sb, "(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " d "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    // The current version is judged by the whole lineage, not by the branch alone.
    SSB_TRY(addL1(c, sb));
    SSB_TRY(line(sb, ") "));
    SSB_TRY(cat(sb, "AND a.ZEL_STATE_ID = d.ZEL_STATE_ID AND a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = d.ZEL_DELETES_ROW_ID) AND "));
    // As in versionedInsert, rows that the difference sublineage also added are removed, if there
    // is one.
    if (c.sel->diff_sublineage != nullptr) {
        SSB_TRY(line(sb, "NOT EXISTS "));
        SSB_TRY(cat(sb, "(SELECT DISTINCT "));
        SSB_TRY(catW(sb, r));
        SSB_TRY(line(sb, " "));
        SSB_TRY(cat(sb, "FROM ZEL.state_lineages SL,"));
        SSB_TRY(catW(sb, c.adds));
        SSB_TRY(line(sb, " aa "));
        SSB_TRY(cat(sb, "WHERE aa.ZEL_STATE_ID = SL.lineage_id AND "));
        SSB_TRY(addSb(c, sb));
        SSB_TRY(line(sb, " "));
        SSB_TRY(cat(sb, "AND a."));
        SSB_TRY(catW(sb, r));
        SSB_TRY(cat(sb, " = aa."));
        SSB_TRY(catW(sb, r));
        SSB_TRY(line(sb, ") AND "));
    }
    SSB_TRY(cat(sb, "a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(cat(sb, " = asec."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " "));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb);
}

// Select type 12: rows updated in S1's branch.
int updateFilter(Clause& c, SQLStringBuilder* sb) {
    const WCHAR* r = c.entry->row_id_column;
    SSB_TRY(line(sb, "(SELECT "));
    SSB_TRY(columnList(c, sb, u"a"));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(cat(sb, " "));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a,ZEL.state_lineages SL, "));
    // DISTINCT keeps a row with deletes at several states from multiplying the version joined to
    // it.
    SSB_TRY(line(sb, "(SELECT  DISTINCT ZEL_DELETES_ROW_ID"));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addSub(c, sb));
    SSB_TRY(line(sb, ")) d "));
    SSB_TRY(cat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addSa(c, sb));
    SSB_TRY(line(sb, " AND "));
    SSB_TRY(cat(sb, " a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = d.ZEL_DELETES_ROW_ID AND "));
    // Removes versions that the branch itself replaced again, comparing both row id and state.
    SSB_TRY(line(sb, "NOT EXISTS "));
    SSB_TRY(line(sb, "(SELECT  ZEL_DELETES_ROW_ID,ZEL_STATE_ID "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " dd "));
    SSB_TRY(cat(sb, "WHERE dd.DELETED_AT IN ("));
    SSB_TRY(addSub(c, sb));
    SSB_TRY(line(sb, ") "));
    SSB_TRY(cat(sb, "AND a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = dd.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = dd.ZEL_STATE_ID) "));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb);
}

// Select type 13: rows deleted in S1's branch and not added again.
int deleteFilter(Clause& c, SQLStringBuilder* sb) {
    const WCHAR* r = c.entry->row_id_column;
    SSB_TRY(line(sb, "(SELECT "));
    SSB_TRY(columnList(c, sb, u"b"));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(catW(sb, c.table));
    SSB_TRY(line(sb, " b "));
    SSB_TRY(line(sb, "WHERE EXISTS "));
    SSB_TRY(line(sb, "(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID "));
    SSB_TRY(line(sb, "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID "));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addSub(c, sb));
    // State 0 in a delete record stands for the base table's version, which is what this half
    // returns.
    SSB_TRY(line(sb, ") AND ZEL_STATE_ID = 0) dsec"));
    SSB_TRY(line(sb, " LEFT OUTER JOIN "));
    SSB_TRY(cat(sb, "(SELECT a2."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, ",a2.ZEL_STATE_ID "));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a2, ZEL.state_lineages SL "));
    SSB_TRY(cat(sb, " WHERE a2.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addSa(c, sb));
    SSB_TRY(line(sb, ") asec "));
    SSB_TRY(cat(sb, "ON (dsec.ZEL_DELETES_ROW_ID = asec."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " AND "));
    // An update at state 8 pairs 8 <= 8 and is not a deletion. If the row is deleted at 9, no add
    // at 9 or later exists, asec stays null and the row is reported.
    SSB_TRY(line(sb, "dsec.DELETED_AT <= asec.ZEL_STATE_ID) "));
    SSB_TRY(line(sb, "WHERE asec.ZEL_STATE_ID IS NULL "));
    SSB_TRY(cat(sb, "AND b."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = dsec.ZEL_DELETES_ROW_ID)"));
    SSB_TRY(logCondition(c, sb, "b", false));
    SSB_TRY(line(sb, " UNION ALL "));
    SSB_TRY(line(sb, "SELECT "));
    SSB_TRY(columnList(c, sb, u"a"));
    SSB_TRY(cat(sb, "FROM "));
    // This half has a FROM of its own, so the log expression and its condition are written again.
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a "));
    SSB_TRY(line(sb, "WHERE EXISTS "));
    SSB_TRY(line(sb, "(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID "));
    SSB_TRY(line(sb, "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID "));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addSub(c, sb));
    SSB_TRY(line(sb, ")) dsec"));
    SSB_TRY(line(sb, " LEFT OUTER JOIN "));
    SSB_TRY(cat(sb, "(SELECT "));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, ",ZEL_STATE_ID "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " "));
    // The same branch as in the first half, given as an IN list and therefore without a join to
    // SL.
    SSB_TRY(cat(sb, "WHERE ZEL_STATE_ID IN ("));
    SSB_TRY(addSub(c, sb));
    SSB_TRY(line(sb, ")) asec "));
    SSB_TRY(cat(sb, "ON (dsec.ZEL_DELETES_ROW_ID = asec."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " AND "));
    SSB_TRY(line(sb, "dsec.DELETED_AT <= asec.ZEL_STATE_ID) "));
    SSB_TRY(line(sb, "WHERE asec.ZEL_STATE_ID IS NULL "));
    SSB_TRY(cat(sb, "AND a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = dsec.ZEL_DELETES_ROW_ID  AND "));
    // Returns the very version that the delete removed: after an edit at 8 and a delete at 9, the
    // record of 9 names state 8, and so the adds row of 8 is read.
    SSB_TRY(line(sb, "a.ZEL_STATE_ID = dsec.ZEL_STATE_ID) "));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb);
}

// Select type 14: rows that S1's branch brought back.
int restoreFilter(Clause& c, SQLStringBuilder* sb) {
    const WCHAR* r = c.entry->row_id_column;
    SSB_TRY(line(sb, "(SELECT "));
    SSB_TRY(columnList(c, sb, u"a"));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(cat(sb, " "));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a,ZEL.state_lineages SL, "));
    SSB_TRY(line(sb, "(SELECT  DISTINCT ZEL_DELETES_ROW_ID"));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addL1(c, sb));
    SSB_TRY(line(sb, ")) d "));
    SSB_TRY(cat(sb, "WHERE a.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addSa(c, sb));
    SSB_TRY(line(sb, " AND "));
    SSB_TRY(cat(sb, " a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " = d.ZEL_DELETES_ROW_ID AND "));
    SSB_TRY(cat(sb, "(a."));
    SSB_TRY(catW(sb, r));
    // Compares the pair of row id and state, so other versions of the row do not count. Unlike NOT
    // EXISTS, NOT IN can turn unknown when the list holds nulls and would then drop the row.
    SSB_TRY(line(sb, ",a.ZEL_STATE_ID) NOT IN "));
    SSB_TRY(line(sb, "(SELECT  ZEL_DELETES_ROW_ID,ZEL_STATE_ID "));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, "WHERE DELETED_AT IN ("));
    SSB_TRY(addL1(c, sb));
    SSB_TRY(line(sb, ")) AND "));
    SSB_TRY(cat(sb, "a."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " IN (SELECT dsec.ZEL_DELETES_ROW_ID "));
    SSB_TRY(line(sb, "FROM (SELECT  DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT "));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.deletes));
    SSB_TRY(line(sb, " "));
    SSB_TRY(cat(sb, " WHERE DELETED_AT IN ("));
    // The past sublineage decides whether the row was gone before. A past update at 3 also wrote
    // an add at 3, so 3 <= 3 matches and the row is not taken as restored.
    SSB_TRY(addPast(c, sb));
    SSB_TRY(line(sb, ")) dsec "));
    SSB_TRY(line(sb, "LEFT OUTER JOIN "));
    SSB_TRY(cat(sb, "(SELECT a2."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, ",a2.ZEL_STATE_ID "));
    SSB_TRY(cat(sb, " FROM "));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a2, ZEL.state_lineages SL "));
    SSB_TRY(cat(sb, " WHERE a2.ZEL_STATE_ID = SL.lineage_id AND "));
    SSB_TRY(addPs(c, sb));
    SSB_TRY(line(sb, ") asec "));
    SSB_TRY(cat(sb, "ON (dsec.ZEL_DELETES_ROW_ID = asec."));
    SSB_TRY(catW(sb, r));
    SSB_TRY(line(sb, " AND "));
    SSB_TRY(line(sb, "dsec.DELETED_AT <= asec.ZEL_STATE_ID) "));
    SSB_TRY(line(sb, "WHERE asec.ZEL_STATE_ID IS NULL) "));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb);
}

// Select type 17: a valid statement that reads nothing.
int returnsNoRows(Clause& c, SQLStringBuilder* sb) {
    SSB_TRY(cat(sb, "(SELECT "));
    SSB_TRY(columnList(c, sb, u"a"));
    SSB_TRY(cat(sb, "FROM "));
    SSB_TRY(logExpression(c, sb));
    SSB_TRY(catW(sb, c.adds));
    SSB_TRY(line(sb, " a "));
    SSB_TRY(line(sb, "WHERE 1 = 2 "));
    SSB_TRY(logCondition(c, sb, "a", false));
    SSB_TRY(spatialCondition(c, sb, "a"));
    return closeAlias(c, sb);
}

} // namespace

// Type 17 has no case of its own: it and other unlisted values reach the default and read no rows
// instead of returning an error.
int branchFilter(Clause& c, SQLStringBuilder* sb) {
    switch (c.sel->select_type) {
    case 11:
        return versionedInsert(c, sb);
    case 12:
        return updateFilter(c, sb);
    case 13:
        return deleteFilter(c, sb);
    case 14:
        return restoreFilter(c, sb);
    case 15:
        return versionedInsertRestore(c, sb);
    default:
        return returnsNoRows(c, sb);
    }
}

} // namespace db2ss
