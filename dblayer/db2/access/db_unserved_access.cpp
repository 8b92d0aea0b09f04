// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the access layer): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_access.h"

int DB_dbms_get_function_name(LONG* count, WCHAR*** names) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_dbms_get_reserved_keyword_list(LONG* count, WCHAR*** keywords) {
    return DB_ERR_NOT_SUPPORTED;
}

int DB_dbms_shape_attr_name(LONG* count, LONG* table_size, WCHAR (*names)[DB_SHAPE_ATTR_UNITS]) {
    return DB_ERR_NOT_SUPPORTED;
}
