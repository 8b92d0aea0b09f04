// The calls of the interface to the server that this layer does not serve
// on DB2 yet (raster columns, bands and rasters): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_raster.h"

int DB_execute_insert_tile(_DB_StreamRecord* stream, LONG raster_id, LONG band_id, LONG row,
                           LONG column, LONG level, char* buffer, LONG length,
                           LONG max_tile_bytes) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_fetch_tile(_DB_StreamRecord* stream, LONG raster_id, DB_RASTER_TILE* tile) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_init_raster_query(_DB_StreamRecord* stream) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_next_pixel_data(_DB_StreamRecord* stream, LONG* row, LONG* column, char** data,
                              LONG* length, int georaster, LONG georaster_tile_length) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_query_pixel_data(_DB_StreamRecord* stream, LONG raster_id, LONG band, LONG level,
                               const ENVELOPE* envelope, LONG column_offset, LONG row_offset,
                               LONG max_tile_bytes, int georaster, int second_session) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const _DB_StateSelect* state, const WCHAR* column,
                              const STREAM_ROW* row, int row_key, LONG* raster_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_save_conflict_tile(_DB_StreamRecord* stream, const DB_RASTER_TILE* tile) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_set_raster_constraint(_DB_StreamRecord* stream, const ZE_RASCONSTRAINT* constraint,
                                    LONG column_offset, LONG row_offset, LONG max_tile_bytes) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_raster_current_row_bands(_DB_StreamRecord* stream, int* count,
                                const ZE_RASBANDINFO** bands) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_raster_edit_setup(_DB_StreamRecord* stream) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_geor_prepare_metadata(_DB_StreamRecord* stream, const ZE_RASTERATTR* attr,
                             const ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_geor_update_pyramid(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                           const STREAM_ROW* row, const ZE_RASCOLINFO* rascol,
                           const ZE_RASTERATTR* attr, int by_row) {
    return DB_ERR_NOT_SUPPORTED;
}
