// The engine's heap and its allocation-failure seam.
#include "zelalloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Off unless a test arms it, and then one relaxed load on the allocation path.
std::atomic<bool> g_zaArmed{false};
std::atomic<long> g_zaNth{0};
std::atomic<bool> g_zaAndLater{false};
std::atomic<long> g_zaCalls{0};
std::atomic<long> g_zaFailures{0};

bool zaFails() {
    if (!g_zaArmed.load(std::memory_order_relaxed))
        return false;
    long call = g_zaCalls.fetch_add(1) + 1;
    long nth = g_zaNth.load();
    if (call == nth || (call > nth && g_zaAndLater.load())) {
        g_zaFailures.fetch_add(1);
        return true;
    }
    return false;
}

} // namespace

void ZES_set_alloc_failure(long nth, bool and_later) {
    g_zaArmed.store(false);
    g_zaCalls.store(0);
    g_zaFailures.store(0);
    g_zaNth.store(nth > 0 ? nth : 0);
    g_zaAndLater.store(and_later);
    g_zaArmed.store(nth > 0);
}

long ZES_alloc_calls() {
    return g_zaCalls.load();
}

long ZES_alloc_failures() {
    return g_zaFailures.load();
}

void* ZES_malloc(size_t size) {
    return zaFails() ? nullptr : std::malloc(size);
}

// Blocks up to this size are taken by malloc and cleared here: glibc's
// calloc does not use the thread's cache of freed blocks, malloc does, and
// the engine's calls make and drop many small cleared arrays (a query's
// column arrays, a row's values). Larger blocks keep calloc, which takes
// fresh pages already zero.
constexpr size_t kZaClearedSmall = 1024;

// The clearing is called through this pointer: the compiler would turn a
// malloc followed by a memset of the same block back into calloc.
void* (*const volatile g_zaClear)(void*, int, size_t) = std::memset;

void* ZES_calloc(size_t count, size_t size) {
    if (zaFails())
        return nullptr;
    if (size != 0 && count <= kZaClearedSmall / size) {
        const size_t n = count * size;
        void* block = std::malloc(n);
        if (block != nullptr)
            g_zaClear(block, 0, n);
        return block;
    }
    return std::calloc(count, size);
}

void* ZES_realloc(void* block, size_t size) {
    return zaFails() ? nullptr : std::realloc(block, size);
}

char* ZES_strdup(const char* text) {
    if (text == nullptr)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(ZES_malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

void ZES_free(void* block) {
    std::free(block);
}
