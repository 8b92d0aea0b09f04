#pragma once

#include "zeldb_records.h"

// The instance-level queries of the DB2 layer on an open connection: who is
// connected and whether it is the engine's administrator; how many layers,
// metadata records, raster columns and states the instance holds, and which
// layer and raster-column numbers are taken; the largest version, metadata,
// locator and state ids; the instance's release record in the VERSION
// system table.
//
// Every DBMS failure leaves the DBMS code and texts in the connection's
// extended error before -51 is returned; counts, bitmaps and largest ids
// leave their outputs at 0 (or without a bit set) on failure.
//
// This header must not include dbconn.h.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_BITMAP;

enum {
    DB_STORAGE_TEXT_UNITS = 8001, // a storage text of the system tables
    DB_ERR_NO_RELEASE_TABLE = -88,
    DB_ERR_RELEASE_TABLE_EXISTS = -89,
    DB_ERR_BAD_LAYER_NUMBER = -28,
    DB_ERR_BAD_RASCOL_NUMBER = -227,
    DB_ERR_BAD_DBA_PASSWORD = -93,
    DB_RELEASE_NO_ROW = 110
};

// The storage texts of the system tables (DBTUNE keyword DATA_DICTIONARY):
// valid when the marker is above 99; an empty text adds nothing.
struct DB_SysTabStorage {
    int16_t marker;
    WCHAR b_storage[DB_STORAGE_TEXT_UNITS];
    WCHAR b_index_user[DB_STORAGE_TEXT_UNITS];
    WCHAR b_index_rowid[DB_STORAGE_TEXT_UNITS];
    WCHAR states_table[DB_STORAGE_TEXT_UNITS];
    WCHAR states_index[DB_STORAGE_TEXT_UNITS];
    WCHAR state_lineages_table[DB_STORAGE_TEXT_UNITS];
    WCHAR state_lineages_index[DB_STORAGE_TEXT_UNITS];
    WCHAR versions_table[DB_STORAGE_TEXT_UNITS];
    WCHAR versions_index[DB_STORAGE_TEXT_UNITS];
    WCHAR mvtables_modified_table[DB_STORAGE_TEXT_UNITS];
    WCHAR mvtables_modified_index[DB_STORAGE_TEXT_UNITS];
    WCHAR xml_index_tags_table[DB_STORAGE_TEXT_UNITS];
    WCHAR xml_index_tags_index[DB_STORAGE_TEXT_UNITS];
};

// ---- Identity ----------------------------------------------------------------------

// The record's user when known (copied to out); else asked of the DBMS and
// stored in the record (not in out), quoted when the name needs it: 0; -1
// for a name of 30 characters that would need quotes (left unquoted); -51.
int DB_instance_get_real_user(_DB_ConnectionRecord* conn, WCHAR* out);
int DB_instance_get_current_user(_DB_ConnectionRecord* conn, WCHAR* out);
int DB_instance_get_admin_user(_DB_ConnectionRecord* conn, WCHAR* out); // "ZEL"
// 1 when user is "ZEL" ignoring case; 0 otherwise (also missing or empty).
int DB_instance_user_is_zel_admin(_DB_ConnectionRecord* conn, const WCHAR* user);
int DB_instance_check_password(const WCHAR* password); // 0: no restriction
// -1 unless the record was opened as the administrator; 0 when the password
// equals the administrator's ignoring case, else -93.
int DB_instance_check_dba_password(_DB_ConnectionRecord* conn, const WCHAR* password);

// ---- Counts ------------------------------------------------------------------------

// The layers, with the single spatial columns of the spatial catalogue that
// are not layers yet (registered on first use) unless the server
// configuration disables that; the adds tables A<n> of versioned tables are
// not counted.
int DB_instance_get_layer_count(_DB_ConnectionRecord* conn, int32_t* count);
// where: a condition (leading blanks and "where " dropped), or null.
int DB_instance_get_metadata_count(_DB_ConnectionRecord* conn, const WCHAR* where, int32_t* count);
int DB_instance_get_metadata_count_by_table(_DB_ConnectionRecord* conn, const WCHAR* table,
                                            int32_t* count);
int DB_instance_get_rascol_count(_DB_ConnectionRecord* conn, int32_t* count);
int DB_instance_get_state_count(_DB_ConnectionRecord* conn, int32_t* count);

// ---- Numbers in use (bit n-1 set: number n taken) ---------------------------------

// 0, -12, -28 (a number outside 1..maximum) or -51; on the second
// connection.
int DB_instance_get_layer_number_bitmap(_DB_ConnectionRecord* conn, int32_t maximum,
                                        ZES_BITMAP** bitmap);
// The same for raster columns; -227 for a number outside 1..maximum.
int DB_instance_get_rascol_number_bitmap(_DB_ConnectionRecord* conn, int32_t maximum,
                                         ZES_BITMAP** bitmap);

// ---- Largest ids (0 for an empty table) --------------------------------------------

int DB_instance_get_max_version_id(_DB_ConnectionRecord* conn, int32_t* id);
int DB_instance_get_max_metadata_id(_DB_ConnectionRecord* conn, int32_t* id);
int DB_instance_get_max_locator_id(_DB_ConnectionRecord* conn, int32_t* id);
int DB_instance_get_max_state_id(_DB_ConnectionRecord* conn, int64_t* id);

// ---- Release -----------------------------------------------------------------------

// Creates VERSION with the record as its one row, readable by PUBLIC: 0,
// -89 or -51.
int DB_instance_release_table_create(_DB_ConnectionRecord* conn, const DB_InstanceRelease* release,
                                     const DB_SysTabStorage* storage);
// 0, 110 (no row), -88 (no VERSION table) or -51. A table of the older form
// (without lowest_server_release) leaves that field as the caller set it.
int DB_instance_get_release(_DB_ConnectionRecord* conn, DB_InstanceRelease* release);
// Rewrites the row of the old release number: 0 (also when no row has it),
// -88 or -51.
int DB_instance_update_release(_DB_ConnectionRecord* conn, int32_t old_release,
                               const DB_InstanceRelease* release);
