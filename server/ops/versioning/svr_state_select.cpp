// The state filters of streams and their state selection. See
// svr_state_select.h.
#include "svr_state_select.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "svr_lineage.h"
#include "svr_query.h"
#include "svr_state.h"
#include "svr_state_cache.h"
#include "svr_version.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldata.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace {

// The state of the version "<administrator>.DEFAULT" as the instance keeps
// it (0 when it cannot be read).
ZE_INT64 svDefaultVersionState(srvr_info* h) {
    // A read of the DEFAULT version that goes to the database by way of the administrator's name,
    // so it costs a query or two. The id stays 0 unless each step succeeds in turn: a connection,
    // the administrator's name, the formatted version name and the version record.
    WCHAR admin[DB_NAME_UNITS + 3] = {0};
    WCHAR name[2 * DB_NAME_UNITS + 16] = {0};
    ZE_VERSIONINFO version;
    std::memset(&version, 0, sizeof version);
    // A failed read is no failure of the caller's: its error record stays.
    const ZE_ERRORW kept = h->connectionError;
    ZE_INT64 id = 0;
    if (h->dbConnection != nullptr && DB_instance_get_admin_user(h->dbConnection, admin) == 0 &&
        ZES_wsprintf(name, "%U.%U", admin, u"DEFAULT") >= 0 && version_get(h, name, &version) == 0)
        id = version.state_id;
    h->connectionError = kept;
    return id;
}

} // namespace

ZE_INT64 S_default_state(srvr_info* handle) {
    if (handle == nullptr)
        return 0;
    // A negative answer, or no shared state at all, means the value is unknown here and the
    // version table is read instead. Zero is a real answer, the base state, which is why the test
    // below is >= 0 and not > 0.
    const ZE_INT64 shared =
        handle->sharedState != nullptr ? SM_shared_info64(handle->sharedState, 21) : -1;
    // Not known to the shared state until a server moves the version.
    return shared >= 0 ? shared : svDefaultVersionState(handle);
}

namespace {

enum : LONG {
    kStateSelectLockConflict = -49,
    kStateSelectAutoShared = 4,
    kRegMultiversion = 8,
    kRegWithoutState = 0x8000,
    kLastClientOfPlainRefusal = 89001,
};

constexpr WCHAR kAnnoCadColumn[] = u"ZE_ANNO_CAD_DATA";

// Selection kinds by difference type 1 to 11.
constexpr LONG kKindOfDifference[SV_DIFFERENCE_TYPE_MAX + 1] = {0,  6,  7,  8,  9,  10,
                                                                11, 14, 15, 12, 13, 16};

ZE_INT64 svDefaultState(srvr_info* h) {
    return S_default_state(h);
}

// The lineage's last-modified time now: 0 with the time, else the failure.
int svLineageNow(srvr_info* h, ZE_INT64 lineage, LONG* time) {
    *time = 0;
    if (h->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    int32_t t = 0;
    // The shared state takes the 64-bit lineage name as two 32-bit halves. For 0x100000002 the low
    // half passed is 2 and the high half is 1. The unsigned copy keeps the shift free of sign
    // extension.
    const uint64_t u = static_cast<uint64_t>(lineage);
    const int rc = SM_lineage_get_last_modified(h->sharedState, static_cast<uint32_t>(u),
                                                static_cast<int32_t>(u >> 32), &t);
    *time = t;
    return rc;
}

// The slot's record may stand for the id: it holds a lineage and this
// process locks the state, or the lineage has not changed since.
bool svReusable(srvr_info* h, const SvStateFilter& slot, ZE_INT64 id) {
    // A record read without its lineage list does not qualify, even for the same id. set_state may
    // need the list for a difference selection, so such a slot is read again.
    if (slot.state.lineage == nullptr || slot.state.state_id != id)
        return false;
    if (do_we_have_this_state_locked(h, id))
        return true;
    // A failed lookup counts as a change, so a doubtful record is read again and not reused.
    LONG now = 0;
    return svLineageNow(h, slot.state.lineage_name, &now) == 0 && now == slot.lineageTime;
}

// Frees just the lineage list and leaves the rest of the record, so state_id can still be read
// afterwards; svReread depends on that. The null pointer lets a slot be dropped twice.
void svDropRecord(SvStateFilter& slot) {
    std::free(slot.state.lineage);
    slot.state.lineage = nullptr;
}

// The slot follows the DEFAULT version from its current state on.
void svFollowDefault(srvr_info* h, SvStateFilter& slot) {
    // The list has to go before the memset, which would wipe the last pointer to it.
    svDropRecord(slot);
    std::memset(&slot.state, 0, sizeof slot.state);
    // The id is provisional. The REREAD mark makes svLockSlot look the version up again and fetch
    // the full record before the first operation, so lineage_name and the closing time may stay
    // zero until then.
    slot.state.state_id = svDefaultState(h);
    slot.lineageTime = 0;
    slot.active = 1;
    slot.refresh = SV_FILTER_DEFAULT_REREAD;
}

// The id and the refresh mode are left as they were. A source that follows DEFAULT and sits at
// state 0 can therefore be recognised and made active again by state_select_initialize or
// S_state_select_for_execution.
void svInactive(SvStateFilter& slot) {
    slot.active = 0;
    svDropRecord(slot);
}

// Copies the filters' outcome into the plain fields of the stream record, with stateId 0 for an
// inactive source. It has to run after each change of a slot's id or active mark, failures
// included, or the stream keeps showing the old state.
void svMirror(_SV_StreamRecord* stream) {
    const SvStreamStates* s = stream->states;
    stream->stateId =
        s->filter[SV_FILTER_SOURCE].active ? s->filter[SV_FILTER_SOURCE].state.state_id : 0;
    stream->stateSet[0] = s->filter[SV_FILTER_SOURCE].active;
    stream->stateSet[1] = s->filter[SV_FILTER_DIFFERENCES].active;
}

void svUnlockSlot(srvr_info* h, SvStateFilter& slot) {
    // The lock is given back by the id now in the slot, so a slot must be unlocked before another
    // state is put into it. Calling this on a slot without a lock does nothing.
    if (slot.locked != 0 && h->sharedState != nullptr)
        SM_state_lock_delete(h->sharedState, slot.state.state_id, 1);
    slot.locked = 0;
}

// Re-reads a slot's state (-2 standing for the DEFAULT version's): a
// failure makes the slot inactive.
int svReread(srvr_info* h, SvStateFilter& slot, LONG with_lineage) {
    svDropRecord(slot);
    if (slot.state.state_id == SV_STATE_DEFAULT_ID)
        slot.state.state_id = svDefaultState(h);
    // The record is read into a local and copied over on success, so a failed read cannot leave a
    // half-filled slot. On success the slot takes over the lineage list, if one was asked for.
    ZE_STATEINFO fresh;
    LONG time = 0;
    const int rc = state_with_tlm_get(h, slot.state.state_id, with_lineage, &fresh, &time);
    if (rc != 0) {
        svInactive(slot);
        return rc;
    }
    slot.state = fresh;
    slot.lineageTime = time;
    return 0;
}

// Brings one active slot up to date and locks it.
int svLockSlot(srvr_info* h, SvStateFilter& slot) {
    // A slot that follows the DEFAULT version follows it wherever it moved
    // (with or without state caching: the shared state tells at no cost).
    // A slot that moves to the base state keeps reading in it: the query
    // its selection was made for runs there.
    bool followed = false;
    // The refresh mode decides the work. An explicit state goes straight to the lock; a slot
    // marked CURRENT first checks whether DEFAULT has moved; a slot marked REREAD fetches the
    // record. With DEFAULT going from state 40 to 57, a CURRENT slot holding 40 takes 57, turns to
    // REREAD and is read in the next block.
    if (slot.refresh == SV_FILTER_DEFAULT_CURRENT) {
        const ZE_INT64 current = svDefaultState(h);
        if (current != slot.state.state_id) {
            slot.state.state_id = current;
            slot.refresh = SV_FILTER_DEFAULT_REREAD;
        } else if (h->stateCaching != 0) {
            // With state caching on, an unmoved id is still confirmed from the version table and
            // the record read again, since user_state_read_access skips its own reread in that
            // case. With caching off that later reread does the job.
            slot.state.state_id = svDefaultVersionState(h);
            slot.refresh = SV_FILTER_DEFAULT_REREAD;
        }
        followed = true;
    }
    if (slot.refresh == SV_FILTER_DEFAULT_REREAD) {
        // The state the version had when the stream was made (or reset)
        // may have been left since: the one it has now is read.
        if (!followed)
            slot.state.state_id = svDefaultState(h);
        ZE_STATEINFO fresh;
        LONG time = 0;
        // Read without the lineage list, as most operations need just the id, the lineage name and
        // the closing time. svWithLineage fetches the list later when a difference selection needs
        // it.
        const int rc = state_with_tlm_get(h, slot.state.state_id, 0, &fresh, &time);
        if (rc != 0) {
            svInactive(slot);
            return rc;
        }
        // Any change of state or lineage replaces the whole record. So does a list still held by
        // the slot, because it was read earlier and may no longer match. Otherwise the closing
        // time is the one field taken over.
        if (fresh.state_id != slot.state.state_id ||
            fresh.lineage_name != slot.state.lineage_name || slot.state.lineage != nullptr) {
            svDropRecord(slot);
            slot.state = fresh;
        } else {
            slot.state.closing_time = fresh.closing_time;
        }
        slot.lineageTime = time;
        slot.refresh = SV_FILTER_DEFAULT_CURRENT;
    }
    // The locked mark keeps this to one lock per slot, however often the stream is locked.
    // state_select_initialize and S_state_select_for_execution can both ask for it before anyone
    // releases it.
    if (h->stateAutoLocking != 0 && h->sharedState != nullptr && slot.locked == 0) {
        const int rc =
            SM_state_lock_add(h->sharedState, slot.state.state_id, kStateSelectAutoShared);
        // A conflict is reported to the client as a state in use; other lock failures keep their
        // own code. The slot stays active either way, so a later call can try again.
        if (rc != 0)
            return rc == kStateSelectLockConflict ? static_cast<int>(SV_STATE_IN_USE) : rc;
        slot.locked = 1;
    }
    return 0;
}

} // namespace

// ---- Locks of this process ----------------------------------------------------------

namespace {

// The target and the answer of one scan, handed to the callback through its untyped argument.
struct SvLockSearch {
    ZE_INT64 state;
    bool found;
};

int svLookForStateLock(SM_StateLock* lock, void* argument) {
    auto* search = static_cast<SvLockSearch*>(argument);
    if (lock->state_id == search->state) {
        // Nothing sets this back to false, so the answer holds even if further locks are looked at
        // after the match.
        search->found = true;
        return 0;
    }
    return 1;
}

} // namespace

int do_we_have_this_state_locked(srvr_info* handle, ZE_INT64 state_id) {
    // Without shared state the answer is no. The callers then fall back to comparing the lineage's
    // modification time.
    if (handle == nullptr || handle->sharedState == nullptr)
        return 0;
    SvLockSearch search{state_id, false};
    SM_state_locks_scan_local(handle->sharedState, &svLookForStateLock, &search);
    return search.found ? 1 : 0;
}

// ---- Setting the states -------------------------------------------------------------

int set_state(_SV_StreamRecord* stream, ZE_INT64 source_id, ZE_INT64 differences_id,
              LONG difference_type) {
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    if (difference_type < 0 || difference_type > SV_DIFFERENCE_TYPE_MAX)
        return ZE_INVALID_PARAM_VALUE;
    SvStreamStates* states = S_stream_states(stream);
    if (states == nullptr)
        return ZE_OUT_OF_SVMEM;
    srvr_info* h = stream->owner;
    SvStateFilter* source = &states->filter[SV_FILTER_SOURCE];
    SvStateFilter* diff = &states->filter[SV_FILTER_DIFFERENCES];
    // SV_STATE_DEFAULT_ID asks for a slot that follows the DEFAULT version, whose record is read
    // at lock time. An explicit id is read and checked for access in this call.
    const bool explicit_source = source_id != SV_STATE_DEFAULT_ID;
    const bool with_diff = difference_type != 0;
    const bool explicit_diff = with_diff && differences_id != SV_STATE_DEFAULT_ID;

    // Looks for a way to avoid reading. If the slots hold source 10 and differences 20 and the
    // client now asks for 20 and 10, the source slot does not fit but the differences slot does,
    // so the two are exchanged. The differences check then looks at the old source slot, finds 10,
    // and neither state is read again.
    bool source_reused = false, swap = false;
    if (explicit_source) {
        if (svReusable(h, *source, source_id))
            source_reused = true;
        else if (with_diff && svReusable(h, *diff, source_id))
            swap = true;
    }
    bool diff_reused = false;
    if (explicit_diff)
        diff_reused = svReusable(h, swap ? *source : *diff, differences_id);

    // The states to read, checked before anything changes.
    ZE_STATEINFO new_source, new_diff;
    // Zeroed so that the frees on the failure path get a null list for a state that was not read.
    std::memset(&new_source, 0, sizeof new_source);
    std::memset(&new_diff, 0, sizeof new_diff);
    LONG source_time = 0, diff_time = 0;
    const bool read_source = explicit_source && !source_reused && !swap;
    const bool read_diff = explicit_diff && !diff_reused;
    int rc = 0;
    if (read_source) {
        // The lineage list is asked for when there are differences to compute; a plain source
        // selection does without it. The access check below passes 1 for reading, where
        // user_state_write_access passes 0.
        rc = state_with_tlm_get(h, source_id, with_diff ? 1 : 0, &new_source, &source_time);
        if (rc == 0 && !state_user_has_access(h, &new_source, 1))
            rc = SV_STATE_NO_PERMISSION;
    }
    if (rc == 0 && read_diff) {
        rc = state_with_tlm_get(h, differences_id, 1, &new_diff, &diff_time);
        if (rc == 0 && !state_user_has_access(h, &new_diff, 1))
            rc = SV_STATE_NO_PERMISSION;
    }
    // Up to here the slots are untouched. A state that is missing or refused leaves the stream
    // with its former filters and locks.
    if (rc != 0) {
        std::free(new_source.lineage);
        std::free(new_diff.lineage);
        return rc;
    }

    // The filters change: no lock of the old states stays.
    stream_unlock_filter_state(stream);
    // The exchange comes after the unlock, which goes by the ids in the slots. If the differences
    // slot then turns out not to be reusable, the old source record now lying in it is dropped
    // further down.
    if (swap)
        std::swap(*source, *diff);
    if (!explicit_source) {
        svFollowDefault(h, *source);
    } else if (source_reused || swap) {
        source->active = 1;
        source->refresh = SV_FILTER_EXPLICIT;
    } else {
        // The slot becomes the owner of the new lineage list, so the local record must not be
        // freed after this.
        svDropRecord(*source);
        source->state = new_source;
        source->lineageTime = source_time;
        // A zero time means the read brought none along, so the shared state is asked. The result
        // is ignored, because a missing time only costs a reread later.
        if (source_time == 0)
            svLineageNow(h, new_source.lineage_name, &source->lineageTime);
        source->active = 1;
        source->refresh = SV_FILTER_EXPLICIT;
    }
    if (!with_diff) {
        // With no difference type the second slot is emptied. It has neither a list nor a usable
        // id, so a later call cannot take it for a state already read.
        svInactive(*diff);
        diff->state.state_id = -1;
    } else if (!explicit_diff) {
        svFollowDefault(h, *diff);
    } else if (diff_reused) {
        diff->active = 1;
        diff->refresh = SV_FILTER_EXPLICIT;
    } else {
        svDropRecord(*diff);
        diff->state = new_diff;
        diff->lineageTime = diff_time;
        if (diff_time == 0)
            svLineageNow(h, new_diff.lineage_name, &diff->lineageTime);
        diff->active = 1;
        diff->refresh = SV_FILTER_EXPLICIT;
    }
    // Takes effect when svLineageTexts next builds a selection's texts; the selection the stream
    // may already have is not rebuilt here.
    states->differenceType = difference_type;
    svMirror(stream);
    return 0;
}

// ---- Locks around one operation ---------------------------------------------------------

int stream_lock_filter_state(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    SvStreamStates* states = S_stream_states(stream);
    if (states == nullptr)
        return ZE_OUT_OF_SVMEM;
    srvr_info* h = stream->owner;
    SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    SvStateFilter& diff = states->filter[SV_FILTER_DIFFERENCES];
    int rc = 0;
    // The source goes first, and the differences are locked only beside an active source. When the
    // second lock fails the first is given back, so a caller that gets an error has no source lock
    // left to release.
    if (source.active != 0)
        rc = svLockSlot(h, source);
    if (rc == 0 && source.active != 0 && diff.active != 0) {
        rc = svLockSlot(h, diff);
        if (rc != 0)
            svUnlockSlot(h, source);
    }
    // Done on failure too, as svLockSlot may have made a slot inactive or moved it to another
    // state.
    svMirror(stream);
    return rc;
}

void stream_unlock_filter_state(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->states == nullptr || stream->owner == nullptr)
        return;
    // Just the locks go. The records, the refresh modes and the selection stay, ready for the next
    // execution.
    for (SvStateFilter& slot : stream->states->filter)
        svUnlockSlot(stream->owner, slot);
}

void stream_release_filter_locks(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->states == nullptr || stream->owner == nullptr)
        return;
    // Noted before the unlock, which clears the marks it is read from.
    bool held = false;
    for (const SvStateFilter& slot : stream->states->filter)
        held = held || slot.locked != 0;
    stream_unlock_filter_state(stream);
    srvr_info* h = stream->owner;
    // Ends the layer's transaction once the filter's locks are gone, but not while the client has
    // a transaction of its own open, since the commit would end that too.
    if (held && h->userTransactionOpen == 0 && h->dbConnection != nullptr)
        DB_trans_updt_commit(h->dbConnection);
}

// ---- Access ---------------------------------------------------------------------------

int user_state_read_access(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    SvStreamStates* states = stream->states;
    // A stream without an active source is not bound to a state, so there is nothing to refuse.
    if (states == nullptr || states->filter[SV_FILTER_SOURCE].active == 0)
        return 0;
    srvr_info* h = stream->owner;
    SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    SvStateFilter& diff = states->filter[SV_FILTER_DIFFERENCES];
    if (h->stateCaching == 0) {
        const LONG kind = state_select_kind(stream);
        // The || binds tighter than the conditional, so kinds 1 to 5 and the no-rows kind read the
        // source without its list, and other kinds read it with the list. The differences state is
        // read with its list regardless, because a difference needs it.
        const LONG with_lineage = (kind >= 1 && kind <= 5) || kind == SV_SELECT_NO_ROWS ? 0 : 1;
        int rc = svReread(h, source, with_lineage);
        if (rc == 0 && diff.active != 0)
            rc = svReread(h, diff, 1);
        // Before the return, so that a slot made inactive by a failed reread also shows in the
        // stream record.
        svMirror(stream);
        if (rc != 0)
            return rc;
    }
    // Both states must be readable; one refused state refuses the whole stream.
    if (!state_user_has_access(h, &source.state, 1) ||
        (diff.active != 0 && !state_user_has_access(h, &diff.state, 1)))
        return SV_STATE_NO_PERMISSION;
    return 0;
}

int user_state_write_access(_SV_StreamRecord* stream, LONG allow_without_state,
                            LONG registration_flags) {
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    // Both conditions are needed: the caller permits it and the registration carries the flag. No
    // state is looked at then, not even a closed one.
    if (allow_without_state != 0 && (registration_flags & kRegWithoutState) != 0)
        return 0;
    SvStreamStates* states = S_stream_states(stream);
    if (states == nullptr)
        return ZE_OUT_OF_SVMEM;
    srvr_info* h = stream->owner;
    SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    // State 0, the base state, is refused here just like no state at all.
    if (source.active == 0 || source.state.state_id == 0)
        return SV_STATE_REQUIRED;
    // Starts as the stored time, so a state this process holds a lock on counts as unchanged.
    // Otherwise the shared state's time replaces it. Without shared state the lookup gives 0,
    // which differs from a stored time of, say, 500 and so forces a reread.
    LONG now = source.lineageTime;
    if (!do_we_have_this_state_locked(h, source.state.state_id))
        svLineageNow(h, source.state.lineage_name, &now);
    if (now != source.lineageTime || h->stateCaching == 0) {
        const int rc = svReread(h, source, 0);
        svMirror(stream);
        if (rc != 0)
            return rc;
    }
    if (!state_user_has_access(h, &source.state, 0))
        return SV_STATE_NO_PERMISSION;
    // A closing time of 0 means the state is still open, and only an open state takes edits. This
    // is why the record had to be brought up to date first.
    if (source.state.closing_time == 0)
        return 0;
    // Newer clients know the code for a closed state; older ones get the general permission
    // refusal.
    return client_release_above(h, kLastClientOfPlainRefusal)
               ? static_cast<int>(SV_STATE_CLOSED_NO_WRITE)
               : static_cast<int>(SV_STATE_NO_PERMISSION);
}

// ---- The selection ------------------------------------------------------------------------

namespace {

WCHAR* svDup(const WCHAR* text) {
    const size_t n = static_cast<size_t>(ZES_wstrlen(text)) + 1;
    auto* out = static_cast<WCHAR*>(std::malloc(n * sizeof(WCHAR)));
    // Null when memory runs out; the callers check it. The copy comes from malloc because
    // svFreeEntry gives these texts back with std::free.
    if (out != nullptr)
        std::memcpy(out, text, n * sizeof(WCHAR));
    return out;
}

bool svSameName(srvr_info* h, const WCHAR* a, const WCHAR* b) {
    // Names are compared the way the DBMS does it, so SHAPE and shape match unless the database is
    // case sensitive.
    return DB_dbms_is_case_sensitive(h->dbConnection) ? ZES_wstrcmp(a, b) == 0
                                                      : ZES_wstrcasecmp(a, b) == 0;
}

// How the query's columns ask for the table's columns: all of them ("*" or
// "<table>.*"), or some by name (in `named`).
struct SvAsked {
    bool all = false;
    // Pointers into the caller's column texts, not copies, so they hold for the length of the
    // call.
    std::vector<const WCHAR*> named;
};

// The query column as (qualifier, column): the qualifier empty when none.
void svSplitColumn(const WCHAR* column, WCHAR* qualifier, size_t units, const WCHAR** name) {
    qualifier[0] = 0;
    *name = column;
    const WCHAR* dot = nullptr;
    // The last dot counts. OWNER.PARCELS.SHAPE gives the qualifier OWNER.PARCELS and the column
    // SHAPE, while P.* gives P and *.
    for (const WCHAR* p = column; *p != 0; ++p)
        if (*p == u'.')
            dot = p;
    if (dot == nullptr)
        return;
    const size_t n = static_cast<size_t>(dot - column);
    // A qualifier that does not fit is not cut short: the whole text, dots included, is left as
    // the column name with an empty qualifier.
    if (n + 1 > units)
        return;
    std::memcpy(qualifier, column, n * sizeof(WCHAR));
    qualifier[n] = 0;
    *name = dot + 1;
}

// The table's own names a qualifier may use: its alias, its name and its
// owner-qualified name.
bool svQualifies(srvr_info* h, const WCHAR* query_table, const WCHAR* owner, const WCHAR* table,
                 const WCHAR* qualifier) {
    WCHAR bare[ZE_QUERYINFO_TABLE_UNITS];
    if (!tableWithoutAlias(query_table, bare, ZE_QUERYINFO_TABLE_UNITS))
        return false;
    // The alias is what follows the bare name: for "PARCELS P" the bare name is PARCELS, and
    // skipping the blank leaves P.
    const WCHAR* alias = query_table + ZES_wstrlen(bare);
    while (*alias == u' ' || *alias == u'\t' || *alias == u'\n')
        ++alias;
    // Once a table has an alias, that alone qualifies its columns, as in SQL; PARCELS.SHAPE does
    // not match "PARCELS P".
    if (alias[0] != 0)
        return svSameName(h, qualifier, alias);
    if (svSameName(h, qualifier, table) || svSameName(h, qualifier, bare))
        return true;
    WCHAR full[DB_NAME_OUT_UNITS] = {0};
    return ZES_wsprintf(full, "%U.%U", owner, table) >= 0 && svSameName(h, qualifier, full);
}

// The column list of one entry (every column of the table but the BLOB
// columns the query does not ask for; ZE_ANNO_CAD_DATA always).
int svColumnList(_SV_StreamRecord* stream, const WCHAR* query_table, LONG table_count,
                 WCHAR** columns, SHORT column_count, const ZE_REGINFO& reg,
                 _DB_StateSelectTable* entry, unsigned char* has_blob) {
    srvr_info* h = stream->owner;
    WCHAR bare[ZE_QUERYINFO_TABLE_UNITS];
    if (!tableWithoutAlias(query_table, bare, ZE_QUERYINFO_TABLE_UNITS))
        return SV_QUERY_SQL_SYNTAX;
    WCHAR database[DB_NAME_OUT_UNITS] = {0}, owner[DB_NAME_OUT_UNITS] = {0},
          table[DB_NAME_OUT_UNITS] = {0};
    int rc = DB_table_parse_name(h->dbConnection, bare, database, owner, table);
    if (rc != 0)
        return rc;
    SvAsked asked;
    for (SHORT i = 0; i < column_count; ++i) {
        if (columns == nullptr || columns[i] == nullptr)
            continue;
        WCHAR qualifier[ZE_QUERYINFO_TABLE_UNITS];
        const WCHAR* name = nullptr;
        svSplitColumn(columns[i], qualifier, ZE_QUERYINFO_TABLE_UNITS, &name);
        if (qualifier[0] != 0 && !svQualifies(h, query_table, owner, table, qualifier)) {
            // With one table, a qualifier that fits nothing is an error. In a join it may belong
            // to another table, so the column is passed over here.
            if (table_count == 1)
                return SV_ATTRIBUTE_NOT_FOUND;
            continue;
        }
        if (ZES_wstrcmp(name, u"*") == 0)
            asked.all = true;
        else
            asked.named.push_back(name);
    }
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    rc = DB_table_describe(h->dbConnection, bare, &reg, &count, &defs);
    if (rc != 0)
        return rc;
    // The description is freed on each way out below, the out-of-memory returns among them.
    struct Free {
        ZE_COLUMN_DEFW* d;
        ~Free() { ZES_free(d); }
    } free_defs{defs};
    // One slot more than needed, so a table without columns still gets a real allocation and the
    // list ends in a null pointer.
    entry->columns =
        static_cast<WCHAR**>(std::calloc(static_cast<size_t>(count) + 1, sizeof(WCHAR*)));
    if (entry->columns == nullptr)
        return ZE_OUT_OF_SVMEM;
    entry->column_count = 0;
    for (int16_t c = 0; c < count; ++c) {
        const ZE_COLUMN_DEFW& d = defs[c];
        // A table with OBJECTID, a BLOB SHAPE and a BLOB PHOTO, queried for SHAPE alone, lists
        // OBJECTID and SHAPE. PHOTO is left out, while OBJECTID would be listed even if nobody
        // asked for it.
        bool listed = true;
        if (d.zel_type == ZE_BLOB_TYPE && !svSameName(h, d.column_name, kAnnoCadColumn)) {
            listed = asked.all;
            for (const WCHAR* n : asked.named)
                listed = listed || svSameName(h, n, d.column_name);
        }
        if (!listed)
            continue;
        WCHAR* copy = svDup(d.column_name);
        if (copy == nullptr)
            return ZE_OUT_OF_SVMEM;
        // The count rises with each stored copy, so after a failure svFreeEntry frees exactly the
        // names that were made.
        entry->columns[entry->column_count++] = copy;
        if (d.zel_type == ZE_BLOB_TYPE)
            *has_blob = 1;
    }
    return 0;
}

// Works on an entry filled only in part, since the entries start zeroed and freeing null does
// nothing.
void svFreeEntry(_DB_StateSelectTable& e) {
    std::free(e.table_name);
    std::free(e.row_id_column);
    std::free(e.alias);
    if (e.columns != nullptr)
        for (int16_t i = 0; i < e.column_count; ++i)
            std::free(e.columns[i]);
    std::free(e.columns);
    std::memset(&e, 0, sizeof e);
}

// Lineage of a record read when it has none (not for the base state).
int svWithLineage(srvr_info* h, ZE_STATEINFO& state) {
    // The base state has no lineage to read. A list fetched here belongs to the filter's record
    // and is reused until svDropRecord frees it.
    if (state.lineage != nullptr || state.state_id == 0)
        return 0;
    return DB_state_lineage_get(h->dbConnection, &state);
}

// The lineage texts of a selection with a state.
int svLineageTexts(_SV_StreamRecord* stream, _DB_StateSelect* sel, LONG registration_id,
                   LONG ignore_difference) {
    srvr_info* h = stream->owner;
    SvStreamStates* states = stream->states;
    SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    SvStateFilter& diff = states->filter[SV_FILTER_DIFFERENCES];
    // The texts go straight into the selection, which owns them. After a failure part of them may
    // be set, and the caller frees them. The fields must be empty on entry, because they are
    // overwritten without a free.
    int rc = state_lineage_string(h, &source.state, registration_id, &sel->source_lineage, 0,
                                  DB_LINEAGE_SOURCE);
    if (rc != 0)
        return rc;
    sel->source_state_id = source.state.state_id;
    sel->source_lineage_name = source.state.lineage_name;
    const LONG type = states->differenceType;
    // Without differences the source lineage is all the query needs, and the function ends before
    // any list is read.
    if (type == 0 || ignore_difference != 0 || diff.active == 0) {
        sel->select_type = SV_SELECT_SOURCE;
        return 0;
    }
    if ((rc = svWithLineage(h, source.state)) != 0)
        return rc;
    // The client's difference type becomes the layer's selection kind: type 1 gives kind 6 and
    // type 7 gives kind 14.
    sel->select_type = kKindOfDifference[type];
    sel->diff_state_id = diff.state.state_id;
    sel->diff_lineage_name = diff.state.lineage_name;
    if ((rc = svWithLineage(h, diff.state)) != 0)
        return rc;
    if ((rc = state_lineage_string(h, &diff.state, registration_id, &sel->diff_lineage, 1,
                                   DB_LINEAGE_DIFF)) != 0)
        return rc;
    // The sublineage is made once from each side, and each call reports the common ancestor it
    // found, kept separately for source and differences.
    ZE_INT64 common = 0;
    if ((rc = state_sublineage_string(h, &source.state, &diff.state, registration_id, &common,
                                      &sel->source_sublineage, 0, DB_SUBLINEAGE_SOURCE_BINDS)) != 0)
        return rc;
    sel->source_common_ancestor = common;
    if ((rc = state_sublineage_string(h, &diff.state, &source.state, registration_id, &common,
                                      &sel->diff_sublineage, 1, DB_SUBLINEAGE_DIFF_BINDS)) != 0)
        return rc;
    sel->diff_common_ancestor = common;
    if ((rc = state_past_sublineage_string(h, &source.state, &diff.state, registration_id, 0,
                                           &sel->past_sublineage)) != 0)
        return rc;
    // Two more binds for each sublineage text that is not empty: with source and differences texts
    // but no past one, the count is 4.
    sel->extra_binds = 0;
    for (const WCHAR* t : {sel->source_sublineage, sel->diff_sublineage, sel->past_sublineage})
        if (t != nullptr && t[0] != 0)
            sel->extra_binds += 2;
    const auto empty = [](const WCHAR* t) { return t == nullptr || t[0] == 0; };
    // A reference, so the assignments below change the selection itself.
    LONG& kind = sel->select_type;
    // An empty sublineage means that side has no states of its own below the common ancestor. A
    // kind that draws its rows from that side can then return nothing, and is turned into the
    // no-rows kind here instead of reaching the database with an empty list.
    if (empty(sel->source_sublineage) && kind >= 8 && kind <= 16)
        kind = SV_SELECT_NO_ROWS;
    if (empty(sel->diff_sublineage) && (kind == 6 || kind == 7 || kind == 9 || kind == 10))
        kind = SV_SELECT_NO_ROWS;
    if (empty(sel->past_sublineage) && kind == 14)
        kind = SV_SELECT_NO_ROWS;
    if (kind == SV_SELECT_NO_ROWS) {
        // A selection without rows carries no texts and no binds. The null pointers keep
        // state_select_free from freeing them twice.
        for (WCHAR** t : {&sel->source_lineage, &sel->diff_lineage, &sel->source_sublineage,
                          &sel->diff_sublineage, &sel->past_sublineage}) {
            std::free(*t);
            *t = nullptr;
        }
        sel->extra_binds = 0;
    }
    return 0;
}

} // namespace

int state_select_initialize(_SV_StreamRecord* stream, LONG table_count, WCHAR** tables,
                            WCHAR** columns, SHORT column_count, LONG ignore_difference,
                            ZE_REGINFO* single, bool* single_found, bool* single_by_registry) {
    if (single_found != nullptr)
        *single_found = false;
    if (single_by_registry != nullptr)
        *single_by_registry = false;
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    // The old selection and the filter's locks go first, so this may be called again on the same
    // stream.
    state_select_free(stream);
    SvStreamStates* states = S_stream_states(stream);
    if (states == nullptr)
        return ZE_OUT_OF_SVMEM;
    srvr_info* h = stream->owner;
    SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    bool versioned = false, without_state = false, locked = false;
    LONG first_registration = 0;
    _DB_StateSelect* sel = nullptr;
    int rc = 0;
    // The selection is built at the first multiversion table. Unregistered and unversioned tables
    // are passed over, and the loop stops early when a multiversion table meets a stream without a
    // state.
    for (LONG t = 0; tables != nullptr && t < table_count && !without_state; ++t) {
        ZE_REGINFO reg;
        bool by_registry = false;
        rc = query_registration(stream, tables[t], &reg, &by_registry);
        const bool registered = rc != SV_QUERY_NOT_REGISTERED;
        // An unregistered table is an ordinary case, not a failure of the query.
        if (!registered)
            rc = 0;
        // Saves the caller of a one-table query a second lookup. single_found says the lookup was
        // made, not that the table is registered; an unregistered one comes back as a zeroed
        // record.
        if (rc == 0 && single != nullptr && table_count == 1) {
            if (registered)
                *single = reg;
            else
                std::memset(single, 0, sizeof *single);
            if (single_found != nullptr)
                *single_found = true;
            if (single_by_registry != nullptr)
                *single_by_registry = by_registry;
        }
        if (!registered)
            continue;
        if (rc != 0)
            break;
        if ((reg.flags & kRegMultiversion) == 0)
            continue;
        versioned = true;
        // The stream was at the base state while following DEFAULT. If the version has moved to a
        // real state since, the source becomes active now and the query runs in that state.
        if (source.active == 0 && source.refresh == SV_FILTER_DEFAULT_REREAD &&
            source.state.state_id == 0) {
            const ZE_INT64 current = svDefaultState(h);
            if (current != 0) {
                source.state.state_id = current;
                source.active = 1;
            }
        }
        if (source.active == 0) {
            without_state = true;
            break;
        }
        // Lock, then access check, then allocation, once per query. The lock comes first because
        // it may bring the slot to another state, and access has to be checked on that one.
        if (sel == nullptr) {
            if ((rc = stream_lock_filter_state(stream)) != 0)
                break;
            locked = true;
            if ((rc = user_state_read_access(stream)) != 0)
                break;
            sel = static_cast<_DB_StateSelect*>(std::calloc(1, sizeof(_DB_StateSelect)));
            // Both arrays run by the table's position in the query. With three tables and only the
            // second multiversion, entry 1 is filled and entries 0 and 2 stay zero.
            auto* entries = static_cast<_DB_StateSelectTable*>(
                std::calloc(static_cast<size_t>(table_count), sizeof(_DB_StateSelectTable)));
            auto* blobs =
                static_cast<unsigned char*>(std::calloc(static_cast<size_t>(table_count), 1));
            if (sel == nullptr || entries == nullptr || blobs == nullptr) {
                std::free(sel);
                std::free(entries);
                std::free(blobs);
                sel = nullptr;
                rc = ZE_OUT_OF_SVMEM;
                break;
            }
            sel->tables = entries;
            sel->table_count = static_cast<int32_t>(table_count);
            sel->layer_table_index = -1;
            // Hung on the stream at once, so that any later failure is cleaned up by
            // state_select_free.
            states->selection = sel;
            states->blobTables = blobs;
            first_registration = reg.id;
        }
        _DB_StateSelectTable& e = sel->tables[t];
        WCHAR alias[24] = {0};
        // Registration 37 gets the alias V__37.
        ZES_wsprintf(alias, "V__%d", static_cast<int>(reg.id));
        WCHAR bare[ZE_QUERYINFO_TABLE_UNITS];
        if (!tableWithoutAlias(tables[t], bare, ZE_QUERYINFO_TABLE_UNITS)) {
            rc = SV_QUERY_SQL_SYNTAX;
            break;
        }
        e.table_name = svDup(bare);
        e.row_id_column = svDup(reg.rowid_column);
        e.alias = svDup(alias);
        e.registration_id = reg.id;
        if (e.table_name == nullptr || e.row_id_column == nullptr || e.alias == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
            break;
        }
        if ((rc = svColumnList(stream, tables[t], table_count, columns, column_count, reg, &e,
                               &states->blobTables[t])) != 0)
            break;
    }
    if (rc == 0 && !versioned) {
        // Nothing versioned: no selection, no locks.
        state_select_free(stream);
        return 0;
    }
    if (rc == 0 && without_state) {
        // A multiversion table but no state: only the kind.
        state_select_free(stream);
        // Built after the free, which would otherwise have removed it. It has no tables and no
        // texts, and takes no locks.
        sel = static_cast<_DB_StateSelect*>(std::calloc(1, sizeof(_DB_StateSelect)));
        if (sel == nullptr)
            return ZE_OUT_OF_SVMEM;
        sel->select_type = SV_SELECT_NO_STATE;
        sel->layer_table_index = -1;
        states->selection = sel;
        return 0;
    }
    if (rc == 0) {
        // The arguments of svLineageTexts are kept in the selection, because
        // S_state_select_for_execution needs them to make the texts again without the original
        // call.
        sel->server_words[0] = first_registration;
        sel->server_flags = ignore_difference != 0 ? 1 : 0;
        rc = svLineageTexts(stream, sel, first_registration, ignore_difference);
    }
    if (rc == 0) {
        // Records which state the texts were made for; the next execution compares the source
        // filter with these two values.
        states->executedState = sel->source_state_id;
        states->executedLineage = sel->source_lineage_name;
    }
    if (rc != 0) {
        state_select_free(stream);
        if (locked)
            stream_unlock_filter_state(stream);
        return rc;
    }
    // The filter's locks are still held after a success and last until the stream is unlocked or
    // the selection freed.
    return 0;
}

namespace {

void svFreeTexts(_DB_StateSelect* sel) {
    for (WCHAR** t : {&sel->source_lineage, &sel->diff_lineage, &sel->source_sublineage,
                      &sel->diff_sublineage, &sel->past_sublineage}) {
        std::free(*t);
        *t = nullptr;
    }
    // Has to be reset here, because svLineageTexts does not touch the count when it ends with a
    // plain source selection.
    sel->extra_binds = 0;
}

} // namespace

int S_state_select_for_execution(_SV_StreamRecord* stream) {
    _DB_StateSelect* sel = state_select_of(stream);
    // No selection, or one of a kind below SV_SELECT_SOURCE, has no texts to bring up to date and
    // needs no lock.
    if (sel == nullptr || sel->select_type < SV_SELECT_SOURCE)
        return 0;
    SvStreamStates* states = stream->states;
    SvStateFilter& following = states->filter[SV_FILTER_SOURCE];
    if (following.active == 0 && following.refresh == SV_FILTER_DEFAULT_REREAD &&
        following.state.state_id == 0) {
        // The DEFAULT version left the base state again.
        following.state.state_id = svDefaultState(stream->owner);
        following.active = following.state.state_id != 0 ? 1 : 0;
    }
    // This may move a source that follows DEFAULT to another state, so the comparison with the
    // executed state has to come after it.
    int rc = stream_lock_filter_state(stream);
    const SvStateFilter& source = states->filter[SV_FILTER_SOURCE];
    if (rc == 0 && source.active == 0)
        rc = SV_STATE_REQUIRED;
    // The lineage name is compared as well as the id, as the same state can come to belong to
    // another lineage. When both match, the existing texts are used again and no access check is
    // repeated.
    if (rc == 0 && (source.state.state_id != states->executedState ||
                    source.state.lineage_name != states->executedLineage)) {
        rc = user_state_read_access(stream);
        if (rc == 0) {
            // The texts of the state the filters hold now.
            svFreeTexts(sel);
            rc = svLineageTexts(stream, sel, sel->server_words[0], sel->server_flags & 1);
        }
        if (rc == 0) {
            states->executedState = source.state.state_id;
            states->executedLineage = source.state.lineage_name;
        }
    }
    if (rc != 0) {
        // Kept, and made again at the next execution: a query of a
        // multiversion table is never run outside its state.
        stream_unlock_filter_state(stream);
        // An id no real state has, so the comparison fails next time and the texts are rebuilt
        // even if the source has not moved.
        states->executedState = -1;
    }
    return rc;
}

int S_init_state_select(_SV_StreamRecord* stream, LONG table_count, WCHAR** tables, WCHAR** columns,
                        SHORT column_count, const _ZE_LogFile* log_record) {
    if (stream == nullptr || stream->owner == nullptr)
        return SV_STREAM_NOT_FOUND;
    int rc = state_select_initialize(stream, table_count, tables, columns, column_count, 0);
    if (rc != 0)
        return rc;
    _DB_StateSelect* sel = state_select_of(stream);
    // The selection gets a copy of its own, freed with it in state_select_free, so the caller's
    // record need not outlive this call.
    if (sel != nullptr && log_record != nullptr) {
        auto* copy = static_cast<_ZE_LogFile*>(std::malloc(sizeof(_ZE_LogFile)));
        if (copy == nullptr) {
            state_select_free(stream);
            return ZE_OUT_OF_SVMEM;
        }
        std::memcpy(copy, log_record, sizeof *copy);
        sel->log_file = copy;
    }
    return 0;
}

void state_select_free(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->states == nullptr)
        return;
    SvStreamStates* states = stream->states;
    // Runs on a half-built selection too, since its pointers start out null. The locks are given
    // back at the end even when there was no selection.
    if (_DB_StateSelect* sel = states->selection) {
        std::free(sel->log_file);
        // The layer's stream keeps no pointer to it.
        if (stream->dbStream != nullptr && DB_stream_state_select(stream->dbStream) == sel)
            DB_stream_set_state_select(stream->dbStream, nullptr);
        for (WCHAR* t : {sel->source_lineage, sel->diff_lineage, sel->source_sublineage,
                         sel->diff_sublineage, sel->past_sublineage})
            std::free(t);
        for (int32_t i = 0; sel->tables != nullptr && i < sel->table_count; ++i)
            svFreeEntry(sel->tables[i]);
        std::free(sel->tables);
        std::free(sel);
    }
    std::free(states->blobTables);
    states->selection = nullptr;
    states->blobTables = nullptr;
    stream_unlock_filter_state(stream);
}

LONG state_select_kind(const _SV_StreamRecord* stream) {
    // The kind can be asked for at any time; a null stream or one without a selection gives
    // SV_SELECT_NONE.
    return stream != nullptr && stream->states != nullptr && stream->states->selection != nullptr
               ? stream->states->selection->select_type
               : SV_SELECT_NONE;
}

_DB_StateSelect* state_select_of(_SV_StreamRecord* stream) {
    return stream != nullptr && stream->states != nullptr ? stream->states->selection : nullptr;
}

// ---- Handler ---------------------------------------------------------------------------

int SV_stream_set_state(srvr_info* handle) {
    _SV_StreamRecord* stream = nullptr;
    int rc = svStreamOf(handle, &stream, true);
    if (rc != 0)
        return rc;
    ZES_CHANNEL* ch = handle->channel;
    ZE_INT64 source = 0, differences = 0;
    LONG type = 0;
    // Older clients send the two ids as 32-bit values. Widening keeps the sign, so the negative id
    // that stands for DEFAULT survives. The form must match the client, or the difference type
    // would be read from the wrong place in the channel.
    if (!client_release_above(handle, SV_CLIENT_WIDE_STATES)) {
        LONG a = 0, b = 0;
        if (CH_read_long(ch, &a) != 0 || CH_read_long(ch, &b) != 0)
            return clntret(ch, ZE_NET_FAILURE);
        source = a;
        differences = b;
    } else if (CH_read_int64(ch, &source) != 0 || CH_read_int64(ch, &differences) != 0) {
        return clntret(ch, ZE_NET_FAILURE);
    }
    if (CH_read_long(ch, &type) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // set_state checks the type's range and both states, so the values go on as they were read.
    // Its result is both sent to the client and returned.
    rc = set_state(stream, source, differences, type);
    clntret(ch, rc);
    return rc;
}
