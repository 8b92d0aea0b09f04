// Names of the engine's system tables and of the per-object tables (built
// from a kind letter or prefix and the object's id), and the parsers of names
// that arrive from a client (owner.table, owner.table.column, owner.version).
// Names are UTF-16; output buffers are the caller's.
#pragma once

#include "dbname_quotes.h"

#include "zeldb_access.h"
#include "zeldb_codes.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct ZE_REGINFO;
struct ZE_RASCOLINFO;

// ---- System tables, owned by the instance owner ----------------------------
void db_make_layer_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_geocol_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_zelmetadata_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_zellocators_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_rascol_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_srid_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_registration_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_process_info_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_svr_config_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_release_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmltags_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmlindextags_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmlindexes_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmlcolumns_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
// With the log-file owner (the instance owner when that is empty).
void db_make_logfile_pool_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_zel_logfiles_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner, WCHAR* out);
// ZEL.instances, whatever the instance owner.
void db_make_instances_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
// zel.ZEL_archives when the instance owner is empty.
void db_make_archives_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
// Writes nothing: the table exists only in the other database's build.
void db_make_spatial_reference_aux_table_name(_DB_ConnectionRecord* conn, WCHAR* out);

// ---- Per-object tables: "owner.X<id>" with an owner, "X<id>" with none
//      (an empty owner is kept in front of the dot) ---------------------------
void db_make_adds_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_deletes_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_rows_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_rowid_sequence_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_equivalence_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_lock_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_adds_rowid_index_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_business_shape_index_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_business_rowid_index_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_deletes_index_name(int id, const WCHAR* owner, WCHAR* index_out, WCHAR* key_out);
// XML tables and sequences: an empty owner counts as none.
void db_make_xmldoc_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_xmldoc_sequence_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_xmlidx_table_name(int id, const WCHAR* owner, WCHAR* out);
void db_make_xmlidx_sequence_name(int id, const WCHAR* owner, WCHAR* out);

// ---- Log-file tables of the connection's session (an empty owner counts as
//      none) -------------------------------------------------------------------
void db_make_logfile_session_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                        const void* ignored, WCHAR* out);
void db_make_logfile_standalone_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                           const void* ignored, WCHAR* out);
// With the log-file owner; unqualified when conn is null.
void db_make_logpool_table_name(_DB_ConnectionRecord* conn, int pool, WCHAR* out);
void db_make_keyset_table_name(_DB_ConnectionRecord* conn, const WCHAR* owner, WCHAR* out);

// ---- Further names -----------------------------------------------------------
void db_make_block_index_name(int id, WCHAR* out); // ZEL_BLK_<id>_UK
void db_get_user_table_name(const WCHAR* owner, const WCHAR* table, WCHAR* out);
// The history table of an archiving registered table: asks the server's
// archive lookup for the archive of "owner.table" and copies its history
// table's name (at most 226 units with the terminator) into out. 0, or the
// lookup's failure (-1 without a server) with out untouched.
int db_make_history_table_name(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                               WCHAR* out);
// kind 0 V<id>_INSERT, 1 V<id>_DELETE, 2 V<id>_UPDATE; another kind writes nothing.
void db_make_imv_trigger_name(int id, int kind, WCHAR* out);
// The first 28 units of the base and "_a" ("_h"); empty for an empty base.
void db_make_adds_index_name(const WCHAR* base, WCHAR* out);
void db_make_history_index_name(const WCHAR* base, WCHAR* out);

// ---- Names from an object's description -------------------------------------
// The feature table of a layer: "owner.F<id>" ("F<id>" unqualified) for the
// engine's own storage kinds, the business table itself for a DBMS spatial
// type; empty for a null layer.
void db_get_feature_table_name(const _ZE_LayerRecord* layer, WCHAR* out, int qualified);
// "owner.table" of the layer; nothing for a null layer or output.
void db_make_user_table_name(const _ZE_LayerRecord* layer, WCHAR* out);
// The layer's table as it stands when it holds a dot outside quotes, else
// "owner.table"; nothing when either is null.
void DB_get_qualify_table_name(const _ZE_LayerRecord* layer, WCHAR* out);
// "owner.ZEL_BLK_<id>" of a raster column.
void db_get_block_table_name(const ZE_RASCOLINFO* raster_column, WCHAR* out);
// The data table of a log file: the record's name as it stands (flag 0x40),
// or for a stand-alone (0x10) or session (0x20) log file that name qualified
// by the log file's owner unless it holds a dot; otherwise the shared
// "ZEL_logfile_data", qualified by `owner` when that is not empty.
void db_make_logfile_data_table_name(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                     const WCHAR* owner, WCHAR* out);

// The spatial-index table of a DBMS spatial-type column, from the DBMS's
// spatial index metadata: 0 with the name in out (DB_TABLE_UNITS units),
// 1403 when the column has no spatial index (out untouched), or -51 with the
// DBMS error recorded on the connection.
int db_make_sqltype_sidx_table_name(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* column, WCHAR* out);

// ---- Parsers -------------------------------------------------------------------
int db_parse_column_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                         WCHAR* database, WCHAR* owner, WCHAR* table, WCHAR* column);
int DB_column_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                         WCHAR* owner, WCHAR* table, WCHAR* column);
// A column name that may be an aggregate: SUM(T.COL) gives function SUM,
// table T, column COL; the function output (DB_OWNER_UNITS) is empty for a
// plain column.
int db_parse_column_with_aggregate(_DB_ConnectionRecord* conn, const WCHAR* name,
                                   const WCHAR* default_owner, const void* ignored, WCHAR* owner,
                                   WCHAR* table, WCHAR* column, WCHAR* function);
// 1 when the name (current user by default) is owner.table, ignoring case.
int db_equal_table_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* owner,
                         const WCHAR* table);
// 1 when the column text names that column of owner.table or has no table.
int db_equal_column_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                          const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                          const WCHAR* column);
// 1 when a user name must be written in double quotes, 0 otherwise.
int db_username_needs_quotes(const WCHAR* name);
