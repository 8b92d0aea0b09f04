// Per-thread engine contexts, the per-thread cache of engine objects and the
// data directories.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "pe_internal.h"
#include "pe_webmerc.h"

namespace projeng {
namespace {

// The functions are kept, not the paths they return; each thread calls them when it applies a
// change. They are atomic because one thread may set them while others read.
std::atomic<PE_HOME_FUNC> gDataHome{nullptr};
std::atomic<PE_HOME_FUNC> gObjEditHome{nullptr};
// Starts at 1 while a new ThreadState holds 0, so a thread's first call of context() always sees a
// change.
std::atomic<unsigned> gHomeGeneration{1};
std::atomic<uint64_t> gSerial{0};

// A thread drops its cached objects when it holds more than this many.
constexpr size_t kCacheLimit = 512;
constexpr size_t kMaxPathLen = 4096;

// Gives an empty string when there is no function, or when it returns null, an empty path or one
// with no terminator within the limit: 4095 characters pass, 4096 do not.
std::string homeOf(const std::atomic<PE_HOME_FUNC>& f) {
    PE_HOME_FUNC fn = f.load();
    if (!fn)
        return std::string();
    const char* dir = fn();
    if (!dir)
        return std::string();
    size_t n = strnlen(dir, kMaxPathLen);
    if (n == 0 || n >= kMaxPathLen)
        return std::string();
    return std::string(dir, n);
}

// Both pointers are owned by the ThreadState holding the entry. The conversion stays null until
// threadObjects makes it.
struct CacheEntry {
    PJ* object = nullptr;
    PJ* conversion = nullptr;
    bool conversionInverts = false;     // whether the conversion has an inverse
    bool conversionWebMercator = false; // web Mercator from degrees
};

// A PROJ context must not be used by two threads at once, and its objects are tied to it, so each
// thread has its own context and its own copies of the objects.
class ThreadState {
  public:
    ThreadState() {
        ctx_ = proj_context_create();
        if (ctx_) {
            proj_log_level(ctx_, PJ_LOG_NONE);
            // Keeps PROJ from fetching grids over the network during a conversion.
            proj_context_set_enable_network(ctx_, 0);
        }
    }
    ~ThreadState() {
        // The cached objects must go before the context they were made in.
        clear();
        if (ctx_)
            proj_context_destroy(ctx_);
    }
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;

    // Returns null if the context could not be created. A change of home directories is applied
    // here and empties the cache, so call this before find() or insert(): entries obtained earlier
    // may be gone afterwards.
    PJ_CONTEXT* context() {
        if (!ctx_)
            return nullptr;
        unsigned g = gHomeGeneration.load();
        if (g != generation_) {
            bool first = generation_ == 0;
            generation_ = g;
            // A fresh context already searches the engine's own directories.
            if (!first || gDataHome.load() || gObjEditHome.load())
                applyHomes();
        }
        return ctx_;
    }

    CacheEntry* find(uint64_t serial) {
        auto it = cache_.find(serial);
        return it == cache_.end() ? nullptr : &it->second;
    }

    // Takes ownership of `object`. A full cache is emptied completely, which destroys the objects
    // behind pointers handed out earlier on this thread.
    CacheEntry& insert(uint64_t serial, PJ* object) {
        if (cache_.size() >= kCacheLimit)
            clear();
        CacheEntry& e = cache_[serial];
        if (e.object)
            proj_destroy(e.object);
        if (e.conversion)
            proj_destroy(e.conversion);
        e.object = object;
        e.conversion = nullptr;
        e.conversionInverts = false;
        e.conversionWebMercator = false;
        return e;
    }

    void erase(uint64_t serial) {
        auto it = cache_.find(serial);
        if (it == cache_.end())
            return;
        if (it->second.object)
            proj_destroy(it->second.object);
        if (it->second.conversion)
            proj_destroy(it->second.conversion);
        cache_.erase(it);
    }

    void clear() {
        for (auto& kv : cache_) {
            if (kv.second.object)
                proj_destroy(kv.second.object);
            if (kv.second.conversion)
                proj_destroy(kv.second.conversion);
        }
        cache_.clear();
    }

  private:
    void applyHomes() {
        // Cached objects were built with the old directories, so they are dropped before the
        // search paths change.
        clear();
        std::vector<std::string> dirs;
        std::string data = homeOf(gDataHome);
        if (!data.empty())
            dirs.push_back(data);
        // The engine's own directories, from its build settings.
        const char* defaults = proj_info().searchpath;
        if (defaults) {
            std::string all(defaults);
            size_t start = 0;
            // Splits at colons and skips empty parts: "/a::/b" gives "/a" and "/b". After the last
            // part, start becomes size() + 1, which ends the loop.
            while (start <= all.size()) {
                size_t end = all.find(':', start);
                if (end == std::string::npos)
                    end = all.size();
                if (end > start)
                    dirs.push_back(all.substr(start, end - start));
                start = end + 1;
            }
        }
        // Added last, so a file of the same name in the data home or the default directories is
        // found first.
        std::string edit = homeOf(gObjEditHome);
        if (!edit.empty())
            dirs.push_back(edit);
        // The pointers refer to strings inside dirs, so they are taken only once dirs is complete;
        // growing it could move the strings.
        std::vector<const char*> ptrs;
        for (auto& d : dirs)
            ptrs.push_back(d.c_str());
        proj_context_set_search_paths(ctx_, static_cast<int>(ptrs.size()),
                                      ptrs.empty() ? nullptr : ptrs.data());
    }

    PJ_CONTEXT* ctx_ = nullptr;
    unsigned generation_ = 0;
    std::unordered_map<uint64_t, CacheEntry> cache_;
};

ThreadState& state() {
    thread_local ThreadState s;
    return s;
}

// Builds the engine's conversion from the geographic system of a projected
// system to that system, both with longitude first.
PJ* makeConversion(PJ_CONTEXT* ctx, PJ* crs) {
    // The two intermediate objects are freed on return. The caller owns the normalised operation,
    // which is null if any step failed.
    PjPtr base(proj_crs_get_geodetic_crs(ctx, crs));
    if (!base)
        return nullptr;
    PjPtr op(proj_create_crs_to_crs_from_pj(ctx, base.get(), crs, nullptr, nullptr));
    if (!op)
        return nullptr;
    return proj_normalize_for_visualization(ctx, op.get());
}

} // namespace

PJ_CONTEXT* threadContext() {
    return state().context();
}

// The first number is 1, and no two calls get the same one, so a serial can identify an object in
// every thread's cache.
uint64_t newSerial() {
    return ++gSerial;
}

unsigned homeGeneration() {
    return gHomeGeneration.load();
}

// Finds or builds this thread's PROJ objects for `o`. The pointers returned still belong to the
// cache, so they must not be destroyed by the caller or kept across later calls that may empty it.
// Failures leave the fields empty and are not remembered, so the next call tries again.
ThreadObjects threadObjects(const pe_object* o) {
    ThreadObjects out;
    if (!o || o->definition.empty())
        return out;
    ThreadState& s = state();
    PJ_CONTEXT* ctx = s.context();
    if (!ctx)
        return out;
    CacheEntry* e = s.find(o->serial);
    if (!e) {
        // An object created on another thread has no entry here, so it is rebuilt from its
        // definition text.
        PJ* obj = proj_create(ctx, o->definition.c_str());
        if (!obj)
            return out;
        e = &s.insert(o->serial, obj);
    }
    if (o->kind == Kind::CoordSys && !o->geographic && !e->conversion) {
        e->conversion = makeConversion(ctx, e->object);
        // Asked once: the engine's description of an operation is made anew
        // each time it is asked for.
        if (e->conversion) {
            const PJ_PROJ_INFO info = proj_pj_info(e->conversion);
            e->conversionInverts = info.has_inverse;
            e->conversionWebMercator = info.definition && isWebMercatorFromDegrees(info.definition);
        }
    }
    // A transformation is already an operation, so it only needs its axes put in longitude-first
    // order.
    if (o->kind == Kind::GeogTran && !e->conversion) {
        e->conversion = proj_normalize_for_visualization(ctx, e->object);
    }
    out.object = e->object;
    out.conversion = e->conversion;
    out.conversionInverts = e->conversionInverts;
    out.conversionWebMercator = e->conversionWebMercator;
    return out;
}

// Also drops the systems that `o` refers to, with null ending the recursion. Only the calling
// thread's cache is touched; copies in other threads stay until those caches are emptied or the
// threads end.
void forgetThreadObjects(const pe_object* o) {
    if (!o)
        return;
    ThreadState& s = state();
    s.erase(o->serial);
    forgetThreadObjects(o->geogcs.get());
    forgetThreadObjects(o->gcs1.get());
    forgetThreadObjects(o->gcs2.get());
}

// Takes ownership of `object` even on failure. Asking for the context first applies any pending
// change of directories, which would otherwise empty the cache after the insert.
void seedThreadObjects(const pe_object* o, PJ* object) {
    ThreadState& s = state();
    if (!s.context()) {
        proj_destroy(object);
        return;
    }
    s.insert(o->serial, object);
}

} // namespace projeng

using namespace projeng;

extern "C" void pe_datahome_setfunc(PE_HOME_FUNC func) {
    // The function is stored before the number is raised. In the other order, a thread could note
    // the new number while still reading the old function, and would then miss the change.
    gDataHome.store(func);
    ++gHomeGeneration;
}

extern "C" void pe_objedithome_setfunc(PE_HOME_FUNC func) {
    gObjEditHome.store(func);
    ++gHomeGeneration;
}

namespace projeng {

// Picks the authority besides EPSG with the most projected systems whose codes are plain numbers
// from 100000 up; a tie keeps the first. The search runs once per process in a context of its own,
// and the name, empty if none qualifies, stays valid until the program exits.
const char* secondAuthority() {
    static const std::string name = [] {
        std::string best;
        PJ_CONTEXT* ctx = proj_context_create();
        if (!ctx)
            return best;
        size_t bestCount = 0;
        PROJ_STRING_LIST auths = proj_get_authorities_from_database(ctx);
        for (PROJ_STRING_LIST a = auths; a && *a; ++a) {
            if (strcmp(*a, "EPSG") == 0)
                continue;
            PROJ_STRING_LIST codes =
                proj_get_codes_from_database(ctx, *a, PJ_TYPE_PROJECTED_CRS, 0);
            size_t count = 0;
            for (PROJ_STRING_LIST c = codes; c && *c; ++c) {
                char* end = nullptr;
                long v = strtol(*c, &end, 10);
                // The whole code must be a number: "102100" counts, while "32633" is too small and
                // "102100X" leaves a letter over.
                if (end && *end == '\0' && v >= 100000)
                    ++count;
            }
            proj_string_list_destroy(codes);
            if (count > bestCount) {
                bestCount = count;
                best = *a;
            }
        }
        proj_string_list_destroy(auths);
        proj_context_destroy(ctx);
        return best;
    }();
    return name.c_str();
}

} // namespace projeng
