// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the catalogue: a layer's statistics through a log file, a log
// file's query condition, a layer's feature table name, the metadata of a
// renamed table): each answers -1013, "ZEL does not support this function
// on this DBMS", and changes nothing.
#include "zeldb_catalog.h"

int DB_layer_get_stats_by_logfile(_DB_ConnectionRecord* conn, LONG layer_id,
                                  const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                  _ZE_LogFile* log, ZE_LAYER_STATS* stats) {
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
