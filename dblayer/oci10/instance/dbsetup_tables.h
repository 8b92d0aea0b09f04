// The system tables of an instance: their creation order and existence
// checks, the catalogue tables (VERSION, SPATIAL_REFERENCES, GEOMETRY_COLUMNS,
// LAYERS, METADATA, RASTER_COLUMNS, TABLE_REGISTRY, LOCATORS, the XML tables),
// the versioning tables (STATES, VERSIONS, MVTABLES_MODIFIED, the state id
// sequence), STATE_LINEAGES and the STATES upgrade, the id sequences and
// server-state tables, and the stored packages with their loader.
//
// Every function takes the connection record first and returns 0 or a
// negative engine code unless its comment says otherwise. Tables are created
// unqualified in the instance owner's session and read qualified with the
// owner. Storage clauses come from the system-table storage record when it was
// read from the storage-keyword table (level 100 or more) and the clause is
// not empty, else from the built-in clauses.
#pragma once

#include "zeldb_instance.h"

#include <cstdint>

#include "zeldbtune.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_InstanceRelease;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// The release of this server.
enum {
    DB_SERVER_RELEASE = 92011,
    DB_SERVER_RELEASE_LOW = 92005,
    DB_SERVER_MAJOR = 9,
    DB_SERVER_MINOR = 2,
    DB_SERVER_BUGFIX = 0,
};

// Column upgrade flags of the LAYERS and SPATIAL_REFERENCES checks.
enum {
    DB_UPGRADE_LAYERS_ZM = 1,
    DB_UPGRADE_SECONDARY_SRID = 2, // LAYERS.secondary_srid or SPATIAL_REFERENCES.description
    DB_UPGRADE_SREF_OBJECT_FLAGS = 4,
    DB_UPGRADE_SREF_CLUSTER_TOL = 8,
};

// Install flags of the package check.
enum {
    DB_INSTALL_PACKAGES = 2,
    DB_INSTALL_STGEOM_UPGRADE = 4,
    DB_INSTALL_STGEOM_CREATE = 8,
    DB_INSTALL_STGEOM_OLD = 16,
    DB_INSTALL_MASTER_PACKAGE = 32,
};

// Creation order and existence.
int DB_instance_system_tables_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int DB_instance_functions_exists(_DB_ConnectionRecord* conn);
int DB_instance_functions_create(_DB_ConnectionRecord* conn);

// VERSION.
int DB_instance_release_table_create(_DB_ConnectionRecord* conn, const DB_InstanceRelease* release,
                                     const _DB_SystemStorageConfig* storage);
int DB_instance_release_table_drop(_DB_ConnectionRecord* conn);
int DB_instance_update_release(_DB_ConnectionRecord* conn, int32_t old_release_number,
                               const DB_InstanceRelease* release);

// Catalogue tables.
int DB_instance_spatial_ref_table_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_spatial_ref_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_spatial_ref_table_upgrade(_DB_ConnectionRecord* conn);
int DB_instance_geocol_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_geocol_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_layers_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_layers_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_layers_upgrade_columns(_DB_ConnectionRecord* conn);
int DB_instance_metadata_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_metadata_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_rascol_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_rascol_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_registry_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_registry_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_zellocators_table_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_zellocators_table_exists(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int DB_instance_xml_tables_create(_DB_ConnectionRecord* conn,
                                  const _DB_SystemStorageConfig* storage);
int DB_instance_xmltags_table_exists(_DB_ConnectionRecord* conn);
int S_xml_add_xflags_column(_DB_ConnectionRecord* conn);
int DB_instance_current_state_lineage_table_create(_DB_ConnectionRecord* conn,
                                                   const _DB_SystemStorageConfig* storage);
int DB_instance_current_state_lineage_table_exists(_DB_ConnectionRecord* conn);

// Versioning tables.
int DB_instance_states_table_create(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_states_table_exists(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);
int DB_instance_versions_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_versions_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_modified_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_modified_table_exists(_DB_ConnectionRecord* conn);
int DB_instance_get_max_state_id(_DB_ConnectionRecord* conn, int64_t* max_state_id);
int S_exist_state_id_sequence(_DB_ConnectionRecord* conn, int* exists);
int S_get_old_state_id(_DB_ConnectionRecord* conn, int64_t* next_value);
int S_create_state_id_sequence(_DB_ConnectionRecord* conn, int64_t start);

// STATE_LINEAGES and the STATES upgrade.
int DB_instance_lineages_table_create(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage, int keep_old,
                                      int states_new);
int DB_instance_lineages_table_exists(_DB_ConnectionRecord* conn,
                                      const _DB_SystemStorageConfig* storage);
int DB_instance_lineages_convert_iot_table(_DB_ConnectionRecord* conn,
                                           const _DB_SystemStorageConfig* storage);
int DB_instance_states_table_upgrade(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int DB_instance_states_constraint_exists(_DB_ConnectionRecord* conn);
int DB_instance_states_constraint_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
int S_upgrade_states_table(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
int S_instance_lineage_id_index_exists(_DB_ConnectionRecord* conn);
int S_instance_add_lineage_id_index(_DB_ConnectionRecord* conn,
                                    const _DB_SystemStorageConfig* storage);

// Id sequences and server-state tables.
int DB_instance_shared_memory_create(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int DB_instance_shared_memory_exists(_DB_ConnectionRecord* conn);
void S_print_setup_err(_DB_ConnectionRecord* conn, const char* name);
void S_print_setup_errW(_DB_ConnectionRecord* conn, const WCHAR* name);

int DB_instance_stored_procedures_create(_DB_ConnectionRecord* conn,
                                         const _DB_SystemStorageConfig* storage);
// The release a package reports (its C_package_release); 0 when it cannot
// be read.
uint16_t S_package_get_release(_DB_ConnectionRecord* conn, const char* name);
// The ST_GEOMETRY part of the package check. S_stgeom_check reads the
// installed type's release: none installed sets DB_INSTALL_STGEOM_CREATE;
// an installation of the administrative schema is then compared
// (S_stgeom_compare_releases, on the connection's ST_GEOMETRY owner): a
// type too old to upgrade (DB_INSTALL_STGEOM_OLD) adds
// DB_INSTALL_STGEOM_CREATE, a package or type below the release this layer
// needs sets DB_INSTALL_STGEOM_UPGRADE. 0, or the failure of a read.
int S_stgeom_check(_DB_ConnectionRecord* conn);
int S_stgeom_compare_releases(_DB_ConnectionRecord* conn);
// The release an entry of the ST_GEOMETRY list reports (a package its
// C_package_release, a type the release constant of its version text, a
// "<type>_body" entry the type body's get_release; 0 when it cannot be
// read). 0, -1 for a name the list lacks, or the failure of the read.
int S_stgeom_entry_release(_DB_ConnectionRecord* conn, const char* name, uint16_t* release);
// The ST_GEOMETRY objects of the set-up flags: with DB_INSTALL_STGEOM_CREATE
// the old installation removed (DB_INSTALL_STGEOM_OLD), the library, the
// metadata schema, the synonyms and operators and the domain index made
// (each failure undoing what was made); with DB_INSTALL_STGEOM_UPGRADE the
// upgrade. The flags are cleared; 0 or the first failure.
int S_stgeom_objects_create(_DB_ConnectionRecord* conn, const _DB_SystemStorageConfig* storage);
// Runs a script file as one statement: "&1." becomes the instance owner, a
// last "/" on a line of its own is cut off. 0, -79 (no such file), -12, or
// the statement's engine code.
int S_execute_sql_file(_DB_ConnectionRecord* conn, const char* path);
// The instance owner's package entries: the routines other users call to
// run the owner's packages with the owner's rights (the database's packages
// are shared, so each owner makes his own). Made again by each install run
// of the owner's own session; another user's session makes none. 0, or -51
// with the DBMS error recorded.
int DB_instance_package_entries_make(_DB_ConnectionRecord* conn);
// What the last check found of a package: 0, or -1 for an unknown name.
int S_package_list_state(const char* name, uint16_t* found_release, int* recompile);
