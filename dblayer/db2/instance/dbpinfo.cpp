#include "dbpinfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbspmsg.h"
#include "zel_coordref.h"
#include "zel_errors.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// An input parameter of a procedure call: an integer or a short text.
struct SpParam {
    bool text;
    int32_t number;
    WCHAR chars[DB_PINFO_NAME_BYTES + 1];
    SQLLEN ind;
};

SpParam spInt(int32_t v) {
    SpParam p{};
    p.number = v;
    return p;
}

SpParam spText(const WCHAR* v, size_t units) {
    SpParam p{};
    p.text = true;
    if (v)
        ZES_wstrncpy(p.chars, v, static_cast<int>(std::min<size_t>(units, DB_PINFO_NAME_BYTES)));
    p.ind = SQL_NTS;
    return p;
}

// The status convention of the engine's procedures: the engine code of a
// non-zero msgCode.
int statusCode(int32_t msg_code) {
    return msg_code >= -20998 && msg_code <= -20001 ? msg_code + 20000 : ZE_DBMS_ERROR;
}

// "call ZEL.<procedure> (?,...)" on the second connection with the inputs,
// then msgCode and the message. A failed call is rolled back and recorded;
// otherwise the second connection is committed, and a msgCode that is
// neither null nor 0 is rolled back after the commit and recorded. 0 or -51.
int pinfoCall(_DB_ConnectionRecord* conn, const char* procedure, SpParam* params, int count) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, procedure, nullptr, name);
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(text, " call %U (", name);
    for (int i = 0; i < count + 2; ++i)
        ZES_wstrcat(text, i == 0 ? u"?" : u",?");
    ZES_wstrcat(text, u")");

    DB_SpMessage msg;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    for (int i = 0; rc == 0 && i < count; ++i)
        rc = params[i].text
                 ? db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_PINFO_NAME_BYTES,
                                      params[i].chars, DB_PINFO_NAME_BYTES + 1, &params[i].ind)
                 : db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &params[i].number, 0,
                                      &params[i].ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_rollback_ddlsql2(conn);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    rc = db_commit_ddlsql2(conn);
    if (rc == 0 && msg.failed()) {
        db_rollback_ddlsql2(conn);
        WCHAR wide[DB_NAME_OUT_UNITS];
        ZES_wsprintf(wide, "%s", procedure);
        db_cli_set_sp_xerr(conn, &def, msg.code, msg.textOr(u""), wide);
        rc = ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

// The result buffers of a row read.
struct PinfoRow {
    int32_t ints[10]; // zel_id, server_id, rcount ... fb_kbytes
    SQL_TIMESTAMP_STRUCT start;
    WCHAR owner[DB_PINFO_OWNER_UNITS + 1];
    char direct[4];
    char sysname[DB_PINFO_NAME_BYTES + 1];
    char nodename[DB_PINFO_NAME_BYTES + 1];
    char xdr[4];
    SQLLEN ind[16];
};

const char kColumns[] =
    "SELECT zel_id, server_id, start_time, rcount, wcount, opcount, numlocks, fb_partial, "
    "fb_count, fb_fcount, fb_kbytes, owner, direct_connect, sysname, nodename, xdr_needed FROM %U";

int defineRow(DB_CLI_DEF* def, PinfoRow* row) {
    int rc = 0;
    int n = 0;
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &row->ints[i], 0, &row->ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_TYPE_TIMESTAMP, &row->start, sizeof row->start,
                                  &row->ind[n++]);
    for (int i = 2; rc == 0 && i < 10; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &row->ints[i], 0, &row->ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, row->owner, DB_PINFO_OWNER_UNITS + 1,
                                  &row->ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_CHAR, row->direct, sizeof row->direct, &row->ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_CHAR, row->sysname, sizeof row->sysname,
                                  &row->ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_CHAR, row->nodename, sizeof row->nodename,
                                  &row->ind[n++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_CHAR, row->xdr, sizeof row->xdr, &row->ind[n++]);
    return rc;
}

// A fetched name into the record's room, cut to fit and ended.
template <size_t N> void copyName(char (&to)[N], const char* from) {
    const size_t n = strnlen(from, N - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

void copyRow(const PinfoRow& row, _DB_ProcessInfo* out) {
    std::memset(out, 0, sizeof *out);
    out->zel_id = row.ints[0];
    out->server_id = row.ints[1];
    out->rcount = row.ints[2];
    out->wcount = row.ints[3];
    out->opcount = row.ints[4];
    out->numlocks = row.ints[5];
    out->fb_partial = row.ints[6];
    out->fb_count = row.ints[7];
    out->fb_fcount = row.ints[8];
    out->fb_kbytes = row.ints[9];
    struct tm calendar;
    std::memset(&calendar, 0, sizeof calendar);
    db_dbms_to_zel_date(&row.start, &calendar, SQL_TIMESTAMP);
    calendar.tm_isdst = -1;
    out->start_time = static_cast<int32_t>(std::mktime(&calendar));
    ZES_wstrncpy(out->owner, row.owner, DB_PINFO_OWNER_UNITS - 1);
    out->direct_connect = row.direct[0] == 'Y' ? 1 : 0;
    out->xdr_needed = row.xdr[0] == 'Y' ? 1 : 0;
    copyName(out->sysname, row.sysname);
    copyName(out->nodename, row.nodename);
}

// The row that the condition selects ("<column> = <id>").
int pinfoGet(_DB_ConnectionRecord* conn, const char* column, int32_t id, _DB_ProcessInfo* record) {
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_process_info_table_name(conn, table);
    WCHAR text[512];
    ZES_wsprintf(text, kColumns, table);
    WCHAR where[64];
    ZES_wsprintf(where, " WHERE %s = %d", column, id);
    ZES_wstrcat(text, where);

    PinfoRow row;
    std::memset(&row, 0, sizeof row);
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = defineRow(&def, &row);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 0 || rc == DB_CLI_END_OF_ROWS)
        db_commit_ddlsql2(conn);
    else
        db_rollback_ddlsql2(conn);
    if (rc == DB_CLI_END_OF_ROWS) {
        db_set_xerr_fields(&conn->xerr, DB_PINFO_NO_SUCH_PROCESS, 0,
                           u"No process information for the id", nullptr);
        db_cli_free(&def);
        return DB_PINFO_NO_SUCH_PROCESS;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    copyRow(row, record);
    return 0;
}

struct PinfoScan {
    DB_CLI_DEF def;
    PinfoRow row;
};

void scanFree(void** scan) {
    auto* s = static_cast<PinfoScan*>(*scan);
    if (s) {
        db_cli_free(&s->def);
        std::free(s);
    }
    *scan = nullptr;
}

} // namespace

int DBS_pinfo_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t server_id,
                  int32_t direct_connect, const WCHAR* sysname, const WCHAR* nodename,
                  int32_t xdr_needed) {
    SpParam p[] = {spInt(zel_id),
                   spInt(server_id),
                   spText(direct_connect ? u"Y" : u"F", 1),
                   spText(sysname, DB_PINFO_NAME_BYTES),
                   spText(nodename, DB_PINFO_NAME_BYTES),
                   spText(xdr_needed ? u"Y" : u"F", 1)};
    return pinfoCall(conn, "zel_insert_pinfo", p, 6);
}

int DBS_pinfo_update(_DB_ConnectionRecord* conn, const _DB_ProcessInfo* r) {
    SpParam p[] = {spInt(r->zel_id),   spInt(r->rcount),    spInt(r->wcount),
                   spInt(r->opcount),  spInt(r->numlocks),  spInt(r->fb_partial),
                   spInt(r->fb_count), spInt(r->fb_fcount), spInt(r->fb_kbytes)};
    return pinfoCall(conn, "zel_update_pinfo", p, 9);
}

int DBS_pinfo_delete(_DB_ConnectionRecord* conn, int32_t zel_id) {
    SpParam p[] = {spInt(zel_id)};
    return pinfoCall(conn, "zel_delete_pinfo", p, 1);
}

int DBS_pinfo_get(_DB_ConnectionRecord* conn, int32_t zel_id, _DB_ProcessInfo* record) {
    return pinfoGet(conn, "zel_id", zel_id, record);
}

int DBS_pinfo_get_by_server(_DB_ConnectionRecord* conn, int32_t server_id,
                            _DB_ProcessInfo* record) {
    return pinfoGet(conn, "server_id", server_id, record);
}

int DBS_pinfo_scan(_DB_ConnectionRecord* conn, int step, _DB_ProcessInfo* record, void** scan) {
    if (step == DB_PINFO_SCAN_END) {
        if (*scan)
            db_commit_ddlsql2(conn);
        scanFree(scan);
        return 0;
    }
    int rc = 0;
    if (step == DB_PINFO_SCAN_START) {
        scanFree(scan);
        auto* s = static_cast<PinfoScan*>(std::calloc(1, sizeof(PinfoScan)));
        if (!s)
            return ZE_OUT_OF_SVMEM;
        *scan = s;
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_process_info_table_name(conn, table);
        WCHAR text[512];
        ZES_wsprintf(text, kColumns, table);
        db_cli_init2(conn, &s->def);
        rc = db_cli_prepare_stmt(&s->def, text);
        if (rc == 0)
            rc = defineRow(&s->def, &s->row);
        if (rc == 0)
            rc = db_cli_execute_stmt(&s->def, 1);
    } else if (!*scan) {
        return ZE_FUNCTION_SEQUENCE_ERROR;
    }
    auto* s = static_cast<PinfoScan*>(*scan);
    if (rc == 0)
        rc = db_cli_fetch(&s->def);
    if (rc == 0) {
        copyRow(s->row, record);
        return 0;
    }
    if (rc == DB_CLI_END_OF_ROWS) {
        db_commit_ddlsql2(conn);
        scanFree(scan);
        return DB_CLI_END_OF_ROWS;
    }
    db_rollback_ddlsql2(conn);
    db_cli_set_xerr(conn, &s->def);
    scanFree(scan);
    return rc;
}

int DBS_lock_and_process_tables_purge(_DB_ConnectionRecord* conn) {
    DB_instance_clear_xerr(conn);
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, "zel_purge_pinfo", nullptr, name);
    WCHAR text[DB_NAME_OUT_UNITS + 32];
    ZES_wsprintf(text, "call %U (?,?,?)", name);
    WCHAR database[DB_DBNAME_UNITS] = {0};
    ZES_wstrncpy(database, conn->current_database, DB_DBNAME_UNITS - 1);
    DB_SpMessage msg;
    SQLLEN db_ind = SQL_NTS;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_DBNAME_UNITS - 1, database,
                                DB_DBNAME_UNITS, &db_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_rollback_ddlsql2(conn);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_commit_ddlsql2(conn);
    if (msg.failed()) {
        db_cli_set_sp_xerr(conn, &def, msg.code, msg.textOr(u""), u"zel_purge_pinfo");
        rc = statusCode(msg.code);
    }
    db_cli_free(&def);
    return rc;
}

int DB_instance_get_process_count(_DB_ConnectionRecord* conn, int, int32_t* count) {
    *count = 0;
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, "zel_process_count", nullptr, name);
    WCHAR text[DB_NAME_OUT_UNITS + 32];
    ZES_wsprintf(text, "call %U (?,?,?) ", name);
    int32_t value = 0;
    DB_SpMessage msg;
    SQLLEN value_ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &value, 0, &value_ind);
    rc = db_sp_bind_message(&def, rc, &msg);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql(conn);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    if (msg.failed()) {
        const int code = statusCode(msg.code);
        WCHAR text_out[DB_NAME_OUT_UNITS + 40];
        ZES_wsprintf(text_out, "Error executing stored procedure %U", name);
        db_set_xerr_fields(&conn->xerr, code, code == ZE_DBMS_ERROR ? msg.code : 0, text_out,
                           msg.textOr(nullptr));
        db_rollback_ddlsql(conn);
        return code;
    }
    if (db_commit_ddlsql(conn) != 0)
        return ZE_DBMS_ERROR;
    *count = value_ind == SQL_NULL_DATA ? 0 : value;
    return 0;
}
