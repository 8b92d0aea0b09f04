// The shape search table of the engine client (ZE_STABLE): read-only copies
// of shapes under positive user ids with a caller's pointer each, searched
// with the spatial filters of a query (ZE_FILTER, zeldata.h) and reported
// one by one to a callback. It lives in the client only and follows the
// connection concurrency policies, like the point snapping table.
#pragma once

#include "zelcoordref.h"
#include "zeldataapi.h"

struct _ZE_STableRecord;
typedef _ZE_STableRecord* ZE_STABLE;

// The narrow form of a spatial filter: texts in the process's code page, no
// compiled comparison.
struct ZE_FILTERA {
    CHAR table[ZE_FILTER_TABLE_UNITS];
    CHAR column[ZE_FILTER_COLUMN_UNITS];
    LONG filter_type;
    ZE_SHAPE shape;
    LONG id;
    CHAR id_table[ZE_FILTER_TABLE_UNITS];
    LONG method;
    BOOL truth;
    CHAR* cbm_source; // the comparison text of method 16
};

// Called for every shape that passes the filters with the table's stored
// copy (read only), its user id, the caller's pointer and one relation mask
// per filter; 0 stops the search.
typedef LONG (*ZE_STABLE_FUNCTION)(void* argument, ZE_SHAPE shape, LONG user_id, void* associated,
                                   SHORT num_filters, const LONG* masks);

#define ZEL_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#include "zelstable_entries.h"
#undef ZEL_ENTRY

// The implementations behind the public entries (same arguments and results).
int ZE_stable_create_API(const ZE_ENVELOPE* extent, ZE_COORDREF coord_ref, ZE_STABLE* sHandle);
void ZE_stable_free_API(ZE_STABLE sHandle);
int ZE_stable_set_concurrency_API(ZE_STABLE sHandle, LONG policy);
int ZE_stable_size_API(ZE_STABLE sHandle);
int ZE_stable_get_extent_API(ZE_STABLE sHandle, ZE_ENVELOPE* extent);
int ZE_stable_get_num_shapes_API(ZE_STABLE sHandle);
int ZE_stable_add_shape_API(ZE_STABLE sHandle, ZE_SHAPE shape, LONG user_id, void* associated);
int ZE_stable_delete_shape_API(ZE_STABLE sHandle, LONG user_id);
int ZE_stable_get_shape_API(ZE_STABLE sHandle, LONG user_id, ZE_SHAPE* shape_ptr,
                            void** associatedptr);
int ZE_stable_searchW_API(ZE_STABLE sHandle, SHORT num_filters, const ZE_FILTER* filters,
                          ZE_STABLE_FUNCTION func, void* argument);
