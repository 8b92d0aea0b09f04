// Lineage strings and subqueries of the server. See svr_lineage.h.
#include "svr_lineage.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "svr_state_cache.h"
#include "zeldb.h"
#include "zelerror.h"

namespace {

// A null handle gives a null connection, which goes to the database layer as it is: the wrappers
// below make no check of their own.
_DB_ConnectionRecord* svConn(srvr_info* handle) {
    return handle != nullptr ? handle->dbConnection : nullptr;
}

// No ids means a null text and 0 here, whereas S_list_to_string refuses a count of 0. Callers
// whose set of states may come out empty go through this one.
int svListOf(const std::vector<ZE_INT64>& ids, WCHAR** text) {
    if (ids.empty()) {
        *text = nullptr;
        return 0;
    }
    return S_list_to_string(ids.data(), static_cast<int32_t>(ids.size()), text);
}

} // namespace

int S_list_to_string(const int64_t* ids, int32_t count, WCHAR** text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    if (ids == nullptr || count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    // The first pass measures: the digits of each id plus one unit, which is the comma after it
    // or, for the last id, the terminator. For 5, 12 and 40 that is 2 + 3 + 3 = 8 units, and
    // "5,12,40" fills 7 of them before the 0.
    size_t units = 0;
    char digits[24];
    for (int32_t i = 0; i < count; ++i) {
        // Negative ids are refused while nothing is allocated yet, so this return has no buffer to
        // free.
        if (ids[i] < 0)
            return SV_INVALID_STATE_ID;
        units += static_cast<size_t>(
                     std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(ids[i]))) +
                 1;
    }
    auto* out = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The comma goes after each id but the last. This has to match the count of the first
        // pass, since the writes below are not checked against the buffer's size.
        const int n = std::snprintf(digits, sizeof digits, i + 1 < count ? "%lld," : "%lld",
                                    static_cast<long long>(ids[i]));
        for (int k = 0; k < n; ++k)
            out[at++] = static_cast<WCHAR>(digits[k]);
    }
    out[at] = 0;
    *text = out;
    return 0;
}

// The lineage text holds the ancestors, and the state's own id is added from the record. For state
// 9 with lineage 0, 3, 7 and start id 3 the list is "3,7,9", or "3,7" without include_self. A
// start id that is not among the ancestors gives SV_STATES_OTHER_BRANCH.
int S_state_lineage_string(const ZE_STATEINFO* state, ZE_INT64 start_id, LONG include_self,
                           WCHAR** text) {
    if (state == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    std::vector<ZE_INT64> lineage;
    if (!S_lineage_ids(state->lineage, &lineage))
        return ZE_INVALID_PARAM_VALUE;
    std::vector<ZE_INT64> ids;
    // Without a lineage the state stands alone: neither the start id nor include_self is looked
    // at.
    if (lineage.empty()) {
        ids.push_back(state->state_id);
        return svListOf(ids, text);
    }
    size_t from = 0;
    while (from < lineage.size() && lineage[from] != start_id)
        ++from;
    if (from == lineage.size())
        return SV_STATES_OTHER_BRANCH;
    ids.assign(lineage.begin() + static_cast<std::ptrdiff_t>(from), lineage.end());
    if (include_self != 0)
        ids.push_back(state->state_id);
    return svListOf(ids, text);
}

// Both paths are compared from their first id on, and the rest of the first state's path after the
// common part is the result. State 9 over 0, 3, 7 against state 5 over 0, 3 shares 0 and 3, which
// leaves "7,9".
int S_state_sublineage_string(const ZE_STATEINFO* state, const ZE_STATEINFO* other, WCHAR** text) {
    if (state == nullptr || other == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    std::vector<ZE_INT64> mine;
    std::vector<ZE_INT64> theirs;
    if (!S_lineage_ids(state->lineage, &mine) || !S_lineage_ids(other->lineage, &theirs))
        return ZE_INVALID_PARAM_VALUE;
    // A state without a lineage gives no text and 0, the same answer as a state on the other's
    // path.
    if (mine.empty())
        return 0;
    // Both paths with the state itself at their end.
    mine.push_back(state->state_id);
    // With the own ids appended, an ancestor of the other state is recognised: state 3 over 0
    // against state 5 over 0, 3 matches in both of its ids and leaves nothing to list.
    theirs.push_back(other->state_id);
    size_t same = 0;
    while (same < mine.size() && same < theirs.size() && mine[same] == theirs[same])
        ++same;
    if (same == mine.size())
        return 0; // the state lies on the other's path
    std::vector<ZE_INT64> ids(mine.begin() + static_cast<std::ptrdiff_t>(same), mine.end());
    return svListOf(ids, text);
}

// S_list_to_string goes along as the callback that writes a comma list, so the layer can build the
// text without knowing the server's function.
int state_list_string(srvr_info* handle, const int64_t* ids, int32_t count, WCHAR** text) {
    return DB_state_list_string(svConn(handle), ids, count, &S_list_to_string, text);
}

// A null text is done with here and does not reach the layer, so a caller may free
// unconditionally.
int state_list_string_free(srvr_info* handle, WCHAR* text) {
    if (text == nullptr)
        return 0;
    return DB_state_list_string_free(svConn(handle), text);
}

int state_lineage_string(srvr_info* handle, const ZE_STATEINFO* state, LONG registration_id,
                         WCHAR** text, LONG difference, LONG kind) {
    return DB_state_lineage_string(svConn(handle), state, &S_list_to_string, registration_id, text,
                                   0, difference, kind);
}

int state_sublineage_string(srvr_info* handle, const ZE_STATEINFO* state, const ZE_STATEINFO* other,
                            LONG registration_id, ZE_INT64* common_ancestor, WCHAR** text,
                            LONG kind, LONG mode) {
    return DB_state_sublineage_string(svConn(handle), state, other, &S_list_to_string,
                                      registration_id, common_ancestor, text, kind, mode);
}

int state_past_sublineage_string(srvr_info* handle, const ZE_STATEINFO* state,
                                 const ZE_STATEINFO* other, LONG registration_id, LONG reserved,
                                 WCHAR** text) {
    return DB_state_past_sublineage_string(svConn(handle), state, other, &S_list_to_string,
                                           registration_id, reserved, text);
}

int state_partial_lineage_string(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64 start_id,
                                 WCHAR** text) {
    return DB_state_partial_lineage_string(svConn(handle), state, start_id, &S_list_to_string,
                                           text);
}

int state_lineage_subquery(srvr_info* handle, const ZE_STATEINFO* state,
                           _DB_ListSubquery* subquery) {
    return DB_state_lineage_subquery(svConn(handle), state, subquery);
}

int state_partial_lineage_subquery(srvr_info* handle, const ZE_STATEINFO* state, ZE_INT64 start_id,
                                   _DB_ListSubquery* subquery) {
    return DB_state_partial_lineage_subquery(svConn(handle), state, start_id, subquery);
}

int state_list_subquery(srvr_info* handle, const int64_t* ids, int32_t count, ZE_INT64 lineage_name,
                        _DB_ListSubquery* subquery) {
    return DB_state_list_subquery(svConn(handle), ids, count, lineage_name, subquery);
}
