#include "OraToPg.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "PlsqlBlock.h"
#include "SqlTokens.h"

namespace sqlcompat {

namespace {

bool significant(const Token& t) {
    return t.kind != TokKind::Space && t.kind != TokKind::Comment;
}

bool sym(const Token& t, const char* s) {
    return t.kind == TokKind::Symbol && t.text == s;
}

bool noRule(std::string_view sql, const std::string& what, std::string& error) {
    error = "no rule translates " + what + " in: " + std::string(sql);
    return false;
}

// The registry of PL/SQL blocks.
struct BlockRegistry {
    std::mutex mu;
    std::map<std::string, std::string> blocks;
};

BlockRegistry& registry() {
    static BlockRegistry r;
    return r;
}

// The statement's significant tokens, with the rules' edits applied in place:
// a token's text may change, a token may be dropped, and tokens may be added.
struct Edit {
    std::vector<Token> toks; // significant tokens only; spacing is rebuilt
    bool stmtUpdate = false; // the statement is an UPDATE

    size_t size() const { return toks.size(); }
    bool word(size_t i, const char* kw) const { return i < toks.size() && isWord(toks[i], kw); }
    bool symbol(size_t i, const char* s) const { return i < toks.size() && sym(toks[i], s); }
    // The index of the parenthesis that closes the one at i, or npos.
    size_t closing(size_t i) const {
        int depth = 0;
        for (size_t k = i; k < toks.size(); ++k) {
            if (sym(toks[k], "("))
                ++depth;
            else if (sym(toks[k], ")") && --depth == 0)
                return k;
        }
        return std::string::npos;
    }
    void erase(size_t from, size_t to) { toks.erase(toks.begin() + from, toks.begin() + to); }
    void setText(size_t i, std::string text) {
        toks[i].kind = TokKind::Symbol; // emitted as it is
        toks[i].text = std::move(text);
    }
};

// Text from the tokens, blank where the text had one.
std::string spacedTokens(const std::vector<Token>& toks) {
    std::string out;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (i > 0 && toks[i].spaceBefore)
            out += ' ';
        out += tokenSql(toks[i]);
    }
    return out;
}

// Canonical text of the tokens: one blank between tokens where SQL needs one.
std::string joinTokens(const std::vector<Token>& toks) {
    std::string out;
    auto needsSpace = [](const Token& a, const Token& b) {
        if (sym(a, "(") || sym(a, ".") || sym(b, ")") || sym(b, ",") || sym(b, ".") || sym(b, ";"))
            return false;
        if (sym(b, "(") && (a.kind == TokKind::Word || a.kind == TokKind::QuotedIdent))
            return false;
        return true;
    };
    for (size_t i = 0; i < toks.size(); ++i) {
        if (i > 0 && needsSpace(toks[i - 1], toks[i]))
            out += ' ';
        out += tokenSql(toks[i]);
    }
    return out;
}

// LOCK TABLE <tables> IN <mode> MODE NOWAIT: the compatibility schema's
// procedure of it, which fails as Oracle's only for another session's lock
// (not for the server's own maintenance of a table); the tables are given
// as written, read by PostgreSQL's rules for relation names.
bool lockTableNowait(const Edit& e, std::string_view sql, Translation& out, std::string& error) {
    size_t in = 2;
    while (in < e.size() && !e.word(in, "IN"))
        ++in;
    if (in == 2 || in + 3 > e.size() || !e.word(e.size() - 2, "MODE"))
        return noRule(sql, "the LOCK TABLE form", error);
    std::string tables, name;
    auto addName = [&]() {
        if (name.empty())
            return false;
        std::string quoted = "'";
        for (char ch : name)
            quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
        tables += (tables.empty() ? "" : ", ") + quoted + "'";
        name.clear();
        return true;
    };
    for (size_t i = 2; i < in; ++i) {
        const Token& t = e.toks[i];
        if (sym(t, ",")) {
            if (!addName())
                return noRule(sql, "the LOCK TABLE form", error);
        } else if (t.kind == TokKind::Word || t.kind == TokKind::QuotedIdent || sym(t, ".")) {
            name += tokenSql(t);
        } else {
            return noRule(sql, "the LOCK TABLE form", error);
        }
    }
    if (!addName())
        return noRule(sql, "the LOCK TABLE form", error);
    std::string mode;
    for (size_t i = in + 1; i + 2 < e.size(); ++i) {
        if (e.toks[i].kind != TokKind::Word)
            return noRule(sql, "the LOCK TABLE mode", error);
        std::string w = e.toks[i].text;
        for (char& ch : w)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        mode += (mode.empty() ? "" : " ") + w;
    }
    if (mode == "SHARE UPDATE") // Oracle's older name of ROW SHARE
        mode = "ROW SHARE";
    static const char* const kModes[] = {"ROW SHARE", "ROW EXCLUSIVE", "SHARE",
                                         "SHARE ROW EXCLUSIVE", "EXCLUSIVE"};
    if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
        return noRule(sql, "the LOCK TABLE mode", error);
    out.text =
        "CALL oracompat.lock_table_nowait(ARRAY[" + tables + "]::regclass[], '" + mode + "')";
    return true;
}

// Storage and physical clauses of Oracle DDL that PostgreSQL has no use for.
// Returns the number of tokens the clause at i takes, 0 when none starts there.
size_t storageClause(const Edit& e, size_t i) {
    auto numberAt = [&](size_t k) { return k < e.size() && e.toks[k].kind == TokKind::Number; };
    if (e.word(i, "TABLESPACE") && i + 1 < e.size())
        return 2;
    for (const char* kw : {"PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "FREELISTS", "PARALLEL"})
        if (e.word(i, kw))
            return numberAt(i + 1) ? 2 : 1;
    for (const char* kw : {"NOLOGGING", "LOGGING", "NOCOMPRESS", "MONITORING", "NOMONITORING",
                           "NOPARALLEL", "REVERSE"})
        if (e.word(i, kw))
            return 1;
    if (e.word(i, "COMPRESS"))
        return numberAt(i + 1) ? 2 : 1;
    if (e.word(i, "COMPUTE") && e.word(i + 1, "STATISTICS"))
        return 2;
    if (e.word(i, "ENABLE") && e.word(i + 1, "ROW") && e.word(i + 2, "MOVEMENT"))
        return 3;
    if (e.word(i, "STORAGE") && e.symbol(i + 1, "(")) {
        size_t close = e.closing(i + 1);
        return close == std::string::npos ? 0 : close - i + 1;
    }
    // LOB (col) STORE AS [segment] [(...)]
    if (e.word(i, "LOB") && e.symbol(i + 1, "(")) {
        size_t close = e.closing(i + 1);
        if (close == std::string::npos || !e.word(close + 1, "STORE") || !e.word(close + 2, "AS"))
            return 0;
        size_t k = close + 3;
        if (k < e.size() && e.toks[k].kind == TokKind::Word && !e.symbol(k, "("))
            ++k;
        if (e.symbol(k, "(")) {
            size_t c2 = e.closing(k);
            if (c2 == std::string::npos)
                return 0;
            k = c2 + 1;
        }
        return k - i;
    }
    if (e.word(i, "USING") && e.word(i + 1, "INDEX")) {
        size_t k = i + 2;
        while (k < e.size()) {
            size_t n = storageClause(e, k);
            if (n == 0)
                break;
            k += n;
        }
        return k - i;
    }
    return 0;
}

// Oracle column types in CREATE TABLE and ALTER TABLE; true when the word at
// i was a type (and was rewritten).
// `wide`: the table is one whose INTEGER values are 64-bit integers (see
// layerGridTable), kept as such.
bool mapColumnType(Edit& e, size_t i, std::string& error, std::string_view sql, bool wide = false) {
    const Token& t = e.toks[i];
    if (t.kind != TokKind::Word || i == 0)
        return false;
    const Token& prev = e.toks[i - 1];
    if (prev.kind != TokKind::Word && prev.kind != TokKind::QuotedIdent)
        return false;
    if (isWord(t, "NUMBER")) {
        e.setText(i, "numeric");
        if (e.symbol(i + 1, "(") && i + 2 < e.size() && sym(e.toks[i + 2], "*"))
            e.setText(i + 2, "38");
        return true;
    }
    if (isWord(t, "INTEGER") || isWord(t, "INT") || isWord(t, "SMALLINT")) {
        e.setText(i, wide ? "oracompat.integer64" : "numeric(38,0)");
        return true;
    }
    if (isWord(t, "FLOAT")) {
        std::string bits = "126";
        if (e.symbol(i + 1, "(") && i + 3 < e.size() && e.toks[i + 2].kind == TokKind::Number &&
            e.symbol(i + 3, ")")) {
            bits = e.toks[i + 2].text;
            e.erase(i + 1, i + 4);
        }
        static const char* const kBits[] = {"126", "64", "63", "53", "49", "24"};
        for (const char* b : kBits)
            if (bits == b) {
                e.setText(i, "oracompat.float_b" + bits);
                return true;
            }
        error = "no rule translates FLOAT(" + bits + ") in: " + std::string(sql);
        return true;
    }
    if (isWord(t, "LONG")) {
        if (e.word(i + 1, "RAW")) {
            e.erase(i + 1, i + 2);
            e.setText(i, "oracompat.long_raw");
        } else {
            e.setText(i, "oracompat.long");
        }
        return true;
    }
    if (isWord(t, "RAW")) {
        if (e.symbol(i + 1, "(")) {
            size_t close = e.closing(i + 1);
            if (close != std::string::npos)
                e.erase(i + 1, close + 1);
        }
        e.setText(i, "oracompat.raw");
        return true;
    }
    if (isWord(t, "ROWID") || isWord(t, "UROWID")) {
        // A row id column holds the text of a row's ctid.
        e.setText(i, "text");
        return true;
    }
    for (const char* lob : {"BLOB", "CLOB", "NCLOB"})
        if (isWord(t, lob)) {
            e.setText(i, "oracompat." + lowerText(lob));
            return true;
        }
    if (isWord(t, "VARCHAR2") || isWord(t, "NVARCHAR2") || isWord(t, "CHAR") ||
        isWord(t, "NCHAR")) {
        // "VARCHAR2(n BYTE)": the length is counted in bytes already.
        if (e.symbol(i + 1, "(") && i + 4 < e.size() && e.symbol(i + 4, ")") &&
            (e.word(i + 3, "BYTE") || e.word(i + 3, "CHAR")))
            e.erase(i + 3, i + 4);
        return true;
    }
    return false;
}

// ALTER TABLE t ADD (a type, b type) -> ALTER TABLE t ADD a type, ADD b type.
void alterAddList(Edit& e) {
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!e.word(i, "ADD") || !e.symbol(i + 1, "("))
            continue;
        size_t close = e.closing(i + 1);
        if (close == std::string::npos)
            return;
        int depth = 0;
        for (size_t k = i + 2; k < close; ++k) {
            if (e.symbol(k, "("))
                ++depth;
            else if (e.symbol(k, ")"))
                --depth;
            else if (depth == 0 && e.symbol(k, ",")) {
                e.setText(k, ", ADD");
                if (k + 1 < e.size())
                    e.toks[k + 1].spaceBefore = true;
            }
        }
        e.erase(close, close + 1);
        e.erase(i + 1, i + 2);
        if (i + 1 < e.size())
            e.toks[i + 1].spaceBefore = true;
        return;
    }
}

// ALTER TABLE t ADD ..., ADD CONSTRAINT c UNIQUE (col.attribute) [USING INDEX
// ...]: a unique constraint on an attribute of an object column (the raster
// id of a raster column), which PostgreSQL keeps as a unique index on the
// field: ALTER TABLE t ADD ...; CREATE UNIQUE INDEX c ON t (((col).attribute)).
void attributeUniqueConstraint(Edit& e) {
    size_t add = std::string::npos;
    for (size_t i = 2; i < e.size(); ++i)
        if (e.word(i, "ADD")) {
            add = i;
            break;
        }
    if (add == std::string::npos)
        return;
    std::string table;
    for (size_t i = 2; i < add; ++i)
        table += tokenSql(e.toks[i]);
    for (size_t i = add; i + 8 < e.size(); ++i) {
        const bool first = e.word(i, "ADD");
        const size_t c = i + 1;
        if (!(first || (e.symbol(i, ", ADD"))))
            continue;
        if (!e.word(c, "CONSTRAINT") || !e.word(c + 2, "UNIQUE") || !e.symbol(c + 3, "(") ||
            e.toks[c + 4].kind != TokKind::Word || !e.symbol(c + 5, ".") ||
            e.toks[c + 6].kind != TokKind::Word || !e.symbol(c + 7, ")"))
            continue;
        size_t end = c + 8;
        int depth = 0;
        while (end < e.size() && !(depth == 0 && e.symbol(end, ", ADD"))) {
            if (e.symbol(end, "("))
                ++depth;
            else if (e.symbol(end, ")"))
                --depth;
            ++end;
        }
        const std::string index = "CREATE UNIQUE INDEX " + tokenSql(e.toks[c + 1]) + " ON " +
                                  table + " (((" + tokenSql(e.toks[c + 4]) + ")." +
                                  tokenSql(e.toks[c + 6]) + "))";
        e.erase(i, end);
        if (first && i < e.size() && e.symbol(i, ", ADD"))
            e.setText(i, "ADD");
        e.toks.push_back(Token{TokKind::Symbol, ";", 0, false});
        e.toks.push_back(Token{TokKind::Symbol, index, 0, true});
        return;
    }
}

// WHERE ... ROWNUM = 1 / ROWNUM <= n / ROWNUM < n at the top level of a
// SELECT becomes LIMIT. Returns false (with error) on a ROWNUM it cannot take.
bool rownumLimit(Edit& e, std::string_view sql, std::string& error) {
    // ROWNUM in the select list numbers the rows.
    if (e.word(0, "SELECT")) {
        int d = 0;
        for (size_t i = 1; i < e.size(); ++i) {
            if (e.symbol(i, "("))
                ++d;
            else if (e.symbol(i, ")"))
                --d;
            else if (d == 0 && e.word(i, "FROM"))
                break;
            else if (e.word(i, "ROWNUM"))
                e.setText(i, "row_number() over ()");
        }
    }
    size_t where = std::string::npos;
    int depth = 0;
    size_t rn = std::string::npos;
    bool topOr = false; // an OR at the top level of the WHERE clause
    for (size_t i = 0; i < e.size(); ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        else if (depth == 0 && e.word(i, "WHERE"))
            where = i;
        else if (e.word(i, "ROWNUM")) {
            if (depth != 0 || where == std::string::npos || rn != std::string::npos)
                return noRule(sql, "ROWNUM", error);
            rn = i;
        } else if (depth == 0 && where != std::string::npos && e.word(i, "OR"))
            topOr = true;
    }
    if (rn == std::string::npos)
        return true;
    if (topOr)
        return noRule(sql, "ROWNUM", error);
    if (rn + 2 >= e.size())
        return noRule(sql, "ROWNUM", error);
    const Token& op = e.toks[rn + 1];
    const Token& val = e.toks[rn + 2];
    if (val.kind != TokKind::Number && val.kind != TokKind::Bind)
        return noRule(sql, "ROWNUM", error);
    std::string limit = tokenSql(val);
    if (sym(op, "<"))
        limit = "(" + limit + ") - 1";
    else if (!sym(op, "=") && !sym(op, "<="))
        return noRule(sql, "ROWNUM", error);
    if (sym(op, "=") && !(val.kind == TokKind::Number && val.text == "1"))
        return noRule(sql, "ROWNUM", error);
    Token valTok = val;
    // The clauses after the WHERE clause: ORDER BY applies after ROWNUM in
    // Oracle, so it cannot take a LIMIT.
    size_t end = e.size();
    depth = 0;
    for (size_t i = where; i < e.size(); ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        else if (depth == 0 && (e.word(i, "ORDER") || e.word(i, "GROUP") || e.word(i, "UNION")))
            return noRule(sql, "ROWNUM", error);
        else if (depth == 0 && e.word(i, "FOR") && end == e.size())
            end = i;
    }
    // Remove the conjunct with one AND beside it, or the WHERE with it.
    size_t from = rn, to = rn + 3;
    if (e.word(to, "AND"))
        ++to;
    else if (e.word(from - 1, "AND"))
        --from;
    else if (from - 1 == where)
        --from;
    std::vector<Token> tail(e.toks.begin() + end, e.toks.end());
    e.toks.erase(e.toks.begin() + end, e.toks.end());
    e.erase(from, to);
    e.toks.push_back(Token{TokKind::Word, "LIMIT", 0});
    if (valTok.kind == TokKind::Bind && limit == tokenSql(valTok)) {
        e.toks.push_back(valTok);
    } else if (valTok.kind == TokKind::Bind) {
        e.toks.push_back(Token{TokKind::Symbol, "(", 0});
        e.toks.push_back(valTok);
        e.toks.push_back(Token{TokKind::Symbol, ") - 1", 0});
    } else {
        e.toks.push_back(Token{TokKind::Symbol, limit, 0});
    }
    e.toks.insert(e.toks.end(), tail.begin(), tail.end());
    return true;
}

bool isClauseEndWord(const Token& t) {
    for (const char* kw : {"WHERE", "GROUP", "ORDER", "UNION", "MINUS", "EXCEPT", "INTERSECT",
                           "HAVING", "FOR", "CONNECT", "START", "LIMIT", "ON", "JOIN"})
        if (isWord(t, kw))
            return true;
    return false;
}

// TABLE (CAST (:x AS owner.type)) alias -> unnest(:x::numeric[]) AS alias(column_value);
// in a FROM list, TABLE (t.collection) alias -> unnest(t.collection) AS alias (a
// collection of objects gives the objects' attributes as the alias's columns).
bool collectionCast(Edit& e, std::vector<std::pair<std::string, std::string>>& bindTypes) {
    for (size_t i = 0; i + 3 < e.size(); ++i) {
        if (e.word(i, "TABLE") && e.symbol(i + 1, "(") && !e.word(i + 2, "CAST") && i > 0 &&
            (e.symbol(i - 1, ",") || e.word(i - 1, "FROM"))) {
            size_t close = e.closing(i + 1);
            if (close == std::string::npos)
                return false;
            e.toks[i].kind = TokKind::Word;
            e.toks[i].text = "unnest";
            e.toks[i + 1].spaceBefore = false;
            size_t after = close + 1;
            if (after < e.size() && e.toks[after].kind == TokKind::Word && !e.word(after, "AS") &&
                !isClauseEndWord(e.toks[after]))
                e.toks.insert(e.toks.begin() + after, Token{TokKind::Word, "AS", 0});
            continue;
        }
        if (!e.word(i, "TABLE") || !e.symbol(i + 1, "(") || !e.word(i + 2, "CAST") ||
            !e.symbol(i + 3, "("))
            continue;
        size_t close = e.closing(i + 1);
        if (close == std::string::npos || i + 4 >= e.size() ||
            e.toks[i + 4].kind != TokKind::Bind || !e.word(i + 5, "AS"))
            return false;
        Token bind = e.toks[i + 4];
        bindTypes.emplace_back(upperText(bind.text), "numeric[]");
        std::vector<Token> repl;
        repl.push_back(Token{TokKind::Word, "unnest", 0, e.toks[i].spaceBefore});
        repl.push_back(Token{TokKind::Symbol, "(", 0, false});
        bind.spaceBefore = false;
        repl.push_back(bind);
        repl.push_back(Token{TokKind::Symbol, ")", 0, false});
        size_t after = close + 1;
        if (after < e.size() && e.toks[after].kind == TokKind::Word && !e.word(after, "WHERE")) {
            std::string alias = tokenSql(e.toks[after]);
            repl.push_back(Token{TokKind::Word, "AS", 0});
            repl.push_back(Token{TokKind::Symbol, alias + "(column_value)", 0});
            ++after;
        } else {
            repl.push_back(Token{TokKind::Word, "AS", 0});
            repl.push_back(Token{TokKind::Symbol, "column_value", 0});
        }
        e.toks.erase(e.toks.begin() + i, e.toks.begin() + after);
        e.toks.insert(e.toks.begin() + i, repl.begin(), repl.end());
    }
    return true;
}

// Oracle's outer joins: at each SELECT level, the WHERE conjuncts that mark a
// table's columns with (+) become that table's LEFT JOIN ... ON; the other
// tables of the FROM list are CROSS JOINed before it, in their order.
bool isClauseEnd(const Token& t) {
    for (const char* kw : {"WHERE", "GROUP", "ORDER", "UNION", "MINUS", "EXCEPT", "INTERSECT",
                           "HAVING", "FOR", "CONNECT", "START", "LIMIT"})
        if (isWord(t, kw))
            return true;
    return false;
}

bool outerJoinLevel(std::vector<Token>& toks, std::string& why);

// Rewrites the subqueries inside toks first (innermost first), then its level.
bool outerJoins(std::vector<Token>& toks, std::string& why) {
    for (size_t i = 0; i + 1 < toks.size(); ++i) {
        if (!sym(toks[i], "(") || !isWord(toks[i + 1], "SELECT"))
            continue;
        int depth = 0;
        size_t close = i;
        for (size_t k = i; k < toks.size(); ++k) {
            if (sym(toks[k], "("))
                ++depth;
            else if (sym(toks[k], ")") && --depth == 0) {
                close = k;
                break;
            }
        }
        if (close == i)
            return true;
        std::vector<Token> inner(toks.begin() + static_cast<long>(i) + 1,
                                 toks.begin() + static_cast<long>(close));
        if (!outerJoins(inner, why))
            return false;
        toks.erase(toks.begin() + static_cast<long>(i) + 1,
                   toks.begin() + static_cast<long>(close));
        toks.insert(toks.begin() + static_cast<long>(i) + 1, inner.begin(), inner.end());
        i += inner.size();
    }
    // Each branch of a compound select (UNION [ALL], MINUS, EXCEPT,
    // INTERSECT at this level) joins on its own.
    std::vector<size_t> cuts; // where each branch starts
    cuts.push_back(0);
    int depth = 0;
    for (size_t k = 0; k < toks.size(); ++k) {
        if (sym(toks[k], "("))
            ++depth;
        else if (sym(toks[k], ")"))
            --depth;
        else if (depth == 0 && (isWord(toks[k], "UNION") || isWord(toks[k], "MINUS") ||
                                isWord(toks[k], "EXCEPT") || isWord(toks[k], "INTERSECT"))) {
            size_t next = k + 1;
            if (next < toks.size() && isWord(toks[next], "ALL"))
                ++next;
            cuts.push_back(k);
            cuts.push_back(next);
        }
    }
    cuts.push_back(toks.size());
    std::vector<Token> out;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        std::vector<Token> part(toks.begin() + static_cast<long>(cuts[c]),
                                toks.begin() + static_cast<long>(cuts[c + 1]));
        if (c % 2 == 0 && !outerJoinLevel(part, why)) // branches; odd parts are the operators
            return false;
        out.insert(out.end(), part.begin(), part.end());
    }
    toks = std::move(out);
    return true;
}

bool outerJoinLevel(std::vector<Token>& toks, std::string& why) {
    auto marker = [&](size_t k) {
        return k + 2 < toks.size() && sym(toks[k], "(") && sym(toks[k + 1], "+") &&
               sym(toks[k + 2], ")");
    };
    // Depth-0 positions of this level.
    std::vector<int> depth(toks.size());
    int d = 0;
    bool any = false;
    for (size_t k = 0; k < toks.size(); ++k) {
        if (sym(toks[k], ")"))
            --d;
        depth[k] = d;
        if (sym(toks[k], "("))
            ++d;
        if (d == 1 && marker(k))
            any = true;
    }
    if (!any)
        return true;
    size_t from = std::string::npos, where = std::string::npos;
    for (size_t k = 0; k < toks.size(); ++k) {
        if (depth[k] != 0)
            continue;
        if (isWord(toks[k], "FROM") && from == std::string::npos)
            from = k;
        else if (isWord(toks[k], "WHERE") && where == std::string::npos)
            where = k;
    }
    if (from == std::string::npos || where == std::string::npos) {
        why = "the outer join (+) outside a WHERE clause";
        return false;
    }
    size_t whereEnd = toks.size();
    for (size_t k = where + 1; k < toks.size(); ++k)
        if (depth[k] == 0 && isClauseEnd(toks[k])) {
            whereEnd = k;
            break;
        }
    // FROM items.
    std::vector<std::vector<Token>> items(1);
    for (size_t k = from + 1; k < where; ++k) {
        if (depth[k] == 0 && sym(toks[k], ",")) {
            items.emplace_back();
            continue;
        }
        if (depth[k] == 0 && (isWord(toks[k], "JOIN") || isWord(toks[k], "ON"))) {
            why = "the outer join (+) beside a JOIN";
            return false;
        }
        items.back().push_back(toks[k]);
    }
    auto qualifier = [](const std::vector<Token>& item) {
        if (item.empty())
            return std::string();
        const Token& last = item.back();
        std::string q = last.kind == TokKind::QuotedIdent ? last.text : upperText(last.text);
        return q;
    };
    // Conjuncts of the WHERE clause.
    std::vector<std::vector<Token>> conj(1);
    bool between = false;
    for (size_t k = where + 1; k < whereEnd; ++k) {
        if (depth[k] == 0 && isWord(toks[k], "OR")) {
            why = "the outer join (+) with OR";
            return false;
        }
        if (depth[k] == 0 && isWord(toks[k], "BETWEEN"))
            between = true;
        if (depth[k] == 0 && isWord(toks[k], "AND")) {
            if (between) {
                between = false;
            } else {
                conj.emplace_back();
                continue;
            }
        }
        conj.back().push_back(toks[k]);
    }
    std::vector<std::vector<Token>> ons(items.size());
    std::vector<std::vector<Token>> rest;
    for (std::vector<Token>& c : conj) {
        std::string q;
        std::vector<Token> out;
        for (size_t k = 0; k < c.size(); ++k) {
            if (k + 2 < c.size() && sym(c[k], "(") && sym(c[k + 1], "+") && sym(c[k + 2], ")")) {
                // The qualifier of the column before the marker.
                if (k < 3 || !sym(c[k - 2], ".")) {
                    why = "the outer join (+) on an unqualified column";
                    return false;
                }
                const Token& qt = c[k - 3];
                std::string this_q = qt.kind == TokKind::QuotedIdent ? qt.text : upperText(qt.text);
                if (!q.empty() && q != this_q) {
                    why = "the outer join (+) on two tables in one condition";
                    return false;
                }
                q = this_q;
                k += 2;
                continue;
            }
            out.push_back(c[k]);
        }
        if (q.empty()) {
            rest.push_back(std::move(out));
            continue;
        }
        size_t it = 0;
        while (it < items.size() && qualifier(items[it]) != q)
            ++it;
        if (it == items.size()) {
            why = "the outer join (+) on a table not in the FROM list";
            return false;
        }
        if (!ons[it].empty())
            ons[it].push_back(Token{TokKind::Word, "AND", 0, true});
        if (!out.empty())
            out[0].spaceBefore = true;
        ons[it].insert(ons[it].end(), out.begin(), out.end());
    }
    std::vector<Token> fromList;
    bool first = true;
    for (size_t it = 0; it < items.size(); ++it) {
        if (!ons[it].empty())
            continue;
        if (!first)
            fromList.push_back(Token{TokKind::Word, "CROSS JOIN", 0, true});
        std::vector<Token> item = items[it];
        if (!item.empty())
            item[0].spaceBefore = true;
        fromList.insert(fromList.end(), item.begin(), item.end());
        first = false;
    }
    if (first) {
        why = "the outer join (+) on every table";
        return false;
    }
    for (size_t it = 0; it < items.size(); ++it) {
        if (ons[it].empty())
            continue;
        fromList.push_back(Token{TokKind::Word, "LEFT JOIN", 0, true});
        std::vector<Token> item = items[it];
        item[0].spaceBefore = true;
        fromList.insert(fromList.end(), item.begin(), item.end());
        fromList.push_back(Token{TokKind::Word, "ON", 0, true});
        fromList.insert(fromList.end(), ons[it].begin(), ons[it].end());
    }
    std::vector<Token> whereList;
    for (size_t r = 0; r < rest.size(); ++r) {
        whereList.push_back(Token{TokKind::Word, r ? "AND" : "WHERE", 0, true});
        if (!rest[r].empty())
            rest[r][0].spaceBefore = true;
        whereList.insert(whereList.end(), rest[r].begin(), rest[r].end());
    }
    std::vector<Token> out(toks.begin(), toks.begin() + static_cast<long>(from) + 1);
    out.insert(out.end(), fromList.begin(), fromList.end());
    out.insert(out.end(), whereList.begin(), whereList.end());
    out.insert(out.end(), toks.begin() + static_cast<long>(whereEnd), toks.end());
    toks = std::move(out);
    return true;
}

// A name token of a dotted reference.
bool isNameToken(const Token& t) {
    return t.kind == TokKind::Word || t.kind == TokKind::QuotedIdent;
}

// The name as PostgreSQL keeps it: an unquoted word folded to lower case.
std::string pgNameOf(const Token& t) {
    return t.kind == TokKind::QuotedIdent ? t.text : lowerText(t.text);
}

// A string literal holding the text.
std::string stringLiteral(const std::string& name) {
    std::string lit = "'";
    for (char c : name) {
        if (c == '\'')
            lit += '\'';
        lit += c;
    }
    return lit + "'";
}

// An attribute of an ST_GEOMETRY value reached through its column
// (alias.column.attribute: "a.SHAPE.points") -> (alias.column).attribute,
// as PostgreSQL reads a field of a composite column. A three-part name is
// taken as a table's column (schema.table.column) when the statement names
// the first two parts alone elsewhere (its FROM list), unless its first part
// is the alias of a derived table.
void objectFields(Edit& e) {
    static const char* const kAttributes[] = {"POINTS", "NUMPTS", "ENTITY", "MINX", "MINY",
                                              "MAXX",   "MAXY",   "MINZ",   "MAXZ", "MINM",
                                              "MAXM",   "AREA",   "LEN",    "SRID"};
    auto attribute = [](const Token& t) {
        if (t.kind != TokKind::Word)
            return false;
        for (const char* a : kAttributes)
            if (isWord(t, a))
                return true;
        return false;
    };
    auto sameName = [](const Token& a, const Token& b) {
        return a.kind == b.kind &&
               (a.kind == TokKind::QuotedIdent ? a.text == b.text
                                               : upperText(a.text) == upperText(b.text));
    };
    for (size_t i = 0; i + 4 < e.size(); ++i) {
        if (!isNameToken(e.toks[i]) || !e.symbol(i + 1, ".") || !isNameToken(e.toks[i + 2]) ||
            !e.symbol(i + 3, ".") || !attribute(e.toks[i + 4]) || e.symbol(i + 5, "(") ||
            (i > 0 && e.symbol(i - 1, ".")))
            continue;
        // The alias of a derived table ("(SELECT ...) v") is no schema.
        bool derived = false;
        for (size_t k = 1; k < e.size() && !derived; ++k)
            derived = e.symbol(k - 1, ")") && sameName(e.toks[k], e.toks[i]);
        bool table = false;
        for (size_t k = 0; k + 2 < e.size() && !table && !derived; ++k)
            table = k != i && sameName(e.toks[k], e.toks[i]) && e.symbol(k + 1, ".") &&
                    sameName(e.toks[k + 2], e.toks[i + 2]) && !e.symbol(k + 3, ".");
        if (table)
            continue;
        const std::string text = "(" + tokenSql(e.toks[i]) + "." + tokenSql(e.toks[i + 2]) + ")." +
                                 tokenSql(e.toks[i + 4]);
        const bool space = e.toks[i].spaceBefore;
        e.erase(i + 1, i + 5);
        e.setText(i, text);
        e.toks[i].spaceBefore = space;
    }
}

// c IS NOT NULL, c a column: IS DISTINCT FROM NULL. An object value (an
// ST_GEOMETRY or raster value) is a composite here, which IS NOT NULL takes
// as "every attribute is not null" (false for a 2D shape, whose z and
// measure bounds are null); the object itself not being null is what the
// text asks. For a plain column both forms mean the same.
void objectNotNull(Edit& e) {
    for (size_t i = 1; i + 2 < e.size(); ++i) {
        if (!e.word(i, "IS") || !e.word(i + 1, "NOT") || !e.word(i + 2, "NULL") ||
            !isNameToken(e.toks[i - 1]) || e.word(i - 1, "NULL"))
            continue;
        e.setText(i + 1, "DISTINCT FROM");
    }
}

// DML ... RETURNING e1, e2 INTO :a, :b -> RETURNING e1 AS "a", e2 AS "b",
// with :a and :b kept as output placeholders after the others. A field of a
// column's object value (table.column.field, as the points of an ST_GEOMETRY
// value) is read as (table.column).field, and its row comes with it, so that
// a LOB locator returned into :a names its origin: the table's oid as
// "a$oid", the row's ctid as "a$ctid", the column as "a$col" and the field
// as "a$field".
bool returningInto(Edit& e, size_t at, std::vector<std::string>& targets) {
    std::vector<std::vector<Token>> exprs(1);
    size_t into = std::string::npos;
    int depth = 0;
    for (size_t k = at + 1; k < e.size(); ++k) {
        if (e.symbol(k, "("))
            ++depth;
        else if (e.symbol(k, ")"))
            --depth;
        if (depth == 0 && e.word(k, "INTO")) {
            into = k;
            break;
        }
        if (depth == 0 && e.symbol(k, ",")) {
            exprs.emplace_back();
            continue;
        }
        exprs.back().push_back(e.toks[k]);
    }
    if (into == std::string::npos)
        return false;
    targets.clear();
    for (size_t k = into + 1; k < e.size(); ++k) {
        if (e.toks[k].kind == TokKind::Bind)
            targets.push_back(upperText(e.toks[k].text));
        else if (!e.symbol(k, ","))
            return false;
    }
    if (targets.size() != exprs.size() || targets.empty())
        return false;
    std::vector<Token> repl;
    for (size_t n = 0; n < exprs.size(); ++n) {
        if (n)
            repl.push_back(Token{TokKind::Symbol, ",", 0, false});
        const std::vector<Token>& x = exprs[n];
        const std::string alias = lowerText(targets[n]);
        if (x.size() == 5 && isNameToken(x[0]) && x[1].text == "." && isNameToken(x[2]) &&
            x[3].text == "." && isNameToken(x[4])) {
            const std::string table = tokenSql(x[0]), column = tokenSql(x[2]);
            std::string text = "(" + table + "." + column + ")." + tokenSql(x[4]) + " AS \"" +
                               alias + "\", " + table + ".tableoid AS \"" + alias + "$oid\", " +
                               table + ".ctid AS \"" + alias + "$ctid\", " +
                               stringLiteral(pgNameOf(x[2])) + "::text AS \"" + alias + "$col\", " +
                               stringLiteral(pgNameOf(x[4])) + "::text AS \"" + alias + "$field\"";
            repl.push_back(Token{TokKind::Symbol, text, 0, true});
            continue;
        }
        for (Token t : x) {
            if (isWord(t, "ROWID"))
                t.text = "ctid";
            repl.push_back(t);
        }
        repl.push_back(Token{TokKind::Symbol, "AS \"" + alias + "\"", 0, true});
    }
    e.toks.erase(e.toks.begin() + static_cast<long>(at) + 1, e.toks.end());
    e.toks.insert(e.toks.end(), repl.begin(), repl.end());
    return true;
}

// A string literal holding the text of tokens [from, to).
std::string literalOf(const Edit& e, size_t from, size_t to) {
    std::string text;
    for (size_t k = from; k < to; ++k)
        text += tokenSql(e.toks[k]);
    return stringLiteral(text);
}

// Replaces every token by one text (a statement rewritten as a whole).
void replaceAll(Edit& e, std::string text) {
    e.toks.clear();
    e.toks.push_back(Token{TokKind::Symbol, std::move(text), 0, false});
}

// ALTER TABLE t MODIFY (c [type] [DEFAULT x] [NULL | NOT NULL], ...) and
// ALTER TABLE t MODIFY c ...: each column's changes as ALTER COLUMN clauses.
bool alterModify(Edit& e, size_t at, std::string_view sql, std::string& error) {
    size_t from = at + 1, to = e.size();
    if (e.symbol(from, "(")) {
        size_t close = e.closing(from);
        if (close == std::string::npos || close + 1 != e.size())
            return noRule(sql, "ALTER TABLE ... MODIFY", error);
        ++from;
        to = close;
    }
    // Column definitions at depth 0, split on commas.
    std::vector<std::pair<size_t, size_t>> specs;
    int depth = 0;
    size_t start = from;
    for (size_t k = from; k < to; ++k) {
        if (e.symbol(k, "("))
            ++depth;
        else if (e.symbol(k, ")"))
            --depth;
        else if (depth == 0 && e.symbol(k, ",")) {
            specs.emplace_back(start, k);
            start = k + 1;
        }
    }
    specs.emplace_back(start, to);
    std::vector<std::string> clauses;
    for (auto [b, end] : specs) {
        if (b >= end || (e.toks[b].kind != TokKind::Word && e.toks[b].kind != TokKind::QuotedIdent))
            return noRule(sql, "ALTER TABLE ... MODIFY", error);
        Token colTok = e.toks[b];
        if (colTok.kind == TokKind::QuotedIdent) {
            bool upper = true;
            for (char c : colTok.text)
                if (std::islower(static_cast<unsigned char>(c)))
                    upper = false;
            if (upper)
                colTok = Token{TokKind::Word, lowerText(colTok.text), 0};
        }
        const std::string col = tokenSql(colTok);
        size_t k = b + 1;
        // The type: everything up to DEFAULT, NULL, NOT or CONSTRAINT.
        size_t typeEnd = k;
        while (typeEnd < end && !e.word(typeEnd, "DEFAULT") && !e.word(typeEnd, "NULL") &&
               !e.word(typeEnd, "NOT") && !e.word(typeEnd, "CONSTRAINT") &&
               !e.word(typeEnd, "PRIMARY") && !e.word(typeEnd, "UNIQUE") &&
               !e.word(typeEnd, "CHECK") && !e.word(typeEnd, "REFERENCES"))
            ++typeEnd;
        if (typeEnd > k) {
            Edit te;
            te.toks.push_back(Token{TokKind::Word, "c", 0, false});
            te.toks.insert(te.toks.end(), e.toks.begin() + static_cast<long>(k),
                           e.toks.begin() + static_cast<long>(typeEnd));
            std::string typeErr;
            mapColumnType(te, 1, typeErr, sql);
            if (!typeErr.empty()) {
                error = typeErr;
                return false;
            }
            te.toks.erase(te.toks.begin());
            te.toks[0].spaceBefore = false;
            std::string type = spacedTokens(te.toks);
            clauses.push_back("ALTER COLUMN " + col + " TYPE " + type);
        }
        k = typeEnd;
        if (e.word(k, "DEFAULT")) {
            size_t d = k + 1;
            int dd = 0;
            while (d < end && !(dd == 0 && (e.word(d, "NULL") || e.word(d, "NOT")))) {
                if (e.symbol(d, "("))
                    ++dd;
                else if (e.symbol(d, ")"))
                    --dd;
                ++d;
            }
            std::vector<Token> def(e.toks.begin() + static_cast<long>(k) + 1,
                                   e.toks.begin() + static_cast<long>(d));
            for (Token& t : def)
                if (isWord(t, "SYSDATE"))
                    t = Token{TokKind::Symbol, "sysdate()", 0, t.spaceBefore};
            clauses.push_back("ALTER COLUMN " + col + " SET DEFAULT " + joinTokens(def));
            k = d;
        }
        if (e.word(k, "CONSTRAINT") && k + 1 < end)
            k += 2; // a named NOT NULL constraint: PostgreSQL keeps no name for it
        if (e.word(k, "NULL")) {
            clauses.push_back("ALTER COLUMN " + col + " DROP NOT NULL");
            ++k;
        } else if (e.word(k, "NOT") && e.word(k + 1, "NULL")) {
            clauses.push_back("ALTER COLUMN " + col + " SET NOT NULL");
            k += 2;
        }
        if (k != end)
            return noRule(sql, "ALTER TABLE ... MODIFY", error);
    }
    std::string text =
        joinTokens(std::vector<Token>(e.toks.begin(), e.toks.begin() + static_cast<long>(at)));
    for (size_t n = 0; n < clauses.size(); ++n)
        text += (n ? ", " : " ") + clauses[n];
    replaceAll(e, text);
    return true;
}

// ALTER TABLE t DROP (a, b) [CASCADE CONSTRAINTS] [CHECKPOINT n] and
// ALTER TABLE t DROP COLUMN a [CASCADE CONSTRAINTS]: DROP COLUMN a, DROP
// COLUMN b [CASCADE].
bool alterDropColumns(Edit& e, size_t at, std::string_view sql, std::string& error) {
    std::vector<std::string> cols;
    size_t k = at + 1;
    if (e.symbol(k, "(")) {
        size_t close = e.closing(k);
        if (close == std::string::npos)
            return noRule(sql, "ALTER TABLE ... DROP", error);
        for (size_t c = k + 1; c < close; ++c) {
            if (e.symbol(c, ","))
                continue;
            if (e.toks[c].kind != TokKind::Word && e.toks[c].kind != TokKind::QuotedIdent)
                return noRule(sql, "ALTER TABLE ... DROP", error);
            cols.push_back(tokenSql(e.toks[c]));
        }
        k = close + 1;
    } else if (e.word(k, "COLUMN") && k + 1 < e.size()) {
        cols.push_back(tokenSql(e.toks[k + 1]));
        k += 2;
    } else {
        return true; // DROP CONSTRAINT, DROP PRIMARY KEY ...: as they are
    }
    bool cascade = false;
    while (k < e.size()) {
        if (e.word(k, "CASCADE") && (e.word(k + 1, "CONSTRAINTS") || e.word(k + 1, "CONSTRAINT"))) {
            cascade = true;
            k += 2;
        } else if (e.word(k, "CHECKPOINT")) {
            k += e.size() > k + 1 && e.toks[k + 1].kind == TokKind::Number ? 2 : 1;
        } else {
            return noRule(sql, "ALTER TABLE ... DROP", error);
        }
    }
    std::string text =
        joinTokens(std::vector<Token>(e.toks.begin(), e.toks.begin() + static_cast<long>(at)));
    for (size_t n = 0; n < cols.size(); ++n)
        text +=
            std::string(n ? ", " : " ") + "DROP COLUMN " + cols[n] + (cascade ? " CASCADE" : "");
    replaceAll(e, text);
    return true;
}

// Words PostgreSQL reserves that Oracle texts use as names: quoted where
// they stand as names.
void quoteReservedNames(Edit& e) {
    for (size_t i = 0; i < e.size(); ++i) {
        Token& t = e.toks[i];
        if (t.kind != TokKind::Word)
            continue;
        if (isWord(t, "FETCH")) {
            t = Token{TokKind::QuotedIdent, "fetch", 0, t.spaceBefore};
        } else if ((isWord(t, "OUTER") || isWord(t, "INNER")) && !e.word(i + 1, "JOIN") &&
                   !(i > 0 &&
                     (e.word(i - 1, "LEFT") || e.word(i - 1, "RIGHT") || e.word(i - 1, "FULL")))) {
            t = Token{TokKind::QuotedIdent, lowerText(t.text), 0, t.spaceBefore};
        }
    }
}

// ROWNUM outside a SELECT's WHERE clause: in the select list of INSERT ...
// SELECT it numbers the rows; UPDATE t SET c = ROWNUM [WHERE ...] numbers
// the rows it updates.
bool rownumInDml(Edit& e, std::string_view sql, std::string& error) {
    bool any = false;
    for (size_t i = 0; i < e.size(); ++i)
        if (e.word(i, "ROWNUM"))
            any = true;
    if (!any)
        return true;
    if (e.word(0, "INSERT")) {
        size_t sel = std::string::npos, from = std::string::npos;
        int depth = 0;
        for (size_t i = 0; i < e.size(); ++i) {
            if (e.symbol(i, "("))
                ++depth;
            else if (e.symbol(i, ")"))
                --depth;
            else if (depth == 0 && e.word(i, "SELECT") && sel == std::string::npos)
                sel = i;
            else if (depth == 0 && e.word(i, "FROM") && sel != std::string::npos &&
                     from == std::string::npos)
                from = i;
        }
        for (size_t i = 0; i < e.size(); ++i) {
            if (!e.word(i, "ROWNUM"))
                continue;
            if (sel == std::string::npos || i < sel || i > from)
                return noRule(sql, "ROWNUM", error);
            e.setText(i, "row_number() over ()");
        }
        return true;
    }
    if (e.word(0, "UPDATE")) {
        // UPDATE tbl [alias] SET col = ROWNUM [WHERE ...]
        size_t set = 1;
        while (set < e.size() && !e.word(set, "SET"))
            ++set;
        if (set + 3 >= e.size() + 0 || !e.word(set + 3, "ROWNUM") || !e.symbol(set + 2, "="))
            return noRule(sql, "ROWNUM", error);
        size_t where = set + 4;
        if (where < e.size() && !e.word(where, "WHERE"))
            return noRule(sql, "ROWNUM", error);
        for (size_t i = where; i < e.size(); ++i)
            if (e.word(i, "ROWNUM"))
                return noRule(sql, "ROWNUM", error);
        std::vector<Token> target(e.toks.begin() + 1, e.toks.begin() + static_cast<long>(set));
        if (target.empty())
            return noRule(sql, "ROWNUM", error);
        const std::string qual = tokenSql(target.back());
        std::string text = "UPDATE " + joinTokens(target) + " SET " + tokenSql(e.toks[set + 1]) +
                           " = oradrv_rn.rn FROM (SELECT " + qual +
                           ".ctid AS rid, row_number() over () AS rn FROM " + joinTokens(target);
        std::vector<Token> cond(e.toks.begin() + static_cast<long>(where), e.toks.end());
        if (!cond.empty())
            text += " " + joinTokens(cond);
        text += ") oradrv_rn WHERE " + qual + ".ctid = oradrv_rn.rid";
        replaceAll(e, text);
        return true;
    }
    return noRule(sql, "ROWNUM", error);
}

// CREATE [OR REPLACE] TRIGGER [owner.]name BEFORE | AFTER | INSTEAD OF
// INSERT | DELETE | UPDATE [OF cols] [OR ...] ON [owner.]table [FOR EACH ROW]
// <block>: the block (the compiler's subset, with :new and :old as the row's
// new and old values, INSERTING, UPDATING and DELETING as the event) becomes
// the trigger's function, oradrv_trg_<name> in the trigger's schema.
bool createTrigger(Edit& e, size_t k, std::string_view sql, Translation& out, std::string& error) {
    size_t i = k + 1;
    auto nameAt = [&](size_t& at, std::string& schema) {
        std::vector<Token> parts;
        schema.clear();
        while (at < e.size() &&
               (e.toks[at].kind == TokKind::Word || e.toks[at].kind == TokKind::QuotedIdent)) {
            parts.push_back(e.toks[at++]);
            if (!e.symbol(at, "."))
                break;
            ++at;
        }
        if (parts.size() == 2)
            schema = tokenSql(parts[0]);
        return parts;
    };
    std::string trgSchema, tabSchema;
    std::vector<Token> trg = nameAt(i, trgSchema);
    if (trg.empty() || trg.size() > 2)
        return noRule(sql, "CREATE TRIGGER", error);
    std::string timing;
    if (e.word(i, "BEFORE") || e.word(i, "AFTER")) {
        timing = upperText(e.toks[i].text);
        ++i;
    } else if (e.word(i, "INSTEAD") && e.word(i + 1, "OF")) {
        timing = "INSTEAD OF";
        i += 2;
    } else {
        return noRule(sql, "CREATE TRIGGER", error);
    }
    std::string events;
    for (;;) {
        if (e.word(i, "INSERT") || e.word(i, "DELETE")) {
            events += upperText(e.toks[i++].text);
        } else if (e.word(i, "UPDATE")) {
            events += "UPDATE";
            ++i;
            if (e.word(i, "OF")) {
                events += " OF";
                ++i;
                bool first = true;
                while (i < e.size() && !e.word(i, "OR") && !e.word(i, "ON")) {
                    if (e.symbol(i, ",")) {
                        ++i;
                        continue;
                    }
                    events += std::string(first ? " " : ", ") + tokenSql(e.toks[i++]);
                    first = false;
                }
            }
        } else {
            return noRule(sql, "CREATE TRIGGER", error);
        }
        if (!e.word(i, "OR"))
            break;
        events += " OR ";
        ++i;
    }
    if (!e.word(i, "ON"))
        return noRule(sql, "CREATE TRIGGER", error);
    ++i;
    std::vector<Token> table = nameAt(i, tabSchema);
    if (table.empty() || table.size() > 2)
        return noRule(sql, "CREATE TRIGGER", error);
    bool row = false;
    if (e.word(i, "FOR") && e.word(i + 1, "EACH") && e.word(i + 2, "ROW")) {
        row = true;
        i += 3;
    }
    if (!e.word(i, "DECLARE") && !e.word(i, "BEGIN"))
        return noRule(sql, "CREATE TRIGGER", error);
    // The block, from the original text, with the trigger's words.
    std::vector<Token> orig;
    std::string terr;
    tokenize(sql, orig, terr);
    std::vector<Token> body;
    size_t seen = 0;
    for (const Token& t : orig) {
        if (!significant(t))
            continue;
        if (seen++ < i)
            continue;
        body.push_back(t);
    }
    std::string block;
    for (const Token& t : body) {
        std::string piece = tokenSql(t);
        if (t.kind == TokKind::Bind && (isWord(Token{TokKind::Word, t.text, 0}, "NEW") ||
                                        isWord(Token{TokKind::Word, t.text, 0}, "OLD")))
            piece = upperText(t.text);
        else if (isWord(t, "INSERTING"))
            piece = "(TG_OP = 'INSERT')";
        else if (isWord(t, "UPDATING"))
            piece = "(TG_OP = 'UPDATE')";
        else if (isWord(t, "DELETING"))
            piece = "(TG_OP = 'DELETE')";
        block += (block.empty() ? "" : " ") + piece;
    }
    std::vector<std::string> binds;
    std::string compiled;
    bool autonomous = false;
    std::string packageOwner;
    if (!compileBlock(block, binds, compiled, error, autonomous, &packageOwner))
        return false;
    if (autonomous)
        return noRule(sql, "an autonomous CREATE TRIGGER", error);
    if (!binds.empty())
        return noRule(sql, "placeholders in CREATE TRIGGER", error);
    if (compiled.find("$oradrv$") != std::string::npos)
        return noRule(sql, "CREATE TRIGGER", error);
    const std::string schema = !trgSchema.empty() ? trgSchema : tabSchema;
    const std::string trgName = tokenSql(trg.back());
    const std::string fn =
        (schema.empty() ? "" : schema + ".") + "oradrv_trg_" +
        (trg.back().kind == TokKind::QuotedIdent ? trg.back().text : lowerText(trg.back().text));
    const std::string ret =
        row ? "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\nRETURN NEW;" : "RETURN NULL;";
    // A body that calls an engine package's members (owner.package.member)
    // calls the owner's entries, found as a call block finds them: the
    // owner's schema first on the function's search path, then the entries
    // with the caller's rights.
    bool callsPackages = false;
    for (size_t n = 0; n + 4 < body.size(); ++n)
        if (body[n + 1].kind == TokKind::Symbol && body[n + 1].text == "." &&
            body[n + 3].kind == TokKind::Symbol && body[n + 3].text == "." &&
            body[n + 2].kind == TokKind::Word && isEnginePackage(body[n + 2].text))
            callsPackages = true;
    // Such a trigger runs, as Oracle's triggers do, with its owner's rights
    // (a user who may edit the view need not reach the tables behind it), on
    // a path no caller can put a table of his in.
    const std::string path =
        packageOwner.empty() || !callsPackages
            ? std::string()
            : " SECURITY DEFINER SET search_path = " + packageOwner +
                  ", package_entries, \"$user\", oracle, oracompat, pg_catalog, "
                  "public, pg_temp";
    std::string text = "CREATE OR REPLACE FUNCTION " + fn + "() RETURNS trigger" + path +
                       " LANGUAGE plpgsql AS $oradrv$\nBEGIN\n" + compiled + ";\n" + ret +
                       "\nEND\n$oradrv$;\nCREATE OR REPLACE TRIGGER " + trgName + " " + timing +
                       " " + events + " ON " + (tabSchema.empty() ? "" : tabSchema + ".") +
                       tokenSql(table.back()) + (row ? " FOR EACH ROW" : " FOR EACH STATEMENT") +
                       " EXECUTE FUNCTION " + fn + "()";
    replaceAll(e, text);
    out.text = text;
    return true;
}

// A derived table without an alias gets one: PostgreSQL requires it.
void aliasDerivedTables(Edit& e) {
    static const char* const kAfter[] = {
        "WHERE", "GROUP", "ORDER", "UNION", "MINUS", "EXCEPT", "INTERSECT", "HAVING", "FOR",
        "JOIN",  "LEFT",  "RIGHT", "INNER", "FULL",  "CROSS",  "CONNECT",   "START"};
    int n = 0;
    for (size_t i = 1; i + 1 < e.size(); ++i) {
        if (!e.symbol(i, "(") || !e.word(i + 1, "SELECT") ||
            !(e.word(i - 1, "FROM") || e.word(i - 1, "JOIN")))
            continue;
        size_t close = e.closing(i);
        if (close == std::string::npos)
            return;
        bool needs = close + 1 >= e.size() || e.symbol(close + 1, ")") ||
                     e.symbol(close + 1, ",") || e.symbol(close + 1, ";");
        for (const char* kw : kAfter)
            if (e.word(close + 1, kw))
                needs = true;
        if (!needs)
            continue;
        Token alias{TokKind::Symbol, "AS oradrv_dt" + std::to_string(++n), 0, true};
        e.toks.insert(e.toks.begin() + static_cast<long>(close) + 1, alias);
    }
}

// INSERT INTO [owner.]table alias (...): PostgreSQL writes the alias after AS.
void insertAlias(Edit& e) {
    if (!e.word(0, "INSERT") || !e.word(1, "INTO"))
        return;
    auto isName = [&](size_t k) {
        return k < e.size() &&
               (e.toks[k].kind == TokKind::Word || e.toks[k].kind == TokKind::QuotedIdent);
    };
    size_t i = 2;
    if (!isName(i))
        return;
    while (e.symbol(i + 1, ".") && isName(i + 2))
        i += 2;
    const size_t alias = i + 1;
    if (!isName(alias) || !e.symbol(alias + 1, "("))
        return;
    for (const char* kw : {"AS", "VALUES", "SELECT", "WITH", "DEFAULT"})
        if (e.word(alias, kw))
            return;
    Token as{TokKind::Symbol, "AS", 0, true};
    e.toks.insert(e.toks.begin() + static_cast<long>(alias), as);
}

// CREATE INDEX [o.]n ON t (c) INDEXTYPE IS MDSYS.SPATIAL_INDEX
// [PARAMETERS ('...')]: the spatial index of a geometry column, a GiST index
// of its planar form in the table's schema (the parameters tune the
// database's own index structure and mean nothing here). The same with
// INDEXTYPE IS [owner.]ST_SPATIAL_INDEX: the domain index of an ST_GEOMETRY
// column, a GiST index of its envelope (its grid sizes, srid and commit
// interval tune the type's own index). False when the text is not of
// either form.
bool spatialIndex(const Edit& e, size_t at, Translation& out) {
    if (!e.word(0, "CREATE") || !e.word(1, "INDEX") || !e.word(at + 1, "IS") || at < 7 ||
        !e.symbol(at - 1, ")") || !e.symbol(at - 3, "("))
        return false;
    const bool sdo =
        e.word(at + 2, "MDSYS") && e.symbol(at + 3, ".") && e.word(at + 4, "SPATIAL_INDEX");
    const bool stOwned = e.toks.size() > at + 4 && e.toks[at + 2].kind == TokKind::Word &&
                         e.symbol(at + 3, ".") && e.word(at + 4, "ST_SPATIAL_INDEX");
    const bool st = stOwned || e.word(at + 2, "ST_SPATIAL_INDEX");
    if (!sdo && !st)
        return false;
    size_t on = 3;
    if (e.symbol(3, "."))
        on = 5; // the index is qualified by its owner: it goes with its table
    if (!e.word(on, "ON") || on + 1 >= at - 3)
        return false;
    size_t end = sdo || stOwned ? at + 5 : at + 3;
    std::string params = "NULL";
    if (e.word(end, "PARAMETERS") && e.symbol(end + 1, "(")) {
        const size_t close = e.closing(end + 1);
        if (close == std::string::npos)
            return false;
        if (close == end + 3 && e.toks[end + 2].kind == TokKind::String)
            params = tokenSql(e.toks[end + 2]);
        end = close + 1;
    }
    if (end != e.size())
        return false;
    std::string table;
    for (size_t k = on + 1; k < at - 3; ++k)
        table += tokenSql(e.toks[k]);
    const std::string index = tokenSql(e.toks[on - 1]), column = tokenSql(e.toks[at - 2]);
    const std::string create = "CREATE INDEX " + index + " ON " + table + " USING gist (" +
                               (sdo ? "mdsys.sdo_geom(" : "oracompat.st_envbox(") + column + "))";
    if (sdo) {
        out.text = create;
        return true;
    }
    // The type's metadata of the column and its index are written with it.
    const std::string itypeOwner =
        stOwned ? stringLiteral(upperText(e.toks[at + 2].text)) : std::string("NULL");
    out.text = "DO $orastidx$BEGIN EXECUTE " + stringLiteral(create) +
               "; PERFORM oracompat.st_note_domain_index(" + stringLiteral(table) + "::regclass, " +
               stringLiteral(index) + ", " + stringLiteral(column) + ", " + params + ", " +
               itypeOwner + "); END$orastidx$";
    return true;
}

// The names of the ST_GEOMETRY installation's metadata schema, by kind.
const char* stMetadataKind(const std::string& name) {
    static const struct {
        const char* name;
        const char* kind;
    } kNames[] = {
        {"ST_COORDINATE_SYSTEMS", "TABLE"},
        {"ST_SPATIAL_REFERENCES", "TABLE"},
        {"ST_GEOMETRY_COLUMNS", "TABLE"},
        {"ST_GEOMETRY_INDEX", "TABLE"},
        {"ST_UNITS_OF_MEASURE", "TABLE"},
        {"ST_SPREF_SEQ", "SEQUENCE"},
        {"ST_GEOM_ID_SEQ", "SEQUENCE"},
        {"TG_ST_CREF_SYS", "TRIGGER"},
        {"TG_ST_SPATIAL_REF_SRID", "TRIGGER"},
        {"TG_GCOL_NAME", "TRIGGER"},
        {"TG_ST_GEOMINDEX_NAME", "TRIGGER"},
        {"USER_ST_GEOMETRY_COLUMNS_V", "VIEW"},
        {"ALL_ST_GEOMETRY_COLUMNS_V", "VIEW"},
        {"USER_ST_GEOM_INDEX_V", "VIEW"},
        {"SP_GRID_INFO", "TYPE"},
        {"ST_FUNCS_ARRAY", "TYPE"},
        {"USER_ST_GEOMETRY_COLUMNS", "SYNONYM"},
        {"ALL_ST_GEOMETRY_COLUMNS", "SYNONYM"},
        {"USER_ST_GEOM_INDEX", "SYNONYM"},
    };
    for (const auto& n : kNames)
        if (name == n.name)
            return n.kind;
    return nullptr;
}

// A type or package of the ST_GEOMETRY library.
bool stLibraryName(const std::string& name) {
    static const char* const kNames[] = {"ST_GEOMETRY",
                                         "ST_POINT",
                                         "ST_CURVE",
                                         "ST_SURFACE",
                                         "ST_GEOMCOLLECTION",
                                         "ST_LINESTRING",
                                         "ST_POLYGON",
                                         "ST_MULTIPOINT",
                                         "ST_MULTICURVE",
                                         "ST_MULTISURFACE",
                                         "ST_MULTILINESTRING",
                                         "ST_MULTIPOLYGON",
                                         "ST_POINTFROMTEXT",
                                         "ST_MPOINTFROMTEXT",
                                         "ST_LINEFROMTEXT",
                                         "ST_MLINEFROMTEXT",
                                         "ST_POLYFROMTEXT",
                                         "ST_MPOLYFROMTEXT",
                                         "ST_GEOMFROMTEXT",
                                         "ST_DOMAIN_METHODS",
                                         "ST_DOMAIN_STATS",
                                         "SP_GRID_INFO",
                                         "ST_FUNCS_ARRAY",
                                         "ST_GEOMETRY_VEXLIB_PKG",
                                         "ST_TYPE_USER",
                                         "ST_TYPE_UTIL",
                                         "ST_GEOM_UTIL",
                                         "ST_GEOM_COLS_UTIL",
                                         "ST_SPREF_UTIL",
                                         "ST_CREF_UTIL",
                                         "SPX_UTIL",
                                         "ST_TYPE_EXPORT",
                                         "ST_DOMAIN_OPERATORS",
                                         "ST_RELATION_OPERATORS",
                                         "ST_GEOMETRY_OPERATORS"};
    for (const char* n : kNames)
        if (name == n)
            return true;
    return false;
}

// The source files of an owner's ST_GEOMETRY types and packages, which
// the set-up loads into the owner's schema: CREATE [OR REPLACE] TYPE
// [owner.]name AS OBJECT (attributes and methods) or UNDER base, with the
// release constant in its text ("C_Type_Release" and a number); CREATE
// TYPE BODY with its get_release (RETURN n); CREATE PACKAGE with its
// numeric constants (C_package_release among them); CREATE PACKAGE BODY
// whose routines are calls into the external library (AS LANGUAGE C
// LIBRARY lib NAME "..."). The library's code is this database's own; the
// statements make the owner's names of it (oracompat.st_install_type, ...).
// False when the statement is none of them.
bool stSourceFile(const Edit& e, std::string_view sql, Translation& out, std::string& error) {
    size_t i = 1;
    bool replace = false;
    if (e.word(1, "OR") && e.word(2, "REPLACE")) {
        replace = true;
        i = 3;
    }
    if (!e.word(0, "CREATE") || !(e.word(i, "TYPE") || e.word(i, "PACKAGE")))
        return false;
    const bool type = e.word(i, "TYPE");
    const bool body = e.word(i + 1, "BODY");
    size_t n = i + (body ? 2 : 1);
    std::string owner;
    if (n + 2 < e.size() && e.symbol(n + 1, ".") && isNameToken(e.toks[n])) {
        owner = upperText(e.toks[n].kind == TokKind::QuotedIdent ? pgNameOf(e.toks[n])
                                                                 : e.toks[n].text);
        n += 2;
    }
    if (n >= e.size() || !isNameToken(e.toks[n]))
        return false;
    const std::string name =
        upperText(e.toks[n].kind == TokKind::QuotedIdent ? pgNameOf(e.toks[n]) : e.toks[n].text);
    if (!stLibraryName(name) || (owner.empty() && stMetadataKind(name)))
        return false;
    auto fail = [&](const char* what) {
        noRule(sql, what, error);
        return false;
    };
    auto ownerLit = [&]() { return owner.empty() ? std::string("NULL") : stringLiteral(owner); };
    auto textArray = [&](const std::vector<std::string>& v) {
        std::string a = "ARRAY[";
        for (size_t k = 0; k < v.size(); ++k)
            a += (k ? ", " : "") + stringLiteral(v[k]);
        return a + "]::text[]";
    };
    auto tokenName = [&](size_t k) {
        return upperText(e.toks[k].kind == TokKind::QuotedIdent ? pgNameOf(e.toks[k])
                                                                : e.toks[k].text);
    };
    out.runAs = RunAs::Ddl;
    if (type && !body) {
        // The line that carries the release constant.
        const size_t at = sql.find("C_Type_Release");
        if (at == std::string_view::npos)
            return fail("CREATE TYPE without its release constant");
        size_t from = sql.rfind('\n', at);
        from = from == std::string_view::npos ? 0 : from + 1;
        size_t to = sql.find('\n', at);
        std::string line(
            sql.substr(from, to == std::string_view::npos ? sql.size() - from : to - from));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        size_t k = n + 1;
        std::string under = "NULL";
        if (e.word(k, "UNDER")) {
            size_t b = k + 1;
            if (b + 2 < e.size() && e.symbol(b + 1, "."))
                b += 2;
            if (b >= e.size() || !isNameToken(e.toks[b]))
                return fail("CREATE TYPE UNDER");
            under = stringLiteral(tokenName(b));
            k = b + 1;
        } else if ((e.word(k, "AS") || e.word(k, "IS")) && e.word(k + 1, "OBJECT")) {
            k += 2;
        } else {
            return fail("CREATE TYPE of the ST_GEOMETRY library");
        }
        // The attributes: the items of the list before its methods.
        std::vector<std::string> names, types;
        if (e.symbol(k, "(")) {
            const size_t close = e.closing(k);
            if (close == std::string::npos)
                return fail("CREATE TYPE attributes");
            size_t item = k + 1;
            while (item < close) {
                size_t end = item;
                int depth = 0;
                while (end < close && !(depth == 0 && e.symbol(end, ","))) {
                    if (e.symbol(end, "("))
                        ++depth;
                    else if (e.symbol(end, ")"))
                        --depth;
                    ++end;
                }
                static const char* const kMethods[] = {"MEMBER",     "STATIC",      "MAP",
                                                       "ORDER",      "CONSTRUCTOR", "FINAL",
                                                       "OVERRIDING", "NOT",         "INSTANTIABLE"};
                bool method = false;
                for (const char* m : kMethods)
                    method = method || e.word(item, m);
                if (!method) {
                    if (end - item < 2 || !isNameToken(e.toks[item]))
                        return fail("CREATE TYPE attribute");
                    names.push_back(tokenName(item));
                    std::string t;
                    for (size_t q = item + 1; q < end; ++q)
                        t += tokenSql(e.toks[q]);
                    types.push_back(upperText(t));
                }
                item = end + 1;
            }
        }
        out.text = "SELECT oracompat.st_install_type(" + ownerLit() + ", " + stringLiteral(name) +
                   ", " + under + ", " + textArray(names) + ", " + textArray(types) + ", " +
                   stringLiteral(line) + ", " + (replace ? "true" : "false") + ")";
        return true;
    }
    if (type) {
        // get_release ... BEGIN RETURN n
        for (size_t k = n + 1; k < e.size(); ++k) {
            if (!e.word(k, "GET_RELEASE"))
                continue;
            size_t b = k + 1;
            while (b < e.size() && !e.word(b, "BEGIN"))
                ++b;
            if (e.word(b + 1, "RETURN") && b + 2 < e.size() &&
                e.toks[b + 2].kind == TokKind::Number) {
                out.text = "SELECT oracompat.st_install_type_body(" + ownerLit() + ", " +
                           stringLiteral(name) + ", " + e.toks[b + 2].text + ")";
                return true;
            }
            break;
        }
        return fail("CREATE TYPE BODY without its get_release");
    }
    if (!body) {
        // name CONSTANT type := number;
        std::vector<std::string> names, values;
        bool release = false;
        for (size_t k = n + 1; k + 1 < e.size(); ++k) {
            if (!e.word(k + 1, "CONSTANT") || !isNameToken(e.toks[k]))
                continue;
            size_t v = k + 2;
            while (v < e.size() && !e.symbol(v, ":=") && !e.symbol(v, ";"))
                ++v;
            bool minus = e.symbol(v + 1, "-");
            const size_t num = v + (minus ? 2 : 1);
            if (!e.symbol(v, ":=") || num >= e.size() || e.toks[num].kind != TokKind::Number)
                continue;
            names.push_back(tokenName(k));
            values.push_back((minus ? "-" : "") + e.toks[num].text);
            release = release || names.back() == "C_PACKAGE_RELEASE";
        }
        if (!release)
            return fail("CREATE PACKAGE without its release constant");
        std::string vals = "ARRAY[";
        for (size_t k = 0; k < values.size(); ++k)
            vals += (k ? ", " : "") + values[k];
        vals += "]::numeric[]";
        out.text = "SELECT oracompat.st_install_package(" + ownerLit() + ", " +
                   stringLiteral(name) + ", " + textArray(names) + ", " + vals + ", " +
                   (replace ? "true" : "false") + ")";
        return true;
    }
    // The body's routines, each a call into the library.
    std::vector<std::string> members;
    std::string library;
    for (size_t k = n + 1; k + 1 < e.size(); ++k) {
        if ((e.word(k, "FUNCTION") || e.word(k, "PROCEDURE")) && isNameToken(e.toks[k + 1])) {
            members.push_back(tokenName(k + 1));
            size_t l = k + 2;
            while (l < e.size() && !e.word(l, "LIBRARY") && !e.word(l, "FUNCTION") &&
                   !e.word(l, "PROCEDURE"))
                ++l;
            if (!e.word(l, "LIBRARY") || l + 1 >= e.size() || !isNameToken(e.toks[l + 1]) ||
                !e.word(l - 1, "C") || !e.word(l - 2, "LANGUAGE"))
                return fail("CREATE PACKAGE BODY routine that is not a call into a library");
            const std::string lib = tokenName(l + 1);
            if (!library.empty() && lib != library)
                return fail("CREATE PACKAGE BODY of two libraries");
            library = lib;
        }
    }
    out.text = "SELECT oracompat.st_install_package_body(" + ownerLit() + ", " +
               stringLiteral(name) + ", " +
               (library.empty() ? std::string("NULL") : stringLiteral(library)) + ", " +
               textArray(members) + ")";
    return true;
}

// The installation DDL of the ST_GEOMETRY type library, which this
// database's own library answers (oracompat.st_install_ddl keeps what of
// the installation exists): CREATE [OR REPLACE] LIBRARY st_vexlib and its
// drop; operators with their bindings (st_install_operator), the index
// type with its operators (st_install_indextype) and public synonyms with
// what they stand for, made and dropped; ASSOCIATE (with the statistics
// type) and DISASSOCIATE STATISTICS; ALTER INDEXTYPE's ADD, DROP and
// USING (st_alter_indextype); the removal's
// DROP TYPE, DROP PACKAGE and DROP FUNCTION of the library's names; the
// metadata schema's CREATE and DROP statements and its grants. False when
// the statement is none of them.
bool stInstallation(const Edit& e, std::string_view sql, Translation& out, std::string& error) {
    const size_t errorBefore = error.size();
    if (stSourceFile(e, sql, out, error))
        return true;
    if (error.size() != errorBefore)
        return false;
    // The owner a name gives (the installation is that owner's), else the
    // session's.
    std::string owner;
    auto nameAt = [&](size_t& i) -> std::string {
        if (i + 2 < e.size() && e.symbol(i + 1, ".") && isNameToken(e.toks[i])) {
            owner = upperText(e.toks[i].kind == TokKind::QuotedIdent ? pgNameOf(e.toks[i])
                                                                     : e.toks[i].text);
            i += 2;
        }
        if (i >= e.size() || !isNameToken(e.toks[i]))
            return std::string();
        return upperText(e.toks[i].kind == TokKind::QuotedIdent ? pgNameOf(e.toks[i])
                                                                : e.toks[i].text);
    };
    auto call = [&](const char* verb, const char* kind, const std::string& name, bool replace) {
        out.text = std::string("SELECT oracompat.st_install_ddl('") + verb + "', '" + kind + "', " +
                   stringLiteral(name) + ", " + (replace ? "true" : "false") +
                   (owner.empty() ? std::string() : ", " + stringLiteral(owner)) + ")";
        out.runAs = RunAs::Ddl;
        return true;
    };
    // A dotted name from k on (owner.package.function ...), its parts in
    // upper case; k behind it. Empty when k holds no name.
    auto dotted = [&](size_t& k) {
        std::vector<std::string> parts;
        while (k < e.size() && isNameToken(e.toks[k])) {
            parts.push_back(upperText(e.toks[k].kind == TokKind::QuotedIdent ? pgNameOf(e.toks[k])
                                                                             : e.toks[k].text));
            if (!e.symbol(k + 1, "."))
                break;
            k += 2;
        }
        if (!parts.empty())
            ++k;
        return parts;
    };
    // A parenthesised list of type names at k (owners dropped), joined by
    // commas; k behind the list. False when k holds none.
    auto typeList = [&](size_t& k, std::string& types) {
        if (!e.symbol(k, "("))
            return false;
        const size_t close = e.closing(k);
        if (close == std::string::npos)
            return false;
        types.clear();
        size_t t = k + 1;
        while (t < close) {
            const std::vector<std::string> parts = dotted(t);
            if (parts.empty())
                return false;
            types += (types.empty() ? "" : ",") + parts.back();
            while (t < close && !e.symbol(t, ","))
                ++t; // (a length or precision)
            if (t < close)
                ++t;
        }
        k = close + 1;
        return true;
    };
    auto textArray = [&](const std::vector<std::string>& v) {
        std::string a = "ARRAY[";
        for (size_t k = 0; k < v.size(); ++k)
            a += (k ? ", " : "") + stringLiteral(v[k]);
        return a + "]::text[]";
    };
    auto ownerLit = [&]() { return owner.empty() ? std::string("NULL") : stringLiteral(owner); };
    const bool create = e.word(0, "CREATE");
    size_t i = 1;
    bool replace = false;
    if (create && e.word(1, "OR") && e.word(2, "REPLACE")) {
        replace = true;
        i = 3;
    }
    if (create && e.word(i, "OPERATOR")) {
        // [owner.]name BINDING (types) RETURN type USING [owner.]package.function
        // [, (types) RETURN type USING ...]
        size_t k = i + 1;
        const std::string name = nameAt(k);
        if (name.empty() || !e.word(++k, "BINDING"))
            return false;
        ++k;
        std::vector<std::string> bindings, results, usings;
        for (;;) {
            std::string types;
            if (!typeList(k, types) || !e.word(k, "RETURN"))
                return noRule(sql, "CREATE OPERATOR binding", error);
            ++k;
            const std::vector<std::string> result = dotted(k);
            if (result.empty() || !e.word(k, "USING"))
                return noRule(sql, "CREATE OPERATOR binding", error);
            ++k;
            const std::vector<std::string> fn = dotted(k);
            if (fn.size() < 2 || fn.size() > 3)
                return noRule(sql, "CREATE OPERATOR function", error);
            bindings.push_back(types);
            results.push_back(result.back());
            usings.push_back(fn[fn.size() - 2] + "." + fn.back());
            if (k == e.size())
                break;
            if (!e.symbol(k, ","))
                return noRule(sql, "CREATE OPERATOR binding", error);
            ++k;
        }
        out.text = "SELECT oracompat.st_install_operator(" + ownerLit() + ", " +
                   stringLiteral(name) + ", " + (replace ? "true" : "false") + ", " +
                   textArray(bindings) + ", " + textArray(results) + ", " + textArray(usings) + ")";
        out.runAs = RunAs::Ddl;
        return true;
    }
    if (create && e.word(i, "INDEXTYPE")) {
        // [owner.]name FOR operator(types), ... USING [owner.]type
        // [WITH LOCAL [RANGE] PARTITION]
        size_t k = i + 1;
        const std::string name = nameAt(k);
        if (name.empty() || !e.word(++k, "FOR"))
            return false;
        ++k;
        std::vector<std::string> operators;
        for (;;) {
            const std::vector<std::string> op = dotted(k);
            std::string types;
            if (op.empty() || !typeList(k, types))
                return noRule(sql, "CREATE INDEXTYPE operator", error);
            operators.push_back(op.back() + "(" + types + ")");
            if (!e.symbol(k, ","))
                break;
            ++k;
        }
        if (!e.word(k, "USING"))
            return noRule(sql, "CREATE INDEXTYPE", error);
        ++k;
        const std::vector<std::string> impl = dotted(k);
        if (impl.empty())
            return noRule(sql, "CREATE INDEXTYPE implementation", error);
        std::string partitioning = "NULL";
        if (e.word(k, "WITH") && e.word(k + 1, "LOCAL")) {
            partitioning = e.word(k + 2, "RANGE") ? "'RANGE'" : "'LOCAL'";
            k += e.word(k + 2, "RANGE") ? 3 : 2;
            if (!e.word(k, "PARTITION"))
                return noRule(sql, "CREATE INDEXTYPE partitioning", error);
            ++k;
        }
        if (k != e.size())
            return noRule(sql, "CREATE INDEXTYPE", error);
        out.text = "SELECT oracompat.st_install_indextype(" + ownerLit() + ", " +
                   stringLiteral(name) + ", " + (replace ? "true" : "false") + ", " +
                   textArray(operators) + ", " + stringLiteral(impl.back()) + ", " + partitioning +
                   ")";
        out.runAs = RunAs::Ddl;
        return true;
    }
    if (create || e.word(0, "DROP")) {
        const char* verb = create ? "CREATE" : "DROP";
        if (e.word(i, "PUBLIC") && e.word(i + 1, "SYNONYM")) {
            size_t n = i + 2;
            const std::string name = nameAt(n);
            if (name.empty())
                return false;
            if (!create)
                return call(verb, "SYNONYM", name, replace);
            // What it stands for: FOR [owner.]name.
            size_t f = n + 1;
            if (!e.word(f, "FOR"))
                return false;
            ++f;
            const std::vector<std::string> target = dotted(f);
            if (target.empty() || target.size() > 2 || f != e.size())
                return false;
            call(verb, "SYNONYM", name, replace);
            out.text.pop_back();
            out.text +=
                std::string(owner.empty() ? ", NULL" : "") + ", " +
                stringLiteral(target.size() == 2 ? target[0] + "." + target[1] : target[0]) + ")";
            return true;
        }
        for (const char* kind : {"OPERATOR", "INDEXTYPE"})
            if (e.word(i, kind)) {
                size_t n = i + 1;
                const std::string name = nameAt(n);
                if (name.empty())
                    return false;
                return call(verb, kind, name, replace);
            }
        // A library and the file it stands for: CREATE [OR REPLACE] LIBRARY
        // [owner.]name IS|AS 'file'; DROP LIBRARY [owner.]name.
        if (e.word(i, "LIBRARY")) {
            size_t n = i + 1;
            const std::string name = nameAt(n);
            if (name.empty())
                return false;
            if (!create)
                return n + 1 == e.size() && call(verb, "LIBRARY", name, replace);
            const size_t f = n + 1;
            if (!(e.word(f, "IS") || e.word(f, "AS")) || f + 2 != e.size() ||
                e.toks[f + 1].kind != TokKind::String)
                return false;
            call(verb, "LIBRARY", name, replace);
            out.text.pop_back();
            out.text +=
                std::string(owner.empty() ? ", NULL" : "") + ", " + tokenSql(e.toks[f + 1]) + ")";
            return true;
        }
        for (const char* kind : {"TYPE", "PACKAGE", "FUNCTION"}) {
            if (create || !e.word(1, kind) || (e.word(1, "PACKAGE") && e.word(2, "BODY")))
                continue;
            size_t n = 2;
            const std::string name = nameAt(n);
            const bool library =
                e.word(1, "FUNCTION") ? name == "ST_ENVINTERSECTS_F" : stLibraryName(name);
            // (The metadata schema's types, named without an owner, below.)
            if (library && (n > 2 || !stMetadataKind(name)))
                return call("DROP", kind, name, false);
        }
        // The metadata schema, named without an owner.
        for (const char* kind : {"TABLE", "SEQUENCE", "TRIGGER", "VIEW", "TYPE"}) {
            if (!e.word(i, kind) || e.symbol(i + 2, "."))
                continue;
            size_t n = i + 1;
            const std::string name = nameAt(n);
            const char* metaKind = stMetadataKind(name);
            if (!metaKind || std::string(metaKind) != kind)
                return false;
            if (std::string(kind) != "TABLE")
                return call(verb, kind, name, replace);
            // A table of the names may be the user's own (the installation's
            // exists; or one of the user's schema is dropped): its statement
            // runs then.
            static thread_local bool inner = false;
            if (inner)
                return false;
            std::string own;
            if (create) {
                Translation t;
                inner = true;
                const bool ok = translateOracle(sql, t, error);
                inner = false;
                if (!ok)
                    return false;
                own = t.text;
            } else {
                own = "DROP TABLE " + lowerText(name);
            }
            out.text = std::string("DO $orastinst$BEGIN IF oracompat.st_install_ddl('") + verb +
                       "', 'TABLE', " + stringLiteral(name) + ", false) THEN EXECUTE " +
                       stringLiteral(own) + "; END IF; END$orastinst$";
            out.runAs = RunAs::Ddl;
            return true;
        }
        return false;
    }
    if (e.word(0, "ASSOCIATE") || e.word(0, "DISASSOCIATE")) {
        const bool associate = e.word(0, "ASSOCIATE");
        if (!e.word(1, "STATISTICS") || !(e.word(2, "WITH") || e.word(2, "FROM")) || e.size() < 5)
            return false;
        size_t n = 4;
        const std::string name = nameAt(n);
        if (name.empty())
            return false;
        // (Written with the engine's schema whatever the administrative
        // one: the association is the session's installation's.)
        owner.clear();
        call(associate ? "CREATE" : "DROP", "STATISTICS", upperText(e.toks[3].text) + " " + name,
             true);
        // The statistics type of USING [owner.]type.
        size_t u = n + 1;
        if (associate && e.word(u, "USING")) {
            ++u;
            const std::vector<std::string> stats = dotted(u);
            if (!stats.empty() && u == e.size()) {
                out.text.pop_back();
                out.text += ", NULL, " + stringLiteral(stats.back()) + ")";
            }
        }
        return true;
    }
    if (e.word(0, "ALTER") && e.word(1, "INDEXTYPE")) {
        size_t n = 2;
        const std::string name = nameAt(n);
        if (name.empty())
            return false;
        // ADD | DROP operator(types), USING type; else the index type's
        // check only.
        size_t k = n + 1;
        std::string action = "CHECK", what;
        if (e.word(k, "ADD") || e.word(k, "DROP")) {
            action = upperText(e.toks[k].text);
            ++k;
            const std::vector<std::string> op = dotted(k);
            std::string types;
            if (op.empty() || !typeList(k, types) || k != e.size())
                return noRule(sql, "ALTER INDEXTYPE operator", error);
            what = op.back() + "(" + types + ")";
        } else if (e.word(k, "USING")) {
            action = "USING";
            ++k;
            const std::vector<std::string> impl = dotted(k);
            if (impl.empty())
                return noRule(sql, "ALTER INDEXTYPE USING", error);
            what = impl.back();
        }
        out.text = "SELECT oracompat.st_alter_indextype(" + ownerLit() + ", " +
                   stringLiteral(name) + ", '" + action + "', " +
                   (what.empty() ? std::string("NULL") : stringLiteral(what)) + ")";
        out.runAs = RunAs::Ddl;
        return true;
    }
    if (e.word(0, "GRANT") && !e.word(1, "EXECUTE")) {
        size_t on = 1;
        while (on < e.size() && !e.word(on, "ON"))
            ++on;
        size_t n = on + 1;
        if (on >= e.size() || e.symbol(n + 1, "."))
            return false;
        const std::string name = nameAt(n);
        const char* metaKind = stMetadataKind(name);
        return metaKind && call("GRANT", metaKind, name, false);
    }
    return false;
}

// The geometry packages, named through their owner (MDSYS.SDO_TUNE.EXTENT_OF,
// MDSYS.SDO_CS.VIEWPORT_TRANSFORM, MDSYS.SDO_GEOM.SDO_AREA): schemas of their
// own here, as the other packages are. The geometry utilities
// (MDSYS.SDO_UTIL.GETNUMVERTICES) live in mdsys_sdo_util, apart from the
// engine's own package of that name.
void geometryPackages(Edit& e) {
    for (size_t i = 0; i + 5 < e.size(); ++i)
        if (e.word(i, "MDSYS") && e.symbol(i + 1, ".") &&
            (e.word(i + 2, "SDO_TUNE") || e.word(i + 2, "SDO_CS") || e.word(i + 2, "SDO_GEOM") ||
             e.word(i + 2, "SDO_UTIL")) &&
            e.symbol(i + 3, ".") && e.toks[i + 4].kind == TokKind::Word && e.symbol(i + 5, "(") &&
            (i == 0 || !e.symbol(i - 1, "."))) {
            const bool space = e.toks[i].spaceBefore;
            const bool utilities = e.word(i + 2, "SDO_UTIL");
            e.erase(i, i + 2);
            e.toks[i].spaceBefore = space;
            if (utilities)
                e.setText(i, "mdsys_sdo_util");
        }
}

// A name of the form S<n>: a layer's grid table.
bool gridTableName(const Token& t) {
    const std::string& n = t.text;
    if (t.kind != TokKind::Word || n.size() < 2 || (n[0] != 'S' && n[0] != 's'))
        return false;
    for (size_t c = 1; c < n.size(); ++c)
        if (!std::isdigit(static_cast<unsigned char>(n[c])))
            return false;
    return true;
}

// A layer's search of its grid table by two or three levels selects the
// rows of the levels' cell ranges and tests the feature's envelope stored
// with each row:
//   ... FROM [o.]S<n> SP_ ... WHERE ((<level 1's cell range>) OR (<level 2's>)
//   [OR (<level 3's>)]) AND SP_.eminx <= :a AND SP_.eminy <= :b
//   AND SP_.emaxx >= :c AND SP_.emaxy >= :d
// The envelope columns are columns of the grid table's unique index, so
// PostgreSQL copies the four comparisons into the index scan of every level
// (eight keys each instead of four) and into the bitmap's recheck (24
// comparisons); a generic plan sets all of them up again at every run,
// although the cell ranges already find the rows and the envelope rejects
// few of them. Each envelope column is compared as "COALESCE(SP_.eminx)",
// which no index matches: the levels' scans keep their four keys, and the
// envelope is tested once on each row they find. The rows are the same (a
// COALESCE of one value is that value); unlike "x + 0" it calls no function,
// which a generic plan would look up and check the session's right to run
// again at every run.
void gridEnvelopeFilter(Edit& e) {
    bool grid = false;
    for (size_t i = 1; i < e.size() && !grid; ++i)
        grid = e.word(i, "SP_") && gridTableName(e.toks[i - 1]);
    if (!grid)
        return;
    static const char* const kColumns[4][2] = {
        {"EMINX", "<="}, {"EMINY", "<="}, {"EMAXX", ">="}, {"EMAXY", ">="}};
    for (size_t i = 0; i + 1 + 4 * 6 <= e.size(); ++i) {
        // The envelope test after the parenthesis that closes the levels' OR.
        if (!e.symbol(i, ")"))
            continue;
        bool test = true;
        for (size_t k = 0; k < 4 && test; ++k) {
            const size_t at = i + 1 + 6 * k;
            test = e.word(at, "AND") && e.word(at + 1, "SP_") && e.symbol(at + 2, ".") &&
                   e.word(at + 3, kColumns[k][0]) && e.symbol(at + 4, kColumns[k][1]) &&
                   e.toks[at + 5].kind == TokKind::Bind;
        }
        const size_t end = i + 1 + 4 * 6;
        if (!test || (end < e.size() && !e.symbol(end, ")") && !e.word(end, "AND")))
            continue;
        size_t open = i, depth = 0;
        bool levels = false;
        for (;; --open) {
            if (e.symbol(open, ")"))
                ++depth;
            else if (e.symbol(open, "(") && --depth == 0)
                break;
            else if (depth == 1 && e.word(open, "OR"))
                levels = true;
            if (open == 0)
                return;
        }
        if (!levels)
            continue;
        for (size_t k = 4; k-- > 0;) {
            const size_t at = i + 1 + 6 * k + 1; // SP_
            e.toks.insert(e.toks.begin() + static_cast<long>(at + 3),
                          Token{TokKind::Symbol, ")", 0, false});
            e.toks.insert(e.toks.begin() + static_cast<long>(at),
                          {Token{TokKind::Symbol, "COALESCE", 0, e.toks[at].spaceBefore},
                           Token{TokKind::Symbol, "(", 0, false}});
            e.toks[at + 2].spaceBefore = false;
        }
        return;
    }
}

// NVL(a, b) with a placeholder for a or b is COALESCE(a, b). The driver
// sends a bound character value as text, and the extension's NVL takes two
// values of one type: a text beside a VARCHAR2 column found no function,
// where COALESCE takes both as characters (and numbers of two kinds as the
// wider, as NVL does). A NVL without a placeholder keeps the extension's
// function.
void bindNvl(Edit& e) {
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!e.word(i, "NVL") || !e.symbol(i + 1, "(") || (i > 0 && e.symbol(i - 1, ".")))
            continue;
        const size_t close = e.closing(i + 1);
        if (close == std::string::npos)
            continue;
        size_t comma = std::string::npos;
        int depth = 0;
        for (size_t k = i + 2; k < close; ++k) {
            if (e.symbol(k, "("))
                ++depth;
            else if (e.symbol(k, ")"))
                --depth;
            else if (depth == 0 && e.symbol(k, ","))
                comma = comma == std::string::npos ? k : close; // a third argument: none
        }
        if (comma == std::string::npos || comma == close)
            continue;
        const auto bindAlone = [&](size_t from, size_t to) {
            return to == from + 1 && e.toks[from].kind == TokKind::Bind;
        };
        if (bindAlone(i + 2, comma) || bindAlone(comma + 1, close))
            e.setText(i, "COALESCE");
    }
}

// A layer's search joins the candidates of its grid table with the
// feature table and selects the feature's id from it:
//   SELECT ..., <f>.fid, ... FROM ... (SELECT ... FROM [o.]S<n> SP_ ...) S_
//   ... [o.]F<n> <f> ... WHERE S_.sp_fid = <f>.fid AND ...
// The feature table keeps its ids as numeric (the business tables' keys
// refer to them), the grid table as 64-bit integers, and the join makes the
// two equal on every row; the candidate's id travels as the 8-byte integer
// without a conversion of the numeric at every row. It is selected as
// "S_.sp_fid AS fid", which describes as NUMBER(38,0) still. Only where the
// join holds for every row: the statement's WHERE has no OR outside
// parentheses and starts with the join (and the statement groups nothing).
void gridFeatureId(Edit& e) {
    const auto name = [&](size_t i) {
        return i < e.size() && e.toks[i].kind == TokKind::Word && !isClauseEndWord(e.toks[i]);
    };
    // The statement's own clauses, outside parentheses.
    size_t from = 0, where = 0;
    int depth = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        else if (depth == 0 && e.word(i, "FROM") && from == 0)
            from = i;
        else if (depth == 0 && e.word(i, "WHERE") && from != 0 && where == 0)
            where = i;
        else if (depth == 0 && where != 0 && e.word(i, "OR"))
            return;
        else if (depth == 0 && (e.word(i, "UNION") || e.word(i, "INTERSECT") ||
                                e.word(i, "MINUS") || e.word(i, "EXCEPT") || e.word(i, "GROUP") ||
                                e.word(i, "HAVING") || e.word(i, "CONNECT")))
            return;
        if (depth < 0)
            return;
    }
    if (!e.word(0, "SELECT") || from == 0 || where == 0)
        return;
    // WHERE S_.sp_fid = <f>.fid, then AND or the end.
    const size_t j = where + 1;
    if (!e.word(j, "S_") || !e.symbol(j + 1, ".") || !e.word(j + 2, "SP_FID") ||
        !e.symbol(j + 3, "=") || !name(j + 4) || !e.symbol(j + 5, ".") || !e.word(j + 6, "FID") ||
        (j + 7 < e.size() && !e.word(j + 7, "AND") && !e.word(j + 7, "ORDER")))
        return;
    const std::string alias = upperText(e.toks[j + 4].text);
    // The FROM list: <f> the alias of a feature table, S_ that of a grid
    // table's subquery.
    bool feature = false, grid = false;
    for (size_t i = from + 1; i < where; ++i) {
        if (e.symbol(i, "(")) {
            const size_t close = e.closing(i);
            if (close == std::string::npos || close >= where)
                return;
            if (e.word(close + 1, "S_") && e.word(i + 1, "SELECT"))
                for (size_t k = i + 2; k + 1 < close && !grid; ++k)
                    grid = e.word(k + 1, "SP_") && gridTableName(e.toks[k]) &&
                           (e.word(k - 1, "FROM") || e.symbol(k - 1, "."));
            i = close;
            continue;
        }
        if (name(i) && upperText(e.toks[i].text) == alias && i > from + 1 &&
            e.toks[i - 1].kind == TokKind::Word) {
            const std::string& t = e.toks[i - 1].text;
            bool digits = t.size() > 1 && (t[0] == 'F' || t[0] == 'f');
            for (size_t c = 1; c < t.size() && digits; ++c)
                digits = std::isdigit(static_cast<unsigned char>(t[c])) != 0;
            feature = feature || digits;
        }
    }
    if (!feature || !grid)
        return;
    // The select list's <f>.fid, an item of its own.
    depth = 0;
    for (size_t i = 1; i + 2 < from; ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        if (depth != 0 || !(e.symbol(i - 1, ",") || i == 1) || !name(i) ||
            upperText(e.toks[i].text) != alias || !e.symbol(i + 1, ".") || !e.word(i + 2, "FID") ||
            !(e.symbol(i + 3, ",") || i + 3 == from))
            continue;
        e.toks[i].text = "S_";
        e.toks[i + 2].text = "sp_fid";
        e.toks.insert(e.toks.begin() + static_cast<long>(i + 3),
                      {Token{TokKind::Word, "AS", 0, true}, Token{TokKind::Word, "fid", 0, true}});
        return;
    }
}

// The names a statement gives its tables: the aliases and the unqualified
// table names of its FROM lists and of its UPDATE or DELETE target, and the
// aliases of its derived tables ("FROM (SELECT ...) t").
std::vector<std::string> tableAliases(const Edit& e) {
    std::vector<std::string> out;
    std::vector<size_t> open;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e.symbol(i, "(")) {
            open.push_back(i);
            continue;
        }
        if (!e.symbol(i, ")") || open.empty())
            continue;
        const size_t o = open.back();
        open.pop_back();
        if (o == 0 || !e.word(o + 1, "SELECT") ||
            !(e.word(o - 1, "FROM") || e.word(o - 1, "JOIN") || e.symbol(o - 1, ",")))
            continue;
        size_t k = i + 1;
        if (e.word(k, "AS"))
            ++k;
        if (k < e.size() && e.toks[k].kind == TokKind::Word && !isClauseEndWord(e.toks[k]) &&
            !e.word(k, "LEFT") && !e.word(k, "INNER") && !e.word(k, "RIGHT") &&
            !e.word(k, "FULL") && !e.word(k, "CROSS") && !e.word(k, "JOIN"))
            out.push_back(upperText(e.toks[k].text));
    }
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!(e.word(i, "FROM") || e.word(i, "UPDATE") || e.word(i, "JOIN") || e.word(i, "INTO") ||
              (e.symbol(i, ",") && !out.empty())))
            continue;
        size_t k = i + 1;
        if (e.toks[k].kind != TokKind::Word && e.toks[k].kind != TokKind::QuotedIdent)
            continue;
        std::string last = upperText(e.toks[k].text);
        while (e.symbol(k + 1, ".") && k + 2 < e.size() && e.toks[k + 2].kind == TokKind::Word) {
            k += 2;
            last = upperText(e.toks[k].text);
        }
        out.push_back(last);
        ++k;
        if (e.word(k, "AS"))
            ++k;
        if (k < e.size() && e.toks[k].kind == TokKind::Word && !isClauseEndWord(e.toks[k]) &&
            !e.word(k, "SET") && !e.word(k, "VALUES") && !e.word(k, "LEFT") &&
            !e.word(k, "INNER") && !e.word(k, "RIGHT") && !e.word(k, "FULL") && !e.word(k, "CROSS"))
            out.push_back(upperText(e.toks[k].text));
    }
    return out;
}

// An object attribute read through a table's column, alias.column.attribute
// (x.SHAPE.SDO_GTYPE): PostgreSQL reads a field of a column in parentheses,
// (x.SHAPE).SDO_GTYPE. In an UPDATE's SET list the target's alias before a
// column (SET x.SHAPE = ...) is dropped, as PostgreSQL names a target column
// bare.
void attributeChains(Edit& e) {
    const std::vector<std::string> names = tableAliases(e);
    if (names.empty())
        return;
    auto known = [&](size_t i) {
        if (i >= e.size() || e.toks[i].kind != TokKind::Word)
            return false;
        const std::string n = upperText(e.toks[i].text);
        for (const std::string& a : names)
            if (a == n)
                return true;
        return false;
    };
    auto isName = [&](size_t i) { return i < e.size() && e.toks[i].kind == TokKind::Word; };
    bool inSet = false;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e.word(i, "SET") && e.stmtUpdate)
            inSet = true;
        else if (e.word(i, "WHERE"))
            inSet = false;
        if (i > 0 && e.symbol(i - 1, "."))
            continue;
        if (inSet && (e.word(i - 1, "SET") || e.symbol(i - 1, ",")) && known(i) &&
            e.symbol(i + 1, ".") && isName(i + 2) && e.symbol(i + 3, "=")) {
            const bool space = e.toks[i].spaceBefore;
            e.erase(i, i + 2);
            e.toks[i].spaceBefore = space;
            continue;
        }
        if (known(i) && e.symbol(i + 1, ".") && isName(i + 2) && e.symbol(i + 3, ".") &&
            isName(i + 4) && !e.symbol(i + 5, "(")) {
            Token open{TokKind::Symbol, "(", 0, e.toks[i].spaceBefore};
            e.toks[i].spaceBefore = false;
            Token close{TokKind::Symbol, ")", 0, false};
            e.toks.insert(e.toks.begin() + static_cast<long>(i) + 3, close);
            e.toks.insert(e.toks.begin() + static_cast<long>(i), open);
            i += 6;
        }
    }
}

} // namespace

std::string nameFromPg(std::string_view name) {
    for (char c : name)
        if (std::isupper(static_cast<unsigned char>(c)))
            return std::string(name);
    return upperText(name);
}

std::string normalizeBlock(std::string_view oracleBlock) {
    std::vector<Token> toks;
    std::string err;
    if (!tokenize(oracleBlock, toks, err))
        return std::string(oracleBlock);
    std::vector<Token> sig;
    for (Token& t : toks) {
        if (!significant(t))
            continue;
        if (t.kind == TokKind::Word || t.kind == TokKind::Bind)
            t.text = upperText(t.text);
        sig.push_back(std::move(t));
    }
    return joinTokens(sig);
}

std::string corpusKey(std::string_view sql) {
    std::vector<Token> toks;
    std::string err;
    if (!tokenize(sql, toks, err))
        return std::string(sql);
    std::vector<Token> sig;
    for (Token& t : toks) {
        if (!significant(t))
            continue;
        if (t.kind == TokKind::Number) {
            t.text = "0";
        } else if (t.kind == TokKind::String) {
            t.text = "'?'";
        } else if (t.kind == TokKind::Word || t.kind == TokKind::QuotedIdent ||
                   t.kind == TokKind::Bind) {
            std::string w;
            bool digits = false;
            for (char c : upperText(t.text)) {
                if (std::isdigit(static_cast<unsigned char>(c))) {
                    if (!digits)
                        w += '0';
                    digits = true;
                } else {
                    w += c;
                    digits = false;
                }
            }
            t.text = w;
        }
        sig.push_back(std::move(t));
    }
    return joinTokens(sig);
}

void registerBlock(std::string_view oracleBlock, std::string_view pgText) {
    BlockRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.blocks[normalizeBlock(oracleBlock)] = std::string(pgText);
}

int oracleStmtType(std::string_view sql) {
    std::vector<Token> toks;
    std::string err;
    if (!tokenize(sql, toks, err))
        return kStmtOther;
    for (const Token& t : toks) {
        if (!significant(t))
            continue;
        if (sym(t, "("))
            continue;
        if (isWord(t, "SELECT") || isWord(t, "WITH"))
            return kStmtSelect;
        if (isWord(t, "UPDATE"))
            return kStmtUpdate;
        if (isWord(t, "DELETE"))
            return kStmtDelete;
        if (isWord(t, "INSERT"))
            return kStmtInsert;
        if (isWord(t, "CREATE"))
            return kStmtCreate;
        if (isWord(t, "DROP"))
            return kStmtDrop;
        if (isWord(t, "ALTER"))
            return kStmtAlter;
        if (isWord(t, "BEGIN"))
            return kStmtBegin;
        if (isWord(t, "DECLARE"))
            return kStmtDeclare;
        return kStmtOther;
    }
    return kStmtOther;
}

// The statement as rewritten whole by a DDL rule.
bool translateTail(const Edit& e, Translation& out) {
    out.text = spacedTokens(e.toks);
    return true;
}

namespace {

// The grid table of a layer ([owner.]S<n>) named at i: every INTEGER of
// its (feature ids, grid cells, envelopes in system units) is a 64-bit
// integer, only the layer's own statements read it, and no key refers to
// it. It is kept as 64-bit integers, which compare and sort faster than
// numeric, and describes as NUMBER(38,0) still. (The feature table F<n> is
// not: business tables' keys refer to its ids, and a key needs the same
// type on both sides.)
bool layerGridTable(const Edit& e, size_t i) {
    if (e.symbol(i + 1, "."))
        i += 2;
    if (i >= e.size() || !gridTableName(e.toks[i]))
        return false;
    return e.symbol(i + 1, "(") || e.word(i + 1, "ADD");
}

// The feature table of a layer ([owner.]F<n>) named at i. Its counts (the
// points and the kind of each feature) are kept as 64-bit integers, which
// travel in binary without a conversion, and describe as NUMBER(38,0) still;
// its feature id stays numeric, as the keys of the business tables that
// refer to it are.
bool layerFeatureTable(const Edit& e, size_t i) {
    if (e.symbol(i + 1, "."))
        i += 2;
    if (i >= e.size() || e.toks[i].kind != TokKind::Word)
        return false;
    const std::string& n = e.toks[i].text;
    if (n.size() < 2 || (n[0] != 'F' && n[0] != 'f'))
        return false;
    for (size_t c = 1; c < n.size(); ++c)
        if (!std::isdigit(static_cast<unsigned char>(n[c])))
            return false;
    return e.symbol(i + 1, "(") || e.word(i + 1, "ADD");
}

// A layer's unique index of feature ids named at i: F<n>_UK<k>, of its
// feature table's ids, or A<n>_IX1, of its business table's spatial column
// (`business` tells which).
bool featureIdIndexName(const Edit& e, size_t i, bool* business = nullptr) {
    if (i >= e.size() || e.toks[i].kind != TokKind::Word)
        return false;
    const std::string n = upperText(e.toks[i].text);
    size_t p = 1;
    if (n.empty() || (n[0] != 'F' && n[0] != 'A'))
        return false;
    while (p < n.size() && std::isdigit(static_cast<unsigned char>(n[p])))
        ++p;
    if (p == 1)
        return false;
    if (business)
        *business = n[0] == 'A';
    if (n[0] == 'A')
        return n.compare(p, std::string::npos, "_IX1") == 0;
    if (n.compare(p, 3, "_UK") != 0 || p + 3 == n.size())
        return false;
    for (p += 3; p < n.size(); ++p)
        if (!std::isdigit(static_cast<unsigned char>(n[p])))
            return false;
    return true;
}

// A layer's feature ids are looked up one by one for every candidate of a
// search (the grid table's ids joined with the feature table and with the
// business table's spatial column). Beside the unique index that keeps them
// unique (and that the business tables' keys refer to), a hash index of the
// ids answers those probes without comparing numerics down a tree. It is
// named after the unique index ("<index>$fid"), made with it and dropped
// with it, and the dictionary views leave it out (Oracle has no such
// index). The statement that goes with CREATE UNIQUE INDEX F<n>_UK<k> ON
// [o.]F<n> (FID), CREATE UNIQUE INDEX A<n>_IX1 ON [o.]<table> (<column>), or
// DROP INDEX [o.]<either name>, else "".
std::string featureIdCompanion(const Edit& e) {
    const auto companion = [&](size_t at) { return lowerText(e.toks[at].text) + "$fid"; };
    if (e.word(0, "DROP") && e.word(1, "INDEX")) {
        if (e.size() == 3 && featureIdIndexName(e, 2))
            return "DROP INDEX IF EXISTS " + companion(2);
        if (e.size() == 5 && e.symbol(3, ".") && e.toks[2].kind == TokKind::Word &&
            featureIdIndexName(e, 4))
            return "DROP INDEX IF EXISTS " + tokenSql(e.toks[2]) + "." + companion(4);
        return "";
    }
    bool business = false;
    if (!e.word(0, "CREATE") || !e.word(1, "UNIQUE") || !e.word(2, "INDEX") ||
        !featureIdIndexName(e, 3, &business) || !e.word(4, "ON"))
        return "";
    if (!business && !layerFeatureTable(e, 5))
        return "";
    const size_t t = e.symbol(6, ".") ? 7 : 5;
    if (t >= e.size() ||
        (e.toks[t].kind != TokKind::Word && e.toks[t].kind != TokKind::QuotedIdent) ||
        !e.symbol(t + 1, "(") || t + 3 >= e.size() ||
        (e.toks[t + 2].kind != TokKind::Word && e.toks[t + 2].kind != TokKind::QuotedIdent) ||
        !e.symbol(t + 3, ")") || (!business && !e.word(t + 2, "FID")))
        return "";
    std::string table;
    for (size_t k = 5; k <= t; ++k)
        table += tokenSql(e.toks[k]);
    return "CREATE INDEX IF NOT EXISTS " + companion(3) + " ON " + table + " USING hash (" +
           (business ? tokenSql(e.toks[t + 2]) : std::string("fid")) + ")";
}

// The type at i is that of a feature table's count column.
bool featureCount(const Edit& e, size_t i) {
    return i > 0 && (isWord(e.toks[i - 1], "NUMOFPTS") || isWord(e.toks[i - 1], "ENTITY"));
}

// SELECT c FROM [owner.]t WHERE ROWID = :r, and nothing more.
bool rowIdReadForm(const std::vector<Token>& t) {
    auto name = [&](size_t i) {
        return i < t.size() && (t[i].kind == TokKind::QuotedIdent ||
                                (t[i].kind == TokKind::Word && !isWord(t[i], "ROWID") &&
                                 !isWord(t[i], "ROWNUM") && !isWord(t[i], "FROM")));
    };
    if (t.size() < 8 || !isWord(t[0], "SELECT") || !name(1) || !isWord(t[2], "FROM") || !name(3))
        return false;
    size_t i = 4;
    if (sym(t[i], ".")) {
        if (!name(i + 1))
            return false;
        i += 2;
    }
    return t.size() == i + 4 && isWord(t[i], "WHERE") && isWord(t[i + 1], "ROWID") &&
           sym(t[i + 2], "=") && t[i + 3].kind == TokKind::Bind;
}

// No table named twice after FROM or JOIN, or after a comma of a FROM list
// (owners left aside), at any depth.
bool tablesNamedOnce(const std::vector<Token>& t) {
    std::set<std::string> seen;
    std::vector<bool> inFrom{false}; // per parenthesis depth
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (sym(k, "(")) {
            inFrom.push_back(false);
            continue;
        }
        if (sym(k, ")")) {
            if (inFrom.size() > 1)
                inFrom.pop_back();
            continue;
        }
        if (isWord(k, "FROM"))
            inFrom.back() = true;
        else if (isWord(k, "WHERE") || isWord(k, "GROUP") || isWord(k, "ORDER") ||
                 isWord(k, "CONNECT") || isWord(k, "START") || isWord(k, "HAVING") ||
                 isWord(k, "UNION") || isWord(k, "MINUS") || isWord(k, "INTERSECT"))
            inFrom.back() = false;
        const bool names = isWord(k, "FROM") || isWord(k, "JOIN") || (inFrom.back() && sym(k, ","));
        if (!names || i + 1 >= t.size())
            continue;
        size_t n = i + 1;
        if (t[n].kind != TokKind::Word && t[n].kind != TokKind::QuotedIdent)
            continue;
        if (n + 2 < t.size() && sym(t[n + 1], ".") &&
            (t[n + 2].kind == TokKind::Word || t[n + 2].kind == TokKind::QuotedIdent))
            n += 2;
        const std::string name =
            t[n].kind == TokKind::QuotedIdent ? t[n].text : upperText(t[n].text);
        if (!seen.insert(name).second)
            return false;
    }
    return true;
}

} // namespace

bool translateOracle(std::string_view sql, Translation& out, std::string& error) {
    out = Translation{};
    std::vector<Token> all;
    if (!tokenize(sql, all, error)) {
        error += " in: " + std::string(sql);
        return false;
    }
    Edit e;
    bool gap = false;
    for (Token& t : all) {
        if (!significant(t)) {
            gap = true;
            continue;
        }
        t.spaceBefore = gap && !e.toks.empty();
        gap = false;
        e.toks.push_back(std::move(t));
    }
    while (!e.toks.empty() && sym(e.toks.back(), ";") && !e.word(0, "BEGIN") &&
           !e.word(0, "DECLARE"))
        e.toks.pop_back();
    if (e.toks.empty())
        return noRule(sql, "an empty statement", error);

    out.stmtType = oracleStmtType(sql);
    const size_t errorBefore = error.size();
    if (stInstallation(e, sql, out, error))
        return true;
    if (error.size() != errorBefore)
        return false;
    out.rowIdRead = out.stmtType == kStmtSelect && rowIdReadForm(e.toks);
    out.tablesOnce = out.stmtType == kStmtSelect && tablesNamedOnce(e.toks);
    bool ddl = false, tableDdl = false, sequenceDdl = false, wideIntegers = false;
    bool featureTable = false;
    std::string companion; // a statement run after the DDL (featureIdCompanion)
    if (out.stmtType == kStmtBegin || out.stmtType == kStmtDeclare) {
        BlockRegistry& r = registry();
        std::lock_guard<std::mutex> lock(r.mu);
        auto it = r.blocks.find(normalizeBlock(sql));
        if (it == r.blocks.end()) {
            // The compiler's subset, else no rule.
            if (!compileBlock(sql, out.binds, out.blockBody, error, out.autonomous, &out.blockOwner,
                              &out.commitsAtEnd))
                return false;
            out.bindTypes.assign(out.binds.size(), "");
            out.runAs = RunAs::Block;
            return true;
        }
        // The hand translation is translated in turn (its placeholders).
        std::string pg = it->second;
        std::vector<Token> ptoks;
        if (!tokenize(pg, ptoks, error))
            return false;
        Edit pe;
        bool pgap = false;
        for (Token& t : ptoks) {
            if (!significant(t)) {
                pgap = true;
                continue;
            }
            t.spaceBefore = pgap && !pe.toks.empty();
            pgap = false;
            pe.toks.push_back(std::move(t));
        }
        e = std::move(pe);
    } else if (e.word(0, "CREATE") || e.word(0, "DROP") || e.word(0, "ALTER") ||
               e.word(0, "TRUNCATE") || e.word(0, "GRANT") || e.word(0, "REVOKE") ||
               e.word(0, "RENAME") || e.word(0, "ANALYZE") || e.word(0, "COMMENT")) {
        ddl = true;
        out.runAs = RunAs::Ddl;
        if (e.word(0, "ALTER") && e.word(1, "SESSION")) {
            if (e.word(2, "SET") && e.word(3, "SQL_TRACE")) {
                out.runAs = RunAs::NoOp;
                return true;
            }
            return noRule(sql, "ALTER SESSION", error);
        }
        // Objects the compatibility schema provides or PostgreSQL has no
        // use for: packages (schemas of the template, executable by all) and
        // their compilation. (Libraries are the installation's objects.)
        if ((e.word(0, "ALTER") &&
             (e.word(1, "PACKAGE") || e.word(1, "TYPE") || e.word(1, "PROCEDURE") ||
              e.word(1, "FUNCTION")) &&
             e.word(e.size() - 1, "COMPILE")) ||
            (e.word(0, "ALTER") && e.word(1, "PACKAGE") && e.word(e.size() - 2, "COMPILE")) ||
            (e.word(0, "DROP") && e.word(1, "PACKAGE")) ||
            ((e.word(0, "GRANT") || e.word(0, "REVOKE")) && e.word(1, "EXECUTE") &&
             e.word(2, "ON"))) {
            out.runAs = RunAs::NoOp;
            return true;
        }
        // CREATE VIEW v AS SELECT * FROM t, a view of every column of one
        // table (the layers' views over another layer's tables): its rows
        // keep the table's row ids, as a simple view's do on Oracle, so that
        // ROWID read through the view reaches the table's. Views of
        // applications (their statements carry a hint) are left as they are.
        if (e.word(0, "CREATE") && e.word(1, "VIEW") && sql.find("/*") == std::string_view::npos) {
            size_t k = 2;
            while (k < e.size() && !e.word(k, "AS"))
                ++k;
            bool plain = e.word(k + 1, "SELECT") && e.symbol(k + 2, "*") && e.word(k + 3, "FROM") &&
                         k + 4 < e.size();
            for (size_t n = k + 4; plain && n < e.size(); ++n)
                plain = e.toks[n].kind == TokKind::Word || e.symbol(n, ".");
            if (plain)
                e.setText(k + 2, "ctid AS ctid, *");
        }
        // CREATE [OR REPLACE] TYPE t AS|IS TABLE OF NUMBER (or VARRAY(n) OF
        // NUMBER): a number table, an array of numeric.
        {
            size_t k = 1;
            if (e.word(0, "CREATE") && e.word(1, "OR") && e.word(2, "REPLACE"))
                k = 3;
            if (e.word(0, "CREATE") && e.word(k, "TYPE")) {
                size_t n = k + 1, as = n;
                while (as < e.size() && !e.word(as, "AS") && !e.word(as, "IS"))
                    ++as;
                size_t of = as + 1;
                if (e.word(of, "TABLE"))
                    ++of;
                else if ((e.word(of, "VARRAY") || e.word(of, "VARYING")) && e.symbol(of + 1, "(")) {
                    size_t close = e.closing(of + 1);
                    of = close == std::string::npos ? e.size() : close + 1;
                }
                if (as >= e.size() || as == n || !e.word(of, "OF") || !e.word(of + 1, "NUMBER") ||
                    of + 2 != e.size())
                    return noRule(sql, "CREATE TYPE", error);
                replaceAll(e, "SELECT oracompat.create_number_table_type(" + literalOf(e, n, as) +
                                  ")");
                out.text = e.toks[0].text;
                return true;
            }
        }
        // CREATE [OR REPLACE] PROCEDURE name [(p OUT NUMBER, ...)] AS|IS
        // <declarations> BEGIN ... END [name]: a procedure whose parameters,
        // if any, are all OUT numbers (INOUT numeric, as PostgreSQL's
        // procedures return values) and whose body is in the block
        // compiler's subset.
        {
            size_t k = 1;
            if (e.word(0, "CREATE") && e.word(1, "OR") && e.word(2, "REPLACE"))
                k = 3;
            if (e.word(0, "CREATE") && e.word(k, "PROCEDURE")) {
                size_t n = k + 1, as = n;
                while (as < e.size() &&
                       (e.toks[as].kind == TokKind::Word ||
                        e.toks[as].kind == TokKind::QuotedIdent || e.symbol(as, ".")) &&
                       !e.word(as, "AS") && !e.word(as, "IS"))
                    ++as;
                const size_t name_end = as;
                std::string params;
                if (as > n && e.symbol(as, "(")) {
                    size_t p = as + 1;
                    for (;;) {
                        if (p + 2 >= e.size() || e.toks[p].kind != TokKind::Word ||
                            !e.word(p + 1, "OUT") || !e.word(p + 2, "NUMBER"))
                            return noRule(sql, "CREATE PROCEDURE with parameters", error);
                        params += std::string(params.empty() ? "" : ", ") + "INOUT " +
                                  lowerText(e.toks[p].text) + " numeric";
                        p += 3;
                        if (e.symbol(p, ","))
                            ++p;
                        else if (e.symbol(p, ")"))
                            break;
                        else
                            return noRule(sql, "CREATE PROCEDURE with parameters", error);
                    }
                    as = p + 1;
                }
                if (as == n || as >= e.size() || (!e.word(as, "AS") && !e.word(as, "IS")))
                    return noRule(sql, "CREATE PROCEDURE with parameters", error);
                // The block starts after AS in the original text.
                std::vector<Token> orig;
                std::string terr;
                tokenize(sql, orig, terr);
                size_t seen = 0, from = std::string::npos;
                for (const Token& t : orig) {
                    if (!significant(t))
                        continue;
                    if (seen++ == as) {
                        from = t.offset + t.text.size();
                        break;
                    }
                }
                if (from == std::string::npos)
                    return noRule(sql, "CREATE PROCEDURE", error);
                std::string block = std::string(e.word(as + 1, "BEGIN") ? "" : "DECLARE ") +
                                    std::string(sql.substr(from));
                // "END name;": the block ends at END.
                {
                    const Token* last[3] = {nullptr, nullptr, nullptr};
                    for (const Token& t : orig)
                        if (significant(t)) {
                            last[0] = last[1];
                            last[1] = last[2];
                            last[2] = &t;
                        }
                    if (last[2] != nullptr && last[2]->kind == TokKind::Symbol &&
                        last[2]->text == ";") {
                        last[2] = last[1];
                        last[1] = last[0];
                    }
                    if (last[1] != nullptr && last[2] != nullptr &&
                        last[1]->kind == TokKind::Word && upperText(last[1]->text) == "END" &&
                        last[2]->kind == TokKind::Word &&
                        upperText(last[2]->text) == upperText(e.toks[name_end - 1].text) &&
                        last[2]->offset >= from)
                        block = std::string(e.word(as + 1, "BEGIN") ? "" : "DECLARE ") +
                                std::string(sql.substr(from, last[2]->offset - from)) + ";";
                }
                std::vector<std::string> binds;
                std::string body;
                if (!compileBlock(block, binds, body, error))
                    return false;
                if (!binds.empty())
                    return noRule(sql, "placeholders in CREATE PROCEDURE", error);
                if (body.find("$oradrv$") != std::string::npos)
                    return noRule(sql, "CREATE PROCEDURE", error);
                std::vector<Token> name(e.toks.begin() + static_cast<long>(n),
                                        e.toks.begin() + static_cast<long>(name_end));
                replaceAll(e, "CREATE OR REPLACE PROCEDURE " + joinTokens(name) + "(" + params +
                                  ") LANGUAGE plpgsql AS $oradrv$\n" + body + "\n$oradrv$");
                return translateTail(e, out);
            }
        }
        {
            size_t k = 1;
            if (e.word(0, "CREATE") && e.word(1, "OR") && e.word(2, "REPLACE"))
                k = 3;
            if (e.word(0, "CREATE") && e.word(k, "TRIGGER"))
                return createTrigger(e, k, sql, out, error);
        }
        // ALTER TABLE t DROP PRIMARY KEY [CASCADE]: PostgreSQL drops a key by
        // its constraint's name.
        if (e.word(0, "ALTER") && e.word(1, "TABLE")) {
            size_t d = 2;
            while (d < e.size() && !e.word(d, "DROP"))
                ++d;
            if (d > 2 && e.word(d + 1, "PRIMARY") && e.word(d + 2, "KEY") &&
                (d + 3 == e.size() || (e.word(d + 3, "CASCADE") && d + 4 == e.size()))) {
                const bool cascade = d + 3 < e.size();
                replaceAll(e, "SELECT oracompat.drop_primary_key(" + literalOf(e, 2, d) + ", " +
                                  (cascade ? "true" : "false") + ")");
                return translateTail(e, out);
            }
        }
        // DROP TRIGGER [owner.]name: PostgreSQL names a trigger with its table.
        if (e.word(0, "DROP") && e.word(1, "TRIGGER") && e.size() >= 3) {
            replaceAll(e, "SELECT oracompat.drop_trigger(" + literalOf(e, 2, e.size()) + ")");
            return translateTail(e, out);
        }
        // ALTER TRIGGER [owner.]name ENABLE | DISABLE: PostgreSQL names a
        // trigger with its table.
        if (e.word(0, "ALTER") && e.word(1, "TRIGGER") && e.size() >= 4 &&
            (e.word(e.size() - 1, "ENABLE") || e.word(e.size() - 1, "DISABLE"))) {
            const bool enable = e.word(e.size() - 1, "ENABLE");
            replaceAll(e, "SELECT oracompat.alter_trigger(" + literalOf(e, 2, e.size() - 1) + ", " +
                              (enable ? "true" : "false") + ")");
            return translateTail(e, out);
        }
        // RENAME a TO b
        if (e.word(0, "RENAME")) {
            size_t to = 1;
            while (to < e.size() && !e.word(to, "TO"))
                ++to;
            if (to == 1 || to + 2 != e.size())
                return noRule(sql, "RENAME", error);
            e.toks.insert(e.toks.begin() + static_cast<long>(to),
                          Token{TokKind::Word, "RENAME", 0, true});
            e.setText(0, "ALTER TABLE");
        }
        // ALTER TABLE t DISABLE | ENABLE [VALIDATE | NOVALIDATE] CONSTRAINT c
        // [CASCADE]: PostgreSQL's constraints are always on; the constraint
        // must exist (ORA-2431 / 2430 otherwise).
        if (e.word(0, "ALTER") && e.word(1, "TABLE")) {
            for (size_t i = 2; i < e.size(); ++i) {
                // A storage clause's words (a LOB's ENABLE STORAGE IN ROW)
                // are no constraint switch.
                if (const size_t n = storageClause(e, i)) {
                    i += n - 1;
                    continue;
                }
                if (!e.word(i, "DISABLE") && !e.word(i, "ENABLE"))
                    continue;
                size_t c = i + 1;
                if (e.word(c, "VALIDATE") || e.word(c, "NOVALIDATE"))
                    ++c;
                // DISABLE PRIMARY KEY [CASCADE]: a constraint PostgreSQL
                // cannot switch off is dropped (with the foreign keys on it
                // when cascading), as Oracle drops the key's index; adding
                // it again brings it back.
                if (e.word(i, "DISABLE") && e.word(c, "PRIMARY") && e.word(c + 1, "KEY") &&
                    (c + 2 == e.size() || (c + 3 == e.size() && e.word(c + 2, "CASCADE")))) {
                    const bool cascade = c + 3 == e.size();
                    replaceAll(e, "SELECT oracompat.drop_primary_key(" + literalOf(e, 2, i) +
                                      (cascade ? ", true)" : ", false)"));
                    return translateTail(e, out);
                }
                if (!e.word(c, "CONSTRAINT") || c + 1 >= e.size())
                    return noRule(sql, "ALTER TABLE ... " + e.toks[i].text, error);
                size_t end = c + 2;
                if (e.word(end, "CASCADE"))
                    ++end;
                if (end != e.size())
                    return noRule(sql, "ALTER TABLE ... " + e.toks[i].text, error);
                std::string con = e.toks[c + 1].kind == TokKind::QuotedIdent
                                      ? e.toks[c + 1].text
                                      : lowerText(e.toks[c + 1].text);
                Edit ce;
                ce.toks.push_back(Token{TokKind::Symbol, con, 0, false});
                // A foreign key that is disabled no longer checks anything:
                // PostgreSQL cannot switch it off, so it is dropped (adding
                // it again brings it back).
                // ENABLE VALIDATE: a foreign key added NOT VALID is
                // validated now (ORA-2298 when rows break it).
                const char* fn = e.word(i, "DISABLE") ? "SELECT oracompat.disable_constraint("
                                 : e.word(i + 1, "VALIDATE")
                                     ? "SELECT oracompat.validate_constraint("
                                     : "SELECT oracompat.check_constraint(";
                replaceAll(e, fn + literalOf(e, 2, i) + ", " + literalOf(ce, 0, 1) + ")");
                return translateTail(e, out);
            }
        }
        size_t k = 1;
        if (e.word(0, "CREATE")) {
            if (e.word(k, "OR") && e.word(k + 1, "REPLACE"))
                k += 2;
            if (e.word(k, "GLOBAL") && e.word(k + 1, "TEMPORARY")) {
                // A session's own temporary table; PostgreSQL keeps it in the
                // session's temporary schema, so the owner is dropped.
                e.erase(k, k + 1);
                e.setText(k, "TEMP");
                ++k;
                if (e.word(k, "TABLE") && k + 3 < e.size() && e.symbol(k + 2, ".")) {
                    e.toks[k + 3].spaceBefore = true;
                    e.erase(k + 1, k + 3);
                }
            }
        }
        // ALTER INDEX i REBUILD [...]: REINDEX INDEX i. ANALYZE TABLE t
        // {COMPUTE | ESTIMATE} STATISTICS [...]: ANALYZE t (an index's
        // statistics are its table's).
        if (e.word(0, "ALTER") && e.word(1, "INDEX")) {
            // ALTER INDEX i RENAME TO j: the same in PostgreSQL.
            if (e.size() == 6 && e.word(3, "RENAME") && e.word(4, "TO"))
                return translateTail(e, out);
            size_t r = 2;
            while (r < e.size() && !e.word(r, "REBUILD"))
                ++r;
            if (r == e.size())
                return noRule(sql, "ALTER INDEX", error);
            std::vector<Token> name(e.toks.begin() + 2, e.toks.begin() + static_cast<long>(r));
            replaceAll(e, "REINDEX INDEX " + joinTokens(name));
            return translateTail(e, out);
        }
        if (e.word(0, "ANALYZE")) {
            if (e.word(1, "INDEX")) {
                out.runAs = RunAs::NoOp;
                return true;
            }
            size_t r = 2;
            while (r < e.size() && !e.word(r, "COMPUTE") && !e.word(r, "ESTIMATE") &&
                   !e.word(r, "DELETE") && !e.word(r, "VALIDATE"))
                ++r;
            if (!e.word(1, "TABLE") || r == 2)
                return noRule(sql, "ANALYZE", error);
            if (e.word(r, "DELETE") || e.word(r, "VALIDATE")) {
                out.runAs = RunAs::NoOp;
                return true;
            }
            std::vector<Token> name(e.toks.begin() + 2, e.toks.begin() + static_cast<long>(r));
            replaceAll(e, "ANALYZE " + joinTokens(name));
            return translateTail(e, out);
        }
        // CREATE BITMAP INDEX: an ordinary index.
        if (e.word(0, "CREATE") && e.word(1, "BITMAP") && e.word(2, "INDEX"))
            e.erase(1, 2);
        // CREATE [UNIQUE] INDEX owner.name: PostgreSQL keeps an index in its
        // table's schema and takes the name alone.
        if (e.word(0, "CREATE")) {
            const size_t at = e.word(1, "UNIQUE") ? 2 : 1;
            if (e.word(at, "INDEX") && e.symbol(at + 2, ".") && e.word(at + 4, "ON")) {
                e.toks[at + 3].spaceBefore = true;
                e.erase(at + 1, at + 3);
            }
        }
        // CREATE INDEX n ON [o.]t (c.a): an index of an object column's
        // attribute, over the composite's field.
        if (e.word(0, "CREATE") && e.word(1, "INDEX") && e.word(3, "ON")) {
            const size_t p = e.symbol(5, ".") ? 7 : 5;
            if (p + 5 == e.size() && e.symbol(p, "(") && e.toks[p + 1].kind == TokKind::Word &&
                e.symbol(p + 2, ".") && e.toks[p + 3].kind == TokKind::Word &&
                e.symbol(p + 4, ")")) {
                std::string table;
                for (size_t k = 4; k < p; ++k)
                    table += tokenSql(e.toks[k]);
                out.text = "CREATE INDEX " + tokenSql(e.toks[2]) + " ON " + table + " (((" +
                           tokenSql(e.toks[p + 1]) + ")." + tokenSql(e.toks[p + 3]) + "))";
                return true;
            }
        }
        companion = featureIdCompanion(e);
        // ALTER TABLE t MOVE ..., or only storage attributes: nothing to do.
        if (e.word(0, "ALTER") && e.word(1, "TABLE")) {
            size_t r = 2;
            while (r < e.size() &&
                   (e.toks[r].kind == TokKind::Word || e.toks[r].kind == TokKind::QuotedIdent ||
                    e.symbol(r, ".")) &&
                   (e.symbol(r, ".") || e.symbol(r - 1, ".") || r == 2))
                ++r;
            bool onlyStorage = r < e.size();
            for (size_t q = r; q < e.size();) {
                size_t n = storageClause(e, q);
                if (n == 0) {
                    onlyStorage = false;
                    break;
                }
                q += n;
            }
            if (e.word(r, "MOVE") || onlyStorage) {
                out.runAs = RunAs::NoOp;
                return true;
            }
        }
        tableDdl = (e.word(0, "CREATE") || e.word(0, "ALTER")) && e.word(k, "TABLE");
        wideIntegers = tableDdl && layerGridTable(e, k + 1);
        featureTable = tableDdl && layerFeatureTable(e, k + 1);
        sequenceDdl = e.word(k, "SEQUENCE");
        if (e.word(0, "ALTER") && e.word(1, "TABLE")) {
            for (size_t i = 2; i < e.size(); ++i) {
                if (e.word(i, "MODIFY")) {
                    if (!alterModify(e, i, sql, error))
                        return false;
                    return translateTail(e, out);
                }
                if (e.word(i, "DROP")) {
                    if (!alterDropColumns(e, i, sql, error))
                        return false;
                    break;
                }
            }
            alterAddList(e);
            attributeUniqueConstraint(e);
        }
        // GRANT ... TO PUBLIC WITH GRANT OPTION: PostgreSQL gives PUBLIC no
        // grant option (nor should it).
        if (e.word(0, "GRANT") && e.size() >= 5 && e.word(e.size() - 1, "OPTION") &&
            e.word(e.size() - 2, "GRANT") && e.word(e.size() - 3, "WITH") &&
            e.word(e.size() - 4, "PUBLIC"))
            e.erase(e.size() - 3, e.size());
        // GRANT SELECT ON name TO grantee: on a sequence Oracle's SELECT
        // covers NEXTVAL, which PostgreSQL grants as USAGE.
        if (e.word(0, "GRANT") && e.word(1, "SELECT") && e.word(2, "ON")) {
            size_t k = 3;
            std::string name;
            while (k < e.size() && (e.toks[k].kind == TokKind::Word ||
                                    e.toks[k].kind == TokKind::QuotedIdent || e.symbol(k, "."))) {
                if (e.word(k, "TO"))
                    break;
                name += tokenSql(e.toks[k]);
                ++k;
            }
            if (!name.empty() && e.word(k, "TO") && k + 2 == e.size() &&
                e.toks[k + 1].kind == TokKind::Word) {
                const std::string grantee = tokenSql(e.toks[k + 1]);
                std::string literal;
                for (char c : name)
                    literal += c == '\'' ? std::string("''") : std::string(1, c);
                out.text = "DO $oragrant$BEGIN EXECUTE 'GRANT SELECT ON " + literal + " TO " +
                           grantee + "'; IF (SELECT relkind FROM pg_catalog.pg_class WHERE oid = " +
                           "pg_catalog.to_regclass('" + literal + "')) = 'S' THEN EXECUTE " +
                           "'GRANT USAGE ON SEQUENCE " + literal + " TO " + grantee +
                           "'; END IF; END$oragrant$";
                return true;
            }
        }
        for (size_t i = 0; i < e.size(); ++i)
            if (e.word(i, "INDEXTYPE")) {
                // CREATE INDEX n ON t (c) INDEXTYPE IS CTXSYS.CONTEXT
                // [PARAMETERS ('...')]: a text index, as a GIN index of the
                // column's words (the parameters name Oracle Text's own
                // preferences).
                const bool context =
                    e.word(0, "CREATE") && e.word(1, "INDEX") && e.word(i + 1, "IS") &&
                    e.word(i + 2, "CTXSYS") && e.symbol(i + 3, ".") && e.word(i + 4, "CONTEXT") &&
                    i >= 7 && e.symbol(i - 1, ")") && e.symbol(i - 3, "(") && e.word(3, "ON");
                size_t end = i + 5;
                if (context && e.word(end, "PARAMETERS") && e.symbol(end + 1, "(")) {
                    const size_t close = e.closing(end + 1);
                    end = close == std::string::npos ? e.size() + 1 : close + 1;
                }
                if (!context && spatialIndex(e, i, out))
                    return true;
                if (!context || end != e.size())
                    return noRule(sql, "INDEXTYPE", error);
                std::string table;
                for (size_t k = 4; k < i - 3; ++k)
                    table += tokenSql(e.toks[k]);
                out.text = "CREATE INDEX " + tokenSql(e.toks[2]) + " ON " + table +
                           " USING gin (to_tsvector('simple', " + tokenSql(e.toks[i - 2]) +
                           "::text))";
                return true;
            }
    } else if (e.word(0, "LOCK") && e.word(1, "TABLE") && e.word(e.size() - 1, "NOWAIT")) {
        return lockTableNowait(e, sql, out, error);
    } else if (e.word(0, "COMMIT") || (e.word(0, "ROLLBACK") && e.size() <= 2)) {
        out.runAs = e.word(0, "COMMIT") ? RunAs::Commit : RunAs::Rollback;
        return true;
    } else if (e.word(0, "SET") && e.word(1, "TRANSACTION")) {
        if (e.word(2, "USE") && e.word(3, "ROLLBACK") && e.word(4, "SEGMENT")) {
            out.runAs = RunAs::SetTransaction;
            return true;
        }
        return noRule(sql, "SET TRANSACTION", error);
    } else if (!(e.word(0, "SELECT") || e.word(0, "WITH") || e.word(0, "INSERT") ||
                 e.word(0, "UPDATE") || e.word(0, "DELETE") || e.word(0, "LOCK") ||
                 e.symbol(0, "("))) {
        return noRule(sql, "the statement", error);
    }

    // An UPDATE's (+) joins can only be in its subqueries.
    if (out.stmtType == kStmtSelect || out.stmtType == kStmtInsert || out.stmtType == kStmtDelete ||
        out.stmtType == kStmtUpdate || ddl) {
        std::string why;
        if (!outerJoins(e.toks, why))
            return noRule(sql, why, error);
    }
    std::vector<std::string> returning; // RETURNING ... INTO targets
    // Constructs that need a structural rule not written yet.
    for (size_t i = 0; i + 2 < e.size(); ++i)
        if (e.symbol(i, "(") && e.symbol(i + 1, "+") && e.symbol(i + 2, ")"))
            return noRule(sql, "the outer join (+)", error);
    for (size_t i = 0; i < e.size(); ++i) {
        if ((e.word(i, "CONNECT") && e.word(i + 1, "BY")) || e.word(i, "MERGE"))
            return noRule(sql, e.toks[i].text, error);
        if (e.word(i, "RETURNING") && out.stmtType != kStmtSelect) {
            if (!returningInto(e, i, returning))
                return noRule(sql, "RETURNING ... INTO", error);
            break;
        }
    }
    if (out.stmtType == kStmtSelect || out.stmtType == kStmtInsert || out.stmtType == kStmtDelete ||
        out.stmtType == kStmtUpdate) {
        objectFields(e);
        objectNotNull(e);
    }

    aliasDerivedTables(e);
    if (out.stmtType == kStmtInsert)
        insertAlias(e);
    std::vector<std::pair<std::string, std::string>> castTypes;
    if (!collectionCast(e, castTypes))
        return noRule(sql, "TABLE(CAST(...))", error);
    geometryPackages(e);
    if (out.stmtType == kStmtSelect || out.stmtType == kStmtInsert || out.stmtType == kStmtDelete ||
        out.stmtType == kStmtUpdate)
        bindNvl(e);
    if (out.stmtType == kStmtSelect) {
        gridEnvelopeFilter(e);
        gridFeatureId(e);
    }
    e.stmtUpdate = out.stmtType == kStmtUpdate;
    attributeChains(e);
    if (out.stmtType == kStmtSelect) {
        if (!rownumLimit(e, sql, error))
            return false;
    } else if (!rownumInDml(e, sql, error)) {
        return false;
    }
    if (out.stmtType != kStmtBegin && out.stmtType != kStmtDeclare)
        quoteReservedNames(e);

    // Token rules.
    for (size_t i = 0; i < e.size(); ++i) {
        Token& t = e.toks[i];
        if (ddl) {
            size_t n = storageClause(e, i);
            if (n > 0) {
                e.erase(i, i + n);
                --i;
                continue;
            }
            if (tableDdl) {
                std::string typeErr;
                const bool wide = wideIntegers || (featureTable && featureCount(e, i));
                if (mapColumnType(e, i, typeErr, sql, wide)) {
                    if (!typeErr.empty()) {
                        error = typeErr;
                        return false;
                    }
                    continue;
                }
            }
            if (sequenceDdl) {
                if (isWord(t, "NOCACHE") || isWord(t, "ORDER") || isWord(t, "NOORDER")) {
                    e.erase(i, i + 1);
                    --i;
                    continue;
                }
                if (isWord(t, "NOCYCLE") || isWord(t, "NOMAXVALUE") || isWord(t, "NOMINVALUE")) {
                    e.setText(i, "NO " + upperText(t.text.substr(2)));
                    continue;
                }
                if (t.kind == TokKind::Number && t.text.find_first_of(".eE") == std::string::npos &&
                    t.text.size() > 18)
                    t.text = "9223372036854775807";
            }
            if (e.word(0, "DROP") && isWord(t, "CASCADE") && e.word(i + 1, "CONSTRAINTS")) {
                e.erase(i + 1, i + 2);
                continue;
            }
            // Oracle-only clauses PostgreSQL has no use for: an index built
            // online, the table of constraint violations (the violation is
            // reported as the error), a read-only view.
            if (isWord(t, "ONLINE") && e.word(0, "CREATE")) {
                e.erase(i, i + 1);
                --i;
                continue;
            }
            if (isWord(t, "EXCEPTIONS") && e.word(i + 1, "INTO") && i + 2 < e.size()) {
                size_t end = i + 3;
                while (end + 1 < e.size() && e.symbol(end, "."))
                    end += 2;
                out.exceptionsInto.clear();
                for (size_t k = i + 2; k < end; ++k)
                    out.exceptionsInto += tokenSql(e.toks[k]);
                e.erase(i, end);
                --i;
                continue;
            }
            if (isWord(t, "WITH") && e.word(i + 1, "READ") && e.word(i + 2, "ONLY") &&
                e.word(0, "CREATE")) {
                e.erase(i, i + 3);
                --i;
                continue;
            }
            if (e.word(0, "DROP") && isWord(t, "PURGE")) {
                e.erase(i, i + 1);
                --i;
                continue;
            }
            if (e.word(0, "TRUNCATE") && (isWord(t, "REUSE") || isWord(t, "DROP")) &&
                e.word(i + 1, "STORAGE")) {
                e.erase(i, i + 2);
                --i;
                continue;
            }
        }
        if (t.kind == TokKind::QuotedIdent) {
            bool allUpper = true;
            for (char c : t.text)
                if (!(std::isupper(static_cast<unsigned char>(c)) ||
                      std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
                      c == '#'))
                    allUpper = false;
            if (allUpper)
                t.text = lowerText(t.text);
            continue;
        }
        if (t.kind == TokKind::String && t.text == "''") {
            e.setText(i, "NULL");
            continue;
        }
        if (t.kind != TokKind::Word)
            continue;
        if (isWord(t, "SYSDATE")) {
            e.setText(i, "sysdate()");
        } else if (isWord(t, "ROWID") || isWord(t, "ROWNUM")) {
            if (isWord(t, "ROWID")) {
                t.text = "ctid";
                // Placeholders compared with it are row ids.
                static const char* const kOps[] = {"=", "<", ">", "<=", ">=", "<>", "!="};
                for (const char* op : kOps) {
                    if (e.symbol(i + 1, op) && i + 2 < e.size() &&
                        e.toks[i + 2].kind == TokKind::Bind)
                        castTypes.emplace_back(upperText(e.toks[i + 2].text), "tid");
                    if (i >= 2 && e.symbol(i - 1, op) && e.toks[i - 2].kind == TokKind::Bind)
                        castTypes.emplace_back(upperText(e.toks[i - 2].text), "tid");
                }
                // A list of them; a subquery's own placeholders are its.
                if (e.word(i + 1, "IN") && e.symbol(i + 2, "(") && !e.word(i + 3, "SELECT")) {
                    size_t close = e.closing(i + 2);
                    for (size_t k = i + 3; close != std::string::npos && k < close; ++k)
                        if (e.toks[k].kind == TokKind::Bind)
                            castTypes.emplace_back(upperText(e.toks[k].text), "tid");
                }
            }
        } else if (isWord(t, "MINUS")) {
            t.text = "EXCEPT";
        } else if (isWord(t, "UNIQUE") && i > 0 && isWord(e.toks[i - 1], "SELECT")) {
            t.text = "DISTINCT";
        } else if (!ddl && isWord(t, "USER") && i > 0 && !e.symbol(i + 1, ".") &&
                   !e.symbol(i - 1, ".")) {
            e.setText(i, "upper(current_user)");
        } else if ((isWord(t, "NEXTVAL") || isWord(t, "CURRVAL")) && i >= 2 &&
                   e.symbol(i - 1, ".")) {
            // seq.NEXTVAL or owner.seq.NEXTVAL
            size_t first = i - 2;
            while (first >= 2 && e.symbol(first - 1, ".") &&
                   (e.toks[first - 2].kind == TokKind::Word ||
                    e.toks[first - 2].kind == TokKind::QuotedIdent))
                first -= 2;
            std::string name;
            for (size_t k = first; k < i - 1; ++k) {
                const Token& p = e.toks[k];
                name += p.kind == TokKind::QuotedIdent
                            ? tokenSql(Token{TokKind::QuotedIdent, p.text, 0})
                            : p.text;
            }
            std::string quoted;
            for (char c : name) {
                if (c == '\'')
                    quoted += '\'';
                quoted += c;
            }
            out.lockObject = name;
            std::string fn = isWord(t, "NEXTVAL") ? "nextval" : "currval";
            const bool sp = e.toks[first].spaceBefore;
            e.erase(first, i);
            i = first;
            e.toks[i].spaceBefore = sp;
            e.setText(i, fn + "('" + quoted + "')");
        } else if (i + 4 < e.size() && e.symbol(i + 1, ".") && e.symbol(i + 3, ".") &&
                   e.toks[i + 2].kind == TokKind::Word && e.toks[i + 4].kind == TokKind::Word &&
                   isEnginePackage(e.toks[i + 2].text) && !(i > 0 && e.symbol(i - 1, ".")) &&
                   !e.symbol(i + 5, ".")) {
            // owner.package.member of an engine package in a statement (a
            // view's condition): the owner's entry of that member, which runs
            // with the owner's rights, as the owner's package does.
            const bool call = e.symbol(i + 5, "(");
            const std::string entry = tokenSql(t) + ".\"" +
                                      lowerText(e.toks[i + 2].text + "." + e.toks[i + 4].text) +
                                      "\"" + (call ? "" : "()");
            e.erase(i + 1, i + 5);
            e.setText(i, entry);
        } else if ((isWord(t, "EMPTY_BLOB") || isWord(t, "EMPTY_CLOB")) && e.symbol(i + 1, "(") &&
                   e.symbol(i + 2, ")")) {
            std::string v = isWord(t, "EMPTY_BLOB") ? "'\\x'::bytea" : "''::text";
            e.erase(i + 1, i + 3);
            e.setText(i, v);
        } else if ((isWord(t, "HEXTORAW") || isWord(t, "RAWTOHEX") || isWord(t, "TO_LOB")) &&
                   e.symbol(i + 1, "(")) {
            size_t close = e.closing(i + 1);
            if (close == std::string::npos)
                return noRule(sql, t.text, error);
            if (isWord(t, "HEXTORAW")) {
                e.setText(close, ", 'hex')");
                e.setText(i, "decode");
            } else if (isWord(t, "RAWTOHEX")) {
                e.setText(close, ", 'hex'))");
                e.setText(i, "upper(encode");
            } else {
                e.setText(i, "");
            }
        }
    }

    // Placeholders, in order of first appearance; a name used twice is one
    // parameter.
    for (Token& t : e.toks) {
        if (t.kind != TokKind::Bind && t.kind != TokKind::Marker)
            continue;
        std::string name =
            t.kind == TokKind::Marker ? std::to_string(out.binds.size() + 1) : upperText(t.text);
        size_t n = 0;
        if (t.kind == TokKind::Bind)
            while (n < out.binds.size() && out.binds[n] != name)
                ++n;
        else
            n = out.binds.size();
        if (n == out.binds.size()) {
            out.binds.push_back(name);
            std::string type;
            for (auto& ct : castTypes)
                if (ct.first == name)
                    type = ct.second;
            out.bindTypes.push_back(type);
        }
        t.kind = TokKind::Symbol;
        t.text = "$" + std::to_string(n + 1);
        for (auto& ct : castTypes)
            if (ct.first == name && ct.second == "numeric[]")
                t.text += "::numeric[]";
    }
    if (!returning.empty()) {
        // The RETURNING targets go after the inputs the text numbered.
        out.outBinds = returning.size();
        for (const std::string& t : returning) {
            for (const std::string& b : out.binds)
                if (b == t)
                    return noRule(sql, "a RETURNING target also used as an input", error);
            out.binds.push_back(t);
            out.bindTypes.push_back("");
        }
    }
    out.text = spacedTokens(e.toks);
    if (!companion.empty())
        out.text += "; " + companion;
    return true;
}

} // namespace sqlcompat
