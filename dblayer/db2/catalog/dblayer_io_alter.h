#pragma once
// A new layer on an existing user table: the spatial column added when the
// table has none of the layer's name (of the extender's type the entity
// flags give), a one-column INTEGER table replaced by one whose column has
// that type, the row-id column the registration needs (OBJECTID when the
// table has none), and the spatial index built.
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum { DB_LAYER_ERR_NO_SHAPES = -47 };

// Adds or inspects the spatial column, then (not in load-only mode) the
// grid sizes and the spatial index.
int DB_layer_alter_user_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, ZE_REGINFO* reg);
// convert 1: replace a one-column INTEGER table without values. The
// registration is completed in place (names, row-id column). A
// multiversioned registration's adds table gets the same column (and
// OBJECTID), or is made anew beside a replaced table, and its multiversion
// view, when it has one, is built again.
int db_alter_table(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, ZE_REGINFO* reg,
                   int convert);
// OBJECTID added when the table's registration has no row-id column;
// *added (may be null) 1 when the registration was written.
int db_sqltype_add_objectid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                   const WCHAR* table, const WCHAR* adds_table, ZE_REGINFO* reg,
                                   int* added);
// The first NOT NULL INTEGER column becomes the registration's row-id
// column when it has none.
int db_sqltype_find_rowid_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 const WCHAR* adds_table, ZE_REGINFO* reg);
