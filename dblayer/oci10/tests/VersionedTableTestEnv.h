#pragma once

// Helpers of the tests of versioned reads: the ZELPRETTYSQL switch, the
// templates' "|" notation for builder lines, text replacement and a state
// record with its encoded lineage, and a superuser connection on the test
// database.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "zelrecdefs.h"
#include "zelshape.h"

namespace vertest {

// ZELPRETTYSQL set for the life of the object (or unset).
struct PrettyEnv {
    std::string saved;
    bool had;
    explicit PrettyEnv(bool on) {
        const char* v = std::getenv("ZELPRETTYSQL");
        had = v != nullptr;
        saved = had ? v : "";
        if (on)
            setenv("ZELPRETTYSQL", "1", 1);
        else
            unsetenv("ZELPRETTYSQL");
    }
    ~PrettyEnv() {
        if (had)
            setenv("ZELPRETTYSQL", saved.c_str(), 1);
        else
            unsetenv("ZELPRETTYSQL");
    }
    PrettyEnv(const PrettyEnv&) = delete;
    PrettyEnv& operator=(const PrettyEnv&) = delete;
};

// A template in the notation of the texts: "|" ends a builder line.
inline std::u16string expandLines(const std::string& tmpl, bool pretty) {
    std::string out;
    for (char ch : tmpl) {
        if (ch == '|') {
            if (pretty)
                out += '\n';
        } else {
            out += ch;
        }
    }
    return dbtest::W(out.c_str());
}

// Every occurrence of from replaced by to, left to right.
inline std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}
inline std::u16string replaceAll(std::u16string s, const std::u16string& from,
                                 const std::u16string& to) {
    for (size_t at = s.find(from); at != std::u16string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// A state record with its encoded lineage (ancestors from the root down).
struct StateRec {
    ZE_STATEINFO info{};
    std::vector<unsigned char> lineage;
    StateRec(int64_t id, int64_t name, const std::vector<int64_t>& ancestors) {
        info.state_id = id;
        info.lineage_name = name;
        info.lineage_length = static_cast<LONG>(ancestors.size());
        std::vector<unsigned char> ids(ancestors.size() * 10 + 1);
        unsigned char* p = ids.data();
        for (int64_t a : ancestors)
            p = ZES_encode_varINT64(a, p);
        const LONG bytes = static_cast<LONG>(p - ids.data());
        lineage.resize(5 + static_cast<size_t>(bytes));
        unsigned char* q = ZES_encode_varLONG(bytes, lineage.data());
        std::copy(ids.data(), p, q);
        info.lineage = lineage.data();
    }
    StateRec(const StateRec&) = delete;
    StateRec& operator=(const StateRec&) = delete;
};

// A superuser connection on the program's test database.
struct PgAdmin {
    PGconn* c = nullptr;
    PgAdmin() {
        c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                     oratest::PgTestDb::get().database.c_str());
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
    }
    ~PgAdmin() { PQfinish(c); }
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;
    bool exec(const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        return ok;
    }
    // The rows of a query, each its fields joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string row;
            for (int k = 0; k < PQnfields(r); ++k)
                row += (k ? "|" : "") +
                       std::string(PQgetisnull(r, i, k) ? "NULL" : PQgetvalue(r, i, k));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }
    // The first row of a query, or "<none>".
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? std::string("<none>") : r[0];
    }
};

} // namespace vertest
