// Small pieces that the system-table set-up shares: statement texts formatted
// with the engine's "%U" conversions, the storage clause of a system table,
// one-shot DDL, one-row queries and column describes, and the messages of the
// connection's error log. Internal to the layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbsqltext.h"
#include "zeldbtune.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_InstanceRelease;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

namespace dbsetup {

// Statement texts as both layers make them.
using dbsql::sqlf;
std::u16string widen(const char* text);

// The instance owner, and whether it is the default owner "ZEL".
const WCHAR* owner(const _DB_ConnectionRecord* conn);
bool ownerIsZel(const _DB_ConnectionRecord* conn);

// A message to the connection's error log.
void logf(_DB_ConnectionRecord* conn, const char* format, ...);
// The DBMS line of the extended error: "DBMS error code: %d\n%U\n%U\n".
void logDbmsError(_DB_ConnectionRecord* conn);
// format takes (code, DBMS code, text 1, text 2).
void logWithDbmsError(_DB_ConnectionRecord* conn, const char* format, int code);
// format takes (DBMS code, text 1, text 2, code).
void logDbmsErrorFirst(_DB_ConnectionRecord* conn, const char* format, int code);
int32_t xerrDbmsCode(const _DB_ConnectionRecord* conn);
void clearXerr(_DB_ConnectionRecord* conn);

// Storage clauses of the system-table storage record, by their names.
enum class Clause {
    BStorage,
    BIndexUser,
    BIndexRowid,
    StatesTable,
    StatesIndex,
    StateLineagesTable,
    StateLineagesIndex,
    VersionsTable,
    VersionsIndex,
    MvtablesModifiedTable,
    MvtablesModifiedIndex,
    XmlIndexTagsTable,
    XmlIndexTagsIndex
};
// True when the record came from the storage-keyword table (level 100+).
bool configuredForm(const _DB_SystemStorageConfig* storage);
// The configured text when the record is configured and the text is not
// empty, else null.
const WCHAR* configured(const _DB_SystemStorageConfig* storage, Clause which);
// The configured text, else the built-in one.
std::u16string clause(const _DB_SystemStorageConfig* storage, Clause which, const char* builtin);

// One statement on a statement area of its own (db_execute_ddlsql): with
// print 0 the DBMS code of a failure, with print 1 the engine code.
int ddl(_DB_ConnectionRecord* conn, const std::u16string& sql, int print, int kind = 3);

// Runs a query and fetches its first row into n 64-bit integers (null reads
// 0 and sets the flag when given). 0; 1403 without a row; a failing prepare
// or execute gives its DBMS code as a positive number (the statement area's
// error is recorded as the extended error when record is set).
int queryInt64(_DB_ConnectionRecord* conn, const std::u16string& sql, int n, int64_t* values,
               bool* nulls = nullptr, bool record = true);
struct Bind;
int queryInt64Binds(_DB_ConnectionRecord* conn, const std::u16string& sql, const Bind* binds,
                    int nbinds, int64_t* values, int n, bool* nulls, bool record);
int queryInt64Binds(_DB_ConnectionRecord* conn, const std::u16string& sql, const Bind* binds,
                    int nbinds, int64_t* value);
// Runs a statement (DML) with up to four 32-bit integer and text binds given
// by name; 0 or the positive DBMS code (recorded).
struct Bind {
    const char* name;
    int kind; // 0 int32, 1 int64, 2 UTF-16 text (null when empty), 3 null, 4 the date now
    int64_t number;
    const WCHAR* text;
};
int execBinds(_DB_ConnectionRecord* conn, const std::u16string& sql, const Bind* binds, int n,
              int kind = 2);
// Describes the first select-list column of a query without running it.
// 0 (size and nullable set), else the positive DBMS code (942, 904 ...).
int describeFirst(_DB_ConnectionRecord* conn, const std::u16string& sql, int* size, int* nullable);
// Commits or rolls back the session; 0 or the status.
int commit(_DB_ConnectionRecord* conn);
int rollback(_DB_ConnectionRecord* conn);
// Maps a DBMS code onto the engine's (942 -37, 904 -38, 955 -62 ...).
int engineCode(int dbmsCode);

// "GRANT SELECT ON <table> TO PUBLIC" as DDL; 0 or the DBMS code.
int grantSelectToPublic(_DB_ConnectionRecord* conn, const WCHAR* table);
// "CREATE INDEX %U ON %U(cols) clause"; 0, -63 when it exists, else -51.
int createIndex(_DB_ConnectionRecord* conn, const char* table, const char* columns,
                const char* index, const std::u16string& clause);

// "RENAME %U TO %U"; 0, -62 (name in use), -37, else -51 (printed).
int renameTable(_DB_ConnectionRecord* conn, const std::u16string& from, const std::u16string& to);
// "SELECT <columns> FROM <table>" described: 0, -37, -38 or another code.
int probe(_DB_ConnectionRecord* conn, const char* columns, const std::u16string& table);
// Every row of a two-column integer query, 100 rows a fetch; 0 or a code.
int queryPairs(_DB_ConnectionRecord* conn, const std::u16string& sql, std::vector<int64_t>& first,
               std::vector<int64_t>& second);
// One array insert of rows pairs; 0, or -51 with the DBMS code in dbms (the
// prepare's code with dbms 0).
int insertPairs(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* firstName,
                const char* secondName, const int64_t* first, const int64_t* second, size_t rows,
                bool commitNow, int* dbms);
// A package call block with :sql_code and :error_string (and one more
// integer out bind when extraOut is given), mapped by the package rule:
// -20998..-20001 give code + 20000, other codes -51 with the DBMS code;
// failure is the first text of the extended error.
int callBlock(_DB_ConnectionRecord* conn, const std::u16string& block,
              const std::u16string& failure, const char* extraOut);
// A block that hands one unsigned 32-bit value back through the named
// placeholder: 0, or -51 with the DBMS code in dbms (recorded).
int fetchUnsigned(_DB_ConnectionRecord* conn, const std::u16string& block, const char* name,
                  uint32_t* value, int* dbms);
// The same for a 16-bit value.
int fetchUnsigned16(_DB_ConnectionRecord* conn, const std::u16string& block, const char* name,
                    uint16_t* value, int* dbms);
// The VERSION row with or without ZELSVR_REL_LOW; 0, 1403, or the DBMS code.
int queryRelease(_DB_ConnectionRecord* conn, DB_InstanceRelease* release, bool withLowest);
// The Z and M extents of the layers after the columns were added.
int upgradeLayerExtents(_DB_ConnectionRecord* conn);

} // namespace dbsetup
