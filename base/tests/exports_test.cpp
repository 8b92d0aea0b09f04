// The shared library exports exactly the public entries its entry lists
// name: its dynamic symbols (as nm lists them) against the lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<std::string> zxListed() {
    std::set<std::string> names;
#define ZEL_ENTRY(type, name, params, args) names.insert(#name);
#define ZEL_API_ENTRY(type, name, params, args) names.insert(#name);
#define ZEL_TRACED_ENTRY(type, name, impl, tname, params, args, rows) names.insert(#name);
#define ZEL_NAME_ENTRY(name, units, text) names.insert(#name);
#include "ZelAllEntries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_NAME_ENTRY
    return names;
}

// The names of the defined dynamic symbols, without their parameter lists.
bool zxExported(const char* library, std::set<std::string>* names) {
    std::string command = std::string("nm -D --defined-only -C '") + library + "'";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return false;
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        std::string l(line);
        // "<address> <kind> <name>"
        size_t first = l.find(' ');
        size_t second = first == std::string::npos ? first : l.find(' ', first + 1);
        if (second == std::string::npos)
            continue;
        std::string name = l.substr(second + 1);
        name = name.substr(0, name.find_first_of("(\n"));
        names->insert(name);
    }
    return pclose(p) == 0;
}

} // namespace

TEST(ZelExports, TheLibraryExportsExactlyItsEntryLists) {
    std::set<std::string> listed = zxListed();
    ASSERT_GT(listed.size(), 400u);
    std::set<std::string> exported;
    ASSERT_TRUE(zxExported(ZEL_SHARED_LIBRARY, &exported));
    for (const std::string& n : exported)
        EXPECT_EQ(listed.count(n), 1u) << "exported but in no entry list: " << n;
    for (const std::string& n : listed)
        EXPECT_EQ(exported.count(n), 1u) << "listed but not exported: " << n;
}
