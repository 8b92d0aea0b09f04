// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the catalogue: a layer's feature table name): it answers
// -1013, "ZEL does not support this function on this DBMS", and changes
// nothing.
#include "zeldb_catalog.h"

int db_make_feature_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units) {
    return DB_ERR_NOT_SUPPORTED;
}
