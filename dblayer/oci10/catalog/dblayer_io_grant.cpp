// Grants of a layer to other users (dblayer_io_user.h).

#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dblayer_io.h"
#include "dblayer_io_user.h"
#include "dbtable_io.h"
#include "zelerror.h"
#include "zellayer.h"

namespace {

// Carries a privilege change on a layer from its business table to the side tables that hold its
// shapes. Granting widens the mask step by step as it moves from the business table to the side
// tables. Revoking first reads what the grantee holds on the business table, then works out a
// separate mask for the side tables from it. In both directions the side tables are resolved
// first, so an unsupported storage kind ends the call before a privilege changes.
constexpr ULONG kLayerIoGrantStGeometry = 0x4000000;
constexpr int kEdits = DB_GRANT_UPDATE | DB_GRANT_INSERT | DB_GRANT_DELETE;

std::u16string businessTable(const _ZE_LayerRecord* layer) {
    return std::u16string(layer->owner) + u"." + layer->table;
}

// The side tables of a layer's kind: none for ST_GEOMETRY (*count 0);
// -196 for the kinds this layer does not serve.
int sideTables(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, WCHAR (&f)[300],
               WCHAR (&s)[300], int* count) {
    *count = 0;
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (kind == static_cast<int32_t>(kLayerIoGrantStGeometry))
        return 0;
    if (!db_layer_storage_is_engine(kind))
        return DB_LAYER_STORAGE_INVALID;
    *count = 2;
    // On the earlier return with a count of 0 the two name buffers stay unfilled, so callers may
    // read them only up to the count.
    return db_make_layer_table_names(conn, layer->layer_id, f, s, 300);
}

} // namespace

int DB_layer_grant_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                          int with_grant, const WCHAR* grantee) {
    if (!conn || !layer || !grantee)
        return ZE_INVALID_POINTER;
    try {
        WCHAR f[300], s[300];
        int sides = 0;
        int rc = sideTables(conn, layer, f, s, &sides);
        if (rc != 0)
            return rc;
        privileges &= DB_GRANT_ALL;
        // The business table gets SELECT along with an edit privilege: a request for UPDATE alone
        // becomes UPDATE and SELECT.
        if (privileges & kEdits)
            privileges |= DB_GRANT_SELECT;
        if ((rc = DB_table_grant_access(conn, businessTable(layer).c_str(), privileges, with_grant,
                                        grantee)) != 0)
            return rc;
        // Widened only after the business table's grant, so the extra INSERT and DELETE reach just
        // the side tables. A request for UPDATE gives the grantee all four privileges there, but
        // no INSERT or DELETE on the business table itself.
        if (privileges & DB_GRANT_UPDATE)
            privileges |= DB_GRANT_INSERT | DB_GRANT_DELETE;
        const WCHAR* tables[] = {f, s};
        for (int i = 0; i < sides; ++i)
            if ((rc = db_table_grant_access(conn, tables[i], privileges, with_grant, grantee)) != 0)
                return rc;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee) {
    if (!conn || !layer || !grantee)
        return ZE_INVALID_POINTER;
    try {
        int32_t current = 0;
        const int rc =
            DB_table_get_user_permissions(conn, grantee, businessTable(layer).c_str(), &current);
        if (rc != 0)
            return rc;
        return db_layer_revoke_access(conn, layer, privileges, grantee, current);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Expects in current the privileges the grantee holds on the business table before the revoke;
// both the SELECT rule and the side table mask are derived from it.
int db_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee, int current) {
    if (!conn || !layer || !grantee)
        return ZE_INVALID_POINTER;
    try {
        privileges &= DB_GRANT_ALL;
        if (privileges == 0)
            return 0;
        // 1. SELECT stays while the grantee keeps an edit privilege.
        if ((privileges & DB_GRANT_SELECT) && (current & kEdits & ~privileges)) {
            // With SELECT, UPDATE and INSERT held, revoking SELECT and INSERT leaves UPDATE, so
            // only INSERT is taken. A request for SELECT alone would then have nothing left and
            // returns the error code instead.
            privileges &= ~DB_GRANT_SELECT;
            if (privileges == 0)
                return DB_ERR_REVOKE_KEEPS_SELECT;
        }
        WCHAR f[300], s[300];
        int sides = 0;
        int rc = sideTables(conn, layer, f, s, &sides);
        if (rc != 0)
            return rc;
        // 2. The business table.
        if ((rc = DB_table_revoke_access(conn, businessTable(layer).c_str(), privileges,
                                         grantee)) != 0)
            return rc;
        // 3. The side tables, whose INSERT and DELETE follow UPDATE.
        int side = privileges;
        const int inserts = DB_GRANT_INSERT | DB_GRANT_DELETE;
        // Losing UPDATE also takes INSERT and DELETE from the side tables, except those the
        // grantee still holds on the business table: with UPDATE and INSERT held, revoking UPDATE
        // takes UPDATE and DELETE. While UPDATE is kept, both stay.
        if (privileges & DB_GRANT_UPDATE)
            side |= inserts & ~(current & ~privileges);
        else if (current & DB_GRANT_UPDATE)
            side &= ~inserts;
        // Reached when, for example, only INSERT is revoked from a grantee who keeps UPDATE.
        if (side == 0)
            return 0;
        const WCHAR* tables[] = {f, s};
        for (int i = 0; i < sides; ++i)
            if ((rc = db_table_revoke_access(conn, tables[i], side, grantee)) != 0)
                return rc;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
