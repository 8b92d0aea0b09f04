// The versioned parts of a query stream's statement: the tables the state
// selection reads through their version filters, the alias forms of the
// select-list items that name them, the user's where and by clauses
// rewritten to the aliases, and the markers of the version filters.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbquery.h"
#include "dbstate_select.h"
#include "dbstate_select_std.h"
#include "dbstream.h"
#include "zel_stream.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Decides what can belong to a name, with every unit above 127 counted in, so accented letters do
// not end one. The clause rewriting uses it to refuse a match in mid-name: in "MYROADS.ID" the R
// stands behind a Y, so the pattern "ROADS." does not apply there.
bool dqvIdentUnit(WCHAR c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#' || c == u'@' || c > 127;
}

// Folds only a to z, and one unit always gives one unit. The upper-case copy of a text therefore
// has the length and offsets of the text itself, which db_parse_user_clause_of relies on when it
// reads both at the same index.
WCHAR dqvUpper(WCHAR c) {
    return c >= u'a' && c <= u'z' ? WCHAR(c - 32) : c;
}

// The owner and table of an entry's name (the stream's user the default
// owner); database is empty without a database part.
void dqvEntryName(_DB_ConnectionRecord* conn, const WCHAR* user, const _DB_StateSelectTable& e,
                  WCHAR* database, WCHAR* owner, WCHAR* table) {
    // Emptied first, so an entry without a table name leaves three empty strings and not stale
    // ones.
    database[0] = owner[0] = table[0] = 0;
    if (e.table_name != nullptr)
        db_parse_table_name(conn, e.table_name, user, database, owner, table);
}

void dqvEntryName(_DB_StreamRecord* s, const _DB_StateSelectTable& e, WCHAR* database, WCHAR* owner,
                  WCHAR* table) {
    dqvEntryName(s->conn, s->user, e, database, owner, table);
}

// The test for an entry that is read through its version filter. The loops over a selection's
// entries skip all others, which is why the code after the test uses alias and table_name without
// a null check.
bool dqvVersioned(const _DB_StateSelectTable& e) {
    return e.registration_id != 0 && e.alias != nullptr && e.alias[0] != 0 &&
           e.table_name != nullptr;
}

// The last part of a dotted reference as written (quotes kept) and where
// the qualifier ends (null: unqualified).
const WCHAR* dqvLastPart(const WCHAR* text, const WCHAR** dot) {
    *dot = nullptr;
    // A point inside double quotes does not separate parts: T."A.B" gives the part "A.B" with its
    // quotes, and dot stays at the point behind T. A doubled quote inside a name flips the flag
    // twice and so changes nothing.
    bool quoted = false;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p == u'"')
            quoted = !quoted;
        else if (*p == u'.' && !quoted)
            *dot = p;
    }
    return *dot != nullptr ? *dot + 1 : text;
}

// A reference ("col", "t.col", "o.t.col", "t.*") in its versioned form.
std::u16string dqvAliasReference(_DB_StreamRecord* s, const _DB_StateSelect* sel,
                                 const WCHAR* ref) {
    const WCHAR* start = ref;
    while (*start == u' ')
        ++start;
    const WCHAR* dot = nullptr;
    const WCHAR* name = dqvLastPart(start, &dot);
    // A column without a qualifier names no table, so it goes back exactly as written, leading
    // blanks included.
    if (dot == nullptr)
        return std::u16string(ref);
    WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, column[DB_COLUMN_UNITS] = {0};
    db_parse_column_name(s->conn, start, s->user, nullptr, owner, table, column);
    // The parsed column is not used further: the output takes the name as it was written, so its
    // quotes survive. With the alias a1 for GIS.ROADS, "GIS.ROADS.ID" becomes "a1.ID" and
    // "GIS.ROADS.*" becomes "a1.*".
    const _DB_StateSelectTable* e = db_query_version_entry(s, sel, owner, table, nullptr);
    if (e == nullptr)
        return std::u16string(ref);
    std::u16string out(e->alias);
    out += u'.';
    out += name;
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

// One pattern of the clause rewriting: the text to find (upper case) and
// the alias it becomes.
struct DqvPattern {
    // Ends in a point, as in "GIS.ROADS.", so that a longer name such as GIS.ROADS2 does not
    // match.
    std::u16string find;
    // Points into the selection's entry and is not owned, so patterns must not outlive the
    // selection. While the list is being built, null marks a table name that several entries
    // share.
    const WCHAR* alias;
    bool qualified;
};

std::u16string dqvUpperText(const WCHAR* text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = dqvUpper(c);
    return out;
}

std::vector<DqvPattern> dqvPatterns(_DB_ConnectionRecord* conn, const WCHAR* user,
                                    const _DB_StateSelect* sel) {
    // Two lists, joined at the end with the qualified patterns in front, because the rewriting
    // takes the first hit. For a table ROADS of an owner ROADS, the text "ROADS.ROADS.ID" must
    // match "ROADS.ROADS." as a whole; the bare "ROADS." would replace only the owner.
    std::vector<DqvPattern> qualified, bare;
    for (int32_t i = 0; i < sel->table_count; ++i) {
        const _DB_StateSelectTable& e = sel->tables[i];
        if (!dqvVersioned(e))
            continue;
        WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
              table[DB_TABLE_UNITS] = {0};
        dqvEntryName(conn, user, e, database, owner, table);
        // A database part is written only when the entry's name carries one.
        int dots = 0;
        for (const WCHAR* p = e.table_name; *p; ++p)
            dots += *p == u'.';
        std::u16string q;
        if (dots >= 2 && database[0] != 0) {
            q = dqvUpperText(database);
            q += u'.';
        }
        q += dqvUpperText(owner);
        q += u'.';
        q += dqvUpperText(table);
        q += u'.';
        qualified.push_back({q, e.alias, true});
        std::u16string b = dqvUpperText(table);
        b += u'.';
        bool shared = false;
        // A bare table name held by two entries is ambiguous, so it loses its alias in every
        // pattern that carries it. With A.ROADS and B.ROADS, "ROADS.ID" stays as written, while
        // "A.ROADS.ID" is still rewritten.
        for (DqvPattern& p : bare)
            if (p.find == b) {
                p.alias = nullptr;
                shared = true;
            }
        bare.push_back({b, shared ? nullptr : e.alias, false});
    }
    for (const DqvPattern& p : bare)
        if (p.alias != nullptr)
            qualified.push_back(p);
    return qualified;
}

// The full name of an entry's table, as the plain tables of the query.
void dqvFullName(_DB_StreamRecord* s, const _DB_StateSelectTable& e, WCHAR* full) {
    WCHAR database[DB_DATABASE_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
          table[DB_TABLE_UNITS] = {0};
    db_parse_table_name(s->conn, e.table_name, s->user, database, owner, table);
    // An empty database part is passed as null, so the name is made from owner and table.
    DB_table_make_name(database[0] != 0 ? database : nullptr, owner, table, full);
}

} // namespace

// Gives the stream's selection only if at least one entry is versioned. A null result tells
// DB_stream_init_query_layer to put the stream's former selection back.
const _DB_StateSelect* db_query_state_select(const _DB_StreamRecord* s) {
    const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
    if (sel == nullptr || sel->tables == nullptr)
        return nullptr;
    for (int32_t i = 0; i < sel->table_count; ++i)
        if (dqvVersioned(sel->tables[i]))
            return sel;
    return nullptr;
}

const _DB_StateSelectTable* db_query_version_entry(_DB_StreamRecord* s, const _DB_StateSelect* sel,
                                                   const WCHAR* owner, const WCHAR* table,
                                                   int32_t* index) {
    // An empty table name finds nothing, even in a selection of one table; unqualified references
    // are left to the callers.
    if (sel == nullptr || table == nullptr || table[0] == 0)
        return nullptr;
    // Counted ahead of the search, since the owner may be ignored only when the selection has a
    // single entry and that entry is versioned. One versioned entry beside a plain one still needs
    // a matching owner.
    int32_t versioned = 0;
    for (int32_t i = 0; i < sel->table_count; ++i)
        versioned += dqvVersioned(sel->tables[i]) ? 1 : 0;
    for (int32_t i = 0; i < sel->table_count; ++i) {
        const _DB_StateSelectTable& e = sel->tables[i];
        if (!dqvVersioned(e))
            continue;
        WCHAR database[DB_DATABASE_UNITS] = {0}, eowner[DB_OWNER_UNITS] = {0},
              etable[DB_TABLE_UNITS] = {0};
        dqvEntryName(s, e, database, eowner, etable);
        if (ZES_wstrcasecmp(etable, table) != 0)
            continue;
        // One versioned table: its name alone identifies it.
        if ((owner != nullptr && owner[0] != 0 && ZES_wstrcasecmp(eowner, owner) == 0) ||
            (sel->table_count == 1 && versioned == 1)) {
            // The index is optional; the returned entry belongs to the selection.
            if (index != nullptr)
                *index = i;
            return &e;
        }
    }
    return nullptr;
}

int db_query_version_item(_DB_StreamRecord* s, const _DB_StateSelect* sel, const WCHAR* column,
                          SQLStringBuilder* b) {
    try {
        std::u16string item;
        const WCHAR* open = column;
        while (*open && *open != u'(')
            ++open;
        const size_t n = ZES_wstrlen(column);
        // Everything between the first "(" and the closing ")" is taken as one reference.
        // "COUNT(DISTINCT ROADS.ID)" is split into "COUNT(", "DISTINCT " and "ROADS.ID", and comes
        // out as "COUNT(DISTINCT a1.ID)" for the alias a1.
        if (*open == u'(' && n > 0 && column[n - 1] == u')') {
            // An aggregate keeps its function; its argument takes the alias form.
            item.assign(column, size_t(open - column) + 1);
            std::u16string arg(open + 1, column + n - 1);
            // "DISTINCT " is nine units long, and something must follow it. Left in the argument,
            // the word would be parsed as part of the table's qualifier.
            if (arg.size() > 9 && dqvUpperText(arg.substr(0, 9).c_str()) == u"DISTINCT ") {
                item += arg.substr(0, 9);
                arg.erase(0, 9);
            }
            item += dqvAliasReference(s, sel, arg.c_str());
            item += u')';
        } else {
            item = dqvAliasReference(s, sel, column);
        }
        // Each item ends in ", "; S_make_select_statement relies on that when it removes the last
        // comma of the list.
        int rc = db_SQLstring_concatW(b, item.c_str());
        if (rc == 0)
            rc = db_SQLstring_concat(b, ", ");
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_query_version_rowid(_DB_StreamRecord* s, const _DB_StateSelect* sel, const WCHAR* column,
                           SQLStringBuilder* b, int* handled) {
    *handled = 0;
    const WCHAR* dot = nullptr;
    dqvLastPart(column, &dot);
    const _DB_StateSelectTable* e = nullptr;
    // An unqualified row id goes to the first versioned entry of the selection; a qualified one
    // must name its table.
    if (dot == nullptr) {
        for (int32_t i = 0; i < sel->table_count && e == nullptr; ++i)
            if (dqvVersioned(sel->tables[i]))
                e = &sel->tables[i];
    } else {
        WCHAR owner[DB_OWNER_UNITS] = {0}, table[DB_TABLE_UNITS] = {0}, name[DB_COLUMN_UNITS] = {0};
        db_parse_column_name(s->conn, column, s->user, nullptr, owner, table, name);
        e = db_query_version_entry(s, sel, owner, table, nullptr);
    }
    // No entry is not an error here: handled stays 0, and the select list turns that into
    // DB_QUERY_ROW_ID_UNRESOLVED. An entry without a row id column does fail at once.
    if (e == nullptr)
        return 0;
    if (e->row_id_column == nullptr || e->row_id_column[0] == 0)
        return DB_QUERY_NO_ROWID_COLUMN;
    *handled = 1;
    int rc = db_SQLstring_concatW(b, e->alias);
    if (rc == 0)
        rc = db_SQLstring_concat(b, ".");
    if (rc == 0)
        rc = db_SQLstring_concatW(b, e->row_id_column);
    // The result column carries the same name whatever the table calls its row id: "a1.OBJECTID
    // ZE_ROW_ID, ".
    if (rc == 0)
        rc = db_SQLstring_concat(b, " ZE_ROW_ID, ");
    return rc;
}

int db_parse_user_clause(_DB_StreamRecord* s, const _DB_StateSelect* sel, const WCHAR* text,
                         WCHAR** out) {
    return db_parse_user_clause_of(s->conn, s->user, sel, text, out);
}

int db_parse_user_clause_of(_DB_ConnectionRecord* conn, const WCHAR* user,
                            const _DB_StateSelect* sel, const WCHAR* text, WCHAR** out) {
    *out = nullptr;
    // No text is a success with a null result. As out is set only once the copy is complete, a
    // caller can free it after a failure too.
    if (text == nullptr)
        return 0;
    try {
        // The selection must not be null: its entries and its table count are read without a test.
        const std::vector<DqvPattern> patterns = dqvPatterns(conn, user, sel);
        const std::u16string upper = dqvUpperText(text);
        std::u16string result;
        result.reserve(upper.size() + 32 * size_t(sel->table_count));
        const size_t n = upper.size();
        WCHAR quote = 0;
        for (size_t i = 0; i < n;) {
            const WCHAR c = text[i];
            // Quoted text is copied untouched, so a literal such as 'ROADS.X' keeps its content. A
            // doubled quote closes and reopens at once, which leaves the text behind it quoted.
            if (quote != 0) {
                result += c;
                if (c == quote)
                    quote = 0;
                ++i;
                continue;
            }
            if (c == u'\'' || c == u'"') {
                quote = c;
                result += c;
                ++i;
                continue;
            }
            // A reference starts a name: not behind a point or a name's unit.
            const bool starts = i == 0 || (!dqvIdentUnit(text[i - 1]) && text[i - 1] != u'.');
            const DqvPattern* hit = nullptr;
            for (const DqvPattern& p : patterns)
                if (starts && upper.compare(i, p.find.size(), p.find) == 0) {
                    hit = &p;
                    break;
                }
            if (hit == nullptr) {
                result += c;
                ++i;
                continue;
            }
            result += hit->alias;
            result += u'.';
            // The pattern includes its last point, which was just written behind the alias. For
            // "GIS.ROADS.ID" the index moves from 0 to 10, and "ID" is copied next.
            i += hit->find.size();
        }
        // Allocated with malloc because the caller owns the copy and releases it with free.
        auto* copy = static_cast<WCHAR*>(std::malloc((result.size() + 1) * sizeof(WCHAR)));
        if (copy == nullptr)
            return ZE_OUT_OF_SVMEM;
        std::memcpy(copy, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
        *out = copy;
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_query_version_filter(_DB_StreamRecord* s, const _DB_StateSelect* sel, int32_t index,
                            SQLStringBuilder* b) {
    const _DB_StateSelectTable& e = sel->tables[index];
    WCHAR full[DB_DATABASE_UNITS + DB_OWNER_UNITS + DB_TABLE_UNITS + 3];
    dqvFullName(s, e, full);
    int rc = db_make_state_select_clause(s->conn, s, sel, nullptr, full, s->user, index, 0, nullptr,
                                         nullptr, nullptr, b);
    // The comma separates this table from the next one in the FROM list.
    if (rc == 0)
        rc = db_SQLstring_concat(b, ",");
    return rc;
}

int db_query_version_search_filter(_DB_StreamRecord* s, DB_QueryStream* q, int32_t index,
                                   const WCHAR* spatial_column) {
    const _DB_StateSelect* sel = q->versioned;
    if (sel == nullptr || index < 0 || index >= sel->table_count || q->from_text.text == nullptr)
        return ZE_INVALID_POINTER;
    const _DB_StateSelectTable& e = sel->tables[index];
    WCHAR full[DB_DATABASE_UNITS + DB_OWNER_UNITS + DB_TABLE_UNITS + 3];
    dqvFullName(s, e, full);
    ZE_FILTER filter;
    std::memset(&filter, 0, sizeof filter);
    ZES_wstrncpy(filter.column, spatial_column, ZE_FILTER_COLUMN_UNITS - 1);
    WCHAR *old_text = nullptr, *new_text = nullptr;
    // The clause is made twice, without and with the spatial column, to learn which text to look
    // for and what to put in its place. This works only while the selection yields the same text
    // as when the FROM clause was written.
    int rc = db_make_state_select_clause(s->conn, s, sel, nullptr, full, s->user, index, 0,
                                         &old_text, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_make_state_select_clause(s->conn, s, sel, &filter, full, s->user, index, 0,
                                         &new_text, nullptr, nullptr, nullptr);
    // Frees both texts on every way out, also when only the first was made.
    struct Texts {
        WCHAR *a, *b;
        ~Texts() {
            std::free(a);
            std::free(b);
        }
    } owned{old_text, new_text};
    if (rc != 0)
        return rc;
    if (old_text == nullptr || new_text == nullptr)
        return ZE_OUT_OF_SVMEM;
    try {
        std::u16string from(q->from_text.text);
        const size_t at = from.find(old_text);
        // Written for an earlier search already; else the filter written
        // for the query is no longer in its FROM text.
        if (at == std::u16string::npos)
            return from.find(new_text) != std::u16string::npos ? 0 : ZE_INVALID_POINTER;
        from.replace(at, ZES_wstrlen(old_text), new_text);
        // The builder can be reset now because from is a copy of its text. Only the FROM text
        // changes here; sql_text still holds the earlier statement until it is assembled again.
        db_SQLstring_reset(&q->from_text);
        return db_SQLstring_concatW(&q->from_text, from.c_str());
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int db_query_version_markers(_DB_StreamRecord* s, const _DB_StateSelect* sel, int32_t* count) {
    *count = 0;
    auto* set = static_cast<DB_StateSelectParamSet*>(s->state_select_params);
    for (int32_t i = 0; sel != nullptr && i < sel->table_count; ++i) {
        if (!dqvVersioned(sel->tables[i]))
            continue;
        // An entry without recorded parameters adds no markers. The total moves the client's
        // parameters back: with a log file marker and three version markers, the first of them is
        // marker 1 + 1 + 3 = 5.
        const DB_StateSelectParams* list =
            set != nullptr ? db_find_state_select_params(set, sel->tables[i].registration_id)
                           : nullptr;
        for (int32_t k = 0; list != nullptr && k < list->count; ++k)
            *count += db_state_select_kind_markers(list->kinds[k]);
    }
    return 0;
}

int db_query_bind_version_markers(_DB_StreamRecord* s, const _DB_StateSelect* sel,
                                  db2cli::SQLHSTMT stmt, int32_t* next_marker) {
    // Takes the same entries in the same order as db_query_version_markers; the two must agree, or
    // the client's parameters land on the wrong markers. The marker position is handed from table
    // to table.
    for (int32_t i = 0; sel != nullptr && i < sel->table_count; ++i) {
        if (!dqvVersioned(sel->tables[i]))
            continue;
        const int rc =
            db_bind_state_select_params_on(s, sel->tables[i].registration_id, stmt, next_marker);
        // Stops at the first failure; tables before it have had their bind call already.
        if (rc != 0)
            return rc;
    }
    return 0;
}
