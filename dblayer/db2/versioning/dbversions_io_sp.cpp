// The changes of the state tree and of the versions through the engine's
// stored procedures: each entry point binds the procedure's parameters,
// calls it by its spQualified name, maps its message code, and commits or
// rolls back the second connection (the range check and the calls inside
// a user transaction run on the main connection and leave the transaction
// to the caller).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dbcache.h"
#include "dbcli.h"
#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbspmsg.h"
#include "dbversions_io.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// The sizes depend on each other: spFillList puts at most 2048 characters into a list and then a
// terminator, which the buffer of 2200 units has room for. The name and owner sizes include the
// terminator, so the last usable positions are 62 and 30.
enum {
    kSpBatchIds = 200,   // ids a call of the list procedures
    kSpListChars = 2048, // characters of a list parameter
    kSpListUnits = 2200, // the list buffer kept with the statement
    kSpTimeBytes = 27,   // a timestamp text and its terminator
    kSpInsertTimeBytes = 512,
    kSpNameUnits = 64,
    kSpOwnerUnits = 32,
    kSpQualifiedUnits = 130 // owner.name
};

// The values of a procedure call. The first word is the list buffer that
// the delete and the mark clearing keep with their statements (freed with
// the cursor).
struct SpValues {
    // Must stay the first member: spKept frees the list through the first pointer of the block,
    // without using the type. The block comes from calloc, so the pointer is null until
    // spListCalls allocates the list, and freeing it early is harmless.
    WCHAR* list;
    int64_t big[3];
    int32_t num[2];
    char time[kSpInsertTimeBytes];
    WCHAR text[kSpQualifiedUnits];
    // CLI reads bound values and indicators through their addresses at execution, not when they
    // are bound. They live in this heap block, like the message, so that a statement bound in one
    // call can be executed again in a later one; locals would be gone by then.
    SQLLEN ind[8];
    DB_SpMessage msg;
};

// Builds the text "call name(?,?...)". The number of markers must match the binds the caller makes
// afterwards, and the last two belong to the message pair of db_sp_bind_message: the nine of
// zel_insert_state are four inputs, three outputs and that pair.
void spCallText(_DB_ConnectionRecord* conn, const char* procedure, const char* markers,
                WCHAR* out) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, procedure, nullptr, name);
    ZES_wsprintf(out, DB_NAME_OUT_UNITS + 64, "call %U%s", name, markers);
}

// A kept statement of the second connection: prepared with its values at
// first use. 0 with *values (and *fresh when just prepared), -12, or the
// prepare's code.
int spKept(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const char* procedure,
           const char* markers, SpValues** values, bool* fresh) {
    DB_ConnCursor& c = conn->conn_cursors[id];
    *fresh = false;
    // A cursor that is not in use can still have its value block, so statement and block are
    // tested separately. Callers that bind once rely on *fresh: it is true only in the call that
    // prepared the statement, when nothing is bound to it yet.
    if (!c.in_use) {
        if (c.value == nullptr) {
            c.value = std::calloc(1, sizeof(SpValues));
            if (c.value == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
        WCHAR text[DB_NAME_OUT_UNITS + 64];
        spCallText(conn, procedure, markers, text);
        const int rc = db_conn_cursor_prepare(conn, id, text, 1);
        if (rc != 0) {
            // The first word of the block is the list pointer, so the list goes before the block
            // that holds its address. The null value afterwards makes the next call start with a
            // new zeroed block.
            std::free(*static_cast<void**>(c.value));
            std::free(c.value);
            c.value = nullptr;
            return rc;
        }
        *fresh = true;
    } else {
        ++c.hits;
    }
    *values = static_cast<SpValues*>(c.value);
    return 0;
}

// Resets the code, the text and both indicators before an execution. The message of a kept
// statement outlives the call, so a refusal of an earlier execution could otherwise be taken for
// the result of the next one.
void spClear(DB_SpMessage* msg) {
    msg->code = 0;
    msg->text[0] = 0;
    msg->code_ind = msg->text_ind = 0;
}

// The bind helpers take the code so far and hand it on: after a first failure the remaining ones
// bind nothing, and the caller tests rc once at the end. No position is passed, so the order of
// the calls is the order of the markers. The variables behind v and ind must live until the
// statement has been executed.
int spBig(DB_CLI_DEF* def, int rc, int64_t* v, SQLLEN* ind) {
    *ind = 0;
    return rc == 0 ? db_cli_bind_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0, v, 0, ind) : rc;
}
// The C side is always 32 bits; sql_type changes just the type declared to DB2.
// DB_sp_states_new_edit uses this to pass its 32-bit zel_id to a BIGINT parameter.
int spInt(DB_CLI_DEF* def, int rc, int32_t* v, SQLLEN* ind, int16_t sql_type = SQL_INTEGER) {
    *ind = 0;
    return rc == 0 ? db_cli_bind_by_pos(def, SQL_C_SLONG, sql_type, 0, v, 0, ind) : rc;
}
// Unlike the input helpers, this one leaves the indicator alone, because the execution writes it.
int spOutBig(DB_CLI_DEF* def, int rc, int64_t* v, SQLLEN* ind) {
    return rc == 0 ? db_cli_bind_output_by_pos(def, SQL_C_SBIGINT, SQL_BIGINT, 0, v, 0, ind) : rc;
}
// 26 is the length of a DB2 timestamp text with microseconds. bytes is the size of the receiving
// buffer and needs one more for the terminator, hence the 27 of kSpTimeBytes.
int spOutTime(DB_CLI_DEF* def, int rc, char* v, SQLLEN bytes, SQLLEN* ind) {
    return rc == 0 ? db_cli_bind_output_by_pos(def, SQL_C_CHAR, SQL_VARCHAR, 26, v, bytes, ind)
                   : rc;
}
// A text parameter; NULL when empty and null_when_empty is set.
int spText(DB_CLI_DEF* def, int rc, const WCHAR* v, SQLULEN units, SQLLEN* ind,
           bool null_when_empty) {
    *ind = null_when_empty && v[0] == 0 ? SQL_NULL_DATA : SQL_NTS;
    // units is the declared length of the parameter. The length actually sent comes from the
    // terminator, because the indicator is SQL_NTS, so v must be terminated before the execution.
    // The cast is there because the bind call takes a non-const pointer, also for input.
    return rc == 0 ? db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, units, const_cast<WCHAR*>(v),
                                        units + 1, ind)
                   : rc;
}

// The parent of a new state: the last id of the record's lineage, 0 when
// it is empty.
int64_t spParentOf(const ZE_STATEINFO* state) {
    // A record without a lineage hangs the new state from the base state, id 0.
    if (state->lineage == nullptr || state->lineage_length <= 0)
        return 0;
    LONG bytes = 0;
    // The lineage opens with the byte count of what follows; p then stands on the first id, and p
    // + bytes is the limit for the decoder.
    const unsigned char* p = ZES_decode_varLONG(state->lineage, &bytes);
    if (p == nullptr || bytes <= 0)
        return 0;
    const unsigned char* end = p + bytes;
    int64_t last = 0;
    // Ids run from the base state down, so the last one decoded is the direct parent: 0, 5, 12
    // gives 12. The loop ends at whichever comes first, lineage_length values, the end of the
    // bytes, or a value that does not decode.
    for (LONG i = 0; i < state->lineage_length && p != nullptr && p < end; ++i) {
        ZE_INT64 v = 0;
        p = ZES_decode_varINT64_bounded(p, end, &v);
        if (p != nullptr)
            last = v;
    }
    return last;
}

// A failed execution or bind of a kept statement: recorded, logged, the
// statement freed, -51.
int spKeptFailed(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const char* heading,
                 bool rollback) {
    DB_CLI_DEF* def = &conn->conn_cursors[id].def;
    if (rollback)
        db_rollback_ddlsql2(conn);
    // The diagnostic is read out of def for the extended error and the log first, since
    // db_conn_cursor_failed then gives up the statement that holds it. The caller must not use its
    // def or values pointers after this.
    db_cli_set_xerr(conn, def);
    ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", heading, def->native_error,
                     def->message, heading, def->sqlstate);
    db_conn_cursor_failed(conn, id);
    return DB_CLI_ERR_DBMS;
}

// A statement of one call: recorded and freed after a failure, -51.
int spOnceFailed(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, bool rollback) {
    // Callers pass rollback as false when a bind or prepare failed, as the procedure has not run
    // yet. The diagnostic has to be copied to the connection before db_cli_free releases def.
    if (rollback)
        db_rollback_ddlsql2(conn);
    db_cli_set_xerr(conn, def);
    db_cli_free(def);
    return DB_CLI_ERR_DBMS;
}

// ---- Creating states ---------------------------------------------------------------------

struct SpNewState {
    // The output values start at 0, so that a procedure that returns no value for one of them
    // yields 0 and not stack contents.
    int64_t id = 0, lineage = 0;
    SQLLEN id_ind = 0, lineage_ind = 0, time_ind = 0;
};

// Runs after the commit, so the caller sees the ids of a state that is really there. creation_time
// may be null when the caller does not need it.
void spHandNewState(const SpNewState& n, const char* time, ZE_INT64* new_state_id,
                    ZE_INT64* new_lineage_name, LONG* creation_time) {
    *new_state_id = n.id;
    *new_lineage_name = n.lineage;
    if (creation_time != nullptr)
        *creation_time = db_versions_time_text(time);
}

// ---- Deleting states ---------------------------------------------------------------------

// The ids in decimal from `from`, separated by commas, up to 200 ids and
// the list parameter's characters: the index after the last one taken.
size_t spFillList(WCHAR* out, const std::vector<int64_t>& ids, size_t from) {
    size_t at = 0, i = from;
    for (; i < ids.size() && i - from < kSpBatchIds; ++i) {
        char one[24];
        // The comma is written in front of each id but the first of the batch, so n covers both
        // and the length test below counts the separator too. The longest id has 19 digits and a
        // sign, which fits into 24 bytes with comma and terminator.
        const int n = std::snprintf(one, sizeof one, "%s%lld", i == from ? "" : ",",
                                    static_cast<long long>(ids[i]));
        // Tested before copying, so an id is never cut in two; it opens the next batch instead.
        // Ids of 10 digits fill the list early: the first takes 10 characters, 185 more take 11
        // each, in all 2045, and the next would reach 2056. Such a batch holds 186 ids, not 200.
        // The first id of a batch fits in any case, so every call makes progress.
        if (at + static_cast<size_t>(n) > kSpListChars)
            break;
        for (int k = 0; k < n; ++k)
            out[at++] = static_cast<WCHAR>(one[k]);
    }
    out[at] = 0;
    return i;
}

// Calls a list procedure (zel_delete_state, zel_del_mvmod_base) over the
// ids in batches on its kept statement. set_args binds what follows the
// list. 0, or the failure (the second connection rolled back).
template <typename BindRest>
int spListCalls(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const char* procedure,
                const char* markers, const char* first_text, const char* heading,
                const std::vector<int64_t>& ids, BindRest bind_rest) {
    SpValues* v = nullptr;
    bool fresh = false;
    int rc = spKept(conn, id, procedure, markers, &v, &fresh);
    if (rc != 0)
        return rc;
    // The list buffer is allocated once and stays with the statement for later calls. When that
    // fails, the statement is given up as well, so that none is left prepared without its buffer.
    if (v->list == nullptr) {
        v->list = static_cast<WCHAR*>(std::calloc(kSpListUnits, sizeof(WCHAR)));
        if (v->list == nullptr) {
            db_conn_cursor_failed(conn, id);
            return ZE_OUT_OF_SVMEM;
        }
    }
    DB_CLI_DEF* def = &conn->conn_cursors[id].def;
    // The statement may still carry the binds of an earlier call, so they are dropped and made
    // anew: the list first, then what bind_rest adds, and the message pair last, in the order of
    // the markers.
    db_cli_reset_bind_params(def);
    rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, kSpListChars, v->list, kSpListUnits,
                            &v->ind[0]);
    rc = bind_rest(def, rc, v);
    rc = db_sp_bind_message(def, rc, &v->msg);
    if (rc != 0)
        return spKeptFailed(conn, id, heading, false);
    // One set of binds serves all batches: each round refills the same buffer in place and
    // executes again. An empty ids list executes nothing and gives 0.
    for (size_t at = 0; at < ids.size();) {
        at = spFillList(v->list, ids, at);
        v->ind[0] = SQL_NTS;
        spClear(&v->msg);
        rc = db_cli_execute_stmt(def, 1);
        if (rc != 0)
            return spKeptFailed(conn, id, heading, true);
        // The call itself succeeded but the procedure refused. The batches after this one are not
        // sent, and nothing has been committed here between the batches; a commit, if wanted, is
        // up to the caller.
        if (v->msg.failed()) {
            db_rollback_ddlsql2(conn);
            return db_versions_sp_refused(conn, v->msg.code, first_text, v->msg.textOr(u""));
        }
    }
    db_cache_check_max_cursors(conn, &conn->conn_cursors[id]);
    return 0;
}

// Deletes the states (children first) with the commit action: commits for
// 1 and 3.
int S_sp_states_def_delete(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count,
                           int32_t commit_action) {
    // Tested before the pointer, because a trim whose list comes out empty passes the data pointer
    // of an empty vector, which may be null. That has to count as nothing to do, not as an error.
    if (count <= 0)
        return 0;
    if (state_ids == nullptr)
        return ZE_INVALID_POINTER;
    if (count == 1) {
        // A single state with a child is refused here, before any call; the
        // count runs where the deletes run, so a trim's move is seen.
        WCHAR table[DB_NAME_OUT_UNITS], text[DB_NAME_OUT_UNITS + 96];
        db_make_states_table_name(conn, table);
        ZES_wsprintf(text, "SELECT count(state_id) FROM %U WHERE parent_state_id = %s ", table,
                     std::to_string(state_ids[0]).c_str());
        // Starts at 0, which also is the result when the query ends without a row; the end-of-rows
        // code is therefore accepted below.
        int32_t children = 0;
        SQLLEN ind = 0;
        DB_CLI_DEF def;
        db_cli_init2(conn, &def);
        int rc = db_cli_prepare_stmt(&def, text);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &children, sizeof children, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0 && rc != DB_CLI_END_OF_ROWS)
            return spOnceFailed(conn, &def, true);
        db_cli_free(&def);
        // The statement is already freed here and the refusal is composed by hand, as no procedure
        // was called. The rollback also drops whatever else is pending on the second connection,
        // such as the first step of a trim.
        if (children > 0) {
            db_rollback_ddlsql2(conn);
            db_set_xerr_fields(&conn->xerr, DB_STATE_HAS_CHILDREN, 0,
                               u"Attempted operation is not legal on a state with children",
                               nullptr);
            return DB_STATE_HAS_CHILDREN;
        }
    }
    // A copy is needed for the sorting, since the caller's array is const. Given 3, 9, 5 the
    // procedure gets "9,5,3". The order also holds across batches, because they are cut from the
    // sorted list.
    std::vector<int64_t> ids(state_ids, state_ids + count);
    // Children have greater ids than their parents: they go first.
    std::sort(ids.begin(), ids.end(), [](int64_t a, int64_t b) { return a > b; });
    const int rc =
        spListCalls(conn, DB_CC_DELETE_STATE_LIST, "zel_delete_state", "(?,?,?,?)",
                    "Error executing stored procedure zel.delete_states", "DB_sp_states_def_delete",
                    ids, [commit_action](DB_CLI_DEF* def, int rc, SpValues* v) {
                        // The value goes into the kept block and not into the lambda's own copy:
                        // the bind stores an address that must still be valid when the batches are
                        // executed.
                        v->num[0] = commit_action;
                        return spInt(def, rc, &v->num[0], &v->ind[1]);
                    });
    if (rc != 0)
        return rc;
    // With the action 2, which the trim uses, the work stays open, so that the deletes and both
    // trim calls are committed together.
    if (commit_action == 1 || commit_action == 3)
        return db_commit_ddlsql2(conn);
    return 0;
}

} // namespace

// ---- Shared -------------------------------------------------------------------------------

int db_versions_sp_refused(_DB_ConnectionRecord* conn, int32_t msg_code, const char* first_text,
                           const WCHAR* message) {
    // Codes from -20998 to -20001 are the engine's own, moved down by 20000: -20175 becomes -175
    // with DBMS code 0. A code outside that range, such as -438, becomes -51 and is kept as the
    // DBMS code.
    const bool engine = msg_code >= -20998 && msg_code <= -20001;
    const int code = engine ? msg_code + 20000 : DB_CLI_ERR_DBMS;
    WCHAR first[160];
    ZES_wsprintf(first, "%s", first_text);
    // An empty message is passed as null, so that the second error text is absent rather than
    // blank.
    db_set_xerr_fields(&conn->xerr, code, engine ? 0 : msg_code, first,
                       message != nullptr && message[0] != 0 ? message : nullptr);
    ZES_print_zelerr(conn->error_log, 1, "%s (%d).\n", first_text, msg_code);
    return code;
}

LONG db_versions_time_text(const char* text) {
    // The length is checked first because 26 characters are copied blindly below; a null or short
    // text, such as the zeroed buffer of a call that gave no time, yields 0.
    if (text == nullptr || std::strlen(text) < 26)
        return 0;
    char t[kSpTimeBytes];
    std::memcpy(t, text, 26);
    t[26] = 0;
    // These are the places of the separators in yyyy-mm-dd-hh.mm.ss.ffffff. They become blanks
    // because %d would take a dash as a sign: in "-07" a field of width 2 would read "-0" and
    // shift everything after it.
    for (int at : {4, 7, 10, 13, 16, 19})
        t[at] = ' ';
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, micro = 0;
    // All seven fields must be read; a text of the right length with other contents gives 0.
    if (std::sscanf(t, "%4d %2d %2d %2d %2d %2d %6d", &year, &month, &day, &hour, &minute, &second,
                    &micro) != 7)
        return 0;
    SQL_TIMESTAMP_STRUCT ts;
    std::memset(&ts, 0, sizeof ts);
    ts.year = static_cast<SQLSMALLINT>(year);
    ts.month = static_cast<SQLUSMALLINT>(month);
    ts.day = static_cast<SQLUSMALLINT>(day);
    ts.hour = static_cast<SQLUSMALLINT>(hour);
    ts.minute = static_cast<SQLUSMALLINT>(minute);
    ts.second = static_cast<SQLUSMALLINT>(second);
    ts.fraction = static_cast<SQLUINTEGER>(micro);
    struct tm tm;
    db_dbms_to_zel_date(&ts, &tm, SQL_TIMESTAMP);
    // mktime takes the fields as local time of this process, the counterpart of the localtime_r in
    // DB_sp_versions_def_update.
    return static_cast<LONG>(std::mktime(&tm));
}

// ---- States -------------------------------------------------------------------------------

int DB_sp_states_def_insert(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                            ZE_INT64* new_state_id, ZE_INT64* new_lineage_name,
                            LONG* creation_time) {
    if (conn == nullptr || state == nullptr || new_state_id == nullptr ||
        new_lineage_name == nullptr)
        return ZE_INVALID_POINTER;
    *new_state_id = 0;
    *new_lineage_name = 0;
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    spCallText(conn, "zel_insert_state", " (?,?,?,?,?,?,?,?,?)", text);
    // The procedure parameters are bound by address, so the values are copied into locals that
    // stay alive until the execution below.
    int64_t parent = spParentOf(state), lineage = state->lineage_name;
    // The procedure is told 2 for a state to be created closed and 1 for an open one; the closing
    // time itself is not sent, only whether there is one.
    int32_t open_or_closed = state->closing_time != 0 ? 2 : 1, zel_id = conn->zel_id;
    SQLLEN ind[4];
    SpNewState n;
    char time[kSpInsertTimeBytes] = {0};
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    rc = spBig(&def, rc, &parent, &ind[0]);
    rc = spBig(&def, rc, &lineage, &ind[1]);
    rc = spInt(&def, rc, &open_or_closed, &ind[2]);
    rc = spInt(&def, rc, &zel_id, &ind[3]);
    rc = spOutBig(&def, rc, &n.id, &n.id_ind);
    rc = spOutBig(&def, rc, &n.lineage, &n.lineage_ind);
    rc = spOutTime(&def, rc, time, sizeof time, &n.time_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc != 0)
        return spOnceFailed(conn, &def, false);
    if (db_cli_execute_stmt(&def, 1) != 0)
        return spOnceFailed(conn, &def, true);
    // The statement can go before the result is examined: the message and the new ids were
    // delivered into locals, not into def.
    db_cli_free(&def);
    if (msg.failed()) {
        db_rollback_ddlsql2(conn);
        return db_versions_sp_refused(
            conn, msg.code, "Error executing stored procedure zel.insert_state", msg.textOr(u""));
    }
    // The caller's ids were set to 0 at the start and are filled only after this commit, so a
    // failure at any step leaves them 0.
    if (db_commit_ddlsql2(conn) != 0)
        return DB_CLI_ERR_DBMS;
    spHandNewState(n, time, new_state_id, new_lineage_name, creation_time);
    return 0;
}

int DB_sp_states_new_edit(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                          ZE_INT64* new_state_id, ZE_INT64* new_lineage_name, LONG* creation_time) {
    if (conn == nullptr || state == nullptr || new_state_id == nullptr ||
        new_lineage_name == nullptr)
        return ZE_INVALID_POINTER;
    *new_state_id = 0;
    *new_lineage_name = 0;
    const char* heading = "DB_sp_states_new_edit";
    SpValues* v = nullptr;
    bool fresh = false;
    int rc =
        spKept(conn, DB_CC_NEW_EDIT_STATE, "zel_new_edit_state", " (?,?,?,?,?,?,?)", &v, &fresh);
    if (rc != 0)
        return rc;
    DB_CLI_DEF* def = &conn->conn_cursors[DB_CC_NEW_EDIT_STATE].def;
    // The inputs go into the kept block and the outputs there are zeroed, as they still hold the
    // state of the previous call.
    v->big[0] = spParentOf(state);
    v->num[0] = conn->zel_id;
    v->big[1] = v->big[2] = 0;
    std::memset(v->time, 0, kSpTimeBytes);
    // This entry point binds anew on each call, so it has no use for fresh; without the reset the
    // markers would still have their earlier binds.
    db_cli_reset_bind_params(def);
    rc = spBig(def, 0, &v->big[0], &v->ind[0]);
    rc = spInt(def, rc, &v->num[0], &v->ind[1], SQL_BIGINT);
    rc = spOutBig(def, rc, &v->big[1], &v->ind[2]);
    rc = spOutBig(def, rc, &v->big[2], &v->ind[3]);
    rc = spOutTime(def, rc, v->time, kSpTimeBytes, &v->ind[4]);
    rc = db_sp_bind_message(def, rc, &v->msg);
    if (rc != 0)
        return spKeptFailed(conn, DB_CC_NEW_EDIT_STATE, heading, false);
    spClear(&v->msg);
    if (db_cli_execute_stmt(def, 1) != 0)
        return spKeptFailed(conn, DB_CC_NEW_EDIT_STATE, heading, true);
    if (v->msg.failed()) {
        db_rollback_ddlsql2(conn);
        char narrow[96];
        std::snprintf(narrow, sizeof narrow, "Error executing stored procedure %s",
                      "zel_new_edit_state");
        return db_versions_sp_refused(conn, v->msg.code, narrow, v->msg.textOr(u""));
    }
    if (db_commit_ddlsql2(conn) != 0)
        return DB_CLI_ERR_DBMS;
    // The results are copied out of the kept block, whose contents the next call overwrites.
    SpNewState n;
    n.id = v->big[1];
    n.lineage = v->big[2];
    spHandNewState(n, v->time, new_state_id, new_lineage_name, creation_time);
    // The server opens a new user transaction for the edit.
    conn->user_trans = 0;
    db_cache_check_max_cursors(conn, &conn->conn_cursors[DB_CC_NEW_EDIT_STATE]);
    return 0;
}

int DB_sp_states_def_update(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state, LONG* time) {
    if (conn == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    const bool close = state->closing_time != 0;
    // Closing and opening are different procedures with the same parameters. Each has its own
    // cursor and so its own value block and binds.
    const DB_ConnCursorId id = close ? DB_CC_CLOSE_STATE : DB_CC_OPEN_STATE;
    const char* heading = "DB_sp_states_def_update";
    SpValues* v = nullptr;
    bool fresh = false;
    int rc =
        spKept(conn, id, close ? "zel_close_state" : "zel_open_state", "(?,?,?,?)", &v, &fresh);
    if (rc != 0)
        return rc;
    DB_CLI_DEF* def = &conn->conn_cursors[id].def;
    // The binds are made once, right after the prepare, and stay valid because the block keeps its
    // address as long as the statement is kept. Later calls just change the values in place.
    // Binding again without a reset would add to the markers already bound.
    if (fresh) {
        rc = spBig(def, 0, &v->big[0], &v->ind[0]);
        rc = spOutTime(def, rc, v->time, kSpTimeBytes, &v->ind[1]);
        rc = db_sp_bind_message(def, rc, &v->msg);
        if (rc != 0)
            return spKeptFailed(conn, id, heading, false);
    }
    // Set after the binding on purpose: DB2 gets the value that stands here at execution, also in
    // the calls that skip the binding.
    v->big[0] = state->state_id;
    std::memset(v->time, 0, kSpTimeBytes);
    spClear(&v->msg);
    if (db_cli_execute_stmt(def, 1) != 0)
        return spKeptFailed(conn, id, heading, true);
    if (v->msg.failed()) {
        db_rollback_ddlsql2(conn);
        return db_versions_sp_refused(conn, v->msg.code,
                                      close ? "Error executing stored procedure zel.close_state"
                                            : "Error executing stored procedure zel.open_state",
                                      v->msg.textOr(u""));
    }
    if (db_commit_ddlsql2(conn) != 0)
        return DB_CLI_ERR_DBMS;
    if (time != nullptr)
        *time = db_versions_time_text(v->time);
    db_cache_check_max_cursors(conn, &conn->conn_cursors[id]);
    return 0;
}

int DB_sp_states_def_delete(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // Action 1 makes the delete commit by itself; the trim calls the same function with 2 and
    // commits later.
    return S_sp_states_def_delete(conn, state_ids, count, 1);
}

int DB_sp_states_def_trim_lineage(_DB_ConnectionRecord* conn, const ZE_INT64* state_ids, LONG count,
                                  ZE_INT64 high_id, ZE_INT64 low_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const char* heading = "DB_sp_states_def_trim_lineage";
    const char* first_text = "Error executing stored procedure zel.trim_state_lineage";
    SpValues* v = nullptr;
    bool fresh = false;
    int rc = spKept(conn, DB_CC_TRIM_STATE, "zel_trim_state", "(?,?,?,?)", &v, &fresh);
    // Even when the statement cannot be prepared, the second connection is rolled back, so the
    // trim leaves nothing open there.
    if (rc != 0) {
        db_rollback_ddlsql2(conn);
        return rc;
    }
    DB_CLI_DEF* def = &conn->conn_cursors[DB_CC_TRIM_STATE].def;
    if (fresh) {
        rc = spBig(def, 0, &v->big[0], &v->ind[0]);
        rc = spBig(def, rc, &v->big[1], &v->ind[1]);
        rc = db_sp_bind_message(def, rc, &v->msg);
        if (rc != 0)
            return spKeptFailed(conn, DB_CC_TRIM_STATE, heading, true);
    }
    // A trim from the base state lists it with the states it removes: the
    // base state itself stays.
    std::vector<ZE_INT64> removed;
    // For a list of 0, 3, 4 just 3 and 4 are deleted. A null list or one that holds nothing but 0
    // leaves removed empty, and the delete step is then a plain success.
    for (LONG i = 0; state_ids != nullptr && i < count; ++i)
        if (state_ids[i] != 0)
            removed.push_back(state_ids[i]);
    // The procedure tells its second call from the first by the sign.
    for (int call = 0; call < 2; ++call) {
        // The order is: first call, deletes, second call. The deletes come after the first call
        // because that one moves the high state away from the states to be removed; before it they
        // would still have a child outside the list.
        if (call == 1) {
            rc = S_sp_states_def_delete(conn, removed.data(), LONG(removed.size()), 2);
            if (rc != 0) {
                db_rollback_ddlsql2(conn);
                return rc;
            }
        }
        // For low 5 and high 9 the calls get (5, 9) and then (-5, -9). A low state of 0 stays 0
        // when negated, so in that case the sign of the high id alone tells the calls apart.
        v->big[0] = call == 0 ? low_id : -low_id;
        v->big[1] = call == 0 ? high_id : -high_id;
        spClear(&v->msg);
        if (db_cli_execute_stmt(def, 1) != 0)
            return spKeptFailed(conn, DB_CC_TRIM_STATE, heading, true);
        if (v->msg.failed()) {
            db_rollback_ddlsql2(conn);
            return db_versions_sp_refused(conn, v->msg.code, first_text, v->msg.textOr(u""));
        }
    }
    // The single commit of the whole trim. Each failure before it rolls the second connection
    // back, so that a move without its deletes, or the reverse, is not committed here.
    if (db_commit_ddlsql2(conn) != 0)
        return DB_CLI_ERR_DBMS;
    db_cache_check_max_cursors(conn, &conn->conn_cursors[DB_CC_TRIM_STATE]);
    return 0;
}

int DB_state_range_delete_ok(_DB_ConnectionRecord* conn, ZE_INT64 start_id, ZE_INT64 end_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    spCallText(conn, "zel_range_del_ok", "(?,?,?,?)", text);
    int64_t start = start_id, end = end_id;
    SQLLEN ind[2];
    DB_SpMessage msg;
    DB_CLI_DEF def;
    // db_cli_init puts the statement on the main connection, where db_cli_init2 would use the
    // second. The check therefore runs inside the caller's transaction, and neither success nor
    // refusal ends it.
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    rc = spBig(&def, rc, &start, &ind[0]);
    rc = spBig(&def, rc, &end, &ind[1]);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc != 0)
        return spOnceFailed(conn, &def, false);
    if (db_cli_execute_stmt(&def, 1) != 0)
        return spOnceFailed(conn, &def, true);
    db_cli_free(&def);
    if (msg.failed())
        return db_versions_sp_refused(conn, msg.code,
                                      "Error executing stored procedure zel.range_delete_ok",
                                      msg.textOr(u""));
    return 0;
}

int DB_sp_del_mvtables_mod_base_save(_DB_ConnectionRecord* conn, const LONG* registration_ids,
                                     LONG count, ZE_INT64 high_id, ZE_INT64 lineage_name) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // An empty list is a success even with a null pointer, so the count is tested first.
    if (count <= 0)
        return 0;
    if (registration_ids == nullptr)
        return ZE_INVALID_POINTER;
    // Widened to 64 bits because the list code shared with the state deletes takes such ids.
    const std::vector<int64_t> ids(registration_ids, registration_ids + count);
    const int rc = spListCalls(conn, DB_CC_DEL_MVMOD_BASE, "zel_del_mvmod_base", "(?,?,?,?,?)",
                               "Error executing stored procedure zel.zel_del_mvmod_base",
                               "DB_sp_del_mvtables_mod_base_save", ids,
                               [high_id, lineage_name](DB_CLI_DEF* def, int rc, SpValues* v) {
                                   // The captured values are copied into the kept block before
                                   // they are bound, since the addresses are read at execution.
                                   // The indicators start at 1 because 0 belongs to the list.
                                   v->big[0] = high_id;
                                   v->big[1] = lineage_name;
                                   rc = spBig(def, rc, &v->big[0], &v->ind[1]);
                                   return spBig(def, rc, &v->big[1], &v->ind[2]);
                               });
    if (rc != 0)
        return rc;
    // The marks are gone whether or not the commit reports.
    db_commit_ddlsql2(conn);
    return 0;
}

// ---- Versions -----------------------------------------------------------------------------

namespace {

// The end of a procedure call of one statement: refusal, DBMS failure,
// or success (committed unless in a user transaction).
int spVersionEnd(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, const DB_SpMessage& msg,
                 const char* first_text, bool in_trans) {
    // Inside a user transaction neither a failure nor a refusal rolls back: the transaction holds
    // other work of the caller, who decides about it.
    if (rc != 0)
        return spOnceFailed(conn, def, !in_trans);
    // Freed before the message is looked at, which is possible because msg is the caller's
    // variable and not part of the statement.
    db_cli_free(def);
    if (msg.failed()) {
        if (!in_trans)
            db_rollback_ddlsql2(conn);
        return db_versions_sp_refused(conn, msg.code, first_text, msg.textOr(u""));
    }
    if (!in_trans && db_commit_ddlsql2(conn) != 0)
        return DB_CLI_ERR_DBMS;
    return 0;
}

// Binds the status pair after the bound values (rc their code), executes
// and ends the call as spVersionEnd outside a user transaction.
int spVersionCall(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, DB_SpMessage* msg,
                  const char* first_text) {
    // The message pair comes last, behind the values the caller has bound. A failed prepare or
    // bind arrives here as rc, passes through and ends in the test below, so the callers need no
    // check of their own.
    rc = db_sp_bind_message(def, rc, msg);
    if (rc != 0)
        return spOnceFailed(conn, def, false);
    spClear(msg);
    rc = db_cli_execute_stmt(def, 1);
    return spVersionEnd(conn, def, rc, *msg, first_text, false);
}

void spQualified(WCHAR* out, const WCHAR* owner, const WCHAR* name) {
    std::u16string q(owner);
    // The cuts bound the result: 31 units of owner, the dot and 64 of name with a terminator make
    // 97, within the 130 units of the callers' buffers.
    q.resize(std::min<size_t>(q.size(), kSpOwnerUnits - 1));
    q += u".";
    q += std::u16string(name).substr(0, kSpNameUnits);
    ZES_wstrcpy(out, q.c_str());
}

} // namespace

int DB_sp_versions_def_insert(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                              LONG make_unique, WCHAR* name_out, LONG in_user_transaction) {
    if (conn == nullptr || version == nullptr || name_out == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    spCallText(conn, "zel_insert_version", "(?,?,?,?,?,?,?,?,?,?,?,?) ", text);
    const bool in_trans = in_user_transaction != 0;
    // A copy, so that terminators can be forced into the text fields. They are sent as terminated
    // strings, and a field filled to its last unit would otherwise be read past its end.
    ZE_VERSIONINFO v = *version;
    v.name[kSpNameUnits - 1] = v.owner[kSpOwnerUnits - 1] = v.description[kSpNameUnits - 1] = 0;
    v.parent_name[kSpNameUnits - 1] = v.parent_owner[kSpOwnerUnits - 1] = 0;
    // The rule is 1 when the procedure may change a taken name to a unique one and 2 when the name
    // must be used as given. The owner is not among the parameters, as the version becomes the
    // session user's.
    int32_t status = v.access, id = v.id, parent_id = v.parent_id, rule = make_unique ? 1 : 2;
    int64_t state = v.state_id;
    SQLLEN ind[10];
    DB_SpMessage msg;
    // A call that fails before the execution leaves the caller with an empty name.
    name_out[0] = 0;
    DB_CLI_DEF def;
    if (in_trans)
        db_cli_init(conn, &def);
    else
        db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    rc = spText(&def, rc, v.name, kSpNameUnits, &ind[0], false);
    rc = spInt(&def, rc, &status, &ind[1]);
    rc = spInt(&def, rc, &id, &ind[2]);
    rc = spBig(&def, rc, &state, &ind[3]);
    rc = spText(&def, rc, v.description, kSpNameUnits, &ind[4], true);
    rc = spText(&def, rc, v.parent_name, kSpNameUnits, &ind[5], false);
    rc = spText(&def, rc, v.parent_owner, kSpOwnerUnits, &ind[6], false);
    rc = spInt(&def, rc, &parent_id, &ind[7]);
    // Turning the parameter into NULL after binding works because the indicator is read at
    // execution. It has to come after spInt, which sets the indicator to 0.
    if (parent_id == 0)
        ind[7] = SQL_NULL_DATA;
    rc = spInt(&def, rc, &rule, &ind[8]);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kSpNameUnits - 1, name_out,
                                       kSpNameUnits, &ind[9]);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc != 0)
        return spOnceFailed(conn, &def, false);
    spClear(&msg);
    rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0 && !msg.failed()) {
        // The indicator counts bytes, so it is halved into units: 14 bytes are 7 units and the
        // terminator goes to index 7. A NULL name has a negative indicator and gives an empty
        // text; the min keeps the terminator within the 64 units.
        size_t units = ind[9] > 0 ? static_cast<size_t>(ind[9]) / sizeof(WCHAR) : 0;
        name_out[std::min<size_t>(units, kSpNameUnits - 1)] = 0;
    }
    return spVersionEnd(conn, &def, rc, msg, "Error executing stored procedure zel.insert_version",
                        in_trans);
}

int DB_sp_versions_def_update(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    spCallText(conn, "zel_update_version", "(?,?,?,?,?,?,?,?,?,?,?,?) ", text);
    // Copied and terminated for the same reason as in the insert. Here the owner is sent as well,
    // next to the name.
    ZE_VERSIONINFO v = *version;
    v.name[kSpNameUnits - 1] = v.owner[kSpOwnerUnits - 1] = v.description[kSpNameUnits - 1] = 0;
    v.parent_name[kSpNameUnits - 1] = v.parent_owner[kSpOwnerUnits - 1] = 0;
    int32_t status = v.access, id = v.id, parent_id = v.parent_id;
    int64_t state = v.state_id;
    // The record has seconds since 1970, while the procedure takes a timestamp text in local time.
    const time_t created = static_cast<time_t>(v.creation_time);
    struct tm local;
    localtime_r(&created, &local);
    SQL_TIMESTAMP_STRUCT ts;
    db_zel_date_to_dbms(&local, &ts, SQL_TIMESTAMP);
    char cdate[96];
    // Writes the 26-character form that db_versions_time_text reads. The record has whole seconds,
    // so the microseconds are always 000000.
    std::snprintf(cdate, sizeof cdate, "%4d-%02d-%02d-%02d.%02d.%02d.%06d", ts.year, ts.month,
                  ts.day, ts.hour, ts.minute, ts.second, 0);
    SQLLEN ind[10];
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    rc = spText(&def, rc, v.name, kSpNameUnits, &ind[0], false);
    rc = spText(&def, rc, v.owner, kSpOwnerUnits, &ind[1], false);
    rc = spInt(&def, rc, &status, &ind[2]);
    rc = spBig(&def, rc, &state, &ind[3]);
    rc = spText(&def, rc, v.description, kSpNameUnits, &ind[4], true);
    rc = spText(&def, rc, v.parent_name, kSpNameUnits, &ind[5], false);
    rc = spText(&def, rc, v.parent_owner, kSpOwnerUnits, &ind[6], false);
    ind[7] = SQL_NTS;
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, 26, cdate, sizeof cdate, &ind[7]);
    rc = spInt(&def, rc, &id, &ind[8]);
    rc = spInt(&def, rc, &parent_id, &ind[9]);
    return spVersionCall(conn, &def, rc, &msg,
                         "Error executing stored procedure zel.update_version");
}

int DB_sp_versions_def_delete(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name) {
    if (conn == nullptr || owner == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[DB_NAME_OUT_UNITS + 64], full[kSpQualifiedUnits];
    spCallText(conn, "zel_delete_version", "(?,?,?) ", text);
    // The procedure takes owner and name as one text: owner GIS and name EDIT become GIS.EDIT.
    spQualified(full, owner, name);
    SQLLEN ind = SQL_NTS;
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_CHAR, 128, full, kSpQualifiedUnits, &ind);
    return spVersionCall(conn, &def, rc, &msg,
                         "Error executing stored procedure zel.delete_version");
}

int DB_sp_versions_def_rename(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                              const WCHAR* new_name) {
    if (conn == nullptr || owner == nullptr || name == nullptr || new_name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    spCallText(conn, "zel_rename_version", "(?,?,?,?,?) ", text);
    // A longer text is sent whole: the procedure refuses the name.
    const std::u16string o(owner), n(name), nn(new_name);
    SQLLEN ind[3];
    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    // The declared length follows the text itself, but is at least 1, because a length of 0 is not
    // valid for a VARCHAR parameter. An empty text is sent as NULL. The string copies o, n and nn
    // own the bound memory and must outlive the execution.
    rc = spText(&def, rc, o.c_str(), std::max<size_t>(o.size(), 1), &ind[0], true);
    rc = spText(&def, rc, n.c_str(), std::max<size_t>(n.size(), 1), &ind[1], true);
    rc = spText(&def, rc, nn.c_str(), std::max<size_t>(nn.size(), 1), &ind[2], true);
    return spVersionCall(conn, &def, rc, &msg,
                         "Error executing stored procedure zel.version_util.rename_version");
}

int DB_sp_versions_def_change_state(_DB_ConnectionRecord* conn, const ZE_VERSIONINFO* version,
                                    ZE_INT64 new_state_id, LONG in_user_transaction) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    const char* heading = "DB_sp_versions_def_change_state";
    const char* first_text = "Error executing stored procedure zel.change_version_state";
    const bool in_trans = in_user_transaction != 0;
    SpValues* v = nullptr;
    bool fresh = false;
    int rc =
        spKept(conn, DB_CC_CHANGE_VERSION_STATE, "zel_change_v_state", "(?,?,?,?,?)", &v, &fresh);
    if (rc != 0)
        return rc;
    DB_CLI_DEF once;
    DB_CLI_DEF* def = &conn->conn_cursors[DB_CC_CHANGE_VERSION_STATE].def;
    // Kept statements belong to the second connection, so a call inside the user's transaction
    // prepares one of its own on the main connection. It still uses the value block of the kept
    // statement, which is why spKept runs in both cases.
    if (in_trans) {
        WCHAR text[DB_NAME_OUT_UNITS + 64];
        spCallText(conn, "zel_change_v_state", "(?,?,?,?,?)", text);
        db_cli_init(conn, &once);
        rc = db_cli_prepare_stmt(&once, text);
        if (rc != 0)
            return spOnceFailed(conn, &once, false);
        def = &once;
    }
    ZE_VERSIONINFO r = *version;
    r.name[kSpNameUnits - 1] = r.owner[kSpOwnerUnits - 1] = 0;
    spQualified(v->text, r.owner, r.name);
    // Both states are sent, the one the record believes the version to be at and the new one.
    v->big[0] = r.state_id;
    v->big[1] = new_state_id;
    db_cli_reset_bind_params(def);
    // Without a version name the whole parameter is NULL, although the qualified text would still
    // contain the owner and the dot.
    rc = spText(def, 0, v->text, kSpQualifiedUnits - 2, &v->ind[0], r.name[0] == 0);
    rc = spBig(def, rc, &v->big[0], &v->ind[1]);
    rc = spBig(def, rc, &v->big[1], &v->ind[2]);
    rc = db_sp_bind_message(def, rc, &v->msg);
    if (rc == 0) {
        spClear(&v->msg);
        rc = db_cli_execute_stmt(def, 1);
    }
    if (rc != 0) {
        // Outside a user transaction the kept statement is given up after a failure. Inside one,
        // just the one-time statement is freed below: the kept one was not executed, and the main
        // connection is not rolled back.
        if (!in_trans)
            return spKeptFailed(conn, DB_CC_CHANGE_VERSION_STATE, heading, true);
        db_cli_set_xerr(conn, def);
        ZES_print_zelerr(conn->error_log, 0, "%s: %d, %U\n%s: %U\n", heading, def->native_error,
                         def->message, heading, def->sqlstate);
        db_cli_free(def);
        return DB_CLI_ERR_DBMS;
    }
    // The message stays readable after this, as it lies in the value block and not in the freed
    // statement.
    if (in_trans)
        db_cli_free(def);
    if (v->msg.failed()) {
        if (!in_trans)
            db_rollback_ddlsql2(conn);
        return db_versions_sp_refused(conn, v->msg.code, first_text, v->msg.textOr(u""));
    }
    if (!in_trans && db_commit_ddlsql2(conn) != 0)
        return DB_CLI_ERR_DBMS;
    db_cache_check_max_cursors(conn, &conn->conn_cursors[DB_CC_CHANGE_VERSION_STATE]);
    return 0;
}
