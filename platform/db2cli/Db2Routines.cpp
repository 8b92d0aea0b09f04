/*
 * Turns a CREATE PROCEDURE or CREATE FUNCTION with an EXTERNAL NAME into one CALL of
 * sysibm.register_routine. translateExternalRoutine first looks ahead for the external name to
 * decide whether the statement is a registration, then walks the header from left to right with
 * one index, which pgType also advances. From then on, a form the walk cannot read ends in Refused
 * with a reason. The call is written in the last step, so a refusal leaves out untouched.
 */
#include "Db2Routines.h"

#include <cstring>

namespace db2cli {

namespace {

using sqlcompat::isWord;
using sqlcompat::Token;
using sqlcompat::TokKind;

// Like word and isName, answers false past the last token, so callers can look ahead without
// checking the size.
bool sym(const std::vector<Token>& t, size_t i, const char* s) {
    return i < t.size() && t[i].kind == TokKind::Symbol && t[i].text == s;
}

bool word(const std::vector<Token>& t, size_t i, const char* kw) {
    return i < t.size() && isWord(t[i], kw);
}

bool isName(const std::vector<Token>& t, size_t i) {
    return i < t.size() && (t[i].kind == TokKind::Word || t[i].kind == TokKind::QuotedIdent);
}

// A name as PostgreSQL keeps it: unquoted names fold to lower case.
std::string pgName(const Token& t) {
    return t.kind == TokKind::QuotedIdent ? t.text : sqlcompat::lowerText(t.text);
}

// Quotes s as an SQL string with inner quotes doubled: it's becomes 'it''s'.
std::string literal(const std::string& s) {
    std::string r = "'";
    for (char ch : s) {
        if (ch == '\'')
            r += '\'';
        r += ch;
    }
    return r + "'";
}

// The PostgreSQL type of a DB2 parameter or result type starting at i; i
// moves past it and its length. Empty for a type not known here.
std::string pgType(const std::vector<Token>& t, size_t& i) {
    struct Map {
        const char* db2;
        const char* pg;
    };
    static const Map kTypes[] = {
        {"INTEGER", "integer"},
        {"INT", "integer"},
        {"BIGINT", "bigint"},
        {"SMALLINT", "smallint"},
        {"FLOAT", "double precision"},
        {"DOUBLE", "double precision"},
        {"REAL", "real"},
        {"CHAR", "char"},
        {"CHARACTER", "char"},
        {"VARCHAR", "varchar"},
        {"GRAPHIC", "char"},
        {"VARGRAPHIC", "varchar"},
        {"TIMESTAMP", "timestamp"},
        {"DATE", "date"},
        {"BLOB", "bytea"},
        {"CLOB", "text"},
        {"DECIMAL", "numeric"},
    };
    if (i >= t.size() || t[i].kind != TokKind::Word)
        return "";
    std::string pg;
    for (const Map& m : kTypes)
        if (isWord(t[i], m.db2))
            pg = m.pg;
    if (pg.empty())
        return "";
    ++i;
    if (pg == "double precision" && word(t, i, "PRECISION"))
        ++i;
    // The length is skipped, not kept: DECIMAL(10,2) gives numeric. An unclosed parenthesis counts
    // as an unknown type.
    if (sym(t, i, "(")) {
        size_t k = i + 1;
        while (k < t.size() && !sym(t, k, ")"))
            ++k;
        if (k >= t.size())
            return "";
        i = k + 1;
    }
    return pg;
}

} // namespace

Db2RoutineText translateExternalRoutine(const std::vector<Token>& t, std::string& out,
                                        std::string& why) {
    if (!word(t, 0, "CREATE"))
        return Db2RoutineText::NotExternal;
    const bool procedure = word(t, 1, "PROCEDURE");
    if (!procedure && !word(t, 1, "FUNCTION"))
        return Db2RoutineText::NotExternal;
    // Only a registration of a library entry: EXTERNAL NAME 'library!entry'.
    size_t external = 0;
    // The search starts at 2, so 0 can mean not found. The loop's bound also ensures that the name
    // token read later exists.
    for (size_t i = 2; i + 2 < t.size() && external == 0; ++i)
        if (word(t, i, "EXTERNAL") && word(t, i + 1, "NAME") && t[i + 2].kind == TokKind::String)
            external = i;
    if (external == 0)
        return Db2RoutineText::NotExternal;
    auto refuse = [&](const char* what) {
        why = what;
        return Db2RoutineText::Refused;
    };

    size_t i = 2;
    // schema and returns hold finished SQL, either a bare null or a quoted literal; name stays raw
    // until the call is built.
    std::string schema = "null", name;
    if (!isName(t, i))
        return refuse("the routine's name");
    if (sym(t, i + 1, ".") && isName(t, i + 2)) {
        schema = literal(pgName(t[i]));
        i += 2;
    }
    name = pgName(t[i++]);
    if (!sym(t, i, "("))
        return refuse("the routine's parameter list");
    ++i;
    std::string params;
    // If the tokens run out before the closing parenthesis, the isName check below refuses, which
    // ends the loop.
    while (!sym(t, i, ")")) {
        std::string mode = "IN";
        if (procedure) {
            if (word(t, i, "OUT") || word(t, i, "INOUT")) {
                mode = "INOUT";
                ++i;
            } else if (word(t, i, "IN")) {
                ++i;
            }
        }
        // The name is required though it is not passed on: in (INTEGER), INTEGER is taken as the
        // name and the missing type refuses the statement.
        if (!isName(t, i))
            return refuse("a parameter of the routine");
        ++i;
        const std::string type = pgType(t, i);
        if (type.empty())
            return refuse("the type of a parameter of the routine");
        // (IN a INTEGER, OUT b VARCHAR(20)) gives IN integer,INOUT varchar.
        params += (params.empty() ? "" : ",") + mode + " " + type;
        if (sym(t, i, ","))
            ++i;
        else if (!sym(t, i, ")"))
            return refuse("the routine's parameter list");
    }
    ++i;
    std::string returns = "null";
    if (!procedure) {
        if (!word(t, i, "RETURNS"))
            return refuse("the function's RETURNS clause");
        ++i;
        const std::string type = pgType(t, i);
        if (type.empty())
            return refuse("the function's result type");
        returns = literal(type);
    }
    // The routine runs in the library's language; the other clauses (the
    // parameter style, fencing, SQL access) have no counterpart here.
    bool languageC = false;
    // LANGUAGE C may stand before or after EXTERNAL NAME, so all tokens behind the parameters and
    // result type are searched.
    for (size_t k = i; k + 1 < t.size(); ++k)
        if (word(t, k, "LANGUAGE") && word(t, k + 1, "C"))
            languageC = true;
    if (!languageC)
        return refuse("an external routine in a language other than C");
    std::string target = t[external + 2].text;
    if (target.size() < 2 || target.front() != '\'' || target.back() != '\'')
        return refuse("the routine's external name");
    target = target.substr(1, target.size() - 2);
    const size_t bang = target.find('!');
    // Both halves must be non-empty: 'lib!entry' splits into lib and entry, while '!entry' and
    // 'lib!' are refused.
    if (bang == std::string::npos || bang == 0 || bang + 1 == target.size() ||
        target.find_first_of("'\"", 0) != std::string::npos)
        return refuse("the routine's external name");
    // The arguments are positional. An unqualified procedure p gives CALL
    // sysibm.register_routine('PROCEDURE', null, 'p', 'lib', 'entry', 'IN integer', null).
    out = std::string("CALL sysibm.register_routine(") +
          (procedure ? "'PROCEDURE'" : "'FUNCTION'") + ", " + schema + ", " + literal(name) + ", " +
          literal(target.substr(0, bang)) + ", " + literal(target.substr(bang + 1)) + ", " +
          literal(params) + ", " + returns + ")";
    return Db2RoutineText::Translated;
}

} // namespace db2cli
