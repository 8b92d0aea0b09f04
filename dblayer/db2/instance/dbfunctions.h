#pragma once

// The engine's SQL functions inside DB2 and the records of the installed
// routines' revisions. GetAppId (the function library zelsrvfn) answers the
// calling connection's application id; zel_current_state and
// zel_v_is_writable, SQL functions over CURRENT_STATE_LINEAGE, VERSIONS and
// STATES, tell the multiversioned views and their triggers which state the
// connection works in and whether it may write there. While any table is
// registered with a multiversioned view (a non-null IMV_VIEW_NAME in the
// table registry) the three are left as they are: the views depend on them.
//
// The spatial extender's procedures are granted to a user by rows of
// db2gse.gse_authorization. The revisions of the installed stored
// procedures (41) and functions (16) are METADATA rows named "ZEL Stored
// Procedures Version" and "ZEL Functions Version", whose prop_value reads
// "Revision: %d, Date: %s".

#include <cstdint>

#include "Db2Cli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_ERRLOG;

// The revisions the records of an installation carry.
enum { DB_SP_RECORD_REVISION = 41, DB_FN_RECORD_REVISION = 16 };

// 0 when the three functions exist in schema ZEL and the function package
// binds; 1 when one is missing; otherwise the failure (-51 a DBMS failure).
int DB_instance_functions_exists(_DB_ConnectionRecord* conn);
// Creates the three functions (each dropped first) and binds the function
// package: 0 or the first failure (the functions created before it stay).
int DB_instance_functions_create(_DB_ConnectionRecord* conn);

// One function each, on the run's statement handle (dropped on failure).
int S_create_get_appid_function(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT hstmt);
int S_create_zel_v_is_writable_function(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT hstmt);
int S_create_zel_current_state_function(_DB_ConnectionRecord* conn, db2cli::SQLHSTMT hstmt);

// Grants the eight spatial-extender procedures to the grantee, inserting
// the authorisation rows it lacks: 0, -51 or the failure of the query.
int S_grant_execute_on_gse_procs(_DB_ConnectionRecord* conn, const WCHAR* grantee);

// The revision of the installed stored procedures: 0 with *revision set
// (0 when the value does not follow the format) when the record exists;
// otherwise the code that ended the scan (-4: no record).
int S_get_stored_procedures_release(_DB_ConnectionRecord* conn, int32_t* revision);
// Writes the revision record of the stored procedures (41) or of the
// functions (16): 0 or the failure.
int S_set_stored_procedures_release(_DB_ConnectionRecord* conn);
int S_set_functions_release(_DB_ConnectionRecord* conn);

// Binds the package of a routine library from the bind file of that name
// in the lib directory under ZELHOME ("zelsrvsp.bnd", "zelsrvfn.bnd"),
// once more when DB2 answers -808: 0, -12 or -51 (the message logged).
int S_bind_package(const char* bind_file, ZE_ERRLOG* log);
