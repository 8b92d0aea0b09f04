#pragma once

// The database layer's test environment: the program's own test database
// (PgTestDb.h, made from the Oracle template, dropped at exit), driver
// sessions on it, the scripted fake for the fault paths, and the layer's
// connection on either.
//
// A test that needs the cluster starts with ORA_NEED_PG(): it is skipped
// without the cluster, and fails when CI=true.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FakeOraDriver.h"
#include "FaultOraDriver.h"
#include "OraDriver.h"
#include "PgTestDb.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dblayer_config.h"
#include "dboci.h"
#include "dbxml.h"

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

// The first column of the first row of a query, as text, read by a session
// of its own (another transaction); "<...>" with the failure's text.
inline std::string seenByAnotherSession(const std::string& sql) {
    auto other = openPgSession(false);
    if (!other)
        return "<no session>";
    auto st = other->newStatement();
    if (st->prepare(std::string_view(sql)) != oradrv::kSuccess)
        return "<" + st->error().text + ">";
    char buf[64] = {0};
    int16_t ind = 0;
    oradrv::DefineSpec d;
    d.value = buf;
    d.size = sizeof buf;
    d.type = oradrv::ext::STR;
    d.ind = &ind;
    st->define(1, d);
    if (st->execute(1, oradrv::ExecMode::Default) != oradrv::kSuccess)
        return "<" + st->error().text + ">";
    return buf;
}

// Runs one statement without binds: 0 or the Oracle number of its failure.
inline int runSql(oradrv::OraSession& s, const std::string& sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != oradrv::kSuccess)
        return st->error().code;
    return st->execute(1, oradrv::ExecMode::Default) == oradrv::kError ? st->error().code : 0;
}

} // namespace dbtest

// ---- The layer's connection on the test database or on the fake --------------

namespace dbtest {

inline std::u16string W(const char* s) {
    return oradrv::toUtf16(s);
}
inline std::u16string S(const WCHAR* s) {
    return s ? std::u16string(s) : std::u16string();
}

// A zeroed connection record whose session ends with the test.
struct LayerConn {
    std::unique_ptr<_DB_ConnectionRecord> rec = std::make_unique<_DB_ConnectionRecord>();
    ~LayerConn() {
        // The storage keywords read, the XML columns looked up and the
        // statements kept in the fixed slots, as the instance's end frees
        // them.
        db_dbtune_config_free(rec.get());
        db_xml_cache_free(rec.get());
        S_free_connection_cursors(rec.get());
        db_disconnect(rec.get());
    }
    _DB_ConnectionRecord* get() { return rec.get(); }
    _DB_ConnectionRecord* operator->() { return rec.get(); }
};

// A password of 24 hexadecimal digits from the kernel's random source, for a
// role a test makes; empty when none could be read.
inline std::string randomPassword() {
    unsigned char bytes[12];
    FILE* f = std::fopen("/dev/urandom", "rb");
    const size_t n = f ? std::fread(bytes, 1, sizeof bytes, f) : 0;
    if (f)
        std::fclose(f);
    std::string password;
    for (size_t i = 0; n == sizeof bytes && i < n; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        password += hex;
    }
    return password;
}

// Connects the layer with the given factory in force: the Oracle number of
// a failure, 0 on success.
inline int connectWith(LayerConn& c, DB_OCI_SESSION_FACTORY factory, const char16_t* user,
                       const char16_t* password) {
    db_oci_set_session_factory(std::move(factory));
    DB_OCI_ERROR e = db_connect(c.get(), user, password);
    db_oci_set_session_factory(nullptr);
    return e.code;
}

// The layer on the test database as the test user.
inline int connectPg(LayerConn& c) {
    return connectWith(
        c,
        [] {
            oradrv::PgOptions o = oratest::pgOptions();
            return oradrv::makePgSession(o);
        },
        u"postgres", u"");
}

// The layer on a fake with these rules (and faults, when given); the fake
// belongs to the connection.
inline oradrv::FakeOraSession* connectFake(LayerConn& c, std::vector<oradrv::FakeRule> rules,
                                           std::vector<oradrv::FaultPlan> faults = {}) {
    oradrv::FakeOraSession* fake = nullptr;
    int rc = connectWith(
        c,
        [&]() -> std::unique_ptr<oradrv::OraSession> {
            auto f = std::make_unique<oradrv::FakeOraSession>(false);
            fake = f.get();
            for (auto& r : rules)
                f->expect(r);
            if (faults.empty())
                return f;
            return oradrv::makeFaultSession(std::move(f), faults);
        },
        u"zel", u"secret");
    EXPECT_EQ(rc, 0);
    return fake;
}

// The server-state tables of an instance, as its installation leaves them.
inline const char* const kServerStateTables[] = {
    "CREATE TABLE layer_locks (zel_id INTEGER NOT NULL, layer_id INTEGER NOT NULL, autolock "
    "CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL, minx INTEGER, miny INTEGER, maxx INTEGER, "
    "maxy INTEGER)",
    "CREATE TABLE state_locks (zel_id INTEGER NOT NULL, state_id INTEGER NOT NULL, autolock "
    "CHAR(1) NOT NULL, lock_type CHAR(1) NOT NULL)",
    "CREATE TABLE table_locks (zel_id INTEGER NOT NULL, registration_id INTEGER NOT NULL, "
    "lock_type NCHAR(1) NOT NULL)",
    "CREATE TABLE object_locks (zel_id INTEGER NOT NULL, object_id INTEGER NOT NULL, object_type "
    "INTEGER NOT NULL, application_id INTEGER NOT NULL, autolock CHAR(1) NOT NULL, lock_type "
    "CHAR(1) NOT NULL)",
    "CREATE TABLE process_information (zel_id INTEGER NOT NULL, server_id INTEGER NOT NULL, "
    "start_time DATE NOT NULL, rcount INTEGER NOT NULL, wcount INTEGER NOT NULL, opcount INTEGER "
    "NOT NULL, numlocks INTEGER NOT NULL, fb_partial INTEGER NOT NULL, fb_count INTEGER NOT NULL, "
    "fb_fcount INTEGER NOT NULL, fb_kbytes INTEGER NOT NULL, owner NVARCHAR2(30) NOT NULL, "
    "direct_connect VARCHAR2(1) NOT NULL, sysname NVARCHAR2(32) NOT NULL, nodename "
    "NVARCHAR2(32) NOT NULL, xdr_needed VARCHAR2(1) NOT NULL, CONSTRAINT process_pk PRIMARY "
    "KEY (zel_id))",
    "CREATE TABLE zel_tables_modified (table_name NVARCHAR2(32) NOT NULL, time_last_modified "
    "DATE NOT NULL, CONSTRAINT zel_tables_modified_pk PRIMARY KEY (table_name))",
    "INSERT INTO zel_tables_modified VALUES ('LAYERS',SYSDATE)",
    "INSERT INTO zel_tables_modified VALUES ('TABLE_REGISTRY',SYSDATE)",
    "INSERT INTO zel_tables_modified VALUES ('STATES',SYSDATE)",
    "INSERT INTO zel_tables_modified VALUES ('RASTER_COLUMNS',SYSDATE)",
    "INSERT INTO zel_tables_modified VALUES ('ZEL_XML_COLUMNS',SYSDATE)",
    "INSERT INTO zel_tables_modified VALUES ('HISTORICAL_ARCHIVES',SYSDATE)",
    "CREATE SEQUENCE connection_id_generator START WITH 1 INCREMENT BY 1 CYCLE",
};

} // namespace dbtest
