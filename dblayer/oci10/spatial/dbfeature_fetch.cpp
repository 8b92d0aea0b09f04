// The feature array of a layer query (dbfeature_fetch.h): its layout in the
// pool's feature buffer, the statement on F<n> by id list, the array fetch
// and its counters, and the query stream's road from an attribute row's
// shape column to its feature.

#include "dbfeature_fetch.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbarray.h"
#include "dbarray_fetch.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dblayer_io.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbsdo_feat.h"
#include "dbsdo_query.h"
#include "dbsrch_io.h"
#include "dbstate_select.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelshape.h"
#include "zelwstr.h"

namespace {

using namespace oradrv;

constexpr int kBufferTooSmall = -57;
constexpr int kInvalidStorage = -196;
constexpr int kSqlSyntax = -42;
constexpr int32_t kLargestSlot = 65535; // a slot's returned length is 16 bits
constexpr int kQueryPlanAttributesFirst = 5;
constexpr int kQueryPlanJoined = 2;

ZE_ERRLOG* featureFetchStreamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

int32_t arraySize(const _DB_StreamRecord* s) {
    return s->spec.max_array_size;
}

int32_t storageOf(const _DB_StreamRecord* s) {
    return s->layer ? db_layer_storage_of_flags(s->layer->eflags) : DB_LAYER_STORAGE_INVALID;
}

bool hasAnnotationText(const _DB_StreamRecord* s) {
    return s->layer && (s->layer->eflags & DB_LAYER_ANNOTATION) && s->query_plan != 2;
}

void releaseText(_DB_StreamRecord* s) {
    std::free(s->feat_sql_text);
    s->feat_sql_text = nullptr;
}

void clearCounters(_DB_StreamRecord* s) {
    s->feat_batch_rows = s->feat_rows_fetched = s->feat_rows_left = 0;
    s->feat_last_status = 0;
    s->feat_match_row = -1;
}

// The stream's close releases the feature side.
void closeFeatures(_DB_StreamRecord* s, int, int release) {
    db_free_feature_array(s, release);
}

// The statement's failure: recorded on the stream, the descriptor freed.
int featureFetchStatementFailed(_DB_StreamRecord* s, const char* format, int rc) {
    DB_OCI_ERROR e = db_sda_oci_error(&s->feat_sda);
    if (rc < 0 && e.code == 0) {
        // An execute that mapped and recorded its failure on the connection.
        db_copy_dberrno_to_stream(s->conn, s);
        db_sda_free(&s->feat_sda);
        s->feat_defines_needed = 1;
        return rc;
    }
    db_stream_err(s, e);
    db_sda_free(&s->feat_sda);
    s->feat_defines_needed = 1;
    if (e.code == 920) {
        s->xerr.zel_error = kSqlSyntax;
        return kSqlSyntax;
    }
    ZES_print_zelerr(featureFetchStreamLog(s), 0, format, static_cast<int>(e.code ? e.code : rc));
    return ZE_DBMS_ERROR;
}

// The select of the feature statement; a stream whose state selection is of
// type 1 reads only the features its business table names (joined as B_).
std::u16string featureSql(_DB_StreamRecord* s, const WCHAR* table, bool anno) {
    const auto* state = static_cast<const _DB_StateSelect*>(s->state_select);
    const bool join = state != nullptr && state->select_type == DB_SELECT_NOT_VERSIONED;
    const std::u16string business =
        join ? std::u16string(u", ") + s->layer->owner + u"." + s->layer->table + u" B_"
             : std::u16string();
    const std::u16string joined =
        join ? std::u16string(u"F_.fid = B_.") + s->layer->spatial_column : std::u16string();
    const int32_t a = arraySize(s);
    std::u16string sql;
    sql.reserve(size_t(7 * a + 671));
    WCHAR hint[810];
    if (s->feat_full_scan)
        ZES_wsprintf(hint, "/*+ FULL (%U) */", u"F_");
    else
        ZES_wsprintf(hint, "/*+ INDEX(%U F%d_UK1) */", u"F_", static_cast<int>(s->layer->layer_id));
    WCHAR head[1400];
    const WCHAR* columns = u"F_.fid,F_.numofpts,F_.entity,F_.points,F_.rowid";
    if (anno)
        ZES_wsprintf(head, "SELECT %U %U, %U F_.anno_text FROM %U F_", hint, columns, u"", table);
    else
        ZES_wsprintf(head, "SELECT %U %U FROM %U F_", hint, columns, table);
    sql += head;
    sql += business;
    if (s->feat_full_scan && join)
        sql += u" WHERE " + joined;
    if (!s->feat_full_scan) {
        sql += u" WHERE F_.FID IN (";
        char name[24];
        for (int32_t k = 1; k <= a; ++k) {
            std::snprintf(name, sizeof name, "%s:fid%d", k > 1 ? "," : "", static_cast<int>(k));
            for (const char* p = name; *p; ++p)
                sql += static_cast<char16_t>(*p);
        }
        sql += u")";
        if (join)
            sql += u" AND " + joined;
        sql += u" ORDER BY F_.FID";
    }
    return sql;
}

// The defines of the feature columns at positions 1 to 5 (6 with the
// annotation text): 0 or the define's code.
int defineColumns(_DB_StreamRecord* s, DB_SDA_DEF* sda, bool anno, int base = 0) {
    int rc = db_sda_define_by_pos(sda, base + 1, s->feat_ids, 4, ext::INT, s->feat_ind, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, base + 2, s->feat_numofpts, 4, ext::INT, s->feat_ind,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, base + 3, s->feat_entities, 2, ext::INT, s->feat_ind,
                                  nullptr, nullptr);
    if (rc != 0)
        return rc;
    const int32_t kind = storageOf(s);
    if (kind == DB_LAYER_STORAGE_BINARY || kind == DB_LAYER_STORAGE_BLOB)
        rc = db_sda_define_by_pos(sda, base + 4, s->points_base, s->points_slot_bytes, ext::LBI,
                                  s->points_ind, s->points_len, s->points_rcode);
    else if (kind == DB_LAYER_STORAGE_WKB)
        rc = db_sda_define_by_pos(sda, base + 4, s->feat_lobs, int32_t(sizeof(OCILobLocator*)),
                                  ext::BLOB, s->points_ind, s->points_len, s->points_rcode);
    else
        return kInvalidStorage;
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, base + 5, s->feat_rowids, DB_FEATURE_ROWID_UNITS * 2,
                                  ext::STR, s->feat_ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_set_define_unicode_attrs(s->conn, sda, base + 5);
    if (rc == 0 && anno) {
        rc = db_sda_define_by_pos(sda, base + 6, s->feat_anno_texts, DB_FEATURE_ANNO_UNITS * 2,
                                  ext::STR, s->feat_anno_ind, s->feat_anno_len, nullptr);
        if (rc == 0)
            rc = db_sda_set_define_unicode_attrs(s->conn, sda, base + 6);
    }
    return rc;
}

} // namespace

// ---- The feature array --------------------------------------------------------------

int db_get_feature_array_params(_DB_StreamRecord* stream) {
    if (!stream)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    const int32_t a = arraySize(s);
    if (a <= 0 || int64_t(s->spec.shape_point_bytes) < int64_t(16) * a)
        return kBufferTooSmall;
    const int32_t slot = s->spec.shape_point_bytes / a;
    s->points_slot_bytes = slot > kLargestSlot ? kLargestSlot : slot;
    s->feature_array_bytes = s->spec.shape_point_bytes;
    s->feature_record_bytes = DB_FEATURE_FIXED_ROW_BYTES;
    return 0;
}

int db_init_feature_array(_DB_StreamRecord* stream, int keep_buffer) {
    if (!stream || !stream->conn)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    int rc = db_get_feature_array_params(s);
    if (rc != 0)
        return rc;
    const int32_t a = arraySize(s);
    // 1. The pool's feature buffer, sized for this stream.
    if (!keep_buffer || !s->feature_node) {
        rc = db_cache_set_buffer_ptrs(s, DB_BUF_FEATURE);
        if (rc == 0)
            rc = db_buffer_set_array_ptrs(s, DB_BUF_FEATURE);
        if (rc != 0)
            return rc;
    }
    DB_FeatureBufferNode* n = s->feature_node;
    if (!n || n->capacity < a || n->array_bytes < s->feature_array_bytes ||
        n->record_bytes < DB_FEATURE_FIXED_ROW_BYTES || !n->array || !n->records)
        return ZE_OUT_OF_SVMEM;
    char* fill = static_cast<char*>(n->records);
    s->feat_ids = reinterpret_cast<int32_t*>(fill);
    fill += 4 * a;
    s->feat_numofpts = reinterpret_cast<int32_t*>(fill);
    fill += 4 * a;
    s->feat_rowids = reinterpret_cast<WCHAR*>(fill);
    fill += DB_FEATURE_ROWID_UNITS * 2 * a;
    s->feat_entities = reinterpret_cast<int16_t*>(fill);
    fill += 2 * a;
    s->feat_anno_texts = hasAnnotationText(s) ? reinterpret_cast<WCHAR*>(fill) : nullptr;
    s->feat_ind = n->row16[0];
    s->feat_anno_ind = n->row16[1];
    s->points_ind = n->row16[2];
    s->points_len = reinterpret_cast<uint16_t*>(n->row16[3]);
    s->points_rcode = reinterpret_cast<uint16_t*>(n->row16[4]);
    s->feat_anno_len = reinterpret_cast<uint16_t*>(n->row16[5]);
    s->fid_list = n->row32[0];
    s->points_base = s->points_current = static_cast<char*>(n->array);
    // 2. A well-known-binary layer's LOB descriptors, once per stream.
    if (storageOf(s) == DB_LAYER_STORAGE_WKB && !s->feat_lobs) {
        OCILobLocator** lobs = nullptr;
        rc = db_oci_LOB_alloc_descriptors(s->conn, &lobs, a);
        if (rc != 0)
            return rc < 0 ? rc : ZE_OUT_OF_SVMEM;
        s->feat_lobs = reinterpret_cast<void**>(lobs);
    }
    // 3. Counters; the statement is prepared afresh for this execution.
    db_sda_free(&s->feat_sda);
    db_sda_init(s->conn, &s->feat_sda);
    releaseText(s);
    clearCounters(s);
    s->feat_bind_count = 0;
    s->feat_search_start = s->feat_search_count = 0;
    s->feat_reexecute = 0;
    s->feat_defines_needed = 1;
    s->truncated_count = s->truncated_kept = 0;
    s->feat_fixed_ready = 1;
    return db_stream_add_close_hook(s, &closeFeatures);
}

int db_prepare_feature_query_by_storage_type(_DB_StreamRecord* stream) {
    if (!stream || !stream->layer)
        return ZE_INVALID_POINTER;
    const ULONG flags = stream->layer->eflags;
    if (flags & (DB_LAYER_STORAGE_BINARY | DB_LAYER_STORAGE_WKB | DB_LAYER_STORAGE_BLOB))
        return db_prepare_feature_query(stream, -1);
    if (flags & DB_LAYER_STORAGE_SDO)
        return db_sqltype_prepare_feature_query(stream);
    if (flags & DB_LAYER_STORAGE_TOPO)
        return kInvalidStorage; // the topology kind is not served here
    return 0;
}

int db_exec_feat_array_query(_DB_StreamRecord* stream) {
    if (!stream || !stream->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    int count = 0;
    bool prepare;
    if (s->feat_search) {
        // 1. A spatial search has placed its ids in the list.
        prepare = s->feat_defines_needed != 0;
        for (int32_t k = s->feat_search_count; k < s->feat_bind_count && k < arraySize(s); ++k)
            s->fid_list[k] = 0;
        s->truncated_count = s->truncated_kept = 0;
        count = s->feat_search_count;
        clearCounters(s);
    } else {
        // 2. The ids of the attribute batch; a prepared statement keeps its
        // binds and reads the new ids through them.
        db_build_feature_FidList(s, &count);
        prepare = !s->feat_sda.stmthp || s->feat_defines_needed;
    }
    return prepare ? db_prepare_feature_query(s, count) : 0;
}

void db_build_feature_FidList(_DB_StreamRecord* stream, int* count) {
    _DB_StreamRecord* s = stream;
    const int32_t a = arraySize(s);
    int n = 0;
    int32_t previous = 0;
    if (s->fid_sort_list && s->fid_list) {
        const int32_t end = s->batch_rows < s->array_rows ? s->batch_rows : s->array_rows;
        for (int32_t p = s->batch_rows - s->rows_left - 1; p >= 0 && p < end && n < a; ++p) {
            const int32_t id = s->fid_sort_list[p].fid;
            if (id != previous && id != 0)
                s->fid_list[n++] = id;
            previous = id;
        }
    }
    for (int32_t k = n; k < a && s->fid_list; ++k)
        s->fid_list[k] = 0;
    if (count)
        *count = n;
    clearCounters(s);
}

int db_prepare_feature_query(_DB_StreamRecord* stream, int count) {
    if (!stream || !stream->layer || !stream->conn || !stream->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    const int32_t kind = storageOf(s);
    if (!db_layer_storage_is_engine(kind))
        return kInvalidStorage;
    // 1. The id list binds every slot.
    s->feat_bind_count = arraySize(s);
    s->feat_last_status = 0;
    // 2. Plan 2: the features come with the attribute rows, their columns
    // after the described ones (the feature ids, counts, entities, points
    // and row ids of a batch's rows at the rows' own positions).
    if (s->query_plan == kQueryPlanJoined) {
        DB_SDA_DEF* attr = db_stream_attr_sda(s);
        // (An automatic log's column the statement carries, or the row ids
        // of the long binary columns' blob statements, come between.)
        const int base = s->described_columns + (s->autolog ? 1 : 0) + s->blob_hidden;
        if (attr->ndfn_cols < base + 5) {
            attr->ndfn_cols = base + 5;
            const int a = db_sda_alloc_define_handles(attr);
            if (a != 0)
                return a < 0 ? a : ZE_OUT_OF_SVMEM;
        }
        const int drc = defineColumns(s, attr, false, base);
        if (drc == kInvalidStorage)
            return drc;
        if (drc != 0) {
            DB_OCI_ERROR e = db_sda_oci_error(attr);
            ZES_print_zelerr(featureFetchStreamLog(s), 0,
                             "db_prepare_feature_query OCI Define Error (%d).\n",
                             static_cast<int>(e.code ? e.code : drc));
            db_stream_err(s, e);
            return ZE_DBMS_ERROR;
        }
        s->feat_defines_needed = 0;
        return 0;
    }
    // 3. A fresh descriptor (the features come from F<n>; a join to the
    // feature table in the attribute statement is not built by this layer).
    DB_SDA_DEF* sda = &s->feat_sda;
    db_sda_free(sda);
    db_sda_init(s->conn, sda);
    s->feat_defines_needed = 1;
    clearCounters(s);
    const bool anno = s->feat_anno_texts != nullptr;
    s->feat_anno_columns = anno ? 1 : 0;
    // 4. The statement.
    WCHAR table[260];
    int rc = db_make_feature_table_name(s->conn, s->layer->layer_id, table, 260);
    if (rc != 0)
        return rc;
    std::u16string sql;
    try {
        sql = featureSql(s, table, anno);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    releaseText(s);
    s->feat_sql_text = static_cast<WCHAR*>(std::malloc((sql.size() + 1) * sizeof(WCHAR)));
    if (!s->feat_sql_text)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(s->feat_sql_text, sql.c_str(), (sql.size() + 1) * sizeof(WCHAR));
    sda->ndfn_cols = anno ? 6 : 5;
    sda->nbnd_cols = s->feat_full_scan ? 0 : s->feat_bind_count;
    rc = db_stream_prepare_stmt(s, sda, s->feat_sql_text);
    if (rc != 0) {
        releaseText(s);
        db_stream_err(s, db_sda_oci_error(sda));
        db_sda_free(sda);
        return rc > 0 ? db_oci_error_to_zel(rc) : rc;
    }
    // 5. Defines and the id list's binds.
    rc = defineColumns(s, sda, anno);
    if (rc == kInvalidStorage) {
        db_sda_free(sda);
        return rc;
    }
    if (rc != 0) {
        // 6. A define error.
        DB_OCI_ERROR e = db_sda_oci_error(sda);
        ZES_print_zelerr(featureFetchStreamLog(s), 0,
                         "db_prepare_feature_query OCI Define Error (%d).\n",
                         static_cast<int>(e.code ? e.code : rc));
        db_stream_err(s, e);
        releaseText(s);
        db_sda_free(sda);
        return ZE_DBMS_ERROR;
    }
    if (!s->feat_full_scan) {
        rc = db_bind_FidList_array(s, count);
        if (rc != 0)
            return rc;
    }
    s->feat_defines_needed = 0;
    return 0;
}

int db_bind_FidList_array(_DB_StreamRecord* stream, int) {
    if (!stream || !stream->fid_list)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    DB_SDA_DEF* sda = &s->feat_sda;
    sda->nbnd_cols = s->feat_bind_count;
    int rc = db_sda_alloc_bind_handles(sda);
    char name[24];
    for (int32_t k = 1; rc == 0 && k <= s->feat_bind_count; ++k) {
        std::snprintf(name, sizeof name, ":fid%d", static_cast<int>(k));
        rc = db_sda_bind_by_name(sda, name, &s->fid_list[k - 1], 4, ext::INT, nullptr, nullptr);
    }
    if (rc != 0) {
        DB_OCI_ERROR e = db_sda_oci_error(sda);
        ZES_print_zelerr(featureFetchStreamLog(s), 0,
                         "db_bind_FidList_array OCI obndrv Error (%d).\n",
                         static_cast<int>(e.code ? e.code : rc));
        db_sda_free(sda);
        db_stream_err(s, e);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

int db_array_fetch_features(_DB_StreamRecord* stream) {
    if (!stream || !stream->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    DB_SDA_DEF* sda = &s->feat_sda;
    if (!sda->stmthp)
        return 1403;
    // 1. One array of rows per fetch: the ids are distinct, so a list never
    // gives more rows than its slots.
    const uint32_t rows = uint32_t(s->feat_bind_count > 0 ? s->feat_bind_count : arraySize(s));
    // 2. Execute with a new list, else go on fetching. An empty list asks
    // nothing of the database.
    int rc;
    if (s->feat_rows_left == 0 && s->feat_rows_fetched == 0) {
        if (!s->feat_full_scan && s->fid_list[0] == 0) {
            releaseText(s);
            s->feat_reexecute = 0;
            s->feat_last_status = 1403;
            return 1403;
        }
        rc = db_sda_execute_and_fetch(sda, rows);
        releaseText(s);
        s->feat_reexecute = 0;
    } else {
        rc = db_sda_fetch(sda, rows);
    }
    const int32_t cumulative = db_sda_get_rpc(sda);
    s->feat_match_row = -1;
    // 3. A full batch.
    if (rc == 0) {
        s->feat_batch_rows = s->feat_rows_left = cumulative - s->feat_rows_fetched;
        s->feat_rows_fetched = cumulative;
        s->feat_last_status = 0;
        return 0;
    }
    // 4. The end, or a failure.
    if (rc != 1403)
        return featureFetchStatementFailed(s, "db_array_fetch_features OCI Fetch Error (%d)\n", rc);
    if (cumulative == 0) {
        s->feat_last_status = 1403;
        s->feat_batch_rows = s->feat_rows_left = 0;
        return 1403;
    }
    s->feat_batch_rows = s->feat_rows_left = cumulative - s->feat_rows_fetched;
    s->feat_rows_fetched = 0;
    s->feat_last_status = 1403;
    return s->feat_batch_rows > 0 ? 0 : 1403;
}

void db_free_feature_array(_DB_StreamRecord* stream, int release) {
    if (!stream)
        return;
    _DB_StreamRecord* s = stream;
    s->points_current = s->points_base;
    // The feature statement belongs to one execution.
    db_sda_free(&s->feat_sda);
    releaseText(s);
    if (release) {
        if (s->feat_lobs) {
            db_oci_LOB_free_descriptors(reinterpret_cast<OCILobLocator**>(s->feat_lobs),
                                        arraySize(s)); // and the array
            s->feat_lobs = nullptr;
        }
        ZES_free(s->feat_lob_work);
        s->feat_lob_work = nullptr;
        s->feat_lob_work_bytes = 0;
    }
    // Truncated features and the points-only buffer.
    if (s->truncated_buffers)
        for (int32_t k = 0; k < arraySize(s); ++k)
            ZES_free(s->truncated_buffers[k]);
    ZES_free(s->truncated_buffers);
    ZES_free(s->truncated_fids);
    ZES_free(s->truncated_sizes);
    s->truncated_buffers = nullptr;
    s->truncated_fids = nullptr;
    s->truncated_sizes = nullptr;
    s->truncated_count = s->truncated_kept = 0;
    ZES_free(s->ptsonly_buffer);
    s->ptsonly_buffer = nullptr;
    s->ptsonly_buffer_bytes = -1;
    db_sda_free(&s->ptsonly_sda);
    s->ptsonly_sda_prepared = 0;
    // The counters, and the pool's buffer back to its pool.
    s->feat_defines_needed = 1;
    clearCounters(s);
    s->feat_bind_count = 0;
    s->feat_reexecute = 0;
    s->feat_search = s->feat_search_start = s->feat_search_count = 0;
    s->feat_search_map = nullptr;
    if (s->feat_fixed_ready) {
        s->feat_fixed_ready = 0;
        if (s->feature_node) {
            s->feature_node->in_use = 0;
            s->feature_node = nullptr;
            s->feature_array = nullptr;
            s->feature_records = nullptr;
        }
    }
    s->feat_ids = s->feat_numofpts = s->fid_list = nullptr;
    s->feat_entities = s->feat_ind = s->feat_anno_ind = s->points_ind = nullptr;
    s->feat_rowids = s->feat_anno_texts = nullptr;
    s->points_len = s->points_rcode = s->feat_anno_len = nullptr;
    s->points_base = s->points_current = nullptr;
    s->shape = nullptr;
}

// ---- The query stream's road ------------------------------------------------------------

int db_feature_query_init(_DB_StreamRecord* stream) {
    if (!stream)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    int32_t column = -1;
    for (int32_t i = 0; s->layer && s->column_defs && i < s->described_columns; ++i)
        if (s->column_defs[i].zel_type == ZE_SHAPE_TYPE) {
            column = i;
            break;
        }
    // SDO_GEOMETRY layers: the shape column is the geometry (dbsdo_query).
    db_sdo_query_reset(s);
    if (db_sdo_query_serves(s))
        return db_sdo_query_init(s, column);
    // ST_GEOMETRY layers: the shape column is the object (dbstgeom_query).
    db_stgeom_query_reset(s);
    if (db_stgeom_query_serves(s))
        return db_stgeom_query_init(s, column);
    if (column < 0) {
        // No shapes: nothing of an earlier query's feature side stays.
        if (s->feat_fixed_ready)
            db_free_feature_array(s, 0);
        s->shape_position = -1;
        return 1;
    }
    if (!db_layer_storage_is_engine(storageOf(s)))
        return kInvalidStorage;
    // The shape column holds the feature id; the array fetch sorts each
    // batch by it, and the features of a batch come from F<n> in one go.
    s->column_types[column] = ext::INT;
    s->column_sizes[column] = 4;
    s->selects_spatial_column = 1;
    s->shape_position = column;
    if (s->spatial_constraints == 0 && s->query_plan != kQueryPlanJoined)
        s->query_plan = kQueryPlanAttributesFirst;
    s->feat_full_scan = 0;
    s->feat_search = 0;
    return db_init_feature_array(s, 0);
}

int db_fetch_feature_row(_DB_StreamRecord* stream, int32_t fid, _ZE_ShapeRecord* shape) {
    if (!stream || !stream->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    // A row of a spatial search: its feature is the one the search read.
    if (s->search) {
        const int rc = db_search_row_shape(s, fid, shape);
        if (rc <= 0)
            return rc;
    }
    s->shape = shape;
    // A new attribute batch: its features in one statement.
    if (s->feat_reexecute) {
        int rc = db_exec_feat_array_query(s);
        if (rc == 0)
            rc = db_array_fetch_features(s);
        s->feat_reexecute = 0;
        if (rc != 0 && rc != 1403)
            return rc;
    }
    if (fid == 0 || !shape)
        return 1;
    // The same feature as the row before (rows that share it).
    if (s->feat_match_row >= 0 && s->feat_ids[s->feat_match_row] == fid) {
        if (s->points_rcode[s->feat_match_row] == 1405)
            return 1;
        return db_copy_feature_at(s, s->feat_match_row, 0);
    }
    // Rows come in id order, and so do the features: walk forward to the id.
    for (;;) {
        while (s->feat_rows_left > 0) {
            const int32_t r = s->feat_batch_rows - s->feat_rows_left;
            const int32_t id = s->feat_ids[r];
            if (id > fid)
                return 1; // no feature of this id
            if (id < fid) {
                --s->feat_rows_left;
                continue;
            }
            s->feat_match_row = r;
            if (s->points_rcode[r] == 1405) {
                --s->feat_rows_left;
                return 1;
            }
            return db_copy_feature_row(s, -1);
        }
        if (s->feat_last_status == 1403)
            return 1;
        const int rc = db_array_fetch_features(s);
        if (rc == 1403)
            return 1;
        if (rc != 0)
            return rc;
    }
}

int db_fetch_joined_feature(_DB_StreamRecord* stream, int32_t row, _ZE_ShapeRecord* shape) {
    if (!stream || !stream->feat_fixed_ready)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    if (row < 0 || row >= arraySize(s))
        return ZE_INVALID_PARAM_VALUE;
    // A row without a feature: the outer join gave no feature row.
    if (!shape || s->feat_ind[row] == -1 || s->points_rcode[row] == 1405 ||
        s->points_ind[row] == -1)
        return 1;
    s->shape = shape;
    return db_copy_feature_at(s, row, 0);
}

int db_fetch_features_only(_DB_StreamRecord* stream, _ZE_ShapeRecord* shape, int32_t* fid) {
    if (!stream || !stream->layer || !stream->feat_fixed_ready || !shape)
        return ZE_INVALID_POINTER;
    _DB_StreamRecord* s = stream;
    int32_t storage = 0;
    int rc = db_layer_get_storage_type(s->conn, s, s->layer->layer_id, &storage);
    if (rc != 0)
        return rc;
    s->shape = shape;
    for (;;) {
        if (s->feat_rows_left > 0) {
            const int32_t r = s->feat_batch_rows - s->feat_rows_left;
            // A feature without points is no shape: the next one.
            if (s->points_rcode[r] == 1405 || s->points_ind[r] == -1) {
                --s->feat_rows_left;
                continue;
            }
            rc = db_copy_feature_row(s, -1);
            if (rc == 0 && fid)
                *fid = s->feat_ids[r];
            return rc;
        }
        if (s->feat_last_status == 1403)
            return -4;
        rc = db_array_fetch_features(s);
        if (rc == 1403)
            return -4;
        if (rc != 0)
            return rc;
    }
}
