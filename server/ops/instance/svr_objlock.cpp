// The object-lock commands over the shared state. A lock's key holds the
// connection's identifier with the object's id, type and application, so a
// connection frees only its own locks.
#include <cstdlib>
#include <cstring>

#include "svr_objlock.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

DB_ObjectLockRecord svKey(const srvr_info* handle, const ZE_OBJECTLOCKINFO& record) {
    DB_ObjectLockRecord key;
    std::memset(&key, 0, sizeof key);
    key.zel_id = handle->processInfo != nullptr ? handle->processInfo->zel_id : 0;
    key.object_id = record.object_id;
    key.object_type = record.object_type;
    key.application_id = record.application;
    return key;
}

int objlockSvReadRecord(srvr_info* handle, ZE_OBJECTLOCKINFO* record) {
    std::memset(record, 0, sizeof *record);
    return CH_read_object_lock(handle->channel, record) != 0 ? ZE_NET_FAILURE : 0;
}

int svReply(srvr_info* handle, int rc) {
    if (rc != 0 && handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return clntret(handle->channel, rc) == 0 ? rc : ZE_NET_FAILURE;
}

// A lock row added or deleted in the connection's unit of work, seen by
// the other connections once committed (unless a client transaction is
// open).
int svChangeLock(srvr_info* handle, const ZE_OBJECTLOCKINFO& record, int mode, bool add) {
    if (handle->sharedState == nullptr)
        return 0;
    int rc = DB_trans_def_start(handle->dbConnection);
    if (rc != 0)
        return rc;
    const DB_ObjectLockRecord key = svKey(handle, record);
    rc = add ? SM_object_lock_add(handle->sharedState, &key, mode)
             : SM_object_lock_delete(handle->sharedState, &key, 0);
    if (rc == 0 && !handle->userTransactionOpen)
        rc = DB_trans_updt_commit(handle->dbConnection);
    return rc;
}

struct SvObjectLocks {
    srvr_info* handle;
    ZE_OBJECTLOCKINFO* list;
    LONG count;
    LONG capacity;
    int failure;
};

int svCollect(DB_ObjectLockRecord* lock, void* argument) {
    auto* c = static_cast<SvObjectLocks*>(argument);
    if (c->count == c->capacity) {
        const LONG grown = c->capacity + 1;
        auto* list = static_cast<ZE_OBJECTLOCKINFO*>(
            std::realloc(c->list, static_cast<size_t>(grown) * sizeof(ZE_OBJECTLOCKINFO)));
        if (list == nullptr) {
            c->failure = ZE_OUT_OF_SVMEM;
            return ZE_OUT_OF_SVMEM;
        }
        c->list = list;
        c->capacity = grown;
    }
    _DB_ProcessInfo* holder = SM_pinfo_find(c->handle->sharedState, lock->zel_id);
    if (holder == nullptr) {
        c->failure = ZE_FAILURE;
        return ZE_FAILURE;
    }
    ZE_OBJECTLOCKINFO& e = c->list[c->count];
    std::memset(&e, 0, sizeof e);
    std::memcpy(e.tag, "ObL", 4);
    e.pid = holder->server_id;
    ZES_wstrncpy(e.owner, holder->owner, 31);
    e.object_id = lock->object_id;
    e.object_type = lock->object_type;
    e.application = lock->application_id;
    e.lock_type = lock->code;
    ++c->count;
    return 0;
}

// The locks matching the example (its non-zero object id, type and
// application): 0 with a new list (std::free it), or the failure.
int objectlock_get_list(srvr_info* handle, const ZE_OBJECTLOCKINFO& example,
                        ZE_OBJECTLOCKINFO** list, LONG* count) {
    *list = nullptr;
    *count = 0;
    if (handle->sharedState == nullptr)
        return 0;
    const int32_t held = SM_shared_info(handle->sharedState, 19);
    if (held <= 0)
        return held < 0 ? held : 0;
    SvObjectLocks c = {handle, nullptr, 0, 0, 0};
    c.list = static_cast<ZE_OBJECTLOCKINFO*>(
        std::calloc(static_cast<size_t>(held), sizeof(ZE_OBJECTLOCKINFO)));
    if (c.list == nullptr)
        return ZE_OUT_OF_SVMEM;
    c.capacity = held;
    DB_ObjectLockRecord key = svKey(handle, example);
    int rc = SM_object_locks_find_by_example(handle->sharedState, &key, 1, svCollect, &c);
    if (c.failure != 0)
        rc = c.failure;
    if (rc != 0) {
        std::free(c.list);
        return rc;
    }
    *list = c.list;
    *count = c.count;
    return 0;
}

} // namespace

int SV_objectlock_lock(srvr_info* handle) {
    ZE_OBJECTLOCKINFO record;
    SHORT mode = 0;
    if (objlockSvReadRecord(handle, &record) != 0 || CH_read_short(handle->channel, &mode) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    clear_connection_error(handle);
    int rc = 0;
    if (handle->readOnly) {
        rc = handle->readOnlyStatus;
    } else if (mode < 0 || mode > 1) {
        rc = ZE_INVALID_PARAM_VALUE;
    } else {
        rc = svChangeLock(handle, record, mode, true);
    }
    return svReply(handle, rc);
}

int SV_objectlock_unlock(srvr_info* handle) {
    ZE_OBJECTLOCKINFO record;
    if (objlockSvReadRecord(handle, &record) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    clear_connection_error(handle);
    int rc = 0;
    if (handle->readOnly) {
        rc = handle->readOnlyStatus;
    } else {
        rc = svChangeLock(handle, record, 0, false);
    }
    return svReply(handle, rc);
}

int SV_objectlock_get_list(srvr_info* handle) {
    ZE_OBJECTLOCKINFO example;
    if (objlockSvReadRecord(handle, &example) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    clear_connection_error(handle);
    ZE_OBJECTLOCKINFO* list = nullptr;
    LONG count = 0;
    int rc = objectlock_get_list(handle, example, &list, &count);
    if (rc != 0) {
        std::free(list);
        return svReply(handle, rc);
    }
    if (clntret(handle->channel, 0) != 0 || CH_write_long(handle->channel, count) != 0 ||
        (count > 0 && CH_write_object_lock_list(handle->channel, list, count) != 0)) {
        std::free(list);
        return ZE_NET_FAILURE;
    }
    std::free(list);
    return 0;
}
