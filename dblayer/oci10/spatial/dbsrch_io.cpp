// The spatial search of layers kept in F<n> and S<n> (dbsrch_io.h): the
// search statement, its binds and defines, and the fetch of candidates.

#include "dbsrch_io.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "dbadm_util.h"
#include "dbarray.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeature_fetch.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbobject.h"
#include "dbparams.h"
#include "dbspat_io.h"
#include "dbspix_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "shapegeom.h"
#include "sql_string.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

using dbadm::sqlf;
namespace ext = oradrv::ext;

namespace {

// Storage bits tested against the layer's storage type. kGridKinds gathers the three kinds this
// search runs on, so a layer stored only as kStGeometry, kSdoGeometry or kSdoTopo is refused with
// DB_SEARCH_INVALID_STORAGE. kBaseLayerNames is tested against the layer's eflags instead, in
// indexId.
enum : uint32_t {
    kBinary = 0x1000000,
    kWkb = 0x2000000,
    kStGeometry = 0x4000000,
    kSdoGeometry = 0x8000000,
    kLob = 0x10000000,
    kSdoTopo = 0x800000,
    kGridKinds = kBinary | kWkb | kLob,
    kBaseLayerNames = 0x20000000,
};
constexpr int kVarnumBytes = 22; // what a VARNUM bind or define holds
// Distance between two envelope values in the fetch array. Each slot receives an 8-byte integer,
// and both the defines and candidateOf step by this constant, so the two must change together.
constexpr int kVarnumSlot = DB_GRID_VARNUM_SLOT;
constexpr int kRowIdBytes = DB_FEATURE_ROWID_UNITS * 2;
// Oracle's "no data found" code. It does double duty: the return of a fetch that brought no more
// rows, and the remembered state in st->status while the last short batch is still being worked
// through.
constexpr int kNoData = 1403;
constexpr int kSrchIoFinished = DB_SEARCH_FINISHED;
// Plan numbers. JSF fetches features only, JSFA features with business columns, Points the grid
// rows of single points, and PointsJSFA those points with business columns. They select the
// statement's shape, the defines and the way a candidate is read, so a new plan needs a branch in
// each of these.
constexpr int kSrchIoPlanJSF = 3, kSrchIoPlanJSFA = 4, kSrchIoPlanPoints = 6,
              kSrchIoPlanPointsJSFA = 7;

bool gridStorage(int32_t storage) {
    return (uint32_t(storage) & kGridKinds) != 0;
}

ZE_ERRLOG* logOf(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

// The index names of a layer ("S%d_IX1", "F%d_UK1"), by the base layer's
// id for a layer whose flag says so.
int indexId(const _ZE_LayerRecord* layer) {
    return (layer->eflags & kBaseLayerNames) && layer->base_layer_id > 0
               ? static_cast<int>(layer->base_layer_id)
               : static_cast<int>(layer->layer_id);
}

// Looks for a filter that wants its results in grid order. A hit changes the generated SQL in
// several places: the subquery adds gx, gy and a row number, and the outer statement filters on
// that number and may sort by the cell. These places have to agree, so they all ask this function.
bool byGrid(const _DB_StreamRecord* s) {
    for (int32_t i = 0; i < s->filter_count && s->filters; ++i)
        if (s->filters[i].method == DB_SM_ENVP_BY_GRID)
            return true;
    return false;
}

int add(SQLStringBuilder* sql, const char* piece) {
    return db_SQLstring_concat(sql, piece);
}
// Appends a piece and ends the line. When the append fails its code is returned and no line end is
// written, so callers can chain calls on rc alone.
int line(SQLStringBuilder* sql, const std::u16string& piece) {
    int rc = db_SQLstring_concatW(sql, piece.c_str());
    return rc != 0 ? rc : db_SQLstring_eol(sql);
}

// The grid predicate of the levels in use; the bind count into *binds.
int gridPredicate(SQLStringBuilder* sql, int levels, int32_t* binds) {
    // Level k owns binds 4k+1 to 4k+4 in the order low x, high x, low y, high y. Level 1, for
    // instance, uses :5 to :8. S_set_grid_envps fills the bind array in this same order.
    auto range = [](int k) {
        return sqlf("SP_.gx >= :%d AND SP_.gx <= :%d AND SP_.gy >= :%d AND SP_.gy <= :%d",
                    4 * k + 1, 4 * k + 2, 4 * k + 3, 4 * k + 4);
    };
    int rc = 0;
    // With a single level the numbering is fixed: :1 to :4 for the cell range and :5 to :8 for the
    // envelope. The count handed back covers the range binds alone; db_spatial_bind_select_columns
    // later sets its cursor's count to 4 * levels + 4.
    if (levels == 1) {
        *binds = 4;
        return line(sql, range(0) +
                             u" AND SP_.eminx <= :5 AND SP_.eminy <= :6 AND SP_.emaxx >= :7 AND "
                             u"SP_.emaxy >= :8");
    }
    // Grid rows of different levels share one table, so the ranges are joined by OR inside one
    // outer pair of brackets. Without that pair the AND of the envelope test would bind to the
    // last range only.
    rc = line(sql, u" ((" + range(0) + u"  ) OR (" + range(1));
    if (rc == 0 && levels == 3)
        rc = line(sql, u" ) OR ( " + range(2));
    if (rc == 0)
        rc = add(sql, "))");
    *binds = 4 * levels;
    const int n = *binds;
    // The envelope binds follow the last level's: :9 to :12 for two levels, :13 to :16 for three.
    // The test is an overlap, so the row's minimum is compared with the search maximum and its
    // maximum with the search minimum.
    if (rc == 0)
        rc = line(sql, u" AND " + sqlf("SP_.eminx <= :%d AND SP_.eminy <= :%d AND SP_.emaxx >= "
                                       ":%d AND SP_.emaxy >= :%d",
                                       n + 1, n + 2, n + 3, n + 4));
    return rc;
}

// Counts levels by the first zero grid size: sizes {500, 0, 0} give 1 and {500, 4000, 0} give 2.
// The statement text is numbered with this count while the binds use db_grid_level_count on the
// sizes in the search state, so both must come to the same number for one layer.
int levelCount(const _ZE_LayerRecord* layer) {
    return layer->grid[1] == 0 ? 1 : layer->grid[2] == 0 ? 2 : 3;
}

// ---- Cursor memory ----

size_t align8(size_t n) {
    // Rounds up to a multiple of 8, so 13 becomes 16 and 16 stays 16. Each array carved out of the
    // cursor's block then starts on an 8-byte boundary.
    return (n + 7) & ~size_t(7);
}

// The fetch arrays of a cursor for rows rows of slot bytes of points.
int allocArrays(_DB_ConnectionRecord* conn, DB_SearchCursor* c, int32_t rows, int32_t slot) {
    // One zeroed block holds all twelve arrays, which lets the cursor free them with a single
    // call. The sizes below and the take calls further down are matched by index, so an array
    // added to one list must be added at the same place in the other.
    const size_t r = size_t(rows);
    const size_t sizes[] = {
        r * 4 * kVarnumSlot, r * 4 * 2, r * 4, r * 4, r * 2,           r * 2,
        r * size_t(slot),    r * 2,     r * 2, r * 2, r * kRowIdBytes, r * DB_SPIX_ROW_BYTES};
    // The total adds up the rounded sizes, the same amounts by which take advances. Summing the
    // raw sizes would make the block too short for the last arrays.
    size_t total = 0;
    for (size_t s : sizes)
        total += align8(s);
    auto* block = static_cast<unsigned char*>(std::calloc(1, total));
    if (!block)
        return ZE_OUT_OF_SVMEM;
    unsigned char* p = block;
    auto take = [&](size_t n) {
        unsigned char* at = p;
        p += align8(n);
        return at;
    };
    c->block = block;
    c->rows = rows;
    c->slot_bytes = slot;
    // Envelope values are interleaved by row, four slots to a row, whereas their indicators are
    // grouped by column, rows entries for each of the four. With 100 rows, the third value of row
    // 5 is slot 22 and its indicator is entry 205.
    c->envelopes = take(sizes[0]);
    c->envelope_inds = reinterpret_cast<int16_t*>(take(sizes[1]));
    c->fids = reinterpret_cast<int32_t*>(take(sizes[2]));
    c->point_counts = reinterpret_cast<int32_t*>(take(sizes[3]));
    c->entities = reinterpret_cast<int16_t*>(take(sizes[4]));
    c->inds = reinterpret_cast<int16_t*>(take(sizes[5]));
    c->points = reinterpret_cast<char*>(take(sizes[6]));
    c->point_inds = reinterpret_cast<int16_t*>(take(sizes[7]));
    c->point_lengths = reinterpret_cast<uint16_t*>(take(sizes[8]));
    c->point_rcodes = reinterpret_cast<uint16_t*>(take(sizes[9]));
    c->rowids = reinterpret_cast<WCHAR*>(take(sizes[10]));
    c->spix = reinterpret_cast<char*>(take(sizes[11]));
    // WKB points are fetched through LOB locators, one descriptor per row. Descriptors come from
    // OCI and not from the block, so db_search_cursor_free releases them separately and uses
    // c->rows as their number.
    if (c->storage & kWkb) {
        OCILobLocator** lobs = nullptr;
        if (db_oci_LOB_alloc_descriptors(conn, &lobs, rows) != 0)
            return ZE_OUT_OF_SVMEM;
        c->lobs = reinterpret_cast<void**>(lobs);
    }
    return 0;
}

// The failure of a define or bind: the statement's Oracle error recorded
// and the statement freed; the engine code.
int defineFailed(_DB_StreamRecord* s, DB_SearchCursor* c) {
    // The error is copied out first because freeing the statement comes next. Oracle's 904
    // (invalid identifier) and 942 (table or view does not exist) are turned into engine codes
    // without being recorded on the stream; 920 and the rest are recorded there too.
    const DB_OCI_ERROR e = db_sda_oci_error(&c->sda);
    db_sda_free(&c->sda);
    c->prepared = 0;
    switch (e.code) {
    case 904:
        return -38;
    case 942:
        return -20;
    case 920:
        db_stream_err(s, e);
        s->xerr.zel_error = -42;
        return -42;
    default:
        db_stream_err(s, e);
        return ZE_DBMS_ERROR;
    }
}

// The candidate list of the stream's search: capacity entries.
int allocList(DB_SearchState* st, int32_t capacity, int32_t filters) {
    // A search without filters still gets one result word per candidate, so the mask arrays have a
    // size and each mask row has a place to point to.
    const int32_t f = filters > 0 ? filters : 1;
    // The result words follow the filters: a stream searched again with
    // more filters needs wider rows.
    if (st->capacity == capacity && st->candidates && st->mask_width == f)
        return 0;
    std::free(st->candidates);
    std::free(st->batch_row);
    std::free(st->masks);
    std::free(st->mask_rows);
    std::free(st->passed_ids);
    st->candidates =
        static_cast<DB_Candidate*>(std::calloc(size_t(capacity), sizeof(DB_Candidate)));
    st->batch_row = static_cast<int32_t*>(std::calloc(size_t(capacity), 4));
    st->masks = static_cast<int32_t*>(std::calloc(size_t(capacity) * size_t(f), 4));
    st->mask_rows = static_cast<int32_t**>(std::calloc(size_t(capacity), sizeof(int32_t*)));
    st->passed_ids = static_cast<int32_t*>(std::calloc(size_t(capacity), 4));
    if (!st->candidates || !st->batch_row || !st->masks || !st->mask_rows || !st->passed_ids) {
        // A zero capacity makes the next call fail the reuse test above and allocate again. The
        // pointers that did get memory stay in the state and are freed by that call or by
        // closeSearch.
        st->capacity = 0;
        return ZE_OUT_OF_SVMEM;
    }
    st->capacity = capacity;
    st->mask_width = f;
    // Each row pointer leads into the one masks block. With three filters row 2 starts at word 6.
    // Filter tests take these row pointers, while db_search_next_list clears the block as a whole.
    for (int32_t i = 0; i < capacity; ++i)
        st->mask_rows[i] = st->masks + size_t(i) * size_t(f);
    return 0;
}

// Declared ahead because db_stream_search registers closeSearch as the stream's close hook, and
// closeSearch in turn releases the kept points.
void closeSearch(_DB_StreamRecord* s, int reset, int release);
void freeKeptPoints(DB_SearchState* st);

} // namespace

// ---- Search state -------------------------------------------------------------------------

DB_SearchState* db_stream_search(_DB_StreamRecord* stream) {
    // Creates the search state at first use and returns the same one afterwards, until a releasing
    // close frees it. Null means either a null stream or a failed set-up.
    if (!stream)
        return nullptr;
    if (!stream->search) {
        auto* st = static_cast<DB_SearchState*>(std::calloc(1, sizeof(DB_SearchState)));
        // The hook is registered before the state is attached to the stream, so a state that could
        // not be tied to the stream's close is freed at once. Without the hook nothing would
        // release the state when the stream closes.
        if (!st || db_stream_add_close_hook(stream, &closeSearch) != 0) {
            std::free(st);
            return nullptr;
        }
        db_sda_init(stream->conn, &st->own.sda);
        db_sda_init(stream->conn, &st->id_sda);
        stream->search = st;
    }
    return stream->search;
}

_ZE_ShapeRecord* db_stream_search_feature(_DB_StreamRecord* stream) {
    return stream && stream->search ? stream->search->feature : nullptr;
}

// Releases everything a cursor owns and clears the pointers, leaving the cursor record itself in
// place: it may be the one embedded in a stream's search state. Null is accepted.
void db_search_cursor_free(DB_SearchCursor* c) {
    if (!c)
        return;
    db_search_attr_arrays_free(c);
    db_sda_free(&c->sda);
    // attr_text doubles as the sign that attr_sda holds a statement, so it is tested here and
    // freed only after the statement.
    if (c->attr_text)
        db_sda_free(&c->attr_sda);
    std::free(c->attr_text);
    c->attr_text = nullptr;
    // Must run while c->rows still holds the number the descriptors were allocated with.
    if (c->lobs)
        db_oci_LOB_free_descriptors(reinterpret_cast<OCILobLocator**>(c->lobs), c->rows);
    c->lobs = nullptr;
    std::free(c->block);
    c->block = nullptr;
    for (int32_t i = 0; i < c->column_count && c->columns; ++i)
        std::free(c->columns[i]);
    std::free(c->columns);
    c->columns = nullptr;
    c->column_count = 0;
    std::free(c->where);
    c->where = nullptr;
    std::free(c->sql);
    c->sql = nullptr;
    c->prepared = 0;
    c->in_use = 0;
}

namespace {

// The stream's close hook, which works at three depths. A plain close gives the cursor back and
// clears the counters but keeps the list, the feature record and the stream's own cursor for the
// next search. With reset the filter set goes as well, and with release the whole state is freed
// and s->search becomes null.
void closeSearch(_DB_StreamRecord* s, int reset, int release) {
    DB_SearchState* st = s->search;
    if (!st)
        return;
    // The points of long features were read through the stream's feature
    // side (its points-only statement and buffers): released with it.
    if (st->cursor)
        db_free_feature_array(s, release);
    // A cached cursor keeps the attribute statement this stream prepared
    // for it, for the next stream of the same query.
    if (st->cursor && st->cursor != &st->own)
        db_search_attr_keep(s, st->cursor);
    // Marks the cursor as free again, after the attribute statement has been stored in it. For a
    // cached cursor this ends the stream's use of it, and the pointer is dropped right below.
    if (st->cursor)
        st->cursor->in_use = 0;
    st->cursor = nullptr;
    st->cached = 0;
    st->started = 0;
    st->status = 0;
    st->count = st->read_position = st->survivors = 0;
    st->batch_rows = st->rows_pending = st->rows_fetched = 0;
    // Drops the kept points from use but not their buffers, which later batches fill again.
    // freeKeptPoints frees them on release.
    st->kept_count = 0;
    // The stream's close frees the filters themselves with reset.
    if (reset || release) {
        db_filter_set_free(&st->filters);
        st->is_search = 0;
    }
    if (!release)
        return;
    // Frees the stream's embedded cursor only. A cursor that came from the cache is not touched
    // here beyond the hand-back above.
    db_search_cursor_free(&st->own);
    db_search_attr_free(st);
    std::free(st->candidates);
    std::free(st->batch_row);
    std::free(st->masks);
    std::free(st->mask_rows);
    std::free(st->passed_ids);
    if (st->feature)
        ZES_shape_free(st->feature);
    freeKeptPoints(st);
    std::free(st);
    s->search = nullptr;
}

} // namespace

_DB_StreamRecord* DB_reset_search_query(_DB_StreamRecord* stream) {
    // Ends the stream's standing as a search without closing anything: db_search_row_shape answers
    // 1 from then on, while cursor, list and filters stay as they were. A null stream is passed
    // straight back.
    if (stream && stream->search)
        stream->search->is_search = 0;
    return stream;
}

// ---- Statement ------------------------------------------------------------------------------

int db_gen_spatial_sqlstmt(_DB_StreamRecord* s, SQLStringBuilder* sql, int base_filter) {
    // Writes the bracketed candidate subquery over the layer's grid rows; the caller adds the
    // alias S_. Storage type and query type must already be set in the search state, as they
    // decide whether the text can be built and which columns it has.
    const _ZE_LayerRecord* layer = s->layer;
    DB_SearchState* st = s->search;
    if (!layer || !st)
        return ZE_INVALID_POINTER;
    if (!gridStorage(st->storage))
        return DB_SEARCH_INVALID_STORAGE;
    WCHAR spix[260];
    int rc = db_make_spix_table_name(s->conn, layer->layer_id, spix, 260);
    if (rc != 0)
        return rc;
    const int type = st->query_type;
    rc = add(sql, "(SELECT ");
    if (rc == 0)
        rc = line(sql, sqlf(" /*+ INDEX(SP_ S%d_IX1) */ ", indexId(layer)));
    // A feature covering several cells has a grid row for each, yet should appear once. DISTINCT
    // does that for the plain forms. In grid order gx and gy differ from row to row, so the rows
    // are numbered per feature instead: one in cells (2,5), (2,6) and (3,5) gets rn 1, 2 and 3,
    // and the outer statement keeps rn = 1, the cell (2,5).
    if (rc == 0) {
        if (type == kSrchIoPlanPoints || type == kSrchIoPlanPointsJSFA)
            rc = add(sql, "DISTINCT sp_fid, emaxx, emaxy ");
        else if (byGrid(s))
            rc = line(sql, u" sp_fid, eminx, eminy, emaxx, emaxy, gx, gy, row_number()  over "
                           u"(partition by sp_fid order by gx,gy) rn ");
        else
            rc = add(sql, "DISTINCT sp_fid, eminx, eminy, emaxx, emaxy ");
    }
    if (rc == 0)
        rc = line(sql, sqlf("FROM %U SP_ ", spix));
    // With base_filter the layer's table is joined as B_, so grid rows whose feature id no longer
    // occurs in its spatial column drop out.
    if (rc == 0 && base_filter)
        rc = line(sql, sqlf(", %U.%U B_ ", layer->owner, layer->table));
    if (rc == 0)
        rc = add(sql, " WHERE ");
    if (rc == 0)
        rc = gridPredicate(sql, levelCount(layer), &st->own.bind_count);
    if (rc == 0 && base_filter)
        rc = line(sql, sqlf(" AND SP_.sp_fid = B_.%U", layer->spatial_column));
    if (rc == 0)
        rc = add(sql, ")");
    return rc;
}

namespace {

bool space(WCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

} // namespace

// Returns the clause without its leading keyword and blanks, as a pointer into the caller's text
// and not a copy, so that text must outlive the result. Null gives an empty string. An empty
// keyword just trims the leading blanks.
const WCHAR* db_search_clause_body(const WCHAR* text, const char16_t* keyword) {
    if (!text)
        return u"";
    while (space(*text))
        ++text;
    const int n = static_cast<int>(std::char_traits<char16_t>::length(keyword));
    // The keyword counts only as a whole word, in either case: "where id = 5" yields "id = 5", but
    // a list starting with SELECTED_ID keeps its first letters.
    if (ZES_wstrncasecmp(text, keyword, n) == 0 && (text[n] == 0 || space(text[n])))
        text += n;
    while (space(*text))
        ++text;
    return text;
}

namespace {

// The query's tables other than the layer's, as its from text lists them
// (each after ", "): a versioned one through its state-select subquery, any
// other by its name. 0 or the failure of a subquery.
int otherTables(_DB_StreamRecord* s, const _DB_StateSelect* sel, int32_t layer_entry,
                std::u16string* out) {
    const ZE_SQL_CONSTRUCTW* construct = s->queryinfo->construct;
    for (LONG i = 0; i < construct->num_tables; ++i) {
        std::u16string name = construct->tables[i];
        // An entry may carry an alias after the name, as in "GIS.ROADS r". It is cut at the first
        // blank, so the plain name reaches the parser.
        const size_t blank = name.find_first_of(u" \t");
        if (blank != std::u16string::npos)
            name.resize(blank);
        WCHAR owner[DB_OWNER_UNITS] = {0};
        WCHAR table[DB_TABLE_UNITS] = {0};
        if (DB_table_parse_name(s->conn, name.c_str(), nullptr, owner, table) != 0)
            return ZE_INVALID_PARAM_VALUE;
        // The entry decides the form: the layer's own is skipped because the caller writes its
        // source itself, a negative one is a table outside the state selection and goes in by
        // name, and any other becomes a subquery.
        const int32_t entry = db_state_select_entry_of(s->conn, sel, owner, table);
        if (entry == layer_entry)
            continue;
        if (entry < 0) {
            *out += u", " + std::u16string(owner) + u"." + table;
            continue;
        }
        WCHAR* text = nullptr;
        const int rc = S_make_version_table_source(s, sel, entry, false, nullptr, &text);
        if (rc == 0 && text)
            *out += u", " + std::u16string(text);
        // Freed before the result is checked, so a failing call that left text behind does not
        // leak it.
        std::free(text);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The search of a versioned layer table: the business columns, the
// candidates' envelopes and the features of the rows the state selection's
// subquery keeps. The standard filter carries the grid search into each of
// its branches (the candidates' columns are the subquery's); the subqueries
// of the other kinds are joined to the candidates beside them (S_).
int buildVersionedSearch(_DB_StreamRecord* s, SQLStringBuilder* sql, int32_t entry) {
    const _ZE_LayerRecord* layer = s->layer;
    DB_SearchState* st = s->search;
    const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
    const _ZE_QueryInfo* q = s->queryinfo;
    const int type = st->query_type;
    // Versioned searches are built only for the two plans with business columns, since the rows
    // come through the query's tables. A features-only or points-only plan on a versioned table
    // ends here.
    if ((type != kSrchIoPlanJSFA && type != kSrchIoPlanPointsJSFA) || !q || !q->construct ||
        q->construct->num_tables < 1)
        return DB_SEARCH_NOT_SUPPORTED;
    const bool points = type == kSrchIoPlanPointsJSFA;
    // For the two standard kinds the source subquery carries the grid search itself, so the
    // candidate columns are read through the table's alias. For the other kinds a separate S_
    // subquery is joined in. The candidates prefix below and the later tests of inner follow from
    // this choice.
    const bool inner =
        sel->select_type == DB_SELECT_STANDARD || sel->select_type == DB_SELECT_STANDARD_SL_JOIN;
    const WCHAR* col = layer->spatial_column;
    WCHAR feature[260], spix[260];
    int rc = db_make_layer_table_names(s->conn, layer->layer_id, feature, spix, 260);
    if (rc != 0)
        return rc;
    WCHAR* source = nullptr;
    rc = S_make_version_table_source(s, sel, entry, true, inner ? layer : nullptr, &source);
    // Copied into a string and released at once, ahead of the check of rc, so the returns that
    // follow have no source text to free.
    const std::u16string from = source ? source : u"";
    std::free(source);
    // The log file's rows the query's condition joins come first, as in
    // the query's own from text.
    const WCHAR* logElement = nullptr;
    size_t logUnits = 0;
    db_from_text_log_element(s->from_text, &logElement, &logUnits);
    std::u16string others;
    if (rc == 0)
        rc = otherTables(s, sel, entry, &others);
    if (rc != 0)
        return rc;
    const WCHAR* alias = sel->tables[entry].alias;
    const WCHAR* candidates = inner ? alias : u"S_";
    const WCHAR* columns = db_search_clause_body(s->select_text, u"SELECT");
    const WCHAR* condition = db_search_clause_body(s->where_text, u"WHERE");
    // The clause is duplicated because the parser takes a pointer to the pointer and may change
    // the text for the versioned tables. The query's own by clause stays untouched for the next
    // build.
    WCHAR* by = q->by_clause && q->by_clause[0] ? ZES_wstrdup(q->by_clause) : nullptr;
    if (by && (rc = db_parse_user_clause(s->conn, &by, sel, s->conn->session_user)) != 0) {
        std::free(by);
        return rc;
    }
    // Has to be a copy: db_search_clause_body points into by, which is freed on the next line.
    const std::u16string byText = by ? db_search_clause_body(by, u"") : u"";
    std::free(by);
    // Single points come from the grid rows alone: no feature table.
    rc = points ? add(sql, "SELECT ")
                : line(sql, u"SELECT /*+ USE_NL(" + std::u16string(alias) + u") " +
                                sqlf("INDEX(%U F%d_UK1) */ ", col, indexId(layer)));
    // Business columns come first and the search's own columns after them. The defines place the
    // search columns from the business count onwards, so anything put ahead of them here must be
    // included in s->array_positions.
    if (rc == 0 && *columns) {
        rc = db_SQLstring_concatW(sql, columns);
        // The branch address and state id of each versioned row (the row id
        // of a row of another table) that the blob statements of long
        // binary columns read their values by, after the query's columns.
        if (rc == 0 && s->longs_by_rowid && s->blob_select_extra != nullptr)
            rc = db_SQLstring_concatW(sql, s->blob_select_extra);
        if (rc == 0)
            rc = add(sql, ",");
    }
    if (rc == 0 && points)
        rc = line(sql, sqlf("%U.sp_fid,%U.emaxx,%U.emaxy ", candidates, candidates, candidates));
    if (rc == 0 && !points)
        rc = line(sql, sqlf("%U.eminx,%U.eminy,%U.emaxx,%U.emaxy ", candidates, candidates,
                            candidates, candidates));
    if (rc == 0 && !points)
        rc = line(sql, sqlf(",%U.fid,%U.numofpts,%U.entity,%U.points,%U.rowid ", col, col, col, col,
                            col));
    if (rc == 0)
        rc = add(sql, " FROM ");
    if (rc == 0 && !inner) {
        rc = db_gen_spatial_sqlstmt(s, sql, 0);
        if (rc == 0)
            rc = add(sql, " S_ , ");
    }
    if (rc == 0)
        rc = line(sql, std::u16string(logElement, logUnits) + from + others +
                           (points ? std::u16string(u" ") : sqlf(", %U %U ", feature, col)));
    if (rc == 0)
        rc = line(sql, sqlf(" WHERE %U.sp_fid = %U.%U", candidates, alias, col));
    if (rc == 0 && !points)
        rc = line(sql, sqlf(" AND %U.%U = %U.fid", alias, col, col));
    // Applies only where S_ exists and features are read, which is where the row number is both
    // present and needed to reduce a feature's grid rows to one.
    if (rc == 0 && !inner && !points && byGrid(s))
        rc = line(sql, u" AND S_.rn =1 ");
    if (rc == 0 && *condition) {
        rc = add(sql, " AND ");
        if (rc == 0)
            rc = line(sql, condition);
    }
    // The query's own by clause takes precedence, and the grid order is used only when there is
    // none. A statement can hold one ORDER BY, so the two are exclusive.
    if (rc == 0 && !byText.empty())
        rc = line(sql, u" " + byText);
    else if (rc == 0 && byGrid(s) && !points)
        rc = line(sql, sqlf("  order by %U.gx, %U.gy ", candidates, candidates));
    if (rc == 0)
        ZES_print_zelerr(logOf(s), 1, "Search SQL: << %U >>\n\n", sql->text);
    return rc;
}

} // namespace

// Gives the index of the layer's table within the state selection, or a negative number when there
// is no layer, no versioned selection or no such table in it. Callers treat any negative result as
// an unversioned search.
int db_search_versioned_entry(_DB_StreamRecord* s) {
    const auto* sel = static_cast<const _DB_StateSelect*>(s->state_select);
    if (!s->layer || !db_state_select_is_versioned(sel))
        return -1;
    return db_state_select_entry_of(s->conn, sel, s->layer->owner, s->layer->table);
}

// Builds the search text for the plan in the search state. A versioned layer table is passed on to
// buildVersionedSearch; the rest handles the four plans over plain tables. The order of the select
// list is a contract with db_spatial_bind_select_columns, which defines the columns by position.
int S_build_spatial_query(_DB_StreamRecord* s, SQLStringBuilder* sql) {
    const _ZE_LayerRecord* layer = s->layer;
    DB_SearchState* st = s->search;
    const int type = st->query_type;
    const int32_t versioned = db_search_versioned_entry(s);
    if (versioned >= 0)
        return buildVersionedSearch(s, sql, versioned);
    const WCHAR* col = layer->spatial_column;
    const int id = indexId(layer);
    if (type != kSrchIoPlanJSF && type != kSrchIoPlanJSFA && type != kSrchIoPlanPoints &&
        type != kSrchIoPlanPointsJSFA)
        return DB_SEARCH_INVALID_QUERY_TYPE;
    // These two flags split the four plans: features adds the F table and its columns, business
    // the query's tables, select list, condition and by clause. Only JSFA has both and only Points
    // has neither.
    const bool features = type == kSrchIoPlanJSF || type == kSrchIoPlanJSFA;
    const bool business = type == kSrchIoPlanJSFA || type == kSrchIoPlanPointsJSFA;
    WCHAR feature[260], spix[260];
    int rc = db_make_layer_table_names(s->conn, layer->layer_id, feature, spix, 260);
    if (rc != 0)
        return rc;
    // The query's tables as its from text names them (the layer's among
    // them), its select list and its condition; the layer's table as the
    // from text names it.
    std::u16string tables = db_search_clause_body(s->from_text, u"FROM");
    // Trailing blanks go so that the comma before the feature table directly follows the last
    // table name.
    while (!tables.empty() && space(tables.back()))
        tables.pop_back();
    const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
    const WCHAR* columns = db_search_clause_body(s->select_text, u"SELECT");
    const WCHAR* condition = db_search_clause_body(s->where_text, u"WHERE");
    const WCHAR* by = s->queryinfo ? db_search_clause_body(s->queryinfo->by_clause, u"") : u"";
    // Select list and hints.
    rc = add(sql, "SELECT ");
    if (rc == 0) {
        if (!features)
            rc = line(sql, sqlf(" /*+ INDEX(SP_ S%d_IX1) */ ", id));
        else if (type == kSrchIoPlanJSF)
            rc = line(sql, sqlf("/*+ INDEX(%U F%d_UK1) */ ", col, id));
        else
            rc = line(sql, sqlf("/*+ LEADING INDEX(S_ S%d_IX1) INDEX(%U F%d_UK1) INDEX(%U "
                                "A%d_IX1) */ ",
                                id, col, id, layer->table, id));
    }
    if (rc == 0 && business && *columns) {
        rc = db_SQLstring_concatW(sql, columns);
        // The row ids the blob statements of long binary columns read
        // their values by, after the query's columns.
        if (rc == 0 && s->longs_by_rowid && s->blob_select_extra != nullptr)
            rc = db_SQLstring_concatW(sql, s->blob_select_extra);
        if (rc == 0)
            rc = add(sql, ",");
    }
    if (rc == 0 && type == kSrchIoPlanPoints)
        rc = add(sql, " DISTINCT ");
    if (rc == 0 && features) {
        rc = line(sql, u"S_.eminx,S_.eminy,S_.emaxx,S_.emaxy ");
        if (rc == 0)
            rc = line(sql, sqlf(",%U.fid,%U.numofpts,%U.entity,%U.points,%U.rowid ", col, col, col,
                                col, col));
    } else if (rc == 0) {
        rc = add(sql, "sp_fid, emaxx, emaxy");
    }
    // From clause.
    if (rc == 0)
        rc = add(sql, " FROM ");
    // The points-only plan needs no join, so it scans the grid table directly as SP_ and puts the
    // grid predicate in its own WHERE. The other plans wrap the same predicate in the S_ subquery.
    if (rc == 0 && type != kSrchIoPlanPoints) {
        rc = db_gen_spatial_sqlstmt(s, sql, 0);
        if (rc == 0 && business)
            rc = line(sql, u" S_ , " + tables);
        if (rc == 0 && features)
            rc = line(sql, (business ? u"," : u" S_,") + sqlf(" %U %U ", feature, col));
    } else if (rc == 0) {
        rc = line(sql, sqlf("%U SP_ ", spix));
    }
    // Where clause: the candidates joined to their features and business
    // rows, and the query's own condition.
    if (rc == 0)
        rc = add(sql, " WHERE ");
    if (rc == 0) {
        switch (type) {
        case kSrchIoPlanJSF:
            rc = line(sql, sqlf("S_.sp_fid = %U.fid", col));
            break;
        case kSrchIoPlanJSFA:
            rc = line(sql,
                      sqlf("S_.sp_fid = %U.fid AND %U.%U = S_.sp_fid", col, table.c_str(), col));
            break;
        case kSrchIoPlanPoints:
            rc = gridPredicate(sql, levelCount(layer), &st->own.bind_count);
            break;
        default:
            rc = line(sql, sqlf("S_.sp_fid = %U.%U", table.c_str(), col));
        }
    }
    if (rc == 0 && business && *condition) {
        rc = add(sql, " AND ");
        if (rc == 0)
            rc = line(sql, condition);
    }
    // Order: the statement's by clause (business rows), or the grid's.
    const bool grid = byGrid(s) && features;
    // The lower-case s_ is the alias S_, as Oracle ignores case in unquoted names. The column rn
    // exists because the subquery made the same byGrid choice.
    if (rc == 0 && grid)
        rc = line(sql, u" AND s_.rn =1 ");
    if (rc == 0 && business && *by) {
        rc = add(sql, " ");
        if (rc == 0)
            rc = line(sql, by);
    } else if (rc == 0 && grid)
        rc = line(sql, u"  order by s_.gx, s_.gy ");
    if (rc == 0)
        ZES_print_zelerr(logOf(s), 1, "Search SQL: << %U >>\n\n", sql->text);
    return rc;
}

// Works out the cell range of each grid level for the search box and writes ranges and envelope
// into the cursor's bind array. Without a cursor only the ranges in the state are computed.
// Storage that has no grid needs neither and returns 0.
int S_set_grid_envps(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    DB_SearchCursor* c = st->cursor;
    if (!gridStorage(st->storage))
        return 0;
    // An equal filter's rows all hold its first vertex: the cells and
    // envelopes searched are that point's.
    int64_t point[4];
    const int64_t* bounds =
        db_filter_set_search_box(&st->filters, s->search_bounds,
                                 (s->layer->layer_flags & ZE_LAYER_SPARSE_GRID) != 0, point)
            ? point
            : s->search_bounds;
    // Level 0 marks a fresh search, whose ranges must be computed. At any other level the ranges
    // and sizes already in the state are used again.
    if (st->grid_level == 0) {
        std::memset(st->ranges, 0, sizeof st->ranges);
        int rc = db_layer_grid_sizes(s->layer, st->sizes);
        if (rc != 0)
            return rc;
        int32_t offsets[3];
        db_compute_grid_envps(st->sizes, bounds, offsets, st->ranges);
    }
    if (c) {
        const int levels = db_grid_level_count(st->sizes);
        for (int k = 0; k < levels && k < 3; ++k) {
            const int64_t* r = st->ranges[k];
            // Ranges are stored as low x, low y, high x, high y, while the SQL asks for both x
            // limits before both y limits, hence the swap of the middle two. A range {3, 7, 5, 9}
            // is bound as 3, 5, 7, 9.
            const int64_t v[4] = {r[0], r[2], r[1], r[3]};
            for (int i = 0; i < 4; ++i)
                c->binds[4 * k + i] = v[i];
        }
        const int64_t* e = bounds;
        // The maxima come first because the overlap test compares eminx and eminy with them. A box
        // {10, 20, 30, 40} is bound as 30, 40, 10, 20.
        const int64_t v[4] = {e[2], e[3], e[0], e[1]};
        for (int i = 0; i < 4; ++i)
            c->binds[4 * levels + i] = v[i];
    }
    return 0;
}

// Binds the search values and defines the fetch arrays on a prepared statement. p is the number of
// business columns ahead of the search's own, which start at position p + 1. S_set_grid_envps has
// to run first, since the level count is taken from the sizes it leaves in the state.
int db_spatial_bind_select_columns(_DB_StreamRecord* s, int p) {
    DB_SearchState* st = s->search;
    DB_SearchCursor* c = st->cursor;
    DB_SDA_DEF* sda = &c->sda;
    const _ZE_LayerRecord* layer = s->layer;
    ZES_print_zelerr(logOf(s), 1, "\nSpatial Select for Layer: %U.%U Id: %d", layer->owner,
                     layer->table, static_cast<int>(layer->layer_id));
    // Binds: each level's range, then the envelope.
    const int levels = db_grid_level_count(st->sizes);
    c->levels = levels;
    c->bind_count = 4 * levels + 4;
    int rc = 0;
    // Element i of the bind array belongs to the name ":i+1". The statement receives the elements'
    // addresses, so the array must stay where it is for as long as the statement is in use. Three
    // levels give 16 binds.
    for (int i = 0; i < c->bind_count && rc == 0; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, ":%d", (i + 1) & 0xff);
        rc = db_sda_bind_by_name(sda, name, &c->binds[i], 8, ext::INT, nullptr, nullptr);
    }
    if (rc != 0) {
        dberr(s->conn, db_sda_oci_error(sda));
        db_sda_free(sda);
        c->prepared = 0;
        return ZE_DBMS_ERROR;
    }
    // Defines.
    const int type = c->query_type;
    const int32_t slot = c->slot_bytes;
    if ((type == kSrchIoPlanJSFA || type == kSrchIoPlanPointsJSFA) && st->cached && c != &st->own) {
        // A kept cursor's business arrays are its own, adopted by the
        // streams that run it.
        rc = db_search_attr_take(s, c);
        if (rc != 0) {
            db_search_attr_arrays_free(c);
            db_sda_free(sda);
            c->prepared = 0;
            return rc;
        }
    } else if (type == kSrchIoPlanJSFA || type == kSrchIoPlanPointsJSFA) {
        rc = db_search_attr_define(s, c);
    }
    if (rc == 0 && (type == kSrchIoPlanJSF || type == kSrchIoPlanJSFA)) {
        // Each envelope column starts one slot after the previous one and advances four slots per
        // row, giving the interleaved layout candidateOf reads. The indicators are offset by whole
        // columns instead.
        for (int i = 0; i < 4 && rc == 0; ++i)
            rc = db_sda_define_array_by_pos(sda, p + 1 + i, c->envelopes + i * kVarnumSlot, 8,
                                            ext::INT, c->envelope_inds + i * c->rows, nullptr,
                                            4 * kVarnumSlot, nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, p + 5, c->fids, 4, ext::INT, c->inds, nullptr, 4,
                                            nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, p + 6, c->point_counts, 4, ext::INT, c->inds,
                                            nullptr, 4, nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, p + 7, c->entities, 2, ext::INT, c->inds, nullptr,
                                            2, nullptr);
        // WKB fetches a locator for later reading. Other kinds fetch the bytes into a slot of
        // fixed size, and a longer value is cut and marked 1406 in point_rcodes, which copyRow
        // checks before it trusts the slot.
        if (rc == 0) {
            if (c->storage & kWkb)
                rc = db_sda_define_array_by_pos(sda, p + 8, c->lobs, sizeof(void*), ext::BLOB,
                                                c->point_inds, c->point_lengths, sizeof(void*),
                                                c->point_rcodes);
            else
                rc =
                    db_sda_define_array_by_pos(sda, p + 8, c->points, slot, ext::LBI, c->point_inds,
                                               c->point_lengths, slot, c->point_rcodes);
        }
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, p + 9, c->rowids, kRowIdBytes, ext::STR, c->inds,
                                            nullptr, kRowIdBytes, nullptr);
    } else if (rc == 0 && (type == kSrchIoPlanPoints || type == kSrchIoPlanPointsJSFA)) {
        // Into the grid-row layout the copy of a point reads.
        rc = db_sda_define_array_by_pos(sda, p + 1, c->spix + DB_SPIX_ROW_FID, 4, ext::INT, c->inds,
                                        nullptr, DB_SPIX_ROW_BYTES, nullptr);
        // The coordinates arrive as raw Oracle numbers and are converted only when candidateOf
        // looks at the row. The skip is a whole grid row, because id and coordinates sit inside
        // one record.
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, p + 2, c->spix + DB_SPIX_ROW_EMAXX, kVarnumBytes,
                                            ext::VNU, nullptr, nullptr, DB_SPIX_ROW_BYTES, nullptr);
        if (rc == 0)
            rc = db_sda_define_array_by_pos(sda, p + 3, c->spix + DB_SPIX_ROW_EMAXY, kVarnumBytes,
                                            ext::VNU, nullptr, nullptr, DB_SPIX_ROW_BYTES, nullptr);
    } else if (rc == 0) {
        ZES_print_zelerr(logOf(s), 0, "S_bind_spatial_query_columns(): Invalid query type.");
        return DB_SEARCH_INVALID_QUERY_TYPE;
    }
    if (rc != 0)
        return defineFailed(s, c);
    // Set once every bind and define has succeeded; the failure paths above set it back to 0 along
    // with freeing the statement.
    c->prepared = 1;
    return 0;
}

// Prepares the search on a cursor: builds the text, looks for a cursor already prepared for it,
// and otherwise takes one, prepares the statement, allocates its arrays and binds. The text is
// built first because the lookup for versioned searches compares it.
int S_init_search(_DB_StreamRecord* s, _ZE_LayerRecord*) {
    db_clear_zel_error(s->conn);
    DB_stream_clear_xerr(s);
    DB_SearchState* st = s->search;
    SQLStringBuilder* sql = nullptr;
    int rc = db_get_SQLstring(s->conn, &sql);
    if (rc != 0)
        return rc;
    rc = S_build_spatial_query(s, sql);
    // A versioned search names its states' lineages in its text (some
    // literally, some by the state values bound): a cursor prepared for the
    // very same text serves it again. One that joins other tables runs on
    // the stream's own cursor.
    const bool versioned = db_search_versioned_entry(s) >= 0;
    const bool joined =
        s->queryinfo && s->queryinfo->construct && s->queryinfo->construct->num_tables > 1;
    if (versioned && joined)
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
    else if (versioned)
        s->cache_flags &= ~DB_STREAM_OWN_STATEMENT;
    DB_SearchCursor* c = nullptr;
    if (rc == 0 && versioned && !joined &&
        db_cache_spatial_scan_by_text(s->conn, s, s->layer->layer_id, sql->text, &c) == 0) {
        const bool business =
            c->query_type == kSrchIoPlanJSFA || c->query_type == kSrchIoPlanPointsJSFA;
        if (business && c->business != s->array_positions) {
            // Prepared when the query described another number of columns
            // (a star over a table whose columns changed): made again.
            db_cache_spatial_drop_cursor(s->conn, c);
            c = nullptr;
        } else {
            // A hit skips prepare and defines altogether. The builder is released here because
            // this path returns before the common release further down.
            db_release_SQLstring(s->conn, sql);
            rc = db_cache_spatial_set_cursor_params(s, c);
            if (rc == 0 && business)
                rc = db_search_attr_take(s, c);
            return rc;
        }
    }
    int cached = 0;
    if (rc == 0)
        rc = db_cache_spatial_add_cursor(s, &c, &cached);
    // The text is stored with a cached cursor so that a later versioned search can be matched
    // against it. The stream's own cursor gets no copy here.
    if (rc == 0 && versioned && cached && !(c->sql = ZES_wstrdup(sql->text)))
        rc = ZE_OUT_OF_SVMEM;
    if (rc == 0) {
        st->cursor = c;
        st->cached = cached;
        c->in_use = 1;
        c->query_type = st->query_type;
        c->storage = st->storage;
        // The cursor may still hold the statement and attribute arrays of an earlier search, so
        // both are cleared before the new statement is described and prepared.
        db_search_attr_arrays_free(c);
        db_sda_free(&c->sda);
        db_sda_init(s->conn, &c->sda);
        c->business = st->query_type == kSrchIoPlanJSFA || st->query_type == kSrchIoPlanPointsJSFA
                          ? s->array_positions
                          : 0;
        c->sda.ndfn_cols = 11 + c->business;
        c->sda.nbnd_cols = DB_SEARCH_MAX_BINDS + 15 + db_stream_parameter_count(s);
        rc = db_stream_prepare_stmt(s, &c->sda, sql->text);
        // A positive result is an Oracle error number and is translated to an engine code; a
        // negative one is passed on as it is.
        if (rc > 0)
            rc = db_oci_error_to_zel(rc);
    }
    db_release_SQLstring(s->conn, sql);
    if (rc != 0)
        return rc;
    // The fetch arrays, once per cursor.
    const int32_t rows = s->spec.max_array_size > 0 ? s->spec.max_array_size : 1;
    // The points buffer is divided evenly among the rows: 400000 bytes over 100 rows give slots of
    // 4000. The result is held between 16 and 65535, the upper limit being the largest length the
    // 16-bit point_lengths entries can record.
    int32_t slot = s->spec.shape_point_bytes / rows;
    if (slot < 16)
        slot = 16;
    if (slot > 65535)
        slot = 65535;
    // A cursor that already has its block keeps it with the row count and slot size it was made
    // for; the values worked out above are then unused. Later code therefore reads c->rows and
    // c->slot_bytes.
    if (!c->block && (rc = allocArrays(s->conn, c, rows, slot)) != 0)
        return rc;
    rc = S_set_grid_envps(s);
    if (rc != 0)
        return rc;
    return db_spatial_bind_select_columns(s, c->business);
}

int db_init_std_search(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    // Level 0 makes S_set_grid_envps compute the cell ranges anew, so a repeated search does not
    // run with the previous box.
    st->grid_level = 0;
    return S_init_search(s, s->layer);
}

// Entry point for starting a spatial query on a stream: creates the search state if needed,
// records the layer's storage type and prepares the cursor. The storage check comes before any SQL
// is built. A missing state is reported as out of memory, a missing layer as an invalid pointer.
int db_init_spatial_query(_DB_StreamRecord* s) {
    DB_SearchState* st = db_stream_search(s);
    if (!st || !s->layer)
        return st ? ZE_INVALID_POINTER : ZE_OUT_OF_SVMEM;
    int32_t storage = 0;
    int rc = db_layer_get_storage_type(s->conn, s, s->layer->layer_id, &storage);
    if (rc != 0)
        return rc;
    st->storage = storage;
    if (!gridStorage(storage))
        return DB_SEARCH_INVALID_STORAGE;
    return db_init_std_search(s);
}

// ---- Fetch ----------------------------------------------------------------------------------

namespace {

// The batch start: the list emptied; a search whose statement reported its
// end with no row pending is finished.
int initSpixSearch(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    st->count = st->survivors = st->read_position = 0;
    if (st->started && st->rows_pending == 0 && st->status == kNoData) {
        st->status = kSrchIoFinished;
        return kSrchIoFinished;
    }
    st->started = 1;
    return 0;
}

// The next batch of rows: 0, 1403 (no more rows), or a negative code.
int arrayFetch(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    DB_SearchCursor* c = st->cursor;
    st->kept_count = 0; // the rows the kept points came from are overwritten
    DB_SDA_DEF* sda = &c->sda;
    // Rows carrying business columns come as many a fetch as their arrays hold.
    const uint32_t rows =
        uint32_t(st->fetch_rows > 0 && st->fetch_rows < c->rows ? st->fetch_rows : c->rows);
    // The first call after db_search_prepare_list finds all three counters at zero and executes
    // the statement; later ones only fetch. Leaving a counter set from an earlier search would
    // fetch without executing.
    const int rc = st->rows_fetched == 0 && st->status == 0 && st->batch_rows == 0
                       ? db_sda_execute_and_fetch(sda, rows)
                       : db_sda_fetch(sda, rows);
    const int32_t total = db_sda_get_rpc(sda);
    // The statement reports a running total, so the batch is the difference from the last one:
    // totals of 100, 200 and 230 mean batches of 100, 100 and 30. Oracle's 1406, a truncated
    // column, still counts as success because copyRow reads such rows again.
    if (rc == 0 || rc == 1406) {
        st->batch_rows = st->rows_pending = total - st->rows_fetched;
        st->rows_fetched = total;
        st->status = 0;
        return 0;
    }
    if (rc == 99) {
        st->batch_rows = st->rows_pending = 1;
        st->status = 0;
        return 0;
    }
    // The end of data can come with a last short batch. Its rows are returned as a normal batch
    // with 1403 kept in the status, so the caller works through them and then stops without
    // another fetch.
    if (rc == kNoData) {
        st->batch_rows = st->rows_pending = total - st->rows_fetched;
        st->rows_fetched = total;
        st->status = kNoData;
        return st->batch_rows > 0 ? 0 : kNoData;
    }
    const DB_OCI_ERROR e = db_sda_oci_error(sda);
    ZES_print_zelerr(logOf(s), 0, "db_array_fetch_spix_recs OCI Fetch Error (%d)\n",
                     static_cast<int>(e.code));
    db_stream_err(s, e);
    if (e.code == 13226) {
        s->xerr.zel_error = -321;
        return -321;
    }
    // Oracle's 3113 and 3114 report a lost connection to the server. They are merged into one
    // code, so callers can tell this from a failed statement.
    if (rc == -409 || e.code == 3113 || e.code == 3114) {
        s->xerr.zel_error = -409;
        return -409;
    }
    return ZE_DBMS_ERROR;
}

// The candidate of a batch row.
int candidateOf(const DB_SearchCursor* c, int type, int32_t row, DB_Candidate* out) {
    out->cell[0] = out->cell[1] = 0;
    if (type == kSrchIoPlanPoints || type == kSrchIoPlanPointsJSFA) {
        // A point: its envelope is the point (maximum x and y of its row).
        const char* at = c->spix + int64_t(row) * DB_SPIX_ROW_BYTES;
        // Copied bytewise because the fields sit at fixed offsets in a packed record and need not
        // be aligned for their type.
        std::memcpy(&out->id, at + DB_SPIX_ROW_FID, 4);
        // An Oracle number can exceed 64 bits. A coordinate that does not convert ends the search
        // with DB_SEARCH_COORD_RANGE, and the row is not skipped.
        if (!db_varnumber_to_int64(reinterpret_cast<const uint8_t*>(at + DB_SPIX_ROW_EMAXX),
                                   &out->envelope[2]) ||
            !db_varnumber_to_int64(reinterpret_cast<const uint8_t*>(at + DB_SPIX_ROW_EMAXY),
                                   &out->envelope[3]))
            return DB_SEARCH_COORD_RANGE;
        out->envelope[0] = out->envelope[2];
        out->envelope[1] = out->envelope[3];
        return 0;
    }
    out->id = c->fids[row];
    const uint8_t* e = c->envelopes + size_t(row) * 4 * kVarnumSlot;
    for (int i = 0; i < 4; ++i)
        std::memcpy(&out->envelope[i], e + i * kVarnumSlot, 8);
    return 0;
}

// The search cursor's feature columns stand in for the stream's feature
// array while one of its rows is copied into the current shape (the copy
// reads the array through the stream); the stream's own come back after.
class FeatureArrayOf {
  public:
    // Saving happens in the initializer, before the body overwrites the stream's fields. The
    // destructor puts them back on every way out of copyRow, so an early return cannot leave the
    // stream pointing at the cursor's arrays.
    FeatureArrayOf(_DB_StreamRecord* s, DB_SearchCursor* c) : s_(s), saved_(take(s)) {
        s->shape = s->search->feature;
        s->feat_fixed_ready = 1;
        s->feat_search = 0;
        s->feat_ids = c->fids;
        s->feat_numofpts = c->point_counts;
        s->feat_entities = c->entities;
        s->feat_ind = c->inds;
        s->feat_rowids = c->rowids;
        s->feat_anno_texts = nullptr;
        s->points_slot_bytes = c->slot_bytes;
        s->points_base = s->points_current = c->points;
        s->points_ind = c->point_inds;
        s->points_len = c->point_lengths;
        s->points_rcode = c->point_rcodes;
        s->feat_lobs = c->lobs;
        s->spix_buffer = c->spix;
        if (c->lobs) { // the locators are read through the statement that filled them
            std::swap(s->feat_sda, c->sda);
            lob_ = c;
        }
    }
    // The statement handles are swapped back first, and then the saved pointers return. lob_ is
    // set only when the constructor did swap.
    ~FeatureArrayOf() {
        if (lob_)
            std::swap(s_->feat_sda, lob_->sda);
        give(s_, saved_);
    }
    // A copy would restore the saved fields a second time, and swap the statements once more as
    // well, so copying is ruled out.
    FeatureArrayOf(const FeatureArrayOf&) = delete;
    FeatureArrayOf& operator=(const FeatureArrayOf&) = delete;

  private:
    // Filled by position in take, so the order of the members here must match the order of the
    // initializers there. Several neighbours share a type, and a mix-up among them would compile
    // without complaint.
    struct Saved {
        _ZE_ShapeRecord* shape;
        int32_t ready, search, slot;
        int32_t *ids, *points;
        int16_t *entities, *ind, *points_ind;
        WCHAR *rowids, *anno;
        char *base, *current;
        uint16_t *len, *rcode;
        void** lobs;
        char* spix;
    };
    static Saved take(const _DB_StreamRecord* s) {
        return Saved{
            s->shape,          s->feat_fixed_ready, s->feat_search,     s->points_slot_bytes,
            s->feat_ids,       s->feat_numofpts,    s->feat_entities,   s->feat_ind,
            s->points_ind,     s->feat_rowids,      s->feat_anno_texts, s->points_base,
            s->points_current, s->points_len,       s->points_rcode,    s->feat_lobs,
            s->spix_buffer};
    }
    static void give(_DB_StreamRecord* s, const Saved& v) {
        s->shape = v.shape;
        s->feat_fixed_ready = v.ready;
        s->feat_search = v.search;
        s->points_slot_bytes = v.slot;
        s->feat_ids = v.ids;
        s->feat_numofpts = v.points;
        s->feat_entities = v.entities;
        s->feat_ind = v.ind;
        s->points_ind = v.points_ind;
        s->feat_rowids = v.rowids;
        s->feat_anno_texts = v.anno;
        s->points_base = v.base;
        s->points_current = v.current;
        s->points_len = v.len;
        s->points_rcode = v.rcode;
        s->feat_lobs = v.lobs;
        s->spix_buffer = v.spix;
    }
    _DB_StreamRecord* s_;
    Saved saved_;
    DB_SearchCursor* lob_ = nullptr;
};

// The bytes kept for a batch row of a feature, or null.
DB_KeptPoints* keptPoints(DB_SearchState* st, int32_t row, int32_t fid) {
    // Row and feature id must both match. The returned pointer leads into the kept array, which
    // the next keepPoints may move, so it should be used at once.
    for (int32_t k = 0; k < st->kept_count; ++k)
        if (st->kept[k].row == row && st->kept[k].fid == fid)
            return &st->kept[k];
    return nullptr;
}

// The current shape's compressed bytes kept for a batch row (a failure to
// keep them only means a later copy reads them again).
void keepPoints(DB_SearchState* st, int32_t row, int32_t fid, const _ZE_ShapeRecord* shape) {
    const int32_t size =
        shape->comp ? db_feature_stored_size(shape->comp, shape->comp_size) : int32_t(-1);
    if (size <= 0 || size > shape->comp_size)
        return;
    if (st->kept_count == st->kept_capacity) {
        // The array starts at 8 entries and doubles. New entries are zeroed, because realloc
        // leaves them undefined and the code below relies on a null data pointer and zero
        // capacity.
        const int32_t grown = st->kept_capacity > 0 ? 2 * st->kept_capacity : 8;
        void* more = std::realloc(st->kept, size_t(grown) * sizeof(DB_KeptPoints));
        if (!more)
            return;
        st->kept = static_cast<DB_KeptPoints*>(more);
        for (int32_t k = st->kept_capacity; k < grown; ++k)
            st->kept[k] = DB_KeptPoints{};
        st->kept_capacity = grown;
    }
    DB_KeptPoints& k = st->kept[st->kept_count];
    // An entry left from an earlier batch brings its buffer along, which is enlarged only when too
    // small. If that fails the old buffer stays with the entry and the count is not raised, so the
    // entry remains unused.
    if (k.capacity < size) {
        void* more = std::realloc(k.data, size_t(size));
        if (!more)
            return;
        k.data = static_cast<unsigned char*>(more);
        k.capacity = size;
    }
    std::memcpy(k.data, shape->comp, size_t(size));
    k.row = row;
    k.fid = fid;
    k.bytes = size;
    ++st->kept_count;
}

void freeKeptPoints(DB_SearchState* st) {
    // Runs to the capacity and not the count: kept_count returns to zero with each batch, while
    // entries beyond it still own buffers.
    for (int32_t k = 0; k < st->kept_capacity; ++k)
        std::free(st->kept[k].data);
    std::free(st->kept);
    st->kept = nullptr;
    st->kept_count = st->kept_capacity = 0;
}

// Copies a batch row's feature into a shape (the stream's feature record
// when none is given). A row whose points did not fit its slot is read by
// its row id once a batch: the exact test's read is kept for the hand-out.
int copyRow(_DB_StreamRecord* s, int32_t row, _ZE_ShapeRecord* shape = nullptr) {
    DB_SearchState* st = s->search;
    DB_SearchCursor* c = st->cursor;
    FeatureArrayOf array(s, c);
    if (shape)
        s->shape = shape;
    // Only stored binary and blob points can be read again by row id. Plans 6 and 7 are the point
    // plans, whose coordinates come from the grid row and have no slot to overflow.
    const bool truncated = c->point_rcodes && c->fids && c->point_rcodes[row] == 1406 &&
                           s->query_plan != 6 && s->query_plan != 7 && s->layer &&
                           (s->layer->eflags & (DB_LAYER_STORAGE_BINARY | DB_LAYER_STORAGE_BLOB));
    if (!truncated)
        return db_copy_feature_at(s, row, 0);
    if (const DB_KeptPoints* k = keptPoints(st, row, c->fids[row])) {
        // The shape is sized for the kept bytes before they are copied in, and the row's other
        // columns are then filled from the fetch arrays. An internal memory code is mapped to the
        // one callers know.
        int rc = ZES_comp_feature_alloc_by_size(s->shape, LONG(s->layer->eflags), k->bytes);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
        std::memcpy(s->shape->comp, k->data, size_t(k->bytes));
        db_copy_feature_columns(s, row);
        return 0;
    }
    const int rc = db_copy_feature_at(s, row, 0);
    if (rc == 0)
        keepPoints(st, row, c->fids[row], s->shape);
    return rc;
}
} // namespace

// Fills the candidate list with rows whose envelopes pass the filters. It returns 0 with the list
// filled, which may be empty at the end of the data, kSrchIoFinished once the search is over, or
// an error. db_get_fidlist_features applies the exact tests afterwards.
int db_get_spix_fidlist(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    if (!st || !st->cursor)
        return ZE_INVALID_POINTER;
    if (st->status == kSrchIoFinished)
        return kSrchIoFinished;
    int rc = initSpixSearch(s);
    if (rc != 0)
        return rc;
    DB_SearchCursor* c = st->cursor;
    const int type = st->query_type;
    for (;;) {
        while (st->rows_pending <= 0) {
            if (st->status == kNoData) {
                if (st->count == st->capacity)
                    st->status = 0;
                return 0;
            }
            rc = arrayFetch(s);
            if (rc == kNoData)
                return 0;
            if (rc != 0) {
                ZES_print_zelerr(logOf(s), 1, "db_get_spix_fidlist Fetch Error\n\n");
                return rc;
            }
        }
        // Rows are taken in fetch order: of a batch of 100, pending 100 gives row 0 and pending 99
        // gives row 1.
        const int32_t row = st->batch_rows - st->rows_pending;
        --st->rows_pending;
        // The row is written into the next free entry before it is tested. The count rises only if
        // it passes, so a rejected candidate is overwritten by the following row.
        DB_Candidate& cand = st->candidates[st->count];
        rc = candidateOf(c, type, row, &cand);
        if (rc != 0)
            return rc;
        int passed = 0;
        int32_t* masks = st->mask_rows[st->count];
        rc = ZES_test_envelopes(1, &cand, &st->filters, &masks, &passed, st->passed_ids);
        if (rc != 0)
            return rc;
        if (passed == 1) {
            st->batch_row[st->count++] = row;
            if (st->count == st->capacity) {
                if (st->status == kNoData && st->rows_pending == 0)
                    st->status = kSrchIoFinished;
                return 0;
            }
        }
        // The list stops at the end of a batch once it has a candidate, even if it is not full.
        // Its batch_row values index the fetch arrays, and another fetch would overwrite the
        // features they refer to. Batches in which nothing passed are skipped over.
        if (st->rows_pending == 0 && st->count > 0)
            return 0;
    }
}

// Second stage of the filter: reads the shape of each candidate the envelopes could not settle and
// runs the exact tests. Success is reported as kSrchIoFinished, which db_search_next_list turns
// into 0.
int db_get_fidlist_features(_DB_StreamRecord* s, SHORT* indicator) {
    DB_SearchState* st = s->search;
    st->survivors = 0;
    st->read_position = 0;
    _ZE_ShapeRecord* f = st->feature;
    const DB_FilterSet& set = st->filters;
    for (int32_t i = 0; i < st->count; ++i) {
        // A candidate whose every filter its envelope settled passes
        // without its shape (no result words asked for).
        bool shape = set.calc_masks == 1;
        // Methods above DB_SM_ENVP_BY_GRID need more than the envelope, and a zero result word
        // means the envelope test left that filter open. One such filter is enough to require the
        // shape.
        for (int k = 0; k < set.count && !shape; ++k)
            shape = set.filters[k].method > DB_SM_ENVP_BY_GRID && st->mask_rows[i][k] == 0;
        if (!shape) {
            ++st->survivors;
            continue;
        }
        // No shape is passed, so the row lands in st->feature, the record f refers to.
        int rc = copyRow(s, st->batch_row[i]);
        if (rc != 0)
            return rc;
        if (indicator)
            *indicator = f->numofpts > 0 ? 2 : 1;
        int passed = 0;
        int32_t id = 0;
        int32_t* masks = st->mask_rows[i];
        const int64_t(*envelope)[4] = &st->candidates[i].envelope;
        rc = ZES_test_features(1, &f, envelope, 1, s->layer, &st->filters, &masks, &passed, &id);
        if (rc != 0)
            return rc == -999 ? ZE_OUT_OF_SVMEM : rc;
        // A rejected candidate stays in its place with the id -1. Closing the gap would break the
        // match by index between candidates, batch_row and mask_rows. db_search_next_entry steps
        // over these entries.
        if (passed == 1)
            ++st->survivors;
        else
            st->candidates[i].id = -1;
    }
    return kSrchIoFinished;
}

// Returns the index of the next surviving candidate and moves past it, or -1 at the end of the
// list. Ids {7, -1, 9} give 0, then 2, then -1.
int db_search_next_entry(DB_SearchState* st) {
    while (st->read_position < st->count && st->candidates[st->read_position].id == -1)
        ++st->read_position;
    return st->read_position < st->count ? st->read_position++ : -1;
}

// Passes the filter results of an entry to the caller, whose array needs room for one word per
// filter, or is null if they are not wanted. The entry's words are then cleared, and its id
// becomes the current one.
void db_search_hand_out(DB_SearchState* st, int32_t entry, int32_t masks[]) {
    const int32_t n = st->filters.count;
    if (masks && n > 0)
        std::memcpy(masks, st->mask_rows[entry], size_t(n) * 4);
    if (n > 0)
        std::memset(st->mask_rows[entry], 0, size_t(n) * 4);
    st->current_fid = st->candidates[entry].id;
}

// Produces the next list of tested candidates: 0 when there is one, 1 when no candidate was found,
// kSrchIoFinished at the end, otherwise an error. A 0 does not promise a survivor, since the exact
// tests may have rejected them all.
int db_search_next_list(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    // Clears the words of the previous list, and has to come first because db_get_spix_fidlist
    // resets the count. The rows lie side by side in masks as long as the width allocated by
    // allocList equals the number of filters.
    if (st->count > 0 && st->filters.count > 0)
        std::memset(st->masks, 0, size_t(st->count) * size_t(st->filters.count) * 4);
    int rc = db_get_spix_fidlist(s);
    // The last candidate answered: a filter still waiting for its build
    // that none proved is built now (its refusal is the search's).
    if (rc == kSrchIoFinished || (rc == 0 && st->count == 0))
        if (int built = db_filter_set_build_waiting(&st->filters))
            return built;
    if (rc != 0)
        return rc;
    if (st->count == 0)
        return 1;
    rc = db_get_fidlist_features(s, nullptr);
    return rc == kSrchIoFinished ? 0 : rc;
}

// Copies the next survivor into the stream's feature record and hands out its filter results.
// kSrchIoFinished here means that the current list is used up; further rows may come from
// db_search_next_list.
int db_get_search_feature(_DB_StreamRecord* s, int32_t masks[]) {
    DB_SearchState* st = s->search;
    const int32_t i = db_search_next_entry(st);
    if (i < 0)
        return kSrchIoFinished;
    int rc = copyRow(s, st->batch_row[i]);
    if (rc != 0)
        return rc;
    db_search_hand_out(st, i, masks);
    return 0;
}

// ---- Set-up of a search's list (used by the execution) ----

int db_search_prepare_list(_DB_StreamRecord* s) {
    DB_SearchState* st = s->search;
    int rc = allocList(st, st->cursor->rows, st->filters.count);
    if (rc != 0)
        return rc;
    // The feature record is created once, in the layer's coordinate reference, and serves later
    // searches on this stream until the state is released.
    if (!st->feature) {
        rc = ZES_shape_create(s->layer->coordref, &st->feature);
        if (rc != 0)
            return ZE_OUT_OF_SVMEM;
    }
    st->batch_rows = st->rows_pending = st->rows_fetched = 0;
    st->status = 0;
    st->started = 0;
    st->count = st->read_position = st->survivors = 0;
    return 0;
}

// Gives the shape of the current row straight from the batch's arrays, without another query. It
// answers 1 when there is none to give, whether for lack of a running search or of a matching row,
// so the caller can tell this from a failure of the copy.
int db_search_row_shape(_DB_StreamRecord* s, int32_t fid, _ZE_ShapeRecord* shape) {
    DB_SearchState* st = s ? s->search : nullptr;
    if (!st || !st->cursor || !st->is_search || !shape)
        return 1;
    // A row number of 0 or more names the batch row directly. A negative one leads to the lookup
    // by feature id, which is skipped for the id 0 and when no id-list statement is open.
    int32_t row = st->row_feature;
    // A row of the id-list statement: the feature of its id in the list
    // its ids came from, still in the batch's arrays.
    for (int32_t i = 0; row < 0 && st->attr_open && fid != 0 && i < st->count; ++i)
        if (st->candidates[i].id == fid)
            row = st->batch_row[i];
    if (row < 0)
        return 1;
    return copyRow(s, row, shape);
}
