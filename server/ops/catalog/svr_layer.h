// Layers: the commands that create, alter, remove and empty a layer, read
// one layer or all of them, lock a layer or an area of it, grant its
// privileges and read its statistics; and the operations behind them.
//
// A layer is a spatial column of a business table that the engine keeps:
// its definition (LAYERS and GEOMETRY_COLUMNS, numbered by the instance's
// layer sequence), its feature and grid tables, the spatial column of the
// business table with its trigger, and the registration of the table. Every
// change of a definition moves the shared state's layer stamp on, so that
// every connection reads the definition again.
//
// Every operation returns 0 or a negative engine code; a failure of the
// database layer leaves its extended error in connectionError.
#pragma once

#include "svr_info.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelrecords.h"

// ---- Layer definitions in the shared layer table (svr_tovren.cpp) ------------------
// Each works on a copy whose names are in the database's case (an owner in
// double quotes keeps its case), writes through the database layer and, on
// success, moves the layer stamp on so that every connection reads the
// definition again; a server in a client's thread takes the instance lock
// again. A failure leaves the layer's extended error in connectionError;
// -69 (the connection lost) and -1008 are returned as they are. Insert: a
// missing LAYERS table gives -78; the layer's feature ids start at its
// minimum id. Delete: the layer's feature ids go with it.
int Tovren_Layer_Insert_Def(srvr_info* handle, const _ZE_LayerRecord* layer);
int Tovren_Layer_Update_Def(srvr_info* handle, const _ZE_LayerRecord* layer);
int Tovren_Layer_Delete_Def(srvr_info* handle, LONG layer_id);
int Tovren_Layer_Rename(srvr_info* handle, LONG layer_id, const WCHAR* new_table);

// ---- Creation, alteration, removal (svr_layer_ops.cpp) -----------------------------
// Creates the layer the record describes (its table and owner brought to
// the form the instance keeps): 0, the warning -1012, or an error; a failing
// step undoes the ones before it.
int layer_create(srvr_info* handle, _ZE_LayerRecord* layer, LONG initial_features,
                 LONG average_points);
// delete not 0 removes the layer, 0 empties it.
int layer_remove(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG delete_layer);
// A view layer: the view's spatial column view_column shows the layer
// source_layer_id, whose feature and index tables the view layer's own
// show as views; the definition is the source's, owned by the connected
// user, flagged ZE_LAYER_VIEW. 0 or an error (nothing left behind).
int layer_view_create(srvr_info* handle, const WCHAR* view, const WCHAR* view_column,
                      LONG source_layer_id);
// The view layers built on a layer, directly or through other view layers
// (the direct ones first): a new array (std::free it), or none with count 0.
int S_get_view_layer_ids(srvr_info* handle, LONG layer_id, LONG* count, LONG** ids);
// Removes those view layers: their views, definitions and numbers, and
// (register_deletion not 0) their registrations' layer marks.
int S_delete_view_layers(srvr_info* handle, LONG layer_id, LONG register_deletion);
// Brings the view layers built on a layer in line with its new definition:
// its coordinate references, extent, grid sizes, minimum id and flags (each
// keeping its view flag). 0, -25, -51 or the listing's failure.
int S_align_view_layers(srvr_info* handle, const _ZE_LayerRecord& layer);
// Applies a new definition (from_client 1: the client's record, whose
// envelope replaces the stored one; 0: an extent grown by edits, merged).
int layer_alter(srvr_info* handle, _ZE_LayerRecord* layer, LONG from_client);
// The extent of a layer grown by edits (the stream code joins it to the
// stored one): the record's envelope and Z and M ranges written to the
// layer's definition, which every connection then reads again (an
// inside-out envelope changes nothing). 0, -25, -51 or -69.
int layer_alter_extent(srvr_info* handle, const _ZE_LayerRecord* layer);

// ---- Information, locks, grants, statistics (svr_layer_info.cpp) -------------------
// The records belong to the database layer's cache.
// Feature ids of a layer, handed to the database layer at instance start:
// count 1 takes the layer's next id and returns it, count 0 tells it
// without taking it; other counts are not served (-83; a negative count, a
// reset, -1).
int layer_get_fid_range(srvr_info* handle, LONG layer_id, LONG count);
// A new layer's ids start afresh at its minimum id (a sequence left by an
// earlier layer of its number dropped); a removed layer's ids are
// forgotten and its sequence dropped. 0 or an engine code (0 without the
// shared state).
int layer_fids_restart(srvr_info* handle, const _ZE_LayerRecord* layer);
int layer_fids_clear(srvr_info* handle, LONG layer_id);
// The layers of a stream's shape columns that have no feature-id sequence
// yet get one, owned by the connected user, starting after the last id in
// use (the larger of the largest feature id and the layer's minimum id less
// one); a layer this server holds ids of, a layer of the database's spatial
// types and another user's layer are left alone. 0, or the first failure
// (a failed read of the largest id is also the stream's error).
int layer_set_fid_start(srvr_info* handle, _SV_StreamRecord* stream);

int get_layer_info(srvr_info* handle, LONG id, _ZE_LayerRecord** layer);
// `*copy` becomes a copy of the cached definition `found` with a coordinate
// reference of its own (the cache entry may be read again meanwhile) and
// no secondary reference; `*ref` is that reference, for the caller to free.
// 0, or ZE_OUT_OF_SVMEM with nothing made.
int layer_copy_own_ref(const _ZE_LayerRecord& found, _ZE_LayerRecord* copy, ZE_COORDREF* ref);
int get_layer_info_by_table_name(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                                 _ZE_LayerRecord** layer);
// The layers of registered tables the connected user may see: a new block
// of count records, each with its own coordinate references (free with
// layer_list_free).
int get_all_layers_info(srvr_info* handle, _ZE_LayerRecord** list, LONG* count);
void layer_list_free(_ZE_LayerRecord* list, LONG count);
// Modes: 1 update, 2 shared. The area in the layer's coordinates.
int lock_layer(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode);
int lock_area(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode,
              const LFLOAT envelope[4]);
int modify_area_lock(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode,
                     const LFLOAT envelope[4]);
int free_lock(srvr_info* handle, const WCHAR* table, const WCHAR* column);
int free_all_locks(srvr_info* handle);
// The locks of a layer (a new array: free it).
int get_layer_locks(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG* count,
                    ZE_LAYER_LOCKS** list);
int layer_grant_access(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG privileges,
                       LONG grant_option, const WCHAR* user);
int layer_revoke_access(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG privileges,
                        const WCHAR* user);
// After a grant or revoke on a registered table with a layer: the layer is
// touched, so that every connection reads the rights it holds on it again at
// its next use. 0, or the layer lookup's failure (the extended error kept).
int layer_touch_after_grants(srvr_info* handle, const ZE_REGINFO& reg);
int layer_statistics(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                     ZE_LAYER_STATS* stats);
int layer_si_statistics(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                        ZE_SI_STATS* stats);
// The envelope (minimum x, y, maximum x, y) and Z range of the features the
// construct selects (none: all), from the grid alone when use_index is set.
int layer_calculate_envelope(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                             LONG use_index, const ZE_SQL_CONSTRUCTW* construct, LFLOAT envelope[4],
                             LFLOAT* minz, LFLOAT* maxz);

// The column of the layer's feature table that holds a shape attribute
// (codes 0 to 13: points, entity, extent, Z, measures, area, length,
// annotation, feature id), "OWNER.F<id>.<column>".
enum { ZE_LAYER_ATTR_UNITS = 160 };
int layer_shape_attr_name_resolve(srvr_info* handle, const WCHAR* table, const WCHAR* column,
                                  LONG code, WCHAR* name);

// ---- Handlers ----------------------------------------------------------------------
int SV_layer_create(srvr_info* handle);
int SV_layer_delete(srvr_info* handle);
int SV_layer_alter(srvr_info* handle);
int SV_get_layer_struct(srvr_info* handle);
int SV_get_all_layers(srvr_info* handle);
int SV_lock_layer(srvr_info* handle);
int SV_lock_area(srvr_info* handle);
int SV_mod_area_lock(srvr_info* handle);
int SV_free_lock(srvr_info* handle);
int SV_free_all_locks(srvr_info* handle);
int SV_layer_grant_access(srvr_info* handle);
int SV_layer_revoke_access(srvr_info* handle);
int SV_layer_statistics(srvr_info* handle);
int SV_layer_si_statistics(srvr_info* handle);
int SV_layer_get_locks(srvr_info* handle);
int SV_layer_shape_attr_name(srvr_info* handle);
int SV_layers_table_last_modified(srvr_info* handle);
int SV_layer_calculate_envelope(srvr_info* handle);
int SV_layer_shape_attr_name_resolve(srvr_info* handle);
