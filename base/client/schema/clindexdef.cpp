// The checks of index definitions given to create several indexes (their
// name blocks and frees are with the records, in schema_rec.cpp).
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelutil.h"

namespace {
// Reads at most max units, so a slot without a terminator gives max and is not read past its end.
size_t idxWideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0)
        ++n;
    return n;
}
} // namespace

// Definitions are judged in order and the first failure decides the code; 0 means all of them
// passed.
int ZES_verify_index_defs(SHORT count, const ZE_INDEX_DEFW* defs) {
    if (defs == nullptr)
        return ZE_INVALID_POINTER;
    if (count < 1)
        return ZE_INVALID_PARAM_VALUE;
    for (SHORT i = 0; i < count; ++i) {
        const ZE_INDEX_DEFW& d = defs[i];
        size_t name = idxWideLen(d.index_name, ZE_INDEX_NAME_LEN);
        // The measured length can reach ZE_INDEX_NAME_LEN only when no terminator was found within
        // that many units, so such a name is refused as too long.
        if (name == 0 || name > ZE_INDEX_NAME_LEN - 1)
            return ZE_INVALID_PARAM_VALUE;
        if (d.ascending == nullptr)
            return ZE_INVALID_POINTER;
        if (d.num_columns <= 0)
            return ZE_INVALID_PARAM_VALUE;
        if (d.column_name == nullptr)
            return ZE_INVALID_POINTER;
        // Column names follow the same rule with their own limit, and a null entry is caught
        // before it is measured.
        for (SHORT k = 0; k < d.num_columns; ++k) {
            if (d.column_name[k] == nullptr)
                return ZE_INVALID_POINTER;
            size_t n = idxWideLen(d.column_name[k], ZE_MAX_COLUMN_LEN);
            if (n == 0 || n > ZE_MAX_COLUMN_LEN - 1)
                return ZE_INVALID_PARAM_VALUE;
        }
    }
    return 0;
}
