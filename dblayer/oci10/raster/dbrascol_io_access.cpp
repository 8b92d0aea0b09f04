// Access to raster columns: grants and revokes on the business table and
// its per-column tables together, the access test of a stream, the raster
// columns of views over a base raster column and the largest raster and
// band ids (dbrascol.h).

#include <cstdlib>

#include "dbgeor_io.h"
#include "dbname.h"
#include "dbrascol_int.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbtable_io.h"
#include "zelerror.h"
#include "zelwstr.h"

using namespace dbrascol;

namespace {

constexpr int kWrite = DB_GRANT_UPDATE | DB_GRANT_INSERT | DB_GRANT_DELETE;

// The per-column tables in the order of grants: raster, auxiliary, band,
// block.
std::u16string grantTable(const ZE_RASCOLINFO* rascol, int i) {
    static const TableKind kinds[4] = {kRaster, kAux, kBand, kBlock};
    return tableName(W(rascol->owner), kinds[i], rascol->id);
}

} // namespace

int DB_rastercolumn_grant_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                 LONG privileges, LONG with_grant, const WCHAR* grantee) {
    if (conn == nullptr || rascol == nullptr || grantee == nullptr)
        return ZE_INVALID_POINTER;
    int g = static_cast<int>(privileges);
    if (g & kWrite)
        g |= DB_GRANT_SELECT;
    const std::u16string business = businessTable(rascol);
    int rc = db_table_grant_access(conn, business.c_str(), g, with_grant != 0, grantee);
    if (rc != 0 || existingGeoraster(rascol))
        return rc;
    // Writing rasters means inserting and deleting their rows.
    int h = g;
    if (privileges & DB_GRANT_UPDATE)
        h |= DB_GRANT_INSERT | DB_GRANT_DELETE;
    for (int i = 0; i < 4 && rc == 0; ++i)
        rc =
            db_table_grant_access(conn, grantTable(rascol, i).c_str(), h, with_grant != 0, grantee);
    return rc;
}

int DB_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee) {
    if (conn == nullptr || rascol == nullptr || grantee == nullptr)
        return ZE_INVALID_POINTER;
    int32_t held = 0;
    const std::u16string business = businessTable(rascol);
    int rc = DB_table_get_user_permissions(conn, grantee, business.c_str(), &held);
    if (rc != 0)
        return rc;
    return db_rastercolumn_revoke_access(conn, rascol, privileges, grantee, held);
}

int db_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee, LONG held) {
    if (conn == nullptr || rascol == nullptr || grantee == nullptr)
        return ZE_INVALID_POINTER;
    const int r = static_cast<int>(privileges);
    if (r == 0)
        return 0;
    const int kept = static_cast<int>(held) & ~r;
    int v = r;
    if ((r & DB_GRANT_SELECT) && (kept & kWrite))
        v &= ~DB_GRANT_SELECT;
    if (v == 0)
        return DB_RAS_REVOKE_KEEPS_WRITE;
    int rc = db_table_revoke_access(conn, businessTable(rascol).c_str(), v, grantee);
    if (rc != 0 || existingGeoraster(rascol))
        return rc;
    if (r & DB_GRANT_UPDATE) {
        if (!(held & DB_GRANT_INSERT))
            v |= DB_GRANT_INSERT;
        if (!(held & DB_GRANT_DELETE))
            v |= DB_GRANT_DELETE;
    } else if (kept & DB_GRANT_UPDATE) {
        v &= ~(DB_GRANT_INSERT | DB_GRANT_DELETE);
    }
    if (v == 0)
        return 0;
    for (int i = 0; i < 4 && rc == 0; ++i)
        rc = db_table_revoke_access(conn, grantTable(rascol, i).c_str(), v, grantee);
    return rc;
}

int db_rastercolumn_get_access(_DB_ConnectionRecord* conn, const WCHAR* user,
                               ZE_RASCOLINFO* rascol) {
    if (conn == nullptr || user == nullptr || rascol == nullptr)
        return ZE_INVALID_POINTER;
    if (upper(W(user)) == upper(W(rascol->owner))) {
        rascol->privileges = DB_GRANT_ALL;
        return 0;
    }
    int32_t table = 0, blocks = 0;
    int rc = DB_table_get_permissions(conn, user, businessTable(rascol).c_str(), &table);
    if (rc == 0)
        rc = DB_table_get_permissions(
            conn, user, tableName(W(rascol->owner), kBlock, rascol->id).c_str(), &blocks);
    if (rc != 0)
        return rc;
    rascol->privileges = table & blocks;
    return (rascol->privileges & DB_GRANT_SELECT) ? 0 : DB_ERR_NO_PRIVILEGE;
}

int DB_view_rastercolumn_get_ids(_DB_ConnectionRecord* conn, LONG base_id, LONG* count,
                                 LONG** ids) {
    if (conn == nullptr || count == nullptr || ids == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR rascol[DB_NAME_OUT_UNITS];
    db_make_rascol_table_name(conn, rascol);
    Stmt st(conn, 0, 1);
    int32_t id = 0;
    int rc = db_sda_prepare_stmt(
        &st.sda, sqlf("SELECT rastercolumn_id from %U WHERE base_rastercolumn_id = %d", rascol,
                      static_cast<int>(base_id))
                     .c_str());
    if (rc != 0)
        return rc;
    if (db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr, nullptr, nullptr) !=
        0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    LONG* out = nullptr;
    LONG n = 0, room = 0;
    for (rc = db_sda_execute_and_fetch(&st.sda, 1); rc == 0; rc = db_sda_fetch(&st.sda, 1)) {
        if (n == room) {
            LONG* grown = static_cast<LONG*>(std::realloc(out, (room + 10) * sizeof(LONG)));
            if (grown == nullptr) {
                std::free(out);
                return DB_ERR_NO_MEMORY;
            }
            out = grown;
            room += 10;
        }
        out[n++] = id;
    }
    if (rc != 1403) {
        std::free(out);
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        dbadm::logf(conn, "DB_get_view_rastercolumn_ids OCI Execute/Fetch error (%d).\n",
                    static_cast<int>(e.code));
        dberr(conn, e);
        return DB_ERR_DBMS;
    }
    if (n > 0) {
        *count = n;
        *ids = out;
    }
    return 0;
}

namespace {

// The largest id of a column of a per-column table (0 for an empty table).
int maxId(_DB_ConnectionRecord* conn, LONG rastercolumn_id, TableKind kind, const char* column,
          LONG* max) {
    if (conn == nullptr || max == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    if (kind == kRaster)
        db_make_raster_table_name(conn, nullptr, rastercolumn_id, table);
    else
        db_make_band_table_name(conn, nullptr, rastercolumn_id, table);
    Stmt st(conn, 0, 1);
    int32_t value = 0;
    int16_t ind = 0;
    int rc = st.prepare(sqlf("SELECT MAX(%s) FROM %U", column, table));
    if (rc == 0)
        rc = st.oracle(
            db_sda_define_by_pos(&st.sda, 1, &value, 4, oradrv::ext::INT, &ind, nullptr, nullptr));
    if (rc == 0)
        rc = st.oracle(db_sda_execute_and_fetch(&st.sda, 1));
    if (rc != 0 && rc != 1403) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    *max = (rc == 0 && ind != -1) ? value : 0;
    return 0;
}

} // namespace

int DB_raster_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max) {
    if (conn == nullptr || max == nullptr)
        return ZE_INVALID_POINTER;
    int32_t mask = 0;
    const ZE_ERRORW kept = conn->xerr;
    int rc = db_raster_read_column_mask(conn, rastercolumn_id, &mask);
    if (rc != 0) // the raster table's own read reports the column's absence
        conn->xerr = kept;
    if (rc == 0 && db_raster_storage_kind(mask) == DB_RASTER_GEORASTER) {
        // The raster ids of the business table's raster objects.
        int32_t id = 0;
        rc = db_geor_max_raster_id(conn, rastercolumn_id, &id);
        *max = rc == 0 ? id : 0;
        return rc;
    }
    return maxId(conn, rastercolumn_id, kRaster, "raster_id", max);
}

int DB_rasterband_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max) {
    return maxId(conn, rastercolumn_id, kBand, "rasterband_id", max);
}
