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

#if defined(__SANITIZE_ADDRESS__)
#define ORU_BLOCKS_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORU_BLOCKS_POISON 1
#endif
#endif
#ifdef ORU_BLOCKS_POISON
#include <sanitizer/asan_interface.h>
#endif

IOruErrorHandler* g_pOruErrorHandler = nullptr;

namespace {

// The allocator's state of each thread is read at every block taken and
// given and at every watch: it sits in the thread's initial block of
// thread storage, reached without a call into the loader (the library is
// loaded with its program; loaded later, its few bytes fit in the room the
// loader keeps for such).
#define ORU_THREAD_FAST __attribute__((tls_model("initial-exec")))

// Failed allocator calls of each thread (COruAllocWatch).
thread_local long t_allocFailures ORU_THREAD_FAST = 0;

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

namespace {

constexpr std::size_t kBlockGrain = 16;
constexpr std::size_t kBlockSizes = 16; // blocks up to 256 bytes
constexpr int kMaxKeptBlocks = 4096;    // a size, a thread

struct FreeBlock {
    FreeBlock* next;
};

// A kept block is out of bounds for every reader until it is taken again.
void sealBlock(FreeBlock* block, std::size_t bytes) {
#ifdef ORU_BLOCKS_POISON
    ASAN_POISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

void openBlock(FreeBlock* block, std::size_t bytes) {
#ifdef ORU_BLOCKS_POISON
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
    (void)block;
    (void)bytes;
#endif
}

// The blocks a thread keeps. Plain storage (no constructor or destructor
// of its own), so that it can be read at any time of the thread's life,
// even after the reaper below ran at its end.
struct KeptBlocks {
    FreeBlock* head[kBlockSizes];
    int count[kBlockSizes];
    bool reaperMade;
    bool ended; // the thread is ending: blocks go straight back to the heap
};
thread_local KeptBlocks t_kept ORU_THREAD_FAST;

// Gives a thread's kept blocks back to the heap when it ends.
struct BlockReaper {
    bool armed = false;
    ~BlockReaper() {
        KeptBlocks& kept = t_kept;
        kept.ended = true;
        for (std::size_t c = 0; c < kBlockSizes; ++c) {
            while (FreeBlock* block = kept.head[c]) {
                openBlock(block, (c + 1) * kBlockGrain);
                kept.head[c] = block->next;
                oruDelete(block);
            }
            kept.count[c] = 0;
        }
    }
};
thread_local BlockReaper t_reaper;

// The size class of `size` bytes, or kBlockSizes when blocks of it are not kept.
std::size_t blockSizeClass(std::size_t size) {
    return size == 0 ? kBlockSizes : (size - 1) / kBlockGrain;
}

} // namespace

void* oruTakeBlock(std::size_t size) noexcept {
    const std::size_t c = blockSizeClass(size);
    if (c >= kBlockSizes)
        return oruMalloc(size);
    // The thread's blocks are found once a call (the seam's test below
    // would have them looked up again).
    KeptBlocks& kept = t_kept;
    FreeBlock* block = kept.head[c];
    if (!block)
        return oruMalloc((c + 1) * kBlockGrain);
    openBlock(block, (c + 1) * kBlockGrain);
    kept.head[c] = block->next;
    --kept.count[c];
    if (allocSeamFails()) {
        oruGiveBlock(block, size);
        reportNoMemory(size);
        return nullptr;
    }
    return block;
}

void oruGiveBlock(void* block, std::size_t size) noexcept {
    if (!block)
        return;
    const std::size_t c = blockSizeClass(size);
    KeptBlocks& kept = t_kept;
    if (c >= kBlockSizes || kept.ended || kept.count[c] >= kMaxKeptBlocks) {
        oruDelete(block);
        return;
    }
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = kept.head[c];
    kept.head[c] = freed;
    ++kept.count[c];
    sealBlock(freed, (c + 1) * kBlockGrain);
    if (!kept.reaperMade) {
        kept.reaperMade = true;
        t_reaper.armed = true; // made on first use, run at the thread's end
    }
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
