// Instance administration over a connection: the listings of the whole
// instance built from the shared state (layer, state, table, version and
// object locks, each process's counters and the connected users), the
// instance's status and its switch between accepting and blocking new
// connections, the instance list and the server configuration's
// alteration.
//
// Every listing answers its status and, on 0, the count and (when it is
// above 0) the list as the channel's list writer of the kind writes it: the
// list's own count, then the records.
#include "svr_instance_admin.h"

#include <cstring>
#include <vector>

#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemawire.h"
#include "zelwstr.h"

namespace {

// The engine's application id of its own object locks, and the object
// type of a version lock among them.
constexpr int32_t kEngineApplication = 999;
constexpr int32_t kVersionLockType = 1;
// "Insufficient permissions": a command for the administrator alone.
constexpr int kNoPermission = -25;

// A failure of the layer or the shared state: its extended error kept for
// the client's next GetConnectionError.
void svKeepError(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// The server id of a lock holder (0 when its process record is gone).
int32_t svHolder(srvr_info* handle, int32_t zel_id) {
    const _DB_ProcessInfo* p = SM_pinfo_find(handle->sharedState, zel_id);
    return p != nullptr ? p->server_id : 0;
}

// True when the connection's user is the instance's administrator.
bool svAdministrator(srvr_info* handle) {
    WCHAR name[256] = {0};
    return DB_instance_get_current_user(handle->dbConnection, name) == 0 &&
           DB_instance_user_is_zel_admin(handle->dbConnection, name) != 0;
}

// The answer of a listing: the status, then on 0 the count and the list.
template <class Record, class Write>
int svAnswerList(srvr_info* handle, int rc, const std::vector<Record>& list, Write write) {
    if (rc != 0) {
        svKeepError(handle, rc);
        clntret(handle->channel, rc);
        return rc;
    }
    const LONG n = static_cast<LONG>(list.size());
    if (clntret(handle->channel, 0) != 0 || CH_write_long(handle->channel, n) != 0)
        return ZE_NET_FAILURE;
    if (n > 0 && write(handle->channel, list.data(), n) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

// Every process record of the shared state, in scan order.
int svProcesses(srvr_info* handle, std::vector<_DB_ProcessInfo>* out) {
    _DB_ProcessInfo p;
    int rc = 0;
    for (int op = 1;; op = 2) {
        std::memset(&p, 0, sizeof p);
        rc = SM_pinfo_scan(handle->sharedState, op, &p);
        if (rc != 0)
            break;
        out->push_back(p);
    }
    if (rc == ZE_FINISHED)
        return 0;
    SM_pinfo_scan(handle->sharedState, 3, &p);
    out->clear();
    return rc;
}

// The collectors handed to the shared state's enumerations.
struct SvCollect {
    srvr_info* handle;
    void* list;
};

int svLayerLock(DB_LayerLockRecord* r, void* argument) {
    auto* c = static_cast<SvCollect*>(argument);
    ZE_INSTANCE_LOCK e{};
    e.pid = svHolder(c->handle, r->zel_id);
    e.layer_id = static_cast<SHORT>(r->layer_id);
    e.lock_type = r->code;
    static_cast<std::vector<ZE_INSTANCE_LOCK>*>(c->list)->push_back(e);
    return 0;
}

int svStateLock(DB_StateLockRecord* r, void* argument) {
    auto* c = static_cast<SvCollect*>(argument);
    ZE_INSTANCE_STATE_LOCK e{};
    e.pid = svHolder(c->handle, r->zel_id);
    e.state_id = r->state_id;
    e.lock_type = r->code;
    static_cast<std::vector<ZE_INSTANCE_STATE_LOCK>*>(c->list)->push_back(e);
    return 0;
}

int svTableLock(DB_TableLockRecord* r, void* argument) {
    auto* c = static_cast<SvCollect*>(argument);
    ZE_INSTANCE_TABLE_LOCK e{};
    e.pid = svHolder(c->handle, r->zel_id);
    e.registration_id = r->registration_id;
    e.lock_type = r->code;
    static_cast<std::vector<ZE_INSTANCE_TABLE_LOCK>*>(c->list)->push_back(e);
    return 0;
}

int svVersionLock(DB_ObjectLockRecord* r, void* argument) {
    auto* c = static_cast<SvCollect*>(argument);
    if (r->object_type != kVersionLockType || r->application_id != kEngineApplication)
        return 0;
    ZE_INSTANCE_VERSION_LOCK e{};
    e.pid = svHolder(c->handle, r->zel_id);
    e.version_id = r->object_id;
    e.lock_mode = r->code;
    static_cast<std::vector<ZE_INSTANCE_VERSION_LOCK>*>(c->list)->push_back(e);
    return 0;
}

// An object lock with its holder's name; a holder without a process
// record ends the enumeration.
int svObjectLock(SharedStateHandle* shared, DB_ObjectLockRecord* r, void* argument) {
    auto* c = static_cast<SvCollect*>(argument);
    const _DB_ProcessInfo* p = SM_pinfo_find(shared, r->zel_id);
    if (p == nullptr)
        return ZE_FAILURE;
    ZE_OBJECTLOCKINFO e;
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.tag, "ObL", 4);
    e.pid = p->server_id;
    ZES_wstrncpy(e.owner, p->owner, 31);
    e.object_id = r->object_id;
    e.object_type = r->object_type;
    e.application = r->application_id;
    e.lock_type = r->code;
    static_cast<std::vector<ZE_OBJECTLOCKINFO>*>(c->list)->push_back(e);
    return 0;
}

} // namespace

int SV_connection_get_instance_layerlocks(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<ZE_INSTANCE_LOCK> list;
    SvCollect c{handle, &list};
    const int rc = SM_layer_locks_get_all(0, handle->sharedState, &c, svLayerLock);
    if (rc != 0)
        list.clear();
    return svAnswerList(handle, rc, list, CH_write_ze_instance_layer_lock_list);
}

int SV_connection_get_instance_statelocks(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<ZE_INSTANCE_STATE_LOCK> list;
    SvCollect c{handle, &list};
    const int rc = SM_state_locks_get_all(0, handle->sharedState, &c, svStateLock);
    if (rc != 0)
        list.clear();
    return svAnswerList(handle, rc, list, CH_write_ze_instance_state_lock_list);
}

int SV_connection_get_instance_tablelocks(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<ZE_INSTANCE_TABLE_LOCK> list;
    SvCollect c{handle, &list};
    const int rc = SM_table_locks_get_all(0, handle->sharedState, &c, svTableLock);
    if (rc != 0)
        list.clear();
    return svAnswerList(handle, rc, list, CH_write_ze_instance_table_lock_list);
}

int SV_connection_get_instance_versionlocks(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<ZE_INSTANCE_VERSION_LOCK> list;
    SvCollect c{handle, &list};
    DB_ObjectLockRecord example{};
    example.object_type = kVersionLockType;
    example.application_id = kEngineApplication;
    int rc = SM_object_locks_find_by_example(handle->sharedState, &example, 0, svVersionLock, &c);
    if (rc == ZE_FINISHED)
        rc = 0;
    if (rc != 0)
        list.clear();
    return svAnswerList(handle, rc, list, CH_write_ze_instance_version_lock_list);
}

int SV_connection_get_instance_objectlocks(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<ZE_OBJECTLOCKINFO> list;
    SvCollect c{handle, &list};
    const int rc = SM_object_locks_get_all(0, handle->sharedState, &c, svObjectLock);
    if (rc != 0)
        list.clear();
    return svAnswerList(handle, rc, list, CH_write_object_lock_list);
}

int SV_connection_get_instance_statistics(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<_DB_ProcessInfo> processes;
    const int rc = svProcesses(handle, &processes);
    std::vector<ZE_INSTANCE_STATS> list;
    for (const _DB_ProcessInfo& p : processes) {
        ZE_INSTANCE_STATS e{};
        const int32_t v[9] = {p.server_id,  p.rcount,   p.wcount,    p.opcount,  p.numlocks,
                              p.fb_partial, p.fb_count, p.fb_fcount, p.fb_kbytes};
        std::memcpy(e.values, v, sizeof v);
        list.push_back(e);
    }
    return svAnswerList(handle, rc, list, CH_write_ze_instance_stats_list);
}

int SV_connection_get_instance_users(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<_DB_ProcessInfo> processes;
    const int rc = svProcesses(handle, &processes);
    std::vector<ZE_INSTANCE_USER> list;
    for (const _DB_ProcessInfo& p : processes) {
        ZE_INSTANCE_USER e{};
        e.pid = p.server_id;
        e.start_time = p.start_time;
        e.xdr_needed = p.xdr_needed;
        ZES_WCharsFromAChars(e.os_name, p.sysname, 32);
        ZES_WCharsFromAChars(e.host_name, p.nodename, 32);
        ZES_wstrncpy(e.user_name, p.owner, 32);
        list.push_back(e);
    }
    return svAnswerList(handle, rc, list, CH_write_ze_instance_user_list);
}

int SV_connection_get_instance_status(srvr_info* handle) {
    clear_connection_error(handle);
    ZE_INSTANCE_STATUS status;
    std::memset(&status, 0, sizeof status);
    status.release = handle->serverRelease;
    int32_t connections = 0, mode = 0;
    int rc = DB_instance_get_process_count(handle->dbConnection, 0, &connections);
    if (rc == 0)
        rc = DB_instance_get_status(handle->dbConnection, &mode);
    if (rc != 0) {
        svKeepError(handle, rc);
        clntret(handle->channel, rc);
        return rc;
    }
    status.connections = connections;
    status.system_mode = mode != 0 ? mode : 1;
    if (clntret(handle->channel, 0) != 0)
        return ZE_NET_FAILURE;
    return CH_write_ze_instance_status(handle->channel, &status) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_connection_instance_control(srvr_info* handle) {
    clear_connection_error(handle);
    LONG mode = 0;
    if (CH_read_long(handle->channel, &mode) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    int rc = 0;
    if (!svAdministrator(handle))
        rc = kNoPermission;
    else if (mode != 1 && mode != 2)
        rc = ZE_INVALID_PARAM_VALUE;
    else if ((rc = DB_instance_set_status(handle->dbConnection, mode)) != 0)
        svKeepError(handle, rc);
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_instance_get_list(srvr_info* handle) {
    clear_connection_error(handle);
    std::vector<ZE_INSTANCEINFO> list;
    ZE_INSTANCEINFO record;
    int rc = 0;
    for (int op = 1;; op = 2) {
        std::memset(&record, 0, sizeof record);
        rc = SM_instance_scan(handle->sharedState, op, nullptr, &record);
        if (rc != 0)
            break;
        list.push_back(record);
    }
    if (rc == ZE_FINISHED) {
        rc = 0;
    } else {
        SM_instance_scan(handle->sharedState, 3, nullptr, &record);
        list.clear();
    }
    return svAnswerList(handle, rc, list, CH_write_instance_list);
}

int SV_serverconfig_alter(srvr_info* handle) {
    clear_connection_error(handle);
    _ZE_ServerInfoRecord info;
    std::memset(&info, 0, sizeof info);
    if (CH_read_serverInfo(handle->channel, &info) != 0) {
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    ZE_SERVERCONFIG_ERRORW fault;
    std::memset(&fault, 0, sizeof fault);
    int rc = 0;
    // No read-only refusal: a read-only instance can be switched back.
    if (!svAdministrator(handle)) {
        rc = kNoPermission;
    } else if ((rc = DB_instance_load_svr_config_table(handle->dbConnection, &info, &fault)) != 0) {
        svKeepError(handle, rc);
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Error: Inserting data to SERVER_CONFIG Table (%d).\n", rc);
    }
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    if (rc == 0)
        return rc;
    // The refused parameter: its keyword, its text (a number's is said to be
    // one) and its value.
    if (fault.text_value[0] == 0) {
        static const char kNumeric[] = "Numeric type data";
        ZES_WCharsFromAChars(fault.text_value, kNumeric, sizeof kNumeric - 1);
    }
    if (CH_write_string(handle->channel, fault.name) != 0 ||
        CH_write_string(handle->channel, fault.text_value) != 0 ||
        CH_write_long(handle->channel, fault.numeric_value) != 0)
        return ZE_NET_FAILURE;
    return rc;
}
