// Version reads of a connection. See svr_version.h.
#include "svr_version.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "svr_funcs.h"
#include "svr_state.h"
#include "svr_table_change.h"
#include "svr_tovren.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kVersionPublic = 0x1,
    kVersionProtected = 0x2,
    kVersionNameUnits = 64,
    kVersionOwnerUnits = 32,
    // Room for a full name: 64 + 32 + 4 = 100 units. The longest owner (32), the dot, the longest
    // name (63) and the terminator take 97 of them.
    kFullNameUnits = kVersionNameUnits + kVersionOwnerUnits + 4,
    // The scan's answer when no row is left. version_get_list takes it as the normal end and any
    // other non-zero code as a failure.
    kVersionScanEnd = -4,
};

// The database layer's failure into the connection's error record.
int svVersionXerr(srvr_info* handle, int rc) {
    // Returns rc unchanged, so that a caller can record the error and leave in one statement.
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    // The client reads the code from this record, so rc fills it in when the layer left it at 0. A
    // code already there stays.
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return rc;
}

// A read version the user may not see is not there.
int svReadable(srvr_info* handle, const ZE_VERSIONINFO* version) {
    return version_user_has_access(handle, version, 2) ? 0 : static_cast<int>(SV_VERSION_NOT_FOUND);
}

} // namespace

// Answers 1 or 0. The owner and the administrator pass for any kind. For other users kind 1 (move
// the version) needs a public version, kind 2 (read it) a public or protected one, and any other
// kind, such as the 0 of svOwnVersion, is refused. A protected version (access 0x2) thus gives 0x2
// & 0x3 = 2, readable, but 0x2 & 0x1 = 0, not movable.
int version_user_has_access(srvr_info* handle, const ZE_VERSIONINFO* version, LONG kind) {
    if (handle == nullptr || version == nullptr)
        return 0;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    // When the user cannot be read, owner and administrator rights are not granted and the access
    // bits alone decide. The administrator test compares with 1, so an error code does not count
    // as a yes.
    if (DB_instance_get_current_user(handle->dbConnection, user) == 0 &&
        (ZES_wstrcmp(user, version->owner) == 0 ||
         DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1))
        return 1;
    switch (kind) {
    case 1:
        return (version->access & kVersionPublic) != 0 ? 1 : 0;
    case 2:
        return (version->access & (kVersionPublic | kVersionProtected)) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

// The name is split into owner and name by the database layer, the row fetched, then the access
// checked. The record is filled before that check, so a caller may use it only when the result is
// 0.
int version_get(srvr_info* handle, const WCHAR* full_name, ZE_VERSIONINFO* version) {
    if (handle == nullptr || full_name == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[kFullNameUnits] = {0};
    int rc = DB_version_parse_name(handle->dbConnection, full_name, owner, name);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    std::memset(version, 0, sizeof *version);
    rc = DB_version_get_by_name(handle->dbConnection, owner, name, version);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    return svReadable(handle, version);
}

// Applies the same read check as version_get: an id that exists but is closed to the user gives
// the not-found code.
int version_get_by_id(srvr_info* handle, LONG id, ZE_VERSIONINFO* version) {
    if (handle == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(version, 0, sizeof *version);
    int rc = DB_version_get_by_id(handle->dbConnection, id, version);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    return svReadable(handle, version);
}

// On 0 the list is either null with count 0 or a block the caller gives back with
// version_free_list. On a failure both outputs stay null and 0, as they are set only at the end.
int version_get_list(srvr_info* handle, const WCHAR* where, ZE_VERSIONINFO** list, LONG* count) {
    if (handle == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    // An empty clause and a null one both mean no filter, so the scan gets null for either.
    const WCHAR* clause = where != nullptr && where[0] != 0 ? where : nullptr;
    std::vector<ZE_VERSIONINFO> found;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    // The scan's second argument is its step: 1 opens it and reads the first row, 2 reads the
    // next, 3 closes it early. The same clause goes with each step.
    int rc = DB_version_scan(handle->dbConnection, 1, clause, &v);
    while (rc == 0) {
        // Versions closed to the user are dropped without a word, so the count covers the readable
        // ones and can be lower than the rows the clause selects.
        if (version_user_has_access(handle, &v, 2))
            found.push_back(v);
        // The record is reused for each row, so it is cleared to keep values of the row before
        // from showing through.
        std::memset(&v, 0, sizeof v);
        rc = DB_version_scan(handle->dbConnection, 2, clause, &v);
    }
    if (rc != kVersionScanEnd) {
        ZE_ERRORW kept{};
        svVersionXerr(handle, rc);
        // The error is put aside before the closing call and put back after it, so that the client
        // sees why the scan failed and not the outcome of closing it.
        kept = handle->connectionError;
        DB_version_scan(handle->dbConnection, 3, clause, &v);
        handle->connectionError = kept;
        return rc;
    }
    if (found.empty())
        return 0;
    // The rows leave the vector for a malloc block because the caller's release,
    // version_free_list, uses free. The byte copy needs ZE_VERSIONINFO to stay a plain record
    // without owning members.
    auto* out = static_cast<ZE_VERSIONINFO*>(std::malloc(found.size() * sizeof(ZE_VERSIONINFO)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out, found.data(), found.size() * sizeof(ZE_VERSIONINFO));
    *list = out;
    *count = static_cast<LONG>(found.size());
    return 0;
}

void version_free_list(LONG count, ZE_VERSIONINFO* list) {
    (void)count;
    // The count is not needed to free the block. A null list is fine, so callers may free after an
    // empty or failed read.
    std::free(list);
}

// ---- Definition changes ---------------------------------------------------------------

namespace {

enum : LONG {
    kVersionLockConflict = -49,
    kNextVersionId = 18, // the shared state's VERSION_ID_GENERATOR
    kStateAutoShared = 4,
    kVersionAutoLock = 2,
    kVersionObject = 1,
    kVersionApplication = 999,
};

// The automatic shared lock of a state an operation reads, given back on
// every way out.
struct SvStateLock {
    // An object serves one take: a second would overwrite the state id, and the first lock would
    // not be given back.
    srvr_info* handle;
    int64_t state = 0;
    bool held = false;
    int take(int64_t id) {
        // Without shared memory there is no lock table. The take succeeds and held stays false, so
        // the destructor does nothing.
        if (handle->sharedState == nullptr)
            return 0;
        const int rc = SM_state_lock_add(handle->sharedState, id, kStateAutoShared);
        // A conflict, -49, becomes the code that tells the client the state is locked. Other
        // failures pass as they are.
        if (rc != 0)
            return rc == kVersionLockConflict ? static_cast<int>(SV_VERSION_STATE_LOCKED) : rc;
        state = id;
        held = true;
        return 0;
    }
    ~SvStateLock() {
        if (held)
            SM_state_lock_delete(handle->sharedState, state, 1);
    }
};

// The key names a lock by process, version, object type and application. The client's locks and
// the automatic ones share it, and the mode or the delete flag tells them apart. It is cleared
// first so that fields not set here are 0.
DB_ObjectLockRecord svVersionKey(srvr_info* handle, LONG version_id) {
    DB_ObjectLockRecord key;
    std::memset(&key, 0, sizeof key);
    key.zel_id = handle->processInfo != nullptr ? handle->processInfo->zel_id : 0;
    key.object_id = version_id;
    key.object_type = kVersionObject;
    key.application_id = kVersionApplication;
    return key;
}

// The automatic version lock of a definition change, given back on every
// way out (with the client's own lock too when release_client is set).
struct SvVersionLock {
    // The id is kept from take, so the destructor builds the same key again for the release. A
    // failed take leaves held false and releases nothing.
    srvr_info* handle;
    LONG id = 0;
    bool held = false;
    bool release_client = false;
    int take(LONG version_id) {
        if (handle->sharedState == nullptr)
            return 0;
        const DB_ObjectLockRecord key = svVersionKey(handle, version_id);
        const int rc = SM_object_lock_add(handle->sharedState, &key, kVersionAutoLock);
        if (rc != 0)
            return rc;
        id = version_id;
        held = true;
        return 0;
    }
    ~SvVersionLock() {
        if (!held)
            return;
        const DB_ObjectLockRecord key = svVersionKey(handle, id);
        // The last argument picks the lock to delete: 1 for the automatic one that take added, 0
        // for the client's own, as in svChangeVersionLock.
        SM_object_lock_delete(handle->sharedState, &key, 1);
        if (release_client)
            SM_object_lock_delete(handle->sharedState, &key, 0);
    }
};

// The definition changes call this before they take a lock or start a transaction, so a refusal
// has nothing to undo.
int versionSvRefuseReadOnly(srvr_info* handle) {
    return handle->readOnly ? static_cast<int>(handle->readOnlyStatus) : 0;
}

// The state exists: 0, or the read's failure.
int svStateExists(srvr_info* handle, int64_t id) {
    // Only the result of the read matters here; the record is dropped.
    ZE_STATEINFO state;
    std::memset(&state, 0, sizeof state);
    const int rc = DB_state_get_by_id(handle->dbConnection, id, 0, &state);
    return rc != 0 ? svVersionXerr(handle, rc) : 0;
}

// The DEFAULT version of the instance administrator publishes its state.
int svSaveDefaultStateId(srvr_info* handle, const ZE_VERSIONINFO& version) {
    // Callers may pass any version after a change: for one that is not named DEFAULT, or not the
    // administrator's, this does nothing and returns 0. The same holds without shared memory or
    // when the administrator's name cannot be read.
    WCHAR admin[DB_NAME_UNITS + 3] = {0};
    if (handle->sharedState == nullptr || ZES_wstrcmp(version.name, u"DEFAULT") != 0 ||
        DB_instance_get_admin_user(handle->dbConnection, admin) != 0 ||
        ZES_wstrcmp(version.owner, admin) != 0)
        return 0;
    // Shared memory takes the 64-bit id as two halves, low first. State 4294967301 (2^32 + 5) goes
    // in as 5 and 1. The unsigned copy keeps the shift free of the sign.
    const uint64_t u = static_cast<uint64_t>(version.state_id);
    return SM_default_state_id_set(handle->sharedState, static_cast<uint32_t>(u),
                                   static_cast<int32_t>(u >> 32));
}

// The stored version of a full name for a change by its owner or the
// administrator (kind 0): 0 with the record, the read's failure, or -25.
int svOwnVersion(srvr_info* handle, const WCHAR* full_name, ZE_VERSIONINFO* version) {
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[kFullNameUnits] = {0};
    int rc = DB_version_parse_name(handle->dbConnection, full_name, owner, name);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    std::memset(version, 0, sizeof *version);
    rc = DB_version_get_by_name(handle->dbConnection, owner, name, version);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    // A missing version has already returned the layer's own code above, so -25 means that the
    // version exists and belongs to another user.
    return version_user_has_access(handle, version, 0) ? 0
                                                       : static_cast<int>(SV_VERSION_NO_PERMISSION);
}

// The full name of a record: "owner.name".
void svFullName(const ZE_VERSIONINFO& version, WCHAR* out) {
    // out must hold kFullNameUnits units. The owner stops at 32 units and the dot takes at most
    // index 32. The name stops before index 99, which leaves that last unit for the terminator.
    int n = 0;
    for (const WCHAR* p = version.owner; *p != 0 && n < kVersionOwnerUnits; ++p)
        out[n++] = *p;
    out[n++] = u'.';
    for (const WCHAR* p = version.name; *p != 0 && n < kFullNameUnits - 1; ++p)
        out[n++] = *p;
    out[n] = 0;
}

// "This operation is only valid when there is a user transaction"
constexpr int kNeedsUserTransaction = -421;

// Each change that calls DB_trans_updt_start passes its result here, failures too, and goes on
// with what this returns. An early return between the two would leave the started transaction
// without its end.
int svEnd(srvr_info* handle, int rc) {
    return svtable::svEndTableChange(handle, rc);
}

} // namespace

// version is both input and output: it brings the name, state, parent and access wanted, and on 0
// holds the row as stored. It is also altered on the way, so after a failure the caller's copy may
// no longer be what was passed.
int version_create(srvr_info* handle, ZE_VERSIONINFO* version, LONG name_rule,
                   LONG in_transaction) {
    if (handle == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    int rc = versionSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    // Checked before anything is written: the in-transaction form has to join a transaction the
    // client has already opened.
    if (in_transaction != 0 && !handle->userTransactionOpen)
        return kNeedsUserTransaction;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    if ((rc = DB_instance_get_current_user(conn, user)) != 0)
        return svVersionXerr(handle, rc);
    // The strings may fill their arrays without a terminator. Ending them here keeps the reads
    // below inside the arrays and limits a name to 63 units.
    version->name[kVersionNameUnits - 1] = 0;
    version->description[kVersionNameUnits - 1] = 0;
    version->parent_name[kVersionNameUnits - 1] = 0;
    version->parent_owner[kVersionOwnerUnits - 1] = 0;
    // A parent is optional. Named without an owner, it is looked up under the current user. With
    // no parent name the parent_id given by the caller stays.
    if (version->parent_name[0] != 0) {
        if (version->parent_owner[0] == 0)
            ZES_wstrncpy(version->parent_owner, user, kVersionOwnerUnits - 1);
        ZE_VERSIONINFO parent;
        std::memset(&parent, 0, sizeof parent);
        rc = DB_version_get_by_name(conn, version->parent_owner, version->parent_name, &parent);
        if (rc != 0)
            return svVersionXerr(handle, rc);
        // A version can only be made under a parent its maker can read. Otherwise the answer is
        // the same as for a parent that does not exist.
        if ((rc = svReadable(handle, &parent)) != 0)
            return rc;
        version->parent_id = parent.id;
    }
    // The lock comes before the existence check: the other way round, the state could go between
    // the check and the lock. It is held until the function returns, so past the end of the
    // transaction.
    SvStateLock lock{handle};
    if ((rc = lock.take(version->state_id)) != 0)
        return rc;
    if ((rc = svStateExists(handle, version->state_id)) != 0)
        return rc;
    // The owner is the connection's user, whatever owner the client's record carried.
    ZES_wstrncpy(version->owner, user, kVersionOwnerUnits - 1);
    version->owner[kVersionOwnerUnits - 1] = 0;
    if (handle->sharedState != nullptr) {
        // Ids come from the counter in shared memory. A negative answer is an error code and is
        // passed on; 0 is not a usable id and becomes ZE_FAILURE. Without shared memory the id in
        // the record stays as given.
        const int32_t id = SM_shared_info(handle->sharedState, kNextVersionId);
        if (id <= 0)
            return id < 0 ? id : static_cast<int>(ZE_FAILURE);
        version->id = id;
    }
    DB_trans_updt_start(conn);
    WCHAR stored[kVersionNameUnits] = {0};
    // The insert gives back in stored the name it used. The naming rule can make it differ from
    // the one asked for, so the read below goes by stored.
    rc = Tovren_Version_Insert_Def(handle, version, name_rule, stored, in_transaction != 0 ? 1 : 0);
    if (rc == 0) {
        ZE_VERSIONINFO back;
        std::memset(&back, 0, sizeof back);
        // The row is read back before svEnd, so a failed read reaches svEnd as a failure of the
        // whole change.
        rc = DB_version_get_by_name(conn, version->owner, stored, &back);
        if (rc != 0)
            svVersionXerr(handle, rc);
        else
            *version = back;
    }
    if ((rc = svEnd(handle, rc)) != 0)
        return rc;
    // The shared default state is set only after the change has ended well, so a failed insert
    // does not reach the other connections.
    return svSaveDefaultStateId(handle, *version);
}

int version_alter(srvr_info* handle, const ZE_VERSIONINFO* version) {
    if (handle == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    int rc = versionSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    SvVersionLock lock{handle};
    if ((rc = lock.take(version->id)) != 0)
        return rc;
    // Worked on as a copy because the caller's record is const and its strings must be ended
    // before svFullName walks them.
    ZE_VERSIONINFO given = *version;
    given.name[kVersionNameUnits - 1] = 0;
    given.owner[kVersionOwnerUnits - 1] = 0;
    given.description[kVersionNameUnits - 1] = 0;
    WCHAR full[kFullNameUnits];
    svFullName(given, full);
    ZE_VERSIONINFO stored;
    if ((rc = svOwnVersion(handle, full, &stored)) != 0)
        return rc;
    // Only access and description are taken from the caller. The other fields keep their stored
    // values, so a different state or parent in the given record has no effect.
    stored.access = given.access;
    std::memcpy(stored.description, given.description, sizeof stored.description);
    DB_trans_updt_start(handle->dbConnection);
    return svEnd(handle, Tovren_Version_Update_Def(handle, &stored));
}

// Moves a version to another state. Unlike the other definition changes it takes no version lock:
// it locks the new state and relies on the state the client expects to catch a move made in
// between.
int version_alter_state(srvr_info* handle, const ZE_VERSIONINFO* version, int64_t new_state_id,
                        LONG in_transaction) {
    if (handle == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    int rc = versionSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    if (in_transaction != 0 && !handle->userTransactionOpen)
        return kNeedsUserTransaction;
    // The new state is locked and then checked, as in version_create, and stays locked until the
    // version points to it.
    SvStateLock lock{handle};
    if ((rc = lock.take(new_state_id)) != 0)
        return rc;
    if ((rc = svStateExists(handle, new_state_id)) != 0)
        return rc;
    ZE_VERSIONINFO given = *version;
    given.name[kVersionNameUnits - 1] = 0;
    given.owner[kVersionOwnerUnits - 1] = 0;
    ZE_VERSIONINFO stored;
    std::memset(&stored, 0, sizeof stored);
    rc = DB_version_get_by_name(handle->dbConnection, given.owner, given.name, &stored);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    // Kind 1: other users may move a public version, while a protected one can be read by them but
    // not moved.
    if (!version_user_has_access(handle, &stored, 1))
        return SV_VERSION_NO_PERMISSION;
    // The database moves it only from the state the client expects.
    stored.state_id = given.state_id;
    DB_trans_updt_start(handle->dbConnection);
    rc = svEnd(handle, Tovren_Version_Change_State(handle, &stored, new_state_id,
                                                   in_transaction != 0 ? 1 : 0));
    if (rc != 0)
        return rc;
    // The record still holds the state expected before the move, so the new one is put in before
    // it is published.
    stored.state_id = new_state_id;
    return svSaveDefaultStateId(handle, stored);
}

int version_alter_name(srvr_info* handle, const WCHAR* old_full_name, const WCHAR* new_name) {
    if (handle == nullptr || old_full_name == nullptr || new_name == nullptr)
        return ZE_INVALID_POINTER;
    int rc = versionSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    _DB_ConnectionRecord* conn = handle->dbConnection;
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[kFullNameUnits] = {0};
    if ((rc = DB_version_parse_name(conn, old_full_name, owner, name)) != 0)
        return svVersionXerr(handle, rc);
    // Only the old name's parts are measured here. The name must leave room for its terminator (63
    // units at most), while the owner may take all 32.
    if (ZES_wstrlen(name) >= kVersionNameUnits || ZES_wstrlen(owner) > kVersionOwnerUnits)
        return SV_VERSION_BAD_NAME;
    ZE_VERSIONINFO stored;
    if ((rc = svOwnVersion(handle, old_full_name, &stored)) != 0)
        return rc;
    WCHAR target[kFullNameUnits] = {0};
    if (ZES_wstrlen(new_name) >= kFullNameUnits)
        return SV_VERSION_BAD_NAME;
    // A qualified new name keeps the owner.
    bool qualified = false;
    // A dot counts as the separator only outside double quotes: joe.plan is qualified, "joe.plan"
    // in quotes is not. A doubled quote flips the flag twice and so changes nothing.
    bool quoted = false;
    for (const WCHAR* p = new_name; *p != 0; ++p) {
        if (*p == u'"')
            quoted = !quoted;
        else if (*p == u'.' && !quoted)
            qualified = true;
    }
    if (qualified) {
        WCHAR new_owner[DB_NAME_UNITS + 3] = {0};
        if ((rc = DB_version_parse_name(conn, new_name, new_owner, target)) != 0)
            return svVersionXerr(handle, rc);
        // A rename cannot hand the version to another user: the owner in the new name must equal
        // the one in the old name.
        if (ZES_wstrcmp(new_owner, owner) != 0 || ZES_wstrlen(target) >= kVersionNameUnits ||
            ZES_wstrlen(new_owner) > kVersionOwnerUnits)
            return SV_VERSION_BAD_NAME;
    } else {
        if (ZES_wstrlen(new_name) >= kVersionNameUnits)
            return SV_VERSION_BAD_NAME;
        ZES_wstrncpy(target, new_name, kVersionNameUnits - 1);
    }
    // Locked by the id of the stored row, as the client sends names only.
    SvVersionLock lock{handle};
    if ((rc = lock.take(stored.id)) != 0)
        return rc;
    DB_trans_updt_start(conn);
    rc = svEnd(handle, Tovren_Version_Rename(handle, stored.owner, stored.name, target));
    if (rc != 0)
        return rc;
    // A DEFAULT version renamed in publishes its state; renamed away, 0.
    ZE_VERSIONINFO renamed = stored;
    ZES_wstrncpy(renamed.name, target, kVersionNameUnits - 1);
    rc = svSaveDefaultStateId(handle, renamed);
    ZE_VERSIONINFO away = stored;
    away.state_id = 0;
    // Both calls run even when the first fails, and the first failure is the one returned. For
    // names other than DEFAULT neither does anything.
    const int away_rc = svSaveDefaultStateId(handle, away);
    return rc != 0 ? rc : away_rc;
}

int version_remove(srvr_info* handle, const WCHAR* full_name) {
    if (handle == nullptr || full_name == nullptr)
        return ZE_INVALID_POINTER;
    int rc = versionSvRefuseReadOnly(handle);
    if (rc != 0)
        return rc;
    ZE_VERSIONINFO stored;
    if ((rc = svOwnVersion(handle, full_name, &stored)) != 0)
        return rc;
    SvVersionLock lock{handle};
    if ((rc = lock.take(stored.id)) != 0)
        return rc;
    // Set only after the take succeeded. A change refused by another holder's lock therefore
    // leaves the client's own lock in place.
    lock.release_client = true;
    DB_trans_updt_start(handle->dbConnection);
    rc = svEnd(handle, Tovren_Version_Delete_Def(handle, stored.owner, stored.name));
    if (rc != 0)
        return rc;
    // With state 0 in the record, deleting the administrator's DEFAULT version clears the
    // published state. For other versions the call changes nothing.
    stored.state_id = 0;
    return svSaveDefaultStateId(handle, stored);
}

int SV_version_get(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kFullNameUnits];
    // A request that cannot be read whole is answered with ZE_NET_FAILURE and the operation is not
    // tried. The other handlers here do the same.
    if (CH_read_string(ch, name, kFullNameUnits) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSIONINFO v;
    const int rc = version_get(handle, name, &v);
    // The status goes out first and the record follows only when it is 0, so the client must not
    // wait for a record after a failure.
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_version(ch, &v) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_version_get_by_id(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSIONINFO v;
    const int rc = version_get_by_id(handle, id, &v);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_version(ch, &v) != 0 ? ZE_NET_FAILURE : 0;
}

// ---- Version locks ----------------------------------------------------------------

namespace {

// A lock row added or deleted, seen by the other connections once committed
// (unless a client transaction is open).
int svChangeVersionLock(srvr_info* handle, LONG version_id, int mode, bool add) {
    // Without shared memory locks are not kept, so adding and deleting both succeed without
    // effect.
    if (handle->sharedState == nullptr)
        return 0;
    int rc = DB_trans_def_start(handle->dbConnection);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    const DB_ObjectLockRecord key = svVersionKey(handle, version_id);
    // Adding uses the client's mode. Deleting passes 0, the client's own lock, so an automatic
    // lock of a running change is not touched.
    rc = add ? SM_object_lock_add(handle->sharedState, &key, mode)
             : SM_object_lock_delete(handle->sharedState, &key, 0);
    // Inside a client transaction the row waits for the client's own commit. Committing here would
    // end that transaction early.
    if (rc == 0 && !handle->userTransactionOpen)
        rc = DB_trans_updt_commit(handle->dbConnection);
    return rc;
}

struct SvVersionLocks {
    srvr_info* handle;
    std::vector<ZE_VERSION_LOCK> list;
    // Carries a memory failure out of the callback, so that version_get_locks can report it
    // whatever the search itself returns.
    int failure;
};

int svCollectVersionLock(DB_ObjectLockRecord* lock, void* argument) {
    auto* c = static_cast<SvVersionLocks*>(argument);
    // A lock row holds only the process id. The user name comes from the table of live processes,
    // which is why a row without its process cannot be listed.
    _DB_ProcessInfo* holder = SM_pinfo_find(c->handle->sharedState, lock->zel_id);
    if (holder == nullptr)
        return 0; // a lock of a process that is gone
    ZE_VERSION_LOCK e;
    std::memset(&e, 0, sizeof e);
    ZES_wstrncpy(e.user, holder->owner, 35);
    e.lock_mode = lock->code;
    // The callback runs inside the lock search, so an exception from the vector is turned into a
    // code and does not unwind through it.
    try {
        c->list.push_back(e);
    } catch (...) {
        c->failure = ZE_OUT_OF_SVMEM;
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

} // namespace

int version_lock(srvr_info* handle, const WCHAR* full_name, LONG mode) {
    if (handle == nullptr || full_name == nullptr)
        return ZE_INVALID_POINTER;
    ZE_VERSIONINFO v;
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[kFullNameUnits] = {0};
    int rc = DB_version_parse_name(handle->dbConnection, full_name, owner, name);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    std::memset(&v, 0, sizeof v);
    if ((rc = DB_version_get_by_name(handle->dbConnection, owner, name, &v)) != 0)
        return svVersionXerr(handle, rc);
    // A read-only connection adds no lock row: a shared lock is answered as granted, any other
    // mode with the read-only status. The name has been looked up by then, so an unknown version
    // still fails.
    if (handle->readOnly)
        return mode == 0 ? 0 : static_cast<int>(handle->readOnlyStatus);
    // The client's modes: shared (0) and exclusive (1).
    if (mode != 0 && mode != 1)
        return ZE_INVALID_PARAM_VALUE;
    return svChangeVersionLock(handle, v.id, static_cast<int>(mode), true);
}

int version_unlock(srvr_info* handle, const WCHAR* full_name) {
    if (handle == nullptr || full_name == nullptr)
        return ZE_INVALID_POINTER;
    // version_lock adds nothing on a read-only connection, so there is nothing to give back and
    // the name is not even looked up.
    if (handle->readOnly)
        return 0;
    ZE_VERSIONINFO v;
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[kFullNameUnits] = {0};
    int rc = DB_version_parse_name(handle->dbConnection, full_name, owner, name);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    std::memset(&v, 0, sizeof v);
    if ((rc = DB_version_get_by_name(handle->dbConnection, owner, name, &v)) != 0)
        return svVersionXerr(handle, rc);
    return svChangeVersionLock(handle, v.id, 0, false);
}

int version_get_locks(srvr_info* handle, const WCHAR* full_name, ZE_VERSION_LOCK** list,
                      LONG* count) {
    if (handle == nullptr || full_name == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    ZE_VERSIONINFO v;
    // Goes through version_get for its access check: the locks of a version the user cannot read
    // are answered as not found.
    int rc = version_get(handle, full_name, &v);
    if (rc != 0 || handle->sharedState == nullptr)
        return rc;
    if (SM_shared_info(handle->sharedState, 19) <= 0)
        return 0;
    SvVersionLocks c{handle, {}, 0};
    // The example sets the version, object type and application. The process id stays 0, because
    // the holders are what the search is to find.
    DB_ObjectLockRecord example;
    std::memset(&example, 0, sizeof example);
    example.object_id = v.id;
    example.object_type = kVersionObject;
    example.application_id = kVersionApplication;
    rc =
        SM_object_locks_find_by_example(handle->sharedState, &example, 1, svCollectVersionLock, &c);
    // The callback's own failure comes before the search's result, so a list cut short by lack of
    // memory is not returned as complete.
    if (c.failure != 0)
        rc = c.failure;
    if (rc != 0 || c.list.empty())
        return rc;
    auto* out = static_cast<ZE_VERSION_LOCK*>(std::malloc(c.list.size() * sizeof(ZE_VERSION_LOCK)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out, c.list.data(), c.list.size() * sizeof(ZE_VERSION_LOCK));
    *list = out;
    *count = static_cast<LONG>(c.list.size());
    return 0;
}

void version_free_lock_list(LONG count, ZE_VERSION_LOCK* list) {
    (void)count;
    std::free(list);
}

int SV_version_lock(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kFullNameUnits];
    SHORT mode = 0;
    if (CH_read_string(ch, name, kFullNameUnits) != 0 || CH_read_short(ch, &mode) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, version_lock(handle, name, mode));
}

int SV_version_unlock(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kFullNameUnits];
    if (CH_read_string(ch, name, kFullNameUnits) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, version_unlock(handle, name));
}

int SV_version_get_locks(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kFullNameUnits];
    if (CH_read_string(ch, name, kFullNameUnits) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSION_LOCK* list = nullptr;
    LONG count = 0;
    const int rc = version_get_locks(handle, name, &list, &count);
    // Frees the list on each return below. It copies the pointer, so it has to be built after the
    // call that sets it; built earlier it would hold null and the list would leak.
    struct Free {
        LONG n;
        ZE_VERSION_LOCK* l;
        ~Free() { version_free_lock_list(n, l); }
    } free_list{count, list};
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    // An empty list is answered by its count alone, with no list after it.
    if (count <= 0)
        return 0;
    return CH_write_ze_version_lock_list(ch, list, count) != 0 ? ZE_NET_FAILURE : 0;
}

namespace {

// A version made from the client's record and naming rule, the made
// version's record answered on 0.
int svVersionCreate(srvr_info* handle, LONG in_transaction) {
    ZES_CHANNEL* ch = handle->channel;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    SHORT name_rule = 0;
    if (CH_read_version(ch, &v) != 0 || CH_read_short(ch, &name_rule) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // The same record goes in and comes out, so the client gets the id, owner and name as stored
    // and not an echo of its request.
    const int rc = version_create(handle, &v, name_rule, in_transaction);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_version(ch, &v) != 0 ? ZE_NET_FAILURE : 0;
}

} // namespace

int SV_version_create(srvr_info* handle) {
    return svVersionCreate(handle, 0);
}

int SV_version_alter(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    if (CH_read_version(ch, &v) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, version_alter(handle, &v));
}

int SV_version_change_state(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    ZE_INT64 state = 0;
    if (CH_read_version(ch, &v) != 0 || state_read_client_id(handle, &state) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    // in_transaction is left at its default here; the in-transaction handler at the end passes 1.
    return clntret(ch, version_alter_state(handle, &v, state));
}

int SV_version_rename(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR old_name[kFullNameUnits], new_name[kFullNameUnits];
    // The names are read in the order they are sent, old before new. Each must fit in 100 units
    // with its terminator.
    if (CH_read_string(ch, old_name, kFullNameUnits) != 0 ||
        CH_read_string(ch, new_name, kFullNameUnits) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, version_alter_name(handle, old_name, new_name));
}

int SV_version_delete(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kFullNameUnits];
    if (CH_read_string(ch, name, kFullNameUnits) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, version_remove(handle, name));
}

int SV_version_get_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR* where = nullptr;
    if (CH_read_dynamic_string(ch, &where) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSIONINFO* list = nullptr;
    LONG count = 0;
    const int rc = version_get_list(handle, where, &list, &count);
    // The clause was allocated by the channel read and is done with once the list is made, so it
    // is freed before the result is looked at.
    std::free(where);
    struct Free {
        LONG n;
        ZE_VERSIONINFO* l;
        ~Free() { version_free_list(n, l); }
    } free_list{count, list};
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    if (count <= 0)
        return 0;
    return CH_write_version_list(ch, list, count) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_version_create_in_trans(srvr_info* handle) {
    // Passing 1 makes version_create refuse with -421 unless the client has a transaction open.
    return svVersionCreate(handle, 1);
}

int SV_version_change_state_in_trans(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    ZE_INT64 state = 0;
    if (CH_read_version(ch, &v) != 0 || state_read_client_id(handle, &state) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    return clntret(ch, version_alter_state(handle, &v, state, 1));
}
