// The datum transformation table: every geographic transformation the engine
// can create by code and run with its installed data, as (transformation
// code, code of its source geographic system, code of its target geographic
// system), in increasing code order, ended by a row of zeros. The data file
// GeogtranTbl.cpp is generated from the engine's database by
// tools/gen_geogtran_tbl.py (see there to regenerate it).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PeGeogtranRow {
    int32_t geogtran; // transformation code (pe_factory_geogtran)
    int32_t geogcs1;  // its source geographic system
    int32_t geogcs2;  // its target geographic system
} PeGeogtranRow;

extern const PeGeogtranRow GeogtranTbl[];
// Rows before the terminating row of zeros.
extern const int GeogtranTblCount;

#ifdef __cplusplus
}
#endif
