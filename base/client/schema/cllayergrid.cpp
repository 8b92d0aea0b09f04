// The public layer-grid calls over the layer-grid estimator of the records
// floor (zellayergrid.h).
#include "zellayergrid.h"
#include "zelstorage.h"

int ZE_layergrid_create_API(ZE_LAYERGRID* layergrid, LFLOAT xyunits) {
    return ZES_LayerGrid_create(layergrid, xyunits);
}
int ZE_layergrid_create_from_coordref_API(ZE_LAYERGRID* layergrid, ZE_COORDREF coordref) {
    return ZES_LayerGrid_create_from_coordref(layergrid, coordref);
}
void ZE_layergrid_free_API(ZE_LAYERGRID layergrid) {
    ZES_LayerGrid_free(layergrid);
}
int ZE_layergrid_apply_shape_API(ZE_LAYERGRID layergrid, ZE_SHAPE shape) {
    return ZES_LayerGrid_apply_shape(layergrid, shape);
}
int ZE_layergrid_apply_envelope_API(ZE_LAYERGRID layergrid, const ZE_ENVELOPE* envelope) {
    return ZES_LayerGrid_apply_envelope(layergrid, envelope);
}
int ZE_layergrid_get_grid_sizes_API(ZE_LAYERGRID layergrid, LFLOAT* grid_size, LFLOAT* grid_size2,
                                    LFLOAT* grid_size3) {
    return ZES_LayerGrid_get_grid_sizes(layergrid, grid_size, grid_size2, grid_size3);
}
