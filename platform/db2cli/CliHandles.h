#pragma once

// The interface's own handles: each wraps the driver manager's handle with
// the state the DB2 behaviours need (diagnostics as DB2 gives them, the
// statement's translation, the cursor name, the hidden row ids of a cursor
// that positioned updates use). Internal to the library.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Db2Cli.h"
#include "Db2SqlState.h"
#include "Db2ToPg.h"

namespace db2cli::detail {

enum class Kind : uint32_t { Env = 0xdb2c0001u, Dbc = 0xdb2c0002u, Stmt = 0xdb2c0003u };

struct Handle {
    explicit Handle(Kind k) : kind(k) {}
    virtual ~Handle() = default;
    Kind kind;
    std::vector<Db2Diag> diags; // of the last call on the handle
};

struct Stmt;

struct Env : Handle {
    Env() : Handle(Kind::Env) {}
    void* odbc = nullptr;
};

struct Dbc : Handle {
    Dbc() : Handle(Kind::Dbc) {}
    Env* env = nullptr;
    void* odbc = nullptr;
    bool connected = false;
    std::string dsn;
    unsigned nextCursor = 1;
    std::vector<Stmt*> stmts;
    // Described-type overrides of table columns whose type is a DB2 domain,
    // by "schema.table" (lower case) then column (lower case).
    std::map<std::string, std::map<std::string, SQLSMALLINT>> domainColumns;
};

struct Stmt : Handle {
    Stmt() : Handle(Kind::Stmt) {}
    Dbc* dbc = nullptr;
    void* odbc = nullptr;
    std::string cursorName;
    Db2Translation tr;
    bool prepared = false; // by SQLPrepareW (not by SQLExecDirectW)
    bool noOp = false;     // the current text runs nothing
    bool onRow = false;    // a fetch delivered a row set that is still current
    SQLULEN rowArraySize = 1;
    // Hidden row ids of a SELECT ... FOR UPDATE (tr.hiddenRowId), one per
    // row of the row set.
    static constexpr SQLLEN kRowIdSize = 32;
    std::vector<char> rowIds;
    std::vector<SQLLEN> rowIdInd;
    // Catalogue answers for the result columns of the current text, by
    // column: the DB2 domain's SQL type (0 none), its length (0 none: a
    // GRAPHIC(n) or VARGRAPHIC(n) column's n) and the structured type name.
    struct ColumnType {
        SQLSMALLINT domainType = 0;
        SQLULEN length = 0;
        std::string structuredName;
    };
    std::map<SQLUSMALLINT, ColumnType> columnTypes;
    // A spatial column of the current row read as a BLOB, piece by piece:
    // its value and the bytes already handed out (column 0: none).
    SQLUSMALLINT spatialColumn = 0;
    std::string spatialValue;
    size_t spatialOffset = 0;
    // Result columns bound to a numeric buffer type: a character value
    // fetched into one must read as a number (DB2 answers 22005).
    std::set<SQLUSMALLINT> numericBound;
    // The row id bound for WHERE CURRENT OF.
    char currentRowId[kRowIdSize] = {};
    SQLLEN currentRowIdInd = 0;
};

// The handle behind p when it is a live handle of kind k, else null.
Handle* lookup(void* p, Kind k);
void registerHandle(Handle* h);
void unregisterHandle(Handle* h);

// The connection the calling thread used last (administrative calls run
// there), or null.
Dbc* lastConnection();
void setLastConnection(Dbc* dbc);

// UTF-16 <-> UTF-8; len -3 (SQL_NTS) for a terminated text.
std::string toUtf8(const SQLWCHAR* s, SQLINTEGER len);
std::u16string toUtf16(const std::string& s);

// Runs a text on a statement of its own on the connection; false with the
// diagnostics (translated) in diags.
bool runInternal(Dbc* dbc, const std::string& sql, std::vector<Db2Diag>& diags);

} // namespace db2cli::detail
