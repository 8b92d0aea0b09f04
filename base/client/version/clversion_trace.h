// What the public entries of the state and version areas need: the trace
// frame and the implementations, and the row that writes the second time
// stamp of a list's free in the timing modes.
#pragma once

#include "cltrace.h"
#include "zelversionapi.h"

#define ZT_SECOND_TIME                                                                             \
    ZES_trace_row("/v", ZES_ROW_ALWAYS, [&](int) {                                                 \
        if ((ZES_Trace.mode.load(std::memory_order_relaxed) &                                      \
             (ZES_TRACE_MINUTES | ZES_TRACE_HOURS)) != 0)                                          \
            ZES_apitrace_time();                                                                   \
    })
