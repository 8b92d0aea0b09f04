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
#include "zelerror.h"

namespace {

// Walks a lock scan to its end, each row to give; a give that answers
// non-zero ends the scan (-4 counts as a normal end). 0 or the failure.
template <class Record, class Give>
int smScanAll(SharedStateHandle* h, const WCHAR* where,
              int (*scan)(_DB_ConnectionRecord*, int, const WCHAR*, Record*, void**), Give give) {
    void* context = nullptr;
    Record r;
    std::memset(&r, 0, sizeof r);
    int rc = scan(h->connection, 1, where, &r, &context);
    while (rc == 0) {
        const int cb = give(&r);
        if (cb != 0) {
            scan(h->connection, 3, nullptr, nullptr, &context);
            return cb == ZE_FINISHED ? 0 : cb;
        }
        std::memset(&r, 0, sizeof r);
        rc = scan(h->connection, 2, nullptr, &r, &context);
    }
    return rc == ZE_FINISHED ? 0 : rc;
}

std::u16string smCondition(const char16_t* column, int32_t value) {
    std::u16string c = column;
    c += u" = ";
    for (char ch : std::to_string(value))
        c.push_back(static_cast<char16_t>(ch));
    return c;
}

} // namespace

int SM_pinfo_scan(SharedStateHandle* h, int op, _DB_ProcessInfo* record) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return DBS_pinfo_scan(h->connection, op, record, &h->process_scan);
}

int SM_layer_locks_get_all(int, SharedStateHandle* h, void* argument,
                           int (*callback)(DB_LayerLockRecord*, void*)) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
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
    return smScanAll<DB_ObjectLockRecord>(
        h, nullptr, DBS_object_lock_scan,
        [&](DB_ObjectLockRecord* r) { return callback(h, r, argument); });
}

int SM_object_locks_find_by_example(SharedStateHandle* h, const DB_ObjectLockRecord* example, int,
                                    int (*callback)(DB_ObjectLockRecord*, void*), void* argument) {
    if (h == nullptr || example == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    // The example's non-zero fields are the condition (numbers only).
    std::u16string where;
    const struct {
        const char16_t* column;
        int32_t value;
    } parts[] = {{u"object_id", example->object_id},
                 {u"object_type", example->object_type},
                 {u"application_id", example->application_id}};
    for (const auto& p : parts) {
        if (p.value == 0)
            continue;
        where += (where.empty() ? u"" : u" AND ") + smCondition(p.column, p.value);
    }
    // Every row goes to the callback; the scan runs to its end.
    int result = 0;
    const int rc =
        smScanAll<DB_ObjectLockRecord>(h, where.empty() ? nullptr : where.c_str(),
                                       DBS_object_lock_scan, [&](DB_ObjectLockRecord* r) {
                                           const int cb = callback(r, argument);
                                           if (cb != 0)
                                               result = cb;
                                           return 0;
                                       });
    return rc != 0 ? rc : result;
}

int SM_instance_scan(SharedStateHandle* h, int op, const WCHAR* where, ZE_INSTANCEINFO* record) {
    if (h == nullptr)
        return ZE_INVALID_POINTER;
    return DB_instance_scan(h->connection, op, where, record);
}
