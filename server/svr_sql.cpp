// Query streams on the server and their row buffers (see svr_sql.h).
#include "svr_sql.h"

#include <cstdlib>

#include "zelerror.h"

// Answers the calls that set up, run, buffer and send a query with ZE_IOMGR_NOT_AVAILABLE, leaving
// their arguments untouched. Only the blob reset reports success, and only the release changes a
// stream, by freeing its query.
int init_query(_SV_StreamRecord*, _ZE_QueryInfo*) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int S_init_layer_or_logfile_query(_SV_StreamRecord*, _ZE_QueryInfo*, _ZE_LogFile*,
                                  _ZE_LayerRecord*) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int prepare_sql(_SV_StreamRecord*, const WCHAR*) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int execute_stream(ZES_CHANNEL*, _SV_StreamRecord*) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int load_buffer(ZES_CHANNEL*, _SV_StreamRecord*, LONG) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int next_buffer(ZES_CHANNEL*, _SV_StreamRecord*) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int send_blob_on_socket(_SV_StreamRecord*, ZES_CHANNEL*, SHORT) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int S_put_blobs_in_chunks(_SV_StreamRecord*) {
    return ZE_IOMGR_NOT_AVAILABLE;
}
int S_reset_previous_blobs(_SV_StreamRecord*) {
    return 0;
}
// Clearing the pointer after the free lets a stream be released twice without a double free. The
// query has to come from malloc or calloc to match.
void sql_stream_release(_SV_StreamRecord* stream) {
    if (stream == nullptr || stream->query == nullptr)
        return;
    std::free(stream->query);
    stream->query = nullptr;
}
