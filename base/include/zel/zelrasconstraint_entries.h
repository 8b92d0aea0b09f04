// The public calls on raster query constraints, one line each, in the form
// zelentry.h describes. The implementations are in clrasconstraint.cpp,
// the public entries in clrasconstraint_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// A new constraint selects all bands of level 0 without a pixel window.
ZEL_TRACED_ENTRY(int, ZE_rasconstraint_create, ZE_rasconstraint_create_API, "ZE_rasconstraint_create", (ZE_RASCONSTRAINT** handle), (handle), ())
ZEL_TRACED_ENTRY(int, ZE_rasconstraint_reset, ZE_rasconstraint_reset_API, "ZE_rasconstraint_reset", (ZE_RASCONSTRAINT* handle), (handle), (ZT(rasterconstraint, "handle", handle, "A/a")))
ZEL_TRACED_ENTRY(void, ZE_rasconstraint_free, ZE_rasconstraint_free_API, "ZE_rasconstraint_free", (ZE_RASCONSTRAINT* handle), (handle), (ZT(rasterconstraint, "handle", handle, "A/"), ZT_NO_RETURN))
// num_bands band numbers (1-based), none twice.
ZEL_TRACED_ENTRY(int, ZE_rasconstraint_set_bands, ZE_rasconstraint_set_bands_API, "ZE_rasconstraint_set_bands", (ZE_RASCONSTRAINT* handle, LONG num_bands, const LONG* band_nbr), (handle, num_bands, band_nbr), (ZT(rasterconstraint, "handle", handle, "A/"), ZT(long, "num_bands", &num_bands, "V/"), ZT(long, "band_nbr", band_nbr, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasconstraint_set_level, ZE_rasconstraint_set_level_API, "ZE_rasconstraint_set_level", (ZE_RASCONSTRAINT* handle, LONG level), (handle, level), (ZT(rasterconstraint, "handle", handle, "A/"), ZT(long, "level", &level, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasconstraint_set_interleave, ZE_rasconstraint_set_interleave_API, "ZE_rasconstraint_set_interleave", (ZE_RASCONSTRAINT* handle, LONG interleave), (handle, interleave), (ZT(rasterconstraint, "handle", handle, "A/")))
// A pixel window: columns minx to maxx, rows miny to maxy.
ZEL_TRACED_ENTRY(int, ZE_rasconstraint_set_envelope, ZE_rasconstraint_set_envelope_API, "ZE_rasconstraint_set_envelope", (ZE_RASCONSTRAINT* handle, LONG minx, LONG miny, LONG maxx, LONG maxy), (handle, minx, miny, maxx, maxy), (ZT(rasterconstraint, "handle", handle, "A/"), ZT(long, "minx", &minx, "V/"), ZT(long, "miny", &miny, "V/"), ZT(long, "maxx", &maxx, "V/"), ZT(long, "maxy", &maxy, "V/")))

// clang-format on
