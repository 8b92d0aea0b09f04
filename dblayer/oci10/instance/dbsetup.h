// Instance set-up: the entry points through which an outside administration
// program installs an instance's schema objects into an empty schema or
// upgrades an older instance (DB_velzel_setup, ADM_install_release), the
// configuration check they share, and their error reports. The
// administration entries of zeladm.h connect the same way.
//
// All messages go to the error log the caller gives (standard error without
// one) unless a comment says standard output.
#pragma once

#include <cstdint>

#include "dblayer_config.h"
#include "zelschema.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_InstanceRelease;
struct ZE_ERRLOG;

// Operations of a set-up request.
enum { DB_SETUP_UPGRADE = 1, DB_SETUP_INSTALL = 3 };

// A set-up request, passed by value.
struct DB_SETUP_REQUEST {
    const WCHAR* service;  // empty or null: from the services file
    const WCHAR* database; // copied into the link block's database name buffer
    const char* dbms;      // "oracle", "oracle9i", "oracle10g", "db2", ...
    const WCHAR* connect;  // the connect string (DB_instance_open's database)
    const WCHAR* owner;    // the administrator schema that owns the instance
    const WCHAR* user;     // user name
    const WCHAR* password; // password (never logged)
    const WCHAR* zelhome;  // empty or null: the environment's ZELHOME
    int32_t operation;     // DB_SETUP_UPGRADE or DB_SETUP_INSTALL
    ZE_ERRLOG* error_log;
};

// The administration configuration: the server configuration as the check
// reads it, ZELHOME and the instance's TEMP path (8-bit).
struct DB_ADM_CONFIG {
    _ZE_ServerInfoRecord server;
    char zelhome[512];
    char temp[520];
};

// Exported for the administration program: the release upgrade rewrites the
// VERSION row only while Upgrade_release is 1; quiet is the quiet flag that
// DB_velzel_setup passes on.
extern "C" int32_t Upgrade_release;
extern "C" int32_t quiet;

int DB_velzel_setup(DB_SETUP_REQUEST request);
// 0, -1 after a reported failure, or an engine code.
int ADM_install_release(_DB_ConnectionRecord* conn, const WCHAR* service, const WCHAR* owner,
                        int quiet_flag, _DB_SystemStorageConfig* storage, ZE_ERRLOG* error_log);
// Fills both configurations (the administration one must be given): 0, -1
// or the read's error.
int check_configuration(_DB_ConnectionRecord* conn, DB_ADM_CONFIG* adm,
                        _ZE_ServerInfoRecord* server, int quiet_flag, ZE_ERRLOG* error_log);
// The release upgrade of an older instance to the layer's own release:
// missing system tables, types and packages made, old ones converted, the
// storage keywords, the server configuration, the registered tables and the
// server-state tables brought up to date and the VERSION row rewritten
// (while Upgrade_release is 1). release is the instance's record as the
// caller read it; the connection stays the caller's. 0, -1 after a reported
// failure, or an engine code.
int ADM_upgrade_release(_DB_ConnectionRecord* conn, const char* product, const WCHAR* owner,
                        const DB_InstanceRelease* release, int quiet_flag, int32_t unused,
                        _DB_SystemStorageConfig* storage, ZE_ERRLOG* error_log);
// The catalogue tables alone (TABLE_REGISTRY, SPATIAL_REFERENCES,
// GEOMETRY_COLUMNS, LAYERS), under the instance lock.
int ADM_upgrade_table_schema(_DB_ConnectionRecord* conn, int quiet_flag, int32_t unused,
                             ZE_ERRLOG* error_log);
int upgrade_table_schema(_DB_ConnectionRecord* conn, const DB_ADM_CONFIG* adm,
                         const _DB_SystemStorageConfig* storage, int quiet_flag,
                         ZE_ERRLOG* error_log);
// The flags of the shape columns of COLUMN_REGISTRY rewritten in the form
// of release 9.0.2 from their layers' storage (not committed). 0, or -51
// for a failure or a layer of no known storage (written to the error log).
int DB_instance_column_regsitry_migrate90(_DB_ConnectionRecord* conn,
                                          const _DB_SystemStorageConfig* storage, int32_t release);
// The privilege text of set-up to standard output; what is "install" or
// "upgrade", blank puts a blank after "Oracle".
void S_print_privilege_text(const char* what, int blank);
void print_error(int code, const char* message, ZE_ERRLOG* error_log);
void print_conn_error(_DB_ConnectionRecord* conn, int code, const char* message,
                      ZE_ERRLOG* error_log);

// Shared with the administration entries.
// ZELHOME (argument, else environment), the service name and its start-up
// settings: 0, -95 (no ZELHOME), -106 (it does not exist).
int S_initialize_DB_environment(const WCHAR* zelhome, const WCHAR* service, char* service_out,
                                size_t service_capacity);
// Connects as the instance administrator the way set-up does.
int S_connect_as_admin(const char* dbms, const WCHAR* database, const WCHAR* connect,
                       const WCHAR* owner, const WCHAR* user, const WCHAR* password,
                       ZE_ERRLOG* error_log, _DB_ConnectionRecord** conn);
