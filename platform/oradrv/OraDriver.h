#pragma once

// OraDriver: the OCI-shaped interface the Oracle database layer calls where
// it would call the Oracle Call Interface. Sessions run statements; a
// statement is prepared from Oracle text, bound, defined, executed and
// fetched; long values move piecewise. Every operation returns an OCI-like
// status (kSuccess, kSuccessWithInfo, kNeedData, kNoData, kError,
// kInvalidHandle) and keeps an error record (Oracle number and text).
//
// Implementations: PostgreSQL over libpq (makePgSession), a scripted fake
// (FakeOraDriver.h) and a fault-injecting wrapper around any session
// (FaultOraDriver.h). A session and its statements belong to one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace oradrv {

// Statuses.
constexpr int kSuccess = 0;
constexpr int kSuccessWithInfo = 1;
constexpr int kNeedData = 99;
constexpr int kNoData = 100;
constexpr int kError = -1;
constexpr int kInvalidHandle = -2;

// External types of binds and defines (OCI's SQLT_ numbers).
namespace ext {
constexpr uint16_t CHR = 1;   // characters, length from the length word or the size
constexpr uint16_t NUM = 2;   // Oracle NUMBER bytes, length from the length word
constexpr uint16_t INT = 3;   // signed integer of 1, 2, 4 or 8 bytes
constexpr uint16_t FLT = 4;   // float (4) or double (8)
constexpr uint16_t STR = 5;   // zero-terminated characters
constexpr uint16_t VNU = 6;   // NUMBER with a leading length byte (22 bytes)
constexpr uint16_t LNG = 8;   // LONG characters
constexpr uint16_t VCS = 9;   // 2-byte length, then characters
constexpr uint16_t DAT = 12;  // 7-byte date
constexpr uint16_t BIN = 23;  // RAW bytes
constexpr uint16_t LBI = 24;  // LONG RAW bytes
constexpr uint16_t UIN = 68;  // unsigned integer of 1, 2, 4 or 8 bytes
constexpr uint16_t AFC = 96;  // fixed characters, blank-padded
constexpr uint16_t NTY = 108; // a named object (collections)
constexpr uint16_t CLOB = 112;
constexpr uint16_t BLOB = 113;
} // namespace ext

enum class ExecMode { Default, CommitOnSuccess, DescribeOnly, ExactFetch };
enum class Piece : uint8_t { One = 0, First = 1, Next = 2, Last = 3 };
enum class Charset : uint8_t { Session, Utf8, Utf16 };

struct OraError {
    int32_t code = 0; // Oracle number, 0 for none
    std::string text; // "ORA-nnnnn: ..." (UTF-8)
};

// One bind. Arrays: row i of a DML executed for n iterations (or element i
// of a PL/SQL table) is at value + i * valueSkip, its indicator, length and
// return code at the same index of their arrays (skips in bytes, 0 = the
// element's own size).
struct BindSpec {
    void* value = nullptr;
    int32_t size = 0; // bytes of one element
    uint16_t type = 0;
    int16_t* ind = nullptr;    // -1 NULL
    uint16_t* alen = nullptr;  // actual length in bytes, in and out
    uint16_t* rcode = nullptr; // per-element return code, out
    uint32_t maxElems = 0;     // a PL/SQL table's capacity; 0 for a scalar
    uint32_t* curElems = nullptr;
    int32_t valueSkip = 0, indSkip = 0, alenSkip = 0, rcodeSkip = 0;
    bool atExecute = false; // the value comes piecewise at execute
    Charset charset = Charset::Session;
    // A BLOB or CLOB bound by locator: value holds OraLob* elements (an
    // empty locator stores an empty LOB).
    bool locator = false;
    // The bind handle's character attributes (OCI_ATTR_CHARSET_FORM,
    // OCI_ATTR_CHARSET_ID, OCI_ATTR_MAXDATA_SIZE); 0 when not set. A
    // character-set id names the data's encoding over `charset` (1000 or
    // 2000 UTF-16, 871 or 873 UTF-8). A national (form 2) bind of characters
    // counts its size and its maximum data size in characters of its data,
    // as national binds do (its length word stays in bytes); a value of more
    // characters than the maximum data size fails with ORA-12899 instead of
    // being cut.
    uint8_t charsetForm = 0;
    uint16_t charsetId = 0;
    int32_t maxDataSize = 0;
};

// One define (a select-list column); row i of a fetch goes to index i.
struct DefineSpec {
    void* value = nullptr;
    int32_t size = 0;
    uint16_t type = 0;
    int16_t* ind = nullptr;   // -1 NULL, 0 value, >0 the length before truncation
    uint16_t* rlen = nullptr; // returned length in bytes
    // The returned length in 4 bytes (values past 65535 bytes); written
    // besides rlen, stepped by rlen4Skip (0: 4 bytes a row).
    uint32_t* rlen4 = nullptr;
    int32_t rlen4Skip = 0;
    uint16_t* rcode = nullptr; // 0, 1405 or 1406
    int32_t valueSkip = 0, indSkip = 0, rlenSkip = 0, rcodeSkip = 0;
    bool dynamic = false; // the value is fetched piecewise
    Charset charset = Charset::Session;
    // A BLOB or CLOB defined by locator: value holds OraLob* elements, each
    // filled with the value and its row (see OraLob).
    bool locator = false;
};

// A collection of numbers (the engine's number-table type), in decimal text;
// an empty optional is a NULL element.
struct OraNumberTable {
    std::vector<std::string> values;
    std::vector<bool> nulls;
};

// A LOB locator (what OCI's LOB locator is to the layer): the value as a
// fetch read it, with its origin (the table, the column and the row's ctid)
// so that a write goes back to that row. A locator that was never fetched is
// empty: bound to an INSERT or UPDATE it stores an empty LOB. A temporary LOB
// lives in the driver's memory only. BLOBs hold bytes, CLOBs characters
// (UTF-16 code units, which are what a CLOB's offsets and amounts count).
struct OraLob {
    bool character = false; // a CLOB or NCLOB
    bool national = false;  // an NCLOB
    bool temporary = false;
    bool null = false;      // fetched from a NULL column
    std::string bytes;      // a BLOB's value
    std::u16string text;    // a CLOB's value
    uint32_t table = 0;     // origin: the table's oid, 0 for none
    int16_t column = 0;     //   its column number (0: named by columnName)
    std::string rowId;      //   the row's ctid ("(0,1)")
    std::string columnName; // the column's PostgreSQL name when its number is not known
    std::string field;      // the field of the column's composite value the LOB is ("" the
                            // column itself): the points of an ST_GEOMETRY value
};

// Bytes of a BLOB, characters of a CLOB.
uint64_t lobLength(const OraLob& lob);
// Reads up to `amount` units (bytes, or characters of a CLOB) from the
// 1-based offset into buf (bufSize bytes). A CLOB's characters are written as
// UTF-16 with Charset::Utf16 (or Session on a UTF-16 session: utf16Session),
// else as UTF-8. On return amount holds the units read (0 at or past the end).
int lobRead(const OraLob& lob, uint64_t offset, uint64_t& amount, void* buf, uint64_t bufSize,
            Charset charset, bool utf16Session, OraError& err);
// The one-call read of the older clients (OCILobRead): 32-bit offset and
// amount, the character set by id (0 the session's, else as a bind's id) and
// form (1 implicit, 2 national; a CLOB's form must be 1, an NCLOB's 2, or
// ORA-24806). amount: the units wanted (0: up to the end), on return the
// units read; kNeedData when more of what was wanted remains than the buffer
// took (a polling read goes on from the next offset).
int lobReadOnce(const OraLob& lob, uint32_t offset, uint32_t& amount, void* buf, uint32_t bufSize,
                uint16_t csid, uint8_t csfrm, bool utf16Session, OraError& err);
// Makes the locator a temporary LOB of its kind, empty and of no row.
void lobCreateTemp(OraLob& lob, bool character);
void lobFreeTemp(OraLob& lob);

// A dynamic bind's callbacks (OCI's in- and out-bind callbacks). The in
// callback hands the value of iteration `iter` (NULL for a RETURNING target);
// the out callback is called for each returned row `index` of iteration
// `iter` (`rows` rows in all) and answers where the value goes: a buffer of
// *alen bytes (set to the bytes written), an indicator and a return code.
// Both return 0 to go on, anything else to stop the execute with ORA-24343.
using DynInCallback = int (*)(void* ctx, uint32_t iter, uint32_t index, const void** buf,
                              uint32_t* alen, uint8_t* piece, const int16_t** ind);
using DynOutCallback = int (*)(void* ctx, uint32_t iter, uint32_t index, uint32_t rows, void** buf,
                               uint32_t** alen, uint8_t* piece, int16_t** ind, uint16_t** rcode);
struct DynamicBind {
    uint16_t type = 0; // external type of the values
    int32_t size = 0;  // largest value
    DynInCallback in = nullptr;
    DynOutCallback out = nullptr;
    void* ctx = nullptr;
    Charset charset = Charset::Session;
};

struct OraObjectType;

// One described column (select list or table).
struct ColumnDesc {
    uint16_t size = 0;
    uint16_t type = 0; // Oracle internal type: 1 VARCHAR2, 2 NUMBER, 8 LONG, 12 DATE, 23 RAW,
                       // 24 LONG RAW, 96 CHAR, 108 object, 112 CLOB, 113 BLOB
    std::string name;
    int16_t precision = 0;
    int16_t scale = 0;
    uint8_t nullable = 1;
    std::string typeName, typeSchema;
    uint16_t csid = 0;
    uint8_t csform = 0; // 1 implicit, 2 national
};

// Which bind or define waits for a piece, and which piece.
struct PieceTarget {
    bool isBind = false;
    uint32_t index = 0; // 0-based bind or define position
    Piece piece = Piece::First;
};

class OraStatement {
  public:
    virtual ~OraStatement() = default;
    // Oracle text; it is translated here, and a text no rule translates
    // fails with ORA-3001 and the text. Nothing reaches the server before
    // the first execute.
    virtual int prepare(std::string_view oracleSql) = 0;
    int prepare(std::u16string_view oracleSql);
    // OCI's statement type (1 SELECT ... 9 DECLARE, 0 others).
    virtual int stmtType() const = 0;
    // Position is 1-based, over the distinct placeholders in order.
    virtual int bindByPos(uint32_t pos, const BindSpec& spec) = 0;
    // ":name" or "name", compared without regard to case; ORA-1036 when the
    // statement has no such placeholder.
    virtual int bindByName(std::string_view name, const BindSpec& spec) = 0;
    virtual int bindObject(std::string_view name, OraNumberTable* table, int16_t* ind) = 0;
    // A placeholder whose values come from and go to callbacks (RETURNING
    // ... INTO targets, values given at execute); ORA-1036 for no such name.
    virtual int bindDynamic(std::string_view name, const DynamicBind& spec) = 0;
    virtual int define(uint32_t pos, const DefineSpec& spec) = 0;
    virtual int defineObject(uint32_t pos, OraNumberTable* table, int16_t* ind) = 0;
    // Objects of a named type of the geometry family (OraObjects.h), one per
    // row: objects[i] (the type's value structure) and inds[i] (-1 NULL; may
    // be null) serve iteration i of a DML, or row i of a fetch; count is the
    // length of the arrays. A bind reads the objects at execute, a define
    // fills them at fetch (a row past count, or a null object, is skipped).
    // ORA-1036 for a bind name the statement lacks.
    virtual int bindObjects(std::string_view name, const OraObjectType* type, void* const* objects,
                            const int16_t* inds, uint32_t count);
    virtual int defineObjects(uint32_t pos, const OraObjectType* type, void* const* objects,
                              int16_t* inds, uint32_t count);
    // The bind of a placeholder as the statement holds it, its attributes
    // with it (what OCIAttrGet reads off a bind handle); null when unbound.
    virtual const BindSpec* boundSpec(std::string_view) const { return nullptr; }
    // A SELECT fetches `iters` rows into the defines; DML runs `iters` times
    // over the bind arrays. kNoData when a SELECT has no (more) rows.
    virtual int execute(uint32_t iters, ExecMode mode) = 0;
    virtual int fetch(uint32_t rows) = 0;
    // Rows processed: cumulative rows fetched of a SELECT, rows touched by DML.
    virtual uint32_t rowCount() const = 0;
    // Select-list length after a describe-only or real execute.
    virtual int columnCount(uint32_t& count) = 0;
    virtual int describe(uint32_t pos, ColumnDesc& out) = 0;
    virtual int pieceInfo(PieceTarget& out) = 0;
    // Hands over a piece buffer: for a define, the fetch fills buf (up to
    // *len bytes) and sets *len; for a bind, buf holds *len bytes of the value.
    virtual int setPiece(const PieceTarget& target, void* buf, uint32_t* len, int16_t* ind,
                         uint16_t* rcode) = 0;
    virtual const OraError& error() const = 0;
};

struct ConnectInfo {
    std::string user;     // Oracle user name (folds to the lower-case role)
    std::string password; // never logged
    std::string alias;    // connect alias: a service of the service file; "" the default
};

class OraSession {
  public:
    virtual ~OraSession() = default;
    virtual int open(const ConnectInfo& info) = 0;
    virtual void close() = 0;
    virtual int commit() = 0;
    virtual int rollback() = 0;
    virtual std::unique_ptr<OraStatement> newStatement() = 0;
    // Every column of owner.table; ORA-942 (via error()) when there is none.
    virtual int describeTable(std::string_view owner, std::string_view table,
                              std::vector<ColumnDesc>& out) = 0;
    // Writes `amount` units (bytes, or characters of a CLOB; set to the units
    // written) from buf (bufLen bytes, UTF-16 or UTF-8 text as in lobRead) at
    // the 1-based offset, growing the value as needed; a fetched locator's
    // row is updated within the session's transaction.
    virtual int lobWrite(OraLob& lob, uint64_t offset, uint64_t& amount, const void* buf,
                         uint64_t bufLen, Charset charset) = 0;
    // Copies `amount` units of src from srcOffset into dst at dstOffset.
    virtual int lobCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOffset,
                        uint64_t srcOffset) = 0;
    // A second session on the same database as the same user (for work that
    // must not wait on this session's transaction); its lock waits give up
    // after lockTimeoutMs with ORA-54. Null with error() set when it cannot
    // be opened.
    virtual std::unique_ptr<OraSession> secondSession(uint32_t lockTimeoutMs) = 0;
    virtual const OraError& error() const = 0;
};

// The PostgreSQL session. The connection takes the alias as a libpq service
// name; the options fill what the alias does not say (for tests: the socket
// directory and the database).
struct PgOptions {
    std::string host;      // socket directory; "" for libpq's default (PGHOST)
    std::string database;  // "" for the service's or libpq's default
    bool utf16Text = true; // character binds and defines are UTF-16 unless they say
    // How many statements the session keeps prepared on the server for the
    // next statement of the same text (beyond those its handles hold).
    size_t statementCache = 256;
    // Pieces and array limits are the caller's; no other setting.
};
std::unique_ptr<OraSession> makePgSession(const PgOptions& options);

// UTF-16 <-> UTF-8 (unpaired surrogates become U+FFFD).
std::string toUtf8(std::u16string_view s);
std::u16string toUtf16(std::string_view s);

} // namespace oradrv
