// The delete of one row of a registered table by its row id, with the
// raster and the documents the row holds.

#include <cstdio>
#include <cstring>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbdelete.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbquery.h"
#include "dbrascol_io.h"
#include "dbraster_io.h"
#include "dbstream.h"
#include "dbxml_io.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr LONG kDdlRegLayer = 4;
constexpr LONG kDdlRegRaster = 0x40;
constexpr LONG kDdlRegXml = 0x2000;
constexpr LONG kDdlRegMultiversion = 0x8;

// "<head><id>" as the statement's text: 0 or -12.
int ddlText(SQLStringBuilder* b, const char* verb, const WCHAR* what, const WCHAR* table,
            const WCHAR* column, int32_t row_id) {
    char id[16];
    std::snprintf(id, sizeof id, "%d", int(row_id));
    db_SQLstring_reset(b);
    int rc = db_SQLstring_concat(b, verb);
    if (rc == 0 && what != nullptr)
        rc = db_SQLstring_concatW(b, what);
    if (rc == 0)
        rc = db_SQLstring_concat(b, what != nullptr ? " FROM " : "");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, table);
    if (rc == 0)
        rc = db_SQLstring_concat(b, " WHERE ");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, column);
    if (rc == 0)
        rc = db_SQLstring_concat(b, " = ");
    if (rc == 0)
        rc = db_SQLstring_concat(b, id);
    return rc;
}

// The raster id the row holds in the raster column (0: none, or no such
// row): 0 or the failure, its diagnostic on the stream.
int ddlRasterOfRow(_DB_StreamRecord* s, const WCHAR* table, const WCHAR* rowid_column,
                   const WCHAR* raster_column, int32_t row_id, int32_t* raster_id) {
    *raster_id = 0;
    SQLStringBuilder text{};
    int rc = ddlText(&text, "SELECT ", raster_column, table, rowid_column, row_id);
    DB_CLI_DEF def;
    db_cli_init(s->conn, &def);
    int32_t value = 0;
    SQLLEN ind = 0;
    if (rc == 0)
        rc = db_cli_prepare_stmt(&def, text.text);
    db_SQLstring_free(&text);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, sizeof value, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 0 || rc == 1) {
        *raster_id = ind == SQL_NULL_DATA ? 0 : value;
        rc = 0;
    } else if (rc == DB_CLI_END_OF_ROWS || rc == DB_CLI_NO_ROWS) {
        rc = 0;
    } else if (rc != ZE_OUT_OF_SVMEM) {
        db_cli_set_stream_err(&def, s);
        rc = rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return rc;
}

// The number of the table's rows that hold the raster id: 0 or the
// failure, its diagnostic on the stream.
int ddlHolders(_DB_StreamRecord* s, const WCHAR* table, const WCHAR* raster_column,
               int32_t raster_id, int32_t* holders) {
    *holders = 0;
    SQLStringBuilder text{};
    int rc = ddlText(&text, "SELECT count(*) FROM ", nullptr, table, raster_column, raster_id);
    DB_CLI_DEF def;
    db_cli_init(s->conn, &def);
    SQLLEN ind = 0;
    if (rc == 0)
        rc = db_cli_prepare_stmt(&def, text.text);
    db_SQLstring_free(&text);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, holders, sizeof *holders, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc == 1)
        rc = 0;
    if (rc != 0 && rc != ZE_OUT_OF_SVMEM) {
        db_cli_set_stream_err(&def, s);
        rc = rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    return rc;
}

} // namespace

int DB_stream_delete_row(_DB_StreamRecord* s, const ZE_REGINFO* reg, int32_t row_id) {
    if (s == nullptr || s->conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = s->conn;
    DB_stream_clear_xerr(s);
    if (reg->rowid_column[0] == 0)
        return DB_INSERT_NO_ROWID_COL;
    if (db_query_check_name(reg->owner, 0) != 0 || db_query_check_name(reg->table, 0) != 0 ||
        db_query_check_name(reg->rowid_column, 0) != 0 ||
        (reg->database[0] != 0 && db_query_check_name(reg->database, 0) != 0))
        return DB_INSERT_NAME_SYNTAX;
    WCHAR table[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    DB_table_make_name(nullptr, reg->owner, reg->table, table);
    // A layer's shape lives in the row: the layer only has to be there and
    // readable by the user.
    if ((reg->flags & kDdlRegLayer) != 0) {
        _ZE_LayerRecord* layer = nullptr;
        const int rc = DB_layer_get_info_by_table_name(conn, s, table, nullptr, s->user, &layer);
        if (rc != 0)
            return rc;
    }
    // The raster the row holds: by the row id when the raster column is
    // the row-id column, else read from the row.
    ZE_RASCOLINFO rascol;
    std::memset(&rascol, 0, sizeof rascol);
    int32_t raster_id = 0;
    if ((reg->flags & kDdlRegRaster) != 0) {
        int rc = DB_rastercolumn_get_info_by_name(conn, s, table, nullptr, s->user, &rascol);
        if (rc == 0 && db_query_check_name(rascol.column, 0) != 0)
            rc = DB_INSERT_NAME_SYNTAX;
        if (rc == 0 && ZES_wstrcasecmp(rascol.column, reg->rowid_column) == 0)
            raster_id = row_id;
        else if (rc == 0)
            rc = ddlRasterOfRow(s, table, reg->rowid_column, rascol.column, row_id, &raster_id);
        if (rc != 0) {
            if (s->xerr.zel_error == 0)
                db_copy_dberrno_to_stream(conn, s);
            return rc;
        }
    }
    // XML information an earlier operation left on the stream is not this
    // table's.
    if ((reg->flags & kDdlRegXml) == 0)
        db_free_xml_handle(s);
    SQLStringBuilder text{};
    int rc = ddlText(&text, "DELETE FROM ", nullptr, table, reg->rowid_column, row_id);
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
    if (rc == 0 || rc == 1) {
        SQLLEN rows = 0;
        SQLRowCount(def.hstmt, &rows);
        rc = rows == 0 ? DB_CLI_NO_ROWS : 0;
    }
    if (rc == DB_CLI_NO_ROWS) {
        rc = DB_DELETE_ROW_NOT_FOUND;
    } else if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "DB_stream_delete_row() Execute Error (%d).\n", rc);
        db_cli_set_stream_err(&def, s);
        rc = rc == DB_CLI_ERR_LOST ? rc : DB_CLI_ERR_DBMS;
    }
    db_cli_free(&def);
    if (rc != 0)
        return rc;
    // The raster with its bands and tiles, in the row's transaction: for a
    // multiversioned table the rasters neither the table nor its adds table
    // holds; else the row's, unless another row still holds it.
    if ((reg->flags & kDdlRegMultiversion) != 0 && (reg->flags & kDdlRegRaster) != 0) {
        rc = DB_registration_delete_orphan_rasters(s, reg);
        if (rc != 0)
            return rc;
    } else if (raster_id > 0) {
        int32_t holders = 0;
        rc = ddlHolders(s, table, rascol.column, raster_id, &holders);
        if (rc == 0 && holders == 0)
            rc = DB_raster_def_delete(conn, rascol.id, raster_id, 0);
        if (rc != 0) {
            if (s->xerr.zel_error == 0)
                db_copy_dberrno_to_stream(conn, s);
            return rc;
        }
    }
    // The row's documents go with it.
    if ((reg->flags & kDdlRegXml) != 0) {
        rc = db_xml_delete_orphans(conn, reg, (reg->flags & kDdlRegMultiversion) != 0 ? 1 : 0, 0);
        if (rc != 0)
            db_copy_dberrno_to_stream(conn, s);
    }
    return rc;
}
