// Names of a raster column's tables and the raster-column test of a stream.
#include "dbraster_names.h"

#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbstream.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// The raster column does not exist.
constexpr int kNoRasterColumn = -226;

// "owner.<prefix><id>" or, when the raster column cannot be read,
// "<prefix><id>".
void drTableName(_DB_ConnectionRecord* conn, LONG id, const char* prefix, WCHAR* out) {
    if (out == nullptr)
        return;
    WCHAR owner[DB_OWNER_UNITS] = {0};
    // The owner is looked up in the database on each call, so building two names, as the tile
    // query does, costs two reads. A failed read is not passed on: for id 9 the result is then
    // ZEL_BND_9 instead of ZEL.ZEL_BND_9.
    if (db_rastercolumn_read_names(conn, id, owner, nullptr, nullptr) == 0)
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%U.%s%d", owner, prefix, static_cast<int>(id));
    else
        ZES_wsprintf(out, DB_NAME_OUT_UNITS, "%s%d", prefix, static_cast<int>(id));
}

void drCopy(WCHAR* out, const WCHAR* value, size_t units) {
    if (out == nullptr)
        return;
    // A longer value is cut to units - 1 characters, and the terminator is set explicitly so that
    // a cut value still ends. The output must have room for all the units.
    ZES_wstrncpy(out, value, units - 1);
    out[units - 1] = 0;
}

} // namespace

int db_rastercolumn_read_names(_DB_ConnectionRecord* conn, LONG rastercolumn_id, WCHAR* owner,
                               WCHAR* table, WCHAR* column) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (rastercolumn_id <= 0)
        return kNoRasterColumn;
    WCHAR rascol[DB_NAME_OUT_UNITS] = {0};
    db_make_rascol_table_name(conn, rascol);
    WCHAR sql[DB_NAME_OUT_UNITS + 128];
    ZES_wsprintf(sql, DB_NAME_OUT_UNITS + 128,
                 "SELECT owner, table_name, raster_column FROM %U WHERE rastercolumn_id = "
                 ":rastercolumn_id",
                 rascol);
    DB_SDA_DEF sda{};
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = 3;
    // The bind takes an address and a size, so the id is copied into a variable of exactly the
    // bound type that lives until the statement has run.
    int32_t id = rastercolumn_id;
    WCHAR o[DB_OWNER_UNITS + 1] = {0}, t[DB_TABLE_UNITS + 1] = {0}, c[DB_OWNER_UNITS + 1] = {0};
    int16_t ind[3] = {0, 0, 0};
    // From here each step runs only while rc is 0, so the first failure skips the rest and still
    // reaches the release of the statement below.
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":rastercolumn_id", &id, sizeof id, oradrv::ext::INT,
                                 nullptr, nullptr);
    WCHAR* const defines[3] = {o, t, c};
    // These sizes are in bytes, not in characters, as the define call expects.
    const int32_t sizes[3] = {sizeof o, sizeof t, sizeof c};
    for (int i = 0; i < 3 && rc == 0; ++i) {
        rc = db_sda_define_by_pos(&sda, i + 1, defines[i], sizes[i], oradrv::ext::STR, &ind[i],
                                  nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_set_define_unicode_attrs(conn, &sda, i + 1);
    }
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, 1);
    // 1403 is Oracle's code for no data found and is an ordinary answer here, so it is not
    // recorded. The error has to be read from the statement before db_sda_free() releases it.
    if (rc > 0 && rc != 1403)
        dberr(conn, db_sda_oci_error(&sda));
    db_sda_free(&sda);
    if (rc == 1403)
        return kNoRasterColumn;
    if (rc != 0)
        return ZE_DBMS_ERROR;
    // The outputs are written only on success; after a failure they keep what the caller put
    // there, which is why drTableName() and db_is_raster_column() clear theirs first.
    drCopy(owner, o, DB_OWNER_UNITS);
    drCopy(table, t, DB_TABLE_UNITS);
    drCopy(column, c, DB_OWNER_UNITS);
    return 0;
}

void db_make_raster_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord*, LONG id, WCHAR* out) {
    drTableName(conn, id, "ZEL_RAS_", out);
}

void db_make_band_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord*, LONG id, WCHAR* out) {
    drTableName(conn, id, "ZEL_BND_", out);
}

void db_make_auxiliary_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord*, LONG id,
                                  WCHAR* out) {
    drTableName(conn, id, "ZEL_AUX_", out);
}

void db_make_block_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord*, LONG id, WCHAR* out) {
    drTableName(conn, id, "ZEL_BLK_", out);
}

void db_make_sdo_raster_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord*, LONG id,
                                   WCHAR* out) {
    drTableName(conn, id, "ZEL_RDT_", out);
}

int db_is_raster_column(_DB_StreamRecord* stream, const WCHAR* column) {
    if (stream == nullptr || stream->conn == nullptr || column == nullptr ||
        stream->rastercolumn_id <= 0)
        return 0;
    WCHAR ras_owner[DB_OWNER_UNITS] = {0}, ras_table[DB_TABLE_UNITS] = {0},
          ras_column[DB_OWNER_UNITS] = {0};
    // The recorded names are read again on each call, and a failed read counts as no match rather
    // than as an error.
    if (db_rastercolumn_read_names(stream->conn, stream->rastercolumn_id, ras_owner, ras_table,
                                   ras_column) != 0 ||
        ras_column[0] == 0)
        return 0;
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_OWNER_UNITS] = {0};
    if (db_parse_column_name(stream->conn, column, stream->user_name, nullptr, owner, table,
                             name) != 0)
        return 0;
    if (ZES_wstrcmp(name, ras_column) != 0)
        return 0;
    // A bare column name matches whatever the owner or table, because there is nothing more to
    // compare.
    if (table[0] == 0)
        return 1;
    // The owner may be the stream's user by default: if ZEL owns PHOTOS, the text PHOTOS.IMAGE
    // from another user gets that user as owner and does not match.
    return ZES_wstrcmp(table, ras_table) == 0 && ZES_wstrcmp(owner, ras_owner) == 0 ? 1 : 0;
}
