// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the shared state and the instance): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_instance.h"

int DBS_layer_make_sequence_name(_DB_ConnectionRecord* conn, const WCHAR* owner, uint32_t layer_id,
                                 WCHAR* out) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_archive_find(SharedStateHandle* handle, const WCHAR* archiving_table,
                    const WCHAR* history_table, _ZE_ArchiveInfo* archive_out) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_archive_get_time(SharedStateHandle* handle, int32_t* time_out) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_default_state_id_set(SharedStateHandle* handle, uint32_t state_id_low,
                            int32_t state_id_high) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_lineage_set_last_modified(SharedStateHandle* handle, uint32_t lineage_low,
                                 int32_t lineage_high, int32_t time) {
    return DB_ERR_NOT_SUPPORTED;
}

int SM_state_locks_scan_local(SharedStateHandle* handle, int (*callback)(SM_StateLock*, void*),
                              void* argument) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_instance_load_svr_config_table(_DB_ConnectionRecord* conn, _ZE_ServerInfoRecord* cfg,
                                      ZE_SERVERCONFIG_ERRORW* failed_row) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_instance_import_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name,
                              _DB_DbtuneFailedRow* failed_row) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_instance_export_dbtune(_DB_ConnectionRecord* conn, const WCHAR* file_name) {
    return DB_ERR_NOT_SUPPORTED;
}
