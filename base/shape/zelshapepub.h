// The public entries of shapes, annotations and CAD data: each passes its
// arguments unchanged to the implementation of the same name with _API added.
// (Written from the declarations in zelshapeapi.h.)
#pragma once

int ZE_shape_create(ZE_COORDREF coord_ref, ZE_SHAPE* shape);
void ZE_shape_free(ZE_SHAPE shape);
void ZE_shape_free_array(LONG num_shapes, ZE_SHAPE* shapelist);
int ZE_shape_duplicate(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_make_nil(ZE_SHAPE shape);
int ZE_shape_generate_point(LONG num_pts, const ZE_POINT* point_array, const LFLOAT* z,
                            const LFLOAT* measure, ZE_SHAPE tgt_shape);
int ZE_shape_generate_line(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                           const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                           ZE_SHAPE tgt_shape);
int ZE_shape_generate_simple_line(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                                  const ZE_POINT* point_array, const LFLOAT* z,
                                  const LFLOAT* measure, ZE_SHAPE tgt_shape);
int ZE_shape_generate_polygon(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                              const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                              ZE_SHAPE tgt_shape);
int ZE_shape_generate_rectangle(const ZE_ENVELOPE* rect, ZE_SHAPE tgt_shape);
int ZE_shape_generate_circle(ZE_POINT center, LFLOAT radius, LONG num_pts, ZE_SHAPE tgt_shape);
int ZE_shape_generate_ellipse(ZE_POINT center, LFLOAT semi_major_axis, LFLOAT semi_minor_axis,
                              LFLOAT angle, LONG num_pts, ZE_SHAPE tgt_shape);
int ZE_shape_generate_from_part(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape);
int ZE_shape_generate_from_WKB(const unsigned char* WKB_type, ZE_SHAPE shape);
int ZE_shape_generate_from_binary(const unsigned char* binary_type, ZE_SHAPE shape);
int ZE_shape_generate_from_textW(const WCHAR* text_shape, ZE_SHAPE shape);
int ZE_shape_as_line(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_as_simple_line(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_as_point(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_as_polygon(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_build(ZE_SHAPE src_shape, ZE_BUILD_MODE mode, BOOL dissolve, LONG match_mask,
                   ZE_SHAPE tgt_shape);
int ZE_shape_clip(ZE_SHAPE src_shape, const ZE_ENVELOPE* window, ZE_SHAPE tgt_shape);
int ZE_shape_filter_coordinates(ZE_SHAPE src_shape, LFLOAT distance, ZE_SHAPE tgt_shape);
int ZE_shape_interpolate_by_measures(ZE_SHAPE src_shape, LFLOAT delta, ZE_SHAPE tgt_shape);
int ZE_shape_generate_buffer(ZE_SHAPE src_shape, LFLOAT distance, LONG max_pts, ZE_SHAPE tgt_shape);
int ZE_shape_generate_convex_hull(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_change_coordref(ZE_SHAPE src_shape, ZE_COORDREF coordref, struct pe_object* geog_tran,
                             ZE_SHAPE tgt_shape);
int ZE_shape_add_island(ZE_SHAPE shape, const ZE_ZELPOINT* pointlist, LONG num_pts);
int ZE_shape_add_part(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_insert_part(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape);
int ZE_shape_replace_part(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape);
int ZE_shape_delete_island(ZE_SHAPE shape, const ZE_ZELPOINT* pt);
int ZE_shape_delete_part(ZE_SHAPE shape, LONG part_num);
int ZE_shape_delete_path(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                         const ZE_ZELPOINT* lastpt);
int ZE_shape_delete_point(ZE_SHAPE shape, const ZE_ZELPOINT* pt);
int ZE_shape_change_path(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                         const ZE_ZELPOINT* lastpt, const ZE_ZELPOINT* pointlist, LONG num_pts);
int ZE_shape_extend_line(ZE_SHAPE shape, const ZE_ZELPOINT* endpoint, const void* points,
                         LONG num_pts);
int ZE_shape_move_point(ZE_SHAPE shape, const ZE_ZELPOINT* from_pt, const ZE_ZELPOINT* to_pt);
int ZE_shape_replace_path_with_arc(ZE_SHAPE shape, const ZE_ZELPOINT* first_pt,
                                   const ZE_ZELPOINT* mid_pt, const ZE_ZELPOINT* last_pt,
                                   LFLOAT radius, LONG arc_segs);
int ZE_shape_set_coordref(ZE_SHAPE shape, ZE_COORDREF coord_ref);
int ZE_shape_get_type(ZE_SHAPE shape, LONG* shape_type);
int ZE_shape_get_num_parts(ZE_SHAPE shape, LONG* num_parts, LONG* num_subparts);
int ZE_shape_get_num_subparts(ZE_SHAPE shape, LONG part_num, LONG* num_subparts);
int ZE_shape_get_num_points(ZE_SHAPE shape, LONG part_num, LONG subpart_num, LONG* num_pts);
int ZE_shape_get_points(ZE_SHAPE shape, LONG part_num, ZE_ROTATION_TYPE rotation,
                        LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z, LFLOAT* measure);
int ZE_shape_get_all_points(ZE_SHAPE shape, ZE_ROTATION_TYPE rotation, LONG* part_offsets,
                            LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z,
                            LFLOAT* measure);
int ZE_shape_get_extent(ZE_SHAPE shape, LONG part_num, ZE_ENVELOPE* extent);
int ZE_shape_get_area(ZE_SHAPE shape, LONG part_num, LFLOAT* area);
int ZE_shape_get_length(ZE_SHAPE shape, LONG part_num, LFLOAT* length);
int ZE_shape_get_3D_length(ZE_SHAPE shape, LONG part_num, LFLOAT* length);
int ZE_shape_get_Mrange(ZE_SHAPE shape, LONG part_num, LFLOAT* mmin, LFLOAT* mmax);
int ZE_shape_get_Zrange(ZE_SHAPE shape, LONG part_num, LFLOAT* zmin, LFLOAT* zmax);
int ZE_shape_get_coordref(ZE_SHAPE shape, ZE_COORDREF coord_ref);
int ZE_shape_calculate_distance(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LFLOAT* distance,
                                BOOL inside_test);
int ZE_shape_generate_label_point(ZE_SHAPE shape, ZE_POINT* pt);
int ZE_shape_get_text_size(ZE_SHAPE shape, LONG* size);
int ZE_shape_as_textW(ZE_SHAPE shape, LONG alloc_size, WCHAR* text_shape);
int ZE_shape_get_WKB_size(ZE_SHAPE shape, LONG* size);
int ZE_shape_as_WKB(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size, unsigned char* WKB_type);
int ZE_shape_get_binary_size(ZE_SHAPE shape, LONG* size);
int ZE_shape_as_binary(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size,
                       unsigned char* binary_type);
BOOL ZE_shape_is_3D(ZE_SHAPE shape);
BOOL ZE_shape_is_line(ZE_SHAPE shape);
BOOL ZE_shape_is_simple_line(ZE_SHAPE shape);
BOOL ZE_shape_is_measured(ZE_SHAPE shape);
BOOL ZE_shape_is_multipart(ZE_SHAPE shape);
BOOL ZE_shape_is_nil(ZE_SHAPE shape);
BOOL ZE_shape_is_point(ZE_SHAPE shape);
BOOL ZE_shape_is_polygon(ZE_SHAPE shape);
BOOL ZE_shape_is_containing(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_crossing(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_disjoint(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_overlapping(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_touching(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_within(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_equal(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
int ZE_shape_find_relation(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* mask);
int ZE_shape_find_CBM_relation(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_CBM_INFO* info);
int ZE_shape_evaluate_CBMW(const ZE_CBM_INFO* info, const WCHAR* scltext, BOOL* testresult);
int ZE_shape_difference(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape);
int ZE_shape_symmetrical_difference(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                    ZE_SHAPE tgt_shape);
int ZE_shape_union(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE result_shape);
int ZE_shape_intersect(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_shapes,
                       ZE_SHAPE** new_shapes);
int ZE_shape_overlay(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_common_shapes,
                     ZE_SHAPE primary_remainder, ZE_SHAPE** common_shapes,
                     ZE_SHAPE secondary_remainder);
int ZE_shape_find_along(ZE_SHAPE shape, LFLOAT measure, LONG* num_shapes, ZE_SHAPE** new_shapes);
int ZE_shape_find_between(ZE_SHAPE shape, LFLOAT from_measure, LFLOAT to_measure, LONG* num_shapes,
                          ZE_SHAPE** new_shapes);
int ZE_shape_get_anno(ZE_SHAPE shape, ZE_ANNO anno);
int ZE_shape_set_anno(ZE_SHAPE shape, ZE_ANNO anno);
BOOL ZE_shape_has_anno(ZE_SHAPE shape);
int ZE_shape_get_cad(ZE_SHAPE shape, ZE_CAD cad);
int ZE_shape_set_cad(ZE_SHAPE shape, ZE_CAD cad);
BOOL ZE_shape_has_cad(ZE_SHAPE shape);
int ZE_anno_create(ZE_ANNO* anno);
void ZE_anno_free(ZE_ANNO anno);
int ZE_anno_duplicate(ZE_ANNO src_anno, ZE_ANNO tgt_anno);
int ZE_anno_get_text_size(ZE_ANNO anno, LFLOAT* height, LFLOAT* gap_ratio);
int ZE_anno_set_text_size(ZE_ANNO anno, LFLOAT height, LFLOAT gap_ratio);
int ZE_anno_get_justification(ZE_ANNO anno, LONG* justification);
int ZE_anno_set_justification(ZE_ANNO anno, LONG justification);
int ZE_anno_get_level(ZE_ANNO anno, LONG* level);
int ZE_anno_set_level(ZE_ANNO anno, LONG level);
int ZE_anno_get_offset(ZE_ANNO anno, LFLOAT* x_offset, LFLOAT* y_offset);
int ZE_anno_set_offset(ZE_ANNO anno, LFLOAT x_offset, LFLOAT y_offset);
int ZE_anno_get_symbol(ZE_ANNO anno, LONG* symbol);
int ZE_anno_set_symbol(ZE_ANNO anno, LONG symbol);
int ZE_anno_get_leader(ZE_ANNO anno, ZE_SHAPE leader);
int ZE_anno_set_leader(ZE_ANNO anno, ZE_SHAPE leader);
int ZE_anno_get_placement(ZE_ANNO anno, ZE_SHAPE placement);
int ZE_anno_set_placement(ZE_ANNO anno, ZE_SHAPE placement);
int ZE_anno_get_textW(ZE_ANNO anno, WCHAR* text);
int ZE_anno_set_textW(ZE_ANNO anno, const WCHAR* text);
int ZE_anno_set_alignment(ZE_ANNO annotation, LONG alignment);
int ZE_anno_get_alignment(ZE_ANNO annotation, LONG* alignment);
int ZE_cad_create(ZE_CAD* cad);
void ZE_cad_free(ZE_CAD cad);
