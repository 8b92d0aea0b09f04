// Versioned reads of layer and table queries (dbvquery.h): the subquery of
// each versioned table, the client's references to those tables rewritten
// to the subqueries' aliases, and the state values bound on the statement.

#include "dbvquery.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Turns a state selection into SQL and bind values for queries on versioned tables. A table counts
// as versioned when its registration id is not 0 and the selection's type asks for versioned
// reads; most functions here do nothing, or report no match, otherwise.
// S_make_version_table_source builds the subquery of one table, db_parse_user_clause points the
// client's column references at the subquery aliases, and the bind functions supply the
// placeholders once the statement is prepared. Bound values live in the stream, whose memory must
// outlast the statement's execution. Names are compared after upper-casing, with the current user
// as the default owner.
constexpr uint16_t kVarnum = 6; // Oracle's VARNUM
constexpr uint16_t kVqueryInteger = 3;
constexpr int kNoSuchName = 1036; // the statement has no such placeholder

// Changes ASCII letters only and one unit for one unit, so an upper-cased copy keeps the length
// and positions of its source. db_parse_user_clause depends on that.
WCHAR upper(WCHAR c) {
    return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c;
}

std::u16string upperOf(const std::u16string& s) {
    std::u16string u = s;
    for (WCHAR& c : u)
        c = upper(c);
    return u;
}

// Tells whether a unit can belong to a name. The double quote counts, so a name just behind an
// opening quote is not taken for an unquoted one, and so does every unit from 0x80 up, so a match
// cannot begin inside a name with such letters.
bool wordUnit(WCHAR c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c == u'#' || c == u'"' || c >= 0x80;
}

// A table name parsed with the current user as its default owner, upper-cased.
bool parsedName(_DB_ConnectionRecord* conn, const WCHAR* name, const WCHAR* user,
                std::u16string* owner, std::u16string* table) {
    WCHAR o[DB_OWNER_UNITS] = {0};
    WCHAR t[DB_TABLE_UNITS] = {0};
    if (name == nullptr || db_parse_table_name(conn, name, user, nullptr, o, t) != 0)
        return false;
    *owner = upperOf(o);
    *table = upperOf(t);
    return true;
}

const WCHAR* currentUser(_DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->session_user : u"";
}

} // namespace

// One registered table is enough to make the whole selection versioned, so callers still have to
// check the registration id of each table they handle.
bool db_state_select_is_versioned(const _DB_StateSelect* state) {
    // Type 1 reads its tables as they stand.
    if (state == nullptr || state->select_type == DB_SELECT_NONE ||
        state->select_type == DB_SELECT_NOT_VERSIONED || state->tables == nullptr)
        return false;
    for (int32_t i = 0; i < state->table_count; ++i)
        if (state->tables[i].registration_id != 0)
            return true;
    return false;
}

// The log must carry a registration id other than 0; otherwise it would match the unregistered
// tables of the selection, whose id is 0 too.
bool db_state_select_filter_reads_log(const _DB_StateSelect* state, const _ZE_LogFile* log) {
    if (state == nullptr || log == nullptr || log->registration_id == 0 ||
        !db_state_select_is_versioned(state))
        return false;
    for (int32_t i = 0; i < state->table_count; ++i)
        if (state->tables[i].registration_id == log->registration_id)
            return true;
    return false;
}

// Fills the caller's sel, and filter_log when by_filter is set, and returns sel, or null without a
// state. The copy is shallow: its pointers still lead to what state refers to, and log_file points
// at filter_log, so all three must outlive its use. With by_filter set, log must not be null.
_DB_StateSelect* db_state_select_for_log(const _DB_StateSelect* state, const _ZE_LogFile* log,
                                         bool by_filter, bool in_row, _DB_StateSelect* sel,
                                         _ZE_LogFile* filter_log) {
    if (state == nullptr)
        return nullptr;
    *sel = *state;
    // Dropped first, so that a log file in the source selection does not carry over when no filter
    // is wanted.
    sel->log_file = nullptr;
    if (by_filter) {
        *filter_log = *log;
        if (in_row) {
            // For the in-row form the spatial column is blanked and a missing row id column is
            // taken from the selection. The first matching table that names one wins, because the
            // column is no longer empty after that.
            filter_log->spatial_column[0] = 0;
            for (int32_t i = 0; i < state->table_count; ++i) {
                const _DB_StateSelectTable& e = state->tables[i];
                if (e.registration_id == log->registration_id && e.row_id_column != nullptr &&
                    filter_log->registration.rowid_column[0] == 0)
                    ZES_wstrncpy(filter_log->registration.rowid_column, e.row_id_column, 31);
            }
            // The copy takes at most 31 units, so the last one is set to zero to keep a name of
            // full length terminated.
            filter_log->registration.rowid_column[31] = 0;
        }
        sel->log_file = filter_log;
    }
    return sel;
}

// Gives the index in state->tables, or -1 when nothing matches. Both sides are upper-cased: with
// GIS as the current user, an entry stored as "roads" is found by owner "gis" and table "Roads".
// Unregistered entries are skipped even if their names match.
int32_t db_state_select_entry_of(_DB_ConnectionRecord* conn, const _DB_StateSelect* state,
                                 const WCHAR* owner, const WCHAR* table) {
    if (!db_state_select_is_versioned(state) || owner == nullptr || table == nullptr)
        return -1;
    const std::u16string wantOwner = upperOf(owner), wantTable = upperOf(table);
    for (int32_t i = 0; i < state->table_count; ++i) {
        const _DB_StateSelectTable& e = state->tables[i];
        std::u16string o, t;
        if (e.registration_id != 0 && parsedName(conn, e.table_name, currentUser(conn), &o, &t) &&
            o == wantOwner && t == wantTable)
            return i;
    }
    return -1;
}

// On success *text holds an allocated clause that the caller must release with free; on failure it
// is null. The caller's state is not changed, since the adjustments go to the local copy sel.
int S_make_version_table_source(_DB_StreamRecord* stream, const _DB_StateSelect* state,
                                int32_t entry, bool make_lineages, const _ZE_LayerRecord* layer,
                                WCHAR** text) {
    if (stream == nullptr || stream->conn == nullptr || state == nullptr || text == nullptr ||
        entry < 0 || entry >= state->table_count)
        return ZE_INVALID_POINTER;
    *text = nullptr;
    _DB_ConnectionRecord* conn = stream->conn;
    // The selection as the filter reads it: its own lineage texts stand
    // aside while the query's are in place.
    _DB_StateSelect sel = *state;
    // Only the copy changes type, so other users of the selection still see the standard one.
    if (sel.select_type == DB_SELECT_STANDARD)
        sel.select_type = DB_SELECT_STANDARD_SL_JOIN;
    WCHAR* source = nullptr;
    WCHAR* diff = nullptr;
    int rc = 0;
    // A selection that returns no rows needs no lineage, so the lookups are skipped for it.
    if (make_lineages && sel.select_type != DB_SELECT_RETURNS_NO_ROWS) {
        ZE_STATEINFO s{};
        s.state_id = sel.source_state_id;
        s.lineage_name = sel.source_lineage_name;
        rc = DB_state_lineage_string(conn, &s, nullptr, 0, &source, 1, 0, DB_LINEAGE_TEXT_ONLY);
        if (rc == 0)
            sel.source_lineage = source;
        // The second lineage is built only if the selection already carries one, and only after
        // the first succeeded.
        if (rc == 0 && state->diff_lineage != nullptr) {
            ZE_STATEINFO d{};
            d.state_id = sel.diff_state_id;
            d.lineage_name = sel.diff_lineage_name;
            rc = DB_state_lineage_string(conn, &d, nullptr, 0, &diff, 1, 1, DB_LINEAGE_TEXT_ONLY);
            if (rc == 0)
                sel.diff_lineage = diff;
        }
    }
    const _DB_StateSelectTable& e = state->tables[entry];
    std::u16string owner, table;
    if (rc == 0 && !parsedName(conn, e.table_name, currentUser(conn), &owner, &table))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0) {
        // Qualified with the resolved owner, so the clause does not depend on which schema the
        // session would search.
        const std::u16string qualified = owner + u"." + table;
        rc = db_make_state_select_clause(conn, stream, &sel, layer, qualified.c_str(),
                                         currentUser(conn), entry, 0, text, 0, nullptr);
    }
    // Freed only after the clause is built, because sel points at these texts until then. After a
    // failure either may still be null, which free accepts.
    std::free(source);
    std::free(diff);
    if (rc != 0) {
        std::free(*text);
        *text = nullptr;
    }
    return rc;
}

// Rewrites *clause in place of the caller, who must have allocated it with malloc since it is
// freed here. With GIS.ROADS under alias A, "gis.roads.id = 5 AND roads.name = 'roads.x'" becomes
// "A.id = 5 AND A.name = 'roads.x'": the qualified pass changes the first reference, the bare pass
// the second, and the literal stays.
int db_parse_user_clause(_DB_ConnectionRecord* conn, WCHAR** clause, const _DB_StateSelect* state,
                         const WCHAR* current_user) {
    if (clause == nullptr || *clause == nullptr || !db_state_select_is_versioned(state))
        return 0;
    // The patterns of each versioned table: qualified first, then bare; a
    // bare name two tables share is left alone (it names neither).
    struct Pattern {
        std::u16string text, alias;
        bool bare;
    };
    std::vector<Pattern> qualified, bare;
    for (int32_t i = 0; i < state->table_count; ++i) {
        const _DB_StateSelectTable& e = state->tables[i];
        std::u16string owner, table;
        if (e.registration_id == 0 || e.alias == nullptr ||
            !parsedName(conn, e.table_name, current_user, &owner, &table))
            continue;
        // The closing dot is part of the pattern, so ROADS. does not match inside ROADS_OLD., and
        // a table name without a column after it is left alone.
        qualified.push_back({owner + u"." + table + u".", e.alias, false});
        bare.push_back({table + u".", e.alias, true});
    }
    for (size_t i = 0; i < bare.size(); ++i)
        for (size_t j = i + 1; j < bare.size(); ++j)
            if (bare[i].text == bare[j].text && !bare[i].text.empty()) {
                // An emptied text marks the pattern as unusable, and the replacement loop skips
                // it. The qualified patterns of the same tables still work.
                bare[j].text.clear();
                bare[i].text.clear();
            }
    std::u16string text = *clause;
    // Matching runs on the upper-cased copy while edits go to both, so the client's own spelling
    // survives outside the replaced parts.
    std::u16string up = upperOf(text);
    // Qualified patterns go first. If a table had the same name as an owner, its bare pattern
    // would otherwise match the owner part of a qualified reference.
    for (const std::vector<Pattern>* list : {&qualified, &bare})
        for (const Pattern& p : *list) {
            if (p.text.empty())
                continue;
            const std::u16string replacement = p.alias + u".";
            // Outside string literals, at the start of a name only.
            bool literal = false;
            for (size_t at = 0; at < up.size();) {
                // A doubled quote inside a literal flips the flag twice and so leaves it inside
                // the literal.
                if (up[at] == u'\'') {
                    literal = !literal;
                    ++at;
                    continue;
                }
                // A unit after a dot is not a start either, so ROADS. is not matched in
                // OTHER.ROADS., which belongs to another owner.
                const bool start = at == 0 || (!wordUnit(up[at - 1]) && up[at - 1] != u'.');
                if (!literal && start && up.compare(at, p.text.size(), p.text) == 0) {
                    text.replace(at, p.text.size(), replacement);
                    // Both strings take a replacement of the same length, which keeps index at
                    // valid in each for the rest of the clause.
                    up.replace(at, p.text.size(), upperOf(replacement));
                    // Steps over the inserted alias, so an alias equal to the table name is not
                    // replaced again without end.
                    at += replacement.size();
                    continue;
                }
                ++at;
            }
        }
    // Without a change the caller keeps its own pointer and nothing is allocated.
    if (text == *clause)
        return 0;
    WCHAR* out = static_cast<WCHAR*>(std::malloc((text.size() + 1) * sizeof(WCHAR)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    // The old clause is released only once the new one is complete, so running out of memory
    // leaves the caller's text as it was.
    std::free(*clause);
    *clause = out;
    return 0;
}

// Gives columns described as unconstrained numbers the definition they have in the table itself.
// defs, buffer_bytes and oci_types run in parallel, each with count entries, and change together
// so that buffer size and type keep fitting the definition.
int db_describe_versioned_as_business(_DB_StreamRecord* stream, int16_t count, ZE_COLUMN_DEFW* defs,
                                      int32_t* buffer_bytes, int32_t* oci_types) {
    if (stream == nullptr || defs == nullptr || buffer_bytes == nullptr || oci_types == nullptr)
        return ZE_INVALID_POINTER;
    const auto* state = static_cast<const _DB_StateSelect*>(stream->state_select);
    if (!db_state_select_is_versioned(state))
        return 0;
    // The unconstrained NUMBER of the type map.
    const auto widened = [](const ZE_COLUMN_DEFW& d) {
        return d.zel_type == ZE_FLOAT64_TYPE && d.size == 38 && d.decimal_digits == 10;
    };
    bool any = false;
    // Looks for a candidate first, because each describe below is a call to the database.
    for (int16_t i = 0; i < count && !any; ++i)
        any = widened(defs[i]);
    if (!any)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    for (int32_t t = 0; t < state->table_count; ++t) {
        const _DB_StateSelectTable& e = state->tables[t];
        std::u16string owner, table;
        if (e.registration_id == 0 ||
            !parsedName(conn, e.table_name, currentUser(conn), &owner, &table))
            continue;
        const std::u16string sql = u"SELECT * FROM " + owner + u"." + table;
        int16_t n = 0;
        ZE_COLUMN_DEFW* business = nullptr;
        int32_t* bytes = nullptr;
        int32_t* types = nullptr;
        const int rc = db_describe_sql_stmt(conn, sql.c_str(), &n, &business, &bytes, &types);
        if (rc != 0)
            return rc;
        for (int16_t i = 0; i < count; ++i) {
            if (!widened(defs[i]))
                continue;
            for (int16_t k = 0; k < n; ++k) {
                if (ZES_wstrcasecmp(defs[i].column_name, business[k].column_name) != 0)
                    continue;
                if (!widened(business[k])) {
                    // The row id type belongs to the query's column, not to the table's
                    // description, so it is carried over the assignment.
                    const int16_t row_id_type = defs[i].row_id_type;
                    defs[i] = business[k];
                    defs[i].row_id_type = row_id_type;
                    buffer_bytes[i] = bytes[k];
                    oci_types[i] = types[k];
                }
                // The name has been found, so the search ends even when the table's column is
                // unconstrained too. A column replaced here no longer passes widened, so later
                // tables leave it alone.
                break;
            }
        }
        ZES_free(business);
        ZES_free(bytes);
        ZES_free(types);
    }
    return 0;
}

// Binds six state values by name. The statement keeps the addresses in slots, so the caller must
// hold that memory unchanged until it has executed.
int db_bind_state_select_values(DB_SDA_DEF* sda, const _DB_StateSelect* state,
                                uint8_t slots[6][24]) {
    if (sda == nullptr || sda->stmthp == nullptr || slots == nullptr)
        return ZE_INVALID_POINTER;
    if (state == nullptr)
        return 0;
    const int64_t values[6] = {state->source_state_id,        state->source_lineage_name,
                               state->diff_state_id,          state->diff_lineage_name,
                               state->source_common_ancestor, state->diff_common_ancestor};
    static const char* const kNames[6] = {":source_state_id",        ":source_lineage_name",
                                          ":diff_state_id",          ":diff_lineage_name",
                                          ":source_common_ancestor", ":diff_common_ancestor"};
    for (int i = 0; i < 6; ++i)
        db_int64_to_varnumber(values[i], slots[i]);
    int rc = 0;
    // A statement may use only some of the names, so 1036 does not stop the loop, while another
    // error does. If only :source_state_id occurs, the first bind gives 0 and the other five 1036;
    // the last code is then turned into 0 for the caller.
    for (int i = 0; i < 6 && (rc == 0 || rc == kNoSuchName); ++i)
        rc = db_sda_bind_by_name(sda, kNames[i], slots[i], 24, kVarnum, nullptr, nullptr);
    return rc == kNoSuchName ? 0 : rc;
}

int S_bind_version_state_id(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    if (stream == nullptr || sda == nullptr || sda->stmthp == nullptr)
        return ZE_INVALID_POINTER;
    const auto* state = static_cast<const _DB_StateSelect*>(stream->state_select);
    if (state == nullptr)
        return 0;
    // The slots belong to the stream, so the bound addresses stay good after this function
    // returns.
    if (db_bind_state_select_values(sda, state, stream->state_binds) != 0) {
        db_stream_err(stream, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    // The log file's data id a filter of the statement restricts its rows by.
    const int rc = db_stream_bind_log_data_id(stream, sda);
    if (rc != 0)
        return rc;
    // Set only after both groups of binds went through, so a failed attempt does not count as
    // done.
    stream->state_binds_done = 1;
    return 0;
}

int db_stream_bind_log_data_id(_DB_StreamRecord* stream, DB_SDA_DEF* sda) {
    if (stream == nullptr || sda == nullptr || sda->stmthp == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    // Moves a waiting id from the connection to this stream. Clearing the pending mark keeps the
    // next stream from taking it too, while lf_data_bind stays set, so a later call for this
    // stream binds the same id again.
    if (conn != nullptr && conn->lf_data_bind_pending) {
        stream->state_lf_data_id = conn->lf_data_id;
        stream->lf_data_bind = 1;
        conn->lf_data_bind_pending = 0;
    }
    if (!stream->lf_data_bind)
        return 0;
    const int rc = db_sda_bind_by_name(sda, ":lf_data_id", &stream->state_lf_data_id,
                                       static_cast<int32_t>(sizeof stream->state_lf_data_id),
                                       kVqueryInteger, nullptr, nullptr);
    // A statement without the placeholder is accepted, since its filter may not refer to a log
    // file.
    if (rc != 0 && rc != kNoSuchName) {
        db_stream_err(stream, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    return 0;
}
