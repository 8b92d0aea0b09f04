// A direct connect to each database product (ZelTestProduct.h names the
// product of a test program's run; ZEL_PRODUCT_NEED_INSTANCE of
// ZelClientEnv.h opens a test on a product's instance).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "SvDirectTree.h"
#include "ZelClientEnv.h"
#include "ZelTestProduct.h"

namespace zelproduct {

// A direct connect's install tree for the product: the client loads the
// product's server library from it.
struct ProductDirectTree {
    insttest::TempHome home;
    explicit ProductDirectTree(Product p) {
        mkdir((home.path + "/lib").c_str(), 0700);
        if (p == Product::Db2)
            EXPECT_EQ(symlink(TARNEXDB2_LIBRARY, (home.path + "/lib/libtarnexdb292.so").c_str()),
                      0);
        else
            EXPECT_EQ(symlink(TARNEX_LIBRARY, (home.path + "/lib/libtarnexora10g92.so").c_str()),
                      0);
        ZES_set_tarnex_directory(home.path.c_str());
        // An Oracle server reaches the program's test database through the
        // database driver's environment; a DB2 server opens ZEL_DATABASE.
        if (p == Product::Oracle) {
            setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
            setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
        }
    }
    ~ProductDirectTree() {
        ZES_set_tarnex_directory(nullptr);
        unsetenv("PGDATABASE");
    }
};

} // namespace zelproduct
