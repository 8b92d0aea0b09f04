// The calls of the interface to the server that this layer does not serve
// on DB2 yet (the shared state and the instance): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_instance.h"

int DBS_layer_make_sequence_name(_DB_ConnectionRecord* conn, const WCHAR* owner, uint32_t layer_id,
                                 WCHAR* out) {
    return DB_ERR_NOT_SUPPORTED;
}
