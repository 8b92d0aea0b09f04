#pragma once

#include "zeldb_streams.h"

// Row deletion of the Oracle database layer: one row of a registered table
// named by its row id, the rows a where clause selects, the rows of a list
// of row ids, and delete streams. Feature and spatial-index rows of a layer
// table go with the business rows through the layer's delete trigger; the
// XML documents and rasters no row refers to any more go after the rows.
// Nothing is committed here: the caller's transaction handling decides.
//
// Results: 0; -22 "Shape or row not found" when the row id matches no row;
// -1002 when a where clause or list of ids deleted nothing; -51 with the
// Oracle error kept on the stream (-42 for a statement the database finds
// invalid, -37 no such table, -25 no rights, -38 no such column); -186 when
// the registration has no row-id column; -322 when its names are not
// identifiers.

#include <cstdint>
#include <string>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;

enum { DB_ROW_NOT_FOUND = -22, DB_NO_ROWS_DELETED = -1002 };

// The clause of the rows of target (owner.table, as DB_table_make_name
// writes it) that it selects by the attributes of the table's layer's
// shapes, reached as a query of the layer reaches them (SHAPE.LEN > x):
// false for a table without such a layer.
bool db_delete_shape_attributes_clause(_DB_StreamRecord* stream, const WCHAR* owner,
                                       const WCHAR* target, const WCHAR* clause,
                                       std::u16string* out);
// The same for a statement that reads target's rows under alias (the base
// and adds tables of a versioned table): the shapes' attributes reached by
// the row's feature, "EXISTS (SELECT ...)", for a layer that keeps its
// shapes in its feature table; false otherwise.
bool db_delete_shape_attributes_of_alias(_DB_StreamRecord* stream, const WCHAR* owner,
                                         const WCHAR* target, const WCHAR* clause,
                                         const WCHAR* alias, std::u16string* out);
