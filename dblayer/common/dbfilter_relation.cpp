#include "dbfilter_relation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "shapegeom.h"
#include "zeldb_spatial.h"

char* db_filter_relation_text(const ZE_FILTER& f, bool* no_memory) {
    if (no_memory != nullptr)
        *no_memory = false;
    size_t n = 0;
    if (f.cbm_object_code != nullptr)
        n = std::strlen(f.cbm_object_code);
    else if (f.cbm_source != nullptr)
        while (f.cbm_source[n] != 0)
            ++n;
    else
        return nullptr;
    char* t = static_cast<char*>(std::malloc(n + 1));
    if (t == nullptr) {
        if (no_memory != nullptr)
            *no_memory = true;
        return nullptr;
    }
    if (f.cbm_object_code != nullptr)
        std::memcpy(t, f.cbm_object_code, n);
    else
        for (size_t i = 0; i < n; ++i)
            t[i] = f.cbm_source[i] < 128 ? static_cast<char>(f.cbm_source[i]) : '?';
    t[n] = 0;
    return t;
}

// ---- The library shapes of a thread's filters (zeldb_spatial.h) -------------

namespace {

// A kept shape's arrays keep their room, about that of the points it held:
// shapes of more points than this go (a box's five, a search polygon's
// few hundred stay).
constexpr int32_t kFilterShapeMostPoints = 1024;
// A stream's filters of one search, or two streams' in turn.
constexpr int kFilterShapesKept = 4;

struct KeptFilterShapes {
    SG_SHAPE shapes[kFilterShapesKept] = {};
    int count = 0;
    ~KeptFilterShapes() {
        while (count > 0)
            SgShapeFree(shapes[--count]);
    }
};

thread_local KeptFilterShapes keptFilterShapes;

} // namespace

SG_SHAPE db_filter_shape_take() {
    KeptFilterShapes& k = keptFilterShapes;
    return k.count > 0 ? k.shapes[--k.count] : nullptr;
}

void db_filter_shape_give(SG_SHAPE shape) {
    if (shape == nullptr)
        return;
    KeptFilterShapes& k = keptFilterShapes;
    int32_t points = 0;
    if (k.count < kFilterShapesKept && SgShapeIsReadOnly(shape) == 0 &&
        SgShapeGetNumPoints(shape, 0, 0, &points) == 0 && points <= kFilterShapeMostPoints &&
        SgShapeMakeNil(shape) == 0) {
        k.shapes[k.count++] = shape;
        return;
    }
    SgShapeFree(shape);
}

int db_filter_shapes_kept() {
    return keptFilterShapes.count;
}
