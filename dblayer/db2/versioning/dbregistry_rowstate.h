#pragma once

// The row-level pieces of a versioned delete on DB2 and the services that
// other edit paths use: which version of a row the edit state's lineage
// sees (its state, feature id, XML document ids and raster id), hiding a
// version of another state with a deletes entry, removing the edit state's
// own version with its raster and XML documents when no other row holds
// them, the modified mark of a table in a state (zel_flag_modified), the
// column by which rows are addressed and whether a table has delta rows.
//
// Lineage texts fit inside the parentheses of an IN condition. Nothing
// here commits: the caller's transaction decides.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _DB_ListSubquery;
struct ZE_REGINFO;
struct ZE_STATEINFO;

enum { DB_ROWSTATE_NOT_FOUND = -22, DB_ROWSTATE_NO_ROWID = -169, DB_ROWSTATE_NO_COLUMN = -186 };

// The column (DB_COLUMN_UNITS + 1 units) by which rows are addressed: 0,
// -169, -186, or a lookup's code.
int DB_registered_table_get_row_query_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                             WCHAR* column);
// *version_state: the state that wrote the visible version (0 for the base
// table); *shape_id: the layer's feature id (-1 for none); *xml_ids: a new
// array (free()) of one id per XML column in column-id order (-1 without a
// document), or null; *raster_id: 0 without one. 0, -22, -51, -12.
int DB_registered_table_get_row_state(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                      const ZE_REGINFO* reg, int64_t state_id, const WCHAR* lineage,
                                      const _DB_ListSubquery* lineage1,
                                      const _DB_ListSubquery* lineage2, LONG row_id,
                                      int64_t* version_state, LONG* shape_id, LONG** xml_ids,
                                      LONG* raster_id);
int DB_registered_table_insert_delete_row(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                          LONG row_id, int64_t version_state,
                                          int64_t deleting_state);
int DB_registered_table_delete_adds_row(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                        const ZE_REGINFO* reg, LONG layer_id, LONG row_id,
                                        int64_t state_id, LONG shape_id, const LONG* xml_ids,
                                        LONG raster_id);
// Without a state: the prepared statement is released.
int DB_registered_table_mark_modified(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      const ZE_STATEINFO* state);
int DB_registered_table_has_delta_rows(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                       int* has_rows);
