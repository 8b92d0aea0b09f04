// The public shape, annotation and CAD entries, one line each, in the form
// zelentry.h describes:
//   ZEL_TRACED_ENTRY(result type, public name, implementation, trace name,
//                    (parameters), (arguments), (rows))
// for the shape calls, whose public entry writes the call trace around the
// implementation (the public name with _API added), and
//   ZEL_API_ENTRY(result type, public name, (parameters), (arguments))
// for the others, whose public entry passes its arguments unchanged.
// Binary forms print by address: they carry no terminator. The public header
// zel_shape.h declares the public entries (C linkage), zelshapeapi.h the
// implementations and clshape_public.cpp defines the entries, all from this
// one list: define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

// Life cycle
ZEL_TRACED_ENTRY(int, ZE_shape_create, ZE_shape_create_API, "ZE_shape_create",
                 (ZE_COORDREF coord_ref, ZE_SHAPE* shape), (coord_ref, shape),
                 (ZT(coordref, "coord_ref", coord_ref, "A/"),
                  ZT_OPAQUE("ZE_SHAPE", "shape", shape, "A/"),
                  ZT_NEW(shape, "*shape", shape, "/av")))
ZEL_TRACED_ENTRY(void, ZE_shape_free, ZE_shape_free_API, "ZE_shape_free", (ZE_SHAPE shape), (shape),
                 (ZT(shape, "shape", shape, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(void, ZE_shape_free_array, ZE_shape_free_array_API, "ZE_shape_free_array",
                 (LONG num_shapes, ZE_SHAPE* shapelist), (num_shapes, shapelist),
                 (ZT(long, "num_shapes", &num_shapes, "V/"),
                  ZT_OPAQUE("ZE_SHAPE", "shapelist", shapelist, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_shape_duplicate, ZE_shape_duplicate_API, "ZE_shape_duplicate",
                 (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape), (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_make_nil, ZE_shape_make_nil_API, "ZE_shape_make_nil",
                 (ZE_SHAPE shape), (shape), (ZT(shape, "shape", shape, "A/")))

// Construction
ZEL_TRACED_ENTRY(int, ZE_shape_generate_point, ZE_shape_generate_point_API,
                 "ZE_shape_generate_point",
                 (LONG num_pts, const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                  ZE_SHAPE tgt_shape),
                 (num_pts, point_array, z, measure, tgt_shape),
                 (ZT(long, "num_pts", &num_pts, "V/"), ZT(point, "point_array", point_array, "A/"),
                  ZT(lfloat, "z", z, "A/"), ZT(lfloat, "measure", measure, "A/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_line, ZE_shape_generate_line_API, "ZE_shape_generate_line",
                 (LONG num_pts, LONG num_parts, const LONG* part_offsets,
                  const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                  ZE_SHAPE tgt_shape),
                 (num_pts, num_parts, part_offsets, point_array, z, measure, tgt_shape),
                 (ZT(long, "num_pts", &num_pts, "V/"), ZT(long, "num_parts", &num_parts, "V/"),
                  ZT(long, "part_offsets", part_offsets, "A/"),
                  ZT(point, "point_array", point_array, "A/"), ZT(lfloat, "z", z, "A/"),
                  ZT(lfloat, "measure", measure, "A/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_simple_line, ZE_shape_generate_simple_line_API,
                 "ZE_shape_generate_simple_line",
                 (LONG num_pts, LONG num_parts, const LONG* part_offsets,
                  const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                  ZE_SHAPE tgt_shape),
                 (num_pts, num_parts, part_offsets, point_array, z, measure, tgt_shape),
                 (ZT(long, "num_pts", &num_pts, "V/"), ZT(long, "num_parts", &num_parts, "V/"),
                  ZT(long, "part_offsets", part_offsets, "A/"),
                  ZT(point, "point_array", point_array, "A/"), ZT(lfloat, "z", z, "A/"),
                  ZT(lfloat, "measure", measure, "A/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_polygon, ZE_shape_generate_polygon_API,
                 "ZE_shape_generate_polygon",
                 (LONG num_pts, LONG num_parts, const LONG* part_offsets,
                  const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                  ZE_SHAPE tgt_shape),
                 (num_pts, num_parts, part_offsets, point_array, z, measure, tgt_shape),
                 (ZT(long, "num_pts", &num_pts, "V/"), ZT(long, "num_parts", &num_parts, "V/"),
                  ZT(long, "part_offsets", part_offsets, "A/"),
                  ZT(point, "point_array", point_array, "A/"), ZT(lfloat, "z", z, "A/"),
                  ZT(lfloat, "measure", measure, "A/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_rectangle, ZE_shape_generate_rectangle_API,
                 "ZE_shape_generate_rectangle", (const ZE_ENVELOPE* rect, ZE_SHAPE tgt_shape),
                 (rect, tgt_shape),
                 (ZT(envelope, "rect", rect, "V/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_circle, ZE_shape_generate_circle_API,
                 "ZE_shape_generate_circle",
                 (ZE_POINT center, LFLOAT radius, LONG num_pts, ZE_SHAPE tgt_shape),
                 (center, radius, num_pts, tgt_shape),
                 (ZT(point, "center", &center, "V/"), ZT(lfloat, "radius", &radius, "V/"),
                  ZT(long, "num_pts", &num_pts, "V/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(
    int, ZE_shape_generate_ellipse, ZE_shape_generate_ellipse_API, "ZE_shape_generate_ellipse",
    (ZE_POINT center, LFLOAT semi_major_axis, LFLOAT semi_minor_axis, LFLOAT angle, LONG num_pts,
     ZE_SHAPE tgt_shape),
    (center, semi_major_axis, semi_minor_axis, angle, num_pts, tgt_shape),
    (ZT(point, "center", &center, "V/"), ZT(lfloat, "semi_major_axis", &semi_major_axis, "V/"),
     ZT(lfloat, "semi_minor_axis", &semi_minor_axis, "V/"), ZT(lfloat, "angle", &angle, "V/"),
     ZT(long, "num_pts", &num_pts, "V/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_from_part, ZE_shape_generate_from_part_API,
                 "ZE_shape_generate_from_part",
                 (ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape),
                 (src_shape, part_num, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_from_WKB, ZE_shape_generate_from_WKB_API,
                 "ZE_shape_generate_from_WKB", (const unsigned char* WKB_type, ZE_SHAPE shape),
                 (WKB_type, shape),
                 (ZT_OPAQUE("STRING", "WKB_type", WKB_type, "V/"),
                  ZT(shape, "shape", shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_from_binary, ZE_shape_generate_from_binary_API,
                 "ZE_shape_generate_from_binary",
                 (const unsigned char* binary_type, ZE_SHAPE shape), (binary_type, shape),
                 (ZT_OPAQUE("STRING", "binary_type", binary_type, "V/"),
                  ZT(shape, "shape", shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_from_textW, ZE_shape_generate_from_textW_API,
                 "ZE_shape_generate_from_text", (const WCHAR* text_shape, ZE_SHAPE shape),
                 (text_shape, shape),
                 (ZT(string, "text_shape", text_shape, "V/"), ZT(shape, "shape", shape, "A/v")))

// Conversions and derived shapes
ZEL_TRACED_ENTRY(int, ZE_shape_as_line, ZE_shape_as_line_API, "ZE_shape_as_line",
                 (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape), (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "AV/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_as_simple_line, ZE_shape_as_simple_line_API,
                 "ZE_shape_as_simple_line", (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
                 (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "AV/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_as_point, ZE_shape_as_point_API, "ZE_shape_as_point",
                 (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape), (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "AV/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_as_polygon, ZE_shape_as_polygon_API, "ZE_shape_as_polygon",
                 (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape), (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "AV/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_build, ZE_shape_build_API, "ZE_shape_build",
                 (ZE_SHAPE src_shape, ZE_BUILD_MODE mode, BOOL dissolve, LONG match_mask,
                  ZE_SHAPE tgt_shape),
                 (src_shape, mode, dissolve, match_mask, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(build_mode, "mode", &mode, "V/"),
                  ZT(bool, "dissolve", &dissolve, "V/"), ZT(long, "match_mask", &match_mask, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_clip, ZE_shape_clip_API, "ZE_shape_clip",
                 (ZE_SHAPE src_shape, const ZE_ENVELOPE* window, ZE_SHAPE tgt_shape),
                 (src_shape, window, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(envelope, "window", window, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_filter_coordinates, ZE_shape_filter_coordinates_API,
                 "ZE_shape_filter_coordinates",
                 (ZE_SHAPE src_shape, LFLOAT distance, ZE_SHAPE tgt_shape),
                 (src_shape, distance, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(lfloat, "distance", &distance, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_interpolate_by_measures, ZE_shape_interpolate_by_measures_API,
                 "ZE_shape_interpolate_by_measures",
                 (ZE_SHAPE src_shape, LFLOAT delta, ZE_SHAPE tgt_shape),
                 (src_shape, delta, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(lfloat, "delta", &delta, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_buffer, ZE_shape_generate_buffer_API,
                 "ZE_shape_generate_buffer",
                 (ZE_SHAPE src_shape, LFLOAT distance, LONG max_pts, ZE_SHAPE tgt_shape),
                 (src_shape, distance, max_pts, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(lfloat, "distance", &distance, "V/"),
                  ZT(long, "max_pts", &max_pts, "V/"), ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_convex_hull, ZE_shape_generate_convex_hull_API,
                 "ZE_shape_generate_convex_hull", (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
                 (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(
    int, ZE_shape_change_coordref, ZE_shape_change_coordref_API, "ZE_shape_change_coordref",
    (ZE_SHAPE src_shape, ZE_COORDREF coordref, PE_GEOGTRAN geog_tran, ZE_SHAPE tgt_shape),
    (src_shape, coordref, geog_tran, tgt_shape),
    (ZT(shape, "src_shape", src_shape, "A/"), ZT_OPAQUE("GEOGTRAN", "geog_tran", geog_tran, "A/"),
     ZT(shape, "tgt_shape", tgt_shape, "A/v")))

// Editing in place
ZEL_TRACED_ENTRY(int, ZE_shape_add_island, ZE_shape_add_island_API, "ZE_shape_add_island",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* pointlist, LONG num_pts),
                 (shape, pointlist, num_pts),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "pointlist", pointlist, "A/"),
                  ZT(long, "num_pts", &num_pts, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_add_part, ZE_shape_add_part_API, "ZE_shape_add_part",
                 (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape), (src_shape, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_insert_part, ZE_shape_insert_part_API, "ZE_shape_insert_part",
                 (ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape),
                 (src_shape, part_num, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_replace_part, ZE_shape_replace_part_API, "ZE_shape_replace_part",
                 (ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape),
                 (src_shape, part_num, tgt_shape),
                 (ZT(shape, "src_shape", src_shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_delete_island, ZE_shape_delete_island_API, "ZE_shape_delete_island",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* pt), (shape, pt),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "pt", pt, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_delete_part, ZE_shape_delete_part_API, "ZE_shape_delete_part",
                 (ZE_SHAPE shape, LONG part_num), (shape, part_num),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_delete_path, ZE_shape_delete_path_API, "ZE_shape_delete_path",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                  const ZE_ZELPOINT* lastpt),
                 (shape, firstpt, midpt, lastpt),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "firstpt", firstpt, "V/"),
                  ZT(zelpoint, "midpt", midpt, "V/"), ZT(zelpoint, "lastpt", lastpt, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_delete_point, ZE_shape_delete_point_API, "ZE_shape_delete_point",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* pt), (shape, pt),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "pt", pt, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_change_path, ZE_shape_change_path_API, "ZE_shape_change_path",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                  const ZE_ZELPOINT* lastpt, const ZE_ZELPOINT* pointlist, LONG num_pts),
                 (shape, firstpt, midpt, lastpt, pointlist, num_pts),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "firstpt", firstpt, "V/"),
                  ZT(zelpoint, "midpt", midpt, "V/"), ZT(zelpoint, "lastpt", lastpt, "V/"),
                  ZT(zelpoint, "pointlist", pointlist, "A/"), ZT(long, "num_pts", &num_pts, "V/")))
// points: num_pts ZE_ZELPOINTs that extend the path ending at endpoint.
ZEL_TRACED_ENTRY(int, ZE_shape_extend_line, ZE_shape_extend_line_API, "ZE_shape_extend_line",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* endpoint, const void* points, LONG num_pts),
                 (shape, endpoint, points, num_pts),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "endpoint", endpoint, "V/"),
                  ZT(long, "num_pts", &num_pts, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_move_point, ZE_shape_move_point_API, "ZE_shape_move_point",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* from_pt, const ZE_ZELPOINT* to_pt),
                 (shape, from_pt, to_pt),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "from_pt", from_pt, "V/"),
                  ZT(zelpoint, "to_pt", to_pt, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_replace_path_with_arc, ZE_shape_replace_path_with_arc_API,
                 "ZE_shape_replace_path_with_arc",
                 (ZE_SHAPE shape, const ZE_ZELPOINT* first_pt, const ZE_ZELPOINT* mid_pt,
                  const ZE_ZELPOINT* last_pt, LFLOAT radius, LONG arc_segs),
                 (shape, first_pt, mid_pt, last_pt, radius, arc_segs),
                 (ZT(shape, "shape", shape, "A/"), ZT(zelpoint, "first_pt", first_pt, "V/"),
                  ZT(zelpoint, "mid_pt", mid_pt, "V/"), ZT(zelpoint, "last_pt", last_pt, "V/"),
                  ZT(lfloat, "radius", &radius, "V/"), ZT(long, "arc_segs", &arc_segs, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_set_coordref, ZE_shape_set_coordref_API, "ZE_shape_set_coordref",
                 (ZE_SHAPE shape, ZE_COORDREF coord_ref), (shape, coord_ref),
                 (ZT(shape, "shape", shape, "A/"), ZT(coordref, "coord_ref", coord_ref, "V/")))

// Queries
ZEL_TRACED_ENTRY(int, ZE_shape_get_type, ZE_shape_get_type_API, "ZE_shape_get_type",
                 (ZE_SHAPE shape, LONG* shape_type), (shape, shape_type),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "shape_type", shape_type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_num_parts, ZE_shape_get_num_parts_API, "ZE_shape_get_num_parts",
                 (ZE_SHAPE shape, LONG* num_parts, LONG* num_subparts),
                 (shape, num_parts, num_subparts),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "num_parts", num_parts, "A/v"),
                  ZT(long, "num_subparts", num_subparts, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_num_subparts, ZE_shape_get_num_subparts_API,
                 "ZE_shape_get_num_subparts", (ZE_SHAPE shape, LONG part_num, LONG* num_subparts),
                 (shape, part_num, num_subparts),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(long, "num_subparts", num_subparts, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_num_points, ZE_shape_get_num_points_API,
                 "ZE_shape_get_num_points",
                 (ZE_SHAPE shape, LONG part_num, LONG subpart_num, LONG* num_pts),
                 (shape, part_num, subpart_num, num_pts),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(long, "subpart_num", &subpart_num, "V/"), ZT(long, "num_pts", num_pts, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_points, ZE_shape_get_points_API, "ZE_shape_get_points",
                 (ZE_SHAPE shape, LONG part_num, ZE_ROTATION_TYPE rotation, LONG* subpart_offsets,
                  ZE_POINT* point_array, LFLOAT* z, LFLOAT* measure),
                 (shape, part_num, rotation, subpart_offsets, point_array, z, measure),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(rotation_type, "rotation", &rotation, "V/"),
                  ZT(long, "subpart_offsets", subpart_offsets, "A/"),
                  ZT(point, "point_array", point_array, "A/"), ZT(lfloat, "z", z, "A/"),
                  ZT(lfloat, "measure", measure, "A/")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_all_points, ZE_shape_get_all_points_API,
                 "ZE_shape_get_all_points",
                 (ZE_SHAPE shape, ZE_ROTATION_TYPE rotation, LONG* part_offsets,
                  LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z, LFLOAT* measure),
                 (shape, rotation, part_offsets, subpart_offsets, point_array, z, measure),
                 (ZT(shape, "shape", shape, "A/"), ZT(rotation_type, "rotation", &rotation, "V/"),
                  ZT(long, "part_offsets", part_offsets, "A/"),
                  ZT(long, "subpart_offsets", subpart_offsets, "A/"),
                  ZT(point, "point_array", point_array, "A/"), ZT(lfloat, "z", z, "A/"),
                  ZT(lfloat, "measure", measure, "A/")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_extent, ZE_shape_get_extent_API, "ZE_shape_get_extent",
                 (ZE_SHAPE shape, LONG part_num, ZE_ENVELOPE* extent), (shape, part_num, extent),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(envelope, "extent", extent, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_area, ZE_shape_get_area_API, "ZE_shape_get_area",
                 (ZE_SHAPE shape, LONG part_num, LFLOAT* area), (shape, part_num, area),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(lfloat, "area", area, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_length, ZE_shape_get_length_API, "ZE_shape_get_length",
                 (ZE_SHAPE shape, LONG part_num, LFLOAT* length), (shape, part_num, length),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(lfloat, "length", length, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_3D_length, ZE_shape_get_3D_length_API, "ZE_shape_get_3D_length",
                 (ZE_SHAPE shape, LONG part_num, LFLOAT* length), (shape, part_num, length),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(lfloat, "length", length, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_Mrange, ZE_shape_get_Mrange_API, "ZE_shape_get_Mrange",
                 (ZE_SHAPE shape, LONG part_num, LFLOAT* mmin, LFLOAT* mmax),
                 (shape, part_num, mmin, mmax),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(lfloat, "mmin", mmin, "A/v"), ZT(lfloat, "mmax", mmax, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_Zrange, ZE_shape_get_Zrange_API, "ZE_shape_get_Zrange",
                 (ZE_SHAPE shape, LONG part_num, LFLOAT* zmin, LFLOAT* zmax),
                 (shape, part_num, zmin, zmax),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "part_num", &part_num, "V/"),
                  ZT(lfloat, "zmin", zmin, "A/v"), ZT(lfloat, "zmax", zmax, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_coordref, ZE_shape_get_coordref_API, "ZE_shape_get_coordref",
                 (ZE_SHAPE shape, ZE_COORDREF coord_ref), (shape, coord_ref),
                 (ZT(shape, "shape", shape, "A/"), ZT(coordref, "coord_ref", coord_ref, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_calculate_distance, ZE_shape_calculate_distance_API,
                 "ZE_shape_calculate_distance",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LFLOAT* distance,
                  BOOL inside_test),
                 (primary_shape, secondary_shape, distance, inside_test),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(lfloat, "distance", distance, "A/v"),
                  ZT(bool, "inside_test", &inside_test, "V/")))
ZEL_TRACED_ENTRY(int, ZE_shape_generate_label_point, ZE_shape_generate_label_point_API,
                 "ZE_shape_generate_label_point", (ZE_SHAPE shape, ZE_POINT* pt), (shape, pt),
                 (ZT(shape, "shape", shape, "A/"), ZT(point, "pt", pt, "V/")))

// Text and binary forms
ZEL_TRACED_ENTRY(int, ZE_shape_get_text_size, ZE_shape_get_text_size_API, "ZE_shape_get_text_size",
                 (ZE_SHAPE shape, LONG* size), (shape, size),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "size", size, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_as_textW, ZE_shape_as_textW_API, "ZE_shape_as_text",
                 (ZE_SHAPE shape, LONG alloc_size, WCHAR* text_shape),
                 (shape, alloc_size, text_shape),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "alloc_size", &alloc_size, "V/"),
                  ZT(string, "text_shape", text_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_WKB_size, ZE_shape_get_WKB_size_API, "ZE_shape_get_WKB_size",
                 (ZE_SHAPE shape, LONG* size), (shape, size),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "size", size, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_as_WKB, ZE_shape_as_WKB_API, "ZE_shape_as_WKB",
                 (ZE_SHAPE shape, LONG alloc_size, LONG* binary_size, unsigned char* WKB_type),
                 (shape, alloc_size, binary_size, WKB_type),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "alloc_size", &alloc_size, "V/"),
                  ZT(long, "binary_size", binary_size, "A/v"),
                  ZT_OPAQUE("STRING", "WKB_type", WKB_type, "A/a")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_binary_size, ZE_shape_get_binary_size_API,
                 "ZE_shape_get_binary_size", (ZE_SHAPE shape, LONG* size), (shape, size),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "size", size, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_as_binary, ZE_shape_as_binary_API, "ZE_shape_as_binary",
                 (ZE_SHAPE shape, LONG alloc_size, LONG* binary_size, unsigned char* binary_type),
                 (shape, alloc_size, binary_size, binary_type),
                 (ZT(shape, "shape", shape, "A/"), ZT(long, "alloc_size", &alloc_size, "V/"),
                  ZT(long, "binary_size", binary_size, "A/v"),
                  ZT_OPAQUE("STRING", "binary_type", binary_type, "A/a")))

// Predicates
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_3D, ZE_shape_is_3D_API, "ZE_shape_is_3D", (ZE_SHAPE shape),
                 (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_line, ZE_shape_is_line_API, "ZE_shape_is_line", (ZE_SHAPE shape),
                 (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_simple_line, ZE_shape_is_simple_line_API,
                 "ZE_shape_is_simple_line", (ZE_SHAPE shape), (shape),
                 (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_measured, ZE_shape_is_measured_API, "ZE_shape_is_measured",
                 (ZE_SHAPE shape), (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_multipart, ZE_shape_is_multipart_API, "ZE_shape_is_multipart",
                 (ZE_SHAPE shape), (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_nil, ZE_shape_is_nil_API, "ZE_shape_is_nil", (ZE_SHAPE shape),
                 (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_point, ZE_shape_is_point_API, "ZE_shape_is_point",
                 (ZE_SHAPE shape), (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_polygon, ZE_shape_is_polygon_API, "ZE_shape_is_polygon",
                 (ZE_SHAPE shape), (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_containing, ZE_shape_is_containing_API, "ZE_shape_is_containing",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_crossing, ZE_shape_is_crossing_API, "ZE_shape_is_crossing",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_disjoint, ZE_shape_is_disjoint_API, "ZE_shape_is_disjoint",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_overlapping, ZE_shape_is_overlapping_API,
                 "ZE_shape_is_overlapping", (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_touching, ZE_shape_is_touching_API, "ZE_shape_is_touching",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_within, ZE_shape_is_within_API, "ZE_shape_is_within",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_is_equal, ZE_shape_is_equal_API, "ZE_shape_is_equal",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
                 (primary_shape, secondary_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/")))

// Relations
ZEL_TRACED_ENTRY(int, ZE_shape_find_relation, ZE_shape_find_relation_API, "ZE_shape_find_relation",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* mask),
                 (primary_shape, secondary_shape, mask),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(long, "mask", mask, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_find_CBM_relation, ZE_shape_find_CBM_relation_API,
                 "ZE_shape_find_CBM_relation",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_CBM_INFO* info),
                 (primary_shape, secondary_shape, info),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT_OK(cbm_info, "info", info, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_evaluate_CBMW, ZE_shape_evaluate_CBMW_API, "ZE_shape_evaluate_CBM",
                 (const ZE_CBM_INFO* info, const WCHAR* scltext, BOOL* testresult),
                 (info, scltext, testresult),
                 (ZT(cbm_info, "info", info, "A/v"), ZT(string, "scltext", scltext, "V/"),
                  ZT(bool, "testresult", testresult, "A/v")))

// Overlays and measured pieces
ZEL_TRACED_ENTRY(int, ZE_shape_difference, ZE_shape_difference_API, "ZE_shape_difference",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape),
                 (primary_shape, secondary_shape, tgt_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_symmetrical_difference, ZE_shape_symmetrical_difference_API,
                 "ZE_shape_symmetrical_difference",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape),
                 (primary_shape, secondary_shape, tgt_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(shape, "tgt_shape", tgt_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_union, ZE_shape_union_API, "ZE_shape_union",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE result_shape),
                 (primary_shape, secondary_shape, result_shape),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(shape, "result_shape", result_shape, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_intersect, ZE_shape_intersect_API, "ZE_shape_intersect",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_shapes,
                  ZE_SHAPE** new_shapes),
                 (primary_shape, secondary_shape, num_shapes, new_shapes),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(long, "num_shapes", num_shapes, "A/v"),
                  ZT_OPAQUE("ZE_SHAPE", "new_shapes", new_shapes, "A/")))
ZEL_TRACED_ENTRY(int, ZE_shape_overlay, ZE_shape_overlay_API, "ZE_shape_overlay",
                 (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_common_shapes,
                  ZE_SHAPE primary_remainder, ZE_SHAPE** common_shapes,
                  ZE_SHAPE secondary_remainder),
                 (primary_shape, secondary_shape, num_common_shapes, primary_remainder,
                  common_shapes, secondary_remainder),
                 (ZT(shape, "primary_shape", primary_shape, "A/"),
                  ZT(shape, "secondary_shape", secondary_shape, "A/"),
                  ZT(long, "num_common_shapes", num_common_shapes, "A/v"),
                  ZT(shape, "primary_remainder", primary_remainder, "A/v"),
                  ZT_OPAQUE("ZE_SHAPE", "common_shapes", common_shapes, "A/"),
                  ZT(shape, "secondary_remainder", secondary_remainder, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_find_along, ZE_shape_find_along_API, "ZE_shape_find_along",
                 (ZE_SHAPE shape, LFLOAT measure, LONG* num_shapes, ZE_SHAPE** new_shapes),
                 (shape, measure, num_shapes, new_shapes),
                 (ZT(shape, "shape", shape, "A/"), ZT(lfloat, "measure", &measure, "V/"),
                  ZT(long, "num_shapes", num_shapes, "A/v"),
                  ZT_OPAQUE("ZE_SHAPE", "new_shapes", new_shapes, "A/")))
ZEL_TRACED_ENTRY(int, ZE_shape_find_between, ZE_shape_find_between_API, "ZE_shape_find_between",
                 (ZE_SHAPE shape, LFLOAT from_measure, LFLOAT to_measure, LONG* num_shapes,
                  ZE_SHAPE** new_shapes),
                 (shape, from_measure, to_measure, num_shapes, new_shapes),
                 (ZT(shape, "shape", shape, "A/"), ZT(lfloat, "from_measure", &from_measure, "V/"),
                  ZT(lfloat, "to_measure", &to_measure, "V/"),
                  ZT(long, "num_shapes", num_shapes, "A/v"),
                  ZT_OPAQUE("ZE_SHAPE", "new_shapes", new_shapes, "A/")))

// Annotation and CAD data of a shape
ZEL_TRACED_ENTRY(int, ZE_shape_get_anno, ZE_shape_get_anno_API, "ZE_shape_get_anno",
                 (ZE_SHAPE shape, ZE_ANNO anno), (shape, anno),
                 (ZT(shape, "shape", shape, "A/"), ZT(anno, "anno", anno, "A/v")))
ZEL_API_ENTRY(int, ZE_shape_set_anno, (ZE_SHAPE shape, ZE_ANNO anno), (shape, anno))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_has_anno, ZE_shape_has_anno_API, "ZE_shape_has_anno",
                 (ZE_SHAPE shape), (shape), (ZT(shape, "shape", shape, "A/")))
ZEL_TRACED_ENTRY(int, ZE_shape_get_cad, ZE_shape_get_cad_API, "ZE_shape_get_cad",
                 (ZE_SHAPE shape, ZE_CAD cad), (shape, cad),
                 (ZT(shape, "shape", shape, "A/"), ZT(cad, "cad", cad, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_shape_set_cad, ZE_shape_set_cad_API, "ZE_shape_set_cad",
                 (ZE_SHAPE shape, ZE_CAD cad), (shape, cad),
                 (ZT(shape, "shape", shape, "A/"), ZT(cad, "cad", cad, "V/")))
ZEL_TRACED_ENTRY(BOOL, ZE_shape_has_cad, ZE_shape_has_cad_API, "ZE_shape_has_cad", (ZE_SHAPE shape),
                 (shape), (ZT(shape, "shape", shape, "A/")))

// Annotations (the free call writes no trace)
ZEL_TRACED_ENTRY(int, ZE_anno_create, ZE_anno_create_API, "ZE_anno_create", (ZE_ANNO * anno),
                 (anno),
                 (ZT_OPAQUE("ZE_ANNO", "anno", anno, "A/"), ZT_NEW(anno, "*anno", anno, "/av")))
ZEL_API_ENTRY(void, ZE_anno_free, (ZE_ANNO anno), (anno))
ZEL_TRACED_ENTRY(int, ZE_anno_duplicate, ZE_anno_duplicate_API, "ZE_anno_duplicate",
                 (ZE_ANNO src_anno, ZE_ANNO tgt_anno), (src_anno, tgt_anno),
                 (ZT(anno, "src_anno", src_anno, "AV/"), ZT(anno, "tgt_anno", tgt_anno, "A/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_text_size, ZE_anno_get_text_size_API, "ZE_anno_get_text_size",
                 (ZE_ANNO anno, LFLOAT* height, LFLOAT* gap_ratio), (anno, height, gap_ratio),
                 (ZT(anno, "anno", anno, "A/"), ZT(lfloat, "height", height, "A/v"),
                  ZT(lfloat, "gap_ratio", gap_ratio, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_text_size, ZE_anno_set_text_size_API, "ZE_anno_set_text_size",
                 (ZE_ANNO anno, LFLOAT height, LFLOAT gap_ratio), (anno, height, gap_ratio),
                 (ZT(anno, "anno", anno, "A/"), ZT(lfloat, "height", &height, "V/"),
                  ZT(lfloat, "gap_ratio", &gap_ratio, "V/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_justification, ZE_anno_get_justification_API,
                 "ZE_anno_get_justification", (ZE_ANNO anno, LONG* justification),
                 (anno, justification),
                 (ZT(anno, "anno", anno, "A/"), ZT(long, "justification", justification, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_justification, ZE_anno_set_justification_API,
                 "ZE_anno_set_justification", (ZE_ANNO anno, LONG justification),
                 (anno, justification),
                 (ZT(anno, "anno", anno, "A/"), ZT(long, "justification", &justification, "V/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_level, ZE_anno_get_level_API, "ZE_anno_get_level",
                 (ZE_ANNO anno, LONG* level), (anno, level),
                 (ZT(anno, "anno", anno, "A/"), ZT(long, "level", level, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_level, ZE_anno_set_level_API, "ZE_anno_set_level",
                 (ZE_ANNO anno, LONG level), (anno, level),
                 (ZT(anno, "anno", anno, "A/"), ZT(long, "level", &level, "V/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_offset, ZE_anno_get_offset_API, "ZE_anno_get_offset",
                 (ZE_ANNO anno, LFLOAT* x_offset, LFLOAT* y_offset), (anno, x_offset, y_offset),
                 (ZT(anno, "anno", anno, "A/"), ZT(lfloat, "x_offset", x_offset, "A/v"),
                  ZT(lfloat, "y_offset", y_offset, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_offset, ZE_anno_set_offset_API, "ZE_anno_set_offset",
                 (ZE_ANNO anno, LFLOAT x_offset, LFLOAT y_offset), (anno, x_offset, y_offset),
                 (ZT(anno, "anno", anno, "A/"), ZT(lfloat, "x_offset", &x_offset, "V/"),
                  ZT(lfloat, "y_offset", &y_offset, "V/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_symbol, ZE_anno_get_symbol_API, "ZE_anno_get_symbol",
                 (ZE_ANNO anno, LONG* symbol), (anno, symbol),
                 (ZT(anno, "anno", anno, "A/"), ZT(long, "symbol", symbol, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_symbol, ZE_anno_set_symbol_API, "ZE_anno_set_symbol",
                 (ZE_ANNO anno, LONG symbol), (anno, symbol),
                 (ZT(anno, "anno", anno, "A/"), ZT(long, "symbol", &symbol, "V/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_leader, ZE_anno_get_leader_API, "ZE_anno_get_leader",
                 (ZE_ANNO anno, ZE_SHAPE leader), (anno, leader),
                 (ZT(anno, "anno", anno, "A/"), ZT(shape, "leader", leader, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_leader, ZE_anno_set_leader_API, "ZE_anno_set_leader",
                 (ZE_ANNO anno, ZE_SHAPE leader), (anno, leader),
                 (ZT(anno, "anno", anno, "A/"), ZT(shape, "leader", leader, "A/")))
ZEL_TRACED_ENTRY(int, ZE_anno_get_placement, ZE_anno_get_placement_API, "ZE_anno_get_placement",
                 (ZE_ANNO anno, ZE_SHAPE placement), (anno, placement),
                 (ZT(anno, "anno", anno, "A/"), ZT(shape, "placement", placement, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_placement, ZE_anno_set_placement_API, "ZE_anno_set_placement",
                 (ZE_ANNO anno, ZE_SHAPE placement), (anno, placement),
                 (ZT(anno, "anno", anno, "A/"), ZT(shape, "placement", placement, "A/")))
// text: room for ZE_ANNO_TEXT_LEN units.
ZEL_TRACED_ENTRY(int, ZE_anno_get_textW, ZE_anno_get_textW_API, "ZE_anno_get_text",
                 (ZE_ANNO anno, WCHAR* text), (anno, text),
                 (ZT(anno, "anno", anno, "A/"), ZT_OK(string, "text", text, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_textW, ZE_anno_set_textW_API, "ZE_anno_set_text",
                 (ZE_ANNO anno, const WCHAR* text), (anno, text),
                 (ZT(anno, "anno", anno, "A/"), ZT(string, "text", text, "V/")))
ZEL_TRACED_ENTRY(int, ZE_anno_set_alignment, ZE_anno_set_alignment_API, "ZE_anno_set_alignment",
                 (ZE_ANNO annotation, LONG alignment), (annotation, alignment),
                 (ZT(anno, "annotation", annotation, "A/"),
                  ZT(long, "alignment", &alignment, "V/")))
// The alignment prints by its address after the call.
ZEL_TRACED_ENTRY(int, ZE_anno_get_alignment, ZE_anno_get_alignment_API, "ZE_anno_get_alignment",
                 (ZE_ANNO annotation, LONG* alignment), (annotation, alignment),
                 (ZT(anno, "annotation", annotation, "A/"),
                  ZT(long, "alignment", alignment, "A/a")))

// CAD data (the free call writes no trace)
ZEL_TRACED_ENTRY(int, ZE_cad_create, ZE_cad_create_API, "ZE_cad_create", (ZE_CAD * cad), (cad),
                 (ZT_OPAQUE("ZE_CAD", "cad", cad, "A/"), ZT_NEW(cad, "*cad", cad, "/av")))
ZEL_API_ENTRY(void, ZE_cad_free, (ZE_CAD cad), (cad))
