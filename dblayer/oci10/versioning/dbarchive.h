// History archiving of multiversioned tables: the archive definitions in
// ZEL_archives (written through the archive_util package), the archiving
// filter of a history table's initial fill, and the fixed summary queries
// the server's predefined-query operation runs on versioned and history
// tables. Every function returns 0 or a negative engine code.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_versioning.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _DB_StateSelectTable;
struct _DB_ListSubquery;
struct _ZE_ArchiveInfo;
struct _ZE_LayerRecord;
struct ZE_REGINFO;
struct SQLStringBuilder;
struct ZE_COLUMN_DEFW;

enum {
    DB_ARCHIVE_UNSUPPORTED = -210,   // a predefined query kind that does not exist
    DB_ARCHIVE_NOT_FOUND = -414,     // no archive definition for the table
    DB_ARCHIVE_BAD_INFO = -437,      // an archive description without its tag
    DB_ARCHIVE_OTHER_DATABASE = -162 // a registration of another database
};

// Registration flags of archiving.
enum { DB_REG_ARCHIVING_TABLE = 0x40000, DB_REG_HISTORY_TABLE = 0x100000 };

// 1 when the description carries its tag ('A', 'r', 'C', 0).
int db_archive_info_ok(const _ZE_ArchiveInfo* info);

// ---- Predefined queries ---------------------------------------------------------------

// ---- The archiving filter ---------------------------------------------------------------

// As db_make_state_select_clause, with the capacity of a caller's buffer in
// bytes (0x7fffffff: not checked) and select type 2 only (-66 otherwise):
// the standard filter whose branches also carry the row address and state
// id of a table with registered columns.
int db_make_archiving_state_select_clause(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                          const _DB_StateSelect* selection,
                                          const _ZE_LayerRecord* layer, const WCHAR* table,
                                          const WCHAR* owner, int32_t table_index, int32_t capacity,
                                          WCHAR** text, int32_t reserved,
                                          SQLStringBuilder* builder);
int S_make_archiving_version_filter(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const _DB_StateSelect* selection, const _ZE_LayerRecord* layer,
                                    const WCHAR* table, const WCHAR* owner, int32_t table_index,
                                    SQLStringBuilder* sb);
// One branch's select list with the row-address flag set and the layer's
// spatial column (when a layer is given).
int S_add_archiving_version_select(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   const _DB_StateSelectTable* entry, const char* alias,
                                   const _ZE_LayerRecord* layer, SQLStringBuilder* sb);

// ---- Archive definitions ------------------------------------------------------------------

// The call blocks of archive_util: insert the definition of an archive
// (the description's date-column names, archive flags 0), delete it.
int DB_sp_archive_def_insert(_DB_ConnectionRecord* conn, int32_t archiving_regid,
                             int32_t history_regid, uint32_t archive_date,
                             const _ZE_ArchiveInfo* info);
int DB_sp_archive_def_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid);
// The definition by archiving registration id (when above 0) or else by
// history registration id, with the full names of both tables and the
// history table's row-id column: 0, -414 without one, -437 for an untagged
// description, the look-ups' errors, -51.
int DB_archive_get_info(_DB_ConnectionRecord* conn, int32_t archiving_regid, int32_t history_regid,
                        _ZE_ArchiveInfo* info);

// ---- The history table ----------------------------------------------------------------------

// The history layer's features: the feature rows (and, unless the history
// layer is in load-only mode, the grid-index rows) of the business layer
// that the history's new rows refer to, copied into the history layer's
// tables. Without a list, the first fill: rows is the state query text
// (binding :source_lineage_name and :source_state_id with the values
// given), and the history layer's index A<h>_IX1 is made as well; with the
// list, an archiving: rows is the archiving query text (from " FROM "),
// binding the values of the list's first two subqueries. -196 for a layer
// of the database's spatial types, -20 for a missing layer, -51.
int db_archive_copy_history_layer(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const ZE_REGINFO* history_reg, const WCHAR* rows,
                                  const _DB_ListSubquery* list, int64_t lineage_name,
                                  int64_t state_id);

// The XML documents (with their index rows) and the rasters that the
// history's new rows refer to, copied into the history table's XML and
// raster columns, with rows and the values as for
// db_archive_copy_history_layer; a document or raster the history holds
// already stays as it is. Nothing without XML or raster columns on the
// history registration. -51 with the failure logged, the look-ups' errors.
int db_archive_copy_history_columns(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const ZE_REGINFO* history_reg, const WCHAR* rows,
                                    const _DB_ListSubquery* list, int64_t lineage_name,
                                    int64_t state_id);

// The LONG RAW column of the history table (owner-qualified name), which the
// history's new rows hold as NULL, filled from the versions they record:
// rows and the values as for db_archive_copy_history_layer; only the
// history's current rows are written. -51 with the failure logged.
int db_archive_fill_history_long_raw(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     const ZE_REGINFO* history_reg, const WCHAR* history,
                                     const WCHAR* to_column, const WCHAR* column, const WCHAR* rows,
                                     const _DB_ListSubquery* list, int64_t lineage_name,
                                     int64_t state_id);
