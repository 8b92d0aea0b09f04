// Envelopes of a layer's features from its feature table: the whole layer,
// the rows a where clause over the layer's and other tables selects, a list
// of feature ids, and the quick answer read from the grid index alone (whole
// cells, so it contains the exact envelope).
//
// Every result starts at minimum x and y 2^63 and maximum x and y 0, Z 0;
// the aggregate overwrites only what it returns, so no rows leave an
// inverted envelope.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StateSelect;
struct _ZE_LayerRecord;
struct ZE_SQL_CONSTRUCTW;

// construct null: the whole layer. A state selection is not served yet
// (-66). 0, -196 (spatial-type kinds), -51, -12, -139.
int DB_layer_calculate_envelope(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                                const ZE_SQL_CONSTRUCTW* construct, _DB_StateSelect* state,
                                int use_index, double envelope[4], double* zmin, double* zmax);
// The envelope of the listed feature ids (count above 0).
int DB_envelope_get_by_fids(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, int32_t count,
                            const int32_t* fids, const ZE_SQL_CONSTRUCTW* construct,
                            double envelope[4], double* zmin, double* zmax);
// The quick answer from S<n>'s cell extremes per level.
int db_get_envelope_by_spix(_DB_ConnectionRecord* conn, double envelope[4], double* zmin,
                            double* zmax, _ZE_LayerRecord* layer);
