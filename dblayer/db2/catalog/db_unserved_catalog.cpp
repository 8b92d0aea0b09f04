// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the catalogue: a layer's feature table name, the views that
// read a table): each answers -1013, "ZEL does not support this function on
// this DBMS", and changes nothing.
#include "zeldb_catalog.h"

int db_make_feature_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_view_get_dependent_views(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                                WCHAR*** names) {
    if (count != nullptr)
        *count = 0;
    if (names != nullptr)
        *names = nullptr;
    return DB_ERR_NOT_SUPPORTED;
}
