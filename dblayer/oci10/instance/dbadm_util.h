// Small pieces the instance set-up and administration code shares: statement
// texts formatted with the engine's "%U" conversion, one-shot statements,
// one-value queries, package call blocks with their result convention, the
// storage clauses of the system tables, the 7-byte DBMS date as seconds, and
// messages to the connection's error log. Internal to the layer.
#pragma once

#include <cstdint>
#include <string>

#include "dbsqltext.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
struct DB_SDA_DEF;
struct ZE_REGINFO;

namespace dbadm {

// Statement texts and string literals as both layers make them.
using dbsql::literal;
using dbsql::sqlf;

// A message to the connection's error log.
void logf(_DB_ConnectionRecord* conn, const char* format, ...);
// "DBMS error code: %d\n%U\n%U\n" with the connection's extended error.
void logDbmsError(_DB_ConnectionRecord* conn);

// One statement on a statement area of its own (db_execute_ddlsql): with
// print 0 the Oracle number of a failure, with print 1 the engine code; kind
// 1 commits on success, 2 leaves the transaction open, 3 is DDL.
int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int print, int kind = 3);

// The engine code of a positive Oracle number (a negative code stays), the
// number kept as the DBMS code of the extended error.
int engineCodeOf(_DB_ConnectionRecord* conn, int code);

// Runs a query and reads the first column of its first row as an integer (a
// NULL reads 0). 0; 1403 without a row; else the engine code of the failure
// (the DBMS error recorded).
int queryInt(_DB_ConnectionRecord* conn, const std::u16string& sql, int32_t* value);

// Describes the select list of a query without running it: 0, -37 (no
// table), -38 (no column) or another engine code.
int describeQuery(_DB_ConnectionRecord* conn, const std::u16string& sql);

// A package call block "... :sql_code := ...; :error_string := SQLERRM ..."
// with its other binds already made by bind (may be null): prepares,
// binds :sql_code and :error_string (1024 bytes, UTF-16), executes once.
// 0 with sql_code and the message set; the prepare's failure; -51 with the
// DBMS error recorded for a bind or execute failure.
struct BlockResult {
    int32_t sql_code = 0;
    std::u16string message;
};
typedef int (*BlockBinder)(DB_SDA_DEF* sda, void* ctx);
int callBlock(_DB_ConnectionRecord* conn, const std::u16string& sql, int extra_binds,
              BlockBinder bind, void* ctx, BlockResult& result);
// The extended error of a failed package call: engine code sql_code + 20000
// for low < sql_code < -20000 (low -20999) or low <= sql_code (low -20998),
// else -51 with sql_code as the DBMS code; returns the engine code.
int packageError(_DB_ConnectionRecord* conn, const BlockResult& result, bool inclusive_low,
                 const std::u16string& first_message);

// The system-table storage record (about 200 kB): allocated zeroed, or null.
ZES_DBTUNE_SYSCONFIG* newStorage();
void freeStorage(ZES_DBTUNE_SYSCONFIG* storage);
// Clause index of ZES_DBTUNE_SYSTABLE_NAMES.
enum Clause { kBStorage = 0, kBIndexUser = 1, kBIndexRowid = 2 };
// True when the record was read from the storage keywords (level 100+).
bool configuredForm(const ZES_DBTUNE_SYSCONFIG* storage);
// The configured clause when configured and not empty, else the fixed one.
std::u16string clause(const ZES_DBTUNE_SYSCONFIG* storage, Clause which, const char* fixed);
// The configured clause as it is (empty too) when configured, else the fixed
// one.
std::u16string clauseAlways(const ZES_DBTUNE_SYSCONFIG* storage, Clause which, const char* fixed);

// A 7-byte DBMS date as seconds since 1970 through local time; 0 for a date
// of zeroes.
int32_t dateToSeconds(const unsigned char* date);

// True when the instance owner is "ZEL" (without case).
bool ownerIsZel(const _DB_ConnectionRecord* conn);

// The next multiversioned table of a registration scan (restart 1 begins
// it): 0 with *reg filled, else the scan's code (-4 at its end).
int nextMultiversioned(_DB_ConnectionRecord* conn, int restart, ZE_REGINFO* reg);

} // namespace dbadm
