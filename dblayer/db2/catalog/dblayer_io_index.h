#pragma once
// What remains on DB2 of a layer's own objects: the spatial index of its
// table ("A<layer id>_IX1", the extender's grid index on the spatial
// column) and of its adds table ("A<layer id>_IX1" cut to 28 characters,
// then "_a"), the cascade trigger of older releases (only ever dropped),
// privileges, load-only and normal mode, truncation, the clean-up when a
// layer goes, and the check of the spatial-index parameters. The entry
// points for objects DB2 layers do not have answer 0 and do nothing.
//
// Every function returns 0 or a negative engine code with the connection's
// extended error set.
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum {
    DB_LAYER_ERR_BAD_GRANT = -105,      // GRANT or REVOKE refused
    DB_LAYER_ERR_USER_AND_GROUP = -359, // the grantee is a user and a group
    DB_LAYER_ERR_KEEP_SELECT = -441,    // select stays while writes stay
    DB_LAYER_ERR_NO_OP = -1008          // no such operation on DB2
};

// (Re)creates the layer table's spatial index with the layer's grid sizes
// (none when the first is not above 0, or for an auto-registered layer)
// and saves them in the spatial-index row; nothing for a layer that has no
// number yet.
int DB_sqltype_create_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_layer_enable_attr_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// 0 also when there is no index.
int DB_layer_disable_attr_indices(_DB_ConnectionRecord* conn, LONG layer_id);
// The adds table's spatial index: 0 without a grid; -87 for a keyword
// DBTUNE does not know.
int DB_layer_enable_adds_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                 LONG registration_id);
int DB_layer_disable_adds_indices(_DB_ConnectionRecord* conn, LONG layer_id, LONG registration_id);

// The cascade trigger: dropping one that does not exist is no failure.
int DB_layer_drop_user_trigger(_DB_ConnectionRecord* conn, LONG layer_id);
int db_enable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* ignored, LONG layer_id);
int db_disable_user_trigger(_DB_ConnectionRecord* conn, const WCHAR* ignored, LONG layer_id);

// SELECT on the layer's table for the engine's user ZEL (grant 1) or taken
// back (anything else); a refusal for lack of rights is no failure.
int DB_layer_grant_zel_privileges(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  int grant);
// privileges: 2 select, 4 update, 8 insert, 16 delete (a write brings
// select); grantee a user or "group:" and a group (any case). -105 when the
// DBMS refuses.
int DB_layer_grant_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                          int with_grant, const WCHAR* grantee);
// current: what the grantee holds. Select stays while writes that are not
// revoked stay; -441 when nothing else was asked for.
int db_layer_revoke_access(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int privileges,
                           const WCHAR* grantee, int current);

// Load-only mode: the spatial indexes dropped (grid sizes kept); always 0.
int DB_layer_set_load_only_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg);
// Normal mode: the spatial indexes made again, statistics when the keyword
// asks for them.
int DB_layer_set_normal_io_mode(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                const ZE_REGINFO* reg);
// Every shape of the layer (and of its adds table) set to NULL; the rows stay.
int DB_layer_truncate(_DB_ConnectionRecord* conn, LONG layer_id, const ZE_REGINFO* reg);
// The layer's spatial index and trigger dropped and its cache entry gone;
// the table and its rows stay.
int DB_layer_drop_tables(_DB_ConnectionRecord* conn, LONG layer_id);
// The METADATA rows of the layer's table, the spatial-index row among them.
int DB_layer_delete_sqltype_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// 0, -318 (grid sizes of no index kind) or the grid check's code.
int DB_layer_verify_spatial_index_parameters(_ZE_LayerRecord* layer);

int DB_layer_drop_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* table,
                        ULONG eflags);
int DB_layer_create_views(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* business_table,
                          ULONG eflags, LONG source_layer_id);

// Objects DB2 layers do not have: 0 at once.
int DB_layer_create_tables(_DB_ConnectionRecord* conn, LONG layer_id, const WCHAR* business_table,
                           ULONG eflags, LONG initial_features, LONG average_points,
                           const WCHAR* keyword);
int DB_create_layer_tables(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_drop_layer_tables(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_create_node_table(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_drop_node_table(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_enable_feat_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_disable_feat_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_enable_spix_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_disable_spix_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_enable_node_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_disable_node_indices(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_enable_attr_constraints(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_layer_disable_attr_constraints(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_layer_create_user_trigger(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_layer_add_anno_column(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_delete_anno_column(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_alter_spix_table(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layer_upgrade_user_triggers(_DB_ConnectionRecord* conn);
int db_layer_delete_orphan_shapes(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  LONG registration_id, bool commit);
int db_find_rtree_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_SDO_disable_geom_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_SDO_disable_index_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_SDO_enable_geom_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_SDO_enable_index_indices(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_SDO_PopulateIndex(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
int DB_SDO_update_sdodim_table(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// -1008 with a line on standard error.
int DB_layer_delete_feat_by_entity(_DB_ConnectionRecord* conn, LONG layer_id, ULONG mask);
// Commits the current connection: the commit's result.
int db_release_layer_requests(_DB_ConnectionRecord* conn);
