// XPath constraints on XML columns (dbxml.h): tag paths validated, and an
// expression of location paths with predicates read by the layers' shared
// reader (dbxpath_expr.h) into a tree of terms and conditions, whose documents are selected
// condition by condition from the column's index table (or, for "//*", from the document text),
// every value bound, and combined as the connectors say (AND binding tighter than OR).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codepage.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dbxml_int.h"
#include "dbxpath_expr.h"
#include "dbxpath_tag.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

using namespace dbxml;
using namespace zelxpath;

// ---- Selecting the documents ------------------------------------------------------------

class Selector : public Walk {
  public:
    // Keeps a reference to the column entry, so the entry must outlive the selector. The three
    // table names are worked out once here and reused by all queries.
    Selector(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column)
        : conn_(conn), column_(column) {
        const std::u16string owner = W(column.owner);
        WCHAR tags[DB_NAME_OUT_UNITS];
        db_make_xmlindextags_table_name(conn, tags);
        idx_ = idxTable(column.column_id, owner);
        doc_ = docTable(column.column_id, owner);
        tags_ = tags;
    }

  private:
    // One value to bind: `number` tells whether `value` or `text` holds it.
    struct Bound {
        std::string name;
        bool number;
        double value;
        std::u16string text;
    };
    // SQL text and its values, grown together. Each bind() stores a value and returns the
    // placeholder to put into the text, so the values themselves do not enter the SQL.
    struct Query {
        std::u16string sql;
        std::vector<Bound> binds;
        // The name is made from the count before the push: the first value is :xp1, the second
        // :xp2. Binding goes by these names, so the order of the pieces in the SQL text does not
        // matter.
        std::u16string bind(double v) {
            binds.push_back({":xp" + std::to_string(binds.size() + 1), true, v, u""});
            return W(binds.back().name.c_str());
        }
        std::u16string bind(const std::u16string& t) {
            binds.push_back({":xp" + std::to_string(binds.size() + 1), false, 0, t});
            return W(binds.back().name.c_str());
        }
    };

    // The base of a sub-query on the index table restricted to a tag.
    void tagQuery(Query* q, const Pred& p, const char16_t* columns) {
        // Tag ids are joined within the column's own index through index_id. The text ends in a
        // complete condition, so callers can append " AND ..." to it.
        q->sql = sqlf("SELECT DISTINCT %U FROM %U x, %U t WHERE x.tag_id = t.tag_id AND "
                      "t.index_id = ",
                      columns, idx_.c_str(), tags_.c_str()) +
                 q->bind(static_cast<double>(db_xmlindex_id(&column_.index)));
        // An alias is a number written as text in `element`: "12" is bound as 12. The path plays
        // no part then. With :xp1 for the index and :xp2 for the alias, a value condition added
        // later gets :xp3.
        if (p.alias) {
            double alias = 0;
            std::string narrow;
            for (char16_t c : p.element)
                narrow.push_back(static_cast<char>(c));
            alias = std::atof(narrow.c_str());
            q->sql += u" AND t.tag_alias = " + q->bind(alias);
            return;
        }
        std::u16string exact;
        std::vector<std::u16string> likes;
        tag_patterns(p, &exact, &likes);
        // The parentheses hold the exact name and its LIKE patterns together. Without them an OR
        // would reach past the index_id condition and match tags of other indexes.
        q->sql += u" AND (t.tag_name = " + q->bind(exact);
        for (const std::u16string& l : likes)
            q->sql += u" OR t.tag_name LIKE " + q->bind(l) + u" ESCAPE '\\'";
        q->sql += u")";
    }

    // Returns the test of one value, without a leading AND, and adds the value to the query's
    // binds. The kind picks the column: double_tag, string_tag or text_tag. A predicate without a
    // value gives an empty string, so callers leave out the AND for it.
    std::u16string valueCondition(Query* q, const Pred& p) {
        // Indexed by p.op, so the order must follow the operators of the shared reader; a change
        // on one side alone would quietly swap comparisons.
        static const char16_t* const kSql[] = {u"",   u"",  u"",   u"=", u"<>",
                                               u"<=", u"<", u">=", u">"};
        switch (p.kind) {
        case kindNumber:
            return u"x.double_tag " + std::u16string(kSql[p.op]) + u" " + q->bind(p.number);
        case kindVarchar:
            // Both forms of the string test raise the two sides to upper case, so letter case does
            // not count. In the LIKE form a backslash marks a literal wildcard.
            if (p.op == opContains)
                return u"UPPER(x.string_tag) LIKE UPPER(" +
                       q->bind(u"%" + like_literal(p.value) + u"%") + u") ESCAPE '\\'";
            return u"UPPER(x.string_tag) " + std::u16string(kSql[p.op]) + u" UPPER(" +
                   q->bind(p.value) + u")";
        case kindText:
            if (p.op == opNe)
                return u"CONTAINS(x.text_tag, " + q->bind(p.value) + u") = 0";
            return u"CONTAINS(x.text_tag, " + q->bind(p.value) + u") > 0";
        default:
            return u"";
        }
    }

    int condition(const Pred& p, Ids* out) override {
        Query q;
        if (p.path == u"//*" && !p.alias) {
            // The document text, or any tag with the number.
            if (p.kind == kindNumber) {
                // The index table belongs to this one column, so a number under any tag can be
                // sought without joining the tags.
                q.sql = sqlf("SELECT DISTINCT x.%U FROM %U x WHERE ", u"ZEL_XML_ID", idx_.c_str()) +
                        valueCondition(&q, p);
            } else if (p.kind == kindNone) {
                // An element anywhere.
                Pred any = p.condition();
                any.path = u"/";
                tagQuery(&q, any, u"x.ZEL_XML_ID");
            } else {
                q.sql = sqlf("SELECT %U FROM %U WHERE CONTAINS(xml_doc_val, ", u"ZEL_XML_ID",
                             doc_.c_str()) +
                        q.bind(p.value) + (p.op == opNe ? u") = 0" : u") > 0");
            }
            return run(q, false, u"", out);
        }
        // CONTAINS finds words inside a text and cannot tell whether the whole text equals the
        // literal. The stored text is therefore fetched along with the id, and run() compares it.
        if (p.kind == kindText && p.op == opEq) {
            // Exactly the literal, case and all.
            tagQuery(&q, p, u"x.ZEL_XML_ID, x.text_tag");
            return run(q, true, p.value, out);
        }
        tagQuery(&q, p, u"x.ZEL_XML_ID");
        if (p.kind != kindNone)
            q.sql += u" AND " + valueCondition(&q, p);
        return run(q, false, u"", out);
    }

    // Answers a chain of predicates with one query, so that the tests apply to the same index row.
    // The tag comes from the first predicate alone, which means the chain must be about one tag.
    int combined(const Pred* first, Ids* out) override {
        Query q;
        const Pred base = first->condition();
        tagQuery(&q, base, u"x.ZEL_XML_ID");
        if (first->kind == kindNumber) {
            // AND binds tighter than OR in SQL as here.
            std::u16string cond;
            for (const Pred* p = first; p != nullptr; p = p->next.get()) {
                cond += valueCondition(&q, *p);
                if (p->next)
                    cond += p->connector == opAnd ? u" AND " : u" OR ";
            }
            // The outer parentheses keep an OR inside the tag restriction. In "tag AND a OR b"
            // without them, b would match rows of any tag.
            q.sql += u" AND (" + cond + u")";
        } else {
            // Text values become a single search expression: "red" and "blue" joined by opAnd are
            // bound as "red AND blue ". Connectors are part of the bound value here, not of the
            // SQL.
            std::u16string text;
            for (const Pred* p = first; p != nullptr; p = p->next.get()) {
                text += p->value;
                if (p->next)
                    text += p->connector == opAnd ? u" AND " : u" OR ";
            }
            q.sql += u" AND CONTAINS(x.text_tag, " + q.bind(text + u" ") + u") > 0";
        }
        return run(q, false, u"", out);
    }

    int bare(const std::u16string& path, Ids* out) override {
        Pred p;
        p.path = path;
        p.element = u".";
        // Read from the document table, so documents without any index row are found too.
        if (path == u"//*") {
            // Every document of the column.
            Query q;
            q.sql = sqlf("SELECT %U FROM %U", u"ZEL_XML_ID", doc_.c_str());
            return run(q, false, u"", out);
        }
        return condition(p, out);
    }

    // Runs a query of ids (with the stored text kept only when it is
    // exactly `exact`).
    int run(const Query& q, bool compare, const std::u16string& exact, Ids* out) {
        Stmt st(conn_, static_cast<int>(q.binds.size()), 2);
        int rc = st.prepare(q.sql);
        if (rc != 0)
            return rc;
        DbBinds b(st.sda);
        for (const Bound& k : q.binds) {
            if (k.number)
                b.f64(k.name.c_str(), k.value);
            else
                b.text(k.name.c_str(), k.text.c_str());
        }
        int32_t id = 0;
        int16_t textInd = 0;
        // Room for the literal, two more units and the terminating zero. For a literal of 5 units
        // up to 7 come back, so a longer stored text, though cut, is still longer than the literal
        // and compares unequal.
        std::vector<WCHAR> text(exact.size() + 3, 0);
        if (b.rc != 0 || db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr,
                                              nullptr, nullptr) != 0)
            return st.failed();
        if (compare && db_sda_define_by_pos(&st.sda, 2, text.data(),
                                            static_cast<int32_t>(text.size() * sizeof(WCHAR)),
                                            oradrv::ext::STR, &textInd, nullptr, nullptr) != 0)
            return st.failed();
        Ids found;
        rc = db_sda_execute_and_fetch(&st.sda, 1);
        // Codes other than 0 in this condition are Oracle's warnings about NULL or cut values; the
        // row was fetched and is judged like the others. Treating them as errors would fail the
        // search on one long text.
        while (rc == 0 || rc == 24347 || rc == 1406 || rc == 24345) {
            if (!compare) {
                found.push_back(id);
            } else if (textInd == 0) {
                // Stored texts may carry their terminating zero.
                std::u16string got(text.data());
                if (got == exact)
                    found.push_back(id);
            }
            // Cleared so that a shorter or NULL text in the next row cannot be read together with
            // leftovers of this one.
            std::fill(text.begin(), text.end(), 0);
            rc = db_sda_fetch(&st.sda, 1);
        }
        if (rc != 1403) {
            // A missing table is reported as a missing index. db_xpath_search() then fills in the
            // error with the expression, which is not known here.
            if (rc == 942)
                return kNoIndex;
            return st.failed();
        }
        // In the comparing query DISTINCT covers id and text together, so an id can come back more
        // than once. The result is ordered and free of duplicates, and `out` is set on success
        // alone.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        *out = std::move(found);
        return 0;
    }

    _DB_ConnectionRecord* conn_;
    const DB_XmlColumnEntry& column_;
    std::u16string idx_;
    std::u16string doc_;
    std::u16string tags_;
};

} // namespace

int DB_xpath_validate_tag(_DB_ConnectionRecord* conn, const WCHAR* path) {
    if (conn == nullptr || path == nullptr)
        return ZE_INVALID_POINTER;
    size_t at = 0;
    const std::u16string p(path);
    const int rc = zel_xpath_validate_path(p, &at);
    if (rc == 0)
        return 0;
    // The error carries the path up to and including the place where reading stopped: with `at` 3,
    // "/a/[b" is reported as "/a/[".
    fill_error(&conn->xerr, kSyntax, rc, p.substr(0, at + 1), u"");
    return kSyntax;
}

// Parses for the errors alone; the tree is freed on return. No column is at hand, so the lookup of
// tag types is left empty.
int db_xpath_check(_DB_ConnectionRecord* conn, const WCHAR* xpath) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (xpath == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string text(xpath);
        std::unique_ptr<ExprNode> root;
        return parse(text, TagTypeOf(), &root, &conn->xerr);
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Parses the expression, checks that the column can answer it, and lets the selector walk the
// tree. On success *ids is an array from ZES_malloc that the caller must free, or null with a
// count of 0 when nothing matches. Both are reset only after the pointer checks.
int db_xpath_search(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry* column, const WCHAR* xpath,
                    int32_t** ids, int32_t* count) {
    if (conn == nullptr || column == nullptr || ids == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    if (xpath == nullptr)
        return ZE_INVALID_POINTER;
    *ids = nullptr;
    *count = 0;
    try {
        const std::u16string text(xpath);
        std::unique_ptr<ExprNode> root;
        // The declared type of a tag of the column's index: 0 when none.
        const bool caseSensitive = DB_dbms_is_case_sensitive(conn) != 0;
        // Names are compared by the DBMS's own rule on letter case. A tag that is not found gives
        // 0, the same as a column without an index.
        const TagTypeOf tagType = [column, caseSensitive](const std::u16string& tag) {
            if (db_xmlindex_id(&column->index) <= 0)
                return 0;
            for (LONG k = 0; k < column->index.num_tags; ++k) {
                const WCHAR* name = column->index.tags[k].name;
                if (name != nullptr && (caseSensitive ? ZES_wstrcmp(name, tag.c_str()) == 0
                                                      : ZES_wstrcasecmp(name, tag.c_str()) == 0))
                    return int(column->index.tags[k].data_type);
            }
            return 0;
        };
        int rc = parse(text, tagType, &root, &conn->xerr);
        if (rc != 0)
            return rc;
        if (!root)
            return 0;
        // Decided before any SQL runs. An expression that needs no index goes on even when the
        // column has none.
        if (db_xmlindex_id(&column->index) <= 0 && needs_index(root.get())) {
            fill_error(&conn->xerr, kNoIndex, 0, text, detail_text(kNoIndex));
            return kNoIndex;
        }
        Selector s(conn, *column);
        Ids found;
        // The walk calls back into condition(), combined() and bare() for the single selections
        // and merges their ids.
        rc = s.expr(root.get(), &found);
        if (rc != 0) {
            if (rc == kNoIndex)
                fill_error(&conn->xerr, kNoIndex, 0, text, detail_text(kNoIndex));
            return rc;
        }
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
