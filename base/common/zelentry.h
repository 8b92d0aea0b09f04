// The one form of the public entries made from the entry lists. A list names
// each entry once:
//   ZEL_API_ENTRY(result type, public name, (parameters), (arguments))
// for an entry implemented under its name with _API added, and
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// for one implemented under its public name. The area's header declares both
// kinds from its list (ZEL_DECLARE_API_ENTRY, ZEL_DECLARE_ENTRY); the area's
// *_public.cpp defines every ZEL_API_ENTRY with ZEL_DEFINE_API_ENTRY and skips
// the others (ZEL_SKIP_ENTRY).
#pragma once

#include "zeltypes.h"

// The implementation and the exported public entry.
#define ZEL_DECLARE_API_ENTRY(type, name, params, args)                                            \
    type name##_API params;                                                                        \
    ZEL_PUBLIC type name params;
// The exported public entry alone.
#define ZEL_DECLARE_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
// The public entry over its implementation: the one place for the argument
// checks, the call trace and the error record of every public entry. Today
// it passes its arguments unchanged and answers what the implementation
// answers.
#define ZEL_DEFINE_API_ENTRY(type, name, params, args)                                             \
    type name params {                                                                             \
        return name##_API args;                                                                    \
    }
// An entry defined by its own source file.
#define ZEL_SKIP_ENTRY(type, name, params, args)
