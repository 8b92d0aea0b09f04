// The XPath expression reader both database layers share (dbxpath_expr.h).
#include "dbxpath_expr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "dbxpath_tag.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace zelxpath {

namespace {

enum {
    kClosed = -4, // a predicate chain ended with its "]"
    kPathUnits = 511,
    kDepth = 100, // nested groups
};

// Token kinds (bit values).
enum : uint32_t {
    tAnd = 1,
    tOr = 2,
    tEq = 4,
    tNe = 8,
    tLe = 16,
    tLt = 32,
    tGe = 64,
    tGt = 128,
    tLiteral = 2048,
    tOpenBracket = 4096,
    tCloseBracket = 8192,
    tOpen = 16384,
    tClose = 32768,
    tName = 65536,
    tComma = 131072,
    tBlank = 262144,
    tEnd = 524288,
    tAt = 1048576,
    tLocAlias = 2097152,
    tComparison = tEq | tNe | tLe | tLt | tGe | tGt,
    tWord = tLiteral | tName,
};

// A letter or digit of a word, with the width of the character.
bool isAlnumAt(const std::u16string& s, size_t i, size_t* width) {
    return zel_xpath_word_char(s, i, width);
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool oneOf(char16_t c, const char16_t* set) {
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

bool sameWord(const std::u16string& a, const char16_t* b) {
    return ZES_wstrcasecmp(a.c_str(), b) == 0;
}

void copyText(WCHAR* out, size_t units, const std::u16string& s) {
    const size_t n = std::min(s.size(), units - 1);
    std::memcpy(out, s.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

struct Token {
    uint32_t kind = 0;
    std::u16string text;
};

class Parser {
  public:
    Parser(const std::u16string& text, const TagTypeOf& tagType) : s_(text), tagType_(tagType) {}

    // 0, or the code with the error record filled.
    int parse(std::unique_ptr<ExprNode>* root) {
        if (s_.empty())
            return 0;
        auto node = std::make_unique<ExprNode>();
        int rc = readExpr(u"", false, node.get(), 0);
        if (rc == 0) {
            skipBlanks();
            if (i_ < s_.size())
                rc = fail(kSyntax, kBadToken);
        }
        if (rc != 0) {
            if (code_ == 0)
                fail(rc, rc);
            if (xerr_.err_msg1[0] == 0) {
                const std::u16string upTo = s_.substr(0, std::min(failedAt_ + 1, s_.size()));
                const std::u16string tail =
                    upTo.size() > 255 ? upTo.substr(upTo.size() - 255) : upTo;
                copyText(xerr_.err_msg1, sizeof xerr_.err_msg1 / sizeof(WCHAR), tail);
            }
            return code_ != 0 ? code_ : rc;
        }
        *root = std::move(node);
        return 0;
    }
    const ZE_ERRORW& error() const { return xerr_; }
    bool fullTextOnly() const { return fullTextOnly_; }

  private:
    int fail(int code, int detail) {
        if (reporting_) {
            reporting_ = false;
            code_ = code;
            failedAt_ = i_;
            fill_error(&xerr_, code, detail, u"", detail_text(detail));
            if (std::getenv("ZELVERBOSE") != nullptr) {
                std::string t;
                for (char16_t c : std::u16string(xerr_.err_msg2))
                    t.push_back(c < 0x80 ? static_cast<char>(c) : '?');
                std::fprintf(stderr, "ZEL XPATH Error: %d\n%s\n", code, t.c_str());
            }
        }
        return code;
    }

    // Reads one token at i (without moving); the characters it takes.
    int readNextToken(size_t i, Token* t, size_t* used) {
        t->text.clear();
        if (i >= s_.size()) {
            t->kind = tEnd;
            *used = 0;
            return 0;
        }
        const char16_t c = s_[i];
        if (isBlank(c)) {
            t->kind = tBlank;
            *used = 1;
            return 0;
        }
        const char16_t next = i + 1 < s_.size() ? s_[i + 1] : 0;
        struct Punct {
            const char16_t* text;
            uint32_t kind;
        };
        static const Punct punct[] = {{u"!=", tNe},  {u"<=", tLe},         {u">=", tGe},
                                      {u"=", tEq},   {u"<", tLt},          {u">", tGt},
                                      {u"|", tOr},   {u"[", tOpenBracket}, {u"]", tCloseBracket},
                                      {u"(", tOpen}, {u")", tClose},       {u",", tComma},
                                      {u"@", tAt}};
        for (const Punct& p : punct) {
            const size_t n = ZES_wstrlen(p.text);
            if (s_.compare(i, n, p.text) == 0) {
                t->kind = p.kind;
                t->text = p.text;
                *used = n;
                return 0;
            }
        }
        size_t width = 1;
        const bool alnum = isAlnumAt(s_, i, &width);
        const bool starts = alnum || oneOf(c, u"/_.-*#$\"'") || (c == u'!' && next != u'=');
        if (!starts) {
            i_ = i;
            return fail(kSyntax, kBadToken);
        }
        size_t j = i;
        if (c == u'"' || c == u'\'') {
            const size_t end = s_.find(c, i + 1);
            if (end == std::u16string::npos) {
                i_ = i;
                return fail(kSyntax, kBadToken);
            }
            j = end + 1;
            t->text = s_.substr(i, j - i);
            t->kind = tLiteral;
            *used = j - i;
            return 0;
        }
        while (j < s_.size()) {
            size_t w = 1;
            if (isAlnumAt(s_, j, &w) || oneOf(s_[j], u"/\"_.-*@!#$")) {
                // "!=" after a word is the operator, not part of it.
                if (s_[j] == u'!' && j + 1 < s_.size() && s_[j + 1] == u'=' && j > i)
                    break;
                j += w;
            } else {
                break;
            }
        }
        t->text = s_.substr(i, j - i);
        *used = j - i;
        if (sameWord(t->text, u"AND")) {
            t->kind = tAnd;
            return 0;
        }
        if (sameWord(t->text, u"OR")) {
            t->kind = tOr;
            return 0;
        }
        if (sameWord(t->text, u"location_alias")) {
            size_t k = j;
            while (k < s_.size() && isBlank(s_[k]))
                ++k;
            if (k < s_.size() && (s_[k] == u'(' || s_[k] == u'[')) {
                t->kind = tLocAlias;
                return 0;
            }
        }
        const char16_t after = j < s_.size() ? s_[j] : 0;
        t->kind =
            (after == 0 || after == u' ' || after == u'\t' || after == u'[') ? tName : tLiteral;
        return 0;
    }

    // The next token, consumed.
    int next(Token* t) {
        size_t used = 0;
        const int rc = readNextToken(i_, t, &used);
        if (rc != 0)
            return rc;
        i_ += used;
        return 0;
    }
    // The next token, left in place.
    int peek(Token* t) {
        size_t used = 0;
        return readNextToken(i_, t, &used);
    }
    void skipBlanks() {
        while (i_ < s_.size() && isBlank(s_[i_]))
            ++i_;
    }

    // The declared type of a tag of the column's index: 0 when none.
    int tagType(const std::u16string& tag) const {
        if (!tagType_ || tag.empty())
            return 0;
        return tagType_(tag);
    }

    // A number literal (a final "L" dropped) or a zero form: true with the value.
    static bool readNumber(std::u16string w, double* out) {
        if (!w.empty() && (w.back() == u'L' || w.back() == u'l'))
            w.pop_back();
        std::string narrow;
        for (char16_t ch : w)
            narrow.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
        if (narrow.empty())
            return false;
        char* end = nullptr;
        const double d = std::strtod(narrow.c_str(), &end);
        if (end != narrow.c_str()) {
            *out = d;
            return true;
        }
        if (narrow.find_first_not_of("0. \t") == std::string::npos) {
            *out = 0;
            return true;
        }
        return false;
    }
    static bool quoted(const std::u16string& w) {
        return w.size() >= 2 && (w[0] == u'\'' || w[0] == u'"') && w.back() == w[0];
    }

    // A chain of terms joined by AND and OR: 0 (ended by the end, or by ")"
    // inside a group) or the failure.
    int readExpr(const std::u16string& prefix, bool inside, ExprNode* node, int depth) {
        if (depth > kDepth)
            return fail(kSyntax, kBadToken);
        for (std::u16string pre = prefix;; pre.clear()) {
            int connector = 0;
            const int rc = readTerm(pre, inside, node, depth, &connector);
            if (rc != 0 || connector == 0)
                return rc;
            node->connector = connector;
            node->next = std::make_unique<ExprNode>();
            node = node->next.get();
        }
    }

    // One term and what follows it: *connector the connector to the next
    // term, or 0 at the end of the chain.
    int readTerm(const std::u16string& prefix, bool inside, ExprNode* node, int depth,
                 int* connector) {
        skipBlanks();
        Token t;
        int rc = next(&t);
        if (rc != 0)
            return rc;
        if (t.kind == tName) {
            node->path = prefix + t.text;
            if (node->path != u"//*")
                fullTextOnly_ = false;
            size_t at = 0;
            const int v = node->path.size() > kPathUnits ? kBadToken
                                                         : zel_xpath_validate_path(node->path, &at);
            if (v != 0)
                return fail(v == kUnsupported ? kUnsupported : kSyntax, v);
            if (i_ < s_.size() && s_[i_] == u'[') {
                ++i_;
                node->preds = std::make_unique<Pred>();
                rc = readPredicate(node->path, false, node->preds.get(), depth + 1);
                if (rc != kClosed)
                    return rc < 0 ? rc : fail(kSyntax, kBadPredicate);
            }
        } else if (t.kind == tOpen) {
            node->group = true;
            node->sub = std::make_unique<ExprNode>();
            closedParen_ = false;
            rc = readExpr(u"", true, node->sub.get(), depth + 1);
            if (rc != 0)
                return rc;
            if (!closedParen_)
                return fail(kSyntax, kBadToken);
            closedParen_ = false;
        } else if (t.kind == tLocAlias) {
            node->locAlias = true;
            fullTextOnly_ = false;
            node->preds = std::make_unique<Pred>();
            rc = readLocAlias(node->preds.get());
            if (rc != 0)
                return rc;
        } else {
            return fail(kSyntax, kBadToken);
        }
        // After the term: blanks, a connector, ")" or the end.
        for (;;) {
            rc = peek(&t);
            if (rc != 0)
                return rc;
            if (t.kind == tBlank) {
                ++i_;
                continue;
            }
            if (t.kind == tEnd)
                return 0;
            if (t.kind == tClose) {
                if (!inside)
                    return fail(kSyntax, kBadToken);
                ++i_;
                closedParen_ = true;
                return 0;
            }
            if (t.kind == tAnd || t.kind == tOr) {
                i_ += t.text.size();
                *connector = t.kind == tAnd ? opAnd : opOr;
                return 0;
            }
            return fail(kSyntax, kBadToken);
        }
    }

    // A chain of conditions: 0 (ended by the end, or by ")" inside a
    // group), kClosed (ended by "]"), or the failure.
    int readPredicate(const std::u16string& path, bool inside, Pred* node, int depth) {
        if (depth > kDepth)
            return fail(kSyntax, kBadPredicate);
        for (;;) {
            int connector = 0;
            const int rc = readCondition(path, inside, node, depth, &connector);
            if (rc != 0 || connector == 0)
                return rc;
            node->connector = connector;
            node->next = std::make_unique<Pred>();
            node = node->next.get();
        }
    }

    // One condition and what follows it: *connector the connector to the
    // next condition, or 0 when the chain ended.
    int readCondition(const std::u16string& path, bool inside, Pred* node, int depth,
                      int* connector) {
        skipBlanks();
        node->path = path;
        Token t;
        int rc = peek(&t);
        if (rc != 0)
            return rc;
        if (t.kind == tOpen) {
            ++i_;
            node->group = true;
            node->sub = std::make_unique<Pred>();
            closedParen_ = false;
            rc = readPredicate(path, true, node->sub.get(), depth + 1);
            if (rc == kClosed)
                return fail(kSyntax, kBadPredicate);
            if (rc != 0)
                return rc;
            if (!closedParen_)
                return fail(kSyntax, kBadPredicate);
            closedParen_ = false;
        } else if (t.kind & (tWord | tAt)) {
            bool contains = false;
            if ((t.kind & tWord) && sameWord(t.text, u"CONTAINS")) {
                size_t k = i_ + t.text.size();
                while (k < s_.size() && isBlank(s_[k]))
                    ++k;
                contains = k < s_.size() && (s_[k] == u'(' || s_[k] == u'[' || s_[k] == u'{');
                if (contains)
                    i_ = k;
            }
            rc = contains ? readContainElement(node) : readPredElement(node, inside);
            if (rc != 0)
                return rc;
        } else {
            return fail(kSyntax, kBadPredicate);
        }
        for (;;) {
            rc = peek(&t);
            if (rc != 0)
                return rc;
            switch (t.kind) {
            case tBlank:
                ++i_;
                continue;
            case tAnd:
            case tOr:
                // OR is not taken inside a parenthesised group of conditions.
                if (t.kind == tOr && inside)
                    return fail(kSyntax, kBadPredicate);
                i_ += t.text.size();
                skipBlanks();
                *connector = t.kind == tAnd ? opAnd : opOr;
                return 0;
            case tClose:
                if (!inside)
                    return fail(kSyntax, kBadPredicate);
                ++i_;
                closedParen_ = true;
                return 0;
            case tCloseBracket:
                ++i_;
                return kClosed;
            case tEnd:
                return 0;
            default:
                return fail(kSyntax, kBadPredicate);
            }
        }
    }

    // [@]element [op value]
    int readPredElement(Pred* node, bool inside) {
        Token t;
        int rc = next(&t);
        if (rc != 0)
            return rc;
        if (t.kind == tAt) {
            node->attribute = true;
            if ((rc = next(&t)) != 0)
                return rc;
        }
        if (!(t.kind & tWord))
            return fail(kSyntax, kBadPredicate);
        node->element = t.text;
        skipBlanks();
        if ((rc = peek(&t)) != 0)
            return rc;
        if (t.kind == tAnd || t.kind == tOr || t.kind == tCloseBracket ||
            (inside && t.kind == tClose) || t.kind == tEnd)
            return 0; // the element alone
        if (!(t.kind & tComparison))
            return fail(kSyntax, kBadOperator);
        i_ += t.text.size();
        node->op = t.kind == tEq   ? opEq
                   : t.kind == tNe ? opNe
                   : t.kind == tLe ? opLe
                   : t.kind == tLt ? opLt
                   : t.kind == tGe ? opGe
                                   : opGt;
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (!(t.kind & tWord))
            return fail(kSyntax, kBadPredicate);
        if (quoted(t.text)) {
            node->value = t.text.substr(1, t.text.size() - 2);
            node->kind = tagType(tag_of(*node)) == kindVarchar ? kindVarchar : kindText;
            if (node->kind == kindText && node->op != opEq && node->op != opNe)
                return fail(kUnsupported, kUnsupported);
            return 0;
        }
        if (!readNumber(t.text, &node->number))
            return fail(kSyntax, kBadPredicate);
        node->value = t.text;
        node->kind = kindNumber;
        return 0;
    }

    // CONTAINS( [@]element , value )
    int readContainElement(Pred* node) {
        Token t;
        int rc = next(&t);
        if (rc != 0)
            return rc;
        if (t.kind != tOpen)
            return fail(kSyntax, kBadContains);
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (t.kind == tAt) {
            node->attribute = true;
            if ((rc = next(&t)) != 0)
                return rc;
        }
        if (!(t.kind & tWord) || t.text.empty())
            return fail(kSyntax, kBadContains);
        node->element = t.text;
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (t.kind != tComma)
            return fail(kSyntax, kBadContains);
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (!(t.kind & tWord))
            return fail(kSyntax, kBadContains);
        if (quoted(t.text)) {
            node->value = t.text.substr(1, t.text.size() - 2);
        } else {
            double d = 0;
            if (!readNumber(t.text, &d))
                return fail(kSyntax, kBadContains);
            node->value = t.text;
            if (!node->value.empty() && (node->value.back() == u'L' || node->value.back() == u'l'))
                node->value.pop_back();
        }
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (t.kind != tClose)
            return fail(kSyntax, kBadContains);
        node->op = opContains;
        node->kind = tagType(tag_of(*node)) == kindVarchar ? kindVarchar : kindText;
        return 0;
    }

    // location_alias(n) [op value]
    int readLocAlias(Pred* node) {
        node->alias = true;
        skipBlanks();
        Token t;
        int rc = next(&t);
        if (rc != 0)
            return rc;
        if (t.kind != tOpen)
            return fail(kSyntax, kBadAlias);
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        double alias = 0;
        if (!(t.kind & tWord) || quoted(t.text) || !readNumber(t.text, &alias))
            return fail(kSyntax, kBadAlias);
        for (char c : std::to_string(static_cast<long>(alias)))
            node->element.push_back(static_cast<char16_t>(c));
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (t.kind != tClose)
            return fail(kSyntax, kBadAlias);
        skipBlanks();
        if ((rc = peek(&t)) != 0)
            return rc;
        if (t.kind == tAnd || t.kind == tOr || t.kind == tEnd || t.kind == tClose)
            return 0;
        if (!(t.kind & tComparison))
            return fail(kSyntax, kBadToken);
        i_ += t.text.size();
        node->op = t.kind == tEq   ? opEq
                   : t.kind == tNe ? opNe
                   : t.kind == tLe ? opLe
                   : t.kind == tLt ? opLt
                   : t.kind == tGe ? opGe
                                   : opGt;
        skipBlanks();
        if ((rc = next(&t)) != 0)
            return rc;
        if (!(t.kind & tWord))
            return fail(kSyntax, kBadAlias);
        if (t.text.size() >= 2 && t.text[0] == u'"' && t.text.back() == u'"') {
            node->value = t.text.substr(1, t.text.size() - 2);
            node->kind = kindText;
            if (node->op != opEq && node->op != opNe)
                return fail(kUnsupported, kUnsupported);
            return 0;
        }
        if (!readNumber(t.text, &node->number))
            return fail(kSyntax, kBadAlias);
        node->value = t.text;
        node->kind = kindNumber;
        return 0;
    }

    const std::u16string& s_;
    const TagTypeOf& tagType_;
    size_t i_ = 0;
    size_t failedAt_ = 0;
    bool reporting_ = true;
    bool fullTextOnly_ = true;
    bool closedParen_ = false;
    int code_ = 0;
    ZE_ERRORW xerr_{};
};

} // namespace

Pred::~Pred() {
    for (std::unique_ptr<Pred> n = std::move(next); n;)
        n = std::move(n->next);
}

Pred Pred::condition() const {
    Pred p;
    p.path = path;
    p.element = element;
    p.attribute = attribute;
    p.alias = alias;
    p.value = value;
    p.kind = kind;
    p.number = number;
    p.op = op;
    return p;
}

ExprNode::~ExprNode() {
    for (std::unique_ptr<ExprNode> n = std::move(next); n;)
        n = std::move(n->next);
}

int parse(const std::u16string& text, const TagTypeOf& tag_type, std::unique_ptr<ExprNode>* root,
          ZE_ERRORW* error) {
    Parser p(text, tag_type);
    const int rc = p.parse(root);
    if (rc != 0 && error != nullptr)
        *error = p.error();
    return rc;
}

void fill_error(ZE_ERRORW* xerr, int code, int detail, const std::u16string& context,
                const std::u16string& text) {
    std::memset(xerr, 0, sizeof *xerr);
    xerr->zel_error = code;
    xerr->ext_error = detail;
    const std::u16string tail =
        context.size() > 255 ? context.substr(context.size() - 255) : context;
    copyText(xerr->err_msg1, sizeof xerr->err_msg1 / sizeof(WCHAR), tail);
    copyText(xerr->err_msg2, sizeof xerr->err_msg2 / sizeof(WCHAR), text);
}

std::u16string detail_text(int detail) {
    const char* m = ZES_error_text(detail);
    std::u16string out = u"[";
    for (const char* p = m != nullptr ? m : ""; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p));
    return out + u"]";
}

std::u16string tag_of(const Pred& p) {
    if (p.element == u".")
        return p.path;
    return p.path + (p.attribute ? u"/@" : u"/") + p.element;
}

bool needs_index(const ExprNode* n) {
    for (; n != nullptr; n = n->next.get()) {
        if (n->group ? needs_index(n->sub.get()) : n->path != u"//*")
            return true;
        for (const Pred* p = n->preds.get(); p != nullptr; p = p->next.get())
            if (p->group || p->kind == kindNumber || p->kind == kindNone)
                return true;
    }
    return false;
}

Ids intersect(const Ids& a, const Ids& b) {
    Ids out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Ids unite(const Ids& a, const Ids& b) {
    Ids out;
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

Ids combine(const std::vector<Ids>& sets, const std::vector<int>& connectors) {
    Ids result, run;
    for (size_t k = 0; k < sets.size(); ++k) {
        run = k == 0 || connectors[k - 1] == opOr ? sets[k] : intersect(run, sets[k]);
        if (k + 1 == sets.size() || connectors[k] == opOr)
            result = unite(result, run);
    }
    return result;
}

std::u16string like_literal(const std::u16string& s) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

void tag_patterns(const Pred& p, std::u16string* exact, std::vector<std::u16string>* likes) {
    std::u16string tag = p.path;
    if (p.element != u"." && !p.element.empty())
        tag += (p.attribute ? u"/@" : u"/") + p.element;
    // An element wanted without a value is one at the tag or below it.
    const bool below = p.kind == kindNone;
    likes->clear();
    const size_t d = tag.find(u"//");
    if (d == std::u16string::npos) {
        *exact = tag;
        if (below)
            likes->push_back(like_literal(tag) + u"/%");
        return;
    }
    // A descendant step: the rest of the path at any depth below what
    // comes before it.
    const std::u16string before = tag.substr(0, d), rest = tag.substr(d + 2);
    *exact = before + u"/" + rest;
    likes->push_back(like_literal(before) + u"/%/" + like_literal(rest));
    if (below) {
        likes->push_back(like_literal(*exact) + u"/%");
        likes->push_back(likes->front() + u"/%");
    }
}

int Walk::expr(const ExprNode* node, Ids* out) {
    std::vector<Ids> sets;
    std::vector<int> connectors;
    for (const ExprNode* n = node; n != nullptr; n = n->next.get()) {
        Ids ids;
        int rc = 0;
        if (n->group)
            rc = n->sub ? expr(n->sub.get(), &ids) : kSyntax;
        else if (n->preds)
            rc = preds(n->preds.get(), &ids);
        else
            rc = bare(n->path, &ids);
        if (rc != 0)
            return rc;
        sets.push_back(std::move(ids));
        connectors.push_back(n->connector);
    }
    *out = combine(sets, connectors);
    return 0;
}

bool Walk::combinable(const Pred* first) {
    if (first->next == nullptr || first->group || first->alias || first->kind == kindNone)
        return false;
    for (const Pred* p = first; p != nullptr; p = p->next.get()) {
        if (p->group || p->alias || p->element != first->element ||
            p->attribute != first->attribute || p->kind != first->kind)
            return false;
        if (p->kind != kindNumber && !(p->kind == kindText && p->op == opContains))
            return false;
    }
    return first->path != u"//*";
}

int Walk::preds(const Pred* first, Ids* out) {
    if (combinable(first))
        return combined(first, out);
    std::vector<Ids> sets;
    std::vector<int> connectors;
    for (const Pred* p = first; p != nullptr; p = p->next.get()) {
        Ids ids;
        const int rc =
            p->group ? (p->sub ? preds(p->sub.get(), &ids) : kSyntax) : condition(*p, &ids);
        if (rc != 0)
            return rc;
        sets.push_back(std::move(ids));
        connectors.push_back(p->connector);
    }
    *out = combine(sets, connectors);
    return 0;
}

} // namespace zelxpath
