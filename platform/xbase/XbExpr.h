#pragma once

// xBase expressions: parsed once against a set of open tables and evaluated
// against their current records.
//
// Grammar: .OR. / .AND. / .NOT. (also !), comparisons = == <> # != < > <= >=,
// $ (contained in), LIKE, + - * /, unary minus, parentheses, numbers, strings
// in double or single quotes, .T. / .F., field names (bare names belong to the
// first table), ALIAS->FIELD, and function calls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xb {

class XbTable;

// Text functions the expressions use. A host can plug in its own (code-page
// aware) versions; null entries fall back to the built-in byte functions.
struct XbTextHooks {
    // Compares two texts of the same length.
    int (*compare)(const char* a, const char* b, size_t length);
    // Compares two texts of their own lengths.
    int (*compare2)(const char* a, size_t alength, const char* b, size_t blength);
    // Nonzero when `text` matches the LIKE `pattern`.
    int (*like)(const char* text, size_t tlength, const char* pattern, size_t plength);
    // Upper-cases a zero-terminated text in place (it may only get shorter).
    void (*upper)(char* text);
    // Writes the sort key of a text: two keys compared byte by byte (unsigned,
    // the shorter first when one begins the other) order their texts as
    // compare2 does, and are equal exactly when compare2 gives 0. Indexes keep
    // text keys in this form. Hooks that replace compare2 without a sort key
    // leave texts without keys: an index then answers no text comparison.
    void (*sortKey)(const char* text, size_t length, std::string& key);
};

// Installs hooks for the whole process (null: the built-in ones). The
// caller serialises this with every evaluation.
void xbSetTextHooks(const XbTextHooks* hooks);
const XbTextHooks& xbTextHooks();

// The built-in LIKE: '%' and '*' match any run, '?' any one character, '#'
// one decimal digit; every other character matches itself. Linear in the
// text for each wildcard (no exponential backtracking).
template <class T> bool xbLikeMatch(const T* text, size_t tn, const T* pat, size_t pn) {
    size_t t = 0, p = 0;
    size_t starP = static_cast<size_t>(-1), starT = 0;
    while (t < tn) {
        if (p < pn && (pat[p] == T('%') || pat[p] == T('*'))) {
            starP = p++;
            starT = t;
            continue;
        }
        if (p < pn) {
            const T c = pat[p];
            bool ok;
            if (c == T('?'))
                ok = true;
            else if (c == T('#'))
                ok = text[t] >= T('0') && text[t] <= T('9');
            else
                ok = c == text[t];
            if (ok) {
                ++p;
                ++t;
                continue;
            }
        }
        if (starP == static_cast<size_t>(-1))
            return false;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pn && (pat[p] == T('%') || pat[p] == T('*')))
        ++p;
    return p == pn;
}

enum XbValueType { XB_STR = 0, XB_NUM = 1, XB_LOG = 2, XB_DATE = 3 };

struct XbValue {
    XbValueType type = XB_LOG;
    std::string str; // XB_STR and XB_DATE (CCYYMMDD)
    double num = 0.0;
    bool log = false;
};

// A comparison of a field with a value, as an index answers it.
enum XbKeyOp { XB_KEY_EQ = 0, XB_KEY_LT, XB_KEY_LE, XB_KEY_GT, XB_KEY_GE };

// Something that finds records by the value of one field (an index).
class XbKeyLookup {
  public:
    virtual ~XbKeyLookup() = default;
    // Record numbers, ascending and each once, of the table's records whose
    // field `field` compares with `value` as `op` says (the expression's own
    // comparison), possibly with a few more. False when it cannot tell.
    virtual bool lookup(int field, XbKeyOp op, const XbValue& value,
                        std::vector<uint32_t>& records) = 0;
};

class XbExpr {
  public:
    ~XbExpr();

    // Parses `text` against `tables` (the first is the default table of bare
    // field names). Null on a syntax or type error, with `error` set.
    static std::unique_ptr<XbExpr> parse(const std::string& text,
                                         const std::vector<XbTable*>& tables,
                                         std::string* error = nullptr);

    XbValueType type() const;
    void evaluate(XbValue& out) const;
    // True when the expression is logical and true for the current records.
    bool isTrue() const;
    const std::string& source() const { return m_source; }

    // The records of the first table that may make the expression true,
    // from the comparisons of its fields with constants that `lookup`
    // answers, joined by .AND. and .OR.: ascending record numbers, a superset
    // of the records for which the expression is true. False when the
    // expression gives no such restriction (every record may pass).
    bool candidates(XbKeyLookup& lookup, std::vector<uint32_t>& records) const;

    struct Node;

  private:
    XbExpr() = default;
    std::string m_source;
    std::vector<XbTable*> m_tables;
    std::vector<Node> m_nodes;
    int m_root = -1;
    bool candidatesOf(int node, int depth, XbKeyLookup& lookup,
                      std::vector<uint32_t>& records) const;
    bool isConstant(int node, int depth) const;
    friend class XbExprParser;
    friend class XbExprEval;
};

} // namespace xb
