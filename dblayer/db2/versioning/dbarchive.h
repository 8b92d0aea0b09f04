#pragma once

// History archiving of multiversioned registered tables on DB2: the
// history table of an archiving table, its first fill from one state, the
// archive records of ZEL_ARCHIVES (through the engine's procedures
// zel_archives_ins and zel_archives_del), and the folding of the changes
// of a range of states into the history.
//
// A history row carries the business columns of one version of a row, a
// row id of its own (from the history registration's generator, id type
// 2) and the dates the version was current from and to; a version still
// current has the open to-date 9999-12-31-23.59.59.999999.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_ListSubquery;
struct _ZE_ArchiveInfo;
struct ZE_COLUMN_DEFW;
struct ZE_REGINFO;

enum {
    DB_ARCHIVE_ERR_DATABASE = -162, // the archiving table is in another database
    DB_ARCHIVE_ERR_NOT_ENABLED = -414,
    DB_ARCHIVE_ID_BLOCK = 100,    // row ids taken from the generator at a time
    DB_ARCHIVE_VALUE_COUNT = 6,   // the values bound to a history copy's from clause
    DB_ARCHIVE_TABLE_UNITS = 226, // a table name of the archive record
    DB_ARCHIVE_COLUMN_UNITS = 32  // a column name of the archive record
};

// The history table (kind 3 of the adds-or-history builder) named
// history_table, with the two date columns: -162 when the archiving table
// is not in the current database, else the builder's result.
int DB_archive_create_history(_DB_ConnectionRecord* conn, const ZE_REGINFO* archiving_reg,
                              const WCHAR* history_table, const WCHAR* from_column,
                              const WCHAR* to_column);
// Fills the history table with the archiving table's rows as seen in the
// state and records the archive (committed on the second connection): the
// to-date index R<h>__todate_h, the rows stamped from the archive time (the
// record's start time when it is set and not later than the DBMS time),
// the generator state of the id table (id type 2 excepted), the XML
// documents and the rasters of those rows. -87, -172, the copies' codes,
// -51.
int DB_archive_init_history(_DB_ConnectionRecord* conn, int32_t column_count,
                            const ZE_COLUMN_DEFW* columns, const ZE_REGINFO* archiving_reg,
                            const ZE_REGINFO* history_reg, const _ZE_ArchiveInfo* info,
                            int64_t state_id);
// Deletes the archive record of the archiving table: 0, the procedure's
// mapped code, -51.
int DB_archive_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid);
// Reads one archive record: by the archiving id when it is 1 or more, else
// by the history id; the names through the server's
// registration callbacks. 0, -414 without a record, the failure's code.
int DB_archive_get_info(_DB_ConnectionRecord* conn, int32_t archiving_regid, int32_t history_regid,
                        _ZE_ArchiveInfo* out_info);

// Copies into the history table every row that "SELECT <columns> <from
// clause>" returns, with a new history row id, archive_time as from-date
// and the open to-date. The from clause's markers take the six values in
// turn (again from the first when it holds more); a layer's shapes travel
// with the rows. 0 or the failure's code.
int S_history_table_insert(_DB_ConnectionRecord* conn, int32_t column_count,
                           const WCHAR* const* column_names, const WCHAR* from_column,
                           const WCHAR* to_column, const WCHAR* from_clause,
                           const ZE_REGINFO* archiving_reg, const ZE_REGINFO* history_reg,
                           LONG archive_time, const int64_t* values);

// Folds the changes of the states of the three subqueries into the
// history table of the archiving table: the open history rows of rows
// changed or deleted are closed at archive_time, the new versions inserted
// from it, with their XML documents and rasters. Neither commits nor rolls
// back. The callbacks' codes, the statements' codes.
int DB_registered_table_archive_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* archiving_reg,
                                      LONG archive_time, const _DB_ListSubquery* subqueries);
