// Every traced entry of every entry list writes its call header when the
// trace is on: each is called once with every argument zero or null (no
// connection is open, so each refuses or does nothing) and its lines are
// read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ZelTraceOn.h"
#include "zel.h"
#include "zel_file.h"
#include "zel_gcdrule.h"
#include "zel_instance.h"

namespace {

// Calls f with a value-initialised argument of each of its parameter types.
template <class R, class... A> void zeCallZeroed(R (*f)(A...)) {
    (void)f(A{}...);
}

struct ZeTracedEntry {
    const char* name;
    const char* trace_name;
    void (*call)();
};

// The traced entries, in list order.
const std::vector<ZeTracedEntry>& zeTracedEntries() {
    static const std::vector<ZeTracedEntry> all = [] {
        std::vector<ZeTracedEntry> v;
#define ZEL_ENTRY(type, name, params, args)
#define ZEL_API_ENTRY(type, name, params, args)
#define ZEL_NAME_ENTRY(name, units, text)
#define ZEL_TRACED_ENTRY(type, name, impl, tname, params, args, rows)                              \
    v.push_back({#name, tname, [] { zeCallZeroed(&name); }});
#include "ZelAllEntries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_NAME_ENTRY
#undef ZEL_TRACED_ENTRY
        return v;
    }();
    return all;
}

// Entries a zero call can't exercise: the connection's create (which
// starts a real connection attempt to the default instance) and free
// (which ends the trace; its own test covers it).
const std::set<std::string> kNotCalledZeroed = {
    "ZE_connection_createW",
    "ZE_connection_create",
    "ZE_connection_free",
};

// What call appends to the trace file (read from where the file stood).
std::string zeWrittenBy(const ZtTraceOn& trace, void (*call)()) {
    std::fflush(ZES_Trace.file);
    const long before = std::ftell(ZES_Trace.file);
    call();
    if (ZES_Trace.file == nullptr)
        return std::string();
    std::fflush(ZES_Trace.file);
    std::ifstream in(trace.path(), std::ios::binary);
    in.seekg(before);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(CallTraceEntries, EveryTracedEntryWritesItsHeader) {
    const std::vector<ZeTracedEntry>& entries = zeTracedEntries();
    ASSERT_GT(entries.size(), 900u);
    std::set<std::string> names;
    for (const ZeTracedEntry& e : entries)
        names.insert(e.name);
    // The point tables, the server information and the XML records among them.
    for (const char* n : {"ZE_ptable_create", "ZE_ptable_snap", "ZE_ptable_get",
                          "ZE_serverinfo_get_maxgridsperfeat", "ZE_serverinfo_set_tempdirW",
                          "ZE_serverinfo_create", "ZE_xmldoc_set_text", "ZE_xmltaginfo_free_array",
                          "ZE_xmlindexinfo_get_tags", "ZE_xmlcolumninfo_is_in_alter_index_mode"})
        EXPECT_EQ(names.count(n), 1u) << n;

    ZtTraceOn trace("CV");
    int called = 0;
    for (const ZeTracedEntry& e : entries) {
        if (kNotCalledZeroed.count(e.name) != 0)
            continue;
        const std::string text = zeWrittenBy(trace, e.call);
        ++called;
        EXPECT_NE(text.find(std::string("\n~~Function: ") + e.trace_name + "\n"), std::string::npos)
            << e.name << " wrote:\n"
            << text;
        if (ZES_Trace.mode.load() == 0)
            ADD_FAILURE() << e.name << " switched the trace off";
    }
    EXPECT_GT(called, 900);
}
