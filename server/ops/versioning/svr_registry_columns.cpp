// The registered columns of registered tables: the cached column list, the
// column rows written when tables and columns are created or changed, one
// column's metadata altered, and described columns corrected from them;
// with the handlers of the column commands.
#include <cstdlib>
#include <cstring>

#include "svr_registry.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

void svColumnXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// The registration of a table for a column write, with the privilege
// refusal left to the database (the owner writes its own table's rows).
int svColumnRegistration(SvRegistry* registry, const WCHAR* table, ZE_REGINFO* reg) {
    int rc = registration_get_by_name(registry, table, reg);
    return rc == SV_REG_NO_PERMISSIONS ? 0 : rc;
}

// After a column write: every connection re-reads the table's columns (the
// registry stamp moves on), this one keeps the privileges it has.
int svColumnsWritten(SvRegistry* registry, LONG id) {
    srvr_info* handle = registry->owner;
    const int rc = registry_columns_changed(registry, id);
    if (handle->sharedState != nullptr && !handle->userTransactionOpen)
        db_transaction_commit(handle->dbConnection);
    return rc;
}

} // namespace

int registry_columns_changed(SvRegistry* registry, LONG id) {
    // The stamp moves on first: what was judged from the columns under the
    // old one (this connection's cached descriptions among them) is judged
    // again, and the privileges cached under it are read again at the next
    // look-up.
    if (registry == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    const int rc =
        handle->sharedState != nullptr ? SM_shared_registration_touch(handle->sharedState, 0) : 0;
    SvRegistryEntry* e = registry_entry(registry, id);
    if (e != nullptr) {
        std::free(e->columns);
        e->columns = nullptr;
        e->columnCount = 0;
        e->cacheFlags &= ~SV_CACHE_COLUMNS;
    }
    return rc;
}

int registered_column_get_list(SvRegistry* registry, const WCHAR* table, ZE_COLUMNINFO** list,
                               SHORT* count) {
    if (list != nullptr)
        *list = nullptr;
    if (count != nullptr)
        *count = 0;
    if (registry == nullptr || table == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    ZE_REGINFO reg;
    int rc = registration_get_by_name(registry, table, &reg);
    if (rc != 0)
        return rc;
    SvRegistryEntry* e = registry_entry(registry, reg.id);
    if (e != nullptr && (e->cacheFlags & SV_CACHE_COLUMNS) != 0) {
        *list = e->columns;
        *count = e->columnCount;
        return 0;
    }
    // The stamp is read before the columns, so a change made meanwhile
    // leaves the cache under a stamp that no longer holds.
    const int32_t stamp = handle->sharedState != nullptr
                              ? SM_registration_time_last_modified(handle->sharedState, 0)
                              : 0;
    ZE_COLUMNINFO* columns = nullptr;
    SHORT n = 0;
    rc = DB_registered_columns_get_list(handle->dbConnection, table, &columns, &n);
    if (rc == SV_REG_NOT_REGISTERED)
        return 0;
    if (rc != 0) {
        svColumnXerr(handle, rc);
        return rc;
    }
    if (n <= 0 || e == nullptr) {
        std::free(columns);
        return 0;
    }
    std::free(e->columns);
    e->columns = columns;
    e->columnCount = n;
    e->cacheFlags |= SV_CACHE_COLUMNS;
    if ((e->cacheFlags & SV_CACHE_PRIVILEGES) == 0 && handle->sharedState != nullptr) {
        e->stamp = stamp;
    }
    *list = columns;
    *count = n;
    return 0;
}

void registered_column_free_list(SHORT, ZE_COLUMNINFO*) {}

int registered_column_alter(SvRegistry* registry, const WCHAR* table, const ZE_COLUMNINFO* column) {
    if (registry == nullptr || table == nullptr || column == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], name[DB_TABLE_UNITS + 1];
    int rc = DB_table_parse_name(conn, table, database, owner, name);
    if (rc != 0)
        return rc;
    WCHAR full[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, owner, name, full);
    ZE_REGINFO reg;
    rc = registration_get_by_name(registry, full, &reg);
    if (rc != 0 && rc != SV_REG_NO_PERMISSIONS)
        return rc;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if ((rc = DB_instance_get_current_user(conn, user)) != 0)
        return rc;
    const bool ownerOrAdmin =
        ZES_wstrcasecmp(user, reg.owner) == 0 || DB_instance_user_is_zel_admin(conn, user) == 1;
    if (!ownerOrAdmin)
        return SV_REG_NO_PERMISSIONS;
    if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    // The column of this registration: its names are the registration's.
    ZE_COLUMNINFO changed = *column;
    ZES_wstrncpy(changed.database, reg.database, 31);
    ZES_wstrncpy(changed.owner, reg.owner, 31);
    ZES_wstrncpy(changed.table, reg.table, 159);
    if (!DB_dbms_is_case_sensitive(conn)) {
        int length = 0;
        ZES_wtoupper(changed.column, 32, &length);
    }
    DB_trans_updt_start(conn);
    rc = DB_registered_column_metadata_alter(conn, &reg, &changed);
    if (rc != 0) {
        svColumnXerr(handle, rc);
        ZE_ERRORW kept = handle->connectionError;
        DB_trans_updt_rollback(conn);
        handle->connectionError = kept;
        return rc;
    }
    rc = DB_trans_updt_commit(conn);
    if (rc != 0) {
        svColumnXerr(handle, rc);
        return rc;
    }
    return svColumnsWritten(registry, reg.id);
}

namespace {

// A write of a registered table's column rows: write(connection, reg).
template <typename Write>
int svWriteColumns(SvRegistry* registry, const WCHAR* table, Write write) {
    if (registry == nullptr || table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    ZE_REGINFO reg;
    int rc = svColumnRegistration(registry, table, &reg);
    if (rc != 0)
        return rc;
    rc = write(registry->owner->dbConnection, &reg);
    if (rc != 0) {
        svColumnXerr(registry->owner, rc);
        return rc;
    }
    return svColumnsWritten(registry, reg.id);
}

} // namespace

int register_columns_created(SvRegistry* registry, const WCHAR* table,
                             const ZE_COLUMN_DEFW* columns, SHORT count) {
    return svWriteColumns(registry, table, [&](_DB_ConnectionRecord* conn, ZE_REGINFO* reg) {
        return DB_registered_column_metadata_create(conn, reg, columns, count);
    });
}

int register_columns_updated(SvRegistry* registry, const WCHAR* table,
                             const ZE_COLUMN_DEFW* column) {
    return svWriteColumns(registry, table, [&](_DB_ConnectionRecord* conn, ZE_REGINFO* reg) {
        return DB_registered_column_metadata_update(conn, reg, column);
    });
}

int registered_columns_fix_describe_simple(SvRegistry* registry, const WCHAR* table, SHORT count,
                                           ZE_COLUMN_DEFW* columns) {
    ZE_COLUMNINFO* list = nullptr;
    SHORT have = 0;
    int rc = registered_column_get_list(registry, table, &list, &have);
    if (rc == SV_REG_NOT_REGISTERED)
        return 0;
    if (rc != 0)
        return rc;
    const bool exact = DB_dbms_is_case_sensitive(registry->owner->dbConnection) != 0;
    for (SHORT i = 0; i < count; ++i) {
        for (SHORT k = 0; k < have; ++k) {
            const bool same = exact ? ZES_wstrcmp(list[k].column, columns[i].column_name) == 0
                                    : ZES_wstrcasecmp(list[k].column, columns[i].column_name) == 0;
            if (!same)
                continue;
            columns[i].zel_type = list[k].column_type;
            columns[i].size = list[k].size;
            break;
        }
    }
    return 0;
}

// ---- Handlers -----------------------------------------------------------------------

int SV_table_alter_column(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[ZE_MAX_TABLE_NAME_LEN];
    ZE_COLUMNINFO column;
    std::memset(&column, 0, sizeof column);
    if (CH_read_string(ch, table, ZE_MAX_TABLE_NAME_LEN) != 0 ||
        CH_read_registered_column(ch, &column) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    if (handle->readOnly)
        return clntret(ch, handle->readOnlyStatus);
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = registered_column_alter(registry_of(handle), table, &column);
    return clntret(ch, rc);
}

int SV_table_get_column_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR table[ZE_MAX_TABLE_NAME_LEN];
    if (CH_read_string(ch, table, ZE_MAX_TABLE_NAME_LEN) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_COLUMNINFO* list = nullptr;
    SHORT count = 0;
    int rc = registered_column_get_list(registry_of(handle), table, &list, &count);
    DB_trans_def_commit(handle->dbConnection);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_registered_column_list(ch, list, count) != 0)
        return ZE_NET_FAILURE;
    return 0;
}
