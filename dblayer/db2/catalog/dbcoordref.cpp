// The coordinate references the server gets with the layer records it is
// handed: made and freed through the shape-geometry library.
#include "shapegeom.h"
#include "zeldb_catalog.h"
#include "zellayer.h"

int db_coordref_create(SG_COORDREF* ref) {
    if (ref == nullptr)
        return ZE_OUT_OF_SVMEM;
    return SgCoordRefCreate(ref) == 0 ? 0 : ZE_OUT_OF_SVMEM;
}

void db_coordref_free(SG_COORDREF* ref) {
    if (ref != nullptr && *ref != nullptr) {
        SgCoordRefFree(*ref);
        *ref = nullptr;
    }
}

void db_layer_record_free_coordrefs(_ZE_LayerRecord* layer) {
    if (layer == nullptr)
        return;
    db_coordref_free(&layer->coordref);
    db_coordref_free(&layer->secondary_coordref);
}
