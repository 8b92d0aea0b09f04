// The public entries of what a connection knows and sets, its errors, databases, SQL constructs and
// UUIDs, one line each, in the form zelentry.h describes: ZEL_TRACED_ENTRY for an entry whose
// public form writes the call trace around its implementation, ZEL_API_ENTRY for one passing to its
// implementation (name with _API added); both public forms are made in
// clconn_public.cpp. The public header zel_conn.h declares the public entries
// from this list (C linkage), zelconninfo.h also the implementations; the
// library exports exactly these names, and its exported-symbol test reads
// the same list. Define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_TRACED_ENTRY(int, ZE_connection_get_error_stringW, ZE_connection_get_error_stringW_API,
                 "ZE_connection_get_error_string",
                 (ZE_CONNECTION connection, LONG code, WCHAR* text), (connection, code, text),
                 (ZT(connection, "handle", connection, "A/"), ZT(long, "error_code", &code, "V/"),
                  ZT_OK(string, "error_string", text, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_error_string,
              (ZE_CONNECTION connection, LONG code, CHAR* text), (connection, code, text))
ZEL_TRACED_ENTRY(int, ZE_connection_get_ext_errorW, ZE_connection_get_ext_errorW_API,
                 "ZE_connection_get_ext_error", (ZE_CONNECTION connection, ZE_ERRORW* error),
                 (connection, error),
                 (ZT(connection, "handle", connection, "A/"), ZT_OK(error, "err", error, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_ext_error, (ZE_CONNECTION connection, ZE_ERROR* error),
              (connection, error))
ZEL_TRACED_ENTRY(int, ZE_stream_get_ext_errorW, ZE_stream_get_ext_errorW_API,
                 "ZE_stream_get_ext_error", (ZE_STREAM stream, ZE_ERRORW* error), (stream, error),
                 (ZT_OPAQUE("ZE_STREAM", "stream", stream, "A/"),
                  ZT_OK(error, "err", error, "A/v")))
ZEL_API_ENTRY(int, ZE_stream_get_ext_error, (ZE_STREAM stream, ZE_ERROR* error), (stream, error))
ZEL_API_ENTRY(int, ZE_connection_get_releaseW, (ZE_CONNECTION connection, ZE_RELEASEW* release),
              (connection, release))
ZEL_API_ENTRY(int, ZE_connection_get_release, (ZE_CONNECTION connection, ZE_RELEASE* release),
              (connection, release))
// The server's time in seconds since 1970 (the server sends it as a 32-bit
// value), or a negative code.
ZEL_TRACED_ENTRY(int, ZE_connection_get_server_time, ZE_connection_get_server_time_API,
                 "ZE_connection_get_server_time", (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/")))
// The database's time as local broken-down time.
ZEL_TRACED_ENTRY(int, ZE_connection_get_database_time, ZE_connection_get_database_time_API,
                 "ZE_connection_get_database_time", (ZE_CONNECTION connection, struct tm* time),
                 (connection, time),
                 (ZT(connection, "handle", connection, "A/"), ZT_OK(date, "db_time", time, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_get_dbms_info, ZE_connection_get_dbms_info_API,
                 "ZE_connection_get_dbms_info",
                 (ZE_CONNECTION connection, LONG* dbms_id, LONG* dbms_properties),
                 (connection, dbms_id, dbms_properties),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(long, "dbms_id", dbms_id, "A/v"),
                  ZT_OK(long, "dbms_properties", dbms_properties, "A/v")))
// name holds ZE_NAME_LEN units (chars).
ZEL_TRACED_ENTRY(int, ZE_connection_get_sql_infoW, ZE_connection_get_sql_infoW_API,
                 "ZE_connection_get_sql_info",
                 (ZE_CONNECTION connection, LONG sql_id, WCHAR* sql_name),
                 (connection, sql_id, sql_name),
                 (ZT(connection, "handle", connection, "A/"), ZT(long, "sql_id", &sql_id, "V/"),
                  ZT_OK(string, "sql_name", sql_name, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_sql_info,
              (ZE_CONNECTION connection, LONG sql_id, CHAR* sql_name),
              (connection, sql_id, sql_name))
// A copy of the reserved keywords (ZE_NAME_LEN each, one block).
ZEL_TRACED_ENTRY(int, ZE_connection_get_keyword_infoW, ZE_connection_get_keyword_infoW_API,
                 "ZE_connection_get_keyword_info",
                 (ZE_CONNECTION connection, LONG* count, WCHAR*** list), (connection, count, list),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(long, "keyword_count", count, "A/a"),
                  ZT_OPAQUE("CHAR", "keyword_list", list, "A/a")))
ZEL_TRACED_ENTRY(int, ZE_connection_get_keyword_info, ZE_connection_get_keyword_infoA_API,
                 "ZE_connection_get_keyword_info",
                 (ZE_CONNECTION connection, LONG* count, CHAR*** list), (connection, count, list),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(long, "keyword_count", count, "A/a"),
                  ZT_OPAQUE("CHAR", "keyword_list", list, "A/a")))
ZEL_TRACED_ENTRY(void, ZE_connection_free_keyword_infoW, ZE_connection_free_keyword_infoW_API,
                 "ZE_connection_free_keyword_info", (LONG count, WCHAR** list), (count, list),
                 (ZT(long, "keyword_count", &count, "V/v"),
                  ZT_OPAQUE("CHAR", "keyword_list", list, "A/a")))
ZEL_API_ENTRY(void, ZE_connection_free_keyword_info, (LONG count, CHAR** list), (count, list))
// Outputs of ZE_NAME_LEN + 1 units (the instance name: ZE_INSTANCE_LEN + 1).
ZEL_TRACED_ENTRY(int, ZE_connection_get_server_nameW, ZE_connection_get_server_nameW_API,
                 "ZE_connection_get_server_name", (ZE_CONNECTION connection, WCHAR* name),
                 (connection, name),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "server_name", name, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_server_name, (ZE_CONNECTION connection, CHAR* name),
              (connection, name))
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_nameW, ZE_connection_get_instance_nameW_API,
                 "ZE_connection_get_instance_name", (ZE_CONNECTION connection, WCHAR* name),
                 (connection, name),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "instance_name", name, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_instance_name, (ZE_CONNECTION connection, CHAR* name),
              (connection, name))
// Outputs of ZE_NAME_LEN units.
ZEL_TRACED_ENTRY(int, ZE_connection_get_schema_nameW, ZE_connection_get_schema_nameW_API,
                 "ZE_connection_get_schema_name", (ZE_CONNECTION connection, WCHAR* schema_name),
                 (connection, schema_name),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "schema_name", schema_name, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_schema_name, (ZE_CONNECTION connection, CHAR* schema_name),
              (connection, schema_name))
ZEL_TRACED_ENTRY(int, ZE_connection_get_user_nameW, ZE_connection_get_user_nameW_API,
                 "ZE_connection_get_user_name", (ZE_CONNECTION connection, WCHAR* user_name),
                 (connection, user_name),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "user_name", user_name, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_user_name, (ZE_CONNECTION connection, CHAR* user_name),
              (connection, user_name))
ZEL_TRACED_ENTRY(int, ZE_connection_get_zeldba_nameW, ZE_connection_get_zeldba_nameW_API,
                 "ZE_connection_get_zeldba_name", (ZE_CONNECTION connection, WCHAR* user_name),
                 (connection, user_name),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "user_name", user_name, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_zeldba_name, (ZE_CONNECTION connection, CHAR* user_name),
              (connection, user_name))
ZEL_API_ENTRY(int, ZE_connection_set_application_ids,
              (ZE_CONNECTION connection, const LONG* ids, LONG count), (connection, ids, count))
ZEL_TRACED_ENTRY(int, ZE_connection_set_propertyW, ZE_connection_set_propertyW_API,
                 "ZE_connection_set_property",
                 (ZE_CONNECTION connection, const WCHAR* property, const WCHAR* value),
                 (connection, property, value),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(string, "property", property, "V/"), ZT(string, "value", value, "V/")))
ZEL_API_ENTRY(int, ZE_connection_set_property,
              (ZE_CONNECTION connection, const CHAR* property, const CHAR* value),
              (connection, property, value))
// keyword and param_name hold ZE_NAME_LEN units, config_str
// ZE_DBTUNE_CONFIG_STR_LEN.
ZEL_TRACED_ENTRY(
    int, ZE_connection_import_dbtuneW, ZE_connection_import_dbtuneW_API,
    "ZE_connection_import_dbtune",
    (ZE_CONNECTION connection, const WCHAR* dbtune_file, WCHAR* keyword, WCHAR* param_name,
     WCHAR* config_str),
    (connection, dbtune_file, keyword, param_name, config_str),
    (ZT(connection, "handle", connection, "A/"), ZT(string, "dbtune_file", dbtune_file, "V/"),
     ZT(string, "keyword", keyword, "A/"), ZT(string, "parameter_name", param_name, "A/"),
     ZT(string, "config_string", config_str, "A/"), ZT_OK(string, "keyword", keyword, "/v"),
     ZT_OK(string, "param_name", param_name, "/v"), ZT_OK(string, "config_str", config_str, "/v")))
ZEL_API_ENTRY(int, ZE_connection_import_dbtune,
              (ZE_CONNECTION connection, const CHAR* dbtune_file, CHAR* keyword, CHAR* param_name,
               CHAR* config_str),
              (connection, dbtune_file, keyword, param_name, config_str))
ZEL_TRACED_ENTRY(int, ZE_connection_export_dbtuneW, ZE_connection_export_dbtuneW_API,
                 "ZE_connection_export_dbtune",
                 (ZE_CONNECTION connection, const WCHAR* dbtune_file), (connection, dbtune_file),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(string, "dbtune_file", dbtune_file, "V/")))
ZEL_API_ENTRY(int, ZE_connection_export_dbtune, (ZE_CONNECTION connection, const CHAR* dbtune_file),
              (connection, dbtune_file))
ZEL_TRACED_ENTRY(int, ZE_connection_update_table_statsW, ZE_connection_update_table_statsW_API,
                 "ZE_connection_update_table_stats",
                 (ZE_CONNECTION connection, const WCHAR* option), (connection, option),
                 (ZT(connection, "handle", connection, "A/"), ZT(string, "option", option, "V/")))
ZEL_API_ENTRY(int, ZE_connection_update_table_stats, (ZE_CONNECTION connection, const CHAR* option),
              (connection, option))
ZEL_TRACED_ENTRY(int, ZE_connection_is_admin, ZE_connection_is_admin_API, "ZE_connection_is_admin",
                 (ZE_CONNECTION connection, BOOL* is_admin), (connection, is_admin),
                 (ZT(connection, "connection", connection, "A/"),
                  ZT_OK(bool, "is_admin", is_admin, "/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_disable_tlm_check, ZE_connection_disable_tlm_check_API,
                 "ZE_connection_disable_tlm_check", (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_enable_tlm_check, ZE_connection_enable_tlm_check_API,
                 "ZE_connection_enable_tlm_check", (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_test_server, ZE_connection_test_server_API,
                 "ZE_connection_test_server", (ZE_CONNECTION connection, LONG seconds),
                 (connection, seconds),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(long, "round_trip_interval", &seconds, "V/")))
ZEL_TRACED_ENTRY(int, ZE_stream_set_invalidshape_mode, ZE_stream_set_invalidshape_mode_API,
                 "ZE_stream_set_invalidshape_mode", (ZE_STREAM stream, LONG mode), (stream, mode),
                 (ZT_OPAQUE("ZE_STREAM", "stream", stream, "A/"),
                  ZT(bool, "fetchinvalid", &mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_stream_get_invalidshape_mode, ZE_stream_get_invalidshape_mode_API,
                 "ZE_stream_get_invalidshape_mode", (ZE_STREAM stream, BOOL* is_set),
                 (stream, is_set),
                 (ZT_OPAQUE("ZE_STREAM", "stream", stream, "A/"),
                  ZT(bool, "fetchinvalid", is_set, "V/")))
// freed with free().
ZEL_TRACED_ENTRY(int, ZE_database_listW, ZE_database_listW_API, "ZE_database_list",
                 (ZE_CONNECTION connection, LONG* num_databases, WCHAR*** databases),
                 (connection, num_databases, databases),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(long, "num_databases", num_databases, "A/v"),
                  ZT_OPAQUE("STRING", "databases", databases, "A/"),
                  ZT_EACH(string, "databases[%d]",
                          num_databases != nullptr && databases != nullptr && *databases != nullptr
                              ? *num_databases
                              : 0,
                          (*databases)[zt_i], "/v")))
// Frees a list of ZE_database_listW.
ZEL_TRACED_ENTRY(void, ZE_database_free_listW, ZE_database_free_listW_API, "ZE_database_free_list",
                 (LONG num_databases, WCHAR** databases), (num_databases, databases),
                 (ZT(long, "num_databases", &num_databases, "V/"),
                  ZT_OPAQUE("STRING", "databases", databases, "A/")))
ZEL_API_ENTRY(int, ZE_database_list,
              (ZE_CONNECTION connection, LONG* num_databases, CHAR*** databases),
              (connection, num_databases, databases))
ZEL_TRACED_ENTRY(int, ZE_database_useW, ZE_database_useW_API, "ZE_database_use",
                 (ZE_CONNECTION connection, const WCHAR* database), (connection, database),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(string, "database", database, "V/")))
ZEL_API_ENTRY(int, ZE_database_use, (ZE_CONNECTION connection, const CHAR* database),
              (connection, database))
// Outputs of ZE_NAME_LEN units.
ZEL_TRACED_ENTRY(int, ZE_connection_get_admin_databaseW, ZE_connection_get_admin_databaseW_API,
                 "ZE_connection_get_admin_database", (ZE_CONNECTION connection, WCHAR* database),
                 (connection, database),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "admin_database", database, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_admin_database, (ZE_CONNECTION connection, CHAR* database),
              (connection, database))
ZEL_TRACED_ENTRY(int, ZE_connection_get_databaseW, ZE_connection_get_databaseW_API,
                 "ZE_connection_get_database", (ZE_CONNECTION connection, WCHAR* database),
                 (connection, database),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "database", database, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_database, (ZE_CONNECTION connection, CHAR* database),
              (connection, database))
ZEL_TRACED_ENTRY(int, ZE_connection_get_default_databaseW, ZE_connection_get_default_databaseW_API,
                 "ZE_connection_get_default_database", (ZE_CONNECTION connection, WCHAR* database),
                 (connection, database),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT_OK(string, "default_database", database, "A/v")))
ZEL_API_ENTRY(int, ZE_connection_get_default_database, (ZE_CONNECTION connection, CHAR* database),
              (connection, database))
ZEL_TRACED_ENTRY(int, ZE_connection_start_transaction, ZE_connection_start_transaction_API,
                 "ZE_connection_start_transaction", (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_commit_transaction, ZE_connection_commit_transaction_API,
                 "ZE_connection_commit_transaction", (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_rollback_transaction, ZE_connection_rollback_transaction_API,
                 "ZE_connection_rollback_transaction", (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/")))
ZEL_TRACED_ENTRY(int, ZE_connection_set_transaction_autocommit,
                 ZE_connection_set_transaction_autocommit_API,
                 "ZE_connection_set_transaction_autocommit",
                 (ZE_CONNECTION connection, LONG interval), (connection, interval),
                 (ZT(connection, "handle", connection, "A/"),
                  ZT(long, "interval", &interval, "V/")))
ZEL_TRACED_ENTRY(int, ZE_connection_get_transaction_autocommit,
                 ZE_connection_get_transaction_autocommit_API,
                 "ZE_connection_get_transaction_autocommit",
                 (ZE_CONNECTION connection, LONG* interval), (connection, interval),
                 (ZT(connection, "handle", connection, "A/"), ZT(long, "interval", interval, "/v")))
// connection's code-page converter, or null for the process default).
ZEL_TRACED_ENTRY(int, ZE_sql_construct_alloc, ZE_sql_construct_allocA_API, "ZE_sql_construct_alloc",
                 (LONG num_tables, ZE_SQL_CONSTRUCT** construct), (num_tables, construct),
                 (ZT(long, "num_tables", &num_tables, "V/"),
                  ZT_OPAQUE("ZE_SQL_CONSTRUCT", "constructor", construct, "A/"),
                  ZT_NEW(sql_constructA, "*constructor", construct, "/a")))
ZEL_TRACED_ENTRY(int, ZE_sql_construct_allocW, ZE_sql_construct_allocW_API,
                 "ZE_sql_construct_alloc", (LONG num_tables, ZE_SQL_CONSTRUCTW** construct),
                 (num_tables, construct),
                 (ZT(long, "num_tables", &num_tables, "V/"),
                  ZT_OPAQUE("ZE_SQL_CONSTRUCT", "constructor", construct, "A/"),
                  ZT_NEW(sql_construct, "*constructor", construct, "/a")))
// Frees the table array and the record, not the where clause.
ZEL_API_ENTRY(void, ZE_sql_construct_free, (ZE_SQL_CONSTRUCT * construct), (construct))
ZEL_TRACED_ENTRY(void, ZE_sql_construct_freeW, ZE_sql_construct_freeW_API, "ZE_sql_construct_free",
                 (ZE_SQL_CONSTRUCTW * construct), (construct),
                 (ZT(sql_construct, "constructor", construct, "A/")))
ZEL_TRACED_ENTRY(int, ZE_uuidgenerator_create, ZE_uuidgenerator_create_API,
                 "ZE_uuidgenerator_create", (ZE_UUIDGENERATOR * generator), (generator),
                 (ZT_OPAQUE("ZE_UUIDGENERATOR", "uuid_generator", generator, "A/"),
                  ZT_NEW_OPAQUE("ZE_UUIDGENERATOR", "uuid_generator", generator, "/a")))
ZEL_TRACED_ENTRY(void, ZE_uuidgenerator_free, ZE_uuidgenerator_free_API, "ZE_uuidgenerator_free",
                 (ZE_UUIDGENERATOR generator), (generator),
                 (ZT_OPAQUE("ZE_UUIDGENERATOR", "uuid_generator", generator, "A/")))
ZEL_TRACED_ENTRY(int, ZE_uuidgenerator_get_uuids, ZE_uuidgenerator_get_uuidsA_API,
                 "ZE_uuidgenerator_get_uuids",
                 (ZE_UUIDGENERATOR generator, LONG count, CHAR*** list), (generator, count, list),
                 (ZT_OPAQUE("ZE_UUIDGENERATOR", "uuid_generator", generator, "A/"),
                  ZT(long, "uuid_count", &count, "V/"), ZT_OPAQUE("CHAR", "uuid_list", list, "A/"),
                  ZT_EACH(astring, "uuid_list[%d]", list != nullptr && *list != nullptr ? count : 0,
                          (*list)[zt_i], "/v"),
                  ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_uuidgenerator_get_uuidsW, ZE_uuidgenerator_get_uuidsW_API,
                 "ZE_uuidgenerator_get_uuids",
                 (ZE_UUIDGENERATOR generator, LONG count, WCHAR*** list), (generator, count, list),
                 (ZT_OPAQUE("ZE_UUIDGENERATOR", "uuid_generator", generator, "A/"),
                  ZT(long, "uuid_count", &count, "V/"), ZT_OPAQUE("CHAR", "uuid_list", list, "A/"),
                  ZT_EACH(string, "uuid_list[%d]", list != nullptr && *list != nullptr ? count : 0,
                          (*list)[zt_i], "/v"),
                  ZT_NO_RETURN))
ZEL_API_ENTRY(void, ZE_uuidgenerator_free_uuids, (CHAR * *list, LONG count), (list, count))
ZEL_TRACED_ENTRY(void, ZE_uuidgenerator_free_uuidsW, ZE_uuidgenerator_free_uuidsW_API,
                 "ZE_uuidgenerator_free_uuids", (WCHAR * *list, LONG count), (list, count),
                 (ZT_OPAQUE("CHAR", "uuid_list", list, "A/"), ZT(long, "uuid_count", &count, "V/")))
