#pragma once

// The edit streams' test environment: a layer connection (on the test
// database or none), a stream on it, the row a test sends, and a plain
// libpq reader that checks what the database holds.

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DbTestEnv.h"
#include "dbinsert.h"
#include "dbstream.h"
#include "sql_string.h"
#include "zelrecords.h"

namespace edittest {

using dbtest::W;

// A connection and one stream on it. pg: the layer on the test database as
// POSTGRES; otherwise a connection record without a session (texts only).
struct EditEnv {
    dbtest::LayerConn conn;
    _DB_StreamRecord* stream = nullptr;
    std::u16string user = u"POSTGRES";

    explicit EditEnv(bool pg = false, int array_size = 100,
                     std::vector<oradrv::FaultPlan> faults = {}) {
        if (pg) {
            int rc = dbtest::connectWith(
                conn,
                [faults]() -> std::unique_ptr<oradrv::OraSession> {
                    auto s = oradrv::makePgSession(oratest::pgOptions());
                    if (faults.empty())
                        return s;
                    return oradrv::makeFaultSession(std::move(s), faults);
                },
                u"postgres", u"");
            EXPECT_EQ(rc, 0);
            std::u16string u = W("POSTGRES");
            std::copy(u.begin(), u.end(), conn->session_user);
        }
        DB_STREAM_LABEL label = {};
        std::snprintf(label.text, sizeof label.text, "1_1");
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = array_size;
        EXPECT_EQ(DB_stream_init(&stream, conn.get(), user.data(), label, spec), 0);
    }
    ~EditEnv() {
        if (stream) {
            DB_stream_free(stream);
            std::free(stream);
        }
        db_free_SQLstring_pool(conn.get());
    }
    EditEnv(const EditEnv&) = delete;
    EditEnv& operator=(const EditEnv&) = delete;
};

// Plain reads of the test database, as text ("<null>" for NULL).
struct PgReader {
    PGconn* c = nullptr;
    PgReader() {
        oratest::PgTestDb& db = oratest::PgTestDb::get();
        c = oratest::PgTestDb::admin(db.host, db.database.c_str());
        PQclear(PQexec(c, "SET search_path = postgres, oracle, oracompat, pg_catalog, public"));
    }
    ~PgReader() { PQfinish(c); }
    PgReader(const PgReader&) = delete;
    PgReader& operator=(const PgReader&) = delete;

    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::string> row;
            for (int k = 0; k < PQnfields(r); ++k)
                row.push_back(PQgetisnull(r, i, k) ? std::string("<null>")
                                                   : std::string(PQgetvalue(r, i, k)));
            out.push_back(std::move(row));
        }
        PQclear(r);
        return out;
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
};

// Runs Oracle DDL or DML through a driver session of its own.
inline void oracleSql(const std::vector<std::string>& statements) {
    auto s = dbtest::openPgSession();
    ASSERT_TRUE(s);
    for (const std::string& sql : statements)
        EXPECT_EQ(dbtest::runSql(*s, sql), 0) << sql;
}

// A fresh table: dropped when it exists, then created.
inline void freshTable(const std::string& name, const std::string& create) {
    auto s = dbtest::openPgSession();
    ASSERT_TRUE(s);
    dbtest::runSql(*s, "DROP TABLE " + name);
    EXPECT_EQ(dbtest::runSql(*s, create), 0) << create;
}

inline ZE_COLUMN_DEFW columnDef(const char* name, LONG type, LONG size = 0) {
    ZE_COLUMN_DEFW d = {};
    std::u16string n = W(name);
    std::copy(n.begin(), n.end(), d.column_name);
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = 1;
    return d;
}

// A where clause as the update set-up takes it: UTF-16 in malloc'ed memory.
inline WCHAR* clause(const char* text) {
    std::u16string w = W(text);
    auto* p = static_cast<WCHAR*>(std::malloc((w.size() + 1) * sizeof(WCHAR)));
    std::copy(w.c_str(), w.c_str() + w.size() + 1, p);
    return p;
}

// The names of column definitions, as the set-ups take them.
struct Names {
    std::vector<std::u16string> text;
    std::vector<WCHAR*> ptrs;
    explicit Names(const std::vector<ZE_COLUMN_DEFW>& defs) {
        for (const auto& d : defs)
            text.emplace_back(d.column_name);
        for (auto& t : text)
            ptrs.push_back(t.data());
    }
};

// Text of the Basic Multilingual Plane as the database gives it back (UTF-8).
inline std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Bytes as encode(value, 'hex') gives them.
inline std::string hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    for (unsigned char c : bytes) {
        h.push_back(d[c >> 4]);
        h.push_back(d[c & 15]);
    }
    return h;
}

} // namespace edittest
