#pragma once

// The database layer's interface to the per-connection server: the catalogue: tables, layers,
// column descriptions, log files, locators, metadata and statistics. Both layers implement every
// function declared here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

// ---- dbcoldesc -----------------------------------------------------------

// The definitions of the listed columns of one table: from the server's
// registered columns, else the describe cache (with a stream), else the
// database. layers (may be null) receives a new array of one layer pointer
// per column, set for a shape column of the stream's layer.
int DB_table_get_column_defs(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, const ZE_REGINFO* registration, int16_t count,
                             const WCHAR* const* column_names, ZE_COLUMN_DEFW** defs,
                             _ZE_LayerRecord*** layers);

// ---- dbconvert -----------------------------------------------------------

// The layer's columns: *attributes 1 when business-table columns were
// converted, *features 1 when the feature table was (then *new_storage
// holds the layer's new storage bits). 0, -308 when nothing qualified, or
// the first failure.
int DB_convert_binary_layer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            LONG direction, LONG* new_storage, const ZE_REGINFO* registration,
                            LONG* attributes, LONG* features);
// The registered table's columns (the name is the registration's): 0 or
// the first failure.
int DB_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* table, LONG direction,
                            const ZE_REGINFO* registration);

// ---- dbget_layer ---------------------------------------------------------

// Merges the extent the stream's inserts accumulated into a copy of the
// stream layer's record (*out takes the cached record's values; its two
// reference pointers are the cache entry's, not the caller's to free): 0
// when *out holds a grown extent, -1 when nothing needs writing or the
// layer cannot be read.
int DB_layer_update_extent(_DB_StreamRecord* stream, _ZE_LayerRecord* out);
// The ids of the layers whose base layer is base_layer_id: *ids a new array
// (free() it) of *count ids; no layer leaves both as the caller set them.
// 0, -51, -12.
int DB_view_layer_get_ids(_DB_ConnectionRecord* conn, LONG base_layer_id, LONG* count, LONG** ids);
void db_layer_record_free_coordrefs(_ZE_LayerRecord* layer);
int db_coordref_create(SG_COORDREF* ref);
void db_coordref_free(SG_COORDREF* ref);

// ---- dbkeyset_io ---------------------------------------------------------

// Creates the connection's keyset table, or answers the existing one's
// name (name: room for 226 units).
int DB_keysettable_create(_DB_ConnectionRecord* conn, WCHAR* name);
// A new keyset id (1, 2, ...): -113 without a keyset table.
int DB_keysettable_get_keyset_id(_DB_ConnectionRecord* conn, LONG* id);
// Deletes the rows of one keyset: -113 without a keyset table.
int DB_keysettable_delete_keyset(_DB_ConnectionRecord* conn, LONG id);
// Drops the connection's keyset table (the name must be its own): -431
// when the drop fails, -66 for another table's name.
int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name);

// ---- dblayer_cache -------------------------------------------------------

// The cached entry of a layer id, read and added when missing (or stale).
// 0, -20, -25, -51, -12.
int DB_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                      _ZE_LayerRecord** out);
// A deep copy of the layer into the caller's record (its coordinate
// references created when missing); a layer not cached is read, not added.
int DB_layer_view_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                           _ZE_LayerRecord* inout);
// The cached entry of a table ("owner.table" or "table" of default_owner)
// and spatial column (null or empty: any), read and added when missing.
int DB_layer_get_info_by_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const WCHAR* table, const WCHAR* spatial_column,
                                    const WCHAR* default_owner, _ZE_LayerRecord** out);
// Frees the first entry with the id; always 0.
int db_remove_cached_layer(_DB_ConnectionRecord* conn, LONG layer_id);
// All rows of LAYERS in layer-id order, bypassing the cache: 0 per layer,
// -4 after the last. The record's coordinate references are created when
// missing (free them with db_layer_record_free_coordrefs, dbget_layer.h).
int DB_layer_first(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out);
int DB_layer_next(_DB_ConnectionRecord* conn, _ZE_LayerRecord* out);

// ---- dblayer_config ------------------------------------------------------

// The 116 current parameter names, text parameters first; the array and
// each name belong to the caller (ZES_dbtune_free_parameter_list). 0 or -12.
int DB_dbtune_get_parameters(_DB_ConnectionRecord* conn, WCHAR*** names, int* count);
int DB_dbtune_get_list(_DB_ConnectionRecord* conn, const WCHAR* keyword, const WCHAR* parameter,
                       ZE_DBTUNEKEYWORD*** list, int* count);
int DB_dbtune_get_keywords(_DB_ConnectionRecord* conn, WCHAR*** keywords, int* count);
int DB_dbtune_insert(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD** list, int count, int alter,
                     _DB_DbtuneFailedRow* failed);
int DB_dbtune_delete_data(_DB_ConnectionRecord* conn, const WCHAR* keyword, const WCHAR* parameter);

// ---- dblayer_io ----------------------------------------------------------

// "<owner>.F<n>" of a layer (bare "F<n>" when the layer is not known);
// "<owner>.S<n>" likewise. units: the buffer's capacity.
int db_make_feature_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units);
// Creates F<n> and S<n> of a defined layer (its LAYERS row exists) with
// their indexes (none in load-only mode) and the business table's grants;
// clauses from the estimate when initial_features is above 0, else from
// the keyword. 0, -87 (keyword not found), -196, -51, -12.
int DB_layer_create_tables(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* business_table,
                           ULONG eflags, LONG initial_features, LONG average_points,
                           const WCHAR* keyword);
// Drops F<n> and S<n> after locking them and the business table, and
// forgets the cached layer: 0, -21, -196, -51.
int DB_layer_drop_tables(_DB_ConnectionRecord* conn, LONG layer_id);
// Empties F<n> and S<n> and sets the business table's spatial column to
// NULL in every row, then commits: 0, -21, -196, -51.
int DB_layer_truncate(_DB_ConnectionRecord* conn, LONG layer_id, const ZE_REGINFO* reg);
// The highest feature id of F<n>, 0 when empty: 0, -196, -51.
int DB_layer_get_max_fid(_DB_ConnectionRecord* conn, LONG layer_id, LONG* fid);
// Sets to NULL the spatial column of every business row whose shape has one
// of the entity types of the mask (1, 2, 4, 8, 16; 0x40000 multipart).
int DB_layer_delete_feat_by_entity(_DB_ConnectionRecord* conn, LONG layer_id, ULONG mask);
// The index families of a layer.
int DB_layer_enable_feat_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_enable_spix_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_disable_spix_indices(_DB_ConnectionRecord* conn, LONG layer_id);
// Readies the layer's spatial-index table for a secondary (basic-precision)
// reference beside a new high-precision one: 0 or an engine code.
int DB_layer_alter_spix_table(_DB_ConnectionRecord* conn, LONG layer_id);
// The unique attribute index A<n>_IX1 of the business table's spatial
// column, and the adds index A<n>_IX1_a of the adds table A<r>: 0 or -51.
int DB_layer_enable_attr_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);

// ---- dblayer_io_def ------------------------------------------------------

// Inserts the layer's rows: 0, -86, -196 (spatial-type kinds), -51 or a package code.
int DB_sp_layers_def_insert(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// Rewrites the changeable columns and keeps the layer's spatial reference
// right (a shared one is never rewritten in place).
int DB_sp_layers_def_update(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_sp_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id,
                                       const WCHAR* table);
int DB_sp_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id);
// Sets the layer's extent (minx, miny, maxx, maxy) and its Z and measure
// ranges (minz, minm, maxz, maxm; a range whose minimum is above its
// maximum stored NULL). 0, -20, -196 (kinds kept in a DBMS spatial type),
// -51 or a package code.
int DB_sp_layers_def_update_extent(_DB_ConnectionRecord* conn, LONG layer_id,
                                   const LFLOAT envelope[4], const LFLOAT ranges[4]);

// ---- dblayer_io_mode -----------------------------------------------------

// Disables the cascade trigger (unless multiversioned) and drops the
// feature, spatial-index, attribute, row-id and adds indexes; their results
// are ignored. 0, -196 (spatial-type kinds) or the layer read's error.
int DB_layer_set_load_only_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg);

// ---- dblayer_io_normal ---------------------------------------------------

// Every check and index of a layer in load-only mode back: the cascade
// trigger enabled (not on multiversioned tables), the integrity checked,
// S<n> built again from F<n> (unless the grid is switched off), the
// feature, attribute, row-id, grid and adds indexes made. 0; -1012 when
// everything but the grid index was done; or the first failure.
int DB_layer_set_normal_io_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg);
// The business table and its spatial column checked, the storage kind
// settled from the keyword when the flags hold none; the record's table
// becomes the bare table name and its column upper-cased. 0, -96, -87,
// -161, -38, -114, -26, -419, -322, -196.
int DB_layer_verify_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The spatial-index parameters of a layer about to be made settled: a
// layer without a storage kind gets the engine's binary one; an index the
// kind cannot have leaves the layer without one (first grid size -1, flag
// 0x40000000), as does load-only mode. 0, -1012 when the index cannot be
// made, or the parameter check's code.
int DB_layer_verify(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// F<new> and S<new> as views over the source layer's tables, with the
// business table's grants: 0 (nothing for spatial-type kinds), -51 or the
// grant copy's failure (the views made dropped again).
int DB_layer_create_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* business_table,
                          ULONG eflags, LONG source_layer_id);
// Drops those views and forgets the cached layer: 0, -196 or the failure.
int DB_layer_drop_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* table,
                        ULONG eflags);

// ---- dblayer_io_stats ----------------------------------------------------

// The statistics of every row of F<n>: 0, -210 (a layer kept in a DBMS
// spatial type), -51, -12, or the layer read's error (-20).
int DB_layer_get_stats(_DB_ConnectionRecord* conn, LONG layer_id, ZE_LAYER_STATS* stats);
// The statistics of the shapes a query selects: the construct's tables
// joined to F<n> and the business table, its where clause (null: every
// row), and of those the ones a log file holds (null: no log file; the ids
// as db_layer_log_construct compares them); a state selection of the
// standard kind reads the rows its source state sees, one of differences
// is not served (-210).
int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats);

// ---- dblayer_io_user -----------------------------------------------------

// Adds the spatial column (INTEGER for the engine kinds), the cascade
// trigger (disabled in load-only mode) and the attribute index; on a
// multiversioned registration the column and the adds index go to the adds
// table instead and no trigger is made. 0, -129, -25, -196 (spatial-type
// kinds), -51.
int DB_layer_alter_user_table(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              const ZE_REGINFO* reg);
// SPCOL_DEL_CASCADE_<n>: deletes the F<n> and S<n> rows of a business row's
// feature when the row goes or its spatial column becomes NULL, and refuses
// (-20013) a change of the feature id. Nothing for a history table.
int DB_layer_create_user_trigger(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// Drop, enable and disable of <base>_<n> in the connected user's schema: a
// missing trigger counts as done. 0 or -51.
int DB_layer_drop_user_trigger(_DB_ConnectionRecord* conn, LONG layer_id);
int db_enable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* base, LONG layer_id);
// The annotation text column anno_text of F<n> (an existing one counts as
// added): 0, -37, -196 (spatial-type kinds), -51, or the layer read's error.
int DB_layer_add_anno_column(_DB_ConnectionRecord* conn, LONG layer_id);
// Grants (grant 1) or revokes SELECT on the business table to the engine
// owner: 0, -37, -51.
int DB_layer_grant_zel_privileges(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  int grant);
// tables (F<n> and S<n>; nothing for ST_GEOMETRY; SDO_GEOMETRY refused, -196).
// Grants the privileges on the business table (SELECT added with UPDATE,
// INSERT or DELETE) and the same on the side tables (INSERT and DELETE
// added with UPDATE, which edits there insert and delete): 0 or the first
// failure (-25, -9, -105, -322, -51).
int DB_layer_grant_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                          int with_grant, const WCHAR* grantee);
// Revokes from the business table, then from the side tables: SELECT stays
// while the grantee keeps UPDATE, INSERT or DELETE (-441 when nothing else
// was asked); a revoked UPDATE takes INSERT and DELETE of the side tables
// along unless the grantee keeps them on the business table, and while the
// grantee keeps UPDATE they stay on the side tables. 0 or the first failure.
int db_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee, int current);

// ---- dblocator -----------------------------------------------------------

// Stores a new locator (its id, name, owner, category, type and
// description) with count properties: ids[i] is the record id of names[i]
// with values[i] (names of 1 to 32 units, values of up to 255). 0 or a
// negative engine code (-276 for a name the owner already uses).
int DB_sp_zellocators_def_insert(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count);
// Rewrites a locator (found by its id; its owner stays) and replaces its
// properties: -275 when there is no such locator.
int DB_sp_zellocators_def_update(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count);
// Deletes a locator with its properties and the tables' links to it; the
// registration ids of the tables that had no other locator come back in a
// new array (free with std::free; null when there is none).
int DB_sp_zellocators_def_delete(_DB_ConnectionRecord* conn, LONG locator_id,
                                 LONG** registration_ids, LONG* count);
// One locator into the caller's record (cleared first; its property arrays
// are new, freed with ZES_free): by "owner.name" or a name of the connected
// user, or by id. -275 when there is none, -51, -12.
int DB_locator_get_info(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_LOCATORINFO_REC* locator);
int DB_locator_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_LOCATORINFO_REC* locator);
// The locators the where clause selects (null or empty: all; over the
// columns of LOCATORS and METADATA; one condition, else -42), by id: a new
// array of count records (free with DB_locator_free_list). None: 0, count
// 0 and no list.
int DB_locator_get_info_list(_DB_ConnectionRecord* conn, const WCHAR* where,
                             ZE_LOCATORINFO_REC** list, LONG* count);
void DB_locator_free_list(ZE_LOCATORINFO_REC* list, LONG count);
// Frees the property arrays of a record the reads filled.
void DB_locator_free_properties(ZE_LOCATORINFO_REC* locator);
// The links of a registered table: add one (record_id its METADATA record
// id; a link already there stays as it is), delete one (*none_left 1 when
// the table has no other link after it; -272 when there was no such link),
// and the linked locator ids (a new array, free with std::free).
int DB_registered_table_add_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG locator_id, LONG record_id);
int DB_registered_table_delete_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       LONG locator_id, int* none_left);
int DB_registered_table_get_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG** ids, LONG* count);

// ---- dblog_io ------------------------------------------------------------

// Sets the session tag (the engine id when above 0, else one from the
// process id and the time), marks the system initialised; 0.
int DB_log_init(_DB_ConnectionRecord* conn);
// Deletes this connection's own temporary log files, purges those of
// finished sessions (when the server's process look-up is linked) and the
// data rows no log file names, frees the list; always 0.
int DB_log_end(_DB_ConnectionRecord* conn);
// 0 at once: the tables are checked per user on first use.
int DB_log_system_tables_exist(_DB_ConnectionRecord* conn);
// Creates the current user's log-file tables, sequence and grants (each
// "already exists" accepted); 0 or -288.
int DB_log_system_tables_create(_DB_ConnectionRecord* conn);
// "<USER>.XX<session tag, 8 digits at least>_<counter>" into name (226
// units); the counter then goes up.
int DB_log_make_name(_DB_ConnectionRecord* conn, WCHAR* name);
// The record of a log file by name ("owner.name" or "name"): -43 when
// there is none. Another owner's log files are read from that owner's table.
int DB_log_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, _ZE_LogFile* record);
// Every log file of the owner (the current user when empty): a new array
// (DB_log_free_list) of *count records.
int DB_log_get_by_owner(_DB_ConnectionRecord* conn, const WCHAR* owner, _ZE_LogFile** list,
                        LONG* count);
// The owner's log files of one table (found by its registration): -66 for
// an empty table.
int DB_log_get_by_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        _ZE_LogFile** list, LONG* count);
void DB_log_free_list(_ZE_LogFile* list);
// Creates a log file from the caller's record (name, target, flags) and
// completes it (name with owner, ids, registration, session tag).
int DB_log_create(_DB_ConnectionRecord* conn, _ZE_LogFile* record);
// Deletes a log file (-253 while open in this connection, -43 when absent).
int DB_log_delete(_DB_ConnectionRecord* conn, const WCHAR* name);
// Stores the record's flags as the log file's (persistence, delete mode).
int DB_log_alter(_DB_ConnectionRecord* conn, const _ZE_LogFile* record);
// Opens a log file: mode 0 read, 1 overwrite (create or empty), 2 append, 3
// create (-252 when it exists); the record is replaced by the stored one.
int DB_log_open(_DB_ConnectionRecord* conn, _ZE_LogFile* record, LONG mode, LONG* fdes);
// Adds ids (ids of 0 or less are skipped) through the descriptor's buffer
// of DB_LOG_BATCH ids.
int DB_log_add_id_list(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count);
int DB_log_delete_id_list(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count);
// Up to capacity distinct ids of a read descriptor: 0 when the list is
// full (more may follow), -4 when the last ids were handed out.
int DB_log_get_id_list(_DB_ConnectionRecord* conn, LONG fdes, LONG capacity, LONG* ids,
                       LONG* count);
// Flushes and closes a descriptor: the flush's result, -45 when unknown.
int DB_log_close(_DB_ConnectionRecord* conn, LONG fdes);
int DB_log_get_by_fdes(_DB_ConnectionRecord* conn, LONG fdes, _ZE_LogFile* record);
// The number of distinct ids (open writers of the log file flushed first).
int DB_log_count(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, LONG* count);
// result = first op second (1 intersection, 2 union, 3 difference, 4
// symmetric difference); *count the ids of the result.
int DB_log_combine(_DB_ConnectionRecord* conn, const WCHAR* first, const WCHAR* second,
                   const WCHAR* result, LONG operation, LONG* count);
int DB_log_copy(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target);
// Removes repeated ids; *count the distinct ids.
int DB_log_sort(_DB_ConnectionRecord* conn, const WCHAR* name, LONG* count);
// Grants (revokes) another user read access to the owner's log files.
int DB_log_grant_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user);
int DB_log_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user);
// Adds the ids of a query's rows through a writing descriptor: "SELECT
// DISTINCT <id column> FROM <from_text> [WHERE <where_text>]" (texts the
// caller checked), the descriptor's pending ids written first. -66 without
// an id column or FROM text.
int DB_log_add_ids_by_query(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                            const WCHAR* from_text, const WCHAR* where_text);
// The rows of the registered table whose `column` holds one of the count
// UUIDs: their ids in a new temporary log file (its record in record), and
// a bit per UUID without a row (bits: (count + 31) / 32 words, bit i % 32 of
// word i / 32). -186 for a table without a row-id column.
int DB_stream_query_rowid_by_uuid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column, const WCHAR* const* values, LONG count,
                                  ULONG* bits, _ZE_LogFile* record);
// The condition that keeps the rows whose `column` is among the log file's
// ids ("<column> IN (SELECT zel_row_id FROM <data table> WHERE
// logfile_data_id = <id>)"): a new text the caller frees with free().
int db_log_make_query_condition(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                const WCHAR* column, WCHAR** condition);

// ---- dbmetadata_io -------------------------------------------------------

// One record by its id; an id without a row gives 0 and an empty record
// (tag kept). 0, -25, -51 or the prepare's code.
int DB_metadata_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_METADATAINFO* record);
// The connection's listing: First selects the rows of a where clause (one
// condition over the columns of METADATA, else -42), or of an object name
// ("owner.name", or a name of the connected user), or all of them, by
// record id, and gives the first into record; Next gives the following
// ones. -4 when there is none (the listing ends); a new First replaces an
// unfinished listing. Records keep their first four bytes.
int DB_metadata_first(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR* where,
                      const WCHAR* object_name);
int DB_metadata_next(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR* unused1,
                     const WCHAR* unused2);
// Stores the count records in order, stopping at the first that fails: 0 or
// its code. The date of each row is the database's time of the write.
int DB_sp_metadata_def_insert(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* records,
                              LONG count);
// Rewrites the class name, property, value and description of the
// record's row (found by its id); its object stays.
int DB_sp_metadata_def_update(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* record);
// Deletes the rows of count record ids: 0, -12 or the package's code.
int DB_sp_metadata_def_delete(_DB_ConnectionRecord* conn, LONG count, const LONG* ids);
// Deletes the table records of the registration's table that the where
// clause (null or blank: all; one condition, else -42) selects.
int DB_sp_metadata_def_delete_by_where(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       const WCHAR* where);
// The table records of the registration's table (its locator links among
// them) take the table's new name (in the database's case): 0 or the
// statement's code.
int DB_sp_metadata_def_rename_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    const WCHAR* new_table);

// ---- dbstats_io ----------------------------------------------------------

// The same over the rows whose row id is in the log file (null: all); the
// tables a state selection (a _DB_StateSelect, or null) of the standard
// kind versions are read as its source state sees them, one of differences
// is not served (-210).
int DB_table_calculate_stats_by_logfile(_DB_ConnectionRecord* conn, const WCHAR* column, LONG mask,
                                        const ZE_SQL_CONSTRUCTW* construct,
                                        const void* state_selection, const _ZE_LogFile* log_file,
                                        LONG max_distinct, LONG* size, DB_STATS* stats);
// Frees the distinct list of a result and clears it.
void DB_stats_free(DB_STATS* stats);

// ---- dbtable_io ----------------------------------------------------------

// 0 when the name is a table name (owner.table or table) that may be placed
// in a statement; -322 otherwise (null and empty names too).
int db_table_check_name(_DB_ConnectionRecord* conn, const WCHAR* name);
// Creates the table: 0; -322 for a bad name; -53 an invalid column type;
// -56 an invalid size; -87 an unknown keyword; -62 the table exists; -51.
int DB_table_create(_DB_ConnectionRecord* conn, const WCHAR* table, int16_t count,
                    const ZE_COLUMN_DEFW* column_defs, const WCHAR* keyword, int32_t kind);
int DB_table_add_column(_DB_ConnectionRecord* conn, const WCHAR* table,
                        const ZE_COLUMN_DEFW* column_def, const ZE_REGINFO* registration);
int DB_table_drop_column(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column_name);
int DB_table_truncate(_DB_ConnectionRecord* conn, const WCHAR* table);
// "drop table <name>" with the name upper-cased: 0, -37 (no table), -22,
// -25 (no privilege), -322 or -51.
int DB_table_drop(_DB_ConnectionRecord* conn, const WCHAR* table);
// 0; -62 the new name exists; -37 the old one does not; -322; -51.
int DB_table_rename(_DB_ConnectionRecord* conn, const WCHAR* old_name, const WCHAR* new_name);
// The column definitions of a table (a new array, ZES_free it) and their
// number: the server's registered columns, else the dictionary.
int DB_table_describe(_DB_ConnectionRecord* conn, const WCHAR* table,
                      const ZE_REGINFO* registration, int16_t* count, ZE_COLUMN_DEFW** column_defs);
// The tables the user may access with the privileges asked: a new array of
// "OWNER.TABLE" texts (each ZES_malloc'ed; ZES_free each and the array),
// ordered by owner and name. A listing that fails part-way returns the
// error with the entries collected so far.
int DB_table_list(_DB_ConnectionRecord* conn, int32_t privileges, const WCHAR* user, int32_t* count,
                  WCHAR*** tables);
// Frees a listing.
void DB_table_list_free(int32_t count, WCHAR** tables);
// What `user` may do with the table: 30 for the user's own existing table,
// -37 when it does not exist; another owner's table: the privileges
// received.
int DB_table_get_permissions(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                             int32_t* bits);
// The privileges the current user has granted to grantee on the table.
int DB_table_get_user_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee,
                                  const WCHAR* table, int32_t* bits);
// Grants the privileges (SELECT added when UPDATE, INSERT or DELETE is
// asked), with the grant option when asked: 0, -25, -9 (no such user),
// -105 (granting to oneself), -322, or -51.
int DB_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                          int with_grant, const WCHAR* grantee);
// Revokes: 0 (also for privileges never granted), -441 when SELECT is asked
// while the user keeps another privilege, -105, -322, or the failure.
int DB_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                           const WCHAR* grantee);

// ---- dbtable_io_index ----------------------------------------------------

// CREATE [UNIQUE] INDEX index ON table (columns), columns one comma-separated
// text; the keyword's index parameter of the table kind (dbtable_io.h)
// appended. 0, -37 (no table), -38 (no column), -63 (the index or the column
// list exists), -87, -322, -51. spare is not used.
int DB_table_create_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* columns,
                          int unique, int spare, const WCHAR* index_name, const WCHAR* keyword,
                          int32_t kind);
// Several indexes in order; at the first failure the indexes made before
// it are dropped again and the failure is returned (codes as above; -65 /
// -66 for definitions that are not whole).
int DB_table_create_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, SHORT count,
                            const ZE_INDEX_DEFW* index_defs, const WCHAR* keyword, int32_t kind);
// "drop index <name>", the name upper-cased: 0, -64, -322, -51. The table
// is not used.
int DB_table_drop_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* index_name);
// The indexes of a table, one definition per index (ordered by name, its
// columns in index order, each ascending): a new array (free it with
// ZE_table_free_index_descriptionsW_API) and its count. 0 (count 0 and a
// null array for none), -322, -51, -12.
int DB_table_describe_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                              ZE_INDEX_DEFW** index_defs);
// The table of one of the current user's indexes (table_out: 160 units):
// 0, -64, -322, -51.
int DB_table_get_name_from_index_name(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                                      WCHAR* table_out);
// CREATE VIEW view [(view columns)] AS SELECT items FROM construct tables
// [WHERE construct where]. The outputs name the layer's spatial column and
// the raster column the view exposes (layer id 0 and empty names for none;
// the column named as the view names it). 0, -133 (two layers), -247 (two
// rasters), -238 (the view exists), -37, -38, -322, -66, -51; views over
// DBMS spatial-type layers -196.
int DB_table_create_view(_DB_ConnectionRecord* conn, const WCHAR* view, SHORT view_column_count,
                         SHORT select_count, const WCHAR* const* view_columns,
                         const WCHAR* const* select_items, const ZE_SQL_CONSTRUCTW* construct,
                         LONG* layer_id, WCHAR* spatial_column, LONG* raster_id,
                         WCHAR* raster_column);
// "drop view <name>", the name upper-cased: 0, -239, -25, -322, -51.
int DB_view_drop(_DB_ConnectionRecord* conn, const WCHAR* view);
// The views that read a table, "OWNER.NAME" each (freed with ZES_free, each
// name and the list; none: count 0 and a null list): 0, -51, -12.
int DB_view_get_dependent_views(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                                WCHAR*** names);
// The business table of a multiversion view (table_out: 160 units), or an
// empty text: 0, or -51 for a statement that cannot be set up.
int DB_is_mv_view(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* table_out);
// Gathers optimizer statistics of the objects of the mask (the table
// itself without any object bit), and of their indexes; index_name "ALL"
// gathers every index of them, another name that one index. options is not
// used. 0, -37, -64, -178, -20, -226, -343, -25, -322, -51.
int DB_table_update_dbms_stats(_DB_ConnectionRecord* conn, const WCHAR* table,
                               const WCHAR* index_name, const WCHAR* options, LONG mask);
// Rebuilds the indexes of the families of the mask of the registration's
// table. 0; -1 for a failed rebuild (the Oracle number as the connection's
// error code; the indexes rebuilt before stay rebuilt); -20, -226, -51.
// name is not used.
int DB_table_rebuild_index(_DB_ConnectionRecord* conn, const WCHAR* name, LONG mask,
                           ZE_REGINFO registration);
// Gives every row of the registration's table (and of its adds table when
// multiversioned) a new UUID in the column, committing at the connection's
// autocommit interval: 0, -13 (no UUID generator), -322, -51.
int DB_table_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                  const WCHAR* column);
