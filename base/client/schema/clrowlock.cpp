// Row locks: single rows of a registered table that allows them, locked and
// unlocked by their row ids in a state of the table (none for a table
// without states), listed for the table or for one user; and the row-lock
// actions of a stream. The narrow and 32-bit forms convert and call the
// traced UTF-16, 64-bit calls.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "clnarrow_record.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelregistrationapi.h"
#include "zelstream_int.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

enum : LONG {
    kLkUserUnits = 32,   // a lock holder's name, terminator included
    kLkTableUnits = 226, // owner.table
    kLkIdRun = 32000,    // ids read from the server at a time
    kLk64BitRelease = 92004,
    kLkMaskBits = 0x1ff,
    kLkLockOnFetch = 0x1,
    kLkLockOnUpdate = 0x4,
    kLkUnlockOnFetch = 0x8,
    kLkUnlockOnUpdate = 0x10,
    kLkReturnMine = 0x20,
    kLkReturnOthers = 0x40,
    kLkReturnUnlocked = 0x80,
    kLkLockOnly = 0x100,
    kLkMaskConflict = -241,
};

int lkCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A table name: null -65, empty -66.
int lkTable(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    return table[0] == 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

// Add (160) or remove (161).
int lkChange(ZE_CONNECTION c, LONG opcode, const WCHAR* table, LONG num_locks, const LONG* row_ID,
             ZE_INT64 state_ID, LONG* failed_rowID, bool add) {
    if (failed_rowID == nullptr)
        return ZE_INVALID_POINTER;
    if (add)
        *failed_rowID = 0;
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    rc = lkTable(table);
    if (rc == 0 && num_locks <= 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && row_ID == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return ZES_connection_return(c, rc, 1);
    *failed_rowID = 0;
    const bool wide_state = c->server_release.release >= kLk64BitRelease;
    if (!wide_state && state_ID > 2147483647LL)
        return ZES_connection_return(c, ZE_INVALID_ID_RANGE, 1);
    ZES_CHANNEL* ch = c->channel;
    rc = ZES_srvr_command(ch, opcode);
    if (rc != 0)
        return ZES_connection_return(c, rc, 1);
    bool ok = CH_write_string(ch, table) == 0 && CH_write_long(ch, num_locks) == 0 &&
              CH_write_fid_array(ch, row_ID, num_locks) == 0 &&
              (wide_state ? CH_write_int64(ch, state_ID) == 0
                          : CH_write_long(ch, static_cast<LONG>(state_ID)) == 0);
    LONG status = 0;
    if (!ok || CH_read_long(ch, &status) != 0)
        return ZES_connection_return(c, ZE_NET_FAILURE, 1);
    if (status != 0 && CH_read_long(ch, failed_rowID) != 0)
        return ZES_connection_return(c, ZE_NET_FAILURE, 1);
    return ZES_connection_return(c, status, 1);
}

// The status, the count and the row ids of a listing; the ids in a new
// array (read in runs, so that the count sizes no more than arrives).
int lkReadIds(ZES_CHANNEL* ch, LONG* num_locks, LONG** row_id) {
    LONG status = 0;
    if (CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    if (status != 0)
        return status;
    LONG count = 0;
    if (CH_read_long(ch, &count) != 0)
        return ZE_NET_FAILURE;
    if (count <= 0)
        return 0;
    std::vector<LONG> ids;
    try {
        for (LONG done = 0; done < count;) {
            const LONG run = std::min<LONG>(count - done, kLkIdRun);
            ids.resize(static_cast<size_t>(done + run));
            if (CH_read_fid_array(ch, ids.data() + done, run) != 0)
                return ZE_NET_FAILURE;
            done += run;
        }
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_CLMEM;
    }
    auto* out = static_cast<LONG*>(ZES_malloc(ids.size() * sizeof(LONG)));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memcpy(out, ids.data(), ids.size() * sizeof(LONG));
    *row_id = out;
    *num_locks = count;
    return 0;
}

} // namespace

int ZE_table_add_rowlocks64W_API(ZE_CONNECTION c, const WCHAR* table, LONG num_locks,
                                 const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID) {
    return lkChange(c, ZEL_CMD_RowLockAdd, table, num_locks, row_ID, state_ID, failed_rowID, true);
}

int ZE_table_remove_rowlocks64W_API(ZE_CONNECTION c, const WCHAR* table, LONG num_locks,
                                    const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID) {
    return lkChange(c, ZEL_CMD_RowLockRemove, table, num_locks, row_ID, state_ID, failed_rowID,
                    false);
}

int ZE_table_get_rowlocksW_API(ZE_CONNECTION c, const WCHAR* table, LONG* num_locks, LONG** row_id,
                               WCHAR*** user_name) {
    if (num_locks == nullptr || row_id == nullptr || user_name == nullptr)
        return ZE_INVALID_POINTER;
    *num_locks = 0;
    *row_id = nullptr;
    *user_name = nullptr;
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    rc = lkTable(table);
    if (rc == 0)
        rc = ZES_srvr_command(c->channel, ZEL_CMD_RowLockGet);
    if (rc == 0 && CH_write_string(c->channel, table) != 0)
        rc = ZE_NET_FAILURE;
    LONG count = 0;
    LONG* ids = nullptr;
    if (rc == 0)
        rc = lkReadIds(c->channel, &count, &ids);
    WCHAR** names = nullptr;
    if (rc == 0 && count > 0) {
        if (ZES_allocate_wstring_array(&names, static_cast<int>(count), kLkUserUnits) != 0)
            rc = ZE_OUT_OF_CLMEM;
        for (LONG i = 0; rc == 0 && i < count; ++i) {
            WCHAR* name = nullptr;
            const int read = CH_read_dynamic_string(c->channel, &name);
            if (read != 0) {
                rc = read == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : read;
                break;
            }
            if (name != nullptr)
                ZES_wstrncpy(names[i], name, kLkUserUnits - 1);
            names[i][kLkUserUnits - 1] = 0;
            ZES_free(name);
        }
    }
    if (rc != 0) {
        ZES_free(ids);
        ZES_free(names);
        return ZES_connection_return(c, rc, 1);
    }
    *num_locks = count;
    *row_id = ids;
    *user_name = names;
    return ZES_connection_return(c, 0, 1);
}

int ZE_table_get_rowlocks_by_userW_API(ZE_CONNECTION c, const WCHAR* table, const WCHAR* user_name,
                                       LONG* num_locks, LONG** row_id) {
    if (num_locks == nullptr || row_id == nullptr)
        return ZE_INVALID_POINTER;
    *num_locks = 0;
    *row_id = nullptr;
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    rc = lkTable(table);
    if (rc == 0)
        rc = lkTable(user_name);
    if (rc == 0)
        rc = ZES_srvr_command(c->channel, ZEL_CMD_RowLockGetByUser);
    if (rc == 0 &&
        (CH_write_string(c->channel, table) != 0 || CH_write_string(c->channel, user_name) != 0))
        rc = ZE_NET_FAILURE;
    if (rc == 0)
        rc = lkReadIds(c->channel, num_locks, row_id);
    return ZES_connection_return(c, rc, 1);
}

void ZE_table_free_rowlocks_listW_API(LONG num_locks, LONG* row_id, WCHAR** user_name) {
    if (num_locks <= 0)
        return;
    ZES_free(row_id);
    ZES_free(user_name);
}

int ZE_stream_set_rowlocking_API(ZE_STREAM s, LONG rowlock_actions) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    ZES_stream_clear_error(s);
    const LONG m = rowlock_actions;
    if (s->status != STREAM_INACTIVE)
        return ZES_stream_leave(s, ZE_OUT_OF_SEQUENCE, 1);
    if ((m & ~kLkMaskBits) != 0 || (m & kLkMaskBits) == 0)
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    const bool conflict = ((m & kLkLockOnFetch) && (m & kLkUnlockOnFetch)) ||
                          ((m & kLkLockOnUpdate) && (m & kLkUnlockOnUpdate)) ||
                          ((m & kLkReturnOthers) && (m & (kLkLockOnFetch | kLkUnlockOnFetch))) ||
                          ((m & kLkReturnMine) && (m & kLkLockOnFetch) &&
                           !(m & (kLkReturnOthers | kLkReturnUnlocked))) ||
                          ((m & kLkReturnUnlocked) && (m & kLkUnlockOnFetch) &&
                           !(m & (kLkReturnMine | kLkReturnOthers)));
    if (conflict)
        return ZES_stream_leave(s, kLkMaskConflict, 1);
    if ((m & kLkLockOnly) && !(m & (kLkLockOnFetch | kLkUnlockOnFetch)))
        return ZES_stream_leave(s, ZE_INVALID_PARAM_VALUE, 1);
    ZES_CHANNEL* ch = s->connection->channel;
    rc = ZES_srvr_command(ch, ZEL_CMD_RowLockSetStream);
    if (rc != 0)
        return ZES_stream_leave(s, rc, 1);
    LONG status = 0;
    if (CH_write_long(ch, s->id) != 0 || CH_write_long(ch, m) != 0 ||
        CH_read_long(ch, &status) != 0)
        return ZES_stream_leave(s, ZE_NET_FAILURE, 1);
    if (status == 0)
        s->rowlock_only = (m & kLkLockOnly) ? 1 : 0;
    return ZES_stream_leave(s, status, 1);
}

// ---- 32-bit states and narrow texts ---------------------------------------------------

namespace {

// The narrow add and remove: -65 for a null table or id list, -66 for an
// empty table or a count not above 0, before anything is converted.
int lkNarrowChange(ZE_CONNECTION c, const CHAR* table, LONG num_locks, const LONG* row_ID,
                   ZE_INT64 state_ID, LONG* failed_rowID, bool add) {
    if (table == nullptr || row_ID == nullptr)
        return ZE_INVALID_POINTER;
    if (table[0] == 0 || num_locks <= 0)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> t;
    int rc = clnarrow::widen(c, table, kLkTableUnits, &t);
    if (rc != 0)
        return rc;
    return add ? ZE_table_add_rowlocks64W(c, t.data(), num_locks, row_ID, state_ID, failed_rowID)
               : ZE_table_remove_rowlocks64W(c, t.data(), num_locks, row_ID, state_ID,
                                             failed_rowID);
}

} // namespace

int ZE_table_add_rowlocksW(ZE_CONNECTION c, const WCHAR* table, LONG num_locks, const LONG* row_ID,
                           LONG state_ID, LONG* failed_rowID) {
    return ZE_table_add_rowlocks64W(c, table, num_locks, row_ID, state_ID, failed_rowID);
}

int ZE_table_remove_rowlocksW(ZE_CONNECTION c, const WCHAR* table, LONG num_locks,
                              const LONG* row_ID, LONG state_ID, LONG* failed_rowID) {
    return ZE_table_remove_rowlocks64W(c, table, num_locks, row_ID, state_ID, failed_rowID);
}

int ZE_table_add_rowlocks64(ZE_CONNECTION c, const CHAR* table, LONG num_locks, const LONG* row_ID,
                            ZE_INT64 state_ID, LONG* failed_rowID) {
    return lkNarrowChange(c, table, num_locks, row_ID, state_ID, failed_rowID, true);
}

int ZE_table_remove_rowlocks64(ZE_CONNECTION c, const CHAR* table, LONG num_locks,
                               const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID) {
    return lkNarrowChange(c, table, num_locks, row_ID, state_ID, failed_rowID, false);
}

int ZE_table_add_rowlocks(ZE_CONNECTION c, const CHAR* table, LONG num_locks, const LONG* row_ID,
                          LONG state_ID, LONG* failed_rowID) {
    return lkNarrowChange(c, table, num_locks, row_ID, state_ID, failed_rowID, true);
}

int ZE_table_remove_rowlocks(ZE_CONNECTION c, const CHAR* table, LONG num_locks, const LONG* row_ID,
                             LONG state_ID, LONG* failed_rowID) {
    return lkNarrowChange(c, table, num_locks, row_ID, state_ID, failed_rowID, false);
}

int ZE_table_get_rowlocks(ZE_CONNECTION c, const CHAR* table, LONG* num_locks, LONG** row_id,
                          CHAR*** user_name) {
    if (num_locks == nullptr || row_id == nullptr || user_name == nullptr)
        return ZE_INVALID_POINTER;
    *num_locks = 0;
    *row_id = nullptr;
    *user_name = nullptr;
    std::vector<WCHAR> t;
    int rc = clnarrow::widen(c, table, kLkTableUnits, &t);
    LONG n = 0;
    LONG* ids = nullptr;
    WCHAR** wide = nullptr;
    if (rc == 0)
        rc = ZE_table_get_rowlocksW(c, t.data(), &n, &ids, &wide);
    if (rc != 0 || n <= 0)
        return rc;
    // The names in the connection's code page: one block of pointers and
    // slots, the wide list released.
    const int room = kLkUserUnits * 4;
    char** names = nullptr;
    if (ZES_allocate_string_array(&names, static_cast<int>(n), room) != 0)
        rc = ZE_OUT_OF_CLMEM;
    for (LONG i = 0; rc == 0 && i < n; ++i)
        rc = lkCode(ZES_fromWChars(names[i], wide[i], &c->converter, room, nullptr));
    ZES_free(wide);
    if (rc != 0) {
        ZES_free(ids);
        ZES_free(names);
        return rc;
    }
    *num_locks = n;
    *row_id = ids;
    *user_name = names;
    return 0;
}

int ZE_table_get_rowlocks_by_user(ZE_CONNECTION c, const CHAR* table, const CHAR* user_name,
                                  LONG* num_locks, LONG** row_id) {
    if (num_locks == nullptr || row_id == nullptr)
        return ZE_INVALID_POINTER;
    *num_locks = 0;
    *row_id = nullptr;
    std::vector<WCHAR> t, u;
    int rc = clnarrow::widen(c, table, kLkTableUnits, &t);
    if (rc == 0)
        rc = clnarrow::widen(c, user_name, kLkUserUnits, &u);
    return rc != 0 ? rc : ZE_table_get_rowlocks_by_userW(c, t.data(), u.data(), num_locks, row_id);
}

void ZE_table_free_rowlocks_list(LONG num_locks, LONG* row_id, CHAR** user_name) {
    if (num_locks <= 0)
        return;
    ZES_free(row_id);
    ZES_free(user_name);
}
