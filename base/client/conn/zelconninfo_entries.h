// The public entries of zelconninfo.h, one line each, in the form zelentry.h
// describes: ZEL_API_ENTRY for an entry implemented under its name with _API
// added (its public entry made in clconn_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelconninfo.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_API_ENTRY(int, ZE_connection_get_error_stringW,
              (ZE_CONNECTION connection, LONG code, WCHAR* text), (connection, code, text))
ZEL_ENTRY(int, ZE_connection_get_error_string, (ZE_CONNECTION connection, LONG code, CHAR* text),
          (connection, code, text))
ZEL_API_ENTRY(int, ZE_connection_get_ext_errorW, (ZE_CONNECTION connection, ZE_ERRORW* error),
              (connection, error))
ZEL_ENTRY(int, ZE_connection_get_ext_error, (ZE_CONNECTION connection, ZE_ERROR* error),
          (connection, error))
ZEL_API_ENTRY(int, ZE_stream_get_ext_errorW, (ZE_STREAM stream, ZE_ERRORW* error), (stream, error))
ZEL_ENTRY(int, ZE_stream_get_ext_error, (ZE_STREAM stream, ZE_ERROR* error), (stream, error))
ZEL_ENTRY(int, ZE_connection_get_releaseW, (ZE_CONNECTION connection, ZE_RELEASEW* release),
          (connection, release))
ZEL_ENTRY(int, ZE_connection_get_release, (ZE_CONNECTION connection, ZE_RELEASE* release),
          (connection, release))
// The server's time in seconds since 1970 (the server sends it as a 32-bit
// value), or a negative code.
ZEL_ENTRY(int, ZE_connection_get_server_time, (ZE_CONNECTION connection), (connection))
// The database's time as local broken-down time.
ZEL_ENTRY(int, ZE_connection_get_database_time, (ZE_CONNECTION connection, struct tm* time),
          (connection, time))
ZEL_ENTRY(int, ZE_connection_get_dbms_info,
          (ZE_CONNECTION connection, LONG* dbms_id, LONG* dbms_properties),
          (connection, dbms_id, dbms_properties))
// name holds ZE_NAME_LEN units (chars).
ZEL_ENTRY(int, ZE_connection_get_sql_infoW,
          (ZE_CONNECTION connection, LONG sql_id, WCHAR* sql_name), (connection, sql_id, sql_name))
ZEL_ENTRY(int, ZE_connection_get_sql_info, (ZE_CONNECTION connection, LONG sql_id, CHAR* sql_name),
          (connection, sql_id, sql_name))
// A copy of the reserved keywords (ZE_NAME_LEN each, one block).
ZEL_ENTRY(int, ZE_connection_get_keyword_infoW,
          (ZE_CONNECTION connection, LONG* count, WCHAR*** list), (connection, count, list))
ZEL_ENTRY(int, ZE_connection_get_keyword_info,
          (ZE_CONNECTION connection, LONG* count, CHAR*** list), (connection, count, list))
ZEL_ENTRY(void, ZE_connection_free_keyword_infoW, (LONG count, WCHAR** list), (count, list))
ZEL_ENTRY(void, ZE_connection_free_keyword_info, (LONG count, CHAR** list), (count, list))
// Outputs of ZE_NAME_LEN + 1 units (the instance name: ZE_INSTANCE_LEN + 1).
ZEL_ENTRY(int, ZE_connection_get_server_nameW, (ZE_CONNECTION connection, WCHAR* name),
          (connection, name))
ZEL_ENTRY(int, ZE_connection_get_server_name, (ZE_CONNECTION connection, CHAR* name),
          (connection, name))
ZEL_ENTRY(int, ZE_connection_get_instance_nameW, (ZE_CONNECTION connection, WCHAR* name),
          (connection, name))
ZEL_ENTRY(int, ZE_connection_get_instance_name, (ZE_CONNECTION connection, CHAR* name),
          (connection, name))
// Outputs of ZE_NAME_LEN units.
ZEL_ENTRY(int, ZE_connection_get_schema_nameW, (ZE_CONNECTION connection, WCHAR* schema_name),
          (connection, schema_name))
ZEL_ENTRY(int, ZE_connection_get_schema_name, (ZE_CONNECTION connection, CHAR* schema_name),
          (connection, schema_name))
ZEL_ENTRY(int, ZE_connection_get_user_nameW, (ZE_CONNECTION connection, WCHAR* user_name),
          (connection, user_name))
ZEL_ENTRY(int, ZE_connection_get_user_name, (ZE_CONNECTION connection, CHAR* user_name),
          (connection, user_name))
ZEL_ENTRY(int, ZE_connection_get_zeldba_nameW, (ZE_CONNECTION connection, WCHAR* user_name),
          (connection, user_name))
ZEL_ENTRY(int, ZE_connection_get_zeldba_name, (ZE_CONNECTION connection, CHAR* user_name),
          (connection, user_name))
ZEL_ENTRY(int, ZE_connection_set_application_ids,
          (ZE_CONNECTION connection, const LONG* ids, LONG count), (connection, ids, count))
ZEL_ENTRY(int, ZE_connection_set_propertyW,
          (ZE_CONNECTION connection, const WCHAR* property, const WCHAR* value),
          (connection, property, value))
ZEL_ENTRY(int, ZE_connection_set_property,
          (ZE_CONNECTION connection, const CHAR* property, const CHAR* value),
          (connection, property, value))
// keyword and param_name hold ZE_NAME_LEN units, config_str
// ZE_DBTUNE_CONFIG_STR_LEN.
ZEL_ENTRY(int, ZE_connection_import_dbtuneW,
          (ZE_CONNECTION connection, const WCHAR* dbtune_file, WCHAR* keyword, WCHAR* param_name,
           WCHAR* config_str),
          (connection, dbtune_file, keyword, param_name, config_str))
ZEL_ENTRY(int, ZE_connection_import_dbtune,
          (ZE_CONNECTION connection, const CHAR* dbtune_file, CHAR* keyword, CHAR* param_name,
           CHAR* config_str),
          (connection, dbtune_file, keyword, param_name, config_str))
ZEL_ENTRY(int, ZE_connection_export_dbtuneW, (ZE_CONNECTION connection, const WCHAR* dbtune_file),
          (connection, dbtune_file))
ZEL_ENTRY(int, ZE_connection_export_dbtune, (ZE_CONNECTION connection, const CHAR* dbtune_file),
          (connection, dbtune_file))
ZEL_ENTRY(int, ZE_connection_update_table_statsW, (ZE_CONNECTION connection, const WCHAR* option),
          (connection, option))
ZEL_ENTRY(int, ZE_connection_update_table_stats, (ZE_CONNECTION connection, const CHAR* option),
          (connection, option))
ZEL_ENTRY(int, ZE_connection_is_admin, (ZE_CONNECTION connection, BOOL* is_admin),
          (connection, is_admin))
ZEL_ENTRY(int, ZE_connection_disable_tlm_check, (ZE_CONNECTION connection), (connection))
ZEL_ENTRY(int, ZE_connection_enable_tlm_check, (ZE_CONNECTION connection), (connection))
ZEL_ENTRY(int, ZE_connection_test_server, (ZE_CONNECTION connection, LONG seconds),
          (connection, seconds))
ZEL_ENTRY(int, ZE_stream_set_invalidshape_mode, (ZE_STREAM stream, LONG mode), (stream, mode))
ZEL_ENTRY(int, ZE_stream_get_invalidshape_mode, (ZE_STREAM stream, BOOL* is_set), (stream, is_set))
// freed with free().
ZEL_ENTRY(int, ZE_database_listW,
          (ZE_CONNECTION connection, LONG* num_databases, WCHAR*** databases),
          (connection, num_databases, databases))
ZEL_ENTRY(int, ZE_database_list, (ZE_CONNECTION connection, LONG* num_databases, CHAR*** databases),
          (connection, num_databases, databases))
ZEL_ENTRY(int, ZE_database_useW, (ZE_CONNECTION connection, const WCHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_database_use, (ZE_CONNECTION connection, const CHAR* database),
          (connection, database))
// Outputs of ZE_NAME_LEN units.
ZEL_ENTRY(int, ZE_connection_get_admin_databaseW, (ZE_CONNECTION connection, WCHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_connection_get_admin_database, (ZE_CONNECTION connection, CHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_connection_get_databaseW, (ZE_CONNECTION connection, WCHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_connection_get_database, (ZE_CONNECTION connection, CHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_connection_get_default_databaseW, (ZE_CONNECTION connection, WCHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_connection_get_default_database, (ZE_CONNECTION connection, CHAR* database),
          (connection, database))
ZEL_ENTRY(int, ZE_connection_start_transaction, (ZE_CONNECTION connection), (connection))
ZEL_ENTRY(int, ZE_connection_commit_transaction, (ZE_CONNECTION connection), (connection))
ZEL_ENTRY(int, ZE_connection_rollback_transaction, (ZE_CONNECTION connection), (connection))
ZEL_ENTRY(int, ZE_connection_set_transaction_autocommit, (ZE_CONNECTION connection, LONG interval),
          (connection, interval))
ZEL_ENTRY(int, ZE_connection_get_transaction_autocommit, (ZE_CONNECTION connection, LONG* interval),
          (connection, interval))
// connection's code-page converter, or null for the process default).
ZEL_ENTRY(int, ZE_sql_construct_alloc, (LONG num_tables, ZE_SQL_CONSTRUCT** construct),
          (num_tables, construct))
ZEL_ENTRY(int, ZE_sql_construct_allocW, (LONG num_tables, ZE_SQL_CONSTRUCTW** construct),
          (num_tables, construct))
// Frees the table array and the record, not the where clause.
ZEL_ENTRY(void, ZE_sql_construct_free, (ZE_SQL_CONSTRUCT * construct), (construct))
ZEL_ENTRY(void, ZE_sql_construct_freeW, (ZE_SQL_CONSTRUCTW * construct), (construct))
ZEL_ENTRY(int, ZE_uuidgenerator_create, (ZE_UUIDGENERATOR * generator), (generator))
ZEL_ENTRY(void, ZE_uuidgenerator_free, (ZE_UUIDGENERATOR generator), (generator))
ZEL_ENTRY(int, ZE_uuidgenerator_get_uuids, (ZE_UUIDGENERATOR generator, LONG count, CHAR*** list),
          (generator, count, list))
ZEL_ENTRY(int, ZE_uuidgenerator_get_uuidsW, (ZE_UUIDGENERATOR generator, LONG count, WCHAR*** list),
          (generator, count, list))
ZEL_ENTRY(void, ZE_uuidgenerator_free_uuids, (CHAR * *list, LONG count), (list, count))
ZEL_ENTRY(void, ZE_uuidgenerator_free_uuidsW, (WCHAR * *list, LONG count), (list, count))
