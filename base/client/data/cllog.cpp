// The log-file calls of a connection: each checks its arguments on the held
// connection, sends its command and arguments, reads the status and, on 0,
// the results. See zellogapi.h.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zellogapi.h"
#include "zelwstr.h"

namespace {

enum {
    kLgRowNotFound = -22,
    kLgNotFound = -43,
    kLgNameUnits = ZE_LOGFILE_NAME_UNITS,
};

// The frame of a call (zelconncall.h): the results are read when the status
// is 0.
template <class Check, class Write, class Read>
int lgCall(ZE_CONNECTION r, LONG opcode, Check check, Write write, Read read) {
    return ZES_connection_call(r, opcode, check, write, read);
}

// A call whose answer is its status alone.
template <class Check, class Write>
int lgStatus(ZE_CONNECTION r, LONG opcode, Check check, Write write) {
    return lgCall(r, opcode, check, write, [](ZES_CHANNEL*, int status) { return status; });
}

// A call answered by a status and, on 0, a long that the call returns.
template <class Check, class Write>
int lgCounted(ZE_CONNECTION r, LONG opcode, Check check, Write write) {
    return lgCall(r, opcode, check, write, [](ZES_CHANNEL* ch, int status) {
        if (status != 0)
            return status;
        LONG n = 0;
        return CH_read_long(ch, &n) != 0 ? static_cast<int>(ZE_NET_FAILURE) : static_cast<int>(n);
    });
}

int lgNone() {
    return 0;
}

// Reads a record into the caller's description (the read replaces it,
// the tag is written again).
int lgReadRecord(ZES_CHANNEL* ch, _ZE_LogFile* out) {
    _ZE_LogFile r;
    std::memset(&r, 0, sizeof r);
    if (CH_read_logfile(ch, &r) != 0)
        return ZE_NET_FAILURE;
    r.logfile_name[kLgNameUnits - 1] = 0;
    r.table_name[kLgNameUnits - 1] = 0;
    r.spatial_column[ZE_LOGFILE_COLUMN_UNITS - 1] = 0;
    std::memcpy(out, &r, sizeof r);
    std::memcpy(out->tag, "LoG", 4);
    return 0;
}

// The records of a listing: a count N and, when positive, the list. N
// records in one block and N pointers to them; nothing is handed out on any
// failure.
int lgReadList(ZES_CHANNEL* ch, int status, ZE_LOGINFO** list, LONG* count) {
    if (status != 0)
        return status;
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    if (n <= 0)
        return 0;
    // A count the wire could not carry is refused before anything is
    // allocated (it comes from the peer).
    const size_t limit = CH_get_wire_limit(ch);
    if (static_cast<size_t>(n) > limit / sizeof(_ZE_LogFile))
        return ZE_NET_FAILURE;
    _ZE_LogFile* block =
        static_cast<_ZE_LogFile*>(ZES_calloc(static_cast<size_t>(n), sizeof *block));
    ZE_LOGINFO* pointers =
        static_cast<ZE_LOGINFO*>(ZES_calloc(static_cast<size_t>(n), sizeof *pointers));
    if (block == nullptr || pointers == nullptr) {
        ZES_free(block);
        ZES_free(pointers);
        // The list is read and dropped, so that the channel stays in step.
        return CH_discard_logfile_list(ch) == 0 ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                                : static_cast<int>(ZE_NET_FAILURE);
    }
    LONG got = 0;
    int rc = CH_read_logfile_list(ch, block, n, &got);
    if (rc != 0 || got != n) {
        ZES_free(block);
        ZES_free(pointers);
        return rc != 0 ? rc : ZE_NET_FAILURE;
    }
    for (LONG i = 0; i < n; ++i) {
        std::memcpy(block[i].tag, "LoG", 4);
        pointers[i] = &block[i];
    }
    *list = pointers;
    *count = n;
    return 0;
}

int lgCheckInfo(ZE_LOGINFO loginfo) {
    return ZES_loginfo_is_ok(loginfo) ? 0 : ZE_INVALID_LOGINFO_OBJECT;
}

int lgIdList(ZE_CONNECTION r, LONG opcode, ZE_LOG fdes, LONG num_ids, const LONG* idbuf) {
    return lgStatus(
        r, opcode,
        [&] {
            if (idbuf == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            return num_ids < 0 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, fdes) == 0 && CH_write_long(ch, num_ids) == 0 &&
                   CH_write_fid_array(ch, idbuf, num_ids) == 0;
        });
}

int lgByName(ZE_CONNECTION r, LONG opcode, const WCHAR* name) {
    return lgStatus(
        r, opcode, [&] { return name == nullptr ? static_cast<int>(kLgNotFound) : 0; },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, name) == 0; });
}

int lgGrantOrRevoke(ZE_CONNECTION r, LONG opcode, const WCHAR* owner, const WCHAR* user) {
    return lgStatus(
        r, opcode,
        [&] {
            return owner == nullptr || user == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, owner) == 0 && CH_write_string(ch, user) == 0;
        });
}

int lgListCall(ZE_CONNECTION r, LONG opcode, const WCHAR* owner, const WCHAR* table,
               bool with_table, ZE_LOGINFO** list, LONG* count) {
    return lgCall(
        r, opcode,
        [&] {
            if (list == nullptr || count == nullptr || (with_table && table == nullptr))
                return static_cast<int>(ZE_INVALID_POINTER);
            *list = nullptr;
            *count = 0;
            return 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, owner != nullptr ? owner : u"") == 0 &&
                   (!with_table || CH_write_string(ch, table) == 0);
        },
        [&](ZES_CHANNEL* ch, int status) { return lgReadList(ch, status, list, count); });
}

} // namespace

// ---- Log files by name and descriptor -------------------------------------------------

int ZE_log_openW_API(ZE_CONNECTION r, const WCHAR* lfname, WCHAR* table, LONG mode, LONG type,
                     ZE_LOG* fd_ptr) {
    return lgCall(
        r, ZEL_CMD_OpenLog,
        [&] {
            if (table == nullptr || lfname == nullptr || fd_ptr == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            if (mode == 0 && CH_check_zel30_protocol(r->channel))
                return static_cast<int>(ZE_INVALID_PARAM_VALUE);
            return 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, lfname) == 0 && CH_write_long(ch, mode) == 0 &&
                   ((mode != 1 && mode != 3) || CH_write_string(ch, table) == 0) &&
                   CH_write_long(ch, type) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            if (mode == 2 && CH_read_string(ch, table, kLgNameUnits) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            return CH_read_long(ch, fd_ptr) == 0 ? 0 : static_cast<int>(ZE_NET_FAILURE);
        });
}

int ZE_log_close_API(ZE_CONNECTION r, ZE_LOG fdes) {
    return lgStatus(r, ZEL_CMD_CloseLog, lgNone,
                    [&](ZES_CHANNEL* ch) { return CH_write_long(ch, fdes) == 0; });
}

int ZE_log_deleteW_API(ZE_CONNECTION r, const WCHAR* lfname) {
    return lgByName(r, ZEL_CMD_DeleteLog, lfname);
}

int ZE_log_add_id_API(ZE_CONNECTION r, ZE_LOG fdes, LONG fid) {
    return lgStatus(
        r, ZEL_CMD_LogId, [&] { return fid <= 0 ? static_cast<int>(kLgRowNotFound) : 0; },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, fdes) == 0 && CH_write_long(ch, fid) == 0;
        });
}

int ZE_log_add_id_list_API(ZE_CONNECTION r, ZE_LOG fdes, LONG num_ids, const LONG* idbuf) {
    return lgIdList(r, ZEL_CMD_LogIdList, fdes, num_ids, idbuf);
}

int ZE_log_delete_id_list_API(ZE_CONNECTION r, ZE_LOG fdes, LONG num_ids, const LONG* idbuf) {
    return lgIdList(r, ZEL_CMD_LogDeleteIdList, fdes, num_ids, idbuf);
}

int ZE_log_sortW_API(ZE_CONNECTION r, const WCHAR* lfname) {
    return lgCounted(
        r, ZEL_CMD_SortLog, [&] { return lfname == nullptr ? static_cast<int>(kLgNotFound) : 0; },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, lfname) == 0; });
}

int ZE_log_count_API(ZE_CONNECTION r, ZE_LOG fdes) {
    return lgCounted(r, ZEL_CMD_LogCount, lgNone,
                     [&](ZES_CHANNEL* ch) { return CH_write_long(ch, fdes) == 0; });
}

int ZE_log_set_typeW_API(ZE_CONNECTION r, const WCHAR* logfile, LONG type) {
    return lgStatus(
        r, ZEL_CMD_SetLogType,
        [&] {
            if (logfile == nullptr)
                return static_cast<int>(kLgNotFound);
            return type != 1 && type != 2 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, logfile) == 0 && CH_write_long(ch, type) == 0;
        });
}

int ZE_log_combineW_API(ZE_CONNECTION r, const WCHAR* logfile1, const WCHAR* logfile2,
                        const WCHAR* logfile12, LONG operation) {
    // The status of a combination is the number of ids of its result.
    return lgStatus(
        r, ZEL_CMD_CombineLogs,
        [&] {
            if (logfile1 == nullptr || logfile2 == nullptr)
                return static_cast<int>(kLgNotFound);
            if (logfile12 == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            return operation < 1 || operation > 4 ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, logfile1) == 0 && CH_write_string(ch, logfile2) == 0 &&
                   CH_write_string(ch, logfile12) == 0 && CH_write_long(ch, operation) == 0;
        });
}

int ZE_log_copyW_API(ZE_CONNECTION r, const WCHAR* oldlogfile, const WCHAR* newlogfile) {
    if (oldlogfile != nullptr && newlogfile != nullptr &&
        ZES_wstrcmp(oldlogfile, newlogfile) == 0) {
        int rc = ZES_connection_ok(r);
        if (rc != 0)
            return rc;
        ZES_clear_connection_error(r);
        return ZES_connection_return(r, 0, 1);
    }
    return lgStatus(
        r, ZEL_CMD_CopyLog,
        [&] {
            return oldlogfile == nullptr || newlogfile == nullptr ? static_cast<int>(kLgNotFound)
                                                                  : 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, oldlogfile) == 0 && CH_write_string(ch, newlogfile) == 0;
        });
}

int ZE_log_make_nameW_API(ZE_CONNECTION r, WCHAR* logfile) {
    return lgCall(
        r, ZEL_CMD_MakeLogName,
        [&] { return logfile == nullptr ? static_cast<int>(kLgNotFound) : 0; },
        [](ZES_CHANNEL*) { return true; },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            return CH_read_string(ch, logfile, kLgNameUnits) == 0
                       ? 0
                       : static_cast<int>(ZE_NET_FAILURE);
        });
}

// ---- Log files by description ------------------------------------------------------------

int ZE_log_open_log_API(ZE_CONNECTION r, ZE_LOGINFO loginfo, LONG mode, ZE_LOG* log) {
    return lgCall(
        r, ZEL_CMD_LogOpenByLoginfo,
        [&] {
            int rc = lgCheckInfo(loginfo);
            return rc != 0 ? rc : (log == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_logfile(ch, loginfo) == 0 && CH_write_long(ch, mode) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            int rc = lgReadRecord(ch, loginfo);
            if (rc == 0 && CH_read_long(ch, log) != 0)
                rc = ZE_NET_FAILURE;
            return rc;
        });
}

int ZE_log_get_by_nameW_API(ZE_CONNECTION r, const WCHAR* logfile_name, ZE_LOGINFO loginfo) {
    return lgCall(
        r, ZEL_CMD_LogGetByName,
        [&] {
            return logfile_name == nullptr ? static_cast<int>(ZE_INVALID_POINTER)
                                           : lgCheckInfo(loginfo);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, logfile_name) == 0; },
        [&](ZES_CHANNEL* ch, int status) {
            return status != 0 ? status : lgReadRecord(ch, loginfo);
        });
}

int ZE_log_get_by_ownerW_API(ZE_CONNECTION r, const WCHAR* owner, ZE_LOGINFO** list, LONG* count) {
    return lgListCall(r, ZEL_CMD_LogGetByOwner, owner, nullptr, false, list, count);
}

int ZE_log_get_by_tableW_API(ZE_CONNECTION r, const WCHAR* log_owner, const WCHAR* table,
                             ZE_LOGINFO** list, LONG* count) {
    return lgListCall(r, ZEL_CMD_LogGetByTable, log_owner, table, true, list, count);
}

int ZE_log_get_open_log_info_API(ZE_CONNECTION r, ZE_LOG log, ZE_LOGINFO loginfo) {
    return lgCall(
        r, ZEL_CMD_LogGetOpenLoginfo,
        [&] { return log == 0 ? static_cast<int>(ZE_INVALID_POINTER) : lgCheckInfo(loginfo); },
        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, log) == 0; },
        [&](ZES_CHANNEL* ch, int status) {
            return status != 0 ? status : lgReadRecord(ch, loginfo);
        });
}

int ZE_log_create_API(ZE_CONNECTION r, ZE_LOGINFO loginfo) {
    return lgCall(
        r, ZEL_CMD_LogCreate, [&] { return lgCheckInfo(loginfo); },
        [&](ZES_CHANNEL* ch) { return CH_write_logfile(ch, loginfo) == 0; },
        [&](ZES_CHANNEL* ch, int status) {
            return status != 0 ? status : lgReadRecord(ch, loginfo);
        });
}

int ZE_log_alter_API(ZE_CONNECTION r, ZE_LOGINFO loginfo) {
    return lgStatus(
        r, ZEL_CMD_LogAlter, [&] { return lgCheckInfo(loginfo); },
        [&](ZES_CHANNEL* ch) { return CH_write_logfile(ch, loginfo) == 0; });
}

int ZE_log_count_ids_API(ZE_CONNECTION r, ZE_LOGINFO loginfo) {
    return lgCounted(
        r, ZEL_CMD_LogCountIds, [&] { return lgCheckInfo(loginfo); },
        [&](ZES_CHANNEL* ch) { return CH_write_logfile(ch, loginfo) == 0; });
}

int ZE_log_get_id_list_API(ZE_CONNECTION r, ZE_LOG log, LONG max_num_ids, LONG* num_ids,
                           LONG* idbuf) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    if (max_num_ids <= 0)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    if (num_ids == nullptr || idbuf == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *num_ids = 0;
    ZES_CHANNEL* ch = r->channel;
    LONG filled = 0;
    LONG status = 0;
    while (filled < max_num_ids) {
        rc = ZES_srvr_command(ch, ZEL_CMD_LogGetIdList);
        if (rc != 0)
            return ZES_connection_return(r, rc, 1);
        if (CH_write_long(ch, log) != 0 || CH_write_long(ch, max_num_ids - filled) != 0 ||
            CH_read_long(ch, &status) != 0)
            return ZES_connection_return(r, ZE_NET_FAILURE, 1);
        if (status != 0 && status != ZE_FINISHED)
            break;
        LONG k = 0;
        if (CH_read_long(ch, &k) != 0)
            return ZES_connection_return(r, ZE_NET_FAILURE, 1);
        if (k <= 0)
            break;
        // More ids than were asked for would overrun the caller's buffer.
        if (k > max_num_ids - filled)
            return ZES_connection_return(r, ZE_NET_FAILURE, 1);
        if (CH_read_fid_array(ch, idbuf + filled, k) != 0)
            return ZES_connection_return(r, ZE_NET_FAILURE, 1);
        filled += k;
        *num_ids = filled;
        if (status == ZE_FINISHED)
            break;
    }
    return ZES_connection_return(r, static_cast<int>(status), 1);
}

int ZE_log_grant_accessW_API(ZE_CONNECTION r, const WCHAR* owner, const WCHAR* user) {
    return lgGrantOrRevoke(r, ZEL_CMD_LogGrantAccess, owner, user);
}

int ZE_log_revoke_accessW_API(ZE_CONNECTION r, const WCHAR* owner, const WCHAR* user) {
    return lgGrantOrRevoke(r, ZEL_CMD_LogRevokeAccess, owner, user);
}

// ---- Keyset tables ------------------------------------------------------------------------

namespace {

// Keyset tables need a server above release 92003.
int lgKeysetServer(ZE_CONNECTION r) {
    return r->server_release.release > 92003 ? 0 : static_cast<int>(ZE_IOMGR_NOT_AVAILABLE);
}

} // namespace

int ZE_keysettable_createW_API(ZE_CONNECTION r, WCHAR* table) {
    return lgCall(
        r, ZEL_CMD_KeysettableCreate,
        [&] {
            return table == nullptr ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : lgKeysetServer(r);
        },
        [](ZES_CHANNEL*) { return true; },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            return CH_read_string(ch, table, kLgNameUnits) == 0 ? 0
                                                                : static_cast<int>(ZE_NET_FAILURE);
        });
}

int ZE_keysettable_removeW_API(ZE_CONNECTION r, const WCHAR* table) {
    return lgStatus(
        r, ZEL_CMD_KeysettableRemove,
        [&] {
            return table == nullptr ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : lgKeysetServer(r);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
}

int ZE_keysettable_get_keyset_id_API(ZE_CONNECTION r, LONG* keyset_id) {
    return lgCall(
        r, ZEL_CMD_KeysettableGetKeysetID,
        [&] {
            return keyset_id == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : lgKeysetServer(r);
        },
        [](ZES_CHANNEL*) { return true; },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            return CH_read_long(ch, keyset_id) == 0 ? 0 : static_cast<int>(ZE_NET_FAILURE);
        });
}

int ZE_keysettable_delete_keyset_API(ZE_CONNECTION r, LONG keyset_id) {
    return lgStatus(
        r, ZEL_CMD_KeysettableDeleteKeyset, [&] { return lgKeysetServer(r); },
        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, keyset_id) == 0; });
}
