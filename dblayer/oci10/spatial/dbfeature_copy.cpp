// One fetched feature row into the stream's current shape, by storage kind
// (dbfeature_fetch.h): binary and LOB features are the compressed bytes of
// their points slot (a truncated one read whole by its row id); a
// well-known-binary feature is read through its LOB descriptor and
// converted; point layers served from the grid index build the point from
// the index row.

#include <algorithm>
#include <cstring>

#include "dbarray.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbfeat_wkb.h"
#include "dbfeature_fetch.h"
#include "dbget_layer.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

constexpr int kFeatureCopyStreamFinished = -4;
constexpr int kFeatureCopyInvalidStorage = -196;
constexpr int kBadCoordinate = -139;
constexpr int64_t kLargestValue = int64_t(1) << 28;

ZE_ERRLOG* featureCopyStreamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

int32_t storageKind(const _DB_StreamRecord* s) {
    return s->layer ? static_cast<int32_t>(s->layer->eflags & 0x1F800000u) : 0;
}

LONG layerEflags(const _DB_StreamRecord* s) {
    return s->layer ? static_cast<LONG>(s->layer->eflags) : 0;
}

// The points buffer's current slot: moved to a row, or back to the base.
void S_set_ptsbuf_position(_DB_StreamRecord* s, int row, int reset) {
    if (reset)
        s->points_current = s->points_base;
    else
        s->points_current = s->points_base + static_cast<int64_t>(row) * s->points_slot_bytes;
}

// The statement whose error a copy records.
DB_SDA_DEF* errorSda(_DB_StreamRecord* s) {
    return s->query_plan == 2 ? &s->sda : &s->feat_sda;
}

// The shape's buffer sized (-999 becomes -12) and `size` bytes copied in.
int fillShape(_DB_StreamRecord* s, const void* bytes, int32_t size) {
    int rc = ZES_comp_feature_alloc_by_size(s->shape, layerEflags(s), size);
    if (rc == ZE_INTERNAL_NOMEM)
        return ZE_OUT_OF_SVMEM;
    if (rc != 0)
        return rc;
    if (size > 0)
        std::memcpy(s->shape->comp, bytes, static_cast<size_t>(size));
    return 0;
}

// Binary and LOB storage.
int S_copy_ZELBINARY_feature(_DB_StreamRecord* s, int row, int from_cache) {
    const uint16_t code = s->points_rcode[row];
    int rc = 0;
    if (code == 1406) {
        // 1. Truncated: the whole feature by its row id (or, for a row a
        // spatial search names again, from the features it kept).
        S_set_ptsbuf_position(s, row, 0);
        if (from_cache) {
            rc = S_get_truncated_feature_from_buffer(s, s->feat_ids[row]);
        } else {
            rc = db_fetch_points_only(s, row);
            if (rc != 0) {
                ZES_print_zelerr(featureCopyStreamLog(s), 0,
                                 "db_copy_feature_row Error fetching POINTS buffer (%d/%d).\n",
                                 static_cast<int>(s->feat_ids[row]), rc);
                S_set_ptsbuf_position(s, row, 1);
                return rc;
            }
            if (s->feat_search && s->truncated_fids && s->truncated_count > 0)
                s->truncated_fids[s->truncated_count - 1] = s->feat_ids[row];
        }
        S_set_ptsbuf_position(s, row, 1);
        if (rc != 0)
            return rc;
    } else if (code != 0 && code != 1405) {
        // 2. Any other return code.
        ZES_print_zelerr(featureCopyStreamLog(s), 0,
                         "db_copy_feature_row Error fetching POINTS data (%d/%d).\n",
                         static_cast<int>(code), static_cast<int>(s->shape->fid));
        db_stream_err(s, db_sda_oci_error(errorSda(s)));
        return ZE_DBMS_ERROR;
    } else if (code == 0) {
        // 3. Complete: the bytes its header announces, never past what came.
        S_set_ptsbuf_position(s, row, 0);
        const int32_t got = s->points_len[row];
        const int32_t size = db_feature_stored_size(s->points_current, got);
        if (size < 0 || size > got) {
            S_set_ptsbuf_position(s, row, 1);
            ZES_print_zelerr(featureCopyStreamLog(s), 0,
                             "db_copy_feature_row Error fetching POINTS data (%d/%d).\n",
                             ZE_BAD_COMPRESSED_FEATURE, static_cast<int>(s->feat_ids[row]));
            return ZE_BAD_COMPRESSED_FEATURE;
        }
        rc = fillShape(s, s->points_current, size);
        S_set_ptsbuf_position(s, row, 1);
        if (rc != 0)
            return rc;
    }
    // 4. The row's columns, unless the points were null.
    if (code != 1405)
        db_copy_feature_columns(s, row);
    return 0;
}

// The stream's buffer of long well-known-binary values, grown to `bytes`
// (never past the largest feature the engine carries): 0 or -12.
int growLobWork(_DB_StreamRecord* s, int64_t bytes) {
    if (bytes <= s->feat_lob_work_bytes)
        return 0;
    if (bytes > kLargestValue)
        return ZE_OUT_OF_SVMEM;
    void* grown = ZES_realloc(s->feat_lob_work, static_cast<size_t>(bytes));
    if (!grown)
        return ZE_OUT_OF_SVMEM;
    s->feat_lob_work = static_cast<char*>(grown);
    s->feat_lob_work_bytes = static_cast<int32_t>(bytes);
    return 0;
}

// Well-known binary: the BLOB of the row, read in parts when it is longer
// than the points buffer, converted into the shape.
int S_copy_LOB_feature(_DB_StreamRecord* s, int row) {
    // A null value (plan 2: a null spatial column; otherwise null points)
    // leaves the shape as it is.
    if (s->points_ind[row] == -1)
        return 0;
    auto** lobs = reinterpret_cast<OCILobLocator**>(s->feat_lobs);
    DB_SDA_DEF* sda = &s->feat_sda;
    const uint32_t first_bytes = static_cast<uint32_t>(s->spec.shape_point_bytes);
    uint32_t amount = 0;
    int rc = db_sda_LOB_read(sda, lobs[row], s->points_base, first_bytes, 1, &amount, ZE_BLOB_TYPE);
    if (rc != 0 && rc != 99) {
        ZES_print_zelerr(featureCopyStreamLog(s), 0, "S_copy_LOB_feature::OCILobRead error (%d)\n",
                         static_cast<int>(sda->status));
        db_stream_err(s, db_sda_oci_error(sda));
        return ZE_DBMS_ERROR;
    }
    const unsigned char* wkb = reinterpret_cast<const unsigned char*>(s->points_base);
    int64_t length = amount;
    if (rc == 99) {
        // The rest behind it, into the stream's work buffer (sized once
        // from the value's length, grown by parts of 8192 bytes should the
        // value be longer; it keeps its size for the later values).
        uint32_t whole = 0;
        if (db_oci_LOB_get_length(s->conn, lobs[row], &whole) != 0)
            whole = 0;
        int64_t have = amount;
        int rc2 = growLobWork(s, std::max<int64_t>(whole, have + DB_FEATURE_WKB_PIECE_BYTES));
        if (rc2 != 0)
            return rc2;
        std::memcpy(s->feat_lob_work, s->points_base, static_cast<size_t>(have));
        for (;;) {
            if (have == s->feat_lob_work_bytes &&
                (rc2 = growLobWork(s, have + DB_FEATURE_WKB_PIECE_BYTES)) != 0)
                return rc2;
            uint32_t part = 0;
            const uint32_t space = static_cast<uint32_t>(s->feat_lob_work_bytes - have);
            rc = db_sda_LOB_read(sda, lobs[row], s->feat_lob_work + have, space,
                                 static_cast<uint32_t>(have + 1), &part, ZE_BLOB_TYPE);
            if (rc != 0 && rc != 99 && rc != 1403) {
                ZES_print_zelerr(featureCopyStreamLog(s), 0,
                                 "S_copy_LOB_feature::OCILobRead error (%d)\n",
                                 static_cast<int>(sda->status));
                db_stream_err(s, db_sda_oci_error(sda));
                return ZE_DBMS_ERROR;
            }
            have += part;
            if (rc != 99 || part == 0)
                break;
        }
        wkb = reinterpret_cast<const unsigned char*>(s->feat_lob_work);
        length = have;
    }
    // Converted straight into the shape (its buffer grows, never shrinks).
    rc = db_comp_feature_from_wkb(wkb, static_cast<int32_t>(length), s->layer, s->shape);
    if (rc != 0) {
        if (ZES_verbose_requested())
            ZES_print_zelerr(nullptr, 0,
                             "S_copy_LOB_feature: Error converting OGC WKB to compressed "
                             "feature, rc = %d.\n\n",
                             rc);
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
    }
    db_copy_feature_columns(s, row);
    return 0;
}

// The next row of the feature batch: -4 when none is left.
int S_get_feature_row_position(_DB_StreamRecord* s, int* row) {
    const int32_t p = s->feat_batch_rows - s->feat_rows_left;
    if (p >= s->feat_batch_rows || p < 0)
        return kFeatureCopyStreamFinished;
    if (s->query_plan == 5 || s->query_plan == 2 || !s->feat_search_map)
        *row = p;
    else
        *row = s->feat_search_map[p];
    return 0;
}

} // namespace

void db_copy_feature_columns(_DB_StreamRecord* s, int row) {
    _ZE_ShapeRecord* shape = s->shape;
    shape->fid = static_cast<ULONG>(s->feat_ids[row]);
    shape->numofpts = s->feat_numofpts[row];
    shape->entity = s->feat_entities[row];
    shape->area = 0;
    shape->length = 0;
    if (shape->anno && s->feat_anno_texts && s->feat_anno_columns) {
        WCHAR* text = shape->anno->text;
        if (s->feat_anno_ind[row] == -1) {
            text[0] = 0;
        } else {
            size_t units = s->feat_anno_len[row] / 2;
            if (units > ZE_ANNO_TEXT_LEN - 1)
                units = ZE_ANNO_TEXT_LEN - 1;
            std::memcpy(text,
                        s->feat_anno_texts + static_cast<int64_t>(row) * DB_FEATURE_ANNO_UNITS,
                        units * sizeof(WCHAR));
            text[units] = 0;
        }
    }
}

int S_get_feature_from_spix_buffer(_DB_StreamRecord* s, _ZE_ShapeRecord* shape, int row) {
    if (!s || !shape || !s->spix_buffer || row < 0 || row >= s->spec.max_array_size)
        return ZE_INVALID_POINTER;
    const LONG flags = layerEflags(s);
    if (!shape->comp || !shape->pts || shape->pts_capacity < 1) {
        int rc = ZES_comp_feature_alloc(shape, 1, flags, 1);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_SVMEM : rc;
    }
    const char* at = s->spix_buffer + static_cast<int64_t>(row) * DB_SPIX_ROW_BYTES;
    int32_t fid = 0;
    std::memcpy(&fid, at + DB_SPIX_ROW_FID, 4);
    int64_t x = 0, y = 0;
    if (!db_varnumber_to_int64(reinterpret_cast<const uint8_t*>(at + DB_SPIX_ROW_EMAXX), &x) ||
        !db_varnumber_to_int64(reinterpret_cast<const uint8_t*>(at + DB_SPIX_ROW_EMAXY), &y))
        return kBadCoordinate;
    shape->fid = static_cast<ULONG>(fid);
    shape->entity = ZE_POINT_SHAPE;
    shape->numofpts = 1;
    shape->pts[0] = x;
    shape->pts[1] = y;
    return ZES_feature_compress(shape, flags);
}

int db_copy_feature_at(_DB_StreamRecord* stream, int row, int from_cache) {
    if (!stream || !stream->shape || !stream->layer)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    const int32_t kind = storageKind(s);
    if (row < 0 || row >= s->spec.max_array_size)
        return ZE_INVALID_PARAM_VALUE;
    if ((s->query_plan == 6 || s->query_plan == 7) &&
        (kind & (DB_LAYER_STORAGE_BINARY | DB_LAYER_STORAGE_WKB | DB_LAYER_STORAGE_BLOB)))
        return S_get_feature_from_spix_buffer(s, s->shape, row);
    if (!s->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    if (kind & (DB_LAYER_STORAGE_BINARY | DB_LAYER_STORAGE_BLOB))
        return S_copy_ZELBINARY_feature(s, row, from_cache);
    if (kind & DB_LAYER_STORAGE_WKB)
        return S_copy_LOB_feature(s, row);
    // ST_GEOMETRY and SDO_GEOMETRY layers are not served by this layer.
    return kFeatureCopyInvalidStorage;
}

int db_copy_feature_row(_DB_StreamRecord* stream, int row) {
    if (!stream || !stream->shape || !stream->layer)
        return ZE_INVALID_POINTER;
    const int from_cache = row >= 0 ? 1 : 0;
    if (row < 0) {
        if (storageKind(stream) == 0)
            return kFeatureCopyInvalidStorage;
        const int rc = S_get_feature_row_position(stream, &row);
        if (rc != 0)
            return rc;
    }
    const int rc = db_copy_feature_at(stream, row, from_cache);
    if (rc == 0)
        --stream->feat_rows_left;
    return rc;
}
