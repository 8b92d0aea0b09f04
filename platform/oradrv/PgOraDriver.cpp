// The PostgreSQL session: libpq, with Oracle's transaction behaviour on top
// (implicit transactions, statement-level rollback through a savepoint around
// every statement, DDL committed before and after, SET TRANSACTION only
// first; a query outside a transaction opens none) and Oracle numbers for
// PostgreSQL's failures. A statement's execute goes to the server in one
// libpq pipeline, every row of an array with it; a query's rows stay in
// libpq's result until a fetch converts them.

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <utility>

#include "CorpusRecord.h"
#include "KeptLongValues.h"
#include "OraDriver.h"
#include "OraErrorMap.h"
#include "OraStmtCore.h"
#include "PgBinaryValues.h"
#include "PgStmtCache.h"
#include "SqlTokens.h"

namespace oradrv {

namespace {

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700, kNumericArr = 1231,
              kTid = 27, kTextArr = 1009;

// A kept query whose last two runs each returned at least this many rows
// is planned for its values at its next run: about where a hash join of
// the rows found, planned each time, costs less than joining them one by
// one through indexes (see PgStmt::runOnce).
constexpr size_t kPlanForValuesRows = 256;
constexpr unsigned kPlanForValuesRuns = 2;

// Whether text is a plain number: digits with a sign, and for a numeric or
// a float also a fraction and an exponent.
bool plainNumber(const std::string& text, bool whole) {
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    const size_t first = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    size_t digits = i - first;
    if (!whole && i < text.size() && text[i] == '.') {
        const size_t from = ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        digits += i - from;
    }
    if (digits == 0 || (whole && digits > 19))
        return false;
    if (!whole && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == from)
            return false;
    }
    return i == text.size();
}

bool identifierByte(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The server refused a text for the type of a placeholder it could not
// decide: none at all, another than it had taken at an earlier use, or a
// call that more than one function takes.
bool untypedParameter(PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && (std::strcmp(state, "42P18") == 0 || std::strcmp(state, "42P08") == 0 ||
                     std::strcmp(state, "42725") == 0);
}

// The statement text with each placeholder $n written as the literal of
// row's value n of its type (whole numbers, numerics and floats, or NULL);
// false for a value of another type or not a plain number, and for a text
// this does not read through (a dollar quote, an escaped string, a nested
// comment), which then keeps its placeholders.
bool textWithValues(const std::string& text, const std::vector<Param>& row,
                    const std::vector<Oid>& types, std::string& out) {
    if (row.empty() || row.size() != types.size())
        return false;
    std::vector<std::string> literals(row.size());
    for (size_t k = 0; k < row.size(); ++k) {
        const Oid t = types[k];
        const char* name = t == kInt8      ? "int8"
                           : t == kInt4    ? "int4"
                           : t == kInt2    ? "int2"
                           : t == kNumeric ? "numeric"
                           : t == kFloat8  ? "float8"
                                           : nullptr;
        const bool whole = t == kInt8 || t == kInt4 || t == kInt2;
        const std::string value = paramText(row[k]);
        if (!name ||
            (!row[k].null && (row[k].kind == ParamKind::Bytes || !plainNumber(value, whole))))
            return false;
        literals[k] = (row[k].null ? std::string("(NULL") : "('" + value + "'") + "::pg_catalog." +
                      name + ")";
    }
    out.clear();
    out.reserve(text.size() + 24 * row.size());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (c == '\'' || c == '"') {
            // A string with backslash escapes reads otherwise.
            if (c == '\'' && i > 0 && (text[i - 1] == 'E' || text[i - 1] == 'e') &&
                (i == 1 || !identifierByte(text[i - 2])))
                return false;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return false;
                if (text[j] == c) {
                    if (j + 1 < n && text[j + 1] == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            out.append(text, i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && next == '-') {
            const size_t end = text.find('\n', i);
            const size_t j = end == std::string::npos ? n : end;
            out.append(text, i, j - i);
            i = j;
        } else if (c == '/' && next == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string::npos || text.find("/*", i + 2) < end)
                return false;
            out.append(text, i, end + 2 - i);
            i = end + 2;
        } else if (c == '$' && (i == 0 || !identifierByte(text[i - 1]))) {
            size_t j = i + 1;
            size_t number = 0;
            while (j < n && std::isdigit(static_cast<unsigned char>(text[j])) &&
                   number <= row.size())
                number = number * 10 + size_t(text[j++] - '0');
            if (j == i + 1 || number == 0 || number > row.size() ||
                (j < n && identifierByte(text[j])))
                return false;
            out += literals[number - 1];
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return true;
}

// The type the translation gave a placeholder, 0 when it left it to the caller.
Oid ruleType(const std::string& bindType) {
    if (bindType.empty()) // most placeholders: typed by their values
        return 0;
    return bindType == "numeric[]" ? kNumericArr : bindType == "tid" ? kTid : 0;
}

// The type a value of the kind is sent as, 0 for an object (whose type is
// its own).
Oid plainTypeOf(ParamKind kind) {
    switch (kind) {
    case ParamKind::Text:
        return kText;
    case ParamKind::Int:
        return kInt8;
    case ParamKind::Numeric:
        return kNumeric;
    case ParamKind::Float:
        return kFloat8;
    case ParamKind::Timestamp:
        return kTimestamp;
    case ParamKind::Bytes:
        return kBytea;
    case ParamKind::NumArray:
        return kNumericArr;
    case ParamKind::TextArray:
        return kTextArr;
    case ParamKind::Object:
        break;
    }
    return 0;
}

struct PgResult {
    PGresult* r = nullptr;
    explicit PgResult(PGresult* p) : r(p) {}
    ~PgResult() { PQclear(r); }
    PGresult* release() {
        PGresult* p = r;
        r = nullptr;
        return p;
    }
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
};

struct TypeInfo {
    std::string name, schema;
    Oid base = 0;
    int32_t baseTypmod = -1;
};

// The value of each hex digit (other characters count as 0).
struct HexDigits {
    unsigned char v[256] = {};
    HexDigits() {
        for (int c = 0; c < 10; ++c)
            v['0' + c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 6; ++c)
            v['a' + c] = v['A' + c] = static_cast<unsigned char>(10 + c);
    }
};

void hexDecode(const char* s, size_t n, std::string& out) {
    if (n < 2 || s[0] != '\\' || s[1] != 'x') {
        out.assign(s, n);
        return;
    }
    static const HexDigits digits;
    const auto* in = reinterpret_cast<const unsigned char*>(s + 2);
    const size_t bytes = (n - 2) / 2;
    out.resize(bytes);
    char* o = &out[0];
    for (size_t k = 0; k < bytes; ++k)
        o[k] = static_cast<char>(digits.v[in[2 * k]] << 4 | digits.v[in[2 * k + 1]]);
}

// The rows of one or more results (each iteration of DML RETURNING gives
// one), read where libpq keeps them: a cell is converted when it is asked for.
class PgRows final : public RowSource {
  public:
    PgRows(std::vector<PGresult*> results, const std::vector<ColKind>& kinds)
        : results_(std::move(results)) {
        // (The rows of one result need no starts: a query's.)
        for (PGresult* r : results_) {
            if (results_.size() > 1)
                starts_.push_back(total_);
            total_ += static_cast<size_t>(PQntuples(r));
        }
        first_ = results_.empty() ? nullptr : results_[0];
        describe(kinds);
    }
    // The rows of one result (a query's), which needs no vector of results.
    PgRows(PGresult* one, const std::vector<ColKind>& kinds) : first_(one) {
        total_ = static_cast<size_t>(PQntuples(one));
        describe(kinds);
    }
    ~PgRows() override {
        if (results_.empty())
            PQclear(first_);
        for (PGresult* r : results_)
            PQclear(r);
    }
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;

    size_t size() const override { return total_; }
    // The result holding row r and the row's index in it.
    PGresult* locate(size_t r, int* row) const {
        if (results_.size() <= 1) {
            *row = static_cast<int>(r);
            return first_;
        }
        const size_t k = static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), r) -
                                             starts_.begin()) -
                         1;
        *row = static_cast<int>(r - starts_[k]);
        return results_[k];
    }
    // The column's type in res when it came in binary, else 0.
    Oid binaryType(PGresult* res, int col) const {
        if (uniform_ && col >= 0 && size_t(col) < typeCount_)
            return binaryTypes_[size_t(col)];
        return PQfformat(res, col) == 1 ? PQftype(res, col) : 0;
    }
    uint64_t integers(size_t r, const uint32_t* cols, size_t n, int64_t* out) const override {
        int row = 0;
        PGresult* res = locate(r, &row);
        if (!uniform_)
            return integersOfTypes(res, row, cols, n, out);
        // Each column's integer form, found once for the rows: a cell is
        // read when it has the form's bytes (a NULL has none, nor has any
        // value of these types: an empty cell is left to be read as text).
        uint64_t read = 0;
        const uint8_t* forms = intForms_;
        const size_t known = typeCount_;
        for (size_t k = 0; k < n; ++k) {
            const uint32_t col = cols[k];
            const unsigned form = col < known ? forms[col] : kNoInteger;
            if (form == kNoInteger)
                continue;
            const int len = PQgetlength(res, row, static_cast<int>(col));
            if (form == kNumericInteger) {
                if (len > 0 && binaryNumericInteger(PQgetvalue(res, row, static_cast<int>(col)),
                                                    size_t(len), out[k]))
                    read |= uint64_t(1) << k;
                continue;
            }
            if (len != static_cast<int>(form))
                continue;
            const char* v = PQgetvalue(res, row, static_cast<int>(col));
            out[k] = form == 8   ? static_cast<int64_t>(fromNetworkOrder<uint64_t>(v))
                     : form == 4 ? static_cast<int32_t>(fromNetworkOrder<uint32_t>(v))
                                 : static_cast<int16_t>(fromNetworkOrder<uint16_t>(v));
            read |= uint64_t(1) << k;
        }
        return read;
    }
    bool bytes(size_t r, size_t c, const char*& p, size_t& n) const override {
        int row = 0;
        PGresult* res = locate(r, &row);
        const int col = static_cast<int>(c);
        // A NULL has no bytes: it goes with the empty values through cell().
        if (binaryType(res, col) != kBytea)
            return false;
        n = static_cast<size_t>(PQgetlength(res, row, col));
        if (n == 0)
            return false;
        p = PQgetvalue(res, row, col);
        return true;
    }
    bool text(size_t r, size_t c, char* rowId, const char*& p, size_t& n,
              bool& ascii) const override {
        int row = 0;
        PGresult* res = locate(r, &row);
        const int col = static_cast<int>(c);
        const Oid type = binaryType(res, col);
        // A row id in binary has six bytes (a NULL none): its text is
        // written out.
        if (type == kTid) {
            if (PQgetlength(res, row, col) != 6)
                return false;
            n = binaryTidText(PQgetvalue(res, row, col), rowId);
            p = rowId;
            ascii = true;
            return true;
        }
        // A value in text form is its own text but for raw bytes (hex), and
        // so is one in binary of a type whose binary form the driver does
        // not read (the character types'); a NULL and an empty value (none,
        // for Oracle) have no bytes and go through cell().
        if (type != 0 ? binaryReadable(type) : kindOf(c) == ColKind::Bytes)
            return false;
        n = static_cast<size_t>(PQgetlength(res, row, col));
        if (n == 0)
            return false;
        p = PQgetvalue(res, row, col);
        ascii = false;
        return true;
    }
    void cell(size_t r, size_t c, Cell& out) const override {
        int row = 0;
        PGresult* res = locate(r, &row);
        const int col = static_cast<int>(c);
        out.data.clear();
        out.null = PQgetisnull(res, row, col) != 0;
        if (out.null)
            return;
        const char* v = PQgetvalue(res, row, col);
        const size_t n = static_cast<size_t>(PQgetlength(res, row, col));
        if (const Oid type = binaryType(res, col)) {
            // Only types binaryReadable() takes are asked for in binary.
            if (!binaryValue(type, v, n, out.data))
                out.data.assign(v, n);
        } else if (kindOf(c) == ColKind::Bytes) {
            hexDecode(v, n, out.data);
        } else {
            out.data.assign(v, n);
        }
        // Oracle has no empty strings.
        if (out.data.empty() && kindOf(c) == ColKind::Text)
            out.null = true;
    }

  private:
    // The integer cells of a row of results that differ in their columns'
    // types: each cell's type asked of its own result.
    uint64_t integersOfTypes(PGresult* res, int row, const uint32_t* cols, size_t n,
                             int64_t* out) const {
        uint64_t read = 0;
        for (size_t k = 0; k < n; ++k) {
            const int col = static_cast<int>(cols[k]);
            const Oid type = PQfformat(res, col) == 1 ? PQftype(res, col) : 0;
            if (type == 0)
                continue;
            const int len = PQgetlength(res, row, col);
            if (len > 0 && binaryInteger(type, PQgetvalue(res, row, col), size_t(len), out[k]))
                read |= uint64_t(1) << k;
        }
        return read;
    }

    // Each column's kind, and its type as it came in binary (0: in text),
    // read once for every cell of the rows when all the results agree on
    // it; a query's few columns held in place.
    void describe(const std::vector<ColKind>& kinds) {
        const int fields = first_ ? PQnfields(first_) : 0;
        typeCount_ = static_cast<size_t>(fields > 0 ? fields : 0);
        if (typeCount_ > kInPlace) {
            moreTypes_.resize(typeCount_);
            binaryTypes_ = moreTypes_.data();
        }
        kindCount_ = kinds.size();
        if (kinds.size() > kInPlace) {
            moreKinds_ = kinds;
            kinds_ = moreKinds_.data();
        } else {
            std::copy(kinds.begin(), kinds.end(), kindsInPlace_);
        }
        if (typeCount_ > kInPlace) {
            moreForms_.resize(typeCount_);
            intForms_ = moreForms_.data();
        }
        for (int c = 0; c < fields; ++c) {
            binaryTypes_[size_t(c)] = PQfformat(first_, c) == 1 ? PQftype(first_, c) : 0;
            intForms_[size_t(c)] = integerForm(binaryTypes_[size_t(c)]);
        }
        for (size_t k = 1; k < results_.size() && uniform_; ++k) {
            uniform_ = PQnfields(results_[k]) == fields;
            for (int c = 0; c < fields && uniform_; ++c)
                uniform_ = (PQfformat(results_[k], c) == 1 ? PQftype(results_[k], c) : 0) ==
                           binaryTypes_[size_t(c)];
        }
    }

    // How integers() reads a column of the type (its oid in binary, 0 in
    // text): the bytes of an integer type's value, a whole numeric, or not.
    static constexpr uint8_t kNoInteger = 0, kNumericInteger = 1;
    static uint8_t integerForm(Oid type) {
        switch (type) {
        case kInt2:
            return 2;
        case kInt4:
            return 4;
        case kInt8:
            return 8;
        case kNumeric:
            return kNumericInteger;
        default:
            return kNoInteger;
        }
    }

    // (A column past the described ones, the row ids', reads as text.)
    ColKind kindOf(size_t c) const { return c < kindCount_ ? kinds_[c] : ColKind::Text; }

    static constexpr size_t kInPlace = 16;
    PGresult* first_ = nullptr;
    std::vector<PGresult*> results_; // every result, when more than one
    std::vector<size_t> starts_;     // the first row of each result, when more than one
    size_t total_ = 0;
    ColKind kindsInPlace_[kInPlace] = {};
    std::vector<ColKind> moreKinds_;
    const ColKind* kinds_ = kindsInPlace_;
    size_t kindCount_ = 0;
    Oid typesInPlace_[kInPlace] = {};
    std::vector<Oid> moreTypes_;
    Oid* binaryTypes_ = typesInPlace_;
    uint8_t formsInPlace_[kInPlace] = {}; // each column's integer form (integerForm)
    std::vector<uint8_t> moreForms_;
    uint8_t* intForms_ = formsInPlace_;
    size_t typeCount_ = 0;
    bool uniform_ = true;
};

// A vector lent from its owner for one run and given back with its storage
// (a run within the run finds none to borrow and makes its own).
template <class T> class LentVector {
  public:
    explicit LentVector(std::vector<T>& home) : home_(home), v_(std::move(home)) { v_.clear(); }
    ~LentVector() {
        v_.clear();
        home_ = std::move(v_);
    }
    LentVector(const LentVector&) = delete;
    LentVector& operator=(const LentVector&) = delete;
    std::vector<T>& operator*() { return v_; }

  private:
    std::vector<T>& home_;
    std::vector<T> v_;
};

// The results of one pipeline, one per command, in order (in the storage
// of `spare`, given back when they are freed).
struct PipelineResults {
    std::vector<PGresult*> r;
    std::vector<PGresult*>* home = nullptr;
    PipelineResults() = default;
    explicit PipelineResults(std::vector<PGresult*>& spare) : r(std::move(spare)), home(&spare) {
        r.clear();
    }
    PipelineResults(const PipelineResults&) = delete;
    PipelineResults& operator=(const PipelineResults&) = delete;
    ~PipelineResults() {
        for (PGresult* p : r)
            PQclear(p);
        if (home) {
            r.clear();
            *home = std::move(r);
        }
    }
    PGresult* take(size_t i) {
        PGresult* p = r[i];
        r[i] = nullptr;
        return p;
    }
};

// Ends a pipeline of n commands: sends them with a sync, reads each one's
// result (fewer when the connection fails) and leaves pipeline mode; false
// when the connection could not leave it. While libpq waits to send, it
// reads what the server answers, so a long pipeline cannot block both ends.
bool endPipeline(PGconn* c, size_t n, PipelineResults& out) {
    if (PQpipelineSync(c) == 1) {
        for (size_t i = 0; i < n; ++i) {
            PGresult* r = PQgetResult(c);
            if (!r)
                break;
            if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                return PQexitPipelineMode(c) == 1;
            }
            out.r.push_back(r);
            while (PGresult* more = PQgetResult(c)) // a command's results end with a null
                PQclear(more);
        }
        while (PGresult* sync = PQgetResult(c)) {
            const bool done = PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
            PQclear(sync);
            if (done)
                break;
        }
    }
    return PQexitPipelineMode(c) == 1;
}

// Reads the result of a command sent alone (n: 1 when it was sent) and the
// null that ends its results.
void readAlone(PGconn* c, size_t n, PipelineResults& out) {
    if (n == 0)
        return;
    if (PGresult* r = PQgetResult(c))
        out.r.push_back(r);
    while (PGresult* more = PQgetResult(c))
        PQclear(more);
}

// Whether a query locks the rows it reads (FOR UPDATE, FOR SHARE and their
// kinds), and so belongs to the session's transaction.
bool locksRows(const std::string& text) {
    using sqlcompat::isWord;
    std::vector<sqlcompat::Token> toks;
    std::string err;
    if (!sqlcompat::tokenize(text, toks, err))
        return true;
    const sqlcompat::Token* prev = nullptr;
    for (const sqlcompat::Token& t : toks) {
        if (t.kind == sqlcompat::TokKind::Space || t.kind == sqlcompat::TokKind::Comment)
            continue;
        if (prev && isWord(*prev, "FOR") &&
            (isWord(t, "UPDATE") || isWord(t, "SHARE") || isWord(t, "NO") || isWord(t, "KEY")))
            return true;
        prev = &t;
    }
    return false;
}

// An Oracle name as PostgreSQL folds it: an unquoted (upper-case) name to
// lower case; a name that holds lower-case letters stays.
std::string pgName(std::string_view n) {
    for (char c : n)
        if (std::islower(static_cast<unsigned char>(c)))
            return std::string(n);
    return sqlcompat::lowerText(n);
}

// The query with the ctid of its one table added as a last column (named
// kRowIdColumn), for LOB locators that write back to their rows; the text
// unchanged when the query reads more than one table, a derived table, or
// groups or combines rows, or when `hasRowIds` says the relation it names
// (its SQL text, as written) has no row ids: a view's rows have none, so
// locators read through a view are read-only.
std::string withRowIdColumn(const std::string& text,
                            const std::function<bool(const std::string&)>& hasRowIds) {
    using sqlcompat::isWord;
    using sqlcompat::TokKind;
    std::vector<sqlcompat::Token> toks;
    std::string err;
    if (!sqlcompat::tokenize(text, toks, err))
        return text;
    int depth = 0;
    size_t from = std::string::npos;
    std::vector<const sqlcompat::Token*> item;
    bool done = false;
    for (const sqlcompat::Token& t : toks) {
        if (t.kind == TokKind::Space || t.kind == TokKind::Comment)
            continue;
        if (t.kind == TokKind::Symbol && t.text == "(")
            ++depth;
        else if (t.kind == TokKind::Symbol && t.text == ")")
            --depth;
        if (depth != 0 && from == std::string::npos)
            continue;
        if (depth == 0 && (isWord(t, "DISTINCT") || isWord(t, "GROUP") || isWord(t, "UNION") ||
                           isWord(t, "EXCEPT") || isWord(t, "INTERSECT")))
            return text;
        if (from == std::string::npos) {
            if (depth == 0 && isWord(t, "FROM"))
                from = t.offset;
            continue;
        }
        if (done)
            continue;
        if (depth != 0 || (t.kind == TokKind::Symbol && (t.text == "(" || t.text == ",")) ||
            isWord(t, "JOIN") || isWord(t, "LATERAL"))
            return text;
        if (isWord(t, "WHERE") || isWord(t, "ORDER") || isWord(t, "FOR") || isWord(t, "LIMIT") ||
            isWord(t, "HAVING") || isWord(t, "OFFSET")) {
            done = true;
            continue;
        }
        item.push_back(&t);
    }
    if (from == std::string::npos || item.empty())
        return text;
    const sqlcompat::Token* q = item.back();
    if (q->kind != TokKind::Word && q->kind != TokKind::QuotedIdent)
        return text;
    // The relation's (possibly qualified) name: the item's first names
    // joined by dots; what follows is its alias.
    auto isName = [](const sqlcompat::Token* t) {
        return t->kind == TokKind::Word || t->kind == TokKind::QuotedIdent;
    };
    if (!isName(item[0]))
        return text;
    std::string relation = sqlcompat::tokenSql(*item[0]);
    for (size_t i = 1; i + 1 < item.size() && item[i]->kind == TokKind::Symbol &&
                       item[i]->text == "." && isName(item[i + 1]);
         i += 2)
        relation += "." + sqlcompat::tokenSql(*item[i + 1]);
    if (!hasRowIds(relation))
        return text;
    std::string qual = sqlcompat::tokenSql(*q);
    return text.substr(0, from) + ", " + qual + ".ctid AS " + kRowIdColumn + " " +
           text.substr(from);
}

// What Oracle refuses and PostgreSQL allows, found before the DDL runs: a
// CREATE INDEX on a column list that an index already has (ORA-1408), an
// ADD FOREIGN KEY equal to one the table has (ORA-2275). The query that
// finds it, its parameters and the Oracle error; an empty query for none.
struct DdlPreCheck {
    std::string query;
    std::vector<std::string> params;
    int32_t code = 0;
    std::string message;
};

// The significant tokens of a DDL text, with readers of names and column
// lists.
struct DdlTokens {
    std::vector<sqlcompat::Token> t;
    explicit DdlTokens(const std::string& text) {
        std::vector<sqlcompat::Token> all;
        std::string err;
        if (!sqlcompat::tokenize(text, all, err))
            return;
        for (sqlcompat::Token& k : all)
            if (k.kind != sqlcompat::TokKind::Space && k.kind != sqlcompat::TokKind::Comment)
                t.push_back(std::move(k));
    }
    bool sym(size_t i, const char* s) const {
        return i < t.size() && t[i].kind == sqlcompat::TokKind::Symbol && t[i].text == s;
    }
    bool word(size_t i, const char* w) const { return i < t.size() && sqlcompat::isWord(t[i], w); }
    bool ident(size_t i) const {
        return i < t.size() && (t[i].kind == sqlcompat::TokKind::Word ||
                                t[i].kind == sqlcompat::TokKind::QuotedIdent);
    }
    // A possibly qualified name at i: its SQL text, i moved after it, and
    // its qualifier ("" for none).
    std::string name(size_t& i, std::string& qual) const {
        std::string out;
        qual.clear();
        while (ident(i)) {
            std::string part = sqlcompat::tokenSql(t[i]);
            ++i;
            if (sym(i, ".") && ident(i + 1)) {
                qual += (qual.empty() ? "" : ".") + part;
                out += part + ".";
                ++i;
                continue;
            }
            out += part;
            break;
        }
        return out;
    }
    // A parenthesised list of plain column names at i, as PostgreSQL names
    // them; empty when it is anything else.
    std::vector<std::string> columnNames(size_t& i) const {
        std::vector<std::string> out;
        if (!sym(i, "("))
            return out;
        for (++i; i < t.size() && !sym(i, ")"); ++i) {
            if (sym(i, ","))
                continue;
            if (!ident(i))
                return {};
            out.push_back(t[i].kind == sqlcompat::TokKind::QuotedIdent
                              ? t[i].text
                              : sqlcompat::lowerText(t[i].text));
            if (word(i + 1, "ASC"))
                ++i;
        }
        if (!sym(i, ")"))
            return {};
        ++i;
        return out;
    }
};

// A text array literal of names ("{"a","b"}").
std::string textArray(const std::vector<std::string>& names) {
    std::string arr = "{";
    for (size_t n = 0; n < names.size(); ++n) {
        arr += (n ? ",\"" : "\"");
        for (char ch : names[n]) {
            if (ch == '"' || ch == '\\')
                arr += '\\';
            arr += ch;
        }
        arr += '"';
    }
    return arr + "}";
}

DdlPreCheck ddlPreCheck(const std::string& text) {
    DdlPreCheck none;
    const DdlTokens d(text);
    auto sym = [&](size_t i, const char* s) { return d.sym(i, s); };
    auto word = [&](size_t i, const char* w) { return d.word(i, w); };
    auto name = [&](size_t& i, std::string& qual) { return d.name(i, qual); };
    auto columns = [&](size_t& i) {
        const std::vector<std::string> names = d.columnNames(i);
        return names.empty() ? std::string() : textArray(names);
    };
    (void)sym;
    static const char* const kKeyCols =
        "(SELECT pg_catalog.array_agg(a.attname::text ORDER BY k.n) "
        "FROM pg_catalog.unnest(%s) WITH ORDINALITY AS k(attnum, n) "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = %s AND a.attnum = k.attnum)";
    auto keyCols = [](const char* arr, const char* rel) {
        char buf[512];
        std::snprintf(buf, sizeof buf, kKeyCols, arr, rel);
        return std::string(buf);
    };
    size_t i = 0;
    if (word(0, "CREATE")) {
        i = 1;
        if (word(i, "UNIQUE"))
            ++i;
        if (!word(i, "INDEX"))
            return none;
        ++i;
        std::string iq, tq;
        std::string index = name(i, iq);
        if (index.empty() || !word(i, "ON"))
            return none;
        ++i;
        std::string table = name(i, tq);
        // The spatial index of a geometry column (USING gist
        // (mdsys.sdo_geom(c))): one per column (ORA-29879).
        if (!table.empty() && word(i, "USING") && word(i + 1, "GIST") && sym(i + 2, "(") &&
            word(i + 3, "MDSYS") && sym(i + 4, ".") && word(i + 5, "SDO_GEOM") && sym(i + 6, "(") &&
            d.ident(i + 7) && sym(i + 8, ")")) {
            DdlPreCheck c;
            c.query = "SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = "
                      "pg_catalog.to_regclass($1) AND i.indexprs IS NOT NULL AND "
                      "pg_catalog.pg_get_expr(i.indexprs, i.indrelid) = $2";
            const sqlcompat::Token& col = d.t[i + 7];
            c.params = {table, "mdsys.sdo_geom(" +
                                   (col.kind == sqlcompat::TokKind::QuotedIdent
                                        ? sqlcompat::tokenSql(col)
                                        : sqlcompat::lowerText(col.text)) +
                                   ")"};
            c.code = 29879;
            c.message = "cannot create multiple domain indexes on a column list using same "
                        "indextype";
            return c;
        }
        std::string cols = columns(i);
        if (table.empty() || cols.empty())
            return none;
        if (iq.empty() && !tq.empty())
            index = tq + "." + index;
        DdlPreCheck c;
        // (A hash index is the stand-in's own, beside a layer's unique index
        // of feature ids: not one of the user's.)
        c.query = "SELECT 1 FROM pg_catalog.pg_index i WHERE pg_catalog.to_regclass($3) IS NULL "
                  "AND i.indrelid = pg_catalog.to_regclass($1) AND i.indexprs IS NULL AND "
                  "NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class x JOIN pg_catalog.pg_am a ON "
                  "a.oid = x.relam WHERE x.oid = i.indexrelid AND a.amname = 'hash') AND " +
                  keyCols("i.indkey::int2[]", "i.indrelid") + " = $2::text[]";
        c.params = {table, cols, index};
        c.code = 1408;
        c.message = "such column list already indexed";
        return c;
    }
    if (word(0, "ALTER") && word(1, "TABLE")) {
        i = 2;
        std::string tq, rq;
        std::string table = name(i, tq);
        if (table.empty() || !word(i, "ADD"))
            return none;
        ++i;
        if (word(i, "CONSTRAINT"))
            i += 2;
        if (!word(i, "FOREIGN") || !word(i + 1, "KEY"))
            return none;
        i += 2;
        std::string cols = columns(i);
        if (cols.empty() || !word(i, "REFERENCES"))
            return none;
        ++i;
        std::string ref = name(i, rq);
        if (ref.empty())
            return none;
        DdlPreCheck c;
        c.query = "SELECT 1 FROM pg_catalog.pg_constraint c WHERE c.contype = 'f' "
                  "AND c.conrelid = pg_catalog.to_regclass($1) "
                  "AND c.confrelid = pg_catalog.to_regclass($3) AND " +
                  keyCols("c.conkey", "c.conrelid") + " = $2::text[]";
        c.params = {table, cols, ref};
        c.code = 2275;
        c.message = "such a referential constraint already exists in the table";
        return c;
    }
    return none;
}

// ALTER TABLE t ADD [CONSTRAINT c] PRIMARY KEY | UNIQUE | FOREIGN KEY (cols)
// [REFERENCES r [(cols)]] whose EXCEPTIONS INTO clause names exc: the call
// that writes the rows keeping the constraint out to exc, its parameters;
// an empty query for another statement.
DdlPreCheck exceptionsFill(const std::string& text, const std::string& exc) {
    DdlPreCheck none;
    const DdlTokens d(text);
    if (exc.empty() || !d.word(0, "ALTER") || !d.word(1, "TABLE"))
        return none;
    size_t i = 2;
    std::string q;
    const std::string table = d.name(i, q);
    if (table.empty() || !d.word(i, "ADD"))
        return none;
    ++i;
    std::string con;
    if (d.word(i, "CONSTRAINT") && d.ident(i + 1)) {
        con = sqlcompat::tokenSql(d.t[i + 1]);
        i += 2;
    }
    std::string kind;
    if (d.word(i, "PRIMARY") && d.word(i + 1, "KEY")) {
        kind = "p";
        i += 2;
    } else if (d.word(i, "UNIQUE")) {
        kind = "u";
        i += 1;
    } else if (d.word(i, "FOREIGN") && d.word(i + 1, "KEY")) {
        kind = "f";
        i += 2;
    } else {
        return none;
    }
    const std::vector<std::string> cols = d.columnNames(i);
    if (cols.empty())
        return none;
    std::string ref;
    std::vector<std::string> refcols;
    if (kind == "f") {
        if (!d.word(i, "REFERENCES"))
            return none;
        ++i;
        ref = d.name(i, q);
        refcols = d.columnNames(i);
    }
    DdlPreCheck c;
    c.query = "SELECT oracompat.fill_exceptions($1, $2, $3, $4::text[], $5, $6::text[], $7)";
    c.params = {table, con, kind, textArray(cols), ref, textArray(refcols), exc};
    return c;
}

// The session's temporary tables (Oracle's global temporary tables) live in
// its temporary schema: a name an owner qualifies is that schema's.
std::string inTempSchema(const std::string& text, const std::set<std::string>& temps) {
    if (temps.empty())
        return text;
    using sqlcompat::TokKind;
    std::vector<sqlcompat::Token> toks;
    std::string err;
    if (!sqlcompat::tokenize(text, toks, err))
        return text;
    std::vector<size_t> sig;
    for (size_t i = 0; i < toks.size(); ++i)
        if (toks[i].kind != TokKind::Space && toks[i].kind != TokKind::Comment)
            sig.push_back(i);
    std::string out;
    size_t from = 0;
    for (size_t k = 0; k + 2 < sig.size(); ++k) {
        const sqlcompat::Token& owner = toks[sig[k]];
        const sqlcompat::Token& dot = toks[sig[k + 1]];
        const sqlcompat::Token& name = toks[sig[k + 2]];
        if ((owner.kind != TokKind::Word && owner.kind != TokKind::QuotedIdent) ||
            dot.kind != TokKind::Symbol || dot.text != "." ||
            (name.kind != TokKind::Word && name.kind != TokKind::QuotedIdent))
            continue;
        if (k > 0 && toks[sig[k - 1]].kind == TokKind::Symbol && toks[sig[k - 1]].text == ".")
            continue; // the middle of a longer name
        std::string n =
            name.kind == TokKind::QuotedIdent ? name.text : sqlcompat::lowerText(name.text);
        if (!temps.count(n))
            continue;
        out += text.substr(from, owner.offset - from) + "pg_temp";
        from = dot.offset;
    }
    return out + text.substr(from);
}

// A bound row id as PostgreSQL's tid text; false when it is none.
bool rowIdText(const std::string& in, std::string& out) {
    size_t end = in.find_first_of(std::string(" \0", 2));
    std::string v = in.substr(0, end);
    if (!v.empty() && v.find_first_not_of("0123456789") == std::string::npos) {
        out = "(0,0)";
        return true;
    }
    unsigned long long blk = 0, item = 0;
    char close = 0, extra = 0;
    if (std::sscanf(v.c_str(), "(%llu,%llu%c%c", &blk, &item, &close, &extra) != 3 ||
        close != ')' || blk > 4294967295ULL || item > 65535ULL)
        return false;
    out = v;
    return true;
}

class PgSession;

// The commands of one run's pipeline.
enum class PipelineStep : uint8_t {
    Begin,
    Savepoint,
    Prepare,
    PrepareByValues,
    Setting,
    Row,
    Release,
    Probe,
    Commit
};

class PgStmt final : public StmtCore {
  public:
    PgStmt(PgSession& s, std::weak_ptr<int> token, bool utf16);
    ~PgStmt() override;
    // The storage of a statement: the block of the last one deleted on this
    // thread is kept for the next one made (a stream makes and deletes a
    // statement at each definition and close, and a block of this size is
    // one the allocator looks for the longest). Each statement is still
    // made afresh in it.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

  protected:
    int run(const std::vector<std::vector<Param>>& params, ExecMode mode, ResultSet& rs) override;
    int describeOnly(ResultSet& rs) override;
    // Integers travel as their values (sendRow), spelled where they go as text.
    bool integersAsValues() const override { return true; }

  private:
    // One run; changed tells that a kept statement failed because its
    // result type changed. typeNulls prepares a new statement with each
    // placeholder that only NULLs are bound to typed by its bind's kind.
    int runOnce(const std::vector<std::vector<Param>>& params, ExecMode mode, ResultSet& rs,
                bool& changed, bool typeNulls = false);
    // The server's type of a value of p's kind.
    Oid typeOfKind(const Param& p);
    // The server's statement of text and types, prepared when none is kept
    // (with its NULL-only placeholders typed as nullTypes says, when given);
    // untyped tells that the server could not type a placeholder.
    int ensurePrepared(const std::vector<Oid>& types, const std::string& text,
                       const std::vector<Oid>& nullTypes, bool& untyped);
    int failFrom(PGresult* r);
    // The columns of a result: their types (domains included) and NULL-ness
    // from one catalogue query for all the table columns among them.
    void describeColumns(PGresult* r, ResultSet& rs);
    void describeColumnsFromCatalogue(PGresult* r, ResultSet& rs);
    // The rows of the results (the iterations' in order) become the result
    // set's, described from the first; the results are the set's from now on.
    // The rows of results (taken from the vector, which is left empty).
    void keepRows(std::vector<PGresult*>& results, ResultSet& rs);
    // Queues the prepared statement's execution with one row's values; false
    // (with ORA-1410) for a row id that is none.
    bool sendRow(const std::string& name, const std::vector<Param>& row,
                 const std::vector<Oid>& types, bool& sent);
    // Lets go of the server's statement (the session keeps it for the next
    // statement of the same text).
    void deallocate();
    // The server's statement of text and types (and the types of the
    // placeholders it was prepared with typed for their NULLs): the one
    // held, or one the session keeps (held from now on); false when the
    // server has none.
    bool takeKept(const std::string& text, const std::vector<Oid>& types,
                  const std::vector<Oid>& nullTypes = {});
    // A read of one long value by its row id answered from the session's
    // kept results (KeptLongValues.h); false when they do not hold it.
    bool answerFromKept(const std::vector<Param>& row, ResultSet& rs);
    // The description kept with the held statement, when it still holds
    // (no data definition since), else null.
    const PgDescribed* keptDescription() const;

    // False (with ORA-3114) when the session is gone or was opened again
    // since the statement was prepared on the server.
    bool sessionUsable();

    PgSession& session_;
    std::weak_ptr<int> token_; // expires with the session
    unsigned connGen_ = 0;
    // The server's prepared statement this one runs (shared with the
    // session's statement cache and other statements of the same text).
    std::shared_ptr<PgServerStmt> server_;
    int resultFormat_ = 0; // of the rows of the execution being sent: 1 binary
    // sendRow's arrays of values, lengths and formats, and of 64-bit integers
    // in binary, kept for the next row.
    std::vector<const char*> sendVals_;
    std::vector<int> sendLens_, sendFmts_;
    std::vector<char> sendInts_;
    // The storage of a run's parameter types, pipeline steps, results and
    // rows' results, kept for the next run.
    std::vector<Oid> runTypes_;
    std::vector<PipelineStep> runSteps_;
    std::vector<PGresult*> runResults_, runTuples_;
    uint64_t lockFor_ = 0; // the text prepared (its serial) locksRows_ was found for
    bool locksRows_ = false;
    // The text last given its row-id column, and what it became.
    std::string rowIdFor_, rowIdText_;
    // Whether the relation named so has row ids (a table's rows have; a
    // view's have not; a name the catalogue does not know counts as a
    // table's, so the query fails as it would).
    bool relationHasRowIds(const std::string& name);
};

// The settings every session starts with, then the environment's own
// options (the connection's options would replace them otherwise), which
// win where both set the same.
std::string sessionOptions() {
    // A table scan starts at the table's first row even while another
    // session scans it, so a query without an order gives its rows in the
    // order they are stored, whoever else reads the table.
    std::string o = "-c random_page_cost=1.1 -c synchronize_seqscans=off";
    if (const char* env = std::getenv("PGOPTIONS"))
        o += std::string(" ") + env;
    return o;
}

class PgSession final : public OraSession {
  public:
    explicit PgSession(const PgOptions& o) : opt_(o), stmts_(o.statementCache) {}
    ~PgSession() override { close(); }

    int open(const ConnectInfo& info) override {
        close();
        err_ = {};
        info_ = info;
        temps_.clear(); // they went with the connection
        std::vector<const char*> keys, vals;
        std::string user = pgName(info.user);
        auto add = [&](const char* k, const std::string& v) {
            if (!v.empty()) {
                keys.push_back(k);
                vals.push_back(v.c_str());
            }
        };
        add("service", info.alias);
        add("host", opt_.host);
        add("dbname", opt_.database);
        add("user", user);
        add("password", info.password);
        std::string enc = "UTF8", app = "oradrv";
        add("client_encoding", enc);
        add("application_name", app);
        // The engine's tables are read again and again and stay in the
        // cluster's cache, so an index probe costs little more than a
        // page read in order: with the default cost a short id list was
        // joined by hashing every row of the table instead of looking its
        // ids up. Sent with the connection, before any options of the
        // environment, which may set it otherwise.
        std::string options = sessionOptions();
        add("options", options);
        keys.push_back(nullptr);
        vals.push_back(nullptr);
        conn_ = PQconnectdbParams(keys.data(), vals.data(), 0);
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            forgetPassword(); // a failed open keeps no password for second sessions
            std::string msg = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // The server's text never holds the password; strip the line end.
            while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' '))
                msg.pop_back();
            int code = 12154;
            if (msg.find("password authentication failed") != std::string::npos ||
                (msg.find("role") != std::string::npos &&
                 msg.find("does not exist") != std::string::npos) ||
                msg.find("no password supplied") != std::string::npos)
                code = 1017;
            else if (msg.find("No such file") != std::string::npos ||
                     msg.find("Connection refused") != std::string::npos)
                code = 12541;
            close();
            err_ = oraError(code, msg);
            return kError;
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        corpusDir_ = corpusDirectory();
        ++gen_;
        stmts_.forget();
        longs_.forget();
        inTxn_ = false;
        stmtsInTxn_ = 0;
        lost_ = false;
        return kSuccess;
    }

    void close() override {
        aux_.reset();
        if (conn_)
            PQfinish(conn_);
        conn_ = nullptr;
        stmts_.forget(); // they went with the connection
        inTxn_ = false;
        forgetPassword();
    }

    int commit() override { return endTxn("COMMIT"); }
    int rollback() override { return endTxn("ROLLBACK"); }

    std::unique_ptr<OraStatement> newStatement() override {
        return std::make_unique<PgStmt>(*this, token_, opt_.utf16Text);
    }

    int describeTable(std::string_view owner, std::string_view table,
                      std::vector<ColumnDesc>& out) override {
        out.clear();
        err_ = {};
        if (!alive())
            return kError;
        std::string o = pgName(owner), t = pgName(table);
        const char* vals[2] = {o.c_str(), t.c_str()};
        PgResult r(PQexecParams(conn_,
                                "SELECT a.attname, a.atttypid, a.atttypmod, a.attnotnull "
                                "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE n.nspname = $1 AND c.relname = $2 AND a.attnum > 0 "
                                "AND NOT a.attisdropped ORDER BY a.attnum",
                                2, nullptr, vals, nullptr, nullptr, 0));
        if (!r.ok())
            return failFrom(r.r, "");
        if (PQntuples(r.r) == 0) {
            err_ = oraError(4043, "object " + std::string(owner) + "." + std::string(table) +
                                      " does not exist");
            return kError;
        }
        for (int i = 0; i < PQntuples(r.r); ++i) {
            ColumnDesc d;
            ColKind k;
            describeType(static_cast<Oid>(std::strtoul(PQgetvalue(r.r, i, 1), nullptr, 10)),
                         std::atoi(PQgetvalue(r.r, i, 2)), d, k);
            d.name = sqlcompat::nameFromPg(PQgetvalue(r.r, i, 0));
            d.nullable = PQgetvalue(r.r, i, 3)[0] == 't' ? 0 : 1;
            out.push_back(d);
        }
        return kSuccess;
    }

    int lobWrite(OraLob& lob, uint64_t offset, uint64_t& amount, const void* buf, uint64_t bufLen,
                 Charset charset) override {
        OraLob next = lob;
        if (lobApplyWrite(next, offset, amount, buf, bufLen, charset, opt_.utf16Text, err_) !=
            kSuccess)
            return kError;
        if (store(next) != kSuccess) {
            amount = 0;
            return kError;
        }
        lob = std::move(next);
        return kSuccess;
    }

    int lobCopy(OraLob& dst, const OraLob& src, uint64_t amount, uint64_t dstOffset,
                uint64_t srcOffset) override {
        OraLob next = dst;
        if (lobApplyCopy(next, src, amount, dstOffset, srcOffset, err_) != kSuccess)
            return kError;
        if (store(next) != kSuccess)
            return kError;
        dst = std::move(next);
        return kSuccess;
    }

    std::unique_ptr<OraSession> secondSession(uint32_t lockTimeoutMs) override {
        err_ = {};
        if (!conn_) {
            err_ = oraError(3114, "not connected to ORACLE");
            return nullptr;
        }
        auto other = std::make_unique<PgSession>(opt_);
        if (other->open(info_) != kSuccess) {
            err_ = other->error();
            return nullptr;
        }
        std::string set = "SET lock_timeout = " + std::to_string(lockTimeoutMs);
        if (!other->exec(set.c_str())) {
            err_ = other->error();
            return nullptr;
        }
        return other;
    }

    const OraError& error() const override { return err_; }

    // For the statements.
    PGconn* conn() { return conn_; }
    bool alive() {
        if (!conn_ || lost_ || PQstatus(conn_) != CONNECTION_OK) {
            err_ = oraError(3114, "not connected to ORACLE");
            lost_ = true;
            return false;
        }
        return true;
    }
    OraError& err() { return err_; }
    bool inTxn() const { return inTxn_; }
    unsigned stmtsInTxn() const { return stmtsInTxn_; }
    int begin() {
        if (inTxn_)
            return kSuccess;
        if (!exec("BEGIN"))
            return kError;
        inTxn_ = true;
        stmtsInTxn_ = 0;
        // Row versions that LOB writes made in an earlier transaction are
        // committed or undone: their row ids name nothing of this one.
        moved_.clear();
        return kSuccess;
    }
    void countStmt() { ++stmtsInTxn_; }
    // The long values of the latest results (any change forgets them).
    KeptLongValues& longs() { return longs_; }
    void noTxn() { inTxn_ = false; }
    // A BEGIN that went in a pipeline: the transaction is open.
    void began() {
        inTxn_ = true;
        stmtsInTxn_ = 0;
        moved_.clear();
    }
    // The connection cannot be used any more.
    void lose() {
        lost_ = true;
        inTxn_ = false;
        err_ = oraError(3113, "end-of-file on communication channel");
    }
    bool exec(const char* sql) {
        PgResult r(PQexec(conn_, sql));
        if (r.ok())
            return true;
        failFrom(r.r, "");
        return false;
    }
    int failFrom(PGresult* r, std::string_view oracleSql) {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const char* msg = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (PQstatus(conn_) != CONNECTION_OK || !state) {
            lost_ = PQstatus(conn_) != CONNECTION_OK;
            err_ = oraError(3113, "end-of-file on communication channel");
            inTxn_ = false;
            return kError;
        }
        err_ = oraError(oraFromSqlState(state, oracleSql, msg ? msg : ""), msg ? msg : "");
        if (std::string(state).substr(0, 2) == "08" || std::strncmp(state, "57P0", 4) == 0)
            lost_ = true;
        return kError;
    }
    // Oracle's view of a PostgreSQL type (typmod as the column has it).
    void describeType(Oid oid, int32_t typmod, ColumnDesc& d, ColKind& kind);
    // The oid of a type by its qualified name (cached); 0 when it has none.
    Oid typeOid(const char* name);
    // True for a character type whose binary form is its text as is.
    bool textSentAsIs(Oid oid);

    unsigned generation() const { return gen_; }
    // Counts the data definition the session ran: results described before
    // are described again.
    unsigned ddlCount() const { return ddlCount_; }
    void ranDdl() {
        ++ddlCount_;
        stmts_.giveUpAll();
        dropUnwanted();
    }
    // The statements kept prepared on the server (PgStmtCache.h).
    PgStmtCache& stmts() { return stmts_; }
    // A name for a statement to prepare on the server.
    std::string newStmtName() { return "oradrv_" + std::to_string(++stmtIds_); }
    // Deallocates on the server the statements the cache gave up, in one
    // round trip (each name exists there: the cache keeps only statements
    // the server prepared, and forgets them with the connection).
    void dropUnwanted() {
        std::vector<std::string> names = stmts_.takeUnwanted();
        if (names.empty() || !conn_ || lost_ || PQstatus(conn_) != CONNECTION_OK)
            return;
        std::string sql;
        for (const std::string& n : names)
            sql += "DEALLOCATE " + n + ";";
        PQclear(PQexec(conn_, sql.c_str()));
    }
    // The temporary tables the session made (names as PostgreSQL keeps them).
    const std::set<std::string>& temps() const { return temps_; }
    void addTemp(const std::string& name) { temps_.insert(name); }
    // A block's function is made on a connection of its own, outside the
    // session's transaction: it is committed at once, so a rollback keeps it
    // and other sessions never wait for it. The same block made first by
    // another role (the name is the hash of the body and the types) is that
    // function; only its owner may replace it. 0, or kError with the error.
    // The auxiliary connection (made on first use, with a lock timeout so
    // that it never waits long for this session's locks); null with err_
    // set when it cannot be opened.
    PGconn* auxConn() {
        if (!aux_) {
            aux_ = std::make_unique<PgSession>(opt_);
            if (aux_->open(info_) != kSuccess || !aux_->exec("SET lock_timeout = 5000")) {
                err_ = aux_->error();
                aux_.reset();
                return nullptr;
            }
        }
        return aux_->conn();
    }
    // A failure on the auxiliary connection, as this session's error.
    void auxFailed(PGresult* r, std::string_view oracleSql) {
        aux_->failFrom(r, oracleSql);
        err_ = aux_->error();
        if (aux_->lost_)
            aux_.reset();
    }
    int makeBlockFunction(const std::string& fn, const std::string& create) {
        if (!auxConn())
            return kError;
        PgResult r(PQexec(aux_->conn(), create.c_str()));
        if (r.ok())
            return kSuccess;
        const char* state = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
        if (state && (std::strcmp(state, "42501") == 0 || std::strcmp(state, "42723") == 0 ||
                      std::strcmp(state, "23505") == 0)) {
            std::string name = fn.substr(fn.find('.') + 1);
            // Made by this user (by another session of his): a function of
            // that name that another user made is never run.
            std::string probe = "SELECT 1 FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace "
                                "n ON n.oid = p.pronamespace WHERE n.nspname = 'plsql_blocks' "
                                "AND p.proowner = (SELECT oid FROM pg_catalog.pg_roles WHERE "
                                "rolname = current_user) AND p.proname = '" +
                                name + "'";
            PgResult e(PQexec(aux_->conn(), probe.c_str()));
            if (e.status() == PGRES_TUPLES_OK && PQntuples(e.r) == 1)
                return kSuccess;
        }
        aux_->failFrom(r.r, "");
        err_ = aux_->error();
        if (aux_->lost_)
            aux_.reset();
        return kError;
    }
    // Block functions known to exist.
    bool hasBlock(const std::string& fn) const { return blocks_.count(fn) > 0; }
    void addBlock(const std::string& fn) { blocks_.insert(fn); }

    const std::string& corpusDir() const { return corpusDir_; }

  private:
    std::string corpusDir_; // the statement corpus's, read when the session opened
    unsigned stmtIds_ = 0;
    // A written LOB goes back to its row (a temporary LOB or one that was
    // never fetched has none). The row id follows the row's new version.
    int store(OraLob& lob) {
        longs_.forget();
        if (lob.temporary || lob.table == 0 || (lob.column <= 0 && lob.columnName.empty()))
            return kSuccess;
        if (!alive())
            return kError;
        if (lob.rowId.empty()) {
            err_ = oraError(22292, "cannot open a LOB in read-write mode without a row id");
            return kError;
        }
        // The column by its number, or by its name (a RETURNING target).
        std::string t = std::to_string(lob.table), c = std::to_string(lob.column);
        const char* nv[4] = {t.c_str(), c.c_str(), lob.columnName.c_str(), lob.field.c_str()};
        PgResult n(PQexecParams(conn_,
                                "SELECT a.attrelid::regclass::text, quote_ident(a.attname) "
                                "|| CASE WHEN $4 = '' THEN '' ELSE '.' || quote_ident($4) END "
                                "FROM pg_attribute a WHERE a.attrelid = $1::oid "
                                "AND (a.attnum = $2::int2 OR ($2::int2 <= 0 AND a.attname = $3)) "
                                "AND a.attnum > 0 AND NOT a.attisdropped",
                                4, nullptr, nv, nullptr, nullptr, 0));
        if (!n.ok())
            return failFrom(n.r, "");
        if (PQntuples(n.r) != 1) {
            err_ = oraError(22275, "invalid LOB locator specified: its table is gone");
            return kError;
        }
        if (begin() != kSuccess || !exec("SAVEPOINT oradrv_sp"))
            return kError;
        // A row another locator of it has written since this one was fetched
        // has moved on (in this transaction: the moves of one that ended are
        // forgotten when the next begins).
        for (int hops = 0; hops < 10000; ++hops) {
            auto it = moved_.find({lob.table, lob.rowId});
            if (it == moved_.end())
                break;
            lob.rowId = it->second;
        }
        std::string sql = std::string("UPDATE ") + PQgetvalue(n.r, 0, 0) + " SET " +
                          PQgetvalue(n.r, 0, 1) + " = $1 WHERE ctid = $2::tid RETURNING ctid";
        countStmt();
        std::string text = toUtf8(lob.text);
        const std::string& value = lob.character ? text : lob.bytes;
        const char* vals[2] = {value.c_str(), lob.rowId.c_str()};
        int lens[2] = {static_cast<int>(value.size()), 0};
        int fmts[2] = {lob.character ? 0 : 1, 0};
        Oid types[2] = {lob.character ? kText : kBytea, kTid};
        PgResult r(PQexecParams(conn_, sql.c_str(), 2, types, vals, lens, fmts, 0));
        if (!r.ok()) {
            failFrom(r.r, "");
            OraError saved = err_;
            exec("ROLLBACK TO SAVEPOINT oradrv_sp");
            exec("RELEASE SAVEPOINT oradrv_sp");
            err_ = saved;
            return kError;
        }
        if (PQntuples(r.r) != 1) {
            exec("RELEASE SAVEPOINT oradrv_sp");
            err_ = oraError(22275, "invalid LOB locator specified: its row is gone");
            return kError;
        }
        std::string now = PQgetvalue(r.r, 0, 0);
        if (moved_.size() >= 100000)
            moved_.clear();
        if (now != lob.rowId)
            moved_[{lob.table, lob.rowId}] = now;
        lob.rowId = now;
        return exec("RELEASE SAVEPOINT oradrv_sp") ? kSuccess : kError;
    }

    int endTxn(const char* sql) {
        err_ = {};
        longs_.forget();
        if (!alive())
            return kError;
        if (!inTxn_)
            return kSuccess;
        inTxn_ = false;
        return exec(sql) ? kSuccess : kError;
    }
    const TypeInfo& typeInfo(Oid oid);

    PgOptions opt_;
    ConnectInfo info_; // for a second session; the password is never logged
    // The password is kept only while the session is open, for its second
    // sessions, and wiped when it closes or fails to open.
    void forgetPassword() {
        explicit_bzero(info_.password.data(), info_.password.size());
        info_.password.clear();
    }
    std::unique_ptr<PgSession> aux_; // makes block functions
    std::set<std::string> temps_;    // the session's temporary tables
    // Rows that LOB writes moved: (table, old ctid) -> new ctid.
    std::map<std::pair<uint32_t, std::string>, std::string> moved_;
    KeptLongValues longs_;
    PgStmtCache stmts_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    unsigned gen_ = 0;
    unsigned ddlCount_ = 0;
    PGconn* conn_ = nullptr;
    bool inTxn_ = false;
    bool lost_ = false;
    unsigned stmtsInTxn_ = 0;
    OraError err_;
    std::map<Oid, TypeInfo> types_;
    std::map<std::string, Oid> typeOids_;
    std::set<std::string> blocks_;
};

const TypeInfo& PgSession::typeInfo(Oid oid) {
    auto it = types_.find(oid);
    if (it != types_.end())
        return it->second;
    TypeInfo ti;
    std::string o = std::to_string(oid);
    const char* vals[1] = {o.c_str()};
    PgResult r(PQexecParams(conn_,
                            "SELECT t.typname, n.nspname, t.typbasetype, t.typtypmod "
                            "FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                            "WHERE t.oid = $1::oid",
                            1, nullptr, vals, nullptr, nullptr, 0));
    if (r.ok() && PQntuples(r.r) == 1) {
        ti.name = PQgetvalue(r.r, 0, 0);
        ti.schema = PQgetvalue(r.r, 0, 1);
        ti.base = static_cast<Oid>(std::strtoul(PQgetvalue(r.r, 0, 2), nullptr, 10));
        ti.baseTypmod = std::atoi(PQgetvalue(r.r, 0, 3));
    }
    return types_[oid] = ti;
}

bool PgSession::textSentAsIs(Oid oid) {
    // The character types' binary form is their text in the client's
    // encoding, as their output function writes it (padding included):
    // the built-in ones and orafce's two.
    if (oid == kText || oid == kVarchar || oid == kBpchar)
        return true;
    if (oid < 16384) // a built-in type of no such form
        return false;
    const TypeInfo& ti = typeInfo(oid);
    return ti.schema == "oracle" && (ti.name == "varchar2" || ti.name == "nvarchar2");
}

Oid PgSession::typeOid(const char* name) {
    if (!name)
        return 0;
    auto it = typeOids_.find(name);
    if (it != typeOids_.end())
        return it->second;
    const char* vals[1] = {name};
    PgResult r(PQexecParams(conn_, "SELECT pg_catalog.to_regtype($1)::oid", 1, nullptr, vals,
                            nullptr, nullptr, 0));
    Oid oid = 0;
    if (r.ok() && PQntuples(r.r) == 1 && !PQgetisnull(r.r, 0, 0))
        oid = static_cast<Oid>(std::strtoul(PQgetvalue(r.r, 0, 0), nullptr, 10));
    if (oid)
        typeOids_[name] = oid;
    return oid;
}

void PgSession::describeType(Oid oid, int32_t typmod, ColumnDesc& d, ColKind& kind) {
    d = ColumnDesc{};
    kind = ColKind::Text;
    // Domains of the compatibility schema and orafce's types by name.
    std::string stOwner; // an installation's own ST_GEOMETRY: its owner
    for (int depth = 0; depth < 4; ++depth) {
        const TypeInfo& ti = typeInfo(oid);
        if (depth == 0 && ti.name == "st_geometry" && ti.schema != "oracompat")
            stOwner = sqlcompat::upperText(ti.schema);
        // The geometry family's object types: named types of their schema.
        if (ti.schema == "mdsys") {
            d.type = 108;
            d.typeSchema = "MDSYS";
            d.typeName = sqlcompat::upperText(ti.name);
            return;
        }
        if (ti.schema == "oracompat") {
            if (ti.name == "long_raw")
                d.type = 24, kind = ColKind::Bytes;
            else if (ti.name == "raw")
                d.type = 23, d.size = 2000, kind = ColKind::Bytes;
            else if (ti.name == "blob")
                d.type = 113, d.size = 4000, kind = ColKind::Bytes;
            else if (ti.name == "clob")
                d.type = 112, d.size = 4000, d.csform = 1;
            else if (ti.name == "nclob")
                d.type = 112, d.size = 4000, d.csform = 2;
            else if (ti.name == "long")
                d.type = 8, d.csform = 1;
            else if (ti.name == "st_geometry") // the engine's own object type
                d.type = 108, d.typeSchema = stOwner.empty() ? "ORACOMPAT" : stOwner,
                d.typeName = "ST_GEOMETRY";
            else if (ti.name == "integer64")
                d.type = 2, d.size = 22, d.precision = 38, d.scale = 0, kind = ColKind::Number;
            else if (ti.name.compare(0, 7, "float_b") == 0) {
                d.type = 2, d.size = 22, kind = ColKind::Number;
                d.precision = static_cast<int16_t>(std::atoi(ti.name.c_str() + 7));
                d.scale = -127;
            }
            if (d.type)
                return;
        }
        if (ti.schema == "oracle" && ti.name == "date") {
            d.type = 12, d.size = 7, kind = ColKind::Date;
            return;
        }
        if (ti.name == "varchar2" || ti.name == "nvarchar2") {
            d.type = 1;
            d.size = static_cast<uint16_t>(typmod > 4 ? typmod - 4 : 4000);
            d.csform = ti.name == "nvarchar2" ? 2 : 1;
            // A national column's data size is in bytes of its UTF-16 set.
            if (d.csform == 2)
                d.size = static_cast<uint16_t>(2 * d.size);
            return;
        }
        if (ti.base == 0)
            break;
        if (typmod < 0)
            typmod = ti.baseTypmod;
        oid = ti.base;
    }
    switch (oid) {
    case kNumeric:
        d.type = 2, d.size = 22, kind = ColKind::Number;
        if (typmod >= 4) {
            d.precision = static_cast<int16_t>(((typmod - 4) >> 16) & 0xFFFF);
            d.scale = static_cast<int16_t>((typmod - 4) & 0xFFFF);
        } else {
            d.precision = 0, d.scale = -127;
        }
        break;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        d.type = 2, d.size = 22, d.precision = 0, d.scale = -127, kind = ColKind::Number;
        break;
    case kFloat4:
    case kFloat8:
        d.type = 2, d.size = 22, d.precision = 126, d.scale = -127, kind = ColKind::Number;
        break;
    case kDate:
    case kTimestamp:
    case kTimestamptz:
        d.type = 12, d.size = 7, kind = ColKind::Date;
        break;
    case kBytea:
        d.type = 23, d.size = 2000, kind = ColKind::Bytes;
        break;
    case kBpchar:
        d.type = 96, d.size = static_cast<uint16_t>(typmod > 4 ? typmod - 4 : 1), d.csform = 1;
        break;
    case kNumericArr:
        d.type = 108, d.typeName = "ZELNUMTAB", kind = ColKind::NumArray;
        break;
    case kBool:
        d.type = 1, d.size = 5, d.csform = 1;
        break;
    default:
        d.type = 1;
        d.size = static_cast<uint16_t>(typmod > 4 ? typmod - 4 : 4000);
        d.csform = 1;
        break;
    }
}

namespace {

// The block PgStmt's operator delete keeps for the thread's next statement.
struct SpareStmtBlock {
    void* block = nullptr;
    ~SpareStmtBlock() { ::operator delete(block); }
};
thread_local SpareStmtBlock spareStmtBlock;

} // namespace

void* PgStmt::operator new(std::size_t size) {
    SpareStmtBlock& spare = spareStmtBlock;
    if (size == sizeof(PgStmt) && spare.block != nullptr)
        return std::exchange(spare.block, nullptr);
    return ::operator new(size);
}

void PgStmt::operator delete(void* block) noexcept {
    SpareStmtBlock& spare = spareStmtBlock;
    if (spare.block == nullptr)
        spare.block = block;
    else
        ::operator delete(block);
}

PgStmt::PgStmt(PgSession& s, std::weak_ptr<int> token, bool utf16)
    : StmtCore(utf16, s.corpusDir()), session_(s), token_(std::move(token)) {}

PgStmt::~PgStmt() {
    if (!token_.expired())
        deallocate();
}

// The server's refusal of a prepared statement whose result type changed
// since it was prepared (its tables were altered).
bool resultTypeChanged(const PGresult* r) {
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const char* msg = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    return state && std::strcmp(state, "0A000") == 0 && msg &&
           std::strncmp(msg, "cached plan must not change result type", 39) == 0;
}

bool PgStmt::sessionUsable() {
    if (token_.expired()) {
        fail(3114, "not connected to ORACLE");
        return false;
    }
    if (connGen_ != session_.generation())
        server_.reset(); // the server that held it is gone
    if (!session_.alive()) {
        err_ = session_.err();
        return false;
    }
    return true;
}

void PgStmt::deallocate() {
    if (!server_)
        return;
    if (token_.expired() || connGen_ != session_.generation()) {
        server_.reset(); // gone with its connection
        return;
    }
    session_.stmts().release(server_);
    session_.dropUnwanted();
}

bool PgStmt::takeKept(const std::string& text, const std::vector<Oid>& types,
                      const std::vector<Oid>& nullTypes) {
    if (server_ && connGen_ == session_.generation() && server_->text == text &&
        server_->types == types && server_->nullTypes == nullTypes)
        return true;
    deallocate();
    server_ = session_.stmts().find(text, types, nullTypes);
    connGen_ = session_.generation();
    return server_ != nullptr;
}

const PgDescribed* PgStmt::keptDescription() const {
    if (!server_ || connGen_ != session_.generation() || server_->described.sig.empty() ||
        server_->described.ddl != session_.ddlCount())
        return nullptr;
    return &server_->described;
}

int PgStmt::failFrom(PGresult* r) {
    session_.failFrom(r, oracleSql_);
    err_ = session_.err();
    return kError;
}

int PgStmt::ensurePrepared(const std::vector<Oid>& types, const std::string& text,
                           const std::vector<Oid>& nullTypes, bool& untyped) {
    untyped = false;
    if (takeKept(text, types, nullTypes))
        return kSuccess;
    auto made = std::make_shared<PgServerStmt>();
    made->name = session_.newStmtName();
    std::vector<Oid> sent = types;
    for (size_t i = 0; i < nullTypes.size() && i < sent.size(); ++i)
        if (!sent[i])
            sent[i] = nullTypes[i];
    PgResult r(PQprepare(session_.conn(), made->name.c_str(), text.c_str(),
                         static_cast<int>(sent.size()), sent.empty() ? nullptr : sent.data()));
    if (!r.ok()) {
        untyped = untypedParameter(r.r);
        return failFrom(r.r);
    }
    made->text = text;
    made->types = types;
    made->nullTypes = nullTypes;
    server_ = made;
    connGen_ = session_.generation();
    session_.stmts().add(server_);
    session_.dropUnwanted();
    return kSuccess;
}

void PgStmt::describeColumns(PGresult* r, ResultSet& rs) {
    const int nf = PQnfields(r);
    const bool kept = server_ && connGen_ == session_.generation();
    const PgDescribed* d = keptDescription();
    bool same = d && d->sig.size() == static_cast<size_t>(nf);
    for (int c = 0; same && c < nf; ++c) {
        const PgColumnSig& k = d->sig[static_cast<size_t>(c)];
        // (The names compared in place: a column's name has no NUL.)
        same = k.table == PQftable(r, c) && k.column == PQftablecol(r, c) &&
               k.type == PQftype(r, c) && k.mod == PQfmod(r, c) &&
               std::strcmp(k.name.c_str(), PQfname(r, c)) == 0;
    }
    if (same) {
        if (takeSpareColumns(rs, d->serial))
            return;
        rs.cols = d->cols;
        rs.kinds = d->kinds;
        rs.originTable = d->originTable;
        rs.originColumn = d->originColumn;
        rs.describedAs = d->serial;
        return;
    }
    describeColumnsFromCatalogue(r, rs);
    if (!kept || nf == 0)
        return;
    std::vector<PgColumnSig> sig;
    sig.reserve(static_cast<size_t>(nf));
    for (int c = 0; c < nf; ++c)
        sig.push_back(PgColumnSig{PQftable(r, c), PQftablecol(r, c), PQftype(r, c), PQfmod(r, c),
                                  PQfname(r, c)});
    bool binary = true;
    for (const PgColumnSig& k : sig)
        binary = binary && (binaryReadable(k.type) || session_.textSentAsIs(k.type));
    static std::atomic<uint64_t> serials{0};
    server_->described = PgDescribed{session_.ddlCount(), std::move(sig),  rs.cols, rs.kinds,
                                     rs.originTable,      rs.originColumn, binary,  ++serials};
    rs.describedAs = server_->described.serial;
}

void PgStmt::describeColumnsFromCatalogue(PGresult* r, ResultSet& rs) {
    const int nf = PQnfields(r);
    rs.cols.assign(static_cast<size_t>(nf), ColumnDesc{});
    rs.kinds.assign(static_cast<size_t>(nf), ColKind::Text);
    rs.originTable.clear();
    rs.originColumn.clear();
    struct Declared {
        Oid table = 0;
        int column = 0;
        Oid type = 0;
        int32_t mod = -1;
        bool notNull = false;
    };
    std::vector<Declared> declared;
    std::string tables = "{", columns = "{";
    for (int c = 0; c < nf; ++c) {
        const Oid table = PQftable(r, c);
        const int tcol = PQftablecol(r, c);
        if (table == InvalidOid || tcol <= 0)
            continue;
        tables += (tables.size() > 1 ? "," : "") + std::to_string(table);
        columns += (columns.size() > 1 ? "," : "") + std::to_string(tcol);
    }
    if (tables.size() > 1) {
        tables += '}';
        columns += '}';
        const char* vals[2] = {tables.c_str(), columns.c_str()};
        PgResult q(PQexecParams(session_.conn(),
                                "SELECT a.attrelid, a.attnum, a.atttypid, a.atttypmod, "
                                "a.attnotnull FROM pg_catalog.pg_attribute a JOIN "
                                "unnest($1::oid[], $2::int2[]) AS k(rel, num) "
                                "ON a.attrelid = k.rel AND a.attnum = k.num",
                                2, nullptr, vals, nullptr, nullptr, 0));
        if (q.status() == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(q.r); ++i) {
                Declared d;
                d.table = static_cast<Oid>(std::strtoul(PQgetvalue(q.r, i, 0), nullptr, 10));
                d.column = std::atoi(PQgetvalue(q.r, i, 1));
                d.type = static_cast<Oid>(std::strtoul(PQgetvalue(q.r, i, 2), nullptr, 10));
                d.mod = std::atoi(PQgetvalue(q.r, i, 3));
                d.notNull = PQgetvalue(q.r, i, 4)[0] == 't';
                declared.push_back(d);
            }
    }
    for (int c = 0; c < nf; ++c) {
        Oid type = PQftype(r, c);
        int32_t mod = PQfmod(r, c);
        bool notNull = false;
        const Oid table = PQftable(r, c);
        const int tcol = PQftablecol(r, c);
        const bool fromTable = table != InvalidOid && tcol > 0;
        if (fromTable)
            for (const Declared& d : declared)
                if (d.table == table && d.column == tcol) {
                    // A table column: its declared type and NULL-ness.
                    type = d.type;
                    mod = d.mod;
                    notNull = d.notNull;
                    break;
                }
        session_.describeType(type, mod, rs.cols[c], rs.kinds[c]);
        // A computed binary column (the branches of a UNION ALL of long
        // binary columns, as the version filters write them) reaches us as
        // the base type, its declared type lost: its values are of any
        // length, so it is a long binary column.
        if (!fromTable && type == kBytea)
            rs.cols[c].type = 24, rs.cols[c].size = 0;
        rs.cols[c].name = sqlcompat::nameFromPg(PQfname(r, c));
        rs.cols[c].nullable = notNull ? 0 : 1;
        rs.originTable.push_back(fromTable ? table : 0);
        rs.originColumn.push_back(static_cast<int16_t>(fromTable ? tcol : 0));
    }
    // The row ids asked for (withRowIdColumn) leave the select list.
    if (nf > 0 && std::strcmp(PQfname(r, nf - 1), kRowIdColumn) == 0) {
        rs.cols.pop_back();
        rs.kinds.pop_back();
        rs.originTable.pop_back();
        rs.originColumn.pop_back();
    }
}

bool PgStmt::relationHasRowIds(const std::string& name) {
    const char* vals[1] = {name.c_str()};
    PgResult r(PQexecParams(session_.conn(),
                            "SELECT c.relkind FROM pg_catalog.pg_class c "
                            "WHERE c.oid = pg_catalog.to_regclass($1)",
                            1, nullptr, vals, nullptr, nullptr, 0));
    if (r.status() != PGRES_TUPLES_OK || PQntuples(r.r) != 1)
        return true;
    const char kind = PQgetvalue(r.r, 0, 0)[0];
    return kind == 'r' || kind == 'p' || kind == 'm';
}

void PgStmt::keepRows(std::vector<PGresult*>& results, ResultSet& rs) {
    if (results.empty())
        return;
    describeColumns(results.front(), rs);
    const int nf = PQnfields(results.front());
    const bool rowIds = static_cast<size_t>(nf) > rs.cols.size();
    std::string rowId;
    for (PGresult* r : results) {
        const int n = PQntuples(r);
        rs.rowsPerIter.push_back(static_cast<uint32_t>(n));
        for (int i = 0; rowIds && i < n; ++i) {
            const char* v = PQgetvalue(r, i, nf - 1);
            if (PQfformat(r, nf - 1) == 1 &&
                binaryValue(PQftype(r, nf - 1), v, size_t(PQgetlength(r, i, nf - 1)), rowId))
                rs.rowIds.push_back(rowId);
            else
                rs.rowIds.emplace_back(v);
        }
    }
    // The long values of a table's column, beside the row ids of the same
    // table, are kept for reads by row id.
    PGresult* first = results.size() == 1 && tr_.tablesOnce ? results.front() : nullptr;
    std::vector<size_t> longCols;
    for (size_t c = 0; first && c < rs.cols.size(); ++c)
        if ((rs.cols[c].type == 24 || rs.cols[c].type == 8) && c < rs.originTable.size() &&
            rs.originTable[c] != 0 && rs.originColumn[c] > 0)
            longCols.push_back(c);
    if (results.size() == 1)
        rs.source = std::make_shared<PgRows>(results.front(), rs.kinds);
    else
        rs.source = std::make_shared<PgRows>(std::move(results), rs.kinds);
    results.clear();
    for (size_t c : longCols)
        for (int k = 0; k < nf; ++k)
            if (PQftable(first, k) == rs.originTable[c] && PQftablecol(first, k) == -1) {
                session_.longs().keep(rs.source, rs.originTable[c], rs.originColumn[c], c,
                                      static_cast<size_t>(k));
                break;
            }
}

bool PgStmt::answerFromKept(const std::vector<Param>& row, ResultSet& rs) {
    const PgDescribed* d = keptDescription();
    if (!d || d->sig.size() != 1 || d->cols.size() != 1 || row.size() != 1 || row[0].null ||
        d->sig[0].table == InvalidOid || d->sig[0].column <= 0)
        return false;
    std::string rowId;
    if (!rowIdText(paramText(row[0]), rowId))
        return false;
    std::shared_ptr<const RowSource> rows;
    size_t r = 0, c = 0;
    if (!session_.longs().find(d->sig[0].table, static_cast<int16_t>(d->sig[0].column), rowId, rows,
                               r, c))
        return false;
    rs.cols = d->cols;
    rs.kinds = d->kinds;
    rs.originTable = d->originTable;
    rs.originColumn = d->originColumn;
    rs.rowsPerIter.push_back(1);
    rs.source = std::make_shared<OneCellRows>(std::move(rows), r, c);
    if (session_.inTxn())
        session_.countStmt();
    return true;
}

int PgStmt::describeOnly(ResultSet& rs) {
    if (!sessionUsable())
        return kError;
    if (tr_.runAs != sqlcompat::RunAs::Statement)
        return kSuccess; // DDL and blocks describe no select list
    std::vector<Oid> types(tr_.binds.size() - tr_.outBinds, 0);
    for (size_t i = 0; i < types.size(); ++i)
        types[i] = ruleType(tr_.bindTypes[i]);
    const std::string text = inTempSchema(tr_.text, session_.temps());
    const bool txn = session_.inTxn();
    if (txn && !session_.exec("SAVEPOINT oradrv_sp"))
        return (err_ = session_.err(), kError);
    // The server describes a kept statement as its tables are now (another
    // session may have changed them since); one whose result type changed
    // is given up and the text prepared afresh, once.
    // A text the server cannot type with its untyped placeholders is
    // prepared with those typed as the NULLs bound to them would be (see
    // runOnce), once; a placeholder nothing is bound to yet is taken as
    // characters, as Oracle describes an unbound bind.
    int st = kSuccess;
    std::vector<Oid> nullTypes;
    bool describedAgain = false;
    for (;;) {
        const bool wasKept = takeKept(text, types, nullTypes);
        bool untyped = false;
        st = ensurePrepared(types, text, nullTypes, untyped);
        if (st != kSuccess && untyped && nullTypes.empty()) {
            nullTypes.assign(types.size(), 0);
            bool any = false;
            for (size_t i = 0; i < types.size(); ++i) {
                ParamKind kind = ParamKind::Text;
                if (!types[i] && (boundNullKind(i, kind) || !isBound(i))) {
                    Param p;
                    p.kind = kind;
                    nullTypes[i] = typeOfKind(p);
                    any = true;
                }
            }
            const OraError first = err_;
            if (any && (!txn || session_.exec("ROLLBACK TO SAVEPOINT oradrv_sp"))) {
                if (ensurePrepared(types, text, nullTypes, untyped) == kSuccess)
                    st = kSuccess;
                else
                    err_ = first; // fails as the text did
            }
        }
        if (st != kSuccess)
            break;
        PgResult d(PQdescribePrepared(session_.conn(), server_->name.c_str()));
        if (d.ok()) {
            describeColumns(d.r, rs);
            break;
        }
        const bool again = wasKept && !describedAgain && resultTypeChanged(d.r);
        describedAgain = true;
        st = failFrom(d.r);
        if (!again)
            break;
        session_.stmts().giveUp(server_);
        deallocate();
        if (txn && !session_.exec("ROLLBACK TO SAVEPOINT oradrv_sp")) {
            err_ = session_.err();
            break;
        }
    }
    if (txn)
        session_.exec(st == kSuccess ? "RELEASE SAVEPOINT oradrv_sp"
                                     : "ROLLBACK TO SAVEPOINT oradrv_sp");
    return st;
}

int PgStmt::run(const std::vector<std::vector<Param>>& params, ExecMode mode, ResultSet& rs) {
    bool changed = false;
    int st = runOnce(params, mode, rs, changed);
    if (st == kSuccess || !changed)
        return st;
    // A kept statement whose result type changed under it (another session
    // altered its table): the server refused to run it and the statement
    // was undone. It is given up and the text prepared afresh, once.
    session_.stmts().giveUp(server_);
    deallocate();
    rs = ResultSet{};
    return runOnce(params, mode, rs, changed);
}

int PgStmt::runOnce(const std::vector<std::vector<Param>>& params, ExecMode mode, ResultSet& rs,
                    bool& changed, bool typeNulls) {
    using sqlcompat::RunAs;
    changed = false;
    if (!sessionUsable())
        return kError;
    // A block that ends with COMMIT commits what it did.
    if (tr_.runAs == RunAs::Block && tr_.commitsAtEnd && !tr_.autonomous)
        mode = ExecMode::CommitOnSuccess;
    switch (tr_.runAs) {
    case RunAs::NoOp:
        return kSuccess;
    case RunAs::Commit:
        return session_.commit() == kSuccess ? kSuccess : (err_ = session_.err(), kError);
    case RunAs::Rollback:
        return session_.rollback() == kSuccess ? kSuccess : (err_ = session_.err(), kError);
    case RunAs::SetTransaction:
        if (session_.inTxn() && session_.stmtsInTxn() > 0)
            return fail(1453, "SET TRANSACTION must be first statement of transaction");
        if (session_.begin() != kSuccess)
            return (err_ = session_.err(), kError);
        session_.countStmt();
        return kSuccess;
    case RunAs::Ddl: {
        session_.ranDdl();
        session_.longs().forget();
        // Oracle commits before DDL and after it, whether it succeeds or not.
        if (session_.inTxn() && session_.commit() != kSuccess)
            return (err_ = session_.err(), kError);
        if (!tr_.binds.empty())
            return fail(1027, "bind variables not allowed for data definition operations");
        DdlPreCheck pre = ddlPreCheck(tr_.text);
        if (!pre.query.empty()) {
            std::vector<const char*> vals;
            for (const std::string& p : pre.params)
                vals.push_back(p.c_str());
            PgResult q(PQexecParams(session_.conn(), pre.query.c_str(),
                                    static_cast<int>(vals.size()), nullptr, vals.data(), nullptr,
                                    nullptr, 0));
            if (q.ok() && PQntuples(q.r) > 0)
                return fail(pre.code, pre.message);
        }
        const std::string ddl = inTempSchema(tr_.text, session_.temps());
        PgResult r(PQexec(session_.conn(), ddl.c_str()));
        session_.noTxn();
        if (!r.ok()) {
            // A constraint the rows break: they go to the exceptions table
            // the statement names, and the statement still fails.
            const char* state = PQresultErrorField(r.r, PG_DIAG_SQLSTATE);
            const DdlPreCheck fill = exceptionsFill(tr_.text, tr_.exceptionsInto);
            if (!fill.query.empty() && state &&
                (std::strcmp(state, "23505") == 0 || std::strcmp(state, "23503") == 0 ||
                 std::strcmp(state, "23502") == 0)) {
                std::vector<const char*> vals;
                for (const std::string& p : fill.params)
                    vals.push_back(p.c_str());
                PgResult f(PQexecParams(session_.conn(), fill.query.c_str(),
                                        static_cast<int>(vals.size()), nullptr, vals.data(),
                                        nullptr, nullptr, 0));
            }
            return failFrom(r.r);
        }
        // A temporary table made: its name is the session's from now on.
        std::vector<sqlcompat::Token> toks;
        std::string terr;
        if (sqlcompat::tokenize(ddl, toks, terr)) {
            std::vector<const sqlcompat::Token*> w;
            for (const sqlcompat::Token& t : toks)
                if (t.kind != sqlcompat::TokKind::Space && t.kind != sqlcompat::TokKind::Comment)
                    w.push_back(&t);
            if (w.size() > 3 && sqlcompat::isWord(*w[0], "CREATE") &&
                sqlcompat::isWord(*w[1], "TEMP") && sqlcompat::isWord(*w[2], "TABLE"))
                session_.addTemp(w[3]->kind == sqlcompat::TokKind::QuotedIdent
                                     ? w[3]->text
                                     : sqlcompat::lowerText(w[3]->text));
        }
        return kSuccess;
    }
    case RunAs::Statement:
    case RunAs::Block:
        break;
    }
    // Whatever else than a query may change what the kept results hold.
    if (tr_.runAs != RunAs::Statement || tr_.stmtType != sqlcompat::kStmtSelect)
        session_.longs().forget();
    // An autonomous block leaves the session's transaction alone.
    const bool own = tr_.runAs == RunAs::Block && tr_.autonomous;

    const size_t np = tr_.binds.size() - tr_.outBinds; // RETURNING targets are not sent
    LentVector<Oid> lentTypes(runTypes_);
    std::vector<Oid>& types = *lentTypes;
    types.resize(np); // (lent empty: every type 0)
    // Each placeholder's type: the translation's, else that of the first
    // value bound to it (a kind of fixed type found in line, an object's
    // type asked for).
    const std::string* ruleTypes = tr_.bindTypes.data();
    Oid* typeOf = types.data();
    for (size_t i = 0; i < np; ++i) {
        Oid type = ruleType(ruleTypes[i]);
        if (type == 0)
            for (const auto& row : params) {
                const Param& p = row[i];
                if (!p.null) {
                    type = p.kind == ParamKind::Object ? typeOfKind(p) : plainTypeOf(p.kind);
                    break;
                }
            }
        typeOf[i] = type;
    }
    // A placeholder that only NULLs are bound to stays untyped: the server
    // takes its type from where it stands (a NULL into a DATE column bound
    // as characters). Where nothing tells it (a bind tested by IS NULL, alone
    // or before it is compared with a column; an argument of a function of
    // several forms) the server refuses the text, which is then prepared
    // with the NULLs typed as their binds are, as Oracle binds them. That
    // statement is kept with the types it gave the NULLs: the same text with
    // NULLs of the same kinds takes it at once, and any other statement
    // keeps its untyped NULLs.
    std::vector<Oid> nullTypes, typedNulls;
    if (!params.empty() && std::find(types.begin(), types.end(), Oid{0}) != types.end()) {
        nullTypes.assign(np, 0);
        for (size_t i = 0; i < np; ++i)
            if (!types[i])
                nullTypes[i] = typeOfKind(params[0][i]);
    }
    if (typeNulls) {
        typedNulls = types;
        for (size_t i = 0; i < np; ++i)
            if (!typedNulls[i])
                typedNulls[i] = nullTypes[i];
    }
    const std::vector<Oid>& prepareTypes = typeNulls ? typedNulls : types;
    // The text run: the translation's own, unless the session's temporary
    // tables, a block's function or the row ids' column make another.
    std::string ownText;
    const std::string* runText = &tr_.text;
    if (!session_.temps().empty()) {
        ownText = inTempSchema(tr_.text, session_.temps());
        runText = &ownText;
    }
    if (tr_.runAs == RunAs::Block) {
        nullTypes.clear(); // a block's placeholders are typed as their binds
        // The block becomes a function of its placeholders (all IN OUT, as
        // OCI treats a block's binds), typed as the values bound to them:
        // integers and numbers as numeric, characters as text, so that they
        // pass as they are (and stay writable) to the packages' procedures,
        // which take those types.
        std::string sig, args, call;
        for (size_t i = 0; i < np; ++i) {
            ParamKind k = params.empty() ? ParamKind::Text : params[0][i].kind;
            const char* ty = k == ParamKind::Object      ? params[0][i].pgType
                             : k == ParamKind::Int       ? "numeric"
                             : k == ParamKind::Numeric   ? "numeric"
                             : k == ParamKind::Float     ? "float8"
                             : k == ParamKind::Timestamp ? "timestamp"
                             : k == ParamKind::Bytes     ? "bytea"
                             : k == ParamKind::NumArray  ? "numeric[]"
                             : k == ParamKind::TextArray ? "text[]"
                                                         : "text";
            types[i] = k == ParamKind::Object      ? session_.typeOid(params[0][i].pgType)
                       : k == ParamKind::Int       ? kNumeric
                       : k == ParamKind::Numeric   ? kNumeric
                       : k == ParamKind::Float     ? kFloat8
                       : k == ParamKind::Timestamp ? kTimestamp
                       : k == ParamKind::Bytes     ? kBytea
                       : k == ParamKind::NumArray  ? kNumericArr
                       : k == ParamKind::TextArray ? kTextArr
                                                   : kText;
            std::string pname = sqlcompat::lowerText(tr_.binds[i]);
            args += std::string(i ? ", " : "") + "INOUT \"" + pname + "\" " + ty;
            call += std::string(i ? ", " : "") + "$" + std::to_string(i + 1);
            sig += ty;
            sig += ';';
        }
        // FNV-1a of the body, the types, the owner and the session's user:
        // each user runs block functions of his own, never one that another
        // user made (and could have made to do something else).
        const char* login = PQuser(session_.conn());
        uint64_t h = 1469598103934665603ULL;
        for (char c :
             tr_.blockBody + "|" + sig + "|" + tr_.blockOwner + "|" + (login ? login : "")) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        std::string fn = std::string("plsql_blocks.b_") + hex;
        if (!session_.hasBlock(fn)) {
            if (tr_.blockBody.find("$oradrv$") != std::string::npos)
                return fail(3001, "unimplemented feature: block text holds the body quote");
            // A package runs with its owner's rights: while the block runs,
            // the owner whose packages it calls comes first on the search
            // path, so that the block's package entries are the owner's
            // (with the owner's rights), else those with the caller's rights
            // (package_entries), which reach the owner's tables through the
            // same path.
            std::string path;
            if (!tr_.blockOwner.empty())
                path = " SET search_path = " + tr_.blockOwner +
                       ", package_entries, \"$user\", oracle, oracompat, pg_catalog, public";
            std::string create = "CREATE FUNCTION " + fn + "(" + args + ")" +
                                 (np ? "" : " RETURNS void") + path +
                                 " LANGUAGE plpgsql AS $oradrv$\n#variable_conflict use_column\n" +
                                 tr_.blockBody + "\n$oradrv$";
            if (session_.makeBlockFunction(fn, create) != kSuccess) {
                err_ = session_.err();
                err_.code = 6550; // the block does not compile
                return kError;
            }
            session_.addBlock(fn);
        }
        ownText = np ? "SELECT * FROM " + fn + "(" + call + ")" : "SELECT " + fn + "()";
        runText = &ownText;
        if (own) {
            deallocate(); // this statement's text runs unprepared elsewhere
            // On the auxiliary connection, whose every statement is a
            // transaction of its own: the block commits when it returns, or
            // is undone when it fails. It waits for the session's locks no
            // longer than the auxiliary connection's lock timeout.
            const std::vector<Param>& row = params.front();
            std::vector<const char*> vals(np);
            std::vector<int> lens(np), fmts(np);
            std::vector<std::string> texts(np);
            for (size_t i = 0; i < np; ++i) {
                texts[i] = paramText(row[i]);
                vals[i] = row[i].null ? nullptr : texts[i].c_str();
                lens[i] = static_cast<int>(texts[i].size());
                fmts[i] = row[i].kind == ParamKind::Bytes ? 1 : 0;
            }
            PGconn* aux = session_.auxConn();
            if (!aux)
                return (err_ = session_.err(), kError);
            PgResult r(PQexecParams(aux, ownText.c_str(), static_cast<int>(np),
                                    np ? types.data() : nullptr, np ? vals.data() : nullptr,
                                    np ? lens.data() : nullptr, np ? fmts.data() : nullptr, 0));
            if (!r.ok()) {
                session_.auxFailed(r.r, oracleSql_);
                err_ = session_.err();
                return kError;
            }
            std::vector<PGresult*> one{r.release()};
            keepRows(one, rs);
            rs.affected = 1;
            return kSuccess;
        }
    }
    const bool query = tr_.runAs == RunAs::Statement && tr_.stmtType == sqlcompat::kStmtSelect;
    if (wantRowIds_ && query) {
        if (rowIdFor_ != *runText) {
            rowIdFor_ = *runText;
            rowIdText_ = withRowIdColumn(
                *runText, [this](const std::string& name) { return relationHasRowIds(name); });
        }
        runText = &rowIdText_;
    }
    const std::string& text = *runText;
    // A query takes no locks on Oracle: outside a transaction it runs in one
    // of its own that ends with it, unless it locks the rows it reads
    // (found once for the text prepared).
    if (query && lockFor_ != preparedSerial_) {
        lockFor_ = preparedSerial_;
        locksRows_ = locksRows(tr_.text);
    }
    const bool txn = !query || locksRows_ || session_.inTxn();
    // The session's kept statement of the text, or a new one to prepare.
    const bool prepare = typeNulls ? !takeKept(text, types, nullTypes)
                                   : !takeKept(text, types) &&
                                         (nullTypes.empty() || !takeKept(text, types, nullTypes));
    std::shared_ptr<PgServerStmt> made;
    if (prepare) {
        made = std::make_shared<PgServerStmt>();
        made->name = session_.newStmtName();
        made->text = text;
        made->types = types;
        if (typeNulls)
            made->nullTypes = nullTypes;
    } else if (query && tr_.rowIdRead && !locksRows_ && !wantRowIds_ && params.size() == 1 &&
               answerFromKept(params[0], rs))
        return kSuccess;
    // A query described before whose every column's type has a binary form
    // the driver reads asks for its rows in binary (a prepared statement's
    // result types never change: the server refuses to run it otherwise).
    resultFormat_ = 0;
    const PgDescribed* described = prepare ? nullptr : keptDescription();
    if (query && described && described->binary)
        resultFormat_ = 1;

    // A kept query with parameters plans once for any values (its generic
    // plan) after its first runs. Its estimates cannot see the values: a
    // search by ranges of bound values (a grid's cells and an envelope) is
    // taken to find almost nothing and joined row by row through indexes,
    // which costs about twice a hash join when the search finds hundreds
    // of rows (a map of a whole area). A query whose last two runs each
    // returned many rows (maps of an area drawn again) is planned for its
    // values at this run; small searches keep the generic plan, which suits
    // them and costs no planning, and so does the search after one large
    // search among small ones.
    const bool planForValues = query && !prepare && !types.empty() && params.size() == 1 &&
                               server_ && server_->largeRuns >= kPlanForValuesRuns;
    // Such a query run with the same values as at its last such run (a map
    // of the same area drawn again) runs a statement of its own: the text
    // with those values written in, which the server plans once, for them
    // (a statement without parameters keeps one plan), and plans again only
    // when its tables change; the session keeps it among its statements.
    // The values are written only as plain numbers of their types.
    std::shared_ptr<PgServerStmt> byValues;
    bool prepareByValues = false;
    if (planForValues && !wantRowIds_ && !server_->noByValues) {
        std::string valued;
        if (textWithValues(text, params[0], types, valued)) {
            byValues = session_.stmts().find(valued, {});
            if (!byValues && server_->lastValues == valued) {
                byValues = std::make_shared<PgServerStmt>();
                byValues->name = session_.newStmtName();
                byValues->text = std::move(valued);
                prepareByValues = true;
            } else if (!byValues) {
                server_->lastValues = std::move(valued);
            }
        }
    }
    const bool setPlan = planForValues && !byValues;
    struct HeldForTheRun {
        PgStmtCache& cache;
        std::shared_ptr<PgServerStmt>& stmt;
        ~HeldForTheRun() { cache.release(stmt); }
    } heldForTheRun{session_.stmts(), byValues};
    const std::vector<Param> noValues;
    const std::vector<Oid> noTypes;

    // One pipeline: [BEGIN], SAVEPOINT, [the prepare], [the plan setting],
    // every row, [the setting reset], RELEASE, [the probe], [COMMIT]. A
    // failing command makes the server skip the rest; the setting is then
    // undone with the implicit transaction or the savepoint.
    using Step = PipelineStep;
    PGconn* conn = session_.conn();
    // A kept query's single run outside a transaction is one command alone:
    // sent as it is (its Bind, Describe, Execute and Sync in one write, as
    // the pipeline sends them), without the pipeline's mode and its sync's
    // result to read and free.
    const bool alone = !txn && !prepare && !prepareByValues && !setPlan && params.size() == 1;
    if (!alone && PQenterPipelineMode(conn) != 1) {
        session_.lose();
        return (err_ = session_.err(), kError);
    }
    LentVector<Step> lentSteps(runSteps_);
    std::vector<Step>& steps = *lentSteps;
    bool sent = true;
    auto command = [&](const char* sql, Step step) {
        if (sent && PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1)
            steps.push_back(step);
        else
            sent = false;
    };
    if (txn && !session_.inTxn())
        command("BEGIN", Step::Begin);
    if (txn)
        command("SAVEPOINT oradrv_sp", Step::Savepoint);
    if (prepare && sent) {
        if (PQsendPrepare(conn, made->name.c_str(), text.c_str(),
                          static_cast<int>(prepareTypes.size()),
                          prepareTypes.empty() ? nullptr : prepareTypes.data()) == 1)
            steps.push_back(Step::Prepare);
        else
            sent = false;
    }
    if (prepareByValues && sent) {
        if (PQsendPrepare(conn, byValues->name.c_str(), byValues->text.c_str(), 0, nullptr) == 1)
            steps.push_back(Step::PrepareByValues);
        else
            sent = false;
    }
    size_t badRow = params.size(); // the first row whose row id is none
    const std::string name = byValues ? byValues->name : prepare ? made->name : server_->name;
    if (setPlan)
        command("SET plan_cache_mode = force_custom_plan", Step::Setting);
    for (size_t i = 0; i < params.size() && sent; ++i) {
        if (!sendRow(name, byValues ? noValues : params[i], byValues ? noTypes : types, sent)) {
            badRow = i;
            break;
        }
        if (sent)
            steps.push_back(Step::Row);
    }
    if (setPlan)
        command("RESET plan_cache_mode", Step::Setting);
    const bool commitToo = txn && mode == ExecMode::CommitOnSuccess && badRow == params.size();
    // A block that opens the transaction may have written nothing: Oracle
    // then holds nothing for it, while PostgreSQL would keep the locks of
    // every table the block and the reads after it touched until the
    // session commits, and another session's DDL on them would wait that
    // long. Whether it wrote (or took a lock that lasts to the commit) is
    // asked in the same round trip; a transaction that did neither ends.
    // Locks the session holds for itself (every engine server holds one for
    // its connection) last past any commit and do not count.
    const bool probe = txn && !session_.inTxn() && tr_.runAs == RunAs::Block && !commitToo;
    if (txn)
        command("RELEASE SAVEPOINT oradrv_sp", Step::Release);
    if (probe)
        command("SELECT pg_catalog.pg_current_xact_id_if_assigned() IS NULL AND "
                "pg_catalog.current_setting('dbms_lock.until_commit', true) IS DISTINCT FROM 'on'",
                Step::Probe);
    if (commitToo)
        command("COMMIT", Step::Commit);
    PipelineResults res(runResults_);
    if (alone)
        readAlone(conn, steps.size(), res);
    else if (!endPipeline(conn, steps.size(), res))
        session_.lose();

    int st = kSuccess;
    bool byValuesRefused = false;
    bool untypedNull = false; // the prepare failed for a placeholder the server could not type
    bool savepointSet = false, released = false;
    bool wroteNothing = false;
    uint32_t done = 0;
    LentVector<PGresult*> lentTuples(runTuples_);
    std::vector<PGresult*>& tuples = *lentTuples;
    for (size_t j = 0; j < res.r.size(); ++j) {
        const ExecStatusType status = PQresultStatus(res.r[j]);
        if (status == PGRES_PIPELINE_ABORTED)
            continue;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (st == kSuccess) {
                st = failFrom(res.r[j]);
                changed = !prepare && steps[j] == Step::Row && resultTypeChanged(res.r[j]);
                byValuesRefused = steps[j] == Step::PrepareByValues;
                untypedNull = steps[j] == Step::Prepare && untypedParameter(res.r[j]);
            }
            if (steps[j] == Step::Commit) {
                // A failed COMMIT ends the transaction too: it is undone.
                session_.noTxn();
                rs.affected = 0;
            }
            continue;
        }
        switch (steps[j]) {
        case Step::Begin:
            session_.began();
            break;
        case Step::Savepoint:
            savepointSet = true;
            session_.countStmt();
            break;
        case Step::Prepare:
            server_ = made;
            connGen_ = session_.generation();
            session_.stmts().add(server_);
            session_.dropUnwanted();
            break;
        case Step::Row: {
            ++done;
            const char* n = PQcmdTuples(res.r[j]);
            if (n && *n)
                rs.affected += static_cast<uint32_t>(std::strtoul(n, nullptr, 10));
            if (status == PGRES_TUPLES_OK)
                tuples.push_back(res.take(j)); // a query's rows, or an iteration's returned rows
            break;
        }
        case Step::PrepareByValues:
            session_.stmts().add(byValues);
            session_.dropUnwanted();
            break;
        case Step::Setting:
            break;
        case Step::Release:
            released = true;
            break;
        case Step::Probe:
            wroteNothing = PQntuples(res.r[j]) == 1 && *PQgetvalue(res.r[j], 0, 0) == 't';
            break;
        case Step::Commit:
            session_.noTxn();
            break;
        }
    }
    if (st == kSuccess && res.r.size() < steps.size()) {
        session_.lose();
        st = (err_ = session_.err(), kError);
    } else if (st == kSuccess && !sent) {
        // libpq refused to queue a command on a working connection.
        std::string why = PQerrorMessage(conn);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        st = fail(1460, "unimplemented or unreasonable conversion requested: " + why);
    }
    if (st == kSuccess && badRow < params.size())
        st = fail(1410, "invalid ROWID");
    if (st != kSuccess) {
        for (PGresult* r : tuples)
            PQclear(r);
        // A statement of the values that failed is not run again.
        if (byValues)
            session_.stmts().giveUp(byValues);
        // The failed statement is undone alone; the iterations before the
        // failing one stand, as Oracle leaves them: back to the savepoint,
        // and those rows again in one pipeline. (Rows before one whose row
        // id is none ran and were released: they stand as they are.)
        const OraError saved = err_;
        if (!released)
            rs.affected = 0;
        if (savepointSet && !released && session_.alive() && PQenterPipelineMode(conn) == 1) {
            steps.clear();
            sent = true;
            command("ROLLBACK TO SAVEPOINT oradrv_sp", Step::Savepoint);
            for (uint32_t i = 0; i < done && sent; ++i)
                if (sendRow(name, byValues ? noValues : params[i], byValues ? noTypes : types,
                            sent) &&
                    sent)
                    steps.push_back(Step::Row);
            command("RELEASE SAVEPOINT oradrv_sp", Step::Release);
            PipelineResults again;
            if (!endPipeline(conn, steps.size(), again))
                session_.lose();
            for (size_t j = 0; j < again.r.size(); ++j) {
                const char* n = PQcmdTuples(again.r[j]);
                if (steps[j] == Step::Row && n && *n)
                    rs.affected += static_cast<uint32_t>(std::strtoul(n, nullptr, 10));
            }
        }
        // The server could not type a placeholder: the statement runs again
        // with those that only NULLs are bound to typed, when there are such.
        // Should that fail too, the statement fails as the text did.
        if (untypedNull && !typeNulls && !nullTypes.empty() && session_.alive()) {
            rs = ResultSet{};
            if (runOnce(params, mode, rs, changed, true) == kSuccess)
                return kSuccess;
            rs = ResultSet{};
            changed = false;
        }
        // The server would not take the text with the values written in:
        // the query runs as it came, and never so again.
        if (byValuesRefused && session_.alive()) {
            server_->noByValues = true;
            rs = ResultSet{};
            return runOnce(params, mode, rs, changed);
        }
        err_ = saved;
        return kError;
    }
    if (query && server_) {
        size_t rows = 0;
        for (PGresult* t : tuples)
            rows += static_cast<size_t>(PQntuples(t));
        server_->largeRuns = rows >= kPlanForValuesRows ? server_->largeRuns + 1 : 0;
    }
    keepRows(tuples, rs);
    if (((mode == ExecMode::CommitOnSuccess && !commitToo) || wroteNothing) &&
        session_.commit() != kSuccess)
        return (err_ = session_.err(), kError);
    return kSuccess;
}

Oid PgStmt::typeOfKind(const Param& p) {
    return p.kind == ParamKind::Object ? session_.typeOid(p.pgType) : plainTypeOf(p.kind);
}

bool PgStmt::sendRow(const std::string& name, const std::vector<Param>& row,
                     const std::vector<Oid>& types, bool& sent) {
    const size_t np = types.size();
    // The arrays libpq reads, the statement's own from one row to the next.
    std::vector<const char*>& vals = sendVals_;
    std::vector<int>& lens = sendLens_;
    std::vector<int>& fmts = sendFmts_;
    vals.resize(np);
    lens.resize(np);
    fmts.resize(np);
    std::vector<std::string> rowIds, texts;
    // 64-bit integers travel in binary: the server reads 8 bytes instead of
    // parsing digits (a box search binds sixteen). An integer bind's value
    // is written as it was read; a text that is not such a number goes as
    // text, and the server judges it as before.
    // Their room is made once for the statement and written over (only the
    // integers' own bytes are sent).
    std::vector<char>& ints = sendInts_;
    if (ints.size() < 8 * np)
        ints.resize(8 * np);
    for (size_t i = 0; i < np; ++i) {
        // An integer bind's value (a search's every bind) goes by the
        // shortest road: no text to look at.
        if (types[i] == kInt8 && row[i].kind == ParamKind::Int && !row[i].null && row[i].whole) {
            char* at = &ints[8 * i];
            putBinaryInt8(row[i].wholeValue, at);
            vals[i] = at;
            lens[i] = 8;
            fmts[i] = 1;
            continue;
        }
        vals[i] = row[i].null ? nullptr : row[i].data.c_str();
        lens[i] = static_cast<int>(row[i].data.size());
        fmts[i] = row[i].kind == ParamKind::Bytes ? 1 : 0;
        const bool spelled = !row[i].whole || !row[i].data.empty();
        if (!spelled && !row[i].null && types[i] != kInt8) {
            // An integer taken as its value alone, sent as its text.
            if (texts.empty())
                texts.resize(np);
            texts[i] = paramText(row[i]);
            vals[i] = texts[i].c_str();
            lens[i] = static_cast<int>(texts[i].size());
        }
        if (types[i] == kInt8 && row[i].kind == ParamKind::Int && !row[i].null) {
            bool binary = true;
            if (row[i].whole)
                putBinaryInt8(row[i].wholeValue, &ints[8 * i]);
            else
                binary = binaryInt8(row[i].data, &ints[8 * i]);
            if (binary) {
                vals[i] = &ints[8 * i];
                lens[i] = 8;
                fmts[i] = 1;
            }
        }
        if (types[i] == kTid && !row[i].null) {
            // A row id as the layer holds it: "(block,item)", blanks or a
            // terminator after it; a number (such as "0", the start of a
            // scan) is the row before the first.
            if (rowIds.empty())
                rowIds.resize(np);
            if (!rowIdText(paramText(row[i]), rowIds[i]))
                return false;
            vals[i] = rowIds[i].c_str();
            lens[i] = static_cast<int>(rowIds[i].size());
        }
    }
    sent = PQsendQueryPrepared(session_.conn(), name.c_str(), static_cast<int>(np),
                               np ? vals.data() : nullptr, np ? lens.data() : nullptr,
                               np ? fmts.data() : nullptr, resultFormat_) == 1;
    return true;
}

} // namespace

std::unique_ptr<OraSession> makePgSession(const PgOptions& options) {
    return std::make_unique<PgSession>(options);
}

} // namespace oradrv
