// The public entries of zelcreate.h, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for a traced entry over its implementation
// (its public entry made in clconn_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelcreate.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_TRACED_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_ENTRY(int, ZE_connection_create,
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
