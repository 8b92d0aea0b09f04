// The difference filters against a second state: the rows that the
// selection's state S1 shows in one way while the difference state S2 shows
// them in another (unchanged against updated or deleted, updated against
// unchanged, updated or deleted), compared row by row.
#include <cstring>

#include "dbconn.h"
#include "dbparams.h"
#include "dbstate_select.h"
#include "dbstate_select_int.h"
#include "sql_string.h"

namespace db2ss {

namespace {

// Leaves the calling function with the first nonzero code, so after a failure the builder holds
// half a clause and its text must not be used. The loop form makes the macro a single statement
// that needs its semicolon, and the prefixed local name keeps expr from picking up the macro's own
// variable.
#define SSD_TRY(expr)                                                                              \
    do {                                                                                           \
        const int ssd_rc_ = (expr);                                                                \
        if (ssd_rc_ != 0)                                                                          \
            return ssd_rc_;                                                                        \
    } while (0)

// The ending of types 8, 9 and 10, which are one select over the adds rows. Types 6 and 7 can't
// use it: they may have two arms, and the conditions must follow both, on "b" and then on "a",
// before the one closing alias.
int tail(Writer& w, const char* alias, const char* close) {
    SSD_TRY(conditions(w.c, w.sb, alias));
    return closeAlias(w.c, w.sb, close);
}

// Select type 6: unchanged in S1, updated in S2.
int nochangeUpdate(Clause& c, SQLStringBuilder* sb) {
    // The clause returns S1's version of the row; S2 is only tested. Example: S1 has lineage 3, 5
    // and S2 has 3, 8, and base row 7 was updated in state 8, giving a deletes row (7, version 0,
    // deleted at 8) and an adds row (7, 8). No state of S1 deleted version 0, and (7, 8) is live
    // in S2's branch, so base row 7 is returned with S1's values.
    Writer w{c, sb};
    // A source state of 0 reads the base table alone: no deletion can hide a row and no adds row
    // can show, so both the exclusions and the second arm are left out. The sublineage test is
    // needed because a null text writes nothing and would leave "EXISTS ( AND ...", which doesn't
    // parse.
    const bool s1 = c.sel->source_state_id != 0, sub = c.sel->source_sublineage != nullptr;
    // The parenthesis opened here is closed by closeAlias at the end, so that both arms of the
    // UNION ALL form one derived table under one alias.
    SSD_TRY(selectHead(c, sb, "(SELECT ", u"b", "FROM "));
    SSD_TRY(w.ln({T, " b WHERE "}));
    if (s1) {
        SSD_TRY(w.ln({"b.", R, " NOT IN "}));
        SSD_TRY(w.ln({"(SELECT  ZEL_DELETES_ROW_ID "}));
        SSD_TRY(w.ln({"FROM ", D, " "}));
        // In a deletes row ZEL_STATE_ID names the version that was deleted and DELETED_AT the
        // state that deleted it. Version 0 is the base row, the only version that this arm can
        // show.
        SSD_TRY(w.ln({"WHERE ZEL_STATE_ID = 0 AND "}));
        // The lineage text stops inside its own WHERE, so the appended AND narrows it to the one
        // lineage id equal to DELETED_AT. A text that ended in an ORDER BY or a closing
        // parenthesis would break this form. The tag also adds a parameter entry as it is written,
        // so moving such a line changes the order of the parameters.
        SSD_TRY(w.ln({" EXISTS (", L1, " AND DELETED_AT= l.lineage_id)) AND "}));
        if (sub) {
            SSD_TRY(w.ln({"b.", R, " NOT IN "}));
            SSD_TRY(w.ln({"(SELECT  DISTINCT ZEL_DELETES_ROW_ID "}));
            SSD_TRY(w.ln({"FROM ", D, " dd "}));
            SSD_TRY(w.ln({"WHERE dd.ZEL_STATE_ID = 0 AND "}));
            SSD_TRY(w.ln({" EXISTS (", SUB, " AND dd.DELETED_AT= l.lineage_id)) AND "}));
        }
    }
    // What makes the row "updated in S2": an adds row from S2's own branch, a deletion of the same
    // row id somewhere in S2's lineage, and no deletion of that very version. Without the deletion
    // test a row that S2 merely inserted would count; without the last test a version that S2 had
    // since replaced or deleted would.
    SSD_TRY(w.ln({" b.", R, " in (select asec.", R, " FROM ", A, " asec WHERE "}));
    SSD_TRY(w.ln({" EXISTS (", RSUB, " AND asec.ZEL_STATE_ID= l.lineage_id) AND "}));
    SSD_TRY(w.ln({"EXISTS (SELECT ZEL_DELETES_ROW_ID FROM ", D, " d "}));
    SSD_TRY(w.ln({" WHERE EXISTS (", L2, " AND DELETED_AT= l.lineage_id) AND "}));
    SSD_TRY(w.ln({"asec.", R, " = d.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({"NOT EXISTS (SELECT ZEL_DELETES_ROW_ID"}));
    SSD_TRY(w.ln({" FROM ", D, " dd "}));
    SSD_TRY(w.ln({"WHERE EXISTS (", L2, " AND DELETED_AT= l.lineage_id) AND "}));
    SSD_TRY(w.ln({"asec.", R, " = dd.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({"asec.ZEL_STATE_ID = dd.ZEL_STATE_ID) ) ) "}));
    SSD_TRY(conditions(c, sb, "b"));
    if (s1) {
        // UNION ALL drops no duplicates, so the arms must not meet: the first gives a row whose
        // base version S1 still shows, the second a row that S1 shows from the adds table.
        SSD_TRY(w.ln({" UNION ALL "}));
        SSD_TRY(selectHead(c, sb, "SELECT ", u"a", "FROM "));
        SSD_TRY(w.ln({A, " a "}));
        // The version of the row that S1 shows: added in a state of its lineage and not deleted
        // there under the same row id and the same state id. Comparing the row id alone would hide
        // a row updated twice, because its older version has a deletes row too.
        SSD_TRY(w.ln({" WHERE EXISTS (", L1, " AND a.ZEL_STATE_ID= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"NOT EXISTS (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID"}));
        SSD_TRY(w.ln({" FROM ", D, " dd "}));
        SSD_TRY(w.ln({"WHERE EXISTS (", L1, " AND DELETED_AT= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"a.", R, " = ZEL_DELETES_ROW_ID AND "}));
        SSD_TRY(w.ln({"a.ZEL_STATE_ID = dd.ZEL_STATE_ID) AND "}));
        if (sub) {
            // Any version of the row that S1's branch deleted, not only its
            // base row: an adds row that the branch replaced has changed.
            SSD_TRY(w.ln({"a.", R, " NOT IN "}));
            SSD_TRY(w.ln({"(SELECT  DISTINCT ZEL_DELETES_ROW_ID "}));
            SSD_TRY(w.ln({" FROM ", D, " dd "}));
            SSD_TRY(w.ln({"WHERE "}));
            SSD_TRY(w.ln({" EXISTS (", SUB, " AND dd.DELETED_AT= l.lineage_id)) AND "}));
        }
        SSD_TRY(w.ln({" a.", R, " in (select asec.", R, " FROM ", A, " asec WHERE "}));
        SSD_TRY(w.ln({" EXISTS (", RSUB, " AND asec.ZEL_STATE_ID= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"EXISTS (SELECT ZEL_DELETES_ROW_ID FROM ", D, " d "}));
        SSD_TRY(w.ln({"WHERE EXISTS (", L2, " AND DELETED_AT= l.lineage_id) AND "}));
        // Here the test on d closes before the NOT EXISTS, while in the first arm it closes after
        // it. The result is the same, as the NOT EXISTS refers to asec and not to d, but the
        // parentheses of the two arms can't be copied from one to the other.
        SSD_TRY(w.ln({"asec.", R, " = d.ZEL_DELETES_ROW_ID ) AND "}));
        SSD_TRY(w.ln({"NOT EXISTS (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID"}));
        SSD_TRY(w.ln({" FROM ", D, " dd "}));
        SSD_TRY(w.ln({"WHERE EXISTS (", L2, " AND DELETED_AT= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"asec.", R, " = dd.ZEL_DELETES_ROW_ID AND "}));
        SSD_TRY(w.ln({"asec.ZEL_STATE_ID = dd.ZEL_STATE_ID ) ) "}));
        SSD_TRY(conditions(c, sb, "a"));
    }
    return closeAlias(c, sb, ") ");
}

// Select type 7: unchanged in S1, deleted in S2.
int nochangeDelete(Clause& c, SQLStringBuilder* sb) {
    // Has the same two arms as type 6, with correlated NOT EXISTS tests in place of NOT IN. The
    // test on S2 looks for a deletion in its own branch that no adds row of that branch follows.
    Writer w{c, sb};
    const bool s1 = c.sel->source_state_id != 0, sub = c.sel->source_sublineage != nullptr;
    SSD_TRY(selectHead(c, sb, "(SELECT ", u"b", "FROM "));
    SSD_TRY(w.ln({T, " b WHERE "}));
    if (s1) {
        SSD_TRY(w.ln({" NOT EXISTS "}));
        SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID "}));
        SSD_TRY(w.ln({"FROM ", D, " "}));
        SSD_TRY(w.ln({" WHERE ZEL_STATE_ID = 0 AND "}));
        SSD_TRY(w.ln({"b.", R, " = ZEL_DELETES_ROW_ID AND "}));
        SSD_TRY(w.ln({" EXISTS (", L1, " AND DELETED_AT= l.lineage_id)) AND "}));
        if (sub) {
            SSD_TRY(w.ln({" NOT EXISTS "}));
            SSD_TRY(w.ln({"(SELECT  DISTINCT ZEL_DELETES_ROW_ID "}));
            SSD_TRY(w.ln({"FROM ", D, " dd "}));
            SSD_TRY(w.ln({"WHERE dd.ZEL_STATE_ID = 0 AND "}));
            SSD_TRY(w.ln({"b.", R, " = dd.ZEL_DELETES_ROW_ID AND "}));
            SSD_TRY(w.ln({" EXISTS (", SUB, " AND dd.DELETED_AT= l.lineage_id)) AND "}));
        }
    }
    // An update also writes a deletes row, so finding a deletion in S2's branch isn't enough.
    // Example: row 7 is updated in state 8 and deleted in state 9. The deletion at 8 is answered
    // by the adds row of state 8, but the one at 9 has no adds row from 9 on, so the row counts as
    // deleted.
    SSD_TRY(w.ln({" EXISTS (SELECT ZEL_DELETES_ROW_ID FROM ", D, " dsec "}));
    SSD_TRY(w.ln({"WHERE b.", R, " = ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({"EXISTS (", RSUB, " AND DELETED_AT= l.lineage_id) AND "}));
    SSD_TRY(w.ln({"NOT EXISTS (SELECT ", R, ", ZEL_STATE_ID"}));
    SSD_TRY(w.ln({" FROM ", A, " asec "}));
    SSD_TRY(w.ln({" WHERE EXISTS (", RSUB, " AND ZEL_STATE_ID= l.lineage_id) AND "}));
    SSD_TRY(w.ln({"dsec.ZEL_DELETES_ROW_ID = asec.", R, " AND "}));
    // The comparison must include equality: an update puts its deletion and its new version in the
    // same state, and with "<" it would pass for a delete.
    SSD_TRY(w.ln({"dsec.DELETED_AT <= asec.ZEL_STATE_ID ) ) "}));
    SSD_TRY(conditions(c, sb, "b"));
    if (s1) {
        SSD_TRY(w.ln({" UNION ALL "}));
        SSD_TRY(selectHead(c, sb, "SELECT ", u"a", "FROM "));
        SSD_TRY(w.ln({A, " a "}));
        SSD_TRY(w.ln({" WHERE EXISTS (", L1, " AND a.ZEL_STATE_ID= l.lineage_id) AND "}));
        SSD_TRY(w.ln({" NOT EXISTS "}));
        SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
        SSD_TRY(w.ln({" FROM ", D, " d "}));
        SSD_TRY(w.ln({" WHERE EXISTS ( ", L1, " AND DELETED_AT= l.lineage_id) AND "}));
        SSD_TRY(
            w.ln({"a.", R, " = d.ZEL_DELETES_ROW_ID AND a.ZEL_STATE_ID = d.ZEL_STATE_ID) AND "}));
        if (sub) {
            // Looks at the row id without the version, so a row that S1's own branch changed in
            // some way is left out even though its newest version is live.
            SSD_TRY(w.ln({"NOT EXISTS "}));
            SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID "}));
            SSD_TRY(w.ln({"FROM ", D, " dd "}));
            SSD_TRY(w.ln({"WHERE a.", R, " = dd.ZEL_DELETES_ROW_ID AND "}));
            SSD_TRY(w.ln({" EXISTS (", SUB, " AND dd.DELETED_AT= l.lineage_id)) AND "}));
        }
        SSD_TRY(w.ln({" EXISTS (SELECT ZEL_DELETES_ROW_ID FROM ", D, " dsec "}));
        SSD_TRY(w.ln({"WHERE a.", R, " = dsec.ZEL_DELETES_ROW_ID AND "}));
        SSD_TRY(w.ln({"EXISTS ( ", RSUB, " AND DELETED_AT= l.lineage_id) AND "}));
        SSD_TRY(w.ln({" NOT EXISTS (SELECT ", R, ",ZEL_STATE_ID"}));
        SSD_TRY(w.ln({" FROM ", A, " asec "}));
        SSD_TRY(w.ln({" WHERE EXISTS (", RSUB, " AND ZEL_STATE_ID= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"dsec.ZEL_DELETES_ROW_ID = asec.", R, " AND "}));
        SSD_TRY(w.ln({"dsec.DELETED_AT <= asec.ZEL_STATE_ID ) ) "}));
        SSD_TRY(conditions(c, sb, "a"));
    }
    return closeAlias(c, sb, ")");
}

// The head that types 8, 9 and 10 share in spirit: S1's adds rows of its
// own branch. Select type 8: updated in S1, unchanged in S2.
int updateNochange(Clause& c, SQLStringBuilder* sb) {
    // Example: row 7 of the base table is updated in state 5 of S1 (lineage 3, 5), and S2 has
    // lineage 3, 8. The adds row (7, 5) is in S1's branch, the deletion at 5 marks it as an
    // update, and no deletes row names version 5. In S2 base row 7 is undeleted, so (7, 5) is
    // returned.
    Writer w{c, sb};
    const bool s2 = c.sel->diff_state_id != 0, rsub = c.sel->diff_sublineage != nullptr;
    SSD_TRY(selectHead(c, sb, "(SELECT  ", u"a", " FROM "));
    SSD_TRY(w.ln({A, " a "}));
    SSD_TRY(w.ln({"WHERE a.ZEL_STATE_ID IN (", SUB, ") AND "}));
    SSD_TRY(w.ln({" EXISTS (SELECT ZEL_DELETES_ROW_ID FROM ", D, " d "}));
    SSD_TRY(w.ln({"WHERE EXISTS (", L1, " AND d.DELETED_AT= l.lineage_id) AND "}));
    SSD_TRY(w.ln({" a.", R, " = d.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({"NOT EXISTS (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID"}));
    SSD_TRY(w.ln({" FROM ", D, " dd "}));
    SSD_TRY(w.ln({"WHERE EXISTS (", L1, " AND DELETED_AT= l.lineage_id) AND "}));
    SSD_TRY(w.ln({"a.", R, " = dd.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({"a.ZEL_STATE_ID = dd.ZEL_STATE_ID ) ) AND "}));
    // S2 may show its unchanged version from the base table or from the adds table, hence the OR.
    // The outer parenthesis keeps that OR from splitting the chain of ANDs before it and the
    // conditions after it. With a difference state of 0 only the base table is asked, and a row
    // with that id there is enough.
    SSD_TRY(w.ln({"(EXISTS (SELECT bsec.", R, " "}));
    SSD_TRY(w.ln({"FROM ", T, " bsec "}));
    SSD_TRY(w.ln({"WHERE a.", R, " = bsec.", R, " "}));
    if (s2) {
        SSD_TRY(w.ln({"AND NOT EXISTS "}));
        SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID"}));
        SSD_TRY(w.ln({" FROM ", D, " "}));
        SSD_TRY(w.ln({"WHERE EXISTS (", L2, " AND DELETED_AT= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"bsec.", R, " = ZEL_DELETES_ROW_ID) "}));
        if (rsub) {
            SSD_TRY(w.ln({"AND NOT EXISTS "}));
            SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID "}));
            SSD_TRY(w.ln({"FROM ", D, " dd "}));
            SSD_TRY(w.ln({"WHERE dd.ZEL_STATE_ID = 0 AND "}));
            SSD_TRY(w.ln({" EXISTS (", RSUB, " AND dd.DELETED_AT= l.lineage_id) "}));
            SSD_TRY(w.ln({" AND bsec.", R, " = dd.ZEL_DELETES_ROW_ID) "}));
        }
    }
    SSD_TRY(cat(sb, ") "));
    if (s2) {
        SSD_TRY(w.ln({" OR EXISTS ( "}));
        SSD_TRY(w.ln({"SELECT  asec.", R, " "}));
        SSD_TRY(w.ln({"FROM ", A, " asec "}));
        SSD_TRY(w.ln({"WHERE a.", R, " = asec.", R, " AND "}));
        SSD_TRY(w.ln({" EXISTS (", L2, " AND asec.ZEL_STATE_ID= l.lineage_id) AND "}));
        SSD_TRY(w.ln({" NOT EXISTS (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID"}));
        SSD_TRY(w.ln({" FROM ", D, " dd "}));
        SSD_TRY(w.ln({"WHERE EXISTS (", L2, " AND DELETED_AT= l.lineage_id) AND "}));
        SSD_TRY(w.ln({"asec.", R, "= dd.ZEL_DELETES_ROW_ID AND "}));
        SSD_TRY(w.ln({"asec.ZEL_STATE_ID= dd.ZEL_STATE_ID ) "}));
        // A version of S2's lineage may be live because S2's own branch wrote it. The deletion
        // that an update leaves in that branch rules such a row out, whichever version it names.
        if (rsub) {
            SSD_TRY(w.ln({"AND NOT EXISTS "}));
            SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID"}));
            SSD_TRY(w.ln({" FROM ", D, " dd "}));
            SSD_TRY(w.ln({" WHERE EXISTS (", RSUB, " AND dd.DELETED_AT= l.lineage_id) AND "}));
            SSD_TRY(w.ln({"asec.", R, "= dd.ZEL_DELETES_ROW_ID) "}));
        }
        SSD_TRY(cat(sb, ") "));
    }
    SSD_TRY(cat(sb, ") "));
    return tail(w, "a", ") ");
}

// Select type 9: updated in both states.
int updateUpdate(Clause& c, SQLStringBuilder* sb) {
    // Both halves ask the same of their own state: a live adds row in the branch and a deletion of
    // the row id in the full lineage. Example: row 7 updated in state 5 by S1 and in state 8 by S2
    // gives (7, 5) only, since the columns come from "a" and S2's version is just tested for.
    Writer w{c, sb};
    SSD_TRY(selectHead(c, sb, "( SELECT ", u"a", " FROM "));
    SSD_TRY(w.ln({A, " a "}));
    SSD_TRY(w.ln({"WHERE a.ZEL_STATE_ID IN (", SUB, ") AND "}));
    SSD_TRY(w.ln({"EXISTS (SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID FROM "}));
    SSD_TRY(w.ln({D, " d "}));
    SSD_TRY(w.ln({"WHERE d.DELETED_AT IN (", L1, ") AND "}));
    SSD_TRY(w.ln({" a.", R, " = d.ZEL_DELETES_ROW_ID) AND "}));
    SSD_TRY(w.ln({"NOT EXISTS "}));
    SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
    SSD_TRY(w.ln({"FROM ", D, " d "}));
    SSD_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ") AND "}));
    SSD_TRY(w.ln({"a.", R, " = d.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({" a.ZEL_STATE_ID = d.ZEL_STATE_ID) AND "}));
    SSD_TRY(w.ln({"EXISTS (SELECT asec.", R, " "}));
    // The comma join may pair one adds row with several deletions of the same row. That does no
    // harm inside EXISTS, but would multiply the rows if it moved to the outer FROM.
    SSD_TRY(w.ln({"FROM ", D, " dsec, "}));
    SSD_TRY(w.ln({A, " asec "}));
    SSD_TRY(w.ln({"WHERE a.", R, " = asec.", R, " AND "}));
    SSD_TRY(w.ln({"dsec.DELETED_AT IN (", L2, ") AND "}));
    SSD_TRY(w.ln({"asec.ZEL_STATE_ID IN (", RSUB, ") AND "}));
    SSD_TRY(w.ln({"asec.", R, " = dsec.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({"NOT EXISTS "}));
    SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
    SSD_TRY(w.ln({"FROM ", D, " d "}));
    SSD_TRY(w.ln({"WHERE d.DELETED_AT IN (", L2, ") AND "}));
    SSD_TRY(w.ln({"asec.", R, " = d.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({" asec.ZEL_STATE_ID = d.ZEL_STATE_ID))  "}));
    return tail(w, "a", ") ");
}

// Select type 10: updated in S1, deleted in S2.
int updateDelete(Clause& c, SQLStringBuilder* sb) {
    Writer w{c, sb};
    SSD_TRY(selectHead(c, sb, "(SELECT ", u"a", " FROM "));
    SSD_TRY(w.ln({A, " a "}));
    SSD_TRY(w.ln({"WHERE EXISTS "}));
    SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID "}));
    SSD_TRY(w.ln({"FROM ", D, " d "}));
    SSD_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ") AND "}));
    SSD_TRY(w.ln({" a.", R, " = d.ZEL_DELETES_ROW_ID) AND "}));
    SSD_TRY(w.ln({" a.ZEL_STATE_ID IN (", SUB, ") AND "}));
    SSD_TRY(w.ln({"NOT EXISTS "}));
    SSD_TRY(w.ln({"(SELECT ZEL_DELETES_ROW_ID,ZEL_STATE_ID "}));
    SSD_TRY(w.ln({"FROM ", D, " d "}));
    SSD_TRY(w.ln({"WHERE DELETED_AT IN (", L1, ") AND "}));
    SSD_TRY(w.ln({" a.", R, " = d.ZEL_DELETES_ROW_ID AND "}));
    SSD_TRY(w.ln({" a.ZEL_STATE_ID = d.ZEL_STATE_ID) AND "}));
    SSD_TRY(w.ln({"EXISTS (SELECT dsec.ZEL_DELETES_ROW_ID "}));
    SSD_TRY(w.ln({"FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT "}));
    SSD_TRY(w.ln({" FROM ", D, " "}));
    SSD_TRY(w.ln({" WHERE DELETED_AT IN (", RSUB, ")) dsec  "}));
    // The same test as the NOT EXISTS of type 7, written as an outer join: a deletion that finds
    // no adds row of the same or a later state comes out with a null asec. The null test has to
    // stay in the WHERE; inside the ON it would let answered deletions through as well.
    SSD_TRY(w.ln({"LEFT OUTER JOIN (SELECT ", R, ",ZEL_STATE_ID "}));
    SSD_TRY(w.ln({" FROM ", A, " "}));
    SSD_TRY(w.ln({" WHERE ZEL_STATE_ID IN (", RSUB, ")) asec "}));
    SSD_TRY(w.ln({"ON (dsec.ZEL_DELETES_ROW_ID = asec.", R, " AND "}));
    SSD_TRY(w.ln({"dsec.DELETED_AT <= asec.ZEL_STATE_ID ) "}));
    SSD_TRY(w.ln({"WHERE asec.ZEL_STATE_ID IS NULL "}));
    SSD_TRY(w.ln({" AND a.", R, " = dsec.ZEL_DELETES_ROW_ID) "}));
    return tail(w, "a", ") ");
}

} // namespace

// Select type 10 has no label of its own: a type outside 6 to 9 gets the updated-against-deleted
// filter and no error, so the caller must send only types 6 to 10 here.
int secondStateFilter(Clause& c, SQLStringBuilder* sb) {
    switch (c.sel->select_type) {
    case 6:
        return nochangeUpdate(c, sb);
    case 7:
        return nochangeDelete(c, sb);
    case 8:
        return updateNochange(c, sb);
    case 9:
        return updateUpdate(c, sb);
    default:
        return updateDelete(c, sb);
    }
}

} // namespace db2ss
