// The calls of the interface to the server that this layer does not serve
// on DB2 yet (XML columns and indexes): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_xml.h"

int db_find_xml_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int count,
                       ZE_COLUMN_DEFW* defs) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_xml_cache_refresh(_DB_ConnectionRecord* conn) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_xmlcolumn_update(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    return DB_ERR_NOT_SUPPORTED;
}
