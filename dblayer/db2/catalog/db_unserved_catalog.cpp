// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the catalogue: locators, layer views): each answers -1013, "ZEL does not
// support this function on this DBMS", and changes nothing.
#include "zeldb_catalog.h"

int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats) {
    return DB_ERR_NOT_SUPPORTED;
}

void DB_locator_free_list(ZE_LOCATORINFO_REC* list, LONG count) {}

void DB_locator_free_properties(ZE_LOCATORINFO_REC* locator) {}

int DB_locator_get_info(_DB_ConnectionRecord* conn, const WCHAR* name,
                        ZE_LOCATORINFO_REC* locator) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_locator_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_LOCATORINFO_REC* locator) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_locator_get_info_list(_DB_ConnectionRecord* conn, const WCHAR* where,
                             ZE_LOCATORINFO_REC** list, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_add_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG locator_id, LONG record_id) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_delete_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       LONG locator_id, int* none_left) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_get_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG** ids, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_zellocators_def_delete(_DB_ConnectionRecord* conn, LONG locator_id,
                                 LONG** registration_ids, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_zellocators_def_insert(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_zellocators_def_update(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_stream_query_rowid_by_uuid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                  const WCHAR* column, const WCHAR* const* values, LONG count,
                                  ULONG* bits, _ZE_LogFile* record) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_log_make_query_condition(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                const WCHAR* column, WCHAR** condition) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_make_feature_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_sp_metadata_def_rename_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    const WCHAR* new_table) {
    return DB_ERR_NOT_SUPPORTED;
}
