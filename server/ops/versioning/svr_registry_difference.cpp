// The difference list: the registrations of the tables whose contents
// differ between two states, from the tables marked modified in the states
// that lie between them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "svr_registry.h"
#include "svr_registry_difference.h"
#include "svr_state.h"
#include "svr_state_cache.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelutil.h"

namespace {

// Works out which registered tables were modified between two states and sends their registrations
// to the client. The command reads the two ids, then both states are locked, read with their
// lineages and checked for access. States of one lineage are answered from the shared state by an
// id range; otherwise, the differing parts of the two lineage paths are turned into a bit set of
// registrations. Both ways end in the same step, which fills in the privileges and takes over the
// list, freeing it on failure.
enum : LONG {
    kRegistryDifferenceStateLockShared = 4,
    kStateAccessWrite = 1,
    kBatchIds = 48,
    kRegistryDifferenceNotImplemented = -83,
};

struct RegistryDifferenceStateRecord {
    // The record owns its lineage list. Zeroing it first means the destructor frees a null pointer
    // when the state was never read.
    ZE_STATEINFO state;
    RegistryDifferenceStateRecord() { std::memset(&state, 0, sizeof state); }
    ~RegistryDifferenceStateRecord() { std::free(state.lineage); }
};

struct Bitmap {
    ZES_BITMAP* p = nullptr;
    ~Bitmap() { ZES_Bitmap_Destroy(p); }
};

// A list from the shared state given the connected user's privileges (the
// database reads them for the whole list at once) and its terminator: the
// block's size in bytes.
int rdPrivileges(srvr_info* handle, ZE_REGINFO* regs, int32_t n, ZE_REGINFO** list, LONG* count) {
    if (n <= 0 || regs == nullptr) {
        if (regs != nullptr)
            ZES_buffer_free(regs, sizeof *regs);
        return 0;
    }
    // The size covers the n entries and one terminator, so 3 registrations give 4 *
    // sizeof(ZE_REGINFO). The incoming list must have room for that extra entry, because regs[n]
    // is written here.
    const size_t block = (static_cast<size_t>(n) + 1) * sizeof(ZE_REGINFO);
    std::memset(&regs[n], 0, sizeof regs[n]);
    regs[n].minimum_id = static_cast<LONG>(block);
    regs[n].privileges = 2;
    // -1 marks an entry the database has not filled in. Entries still at -1 after the call become
    // 0, so a table without privileges stays in the list.
    for (int32_t i = 0; i < n; ++i)
        regs[i].privileges = -1;
    const int rc = DB_registration_list_get_permissions(handle->dbConnection, regs, n);
    if (rc != 0) {
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
        // On failure the list is freed here with its terminator counted, and the caller's list and
        // count are left untouched.
        ZES_buffer_free(regs, block);
        return rc;
    }
    for (int32_t i = 0; i < n; ++i)
        if (regs[i].privileges == -1)
            regs[i].privileges = 0;
    *list = regs;
    *count = n;
    return 0;
}

// The tables modified in the states of the list marked in the bit set.
int rdMark(srvr_info* handle, const std::vector<ZE_INT64>& ids, ZES_BITMAP* bits) {
    // The ids go to the database in groups of 48: 100 ids make calls with 48, 48 and 4. The same
    // bit set is passed each time, so the marks must add up over the calls. An empty list makes no
    // call.
    for (size_t at = 0; at < ids.size(); at += kBatchIds) {
        std::string text;
        for (size_t i = at; i < ids.size() && i < at + kBatchIds; ++i) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(ids[i]));
            text += (i > at ? "," : "") + std::string(digits);
        }
        // The text holds just digits, minus signs and commas, so widening it character by
        // character changes nothing.
        const std::u16string wide(text.begin(), text.end());
        const int rc = DB_state_list_get_modified_mvtables(handle->dbConnection, nullptr,
                                                           wide.c_str(), nullptr, bits);
        if (rc != 0) {
            handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
            return rc;
        }
    }
    return 0;
}

// The list between the two read states.
int rdBetween(srvr_info* handle, const ZE_STATEINFO& a, const ZE_STATEINFO& b, ZE_REGINFO** list,
              LONG* count) {
    SharedStateHandle* shared = handle->sharedState;
    if (a.lineage_name == b.lineage_name) {
        // The order of the two ids does not matter. For states 14 and 10 the call gets 11 and 15,
        // which stands for the states 11 to 14.
        const ZE_INT64 low = a.state_id < b.state_id ? a.state_id : b.state_id;
        const ZE_INT64 high = a.state_id < b.state_id ? b.state_id : a.state_id;
        ZE_REGINFO* regs = nullptr;
        int32_t n = 0;
        const int rc =
            SM_registration_get_modified_list(shared, low + 1, high + 1, a.lineage_name, &regs, &n);
        // Only the "not implemented" code falls through to the comparison of the lineages below;
        // other failures are returned.
        if (rc != kRegistryDifferenceNotImplemented)
            return rc != 0 ? rc : rdPrivileges(handle, regs, n, list, count);
    }
    const int32_t most = SM_shared_info(shared, 8);
    Bitmap bits;
    bits.p = ZES_Bitmap_Create(most > 0 ? most : 1, 0);
    if (bits.p == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::vector<ZE_INT64> pathA, pathB;
    if (!S_lineage_ids(a.lineage, &pathA) || !S_lineage_ids(b.lineage, &pathB))
        return ZE_INVALID_PARAM_VALUE;
    // From the first state the two paths do not share on, every state of
    // either path; then the two states themselves when their paths do not
    // hold them.
    size_t same = 0;
    // With paths 1,4,7 and 1,4,9,12 this stops at 2, and the ids to look at become 7, 9 and 12.
    while (same < pathA.size() && same < pathB.size() && pathA[same] == pathB[same])
        ++same;
    std::vector<ZE_INT64> ids(pathA.begin() + static_cast<std::ptrdiff_t>(same), pathA.end());
    ids.insert(ids.end(), pathB.begin() + static_cast<std::ptrdiff_t>(same), pathB.end());
    const auto holds = [](const std::vector<ZE_INT64>& path, ZE_INT64 id) {
        for (ZE_INT64 x : path)
            if (x == id)
                return true;
        return false;
    };
    if (!holds(pathA, a.state_id))
        ids.push_back(a.state_id);
    // When both ids are the same state and no path holds it, the check above has already added it,
    // so it is not added twice.
    if (!holds(pathB, b.state_id) && b.state_id != a.state_id)
        ids.push_back(b.state_id);
    int rc = rdMark(handle, ids, bits.p);
    if (rc != 0)
        return rc;
    ZE_REGINFO* regs = nullptr;
    int32_t n = 0;
    if ((rc = SM_registration_get_list(shared, bits.p, &regs, &n)) != 0)
        return rc;
    return rdPrivileges(handle, regs, n, list, count);
}

} // namespace

// The outputs are cleared before the first step that can fail, so a caller may pass them to
// registration_free_list whatever the result.
int registration_get_difference_list(SvRegistry* registry, ZE_INT64 state_a, ZE_INT64 state_b,
                                     ZE_REGINFO** list, LONG* count) {
    if (registry == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *list = nullptr;
    *count = 0;
    srvr_info* handle = registry->owner;
    SharedStateHandle* shared = handle->sharedState;
    if (shared == nullptr)
        return ZE_INVALID_POINTER;
    int rc = SM_state_lock_add(shared, state_a, kRegistryDifferenceStateLockShared);
    if (rc == SV_REG_LOCK_CONFLICT)
        rc = SV_STATE_IN_USE;
    if (rc != 0)
        return rc;
    rc = SM_state_lock_add(shared, state_b, kRegistryDifferenceStateLockShared);
    if (rc != 0) {
        // The final unlocking is not reached from here, so the first state's lock is given back
        // before returning.
        SM_state_lock_delete(shared, state_a, 1);
        return rc == SV_REG_LOCK_CONFLICT ? static_cast<int>(SV_STATE_IN_USE) : rc;
    }
    RegistryDifferenceStateRecord a, b;
    rc = state_get(handle, state_a, 1, &a.state);
    if (rc == 0)
        rc = state_get(handle, state_b, 1, &b.state);
    if (rc == 0 && (!state_user_has_access(handle, &a.state, kStateAccessWrite) ||
                    !state_user_has_access(handle, &b.state, kStateAccessWrite)))
        rc = SV_REG_NO_PERMISSIONS;
    // The comparison runs while both locks are held, and its failures go through the same
    // unlocking as success.
    if (rc == 0)
        rc = rdBetween(handle, a.state, b.state, list, count);
    SM_state_lock_delete(shared, state_b, 1);
    SM_state_lock_delete(shared, state_a, 1);
    return rc;
}

int SV_registration_get_difference_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    ZE_INT64 a = 0, b = 0;
    if (state_read_client_id(handle, &a) != 0 || state_read_client_id(handle, &b) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_REGINFO* list = nullptr;
    LONG count = 0;
    const int rc = registration_get_difference_list(registry_of(handle), a, b, &list, &count);
    DB_trans_def_commit(handle->dbConnection);
    // Frees the list on each return below, including those after a failed write to the client.
    struct Free {
        LONG n;
        ZE_REGINFO* l;
        ~Free() { registration_free_list(n, l); }
    } free_list{count, list};
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    // The count is sent even when it is 0, and then no list follows it.
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    if (count <= 0)
        return 0;
    return CH_write_registration_list(ch, list, count) != 0 ? ZE_NET_FAILURE : 0;
}
