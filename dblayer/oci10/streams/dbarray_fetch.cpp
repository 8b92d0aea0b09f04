// The attribute array fetch of a query stream: array layout, defines, the
// batch fetch with piecewise long binary values, and the batch counters.

#include "dbarray_fetch.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dbarray.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbgeor_io.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbraster_io.h"
#include "dbsdo_query.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zellayer.h"

namespace {

using namespace oradrv;

// Layer storage masks read here.
constexpr int32_t kSpatialTypeKinds = 0x0C800000; // ST_GEOMETRY and the SDO kinds

ZE_ERRLOG* streamLog(_DB_StreamRecord* s) {
    return s->conn ? s->conn->error_log : nullptr;
}

bool isLong(int32_t type) {
    return type == ext::LNG || type == ext::LBI;
}
bool isLob(int32_t type) {
    return type == ext::CLOB || type == ext::BLOB;
}
bool isText(int32_t type) {
    return type == ext::STR || type == ext::CHR || type == ext::VCS;
}
int32_t align8(int32_t n) {
    return (n + 7) & ~7;
}

DB_SDA_DEF* attrSda(_DB_StreamRecord* s) {
    return db_stream_attr_sda(s);
}

// A failed statement is dropped unless the connection's cache holds it.
void dropFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda) {
    if (sda == &s->sda)
        db_sda_free(sda);
}

// The array's positions: the described columns and the hidden ones the
// query set-up appended to the column list.
int32_t positionCount(const _DB_StreamRecord* s) {
    return s->array_columns > s->described_columns ? s->array_columns : s->described_columns;
}

// Frees a block of the stream and forgets it.
template <typename T> void release(T*& block) {
    ZES_free(block);
    block = nullptr;
}

// Gives an array block of the stream back to its kept blocks and forgets it.
template <typename T> void giveBack(_DB_StreamRecord* s, T*& block) {
    db_spare_give(s, block);
    block = nullptr;
}

void freeArrays(_DB_StreamRecord* s) {
    const int32_t n = s->array_positions;
    db_cache_restore_attr_arrays(s);
    for (int32_t i = 0; i < n; ++i) {
        if (s->column_inds)
            db_spare_give(s, s->column_inds[i]);
        if (s->column_lens)
            db_spare_give(s, s->column_lens[i]);
        if (s->column_rcodes)
            db_spare_give(s, s->column_rcodes[i]);
        if (s->long_buffers)
            ZES_free(s->long_buffers[i]);
        if (s->lob_arrays && s->lob_arrays[i].locators) {
            db_LOB_free_bind_arrays(&s->lob_arrays[i], s->lob_arrays[i].rows);
        }
        if (s->lob_arrays && s->lob_arrays[i].sda.stmthp)
            db_sda_free(&s->lob_arrays[i].sda);
        if (s->lob_arrays && s->lob_arrays[i].sda2.stmthp)
            db_sda_free(&s->lob_arrays[i].sda2);
    }
    if (s->column_inds)
        std::memset(s->column_inds, 0, sizeof(void*) * size_t(n));
    if (s->column_lens)
        std::memset(s->column_lens, 0, sizeof(void*) * size_t(n));
    if (s->long_buffers)
        std::memset(s->long_buffers, 0, sizeof(void*) * size_t(n));
    giveBack(s, s->column_rcodes);
    giveBack(s, s->lob_arrays);
    giveBack(s, s->value_bytes);
    giveBack(s, s->long_lengths);
    giveBack(s, s->long_sizes);
    giveBack(s, s->long_buffers);
    giveBack(s, s->date_work);
    giveBack(s, s->varnum_work);
    giveBack(s, s->fid_sort_list);
    s->array_positions = 0;
    s->array_rows = 0;
    s->long_count = 0;
    s->date_count = 0;
    s->varnum_count = 0;
}

// A zeroed array of n elements of T (n at least 1) from the stream's kept
// blocks, or null.
template <typename T> T* zeroed(_DB_StreamRecord* s, int32_t n) {
    return static_cast<T*>(db_spare_take(s, size_t(n > 0 ? n : 1) * sizeof(T)));
}

// The per-position tables the layout needs beside the describe's lists,
// all or none (the stream's close frees the pointer tables as a set).
bool ensureTables(_DB_StreamRecord* s, int32_t n) {
    void** data = s->column_data ? nullptr : zeroed<void*>(s, n);
    int16_t** inds = s->column_inds ? nullptr : zeroed<int16_t*>(s, n);
    uint16_t** lens = s->column_lens ? nullptr : zeroed<uint16_t*>(s, n);
    uint16_t** rcodes = s->column_rcodes ? nullptr : zeroed<uint16_t*>(s, n);
    int32_t* bytes = s->value_bytes ? nullptr : zeroed<int32_t>(s, n);
    if ((!s->column_data && !data) || (!s->column_inds && !inds) || (!s->column_lens && !lens) ||
        (!s->column_rcodes && !rcodes) || (!s->value_bytes && !bytes)) {
        ZES_free(data);
        ZES_free(inds);
        ZES_free(lens);
        ZES_free(rcodes);
        ZES_free(bytes);
        return false;
    }
    if (data)
        s->column_data = data;
    if (inds)
        s->column_inds = inds;
    if (lens)
        s->column_lens = lens;
    if (rcodes)
        s->column_rcodes = rcodes;
    if (bytes)
        s->value_bytes = bytes;
    return true;
}

// A failed define or fetch: the Oracle error (else rc) is logged under
// `format` and recorded on the stream, and the statement dropped.
int statementFailed(_DB_StreamRecord* s, DB_SDA_DEF* sda, int rc, const char* format) {
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    ZES_print_zelerr(streamLog(s), 0, format, int(e.code ? e.code : rc));
    db_stream_err(s, e);
    dropFailed(s, sda);
    return DB_ERR_DBMS;
}

int defineError(_DB_StreamRecord* s, DB_SDA_DEF* sda, int rc) {
    return statementFailed(s, sda, rc, "db_init_attr_array OCI Define Error (%d).\n");
}

// The position of the first long binary column, or -1.
int32_t firstLongRaw(const _DB_StreamRecord* s) {
    for (int32_t i = 0; i < s->array_positions; ++i)
        if (s->column_types[i] == ext::LBI)
            return i;
    return -1;
}

// The remaining pieces of a row's long binary values read in place: Oracle
// names the column and the piece it wants; each column's buffer grows to
// hold the whole value.
int fetchBlobPieces(_DB_StreamRecord* s, DB_SDA_DEF* sda) {
    // The first long binary column's first piece has arrived already.
    int32_t column = firstLongRaw(s);
    int32_t pieceSize = DB_LONG_PIECE_BYTES;
    int rc = 99;
    while (rc == 99) {
        PieceTarget t;
        int st = sda->stmthp->pieceInfo(t);
        if (st != kSuccess) {
            *sda->errhp = sda->stmthp->error();
            return sda->status = sda->errhp->code ? sda->errhp->code : st;
        }
        int32_t c = int32_t(t.index);
        if (t.isBind || c < 0 || c >= s->array_positions || !isLong(s->column_types[c]))
            return sda->status = 1007;
        if (c == column && t.piece == Piece::Next) {
            pieceSize += DB_LONG_PIECE_BYTES;
        } else {
            column = c;
            s->long_lengths[c] = 0;
            pieceSize = DB_LONG_PIECE_BYTES;
        }
        const uint32_t have = s->long_lengths[c];
        // Room for what arrived and one more piece.
        const int64_t want = std::max<int64_t>(pieceSize, int64_t(have) + DB_LONG_PIECE_BYTES);
        if (want > 0x7fffffff)
            return DB_ERR_NO_MEMORY;
        if (s->long_sizes[c] < want) {
            void* grown = ZES_realloc(s->long_buffers[c], size_t(want));
            if (!grown)
                return DB_ERR_NO_MEMORY;
            s->long_buffers[c] = grown;
            s->long_sizes[c] = int32_t(want);
            s->column_data[c] = grown;
        }
        s->piece_length = DB_LONG_PIECE_BYTES;
        st = sda->stmthp->setPiece(t, static_cast<char*>(s->long_buffers[c]) + have,
                                   &s->piece_length, s->column_inds[c], s->column_rcodes[c]);
        if (st != kSuccess) {
            *sda->errhp = sda->stmthp->error();
            return sda->status = sda->errhp->code ? sda->errhp->code : st;
        }
        rc = db_sda_fetch(sda, 1);
        if (rc == 99 || rc == 0 || rc == 1403)
            s->long_lengths[c] = have + s->piece_length;
    }
    return rc;
}

// The first fetch of a row with long binary values read in place.
int piecewiseFirstFetch(_DB_StreamRecord* s, DB_SDA_DEF* sda) {
    int rc = db_sda_fetch(sda, 1);
    if (rc != 99)
        return rc;
    const int32_t first = firstLongRaw(s);
    if (first < 0)
        return rc;
    s->piece_length = DB_LONG_PIECE_BYTES;
    rc =
        db_sda_set_piecewise_info(sda, s->long_buffers[first], DB_LONG_PIECE_BYTES,
                                  s->column_inds[first], &s->piece_length, s->column_rcodes[first]);
    if (rc != 0)
        return rc;
    rc = db_sda_fetch(sda, 1);
    if (rc == 0 || rc == 99 || rc == 100 || rc == 1403) {
        s->column_lens[first][0] = uint16_t(s->piece_length & 0xffff);
        s->long_lengths[first] = s->piece_length;
    }
    return rc;
}

bool longsInPlace(const _DB_StreamRecord* s) {
    return s->has_long_columns && !s->longs_by_rowid;
}

} // namespace

DB_SDA_DEF* db_stream_attr_sda(_DB_StreamRecord* stream) {
    // The search of an SDO_GEOMETRY or ST_GEOMETRY layer with business
    // columns runs its own statement (the window's condition on the query's
    // text, a difference's subquery among it).
    if (DB_SDA_DEF* sdo = db_sdo_query_sda(stream))
        return sdo;
    if (DB_SDA_DEF* st = db_stgeom_query_sda(stream))
        return st;
    // A versioned read of a difference kind runs its difference cursor.
    if (stream->diff_cursor)
        return stream->diff_cursor;
    return stream->predefined_query && stream->pdq_sda ? stream->pdq_sda : &stream->sda;
}

int db_execute_and_fetch_data(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int rows) {
    if (!stream || !sda)
        return DB_ERR_DBMS;
    if (longsInPlace(stream)) {
        int rc = db_sda_execute_nrows(sda, 0);
        if (rc != 0)
            return rc;
        return piecewiseFirstFetch(stream, sda);
    }
    return db_sda_execute_and_fetch(sda, uint32_t(rows > 0 ? rows : 0));
}

int db_fetch_data(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int rows) {
    if (!stream || !sda)
        return DB_ERR_DBMS;
    if (longsInPlace(stream))
        return piecewiseFirstFetch(stream, sda);
    return db_sda_fetch(sda, uint32_t(rows > 0 ? rows : 0));
}

int db_init_attr_array(_DB_StreamRecord* stream) {
    if (!stream || !stream->conn)
        return DB_ERR_DBMS;
    _DB_StreamRecord* s = stream;
    // 1. The attribute buffer from the connection's pool.
    if (s->attr_size <= 0 && (s->conn->cache.pool_flags & DB_POOL_ATTR_NOT_SET)) {
        int rc = db_buffer_attr_initialize(s->conn, s);
        if (rc != 0)
            return rc;
    }
    int rc = db_cache_set_buffer_ptrs(s, DB_BUF_ATTRIBUTE);
    if (rc != 0)
        return rc;
    // 2. The positions.
    const int32_t n = positionCount(s);
    if (n <= 0 || !s->column_types || !s->column_sizes)
        return DB_ERR_DBMS;
    // A newly prepared statement gets arrays of its own: those of the
    // previous one may hold other types.
    if (s->array_positions != 0)
        freeArrays(s);
    if (!ensureTables(s, n))
        return DB_ERR_NO_MEMORY;

    // 8. The row width: strings hold two bytes a character; each value is
    // 8-byte aligned; named objects and LOB locators take no room here.
    int64_t rowBytes = 0;
    int32_t longs = 0, dates = 0, varnums = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t type = s->column_types[i];
        int32_t size = s->column_sizes[i];
        if (size < 0)
            size = 0;
        if (type == ext::NTY || isLob(type)) {
            s->value_bytes[i] = type == ext::NTY ? 0 : int32_t(sizeof(OCILobLocator*));
            continue;
        }
        if (isLong(type))
            ++longs;
        else if (type == ext::DAT)
            ++dates;
        else if (type == ext::VNU)
            ++varnums;
        if (isText(type)) {
            if (size > 0x3fffffff)
                return DB_ERR_NO_MEMORY;
            size *= 2;
        }
        s->value_bytes[i] = size;
        rowBytes += align8(size);
    }
    // 9. Rows per fetch from the byte budget, 1 to max_array_size; long
    // binary values read in place come one row at a time.
    const int32_t maxRows =
        std::max(1, std::min<int32_t>(s->spec.max_array_size, DB_MAX_ARRAY_SIZE));
    int32_t rows = s->rows_per_fetch;
    if (rowBytes > 0)
        rows = int32_t(std::min<int64_t>(s->attr_size / rowBytes, maxRows));
    rows = std::max(1, std::min(rows, maxRows));
    rows = db_sdo_query_rows(s, rows);    // one SDO_GEOMETRY object a row
    rows = db_stgeom_query_rows(s, rows); // one ST_GEOMETRY object a row
    if (longs > 0) {
        if (!s->longs_by_rowid) {
            rows = 1;
            s->has_long_columns = 1;
        }
    }
    // One row wider than the pool's buffer: the stream's own buffer.
    char* base = s->attr_start;
    const int64_t needed = rowBytes * rows;
    if (needed > s->attr_size || !base) {
        if (needed > 0x7fffffff)
            return DB_ERR_NO_MEMORY;
        char* own =
            static_cast<char*>(ZES_realloc(s->own_attr_buffer, size_t(needed ? needed : 8)));
        if (!own)
            return DB_ERR_NO_MEMORY;
        s->own_attr_buffer = own;
        base = own;
    }
    s->rows_per_fetch = rows;
    s->long_count = longs;

    // 10. Work buffers and, once, the per-position arrays.
    if (s->array_positions == 0) {
        s->array_positions = n;
        s->array_rows = rows;
        s->date_count = dates;
        s->varnum_count = varnums;
        if (dates && !(s->date_work = zeroed<uint8_t>(s, dates * DB_DATE_BYTES)))
            return DB_ERR_NO_MEMORY;
        if (varnums && !(s->varnum_work = zeroed<uint8_t>(s, varnums * DB_VARNUM_BYTES)))
            return DB_ERR_NO_MEMORY;
        if (!(s->long_buffers = zeroed<void*>(s, n)) || !(s->long_sizes = zeroed<int32_t>(s, n)) ||
            !(s->long_lengths = zeroed<uint32_t>(s, n)) ||
            !(s->lob_arrays = zeroed<DB_LOB_BIND_ARRAYS>(s, n)))
            return DB_ERR_NO_MEMORY;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t type = s->column_types[i];
            s->lob_arrays[i].column = -1;
            if (!(s->column_inds[i] = zeroed<int16_t>(s, rows)) ||
                !(s->column_lens[i] = zeroed<uint16_t>(s, rows)) ||
                !(s->column_rcodes[i] = zeroed<uint16_t>(s, rows)))
                return DB_ERR_NO_MEMORY;
            if (isLong(type)) {
                if (!(s->long_buffers[i] = ZES_calloc(size_t(rows), DB_LONG_PIECE_BYTES)))
                    return DB_ERR_NO_MEMORY;
                s->long_sizes[i] = rows * DB_LONG_PIECE_BYTES;
            } else if (isLob(type)) {
                rc = db_LOB_alloc_bind_arrays(s->conn, &s->lob_arrays[i], rows);
                if (rc != 0)
                    return rc < 0 ? rc : DB_ERR_NO_MEMORY;
                s->lob_arrays[i].column = i;
            }
        }
        if (!(s->fid_sort_list = zeroed<DB_FidRow>(s, rows)))
            return DB_ERR_NO_MEMORY;
    }

    // 11. Place the arrays: long values in their own buffers, LOBs in their
    // locator arrays, every other value in the next slice of the buffer.
    char* fill = base;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t type = s->column_types[i];
        if (isLong(type))
            s->column_data[i] = s->long_buffers[i];
        else if (isLob(type))
            s->column_data[i] = s->lob_arrays[i].locators;
        else if (type == ext::NTY)
            s->column_data[i] = nullptr;
        else {
            s->column_data[i] = fill;
            fill += int64_t(align8(s->value_bytes[i])) * rows;
        }
    }
    s->attr_pos = base;

    // 12-13. Define every position on the statement.
    DB_SDA_DEF* sda = attrSda(s);
    if (sda->ndfn_cols < n)
        sda->ndfn_cols = n;
    rc = db_sda_alloc_define_handles(sda);
    if (rc != 0) {
        db_stream_err(s, db_sda_oci_error(sda));
        return rc;
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t type = s->column_types[i];
        if (type == ext::NTY) {
            // The shape of an SDO_GEOMETRY or ST_GEOMETRY layer, or a raster
            // of the DBMS's raster type; no other object column.
            rc = db_geor_query_is_raster(s, i)    ? db_geor_query_define(s, sda, i)
                 : db_stgeom_query_is_shape(s, i) ? db_stgeom_query_define(s, sda, i)
                                                  : db_sdo_query_define(s, sda, i);
            if (rc != 0)
                return defineError(s, sda, rc);
            continue;
        }
        int32_t size = s->value_bytes[i];
        if (isLong(type) && !s->longs_by_rowid)
            size = 0;
        rc = db_sda_define_by_pos(sda, i + 1, s->column_data[i], size, uint16_t(type),
                                  s->column_inds[i], s->column_lens[i], s->column_rcodes[i]);
        if (rc == 0 && isText(type))
            rc = db_sda_set_define_unicode_attrs(s->conn, sda, i + 1);
        if (rc != 0)
            return defineError(s, sda, rc);
    }
    // 14. Batch counters.
    s->batch_rows = s->rows_fetched = s->rows_left = s->last_fetch_status = 0;
    return 0;
}

static int fetchAttrs(_DB_StreamRecord* stream);

int db_array_fetch_attrs(_DB_StreamRecord* stream) {
    int rc = fetchAttrs(stream);
    // 8. A select with the spatial column orders its batch by feature id.
    if (rc == 0 && stream->selects_spatial_column)
        db_buildSortSpColList(stream);
    // The bands of the batch's rasters.
    if (rc == 0 && stream->raster_position >= 0)
        rc = RasterBandQuery::getBands(stream);
    return rc;
}

static int fetchAttrs(_DB_StreamRecord* stream) {
    if (!stream)
        return DB_ERR_DBMS;
    _DB_StreamRecord* s = stream;
    DB_SDA_DEF* sda = attrSda(s);
    // 2. The feature-id plans never fetch attributes here.
    if (s->query_plan == 4 || s->query_plan == 7)
        return 1403;
    // 3. Execute with the first fetch, or fetch the next batch.
    int rc;
    if (s->rows_left == 0 && s->rows_fetched == 0) {
        rc = db_execute_and_fetch_data(s, sda, s->rows_per_fetch);
        release(s->attr_sql_text);
    } else {
        rc = db_fetch_data(s, sda, s->rows_per_fetch);
    }
    const int32_t cumulative = sda->stmthp ? int32_t(sda->stmthp->rowCount()) : 0;
    if (rc == 99 && longsInPlace(s)) {
        // 5. The rest of the row's long values.
        rc = fetchBlobPieces(s, sda);
        if (rc != 0 && rc != 1403) {
            if (rc == DB_ERR_NO_MEMORY)
                return rc;
            return statementFailed(s, sda, rc, "db_array_fetch_attrs OCI Fetch blob Error (%d)\n");
        }
        if (rc == 0) {
            const int32_t now = int32_t(sda->stmthp->rowCount());
            s->batch_rows = s->rows_left = now - s->rows_fetched;
            s->rows_fetched = now;
            s->last_fetch_status = 0;
            return 0;
        }
    } else if (rc == 99) {
        s->batch_rows = s->rows_left = 1;
        s->last_fetch_status = 0;
        return 0;
    }
    if (rc == 0) {
        // 4. A full batch.
        s->batch_rows = s->rows_left = cumulative - s->rows_fetched;
        s->rows_fetched = cumulative;
        s->last_fetch_status = 0;
        if (s->batch_rows <= 0)
            return 1403;
        return 0;
    }
    if (rc != 1403) {
        // 6. A failed fetch.
        DB_OCI_ERROR e = db_sda_oci_error(sda);
        if (rc < 0 && e.code == 0) {
            // The execute mapped and recorded its failure already.
            db_copy_dberrno_to_stream(s->conn, s);
            return rc;
        }
        db_stream_err(s, e);
        if (e.code == 920) {
            s->xerr.zel_error = -42;
            dropFailed(s, sda);
            return -42;
        }
        ZES_print_zelerr(streamLog(s), 0, "db_array_fetch_attrs OCI Fetch Error (%d)\n",
                         int(e.code ? e.code : rc));
        dropFailed(s, sda);
        return rc == -409 ? -409 : DB_ERR_DBMS;
    }
    // 1403: the last, short batch (or none).
    const int32_t now = sda->stmthp ? int32_t(sda->stmthp->rowCount()) : 0;
    if (now == 0)
        return 1403;
    s->batch_rows = s->rows_left = now - s->rows_fetched;
    s->rows_fetched = 0;
    s->last_fetch_status = 1403;
    if (s->batch_rows <= 0)
        return 1403;
    return 0;
}

int db_GetAttrRowPosition(_DB_StreamRecord* stream) {
    if (!stream)
        return -4;
    const int32_t p = stream->batch_rows - stream->rows_left;
    --stream->rows_left;
    if (stream->query_plan == 2)
        return p;
    if (stream->selects_spatial_column && stream->fid_sort_list) {
        const int32_t kinds = stream->layer ? int32_t(stream->layer->eflags) : 0;
        if ((kinds & kSpatialTypeKinds) && stream->query_plan != 4)
            return p;
        if (stream->query_plan == 5 || stream->query_plan == 3)
            return stream->fid_sort_list[p].row;
    }
    return p;
}

int db_get_current_fid(_DB_StreamRecord* stream) {
    if (!stream || !stream->fid_sort_list)
        return 0;
    const int32_t p = stream->batch_rows - stream->rows_left - 1;
    if (p < 0 || p >= stream->array_rows)
        return 0;
    return stream->fid_sort_list[p].fid;
}

int db_get_next_fid(_DB_StreamRecord* stream, int index) {
    if (!stream || !stream->fid_sort_list || index < 0 || index >= stream->array_rows)
        return 0;
    return stream->fid_sort_list[index].fid;
}

void db_buildSortSpColList(_DB_StreamRecord* stream) {
    if (!stream || !stream->fid_sort_list)
        return;
    _DB_StreamRecord* s = stream;
    const int32_t col = s->shape_position;
    const int32_t rows = std::min(s->batch_rows, s->array_rows);
    // Without an integer id column every row keeps its place (id 0).
    const bool haveIds = col >= 0 && col < s->array_positions && s->column_types[col] == ext::INT &&
                         s->value_bytes[col] == 4;
    const int32_t* ids = haveIds ? static_cast<const int32_t*>(s->column_data[col]) : nullptr;
    for (int32_t r = 0; r < rows; ++r) {
        s->fid_sort_list[r].fid = !ids || s->column_inds[col][r] == -1 ? 0 : ids[r];
        s->fid_sort_list[r].row = r;
    }
    std::sort(s->fid_sort_list, s->fid_sort_list + rows,
              [](const DB_FidRow& a, const DB_FidRow& b) {
                  return a.fid != b.fid ? a.fid < b.fid : a.row < b.row;
              });
}

void* db_spare_take(_DB_StreamRecord* s, size_t bytes) {
    if (bytes == 0)
        bytes = 1;
    // A small request: the small blocks are kept apart, so the larger
    // requests' scan does not pass them and a small one is found at once.
    if (bytes <= DB_SPARE_SMALL_BYTES) {
        for (int32_t i = s->spare_small_count - 1; i >= 0; --i) {
            if (s->spare_small_bytes[i] < bytes)
                continue;
            void* block = s->spare_small[i];
            const int32_t last = --s->spare_small_count;
            s->spare_small[i] = s->spare_small[last];
            s->spare_small_bytes[i] = s->spare_small_bytes[last];
            s->spare_small[last] = nullptr;
            std::memset(block, 0, bytes);
            return block;
        }
    }
    // The last given first: a close gives back what the statement before
    // took, so a block of the same size class is usually near the top.
    int32_t best = -1;
    for (int32_t i = s->spare_count - 1; i >= 0; --i) {
        const size_t have = s->spare_bytes[i];
        if (have < bytes || (best >= 0 && have >= s->spare_bytes[best]))
            continue;
        best = i;
        if (have - bytes < 32)
            break;
    }
    if (best < 0)
        return ZES_calloc(1, bytes);
    void* block = s->spare_blocks[best];
    const int32_t last = --s->spare_count;
    s->spare_blocks[best] = s->spare_blocks[last];
    s->spare_bytes[best] = s->spare_bytes[last];
    s->spare_blocks[last] = nullptr;
    std::memset(block, 0, bytes);
    return block;
}

void db_spare_give(_DB_StreamRecord* s, void* block) {
    if (!block)
        return;
    const size_t bytes = malloc_usable_size(block);
    if (bytes <= DB_SPARE_SMALL_BYTES && s->spare_small_count < DB_STREAM_SPARE_SMALL) {
        s->spare_small[s->spare_small_count] = block;
        s->spare_small_bytes[s->spare_small_count] = bytes;
        ++s->spare_small_count;
        return;
    }
    if (bytes > DB_SPARE_MOST_BYTES || s->spare_count >= DB_STREAM_SPARE_BLOCKS) {
        ZES_free(block);
        return;
    }
    s->spare_blocks[s->spare_count] = block;
    s->spare_bytes[s->spare_count] = bytes;
    ++s->spare_count;
}

void db_spare_release(_DB_StreamRecord* s) {
    if (!s)
        return;
    for (int32_t i = 0; i < s->spare_count; ++i) {
        ZES_free(s->spare_blocks[i]);
        s->spare_blocks[i] = nullptr;
    }
    s->spare_count = 0;
    for (int32_t i = 0; i < s->spare_small_count; ++i) {
        ZES_free(s->spare_small[i]);
        s->spare_small[i] = nullptr;
    }
    s->spare_small_count = 0;
}

int db_free_attribute_buffers(_DB_StreamRecord* stream, int) {
    if (!stream)
        return 0;
    _DB_StreamRecord* s = stream;
    // LOB values still being read are dropped with their locators.
    freeArrays(s);
    release(s->attr_sql_text);
    release(s->own_attr_buffer);
    s->rows_per_fetch = 0;
    s->batch_rows = s->rows_fetched = s->rows_left = s->last_fetch_status = 0;
    s->has_long_columns = 0;
    s->longs_by_rowid = 0;
    s->piece_length = 0;
    if (s->attr_node)
        db_buffer_attr_release(s);
    return 0;
}
