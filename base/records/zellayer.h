// The layer description record and the core's operations on it: its
// spatial index in the stored form, the default grid, and its check.
#pragma once

#include "zel_layer.h"
#include "zelcheck.h"

// Z and measure ranges of a layer.
struct ZE_ZMEXTENT {
    LFLOAT zmin;
    LFLOAT mmin;
    LFLOAT zmax;
    LFLOAT mmax;
};

// The handle ZE_LAYERINFO, the codes of the layer calls and the sizes of a
// description's texts are public (zel_layer.h).

// Entity-flag and layer-flag bits the core reads.
enum {
    ZE_LAYER_HIGH_PRECISION = 0x80,
    ZE_LAYER_AUTOLOCK_OFF = 0x20000,
    ZE_LAYER_LOAD_MODE = 0x100000,
    ZE_LAYER_PRECISION_DEFAULT = 0x4, // layer flags: precision not chosen yet
    ZE_LAYER_PRECISION_MIXED = 0x8,   // layer flags: a secondary reference is kept
    ZE_LAYER_SPARSE_GRID = 0x20,      // layer flags: the grid index is sparse
};

// ---- Entity-flag bits of the layer calls ----
enum : ULONG {
    ZE_LAYER_SHAPE_TYPES = 0x4001F,
    ZE_LAYER_SHAPE_BASIC = 0x1F,
    ZE_LAYER_DISCOVERED = 0x20,
    ZE_LAYER_3D = 0x10000,
    ZE_LAYER_MEASURED = 0x80000,
    ZE_LAYER_ANNO = 0x200000,
    ZE_LAYER_CAD = 0x400000,
    ZE_LAYER_SERVER_BITS = 0x80800000,
    ZE_LAYER_STORAGE_BINARY = 0x1000000,
    ZE_LAYER_STORAGE_WKB = 0x2000000,
    ZE_LAYER_STORAGE_SQL = 0x4000000,
    ZE_LAYER_STORAGE_EXTERNAL = 0x8000000,
    ZE_LAYER_STORAGE_LOB = 0x10000000,
    ZE_LAYER_STORAGE_MASK = 0x1F000000,
    ZE_LAYER_VIEW = 0x20000000,
    ZE_LAYER_NO_INDEX_FLAG = 0x40000000,
};
// The empty extent of a new record.
constexpr LFLOAT ZE_LAYER_EMPTY_MIN = 9.999e35;
constexpr LFLOAT ZE_LAYER_EMPTY_MAX = -9.999e35;

struct _ZE_LayerRecord {
    char tag[4]; // "LaY" while valid
    LONG layer_id;
    ZE_ENVELOPE envelope;
    WCHAR description[ZE_LAYER_DESCRIPTION_LEN];
    LFLOAT grid[3]; // the spatial index in its stored form
    ULONG eflags;
    WCHAR database[ZE_LAYER_NAME_LEN];
    WCHAR owner[ZE_LAYER_NAME_LEN];
    WCHAR table[ZE_LAYER_TABLE_LEN];
    WCHAR spatial_column[ZE_LAYER_NAME_LEN];
    LONG creation_date; // seconds since 1970
    LONG privileges;
    WCHAR config_keyword[ZE_LAYER_NAME_LEN];
    LONG optimal_array_size;
    LONG last_calculated_date;
    ULONG minimum_id;
    ZE_COORDREF coordref;
    ULONG layer_flags;
    LONG base_layer_id;
    ZE_ZMEXTENT zmextent;
    ZE_COORDREF secondary_coordref;
};

// 0 for a record with its tag, else -2.
int ZES_layer_info_ok(const _ZE_LayerRecord* layer);
int ZES_layerinfo_get_spatial_index(const _ZE_LayerRecord* layer, LONG* type, LFLOAT* value1,
                                    LFLOAT* value2, LFLOAT* value3, int verify);
int ZES_layerinfo_get_spatial_index_type(const _ZE_LayerRecord* layer, LONG* type);
// A one-level grid from the layer's envelope: 0, -65 or -66.
int ZES_layerinfo_calculate_grid_sizes(_ZE_LayerRecord* layer, LFLOAT minimum, LONG cells);
