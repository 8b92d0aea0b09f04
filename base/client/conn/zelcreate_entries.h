// The public entries of zelcreate.h, one line each, in the form zelentry.h
// describes: ZEL_API_ENTRY for an entry implemented under its name with _API
// added (its public entry made in clconn_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelcreate.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_ENTRY(int, ZE_connection_create,
          (const CHAR* server, const CHAR* instance, const CHAR* database, const CHAR* user,
           const CHAR* password, ZE_ERROR* error, ZE_CONNECTION* connection),
          (server, instance, database, user, password, error, connection))
ZEL_API_ENTRY(int, ZE_connection_createW,
              (const WCHAR* server, const WCHAR* instance, const WCHAR* database, const WCHAR* user,
               const WCHAR* password, ZE_ERRORW* error, ZE_CONNECTION* connection),
              (server, instance, database, user, password, error, connection))
ZEL_API_ENTRY(int, ZE_connection_free, (ZE_CONNECTION connection), (connection))
