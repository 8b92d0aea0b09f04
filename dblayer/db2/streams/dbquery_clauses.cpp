// The FROM and WHERE clauses of a query stream's statement, and the checks
// that keep the client's names and clauses in the places the statement
// gives them.

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dblog.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zeldb_streams.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

bool dqcIdentUnit(WCHAR c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#' || c == u'@' || c > 127;
}

bool dqcNameOk(const WCHAR* text, bool star) {
    if (text == nullptr)
        return false;
    const WCHAR* p = text;
    while (*p == u' ')
        ++p;
    if (*p == 0)
        return false;
    for (;;) {
        if (star && *p == u'*') {
            ++p;
            break;
        }
        if (*p == u'"') {
            const WCHAR* start = ++p;
            while (*p && *p != u'"')
                ++p;
            if (*p != u'"' || p == start)
                return false;
            ++p;
        } else {
            const WCHAR* start = p;
            while (dqcIdentUnit(*p))
                ++p;
            if (p == start)
                return false;
        }
        if (*p != u'.')
            break;
        ++p;
    }
    while (*p == u' ')
        ++p;
    return *p == 0;
}

bool dqcWordAt(const WCHAR* p, const WCHAR* start, const char* word) {
    const size_t n = std::strlen(word);
    if (p > start && dqcIdentUnit(p[-1]))
        return false;
    for (size_t i = 0; i < n; ++i) {
        WCHAR c = p[i];
        if (c >= u'a' && c <= u'z')
            c = WCHAR(c - 32);
        if (c != WCHAR(word[i]))
            return false;
    }
    return !dqcIdentUnit(p[n]);
}

int dqcAppend(SQLStringBuilder* b, const WCHAR* a, const char* sep = nullptr) {
    int rc = db_SQLstring_concatW(b, a);
    if (rc == 0 && sep != nullptr)
        rc = db_SQLstring_concat(b, sep);
    return rc;
}

// A joiner: " where " when the text is still empty, else " and " (capitals
// for the keyset and XML parts).
int dqcJoin(SQLStringBuilder* b, bool capitals) {
    const bool empty = b->text == nullptr || b->text[0] == 0;
    if (capitals)
        return db_SQLstring_concat(b, empty ? " WHERE " : " AND ");
    return db_SQLstring_concat(b, empty ? " where " : " and ");
}

// A versioned query reads its log file inside the version filter of the
// table of the log file's registration.
bool dqcLogInFilter(const DB_QueryStream* q) {
    const _DB_StateSelect* sel = q->versioned;
    if (sel == nullptr || q->logfile == nullptr || sel->log_file == nullptr)
        return false;
    for (int32_t i = 0; i < sel->table_count; ++i)
        if (sel->tables[i].registration_id != 0 &&
            sel->tables[i].registration_id == q->logfile->registration_id)
            return true;
    return false;
}

bool dqcVersionedAt(const DB_QueryStream* q, int32_t i) {
    const _DB_StateSelect* sel = q->versioned;
    return sel != nullptr && i < sel->table_count && sel->tables[i].registration_id != 0 &&
           sel->tables[i].alias != nullptr && sel->tables[i].alias[0] != 0;
}

// The versioned entry a keyset's table names: its place, or -1.
int32_t dqcKeysetEntry(_DB_StreamRecord* s, const DB_QueryStream* q) {
    if (q->versioned == nullptr || s->keyset == nullptr)
        return -1;
    const auto* k = static_cast<const ZE_KEYSET_PARAMS*>(s->keyset);
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0};
    db_parse_table_name(s->conn, k->target_table, s->user, nullptr, owner, table);
    int32_t index = -1;
    if (db_query_version_entry(s, q->versioned, owner, table, &index) == nullptr)
        return -1;
    return index;
}

} // namespace

int db_query_check_name(const WCHAR* text, int star) {
    return dqcNameOk(text, star != 0) ? 0 : DB_QUERY_SYNTAX;
}

namespace {

// A name of the query or one aggregate over one name: "COUNT(*)", "MAX(T.A)",
// "COUNT(DISTINCT A)".
bool dqcNameOrAggregate(const WCHAR* text) {
    if (dqcNameOk(text, true))
        return true;
    // One aggregate over one name: "COUNT(*)", "MAX(T.A)", "COUNT(DISTINCT A)".
    const WCHAR* open = text;
    while (*open && *open != u'(')
        ++open;
    if (*open != u'(' || open == text)
        return false;
    for (const WCHAR* p = text; p < open; ++p)
        if (!dqcIdentUnit(*p))
            return false;
    const size_t n = ZES_wstrlen(open + 1);
    if (n < 2 || open[n] != u')' || n >= ZE_QUERYINFO_COLUMN_UNITS)
        return false;
    WCHAR inner[ZE_QUERYINFO_COLUMN_UNITS];
    std::memcpy(inner, open + 1, (n - 1) * sizeof(WCHAR));
    inner[n - 1] = 0;
    const WCHAR* arg = inner;
    if (dqcWordAt(arg, arg, "DISTINCT") && arg[8] == u' ')
        arg += 9;
    return dqcNameOk(arg, true);
}

} // namespace

int db_query_check_column(const WCHAR* text) {
    if (text == nullptr)
        return DB_QUERY_SYNTAX;
    // A name or an aggregate over one as such; any other item an expression
    // that stays one item of the select list (the layers' common check).
    if (dqcNameOrAggregate(text))
        return 0;
    return db_check_query_column(text) == 0 ? 0 : DB_QUERY_SYNTAX;
}

int db_query_check_clause(const WCHAR* text) {
    if (text == nullptr)
        return 0;
    int depth = 0;
    for (const WCHAR* p = text; *p; ++p) {
        const WCHAR c = *p;
        if (c == u'\'' || c == u'"') {
            // A literal or a delimited name; a doubled quote stays inside.
            for (++p;; ++p) {
                if (*p == 0)
                    return DB_QUERY_SYNTAX;
                if (*p == c) {
                    if (p[1] != c)
                        break;
                    ++p;
                }
            }
            continue;
        }
        if (c == u';' || (c == u'-' && p[1] == u'-') || (c == u'/' && p[1] == u'*'))
            return DB_QUERY_SYNTAX;
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return DB_QUERY_SYNTAX;
        else if (depth == 0 && (dqcWordAt(p, text, "UNION") || dqcWordAt(p, text, "INTERSECT") ||
                                dqcWordAt(p, text, "EXCEPT")))
            return DB_QUERY_SYNTAX;
    }
    return depth == 0 ? 0 : DB_QUERY_SYNTAX;
}

int S_make_from_clause(_DB_StreamRecord* s, DB_QueryStream* q) {
    _DB_ConnectionRecord* conn = s->conn;
    SQLStringBuilder* b = &q->from_text;
    db_SQLstring_reset(b);
    if (s->num_tables <= 0)
        return DB_QUERY_SYNTAX;
    int rc = db_SQLstring_concat(b, "from ");
    s->keyset_index = dqcKeysetEntry(s, q);
    if (rc == 0 && q->logfile != nullptr && !dqcLogInFilter(q)) {
        WCHAR *subselect = nullptr, *condition = nullptr;
        rc = db_log_make_query_texts(conn, q->logfile, &subselect, &condition, &q->logfile_marker);
        if (rc == 0)
            rc = db_SQLstring_concatW(b, subselect);
        std::free(subselect);
        std::free(condition);
    }
    if (rc == 0 && s->keyset != nullptr && s->keyset_index < 0 && conn->keyset_table_name[0] != 0) {
        rc = db_SQLstring_concat(b, " ");
        if (rc == 0)
            rc = dqcAppend(b, conn->keyset_table_name, " KS,");
    }
    for (int32_t i = 0; rc == 0 && i < s->num_tables; ++i) {
        if (db_query_check_name(s->tables[i], 0) != 0)
            return DB_QUERY_SYNTAX;
        if (dqcVersionedAt(q, i)) {
            rc = db_SQLstring_concat(b, " ");
            if (rc == 0)
                rc = db_query_version_filter(s, q->versioned, i, b);
            if (rc == 0)
                rc = S_add_xml_tables_to_from(q, i, b);
            continue;
        }
        WCHAR database[DB_DATABASE_UNITS], owner[DB_OWNER_UNITS], table[DB_TABLE_UNITS];
        db_parse_table_name(conn, s->tables[i], s->user, database, owner, table);
        rc = db_SQLstring_concat(b, " ");
        if (rc == 0 && database[0] != 0)
            rc = dqcAppend(b, database, ".");
        if (rc == 0)
            rc = dqcAppend(b, owner, ".");
        if (rc == 0)
            rc = dqcAppend(b, table, ",");
        if (rc == 0)
            rc = S_add_xml_tables_to_from(q, i, b);
    }
    if (rc != 0)
        return rc;
    // The last comma becomes a blank.
    b->text[b->used / sizeof(WCHAR) - 1] = u' ';
    return 0;
}

namespace {

// The markers of the client's clause (question marks outside literals and
// delimited names).
int dqcMarkers(const WCHAR* text) {
    int n = 0;
    WCHAR quote = 0;
    for (const WCHAR* p = text; p != nullptr && *p; ++p) {
        if (quote != 0) {
            if (*p == quote)
                quote = 0; // a doubled quote closes and opens again
        } else if (*p == u'\'' || *p == u'"') {
            quote = *p;
        } else if (*p == u'?') {
            ++n;
        }
    }
    return n;
}

// The values the client binds and the markers of its clause agree, one
// value a marker (the server refused the types that do not bind).
int dqcParametersAgree(const _DB_StreamRecord* s, const WCHAR* where) {
    const int values = s->queryinfo != nullptr && s->queryinfo->num_parameters > 0
                           ? s->queryinfo->num_parameters
                           : 0;
    return dqcMarkers(where) == values ? 0 : ZE_INVALID_PARAM_VALUE;
}

} // namespace

int S_make_where_clause(_DB_StreamRecord* s, DB_QueryStream* q) {
    SQLStringBuilder* b = &q->where_text;
    db_SQLstring_reset(b);
    int rc = db_SQLstring_concat(b, "");
    const WCHAR* where = s->where;
    if (where != nullptr) {
        while (*where == u' ' || *where == u'\t')
            ++where;
        if (ZES_wstrncasecmp(where, u"where ", 6) == 0)
            where += 6;
    }
    if (rc == 0)
        rc = dqcParametersAgree(s, where);
    if (rc == 0 && where != nullptr && *where != 0) {
        rc = db_query_check_clause(where);
        WCHAR* rewritten = nullptr;
        if (rc == 0 && q->versioned != nullptr)
            rc = db_parse_user_clause(s, q->versioned, where, &rewritten);
        if (rc == 0)
            rc = dqcJoin(b, false);
        if (rc == 0)
            rc = db_SQLstring_concat(b, "(");
        if (rc == 0)
            rc = dqcAppend(b, rewritten != nullptr ? rewritten : where, ")");
        std::free(rewritten);
    }
    if (rc == 0 && q->logfile != nullptr && !dqcLogInFilter(q)) {
        WCHAR *subselect = nullptr, *condition = nullptr;
        int32_t marker = 0;
        rc = db_log_make_query_texts(s->conn, q->logfile, &subselect, &condition, &marker);
        if (rc == 0)
            rc = dqcJoin(b, false);
        if (rc == 0)
            rc = db_SQLstring_concatW(b, condition);
        std::free(subselect);
        std::free(condition);
    }
    if (rc == 0 && s->keyset != nullptr && s->keyset_index < 0) {
        const auto* k = static_cast<const ZE_KEYSET_PARAMS*>(s->keyset);
        if (db_query_check_name(k->keyset_column, 0) != 0 ||
            db_query_check_name(k->target_table, 0) != 0 ||
            db_query_check_name(k->target_column, 0) != 0)
            return DB_QUERY_SYNTAX;
        rc = dqcJoin(b, true);
        if (rc == 0)
            rc = db_SQLstring_concat(b, "(KS.");
        if (rc == 0)
            rc = dqcAppend(b, k->keyset_column, " = ");
        if (rc == 0)
            rc = dqcAppend(b, k->target_table, ".");
        if (rc == 0)
            rc = dqcAppend(b, k->target_column, " AND KS.keyset_id = ?) ");
    }
    if (rc == 0)
        rc = S_add_xml_where_clause(q, b);
    return rc;
}
