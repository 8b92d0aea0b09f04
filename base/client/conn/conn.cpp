// The connection record, the registry of open connections and the
// concurrency policies.
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "cltrace.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelwstr.h"

ZES_STREAM_ACCESS ZES_stream_access = {};
void (*ZES_layer_cache_free)(ZE_CONNECTION record) = nullptr;

namespace {

struct ZesConnNode {
    ZE_CONNECTION record;
    ZesConnNode* next;
};

std::atomic<ZesConnNode*> g_zesConnectionsHead{nullptr};
ZES_MUTEX g_zesConnectionsMutex = nullptr;
ZES_MUTEX g_zesSetConcurrencyMutex = nullptr;
ZES_MUTEX g_zesTrcDataMutex = nullptr;
std::once_flag g_zesConnectionsOnce;

// The fixed relation of ZES_connection_make: the address of the caller's
// output handle, folded with this constant.
const uint64_t kZesMakeKey = 0x5a454c2d4d414b45ull; // "ZEL-MAKE"

// The marks a call's result leaves on its connection.
void zesAccountResult(ZE_CONNECTION r, int code) {
    if (code == ZE_DBMS_CONNECTION_LOST)
        r->dbms_connection_lost = 1;
    else if (code == ZE_NET_FAILURE)
        r->network_failure = 1;
    else if (code != 0 && code != ZE_FINISHED && code >= ZE_WARNING_FIRST)
        r->last_command_time = 0;
}

bool zesTagValid(ZE_CONNECTION r) {
    return std::memcmp(r->tag, "Yow", 4) == 0;
}

void zesDestroyPolicyLock(ZE_CONNECTION r) {
    if (r->concurrency_policy == ZE_ONE_THREAD_POLICY) {
        ZES_ThreadLock_Destroy(r->thread_lock);
        r->thread_lock = nullptr;
    } else if (r->concurrency_policy == ZE_TRYLOCK_POLICY ||
               r->concurrency_policy == ZE_LOCK_POLICY) {
        if (r->policy_mutex != nullptr)
            ZES_Mutex_Destroy(r->policy_mutex);
        r->policy_mutex = nullptr;
    }
}

// Drops the connection back to the unprotected policy (its owner is gone or
// its lock is no longer usable).
void zesFallBackToUnprotected(ZE_CONNECTION r) {
    int rc = ZES_Mutex_Lock(g_zesSetConcurrencyMutex);
    zesDestroyPolicyLock(r);
    r->concurrency_policy = ZE_UNPROTECTED_POLICY;
    if (rc == 0)
        ZES_Mutex_UnLock(g_zesSetConcurrencyMutex);
}

} // namespace

ZES_MUTEX ZES_Set_concurrency_mutex() {
    return g_zesSetConcurrencyMutex;
}
ZES_MUTEX ZES_Trc_data_mutex() {
    return g_zesTrcDataMutex;
}

int S_InitHandle(ZE_CONNECTION r) {
    std::memcpy(r->tag, "Yow", 4);
    r->instance_param_count = 0;
    for (char*& p : r->instance_params)
        p = nullptr;
    r->server_library = nullptr;
    r->admin_database[0] = r->current_database[0] = r->default_database[0] = 0;
    r->schema_name[0] = r->admin_name[0] = 0;
    r->direct = 0;
    r->unicode_only = 0;
    r->administrator = -1;
    ZES_cpgcnv_initialize(&r->converter);
    return ZES_cpgcnv_open(&r->converter);
}

void S_FreeHandle(ZE_CONNECTION r) {
    if (r == nullptr)
        return;
    if (zesTagValid(r)) {
        std::memcpy(r->tag, "!!!", 4);
        if ((r->streams != nullptr || r->buffer_pool != nullptr) &&
            ZES_stream_access.destroy_streams != nullptr)
            ZES_stream_access.destroy_streams(r);
        CH_destroy(r->channel);
        r->channel = nullptr;
        if (r->socket > 0) {
            shutdown(r->socket, SHUT_RDWR);
            close(r->socket);
            r->socket = 0;
        }
        zesDestroyPolicyLock(r);
    }
    if (ZES_layer_cache_free != nullptr)
        ZES_layer_cache_free(r);
    ZES_free(r->layer_cache);
    ZES_free(r->sql_functions);
    ZES_free(r->keywords);
    for (int i = 0; i < r->instance_param_count && i < ZE_MAX_INSTANCE_PARAMS; ++i)
        ZES_free(r->instance_params[i]);
    ZES_cpgcnv_close(&r->converter);
    ZES_free(r);
}

void S_BeforeFork() {
    ZES_Mutex_Lock(g_zesConnectionsMutex);
    ZES_Mutex_Lock(g_zesSetConcurrencyMutex);
    ZES_Mutex_Lock(g_zesTrcDataMutex);
}

void S_AfterFork() {
    ZES_Mutex_UnLock(g_zesConnectionsMutex);
    ZES_Mutex_UnLock(g_zesSetConcurrencyMutex);
    ZES_Mutex_UnLock(g_zesTrcDataMutex);
}

void S_AfterForkChild() {
    ZES_Mutex_ReinitAfterFork(g_zesConnectionsMutex);
    ZES_Mutex_ReinitAfterFork(g_zesSetConcurrencyMutex);
    ZES_Mutex_ReinitAfterFork(g_zesTrcDataMutex);
}

void S_InitConnections() {
    std::call_once(g_zesConnectionsOnce, [] {
        int rc = ZES_Mutex_Create(2, 0, &g_zesConnectionsMutex);
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create connection mutex, error = %d\n", rc);
            std::exit(1);
        }
        rc = ZES_Mutex_Create(0, 0, &g_zesSetConcurrencyMutex);
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create set concurrency mutex, error = %d\n", rc);
            ZES_Mutex_Destroy(g_zesConnectionsMutex);
            std::exit(1);
        }
        rc = ZES_Mutex_Create(0, 0, &g_zesTrcDataMutex);
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create Trace data mutex, error = %d\n", rc);
            ZES_Mutex_Destroy(g_zesConnectionsMutex);
            ZES_Mutex_Destroy(g_zesSetConcurrencyMutex);
            std::exit(1);
        }
        pthread_atfork(S_BeforeFork, S_AfterFork, S_AfterForkChild);
    });
}

int S_AddConnection(ZE_CONNECTION r) {
    S_InitConnections();
    ZesConnNode* node = static_cast<ZesConnNode*>(ZES_malloc(sizeof(ZesConnNode)));
    if (node == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = ZES_Mutex_Lock(g_zesConnectionsMutex);
    if (rc != 0) {
        ZES_free(node);
        return rc;
    }
    node->record = r;
    node->next = g_zesConnectionsHead.load();
    g_zesConnectionsHead.store(node);
    return ZES_Mutex_UnLock(g_zesConnectionsMutex);
}

int S_RemoveConnection(ZE_CONNECTION r) {
    if (g_zesConnectionsMutex == nullptr)
        return 0;
    int rc = ZES_Mutex_Lock(g_zesConnectionsMutex);
    if (rc != 0)
        return rc;
    ZesConnNode* prev = nullptr;
    for (ZesConnNode* n = g_zesConnectionsHead.load(); n != nullptr; prev = n, n = n->next) {
        if (n->record != r)
            continue;
        if (prev == nullptr)
            g_zesConnectionsHead.store(n->next);
        else
            prev->next = n->next;
        ZES_free(n);
        break;
    }
    bool empty = g_zesConnectionsHead.load() == nullptr;
    rc = ZES_Mutex_UnLock(g_zesConnectionsMutex);
    if (empty)
        ZES_FreeCpgMutex();
    return rc;
}

int ZES_any_connections() {
    if (g_zesConnectionsHead.load() != nullptr)
        return 0;
    if (g_zesConnectionsMutex == nullptr)
        return ZE_NOT_STARTED;
    int rc = ZES_Mutex_Lock(g_zesConnectionsMutex);
    if (rc != 0)
        return rc;
    bool any = g_zesConnectionsHead.load() != nullptr;
    rc = ZES_Mutex_UnLock(g_zesConnectionsMutex);
    if (rc != 0)
        return rc;
    return any ? 0 : ZE_NOT_STARTED;
}

int ZES_connection_okA(ZE_CONNECTION r) {
    if (r == nullptr)
        return ZE_INVALID_CONNECTION;
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (!zesTagValid(r))
        return ZE_INVALID_CONNECTION;
    return 0;
}

int ZES_connection_ok(ZE_CONNECTION r) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    return ZES_concurrency_lock(r);
}

ZE_CONNECTION ZES_get_connection_by_chanl(ZES_CHANNEL* channel) {
    for (ZesConnNode* n = g_zesConnectionsHead.load(); n != nullptr; n = n->next)
        if (n->record->channel == channel)
            return n->record;
    return nullptr;
}

void ZES_connections_free_all() {
    ZesConnNode* n = g_zesConnectionsHead.exchange(nullptr);
    while (n != nullptr) {
        ZesConnNode* next = n->next;
        S_FreeHandle(n->record);
        ZES_free(n);
        n = next;
    }
}

int ZES_connection_get_chanlsys(ZE_CONNECTION r, ZES_CHANNEL** channel) {
    if (r == nullptr || channel == nullptr)
        return -1;
    *channel = r->channel;
    return 0;
}

namespace {

// The calling thread's life, shared with the locks it owns. Its flag drops
// when the thread's own storage is destroyed, before a join on the thread
// returns. (A kernel thread id probed by a signal still answers for a moment
// after the join, and is later given to another thread.)
struct ZesThreadLife {
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    ~ZesThreadLife() { alive->store(false, std::memory_order_release); }
};

std::shared_ptr<const std::atomic<bool>> zesThisThreadsLife() {
    thread_local ZesThreadLife life;
    return life.alive;
}

// The calling thread's kernel id, asked of the kernel once a thread rather
// than at every call of a connection held to one thread. A forked child
// asks again: its one thread has an id of its own.
thread_local long t_zesThreadId = 0;

void zesForgetThreadIdInChild() {
    t_zesThreadId = 0;
}

long zesThisThreadId() {
    if (t_zesThreadId == 0) {
        // Before any thread keeps its id, so that every fork after it forgets.
        static const int forget = pthread_atfork(nullptr, nullptr, zesForgetThreadIdInChild);
        (void)forget;
        t_zesThreadId = static_cast<long>(syscall(SYS_gettid));
    }
    return t_zesThreadId;
}

} // namespace

int ZES_ThreadLock_Create(ZES_THREADLOCK** lock) {
    if (lock == nullptr)
        return ZE_INVALID_POINTER;
    std::shared_ptr<const std::atomic<bool>> alive;
    try {
        alive = zesThisThreadsLife();
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_CLMEM;
    }
    void* room = ZES_malloc(sizeof(ZES_THREADLOCK));
    if (room == nullptr)
        return ZE_OUT_OF_CLMEM;
    *lock = new (room) ZES_THREADLOCK{1, zesThisThreadId(), std::move(alive)};
    return 0;
}

int ZES_ThreadLock_Destroy(ZES_THREADLOCK* lock) {
    if (lock == nullptr)
        return ZE_INVALID_POINTER;
    lock->~ZES_THREADLOCK();
    ZES_free(lock);
    return 0;
}

int ZES_ThreadLock_Test(ZES_THREADLOCK* lock) {
    if (lock == nullptr)
        return -2;
    if (!lock->active || lock->owner_tid == zesThisThreadId())
        return 0;
    return lock->owner_alive != nullptr && lock->owner_alive->load(std::memory_order_acquire) ? 1
                                                                                              : -1;
}

int ZES_concurrency_lock(ZE_CONNECTION r) {
    switch (r->concurrency_policy) {
    case ZE_ONE_THREAD_POLICY: {
        int t = ZES_ThreadLock_Test(r->thread_lock);
        if (t == 1)
            return ZE_LOCKED_TO_OTHER_THREAD;
        if (t < 0)
            zesFallBackToUnprotected(r);
        return 0;
    }
    case ZE_TRYLOCK_POLICY: {
        int rc = ZES_Mutex_TryLock(r->policy_mutex);
        if (rc == 0)
            return 0;
        if (rc == ZES_MUTEX_BUSY)
            return ZE_CONNECTION_IN_USE;
        if (rc == ZES_MUTEX_UNUSABLE) {
            zesFallBackToUnprotected(r);
            return 0;
        }
        return rc;
    }
    case ZE_LOCK_POLICY: {
        int rc = ZES_Mutex_Lock(r->policy_mutex);
        if (rc == ZES_MUTEX_UNUSABLE) {
            zesFallBackToUnprotected(r);
            return 0;
        }
        return rc;
    }
    default:
        return 0;
    }
}

int ZES_concurrency_unlock(ZE_CONNECTION r) {
    if (r->concurrency_policy == ZE_TRYLOCK_POLICY || r->concurrency_policy == ZE_LOCK_POLICY)
        return ZES_Mutex_UnLock(r->policy_mutex);
    return r->concurrency_policy;
}

int ZE_connection_set_concurrency_API(ZE_CONNECTION r, LONG policy) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (policy < 0 || policy > 3)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 0);
    if (policy == r->concurrency_policy)
        return ZES_connection_return(r, 0, 0);
    if (ZES_Mutex_Lock(g_zesSetConcurrencyMutex) != 0)
        return ZES_connection_return(r, -1, 0);
    ZES_concurrency_unlock(r);
    zesDestroyPolicyLock(r);
    r->concurrency_policy = ZE_UNPROTECTED_POLICY;
    int created = 0;
    // The unprotected policy holds nothing (a mutex made for it would be
    // left behind: only the locking policies free theirs).
    if (policy == ZE_ONE_THREAD_POLICY)
        created = ZES_ThreadLock_Create(&r->thread_lock);
    else if (policy != ZE_UNPROTECTED_POLICY)
        created = ZES_Mutex_Create(policy == ZE_TRYLOCK_POLICY ? 1 : 0, 0, &r->policy_mutex);
    ZES_Mutex_UnLock(g_zesSetConcurrencyMutex);
    if (created == 0)
        r->concurrency_policy = policy;
    return created;
}

int ZES_srvr_command(ZES_CHANNEL* channel, LONG opcode) {
    int rc = CH_write_command(channel, opcode);
    if (rc == -1)
        return ZE_NET_FAILURE;
    if (rc != 0)
        return rc;
    ZE_CONNECTION owner = ZES_get_connection_by_chanl(channel);
    if (owner != nullptr) {
        owner->last_command_time = static_cast<int64_t>(std::time(nullptr));
        if (opcode != ZEL_CMD_QueryLayer && opcode != ZEL_CMD_SetSpatialConstraints &&
            opcode != ZEL_CMD_ExecuteSpatialQuery && opcode != ZEL_CMD_NextBuffer &&
            opcode != ZEL_CMD_CloseStream)
            ++owner->request_epoch;
    }
    return 0;
}

int ZES_connection_return(ZE_CONNECTION r, int code, int account) {
    if (r == nullptr)
        return code;
    if (code < 0) {
        r->last_error.zel_error = code;
        ZE_error_get_stringW(code, r->last_error.err_msg1);
    }
    if (account)
        zesAccountResult(r, code);
    ZES_concurrency_unlock(r);
    return code;
}

void ZES_account_result(ZE_CONNECTION r, int code) {
    if (r != nullptr)
        zesAccountResult(r, code);
}

namespace {

size_t* zesErrorExtent(ZE_STREAM stream) {
    return ZES_stream_access.error_extent != nullptr ? ZES_stream_access.error_extent(stream)
                                                     : nullptr;
}

// Bytes up to end of the stream's error record were written.
void zesGrowErrorExtent(ZE_STREAM stream, size_t end) {
    if (size_t* extent = zesErrorExtent(stream))
        *extent = std::max(*extent, end);
}

// The text of a code as ZE_error_get_stringW writes it, and its length in
// units. The end of the rows, which every query's last fetch leaves, is
// widened once a process; a traced call asks ZE_error_get_stringW itself,
// so that the trace shows it as before.
struct ZesWideText {
    WCHAR text[ZE_ERR_MSG1_LEN] = {};
    size_t length = 0;
    explicit ZesWideText(int code) {
        if (ZE_error_get_stringW(code, text) == 0)
            length = ZES_wstrlen(text);
    }
};

size_t zesErrorTextW(int code, WCHAR* out) {
    if (code == ZE_FINISHED && ZES_trace_calls_off()) {
        static const ZesWideText finished(ZE_FINISHED);
        std::memcpy(out, finished.text, (finished.length + 1) * sizeof(WCHAR));
        return finished.length;
    }
    ZE_error_get_stringW(code, out);
    return ZES_wstrlen(out);
}

} // namespace

int ZES_stream_return(ZE_STREAM stream, int code, int account) {
    if (stream == nullptr)
        return code;
    if (ZES_stream_access.error != nullptr) {
        ZE_ERRORW* e = ZES_stream_access.error(stream);
        if (e != nullptr) {
            e->zel_error = code;
            if (code != 0)
                zesGrowErrorExtent(stream,
                                   offsetof(ZE_ERRORW, err_msg1) +
                                       (zesErrorTextW(code, e->err_msg1) + 1) * sizeof(WCHAR));
        }
    }
    ZE_CONNECTION r =
        ZES_stream_access.connection != nullptr ? ZES_stream_access.connection(stream) : nullptr;
    if (r != nullptr) {
        if (account)
            zesAccountResult(r, code);
        ZES_concurrency_unlock(r);
    }
    return code;
}

void ZES_clear_stream_error(ZE_STREAM stream) {
    if (stream == nullptr || ZES_stream_access.error == nullptr)
        return;
    ZE_ERRORW* e = ZES_stream_access.error(stream);
    // Every call of a stream starts here and most find the record clear
    // already (a record is set whole, its texts from their first
    // character): it is not written over again then (about 9 KB a call,
    // twice a fetched row). A record that holds no more than a code and
    // its text (a call's own failure, or the end of the rows) has zeros
    // past its extent: only the bytes before it are cleared.
    if (e == nullptr ||
        (e->zel_error == 0 && e->ext_error == 0 && e->err_msg1[0] == 0 && e->err_msg2[0] == 0))
        return;
    size_t* extent = zesErrorExtent(stream);
    size_t n = sizeof *e;
    if (extent != nullptr && e->ext_error == 0 && e->err_msg2[0] == 0 &&
        *extent <= offsetof(ZE_ERRORW, err_msg2))
        n = std::max(*extent, offsetof(ZE_ERRORW, err_msg1) + sizeof(WCHAR));
    std::memset(e, 0, n);
    if (extent != nullptr)
        *extent = 0;
}

void ZES_set_stream_error(ZE_STREAM stream, const ZE_ERRORW* error) {
    if (stream == nullptr || error == nullptr || ZES_stream_access.error == nullptr)
        return;
    ZE_ERRORW* e = ZES_stream_access.error(stream);
    if (e == nullptr)
        return;
    std::memmove(e, error, sizeof *e);
    zesGrowErrorExtent(stream, sizeof *e);
    if (e->err_msg2[0] != 0) {
        char text[4 * ZE_ERR_MSG2_LEN + 4];
        if (ZES_fromWChars(text, e->err_msg2, nullptr, sizeof text, nullptr) == 0)
            std::fprintf(stderr, "%s\n", text);
    }
}

void ZES_connection_make_checks(const ZE_CONNECTION* out, LONG* check1, LONG* check2) {
    uint64_t v = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(out)) ^ kZesMakeKey;
    if (check1 != nullptr)
        *check1 = static_cast<LONG>(static_cast<uint32_t>(v));
    if (check2 != nullptr)
        *check2 = static_cast<LONG>(static_cast<uint32_t>(v >> 32));
}

int ZES_connection_make(LONG check1, LONG check2, ZE_CONNECTION* out) {
    if (out == nullptr)
        return -1;
    LONG c1 = 0, c2 = 0;
    ZES_connection_make_checks(out, &c1, &c2);
    if (check1 != c1 || check2 != c2)
        return -1;
    ZE_CONNECTION r = static_cast<ZE_CONNECTION>(ZES_calloc(1, sizeof(_ZE_ClientRecord)));
    if (r == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = S_InitHandle(r);
    if (rc == 0)
        rc = S_AddConnection(r);
    if (rc != 0) {
        S_FreeHandle(r);
        return rc;
    }
    r->server_pid = static_cast<int>(getpid());
    *out = r;
    return 0;
}

void ZES_clear_connection_error(ZE_CONNECTION r) {
    if (r != nullptr)
        std::memset(&r->last_error, 0, sizeof r->last_error);
}
