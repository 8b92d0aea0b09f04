// libFuzzer harness of the DB2-to-PostgreSQL rules on the statements the DB2
// layer builds around a client's clauses: the first byte picks the
// statement, the rest is the client's where clause put into it. Whatever the
// clause, the translation ends without a fault; a refusal names its kind and
// says why; a translated text tokenizes and stays one statement: a clause
// that brings no statement end and no comment gets none from the rules, and
// a positioned update ends in its row's placeholder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Db2ToPg.h"
#include "SqlTokens.h"

namespace {

const char* const kStatements[] = {
    "SELECT OBJECTID, NAME, SHAPE FROM ALICE.PARCELS WHERE %s",
    "SELECT COUNT(*) FROM ALICE.PARCELS WHERE (%s)",
    "SELECT OBJECTID FROM ALICE.PARCELS WHERE (%s) FETCH FIRST 10 ROWS ONLY",
    "SELECT DISTINCT NAME FROM ALICE.PARCELS WHERE %s ORDER BY NAME",
    "UPDATE ALICE.PARCELS SET NAME = ? WHERE %s",
    "DELETE FROM ALICE.PARCELS WHERE %s",
    ("SELECT a.OBJECTID, b.OWNER FROM ALICE.PARCELS a, ALICE.OWNERS b WHERE a.OWNER_ID = b.ID AND "
     "(%s)"),
    "SELECT NAME, SUM(AREA) FROM ALICE.PARCELS WHERE %s GROUP BY NAME",
    "SELECT OBJECTID, NAME FROM ALICE.PARCELS WHERE %s FOR UPDATE",
    "SELECT NEXT VALUE FOR ZEL.R1, OBJECTID FROM ALICE.PARCELS WHERE %s",
};

bool hasToken(const std::vector<sqlcompat::Token>& tokens, sqlcompat::TokKind kind,
              const char* text) {
    for (const sqlcompat::Token& t : tokens)
        if (t.kind == kind && (text == nullptr || t.text == text))
            return true;
    return false;
}

[[noreturn]] void fail(const char* what, const std::string& sql, const std::string& text) {
    std::fprintf(stderr, "DB2 translation fuzz: %s\nstatement: %s\ntranslation: %s\n", what,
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

    db2cli::Db2Translation out;
    db2cli::Db2Refusal refusal = db2cli::Db2Refusal::None;
    std::string error;
    if (!db2cli::translateDb2(sql, out, refusal, error)) {
        if (refusal == db2cli::Db2Refusal::None || error.empty())
            fail("a refusal without its kind or message", sql, std::string());
        return 0;
    }
    if (out.noOp)
        return 0;
    if (out.text.empty())
        fail("an empty translation", sql, out.text);
    std::vector<sqlcompat::Token> in, got;
    std::string ignored;
    if (!sqlcompat::tokenize(sql, in, ignored))
        return 0;
    if (!sqlcompat::tokenize(out.text, got, ignored))
        fail("the translation does not tokenize", sql, out.text);
    const bool end = hasToken(in, sqlcompat::TokKind::Symbol, ";");
    const bool comment = hasToken(in, sqlcompat::TokKind::Comment, nullptr);
    if (!end && hasToken(got, sqlcompat::TokKind::Symbol, ";"))
        fail("a statement end the clause did not bring", sql, out.text);
    if (!comment && hasToken(got, sqlcompat::TokKind::Comment, nullptr))
        fail("a comment the clause did not bring", sql, out.text);
    for (const std::string& first : out.before) {
        std::vector<sqlcompat::Token> b;
        if (!sqlcompat::tokenize(first, b, ignored))
            fail("a text run first does not tokenize", sql, first);
        if (!end && hasToken(b, sqlcompat::TokKind::Symbol, ";"))
            fail("a statement end the clause did not bring, in a text run first", sql, first);
    }
    const std::string tail = "ctid = ?::tid";
    if (!out.currentOf.empty() &&
        (out.text.size() < tail.size() ||
         out.text.compare(out.text.size() - tail.size(), tail.size(), tail) != 0))
        fail("a positioned update without its row's placeholder", sql, out.text);
    return 0;
}
