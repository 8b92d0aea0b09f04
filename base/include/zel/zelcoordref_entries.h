// The public entries of coordinate references and the point snapping table, one line each, in the
// form zelentry.h describes: ZEL_TRACED_ENTRY for an entry whose public form writes the call trace
// around its implementation, ZEL_API_ENTRY for one passing to its implementation (name with _API
// added); both public forms are made in clcoordref_public.cpp. The public header zel_coordref.h
// declares the public entries from this list (C linkage), zelcoordref.h also the implementations;
// the library exports exactly these names, and its exported-symbol test reads the same list. Define
// the forms, include this file, undefine them. (No include guard: it is meant to be read more than
// once.)

ZEL_TRACED_ENTRY(int, ZE_coordref_create, ZE_coordref_create_API, "ZE_coordref_create",
                 (ZE_COORDREF * coordref), (coordref),
                 (ZT_OPAQUE("ZE_COORDREF", "coordref", coordref, "A/"),
                  ZT_NEW(coordref, "*coordref", coordref, "/av")))
ZEL_TRACED_ENTRY(int, ZE_coordref_free, ZE_coordref_free_API, "ZE_coordref_free",
                 (ZE_COORDREF coordref), (coordref),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_coordref_duplicate, ZE_coordref_duplicate_API, "ZE_coordref_duplicate",
                 (ZE_COORDREF src_ref, ZE_COORDREF tgt_ref), (src_ref, tgt_ref),
                 (ZT(coordref, "src_ref", src_ref, "AV/"), ZT(coordref, "tgt_ref", tgt_ref, "A/a")))
// The systems are handed out as copies the caller deletes (pe_coordsys_del,
// pe_vertcs_del); the setters copy what they are given (null removes).
ZEL_TRACED_ENTRY(int, ZE_coordref_get_coordsys, ZE_coordref_get_coordsys_API,
                 "ZE_coordref_get_coordsys", (ZE_COORDREF coordref, PE_COORDSYS* cs),
                 (coordref, cs),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OPAQUE("PE_COORDSYS", "cs", cs, "A/"),
                  ZT_NEW_OPAQUE("PE_COORDSYS", "*cs", cs, "/a")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_coordsys, ZE_coordref_set_coordsys_API,
                 "ZE_coordref_set_coordsys", (ZE_COORDREF coordref, PE_COORDSYS cs), (coordref, cs),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OPAQUE("PE_COORDSYS", "cs", cs, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_vertcs, ZE_coordref_get_vertcs_API, "ZE_coordref_get_vertcs",
                 (ZE_COORDREF coordref, PE_VERTCS* vcs), (coordref, vcs),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OPAQUE("PE_VERTCS", "vcs", vcs, "A/"),
                  ZT_NEW_OPAQUE("PE_COORDSYS", "*vcs", vcs, "/a")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_vertcs, ZE_coordref_set_vertcs_API, "ZE_coordref_set_vertcs",
                 (ZE_COORDREF coordref, PE_VERTCS vcs), (coordref, vcs),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OPAQUE("PE_COORDSYS", "vcs", vcs, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_id, ZE_coordref_get_id_API, "ZE_coordref_get_id",
                 (ZE_COORDREF coordref, LONG* coordsys_id), (coordref, coordsys_id),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(long, "coordsys_id", coordsys_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_by_id, ZE_coordref_set_by_id_API, "ZE_coordref_set_by_id",
                 (ZE_COORDREF coordref, LONG coordsys_id), (coordref, coordsys_id),
                 (ZT(coordref, "coordref", coordref, "A/v"),
                  ZT(long, "coordsys_id", &coordsys_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_vertcs_get_id, ZE_coordref_vertcs_get_id_API,
                 "ZE_coordref_vertcs_get_id", (ZE_COORDREF coordref, LONG* vertcs_id),
                 (coordref, vertcs_id),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(long, "vertcs_id", vertcs_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_vertcs_set_by_id, ZE_coordref_vertcs_set_by_id_API,
                 "ZE_coordref_vertcs_set_by_id", (ZE_COORDREF coordref, LONG vertcs_id),
                 (coordref, vertcs_id),
                 (ZT(coordref, "coordref", coordref, "A/v"),
                  ZT(long, "vertcs_id", &vertcs_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_precision, ZE_coordref_get_precision_API,
                 "ZE_coordref_get_precision", (ZE_COORDREF coordref, LONG* precision),
                 (coordref, precision),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(long, "precision", precision, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_precision, ZE_coordref_set_precision_API,
                 "ZE_coordref_set_precision", (ZE_COORDREF coordref, LONG precision),
                 (coordref, precision),
                 (ZT(coordref, "coordref", coordref, "A/v"),
                  ZT(long, "precision", &precision, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_srid, ZE_coordref_get_srid_API, "ZE_coordref_get_srid",
                 (ZE_COORDREF coordref, LONG* srid), (coordref, srid),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT_OK(long, "srid", srid, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_xy, ZE_coordref_get_xy_API, "ZE_coordref_get_xy",
                 (ZE_COORDREF coordref, LFLOAT* falsex, LFLOAT* falsey, LFLOAT* xyunits),
                 (coordref, falsex, falsey, xyunits),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT_OK(lfloat, "falsex", falsex, "A/v"),
                  ZT_OK(lfloat, "falsey", falsey, "A/v"), ZT_OK(lfloat, "xyunits", xyunits, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_xy, ZE_coordref_set_xy_API, "ZE_coordref_set_xy",
                 (ZE_COORDREF coordref, LFLOAT falsex, LFLOAT falsey, LFLOAT xyunits),
                 (coordref, falsex, falsey, xyunits),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT(lfloat, "falsex", &falsex, "V/"),
                  ZT(lfloat, "falsey", &falsey, "V/"), ZT(lfloat, "xyunits", &xyunits, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_xy_envelope, ZE_coordref_get_xy_envelope_API,
                 "ZE_coordref_get_xy_envelope", (ZE_COORDREF coordref, ZE_ENVELOPE* extent),
                 (coordref, extent),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(envelope, "extent", extent, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_xy_by_envelope, ZE_coordref_set_xy_by_envelope_API,
                 "ZE_coordref_set_xy_by_envelope",
                 (ZE_COORDREF coordref, const ZE_ENVELOPE* extent), (coordref, extent),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT(envelope, "extent", extent, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_xy_cluster_tol, ZE_coordref_get_xy_cluster_tol_API,
                 "ZE_coordref_get_xy_cluster_tol", (ZE_COORDREF coordref, LFLOAT* xycluster_tol),
                 (coordref, xycluster_tol),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(lfloat, "xycluster_tol", xycluster_tol, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_xy_cluster_tol, ZE_coordref_set_xy_cluster_tol_API,
                 "ZE_coordref_set_xy_cluster_tol", (ZE_COORDREF coordref, LFLOAT xycluster_tol),
                 (coordref, xycluster_tol),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT(lfloat, "xycluster_tol", &xycluster_tol, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_z, ZE_coordref_get_z_API, "ZE_coordref_get_z",
                 (ZE_COORDREF coordref, LFLOAT* falsez, LFLOAT* zunits), (coordref, falsez, zunits),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT_OK(lfloat, "falsez", falsez, "A/v"),
                  ZT_OK(lfloat, "zunits", zunits, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_z, ZE_coordref_set_z_API, "ZE_coordref_set_z",
                 (ZE_COORDREF coordref, LFLOAT falsez, LFLOAT zunits), (coordref, falsez, zunits),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT(lfloat, "falsez", &falsez, "V/"),
                  ZT(lfloat, "zunits", &zunits, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_z_range, ZE_coordref_get_z_range_API,
                 "ZE_coordref_get_z_range",
                 (ZE_COORDREF coordref, LFLOAT* min_value, LFLOAT* max_value),
                 (coordref, min_value, max_value),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(lfloat, "min_value", min_value, "A/v"),
                  ZT_OK(lfloat, "max_value", max_value, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_z_by_range, ZE_coordref_set_z_by_range_API,
                 "ZE_coordref_set_z_by_range",
                 (ZE_COORDREF coordref, LFLOAT min_zvalue, LFLOAT max_zvalue),
                 (coordref, min_zvalue, max_zvalue),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT(lfloat, "min_zvalue", &min_zvalue, "V/"),
                  ZT(lfloat, "max_zvalue", &max_zvalue, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_z_cluster_tol, ZE_coordref_get_z_cluster_tol_API,
                 "ZE_coordref_get_z_cluster_tol", (ZE_COORDREF coordref, LFLOAT* zcluster_tol),
                 (coordref, zcluster_tol),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(lfloat, "zcluster_tol", zcluster_tol, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_z_cluster_tol, ZE_coordref_set_z_cluster_tol_API,
                 "ZE_coordref_set_z_cluster_tol", (ZE_COORDREF coordref, LFLOAT zcluster_tol),
                 (coordref, zcluster_tol),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT(lfloat, "zcluster_tol", &zcluster_tol, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_m, ZE_coordref_get_m_API, "ZE_coordref_get_m",
                 (ZE_COORDREF coordref, LFLOAT* falsem, LFLOAT* munits), (coordref, falsem, munits),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT_OK(lfloat, "falsem", falsem, "A/v"),
                  ZT_OK(lfloat, "munits", munits, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_m, ZE_coordref_set_m_API, "ZE_coordref_set_m",
                 (ZE_COORDREF coordref, LFLOAT falsem, LFLOAT munits), (coordref, falsem, munits),
                 (ZT(coordref, "coordref", coordref, "A/"), ZT(lfloat, "falsem", &falsem, "V/"),
                  ZT(lfloat, "munits", &munits, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_m_range, ZE_coordref_get_m_range_API,
                 "ZE_coordref_get_m_range",
                 (ZE_COORDREF coordref, LFLOAT* min_value, LFLOAT* max_value),
                 (coordref, min_value, max_value),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(lfloat, "min_value", min_value, "A/v"),
                  ZT_OK(lfloat, "max_value", max_value, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_m_by_range, ZE_coordref_set_m_by_range_API,
                 "ZE_coordref_set_m_by_range",
                 (ZE_COORDREF coordref, LFLOAT min_mvalue, LFLOAT max_mvalue),
                 (coordref, min_mvalue, max_mvalue),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT(lfloat, "min_mvalue", &min_mvalue, "V/"),
                  ZT(lfloat, "max_mvalue", &max_mvalue, "V/")))
ZEL_TRACED_ENTRY(int, ZE_coordref_get_m_cluster_tol, ZE_coordref_get_m_cluster_tol_API,
                 "ZE_coordref_get_m_cluster_tol", (ZE_COORDREF coordref, LFLOAT* mcluster_tol),
                 (coordref, mcluster_tol),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(lfloat, "mcluster_tol", mcluster_tol, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_m_cluster_tol, ZE_coordref_set_m_cluster_tol_API,
                 "ZE_coordref_set_m_cluster_tol", (ZE_COORDREF coordref, LFLOAT mcluster_tol),
                 (coordref, mcluster_tol),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT(lfloat, "mcluster_tol", &mcluster_tol, "V/")))
// description: room for ZE_COORDREF_DESCRIPTION_LEN units (bytes).
ZEL_TRACED_ENTRY(int, ZE_coordref_get_descriptionW, ZE_coordref_get_descriptionW_API,
                 "ZE_coordref_get_description", (ZE_COORDREF coordref, WCHAR* description),
                 (coordref, description),
                 (ZT(coordref, "coordref", coordref, "A/"),
                  ZT_OK(string, "description", description, "A/v")))
ZEL_API_ENTRY(int, ZE_coordref_get_description, (ZE_COORDREF coordref, CHAR* description),
              (coordref, description))
ZEL_TRACED_ENTRY(int, ZE_coordref_set_by_descriptionW, ZE_coordref_set_by_descriptionW_API,
                 "ZE_coordref_set_by_description", (ZE_COORDREF coordref, const WCHAR* description),
                 (coordref, description),
                 (ZT(coordref, "coordref", coordref, "A/v"),
                  ZT(string, "description", description, "V/")))
ZEL_API_ENTRY(int, ZE_coordref_set_by_description, (ZE_COORDREF coordref, const CHAR* description),
              (coordref, description))
// The point snapping tables: traced under their own names. zed is the
// query point's height by address (null: no height).
ZEL_TRACED_ENTRY(int, ZE_ptable_create, ZE_ptable_create_API, "ZE_ptable_create",
                 (const ZE_ENVELOPE* window, ZE_COORDREF coord_ref, ZE_PTABLE* table),
                 (window, coord_ref, table),
                 (ZT(envelope, "window", window, "V/"), ZT(coordref, "coord_ref", coord_ref, "AV/"),
                  ZT_OPAQUE("ZE_PTABLE", "table", table, "A/"),
                  ZT_NEW(ptable, "*table", table, "/av")))
ZEL_TRACED_ENTRY(void, ZE_ptable_free, ZE_ptable_free_API, "ZE_ptable_free", (ZE_PTABLE table),
                 (table), (ZT(ptable, "table", table, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_ptable_set_concurrency, ZE_ptable_set_concurrency_API,
                 "ZE_ptable_set_concurrency", (ZE_PTABLE table, LONG policy), (table, policy),
                 (ZT(ptable, "table", table, "A/"), ZT(long, "policy", &policy, "V/")))
ZEL_TRACED_ENTRY(int, ZE_ptable_add_point, ZE_ptable_add_point_API, "ZE_ptable_add_point",
                 (ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LONG count, ULONG mask),
                 (table, pt, zed, count, mask),
                 (ZT(ptable, "table", table, "A/"), ZT(point, "pt", pt, "A/"),
                  ZT(lfloat, "zed", zed, "A/"), ZT(long, "count", &count, "V/"),
                  ZT(ulong, "mask", &mask, "V/")))
ZEL_TRACED_ENTRY(int, ZE_ptable_delete_point, ZE_ptable_delete_point_API, "ZE_ptable_delete_point",
                 (ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LONG count, ULONG mask),
                 (table, pt, zed, count, mask),
                 (ZT(ptable, "table", table, "A/"), ZT(point, "pt", pt, "A/"),
                  ZT(lfloat, "zed", zed, "A/"), ZT(long, "count", &count, "V/"),
                  ZT(ulong, "mask", &mask, "V/")))
ZEL_TRACED_ENTRY(int, ZE_ptable_add_shape, ZE_ptable_add_shape_API, "ZE_ptable_add_shape",
                 (ZE_PTABLE table, ZE_SHAPE shape, ULONG mask), (table, shape, mask),
                 (ZT(ptable, "table", table, "A/"), ZT(shape, "shape", shape, "V/"),
                  ZT(ulong, "mask", &mask, "V/")))
ZEL_TRACED_ENTRY(int, ZE_ptable_delete_shape, ZE_ptable_delete_shape_API, "ZE_ptable_delete_shape",
                 (ZE_PTABLE table, ZE_SHAPE shape, ULONG mask), (table, shape, mask),
                 (ZT(ptable, "table", table, "A/"), ZT(shape, "shape", shape, "A/"),
                  ZT(ulong, "mask", &mask, "V/")))
// 1 when a vertex was found, 0 when none, or a negative code.
ZEL_TRACED_ENTRY(int, ZE_ptable_snap, ZE_ptable_snap_API, "ZE_ptable_snap",
                 (ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LFLOAT radius, ULONG mask,
                  ZE_SNAPPED_POINT* spt, LONG snapmode),
                 (table, pt, zed, radius, mask, spt, snapmode),
                 (ZT(ptable, "table", table, "A/"), ZT(point, "pt", pt, "V/"),
                  ZT(lfloat, "zed", zed, "V/"), ZT(lfloat, "radius", &radius, "V/"),
                  ZT(ulong, "mask", &mask, "V/"), ZT(snapped_point, "spt", spt, "A/v"),
                  ZT(long, "snapmode", &snapmode, "V/")))
// The number of vertices delivered, or a negative code. The mask is not
// traced.
ZEL_TRACED_ENTRY(int, ZE_ptable_get, ZE_ptable_get_API, "ZE_ptable_get",
                 (ZE_PTABLE table, const ZE_ENVELOPE* userwin, ULONG mask,
                  ZE_PTABLE_FUNCTION user_function, void* argument),
                 (table, userwin, mask, user_function, argument),
                 (ZT(ptable, "table", table, "A/"), ZT(envelope, "userwin", userwin, "V/"),
                  ZT(func, "user_function", reinterpret_cast<const void*>(user_function), "V/"),
                  ZT(void, "argument", argument, "V/")))
