// What the DB2 layer answers about its DBMS (name, naming rules, NLS
// variable, case, databases), the DB2 forms of a few naming and grant
// operations, and the operations that have nothing to do on DB2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum {
    DB_DBMS_PROPERTIES = 106,   // property bits of DB2
    DB_DBMS_QUALIFY_RULES = 63, // qualification rules of DB2
    DB_DBMS_FUNCTION_COUNT = 57,
    DB_DBMS_NAME_BYTES = 64 // each listed name's buffer
};

// "DB2/Extended".
const char* DB_dbms_get_name();
// Rules 63 and the separators "...": 0, or -66 when an output is missing.
int DB_dbms_get_qualify_rules(LONG* rules, WCHAR* separators);
LONG DB_dbms_get_properties();
// "DB2CODEPAGE" into name (12 bytes at least): 0.
int DB_dbms_get_nlsenv(char* name);
int DB_get_dbms_nlsenv(char* name);
int DB_dbms_is_case_sensitive(_DB_ConnectionRecord* conn);
// DB_dbms_get_function_name, DB_dbms_get_reserved_keyword_list and
// DB_dbms_shape_attr_name are the interface's (zeldb_access.h): DB2's SQL
// functions under the engine's 57 codes ("NONE" where DB2 has none of the
// code's meaning), DB2's reserved words, and no attribute names that hold
// for every table (each is resolved for its table,
// DB_dbms_shape_attr_name_resolve).
// The connection's database name into name (32 units): 0, or -65.
int DB_database_get_current(_DB_ConnectionRecord* conn, WCHAR* name);
// One name: *names a new array of one pointer to a new 64-byte buffer
// (both the caller's to free). 0, -65 or -12.
int DB_database_list(_DB_ConnectionRecord* conn, LONG* count, WCHAR*** names);
int DB_database_use(_DB_ConnectionRecord* conn, const WCHAR* name);

// " DB2GSE.%s": the format of a Spatial Extender function name.
void db_get_spcol_format_str(char* buffer);
// The part of a column name after its last period (the whole name without).
const WCHAR* db_unqualified_spatial_column(const WCHAR* column);
void db_get_udfname(char* buffer); // "zelsrvsp"
void db_get_udffunc(char* buffer); // "zelsrvfn"
// A range of count feature ids for the stream's layer from the server: its
// result, or -1 when the server gave no such callback.
int db_layer_get_fid_range(_DB_StreamRecord* stream, LONG count);
void db_set_zel_id(_DB_ConnectionRecord* conn, LONG id);

// Kinds of db_routine_grant_access.
enum {
    DB_ROUTINE_FUNCTION = 1,
    DB_ROUTINE_SPECIFIC = 2,
    DB_ROUTINE_PROCEDURE = 3,
    DB_ROUTINE_ROUTINE = 4
};
// GRANT EXECUTE on the routine to the grantee (PUBLIC, in any case, without
// the word USER), with the grant option when asked, committed: the
// execution's result; -66 for another kind; -322 for a routine or grantee
// that is not a plain (possibly qualified) name.
int db_routine_grant_access(_DB_ConnectionRecord* conn, const WCHAR* routine, int kind,
                            const WCHAR* grantee, int grant_option);
// The statement of that grant into out (units long): 0, or the same refusals.
int db_routine_grant_text(const WCHAR* routine, int kind, const WCHAR* grantee, int grant_option,
                          WCHAR* out, size_t units);
// The text that names a spatial attribute of a table's spatial column:
// index 0..12 "DB2GSE.<pseudo column>(<column>)", 13 the registered row-id
// column of the table. 0; -66 for another index; the registration lookup's
// failure for 13.
int DB_dbms_shape_attr_name_resolve(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* column, int index, WCHAR* out);
// Switches the DB2 explain snapshot of the connection: 0, or -51.
int db_analyze_sql(_DB_ConnectionRecord* conn, int on);

// Nothing to do on DB2.
int DB_open_super_security(_DB_ConnectionRecord* conn);
int DB_connected_w_super_password(_DB_ConnectionRecord* conn); // 1
int DB_check_special_privileges(_DB_ConnectionRecord* conn);
int DB_initialize_new_thread();
int DB_convert_binary_layer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                            LONG direction, LONG* new_storage, const ZE_REGINFO* registration,
                            LONG* attributes, LONG* features);
int DB_convert_binary_table(_DB_ConnectionRecord* conn, const WCHAR* table, LONG direction,
                            const ZE_REGINFO* registration);
int DB_stgeom_check_metadata(_DB_ConnectionRecord* conn, const void* layer);
int DB_stgeom_create_index(_DB_ConnectionRecord* conn, const void* layer);
int db_instance_is_sqlexpress_edition(_DB_ConnectionRecord* conn);
int S_fetch_and_discard_blobs(_DB_StreamRecord* stream);
int db_describe_cache_free_properties(_DB_StreamRecord* stream);
int db_set_dbms_column_properties(_DB_StreamRecord* stream);
int db_get_num_cols_from_dbms_types(_DB_StreamRecord* stream, int32_t* count);
