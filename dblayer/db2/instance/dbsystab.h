// The engine's system tables on DB2: for each table the test that tells
// whether it exists in the current form, the definition issued when it is
// missing and the repairs of older forms; the generic existence tests; the
// storage keyword table (DBTUNE); the id generators, the server-state tables
// and the instance status. The set-up and upgrade procedures run them on an
// administrator's connection; the instance open runs some of the tests.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code unless its comment says otherwise. The create
// functions take the system-table storage record: when its marker is 100 or
// more, the storage text of a table's parameter (when not empty) is
// appended to its CREATE TABLE or CREATE INDEX statement.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;
struct ZE_INSTANCEINFO;
struct _DB_DbtuneFailedRow;

// Upgrade flags of the connection (systab_upgrade_flags) set by the LAYERS
// and spatial-reference tests for the repairs that follow them.
enum {
    DB_UPGRADE_LAYERS_ZM = 1,       // LAYERS lacks the z and m extent columns
    DB_UPGRADE_LAYERS_SEC_SRID = 2, // LAYERS lacks secondary_srid
    DB_UPGRADE_SREF_TOLERANCES = 8  // SPATIAL_REFERENCE_AUX lacks the cluster tolerances
};

// ---- Generic existence tests ("SELECT <columns> FROM <table>" prepared) ----
// 0; -37 table missing; -38 column missing; -51 any other failure. Clears
// the extended error first.
int S_table_exists(_DB_ConnectionRecord* conn, const WCHAR* column_list, const WCHAR* table);
// The same with -1 for other failures, leaving the extended error alone.
int S_instance_table_exists(_DB_ConnectionRecord* conn, const WCHAR* column, const WCHAR* table);

// ---- Core catalogue tables ----------------------------------------------------
// 0 current form (DB_UPGRADE_LAYERS_ZM may be set); -78 no LAYERS; -38 no
// layer_mask; -341 no secondary_srid; -1 any other answer.
int DB_instance_layers_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_layers_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
// Adds the z and m extent columns and fills them from the layers' shapes;
// nothing committed (the caller commits).
int DB_instance_layers_upgrade_zmextent(_DB_ConnectionRecord* conn);
// Adds secondary_srid; -78 when LAYERS is missing.
int S_instance_layers_upgrade_sec_srid(_DB_ConnectionRecord* conn);
// -163 without the spatial extender's catalogue; else the test of
// SPATIAL_REFERENCE_AUX: 0, -37, -38 (DB_UPGRADE_SREF_TOLERANCES set) or -1.
int DB_instance_spatial_ref_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_spatial_ref_table_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_spatial_ref_table_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_geocol_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_geocol_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
// Adds object_database to a METADATA of an older form.
int DB_instance_metadata_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_metadata_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_rascol_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_rascol_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_registry_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_registry_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_current_state_lineage_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_current_state_lineage_table_create(_DB_ConnectionRecord* conn,
                                                   const _DB_SystemStorageConfig* storage);
// -53 when VERSIONS keeps 32-bit state ids (the 64-bit upgrade is due).
int DB_instance_versions_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
// VERSIONS with the instance's default version.
int DB_instance_versions_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_states_table_exists(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
// STATES with the base state 0.
int DB_instance_states_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_modified_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_modified_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_zellocators_table_exists(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_zellocators_table_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
// ZEL_XML_INDEXES, ZEL_XML_INDEX_TAGS and ZEL_XML_COLUMNS, each created or
// repaired and granted.
int DB_instance_xml_tables_create(_DB_ConnectionRecord* conn,
                                  const _DB_SystemStorageConfig* storage);

// ---- Further system tables ----------------------------------------------------
// Drops the obsolete LAYERS constraints; an instance of release 90999 or
// below gets LAYERS made again in the current form, its rows kept.
int DB_instance_layers_table_upgrade(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int DB_instance_metadata_table_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_modified_table_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_modified_table_grant(_DB_ConnectionRecord* conn);
// The log-file pool: ZEL_LOGFILE_POOL made (one that exists counts as made),
// its SELECT and REFERENCES granted to PUBLIC, its log tables brought to
// pool_size; the test: the table there, then its log tables brought to the
// size. 0 or the first failure.
int DB_instance_logfile_pool_tables_create(_DB_ConnectionRecord* conn,
                                           const ZES_DBTUNE_SYSCONFIG* storage, int32_t pool_size);
int DB_instance_logfile_pool_tables_exist(_DB_ConnectionRecord* conn, int32_t pool_size);
int DB_instance_svr_config_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_svr_config_tables_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_archives_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_archives_table_exists(_DB_ConnectionRecord* conn);
// -38 for a VERSION table without lowest_server_release (the set-up makes it
// again); when current, PUBLIC may read it.
int DB_instance_release_table_exists(_DB_ConnectionRecord* conn);
// Free every slot text of the wide (8-bit) string pool, then its arrays.
void S_free_wstr_pool(_DB_ConnectionRecord* conn);
void S_free_astr_pool(_DB_ConnectionRecord* conn);

// Operations without work on DB2 (arguments ignored; the forms are those
// of the other database layers).
int DB_instance_has_dbs_tables(_DB_ConnectionRecord* conn);
int DB_instance_update_system_table_stats(_DB_ConnectionRecord* conn, const WCHAR* table);
int DB_instance_states_constraint_exists(_DB_ConnectionRecord* conn);
int DB_instance_states_constraint_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_rascol_constraint_upgrade(_DB_ConnectionRecord* conn,
                                          const _DB_SystemStorageConfig* storage);
int DB_instance_lineages_convert_iot_table(_DB_ConnectionRecord* conn,
                                           const _DB_SystemStorageConfig* storage);
int DB_instance_create_zel_server_lib(_DB_ConnectionRecord* conn);
// No INSTANCES table on DB2: 0, and nothing is created.
int DB_instance_instances_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_instances_table_create(_DB_ConnectionRecord* conn,
                                       const _DB_SystemStorageConfig* storage);
int DB_instance_set_schema_name(_DB_ConnectionRecord* conn, const WCHAR* name);
// The schema of the instance's system tables: 0.
int DB_instance_get_schema_name(_DB_ConnectionRecord* conn, WCHAR* name);
// No instances to list: -4.
int DB_instance_scan(_DB_ConnectionRecord* conn, int mode, const WCHAR* where,
                     ZE_INSTANCEINFO* row);
int DB_check_user_schema(_DB_ConnectionRecord* conn);
int DB_sp_instances_def_insert(_DB_ConnectionRecord* conn);
int DB_sp_instances_def_delete(_DB_ConnectionRecord* conn, int32_t instance_id);
// 0 with the count 0.
int DB_instance_get_instances_count(_DB_ConnectionRecord* conn, int32_t* count);
// 1: the instance name counts as registered.
int DB_instance_instancename_exists(_DB_ConnectionRecord* conn);
int DB_instance_system_multiset_create(_DB_ConnectionRecord* conn);
// 0: the multiset type counts as present.
int DB_instance_system_multiset_exists(_DB_ConnectionRecord* conn);
int DB_instance_upgrade_to_unicode(_DB_ConnectionRecord* conn, ZES_DBTUNE_SYSCONFIG* storage);

// ---- Storage keywords (DBTUNE) ---------------------------------------------------
// 0 present (obsolete UI_TERRAINS_TEXT parameters removed); -37; -38; -1.
int DB_instance_dbtune_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_dbtune_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
// The keywords of the file <ZELHOME>/etc/<file_name> inserted, with each
// built-in keyword the file lacks (an unreadable file: the built-in ones,
// after a warning): the insertion's result, -95 without ZELHOME, -66 for a
// name with a path separator.
int DB_instance_load_dbtune_table(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                                  _DB_DbtuneFailedRow* failed_row);

// ---- Id generators, server-state tables and instance status ------------------------
// Makes the eight id generators (sequences seeded above the ids in use) and
// the seven server-state tables exist; the first failure is returned (-1
// for the layer ids' sequence).
int DB_instance_shared_memory_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
// Probes the connection with the instance's lineage time: its result
// ("Error in testing server status" logged for -51).
int DB_instance_test_server(_DB_ConnectionRecord* conn);
// 0 when the whole set exists; -37 for a missing sequence (-1 for the layer
// ids'), else the first failing test.
int DB_instance_shared_memory_exists(_DB_ConnectionRecord* conn);
// The status in SERVER_CONFIG's row 'STATUS' (1 without a row or a value; 3
// with -409 when the connection is found lost); -37 without SERVER_CONFIG.
int DB_instance_get_status(_DB_ConnectionRecord* conn, int32_t* status);
// -88 without SERVER_CONFIG; the row is never inserted here.
int DB_instance_set_status(_DB_ConnectionRecord* conn, int32_t status);

// ---- The creation sequence ----------------------------------------------------------
// The release table, then every system table in order: 0 when each exists
// or was made; -1 when one fails to be made or repaired (or LAYERS needs
// the schema upgrade); -88 for a release that is not compatible; else the
// failing test's code.
int DB_instance_system_tables_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
// One prepared query over the system tables, then the id generators and
// server-state tables: 0 when all is in place.
int DB_instance_system_tables_exists(_DB_ConnectionRecord* conn);
