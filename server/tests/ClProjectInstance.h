// A project instance for the client tests: an instance installed into the
// schema of an owner of its own (a login role made for the test), beside
// the engine owner's instance of the program's database, and removed with
// everything it made. A client reaches it by naming the owner after the
// listener's port (zelclient::connectThrough).
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "ZelClientEnv.h"
#include "dbsetup.h"

namespace zelclient {

struct ProjectInstance {
    std::string name;  // the owner's login, lower case
    std::string upper; // the owner as the layer names it
    std::string password = dbtest::randomPassword();
    bool ok = false;

    explicit ProjectInstance(const std::string& prefix = "proj_")
        : name(prefix + std::to_string(static_cast<long>(getpid()))) {
        for (char ch : name)
            upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
        remove();
        if (password.empty() ||
            !raw("SET log_statement = 'none'; CREATE ROLE " + name + " LOGIN PASSWORD '" +
                 password + "'; CREATE SCHEMA " + name + " AUTHORIZATION " + name +
                 "; GRANT USAGE ON SCHEMA " + name + " TO PUBLIC"))
            return;
        insttest::grantSystemPrivileges(upper.c_str());
        // The install reads its scripts below an engine home of its own.
        const char* was = std::getenv("ZELHOME");
        const std::string saved = was != nullptr ? was : "";
        {
            insttest::TempHome home;
            const std::u16string pw = secret(), home_w = wide(home.path), owner = wide(upper),
                                 login = user();
            DB_SETUP_REQUEST request = insttest::installRequest(pw, home_w);
            request.owner = owner.c_str();
            request.user = login.c_str();
            const int rc = DB_velzel_setup(request);
            EXPECT_EQ(rc, 0) << "the project instance of " << upper;
            ok = rc == 0;
        }
        if (saved.empty())
            unsetenv("ZELHOME");
        else
            setenv("ZELHOME", saved.c_str(), 1);
    }
    ProjectInstance(const ProjectInstance&) = delete;
    ProjectInstance& operator=(const ProjectInstance&) = delete;
    ~ProjectInstance() { remove(); }

    std::u16string user() const { return wide(name); }
    std::u16string secret() const { return wide(password); }

    // The owner, its schema and its row in the master list of instances.
    void remove() {
        if (!rows("SELECT 1 FROM pg_roles WHERE rolname = '" + name + "'").empty())
            raw("DROP OWNED BY " + name + " CASCADE; DROP ROLE " + name);
        raw("DROP SCHEMA IF EXISTS " + name + " CASCADE");
        raw("DELETE FROM oracompat.sys_privs WHERE grantee = '" + upper + "'");
        if (!rows("SELECT 1 FROM pg_tables WHERE schemaname = 'zel' AND tablename = 'instances'")
                 .empty())
            raw("DELETE FROM zel.instances WHERE upper(instance_name) = '" + upper + "'");
    }
};

} // namespace zelclient
