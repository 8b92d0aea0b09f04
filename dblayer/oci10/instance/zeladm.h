// Administration entries for an outside administration program: the
// instance's release and the layer's own, the two entries of a product this
// layer does not serve, and three checks of the engine home (ZELHOME). Each
// database entry prepares the environment and connects as the instance
// administrator the way set-up does (dbsetup.h).
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct ZE_ERRLOG;
struct DB_InstanceRelease;

// The connection parameters of an administration entry, with the error log
// and, for DB_server_get_release, its two output records.
struct DB_ADMIN_REQUEST {
    const WCHAR* service;
    const char* dbms;
    const WCHAR* database;
    const WCHAR* connect;
    const WCHAR* owner;
    const WCHAR* user;
    const WCHAR* password;
    const WCHAR* zelhome;
    ZE_ERRLOG* error_log;
    DB_InstanceRelease* layer_release;    // out: the layer's own release
    DB_InstanceRelease* instance_release; // out: the instance's VERSION row
};

// -66 (before anything else) without both output records.
int DB_server_get_release(DB_ADMIN_REQUEST request);
// Act only for a product none of the system's layers is: 0 at once.
// Deletes the project instance of the connected schema (every object of the
// schema, then its row in the master instance's INSTANCES): 0 or the
// failure of the environment, the connect or the deletion.
int DB_project_instance_delete(const WCHAR* service, const char* dbms, const WCHAR* database,
                               const WCHAR* connect, const WCHAR* owner, const WCHAR* user,
                               const WCHAR* password, const WCHAR* zelhome, ZE_ERRLOG* error_log);
// Puts the versioning referential constraints on (on set; only the system
// tables' when system_only is set) or takes them off: 0 or the failure of
// the environment, the connect or the operation (reported).
int DB_version_constraints_enforce(const WCHAR* service, const char* dbms, const WCHAR* database,
                                   const WCHAR* connect, const WCHAR* owner, const WCHAR* user,
                                   const WCHAR* password, const WCHAR* zelhome,
                                   ZE_ERRLOG* error_log, int32_t on, int32_t system_only);
// The state tree's system tables diagnosed (the findings on the standard
// output) or repaired: 0 or the failure of the environment, the connect, the
// log-file handling or the operation (reported).
int DB_server_state_tree_diagnose_metadata(const WCHAR* service, const char* dbms,
                                           const WCHAR* database, const WCHAR* connect,
                                           const WCHAR* owner, const WCHAR* user,
                                           const WCHAR* password, const WCHAR* zelhome,
                                           ZE_ERRLOG* error_log);
int DB_server_state_tree_repair_metadata(const WCHAR* service, const char* dbms,
                                         const WCHAR* database, const WCHAR* connect,
                                         const WCHAR* owner, const WCHAR* user,
                                         const WCHAR* password, const WCHAR* zelhome,
                                         ZE_ERRLOG* error_log);
// The adds and deletes tables of multiversioned tables (table_names: empty
// for all, one name, or "file=" and a list file's path; version null)
// repaired or diagnosed (the findings on the standard output).
int DB_server_state_tree_repair_tables(const WCHAR* service, const char* dbms,
                                       const WCHAR* database, const WCHAR* connect,
                                       const WCHAR* owner, const WCHAR* user, const WCHAR* password,
                                       const WCHAR* zelhome, const WCHAR* table_names,
                                       const WCHAR* version, ZE_ERRLOG* error_log);
int DB_server_state_tree_diagnose_tables(const WCHAR* service, const char* dbms,
                                         const WCHAR* database, const WCHAR* connect,
                                         const WCHAR* owner, const WCHAR* user,
                                         const WCHAR* password, const WCHAR* zelhome,
                                         const WCHAR* table_names, const WCHAR* version,
                                         ZE_ERRLOG* error_log);
int DB_GCDRULE_ChangeOwner(...);
int DB_FixVLBProcedures(...);

// 1 when the process may administer ZELHOME (its real user owns the path,
// or it runs as the superuser and becomes the owner), else 0.
int ZELADM_are_we_admin();
// Puts ZELHOME=<path> into the environment (one process-wide buffer, the
// latest call wins): the environment call's result; -1 for a path longer
// than 513 bytes.
int ZELADM_set_zelhome(const char* path);
// 1 when ZELHOME is set and names an existing path, else 0.
int ZELADM_zelhome_exists();
