// XPath searches of XML columns on DB2 (dbxml_io.h): the expression read by
// the layers' shared reader (dbxpath_expr.h), the documents of each
// condition selected from the column's index table joined with the index
// tags table (or, for "//*", from the document text), every value bound,
// the sets combined as the connectors say, and the ids written into a new
// log file of the table that the query joins.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbms.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "dbxpath_expr.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

namespace db2xpath {

using namespace db2cli;
using namespace db2xml;
using namespace zelxpath;

enum { kNoXmlColumns = -343, kFetchRows = 100 };

const char16_t* const kSqlOperators[] = {u"", u"", u"", u"=", u"!=", u"<=", u"<", u">=", u">"};

// One condition's statement with its values, bound in order.
struct Query {
    struct Value {
        bool number;
        double d;
        int32_t i;
        bool integer;
        std::u16string text;
    };
    std::u16string sql;
    std::vector<Value> values;

    const char16_t* number(double v) {
        values.push_back({true, v, 0, false, u""});
        return u"?";
    }
    const char16_t* integer(int32_t v) {
        values.push_back({true, 0, v, true, u""});
        return u"?";
    }
    const char16_t* text(const std::u16string& t) {
        values.push_back({false, 0, 0, false, t});
        return u"?";
    }
};

// The search query of a text condition: the quoted phrase.
std::u16string phrase(const std::u16string& value) {
    return u"\"" + value + u"\"";
}

class Search : public Walk {
  public:
    Search(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry& column)
        : conn_(conn), column_(column) {
        WCHAR out[DB_NAME_OUT_UNITS];
        db_make_xmlidx_table_name(column.column_id, nullptr, column.owner, out);
        idx_ = out;
        db_make_xmldoc_table_name(column.column_id, nullptr, column.owner, out);
        doc_ = out;
        tags_ = tagsTable(conn);
    }

    // The statement over the index table restricted to the column's index
    // and to the condition's tag.
    void tagQuery(Query* q, const Pred& p, const char16_t* columns) {
        q->sql = sqlf("SELECT DISTINCT %U FROM %U x INNER JOIN %U t ON x.tag_id = t.tag_id WHERE "
                      "t.index_id = ",
                      columns, idx_.c_str(), tags_.c_str()) +
                 q->integer(column_.index_id);
        if (p.alias) {
            std::string narrow;
            for (char16_t c : p.element)
                narrow.push_back(static_cast<char>(c));
            q->sql += u" AND t.tag_alias = ";
            q->sql += q->integer(static_cast<int32_t>(std::atol(narrow.c_str())));
            return;
        }
        std::u16string exact;
        std::vector<std::u16string> likes;
        tag_patterns(p, &exact, &likes);
        const bool caseSensitive = DB_dbms_is_case_sensitive(conn_) != 0;
        const char16_t* name = caseSensitive ? u"t.tag_name" : u"UPPER(t.tag_name)";
        auto value = [&](const std::u16string& v) {
            return caseSensitive ? std::u16string(q->text(v))
                                 : u"UPPER(" + std::u16string(q->text(v)) + u")";
        };
        q->sql += sqlf(" AND (%U = ", name) + value(exact);
        for (const std::u16string& l : likes)
            q->sql += sqlf(" OR %U LIKE ", name) + value(l) + u" ESCAPE '\\'";
        q->sql += u")";
    }

    std::u16string valueCondition(Query* q, const Pred& p) {
        switch (p.kind) {
        case kindNumber:
            return u"x.double_tag " + std::u16string(kSqlOperators[p.op]) + u" " +
                   q->number(p.number);
        case kindVarchar:
            // Compared whole and without regard to case; the orderings
            // compare as equality.
            if (p.op == opContains)
                return u"UPPER(x.string_tag) LIKE UPPER(" +
                       std::u16string(q->text(u"%" + like_literal(p.value) + u"%")) +
                       u") ESCAPE '\\'";
            if (p.op == opNe)
                return u"UPPER(x.string_tag) != UPPER(" + std::u16string(q->text(p.value)) + u")";
            return u"UPPER(x.string_tag) = UPPER(" + std::u16string(q->text(p.value)) + u")";
        case kindText:
            if (p.op == opNe)
                return u"NOT (CONTAINS(x.text_tag, " + std::u16string(q->text(phrase(p.value))) +
                       u") > 0)";
            return u"CONTAINS(x.text_tag, " + std::u16string(q->text(phrase(p.value))) + u") > 0";
        default:
            return u"";
        }
    }

    int condition(const Pred& p, Ids* out) override {
        Query q;
        if (p.path == u"//*" && !p.alias) {
            if (p.kind == kindNumber) {
                // Any tag with the number.
                q.sql = sqlf("SELECT DISTINCT x.zel_xml_id FROM %U x WHERE ", idx_.c_str()) +
                        valueCondition(&q, p);
            } else if (p.kind == kindNone) {
                // An element anywhere.
                Pred any = p.condition();
                any.path = u"/";
                tagQuery(&q, any, u"x.zel_xml_id");
            } else {
                // The document's text.
                q.sql = sqlf("SELECT zel_xml_id FROM %U WHERE ", doc_.c_str()) +
                        (p.op == opNe ? u"NOT (" : u"(") + u"CONTAINS(xml_doc_val, " +
                        q.text(phrase(p.value)) + u") > 0)";
            }
            return run(q, false, u"", out);
        }
        if (p.kind == kindText && p.op == opEq && !p.value.empty()) {
            // The whole text, without regard to case: the documents whose
            // text holds the words, kept when the text is the value.
            tagQuery(&q, p, u"x.zel_xml_id, x.text_tag");
            q.sql += u" AND " + valueCondition(&q, p);
            return run(q, true, p.value, out);
        }
        tagQuery(&q, p, u"x.zel_xml_id");
        if (p.kind != kindNone)
            q.sql += u" AND " + valueCondition(&q, p);
        return run(q, false, u"", out);
    }

    int combined(const Pred* first, Ids* out) override {
        Query q;
        tagQuery(&q, first->condition(), u"x.zel_xml_id");
        if (first->kind == kindNumber) {
            // AND binds tighter than OR in SQL as here.
            std::u16string cond;
            for (const Pred* p = first; p != nullptr; p = p->next.get()) {
                cond += valueCondition(&q, *p);
                if (p->next)
                    cond += p->connector == opAnd ? u" AND " : u" OR ";
            }
            q.sql += u" AND (" + cond + u")";
        } else {
            // One search of the phrases joined by "&" and "|".
            std::u16string text;
            for (const Pred* p = first; p != nullptr; p = p->next.get()) {
                text += phrase(p->value);
                if (p->next)
                    text += p->connector == opAnd ? u" & " : u" | ";
            }
            q.sql += u" AND CONTAINS(x.text_tag, " + std::u16string(q.text(text)) + u") > 0";
        }
        return run(q, false, u"", out);
    }

    int bare(const std::u16string& path, Ids* out) override {
        if (path == u"//*") {
            // Every document of the column.
            Query q;
            q.sql = sqlf("SELECT zel_xml_id FROM %U", doc_.c_str());
            return run(q, false, u"", out);
        }
        Pred p;
        p.path = path;
        p.element = u".";
        return condition(p, out);
    }

    // Runs a statement of ids (with compare, the ids whose text, the second
    // column, is the value without regard to case).
    int run(const Query& q, bool compare, const std::u16string& value, Ids* out) {
        ZES_print_zelerr(conn_->error_log, 1, "db_generate_xpath_pred_logfile - sql:\n%U\n\n",
                         q.sql.c_str());
        Stmt st(conn_);
        int rc = st.prepare(q.sql);
        std::vector<Query::Value> values = q.values;
        std::vector<SQLLEN> inds(values.size(), 0);
        for (size_t k = 0; rc == 0 && k < values.size(); ++k) {
            Query::Value& v = values[k];
            if (!v.number)
                rc = st.bindText(v.text.c_str(), v.text.size() + 1, &inds[k]);
            else if (v.integer)
                rc = st.bindInt(&v.i, &inds[k]);
            else
                rc = db_cli_bind_by_pos(&st.def, SQL_C_DOUBLE, SQL_DOUBLE, 0, &v.d, 0, &inds[k]);
        }
        int32_t id = 0;
        SQLLEN idInd = 0, textInd = 0;
        // One unit more than the value: a longer text shows in its length.
        std::vector<WCHAR> text(value.size() + 2, 0);
        if (rc == 0)
            rc = st.defineInt(&id, &idInd);
        if (rc == 0 && compare)
            rc = st.defineText(text.data(), text.size(), &textInd);
        if (rc == 0)
            rc = st.execute();
        Ids found;
        while (rc == 0 && (rc = st.fetch()) == 0) {
            if (idInd == SQL_NULL_DATA)
                continue;
            if (compare) {
                if (textInd == SQL_NULL_DATA ||
                    textInd != static_cast<SQLLEN>(value.size() * sizeof(WCHAR)) ||
                    ZES_wstrncasecmp(text.data(), value.c_str(), value.size()) != 0)
                    continue;
            }
            found.push_back(id);
        }
        if (rc != DB_CLI_END_OF_ROWS && rc != 0)
            return st.failed(rc);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        *out = std::move(found);
        return 0;
    }

    _DB_ConnectionRecord* conn_;
    const DB_XmlCacheEntry& column_;
    std::u16string idx_;
    std::u16string doc_;
    std::u16string tags_;
};

} // namespace db2xpath

int db_xpath_search(_DB_ConnectionRecord* conn, const DB_XmlCacheEntry* column, const WCHAR* xpath,
                    std::vector<int32_t>* ids) {
    if (conn == nullptr || column == nullptr || xpath == nullptr || ids == nullptr)
        return -65;
    ids->clear();
    using namespace db2xpath;
    try {
        const std::u16string text(xpath);
        // How the column's index declares a tag (db_get_indexed_tag_type's
        // rule, on this column's entry: the name as written).
        const TagTypeOf tagType = [column](const std::u16string& tag) {
            if (column->index_id <= 0)
                return 0;
            for (int32_t k = 0; k < column->tag_count; ++k)
                if (ZES_wstrcmp(column->tags[k].name, tag.c_str()) == 0)
                    return int(column->tags[k].data_type);
            return 0;
        };
        std::unique_ptr<ExprNode> root;
        int rc = parse(text, tagType, &root, &conn->xerr);
        if (rc != 0 || !root)
            return rc;
        if (column->index_id <= 0 && needs_index(root.get())) {
            fill_error(&conn->xerr, kNoIndex, 0, text, detail_text(kNoIndex));
            return kNoIndex;
        }
        Search s(conn, *column);
        return s.expr(root.get(), ids);
    } catch (const std::bad_alloc&) {
        return -12;
    }
}

int db_generate_xpath_logfile(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              const DB_XmlCacheEntry* column, const WCHAR* xpath, _ZE_LogFile* log,
                              LONG* count) {
    if (conn == nullptr || registration == nullptr || column == nullptr || log == nullptr ||
        count == nullptr)
        return -65;
    using namespace db2xpath;
    *count = 0;
    std::vector<int32_t> ids;
    int rc = db_xpath_search(conn, column, xpath, &ids);
    // Outside a user transaction the search's read ends with it: the tables
    // it read are not held after it.
    if (!conn->user_trans)
        db_commit_ddlsql(conn);
    if (rc != 0)
        return rc;
    ZES_loginfo_initialize(log);
    rc = DB_log_make_name(conn, log->logfile_name);
    if (rc != 0)
        return rc;
    const std::u16string table = userTable(registration);
    ZES_wstrncpy(log->table_name, table.c_str(), ZE_LOGFILE_NAME_UNITS - 1);
    log->registration_id = registration->id;
    log->registration = *registration;
    // Ids of the table's documents, not of its rows: a table without a
    // row-id column takes them as well.
    log->flags = DB_LOG_FLAG_DELETE_IMMEDIATE;
    if (registration->rowid_column[0] != 0)
        log->flags |= DB_LOG_FLAG_TABLE;
    LONG fd = 0;
    rc = DB_log_open(conn, log, 1, &fd);
    if (rc != 0)
        return rc;
    std::vector<LONG> list(ids.begin(), ids.end());
    if (!list.empty())
        rc = DB_log_add_id_list(conn, fd, list.data(), static_cast<LONG>(list.size()));
    const int closed = DB_log_close(conn, fd);
    if (rc == 0)
        rc = closed;
    if (rc != 0) {
        KeptError kept(conn);
        DB_log_delete(conn, log->logfile_name);
        return rc;
    }
    *count = static_cast<LONG>(list.size());
    return 0;
}
