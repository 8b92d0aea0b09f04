/*
 * Keeps two environment switches as bits of one atomic word, so a query normally costs one relaxed
 * load, not an environment search.
 */
#include "dbenv_flags.h"

#include <atomic>

#include "zelconfig.h"

namespace {

// Marks the word as filled: 0 means not read yet, 1 means read with both switches unset.
constexpr int kRead = 1;
constexpr int kPretty = 2;
constexpr int kNoFlagging = 4;

std::atomic<int> g_flags{0};

int readFlags() {
    int flags = kRead;
    if (ZES_getenv("ZELPRETTYSQL") != nullptr)
        flags |= kPretty;
    if (ZES_getenv("ZELNOFLAGGING") != nullptr)
        flags |= kNoFlagging;
    g_flags.store(flags, std::memory_order_relaxed);
    return flags;
}

int flags() {
    const int f = g_flags.load(std::memory_order_relaxed);
    return (f & kRead) != 0 ? f : readFlags();
}

} // namespace

bool db_env_pretty_sql() {
    return (flags() & kPretty) != 0;
}

bool db_env_no_flagging() {
    return (flags() & kNoFlagging) != 0;
}

void db_env_flags_reread() {
    readFlags();
}
