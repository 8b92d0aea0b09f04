// Environment and working-directory access under process mutexes.
#include <pthread.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelmutex.h"
#include "zelwstr.h"

namespace {

// Both mutexes stay null until S_InitEnvMutex has run, so a function that locks one calls it
// first. They serialise only the calls made through the functions below; code that calls getenv or
// chdir directly isn't held back by them.
ZES_MUTEX g_zesEnvMutex = nullptr;
ZES_MUTEX g_zesChDirMutex = nullptr;
std::once_flag g_zesEnvOnce;

// Runs in the forking thread just before fork. Holding both mutexes means no other thread is
// halfway through an environment or directory change when the process is copied. This is the one
// place that holds both, and the order is environment first, then directory.
void zesEnvBeforeFork() {
    ZES_Mutex_Lock(g_zesEnvMutex);
    ZES_Mutex_Lock(g_zesChDirMutex);
}

void zesEnvAfterForkParent() {
    ZES_Mutex_UnLock(g_zesEnvMutex);
    ZES_Mutex_UnLock(g_zesChDirMutex);
}

// The child has only the thread that called fork, so it sets both mutexes up anew instead of
// unlocking them as the parent does.
void zesEnvAfterForkChild() {
    ZES_Mutex_ReinitAfterFork(g_zesEnvMutex);
    ZES_Mutex_ReinitAfterFork(g_zesChDirMutex);
}

// Copies the value with its terminator or not at all. "abc" needs a capacity of 4; with 3 the
// output becomes an empty string and the result is ZE_STRING_TOO_SMALL. With capacity 0 nothing is
// written.
int zesCopyValue(char* out, size_t capacity, const char* value) {
    size_t n = std::strlen(value);
    if (n + 1 > capacity) {
        if (capacity > 0)
            out[0] = '\0';
        return ZE_STRING_TOO_SMALL;
    }
    std::memcpy(out, value, n + 1);
    return 0;
}

} // namespace

void S_InitEnvMutex() {
    std::call_once(g_zesEnvOnce, [] {
        int rc = ZES_Mutex_Create(2, 0, &g_zesEnvMutex);
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create getenv/putenv mutex, error = %d\n", rc);
            std::exit(1);
        }
        rc = ZES_Mutex_Create(2, 0, &g_zesChDirMutex);
        if (rc != 0) {
            std::fprintf(stderr, "Unable to create getcwd/chdir mutex, error = %d\n", rc);
            std::exit(1);
        }
        // Registered last, because the hooks lock both mutexes and so need both to exist. Being
        // inside call_once also keeps the hooks from being registered twice, which would make one
        // fork lock each mutex twice.
        pthread_atfork(zesEnvBeforeFork, zesEnvAfterForkParent, zesEnvAfterForkChild);
    });
}

// The result points into the environment itself and the mutex is released before the caller reads
// it. A later change to the same variable can invalidate the pointer; ZES_copy_env_var and
// ZES_alloc_and_copy_env_var copy while still holding the mutex.
const char* ZES_getenv(const char* name) {
    if (name == nullptr)
        return nullptr;
    S_InitEnvMutex();
    if (ZES_Mutex_Lock(g_zesEnvMutex) != 0)
        return nullptr;
    const char* value = std::getenv(name);
    ZES_Mutex_UnLock(g_zesEnvMutex);
    return value;
}

int ZES_putenv(char* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    S_InitEnvMutex();
    int rc = ZES_Mutex_Lock(g_zesEnvMutex);
    if (rc != 0)
        return rc;
    // putenv keeps the pointer instead of copying the text, so on success the caller's buffer
    // becomes part of the environment and must stay allocated and unchanged in use.
    rc = putenv(text);
    ZES_Mutex_UnLock(g_zesEnvMutex);
    return rc;
}

int ZES_putenvW(const WCHAR* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = ZES_wstrlen(text);
    char* narrow = static_cast<char*>(ZES_malloc(2 * n + 1));
    if (narrow == nullptr)
        return -1;
    if (ZES_awstrcpy(narrow, text, nullptr) != 0) {
        ZES_free(narrow);
        return -1;
    }
    // On success the environment refers to narrow, so it is freed only when putenv failed.
    int rc = ZES_putenv(narrow);
    if (rc != 0)
        ZES_free(narrow);
    return rc;
}

int ZES_setenv(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return -1;
    S_InitEnvMutex();
    if (ZES_Mutex_Lock(g_zesEnvMutex) != 0)
        return -1;
    int rc = setenv(name, value, 1);
    ZES_Mutex_UnLock(g_zesEnvMutex);
    return rc;
}

int ZES_unsetenv(const char* name) {
    if (name == nullptr)
        return -1;
    S_InitEnvMutex();
    if (ZES_Mutex_Lock(g_zesEnvMutex) != 0)
        return -1;
    int rc = unsetenv(name);
    ZES_Mutex_UnLock(g_zesEnvMutex);
    return rc;
}

int ZES_copy_env_var(char* value, size_t capacity, const char* name) {
    if (value == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    S_InitEnvMutex();
    if (ZES_Mutex_Lock(g_zesEnvMutex) != 0)
        return ZE_INVALID_POINTER;
    const char* v = std::getenv(name);
    int rc = v == nullptr ? ZE_INVALID_POINTER : zesCopyValue(value, capacity, v);
    ZES_Mutex_UnLock(g_zesEnvMutex);
    return rc;
}

// *value must be null on entry, which keeps an earlier allocation from being overwritten and lost.
// On success the caller owns the copy.
int ZES_alloc_and_copy_env_var(char** value, const char* name) {
    if (value == nullptr || *value != nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    S_InitEnvMutex();
    if (ZES_Mutex_Lock(g_zesEnvMutex) != 0)
        return ZE_INVALID_POINTER;
    const char* v = std::getenv(name);
    int rc = 0;
    if (v == nullptr) {
        rc = ZE_INVALID_POINTER;
    } else {
        *value = ZES_strdup(v);
        if (*value == nullptr)
            rc = ZE_OUT_OF_CLMEM;
    }
    ZES_Mutex_UnLock(g_zesEnvMutex);
    return rc;
}

int ZES_copy_env_var_from_list(char* value, size_t capacity, const char* name, int count,
                               char* const* list) {
    if (value == nullptr || name == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    // The length test needs the name to end exactly at the equals sign, so "PATH" matches
    // "Path=/bin" but not "PATHEXT=x". Case is ignored, and the first match wins even if its value
    // doesn't fit.
    size_t n = std::strlen(name);
    for (int i = 0; i < count; ++i) {
        const char* item = list[i];
        if (item == nullptr)
            continue;
        const char* eq = std::strchr(item, '=');
        if (eq == nullptr || static_cast<size_t>(eq - item) != n)
            continue;
        if (strncasecmp(item, name, n) == 0)
            return zesCopyValue(value, capacity, eq + 1);
    }
    return -1;
}

int ZES_getevaC(char* home, size_t capacity) {
    if (home == nullptr)
        return ZE_INVALID_POINTER;
    // An empty VELHOME counts as unset, but an empty KELLHOME is accepted and copied as an empty
    // string.
    const char* v = ZES_getenv("VELHOME");
    if (v == nullptr || v[0] == '\0')
        v = ZES_getenv("KELLHOME");
    if (v == nullptr)
        return ZE_NO_ZELHOME;
    return zesCopyValue(home, capacity, v);
}

int ZES_chdir(const char* path) {
    if (path == nullptr)
        return ZE_FILE_PATH;
    S_InitEnvMutex();
    int rc = ZES_Mutex_Lock(g_zesChDirMutex);
    if (rc != 0)
        return rc;
    rc = chdir(path) == 0 ? 0 : ZE_FILE_PATH;
    ZES_Mutex_UnLock(g_zesChDirMutex);
    return rc;
}

// The buffer must hold at least ZE_CONFIG_PATH_LEN bytes, since no size is passed in. A longer
// path makes getcwd return null.
char* ZES_getcwd(char* buffer) {
    if (buffer == nullptr)
        return nullptr;
    S_InitEnvMutex();
    if (ZES_Mutex_Lock(g_zesChDirMutex) != 0)
        return nullptr;
    char* r = getcwd(buffer, ZE_CONFIG_PATH_LEN);
    ZES_Mutex_UnLock(g_zesChDirMutex);
    return r;
}

const char* ZES_clntgetchar(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return ZES_getenv(name);
}

const char* ZES_clntgetlang() {
    return ZES_getenv("ZEL_LANG");
}
