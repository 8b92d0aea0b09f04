// The calls of the interface to the server that this layer does not serve
// on DB2 yet (spatial search): each answers -1013, "ZEL does not support
// this function on this DBMS", and changes nothing.
#include "zeldb_spatial.h"

_DB_StreamRecord* DB_reset_search_query(_DB_StreamRecord* stream) {
    return nullptr;
}

int DB_stream_reset_search_envelope(_DB_StreamRecord* stream, const int64_t search_envelope[4]) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_layer_grid_sizes(const _ZE_LayerRecord* layer, int64_t sizes[3]) {
    return DB_ERR_NOT_SUPPORTED;
}

int db_stream_is_search(const _DB_StreamRecord* stream) {
    return DB_ERR_NOT_SUPPORTED;
}

_ZE_ShapeRecord* db_stream_search_feature(_DB_StreamRecord* stream) {
    return nullptr;
}
