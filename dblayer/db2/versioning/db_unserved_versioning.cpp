// The calls of the interface to the server that this layer does not serve
// on DB2 yet (versioning and the registry): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_versioning.h"

int DB_registered_table_add_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                   const ZE_COLUMN_DEFW* def) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_drop_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const WCHAR* column) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_registered_table_truncate(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    return DB_ERR_NOT_SUPPORTED;
}

void DB_registration_free_dependent_tables(WCHAR** names, LONG count) {}

int DB_registration_get_dependent_tables(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                         const WCHAR* table, WCHAR*** names, LONG* count) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_state_get_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state,
                                   ZES_BITMAP* bitmap) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_state_lineage_get(_DB_ConnectionRecord* conn, ZE_STATEINFO* state) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_state_unflag_modified_mvtables(_DB_ConnectionRecord* conn, const ZE_STATEINFO* state) {
    return DB_ERR_NOT_SUPPORTED;
}
