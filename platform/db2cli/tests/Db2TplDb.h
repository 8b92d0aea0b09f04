#pragma once

// The superuser's side of the test cluster's DB2 databases, shared by the
// test programs of the CLI and of the DB2 layer: a database made afresh from
// the DB2 template, statements run in it, and its drop.

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>

namespace db2tpl {

// The superuser's connection to a database of the cluster at host.
inline PGconn* admin(const std::string& host, const char* db) {
    const char* keys[] = {"host", "dbname", "user", nullptr};
    const char* vals[] = {host.c_str(), db, "postgres", nullptr};
    return PQconnectdbParams(keys, vals, 0);
}

// The superuser's sessions of the program, one per database, opened at
// first use and kept until the database is dropped or the program ends:
// a new backend costs the server more than most statements the tests run.
// Not for use from more than one thread.
inline std::map<std::string, PGconn*>& sessionTable() {
    // Never destroyed; the exit handler registered here runs after those
    // registered later, which drop their databases through the sessions.
    static auto* table = [] {
        auto* t = new std::map<std::string, PGconn*>;
        std::atexit([] {
            for (auto& [key, c] : sessionTable())
                PQfinish(c);
            sessionTable().clear();
        });
        return t;
    }();
    return *table;
}

// The superuser's session in the database at host (quiet: notices are
// dropped); a session the server has closed is opened again.
inline PGconn* session(const std::string& host, const std::string& db) {
    PGconn*& c = sessionTable()[host + '\n' + db];
    if (c != nullptr && PQstatus(c) != CONNECTION_OK) {
        PQfinish(c);
        c = nullptr;
    }
    if (c == nullptr) {
        c = admin(host, db.c_str());
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
    }
    return c;
}

// Closes the session in the database, if there is one.
inline void endSession(const std::string& host, const std::string& db) {
    auto at = sessionTable().find(host + '\n' + db);
    if (at == sessionTable().end())
        return;
    PQfinish(at->second);
    sessionTable().erase(at);
}

// Runs a text as the superuser in the database and hands back its result
// (the caller clears it), with the cluster's message in error when it
// failed. Nothing of the text outlasts it but what it committed: an open
// transaction is rolled back and the session's settings, role, temporary
// tables and locks go, as if each text had a connection of its own.
inline PGresult* run(const std::string& host, const std::string& db, const std::string& sql,
                     std::string* error = nullptr) {
    PGconn* c = session(host, db);
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    if (error != nullptr && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        *error = PQerrorMessage(c);
    if (PQstatus(c) != CONNECTION_OK) {
        endSession(host, db);
        return r;
    }
    if (PQtransactionStatus(c) != PQTRANS_IDLE)
        PQclear(PQexec(c, "ROLLBACK"));
    PQclear(PQexec(c, "DISCARD ALL"));
    return r;
}

// Runs a statement quietly as the superuser in the database: whether it
// succeeded.
inline bool execIn(const std::string& host, const std::string& db, const std::string& sql) {
    PGresult* r = run(host, db, sql);
    const bool done = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    return done;
}

// Runs a statement quietly on the connection, which it then closes: whether
// it succeeded.
inline bool execOn(PGconn* c, const std::string& sql) {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r = PQexec(c, sql.c_str());
    const bool done = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    PQfinish(c);
    return done;
}

// Makes the database afresh from the DB2 template (zel_db2_tpl) through the
// superuser's connection c, with the search path DB2's names resolve in
// (database settings do not come with the template); false with the
// cluster's message in error.
inline bool createFromTemplate(PGconn* c, const std::string& name, std::string* error) {
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PQclear(PQexec(c, ("DROP DATABASE IF EXISTS " + name).c_str()));
    PGresult* r = PQexec(c, ("CREATE DATABASE " + name + " TEMPLATE zel_db2_tpl").c_str());
    const bool created = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!created)
        *error = PQerrorMessage(c);
    PQclear(r);
    if (created)
        PQclear(PQexec(
            c, ("ALTER DATABASE " + name + " SET search_path = \"$user\", sysibm, sysfun, public")
                   .c_str()));
    return created;
}

// Makes the database afresh from the DB2 template through the superuser's
// session of the cluster at host.
inline bool createFromTemplate(const std::string& host, const std::string& name,
                               std::string* error) {
    endSession(host, name);
    return createFromTemplate(session(host, "postgres"), name, error);
}

// Drops the database, closing its sessions. A session whose client has
// just left is still ending for a moment, and the drop would wait a tenth
// of a second for each such moment: here they are waited for in
// milliseconds (two seconds at most) before the drop ends what is left.
inline void dropDatabase(const std::string& host, const std::string& name) {
    endSession(host, name);
    PGconn* c = session(host, "postgres");
    const std::string count =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + name + "'";
    for (int tries = 0; tries < 2000; ++tries) {
        PGresult* r = PQexec(c, count.c_str());
        const bool none = PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1 ||
                          std::string(PQgetvalue(r, 0, 0)) == "0";
        PQclear(r);
        if (none)
            break;
        usleep(1000);
    }
    execIn(host, "postgres", "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

} // namespace db2tpl
