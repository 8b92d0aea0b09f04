// Row deletion (see dbdelete.h).

#include "dbdelete.h"

#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbinsert_sql.h"
#include "dbs_state_block.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

enum { kRegLayer = 0x4, kRegRaster = 0x40, kRegXml = 0x2000 };

} // namespace

int DB_stream_delete_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id) {
    if (!stream || !stream->conn || !reginfo)
        return -65;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        DB_stream_clear_xerr(stream);
        // Rasters and XML documents hang on the row outside the table.
        if (reginfo->flags & (kRegRaster | kRegXml))
            return -66;
        int rc = db_edit_check_registration(conn, reginfo);
        if (rc != 0)
            return rc;
        // A layer's feature and spatial-index rows go with the row through
        // the layer's delete trigger; the layer must be readable.
        if (reginfo->flags & kRegLayer) {
            rc = db_edit_check_layer(stream, reginfo->owner, reginfo->table, 0);
            if (rc != 0)
                return rc;
        }
        WCHAR column[DB_EDIT_NAME_UNITS];
        rc = db_edit_row_id_column(reginfo, column);
        if (rc != 0)
            return rc;
        WCHAR owner[DB_EDIT_NAME_UNITS], table[DB_TABLE_UNITS + 8];
        if (db_edit_identifier(reginfo->owner, owner, DB_EDIT_NAME_UNITS) != 0 ||
            db_edit_identifier(reginfo->table, table, DB_TABLE_UNITS + 8) != 0)
            return DB_ERR_NO_MEMORY;
        WCHAR name[DB_EDIT_TARGET_UNITS];
        DB_table_make_name(conn, owner, table, name);
        // The row id is an integer: written as a number.
        WCHAR sql[DB_EDIT_TARGET_UNITS + DB_EDIT_NAME_UNITS + 64];
        ZES_wsprintf(sql, "DELETE FROM %U WHERE %U = %d", name, column, int(row_id));
        dbsstate::Stmt d(conn);
        d.sda.nbnd_cols = 0;
        rc = db_stream_prepare_stmt(stream, &d.sda, sql);
        if (rc != 0)
            return rc;
        rc = db_sda_execute_stmt(&d.sda, 1, DB_EXEC_DEFAULT);
        if (rc != 0) {
            DB_OCI_ERROR err = db_sda_oci_error(&d.sda);
            ZES_print_zelerr(conn->error_log, 0, "DB_stream_delete_row() OCI Error (%d).\n",
                             static_cast<int>(err.code));
            db_stream_err(stream, err);
            return DB_ERR_DBMS;
        }
        return db_sda_get_rpc(&d.sda) == 0 ? DB_ROW_NOT_FOUND : 0;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
}
