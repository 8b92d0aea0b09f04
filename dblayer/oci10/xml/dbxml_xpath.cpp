// XPath constraints on XML columns (dbxml.h): tag paths validated, and an
// expression of location paths with predicates turned into a set
// expression of sub-queries over the column's index table, every value
// bound.

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "dbmisc_io.h"
#include "dbname.h"
#include "dbxml_int.h"
#include "zelalloc.h"
#include "zelwstr.h"

namespace {

using namespace dbxml;

enum {
    kSyntax = -345,      // "Incorrect xpath syntax."
    kUnsupported = -346, // "Xpath expression not supported in the current release."
    kEmptyElement = -355,
    kBadToken = -356,
    kBadPredicate = -352,
    kBadOperator = -353,
    kBadContains = -354,
};

bool isWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           c > 0x7f;
}

// Path validation: 0, or the validator's code with the failing position.
int validatePath(const std::u16string& p, size_t* at) {
    size_t i = p.empty() || p[0] != u'/' ? 0 : 1;
    bool descendant = false;
    if (p.compare(0, 2, u"//") == 0) {
        descendant = true;
        i = 2;
    }
    for (;;) {
        const size_t start = i;
        while (i < p.size() && p[i] != u'/') {
            const char16_t c = p[i];
            if (!isWordChar(c) && std::u16string(u"_.:-@*#!$").find(c) == std::u16string::npos) {
                *at = i;
                return kBadToken;
            }
            ++i;
        }
        const std::u16string element = p.substr(start, i - start);
        if (element.empty()) {
            *at = i;
            return kEmptyElement;
        }
        const bool last = i >= p.size();
        if (element == u"." || (element == u"*" && !(last && start >= 2 && p[start - 1] == u'/' &&
                                                     p[start - 2] == u'/'))) {
            *at = i;
            return kUnsupported;
        }
        if (last)
            return 0;
        ++i; // the "/"
        if (i < p.size() && p[i] == u'/') {
            if (descendant) {
                *at = i;
                return kBadToken;
            }
            descendant = true;
            ++i;
        }
    }
}

void setError(_DB_ConnectionRecord* conn, int code, int detail, const std::u16string& context) {
    std::memset(&conn->xerr, 0, sizeof conn->xerr);
    conn->xerr.zel_error = code;
    conn->xerr.ext_error = detail;
    const std::u16string tail =
        context.size() > 255 ? context.substr(context.size() - 255) : context;
    copyText(conn->xerr.err_msg1, sizeof conn->xerr.err_msg1 / sizeof(WCHAR), tail);
}

// ---- The parse ---------------------------------------------------------------------------

struct Bound {
    std::string name;
    bool number;
    double value;
    std::u16string text;
};

struct Condition {
    bool attribute = false;
    bool contains = false;
    std::u16string element;
    int op = 0; // 3 =, 4 !=, 5 <=, 6 <, 7 >=, 8 >, 9 CONTAINS
    bool quoted = false;
    std::u16string text;
    double number = 0;
};

struct Term {
    std::u16string path;
    std::vector<Condition> conditions;
    std::vector<int> connectors; // 1 AND, 2 OR, between conditions
    std::unique_ptr<struct Expr> group;
};

struct Expr {
    std::vector<Term> terms;
    std::vector<int> connectors; // between terms
};

class Parser {
  public:
    Parser(const std::u16string& text) : s_(text) {}

    int parse(Expr* out) {
        int rc = expr(out, false);
        if (rc == 0) {
            blanks();
            if (i_ != s_.size())
                rc = fail(kSyntax, kBadToken);
        }
        return rc;
    }
    int detail() const { return detail_; }
    size_t position() const { return i_; }

  private:
    int fail(int code, int detail) {
        if (code_ == 0) {
            code_ = code;
            detail_ = detail;
        }
        return code_;
    }
    void blanks() {
        while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\t' || s_[i_] == u'\n'))
            ++i_;
    }
    bool keyword(const char16_t* k) {
        const size_t n = ZES_wstrlen(k);
        if (s_.size() - i_ < n || ZES_wstrncasecmp(s_.c_str() + i_, k, static_cast<int>(n)) != 0)
            return false;
        if (i_ + n < s_.size() && isWordChar(s_[i_ + n]))
            return false;
        i_ += n;
        return true;
    }
    int connector() {
        blanks();
        if (keyword(u"AND"))
            return 1;
        if (keyword(u"OR"))
            return 2;
        if (i_ < s_.size() && s_[i_] == u'|') {
            ++i_;
            return 2;
        }
        return 0;
    }
    // A word of a path or a name.
    std::u16string word() {
        const size_t start = i_;
        while (i_ < s_.size() && (isWordChar(s_[i_]) || std::u16string(u"/_.-*@!#$").find(s_[i_]) !=
                                                            std::u16string::npos))
            ++i_;
        return s_.substr(start, i_ - start);
    }

    int expr(Expr* e, bool inside) {
        for (;;) {
            blanks();
            Term t;
            if (i_ < s_.size() && s_[i_] == u'(') {
                ++i_;
                t.group = std::make_unique<Expr>();
                int rc = expr(t.group.get(), true);
                if (rc != 0)
                    return rc;
                blanks();
                if (i_ >= s_.size() || s_[i_] != u')')
                    return fail(kSyntax, kBadToken);
                ++i_;
            } else {
                t.path = word();
                if (t.path.empty())
                    return fail(kSyntax, kBadToken);
                size_t at = 0;
                int v = validatePath(t.path, &at);
                if (v != 0)
                    return fail(v == kUnsupported ? kUnsupported : kSyntax, v);
                if (i_ < s_.size() && s_[i_] == u'[') {
                    ++i_;
                    int rc = predicates(&t);
                    if (rc != 0)
                        return rc;
                }
            }
            e->terms.push_back(std::move(t));
            const size_t before = i_;
            const int c = connector();
            if (c == 0) {
                i_ = before;
                blanks();
                (void)inside;
                return 0;
            }
            e->connectors.push_back(c);
        }
    }

    int value(Condition* c) {
        blanks();
        if (i_ < s_.size() && (s_[i_] == u'\'' || s_[i_] == u'"')) {
            const char16_t q = s_[i_++];
            const size_t end = s_.find(q, i_);
            if (end == std::u16string::npos)
                return fail(kSyntax, kBadToken);
            c->text = s_.substr(i_, end - i_);
            c->quoted = true;
            i_ = end + 1;
            return 0;
        }
        std::u16string w = word();
        if (!w.empty() && (w.back() == u'L' || w.back() == u'l'))
            w.pop_back();
        std::string narrow;
        for (char16_t ch : w)
            narrow.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
        char* end = nullptr;
        const double d = std::strtod(narrow.c_str(), &end);
        if (narrow.empty() || end == nullptr || *end != 0)
            return fail(kSyntax, kBadPredicate);
        c->number = d;
        return 0;
    }

    int predicates(Term* t) {
        for (;;) {
            blanks();
            Condition c;
            if (i_ < s_.size() && s_[i_] == u'(')
                return fail(kUnsupported, kUnsupported);
            const size_t mark = i_;
            if (keyword(u"CONTAINS")) {
                blanks();
                if (i_ >= s_.size() || s_[i_] != u'(')
                    return fail(kSyntax, kBadContains);
                ++i_;
                blanks();
                if (i_ < s_.size() && s_[i_] == u'@') {
                    c.attribute = true;
                    ++i_;
                }
                c.element = word();
                blanks();
                if (c.element.empty() || i_ >= s_.size() || s_[i_] != u',')
                    return fail(kSyntax, kBadContains);
                ++i_;
                int rc = value(&c);
                if (rc != 0)
                    return rc;
                blanks();
                if (i_ >= s_.size() || s_[i_] != u')')
                    return fail(kSyntax, kBadContains);
                ++i_;
                c.op = 9;
                c.contains = true;
            } else {
                i_ = mark;
                if (i_ < s_.size() && s_[i_] == u'@') {
                    c.attribute = true;
                    ++i_;
                }
                c.element = word();
                if (c.element.empty())
                    return fail(kSyntax, kBadPredicate);
                blanks();
                static const struct {
                    const char16_t* text;
                    int op;
                } ops[] = {{u"!=", 4}, {u"<=", 5}, {u">=", 7}, {u"=", 3}, {u"<", 6}, {u">", 8}};
                for (const auto& o : ops) {
                    const size_t n = ZES_wstrlen(o.text);
                    if (s_.compare(i_, n, o.text) == 0) {
                        c.op = o.op;
                        i_ += n;
                        break;
                    }
                }
                // The element alone asks for any value under the tag.
                if (c.op == 0)
                    return fail(kUnsupported, kBadOperator);
                int rc = value(&c);
                if (rc != 0)
                    return rc;
                if (c.quoted && c.op != 3 && c.op != 4)
                    return fail(kUnsupported, kUnsupported);
            }
            t->conditions.push_back(std::move(c));
            const int k = connector();
            blanks();
            if (k == 0) {
                if (i_ < s_.size() && s_[i_] == u']') {
                    ++i_;
                    return 0;
                }
                return fail(kSyntax, kBadPredicate);
            }
            t->connectors.push_back(k);
        }
    }

    const std::u16string& s_;
    size_t i_ = 0;
    int code_ = 0;
    int detail_ = 0;
};

// ---- The SQL route --------------------------------------------------------------------------

class SqlWriter {
  public:
    SqlWriter(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column) : column_(column) {
        const std::u16string owner = W(column.owner);
        WCHAR tags[DB_NAME_OUT_UNITS];
        db_make_xmlindextags_table_name(conn, tags);
        idx_ = idxTable(column.column_id, owner);
        tags_ = tags;
    }

    int expr(const Expr& e, std::u16string* out) {
        *out += u" (";
        for (size_t k = 0; k < e.terms.size(); ++k) {
            const bool andBefore = k > 0 && e.connectors[k - 1] == 1;
            const bool andAfter = k < e.connectors.size() && e.connectors[k] == 1;
            if (k > 0)
                *out += andBefore ? u" INTERSECT " : u" UNION ALL ";
            if (andAfter && !andBefore)
                *out += u" ( ";
            int rc = term(e.terms[k], out);
            if (rc != 0)
                return rc;
            if (andBefore && !andAfter)
                *out += u" )";
        }
        *out += u" )";
        return 0;
    }

    std::vector<Bound> binds;

  private:
    std::string bind(bool number, double v, const std::u16string& text) {
        Bound b;
        b.name = ":xp" + std::to_string(binds.size() + 1);
        b.number = number;
        b.value = v;
        b.text = text;
        binds.push_back(b);
        return b.name;
    }

    // The declared type of a tag of the column's index: 0 when none.
    int tagType(const std::u16string& tag) const {
        for (LONG i = 0; i < column_.index.num_tags; ++i)
            if (ZES_wstrcasecmp(column_.index.tags[i].name, tag.c_str()) == 0)
                return column_.index.tags[i].data_type;
        return 0;
    }

    int term(const Term& t, std::u16string* out) {
        if (t.group)
            return expr(*t.group, out);
        if (t.conditions.empty())
            return kUnsupported;
        for (size_t k = 0; k < t.conditions.size(); ++k) {
            const bool andBefore = k > 0 && t.connectors[k - 1] == 1;
            const bool andAfter = k < t.connectors.size() && t.connectors[k] == 1;
            if (k > 0)
                *out += andBefore ? u" INTERSECT " : u" UNION ALL ";
            if (andAfter && !andBefore)
                *out += u" ( ";
            int rc = condition(t.path, t.conditions[k], out);
            if (rc != 0)
                return rc;
            if (andBefore && !andAfter)
                *out += u" )";
        }
        return 0;
    }

    int condition(const std::u16string& path, const Condition& c, std::u16string* out) {
        if (path.compare(0, 2, u"//") == 0)
            return kUnsupported;
        const std::u16string tag = path + (c.attribute ? u"/@" : u"/") + c.element;
        const int type = tagType(tag);
        std::u16string value;
        const auto sv = [&](const std::string& n) { return dbsstate::W(n.c_str()); };
        if (!c.quoted) {
            static const char16_t* const kOps[] = {u"",   u"",  u"",   u"=", u"<>",
                                                   u"<=", u"<", u">=", u">"};
            if (c.op < 3 || c.op > 8)
                return kUnsupported;
            value = u"x.double_tag " + std::u16string(kOps[c.op]) + u" " +
                    sv(bind(true, c.number, u""));
        } else if (type == DB_XML_TAG_VARCHAR) {
            if (c.op == 9)
                value = u"UPPER(x.string_tag) LIKE UPPER(" +
                        sv(bind(false, 0, u"%" + c.text + u"%")) + u")";
            else
                value = u"UPPER(x.string_tag) " + std::u16string(c.op == 4 ? u"<>" : u"=") +
                        u" UPPER(" + sv(bind(false, 0, c.text)) + u")";
        } else {
            // Free text: a text search of the value, or the value itself.
            if (c.op == 9)
                value = u"CONTAINS(x.text_tag, " + sv(bind(false, 0, c.text)) + u") > 0";
            else if (c.op == 4)
                value = u"CONTAINS(x.text_tag, " + sv(bind(false, 0, c.text)) + u") = 0";
            else
                value = u"x.text_tag = " + sv(bind(false, 0, c.text));
        }
        *out += sqlf("SELECT x.%U FROM %U x, %U t WHERE x.tag_id = t.tag_id AND t.index_id = %d "
                     "AND t.tag_name = ",
                     u"ZEL_XML_ID", idx_.c_str(), tags_.c_str(),
                     static_cast<int>(db_xmlindex_id(&column_.index))) +
                sv(bind(false, 0, tag)) + u" AND " + value;
        return 0;
    }

    const DB_XmlColumnEntry& column_;
    std::u16string idx_;
    std::u16string tags_;
};

} // namespace

int DB_xpath_validate_tag(_DB_ConnectionRecord* conn, const WCHAR* path) {
    if (conn == nullptr || path == nullptr)
        return ZE_INVALID_POINTER;
    size_t at = 0;
    const std::u16string p(path);
    const int rc = validatePath(p, &at);
    if (rc == 0)
        return 0;
    setError(conn, kSyntax, rc, p.substr(0, at + 1));
    return kSyntax;
}

int db_xpath_check(_DB_ConnectionRecord* conn, const WCHAR* xpath) {
    if (conn == nullptr || xpath == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string text(xpath);
        Expr e;
        Parser p(text);
        int rc = p.parse(&e);
        if (rc != 0)
            setError(conn, rc, p.detail(), text.substr(0, p.position()));
        return rc;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

int db_xpath_search(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, const WCHAR* xpath,
                    int32_t** ids, int32_t* count) {
    if (conn == nullptr || column == nullptr || xpath == nullptr || ids == nullptr ||
        count == nullptr)
        return ZE_INVALID_POINTER;
    *ids = nullptr;
    *count = 0;
    try {
        if (db_xmlindex_id(&column->index) <= 0) {
            setError(conn, -370, 0, u"");
            return -370;
        }
        const std::u16string text(xpath);
        Expr e;
        Parser p(text);
        int rc = p.parse(&e);
        if (rc != 0) {
            setError(conn, rc, p.detail(), text.substr(0, p.position()));
            return rc;
        }
        if (e.terms.empty())
            return 0;
        SqlWriter w(conn, *column);
        const std::u16string doc = docTable(column->column_id, W(column->owner));
        std::u16string sql = sqlf("SELECT %U FROM %U WHERE %U.%U IN ", u"ZEL_XML_ID", doc.c_str(),
                                  doc.c_str(), u"ZEL_XML_ID");
        rc = w.expr(e, &sql);
        if (rc != 0) {
            setError(conn, rc, rc, text);
            return rc;
        }
        sql += sqlf(" ORDER BY %U", u"ZEL_XML_ID");
        Stmt st(conn, static_cast<int>(w.binds.size()), 1);
        rc = st.prepare(sql);
        if (rc != 0)
            return rc;
        DbBinds b(st.sda);
        for (const Bound& k : w.binds) {
            if (k.number)
                b.f64(k.name.c_str(), k.value);
            else
                b.text(k.name.c_str(), k.text.c_str());
        }
        int32_t id = 0;
        if (b.rc != 0 || db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr,
                                              nullptr, nullptr) != 0)
            return st.failed();
        std::vector<int32_t> found;
        rc = db_sda_execute_and_fetch(&st.sda, 1);
        while (rc == 0 || rc == 24347) {
            found.push_back(id);
            rc = db_sda_fetch(&st.sda, 1);
        }
        if (rc != 1403)
            return st.failed();
        if (!found.empty()) {
            *ids = static_cast<int32_t*>(ZES_malloc(found.size() * sizeof(int32_t)));
            if (*ids == nullptr)
                return DB_ERR_NO_MEMORY;
            std::memcpy(*ids, found.data(), found.size() * sizeof(int32_t));
            *count = static_cast<int32_t>(found.size());
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
