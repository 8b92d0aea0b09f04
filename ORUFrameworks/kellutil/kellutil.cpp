#include "kellutil.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "IOruErrorHandler.h"
#include "OruAllocHook.h"
#include "OruObjectImpl.h"

IOruErrorHandler* g_pOruErrorHandler = nullptr;

namespace {

// Failed allocator calls of each thread (COruAllocWatch).
thread_local long t_allocFailures = 0;

void reportNoMemory(std::size_t size) {
    ++t_allocFailures;
    if (!g_pOruErrorHandler)
        return;
    Formattable arg(static_cast<int64_t>(size));
    g_pOruErrorHandler->printMsg(ORU_LEVEL_ERROR, "kellutil", "msg_UTIL_E_NOTENOUGHMEMORY", &arg,
                                 nullptr, nullptr);
}

// The failure seam (OruAllocHook.h): off unless a test arms it, and then one
// relaxed load on the allocator's path.
std::atomic<bool> g_allocSeamArmed{false};
std::atomic<long> g_allocSeamNth{0};
std::atomic<bool> g_allocSeamAndLater{false};
std::atomic<long> g_allocSeamCalls{0};
std::atomic<long> g_allocSeamFailures{0};

// Whether the seam makes this allocator call fail.
bool allocSeamFails() {
    if (!g_allocSeamArmed.load(std::memory_order_relaxed))
        return false;
    long call = g_allocSeamCalls.fetch_add(1) + 1;
    long nth = g_allocSeamNth.load();
    if (call == nth || (call > nth && g_allocSeamAndLater.load())) {
        g_allocSeamFailures.fetch_add(1);
        return true;
    }
    return false;
}

} // namespace

void oruSetAllocFailure(long nth, bool andLater) {
    g_allocSeamArmed.store(false);
    g_allocSeamCalls.store(0);
    g_allocSeamFailures.store(0);
    g_allocSeamNth.store(nth > 0 ? nth : 0);
    g_allocSeamAndLater.store(andLater);
    g_allocSeamArmed.store(nth > 0);
}

long oruAllocCalls() {
    return g_allocSeamCalls.load();
}

long oruAllocFailures() {
    return g_allocSeamFailures.load();
}

long oruThreadAllocFailures() {
    return t_allocFailures;
}

void* oruMalloc(std::size_t size) {
    void* p = allocSeamFails() ? nullptr : std::malloc(size);
    if (!p)
        reportNoMemory(size);
    return p;
}

void* oruCalloc(std::size_t count, std::size_t size) {
    void* p = allocSeamFails() ? nullptr : std::calloc(count, size);
    if (!p)
        reportNoMemory(size);
    return p;
}

void* oruRealloc(void* p, std::size_t size) {
    // A shrink to nothing frees the block: there is no allocation to fail.
    void* q = (size != 0 && allocSeamFails()) ? nullptr : std::realloc(p, size);
    if (!q && size != 0)
        reportNoMemory(size);
    return q;
}

void oruDelete(void* p) {
    std::free(p);
}

void* COruAllocated::operator new(std::size_t size) noexcept {
    return oruMalloc(size);
}
void COruAllocated::operator delete(void* p) noexcept {
    oruDelete(p);
}
void* COruAllocated::operator new[](std::size_t size) noexcept {
    return oruMalloc(size);
}
void COruAllocated::operator delete[](void* p) noexcept {
    oruDelete(p);
}

namespace {
// Broken pipes counted by the signal handler and not reported yet.
std::atomic<int> g_brokenPipes{0};
static_assert(std::atomic<int>::is_always_lock_free, "the count must be signal-safe");

void reportPending() {
    if (g_brokenPipes.load(std::memory_order_relaxed) != 0)
        veloru_reportBrokenPipes();
}
} // namespace

void oruCountBrokenPipe() {
    g_brokenPipes.fetch_add(1, std::memory_order_relaxed);
}

void veloru_reportBrokenPipes() {
    if (!g_pOruErrorHandler)
        return; // kept until a handler can report them
    int pending = g_brokenPipes.exchange(0);
    if (pending <= 0)
        return;
    const COruUString text(
        "Broken pipe encountered. Check your network and/or datasource connections.",
        static_cast<const char*>(nullptr));
    while (pending-- > 0)
        g_pOruErrorHandler->printMsg(ORU_LEVEL_ERROR, text);
}

void printMsg(int level, const COruUString& text) {
    reportPending();
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->printMsg(level, text);
}

void printMsg(int level, const char* bundle, const char* key, Formattable* first,
              Formattable* second, Formattable* third) {
    reportPending();
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->printMsg(level, bundle, key, first, second, third);
}

void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
             Formattable* third) {
    reportPending();
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->sendMsg(bundle, key, first, second, third);
}

void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) {
    reportPending();
    if (g_pOruErrorHandler)
        g_pOruErrorHandler->sendWarning(bundle, key, first, second, third);
}

int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
           Formattable* second, Formattable* third) {
    if (!g_pOruErrorHandler)
        return 0;
    return g_pOruErrorHandler->getMsg(text, bundle, key, first, second, third);
}

bool isMsgLogged(int level) {
    // Pending broken pipes are reported as they would be by the message
    // that is now perhaps not made.
    reportPending();
    return g_pOruErrorHandler && g_pOruErrorHandler->isLevelLogged(level) != 0;
}

void printFmt(int level, const char* format, ...) {
    reportPending();
    if (!g_pOruErrorHandler)
        return;
    char buf[1024]; // at most 1023 bytes of text; longer output is cut
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    COruUString text(buf, static_cast<const char*>(nullptr));
    g_pOruErrorHandler->printMsg(level, text);
}
