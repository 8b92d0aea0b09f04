// UUID population of a registered table and its adds table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbtable_io_uuid.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

using db2test::w;

namespace {

// Whether the text is an identifier in braces, upper-case hexadecimal
// digits in groups of 8, 4, 4, 4 and 12.
bool uuidForm(const std::string& s) {
    const std::string form = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    if (s.size() != form.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const bool hex = (s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F');
        if (form[i] == 'x' ? !hex : s[i] != form[i])
            return false;
    }
    return true;
}

int uuidDdl(_DB_ConnectionRecord* conn, const std::string& sql) {
    const int rc = db_execute_ddlsql(conn, w(sql).c_str(), 1, 1);
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

ZE_REGINFO uuidReg(int32_t id, const char* table, int32_t flags) {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, w(table).c_str());
    ZES_wstrcpy(r.rowid_column, u"OBJECTID");
    r.flags = flags;
    return r;
}

// "rowid=uuid" rows of a query's two columns.
std::multimap<int, std::string> pairs(regtest::RegDb& db, const std::string& sql) {
    std::multimap<int, std::string> out;
    std::istringstream in(db.rows(sql));
    std::string row;
    while (in >> row) {
        const size_t bar = row.find('|');
        out.emplace(std::stoi(row.substr(0, bar)), row.substr(bar + 1));
    }
    return out;
}

// The generator's state lives under ZELHOME: a directory of the test's own
// while it runs, removed with the state after it.
struct OwnZelHome {
    std::string dir, before;
    bool had = false;
    OwnZelHome() {
        if (const char* v = std::getenv("ZELHOME")) {
            had = true;
            before = v;
        }
        char tmpl[] = "/tmp/zeldb2uuid.XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("ZELHOME", dir.c_str(), 1);
    }
    ~OwnZelHome() {
        std::remove((dir + "/" + ZES_UUID_STATE_FILE).c_str());
        rmdir(dir.c_str());
        if (had)
            setenv("ZELHOME", before.c_str(), 1);
        else
            unsetenv("ZELHOME");
    }
};

} // namespace

TEST(Db2TableUuid, EveryRowGetsADistinctIdentifierSharedWithItsAddsRows) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    OwnZelHome home;
    for (const char* t : {"UU_BASE", "A51", "UU_PLAIN"})
        uuidDdl(conn, std::string("DROP TABLE ZEL.") + t);
    ASSERT_EQ(uuidDdl(conn, "CREATE TABLE ZEL.UU_BASE (OBJECTID INTEGER, GUID CHAR(38))"), 0)
        << open.text();
    ASSERT_EQ(uuidDdl(conn, "CREATE TABLE ZEL.A51 (OBJECTID INTEGER, GUID CHAR(38), "
                            "ZEL_STATE_ID BIGINT)"),
              0);
    ASSERT_EQ(uuidDdl(conn, "CREATE TABLE ZEL.UU_PLAIN (OBJECTID INTEGER, GUID CHAR(38))"), 0);
    ASSERT_TRUE(db.exec("INSERT INTO zel.uu_base SELECT g, NULL FROM generate_series(1, 25) g; "
                        "UPDATE zel.uu_base SET guid = 'old' WHERE objectid = 4; INSERT INTO "
                        "zel.a51 VALUES (2, NULL, 1), (2, NULL, 3), (90, NULL, 1), (90, 'old', 2), "
                        "(30, NULL, 2); INSERT INTO zel.uu_plain VALUES (1, NULL), (2, NULL)"));
    conn->autocommit = 10; // commits on the way
    ZE_REGINFO reg = uuidReg(51, "UU_BASE", 8 | 1);
    ASSERT_EQ(DB_table_populate_uuid_column(conn, &reg, u"GUID"), 0) << open.text();
    EXPECT_EQ(conn->autocommit_count, 0);

    const auto base = pairs(db, "SELECT objectid, guid FROM zel.uu_base");
    const auto adds = pairs(db, "SELECT objectid, guid FROM zel.a51");
    ASSERT_EQ(base.size(), 25u);
    std::set<std::string> distinct;
    for (const auto& [id, uuid] : base) {
        EXPECT_TRUE(uuidForm(uuid)) << id << " " << uuid;
        distinct.insert(uuid);
    }
    EXPECT_EQ(distinct.size(), 25u);
    // Adds rows of a base row keep the base row's identifier; the rows of
    // an adds-only row id share one fresh identifier.
    ASSERT_EQ(adds.size(), 5u);
    for (const auto& [id, uuid] : adds) {
        EXPECT_TRUE(uuidForm(uuid)) << id << " " << uuid;
        if (id == 2)
            EXPECT_EQ(uuid, base.find(2)->second);
        else
            EXPECT_EQ(distinct.count(uuid), 0u) << id;
    }
    EXPECT_EQ(adds.lower_bound(90)->second, std::next(adds.lower_bound(90))->second);
    EXPECT_NE(adds.find(90)->second, adds.find(30)->second);

    // A table that is not multiversioned: its own rows only.
    ZE_REGINFO plain = uuidReg(52, "UU_PLAIN", 1);
    ASSERT_EQ(DB_table_populate_uuid_column(conn, &plain, u"GUID"), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(DISTINCT guid) FROM zel.uu_plain WHERE guid LIKE '{%}'"), "2");

    // What is not there.
    EXPECT_EQ(DB_table_populate_uuid_column(conn, &plain, u"NO_SUCH"), -38);
    ZE_REGINFO none = uuidReg(53, "UU_NONE", 1);
    EXPECT_EQ(DB_table_populate_uuid_column(conn, &none, u"GUID"), -37);
    EXPECT_EQ(DB_table_populate_uuid_column(conn, &plain, u"GUID = NULL, OBJECTID"), -322);
    for (const char* t : {"UU_BASE", "A51", "UU_PLAIN"})
        uuidDdl(conn, std::string("DROP TABLE ZEL.") + t);
}
