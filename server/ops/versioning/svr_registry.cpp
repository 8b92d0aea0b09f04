// The connection's table registry: look-ups by name and id with the cached
// privileges of the connected user, registrations created, altered and
// deleted, the registration list, and the registrations that follow the
// tables the server creates, drops and empties.
#include "svr_registry.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "svr_buf.h"
#include "svr_lineage.h"
#include "svr_state.h"
#include "svr_table_change.h"
#include "svr_table_index.h"
#include "svr_tovren.h"
#include "svr_version.h"
#include "svr_xml.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

// ---- Entries ------------------------------------------------------------------------

int S_entry_add(SvRegistry* registry, LONG id) {
    // The zeroed record has stamp and verifiedStamp 0, which svCacheHolds and svVerified take as
    // "nothing held", so a new entry starts cold. Duplicates are not looked for: the caller must
    // know that the id has no entry yet.
    auto* e = static_cast<SvRegistryEntry*>(std::calloc(1, sizeof(SvRegistryEntry)));
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->id = id;
    e->privileges = -1;
    e->next = registry->entries;
    // The new entry becomes the head of the list. svEntry relies on this when it takes
    // registry->entries as the entry just added.
    registry->entries = e;
    return 0;
}

SvRegistryEntry* S_entry_ref(SvRegistry* registry, LONG id) {
    return registry_entry(registry, id);
}

// The flag is cleared together with the array; if it stayed set, a reader that trusts it would use
// freed columns.
void svDropColumns(SvRegistryEntry* e) {
    std::free(e->columns);
    e->columns = nullptr;
    e->columnCount = 0;
    e->cacheFlags &= ~SV_CACHE_COLUMNS;
}

// Only this connection's list is freed. The shared state is not told, so a caller that wants ids
// handed back must do that before.
void svDropRanges(SvRegistryEntry* e) {
    while (SvRowidRange* r = e->ranges) {
        e->ranges = r->next;
        std::free(r);
    }
}

void S_entry_remove(SvRegistry* registry, LONG id) {
    // The walk keeps the address of the link, so the head and a middle entry are unlinked the same
    // way. An id without an entry changes nothing. Pointers to the removed entry, its columns and
    // its ranges are invalid afterwards.
    for (SvRegistryEntry** p = &registry->entries; *p != nullptr; p = &(*p)->next) {
        if ((*p)->id != id)
            continue;
        SvRegistryEntry* e = *p;
        *p = e->next;
        svDropColumns(e);
        svDropRanges(e);
        std::free(e);
        return;
    }
}

// The entry of an id, added when missing (null without memory).
SvRegistryEntry* svEntry(SvRegistry* registry, LONG id) {
    SvRegistryEntry* e = S_entry_ref(registry, id);
    if (e == nullptr && S_entry_add(registry, id) == 0)
        e = registry->entries;
    return e;
}

// ---- The connection -----------------------------------------------------------------

_DB_ConnectionRecord* svConn(SvRegistry* registry) {
    return registry->owner->dbConnection;
}

// Takes the connection's error record, with its database code and messages. If that record carries
// no engine code, rc is put in, so that a failed call does not leave a 0 behind as its error.
void registrySvXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// A code of the server's own checks: the engine code alone.
int svCode(srvr_info* handle, int rc) {
    // Cleared first, so that the database code and messages of an earlier failure do not go out
    // with this code.
    clear_connection_error(handle);
    handle->connectionError.zel_error = rc;
    return rc;
}

// The registry stamp: moved on by every registration and column change of
// the instance (0 without the shared state: nothing is then cached).
int32_t svStamp(srvr_info* handle) {
    return handle->sharedState != nullptr
               ? SM_registration_time_last_modified(handle->sharedState, 0)
               : 0;
}

// The database's clock in seconds (the clock the stamps are written with).
int32_t svNow(srvr_info* handle) {
    // Without a connection, or when the query fails, the server's own clock stands in, so the
    // caller gets a time in either case.
    LONG t = 0;
    if (handle->dbConnection != nullptr && DB_dbms_current_time(handle->dbConnection, &t) == 0)
        return static_cast<int32_t>(t);
    return static_cast<int32_t>(std::time(nullptr));
}

// A cache of the entry holds while the stamp is the one it was filled
// under: every touch moves the stamp on in the database itself, so an equal
// stamp means no change since (stamps run ahead of the clock under bursts of
// changes, so comparing them with times would keep caches cold).
bool svCacheHolds(const SvRegistryEntry* e, int32_t stamp) {
    // A stamp of 0 does not count even when both sides are 0. That is the case of a new entry, and
    // of a connection without the shared state.
    return e->stamp != 0 && e->stamp == stamp;
}
// verifiedStamp is kept apart from stamp: it says when the registration row itself was read from
// the database, while stamp covers the cached privileges and columns. One can hold while the other
// is stale.
bool svVerified(const SvRegistryEntry* e, int32_t stamp) {
    return e != nullptr && e->verifiedStamp != 0 && e->verifiedStamp == stamp;
}

// A user name that can't be read counts as no administrator, and so does a result other than
// exactly 1, such as an error code.
bool svIsAdmin(srvr_info* handle) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(handle->dbConnection, user) != 0)
        return false;
    return DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1;
}

// Names compare the way the database does: "Roads" and "ROADS" are one name where case does not
// matter and two where it does.
bool svSameName(srvr_info* handle, const WCHAR* a, const WCHAR* b) {
    return DB_dbms_is_case_sensitive(handle->dbConnection) ? ZES_wstrcmp(a, b) == 0
                                                           : ZES_wstrcasecmp(a, b) == 0;
}

// As in svIsAdmin, a failure to read the current user ends in false, so the caller refuses rather
// than grants.
bool svIsOwner(srvr_info* handle, const ZE_REGINFO& reg) {
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (DB_instance_get_current_user(handle->dbConnection, user) != 0)
        return false;
    return svSameName(handle, user, reg.owner);
}

// The parts of a table name: database, owner (the current user when none
// is written) and table.
struct SvName {
    WCHAR database[DB_NAME_OUT_UNITS] = {0};
    WCHAR owner[DB_OWNER_UNITS + 1] = {0};
    WCHAR table[DB_TABLE_UNITS + 1] = {0};
    WCHAR full[DB_NAME_OUT_UNITS] = {0};
};

int svSplitOnce(srvr_info* handle, const WCHAR* name, SvName* out) {
    int rc = DB_table_parse_name(handle->dbConnection, name, out->database, out->owner, out->table);
    if (rc != 0)
        return rc;
    // The full name is made from the owner and the table alone; the database part stays in its own
    // field.
    DB_table_make_name(handle->dbConnection, out->owner, out->table, out->full);
    return 0;
}

} // namespace

// The parts of the last two names split: a definition splits the same
// names several times over (its table as the client wrote it and as the
// database layer names it). A split depends on the name, the connection
// (its database, set when it opened), the connected user (the owner of a
// bare name) and the client's locale (the upper casing) alone, so a name
// split again under the same ones has the same parts.
struct SvSplitMemo {
    struct Entry {
        bool used = false;
        const _DB_ConnectionRecord* connection = nullptr;
        std::u16string name, user;
        std::string locale;
        std::u16string database, owner, table, full; // the parts
    };
    // The two slots are used in turn: next goes 0, 1, 0, so a third name replaces the one stored
    // first. A hit does not change the turn.
    Entry entries[2];
    int next = 0;
};

namespace {

// Answers from the memo when name, connection, user and locale all match, else splits the name and
// stores the parts. The user is read on each call because it is part of the key. Where there is no
// registry, no name or no user, the name is split without the memo.
int svSplit(srvr_info* handle, const WCHAR* name, SvName* out) {
    SvRegistry* registry = handle->registry;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if (registry == nullptr || name == nullptr ||
        DB_instance_get_current_user(handle->dbConnection, user) != 0)
        return svSplitOnce(handle, name, out);
    // The memo holds C++ strings, so it is made with new and deleted in registry_free, while the
    // registry around it comes from calloc. Without memory for it the split still works and is
    // merely not remembered.
    if (registry->splits == nullptr) {
        registry->splits = new (std::nothrow) SvSplitMemo;
        if (registry->splits == nullptr)
            return svSplitOnce(handle, name, out);
    }
    SvSplitMemo& memo = *registry->splits;
    for (const SvSplitMemo::Entry& e : memo.entries) {
        if (e.used && e.connection == handle->dbConnection && e.name == name && e.user == user &&
            e.locale == handle->clientLocale) {
            // (Each part came out of a slot of its size.)
            const auto put = [](WCHAR* slot, const std::u16string& part) {
                // The length plus one takes the terminator along, so a shorter name does not leave
                // the tail of an earlier one in the slot.
                std::memcpy(slot, part.c_str(), (part.size() + 1) * sizeof(WCHAR));
            };
            put(out->database, e.database);
            put(out->owner, e.owner);
            put(out->table, e.table);
            put(out->full, e.full);
            return 0;
        }
    }
    // A failed split returns before a slot is taken: failures are not remembered, and the two
    // stored names stay.
    const int rc = svSplitOnce(handle, name, out);
    if (rc != 0)
        return rc;
    SvSplitMemo::Entry& e = memo.entries[memo.next];
    memo.next = (memo.next + 1) % 2;
    e.used = true;
    e.connection = handle->dbConnection;
    e.name = name;
    e.user = user;
    e.locale = handle->clientLocale;
    e.database = out->database;
    e.owner = out->owner;
    e.table = out->table;
    e.full = out->full;
    return 0;
}

void svFullName(srvr_info* handle, const ZE_REGINFO& reg, WCHAR* out) {
    DB_table_make_name(handle->dbConnection, reg.owner, reg.table, out);
}

// units is the size of the whole slot with its terminator: a slot of 32 takes at most 31
// characters, and a longer text is cut there.
void svCopy(WCHAR* to, int units, const WCHAR* from) {
    ZES_wstrncpy(to, from, units - 1);
    to[units - 1] = 0;
}

// The registration of a split name. The shared state's copy serves while
// the registry stamp is the one this connection saw when it last read the
// registration from the database; otherwise (the shared copy may not have
// caught up with a change yet) the row is read again.
int svFind(SvRegistry* registry, const SvName& name, ZE_REGINFO* reg) {
    // Without the shared state there is neither a copy nor a stamp, so the row is read from the
    // database on each call.
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = svConn(registry);
    if (handle->sharedState == nullptr)
        return S_query_registry_table_by_name(conn, name.table, name.owner, reg);
    int rc = SM_registration_find(handle->sharedState, name.database, name.owner, name.table, reg);
    if (rc != 0)
        return rc;
    // The stamp is taken before the row is read. A change that lands between the two leaves the
    // entry with the older stamp, and the next look-up reads the row again. Taken afterwards, the
    // stamp would vouch for a row that may predate the change.
    const int32_t stamp = svStamp(handle);
    SvRegistryEntry* e = S_entry_ref(registry, reg->id);
    if (svVerified(e, stamp))
        return 0;
    rc = S_query_registry_table_by_name(conn, name.table, name.owner, reg);
    if (rc != 0)
        return rc;
    // The entry may be missing so far, so it is made here if needed. Without memory the look-up
    // fails although reg is already filled.
    if ((e = svEntry(registry, reg->id)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->verifiedStamp = stamp;
    return 0;
}

// The same scheme as svFind with the id as the key: the shared copy first, then the row itself
// unless this connection verified it under the present stamp.
int svFindById(SvRegistry* registry, LONG id, ZE_REGINFO* reg) {
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = svConn(registry);
    if (handle->sharedState == nullptr)
        return DBS_registration_get_by_id(conn, id, reg);
    int rc = SM_shared_registration_get(handle->sharedState, id, reg);
    if (rc != 0)
        return rc;
    const int32_t stamp = svStamp(handle);
    SvRegistryEntry* e = S_entry_ref(registry, id);
    if (svVerified(e, stamp))
        return 0;
    rc = DBS_registration_get_by_id(conn, id, reg);
    if (rc != 0)
        return rc;
    if ((e = svEntry(registry, id)) == nullptr)
        return ZE_OUT_OF_SVMEM;
    e->verifiedStamp = stamp;
    return 0;
}

// The registration of a table name without privileges: 1 registered, 0
// not registered, else the failure.
int svRegisteredName(SvRegistry* registry, const WCHAR* table, ZE_REGINFO* reg) {
    // A missing registration is an ordinary answer here, not a failure. Callers therefore test for
    // 1, or return on anything up to 0, which covers both an unregistered table and a negative
    // code.
    SvName name;
    int rc = svSplit(registry->owner, table, &name);
    if (rc == 0)
        rc = svFind(registry, name, reg);
    if (rc == SV_REG_NOT_REGISTERED)
        return 0;
    return rc == 0 ? 1 : rc;
}

// The look-up's common end: the connected user's privileges from the
// entry's cache or the database, the column cache dropped when stale, the
// kinds older clients do not know, and the refusal of a user without
// privileges.
int svFinishLookup(SvRegistry* registry, ZE_REGINFO* reg, const WCHAR* full_name) {
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = svConn(registry);
    SvRegistryEntry* e = svEntry(registry, reg->id);
    if (e == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int32_t stamp = svStamp(handle);
    // Taken before the stamp of the entry is moved below, as the answer decides twice whether the
    // columns are stale.
    const bool holds = svCacheHolds(e, stamp);
    int result = 0;
    // Both tests are needed: the stamp is shared with the column cache, so an entry can hold under
    // the present stamp without having its privileges filled in.
    if (holds && (e->cacheFlags & SV_CACHE_PRIVILEGES) != 0) {
        reg->privileges = e->privileges;
    } else {
        WCHAR user[DB_NAME_UNITS + 3] = {0};
        int32_t bits = 0;
        result = DB_instance_get_current_user(conn, user);
        if (result == 0)
            result = DB_table_get_permissions(conn, user, full_name, &bits);
        if (result == 0) {
            reg->privileges = bits;
            // Stale columns go before the entry gets the new stamp; otherwise columns read under
            // the old stamp would pass as current.
            if (!holds)
                svDropColumns(e);
            e->stamp = stamp;
            e->privileges = bits;
            e->cacheFlags |= SV_CACHE_PRIVILEGES;
        } else {
            registrySvXerr(handle, result);
        }
    }
    // This also covers the path where the privileges could not be read: the entry keeps its old
    // stamp, and its columns are dropped all the same.
    if (!holds)
        svDropColumns(e);
    if (result != 0)
        return result;
    // An older client is told that there is no such table, rather than being given a kind of
    // registration it can't handle.
    if ((reg->flags & SV_REG_OLD_CLIENT_HIDDEN) != 0 &&
        !client_release_above(handle, SV_CLIENT_REGISTRY_FORMS))
        return SV_REG_DBMS_TABLE_NOT_FOUND;
    // Privileges of 0 are cached like others, so a refused user is refused again from the cache
    // until the stamp moves. reg is already filled when this code is returned. An administrator
    // passes with no privileges of his own.
    if (reg->privileges == 0 && !svIsAdmin(handle))
        return SV_REG_NO_PERMISSIONS;
    return 0;
}

// Ends a definition change: commits, or rolls back what it wrote (neither
// inside a client transaction).
int svEndChange(srvr_info* handle, int rc) {
    // A failed commit becomes the result of the whole change, with the connection's error behind
    // it.
    if (rc == 0) {
        int c = DB_trans_updt_commit(handle->dbConnection);
        if (c != 0) {
            registrySvXerr(handle, c);
            return c;
        }
        return 0;
    }
    // The error is put back after the rollback, so that the client sees the failure that ended the
    // change, whatever the rollback does to the record.
    ZE_ERRORW kept = handle->connectionError;
    DB_trans_updt_rollback(handle->dbConnection);
    handle->connectionError = kept;
    return rc;
}

// Lock rows of the shared state are seen by other connections once
// committed: taken and given back on their own, outside a client
// transaction.
void svCommitLockRows(srvr_info* handle) {
    // Inside a client transaction a commit here would also make the client's unfinished work
    // permanent, so the lock rows then wait for the client's own commit.
    if (!handle->userTransactionOpen)
        db_transaction_commit(handle->dbConnection);
}

// A new registration record: tag, names, date, minimum id.
void svNewRegistration(srvr_info* handle, const SvName& name, const WCHAR* keyword,
                       ZE_REGINFO* reg) {
    // Zeroing first leaves the flags, the id and the texts not set below empty. The four bytes of
    // the tag are its three letters and the terminator. Privileges of -1 mean "not looked up", as
    // distinct from 0, "none".
    std::memset(reg, 0, sizeof *reg);
    std::memcpy(reg->tag, "ReG", 4);
    svCopy(reg->database, 32, name.database);
    svCopy(reg->owner, 32, name.owner);
    svCopy(reg->table, 160, name.table);
    svCopy(reg->config_keyword, 32, keyword != nullptr && keyword[0] != 0 ? keyword : u"DEFAULTS");
    reg->registration_date = static_cast<LONG>(svNow(handle));
    reg->minimum_id = 1;
    reg->privileges = -1;
}

// The layer lock of a table that carries a layer (row locks follow it): 0,
// -21 when another connection holds the layer, or the lookup's failure.
// *layer_id the locked layer, 0 when the table has none.
int svLockLayer(srvr_info* handle, const ZE_REGINFO& reg, LONG* layer_id) {
    *layer_id = 0;
    // Returning 0 with *layer_id at 0 lets the caller go on and later call svFreeLayer
    // unconditionally.
    if ((reg.flags & SV_REG_LAYER) == 0 || handle->sharedState == nullptr)
        return 0;
    WCHAR full[DB_NAME_OUT_UNITS];
    svFullName(handle, reg, full);
    _ZE_LayerRecord* layer = nullptr;
    int rc = DB_layer_get_info_by_table_name(handle->dbConnection, nullptr, full, nullptr,
                                             reg.owner, &layer);
    // A successful look-up that yields no layer is turned into a failure: the flag says that there
    // is one, and without its id nothing can be locked.
    if (rc != 0 || layer == nullptr) {
        registrySvXerr(handle, rc != 0 ? rc : SV_REG_DBMS_TABLE_NOT_FOUND);
        return rc != 0 ? rc : SV_REG_DBMS_TABLE_NOT_FOUND;
    }
    LONG id = layer->layer_id;
    rc = SM_lock_add(handle->sharedState, id, 1, nullptr);
    // Another holder is an expected outcome and is reported as the server's own code, without the
    // database's messages.
    if (rc == SV_REG_LOCK_CONFLICT)
        return svCode(handle, SV_REG_LAYER_IN_USE);
    if (rc != 0)
        return svCode(handle, rc);
    svCommitLockRows(handle);
    *layer_id = id;
    return 0;
}

void svFreeLayer(srvr_info* handle, LONG layer_id) {
    // An id of 0 stands for "no layer was locked" and makes this a no-op.
    if (layer_id <= 0 || handle->sharedState == nullptr)
        return;
    SM_lock_delete(handle->sharedState, layer_id);
    svCommitLockRows(handle);
}

} // namespace

// ---- The registry -------------------------------------------------------------------

SvRegistryEntry* registry_entry(SvRegistry* registry, LONG id) {
    // The search is linear over the entries of this connection, newest first. The pointer stays
    // valid until S_entry_remove takes the id out.
    for (SvRegistryEntry* e = registry->entries; e != nullptr; e = e->next)
        if (e->id == id)
            return e;
    return nullptr;
}

int registry_create(srvr_info* handle, SvRegistry** registry) {
    *registry = static_cast<SvRegistry*>(std::calloc(1, sizeof(SvRegistry)));
    if (*registry == nullptr)
        return ZE_OUT_OF_SVMEM;
    (*registry)->owner = handle;
    return 0;
}

void registry_free(SvRegistry* registry) {
    if (registry == nullptr)
        return;
    // Removing the head until the list is empty frees the columns and ranges of each entry with
    // it.
    while (registry->entries != nullptr)
        S_entry_remove(registry, registry->entries->id);
    delete registry->splits;
    std::free(registry);
}

// The registry is made on first use. Without memory the result is null, which the registration
// functions answer with ZE_INVALID_PARAM_VALUE, so the handlers pass it on without a check.
SvRegistry* registry_of(srvr_info* handle) {
    if (handle->registry == nullptr)
        registry_create(handle, &handle->registry);
    return handle->registry;
}

// ---- Look-ups -----------------------------------------------------------------------

int registration_get_by_name(SvRegistry* registry, const WCHAR* table, ZE_REGINFO* reg) {
    // The name is split into its parts, the registration found and the user's privileges added.
    // Unlike svRegisteredName this passes SV_REG_NOT_REGISTERED on to the caller as a failure.
    if (registry == nullptr || table == nullptr || reg == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    SvName name;
    int rc = svSplit(handle, table, &name);
    if (rc == 0)
        rc = svFind(registry, name, reg);
    if (rc != 0)
        return rc;
    return svFinishLookup(registry, reg, name.full);
}

int registration_get_by_id(SvRegistry* registry, LONG id, ZE_REGINFO* reg) {
    if (registry == nullptr || reg == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (id < 1)
        return SV_REG_INVALID_ID;
    int rc = svFindById(registry, id, reg);
    if (rc != 0)
        return rc;
    // The privileges are asked for by name, so the full name is made from the owner and table of
    // the record just found.
    WCHAR full[DB_NAME_OUT_UNITS];
    svFullName(registry->owner, *reg, full);
    return svFinishLookup(registry, reg, full);
}

// The restriction is lifted by the connection having an application id at all; which one it is
// plays no part here.
int operation_restricted(srvr_info* handle, const ZE_REGINFO* reg, LONG bit) {
    return (reg->flags & bit) != 0 && handle->applicationIdCount == 0 ? 1 : 0;
}

int S_check_history(srvr_info* handle, const WCHAR* table) {
    SvRegistry* registry = registry_of(handle);
    if (registry == nullptr || table == nullptr)
        return 0;
    // Only a registered history table is refused. A look-up that fails, or finds nothing, gives 0,
    // and the operation that follows makes its own look-up and reports what it meets.
    ZE_REGINFO reg;
    if (svRegisteredName(registry, table, &reg) != 1)
        return 0;
    return (reg.flags & SV_REG_HISTORY) != 0 ? SV_REG_HISTORY_TABLE : 0;
}

// ---- Table locks --------------------------------------------------------------------

namespace {

struct SvLockSeen {
    LONG zelId;
    LONG mode; // -1 none, 1 shared, 2 exclusive
};

int svLockSeen(DB_TableLockRecord* record, void* argument) {
    auto* seen = static_cast<SvLockSeen*>(argument);
    // Locks of other connections are passed over: only what this server process itself holds is to
    // be remembered.
    if (record->zel_id != seen->zelId)
        return 0;
    // The stronger mode wins whatever the order of the records: codes 1 then 2 and codes 2 then 1
    // both end with mode 2.
    if (record->code != 1)
        seen->mode = 2;
    else if (seen->mode != 2)
        seen->mode = 1;
    return 0;
}

} // namespace

int S_lock_table(srvr_info* handle, const ZE_REGINFO* reg, LONG* previous, LONG* locked) {
    *locked = 0;
    if (handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    // Checked before a lock is taken, so a refusal here leaves the locks as they were.
    int rc = stream_check_active_table(handle, reg->id);
    if (rc != 0)
        return rc;
    SvLockSeen seen{handle->serverId, -1};
    // The connection's own lock is looked up before the exclusive one is added; afterwards the
    // search would find the new lock and the earlier mode would be lost.
    SM_locks_find_on_table(handle->sharedState, reg->id, 0, &svLockSeen, &seen);
    rc = SM_table_lock_add(handle->sharedState, reg->id, 2);
    if (rc == SV_REG_LOCK_CONFLICT)
        rc = SV_REG_TABLE_LOCKED;
    if (rc != 0)
        return rc;
    svCommitLockRows(handle);
    *locked = 1;
    // *previous is written only when a lock was found. The caller must set it to -1 beforehand, or
    // S_unlock_table would put back a lock that never was.
    if (seen.mode != -1)
        *previous = seen.mode;
    return 0;
}

void S_unlock_table(srvr_info* handle, const ZE_REGINFO* reg, LONG previous) {
    if (handle->sharedState == nullptr)
        return;
    // The exclusive lock goes and the earlier mode comes back: with previous at 1 the connection
    // ends with its shared lock again, with -1 it ends with none.
    SM_table_lock_delete(handle->sharedState, reg->id);
    if (previous != -1)
        SM_table_lock_add(handle->sharedState, reg->id, previous);
    svCommitLockRows(handle);
}

// ---- Create, alter, delete, touch -----------------------------------------------------

int registration_create(SvRegistry* registry, const ZE_REGINFO* record) {
    // The request is checked in full before the transaction starts. Then a number is drawn, the
    // column and side tables are made, and the definition is stored last. The record passed in is
    // not changed: the work is done on a copy.
    if (registry == nullptr || record == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = svConn(registry);
    if (handle->readOnly)
        return handle->readOnlyStatus;

    // The names: the record's database and owner where the name has none.
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    int rc = DB_instance_get_current_user(conn, user);
    if (rc != 0)
        return rc;
    SvName name;
    rc = db_parse_table_name(conn, record->table, record->owner[0] != 0 ? record->owner : user,
                             name.database, name.owner, name.table);
    if (rc != 0)
        return rc;
    // The database comes from the name, then from the record, then from the connection. It has to
    // be filled before svFind, which looks the shared copy up by it.
    if (name.database[0] == 0) {
        if (record->database[0] != 0)
            svCopy(name.database, 32, record->database);
        else
            DB_database_get_current(conn, name.database);
    }
    DB_table_make_name(conn, name.owner, name.table, name.full);
    // A table can be registered by its owner alone; an administrator gets no exception here.
    if (!svSameName(handle, name.owner, user))
        return SV_REG_NOT_OWNER;

    ZE_REGINFO found;
    // Not being registered is the outcome wanted. Success means the table is taken, and another
    // code is a failure of the look-up itself.
    rc = svFind(registry, name, &found);
    if (rc == 0)
        return SV_REG_ALREADY_REGISTERED;
    if (rc != SV_REG_NOT_REGISTERED)
        return rc;

    const LONG flags = record->flags;
    // Comparing the two bits with base save alone catches base save without multiversion; both
    // together, or neither, pass.
    if ((flags & (SV_REG_BASE_SAVE | SV_REG_MULTIVERSION)) == SV_REG_BASE_SAVE)
        return SV_REG_NOT_MULTIVERSION;
    if ((flags & SV_REG_ARCHIVE) != 0)
        return SV_REG_ARCHIVING;
    // Versions and row locks need row ids that the engine gives out, so either of the two flags
    // without that one is refused.
    if ((flags & (SV_REG_MULTIVERSION | SV_REG_ROW_LOCKS)) != 0 &&
        (flags & SV_REG_ROWID_BY_ENGINE) == 0)
        return SV_REG_NO_ENGINE_ROWID;
    ZE_REGINFO reg = *record;
    std::memcpy(reg.tag, "ReG", 4);
    svCopy(reg.database, 32, name.database);
    svCopy(reg.owner, 32, name.owner);
    svCopy(reg.table, 160, name.table);
    // Row ids given out by the engine imply a row-id column, so the flag is set for a client that
    // left it out. Without the flag the column name is cleared, so that no stray name is stored.
    if ((flags & SV_REG_ROWID_BY_ENGINE) != 0)
        reg.flags |= SV_REG_HAS_ROWID;
    if ((reg.flags & SV_REG_HAS_ROWID) == 0)
        reg.rowid_column[0] = 0;
    reg.view_name[0] = 0;
    if (reg.config_keyword[0] == 0)
        svCopy(reg.config_keyword, 32, u"DEFAULTS");
    reg.registration_date = static_cast<LONG>(svNow(handle));
    if (reg.minimum_id < 1)
        reg.minimum_id = 1;
    reg.privileges = -1;
    // The id is 0 until a number is drawn; the client's value is not used.
    reg.id = 0;
    rc = DB_registration_verify_table(conn, &reg);
    if (rc != 0) {
        registrySvXerr(handle, rc);
        return rc;
    }

    DB_trans_updt_start(conn);
    // A negative result is a failure code and 0 means that no number was to be had. Both end the
    // transaction just started.
    LONG id = Tovren_Registry_Obtain_Number(handle);
    if (id < 0)
        return svEndChange(handle, id);
    if (id == 0)
        return svEndChange(handle, svCode(handle, SV_REG_NO_NUMBER));
    reg.id = id;
    // The entry is made while the number is the only thing to give back, so running out of memory
    // needs no further clean-up.
    if ((rc = S_entry_add(registry, id)) != 0) {
        Tovren_Registry_Release_Number(handle, id);
        return svEndChange(handle, rc);
    }
    LONG layer_id = 0;
    bool row_lock_table = false;
    bool versioned = false;
    // The row-id column comes before the versioning, which keys on it. Each later step runs only
    // while rc is still 0.
    if ((reg.flags & SV_REG_ROWID_BY_ENGINE) != 0) {
        rc = DB_registered_table_add_rowid_column(conn, &reg);
        if (rc != 0)
            registrySvXerr(handle, rc);
    }
    if (rc == 0 && (reg.flags & SV_REG_MULTIVERSION) != 0) {
        rc = DB_registered_table_multiversion(conn, &reg, 1);
        if (rc != 0)
            registrySvXerr(handle, rc);
        // versioned and row_lock_table record what was really made, so that the clean-up drops
        // these tables and no others.
        versioned = rc == 0;
    }
    if (rc == 0 && (reg.flags & SV_REG_ROW_LOCKS) != 0) {
        rc = svLockLayer(handle, reg, &layer_id);
        if (rc != 0)
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: encountered error %d while attempting to setup table %U "
                             "for ROW_LOCK.\n",
                             rc, name.full);
        if (rc == 0) {
            rc = DB_row_lock_table_create(conn, &reg);
            if (rc != 0)
                registrySvXerr(handle, rc);
            row_lock_table = rc == 0;
        }
    }
    if (rc == 0)
        rc = Tovren_Registry_Insert_Def(handle, &reg);
    // Tracks whether a definition row with this number remains. It decides below whether the
    // number and the tables may be taken back.
    bool stored = rc == 0;
    if (rc == 0) {
        rc = DB_registered_column_metadata_update(conn, &reg, nullptr);
        if (rc != 0) {
            registrySvXerr(handle, rc);
            // If the definition can't be deleted again it still names the number and the tables,
            // so stored stays true and the clean-up below is skipped. Releasing the number then
            // would let two registrations share it.
            if (Tovren_Registry_Delete_Def(handle, id) == 0)
                stored = false;
        }
    }
    if (rc != 0 && !stored) {
        Tovren_Registry_Release_Number(handle, id);
        if (row_lock_table)
            DB_row_lock_table_drop(conn, &reg);
        if (versioned) {
            // Dropping the tables may set an error of its own, so the one that caused the clean-up
            // is kept over it.
            ZE_ERRORW kept = handle->connectionError;
            DB_registered_table_multiversion(conn, &reg, 0);
            handle->connectionError = kept;
        }
        svFreeLayer(handle, layer_id);
        S_entry_remove(registry, id);
        return svEndChange(handle, rc);
    }
    rc = svEndChange(handle, rc);
    // Column rows are read by every connection: the stamp moves on.
    if (rc == 0 && handle->sharedState != nullptr) {
        SM_shared_registration_touch(handle->sharedState, 0);
        svCommitLockRows(handle);
    }
    return rc;
}

int registration_alter(SvRegistry* registry, const ZE_REGINFO* record) {
    if (registry == nullptr || record == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = svConn(registry);
    if (handle->readOnly)
        return handle->readOnlyStatus;
    ZE_REGINFO current;
    // This look-up also refuses a user without privileges on the table, before ownership comes
    // into play.
    int rc = registration_get_by_id(registry, record->id, &current);
    if (rc != 0)
        return rc;
    const bool owner = svIsOwner(handle, current);
    if (!owner && !svIsAdmin(handle))
        return SV_REG_NO_PERMISSIONS;
    const LONG was = current.flags;
    LONG want = record->flags;
    // An administrator who is not the owner may alter the registration but not switch off
    // multiversion or base save. Turning them on, or leaving them as they are, passes.
    if (!owner && (((was & SV_REG_MULTIVERSION) != 0 && (want & SV_REG_MULTIVERSION) == 0) ||
                   ((was & SV_REG_BASE_SAVE) != 0 && (want & SV_REG_BASE_SAVE) == 0)))
        return SV_REG_NOT_OWNER;
    // Tested only for a table that has no versions yet. One that is losing its versions has the
    // base save flag taken off further down instead of being refused.
    if ((was & SV_REG_MULTIVERSION) == 0 &&
        (want & (SV_REG_BASE_SAVE | SV_REG_MULTIVERSION)) == SV_REG_BASE_SAVE)
        return SV_REG_NOT_MULTIVERSION;
    if (operation_restricted(handle, &current, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    if ((want & SV_REG_ARCHIVE) != 0 && (was & SV_REG_ARCHIVE) == 0)
        return SV_REG_ARCHIVING;

    // The work record: the current registration with the wanted values.
    ZE_REGINFO work = current;
    // The layer flag follows the table and not the client: whatever the record says, the bit is
    // taken from the current registration. The other flags are the client's.
    want = (want & ~SV_REG_LAYER) | (was & SV_REG_LAYER);
    if ((want & SV_REG_ROWID_BY_ENGINE) != 0)
        want |= SV_REG_HAS_ROWID;
    work.flags = want;
    if ((want & SV_REG_HAS_ROWID) != 0)
        svCopy(work.rowid_column, 32, record->rowid_column);
    else
        work.rowid_column[0] = 0;
    svCopy(work.description, 64, record->description);
    work.minimum_id = record->minimum_id;
    // An empty keyword leaves the current one, whereas an empty description replaces the old text.
    if (record->config_keyword[0] != 0)
        svCopy(work.config_keyword, 32, record->config_keyword);
    // Where the database ignores case the column name is stored in upper case, as the engine's
    // other names are compared without regard to it.
    if (!DB_dbms_is_case_sensitive(conn)) {
        int length = 0;
        ZES_wtoupper(work.rowid_column, 32, &length);
    }
    const bool name_changed = ZES_wstrcasecmp(work.rowid_column, current.rowid_column) != 0;

    if ((want & (SV_REG_MULTIVERSION | SV_REG_ROW_LOCKS)) != 0 &&
        (want & SV_REG_ROWID_BY_ENGINE) == 0)
        return SV_REG_NO_ENGINE_ROWID;
    // The bits of was & want are those that stay set: while a table stays versioned its row-id
    // column can't be renamed, because its versions are keyed on it.
    if ((was & want & SV_REG_MULTIVERSION) != 0 && name_changed)
        return SV_REG_MULTIVERSION_UNSUPPORTED;
    if ((was & SV_REG_IS_VIEW) != 0 &&
        ((want & SV_REG_MULTIVERSION) != 0 || ((was ^ want) & SV_REG_ROWID_BY_ENGINE) != 0))
        return SV_REG_VIEW;
    if ((want & SV_REG_INTERIOR_EDITS) != 0 && (want & SV_REG_MULTIVERSION) == 0)
        return SV_REG_NOT_MULTIVERSION;
    // Row locks can't be switched on for a table that will have both a layer and versions. The
    // test needs both bits: one of them alone passes, and so do row locks that are already on.
    if ((want & SV_REG_ROW_LOCKS) != 0 && (was & SV_REG_ROW_LOCKS) == 0 &&
        (want & (SV_REG_LAYER | SV_REG_MULTIVERSION)) == (SV_REG_LAYER | SV_REG_MULTIVERSION))
        return SV_REG_BAD_LOCK_MODE;
    if ((want & SV_REG_INTERIOR_EDITS) != 0 && (was & SV_REG_INTERIOR_EDITS) == 0) {
        // Interior edits can only be switched on while the adds and deletes tables are empty. The
        // count is taken from the current registration, as nothing has been altered yet.
        int has_rows = 0;
        rc = DB_registered_table_has_delta_rows(conn, &current, &has_rows);
        if (rc != 0) {
            registrySvXerr(handle, rc);
            return rc;
        }
        if (has_rows != 0)
            return svCode(handle, SV_REG_DELTA_ROWS);
    }
    const bool versions_on = (want & SV_REG_MULTIVERSION) != 0 && (was & SV_REG_MULTIVERSION) == 0;
    const bool versions_off = (want & SV_REG_MULTIVERSION) == 0 && (was & SV_REG_MULTIVERSION) != 0;
    if (versions_off) {
        // A single-version table keeps neither base save nor a view.
        work.flags &= ~SV_REG_BASE_SAVE;
        work.view_name[0] = 0;
        // want is taken again from the reduced flags, so that the tests and steps below don't see
        // the base save bit any more.
        want = work.flags;
    }

    // The switches compare the old flags with the wanted ones, so a flag that stays the same
    // triggers no work. A renamed column counts as engine_on even when the engine already gave out
    // the ids, because the new column has to be made.
    const bool locks_on = (want & SV_REG_ROW_LOCKS) != 0 && (was & SV_REG_ROW_LOCKS) == 0;
    const bool locks_off = (want & SV_REG_ROW_LOCKS) == 0 && (was & SV_REG_ROW_LOCKS) != 0;
    const bool engine_on = (want & SV_REG_ROWID_BY_ENGINE) != 0 &&
                           ((was & SV_REG_ROWID_BY_ENGINE) == 0 || name_changed);
    const bool engine_off =
        (want & SV_REG_ROWID_BY_ENGINE) == 0 && (was & SV_REG_ROWID_BY_ENGINE) != 0;
    // A row-id column kept by the user must exist with a fitting type. It is looked at only when
    // it is new or renamed, and only these two codes end the change.
    if ((want & SV_REG_HAS_ROWID) != 0 && (want & SV_REG_ROWID_BY_ENGINE) == 0 &&
        (name_changed || (was & SV_REG_HAS_ROWID) == 0)) {
        rc = DB_registration_verify_table(conn, &work);
        if (rc == ZE_ATTR_NOEXIST || rc == ZE_INVALID_COLUMN_TYPE) {
            registrySvXerr(handle, rc);
            return rc;
        }
    }

    DB_trans_updt_start(conn);
    // These start out as "nothing taken". The common end below can therefore run after a failure
    // at any step and gives back just what was really obtained.
    LONG layer_id = 0;
    LONG previous = -1, locked = 0;
    bool made_lock_table = false;
    if (locks_on || locks_off || versions_on || versions_off) {
        // The row-lock and delta tables change under the exclusive table
        // lock.
        rc = S_lock_table(handle, &current, &previous, &locked);
        if (rc != 0)
            return svEndChange(handle, svCode(handle, rc));
    }
    if (locks_on)
        rc = svLockLayer(handle, work, &layer_id);
    // The engine's row ids keep their column unique (and the versioning
    // keys on it).
    if (rc == 0 && engine_on) {
        // The column is made before the versioning is turned on, since the adds table is built
        // around it.
        rc = DB_registered_table_add_rowid_column(conn, &work);
        if (rc != 0)
            registrySvXerr(handle, rc);
    }
    if (rc == 0 && versions_on) {
        rc = DB_registered_table_multiversion(conn, &work, 1);
        if (rc != 0)
            registrySvXerr(handle, rc);
    } else if (rc == 0 && versions_off) {
        // Works on the current registration: the work record has already lost its view name and
        // flags. A failed drop is only logged, and the table still becomes single-version.
        const int dropped = DB_registered_table_multiversion(conn, &current, 0);
        if (dropped != 0) {
            WCHAR full[DB_NAME_OUT_UNITS];
            svFullName(handle, current, full);
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: encountered error %d while attempting to drop adds and "
                             "deletes\ntables for table %U.\n",
                             dropped, full);
            const ZE_ERRORW x = DB_instance_get_xerr(conn);
            if (x.ext_error != 0)
                ZES_print_zelerr(&handle->errorLog, 0, "DBMS error code: %d\n%U\n%U\n", x.ext_error,
                                 x.err_msg1, x.err_msg2);
        }
    }
    // Making the lock table must succeed, as row locks can't work without it. Dropping it may fail
    // with a warning, since the registration no longer refers to it.
    if (rc == 0 && (locks_on || locks_off)) {
        if (locks_on) {
            rc = DB_row_lock_table_create(conn, &work);
            if (rc != 0)
                registrySvXerr(handle, rc);
            made_lock_table = rc == 0;
        } else if (const int dropped = DB_row_lock_table_drop(conn, &current); dropped != 0) {
            ZES_print_zelerr(&handle->errorLog, 0,
                             "Warning: encountered error %d while attempting to drop row lock "
                             "table.\n",
                             dropped);
        }
    }
    // Once the engine stops giving out ids, what the shared state keeps for this registration is
    // cleared.
    if (rc == 0 && engine_off && handle->sharedState != nullptr) {
        rc = SM_shared_registration_clear(handle->sharedState, current.id);
        if (rc != 0)
            registrySvXerr(handle, rc);
    }
    // Load mode on, or off when it was on.
    if (rc == 0 && ((want | was) & SV_REG_LOAD_MODE) != 0) {
        // Mode 1 turns load mode on and 2 turns it off. The call is made when the flag is wanted
        // or was set, and skipped when it is neither.
        rc = table_set_mode(handle, work, (want & SV_REG_LOAD_MODE) != 0 ? 1 : 2);
        if (rc != 0)
            registrySvXerr(handle, rc);
    }
    // The definition is written after the tables, so that it does not promise a table that could
    // not be made.
    if (rc == 0)
        rc = Tovren_Registry_Update_Def(handle, &work);
    if (rc != 0 && made_lock_table)
        DB_row_lock_table_drop(conn, &work);
    if (rc != 0 && versions_on) {
        // The adds and deletes tables made above go again.
        ZE_ERRORW kept = handle->connectionError;
        DB_registered_table_multiversion(conn, &work, 0);
        handle->connectionError = kept;
    }
    // Reached on success and on failure: the layer and table locks last only for the change
    // itself, and an earlier lock of this connection is put back.
    svFreeLayer(handle, layer_id);
    if (locked)
        S_unlock_table(handle, &current, previous);
    rc = svEndChange(handle, rc);
    if (rc != 0)
        return rc;
    if (SvRegistryEntry* e = S_entry_ref(registry, current.id))
        if ((want & SV_REG_ROWID_BY_ENGINE) != 0)
            e->rowidsInitialised = 1;
    WCHAR full[DB_NAME_OUT_UNITS];
    svFullName(handle, work, full);
    // The caches of the table's columns are brought up to date after the commit, when other
    // connections can read the new definition.
    rc = register_columns_updated(registry, full, nullptr);
    // The multiversion view reads the row-lock table when there is one: a
    // new or dropped one makes it again.
    if (rc == 0 && (want & SV_REG_MULTIVERSION) != 0 && work.view_name[0] != 0 &&
        (locks_on || locks_off)) {
        // A transaction of its own: the alteration is already committed, so a failure here is
        // returned but does not undo it.
        DB_trans_updt_start(conn);
        DB_registered_table_delete_imv_view(conn, &work);
        rc = DB_registered_table_create_imv_view(conn, &work);
        if (rc != 0)
            registrySvXerr(handle, rc);
        rc = svEndChange(handle, rc);
    }
    return rc;
}

int registration_delete(SvRegistry* registry, const WCHAR* table) {
    if (registry == nullptr || table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    SvName name;
    int rc = svSplit(handle, table, &name);
    if (rc != 0)
        return rc;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if ((rc = DB_instance_get_current_user(handle->dbConnection, user)) != 0)
        return rc;
    // The owner is compared by name before the registration is looked up, so another user learns
    // nothing about whether the table is registered.
    if (!svSameName(handle, name.owner, user))
        return SV_REG_NOT_OWNER;
    ZE_REGINFO reg;
    if ((rc = svFind(registry, name, &reg)) != 0)
        return rc;
    // What hangs on the registration has to be removed first; one of these flags is enough to
    // refuse.
    if ((reg.flags & (SV_REG_LAYER | SV_REG_MULTIVERSION | SV_REG_DEPENDENCY | SV_REG_ROW_LOCKS |
                      SV_REG_XML)) != 0)
        return SV_REG_DEPENDENTS;
    if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    DB_trans_updt_start(handle->dbConnection);
    // The shared state is cleared before the definition goes. The connection's entry is removed
    // only when both have worked, so after a failure the cache still matches the registration that
    // remains.
    if (handle->sharedState != nullptr)
        rc = SM_shared_registration_clear(handle->sharedState, reg.id);
    if (rc == 0)
        rc = Tovren_Registry_Delete_Def(handle, reg.id);
    else
        registrySvXerr(handle, rc);
    if (rc == 0)
        S_entry_remove(registry, reg.id);
    return svEndChange(handle, rc);
}

// The id is only checked for its range. The stamp that moves is the one of the whole registry, so
// the caches of other tables are read anew as well.
int registration_touch(SvRegistry* registry, LONG id) {
    if (registry == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (id <= 0)
        return SV_REG_INVALID_ID;
    srvr_info* handle = registry->owner;
    if (handle->sharedState == nullptr)
        return 0;
    int rc = SM_shared_registration_touch(handle->sharedState, 0);
    svCommitLockRows(handle);
    return rc;
}

int registration_make_single_version(SvRegistry* registry, const WCHAR* version,
                                     const ZE_REGINFO* record) {
    if (registry == nullptr || record == nullptr || version == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    if (handle->readOnly)
        return handle->readOnlyStatus;
    ZE_REGINFO current;
    int rc = registration_get_by_id(registry, record->id, &current);
    if (rc != 0)
        return rc;
    const bool owner = svIsOwner(handle, current);
    if (!owner && !svIsAdmin(handle))
        return SV_REG_NO_PERMISSIONS;
    // An administrator can't turn another user's table into a single-version one, the same rule as
    // in registration_alter.
    if (!owner && (current.flags & SV_REG_MULTIVERSION) != 0 &&
        (record->flags & SV_REG_MULTIVERSION) == 0)
        return SV_REG_NOT_OWNER;
    if (operation_restricted(handle, &current, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    if ((current.flags & SV_REG_MULTIVERSION) == 0)
        return svCode(handle, SV_REG_NOT_MULTIVERSION);
    // The version and its state with its lineage.
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    if ((rc = version_get(handle, version, &v)) != 0)
        return rc;
    ZE_STATEINFO state;
    std::memset(&state, 0, sizeof state);
    if ((rc = state_get(handle, v.state_id, 1, &state)) != 0)
        return rc;
    // Frees the texts on each way out. It points at state, which is declared before it and so
    // outlives it.
    struct Owned {
        ZE_STATEINFO* state;
        WCHAR* lineage = nullptr;
        _DB_ListSubquery q1{}, q3{};
        ~Owned() {
            std::free(state->lineage);
            std::free(lineage);
            std::free(q1.sql);
            std::free(q3.sql);
        }
    } owned{&state};
    // Both subqueries carry the same lineage, and both go into the one call below. The different
    // suffixes keep their bind names apart.
    owned.q1.bind_suffix = '1';
    owned.q1.use_binds = 1;
    owned.q3.bind_suffix = '3';
    owned.q3.use_binds = 1;
    // The texts are built before the table is locked, so a failure here has no lock to give back.
    if ((rc = state_lineage_subquery(handle, &state, &owned.q1)) != 0 ||
        (rc = state_lineage_subquery(handle, &state, &owned.q3)) != 0 ||
        (rc = state_lineage_string(handle, &state, current.id, &owned.lineage, 0,
                                   DB_LINEAGE_TEXT_ONLY)) != 0) {
        registrySvXerr(handle, rc);
        return rc;
    }
    // The table is held exclusively from now on: the alteration that turns
    // versioning off follows under the same lock.
    LONG previous = -1, locked = 0;
    if ((rc = S_lock_table(handle, &current, &previous, &locked)) != 0)
        return svCode(handle, rc);
    // What the version sees becomes the business table's rows.
    DB_trans_updt_start(svConn(registry));
    rc = DB_registered_table_save_to_base(svConn(registry), &current, state.state_id,
                                          state.lineage_name, &owned.q1, owned.lineage, &owned.q3);
    if (rc != 0) {
        registrySvXerr(handle, rc);
        WCHAR name[DB_NAME_OUT_UNITS] = {0};
        DB_table_make_name(svConn(registry), current.owner, current.table, name);
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Warning: encountered error %d while attempting to copying record(s) "
                         "from adds table to business table \nor deleting record(s) from table "
                         "%U.\n",
                         rc, name);
        if (handle->connectionError.ext_error != 0)
            ZES_print_zelerr(&handle->errorLog, 0, "DBMS error code: %d\n%U\n%U\n",
                             handle->connectionError.ext_error, handle->connectionError.err_msg1,
                             handle->connectionError.err_msg2);
    }
    return svtable::svEndTableChange(handle, rc);
}

int registration_reset_ids(SvRegistry* registry, const WCHAR* table) {
    if (registry == nullptr || table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    ZE_REGINFO reg;
    SvName name;
    int rc = svSplit(registry->owner, table, &name);
    if (rc == 0)
        rc = svFind(registry, name, &reg);
    // A table that is not registered has no ids to reset, which counts as done.
    if (rc == SV_REG_NOT_REGISTERED)
        return 0;
    if (rc != 0)
        return rc;
    srvr_info* handle = registry->owner;
    if (handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    rc = SM_reset_ids(handle->sharedState, name.full, &reg);
    if (rc == 0)
        if (SvRegistryEntry* e = S_entry_ref(registry, reg.id)) {
            // Ids drawn before the reset must not be used or handed back after it, so the held
            // ranges are forgotten as soon as the shared state has started over. After a failed
            // reset they are kept.
            svDropRanges(e);
            if ((reg.flags & SV_REG_ROWID_BY_ENGINE) != 0)
                e->rowidsInitialised = 0;
        }
    return rc;
}

// ---- Row-id ranges ----------------------------------------------------------------------

namespace {

enum : LONG { kInvalidRange = -398 }; // "The given range of ids is invalid"

// A block joins the held ones: it extends the range that ends at its
// start, or the one that starts at its end, or is linked in by descending
// first id.
int S_add_rowid_range(SvRegistryEntry* e, uint32_t first, int32_t count) {
    // The list descends by first id. The walk stops at the first range that does not start above
    // the block; above is the last one passed, or null at the head.
    SvRowidRange** at = &e->ranges;
    SvRowidRange* above = nullptr;
    while (*at != nullptr && (*at)->first > first) {
        above = *at;
        at = &(*at)->next;
    }
    SvRowidRange* below = *at;
    // The sums are made in 64 bits, as an end just past the highest 32-bit id would otherwise wrap
    // round to a small number and match the wrong range.
    if (below != nullptr && static_cast<uint64_t>(below->first) + below->count == first) {
        below->count += count;
        // The grown range may now reach the one above it.
        if (above != nullptr &&
            static_cast<uint64_t>(below->first) + below->count == above->first) {
            // With 100 to 149 and 10 to 29 held, the block 30 to 99 first grows the lower range to
            // 10 to 99. That touches 100, so the upper record becomes 10 with a count of 140 and
            // the lower one is freed.
            above->first = below->first;
            above->count += below->count;
            above->next = below->next;
            std::free(below);
        }
        return 0;
    }
    if (above != nullptr && static_cast<uint64_t>(first) + count == above->first) {
        // Lowering the first id keeps the descending order, since the range below starts no higher
        // than the block.
        above->first = first;
        above->count += count;
        return 0;
    }
    auto* r = static_cast<SvRowidRange*>(std::malloc(sizeof(SvRowidRange)));
    if (r == nullptr)
        return ZE_OUT_OF_SVMEM;
    r->first = first;
    r->count = count;
    r->next = below;
    *at = r;
    return 0;
}

// A block leaves the held ones: the range that holds all of it is removed,
// moved up, shortened or split; -398 when no range holds it.
int S_delete_rowid_range(SvRegistryEntry* e, uint32_t first, int32_t count) {
    // Taken from a range of 100 to 149: removing 100 to 109 leaves 110 to 149, removing 140 to 149
    // leaves 100 to 139, and removing 120 to 129 leaves 130 to 149 followed by 100 to 119.
    const uint64_t end = static_cast<uint64_t>(first) + static_cast<uint64_t>(count);
    for (SvRowidRange** at = &e->ranges; *at != nullptr; at = &(*at)->next) {
        SvRowidRange* r = *at;
        const uint64_t rend = static_cast<uint64_t>(r->first) + static_cast<uint64_t>(r->count);
        // The block has to lie within one range as a whole. Touching ranges are joined when they
        // are added, so a held block is not spread over two of them.
        if (r->first > first || rend < end)
            continue;
        if (r->first == first && rend == end) {
            *at = r->next;
            std::free(r);
        } else if (r->first == first) {
            r->first = static_cast<uint32_t>(end);
            r->count -= count;
        } else if (rend == end) {
            r->count -= count;
        } else {
            // The upper part stays first in the list (descending order).
            auto* low = static_cast<SvRowidRange*>(std::malloc(sizeof(SvRowidRange)));
            // Tested before the range is changed, so without memory the list is still as it was.
            if (low == nullptr)
                return ZE_OUT_OF_SVMEM;
            low->first = r->first;
            low->count = static_cast<int32_t>(first - r->first);
            low->next = r->next;
            r->first = static_cast<uint32_t>(end);
            r->count = static_cast<int32_t>(rend - end);
            r->next = low;
        }
        return 0;
    }
    return kInvalidRange;
}

} // namespace

int registration_get_rowid_range(SvRegistry* registry, LONG id, LONG wanted, ULONG* first,
                                 LONG* count) {
    if (registry == nullptr || first == nullptr || count == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *first = 0;
    *count = 0;
    if (id <= 0)
        return SV_REG_INVALID_ID;
    srvr_info* handle = registry->owner;
    if (handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    uint32_t f = 0;
    int32_t n = 0;
    // The block is drawn from the shared state first and then noted in the entry. The out values
    // are set at the very end, so a caller sees 0 and 0 after a failure.
    int rc = SM_registration_get_rowid_range(handle->sharedState, id, wanted, 0, 0, &f, &n);
    if (rc != 0)
        return rc;
    SvRegistryEntry* e = svEntry(registry, id);
    if (e == nullptr) {
        // A block that can't be noted goes back at once; kept, its ids would be lost to everyone,
        // because this connection could not return them later.
        SM_registration_return_rowid_range(handle->sharedState, id, f, n);
        return ZE_OUT_OF_SVMEM;
    }
    e->rowidsInitialised = 1;
    // An empty block is not noted, as a range of no ids would only disturb the joining.
    if (n > 0 && (rc = S_add_rowid_range(e, f, n)) != 0) {
        SM_registration_return_rowid_range(handle->sharedState, id, f, n);
        return rc;
    }
    *first = f;
    *count = n;
    return 0;
}

int registration_return_rowid_range(SvRegistry* registry, LONG id, LONG count, ULONG first) {
    if (registry == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    if (id <= 0)
        return SV_REG_INVALID_ID;
    srvr_info* handle = registry->owner;
    if (handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    if (count < 0)
        return kInvalidRange;
    if (count == 0)
        return 0;
    // Only ids this connection holds go back: a block it never drew would
    // be handed out twice.
    SvRegistryEntry* e = S_entry_ref(registry, id);
    if (e == nullptr)
        return kInvalidRange;
    // The block leaves the local list before it is handed back, so the two never both offer it. If
    // the shared state refuses it, it is put back into the list and still belongs to this
    // connection.
    int rc = S_delete_rowid_range(e, first, count);
    if (rc != 0)
        return rc;
    rc = SM_registration_return_rowid_range(handle->sharedState, id, first, count);
    if (rc != 0)
        S_add_rowid_range(e, first, count);
    return rc;
}

// ---- The registration list --------------------------------------------------------------

int registration_get_masked_list(SvRegistry* registry, LONG mask, LONG all_bits, LONG filter,
                                 ZE_REGINFO** list, LONG* count) {
    if (registry == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *list = nullptr;
    *count = 0;
    srvr_info* handle = registry->owner;
    _DB_ConnectionRecord* conn = svConn(registry);
    if (handle->sharedState == nullptr)
        return ZE_INVALID_POINTER;
    const bool admin = svIsAdmin(handle);
    ZE_REGINFO* regs = nullptr;
    int32_t n = 0;
    int rc =
        SM_registration_get_masked_list(handle->sharedState, mask, all_bits ? 1 : 0, &regs, &n);
    if (rc != 0)
        return rc;
    if (n <= 0 || regs == nullptr) {
        if (regs != nullptr)
            ZES_buffer_free(regs, sizeof *regs);
        return 0;
    }
    // One record more than n: the list is expected to have room for a terminator after its last
    // record.
    const size_t block = (static_cast<size_t>(n) + 1) * sizeof(ZE_REGINFO);
    auto freeList = [&] { ZES_buffer_free(regs, block); };
    // The terminator after the last record: the block's size.
    auto terminate = [&](int32_t at) {
        std::memset(&regs[at], 0, sizeof regs[at]);
        // registration_free_list is given only the count, so the size it needs for freeing travels
        // in the terminator. It stays the size of the whole block even when the list is cut down
        // below.
        regs[at].minimum_id = static_cast<LONG>(block);
        regs[at].privileges = 2;
    };
    terminate(n);
    // Without the filter the records are returned with the privileges as the database gives them,
    // and the entries' caches are neither read nor filled.
    if (!filter) {
        for (int32_t i = 0; i < n; ++i)
            regs[i].privileges = -1;
        rc = DB_registration_list_get_permissions(conn, regs, n);
        if (rc != 0) {
            registrySvXerr(handle, rc);
            freeList();
            return rc;
        }
        *list = regs;
        *count = n;
        return 0;
    }
    const int32_t stamp = svStamp(handle);
    for (int32_t i = 0; i < n; ++i) {
        SvRegistryEntry* e = svEntry(registry, regs[i].id);
        if (e == nullptr) {
            freeList();
            return ZE_OUT_OF_SVMEM;
        }
        const bool holds = svCacheHolds(e, stamp);
        if (holds && (e->cacheFlags & SV_CACHE_PRIVILEGES) != 0) {
            regs[i].privileges = e->privileges;
        } else {
            // -1 in both the record and the entry marks a table whose privileges are still to be
            // fetched. The pass after the query knows by the entry's -1 which answers to take into
            // the cache.
            regs[i].privileges = -1;
            e->privileges = -1;
        }
        if (!holds)
            svDropColumns(e);
    }
    rc = DB_registration_list_get_permissions(conn, regs, n);
    if (rc != 0) {
        registrySvXerr(handle, rc);
        freeList();
        return rc;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        SvRegistryEntry* e = S_entry_ref(registry, regs[i].id);
        if (e != nullptr && e->privileges == -1) {
            // Still -1 after the query means that no answer came. The entry gets 0 but loses its
            // flag, so the next look-up asks the database again instead of trusting that 0.
            if (regs[i].privileges == -1) {
                e->privileges = 0;
                e->cacheFlags &= ~SV_CACHE_PRIVILEGES;
            } else {
                e->stamp = stamp;
                e->privileges = regs[i].privileges;
                e->cacheFlags |= SV_CACHE_PRIVILEGES;
            }
        }
        if (regs[i].privileges == -1)
            regs[i].privileges = 0;
        // Kept records move down over dropped ones in their order: privileges 3, 0, 5 leave the
        // first and third record at places 0 and 1, and the terminator goes to 2. An administrator
        // keeps the middle one too.
        if (regs[i].privileges != 0 || admin) {
            if (kept != i)
                regs[kept] = regs[i];
            ++kept;
        }
    }
    // With nothing left the block is freed here and the caller gets a null list and 0, for which
    // registration_free_list does nothing.
    if (kept == 0) {
        freeList();
        return 0;
    }
    terminate(kept);
    *list = regs;
    *count = kept;
    return 0;
}

// count must be the one returned with the list: it is the index of the terminator that holds the
// block's size.
void registration_free_list(LONG count, ZE_REGINFO* list) {
    if (count <= 0 || list == nullptr)
        return;
    ZES_buffer_free(list, static_cast<size_t>(list[count].minimum_id));
}

// ---- Registrations following the tables ---------------------------------------------

int register_layer_verify(SvRegistry* registry, const _ZE_LayerRecord* layer, LONG* multiversion) {
    if (registry == nullptr || layer == nullptr || multiversion == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    constexpr int kSpatialColumnIsRowid = -129;
    *multiversion = 0;
    srvr_info* handle = registry->owner;
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    DB_table_make_name(svConn(registry), layer->owner, layer->table, name);
    ZE_REGINFO reg;
    // An unregistered table can take a layer and has no versions, hence 0 with *multiversion still
    // 0.
    const int found = svRegisteredName(registry, name, &reg);
    if (found != 1)
        return found < 0 ? found : 0;
    if (operation_restricted(handle, &reg, SV_REG_SCHEMA_RESTRICTED))
        return SV_OPERATION_RESTRICTED;
    // The row-id column can't serve as the spatial column as well.
    if ((reg.flags & SV_REG_HAS_ROWID) != 0 && reg.rowid_column[0] != 0 &&
        svSameName(handle, reg.rowid_column, layer->spatial_column))
        return kSpatialColumnIsRowid;
    *multiversion = (reg.flags & SV_REG_MULTIVERSION) != 0 ? 1 : 0;
    return 0;
}

int register_table_creation(SvRegistry* registry, const WCHAR* table, const WCHAR* keyword) {
    if (registry == nullptr || table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    SvName name;
    int rc = svSplit(handle, table, &name);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    // The plain registration of a new table has no flags set. Nothing is committed or rolled back
    // here: that is left to the caller that creates the table.
    svNewRegistration(handle, name, keyword, &reg);
    LONG id = Tovren_Registry_Obtain_Number(handle);
    if (id < 0)
        return static_cast<int>(id);
    if (id == 0)
        return SV_REG_NO_NUMBER;
    reg.id = id;
    rc = Tovren_Registry_Insert_Def(handle, &reg);
    if (rc == 0 && S_entry_ref(registry, id) == nullptr)
        rc = S_entry_add(registry, id);
    // Without a stored definition and an entry the number has no use, so it is released for the
    // next table.
    if (rc != 0)
        Tovren_Registry_Release_Number(handle, id);
    return rc;
}

int register_table_deletion(SvRegistry* registry, const WCHAR* table) {
    if (registry == nullptr || table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    ZE_REGINFO reg;
    int rc = svRegisteredName(registry, table, &reg);
    // An unregistered table has nothing to clean up and gives 0; a negative code is passed on.
    if (rc <= 0)
        return rc;
    if (handle->sharedState != nullptr &&
        (rc = SM_shared_registration_clear(handle->sharedState, reg.id)) != 0)
        return rc;
    // The XML columns' documents, index tables and definitions go first:
    // their rows name the registration.
    if ((rc = xml_columns_delete(handle, true, &reg)) != 0)
        return rc;
    if ((rc = Tovren_Registry_Delete_Def(handle, reg.id)) != 0)
        return rc;
    // From here on the definition is gone, so a failure no longer stops the rest. first keeps the
    // earliest one, and the later steps still run.
    int first = Tovren_Registry_Release_Number(handle, reg.id);
    // The adds and deletes tables (and the multiversion view) go: the
    // number may be given out again. A table or view the database lost
    // already is no failure.
    if ((reg.flags & SV_REG_MULTIVERSION) != 0) {
        int r = DB_registered_table_multiversion(handle->dbConnection, &reg, 0);
        if (r != 0 && r != SV_REG_DBMS_TABLE_NOT_FOUND && first == 0)
            first = r;
    }
    if ((reg.flags & SV_REG_ROW_LOCKS) != 0) {
        int r = DB_row_lock_table_drop(handle->dbConnection, &reg);
        if (r != 0 && r != SV_REG_DBMS_TABLE_NOT_FOUND && first == 0)
            first = r;
    }
    // The entry goes even when a drop failed: the number may be given to another table, which must
    // not find these cached privileges.
    S_entry_remove(registry, reg.id);
    return first;
}

int register_table_truncation(SvRegistry* registry, const WCHAR* table) {
    if (registry == nullptr || table == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    srvr_info* handle = registry->owner;
    ZE_REGINFO reg;
    int rc = svRegisteredName(registry, table, &reg);
    if (rc <= 0)
        return rc;
    // The look-up left 1 for "registered", which must not be returned as the result, nor keep the
    // steps below from running.
    rc = 0;
    // The versions of rows that are gone go with them.
    if ((reg.flags & (SV_REG_MULTIVERSION | SV_REG_ARCHIVE)) != 0) {
        rc = DB_registered_table_truncate(handle->dbConnection, &reg);
        if (rc != 0)
            registrySvXerr(handle, rc);
    }
    // Row locks of rows that are gone go with them.
    if (rc == 0 && (reg.flags & SV_REG_ROW_LOCKS) != 0) {
        rc = DB_row_lock_table_truncate(handle->dbConnection, &reg);
        if (rc != 0)
            registrySvXerr(handle, rc);
    }
    // So do the documents of its XML columns.
    if (rc == 0)
        rc = xml_columns_delete(handle, false, &reg);
    return rc;
}

int register_imv_view_creation(SvRegistry* registry, const ZE_REGINFO* registration) {
    if (registry == nullptr || registration == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    return Tovren_Registry_Update_Def(registry->owner, registration);
}

// ---- Handlers -----------------------------------------------------------------------

namespace {

// A registration record from the client: 0, or the status answered.
int svReadRegistration(srvr_info* handle, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    if (CH_read_registration(handle->channel, reg) != 0) {
        // The failure is already answered here. The handlers return without a second clntret,
        // which would put the conversation with the client out of step.
        clntret(handle->channel, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    // Texts from the wire end inside their fields.
    reg->database[31] = reg->owner[31] = reg->rowid_column[31] = 0;
    reg->table[159] = reg->description[63] = reg->config_keyword[31] = reg->view_name[159] = 0;
    return 0;
}

// The table a record names: "owner.table" when it carries an owner.
void svRecordTable(const ZE_REGINFO& reg, WCHAR* out, int units) {
    // Owner "GIS" and table "ROADS" give "GIS.ROADS". A table name that already has a dot is used
    // as it stands, without a second owner in front.
    if (reg.owner[0] != 0 && ZES_wstrchr(reg.table, u'.') == nullptr) {
        ZES_wstrncpy(out, reg.owner, units - 1);
        out[units - 1] = 0;
        int n = ZES_wstrlen(out);
        // Room for the dot and the terminator is checked first. With an owner that fills the
        // buffer the name ends there, cut but terminated.
        if (n + 1 < units) {
            out[n] = u'.';
            ZES_wstrncpy(out + n + 1, reg.table, units - n - 2);
        }
        out[units - 1] = 0;
        return;
    }
    ZES_wstrncpy(out, reg.table, units - 1);
    out[units - 1] = 0;
}

// Answers a status and, on 0, one registration.
int svAnswerRegistration(srvr_info* handle, int rc, const ZE_REGINFO& reg) {
    // Ends the reads of the look-up before the answer goes out, so that no transaction stays open
    // while the client is being served.
    DB_trans_def_commit(handle->dbConnection);
    // The record follows only a status of 0; a client that gets a failure code has nothing more to
    // read.
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_registration(handle->channel, &reg) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

} // namespace

int SV_registration_alter(srvr_info* handle) {
    ZE_REGINFO reg;
    if (svReadRegistration(handle, &reg) != 0)
        return ZE_NET_FAILURE;
    // The checks run in turn while rc is 0, so the status answered is that of the first one that
    // failed, and the registration is altered only after all have passed.
    int rc = DB_check_identifier(handle->dbConnection, reg.rowid_column);
    WCHAR table[DB_NAME_OUT_UNITS];
    svRecordTable(reg, table, DB_NAME_OUT_UNITS);
    if (rc == 0)
        rc = S_check_history(handle, table);
    if (rc == 0)
        rc = registration_alter(registry_of(handle), &reg);
    return clntret(handle->channel, rc);
}

int SV_registration_create(srvr_info* handle) {
    ZE_REGINFO reg;
    if (svReadRegistration(handle, &reg) != 0)
        return ZE_NET_FAILURE;
    int rc = DB_check_identifier(handle->dbConnection, reg.rowid_column);
    if (rc == 0)
        rc = db_table_check_name(handle->dbConnection, reg.table);
    // An empty owner stands for the connected user. One that starts with a quotation mark is not
    // put through the plain identifier check.
    if (rc == 0 && reg.owner[0] != 0 && reg.owner[0] != u'"')
        rc = DB_check_identifier(handle->dbConnection, reg.owner);
    if (rc == 0)
        rc = registration_create(registry_of(handle), &reg);
    return clntret(handle->channel, rc);
}

int SV_registration_delete(srvr_info* handle) {
    WCHAR table[ZE_MAX_TABLE_NAME_LEN];
    if (CH_read_string(handle->channel, table, ZE_MAX_TABLE_NAME_LEN) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    int rc = S_check_history(handle, table);
    if (rc == 0)
        rc = registration_delete(registry_of(handle), table);
    return clntret(handle->channel, rc);
}

int SV_registration_get_by_id(srvr_info* handle) {
    LONG id = 0;
    if (CH_read_long(handle->channel, &id) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    ZE_REGINFO reg;
    // Zeroed because a look-up that fails early leaves the record unwritten.
    std::memset(&reg, 0, sizeof reg);
    int rc = registration_get_by_id(registry_of(handle), id, &reg);
    return svAnswerRegistration(handle, rc, reg);
}

int SV_registration_get_by_name(srvr_info* handle) {
    WCHAR table[ZE_MAX_TABLE_NAME_LEN];
    if (CH_read_string(handle->channel, table, ZE_MAX_TABLE_NAME_LEN) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    int rc = registration_get_by_name(registry_of(handle), table, &reg);
    return svAnswerRegistration(handle, rc, reg);
}

int SV_registration_get_list(srvr_info* handle) {
    // The mask names the kinds to leave out: hidden registrations for all clients, and for older
    // ones also the kinds that svFinishLookup denies them.
    const LONG mask = !client_release_above(handle, SV_CLIENT_REGISTRY_FORMS)
                          ? SV_REG_HIDDEN | SV_REG_OLD_CLIENT_HIDDEN
                          : SV_REG_HIDDEN;
    ZE_REGINFO* list = nullptr;
    LONG count = 0;
    int rc = registration_get_masked_list(registry_of(handle), mask, 0, 1, &list, &count);
    DB_trans_def_commit(handle->dbConnection);
    // Frees the list on each return below, whether the answer went through or the channel failed.
    struct Free {
        LONG n;
        ZE_REGINFO* l;
        ~Free() { registration_free_list(n, l); }
    } free_list{count, list};
    if (clntret(handle->channel, rc) != 0 || rc != 0)
        return rc;
    // The count, then (when there are any) the list, which carries the
    // count again: the client sizes its block from the first.
    if (CH_write_long(handle->channel, count) != 0)
        return ZE_NET_FAILURE;
    if (count <= 0)
        return 0;
    return CH_write_registration_list(handle->channel, list, count) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_registration_alter_make_single_version(srvr_info* handle) {
    WCHAR version[ZE_MAX_TABLE_NAME_LEN];
    // The version name comes before the registration on the wire, so it has to be read first.
    if (CH_read_string(handle->channel, version, ZE_MAX_TABLE_NAME_LEN) != 0)
        return clntret(handle->channel, ZE_NET_FAILURE);
    ZE_REGINFO reg;
    if (svReadRegistration(handle, &reg) != 0)
        return ZE_NET_FAILURE;
    int rc = DB_check_identifier(handle->dbConnection, reg.rowid_column);
    if (rc == 0)
        rc = registration_make_single_version(registry_of(handle), version, &reg);
    return clntret(handle->channel, rc);
}
