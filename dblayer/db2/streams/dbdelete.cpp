// The delete of one row of a registered table by its row id.

#include <cstdio>

#include "dbconn.h"
#include "dbdelete.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbquery.h"
#include "dbstream.h"
#include "dbxml_io.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"

using namespace db2cli;

namespace {

constexpr LONG kDdlRegLayer = 4;
constexpr LONG kDdlRegRaster = 0x40;
constexpr LONG kDdlRegXml = 0x2000;
constexpr LONG kDdlRegMultiversion = 0x8;

} // namespace

int DB_stream_delete_row(_DB_StreamRecord* s, const ZE_REGINFO* reg, int32_t row_id) {
    if (s == nullptr || s->conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_stream_clear_xerr(s);
    if ((reg->flags & (kDdlRegLayer | kDdlRegRaster)) != 0)
        return DB_INSERT_NOT_HERE;
    if (reg->rowid_column[0] == 0)
        return DB_INSERT_NO_ROWID_COL;
    if (db_query_check_name(reg->owner, 0) != 0 || db_query_check_name(reg->table, 0) != 0 ||
        db_query_check_name(reg->rowid_column, 0) != 0 ||
        (reg->database[0] != 0 && db_query_check_name(reg->database, 0) != 0))
        return DB_INSERT_NAME_SYNTAX;
    WCHAR table[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    DB_table_make_name(nullptr, reg->owner, reg->table, table);
    char id[16];
    std::snprintf(id, sizeof id, "%d", int(row_id));
    SQLStringBuilder text{};
    db_SQLstring_reset(&text);
    int rc = db_SQLstring_concat(&text, "DELETE FROM ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&text, table);
    if (rc == 0)
        rc = db_SQLstring_concat(&text, " WHERE ");
    if (rc == 0)
        rc = db_SQLstring_concatW(&text, reg->rowid_column);
    if (rc == 0)
        rc = db_SQLstring_concat(&text, " = ");
    if (rc == 0)
        rc = db_SQLstring_concat(&text, id);
    if (rc != 0) {
        db_SQLstring_free(&text);
        return rc;
    }
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    rc = db_cli_prepare_stmt(&def, text.text);
    db_SQLstring_free(&text);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0) {
        SQLLEN rows = 0;
        SQLRowCount(def.hstmt, &rows);
        if (rows == 0)
            rc = DB_CLI_NO_ROWS;
    }
    if (rc == DB_CLI_NO_ROWS) {
        rc = DB_DELETE_ROW_NOT_FOUND;
    } else if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_stream_delete_row() Execute Error (%d).\n", rc);
        db_cli_set_stream_err(&def, s);
        rc = rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    // The row's documents go with it.
    if (rc == 0 && (reg->flags & kDdlRegXml) != 0) {
        rc = db_xml_delete_orphans(conn, reg, (reg->flags & kDdlRegMultiversion) != 0 ? 1 : 0, 0);
        if (rc != 0)
            db_copy_dberrno_to_stream(conn, s);
    }
    return rc;
}
