// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the shared state and the instance): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_instance.h"

int DBS_layer_make_sequence_name(_DB_ConnectionRecord* conn, const WCHAR* owner, uint32_t layer_id,
                                 WCHAR* out) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_layer_clear_fids(SharedStateHandle* handle, int32_t layer_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_layer_get_fid_range(SharedStateHandle* handle, int32_t layer_id, int32_t count) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_layer_set_fid_start(SharedStateHandle* handle, int32_t layer_id,
                           int (*callback)(void*, int32_t), void* argument) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_reset_ids(SharedStateHandle* handle, const WCHAR* table_name,
                 const ZE_REGINFO* registration) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_raster_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column, LONG* id_out) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_rasterband_get_id(SharedStateHandle* handle, const ZE_RASCOLINFO* raster_column,
                         LONG* id_out) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_state_locks_scan_local(SharedStateHandle* handle, int (*callback)(SM_StateLock*, void*),
                              void* argument) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_xml_get_id_range(SharedStateHandle* handle, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t count) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_xml_set_id_start(SharedStateHandle* handle, const ZE_REGINFO* registration,
                        const WCHAR* column_name, int32_t column_id, int32_t start) {
    return DB_ERR_NOT_SUPPORTED;
}
