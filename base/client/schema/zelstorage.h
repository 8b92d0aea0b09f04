// Storage keywords (the instance's DBTUNE table and storage-keyword files),
// extents of layers, log files and queries, and the layer-grid estimator of
// spatial-index cell sizes: their records, codes and calls. The public
// entries are made from zelstorage_entries.h.
#pragma once

#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zeldbtune.h"
#include "zelstream.h"

// Result codes of these calls.
enum {
    ZE_DBTUNEPARAM_NOT_INIT = -411,   // a parameter record or list is missing
    ZE_DBTUNEKEYWORD_NOT_INIT = -412, // a keyword record or list is missing
    ZE_LAYERGRID_NOT_INIT = -440,     // not a live layer grid
};

enum {
    ZE_DBTUNE_NAME_MAX = 31,          // characters of a keyword or parameter name
    ZE_DBTUNE_STRING_MAX = 8001,      // characters of a parameter's value
    ZE_DBTUNE_ERROR_STRING_LEN = 2048 // units of the alter error's value
};

// What a refused alteration names: the keyword, the parameter and the
// value the server failed to store.
struct ZE_DBTUNE_ERROR_INFO {
    WCHAR keyword[ZE_DBTUNE_NAME_LEN];
    WCHAR parameter_name[ZE_DBTUNE_NAME_LEN];
    WCHAR config_string[ZE_DBTUNE_ERROR_STRING_LEN];
};

// ---- Layer grids -------------------------------------------------------------------
// The estimator of a layer's three spatial-index cell sizes from the sizes
// of its features' envelopes (client memory only; no connection needed).
struct _ZE_LayerGridRecord;
typedef _ZE_LayerGridRecord* ZE_LAYERGRID;

// 0, -65 for a null out pointer, -999 without memory.
int ZES_LayerGrid_create(ZE_LAYERGRID* grid, LFLOAT xy_units);
// As create, with the xy units of the reference (its failure mapped).
int ZES_LayerGrid_create_from_coordref(ZE_LAYERGRID* grid, ZE_COORDREF coordref);
// Frees a live grid; anything else is ignored.
void ZES_LayerGrid_free(ZE_LAYERGRID grid);
// 0, -440 not a grid, -65 null envelope, -999 when the histogram cannot
// grow (the grid keeps what it had).
int ZES_LayerGrid_apply_envelope(ZE_LAYERGRID grid, const ZE_ENVELOPE* envelope);
// The shape's extent applied as an envelope; an extent that cannot be read
// gives the library's code mapped and leaves the grid as it was.
int ZES_LayerGrid_apply_shape(ZE_LAYERGRID grid, ZE_SHAPE shape);
// The three recommended sizes (0 for a level not needed): 0, -440, -65, or
// the failure of a unit conversion.
int ZES_LayerGrid_get_grid_sizes(ZE_LAYERGRID grid, LFLOAT* size1, LFLOAT* size2, LFLOAT* size3);

// The implementation of each entry and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelstorage_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
