// The grid spatial index of a layer kept in F<n>/S<n>: up to three grids of
// growing cell size (levels) in the layer's integer system units; every
// feature is filed on one level, one S<n> row per cell it is filed under
// (sp_fid, gx, gy with the level's offset, and the feature's envelope).
//
// Cell numbers are v / s truncated toward zero (cell 0 covers -s .. s).
// The dense filing takes the first level where the envelope's cell range
// holds fewer than 5 cells; the sparse filing keeps only the cells the
// shape really meets.
#pragma once

#include "zeldb_codes.h"
#include "zeldb_spatial.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
typedef struct SgShapeRec* SG_SHAPE;

// Offsets added to stored cell numbers of levels 2 and 3.
enum : int32_t {
    DB_GRID_LEVEL2_OFFSET = 0x1000000,
    DB_GRID_LEVEL3_OFFSET = 0x2000000,
};

// Engine code of a feature needing more rows than the connection allows.
enum { DB_GRID_TOO_SMALL = -60 };
// Engine code of a grid-size proposal without features to measure.
enum { DB_NO_SHAPES_SELECTED = -47 };

// Bytes of one VARNUM bind slot.
enum { DB_GRID_VARNUM_SLOT = 24 };

// One index row.
struct DB_GridRecord {
    int32_t fid;
    int64_t gx, gy;
    int64_t eminx, eminy, emaxx, emaxy;
};

// The layer's grid sizes in system units and its S<n> name (units: the
// name's capacity): 0 or the failing step's code.
int db_spix_sizes_and_name(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           int64_t sizes[3], WCHAR* name, int units);

// The cells of a range (min gx, min gy, max gx, max gy) as a 64-bit count,
// saturating at INT64_MAX; 0 for an empty range.
int64_t db_grid_cell_count(const int64_t range[4]);

// The number of levels in use: 1 + each following non-zero size (0 when
// the first size is not positive).
int db_grid_level_count(const int64_t sizes[3]);

// Offsets 0, 0x1000000, 0x2000000; the envelope's cell range (offset added)
// on each level in use. Levels after the first size that is not positive
// are left untouched.
void db_compute_grid_envps(const int64_t sizes[3], const int64_t envelope[4], int32_t offsets[3],
                           int64_t ranges[3][4]);
// The four range numbers of each level in use as VARNUM slots of 24 bytes,
// 96 bytes per level.
void db_grid_envps_to_varnums(const int64_t ranges[3][4], const int64_t sizes[3], uint8_t* out);

// The dense filing: the chosen level's cell range (offset added) of an
// envelope (eminx, eminy, emaxx, emaxy). -33 when size1 is not positive.
int S_compute_feat_grid_envp(int64_t size1, int64_t size2, int64_t size3, int64_t eminx,
                             int64_t eminy, int64_t emaxx, int64_t emaxy, int64_t range[4]);

// The sparse filing of one feature (its shape in system units, its id):
// the cells of the first level where the shape meets at most 4 cells (a
// range of 1 or 2 cells taken untested), in *records (grown by ten records
// at a time, allocated when *capacity is 0; free() it). 0, -12, -60 when
// the count passes max_records, or a mapped shape-library code.
int S_create_feature_spix_records(SG_SHAPE shape, int32_t fid, const int64_t sizes[3],
                                  int32_t max_records, int32_t* capacity, int32_t* count,
                                  DB_GridRecord** records);

// Empties S<n>: 0, -20 (no S<n>), -51 or a failed prepare's code. The
// connection's extended error code is kept on success.
int S_delete_all_spix_recs(_DB_ConnectionRecord* conn, LONG layer_id);

// Proposed grid sizes (coordinate units, 0 for an unused level): from the
// envelopes of F<n> for layers that may hold lines or areas; for point
// layers one level of the size of a square that holds one point on
// average. 0, -47 (no features or no usable envelope), -51, -12.
int DB_layer_calculate_grid_sizes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                  double* gsize1, double* gsize2, double* gsize3);
