// The public entries of the shape search table, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for an entry whose public form writes the call
// trace around its implementation, ZEL_API_ENTRY for one passing to its
// implementation (name with _API added); both public forms are made in
// clcoordref_public.cpp. The public header zel_coordref.h declares the public entries
// from this list (C linkage), zelstable.h also the implementations; the
// library exports exactly these names, and its exported-symbol test reads
// the same list. Define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_TRACED_ENTRY(int, ZE_stable_create, ZE_stable_create_API, "ZE_stable_create",
                 (const ZE_ENVELOPE* extent, ZE_COORDREF coord_ref, ZE_STABLE* sHandle),
                 (extent, coord_ref, sHandle),
                 (ZT(envelope, "extent", extent, "V/"), ZT(coordref, "coord_ref", coord_ref, "V/"),
                  ZT_OPAQUE("ZE_STABLE", "sHandle", sHandle, "A/"),
                  ZT_NEW(stable, "*sHandle", sHandle, "/av")))
ZEL_TRACED_ENTRY(void, ZE_stable_free, ZE_stable_free_API, "ZE_stable_free", (ZE_STABLE sHandle),
                 (sHandle), (ZT(stable, "sHandle", sHandle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_stable_set_concurrency, ZE_stable_set_concurrency_API,
                 "ZE_stable_set_concurrency", (ZE_STABLE sHandle, LONG policy), (sHandle, policy),
                 (ZT(stable, "sHandle", sHandle, "A/"), ZT(long, "policy", &policy, "V/")))
// Bytes accounted for the table and its shapes.
ZEL_TRACED_ENTRY(int, ZE_stable_size, ZE_stable_size_API, "ZE_stable_size", (ZE_STABLE sHandle),
                 (sHandle), (ZT(stable, "sHandle", sHandle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_stable_get_extent, ZE_stable_get_extent_API, "ZE_stable_get_extent",
                 (ZE_STABLE sHandle, ZE_ENVELOPE* extent), (sHandle, extent),
                 (ZT(stable, "sHandle", sHandle, "A/"), ZT(envelope, "extent", extent, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_stable_get_num_shapes, ZE_stable_get_num_shapes_API,
                 "ZE_stable_get_num_shapes", (ZE_STABLE sHandle), (sHandle),
                 (ZT(stable, "sHandle", sHandle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_stable_add_shape, ZE_stable_add_shape_API, "ZE_stable_add_shape",
                 (ZE_STABLE sHandle, ZE_SHAPE shape, LONG user_id, void* associated),
                 (sHandle, shape, user_id, associated),
                 (ZT(stable, "sHandle", sHandle, "A/"), ZT(shape, "shape", shape, "V/"),
                  ZT(long, "user_id", &user_id, "V/"), ZT(void, "associated", associated, "A/")))
// user_id 0: the shape just reported by a running search.
ZEL_TRACED_ENTRY(int, ZE_stable_delete_shape, ZE_stable_delete_shape_API, "ZE_stable_delete_shape",
                 (ZE_STABLE sHandle, LONG user_id), (sHandle, user_id),
                 (ZT(stable, "sHandle", sHandle, "A/"), ZT(long, "user_id", &user_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_stable_get_shape, ZE_stable_get_shape_API, "ZE_stable_get_shape",
                 (ZE_STABLE sHandle, LONG user_id, ZE_SHAPE* shape_ptr, void** associatedptr),
                 (sHandle, user_id, shape_ptr, associatedptr),
                 (ZT(stable, "sHandle", sHandle, "A/"), ZT(long, "user_id", &user_id, "V/"),
                  ZT_OPAQUE("ZE_SHAPE", "shape_ptr", shape_ptr, "A/"),
                  ZT(void, "associatedptr", associatedptr, "A/"),
                  ZT_NEW(shape, "*shape_ptr", shape_ptr, "/av")))
ZEL_TRACED_ENTRY(
    int, ZE_stable_searchW, ZE_stable_searchW_API, "ZE_stable_search",
    (ZE_STABLE sHandle, SHORT num_filters, const ZE_FILTER* filters, ZE_STABLE_FUNCTION func,
     void* argument),
    (sHandle, num_filters, filters, func, argument),
    (ZT(stable, "sHandle", sHandle, "A/"), ZT(short, "num_filters", &num_filters, "V/"),
     ZT(filter, "filters", filters, "A/"),
     ZT_EACH(filter, "filters[%d]", filters != nullptr ? num_filters : 0, &filters[zt_i], "V/"),
     ZT(func, "func", reinterpret_cast<const void*>(func), "V/"),
     ZT(void, "argument", argument, "V/")))
ZEL_API_ENTRY(int, ZE_stable_search,
              (ZE_STABLE sHandle, SHORT num_filters, const ZE_FILTERA* filters,
               ZE_STABLE_FUNCTION func, void* argument),
              (sHandle, num_filters, filters, func, argument))
