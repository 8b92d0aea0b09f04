// The versioning referential constraints as an instance open reads them:
// whether the state constraint STATES_FK is in force, and the instance's
// flag procedure ZEL_FLAG_DELTA_RI_ENABLED, which says whether the adds and
// deletes tables of newly versioned tables get their own state constraints.
#pragma once

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
struct ZE_REGINFO;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// Outcomes inside the family (callers of DB_instance_open never see them).
enum {
    DB_VC_CONSTRAINT_MISSING = -5551,  // the constraint does not exist
    DB_VC_CONSTRAINT_DISABLED = -5552, // it exists, disabled or not validated
    DB_VC_NOT_VALIDATED = -5553,       // rows refer to missing parent keys
    DB_VC_NO_FLAG_PROCEDURE = -5554    // the flag procedure does not exist
};

enum { DB_VC_NAME_UNITS = 31 };

// One per call of the family, zero-filled at its start. The existence query
// is prepared on the first existence test and executed again with new binds
// for every later one; db_version_constraints_free frees it.
struct DB_VersionConstraints {
    _DB_ConnectionRecord* conn;
    int32_t exists_prepared;
    DB_SDA_DEF exists_sda;
    WCHAR status[10];    // 20 bytes
    WCHAR validated[14]; // 28 bytes
    // The three binds: names of up to 30 characters (60 bytes), each with
    // room for its ending zero.
    WCHAR owner[DB_VC_NAME_UNITS];
    WCHAR table[DB_VC_NAME_UNITS];
    WCHAR constraint[DB_VC_NAME_UNITS];
};

// The existence test of a constraint: 0 (enabled and validated), -5551,
// -5552, the prepare's code, or -51 with the DBMS error on the connection
// (the statement is then freed).
int S_constraint_exists(DB_VersionConstraints* context, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint);
// STATES_FK on the instance owner's STATES.
int S_states_constraint_exist(DB_VersionConstraints* context);
// The flag procedure's value: 0 with *value set, -5554 when the procedure
// does not exist (ORA-6550), or -51 with the DBMS error on the connection.
int S_get_version_constraints_flag(DB_VersionConstraints* context, const WCHAR* procedure,
                                   int32_t* value);
// Whether new adds and deletes tables get their state constraints: 0 with
// *deltas_with_ri 1 when STATES_FK is in force and the flag procedure says
// so (or does not exist), else 0; a failure's code with *deltas_with_ri 0.
int S_create_deltas_with_RI(DB_VersionConstraints* context, int32_t* deltas_with_ri);
// Frees the context's existence statement.
void db_version_constraints_free(DB_VersionConstraints* context);

// ---- Enforcing and disabling (dbversion_enforce.cpp) ----
// Puts the constraints on (the system tables' alone when system_only is not
// 0), repairing the lineage, modified-table, adds and deletes rows that keep
// them from validating, creates VERSIONS_STATEID_IX and writes the flag
// procedure. 0; -25 without ALTER ANY TABLE; -1 when states or versions
// refer to missing states (reported, left as they are); another failure's
// code (what was done before it stays).
int DB_instance_enforce_version_constraints(_DB_ConnectionRecord* conn,
                                            const _DB_SystemStorageConfig* storage,
                                            int system_only);
// Takes the constraints off (a missing one counts as off) and drops the flag
// procedure (a missing one counts as dropped); the index stays.
int DB_instance_disable_version_constraints(_DB_ConnectionRecord* conn);

// The family's generic operations: 0, -5551, -5553 or an engine code (the
// Oracle number kept as the connection's DBMS code).
int S_constraint_enable(DB_VersionConstraints* context, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint);
int S_constraint_disable(DB_VersionConstraints* context, const WCHAR* owner, const WCHAR* table,
                         const WCHAR* constraint);
int S_constraint_create(DB_VersionConstraints* context, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* column, const WCHAR* referenced_owner,
                        const WCHAR* referenced_table, const WCHAR* referenced_column,
                        const WCHAR* constraint, int cascade);
// 0, -64 when the connected schema has no such index, -51.
int S_index_exists(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                   const WCHAR* index);
int S_index_create(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                   const WCHAR* index, const WCHAR* storage_clause);
int S_versions_stateid_index_exist(DB_VersionConstraints* context);
int S_versions_stateid_index_create(DB_VersionConstraints* context,
                                    const _DB_SystemStorageConfig* storage);
// 0 or -25 (ALTER ANY TABLE neither granted nor through a role); -51.
int S_check_constraint_privileges(_DB_ConnectionRecord* conn);
// Runs one statement (mode 1 commits, 2 leaves the transaction open): 0 with
// the processed rows; -37 (ORA-942), -25 (ORA-1031), or -51 after logging
// the failure text, for any other failure.
int S_execute_sql(_DB_ConnectionRecord* conn, const WCHAR* sql, int mode, const WCHAR* failure,
                  int32_t* rows);
void S_connection_print_extended_error(_DB_ConnectionRecord* conn);
void S_contact_OVIN(_DB_ConnectionRecord* conn, const char* table_word, const char* text);
// Recoveries: delete the rows that refer to missing states (committed).
int S_states_lineage_constraint_recovery(DB_VersionConstraints* context);
int S_states_mvtables_constraint_recovery(DB_VersionConstraints* context);
int S_states_deletes_constraint_recovery(DB_VersionConstraints* context,
                                         const ZE_REGINFO* registration);
// The adds rows of missing states go with the shapes of a layer, the
// rasters and the XML documents that only they held.
int S_states_adds_constraint_recovery(DB_VersionConstraints* context,
                                      const ZE_REGINFO* registration);
// The feature ids of the adds rows under condition in a new delete-features
// log file of the table (closed; *count its ids). On failure no log file
// is left and the connection's extended error is the failure's.
struct _ZE_LogFile;
int S_shape_create_deleted_logfile_by_sql(_DB_ConnectionRecord* conn,
                                          const ZE_REGINFO* registration, const WCHAR* condition,
                                          _ZE_LogFile* log_file, LONG* count);
// The logged shapes that no row of the table or of its adds table uses any
// more removed (committed when commit is set), then the log file deleted;
// the failures are written with the texts given ("%d" the code, "%s" the
// log file's name) and the removal's code returned; a failed deletion of
// the log file is no failure.
int S_remove_logged_orphan_shapes(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                  const _ZE_LogFile* log_file, LONG count, bool commit,
                                  const char* removal_failure, const char* deletion_failure);
// The raster ids of the rows of the adds table (owner-qualified) under
// condition in the deleted-raster log of the operation (live on success).
struct DB_RasterDeletedLog;
int S_raster_create_deleted_logfile_by_sql(_DB_ConnectionRecord* conn,
                                           const ZE_REGINFO* registration, const WCHAR* adds,
                                           const WCHAR* condition, DB_RasterDeletedLog* log);
int S_set_version_constraints_flag(DB_VersionConstraints* context, const WCHAR* procedure,
                                   int value);
int S_remove_version_constraints_flag(DB_VersionConstraints* context, const WCHAR* procedure);
