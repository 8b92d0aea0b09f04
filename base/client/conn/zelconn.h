// The connection record behind ZE_CONNECTION, the process-wide registry of
// open connections, the four concurrency policies, and the helpers with which
// every connection call starts and ends.
#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>

#include "cpgcnv.h"
#include "zel_conn.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelmutex.h"
#include "zelstream.h"
#include "zeltypes.h"

// Owner record of the one-thread policy.
struct ZES_THREADLOCK {
    int active;
    long owner_tid; // kernel thread id of the owner
    // True while the owner lives: dropped when its thread's own storage is
    // destroyed, before a join on that thread returns.
    std::shared_ptr<const std::atomic<bool>> owner_alive;
};

struct _ZE_StreamRecord;
struct ZES_POOL_NODE;

// A reply the connection asked for and reads later (clpending.cpp): read
// takes it from the channel and records its result; subject is its own.
typedef int (*ZES_REPLY_READER)(ZE_CONNECTION connection, void* subject);
struct ZES_PENDING_REPLY {
    ZES_REPLY_READER read;
    void* subject;
};
enum { ZES_MAX_PENDING_REPLIES = 8 };

struct _ZE_ClientRecord {
    char tag[4]; // "Yow" while valid, "!!!" once freed
    int socket;
    int server_pid;
    int channel_kind;
    ZES_CHANNEL* channel;
    _ZE_StreamRecord* streams;
    char server_name[ZE_NAME_LEN + 1];
    char instance_name[ZE_INSTANCE_LEN + 1];
    WCHAR user_name[ZE_NAME_LEN];
    WCHAR password[ZE_PASSWORD_LEN];
    ZE_RELEASEW server_release;
    WCHAR* login_user;
    WCHAR* login_password;
    int concurrency_policy;
    ZES_THREADLOCK* thread_lock;
    ZES_MUTEX policy_mutex;
    LONG max_blob_size;
    int layer_cache_count;
    void* layer_cache;
    ZE_ERRORW last_error;
    LONG stream_pool_size;
    int sql_function_count;
    WCHAR (*sql_functions)[ZE_NAME_LEN];
    // Qualification rules of the DBMS (bit 1: loaded) and its separators.
    LONG name_rules_flags;
    WCHAR database_separator;
    WCHAR owner_separator;
    WCHAR column_separator;
    int instance_param_count;
    char* instance_params[ZE_MAX_INSTANCE_PARAMS];
    void* server_library;
    int keyword_count;
    WCHAR (*keywords)[ZE_NAME_LEN];
    pthread_t server_thread;
    int server_thread_started;
    WCHAR admin_database[ZE_NAME_LEN];
    WCHAR current_database[ZE_NAME_LEN];
    WCHAR default_database[ZE_NAME_LEN];
    int64_t last_command_time; // seconds since 1970, 0 after a failed call
    int network_failure;
    int dbms_connection_lost;
    WCHAR schema_name[ZE_NAME_LEN];
    WCHAR admin_name[ZE_NAME_LEN];
    ZES_CPGCNV converter;
    int direct;
    int unicode_only;
    int administrator; // -1 unknown, 0 no, 1 yes
    int libraries_beside_client;
    // The pool of row and raster buffers of the connection's streams.
    ZES_POOL_NODE* buffer_pool;
    // Pipelined exchanges: the replies asked for and not read yet, oldest
    // first; they are read before the next value from the server.
    int pending_reply_count;
    ZES_PENDING_REPLY pending_replies[ZES_MAX_PENDING_REPLIES];
    // Counts the requests other than a table query's own steps (definition,
    // constraints, execution, buffers, close): a stream defines a query
    // again without waiting for the answer only while it stays the same.
    unsigned long request_epoch;
};

int S_InitHandle(ZE_CONNECTION record);
void S_FreeHandle(ZE_CONNECTION record);
void S_InitConnections();
void S_BeforeFork();
void S_AfterFork();
// The child's side: the three mutexes afresh (the parent held them).
void S_AfterForkChild();
int S_AddConnection(ZE_CONNECTION record);
int S_RemoveConnection(ZE_CONNECTION record);
int ZES_any_connections();
int ZES_connection_ok(ZE_CONNECTION record);
int ZES_connection_okA(ZE_CONNECTION record);
ZE_CONNECTION ZES_get_connection_by_chanl(ZES_CHANNEL* channel);
void ZES_connections_free_all();
// Empties a connection's layer cache; set by the schema code (null: the
// cache holds nothing that needs more than free()).
extern void (*ZES_layer_cache_free)(ZE_CONNECTION record);
int ZES_connection_get_chanlsys(ZE_CONNECTION record, ZES_CHANNEL** channel);
// An unconnected record (initialised and registered, no channel) for code
// that knows the two check values belonging to the address of out (see
// ZES_connection_make_checks); -1 for other values.
int ZES_connection_make(LONG check1, LONG check2, ZE_CONNECTION* out);
void ZES_connection_make_checks(const ZE_CONNECTION* out, LONG* check1, LONG* check2);
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelconn_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
// Replies read later (a call whose answer cannot change what its caller
// does next sends its request and returns; the connection reads the answer
// before the next one, in order). 0 when the reply is left to the
// connection; -1 when the channel cannot leave replies unread (the caller
// reads it at once). A full list is read first.
int ZES_defer_reply(ZE_CONNECTION record, ZES_REPLY_READER read, void* subject);
// Reads every reply left unread, in order: 0, or the first nonzero result.
int ZES_read_pending_replies(ZE_CONNECTION record);
int ZES_concurrency_lock(ZE_CONNECTION record);
int ZES_concurrency_unlock(ZE_CONNECTION record);
int ZES_ThreadLock_Create(ZES_THREADLOCK** lock);
int ZES_ThreadLock_Destroy(ZES_THREADLOCK* lock);
int ZES_ThreadLock_Test(ZES_THREADLOCK* lock);
int ZES_srvr_command(ZES_CHANNEL* channel, LONG opcode);
int ZES_connection_return(ZE_CONNECTION record, int code, int account);
// The marks a result leaves on a connection (as the return helpers make
// them), without releasing any lock.
void ZES_account_result(ZE_CONNECTION record, int code);
void ZES_clear_connection_error(ZE_CONNECTION record);
// The process-wide mutexes (serialise policy changes; guard the call trace).
ZES_MUTEX ZES_Set_concurrency_mutex();
ZES_MUTEX ZES_Trc_data_mutex();
