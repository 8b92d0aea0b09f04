// The table operations: create, delete or empty, describe, list, rename,
// privileges, and columns added and dropped, on the database layer's plain
// path.
#include <cstdlib>

#include "dbinstance_io.h"
#include "dblayer_cache.h"
#include "dbmisc_io.h"
#include "dbtable_io.h"
#include "svr_funcs.h"
#include "zelalloc.h"
#include "zelerror.h"

namespace {

void svTableXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// The read-only refusal: 0, or the status the parent handed over.
int svRefuseReadOnly(srvr_info* handle) {
    return handle->readOnly ? handle->readOnlyStatus : 0;
}

// 0 when the table carries no layer; 1 when it does; else the failure of
// the lookup.
int svTableHasLayer(srvr_info* handle, const WCHAR* table) {
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, table, nullptr,
                                             handle->userName, &layer);
    if (layer != nullptr)
        return 1;
    if (rc == ZE_OUT_OF_SVMEM || rc == ZE_INTERNAL_NOMEM || rc == -51) {
        svTableXerr(handle, rc);
        return rc;
    }
    return 0;
}

} // namespace

int table_create(srvr_info* handle, const WCHAR* table, LONG count, const ZE_COLUMN_DEFW* columns,
                 const WCHAR* keyword) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    if (count < 0 || count > INT16_MAX || (count > 0 && columns == nullptr))
        return ZE_INVALID_PARAM_VALUE;
    // XML columns are added by the XML column commands.
    for (LONG i = 0; i < count; ++i)
        if (columns[i].zel_type == ZE_XML_TYPE)
            return ZE_INVALID_COLUMN_TYPE;
    rc = DB_table_create(handle->dbConnection, table, static_cast<int16_t>(count), columns, keyword,
                         0);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_SVMEM;
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_delete(srvr_info* handle, const WCHAR* table, LONG delete_table) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    rc = svTableHasLayer(handle, table);
    if (rc < 0)
        return rc;
    if (rc == 1)
        return ZE_IOMGR_NOT_AVAILABLE;
    rc = delete_table != 0 ? DB_table_drop(handle->dbConnection, table)
                           : DB_table_truncate(handle->dbConnection, table);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_describe(srvr_info* handle, const WCHAR* table, SHORT* count, ZE_COLUMN_DEFW** columns) {
    *count = 0;
    *columns = nullptr;
    int16_t n = 0;
    int rc = DB_table_describe(handle->dbConnection, table, nullptr, &n, columns);
    if (rc != 0) {
        svTableXerr(handle, rc);
        return rc;
    }
    *count = n;
    // Clients of release 88999 and older know neither 64-bit integers nor
    // UUIDs (a client that has not told its release is taken as current).
    if (handle->clientRelease > 0 && handle->clientRelease <= 88999) {
        for (SHORT i = 0; i < n; ++i) {
            if ((*columns)[i].zel_type == ZE_INT64_TYPE)
                (*columns)[i].zel_type = ZE_FLOAT64_TYPE;
            else if ((*columns)[i].zel_type == ZE_UUID_TYPE)
                (*columns)[i].zel_type = ZE_STRING_TYPE;
        }
    }
    return 0;
}

int table_list(srvr_info* handle, LONG mask, LONG* count, WCHAR*** names) {
    *count = 0;
    *names = nullptr;
    int32_t n = 0;
    int rc = DB_table_list(handle->dbConnection, mask, handle->userName, &n, names);
    if (rc != 0) {
        DB_table_list_free(n, *names);
        *names = nullptr;
        svTableXerr(handle, rc);
        return rc;
    }
    *count = n;
    return 0;
}

int table_rename(srvr_info* handle, const WCHAR* old_name, const WCHAR* new_name) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    // A layer keeps its table's name in its definition and trigger: the
    // layer commands rename those, not this one.
    rc = svTableHasLayer(handle, old_name);
    if (rc < 0)
        return rc;
    if (rc == 1)
        return ZE_IOMGR_NOT_AVAILABLE;
    rc = DB_table_rename(handle->dbConnection, old_name, new_name);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_get_permissions(srvr_info* handle, const WCHAR* table, LONG* mask) {
    int32_t bits = 0;
    int rc = DB_table_get_permissions(handle->dbConnection, handle->userName, table, &bits);
    *mask = bits;
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_get_user_permissions(srvr_info* handle, const WCHAR* table, const WCHAR* user,
                               LONG* mask) {
    int32_t bits = 0;
    int rc = DB_table_get_user_permissions(handle->dbConnection, user, table, &bits);
    *mask = bits;
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_grant_access(srvr_info* handle, const WCHAR* table, LONG mask, LONG grant_option,
                       const WCHAR* user) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    rc = DB_table_grant_access(handle->dbConnection, table, mask, grant_option, user);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_revoke_access(srvr_info* handle, const WCHAR* table, LONG mask, const WCHAR* user) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    rc = DB_table_revoke_access(handle->dbConnection, table, mask, user);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_add_column(srvr_info* handle, const WCHAR* table, const ZE_COLUMN_DEFW* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    // XML columns are added by the XML column commands.
    if (column->zel_type == ZE_XML_TYPE)
        return ZE_INVALID_COLUMN_TYPE;
    rc = DB_table_add_column(handle->dbConnection, table, column, nullptr);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int table_drop_column(srvr_info* handle, const WCHAR* table, const WCHAR* column) {
    int rc = svRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    rc = DB_table_drop_column(handle->dbConnection, table, column);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}

int database_list(srvr_info* handle, LONG* count, WCHAR*** names) {
    *count = 0;
    *names = nullptr;
    int rc = DB_database_list(handle->dbConnection, count, names);
    if (rc != 0) {
        DB_table_list_free(*count, *names);
        *count = 0;
        *names = nullptr;
        svTableXerr(handle, rc);
    }
    return rc;
}

int database_use(srvr_info* handle, const WCHAR* name) {
    int rc = DB_database_use(handle->dbConnection, name);
    if (rc != 0)
        svTableXerr(handle, rc);
    return rc;
}
