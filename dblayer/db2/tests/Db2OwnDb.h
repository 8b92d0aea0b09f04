#pragma once

// A database of the DB2 template for one test, with a data source of its
// name and a ZELHOME of its own, dropped with the object; connections as
// zel to it.

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Db2TestEnv.h"
#include "dbdbtune.h"
#include "zelwstr.h"

namespace db2test {

// A database of the DB2 template for one test, with a data source of its
// name; dropped with the object.
struct OwnDb {
    bool ok = false;
    std::string name, why, zelhome;

    OwnDb() {
        static int made = 0;
        Db2TestDb& db = Db2TestDb::get();
        if (!db.ok) {
            why = db.why;
            return;
        }
        name = db.database + "_p" + std::to_string(++made);
        std::string error;
        if (!db2tpl::createFromTemplate(db.host, name, &error)) {
            why = "creating the database failed: " + error;
            return;
        }
        addDataSource(db, name);
        // The packages bind from the lib directory under ZELHOME.
        char tmpl[] = "/tmp/zeldb2home.XXXXXX";
        zelhome = mkdtemp(tmpl);
        setenv("ZELHOME", zelhome.c_str(), 1);
        ok = true;
    }
    ~OwnDb() {
        if (!ok)
            return;
        db2tpl::dropDatabase(Db2TestDb::get().host, name);
        removeDataSource(Db2TestDb::get(), name);
        rmdir(zelhome.c_str());
        unsetenv("ZELHOME");
    }

    bool exec(const std::string& sql) const {
        return db2tpl::execIn(Db2TestDb::get().host, name, sql);
    }
    // The rows of a query, values joined by '|', rows by ' '.
    std::string rows(const std::string& sql) const {
        return rowsIn(Db2TestDb::get().host, name, sql, " ");
    }
};

// A connection as zel to the test's database.
struct OwnConn : Db2Conn {
    // user: zel, or another user of the cluster (its password from
    // ORA_TEST_<USER>_PASSWORD).
    explicit OwnConn(const OwnDb& db, const std::string& user = "zel") {
        const std::u16string n = w(db.name);
        std::memcpy(rec->database_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
        std::memcpy(rec->current_database, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
        ZES_wstrcpy(rec->instance_schema, u"ZEL");
        std::string upper = user, password;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (const char* pw = std::getenv(("ORA_TEST_" + upper + "_PASSWORD").c_str()))
            password = pw;
        DB_CliErrorRecord e = connect(user, user == "zel" ? nullptr : &password, db.name);
        EXPECT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
    }
    // What an instance close would release: the storage keywords read.
    ~OwnConn() { db_dbtune_free(rec); }
};

} // namespace db2test
