// The one form of the public entries made from the entry lists. A list names
// each entry once:
//   ZEL_API_ENTRY(result type, public name, (parameters), (arguments))
// for an entry implemented under its name with _API added whose public
// entry writes no trace (among them the narrow-text and 32-bit forms:
// converters whose implementation calls the wide public entry, so that a
// call is traced once, under the wide entry's name), and
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// for one whose source file defines the public entry itself, and
//   ZEL_TRACED_ENTRY(result type, public name, implementation, trace name,
//                    (parameters), (arguments), (rows))
// for an entry whose public form writes the call trace around its
// implementation. The rows say which line each argument gives before and
// after the call: ZT(printer, label, value, "before/after"), the letters A
// (input address), V (input value), a (output address), v (output value);
// base/client/trace/cltrace.h has them all. Turning an entry from
// ZEL_API_ENTRY into ZEL_TRACED_ENTRY changes its one line and nothing else.
//
// An area with a public header in include/zel keeps its lists there; the
// public header declares the public entries from them with C linkage
// (zel_declare_begin.h, zel_declare_end.h) and must come first. The area's
// internal header declares every kind from its list (ZEL_DECLARE_API_ENTRY,
// ZEL_DECLARE_ENTRY, ZEL_DECLARE_TRACED_ENTRY); the area's *_public.cpp (or
// *_trace.cpp) defines every ZEL_API_ENTRY with ZEL_DEFINE_API_ENTRY, every
// ZEL_TRACED_ENTRY with ZEL_DEFINE_TRACED_ENTRY (after including
// cltrace.h) and skips the others (ZEL_SKIP_ENTRY).
#pragma once

#include "zeltypes.h"

// The implementation and the exported public entry.
#define ZEL_DECLARE_API_ENTRY(type, name, params, args)                                            \
    type name##_API params;                                                                        \
    ZEL_PUBLIC type name params;
// The implementation, named in the entry, and the exported public entry.
#define ZEL_DECLARE_TRACED_ENTRY(type, name, impl, tname, params, args, rows)                      \
    type impl params;                                                                              \
    ZEL_PUBLIC type name params;
// The exported public entry alone.
#define ZEL_DECLARE_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
// The public entry over its implementation: the one place for what every
// public entry does around its implementation. It passes its arguments
// unchanged and answers what the implementation answers: a public entry
// never changes an argument nor reports an error of its own. The argument
// checks are the implementation's, and so is the error record: an
// implementation that holds a connection leaves through
// ZES_connection_return (or ZES_stream_return), which keeps a failure as the
// connection's last error.
#define ZEL_DEFINE_API_ENTRY(type, name, params, args)                                             \
    type name params {                                                                             \
        return name##_API args;                                                                    \
    }
// An entry defined by its own source file.
#define ZEL_SKIP_ENTRY(type, name, params, args)
// The traced public entry over its implementation (needs cltrace.h): with
// the trace off one relaxed load of the trace mode and the call (the traced
// frame is a function of its own, so the arguments stay where they are);
// with it on the frame of ZES_traced_call writes the header, the rows and
// the result.
#define ZEL_DEFINE_TRACED_ENTRY(type, name, impl, tname, params, args, rows)                       \
    [[gnu::noinline, gnu::cold]] static type name##_traced params {                                \
        return ZES_traced_call<type, &impl>(                                                       \
            tname, [&]() -> type { return impl args; },                                            \
            [&](ZesTracePass& zt_pass) { zt_pass.lines rows; });                                   \
    }                                                                                              \
    type name params {                                                                             \
        if (__builtin_expect(ZES_trace_calls_off(), 1))                                            \
            return ZES_untraced_call<type, &impl>([&]() -> type { return impl args; });            \
        return name##_traced args;                                                                 \
    }
