// Spatial searches whose rows carry business columns (dbsrch_io.h): the
// grid search decides which features pass, batch by batch; each batch's
// surviving ids are written into the number table bound to the query's own
// attribute statement ("... AND <shape column> IN (SELECT CAST(column_value
// AS INTEGER) FROM TABLE(CAST(:sids AS <owner>.ZELNUMTAB)) ...)"), whose
// rows are handed out through the attribute fetch with their features. The
// statement's text does not change with the ids or their count: it is
// prepared once per query and planned once by the database. The id-list statement stands in for the
// stream's own while it runs, so the attribute fetch and the feature road work unchanged, and the
// stream's own statement is left as the query set-up made it.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>

#include "dbarray.h"
#include "dbarray_fetch.h"
#include "dbblob_query.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_steps.h"
#include "dbobject.h"
#include "dbparams.h"
#include "dbspat_io.h"
#include "dbsql_io.h"
#include "dbsrch_io.h"
#include "dbstream.h"
#include "dbvquery.h"
#include "sql_string.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace ext = oradrv::ext;

namespace {

constexpr int kSrchAttrFinished = DB_SEARCH_FINISHED;

// The id-list statement in the stream's place for the life of the guard.
class IdStatement {
  public:
    explicit IdStatement(_DB_StreamRecord* s) : s_(s) { std::swap(s_->sda, s_->search->id_sda); }
    ~IdStatement() { std::swap(s_->sda, s_->search->id_sda); }
    IdStatement(const IdStatement&) = delete;
    IdStatement& operator=(const IdStatement&) = delete;

  private:
    _DB_StreamRecord* s_;
};

bool blank(const WCHAR* text) {
    for (; text && *text; ++text)
        if (*text != u' ' && *text != u'\t' && *text != u'\n' && *text != u'\r')
            return false;
    return true;
}

// Whether the text starts (after blanks) with the word given.
bool startsWithWord(const WCHAR* text, const char16_t* word) {
    while (text && (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r'))
        ++text;
    const size_t n = std::char_traits<char16_t>::length(word);
    return text && ZES_wstrncasecmp(text, word, int(n)) == 0 &&
           (text[n] == 0 || text[n] == u' ' || text[n] == u'\t' || text[n] == u'\n' ||
            text[n] == u'\r');
}

// Whether the id-list statement selects the shape column after the
// query's own: the query reads no shape (its described columns hold none;
// the stream's shape position may still be an earlier query's), and its
// rows are one per feature (no grouping).
bool carriesId(const _DB_StreamRecord* s) {
    for (int32_t i = 0; s->column_defs && i < s->described_columns; ++i)
        if (s->column_defs[i].zel_type == ZE_SHAPE_TYPE)
            return false;
    return db_search_rows_are_features(s);
}

// The layer's shape column after its owner and table, as the from text
// names the table: one name among the query's tables.
int layerColumn(const _DB_StreamRecord* s, SQLStringBuilder* sql) {
    const _ZE_LayerRecord* l = s->layer;
    int rc = db_SQLstring_concatW(sql, l->owner);
    if (rc == 0)
        rc = db_SQLstring_concat(sql, ".");
    if (rc == 0)
        rc = db_SQLstring_concatW(sql, l->table);
    if (rc == 0)
        rc = db_SQLstring_concat(sql, ".");
    return rc == 0 ? db_SQLstring_concatW(sql, l->spatial_column) : rc;
}

// The attribute statement of the query set-up with the id-list condition.
int buildText(_DB_StreamRecord* s, SQLStringBuilder* sql, bool carry_id) {
    const _ZE_QueryInfo* q = s->queryinfo;
    int rc = db_SQLstring_concatW(sql, s->select_text);
    // The row ids the blob statements of long binary columns read their
    // values by, as the query's own statement has them.
    if (rc == 0 && s->longs_by_rowid && s->blob_select_extra != nullptr)
        rc = db_SQLstring_concatW(sql, s->blob_select_extra);
    if (rc == 0 && carry_id) {
        rc = db_SQLstring_concat(sql, ", ");
        if (rc == 0)
            rc = layerColumn(s, sql);
        if (rc == 0)
            rc = db_SQLstring_concat(sql, " ");
    }
    // A condition on the feature rows' columns (SHAPE.AREA) reads them from
    // the feature table joined under the shape column's name, as the
    // query's own statement does.
    std::u16string joinSelect, joinFrom, joinWhere;
    if (rc == 0 && s->feature_table_joined != 0 && s->feature_table_in_from == 0)
        rc = db_query_feature_join(s, &joinSelect, &joinFrom, &joinWhere);
    if (rc == 0)
        rc = db_SQLstring_concatW(sql, s->from_text);
    if (rc == 0 && !joinFrom.empty())
        rc = db_SQLstring_concatW(sql, joinFrom.c_str());
    const bool where = !blank(s->where_text);
    if (rc == 0 && where)
        rc = db_SQLstring_concatW(sql, s->where_text);
    if (rc == 0 && !joinWhere.empty())
        rc = db_SQLstring_concatW(sql, joinWhere.c_str());
    if (rc == 0)
        rc = db_SQLstring_concat(sql, where || !joinWhere.empty() ? " AND " : " WHERE ");
    if (rc == 0)
        rc = layerColumn(s, sql);
    // The ids are whole numbers: compared as such, the shape column's index
    // serves the look-up.
    if (rc == 0)
        rc = db_SQLstring_concat(
            sql, " IN (SELECT CAST(SID_.column_value AS INTEGER) FROM TABLE(CAST(:sids AS ");
    if (rc == 0)
        rc = db_SQLstring_concatW(sql, s->conn->instance_owner);
    if (rc == 0)
        rc = db_SQLstring_concat(sql, ".ZELNUMTAB)) SID_)");
    if (rc == 0 && !blank(q->by_clause)) {
        rc = db_SQLstring_concat(sql, " ");
        if (rc == 0)
            rc = db_SQLstring_concatW(sql, q->by_clause);
    }
    return rc;
}

// The row's feature id (its shape column's value), 0 for none.
int32_t rowFid(const _DB_StreamRecord* s) {
    const DB_SearchState* st = s->search;
    if (st->id_position > 0) {
        const int32_t row = s->current_row;
        if (row < 0 || row >= st->id_rows || st->id_inds[row] == -1)
            return 0;
        return st->id_values[row];
    }
    const int32_t p = s->shape_position;
    if (p < 0 || p >= s->array_positions || s->value_bytes[p] != 4 ||
        s->column_inds[p][s->current_row] == -1)
        return 0;
    int32_t fid = 0;
    std::memcpy(&fid, static_cast<const char*>(s->column_data[p]) + 4 * s->current_row, 4);
    return fid;
}

// The batch's surviving ids into the bound number table: 0 or a code.
int fillIds(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    int32_t n = 0;
    for (int32_t i = 0; i < st->count && n < st->id_binds; ++i)
        if (st->candidates[i].id != -1)
            st->id_list[n++] = st->candidates[i].id;
    OCIColl* set = static_cast<OCIColl*>(st->id_set);
    int rc = db_oci_trim_elements(s->conn, set);
    if (rc == 0)
        rc = db_oci_collection_append_int_array(s->conn, st->id_list, n, set);
    return rc == 0 ? 0 : ZE_DBMS_ERROR;
}

// The number table of the ids, made on first use, bound to the id-list
// statement: 0 or a code.
int bindIdSet(_DB_StreamRecord* s) {
    _DB_ConnectionRecord* conn = s->conn;
    DB_SearchState* st = s->search;
    if (!conn->numtab_tdo)
        db_instance_get_numtab_type(conn);
    if (!conn->numtab_tdo)
        return ZE_DBMS_ERROR;
    if (!st->id_set &&
        db_oci_new_object(conn, conn->numtab_tdo, OCI_TYPECODE_VARRAY, &st->id_set) != 0)
        return ZE_DBMS_ERROR;
    st->id_set_ind = OCI_IND_NOTNULL;
    void* ind = &st->id_set_ind;
    return db_sda_bind_object_by_name(&s->sda, ":sids", conn->numtab_tdo, &st->id_set, 108, &ind);
}

void freeIdArrays(DB_SearchState* st) {
    std::free(st->id_values);
    std::free(st->id_inds);
    std::free(st->id_lens);
    std::free(st->id_rcodes);
    st->id_values = nullptr;
    st->id_inds = nullptr;
    st->id_lens = nullptr;
    st->id_rcodes = nullptr;
    st->id_rows = 0;
    st->id_position = 0;
}

// The shape column the id-list statement carries, defined after the
// query's columns (the arrays the execution just set up) into arrays of
// the search's own: 0 or a negative code.
int defineId(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    const int32_t rows = s->rows_per_fetch;
    const int32_t position = s->array_positions + 1;
    if (rows <= 0 || s->array_positions <= 0)
        return ZE_INVALID_POINTER;
    if (st->id_rows != rows) {
        freeIdArrays(st);
        st->id_values = static_cast<int32_t*>(std::calloc(size_t(rows), sizeof(int32_t)));
        st->id_inds = static_cast<int16_t*>(std::calloc(size_t(rows), sizeof(int16_t)));
        st->id_lens = static_cast<uint16_t*>(std::calloc(size_t(rows), sizeof(uint16_t)));
        st->id_rcodes = static_cast<uint16_t*>(std::calloc(size_t(rows), sizeof(uint16_t)));
        if (!st->id_values || !st->id_inds || !st->id_lens || !st->id_rcodes) {
            freeIdArrays(st);
            return ZE_OUT_OF_SVMEM;
        }
        st->id_rows = rows;
    }
    if (s->sda.ndfn_cols < position)
        s->sda.ndfn_cols = position;
    int rc = db_sda_alloc_define_handles(&s->sda);
    if (rc == 0)
        rc = db_sda_define_by_pos(&s->sda, position, st->id_values, 4, ext::INT, st->id_inds,
                                  st->id_lens, st->id_rcodes);
    if (rc != 0) {
        db_stream_err(s, db_sda_oci_error(&s->sda));
        return ZE_DBMS_ERROR;
    }
    st->id_position = position;
    return 0;
}

} // namespace

int db_search_attr_check(_DB_StreamRecord* s) {
    const _ZE_QueryInfo* q = s->queryinfo;
    // A selection that reads its tables as they stand (a multiversioned
    // table outside any state) searches as no selection does.
    const bool versioned =
        db_state_select_is_versioned(static_cast<const _DB_StateSelect*>(s->state_select));
    if (!q || !q->construct || q->construct->num_tables < 1 || !s->select_text || !s->from_text ||
        !s->where_text || versioned || q->num_parameters != db_stream_parameter_count(s))
        return DB_SEARCH_NOT_SUPPORTED;
    return 0;
}

int db_search_bind_query(_DB_StreamRecord* s, DB_SDA_DEF* sda) {
    // The key set's id, which its rows are selected by.
    if (s->keyset && s->keyset_id > 0 &&
        db_sda_bind_by_name(sda, ":keyset_id", &s->keyset_id, sizeof s->keyset_id, ext::INT,
                            nullptr, nullptr) != 0) {
        db_stream_err(s, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    // The data id of a log file the query reads (a versioned search binds
    // it with its state values).
    const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
    if (!db_state_select_is_versioned(sel)) {
        const int rc = db_stream_bind_log_data_id(s, sda);
        if (rc != 0)
            return rc;
    }
    // The query's parameters, bound with the values of this execution.
    return db_stream_parameter_count(s) > 0 ? db_stream_set_parameter_values(s, sda) : 0;
}

int db_search_attr_prepare(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    const int32_t ids = st->capacity;
    if (ids <= 0)
        return ZE_INVALID_POINTER;
    // The statement of the search before serves again when its text is the
    // same (the same query searched with other constraints): no prepare.
    bool same = st->id_text && st->id_sda.stmthp;
    if (st->id_binds != ids) {
        std::free(st->id_list);
        st->id_list = static_cast<int32_t*>(std::calloc(size_t(ids), 4));
        st->id_binds = st->id_list ? ids : 0;
        if (!st->id_list)
            return ZE_OUT_OF_SVMEM;
    }
    SQLStringBuilder* sql = nullptr;
    int rc = db_get_SQLstring(s->conn, &sql);
    if (rc != 0)
        return rc;
    const bool carry_id = carriesId(s);
    rc = buildText(s, sql, carry_id);
    if (rc == 0)
        ZES_print_zelerr(s->conn->error_log, 1, "Search attribute SQL: << %U >>\n\n", sql->text);
    same = same && rc == 0 && ZES_wstrcmp(st->id_text, sql->text) == 0;
    // A cached search cursor keeps the statement of the stream that ran it
    // last: the same text is taken prepared, its binds this stream's.
    DB_SearchCursor* node = st->cursor != &st->own ? st->cursor : nullptr;
    bool taken = false;
    if (rc == 0 && !same && node && node->attr_text &&
        ZES_wstrcmp(node->attr_text, sql->text) == 0) {
        db_sda_free(&st->id_sda);
        std::free(st->id_text);
        st->id_sda = node->attr_sda;
        st->id_text = node->attr_text;
        std::memset(&node->attr_sda, 0, sizeof node->attr_sda);
        node->attr_text = nullptr;
        taken = true;
        ++s->conn->cache.spatial_attr_hits;
    }
    IdStatement statement(s);
    if (rc == 0 && !same && !taken) {
        std::free(st->id_text);
        st->id_text = nullptr;
        db_sda_free(&s->sda);
        db_sda_init(s->conn, &s->sda);
        s->sda.nbnd_cols = 2 + db_stream_parameter_count(s);
        // (The stream's hidden columns, a log's among them, come before
        // the shape column.)
        const int32_t own = std::max<int32_t>(s->queryinfo->num_columns, s->array_columns);
        s->sda.ndfn_cols = own + (carry_id ? 1 : 0);
        rc = db_stream_prepare_stmt(s, &s->sda, sql->text);
        if (rc > 0)
            rc = db_oci_error_to_zel(rc);
        if (rc == 0 && !(st->id_text = ZES_wstrdup(sql->text)))
            rc = ZE_OUT_OF_SVMEM;
    }
    db_release_SQLstring(s->conn, sql);
    if (rc != 0)
        return rc;
    if (!same)
        rc = db_sda_alloc_bind_handles(&s->sda);
    if (rc == 0 && !same)
        rc = bindIdSet(s);
    if (rc != 0) {
        db_stream_err(s, db_sda_oci_error(&s->sda));
        db_sda_free(&s->sda);
        std::free(st->id_text);
        st->id_text = nullptr;
        return ZE_DBMS_ERROR;
    }
    if ((rc = db_search_bind_query(s, &s->sda)) != 0)
        return rc;
    // The fetch arrays and defines of the id-list statement; a plain
    // execution afterwards sets up the stream's own statement again.
    st->id_position = 0;
    rc = db_execute_sql(s);
    if (rc == 0 && carry_id)
        rc = defineId(s);
    s->executed = 0;
    st->attr_open = 0;
    return rc;
}

int db_search_attr_fetch(_DB_StreamRecord* s, void** values, SHORT* indicators, int32_t* masks) {
    DB_SearchState* st = s->search;
    for (;;) {
        if (st->attr_open) {
            int rc;
            {
                IdStatement statement(s);
                rc = db_fetch_attr_row(s, values, indicators);
            }
            if (rc == 0) {
                const int32_t n = st->filters.count;
                if (masks && n > 0) {
                    const int32_t fid = rowFid(s);
                    std::memset(masks, 0, size_t(n) * 4);
                    for (int32_t i = 0; i < st->count; ++i)
                        if (st->candidates[i].id == fid) {
                            std::memcpy(masks, st->mask_rows[i], size_t(n) * 4);
                            break;
                        }
                }
                st->current_fid = rowFid(s);
                return 0;
            }
            if (rc != kSrchAttrFinished)
                return rc;
            st->attr_open = 0;
        }
        // The next batch of candidates, decided by the search.
        const int rc = db_search_next_list(s);
        if (rc == 1 || (rc == 0 && st->survivors == 0))
            continue;
        if (rc != 0)
            return rc;
        if (fillIds(s) != 0)
            return ZE_DBMS_ERROR;
        // The attribute statement runs again for the new ids at its next fetch.
        s->batch_rows = s->rows_fetched = s->rows_left = s->last_fetch_status = 0;
        s->finished = 0;
        st->attr_open = 1;
    }
}

void db_search_attr_keep(_DB_StreamRecord* s, DB_SearchCursor* c) {
    DB_SearchState* st = s ? s->search : nullptr;
    if (!st || !c || c->attr_text || !st->id_text || !st->id_sda.stmthp)
        return;
    c->attr_sda = st->id_sda;
    c->attr_text = st->id_text;
    std::memset(&st->id_sda, 0, sizeof st->id_sda);
    db_sda_init(s->conn, &st->id_sda);
    st->id_text = nullptr;
}

void db_search_attr_free(DB_SearchState* st) {
    db_sda_free(&st->id_sda);
    if (st->id_set)
        db_oci_free_object(nullptr, st->id_set);
    st->id_set = nullptr;
    std::free(st->id_text);
    st->id_text = nullptr;
    std::free(st->id_list);
    st->id_list = nullptr;
    st->id_binds = 0;
    st->attr_open = 0;
    freeIdArrays(st);
}

// ---- Business columns in the search row (types 4 and 7) -------------------------------

namespace {

// The columns of the grid and feature rows that a statement joining them
// to the query's table makes ambiguous when the query names them bare.
constexpr std::u16string_view kJoinedNames[] = {
    u"fid",         u"numofpts",    u"entity", u"eminx", u"eminy", u"emaxx",
    u"emaxy",       u"eminz",       u"emaxz",  u"area",  u"len",   u"points",
    u"min_measure", u"max_measure", u"sp_fid", u"gx",    u"gy",    u"rn",
    u"rowid",       u"anno_text",   u"s_",     u"sp_",
};
constexpr int longestJoinedName() {
    size_t n = 0;
    for (const std::u16string_view name : kJoinedNames)
        n = name.size() > n ? name.size() : n;
    return int(n);
}
constexpr int kLongestJoinedName = longestJoinedName();

// For each length of a word, the first letters of the names of that length
// (bit 0 for 'a' to bit 25 for 'z'; every name starts with one of them).
struct JoinedFirstLetters {
    uint32_t bits[kLongestJoinedName + 1];
};
constexpr JoinedFirstLetters joinedFirstLetters() {
    JoinedFirstLetters f{};
    for (const std::u16string_view name : kJoinedNames)
        f.bits[name.size()] |= uint32_t{1} << (name[0] - u'a');
    return f;
}
constexpr bool joinedNamesStartWithLetters() {
    for (const std::u16string_view name : kJoinedNames)
        if (name.empty() || name[0] < u'a' || name[0] > u'z')
            return false;
    return true;
}
static_assert(joinedNamesStartWithLetters(), "a joined name starts past a to z");
constexpr JoinedFirstLetters kJoinedFirstLetters = joinedFirstLetters();

// The ASCII units of a word: letters, digits, '_', '$' and '#'.
struct AsciiWordUnits {
    bool in[0x80];
};
constexpr AsciiWordUnits asciiWordUnits() {
    AsciiWordUnits w{};
    for (int c = 0; c < 0x80; ++c)
        w.in[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '$' || c == '#';
    return w;
}
constexpr AsciiWordUnits kAsciiWordUnits = asciiWordUnits();

bool wordChar(WCHAR c) {
    return c > 0x7f || kAsciiWordUnits.in[c];
}

// Whether the text holds one of the joined rows' names as a word.
bool namesJoinedColumn(const WCHAR* text) {
    for (const WCHAR* p = text; p && *p;) {
        if (!wordChar(*p)) {
            ++p;
            continue;
        }
        const WCHAR* start = p;
        while (*p && wordChar(*p))
            ++p;
        const int n = static_cast<int>(p - start);
        if (n > kLongestJoinedName)
            continue;
        // An ASCII first unit tells most names apart at once (the names are
        // lower-case ASCII; a unit past ASCII may fold into one of them).
        const WCHAR first = *start >= u'A' && *start <= u'Z' ? WCHAR(*start + 32) : *start;
        // An ASCII word is passed at once unless a name of its length starts
        // with its letter.
        if (first < 0x80 && (first < u'a' || first > u'z' ||
                             ((kJoinedFirstLetters.bits[n] >> (first - u'a')) & 1u) == 0))
            continue;
        for (const std::u16string_view name : kJoinedNames)
            if (name.size() == size_t(n) && (first >= 0x80 || first == name[0]) &&
                ZES_wstrncasecmp(start, name.data(), n) == 0)
                return true;
    }
    return false;
}

// Long values come one row a fetch, in pieces, through the statement that
// selects them; named objects have no place in the arrays.
bool readInPieces(int32_t type) {
    return type == ext::LBI || type == ext::LNG || type == ext::NTY;
}

} // namespace

bool db_search_rows_are_features(const _DB_StreamRecord* s) {
    // A select list of expressions (an aggregate among them) or of distinct
    // values does not give one row a feature: one more column would change
    // its rows or refuse the statement.
    for (const WCHAR* p = s->select_text; p && *p; ++p) {
        if (*p == u'(')
            return false;
        const bool starts = p == s->select_text || !(std::iswalnum(wint_t(p[-1])) || p[-1] == u'_');
        if (!starts)
            continue;
        // Neither word can start at a letter of plain ASCII other than their
        // first (the comparison after blanks, as startsWithWord makes it).
        const WCHAR* w = p;
        while (*w == u' ' || *w == u'\t' || *w == u'\n' || *w == u'\r')
            ++w;
        if (*w < 0x80 && *w != u'D' && *w != u'd' && *w != u'U' && *w != u'u')
            continue;
        if (startsWithWord(p, u"DISTINCT") || startsWithWord(p, u"UNIQUE"))
            return false;
    }
    return !s->queryinfo || !startsWithWord(s->queryinfo->by_clause, u"GROUP");
}

bool db_search_attr_in_statement(const _DB_StreamRecord* s) {
    const _ZE_QueryInfo* q = s->queryinfo;
    return !namesJoinedColumn(s->select_text) && !namesJoinedColumn(s->where_text) &&
           !(q && namesJoinedColumn(q->by_clause));
}

int db_search_attr_arrays(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    // The query's own statement sets up the arrays and their defines; a
    // plain execution afterwards sets them up again.
    int rc = db_execute_sql(s);
    s->executed = 0;
    if (rc != 0)
        return rc;
    if (s->has_long_columns)
        return DB_SEARCH_NOT_SUPPORTED;
    for (int32_t i = 0; i < s->array_positions; ++i)
        if (readInPieces(s->column_types[i]) && db_stream_blob_of(s, i) == nullptr)
            return DB_SEARCH_NOT_SUPPORTED;
    st->fetch_rows = s->rows_per_fetch < s->array_rows ? s->rows_per_fetch : s->array_rows;
    return st->fetch_rows > 0 ? 0 : ZE_INVALID_POINTER;
}

int db_search_attr_define(_DB_StreamRecord* s, DB_SearchCursor* c) {
    const int32_t n = s->array_positions;
    if (n != c->business || !s->column_data)
        return ZE_INVALID_PARAM_VALUE;
    DB_SDA_DEF* sda = &c->sda;
    int rc = 0;
    for (int32_t i = 0; i < n && rc == 0; ++i) {
        const int32_t type = s->column_types[i];
        rc = db_sda_define_by_pos(sda, i + 1, s->column_data[i], s->value_bytes[i], uint16_t(type),
                                  s->column_inds[i], s->column_lens[i], s->column_rcodes[i]);
        if (rc == 0 && (type == ext::STR || type == ext::CHR || type == ext::VCS))
            rc = db_sda_set_define_unicode_attrs(s->conn, sda, i + 1);
    }
    return rc;
}

namespace {

// A position a kept cursor holds the array of: not a long value, a large
// object's locators or an object.
bool cursorHeld(int32_t type) {
    return type != ext::LBI && type != ext::LNG && type != ext::NTY && type != ext::CLOB &&
           type != ext::BLOB;
}

int defineAt(_DB_StreamRecord* s, DB_SDA_DEF* sda, int32_t i, void* data, int32_t bytes,
             int32_t type, int16_t* inds, uint16_t* lens, uint16_t* rcodes) {
    int rc = db_sda_define_by_pos(sda, i + 1, data, bytes, uint16_t(type), inds, lens, rcodes);
    if (rc == 0 && (type == ext::STR || type == ext::CHR || type == ext::VCS))
        rc = db_sda_set_define_unicode_attrs(s->conn, sda, i + 1);
    return rc;
}

// The cursor's arrays fit the stream's columns and fetch.
bool arraysFit(const _DB_StreamRecord* s, const DB_SearchCursor* c, int32_t rows) {
    if (!c->attr_types || c->attr_rows < rows)
        return false;
    for (int32_t i = 0; i < c->business; ++i)
        if (c->attr_types[i] != s->column_types[i] || c->attr_bytes[i] != s->value_bytes[i])
            return false;
    return true;
}

int makeArrays(const _DB_StreamRecord* s, DB_SearchCursor* c, int32_t rows) {
    db_search_attr_arrays_free(c);
    if (c->business < 0)
        return ZE_OUT_OF_SVMEM;
    const int32_t n = c->business;
    int64_t block = 0;
    for (int32_t i = 0; i < n; ++i)
        if (cursorHeld(s->column_types[i]))
            block += ((int64_t{s->value_bytes[i]} + 7) & ~int64_t{7}) * rows;
    if (block > 0x7fffffff)
        return ZE_OUT_OF_SVMEM;
    c->attr_types = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
    c->attr_bytes = static_cast<int32_t*>(std::calloc(size_t(n), sizeof(int32_t)));
    c->attr_data = static_cast<void**>(std::calloc(size_t(n), sizeof(void*)));
    c->attr_inds = static_cast<int16_t**>(std::calloc(size_t(n), sizeof(int16_t*)));
    c->attr_lens = static_cast<uint16_t**>(std::calloc(size_t(n), sizeof(uint16_t*)));
    c->attr_rcodes = static_cast<uint16_t**>(std::calloc(size_t(n), sizeof(uint16_t*)));
    c->attr_block = static_cast<char*>(std::calloc(size_t(block > 0 ? block : 8), 1));
    if (!c->attr_types || !c->attr_bytes || !c->attr_data || !c->attr_inds || !c->attr_lens ||
        !c->attr_rcodes || !c->attr_block) {
        db_search_attr_arrays_free(c);
        return ZE_OUT_OF_SVMEM;
    }
    c->attr_rows = rows;
    char* at = c->attr_block;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t type = s->column_types[i];
        c->attr_types[i] = type;
        c->attr_bytes[i] = s->value_bytes[i];
        if (!cursorHeld(type))
            continue;
        c->attr_data[i] = at;
        at += ((int64_t{s->value_bytes[i]} + 7) & ~int64_t{7}) * rows;
        c->attr_inds[i] = static_cast<int16_t*>(std::calloc(size_t(rows), sizeof(int16_t)));
        c->attr_lens[i] = static_cast<uint16_t*>(std::calloc(size_t(rows), sizeof(uint16_t)));
        c->attr_rcodes[i] = static_cast<uint16_t*>(std::calloc(size_t(rows), sizeof(uint16_t)));
        if (!c->attr_inds[i] || !c->attr_lens[i] || !c->attr_rcodes[i]) {
            db_search_attr_arrays_free(c);
            return ZE_OUT_OF_SVMEM;
        }
    }
    return 0;
}

// A failed define of the takeover: its line in the error log, the
// database's error on the stream.
int takeoverDefineFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda, int rc) {
    ZES_print_zelerr(s->conn->error_log, 0, "db_cache_set_attr_handle  OCI Define Error (%d).\n",
                     rc);
    db_stream_err(s, db_sda_oci_error(sda));
    return ZE_DBMS_ERROR;
}

// The cursor's arrays made its statement's cursor area, and handed to the
// stream.
int adoptCursorArrays(_DB_StreamRecord* s, DB_SearchCursor* c, int32_t n) {
    DB_SDA_CURSOR_AREA& a = c->sda.cursor;
    a.columns = c->attr_data;
    a.indicators = c->attr_inds;
    a.lengths = c->attr_lens;
    a.rcodes = c->attr_rcodes;
    a.column_count = n;
    a.row_count = c->attr_rows;
    return db_cache_set_attr_handle(s, &c->sda);
}

} // namespace

void db_search_attr_arrays_free(DB_SearchCursor* c) {
    if (!c)
        return;
    for (int32_t i = 0; i < c->business; ++i) {
        if (c->attr_inds)
            std::free(c->attr_inds[i]);
        if (c->attr_lens)
            std::free(c->attr_lens[i]);
        if (c->attr_rcodes)
            std::free(c->attr_rcodes[i]);
    }
    std::free(c->attr_types);
    std::free(c->attr_bytes);
    std::free(c->attr_data);
    std::free(c->attr_inds);
    std::free(c->attr_lens);
    std::free(c->attr_rcodes);
    std::free(c->attr_block);
    c->attr_types = c->attr_bytes = nullptr;
    c->attr_data = nullptr;
    c->attr_inds = nullptr;
    c->attr_lens = c->attr_rcodes = nullptr;
    c->attr_block = nullptr;
    c->attr_rows = 0;
    std::memset(&c->sda.cursor, 0, sizeof c->sda.cursor);
}

int db_search_attr_take(_DB_StreamRecord* s, DB_SearchCursor* c) {
    const int32_t n = s->array_positions;
    if (n != c->business || !s->column_data || !s->column_types || !s->value_bytes)
        return ZE_INVALID_PARAM_VALUE;
    DB_SearchState* st = s->search;
    const int32_t rows = st && st->fetch_rows > 0 ? st->fetch_rows : 1;
    DB_SDA_DEF* sda = &c->sda;
    int rc = 0;
    if (!arraysFit(s, c, rows)) {
        // Arrays of the cursor's own, defined on its statement once.
        if ((rc = makeArrays(s, c, rows)) != 0)
            return rc;
        for (int32_t i = 0; i < n && rc == 0; ++i)
            if (c->attr_data[i])
                rc = defineAt(s, sda, i, c->attr_data[i], c->attr_bytes[i], c->attr_types[i],
                              c->attr_inds[i], c->attr_lens[i], c->attr_rcodes[i]);
        if (rc != 0) {
            db_search_attr_arrays_free(c);
            db_stream_err(s, db_sda_oci_error(sda));
            return ZE_DBMS_ERROR;
        }
    }
    // The positions the stream keeps: defined again into its arrays.
    for (int32_t i = 0; i < n && rc == 0; ++i)
        if (!c->attr_data[i])
            rc = defineAt(s, sda, i, s->column_data[i], s->value_bytes[i], s->column_types[i],
                          s->column_inds[i], s->column_lens[i], s->column_rcodes[i]);
    if (rc != 0)
        return takeoverDefineFailed(s, sda, rc);
    return adoptCursorArrays(s, c, n);
}

int db_search_attr_take_query(_DB_StreamRecord* s, DB_SearchCursor* c) {
    const int32_t n = s->array_positions;
    if (n <= 0 || !s->column_data || !s->column_types || !s->value_bytes)
        return ZE_INVALID_PARAM_VALUE;
    const int32_t rows = s->rows_per_fetch > 0 ? s->rows_per_fetch : 1;
    if (c->business != n) {
        db_search_attr_arrays_free(c);
        c->business = n;
    }
    int rc = 0;
    if (!arraysFit(s, c, rows) && (rc = makeArrays(s, c, rows)) != 0)
        return rc;
    // The query's layout defined every position into the stream's arrays:
    // the cursor's positions go to its own.
    DB_SDA_DEF* sda = &c->sda;
    for (int32_t i = 0; i < n && rc == 0; ++i)
        if (c->attr_data[i])
            rc = defineAt(s, sda, i, c->attr_data[i], c->attr_bytes[i], c->attr_types[i],
                          c->attr_inds[i], c->attr_lens[i], c->attr_rcodes[i]);
    if (rc != 0) {
        rc = takeoverDefineFailed(s, sda, rc);
        db_search_attr_arrays_free(c);
        return rc;
    }
    return adoptCursorArrays(s, c, n);
}

int db_search_row_fetch(_DB_StreamRecord* s, void** values, SHORT* indicators, int32_t* masks) {
    DB_SearchState* st = s->search;
    for (;;) {
        // The next surviving row of the list: its business values from the
        // batch's arrays, its feature from the same row.
        const int32_t i = st->started ? db_search_next_entry(st) : -1;
        if (i >= 0) {
            const int32_t row = st->batch_row[i];
            s->batch_rows = row + 1;
            s->rows_left = 1;
            s->finished = 0;
            s->last_fetch_status = 0;
            st->row_feature = row;
            int rc = db_fetch_attr_row(s, values, indicators);
            st->row_feature = -1;
            s->rows_left = 0;
            if (rc != 0)
                return rc == kSrchAttrFinished ? ZE_DBMS_ERROR : rc;
            db_search_hand_out(st, i, masks);
            return 0;
        }
        const int rc = db_search_next_list(s);
        if (rc != 0 && rc != 1)
            return rc;
    }
}
