// Instance opening, shared state attachment, the database layer's callbacks
// and the release of the connection.
#include "svr_funcs.h"
#include "svr_buf.h"
#include "svr_layer.h"
#include "svr_log.h"
#include "svr_rasbnd_util_query.h"
#include "svr_registry.h"
#include "svr_state_cache.h"
#include "svr_xml.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

void svCopyXerr(srvr_info* handle) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
}

template <typename F> DB_ServerCallback svSlot(F f) {
    return reinterpret_cast<DB_ServerCallback>(f);
}

// The change times the layer compares with its cached definitions: the
// shared state's stamps, or now (everything stale) before it is attached.
int32_t svLayerTime(srvr_info* handle, LONG) {
    return handle != nullptr && handle->sharedState != nullptr
               ? SM_layer_get_time_last_modified(handle->sharedState)
               : static_cast<int32_t>(std::time(nullptr));
}
int32_t svXmlTime(srvr_info* handle) {
    return handle != nullptr && handle->sharedState != nullptr
               ? SM_xml_get_time_last_modified(handle->sharedState)
               : static_cast<int32_t>(std::time(nullptr));
}
// The registry stamp of the server's registrations and registered columns
// (0 without the shared state, which caches none).
int32_t svRegistryTime(srvr_info* handle) {
    return handle != nullptr && handle->sharedState != nullptr
               ? SM_registration_time_last_modified(handle->sharedState, 0)
               : 0;
}
int svXmlTouch(srvr_info* handle) {
    return handle != nullptr && handle->sharedState != nullptr ? SM_xml_touch(handle->sharedState)
                                                               : 0;
}
int32_t svRasterColumnTime(srvr_info* handle) {
    return handle != nullptr && handle->sharedState != nullptr
               ? SM_rastercolumn_get_time_last_modified(handle->sharedState)
               : static_cast<int32_t>(std::time(nullptr));
}

// This server's process row added with the client's two texts and found:
// 0, the add's status or -1.
int svAddProcessRow(srvr_info* handle, const char* clientInfo1, const char* clientInfo2) {
    int rc = SM_pinfo_add(handle->sharedState, handle->serverId, clientInfo1, clientInfo2,
                          handle->channelType == CH_KIND_XDR ? 1 : 0, handle->threadedMode ? 1 : 0);
    if (rc != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "Cannot Add Proc Info Record\n");
        svCopyXerr(handle);
        return rc;
    }
    handle->processInfo = SM_pinfo_find(handle->sharedState, handle->serverId);
    if (handle->processInfo == nullptr) {
        ZES_print_zelerr(&handle->errorLog, 0, "Cannot Find Proc Info Record\n");
        return -1;
    }
    return 0;
}

} // namespace

int open_instance(srvr_info* handle, const WCHAR* user, const WCHAR* password, WCHAR* database,
                  WCHAR* adminSchema, const WCHAR* startupDatabase) {
    // The callback record: the layer copies it into its connection record
    // and hands the context word, the server handle, back to every callback.
    DB_ServerLink link;
    std::memset(&link, 0, sizeof link);
    link.server_ctx = handle;
    link.server_data = handle;
    link.database_name = handle->plainDatabase;
    link.layer_get_time_of_last_DDL = svSlot(&svLayerTime);
    link.layer_get_fid_range = svSlot(&layer_get_fid_range);
    link.xml_get_time_of_last_DDL = svSlot(&svXmlTime);
    link.xml_set_time_of_last_DDL = svSlot(&svXmlTouch);
    link.rastercolumn_get_time_of_last_DDL = svSlot(&svRasterColumnTime);
    link.CB_proc_info_get_ours = svSlot(&CB_proc_info_get_ours);
    link.CB_proc_info_get_by_id = svSlot(&CB_proc_info_get_by_id);
    link.CB_registration_get_by_name = svSlot(&CB_registration_get_by_name);
    link.CB_registration_get_by_id = svSlot(&CB_registration_get_by_id);
    link.CB_registered_column_get_list = svSlot(&CB_registered_column_get_list);
    link.CB_registered_column_free_list = svSlot(&CB_registered_column_free_list);
    link.CB_rollback_cleanup = svSlot(&CB_rollback_cleanup);
    link.CB_archive_find = svSlot(&CB_archive_find);
    link.CB_registration_get_TLM = svSlot(&svRegistryTime);
    link.table_get_xml_id_range = svSlot(&xml_table_get_id_range);
    link.client_locale = handle->clientLocale[0] != '\0' ? handle->clientLocale : nullptr;
    (void)startupDatabase;

    // The Oracle layer keeps the owner's name in upper case.
    if (DB_dbms_get_id() == 1 && adminSchema != nullptr) {
        int length = 0;
        int rc = ZES_wtoupper(adminSchema, 256, &length);
        if (rc != 0)
            return rc;
    }
    const char* instance = handle->threadedMode ? nullptr : handle->instanceName;
    _DB_ConnectionRecord* conn = nullptr;
    int rc = DB_instance_open(const_cast<char*>(instance), adminSchema, database, user, password,
                              &link, handle->threadedMode ? 1 : 0, &conn, &handle->errorLog);
    handle->dbConnection = conn;
    if (rc != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "CAN'T OPEN INSTANCE: %s.\n", handle->instanceName);
        svCopyXerr(handle);
        if (handle->connectionError.zel_error == 0)
            handle->connectionError.zel_error = rc;
        // A record the open left behind goes now.
        DB_instance_close(conn);
        handle->dbConnection = nullptr;
        return rc;
    }
    handle->instanceOpened = 1;
    rc = DB_trans_def_start(conn);
    if (rc != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "CAN'T START DEFAULT TRANS (%d)\n", rc);
        svCopyXerr(handle);
        return rc;
    }
    return 0;
}

int init_shared_memory(srvr_info* handle, const char* clientInfo1, const char* clientInfo2) {
    SharedStateHandle* shared = nullptr;
    int rc = SM_server_open(handle->dbConnection, handle->instanceName, 0,
                            handle->threadedMode ? 1 : 0, handle->readOnly ? 1 : 0,
                            handle->tlmInterval, 0, &shared, &handle->errorLog);
    if (rc != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "Couldn't initialize shared memory, error = %d.\n",
                         rc);
        svCopyXerr(handle);
        return -1;
    }
    handle->sharedState = shared;
    handle->serverId = SM_shared_info(shared, 28);
    rc = svAddProcessRow(handle, clientInfo1, clientInfo2);
    if (rc != 0)
        return rc;
    // The other servers of the instance see this one from now on.
    db_transaction_commit(handle->dbConnection);
    return 0;
}

int init_local_memory(srvr_info* handle, const LONG values[8], const char* clientInfo1,
                      const char* clientInfo2) {
    SharedStateHandle* shared = nullptr;
    int rc =
        SM_local_server_open(handle->dbConnection, values, nullptr, &shared, &handle->errorLog);
    if (rc != 0) {
        ZES_print_zelerr(&handle->errorLog, 0, "Couldn't initialize local memory, error = %d.\n",
                         rc);
        svCopyXerr(handle);
        return -1;
    }
    handle->sharedState = shared;
    rc = svAddProcessRow(handle, clientInfo1, clientInfo2);
    if (rc != 0)
        return rc;
    handle->serverId = handle->processInfo->zel_id;
    return 0;
}

int init_local_shared_memory() {
    return 0;
}

int metatab_init(srvr_info*) {
    return 0;
}

int stop_engine(srvr_info* handle) {
    // The channel's last bytes go while its socket is still open (a client
    // that went away already is no failure), then the socket closes. The
    // raster loaders that write to it stop first.
    for (_SV_StreamRecord* q = handle->streams; q != nullptr; q = q->next)
        ServerRasterQuery_free(q);
    if (handle->channel != nullptr) {
        CH_destroy(handle->channel);
        handle->channel = nullptr;
    }
    if (handle->socket > 0) {
        close(handle->socket);
        handle->socket = 0;
    }
    // The streams with their database-layer streams and buffers, and the
    // buffer pool, go while the instance is still open.
    destroy_server_streams(handle);
    S_state_memory_free(handle);
    // Log files: this connection's temporary ones go, and those of ended
    // sessions, while the process row still shows this server alive.
    log_system_end(handle);
    if (handle->sharedState != nullptr) {
        // A server that ends takes its process row with it (a server in a
        // client's thread has it taken by the disconnect clean-up as well).
        SM_pinfo_delete(handle->sharedState, handle->serverId);
        SM_server_close(handle->sharedState);
        handle->sharedState = nullptr;
        handle->processInfo = nullptr;
    }
    registry_free(handle->registry);
    handle->registry = nullptr;
    if (handle->instanceOpened || handle->dbConnection != nullptr) {
        DB_instance_close(handle->dbConnection);
        handle->dbConnection = nullptr;
        handle->instanceOpened = 0;
    }
    std::free(handle->applicationIds);
    handle->applicationIds = nullptr;
    handle->applicationIdCount = 0;
    if (handle->errorLogOpen) {
        ZES_errlog_close(&handle->errorLog);
        handle->errorLogOpen = 0;
    }
    return 0;
}

// ---- Client transactions ------------------------------------------------------------

int start_transaction(srvr_info* handle) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    if (handle->userTransactionOpen)
        return SV_USER_TRANS_IN_PROGRESS;
    int rc = DB_trans_user_start(handle->dbConnection);
    if (rc == 0) {
        handle->userTransactionOpen = 1;
    } else {
        handle->userTransactionOpen = 0;
        svCopyXerr(handle);
    }
    return rc;
}

namespace {

int svEndTransaction(srvr_info* handle, int (*end)(_DB_ConnectionRecord*)) {
    handle->userTransactionOpen = 0;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    int rc = end(handle->dbConnection);
    if (rc != 0)
        svCopyXerr(handle);
    return rc;
}

} // namespace

int commit_transaction(srvr_info* handle) {
    return svEndTransaction(handle, &DB_trans_user_commit);
}

int rollback_transaction(srvr_info* handle) {
    return svEndTransaction(handle, &DB_trans_user_rollback);
}

int set_autocommit(srvr_info* handle, LONG interval) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    return DB_trans_set_autocommit(handle->dbConnection, interval);
}

int get_autocommit(srvr_info* handle, LONG* interval) {
    int32_t value = 0;
    int rc = DB_trans_get_autocommit(handle->dbConnection, &value);
    *interval = value;
    return rc;
}

void rollback_open_work(srvr_info* handle) {
    if (handle == nullptr || handle->dbConnection == nullptr)
        return;
    if (handle->userTransactionOpen) {
        DB_trans_user_rollback(handle->dbConnection);
        handle->userTransactionOpen = 0;
    } else {
        DB_trans_updt_rollback(handle->dbConnection);
    }
}

// ---- Callbacks ----------------------------------------------------------------------

int CB_proc_info_get_ours(srvr_info* handle, _DB_ProcessInfo** out) {
    if (out == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *out = handle != nullptr && handle->sharedState != nullptr
               ? SM_pinfo_find(handle->sharedState, handle->serverId)
               : nullptr;
    return *out != nullptr ? 0 : -1;
}

int CB_proc_info_get_by_id(srvr_info* handle, LONG serverId, _DB_ProcessInfo** out) {
    if (out == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *out = handle != nullptr && handle->sharedState != nullptr
               ? SM_pinfo_find(handle->sharedState, serverId)
               : nullptr;
    return *out != nullptr ? 0 : -1;
}

// The registrations and registered columns the database layer asks for,
// from the connection's registry. A column list stays the registry's: the
// free callback leaves it.
int CB_registration_get_by_name(srvr_info* handle, const WCHAR* table, ZE_REGINFO* reg) {
    if (handle == nullptr || table == nullptr || reg == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    return registration_get_by_name(registry_of(handle), table, reg);
}

int CB_registration_get_by_id(srvr_info* handle, LONG id, ZE_REGINFO* reg) {
    if (handle == nullptr || reg == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    return registration_get_by_id(registry_of(handle), id, reg);
}

// Nonzero (-220) when the table has no registered columns.
int CB_registered_column_get_list(srvr_info* handle, const WCHAR* table, void** list,
                                  SHORT* count) {
    if (count != nullptr)
        *count = 0;
    if (list != nullptr)
        *list = nullptr;
    if (handle == nullptr || table == nullptr || count == nullptr || list == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    ZE_COLUMNINFO* columns = nullptr;
    int rc = registered_column_get_list(registry_of(handle), table, &columns, count);
    if (rc == 0 && *count <= 0)
        rc = SV_REG_NOT_REGISTERED;
    if (rc != 0) {
        *count = 0;
        return rc;
    }
    *list = columns;
    return 0;
}

void CB_registered_column_free_list(SHORT count, void* list) {
    registered_column_free_list(count, static_cast<ZE_COLUMNINFO*>(list));
}

void CB_rollback_cleanup(srvr_info* handle) {
    if (handle == nullptr)
        return;
    handle->modifiedTablesState = -1;
}

int CB_archive_find(srvr_info* handle, const WCHAR* archiving_table, const WCHAR* history_table,
                    void* out) {
    if (handle == nullptr || out == nullptr || handle->sharedState == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    return SM_archive_find(handle->sharedState, archiving_table, history_table,
                           static_cast<_ZE_ArchiveInfo*>(out));
}
