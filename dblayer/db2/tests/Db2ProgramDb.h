#pragma once

// A database of the DB2 template for the whole test program (named within
// the 15 characters that the instance open reads back from the driver),
// with its data source and a ZELHOME of its own, made at first use and
// dropped at exit; and the instance opened on it for one test.

#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dbsproc.h"

namespace db2test {

// Opens the instance as zel on a database of the cluster.
inline int openInstance(const std::string& database, _DB_ConnectionRecord** conn, ZE_ERRLOG* log) {
    const std::u16string d = w(database), p = w(Db2TestDb::get().password);
    DB_ServerLink none{};
    return DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &none, 0, conn, log);
}

struct ProgramDb {
    bool ok = false;
    std::string name, why, zelhome;

    bool exec(const std::string& sql) const {
        return db2tpl::execIn(Db2TestDb::get().host, name, sql);
    }
    // The rows of a query, values joined by '|', rows by ' '.
    std::string rows(const std::string& sql) const {
        return rowsIn(Db2TestDb::get().host, name, sql, " ");
    }

    ~ProgramDb() {
        if (name.empty())
            return;
        db2tpl::dropDatabase(Db2TestDb::get().host, name);
        if (!zelhome.empty())
            rmdir(zelhome.c_str());
    }

  protected:
    // The one database of the program of type Db, dropped at exit.
    template <class Db> static Db& once() {
        static Db* db = [] {
            auto* made = new Db();
            std::atexit([] { delete slot<Db>(); });
            return made;
        }();
        slot<Db>() = db;
        return *db;
    }

    // Makes the database "t_<tag><pid>", its data source and its ZELHOME
    // (a directory from home, a mkdtemp template) and runs the extender's
    // catalogue text on it; false with why set.
    bool make(const std::string& tag, const char* home, const std::string& catalogue) {
        Db2TestDb& db = Db2TestDb::get();
        if (!db.ok) {
            why = db.why;
            return false;
        }
        const std::string wanted = "t_" + tag + std::to_string(static_cast<long>(getpid()));
        std::string error;
        if (!db2tpl::createFromTemplate(db.host, wanted, &error)) {
            why = "creating " + wanted + " failed: " + error;
            return false;
        }
        name = wanted;
        addDataSource(db, name);
        // The routine packages bind from the lib directory under ZELHOME.
        std::string tmpl = home;
        zelhome = mkdtemp(&tmpl[0]);
        setenv("ZELHOME", zelhome.c_str(), 1);
        if (!exec(catalogue)) {
            why = "no extender catalogue in " + name;
            return false;
        }
        return true;
    }

    // Opens the instance, runs the creation steps (a return code each, the
    // first failure ending them), commits and creates the stored procedures;
    // ok, or why set.
    template <class Steps> void create(Steps steps) {
        ZE_ERRLOG log{};
        _DB_ConnectionRecord* conn = nullptr;
        int rc = openInstance(name, &conn, &log);
        if (rc != 0) {
            why = "no instance open on " + name + ": " + std::to_string(rc);
            return;
        }
        rc = steps(conn);
        if (rc == 0)
            rc = db_commit_ddlsql(conn);
        if (rc == 0)
            rc = DB_instance_stored_procedures_create(conn, nullptr);
        if (rc == 0)
            rc = db_commit_ddlsql(conn);
        const std::string text = narrow(conn->xerr.err_msg1);
        DB_instance_close(conn);
        if (rc != 0) {
            why = "the system tables of " + name + " failed: " + std::to_string(rc) + " " + text;
            return;
        }
        ok = true;
    }

  private:
    template <class Db> static Db*& slot() {
        static Db* p = nullptr;
        return p;
    }
};

// The instance opened on a program database for one test after the
// clearing texts (each run on its own); closed when the test ends however it ends.
struct ProgramOpen {
    _DB_ConnectionRecord* conn = nullptr;
    ZE_ERRLOG log{};
    int rc = -1;
    ProgramOpen(const ProgramDb& db, std::initializer_list<const char*> clear) {
        for (const char* sql : clear)
            db.exec(sql);
        rc = openInstance(db.name, &conn, &log);
    }
    ~ProgramOpen() {
        if (conn != nullptr)
            DB_instance_close(conn);
    }
    // The extended error, for failure messages.
    std::string text() const {
        return conn == nullptr
                   ? std::string("<no connection>")
                   : std::to_string(conn->xerr.zel_error) + "/" +
                         std::to_string(conn->xerr.ext_error) + " " + narrow(conn->xerr.err_msg1) +
                         " " + narrow(conn->xerr.err_msg2);
    }
};

} // namespace db2test
