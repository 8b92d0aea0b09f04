// The calls of the interface to the server that this layer does not serve
// on DB2 yet (raster columns, bands and rasters): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_raster.h"

int DB_execute_insert_tile(_DB_StreamRecord* stream, LONG raster_id, LONG band_id, LONG row,
                           LONG column, LONG level, char* buffer, LONG length,
                           LONG max_tile_bytes) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_raster_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                         int commit) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_raster_def_insert(_DB_ConnectionRecord* conn, ZE_RASTERINFO* raster) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_raster_get_info_by_id(_DB_ConnectionRecord* conn, void* unused, LONG rastercolumn_id,
                             LONG raster_id, ZE_RASTERINFO* raster) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_raster_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_def_delete(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_def_insert(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_def_update(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_delete_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                 const ENVELOPE* extent, LONG first, LONG last, int current) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_delete_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, int current) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_get_info_by_id(_DB_ConnectionRecord* conn, void* unused, LONG rastercolumn_id,
                                 LONG band_id, ZE_RASBANDINFO* band) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_get_info_list(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                ZE_RASBANDINFO** bands, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, void** data,
                                        LONG* length) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_restore_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                  const ENVELOPE* extent, LONG first, LONG last) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_restore_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                const ENVELOPE* extent) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_save_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, LONG first, LONG last) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rasterband_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, const void* data,
                                        LONG length, int commit) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_alter_user_table(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                     const ZE_REGINFO* registration) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_create_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_drop_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_drop_user_trigger(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_drop_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_get_info_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   LONG rastercolumn_id, ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_get_info_by_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                     const WCHAR* table, const WCHAR* column, const WCHAR* user,
                                     ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_get_info_list(_DB_ConnectionRecord* conn, ZE_RASCOLINFO** list, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_grant_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                 LONG privileges, LONG with_grant, const WCHAR* grantee) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_grant_zel_privileges(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                         int grant) {
    return DB_ERR_NOT_SUPPORTED;
}

void DB_rastercolumn_info_list_free(ZE_RASCOLINFO* list, LONG count) {}

int DB_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_set_null(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                             const ZE_REGINFO* registration) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_truncate_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                    const ZE_REGINFO* registration) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_rastercolumn_verify_table(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_rastercolumn_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_rastercolumn_def_update(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol) {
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

int DB_view_rastercolumn_get_ids(_DB_ConnectionRecord* conn, LONG base_id, LONG* count,
                                 LONG** ids) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_raster_current_row_bands(_DB_StreamRecord* stream, int* count,
                                const ZE_RASBANDINFO** bands) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_raster_edit_setup(_DB_StreamRecord* stream) {
    return DB_ERR_NOT_SUPPORTED;
}

void db_rastercolumn_cache_delete(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG rastercolumn_id) {}

int db_registration_rastercolumn(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                 ZE_RASCOLINFO* rascol) {
    return DB_ERR_NOT_SUPPORTED;
}
