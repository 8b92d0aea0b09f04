#pragma once

// An open instance on the program's database (as zel) with one stream of
// the given name, its error log in a folder of its own; everything closed
// and removed at the end (the log is kept when ZELDB2_KEEP_LOG is set).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbinstance_road.h"
#include "dbstream.h"
#include "zelerrlog.h"

namespace db2test {

// PostgreSQL's rows of a query on the program's database, cells joined by
// '|', "<null>" for NULL.
inline std::vector<std::string> pgRowsOf(const std::string& sql) {
    std::vector<std::string> rows;
    std::string error;
    PGresult* r = db2tpl::run(Db2TestDb::get().host, Db2TestDb::get().database, sql, &error);
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << error << sql;
    for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i) {
        std::string row;
        for (int j = 0; j < PQnfields(r); ++j)
            row +=
                std::string(j ? "|" : "") + (PQgetisnull(r, i, j) ? "<null>" : PQgetvalue(r, i, j));
        rows.push_back(row);
    }
    PQclear(r);
    return rows;
}

struct Db2StreamEnv {
    _DB_ConnectionRecord* conn = nullptr;
    _DB_StreamRecord* s = nullptr;
    ZE_ERRLOG log{};
    std::string dir;
    int open_rc = -1;

    explicit Db2StreamEnv(const std::string& name, int32_t attribute_bytes = 0)
        : log_name_(name + ".log") {
        std::string tmpl = "/tmp/zeldb2" + name + ".XXXXXX";
        dir = mkdtemp(&tmpl[0]);
        mkdir((dir + "/etc").c_str(), 0700);
        ZES_errlog_open_io(&log, dir.c_str(), log_name_.c_str(), "w");
        ZES_disable_zelerr_timestamp(&log);
        log.verbose = 1;
        const std::u16string d = w(Db2TestDb::get().database), p = w(Db2TestDb::get().password);
        DB_ServerLink none{};
        open_rc =
            DB_instance_open(nullptr, u"ZEL", d.c_str(), u"zel", p.c_str(), &none, 0, &conn, &log);
        if (open_rc != 0)
            return;
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 100;
        spec.attribute_bytes = attribute_bytes;
        EXPECT_EQ(DB_stream_init(&s, conn, conn->current_user, name.c_str(), &spec), 0);
    }
    ~Db2StreamEnv() {
        if (s != nullptr) {
            DB_stream_close(s, 1, 1);
            DB_stream_free_record(s);
        }
        if (conn != nullptr)
            DB_instance_close(conn);
        ZES_errlog_close(&log);
        if (std::getenv("ZELDB2_KEEP_LOG") == nullptr)
            std::remove((dir + "/etc/" + log_name_).c_str());
        rmdir((dir + "/etc").c_str());
        rmdir(dir.c_str());
    }
    Db2StreamEnv(const Db2StreamEnv&) = delete;
    Db2StreamEnv& operator=(const Db2StreamEnv&) = delete;

  private:
    std::string log_name_;
};

} // namespace db2test
