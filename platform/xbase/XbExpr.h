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

    struct Node;

  private:
    XbExpr() = default;
    std::string m_source;
    std::vector<XbTable*> m_tables;
    std::vector<Node> m_nodes;
    int m_root = -1;
    friend class XbExprParser;
    friend class XbExprEval;
};

} // namespace xb
