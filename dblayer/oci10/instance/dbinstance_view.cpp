// What the per-connection server reads of a connection record.
#include "dbconn.h"
#include "zeldb_instance.h"

// The pointer leads into the connection record itself, so it holds only as long as that record and
// shows later changes.
const DB_InstanceRelease* DB_instance_release_record(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? &conn->instance_release : nullptr;
}

const char* DB_instance_client_locale(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->server_link.client_locale : nullptr;
}

// Copies the whole error record over the connection's last error; with either pointer null nothing
// changes.
void DB_instance_set_xerr(_DB_ConnectionRecord* conn, const ZE_ERRORW* record) {
    if (conn != nullptr && record != nullptr)
        conn->xerr = *record;
}

const _ZE_ServerInfoRecord* DB_instance_server_config(const _DB_ConnectionRecord* conn) {
    return conn != nullptr ? conn->server_config : nullptr;
}
