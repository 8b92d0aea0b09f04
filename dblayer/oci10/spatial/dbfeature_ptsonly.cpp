// Truncated features read whole by their row id (dbfeature_fetch.h): a
// one-row statement per layer, kept in the connection's points-only cursor
// cache (the stream's own descriptor when the cache is full), read piece by
// piece into a buffer of the stream that only grows, or, in a spatial
// search, into a kept buffer per feature; and the annotation-only read.

#include <cstring>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeature_fetch.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dboci.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

using namespace oradrv;

constexpr int32_t kLargestFeature = 134217727 + 8; // the compressed feature's limit

ZE_ERRLOG* streamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

LONG ptsonlyLayerEflags(const _DB_StreamRecord* s) {
    return s->layer ? static_cast<LONG>(s->layer->eflags) : 0;
}

// Gives a buffer of `bytes`: the stream's points-only buffer (grown), or in
// a spatial search a new entry of the kept truncated features. 0 or -12.
int takeBuffer(_DB_StreamRecord* s, int32_t bytes, char** out) {
    if (s->feat_search) {
        const int32_t a = s->spec.max_array_size;
        if (!s->truncated_fids) {
            s->truncated_fids = static_cast<int32_t*>(ZES_calloc(size_t(a), sizeof(int32_t)));
            s->truncated_buffers = static_cast<void**>(ZES_calloc(size_t(a), sizeof(void*)));
            s->truncated_sizes = static_cast<int32_t*>(ZES_calloc(size_t(a), sizeof(int32_t)));
            if (!s->truncated_fids || !s->truncated_buffers || !s->truncated_sizes)
                return ZE_OUT_OF_SVMEM;
        }
        if (s->truncated_count >= a)
            return ZE_OUT_OF_SVMEM;
        const int32_t k = s->truncated_count;
        if (s->truncated_sizes[k] < bytes) {
            void* grown = ZES_realloc(s->truncated_buffers[k], size_t(bytes));
            if (!grown)
                return ZE_OUT_OF_SVMEM;
            s->truncated_buffers[k] = grown;
            s->truncated_sizes[k] = bytes;
        }
        s->truncated_fids[k] = 0;
        ++s->truncated_count;
        *out = static_cast<char*>(s->truncated_buffers[k]);
        return 0;
    }
    if (!s->ptsonly_buffer || s->ptsonly_buffer_bytes < bytes) {
        ZES_free(s->ptsonly_buffer);
        s->ptsonly_buffer = ZES_malloc(size_t(bytes));
        s->ptsonly_buffer_bytes = s->ptsonly_buffer ? bytes : -1;
        if (!s->ptsonly_buffer)
            return ZE_OUT_OF_SVMEM;
    }
    *out = static_cast<char*>(s->ptsonly_buffer);
    return 0;
}

// Prepares `sql` (one define, one bind) on the descriptor: 0 or the
// prepare's code, recorded on the stream.
int prepareOn(_DB_StreamRecord* s, DB_SDA_DEF* sda, const WCHAR* sql) {
    db_sda_free(sda);
    db_sda_init(s->conn, sda);
    sda->ndfn_cols = 1;
    sda->nbnd_cols = 1;
    const int rc = db_stream_prepare_stmt(s, sda, sql);
    if (rc != 0) {
        db_stream_err(s, db_sda_oci_error(sda));
        db_sda_free(sda);
    }
    return rc;
}

// The layer's points statement: from the connection's cache (prepared once
// per layer), else the stream's own descriptor. 0 with *sda set, or the
// preparation's error.
int pointsStatement(_DB_StreamRecord* s, DB_SDA_DEF** out) {
    const int32_t layer_id = s->layer->layer_id;
    int index = -1;
    DB_CursorCaches& cache = s->conn->cache;
    if (db_cache_ptsonly_scan_by_id(s, layer_id, &index) == 0 && index >= 0) {
        *out = &cache.ptsonly[index].feature_sda;
        return 0;
    }
    // The statement's text, made when a descriptor is to be prepared.
    WCHAR sql[400];
    auto text = [&]() {
        WCHAR table[260];
        const int made = db_make_feature_table_name(s->conn, layer_id, table, 260);
        if (made == 0)
            ZES_wsprintf(sql, "SELECT points FROM %U WHERE rowid = :row_id", table);
        return made;
    };
    int rc = 0;
    // The layer's slot whose statement the cursor budget closed, else a new
    // one.
    index = -1;
    for (int i = 0; cache.ptsonly && i < DB_CACHE_PTSONLY_ENTRIES && index < 0; ++i)
        if (cache.ptsonly[i].layer_id == layer_id)
            index = i;
    if (index >= 0 || (db_cache_ptsonly_add_by_id(s, layer_id, &index) == 0 && index >= 0)) {
        DB_PtsOnlyEntry& e = cache.ptsonly[index];
        if ((rc = text()) != 0) {
            e.layer_id = 0;
            return rc;
        }
        rc = prepareOn(s, &e.feature_sda, sql);
        if (rc != 0) {
            e.layer_id = 0; // the slot is free again
            return rc;
        }
        e.ready = 1;
        *out = &e.feature_sda;
        return 0;
    }
    // The cache is full: the stream's own descriptor, prepared for its layer.
    if (s->ptsonly_sda_prepared != layer_id) {
        s->ptsonly_sda_prepared = 0;
        if ((rc = text()) != 0)
            return rc;
        rc = prepareOn(s, &s->ptsonly_sda, sql);
        if (rc != 0)
            return rc;
        s->ptsonly_sda_prepared = layer_id;
    }
    *out = &s->ptsonly_sda;
    return 0;
}

// A failed define, bind, execute or fetch: logged, recorded on the stream,
// the descriptor given up (a cached slot is freed for another prepare).
int failed(_DB_StreamRecord* s, DB_SDA_DEF* sda, const char* format) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    ZES_print_zelerr(streamLog(s), 0, format, static_cast<int>(e.code));
    db_stream_err(s, e);
    db_sda_free(sda);
    if (sda == &s->ptsonly_sda) {
        s->ptsonly_sda_prepared = 0;
    } else if (DB_PtsOnlyEntry* slots = s->conn->cache.ptsonly) {
        for (int i = 0; i < DB_CACHE_PTSONLY_ENTRIES; ++i)
            if (&slots[i].feature_sda == sda)
                slots[i].layer_id = slots[i].ready = 0;
    }
    return ZE_DBMS_ERROR;
}

// Binds the row id of feature array row `row`.
int bindRowId(_DB_StreamRecord* s, DB_SDA_DEF* sda, int row, const char* name) {
    std::memset(s->ptsonly_rowid, 0, sizeof s->ptsonly_rowid);
    std::memcpy(s->ptsonly_rowid, s->feat_rowids + int64_t(row) * DB_FEATURE_ROWID_UNITS,
                DB_FEATURE_ROWID_UNITS * sizeof(WCHAR));
    return db_sda_bind_by_name(sda, name, s->ptsonly_rowid, sizeof s->ptsonly_rowid, ext::STR,
                               nullptr, nullptr);
}

// Defines the value piecewise, binds the row id of array row `row` and
// executes without fetching: 0 or -51 (logged, recorded, given up).
int startPieces(_DB_StreamRecord* s, DB_SDA_DEF* sda, int row, const char* placeholder) {
    int rc = db_sda_define_by_pos(sda, 1, nullptr, 0, ext::LBI, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = bindRowId(s, sda, row, placeholder);
    if (rc != 0)
        return failed(s, sda, "db_fetch_points_only OCI Define Error (%d).\n");
    rc = db_sda_execute_and_fetch(sda, 0);
    if (rc != 0 && rc != 1403)
        return failed(s, sda, "db_fetch_points_only OCI Execute/Fetch Error (%d)\n");
    return 0;
}

// Reads the one row's LONG RAW value piece by piece into buffer (capacity
// bytes): 0 with *got set, or the status.
int readPieces(DB_SDA_DEF* sda, char* buffer, int32_t capacity, int32_t* got, _DB_StreamRecord* s,
               int rc = -1) {
    *got = 0;
    if (rc < 0)
        rc = db_sda_fetch(sda, 1);
    while (rc == 99) {
        const int32_t left = capacity - *got;
        if (left <= 0)
            return ZE_BAD_COMPRESSED_FEATURE; // longer than its header says
        uint32_t piece =
            left < DB_PTSONLY_PIECE_BYTES ? uint32_t(left) : uint32_t{DB_PTSONLY_PIECE_BYTES};
        rc = db_sda_set_piecewise_info(sda, buffer + *got, piece, &s->ptsonly_ind, &piece,
                                       &s->ptsonly_rcode);
        if (rc != 0)
            return rc;
        rc = db_sda_fetch(sda, 1);
        if (rc == 0 || rc == 99 || rc == 1403)
            *got += int32_t(piece);
    }
    return rc;
}

} // namespace

int32_t db_feature_stored_size(const void* at, int64_t available) {
    if (!at || available < 8)
        return -1;
    const auto* p = static_cast<const unsigned char*>(at);
    LONG body = 0;
    if (!ZES_decode_varLONG_bounded(p, p + 4, &body) || body < 0 ||
        int64_t(body) + 8 > kLargestFeature)
        return -1;
    return static_cast<int32_t>(body + 8);
}

int db_fetch_points_only(_DB_StreamRecord* stream, int row) {
    if (!stream || !stream->layer || !stream->shape || !stream->points_current || row < 0)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    // 1. The whole size, from the truncated slot's header.
    const int32_t full = db_feature_stored_size(s->points_current, s->points_slot_bytes);
    if (full < 0)
        return ZE_BAD_COMPRESSED_FEATURE;
    // 2-5. The statement and the buffer.
    DB_SDA_DEF* sda = nullptr;
    int rc = pointsStatement(s, &sda);
    if (rc != 0)
        return rc;
    char* buffer = nullptr;
    rc = takeBuffer(s, full, &buffer);
    if (rc != 0)
        return rc;
    // 6-7. The value piece by piece; the row by its row id.
    rc = startPieces(s, sda, row, ":row_id");
    if (rc != 0)
        return rc;
    // 8. The pieces.
    int32_t got = 0;
    rc = readPieces(sda, buffer, full, &got, s);
    if (rc == ZE_BAD_COMPRESSED_FEATURE)
        return rc;
    if (rc != 0 && rc != 1403) {
        dberr(s->conn, db_sda_oci_error(sda));
        return failed(s, sda, "db_fetch_points_only OCI Execute/Fetch Error (%d)\n");
    }
    // A row that is gone or a value shorter than its header is no feature.
    if (got != full)
        return ZE_BAD_COMPRESSED_FEATURE;
    // 9. Into the shape.
    if (sda != &s->ptsonly_sda)
        for (int i = 0; i < DB_CACHE_PTSONLY_ENTRIES; ++i)
            if (DB_PtsOnlyEntry& e = s->conn->cache.ptsonly[i]; &e.feature_sda == sda)
                db_cache_check_max_cursors_by_sda(s->conn, sda, &e.hits, &e.ready);
    rc = ZES_comp_feature_alloc_by_size(s->shape, ptsonlyLayerEflags(s), full);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
    std::memcpy(s->shape->comp, buffer, size_t(full));
    s->truncated_kept = s->truncated_count;
    return 0;
}

int S_get_truncated_feature_from_buffer(_DB_StreamRecord* stream, int fid) {
    if (!stream || !stream->shape)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    for (int32_t k = 0; k < s->truncated_kept && s->truncated_fids; ++k) {
        if (s->truncated_fids[k] != fid)
            continue;
        const int32_t full = db_feature_stored_size(s->truncated_buffers[k], s->truncated_sizes[k]);
        if (full < 0 || full > s->truncated_sizes[k])
            return ZE_BAD_COMPRESSED_FEATURE;
        int rc = ZES_comp_feature_alloc_by_size(s->shape, ptsonlyLayerEflags(s), full);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
        std::memcpy(s->shape->comp, s->truncated_buffers[k], size_t(full));
        return 0;
    }
    // No kept feature of that id: the copy cannot complete the shape.
    return ZE_BAD_COMPRESSED_FEATURE;
}

int db_fetch_anno_only(_DB_StreamRecord* stream, int row) {
    if (!stream || !stream->layer || !stream->shape || !stream->shape->comp || row < 0 ||
        !stream->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    // 1. The present size s of the shape (the whole size t comes with the
    // stored annotation).
    const int32_t present = db_feature_stored_size(s->shape->comp, s->shape->comp_size);
    if (present < 0)
        return ZE_BAD_COMPRESSED_FEATURE;
    // 2. The statement on the stream's own descriptor.
    WCHAR table[260];
    int rc = db_make_feature_table_name(s->conn, s->layer->layer_id, table, 260);
    if (rc != 0)
        return rc;
    WCHAR sql[400];
    ZES_wsprintf(sql, "SELECT anno from %U WHERE ROWID = :fid_rowid", table);
    DB_SDA_DEF* sda = &s->ptsonly_sda;
    s->ptsonly_sda_prepared = 0;
    rc = prepareOn(s, sda, sql);
    if (rc != 0)
        return rc;
    // 3-4. The stored annotation feature whole: its header names its size.
    rc = startPieces(s, sda, row, ":fid_rowid");
    if (rc != 0)
        return rc;
    // The first piece holds the header.
    char head[8];
    int32_t got = 0;
    rc = db_sda_fetch(sda, 1);
    if (rc == 99) {
        uint32_t piece = sizeof head;
        rc =
            db_sda_set_piecewise_info(sda, head, piece, &s->ptsonly_ind, &piece, &s->ptsonly_rcode);
        if (rc == 0)
            rc = db_sda_fetch(sda, 1);
        if (rc == 0 || rc == 99)
            got = int32_t(piece);
    }
    if (rc != 0 && rc != 99 && rc != 1403)
        return failed(s, sda, "db_fetch_points_only OCI Execute/Fetch Error (%d)\n");
    const int32_t total = got == int32_t(sizeof head) ? db_feature_stored_size(head, got) : -1;
    if (total < present) {
        db_sda_free(sda);
        return ZE_BAD_COMPRESSED_FEATURE;
    }
    const int32_t anno = total - present;
    const int status = rc;
    char* buffer = nullptr;
    rc = takeBuffer(s, anno + 8, &buffer);
    if (rc != 0) {
        db_sda_free(sda);
        return rc;
    }
    std::memcpy(buffer, head, sizeof head);
    // The annotation behind the header: at most a bytes.
    int32_t rest = 0;
    if (status == 99) {
        rc = readPieces(sda, buffer + 8, anno, &rest, s, status);
        if (rc == ZE_BAD_COMPRESSED_FEATURE) {
            db_sda_free(sda);
            return rc;
        }
        if (rc != 0 && rc != 1403)
            return failed(s, sda, "db_fetch_points_only OCI Execute/Fetch Error (%d)\n");
    }
    db_sda_free(sda);
    if (rest != anno)
        return ZE_BAD_COMPRESSED_FEATURE;
    // 5. The shape grown to t: the stored header, the annotation at s.
    rc = ZES_comp_feature_alloc_by_size(s->shape, ptsonlyLayerEflags(s), total);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
    std::memcpy(s->shape->comp, buffer, 8);
    std::memcpy(s->shape->comp + present, buffer + 8, size_t(anno));
    s->truncated_kept = s->truncated_count;
    return 0;
}
