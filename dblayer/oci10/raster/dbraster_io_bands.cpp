// The band arrays of band rows and the band lists of a query's batch: one
// band query per batch for the raster ids of all its rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbgeor_io.h"
#include "dbname.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbraster_io.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace dbraster;

struct DB_RasterBandNode {
    ZE_RASBANDINFO band;
    DB_RasterBandNode* next;
};

namespace dbraster {

void initBandArray(DB_BAND_ARRAY& a, int32_t rows) {
    a.fetched = a.consumed = a.end_status = 0;
    if (a.buffer_size > 0)
        return;
    if (rows < 1)
        rows = 1;
    const size_t bytes = size_t(rows) * DB_BAND_ROW_BYTES + 16;
    a.buffer = static_cast<char*>(ZES_buffer_alloc(bytes));
    if (a.buffer == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    a.buffer_size = int32_t(bytes);
    a.capacity = rows;
    const size_t n = size_t(rows);
    char* p = a.buffer;
    auto ints = [&](int32_t*& out) {
        out = reinterpret_cast<int32_t*>(p);
        p += 4 * n;
    };
    auto doubles = [&](double*& out) {
        out = reinterpret_cast<double*>(p);
        p += 8 * n;
    };
    ints(a.rasterband_id);
    ints(a.sequence_nbr);
    ints(a.raster_id);
    ints(a.band_flags);
    doubles(a.eminx);
    doubles(a.eminy);
    doubles(a.emaxx);
    doubles(a.emaxy);
    ints(a.cdate);
    ints(a.mdate);
    ints(a.band_width);
    ints(a.band_height);
    ints(a.block_width);
    ints(a.block_height);
    doubles(a.block_origin_x);
    doubles(a.block_origin_y);
    ints(a.band_types);
    a.name = reinterpret_cast<WCHAR(*)[64]>(p);
    p += 128 * n;
    a.name_indicators = reinterpret_cast<int16_t*>(p);
}

void freeBandArray(DB_BAND_ARRAY& a) {
    if (a.buffer != nullptr && a.buffer_size > 0)
        ZES_buffer_free(a.buffer, size_t(a.buffer_size));
    a = DB_BAND_ARRAY();
}

void bindBandColumns(DB_SDA_DEF* sda, DB_BAND_ARRAY& a) {
    int32_t* const first[4] = {a.rasterband_id, a.sequence_nbr, a.raster_id, a.band_flags};
    for (int i = 0; i < 4; ++i)
        defineInt(sda, i + 1, first[i]);
    double* const extent[4] = {a.eminx, a.eminy, a.emaxx, a.emaxy};
    for (int i = 0; i < 4; ++i)
        check(sda, db_sda_define_by_pos(sda, i + 5, extent[i], 8, oradrv::ext::FLT, nullptr,
                                        nullptr, nullptr));
    int32_t* const middle[6] = {a.cdate,       a.mdate,       a.band_width,
                                a.band_height, a.block_width, a.block_height};
    for (int i = 0; i < 6; ++i)
        defineInt(sda, i + 9, middle[i]);
    check(sda, db_sda_define_by_pos(sda, 15, a.block_origin_x, 8, oradrv::ext::FLT, nullptr,
                                    nullptr, nullptr));
    check(sda, db_sda_define_by_pos(sda, 16, a.block_origin_y, 8, oradrv::ext::FLT, nullptr,
                                    nullptr, nullptr));
    defineInt(sda, 17, a.band_types);
    check(sda, db_sda_define_by_pos(sda, 18, a.name, 128, oradrv::ext::STR, a.name_indicators,
                                    nullptr, nullptr));
    check(sda, db_sda_set_define_unicode_attrs(sda->conn, sda, 18));
}

void getNextRasterBand(DB_BAND_ARRAY& a, ZE_RASBANDINFO& b) {
    const int32_t k = a.consumed % a.capacity;
    std::memset(static_cast<void*>(&b), 0, sizeof b);
    std::memcpy(b.tag, "BaN", 4);
    b.values[0] = a.rasterband_id[k];
    b.values[1] = a.sequence_nbr[k];
    b.values[2] = a.cdate[k];
    b.values[3] = a.mdate[k];
    b.values[4] = a.band_flags[k];
    b.values[5] = a.band_types[k];
    b.values[6] = a.band_width[k];
    b.values[7] = a.band_height[k];
    b.values[8] = a.block_width[k];
    b.values[9] = a.block_height[k];
    b.origin_x = a.block_origin_x[k];
    b.origin_y = a.block_origin_y[k];
    b.raster_id = a.raster_id[k];
    b.envelope.minx = a.eminx[k];
    b.envelope.miny = a.eminy[k];
    b.envelope.maxx = a.emaxx[k];
    b.envelope.maxy = a.emaxy[k];
    // A name longer than the record holds comes cut (indicator above 0).
    if (a.name_indicators[k] >= 0)
        ZES_wstrncpy(b.name, a.name[k], 63);
    ++a.consumed;
}

int32_t arrayFetchRows(DB_SDA_DEF* sda, int32_t capacity, int32_t& fetched, int32_t& consumed,
                       int32_t& end_status) {
    int rc;
    if (fetched == 0 && consumed == 0)
        rc = executeSlot(sda, uint32_t(capacity), false);
    else
        rc = fetchSlot(sda, uint32_t(capacity));
    const int32_t count = db_sda_get_rpc(sda);
    const int32_t fresh = count - fetched;
    fetched = count;
    end_status = rc;
    return fresh;
}

} // namespace dbraster

void db_raster_band_state_free(_DB_ConnectionRecord* conn, DB_RasterStream* r) {
    if (r == nullptr)
        return;
    if (r->raster_id_list != nullptr)
        db_oci_free_object(conn, r->raster_id_list);
    r->raster_id_list = nullptr;
    freeBandArray(r->band_array);
    std::free(r->band_sql);
    r->band_sql = nullptr;
    std::free(r->sort_list);
    r->sort_list = nullptr;
    if (r->band_lists != nullptr)
        for (int32_t i = 0; i < r->band_list_rows; ++i)
            std::free(r->band_lists[i].bands);
    std::free(r->band_lists);
    r->band_lists = nullptr;
    for (DB_RasterBandNode* chain : {r->pending_bands, r->free_band_nodes})
        while (chain != nullptr) {
            DB_RasterBandNode* next = chain->next;
            std::free(chain);
            chain = next;
        }
    r->pending_bands = r->free_band_nodes = nullptr;
}

namespace dbraster {

void bindRasterIdList(_DB_StreamRecord* s, DB_RasterStream& r, DB_SDA_DEF* sda) {
    _DB_ConnectionRecord* conn = s->conn;
    if (conn->numtab_tdo == nullptr) {
        WCHAR name[DB_NAME_OUT_UNITS] = {0};
        ZES_wsprintf(name, DB_NAME_OUT_UNITS, "%U.ZELNumTab", conn->instance_owner);
        OCIType* tdo = nullptr;
        if (db_oci_get_tdo(conn, conn->instance_owner[0] ? name : u"ZELNumTab", &tdo) != 0)
            throwStatement(sda, DB_ERR_DBMS);
        conn->numtab_tdo = tdo;
    }
    if (r.raster_id_list == nullptr &&
        db_oci_new_object(conn, conn->numtab_tdo, OCI_TYPECODE_VARRAY, &r.raster_id_list) != 0)
        throwStatement(sda, DB_ERR_DBMS);
    r.raster_id_list_ind = OCI_IND_NOTNULL;
    void* ind = &r.raster_id_list_ind;
    check(sda, db_sda_bind_object_by_name(sda, ":numtab", conn->numtab_tdo, &r.raster_id_list, 108,
                                          &ind));
}

void appendBand(DB_RasterBandList& list, const ZE_RASBANDINFO& band) {
    if (list.count == list.capacity) {
        const int32_t want = list.capacity == 0 ? 4 : list.capacity * 2;
        auto* grown = static_cast<ZE_RASBANDINFO*>(
            std::realloc(list.bands, size_t(want) * sizeof(ZE_RASBANDINFO)));
        if (grown == nullptr)
            throw int(DB_ERR_NO_MEMORY);
        list.bands = grown;
        list.capacity = want;
    }
    list.bands[list.count++] = band;
}

int32_t resetBandLists(_DB_StreamRecord* s, DB_RasterStream& r) {
    const int32_t rows = std::max(1, s->rows_per_fetch);
    if (r.band_lists == nullptr) {
        r.band_lists =
            static_cast<DB_RasterBandList*>(std::calloc(size_t(rows), sizeof(DB_RasterBandList)));
        if (r.band_lists == nullptr)
            throw int(DB_ERR_NO_MEMORY);
        r.band_list_rows = rows;
    }
    for (int32_t i = 0; i < r.band_list_rows; ++i)
        r.band_lists[i].count = 0;
    return rows;
}

} // namespace dbraster

// ---- The band query of a query stream -------------------------------------------------

namespace {

constexpr int kRasterIoBandsGeoRasterKind = 2;

int32_t batchRows(_DB_StreamRecord* s) {
    return std::min(s->batch_rows, s->rows_per_fetch);
}

void bandQueryPrepare(_DB_StreamRecord* s, DB_RasterStream& r) {
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_BAND];
    openSlot(s->conn, sda);
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_band_table_name(s->conn, s, s->rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("SELECT /*+ NO_EXPAND */ ").line();
    sql.add("rasterband_id, sequence_nbr, raster_id, band_flags, eminx, eminy, emaxx, emaxy, "
            "cdate, mdate, band_width, band_height, block_width, block_height, block_origin_x, "
            "block_origin_y, band_types, name");
    sql.add(" ").line();
    sql.add("FROM ").add(table).add(" ").line();
    sql.add("WHERE raster_id IN (SELECT t.column_value FROM TABLE (CAST (:numtab AS ")
        .add(s->conn->instance_owner)
        .add(".zelnumtab)) t) ")
        .line();
    sql.add("ORDER BY raster_id, sequence_nbr");
    std::free(r.band_sql);
    r.band_sql = sql.release();
    prepareSlot(sda, 1, 18, r.band_sql);
    const int32_t rows = std::max(1, s->rows_per_fetch);
    if (r.sort_list == nullptr) {
        r.sort_list =
            static_cast<DB_RasterSortEntry*>(std::calloc(size_t(rows), sizeof(DB_RasterSortEntry)));
        if (r.sort_list == nullptr)
            throw int(DB_ERR_NO_MEMORY);
    } else {
        std::memset(r.sort_list, 0, size_t(rows) * sizeof(DB_RasterSortEntry));
    }
    initBandArray(r.band_array, s->rows_per_fetch > 0 ? s->rows_per_fetch : 10);
    bindRasterIdList(s, r, sda);
    bindBandColumns(sda, r.band_array);
    r.bands_prepared = 1;
}

void collectBands(_DB_StreamRecord* s, DB_RasterStream& r) {
    const int32_t rows = resetBandLists(s, r);
    DB_SDA_DEF* sda = &s->raster_sda[DB_RASTER_SDA_BAND];
    // The raster ids of the batch, sorted.
    _DB_ConnectionRecord* conn = s->conn;
    auto* coll = static_cast<OCIColl*>(r.raster_id_list);
    if (db_oci_trim_elements(conn, coll) != 0)
        throwStatement(sda, DB_ERR_DBMS);
    const int32_t n = batchRows(s);
    const int32_t pos = s->raster_position;
    const bool ints = pos >= 0 && pos < s->array_positions &&
                      s->column_types[pos] == oradrv::ext::INT && s->value_bytes[pos] == 4;
    const auto* ids = ints ? static_cast<const int32_t*>(s->column_data[pos]) : nullptr;
    for (int32_t i = 0; i < rows; ++i) {
        r.sort_list[i].batch_row = i;
        if (i >= n || ids == nullptr || r.sort_list[i].raster_id < 0 ||
            s->column_inds[pos][i] != 0) {
            r.sort_list[i].raster_id = 0;
            continue;
        }
        r.sort_list[i].raster_id = ids[i];
        OCINumber number;
        if (db_oci_NUMBER_from_int(conn, ids[i], OCI_NUMBER_SIGNED, &number) != 0 ||
            db_oci_append_column_to_type(conn, &number, coll) != 0)
            throwStatement(sda, DB_ERR_DBMS);
    }
    std::sort(r.sort_list, r.sort_list + n,
              [](const DB_RasterSortEntry& a, const DB_RasterSortEntry& b) {
                  return a.raster_id < b.raster_id;
              });
    int32_t f = 0;
    while (f < n && r.sort_list[f].raster_id == 0)
        ++f;
    if (f >= n)
        return;
    // Band rows come ordered by raster id, as the sorted entries: each
    // entry takes the rows of its raster. A raster without band rows gets
    // none; an id that comes twice serves its first row only.
    DB_BAND_ARRAY& a = r.band_array;
    a.fetched = a.consumed = a.end_status = 0;
    ZE_RASBANDINFO band;
    bool held = false;
    auto next = [&]() -> bool {
        if (held)
            return true;
        if (a.consumed < a.fetched ||
            (a.end_status == 0 &&
             arrayFetchRows(sda, a.capacity, a.fetched, a.consumed, a.end_status) > 0)) {
            getNextRasterBand(a, band);
            held = true;
        }
        return held;
    };
    for (int32_t sorted = f; sorted < n; ++sorted) {
        const int32_t id = r.sort_list[sorted].raster_id;
        DB_RasterBandList& list = r.band_lists[r.sort_list[sorted].batch_row];
        while (next() && band.raster_id <= id) {
            if (band.raster_id == id)
                appendBand(list, band);
            held = false;
        }
    }
    // The rest of the rows belong to no row of this batch.
    while (next())
        held = false;
    a.fetched = a.consumed = a.end_status = 0;
}

// Whether the stream has a raster column whose bands this query reads; when
// not, *rc is the answer to give.
bool bandsKept(const _DB_StreamRecord* stream, int* rc) {
    if (stream == nullptr || stream->conn == nullptr)
        *rc = ZE_INVALID_POINTER;
    else if (stream->raster_position < 0)
        *rc = 0;
    else if (stream->raster_storage == kRasterIoBandsGeoRasterKind)
        *rc = 0; // read from the rasters' metadata (dbgeor_io.cpp)
    else
        return true;
    return false;
}

} // namespace

int RasterBandQuery::initialize(_DB_StreamRecord* stream) {
    int rc = 0;
    if (!bandsKept(stream, &rc))
        return rc;
    try {
        DB_RasterStream* r = db_raster_stream(stream);
        if (r == nullptr)
            return DB_ERR_NO_MEMORY;
        bandQueryPrepare(stream, *r);
    } catch (const ZelOCIError& e) {
        return reportStream(stream, "RasterBandQuery::initialize()", e);
    } catch (int code) {
        return code;
    }
    return 0;
}

int RasterBandQuery::getBands(_DB_StreamRecord* stream) {
    int rc = 0;
    if (stream != nullptr && stream->raster_position >= 0 &&
        stream->raster_storage == kRasterIoBandsGeoRasterKind)
        return db_geor_collect_bands(stream);
    if (!bandsKept(stream, &rc))
        return rc;
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    if (!r->bands_prepared && (rc = initialize(stream)) != 0)
        return rc;
    return onStream(stream, "RasterBandQuery::getBands()", [&] { collectBands(stream, *r); });
}

int db_raster_row_bands(_DB_StreamRecord* stream, int row, int* count,
                        const ZE_RASBANDINFO** bands) {
    if (stream == nullptr || count == nullptr || bands == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *bands = nullptr;
    DB_RasterStream* r = stream->raster_state;
    if (row < 0 || row >= batchRows(stream))
        return -66;
    if (r == nullptr || r->band_lists == nullptr || row >= r->band_list_rows)
        return 0;
    *count = r->band_lists[row].count;
    *bands = r->band_lists[row].bands;
    return 0;
}

int db_raster_current_row_bands(_DB_StreamRecord* stream, int* count,
                                const ZE_RASBANDINFO** bands) {
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    return db_raster_row_bands(stream, stream->batch_rows - stream->rows_left - 1, count, bands);
}

int db_raster_query_setup(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->rastercolumn_id <= 0)
        return 0;
    int rc = db_raster_column_init(stream);
    if (rc != 0)
        return rc;
    DB_RasterStream* r = stream->raster_state;
    stream->raster_position = -1;
    for (int32_t i = 0; i < stream->column_def_count && stream->column_defs != nullptr; ++i)
        if (ZES_wstrcasecmp(stream->column_defs[i].column_name, r->raster_column_name) == 0) {
            stream->raster_position = i;
            break;
        }
    if (stream->raster_position < 0)
        return 0;
    r->bands_prepared = 0;
    return RasterBandQuery::initialize(stream);
}
