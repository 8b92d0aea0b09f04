// Envelopes of a layer's features (dbenvp_io.h).

#include "dbenvp_io.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dblog_io.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbs_state_block.h"
#include "dbspat_io.h"
#include "dbspix_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbupdate.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"
#include "zelwstr.h"

using dbadm::logf;
using dbadm::sqlf;

namespace {

// Starting value of the minimums. With the maximums starting at 0, an envelope nothing was read
// into comes back inverted, so a caller can tell it from a real one.
constexpr double kStartMin = 9223372036854775808.0; // 2^63

// Puts the inverted, empty envelope in place before any step that can fail, so an early return
// still leaves defined values. The 0 maximums do not clamp a layer at negative coordinates:
// EnvelopeRow::take overwrites them and does not compare.
void start(double env[4], double* zmin, double* zmax) {
    env[0] = env[1] = kStartMin;
    env[2] = env[3] = 0;
    *zmin = *zmax = 0;
}

// The layer's storage kind: from its flags, or the cache when they are 0.
int kindOf(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int32_t* kind) {
    *kind = 0;
    // Flags that are set settle the kind without touching the connection. Only flags of 0 need the
    // lookup by layer id, and only that lookup can fail.
    if (layer->eflags != 0) {
        *kind = db_layer_storage_of_flags(layer->eflags);
        return 0;
    }
    return db_layer_get_storage_type(conn, nullptr, layer->layer_id, kind);
}

// 0 for a layer kept in F<n>, -196 for another kind, or the cache's failure.
int engineLayer(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer) {
    int32_t kind = 0;
    if (const int rc = kindOf(conn, layer, &kind))
        return rc;
    // The kind test turns into a return code here, so callers can pass any nonzero result straight
    // on.
    return db_layer_storage_is_engine(kind) ? 0 : static_cast<int>(DB_LAYER_STORAGE_INVALID);
}

// Tells whether a name from the caller's table list is the layer's table, ignoring case. For owner
// GIS and table ROADS both "gis.roads" and "ROADS" match, while "OTHER.ROADS" does not.
bool sameTable(const WCHAR* name, const _ZE_LayerRecord* layer) {
    const std::u16string full = std::u16string(layer->owner) + u"." + layer->table;
    return ZES_wstrcasecmp(name, full.c_str()) == 0 || ZES_wstrcasecmp(name, layer->table) == 0;
}

} // namespace

// The name by which select lists and conditions refer to the layer's rows. The "a" must stay the
// same as the alias db_st_layer_statement writes after the plain table in its FROM clause.
std::u16string db_st_layer_reference(const DB_LayerStateSource* source) {
    return source != nullptr && !source->text.empty() ? source->alias : std::u16string(u"a");
}

// Builds a complete SELECT for a layer whose shapes sit in the table's own column. The select list
// must already use the reference from db_st_layer_reference for the same source, because the FROM
// clause gives the table no other name.
int db_st_layer_statement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                          const DB_LayerStateSource* source, const std::u16string& select,
                          std::u16string* out) {
    const WCHAR* g = layer->spatial_column;
    const bool versioned = source != nullptr && !source->text.empty();
    const std::u16string ref = db_st_layer_reference(source);
    std::u16string from;
    // The layer's own table is left out because it is added once below under its alias; listing it
    // twice would join the table with itself. A name equal to the spatial column stands for the
    // feature table, which this kind of statement does not read.
    for (int i = 0; construct && i < construct->num_tables; ++i) {
        const WCHAR* name = construct->tables[i];
        if (name && !sameTable(name, layer) && ZES_wstrcasecmp(name, g) != 0)
            from += sqlf("%U, ", name);
    }
    // The table's rows, or those the state sees through its version source.
    from += versioned ? source->text : sqlf("%U.%U a", layer->owner, layer->table);
    logf(conn, "ENVP_fromclause: %U\n", from.c_str());
    std::u16string sql = sqlf("SELECT %U FROM %U where ", select.c_str(), from.c_str());
    const WCHAR* where = construct ? db_leftjust_where_clause(construct->where) : nullptr;
    if (where && *where) {
        std::u16string clause = where;
        // In a state the clause names the versioned tables by their
        // sources' aliases.
        if (versioned) {
            // The parser gets the address of a malloc'ed buffer, so it can put another buffer in
            // its place. Whatever text points to afterwards is what gets copied and freed.
            auto* text = static_cast<WCHAR*>(std::malloc((clause.size() + 1) * sizeof(WCHAR)));
            if (text == nullptr)
                return ZE_OUT_OF_SVMEM;
            std::memcpy(text, clause.c_str(), (clause.size() + 1) * sizeof(WCHAR));
            const int rc = db_parse_user_clause(conn, &text, state, conn->session_user);
            if (rc == 0)
                clause = text;
            // Freed before the result is tested, so a clause that fails to parse does not leak its
            // buffer.
            std::free(text);
            if (rc != 0)
                return rc;
        }
        // Once the table has an alias, Oracle no longer accepts its own name as a qualifier, so
        // both spellings are rewritten. With GIS.ROADS and alias a, "GIS.ROADS.ID > 5" and
        // "ROADS.ID > 5" both become "a.ID > 5".
        const std::u16string names[] = {std::u16string(layer->owner) + u"." + layer->table + u".",
                                        std::u16string(layer->table) + u"."};
        const std::u16string to = ref + u".";
        for (const std::u16string& n : names)
            for (size_t at = 0; at + n.size() <= clause.size(); ++at) {
                // A match counts only where an identifier begins. "MYROADS.ID" is left alone
                // because a letter precedes ROADS, and "OTHER.ROADS.ID" because a dot does.
                // Characters above 0x7f count as part of a name; the 0x7f mask keeps the argument
                // of isalnum in its valid range.
                const bool starts = at == 0 || !(std::isalnum(clause[at - 1] & 0x7f) ||
                                                 clause[at - 1] == u'_' || clause[at - 1] == u'.' ||
                                                 clause[at - 1] == u'"' || clause[at - 1] > 0x7f);
                if (starts && ZES_wstrncasecmp(clause.c_str() + at, n.c_str(), n.size()) == 0) {
                    clause.replace(at, n.size(), to);
                    // Together with the loop's own increment this continues just after the
                    // inserted alias, so replaced text is not scanned again in the same pass.
                    at += to.size() - 1;
                }
            }
        // The parentheses keep an OR inside the user's clause from escaping the conditions that
        // follow: "x = 1 or x = 2" must still be combined as a whole with the shape test.
        sql += sqlf(" (%U) and ", clause.c_str());
    }
    // This test always closes the statement, so the "where" written above is never left without a
    // condition. Rows with a NULL shape drop out as well, since comparing a NULL attribute is not
    // true.
    sql += sqlf(" %U.%U.entity != 0 and %U.%U.numpts != 0", ref.c_str(), g, ref.c_str(), g);
    logf(conn, "ENVP_sqlstmt: %U\n", sql.c_str());
    *out = std::move(sql);
    return 0;
}

namespace {

// The envelope statement of an ST_GEOMETRY layer: one aggregate over the
// attributes of its column's values (in a state, of the rows it sees).
int stEnvelopeStatement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                        const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                        std::u16string* sql) {
    // Without a versioned state the source stays empty, and both the alias and the FROM clause
    // fall back to the plain table. The same source goes to both calls so that the two agree.
    DB_LayerStateSource source;
    if (const int rc = db_layer_state_source(conn, layer, state, &source))
        return rc;
    const std::u16string a = db_st_layer_reference(&source);
    const WCHAR* g = layer->spatial_column;
    const WCHAR* r = a.c_str();
    // The order of the six aggregates is fixed by EnvelopeRow, which takes them by position:
    // minimum x and y, maximum x and y, then minimum and maximum z.
    return db_st_layer_statement(conn, layer, construct, state, &source,
                                 sqlf("MIN(%U.%U.minx), MIN(%U.%U.miny), MAX(%U.%U.maxx), "
                                      "MAX(%U.%U.maxy), MIN(%U.%U.minz), MAX(%U.%U.maxz)",
                                      r, g, r, g, r, g, r, g, r, g, r, g),
                                 sql);
}

} // namespace

DB_LayerQueryText db_layer_query_text(const _ZE_LayerRecord* layer,
                                      const ZE_SQL_CONSTRUCTW* construct) {
    return db_layer_query_text(layer, construct, nullptr);
}

// Composes FROM list and conditions for a layer kept in F<n>, which gets the spatial column's name
// as its alias. For layer 12, GIS.ROADS and column SHAPE, no construct gives just "GIS.F12 SHAPE".
// A clause "ID > 5" adds GIS.ROADS to the list and yields " (ID > 5) and  SHAPE.fid =
// GIS.ROADS.SHAPE".
DB_LayerQueryText db_layer_query_text(const _ZE_LayerRecord* layer,
                                      const ZE_SQL_CONSTRUCTW* construct,
                                      const DB_LayerStateSource* source) {
    DB_LayerQueryText q;
    const std::u16string f = sqlf("%U.F%d", layer->owner, static_cast<int>(layer->layer_id));
    const WCHAR* g = layer->spatial_column;
    const bool versioned = source != nullptr && !source->text.empty();
    // The layer's table as the state reads it: its version source, through
    // which alone the features of the state's rows count.
    const std::u16string t =
        versioned ? source->alias : std::u16string(layer->owner) + u"." + layer->table;
    const WCHAR* where =
        construct && construct->where && construct->where[0] ? construct->where : nullptr;
    // A clause of blanks only is treated like none; otherwise it would end up as empty parentheses
    // in the statement.
    while (where && *where == u' ')
        ++where;
    if (where && !*where)
        where = nullptr;
    bool layer_named = false, alias = false, others = false;
    for (int i = 0; construct && i < construct->num_tables; ++i) {
        const WCHAR* name = construct->tables[i];
        if (!name)
            continue;
        // Only noted here, since the table is appended once after the loop, either as itself or as
        // its version source.
        if (sameTable(name, layer)) {
            layer_named = true;
        } else if (ZES_wstrcasecmp(name, g) == 0) {
            // A caller can name the feature table by the spatial column. It is then placed at that
            // position of the list, and the flag stops it from being added a second time.
            q.from += sqlf("%U %U, ", f.c_str(), g);
            alias = true;
        } else {
            q.from += sqlf("%U, ", name);
            others = true;
        }
    }
    if (!alias)
        q.from += sqlf("%U %U, ", f.c_str(), g);
    // The business table joins in as soon as anything could refer to it or restrict its rows.
    // Without such a need the summary reads F<n> alone and saves the join.
    if (others || where || layer_named || versioned) {
        q.from += (versioned ? source->text : t) + u", ";
        layer_named = true;
    }
    // Cuts the last ", ". The list is never empty here, because the feature table has been added
    // in one of the two places above.
    q.from.resize(q.from.size() - 2);
    if (where)
        q.conditions += sqlf(" (%U)", where);
    // Ties each feature to its row through the id held in the spatial column. Without it, the
    // statement would combine every feature with every row, and the user's clause would restrict
    // nothing.
    if (others || layer_named)
        q.conditions += sqlf("%s %U.fid = %U.%U", where ? " and " : "", g, t.c_str(), g);
    return q;
}

// Cleared output with result 0 means "read the table itself", and callers test for exactly that
// empty text. It is the answer for no state, for a selection type below DB_SELECT_STANDARD and for
// a selection that versions nothing.
int db_layer_state_source(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                          const _DB_StateSelect* state, DB_LayerStateSource* out) {
    out->text.clear();
    out->alias.clear();
    if (state == nullptr || state->select_type < DB_SELECT_STANDARD)
        return 0;
    const int32_t entry = db_state_select_entry_of(conn, state, layer->owner, layer->table);
    if (entry < 0)
        // Another table of the query read in the state is not served here.
        return db_state_select_is_versioned(state) ? static_cast<int>(DB_ENVELOPE_UNSUPPORTED) : 0;
    return db_table_state_source(conn, layer->owner, layer->table, state, out);
}

// Produces a FROM item that yields the table's rows as the state sees them, with its alias. Unlike
// db_layer_state_source, a table without an entry in the selection is simply read unversioned,
// even if the selection versions others.
int db_table_state_source(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                          const _DB_StateSelect* state, DB_LayerStateSource* out) {
    out->text.clear();
    out->alias.clear();
    if (state == nullptr || state->select_type < DB_SELECT_STANDARD)
        return 0;
    const int32_t entry = db_state_select_entry_of(conn, state, owner, name);
    if (entry < 0)
        return 0;
    // The entry with every column of the table, so that the join and any
    // clause find theirs.
    const std::u16string table = std::u16string(owner) + u"." + name;
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    int rc = DB_table_describe(conn, table.c_str(), nullptr, &count, &defs);
    std::vector<std::u16string> names;
    for (int16_t i = 0; rc == 0 && i < count; ++i)
        names.push_back(defs[i].column_name);
    // The names have been copied into strings by now, so the descriptions can go before the result
    // is tested, on success and failure alike.
    ZES_free(defs);
    if (rc != 0)
        return rc;
    // These pointers lead into the strings of names, which must therefore stay unchanged until the
    // source text has been made.
    std::vector<WCHAR*> columns;
    for (std::u16string& n : names)
        columns.push_back(&n[0]);
    // The selection and its table list are copied so that the widened column list stays local; the
    // caller's state keeps its own columns. The other entries still share their pointers with the
    // original.
    std::vector<_DB_StateSelectTable> tables(state->tables, state->tables + state->table_count);
    tables[entry].columns = columns.data();
    tables[entry].column_count = static_cast<int16_t>(columns.size());
    _DB_StateSelect sel = *state;
    sel.tables = tables.data();
    _DB_StreamRecord stream{};
    stream.conn = conn;
    WCHAR* text = nullptr;
    // Cleared first, so that the flag, when set after the call, can only come from the text built
    // here.
    conn->lf_data_bind_pending = 0;
    rc = S_make_version_table_source(&stream, &sel, entry, true, nullptr, &text);
    if (rc == 0 && text != nullptr)
        out->text = text;
    std::free(text);
    if (rc != 0)
        return rc;
    // A log file the filter reads is named by its data id.
    if (conn->lf_data_bind_pending) {
        const std::u16string bind = u":lf_data_id";
        const std::u16string id = sqlf("%d", static_cast<int>(conn->lf_data_id));
        // Each search resumes behind the number just written. With a data id of 42, every
        // ":lf_data_id" in the text turns into "42".
        for (size_t at = out->text.find(bind); at != std::u16string::npos;
             at = out->text.find(bind, at + id.size()))
            out->text.replace(at, bind.size(), id);
        // The marker is gone from the text, so no later statement on the connection should still
        // expect to bind it.
        conn->lf_data_bind_pending = 0;
    }
    // The state's values written in: the summaries run their own
    // statements, which bind nothing of the selection's.
    for (const auto& [bind, value] :
         {std::pair<std::u16string, int64_t>{u":source_state_id", state->source_state_id},
          {u":source_lineage_name", state->source_lineage_name}}) {
        // The value goes through std::to_string because it is held as 64 bits, where the data id
        // above is formatted as a plain int.
        const std::u16string number = sqlf("%s", std::to_string(value).c_str());
        for (size_t at = out->text.find(bind); at != std::u16string::npos;
             at = out->text.find(bind, at + number.size()))
            out->text.replace(at, bind.size(), number);
    }
    // Callers build their column references and the join from the alias, so a source without one
    // is refused here instead of producing broken SQL later.
    out->alias = tables[entry].alias != nullptr ? tables[entry].alias : u"";
    if (out->alias.empty())
        return ZE_INVALID_PARAM_VALUE;
    return 0;
}

// Gives the same text as db_layer_query_text, but with the layer's table replaced by its version
// source where the state has one. The caller's construct is not changed: its clause is rewritten
// in a copy.
int db_layer_query_text_in_state(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const ZE_SQL_CONSTRUCTW* construct, const _DB_StateSelect* state,
                                 DB_LayerQueryText* out) {
    DB_LayerStateSource source;
    int rc = db_layer_state_source(conn, layer, state, &source);
    if (rc != 0)
        return rc;
    if (source.text.empty()) {
        *out = db_layer_query_text(layer, construct);
        return 0;
    }
    // The clause names the layer's table by the alias of its source.
    WCHAR* where = nullptr;
    if (construct != nullptr && construct->where != nullptr && construct->where[0] != 0) {
        const size_t n = ZES_wstrlen(construct->where);
        where = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR)));
        if (where == nullptr)
            return ZE_OUT_OF_SVMEM;
        std::memcpy(where, construct->where, (n + 1) * sizeof(WCHAR));
        rc = db_parse_user_clause(conn, &where, state, conn->session_user);
    }
    if (rc == 0) {
        // A shallow copy, so only the clause pointer differs from the caller's construct. It also
        // lets a null construct pass as an empty one with no tables.
        ZE_SQL_CONSTRUCTW c{};
        if (construct != nullptr)
            c = *construct;
        c.where = where;
        *out = db_layer_query_text(layer, &c, &source);
    }
    // The query text holds its own copy of the clause by now, so the buffer can be released on
    // every path.
    std::free(where);
    return rc;
}

std::u16string S_make_envp_sql_stmt(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const ZE_SQL_CONSTRUCTW* construct) {
    return S_make_envp_sql_stmt(conn, layer, db_layer_query_text(layer, construct));
}

std::u16string S_make_envp_sql_stmt(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                    const DB_LayerQueryText& q) {
    const WCHAR* g = layer->spatial_column;
    logf(conn, "ENVP_fromclause: %U\n", q.from.c_str());
    std::u16string sql = sqlf("SELECT MIN(%U.eminx), MIN(%U.eminy), MAX(%U.emaxx), MAX(%U.emaxy), "
                              "MIN(%U.eminz), MAX(%U.emaxz) FROM %U where ",
                              g, g, g, g, g, g, q.from.c_str());
    if (!q.conditions.empty())
        sql += q.conditions + u" and ";
    // Ending with this condition keeps the statement valid when there are no others. It also lets
    // a caller append " and ..." to the finished text, as DB_envelope_get_by_fids does.
    sql += sqlf(" %U.entity != 0 and %U.numofpts != 0", g, g);
    logf(conn, "ENVP_sqlstmt: %U\n", sql.c_str());
    return sql;
}

namespace {

std::u16string statement(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                         const ZE_SQL_CONSTRUCTW* construct) {
    return S_make_envp_sql_stmt(conn, layer, construct);
}

// The six results of an envelope aggregate and their indicators.
struct EnvelopeRow {
    // The defines store the addresses of these arrays in the statement, so the object must stay in
    // place and alive until the fetch is done.
    double v[6] = {0, 0, 0, 0, 0, 0};
    int16_t ind[6] = {0, 0, 0, 0, 0, 0};
    int define(DB_SDA_DEF* sda) {
        int rc = 0;
        for (int i = 0; i < 6 && rc == 0; ++i)
            rc = db_sda_define_by_pos(sda, i + 1, &v[i], 8, oradrv::ext::FLT, &ind[i], nullptr,
                                      nullptr);
        return rc;
    }
    // What the aggregate returned that is not NULL.
    void take(double env[4], double* zmin, double* zmax) const {
        // The position in this list is the column's position in the select list, less one.
        double* out[6] = {&env[0], &env[1], &env[2], &env[3], zmin, zmax};
        // An aggregate over no rows still returns one row, of NULLs, marked by the indicator -1.
        // Skipping those keeps the start values and with them the sign of an empty envelope.
        for (int i = 0; i < 6; ++i)
            if (ind[i] != -1)
                *out[i] = v[i];
    }
};

// Executes a prepared aggregate and fetches its row: 0 (no row or NULLs
// leave the start values) or -51 with the fetch line of `who`.
int fetchAggregate(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const EnvelopeRow& row,
                   const char* who, double env[4], double* zmin, double* zmax) {
    // Two nonzero codes are not failures: 1403 says no row was found, and 24347 is Oracle's
    // warning that an aggregate met NULLs, with the results still delivered.
    const int rc = db_sda_execute_and_fetch(sda, 1);
    if (rc != 0 && rc != 24347 && rc != 1403) {
        const DB_OCI_ERROR e = db_sda_oci_error(sda);
        logf(conn, "%s Fetch Error (%d)\n", who, static_cast<int>(e.code));
        dberr(conn, e);
        return ZE_DBMS_ERROR;
    }
    if (rc != 1403)
        row.take(env, zmin, zmax);
    return 0;
}

// Shared by define and bind failures. The driver's code goes only to the log, while callers see
// ZE_DBMS_ERROR. The statement must still be open, as the error is read from it.
int defineFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const char* who, int rc) {
    logf(conn, "%s OCI Define Error(%d).\n", who, rc);
    dberr(conn, db_sda_oci_error(sda));
    return ZE_DBMS_ERROR;
}

// Runs the aggregate and takes what it returns that is not NULL.
int aggregate(_DB_ConnectionRecord* conn, const std::u16string& sql, double env[4], double* zmin,
              double* zmax, const _DB_StateSelect* state = nullptr) {
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 6;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    // A difference's clauses name the states by their markers.
    uint8_t states[6][24] = {};
    // The binds refer to the states buffer, which is read when the statement executes, so it has
    // to live as long as the statement does.
    if (db_bind_state_select_values(&st.sda, state, states) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    EnvelopeRow row;
    if ((rc = row.define(&st.sda)) != 0)
        return defineFailed(conn, &st.sda, "S_exec_get_envelope()", rc);
    return fetchAggregate(conn, &st.sda, row, "S_exec_get_envelope()", env, zmin, zmax);
}

// One level's cell extremes in system units; a level without rows keeps
// its start values.
int spixLevel(_DB_ConnectionRecord* conn, const std::u16string& sql, int64_t size, int64_t mask,
              int64_t box[4]) {
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = 4;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    if (rc != 0)
        return rc;
    // Cell numbers are fetched in Oracle's own number format, up to 22 bytes with the length in
    // front, and converted to integers without passing through floating point.
    uint8_t num[4][22] = {};
    int16_t ind[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && rc == 0; ++i)
        rc = db_sda_define_by_pos(&st.sda, i + 1, num[i], 22, oradrv::ext::VNU, &ind[i], nullptr,
                                  nullptr);
    if (rc != 0) {
        logf(conn, "S_spix_get_envelope() OCI Define Error(%d).\n", rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // An empty level is no error: either no row comes back or the first minimum is NULL. The box
    // keeps its start values, which change nothing when the levels are merged.
    if (rc == 1403 || (rc == 0 && ind[0] == -1)) {
        if (rc != 0)
            dberr(conn, db_sda_oci_error(&st.sda));
        return 0;
    }
    if (rc != 0 && rc != 24347) {
        const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
        logf(conn, "S_spix_get_envelope() Fetch Error (%d)\n", static_cast<int>(e.code));
        dberr(conn, e);
        return ZE_DBMS_ERROR;
    }
    int64_t cell[4];
    for (int i = 0; i < 4; ++i)
        if (ind[i] == -1 || !db_varnumber_to_int64(num[i], &cell[i]))
            return -139;
    constexpr int64_t kCap = 9007199254740992; // 2^53
    // Leaves only the low bits of a cell number, so that the marks separating the levels do not
    // enter the coordinates.
    for (int i = 0; i < 4; ++i)
        cell[i] &= mask;
    // A cell covers size units from its own number on. With a size of 1000 and cells 3 to 5 in x,
    // the box runs from 3000 to 6000: the highest cell counts in full, hence the + 1. The result
    // is thus rounded out to cell edges and can exceed the shapes.
    box[0] = cell[0] * size;
    box[1] = cell[1] * size;
    box[2] = std::min<int64_t>((cell[2] + 1) * size, kCap);
    box[3] = std::min<int64_t>((cell[3] + 1) * size, kCap);
    return 0;
}

} // namespace

// Reads the envelope from the grid index instead of the shapes. That is quick but coarse, covers
// the whole layer whatever the caller's conditions are, and yields no z range, so both z values
// stay 0.
int db_get_envelope_by_spix(_DB_ConnectionRecord* conn, double env[4], double* zmin, double* zmax,
                            _ZE_LayerRecord* layer) {
    if (!conn || !env || !zmin || !zmax || !layer)
        return ZE_INVALID_POINTER;
    try {
        *zmin = *zmax = 0;
        int64_t sizes[3];
        WCHAR s[200];
        int rc = db_spix_sizes_and_name(conn, layer, sizes, s, 200);
        if (rc != 0)
            return rc;
        const int n = static_cast<int>(layer->layer_id);
        const std::u16string hint = sqlf("/*+ INDEX(S%d S%d_IX1) */ ", n, n);
        // One statement per grid level, told apart by ranges of gx that do not overlap, so that
        // each cell is multiplied by the size of its own level.
        const std::u16string level[3] = {
            sqlf("SELECT %U MIN(GX),MIN(GY),MAX(GX),MAX(GY) FROM %U WHERE gx < %d", hint.c_str(), s,
                 DB_GRID_LEVEL2_OFFSET),
            sqlf("SELECT %U MIN(GX),MIN(GY),MAX(GX),MAX(GY) FROM %U WHERE gx >= %d and gx < %d",
                 hint.c_str(), s, DB_GRID_LEVEL2_OFFSET, DB_GRID_LEVEL3_OFFSET),
            sqlf("SELECT %U MIN(GX),MIN(GY),MAX(GX),MAX(GY) FROM %U WHERE gx >= %d ", hint.c_str(),
                 s, DB_GRID_LEVEL3_OFFSET)};
        const int64_t masks[3] = {0xFFFFFF, 0xFFFFFF, 0x1FFFFFF};
        // Neutral values for the minimum and maximum below: the first level with rows replaces
        // them, and an empty level leaves the merged box as it is.
        int64_t all[4] = {INT64_MAX, INT64_MAX, -INT64_MAX, -INT64_MAX};
        for (int l = 0; l < db_grid_level_count(sizes); ++l) {
            int64_t box[4] = {INT64_MAX, INT64_MAX, -INT64_MAX, -INT64_MAX};
            if ((rc = spixLevel(conn, level[l], sizes[l], masks[l], box)) != 0)
                return rc;
            all[0] = std::min(all[0], box[0]);
            all[1] = std::min(all[1], box[1]);
            all[2] = std::max(all[2], box[2]);
            all[3] = std::max(all[3], box[3]);
        }
        double fx = 0, fy = 0, units = 1;
        SgCoordRefGetXY(layer->coordref, &fx, &fy, &units);
        // Turns system units back into coordinates. Even positions are x and use the x origin, odd
        // ones are y.
        for (int i = 0; i < 4; ++i)
            SgsValueToPlane((i % 2) ? fy : fx, units, 0, 0, all[i], &env[i]);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Envelopes through a stream's cursors ------------------------------------------------------

// One prepared aggregate of a stream: its text, its statement and results.
struct DB_EnvelopeCursor {
    // Compared with the next statement's text to decide whether the prepared cursor can serve
    // again.
    std::u16string text;
    // The prepared statement holds the addresses of row and row_id, so a cursor must not be copied
    // or moved while prepared.
    DB_SDA_DEF sda{};
    EnvelopeRow row;
    // The memory bound to ":a1". It is read at each execution, so a new id needs only an
    // assignment and no new bind.
    int32_t row_id = 0;
    bool prepared = false;
    int32_t uses = 0;
};
// Owned by the stream: cursorFor creates it on first use and the close hook deletes it. Two
// cursors let a stream alternate between both kinds of statement without preparing either again.
struct DB_EnvelopeCursors {
    DB_EnvelopeCursor row;    // one row's envelope (":a1" the row id)
    DB_EnvelopeCursor stream; // the rows an update statement touches
};

namespace {

// The old text remains, but with prepared false it can no longer match. A second call does nothing
// more to the statement.
void freeCursor(DB_EnvelopeCursor& c) {
    if (c.prepared)
        db_sda_free(&c.sda);
    c.prepared = false;
    c.uses = 0;
}

// Runs when the stream closes. Setting the pointer to null makes a repeated call harmless and lets
// cursorFor start afresh.
void closeEnvelopeCursors(_DB_StreamRecord* stream, int, int) {
    if (!stream->envelope_cursors)
        return;
    freeCursor(stream->envelope_cursors->row);
    freeCursor(stream->envelope_cursors->stream);
    delete stream->envelope_cursors;
    stream->envelope_cursors = nullptr;
}

// The stream's cursor holding this text, prepared and defined (and, for the
// row cursor, ":a1" bound) on first use: 0 or the failure's code.
int cursorFor(_DB_StreamRecord* stream, bool rowCursor, const std::u16string& sql, const char* who,
              DB_EnvelopeCursor** out) {
    _DB_ConnectionRecord* conn = stream->conn;
    if (!stream->envelope_cursors) {
        // The hook is added before the allocation, so the cursors never exist without something to
        // free them. If the allocation throws, the hook finds a null pointer and returns.
        if (db_stream_add_close_hook(stream, closeEnvelopeCursors) != 0)
            return ZE_OUT_OF_SVMEM;
        stream->envelope_cursors = new DB_EnvelopeCursors();
    }
    DB_EnvelopeCursor& c =
        rowCursor ? stream->envelope_cursors->row : stream->envelope_cursors->stream;
    *out = &c;
    // The usual case when many rows are handled in turn: the same text arrives again, and the
    // parse, the defines and the bind are all skipped.
    if (c.prepared && c.text == sql) {
        ++c.uses;
        return 0;
    }
    // Another text on the same stream: the cursor is prepared again.
    freeCursor(c);
    db_sda_init(conn, &c.sda);
    c.sda.ndfn_cols = 6;
    c.sda.nbnd_cols = rowCursor ? 1 : 0;
    // Set before the prepare is tried, because freeCursor releases the handle only when the flag
    // is set, and a failed prepare must release it too.
    c.prepared = true;
    c.text = sql;
    int rc = db_stream_prepare_stmt(stream, &c.sda, sql.c_str());
    if (rc != 0) {
        freeCursor(c);
        return rc;
    }
    rc = c.row.define(&c.sda);
    if (rc == 0 && rowCursor)
        rc = db_sda_bind_by_name(&c.sda, ":a1", &c.row_id, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc != 0) {
        // The driver's error has to be read before the cursor is freed, as it is taken from the
        // same handle.
        rc = defineFailed(conn, &c.sda, who, rc);
        freeCursor(c);
        return rc;
    }
    c.uses = 1;
    return 0;
}

int runCursor(_DB_StreamRecord* stream, bool rowCursor, const std::u16string& sql,
              const int32_t* row_id, double env[4], double* zmin, double* zmax) {
    const char* who = rowCursor ? "S_exec_get_row_envelope()" : "S_stream_exec_get_envelope()";
    DB_EnvelopeCursor* c = nullptr;
    int rc = cursorFor(stream, rowCursor, sql, who, &c);
    if (rc == 0) {
        // Must happen before the execution, which reads the id from the bound memory.
        if (row_id)
            c->row_id = *row_id;
        rc = fetchAggregate(stream->conn, &c->sda, c->row, who, env, zmin, zmax);
    }
    // The failure was recorded on the connection; copying it lets callers that hold only the
    // stream see it there.
    if (rc != 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

} // namespace

// Does not set start values: when the statement finds nothing, the caller's envelope and z range
// stay as they were passed in, so they must be initialized beforehand.
int S_stream_exec_get_envelope(_DB_StreamRecord* stream, const WCHAR* sql, double envelope[4],
                               double* zmin, double* zmax) {
    if (!stream || !stream->conn || !sql || !envelope || !zmin || !zmax)
        return ZE_INVALID_POINTER;
    try {
        return runCursor(stream, false, sql, nullptr, envelope, zmin, zmax);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The envelope of one row, for layers kept in F<n> only. The construct's clause must contain the
// marker ":a1", because the row cursor binds the row id by that name. The statement text then
// stays the same from row to row and the cursor is reused.
int DB_layer_calculate_row_envelope(_DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                                    const ZE_SQL_CONSTRUCTW* construct, int use_index,
                                    double envelope[4], double* zmin, double* zmax,
                                    const int32_t* row_id) {
    if (!stream || !stream->conn || !layer || !envelope || !zmin || !zmax || !row_id)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    try {
        db_clear_zel_error(conn);
        DB_stream_clear_xerr(stream);
        start(envelope, zmin, zmax);
        if (const int rc = engineLayer(conn, layer))
            return rc;
        // The grid knows no single rows, so this path returns the whole layer's envelope and uses
        // neither the row id nor the construct.
        if (use_index)
            return db_get_envelope_by_spix(conn, envelope, zmin, zmax, layer);
        return runCursor(stream, true, statement(conn, layer, construct), row_id, envelope, zmin,
                         zmax);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The construct only borrows the table list and the clause, so this object must outlive it and
// stay unchanged while it is in use.
void DB_LogConstruct::fill(ZE_SQL_CONSTRUCTW* c) {
    c->num_tables = static_cast<LONG>(tables.size());
    c->tables = tables.empty() ? nullptr : tables.data();
    c->where = &where[0];
}

// Turns a log file into a condition on the layer's query and joins it to the caller's clause. It
// first checks that the log belongs to this layer or table, since ids from another one would
// silently select the wrong rows.
int db_layer_log_construct(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           const _ZE_LogFile* log, const ZE_SQL_CONSTRUCTW* construct,
                           DB_LogConstruct* out) {
    if (!conn || !layer || !log || !out)
        return ZE_INVALID_POINTER;
    // A layer's log file names its layer (or, before the layer was known,
    // its spatial column) and holds feature ids; a table's log file names
    // the table by registration and holds its row ids.
    const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
    const bool of_layer = (log->flags & DB_LOG_FLAG_LAYER) != 0;
    if (of_layer &&
        (log->layer_id != 0 ? log->layer_id != layer->layer_id
                            : ZES_wstrcasecmp(log->spatial_column, layer->spatial_column) != 0))
        return ZE_INVALID_PARAM_VALUE;
    // The features of a layer kept in the table's own ST_GEOMETRY column
    // are its rows: their ids are the registered row ids.
    int32_t kind = 0;
    if (of_layer) {
        if (const int rc = kindOf(conn, layer, &kind))
            return rc;
    }
    const bool in_row = of_layer && kind == DB_LAYER_STORAGE_SQLTYPE;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // A log of an F<n> layer without a registration needs no lookup, because its ids are compared
    // with fid. The other cases need the registration, for its id, its row id column or both.
    if (!of_layer || in_row || log->registration_id != 0) {
        if (const int rc = DBS_registration_get_by_name(conn, table.c_str(), &reg))
            return rc;
        // A log with registration 7 is refused for a table registered as 9. The one exception is a
        // layer log without a registration on a layer stored in the table's own column: there the
        // table's registration is simply used.
        if (reg.id != log->registration_id && !(in_row && log->registration_id == 0))
            return ZE_INVALID_PARAM_VALUE;
    }
    std::u16string column;
    if (of_layer && !in_row) {
        column = sqlf("%U.fid", layer->spatial_column);
    } else {
        // The column name is written into the statement as text, so a missing one, or one that
        // fails the name check, ends here.
        if (reg.rowid_column[0] == 0 || db_check_query_name(reg.rowid_column, 1) != 0)
            return ZE_INVALID_PARAM_VALUE;
        column = table + u"." + reg.rowid_column;
    }
    WCHAR* condition = nullptr;
    int rc = db_log_make_query_condition(conn, log, column.c_str(), &condition);
    if (rc != 0)
        return rc;
    // Releases the condition on every way out, also when building one of the strings below throws.
    struct Free {
        WCHAR* p;
        ~Free() { std::free(p); }
    } owned{condition};
    const WCHAR* where = construct ? construct->where : nullptr;
    while (where && *where == u' ')
        ++where;
    // The caller's clause is put in parentheses so that an OR in it cannot bypass the log's
    // condition.
    out->where =
        where && *where ? sqlf("(%U) AND %U", where, condition) : std::u16string(condition);
    // Only the pointers are copied, so the caller's construct must live as long as the result is
    // used.
    out->tables.clear();
    for (int i = 0; construct && construct->tables && i < construct->num_tables; ++i)
        out->tables.push_back(construct->tables[i]);
    return 0;
}

int DB_envelope_get_by_logfile(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, _ZE_LogFile* log,
                               const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                               double envelope[4], double* zmin, double* zmax) {
    if (!conn || !layer || !log || !envelope || !zmin || !zmax)
        return ZE_INVALID_POINTER;
    try {
        start(envelope, zmin, zmax);
        // Built even when the version filter will read the log, so a log that does not fit the
        // layer is refused in both cases.
        DB_LogConstruct joined;
        if (const int rc = db_layer_log_construct(conn, layer, log, construct, &joined))
            return rc;
        // The log file is read by the version filter of its registration's
        // table when the selection versions that table: the statement then
        // adds no condition of its own. Otherwise no filter reads it and
        // the statement's condition restricts the rows.
        const bool by_filter = db_state_select_filter_reads_log(state, log);
        // Storage for the adjusted selection and log. They are declared at this level because
        // state can point to them from here on, until the calculation returns.
        _DB_StateSelect sel;
        _ZE_LogFile filter_log;
        // The features of a layer kept in the table's own column are its
        // rows: the filter compares the row ids.
        int32_t kind = 0;
        if (by_filter && state != nullptr)
            if (const int rc = kindOf(conn, layer, &kind))
                return rc;
        state = db_state_select_for_log(state, log, by_filter, kind == DB_LAYER_STORAGE_SQLTYPE,
                                        &sel, &filter_log);
        // The filter already restricts the rows, so the caller's own construct is passed, without
        // the log's condition.
        if (by_filter)
            return DB_layer_calculate_envelope(conn, layer, construct, state, 0, envelope, zmin,
                                               zmax);
        ZE_SQL_CONSTRUCTW c;
        joined.fill(&c);
        // The index stays off here and above, since the grid covers all of the layer and would
        // ignore the log's selection.
        return DB_layer_calculate_envelope(conn, layer, &c, state, 0, envelope, zmin, zmax);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Chooses the source of the envelope: the column's own attributes for shapes stored in the table,
// the grid for an unversioned F<n> layer when use_index is set, and otherwise an aggregate over
// the features. With the grid, the construct does not narrow the result.
int DB_layer_calculate_envelope(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                int use_index, double envelope[4], double* zmin, double* zmax) {
    if (!conn || !layer || !envelope || !zmin || !zmax)
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        start(envelope, zmin, zmax);
        int32_t kind = 0;
        if (const int rc = kindOf(conn, layer, &kind))
            return rc;
        if (kind == DB_LAYER_STORAGE_SQLTYPE) {
            // The shapes' own envelopes, read by one aggregate (the
            // domain index keeps no envelope of its own to read quickly);
            // a state's of the rows it sees.
            std::u16string sql;
            if (const int rc = stEnvelopeStatement(conn, layer, construct, state, &sql))
                return rc;
            // The state goes along a second time because the text can still contain its markers,
            // which are bound just before the execution.
            return aggregate(conn, sql, envelope, zmin, zmax, state);
        }
        if (const int rc = engineLayer(conn, layer))
            return rc;
        // A state reads the features of the rows it sees (the grid holds
        // every version's).
        DB_LayerQueryText q;
        // Comes before the choice of the grid, so a selection that cannot be served fails the same
        // way with or without use_index.
        if (const int rc = db_layer_query_text_in_state(conn, layer, construct, state, &q))
            return rc;
        const bool versioned = state != nullptr && db_state_select_is_versioned(state);
        if (use_index && !versioned)
            return db_get_envelope_by_spix(conn, envelope, zmin, zmax, layer);
        return aggregate(conn, S_make_envp_sql_stmt(conn, layer, q), envelope, zmin, zmax, state);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The envelope of the listed features, read from F<n> without regard to any state. The construct's
// conditions apply as well, so an id they exclude does not count.
int DB_envelope_get_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* fids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax) {
    if (!conn || !layer || !envelope || !zmin || !zmax || (count > 0 && !fids))
        return ZE_INVALID_POINTER;
    try {
        db_clear_zel_error(conn);
        start(envelope, zmin, zmax);
        // An empty list is refused, as "in ()" is not valid SQL. The envelope has already been set
        // to its empty start values.
        if (count <= 0)
            return ZE_INVALID_PARAM_VALUE;
        if (const int rc = engineLayer(conn, layer))
            return rc;
        std::u16string sql = statement(conn, layer, construct);
        sql += sqlf(" and  %U.fid in (", layer->spatial_column);
        for (int32_t i = 0; i < count; ++i)
            sql += sqlf("%d,", static_cast<int>(fids[i]));
        // The loop leaves a comma after the last id, and this turns it into the closing
        // parenthesis: ids 3, 5 and 9 give "3,5,9," and then "3,5,9)".
        sql.back() = u')';
        return aggregate(conn, sql, envelope, zmin, zmax);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
