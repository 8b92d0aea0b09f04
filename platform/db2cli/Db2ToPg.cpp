#include "Db2ToPg.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Db2Routines.h"
#include "SqlTokens.h"

namespace db2cli {

namespace {

using sqlcompat::isWord;
using sqlcompat::Token;
using sqlcompat::TokKind;

constexpr size_t kNone = std::string::npos;

bool isSym(const Token& t, const char* s) {
    return t.kind == TokKind::Symbol && t.text == s;
}

// The statement's significant tokens, edited in place by the rules.
struct Db2Edit {
    std::vector<Token> toks;

    size_t size() const { return toks.size(); }
    bool word(size_t i, const char* kw) const { return i < toks.size() && isWord(toks[i], kw); }
    bool symbol(size_t i, const char* s) const { return i < toks.size() && isSym(toks[i], s); }
    bool name(size_t i) const {
        return i < toks.size() &&
               (toks[i].kind == TokKind::Word || toks[i].kind == TokKind::QuotedIdent);
    }
    // The index of the parenthesis closing the one at i, or kNone.
    size_t closing(size_t i) const {
        int depth = 0;
        for (size_t k = i; k < toks.size(); ++k) {
            if (isSym(toks[k], "("))
                ++depth;
            else if (isSym(toks[k], ")") && --depth == 0)
                return k;
        }
        return kNone;
    }
    // The end of a possibly qualified name starting at i (one past its last
    // part), or i when no name starts there.
    size_t nameEnd(size_t i) const {
        if (!name(i))
            return i;
        size_t k = i + 1;
        while (symbol(k, ".") && name(k + 1))
            k += 2;
        return k;
    }
    void erase(size_t from, size_t to) { toks.erase(toks.begin() + from, toks.begin() + to); }
    void set(size_t i, std::string text) {
        toks[i].kind = TokKind::Symbol; // emitted as it is
        toks[i].text = std::move(text);
    }
    void insert(size_t i, std::string text, bool spaceBefore = true) {
        Token t;
        t.kind = TokKind::Symbol;
        t.text = std::move(text);
        t.spaceBefore = spaceBefore;
        toks.insert(toks.begin() + i, std::move(t));
    }
    std::string sql(size_t from, size_t to) const {
        std::string out;
        for (size_t i = from; i < to && i < toks.size(); ++i) {
            if (i > from && toks[i].spaceBefore)
                out += ' ';
            out += sqlcompat::tokenSql(toks[i]);
        }
        return out;
    }
};

struct RuleContext {
    Db2Edit& e;
    Db2Translation& out;
    Db2Refusal& refusal;
    std::string& why; // the construct a refusing rule found
};

using RuleFn = bool (*)(RuleContext&);

struct Db2Rule {
    const char* name;
    RuleFn apply; // false: the statement is refused (refusal and why set)
};

bool refuse(RuleContext& c, Db2Refusal r, std::string what) {
    c.refusal = r;
    c.why = std::move(what);
    return false;
}

// COMMIT and ROLLBACK as text would put the driver's transaction tracking out
// of step with the server: a transaction ends through SQLEndTran only.
bool ruleTransactionText(RuleContext& c) {
    if (c.e.word(0, "COMMIT") || c.e.word(0, "ROLLBACK"))
        return refuse(c, Db2Refusal::Transaction, c.e.toks[0].text);
    return true;
}

// Session settings PostgreSQL has no use for: the function path (the
// template's search path already reaches every routine schema) and the
// explain snapshot.
bool ruleNoOpSettings(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!e.word(0, "SET"))
        return true;
    size_t i = 1;
    if (e.word(i, "CURRENT"))
        ++i;
    if (e.word(i, "PATH") || (e.word(i, "FUNCTION") && e.word(i + 1, "PATH")) ||
        (e.word(i, "EXPLAIN") && (e.word(i + 1, "SNAPSHOT") || e.word(i + 1, "MODE")))) {
        c.out.noOp = true;
        e.toks.clear();
    }
    return true;
}

// PostgreSQL's reserved words (lower case): a name spelt as one stays quoted.
bool reservedWord(const std::string& w) {
    static const char* const kReserved[] = {"all",          "analyse",
                                            "analyze",      "and",
                                            "any",          "array",
                                            "as",           "asc",
                                            "asymmetric",   "both",
                                            "case",         "cast",
                                            "check",        "collate",
                                            "column",       "constraint",
                                            "create",       "current_catalog",
                                            "current_date", "current_role",
                                            "current_time", "current_timestamp",
                                            "current_user", "default",
                                            "deferrable",   "desc",
                                            "distinct",     "do",
                                            "else",         "end",
                                            "except",       "false",
                                            "fetch",        "for",
                                            "foreign",      "from",
                                            "grant",        "group",
                                            "having",       "in",
                                            "initially",    "intersect",
                                            "into",         "lateral",
                                            "leading",      "limit",
                                            "localtime",    "localtimestamp",
                                            "not",          "null",
                                            "offset",       "on",
                                            "only",         "or",
                                            "order",        "placing",
                                            "primary",      "references",
                                            "returning",    "select",
                                            "session_user", "some",
                                            "symmetric",    "table",
                                            "then",         "to",
                                            "trailing",     "true",
                                            "union",        "unique",
                                            "user",         "using",
                                            "variadic",     "when",
                                            "where",        "window",
                                            "with"};
    for (const char* r : kReserved)
        if (w == r)
            return true;
    return false;
}

// A quoted name of upper case, digits and _ $ # is the name PostgreSQL keeps
// in lower case: it goes in unquoted (a reserved word quoted in lower case).
bool ruleQuotedCase(RuleContext& c) {
    for (Token& t : c.e.toks) {
        if (t.kind != TokKind::QuotedIdent || t.text.empty())
            continue;
        bool plain = !std::isdigit(static_cast<unsigned char>(t.text[0]));
        for (char ch : t.text)
            if (!(std::isupper(static_cast<unsigned char>(ch)) ||
                  std::isdigit(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$' ||
                  ch == '#'))
                plain = false;
        if (plain) {
            t.text = sqlcompat::lowerText(t.text);
            // A reserved word stays quoted, in lower case.
            if (!reservedWord(t.text))
                t.kind = TokKind::Word;
        }
    }
    return true;
}

std::string quoteLiteral(const std::string& s) {
    std::string r = "'";
    for (char ch : s) {
        if (ch == '\'')
            r += '\'';
        r += ch;
    }
    return r + "'";
}

// NEXTVAL FOR s / NEXT VALUE FOR s -> nextval('s'); PREVVAL FOR s / PREVIOUS
// VALUE FOR s -> currval('s'). A missing sequence fails when the statement is
// prepared, as it does on DB2.
bool ruleSequenceValues(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i < e.size(); ++i) {
        size_t words = 0;
        const char* fn = nullptr;
        if (e.word(i, "NEXTVAL") && e.word(i + 1, "FOR")) {
            words = 2;
            fn = "nextval";
        } else if (e.word(i, "PREVVAL") && e.word(i + 1, "FOR")) {
            words = 2;
            fn = "currval";
        } else if (e.word(i, "NEXT") && e.word(i + 1, "VALUE") && e.word(i + 2, "FOR")) {
            words = 3;
            fn = "nextval";
        } else if (e.word(i, "PREVIOUS") && e.word(i + 1, "VALUE") && e.word(i + 2, "FOR")) {
            words = 3;
            fn = "currval";
        }
        if (!fn)
            continue;
        size_t start = i + words, end = e.nameEnd(start);
        if (end == start)
            return refuse(c, Db2Refusal::NoRule, e.toks[i].text + " FOR without a sequence name");
        std::string seq = e.sql(start, end);
        // The name as regclass reads it: unquoted parts fold to lower case.
        std::string call = std::string(fn) + "(" + quoteLiteral(seq) + ")";
        e.erase(i + 1, end);
        e.set(i, call);
    }
    return true;
}

// The session's authorization id as DB2 gives it: an ordinary identifier
// in upper case, a delimited one as it was written (the role's name).
const char kAuthorizationId[] =
    "(CASE WHEN current_user::text ~ '^[a-z_][a-z0-9_$#@]*$' THEN upper(current_user) "
    "ELSE current_user::text END)";

// DB2's special registers.
bool ruleSpecialRegisters(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i < e.size(); ++i)
        if (e.word(i, "CURRENT_USER") && !(i > 0 && e.symbol(i - 1, ".")) && !e.symbol(i + 1, "."))
            e.set(i, kAuthorizationId);
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!e.word(i, "CURRENT"))
            continue;
        const char* with = nullptr;
        if (e.word(i + 1, "TIMESTAMP"))
            with = "LOCALTIMESTAMP";
        else if (e.word(i + 1, "DATE"))
            with = "CURRENT_DATE";
        else if (e.word(i + 1, "TIME"))
            with = "LOCALTIME";
        else if (e.word(i + 1, "SCHEMA") || e.word(i + 1, "SQLID"))
            with = "upper(current_schema)";
        else if (e.word(i + 1, "USER"))
            with = kAuthorizationId;
        else if (e.word(i + 1, "SERVER"))
            with = "upper(current_database())";
        if (!with)
            continue;
        e.erase(i + 1, i + 2);
        e.set(i, with);
    }
    return true;
}

// DB2's labeled durations added to or taken from a date or time
// ("ts + 1 SECOND", "- 3 DAYS"): intervals.
bool ruleLabeledDurations(RuleContext& c) {
    static const char* const kUnits[][2] = {{"MICROSECOND", "microseconds"},
                                            {"MICROSECONDS", "microseconds"},
                                            {"SECOND", "seconds"},
                                            {"SECONDS", "seconds"},
                                            {"MINUTE", "minutes"},
                                            {"MINUTES", "minutes"},
                                            {"HOUR", "hours"},
                                            {"HOURS", "hours"},
                                            {"DAY", "days"},
                                            {"DAYS", "days"},
                                            {"MONTH", "months"},
                                            {"MONTHS", "months"},
                                            {"YEAR", "years"},
                                            {"YEARS", "years"}};
    Db2Edit& e = c.e;
    for (size_t i = 1; i + 1 < e.size(); ++i) {
        if (e.toks[i].kind != TokKind::Number || !(e.symbol(i - 1, "+") || e.symbol(i - 1, "-")))
            continue;
        for (const auto& unit : kUnits)
            if (e.word(i + 1, unit[0])) {
                e.set(i, "interval '" + e.toks[i].text + " " + unit[1] + "'");
                e.erase(i + 1, i + 2);
                break;
            }
    }
    return true;
}

// The options of a sequence or an identity column between from and to (one
// past the last): DB2's spellings, commas between options, and DB2's
// defaults for the bound the sequence starts from.
void sequenceOptions(Db2Edit& e, size_t from, size_t& to) {
    std::string start;
    bool hasMin = false, hasMax = false, descending = false;
    for (size_t i = from; i < to;) {
        if (e.symbol(i, ",")) {
            e.erase(i, i + 1);
            e.toks[i].spaceBefore = true;
            --to;
            continue;
        }
        auto replace = [&](size_t n, std::string text) {
            e.erase(i + 1, i + n);
            to -= n - 1;
            e.set(i, std::move(text));
        };
        if (e.word(i, "NOCYCLE")) {
            replace(1, "NO CYCLE");
        } else if (e.word(i, "NOCACHE") || (e.word(i, "NO") && e.word(i + 1, "CACHE"))) {
            replace(e.word(i, "NO") ? 2 : 1, "CACHE 1");
        } else if (e.word(i, "NOMAXVALUE")) {
            replace(1, "NO MAXVALUE");
            hasMax = true;
        } else if (e.word(i, "NOMINVALUE")) {
            replace(1, "NO MINVALUE");
            hasMin = true;
        } else if (e.word(i, "ORDER") || e.word(i, "NOORDER") ||
                   (e.word(i, "NO") && e.word(i + 1, "ORDER"))) {
            size_t n = e.word(i, "NO") ? 2 : 1;
            e.erase(i, i + n);
            to -= n;
            continue;
        } else if (e.word(i, "START") && e.word(i + 1, "WITH")) {
            size_t k = i + 2;
            if (e.symbol(k, "-")) {
                start = "-";
                ++k;
            }
            if (k < to && e.toks[k].kind == TokKind::Number)
                start += e.toks[k].text;
            else
                start.clear();
        } else if (e.word(i, "INCREMENT") && e.word(i + 1, "BY")) {
            descending = e.symbol(i + 2, "-");
        } else if (e.word(i, "MINVALUE") || (e.word(i, "NO") && e.word(i + 1, "MINVALUE"))) {
            hasMin = true;
        } else if (e.word(i, "MAXVALUE") || (e.word(i, "NO") && e.word(i + 1, "MAXVALUE"))) {
            hasMax = true;
        }
        ++i;
    }
    // DB2 bounds a sequence that names no bound by its start; PostgreSQL by 1.
    if (!start.empty() && !descending && !hasMin) {
        e.insert(to, "MINVALUE " + start);
        ++to;
    }
    if (!start.empty() && descending && !hasMax) {
        e.insert(to, "MAXVALUE " + start);
        ++to;
    }
}

// GENERATED ... AS IDENTITY (START WITH 0, INCREMENT BY 1, CACHE 25).
bool ruleIdentity(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i + 2 < e.size(); ++i) {
        if (!(e.word(i, "AS") && e.word(i + 1, "IDENTITY") && e.symbol(i + 2, "(")))
            continue;
        size_t close = e.closing(i + 2);
        if (close == kNone)
            return refuse(c, Db2Refusal::NoRule, "IDENTITY options");
        sequenceOptions(e, i + 3, close);
    }
    return true;
}

// CREATE SEQUENCE / ALTER SEQUENCE options.
bool ruleSequenceDdl(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!((e.word(0, "CREATE") || e.word(0, "ALTER")) && e.word(1, "SEQUENCE")))
        return true;
    size_t to = e.size();
    sequenceOptions(e, e.nameEnd(2), to);
    return true;
}

// The schema of declared temporary tables.
bool ruleSessionSchema(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i + 2 < e.size(); ++i)
        if (e.word(i, "SESSION") && e.symbol(i + 1, ".") && e.name(i + 2) &&
            !(i > 0 && e.symbol(i - 1, ".")))
            e.set(i, "pg_temp");
    return true;
}

// DECLARE GLOBAL TEMPORARY TABLE t (columns) | AS (SELECT ...) DEFINITION ONLY
//   [WITH REPLACE] [ON COMMIT PRESERVE|DELETE ROWS] [NOT LOGGED ...] [IN ts]
// -> [DROP TABLE IF EXISTS pg_temp.t] CREATE TEMP TABLE t ... (DB2's default
// is ON COMMIT DELETE ROWS, PostgreSQL's PRESERVE ROWS: the clause is always
// written).
bool ruleDeclaredTempTable(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "DECLARE") && e.word(1, "GLOBAL") && e.word(2, "TEMPORARY") &&
          e.word(3, "TABLE")))
        return true;
    size_t nameAt = 4;
    if (e.word(nameAt, "SESSION") && e.symbol(nameAt + 1, "."))
        nameAt += 2;
    else if (e.word(nameAt, "PG_TEMP") && e.symbol(nameAt + 1, "."))
        nameAt += 2;
    if (!e.name(nameAt) || e.symbol(nameAt + 1, "."))
        return refuse(c, Db2Refusal::NoRule, "DECLARE GLOBAL TEMPORARY TABLE of a schema");
    std::string table = sqlcompat::tokenSql(e.toks[nameAt]);
    size_t k = nameAt + 1;
    std::string body, asQuery;
    if (e.symbol(k, "(")) {
        size_t close = e.closing(k);
        if (close == kNone)
            return refuse(c, Db2Refusal::NoRule, "DECLARE GLOBAL TEMPORARY TABLE");
        body = e.sql(k, close + 1);
        k = close + 1;
    } else if (e.word(k, "AS") && e.symbol(k + 1, "(")) {
        size_t close = e.closing(k + 1);
        if (close == kNone || !e.word(close + 1, "DEFINITION") || !e.word(close + 2, "ONLY"))
            return refuse(c, Db2Refusal::NoRule, "DECLARE GLOBAL TEMPORARY TABLE ... AS");
        asQuery = e.sql(k + 2, close);
        k = close + 3;
    } else if (e.word(k, "LIKE") && e.name(k + 1)) {
        size_t end = e.nameEnd(k + 1);
        body = "(LIKE " + e.sql(k + 1, end) + ")";
        k = end;
    } else {
        return refuse(c, Db2Refusal::NoRule, "DECLARE GLOBAL TEMPORARY TABLE");
    }
    bool replace = false;
    std::string onCommit = "DELETE ROWS";
    while (k < e.size()) {
        if (e.word(k, "WITH") && e.word(k + 1, "REPLACE")) {
            replace = true;
            k += 2;
        } else if (e.word(k, "ON") && e.word(k + 1, "COMMIT") &&
                   (e.word(k + 2, "PRESERVE") || e.word(k + 2, "DELETE")) &&
                   e.word(k + 3, "ROWS")) {
            onCommit = sqlcompat::upperText(e.toks[k + 2].text) + " ROWS";
            k += 4;
        } else if (e.word(k, "NOT") && e.word(k + 1, "LOGGED")) {
            k += 2;
            if (e.word(k, "ON") && e.word(k + 1, "ROLLBACK") &&
                (e.word(k + 2, "DELETE") || e.word(k + 2, "PRESERVE")) && e.word(k + 3, "ROWS"))
                k += 4;
        } else if (e.word(k, "LOGGED")) {
            ++k;
        } else if (e.word(k, "IN") && e.name(k + 1)) {
            k += 2;
        } else if (e.word(k, "WITH") && e.word(k + 1, "DEFAULTS")) {
            k += 2;
        } else {
            return refuse(c, Db2Refusal::NoRule,
                          "DECLARE GLOBAL TEMPORARY TABLE ... " + e.toks[k].text);
        }
    }
    if (replace)
        c.out.before.push_back("DROP TABLE IF EXISTS pg_temp." + table);
    std::string text = "CREATE TEMP TABLE " + table;
    if (asQuery.empty())
        text += " " + body + " ON COMMIT " + onCommit;
    else
        text += " ON COMMIT " + onCommit + " AS " + asQuery + " WITH NO DATA";
    e.toks.clear();
    e.insert(0, text, false);
    c.out.kind = Db2Kind::Create;
    return true;
}

// A bare list of VALUES is a column of rows in DB2: VALUES a, b is two rows
// of one column, which PostgreSQL writes VALUES (a), (b) (it would read one
// row of two columns).
bool ruleValuesLists(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i < e.size(); ++i) {
        if (!e.word(i, "VALUES") || (i > 0 && e.word(i - 1, "DEFAULT")))
            continue;
        // The list ends at the closing parenthesis of its level, a
        // semicolon, or the end.
        size_t k = i + 1;
        std::vector<std::pair<size_t, size_t>> items;
        size_t itemStart = k;
        int depth = 0;
        for (; k < e.size(); ++k) {
            if (e.symbol(k, "("))
                ++depth;
            else if (e.symbol(k, ")")) {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && e.symbol(k, ",")) {
                items.emplace_back(itemStart, k);
                itemStart = k + 1;
            } else if (depth == 0 &&
                       (e.symbol(k, ";") || e.word(k, "ON") || e.word(k, "RETURNING")))
                break;
        }
        items.emplace_back(itemStart, k);
        // Wrap every item that is not one parenthesised row, last first.
        for (size_t n = items.size(); n-- > 0;) {
            auto [from, to] = items[n];
            if (from >= to)
                return refuse(c, Db2Refusal::NoRule, "an empty VALUES item");
            if (e.symbol(from, "(") && e.closing(from) == to - 1)
                continue;
            e.insert(to, ")", false);
            e.insert(from, "(", true);
            e.toks[from + 1].spaceBefore = false;
        }
    }
    return true;
}

// DB2 column and cast types PostgreSQL spells otherwise: BLOB(n) with its
// logging options, CLOB(n), DOUBLE, LONG VARCHAR, VARCHAR(n) FOR BIT DATA,
// GRAPHIC(n) and VARGRAPHIC(n); SELECTIVITY of a predicate.
bool ruleTypes(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i < e.size(); ++i) {
        bool afterName = i > 0 && (e.name(i - 1) || e.symbol(i - 1, ")"));
        if ((e.word(i, "BLOB") || e.word(i, "CLOB")) && !(i > 0 && e.symbol(i - 1, ".")) &&
            afterName) {
            bool blob = e.word(i, "BLOB");
            size_t k = i + 1;
            if (e.symbol(k, "(")) {
                // A length: digits with K, M or G; anything else is no type.
                size_t n = k + 1;
                if (n >= e.size() || e.toks[n].kind != TokKind::Number)
                    continue;
                ++n;
                if (e.word(n, "K") || e.word(n, "M") || e.word(n, "G"))
                    ++n;
                if (!e.symbol(n, ")"))
                    continue;
                k = n + 1;
            }
            // The large-object options, also where they follow NOT NULL.
            auto options = [&e](size_t at) {
                for (;;) {
                    if (e.word(at, "LOGGED") || e.word(at, "COMPACT"))
                        ++at;
                    else if (e.word(at, "NOT") &&
                             (e.word(at + 1, "LOGGED") || e.word(at + 1, "COMPACT")))
                        at += 2;
                    else
                        return at;
                }
            };
            k = options(k);
            if (e.word(k, "NOT") && e.word(k + 1, "NULL"))
                e.erase(k + 2, options(k + 2));
            e.erase(i + 1, k);
            e.set(i, blob ? "bytea" : "text");
        } else if (e.word(i, "DOUBLE") && !e.word(i + 1, "PRECISION") && !e.symbol(i + 1, "(") &&
                   afterName) {
            e.set(i, "double precision");
        } else if ((e.word(i, "VARCHAR") || e.word(i, "CHAR")) && e.symbol(i + 1, "(") &&
                   afterName && e.closing(i + 1) != kNone && e.word(e.closing(i + 1) + 1, "FOR") &&
                   e.word(e.closing(i + 1) + 2, "BIT") && e.word(e.closing(i + 1) + 3, "DATA")) {
            e.erase(i + 1, e.closing(i + 1) + 4);
            e.set(i, "bytea");
        } else if ((e.word(i, "VARGRAPHIC") || e.word(i, "GRAPHIC")) && afterName &&
                   !(i > 0 && e.symbol(i - 1, ".")) && e.symbol(i + 1, "(") && i + 3 < e.size() &&
                   e.toks[i + 2].kind == TokKind::Number && e.symbol(i + 3, ")")) {
            // A length: the domain of that length (sysibm.graphic_type makes it).
            const std::string kind = e.word(i, "GRAPHIC") ? "graphic" : "vargraphic";
            const std::string n = e.sql(i + 2, i + 3);
            if (n.find_first_not_of("0123456789") != std::string::npos || n.size() > 5)
                continue;
            c.out.types.push_back("SELECT sysibm.graphic_type('" + kind + "', " + n + ")");
            e.erase(i + 1, i + 4);
            e.set(i, "sysibm." + kind + "_" + std::to_string(std::stoi(n)));
        } else if (e.word(i, "LONG") && e.word(i + 1, "VARCHAR") && afterName) {
            e.erase(i + 1, i + 2);
            e.set(i, "text");
        } else if (e.word(i, "SELECTIVITY") && i + 1 < e.size() &&
                   e.toks[i + 1].kind == TokKind::Number) {
            e.erase(i, i + 2);
            --i;
        }
    }
    return true;
}

// Clauses of a query that only steer DB2's locking or optimiser.
bool ruleQueryClauses(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i < e.size(); ++i) {
        size_t n = 0;
        if (e.word(i, "WITH") &&
            (e.word(i + 1, "UR") || e.word(i + 1, "CS") || e.word(i + 1, "RS") ||
             e.word(i + 1, "RR")) &&
            i + 2 == e.size())
            n = 2;
        else if (e.word(i, "FOR") && (e.word(i + 1, "READ") || e.word(i + 1, "FETCH")) &&
                 e.word(i + 2, "ONLY"))
            n = 3;
        else if (e.word(i, "OPTIMIZE") && e.word(i + 1, "FOR") && i + 3 < e.size() &&
                 e.toks[i + 2].kind == TokKind::Number &&
                 (e.word(i + 3, "ROWS") || e.word(i + 3, "ROW")))
            n = 4;
        if (n) {
            e.erase(i, i + n);
            --i;
        }
    }
    return true;
}

// The single table a query reads (FROM t [[AS] alias] and nothing more at the
// top level): the qualifier of its columns, or "" for any other query.
std::string singleTableQualifier(const Db2Edit& e, size_t fromAt, size_t end) {
    size_t k = fromAt + 1, nameEnd = e.nameEnd(k);
    if (nameEnd == k)
        return "";
    std::string qualifier = e.sql(nameEnd - 1, nameEnd);
    k = nameEnd;
    if (e.word(k, "AS"))
        ++k;
    static const char* const kStops[] = {"WHERE",  "FOR",   "ORDER", "GROUP",
                                         "HAVING", "FETCH", "UNION", "WITH"};
    if (e.name(k)) {
        bool stop = false;
        for (const char* s : kStops)
            stop = stop || e.word(k, s);
        if (!stop) {
            qualifier = e.sql(k, k + 1);
            ++k;
        }
    }
    if (k < end) {
        bool stop = false;
        for (const char* s : kStops)
            stop = stop || e.word(k, s);
        if (!stop)
            return "";
    }
    return qualifier;
}

// SELECT ... FOR UPDATE [OF columns]: PostgreSQL locks the rows it returns
// (FOR UPDATE OF names tables there, so the column list goes). A query of
// one table also returns the row's ctid as a hidden last column, for
// positioned updates through the cursor.
bool ruleForUpdate(RuleContext& c) {
    Db2Edit& e = c.e;
    if (c.out.kind != Db2Kind::Select)
        return true;
    int depth = 0;
    size_t fromAt = kNone, forAt = kNone;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        else if (depth == 0 && fromAt == kNone && e.word(i, "FROM"))
            fromAt = i;
        else if (depth == 0 && e.word(i, "FOR") && e.word(i + 1, "UPDATE"))
            forAt = i;
    }
    if (forAt == kNone)
        return true;
    if (e.word(forAt + 2, "OF"))
        e.erase(forAt + 2, e.size());
    if (fromAt == kNone || fromAt > forAt)
        return true;
    std::string qualifier = singleTableQualifier(e, fromAt, forAt);
    if (qualifier.empty())
        return true;
    e.insert(fromAt, ",", false);
    e.insert(fromAt + 1, qualifier + ".ctid");
    c.out.hiddenRowId = true;
    return true;
}

// UPDATE/DELETE ... WHERE CURRENT OF c -> WHERE ctid = ?::tid, the value
// taken from the cursor's current row at execution.
bool rulePositioned(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i + 3 < e.size(); ++i) {
        if (!(e.word(i, "WHERE") && e.word(i + 1, "CURRENT") && e.word(i + 2, "OF") &&
              e.name(i + 3)))
            continue;
        if (i + 4 != e.size())
            return refuse(c, Db2Refusal::NoRule, "WHERE CURRENT OF before the end");
        const Token& name = e.toks[i + 3];
        c.out.currentOf =
            name.kind == TokKind::QuotedIdent ? name.text : sqlcompat::upperText(name.text);
        e.erase(i + 1, i + 4);
        e.insert(i + 1, "ctid = ?::tid");
    }
    return true;
}

// GRANT ... TO USER u / REVOKE ... FROM USER u: PostgreSQL names the role alone.
bool ruleGranteeKind(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "GRANT") || e.word(0, "REVOKE")))
        return true;
    for (size_t i = 1; i + 2 < e.size(); ++i)
        if ((e.word(i, "TO") || e.word(i, "FROM") || e.symbol(i, ",")) && e.word(i + 1, "USER") &&
            e.name(i + 2))
            e.erase(i + 1, i + 2);
    return true;
}

// A table's creator holds CONTROL on DB2, which a REVOKE of single
// privileges leaves whole: after REVOKE ... ON [TABLE] t the owner's rights
// on t are given back when the owner revoked them (from himself or PUBLIC).
bool ruleOwnerKeepsRights(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!e.word(0, "REVOKE"))
        return true;
    size_t on = 1;
    while (on < e.size() && !e.word(on, "ON"))
        ++on;
    size_t k = on + 1;
    if (e.word(k, "TABLE"))
        ++k;
    static const char* const kOtherObjects[] = {"SEQUENCE", "PROCEDURE", "FUNCTION", "SCHEMA",
                                                "DATABASE", "INDEX",     "ALL",      "PACKAGE"};
    for (const char* o : kOtherObjects)
        if (e.word(k, o))
            return true;
    const size_t end = e.nameEnd(k);
    if (end == k || !e.word(end, "FROM"))
        return true;
    std::string name = e.sql(k, end), literal = "'";
    for (char ch : name)
        literal += ch == '\'' ? std::string("''") : std::string(1, ch);
    c.out.after.push_back("SELECT sysibm.owner_keeps_rights(" + literal + "')");
    return true;
}

// A DEFAULT in a select list is the column of that name (syscat.columns has
// one): PostgreSQL reserves the word.
bool ruleDefaultColumn(RuleContext& c) {
    Db2Edit& e = c.e;
    if (c.out.kind != Db2Kind::Select)
        return true;
    int depth = 0;
    for (size_t i = 0; i < e.size(); ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        else if (depth == 0 && e.word(i, "FROM"))
            break;
        else if (e.word(i, "DEFAULT") && i > 0 &&
                 (e.symbol(i - 1, ",") || e.word(i - 1, "SELECT") || e.symbol(i - 1, ".")) &&
                 (i + 1 == e.size() || e.symbol(i + 1, ",") || e.word(i + 1, "FROM"))) {
            e.toks[i].kind = TokKind::QuotedIdent;
            e.toks[i].text = "default";
        }
    }
    return true;
}

// The value DB2 gives a column WITH DEFAULT and no value: by its type.
const char* typeDefault(const Db2Edit& e, size_t typeAt) {
    static const struct {
        const char* type;
        const char* value;
    } kDefaults[] = {{"SMALLINT", "0"},     {"INTEGER", "0"},
                     {"INT", "0"},          {"BIGINT", "0"},
                     {"DECIMAL", "0"},      {"DEC", "0"},
                     {"NUMERIC", "0"},      {"REAL", "0"},
                     {"DOUBLE", "0"},       {"FLOAT", "0"},
                     {"CHAR", "''"},        {"CHARACTER", "''"},
                     {"VARCHAR", "''"},     {"CLOB", "''"},
                     {"GRAPHIC", "''"},     {"VARGRAPHIC", "''"},
                     {"DBCLOB", "''"},      {"LONG", "''"},
                     {"BLOB", "'\\x'"},     {"DATE", "CURRENT_DATE"},
                     {"TIME", "LOCALTIME"}, {"TIMESTAMP", "LOCALTIMESTAMP"}};
    for (const auto& d : kDefaults)
        if (e.word(typeAt, d.type))
            return d.value;
    return nullptr;
}

// [NOT NULL] WITH DEFAULT [value]: DEFAULT value, or DB2's default of the
// column's type when no value follows.
bool ruleWithDefault(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 1; i + 1 < e.size(); ++i) {
        if (!(e.word(i, "WITH") && e.word(i + 1, "DEFAULT")))
            continue;
        bool valueFollows = i + 2 < e.size() && !e.symbol(i + 2, ",") && !e.symbol(i + 2, ")") &&
                            !e.word(i + 2, "NOT") && !e.word(i + 2, "ADD") &&
                            !e.word(i + 2, "CONSTRAINT") && !e.word(i + 2, "PRIMARY");
        if (valueFollows) {
            e.erase(i, i + 1); // WITH DEFAULT v -> DEFAULT v
            continue;
        }
        // The column definition starts after "(", "," or ADD [COLUMN] of its level.
        int depth = 0;
        size_t start = kNone;
        for (size_t k = i; k-- > 0;) {
            if (e.symbol(k, ")"))
                ++depth;
            else if (e.symbol(k, "(")) {
                if (depth == 0) {
                    start = k + 1;
                    break;
                }
                --depth;
            } else if (depth == 0 &&
                       (e.symbol(k, ",") || e.word(k, "ADD") || e.word(k, "COLUMN"))) {
                start = k + 1;
                break;
            }
        }
        const char* value = start == kNone ? nullptr : typeDefault(e, start + 1);
        if (!value)
            return refuse(c, Db2Refusal::NoRule, "WITH DEFAULT of a column of this type");
        e.erase(i, i + 1);
        e.insert(i + 1, value);
    }
    return true;
}

// RENAME TABLE a TO b -> ALTER TABLE a RENAME TO b (the new name takes no
// schema); ALTER TABLE t ACTIVATE NOT LOGGED INITIALLY WITH EMPTY TABLE
// empties the table; ALTER TABLE t ADD ... ADD ...: commas between the
// alterations.
bool ruleAlterForms(RuleContext& c) {
    Db2Edit& e = c.e;
    if (e.word(0, "RENAME")) {
        size_t from = e.word(1, "TABLE") ? 2 : 1, end = e.nameEnd(from);
        if (end == from || !e.word(end, "TO") || !e.name(end + 1))
            return refuse(c, Db2Refusal::NoRule, "RENAME");
        size_t newEnd = e.nameEnd(end + 1);
        std::string text =
            "ALTER TABLE " + e.sql(from, end) + " RENAME TO " + e.sql(newEnd - 1, newEnd);
        e.toks.clear();
        e.insert(0, text, false);
        return true;
    }
    if (!(e.word(0, "ALTER") && e.word(1, "TABLE")))
        return true;
    size_t nameEnd = e.nameEnd(2);
    if (e.word(nameEnd, "ACTIVATE") && e.word(nameEnd + 1, "NOT") &&
        e.word(nameEnd + 2, "LOGGED") && e.word(nameEnd + 3, "INITIALLY")) {
        if (!(e.word(nameEnd + 4, "WITH") && e.word(nameEnd + 5, "EMPTY") &&
              e.word(nameEnd + 6, "TABLE") && nameEnd + 7 == e.size()))
            return refuse(c, Db2Refusal::NoRule, "ACTIVATE NOT LOGGED INITIALLY");
        std::string text = "TRUNCATE TABLE " + e.sql(2, nameEnd);
        e.toks.clear();
        e.insert(0, text, false);
        return true;
    }
    int depth = 0;
    bool first = true;
    for (size_t i = nameEnd; i < e.size(); ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")"))
            --depth;
        else if (depth == 0 &&
                 (e.word(i, "ADD") ||
                  (e.word(i, "DROP") && (e.word(i + 1, "COLUMN") || e.word(i + 1, "CONSTRAINT") ||
                                         e.word(i + 1, "PRIMARY") || e.word(i + 1, "FOREIGN") ||
                                         e.word(i + 1, "UNIQUE") || e.word(i + 1, "CHECK"))) ||
                  (e.word(i, "ALTER") && (e.word(i + 1, "COLUMN") || e.word(i + 1, "FOREIGN") ||
                                          e.word(i + 1, "CHECK"))))) {
            if (!first && !e.symbol(i - 1, ",")) {
                e.insert(i, ",", false);
                ++i;
            }
            first = false;
        }
    }
    return true;
}

// DB2's cast functions INTEGER(x), BIGINT(x), SMALLINT(x), DOUBLE(x): the
// type names are PostgreSQL keywords, its functions of the casts are int4 ...
bool ruleCastFunctions(RuleContext& c) {
    Db2Edit& e = c.e;
    static const struct {
        const char* db2;
        const char* pg;
    } kCasts[] = {{"INTEGER", "int4"},  {"INT", "int4"},      {"BIGINT", "int8"},
                  {"SMALLINT", "int2"}, {"DOUBLE", "float8"}, {"FLOAT", "float8"},
                  {"BLOB", "bytea"}};
    for (size_t i = 1; i + 1 < e.size(); ++i) {
        if (!e.symbol(i + 1, "(") || e.symbol(i - 1, "."))
            continue;
        // VARCHAR(x, n) is a call (a type has one length): the text of x cut
        // to n characters.
        if (e.word(i, "VARCHAR")) {
            const size_t close = e.closing(i + 1);
            int depth = 0;
            bool two = false;
            for (size_t k = i + 2; close != kNone && k < close && !two; ++k) {
                depth += e.symbol(k, "(") ? 1 : e.symbol(k, ")") ? -1 : 0;
                two = depth == 0 && e.symbol(k, ",");
            }
            if (two)
                e.set(i, "sysibm.db2_varchar");
            continue;
        }
        // After a column name it is a type with a length (FLOAT(53)), not a call.
        if (e.name(i - 1) && !e.word(i - 1, "SELECT") && !e.word(i - 1, "WHERE") &&
            !e.word(i - 1, "AND") && !e.word(i - 1, "OR") && !e.word(i - 1, "THEN") &&
            !e.word(i - 1, "ELSE") && !e.word(i - 1, "WHEN") && !e.word(i - 1, "BY") &&
            !e.word(i - 1, "VALUES"))
            continue;
        for (const auto& k : kCasts)
            if (e.word(i, k.db2)) {
                e.set(i, k.pg);
                break;
            }
    }
    return true;
}

// SET (a, b) = ((SELECT ...)): PostgreSQL takes the subquery itself, without
// the row around it.
bool ruleRowSubquery(RuleContext& c) {
    Db2Edit& e = c.e;
    if (c.out.kind != Db2Kind::Update)
        return true;
    for (size_t i = 0; i + 3 < e.size(); ++i) {
        if (!(e.symbol(i, "=") && e.symbol(i - 1, ")") && e.symbol(i + 1, "(") &&
              e.symbol(i + 2, "(") && e.word(i + 3, "SELECT")))
            continue;
        size_t outer = e.closing(i + 1), inner = e.closing(i + 2);
        if (outer == kNone || inner == kNone || inner + 1 != outer)
            continue;
        e.erase(outer, outer + 1);
        e.erase(i + 1, i + 2);
    }
    return true;
}

// CREATE [UNIQUE] INDEX schema.name ON ...: PostgreSQL makes an index in its
// table's schema and takes no schema on the name.
bool ruleIndexName(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!e.word(0, "CREATE"))
        return true;
    size_t i = e.word(1, "UNIQUE") ? 2 : 1;
    // The schema may be SESSION already written as pg_temp.
    if (e.word(i, "INDEX") && (e.name(i + 1) || e.symbol(i + 1, "pg_temp")) &&
        e.symbol(i + 2, ".") && e.name(i + 3)) {
        e.erase(i + 1, i + 3);
        e.toks[i + 1].spaceBefore = true;
    }
    return true;
}

bool kindOfDdl(const Db2Edit& e) {
    return e.word(0, "ALTER") || e.word(0, "CREATE");
}

// DB2 constructs that no rule translates yet: refused with the text rather
// than run with another meaning.
bool ruleUntranslated(RuleContext& c) {
    Db2Edit& e = c.e;
    static const char* const kWords[] = {"TREAT",    "ACTIVATE", "DB2SQL",  "SIGNAL",
                                         "ENFORCED", "EXTERNAL", "DATALINK"};
    for (size_t i = 0; i < e.size(); ++i) {
        for (const char* w : kWords)
            // ENFORCED is a clause of DDL only (a column of syscat.tabconst).
            if (e.word(i, w) && (std::strcmp(w, "ENFORCED") != 0 || kindOfDdl(e)))
                return refuse(c, Db2Refusal::NoRule, w);
        if (e.word(i, "EXTEND") && e.word(i + 1, "USING"))
            return refuse(c, Db2Refusal::NoRule, "EXTEND USING");
        if (e.word(i, "DEFINITION") && e.word(i + 1, "ONLY"))
            return refuse(c, Db2Refusal::NoRule, "DEFINITION ONLY");
    }
    return true;
}

// Foreign keys switched between enforced and not enforced: PostgreSQL keeps
// no unenforced foreign key, so sysibm.alter_foreign_key drops the
// constraint and keeps its definition, or adds it again from there. A
// foreign key added ENFORCED is simply added.
bool ruleForeignKeyEnforced(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "ALTER") && e.word(1, "TABLE")))
        return true;
    const size_t nameEnd = e.nameEnd(2);
    if (nameEnd == 2)
        return true;
    if (e.word(nameEnd, "ALTER") && e.word(nameEnd + 1, "FOREIGN") && e.word(nameEnd + 2, "KEY") &&
        e.name(nameEnd + 3)) {
        const size_t i = nameEnd + 4;
        bool enforce;
        if (e.word(i, "ENFORCED") && i + 1 == e.size())
            enforce = true;
        else if (e.word(i, "NOT") && e.word(i + 1, "ENFORCED") && i + 2 == e.size())
            enforce = false;
        else
            return true;
        const Token& fk = e.toks[nameEnd + 3];
        const std::string fkName =
            fk.kind == TokKind::QuotedIdent ? fk.text : sqlcompat::lowerText(fk.text);
        std::string text = "CALL sysibm.alter_foreign_key(" + quoteLiteral(e.sql(2, nameEnd)) +
                           ", " + quoteLiteral(fkName) + ", " + (enforce ? "true" : "false") + ")";
        e.toks.clear();
        e.insert(0, text, false);
        return true;
    }
    if (e.word(nameEnd, "ADD") && e.word(nameEnd + 1, "CONSTRAINT") && e.size() > 0 &&
        e.word(e.size() - 1, "ENFORCED") && !e.word(e.size() - 2, "NOT")) {
        for (size_t i = nameEnd; i < e.size(); ++i)
            if (e.word(i, "FOREIGN")) {
                e.erase(e.size() - 1, e.size());
                break;
            }
    }
    return true;
}

// FETCH, a plain name on DB2 (the trace tables' counter column), is
// reserved on PostgreSQL: as a name it goes in quoted. The clauses FETCH
// FIRST and FETCH NEXT and a leading FETCH stay words.
bool ruleFetchName(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 1; i < e.size(); ++i)
        if (e.word(i, "FETCH") && !e.word(i + 1, "FIRST") && !e.word(i + 1, "NEXT")) {
            e.toks[i].kind = TokKind::QuotedIdent;
            e.toks[i].text = "fetch";
        }
    return true;
}

// GRANT ... TO PUBLIC WITH GRANT OPTION: PostgreSQL keeps grant options for
// roles only, and every role already holds what PUBLIC is granted, so the
// option goes.
bool rulePublicGrantOption(RuleContext& c) {
    Db2Edit& e = c.e;
    const size_t n = e.size();
    if (!e.word(0, "GRANT") || n < 5)
        return true;
    if (e.word(n - 5, "TO") && e.word(n - 4, "PUBLIC") && e.word(n - 3, "WITH") &&
        e.word(n - 2, "GRANT") && e.word(n - 1, "OPTION"))
        e.erase(n - 3, n);
    return true;
}

// UPDATE t SET t.c = ...: PostgreSQL names the assigned columns bare.
bool ruleUpdateSetQualifier(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!e.word(0, "UPDATE"))
        return true;
    const size_t targetEnd = e.nameEnd(1);
    if (targetEnd == 1 || !e.word(targetEnd, "SET"))
        return true;
    const size_t parts = targetEnd - 1;
    auto same = [](const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return false;
        for (size_t k = 0; k < a.size(); ++k)
            if (std::toupper(static_cast<unsigned char>(a[k])) !=
                std::toupper(static_cast<unsigned char>(b[k])))
                return false;
        return true;
    };
    size_t i = targetEnd + 1;
    while (i < e.size()) {
        // An assignment starts at i: "<target> . column".
        bool qualified =
            i + parts + 1 < e.size() && e.symbol(i + parts, ".") && e.name(i + parts + 1);
        for (size_t k = 0; qualified && k < parts; ++k)
            qualified = same(e.toks[i + k].text, e.toks[1 + k].text);
        if (qualified) {
            const bool space = e.toks[i].spaceBefore;
            e.erase(i, i + parts + 1);
            e.toks[i].spaceBefore = space;
        }
        // The next assignment follows a comma outside parentheses.
        int depth = 0;
        for (; i < e.size(); ++i) {
            if (e.symbol(i, "("))
                ++depth;
            else if (e.symbol(i, ")"))
                --depth;
            else if (depth == 0 && (e.symbol(i, ",") || e.word(i, "WHERE")))
                break;
        }
        if (i >= e.size() || e.word(i, "WHERE"))
            break;
        ++i;
    }
    return true;
}

// CREATE FUNCTION ... LANGUAGE SQL ... RETURN expression: DB2's SPECIFIC
// name goes (PostgreSQL names a routine by its signature), READS SQL DATA
// becomes STABLE, and the body becomes a quoted SELECT of the expression:
// as on DB2, the routines the body calls may then be dropped and made
// again under it.
bool ruleSqlFunction(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!e.word(0, "CREATE") || !e.word(1, "FUNCTION"))
        return true;
    for (size_t i = 2; i < e.size(); ++i) {
        if (e.word(i, "RETURN")) {
            const std::string body = e.sql(i + 1, e.size());
            if (body.find("$body$") != std::string::npos)
                return refuse(c, Db2Refusal::NoRule, "a function body holding $body$");
            e.erase(i, e.size());
            e.insert(i, "AS $body$ SELECT " + body + " $body$");
            break;
        }
        if (e.word(i, "SPECIFIC") && e.name(i + 1)) {
            e.erase(i, e.nameEnd(i + 1));
            --i;
        } else if (e.word(i, "READS") && e.word(i + 1, "SQL") && e.word(i + 2, "DATA")) {
            e.erase(i + 1, i + 3);
            e.set(i, "STABLE");
            e.toks[i].spaceBefore = true;
        }
    }
    return true;
}

// Registrations of the engine's external routines (CREATE PROCEDURE or
// CREATE FUNCTION ... EXTERNAL NAME 'library!entry'): the routine is made
// from the library's entry (Db2Routines.h).
bool ruleExternalRoutine(RuleContext& c) {
    std::string text;
    switch (translateExternalRoutine(c.e.toks, text, c.why)) {
    case Db2RoutineText::NotExternal:
        return true;
    case Db2RoutineText::Refused:
        c.refusal = Db2Refusal::NoRule;
        return false;
    case Db2RoutineText::Translated:
        break;
    }
    c.e.toks.clear();
    c.e.insert(0, text, false);
    return true;
}

// A DB2 SQLSTATE literal as PostgreSQL takes it: the engine's six-character
// states '-20nnn' of its triggers become 'Z0nnn' (the class the error
// translation reads as the engine's own); other five-character states stay.
bool signalState(const std::string& literal, std::string& out) {
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'')
        return false;
    const std::string s = literal.substr(1, literal.size() - 2);
    auto alnum = [](const std::string& t) {
        for (char ch : t)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                return false;
        return true;
    };
    if (s.size() == 6 && s.compare(0, 3, "-20") == 0 && alnum(s.substr(3))) {
        out = "'Z0" + s.substr(3) + "'";
        return true;
    }
    if (s.size() == 5 && alnum(s)) {
        out = "'" + sqlcompat::upperText(s) + "'";
        return true;
    }
    return false;
}

// A message literal for RAISE ... USING MESSAGE (no format characters).
std::string messageLiteral(const Token& t) {
    return t.kind == TokKind::String ? t.text : std::string("''");
}

// The statements of a compound trigger body (BEGIN ATOMIC ... END) as
// PL/pgSQL: IF / ELSEIF / ELSE / END IF, SIGNAL SQLSTATE with its message,
// VALUES (expression) as PERFORM, and SQL statements translated one by one.
struct CompoundBody {
    Db2Edit& e;
    std::string why;
    int depth = 0; // IF statements open around the current one

    static constexpr int kDeepest = 32; // deeper bodies are refused, not recursed into

    bool fail(std::string what) {
        why = std::move(what);
        return false;
    }
    bool stopWord(size_t k) const {
        return e.word(k, "ELSE") || e.word(k, "ELSEIF") || e.word(k, "END");
    }
    // One past the end of the statement starting at k: its ';' at depth 0,
    // or `to`.
    size_t statementEnd(size_t k, size_t to) const {
        int depth = 0;
        for (; k < to; ++k) {
            if (e.symbol(k, "("))
                ++depth;
            else if (e.symbol(k, ")"))
                --depth;
            else if (depth == 0 && e.symbol(k, ";"))
                return k;
        }
        return to;
    }
    // The THEN of the condition starting at k (CASE ... END skipped), or kNone.
    size_t thenOf(size_t k, size_t to) const {
        int depth = 0, cases = 0;
        for (; k < to; ++k) {
            if (e.symbol(k, "("))
                ++depth;
            else if (e.symbol(k, ")"))
                --depth;
            else if (depth == 0 && e.word(k, "CASE"))
                ++cases;
            else if (depth == 0 && cases > 0 && e.word(k, "END"))
                --cases;
            else if (depth == 0 && cases == 0 && e.word(k, "THEN"))
                return k;
        }
        return kNone;
    }
    bool expression(size_t from, size_t to, std::string& out) {
        Db2Translation t;
        Db2Refusal r = Db2Refusal::None;
        std::string error;
        if (from >= to || !translateDb2("SELECT " + e.sql(from, to), t, r, error) || t.noOp ||
            !t.before.empty() || !t.types.empty() || !t.after.empty() ||
            t.text.compare(0, 7, "SELECT ") != 0)
            return fail("the expression " + e.sql(from, to));
        out = t.text.substr(7);
        return true;
    }
    bool statement(size_t from, size_t to, std::string& out) {
        if (e.word(from, "SIGNAL")) {
            size_t k = from + 1;
            if (!e.word(k, "SQLSTATE"))
                return fail("SIGNAL");
            ++k;
            if (e.word(k, "VALUE"))
                ++k;
            std::string state;
            if (k >= to || e.toks[k].kind != TokKind::String || !signalState(e.toks[k].text, state))
                return fail("the SIGNAL state");
            ++k;
            std::string message = "''";
            if (e.word(k, "SET") && e.word(k + 1, "MESSAGE_TEXT") && e.symbol(k + 2, "=") &&
                k + 4 == to)
                message = messageLiteral(e.toks[k + 3]);
            else if (e.symbol(k, "(") && k + 3 == to && e.symbol(k + 2, ")"))
                message = messageLiteral(e.toks[k + 1]);
            else if (k != to)
                return fail("the SIGNAL message");
            out += "RAISE EXCEPTION USING ERRCODE = " + state + ", MESSAGE = " + message + "; ";
            return true;
        }
        if (e.word(from, "VALUES")) {
            size_t a = from + 1, b = to;
            if (e.symbol(a, "(") && e.closing(a) == to - 1) {
                ++a;
                --b;
            }
            std::string list;
            if (!expression(a, b, list))
                return false;
            out += "PERFORM " + list + "; ";
            return true;
        }
        Db2Translation t;
        Db2Refusal r = Db2Refusal::None;
        std::string error;
        if (!translateDb2(e.sql(from, to), t, r, error) || t.noOp || !t.before.empty() ||
            !t.types.empty() || !t.after.empty() || !t.currentOf.empty() || t.hiddenRowId)
            return fail("the statement " + e.sql(from, to));
        out += t.text + "; ";
        return true;
    }
    // The statements from k up to `to` or a word ending the enclosing block
    // (left at k).
    bool block(size_t& k, size_t to, std::string& out) {
        while (k < to) {
            if (e.symbol(k, ";")) {
                ++k;
                continue;
            }
            if (stopWord(k))
                return true;
            if (e.word(k, "IF")) {
                if (!ifStatement(k, to, out))
                    return false;
                continue;
            }
            const size_t end = statementEnd(k, to);
            if (!statement(k, end, out))
                return false;
            k = end;
        }
        return true;
    }
    bool ifStatement(size_t& k, size_t to, std::string& out) {
        if (++depth > kDeepest)
            return fail("IF statements nested too deep");
        const char* head = "IF ";
        while (true) {
            const size_t then = thenOf(k + 1, to);
            if (then == kNone)
                return fail("IF without THEN");
            std::string cond;
            if (!expression(k + 1, then, cond))
                return false;
            out += head + cond + " THEN ";
            k = then + 1;
            if (!block(k, to, out))
                return false;
            if (!e.word(k, "ELSEIF"))
                break;
            head = "ELSIF ";
        }
        if (e.word(k, "ELSE")) {
            out += "ELSE ";
            ++k;
            if (!block(k, to, out))
                return false;
        }
        if (!(e.word(k, "END") && e.word(k + 1, "IF")))
            return fail("IF without END IF");
        k += 2;
        out += "END IF; ";
        --depth;
        return true;
    }
};

// CREATE TRIGGER ... FOR EACH ROW MODE DB2SQL <body>: PostgreSQL runs a
// trigger through a function, so the body becomes a PL/pgSQL function in the
// table's schema (its correlation names read OLD and NEW), made first, and
// the trigger executes it. The body is one statement or a compound one
// (BEGIN ATOMIC ... END, CompoundBody); INSTEAD OF triggers of views return
// the row so that it counts as changed. Statement triggers are not
// translated.
bool ruleRowTrigger(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "CREATE") && e.word(1, "TRIGGER")))
        return true;
    size_t nameEnd = e.nameEnd(2);
    if (nameEnd == 2 || e.toks[nameEnd - 1].kind != TokKind::Word)
        return refuse(c, Db2Refusal::NoRule, "CREATE TRIGGER name");
    const std::string name = e.toks[nameEnd - 1].text;
    size_t k = nameEnd;
    bool after = false, instead = false;
    if (e.word(k, "AFTER")) {
        after = true;
        ++k;
    } else if (e.word(k, "INSTEAD") && e.word(k + 1, "OF")) {
        instead = true;
        k += 2;
    } else if (e.word(k, "NO") && e.word(k + 1, "CASCADE") && e.word(k + 2, "BEFORE")) {
        k += 3;
    } else if (e.word(k, "BEFORE")) {
        ++k;
    } else {
        return refuse(c, Db2Refusal::NoRule, "CREATE TRIGGER timing");
    }
    const size_t event = k;
    const bool deleting = e.word(k, "DELETE");
    while (k < e.size() && !e.word(k, "ON"))
        ++k;
    const std::string events = e.sql(event, k);
    const size_t table = k + 1, tableEnd = e.nameEnd(table);
    if (k == event || tableEnd == table)
        return refuse(c, Db2Refusal::NoRule, "CREATE TRIGGER event");
    k = tableEnd;
    std::string oldName = "", newName = "";
    if (e.word(k, "REFERENCING")) {
        ++k;
        while (e.word(k, "OLD") || e.word(k, "NEW")) {
            const bool old = e.word(k, "OLD");
            ++k;
            if (e.word(k, "ROW"))
                ++k;
            if (e.word(k, "AS"))
                ++k;
            if (!e.name(k) || e.word(k, "FOR"))
                return refuse(c, Db2Refusal::NoRule, "REFERENCING");
            (old ? oldName : newName) = sqlcompat::upperText(e.toks[k].text);
            ++k;
        }
    }
    if (!(e.word(k, "FOR") && e.word(k + 1, "EACH") && e.word(k + 2, "ROW")))
        return refuse(c, Db2Refusal::NoRule, "a trigger not FOR EACH ROW");
    k += 3;
    if (e.word(k, "MODE") && e.word(k + 1, "DB2SQL"))
        k += 2;
    // WHEN (condition): the body runs under an IF of the condition.
    size_t whenFrom = kNone, whenTo = kNone;
    if (e.word(k, "WHEN") && e.symbol(k + 1, "(")) {
        whenFrom = k + 1;
        whenTo = e.closing(k + 1);
        if (whenTo == kNone)
            return refuse(c, Db2Refusal::NoRule, "the WHEN condition");
        k = whenTo + 1;
    }
    if (k >= e.size() || e.word(k, "WHEN"))
        return refuse(c, Db2Refusal::NoRule, "the trigger body");
    for (size_t i = whenFrom != kNone ? whenFrom : k; i + 1 < e.size(); ++i) {
        if (!(e.toks[i].kind == TokKind::Word && e.symbol(i + 1, ".")))
            continue;
        const std::string word = sqlcompat::upperText(e.toks[i].text);
        if (!oldName.empty() && word == oldName)
            e.set(i, "OLD");
        else if (!newName.empty() && word == newName)
            e.set(i, "NEW");
    }
    Db2Translation body;
    Db2Refusal bodyRefusal = Db2Refusal::None;
    std::string bodyError;
    if (e.word(k, "BEGIN")) {
        // BEGIN [ATOMIC] statements END, the END last.
        size_t from = k + 1;
        if (e.word(from, "ATOMIC"))
            ++from;
        const size_t end = e.size() - 1;
        if (end <= from || !e.word(end, "END"))
            return refuse(c, Db2Refusal::NoRule, "the compound trigger body");
        CompoundBody compound{e, "", 0};
        std::string text;
        size_t at = from;
        if (!compound.block(at, end, text) || at != end)
            return refuse(c, Db2Refusal::NoRule,
                          compound.why.empty() ? std::string("the compound trigger body")
                                               : compound.why);
        while (!text.empty() && (text.back() == ' ' || text.back() == ';'))
            text.pop_back();
        body.text = text;
    } else if (e.word(k, "SIGNAL") && e.word(k + 1, "SQLSTATE") && k + 2 < e.size() &&
               e.toks[k + 2].kind == TokKind::String) {
        // SIGNAL SQLSTATE 'state' ('text'): the exception of that state.
        std::string text = "''";
        if (e.symbol(k + 3, "(") && k + 4 < e.size() && e.toks[k + 4].kind == TokKind::String)
            text = e.toks[k + 4].text;
        std::string state;
        if (!signalState(e.toks[k + 2].text, state))
            return refuse(c, Db2Refusal::NoRule, "the SIGNAL state");
        body.text = "RAISE EXCEPTION " + text + " USING ERRCODE = " + state;
    } else if (!translateDb2(e.sql(k, e.size()), body, bodyRefusal, bodyError) || body.noOp ||
               !body.before.empty()) {
        return refuse(c, Db2Refusal::NoRule, "the trigger body");
    }
    if (whenFrom != kNone) {
        Db2Translation cond;
        if (!translateDb2("SELECT " + e.sql(whenFrom, whenTo + 1), cond, bodyRefusal, bodyError) ||
            cond.noOp || !cond.before.empty() || cond.text.compare(0, 7, "SELECT ") != 0)
            return refuse(c, Db2Refusal::NoRule, "the WHEN condition");
        body.text = "IF " + cond.text.substr(7) + " THEN " + body.text + "; END IF";
    }
    // The function goes to the table's schema (the last but one part).
    std::string function = name + "_fn";
    if (tableEnd - table >= 3)
        function = e.sql(tableEnd - 3, tableEnd - 2) + "." + function;
    const char* ret = after ? "NULL" : deleting ? "OLD" : "NEW";
    if (body.text.find("$zel$") != std::string::npos)
        return refuse(c, Db2Refusal::NoRule, "a trigger body holding $zel$");
    c.out.before.push_back("CREATE OR REPLACE FUNCTION " + function +
                           "() RETURNS trigger LANGUAGE plpgsql AS $zel$ BEGIN " + body.text +
                           "; RETURN " + ret + "; END $zel$");
    const char* timing = after ? " AFTER " : instead ? " INSTEAD OF " : " BEFORE ";
    std::string text = "CREATE TRIGGER " + name + timing + events + " ON " +
                       e.sql(table, tableEnd) + " FOR EACH ROW EXECUTE FUNCTION " + function + "()";
    e.toks.clear();
    e.insert(0, text, false);
    return true;
}

// DROP TRIGGER [schema.]name: PostgreSQL names the trigger's table, so the
// trigger of that name on a table of the schema (the current one without a
// qualifier) is looked up and dropped with its function. A trigger whose
// view was dropped (PostgreSQL took the trigger with the view) is one that
// DB2 keeps inoperative until it is dropped: its function left behind is
// dropped and the drop succeeds. None of either is an undefined object as
// on DB2.
bool ruleDropTrigger(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "DROP") && e.word(1, "TRIGGER")))
        return true;
    const size_t end = e.nameEnd(2);
    if (end == 2 || end != e.size() || end - 2 > 3)
        return refuse(c, Db2Refusal::NoRule, "DROP TRIGGER");
    for (size_t i = 2; i < end; i += 2)
        if (e.toks[i].kind != TokKind::Word)
            return refuse(c, Db2Refusal::NoRule, "DROP TRIGGER of a quoted name");
    const std::string name = sqlcompat::lowerText(e.toks[end - 1].text);
    const std::string schema =
        end - 2 >= 3 ? "'" + sqlcompat::lowerText(e.toks[end - 3].text) + "'::regnamespace"
                     : "current_schema()::text::regnamespace";
    std::string text =
        "DO $zel$ DECLARE t regclass; f regprocedure; BEGIN SELECT g.tgrelid::regclass INTO t "
        "FROM pg_catalog.pg_trigger g JOIN pg_catalog.pg_class r ON r.oid = g.tgrelid WHERE NOT "
        "g.tgisinternal AND g.tgname = '" +
        name + "' AND r.relnamespace = " + schema +
        " LIMIT 1; SELECT p.oid::regprocedure INTO f FROM pg_catalog.pg_proc p WHERE p.proname = "
        "'" +
        name + "_fn' AND p.pronamespace = " + schema +
        " AND p.pronargs = 0 LIMIT 1; IF t IS NULL AND f IS NULL THEN RAISE EXCEPTION 'trigger "
        "\"" +
        name +
        "\" does not exist' USING ERRCODE = '42704'; END IF; IF t IS NOT NULL THEN EXECUTE "
        "format('DROP TRIGGER %I ON %s', '" +
        name +
        "', t); END IF; IF f IS NOT NULL THEN EXECUTE format('DROP FUNCTION %s', f); END "
        "IF; END $zel$";
    e.toks.clear();
    e.insert(0, text, false);
    return true;
}

// CREATE INDEX name ON table (column) EXTEND USING db2gse.spatial_index
// (g1, g2, g3): the extender's grid index becomes a GiST index over the
// shapes' envelopes with its grid sizes kept beside it, which
// db2gse.gse_create_spatial_index makes; storage clauses after the grid
// sizes have no meaning there.
bool ruleSpatialIndex(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!e.word(0, "CREATE") || !e.word(1, "INDEX"))
        return true;
    const size_t indexEnd = e.nameEnd(2);
    if (indexEnd == 2 || !e.word(indexEnd, "ON"))
        return true;
    const size_t tableEnd = e.nameEnd(indexEnd + 1);
    if (tableEnd == indexEnd + 1 || !e.symbol(tableEnd, "(") || !e.name(tableEnd + 1) ||
        !e.symbol(tableEnd + 2, ")"))
        return true;
    const size_t ext = tableEnd + 3;
    if (!e.word(ext, "EXTEND") || !e.word(ext + 1, "USING"))
        return true;
    const size_t typeEnd = e.nameEnd(ext + 2);
    if (typeEnd != ext + 5 || !e.word(ext + 2, "DB2GSE") || !e.word(ext + 4, "SPATIAL_INDEX") ||
        !e.symbol(typeEnd, "("))
        return true;
    const size_t argsEnd = e.closing(typeEnd);
    if (argsEnd == kNone)
        return true;
    std::string args;
    for (size_t i = typeEnd + 1; i < argsEnd; ++i)
        args += e.toks[i].text;
    const Token& idx = e.toks[indexEnd - 1];
    const Token& col = e.toks[tableEnd + 1];
    auto nameText = [](const Token& t) {
        return t.kind == TokKind::QuotedIdent ? t.text : sqlcompat::lowerText(t.text);
    };
    std::string text = "CALL db2gse.gse_create_spatial_index(" + quoteLiteral(nameText(idx)) +
                       ", " + quoteLiteral(e.sql(indexEnd + 1, tableEnd)) + ", " +
                       quoteLiteral(nameText(col)) + ", " + quoteLiteral(args) + ")";
    e.toks.clear();
    e.insert(0, text, false);
    return true;
}

// DROP TABLE name: DB2 leaves the views over a dropped table inoperative
// (unusable until they are dropped or made again), where PostgreSQL refuses
// while a view depends on the table. The engine's editable views (those
// with INSTEAD OF triggers: the multiversion views over the adds and
// deletes tables) are dropped first, so that their tables drop as on DB2;
// their triggers then drop as inoperative ones (the dropped triggers'
// rule). Other views keep the table from being dropped.
bool ruleDropTable(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "DROP") && e.word(1, "TABLE")))
        return true;
    const size_t end = e.nameEnd(2);
    if (end == 2 || end != e.size() || e.word(2, "SESSION"))
        return true;
    const std::string table = quoteLiteral(e.sql(2, end));
    c.out.before.push_back(
        "DO $zel$ DECLARE v regclass; BEGIN IF to_regclass(" + table +
        ") IS NULL THEN RETURN; END IF; FOR v IN SELECT DISTINCT w.oid::regclass FROM "
        "pg_catalog.pg_depend d JOIN pg_catalog.pg_rewrite r ON r.oid = d.objid JOIN "
        "pg_catalog.pg_class w ON w.oid = r.ev_class WHERE d.classid = "
        "'pg_catalog.pg_rewrite'::regclass AND d.refobjid = to_regclass(" +
        table +
        ") AND w.relkind = 'v' AND EXISTS (SELECT 1 FROM pg_catalog.pg_trigger g WHERE g.tgrelid "
        "= w.oid AND (g.tgtype & 64) <> 0) LOOP EXECUTE format('DROP VIEW IF EXISTS %s', v); END "
        "LOOP; END $zel$");
    return true;
}

// The modified marks of MVTABLES_MODIFIED are one row per table and state
// (the engine's routines keep them so): "INSERT INTO ZEL.MVTABLES_MODIFIED
// (columns) VALUES (values)", as the multiversion views' triggers write it,
// adds the row only when it is not there yet.
bool ruleModifiedMarks(RuleContext& c) {
    Db2Edit& e = c.e;
    if (!(e.word(0, "INSERT") && e.word(1, "INTO")))
        return true;
    const size_t nameEnd = e.nameEnd(2);
    if (nameEnd < 5 || !e.word(nameEnd - 1, "MVTABLES_MODIFIED") || !e.word(nameEnd - 3, "ZEL") ||
        !e.symbol(nameEnd, "("))
        return true;
    const size_t colsEnd = e.closing(nameEnd);
    if (colsEnd == kNone || !e.word(colsEnd + 1, "VALUES") || !e.symbol(colsEnd + 2, "("))
        return true;
    const size_t valsEnd = e.closing(colsEnd + 2);
    if (valsEnd == kNone || valsEnd + 1 != e.size())
        return true;
    // The column names and the value expressions, split at the commas of
    // depth 0.
    std::vector<std::string> columns;
    for (size_t i = nameEnd + 1; i < colsEnd; ++i) {
        if (e.symbol(i, ","))
            continue;
        if (e.toks[i].kind != TokKind::Word)
            return true;
        columns.push_back(e.toks[i].text);
    }
    std::vector<std::pair<size_t, size_t>> values;
    size_t from = colsEnd + 3;
    int depth = 0;
    for (size_t i = from; i <= valsEnd; ++i) {
        if (e.symbol(i, "("))
            ++depth;
        else if (e.symbol(i, ")") && i < valsEnd)
            --depth;
        if ((depth == 0 && e.symbol(i, ",")) || i == valsEnd) {
            if (i == from)
                return true;
            values.emplace_back(from, i);
            from = i + 1;
        }
    }
    if (columns.empty() || columns.size() != values.size())
        return true;
    auto symbol = [](std::string text) {
        Token t;
        t.kind = TokKind::Symbol;
        t.text = std::move(text);
        t.spaceBefore = true;
        return t;
    };
    std::vector<Token> out(e.toks.begin(), e.toks.begin() + static_cast<long>(colsEnd) + 1);
    auto value = [&](size_t v) {
        const size_t at = out.size();
        out.insert(out.end(), e.toks.begin() + static_cast<long>(values[v].first),
                   e.toks.begin() + static_cast<long>(values[v].second));
        out[at].spaceBefore = true;
    };
    out.push_back(symbol("SELECT"));
    for (size_t v = 0; v < values.size(); ++v) {
        if (v > 0)
            out.push_back(symbol(","));
        value(v);
    }
    for (const char* w : {"WHERE", "NOT", "EXISTS", "(", "SELECT", "1", "FROM"})
        out.push_back(symbol(w));
    out.insert(out.end(), e.toks.begin() + 2, e.toks.begin() + static_cast<long>(nameEnd));
    out.push_back(symbol("m"));
    out.push_back(symbol("WHERE"));
    for (size_t v = 0; v < values.size(); ++v) {
        if (v > 0)
            out.push_back(symbol("AND"));
        out.push_back(symbol("m." + columns[v]));
        out.push_back(symbol("="));
        out.push_back(symbol("("));
        value(v);
        out.push_back(symbol(")"));
    }
    out.push_back(symbol(")"));
    e.toks = std::move(out);
    return true;
}

// The application a multiversion view and the engine's SQL functions work
// for is named by its rows of ZEL.CURRENT_STATE_LINEAGE. The views and
// functions read that table through zel.current_state_lineage_rows(): its
// rows, and for an application that has chosen no state of its own the
// lineage of the DEFAULT version's current state, so that the view shows
// and edits the version everyone sees by default.
bool ruleCurrentStateLineage(RuleContext& c) {
    Db2Edit& e = c.e;
    size_t head = 1;
    if (e.word(1, "OR") && e.word(2, "REPLACE"))
        head = 3;
    if (!(e.word(0, "CREATE") && (e.word(head, "VIEW") || e.word(head, "FUNCTION"))))
        return true;
    static const char* const kNotAlias[] = {
        "WHERE", "JOIN",  "INNER",  "LEFT",      "RIGHT", "FULL", "CROSS", "ON",    "GROUP",
        "ORDER", "UNION", "EXCEPT", "INTERSECT", "FETCH", "WITH", "FOR",   "HAVING"};
    for (size_t i = 2; i < e.size(); ++i) {
        if (!(e.word(i, "CURRENT_STATE_LINEAGE") && e.symbol(i - 1, ".") && e.word(i - 2, "ZEL")))
            continue;
        size_t start = i - 2;
        if (start >= 2 && e.symbol(start - 1, ".") && e.name(start - 2))
            start -= 2; // database.ZEL.CURRENT_STATE_LINEAGE
        if (e.symbol(i + 1, ".")) {
            // A column named through the table: through the alias below.
            const bool space = e.toks[start].spaceBefore;
            e.erase(start, i);
            e.set(start, "current_state_lineage");
            e.toks[start].kind = TokKind::Word;
            e.toks[start].spaceBefore = space;
            i = start;
            continue;
        }
        bool alias = e.word(i + 1, "AS");
        if (!alias && i + 1 < e.size() && e.toks[i + 1].kind == TokKind::Word) {
            alias = true;
            for (const char* w : kNotAlias)
                if (e.word(i + 1, w))
                    alias = false;
        }
        const bool space = e.toks[start].spaceBefore;
        e.erase(start, i + 1);
        e.insert(start,
                 alias ? "zel.current_state_lineage_rows()"
                       : "zel.current_state_lineage_rows() current_state_lineage",
                 space);
        i = start;
    }
    return true;
}

// The rules, in the order they apply.
// DB2's STDDEV and VARIANCE are those of the population.
bool rulePopulationAggregates(RuleContext& c) {
    Db2Edit& e = c.e;
    for (size_t i = 0; i + 1 < e.size(); ++i) {
        if (!e.symbol(i + 1, "(") || (i > 0 && e.symbol(i - 1, ".")))
            continue;
        if (e.word(i, "STDDEV"))
            e.set(i, "stddev_pop");
        else if (e.word(i, "VARIANCE") || e.word(i, "VAR"))
            e.set(i, "var_pop");
    }
    return true;
}

const Db2Rule kRules[] = {
    {"transaction text", ruleTransactionText},
    {"no-op settings", ruleNoOpSettings},
    {"quoted names", ruleQuotedCase},
    {"external routines", ruleExternalRoutine},
    {"foreign keys enforced or not", ruleForeignKeyEnforced},
    {"declared temporary tables", ruleDeclaredTempTable},
    {"ALTER and RENAME forms", ruleAlterForms},
    {"WITH DEFAULT", ruleWithDefault},
    {"dropped tables", ruleDropTable},
    {"modified marks", ruleModifiedMarks},
    {"current state lineage", ruleCurrentStateLineage},
    {"SQL functions", ruleSqlFunction},
    {"row triggers", ruleRowTrigger},
    {"dropped triggers", ruleDropTrigger},
    {"spatial indexes", ruleSpatialIndex},
    {"untranslated constructs", ruleUntranslated},
    {"sequence values", ruleSequenceValues},
    {"special registers", ruleSpecialRegisters},
    {"labeled durations", ruleLabeledDurations},
    {"identity columns", ruleIdentity},
    {"sequence options", ruleSequenceDdl},
    {"session schema", ruleSessionSchema},
    {"VALUES lists", ruleValuesLists},
    {"cast functions", ruleCastFunctions},
    {"types", ruleTypes},
    {"row subqueries", ruleRowSubquery},
    {"query clauses", ruleQueryClauses},
    {"FOR UPDATE", ruleForUpdate},
    {"positioned updates", rulePositioned},
    {"index names", ruleIndexName},
    {"grantees", ruleGranteeKind},
    {"owners keep their rights", ruleOwnerKeepsRights},
    {"DEFAULT columns", ruleDefaultColumn},
    {"FETCH as a name", ruleFetchName},
    {"grant options of PUBLIC", rulePublicGrantOption},
    {"qualified SET columns", ruleUpdateSetQualifier},
    {"population aggregates", rulePopulationAggregates},
};

Db2Kind kindOf(const Db2Edit& e) {
    if (e.word(0, "SELECT") || e.word(0, "WITH"))
        return Db2Kind::Select;
    if (e.word(0, "INSERT"))
        return Db2Kind::Insert;
    if (e.word(0, "UPDATE"))
        return Db2Kind::Update;
    if (e.word(0, "DELETE"))
        return Db2Kind::Delete;
    if (e.word(0, "CALL"))
        return Db2Kind::Call;
    if (e.word(0, "VALUES"))
        return Db2Kind::Values;
    if (e.word(0, "CREATE") || e.word(0, "DECLARE"))
        return Db2Kind::Create;
    if (e.word(0, "DROP"))
        return Db2Kind::Drop;
    return Db2Kind::Other;
}

std::string verbOf(const Db2Edit& e) {
    if (e.size() == 0 || e.toks[0].kind != TokKind::Word)
        return "";
    std::string verb = sqlcompat::upperText(e.toks[0].text);
    static const char* const kObjects[] = {"TABLE",     "VIEW",     "INDEX",   "SEQUENCE",
                                           "PROCEDURE", "FUNCTION", "TRIGGER", "SCHEMA"};
    for (size_t i = 1; i < 4 && i < e.size(); ++i)
        for (const char* o : kObjects)
            if (e.word(i, o))
                return verb + " " + o;
    return verb;
}

} // namespace

bool translateDb2(std::string_view sql, Db2Translation& out, Db2Refusal& refusal,
                  std::string& error) {
    out = Db2Translation();
    refusal = Db2Refusal::None;
    std::vector<Token> all;
    if (!sqlcompat::tokenize(sql, all, error)) {
        refusal = Db2Refusal::NoRule;
        error += " in: " + std::string(sql);
        return false;
    }
    Db2Edit e;
    bool gap = false;
    for (Token& t : all) {
        if (t.kind == TokKind::Space || t.kind == TokKind::Comment) {
            gap = true;
            continue;
        }
        t.spaceBefore = gap && !e.toks.empty();
        gap = false;
        e.toks.push_back(std::move(t));
    }
    while (e.size() > 0 && e.symbol(e.size() - 1, ";"))
        e.toks.pop_back();
    if (e.size() == 0) {
        refusal = Db2Refusal::NoRule;
        error = "an empty statement";
        return false;
    }
    out.kind = kindOf(e);
    out.verb = verbOf(e);
    std::string why;
    RuleContext c{e, out, refusal, why};
    for (const Db2Rule& rule : kRules) {
        if (!rule.apply(c)) {
            if (refusal == Db2Refusal::Transaction)
                error = "a transaction ends through SQLEndTran, not by the statement: " +
                        std::string(sql);
            else
                error =
                    "no rule translates " + why + " (" + rule.name + ") in: " + std::string(sql);
            return false;
        }
        if (out.noOp)
            return true;
    }
    out.text = e.sql(0, e.size());
    return true;
}

} // namespace db2cli
