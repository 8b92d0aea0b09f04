// The instance-wide listings of the shared state (what the server's
// administration commands read): every process row, every layer, state,
// table and object lock of the instance, the object locks like an example,
// and the instance list.
#include <cstring>
#include <string>

#include "dbinstance.h"
#include "dbpinfo.h"
#include "dbs_lock.h"
#include "dbshared.h"
#include "dbshared_scan.h"
#include "zelerror.h"

// Each listing checks its pointers and then reads rows through the handle's connection. The
// process and instance scans go one step a call: the caller's op chooses the step, and the process
// scan keeps its state in the handle between calls. The lock listings instead run a whole scan in
// one call, pairing a DBS scan function with the caller's callback in smScanAll.
int SM_pinfo_scan(SharedStateHandle* h, int op, _DB_ProcessInfo* record) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return DBS_pinfo_scan(h->connection, op, record, &h->process_scan);
}

int SM_layer_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_LayerLockRecord*, void*)) {
    // A null argument is let through, because it is only handed on to the callback.
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    // The lambda carries the caller's argument, which smScanAll does not know of, and passes the
    // callback's result back to the scan.
    return smScanAll<DB_LayerLockRecord>(
        h, nullptr, DBS_layer_lock_scan,
        [&](DB_LayerLockRecord* r) { return callback(r, argument); });
}

int SM_state_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_StateLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return smScanAll<DB_StateLockRecord>(
        h, nullptr, DBS_state_lock_scan,
        [&](DB_StateLockRecord* r) { return callback(r, argument); });
}

int SM_table_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_TableLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return smScanAll<DB_TableLockRecord>(
        h, nullptr, DBS_table_lock_scan,
        [&](DB_TableLockRecord* r) { return callback(r, argument); });
}

int SM_object_locks_get_all(int, SharedStateHandle* h, void* argument,
                            int (*callback)(SharedStateHandle*, DB_ObjectLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    // This callback also gets the handle, unlike those of the other lock listings.
    return smScanAll<DB_ObjectLockRecord>(
        h, nullptr, DBS_object_lock_scan,
        [&](DB_ObjectLockRecord* r) { return callback(h, r, argument); });
}

int SM_instance_scan(SharedStateHandle* h, int op, const WCHAR* where, ZE_INSTANCEINFO* record) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    // No scan state from the handle is passed here, unlike in the process scan.
    return DB_instance_scan(h->connection, op, where, record);
}
