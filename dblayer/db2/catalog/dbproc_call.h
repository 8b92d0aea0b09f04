// One call of an engine stored procedure on the current connection, with
// the procedure contract of the catalogue's writers: the values bound in
// order, the status pair (message code, message text) last; a message code
// between -20999 and -20000 becomes the engine code plus 20000, any other
// non-zero code -51 with the code as the DBMS code.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelwstr.h"

namespace dbproc {

using namespace db2cli;

constexpr int kLyCallParams = 32;
constexpr int kLyMsgUnits = 1024;

// One call of an engine procedure on the current connection, its values
// bound in order and its status pair (msgCode, reserved) last.
struct LyProcCall {
    _DB_ConnectionRecord* conn;
    DB_CLI_DEF def;
    WCHAR name[DB_NAME_OUT_UNITS];
    int32_t code = 0;
    SQLLEN code_ind = 0;
    WCHAR text[kLyMsgUnits + 1] = {0};
    SQLLEN text_ind = 0;
    SQLLEN ind[kLyCallParams];
    int count = 0;
    int rc = 0;

    LyProcCall(_DB_ConnectionRecord* c, const char* procedure, const char* markers) : conn(c) {
        db_make_proc_name(conn, procedure, nullptr, name);
        WCHAR sql[DB_NAME_OUT_UNITS + 128];
        ZES_wsprintf(sql, "call %U (%s)", name, markers);
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, sql);
    }
    ~LyProcCall() { db_cli_free(&def); }
    LyProcCall(const LyProcCall&) = delete;
    LyProcCall& operator=(const LyProcCall&) = delete;

    SQLLEN* next(bool null) {
        SQLLEN* p = &ind[count++];
        *p = null ? SQL_NULL_DATA : 0;
        return p;
    }
    void integer(const int32_t* v, bool null = false) {
        SQLLEN* p = next(null);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, const_cast<int32_t*>(v), 0,
                                    p);
    }
    void real(const double* v, bool null = false) {
        SQLLEN* p = next(null);
        if (rc == 0)
            rc =
                db_cli_bind_by_pos(&def, SQL_C_DOUBLE, SQL_DOUBLE, 0, const_cast<double*>(v), 0, p);
    }
    // A UTF-16 text; null or empty with empty_null sends NULL.
    void text16(const WCHAR* v, bool empty_null = false) {
        static const WCHAR kNothing[1] = {0};
        const bool null = v == nullptr || (empty_null && v[0] == 0);
        if (v == nullptr)
            v = kNothing;
        SQLLEN* p = next(null);
        if (!null)
            *p = SQL_NTS;
        const SQLULEN units = ZES_wstrlen(v) + 1;
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, units, const_cast<WCHAR*>(v),
                                    static_cast<SQLLEN>(units), p);
    }
    void text8(const char* v) {
        SQLLEN* p = next(false);
        *p = SQL_NTS;
        const SQLULEN bytes = std::strlen(v) + 1;
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_CHAR, SQL_VARCHAR, bytes, const_cast<char*>(v),
                                    static_cast<SQLLEN>(bytes), p);
    }
    // Binds the status pair and executes: 0, or the call-level failure.
    int execute() {
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &code, 0, &code_ind);
        if (rc == 0)
            rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kLyMsgUnits, text,
                                           kLyMsgUnits + 1, &text_ind);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        return rc;
    }
    bool failed() const { return code_ind != SQL_NULL_DATA && code != 0; }
    const WCHAR* message() const { return text_ind == SQL_NULL_DATA ? u"" : text; }

    // The procedure's message code as the extended error: its engine code.
    int procedureFailure() {
        int mapped = ZE_DBMS_ERROR;
        int32_t native = code;
        if (code >= -20998 && code <= -20001) {
            mapped = code + 20000;
            native = 0;
        }
        WCHAR what[DB_NAME_OUT_UNITS + 40];
        ZES_wsprintf(what, "Error executing stored procedure %U", name);
        db_set_xerr_fields(&conn->xerr, mapped, native, what,
                           message()[0] != 0 ? message() : nullptr);
        return mapped;
    }
    // A call-level failure as the extended error: -51.
    int cliFailure() {
        db_cli_set_xerr(conn, &def);
        return ZE_DBMS_ERROR;
    }
    // Executes: 0, or the call-level or the procedure's failure.
    int run() {
        if (execute() != 0)
            return cliFailure();
        return failed() ? procedureFailure() : 0;
    }
};

} // namespace dbproc
