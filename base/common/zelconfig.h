// The engine's configuration: thread-safe environment and working-directory
// access, the files under the engine home ("services.zel", "dbinit.zel",
// "pelmox.defs") and the server configuration record read from them.
#pragma once

#include <cstddef>

#include "zeltypes.h"

// Environment, under the process environment mutex. The value pointer of
// ZES_getenv is read after the lock is released.
const char* ZES_getenv(const char* name);
// text (NAME=value) becomes part of the environment and must stay allocated.
int ZES_putenv(char* text);
// A UTF-16 NAME=value; the narrowed copy is kept by the environment. -1 when
// out of memory.
int ZES_putenvW(const WCHAR* text);
// Sets or removes a variable (copies both texts); 0 or -1.
int ZES_setenv(const char* name, const char* value);
int ZES_unsetenv(const char* name);
// Copies a variable's value into value (capacity bytes): 0; -65 for a null
// output or an unset variable; -393 when the value does not fit.
int ZES_copy_env_var(char* value, size_t capacity, const char* name);
// *value must be null: allocates a copy of the value (freed with free): 0;
// -65 (unset variable, null arguments); -13 out of memory.
int ZES_alloc_and_copy_env_var(char** value, const char* name);
// The value of the first NAME=value item of list whose name equals name
// (case-insensitive): 0; -1 none; -66 count <= 0; -65 null arguments; -393
// when the value does not fit capacity.
int ZES_copy_env_var_from_list(char* value, size_t capacity, const char* name, int count,
                               char* const* list);
// VELHOME when set and not empty, else KELLHOME: 0, -95 when neither, -393
// when it does not fit.
int ZES_getevaC(char* home, size_t capacity);
// Working directory under its mutex: -269 when the change fails.
int ZES_chdir(const char* path);
// The working directory into buffer (at most 512 bytes); buffer or null.
char* ZES_getcwd(char* buffer);
const char* ZES_clntgetchar(const char* name);
const char* ZES_clntgetlang();
// Creates the environment and working-directory mutexes and their fork
// handlers (once); ends the process when a mutex cannot be made.
void S_InitEnvMutex();

// Files under the home's "etc" directory.
int Etc_dbinit_set(const char* home, const char* instance, int echo);
// First service name of "services.zel": 0, or -1.
int Etc_service_get(const char* home, char* service, size_t capacity);

// ERRLOGMODE bits.
enum { ZE_ERRLOG_T = 1, ZE_ERRLOG_I = 2, ZE_ERRLOG_C = 4 };
// TRIMLOCKINGTYPE values.
enum { ZE_TRIM_LOCKING_NONE = 1, ZE_TRIM_LOCKING_ALL = 2, ZE_TRIM_LOCKING_COMPRESS = 3 };

enum { ZE_CONFIG_PATH_LEN = 512 };

// Server configuration: one 32-bit value per parameter and the path texts.
struct ServerConfigRecord {
    LONG connections;         // CONNECTIONS
    LONG timeout;             // TIMEOUT (accept wait, seconds)
    LONG minbufsize;          // MINBUFSIZE
    LONG maxbufsize;          // MAXBUFSIZE
    LONG minbufobjects;       // MINBUFOBJECTS (MAXBUFCOUNT)
    LONG maxblobsize;         // MAXBLOBSIZE
    LONG blobmem;             // BLOBMEM
    LONG autocommit;          // AUTOCOMMIT
    LONG maxinitialfeats;     // MAXINITIALFEATS
    LONG maxdistinct;         // MAXDISTINCT
    LONG streampoolsize;      // STREAMPOOLSIZE
    LONG shapeptsbufsize;     // SHAPEPTSBUFSIZE
    LONG attrbufsize;         // ATTRBUFSIZE
    LONG rasterbufsize;       // RASTERBUFSIZE
    LONG maxarraysize;        // MAXARRAYSIZE
    LONG maxarraybytes;       // MAXARRAYBYTES
    LONG maxtimediff;         // MAXTIMEDIFF
    LONG statecaching;        // STATECACHING
    LONG stateautolocking;    // STATEAUTOLOCKING
    LONG layerautolocking;    // LAYERAUTOLOCKING
    LONG status;              // STATUS (from the instance table)
    LONG tcpkeepalive;        // TCPKEEPALIVE
    LONG readonly;            // READONLY
    LONG defaultprecision;    // DEFAULTPRECISION: 32 or 64
    LONG int64types;          // INT64TYPES
    LONG tlminterval;         // TLMINTERVAL
    LONG logfilepoolsize;     // LOGFILEPOOLSIZE
    LONG maxstandalonelogs;   // MAXSTANDALONELOGS
    LONG allowsessionlogfile; // ALLOWSESSIONLOGFILE
    LONG holdlogpooltables;   // HOLDLOGPOOLTABLES
    LONG largeidblock;        // LARGEIDBLOCK
    LONG smallidblock;        // SMALLIDBLOCK
    LONG errlogmode;          // ERRLOGMODE bits
    LONG procstats;           // PROCSTATS
    LONG precision10;         // PRECISION10
    LONG detect8xnullshape;   // DETECT8XNULLSHAPE
    LONG disableautoreg;      // DISABLEAUTOREG
    LONG disabledc;           // DISABLEDC
    LONG trimlockingtype;     // TRIMLOCKINGTYPE
    LONG maxgridsperfeat;     // MAXGRIDSPERFEAT
    LONG layercachesize;      // computed by the database layer
    WCHAR temp_path[ZE_CONFIG_PATH_LEN];
    WCHAR home_path[ZE_CONFIG_PATH_LEN];
    WCHAR log_path[ZE_CONFIG_PATH_LEN];
};

// Database product kinds as the configuration reader knows them (1 Oracle,
// 2 Informix, 4 DB2, 5 SQL Server, 7 Informix UDO, 8 DB2 extended).
int read_configuration(ServerConfigRecord* record, const char* path, int dbms_kind, int quiet);

// Paths of an administration tool's set-up.
struct ZES_SETUP_PATHS {
    char home[ZE_CONFIG_PATH_LEN];
    char log[ZE_CONFIG_PATH_LEN];
    char tmp[ZE_CONFIG_PATH_LEN];
};
int get_home_path(ZES_SETUP_PATHS* setup);
int get_log_path(ZES_SETUP_PATHS* setup);
int get_tmp_path(ZES_SETUP_PATHS* setup);

// A directory with read, write and search access (a trailing "/" ignored):
// 0, the system error number, or -2.
int validate_path(const char* path, int quiet);
int validate_pathW(const WCHAR* path, int quiet);
int validate_read_only_path(const char* path, int quiet);

int decode_errlogmask(const char* text);
// Writes "T", "I", "C" in that order, or "NONE"; out holds 5 bytes.
void encode_errlogmask(int bits, char* out);
int S_verify_return_bool_prop_val(const char* text, int* value);
int S_convert_trimLockingType_str_to_val(const char* text, int* value);
void S_print_error(const char* name, const char* value, const char* default_text);
