// The state-tree memory of a connection: the states it created and has not
// removed, the cached copies of state records (one entry of the
// connection's own, one per open stream), the state filters of each stream
// and the connection's current edit state with the set of tables already
// marked modified in it.
//
// A cached copy is used only while its lineage has not changed since it was
// made (the lineage's last-modified time in the shared instance state), or
// while this process holds a state lock of its own on it. Every operation
// that creates, rewrites or deletes a state keeps these records current
// through the calls below; nothing here is locked (one thread serves a
// connection).
//
// The edit state: srvr_info::modifiedTablesState is its id (-1 none) and
// srvr_info::modifiedTables its bits (bit n-1: registration n is already
// marked modified in it); a rollback forgets both.
#pragma once

#include <cstdint>
#include <vector>

#include "svr_info.h"
#include "zelrecdefs.h"

struct _DB_StateSelect;

enum : LONG {
    SV_CACHED_BY_CREATION = 2,      // kind of an entry that a state creation filled
    SV_EDIT_STATE_TABLE_BITS = 8192 // size of the edit state's table set
};

// One state created on this connection. counter: how many states created
// here later have it as their parent.
struct SvCreatedState {
    ZE_INT64 id;
    ZE_INT64 parent;
    ZE_INT64 lineageName;
    LONG counter;
    SvCreatedState* next;
};

// A cached copy of a state record (its lineage list is the entry's own).
struct SvCachedState {
    LONG inUse;
    ZE_STATEINFO state;
    LONG lineageTime; // the lineage's last-modified time when the copy was made
    LONG kind;        // SV_CACHED_BY_CREATION, else 0
};

// How a stream's state filter follows its state.
enum SvFilterRefresh : LONG {
    SV_FILTER_DEFAULT_CURRENT = 0, // follows the DEFAULT version, the record is current
    SV_FILTER_DEFAULT_REREAD = 1,  // follows the DEFAULT version, re-read at the next lock
    SV_FILTER_EXPLICIT = 2,        // a state the client named
};

// One state filter of a stream (source or differences).
struct SvStateFilter {
    LONG active;
    ZE_STATEINFO state; // owns its lineage list, when it has one
    LONG lineageTime;
    LONG locked; // an automatic shared lock is held on the state
    LONG refresh;
};

enum { SV_FILTER_SOURCE = 0, SV_FILTER_DIFFERENCES = 1 };

// The state memory of one stream (made at its first use, freed with the
// stream).
struct SvStreamStates {
    SvCachedState cached;
    SvStateFilter filter[2];
    LONG differenceType; // 0 none, 1 to 11
    // The state selection of the stream's query (null: none, kind 0), and
    // per table of the selection whether its column list holds a BLOB.
    _DB_StateSelect* selection;
    unsigned char* blobTables;
    // The source state and lineage name the last execution read through.
    ZE_INT64 executedState;
    ZE_INT64 executedLineage;
};

// ---- Created states ---------------------------------------------------------------

// A child of the parent record (which holds its lineage): the record gets
// the current user as owner, the parent's lineage with the parent appended
// and the parent's lineage name, is written, and comes back with its new id,
// lineage name and creation time; the state is recorded as created here.
// 0, -12 or the writer's code.
int S_state_create(srvr_info* handle, ZE_STATEINFO* state, const ZE_STATEINFO* parent);
// 0, or -12 when no node can be made.
int S_record_state_created(srvr_info* handle, ZE_INT64 id, ZE_INT64 parent, ZE_INT64 lineage_name);
// Forgets the created state (when it is one) and empties every cached copy
// and stream state filter of it.
void S_record_state_removed(srvr_info* handle, ZE_INT64 id);
// 1 when a state created here on the lineage, with low <= id < high, has
// more than one child created here; else 0.
int S_any_side_branches(srvr_info* handle, ZE_INT64 lineage_name, ZE_INT64 low_id,
                        ZE_INT64 high_id);

// ---- Cached copies ----------------------------------------------------------------

// A current cached copy of the state into *state (with a fresh copy of its
// lineage list when with_lineage, else none) and, when time is given, the
// lineage time compared: 1 found, 0 not found (never for the base state 0),
// -12 when the list cannot be copied.
int S_get_state_from_stream(srvr_info* handle, ZE_INT64 id, LONG with_lineage, ZE_STATEINFO* state,
                            LONG* time);
// The state was rewritten at `time`: every cached copy and stream filter of
// it takes that lineage time and the record's closing time.
void S_set_stream_last_modified(srvr_info* handle, const ZE_STATEINFO* state, LONG time);
// Empties every cached copy and stream filter of the state.
void S_remove_cached_state_filter(srvr_info* handle, ZE_INT64 id);
// Empties every cached copy and stream filter whose lineage holds the state,
// or that holds no lineage list.
void S_remove_cached_state_descendent_filters(srvr_info* handle, ZE_INT64 id);
// The state (with its lineage) becomes the connection's edit state, made at
// `time`: a fresh, empty set of modified tables, and a cached copy in the
// first stream entry not in use (else the connection's own). 0, or -12
// (the edit state then is -1).
int S_set_stream_state_filters(srvr_info* handle, const ZE_STATEINFO* state, LONG time);

// ---- The edit state's modified tables ---------------------------------------------

// 1 when the registration is already marked modified in the edit state
// `state_id`, else 0.
int S_edit_state_table_marked(srvr_info* handle, ZE_INT64 state_id, LONG registration_id);
// Notes the registration as marked modified in the edit state (nothing when
// `state_id` is not the edit state or the id lies outside the set).
void S_edit_state_mark_table(srvr_info* handle, ZE_INT64 state_id, LONG registration_id);

// ---- Lifetimes ------------------------------------------------------------------

// The stream's state memory, made at first use (its source filter follows
// the DEFAULT version); null without memory.
SvStreamStates* S_stream_states(_SV_StreamRecord* stream);
// Unlocks, drops the selection and frees the stream's state memory.
void S_stream_states_free(_SV_StreamRecord* stream);
// The connection's created-state records, its cached entry and its edit
// state's set (the connection's end).
void S_state_memory_free(srvr_info* handle);

// Copies of a state record's lineage list (null for none; null also without
// memory or for a list that does not decode).
unsigned char* S_copy_lineage(const unsigned char* lineage);
// The lineage list of a child of the state (its list with its own id
// appended): a fresh buffer, or null without memory.
unsigned char* S_child_lineage(const ZE_STATEINFO* parent);
// 1 when the lineage list holds the id.
int S_lineage_holds(const unsigned char* lineage, ZE_INT64 id);
// The ids of a lineage list, root first (none for no list): false for a list
// that does not decode.
bool S_lineage_ids(const unsigned char* lineage, std::vector<ZE_INT64>* ids);
