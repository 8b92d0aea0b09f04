// The smaller system tables of an instance, in the owner's schema: the
// storage keywords (DBTUNE), the server configuration (SERVER_CONFIG), the
// column registry (COLUMN_REGISTRY), the log-file pool table, the archive
// registry and the number-table type ZELNUMTAB: their creation, existence
// checks, layout upgrades and loading from their sources (the storage
// keyword file under the engine home, the server configuration record).
//
// Every function takes the connection record first and returns 0 or a
// negative engine code unless its comment says otherwise.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;
struct _DB_DbtuneFailedRow;
struct _ZE_ServerInfoRecord;
struct ZE_SERVERCONFIG_ERRORW;

// DBTUNE: 0 when it exists (its config_string brought to NCLOB first), -37
// when it does not.
int DB_instance_dbtune_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_dbtune_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
// Replaces every row with the keywords of $ZELHOME/etc/<file_name>.
int DB_instance_import_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                              _DB_DbtuneFailedRow* failed_row);
// Writes every row into $ZELHOME/etc/<file_name>; an empty table writes no
// file.
int DB_instance_export_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name);
// Inserts the keywords of the file, completed with the built-in keywords.
int DB_instance_load_dbtune_table(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                                  _DB_DbtuneFailedRow* failed_row);

// SERVER_CONFIG.
int DB_instance_svr_config_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_svr_config_tables_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
// Writes every parameter of cfg as a row.
int DB_instance_load_svr_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                      ZE_SERVERCONFIG_ERRORW* failed_row);

// COLUMN_REGISTRY.
int DB_instance_column_registry_table_create(_DB_ConnectionRecord* conn,
                                             const _DB_SystemStorageConfig* storage);
int DB_instance_column_registry_table_exists(_DB_ConnectionRecord* conn);

// The log-file pool table.
int DB_instance_logfile_pool_tables_create(_DB_ConnectionRecord* conn,
                                           const _DB_SystemStorageConfig* storage,
                                           int32_t pool_size);
int DB_instance_logfile_pool_tables_exist(_DB_ConnectionRecord* conn, int32_t pool_size);

// The archive registry.
int DB_instance_archives_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_archives_table_exists(_DB_ConnectionRecord* conn);

// VERSION's columns (-37 no table, -38 a column missing); grants SELECT on it
// to PUBLIC.
int DB_instance_release_table_exists(_DB_ConnectionRecord* conn);

// ZELNUMTAB: 0, or -1015 from the check when the type does not exist.
int DB_instance_system_multiset_create(_DB_ConnectionRecord* conn);
int DB_instance_system_multiset_exists(_DB_ConnectionRecord* conn);

// Small upgrade steps the release upgrade calls by name.
int DB_instance_metadata_table_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_modified_table_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_layers_table_upgrade(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int DB_instance_raster_tables_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_rascol_constraint_upgrade(_DB_ConnectionRecord* conn,
                                          const _DB_SystemStorageConfig* storage);
int DB_instance_modified_table_grant(_DB_ConnectionRecord* conn);
