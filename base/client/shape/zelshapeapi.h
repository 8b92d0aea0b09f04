// Shapes, annotations and CAD data as the engine client hands them to
// programs: every public ZE_shape_, ZE_anno_ and ZE_cad_ operation (the
// implementation under the name with _API added and the public entry under
// the plain name), the internal annotation and CAD operations, and the one
// mapping of shape-geometry library codes to engine codes.
//
// The public entries and their implementations are declared from one list,
// zelshape_entries.h.
//
// All of it works on the client alone over the shape-geometry library; no
// call talks to the server. A shape, its annotation and its CAD data carry
// no lock and must not be used by two threads at once.
#pragma once

#include "zel_shape.h"
#include "zelcheck.h"
#include "zelentry.h"
#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

// The largest well-known binary or shape binary that the constructors read
// (they have no size argument: the bytes must hold what they announce).
enum { ZES_SHAPE_MAX_BINARY = 256 * 1024 * 1024 };

// The engine's shape error mapping followed by -999 -> -13.
int ZES_map_shape_error_to_client(int code);

// ---- Implementations ------------------------------------------------------------------

// Every public entry's implementation, under the entry's name with _API added.
#define ZEL_API_ENTRY(type, name, params, args) type name##_API params;
#define ZEL_TRACED_ENTRY(type, name, impl, tname, params, args, rows) type impl params;
#include "zelshape_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY

#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelshapeapi_entries.h"
#undef ZEL_ENTRY

// ---- Internal annotation and CAD operations ------------------------------------------

// The carry step: a null source frees the target annotation and nulls it;
// otherwise the target is made when missing and becomes a copy. 0, -13.
int S_anno_duplicate(const _ZE_AnnoRecord* source, ZE_ANNO* target);
// Bytes an annotation takes, for memory accounting (0 for an invalid record).
LONG ZES_anno_size(const _ZE_AnnoRecord* anno);
// As the public setters, without the connection check; an out-of-memory
// result stays -999.
int ZES_anno_set_leader(ZE_ANNO anno, ZE_SHAPE leader);
int ZES_anno_set_placement(ZE_ANNO anno, ZE_SHAPE placement);
int ZES_anno_alignment_alloc(ZE_ANNO_ALIGNMENT** alignment);
void ZES_anno_alignment_free(ZE_ANNO_ALIGNMENT** alignment);
int ZES_initialize_cad(ZE_CAD cad);

// ---- Public entries ---------------------------------------------------------------------
#include "zelshapepub.h"
