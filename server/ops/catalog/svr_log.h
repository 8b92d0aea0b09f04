// The log-file commands of a connection: opening, closing and deleting log
// files, adding, deleting and reading their row ids through descriptors,
// counting, sorting, combining and copying them, their records by name,
// owner, table and descriptor, creation and alteration, and read access
// for other users. Each handler reads its whole request, calls the
// database layer's log-file function and answers the status and, on 0, its
// results; a database-layer failure leaves the layer's extended error in
// the connection's error record.
//
// Id lists from the client are read in runs of at most SV_LOG_ID_RUN ids,
// each handed to the layer before the next is read, so that a count from
// the wire never sizes an allocation.
//
// Threads: like every handler, these belong to the connection's command-loop
// thread.
#pragma once

#include "svr_info.h"
#include "zeltypes.h"

enum { SV_LOG_ID_RUN = 32000, SV_LOG_MAX_ID_REPLY = 1000 };

int SV_open_log(srvr_info* handle);             // 15 OpenLog
int SV_close_log(srvr_info* handle);            // 16 CloseLog
int SV_delete_log(srvr_info* handle);           // 17 DeleteLog
int SV_log_id(srvr_info* handle);               // 18 LogId
int SV_log_id_list(srvr_info* handle);          // 19 LogIdList
int SV_sort_log(srvr_info* handle);             // 33 SortLog
int SV_count_log(srvr_info* handle);            // 34 LogCount
int SV_set_log_type(srvr_info* handle);         // 38 SetLogType
int SV_log_combine(srvr_info* handle);          // 39 CombineLogs
int SV_log_copy(srvr_info* handle);             // 40 CopyLog
int SV_make_log_name(srvr_info* handle);        // 41 MakeLogName
int SV_log_open_by_loginfo(srvr_info* handle);  // 150 LogOpenByLoginfo
int SV_log_get_by_name(srvr_info* handle);      // 151 LogGetByName
int SV_log_get_by_owner(srvr_info* handle);     // 152 LogGetByOwner
int SV_log_get_by_table(srvr_info* handle);     // 153 LogGetByTable
int SV_log_get_open_loginfo(srvr_info* handle); // 154 LogGetOpenLoginfo
int SV_log_create(srvr_info* handle);           // 155 LogCreate
int SV_log_alter(srvr_info* handle);            // 156 LogAlter
int SV_log_count_ids(srvr_info* handle);        // 157 LogCountIds
int SV_log_get_id_list(srvr_info* handle);      // 158 LogGetIdList
int SV_log_delete_id_list(srvr_info* handle);   // 159 LogDeleteIdList
int SV_log_grant_access(srvr_info* handle);     // 192 LogGrantAccess
int SV_log_revoke_access(srvr_info* handle);    // 193 LogRevokeAccess

// Row ids by UUID into a new log file.
int SV_stream_query_rowid_by_uuid(srvr_info* handle); // 256 QueryRowidByUuid

// Keyset tables of the connection.
int SV_keysettable_create(srvr_info* handle);           // 272 KeysettableCreate
int SV_keysettable_remove(srvr_info* handle);           // 273 KeysettableRemove
int SV_keysettable_delete_keyset_id(srvr_info* handle); // 274 KeysettableDeleteKeyset
int SV_keysettable_get_keyset_id(srvr_info* handle);    // 275 KeysettableGetKeysetID

// The log system of the connection: started once the server is known in
// the process information (its id becomes the session tag of its temporary
// log files), ended before the instance closes.
int log_system_start(srvr_info* handle);
void log_system_end(srvr_info* handle);
