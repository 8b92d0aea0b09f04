// A statement of no rows run from the client, for tests that make and fill
// their tables through a connection.
#pragma once

#include "zelstreamapi.h"

namespace zelclient {

// sql prepared and executed on a stream of its own (freed after); its
// status.
inline int runSql(ZE_CONNECTION c, const char16_t* sql) {
    ZE_STREAM s = nullptr;
    int rc = ZE_stream_create(c, &s);
    if (rc == 0)
        rc = ZE_stream_prepare_sqlW(s, sql);
    if (rc == 0)
        rc = ZE_stream_execute(s);
    if (s != nullptr)
        ZE_stream_free(s);
    return rc;
}

} // namespace zelclient
