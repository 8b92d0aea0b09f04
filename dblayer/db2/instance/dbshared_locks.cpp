// The lock rows of a layer, of a table and those matching an object lock's
// example, read from the instance's lock tables for the server's checks
// and lists.
#include <cstring>
#include <string>

#include "dbs_lock.h"
#include "dbshared.h"
#include "dbshared_scan.h"
#include "zel_errors.h"
#include "zeldb_instance.h"

// Rows reach the callback as the scan reads them. A non-zero answer ends the scan and is returned,
// except ZE_FINISHED, which stops early and gives 0. The unnamed int plays no part.
int SM_locks_find_on_layer(SharedStateHandle* h, int32_t layer_id, int,
                           int (*callback)(DB_LayerLockRecord*, void*), void* argument) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return smScanAll<DB_LayerLockRecord>(
        h, smCondition(u"layer_id", layer_id).c_str(), DBS_layer_lock_scan,
        [&](DB_LayerLockRecord* r) { return callback(r, argument); });
}

// Follows the same stopping rule as the layer finder, with registration_id as the condition's
// column.
int SM_locks_find_on_table(SharedStateHandle* h, int32_t registration_id, int,
                           int (*callback)(DB_TableLockRecord*, void*), void* argument) {
    if (h == nullptr || callback == nullptr)
        return ZE_INVALID_POINTER;
    return smScanAll<DB_TableLockRecord>(
        h, smCondition(u"registration_id", registration_id).c_str(), DBS_table_lock_scan,
        [&](DB_TableLockRecord* r) { return callback(r, argument); });
}

// A field of 0 in the example means "any value". Object 7, type 0 and application 3 give
// "object_id = 7 AND application_id = 3"; with all three at 0 no condition is built and null
// selects every row.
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
        cond += smCondition(p.column, p.value);
    }
    // Every row goes to the callback; the scan runs to its end.
    int result = 0;
    const int rc =
        smScanAll<DB_ObjectLockRecord>(h, cond.empty() ? nullptr : cond.c_str(),
                                       DBS_object_lock_scan, [&](DB_ObjectLockRecord* r) {
                                           const int cb = callback(r, argument);
                                           // The callback's answer is kept aside because returning
                                           // it would end the scan; a later non-zero answer
                                           // replaces an earlier one.
                                           if (cb != 0)
                                               result = cb;
                                           return 0;
                                       });
    // A scan failure outranks the callback's answer. That answer does not pass through smScanAll,
    // so a ZE_FINISHED comes back as it is and not as 0.
    return rc != 0 ? rc : result;
}
