// The state-tree memory of a connection. See svr_state_cache.h.
#include "svr_state_cache.h"

#include <cstdlib>
#include <cstring>

#include "svr_state.h"
#include "svr_state_select.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwstr.h"

// ---- Lineage lists ----------------------------------------------------------------

unsigned char* S_copy_lineage(const unsigned char* lineage) {
    // A lineage list is a length prefix followed by that many bytes of encoded ids. The copy takes
    // both parts byte for byte: a one-byte prefix announcing 5 bytes gives a 6-byte buffer. The
    // caller frees it.
    if (lineage == nullptr)
        return nullptr;
    LONG body = 0;
    const unsigned char* rest = ZES_decode_varLONG(lineage, &body);
    if (rest == nullptr || body < 0)
        return nullptr;
    const size_t size = static_cast<size_t>(rest - lineage) + static_cast<size_t>(body);
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out != nullptr)
        std::memcpy(out, lineage, size);
    return out;
}

// The vector is cleared first, so earlier contents never mix with the list's ids. A missing list
// is a success with no ids. When decoding stops at a bad id, the ids read before it stay in the
// vector.
bool S_lineage_ids(const unsigned char* lineage, std::vector<ZE_INT64>* ids) {
    ids->clear();
    if (lineage == nullptr)
        return true;
    LONG body = 0;
    const unsigned char* p = ZES_decode_varLONG(lineage, &body);
    if (p == nullptr || body < 0)
        return false;
    const unsigned char* end = p + body;
    while (p < end) {
        ZE_INT64 id = 0;
        // Decoding is bounded by the end that the prefix gave, so an id cut off there makes the
        // list invalid instead of reading on into other memory.
        p = ZES_decode_varINT64_bounded(p, end, &id);
        if (p == nullptr)
            return false;
        ids->push_back(id);
    }
    return true;
}

// A missing list and one that does not decode both answer 0, so a 0 does not prove that the list
// was readable.
int S_lineage_holds(const unsigned char* lineage, ZE_INT64 id) {
    std::vector<ZE_INT64> ids;
    if (!S_lineage_ids(lineage, &ids))
        return 0;
    for (ZE_INT64 v : ids)
        if (v == id)
            return 1;
    return 0;
}

unsigned char* S_child_lineage(const ZE_STATEINFO* state) {
    if (state == nullptr)
        return nullptr;
    const ZE_STATEINFO& parent = *state;
    LONG body = 0;
    const unsigned char* ids = parent.lineage;
    // A state without a list leaves the body at 0, and the child's list then holds just this
    // state's id.
    if (ids != nullptr) {
        ids = ZES_decode_varLONG(parent.lineage, &body);
        if (ids == nullptr || body < 0)
            return nullptr;
    }
    unsigned char id[16];
    const LONG id_size = static_cast<LONG>(ZES_encode_varINT64(parent.state_id, id) -
                                           static_cast<unsigned char*>(id));
    // The total counts the id bytes alone, because that is the number the prefix must announce.
    // The 8 extra bytes allocated below leave room for the prefix itself.
    const LONG total = body + id_size;
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total) + 8));
    if (out == nullptr)
        return nullptr;
    unsigned char* p = ZES_encode_varLONG(total, out);
    if (body > 0)
        std::memcpy(p, ids, static_cast<size_t>(body));
    // The state's own id goes last, which keeps the list root first. A list thus names the
    // ancestors of its state, not the state itself.
    std::memcpy(p + body, id, static_cast<size_t>(id_size));
    return out;
}

namespace {

// Takes over the database's error record and hands the code back, so that callers can return it
// directly. When the record carries no code of its own, rc is put in, so a failure never leaves a
// zero there.
int svXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return rc;
}

// Empties a cached entry or a filter's record.
void svEmpty(ZE_STATEINFO& state) {
    std::free(state.lineage);
    // The pointer is cleared along with the free, so emptying or freeing the same record again
    // does no harm. The id becomes -1 because 0 is the base state's id.
    state.lineage = nullptr;
    state.state_id = -1;
}

// Every cached entry of the connection, its own first.
template <typename F> void svEachEntry(srvr_info* handle, F f) {
    // Streams without state memory are passed over, not given one. The callback cannot end the
    // walk early, so a search has to ignore the entries that follow its hit.
    if (handle->cachedState != nullptr)
        f(*handle->cachedState);
    for (_SV_StreamRecord* s = handle->streams; s != nullptr; s = s->next)
        if (s->states != nullptr)
            f(s->states->cached);
}

// Every state filter slot of the connection's streams.
template <typename F> void svEachFilter(srvr_info* handle, F f) {
    for (_SV_StreamRecord* s = handle->streams; s != nullptr; s = s->next)
        if (s->states != nullptr)
            for (SvStateFilter& slot : s->states->filter)
                f(slot, *s);
}

// The stream's id of its source state for the handlers that read it.
void svMirrorSource(_SV_StreamRecord& stream) {
    const SvStateFilter& source = stream.states->filter[SV_FILTER_SOURCE];
    // An inactive source filter shows as state 0 here, so stateSet[0] is needed to tell it from a
    // filter really set to the base state.
    stream.stateId = source.active ? source.state.state_id : 0;
    stream.stateSet[0] = source.active;
    stream.stateSet[1] = stream.states->filter[SV_FILTER_DIFFERENCES].active;
}

void svEmptyFilter(SvStateFilter& slot, _SV_StreamRecord& stream) {
    // The lock must go before svEmpty, which overwrites the state id that the unlocking needs.
    if (slot.locked != 0 && stream.owner->sharedState != nullptr)
        SM_state_lock_delete(stream.owner->sharedState, slot.state.state_id, 1);
    slot.locked = 0;
    slot.active = 0;
    svEmpty(slot.state);
    svMirrorSource(stream);
}

LONG svLineageTime(srvr_info* handle, ZE_INT64 lineage, int* rc) {
    int32_t time = 0;
    // The shared state takes the 64-bit lineage name as two halves, low half first:
    // 0x0000000200000005 is passed as 5 and 2. Without shared state the caller gets an error code
    // and time 0.
    const uint64_t u = static_cast<uint64_t>(lineage);
    *rc = handle->sharedState != nullptr
              ? SM_lineage_get_last_modified(handle->sharedState, static_cast<uint32_t>(u),
                                             static_cast<int32_t>(u >> 32), &time)
              : ZE_INVALID_POINTER;
    return time;
}

} // namespace

// ---- Created states ---------------------------------------------------------------

int S_state_create(srvr_info* handle, ZE_STATEINFO* state, const ZE_STATEINFO* parent) {
    if (handle == nullptr || state == nullptr || parent == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    int rc = DB_instance_get_current_user(handle->dbConnection, user);
    if (rc != 0)
        return svXerr(handle, rc);
    unsigned char* lineage = S_child_lineage(parent);
    if (lineage == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The old list is freed, so state->lineage must be null or a heap buffer of the record's own,
    // never a pointer shared with the parent. From here the record owns the new list even when the
    // insert below fails, and the caller has to free it.
    std::free(state->lineage);
    state->lineage = lineage;
    ZES_wstrncpy(state->owner, user, 31);
    state->owner[31] = 0;
    state->lineage_length = parent->lineage_length + 1;
    state->lineage_name = parent->lineage_name;
    DB_trans_updt_start(handle->dbConnection);
    ZE_INT64 id = 0, lineage_name = 0;
    LONG time = 0;
    rc = Tovren_State_Insert_Def(handle, state, &id, &lineage_name, &time);
    rc = svtable::svEndTableChange(handle, rc);
    if (rc != 0)
        return rc;
    // The id, lineage name and time that the insert gave out reach the record only after the
    // change has ended without error. On a failure the record keeps its earlier id.
    state->state_id = id;
    state->lineage_name = lineage_name;
    state->creation_time = time;
    return S_record_state_created(handle, id, parent->state_id, lineage_name);
}

int S_record_state_created(srvr_info* handle, ZE_INT64 id, ZE_INT64 parent, ZE_INT64 lineage_name) {
    if (handle == nullptr)
        return ZE_INVALID_POINTER;
    auto* node = static_cast<SvCreatedState*>(std::calloc(1, sizeof(SvCreatedState)));
    if (node == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The zeroed node starts with no children. It goes in at the head, which is why the search for
    // its parent can begin at node->next. If state 10 was made here and then 11 and 12 from it, 10
    // ends with a counter of 2.
    node->id = id;
    node->parent = parent;
    node->lineageName = lineage_name;
    node->next = handle->createdStates;
    handle->createdStates = node;
    // The parent, when this connection made it, has one child more.
    for (SvCreatedState* n = node->next; n != nullptr; n = n->next) {
        if (n->id == parent) {
            n->counter += 1;
            break;
        }
    }
    return 0;
}

void S_record_state_removed(srvr_info* handle, ZE_INT64 id) {
    if (handle == nullptr)
        return;
    SvCreatedState* removed = nullptr;
    // Walking by the address of the link lets the head and an inner node be unlinked in the same
    // way.
    for (SvCreatedState** p = &handle->createdStates; *p != nullptr; p = &(*p)->next) {
        if ((*p)->id == id) {
            removed = *p;
            *p = removed->next;
            break;
        }
    }
    // The parent's count goes down to mirror S_record_state_created. The node is freed only
    // afterwards, since its parent id is needed for the search.
    if (removed != nullptr) {
        for (SvCreatedState* n = handle->createdStates; n != nullptr; n = n->next) {
            if (n->id == removed->parent) {
                n->counter -= 1;
                break;
            }
        }
        std::free(removed);
    }
    // This runs even for a state that another connection created, because cached copies and
    // filters can refer to such states too.
    S_remove_cached_state_filter(handle, id);
}

int S_any_side_branches(srvr_info* handle, ZE_INT64 lineage_name, ZE_INT64 low_id,
                        ZE_INT64 high_id) {
    if (handle == nullptr)
        return 0;
    // The lower bound counts and the upper one does not. If state 5 has children 6 and 8 made
    // here, the range 5 to 9 answers 1, while 3 to 5 leaves state 5 out.
    for (const SvCreatedState* n = handle->createdStates; n != nullptr; n = n->next)
        if (n->lineageName == lineage_name && n->id >= low_id && n->id < high_id && n->counter > 1)
            return 1;
    return 0;
}

// ---- Cached copies ----------------------------------------------------------------

int S_get_state_from_stream(srvr_info* handle, ZE_INT64 id, LONG with_lineage, ZE_STATEINFO* state,
                            LONG* time) {
    if (handle == nullptr || state == nullptr || id == 0)
        return 0;
    SvCachedState* hit = nullptr;
    LONG compared = 0;
    bool stop = false;
    svEachEntry(handle, [&](SvCachedState& e) {
        // Once a hit is found or the search is stopped, the remaining entries fall through here.
        // An entry with lineage name 0 is never used, as there would be no lineage time to
        // compare.
        if (hit != nullptr || stop || e.state.lineage_name == 0 || e.inUse == 0 ||
            e.state.state_id != id)
            return;
        // Under a lock of this process the copy's own time stands in for the shared one, so the
        // comparison below always passes.
        LONG now = e.lineageTime;
        if (!do_we_have_this_state_locked(handle, e.state.state_id)) {
            int rc = 0;
            now = svLineageTime(handle, e.state.lineage_name, &rc);
            if (rc != 0) {
                // If the shared time cannot be read, no copy can be shown to be current. The
                // search ends and the caller gets "not found" rather than an error.
                stop = true;
                return;
            }
        }
        // A copy made at time 100 is passed over when its lineage was last changed at 120, and
        // used when that was 100. A copy without a list cannot serve a request for one, but a
        // later entry still may.
        if (e.lineageTime < now || (with_lineage != 0 && e.state.lineage == nullptr))
            return;
        hit = &e;
        compared = now;
    });
    if (hit == nullptr)
        return 0;
    // The list is copied before *state is written, so running out of memory leaves the caller's
    // record untouched.
    unsigned char* lineage = nullptr;
    if (with_lineage != 0) {
        lineage = S_copy_lineage(hit->state.lineage);
        if (lineage == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    *state = hit->state;
    // The struct copy brought along the entry's own list pointer. It must be replaced, or the
    // caller and the entry would both free the same buffer.
    state->lineage = lineage;
    hit->inUse = 1;
    if (time != nullptr)
        *time = compared;
    return 1;
}

void S_set_stream_last_modified(srvr_info* handle, const ZE_STATEINFO* state, LONG time) {
    if (handle == nullptr || state == nullptr)
        return;
    // A rewrite moves the lineage's time forward. Without the new time here,
    // S_get_state_from_stream would reject copies of the state that are in fact current. Other
    // fields of the copies stay as they are.
    svEachEntry(handle, [&](SvCachedState& e) {
        if (e.inUse != 0 && e.state.state_id == state->state_id) {
            e.lineageTime = time;
            e.state.closing_time = state->closing_time;
        }
    });
    svEachFilter(handle, [&](SvStateFilter& slot, _SV_StreamRecord&) {
        if (slot.active != 0 && slot.state.state_id == state->state_id) {
            slot.lineageTime = time;
            slot.state.closing_time = state->closing_time;
        }
    });
}

void S_remove_cached_state_filter(srvr_info* handle, ZE_INT64 id) {
    if (handle == nullptr)
        return;
    svEachEntry(handle, [&](SvCachedState& e) {
        if (e.inUse != 0 && e.state.state_id == id) {
            // Clearing inUse also makes the entry available to S_set_stream_state_filters, which
            // looks for the first unused one.
            e.inUse = 0;
            svEmpty(e.state);
        }
    });
    svEachFilter(handle, [&](SvStateFilter& slot, _SV_StreamRecord& stream) {
        if (slot.active != 0 && slot.state.state_id == id)
            svEmptyFilter(slot, stream);
    });
}

void S_remove_cached_state_descendent_filters(srvr_info* handle, ZE_INT64 id) {
    if (handle == nullptr)
        return;
    svEachEntry(handle, [&](SvCachedState& e) {
        // Without a list, descent cannot be ruled out, so the copy goes as well. A copy of state
        // 12 with the list 0, 5, 9 is dropped for id 5 but kept for id 12, because a list does not
        // hold its own state.
        if (e.inUse != 0 && (e.state.lineage == nullptr || S_lineage_holds(e.state.lineage, id))) {
            e.inUse = 0;
            svEmpty(e.state);
        }
    });
    svEachFilter(handle, [&](SvStateFilter& slot, _SV_StreamRecord& stream) {
        if (slot.active != 0 &&
            (slot.state.lineage == nullptr || S_lineage_holds(slot.state.lineage, id)))
            svEmptyFilter(slot, stream);
    });
}

int S_set_stream_state_filters(srvr_info* handle, const ZE_STATEINFO* state, LONG time) {
    if (handle == nullptr || state == nullptr)
        return ZE_INVALID_POINTER;
    handle->modifiedTablesState = state->state_id;
    // The old set is dropped even when the id is the same, so marks made for an earlier edit state
    // cannot count for this one.
    ZES_Bitmap_Destroy(handle->modifiedTables);
    handle->modifiedTables = ZES_Bitmap_Create(SV_EDIT_STATE_TABLE_BITS, 0);
    if (handle->modifiedTables == nullptr) {
        handle->modifiedTablesState = -1;
        return ZE_OUT_OF_SVMEM;
    }
    SvCachedState* entry = nullptr;
    for (_SV_StreamRecord* s = handle->streams; s != nullptr && entry == nullptr; s = s->next) {
        // This creates the memory of a stream that has none yet. Such a fresh entry is unused, so
        // the search ends there at the latest.
        SvStreamStates* states = S_stream_states(s);
        if (states != nullptr && states->cached.inUse == 0)
            entry = &states->cached;
    }
    if (entry == nullptr) {
        // The connection's own entry is the fallback when every stream entry is taken. It is made
        // once and overwritten on later calls.
        if (handle->cachedState == nullptr) {
            handle->cachedState =
                static_cast<SvCachedState*>(std::calloc(1, sizeof(SvCachedState)));
            if (handle->cachedState == nullptr)
                return ZE_OUT_OF_SVMEM;
        }
        entry = handle->cachedState;
    }
    // The new list is made before the old one is freed, so a failure leaves the entry as it was. A
    // null copy counts as a failure only when there was a list to copy.
    unsigned char* lineage = S_copy_lineage(state->lineage);
    if (state->lineage != nullptr && lineage == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::free(entry->state.lineage);
    entry->state = *state;
    std::memcpy(entry->state.tag, "StA", 4);
    entry->state.creation_time = time;
    entry->state.lineage = lineage;
    // S_get_state_from_stream compares this time with the lineage's shared one, so the copy serves
    // until the lineage changes after `time`.
    entry->lineageTime = time;
    entry->kind = SV_CACHED_BY_CREATION;
    entry->inUse = 1;
    return 0;
}

// ---- The edit state's modified tables ---------------------------------------------

int S_edit_state_table_marked(srvr_info* handle, ZE_INT64 state_id, LONG registration_id) {
    if (handle == nullptr || handle->modifiedTables == nullptr ||
        handle->modifiedTablesState != state_id || registration_id < 1 ||
        registration_id > SV_EDIT_STATE_TABLE_BITS)
        return 0;
    // Registration ids start at 1 and bits at 0: id 1 is bit 0 and id 8192 is bit 8191. An id
    // beyond the set always reads as not marked.
    return ZES_Bitmap_Test(handle->modifiedTables, registration_id - 1, nullptr) != 0 ? 1 : 0;
}

void S_edit_state_mark_table(srvr_info* handle, ZE_INT64 state_id, LONG registration_id) {
    if (handle == nullptr || handle->modifiedTables == nullptr ||
        handle->modifiedTablesState != state_id || registration_id < 1 ||
        registration_id > SV_EDIT_STATE_TABLE_BITS)
        return;
    ZES_Bitmap_Set(handle->modifiedTables, registration_id - 1, 1);
}

// ---- Lifetimes ------------------------------------------------------------------

SvStreamStates* S_stream_states(_SV_StreamRecord* stream) {
    if (stream == nullptr)
        return nullptr;
    if (stream->states != nullptr)
        return stream->states;
    auto* s = static_cast<SvStreamStates*>(std::calloc(1, sizeof(SvStreamStates)));
    if (s == nullptr)
        return nullptr;
    // Zeroed memory would name the base state 0, so ids that mean "none" are set to -1 by hand.
    s->cached.state.state_id = -1;
    // A fresh stream reads in the DEFAULT version's state, read again at its
    // first lock.
    SvStateFilter& source = s->filter[SV_FILTER_SOURCE];
    // The filter starts from the stream's present id and flag. Later the copying goes the other
    // way, from the filter to the stream, in svMirrorSource.
    source.state.state_id = stream->stateId;
    source.active = stream->stateSet[0] != 0 ? 1 : 0;
    source.refresh = SV_FILTER_DEFAULT_REREAD;
    s->filter[SV_FILTER_DIFFERENCES].state.state_id = -1;
    s->executedState = -1;
    s->executedLineage = -1;
    stream->states = s;
    return s;
}

void S_stream_states_free(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->states == nullptr)
        return;
    // The selection is released through the stream, so this has to come while stream->states still
    // points at the memory.
    state_select_free(stream);
    SvStreamStates* s = stream->states;
    std::free(s->cached.state.lineage);
    for (SvStateFilter& slot : s->filter)
        std::free(slot.state.lineage);
    std::free(s);
    stream->states = nullptr;
}

void S_state_memory_free(srvr_info* handle) {
    if (handle == nullptr)
        return;
    while (handle->createdStates != nullptr) {
        // The link is read before its node is freed.
        SvCreatedState* next = handle->createdStates->next;
        std::free(handle->createdStates);
        handle->createdStates = next;
    }
    if (handle->cachedState != nullptr) {
        std::free(handle->cachedState->state.lineage);
        std::free(handle->cachedState);
        handle->cachedState = nullptr;
    }
    ZES_Bitmap_Destroy(handle->modifiedTables);
    // With the pointer null and the id at -1, S_edit_state_table_marked answers 0 and marking does
    // nothing.
    handle->modifiedTables = nullptr;
    handle->modifiedTablesState = -1;
}
