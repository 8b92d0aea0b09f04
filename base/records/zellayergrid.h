// The grid-size estimator of a layer: fed the envelopes (or shapes) of a
// layer's features, it proposes the three cell sizes of the layer's grid
// index. The first size fits the bulk of the features, the second and third
// the few large ones; every size is at least 256 system units and each
// level's at least three times the one before. Work is in memory only.
//
// Sizes are kept as a histogram of keys: 100 · ln(size) rounded, one bin
// per key, so any number of envelopes keeps a few thousand bins at most.
#pragma once

#include "zel_storage.h"
#include "zelrecords.h"
#include "zelshape.h"

// ZE_LAYERGRID and ZE_LAYERGRID_NOT_INIT (-440) are public (zel_storage.h).

// A new estimator for xy units (system units per coordinate unit): 0, -65,
// -999.
int ZES_LayerGrid_create(ZE_LAYERGRID* grid, LFLOAT xy_units);
// The same for a coordinate reference's xy units: 0, -65, -999 or a mapped
// shape-library code.
int ZES_LayerGrid_create_from_coordref(ZE_LAYERGRID* grid, SG_COORDREF coordref);
// Frees an estimator; anything that is not one is ignored.
void ZES_LayerGrid_free(ZE_LAYERGRID grid);
// Adds a shape's extent: 0, -440, -999 or a mapped shape-library code.
int ZES_LayerGrid_apply_shape(ZE_LAYERGRID grid, ZE_SHAPE shape);
// Adds an envelope (coordinates): 0, -440, -65, -999. An envelope of size 0
// or less (a point, or inside out) only marks that such shapes exist.
int ZES_LayerGrid_apply_envelope(ZE_LAYERGRID grid, const ZE_ENVELOPE* envelope);
// The proposed sizes in coordinate units (0: the level is not needed): 0,
// -440, -65, or a unit conversion's status.
int ZES_LayerGrid_get_grid_sizes(ZE_LAYERGRID grid, LFLOAT* size1, LFLOAT* size2, LFLOAT* size3);
