/*
 * Compiles xBase expression text into a tree of typed nodes and evaluates it against the current
 * records of the given tables. The parser checks operand types and resolves fields while it
 * builds, so the evaluator goes by the node types without checking them again. Nodes sit in one
 * vector and name their operands by index. Text comparison, pattern matching and upper-casing go
 * through replaceable hooks shared by the whole process. A logical expression can also be turned
 * into a list of candidate records through a key lookup, so that a caller need not test the whole
 * table.
 */
#include "XbExpr.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "XbTable.h"

namespace xb {

// ---------------------------------------------------------------------------
// Text hooks

namespace {

// Trailing NUL bytes count as padding just like blanks. A text of nothing but padding has length
// 0.
size_t trimmedLength(const char* s, size_t n) {
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
        --n;
    return n;
}

// Compares the common part first and lets the shorter text come first on a tie: "AB  " equals
// "AB", and "AB" sorts before "ABC". The lengths must be trimmed before the memcmp, or the padding
// of a fixed-width field would make equal texts differ.
int builtinCompare2(const char* a, size_t an, const char* b, size_t bn) {
    an = trimmedLength(a, an);
    bn = trimmedLength(b, bn);
    size_t n = an < bn ? an : bn;
    int c = std::memcmp(a, b, n);
    if (c != 0)
        return c;
    return an < bn ? -1 : (an > bn ? 1 : 0);
}

int builtinCompare(const char* a, const char* b, size_t n) {
    return builtinCompare2(a, n, b, n);
}

// The pattern is trimmed as well as the text, so a pattern taken from a padded field still
// matches.
int builtinLike(const char* t, size_t tn, const char* p, size_t pn) {
    return xbLikeMatch(t, trimmedLength(t, tn), p, trimmedLength(p, pn)) ? 1 : 0;
}

// Works in place up to the terminating NUL and changes only a to z; other bytes, including those
// from 0x80 up, stay as they are.
void builtinUpper(char* s) {
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z')
            *s = static_cast<char>(*s - 'a' + 'A');
}

// The built-in comparison is memcmp of the texts without trailing blanks.
void builtinSortKey(const char* text, size_t length, std::string& key) {
    // Two keys are equal exactly when builtinCompare2 returns 0 for their texts, and bytewise
    // order of the keys is the order of that comparison.
    key.assign(text, trimmedLength(text, length));
}

const XbTextHooks kBuiltinHooks = {builtinCompare, builtinCompare2, builtinLike, builtinUpper,
                                   builtinSortKey};
// One set for the whole process, read and replaced without a lock.
XbTextHooks g_hooks = kBuiltinHooks;

} // namespace

void xbSetTextHooks(const XbTextHooks* hooks) {
    // Starting from the built-in set means that a null argument restores it, and that a null
    // member falls back to the built-in function, not to the one set by an earlier call.
    g_hooks = kBuiltinHooks;
    if (!hooks)
        return;
    if (hooks->compare)
        g_hooks.compare = hooks->compare;
    if (hooks->compare2)
        g_hooks.compare2 = hooks->compare2;
    if (hooks->like)
        g_hooks.like = hooks->like;
    if (hooks->upper)
        g_hooks.upper = hooks->upper;
    // Keys have to sort as compare2 does. When compare2 is replaced without a matching sortKey,
    // the built-in keys would give another order, so sortKey becomes null and users of the hooks
    // must test it before calling.
    if (hooks->sortKey)
        g_hooks.sortKey = hooks->sortKey;
    else if (hooks->compare2)
        g_hooks.sortKey = nullptr; // an order of its own without keys
}

// Refers to the live set, so a later xbSetTextHooks shows through a reference that was kept.
const XbTextHooks& xbTextHooks() {
    return g_hooks;
}

// ---------------------------------------------------------------------------
// Expression tree

enum Op {
    OP_CONST,
    OP_FIELD,
    OP_OR,
    OP_AND,
    OP_NOT,
    OP_EQ,
    OP_EXACT, // ==
    OP_NE,
    OP_LT,
    OP_GT,
    OP_LE,
    OP_GE,
    OP_CONTAINS, // $
    OP_LIKE,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_NEG,
    OP_FUNC,
};

enum Func {
    F_RECNO,
    F_DELETED,
    F_DATE,
    F_TIME,
    F_DAY,
    F_MONTH,
    F_YEAR,
    F_TRIM,
    F_LTRIM,
    F_ALLTRIM,
    F_UPPER,
    F_LOWER,
    F_SUBSTR,
    F_LEFT,
    F_RIGHT,
    F_CHR,
    F_ASC,
    F_LEN,
    F_AT,
    F_STR,
    F_VAL,
    F_DTOS,
    F_STOD,
    F_CTOD,
    F_IIF,
    F_ABS,
    F_INT,
};

// maxArgs can be at most 3, since a Node has three operand slots and parseCall collects no more.
struct FuncDef {
    const char* name;
    Func id;
    int minArgs, maxArgs;
    XbValueType result; // XB_LOG for IIF is replaced by its branches' type
};

// Names are in capitals because the parser raises a name before looking it up. RTRIM is a second
// name for F_TRIM. A new function needs a row here, an argument check in parseCall and a case in
// XbExprEval::func.
const FuncDef kFuncs[] = {
    {"RECNO", F_RECNO, 0, 0, XB_NUM},     {"DELETED", F_DELETED, 0, 0, XB_LOG},
    {"DATE", F_DATE, 0, 0, XB_DATE},      {"TIME", F_TIME, 0, 0, XB_STR},
    {"DAY", F_DAY, 1, 1, XB_NUM},         {"MONTH", F_MONTH, 1, 1, XB_NUM},
    {"YEAR", F_YEAR, 1, 1, XB_NUM},       {"TRIM", F_TRIM, 1, 1, XB_STR},
    {"RTRIM", F_TRIM, 1, 1, XB_STR},      {"LTRIM", F_LTRIM, 1, 1, XB_STR},
    {"ALLTRIM", F_ALLTRIM, 1, 1, XB_STR}, {"UPPER", F_UPPER, 1, 1, XB_STR},
    {"LOWER", F_LOWER, 1, 1, XB_STR},     {"SUBSTR", F_SUBSTR, 2, 3, XB_STR},
    {"LEFT", F_LEFT, 2, 2, XB_STR},       {"RIGHT", F_RIGHT, 2, 2, XB_STR},
    {"CHR", F_CHR, 1, 1, XB_STR},         {"ASC", F_ASC, 1, 1, XB_NUM},
    {"LEN", F_LEN, 1, 1, XB_NUM},         {"AT", F_AT, 2, 2, XB_NUM},
    {"STR", F_STR, 1, 3, XB_STR},         {"VAL", F_VAL, 1, 1, XB_NUM},
    {"DTOS", F_DTOS, 1, 1, XB_STR},       {"STOD", F_STOD, 1, 1, XB_DATE},
    {"CTOD", F_CTOD, 1, 1, XB_DATE},      {"IIF", F_IIF, 3, 3, XB_LOG},
    {"ABS", F_ABS, 1, 1, XB_NUM},         {"INT", F_INT, 1, 1, XB_NUM},
};

// Operands are indexes into m_nodes, which stay valid when the vector grows, as pointers would
// not. An operand is added before the node that uses it, so its index is the smaller one and the
// tree has no cycles. -1 marks an operand that is absent.
struct XbExpr::Node {
    Op op = OP_CONST;
    XbValueType type = XB_LOG;
    Func func = F_RECNO;
    int a = -1, b = -1, c = -1; // operand nodes
    int table = 0, field = 0;   // OP_FIELD
    XbValue value;              // OP_CONST
};

XbExpr::~XbExpr() = default;

// Needs a parsed expression, as m_root is used as an index without a check. XbExpr::parse hands
// out only expressions whose root is set.
XbValueType XbExpr::type() const {
    return m_nodes[m_root].type;
}

// ---------------------------------------------------------------------------
// Parser

class XbExprParser {
  public:
    // One method per level, from loosest to tightest: parseOr, parseAnd, parseNot, parseCompare,
    // parseAdd, parseMul, parseUnary, parsePrimary. Each returns a node index, or -1 once fail has
    // stored a message. Only references are kept, so the expression and its text must outlive the
    // parser.
    XbExprParser(XbExpr& e, const std::string& text) : m_e(e), m_s(text) {}

    bool run(std::string* error) {
        int root = parseOr();
        skipBlanks();
        // Text left over after a complete expression is an error: "1 2" parses the 1, stops before
        // the 2 and reports "unexpected text at 2". The position is a byte offset counted from 0.
        if (root >= 0 && m_pos != m_s.size())
            fail("unexpected text");
        if (!m_error.empty()) {
            if (error) {
                char pos[32];
                std::snprintf(pos, sizeof pos, " at %zu", m_pos);
                *error = m_error + pos;
            }
            return false;
        }
        m_e.m_root = root;
        return true;
    }

  private:
    using Node = XbExpr::Node;

    int fail(const char* msg) {
        // The first message wins, as it lies closest to the cause; callers that fail while the
        // recursion unwinds do not replace it. The -1 lets a caller write "return fail(...)".
        if (m_error.empty())
            m_error = msg;
        return -1;
    }
    void skipBlanks() {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t' ||
                                      m_s[m_pos] == '\r' || m_s[m_pos] == '\n'))
            ++m_pos;
    }
    // Only ASCII letters are raised, whatever the locale.
    static char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
    // Bytes from 0x80 up count as letters, so that names may hold characters outside ASCII.
    static bool isNameStart(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

    // Matches a dotted word such as .AND. at the current position.
    bool dotWord(const char* word) {
        // The word must be passed in capitals, since only the source text is raised. Without a
        // match m_pos moves past blanks and no further, so another word can be tried at the same
        // place.
        skipBlanks();
        size_t n = std::strlen(word);
        if (m_pos + n > m_s.size())
            return false;
        for (size_t i = 0; i < n; ++i)
            if (up(m_s[m_pos + i]) != word[i])
                return false;
        m_pos += n;
        return true;
    }
    // Matches a bare keyword (LIKE) followed by a non-name character.
    bool keyword(const char* word) {
        skipBlanks();
        size_t n = std::strlen(word);
        if (m_pos + n > m_s.size())
            return false;
        for (size_t i = 0; i < n; ++i)
            if (up(m_s[m_pos + i]) != word[i])
                return false;
        // Without this test a name such as LIKELY would be taken for LIKE followed by LY.
        if (m_pos + n < m_s.size() && isNameChar(m_s[m_pos + n]))
            return false;
        m_pos += n;
        return true;
    }
    // Matches a bare prefix: punct("<") also succeeds on "<=". Callers must therefore try the
    // longer operators first.
    bool punct(const char* p) {
        skipBlanks();
        size_t n = std::strlen(p);
        if (m_s.compare(m_pos, n, p) == 0) {
            m_pos += n;
            return true;
        }
        return false;
    }

    int add(Node n) {
        // Bounds the memory one expression can take; parser depth alone would not, as a long flat
        // chain adds nodes without nesting.
        if (m_e.m_nodes.size() > 100000)
            return fail("expression too large");
        m_e.m_nodes.push_back(std::move(n));
        return static_cast<int>(m_e.m_nodes.size() - 1);
    }
    XbValueType typeOf(int i) const { return m_e.m_nodes[i].type; }

    int binary(Op op, int a, int b, XbValueType t) {
        // A failed operand passes through as -1 without a new message, because the operand has
        // already stored one.
        if (a < 0 || b < 0)
            return -1;
        Node n;
        n.op = op;
        n.a = a;
        n.b = b;
        n.type = t;
        return add(std::move(n));
    }

    int parseOr() {
        // Limits recursion. The outermost call is level 1, so 199 nested parentheses pass and the
        // 200th fails; a function argument costs two levels, one here and one in parseCall. Error
        // returns may leave m_depth raised, since the first failure ends the whole parse.
        if (++m_depth > 200)
            return fail("expression nested too deeply");
        int l = parseAnd();
        // The loop makes the chain lean left: A .OR. B .OR. C becomes (A .OR. B) .OR. C. The tree
        // gets deeper with each term although m_depth does not grow.
        while (l >= 0 && dotWord(".OR.")) {
            int r = parseAnd();
            if (r >= 0 && (typeOf(l) != XB_LOG || typeOf(r) != XB_LOG))
                return fail(".OR. needs logical operands");
            l = binary(OP_OR, l, r, XB_LOG);
        }
        --m_depth;
        return l;
    }
    int parseAnd() {
        int l = parseNot();
        while (l >= 0 && dotWord(".AND.")) {
            int r = parseNot();
            if (r >= 0 && (typeOf(l) != XB_LOG || typeOf(r) != XB_LOG))
                return fail(".AND. needs logical operands");
            l = binary(OP_AND, l, r, XB_LOG);
        }
        return l;
    }
    int parseNot() {
        if (dotWord(".NOT.") || (punct("!") && (m_pos >= m_s.size() || m_s[m_pos] != '='))) {
            // .NOT. calls itself for its operand, so a run of them has to count as nesting too.
            // The operand includes a whole comparison: .NOT. A = B means .NOT. (A = B).
            if (++m_depth > 200)
                return fail("expression nested too deeply");
            int a = parseNot();
            --m_depth;
            if (a < 0)
                return -1;
            if (typeOf(a) != XB_LOG)
                return fail(".NOT. needs a logical operand");
            Node n;
            n.op = OP_NOT;
            n.a = a;
            n.type = XB_LOG;
            return add(std::move(n));
        }
        return parseCompare();
    }
    int parseCompare() {
        int l = parseAdd();
        if (l < 0)
            return -1;
        Op op;
        // Two-character operators come before their one-character beginnings; with "<" first, "A
        // <= 1" would leave "= 1" as the right operand. Only one comparison is taken, so "A = B =
        // C" stops before the second = and run reports it.
        if (punct("=="))
            op = OP_EXACT;
        else if (punct("<>") || punct("!=") || punct("#"))
            op = OP_NE;
        else if (punct("<="))
            op = OP_LE;
        else if (punct(">="))
            op = OP_GE;
        else if (punct("<"))
            op = OP_LT;
        else if (punct(">"))
            op = OP_GT;
        else if (punct("="))
            op = OP_EQ;
        else if (punct("$"))
            op = OP_CONTAINS;
        else if (keyword("LIKE"))
            op = OP_LIKE;
        else
            return l;
        int r = parseAdd();
        if (r < 0)
            return -1;
        XbValueType lt = typeOf(l), rt = typeOf(r);
        // Dates are held as CCYYMMDD text, whose text order is also date order, so a date may be
        // compared with a string as well as with another date.
        bool textual = (lt == XB_STR || lt == XB_DATE) && (rt == XB_STR || rt == XB_DATE);
        if (op == OP_CONTAINS || op == OP_LIKE) {
            if (lt != XB_STR || rt != XB_STR)
                return fail("text operands expected");
        } else if (lt == XB_LOG || rt == XB_LOG) {
            if (lt != rt || (op != OP_EQ && op != OP_NE && op != OP_EXACT))
                return fail("logical values only compare for equality");
        } else if (!(textual || (lt == XB_NUM && rt == XB_NUM))) {
            return fail("operands of different types");
        }
        return binary(op, l, r, XB_LOG);
    }
    int parseAdd() {
        int l = parseMul();
        for (;;) {
            if (l < 0)
                return -1;
            Op op;
            if (punct("+"))
                op = OP_ADD;
            else if (punct("-"))
                op = OP_SUB;
            else
                return l;
            int r = parseMul();
            if (r < 0)
                return -1;
            // The types decide the meaning: text joins, numbers add, a date moves by a number of
            // days, and date minus date gives a number. A number on the left of a date is refused,
            // so DATE() + 5 parses and 5 + DATE() does not.
            XbValueType lt = typeOf(l), rt = typeOf(r);
            if (lt == XB_STR && rt == XB_STR)
                l = binary(op, l, r, XB_STR);
            else if (lt == XB_NUM && rt == XB_NUM)
                l = binary(op, l, r, XB_NUM);
            else if (lt == XB_DATE && rt == XB_NUM)
                l = binary(op, l, r, XB_DATE);
            else if (lt == XB_DATE && rt == XB_DATE && op == OP_SUB)
                l = binary(op, l, r, XB_NUM);
            else
                return fail("operands of + or - do not fit");
        }
    }
    int parseMul() {
        int l = parseUnary();
        for (;;) {
            if (l < 0)
                return -1;
            Op op;
            if (punct("*"))
                op = OP_MUL;
            else if (punct("/"))
                op = OP_DIV;
            else
                return l;
            int r = parseUnary();
            if (r < 0)
                return -1;
            if (typeOf(l) != XB_NUM || typeOf(r) != XB_NUM)
                return fail("numeric operands expected");
            l = binary(op, l, r, XB_NUM);
        }
    }
    int parseUnary() {
        skipBlanks();
        // A sign right before a digit is left for parseNumber, so -5 becomes one constant. Before
        // anything else, as in -QTY or - 5, a minus makes an OP_NEG node and a plus just returns
        // its operand.
        if (m_pos < m_s.size() && (m_s[m_pos] == '-' || m_s[m_pos] == '+') &&
            !(m_pos + 1 < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_pos + 1])))) {
            bool neg = m_s[m_pos] == '-';
            ++m_pos;
            if (++m_depth > 200)
                return fail("expression nested too deeply");
            int a = parseUnary();
            --m_depth;
            if (a < 0)
                return -1;
            if (typeOf(a) != XB_NUM)
                return fail("numeric operand expected");
            if (!neg)
                return a;
            Node n;
            n.op = OP_NEG;
            n.a = a;
            n.type = XB_NUM;
            return add(std::move(n));
        }
        return parsePrimary();
    }

    int constant(XbValue v) {
        Node n;
        n.op = OP_CONST;
        n.type = v.type;
        n.value = std::move(v);
        return add(std::move(n));
    }

    int parseNumber() {
        const char* start = m_s.c_str() + m_pos;
        char* end = nullptr;
        double d = std::strtod(start, &end);
        if (end == start)
            return fail("number expected");
        // "1." followed by a dotted word is the number 1.
        size_t len = static_cast<size_t>(end - start);
        // In "5.AND.X" strtod takes "5." and the next character is A, so len drops from 2 to 1 and
        // the dot stays for dotWord. The number is then read again from the shortened text.
        if (len > 1 && start[len - 1] == '.' && m_pos + len < m_s.size() &&
            std::isalpha(static_cast<unsigned char>(m_s[m_pos + len])))
            --len;
        XbValue v;
        v.type = XB_NUM;
        v.num = std::strtod(std::string(start, len).c_str(), nullptr);
        (void)d;
        m_pos += len;
        return constant(std::move(v));
    }

    int parsePrimary() {
        skipBlanks();
        if (m_pos >= m_s.size())
            return fail("operand expected");
        char c = m_s[m_pos];
        if (c == '(') {
            ++m_pos;
            // Going back to the loosest level lets parentheses hold any expression; the brackets
            // themselves leave no node.
            int e = parseOr();
            if (e < 0)
                return -1;
            if (!punct(")"))
                return fail("')' expected");
            return e;
        }
        if (c == '"' || c == '\'') {
            // The string ends at the next quote of the same kind and there is no escape. A text
            // with an apostrophe has to stand in double quotes, and the other way round.
            size_t close = m_s.find(c, m_pos + 1);
            if (close == std::string::npos)
                return fail("unterminated string");
            XbValue v;
            v.type = XB_STR;
            v.str = m_s.substr(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
            return constant(std::move(v));
        }
        // A sign gets this far only when parseUnary has seen a digit behind it.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' ||
            (c == '.' && m_pos + 1 < m_s.size() &&
             std::isdigit(static_cast<unsigned char>(m_s[m_pos + 1]))))
            return parseNumber();
        if (c == '.') {
            XbValue v;
            v.type = XB_LOG;
            if (dotWord(".T.") || dotWord(".Y.")) {
                v.log = true;
                return constant(std::move(v));
            }
            if (dotWord(".F.") || dotWord(".N.")) {
                v.log = false;
                return constant(std::move(v));
            }
            return fail("unknown operator");
        }
        if (!isNameStart(c))
            return fail("operand expected");
        size_t s = m_pos;
        while (m_pos < m_s.size() && isNameChar(m_s[m_pos]))
            ++m_pos;
        std::string name = m_s.substr(s, m_pos - s);
        for (char& ch : name)
            ch = up(ch);
        // A name followed by "(" is taken as a call, with blanks allowed between them, even when a
        // field has the same name.
        if (punct("(")) {
            return parseCall(name);
        }
        if (punct("->")) {
            skipBlanks();
            size_t fs = m_pos;
            while (m_pos < m_s.size() && isNameChar(m_s[m_pos]))
                ++m_pos;
            if (fs == m_pos)
                return fail("field name expected after ->");
            std::string field = m_s.substr(fs, m_pos - fs);
            // Aliases are compared in capitals and the first table that matches wins.
            for (size_t t = 0; t < m_e.m_tables.size(); ++t) {
                std::string alias = m_e.m_tables[t]->alias();
                for (char& ch : alias)
                    ch = up(ch);
                if (alias == name)
                    return fieldNode(static_cast<int>(t), field);
            }
            return fail("unknown table alias");
        }
        if (m_e.m_tables.empty())
            return fail("unknown field");
        // A bare name is looked up in the first table only; fields of the others need
        // alias->field.
        return fieldNode(0, name);
    }

    int fieldNode(int table, const std::string& name) {
        XbTable* t = m_e.m_tables[table];
        // The field's position is fixed here, at parse time, and the evaluator uses it unchecked.
        // The tables must keep their field layout for as long as the expression is in use.
        int f = t->fieldIndex(name);
        if (f < 0)
            return fail("unknown field");
        Node n;
        n.op = OP_FIELD;
        n.table = table;
        n.field = f;
        switch (t->fields()[f].type) {
        case 'N':
        case 'F':
            n.type = XB_NUM;
            break;
        case 'L':
            n.type = XB_LOG;
            break;
        case 'D':
            n.type = XB_DATE;
            break;
        default:
            n.type = XB_STR;
            break;
        }
        return add(std::move(n));
    }

    // Entered with the opening parenthesis already consumed.
    int parseCall(const std::string& name) {
        const FuncDef* def = nullptr;
        for (const FuncDef& f : kFuncs)
            if (name == f.name)
                def = &f;
        if (!def)
            return fail("unknown function");
        int args[3] = {-1, -1, -1};
        int count = 0;
        skipBlanks();
        if (!punct(")")) {
            for (;;) {
                if (count == 3)
                    return fail("too many arguments");
                if (++m_depth > 200)
                    return fail("expression nested too deeply");
                int a = parseOr();
                --m_depth;
                if (a < 0)
                    return -1;
                args[count++] = a;
                if (punct(")"))
                    break;
                if (!punct(","))
                    return fail("',' or ')' expected");
            }
        }
        if (count < def->minArgs || count > def->maxArgs)
            return fail("wrong number of arguments");
        // An absent argument passes, so an optional one needs no special case: SUBSTR(X, 2) leaves
        // args[2] at -1 and need(2, XB_NUM) holds. The argument count has been checked before
        // this.
        auto need = [&](int i, XbValueType t) { return args[i] < 0 || typeOf(args[i]) == t; };
        bool ok = true;
        XbValueType result = def->result;
        switch (def->id) {
        case F_DAY:
        case F_MONTH:
        case F_YEAR:
        case F_DTOS:
            ok = need(0, XB_DATE);
            break;
        case F_TRIM:
        case F_LTRIM:
        case F_ALLTRIM:
        case F_UPPER:
        case F_LOWER:
        case F_ASC:
        case F_LEN:
        case F_VAL:
        case F_STOD:
        case F_CTOD:
            ok = need(0, XB_STR);
            break;
        case F_SUBSTR:
        case F_LEFT:
        case F_RIGHT:
            ok = need(0, XB_STR) && need(1, XB_NUM) && need(2, XB_NUM);
            break;
        case F_CHR:
        case F_ABS:
        case F_INT:
            ok = need(0, XB_NUM);
            break;
        case F_AT:
            ok = need(0, XB_STR) && need(1, XB_STR);
            break;
        case F_STR:
            ok = need(0, XB_NUM) && need(1, XB_NUM) && need(2, XB_NUM);
            break;
        case F_IIF:
            // Both branches must have one type, as the node's type is fixed before the condition
            // is known. That type replaces the one in the table, so IIF(.T., 1, 2) is numeric.
            ok = typeOf(args[0]) == XB_LOG && typeOf(args[1]) == typeOf(args[2]);
            result = typeOf(args[1]);
            break;
        default:
            break;
        }
        if (!ok)
            return fail("argument of the wrong type");
        Node n;
        n.op = OP_FUNC;
        n.func = def->id;
        n.a = args[0];
        n.b = args[1];
        n.c = args[2];
        n.type = result;
        return add(std::move(n));
    }

    XbExpr& m_e;
    const std::string& m_s;
    size_t m_pos = 0;
    int m_depth = 0;
    std::string m_error;
};

std::unique_ptr<XbExpr> XbExpr::parse(const std::string& text, const std::vector<XbTable*>& tables,
                                      std::string* error) {
    std::unique_ptr<XbExpr> e(new XbExpr());
    // The text is copied into the expression first because the parser keeps a reference to it. The
    // tables are stored as plain pointers and are not owned, so they must outlive the expression.
    e->m_source = text;
    e->m_tables = tables;
    XbExprParser p(*e, e->m_source);
    if (!p.run(error))
        return nullptr;
    return e;
}

// ---------------------------------------------------------------------------
// Evaluation

namespace {

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Days from 0001-01-01 to 9999-12-31: no step between two dates is longer.
constexpr double kMaxDays = 3652059.0;

// Days since 0001-01-01 for a CCYYMMDD text; -1 when it is not a date.
long dateToDays(const std::string& s) {
    // Longer texts are accepted and only their first eight characters are read.
    if (s.size() < 8)
        return -1;
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    size_t p = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < len[k]; ++i, ++p) {
            if (s[p] < '0' || s[p] > '9')
                return -1;
            v[k] = v[k] * 10 + (s[p] - '0');
        }
    }
    int y = v[0], m = v[1], d = v[2];
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > mdays[m - 1] + (m == 2 && isLeap(y) ? 1 : 0))
        return -1;
    long days = 0;
    long yy = y - 1;
    // Whole years before this one, with their leap days. For 20000301, yy is 1999 and gives 729635
    // + 499 - 19 + 4 = 730119; January and the leap February add 60, so the result is 730179.
    days = yy * 365 + yy / 4 - yy / 100 + yy / 400;
    for (int i = 1; i < m; ++i)
        days += mdays[i - 1] + (i == 2 && isLeap(y) ? 1 : 0);
    return days + d - 1;
}

std::string daysToDate(long days) {
    if (days < 0)
        return std::string(8, ' ');
    // Walk years by 400, 100, 4 and 1-year cycles.
    long n400 = days / 146097;
    days %= 146097;
    long n100 = days / 36524;
    // The last day of a 400-year cycle divides to 4, although only centuries 0 to 3 exist. Day
    // 146096 gives 4 here and again 4 for n1; with both held at 3 it comes out as 31 December 400,
    // not as a day in year 401.
    if (n100 == 4)
        n100 = 3;
    days -= n100 * 36524;
    long n4 = days / 1461;
    days %= 1461;
    long n1 = days / 365;
    if (n1 == 4)
        n1 = 3;
    days -= n1 * 365;
    long y = n400 * 400 + n100 * 100 + n4 * 4 + n1 + 1;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    for (; m < 12; ++m) {
        int md = mdays[m] + (m == 1 && isLeap(static_cast<int>(y)) ? 1 : 0);
        if (days < md)
            break;
        days -= md;
    }
    // A fifth year digit would break the CCYYMMDD form, so such dates become blank, as negative
    // day counts do.
    if (y > 9999)
        return std::string(8, ' ');
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld%02d%02ld", y, m + 1, days + 1);
    return buf;
}

// Looks only at the left type, relying on parseCompare to have refused pairs that do not fit.
// Dates take the text path and go through the compare2 hook.
int compareValues(const XbValue& l, const XbValue& r) {
    if (l.type == XB_NUM)
        return l.num < r.num ? -1 : (l.num > r.num ? 1 : 0);
    if (l.type == XB_LOG)
        return static_cast<int>(l.log) - static_cast<int>(r.log);
    const XbTextHooks& h = xbTextHooks();
    return h.compare2(l.str.data(), l.str.size(), r.str.data(), r.str.size());
}

} // namespace

// Walks the tree recursively and keeps no result between calls. In an XbValue only the member that
// belongs to its type counts; the set functions leave the others as they were, so they may hold
// remains of an earlier value.
class XbExprEval {
  public:
    explicit XbExprEval(const XbExpr& e) : m_e(e) {}

    void eval(int i, XbValue& out) const {
        const XbExpr::Node& n = m_e.m_nodes[i];
        switch (n.op) {
        case OP_CONST:
            out = n.value;
            return;
        case OP_FIELD:
            field(n, out);
            return;
        case OP_OR: {
            // The left value is already the answer when it is true, and the right side is then not
            // evaluated. OP_AND does the same with false.
            eval(n.a, out);
            if (out.log)
                return;
            eval(n.b, out);
            return;
        }
        case OP_AND: {
            eval(n.a, out);
            if (!out.log)
                return;
            eval(n.b, out);
            return;
        }
        case OP_NOT:
            eval(n.a, out);
            out.log = !out.log;
            return;
        case OP_EQ:
        case OP_EXACT:
        case OP_NE:
        case OP_LT:
        case OP_GT:
        case OP_LE:
        case OP_GE: {
            XbValue l, r;
            eval(n.a, l);
            eval(n.b, r);
            int c = compareValues(l, r);
            bool res = false;
            switch (n.op) {
            case OP_EQ:
            // = and == give the same result here; both go by compareValues, so with the built-in
            // hooks trailing blanks make no difference to either.
            case OP_EXACT:
                res = c == 0;
                break;
            case OP_NE:
                res = c != 0;
                break;
            case OP_LT:
                res = c < 0;
                break;
            case OP_GT:
                res = c > 0;
                break;
            case OP_LE:
                res = c <= 0;
                break;
            default:
                res = c >= 0;
                break;
            }
            setLog(out, res);
            return;
        }
        case OP_CONTAINS: {
            XbValue l, r;
            eval(n.a, l);
            eval(n.b, r);
            // Looks for the left text inside the right one: "B" $ "ABC" is true. This is a plain
            // byte search outside the hooks, so case and trailing blanks count, and an empty left
            // text is always found.
            setLog(out, r.str.find(l.str) != std::string::npos);
            return;
        }
        case OP_LIKE: {
            XbValue l, r;
            eval(n.a, l);
            eval(n.b, r);
            setLog(out,
                   xbTextHooks().like(l.str.data(), l.str.size(), r.str.data(), r.str.size()) != 0);
            return;
        }
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
        case OP_DIV: {
            XbValue l, r;
            eval(n.a, l);
            eval(n.b, r);
            arith(n, l, r, out);
            return;
        }
        case OP_NEG:
            eval(n.a, out);
            out.num = -out.num;
            return;
        case OP_FUNC:
            func(n, out);
            return;
        }
    }

  private:
    static void setLog(XbValue& out, bool v) {
        out.type = XB_LOG;
        out.log = v;
    }
    static void setNum(XbValue& out, double v) {
        out.type = XB_NUM;
        out.num = v;
    }
    static void setStr(XbValue& out, std::string v, XbValueType t = XB_STR) {
        out.type = t;
        out.str = std::move(v);
    }

    void field(const XbExpr::Node& n, XbValue& out) const {
        // Reads whatever record the table stands on at this moment, so the same expression can
        // give another value after a move.
        const XbTable* t = m_e.m_tables[n.table];
        const XbField& f = t->fields()[n.field];
        switch (n.type) {
        case XB_NUM:
            setNum(out, t->fieldNumber(n.field));
            return;
        case XB_LOG: {
            // A field of no bytes (a hostile header may declare one) is blank.
            const char c = f.length > 0 ? *t->fieldData(n.field) : ' ';
            setLog(out, c == 'T' || c == 't' || c == 'Y' || c == 'y');
            return;
        }
        default:
            out.type = n.type;
            // Takes the full declared width, padding included, so LEN of a text field gives its
            // width until the field is trimmed.
            out.str.assign(t->fieldData(n.field), f.length);
            return;
        }
    }

    void arith(const XbExpr::Node& n, const XbValue& l, const XbValue& r, XbValue& out) const {
        if (n.type == XB_STR) {
            if (n.op == OP_ADD) {
                setStr(out, l.str + r.str);
            } else {
                // a - b: a's trailing blanks move to the end of the result.
                size_t k = trimmedLength(l.str.data(), l.str.size());
                setStr(out, l.str.substr(0, k) + r.str + std::string(l.str.size() - k, ' '));
            }
            return;
        }
        if (n.type == XB_DATE) {
            // Days beyond any CCYYMMDD date (or no number at all) give the
            // blank date, as a date outside 0001..9999 does.
            const long d = dateToDays(l.str);
            const double step = n.op == OP_ADD ? r.num : -r.num;
            // The range is tested on the double because converting a value that does not fit a
            // long is undefined. A NaN fails both comparisons and so counts as not fitting. A
            // fraction is cut off afterwards: adding 1.9 moves the date by one day.
            const bool fits = step >= -kMaxDays && step <= kMaxDays;
            setStr(out,
                   d < 0 || !fits ? std::string(8, ' ') : daysToDate(d + static_cast<long>(step)),
                   XB_DATE);
            return;
        }
        // The result type here is numeric, so only the operand type tells this case from plain
        // subtraction. A blank or impossible date on either side makes the difference 0.
        if (l.type == XB_DATE) { // date - date
            long a = dateToDays(l.str), b = dateToDays(r.str);
            setNum(out, (a < 0 || b < 0) ? 0.0 : static_cast<double>(a - b));
            return;
        }
        double v = 0;
        switch (n.op) {
        case OP_ADD:
            v = l.num + r.num;
            break;
        case OP_SUB:
            v = l.num - r.num;
            break;
        case OP_MUL:
            v = l.num * r.num;
            break;
        default:
            // Division by zero yields 0, so no infinity arises from it.
            v = r.num == 0.0 ? 0.0 : l.num / r.num;
            break;
        }
        setNum(out, v);
    }

    static std::string today() {
        time_t now = time(nullptr);
        struct tm tmv;
        // The date is taken in UTC, as is the time in F_TIME, so near midnight it can differ from
        // the local date.
        gmtime_r(&now, &tmv);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", tmv.tm_year + 1900, tmv.tm_mon + 1,
                      tmv.tm_mday);
        return buf;
    }

    void func(const XbExpr::Node& n, XbValue& out) const {
        // Operands are evaluated inside the cases, since how many exist depends on the function.
        // Only optional ones are tested for -1; parseCall has made sure of the rest.
        XbValue a, b, c;
        switch (n.func) {
        case F_RECNO:
            // RECNO and DELETED refer to the first table; with no tables they give 0 and false.
            setNum(out, m_e.m_tables.empty() ? 0.0 : static_cast<double>(m_e.m_tables[0]->recno()));
            return;
        case F_DELETED:
            setLog(out, !m_e.m_tables.empty() && m_e.m_tables[0]->deleted());
            return;
        case F_DATE:
            setStr(out, today(), XB_DATE);
            return;
        case F_TIME: {
            time_t now = time(nullptr);
            struct tm tmv;
            gmtime_r(&now, &tmv);
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
            setStr(out, buf);
            return;
        }
        case F_DAY:
        case F_MONTH:
        case F_YEAR: {
            eval(n.a, a);
            if (dateToDays(a.str) < 0) {
                setNum(out, 0);
                return;
            }
            // Offsets into CCYYMMDD: in 20240315 the year starts at 0, the month "03" at 4 and the
            // day "15" at 6.
            int from = n.func == F_YEAR ? 0 : (n.func == F_MONTH ? 4 : 6);
            int len = n.func == F_YEAR ? 4 : 2;
            setNum(out, std::atoi(a.str.substr(from, len).c_str()));
            return;
        }
        case F_TRIM:
            eval(n.a, a);
            a.str.resize(trimmedLength(a.str.data(), a.str.size()));
            setStr(out, std::move(a.str));
            return;
        case F_LTRIM:
        case F_ALLTRIM: {
            eval(n.a, a);
            size_t s = a.str.find_first_not_of(' ');
            std::string r = s == std::string::npos ? std::string() : a.str.substr(s);
            if (n.func == F_ALLTRIM)
                r.resize(trimmedLength(r.data(), r.size()));
            setStr(out, std::move(r));
            return;
        }
        case F_UPPER: {
            eval(n.a, a);
            std::string r = a.str;
            // The upper hook gets no length and needs a terminated buffer, hence the added NUL.
            // The length is measured again afterwards, so a text with a NUL inside ends there.
            r.push_back('\0');
            xbTextHooks().upper(&r[0]);
            r.resize(std::strlen(r.c_str()));
            setStr(out, std::move(r));
            return;
        }
        case F_LOWER: {
            eval(n.a, a);
            for (char& ch : a.str)
                if (ch >= 'A' && ch <= 'Z')
                    ch = static_cast<char>(ch - 'A' + 'a');
            setStr(out, std::move(a.str));
            return;
        }
        case F_SUBSTR:
        case F_LEFT:
        case F_RIGHT: {
            eval(n.a, a);
            eval(n.b, b);
            double start = 1, count = static_cast<double>(a.str.size());
            if (n.func == F_SUBSTR) {
                start = b.num;
                if (n.c >= 0) {
                    eval(n.c, c);
                    count = c.num;
                } else {
                    count = static_cast<double>(a.str.size());
                }
            } else if (n.func == F_LEFT) {
                count = b.num;
            } else {
                count = b.num;
                // RIGHT("ABCDE", 2) starts at 5 - 2 + 1 = 4 and gives "DE". A count beyond the
                // length makes start fall below 1, and the next test sets it to 1, which gives the
                // whole text.
                start = static_cast<double>(a.str.size()) - count + 1;
            }
            // Written as a negation so that a NaN is caught as well; both values must be in range
            // before the conversions to size_t below.
            if (!(start >= 1))
                start = 1;
            if (!(count >= 0))
                count = 0;
            // A start past the text (however far) gives the empty text.
            std::string r;
            if (start <= static_cast<double>(a.str.size())) {
                const size_t s = static_cast<size_t>(start) - 1;
                size_t k = count > static_cast<double>(a.str.size()) ? a.str.size()
                                                                     : static_cast<size_t>(count);
                r = a.str.substr(s, k);
            }
            setStr(out, std::move(r));
            return;
        }
        case F_CHR: {
            eval(n.a, a);
            double v = a.num;
            // A code outside 0 to 255 gives a NUL character, so the result is one character long
            // in any case.
            char ch = (v >= 0 && v <= 255) ? static_cast<char>(static_cast<int>(v)) : '\0';
            setStr(out, std::string(1, ch));
            return;
        }
        case F_ASC:
            eval(n.a, a);
            setNum(out, a.str.empty() ? 0 : static_cast<unsigned char>(a.str[0]));
            return;
        case F_LEN:
            eval(n.a, a);
            setNum(out, static_cast<double>(a.str.size()));
            return;
        case F_AT: {
            eval(n.a, a);
            eval(n.b, b);
            // The first argument is what is looked for: AT("C", "ABC") is 3. Positions count from
            // 1, which leaves 0 for not found.
            size_t p = b.str.find(a.str);
            setNum(out, p == std::string::npos ? 0 : static_cast<double>(p + 1));
            return;
        }
        case F_STR: {
            eval(n.a, a);
            int width = 10, dec = 0;
            if (n.b >= 0) {
                eval(n.b, b);
                // A width outside 1 to 64 falls back to 10, and decimals outside 0 to 30 to none.
                // Keeping the width below the buffer size means that a text cut by snprintf is
                // still wider than the field.
                width = (b.num >= 1 && b.num <= 64) ? static_cast<int>(b.num) : 10;
            }
            if (n.c >= 0) {
                eval(n.c, c);
                dec = (c.num >= 0 && c.num <= 30) ? static_cast<int>(c.num) : 0;
            }
            char buf[128];
            int len = std::snprintf(buf, sizeof buf, "%*.*f", width, dec, a.num);
            // snprintf reports the full length even when it had to cut the
            // text; anything wider than the field becomes stars anyway.
            if (len >= static_cast<int>(sizeof buf))
                len = static_cast<int>(sizeof buf) - 1;
            std::string r(buf, static_cast<size_t>(len > 0 ? len : 0));
            // STR(3.14159, 6, 2) fits and gives "  3.14", while STR(12345, 3) needs five places
            // and gives "***" instead of a shortened number that would mislead.
            if (static_cast<int>(r.size()) > width)
                r.assign(static_cast<size_t>(width), '*');
            setStr(out, std::move(r));
            return;
        }
        case F_VAL:
            eval(n.a, a);
            // Reads the number at the start and ignores what follows: "12abc" gives 12, and a text
            // without a leading number gives 0.
            setNum(out, std::strtod(a.str.c_str(), nullptr));
            return;
        case F_DTOS:
            eval(n.a, a);
            setStr(out, a.str);
            return;
        case F_STOD:
            eval(n.a, a);
            setStr(out, dateToDays(a.str) < 0 ? std::string(8, ' ') : a.str.substr(0, 8), XB_DATE);
            return;
        case F_CTOD: {
            // MM/DD/YY or MM/DD/CCYY
            eval(n.a, a);
            int m = 0, d = 0, y = 0;
            std::string r(8, ' ');
            if (std::sscanf(a.str.c_str(), "%d/%d/%d", &m, &d, &y) == 3) {
                // Years below 100 belong to the 1900s: 03/15/99 becomes 19990315 and 03/15/05
                // becomes 19050315.
                if (y < 100)
                    y += 1900;
                char buf[64];
                std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
                if (dateToDays(buf) >= 0)
                    r = buf;
            }
            setStr(out, r, XB_DATE);
            return;
        }
        case F_IIF:
            eval(n.a, a);
            // Only the chosen branch is evaluated.
            eval(a.log ? n.b : n.c, out);
            return;
        case F_ABS:
            eval(n.a, a);
            setNum(out, std::fabs(a.num));
            return;
        case F_INT:
            eval(n.a, a);
            // Cuts towards zero, so -2.7 gives -2 and not -3.
            setNum(out, std::trunc(a.num));
            return;
        }
    }

    const XbExpr& m_e;
};

void XbExpr::evaluate(XbValue& out) const {
    XbExprEval(*this).eval(m_root, out);
}

namespace {

// Record lists are ascending and hold each record once.
void intersectRecords(std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    // out never passes i, so a can be overwritten while it is read. j only moves forward, which is
    // why both lists must be ascending: {1,3,5} and {3,4,5} leave {3,5}.
    size_t out = 0, j = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        while (j < b.size() && b[j] < a[i])
            ++j;
        if (j < b.size() && b[j] == a[i])
            a[out++] = a[i];
    }
    a.resize(out);
}

void uniteRecords(std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<uint32_t> out;
    out.reserve(a.size() + b.size());
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j >= b.size() || (i < a.size() && a[i] < b[j]))
            out.push_back(a[i++]);
        else if (i >= a.size() || b[j] < a[i])
            out.push_back(b[j++]);
        else {
            // A record found in both lists is added once and both positions advance, which keeps
            // the result free of duplicates: {1,3} and {3,4} give {1,3,4}.
            out.push_back(a[i++]);
            ++j;
        }
    }
    a.swap(out);
}

// Past this depth an expression is not looked into (its records all pass).
constexpr int kMaxCandidateDepth = 256;

} // namespace

bool XbExpr::isConstant(int i, int depth) const {
    // An absent operand changes nothing, so the final test can check all three slots of a node
    // alike.
    if (i < 0)
        return true;
    if (depth > kMaxCandidateDepth)
        return false;
    const Node& n = m_nodes[i];
    switch (n.op) {
    case OP_CONST:
        return true;
    case OP_FIELD:
        return false;
    case OP_FUNC:
        // The record number, the deletion mark and the clock change while a
        // table is walked.
        if (n.func == F_RECNO || n.func == F_DELETED || n.func == F_DATE || n.func == F_TIME)
            return false;
        break;
    default:
        break;
    }
    return isConstant(n.a, depth + 1) && isConstant(n.b, depth + 1) && isConstant(n.c, depth + 1);
}

// True means that records holds every record this node can be true for, possibly with others;
// false means that nothing is known and the content of records is not to be used. The lists from
// lookup must be ascending and without duplicates, as the merging relies on it.
bool XbExpr::candidatesOf(int i, int depth, XbKeyLookup& lookup,
                          std::vector<uint32_t>& records) const {
    // The parser's limit of 200 does not bound this depth, since flat chains lean left: 300 terms
    // joined by .OR. are 299 nodes deep.
    if (depth > kMaxCandidateDepth)
        return false;
    const Node& n = m_nodes[i];
    switch (n.op) {
    case OP_AND: {
        std::vector<uint32_t> other;
        const bool left = candidatesOf(n.a, depth + 1, lookup, records);
        const bool right = candidatesOf(n.b, depth + 1, lookup, other);
        // One usable side is enough, since a record must satisfy both; its list may then hold
        // records that fail the other side. When only the right side is known, the swap also
        // throws away anything the failed left side left behind.
        if (left && right)
            intersectRecords(records, other);
        else if (right)
            records.swap(other);
        return left || right;
    }
    case OP_OR: {
        std::vector<uint32_t> other;
        // Both sides are needed here: a record missing from one list could still satisfy a side
        // about which nothing is known.
        if (!candidatesOf(n.a, depth + 1, lookup, records) ||
            !candidatesOf(n.b, depth + 1, lookup, other))
            return false;
        uniteRecords(records, other);
        return true;
    }
    case OP_EQ:
    case OP_EXACT:
    case OP_LT:
    case OP_GT:
    case OP_LE:
    case OP_GE: {
        const Node& l = m_nodes[n.a];
        const Node& r = m_nodes[n.b];
        // Only fields of the first table qualify, because the list holds record numbers of that
        // table. The other operand must be constant, as it is evaluated once for the whole table.
        const bool fieldLeft = l.op == OP_FIELD && l.table == 0 && isConstant(n.b, depth + 1);
        const bool fieldRight =
            !fieldLeft && r.op == OP_FIELD && r.table == 0 && isConstant(n.a, depth + 1);
        if (!fieldLeft && !fieldRight)
            return false;
        // With the field on the right the comparison turns round.
        XbKeyOp op = XB_KEY_EQ;
        switch (n.op) {
        case OP_LT:
            // 5 < QTY asks for the records with QTY > 5, so the operator is mirrored, not negated.
            op = fieldLeft ? XB_KEY_LT : XB_KEY_GT;
            break;
        case OP_GT:
            op = fieldLeft ? XB_KEY_GT : XB_KEY_LT;
            break;
        case OP_LE:
            op = fieldLeft ? XB_KEY_LE : XB_KEY_GE;
            break;
        case OP_GE:
            op = fieldLeft ? XB_KEY_GE : XB_KEY_LE;
            break;
        default:
            break;
        }
        XbValue value;
        XbExprEval(*this).eval(fieldLeft ? n.b : n.a, value);
        records.clear();
        if (!lookup.lookup(fieldLeft ? l.field : r.field, op, value, records)) {
            records.clear();
            return false;
        }
        return true;
    }
    // .NOT., <>, $, LIKE and bare logical fields or functions end here and narrow nothing down.
    default:
        return false;
    }
}

// False leaves the list empty and means that all records have to be tested; true with an empty
// list means that none can match. Listed records still need isTrue, because the list may be too
// wide.
bool XbExpr::candidates(XbKeyLookup& lookup, std::vector<uint32_t>& records) const {
    records.clear();
    if (m_root < 0 || type() != XB_LOG)
        return false;
    if (!candidatesOf(m_root, 0, lookup, records)) {
        records.clear();
        return false;
    }
    return true;
}

bool XbExpr::isTrue() const {
    // An expression of another type counts as false instead of having its log member read, which
    // evaluation would not have set.
    if (type() != XB_LOG)
        return false;
    XbValue v;
    evaluate(v);
    return v.log;
}

} // namespace xb
