// The call trace: the switches that write every traced entry's call, its
// arguments and its result to a file. The trace also starts from the
// environment (ZELTRACELOC, ZELTRACEMODE) when a connection is made while
// it is off.
#ifndef ZEL_ZEL_TRACE_H
#define ZEL_ZEL_TRACE_H

#include "zeltypes.h"

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zeltrace_entries.h"

#include "zel_declare_end.h"

#endif
