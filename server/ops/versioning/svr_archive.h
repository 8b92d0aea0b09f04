// History archives of multiversion tables: an archive ties an archiving
// table to a history table that keeps every version of its rows with the
// span during which it was current. The operations make and remove an
// archive, find its definition and move the changes between two states
// into the history tables; the handlers answer the archive commands.
//
// Every operation returns 0 or a negative engine code; a failure of the
// database layer leaves its extended error in connectionError.
#pragma once

#include <cstdint>

#include "svr_info.h"

struct _ZE_ArchiveInfo;
struct ZE_REGINFO;

enum SvArchiveStatus : LONG {
    SV_ARCHIVE_ALREADY = -413,      // "This table has already been enabled for archiving ..."
    SV_ARCHIVE_NOT_ENABLED = -414,  // "This table has not been enabled for archiving ..."
    SV_ARCHIVE_BAD_DATABASE = -162, // "Invalid database name"
    SV_ARCHIVE_TABLE_EXISTS = -62,  // "Table already exists"
    SV_ARCHIVE_STATE_IN_USE = -191, // "State in use -- definition being modified"
    SV_ARCHIVE_TABLE_LOCKED = -248, // "Table is already locked"
    SV_ARCHIVE_NO_PERMISSION = -25, // "Insufficient permissions"
};

// Makes the archive the record describes: the history table (created,
// registered, indexed and filled from the DEFAULT version's state) and the
// definition. The record's date-column names may be folded in place. A
// failure after the table lock takes the history table away again and
// keeps the first error for the client.
int archive_create(srvr_info* handle, _ZE_ArchiveInfo* archive);
// Removes the archive of the table; the history table stays, an ordinary
// table from then on.
int archive_delete(srvr_info* handle, const WCHAR* archiving_table);
// The registration of the history table of an archiving table's archive
// (cleared first).
int archive_get_history_registration(srvr_info* handle, const ZE_REGINFO* registration,
                                     ZE_REGINFO* history);
// The archive of a table named by its archiving table or (when that is
// null) its history table.
int archive_get_info(srvr_info* handle, const WCHAR* archiving_table, const WCHAR* history_table,
                     _ZE_ArchiveInfo* archive);
// Archives the archiving tables changed between the two states; the time
// the archiving took as *archive_time.
int state_archive_tables(srvr_info* handle, int64_t low_state_id, int64_t high_state_id,
                         int32_t* archive_time);

// The index name of a history table's XML column, made in place from the
// business column's: "_h" appended, a name of more than 28 characters cut
// to its first 29 first (the room holds 31 characters).
void archive_history_index_name(WCHAR* name);

// 266 ArchiveCreate, 267 ArchiveDelete, 281 ArchiveGetByArchivingTable,
// 282 ArchiveGetByHistoryTable, 271 StateArchiveTables.
int SV_archive_create(srvr_info* handle);
int SV_archive_delete(srvr_info* handle);
int SV_archive_get_info_by_archiving_table(srvr_info* handle);
int SV_archive_get_info_by_history_table(srvr_info* handle);
int SV_state_archive_tables(srvr_info* handle);
