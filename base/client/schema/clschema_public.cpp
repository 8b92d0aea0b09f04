// Public entries of the schema and administration calls: each passes its
// arguments unchanged to the implementation with _API added (declared in
// zelschemaapi.h from the same list).
#include "zelschemaapi.h"

#define ZEL_ENTRY(type, name, params, args)
#define ZEL_API_ENTRY(type, name, params, args)                                                    \
    type name params {                                                                             \
        return name##_API args;                                                                    \
    }
#include "zelschemaapi_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_ENTRY
