#pragma once

// Rasters on DB2: rows of the raster table ZEL_RAS_<n> with their bands,
// the test whether a versioned table refers to a raster more than once,
// the removal of orphan rasters (neither the business table nor its adds
// table refers to them) and the deleted-raster log files that versioned
// operations fill with the raster ids of the rows they are about to drop:
// create the log, drop the rows, remove the orphans of the log, delete the
// log.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LogFile;
struct ZE_RASCOLINFO;
struct ZE_RASTERINFO;
struct ZE_REGINFO;

// 0, -234 (exists), -51; committed outside a user transaction.
int DB_raster_def_insert(_DB_ConnectionRecord* conn, ZE_RASTERINFO* raster);
// The raster with its bands' blocks, objects and rows; committed when
// commit is set (outside a user transaction).
int DB_raster_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                         int commit);
// 0, -235.
int DB_raster_get_info_by_id(_DB_ConnectionRecord* conn, void* stream, LONG rastercolumn_id,
                             LONG raster_id, ZE_RASTERINFO* raster);
int DB_raster_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max);

// *used 1 when two or more rows of the business and adds tables refer to
// the raster id. The statement is the caller's: prepared when prepare is
// set, kept prepared afterwards.
int db_is_raster_multiply_used(_DB_StreamRecord* stream, const WCHAR* business, const WCHAR* adds,
                               const WCHAR* rowid_column, const WCHAR* raster_column,
                               int32_t raster_id, int prepare, DB_CLI_DEF* statement, int* used);

// Deletes the rasters of the column that no row refers to (the adds table
// counted when versioned is not 0); by log: among the log's raster ids.
int db_rastercolumn_delete_orphan_rasters(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration,
                                          const ZE_RASCOLINFO* rascol, int versioned);
int db_rastercolumn_delete_orphan_rasters_by_log(_DB_ConnectionRecord* conn,
                                                 const ZE_REGINFO* registration,
                                                 const ZE_RASCOLINFO* rascol,
                                                 const _ZE_LogFile* log);

// A closed log file of the raster ids the operation will drop: the raster
// column's values of table's rows written in state_id whose row id is in
// the source log; of table's rows in the listed states; under a where
// clause; or (by query) of the business rows hidden by the deletes table
// in the deleted-at states and of the adds rows of the adds states. -1
// without a source. On a failure the log is deleted again.
int db_raster_create_deleted_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                     const WCHAR* table, const _ZE_LogFile* source,
                                     int64_t state_id, _ZE_LogFile* log);
int db_raster_create_deleted_logfile_by_state(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* table,
                                              const WCHAR* state_list, _ZE_LogFile* log);
int db_raster_create_deleted_logfile_by_sql(_DB_ConnectionRecord* conn,
                                            const ZE_REGINFO* registration, const WCHAR* table,
                                            const WCHAR* where_clause, _ZE_LogFile* log);
int db_raster_create_deleted_logfile_by_query(_DB_ConnectionRecord* conn,
                                              const ZE_REGINFO* registration, const WCHAR* adds,
                                              const WCHAR* deletes, const WCHAR* deleted_at,
                                              const WCHAR* add_states, _ZE_LogFile* log);
