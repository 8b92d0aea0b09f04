// The create call of the records handed out as handles: a connection in the
// process, then a zeroed record with its tag and defaults. Used by the
// record sources of this folder only.
#pragma once

#include <cstdlib>

#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"

namespace zschema {

// null_out: the code for a null out pointer. out is null on every failure.
template <typename R> int createRecord(R** out, int (*initialize)(R*), int null_out) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return null_out;
    *out = nullptr;
    auto* r = static_cast<R*>(ZES_calloc(1, sizeof(R)));
    if (r == nullptr)
        return ZE_OUT_OF_CLMEM;
    initialize(r);
    *out = r;
    return 0;
}

} // namespace zschema
