// Feature edits of layers kept in F<n>: the writer's set-up, the row of one
// feature, its insert and update, feature ids and the stream's extent (see
// dbfeat.h). Buffered inserts are in dbfeat_array.cpp, grid rows in
// dbspix_edit.cpp.

#include "dbfeat.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat_int.h"
#include "dbfeat_wkb.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dbname.h"
#include "dbspix_edit.h"
#include "dbspix_io.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace ext = oradrv::ext;

namespace {

// Bits tested in a layer's eflags. The first, like the load-only bit, keeps the writer from filing
// grid rows; the second makes db_feature_points_of look for CAD data before it converts a feature
// to well-known binary.
enum : ULONG {
    kNoSpatialIndex = 0x40000000,
    kAllowsCad = 0x400000,
};

// An inverted range stands for "no values". Merging it into another range changes nothing: fmin(5,
// 9.999e35) stays 5 and fmax(8, -9.999e35) stays 8. A row without Z or measures can therefore go
// through the same extent code as any other.
constexpr double kEmptyMin = 9.999e35, kEmptyMax = -9.999e35;

// The column list and the value list of an F<n> row, in column order (the
// annotation text before the points on annotation layers), and the SET
// list of its update.
const char16_t* const kColumns = u"fid,numofpts,entity,eminx,eminy,emaxx,emaxy,eminz,emaxz,"
                                 u"min_measure,max_measure,area,len,";
// Ends in a comma, as kColumns does, because db_feature_insert_text appends the annotation text
// and the points to both. The two lists must stay in the same order, since the INSERT pairs
// columns with values by position.
const char16_t* const kValues = u":fid,:numofpts,:entity,:eminx,:eminy,:emaxx,:emaxy,:eminz,:emaxz,"
                                u":min_measure,:max_measure,:area,:len,";
// The id is missing here because it is the key of the WHERE clause. The trailing comma takes the
// annotation and points assignments that db_init_update_one_feature adds.
const char16_t* const kSet =
    u" SET numofpts = :numofpts, entity = :entity, eminx = :eminx, eminy = :eminy, emaxx = "
    u":emaxx, emaxy = :emaxy, eminz = :eminz, emaxz = :emaxz, min_measure = :min_measure, "
    u"max_measure = :max_measure, area = :area, len = :len, ";
// The one-row insert's lists: the annotation text goes after the points.
const char16_t* const kRowColumns = u"fid, numofpts, entity, eminx, eminy, emaxx, emaxy, eminz, "
                                    u"emaxz, min_measure, max_measure, area, len, points";
// Unlike kRowColumns this stops before the points: their value is ":points" or "EMPTY_BLOB()"
// depending on the layer's storage, and rowInsertText adds it.
const char16_t* const kRowValues = u":fid, :numofpts, :entity, :eminx, :eminy, :emaxx, :emaxy, "
                                   u":eminz, :emaxz, :min_measure, :max_measure, :area, :len, ";
// In the order of DB_FeatureRow::d, which db_feature_row_of fills by index: 0-3 the envelope, 4-5
// Z, 6-7 the measures, 8 area, 9 length. Moving a name here means moving its index there, in
// widenByRow and in the indicator test of db_feature_bind_row.
const char* const kDoubleNames[DB_FEAT_DOUBLES] = {
    ":eminx", ":eminy",       ":emaxx",       ":emaxy", ":eminz",
    ":emaxz", ":min_measure", ":max_measure", ":area",  ":len"};

// Registered by db_feature_edit_open. The whole writer goes whatever the two arguments say; on a
// stream without a writer the call does nothing.
void closeHook(_DB_StreamRecord* stream, int reset, int release) {
    (void)reset;
    (void)release;
    db_feature_edit_free(stream);
}

void freeSda(DB_SDA_DEF* sda, int32_t* ready) {
    // The writer is allocated zeroed, so an empty tag marks a statement that was never set up.
    // Zeroing the record afterwards restores that state, and the next init call prepares the
    // statement anew.
    if (sda->tag[0] != 0)
        db_sda_free(sda);
    std::memset(sda, 0, sizeof *sda);
    *ready = 0;
}

// An empty (inverted) range takes the new one, another widens to it.
void mergeRange(double lo, double hi, double* min, double* max) {
    // Minimum above maximum means nothing has been merged yet. From the start values (9.999e35,
    // -9.999e35), merging 3..7 gives 3..7, and merging 5..9 after it gives 3..9.
    if (*min > *max) {
        *min = lo;
        *max = hi;
    } else {
        *min = std::fmin(*min, lo);
        *max = std::fmax(*max, hi);
    }
}

// Turns a stored integer coordinate into the layer's coordinates by the axis's origin and units.
// The caller has to pass the pair of the same axis: fx or fy with xyunits, fz with zunits, fm with
// munits.
double toPlane(double origin, double units, int64_t stored) {
    double v = 0;
    SgsValueToPlane(origin, units, 0, 0, stored, &v);
    return v;
}

} // namespace

// On failure the record is freed and zeroed here, so a later freeSda sees an empty tag and does
// not free it a second time. The caller sets its ready flag only after a 0.
int db_feature_prepare(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int binds, int defines,
                       const std::u16string& sql) {
    db_sda_init(stream->conn, sda);
    sda->nbnd_cols = binds;
    sda->ndfn_cols = defines;
    const int rc = db_stream_prepare_stmt(stream, sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(sda);
        std::memset(sda, 0, sizeof *sda);
    }
    return rc;
}

// Binds addresses, not values: the row must stay where it is while the statement is in use, and
// what it holds at execute time is what gets written. skip is the byte distance from one row to
// the next, 0 when a single row is bound. The points are not bound here. An update passes bind_fid
// 0, because its ":fid" is bound to upd_fid instead.
int db_feature_bind_row(DB_SDA_DEF* sda, DB_FeatureRow* row, int bind_fid, int32_t skip, int anno) {
    int rc = 0;
    if (bind_fid)
        rc = db_sda_bind_array_of_struct(sda, ":fid", &row->fid, 4, ext::INT, nullptr, nullptr,
                                         skip, 0, 0);
    if (rc == 0)
        rc = db_sda_bind_array_of_struct(sda, ":numofpts", &row->numofpts, 4, ext::INT, nullptr,
                                         nullptr, skip, 0, 0);
    if (rc == 0)
        rc = db_sda_bind_array_of_struct(sda, ":entity", &row->entity, 2, ext::INT, nullptr,
                                         nullptr, skip, 0, 0);
    for (int k = 0; k < DB_FEAT_DOUBLES && rc == 0; ++k) {
        // The measures share the row's measure indicator.
        int16_t* ind = (k == 6 || k == 7) ? &row->measure_ind : nullptr;
        rc = db_sda_bind_array_of_struct(sda, kDoubleNames[k], &row->d[k], 8, ext::FLT, ind,
                                         nullptr, skip, skip, 0);
    }
    if (rc == 0 && anno)
        rc = db_sda_bind_array_of_struct(sda, ":anno_text", row->anno_text,
                                         int32_t(sizeof row->anno_text), ext::STR, &row->anno_ind,
                                         nullptr, skip, skip, 0);
    return rc;
}

// A layer with compressed points and no annotation gives "INSERT INTO <ftable>
// (fid,...,len,points) VALUES (:fid,...,:len,:points)". With well-known binary the last value is
// EMPTY_BLOB() and the text ends in "RETURNING ROWID INTO :row_id", so the new row can be found
// again to write its BLOB.
std::u16string db_feature_insert_text(const DB_FeatureEdit* f) {
    // Well-known binary goes into the row's BLOB through its locator.
    const bool wkb = f->kind == DB_LAYER_STORAGE_WKB;
    return u"INSERT INTO " + std::u16string(f->ftable) + u" (" + kColumns +
           (f->anno ? u"anno_text," : u"") + u"points) VALUES (" + kValues +
           (f->anno ? u":anno_text," : u"") + (wkb ? u"EMPTY_BLOB()" : u":points") + u")" +
           (wkb ? u" RETURNING ROWID INTO :row_id" : u"");
}

// The one-row variant's INSERT (its annotation text after the points).
static std::u16string rowInsertText(const DB_FeatureEdit* f) {
    // The annotation column and its value both move behind the points; the lists must change
    // together. The placeholders have the same names as in db_feature_insert_text, so the same
    // bind code serves both texts.
    const bool wkb = f->kind == DB_LAYER_STORAGE_WKB;
    return u"INSERT INTO " + std::u16string(f->ftable) + u" (" + kRowColumns +
           (f->anno ? u", anno_text" : u"") + u") VALUES (" + kRowValues +
           (wkb ? u"EMPTY_BLOB()" : u":points") + (f->anno ? u", :anno_text" : u"") + u")" +
           (wkb ? u" RETURNING ROWID INTO :row_id" : u"");
}

// Binds what stays the same from one execute to the next. Compressed points are left out because
// their address and length change with each feature; well-known binary has no ":points" at all,
// and instead needs locators for lob_rows rows and the returned row ids. who is used as a print
// format and must take one int, the error code.
int db_feature_bind_statement(_DB_StreamRecord* stream, DB_SDA_DEF* sda, DB_FeatureRow* rows,
                              int bind_fid, int32_t skip, int32_t lob_rows, const char* who) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (db_feature_bind_row(sda, rows, bind_fid, skip, f->anno) != 0)
        return db_feature_failed(stream, sda, who);
    if (f->kind != DB_LAYER_STORAGE_WKB)
        return 0;
    const int rc = db_feature_lob_reserve(stream, lob_rows);
    return rc != 0 ? rc : S_LOB_bind_returning_rowids(stream, sda);
}

// ---- The writer -----------------------------------------------------------------------

DB_FeatureEdit* db_feature_edit_of(_DB_StreamRecord* stream) {
    return stream ? stream->feature_edit : nullptr;
}

int db_feature_edit_active(const _DB_StreamRecord* stream) {
    return stream && stream->feature_edit ? 1 : 0;
}

// -1 when no writer is open. A layer whose business row holds the shape itself has no writer
// either, so for it the column comes only from db_feature_edit_for_table's output.
int db_feature_edit_shape_column(const _DB_StreamRecord* stream) {
    return stream && stream->feature_edit ? stream->feature_edit->shape_column : -1;
}

// The one place that releases a writer, used by the close hook, by a reopening and by the failure
// paths of db_feature_edit_open. It copes with a half-built writer, since unset members are zero:
// freeSda skips empty statements and free ignores null. The statements go before the memory their
// binds point into.
void db_feature_edit_free(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return;
    freeSda(&f->ins, &f->ins_ready);
    freeSda(&f->upd, &f->upd_ready);
    freeSda(&f->row_ins, &f->row_ins_ready);
    freeSda(&f->arr, &f->arr_ready);
    freeSda(&f->spix, &f->spix_ready);
    freeSda(&f->del, &f->del_ready);
    db_feature_lob_free(f);
    if (f->coordref)
        SgCoordRefFree(f->coordref);
    if (f->basic_coordref)
        SgCoordRefFree(f->basic_coordref);
    std::free(f->wkb);
    std::free(f->batch);
    std::free(f->batch_points);
    std::free(f->batch_lengths);
    std::free(f->batch_envelopes);
    std::free(f->stride);
    std::free(f->stride_lengths);
    std::free(f->stride_inds);
    std::free(f->sp_fid);
    std::free(f->sp_cols);
    std::free(f->sel_fids);
    std::free(f->new_rows);
    std::free(f);
    stream->feature_edit = nullptr;
}

// Opens the stream's writer for a layer, replacing one already open. Only the three storage kinds
// that keep features in the layer's own table are accepted; others give DB_FEAT_BAD_STORAGE. No
// statement is prepared here: each init call does that at its first use.
int db_feature_edit_open(_DB_StreamRecord* stream, const _ZE_LayerRecord* layer,
                         int16_t shape_column) {
    if (!stream || !stream->conn || !layer || shape_column < 0)
        return ZE_INVALID_POINTER;
    db_feature_edit_free(stream);
    const int32_t kind = db_layer_storage_of_flags(layer->eflags);
    if (kind != DB_LAYER_STORAGE_BINARY && kind != DB_LAYER_STORAGE_BLOB &&
        kind != DB_LAYER_STORAGE_WKB)
        return DB_FEAT_BAD_STORAGE;
    if (db_stream_add_close_hook(stream, closeHook) != 0)
        return DB_ERR_NO_MEMORY;
    auto* f = static_cast<DB_FeatureEdit*>(std::calloc(1, sizeof(DB_FeatureEdit)));
    if (!f)
        return DB_ERR_NO_MEMORY;
    // Attached to the stream before it is filled, so that the failure paths below can release it
    // through db_feature_edit_free.
    stream->feature_edit = f;
    f->layer_id = layer->layer_id;
    f->eflags = layer->eflags;
    f->kind = kind;
    f->shape_column = shape_column;
    f->anno = (layer->eflags & DB_LAYER_ANNOTATION) != 0 ? 1 : 0;
    // Grid rows need both bits clear and, further down, a first grid size above 0. A layer with
    // grid[0] of 0 ends with grid_rows 0, and its inserts then neither prepare nor file any.
    f->grid_rows = (layer->eflags & (DB_LAYER_LOAD_ONLY | kNoSpatialIndex)) == 0 ? 1 : 0;
    f->sparse = (layer->layer_flags & ZE_LAYER_SPARSE_GRID) != 0 ? 1 : 0;
    f->skip_auto_lock = (layer->eflags & (DB_LAYER_LOAD_ONLY | ZE_LAYER_AUTOLOCK_OFF)) != 0 ? 1 : 0;
    // The writer takes its own copy of the coordinate reference and frees it itself, so it does
    // not rely on the layer record's. Without x and y origin and units no envelope could be
    // computed, hence the failure.
    if (!layer->coordref || SgCoordRefCreate(&f->coordref) != 0 ||
        SgCoordRefDuplicate(layer->coordref, f->coordref) != 0 ||
        SgCoordRefGetXY(f->coordref, &f->fx, &f->fy, &f->xyunits) != 0) {
        db_feature_edit_free(stream);
        return ZE_INVALID_COORDREF;
    }
    SgCoordRefGetZ(f->coordref, &f->fz, &f->zunits);
    SgCoordRefGetM(f->coordref, &f->fm, &f->munits);
    // The second reference is copied only for a layer of mixed precision that has one; otherwise
    // basic_coordref stays null.
    if ((layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0 && layer->secondary_coordref &&
        (SgCoordRefCreate(&f->basic_coordref) != 0 ||
         SgCoordRefDuplicate(layer->secondary_coordref, f->basic_coordref) != 0)) {
        db_feature_edit_free(stream);
        return ZE_INVALID_COORDREF;
    }
    int rc = 0;
    if (f->grid_rows && layer->grid[0] > 0)
        rc = db_layer_grid_sizes(layer, f->grid);
    else
        f->grid_rows = 0;
    if (rc == 0)
        rc = db_make_layer_table_names(stream->conn, layer->layer_id, f->ftable, f->stable,
                                       DB_FEAT_TABLE_UNITS);
    if (rc != 0)
        db_feature_edit_free(stream);
    return rc;
}

// Finds the layer of a business table and the position of its spatial column among the names to be
// written. A return of 0 with *shape_column at -1 means the write leaves the shape out, and no
// writer is opened. When opening fails, *shape_column also stays -1.
int db_feature_edit_for_table(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* table,
                              int count, WCHAR* const* names, int versioned,
                              int16_t* shape_column) {
    if (!stream || !stream->conn || !owner || !table || !names || !shape_column)
        return ZE_INVALID_POINTER;
    *shape_column = -1;
    db_feature_edit_free(stream);
    WCHAR qualified[DB_FEAT_TABLE_UNITS];
    DB_table_make_name(stream->conn, owner, table, qualified);
    _ZE_LayerRecord* layer = nullptr;
    int rc =
        DB_layer_get_info_by_table_name(stream->conn, stream, qualified, nullptr, owner, &layer);
    if (rc != 0 || !layer)
        return rc != 0 ? rc : -20;
    // Done before the column search, so the stream knows its layer even when the shape is not
    // among the written columns.
    db_stream_set_layer(stream, layer);
    int found = -1;
    // Null names are skipped, and the first match wins. The comparison goes through the
    // connection's own name rules rather than comparing the characters directly.
    for (int i = 0; i < count && found < 0; ++i)
        if (names[i] && db_compare_wnames(stream->conn, names[i], layer->spatial_column) == 0)
            found = i;
    if (found < 0)
        return 0;
    // A row written into a state keeps its feature in the layer's tables
    // like any other; its adds row names the feature.
    (void)versioned;
    // Here the column is reported although no writer exists: db_feature_edit_active still answers
    // 0 after this return.
    if (layer->eflags & (DB_LAYER_STORAGE_SDO | DB_LAYER_STORAGE_SQLTYPE)) {
        // The business row holds the shape itself (dbsdo_feat writes it),
        // and so does a version's adds row.
        *shape_column = static_cast<int16_t>(found);
        return 0;
    }
    rc = db_feature_edit_open(stream, layer, static_cast<int16_t>(found));
    if (rc == 0)
        *shape_column = static_cast<int16_t>(found);
    return rc;
}

// ---- The automatic lock ---------------------------------------------------------------

namespace {
// Written by every insert set-up with the same server function, read by
// the buffered writers of every connection: an atomic slot.
std::atomic<DB_FeatureAutoLock> g_feature_auto_lock{nullptr};
} // namespace

// Returns the function just stored, not the one it replaces. Relaxed order is enough because the
// pointer is the only thing handed over; no other data is published with it.
DB_FeatureAutoLock db_set_auto_lock_func(DB_FeatureAutoLock function) {
    g_feature_auto_lock.store(function, std::memory_order_relaxed);
    return function;
}

// Null until an insert set-up has stored a function, so callers have to test it.
DB_FeatureAutoLock db_feature_auto_lock() {
    return g_feature_auto_lock.load(std::memory_order_relaxed);
}

// Overrides what db_feature_edit_open derived from the layer's flags. It lasts only as long as
// this writer, since a reopening derives the value again.
void db_feature_edit_skip_auto_lock(_DB_StreamRecord* stream, int skip) {
    if (DB_FeatureEdit* f = db_feature_edit_of(stream))
        f->skip_auto_lock = skip ? 1 : 0;
}

// ---- Ids and the extent -----------------------------------------------------------------

int db_layer_get_fid_range(_DB_StreamRecord* stream, int32_t count) {
    // Asks the server's callback for new feature ids for the writer's layer. A negative result is
    // a failure: -1 when the connection has no callback, otherwise the callback's own code.
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    const DB_ServerLink& link = stream->conn->server_link;
    if (!link.layer_get_fid_range)
        return -1;
    auto cb = reinterpret_cast<int (*)(void*, LONG, LONG)>(link.layer_get_fid_range);
    const int id = cb(link.server_ctx, f->layer_id, count);
    // The callback knows nothing of the stream, so a database error is left on the connection;
    // copying it lets the stream report it.
    if (id == DB_ERR_DBMS)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return id;
}

// Mind the argument order: both minimums of Z and measure come before their maximums (minz, minm,
// maxz, maxm), while x and y go minimum pair first, then maximum pair. All are doubles, so a swap
// compiles without complaint.
int db_layer_update_extent(_DB_StreamRecord* s, double minx, double miny, double maxx, double maxy,
                           double minz, double minm, double maxz, double maxm) {
    // Returns early only when all four ranges are inverted. A plain 2D row has inverted Z and
    // measure ranges but a proper x and y, and goes on.
    if (minx > maxx && miny > maxy && minz > maxz && minm > maxm)
        return 0;
    // An accumulator inverted in x or y has taken no envelope yet, so the first one replaces it
    // whole. After 0,0..10,10, an envelope 5,5..20,8 widens it to 0,0..20,10.
    if (s->extent_minx > s->extent_maxx || s->extent_miny > s->extent_maxy) {
        s->extent_minx = minx;
        s->extent_miny = miny;
        s->extent_maxx = maxx;
        s->extent_maxy = maxy;
    } else {
        s->extent_minx = std::fmin(s->extent_minx, minx);
        s->extent_miny = std::fmin(s->extent_miny, miny);
        s->extent_maxx = std::fmax(s->extent_maxx, maxx);
        s->extent_maxy = std::fmax(s->extent_maxy, maxy);
    }
    if (minz != 0.0 && maxz != 0.0)
        mergeRange(minz, maxz, &s->extent_minz, &s->extent_maxz);
    // NaN in both measures means that the row has none. Merged into an empty range it would be
    // stored as the range itself, so it is skipped.
    if (!(std::isnan(minm) && std::isnan(maxm)))
        mergeRange(minm, maxm, &s->extent_minm, &s->extent_maxm);
    return 0;
}

// ---- One feature's row ------------------------------------------------------------------

int db_feature_row_of(DB_FeatureEdit* f, const _ZE_ShapeRecord* feature, DB_FeatureRow* row) {
    // Fills the values that the statements have bound by address, so it has to run before the
    // execute and after feature->fid is set.
    row->fid = static_cast<int32_t>(feature->fid);
    row->numofpts = feature->numofpts;
    row->entity = feature->entity;
    // The envelope runs minx, miny, maxx, maxy, so odd positions take the y origin: k = 3 is maxy
    // and uses fy.
    for (int k = 0; k < 4; ++k)
        row->d[k] = toPlane((k % 2) ? f->fy : f->fx, f->xyunits, feature->envelope[k]);
    row->d[4] = row->d[5] = row->d[6] = row->d[7] = 0;
    if (f->eflags & DB_LAYER_HAS_Z) {
        row->d[4] = toPlane(f->fz, f->zunits, feature->zrange[0]);
        row->d[5] = toPlane(f->fz, f->zunits, feature->zrange[1]);
    }
    // An indicator of -1 writes NULL. Minimum and maximum measure share it, so if either is NaN
    // both columns become NULL, even when the other holds a number.
    row->measure_ind = -1;
    if (f->eflags & DB_LAYER_HAS_M) {
        row->d[6] = toPlane(f->fm, f->munits, feature->mrange[0]);
        row->d[7] = toPlane(f->fm, f->munits, feature->mrange[1]);
        row->measure_ind = (std::isnan(row->d[6]) || std::isnan(row->d[7])) ? -1 : 0;
    }
    // The feature record's area and length are in the layer's coordinates
    // already (ZES_calc_notransmit_fields turns its system-unit sums into
    // them), as the ST_GEOMETRY and DB2 writers take them.
    ZES_settle_length_and_area(feature);
    row->d[8] = feature->area;
    row->d[9] = feature->length;
    // The annotation's text, nothing of an earlier row's behind it.
    row->anno_ind = -1;
    // The text is bound as a string over the whole array. Clearing it first ends a shorter text
    // properly: after "Main Street", a row with "Elm" would otherwise keep the tail of the old
    // one.
    std::memset(row->anno_text, 0, sizeof row->anno_text);
    if (f->anno && feature->anno) {
        const WCHAR* text = feature->anno->text;
        size_t n = 0;
        // Both limits are tested before the character is read, so neither the source nor the row's
        // array is overrun. A text with no characters leaves the indicator at -1, which writes
        // NULL.
        while (n < DB_FEAT_ANNO_UNITS && n < ZE_ANNO_TEXT_LEN && text[n] != 0)
            ++n;
        std::memcpy(row->anno_text, text, n * sizeof(WCHAR));
        row->anno_ind = n > 0 ? 0 : -1;
    }
    return 0;
}

// Hands out a pointer the caller must not free. Compressed points belong to the feature;
// well-known binary sits in the writer's reused buffer and holds only until the next conversion.
// Either way the bytes must last until the row, or its BLOB, has been written.
int db_feature_points_of(DB_FeatureEdit* f, _ZE_ShapeRecord* feature, const unsigned char** at,
                         int32_t* length) {
    if (f->kind != DB_LAYER_STORAGE_WKB) {
        const LONG n = ZES_get_compressed_buffer_size(feature);
        if (!feature->comp || n < 0)
            return ZE_INVALID_SHAPE;
        *at = feature->comp;
        *length = n;
        return 0;
    }
    // Well-known binary has no form for CAD data, so such a feature is refused rather than stored
    // without it.
    if ((f->eflags & kAllowsCad) && ZES_comp_feature_has_cad(feature))
        return DB_FEAT_WKB_CANNOT_HOLD;
    int32_t size = 0;
    const int rc = db_feature_to_wkb(feature, f->coordref, &f->wkb, &f->wkb_capacity, &size);
    if (rc != 0)
        return rc;
    *at = f->wkb;
    *length = size;
    return 0;
}

// Reads the error out of the statement, so it has to run before freeSda. It logs the code through
// the caller's format, files the error on the stream and returns the code for the caller to pass
// on.
int db_feature_failed(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* format) {
    const DB_OCI_ERROR err = db_sda_oci_error(sda);
    ZES_print_zelerr(stream->conn->error_log, 0, format, static_cast<int>(err.code));
    db_stream_err(stream, err);
    return DB_ERR_DBMS;
}

// The row's extent goes into the stream's accumulator.
static void widenByRow(_DB_StreamRecord* stream, const DB_FeatureEdit* f, const DB_FeatureRow& r) {
    // Rows without Z pass the empty range, which merges to nothing. For measures there are two
    // cases: a layer without them passes the empty range too, while a NULL measure on a measured
    // layer passes NaN, which db_layer_update_extent skips.
    const bool z = (f->eflags & DB_LAYER_HAS_Z) != 0;
    const bool m = (f->eflags & DB_LAYER_HAS_M) != 0 && r.measure_ind == 0;
    db_layer_update_extent(stream, r.d[0], r.d[1], r.d[2], r.d[3], z ? r.d[4] : kEmptyMin,
                           m ? r.d[6] : (f->eflags & DB_LAYER_HAS_M ? NAN : kEmptyMin),
                           z ? r.d[5] : kEmptyMax,
                           m ? r.d[7] : (f->eflags & DB_LAYER_HAS_M ? NAN : kEmptyMax));
}

// For callers that fill rows of their own. The stream must have an open writer, because its eflags
// decide whether Z and measures count.
void db_feature_widen_extent(_DB_StreamRecord* stream, const DB_FeatureRow& row) {
    widenByRow(stream, stream->feature_edit, row);
}

// ---- Insert of one feature ------------------------------------------------------------------

// Readies one of the feature inserts (sda, its flag ready): prepared and
// bound to the row at the first use, then the grid rows' insert when the
// layer keeps them.
static int initInsert(_DB_StreamRecord* stream, DB_FeatureEdit* f, DB_SDA_DEF* sda, int32_t* ready,
                      const std::u16string& text, const char* bind_message) {
    // Forgets the feature of an earlier insert, so executing before a new bind call fails with
    // ZE_INVALID_POINTER instead of writing that feature again.
    f->current = nullptr;
    if (!*ready) {
        int rc = db_feature_prepare(stream, sda, 16 + f->anno, 0, text);
        if (rc != 0)
            return rc;
        *ready = 1;
        // A well-known-binary row returns its row id, whose locator takes
        // the WKB (the compressed points are never written into it).
        rc = db_feature_bind_statement(stream, sda, &f->row, 1, 0, 1, bind_message);
        // Dropping the statement also clears its flag. A later init call then starts from the
        // prepare and cannot take a partly bound statement for a ready one.
        if (rc != 0) {
            freeSda(sda, ready);
            return rc;
        }
    }
    if (f->grid_rows) {
        const int rc = db_init_insert_spix(stream);
        if (rc != 0) {
            freeSda(sda, ready);
            return rc;
        }
    }
    return 0;
}

int db_init_insert_feature(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    return initInsert(stream, f, &f->ins, &f->ins_ready, db_feature_insert_text(f),
                      "db_bind_insert_update_feature Bind Error (%d)\n");
}

// Only remembers the feature; the database is not touched until the execute call. The record must
// therefore stay alive until then, and the execute changes its fid.
int db_bind_insert_update_feature(_DB_StreamRecord* stream, int16_t shape_column,
                                  _ZE_ShapeRecord* feature, int bind_fid) {
    (void)bind_fid; // the statements bind the row once; the id goes with it
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !feature)
        return ZE_INVALID_POINTER;
    f->shape_column = shape_column;
    f->current = feature;
    return 0;
}

// Binds the current feature's points to the statement's ":points": 0, or
// the points' failure, or -51.
static int bindPoints(_DB_StreamRecord* stream, DB_FeatureEdit* f, DB_SDA_DEF* sda,
                      const char* who) {
    // Run for each feature, because the address and length of the points differ from one to the
    // next while the other binds keep pointing at f->row.
    int rc = db_feature_points_of(f, f->current, &f->points, &f->points_length);
    if (rc != 0 || f->kind == DB_LAYER_STORAGE_WKB)
        return rc; // well-known binary is written through the row's locator
    if (db_sda_bind_by_name(sda, ":points", const_cast<unsigned char*>(f->points), f->points_length,
                            ext::LBI, nullptr, nullptr) != 0)
        return db_feature_failed(stream, sda, who);
    return 0;
}

// Files the feature under its cells and writes them (when the layer keeps
// grid rows and the feature has points).
static int gridRowsOf(_DB_StreamRecord* stream, DB_FeatureEdit* f, const _ZE_ShapeRecord* feature,
                      bool write) {
    // A feature without points covers no cells and gets no grid rows. With write false the rows
    // are only generated, and writing them is left to the caller.
    if (!f->grid_rows || feature->numofpts <= 0)
        return 0;
    int rc = db_gen_feature_spix_records(stream, feature);
    if (rc == 0 && write)
        rc = db_execute_insert_spix(stream);
    return rc;
}

// Inserts the bound feature through one of the inserts (sda, ready when
// prepared): its id (a new one when *fid is 0), its points, the row, the
// WKB through the row's locator, its grid rows, then the stream's extent.
// The messages name the calling entry.
static int executeInsert(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t ready, int32_t* fid,
                         const char* bind_message, const char* execute_message,
                         const char* lob_message) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !ready || !f->current || !fid)
        return ZE_INVALID_POINTER;
    _ZE_ShapeRecord* feature = f->current;
    // An id of 0 asks for a new one. If the server answers 17, then *fid, feature->fid and,
    // through db_feature_row_of, the row's fid all become 17. Any other value is used as given.
    if (*fid == 0) {
        const int id = db_layer_get_fid_range(stream, 1);
        if (id < 0)
            return id;
        *fid = id;
    }
    feature->fid = static_cast<ULONG>(*fid);
    int rc = bindPoints(stream, f, sda, bind_message);
    if (rc != 0)
        return rc;
    db_feature_row_of(f, feature, &f->row);
    // The row id comes back with the execute, so the one expected row has to be announced before
    // it, and the BLOB can be written only after it.
    db_feature_lob_expect(stream, 1);
    if (db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT) != 0)
        return db_feature_failed(stream, sda, execute_message);
    if (f->kind == DB_LAYER_STORAGE_WKB &&
        (rc = db_feature_lob_write(stream, 1, &f->row, f->points, &f->points_length,
                                   lob_message)) != 0)
        return rc;
    rc = gridRowsOf(stream, f, feature, true);
    if (rc != 0)
        return rc;
    // Last on purpose: the stream's extent grows only once the row, its BLOB and its grid rows
    // have all gone through.
    widenByRow(stream, f, f->row);
    return 0;
}

int db_execute_insert_feature(_DB_StreamRecord* stream, int32_t* fid) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    return executeInsert(stream, &f->ins, f->ins_ready, fid,
                         "db_execute_insert_feature Bind Error (%d)\n",
                         "db_execute_insert_feature Execute Error (%d)\n",
                         "db_execute_insert_feature::OCILobWrite error (%d)\n");
}

// ---- The one-row variant --------------------------------------------------------------------

int db_init_insert_row_feature(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    return initInsert(stream, f, &f->row_ins, &f->row_ins_ready, rowInsertText(f),
                      "db_bind_insert_update_row_feature Bind Error (%d)\n");
}

int db_bind_insert_update_row_feature(_DB_StreamRecord* stream, int16_t shape_column,
                                      _ZE_ShapeRecord* feature, int bind_fid) {
    return db_bind_insert_update_feature(stream, shape_column, feature, bind_fid);
}

// The business row already names the feature by the id it was given.
int db_execute_insert_row_feature(_DB_StreamRecord* stream, int32_t* fid) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    return executeInsert(stream, &f->row_ins, f->row_ins_ready, fid,
                         "db_execute_insert_row_feature Bind Error (%d)\n",
                         "db_execute_insert_row_feature Execute Error (%d)\n",
                         "db_execute_insert_row_feature::OCILobWrite error (%d)\n");
}

// ---- Updates --------------------------------------------------------------------------------

int db_init_update_one_feature(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t* fid) {
    // Prepares the update at its first use; later calls only change the feature and the id. The
    // order of use is this call, then db_execute_update_features, which needs both the ready flag
    // and the current feature.
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !feature || !fid)
        return ZE_INVALID_POINTER;
    f->current = feature;
    f->upd_fid = *fid;
    if (!f->upd_ready) {
        const bool wkb = f->kind == DB_LAYER_STORAGE_WKB;
        const std::u16string set = std::u16string(kSet) +
                                   (f->anno ? u"anno_text = :anno_text, " : u"") +
                                   (wkb ? u"points = EMPTY_BLOB()" : u"points = :points");
        const std::u16string sql = u"UPDATE " + std::u16string(f->ftable) + set +
                                   u" WHERE fid = :fid" +
                                   (wkb ? u" RETURNING ROWID INTO :row_id" : u"");
        int rc = db_feature_prepare(stream, &f->upd, 16 + f->anno, 0, sql);
        if (rc != 0)
            return rc;
        f->upd_ready = 1;
        // The row's own id is left unbound, as ":fid" is tied to upd_fid just below. Changing that
        // one member is then enough to aim the same statement at another feature.
        rc = db_feature_bind_statement(stream, &f->upd, &f->row, 0, 0, 1,
                                       "db_init_update_features: OCI Bind Error (%d)\n");
        if (rc == 0 &&
            db_sda_bind_by_name(&f->upd, ":fid", &f->upd_fid, 4, ext::INT, nullptr, nullptr) != 0)
            rc = db_feature_failed(stream, &f->upd,
                                   "db_init_update_features: OCI Bind Error (%d)\n");
        if (rc != 0) {
            freeSda(&f->upd, &f->upd_ready);
            return rc;
        }
    }
    // The delete of old grid rows is readied whether or not the layer keeps new ones, as the
    // execute runs it in either case. If one of these steps fails, the update statement is dropped
    // as well.
    int rc = db_init_delete_spix_array(stream);
    if (rc == 0 && f->grid_rows)
        rc = db_init_insert_spix(stream);
    if (rc != 0)
        freeSda(&f->upd, &f->upd_ready);
    return rc;
}

// Gives every listed feature the same shape and attributes. The points are bound and the row is
// filled once, before the loop.
int db_execute_update_features(_DB_StreamRecord* stream, int32_t count, const int32_t* fids) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->upd_ready || !f->current || count < 1 || !fids)
        return ZE_INVALID_POINTER;
    _ZE_ShapeRecord* feature = f->current;
    int rc = bindPoints(stream, f, &f->upd, "db_execute_update_feature Bind Error (%d)\n");
    if (rc != 0)
        return rc;
    db_feature_row_of(f, feature, &f->row);
    // Every row takes the same values: only the bound id changes.
    for (int32_t i = 0; i < count; ++i) {
        f->upd_fid = f->row.fid = fids[i];
        db_feature_lob_expect(stream, 1);
        if (db_sda_execute_stmt(&f->upd, 1, DB_EXEC_DEFAULT) != 0)
            return db_feature_failed(stream, &f->upd,
                                     "db_execute_update_features: OCI Execute Error (%d)\n");
        // An id that matches no row returns no row id, so there is no BLOB to write to; the
        // processed-row count tells this apart. Such an id is not treated as an error.
        if (f->kind == DB_LAYER_STORAGE_WKB && db_sda_get_rpc(&f->upd) > 0 &&
            (rc = db_feature_lob_write(stream, 1, &f->row, f->points, &f->points_length,
                                       "db_execute_update_feature::OCILobWrite error (%d)\n")) != 0)
            return rc;
    }
    // The old grid rows go; the new ones are filed (the caller writes them).
    rc = db_execute_delete_spix_array(stream, count, fids);
    // Grid rows carry the feature's id, so the shape is filed once for each id. The record is left
    // with the last id of the list.
    for (int32_t i = 0; i < count && rc == 0; ++i) {
        feature->fid = static_cast<ULONG>(fids[i]);
        rc = gridRowsOf(stream, f, feature, false);
    }
    if (rc != 0)
        return rc;
    // Once is enough, since all the updated rows share one envelope. The extent only grows here;
    // the area that the old shapes covered is not taken out.
    widenByRow(stream, f, f->row);
    return 0;
}
