// Instance administration over a connection: one command each on the
// connection's channel for the instance's status, its users, each
// process's counters and every process's locks, the switch between
// accepting and blocking new connections, the instance list and the
// alteration of the server configuration; the free calls of the lists and
// the narrow forms.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cltable.h"
#include "cltrace.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zelinstanceapi.h"
#include "zelobjectlock.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"
#include "zelwstr.h"

namespace {

// The most records a list answer may announce (what the shared state of
// an instance can hold by far).
const LONG kInMaxListRecords = 1 << 20;
// The status of a refusal on a read-only instance (it names no parameter).
const int kInReadOnly = -302;

// The frame of a command: the connection taken and its error cleared, the
// arguments checked, the server's release, the opcode and the status. The
// status (or the first failure) comes back; the caller leaves through
// ZES_connection_return.
template <class Check, class Write>
int inCommand(ZE_CONNECTION r, LONG opcode, Check check, Write write) {
    // Arguments are checked before the server's release and before anything is sent, so a bad
    // argument costs no exchange. The writer runs only when both tests have passed.
    int rc = check();
    if (rc == 0 && !ztable::currentServer(r))
        rc = ZE_IOMGR_NOT_AVAILABLE;
    if (rc == 0)
        rc = ztable::send(r, opcode, write);
    return rc;
}

// A list of records of one kind: the status, then (on 0) the count and,
// when it is above 0, the list as the channel's list reader of the kind
// reads it (its own count, then the records).
template <class Record, class Read>
int inList(ZE_CONNECTION r, LONG opcode, Record** list, LONG* count, Read read) {
    // The count is cleared even before the connection is tested, so it reads 0 after an unusable
    // connection too.
    if (count != nullptr)
        *count = 0;
    // This failure returns directly; once the connection has been accepted, each exit goes through
    // ZES_connection_return.
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    if (list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *list = nullptr;
    // List commands have no arguments, so the check passes at once and the writer sends nothing.
    rc = inCommand(
        r, opcode, [] { return 0; }, [](ZES_CHANNEL*) { return true; });
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // This count comes ahead of the list reader's own, and it decides how much memory is taken.
    LONG n = 0;
    if (CH_read_long(r->channel, &n) != 0)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    // A count of 0 or less is the answer itself (a negative one a refusal).
    if (n <= 0)
        return ZES_connection_return(r, n, 1);
    // The limit is 1 << 20, or 1048576 records. Above it the announced records are left unread, so
    // the channel is marked broken: its next bytes would otherwise be taken for another answer.
    if (n > kInMaxListRecords) {
        CH_mark_broken(r->channel);
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    }
    auto* records = static_cast<Record*>(ZES_calloc(static_cast<size_t>(n), sizeof(Record)));
    // The records are still on the channel here as well, so running out of memory also breaks it.
    if (records == nullptr) {
        CH_mark_broken(r->channel);
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    }
    LONG got = 0;
    // The two counts must agree: 5 announced and 4 read is a network failure. The caller's list is
    // still null and its count 0 at this point.
    if (read(r->channel, records, n, &got) != 0 || got != n) {
        ZES_free(records);
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    }
    *list = records;
    *count = n;
    return ZES_connection_return(r, 0, 1);
}

// A list is one block of records, so the count is not needed to free it. A negative count is taken
// as a sign of no list, and nothing is freed.
template <class Record> void inFree(Record* list, LONG count) {
    if (list != nullptr && count >= 0)
        ZES_free(list);
}

} // namespace

// ---- Lists ----------------------------------------------------------------------------------

int ZE_connection_get_instance_layerlocks_API(ZE_CONNECTION r, ZE_INSTANCE_LOCK** list,
                                              LONG* count) {
    // The record type is deduced from the list pointer, and the reader must accept that same type.
    // A mismatched pair therefore fails to compile.
    return inList(r, ZEL_CMD_GetAllLayerLocks, list, count, CH_read_ze_instance_layer_lock_list);
}

int ZE_connection_get_instance_statelocks_API(ZE_CONNECTION r, ZE_INSTANCE_STATE_LOCK** list,
                                              LONG* count) {
    return inList(r, ZEL_CMD_GetAllStateLocks, list, count, CH_read_ze_instance_state_lock_list);
}

int ZE_connection_get_instance_tablelocks_API(ZE_CONNECTION r, ZE_INSTANCE_TABLE_LOCK** list,
                                              LONG* count) {
    return inList(r, ZEL_CMD_GetAllTableLocks, list, count, CH_read_ze_instance_table_lock_list);
}

int ZE_connection_get_instance_versionlocks_API(ZE_CONNECTION r, ZE_INSTANCE_VERSION_LOCK** list,
                                                LONG* count) {
    return inList(r, ZEL_CMD_GetAllVersionLocks, list, count,
                  CH_read_ze_instance_version_lock_list);
}

int ZE_connection_get_instance_statistics_API(ZE_CONNECTION r, ZE_INSTANCE_STATS** list,
                                              LONG* count) {
    return inList(r, ZEL_CMD_GetAllUserStatistics, list, count, CH_read_ze_instance_stats_list);
}

int ZE_connection_get_instance_usersW_API(ZE_CONNECTION r, ZE_INSTANCE_USER** list, LONG* count) {
    return inList(r, ZEL_CMD_GetAllUsersList, list, count, CH_read_ze_instance_user_list);
}

// Goes its own way because its list is an array of pointers, which inList does not build. The
// opening steps and the order of tests are the same.
int ZE_connection_get_instance_objectlocks_API(ZE_CONNECTION r, ZE_OBJECTLOCKINFO*** list,
                                               LONG* count) {
    if (count != nullptr)
        *count = 0;
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    if (list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *list = nullptr;
    rc = inCommand(
        r, ZEL_CMD_GetAllObjectLocks, [] { return 0; }, [](ZES_CHANNEL*) { return true; });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    // A failure comes before the count. With rc at 0, a negative count is returned as the status,
    // and 0 is a success with a null list.
    if (rc != 0 || n <= 0)
        return ZES_connection_return(r, rc != 0 ? rc : n, 1);
    // The block reader is handed the caller's list directly, and the count is stored only when it
    // succeeds.
    rc = ZES_objectlock_read_block(r->channel, n, list);
    if (rc == 0)
        *count = n;
    return ZES_connection_return(r, rc, 1);
}

// ---- Status and control ------------------------------------------------------------------

int ZE_connection_get_instance_statusW_API(ZE_CONNECTION r, ZE_INSTANCE_STATUS* status) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    // The null test runs as the command's check, so it fails before the opcode is sent.
    rc = inCommand(
        r, ZEL_CMD_GetInstanceStatus,
        [&] { return status == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0; },
        [](ZES_CHANNEL*) { return true; });
    // The answer is read straight into the caller's record. A failed read is reported as
    // ZE_IOMGR_NOT_AVAILABLE here, where the list calls give ZE_NET_FAILURE.
    if (rc == 0 && CH_read_ze_instance_status(r->channel, status) != 0)
        rc = ZE_IOMGR_NOT_AVAILABLE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_instance_control_API(ZE_CONNECTION r, LONG option) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    rc = inCommand(
        r, ZEL_CMD_InstanceControl,
        [&] {
            // Option 0 has its own code, ZE_INVALID_POINTER; other values besides pause and resume
            // give ZE_INVALID_PARAM_VALUE.
            if (option == 0)
                return static_cast<int>(ZE_INVALID_POINTER);
            return option == ZE_INSTANCE_CONTROL_PAUSE || option == ZE_INSTANCE_CONTROL_RESUME
                       ? 0
                       : static_cast<int>(ZE_INVALID_PARAM_VALUE);
        },
        [&](ZES_CHANNEL* ch) {
            // The server is sent the state wanted and not the option: pause becomes blocking and
            // resume becomes accepting. The check has already run, so the second arm can only mean
            // resume.
            const LONG mode =
                option == ZE_INSTANCE_CONTROL_PAUSE ? ZE_INSTANCE_BLOCKING : ZE_INSTANCE_ACCEPTING;
            return CH_write_long(ch, mode) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

// Answers without a command to the server, from the open connection or else from the text of the
// instance name.
int ZE_connection_is_direct_connectW_API(ZE_CONNECTION r, const WCHAR* instance, BOOL* is_direct) {
    if (is_direct == nullptr)
        return ZE_INVALID_POINTER;
    // An open connection settles the question, and instance is then ignored and may be null.
    if (r != nullptr) {
        *is_direct = r->direct != 0 ? 1 : 0;
        return 0;
    }
    if (instance == nullptr)
        return ZE_INVALID_POINTER;
    // Apart from the direct flag, these outputs exist only because the parser fills them, and they
    // are dropped on return.
    WCHAR product[ZE_NAME_LEN] = {0}, server[ZE_NAME_LEN + 1] = {0};
    std::vector<WCHAR> name(ZE_INSTANCE_LEN + 1, 0), database(ZE_INSTANCE_LEN + 1, 0);
    char* params[ZE_MAX_INSTANCE_PARAMS] = {nullptr};
    int count = 0, direct = 0;
    int rc = ZES_parse_url_string_u(instance, product, server, name.data(), database.data(), &count,
                                    params, &direct, 0);
    // Parameter strings are freed before the status is looked at, so success and failure both
    // release them. The array starts as nulls, which keeps unused slots well defined.
    for (char*& p : params) {
        ZES_free(p);
        p = nullptr;
    }
    // After a failed parse *is_direct keeps its old value.
    if (rc != 0)
        return rc;
    *is_direct = direct != 0 ? 1 : 0;
    return 0;
}

// ---- Free calls ---------------------------------------------------------------------------

void ZE_instance_free_locks_API(ZE_INSTANCE_LOCK* list, LONG count) {
    inFree(list, count);
}
void ZE_instance_free_state_locks_API(ZE_INSTANCE_STATE_LOCK* list, LONG count) {
    inFree(list, count);
}
void ZE_instance_free_table_locks_API(ZE_INSTANCE_TABLE_LOCK* list, LONG count) {
    inFree(list, count);
}
void ZE_instance_free_version_locks_API(ZE_INSTANCE_VERSION_LOCK* list, LONG count) {
    inFree(list, count);
}
void ZE_instance_free_statistics_API(ZE_INSTANCE_STATS* list, LONG count) {
    inFree(list, count);
}
void ZE_instance_free_usersW_API(ZE_INSTANCE_USER* list, LONG count) {
    inFree(list, count);
}
// The narrow list is also a single block, made by ZES_instance_users_narrow, so the same free
// serves it.
void ZE_instance_free_users_API(ZE_INSTANCE_USERA* list, LONG count) {
    inFree(list, count);
}

// ---- The instance list -------------------------------------------------------------------

int ZE_connection_get_instance_list_API(ZE_CONNECTION r, ZE_INSTANCEINFO*** list, LONG* count) {
    // Follows the steps of inList, but hands out pointers to records and has its own allocation
    // and free calls.
    if (count != nullptr)
        *count = 0;
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    if (list == nullptr || count == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *list = nullptr;
    rc = inCommand(
        r, ZEL_CMD_InstanceGetList, [] { return 0; }, [](ZES_CHANNEL*) { return true; });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0 || n <= 0)
        return ZES_connection_return(r, rc != 0 ? rc : n, 1);
    // As with the other lists, an excessive count leaves unread records behind, so the channel
    // cannot be used further.
    if (n > kInMaxListRecords) {
        CH_mark_broken(r->channel);
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    }
    ZE_INSTANCEINFO** pointers = nullptr;
    rc = ZES_instance_list_alloc(n, &pointers);
    // The channel is marked broken because the announced records will not be read.
    if (rc != 0) {
        CH_mark_broken(r->channel);
        return ZES_connection_return(r, rc, 1);
    }
    LONG got = 0;
    // The reader gets pointers[0] as the start of n records, so the records behind the pointers
    // must lie in one run and in order. A different count is a failure even if the read itself
    // went well.
    if (CH_read_instance_list(r->channel, pointers[0], n, &got) != 0 || got != n) {
        // The list is still local here, so it is freed before returning and the caller keeps a
        // null list and a count of 0.
        ZE_instance_free_instance_list_API(n, pointers);
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    }
    // The records keep their live tag whatever the server sent.
    ZE_INSTANCEINFO live;
    // A scratch record supplies the tag, and its four bytes are then copied over those of each
    // record read.
    ZES_initialize_instanceinfo(&live);
    for (LONG i = 0; i < n; ++i)
        std::memcpy(pointers[i]->tag, live.tag, 4);
    *list = pointers;
    *count = n;
    return ZES_connection_return(r, 0, 1);
}

// ---- The server configuration's alteration ------------------------------------------------

int ZE_serverconfig_alterW_API(ZE_CONNECTION r, ZE_SERVERINFO info, ZE_SVRCONFIG_FAULT* fault) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    if (fault == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    // The handle is tested before its content. The content check also receives fault, so the
    // record can matter for a refusal made on the client.
    rc = ZES_server_info_ok(info);
    if (rc == 0)
        rc = ZES_serverinfo_check_alter(info, fault);
    if (rc == 0 && !ztable::currentServer(r))
        rc = ZE_IOMGR_NOT_AVAILABLE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    rc = ztable::send(r, ZEL_CMD_TableSvrConfigAlter,
                      [&](ZES_CHANNEL* ch) { return CH_write_serverInfo(ch, info) == 0; });
    // A refusal names the parameter: keyword, text and value (a read-only
    // refusal leaves the caller's record as it was).
    if (rc != 0 && rc != ZE_NET_FAILURE) {
        // The details are read for a read-only refusal too, as they would otherwise stay on the
        // channel. A local record takes them, so a broken read does not leave the caller's half
        // filled.
        ZE_SVRCONFIG_FAULT got;
        std::memset(&got, 0, sizeof got);
        if (CH_read_string(r->channel, got.name, ZE_SERVERCONFIG_NAME_LEN) != 0 ||
            CH_read_string(r->channel, got.text_value, ZE_SERVERCONFIG_VALUE_LEN) != 0 ||
            CH_read_long(r->channel, &got.numeric_value) != 0)
            return ZES_connection_return(r, ZE_NET_FAILURE, 1);
        ZES_serverconfig_error_clean(&got);
        if (rc != kInReadOnly)
            *fault = got;
    }
    return ZES_connection_return(r, rc, 1);
}

// The fault record goes in as well as out: its content is widened first and narrowed afterwards.
// When the wide call leaves it alone, the caller gets back what it passed in.
int ZE_serverconfig_alter_API(ZE_CONNECTION r, ZE_SERVERINFO info, ZE_SVRCONFIG_FAULTA* fault) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (fault == nullptr)
        return ZE_INVALID_POINTER;
    ZE_SVRCONFIG_FAULT wide;
    std::memset(&wide, 0, sizeof wide);
    ZES_WCharsFromAChars(wide.name, fault->name, ZE_SERVERCONFIG_NAME_LEN - 1);
    // The text value goes through the connection's converter, which can fail; in that case the
    // alteration is not sent.
    rc = ZES_toWChars(wide.text_value, fault->text_value, &r->converter, ZE_SERVERCONFIG_VALUE_LEN,
                      nullptr);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    wide.numeric_value = fault->numeric_value;
    // The outcome of the alteration is kept apart from rc, which the conversion back will
    // overwrite.
    const int result = ZE_serverconfig_alterW(r, info, &wide);
    ZES_ACharsFromWChars(fault->name, wide.name, ZE_SERVERCONFIG_NAME_LEN - 1);
    // The last position is set to 0 so that the name ends within its field however long the wide
    // one was.
    fault->name[ZE_SERVERCONFIG_NAME_LEN - 1] = 0;
    rc = ZES_fromWChars(fault->text_value, wide.text_value, &r->converter,
                        ZE_SERVERCONFIG_VALUE_LEN, nullptr);
    fault->numeric_value = wide.numeric_value;
    // A conversion error is reported only when the alteration returned 0. If the server refused,
    // its refusal is returned, even though the text could not be converted.
    if (result == 0 && rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    return result;
}

// ---- Narrow forms ---------------------------------------------------------------------------

int ZES_instance_users_narrow(ZE_INSTANCE_USER* wide, LONG n, ZES_CPGCNV* converter,
                              ZE_INSTANCE_USERA** list, LONG* count) {
    auto* narrow = static_cast<ZE_INSTANCE_USERA*>(
        ZES_calloc(static_cast<size_t>(n), sizeof(ZE_INSTANCE_USERA)));
    int rc = narrow == nullptr ? static_cast<int>(ZE_OUT_OF_CLMEM) : 0;
    // The loop ends at the first failed conversion, and does not start at all when the allocation
    // failed. Of the three strings only user_name goes through the converter and can set rc.
    for (LONG i = 0; i < n && rc == 0; ++i) {
        narrow[i].pid = wide[i].pid;
        narrow[i].start_time = wide[i].start_time;
        narrow[i].xdr_needed = wide[i].xdr_needed;
        ZES_ACharsFromWChars(narrow[i].os_name, wide[i].os_name, 32);
        ZES_ACharsFromWChars(narrow[i].host_name, wide[i].host_name, 32);
        rc = ZES_fromWChars(narrow[i].user_name, wide[i].user_name, converter, 33, nullptr);
    }
    ZE_instance_free_usersW(wide, n);
    // A failure drops the whole narrow list and resets the count, which still holds the number of
    // wide records.
    if (rc != 0) {
        ZES_free(narrow);
        *count = 0;
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    }
    *list = narrow;
    return 0;
}

int ZE_connection_get_instance_users_API(ZE_CONNECTION r, ZE_INSTANCE_USERA** list, LONG* count) {
    if (list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    ZE_INSTANCE_USER* wide = nullptr;
    int rc = ZE_connection_get_instance_usersW(r, &wide, count);
    // After an error or an empty answer there is no wide list to convert or free.
    if (rc != 0 || *count == 0)
        return rc;
    // The wide list passes to the narrowing call, which also frees it.
    return ZES_instance_users_narrow(wide, *count, &r->converter, list, count);
}

int ZE_connection_get_instance_status_API(ZE_CONNECTION r, ZE_INSTANCE_STATUSA* status) {
    if (status == nullptr)
        return ZE_INVALID_POINTER;
    // The wide record is local, and the caller's is filled only after the wide call returns 0, so
    // a failure leaves it untouched.
    ZE_INSTANCE_STATUS wide;
    std::memset(&wide, 0, sizeof wide);
    int rc = ZE_connection_get_instance_statusW(r, &wide);
    if (rc != 0)
        return rc;
    ZES_instance_status_narrow(&wide, status);
    return 0;
}

// ---- The public entries --------------------------------------------------------------------

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
// What each entry of the included header turns into depends on the macros in force at that point.
// They are undefined right after it, so the same names can be given another meaning elsewhere.
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelinstance_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
