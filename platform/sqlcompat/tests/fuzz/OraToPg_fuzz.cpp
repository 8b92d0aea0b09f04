// libFuzzer harness of the Oracle-to-PostgreSQL rules on the statements the
// database layer builds around a client's clauses: the first byte picks the
// statement (a query, a count, a spatial query, an update, a delete, a join
// ...), the rest is the client's where clause put into it. Whatever the
// clause, the translation ends without a fault; a refusal says why; a
// translated text tokenizes, has one placeholder type per placeholder and
// names no placeholder past them, and stays one statement: a clause that
// brings no statement end and no comment gets none from the rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OraToPg.h"
#include "SqlTokens.h"

namespace {

const char* const kStatements[] = {
    "SELECT OBJECTID, NAME, SHAPE FROM ALICE.PARCELS WHERE %s",
    "SELECT COUNT(*) FROM ALICE.PARCELS WHERE (%s)",
    ("SELECT OBJECTID, SHAPE FROM ZEL.SDO_QRY where (%s) AND mdsys.sdo_filter(ZEL.SDO_QRY.SHAPE, "
     "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1), 'querytype=window') = "
     "'TRUE'"),
    "SELECT DISTINCT NAME FROM ALICE.PARCELS WHERE %s ORDER BY NAME",
    "UPDATE ALICE.PARCELS SET NAME = :name WHERE %s",
    "DELETE FROM ALICE.PARCELS WHERE %s",
    ("SELECT a.OBJECTID, b.OWNER FROM ALICE.PARCELS a, ALICE.OWNERS b WHERE a.OWNER_ID = b.ID AND "
     "(%s)"),
    "SELECT OBJECTID FROM ALICE.PARCELS WHERE (%s) AND ROWNUM <= 10",
    "SELECT NAME, SUM(AREA) FROM ALICE.PARCELS WHERE %s GROUP BY NAME",
    "SELECT ROWID, OBJECTID FROM ALICE.PARCELS WHERE %s FOR UPDATE",
};

bool hasToken(const std::vector<sqlcompat::Token>& tokens, sqlcompat::TokKind kind,
              const char* text) {
    for (const sqlcompat::Token& t : tokens)
        if (t.kind == kind && (text == nullptr || t.text == text))
            return true;
    return false;
}

// The highest $n of a PostgreSQL text (outside literals and comments).
size_t highestPlaceholder(const std::vector<sqlcompat::Token>& tokens) {
    size_t high = 0;
    for (const sqlcompat::Token& t : tokens) {
        if (t.kind != sqlcompat::TokKind::Word || t.text.size() < 2 || t.text[0] != '$')
            continue;
        size_t n = 0;
        bool digits = true;
        for (size_t i = 1; i < t.text.size() && digits; ++i) {
            digits = t.text[i] >= '0' && t.text[i] <= '9';
            n = n * 10 + static_cast<size_t>(t.text[i] - '0');
            if (n > 100000)
                break;
        }
        if (digits && n > high)
            high = n;
    }
    return high;
}

[[noreturn]] void fail(const char* what, const std::string& sql, const std::string& text) {
    std::fprintf(stderr, "Oracle translation fuzz: %s\nstatement: %s\ntranslation: %s\n", what,
                 sql.c_str(), text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const char* form = kStatements[data[0] % (sizeof kStatements / sizeof *kStatements)];
    const std::string clause(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string sql(form);
    sql.replace(sql.find("%s"), 2, clause);

    sqlcompat::Translation out;
    std::string error;
    if (!sqlcompat::translateOracle(sql, out, error)) {
        if (error.empty())
            fail("a refusal without a message", sql, std::string());
        return 0;
    }
    if (out.binds.size() != out.bindTypes.size())
        fail("placeholder types do not match the placeholders", sql, out.text);
    if (out.outBinds > out.binds.size())
        fail("more returned placeholders than placeholders", sql, out.text);
    if (out.runAs != sqlcompat::RunAs::Statement && out.runAs != sqlcompat::RunAs::Ddl)
        return 0;
    std::vector<sqlcompat::Token> in, got;
    std::string ignored;
    if (!sqlcompat::tokenize(sql, in, ignored))
        return 0;
    if (!sqlcompat::tokenize(out.text, got, ignored))
        fail("the translation does not tokenize", sql, out.text);
    if (highestPlaceholder(got) > out.binds.size())
        fail("a placeholder past the binds", sql, out.text);
    if (!hasToken(in, sqlcompat::TokKind::Symbol, ";") &&
        hasToken(got, sqlcompat::TokKind::Symbol, ";"))
        fail("a statement end the clause did not bring", sql, out.text);
    if (!hasToken(in, sqlcompat::TokKind::Comment, nullptr) &&
        hasToken(got, sqlcompat::TokKind::Comment, nullptr))
        fail("a comment the clause did not bring", sql, out.text);
    return 0;
}
