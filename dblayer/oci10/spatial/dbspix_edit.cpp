// Grid rows of edited features (see dbspix_edit.h).

#include "dbspix_edit.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "OraDriver.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat_int.h"
#include "dblayer_io.h"
#include "dbspix_io.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelshape.h"

namespace ext = oradrv::ext;

namespace {

// The column order here is repeated by kNames in db_bind_insert_update_spix and by v in bufferRow,
// so the three must change together. The feature id is kept apart in sp_fid because it is 32 bits
// wide.
enum { kSpixEditColumns = 6 }; // gx, gy, eminx, eminy, emaxx, emaxy

// Rows a sparse feature may take when the connection sets no limit (the
// rebuild's).
enum { kSparseDefaultLimit = 8000 };

// The columns lie one after another in a single block, spaced by the capacity and not by the rows
// in use: with a capacity of 100, column 2 (eminx) starts at element 200. The start addresses
// therefore stay fixed after they are bound.
int64_t* column(DB_FeatureEdit* f, int c) {
    return f->sp_cols + size_t(c) * size_t(f->spix_capacity);
}

// A size of zero or less gives 100 rows, and a larger one than DB_MAX_ARRAY_SIZE is cut to it.
int capacityOf(_DB_StreamRecord* stream) {
    const int n = stream->spec.max_array_size;
    return n <= 0 ? 100 : (n > DB_MAX_ARRAY_SIZE ? DB_MAX_ARRAY_SIZE : n);
}

// The grid-index insert of the writer's edit-cache mode (null: another).
DB_SDA_DEF* spixStatement(DB_FeatureEdit* f) {
    if (f->edit_cache_mode == 0)
        return &f->spix;
    if (f->edit_cache_mode == 1 && f->edit_cache && f->edit_cache->binary)
        return &f->edit_cache->binary->spix_insert.sda;
    return nullptr;
}

// In mode 1 the prepared statement belongs to the cache entry, so its in_use flag says nothing
// about whose arrays are bound. The writer keeps spix_cache_bound for that.
bool spixBound(const DB_FeatureEdit* f) {
    return f->edit_cache_mode == 0 ? f->spix_ready != 0 : f->spix_cache_bound != 0;
}

// The placeholder names must match those bound in db_bind_insert_update_spix. The leading space
// separates the list from the table name put before it.
const char16_t* spixText() {
    return u" (sp_fid, gx, gy, eminx, eminy, emaxx, emaxy) VALUES ( :fid, :gx, :gy, :eminx, "
           u":eminy, :emaxx, :emaxy )";
}

} // namespace

// Switches the writer to the statement held by a cache entry. Nothing is prepared or bound here;
// db_init_insert_spix does that afterwards. The writer's fields change only once the lookup and
// the allocation have succeeded, so a failure leaves the former mode in force.
int db_spix_use_edit_cache(_DB_StreamRecord* stream, int32_t registration_id) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || registration_id <= 0)
        return -65;
    DB_EditCacheNode* node = nullptr;
    int rc = db_cache_edit_get_by_id(stream->conn, registration_id, &node);
    if (rc == 0)
        rc = db_cache_edit_alloc_binary(node);
    if (rc != 0)
        return rc;
    f->edit_cache_mode = 1;
    f->edit_cache = node;
    // Clearing the flag makes the next db_init_insert_spix bind this writer's arrays, even if they
    // were bound to another entry before.
    f->spix_cache_bound = 0;
    return 0;
}

// Readies the writer for bufferRow: arrays on the first call, then the statement and its binds.
// Later calls return early once these exist, but they still reset the row count, so buffered rows
// must be written with db_execute_insert_spix before calling again.
int db_init_insert_spix(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    if (f->edit_cache_mode != 0 && !spixStatement(f))
        return DB_ERR_DBMS;
    // The arrays are made once and kept, since their addresses go into the binds. A later change
    // of max_array_size therefore does not alter the capacity.
    if (!f->sp_fid) {
        f->spix_capacity = capacityOf(stream);
        f->sp_fid = static_cast<int32_t*>(std::calloc(size_t(f->spix_capacity), sizeof(int32_t)));
        f->sp_cols = static_cast<int64_t*>(
            std::calloc(size_t(f->spix_capacity) * kSpixEditColumns, sizeof(int64_t)));
        if (!f->sp_fid || !f->sp_cols)
            return DB_ERR_NO_MEMORY;
    }
    f->spix_rows = 0;
    // An edit stream carries no spatial filter.
    stream->search_bounds[0] = stream->search_bounds[1] = INT64_MAX;
    stream->search_bounds[2] = stream->search_bounds[3] = 0;
    const std::u16string sql = u"INSERT INTO " + std::u16string(f->stable) + spixText();
    if (f->edit_cache_mode == 1) {
        // The entry's statement is prepared once; each stream binds its
        // own arrays to it.
        if (f->spix_cache_bound)
            return 0;
        DB_EditCursor& cursor = f->edit_cache->binary->spix_insert;
        // The first stream to need the entry prepares its statement; later ones go straight to
        // binding. The count of used cursors rises once per prepare and is lowered when a failed
        // execute releases the statement.
        if (!cursor.in_use) {
            const int rc = db_feature_prepare(stream, &cursor.sda, 7, 0, sql);
            if (rc != 0)
                return rc;
            cursor.sda.cursor.stmt_kind = 7;
            cursor.in_use = 1;
            ++stream->conn->cache.cursors_used;
        }
        return db_bind_insert_update_spix(stream);
    }
    if (f->spix_ready)
        return 0;
    const int rc = db_feature_prepare(stream, &f->spix, 7, 0, sql);
    if (rc != 0)
        return rc;
    f->spix.cursor.stmt_kind = 7;
    // Set before binding, because db_bind_insert_update_spix refuses a statement that is not
    // marked ready.
    f->spix_ready = 1;
    return db_bind_insert_update_spix(stream);
}

int db_bind_insert_update_spix(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    DB_SDA_DEF* sda = spixStatement(f);
    if (!sda)
        return DB_ERR_DBMS;
    if (f->edit_cache_mode == 0 && !f->spix_ready)
        return ZE_INVALID_POINTER;
    if (f->edit_cache_mode == 1 && !f->edit_cache->binary->spix_insert.in_use)
        return ZE_INVALID_POINTER;
    // Cells and envelopes go as 64-bit integers (exact on the stand-in).
    static const char* const kNames[kSpixEditColumns] = {":gx",    ":gy",    ":eminx",
                                                         ":eminy", ":emaxx", ":emaxy"};
    db_sda_reset_bind_by_name_index(sda);
    int rc =
        db_sda_bind_array_of_struct(sda, ":fid", f->sp_fid, 4, ext::INT, nullptr, nullptr, 4, 0, 0);
    // The loop stops at the first failed bind, and rc carries the result of the id bind or of a
    // column to the single check below.
    for (int c = 0; c < kSpixEditColumns && rc == 0; ++c)
        rc = db_sda_bind_array_of_struct(sda, kNames[c], column(f, c), 8, ext::INT, nullptr,
                                         nullptr, 8, 0, 0);
    if (rc != 0)
        return db_feature_failed(stream, sda, "S_bind_spix_record Bind Error (%d)\n");
    if (f->edit_cache_mode == 1) {
        f->spix_cache_bound = 1;
        ++f->edit_cache->binary->spix_insert.hits;
    }
    return 0;
}

int32_t db_spix_rows_buffered(const _DB_StreamRecord* stream) {
    const DB_FeatureEdit* f = stream ? stream->feature_edit : nullptr;
    return f ? f->spix_rows : 0;
}

// Rebuilds a shape from its stored bytes: WKB is parsed directly, while other storage goes through
// a temporary record that is uncompressed and then converted. With no bytes it succeeds and leaves
// the shape as passed in, which fileFeature then tests for nil.
int db_spix_shape_of_points(SG_COORDREF coordref, SG_COORDREF basic, ULONG eflags, int32_t fid,
                            int32_t numofpts, int16_t entity, const unsigned char* points,
                            size_t length, SG_SHAPE shape) {
    if (!coordref || !shape || (length > 0 && !points))
        return ZE_INVALID_POINTER;
    if (length == 0)
        return 0;
    if (eflags & DB_LAYER_STORAGE_WKB) {
        const int rc = SgShapeFromWkb(points, static_cast<int32_t>(length), shape);
        // Running out of memory keeps its own code because db_gen_spix_records_of_points stops on
        // it, whereas other errors make it file the feature by envelope.
        return rc == SG_OUT_OF_MEMORY ? ZE_OUT_OF_SVMEM : ZES_map_shape_error_to_zel(rc);
    }
    ZE_SHAPE record = nullptr;
    if (ZES_shape_create(coordref, &record) != 0)
        return ZE_OUT_OF_SVMEM;
    record->fid = static_cast<ULONG>(fid);
    record->numofpts = numofpts;
    record->entity = entity;
    int rc = ZES_comp_feature_alloc_by_size(record, static_cast<LONG>(eflags),
                                            static_cast<LONG>(length));
    // Checked before the copy, so that length bytes fit in the record's compressed buffer.
    if (rc == 0 && record->comp_size < static_cast<LONG>(length))
        rc = ZE_INVALID_SHAPE;
    if (rc == 0) {
        std::memcpy(record->comp, points, length);
        // The two coordinate references go together: without a basic one, the target is passed as
        // null too.
        rc = ZES_feature_uncompress_mixed(1, record, basic, basic != nullptr ? coordref : nullptr);
    }
    if (rc == 0)
        rc = ZES_shape_to_sg(record, shape);
    ZES_shape_free(record);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
}

namespace {

// Buffers one row of the feature; a full buffer is written at once.
int bufferRow(_DB_StreamRecord* stream, DB_FeatureEdit* f, int32_t fid, int64_t gx, int64_t gy,
              const int64_t e[4]) {
    // Takes the next free slot. With a capacity of 100, the hundredth row goes to index 99 and
    // brings the count to 100, which triggers the write; the execute sets the count back to 0.
    // Rows short of a full buffer wait until db_execute_insert_spix is called.
    const int32_t i = f->spix_rows++;
    f->sp_fid[i] = fid;
    const int64_t v[kSpixEditColumns] = {gx, gy, e[0], e[1], e[2], e[3]};
    for (int c = 0; c < kSpixEditColumns; ++c)
        column(f, c)[i] = v[c];
    return f->spix_rows == f->spix_capacity ? db_execute_insert_spix(stream) : 0;
}

// The sparse filing: the cells the shape meets, on the first level where
// it meets few. 0, -12, -51, -60, or 1 when the shape cannot be tested (it
// is then filed as the dense filing files it: a search tests the shape
// itself).
int fileSparse(_DB_StreamRecord* stream, DB_FeatureEdit* f, int32_t fid, const int64_t e[4],
               SG_SHAPE shape) {
    const int32_t limit = stream->conn->max_grids_per_feature > 0
                              ? stream->conn->max_grids_per_feature
                              : static_cast<int32_t>(kSparseDefaultLimit);
    DB_GridRecord* records = nullptr;
    int32_t capacity = 0, count = 0;
    int rc = S_create_feature_spix_records(shape, fid, f->grid, limit, &capacity, &count, &records);
    // The else belongs to the outer if, so a failure of bufferRow is returned as it stands.
    // Turning it into 1 would start the dense filing after some cells had already been buffered.
    if (rc == 0)
        for (int32_t i = 0; i < count && rc == 0; ++i)
            rc = bufferRow(stream, f, fid, records[i].gx, records[i].gy, e);
    else if (rc != ZE_OUT_OF_SVMEM && rc != DB_GRID_TOO_SMALL)
        rc = 1;
    // Reached on success and failure alike; the pointer starts as null, so freeing is harmless
    // when no records were made.
    std::free(records);
    return rc;
}

// A sparse layer's feature as the index's rebuild files it: an envelope
// of one or two cells of the first level under those cells, else under
// the cells its shape meets; a shape the library will not build again
// (stored shapes are not judged again) under every first-level cell of
// its envelope.
int fileFeature(_DB_StreamRecord* stream, DB_FeatureEdit* f, int32_t fid, const int64_t e[4],
                SG_SHAPE shape) {
    // Integer division turns the envelope into inclusive first-level cells: with a cell size of
    // 100, x from 250 to 310 gives cells 2 to 3. The first grid size must not be zero.
    int64_t range[4];
    for (int k = 0; k < 4; ++k)
        range[k] = e[k] / f->grid[0];
    // If y runs from 120 to 180 in that example, the range is 2 by 1 cells and the shape is not
    // tested. With y up to 210 it is 2 by 2, and the shape decides the cells.
    if (db_grid_cell_count(range) > 2 && shape != nullptr) {
        // A nil shape meets no cell, so it gets no rows and counts as success.
        if (SgShapeIsNil(shape))
            return 0;
        const int rc = fileSparse(stream, f, fid, e, shape);
        if (rc != 1)
            return rc;
    }
    const int32_t limit = stream->conn->max_grids_per_feature > 0
                              ? stream->conn->max_grids_per_feature
                              : static_cast<int32_t>(kSparseDefaultLimit);
    // Tested before the loops, so an envelope that is too wide buffers nothing.
    if (db_grid_cell_count(range) > limit)
        return DB_GRID_TOO_SMALL;
    int rc = 0;
    for (int64_t gx = range[0]; rc == 0 && gx <= range[2]; ++gx)
        for (int64_t gy = range[1]; rc == 0 && gy <= range[3]; ++gy)
            rc = bufferRow(stream, f, fid, gx, gy, e);
    return rc;
}

} // namespace

// Needs db_init_insert_spix first, as the row arrays are made there. A dense layer needs just the
// envelope; a sparse one fetches the stored points as well.
int db_gen_feature_spix_records(_DB_StreamRecord* stream, const _ZE_ShapeRecord* shape) {
    if (!shape)
        return ZE_INVALID_POINTER;
    const int32_t fid = static_cast<int32_t>(shape->fid);
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->sp_fid)
        return ZE_INVALID_POINTER;
    if (!f->sparse)
        return db_gen_spix_records_of(stream, fid, shape->envelope);
    // The shape as its stored points give it back, as the rebuild reads it.
    auto* feature = const_cast<_ZE_ShapeRecord*>(shape);
    DB_FeatureRow row{};
    const unsigned char* points = nullptr;
    int32_t length = 0;
    int rc = db_feature_row_of(f, feature, &row);
    if (rc == 0)
        rc = db_feature_points_of(f, feature, &points, &length);
    if (rc != 0)
        return rc;
    // Set after db_feature_row_of, so the grid rows carry the id of the shape passed in.
    row.fid = fid;
    return db_gen_spix_records_of_points(stream, row, points, length, shape->envelope);
}

int db_gen_spix_records_of_points(_DB_StreamRecord* stream, const DB_FeatureRow& row,
                                  const unsigned char* points, int32_t length, const int64_t e[4]) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->sp_fid)
        return ZE_INVALID_POINTER;
    if (!f->sparse)
        return db_gen_spix_records_of(stream, row.fid, e);
    SG_SHAPE sg = nullptr;
    if (SgShapeCreate(f->coordref, &sg) != 0)
        return ZE_OUT_OF_SVMEM;
    // A negative length is taken as zero.
    int rc =
        db_spix_shape_of_points(f->coordref, f->basic_coordref, f->eflags, row.fid, row.numofpts,
                                row.entity, points, size_t(length > 0 ? length : 0), sg);
    if (rc == ZE_OUT_OF_SVMEM) {
        SgShapeFree(sg);
        return rc;
    }
    // A null shape tells fileFeature that the points could not be rebuilt, and it then files the
    // feature under the cells of its envelope.
    rc = fileFeature(stream, f, row.fid, e, rc == 0 ? sg : nullptr);
    SgShapeFree(sg);
    return rc;
}

// Dense filing: S_compute_feat_grid_envp works out an inclusive cell range from the three grid
// sizes and the envelope, and one row is buffered per cell. The shape itself is not looked at.
int db_gen_spix_records_of(_DB_StreamRecord* stream, int32_t fid, const int64_t e[4]) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->sp_fid)
        return ZE_INVALID_POINTER;
    int64_t r[4];
    int rc =
        S_compute_feat_grid_envp(f->grid[0], f->grid[1], f->grid[2], e[0], e[1], e[2], e[3], r);
    if (rc != 0)
        return rc;
    // The whole range is checked before anything is buffered.
    const __int128 cells = static_cast<__int128>(r[2] - r[0] + 1) * (r[3] - r[1] + 1);
    // Here a limit of zero or less means no limit, while the sparse filing falls back to
    // kSparseDefaultLimit. A range of 2 to 3 by 1 to 2 counts as 4 cells; the 128-bit product
    // keeps huge ranges from overflowing before the comparison.
    const int32_t limit = stream->conn->max_grids_per_feature;
    if (limit > 0 && cells > limit)
        return DB_GRID_TOO_SMALL;
    for (int64_t gx = r[0]; gx <= r[2]; ++gx)
        for (int64_t gy = r[1]; gy <= r[3]; ++gy)
            if ((rc = bufferRow(stream, f, fid, gx, gy, e)) != 0)
                return rc;
    return 0;
}

// Writes the buffered rows in one array execute. bufferRow calls it when the buffer fills, and it
// must be called once more after the last feature for the remaining rows.
int db_execute_insert_spix(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    if (f->spix_rows == 0)
        return 0;
    DB_SDA_DEF* sda = spixStatement(f);
    if (!sda)
        return DB_ERR_DBMS;
    if (!spixBound(f))
        return ZE_INVALID_POINTER;
    if (db_sda_execute_stmt(sda, uint32_t(f->spix_rows), DB_EXEC_DEFAULT) == 0) {
        f->spix_rows = 0;
        return 0;
    }
    // The rows of a failed batch are dropped, so a later call does not send them again.
    f->spix_rows = 0;
    // The error is copied out first, because the statement it is read from may be freed below.
    const DB_OCI_ERROR err = db_sda_oci_error(sda);
    ZES_print_zelerr(stream->conn->error_log, 0, "db_execute_insert_spix Execute Error (%d)\n",
                     static_cast<int>(err.code));
    db_stream_err(stream, err);
    // The failed statement is released; the entry's is prepared again by
    // the next stream that needs it.
    if (f->edit_cache_mode == 1) {
        DB_EditCursor& cursor = f->edit_cache->binary->spix_insert;
        db_sda_free(&cursor.sda);
        std::memset(&cursor.sda, 0, sizeof cursor.sda);
        cursor.in_use = 0;
        --stream->conn->cache.cursors_used;
        f->spix_cache_bound = 0;
    }
    // The stream's error is kept across the rollback, so the caller still finds the insert's
    // failure there.
    ZE_ERRORW saved;
    DB_stream_get_xerr(stream, &saved);
    DB_trans_user_rollback(stream->conn);
    DB_stream_set_xerr(stream, &saved);
    return DB_ERR_DBMS;
}

// Prepares the delete once per writer. The text does not depend on the number of ids, and :numtab
// is bound anew at each execute.
int db_init_delete_spix_array(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    if (f->del_ready)
        return 0;
    // The ids travel as one collection of the instance's number table.
    const std::u16string sql =
        u"DELETE FROM " + std::u16string(f->stable) +
        u" WHERE sp_fid IN (select t.column_value from table (CAST (:numtab as " +
        std::u16string(stream->conn->instance_owner) + u".zelnumtab)) t)";
    const int rc = db_feature_prepare(stream, &f->del, 1, 0, sql);
    if (rc == 0)
        f->del_ready = 1;
    return rc;
}

// Needs db_init_delete_spix_array first. A count of zero succeeds without touching the database,
// and fids may then be null.
int db_execute_delete_spix_array(_DB_StreamRecord* stream, int32_t count, const int32_t* fids) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->del_ready || count < 0 || (count > 0 && !fids))
        return ZE_INVALID_POINTER;
    if (count == 0)
        return 0;
    // One execute over every id, the collection made and bound for it.
    DbMultisetScope free_set{stream};
    db_sda_reset_bind_by_name_index(&f->del);
    // The execute is skipped if the bind fails, and both failures share one report. The iteration
    // count is 1 because the ids form a single collection: 500 ids still take one execute.
    if (db_sda_array_bind_multiset(stream, &f->del, count, reinterpret_cast<const int*>(fids)) !=
            0 ||
        db_sda_execute_stmt(&f->del, 1, DB_EXEC_DEFAULT) != 0) {
        ZES_print_zelerr(stream->conn->error_log, 1,
                         "S_execute_delete_spix_array: OCI Execute Error (%d)\n",
                         static_cast<int>(db_sda_oci_error(&f->del).code));
        const DB_OCI_ERROR err = db_sda_oci_error(&f->del);
        // The error is recorded on both the connection and the stream. Unlike
        // db_execute_insert_spix, this path does no rollback itself.
        dberr(stream->conn, err);
        db_stream_err(stream, err);
        return DB_ERR_DBMS;
    }
    return 0;
}
