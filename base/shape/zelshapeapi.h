// Shapes, annotations and CAD data as the engine client hands them to
// programs: every public ZE_shape_, ZE_anno_ and ZE_cad_ operation (the
// implementation under the name with _API added and the public entry under
// the plain name), the internal annotation and CAD operations, and the one
// mapping of shape-geometry library codes to engine codes.
//
// All of it works on the client alone over the shape-geometry library; no
// call talks to the server. A shape, its annotation and its CAD data carry
// no lock and must not be used by two threads at once.
#pragma once

#include "zelcheck.h"
#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

struct pe_object;

// A relation matrix with the types of the two shapes it was found for.
struct ZE_CBM_INFO {
    LONG primary_entity_type;
    LONG secondary_entity_type;
    LONG mask;
    LONG sectdims[3][3];
};

typedef LONG ZE_ROTATION_TYPE;
enum {
    ZE_DEFAULT_ROTATION = 0,
    ZE_LEFT_HAND_ROTATION = 1,
    ZE_RIGHT_HAND_ROTATION = 2,
};

typedef LONG ZE_BUILD_MODE;
enum {
    ZE_Build_Polygons_From_All_Rings = 0,
    ZE_Build_CounterClockwise_Polygons = 1,
    ZE_Build_Polygons_From_CounterClockwise_Rings = 2,
    ZE_Build_Polygons_From_Clockwise_Rings = 3,
    ZE_Build_SimpleLines = 4,
};

// Annotation justifications.
enum {
    ZE_ANNO_UPPER_LEFT = 1,
    ZE_ANNO_UPPER_CENTER = 2,
    ZE_ANNO_UPPER_RIGHT = 3,
    ZE_ANNO_CENTER_LEFT = 4,
    ZE_ANNO_CENTER_CENTER = 5,
    ZE_ANNO_CENTER_RIGHT = 6,
    ZE_ANNO_LOWER_LEFT = 7,
    ZE_ANNO_LOWER_CENTER = 8,
    ZE_ANNO_LOWER_RIGHT = 9,
};

// Result codes of shapes, annotations and CAD data.
enum {
    ZE_NO_ANNO = -3,
    ZE_CAD_EXISTS = -84,
    ZE_NO_CAD = -120,
    ZE_COORDREFS_INCOMPATIBLE = -138,
    ZE_READ_ONLY_SHAPE = -157,
};

// The largest well-known binary or shape binary that the constructors read
// (they have no size argument: the bytes must hold what they announce).
enum { ZES_SHAPE_MAX_BINARY = 256 * 1024 * 1024 };

// The engine's shape error mapping followed by -999 -> -13.
int ZES_map_shape_error_to_client(int code);

// ---- Shapes: implementations -------------------------------------------------------

int ZE_shape_create_API(ZE_COORDREF coord_ref, ZE_SHAPE* shape);
void ZE_shape_free_API(ZE_SHAPE shape);
void ZE_shape_free_array_API(LONG num_shapes, ZE_SHAPE* shapelist);
int ZE_shape_duplicate_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_make_nil_API(ZE_SHAPE shape);

int ZE_shape_generate_point_API(LONG num_pts, const ZE_POINT* point_array, const LFLOAT* z,
                                const LFLOAT* measure, ZE_SHAPE tgt_shape);
int ZE_shape_generate_line_API(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                               const ZE_POINT* point_array, const LFLOAT* z, const LFLOAT* measure,
                               ZE_SHAPE tgt_shape);
int ZE_shape_generate_simple_line_API(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                                      const ZE_POINT* point_array, const LFLOAT* z,
                                      const LFLOAT* measure, ZE_SHAPE tgt_shape);
int ZE_shape_generate_polygon_API(LONG num_pts, LONG num_parts, const LONG* part_offsets,
                                  const ZE_POINT* point_array, const LFLOAT* z,
                                  const LFLOAT* measure, ZE_SHAPE tgt_shape);
int ZE_shape_generate_rectangle_API(const ZE_ENVELOPE* rect, ZE_SHAPE tgt_shape);
int ZE_shape_generate_circle_API(ZE_POINT center, LFLOAT radius, LONG num_pts, ZE_SHAPE tgt_shape);
int ZE_shape_generate_ellipse_API(ZE_POINT center, LFLOAT semi_major_axis, LFLOAT semi_minor_axis,
                                  LFLOAT angle, LONG num_pts, ZE_SHAPE tgt_shape);
int ZE_shape_generate_from_part_API(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape);
int ZE_shape_generate_from_WKB_API(const unsigned char* WKB_type, ZE_SHAPE shape);
int ZE_shape_generate_from_binary_API(const unsigned char* binary_type, ZE_SHAPE shape);
int ZE_shape_generate_from_textW_API(const WCHAR* text_shape, ZE_SHAPE shape);
int ZE_shape_generate_from_text(const CHAR* text_shape, ZE_SHAPE shape);

int ZE_shape_as_line_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_as_simple_line_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_as_point_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_as_polygon_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_build_API(ZE_SHAPE src_shape, ZE_BUILD_MODE mode, BOOL dissolve, LONG match_mask,
                       ZE_SHAPE tgt_shape);
int ZE_shape_clip_API(ZE_SHAPE src_shape, const ZE_ENVELOPE* window, ZE_SHAPE tgt_shape);
int ZE_shape_filter_coordinates_API(ZE_SHAPE src_shape, LFLOAT distance, ZE_SHAPE tgt_shape);
int ZE_shape_interpolate_by_measures_API(ZE_SHAPE src_shape, LFLOAT delta, ZE_SHAPE tgt_shape);
int ZE_shape_generate_buffer_API(ZE_SHAPE src_shape, LFLOAT distance, LONG max_pts,
                                 ZE_SHAPE tgt_shape);
int ZE_shape_generate_convex_hull_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_change_coordref_API(ZE_SHAPE src_shape, ZE_COORDREF coordref,
                                 struct pe_object* geog_tran, ZE_SHAPE tgt_shape);

int ZE_shape_add_island_API(ZE_SHAPE shape, const ZE_ZELPOINT* pointlist, LONG num_pts);
int ZE_shape_add_part_API(ZE_SHAPE src_shape, ZE_SHAPE tgt_shape);
int ZE_shape_insert_part_API(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape);
int ZE_shape_replace_part_API(ZE_SHAPE src_shape, LONG part_num, ZE_SHAPE tgt_shape);
int ZE_shape_delete_island_API(ZE_SHAPE shape, const ZE_ZELPOINT* pt);
int ZE_shape_delete_part_API(ZE_SHAPE shape, LONG part_num);
int ZE_shape_delete_path_API(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                             const ZE_ZELPOINT* lastpt);
int ZE_shape_delete_point_API(ZE_SHAPE shape, const ZE_ZELPOINT* pt);
int ZE_shape_change_path_API(ZE_SHAPE shape, const ZE_ZELPOINT* firstpt, const ZE_ZELPOINT* midpt,
                             const ZE_ZELPOINT* lastpt, const ZE_ZELPOINT* pointlist, LONG num_pts);
// points: num_pts ZE_ZELPOINTs that extend the path ending at endpoint.
int ZE_shape_extend_line_API(ZE_SHAPE shape, const ZE_ZELPOINT* endpoint, const void* points,
                             LONG num_pts);
int ZE_shape_move_point_API(ZE_SHAPE shape, const ZE_ZELPOINT* from_pt, const ZE_ZELPOINT* to_pt);
int ZE_shape_replace_path_with_arc_API(ZE_SHAPE shape, const ZE_ZELPOINT* first_pt,
                                       const ZE_ZELPOINT* mid_pt, const ZE_ZELPOINT* last_pt,
                                       LFLOAT radius, LONG arc_segs);
int ZE_shape_set_coordref_API(ZE_SHAPE shape, ZE_COORDREF coord_ref);

int ZE_shape_get_type_API(ZE_SHAPE shape, LONG* shape_type);
int ZE_shape_get_num_parts_API(ZE_SHAPE shape, LONG* num_parts, LONG* num_subparts);
int ZE_shape_get_num_subparts_API(ZE_SHAPE shape, LONG part_num, LONG* num_subparts);
int ZE_shape_get_num_points_API(ZE_SHAPE shape, LONG part_num, LONG subpart_num, LONG* num_pts);
int ZE_shape_get_points_API(ZE_SHAPE shape, LONG part_num, ZE_ROTATION_TYPE rotation,
                            LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z,
                            LFLOAT* measure);
int ZE_shape_get_all_points_API(ZE_SHAPE shape, ZE_ROTATION_TYPE rotation, LONG* part_offsets,
                                LONG* subpart_offsets, ZE_POINT* point_array, LFLOAT* z,
                                LFLOAT* measure);
int ZE_shape_get_extent_API(ZE_SHAPE shape, LONG part_num, ZE_ENVELOPE* extent);
int ZE_shape_get_area_API(ZE_SHAPE shape, LONG part_num, LFLOAT* area);
int ZE_shape_get_length_API(ZE_SHAPE shape, LONG part_num, LFLOAT* length);
int ZE_shape_get_3D_length_API(ZE_SHAPE shape, LONG part_num, LFLOAT* length);
int ZE_shape_get_Mrange_API(ZE_SHAPE shape, LONG part_num, LFLOAT* mmin, LFLOAT* mmax);
int ZE_shape_get_Zrange_API(ZE_SHAPE shape, LONG part_num, LFLOAT* zmin, LFLOAT* zmax);
int ZE_shape_get_coordref_API(ZE_SHAPE shape, ZE_COORDREF coord_ref);
int ZE_shape_calculate_distance_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                    LFLOAT* distance, BOOL inside_test);
int ZE_shape_generate_label_point_API(ZE_SHAPE shape, ZE_POINT* pt);

int ZE_shape_get_text_size_API(ZE_SHAPE shape, LONG* size);
int ZE_shape_as_textW_API(ZE_SHAPE shape, LONG alloc_size, WCHAR* text_shape);
int ZE_shape_as_text(ZE_SHAPE shape, LONG alloc_size, CHAR* text_shape);
int ZE_shape_get_WKB_size_API(ZE_SHAPE shape, LONG* size);
int ZE_shape_as_WKB_API(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size,
                        unsigned char* WKB_type);
int ZE_shape_get_binary_size_API(ZE_SHAPE shape, LONG* size);
int ZE_shape_as_binary_API(ZE_SHAPE shape, LONG alloc_size, LONG* binary_size,
                           unsigned char* binary_type);

BOOL ZE_shape_is_3D_API(ZE_SHAPE shape);
BOOL ZE_shape_is_line_API(ZE_SHAPE shape);
BOOL ZE_shape_is_simple_line_API(ZE_SHAPE shape);
BOOL ZE_shape_is_measured_API(ZE_SHAPE shape);
BOOL ZE_shape_is_multipart_API(ZE_SHAPE shape);
BOOL ZE_shape_is_nil_API(ZE_SHAPE shape);
BOOL ZE_shape_is_point_API(ZE_SHAPE shape);
BOOL ZE_shape_is_polygon_API(ZE_SHAPE shape);
BOOL ZE_shape_is_containing_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_crossing_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_disjoint_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_overlapping_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_touching_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_within_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);
BOOL ZE_shape_is_equal_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape);

int ZE_shape_find_relation_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* mask);
int ZE_shape_find_CBM_relation_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                   ZE_CBM_INFO* info);
int ZE_shape_evaluate_CBMW_API(const ZE_CBM_INFO* info, const WCHAR* scltext, BOOL* testresult);
int ZE_shape_evaluate_CBM(const ZE_CBM_INFO* info, const CHAR* scltext, BOOL* testresult);

int ZE_shape_difference_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE tgt_shape);
int ZE_shape_symmetrical_difference_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape,
                                        ZE_SHAPE tgt_shape);
int ZE_shape_union_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, ZE_SHAPE result_shape);
int ZE_shape_intersect_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_shapes,
                           ZE_SHAPE** new_shapes);
int ZE_shape_overlay_API(ZE_SHAPE primary_shape, ZE_SHAPE secondary_shape, LONG* num_common_shapes,
                         ZE_SHAPE primary_remainder, ZE_SHAPE** common_shapes,
                         ZE_SHAPE secondary_remainder);
int ZE_shape_find_along_API(ZE_SHAPE shape, LFLOAT measure, LONG* num_shapes,
                            ZE_SHAPE** new_shapes);
int ZE_shape_find_between_API(ZE_SHAPE shape, LFLOAT from_measure, LFLOAT to_measure,
                              LONG* num_shapes, ZE_SHAPE** new_shapes);

int ZE_shape_get_anno_API(ZE_SHAPE shape, ZE_ANNO anno);
int ZE_shape_set_anno_API(ZE_SHAPE shape, ZE_ANNO anno);
BOOL ZE_shape_has_anno_API(ZE_SHAPE shape);
int ZE_shape_get_cad_API(ZE_SHAPE shape, ZE_CAD cad);
int ZE_shape_set_cad_API(ZE_SHAPE shape, ZE_CAD cad);
BOOL ZE_shape_has_cad_API(ZE_SHAPE shape);

// ---- Annotations and CAD data: implementations ----------------------------------------

int ZE_anno_create_API(ZE_ANNO* anno);
void ZE_anno_free_API(ZE_ANNO anno);
int ZE_anno_duplicate_API(ZE_ANNO src_anno, ZE_ANNO tgt_anno);
int ZE_anno_get_text_size_API(ZE_ANNO anno, LFLOAT* height, LFLOAT* gap_ratio);
int ZE_anno_set_text_size_API(ZE_ANNO anno, LFLOAT height, LFLOAT gap_ratio);
int ZE_anno_get_justification_API(ZE_ANNO anno, LONG* justification);
int ZE_anno_set_justification_API(ZE_ANNO anno, LONG justification);
int ZE_anno_get_level_API(ZE_ANNO anno, LONG* level);
int ZE_anno_set_level_API(ZE_ANNO anno, LONG level);
int ZE_anno_get_offset_API(ZE_ANNO anno, LFLOAT* x_offset, LFLOAT* y_offset);
int ZE_anno_set_offset_API(ZE_ANNO anno, LFLOAT x_offset, LFLOAT y_offset);
int ZE_anno_get_symbol_API(ZE_ANNO anno, LONG* symbol);
int ZE_anno_set_symbol_API(ZE_ANNO anno, LONG symbol);
int ZE_anno_get_leader_API(ZE_ANNO anno, ZE_SHAPE leader);
int ZE_anno_set_leader_API(ZE_ANNO anno, ZE_SHAPE leader);
int ZE_anno_get_placement_API(ZE_ANNO anno, ZE_SHAPE placement);
int ZE_anno_set_placement_API(ZE_ANNO anno, ZE_SHAPE placement);
// text: room for ZE_ANNO_TEXT_LEN units.
int ZE_anno_get_textW_API(ZE_ANNO anno, WCHAR* text);
int ZE_anno_set_textW_API(ZE_ANNO anno, const WCHAR* text);
// Narrow forms in the default code page; text: room for 256 bytes.
int ZE_anno_get_text(ZE_ANNO anno, CHAR* text);
int ZE_anno_set_text(ZE_ANNO anno, const CHAR* text);
int ZE_anno_set_alignment_API(ZE_ANNO annotation, LONG alignment);
int ZE_anno_get_alignment_API(ZE_ANNO annotation, LONG* alignment);

int ZE_cad_create_API(ZE_CAD* cad);
void ZE_cad_free_API(ZE_CAD cad);

// ---- Internal annotation and CAD operations ------------------------------------------

// The carry step: a null source frees the target annotation and nulls it;
// otherwise the target is made when missing and becomes a copy. 0, -13.
int S_anno_duplicate(const _ZE_AnnoRecord* source, ZE_ANNO* target);
// Bytes an annotation takes, for memory accounting (0 for an invalid record).
LONG ZES_anno_size(const _ZE_AnnoRecord* anno);
// As the public setters, without the connection check; an out-of-memory
// result stays -999.
int ZES_anno_set_leader(ZE_ANNO anno, ZE_SHAPE leader);
int ZES_anno_set_placement(ZE_ANNO anno, ZE_SHAPE placement);
int ZES_anno_alignment_alloc(ZE_ANNO_ALIGNMENT** alignment);
void ZES_anno_alignment_free(ZE_ANNO_ALIGNMENT** alignment);
int ZES_initialize_cad(ZE_CAD cad);

// ---- Public entries ---------------------------------------------------------------------
#include "zelshapepub.h"
