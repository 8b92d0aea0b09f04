/*
 * Stores CLI failures as the extended error of a connection or stream record, and reads or clears
 * that error. db_dberr_of builds its record from a statement descriptor and passes it to dberr,
 * which logs and then stores; db_stream_err does the same for a stream. The setters end in
 * db_set_xerr_fields, which overwrites both codes and both texts, so a new error replaces the
 * previous one completely.
 */
#include "dberror.h"

#include <cstring>

#include "dbconn.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

// units counts the terminator and must be at least 1. With units 4 and source ABCDE, n stops at 3
// and dst becomes ABC plus the zero; a null source gives an empty text.
void db2_copy_cut(WCHAR* dst, size_t units, const WCHAR* src) {
    size_t n = 0;
    if (src)
        while (n + 1 < units && src[n])
            ++n;
    if (n)
        std::memcpy(dst, src, n * sizeof(WCHAR));
    dst[n] = 0;
}

} // namespace

void db_set_xerr_fields(ZE_ERRORW* xerr, int32_t code, int32_t native, const WCHAR* message,
                        const WCHAR* second) {
    xerr->zel_error = code;
    xerr->ext_error = native;
    db2_copy_cut(xerr->err_msg1, ZE_ERR_MSG1_LEN, message);
    db2_copy_cut(xerr->err_msg2, ZE_ERR_MSG2_LEN, second);
}

void dberr(_DB_ConnectionRecord* conn, DB_CliErrorRecord record) {
    if (!conn)
        return;
    // The status reaches only the log; the extended error below always carries DB_CLI_ERR_DBMS.
    ZES_print_zelerr(conn->error_log, 1, "ZEL_Database Error: %d  %U\n", record.status,
                     record.sqlstate);
    ZES_print_zelerr(conn->error_log, 1, "ODBC Error: %U\n", record.sqlstate);
    ZES_print_zelerr(conn->error_log, 1, "Database Error: %ld\n",
                     static_cast<long>(record.native_error));
    ZES_print_zelerr(conn->error_log, 1, "Error Message: %U\n", record.message);
    db_set_xerr_fields(&conn->xerr, DB_CLI_ERR_DBMS, record.native_error, record.message,
                       record.sqlstate);
}

void db_dberr_of(_DB_ConnectionRecord* conn, const DB_CLI_DEF* def, int status) {
    DB_CliErrorRecord e{};
    e.status = status;
    e.native_error = def->native_error;
    std::memcpy(e.sqlstate, def->sqlstate, sizeof e.sqlstate);
    ZES_wstrncpy(e.message, def->message, DB_CLI_ERR_MSG_UNITS - 1);
    dberr(conn, e);
}

void db_stream_err(_DB_StreamRecord* stream, DB_CliErrorRecord record) {
    if (!stream)
        return;
    ZE_ERRLOG* log = stream->conn ? stream->conn->error_log : nullptr;
    ZES_print_zelerr(log, 1, "ZEL_ODBC_STREAM Error: %d  %U\n", record.status, record.message);
    db_set_xerr_fields(&stream->xerr, DB_CLI_ERR_DBMS, record.native_error, record.message,
                       record.sqlstate);
}

void db_copy_dberrno_to_stream(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    if (!conn || !stream)
        return;
    db_set_xerr_fields(&stream->xerr, conn->xerr.zel_error, conn->xerr.ext_error,
                       conn->xerr.err_msg1, nullptr);
}

ZE_ERRORW DB_instance_get_xerr(_DB_ConnectionRecord* conn) {
    ZE_ERRORW copy;
    std::memset(&copy, 0, sizeof copy);
    if (conn != nullptr)
        copy = conn->xerr;
    return copy;
}

_DB_ConnectionRecord* DB_instance_clear_xerr(_DB_ConnectionRecord* conn) {
    if (conn)
        db_set_xerr_fields(&conn->xerr, 0, 0, nullptr, nullptr);
    return conn;
}

// The returned address is the live record, which the next error on the stream overwrites, while
// the copy keeps its values. For a null stream the copy is left untouched.
ZE_ERRORW* DB_stream_get_xerr(_DB_StreamRecord* stream, ZE_ERRORW* copy) {
    if (!stream)
        return nullptr;
    if (copy)
        *copy = stream->xerr;
    return &stream->xerr;
}

void DB_stream_clear_xerr(_DB_StreamRecord* stream) {
    if (stream)
        db_set_xerr_fields(&stream->xerr, 0, 0, nullptr, nullptr);
}
