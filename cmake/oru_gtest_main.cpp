// The main of every test program: sets the environment the tests expect
// (unless it is already set), then runs the tests.

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "OruTestEnv.h"

int main(int argc, char** argv) {
    for (const char* const* e = kOruTestEnv; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (!eq)
            continue;
        std::string name(*e, static_cast<size_t>(eq - *e));
        setenv(name.c_str(), eq + 1, 0);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
