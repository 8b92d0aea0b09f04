// The calls of the interface to the server that this layer does not serve
// on DB2 yet (XML columns and indexes): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_xml.h"

int DB_xml_alter_index(_DB_ConnectionRecord* conn, _ZE_XmlColumnInfo* column,
                       const _ZE_XmlIndexInfo* old_index, int redo, int* changed) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_xml_redo_alter_index(_DB_ConnectionRecord* conn, const _ZE_XmlColumnInfo* column) {
    return DB_ERR_NOT_SUPPORTED;
}
