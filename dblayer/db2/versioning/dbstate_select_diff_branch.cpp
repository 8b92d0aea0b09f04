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

#define SSB_TRY(expr)                                                                              \
    do {                                                                                           \
        const int ssb_rc_ = (expr);                                                                \
        if (ssb_rc_ != 0)                                                                          \
            return ssb_rc_;                                                                        \
    } while (0)

// The rows of D deleted in the lineage, joined to the adds rows of the
// sublineage SA (rows updated or restored in S1's branch).
int deletedRowsHead(Writer& w, const char* deleted) {
    // The argument is a lineage tag, not SQL. Since d is joined and not tested with EXISTS, its
    // DISTINCT matters: row 7 deleted in states 5 and 6 would otherwise return its adds row twice.
    // The table alias must stay SL, the name that the connection's sublineage conditions are
    // written on. The text ends in AND, so the caller has to add a condition.
    SSB_TRY(w.ln({"(SELECT "}));
    SSB_TRY(selectHead(w.c, w.sb, "", u"a", "FROM "));
    SSB_TRY(w.ln({" ", A, " a,ZEL.state_lineages SL, "}));
    SSB_TRY(w.ln({"(SELECT  DISTINCT ZEL_DELETES_ROW_ID"}));
    SSB_TRY(w.ln({" FROM ", D, " "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", deleted, ")) d "}));
    SSB_TRY(w.ln({"WHERE a.ZEL_STATE_ID = SL.lineage_id AND ", SA, " AND "}));
    return w.ln({" a.", R, " = d.ZEL_DELETES_ROW_ID AND "});
}

// The deletion dsec that no later adds row asec brought back.
int noLaterAdd(Writer& w) {
    // Expects the caller to have just written a left outer join between subqueries named dsec and
    // asec. It ends without an AND, so callers start their next condition with one.
    SSB_TRY(w.ln({"ON (dsec.ZEL_DELETES_ROW_ID = asec.", R, " AND "}));
    SSB_TRY(w.ln({"dsec.DELETED_AT <= asec.ZEL_STATE_ID) "}));
    return w.ln({"WHERE asec.ZEL_STATE_ID IS NULL "});
}

// Select type 11: rows inserted in S1's branch.
int versionedInsert(Clause& c, SQLStringBuilder* sb) {
    // Finds the adds row asec that first brought the row in, then returns the version "a" live
    // now. Example: row 7 is inserted in state 5 and updated in state 6. Version 5 has no deletion
    // at or before it, so it qualifies as asec; version 6 meets the deletion at 6 and doesn't. "a"
    // is (7, 6), and the row comes out once.
    Writer w{c, sb};
    // Has to come before the P piece below, which writes the lineage predicate.
    db_state_select_rebuild_predicate(c.conn, c.sel);
    SSB_TRY(selectHead(c, sb, "(SELECT ", u"a", "FROM "));
    SSB_TRY(w.ln({"ZEL.state_lineages SL,"}));
    SSB_TRY(w.ln({A, " a, "}));
    // The outer join binds to the table right before it, and its ON may name only asec and dsec.
    // Putting another table between asec and the join would break the statement.
    SSB_TRY(w.ln({A, " asec "}));
    SSB_TRY(w.ln({"LEFT OUTER JOIN "}));
    SSB_TRY(w.ln({"(SELECT ZEL_STATE_ID,ZEL_DELETES_ROW_ID,DELETED_AT "}));
    SSB_TRY(w.ln({"FROM ", D, " "}));
    // Takes deletions from the full lineage, so a row deleted before the branch began and added
    // again in it isn't an insert here. Type 15 differs in this very list.
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ")) dsec "}));
    SSB_TRY(w.ln({"ON (asec.", R, " = dsec.ZEL_DELETES_ROW_ID AND "}));
    SSB_TRY(w.ln({"asec.ZEL_STATE_ID >= dsec.DELETED_AT) "}));
    SSB_TRY(w.ln({"WHERE a.ZEL_STATE_ID = SL.lineage_id AND ", P, " "}));
    SSB_TRY(w.ln({"AND NOT EXISTS (SELECT * "}));
    SSB_TRY(w.ln({"FROM ", D, " dd "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ") AND "}));
    SSB_TRY(w.ln({"a.", R, " = dd.ZEL_DELETES_ROW_ID AND "}));
    SSB_TRY(w.ln({"a.ZEL_STATE_ID = dd.ZEL_STATE_ID) AND "}));
    // A row id that S2's branch has added as well is not reported. With a null sublineage there is
    // no such branch to look in, and the test is left out.
    if (c.sel->diff_sublineage != nullptr) {
        SSB_TRY(w.ln({"NOT EXISTS (SELECT * "}));
        SSB_TRY(w.ln({"FROM "}));
        SSB_TRY(w.ln({"ZEL.state_lineages SL,"}));
        SSB_TRY(w.ln({A, " aa "}));
        SSB_TRY(w.ln({"WHERE aa.ZEL_STATE_ID = SL.lineage_id AND ", SB, " "}));
        SSB_TRY(w.ln({" AND a.", R, " = aa.", R, " "}));
        SSB_TRY(w.ln({") AND "}));
    }
    SSB_TRY(w.ln({"a.", R, " = asec.", R, " AND "}));
    SSB_TRY(w.ln({" asec.ZEL_STATE_ID IN (", SUB, ") AND "}));
    SSB_TRY(w.ln({"dsec.DELETED_AT IS NULL "}));
    SSB_TRY(conditions(c, sb, "a"));
    return closeAlias(c, sb, ") ");
}

// Select type 15: rows inserted or restored in S1's branch.
int versionedInsertRestore(Clause& c, SQLStringBuilder* sb) {
    // Deletions are looked up in the sublineage only, which is what lets restored rows in.
    // Example: row 7 is deleted in shared state 3 and added again in branch state 5. Type 11 sees
    // the deletion at 3, since 5 >= 3, and drops the row; here 3 lies outside the branch, nothing
    // matches and the row is kept.
    Writer w{c, sb};
    db_state_select_rebuild_predicate(c.conn, c.sel);
    SSB_TRY(w.ln({"(SELECT "}));
    SSB_TRY(selectHead(c, sb, "", u"a", "FROM "));
    SSB_TRY(w.ln({A, " a,ZEL.state_lineages SL, "}));
    // The DISTINCT keeps a row id with several qualifying adds rows from multiplying the result
    // through the join with "a".
    SSB_TRY(w.ln({"(SELECT DISTINCT ", R, " "}));
    SSB_TRY(w.ln({"FROM ZEL.state_lineages SL,", A, " aa "}));
    SSB_TRY(w.ln({"LEFT OUTER JOIN "}));
    SSB_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID,DELETED_AT "}));
    SSB_TRY(w.ln({"FROM ", D, " "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", SUB, ")) dsec "}));
    SSB_TRY(w.ln({"ON (aa.", R, " = dsec.ZEL_DELETES_ROW_ID AND "}));
    SSB_TRY(w.ln({"aa.ZEL_STATE_ID >= dsec.DELETED_AT) "}));
    SSB_TRY(w.ln({"WHERE aa.ZEL_STATE_ID = SL.lineage_id AND ", SA, " AND "}));
    SSB_TRY(w.ln({"dsec.DELETED_AT IS NULL "}));
    SSB_TRY(w.ln({") asec "}));
    SSB_TRY(w.ln({"WHERE a.ZEL_STATE_ID = SL.lineage_id AND ", P, " AND "}));
    SSB_TRY(w.ln({"NOT EXISTS "}));
    SSB_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
    SSB_TRY(w.ln({"FROM ", D, " d "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ") "}));
    SSB_TRY(
        w.ln({"AND a.ZEL_STATE_ID = d.ZEL_STATE_ID AND a.", R, " = d.ZEL_DELETES_ROW_ID) AND "}));
    if (c.sel->diff_sublineage != nullptr) {
        SSB_TRY(w.ln({"NOT EXISTS "}));
        SSB_TRY(w.ln({"(SELECT DISTINCT ", R, " "}));
        SSB_TRY(w.ln({"FROM ZEL.state_lineages SL,", A, " aa "}));
        SSB_TRY(w.ln({"WHERE aa.ZEL_STATE_ID = SL.lineage_id AND ", SB, " "}));
        SSB_TRY(w.ln({"AND a.", R, " = aa.", R, ") AND "}));
    }
    SSB_TRY(w.ln({"a.", R, " = asec.", R, " "}));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb, ") ");
}

// Select type 12: rows updated in S1's branch.
int updateFilter(Clause& c, SQLStringBuilder* sb) {
    // A row counts as updated when the branch both deleted one of its versions and holds a version
    // that the branch hasn't deleted. Example: updating base row 7 in state 5 leaves the deletion
    // (7, version 0, at 5) and the adds row (7, 5), which is returned.
    Writer w{c, sb};
    SSB_TRY(deletedRowsHead(w, SUB));
    SSB_TRY(w.ln({"NOT EXISTS "}));
    SSB_TRY(w.ln({"(SELECT  ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
    SSB_TRY(w.ln({"FROM ", D, " dd "}));
    SSB_TRY(w.ln({"WHERE dd.DELETED_AT IN (", SUB, ") "}));
    SSB_TRY(w.ln({"AND a.", R, " = dd.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = dd.ZEL_STATE_ID) "}));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb, ") ");
}

// Select type 13: rows deleted in S1's branch and not added again.
int deleteFilter(Clause& c, SQLStringBuilder* sb) {
    // Returns the last version before the deletion, from the base table or from the adds table.
    // Example: base row 7 is updated in state 5 and deleted in state 6. The first arm drops it, as
    // the deletion at 5 is answered by the adds row of state 5. The second finds no adds row from
    // 6 on, and the deletion at 6 names version 5, so (7, 5) is returned.
    Writer w{c, sb};
    SSB_TRY(w.ln({"(SELECT "}));
    SSB_TRY(selectHead(c, sb, "", u"b", "FROM "));
    SSB_TRY(w.ln({T, " b "}));
    SSB_TRY(w.ln({"WHERE EXISTS "}));
    SSB_TRY(w.ln({"(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID "}));
    SSB_TRY(w.ln({"FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID "}));
    SSB_TRY(w.ln({" FROM ", D, " "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", SUB, ") AND ZEL_STATE_ID = 0) dsec"}));
    SSB_TRY(w.ln({" LEFT OUTER JOIN "}));
    SSB_TRY(w.ln({"(SELECT a2.", R, ",a2.ZEL_STATE_ID "}));
    SSB_TRY(w.ln({" FROM ", A, " a2, ZEL.state_lineages SL "}));
    SSB_TRY(w.ln({" WHERE a2.ZEL_STATE_ID = SL.lineage_id AND ", SA, ") asec "}));
    SSB_TRY(noLaterAdd(w));
    SSB_TRY(w.ln({"AND b.", R, " = dsec.ZEL_DELETES_ROW_ID)"}));
    SSB_TRY(logCondition(c, sb, "b", false));
    SSB_TRY(w.ln({" UNION ALL "}));
    SSB_TRY(w.ln({"SELECT "}));
    SSB_TRY(selectHead(c, sb, "", u"a", "FROM "));
    SSB_TRY(w.ln({A, " a "}));
    SSB_TRY(w.ln({"WHERE EXISTS "}));
    SSB_TRY(w.ln({"(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID "}));
    SSB_TRY(w.ln({"FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID "}));
    SSB_TRY(w.ln({" FROM ", D, " "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", SUB, ")) dsec"}));
    SSB_TRY(w.ln({" LEFT OUTER JOIN "}));
    SSB_TRY(w.ln({"(SELECT ", R, ",ZEL_STATE_ID "}));
    SSB_TRY(w.ln({"FROM ", A, " "}));
    SSB_TRY(w.ln({"WHERE ZEL_STATE_ID IN (", SUB, ")) asec "}));
    SSB_TRY(noLaterAdd(w));
    SSB_TRY(w.ln({"AND a.", R, " = dsec.ZEL_DELETES_ROW_ID  AND "}));
    // Ties the adds row to the version that the unanswered deletion names; on the row id alone,
    // older versions of the row would be returned too.
    SSB_TRY(w.ln({"a.ZEL_STATE_ID = dsec.ZEL_STATE_ID) "}));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb, ") ");
}

// Select type 14: rows that S1's branch brought back.
int restoreFilter(Clause& c, SQLStringBuilder* sb) {
    // The row must have been gone at the last shared state and be live in the branch. Example: row
    // 7 is deleted in shared state 3 and added in branch state 5: the past lineage holds the
    // deletion at 3 with no adds row after it, so (7, 5) is returned.
    Writer w{c, sb};
    SSB_TRY(deletedRowsHead(w, L1));
    SSB_TRY(w.ln({"(a.", R, ",a.ZEL_STATE_ID) NOT IN "}));
    SSB_TRY(w.ln({"(SELECT  ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
    SSB_TRY(w.ln({"FROM ", D, " "}));
    SSB_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ")) AND "}));
    SSB_TRY(w.ln({"a.", R, " IN (SELECT dsec.ZEL_DELETES_ROW_ID "}));
    SSB_TRY(w.ln({"FROM (SELECT  DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT "}));
    SSB_TRY(w.ln({" FROM ", D, " "}));
    // Both this list and the adds rows joined to it stop at the shared past. If the adds rows of
    // the branch were let in, the restoring row itself would answer the deletion and nothing would
    // be found.
    SSB_TRY(w.ln({" WHERE DELETED_AT IN (", PAST, ")) dsec "}));
    SSB_TRY(w.ln({"LEFT OUTER JOIN "}));
    SSB_TRY(w.ln({"(SELECT a2.", R, ",a2.ZEL_STATE_ID "}));
    SSB_TRY(w.ln({" FROM ", A, " a2, ZEL.state_lineages SL "}));
    SSB_TRY(w.ln({" WHERE a2.ZEL_STATE_ID = SL.lineage_id AND ", PS, ") asec "}));
    SSB_TRY(w.ln({"ON (dsec.ZEL_DELETES_ROW_ID = asec.", R, " AND "}));
    SSB_TRY(w.ln({"dsec.DELETED_AT <= asec.ZEL_STATE_ID) "}));
    SSB_TRY(w.ln({"WHERE asec.ZEL_STATE_ID IS NULL) "}));
    SSB_TRY(logCondition(c, sb, "a", false));
    return closeAlias(c, sb, ") ");
}

// Select type 17: a valid statement that reads nothing.
int returnsNoRows(Clause& c, SQLStringBuilder* sb) {
    // Keeps the column list, the conditions and the alias of the other filters, so the statement
    // around it needs no special case; only the false condition empties it.
    Writer w{c, sb};
    SSB_TRY(selectHead(c, sb, "(SELECT ", u"a", "FROM "));
    SSB_TRY(w.ln({A, " a "}));
    SSB_TRY(w.ln({"WHERE 1 = 2 "}));
    SSB_TRY(conditions(c, sb, "a"));
    return closeAlias(c, sb, ") ");
}

} // namespace

// Type 17 and types without a label here share the default, so an unexpected type reads no rows
// and raises no error.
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
