// What the layer sources of the client share: the record's set-up and
// copy, the list blocks the describe-all call hands out, and the
// connection's layer-list and attribute-name caches. Used by the cllayer
// sources only.
#pragma once

#include "zelconn.h"
#include "zellayerapi.h"

// Sets up a record (zeroed or valid): the empty extent and ranges, minimum
// id 1, grid 0, precision not chosen, a new coordinate reference (a valid
// record's old one freed). 0 or a mapped library error.
int ZES_initialize_layerinfo(_ZE_LayerRecord* layer);
// The checks of a layer record before create or alter send it: names,
// coordinate reference, grid sizes against the spatial index kind and the
// precision, entity types. On a server that keeps no cluster tolerances the
// reference's tolerances are marked as not set. Runs under the connection's
// lock, which it neither takes again nor releases. 0 or the first failure.
int ZES_verify_layer(ZE_CONNECTION r, const _ZE_LayerRecord* layer);

namespace zlayer {

// A list of n records: n pointers (rounded up to an even count) followed
// by the records, one allocation. The records zeroed.
ZE_LAYERINFO* allocList(LONG n);
// Copies n records of a list into a new list (each with its own coordinate
// references): 0, -66 for n of 0 or less, -13, or a library code.
int copyList(ZE_LAYERINFO* from, LONG n, ZE_LAYERINFO** out);
// Frees each record's references and the block.
void freeList(LONG n, ZE_LAYERINFO* list);

// The connection's caches: the layer list with the server's stamp, and the
// shape attribute name patterns with the naming flag.
struct Cache {
    LONG stamp;
    LONG count;
    ZE_LAYERINFO* list;
    LONG naming;        // 1: plain column names
    LONG pattern_count; // -1 until fetched
    CHAR** patterns;    // narrow format texts (entries may be null)
};
// The connection's cache, made on first use (null when memory fails).
Cache* cacheOf(ZE_CONNECTION r);

// The checks of a table and spatial column argument: null -65, empty -66.
int checkNames(const WCHAR* table, const WCHAR* column);

} // namespace zlayer
