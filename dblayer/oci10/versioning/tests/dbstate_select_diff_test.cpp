// Difference and versioned edit filters: their texts (cases as data in the
// templates' own notation, "|" for a line end, with short stand-ins for the
// lineage texts and join predicates), the caller's buffer, and above all the
// filters run on the test cluster over a versioned table and a state tree,
// for pairs of states, each compared with a reference that replays the
// edits of the states' ancestors.

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SearchTestEnv.h"
#include "VersionedInstanceEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbregistry_io.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbsql_elements.h"
#include "dbstate_select.h"
#include "dbstate_select_diff.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelwire.h"

namespace {

using dbtest::S;
using dbtest::W;
using vertest::expandLines;
using vertest::PrettyEnv;
using vertest::replaceAll;
using vertest::StateRec;

// A join predicate of the connection set to a text (freed with the
// connection's join texts).
void setJoinText(DB_LineageJoin* join, const std::u16string& text) {
    // Replaces the predicate of an earlier call, so a test can set the same join more than once.
    // The builder and its character buffer are two separate allocations, both from the C heap, and
    // the buffer has to go first because it is reached through the builder.
    if (join->text != nullptr) {
        std::free(join->text->text);
        std::free(join->text);
    }
    // The zeroed allocation leaves every other member of the builder at zero; this helper fills in
    // only the text pointer.
    join->text = static_cast<SQLStringBuilder*>(std::calloc(1, sizeof(SQLStringBuilder)));
    // One unit more than the text has: the copy below brings over the characters without a
    // terminator, and the zeroed last unit ends the string.
    join->text->text = static_cast<WCHAR*>(std::calloc(text.size() + 1, sizeof(WCHAR)));
    std::memcpy(join->text->text, text.data(), text.size() * sizeof(WCHAR));
}

// A selection of one table and its entry.
struct DiffSelection : vertest::TableSelect {
    // Owns the characters that the selection's five lineage pointers refer to. The object must
    // stay where it is after setTexts: a short text such as "L" usually sits inside the string
    // object itself, so a copy of the selection would still point into the original.
    std::u16string texts[5]; // source, diff, source sub-, diff sub-, past sub-lineage
    DiffSelection(int type, const std::u16string& table_name, int32_t registration)
        : TableSelect(type, table_name, registration) {}
    // A text, or none for a null pointer.
    void setTexts(const std::u16string* const source, const std::u16string* const diff,
                  const std::u16string* const ssub, const std::u16string* const dsub,
                  const std::u16string* const past) {
        const std::u16string* in[5] = {source, diff, ssub, dsub, past};
        // The same order as the parameters and as texts, so that one index names one lineage in
        // all three arrays. A lineage added later needs a place in each of them.
        WCHAR** out[5] = {&sel.source_lineage, &sel.diff_lineage, &sel.source_sublineage,
                          &sel.diff_sublineage, &sel.past_sublineage};
        for (int i = 0; i < 5; ++i) {
            // No text is a null pointer, which is different from an empty text: it tells the
            // filter builder that the state has no sub-lineage of that kind.
            if (in[i] == nullptr) {
                *out[i] = nullptr;
                continue;
            }
            // The text is copied before its address is taken. The pointer holds until the next
            // setTexts on this object assigns the string again.
            texts[i] = *in[i];
            *out[i] = texts[i].data();
        }
    }
};

// A connection record that runs no SQL, with the instance owner BOB.
struct NoSqlConn {
    // Created with value initialization, so the plain pointers in the record start out null.
    // setJoinText depends on this when it asks whether there is an old text to free.
    std::unique_ptr<_DB_ConnectionRecord> rec = std::make_unique<_DB_ConnectionRecord>();
    NoSqlConn() {
        ZES_wstrcpy(rec->instance_owner, u"BOB");
        ZES_wstrcpy(rec->session_user, u"BOB");
    }
    // The body of the destructor runs before the member rec is destroyed, so the record still
    // exists while its select texts are released.
    ~NoSqlConn() { db_state_select_release(rec.get()); }
    _DB_ConnectionRecord* get() { return rec.get(); }
};

// Answers the registration look-up for whatever table is asked. The id 7 agrees with the
// selections of the text tests and with the table names A7 and D7 in their expected texts. The
// cluster test installs it too, although its table is registered as 951, so there the id given
// here differs from the selection's.
int stateSelectDiffTestRegistrationWithoutLayer(void*, const WCHAR*, ZE_REGINFO* reg) {
    reg->id = 7;
    reg->flags = 0x8;
    return 0;
}
// Leaves the registration untouched and returns an error that must come back unchanged from
// db_make_state_select_clause.
int stateSelectDiffTestRegistrationFails(void*, const WCHAR*, ZE_REGINFO*) {
    return -220;
}

// ---- Texts -------------------------------------------------------------------------

struct TextCase {
    const char* what;
    // The filter's number as the selection carries it: 6 to 15 are the differences and versioned
    // edits, and 17 is the filter that finds nothing.
    int type;
    // State 0 is the base state, which has no edits of its own. As the source of NOCHANGE_UPDATE
    // it removes the second branch; as the difference state of UPDATE_NOCHANGE it gives a single
    // SELECT DISTINCT in place of the UNION.
    int64_t source_state;
    int64_t diff_state;
    bool source_sub; // {SS} present
    bool diff_sub;   // {DS} present
    bool log_file;   // a log file of the table's registration (else of another)
    // The whole text, compared character for character. Besides "|", it holds {LFQ}, {LFW a} and
    // {LFW b}, which the test replaces with the log file's subquery and its conditions. Several
    // texts outer-join deletes (dsec) to adds (asec) on DELETED_AT <= ZEL_STATE_ID and keep the
    // unmatched ones: a delete at 5 with an add at 7 drops out, while a delete at 7 with an add at
    // 5 stays, since nothing brought the row back.
    const char* expected;
};

// The lineage texts stand in as L, DL, SS, DS, PS; the joins as SRCJ, DIFJ,
// SSJ, DSJ, PSJ (each ending with its own line end).
const TextCase kTextCases[] = {
    {"NOCHANGE_UPDATE from the base state: the first branch only", 6, 0, 5, false, true, false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | /* VelZEL DIFF_NOCHANGE_UPDATE */ |"
     "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID| FROM BOB.D7| WHERE DELETED_AT IN (DL)) dsec, |"
     "BOB.A7 asec, |BOB.ROADS b |WHERE  b.OBJECTID = asec.OBJECTID AND |"
     "asec.ZEL_STATE_ID IN (DS) AND |asec.OBJECTID = dsec.ZEL_DELETES_ROW_ID AND |"
     "(asec.OBJECTID,asec.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (DL)) |) V__7|"},
    {"NOCHANGE_UPDATE with a source sub-lineage: the source's adds rows whose id it deleted "
     "are left out whatever version it deleted",
     6, 4, 5, true, true, false,
     "(SELECT b.OBJECTID,b.VAL,0 ZEL_STATE_ID | /* VelZEL DIFF_NOCHANGE_UPDATE */ |"
     "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID| FROM BOB.D7| WHERE DELETED_AT IN (DL)) dsec, |"
     "BOB.A7 asec, |BOB.ROADS b |WHERE b.OBJECTID NOT IN |"
     "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID |FROM BOB.D7 |WHERE ZEL_STATE_ID = 0 AND |"
     "DELETED_AT IN (L)) AND |b.OBJECTID NOT IN |"
     "(SELECT /*+ HASH_AJ */ DISTINCT ZEL_DELETES_ROW_ID |FROM BOB.D7 dd |"
     "WHERE dd.ZEL_STATE_ID = 0 AND |dd.DELETED_AT IN (SS)) AND |"
     " b.OBJECTID = asec.OBJECTID AND |"
     "asec.ZEL_STATE_ID IN (DS) AND |asec.OBJECTID = dsec.ZEL_DELETES_ROW_ID AND |"
     "(asec.OBJECTID,asec.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (DL)) | UNION ALL |SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID |"
     "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID |FROM BOB.D7| WHERE DELETED_AT IN (DL)) dsec, |"
     "BOB.A7 asec, |BOB.A7 a |WHERE a.ZEL_STATE_ID IN (L) AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID NOT IN |"
     "(SELECT /*+ HASH_AJ */ DISTINCT ZEL_DELETES_ROW_ID |FROM BOB.D7 dd |WHERE |"
     "dd.DELETED_AT IN (SS)) AND |"
     " a.OBJECTID = asec.OBJECTID AND |"
     "asec.ZEL_STATE_ID IN (DS) AND |asec.OBJECTID = dsec.ZEL_DELETES_ROW_ID AND |"
     "(asec.OBJECTID,asec.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (DL)) |) V__7|"},
    {"NOCHANGE_DELETE with a source sub-lineage and the table's log file", 7, 4, 5, true, true,
     true,
     "(SELECT |b.OBJECTID,b.VAL,0 ZEL_STATE_ID | /* VelZEL DIFF_NOCHANGE_DELETE */ |"
     "FROM {LFQ}(SELECT /*+ USE_HASH(D7) */  DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT | FROM BOB.D7 |"
     " WHERE DELETED_AT IN (DS)) dsec, |(SELECT a.OBJECTID,a.ZEL_STATE_ID |"
     " FROM BOB.state_lineages SL,BOB.A7 a | WHERE ZEL_STATE_ID = SL.lineage_id AND DIFJ|) asec, |"
     "BOB.ROADS b |WHERE b.OBJECTID NOT IN |(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID |"
     "FROM BOB.D7 |WHERE |LF.zel_row_id = zel_deletes_row_id AND |DELETED_AT IN (L)) AND |"
     "b.OBJECTID NOT IN |(SELECT /*+ HASH_AJ */ DISTINCT ZEL_DELETES_ROW_ID |FROM BOB.D7 |"
     "WHERE DELETED_AT IN (SS)) AND |{LFW b}b.OBJECTID = dsec.ZEL_DELETES_ROW_ID AND |"
     "dsec.ZEL_DELETES_ROW_ID = asec.OBJECTID(+) AND |"
     "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND |asec.ZEL_STATE_ID IS NULL |"
     " UNION ALL |SELECT |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |"
     "FROM {LFQ}BOB.state_lineages SL,BOB.A7 a,|"
     "(SELECT /*+ USE_HASH(D7) */  DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT| FROM BOB.D7 |"
     " WHERE DELETED_AT IN (DS)) dsec, |(SELECT OBJECTID,ZEL_STATE_ID|"
     " FROM BOB.state_lineages SL,BOB.A7| WHERE ZEL_STATE_ID = SL.lineage_id AND DSJ|) asec |"
     "WHERE a.ZEL_STATE_ID = SL.lineage_id AND SRCJ| AND |(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7| WHERE |"
     "LF.zel_row_id = zel_deletes_row_id AND |DELETED_AT IN (L)) AND |a.OBJECTID NOT IN |"
     "(SELECT /*+ HASH_AJ */  DISTINCT ZEL_DELETES_ROW_ID |FROM BOB.D7| WHERE DELETED_AT IN "
     "(SS)) AND |{LFW a}a.OBJECTID = dsec.ZEL_DELETES_ROW_ID AND |"
     "dsec.ZEL_DELETES_ROW_ID = asec.OBJECTID(+) AND |"
     "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND |asec.ZEL_STATE_ID IS NULL |) V__7|"},
    {"UPDATE_NOCHANGE against the base state: DISTINCT and no UNION", 8, 4, 0, true, false, false,
     "(SELECT |DISTINCT |a.OBJECTID,a.VAL,a.ZEL_STATE_ID | /* VelZEL DIFF_UPDATE_NOCHANGE */ |"
     "FROM | BOB.ROADS b,|(SELECT ZEL_DELETES_ROW_ID |FROM BOB.D7 |WHERE DELETED_AT IN (L)) d, |"
     "BOB.A7 a |WHERE a.ZEL_STATE_ID IN (SS) AND |a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID = b.OBJECTID |) V__7|"},
    {"UPDATE_NOCHANGE against a state with its own sub-lineage: the UNION branch", 8, 4, 5, true,
     true, false,
     "(SELECT |a.OBJECTID,a.VAL,a.ZEL_STATE_ID | /* VelZEL DIFF_UPDATE_NOCHANGE */ |"
     "FROM | BOB.ROADS b,|(SELECT ZEL_DELETES_ROW_ID |FROM BOB.D7 |WHERE DELETED_AT IN (L)) d, |"
     "BOB.A7 a |WHERE a.ZEL_STATE_ID IN (SS) AND |a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID = b.OBJECTID | AND b.OBJECTID NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID |FROM BOB.D7 |WHERE |DELETED_AT IN (DL)) |"
     " UNION |SELECT |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |FROM BOB.A7 asec,|"
     "(SELECT ZEL_DELETES_ROW_ID |FROM BOB.D7 |WHERE DELETED_AT IN (L)) d, |"
     "BOB.A7 a |WHERE a.ZEL_STATE_ID IN (SS) AND |a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID = asec.OBJECTID AND |asec.ZEL_STATE_ID IN (DL) AND |"
     "(asec.OBJECTID,asec.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (DL)) |AND asec.OBJECTID NOT IN |(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID |"
     "FROM BOB.D7 |WHERE DELETED_AT IN (DS)) |) V__7|"},
    {"UPDATE_UPDATE", 9, 4, 5, true, true, false,
     "(SELECT |a.OBJECTID,a.VAL,a.ZEL_STATE_ID | /* VelZEL DIFF_UPDATE_UPDATE */ | FROM |"
     "(SELECT /*+ USE_HASH(D7) */  DISTINCT ZEL_DELETES_ROW_ID |FROM BOB.D7|"
     " WHERE DELETED_AT IN (L)) d,|(SELECT /*+ USE_HASH(D7) */  DISTINCT ZEL_DELETES_ROW_ID|"
     " FROM BOB.D7 |WHERE DELETED_AT IN (DL)) dsec,|BOB.A7 a, |BOB.A7 asec |"
     "WHERE a.ZEL_STATE_ID IN (SS) AND |a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID = asec.OBJECTID AND |asec.ZEL_STATE_ID IN (DS) AND |"
     "asec.OBJECTID = dsec.ZEL_DELETES_ROW_ID AND |(asec.OBJECTID,asec.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (DL))|) V__7|"},
    {"UPDATE_DELETE", 10, 4, 5, true, true, false,
     "(SELECT  /*+ LEADING USE_NL(SL,d) INDEX(SL LINEAGES_PK) */ |"
     "a.OBJECTID,a.VAL,a.ZEL_STATE_ID | /* VelZEL DIFF_UPDATE_DELETE */ |"
     "FROM  BOB.A7 a,BOB.state_lineages SL, |"
     "(SELECT  /*+ LEADING USE_NL(SL,d) INDEX(SL LINEAGES_PK) */  DISTINCT ZEL_DELETES_ROW_ID|"
     " FROM BOB.D7 |WHERE DELETED_AT IN (L)) d |WHERE a.ZEL_STATE_ID = SL.lineage_id AND SSJ| AND |"
     " a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID IN (SELECT dsec.ZEL_DELETES_ROW_ID |"
     "FROM (SELECT  /*+ LEADING USE_NL(SL,d) INDEX(SL LINEAGES_PK) */  DISTINCT "
     "ZEL_DELETES_ROW_ID,DELETED_AT | FROM BOB.D7 | WHERE DELETED_AT IN (DS)) dsec, |"
     "(SELECT a2.OBJECTID,a2.ZEL_STATE_ID | FROM BOB.A7 a2, BOB.state_lineages SL |"
     " WHERE a2.ZEL_STATE_ID = SL.lineage_id AND DSJ|) asec |"
     "WHERE dsec.ZEL_DELETES_ROW_ID = asec.OBJECTID(+) AND |"
     "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND |asec.ZEL_STATE_ID IS NULL) |) V__7|"},
    {"INSERT_RESTORE with a difference sub-lineage", 15, 4, 5, true, true, false,
     "(SELECT /*+ USE_NL(a asec) USE_HASH(dsec) */ |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |"
     " /* VelZEL DIFF_INSERT_RESTORE */ |FROM BOB.A7 a,BOB.state_lineages SL, |BOB.A7 asec, |"
     "(SELECT /*+ USE_NL(D7) */  ZEL_DELETES_ROW_ID,DELETED_AT| FROM BOB.D7 |"
     "WHERE DELETED_AT IN (SS)) dsec |WHERE a.ZEL_STATE_ID = SL.lineage_id AND SRCJ| AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID |"
     "FROM BOB.D7 |WHERE |DELETED_AT IN (L)) AND |a.OBJECTID NOT IN |"
     "(SELECT /*+ HASH_AJ INDEX_DESC(SL LINEAGES_PK) */  DISTINCT OBJECTID |"
     "FROM BOB.state_lineages SL,BOB.A7 |WHERE ZEL_STATE_ID = SL.lineage_id AND DSJ|) AND |"
     "a.OBJECTID = asec.OBJECTID AND |asec.ZEL_STATE_ID IN (SS) AND |"
     "asec.OBJECTID = dsec.ZEL_DELETES_ROW_ID(+) AND |"
     "asec.ZEL_STATE_ID >= dsec.DELETED_AT(+) AND |dsec.DELETED_AT IS NULL |) V__7|"},
    {"VERSION INSERT without a difference sub-lineage", 11, 4, 2, true, false, false,
     "(SELECT /*+ USE_NL(a asec) USE_HASH(dsec) */ |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |"
     " /* VelZEL VERSION INSERT */ |FROM BOB.A7 a,BOB.state_lineages SL, |BOB.A7 asec, |"
     "(SELECT /*+ USE_NL(D7) */  ZEL_DELETES_ROW_ID,DELETED_AT| FROM BOB.D7 |"
     "WHERE DELETED_AT IN (L)) dsec |WHERE a.ZEL_STATE_ID = SL.lineage_id AND SRCJ| AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |(SELECT /*+ HASH_AJ */ ZEL_DELETES_ROW_ID,ZEL_STATE_ID |"
     "FROM BOB.D7 |WHERE |DELETED_AT IN (L)) AND |"
     "a.OBJECTID = asec.OBJECTID AND |asec.ZEL_STATE_ID IN (SS) AND |"
     "asec.OBJECTID = dsec.ZEL_DELETES_ROW_ID(+) AND |"
     "asec.ZEL_STATE_ID >= dsec.DELETED_AT(+) AND |dsec.DELETED_AT IS NULL |) V__7|"},
    {"UPDATE", 12, 4, 5, true, true, false,
     "(SELECT  /*+ LEADING USE_NL(SL,d) */ |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |"
     " /* VelZEL DIFF_UPDATE */ |FROM  BOB.A7 a,BOB.state_lineages SL, |"
     "(SELECT  /*+ LEADING USE_NL(SL,d) */  DISTINCT ZEL_DELETES_ROW_ID| FROM BOB.D7 |"
     "WHERE DELETED_AT IN (SS)) d |WHERE a.ZEL_STATE_ID = SL.lineage_id AND SSJ| AND |"
     " a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (SS))|) V__7|"},
    {"DELETE with the table's log file", 13, 4, 5, true, true, true,
     "(SELECT |b.OBJECTID,b.VAL,0 ZEL_STATE_ID | /* VelZEL DIFF_DELETE */ |FROM {LFQ}BOB.ROADS b |"
     "WHERE (b.OBJECTID,0) IN |(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID |"
     "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID | FROM BOB.D7 |"
     "WHERE DELETED_AT IN (SS)) dsec,|(SELECT a2.OBJECTID,a2.ZEL_STATE_ID |"
     " FROM BOB.A7 a2, BOB.state_lineages SL | WHERE a2.ZEL_STATE_ID = SL.lineage_id AND SSJ|) "
     "asec |WHERE |{LFW b} dsec.ZEL_DELETES_ROW_ID = asec.OBJECTID(+) AND |"
     "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND |asec.ZEL_STATE_ID IS NULL) | UNION ALL |"
     "SELECT |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |FROM {LFQ}BOB.A7 a |"
     "WHERE (a.OBJECTID,a.ZEL_STATE_ID) IN |(SELECT dsec.ZEL_DELETES_ROW_ID,dsec.ZEL_STATE_ID |"
     "FROM (SELECT DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT,ZEL_STATE_ID | FROM BOB.D7 |"
     "WHERE DELETED_AT IN (SS)) dsec,|(SELECT OBJECTID,ZEL_STATE_ID |FROM BOB.A7 |"
     "WHERE ZEL_STATE_ID IN (SS)) asec |WHERE |{LFW a} dsec.ZEL_DELETES_ROW_ID = asec.OBJECTID(+) "
     "AND |dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND |asec.ZEL_STATE_ID IS NULL) |) V__7|"},
    {"RESTORE", 14, 4, 5, true, true, false,
     "(SELECT  /*+ ALL_ROWS USE_HASH(a) */ |a.OBJECTID,a.VAL,a.ZEL_STATE_ID |"
     " /* VelZEL DIFF_RESTORE */ |FROM  BOB.A7 a,BOB.state_lineages SL, |"
     "(SELECT  DISTINCT ZEL_DELETES_ROW_ID| FROM BOB.D7 |WHERE DELETED_AT IN (L)) d, |"
     "(SELECT  /*+ NO_MERGE(ASEC) NO_MERGE(DSEC) USE_HASH(ASEC) */ dsec.ZEL_DELETES_ROW_ID |"
     "FROM (SELECT  /*+ LEADING USE_HASH(SL) */ a2.OBJECTID,a2.ZEL_STATE_ID |"
     " FROM BOB.state_lineages SL,BOB.A7 a2 | WHERE a2.ZEL_STATE_ID = SL.lineage_id AND PSJ|) "
     "asec, |(SELECT  DISTINCT ZEL_DELETES_ROW_ID,DELETED_AT | FROM BOB.D7 |"
     " WHERE DELETED_AT IN (PS)) dsec |WHERE dsec.ZEL_DELETES_ROW_ID = asec.OBJECTID(+) AND |"
     "dsec.DELETED_AT <= asec.ZEL_STATE_ID(+) AND |asec.ZEL_STATE_ID IS NULL) sec_view |"
     "WHERE a.ZEL_STATE_ID = SL.lineage_id AND SSJ| AND | a.OBJECTID = d.ZEL_DELETES_ROW_ID AND |"
     "(a.OBJECTID,a.ZEL_STATE_ID) NOT IN |"
     "(SELECT /*+ HASH_AJ */  ZEL_DELETES_ROW_ID,ZEL_STATE_ID |FROM BOB.D7 |WHERE |"
     "DELETED_AT IN (L)) AND |a.OBJECTID = sec_view.ZEL_DELETES_ROW_ID |) V__7|"},
    {"RETURNS_NO_ROWS", 17, 4, 5, false, false, false,
     "(SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | /* VelZEL DIFF_RETURNS_NO_ROWS */ |"
     "FROM BOB.A7 a |WHERE 1 = 2 |) V__7|"},
    {"RETURNS_NO_ROWS with the table's log file", 17, 4, 5, false, false, true,
     "(SELECT a.OBJECTID,a.VAL,a.ZEL_STATE_ID | /* VelZEL DIFF_RETURNS_NO_ROWS */ |"
     "FROM {LFQ}BOB.A7 a |WHERE {LFW a}1 = 2 |) V__7|"},
};

// Goes at the head of a FROM list, hence the comma at its end. DISTINCT keeps an id that is logged
// twice from doubling the rows joined to LF. The log file's data id is a bind variable, so the
// text is the same for every log file in the same table.
const char* const kLogFileQuery =
    " (SELECT /*+ USE_HASH (ZEL_LOGFILE_DATA) */ DISTINCT zel_row_id |FROM BOB.ZEL_logfile_data |"
    " WHERE BOB.ZEL_logfile_data.logfile_data_id = :lf_data_id |) LF,|";

} // namespace

// Builds every case twice, with pretty SQL off and on, each time on a fresh connection record, so
// neither join texts nor the pending flag of the log file carry over from one case to the next.
TEST(DiffFilters, TextsFollowTheTemplatesWithAndWithoutPrettySql) {
    for (const TextCase& tc : kTextCases) {
        for (bool pretty : {false, true}) {
            SCOPED_TRACE(std::string(tc.what) + (pretty ? ", pretty" : ""));
            PrettyEnv env(pretty);
            NoSqlConn conn;
            // The slot has a general function type, and the cast switches off the compiler's check
            // of the arguments. The callback's signature therefore has to match what the layer
            // calls it with.
            conn.get()->server_link.CB_registration_get_by_name =
                reinterpret_cast<DB_ServerCallback>(stateSelectDiffTestRegistrationWithoutLayer);
            const std::u16string L = u"L", DL = u"DL", SS = u"SS", DS = u"DS", PS = u"PS";
            DiffSelection s(tc.type, u"BOB.ROADS", 7);
            s.sel.source_state_id = tc.source_state;
            s.sel.diff_state_id = tc.diff_state;
            // L, DL and PS are given in every case, and only the sub-lineages vary. Among the
            // expected texts PS appears in RESTORE alone.
            s.setTexts(&L, &DL, tc.source_sub ? &SS : nullptr, tc.diff_sub ? &DS : nullptr, &PS);
            // All five joins are set for every case, each with a different text, so a filter that
            // takes the wrong one shows up in the comparison. NOCHANGE_DELETE, for example, uses
            // DIFJ in its first branch and DSJ in its second.
            setJoinText(&conn.get()->source_lineage_join, expandLines("SRCJ|", pretty));
            setJoinText(&conn.get()->diff_lineage_join, expandLines("DIFJ|", pretty));
            setJoinText(&conn.get()->source_sublineage_join, expandLines("SSJ|", pretty));
            setJoinText(&conn.get()->diff_sublineage_join, expandLines("DSJ|", pretty));
            setJoinText(&conn.get()->past_sublineage_join, expandLines("PSJ|", pretty));
            _ZE_LogFile log{};
            ZES_loginfo_initialize(&log);
            // The selection carries a log file in every case, but it counts only if its
            // registration is the table's own, 7. With 8 the text must have no LF parts and no
            // bind may be pending.
            log.registration_id = tc.log_file ? 7 : 8;
            // The number 42 appears in no expected text, because the filter names the bind
            // :lf_data_id and leaves the value to the connection.
            log.logfile_data_id = 42;
            ZES_wstrcpy(log.registration.rowid_column, u"OBJECTID");
            s.sel.log_file = &log;
            WCHAR* text = nullptr;
            // A size of 0 together with a null text pointer asks the function to allocate the text
            // itself; the caller then releases it with free.
            const int rc =
                db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                            u"BOB", 0, 0, &text, 0, nullptr);
            // Copied and freed before the first assertion, because a failing ASSERT returns from
            // the test at once and would leave the text behind.
            const std::u16string got = S(text);
            std::free(text);
            ASSERT_EQ(rc, 0);
            // The markers are replaced before expandLines runs, since the log file's subquery and
            // conditions contain "|" of their own that must follow the same pretty setting.
            std::string expected = replaceAll(tc.expected, "{LFQ}", kLogFileQuery);
            expected = replaceAll(expected, "{LFW b}", " LF.zel_row_id = b.OBJECTID AND |");
            expected = replaceAll(expected, "{LFW a}", " LF.zel_row_id = a.OBJECTID AND |");
            EXPECT_EQ(got, expandLines(expected, pretty));
            // The flag tells whoever executes the statement that :lf_data_id still needs a value,
            // so it has to be set exactly when the text contains that bind.
            EXPECT_EQ(conn.get()->lf_data_bind_pending, tc.log_file ? 1 : 0);
        }
    }
}

// Covers what the callers rely on when a filter cannot be built or does not fit: the error codes,
// the state of the output pointer, and the agreement between the size function and the text
// itself.
TEST(DiffFilters, MissingTextsBufferTooSmallAndRegistrationFailures) {
    PrettyEnv env(false);
    NoSqlConn conn;
    conn.get()->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(stateSelectDiffTestRegistrationWithoutLayer);
    const std::u16string L = u"L", DL = u"DL", SS = u"SS", DS = u"DS", PS = u"PS";
    // Without the lineage texts and joins a filter needs: -66, nothing written.
    for (int type : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        // Type 17 is not in this list because its text uses no lineage and so lacks nothing here.
        DiffSelection s(type, u"BOB.ROADS", 7);
        s.sel.source_state_id = 4;
        s.sel.diff_state_id = 5;
        // The full lineages are there but both sub-lineages and the past one are missing. No join
        // has been set on this connection yet either, so this loop has to stay ahead of the
        // setJoinText calls below.
        s.setTexts(&L, &DL, nullptr, nullptr, nullptr);
        WCHAR* text = nullptr;
        EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                              u"BOB", 0, 0, &text, 0, nullptr),
                  -66)
            << type;
        // Both outcomes are accepted, no allocation or an allocated empty string, and free takes
        // either.
        EXPECT_TRUE(text == nullptr || text[0] == 0) << type;
        std::free(text);
    }
    // No line end after the predicates here: the texts are only compared with each other and
    // measured, not matched against the templates.
    setJoinText(&conn.get()->source_lineage_join, u"SRCJ");
    setJoinText(&conn.get()->diff_lineage_join, u"DIFJ");
    setJoinText(&conn.get()->source_sublineage_join, u"SSJ");
    setJoinText(&conn.get()->diff_sublineage_join, u"DSJ");
    setJoinText(&conn.get()->past_sublineage_join, u"PSJ");
    // Every type: exactly the text and its terminator fit in the caller's
    // buffer; one character less is -250.
    for (int type : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17}) {
        DiffSelection s(type, u"BOB.ROADS", 7);
        // Neither state is the base state, so the filters with two branches write both of them and
        // are measured at their full length.
        s.sel.source_state_id = 4;
        s.sel.diff_state_id = 5;
        s.setTexts(&L, &DL, &SS, &DS, &PS);
        // The first call lets the function allocate, which gives the reference text and its length
        // for the calls with a buffer of fixed size.
        WCHAR* grown = nullptr;
        ASSERT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                              u"BOB", 0, 0, &grown, 0, nullptr),
                  0)
            << type;
        const std::u16string text = S(grown);
        std::free(grown);
        // Filled with a character other than zero, so that the terminator found by the comparison
        // below must have been written by the call.
        std::vector<WCHAR> buffer(text.size() + 1, u'x');
        WCHAR* p = buffer.data();
        EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                              u"BOB", 0, static_cast<int32_t>(buffer.size()), &p, 0,
                                              nullptr),
                  0)
            << type;
        EXPECT_EQ(S(buffer.data()), text) << type;
        // The size counts characters, terminator included. Passing text.size() leaves room for the
        // text but not for its end, while the real buffer is still one character larger than the
        // function is told.
        EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                              u"BOB", 0, static_cast<int32_t>(text.size()), &p, 0,
                                              nullptr),
                  -250)
            << type;
        // The size function must count the terminator as well, since a caller allocates exactly
        // that many characters and passes the same number on.
        EXPECT_EQ(
            db_sizeof_state_select_clause(conn.get(), &s.sel, nullptr, u"BOB.ROADS", u"BOB", 0),
            static_cast<int>(text.size()) + 1)
            << type;
    }
    // UPDATE_NOCHANGE: the registration look-up's failure comes before any text.
    DiffSelection s(8, u"BOB.ROADS", 7);
    s.sel.source_state_id = 4;
    s.sel.diff_state_id = 5;
    s.setTexts(&L, &DL, &SS, &DS, &PS);
    // Replaced only now, because the loops above need a look-up that succeeds. All lineages and
    // joins are in place at this point, so the failing look-up is the only reason left for an
    // error.
    conn.get()->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(stateSelectDiffTestRegistrationFails);
    WCHAR* text = nullptr;
    EXPECT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                          u"BOB", 0, 0, &text, 0, nullptr),
              -220);
    EXPECT_TRUE(text == nullptr || text[0] == 0);
    std::free(text);
}

// ---- The filters on the cluster --------------------------------------------------

namespace {

using vertest::ancestorsOf;
using vertest::Edit;
using vertest::kDelete;
using vertest::kInsert;
using vertest::kTree;
using vertest::kUpdate;
using vertest::Row;
using vertest::TreeState;

// Base rows 1..9; a version's value is row * 100 + the state that wrote it.
// States 2, 4 and 7 and states 3 and 5 are two branches from 1.
const Edit kRowEdits[] = {
    // The common ancestor of the branches.
    {1, kUpdate, 1},
    {1, kUpdate, 2},
    {1, kInsert, 10},
    {1, kDelete, 8},
    {1, kUpdate, 9},
    // One branch: updates again what 1 updated, deletes what 1 added,
    // updates a base row, re-adds the base row 1 deleted, adds a row.
    {2, kUpdate, 1},
    {2, kDelete, 10},
    {2, kUpdate, 3},
    {2, kInsert, 8},
    {2, kInsert, 11},
    {4, kUpdate, 6},
    {4, kUpdate, 2},
    {4, kDelete, 11},
    {4, kUpdate, 8},
    {4, kUpdate, 9},
    {4, kInsert, 15},
    {7, kDelete, 6},
    {7, kInsert, 14},
    {7, kUpdate, 1},
    // The other branch.
    {3, kUpdate, 1},
    {3, kDelete, 2},
    {3, kUpdate, 4},
    {3, kDelete, 5},
    {3, kUpdate, 3},
    {3, kInsert, 12},
    {5, kUpdate, 7},
    {5, kDelete, 3},
    {5, kDelete, 12},
    {5, kUpdate, 4},
    // A branch from the base.
    {6, kUpdate, 6},
    {6, kDelete, 5},
    {6, kInsert, 13},
};
// The inserts of 10 to 15 are therefore new rows, while the insert of 8 in state 2 brings back a
// base row that state 1 deleted, which is what the restore filters look for.
const int32_t kBaseRows = 9;

// The rows each state sees after the edits of its ancestors.
struct Replay : vertest::ReplayModel {
    // For example, state 4 is reached through 1 and 2. Row 1 becomes 101 and then 102, row 2
    // becomes 201 and then 204, row 3 is 302 and row 6 is 604. Row 8 is deleted, added again as
    // 802 and updated to 804; row 9 ends as 904. Rows 10 and 11 come and go, and 15 arrives as
    // 1504.
    Replay() : ReplayModel(kBaseRows, kRowEdits) {}
};

using vertest::lineageOf;
// Gives -1 for a state that the tree does not contain.
int64_t nameOf(int64_t id) {
    for (const TreeState& t : kTree)
        if (t.id == id)
            return t.lineage_name;
    return -1;
}

// The registration number 951 is repeated in the cluster test's selections, lineage texts and log
// file, and all of them must agree with the one the table is made with.
void makeTables(insttest::Layer& c, const Replay& m) {
    vertest::makeVersionedTable(c, m, "BOB", "SEL_ROADS", 951, "BOB");
}

using Pair = vertest::StatePair;

// Whether the server would run the type for the pair, or lower it to 17.
bool runsAsIs(int type, const Pair& p) {
    // A side is empty when its state has nothing beyond the common ancestor. For source 2 and
    // difference 4 the source is itself an ancestor, so only 6 and 7 run. For 4 and 2 it is the
    // other way round, and 6, 7, 9 and 10 are lowered. The test has to decide this itself, because
    // the builder answers -66 when a text it needs is missing.
    const bool ss = !p.SS.empty(), ds = !p.DS.empty();
    switch (type) {
    case 6:
    case 7:
        return ds;
    case 8:
        return ss;
    case 9:
    case 10:
        return ss && ds;
    default:
        // Types 11 to 15 describe edits made on the source's side, so an empty difference side
        // does not stop them.
        return ss;
    }
}

} // namespace

// Every pair of states is run with pretty SQL off and on, with literals and binds, for ten types,
// with and without a log file: 12 * 2 * 2 * 10 * 2 = 960 filters. Each is executed, and its rows
// are compared with those the replay model computes without SQL.
TEST(DiffFilters, EveryTypeReturnsTheRowsOfTheReplayedDifference) {
    ORA_NEED_PG();
    // Set before connectAs, so that the connection's session already comes from this factory.
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    vertest::emptySchema();
    insttest::Layer c;
    ASSERT_TRUE(insttest::connectAs(c, "bob"));
    // The connection's end, however the test ends.
    struct Done {
        // Declared after the connection, so it is destroyed first and the reference is still good
        // in its destructor. A failed ASSERT returns from the test and passes through here as
        // well.
        insttest::Layer& c;
        ~Done() {
            c.get()->server_link.CB_registration_get_by_name = nullptr;
            db_transaction_commit(c.get());
            // The select texts belong to the connection record, so they are released while it is
            // still there, before the connection itself goes.
            db_state_select_release(c.get());
            vertest::release(c);
        }
    } done{c};
    const Replay model;
    // The tables are made before the registration callback is installed, as the callback answers
    // with id 7 for any name.
    makeTables(c, model);
    c.get()->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(stateSelectDiffTestRegistrationWithoutLayer);
    ZES_wstrcpy(c->session_user, u"BOB");
    // A log file of the table's ids (data id 3, beside another log file's).
    const std::set<int32_t> logIds{1, 2, 3, 4, 8, 9, 12, 14};
    // Row 6 is logged only under data id 4. State 4 updates it, so UPDATE_NOCHANGE for source 4
    // and difference 5 would return 604 if the filter did not restrict the log to data id 3.
    std::vector<std::string> lf = {
        "CREATE TABLE BOB.SEL_LF_DATA (logfile_data_id INTEGER NOT NULL, zel_row_id INTEGER NOT "
        "NULL)",
        "INSERT INTO BOB.SEL_LF_DATA VALUES (4, 6)",
    };
    for (int32_t id : logIds)
        lf.push_back("INSERT INTO BOB.SEL_LF_DATA VALUES (3, " + std::to_string(id) + ")");
    for (const std::string& q : lf)
        ASSERT_EQ(insttest::as(c, q.c_str()), 0) << q;
    _ZE_LogFile log{};
    ZES_loginfo_initialize(&log);
    log.flags = 0x40;
    // A table named by the log file is used in place of the ZEL_logfile_data of the text cases.
    ZES_wstrcpy(log.logfile_data_table, u"BOB.SEL_LF_DATA");
    log.registration_id = 951;
    log.logfile_data_id = 3;
    ZES_wstrcpy(log.registration.rowid_column, u"OBJECTID");
    // Two branches in both directions, states at different depths, the separate branch of 6,
    // ancestor and descendant both ways, and the base state on either side. For 4 and 5 the common
    // ancestor is 1: row 1 is updated on both sides (102 against 103), while rows 2 and 3 are
    // updated on the source's side and deleted on the other. Of the unopposed updates, row 6 is
    // still a base row for state 5, but row 9 was already changed by state 1, so UPDATE_NOCHANGE
    // needs its UNION branch to find it.
    const std::pair<int64_t, int64_t> kPairs[] = {{4, 5}, {5, 4}, {2, 3}, {7, 5}, {7, 3}, {4, 6},
                                                  {6, 7}, {2, 4}, {4, 2}, {4, 0}, {0, 5}, {5, 0}};
    // Two empty results compare equal, so a type that never had rows to find would pass without
    // testing anything. The types that did expect rows are collected here and checked at the end.
    std::set<int> typesWithRows;
    for (const auto& [src, dif] : kPairs) {
        const Pair p(src, dif);
        // The base state gets an empty list of ancestors here without asking ancestorsOf.
        const StateRec s(src, nameOf(src), src == 0 ? std::vector<int64_t>{} : ancestorsOf(src));
        const StateRec d(dif, nameOf(dif), dif == 0 ? std::vector<int64_t>{} : ancestorsOf(dif));
        for (bool pretty : {false, true}) {
            for (int binds : {0, 1}) {
                PrettyEnv env(pretty);
                WCHAR* texts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
                // No state has the id -1, so an ancestor that was not written cannot pass for a
                // real one.
                int64_t ca = -1, ca2 = -1;
                // Unlike the text tests, this one sets no join predicate by hand: lineages and
                // joins come from the layer, as they do in real use.
                ASSERT_EQ(DB_state_lineage_string(c.get(), &s.info, nullptr, 951, &texts[0], binds,
                                                  0, DB_LINEAGE_SOURCE),
                          0);
                ASSERT_EQ(DB_state_lineage_string(c.get(), &d.info, nullptr, 951, &texts[1], binds,
                                                  1, DB_LINEAGE_DIFF),
                          0);
                ASSERT_EQ(DB_state_sublineage_string(
                              c.get(), &s.info, &d.info, nullptr, 951, &ca, &texts[2], 0,
                              binds ? DB_SUBLINEAGE_SOURCE_BINDS : DB_SUBLINEAGE_LITERALS),
                          0);
                // The same question with the two states exchanged, which gives the difference's
                // side. It uses binds in both passes, so even the pass labelled literals needs
                // values for the difference's bind variables.
                ASSERT_EQ(DB_state_sublineage_string(c.get(), &d.info, &s.info, nullptr, 951, &ca2,
                                                     &texts[3], 0, DB_SUBLINEAGE_DIFF_BINDS),
                          0);
                ASSERT_EQ(DB_state_past_sublineage_string(c.get(), &s.info, &d.info, nullptr, 951,
                                                          0, &texts[4]),
                          0);
                // The common ancestor as each present sub-lineage counts from it.
                if (texts[2] != nullptr) {
                    ASSERT_EQ(ca, p.ancestor);
                }
                if (texts[3] != nullptr) {
                    ASSERT_EQ(ca2, p.ancestor);
                }
                // A side without states must give a null pointer and not an empty list. runsAsIs
                // decides from the model's lists, so the two have to agree before any filter is
                // built.
                ASSERT_EQ(texts[2] == nullptr, p.SS.empty());
                ASSERT_EQ(texts[3] == nullptr, p.DS.empty());
                std::u16string owned[5];
                const std::u16string* in[5];
                for (int i = 0; i < 5; ++i) {
                    // One set of lineages serves all ten types, with and without the log file, so
                    // the texts are kept in strings and the layer's allocations are freed straight
                    // away.
                    owned[i] = S(texts[i]);
                    in[i] = texts[i] != nullptr ? &owned[i] : nullptr;
                    std::free(texts[i]);
                }
                for (int type : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
                    for (bool byLog : {false, true}) {
                        const bool asIs = runsAsIs(type, p);
                        SCOPED_TRACE("source " + std::to_string(src) + ", difference " +
                                     std::to_string(dif) + ", type " + std::to_string(type) +
                                     (asIs ? "" : " lowered to 17") +
                                     (binds ? ", binds" : ", literals") +
                                     (pretty ? ", pretty" : "") + (byLog ? ", log file" : ""));
                        // A type whose side is empty is sent as 17, and the empty expected set
                        // below then checks that the filter runs and returns nothing.
                        DiffSelection sel(asIs ? type : 17, u"BOB.SEL_ROADS", 951);
                        sel.sel.source_state_id = src;
                        sel.sel.diff_state_id = dif;
                        sel.sel.source_lineage_name = nameOf(src);
                        sel.sel.diff_lineage_name = nameOf(dif);
                        sel.setTexts(in[0], in[1], in[2], in[3], in[4]);
                        sel.sel.log_file = byLog ? &log : nullptr;
                        // The connection lives through all the iterations. Without the reset, the
                        // 1 left by a run with the log file would make the next run without it
                        // look as if a bind were pending.
                        c->lf_data_bind_pending = 0;
                        _DB_StreamRecord stream{};
                        WCHAR* text = nullptr;
                        const int rc = db_make_state_select_clause(c.get(), &stream, &sel.sel,
                                                                   nullptr, u"BOB.SEL_ROADS",
                                                                   u"BOB", 0, 0, &text, 0, nullptr);
                        const std::u16string filter = S(text);
                        std::free(text);
                        ASSERT_EQ(rc, 0);
                        int qrc = 0;
                        // The whole list of binds is passed whichever of them the text uses. The
                        // value for :lf_data_id is read from the connection, so the clause has to
                        // be built before this call. A multiset keeps rows that come back twice.
                        const std::multiset<Row> got =
                            vertest::runFilter(c, filter,
                                               {{":source_state_id", src},
                                                {":source_lineage_name", nameOf(src)},
                                                {":source_common_ancestor", p.ancestor},
                                                {":diff_state_id", dif},
                                                {":diff_lineage_name", nameOf(dif)},
                                                {":diff_common_ancestor", p.ancestor},
                                                {":lf_data_id", c->lf_data_id}},
                                               &qrc);
                        ASSERT_EQ(qrc, 0) << oradrv::toUtf8(filter);
                        EXPECT_EQ(c->lf_data_bind_pending, byLog ? 1 : 0);
                        // Stays empty for a lowered type. With the log file, a row counts only if
                        // its id, the first element of the tuple, is among the logged ones.
                        std::multiset<Row> expected;
                        if (asIs)
                            for (const Row& r : vertest::replayedDifference(type, p, model))
                                if (!byLog || logIds.count(std::get<0>(r)))
                                    expected.insert(r);
                        // The sets compare the contents and the sizes then catch duplicates: if
                        // row 1 came back twice as 102, the sets would be equal but the sizes
                        // would be 2 and 1. Joins to the deletes can multiply rows like this,
                        // which is why the filters use DISTINCT and UNION in places.
                        const std::set<Row> gotSet(got.begin(), got.end());
                        const std::set<Row> expectedSet(expected.begin(), expected.end());
                        EXPECT_EQ(gotSet, expectedSet) << oradrv::toUtf8(filter);
                        EXPECT_EQ(got.size(), expected.size()) << "rows read twice";
                        // The rows the model expects are what counts, so a filter that returns
                        // rows wrongly cannot mark its type as covered.
                        if (!expected.empty())
                            typesWithRows.insert(type);
                    }
            }
        }
    }
    // The tree gives every filter rows to find for some pair.
    EXPECT_EQ(typesWithRows, (std::set<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

// ---- Filling a new row-id or UUID column -------------------------------------------

namespace {

// The first loop walks the table in ROWID order and only records ranges; the cursor is closed
// before the first update, so no fetch crosses a commit. With 5 rows and a batch of 2 the ranges
// hold 2, 2 and 1 rows. With 4 rows, a third range of 0 rows is recorded when the fetch finds the
// end, and the test for update_count > 0 skips it.
const char* const kRowIdFill =
    "DECLARE |TYPE row_range_t IS RECORD (start_rowid   ROWID, |end_rowid     ROWID, |"
    "update_count  PLS_INTEGER); |"
    "TYPE row_range_table_t IS TABLE OF row_range_t INDEX BY BINARY_INTEGER; |"
    "CURSOR update_query_cursor IS |SELECT ROWID |FROM {TAB} |ORDER BY ROWID; |"
    "row_range_table      row_range_table_t; |row_range_count      BINARY_INTEGER DEFAULT 0; |"
    "start_rowid          ROWID; |end_rowid            ROWID; |"
    "update_query_record  update_query_cursor%ROWTYPE; |update_count PLS_INTEGER DEFAULT 0;|"
    "end_of_table BOOLEAN DEFAULT FALSE; |commit_interval PLS_INTEGER := {N}; |"
    "{DECL}BEGIN /* VelZEL plsql */ |OPEN update_query_cursor; |WHILE NOT end_of_table LOOP |"
    "WHILE NOT end_of_table AND update_count < commit_interval LOOP |"
    "FETCH update_query_cursor INTO update_query_record; |"
    "end_of_table := update_query_cursor%NOTFOUND; |IF NOT end_of_table THEN |"
    "IF start_rowid IS NULL THEN |start_rowid := update_query_record.ROWID; |END IF; |"
    "update_count := update_count + 1; |end_rowid := update_query_record.ROWID; |END IF; |"
    "END LOOP; |row_range_table (row_range_count).start_rowid := start_rowid; |"
    "row_range_table (row_range_count).end_rowid := end_rowid; |"
    "row_range_table (row_range_count).update_count := update_count; |"
    "row_range_count := row_range_count + 1; |update_count := 0; |start_rowid := NULL; |"
    "END LOOP; |CLOSE update_query_cursor; |"
    "FOR row_range_table_pos IN 0 .. (row_range_count - 1) LOOP |"
    "start_rowid := row_range_table (row_range_table_pos).start_rowid; |"
    "end_rowid := row_range_table (row_range_table_pos).end_rowid; |"
    "update_count := row_range_table (row_range_table_pos).update_count; |"
    "IF update_count > 0 THEN |UPDATE /*+ FIRST_ROWS */ {TAB} |{SET}"
    "WHERE  ROWID >= start_rowid AND ROWID <= end_rowid; |COMMIT; |{NEXT}END IF; |END LOOP; |"
    "END; |";

} // namespace

// Checks the complete PL/SQL block for both kinds of column, how the caller's interval turns into
// a batch size, and which table is filled.
TEST(DiffFilters, RowIdAndUuidFillBlocksCommitInBatches) {
    ZE_REGINFO reg{};
    reg.id = 12;
    ZES_wstrcpy(reg.owner, u"BOB");
    ZES_wstrcpy(reg.table, u"ROADS");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    // The first id handed out. It becomes the initial value of new_row_id in the block.
    reg.minimum_id = 7;
    const struct {
        int32_t interval;
        bool uuid;
        // 0 fills the registered table itself, and 1 fills its adds table, named after the
        // registration's id: A12 for 12.
        int32_t target;
        const char* table;
        // The batch size expected in the block. For row ids, 100 becomes 2500 and 1000 becomes
        // 10000, while 0 and -5 both give 100000. For a UUID column, 250 is taken as it is and 0
        // gives 1000.
        const char* batch;
    } kCases[] = {{100, false, 0, "BOB.ROADS", "2500"}, {1000, false, 0, "BOB.ROADS", "10000"},
                  {0, false, 0, "BOB.ROADS", "100000"}, {-5, false, 1, "BOB.A12", "100000"},
                  {0, true, 0, "BOB.ROADS", "1000"},    {250, true, 1, "BOB.A12", "250"}};
    for (const auto& k : kCases) {
        for (bool pretty : {false, true}) {
            SCOPED_TRACE(std::to_string(k.interval) + (k.uuid ? " uuid" : " row id") + " " +
                         k.table + (pretty ? ", pretty" : ""));
            PrettyEnv env(pretty);
            NoSqlConn conn;
            WCHAR* text = nullptr;
            // The column name selects the kind of block: with a name that column gets the UUID
            // text, and with null the registration's row-id column is numbered.
            ASSERT_EQ(db_make_rowid_or_uuid_update_block(conn.get(), &reg, k.interval, 0,
                                                         k.uuid ? u"GUID" : nullptr, k.target,
                                                         &text),
                      0);
            const std::u16string got = S(text);
            std::free(text);
            std::string expected = replaceAll(kRowIdFill, "{TAB}", k.table);
            expected = replaceAll(expected, "{N}", k.batch);
            const std::string table = k.table;
            // Only numbering has to remember a value from one batch to the next, so the UUID block
            // declares no variable here and has no step that advances it.
            expected = replaceAll(expected, "{DECL}",
                                  k.uuid ? "" : "new_row_id " + table + ".OBJECTID%TYPE := 7; |");
            // ROWNUM starts again at 1 in every UPDATE. Starting from 7, a batch of 2 writes (7 -
            // 1) + 1 = 7 and 8.
            expected =
                replaceAll(expected, "{SET}",
                           k.uuid ? "SET    GUID = '{00000000-0000-0000-0000-000000000000}' |"
                                  : "SET    OBJECTID = (new_row_id - 1) + ROWNUM |");
            // Moves on by the number of rows in the finished batch: after 7 and 8 the next one
            // starts at 9, so the ids run on without gaps or repeats.
            expected = replaceAll(expected, "{NEXT}",
                                  k.uuid ? "" : "new_row_id := new_row_id + update_count; |");
            EXPECT_EQ(got, expandLines(expected, pretty));
            // The caller's buffer (in bytes): the text and its terminator fit, a
            // character less does not.
            std::vector<WCHAR> buffer(got.size() + 1, u'x');
            WCHAR* p = buffer.data();
            const int32_t bytes = static_cast<int32_t>(buffer.size() * sizeof(WCHAR));
            EXPECT_EQ(db_make_rowid_or_uuid_update_block(conn.get(), &reg, k.interval, bytes,
                                                         k.uuid ? u"GUID" : nullptr, k.target, &p),
                      0);
            EXPECT_EQ(S(buffer.data()), got);
            // Two bytes are one character, so this is the largest size that no longer holds the
            // terminator. The filter builder above counts its buffer in characters, and the two
            // must not be mixed up.
            EXPECT_EQ(db_make_rowid_or_uuid_update_block(conn.get(), &reg, k.interval, bytes - 2,
                                                         k.uuid ? u"GUID" : nullptr, k.target, &p),
                      -250);
        }
    }
    // An unknown target is refused before anything is written.
    NoSqlConn conn;
    std::vector<WCHAR> buffer(64, u'x');
    WCHAR* p = buffer.data();
    // A buffer of 64 characters, or 128 bytes, is far too small for the block, so the answer -66
    // instead of -250 also shows that the target is checked before the size.
    EXPECT_EQ(db_make_rowid_or_uuid_update_block(conn.get(), &reg, 0, 128, nullptr, 2, &p), -66);
    EXPECT_EQ(buffer[0], u'x');
    WCHAR* grown = nullptr;
    // The same refusal when the function would allocate: the pointer stays null, so there is
    // nothing to free.
    EXPECT_EQ(db_make_rowid_or_uuid_update_block(conn.get(), &reg, 0, 0, nullptr, -1, &grown), -66);
    EXPECT_EQ(grown, nullptr);
}

namespace {

// Reports a table that has a layer, which leads the filter builder to ask for the layer's storage.
// The id is that of the selection below.
int registrationOfALayer(void*, const WCHAR*, ZE_REGINFO* reg) {
    reg->id = 7;
    reg->flags = DB_REG_HAS_LAYER;
    return 0;
}

} // namespace

// UNION has to compare whole rows to drop duplicates, and Oracle cannot compare SDO_GEOMETRY
// values. Both branches of UPDATE_NOCHANGE therefore select a constant under the column's name,
// which keeps the column count and the names as they were.
TEST(DiffFilters, UpdateNoChangeOfAnSdoGeometryLayerComparesNoGeometry) {
    PrettyEnv env(false);
    NoSqlConn conn;
    conn.get()->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(registrationOfALayer);
    // The table's layer, stored as SDO_GEOMETRY, in the connection's cache.
    _ZE_LayerRecord layer{};
    // The same id is passed to db_layer_get_TLM when the layer is added to the cache below.
    layer.layer_id = 3;
    ZES_wstrcpy(layer.owner, u"BOB");
    ZES_wstrcpy(layer.table, u"ROADS");
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    layer.eflags = ZE_LAYER_STORAGE_EXTERNAL;
    int32_t added = 0;
    // With the layer in the cache, the builder can learn its storage without a query, which this
    // connection could not run.
    ASSERT_EQ(
        db_layer_cache_add(conn.get(), nullptr, &layer, &added, db_layer_get_TLM(conn.get(), 3)),
        0);
    const std::u16string L = u"L", DL = u"DL", SS = u"SS", DS = u"DS";
    DiffSelection s(8, u"BOB.ROADS", 7);
    s.names = {u"OBJECTID", u"SHAPE", u"ZE_ANNO_CAD_DATA", u"VAL"};
    // Drops the pointers to the selection's former names, whose strings the assignment above has
    // just replaced.
    s.columns.clear();
    for (auto& n : s.names)
        s.columns.push_back(n.data());
    // The entry only points to the array, so it is set after the last push_back; a later one could
    // move the array's storage.
    s.entry.columns = s.columns.data();
    s.entry.column_count = 4;
    // With two states other than the base, and sub-lineages for both, the filter is written with
    // its UNION branch; against the base state there would be only one SELECT.
    s.sel.source_state_id = 4;
    s.sel.diff_state_id = 5;
    s.setTexts(&L, &DL, &SS, &DS, nullptr);
    WCHAR* text = nullptr;
    ASSERT_EQ(db_make_state_select_clause(conn.get(), nullptr, &s.sel, nullptr, u"BOB.ROADS",
                                          u"BOB", 0, 0, &text, 0, nullptr),
              0);
    const std::u16string got = S(text);
    std::free(text);
    // Both branches write the constants; no column list names the shape.
    const std::u16string list = u"a.OBJECTID,1 SHAPE,1 ZE_ANNO_CAD_DATA,a.VAL ";
    const size_t first = got.find(list);
    ASSERT_NE(first, std::u16string::npos) << oradrv::toUtf8(got);
    // The search goes on one character after the first hit, so it must find a second occurrence:
    // the list of the other branch.
    EXPECT_NE(got.find(list, first + 1), std::u16string::npos);
    EXPECT_NE(got.find(u" UNION "), std::u16string::npos);
    EXPECT_EQ(got.find(u"a.SHAPE"), std::u16string::npos);
    // The destructor of NoSqlConn releases only the select texts, so the layer added above is
    // freed here while the connection still exists.
    db_free_layers_cache(conn.get());
}
