// The public entries of creating and freeing connections, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for an entry whose public form writes the call
// trace around its implementation, ZEL_API_ENTRY for one passing to its
// implementation (name with _API added); both public forms are made in
// clconn_public.cpp. The public header zel_conn.h declares the public entries
// from this list (C linkage), zelcreate.h also the implementations; the
// library exports exactly these names, and its exported-symbol test reads
// the same list. Define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_API_ENTRY(int, ZE_connection_create,
              (const CHAR* server, const CHAR* instance, const CHAR* database, const CHAR* user,
               const CHAR* password, ZE_ERROR* error, ZE_CONNECTION* connection),
              (server, instance, database, user, password, error, connection))
ZEL_TRACED_ENTRY(int, ZE_connection_createW, ZE_connection_createW_API, "ZE_connection_create",
                 (const WCHAR* server, const WCHAR* instance, const WCHAR* database,
                  const WCHAR* user, const WCHAR* password, ZE_ERRORW* error,
                  ZE_CONNECTION* connection),
                 (server, instance, database, user, password, error, connection),
                 (ZT(string, "server", server, "V/"), ZT(string, "instance", instance, "V/"),
                  ZT(string, "database", database, "V/"), ZT(string, "username", user, "V/"),
                  ZT(password, "password", password, "V/"), ZT(error, "error", error, "A/v"),
                  ZT_OPAQUE("ZE_CONNECTION", "handle", connection, "A/"),
                  ZT_NEW(connection, "*handle", connection, "/av")))
// Traced without a Return line; a traced free switches the trace off and
// answers that switch's result.
ZEL_TRACED_ENTRY(int, ZE_connection_free, ZE_connection_free_API, "ZE_connection_free",
                 (ZE_CONNECTION connection), (connection),
                 (ZT(connection, "handle", connection, "A/"), ZT_NO_RETURN, ZT_TRACE_OFF))
