// Features of well-known-binary layers: the engine's compressed feature
// turned into OGC well-known binary and back, through the shape library.
#pragma once

#include <cstdint>

struct _ZE_ShapeRecord;
struct _ZE_LayerRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

// Writes the feature's WKB into *buffer (allocated when null, grown when
// *capacity is below the size, else reused); *size its bytes. 0, -65 (no
// buffer pointer), -12 or a mapped library code (after a failed write the
// buffer is freed and *buffer null).
int db_feature_to_wkb(_ZE_ShapeRecord* feature, SG_COORDREF coordref, unsigned char** buffer,
                      int32_t* capacity, int32_t* size);
// Fills the feature (its coordinate reference set) from length bytes of
// WKB and compresses it with the layer's flags. A WKB that runs past
// length is refused (-202, or the library's mapped code) without reading
// past it. 0, -65, -202, -12 or a mapped library code.
int db_comp_feature_from_wkb(const unsigned char* wkb, int32_t length, const _ZE_LayerRecord* layer,
                             _ZE_ShapeRecord* feature);
