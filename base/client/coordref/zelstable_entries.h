// The public entries of zelstable.h, one line each, in the form zelentry.h
// describes: ZEL_API_ENTRY for an entry implemented under its name with _API
// added (its public entry made in clcoordref_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelstable.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_API_ENTRY(int, ZE_stable_create,
              (const ZE_ENVELOPE* extent, ZE_COORDREF coord_ref, ZE_STABLE* sHandle),
              (extent, coord_ref, sHandle))
ZEL_API_ENTRY(void, ZE_stable_free, (ZE_STABLE sHandle), (sHandle))
ZEL_API_ENTRY(int, ZE_stable_set_concurrency, (ZE_STABLE sHandle, LONG policy), (sHandle, policy))
// Bytes accounted for the table and its shapes.
ZEL_API_ENTRY(int, ZE_stable_size, (ZE_STABLE sHandle), (sHandle))
ZEL_API_ENTRY(int, ZE_stable_get_extent, (ZE_STABLE sHandle, ZE_ENVELOPE* extent),
              (sHandle, extent))
ZEL_API_ENTRY(int, ZE_stable_get_num_shapes, (ZE_STABLE sHandle), (sHandle))
ZEL_API_ENTRY(int, ZE_stable_add_shape,
              (ZE_STABLE sHandle, ZE_SHAPE shape, LONG user_id, void* associated),
              (sHandle, shape, user_id, associated))
// user_id 0: the shape just reported by a running search.
ZEL_API_ENTRY(int, ZE_stable_delete_shape, (ZE_STABLE sHandle, LONG user_id), (sHandle, user_id))
ZEL_API_ENTRY(int, ZE_stable_get_shape,
              (ZE_STABLE sHandle, LONG user_id, ZE_SHAPE* shape_ptr, void** associatedptr),
              (sHandle, user_id, shape_ptr, associatedptr))
ZEL_API_ENTRY(int, ZE_stable_searchW,
              (ZE_STABLE sHandle, SHORT num_filters, const ZE_FILTER* filters,
               ZE_STABLE_FUNCTION func, void* argument),
              (sHandle, num_filters, filters, func, argument))
ZEL_ENTRY(int, ZE_stable_search,
          (ZE_STABLE sHandle, SHORT num_filters, const ZE_FILTERA* filters, ZE_STABLE_FUNCTION func,
           void* argument),
          (sHandle, num_filters, filters, func, argument))
