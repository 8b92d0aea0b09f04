#pragma once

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

int DB_stream_delete_row(_DB_StreamRecord* stream, const ZE_REGINFO* reginfo, int32_t row_id);

// A delete stream: the table ([owner.]table, the stream's user completing a
// bare name) and the client's where clause (null or blank: every row; its
// " ?" markers name the stream's bind parameters, dbparams.h) kept for its
// executions. 0; -42 for a clause that is not one condition; -322 for a
// name that is not an identifier; -12.
int DB_stream_init_delete_table(_DB_StreamRecord* stream, const WCHAR* table, const WCHAR* where);
// One execution with the parameters' current values: the DELETE is
// prepared at the first one and run again by the later ones. 0; -1002 when
// no row was deleted; -66 for a registration with a raster column or XML
// columns (registration id 0: a table that is not registered); -51 with the
// Oracle error kept on the stream.
int DB_stream_execute_delete_table(_DB_StreamRecord* stream, const ZE_REGINFO* registration);
