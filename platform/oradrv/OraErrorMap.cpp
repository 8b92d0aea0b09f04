#include "OraErrorMap.h"

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "SqlTokens.h"

namespace oradrv {

namespace {

// The statement's first words, upper-cased, and whether it names a sequence.
struct StmtShape {
    std::vector<std::string> words;
    bool sequence = false;
    bool addConstraint = false;
    bool foreignKey = false;
    bool primaryKey = false;
    bool add = false;
    bool notNull = false;
    bool enableValidate = false;
    bool has(size_t i, const char* w) const { return i < words.size() && words[i] == w; }
};

StmtShape shapeOf(std::string_view sql) {
    StmtShape s;
    std::vector<sqlcompat::Token> toks;
    std::string err;
    if (!sqlcompat::tokenize(sql, toks, err))
        return s;
    for (const sqlcompat::Token& t : toks) {
        if (t.kind != sqlcompat::TokKind::Word)
            continue;
        std::string w = sqlcompat::upperText(t.text);
        if (w == "NEXTVAL" || w == "CURRVAL")
            s.sequence = true;
        if (w == "FOREIGN")
            s.foreignKey = true;
        if (w == "PRIMARY")
            s.primaryKey = true;
        if (w == "ADD")
            s.add = true;
        if (w == "CONSTRAINT" && s.words.size() > 1 && s.words[0] == "ALTER")
            s.addConstraint = true;
        if (w == "NULL" && !s.words.empty() && s.words.back() == "NOT")
            s.notNull = true;
        if (w == "VALIDATE" && !s.words.empty() && s.words.back() == "ENABLE")
            s.enableValidate = true;
        s.words.push_back(w);
    }
    return s;
}

} // namespace

int32_t oraFromSqlState(std::string_view state, std::string_view oracleSql,
                        std::string_view message) {
    const StmtShape s = shapeOf(oracleSql);
    const bool drop = s.has(0, "DROP");
    const bool grant = s.has(0, "GRANT") || s.has(0, "REVOKE");
    const bool alterTable = s.has(0, "ALTER") && s.has(1, "TABLE");
    if (state.size() == 5 && state.substr(0, 2) == "Z0") // raised by the compatibility SQL
        return -(20000 + std::atoi(std::string(state.substr(2)).c_str()));
    if (state.size() == 5 && state.substr(0, 2) == "ZG") // the spatial packages' ORA-13nnn
        return 13000 + std::atoi(std::string(state.substr(2)).c_str());
    if (state == "ZL508") // a routine of a package body whose library is gone
        return 6508;
    if (state == "ZL520") // a library whose file cannot be loaded
        return 6520;
    if (state == "ZS001") // a second domain index of the ST_GEOMETRY type on a column
        return 29879;
    // "t.c" whose t is no table of the statement: Oracle finds no column of
    // that name.
    if (state == "42P01" && message.substr(0, 25) == "missing FROM-clause entry")
        return 904;
    if (state == "42P01")
        return (s.sequence || (drop && s.has(1, "SEQUENCE"))) ? 2289 : 942;
    if (state == "42703")
        return 904;
    if (state == "42601")
        return 920;
    if (state == "42P07" || state == "42710")
        return 955;
    if (state == "42701")
        return 1430;
    if (state == "42P16")
        return 2260;
    if (state == "42704") {
        if (drop && s.has(1, "INDEX"))
            return 1418;
        if (drop && s.has(1, "SEQUENCE"))
            return 2289;
        if ((drop || s.has(0, "ALTER")) && s.has(1, "TRIGGER"))
            return 4080;
        if (drop && (s.has(1, "TYPE") || s.has(1, "PACKAGE") || s.has(1, "PROCEDURE") ||
                     s.has(1, "FUNCTION")))
            return 4043;
        if (grant)
            return 1917;
        if (alterTable) {
            for (size_t i = 2; i < s.words.size(); ++i) {
                if (s.words[i] == "DROP")
                    return s.has(i + 1, "PRIMARY") ? 2441 : 2443;
                if (s.words[i] == "DISABLE")
                    return 2431;
                if (s.words[i] == "ENABLE")
                    return 2430;
            }
        }
        return 942;
    }
    if (state == "42501")
        return 1031;
    if (state == "42809") // a view where a table is meant: a table of the name is none
        return drop && s.has(1, "TABLE") ? 942 : 1702;
    if (state == "42804")
        return 932;
    if (state == "42883") {
        if (drop)
            return 4043; // DROP PROCEDURE / FUNCTION of none
        return (s.has(0, "BEGIN") || s.has(0, "DECLARE")) ? 6550 : 904;
    }
    if (state == "3F000") { // the owner named has no schema
        // In a block it is a package that does not exist: the block does not
        // compile.
        if (s.has(0, "BEGIN") || s.has(0, "DECLARE"))
            return 6550;
        return (s.sequence || (drop && s.has(1, "SEQUENCE"))) ? 2289 : 942;
    }
    if (state == "23505") {
        // A key added over rows that break it: primary key violated, or
        // duplicate keys found.
        if (alterTable && s.add)
            return s.primaryKey ? 2437 : 2299;
        return (s.has(0, "CREATE") && s.has(1, "UNIQUE")) ? 1452 : 1;
    }
    if (state == "23503") {
        // A key added, or one enabled with validation, over rows that break
        // it.
        if (alterTable && (s.foreignKey || s.enableValidate))
            return 2298;
        return s.has(0, "DELETE") || s.has(0, "UPDATE") ? 2292 : 2291;
    }
    if (state == "23502")
        return (alterTable && s.notNull) ? 2296 : 1400;
    if (state == "22P02")
        return 1722;
    if (state == "22001" || state == "22023") // 22023: orafce's varchar2 length check
        return 12899;
    if (state == "22003")
        return 1438;
    if (state == "22012")
        return 1476;
    if (state == "55P03")
        return 54;
    if (state == "40P01")
        return 60;
    if (state == "55000")
        return s.sequence ? 8002 : 1000;
    if (state == "57014")
        return 1013;
    if (state.substr(0, 2) == "08" || state == "57P01" || state == "57P02" || state == "57P03")
        return 3113;
    if (state == "28P01" || state == "28000")
        return 1017;
    if (state == "0A000")
        return 3001;
    if (state == "P0002") // a block's SELECT INTO found no row
        return 1403;
    if (state == "P0003") // ... or more than one
        return 1422;
    return 600; // no Oracle counterpart: the internal-error number
}

} // namespace oradrv
