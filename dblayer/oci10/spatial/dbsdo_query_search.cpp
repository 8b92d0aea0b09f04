// The search of a query stream with business columns over an SDO_GEOMETRY
// layer (dbsdo_query.h): the query's statement with the window condition,
// its array fetch, and the exact test of each row's shape.

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbarray.h"
#include "dbconn.h"
#include "dbgeor_io.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dboci.h"
#include "dbparams.h"
#include "dbsdo_feat.h"
#include "dbsdo_query.h"
#include "dbsdo_search.h"
#include "dbsdo_search_run.h"
#include "dbspat_io_search.h"
#include "dbsql_io.h"
#include "dbsrch_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbutil.h"
#include "dbvquery.h"
#include "shapegeom.h"
#include "spatial_test.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

// The end code of db_fetch_attr_row, also kept in the search state's status so that the end is
// remembered.
constexpr int kSdoQuerySearchFinished = -4;
constexpr int kSdoQuerySearchFirstGeodeticCode =
    13; // release code of 10.1: the first with the viewport form
// A stream holding any one of these row lock bits is refused by db_query_search_served.
constexpr int kRowLockBits = 0x01 | 0x08 | 0x20 | 0x40 | 0x80;

// Widens byte by byte, which is right for the plain ASCII of SQL text. The cast to unsigned keeps
// bytes above 0x7F from being sign-extended.
std::u16string widened(const char* s) {
    std::u16string out;
    while (*s != 0)
        out.push_back(char16_t(static_cast<unsigned char>(*s++)));
    return out;
}

// Records a failure on the stream and returns the code to hand on. A positive code or
// ZE_DBMS_ERROR takes the Oracle error from the statement and becomes ZE_DBMS_ERROR; other codes
// pass through. An error already on the stream is not overwritten. It has to run before the
// statement is dropped, since it reads from sda.
int sdoQuerySearchFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda, int rc) {
    if (rc > 0 || rc == ZE_DBMS_ERROR) {
        if (sda != nullptr)
            db_stream_err(s, db_sda_oci_error(sda));
        if (s->xerr.zel_error == 0)
            s->xerr.zel_error = ZE_DBMS_ERROR;
        return ZE_DBMS_ERROR;
    }
    if (s->xerr.zel_error == 0)
        s->xerr.zel_error = rc;
    return rc;
}

// Returns the section to the state without a search. It may be called at any stage of a half-built
// search, and repeatedly, because each pointer is tested and then cleared.
void sdoQuerySearchDropStatement(_DB_StreamRecord* s, DB_SDO_BUFFERS* x,
                                 int sdoQuerySearchFailed = 0) {
    if (x->query_kept != nullptr) {
        // A kept statement stays prepared in the cache.
        db_query_search_release(s, &x->query_kept, sdoQuerySearchFailed);
        // query_sda points into the kept cursor here, so it is cleared before the next test, which
        // would otherwise delete memory the cursor owns.
        x->query_sda = nullptr;
    }
    if (x->query_sda != nullptr) {
        db_sda_free(x->query_sda);
        delete x->query_sda;
        x->query_sda = nullptr;
    }
    if (x->query_window != nullptr) {
        db_sdo_window_free(s->conn, x->query_window);
        delete x->query_window;
        x->query_window = nullptr;
    }
    x->query_search = 0;
}

} // namespace

// A null or empty text counts as blank. Only space, tab, newline and carriage return are skipped;
// a single other character makes it a real clause.
bool db_query_text_blank(const WCHAR* text) {
    for (const WCHAR* p = text; p != nullptr && *p != 0; ++p)
        if (*p != u' ' && *p != u'\t' && *p != u'\n' && *p != u'\r')
            return false;
    return true;
}

// The layer's table as the query's FROM clause names it: the alias given
// with it, else owner.table.
std::u16string db_query_layer_reference(_DB_StreamRecord* s) {
    const _ZE_LayerRecord* layer = s->layer;
    const ZE_SQL_CONSTRUCTW* construct = s->queryinfo->construct;
    for (LONG i = 0; i < construct->num_tables; ++i) {
        std::u16string name = construct->tables[i] != nullptr ? construct->tables[i] : u"";
        std::u16string alias;
        // The entry is split at its first space: "GIS.ROADS  R " gives the name "GIS.ROADS" and,
        // once the blanks on both sides are cut, the alias "R".
        const size_t cut = name.find(u' ');
        if (cut != std::u16string::npos) {
            alias = name.substr(cut);
            name.resize(cut);
            const size_t from = alias.find_first_not_of(u' ');
            alias = from == std::u16string::npos ? std::u16string() : alias.substr(from);
            const size_t to = alias.find_last_not_of(u' ');
            if (to != std::u16string::npos)
                alias.resize(to + 1);
        }
        WCHAR owner[DB_OWNER_UNITS] = {0};
        WCHAR table[DB_TABLE_UNITS] = {0};
        // Names that cannot be parsed are passed over like those of other tables. Both comparisons
        // ignore case, and the first entry that matches decides.
        if (DB_table_parse_name(s->conn, name.c_str(), nullptr, owner, table) != 0 ||
            ZES_wstrcasecmp(owner, layer->owner) != 0 || ZES_wstrcasecmp(table, layer->table) != 0)
            continue;
        return alias.empty() ? std::u16string(owner) + u"." + table : alias;
    }
    // The empty result makes the search refuse the query, as there is no name to qualify the shape
    // column with.
    return std::u16string();
}

namespace {

// The state's versioned select of the layer's table (its entry: the
// subquery of a state's rows or of a difference between two states, which
// the query's from text names by the entry's alias), -1 when the stream
// reads no state or the table outside one.
int32_t stateEntry(_DB_StreamRecord* s) {
    if (s->state_select == nullptr)
        return -1;
    return db_search_versioned_entry(s);
}

} // namespace

// The gate before anything is built. A stream in a state passes only when the layer's table has a
// versioned entry, and both the select and from texts must exist because the search text is put
// together from them.
bool db_query_search_served(_DB_StreamRecord* s) {
    return (s->state_select == nullptr || stateEntry(s) >= 0) &&
           !(s->keyset != nullptr && s->keyset_id > 0) && !s->log_query &&
           !(s->rowlock_mask & kRowLockBits) && s->select_text != nullptr &&
           s->from_text != nullptr;
}

// In a state the rows come from the versioned subquery, so the shape must be qualified by that
// entry's alias rather than by the table.
std::u16string db_query_search_reference(_DB_StreamRecord* s) {
    const int32_t entry = stateEntry(s);
    if (entry < 0)
        return db_query_layer_reference(s);
    const WCHAR* alias = static_cast<const _DB_StateSelect*>(s->state_select)->tables[entry].alias;
    return alias != nullptr ? std::u16string(alias) : std::u16string();
}

int db_query_search_bind_state(_DB_StreamRecord* s, DB_SDA_DEF* sda) {
    return stateEntry(s) >= 0 ? S_bind_version_state_id(s, sda) : 0;
}

// Readies the state for another run. A shared cursor is only marked free, the state's own one is
// released. Clearing status matters most: a leftover end code would make db_sdo_query_fetch_row
// report the end before the first row.
void db_query_search_restart(DB_SearchState* st) {
    if (st->cursor != nullptr)
        st->cursor->in_use = 0;
    db_search_cursor_free(&st->own);
    st->cursor = nullptr;
    st->cached = 0;
    st->started = 0;
    st->status = 0;
    st->with_attributes = 1;
}

// Puts the clauses together from the stream's parsed texts. With the select text "SELECT R.ID ",
// the shape "R.SHAPE" and no WHERE clause, the result reads SELECT R.ID, R.SHAPE, then the from
// text, WHERE, the condition, and the BY clause if there is one.
std::u16string db_query_search_text(_DB_StreamRecord* s, const std::u16string& shape,
                                    const std::u16string& condition) {
    bool shapeRead = false;
    for (int32_t i = 0; s->column_defs != nullptr && i < s->described_columns; ++i)
        shapeRead = shapeRead || s->column_defs[i].zel_type == ZE_SHAPE_TYPE;
    std::u16string text = s->select_text;
    // The row ids the blob statements of long binary columns read their
    // values by (for a versioned table the row's branch address and state
    // id), as the query's own statement has them.
    if (s->longs_by_rowid && s->blob_select_extra != nullptr) {
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        text += s->blob_select_extra;
    }
    // The shape goes last, behind the row-id items, because db_sdo_query_init counts it at that
    // position. When the query already reads a shape nothing is added, and its own column is used.
    if (!shapeRead) {
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        text += u", " + shape + u" ";
    }
    text += s->from_text;
    const WCHAR* where = s->where_text;
    text +=
        db_query_text_blank(where) ? std::u16string(u" WHERE ") : std::u16string(where) + u" AND ";
    text += condition;
    if (!db_query_text_blank(s->queryinfo->by_clause))
        text += u" " + std::u16string(s->queryinfo->by_clause);
    return text;
}

// Ends in one of three ways: a prepared cursor (*taken 1), a new cursor that still needs its
// prepare (*taken 0), or success with a null *cursor, which tells the caller to make a statement
// of its own.
int db_query_search_cursor(_DB_StreamRecord* s, const std::u16string& text,
                           DB_SearchCursor** cursor, int* taken) {
    *cursor = nullptr;
    *taken = 0;
    _DB_ConnectionRecord* conn = s->conn;
    DB_SearchState* st = db_stream_search(s);
    if (st == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Cleared on each run so that the choice of an earlier statement does not stick.
    s->cache_flags &= ~DB_STREAM_OWN_STATEMENT;
    // A stream reading documents or a GeoRaster runs its own statement.
    bool georaster = false;
    for (int32_t i = 0; i < s->described_columns && !georaster; ++i)
        georaster = db_geor_query_is_raster(s, i);
    if (s->xml_flag || georaster || conn->spatial_cache_disabled) {
        s->cache_flags |= DB_STREAM_OWN_STATEMENT;
        return 0;
    }
    db_cache_spatial_initialize(conn, s);
    const int32_t layer = s->layer->layer_id;
    DB_SearchCursor* node = nullptr;
    if (db_cache_spatial_scan_by_text(conn, s, layer, text.c_str(), &node) == 0) {
        node->in_use = 1;
        *cursor = node;
        *taken = 1;
        return 0;
    }
    int cached = 0;
    int rc = db_cache_spatial_add_cursor(s, &node, &cached);
    // Success without caching is no error: *cursor is still null, and the caller falls back to its
    // own statement.
    if (rc != 0 || !cached)
        return rc;
    // The text is the key for later lookups, so the node needs its own copy. A node without one is
    // taken out of the cache again.
    if ((node->sql = ZES_wstrdup(text.c_str())) == nullptr) {
        db_cache_spatial_drop_cursor(conn, node);
        return ZE_OUT_OF_SVMEM;
    }
    node->query_type = s->query_plan;
    node->storage = st->storage;
    node->in_use = 1;
    *cursor = node;
    return 0;
}

void db_query_search_release(_DB_StreamRecord* s, DB_SearchCursor** cursor,
                             int sdoQuerySearchFailed) {
    DB_SearchCursor* node = *cursor;
    *cursor = nullptr;
    if (node == nullptr)
        return;
    // The stream may still be using the cursor's arrays, so its own are put back before the cursor
    // is freed for others or dropped.
    db_cache_restore_attr_arrays(s);
    node->in_use = 0;
    // A cursor that never got its prepare is dropped even when the caller reports no failure;
    // otherwise a later lookup of the same text could find a statement that cannot run.
    if (sdoQuerySearchFailed || !node->prepared)
        db_cache_spatial_drop_cursor(s->conn, node);
}

int S_set_sqltype_attr_params(_DB_StreamRecord* s) {
    constexpr int32_t kShapeBytes = 60000;
    constexpr ULONG kAnnoCad = 0x600000;
    DB_SDO_BUFFERS* x = db_sqltype_section(s);
    if (x == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = db_sqltype_allocate_define_buffers(s);
    if (rc != 0)
        return rc;
    x->build_feature = 1;
    // The buffer only grows, and its old content is not kept. The capacity is set to 0 before the
    // allocation, so a failure leaves a null buffer with a matching size.
    if ((s->layer->eflags & kAnnoCad) && x->shape_capacity < kShapeBytes) {
        std::free(x->shape_buffer);
        x->shape_capacity = 0;
        if ((x->shape_buffer = static_cast<uint8_t*>(std::malloc(kShapeBytes))) == nullptr)
            return ZE_OUT_OF_SVMEM;
        x->shape_capacity = kShapeBytes;
    }
    x->null_geometry = 0;
    x->bad_ordinate = 0;
    return 0;
}

// Setting the position to -1 afterwards makes the row functions refuse the stream instead of
// reading through a statement that is gone.
void db_sdo_query_free(_DB_StreamRecord* stream) {
    DB_SDO_BUFFERS* x = stream != nullptr ? stream->sdo : nullptr;
    if (x == nullptr)
        return;
    sdoQuerySearchDropStatement(stream, x);
    x->query_position = -1;
    x->query_hidden = 0;
}

DB_SDA_DEF* db_sdo_query_sda(_DB_StreamRecord* stream) {
    return db_sdo_query_is_search(stream) ? stream->sdo->query_sda : nullptr;
}

// The flag alone is not enough: the statement must exist and the stream must still be a search, so
// a stream reused for a plain query is not mistaken for one.
int db_sdo_query_is_search(const _DB_StreamRecord* stream) {
    const DB_SDO_BUFFERS* x = stream != nullptr ? stream->sdo : nullptr;
    return x != nullptr && x->query_search && x->query_sda != nullptr && db_stream_is_search(stream)
               ? 1
               : 0;
}

// Sets up one run of the search: release the previous run, compose the text, convert the envelope,
// obtain a statement, prepare it if new, bind, execute. Rows are then drawn by
// db_sdo_query_fetch_row. Once a statement is held, each failure path gives it back, and where the
// Oracle error is needed it is saved first.
int db_sdo_query_search_execute(_DB_StreamRecord* stream) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s != nullptr ? db_stream_search(s) : nullptr;
    if (st == nullptr || s->layer == nullptr || s->queryinfo == nullptr ||
        s->queryinfo->construct == nullptr)
        return st ? ZE_INVALID_POINTER : ZE_OUT_OF_SVMEM;
    if (!db_query_search_served(s))
        return DB_SEARCH_NOT_SUPPORTED;
    DB_SDO_BUFFERS* x = db_sqltype_section(s);
    if (x == nullptr)
        return ZE_OUT_OF_SVMEM;
    _ZE_LayerRecord* layer = s->layer;
    // The former statement and window go first, since the pointers to them are overwritten below.
    sdoQuerySearchDropStatement(s, x);
    db_query_search_restart(st);

    // The statement: the query's own, its shape behind its columns when it
    // does not read it, and the window condition.
    const std::u16string reference = db_query_search_reference(s);
    if (reference.empty())
        return DB_SEARCH_NOT_SUPPORTED;
    if (s->dbms_release == 0)
        db_get_dbms_release(s->conn, &s->dbms_release);
    // Both conditions are needed: a geodetic layer on release code 12 still gets the ordinary
    // window form. The same flag goes to db_sdo_window_bind, because the binds must fit the form
    // written into the text.
    const bool geodetic =
        (layer->layer_flags & 0x2) != 0 && s->dbms_release >= kSdoQuerySearchFirstGeodeticCode;
    const std::u16string shape = reference + u"." + layer->spatial_column;
    // For the reference "R" and the column "SHAPE" the first argument is R.SHAPE. The window's
    // values are bound rather than written out, so searches that differ only in their window share
    // one text and can reuse one kept statement.
    const std::u16string text =
        db_query_search_text(s, shape,
                             u"mdsys.sdo_filter(" + shape + u", " +
                                 widened(db_sdo_window_geometry(0, geodetic ? 1 : 0)) +
                                 u", 'querytype=window') = 'TRUE'");
    ZES_print_zelerr(s->conn->error_log, 1, "Search SQL: << %U >>\n\n", text.c_str());

    // The window: the search envelope in the layer's coordinates.
    SG_ENVELOPE box;
    // A range failure leaves here before a cursor is taken, so there is nothing to give back.
    if (SgsEnvelopeToPlane(layer->coordref, s->search_bounds, &box) != 0)
        return sdoQuerySearchFailed(s, nullptr, DB_SEARCH_COORD_RANGE);
    const double envelope[4] = {box.minx, box.miny, box.maxx, box.maxy};
    // The statement: kept in the connection's cache by its text, or the
    // stream's own.
    int taken = 0;
    int rc = db_query_search_cursor(s, text, &x->query_kept, &taken);
    if (rc != 0)
        return rc;
    x->query_window = new (std::nothrow) DB_SdoWindowBinds();
    // A kept cursor lends its descriptor, which is why the drop must never delete query_sda while
    // query_kept is set.
    if (x->query_kept != nullptr)
        x->query_sda = &x->query_kept->sda;
    else
        x->query_sda = new (std::nothrow) DB_SDA_DEF();
    if (x->query_sda == nullptr || x->query_window == nullptr) {
        sdoQuerySearchDropStatement(s, x, 1);
        return ZE_OUT_OF_SVMEM;
    }
    DB_SDA_DEF* sda = x->query_sda;
    // A taken statement is already prepared and laid out; initializing it again would lose that.
    if (!taken) {
        db_sda_init(s->conn, sda);
        sda->nbnd_cols = s->param_count + 6;
        // One more than the columns in front of the shape: 3 described, 1 for an automatic log and
        // 2 row ids give 7. The extra place is counted even when the query reads the shape itself.
        sda->ndfn_cols = s->described_columns + (s->autolog ? 1 : 0) + db_query_blob_hidden(s) + 1;
    }
    rc = db_sdo_window_make(s->conn, envelope, 0, x->query_window);
    if (rc != 0) {
        // A window that could not be made is deleted directly and its pointer cleared, so the drop
        // does not pass it to db_sdo_window_free. A new cursor leaves the cache at this point,
        // while a taken one stays, as its statement is not at fault.
        delete x->query_window;
        x->query_window = nullptr;
        sdoQuerySearchDropStatement(s, x, !taken);
        return sdoQuerySearchFailed(s, nullptr, rc);
    }
    if (taken) {
        // A kept statement: the stream's spatial-type buffers made ready
        // for it and its work shape on the layer's reference.
        rc = S_set_sqltype_attr_params(s);
        if (rc == 0)
            rc = db_sqltype_check_feature_coordrefs(s);
        if (rc != 0) {
            sdoQuerySearchDropStatement(s, x);
            return sdoQuerySearchFailed(s, nullptr, rc);
        }
    } else {
        rc = db_stream_prepare_stmt(s, sda, text.c_str());
        // From here on a release without failure leaves the cursor in the cache.
        if (rc == 0 && x->query_kept != nullptr)
            x->query_kept->prepared = 1;
    }
    // The binds are repeated on each run, for taken statements too, because the text holds no
    // values. The first step that fails skips the rest.
    if (rc == 0)
        rc = db_sdo_window_bind(sda, x->query_window, 1, geodetic ? 1 : 0);
    if (rc == 0 && s->param_count > 0)
        rc = db_stream_set_parameter_values(s, sda);
    if (rc == 0)
        rc = db_query_search_bind_state(s, sda);
    if (rc != 0) {
        // The error is read from the descriptor before the drop, which may free it.
        rc = sdoQuerySearchFailed(s, sda, rc);
        sdoQuerySearchDropStatement(s, x, 1);
        return rc;
    }
    // The rows come through the attribute arrays, laid out for this
    // statement; a later query without a search lays them out again for
    // its own. A kept statement's arrays are its own, which the stream
    // adopts.
    x->query_search = 1;
    s->executed = 0;
    s->finished = 0;
    rc = db_execute_sql(s);
    if (rc == 0 && x->query_kept != nullptr)
        rc = db_search_attr_take_query(s, x->query_kept);
    if (rc != 0) {
        rc = sdoQuerySearchFailed(s, sda, rc);
        sdoQuerySearchDropStatement(s, x, 1);
        return rc;
    }
    // Reached only when all went well, so a failed run leaves the state as not started.
    st->started = 1;
    return 0;
}

// Reads on until a row's shape passes the exact test, since the window condition selects by the
// search envelope only. Rejected rows have already been written to values and indicators, so these
// mean something only when 0 is returned. After the end it keeps returning -4 until a new
// execution.
int db_sdo_query_fetch_row(_DB_StreamRecord* stream, void** values, SHORT* indicators,
                           int32_t* masks) {
    _DB_StreamRecord* s = stream;
    DB_SearchState* st = s != nullptr ? s->search : nullptr;
    DB_SDO_BUFFERS* x = s != nullptr ? s->sdo : nullptr;
    if (st == nullptr || x == nullptr || s->layer == nullptr || x->query_position < 0)
        return ZE_INVALID_POINTER;
    if (st->status == kSdoQuerySearchFinished)
        return kSdoQuerySearchFinished;
    // The work shape is created at the first fetch and kept in the search state for the rows and
    // runs that follow.
    if (st->feature == nullptr && ZES_shape_create(s->layer->coordref, &st->feature) != 0)
        return ZE_OUT_OF_SVMEM;
    // At least one word, so that the test gets a usable array even without filters.
    std::vector<int32_t> words(size_t(st->filters.count > 0 ? st->filters.count : 1), 0);
    const int32_t position = x->query_position;
    for (;;) {
        int rc = db_fetch_attr_row(s, values, indicators);
        if (rc == kSdoQuerySearchFinished)
            st->status = kSdoQuerySearchFinished;
        if (rc != 0)
            return rc;
        // The row's shape: the caller's value, else the search's own.
        _ZE_ShapeRecord* shape = nullptr;
        // The caller's shape serves only when the query itself selects the column and a value was
        // supplied for it. A hidden shape has no place among the caller's values and is converted
        // into the work shape.
        if (!x->query_hidden && values != nullptr && values[position] != nullptr) {
            if (x->null_geometry)
                continue; // no shape: meets no filter
            shape = static_cast<_ZE_ShapeRecord*>(values[position]);
        } else {
            rc = db_sdo_query_row_shape(s, s->current_row, st->feature);
            // Negative codes end the fetch, while 1 stands for a NULL geometry and only skips the
            // row.
            if (rc < 0)
                return sdoQuerySearchFailed(s, nullptr, rc);
            if (rc == 1)
                continue;
            shape = st->feature;
        }
        bool passed = false;
        rc = db_sdo_search_test_shape(s, shape, words.data(), words.size(), &passed);
        if (rc != 0)
            return sdoQuerySearchFailed(s, nullptr, rc);
        if (!passed)
            continue;
        // Copied only for a row that passed, so masks never shows the words of a rejected one. The
        // caller's array needs one word per filter: 3 filters copy 12 bytes.
        if (masks != nullptr && st->filters.count > 0)
            std::memcpy(masks, words.data(), sizeof(int32_t) * size_t(st->filters.count));
        return 0;
    }
}
