// Buffered feature inserts: the stream's feature buffer, filled one shape
// per business row and written in one array execute per batch, before the
// batch's business rows (see dbfeat.h).
//
// The buffer is laid out once per stream: the rows as the array INSERT is
// bound to them, the points packed one after another, and an area where a
// batch's points are laid out one array element per row when it is
// written. Areas only grow (to the largest batch seen), so a stream's rows
// allocate nothing once the first batches have passed.

#include <cstdlib>
#include <cstring>
#include <string>

#include "OraDriver.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat.h"
#include "dbfeat_int.h"
#include "dbget_layer.h"
#include "dbspix_edit.h"
#include "dbstream.h"
#include "zelerror.h"
#include "zelshape.h"

namespace ext = oradrv::ext;

namespace {

// Grows *area (capacity *capacity bytes) to hold at least need bytes.
bool grow(uint8_t** area, int64_t* capacity, int64_t need) {
    if (need <= *capacity)
        return true;
    int64_t n = *capacity > 0 ? *capacity : 65536;
    while (n < need)
        n *= 2;
    auto* p = static_cast<uint8_t*>(std::realloc(*area, size_t(n)));
    if (!p)
        return false;
    *area = p;
    *capacity = n;
    return true;
}

// Writes the batch's rows one at a time through the single-row INSERT
// (a batch holding points longer than an array element can take).
int writeRowByRow(_DB_StreamRecord* stream, DB_FeatureEdit* f) {
    int64_t at = 0;
    for (int32_t i = 0; i < f->rows; ++i) {
        f->row = f->batch[i];
        if (db_sda_bind_by_name(&f->ins, ":points", f->batch_points + at, f->batch_lengths[i],
                                ext::LBI, nullptr, nullptr) != 0)
            return db_feature_failed(stream, &f->ins,
                                     "db_execute_insert_feature Bind Error (%d)\n");
        if (db_sda_execute_stmt(&f->ins, 1, DB_EXEC_DEFAULT) != 0)
            return db_feature_failed(stream, &f->ins,
                                     "db_execute_insert_feature Execute Error (%d)\n");
        at += f->batch_lengths[i];
    }
    return 0;
}

// Writes a batch of well-known-binary rows: one array execute with empty
// BLOBs, then one locator select and a write per row.
int writeWkb(_DB_StreamRecord* stream, DB_FeatureEdit* f) {
    db_feature_lob_expect(stream, f->rows);
    if (db_sda_execute_stmt(&f->arr, uint32_t(f->rows), DB_EXEC_DEFAULT) != 0)
        return db_feature_failed(stream, &f->arr, "db_execute_insert_feature Execute Error (%d)\n");
    return db_feature_lob_write(stream, f->rows, f->batch, f->batch_points, f->batch_lengths,
                                "db_execute_insert_feature::OCILobWrite error (%d)\n");
}

// Writes the batch's rows with one array execute.
int writeArray(_DB_StreamRecord* stream, DB_FeatureEdit* f, int32_t element) {
    if (!grow(&f->stride, &f->stride_capacity, int64_t(element) * f->rows))
        return DB_ERR_NO_MEMORY;
    int64_t at = 0;
    for (int32_t i = 0; i < f->rows; ++i) {
        std::memcpy(f->stride + int64_t(element) * i, f->batch_points + at,
                    size_t(f->batch_lengths[i]));
        f->stride_lengths[i] = static_cast<uint16_t>(f->batch_lengths[i]);
        f->stride_inds[i] = 0;
        at += f->batch_lengths[i];
    }
    if (db_sda_bind_array_of_struct(&f->arr, ":points", f->stride, element, ext::LBI,
                                    f->stride_inds, f->stride_lengths, element, 2, 2) != 0)
        return db_feature_failed(stream, &f->arr, "db_allocate_feature_array Bind Error (%d)\n");
    if (db_sda_execute_stmt(&f->arr, uint32_t(f->rows), DB_EXEC_DEFAULT) != 0)
        return db_feature_failed(stream, &f->arr, "db_execute_insert_feature Execute Error (%d)\n");
    return 0;
}

} // namespace

int db_allocate_insert_feature_array(_DB_StreamRecord* stream, int32_t rows_per_batch) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->ins_ready || rows_per_batch < 1)
        return ZE_INVALID_POINTER;
    if (f->batch && f->rows_per_batch >= rows_per_batch)
        return 0;
    const size_t n = size_t(rows_per_batch);
    std::free(f->batch);
    std::free(f->batch_lengths);
    std::free(f->batch_envelopes);
    std::free(f->stride_lengths);
    std::free(f->stride_inds);
    f->batch = static_cast<DB_FeatureRow*>(std::calloc(n, sizeof(DB_FeatureRow)));
    f->batch_lengths = static_cast<int32_t*>(std::calloc(n, sizeof(int32_t)));
    f->batch_envelopes = static_cast<int64_t*>(std::calloc(4 * n, sizeof(int64_t)));
    f->stride_lengths = static_cast<uint16_t*>(std::calloc(n, sizeof(uint16_t)));
    f->stride_inds = static_cast<int16_t*>(std::calloc(n, sizeof(int16_t)));
    f->rows_per_batch = rows_per_batch;
    f->rows = 0;
    f->batch_points_used = 0;
    const int32_t initial =
        stream->spec.shape_point_bytes > 0 ? stream->spec.shape_point_bytes : 400000;
    if (!f->batch || !f->batch_lengths || !f->batch_envelopes || !f->stride_lengths ||
        !f->stride_inds || !grow(&f->batch_points, &f->batch_points_capacity, initial))
        return DB_ERR_NO_MEMORY;
    if (!f->arr_ready) {
        // The batch's INSERT is the single row's, bound to arrays.
        const int rc =
            db_feature_prepare(stream, &f->arr, 16 + f->anno, 0, db_feature_insert_text(f));
        if (rc != 0)
            return rc;
        f->arr_ready = 1;
    }
    return db_feature_bind_statement(stream, &f->arr, f->batch, 1, int32_t(sizeof(DB_FeatureRow)),
                                     rows_per_batch, "db_allocate_feature_array Bind Error (%d)\n");
}

int db_buffer_feature(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t* fid) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f || !f->batch || !feature || !fid)
        return ZE_INVALID_POINTER;
    if (f->rows == f->rows_per_batch) {
        const int rc = db_execute_features(stream);
        if (rc != 0)
            return rc;
    }
    // The points first: a feature that cannot be stored takes no id.
    const unsigned char* points = nullptr;
    int32_t length = 0;
    int rc = db_feature_points_of(f, feature, &points, &length);
    if (rc != 0)
        return rc;
    if (!grow(&f->batch_points, &f->batch_points_capacity, f->batch_points_used + length))
        return DB_ERR_NO_MEMORY;
    const int id = db_layer_get_fid_range(stream, 1);
    if (id < 0)
        return id;
    feature->fid = static_cast<ULONG>(id);
    *fid = id;
    const int32_t i = f->rows;
    db_feature_row_of(f, feature, &f->batch[i]);
    std::memcpy(f->batch_points + f->batch_points_used, points, size_t(length));
    f->batch_points_used += length;
    f->batch_lengths[i] = length;
    std::memcpy(&f->batch_envelopes[4 * i], feature->envelope, 4 * sizeof(int64_t));
    for (int k = 0; k < 2; ++k) {
        f->batch_area[k] = i == 0 || feature->envelope[k] < f->batch_area[k] ? feature->envelope[k]
                                                                             : f->batch_area[k];
        f->batch_area[k + 2] = i == 0 || feature->envelope[k + 2] > f->batch_area[k + 2]
                                   ? feature->envelope[k + 2]
                                   : f->batch_area[k + 2];
    }
    ++f->rows;
    return 0;
}

void db_drop_features(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return;
    f->rows = 0;
    f->batch_points_used = 0;
    f->spix_rows = 0;
}

int db_execute_features(_DB_StreamRecord* stream) {
    DB_FeatureEdit* f = db_feature_edit_of(stream);
    if (!f)
        return ZE_INVALID_POINTER;
    if (f->rows == 0)
        return 0;
    // The batch's area is locked while it is written (a refused lock
    // writes nothing).
    const DB_FeatureAutoLock lock = f->skip_auto_lock ? nullptr : db_feature_auto_lock();
    const DB_LockEnvelope area{f->batch_area[0], f->batch_area[1], f->batch_area[2],
                               f->batch_area[3]};
    void* server = stream->conn->server_link.server_ctx;
    if (lock) {
        const int refused = lock(server, f->layer_id, area, 1);
        if (refused != 0) {
            db_copy_dberrno_to_stream(stream->conn, stream);
            db_drop_features(stream);
            return refused;
        }
    }
    int32_t longest = 0;
    for (int32_t i = 0; i < f->rows; ++i)
        longest = f->batch_lengths[i] > longest ? f->batch_lengths[i] : longest;
    int rc = f->kind == DB_LAYER_STORAGE_WKB ? writeWkb(stream, f)
             : longest <= DB_FEAT_MAX_ARRAY_LENGTH
                 ? writeArray(stream, f, longest > 0 ? longest : 1)
                 : writeRowByRow(stream, f);
    // The rows' cells, written after them; then the extent grows.
    int64_t at = 0;
    for (int32_t i = 0; i < f->rows && rc == 0; at += f->batch_lengths[i], ++i)
        if (f->grid_rows && f->batch[i].numofpts > 0)
            rc = db_gen_spix_records_of_points(stream, f->batch[i], f->batch_points + at,
                                               f->batch_lengths[i], &f->batch_envelopes[4 * i]);
    if (rc == 0)
        rc = db_execute_insert_spix(stream);
    if (rc == 0)
        for (int32_t i = 0; i < f->rows; ++i)
            db_feature_widen_extent(stream, f->batch[i]);
    db_drop_features(stream);
    if (lock) {
        const int released = lock(server, f->layer_id, area, 0);
        if (rc == 0)
            rc = released;
    }
    return rc;
}
