// The state-tree calls of a connection: each checks its arguments on the
// held connection, sends its command with the state ids in the form the
// server's release takes, reads the status and, on 0, the state or the list
// it answers with. See zelversionapi.h.
#include <cstring>
#include <vector>

#include "clnarrow_record.h"
#include "clversion_int.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerrlog.h"
#include "zelrecords_io.h"

namespace {

using clversion::call;
using clversion::idFits;
using clversion::statusOnly;
using clversion::writeId;

// Releases compared with the connected server's. kBaseInfoRelease only changes the id that is
// sent, while the other two make the call fail with ZE_IOMGR_NOT_AVAILABLE in its checks.
enum : LONG {
    // The first server release that answers a base-state request apart.
    kBaseInfoRelease = 90001,
    kNewEditRelease = 90001,
    kCompressInfoRelease = 92008,
};

// The checks of a call on one state other than the base state.
int stOneState(ZE_INT64 id) {
    // Id 0 is the base state and gets its own error, so callers can tell it from a malformed,
    // negative id. Calls that accept the base state must not use this check.
    if (id == 0)
        return ZE_BASE_STATE_INVALID;
    return id < 0 ? static_cast<int>(ZE_INVALID_STATEID) : 0;
}

// The checks of a call on one state other than the base state, its id in a
// form the server's release takes.
int stOneStateFits(ZE_CONNECTION r, ZE_INT64 id) {
    // The range check comes first, so a negative id is reported as ZE_INVALID_STATEID rather than
    // as one the server's release cannot take.
    const int rc = stOneState(id);
    return rc != 0 ? rc : idFits(r, id);
}

// A call on one state: the id, the status.
int stById(ZE_CONNECTION r, LONG opcode, ZE_INT64 id) {
    // The shared shape of the calls below: the first function checks the arguments, the second
    // writes the command's body and says whether that worked, and the last turns the server's
    // status into the result.
    return call(
        r, opcode, [&] { return stOneStateFits(r, id); },
        [&](ZES_CHANNEL* ch) { return writeId(r, ch, id); }, statusOnly);
}

// The checks of a call answering one state into the caller's description.
int stInfoFits(ZE_CONNECTION r, ZE_INT64 id, const ZE_STATEINFO* out) {
    // Unlike stOneState this lets id 0 through, because the base state can be described too. The
    // description is checked first, so a bad record is reported ahead of a bad id.
    int rc = ZES_state_info_ok(out);
    if (rc == 0 && id < 0)
        rc = ZE_INVALID_STATEID;
    return rc != 0 ? rc : idFits(r, id);
}

// A state answered into the caller's description on 0.
int stAnswer(ZES_CHANNEL* ch, int status, ZE_STATEINFO* out) {
    // On a status other than 0 no state is read from the channel and the caller's description is
    // left alone.
    return status != 0 ? status : clversion::readState(ch, out);
}

// A new state (StateCreate or StateNewEdit): the parent's id, then the
// description.
int stCreate(ZE_CONNECTION r, LONG opcode, const ZE_STATEINFO* state, ZE_INT64 parent,
             ZE_STATEINFO* result, LONG first_release) {
    return call(
        r, opcode,
        [&] {
            // The first failure wins, in the order state, parent, result, release, id form. Parent
            // 0 is accepted, so a new state can hang directly under the base state.
            int rc = ZES_state_info_ok(state);
            if (rc == 0 && parent < 0)
                rc = ZE_INVALID_STATEID;
            if (rc == 0)
                rc = ZES_state_info_ok(result);
            // ZE_state_create64_API passes 0 as the first release, which leaves this test without
            // effect for it; the new-edit call passes kNewEditRelease.
            if (rc == 0 && r->server_release.release < first_release)
                rc = ZE_IOMGR_NOT_AVAILABLE;
            return rc != 0 ? rc : idFits(r, parent);
        },
        [&](ZES_CHANNEL* ch) { return writeId(r, ch, parent) && CH_write_state(ch, state) == 0; },
        [&](ZES_CHANNEL* ch, int status) { return stAnswer(ch, status, result); });
}

} // namespace

// ---- States by id ---------------------------------------------------------------------

int ZE_state_close64_API(ZE_CONNECTION r, ZE_INT64 state_id) {
    // A negative id or the base state is turned down by the checks in stById, as in the other
    // calls here that go through it.
    return stById(r, ZEL_CMD_StateClose, state_id);
}

int ZE_state_open64_API(ZE_CONNECTION r, ZE_INT64 state_id) {
    return stById(r, ZEL_CMD_StateOpen, state_id);
}

int ZE_state_delete64_API(ZE_CONNECTION r, ZE_INT64 state_id) {
    return stById(r, ZEL_CMD_StateDelete, state_id);
}

int ZE_state_free_lock64_API(ZE_CONNECTION r, ZE_INT64 state_id) {
    return stById(r, ZEL_CMD_StateUnlock, state_id);
}

int ZE_state_lock64_API(ZE_CONNECTION r, ZE_INT64 state_id) {
    return call(
        r, ZEL_CMD_StateLock, [&] { return stOneStateFits(r, state_id); },
        [&](ZES_CHANNEL* ch) {
            // The lock mode follows the id and is fixed to a shared lock. The matching unlock goes
            // through stById and sends the id alone, so this call cannot use that helper.
            return writeId(r, ch, state_id) && CH_write_long(ch, ZE_STATE_SHARED_LOCK) == 0;
        },
        statusOnly);
}

int ZE_state_save_to_base64_API(ZE_CONNECTION r, ZE_INT64 high_state_id, BOOL commit_each_table) {
    return call(
        r, ZEL_CMD_StateSaveToBase, [&] { return stOneStateFits(r, high_state_id); },
        [&](ZES_CHANNEL* ch) {
            // Any nonzero flag is sent as 1, so a BOOL of 7 and a BOOL of 1 give the same command.
            return writeId(r, ch, high_state_id) &&
                   CH_write_long(ch, commit_each_table != 0 ? 1 : 0) == 0;
        },
        statusOnly);
}

int ZE_state_compress_tree_API(ZE_CONNECTION r) {
    // The command has no arguments: the check passes at once and the writer reports success
    // without putting anything on the channel.
    return call(
        r, ZEL_CMD_StateCompressTree, [] { return 0; }, [](ZES_CHANNEL*) { return true; },
        statusOnly);
}

int ZE_state_delete_range64_API(ZE_CONNECTION r, ZE_INT64 low, ZE_INT64 high) {
    return call(
        r, ZEL_CMD_StateDeleteLayer,
        [&] {
            // Both ends must be real states, in order. Low 5 and high 3 gives ZE_INVALID_STATEID,
            // high 0 gives ZE_BASE_STATE_INVALID, and low 5 with high 5 passes as a range of one
            // state.
            int rc = stOneState(low);
            if (rc == 0)
                rc = high == 0                ? static_cast<int>(ZE_BASE_STATE_INVALID)
                     : high < 0 || low > high ? static_cast<int>(ZE_INVALID_STATEID)
                                              : 0;
            // Each id is tested against the server's release, since either one could be the id
            // that does not fit.
            if (rc == 0)
                rc = idFits(r, low);
            return rc != 0 ? rc : idFits(r, high);
        },
        [&](ZES_CHANNEL* ch) { return writeId(r, ch, low) && writeId(r, ch, high); }, statusOnly);
}

int ZE_state_trim_tree64_API(ZE_CONNECTION r, ZE_INT64 low, ZE_INT64 high) {
    return call(
        r, ZEL_CMD_StateTrimTree,
        [&] {
            // Only the high end must differ from the base state. Low 0 with high 5 passes, while 0
            // with 0 fails as ZE_BASE_STATE_INVALID before the comparison of the two ids is
            // reached.
            int rc = low < 0 ? static_cast<int>(ZE_INVALID_STATEID) : stOneState(high);
            if (rc == 0 && low == high)
                rc = clversion::kSameStates;
            // The ids are written low first, then high, the same order as for a range delete.
            if (rc == 0)
                rc = idFits(r, low);
            return rc != 0 ? rc : idFits(r, high);
        },
        [&](ZES_CHANNEL* ch) { return writeId(r, ch, low) && writeId(r, ch, high); }, statusOnly);
}

int ZE_state_merge64_API(ZE_CONNECTION r, ZE_INT64 parent, ZE_INT64 changes,
                         ZE_STATEINFO* merged_state) {
    return call(
        r, ZEL_CMD_StateMerge,
        [&] {
            // Either side may be the base state, so only negative ids are refused here. Parent 4
            // with changes 4 gives kSameStates, and so does 0 with 0.
            int rc = parent < 0 || changes < 0 ? static_cast<int>(ZE_INVALID_STATEID) : 0;
            if (rc == 0 && parent == changes)
                rc = clversion::kSameStates;
            // The result record is checked before anything is sent, so the server does not merge
            // when there is no valid description to take the answer.
            if (rc == 0)
                rc = ZES_state_info_ok(merged_state);
            if (rc == 0)
                rc = idFits(r, parent);
            return rc != 0 ? rc : idFits(r, changes);
        },
        [&](ZES_CHANNEL* ch) { return writeId(r, ch, parent) && writeId(r, ch, changes); },
        [&](ZES_CHANNEL* ch, int status) { return stAnswer(ch, status, merged_state); });
}

int ZE_state_create64_API(ZE_CONNECTION r, const ZE_STATEINFO* state, ZE_INT64 parent_state_id,
                          ZE_STATEINFO* result_state) {
    // The 0 means that no minimum server release applies to a plain creation.
    return stCreate(r, ZEL_CMD_StateCreate, state, parent_state_id, result_state, 0);
}

int ZE_state_new_edit64_API(ZE_CONNECTION r, const ZE_STATEINFO* state, ZE_INT64 parent_state_id,
                            ZE_STATEINFO* result_state) {
    return stCreate(r, ZEL_CMD_StateNewEdit, state, parent_state_id, result_state, kNewEditRelease);
}

int ZE_state_get_info64_API(ZE_CONNECTION r, ZE_INT64 state_id, ZE_STATEINFO* state) {
    return call(
        r, ZEL_CMD_StateGet, [&] { return stInfoFits(r, state_id, state); },
        [&](ZES_CHANNEL* ch) { return writeId(r, ch, state_id); },
        [&](ZES_CHANNEL* ch, int status) { return stAnswer(ch, status, state); });
}

int ZE_state_get_base_info64_API(ZE_CONNECTION r, ZE_INT64 state_id, ZE_STATEINFO* state) {
    // The id is checked in its plain form, before any complement is taken. Negative ids are
    // refused here, which the encoding below depends on.
    return call(
        r, ZEL_CMD_StateGet, [&] { return stInfoFits(r, state_id, state); },
        [&](ZES_CHANNEL* ch) {
            // The server tells the base-state request by the sign of the id:
            // its bitwise complement, always negative.
            const bool base = r->server_release.release >= kBaseInfoRelease;
            // A plain minus sign would not do, because -0 is still 0. The complement turns 0 into
            // -1 and 5 into -6. A server older than kBaseInfoRelease gets the plain id and so
            // answers as for ZE_state_get_info64_API.
            return writeId(r, ch, base ? ~state_id : state_id);
        },
        [&](ZES_CHANNEL* ch, int status) { return stAnswer(ch, status, state); });
}

int ZE_state_get_info_listW_API(ZE_CONNECTION r, const WCHAR* where_clause,
                                ZE_STATEINFO*** state_list, LONG* count) {
    return call(
        r, ZEL_CMD_StateGetList,
        [&] {
            // Both outputs are required: the count is needed to walk the list and later to free
            // it.
            return state_list == nullptr || count == nullptr ? static_cast<int>(ZE_INVALID_POINTER)
                                                             : 0;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_dynamic_string(ch, where_clause) == 0; },
        [&](ZES_CHANNEL* ch, int status) -> int {
            if (status != 0)
                return status;
            LONG n = 0;
            if (CH_read_long(ch, &n) != 0)
                return ZE_NET_FAILURE;
            *count = n;
            // With no states, *state_list is not written, so callers must go by the count.
            // ZE_state_free_info_list_API returns on a count of 0 before it looks at the pointer,
            // which fits this.
            if (n <= 0)
                return 0;
            // The lineages left unread on a short memory leave the channel
            // out of step.
            return clversion::readListBlock(
                ch, n, state_list, true, ZES_initialize_stateinfo,
                [&](ZE_STATEINFO* records, LONG* got) {
                    return CH_read_state_list(ch, records, n, got);
                },
                ZES_free_state_lineages,
                [](ZE_STATEINFO& s) {
                    // Run on each record after reading. The four bytes are the three letters and
                    // their terminator, which mark the record as valid, and the last owner
                    // character is forced to 0 so the name ends inside its array whatever the
                    // server sent.
                    std::memcpy(s.tag, "StA", 4);
                    s.owner[ZE_STATE_OWNER_LEN - 1] = 0;
                });
        });
}

void ZE_state_free_info_list_API(LONG count, ZE_STATEINFO** state_list) {
    // Nothing is released for an empty list or a null pointer.
    if (count <= 0 || state_list == nullptr)
        return;
    // Each lineage is its own allocation and must go before the block that holds the pointers to
    // it. A record that fails its check is skipped, and its lineage pointer is not followed.
    for (LONG i = 0; i < count; ++i)
        if (ZES_state_info_ok(state_list[i]) == 0)
            ZES_free(state_list[i]->lineage);
    // The list is released as one block whose size is worked out from count, so count must be the
    // number the list call returned, even if the caller used only some of the entries.
    ZES_buffer_free(state_list, clversion::listBytes<ZE_STATEINFO>(count));
}

int ZE_state_tree_get_compress_info_API(ZE_CONNECTION r, LONG result_type,
                                        ZE_STATECOMPRESSINFO* compressinfo) {
    return call(
        r, ZEL_CMD_StateTreeGetCompressInfo,
        [&] {
            int rc = ZES_statecompress_info_ok(compressinfo);
            // Only the two named result types are accepted; any other value fails here and is not
            // sent.
            if (rc == 0 && result_type != ZE_STATECOMPRESS_LAST_SUCCESS &&
                result_type != ZE_STATECOMPRESS_LAST_ANY)
                rc = ZE_INVALID_PARAM_VALUE;
            if (rc == 0 && r->server_release.release < kCompressInfoRelease)
                rc = ZE_IOMGR_NOT_AVAILABLE;
            return rc;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, result_type) == 0; },
        [&](ZES_CHANNEL* ch, int status) -> int {
            if (status != 0)
                return status;
            // Read into a local record first, so that a failure halfway leaves the caller's record
            // as it was.
            ZE_STATECOMPRESSINFO got;
            std::memset(&got, 0, sizeof got);
            if (CH_read_statecompressinfo(ch, &got) != 0)
                return ZE_NET_FAILURE;
            // The status text is ended by force, because later readers treat it as a terminated
            // string.
            got.status[ZE_STATECOMPRESS_STATUS_LEN - 1] = 0;
            // The assignment below overwrites the caller's whole record, tag included. Without
            // marking the local copy first, the record would fail ZES_statecompress_info_ok
            // afterwards.
            ZES_initialize_statecompressinfo(&got);
            *compressinfo = got;
            return 0;
        });
}

// ---- 32-bit and narrow forms -----------------------------------------------------------

int ZE_state_close_API(ZE_CONNECTION r, LONG state_id) {
    // The forms from here on widen their LONG ids and pass through the 64-bit calls, which make
    // all the checks. Widening keeps the sign, so -1 is still refused as ZE_INVALID_STATEID.
    return ZE_state_close64(r, state_id);
}
int ZE_state_create_API(ZE_CONNECTION r, const ZE_STATEINFO* state, LONG parent_state_id,
                        ZE_STATEINFO* result_state) {
    return ZE_state_create64(r, state, parent_state_id, result_state);
}
int ZE_state_delete_API(ZE_CONNECTION r, LONG state_id) {
    return ZE_state_delete64(r, state_id);
}
int ZE_state_delete_range_API(ZE_CONNECTION r, LONG low_state_id, LONG high_state_id) {
    return ZE_state_delete_range64(r, low_state_id, high_state_id);
}
int ZE_state_free_lock_API(ZE_CONNECTION r, LONG state_id) {
    return ZE_state_free_lock64(r, state_id);
}
int ZE_state_lock_API(ZE_CONNECTION r, LONG state_id) {
    return ZE_state_lock64(r, state_id);
}
int ZE_state_merge_API(ZE_CONNECTION r, LONG parent_state_id, LONG changes_state_id,
                       ZE_STATEINFO* merged_state) {
    return ZE_state_merge64(r, parent_state_id, changes_state_id, merged_state);
}
int ZE_state_open_API(ZE_CONNECTION r, LONG state_id) {
    return ZE_state_open64(r, state_id);
}
int ZE_state_trim_tree_API(ZE_CONNECTION r, LONG low_state_id, LONG high_state_id) {
    return ZE_state_trim_tree64(r, low_state_id, high_state_id);
}
int ZE_state_get_base_info_API(ZE_CONNECTION r, LONG state_id, ZE_STATEINFO* state) {
    return ZE_state_get_base_info64(r, state_id, state);
}
int ZE_state_get_info_API(ZE_CONNECTION r, LONG state_id, ZE_STATEINFO* state) {
    return ZE_state_get_info64(r, state_id, state);
}
int ZE_state_new_edit_API(ZE_CONNECTION r, const ZE_STATEINFO* state, LONG parent_state_id,
                          ZE_STATEINFO* result_state) {
    return ZE_state_new_edit64(r, state, parent_state_id, result_state);
}
int ZE_state_save_to_base_API(ZE_CONNECTION r, LONG high_state_id, BOOL commit_each_table) {
    return ZE_state_save_to_base64(r, high_state_id, commit_each_table);
}

int ZE_state_get_info_list_API(ZE_CONNECTION r, const CHAR* where_clause,
                               ZE_STATEINFO*** state_list, LONG* count) {
    // Only the where clause needs converting. The wide call runs inside the callback, while the
    // converted text is at hand, and the list and count go straight to the caller's pointers.
    return clversion::withWideWhere(r, where_clause, [&](const WCHAR* wide) {
        return ZE_state_get_info_listW(r, wide, state_list, count);
    });
}
