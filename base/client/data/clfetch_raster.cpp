// The raster of a fetched row: its value as an output-mode raster attribute
// record, and the pass-throughs of the raster tile query of the row.
#include <cstring>

#include "rasbnd_util.h"
#include "zelalloc.h"
#include "zelrasterapi.h"
#include "zelstream_int.h"

int ZES_stream_raster_value(ZE_STREAM s, SHORT column, ZE_RASTERATTR* attr) {
    int rc = ZES_rasterattr_ok(attr);
    if (rc != 0)
        return rc;
    const ZES_ROW_BANDLIST* l = static_cast<const ZES_ROW_BANDLIST*>(s->row.values[column]);
    ZES_rasterattr_clear(attr);
    attr->column_id = s->raster_column_id;
    attr->flags = 0;
    attr->connection = s->connection;
    if (s->connection->server_release.release <= 89999 || l == nullptr || l->count <= 0 ||
        l->bands == nullptr)
        return 0;
    // One block: the pointers (an even number of them), then the records.
    const size_t n = static_cast<size_t>(l->count);
    const size_t pointers = (n + 1) / 2 * 2;
    void* block = ZES_calloc(1, pointers * sizeof(ZE_RASBANDINFO*) + n * sizeof(ZE_RASBANDINFO));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZE_RASBANDINFO** list = static_cast<ZE_RASBANDINFO**>(block);
    ZE_RASBANDINFO* bands = reinterpret_cast<ZE_RASBANDINFO*>(list + pointers);
    for (size_t i = 0; i < n; ++i) {
        const ZES_ROW_BAND& r = l->bands[i];
        ZE_RASBANDINFO& b = bands[i];
        ZES_initialize_rasbandinfo(&b);
        for (int k = 0; k < 8; ++k)
            b.values[k] = r.values[k];
        b.values[ZE_RASBAND_BLOCK_WIDTH] = r.block_width;
        b.values[ZE_RASBAND_BLOCK_HEIGHT] = r.block_height;
        b.origin_x = r.origin_x;
        b.origin_y = r.origin_y;
        b.raster_id = r.raster_id;
        b.column_id = s->raster_column_id;
        b.envelope = r.envelope;
        static_assert(sizeof b.name <= sizeof r.name, "a band name fits");
        std::memcpy(b.name, r.name, sizeof b.name);
        b.name[ZE_RASBAND_NAME_LEN - 1] = 0;
        b.connection = s->connection;
        list[i] = &b;
    }
    attr->band_list = list;
    attr->bands = l->count;
    attr->raster_id = bands[0].raster_id;
    return 0;
}

int ZE_stream_query_raster_tile_API(ZE_STREAM s, ZE_RASCONSTRAINT* constraint) {
    return RasterQuery_run(s, constraint, 1);
}

int ZES_stream_query_raster_tile(ZE_STREAM s, ZE_RASCONSTRAINT* constraint) {
    return RasterQuery_run(s, constraint, 0);
}

int ZE_stream_get_raster_tile_API(ZE_STREAM s, ZE_RASTILEINFO* tile) {
    return RasterQuery_getTileRegular(s, tile);
}

int ZES_stream_get_raster_tile(ZE_STREAM s, ZE_RASTILEINFO* tile) {
    return RasterQuery_getTileRaw(s, tile);
}

int ZE_stream_set_raster_constraint_API(ZE_STREAM, ZE_RASCONSTRAINT*) {
    return 0;
}
