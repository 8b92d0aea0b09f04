// The public entries of instance administration over a connection, one line
// each, in the form zelentry.h describes; every one is traced. The public
// header zel_instance.h declares the public entries (C linkage),
// zelinstanceapi.h also the implementations, and clinstance.cpp defines them.
// A list's count is set to 0 before anything else, also untraced.
// (No include guard: it is meant to be read more than once.)

// ---- Lists of the whole instance (free each with the free call of its kind).
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_layerlocks,
                 ZE_connection_get_instance_layerlocks_API, "ZE_connection_get_instance_layerlocks",
                 (ZE_CONNECTION handle, ZE_INSTANCE_LOCK** lock_list_addr, LONG* lock_count_addr),
                 (handle, lock_list_addr, lock_count_addr),
                 (ZT_OPAQUE("ZE_INSTANCE_LOCK", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(instance_lock, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          &(*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_objectlocks,
                 ZE_connection_get_instance_objectlocks_API,
                 "ZE_connection_get_instance_objectlocks",
                 (ZE_CONNECTION handle, ZE_OBJECTLOCKINFO*** lock_list_addr, LONG* lock_count_addr),
                 (handle, lock_list_addr, lock_count_addr),
                 (ZT_OPAQUE("ZE_OBJECTLOCKINFO", "lock_list_addr", lock_list_addr, "A/"),
                  ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
                  ZT_EACH(objectlockinfo, "lock_list_addr[%d]",
                          ZES_trace_out_count(lock_count_addr, lock_list_addr),
                          (*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(
    int, ZE_connection_get_instance_statelocks, ZE_connection_get_instance_statelocks_API,
    "ZE_connection_get_instance_statelocks",
    (ZE_CONNECTION handle, ZE_INSTANCE_STATE_LOCK** lock_list_addr, LONG* lock_count_addr),
    (handle, lock_list_addr, lock_count_addr),
    (ZT_OPAQUE("ZE_INSTANCE_STATE_LOCK", "lock_list_addr", lock_list_addr, "A/"),
     ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
     ZT_EACH(instance_state_lock, "lock_list_addr[%d]",
             ZES_trace_out_count(lock_count_addr, lock_list_addr), &(*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(
    int, ZE_connection_get_instance_tablelocks, ZE_connection_get_instance_tablelocks_API,
    "ZE_connection_get_instance_tablelocks",
    (ZE_CONNECTION handle, ZE_INSTANCE_TABLE_LOCK** lock_list_addr, LONG* lock_count_addr),
    (handle, lock_list_addr, lock_count_addr),
    (ZT_OPAQUE("ZE_INSTANCE_TABLE_LOCK", "lock_list_addr", lock_list_addr, "A/"),
     ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
     ZT_EACH(instance_table_lock, "lock_list_addr[%d]",
             ZES_trace_out_count(lock_count_addr, lock_list_addr), &(*lock_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_statistics,
                 ZE_connection_get_instance_statistics_API, "ZE_connection_get_instance_statistics",
                 (ZE_CONNECTION handle, ZE_INSTANCE_STATS** stats_list_addr,
                  LONG* stats_count_addr),
                 (handle, stats_list_addr, stats_count_addr),
                 (ZT_OPAQUE("ZE_INSTANCE_STATS", "stats_list_addr", stats_list_addr, "A/"),
                  ZT(long, "stats_count_addr", stats_count_addr, "A/v"),
                  ZT_EACH(instance_stats, "stats_list_addr[%d]",
                          ZES_trace_out_count(stats_count_addr, stats_list_addr),
                          &(*stats_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_usersW, ZE_connection_get_instance_usersW_API,
                 "ZE_connection_get_instance_users",
                 (ZE_CONNECTION handle, ZE_INSTANCE_USER** user_list_addr, LONG* user_count_addr),
                 (handle, user_list_addr, user_count_addr),
                 (ZT_OPAQUE("ZE_INSTANCE_USER", "user_list_addr", user_list_addr, "A/"),
                  ZT(long, "user_count_addr", user_count_addr, "A/v"),
                  ZT_EACH(instance_user, "user_list_addr[%d]",
                          ZES_trace_out_count(user_count_addr, user_list_addr),
                          &(*user_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(
    int, ZE_connection_get_instance_versionlocks, ZE_connection_get_instance_versionlocks_API,
    "ZE_connection_get_instance_versionlocks",
    (ZE_CONNECTION handle, ZE_INSTANCE_VERSION_LOCK** lock_list_addr, LONG* lock_count_addr),
    (handle, lock_list_addr, lock_count_addr),
    (ZT_OPAQUE("ZE_INSTANCE_VERSION_LOCK", "lock_list_addr", lock_list_addr, "A/"),
     ZT(long, "lock_count_addr", lock_count_addr, "A/v"),
     ZT_EACH(instance_version_lock, "lock_list_addr[%d]",
             ZES_trace_out_count(lock_count_addr, lock_list_addr), &(*lock_list_addr)[zt_i], "/v")))

// ---- The instance's status, and its switch between accepting (option 3)
// and blocking (option 2) new connections (administrator only).
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_statusW, ZE_connection_get_instance_statusW_API,
                 "ZE_connection_get_instance_status",
                 (ZE_CONNECTION handle, ZE_INSTANCE_STATUS* status), (handle, status),
                 (ZT(instance_status, "status", status, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_connection_instance_control, ZE_connection_instance_control_API,
                 "ZE_connection_instance_control", (ZE_CONNECTION handle, LONG option),
                 (handle, option), (ZT(long, "option", &option, "V/")))
// 1 in is_direct for a direct connection (the connection's own flag, or
// the instance string's form when no connection is given).
ZEL_TRACED_ENTRY(int, ZE_connection_is_direct_connectW, ZE_connection_is_direct_connectW_API,
                 "ZE_connection_is_direct_connect",
                 (ZE_CONNECTION connection, const WCHAR* instance, BOOL* is_direct),
                 (connection, instance, is_direct),
                 (ZT(connection, "connection", connection, "A/"),
                  ZT(string, "instance", instance, "V/"), ZT(bool, "is_direct", is_direct, "/v")))

// ---- The free calls of the lists (nothing for a null list or a negative
// count).
ZEL_TRACED_ENTRY(void, ZE_instance_free_locks, ZE_instance_free_locks_API, "ZE_instance_free_locks",
                 (ZE_INSTANCE_LOCK * lock_list, LONG lock_count), (lock_list, lock_count),
                 (ZT(instance_lock, "lock_list", lock_list, "A/"),
                  ZT(long, "lock_count", &lock_count, "V/")))
ZEL_TRACED_ENTRY(void, ZE_instance_free_state_locks, ZE_instance_free_state_locks_API,
                 "ZE_instance_free_state_locks",
                 (ZE_INSTANCE_STATE_LOCK * lock_list, LONG lock_count), (lock_list, lock_count),
                 (ZT(instance_state_lock, "lock_list", lock_list, "A/"),
                  ZT(long, "lock_count", &lock_count, "V/")))
ZEL_TRACED_ENTRY(void, ZE_instance_free_table_locks, ZE_instance_free_table_locks_API,
                 "ZE_instance_free_table_locks",
                 (ZE_INSTANCE_TABLE_LOCK * lock_list, LONG lock_count), (lock_list, lock_count),
                 (ZT(instance_table_lock, "lock_list", lock_list, "A/"),
                  ZT(long, "lock_count", &lock_count, "V/")))
ZEL_TRACED_ENTRY(void, ZE_instance_free_version_locks, ZE_instance_free_version_locks_API,
                 "ZE_instance_free_version_locks",
                 (ZE_INSTANCE_VERSION_LOCK * lock_list, LONG lock_count), (lock_list, lock_count),
                 (ZT(instance_version_lock, "lock_list", lock_list, "A/"),
                  ZT(long, "lock_count", &lock_count, "V/")))
ZEL_TRACED_ENTRY(void, ZE_instance_free_statistics, ZE_instance_free_statistics_API,
                 "ZE_instance_free_statistics", (ZE_INSTANCE_STATS * stats_list, LONG stats_count),
                 (stats_list, stats_count),
                 (ZT(instance_stats, "stats_list", stats_list, "A/"),
                  ZT(long, "stats_count", &stats_count, "V/")))
ZEL_TRACED_ENTRY(void, ZE_instance_free_usersW, ZE_instance_free_usersW_API,
                 "ZE_instance_free_users", (ZE_INSTANCE_USER * user_list, LONG user_count),
                 (user_list, user_count),
                 (ZT(instance_user, "user_list", user_list, "A/"),
                  ZT(long, "user_count", &user_count, "V/")))

// ---- The instance list of the connection's database (free it with
// ZE_instance_free_instance_list).
ZEL_TRACED_ENTRY(int, ZE_connection_get_instance_list, ZE_connection_get_instance_list_API,
                 "ZE_connection_get_instance_list",
                 (ZE_CONNECTION handle, ZE_INSTANCEINFO*** instance_list, LONG* instance_count),
                 (handle, instance_list, instance_count),
                 (ZT(connection, "handle", handle, "A/"),
                  ZT_OPAQUE("ZE_INSTANCEINFO", "instance_list", instance_list, "A/"),
                  ZT(long, "instance_count", instance_count, "A/"),
                  ZT_EACH(instance_info, "instance_list[%d]",
                          ZES_trace_out_count(instance_count, instance_list),
                          (*instance_list)[zt_i], "/v")))

// ---- The server configuration applied to the instance (administrator
// only): fault names a refused parameter.
ZEL_TRACED_ENTRY(int, ZE_serverconfig_alterW, ZE_serverconfig_alterW_API, "ZE_serverconfig_alter",
                 (ZE_CONNECTION handle, ZE_SERVERINFO svrInfo, ZE_SVRCONFIG_FAULT* fault),
                 (handle, svrInfo, fault),
                 (ZT(connection, "handle", handle, "A/"), ZT(svrinfo, "svrInfo", svrInfo, "A/")))
// The narrow form: the fault's texts in the connection's code page.
ZEL_API_ENTRY(int, ZE_serverconfig_alter,
              (ZE_CONNECTION handle, ZE_SERVERINFO svrInfo, ZE_SVRCONFIG_FAULTA* fault),
              (handle, svrInfo, fault))

// ---- Narrow forms: texts in the connection's code page (the user's name)
// and as invariant characters (host names, the status description).
ZEL_API_ENTRY(int, ZE_connection_get_instance_users,
              (ZE_CONNECTION handle, ZE_INSTANCE_USERA** user_list_addr, LONG* user_count_addr),
              (handle, user_list_addr, user_count_addr))
ZEL_API_ENTRY(void, ZE_instance_free_users, (ZE_INSTANCE_USERA * user_list, LONG user_count),
              (user_list, user_count))
ZEL_API_ENTRY(int, ZE_connection_get_instance_status,
              (ZE_CONNECTION handle, ZE_INSTANCE_STATUSA* status), (handle, status))
