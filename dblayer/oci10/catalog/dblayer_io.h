// Layer storage: the storage kind a layer's flags choose, and for the
// engine's own kinds the per-layer feature table F<n> (the shapes) and
// spatial-index table S<n> (the grid cells each feature touches), with
// their indexes and storage clauses; dropping, locking and emptying them,
// the highest feature id, detaching shapes by entity type and building or
// dropping each family of a layer's indexes.
//
// The spatial-type kinds (ST_GEOMETRY, SDO_GEOMETRY, SDO_TOPO_GEOMETRY) keep
// the geometry in the business column; this layer does not serve them yet
// and refuses them with -196 where it would set them up.
#pragma once

#include "zeldb_catalog.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

// Engine codes of the layer storage.
enum {
    DB_LAYER_IN_USE = -21,
    DB_LAYER_STORAGE_INVALID = -196,
};

// Other flag bits the storage reads.
enum {
    DB_LAYER_POINTS_ONLY = 0x2,      // point shapes allowed: no AREA and LEN indexes
    DB_LAYER_AUTO_REGISTERED = 0x20, // found by discovery: nothing is created
    DB_LAYER_LOAD_ONLY = 0x100000,   // tables without indexes
    DB_LAYER_ANNOTATION = 0x200000,  // F<n> has anno_text
};

// Removes the SDO geometry metadata row of the layer's (owner, table,
// spatial column) when its table's registration says the engine made the
// spatial column (flag 0x20000): 0, the registration lookup's failure or
// that of the delete.
int DB_layer_delete_sqltype_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);

// The storage kind of a flag word: the first of its storage bits in the
// order LONG RAW, ST_GEOMETRY, BLOB, SDO_TOPO_GEOMETRY, SDO_GEOMETRY, WKB;
// -196 when none is set.
int32_t db_layer_storage_of_flags(ULONG eflags);
// True for the kinds kept in F<n> and S<n>.
bool db_layer_storage_is_engine(int32_t kind);

// The storage kind of layer n (*code, -196 for none): the stream's layer
// when it has that id, else the cached layer. 0 or the lookup's failure.
int db_layer_get_storage_type(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                              int32_t* code);

int db_make_spix_table_name(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* name, int units);
// Both names at once: 0 or the first failure.
int db_make_layer_table_names(_DB_ConnectionRecord* conn, LONG layer_id, WCHAR* feature,
                              WCHAR* spix, int units);

// The storage clauses of a size estimate: initial features (above 0) and
// average points per feature.
struct DB_LayerStorageEstimate {
    int32_t size_class;   // 1 .. 4
    int64_t feat_initial; // F<n>
    int64_t feat_next;
    int64_t feat_index_initial; // each F<n> index
    int64_t spix_initial;       // S<n>
    int64_t spix_ix1_initial;
    int64_t spix_ix2_initial;
};
DB_LayerStorageEstimate db_layer_storage_estimate(int32_t features, int32_t average_points);

// The condition on F<n>.entity of an entity mask ("" for none).
void db_layer_entity_condition(ULONG mask, WCHAR* out, int units);
// Drops F<n>_PK (none counts as dropped): 0 or -51.
int db_drop_primary_constraint(_DB_ConnectionRecord* conn, LONG layer_id);
// Locks F<n>, S<n> and the business table NOWAIT: 0, -21, -51.
int db_lock_layer_tables(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);

int DB_layer_disable_feat_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_enable_adds_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 LONG registration_id);
