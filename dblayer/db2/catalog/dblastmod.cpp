/*
 * Reads and writes the last-modified times of lineages and catalogue tables. The setters turn
 * seconds into a time text, bind it to a stored procedure and go through one shared call step that
 * also binds the procedure's message outputs; a failure message then becomes the connection's
 * extended error and an engine code. The advance is a plain UPDATE instead, so that comparing and
 * storing happen in one statement. A write that reached the database is followed by a commit or a
 * rollback on the second connection before its function returns.
 */
#include "dblastmod.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "dbcoltype.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbinstance.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbspmsg.h"
#include "zel_errors.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// 26 characters and the closing null: 2024-03-05-07.08.09.000000 fills it exactly.
enum { kLmTimeUnits = 27 };

// The procedures' time text of a calendar time (local time).
void lmTimeText(int32_t time, WCHAR* out) {
    const time_t t = time;
    struct tm local;
    localtime_r(&t, &local);
    char text[kLmTimeUnits + 16];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d-%02d.%02d.%02d.%06d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0);
    int i = 0;
    for (; i < kLmTimeUnits - 1 && text[i]; ++i)
        out[i] = static_cast<WCHAR>(text[i]);
    out[i] = 0;
}

// mktime takes the fields as local time, the counterpart of localtime_r on the writing side;
// fractions of a second are lost.
int32_t lmCalendar(const SQL_TIMESTAMP_STRUCT& ts) {
    struct tm calendar;
    db_dbms_to_zel_date(&ts, &calendar, SQL_TIMESTAMP);
    return static_cast<int32_t>(std::mktime(&calendar));
}

// Procedures report engine codes shifted down by 20000: -20037 comes back as -37. Codes from
// -20998 to -20001 map to -998 to -1; any other becomes ZE_DBMS_ERROR, and lmProcedureFailed then
// keeps the raw code beside it.
int lmStatusCode(int32_t msg_code) {
    return msg_code >= -20998 && msg_code <= -20001 ? msg_code + 20000 : ZE_DBMS_ERROR;
}

// A procedure's non-zero msgCode as the connection's extended error: its
// code.
int lmProcedureFailed(_DB_ConnectionRecord* conn, int32_t msg_code, const WCHAR* text,
                      const WCHAR* message) {
    const int code = lmStatusCode(msg_code);
    db_set_xerr_fields(&conn->xerr, code, code == ZE_DBMS_ERROR ? msg_code : 0, text,
                       message && message[0] ? message : nullptr);
    return code;
}

// Binds the message outputs after the inputs (rc is the answer of their
// binding) and executes the call, rolling the second connection back when it
// fails; a failure is recorded as the extended error. The statement is freed.
int lmCall(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int rc, DB_SpMessage* msg) {
    // Bindings carry no position, so the order of the calls decides the marker: of the four
    // markers in the lineage call, two inputs leave the last two to the message.
    rc = db_sp_bind_message(def, rc, msg);
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, 1);
        // Only a call that was executed can have changed something, so a failed binding needs no
        // rollback.
        if (rc != 0)
            db_rollback_ddlsql2(conn);
    }
    // The error is read from the statement and must be taken before db_cli_free. The outputs lie
    // in the caller's variables and stay readable afterwards.
    if (rc != 0)
        db_cli_set_xerr(conn, def);
    db_cli_free(def);
    return rc;
}

// The failed procedure's message as the extended error, the second
// connection rolled back: its code.
int lmMessageFailed(_DB_ConnectionRecord* conn, const DB_SpMessage& msg, const WCHAR* error) {
    // lmCall has freed the statement by now, so the error comes from the message outputs. A
    // procedure can execute without error and still refuse, which is why callers test msg.failed()
    // after lmCall.
    const int code = lmProcedureFailed(conn, msg.code, error, msg.textOr(nullptr));
    db_rollback_ddlsql2(conn);
    return code;
}

// The bare name of a catalogue table ("owner.table") into bare: 0, -37
// when the owner is not the instance administrator, or the parse's code.
int lmCatalogueTable(_DB_ConnectionRecord* conn, const WCHAR* table, WCHAR* bare) {
    // The table times are looked up by bare name alone, so the owner is checked here; otherwise a
    // table of the same name under another owner would move the catalogue table's time.
    WCHAR owner[DB_OWNER_UNITS + 1] = {0};
    const int rc = DB_table_parse_name(conn, table, nullptr, owner, bare);
    if (rc != 0)
        return rc;
    return DB_instance_user_is_zel_admin(conn, owner) ? 0 : ZE_TABLE_NOEXIST;
}

} // namespace

int DBS_lineage_time_last_modified_get(_DB_ConnectionRecord* conn, int64_t lineage,
                                       int32_t* lineage_time, int32_t* instance_time) {
    *lineage_time = 0;
    *instance_time = 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_lineages_modified_table_name(conn, table);
    WCHAR text[DB_NAME_OUT_UNITS + 128];
    ZES_wsprintf(text,
                 "SELECT lineage_name, time_last_modified FROM %U WHERE  lineage_name = ? OR "
                 "lineage_name = ?",
                 table);
    // One query fetches both rows, -1 being the instance's. Asked for lineage -1, the same row
    // fills both outputs, which is why the loop below makes two separate tests.
    int64_t binds[2] = {lineage, -1};
    int64_t name = 0;
    SQL_TIMESTAMP_STRUCT ts;
    std::memset(&ts, 0, sizeof ts);
    SQLLEN name_ind = 0, ts_ind = 0;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &binds[i], 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SBIGINT, &name, sizeof name, &name_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ts_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        const int32_t t = ts_ind == SQL_NULL_DATA ? 0 : lmCalendar(ts);
        if (name == lineage)
            *lineage_time = t;
        if (name == -1)
            *instance_time = t;
    }
    // Running out of rows is the normal end. The commit ends the read's transaction on the second
    // connection.
    if (rc == DB_CLI_END_OF_ROWS) {
        db_cli_free(&def);
        db_commit_ddlsql2(conn);
        return 0;
    }
    db_cli_set_xerr(conn, &def);
    // Asked before the free, as the answer is drawn from the statement. A lost connection gets no
    // commit.
    const bool lost = db_cli_connection_failed(&def) != 0;
    db_cli_free(&def);
    if (lost)
        return DB_CLI_ERR_LOST;
    db_commit_ddlsql2(conn);
    return rc;
}

int DBS_lineage_time_last_modified_set(_DB_ConnectionRecord* conn, int64_t lineage, int32_t time) {
    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, "zel_ins_lastLnMod", nullptr, name);
    WCHAR text[DB_NAME_OUT_UNITS + 32];
    ZES_wsprintf(text, "call %U(?,?,?,?) ", name);
    WCHAR when[kLmTimeUnits] = {0};
    lmTimeText(time, when);
    int64_t value = lineage;
    DB_SpMessage msg;
    SQLLEN when_ind = SQL_NTS;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &value, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kLmTimeUnits - 1, when,
                                kLmTimeUnits, &when_ind);
    // A failure of the call itself is reduced to ZE_DBMS_ERROR, its details already recorded by
    // lmCall; a refusal by the procedure keeps its translated code.
    if (lmCall(conn, &def, rc, &msg) != 0)
        return ZE_DBMS_ERROR;
    if (msg.failed()) {
        WCHAR error[DB_NAME_OUT_UNITS + 128];
        char decimal[24];
        std::snprintf(decimal, sizeof decimal, "%lld", static_cast<long long>(lineage));
        ZES_wsprintf(error,
                     "Error executing stored procedure(%s) to set time last modified for lineage "
                     "%s.",
                     "zel_ins_lastLnMod", decimal);
        return lmMessageFailed(conn, msg, error);
    }
    return db_commit_ddlsql2(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

int DBS_table_time_last_modified_get(_DB_ConnectionRecord* conn, int32_t* times) {
    // Zeroed first, so a table without a row, or with a null time, reads as 0.
    for (int i = 0; i < DB_TLM_COUNT; ++i)
        times[i] = 0;
    // The order has to match the DB_TLM_ indexes, as a name's position here is its slot in times.
    static const WCHAR* const kTables[DB_TLM_COUNT] = {
        u"layers", u"table_registry", u"zel_xml_columns", u"raster_columns", u"zel_archives"};
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_tables_modified_table_name(conn, table);
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(text, "SELECT table_name, time_last_modified FROM %U ", table);
    WCHAR name[DB_TABLE_UNITS + 1] = {0};
    SQL_TIMESTAMP_STRUCT ts;
    std::memset(&ts, 0, sizeof ts);
    SQLLEN name_ind = 0, ts_ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, name, DB_TABLE_UNITS + 1, &name_ind);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ts_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    while (rc == 0) {
        rc = db_cli_fetch(&def);
        if (rc != 0)
            break;
        // With a null indicator the buffer may still hold the previous row's value, so such a row
        // is skipped whole.
        if (name_ind == SQL_NULL_DATA || ts_ind == SQL_NULL_DATA)
            continue;
        for (int i = 0; i < DB_TLM_COUNT; ++i)
            if (db_compare_names(conn, name, kTables[i]) == 0) {
                times[i] = lmCalendar(ts);
                break;
            }
    }
    db_cli_free(&def);
    return rc == DB_CLI_END_OF_ROWS ? 0 : rc;
}

int DBS_table_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* table,
                                     int32_t* time) {
    WCHAR bare[DB_TABLE_UNITS + 1] = {0};
    int rc = lmCatalogueTable(conn, table, bare);
    if (rc != 0)
        return rc;

    WCHAR name[DB_NAME_OUT_UNITS];
    db_make_proc_name(conn, "zel_upd_lastMod", nullptr, name);
    WCHAR text[DB_NAME_OUT_UNITS + 32];
    ZES_wsprintf(text, "call %U (?,?,?,?,?) ", name);
    WCHAR when[kLmTimeUnits] = {0};
    lmTimeText(*time, when);
    WCHAR stored[kLmTimeUnits] = {0};
    DB_SpMessage msg;
    SQLLEN bare_ind = SQL_NTS, when_ind = SQL_NTS, stored_ind = 0;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    rc = db_cli_prepare_stmt(&def, text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 128, bare, DB_TABLE_UNITS + 1,
                                &bare_ind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kLmTimeUnits - 1, when,
                                kLmTimeUnits, &when_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kLmTimeUnits - 1, stored,
                                       kLmTimeUnits, &stored_ind);
    rc = lmCall(conn, &def, rc, &msg);
    if (rc != 0)
        return rc;
    if (msg.failed()) {
        WCHAR error[DB_NAME_OUT_UNITS + DB_TABLE_UNITS + 96];
        ZES_wsprintf(error,
                     "Error executing stored procedure(%s) to set time last modified for table "
                     "%U.",
                     "zel_upd_lastMod", table);
        return lmMessageFailed(conn, msg, error);
    }
    if (db_commit_ddlsql2(conn) != 0)
        return ZE_DBMS_ERROR;
    // The commit has gone through, so an answer that is null or does not read as six numbers is no
    // error: *time then keeps the value the caller sent.
    if (stored_ind != SQL_NULL_DATA) {
        char narrow[kLmTimeUnits] = {0};
        // Units outside ASCII become '?', which stops the scan, where a bare cast could turn them
        // into a digit.
        for (int i = 0; i < kLmTimeUnits - 1 && stored[i]; ++i)
            narrow[i] = static_cast<char>(stored[i] < 128 ? stored[i] : '?');
        struct tm local;
        std::memset(&local, 0, sizeof local);
        if (std::sscanf(narrow, "%4d-%2d-%2d %2d:%2d:%2d", &local.tm_year, &local.tm_mon,
                        &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) == 6) {
            // struct tm counts years from 1900 and months from 0: 2024-03 becomes 124 and 2. With
            // tm_isdst at -1 mktime works out itself whether daylight saving applied.
            local.tm_year -= 1900;
            local.tm_mon -= 1;
            local.tm_isdst = -1;
            *time = static_cast<int32_t>(std::mktime(&local));
        }
    }
    return 0;
}

int db_table_time_last_modified_advance(_DB_ConnectionRecord* conn, const WCHAR* table,
                                        int32_t time) {
    WCHAR bare[DB_TABLE_UNITS + 1] = {0};
    int rc = lmCatalogueTable(conn, table, bare);
    if (rc != 0)
        return rc;
    // The statement compares UPPER(table_name), so the name bound to it has to be upper case as
    // well.
    UPPERCASE(conn, bare, DB_TABLE_UNITS + 1);
    WCHAR modified[DB_NAME_OUT_UNITS];
    db_make_tables_modified_table_name(conn, modified);
    WCHAR text[DB_NAME_OUT_UNITS + 192];
    // The database compares against the value stored at the moment of the update. With 10:00:05
    // stored, advancing to 10:00:03 or 10:00:05 stores 10:00:06, and advancing to 10:00:09 stores
    // 10:00:09, so the time moves forward in each case.
    ZES_wsprintf(text,
                 "UPDATE %U SET time_last_modified = CASE WHEN time_last_modified >= ? THEN "
                 "time_last_modified + 1 SECOND ELSE ? END WHERE UPPER(table_name) = ?",
                 modified);
    const time_t t = time;
    struct tm local;
    localtime_r(&t, &local);
    SQL_TIMESTAMP_STRUCT when;
    std::memset(&when, 0, sizeof when);
    db_zel_date_to_dbms(&local, &when, SQL_TIMESTAMP);
    SQLLEN bare_ind = SQL_NTS;
    DB_CLI_DEF def;
    db_cli_init2(conn, &def);
    rc = db_cli_prepare_stmt(&def, text);
    // Both time markers, in the comparison and in the ELSE branch, read the same buffer; the name
    // takes the third.
    for (int i = 0; rc == 0 && i < 2; ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &when, 0,
                                nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, 128, bare, DB_TABLE_UNITS + 1,
                                &bare_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // Tested ahead of the general failure below, because here the extended error is made from the
    // table's name and not read from the statement.
    if (rc == DB_CLI_NO_ROWS) {
        // No row of the table: the time cannot be kept.
        WCHAR error[DB_NAME_OUT_UNITS + DB_TABLE_UNITS + 64];
        ZES_wsprintf(error, "No time last modified for table %U.", table);
        db_set_xerr_fields(&conn->xerr, ZE_DBMS_ERROR, 100, error, nullptr);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return ZE_DBMS_ERROR;
    }
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        db_rollback_ddlsql2(conn);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    return db_commit_ddlsql2(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}
