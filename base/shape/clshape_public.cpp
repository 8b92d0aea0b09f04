// Public entries over the shape, annotation and CAD implementations.
#include "zelshapeapi.h"

int ZE_shape_create(ZE_COORDREF coord_ref, ZE_SHAPE* shape) {
    return ZE_shape_create_API(coord_ref, shape);
}
void ZE_shape_free(ZE_SHAPE shape) {
    ZE_shape_free_API(shape);
}
void ZE_shape_free_array(LONG num_shapes, ZE_SHAPE* shapelist) {
    ZE_shape_free_array_API(num_shapes, shapelist);
}
int ZE_shape_duplicate(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_duplicate_API(src_shape, tgt_shape);
}
int ZE_shape_make_nil(ZE_SHAPE shape) {
    return ZE_shape_make_nil_API(shape);
}
int ZE_shape_generate_point(LONG num_pts, const ZE_POINT* point_array, const LFLOAT* z,
                            const LFLOAT* measure, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_point_API(num_pts, point_array, z, measure, tgt_shape);
}
int ZE_shape_generate_line(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                           const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                           ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_line_API(num_pts, num_parts, part_offsets, point_array, z, measure,
                                      tgt_shape);
}
int ZE_shape_generate_simple_line(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                                  const ZE_POINT* point_array, const LFLOAT* z,
                                  const LFLOAT* measure, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_simple_line_API(num_pts, num_parts, part_offsets, point_array, z,
                                             measure, tgt_shape);
}
int ZE_shape_generate_polygon(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                              const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                              ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_polygon_API(num_pts, num_parts, part_offsets, point_array, z, measure,
                                         tgt_shape);
}
int ZE_shape_generate_rectangle(const ZE_ENVELOPE* rect, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_rectangle_API(rect, tgt_shape);
}
int ZE_shape_generate_circle(ZE_POINT center, LFLOAT radius, LONG num_pts, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_circle_API(center, radius, num_pts, tgt_shape);
}
int ZE_shape_generate_ellipse(ZE_POINT center, LFLOAT semi_major_axis, LFLOAT semi_minor_axis,
                              LFLOAT angle, LONG num_pts, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_ellipse_API(center, semi_major_axis, semi_minor_axis, angle, num_pts,
                                         tgt_shape);
}
int ZE_shape_generate_from_part(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_from_part_API(src_shape, part_num, tgt_shape);
}
int ZE_shape_generate_from_WKB(const unsigned char* WKB_type, ZE_SHAPE shape) {
    return ZE_shape_generate_from_WKB_API(WKB_type, shape);
}
int ZE_shape_generate_from_binary(const unsigned char* binary_type, ZE_SHAPE shape) {
    return ZE_shape_generate_from_binary_API(binary_type, shape);
}
int ZE_shape_generate_from_textW(const WCHAR* text_shape, ZE_SHAPE shape) {
    return ZE_shape_generate_from_textW_API(text_shape, shape);
}
int ZE_shape_as_line(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_as_line_API(src_shape, tgt_shape);
}
int ZE_shape_as_simple_line(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_as_simple_line_API(src_shape, tgt_shape);
}
int ZE_shape_as_point(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_as_point_API(src_shape, tgt_shape);
}
int ZE_shape_as_polygon(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_as_polygon_API(src_shape, tgt_shape);
}
int ZE_shape_build(ZE_SHAPE src_shape, ZE_BUILD_MODE mode, BOOL dissolve, LONG match_mask,
                   ZE_SHAPE tgt_shape) {
    return ZE_shape_build_API(src_shape, mode, dissolve, match_mask, tgt_shape);
}
int ZE_shape_clip(ZE_SHAPE src_shape, const ZE_ENVELOPE* window, ZE_SHAPE tgt_shape) {
    return ZE_shape_clip_API(src_shape, window, tgt_shape);
}
int ZE_shape_filter_coordinates(ZE_SHAPE src_shape, LFLOAT distance, ZE_SHAPE tgt_shape) {
    return ZE_shape_filter_coordinates_API(src_shape, distance, tgt_shape);
}
int ZE_shape_interpolate_by_measures(ZE_SHAPE src_shape, LFLOAT delta, ZE_SHAPE tgt_shape) {
    return ZE_shape_interpolate_by_measures_API(src_shape, delta, tgt_shape);
}
int ZE_shape_generate_buffer(ZE_SHAPE src_shape, LFLOAT distance, LONG max_pts,
                             ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_buffer_API(src_shape, distance, max_pts, tgt_shape);
}
int ZE_shape_generate_convex_hull(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_generate_convex_hull_API(src_shape, tgt_shape);
}
int ZE_shape_change_coordref(ZE_SHAPE src_shape, ZE_COORDREF coordref, struct pe_object* geog_tran,
                             ZE_SHAPE tgt_shape) {
    return ZE_shape_change_coordref_API(src_shape, coordref, geog_tran, tgt_shape);
}
int ZE_shape_add_island(ZE_SHAPE shape, const ZE_ZELPOINT* pointlist, LONG num_pts) {
    return ZE_shape_add_island_API(shape, pointlist, num_pts);
}
int ZE_shape_add_part(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_add_part_API(src_shape, tgt_shape);
}
int ZE_shape_insert_part(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape) {
    return ZE_shape_insert_part_API(src_shape, part_num, tgt_shape);
}
int ZE_shape_replace_part(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape) {
    return ZE_shape_replace_part_API(src_shape, part_num, tgt_shape);
}
int ZE_shape_delete_island(ZE_SHAPE shape, const ZE_ZELPOINT* pt) {
    return ZE_shape_delete_island_API(shape, pt);
}
int ZE_shape_delete_part(ZE_SHAPE shape, LONG part_num) {
    return ZE_shape_delete_part_API(shape, part_num);
}
int ZE_shape_delete_path(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                         const ZE_ZELPOINT* lastpt) {
    return ZE_shape_delete_path_API(shape, firstpt, midpt, lastpt);
}
int ZE_shape_delete_point(ZE_SHAPE shape, const ZE_ZELPOINT* pt) {
    return ZE_shape_delete_point_API(shape, pt);
}
int ZE_shape_change_path(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                         const ZE_ZELPOINT* lastpt, const ZE_ZELPOINT* pointlist, LONG num_pts) {
    return ZE_shape_change_path_API(shape, firstpt, midpt, lastpt, pointlist, num_pts);
}
int ZE_shape_extend_line(ZE_SHAPE shape, const ZE_ZELPOINT* endpoint, const void* points,
                         LONG num_pts) {
    return ZE_shape_extend_line_API(shape, endpoint, points, num_pts);
}
int ZE_shape_move_point(ZE_SHAPE shape, const ZE_ZELPOINT* from_pt, const ZE_ZELPOINT* to_pt) {
    return ZE_shape_move_point_API(shape, from_pt, to_pt);
}
int ZE_shape_replace_path_with_arc(ZE_SHAPE shape, const ZE_ZELPOINT* first_pt,
                                   const ZE_ZELPOINT* mid_pt, const ZE_ZELPOINT* last_pt,
                                   LFLOAT radius, LONG arc_segs) {
    return ZE_shape_replace_path_with_arc_API(shape, first_pt, mid_pt, last_pt, radius, arc_segs);
}
int ZE_shape_set_coordref(ZE_SHAPE shape, ZE_COORDREF coord_ref) {
    return ZE_shape_set_coordref_API(shape, coord_ref);
}
int ZE_shape_get_type(ZE_SHAPE shape, LONG* shape_type) {
    return ZE_shape_get_type_API(shape, shape_type);
}
int ZE_shape_get_num_parts(ZE_SHAPE shape, LONG* num_parts, LONG* num_subparts) {
    return ZE_shape_get_num_parts_API(shape, num_parts, num_subparts);
}
int ZE_shape_get_num_subparts(ZE_SHAPE shape, LONG part_num, LONG* num_subparts) {
    return ZE_shape_get_num_subparts_API(shape, part_num, num_subparts);
}
int ZE_shape_get_num_points(ZE_SHAPE shape, LONG part_num, LONG subpart_num, LONG* num_pts) {
    return ZE_shape_get_num_points_API(shape, part_num, subpart_num, num_pts);
}
int ZE_shape_get_points(ZE_SHAPE shape, LONG part_num, ZE_ROTATION_TYPE rotation,
                        LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z, LFLOAT* measure) {
    return ZE_shape_get_points_API(shape, part_num, rotation, subpart_offsets, point_array, z,
                                   measure);
}
int ZE_shape_get_all_points(ZE_SHAPE shape, ZE_ROTATION_TYPE rotation, LONG* part_offsets,
                            LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z,
                            LFLOAT* measure) {
    return ZE_shape_get_all_points_API(shape, rotation, part_offsets, subpart_offsets, point_array,
                                       z, measure);
}
int ZE_shape_get_extent(ZE_SHAPE shape, LONG part_num, ZE_ENVELOPE* extent) {
    return ZE_shape_get_extent_API(shape, part_num, extent);
}
int ZE_shape_get_area(ZE_SHAPE shape, LONG part_num, LFLOAT* area) {
    return ZE_shape_get_area_API(shape, part_num, area);
}
int ZE_shape_get_length(ZE_SHAPE shape, LONG part_num, LFLOAT* length) {
    return ZE_shape_get_length_API(shape, part_num, length);
}
int ZE_shape_get_3D_length(ZE_SHAPE shape, LONG part_num, LFLOAT* length) {
    return ZE_shape_get_3D_length_API(shape, part_num, length);
}
int ZE_shape_get_Mrange(ZE_SHAPE shape, LONG part_num, LFLOAT* mmin, LFLOAT* mmax) {
    return ZE_shape_get_Mrange_API(shape, part_num, mmin, mmax);
}
int ZE_shape_get_Zrange(ZE_SHAPE shape, LONG part_num, LFLOAT* zmin, LFLOAT* zmax) {
    return ZE_shape_get_Zrange_API(shape, part_num, zmin, zmax);
}
int ZE_shape_get_coordref(ZE_SHAPE shape, ZE_COORDREF coord_ref) {
    return ZE_shape_get_coordref_API(shape, coord_ref);
}
int ZE_shape_calculate_distance(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LFLOAT* distance,
                                BOOL inside_test) {
    return ZE_shape_calculate_distance_API(primary_shape, secondary_shape, distance, inside_test);
}
int ZE_shape_generate_label_point(ZE_SHAPE shape, ZE_POINT* pt) {
    return ZE_shape_generate_label_point_API(shape, pt);
}
int ZE_shape_get_text_size(ZE_SHAPE shape, LONG* size) {
    return ZE_shape_get_text_size_API(shape, size);
}
int ZE_shape_as_textW(ZE_SHAPE shape, LONG alloc_size, WCHAR* text_shape) {
    return ZE_shape_as_textW_API(shape, alloc_size, text_shape);
}
int ZE_shape_get_WKB_size(ZE_SHAPE shape, LONG* size) {
    return ZE_shape_get_WKB_size_API(shape, size);
}
int ZE_shape_as_WKB(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size, unsigned char* WKB_type) {
    return ZE_shape_as_WKB_API(shape, alloc_size, binary_size, WKB_type);
}
int ZE_shape_get_binary_size(ZE_SHAPE shape, LONG* size) {
    return ZE_shape_get_binary_size_API(shape, size);
}
int ZE_shape_as_binary(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size,
                       unsigned char* binary_type) {
    return ZE_shape_as_binary_API(shape, alloc_size, binary_size, binary_type);
}
BOOL ZE_shape_is_3D(ZE_SHAPE shape) {
    return ZE_shape_is_3D_API(shape);
}
BOOL ZE_shape_is_line(ZE_SHAPE shape) {
    return ZE_shape_is_line_API(shape);
}
BOOL ZE_shape_is_simple_line(ZE_SHAPE shape) {
    return ZE_shape_is_simple_line_API(shape);
}
BOOL ZE_shape_is_measured(ZE_SHAPE shape) {
    return ZE_shape_is_measured_API(shape);
}
BOOL ZE_shape_is_multipart(ZE_SHAPE shape) {
    return ZE_shape_is_multipart_API(shape);
}
BOOL ZE_shape_is_nil(ZE_SHAPE shape) {
    return ZE_shape_is_nil_API(shape);
}
BOOL ZE_shape_is_point(ZE_SHAPE shape) {
    return ZE_shape_is_point_API(shape);
}
BOOL ZE_shape_is_polygon(ZE_SHAPE shape) {
    return ZE_shape_is_polygon_API(shape);
}
BOOL ZE_shape_is_containing(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_containing_API(primary_shape, secondary_shape);
}
BOOL ZE_shape_is_crossing(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_crossing_API(primary_shape, secondary_shape);
}
BOOL ZE_shape_is_disjoint(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_disjoint_API(primary_shape, secondary_shape);
}
BOOL ZE_shape_is_overlapping(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_overlapping_API(primary_shape, secondary_shape);
}
BOOL ZE_shape_is_touching(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_touching_API(primary_shape, secondary_shape);
}
BOOL ZE_shape_is_within(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_within_API(primary_shape, secondary_shape);
}
BOOL ZE_shape_is_equal(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape) {
    return ZE_shape_is_equal_API(primary_shape, secondary_shape);
}
int ZE_shape_find_relation(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* mask) {
    return ZE_shape_find_relation_API(primary_shape, secondary_shape, mask);
}
int ZE_shape_find_CBM_relation(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                               ZE_CBM_INFO* info) {
    return ZE_shape_find_CBM_relation_API(primary_shape, secondary_shape, info);
}
int ZE_shape_evaluate_CBMW(const ZE_CBM_INFO* info, const WCHAR* scltext, BOOL* testresult) {
    return ZE_shape_evaluate_CBMW_API(info, scltext, testresult);
}
int ZE_shape_difference(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape) {
    return ZE_shape_difference_API(primary_shape, secondary_shape, tgt_shape);
}
int ZE_shape_symmetrical_difference(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                    ZE_SHAPE tgt_shape) {
    return ZE_shape_symmetrical_difference_API(primary_shape, secondary_shape, tgt_shape);
}
int ZE_shape_union(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE result_shape) {
    return ZE_shape_union_API(primary_shape, secondary_shape, result_shape);
}
int ZE_shape_intersect(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_shapes,
                       ZE_SHAPE** new_shapes) {
    return ZE_shape_intersect_API(primary_shape, secondary_shape, num_shapes, new_shapes);
}
int ZE_shape_overlay(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_common_shapes,
                     ZE_SHAPE primary_remainder, ZE_SHAPE** common_shapes,
                     ZE_SHAPE secondary_remainder) {
    return ZE_shape_overlay_API(primary_shape, secondary_shape, num_common_shapes,
                                primary_remainder, common_shapes, secondary_remainder);
}
int ZE_shape_find_along(ZE_SHAPE shape, LFLOAT measure, LONG* num_shapes, ZE_SHAPE** new_shapes) {
    return ZE_shape_find_along_API(shape, measure, num_shapes, new_shapes);
}
int ZE_shape_find_between(ZE_SHAPE shape, LFLOAT from_measure, LFLOAT to_measure, LONG* num_shapes,
                          ZE_SHAPE** new_shapes) {
    return ZE_shape_find_between_API(shape, from_measure, to_measure, num_shapes, new_shapes);
}
int ZE_shape_get_anno(ZE_SHAPE shape, ZE_ANNO anno) {
    return ZE_shape_get_anno_API(shape, anno);
}
int ZE_shape_set_anno(ZE_SHAPE shape, ZE_ANNO anno) {
    return ZE_shape_set_anno_API(shape, anno);
}
BOOL ZE_shape_has_anno(ZE_SHAPE shape) {
    return ZE_shape_has_anno_API(shape);
}
int ZE_shape_get_cad(ZE_SHAPE shape, ZE_CAD cad) {
    return ZE_shape_get_cad_API(shape, cad);
}
int ZE_shape_set_cad(ZE_SHAPE shape, ZE_CAD cad) {
    return ZE_shape_set_cad_API(shape, cad);
}
BOOL ZE_shape_has_cad(ZE_SHAPE shape) {
    return ZE_shape_has_cad_API(shape);
}
int ZE_anno_create(ZE_ANNO* anno) {
    return ZE_anno_create_API(anno);
}
void ZE_anno_free(ZE_ANNO anno) {
    ZE_anno_free_API(anno);
}
int ZE_anno_duplicate(ZE_ANNO src_anno, ZE_ANNO tgt_anno) {
    return ZE_anno_duplicate_API(src_anno, tgt_anno);
}
int ZE_anno_get_text_size(ZE_ANNO anno, LFLOAT* height, LFLOAT* gap_ratio) {
    return ZE_anno_get_text_size_API(anno, height, gap_ratio);
}
int ZE_anno_set_text_size(ZE_ANNO anno, LFLOAT height, LFLOAT gap_ratio) {
    return ZE_anno_set_text_size_API(anno, height, gap_ratio);
}
int ZE_anno_get_justification(ZE_ANNO anno, LONG* justification) {
    return ZE_anno_get_justification_API(anno, justification);
}
int ZE_anno_set_justification(ZE_ANNO anno, LONG justification) {
    return ZE_anno_set_justification_API(anno, justification);
}
int ZE_anno_get_level(ZE_ANNO anno, LONG* level) {
    return ZE_anno_get_level_API(anno, level);
}
int ZE_anno_set_level(ZE_ANNO anno, LONG level) {
    return ZE_anno_set_level_API(anno, level);
}
int ZE_anno_get_offset(ZE_ANNO anno, LFLOAT* x_offset, LFLOAT* y_offset) {
    return ZE_anno_get_offset_API(anno, x_offset, y_offset);
}
int ZE_anno_set_offset(ZE_ANNO anno, LFLOAT x_offset, LFLOAT y_offset) {
    return ZE_anno_set_offset_API(anno, x_offset, y_offset);
}
int ZE_anno_get_symbol(ZE_ANNO anno, LONG* symbol) {
    return ZE_anno_get_symbol_API(anno, symbol);
}
int ZE_anno_set_symbol(ZE_ANNO anno, LONG symbol) {
    return ZE_anno_set_symbol_API(anno, symbol);
}
int ZE_anno_get_leader(ZE_ANNO anno, ZE_SHAPE leader) {
    return ZE_anno_get_leader_API(anno, leader);
}
int ZE_anno_set_leader(ZE_ANNO anno, ZE_SHAPE leader) {
    return ZE_anno_set_leader_API(anno, leader);
}
int ZE_anno_get_placement(ZE_ANNO anno, ZE_SHAPE placement) {
    return ZE_anno_get_placement_API(anno, placement);
}
int ZE_anno_set_placement(ZE_ANNO anno, ZE_SHAPE placement) {
    return ZE_anno_set_placement_API(anno, placement);
}
int ZE_anno_get_textW(ZE_ANNO anno, WCHAR* text) {
    return ZE_anno_get_textW_API(anno, text);
}
int ZE_anno_set_textW(ZE_ANNO anno, const WCHAR* text) {
    return ZE_anno_set_textW_API(anno, text);
}
int ZE_anno_set_alignment(ZE_ANNO annotation, LONG alignment) {
    return ZE_anno_set_alignment_API(annotation, alignment);
}
int ZE_anno_get_alignment(ZE_ANNO annotation, LONG* alignment) {
    return ZE_anno_get_alignment_API(annotation, alignment);
}
int ZE_cad_create(ZE_CAD* cad) {
    return ZE_cad_create_API(cad);
}
void ZE_cad_free(ZE_CAD cad) {
    ZE_cad_free_API(cad);
}
