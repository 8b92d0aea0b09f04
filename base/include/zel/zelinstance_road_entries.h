// The public entries of instance administration through the listener (no
// connection: the listener's host and the instance string), one line each
// in the form zelentry.h describes; the wide ones are traced, the narrow
// ones call them. The public header zel_instance.h declares them,
// zelinstanceapi.h also the implementations, and clinstance_road.cpp
// defines them. A list's count is set to 0 before anything else, also
// untraced.
// (No include guard: it is meant to be read more than once.)

// ---- The instance's status, configuration and server configuration.
ZEL_TRACED_ENTRY(int, ZE_instance_statusW, ZE_instance_statusW_API, "ZE_instance_status",
                 (const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_STATUS* status),
                 (server, instance, status),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT(instance_status, "status", status, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_configurationW, ZE_instance_configurationW_API,
                 "ZE_instance_configuration",
                 (const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_CONFIGW* configuration),
                 (server, instance, configuration),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT(instance_config, "configuration", configuration, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_serverconfig_get_infoW, ZE_instance_serverconfig_get_infoW_API,
                 "ZE_instance_serverconfig_get_info",
                 (const WCHAR* server, const WCHAR* instance, ZE_SERVERINFO svr_config),
                 (server, instance, svr_config),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT(svrinfo, "svr_config", svr_config, "A/v")))

// ---- Lists of the whole instance (free each with the free call of its kind).
ZEL_TRACED_ENTRY(int, ZE_instance_get_usersW, ZE_instance_get_usersW_API, "ZE_instance_get_users",
                 (const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_USER** user_list_addr,
                  LONG* user_count_addr),
                 (server, instance, user_list_addr, user_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCE_USER", "user_list_addr", user_list_addr, "A/"),
                  ZT(long, "user_count_addr", user_count_addr, "A/v"),
                  ZT_EACH(instance_user, "user_list_addr[%d]",
                          ZES_trace_out_count(user_count_addr, user_list_addr),
                          &(*user_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_statisticsW, ZE_instance_get_statisticsW_API,
                 "ZE_instance_get_statistics",
                 (const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_STATS** stats_list_addr,
                  LONG* stats_count_addr),
                 (server, instance, stats_list_addr, stats_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCE_STATS", "stats_list_addr", stats_list_addr, "A/"),
                  ZT(long, "stats_count_addr", stats_count_addr, "A/v"),
                  ZT_EACH(instance_stats, "stats_list_addr[%d]",
                          ZES_trace_out_count(stats_count_addr, stats_list_addr),
                          &(*stats_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_locksW, ZE_instance_get_locksW_API, "ZE_instance_get_locks",
                 (const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_LOCK** lock_list_addr,
                  LONG* lock_count_addr),
                 (server, instance, lock_list_addr, lock_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCE_LOCK", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(instance_lock, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          &(*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_state_locksW, ZE_instance_get_state_locksW_API,
                 "ZE_instance_get_state_locks",
                 (const WCHAR* server, const WCHAR* instance,
                  ZE_INSTANCE_STATE_LOCK** lock_list_addr, LONG* lock_count_addr),
                 (server, instance, lock_list_addr, lock_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCE_STATE_LOCK", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(instance_state_lock, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          &(*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_variablesW, ZE_instance_get_variablesW_API,
                 "ZE_instance_get_variables",
                 (const WCHAR* server, const WCHAR* instance, WCHAR*** variables,
                  LONG* var_count_addr),
                 (server, instance, variables, var_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("STRING", "variables", variables, "A/"),
                  ZT(long, "var_count_addr", var_count_addr, "A/v"),
                  ZT_EACH(string, "variables[%d]", ZES_trace_out_count(var_count_addr, variables),
                          (*variables)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_table_locksW, ZE_instance_get_table_locksW_API,
                 "ZE_instance_get_table_locks",
                 (const WCHAR* server, const WCHAR* instance,
                  ZE_INSTANCE_TABLE_LOCK** lock_list_addr, LONG* lock_count_addr),
                 (server, instance, lock_list_addr, lock_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCE_TABLE_LOCK", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(instance_table_lock, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          &(*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_objectlocksW, ZE_instance_get_objectlocksW_API,
                 "ZE_instance_get_objectlocks",
                 (const WCHAR* server, const WCHAR* instance, ZE_OBJECTLOCKINFO*** lock_list_addr,
                  LONG* lock_count_addr),
                 (server, instance, lock_list_addr, lock_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_OBJECTLOCKINFO", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(objectlockinfo, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          (*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_instance_get_version_locksW, ZE_instance_get_version_locksW_API,
                 "ZE_instance_get_version_locks",
                 (const WCHAR* server, const WCHAR* instance,
                  ZE_INSTANCE_VERSION_LOCK** lock_list_addr, LONG* lock_count_addr),
                 (server, instance, lock_list_addr, lock_count_addr),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCE_VERSION_LOCK", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(instance_version_lock, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          &(*lock_list_addr)[zt_i], "/v")))
// The variable list's free call (nothing for a null array or a negative
// count; the strings up to the count or the first null one).
ZEL_TRACED_ENTRY(void, ZE_instance_free_variablesW, ZE_instance_free_variablesW_API,
                 "ZE_instance_free_variables", (WCHAR * *variables, LONG var_count),
                 (variables, var_count),
                 (ZT_OPAQUE("STRING", "variables", variables, "A/"),
                  ZT(long, "var_count", &var_count, "V/")))

// ---- Control: 1 shutdown of the listener (master instance only), 2 pause,
// 3 resume, 4 the end of the server of process pid, 5 of every server, 6
// the listener started on the server's host. The administrator's password
// is never written out.
ZEL_TRACED_ENTRY(int, ZE_instance_controlW, ZE_instance_controlW_API, "ZE_instance_control",
                 (const WCHAR* server, const WCHAR* instance, const WCHAR* password, LONG option,
                  LONG pid),
                 (server, instance, password, option, pid),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT(password, "password", password, "V/"), ZT(long, "option", &option, "V/"),
                  ZT(long, "pid", &pid, "V/")))
// The listener of the instance installed under zelhome, started on this
// host (through its starter, else directly).
ZEL_TRACED_ENTRY(int, ZE_instance_startW, ZE_instance_startW_API, "ZE_instance_start",
                 (const WCHAR* zelhome, const WCHAR* password), (zelhome, password),
                 (ZT(string, "zelhome", zelhome, "V/"), ZT(password, "password", password, "V/")))

// ---- The instances of the listener's database (free the list with
// ZE_instance_free_instance_list).
ZEL_TRACED_ENTRY(int, ZE_instance_get_instance_listW, ZE_instance_get_instance_listW_API,
                 "ZE_instance_get_instance_list",
                 (const WCHAR* server, const WCHAR* instance, ZE_INSTANCEINFO*** instance_list,
                  LONG* instance_count),
                 (server, instance, instance_list, instance_count),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT_OPAQUE("ZE_INSTANCEINFO", "instance_list", instance_list, "A/"),
                  ZT(long, "instance_count", instance_count, "A/"),
                  ZT_EACH(instance_info, "instance_list_addr[%d]",
                          ZES_trace_out_count(instance_count, instance_list),
                          (*instance_list)[zt_i], "/v")))

// ---- Narrow forms: host, instance and control password as invariant
// characters, the other texts in the process code page.
ZEL_API_ENTRY(int, ZE_instance_status,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_STATUSA* status),
              (server, instance, status))
ZEL_API_ENTRY(int, ZE_instance_configuration,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_CONFIG* configuration),
              (server, instance, configuration))
ZEL_API_ENTRY(int, ZE_instance_serverconfig_get_info,
              (const CHAR* server, const CHAR* instance, ZE_SERVERINFO svr_config),
              (server, instance, svr_config))
ZEL_API_ENTRY(int, ZE_instance_get_users,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_USERA** user_list_addr,
               LONG* user_count_addr),
              (server, instance, user_list_addr, user_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_statistics,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_STATS** stats_list_addr,
               LONG* stats_count_addr),
              (server, instance, stats_list_addr, stats_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_locks,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_LOCK** lock_list_addr,
               LONG* lock_count_addr),
              (server, instance, lock_list_addr, lock_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_state_locks,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_STATE_LOCK** lock_list_addr,
               LONG* lock_count_addr),
              (server, instance, lock_list_addr, lock_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_table_locks,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_TABLE_LOCK** lock_list_addr,
               LONG* lock_count_addr),
              (server, instance, lock_list_addr, lock_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_objectlocks,
              (const CHAR* server, const CHAR* instance, ZE_OBJECTLOCKINFO*** lock_list_addr,
               LONG* lock_count_addr),
              (server, instance, lock_list_addr, lock_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_version_locks,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCE_VERSION_LOCK** lock_list_addr,
               LONG* lock_count_addr),
              (server, instance, lock_list_addr, lock_count_addr))
ZEL_API_ENTRY(int, ZE_instance_get_variables,
              (const CHAR* server, const CHAR* instance, CHAR*** variables, LONG* var_count_addr),
              (server, instance, variables, var_count_addr))
ZEL_API_ENTRY(void, ZE_instance_free_variables, (CHAR * *variables, LONG var_count),
              (variables, var_count))
ZEL_API_ENTRY(int, ZE_instance_control,
              (const CHAR* server, const CHAR* instance, const CHAR* password, LONG option,
               LONG pid),
              (server, instance, password, option, pid))
ZEL_API_ENTRY(int, ZE_instance_start, (const CHAR* zelhome, const CHAR* password),
              (zelhome, password))
ZEL_API_ENTRY(int, ZE_instance_get_instance_list,
              (const CHAR* server, const CHAR* instance, ZE_INSTANCEINFO*** instance_list,
               LONG* instance_count),
              (server, instance, instance_list, instance_count))
// The narrow forms of the instance description's name, the server
// configuration's temporary directory and the direct-connect test (name
// holds 33 bytes, tempdir 512).
ZEL_API_ENTRY(int, ZE_instanceinfo_get_name, (const ZE_INSTANCEINFO* instance, CHAR* name),
              (instance, name))
ZEL_API_ENTRY(int, ZE_serverinfo_get_tempdir, (ZE_SERVERINFO svrInfo, CHAR* tempdir),
              (svrInfo, tempdir))
ZEL_API_ENTRY(int, ZE_serverinfo_set_tempdir, (ZE_SERVERINFO svrInfo, const CHAR* tempdir),
              (svrInfo, tempdir))
ZEL_API_ENTRY(int, ZE_connection_is_direct_connect,
              (ZE_CONNECTION connection, const CHAR* instance, BOOL* is_direct),
              (connection, instance, is_direct))
