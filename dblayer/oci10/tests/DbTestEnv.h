#pragma once

// The database layer's test environment: the program's own test database
// (PgTestDb.h, made from the Oracle template, dropped at exit), driver
// sessions on it, and the scripted fake for the fault paths.
//
// A test that needs the cluster starts with ORA_NEED_PG(): it is skipped
// without the cluster, and fails when CI=true.

#include <memory>
#include <string>

#include "FakeOraDriver.h"
#include "FaultOraDriver.h"
#include "OraDriver.h"
#include "PgTestDb.h"

namespace dbtest {

// The user every test session logs in as; it owns a schema of its name.
inline const char* testUser() {
    return "postgres";
}

// An open driver session on the test database (null when it does not open;
// the test then fails with the driver's message).
inline std::unique_ptr<oradrv::OraSession> openPgSession(bool utf16Text = true) {
    oradrv::PgOptions o = oratest::pgOptions();
    o.utf16Text = utf16Text;
    auto s = oradrv::makePgSession(o);
    int rc = s->open(oradrv::ConnectInfo{testUser(), "", ""});
    EXPECT_EQ(rc, oradrv::kSuccess) << s->error().text;
    if (rc != oradrv::kSuccess)
        return nullptr;
    return s;
}

// Runs one statement without binds: 0 or the Oracle number of its failure.
inline int runSql(oradrv::OraSession& s, const std::string& sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != oradrv::kSuccess)
        return st->error().code;
    return st->execute(1, oradrv::ExecMode::Default) == oradrv::kError ? st->error().code : 0;
}

} // namespace dbtest
