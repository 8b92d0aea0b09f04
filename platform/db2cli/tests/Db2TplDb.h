#pragma once

// The superuser's side of the test cluster's DB2 databases, shared by the
// test programs of the CLI and of the DB2 layer: a database made afresh from
// the DB2 template, statements run in it, and its drop.

#include <libpq-fe.h>

#include <string>

namespace db2tpl {

// The superuser's connection to a database of the cluster at host.
inline PGconn* admin(const std::string& host, const char* db) {
    const char* keys[] = {"host", "dbname", "user", nullptr};
    const char* vals[] = {host.c_str(), db, "postgres", nullptr};
    return PQconnectdbParams(keys, vals, 0);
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

// Drops the database, closing its sessions.
inline void dropDatabase(const std::string& host, const std::string& name) {
    PGconn* a = admin(host, "postgres");
    PQclear(PQexec(a, ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str()));
    PQfinish(a);
}

} // namespace db2tpl
