// The instance the server tests run against: installed once per program into
// the program's test database, owned by the engine role "zel".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "InstanceTestEnv.h"
#include "dboci.h"
#include "dbsetup.h"

namespace svtest {

// The layer's sessions of this process go to the test database from here on
// (a test that changes that sets it back itself).
inline void installOnce() {
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    static bool installed = false;
    if (installed)
        return;
    const char* was = std::getenv("ZELHOME");
    const std::string saved = was != nullptr ? was : "";
    insttest::TempHome home; // sets ZELHOME: given back below
    struct Back {
        const std::string& v;
        ~Back() {
            if (v.empty())
                unsetenv("ZELHOME");
            else
                setenv("ZELHOME", v.c_str(), 1);
        }
    } back{saved};
    insttest::emptyMasterSchema();
    insttest::grantSystemPrivileges("ZEL");
    insttest::installedPackages();
    const std::u16string pw = insttest::passwordOf("zel");
    std::u16string home_w = dbtest::W(home.path.c_str());
    DB_SETUP_REQUEST request = insttest::installRequest(pw, home_w);
    ASSERT_EQ(DB_velzel_setup(request), 0);
    installed = true;
}

} // namespace svtest
