// Names of the DB2 layer's objects: the engine's system tables (schema ZEL)
// and the Spatial Extender's catalogue (schema DB2GSE), qualified with the
// database of the connection; the per-object tables in the schema of the
// table owner; the parsers of names given by users (split at periods outside
// double quotes, upper-cased with the connection's locale) and their
// comparisons. Names are UTF-16; output buffers are the caller's and hold at
// least DB_NAME_OUT_UNITS units.
#pragma once

#include "dbname_quotes.h"

#include "zeldb_codes.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct _ZE_LogFile;
struct ZE_REGINFO;

enum {
    DB_DATABASE_UNITS = 32, // parsed database output
    DB_COLUMN_UNITS = 32    // parsed column output
};

// ---- System tables: "<current database>.<schema>.<NAME>" -----------------------
void db_make_geocol_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_srid_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_crid_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_spatial_reference_aux_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_zelmetadata_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_zellocators_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_rascol_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_layer_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_states_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_state_lineages_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_registration_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_mvtables_modified_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_current_state_lineage_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_reconciled_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_versions_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_version_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_dbtune_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_layer_locks_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_state_locks_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_table_locks_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_object_locks_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_process_info_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_tables_modified_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_lineages_modified_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_svr_config_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmltags_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmlindextags_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmlindexes_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_xmlcolumns_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_column_registry_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_compress_log_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_archives_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
// Pooled log data; without a current database the database part is left out.
void db_make_logpool_table_name(_DB_ConnectionRecord* conn, int pool, WCHAR* out);
void db_make_logfile_pool_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
// "<current database>.<current user>.ZEL_TRACE_SESSION" (ZEL_SQL_TRACE).
void db_make_session_trace_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
void db_make_sql_trace_table_name(_DB_ConnectionRecord* conn, WCHAR* out);
// "ZEL.<name>": every engine procedure is called qualified.
void db_make_proc_name(_DB_ConnectionRecord* conn, const char* name, const void* ignored,
                       WCHAR* out);

// ---- Per-object tables (an empty database or owner counts as absent) -------------
// Adds (deletes) table of a registration: in the schema of the registered
// owner when the server knows the registration, else qualified by the
// arguments.
void db_make_adds_table_name(_DB_ConnectionRecord* conn, int registration_id, const WCHAR* database,
                             const WCHAR* owner, WCHAR* out);
void db_make_deletes_table_name(_DB_ConnectionRecord* conn, int registration_id,
                                const WCHAR* database, const WCHAR* owner, WCHAR* out);
// The four index names of a deletes table; unqualified for a null owner.
void db_make_deletes_index_name(int registration_id, const WCHAR* owner, WCHAR* out1, WCHAR* out2,
                                WCHAR* out3, WCHAR* out4);
void db_make_id_table_name(int id, const WCHAR* database, const WCHAR* owner, WCHAR* out);
void db_make_xmldoc_table_name(int id, const WCHAR* database, const WCHAR* owner, WCHAR* out);
void db_make_xmlidx_table_name(int id, const WCHAR* database, const WCHAR* owner, WCHAR* out);
void db_make_spix_table_name(_DB_ConnectionRecord* conn, const void* ignored, int layer_id,
                             WCHAR* out);
void db_make_lock_table_name(int id, const void* ignored, WCHAR* out);
void db_make_zel_logfiles_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                     const WCHAR* owner, WCHAR* out);
void db_make_logfile_data_table_name(_DB_ConnectionRecord* conn, const _ZE_LogFile* log_file,
                                     const WCHAR* database, const WCHAR* owner, WCHAR* out);
void db_make_logfile_session_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                        const WCHAR* owner, const void* ignored, WCHAR* out);
void db_make_logfile_standalone_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                                           const WCHAR* owner, const void* ignored, WCHAR* out);
void db_make_keyset_table_name(_DB_ConnectionRecord* conn, const WCHAR* database,
                               const WCHAR* owner, WCHAR* out);
// The history table of an archiving registered table, through the server's
// archive lookup: the lookup's result (0 with the name in out, which is
// otherwise untouched; -1 when the connection has no lookup).
int db_make_history_table_name(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                               WCHAR* out);
// An empty name: a layer keeps its shapes in the business table.
void db_get_feature_table_name(const void* record, WCHAR* out, const void* ignored);
// Nothing to name on DB2: the output is left as it was.
void db_make_row_lock_table_name(const void* a, const void* b, WCHAR* out);
void db_make_generator_get_range_name(const void* a, const void* b, WCHAR* out);
void db_make_generator_return_range_name(const void* a, const void* b, WCHAR* out);

// ---- General builders ----------------------------------------------------------
// "db.owner.table", "owner.table" or "table"; nothing for a null table or output.
void DB_table_make_name(const WCHAR* database, const WCHAR* owner, const WCHAR* table, WCHAR* out);
void db_make_user_table_name(const _ZE_LayerRecord* layer, WCHAR* out);
// "db.owner.table" for a non-null database pointer, else "owner.table".
void db_get_user_table_name(const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                            WCHAR* out);
void S_remove_trailing_spaces(char* text);

// ---- Parsers and comparisons -------------------------------------------------------
// Outputs: database (DB_DATABASE_UNITS, may be null), owner (DB_OWNER_UNITS),
// table (DB_TABLE_UNITS), column (DB_COLUMN_UNITS); longer parts are cut. An
// owner in double quotes keeps its case; every other part is upper-cased.
int db_parse_table_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                        WCHAR* database, WCHAR* owner, WCHAR* table);
int DB_table_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                        WCHAR* owner, WCHAR* table);
int db_parse_column_name(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                         WCHAR* database, WCHAR* owner, WCHAR* table, WCHAR* column);
int DB_column_parse_name(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* database,
                         WCHAR* owner, WCHAR* table, WCHAR* column);
// SUM(owner.table.col): aggregate "SUM" (DB_COLUMN_UNITS, may be null), then
// the argument parsed as a column.
int db_parse_column_with_aggregate(_DB_ConnectionRecord* conn, const WCHAR* name,
                                   const WCHAR* default_owner, WCHAR* database, WCHAR* owner,
                                   WCHAR* table, WCHAR* column, WCHAR* aggregate);
int db_equal_table_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* database,
                         const WCHAR* owner, const WCHAR* table);
int db_equal_column_names(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* default_owner,
                          const WCHAR* database, const WCHAR* owner, const WCHAR* table,
                          const WCHAR* column);

// ---- Case ------------------------------------------------------------------------
// Upper-cases the text in place with the connection's locale (ICU's root
// without one); capacity is the buffer's in units. A text whose mapping does
// not fit is left as it was. Returns text.
WCHAR* UPPERCASE(_DB_ConnectionRecord* conn, WCHAR* text, int capacity);

// ---- Delimited names ---------------------------------------------------------------
// 1 when the name holds a blank or ASCII punctuation other than # $ _, or
// begins with a digit, _, # or $; else 0 (also for an empty name).
int db_username_needs_quotes(const WCHAR* name);
// 0 for a null or empty name and for a regular identifier (a letter or _
// first, then letters, digits, _ $ # . @); -322 otherwise.
int DB_check_identifier(_DB_ConnectionRecord* conn, const WCHAR* name);
