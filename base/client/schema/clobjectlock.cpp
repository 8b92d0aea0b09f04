// Object locks: descriptions in client memory, and the locks the server
// sets, frees and lists for them (commands ObjectLockLock, ObjectLockUnlock
// and ObjectLockGetList).
#include <cstdlib>
#include <cstring>
#include <functional>

#include "clnarrow_record.h"
#include "cltrace.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelobjectlock.h"
#include "zelrecords_io.h"

namespace {

// Keeps lock descriptions as tagged records and exchanges them with the server over the
// connection's channel. The record calls test for an open connection and a live tag before they
// touch a field. The server calls check the handle, clear its last error, check the arguments, and
// only then send a command and read a status. Lists arrive through ZES_objectlock_fill_block as a
// single block of pointers and records, to be freed with the count they came with, while single
// descriptions are allocated and freed on their own.
const char kOlLive[4] = {'O', 'b', 'L', 0};
// Written over the live tag when a description is freed; it differs from kOlLive, so the tag check
// does not accept it.
const char kOlFreed[4] = {'l', 'B', 'o', 0};

// The most locks a list takes from the server (a larger count is refused
// before anything is allocated for it).
const LONG kOlMaxListLocks = 1 << 17;

// A lock list: one block holding the record pointers, then the records,
// room for the count rounded up to an even number of each.
size_t olListBytes(LONG count) {
    // Rounds up to even: 5 locks take the room of 6 pointers and 6 records. Filling and freeing
    // must both use this size.
    const size_t even = static_cast<size_t>(count) + (static_cast<size_t>(count) & 1u);
    return even * (sizeof(ZE_OBJECTLOCKINFO*) + sizeof(ZE_OBJECTLOCKINFO));
}

// The error left by an earlier call is cleared only once the handle has proved good. When this
// fails, the callers return the code directly instead of through ZES_connection_return.
int olEnter(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc == 0)
        ZES_clear_connection_error(r);
    return rc;
}

// A record call's checks: an open connection, then a live description.
int olRecordOk(const ZE_OBJECTLOCKINFO* o) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_objectlock_info_ok(o);
}

} // namespace

// Whatever the memory held is wiped first, so object id and type are 0 and the owner is empty; the
// tag and the two fields with a default follow. The memset has to come first, or it would erase
// them.
void ZES_initialize_objectlockinfo(ZE_OBJECTLOCKINFO* o) {
    std::memset(o, 0, sizeof *o);
    std::memcpy(o->tag, kOlLive, 4);
    o->application = ZE_OBJECTLOCK_USER_APPLICATION;
    o->lock_type = ZE_OBJECTLOCK_NO_LOCK_SET;
}

int ZES_objectlock_info_ok(const ZE_OBJECTLOCKINFO* o) {
    // Null and a wrong tag give the same code. All 4 bytes are compared, the closing zero
    // included.
    return o != nullptr && std::memcmp(o->tag, kOlLive, 4) == 0 ? 0 : ZE_OBJECTLOCKINFO_NOT_INIT;
}

// ---- Descriptions --------------------------------------------------------------------

int ZE_objectlockinfo_create_API(ZE_OBJECTLOCKINFO** out) {
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    auto* o = static_cast<ZE_OBJECTLOCKINFO*>(ZES_malloc(sizeof(ZE_OBJECTLOCKINFO)));
    if (o == nullptr)
        return ZE_OUT_OF_SVMEM;
    // The description gets its tag before the caller sees the pointer, so the other record calls
    // accept it at once.
    ZES_initialize_objectlockinfo(o);
    *out = o;
    return 0;
}

// The target must be a live description already; nothing is allocated here. The whole record is
// copied, tag included.
int ZE_objectlockinfo_duplicate_API(const ZE_OBJECTLOCKINFO* src, ZE_OBJECTLOCKINFO* tgt) {
    int rc = olRecordOk(src);
    if (rc == 0)
        rc = ZES_objectlock_info_ok(tgt);
    // Copying a description onto itself is a success that does nothing; memcpy must not be given
    // overlapping memory.
    if (rc == 0 && src != tgt)
        std::memcpy(tgt, src, sizeof *tgt);
    return rc;
}

// For descriptions from ZE_objectlockinfo_create_API only. The records of a list lie inside a
// shared block and go with ZE_objectlock_free_list_API.
void ZE_objectlockinfo_free_API(ZE_OBJECTLOCKINFO* o) {
    if (o == nullptr)
        return;
    std::memcpy(o->tag, kOlFreed, 4);
    ZES_free(o);
}

// The pattern of the simple getters: the connection and the description are checked before the
// output pointer, and the output is written only on success.
int ZE_objectlockinfo_get_lock_mode_API(const ZE_OBJECTLOCKINFO* o, LONG* lock_mode) {
    const int rc = olRecordOk(o);
    if (rc != 0)
        return rc;
    if (lock_mode == nullptr)
        return ZE_INVALID_POINTER;
    *lock_mode = o->lock_type;
    return 0;
}

int ZE_objectlockinfo_get_object_id_API(const ZE_OBJECTLOCKINFO* o, LONG* object_id) {
    const int rc = olRecordOk(o);
    if (rc != 0)
        return rc;
    if (object_id == nullptr)
        return ZE_INVALID_POINTER;
    *object_id = o->object_id;
    return 0;
}

int ZE_objectlockinfo_get_object_type_API(const ZE_OBJECTLOCKINFO* o, LONG* object_type) {
    const int rc = olRecordOk(o);
    if (rc != 0)
        return rc;
    if (object_type == nullptr)
        return ZE_INVALID_POINTER;
    *object_type = o->object_type;
    return 0;
}

int ZE_objectlockinfo_get_application_id(const ZE_OBJECTLOCKINFO* o, LONG* application_id) {
    const int rc = olRecordOk(o);
    if (rc != 0)
        return rc;
    if (application_id == nullptr)
        return ZE_INVALID_POINTER;
    *application_id = o->application;
    return 0;
}

// The owner buffer must have room for ZE_OBJECTLOCK_OWNER_LEN units; its size is not passed. Both
// pointers are tested before either is written.
int ZE_objectlockinfo_get_ownerW_API(const ZE_OBJECTLOCKINFO* o, WCHAR* owner, LONG* svrpid) {
    const int rc = olRecordOk(o);
    if (rc != 0)
        return rc;
    if (owner == nullptr || svrpid == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    // Stops at the terminator or one unit short of the full length, so the zero written below fits
    // even when the stored name fills its field.
    while (n + 1 < ZE_OBJECTLOCK_OWNER_LEN && o->owner[n] != 0)
        ++n;
    std::memcpy(owner, o->owner, n * sizeof(WCHAR));
    owner[n] = 0;
    *svrpid = o->pid;
    return 0;
}

int ZE_objectlockinfo_get_owner(const ZE_OBJECTLOCKINFO* o, CHAR* owner, LONG* svrpid) {
    // Tested here, ahead of the connection and the description; a null owner is caught in
    // clnarrow::get. The wide getter sets *svrpid before the name is converted, so it can be set
    // even when the conversion fails.
    if (svrpid == nullptr)
        return ZE_INVALID_POINTER;
    return clnarrow::get(owner, ZE_OBJECTLOCK_OWNER_LEN, [&](WCHAR* wide) {
        return ZE_objectlockinfo_get_ownerW(o, wide, svrpid);
    });
}

// The setters store the value as given, with no check of its range; they change client memory
// only, and the server sees it when a lock call sends the description.
int ZE_objectlockinfo_set_object_id_API(ZE_OBJECTLOCKINFO* o, LONG object_id) {
    const int rc = olRecordOk(o);
    if (rc == 0)
        o->object_id = object_id;
    return rc;
}

int ZE_objectlockinfo_set_object_type_API(ZE_OBJECTLOCKINFO* o, LONG object_type) {
    const int rc = olRecordOk(o);
    if (rc == 0)
        o->object_type = object_type;
    return rc;
}

int ZE_objectlockinfo_set_application_id(ZE_OBJECTLOCKINFO* o, LONG application_id) {
    const int rc = olRecordOk(o);
    if (rc == 0)
        o->application = application_id;
    return rc;
}

// ---- Locks on the server ---------------------------------------------------------------

int ZE_objectlock_lock_API(ZE_CONNECTION r, const ZE_OBJECTLOCKINFO* o, LONG lock_mode) {
    int rc = olEnter(r);
    if (rc != 0)
        return rc;
    rc = ZES_objectlock_info_ok(o);
    // The cast turns a negative mode into a large number, so one comparison leaves only 0 and 1:
    // -1 becomes the largest ULONG and is refused.
    if (rc == 0 && static_cast<ULONG>(lock_mode) > 1)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // Sent only after all checks, so a refused call puts nothing on the channel.
    rc = ZES_srvr_command(r->channel, ZEL_CMD_ObjectLockLock);
    LONG status = 0;
    // The || chain sets the order: description, mode as a short, then the status read back. A
    // failure in any of them is a network failure; otherwise the server's status is the result.
    if (rc == 0)
        rc = CH_write_object_lock(r->channel, o) != 0 ||
                     CH_write_short(r->channel, static_cast<SHORT>(lock_mode)) != 0 ||
                     CH_read_long(r->channel, &status) != 0
                 ? ZE_NET_FAILURE
                 : status;
    return ZES_connection_return(r, rc, 1);
}

// The same exchange as for locking, without a mode: the description alone says which lock is to
// go.
int ZE_objectlock_free_lock_API(ZE_CONNECTION r, const ZE_OBJECTLOCKINFO* o) {
    int rc = olEnter(r);
    if (rc != 0)
        return rc;
    rc = ZES_objectlock_info_ok(o);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_ObjectLockUnlock);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_object_lock(r->channel, o) != 0 || CH_read_long(r->channel, &status) != 0
                 ? ZE_NET_FAILURE
                 : status;
    return ZES_connection_return(r, rc, 1);
}

int ZE_objectlock_get_list_API(ZE_CONNECTION r, const ZE_OBJECTLOCKINFO* example,
                               ZE_OBJECTLOCKINFO*** lock_list, LONG* count) {
    int rc = olEnter(r);
    if (rc != 0)
        return rc;
    if (lock_list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    // Declared outside the if because example points at it until the description has been written.
    ZE_OBJECTLOCKINFO blank;
    if (example == nullptr) {
        ZES_initialize_objectlockinfo(&blank);
        example = &blank;
    } else if ((rc = ZES_objectlock_info_ok(example)) != 0) {
        return ZES_connection_return(r, rc, 1);
    }
    rc = ZES_srvr_command(r->channel, ZEL_CMD_ObjectLockGetList);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    LONG status = 0, n = 0;
    // The status comes before the count; a status other than 0 is returned without trying to read
    // a count.
    if (CH_write_object_lock(r->channel, example) != 0 || CH_read_long(r->channel, &status) != 0)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    if (status != 0)
        return ZES_connection_return(r, status, 1);
    if (CH_read_long(r->channel, &n) != 0)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    *count = n;
    if (n <= 0)
        return ZES_connection_return(r, 0, 1);
    rc = ZES_objectlock_read_block(r->channel, n, lock_list);
    // The count was already stored before the block was read, so it is taken back when the read
    // fails; *lock_list is null by then.
    if (rc != 0)
        *count = 0;
    return ZES_connection_return(r, rc, 1);
}

// Allocates and lays out the block, and leaves the filling to read, which gets the first record
// and the number to fill. It returns 0 for success, and -1 is taken as a network failure. The
// caller receives the list only when everything has worked.
int ZES_objectlock_fill_block(LONG n, ZE_OBJECTLOCKINFO*** lock_list,
                              const std::function<int(ZE_OBJECTLOCKINFO*, LONG)>& read) {
    *lock_list = nullptr;
    // The peer's count is checked against what a list can hold before
    // anything is allocated for it.
    if (n <= 0 || n > kOlMaxListLocks)
        return ZE_NET_FAILURE;
    const size_t bytes = olListBytes(n);
    auto* block = static_cast<unsigned char*>(ZES_buffer_alloc(bytes));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    // The records start after the rounded number of pointers: with n = 5, after 6 slots, not 5.
    const size_t even = bytes / (sizeof(ZE_OBJECTLOCKINFO*) + sizeof(ZE_OBJECTLOCKINFO));
    auto** pointers = reinterpret_cast<ZE_OBJECTLOCKINFO**>(block);
    auto* records = reinterpret_cast<ZE_OBJECTLOCKINFO*>(block + even * sizeof(*pointers));
    for (LONG i = 0; i < n; ++i) {
        pointers[i] = &records[i];
        ZES_initialize_objectlockinfo(&records[i]);
    }
    int rc = read(records, n);
    if (rc != 0) {
        ZES_buffer_free(block, bytes);
        // Two codes are translated, the reader's lack of memory and -1; any other goes to the
        // caller unchanged.
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc == -1 ? ZE_NET_FAILURE : rc;
    }
    // The records keep their live tag whatever the peer sent.
    for (LONG i = 0; i < n; ++i)
        std::memcpy(records[i].tag, kOlLive, 4);
    *lock_list = pointers;
    return 0;
}

int ZES_objectlock_read_block(ZES_CHANNEL* ch, LONG n, ZE_OBJECTLOCKINFO*** lock_list) {
    return ZES_objectlock_fill_block(n, lock_list, [&](ZE_OBJECTLOCKINFO* records, LONG capacity) {
        LONG read = 0;
        int rc = CH_read_object_lock_list(ch, records, capacity, &read);
        // A list shorter or longer than the count read before it is a failure, and
        // ZES_objectlock_fill_block then frees the block.
        return rc == 0 && read != capacity ? static_cast<int>(ZE_NET_FAILURE) : rc;
    });
}

// The size is worked out from the count, so it must be the one returned with the list. A count of
// 0 or a null list does nothing.
void ZE_objectlock_free_list_API(LONG count, ZE_OBJECTLOCKINFO** list) {
    if (count > 0 && list != nullptr)
        ZES_buffer_free(list, olListBytes(count));
}

// ---- The public entries --------------------------------------------------------------------

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
// All three macros must be set before the include, which expands through them, and are undefined
// after it.
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelobjectlock_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
