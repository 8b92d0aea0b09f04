// Layer and table locks: the tables, the calls of the lock procedures and
// the scans.
#include "dbs_lock.h"

#include <cstdlib>
#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

enum {
    kLockMessageUnits = 512,
    kLockScanRows = 100,
    kLockNoScan = -14,
    kLockNoArea = 2147483647,
    kLockTextUnits = DB_NAME_OUT_UNITS + 600,
};

// One parameter of a lock procedure call.
struct LockParam {
    bool text;
    int32_t number;
    bool null;
    char chars[2];
    bool wide;
    int64_t big;
};

LockParam lockNum(int32_t v) {
    return LockParam{false, v, false, {0, 0}, false, 0};
}
LockParam lockNull() {
    return LockParam{false, 0, true, {0, 0}, false, 0};
}
LockParam lockChar(char c) {
    return LockParam{true, 0, false, {c, 0}, false, 0};
}
LockParam lockBig(int64_t v) {
    return LockParam{false, 0, false, {0, 0}, true, v};
}

// Runs "call ZEL.<procedure> (?,...)" with the inputs and the status pair
// on the second connection: 0 after a commit; the procedure's code after a
// rollback (recorded); the call's code (recorded).
enum { kLockNoSuchLock = -20048 };
enum LockCallKind { kPlain, kMissingIsDone, kCommitFirst };

int lockCall(_DB_ConnectionRecord* conn, const char* procedure, LockParam* params, int count,
             int clear_xerr = 1, LockCallKind kind = kPlain) {
    if (clear_xerr)
        DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS], text[kLockTextUnits];
    db_make_proc_name(conn, procedure, nullptr, name);
    char markers[64] = "(";
    for (int i = 0; i < count + 2; ++i)
        std::strcat(markers, i == 0 ? "?" : ",?");
    std::strcat(markers, ")");
    ZES_wsprintf(text, "call %U %s", name, markers);
    int32_t msg_code = 0;
    SQLLEN msg_ind = 0, message_ind = 0;
    WCHAR message[kLockMessageUnits + 1] = {0};
    SQLLEN ind[12];

    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    for (int i = 0; rc == 0 && i < count; ++i) {
        LockParam& p = params[i];
        if (p.text) {
            ind[i] = SQL_NTS;
            rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, 2, p.chars, 2, &ind[i]);
        } else if (p.wide) {
            ind[i] = 0;
            rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &p.big, 0, &ind[i]);
        } else {
            ind[i] = p.null ? SQL_NULL_DATA : 0;
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &p.number, 0, &ind[i]);
        }
    }
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kLockMessageUnits, message,
                                       kLockMessageUnits + 1, &message_ind);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_rollback_ddlsql2(conn);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    if (kind == kMissingIsDone && msg_ind != SQL_NULL_DATA && msg_code == kLockNoSuchLock)
        msg_code = 0;
    if (kind == kCommitFirst)
        db_commit_ddlsql2(conn);
    if (msg_ind != SQL_NULL_DATA && msg_code != 0) {
        db_rollback_ddlsql2(conn);
        if (message_ind == SQL_NULL_DATA)
            message[0] = 0;
        WCHAR wide[64];
        ZES_wsprintf(wide, "%s", procedure);
        db_cli_set_sp_xerr(conn, &def, msg_code, message, wide);
        const int code =
            msg_code >= -20998 && msg_code <= -20001 ? msg_code + 20000 : ZE_DBMS_ERROR;
        conn->xerr.zel_error = code;
        db_cli_free(&def);
        return code;
    }
    db_cli_free(&def);
    rc = db_commit_ddlsql2(conn);
    return rc;
}

// The two characters of a layer lock mode; false for a mode above 4.
bool lockLayerMode(int code, char* autolock, char* lock_type) {
    switch (code) {
    case 0:
    case 2:
        *autolock = 'N';
        *lock_type = 'S';
        return true;
    case 1:
    case 3:
        *autolock = 'N';
        *lock_type = 'E';
        return true;
    case 4:
        *autolock = 'Y';
        *lock_type = 'E';
        return true;
    default:
        *autolock = 0;
        *lock_type = 0;
        return false;
    }
}

int lockLayerCall(_DB_ConnectionRecord* conn, const char* procedure, int32_t zel_id,
                  int32_t layer_id, int code, const int64_t* area, int clear_xerr) {
    char autolock = 0, lock_type = 0;
    lockLayerMode(code, &autolock, &lock_type);
    const bool has_area = code >= 2 && code <= 4 && area != nullptr;
    LockParam params[8] = {lockNum(zel_id),     lockNum(layer_id), lockChar(autolock),
                           lockChar(lock_type), lockNull(),        lockNull(),
                           lockNull(),          lockNull()};
    for (int i = 0; has_area && i < 4; ++i)
        params[4 + i] = lockNum(static_cast<int32_t>(area[i]));
    return lockCall(conn, procedure, params, 8, clear_xerr);
}

// The open scan of a lock table.
struct DbLockScan {
    DB_CLI_DEF def;
    int64_t bigs[kLockScanRows];
    SQLLEN big_ind[kLockScanRows];
    int32_t ints[6][kLockScanRows];
    SQLLEN int_ind[6][kLockScanRows];
    char autolock[kLockScanRows][2];
    char lock_type[kLockScanRows][2];
    SQLLEN autolock_ind[kLockScanRows], lock_type_ind[kLockScanRows];
    int rows;
    int at;
    bool end;
};

void lockEndScan(_DB_ConnectionRecord* conn, DbLockScan** scan, bool commit) {
    if (*scan == nullptr)
        return;
    if (commit)
        db_commit_ddlsql2(conn);
    db_cli_free(&(*scan)->def);
    std::free(*scan);
    *scan = nullptr;
}

int lockFailScan(_DB_ConnectionRecord* conn, DbLockScan** scan, int rc, bool rollback) {
    if (rollback)
        db_rollback_ddlsql2(conn);
    db_cli_set_xerr(conn, &(*scan)->def);
    lockEndScan(conn, scan, false);
    return rc;
}

int lockFetchBlock(_DB_ConnectionRecord* conn, DbLockScan** scan) {
    DbLockScan* s = *scan;
    s->rows = 0;
    s->at = 0;
    const int rc = db_cli_fetch(&s->def);
    if (rc == ZE_FINISHED) {
        s->end = true;
        return 0;
    }
    if (rc != 0)
        return lockFailScan(conn, scan, rc, true);
    s->rows = static_cast<int>(db_cli_get_num_rows(&s->def));
    if (s->rows > kLockScanRows)
        s->rows = kLockScanRows;
    return 0;
}

// Steps of a scan: start (prepare, bind, execute, first block), next, end.
// columns: the integer columns, then (when with_autolock) autolock, then
// lock_type; after them for layers the four area columns.
// A leading_ints of -1: one integer, then one BIGINT column.
int lockScanStep(_DB_ConnectionRecord* conn, int step, const WCHAR* where, const char* select,
                 const WCHAR* table, int leading_ints, bool with_autolock, int trailing_ints,
                 DbLockScan** scan) {
    if (step == DB_LOCK_SCAN_END) {
        lockEndScan(conn, scan, true);
        return 0;
    }
    if (step == DB_LOCK_SCAN_START) {
        lockEndScan(conn, scan, true);
        auto* s = static_cast<DbLockScan*>(std::calloc(1, sizeof(DbLockScan)));
        if (s == nullptr)
            return ZE_OUT_OF_SVMEM;
        *scan = s;
        SQLStringBuilder text{};
        db_SQLstring_reset(&text);
        WCHAR head[kLockTextUnits];
        ZES_wsprintf(head, "%s FROM %U ", select, table);
        int rc = db_SQLstring_concatW(&text, head);
        if (rc == 0 && where != nullptr && where[0] != 0) {
            rc = db_SQLstring_concat(&text, "WHERE ");
            if (rc == 0)
                rc = db_SQLstring_concatW(&text, where);
        } else if (rc == 0) {
            rc = db_SQLstring_concat(&text, "  ");
        }
        if (rc != 0) {
            db_SQLstring_free(&text);
            std::free(s);
            *scan = nullptr;
            return rc;
        }
        db_cli_init2(conn, &s->def);
        rc = db_cli_prepare_stmt(&s->def, text.text);
        db_SQLstring_free(&text);
        int column = 0;
        for (int i = 0; rc == 0 && i < (leading_ints < 0 ? 1 : leading_ints); ++i, ++column)
            rc = db_cli_define_by_pos(&s->def, SQL_C_SLONG, s->ints[column], sizeof(int32_t),
                                      s->int_ind[column]);
        if (rc == 0 && leading_ints < 0)
            rc = db_cli_define_by_pos(&s->def, SQL_C_SBIGINT, s->bigs, sizeof(int64_t), s->big_ind);
        if (rc == 0 && with_autolock)
            rc = db_cli_define_by_pos(&s->def, SQL_C_CHAR, s->autolock, 2, s->autolock_ind);
        if (rc == 0)
            rc = db_cli_define_by_pos(&s->def, SQL_C_CHAR, s->lock_type, 2, s->lock_type_ind);
        for (int i = 0; rc == 0 && i < trailing_ints; ++i, ++column)
            rc = db_cli_define_by_pos(&s->def, SQL_C_SLONG, s->ints[column], sizeof(int32_t),
                                      s->int_ind[column]);
        if (rc != 0)
            return lockFailScan(conn, scan, rc, false);
        rc = db_cli_execute_stmt(&s->def, kLockScanRows);
        if (rc != 0)
            return lockFailScan(conn, scan, rc, true);
        rc = lockFetchBlock(conn, scan);
        if (rc != 0)
            return rc;
    } else if (step == DB_LOCK_SCAN_NEXT) {
        if (*scan == nullptr)
            return kLockNoScan;
        if ((*scan)->at >= (*scan)->rows && !(*scan)->end) {
            const int rc = lockFetchBlock(conn, scan);
            if (rc != 0)
                return rc;
        }
    } else {
        return ZE_INVALID_PARAM_VALUE;
    }
    if ((*scan)->at >= (*scan)->rows) {
        lockEndScan(conn, scan, true);
        return ZE_FINISHED;
    }
    return 0;
}

} // namespace

int DBS_layer_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                       const int64_t* area) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    return lockLayerCall(conn, "zel_add_layerLock", zel_id, layer_id, code, area, 1);
}

int DBS_layer_lock_modify(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id, int code,
                          const int64_t* area) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    return lockLayerCall(conn, "zel_upd_layerLock", zel_id, layer_id, code, area, 0);
}

int DBS_layer_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t layer_id,
                          int automatic) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[3] = {lockNum(zel_id), lockNum(layer_id), lockChar(automatic ? 'Y' : 'N')};
    return lockCall(conn, "zel_delete_lyrLk", params, 3);
}

int DBS_layer_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[1] = {lockNum(zel_id)};
    return lockCall(conn, "zel_del_lyrLkbyId", params, 1, 0);
}

int DBS_table_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id,
                       int code) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[3] = {lockNum(zel_id), lockNum(registration_id),
                           lockChar(code == 2 ? 'E' : 'S')};
    if (code != 1 && code != 2)
        return ZE_INVALID_PARAM_VALUE;
    return lockCall(conn, "zel_add_tableLock", params, 3);
}

int DBS_table_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t registration_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[2] = {lockNum(zel_id), lockNum(registration_id)};
    return lockCall(conn, "zel_del_tableLock", params, 2);
}

int DBS_table_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[1] = {lockNum(zel_id)};
    return lockCall(conn, "zel_del_tabLkbyId", params, 1, 0);
}

int DBS_layer_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                        DB_LayerLockRecord* record, void** scan) {
    if (conn == nullptr || scan == nullptr || (step != DB_LOCK_SCAN_END && record == nullptr))
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_layer_locks_table_name(conn, table);
    auto** s = reinterpret_cast<DbLockScan**>(scan);
    int rc = lockScanStep(conn, step, where,
                          "SELECT zel_id,layer_id,autolock,lock_type,minx,miny,maxx,maxy      ",
                          table, 2, true, 4, s);
    if (rc != 0 || step == DB_LOCK_SCAN_END)
        return rc;
    DbLockScan* l = *s;
    const int r = l->at++;
    record->zel_id = l->ints[0][r];
    record->layer_id = l->ints[1][r];
    const bool area = l->int_ind[2][r] != SQL_NULL_DATA;
    if (l->autolock[r][0] != 'N')
        record->code = 4;
    else
        record->code = (l->lock_type[r][0] == 'E' ? 1 : 0) + (area ? 2 : 0);
    record->minx = area ? l->ints[2][r] : kLockNoArea;
    record->miny = area ? l->ints[3][r] : kLockNoArea;
    record->maxx = area ? l->ints[4][r] : 0;
    record->maxy = area ? l->ints[5][r] : 0;
    return 0;
}

int DBS_table_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                        DB_TableLockRecord* record, void** scan) {
    if (conn == nullptr || scan == nullptr || (step != DB_LOCK_SCAN_END && record == nullptr))
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_table_locks_table_name(conn, table);
    auto** s = reinterpret_cast<DbLockScan**>(scan);
    int rc = lockScanStep(conn, step, where, "SELECT zel_id,registration_id,lock_type", table, 2,
                          false, 0, s);
    if (rc != 0 || step == DB_LOCK_SCAN_END)
        return rc;
    DbLockScan* l = *s;
    const int r = l->at++;
    record->zel_id = l->ints[0][r];
    record->registration_id = l->ints[1][r];
    record->code = l->lock_type[r][0] == 'E' ? 2 : 1;
    return 0;
}

// ---- State and object locks ------------------------------------------------------------

namespace {

// The two characters of a state lock mode; false outside 0 to 6.
bool lockStateMode(int code, char* autolock, char* lock_type) {
    static const char kAuto[] = "NNNNYYY";
    static const char kType[] = "-XSESEM";
    if (code < 0 || code > 6)
        return false;
    *autolock = kAuto[code];
    *lock_type = kType[code];
    return true;
}

} // namespace

int DBS_state_lock_add(_DB_ConnectionRecord* conn, int32_t zel_id, int64_t state_id, int code) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    char autolock = 0, lock_type = 0;
    if (!lockStateMode(code, &autolock, &lock_type))
        return ZE_INVALID_PARAM_VALUE;
    LockParam params[4] = {lockNum(zel_id), lockBig(state_id), lockChar(autolock),
                           lockChar(lock_type)};
    return lockCall(conn, "zel_add_stateLock", params, 4);
}

int DBS_state_lock_delete(_DB_ConnectionRecord* conn, int32_t zel_id, int64_t state_id,
                          int automatic) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[3] = {lockNum(zel_id), lockBig(state_id), lockChar(automatic ? 'Y' : 'N')};
    return lockCall(conn, "zel_del_stateLock", params, 3);
}

int DBS_state_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[1] = {lockNum(zel_id)};
    return lockCall(conn, "zel_del_stLk_byId", params, 1, 0);
}

int DBS_object_lock_add(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                        int code) {
    if (conn == nullptr || object_lock == nullptr)
        return ZE_INVALID_POINTER;
    if (code < 0 || code > 2)
        return ZE_INVALID_PARAM_VALUE;
    LockParam params[6] = {lockNum(object_lock->zel_id),      lockNum(object_lock->object_id),
                           lockNum(object_lock->object_type), lockNum(object_lock->application_id),
                           lockChar(code == 2 ? 'Y' : 'N'),   lockChar(code == 0 ? 'S' : 'E')};
    return lockCall(conn, "zel_add_objLock", params, 6);
}

int DBS_object_lock_delete(_DB_ConnectionRecord* conn, const DB_ObjectLockRecord* object_lock,
                           int automatic) {
    if (conn == nullptr || object_lock == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[5] = {lockNum(object_lock->zel_id), lockNum(object_lock->object_id),
                           lockNum(object_lock->object_type), lockNum(object_lock->application_id),
                           lockChar(automatic ? 'Y' : 'N')};
    return lockCall(conn, "zel_del_objLock", params, 5, 1, kMissingIsDone);
}

int DBS_object_lock_delete_user(_DB_ConnectionRecord* conn, int32_t zel_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    LockParam params[1] = {lockNum(zel_id)};
    return lockCall(conn, "zel_del_objLkbyId", params, 1, 1, kCommitFirst);
}

int DBS_state_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                        DB_StateLockRecord* record, void** scan) {
    if (conn == nullptr || scan == nullptr || (step != DB_LOCK_SCAN_END && record == nullptr))
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_state_locks_table_name(conn, table);
    auto** s = reinterpret_cast<DbLockScan**>(scan);
    int rc = lockScanStep(conn, step, where, "SELECT zel_id,state_id,autolock,lock_type", table, -1,
                          true, 0, s);
    if (rc != 0 || step == DB_LOCK_SCAN_END)
        return rc;
    DbLockScan* l = *s;
    const int r = l->at++;
    record->zel_id = l->ints[0][r];
    record->state_id = l->bigs[r];
    const bool automatic = l->autolock[r][0] == 'Y';
    switch (l->lock_type[r][0]) {
    case '-':
        record->code = 0;
        break;
    case 'X':
        record->code = 1;
        break;
    case 'M':
        record->code = 6;
        break;
    case 'S':
        record->code = automatic ? 4 : 2;
        break;
    default:
        record->code = automatic ? 5 : 3;
        break;
    }
    return 0;
}

int DBS_object_lock_scan(_DB_ConnectionRecord* conn, int step, const WCHAR* where,
                         DB_ObjectLockRecord* record, void** scan) {
    if (conn == nullptr || scan == nullptr || (step != DB_LOCK_SCAN_END && record == nullptr))
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_object_locks_table_name(conn, table);
    auto** s = reinterpret_cast<DbLockScan**>(scan);
    int rc =
        lockScanStep(conn, step, where,
                     "SELECT zel_id,object_id,object_type,application_id,autolock,lock_type      ",
                     table, 4, true, 0, s);
    if (rc != 0 || step == DB_LOCK_SCAN_END)
        return rc;
    DbLockScan* l = *s;
    const int r = l->at++;
    record->zel_id = l->ints[0][r];
    record->object_id = l->ints[1][r];
    record->object_type = l->ints[2][r];
    record->application_id = l->ints[3][r];
    if (l->lock_type[r][0] != 'E')
        record->code = 0;
    else
        record->code = l->autolock[r][0] == 'Y' ? 2 : 1;
    return 0;
}

int DBS_state_is_marked(_DB_ConnectionRecord* conn, int64_t state_id, int* marked) {
    if (conn == nullptr || marked == nullptr)
        return ZE_INVALID_POINTER;
    *marked = 0;
    if (state_id == -1)
        return 0;
    WCHAR text[kLockTextUnits];
    ZES_wsprintf(text,
                 "SELECT state_id FROM   %s.state_locks WHERE  lock_type = '%s' AND state_id = ?",
                 "ZEL", "M");
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int64_t id = state_id, found = 0;
    SQLLEN found_ind = 0;
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &found, sizeof found, &found_ind);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc == 0)
            *marked = 1;
        else if (rc == ZE_FINISHED)
            rc = 0;
    }
    if (rc == 0)
        rc = db_commit_ddlsql2(conn);
    if (rc != 0) {
        db_rollback_ddlsql2(conn);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return 0;
}
