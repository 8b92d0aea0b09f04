// The install tree of a direct connect in the tests: the client loads the
// built server library from it and runs the server in a thread of the test
// process, against the program's test database.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"

namespace svtest {

// An install tree holding the built server library, made the client's
// directory of server libraries; the library's sessions reach the test
// database through the client environment of the database driver.
struct DirectTree {
    insttest::TempHome home;
    DirectTree() {
        mkdir((home.path + "/lib").c_str(), 0700);
        EXPECT_EQ(symlink(TARNEX_LIBRARY, (home.path + "/lib/libtarnexora10g92.so").c_str()), 0);
        ZES_set_tarnex_directory(home.path.c_str());
        setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
        setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
    }
    ~DirectTree() {
        ZES_set_tarnex_directory(nullptr);
        unsetenv("PGDATABASE");
    }
};

} // namespace svtest
