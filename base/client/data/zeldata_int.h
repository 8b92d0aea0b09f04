// Helpers shared by the data-access records' sources (not exported).
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zeltypes.h"
#include "zelwstr.h"

// 1 when rec is not null and begins with tag (three letters and a zero).
inline bool zdTagIs(const void* rec, const char* tag) {
    return rec != nullptr && std::memcmp(rec, tag, 4) == 0;
}
inline void zdSetTag(void* rec, const char* tag) {
    std::memcpy(rec, tag, 4);
}
inline size_t zdLen(const WCHAR* s) {
    return s == nullptr ? 0 : ZES_wstrlen(s);
}
// Copies s into a field of units (the caller checked the length).
inline void zdCopyField(WCHAR* field, const WCHAR* s, int units) {
    size_t n = zdLen(s);
    if (n >= static_cast<size_t>(units))
        n = static_cast<size_t>(units) - 1;
    if (n > 0)
        std::memcpy(field, s, n * sizeof(WCHAR));
    field[n] = 0;
}
// Replaces *slot by a copy of text (null clears): 0 or -13.
inline int zdReplace(WCHAR** slot, const WCHAR* text) {
    WCHAR* copy = nullptr;
    if (text != nullptr && (copy = ZES_wstrdup(text)) == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_free(*slot);
    *slot = copy;
    return 0;
}
// A narrow text in the default code page as UTF-16 (capacity units with
// the terminator; 0 means as long as it takes): 0, -393, -394, or -13 for an
// exhausted conversion.
inline int zdWiden(const char* src, std::vector<WCHAR>& out, int capacity = 0) {
    size_t n = std::strlen(src);
    int room = capacity > 0 ? capacity : static_cast<int>(n) + 1;
    try {
        out.assign(static_cast<size_t>(room) + 1, 0);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_CLMEM;
    }
    int rc = ZES_toWChars(out.data(), src, nullptr, room, nullptr);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}
// UTF-16 into a narrow buffer of capacity bytes in the default code page.
inline int zdNarrow(const WCHAR* src, char* out, int capacity) {
    int rc = ZES_fromWChars(out, src, nullptr, capacity, nullptr);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}
// The started check of client-memory calls: 0 or -5.
inline int zdStarted() {
    return ZES_any_connections() == 0 ? 0 : ZE_NOT_STARTED;
}
// The opening checks of a call on a client record: not started (-5), then
// not a record of tag (notInit); 0 when both pass.
inline int zdBegin(const void* rec, const char* tag, int notInit) {
    int rc = zdStarted();
    if (rc != 0)
        return rc;
    return zdTagIs(rec, tag) ? 0 : notInit;
}

struct ZE_QUERYCONSTRAINT;
struct _ZE_QueryFrom;
struct _ZE_QueryWhere;
struct ZE_INPUT_DESC;
struct ZE_PARAM_VALUE;
// Releases what a where entry owns by its kind.
void ZES_query_constraint_release(ZE_QUERYCONSTRAINT* constraint);
// Gives an entry copied as a block its own copies of what it owns.
int ZES_query_constraint_own(ZE_QUERYCONSTRAINT* constraint);
void ZES_queryfrom_release(_ZE_QueryFrom* from);
void ZES_querywhere_release(_ZE_QueryWhere* where);
// Grows a pair of parameter arrays to position entries (zeroed); 0 or -13.
int ZES_grow_parameters(SHORT* count, ZE_INPUT_DESC** types, ZE_PARAM_VALUE** values,
                        SHORT position);
