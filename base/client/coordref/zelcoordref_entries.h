// The public entries of zelcoordref.h, one line each, in the form zelentry.h
// describes: ZEL_API_ENTRY for an entry implemented under its name with _API
// added (its public entry made in clcoordref_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelcoordref.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_API_ENTRY(int, ZE_coordref_create, (ZE_COORDREF * coordref), (coordref))
ZEL_API_ENTRY(int, ZE_coordref_free, (ZE_COORDREF coordref), (coordref))
ZEL_API_ENTRY(int, ZE_coordref_duplicate, (ZE_COORDREF src_ref, ZE_COORDREF tgt_ref),
              (src_ref, tgt_ref))
// The systems are handed out as copies the caller deletes (pe_coordsys_del,
// pe_vertcs_del); the setters copy what they are given (null removes).
ZEL_API_ENTRY(int, ZE_coordref_get_coordsys, (ZE_COORDREF coordref, pe_object** cs), (coordref, cs))
ZEL_API_ENTRY(int, ZE_coordref_set_coordsys, (ZE_COORDREF coordref, pe_object* cs), (coordref, cs))
ZEL_API_ENTRY(int, ZE_coordref_get_vertcs, (ZE_COORDREF coordref, pe_object** vcs), (coordref, vcs))
ZEL_API_ENTRY(int, ZE_coordref_set_vertcs, (ZE_COORDREF coordref, pe_object* vcs), (coordref, vcs))
ZEL_API_ENTRY(int, ZE_coordref_get_id, (ZE_COORDREF coordref, LONG* coordsys_id),
              (coordref, coordsys_id))
ZEL_API_ENTRY(int, ZE_coordref_set_by_id, (ZE_COORDREF coordref, LONG coordsys_id),
              (coordref, coordsys_id))
ZEL_API_ENTRY(int, ZE_coordref_vertcs_get_id, (ZE_COORDREF coordref, LONG* vertcs_id),
              (coordref, vertcs_id))
ZEL_API_ENTRY(int, ZE_coordref_vertcs_set_by_id, (ZE_COORDREF coordref, LONG vertcs_id),
              (coordref, vertcs_id))
ZEL_API_ENTRY(int, ZE_coordref_get_precision, (ZE_COORDREF coordref, LONG* precision),
              (coordref, precision))
ZEL_API_ENTRY(int, ZE_coordref_set_precision, (ZE_COORDREF coordref, LONG precision),
              (coordref, precision))
ZEL_API_ENTRY(int, ZE_coordref_get_srid, (ZE_COORDREF coordref, LONG* srid), (coordref, srid))
ZEL_API_ENTRY(int, ZE_coordref_get_xy,
              (ZE_COORDREF coordref, LFLOAT* falsex, LFLOAT* falsey, LFLOAT* xyunits),
              (coordref, falsex, falsey, xyunits))
ZEL_API_ENTRY(int, ZE_coordref_set_xy,
              (ZE_COORDREF coordref, LFLOAT falsex, LFLOAT falsey, LFLOAT xyunits),
              (coordref, falsex, falsey, xyunits))
ZEL_API_ENTRY(int, ZE_coordref_get_xy_envelope, (ZE_COORDREF coordref, ZE_ENVELOPE* extent),
              (coordref, extent))
ZEL_API_ENTRY(int, ZE_coordref_set_xy_by_envelope,
              (ZE_COORDREF coordref, const ZE_ENVELOPE* extent), (coordref, extent))
ZEL_API_ENTRY(int, ZE_coordref_get_xy_cluster_tol, (ZE_COORDREF coordref, LFLOAT* xycluster_tol),
              (coordref, xycluster_tol))
ZEL_API_ENTRY(int, ZE_coordref_set_xy_cluster_tol, (ZE_COORDREF coordref, LFLOAT xycluster_tol),
              (coordref, xycluster_tol))
ZEL_API_ENTRY(int, ZE_coordref_get_z, (ZE_COORDREF coordref, LFLOAT* falsez, LFLOAT* zunits),
              (coordref, falsez, zunits))
ZEL_API_ENTRY(int, ZE_coordref_set_z, (ZE_COORDREF coordref, LFLOAT falsez, LFLOAT zunits),
              (coordref, falsez, zunits))
ZEL_API_ENTRY(int, ZE_coordref_get_z_range,
              (ZE_COORDREF coordref, LFLOAT* min_value, LFLOAT* max_value),
              (coordref, min_value, max_value))
ZEL_API_ENTRY(int, ZE_coordref_set_z_by_range,
              (ZE_COORDREF coordref, LFLOAT min_zvalue, LFLOAT max_zvalue),
              (coordref, min_zvalue, max_zvalue))
ZEL_API_ENTRY(int, ZE_coordref_get_z_cluster_tol, (ZE_COORDREF coordref, LFLOAT* zcluster_tol),
              (coordref, zcluster_tol))
ZEL_API_ENTRY(int, ZE_coordref_set_z_cluster_tol, (ZE_COORDREF coordref, LFLOAT zcluster_tol),
              (coordref, zcluster_tol))
ZEL_API_ENTRY(int, ZE_coordref_get_m, (ZE_COORDREF coordref, LFLOAT* falsem, LFLOAT* munits),
              (coordref, falsem, munits))
ZEL_API_ENTRY(int, ZE_coordref_set_m, (ZE_COORDREF coordref, LFLOAT falsem, LFLOAT munits),
              (coordref, falsem, munits))
ZEL_API_ENTRY(int, ZE_coordref_get_m_range,
              (ZE_COORDREF coordref, LFLOAT* min_value, LFLOAT* max_value),
              (coordref, min_value, max_value))
ZEL_API_ENTRY(int, ZE_coordref_set_m_by_range,
              (ZE_COORDREF coordref, LFLOAT min_mvalue, LFLOAT max_mvalue),
              (coordref, min_mvalue, max_mvalue))
ZEL_API_ENTRY(int, ZE_coordref_get_m_cluster_tol, (ZE_COORDREF coordref, LFLOAT* mcluster_tol),
              (coordref, mcluster_tol))
ZEL_API_ENTRY(int, ZE_coordref_set_m_cluster_tol, (ZE_COORDREF coordref, LFLOAT mcluster_tol),
              (coordref, mcluster_tol))
// description: room for ZE_COORDREF_DESCRIPTION_LEN units (bytes).
ZEL_API_ENTRY(int, ZE_coordref_get_descriptionW, (ZE_COORDREF coordref, WCHAR* description),
              (coordref, description))
ZEL_ENTRY(int, ZE_coordref_get_description, (ZE_COORDREF coordref, CHAR* description),
          (coordref, description))
ZEL_API_ENTRY(int, ZE_coordref_set_by_descriptionW,
              (ZE_COORDREF coordref, const WCHAR* description), (coordref, description))
ZEL_ENTRY(int, ZE_coordref_set_by_description, (ZE_COORDREF coordref, const CHAR* description),
          (coordref, description))
ZEL_API_ENTRY(int, ZE_ptable_create,
              (const ZE_ENVELOPE* window, ZE_COORDREF coord_ref, ZE_PTABLE* table),
              (window, coord_ref, table))
ZEL_API_ENTRY(void, ZE_ptable_free, (ZE_PTABLE table), (table))
ZEL_API_ENTRY(int, ZE_ptable_set_concurrency, (ZE_PTABLE table, LONG policy), (table, policy))
ZEL_API_ENTRY(int, ZE_ptable_add_point,
              (ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LONG count, ULONG mask),
              (table, pt, zed, count, mask))
ZEL_API_ENTRY(int, ZE_ptable_delete_point,
              (ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LONG count, ULONG mask),
              (table, pt, zed, count, mask))
ZEL_API_ENTRY(int, ZE_ptable_add_shape, (ZE_PTABLE table, ZE_SHAPE shape, ULONG mask),
              (table, shape, mask))
ZEL_API_ENTRY(int, ZE_ptable_delete_shape, (ZE_PTABLE table, ZE_SHAPE shape, ULONG mask),
              (table, shape, mask))
// 1 when a vertex was found, 0 when none, or a negative code.
ZEL_API_ENTRY(int, ZE_ptable_snap,
              (ZE_PTABLE table, const ZE_POINT* pt, const LFLOAT* zed, LFLOAT radius, ULONG mask,
               ZE_SNAPPED_POINT* spt, LONG snapmode),
              (table, pt, zed, radius, mask, spt, snapmode))
// The number of vertices delivered, or a negative code.
ZEL_API_ENTRY(int, ZE_ptable_get,
              (ZE_PTABLE table, const ZE_ENVELOPE* userwin, ULONG mask,
               ZE_PTABLE_FUNCTION user_function, void* argument),
              (table, userwin, mask, user_function, argument))
