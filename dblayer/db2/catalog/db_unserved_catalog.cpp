// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the catalogue: table links to locators, a log file's query condition, a layer's
// feature table name, the metadata of a renamed table): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_catalog.h"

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
