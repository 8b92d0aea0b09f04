// The XML constraints of a query stream (dbquery.h): each XPath constraint
// selects its documents into a log file of document ids when the query is
// set up, joined to the constrained column of its table in the FROM clause
// and restricted to the log file's ids in the WHERE clause; each
// document-property constraint joins the column's document table and asks
// for the property.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblog.h"
#include "dbname.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbsystab_util.h"
#include "dbxml_io.h"
#include "zeldata.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

// The joins and conditions of the constraints, by query table.
struct DB_QueryXmlConstraints {
    struct Join {
        int32_t table_index;
        std::u16string text; // " INNER JOIN ..." / " LEFT JOIN ..."
    };
    std::vector<Join> joins;
    std::vector<std::u16string> conditions;          // joined by AND
    std::vector<std::u16string> property_conditions; // joined by OR
    std::vector<std::u16string> logs;                // the log files made, deleted at the end
    // The selected XML columns: each result column whose document comes
    // with the row, and the place of that document's column behind the
    // client's columns; their joins are marked selected.
    struct Document {
        int32_t position;
        int32_t doc_position;
        int32_t column_id;
    };
    std::vector<Document> documents;
    std::vector<bool> selected; // parallel to joins
};

namespace {

using db2sys::sqlf;

constexpr int kDqxNoXmlColumn = -343;
constexpr int kDqxTableNotInQuery = -344;

// The query table a constraint names: its place, or -1.
int32_t dqxTableIndex(_DB_StreamRecord* s, const WCHAR* table) {
    WCHAR owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
    db_parse_table_name(s->conn, table, s->user, nullptr, owner, name);
    for (int32_t i = 0; i < s->num_tables; ++i) {
        WCHAR o[DB_OWNER_UNITS] = {0}, n[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[i], s->user, nullptr, o, n);
        if (ZES_wstrcasecmp(o, owner) == 0 && ZES_wstrcasecmp(n, name) == 0)
            return i;
    }
    return -1;
}

// How the statement names query table i: a versioned table by its alias,
// another by its name as given.
std::u16string dqxReference(_DB_StreamRecord* s, const DB_QueryStream* q, int32_t i) {
    const _DB_StateSelect* sel = q->versioned;
    if (sel != nullptr && i < sel->table_count && sel->tables[i].registration_id != 0 &&
        sel->tables[i].alias != nullptr && sel->tables[i].alias[0] != 0)
        return sel->tables[i].alias;
    return s->tables[i];
}

bool dqxOwnDataTable(const _ZE_LogFile& log) {
    return (log.flags & DB_LOG_FLAG_STANDALONE) != 0 && log.logfile_pool_id <= 0;
}

// The constrained column: 0 with its entry and query table, -343, -344, or
// the cache's failure.
int dqxColumn(_DB_StreamRecord* s, const WCHAR* table, const WCHAR* column,
              const DB_XmlCacheEntry** entry, int32_t* index) {
    if (table == nullptr || column == nullptr)
        return kDqxNoXmlColumn;
    *index = dqxTableIndex(s, table);
    const int rc = db_xml_cache_get_named(s->conn, table, column, entry);
    if (rc != 0)
        return rc;
    return *index < 0 ? kDqxTableNotInQuery : 0;
}

int dqxXpath(_DB_StreamRecord* s, DB_QueryStream* q, DB_QueryXmlConstraints* x, const WCHAR* table,
             const WCHAR* column, const WCHAR* xpath) {
    _DB_ConnectionRecord* conn = s->conn;
    const DB_XmlCacheEntry* entry = nullptr;
    int32_t index = -1;
    int rc = dqxColumn(s, table, column, &entry, &index);
    if (rc != 0)
        return rc;
    ZE_REGINFO reg;
    rc = db_query_registration(s, s->tables[index], &reg);
    if (rc != 0)
        return rc;
    _ZE_LogFile log;
    LONG count = 0;
    rc = db_generate_xpath_logfile(conn, &reg, entry, xpath != nullptr ? xpath : u"", &log, &count);
    if (rc != 0)
        return rc;
    x->logs.emplace_back(log.logfile_name);
    rc = DB_log_get_by_name(conn, log.logfile_name, &log);
    if (rc != 0)
        return rc;
    WCHAR data[DB_NAME_OUT_UNITS];
    db_make_logfile_data_table_name(conn, &log, log.logfile_data_db, log.logfile_data_owner, data);
    // One alias a constraint: a column constrained twice is joined twice.
    int same = 0;
    for (const DB_QueryXmlConstraints::Join& j : x->joins)
        same += j.text.find(sqlf("XLF_%d ", int(entry->column_id))) != std::u16string::npos ||
                j.text.find(sqlf("XLF_%d_", int(entry->column_id))) != std::u16string::npos;
    const std::u16string alias = same == 0 ? sqlf("XLF_%d", int(entry->column_id))
                                           : sqlf("XLF_%d_%d", int(entry->column_id), same);
    const std::u16string ref = dqxReference(s, q, index);
    x->joins.push_back({index, sqlf(" INNER JOIN %U %U ON %U.%U = %U.zel_row_id", data,
                                    alias.c_str(), ref.c_str(), entry->column, alias.c_str())});
    if (!dqxOwnDataTable(log))
        x->conditions.push_back(
            sqlf("( %U.logfile_data_id = %d )", alias.c_str(), int(log.logfile_data_id)));
    return 0;
}

int dqxProperty(_DB_StreamRecord* s, DB_QueryStream* q, DB_QueryXmlConstraints* x,
                const WCHAR* table, const WCHAR* column, LONG wanted) {
    const DB_XmlCacheEntry* entry = nullptr;
    int32_t index = -1;
    const int rc = dqxColumn(s, table, column, &entry, &index);
    if (rc != 0)
        return rc;
    // The document table of a column is joined once.
    const std::u16string alias = sqlf("XDP_%d", int(entry->column_id));
    bool joined = false;
    for (const DB_QueryXmlConstraints::Join& j : x->joins)
        joined = joined || j.text.find(alias + u" ON") != std::u16string::npos;
    if (!joined) {
        WCHAR doc[DB_NAME_OUT_UNITS];
        db_make_xmldoc_table_name(entry->column_id, nullptr, entry->owner, doc);
        const std::u16string ref = dqxReference(s, q, index);
        x->joins.push_back({index, sqlf(" LEFT JOIN %U %U ON %U.zel_xml_id = %U.%U", doc,
                                        alias.c_str(), alias.c_str(), ref.c_str(), entry->column)});
    }
    // Property 0 is a document without conflicts, whose property was never
    // set.
    if (wanted == 0)
        x->property_conditions.push_back(sqlf(
            "( %U.zel_xml_id IS NOT NULL AND (%U.doc_property IS NULL OR %U.doc_property = 0) )",
            alias.c_str(), alias.c_str(), alias.c_str()));
    else
        x->property_conditions.push_back(
            sqlf("( %U.doc_property = %d )", alias.c_str(), int(wanted)));
    return 0;
}

// One log file of the documents each XPath constraint selects: 0 or the
// first failure.
int S_generate_xpath_logfiles(_DB_StreamRecord* s, DB_QueryStream* q, LONG count,
                              WCHAR* const* tables, WCHAR* const* columns, WCHAR* const* xpaths) {
    int rc = 0;
    for (LONG k = 0; rc == 0 && k < count; ++k)
        rc = dqxXpath(s, q, q->xml_constraints, tables ? tables[k] : nullptr,
                      columns ? columns[k] : nullptr, xpaths[k]);
    return rc;
}

} // namespace

int db_xml_column_init(_DB_StreamRecord* s, DB_QueryStream* q) {
    const _ZE_QueryInfo* info = s->queryinfo;
    const LONG xpaths = info != nullptr && info->xpath_exprs != nullptr ? info->num_xpath_exprs : 0;
    const LONG properties =
        info != nullptr && info->doc_property != nullptr ? info->num_doc_properties : 0;
    db_query_xml_free(s, q);
    if (xpaths <= 0 && properties <= 0)
        return 0;
    auto* x = new (std::nothrow) DB_QueryXmlConstraints();
    if (x == nullptr)
        return -12;
    q->xml_constraints = x;
    try {
        int rc = S_generate_xpath_logfiles(s, q, xpaths, info->xpath_tables, info->xpath_columns,
                                           info->xpath_exprs);
        for (LONG k = 0; rc == 0 && k < properties; ++k)
            rc = dqxProperty(s, q, x, info->doc_tables ? info->doc_tables[k] : nullptr,
                             info->doc_columns ? info->doc_columns[k] : nullptr,
                             info->doc_property[k]);
        if (rc != 0) {
            if (s->conn->xerr.zel_error == 0)
                s->conn->xerr.zel_error = rc;
            // The whole record: a refused XPath's detail text ("[...]", the
            // reader's message for its detail code) goes with it.
            const ZE_ERRORW& e = s->conn->xerr;
            db_set_xerr_fields(&s->xerr, e.zel_error, e.ext_error, e.err_msg1, e.err_msg2);
            db_query_xml_free(s, q);
        }
        return rc;
    } catch (const std::bad_alloc&) {
        db_query_xml_free(s, q);
        return -12;
    }
}

namespace {

// The column names of query table k as "SELECT *" describes them: 0 or the
// describe's code.
int dqxTableColumns(_DB_StreamRecord* s, int32_t k, std::vector<std::u16string>* names) {
    int16_t n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    const int rc = db_describe_table(s->conn, nullptr, nullptr, s->tables[k], &n, &defs);
    for (int16_t i = 0; rc == 0 && i < n; ++i)
        names->emplace_back(defs[i].column_name);
    std::free(defs);
    return rc;
}

// The query table of a select item's qualifier (-1 none named, -2 none
// found).
int32_t dqxItemTable(_DB_StreamRecord* s, const WCHAR* owner, const WCHAR* table) {
    if (table[0] == 0)
        return -1;
    for (int32_t k = 0; k < s->num_tables; ++k) {
        WCHAR o[DB_OWNER_UNITS] = {0}, t[DB_TABLE_UNITS] = {0};
        db_parse_table_name(s->conn, s->tables[k], s->user, nullptr, o, t);
        if (ZES_wstrcasecmp(t, table) == 0 && (owner[0] == 0 || ZES_wstrcasecmp(o, owner) == 0))
            return k;
    }
    return -2;
}

// The XML column of query table k named column, or null.
const DB_XmlCacheEntry* dqxXmlColumn(_DB_StreamRecord* s, int32_t k, const WCHAR* column) {
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          table[DB_TABLE_UNITS] = {0};
    if (s->tables[k] == nullptr ||
        DB_table_parse_name(s->conn, s->tables[k], database, owner, table) != 0)
        return nullptr;
    const DB_XmlCacheEntry* e = nullptr;
    return db_xml_cache_get(s->conn, database, owner, table, column, &e) == 0 ? e : nullptr;
}

} // namespace

int S_add_xml_select_columns(_DB_StreamRecord* s, DB_QueryStream* q, SQLStringBuilder* b,
                             const int32_t* written, int32_t user_columns) {
    const _ZE_QueryInfo* info = s->queryinfo;
    DB_QueryXmlConstraints* x = q->xml_constraints;
    // What an earlier writing of this statement selected goes.
    if (x != nullptr) {
        x->selected.resize(x->joins.size(), false);
        for (size_t j = x->joins.size(); j-- > 0;)
            if (x->selected[j]) {
                x->joins.erase(x->joins.begin() + long(j));
                x->selected.erase(x->selected.begin() + long(j));
            }
        x->documents.clear();
    }
    if (!q->has_xml || info == nullptr || info->columns == nullptr)
        return 0;
    _DB_ConnectionRecord* conn = s->conn;
    const ZE_ERRORW kept = conn->xerr;
    try {
        // The result columns by query table and name.
        struct Named {
            int32_t table;
            std::u16string name;
        };
        std::vector<Named> result;
        for (LONG i = 0; i < info->num_columns; ++i) {
            const WCHAR* item = info->columns[i];
            const int32_t from = int32_t(result.size());
            WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0},
                  name[DB_COLUMN_UNITS] = {0};
            if (ZES_wstrchr(item, u'(') == nullptr &&
                db_parse_column_name(conn, item, s->user, nullptr, owner, table, name) == 0) {
                const int32_t k = dqxItemTable(s, owner, table);
                if (ZES_wstrcmp(name, u"*") == 0) {
                    for (int32_t t = 0; t < s->num_tables; ++t) {
                        if (k != -1 && t != k)
                            continue;
                        std::vector<std::u16string> names;
                        int rc = dqxTableColumns(s, t, &names);
                        if (rc != 0)
                            return rc;
                        for (const std::u16string& n : names)
                            result.push_back({t, n});
                    }
                } else if (k >= 0) {
                    result.push_back({k, name});
                } else if (k == -1) {
                    // Unqualified: the one query table with such an XML column.
                    int32_t only = -1, matches = 0;
                    for (int32_t t = 0; t < s->num_tables; ++t)
                        if (dqxXmlColumn(s, t, name) != nullptr) {
                            only = t;
                            ++matches;
                        }
                    result.push_back({matches == 1 ? only : -1, name});
                }
            }
            // Items of another kind keep their places.
            const int32_t want = from + (written != nullptr ? written[i] : 1);
            while (int32_t(result.size()) < want)
                result.push_back({-1, u""});
            result.resize(size_t(want));
        }
        int rc = 0;
        for (size_t p = 0; p < result.size() && p < size_t(user_columns); ++p) {
            const Named& r = result[p];
            if (r.table < 0)
                continue;
            const DB_XmlCacheEntry* e = dqxXmlColumn(s, r.table, r.name.c_str());
            if (e == nullptr)
                continue;
            if (x == nullptr) {
                x = new DB_QueryXmlConstraints();
                q->xml_constraints = x;
            }
            x->selected.resize(x->joins.size(), false);
            // One document column a selected XML column.
            int32_t doc_position = -1;
            for (const DB_QueryXmlConstraints::Document& d : x->documents)
                if (d.column_id == e->column_id)
                    doc_position = d.doc_position;
            if (doc_position < 0) {
                doc_position = user_columns +
                               int32_t(std::count(x->selected.begin(), x->selected.end(), true));
                const std::u16string alias = sqlf("XSD_%d", int(e->column_id));
                // Rows whose document an XPath constraint selected have one.
                const bool searched = std::any_of(
                    x->joins.begin(), x->joins.end(), [&](const DB_QueryXmlConstraints::Join& j) {
                        return j.text.find(sqlf("XLF_%d ", int(e->column_id))) !=
                                   std::u16string::npos ||
                               j.text.find(sqlf("XLF_%d_", int(e->column_id))) !=
                                   std::u16string::npos;
                    });
                WCHAR doc[DB_NAME_OUT_UNITS];
                db_make_xmldoc_table_name(e->column_id, nullptr, e->owner, doc);
                const std::u16string ref = dqxReference(s, q, r.table);
                x->joins.push_back({r.table, sqlf(" %s JOIN %U %U ON %U.zel_xml_id = %U.%U",
                                                  searched ? "INNER" : "LEFT", doc, alias.c_str(),
                                                  alias.c_str(), ref.c_str(), e->column)});
                x->selected.push_back(true);
                rc = db_SQLstring_concatW(b, sqlf("%U.xml_doc, ", alias.c_str()).c_str());
                if (rc != 0)
                    break;
            }
            x->documents.push_back({int32_t(p), doc_position, e->column_id});
        }
        conn->xerr = kept;
        return rc;
    } catch (const std::bad_alloc&) {
        conn->xerr = kept;
        return -12;
    }
}

int db_query_xml_document_column(const DB_QueryStream* q, int32_t position) {
    const DB_QueryXmlConstraints* x = q != nullptr ? q->xml_constraints : nullptr;
    if (x == nullptr)
        return -1;
    for (const DB_QueryXmlConstraints::Document& d : x->documents)
        if (d.position == position)
            return d.doc_position;
    return -1;
}

int32_t db_query_xml_document_count(const DB_QueryStream* q) {
    const DB_QueryXmlConstraints* x = q != nullptr ? q->xml_constraints : nullptr;
    if (x == nullptr)
        return 0;
    int32_t n = 0;
    for (size_t j = 0; j < x->selected.size(); ++j)
        n += x->selected[j] ? 1 : 0;
    return n;
}

int S_add_xml_tables_to_from(const DB_QueryStream* q, int32_t table_index, SQLStringBuilder* b) {
    const DB_QueryXmlConstraints* x = q->xml_constraints;
    if (x == nullptr)
        return 0;
    int rc = 0;
    for (const DB_QueryXmlConstraints::Join& j : x->joins) {
        if (j.table_index != table_index)
            continue;
        // The table's trailing comma goes behind its joins.
        const uint32_t units = b->used / sizeof(WCHAR);
        if (units > 0 && b->text[units - 1] == u',')
            b->text[units - 1] = u' ';
        rc = db_SQLstring_concatW(b, j.text.c_str());
        if (rc == 0)
            rc = db_SQLstring_concat(b, ",");
        if (rc != 0)
            return rc;
    }
    return 0;
}

int S_add_xml_where_clause(const DB_QueryStream* q, SQLStringBuilder* b) {
    const DB_QueryXmlConstraints* x = q->xml_constraints;
    if (x == nullptr)
        return 0;
    std::u16string text;
    for (const std::u16string& c : x->conditions)
        text += (text.empty() ? u"" : u" AND ") + c;
    if (x->property_conditions.size() == 1) {
        text += (text.empty() ? u"" : u" AND ") + x->property_conditions[0];
    } else if (!x->property_conditions.empty()) {
        std::u16string any;
        for (const std::u16string& c : x->property_conditions)
            any += (any.empty() ? u"" : u" OR ") + c;
        text += (text.empty() ? u"(" : u" AND (") + any + u")";
    }
    if (text.empty())
        return 0;
    const bool empty = b->text == nullptr || b->text[0] == 0;
    int rc = db_SQLstring_concat(b, empty ? " WHERE " : " AND ");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, text.c_str());
    return rc;
}

void db_query_xml_free(_DB_StreamRecord* s, DB_QueryStream* q) {
    DB_QueryXmlConstraints* x = q != nullptr ? q->xml_constraints : nullptr;
    if (x == nullptr)
        return;
    q->xml_constraints = nullptr;
    _DB_ConnectionRecord* conn = s != nullptr ? s->conn : nullptr;
    if (conn != nullptr && !x->logs.empty()) {
        // The error of what failed before stays.
        const ZE_ERRORW kept = conn->xerr;
        for (const std::u16string& name : x->logs)
            DB_log_delete(conn, name.c_str());
        conn->xerr = kept;
    }
    delete x;
}
