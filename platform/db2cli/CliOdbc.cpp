// The CLI subset over unixODBC and the PostgreSQL ODBC driver.
//
// Db2Cli.h comes before the driver manager's headers: their macros (SQL_NTS,
// SQL_SUCCESS ...) have the values of the constants declared there, and
// after them this file uses the macros.
#include "CliFaults.h"
#include "CliHandles.h"
#include "Db2Corpus.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "OraToPg.h"
#include "SqlTokens.h"

// A DB2 CLI call made here is carried out by the ODBC driver manager, with the SQL text, types,
// column names and diagnostics changed on the way in and out. Each wrapper finds its object in a
// shared registry of live handles and makes the driver call, and the outcome lands in that
// handle's diagnostic list, which SQLGetDiagRecW reads later. Statement text goes through
// translateFor at prepare or direct execution, and the translation kept in the statement then
// steers execution, fetching and describing. Cursors FOR UPDATE carry a hidden last column of row
// ids, refreshed at each fetch, through which a positioned update or delete on the same connection
// finds its row.
static_assert(sizeof(::SQLWCHAR) == sizeof(db2cli::SQLWCHAR), "UTF-16 units");
// Callers' buffers and indicator pointers go straight to the driver without conversion, so both
// sets of types must have the same width. With a different width the driver would write past the
// caller's variable or leave part of it unset.
static_assert(sizeof(::SQLLEN) == sizeof(db2cli::SQLLEN), "SQLLEN");
static_assert(sizeof(::SQLULEN) == sizeof(db2cli::SQLULEN), "SQLULEN");

namespace db2cli {

namespace detail {

namespace {

// A function-local static is built on first use, so the registry and its lock also work when
// another static object's constructor allocates a handle.
std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

std::unordered_set<Handle*>& registry() {
    static std::unordered_set<Handle*> r;
    return r;
}

// Each thread has its own last connection. The pointer can outlive the Dbc it names, because
// freeing a connection does not reset it here; lastConnection checks it before handing it out.
thread_local Dbc* tLastDbc = nullptr;

} // namespace

// Turns a caller's opaque handle into an object, or null when it is null, already freed or of
// another kind. The address is searched in the registry before anything behind it is read, so a
// stale handle is refused without touching its memory. The cast from void* needs the Handle base
// at the very start of Env, Dbc and Stmt, since their own addresses are what callers are given.
Handle* lookup(void* p, Kind k) {
    if (!p)
        return nullptr;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(static_cast<Handle*>(p));
    if (it == registry().end() || (*it)->kind != k)
        return nullptr;
    return *it;
}

void registerHandle(Handle* h) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().insert(h);
}

void unregisterHandle(Handle* h) {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(h);
}

// The stored pointer is looked up again on each call, so a connection that has since been freed
// comes back as null.
Dbc* lastConnection() {
    Dbc* d = tLastDbc;
    return lookup(d, Kind::Dbc) ? d : nullptr;
}

void setLastConnection(Dbc* dbc) {
    tLastDbc = dbc;
}

// Converts len UTF-16 units, or up to the terminator for SQL_NTS. A null pointer, a zero length or
// any other negative length gives an empty string.
std::string toUtf8(const SQLWCHAR* s, SQLINTEGER len) {
    std::string out;
    if (!s)
        return out;
    size_t n = 0;
    if (len == SQL_NTS)
        while (s[n])
            ++n;
    else if (len > 0)
        n = static_cast<size_t>(len);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = s[i];
        // A high surrogate followed by a low one forms a single code point, and both units are
        // consumed. For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
        // below as F0 9F 98 80.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < n && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c < 0xe000) {
            // A surrogate without its partner has no UTF-8 form; U+FFFD takes its place, so the
            // output stays valid UTF-8.
            c = 0xfffd;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

// Decodes by the shape of the lead byte and the number of bytes left. For example C3 A9 gives (3
// << 6) | 0x29 = 0xE9, one unit.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // These defaults stand when no branch below matches: a stray continuation byte, or a
        // sequence cut off by the end of the text, becomes U+FFFD and advances by one byte. The
        // index therefore moves on in each round and the loop ends.
        uint32_t c = 0xfffd;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 6 && i + 1 < s.size()) {
            c = ((b & 0x1fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3fu);
            n = 2;
        } else if ((b >> 4) == 14 && i + 2 < s.size()) {
            c = ((b & 0x0fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3fu) << 6) |
                (static_cast<unsigned char>(s[i + 2]) & 0x3fu);
            n = 3;
        } else if ((b >> 3) == 30 && i + 3 < s.size()) {
            c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(s[i + 1]) & 0x3fu) << 12) |
                ((static_cast<unsigned char>(s[i + 2]) & 0x3fu) << 6) |
                (static_cast<unsigned char>(s[i + 3]) & 0x3fu);
            n = 4;
        }
        i += n;
        // Code points beyond the 16-bit range need two units: 0x1F600 less 0x10000 is 0xF600,
        // whose upper ten bits give D83D and lower ten DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (c >> 10));
            out += static_cast<char16_t>(0xdc00 + (c & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace detail

namespace {

using namespace detail;

::SQLWCHAR* w(const SQLWCHAR* s) {
    // ODBC declares its input texts as non-const pointers, hence the const_cast. The
    // reinterpret_cast relies on the unit size asserted at the top.
    return reinterpret_cast<::SQLWCHAR*>(const_cast<SQLWCHAR*>(s));
}

// Reads the driver's diagnostics of a handle, as DB2 gives them.
void readDiags(SQLSMALLINT type, void* odbc, const std::string& verb, bool connecting,
               std::vector<Db2Diag>& out) {
    // ODBC numbers diagnostic records from 1 and has no count to ask for first; the loop ends at
    // the first record the driver does not deliver.
    for (SQLSMALLINT rec = 1;; ++rec) {
        ::SQLWCHAR state[6] = {0};
        ::SQLWCHAR msg[1024];
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLRETURN rc = ::SQLGetDiagRecW(type, odbc, rec, state, &native, msg,
                                        static_cast<SQLSMALLINT>(sizeof msg / sizeof msg[0]), &len);
        if (!SQL_SUCCEEDED(rc))
            break;
        std::string s = toUtf8(reinterpret_cast<SQLWCHAR*>(state), 5);
        // The driver reports the full length of the message even when it was cut to the buffer.
        // The length is limited to 1023 units, so the conversion does not read past the array.
        SQLINTEGER shown = std::min<SQLINTEGER>(len, sizeof msg / sizeof msg[0] - 1);
        std::string m = toUtf8(reinterpret_cast<SQLWCHAR*>(msg), shown);
        out.push_back(translateDiag(s, m, verb, connecting));
    }
}

// The result of a driver call on handle h: its diagnostics kept for SQLGetDiagRecW.
SQLRETURN finish(Handle* h, SQLSMALLINT type, void* odbc, SQLRETURN rc,
                 const std::string& verb = "", bool connecting = false) {
    // Other codes, such as SQL_NO_DATA or SQL_INVALID_HANDLE, go through without a diagnostic. The
    // driver's records must be read before the next driver call on the same handle, which discards
    // them, so finish belongs directly after the call it reports.
    if (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO)
        readDiags(type, odbc, verb, connecting, h->diags);
    return rc;
}

// Records an error found by this layer rather than by the driver. It returns SQL_ERROR, so a
// caller can write "return fail(...)"; the record is appended behind those already on the handle.
SQLRETURN fail(Handle* h, const char* state, int32_t native, std::string message) {
    Db2Diag d;
    d.state = state;
    d.native = native;
    d.message = std::move(message);
    h->diags.push_back(std::move(d));
    return SQL_ERROR;
}

// Clearing the diagnostics on lookup gives each CLI call an empty list to start with.
// SQLGetDiagRecW has to use lookup directly, or it would erase the records it is asked for.
Stmt* stmtOf(SQLHSTMT h) {
    Stmt* s = static_cast<Stmt*>(lookup(h, Kind::Stmt));
    if (s)
        s->diags.clear();
    return s;
}

// The connection's counterpart of stmtOf, with the same clearing. It empties the connection's own
// list and leaves those of its statements alone.
Dbc* dbcOf(SQLHDBC h) {
    Dbc* d = static_cast<Dbc*>(lookup(h, Kind::Dbc));
    if (d)
        d->diags.clear();
    return d;
}

// The handle found for a call, or null with the call's answer in rc: an
// unknown handle, or the failure injected into the call.
template <class H> H* entered(H* h, faults::Call call, SQLRETURN& rc) {
    // The handle is checked before the fault injection, so an unknown handle is answered with
    // SQL_INVALID_HANDLE even when a failure is set for the call. rc is written only when null is
    // returned.
    if (!h) {
        rc = SQL_INVALID_HANDLE;
        return nullptr;
    }
    SQLRETURN frc;
    if (injected(call, h, frc)) {
        rc = frc;
        return nullptr;
    }
    return h;
}

Env* envOf(SQLHENV h) {
    Env* e = static_cast<Env*>(lookup(h, Kind::Env));
    if (e)
        e->diags.clear();
    return e;
}

// DB2's SQL types of a parameter, as the driver knows them.
SQLSMALLINT paramType(SQLSMALLINT t) {
    // The character large objects and the graphic types go to the driver as wide character types,
    // and BLOB as long binary. Types without a case keep their code.
    switch (t) {
    case SQL_BLOB:
        return SQL_LONGVARBINARY;
    case SQL_CLOB:
    case SQL_DBCLOB:
    case SQL_LONGVARGRAPHIC:
        return SQL_WLONGVARCHAR;
    case SQL_GRAPHIC:
        return SQL_WCHAR;
    case SQL_VARGRAPHIC:
    case SQL_DATALINK:
        return SQL_WVARCHAR;
    default:
        return t;
    }
}

// A described type as DB2 describes the column.
SQLSMALLINT describedType(SQLSMALLINT t) {
    // Works in the opposite direction from paramType but is not its inverse: several driver types
    // fall together, and a graphic column looks like plain character data here. columnTypeInfo
    // recovers the graphic types from the catalogue.
    switch (t) {
    case SQL_WVARCHAR:
        return SQL_VARCHAR;
    case SQL_WCHAR:
        return SQL_CHAR;
    case SQL_WLONGVARCHAR:
    case SQL_LONGVARCHAR:
        return SQL_CLOB;
    case SQL_LONGVARBINARY:
    case SQL_VARBINARY:
        return SQL_BLOB;
    default:
        return t;
    }
}

// Makes an SQL string literal by doubling each quote: O'Brien becomes 'O''Brien'. The catalogue
// queries are built as text, so names placed in them need this.
std::string sqlQuote(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        if (c == '\'')
            r += '\'';
        r += c;
    }
    return r + "'";
}

// Rows of a catalogue query run on a statement of its own, each column as text.
bool queryRows(Dbc* dbc, const std::string& sql, int columns,
               std::vector<std::vector<std::string>>& rows) {
    ::SQLHSTMT h = nullptr;
    // A separate statement keeps the caller's statement, with its open result and bindings, as it
    // was. Failures in here are reported by the return value alone and add no diagnostic.
    if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_STMT, dbc->odbc, &h)))
        return false;
    std::u16string text = toUtf16(sql);
    bool ok = SQL_SUCCEEDED(::SQLExecDirectW(h, w(text.c_str()), SQL_NTS));
    while (ok) {
        SQLRETURN rc = ::SQLFetch(h);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc)) {
            ok = false;
            break;
        }
        std::vector<std::string> row;
        for (int c = 1; c <= columns; ++c) {
            char buf[512];
            SQLLEN ind = 0;
            rc = ::SQLGetData(h, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buf, sizeof buf, &ind);
            // NULL and an unreadable column both become an empty string, so callers can't tell
            // them apart from an empty value. A value longer than 511 bytes arrives cut to the
            // buffer.
            row.emplace_back(SQL_SUCCEEDED(rc) && ind >= 0 ? buf : "");
        }
        rows.push_back(std::move(row));
    }
    ::SQLFreeHandle(SQL_HANDLE_STMT, h);
    return ok;
}

// Where a result column comes from: its table's schema, table and column,
// in lower case; false for an expression.
bool columnOrigin(Stmt* s, SQLUSMALLINT col, std::string& schema, std::string& table,
                  std::string& column) {
    auto attr = [&](SQLUSMALLINT field, std::string& out) {
        ::SQLWCHAR buf[256];
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(::SQLColAttributeW(s->odbc, col, field, buf, sizeof buf, &len, nullptr)))
            return false;
        // The attribute length is in bytes, not units, which explains the halving below. It is
        // limited to 510, the buffer less its terminator, for names longer than the buffer.
        len = std::min<SQLSMALLINT>(len, sizeof buf - sizeof buf[0]);
        out = toUtf8(reinterpret_cast<SQLWCHAR*>(buf), len / 2);
        return !out.empty();
    };
    // The three attributes are asked for in turn and the first empty one ends the search, so an
    // expression, which has no base table, costs no further driver calls.
    return attr(SQL_DESC_SCHEMA_NAME, schema) && attr(SQL_DESC_BASE_TABLE_NAME, table) &&
           attr(SQL_DESC_BASE_COLUMN_NAME, column);
}

using ColumnTypeInfo = Stmt::ColumnType;

// The catalogue's view of a table column: DB2 domains (with the length of
// GRAPHIC(n) and VARGRAPHIC(n)) and structured types.
ColumnTypeInfo columnTypeInfo(Stmt* s, SQLUSMALLINT col) {
    // The answer is kept per column in the statement, since describing and reading a column both
    // ask for it. translateFor and catalogueQuery must clear the map, because the same column
    // number then belongs to another result.
    auto known = s->columnTypes.find(col);
    if (known != s->columnTypes.end())
        return known->second;
    ColumnTypeInfo info;
    // An empty answer is stored before the lookup. A column without an origin or a catalogue row
    // is then answered from the map next time instead of being looked up again.
    s->columnTypes[col] = info;
    std::string schema, table, column;
    if (!columnOrigin(s, col, schema, table, column))
        return info;
    std::vector<std::vector<std::string>> rows;
    // The first value is the domain's name without a numeric suffix, so graphic_10 gives graphic.
    // The second is the quoted schema and type name, left empty for types of the system schemas.
    // The third is the declared length: PostgreSQL stores a character length with 4 added, so a
    // modifier of 24 means 20.
    queryRows(s->dbc,
              "SELECT CASE WHEN t.typtype = 'd' AND tn.nspname = 'sysibm' THEN "
              "regexp_replace(t.typname, '_[0-9]+$', '') ELSE '' END, "
              "CASE WHEN tn.nspname IN ('pg_catalog', 'sysibm', 'information_schema') THEN '' "
              "ELSE '\"' || upper(tn.nspname) || '\".\"' || upper(t.typname) || '\"' END, "
              "CASE WHEN t.typtype = 'd' AND t.typtypmod > 4 THEN t.typtypmod - 4 ELSE 0 END "
              "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
              "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_type t ON t.oid = a.atttypid "
              "JOIN pg_namespace tn ON tn.oid = t.typnamespace WHERE n.nspname = " +
                  sqlQuote(schema) + " AND c.relname = " + sqlQuote(table) +
                  " AND a.attname = " + sqlQuote(column),
              3, rows);
    if (rows.empty())
        return info;
    const std::string& dom = rows[0][0];
    if (dom == "dbclob")
        info.domainType = SQL_DBCLOB;
    else if (dom == "vargraphic")
        info.domainType = SQL_VARGRAPHIC;
    else if (dom == "graphic")
        info.domainType = SQL_GRAPHIC;
    info.structuredName = rows[0][1];
    // The length is kept for the two graphic types with a declared length. For other columns it
    // stays at its default, and SQLDescribeColW leaves the driver's size in place when it is zero.
    if (info.domainType == SQL_VARGRAPHIC || info.domainType == SQL_GRAPHIC)
        info.length = std::strtoul(rows[0][2].c_str(), nullptr, 10);
    s->columnTypes[col] = info;
    return info;
}

// Whether a structured type ("SCHEMA"."TYPE") is one of the spatial
// extender's; their values travel as BLOBs of at most this size.
constexpr SQLULEN kSpatialBlobSize = 4 * 1024 * 1024;
bool isSpatialType(const std::string& structured) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test:
    // "DB2GSE"."ST_POINT" passes, and a type of the same name in another schema does not.
    return structured.rfind("\"DB2GSE\".\"ST_", 0) == 0;
}

// Copies a UTF-16 text into a caller's buffer of cap units (terminated);
// false when it had to be cut.
bool copyWide(const std::u16string& s, SQLWCHAR* buf, SQLSMALLINT cap) {
    // Without a buffer nothing is written, and only an empty text counts as complete. A caller
    // asking just for the length of a non-empty name therefore gets the truncation warning
    // together with the length.
    if (!buf || cap <= 0)
        return s.empty();
    // One unit is reserved for the terminator: with cap 4, "ABCDE" is stored as "ABC" and a zero,
    // and the result is false. cap counts units, so callers holding a length in bytes must halve
    // it first.
    size_t n = std::min<size_t>(s.size(), static_cast<size_t>(cap - 1));
    std::memcpy(buf, s.data(), n * sizeof(SQLWCHAR));
    buf[n] = 0;
    return n == s.size();
}

// The same rules as copyWide, with cap in bytes. The cut is made at a byte position and may fall
// inside a multi-byte character.
bool copyNarrow(const std::string& s, char* buf, SQLSMALLINT cap) {
    if (!buf || cap <= 0)
        return s.empty();
    size_t n = std::min<size_t>(s.size(), static_cast<size_t>(cap - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    return n == s.size();
}

// Pairs the 01004 warning with SQL_SUCCESS_WITH_INFO, so a caller that sees the code also finds a
// record explaining it.
SQLRETURN truncated(Handle* h) {
    Db2Diag d;
    d.state = "01004";
    d.message = "String data, right truncated";
    h->diags.push_back(std::move(d));
    return SQL_SUCCESS_WITH_INFO;
}

// DB2's name of an SQL type as a described column has it; "" for a type
// DB2 has no name for.
std::string db2TypeName(SQLSMALLINT t) {
    // Expects a type already passed through describedType, or a graphic type from the catalogue;
    // the driver's wide and long character types have no case. An empty result makes colAttribute
    // ask the driver for the name.
    switch (t) {
    case SQL_CHAR:
        return "CHAR";
    case SQL_VARCHAR:
        return "VARCHAR";
    case SQL_CLOB:
        return "CLOB";
    case SQL_BLOB:
        return "BLOB";
    case SQL_DBCLOB:
        return "DBCLOB";
    case SQL_GRAPHIC:
        return "GRAPHIC";
    case SQL_VARGRAPHIC:
        return "VARGRAPHIC";
    case SQL_SMALLINT:
        return "SMALLINT";
    case SQL_INTEGER:
        return "INTEGER";
    case SQL_BIGINT:
        return "BIGINT";
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return "DECIMAL";
    case SQL_REAL:
        return "REAL";
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return "DOUBLE";
    case SQL_TYPE_DATE:
        return "DATE";
    case SQL_TYPE_TIME:
        return "TIME";
    case SQL_TYPE_TIMESTAMP:
        return "TIMESTAMP";
    default:
        return "";
    }
}

// A described column name as DB2 gives it: folded names in upper case, an
// unnamed expression by its position.
std::string db2ColumnName(const std::string& pg, SQLUSMALLINT col) {
    if (pg == "?column?")
        return std::to_string(col);
    return sqlcompat::nameFromPg(pg);
}

// The columns the caller sees (a hidden row id is not among them).
SQLSMALLINT visibleColumns(Stmt* s, SQLSMALLINT odbcColumns) {
    // The translation adds the row id as the last column, so taking one off the count hides it
    // without renumbering the others. A count of zero stays zero.
    return s->tr.hiddenRowId && odbcColumns > 0 ? odbcColumns - 1 : odbcColumns;
}

bool hiddenColumn(Stmt* s, SQLUSMALLINT col) {
    // Statements without a hidden row id leave here, so ordinary queries don't pay for the extra
    // driver call below.
    if (!s->tr.hiddenRowId || s->noOp)
        return false;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(::SQLNumResultCols(s->odbc, &n)))
        return false;
    // The row id is column n itself. With three driver columns, 1 and 2 are the caller's, while 3
    // and anything above it are refused.
    return col >= n;
}

SQLRETURN badColumn(Stmt* s) {
    return fail(s, "07009", -99999, "Invalid descriptor index");
}

// After a failed describe the driver says only that the statement has no
// result; when the connection under it has gone, that is what the caller
// hears, as it would from an execution.
void reportLostConnection(Stmt* s) {
    // If the driver has already reported the lost connection, its own record is kept and the
    // connection is not asked again.
    for (const Db2Diag& d : s->diags)
        if (d.state == "08S01")
            return;
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!SQL_SUCCEEDED(
            ::SQLGetConnectAttr(s->dbc->odbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) ||
        dead != SQL_CD_TRUE)
        return;
    // The misleading records are removed first, so the lost connection is record 1, the one
    // callers normally look at.
    s->diags.clear();
    fail(s, "08S01", -30081, "The connection to the database server was lost");
}

// Translates a statement text for the statement handle; false with the
// diagnostic set.
bool translateFor(Stmt* s, const SQLWCHAR* text, SQLINTEGER len) {
    // The comma operator lets fail store the diagnostic while the function still returns its bool.
    if (!text)
        return fail(s, "HY009", -99999, "Invalid use of null pointer"), false;
    std::string sql = toUtf8(text, len);
    Db2Refusal refusal = Db2Refusal::None;
    std::string error;
    if (!translateDb2(sql, s->tr, refusal, error)) {
        // A refused text may have left the translation partly filled; it is reset so that no later
        // call acts on the remains.
        s->tr = Db2Translation();
        fail(s, kStateNoRule, kNativeNoRule, error);
        return false;
    }
    recordDb2Text(sql);
    s->noOp = s->tr.noOp;
    // What was learned from the previous text no longer holds: the cursor position, the column
    // types and the cached spatial value belong to the old result. Any new per-result state in the
    // statement needs clearing here and in catalogueQuery.
    s->onRow = false;
    s->columnTypes.clear();
    s->spatialColumn = 0;
    return true;
}

// The types a translation's text names.
bool runTypes(Stmt* s) {
    // Each text runs on a statement of its own and the first failure stops the rest, with its
    // diagnostics on s. SQLPrepareW runs these texts and SQLExecute runs them again through
    // runBefore, so they must bear repetition.
    for (const std::string& t : s->tr.types)
        if (!runInternal(s->dbc, t, s->diags))
            return false;
    return true;
}

// The texts a translation runs before the statement itself.
bool runBefore(Stmt* s) {
    if (!runTypes(s))
        return false;
    for (const std::string& b : s->tr.before)
        if (!runInternal(s->dbc, b, s->diags))
            return false;
    return true;
}

// The row id of the row the named cursor of the connection stands on, bound
// as the last parameter of a positioned update or delete.
SQLRETURN bindCurrentRow(Stmt* s) {
    Stmt* cursor = nullptr;
    // The search is limited to statements of the same connection, so a cursor opened on another
    // one is reported as not defined.
    for (Stmt* c : s->dbc->stmts)
        if (c->cursorName == s->tr.currentOf)
            cursor = c;
    if (!cursor)
        return fail(s, "34000", -504, "Cursor " + s->tr.currentOf + " is not defined");
    // Three conditions are checked in order, each with its own error: the cursor exists, it
    // carries row ids, and it stands on a row. The row ids are filled by a fetch, so the last
    // check also covers a cursor that was opened but never fetched.
    if (!cursor->tr.hiddenRowId)
        return fail(s, "42829", -510,
                    "Cursor " + s->tr.currentOf + " is not a cursor of one table FOR UPDATE");
    if (!cursor->onRow || cursor->rowIdInd.empty() || cursor->rowIdInd[0] < 0)
        return fail(s, "24504", -508, "Cursor " + s->tr.currentOf + " is not positioned on a row");
    // The row id is copied into the executing statement because the driver reads a bound buffer
    // later, at execution, when a local variable would be gone. With a row set of several rows,
    // the first one counts as the current row.
    std::memcpy(s->currentRowId, cursor->rowIds.data(), Stmt::kRowIdSize);
    s->currentRowId[Stmt::kRowIdSize - 1] = 0;
    s->currentRowIdInd = SQL_NTS;
    // The translated text has the row id as its last parameter, behind the caller's own. An update
    // with two markers of the caller's thus has three, and the row id is bound as number 3,
    // leaving 1 and 2 as the caller bound them.
    SQLSMALLINT params = 0;
    SQLRETURN rc = ::SQLNumParams(s->odbc, &params);
    if (!SQL_SUCCEEDED(rc) || params < 1)
        return finish(s, SQL_HANDLE_STMT, s->odbc, SQL_ERROR);
    rc = ::SQLBindParameter(s->odbc, static_cast<SQLUSMALLINT>(params), SQL_PARAM_INPUT, SQL_C_CHAR,
                            SQL_VARCHAR, Stmt::kRowIdSize, 0, s->currentRowId, Stmt::kRowIdSize,
                            &s->currentRowIdInd);
    return finish(s, SQL_HANDLE_STMT, s->odbc, rc);
}

// After a CALL has run, its OUT values are in the caller's buffers; the
// driver keeps the call's result open, which would refuse the next
// execution of the statement.
SQLRETURN afterExecute(Stmt* s, SQLRETURN rc) {
    s->onRow = false;
    // SQL_NO_DATA, the answer for an update or delete that matched no row, also leaves here
    // unchanged, and the texts meant to follow the statement are then not run.
    if (!SQL_SUCCEEDED(rc))
        return rc;
    if (s->tr.kind == Db2Kind::Call)
        ::SQLFreeStmt(s->odbc, SQL_CLOSE);
    // These run after the statement has taken effect. A failure among them makes the whole call
    // return SQL_ERROR, but nothing here undoes the statement; that is left to the caller's
    // transaction.
    for (const std::string& a : s->tr.after)
        if (!runInternal(s->dbc, a, s->diags))
            return SQL_ERROR;
    return rc;
}

// 1,048,576 rows. The limit is checked before the row count is multiplied by the row id size, so
// the product stays in range.
constexpr size_t kMaxRowIdRows = 1u << 20;

// Binds the hidden row-id column for the next fetch.
SQLRETURN bindRowIds(Stmt* s) {
    if (!s->tr.hiddenRowId || s->noOp)
        return SQL_SUCCESS;
    SQLSMALLINT n = 0;
    SQLRETURN rc = ::SQLNumResultCols(s->odbc, &n);
    if (!SQL_SUCCEEDED(rc) || n < 1)
        return finish(s, SQL_HANDLE_STMT, s->odbc, SQL_ERROR);
    // A row array size of 0 is treated as one row, so there is room for at least one row id.
    size_t rows = std::max<SQLULEN>(s->rowArraySize, 1);
    // The row set's size comes from the caller: a size no buffer can hold fails.
    if (rows > kMaxRowIdRows)
        return fail(s, "HY001", -99999, "The row set is too large for a cursor FOR UPDATE");
    // assign may move both buffers, so the column has to be bound again after it. The indicators
    // start as NULL: a row the fetch does not fill then reads as having no row id, and
    // bindCurrentRow refuses it.
    s->rowIds.assign(rows * Stmt::kRowIdSize, 0);
    s->rowIdInd.assign(rows, SQL_NULL_DATA);
    rc = ::SQLBindCol(s->odbc, static_cast<SQLUSMALLINT>(n), SQL_C_CHAR, s->rowIds.data(),
                      Stmt::kRowIdSize, s->rowIdInd.data());
    return finish(s, SQL_HANDLE_STMT, s->odbc, rc);
}

void dropStmt(Stmt* s) {
    // The statement leaves its connection's list first, so that neither a cursor search nor a
    // disconnect can reach it after the delete.
    if (s->dbc) {
        auto& v = s->dbc->stmts;
        v.erase(std::remove(v.begin(), v.end(), s), v.end());
    }
    unregisterHandle(s);
    // The driver handle is null once SQLDisconnect has run, because the driver manager freed it
    // then; freeing it again would act on a dead handle.
    if (s->odbc)
        ::SQLFreeHandle(SQL_HANDLE_STMT, s->odbc);
    delete s;
}

} // namespace

namespace detail {

// Runs one helper text on a temporary statement, so the caller's prepared statement and open
// cursor are left alone. Diagnostics go into the caller's list, and the result says whether to
// continue.
bool runInternal(Dbc* dbc, const std::string& sql, std::vector<Db2Diag>& diags) {
    ::SQLHSTMT h = nullptr;
    SQLRETURN rc = ::SQLAllocHandle(SQL_HANDLE_STMT, dbc->odbc, &h);
    if (!SQL_SUCCEEDED(rc)) {
        readDiags(SQL_HANDLE_DBC, dbc->odbc, "", false, diags);
        return false;
    }
    std::u16string text = toUtf16(sql);
    rc = ::SQLExecDirectW(h, w(text.c_str()), SQL_NTS);
    // SQL_NO_DATA counts as success: a helper update or delete that finds no row is no error.
    bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (!ok)
        readDiags(SQL_HANDLE_STMT, h, sql.substr(0, sql.find(' ', sql.find(' ') + 1)), false,
                  diags);
    ::SQLFreeHandle(SQL_HANDLE_STMT, h);
    return ok;
}

} // namespace detail

SQLRETURN SQLAllocHandle(SQLSMALLINT handleType, SQLHANDLE input, SQLHANDLE* output) {
    // With no place to put the handle nothing is allocated. Otherwise the output is cleared first,
    // so that a failed allocation leaves null and not an old value.
    if (!output)
        return SQL_ERROR;
    *output = nullptr;
    switch (handleType) {
    case SQL_HANDLE_ENV: {
        auto* e = new Env;
        if (!SQL_SUCCEEDED(::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e->odbc))) {
            delete e;
            return SQL_ERROR;
        }
        // ODBC 3 behaviour: the driver manager refuses connections before it.
        ::SQLSetEnvAttr(e->odbc, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                        0);
        // Registration comes after the driver has accepted the handle, so lookup can't find a
        // half-built object. The connection and statement cases follow the same order.
        registerHandle(e);
        *output = e;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        Env* e = envOf(input);
        if (!e)
            return SQL_INVALID_HANDLE;
        auto* d = new Dbc;
        SQLRETURN rc = ::SQLAllocHandle(SQL_HANDLE_DBC, e->odbc, &d->odbc);
        if (!SQL_SUCCEEDED(rc)) {
            delete d;
            // The new object is gone, so the reason is recorded on its parent, here the
            // environment. A failed statement allocation is likewise reported on the connection.
            return finish(e, SQL_HANDLE_ENV, e->odbc, SQL_ERROR);
        }
        d->env = e;
        registerHandle(d);
        *output = d;
        return rc;
    }
    case SQL_HANDLE_STMT: {
        SQLRETURN frc;
        Dbc* d = entered(dbcOf(input), faults::Call::AllocStmt, frc);
        if (!d)
            return frc;
        auto* s = new Stmt;
        SQLRETURN rc = ::SQLAllocHandle(SQL_HANDLE_STMT, d->odbc, &s->odbc);
        if (!SQL_SUCCEEDED(rc)) {
            delete s;
            return finish(d, SQL_HANDLE_DBC, d->odbc, SQL_ERROR);
        }
        s->dbc = d;
        // Each statement gets its cursor name at birth from the connection's counter. The program
        // can read it with SQLGetCursorName and use it in WHERE CURRENT OF, which bindCurrentRow
        // resolves by this name.
        s->cursorName = "SQLCUR" + std::to_string(d->nextCursor++);
        d->stmts.push_back(s);
        registerHandle(s);
        *output = s;
        return rc;
    }
    default:
        return SQL_ERROR;
    }
}

SQLRETURN SQLFreeHandle(SQLSMALLINT handleType, SQLHANDLE handle) {
    switch (handleType) {
    case SQL_HANDLE_STMT: {
        Stmt* s = stmtOf(handle);
        if (!s)
            return SQL_INVALID_HANDLE;
        dropStmt(s);
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_DBC: {
        Dbc* d = dbcOf(handle);
        if (!d)
            return SQL_INVALID_HANDLE;
        // The driver goes first: if it refuses, for instance because the connection is still open,
        // the object stays registered and the caller can read why and try again.
        SQLRETURN rc = ::SQLFreeHandle(SQL_HANDLE_DBC, d->odbc);
        if (!SQL_SUCCEEDED(rc))
            return finish(d, SQL_HANDLE_DBC, d->odbc, rc);
        // The driver manager has already freed the statements' own handles, so just the wrapper
        // objects are deleted. Unregistering them makes a later call with one of these handles
        // return SQL_INVALID_HANDLE.
        while (!d->stmts.empty()) {
            Stmt* s = d->stmts.back();
            d->stmts.pop_back();
            s->dbc = nullptr;
            unregisterHandle(s);
            delete s;
        }
        unregisterHandle(d);
        delete d;
        return SQL_SUCCESS;
    }
    case SQL_HANDLE_ENV: {
        Env* e = envOf(handle);
        if (!e)
            return SQL_INVALID_HANDLE;
        SQLRETURN rc = ::SQLFreeHandle(SQL_HANDLE_ENV, e->odbc);
        // As with a connection, a refusal by the driver manager leaves the environment registered,
        // so its diagnostics remain readable.
        if (!SQL_SUCCEEDED(rc))
            return finish(e, SQL_HANDLE_ENV, e->odbc, rc);
        unregisterHandle(e);
        delete e;
        return SQL_SUCCESS;
    }
    default:
        return SQL_INVALID_HANDLE;
    }
}

SQLRETURN SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    Env* e = envOf(env);
    if (!e)
        return SQL_INVALID_HANDLE;
    return finish(e, SQL_HANDLE_ENV, e->odbc, ::SQLSetEnvAttr(e->odbc, attribute, value, length));
}

SQLRETURN SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                             SQLINTEGER length) {
    Dbc* d = dbcOf(dbc);
    if (!d)
        return SQL_INVALID_HANDLE;
    return finish(d, SQL_HANDLE_DBC, d->odbc,
                  ::SQLSetConnectAttrW(d->odbc, attribute, value, length));
}

SQLRETURN SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                            SQLINTEGER length) {
    return SQLSetConnectAttrW(dbc, attribute, value, length);
}

SQLRETURN SQLConnectW(SQLHDBC dbc, const SQLWCHAR* server, SQLSMALLINT serverLength,
                      const SQLWCHAR* user, SQLSMALLINT userLength, const SQLWCHAR* password,
                      SQLSMALLINT passwordLength) {
    SQLRETURN frc;
    Dbc* d = entered(dbcOf(dbc), faults::Call::Connect, frc);
    if (!d)
        return frc;
    SQLRETURN rc = ::SQLConnectW(d->odbc, w(server), serverLength, w(user), userLength, w(password),
                                 passwordLength);
    // The true argument tells the translation of diagnostics that the error arose while
    // connecting. The return value of finish is not needed, since it is rc unchanged.
    finish(d, SQL_HANDLE_DBC, d->odbc, rc, "", true);
    if (SQL_SUCCEEDED(rc)) {
        // These are set only after a successful connect, so a failed attempt leaves the thread's
        // last connection as it was.
        d->connected = true;
        d->dsn = toUtf8(server, serverLength);
        setLastConnection(d);
    }
    return rc;
}

SQLRETURN SQLDisconnect(SQLHDBC dbc) {
    Dbc* d = dbcOf(dbc);
    if (!d)
        return SQL_INVALID_HANDLE;
    SQLRETURN rc = finish(d, SQL_HANDLE_DBC, d->odbc, ::SQLDisconnect(d->odbc));
    if (SQL_SUCCEEDED(rc)) {
        d->connected = false;
        // Only the calling thread's pointer is reset; the variable is thread-local and those of
        // other threads can't be reached from here.
        if (lastConnection() == d)
            setLastConnection(nullptr);
        // The driver manager has freed the connection's statements with it.
        for (Stmt* s : d->stmts)
            s->odbc = nullptr;
    }
    return rc;
}

SQLRETURN SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
    // Ending the transaction of one connection passes through the fault injection; ending those of
    // a whole environment goes straight to the driver manager.
    if (handleType == SQL_HANDLE_DBC) {
        SQLRETURN frc;
        Dbc* d = entered(dbcOf(handle), faults::Call::EndTran, frc);
        if (!d)
            return frc;
        return finish(d, SQL_HANDLE_DBC, d->odbc,
                      ::SQLEndTran(SQL_HANDLE_DBC, d->odbc, completion));
    }
    if (handleType == SQL_HANDLE_ENV) {
        Env* e = envOf(handle);
        if (!e)
            return SQL_INVALID_HANDLE;
        return finish(e, SQL_HANDLE_ENV, e->odbc,
                      ::SQLEndTran(SQL_HANDLE_ENV, e->odbc, completion));
    }
    return SQL_INVALID_HANDLE;
}

SQLRETURN SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT infoType, SQLPOINTER value,
                      SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
    Dbc* d = dbcOf(dbc);
    if (!d)
        return SQL_INVALID_HANDLE;
    if (infoType == SQL_POSITIONED_STATEMENTS) {
        // Positioned updates and deletes run through the cursor's row ids.
        if (value)
            *static_cast<SQLINTEGER*>(value) =
                SQL_PS_POSITIONED_DELETE | SQL_PS_POSITIONED_UPDATE | SQL_PS_SELECT_FOR_UPDATE;
        if (stringLength)
            *stringLength = sizeof(SQLINTEGER);
        return SQL_SUCCESS;
    }
    SQLRETURN rc = finish(d, SQL_HANDLE_DBC, d->odbc,
                          ::SQLGetInfoW(d->odbc, infoType, value, bufferLength, stringLength));
    if (infoType == SQL_DATABASE_NAME && SQL_SUCCEEDED(rc) && value != nullptr) {
        // DB2 reports a database by its upper-case name, whatever case the
        // program connected with.
        SQLWCHAR* name = static_cast<SQLWCHAR*>(value);
        // The buffer length is in bytes, so it is halved to count units. The loop stops at that
        // bound as well as at the terminator, and changes only the letters a to z.
        const size_t units = bufferLength > 0 ? size_t(bufferLength) / sizeof(SQLWCHAR) : 0;
        for (size_t i = 0; i < units && name[i] != 0; ++i)
            if (name[i] >= u'a' && name[i] <= u'z')
                name[i] = static_cast<SQLWCHAR>(name[i] - u'a' + u'A');
    }
    return rc;
}

SQLRETURN SQLGetFunctions(SQLHDBC dbc, SQLUSMALLINT function, SQLUSMALLINT* supported) {
    Dbc* d = dbcOf(dbc);
    if (!d)
        return SQL_INVALID_HANDLE;
    return finish(d, SQL_HANDLE_DBC, d->odbc, ::SQLGetFunctions(d->odbc, function, supported));
}

SQLRETURN SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // SQL_DROP destroys the statement just as SQLFreeHandle does, so the handle must not be used
    // afterwards. The other options keep it.
    if (option == SQL_DROP) {
        dropStmt(s);
        return SQL_SUCCESS;
    }
    // A closed cursor stands on no row; a positioned update naming it is then refused until the
    // next successful fetch.
    if (option == SQL_CLOSE)
        s->onRow = false;
    // With no bound columns left there is nothing for numbersRead to check. The driver also drops
    // the row id binding here, which does no harm because bindRowIds renews it before each fetch.
    if (option == SQL_UNBIND)
        s->numericBound.clear();
    return finish(s, SQL_HANDLE_STMT, s->odbc, ::SQLFreeStmt(s->odbc, option));
}

SQLRETURN SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                          SQLINTEGER length) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // Statements are always prepared at once.
    if (attribute == SQL_ATTR_DEFERRED_PREPARE)
        return SQL_SUCCESS;
    SQLRETURN rc = ::SQLSetStmtAttrW(s->odbc, attribute, value, length);
    // ODBC passes an integer attribute in the pointer argument itself. The size is remembered only
    // once the driver has accepted it, because bindRowIds sizes its buffers to match what the
    // driver will fill.
    if (SQL_SUCCEEDED(rc) && attribute == SQL_ATTR_ROW_ARRAY_SIZE)
        s->rowArraySize = reinterpret_cast<SQLULEN>(value);
    return finish(s, SQL_HANDLE_STMT, s->odbc, rc);
}

SQLRETURN SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    return SQLSetStmtAttrW(stmt, attribute, value, length);
}

SQLRETURN SQLPrepareW(SQLHSTMT stmt, const SQLWCHAR* text, SQLINTEGER textLength) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::Prepare, frc);
    if (!s)
        return frc;
    // Cleared before anything can fail, so after a failed prepare SQLExecute refuses the statement
    // instead of running the previous text.
    s->prepared = false;
    if (!translateFor(s, text, textLength))
        return SQL_ERROR;
    setLastConnection(s->dbc);
    // A text with nothing to run still counts as prepared. The driver's cursor is closed so that a
    // result of the statement's earlier text does not stay open behind it.
    if (s->noOp) {
        ::SQLFreeStmt(s->odbc, SQL_CLOSE);
        s->prepared = true;
        return SQL_SUCCESS;
    }
    // The types must exist before the driver parses a text that names them, and the describe below
    // forces that parse. The other preparatory texts wait until execution.
    if (!runTypes(s))
        return SQL_ERROR;
    std::u16string pg = toUtf16(s->tr.text);
    SQLRETURN rc = ::SQLPrepareW(s->odbc, w(pg.c_str()), SQL_NTS);
    finish(s, SQL_HANDLE_STMT, s->odbc, rc, s->tr.verb);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    // The driver defers the parse to the first describe or execution: a
    // statement that cannot run fails here, as on DB2.
    SQLSMALLINT columns = 0;
    SQLRETURN drc = ::SQLNumResultCols(s->odbc, &columns);
    if (!SQL_SUCCEEDED(drc)) {
        // Warnings from the prepare are dropped so that the describe's error becomes the first
        // record. reportLostConnection then has the last word, since it may replace that error.
        s->diags.clear();
        finish(s, SQL_HANDLE_STMT, s->odbc, SQL_ERROR, s->tr.verb);
        reportLostConnection(s);
        return SQL_ERROR;
    }
    s->prepared = true;
    return rc;
}

SQLRETURN SQLExecute(SQLHSTMT stmt) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::Execute, frc);
    if (!s)
        return frc;
    // A statement that was run with SQLExecDirectW, or whose last prepare failed, ends here too,
    // unless the direct text was a positioned one, which is prepared on the way.
    if (!s->prepared)
        return fail(s, "HY010", -99999, "Function sequence error: the statement is not prepared");
    setLastConnection(s->dbc);
    if (s->noOp)
        return SQL_SUCCESS;
    // The order matters: the preparatory texts run first, then the row id is bound, then the
    // statement runs. The binding is repeated at each execution because the cursor may have moved
    // since the last one.
    if (!runBefore(s))
        return SQL_ERROR;
    if (!s->tr.currentOf.empty()) {
        SQLRETURN brc = bindCurrentRow(s);
        if (!SQL_SUCCEEDED(brc))
            return brc;
    }
    SQLRETURN rc = finish(s, SQL_HANDLE_STMT, s->odbc, ::SQLExecute(s->odbc), s->tr.verb);
    return afterExecute(s, rc);
}

SQLRETURN SQLExecDirectW(SQLHSTMT stmt, const SQLWCHAR* text, SQLINTEGER textLength) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::ExecDirect, frc);
    if (!s)
        return frc;
    // Direct execution replaces whatever was prepared on this handle, so the earlier text can't be
    // run by SQLExecute any more.
    s->prepared = false;
    if (!translateFor(s, text, textLength))
        return SQL_ERROR;
    setLastConnection(s->dbc);
    if (s->noOp) {
        ::SQLFreeStmt(s->odbc, SQL_CLOSE);
        return SQL_SUCCESS;
    }
    if (!s->tr.currentOf.empty()) {
        // The row id is bound as a parameter: prepare, then execute.
        std::u16string pg = toUtf16(s->tr.text);
        SQLRETURN rc = finish(s, SQL_HANDLE_STMT, s->odbc,
                              ::SQLPrepareW(s->odbc, w(pg.c_str()), SQL_NTS), s->tr.verb);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        // SQLExecute tests this flag. It also runs the preparatory texts and binds the row id,
        // which is why neither is done on this path. The call enters as a separate CLI call,
        // clearing the diagnostics and passing the fault injection for execution.
        s->prepared = true;
        return SQLExecute(stmt);
    }
    if (!runBefore(s))
        return SQL_ERROR;
    std::u16string pg = toUtf16(s->tr.text);
    SQLRETURN rc = finish(s, SQL_HANDLE_STMT, s->odbc,
                          ::SQLExecDirectW(s->odbc, w(pg.c_str()), SQL_NTS), s->tr.verb);
    return afterExecute(s, rc);
}

SQLRETURN SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction,
                           SQLSMALLINT valueType, SQLSMALLINT sqlType, SQLULEN columnSize,
                           SQLSMALLINT decimalDigits, SQLPOINTER value, SQLLEN bufferLength,
                           SQLLEN* indicator) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::BindParameter, frc);
    if (!s)
        return frc;
    // Only the SQL type is changed. The value and indicator pointers are the caller's own, read by
    // the driver at execution, so they must stay valid until then.
    return finish(s, SQL_HANDLE_STMT, s->odbc,
                  ::SQLBindParameter(s->odbc, number, direction, valueType, paramType(sqlType),
                                     columnSize, decimalDigits, value, bufferLength, indicator));
}

namespace {

// The native code of an error the CLI finds itself.
constexpr int32_t kNativeCliError = -99999;

// Selects the C types whose bindings SQLBindCol remembers for the check in numbersRead.
bool numericBuffer(SQLSMALLINT valueType) {
    switch (valueType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
        return true;
    default:
        return false;
    }
}

// DB2 converts a character value into a numeric buffer only when the text
// is a number; the driver below reads any text as one (0 for "abc"). The
// character values of the numeric-bound columns of a fetched single row
// are read again as text and checked: false when one is no number.
bool numbersRead(Stmt* s) {
    // SQLGetData reads the current single row, so with a larger row array the check is left out
    // and the driver's values stand as they are.
    if (s->numericBound.empty() || s->rowArraySize > 1)
        return true;
    for (SQLUSMALLINT column : s->numericBound) {
        SQLLEN type = 0;
        // The check can only reject a value it has actually read. If the type or the text can't be
        // obtained, or the value is NULL, the column is passed over.
        if (!SQL_SUCCEEDED(::SQLColAttributeW(s->odbc, column, SQL_DESC_CONCISE_TYPE, nullptr, 0,
                                              nullptr, &type)))
            continue;
        if (type != SQL_CHAR && type != SQL_VARCHAR && type != SQL_LONGVARCHAR &&
            type != SQL_WCHAR && type != SQL_WVARCHAR && type != SQL_WLONGVARCHAR)
            continue;
        char text[128];
        SQLLEN ind = 0;
        if (!SQL_SUCCEEDED(::SQLGetData(s->odbc, column, SQL_C_CHAR, text, sizeof text, &ind)) ||
            ind == SQL_NULL_DATA)
            continue;
        // strtod leaves end behind the last character it used, and trailing blanks are then
        // skipped: "12 " reaches the terminator and passes, while "12abc" stops at the a and
        // fails.
        char* end = nullptr;
        std::strtod(text, &end);
        while (end != nullptr && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        // Leading blanks are skipped separately to recognise a text with no number in it. For "
        // abc" or an all-blank text strtod uses nothing, end moves over the blanks to the same
        // place as start, and the equality rejects it. An empty text fails the same way.
        const char* start = text;
        while (std::isspace(static_cast<unsigned char>(*start)))
            ++start;
        if (end == start || (end != nullptr && *end != 0))
            return false;
    }
    return true;
}

} // namespace

SQLRETURN SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT valueType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* indicator) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::BindCol, frc);
    if (!s)
        return frc;
    // The hidden row id is bound by this layer in bindRowIds; a caller's binding of that column
    // would be replaced at the next fetch, so the column is answered as nonexistent.
    if (hiddenColumn(s, column))
        return badColumn(s);
    SQLRETURN rc = finish(s, SQL_HANDLE_STMT, s->odbc,
                          ::SQLBindCol(s->odbc, column, valueType, value, bufferLength, indicator));
    if (SQL_SUCCEEDED(rc)) {
        // A null value pointer unbinds the column, and a rebinding to a text buffer makes it
        // irrelevant to the number check; both take it out of the set.
        if (value != nullptr && numericBuffer(valueType))
            s->numericBound.insert(column);
        else
            s->numericBound.erase(column);
    }
    return rc;
}

SQLRETURN SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* columns) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // No driver statement was prepared for a no-op text, so the driver can't be asked; zero
    // columns tells the caller that there is no result.
    if (s->noOp) {
        if (columns)
            *columns = 0;
        return SQL_SUCCESS;
    }
    SQLSMALLINT n = 0;
    SQLRETURN rc = finish(s, SQL_HANDLE_STMT, s->odbc, ::SQLNumResultCols(s->odbc, &n), s->tr.verb);
    if (SQL_SUCCEEDED(rc) && columns)
        *columns = visibleColumns(s, n);
    return rc;
}

SQLRETURN SQLRowCount(SQLHSTMT stmt, SQLLEN* rows) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // Nothing ran, so the count is zero, and the driver's count from an earlier statement on this
    // handle is not shown.
    if (s->noOp) {
        if (rows)
            *rows = 0;
        return SQL_SUCCESS;
    }
    return finish(s, SQL_HANDLE_STMT, s->odbc, ::SQLRowCount(s->odbc, rows));
}

SQLRETURN SQLFetch(SQLHSTMT stmt) {
    return SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0);
}

SQLRETURN SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::Fetch, frc);
    if (!s)
        return frc;
    // The position and the cached spatial value are given up before the fetch is tried. If it
    // fails or finds no more rows, a positioned update is refused and no value of the previous row
    // is handed out.
    s->onRow = false;
    s->spatialColumn = 0;
    if (s->noOp)
        return fail(s, "24000", -501, "Invalid cursor state: the statement has no result");
    // Must come before the driver's fetch, which fills the row ids into the buffers bound here. It
    // is repeated for each fetch because the caller may have changed the row array size in
    // between.
    SQLRETURN brc = bindRowIds(s);
    if (!SQL_SUCCEEDED(brc))
        return brc;
    SQLRETURN rc =
        finish(s, SQL_HANDLE_STMT, s->odbc, ::SQLFetchScroll(s->odbc, orientation, offset));
    s->onRow = SQL_SUCCEEDED(rc);
    if (s->onRow && !numbersRead(s)) {
        // The driver has already moved to the row and filled the buffers. The fetch is reported as
        // failed all the same, and the cursor counts as not positioned.
        s->onRow = false;
        return fail(s, "22005", kNativeCliError,
                    "Error in assignment: a character value is no number");
    }
    return rc;
}

namespace {

// A spatial column read as the BLOB it is described as: the value as the
// database gives it, in pieces of the caller's buffer; SQL_NO_DATA after
// the last piece, as for any long value.
SQLRETURN spatialData(Stmt* s, SQLUSMALLINT column, SQLPOINTER value, SQLLEN bufferLength,
                      SQLLEN* indicator) {
    // The first read of a column collects the whole value; later calls for the same column
    // continue from the stored offset. Column numbers start at 1, so 0 can mark an empty cache,
    // and it stays there if the collecting fails halfway.
    if (s->spatialColumn != column) {
        s->spatialColumn = 0;
        s->spatialValue.clear();
        s->spatialOffset = 0;
        for (;;) {
            char piece[4096];
            SQLLEN ind = 0;
            SQLRETURN rc =
                finish(s, SQL_HANDLE_STMT, s->odbc,
                       ::SQLGetData(s->odbc, column, SQL_C_CHAR, piece, sizeof piece, &ind));
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                return rc;
            if (ind == SQL_NULL_DATA) {
                if (indicator)
                    *indicator = SQL_NULL_DATA;
                return SQL_SUCCESS;
            }
            // The length is what remained before this piece, while the piece holds at most 4095
            // bytes and a terminator. A value of 10000 bytes comes as 4095, 4095 and 1810; the
            // last returns SQL_SUCCESS and ends the loop.
            const size_t got = ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof piece)
                                   ? sizeof piece - 1
                                   : static_cast<size_t>(ind);
            s->spatialValue.append(piece, got);
            if (rc == SQL_SUCCESS)
                break;
        }
        // Collecting a long value leaves a truncation warning for each full piece. They concern
        // the internal buffer and not the caller's, so they are removed.
        s->diags.clear();
        s->spatialColumn = column;
    } else if (s->spatialOffset >= s->spatialValue.size()) {
        return SQL_NO_DATA;
    }
    const size_t left = s->spatialValue.size() - s->spatialOffset;
    const size_t room = bufferLength > 0 ? static_cast<size_t>(bufferLength) : 0;
    const size_t n = std::min(left, room);
    if (value && n > 0)
        std::memcpy(value, s->spatialValue.data() + s->spatialOffset, n);
    s->spatialOffset += n;
    // The indicator gives the bytes left before this piece. For 10000 bytes and a buffer of 4000,
    // successive calls report 10000, 6000 and 2000, the first two with the truncation warning, and
    // a fourth returns SQL_NO_DATA. No terminator is written, as the data is binary.
    if (indicator)
        *indicator = static_cast<SQLLEN>(left);
    return n < left ? truncated(s) : SQL_SUCCESS;
}

} // namespace

SQLRETURN SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT valueType, SQLPOINTER value,
                     SQLLEN bufferLength, SQLLEN* indicator) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::GetData, frc);
    if (!s)
        return frc;
    if (hiddenColumn(s, column))
        return badColumn(s);
    // The type is looked up only for binary reads, so other reads cost no catalogue query. A
    // spatial column read as text goes to the driver like any other.
    if (valueType == SQL_C_BINARY && isSpatialType(columnTypeInfo(s, column).structuredName))
        return spatialData(s, column, value, bufferLength, indicator);
    return finish(s, SQL_HANDLE_STMT, s->odbc,
                  ::SQLGetData(s->odbc, column, valueType, value, bufferLength, indicator));
}

SQLRETURN SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name,
                          SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* dataType,
                          SQLULEN* columnSize, SQLSMALLINT* decimalDigits, SQLSMALLINT* nullable) {
    SQLRETURN frc;
    Stmt* s = entered(stmtOf(stmt), faults::Call::DescribeCol, frc);
    if (!s)
        return frc;
    if (s->noOp || hiddenColumn(s, column))
        return badColumn(s);
    ::SQLWCHAR pgName[256];
    SQLSMALLINT pgLen = 0, type = 0;
    SQLRETURN rc = ::SQLDescribeColW(s->odbc, column, pgName, 256, &pgLen, &type, columnSize,
                                     decimalDigits, nullable);
    finish(s, SQL_HANDLE_STMT, s->odbc, rc, s->tr.verb);
    if (!SQL_SUCCEEDED(rc))
        return rc;
    // A warning from the driver may concern its own 256-unit name buffer. Whether the caller is
    // warned depends solely on the copy into the caller's buffer at the end.
    s->diags.clear();
    std::string n = toUtf8(reinterpret_cast<SQLWCHAR*>(pgName), std::min<SQLSMALLINT>(pgLen, 255));
    std::u16string db2 = toUtf16(db2ColumnName(n, column));
    SQLSMALLINT t = describedType(type);
    // The graphic domains and the structured types reach this point as character types, so numbers
    // and dates are spared the catalogue query.
    if (t == SQL_VARCHAR || t == SQL_CHAR || t == SQL_CLOB) {
        ColumnTypeInfo info = columnTypeInfo(s, column);
        if (info.domainType)
            t = info.domainType;
        if (info.length && columnSize)
            *columnSize = info.length;
        // A column of the spatial extender's structured types comes to
        // the client through its transform group, as a BLOB.
        if (isSpatialType(info.structuredName)) {
            t = SQL_BLOB;
            if (columnSize)
                *columnSize = kSpatialBlobSize;
        }
    }
    if (dataType)
        *dataType = t;
    // DB2 gives the precision of REAL in bits, as the layer's type map
    // expects; the driver gives decimal digits.
    if (t == SQL_REAL && columnSize)
        *columnSize = 24;
    // The full length is reported even when the name is cut, so the caller can come back with a
    // large enough buffer.
    if (nameLength)
        *nameLength = static_cast<SQLSMALLINT>(db2.size());
    return copyWide(db2, name, bufferLength) ? SQL_SUCCESS : truncated(s);
}

namespace {

// Serves both the wide and the narrow entry point; wide decides the form of the returned text.
// Names and types are answered here in DB2's terms, and the remaining fields go to the driver.
SQLRETURN colAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                       SQLPOINTER characterAttribute, SQLSMALLINT bufferLength,
                       SQLSMALLINT* stringLength, SQLLEN* numericAttribute, bool wide) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (s->noOp || hiddenColumn(s, column))
        return badColumn(s);
    // Lengths are in bytes in both forms, as ODBC defines them for this call: "ID" reports 4 when
    // wide and 2 when narrow. The wide buffer length is halved because copyWide counts units.
    auto answer = [&](const std::string& text) {
        bool whole;
        if (wide) {
            std::u16string u = toUtf16(text);
            whole = copyWide(u, static_cast<SQLWCHAR*>(characterAttribute),
                             static_cast<SQLSMALLINT>(bufferLength / 2));
            if (stringLength)
                *stringLength = static_cast<SQLSMALLINT>(u.size() * 2);
        } else {
            whole = copyNarrow(text, static_cast<char*>(characterAttribute), bufferLength);
            if (stringLength)
                *stringLength = static_cast<SQLSMALLINT>(text.size());
        }
        return whole ? SQL_SUCCESS : truncated(s);
    };
    if (field == SQL_DESC_STRUCTURED_TYPE_NAME)
        return answer(columnTypeInfo(s, column).structuredName);
    if (field == SQL_DESC_TYPE_NAME) {
        SQLLEN type = 0;
        SQLRETURN rc =
            ::SQLColAttributeW(s->odbc, column, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
        finish(s, SQL_HANDLE_STMT, s->odbc, rc);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        // The name is settled in steps: the driver's type in DB2's terms, then a graphic domain
        // from the catalogue, then a structured type's own name, and the driver's name in upper
        // case if all of these give nothing.
        SQLSMALLINT t = describedType(static_cast<SQLSMALLINT>(type));
        ColumnTypeInfo info = columnTypeInfo(s, column);
        if (info.domainType)
            t = info.domainType;
        std::string name = db2TypeName(t);
        // A structured type by its own name: "SCHEMA"."TYPE" -> TYPE.
        const std::string& st = info.structuredName;
        if (st.size() > 2) {
            size_t dot = st.rfind("\".\"");
            // In "DB2GSE"."ST_POINT", 19 characters long, the separator is found at 7. The name
            // starts at 10 and is 19 - 7 - 4 = 8 long, which leaves off the closing quote:
            // ST_POINT.
            name = dot == std::string::npos ? st : st.substr(dot + 3, st.size() - dot - 4);
        }
        if (name.empty()) {
            ::SQLWCHAR buf[128];
            SQLSMALLINT len = 0;
            rc = ::SQLColAttributeW(s->odbc, column, SQL_DESC_TYPE_NAME, buf, sizeof buf, &len,
                                    nullptr);
            finish(s, SQL_HANDLE_STMT, s->odbc, rc);
            if (!SQL_SUCCEEDED(rc))
                return rc;
            len = std::min<SQLSMALLINT>(len, sizeof buf - sizeof buf[0]);
            name = sqlcompat::upperText(toUtf8(reinterpret_cast<SQLWCHAR*>(buf), len / 2));
        }
        return answer(name);
    }
    if (field == SQL_DESC_NAME || field == SQL_DESC_LABEL || field == SQL_COLUMN_NAME) {
        ::SQLWCHAR buf[256];
        SQLSMALLINT len = 0;
        SQLRETURN rc = ::SQLColAttributeW(s->odbc, column, field, buf, sizeof buf, &len, nullptr);
        finish(s, SQL_HANDLE_STMT, s->odbc, rc);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        s->diags.clear();
        len = std::min<SQLSMALLINT>(len, sizeof buf - sizeof buf[0]);
        return answer(db2ColumnName(toUtf8(reinterpret_cast<SQLWCHAR*>(buf), len / 2), column));
    }
    SQLRETURN rc;
    if (wide)
        rc = ::SQLColAttributeW(s->odbc, column, field, characterAttribute, bufferLength,
                                stringLength, numericAttribute);
    else
        rc = ::SQLColAttribute(s->odbc, column, field, characterAttribute, bufferLength,
                               stringLength, numericAttribute);
    finish(s, SQL_HANDLE_STMT, s->odbc, rc);
    // The driver has written its own type code into the caller's variable, and it is replaced
    // here. The graphic domains are resolved as in SQLDescribeColW, so both calls give the same
    // code for them.
    if (SQL_SUCCEEDED(rc) && numericAttribute &&
        (field == SQL_DESC_CONCISE_TYPE || field == SQL_DESC_TYPE || field == SQL_COLUMN_TYPE)) {
        SQLSMALLINT t = describedType(static_cast<SQLSMALLINT>(*numericAttribute));
        if (t == SQL_VARCHAR || t == SQL_CHAR || t == SQL_CLOB) {
            ColumnTypeInfo info = columnTypeInfo(s, column);
            if (info.domainType)
                t = info.domainType;
        }
        *numericAttribute = t;
    }
    return rc;
}

// A name given to a catalogue function, as the catalogue keeps it: folded
// names (no lower-case letter) in lower case; empty or null for any.
std::string catalogueName(const SQLWCHAR* s, SQLSMALLINT len) {
    // The percent sign is the LIKE pattern that matches any name, so an omitted argument does not
    // restrict the search.
    if (!s)
        return "%";
    std::string n = toUtf8(s, len);
    if (n.empty())
        return "%";
    bool lower = false;
    for (char c : n)
        lower = lower || std::islower(static_cast<unsigned char>(c));
    // EMPLOYEE is looked up as employee, the way PostgreSQL stores an unquoted name, while a name
    // with a lower-case letter, such as MyTable, must have been quoted and is kept as written.
    return lower ? n : sqlcompat::lowerText(n);
}

// A catalogue function answered by a query of the template's catalogue
// functions, on the statement itself.
SQLRETURN catalogueQuery(Stmt* s, const std::string& sql) {
    // The handle may have held another statement. Resetting the translation drops its hidden row
    // id and no-op state, which would otherwise hide the last catalogue column or refuse the
    // fetch.
    s->tr = Db2Translation();
    s->columnTypes.clear();
    s->spatialColumn = 0;
    s->tr.kind = Db2Kind::Select;
    s->noOp = false;
    // The direct execution below replaces the driver's prepared statement, so the old text must
    // not be executed again without a new prepare. The open cursor is closed next for the same
    // handle to be usable.
    s->prepared = false;
    s->onRow = false;
    ::SQLFreeStmt(s->odbc, SQL_CLOSE);
    std::u16string text = toUtf16(sql);
    return finish(s, SQL_HANDLE_STMT, s->odbc, ::SQLExecDirectW(s->odbc, w(text.c_str()), SQL_NTS));
}

} // namespace

SQLRETURN SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                           SQLPOINTER characterAttribute, SQLSMALLINT bufferLength,
                           SQLSMALLINT* stringLength, SQLLEN* numericAttribute) {
    return colAttribute(stmt, column, field, characterAttribute, bufferLength, stringLength,
                        numericAttribute, true);
}

SQLRETURN SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                          SQLPOINTER characterAttribute, SQLSMALLINT bufferLength,
                          SQLSMALLINT* stringLength, SQLLEN* numericAttribute) {
    return colAttribute(stmt, column, field, characterAttribute, bufferLength, stringLength,
                        numericAttribute, false);
}

SQLRETURN SQLColumnsW(SQLHSTMT stmt, const SQLWCHAR*, SQLSMALLINT, const SQLWCHAR* schema,
                      SQLSMALLINT schemaLength, const SQLWCHAR* table, SQLSMALLINT tableLength,
                      const SQLWCHAR* column, SQLSMALLINT columnLength) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // The catalogue argument has no parameter name and is ignored. The other three go in as quoted
    // literals, each turned to the stored spelling or to the match-all pattern first.
    return catalogueQuery(s, "SELECT * FROM sysibm.sqlcolumns(" +
                                 sqlQuote(catalogueName(schema, schemaLength)) + ", " +
                                 sqlQuote(catalogueName(table, tableLength)) + ", " +
                                 sqlQuote(catalogueName(column, columnLength)) + ")");
}

SQLRETURN SQLGetTypeInfoW(SQLHSTMT stmt, SQLSMALLINT dataType) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    return catalogueQuery(s, "SELECT * FROM sysibm.sqltypeinfo(" + std::to_string(dataType) + ")");
}

SQLRETURN SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) {
    return SQLGetTypeInfoW(stmt, dataType);
}

SQLRETURN SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT bufferLength,
                            SQLSMALLINT* nameLength) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // The length returned is in UTF-16 units and is that of the whole name, even if the copy is
    // cut.
    std::u16string n = toUtf16(s->cursorName);
    if (nameLength)
        *nameLength = static_cast<SQLSMALLINT>(n.size());
    return copyWide(n, name, bufferLength) ? SQL_SUCCESS : truncated(s);
}

SQLRETURN SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT bufferLength,
                           SQLSMALLINT* nameLength) {
    Stmt* s = stmtOf(stmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (nameLength)
        *nameLength = static_cast<SQLSMALLINT>(s->cursorName.size());
    return copyNarrow(s->cursorName, reinterpret_cast<char*>(name), bufferLength) ? SQL_SUCCESS
                                                                                  : truncated(s);
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                         SQLWCHAR* sqlState, SQLINTEGER* nativeError, SQLWCHAR* message,
                         SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
    Kind k = handleType == SQL_HANDLE_ENV   ? Kind::Env
             : handleType == SQL_HANDLE_DBC ? Kind::Dbc
                                            : Kind::Stmt;
    // The mapping above treats any other handle type as a statement, so unknown types have to be
    // turned away here before the lookup.
    if (handleType != SQL_HANDLE_ENV && handleType != SQL_HANDLE_DBC &&
        handleType != SQL_HANDLE_STMT)
        return SQL_INVALID_HANDLE;
    Handle* h = lookup(handle, k);
    if (!h)
        return SQL_INVALID_HANDLE;
    // Records are numbered from 1. Reading does not remove them, so a caller can ask for the same
    // record twice, for example once for its length and again for the text.
    if (record < 1)
        return SQL_ERROR;
    if (static_cast<size_t>(record) > h->diags.size())
        return SQL_NO_DATA;
    const Db2Diag& d = h->diags[record - 1];
    if (sqlState) {
        // The state is written as exactly five units and a terminator, padded with blanks if
        // shorter, so the caller's buffer must hold six.
        for (size_t i = 0; i < 5; ++i)
            sqlState[i] = i < d.state.size() ? static_cast<SQLWCHAR>(d.state[i]) : u' ';
        sqlState[5] = 0;
    }
    if (nativeError)
        *nativeError = d.native;
    std::u16string m = toUtf16(d.message);
    // The length travels in a signed 16-bit integer, so a longer message is reported as 32767 and
    // does not wrap to a negative number.
    if (textLength)
        *textLength = static_cast<SQLSMALLINT>(std::min<size_t>(m.size(), 32767));
    if (!message)
        return SQL_SUCCESS;
    // A cut message is signalled by the return code alone. Calling truncated here would add a
    // record to the very list being read.
    return copyWide(m, message, bufferLength) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

} // namespace db2cli
