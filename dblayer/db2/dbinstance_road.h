#pragma once

// The services that the instance open and close (dbinstance_open.cpp) call
// and that other areas of the layer provide: the describe cache, the
// session trace, the version constraints, the log-cursor switch and the
// caches and statements that the close releases. dbinstance_open.cpp joins
// the build (CMakeLists.txt) once every one of them is built; until then
// the open and close are not part of the library.

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_ERRLOG;

// Describe cache.
int db_describe_cache_init(_DB_ConnectionRecord* conn);
void db_describe_cache_free(_DB_ConnectionRecord* conn, ZE_ERRLOG* log);
// Session trace from ZELSERVERTRACE; the log-cursor switch from ZELDISLOGCUR.
int S_check_session_trace(_DB_ConnectionRecord* conn);
int S_check_disable_logcursor(_DB_ConnectionRecord* conn);
void S_set_session_trace_info(_DB_ConnectionRecord* conn);
int db_session_trace_insert(_DB_ConnectionRecord* conn);
void db_session_trace_free(_DB_ConnectionRecord* conn);
int db_session_trace_active(const _DB_ConnectionRecord* conn);
// The names of the versioning constraints.
void S_version_constraints_init_utf16(void);
// What the close releases, in its order.
void db_close_state_parentage_scan(_DB_ConnectionRecord* conn);
void db_free_layer_fetch_area(_DB_ConnectionRecord* conn);
void db_free_layers_cache(_DB_ConnectionRecord* conn);
void db_xml_cache_free(_DB_ConnectionRecord* conn);
void db_rastercolumn_cache_free(_DB_ConnectionRecord* conn);
void db_free_scan_holders(_DB_ConnectionRecord* conn);
void db_free_mark_statements(_DB_ConnectionRecord* conn);
void S_free_states_queries(_DB_ConnectionRecord* conn);
void S_free_state_lineages_query(_DB_ConnectionRecord* conn);
void S_free_zel_tables_modified_queries(_DB_ConnectionRecord* conn);
void db_free_statement_slots(_DB_ConnectionRecord* conn);
int DB_keysettable_remove(_DB_ConnectionRecord* conn, const WCHAR* name);
void db_free_SQLstring_pool(_DB_ConnectionRecord* conn);
void db_dbtune_free(_DB_ConnectionRecord* conn);
void db_free_logfile_config(_DB_ConnectionRecord* conn);
void S_free_wstr_pool(_DB_ConnectionRecord* conn);
void S_free_astr_pool(_DB_ConnectionRecord* conn);

// ---- The open and close (dbinstance_open.cpp) ----------------------------------------

struct DB_ServerLink;

int DB_instance_open(const void* configuration, const WCHAR* instance_schema, const WCHAR* database,
                     const WCHAR* user, const WCHAR* password, const DB_ServerLink* callbacks,
                     int threaded, _DB_ConnectionRecord** out, ZE_ERRLOG* log);
int DB_instance_open_as_dba(const void* configuration, const WCHAR* instance_schema,
                            const WCHAR* database, const WCHAR* password,
                            const DB_ServerLink* callbacks, _DB_ConnectionRecord** out,
                            ZE_ERRLOG* log);
int DB_instance_lock(_DB_ConnectionRecord* conn);
int DB_instance_close(_DB_ConnectionRecord* conn);
