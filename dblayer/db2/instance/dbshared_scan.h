#pragma once
// Walking one of the instance's lock scans (the shared state's listings
// and finders), and the condition on one numeric column they are asked with.
#include <cstdint>
#include <cstring>
#include <string>

#include "dbshared.h"
#include "zelerror.h"

// Walks a lock scan under where (null: every row) to its end, each row to
// give; a give that answers non-zero ends the scan (-4 counts as a normal
// end). 0 or the failure.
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

// "column = value".
inline std::u16string smCondition(const char16_t* column, int32_t value) {
    std::u16string c = column;
    c += u" = ";
    for (char ch : std::to_string(value))
        c.push_back(static_cast<char16_t>(ch));
    return c;
}
