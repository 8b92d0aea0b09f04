// The spatial index of an SDO_GEOMETRY layer: a domain index of index type
// MDSYS.SPATIAL_INDEX on the layer's spatial column, named A<id>_IX1, made
// with the parameters that the layer's spatial-index kind and its storage
// keyword give, dropped and rebuilt; the statistics of its index table
// gathered after it is made or rebuilt. A layer flagged 0x20 in its layer
// mask keeps an index the engine does not manage: nothing is run for it.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_SdoLayerConfig;
struct _ZE_LayerRecord;

enum {
    DB_SDO_INDEX_NOT_OBJECT = -114, // the column does not hold objects
    DB_SDO_INDEX_KIND = -318,       // a spatial-index kind the type has no parameters for
    DB_SDO_INDEX_UNMANAGED = 0x20,  // layer mask: the engine runs no index DDL
};

// The server's entry: the layer's keyword read (DEFAULTS when it has none),
// the maximum level and commit interval defaulted to 30 and 100, then the
// create.
int DB_sqltype_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// Creates the index (or drops it for a layer without spatial index) and
// gathers its statistics: 0 or an engine code.
int db_sqltype_create_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer,
                            const _DB_SdoLayerConfig* sdo);
// 0 (also when there was none), or the DBMS error number.
int db_sqltype_drop_index(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// Rebuilds the index (drops it for a layer without spatial index) and
// gathers its statistics: 0, the DBMS error number, or an engine code.
int db_sqltype_alter_index_rebuild(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// Appends the PARAMETERS clause of the layer's kind to the statement (held
// in `units` units): 0, or -318 for a kind without one (unchanged).
int db_sqltype_gen_index_parameters(WCHAR* statement, int units, const _ZE_LayerRecord* layer,
                                    const _DB_SdoLayerConfig* sdo);
// The index of a copied table, of the keyword's parameters (else
// `parameters`, else a blank): 0, -114, or -51.
int db_sqltype_create_index_by_param(_DB_ConnectionRecord* conn, const WCHAR* table,
                                     const WCHAR* index, const WCHAR* column,
                                     const WCHAR* parameters, const WCHAR* keyword);
// Gathers the statistics of the index table of A<id>_IX1: 0, -51, or the
// code of the gathering.
int S_analyze_sqltype_index_table(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* owner);
