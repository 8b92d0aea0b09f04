// System lookups (hosts, services, users and groups, local time), the
// administrator defaults, the parsers of the parameter texts that
// administration commands accept, and password input without echo.
#pragma once

#include <netdb.h>
#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>

#include "zeltypes.h"

struct _ZE_ClientRecord;

// Host entries (thread-local storage, valid until the thread's next call), or
// null.
struct hostent* ZES_GetHostByName(const char* name);
struct hostent* ZES_GetHostByAddr(const struct in_addr* address);
// A service entry built in the caller's entry and buffer: "port:N" gives port
// N without asking the services database; otherwise the database, then the
// name as a port number, then an entry made of the number; null when the
// name is neither known nor a positive number.
struct servent* ZES_GetServByName(const char* name, const char* protocol, struct servent* entry,
                                  char* buffer, size_t buffer_size);
struct servent* ZES_GetServByPort(const char* port, const char* protocol, struct servent* entry,
                                  char* buffer, size_t buffer_size);
// Login name of the effective user: 0, -9 unknown, -393 too long.
int ZES_GetUserName(char* name, size_t capacity);
int ZES_GetUserUIDnGID(const char* name, uid_t* uid, gid_t* gid);
// 1 when the real user owns the path, else 0.
int ZES_AreWeZELAdmin(const char* path);
enum { ZES_GROUP_NAME_LEN = 25 };
// The user's primary group, then every group listing the user: 0, -9
// unknown user, -365 no primary group, -13 no memory. Free with
// ZES_FreeGroups.
int ZES_GetUserGroups(const char* user, int* count, char*** list);
void ZES_FreeGroups(int count, char** list);
struct tm* ZES_localtime(time_t seconds, struct tm* out);
int ZES_GetServOS_info(char* a, size_t a_size, char* b, size_t b_size);

// Administrator defaults (UTF-16 outputs of capacity units).
int ZES_GetAdmnDatabase(_ZE_ClientRecord* connection, int enabled, const char* dbms,
                        WCHAR* database, size_t capacity);
int ZES_GetAdmnUser(_ZE_ClientRecord* connection, int enabled, int enabled2, WCHAR* user,
                    size_t capacity);
int ZES_GetAdmnDatasource(_ZE_ClientRecord* connection, int enabled, const char* dbms,
                          WCHAR* source, size_t capacity);

// Spatial-index kinds of the parameter text.
enum {
    ZES_SPIDX_GRID = 1,
    ZES_SPIDX_AUTOMATIC = 0,
    ZES_SPIDX_NONE = -1,
    ZES_SPIDX_RTREE = -2,
    ZES_SPIDX_INVALID = -5,
    ZES_SPIDX_SPARSE_FLAG = 0x20,
};
int ZES_parse_spatial_index_parameters(_ZE_ClientRecord* connection, const char* text, int* kind,
                                       double* grid1, double* grid2, double* grid3, int* flags);
// Row-id kinds.
enum { ZES_ROWID_ZEL = 1, ZES_ROWID_USER = 2 };
// column holds ZE_NAME_LEN + 1 bytes.
int ZES_parse_rowid_column_parameters(_ZE_ClientRecord* connection, const char* text, char* column,
                                      int* kind, int* number);
// Each token an allocated text in an allocated array (free each, then the
// array): 0, -66 no token, -65, -13 (count then tells what was made).
int ZES_parse_column_list(_ZE_ClientRecord* connection, const char* text, const char* delimiters,
                          int* count, char*** list);

// Reads a password from the terminal without echo (one line from a
// non-terminal input): the number of bytes read, or -1.
int ZES_get_password(char* buffer, int size);
