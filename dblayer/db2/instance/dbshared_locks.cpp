// The lock rows of a layer, of a table and those matching an object lock's
// example, read from the instance's lock tables for the server's checks
// and lists.
#include <cstring>
#include <string>

#include "dbs_lock.h"
#include "dbshared.h"
#include "zel_errors.h"
#include "zeldb_instance.h"

namespace {

std::u16string lkIdCondition(const char16_t* column, int32_t id) {
    std::u16string cond = column;
    cond += u" = ";
    for (char ch : std::to_string(id))
        cond.push_back(static_cast<char16_t>(ch));
    return cond;
}

// Every row of the scan under cond to give(record) until it answers
// non-zero (that answer returned, ZE_FINISHED as 0; the scan ended).
template <class Record, class Scan, class Give>
int lkScan(SharedStateHandle* h, const std::u16string& cond, Scan scan, Give give) {
    Record r;
    std::memset(&r, 0, sizeof r);
    void* context = nullptr;
    int rc = scan(h->connection, 1, cond.empty() ? nullptr : cond.c_str(), &r, &context);
    while (rc == 0) {
        const int cb = give(&r);
        if (cb != 0) {
            scan(h->connection, 3, nullptr, nullptr, &context);
            return cb == ZE_FINISHED ? 0 : cb;
        }
        rc = scan(h->connection, 2, nullptr, &r, &context);
    }
    return rc == ZE_FINISHED ? 0 : rc;
}

} // namespace

int SM_locks_find_on_layer(SharedStateHandle* h, int32_t layer_id, int,
                           int (*callback)(DB_LayerLockRecord*, void*), void* argument) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return lkScan<DB_LayerLockRecord>(h, lkIdCondition(u"layer_id", layer_id), DBS_layer_lock_scan,
                                      [&](DB_LayerLockRecord* r) { return callback(r, argument); });
}

int SM_locks_find_on_table(SharedStateHandle* h, int32_t registration_id, int,
                           int (*callback)(DB_TableLockRecord*, void*), void* argument) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return lkScan<DB_TableLockRecord>(h, lkIdCondition(u"registration_id", registration_id),
                                      DBS_table_lock_scan,
                                      [&](DB_TableLockRecord* r) { return callback(r, argument); });
}

int SM_object_locks_find_by_example(SharedStateHandle* h, const DB_ObjectLockRecord* example, int,
                                    int (*callback)(DB_ObjectLockRecord*, void*), void* argument) {
    if (h == nullptr || example == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string cond;
    const struct {
        const char16_t* column;
        int32_t value;
    } parts[] = {{u"object_id", example->object_id},
                 {u"object_type", example->object_type},
                 {u"application_id", example->application_id}};
    for (const auto& p : parts) {
        if (p.value == 0)
            continue;
        if (!cond.empty())
            cond += u" AND ";
        cond += lkIdCondition(p.column, p.value);
    }
    // Every row goes to the callback; the scan runs to its end.
    int result = 0;
    const int rc =
        lkScan<DB_ObjectLockRecord>(h, cond, DBS_object_lock_scan, [&](DB_ObjectLockRecord* r) {
            const int cb = callback(r, argument);
            if (cb != 0)
                result = cb;
            return 0;
        });
    return rc != 0 ? rc : result;
}
