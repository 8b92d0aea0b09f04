// The calls of the interface to the server that this layer does not serve
// on DB2 yet (streams): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_streams.h"

int db_row_lock_bind_parameters(_DB_StreamRecord* stream, int32_t on) {
    return DB_ERR_NOT_SUPPORTED;
}

void db_row_lock_free(_DB_StreamRecord* stream) {}
