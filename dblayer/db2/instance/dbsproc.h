#pragma once

// The engine's stored procedures inside DB2: their registration in schema
// ZEL. The routines' code lives in the routine library "zelsrvsp" inside
// the DB2 server; the layer only registers each of them (a CREATE
// PROCEDURE text naming the library's entry), grants its use to PUBLIC and
// binds the library's package.
//
// An installation run creates the procedures family by family in a fixed
// order. Each family first drops the names of its drop list (results
// ignored), then creates its procedures one after the other, granting each
// to PUBLIC and adding its bare name to the run's list once both succeeded.
// The first failing statement or grant drops every procedure of the run's
// list (those of earlier families included) and ends the run with its code.
//
// Messages go to the connection's error log, always written.

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_ERRLOG;
struct ZES_DBTUNE_SYSCONFIG;

enum {
    DB_SP_REQUIRED_COUNT = 92, // the procedures the existence test counts
    DB_SP_RUN_NAMES = 200,     // room of a run's name list
    DB_SP_REPAIR_RELEASE = 81200
};

// ---- One installation run ------------------------------------------------------

// The run's statement (the shared executor's) and the bare names of the
// procedures this run has created, in creation order.
struct DB_SpRun {
    db2cli::SQLHSTMT stmt;
    const char* names[DB_SP_RUN_NAMES];
    int32_t count;
};

// The clauses after a statement's parameter list:
// D: EXTERNAL NAME 'lib!entry' LANGUAGE C PARAMETER STYLE DB2DARI PARAMETER
//    CCSID UNICODE NOT FENCED;
// G: DYNAMIC RESULT SETS 0 LANGUAGE C PARAMETER STYLE GENERAL NO DBINFO NOT
//    FENCED MODIFIES SQL DATA PROGRAM TYPE SUB EXTERNAL NAME 'lib!entry';
// G_FENCED: G with FENCED in place of NOT FENCED.
enum DB_SpForm { DB_SP_FORM_D, DB_SP_FORM_G, DB_SP_FORM_G_FENCED };

// How a family runs its statements:
// SHARED: SQLExecDirectW on the run's statement, only SQL_SUCCESS succeeds;
// OWN: db_create_procedure, 0 succeeds (and 1 for a procedure that allows
//      it);
// COMMITTED: db_execute_ddlsql executed and committed at once, 0 succeeds.
enum DB_SpExecutor { DB_SP_EXEC_SHARED, DB_SP_EXEC_OWN, DB_SP_EXEC_COMMITTED };

struct DB_SpProcedure {
    const char* name;   // the bare name, also the library's entry name
    const char* params; // the parameter list as written, without the status pair; "" for none
    DB_SpForm form;
    int32_t status_pair; // 1: ", OUT msgCode INTEGER, OUT reserved VARCHAR(1024)" ends the list
    int32_t info_ok;     // OWN executor: a warning (1) also succeeds
};

struct DB_SpFamily {
    const char* const* drops; // dropped first, qualified, in this order
    int32_t drop_count;
    int32_t drop_commit; // 1: each drop is committed
    const DB_SpProcedure* procedures;
    int32_t count;
    DB_SpExecutor executor;
};

// The statement that registers the procedure: "CREATE PROCEDURE <ZEL.name>
// ( <params> ) <clauses>"; false when it does not fit out (units).
bool db_sp_statement(_DB_ConnectionRecord* conn, const DB_SpProcedure* proc, WCHAR* out,
                     size_t units);

// Runs one family in the run: 0 or the failure code (after the run's
// procedures were dropped).
int db_sp_create_family(_DB_ConnectionRecord* conn, const DB_SpFamily* family, DB_SpRun* run);

// ---- The installation (the setup's install and upgrade call these) -----------------

// 0: every required procedure exists and the recorded revision is above
// 40; 1: the procedures must be created or updated; else an engine code.
int DB_instance_stored_procedures_exists(_DB_ConnectionRecord* conn, int ignored);
// Creates or re-creates every procedure; 0 or the first failure.
int DB_instance_stored_procedures_create(_DB_ConnectionRecord* conn,
                                         const ZES_DBTUNE_SYSCONFIG* ignored);

// "DROP PROCEDURE ZEL.<name>" of every non-null entry, each committed and
// its failure reported; results ignored.
void S_drop_stored_procedures(_DB_ConnectionRecord* conn, int count, const char* const* names);
// GRANT EXECUTE ON PROCEDURE (FUNCTION) <name> TO PUBLIC: 0 or -51.
int S_grant_access_to_stored_procedure(_DB_ConnectionRecord* conn, const WCHAR* name);
int S_grant_access_to_function(_DB_ConnectionRecord* conn, const WCHAR* name);
// "GRANT %s ON %U %U TO %U%U" or "REVOKE %s ON %U %U FROM %U%U" with
// PROCEDURE (procedure 1) or FUNCTION, "USER " before a grantee other than
// PUBLIC (any case); committed. 0 or -51.
int S_alter_privileges(_DB_ConnectionRecord* conn, const void* ignored, const char* privilege,
                       const WCHAR* object, const WCHAR* grantee, int grant, int ignored2,
                       int procedure);
// Gives registrations of instances older than release 81200 that have
// engine-maintained row ids (flag 4) without a row-id column the column
// ZE_ROW_ID when their table has it: 0 or an engine code.
int S_auto_add_objectid_column_for_layers(_DB_ConnectionRecord* conn);
// Nothing to drop on DB2: 0.
int S_drop_view_update_procedures(_DB_ConnectionRecord* conn);

// Creates a stored routine from its complete CREATE text on a statement of
// its own: 0 or 1 (SQL_SUCCESS_WITH_INFO) on success; an existing routine
// (SQLSTATE 42S11) is dropped (name) and 0 returned; otherwise the failure
// is recorded (stream or connection) and the CLI code returned.
struct _DB_StreamRecord;
int db_create_procedure(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* text,
                        const WCHAR* name);

// ---- The families of the first half of the sequence ----------------------------------

int S_create_proc_release_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_registry_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_state_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_version_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_sref_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_layer_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_mvmodified_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_rastercolumn_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_metadata_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_locator_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_dbtune_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_svr_config_table_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
// Step 23 of the sequence; runs its statements committed, without the run's
// statement.
int S_create_xmlindex_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);

// ---- The families of the second half (processes, locks, times, ids, grants,
// log files, archives) ----------------------------------------------------------------

int S_create_pinfo_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_layer_lock_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_state_lock_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_table_lock_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_object_lock_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_last_modified_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_last_lineage_mod_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_get_ids_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_proc_grant_privileges(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_logfile_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
int S_create_archives_def_procedures(_DB_ConnectionRecord* conn, DB_SpRun* run);
// Nothing to drop on DB2: 0.
int S_drop_all_filter_views(_DB_ConnectionRecord* conn);

// The required names, in the order of the existence query.
extern const char* const DB_SP_REQUIRED_NAMES[DB_SP_REQUIRED_COUNT];
