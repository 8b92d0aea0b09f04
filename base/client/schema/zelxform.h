// Transformations of raster bands: the transformation record (projective,
// polynomial or custom), the band's transformation list, and the byte form
// in which a list is stored with the band. zel_xform.h is the public side
// (the handle, types, codes and sizes); the implementation of every entry
// is declared here from the one list, zelxform_entries.h.
#pragma once

#include "projeng.h"
#include "zel_xform.h"
#include "zelconn.h"

// One transformation; it owns its coordinate system and geographic
// transformation (projective) or its data (custom).
struct _ZE_TransformInfo {
    char tag[4]; // "XfM" while live
    LONG type;
    WCHAR name[ZE_TRANSFORM_NAME_LEN];
    PE_COORDSYS coordsys; // projective
    PE_GEOGTRAN geogtran; // projective, or null
    LONG polynomial_type; // polynomial: 0, 1 or 2 (6, 12 or 20 coefficients)
    LFLOAT coefficients[ZE_TRANSFORM_MAX_COEFFICIENTS];
    LONG custom_type;    // custom
    LONG data_length;    // custom: bytes of data
    unsigned char* data; // custom
};

// A band's transformations: 2 * count slots, each a record or null.
struct ZE_TRANSFORM_LIST {
    LONG count;
    ZE_TRANSFORMINFO* slots;
};

// 0 for a live record, else -376.
int ZES_transform_info_ok(const _ZE_TransformInfo* info);
// The list as one block of bytes (ZES_free it): 0, -65, or -999.
int ZES_transform_list_serialize(const ZE_TRANSFORM_LIST* list, unsigned char** bytes,
                                 LONG* length);
// A new list from a block of length bytes (free it with
// ZES_transform_list_free), or null when the bytes are not a whole block.
ZE_TRANSFORM_LIST* ZES_transform_list_deserialize(const unsigned char* bytes, LONG length);
// Frees a list that deserialize made, with what its records own.
void ZES_transform_list_free(ZE_TRANSFORM_LIST* list);
// Frees the 2 * count slots of a list's block (what its records own, then
// the block); null does nothing.
void ZES_transform_slots_free(ZE_TRANSFORMINFO* slots, LONG count);

// The implementation of each entry and every public entry.
#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelxform_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
