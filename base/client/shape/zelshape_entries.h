// The public shape, annotation and CAD entries, one line each, in the form
// zelentry.h describes:
//   ZEL_API_ENTRY(result type, public name, (parameters), (arguments))
// The implementation of each is the public name with _API added, and the
// public entry passes its arguments to it unchanged. zelshapeapi.h declares
// the implementations, zelshapepub.h the public entries and
// clshape_public.cpp defines the entries, all from this one list: define
// ZEL_API_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// Life cycle
ZEL_API_ENTRY(int, ZE_shape_create, (ZE_COORDREF coord_ref, ZE_SHAPE* shape), (coord_ref, shape))
ZEL_API_ENTRY(void, ZE_shape_free, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(void, ZE_shape_free_array, (LONG num_shapes, ZE_SHAPE* shapelist),
              (num_shapes, shapelist))
ZEL_API_ENTRY(int, ZE_shape_duplicate, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_make_nil, (ZE_SHAPE shape), (shape))

// Construction
ZEL_API_ENTRY(int, ZE_shape_generate_point,
              (LONG num_pts, const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
               ZE_SHAPE tgt_shape),
              (num_pts, point_array, z, measure, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_line,
              (LONG num_pts, LONG num_parts, const LONG* part_offsets, const ZE_POINT* point_array,
               const LFLOAT* z, const LFLOAT* measure, ZE_SHAPE tgt_shape),
              (num_pts, num_parts, part_offsets, point_array, z, measure, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_simple_line,
              (LONG num_pts, LONG num_parts, const LONG* part_offsets, const ZE_POINT* point_array,
               const LFLOAT* z, const LFLOAT* measure, ZE_SHAPE tgt_shape),
              (num_pts, num_parts, part_offsets, point_array, z, measure, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_polygon,
              (LONG num_pts, LONG num_parts, const LONG* part_offsets, const ZE_POINT* point_array,
               const LFLOAT* z, const LFLOAT* measure, ZE_SHAPE tgt_shape),
              (num_pts, num_parts, part_offsets, point_array, z, measure, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_rectangle, (const ZE_ENVELOPE* rect, ZE_SHAPE tgt_shape),
              (rect, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_circle,
              (ZE_POINT center, LFLOAT radius, LONG num_pts, ZE_SHAPE tgt_shape),
              (center, radius, num_pts, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_ellipse,
              (ZE_POINT center, LFLOAT semi_major_axis, LFLOAT semi_minor_axis, LFLOAT angle,
               LONG num_pts, ZE_SHAPE tgt_shape),
              (center, semi_major_axis, semi_minor_axis, angle, num_pts, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_from_part,
              (ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape),
              (src_shape, part_num, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_from_WKB, (const unsigned char* WKB_type, ZE_SHAPE shape),
              (WKB_type, shape))
ZEL_API_ENTRY(int, ZE_shape_generate_from_binary,
              (const unsigned char* binary_type, ZE_SHAPE shape), (binary_type, shape))
ZEL_API_ENTRY(int, ZE_shape_generate_from_textW, (const WCHAR* text_shape, ZE_SHAPE shape),
              (text_shape, shape))

// Conversions and derived shapes
ZEL_API_ENTRY(int, ZE_shape_as_line, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_as_simple_line, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_as_point, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_as_polygon, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_build,
              (ZE_SHAPE src_shape, ZE_BUILD_MODE mode, BOOL dissolve, LONG match_mask,
               ZE_SHAPE tgt_shape),
              (src_shape, mode, dissolve, match_mask, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_clip,
              (ZE_SHAPE src_shape, const ZE_ENVELOPE* window, ZE_SHAPE tgt_shape),
              (src_shape, window, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_filter_coordinates,
              (ZE_SHAPE src_shape, LFLOAT distance, ZE_SHAPE tgt_shape),
              (src_shape, distance, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_interpolate_by_measures,
              (ZE_SHAPE src_shape, LFLOAT delta, ZE_SHAPE tgt_shape), (src_shape, delta, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_buffer,
              (ZE_SHAPE src_shape, LFLOAT distance, LONG max_pts, ZE_SHAPE tgt_shape),
              (src_shape, distance, max_pts, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_generate_convex_hull, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_change_coordref,
              (ZE_SHAPE src_shape, ZE_COORDREF coordref, struct pe_object* geog_tran,
               ZE_SHAPE tgt_shape),
              (src_shape, coordref, geog_tran, tgt_shape))

// Editing in place
ZEL_API_ENTRY(int, ZE_shape_add_island,
              (ZE_SHAPE shape, const ZE_ZELPOINT* pointlist, LONG num_pts),
              (shape, pointlist, num_pts))
ZEL_API_ENTRY(int, ZE_shape_add_part, (ZE_SHAPE src_shape, ZE_SHAPE tgt_shape),
              (src_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_insert_part, (ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape),
              (src_shape, part_num, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_replace_part, (ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape),
              (src_shape, part_num, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_delete_island, (ZE_SHAPE shape, const ZE_ZELPOINT* pt), (shape, pt))
ZEL_API_ENTRY(int, ZE_shape_delete_part, (ZE_SHAPE shape, LONG part_num), (shape, part_num))
ZEL_API_ENTRY(int, ZE_shape_delete_path,
              (ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
               const ZE_ZELPOINT* lastpt),
              (shape, firstpt, midpt, lastpt))
ZEL_API_ENTRY(int, ZE_shape_delete_point, (ZE_SHAPE shape, const ZE_ZELPOINT* pt), (shape, pt))
ZEL_API_ENTRY(int, ZE_shape_change_path,
              (ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
               const ZE_ZELPOINT* lastpt, const ZE_ZELPOINT* pointlist, LONG num_pts),
              (shape, firstpt, midpt, lastpt, pointlist, num_pts))
// points: num_pts ZE_ZELPOINTs that extend the path ending at endpoint.
ZEL_API_ENTRY(int, ZE_shape_extend_line,
              (ZE_SHAPE shape, const ZE_ZELPOINT* endpoint, const void* points, LONG num_pts),
              (shape, endpoint, points, num_pts))
ZEL_API_ENTRY(int, ZE_shape_move_point,
              (ZE_SHAPE shape, const ZE_ZELPOINT* from_pt, const ZE_ZELPOINT* to_pt),
              (shape, from_pt, to_pt))
ZEL_API_ENTRY(int, ZE_shape_replace_path_with_arc,
              (ZE_SHAPE shape, const ZE_ZELPOINT* first_pt, const ZE_ZELPOINT* mid_pt,
               const ZE_ZELPOINT* last_pt, LFLOAT radius, LONG arc_segs),
              (shape, first_pt, mid_pt, last_pt, radius, arc_segs))
ZEL_API_ENTRY(int, ZE_shape_set_coordref, (ZE_SHAPE shape, ZE_COORDREF coord_ref),
              (shape, coord_ref))

// Queries
ZEL_API_ENTRY(int, ZE_shape_get_type, (ZE_SHAPE shape, LONG* shape_type), (shape, shape_type))
ZEL_API_ENTRY(int, ZE_shape_get_num_parts, (ZE_SHAPE shape, LONG* num_parts, LONG* num_subparts),
              (shape, num_parts, num_subparts))
ZEL_API_ENTRY(int, ZE_shape_get_num_subparts, (ZE_SHAPE shape, LONG part_num, LONG* num_subparts),
              (shape, part_num, num_subparts))
ZEL_API_ENTRY(int, ZE_shape_get_num_points,
              (ZE_SHAPE shape, LONG part_num, LONG subpart_num, LONG* num_pts),
              (shape, part_num, subpart_num, num_pts))
ZEL_API_ENTRY(int, ZE_shape_get_points,
              (ZE_SHAPE shape, LONG part_num, ZE_ROTATION_TYPE rotation, LONG* subpart_offsets,
               ZE_POINT* point_array, LFLOAT* z, LFLOAT* measure),
              (shape, part_num, rotation, subpart_offsets, point_array, z, measure))
ZEL_API_ENTRY(int, ZE_shape_get_all_points,
              (ZE_SHAPE shape, ZE_ROTATION_TYPE rotation, LONG* part_offsets, LONG* subpart_offsets,
               ZE_POINT* point_array, LFLOAT* z, LFLOAT* measure),
              (shape, rotation, part_offsets, subpart_offsets, point_array, z, measure))
ZEL_API_ENTRY(int, ZE_shape_get_extent, (ZE_SHAPE shape, LONG part_num, ZE_ENVELOPE* extent),
              (shape, part_num, extent))
ZEL_API_ENTRY(int, ZE_shape_get_area, (ZE_SHAPE shape, LONG part_num, LFLOAT* area),
              (shape, part_num, area))
ZEL_API_ENTRY(int, ZE_shape_get_length, (ZE_SHAPE shape, LONG part_num, LFLOAT* length),
              (shape, part_num, length))
ZEL_API_ENTRY(int, ZE_shape_get_3D_length, (ZE_SHAPE shape, LONG part_num, LFLOAT* length),
              (shape, part_num, length))
ZEL_API_ENTRY(int, ZE_shape_get_Mrange, (ZE_SHAPE shape, LONG part_num, LFLOAT* mmin, LFLOAT* mmax),
              (shape, part_num, mmin, mmax))
ZEL_API_ENTRY(int, ZE_shape_get_Zrange, (ZE_SHAPE shape, LONG part_num, LFLOAT* zmin, LFLOAT* zmax),
              (shape, part_num, zmin, zmax))
ZEL_API_ENTRY(int, ZE_shape_get_coordref, (ZE_SHAPE shape, ZE_COORDREF coord_ref),
              (shape, coord_ref))
ZEL_API_ENTRY(int, ZE_shape_calculate_distance,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LFLOAT* distance,
               BOOL inside_test),
              (primary_shape, secondary_shape, distance, inside_test))
ZEL_API_ENTRY(int, ZE_shape_generate_label_point, (ZE_SHAPE shape, ZE_POINT* pt), (shape, pt))

// Text and binary forms
ZEL_API_ENTRY(int, ZE_shape_get_text_size, (ZE_SHAPE shape, LONG* size), (shape, size))
ZEL_API_ENTRY(int, ZE_shape_as_textW, (ZE_SHAPE shape, LONG alloc_size, WCHAR* text_shape),
              (shape, alloc_size, text_shape))
ZEL_API_ENTRY(int, ZE_shape_get_WKB_size, (ZE_SHAPE shape, LONG* size), (shape, size))
ZEL_API_ENTRY(int, ZE_shape_as_WKB,
              (ZE_SHAPE shape, LONG alloc_size, LONG* binary_size, unsigned char* WKB_type),
              (shape, alloc_size, binary_size, WKB_type))
ZEL_API_ENTRY(int, ZE_shape_get_binary_size, (ZE_SHAPE shape, LONG* size), (shape, size))
ZEL_API_ENTRY(int, ZE_shape_as_binary,
              (ZE_SHAPE shape, LONG alloc_size, LONG* binary_size, unsigned char* binary_type),
              (shape, alloc_size, binary_size, binary_type))

// Predicates
ZEL_API_ENTRY(BOOL, ZE_shape_is_3D, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_line, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_simple_line, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_measured, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_multipart, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_nil, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_point, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_polygon, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_containing, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_crossing, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_disjoint, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_overlapping, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_touching, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_within, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))
ZEL_API_ENTRY(BOOL, ZE_shape_is_equal, (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape),
              (primary_shape, secondary_shape))

// Relations
ZEL_API_ENTRY(int, ZE_shape_find_relation,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* mask),
              (primary_shape, secondary_shape, mask))
ZEL_API_ENTRY(int, ZE_shape_find_CBM_relation,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_CBM_INFO* info),
              (primary_shape, secondary_shape, info))
ZEL_API_ENTRY(int, ZE_shape_evaluate_CBMW,
              (const ZE_CBM_INFO* info, const WCHAR* scltext, BOOL* testresult),
              (info, scltext, testresult))

// Overlays and measured pieces
ZEL_API_ENTRY(int, ZE_shape_difference,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape),
              (primary_shape, secondary_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_symmetrical_difference,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape),
              (primary_shape, secondary_shape, tgt_shape))
ZEL_API_ENTRY(int, ZE_shape_union,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE result_shape),
              (primary_shape, secondary_shape, result_shape))
ZEL_API_ENTRY(int, ZE_shape_intersect,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_shapes,
               ZE_SHAPE** new_shapes),
              (primary_shape, secondary_shape, num_shapes, new_shapes))
ZEL_API_ENTRY(int, ZE_shape_overlay,
              (ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_common_shapes,
               ZE_SHAPE primary_remainder, ZE_SHAPE** common_shapes, ZE_SHAPE secondary_remainder),
              (primary_shape, secondary_shape, num_common_shapes, primary_remainder, common_shapes,
               secondary_remainder))
ZEL_API_ENTRY(int, ZE_shape_find_along,
              (ZE_SHAPE shape, LFLOAT measure, LONG* num_shapes, ZE_SHAPE** new_shapes),
              (shape, measure, num_shapes, new_shapes))
ZEL_API_ENTRY(int, ZE_shape_find_between,
              (ZE_SHAPE shape, LFLOAT from_measure, LFLOAT to_measure, LONG* num_shapes,
               ZE_SHAPE** new_shapes),
              (shape, from_measure, to_measure, num_shapes, new_shapes))

// Annotation and CAD data of a shape
ZEL_API_ENTRY(int, ZE_shape_get_anno, (ZE_SHAPE shape, ZE_ANNO anno), (shape, anno))
ZEL_API_ENTRY(int, ZE_shape_set_anno, (ZE_SHAPE shape, ZE_ANNO anno), (shape, anno))
ZEL_API_ENTRY(BOOL, ZE_shape_has_anno, (ZE_SHAPE shape), (shape))
ZEL_API_ENTRY(int, ZE_shape_get_cad, (ZE_SHAPE shape, ZE_CAD cad), (shape, cad))
ZEL_API_ENTRY(int, ZE_shape_set_cad, (ZE_SHAPE shape, ZE_CAD cad), (shape, cad))
ZEL_API_ENTRY(BOOL, ZE_shape_has_cad, (ZE_SHAPE shape), (shape))

// Annotations
ZEL_API_ENTRY(int, ZE_anno_create, (ZE_ANNO * anno), (anno))
ZEL_API_ENTRY(void, ZE_anno_free, (ZE_ANNO anno), (anno))
ZEL_API_ENTRY(int, ZE_anno_duplicate, (ZE_ANNO src_anno, ZE_ANNO tgt_anno), (src_anno, tgt_anno))
ZEL_API_ENTRY(int, ZE_anno_get_text_size, (ZE_ANNO anno, LFLOAT* height, LFLOAT* gap_ratio),
              (anno, height, gap_ratio))
ZEL_API_ENTRY(int, ZE_anno_set_text_size, (ZE_ANNO anno, LFLOAT height, LFLOAT gap_ratio),
              (anno, height, gap_ratio))
ZEL_API_ENTRY(int, ZE_anno_get_justification, (ZE_ANNO anno, LONG* justification),
              (anno, justification))
ZEL_API_ENTRY(int, ZE_anno_set_justification, (ZE_ANNO anno, LONG justification),
              (anno, justification))
ZEL_API_ENTRY(int, ZE_anno_get_level, (ZE_ANNO anno, LONG* level), (anno, level))
ZEL_API_ENTRY(int, ZE_anno_set_level, (ZE_ANNO anno, LONG level), (anno, level))
ZEL_API_ENTRY(int, ZE_anno_get_offset, (ZE_ANNO anno, LFLOAT* x_offset, LFLOAT* y_offset),
              (anno, x_offset, y_offset))
ZEL_API_ENTRY(int, ZE_anno_set_offset, (ZE_ANNO anno, LFLOAT x_offset, LFLOAT y_offset),
              (anno, x_offset, y_offset))
ZEL_API_ENTRY(int, ZE_anno_get_symbol, (ZE_ANNO anno, LONG* symbol), (anno, symbol))
ZEL_API_ENTRY(int, ZE_anno_set_symbol, (ZE_ANNO anno, LONG symbol), (anno, symbol))
ZEL_API_ENTRY(int, ZE_anno_get_leader, (ZE_ANNO anno, ZE_SHAPE leader), (anno, leader))
ZEL_API_ENTRY(int, ZE_anno_set_leader, (ZE_ANNO anno, ZE_SHAPE leader), (anno, leader))
ZEL_API_ENTRY(int, ZE_anno_get_placement, (ZE_ANNO anno, ZE_SHAPE placement), (anno, placement))
ZEL_API_ENTRY(int, ZE_anno_set_placement, (ZE_ANNO anno, ZE_SHAPE placement), (anno, placement))
// text: room for ZE_ANNO_TEXT_LEN units.
ZEL_API_ENTRY(int, ZE_anno_get_textW, (ZE_ANNO anno, WCHAR* text), (anno, text))
ZEL_API_ENTRY(int, ZE_anno_set_textW, (ZE_ANNO anno, const WCHAR* text), (anno, text))
ZEL_API_ENTRY(int, ZE_anno_set_alignment, (ZE_ANNO annotation, LONG alignment),
              (annotation, alignment))
ZEL_API_ENTRY(int, ZE_anno_get_alignment, (ZE_ANNO annotation, LONG* alignment),
              (annotation, alignment))

// CAD data
ZEL_API_ENTRY(int, ZE_cad_create, (ZE_CAD * cad), (cad))
ZEL_API_ENTRY(void, ZE_cad_free, (ZE_CAD cad), (cad))
