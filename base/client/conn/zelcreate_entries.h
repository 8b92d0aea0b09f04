// The public entries of zelcreate.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zelcreate.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

ZEL_ENTRY(int, ZE_connection_create,
          (const CHAR* server, const CHAR* instance, const CHAR* database, const CHAR* user,
           const CHAR* password, ZE_ERROR* error, ZE_CONNECTION* connection),
          (server, instance, database, user, password, error, connection))
ZEL_ENTRY(int, ZE_connection_createW,
          (const WCHAR* server, const WCHAR* instance, const WCHAR* database, const WCHAR* user,
           const WCHAR* password, ZE_ERRORW* error, ZE_CONNECTION* connection),
          (server, instance, database, user, password, error, connection))
ZEL_ENTRY(int, ZE_connection_free, (ZE_CONNECTION connection), (connection))
