#pragma once

// The services that the instance open and close (dbinstance_open.cpp) call
// and that other areas of the layer provide: the describe cache
// (dbdesc_cache.h), the session trace, the version constraints, the
// log-cursor switch, and the caches and statements that the close releases
// (dbcatalog_cache.h, dbheld_stmts.h, dbkeyset.h, sql_string.h).

#include "dbcatalog_cache.h"
#include "dbdesc_cache.h"
#include "dbheld_stmts.h"
#include "dbkeyset.h"
#include "sql_string.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_ERRLOG;

// Session trace from ZELSERVERTRACE; the log-cursor switch from ZELDISLOGCUR.
int S_check_session_trace(_DB_ConnectionRecord* conn);
int S_check_disable_logcursor(_DB_ConnectionRecord* conn);
void S_set_session_trace_info(_DB_ConnectionRecord* conn);
int db_session_trace_insert(_DB_ConnectionRecord* conn);
void db_session_trace_free(_DB_ConnectionRecord* conn);
int db_session_trace_active(const _DB_ConnectionRecord* conn);
// The names of the versioning constraints.
void S_version_constraints_init_utf16(void);
// Released by the close after the caches.
void db_dbtune_free(_DB_ConnectionRecord* conn);
void db_free_logfile_config(_DB_ConnectionRecord* conn);
void S_free_wstr_pool(_DB_ConnectionRecord* conn);
void S_free_astr_pool(_DB_ConnectionRecord* conn);

// The process-wide name constants, set by every open to the same values
// (33 units each, the terminator included).
extern WCHAR DEFAULT_DATABASE_NAME_W[33];
extern WCHAR PUBLIC_W[33];
extern WCHAR ZEL_W[33];
extern WCHAR ADMIN_USER_W[33];
extern WCHAR ADMIN_DB_W[33];
extern WCHAR ZEL_STATE_ID_W[33];
extern WCHAR ZEL_DELETED_AT_W[33];
extern WCHAR ZEL_DELETES_ROW_ID_W[33];
extern WCHAR ZEL_OBJECTID_COL_W[33];
extern WCHAR ZEL_XML_ID_W[33];
extern WCHAR DB_DEFAULT_VERSION_W[33];
extern WCHAR ZEL_PDQ_ZEL_ADDS_ROW_ID_W[33];
extern WCHAR ZEL_PDQ_COUNT_ROW_ID_W[33];
extern WCHAR ZEL_PDQ_MIN_ZEL_STATE_ID_W[33];
extern WCHAR ZEL_PDQ_MAX_ZEL_STATE_ID_W[33];
extern WCHAR ZEL_PDQ_ZEL_DELETES_ROW_ID_W[33];
extern WCHAR ZEL_PDQ_MIN_DELETED_AT_W[33];
extern WCHAR ZEL_PDQ_MAX_DELETED_AT_W[33];
extern WCHAR ZEL_PDQ_ZEL_ROW_ID_W[33];
extern WCHAR ZEL_PDQ_MIN_FROM_DATE_W[33];
extern WCHAR ZEL_PDQ_MAX_TO_DATE_W[33];
extern WCHAR SESSION_USER_W[33];

// ---- The open and close (dbinstance_open.cpp) ----------------------------------------

struct DB_ServerLink;

int DB_instance_open(void* configuration, const WCHAR* instance_schema, const WCHAR* database,
                     const WCHAR* user, const WCHAR* password, const DB_ServerLink* callbacks,
                     int threaded, _DB_ConnectionRecord** out, ZE_ERRLOG* log);
int DB_instance_open_as_dba(const void* configuration, const WCHAR* instance_schema,
                            const WCHAR* database, const WCHAR* password,
                            const DB_ServerLink* callbacks, _DB_ConnectionRecord** out,
                            ZE_ERRLOG* log);
int DB_instance_lock(_DB_ConnectionRecord* conn);
int DB_instance_close(_DB_ConnectionRecord* conn);
