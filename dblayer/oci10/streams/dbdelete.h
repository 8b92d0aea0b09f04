#pragma once

#include "zeldb_streams.h"

// Row deletion of the Oracle database layer: one row of a registered table,
// named by its row id. Feature and spatial-index rows of a layer table go
// with the business row through the layer's delete trigger. Nothing is
// committed here: the caller's transaction handling decides.
//
// Results: 0; -22 "Shape or row not found" when the row id matches no row;
// -51 with the Oracle error kept on the stream; -186 when the registration
// has no row-id column; -322 when its names are not identifiers; -66 for a registration with a
// raster column or XML columns, whose rasters and documents this road does not delete (the row is
// left as it was).

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;

enum { DB_ROW_NOT_FOUND = -22, DB_NO_ROWS_DELETED = -1002 };
