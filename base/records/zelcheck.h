// Checks and conversions applied to engine records before they are sent or
// stored: spatial-index parameters and grid sizes, column definitions, shape
// types, the shape-geometry library's error codes, tolerant comparisons of
// doubles and raster block arithmetic.
#pragma once

#include "shapegeom.h"
#include "zelrecords.h"
#include "zelshape.h"

// A coordinate reference of the shape-geometry library.
typedef SG_COORDREF ZE_COORDREF;

// Spatial-index types.
enum {
    ZE_SPATIALINDEX_GRID = 1,
    ZE_SPATIALINDEX_AUTOMATIC = 0,
    ZE_SPATIALINDEX_NONE = -1,
    ZE_SPATIALINDEX_RTREE = -2,
    ZE_SPATIALINDEX_FIXED = -3,
    ZE_SPATIALINDEX_HYBRID = -4,
    ZE_SPATIALINDEX_INVALID = -5,
};

int ZES_spatial_index_params_to_array(LONG type, LFLOAT value1, LFLOAT value2, LFLOAT value3,
                                      LFLOAT* first, LFLOAT* second, LFLOAT* third);
int ZES_spatial_index_array_to_params(LFLOAT first, LFLOAT second, LFLOAT third, LONG* type,
                                      LFLOAT* value1, LFLOAT* value2, LFLOAT* value3);
int ZES_spatial_index_array_get_type(LONG* type, LFLOAT first, LFLOAT second, LFLOAT third);
int ZES_verify_spatial_index_parameters(LONG type, LFLOAT value1, LFLOAT value2, LFLOAT value3,
                                        ZE_COORDREF coordref);
int ZES_verify_grid_sizes(ZE_COORDREF coordref, LFLOAT size1, LFLOAT size2, LFLOAT size3);
int ZES_verify_grid_sizes_using_precision(ZE_COORDREF coordref, LFLOAT size1, LFLOAT size2,
                                          LFLOAT size3, LONG precision);
// A distance in coordinate units as a count of the reference's system
// units: 0, or nonzero when it cannot be expressed.
int ZES_value_to_system(ZE_COORDREF coordref, LFLOAT value, ZE_INT64* system);
// A coordinate reference made ready for the wire and rebuilt after it. It
// travels with the text of its coordinate system: preparing gives a
// reference known only by a code this side knows the text of that system;
// rebuilding makes the systems again from the text that came, keeping the
// code that came with it (nothing to do without a text). 0, -65 for null,
// or the library's refusal as an engine code.
int ZES_prepare_coordsys_for_transmission(ZE_COORDREF coordref);
int ZES_rebuild_transmitted_coordsys(ZE_COORDREF coordref);
// 1 when the reference is usable.
int ZES_coordref_is_active(ZE_COORDREF coordref);

int ZES_verify_column_def(SHORT count, const ZE_COLUMN_DEFW* defs);
int ZES_column_def_duplicate(SHORT count, const ZE_COLUMN_DEFW* defs, SHORT* out_count,
                             ZE_COLUMN_DEFW** copy);

int ZES_map_shape_error_to_zel(int code);
int ZES_lfloat_compare(LFLOAT a, LFLOAT b);
int ZES_cell_size_equal(LFLOAT a, LFLOAT b, LFLOAT reference);
int ZES_get_block_offset_xy(LFLOAT x, LFLOAT y, ZE_INT64 block_width, ZE_INT64 block_height,
                            LFLOAT cell_width, LFLOAT cell_height, ZE_INT64* pixel_x,
                            ZE_INT64* pixel_y, ZE_INT64* block_column, ZE_INT64* block_row);
int ZES_get_block_extent(const ZE_ENVELOPE* envelope, LFLOAT origin_x, LFLOAT origin_y,
                         LFLOAT cell_width, LFLOAT cell_height, ZE_INT64 block_width,
                         ZE_INT64 block_height, ZE_INT64* first_column, ZE_INT64* first_row,
                         ZE_INT64* last_column, ZE_INT64* last_row);
