// History archiving of multiversioned tables: the archive definitions in
// ZEL_archives (written through the archive_util package), the archiving
// filter of a history table's initial fill, and the fixed summary queries
// the server's predefined-query operation runs on versioned and history
// tables. Every function returns 0 or a negative engine code.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_StateSelect;
struct _DB_StateSelectTable;
struct _DB_ListSubquery;
struct _ZE_ArchiveInfo;
struct _ZE_LayerRecord;
struct _ZE_Registration;
struct SQLStringBuilder;
struct ZE_COLUMN_DEFW;

enum {
    DB_ARCHIVE_UNSUPPORTED = -210,   // a predefined query kind that does not exist
    DB_ARCHIVE_NOT_FOUND = -414,     // no archive definition for the table
    DB_ARCHIVE_BAD_INFO = -437,      // an archive description without its tag
    DB_ARCHIVE_OTHER_DATABASE = -162 // a registration of another database
};

// Predefined query kinds and the stream kinds they record.
enum {
    DB_PREDEFINED_ADDS_SUMMARY = 1,    // stream kind 6
    DB_PREDEFINED_DELETES_SUMMARY = 2, // stream kind 7
    DB_PREDEFINED_HISTORY_SPAN = 3     // stream kind 8
};

// Registration flags of archiving.
enum { DB_REG_ARCHIVING_TABLE = 0x40000, DB_REG_HISTORY_TABLE = 0x100000 };

// 1 when the description carries its tag ('A', 'r', 'C', 0).
int db_archive_info_ok(const _ZE_ArchiveInfo* info);

// ---- Predefined queries ---------------------------------------------------------------

// The text of predefined query `kind` on the registration (for kind 3 the
// history table's, with the archive description naming the archiving
// table) in a new growable buffer *text that the caller frees, whatever
// the result; the stream (when given) records the kind. -210 and a null
// text for an unknown kind; -437 for kind 3 without a tagged description;
// the registration look-up's error.
int DB_registered_table_make_predefined_query(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                              const _ZE_Registration* registration,
                                              const _ZE_ArchiveInfo* archive, int32_t kind,
                                              WCHAR** text);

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
// Deletes the archive definition of the archiving table.
int DB_archive_delete(_DB_ConnectionRecord* conn, int32_t archiving_regid);
// The definition by archiving registration id (when above 0) or else by
// history registration id, with the full names of both tables and the
// history table's row-id column: 0, -414 without one, -437 for an untagged
// description, the look-ups' errors, -51.
int DB_archive_get_info(_DB_ConnectionRecord* conn, int32_t archiving_regid, int32_t history_regid,
                        _ZE_ArchiveInfo* info);

// ---- The history table ----------------------------------------------------------------------

// Creates the history table of the registration: its table's columns (10-
// digit integers widened to 38 digits, the row-id column NOT NULL), then the
// from-date and to-date columns (NOT NULL dates), with the table's grants,
// indexes (not the row-id index; each non-unique, named by the "_h" rule)
// and check constraints (the XML and raster columns' own indexes are made
// with those columns; a LONG RAW column takes NULLs in the history, which
// fills it row by row). -162 a registration of another database, -322 bad
// names; a failure after the table exists drops it again.
int DB_archive_create_history(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                              const WCHAR* history_table, const WCHAR* from_column,
                              const WCHAR* to_column);
// Fills the history table from the state: every row of the business table
// in that state with the given columns, the archiving time as its from date
// (the description's start time when set and not in the future, else the
// database's time), the far future as its to date and a history row id
// from R<m> (restarted at 1); then the indexes R<m>_ZEL_TODATE (unique: one
// current version per row) and H<m>_ZEL_ROWID_IDX, and the archive
// definition. A history registration with a layer gets the features of the
// state's rows in its layer first, and one with XML or raster columns the
// documents and rasters of those rows in its own columns; LONG RAW values
// are written row by row. -437 an untagged description, -172 no such
// state, -51.
int DB_archive_init_history(_DB_ConnectionRecord* conn, int32_t column_count,
                            const ZE_COLUMN_DEFW* columns, const _ZE_Registration* reg,
                            const _ZE_Registration* history_reg, const _ZE_ArchiveInfo* info,
                            int64_t state_id);

// Archives the changes of the states of the list into the archive's
// history table (the server's archive look-up names it): the current
// version of every row that the states changed or deleted is closed at the
// archiving time, and the rows' versions the states left are added, current
// from then on. The list is three copies of the states' subquery (bind
// suffixes '1', '2', '3') with their values; a history layer gets the
// features of the new versions, history XML and raster columns their
// documents and rasters; LONG RAW values are written row by row. The
// look-ups' errors, -51.
int DB_registered_table_archive_table(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                      LONG archive_time, const _DB_ListSubquery* list_subquery);

// The history layer's features: the feature rows (and, unless the history
// layer is in load-only mode, the grid-index rows) of the business layer
// that the history's new rows refer to, copied into the history layer's
// tables. Without a list, the first fill: rows is the state query text
// (binding :source_lineage_name and :source_state_id with the values
// given), and the history layer's index A<h>_IX1 is made as well; with the
// list, an archiving: rows is the archiving query text (from " FROM "),
// binding the values of the list's first two subqueries. -196 for a layer
// of the database's spatial types, -20 for a missing layer, -51.
int db_archive_copy_history_layer(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                  const _ZE_Registration* history_reg, const WCHAR* rows,
                                  const _DB_ListSubquery* list, int64_t lineage_name,
                                  int64_t state_id);

// The XML documents (with their index rows) and the rasters that the
// history's new rows refer to, copied into the history table's XML and
// raster columns, with rows and the values as for
// db_archive_copy_history_layer; a document or raster the history holds
// already stays as it is. Nothing without XML or raster columns on the
// history registration. -51 with the failure logged, the look-ups' errors.
int db_archive_copy_history_columns(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                    const _ZE_Registration* history_reg, const WCHAR* rows,
                                    const _DB_ListSubquery* list, int64_t lineage_name,
                                    int64_t state_id);

// The LONG RAW column of the history table (owner-qualified name), which the
// history's new rows hold as NULL, filled from the versions they record:
// rows and the values as for db_archive_copy_history_layer; only the
// history's current rows are written. -51 with the failure logged.
int db_archive_fill_history_long_raw(_DB_ConnectionRecord* conn, const _ZE_Registration* reg,
                                     const _ZE_Registration* history_reg, const WCHAR* history,
                                     const WCHAR* to_column, const WCHAR* column, const WCHAR* rows,
                                     const _DB_ListSubquery* list, int64_t lineage_name,
                                     int64_t state_id);
