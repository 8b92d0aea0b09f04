// A layer's grid sizes in stored (system) units, as both layers' searches
// and the server's filter analysis take them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "shapegeom.h"
#include "zel_errors.h"
#include "zeldb_spatial.h"
#include "zellayer.h"

namespace {

// The sizes depend on the system units and the three grid values alone:
// the thread's last answer (its inputs compared bit for bit) is given
// again, as the server's filter analysis and the layer's search ask for
// the same layer's at every box.
struct LastGridSizes {
    bool kept = false;
    double units = 0;
    double grid[3] = {0, 0, 0};
    int64_t sizes[3] = {0, 0, 0};
};

thread_local LastGridSizes lastGridSizes;

} // namespace

int db_layer_grid_sizes(const _ZE_LayerRecord* layer, int64_t sizes[3]) {
    if (!layer || !sizes)
        return ZE_INVALID_POINTER;
    double fx = 0, fy = 0, units = 0;
    if (!layer->coordref || SgCoordRefGetXY(layer->coordref, &fx, &fy, &units) != 0)
        return ZE_INVALID_COORDREF;
    LastGridSizes& last = lastGridSizes;
    if (last.kept && std::memcmp(&last.units, &units, sizeof units) == 0 &&
        std::memcmp(last.grid, layer->grid, sizeof last.grid) == 0) {
        std::memcpy(sizes, last.sizes, sizeof last.sizes);
        return 0;
    }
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
    // Only an answer that succeeded is kept (a refusal is worked out again).
    last.kept = true;
    last.units = units;
    std::memcpy(last.grid, layer->grid, sizeof last.grid);
    std::memcpy(last.sizes, out, sizeof out);
    return 0;
}
