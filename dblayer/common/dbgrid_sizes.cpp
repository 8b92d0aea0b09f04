// A layer's grid sizes in stored (system) units, as both layers' searches
// and the server's filter analysis take them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "shapegeom.h"
#include "zel_errors.h"
#include "zeldb_spatial.h"
#include "zellayer.h"

int db_layer_grid_sizes(const _ZE_LayerRecord* layer, int64_t sizes[3]) {
    if (!layer || !sizes)
        return ZE_INVALID_POINTER;
    double fx = 0, fy = 0, units = 0;
    if (!layer->coordref || SgCoordRefGetXY(layer->coordref, &fx, &fy, &units) != 0)
        return ZE_INVALID_COORDREF;
    int64_t out[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const double g = layer->grid[i];
        if (!std::isfinite(g) || g < 0)
            return ZE_INVALID_GRID_SIZE;
        if (g == 0) {
            if (i == 0)
                return ZE_INVALID_GRID_SIZE;
            break;
        }
        if (SgsValueToSystem(0.0, units, g, &out[i]) != 0 || out[i] < 1)
            return ZE_INVALID_GRID_SIZE;
    }
    std::memcpy(sizes, out, sizeof out);
    return 0;
}
