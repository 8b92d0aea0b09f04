// The public entries of the transformation records, one line each, in the
// form zelentry.h describes; each writes the call trace around its
// implementation (made in clstorage_trace.cpp). The public header
// zel_xform.h declares the public entries (C linkage), zelxform.h also the
// implementations. Define ZEL_TRACED_ENTRY, ZEL_API_ENTRY and
// ZEL_ENTRY, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

// reserved is handed on and not used.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_create, ZE_transforminfo_create_API,
                 "ZE_transforminfo_create", (ZE_TRANSFORMINFO * transform, LONG reserved),
                 (transform, reserved),
                 (ZT_OPAQUE("ZE_TRANSFORMINFO", "transform", transform, "A/"),
                  ZT_NEW(transforminfo, "*transform", transform, "/av")))
ZEL_TRACED_ENTRY(void, ZE_transforminfo_free, ZE_transforminfo_free_API, "ZE_transforminfo_free",
                 (ZE_TRANSFORMINFO transform), (transform),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT_NO_RETURN))
// The target must be a new (untyped) record; it gets copies of what the
// source owns.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_duplicate, ZE_transforminfo_duplicate_API,
                 "ZE_transforminfo_duplicate",
                 (ZE_TRANSFORMINFO src_transform, ZE_TRANSFORMINFO tgt_transform),
                 (src_transform, tgt_transform),
                 (ZT(transforminfo, "src_transform", src_transform, "AV/"),
                  ZT(transforminfo, "tgt_transform", tgt_transform, "A/")))
// name holds 256 units; names of 1 to 255 characters are set.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_get_nameW, ZE_transforminfo_get_nameW_API,
                 "ZE_transforminfo_get_name", (ZE_TRANSFORMINFO transform, WCHAR* name),
                 (transform, name),
                 (ZT(transforminfo, "transform", transform, "A/"),
                  ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_transforminfo_set_nameW, ZE_transforminfo_set_nameW_API,
                 "ZE_transforminfo_set_name", (ZE_TRANSFORMINFO transform, const WCHAR* name),
                 (transform, name),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT(string, "name", name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_transforminfo_get_type, ZE_transforminfo_get_type_API,
                 "ZE_transforminfo_get_type", (ZE_TRANSFORMINFO transform, LONG* type),
                 (transform, type),
                 (ZT(transforminfo, "transform", transform, "A/"),
                  ZT_OK(long, "type", type, "A/v")))
// A clone the caller deletes (null when none is set).
ZEL_TRACED_ENTRY(int, ZE_transforminfo_get_coordsys, ZE_transforminfo_get_coordsys_API,
                 "ZE_transforminfo_get_coordsys",
                 (ZE_TRANSFORMINFO transform, PE_COORDSYS* coordsys), (transform, coordsys),
                 (ZT(transforminfo, "transform", transform, "A/"),
                  ZT_OPAQUE("PE_COORDSYS", "coordsys", coordsys, "A/"),
                  ZT_NEW(coordsys, "*cs", coordsys, "/av")))
ZEL_TRACED_ENTRY(int, ZE_transforminfo_get_geogtran, ZE_transforminfo_get_geogtran_API,
                 "ZE_transforminfo_get_geogtran",
                 (ZE_TRANSFORMINFO transform, PE_GEOGTRAN* geogtran), (transform, geogtran),
                 (ZT(transforminfo, "transform", transform, "A/"),
                  ZT_OPAQUE("PE_GEOGTRAN", "geogtran", geogtran, "A/"),
                  ZT_NEW(geogtran, "*geogtran", geogtran, "/av")))
// The record keeps a clone; another type is released first.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_set_coordsys, ZE_transforminfo_set_coordsys_API,
                 "ZE_transforminfo_set_coordsys", (ZE_TRANSFORMINFO transform, PE_COORDSYS cs),
                 (transform, cs),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT(coordsys, "cs", cs, "V/")))
ZEL_TRACED_ENTRY(int, ZE_transforminfo_set_geogtran, ZE_transforminfo_set_geogtran_API,
                 "ZE_transforminfo_set_geogtran",
                 (ZE_TRANSFORMINFO transform, PE_GEOGTRAN geogtran), (transform, geogtran),
                 (ZT(transforminfo, "transform", transform, "A/"),
                  ZT(geogtran, "geogtran", geogtran, "V/")))
// polynomial receives the record's own coefficients.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_get_polynomial, ZE_transforminfo_get_polynomial_API,
                 "ZE_transforminfo_get_polynomial",
                 (ZE_TRANSFORMINFO transform, LONG* type, LFLOAT** polynomial),
                 (transform, type, polynomial),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT_OK(long, "type", type, "A/v"),
                  ZT_OPAQUE("LFLOAT **", "polynomial", polynomial, "A/"),
                  ZT_NEW_OPAQUE("LFLOAT *", "*polynomial", polynomial, "/a")))
// type 0, 1 or 2: 6, 12 or 20 coefficients.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_set_polynomial, ZE_transforminfo_set_polynomial_API,
                 "ZE_transforminfo_set_polynomial",
                 (ZE_TRANSFORMINFO transform, LONG type, const LFLOAT* polynomial),
                 (transform, type, polynomial),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT(long, "type", &type, "V/"),
                  ZT_OPAQUE("LFLOAT *", "polynomial", polynomial, "A/")))
// data receives the record's own block.
ZEL_TRACED_ENTRY(int, ZE_transforminfo_get_custom, ZE_transforminfo_get_custom_API,
                 "ZE_transforminfo_get_custom",
                 (ZE_TRANSFORMINFO transform, LONG* type, LONG* length, void** data),
                 (transform, type, length, data),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT_OK(long, "type", type, "A/v"),
                  ZT_OK(long, "length", length, "A/v"), ZT(void, "data", data, "A/"),
                  ZT_NEW(void, "data", data, "/a")))
ZEL_TRACED_ENTRY(int, ZE_transforminfo_set_custom, ZE_transforminfo_set_custom_API,
                 "ZE_transforminfo_set_custom",
                 (ZE_TRANSFORMINFO transform, LONG type, LONG length, const void* data),
                 (transform, type, length, data),
                 (ZT(transforminfo, "transform", transform, "A/"), ZT(long, "type", &type, "V/"),
                  ZT(long, "length", &length, "V/"), ZT(void, "data", data, "A/")))
// Narrow forms of the name, in the process's default code page.
ZEL_ENTRY(int, ZE_transforminfo_get_name, (ZE_TRANSFORMINFO transform, CHAR* name),
          (transform, name))
ZEL_ENTRY(int, ZE_transforminfo_set_name, (ZE_TRANSFORMINFO transform, const CHAR* name),
          (transform, name))
