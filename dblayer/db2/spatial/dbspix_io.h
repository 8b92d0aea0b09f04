// A layer's grid sizes and spatial index on DB2, where the extender keeps
// the index: the proposed grid sizes from the stored shapes' envelopes, the
// rebuild of the index, and its statistics (not offered).
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct DB_SpixStats;

enum {
    DB_SPIX_NO_GRID = -47,      // no shapes, a degenerate extent or a grid too small
    DB_SPIX_NOT_OFFERED = -1008 // no index statistics on DB2
};

// Proposed grid sizes in coordinate units (0 for an unused level): for a
// layer that may hold lines or areas the layer-grid estimator fed the
// envelope of every stored shape; else one level, the side of a square
// that holds one shape on average over the layer's extent (at least 256
// system units). 0, -47, -51 (logged, the diagnostic as the connection's
// extended error), -12, or the estimator's code.
int DB_layer_calculate_grid_sizes(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                  double* gsize1, double* gsize2, double* gsize3);
// The layer's spatial index made again: the extender's index of the
// spatial column dropped (a failure there is ignored) and made anew with
// the record's grid sizes (none for a first size not above 0), then the
// definition committed; "Generated Spatial Index" on standard output
// unless quiet. 0, the index creation's code, or the commit's code
// (logged).
int DB_layer_generate_spix(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int quiet);
// Always -1008.
int DB_layer_sp_stats(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, DB_SpixStats* stats);
