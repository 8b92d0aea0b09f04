// The calls of the interface to the server that this layer does not serve
// on DB2 yet (versioning and the registry): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_versioning.h"

int DB_registered_table_save_to_base(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     int64_t state_id, int64_t lineage_name,
                                     const _DB_ListSubquery* q1, const WCHAR* list,
                                     const _DB_ListSubquery* q3) {
    return DB_ERR_NOT_SUPPORTED;
}
