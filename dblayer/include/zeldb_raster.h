#pragma once

// The database layer's interface to the per-connection server: raster columns, raster bands and
// rasters. Both layers implement every function declared here with this signature.

#include "zeldb_codes.h"
#include "zeldb_records.h"

// ---- dbrasbnd_io ---------------------------------------------------------

// Entry points.
int DB_raster_def_insert(_DB_ConnectionRecord* conn, ZE_RASTERINFO* raster);
int DB_raster_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                         int commit);
int DB_raster_get_info_by_id(_DB_ConnectionRecord* conn, void* unused, LONG rastercolumn_id,
                             LONG raster_id, ZE_RASTERINFO* raster);
int DB_rasterband_def_insert(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
int DB_rasterband_def_update(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
int DB_rasterband_def_delete(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
int DB_rasterband_get_info_by_id(_DB_ConnectionRecord* conn, void* unused, LONG rastercolumn_id,
                                 LONG band_id, ZE_RASBANDINFO* band);
int DB_rasterband_get_info_list(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                ZE_RASBANDINFO** bands, LONG* count);
int DB_rasterband_save_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, LONG first, LONG last);
int DB_rasterband_delete_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                 const ENVELOPE* extent, LONG first, LONG last, int current);
int DB_rasterband_restore_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                  const ENVELOPE* extent, LONG first, LONG last);
int DB_rasterband_delete_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, int current);
int DB_rasterband_restore_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                const ENVELOPE* extent);

// ---- dbrasbnd_obj --------------------------------------------------------

// Stores the object of the band (the raster id is not used): replaces the
// row of the band and kind or adds one; a length below 0 removes the row.
// With commit non-zero the statement commits on success. 0, -66 for a kind
// outside 2-6 or a length of 0, -65 for no bytes, -226 for no such raster
// column, -83 for a column of the DBMS's raster type (-210 for a kind it
// has no place for), or the DBMS failure recorded on the connection.
int DB_rasterband_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, const void* data,
                                        LONG length, int commit);
// Reads the object of the band and kind into a new block (free()) and the
// number of bytes stored: no row gives a null block and length 0. An object
// longer than the first read's room is read again into a block the size its
// header gives. The length is what the row holds up to that size, so that a
// stored object shorter than its header says shows as such. 0, -66, -65
// for null outputs, -226, -83/-210 as above, -12, or the DBMS failure
// recorded on the connection (nothing handed out then).
int DB_rasterband_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, void** data,
                                        LONG* length);

// ---- dbrascol ------------------------------------------------------------

// After rows of a registered table went by a statement of the server's
// own (a delete by clause or by ids): the rasters of the table's raster
// column that no row refers to any more go, with their bands and tiles. 0
// for a registration without a raster column, or the failure (copied to the
// stream).
int DB_registration_delete_orphan_rasters(_DB_StreamRecord* stream, const ZE_REGINFO* registration);

// Writes the record's definition row (creation date: now; database: null;
// srid found or made for its coordinate reference).
int DB_sp_rastercolumn_def_insert(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Deletes the definition row of the id (and its cached definition).
int DB_sp_rastercolumn_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id);
// Rewrites description, keyword, minimum id and mask, then the spatial
// reference when the record carries one.
int DB_sp_rastercolumn_def_update(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// One definition by id, or by table ("owner.table" or a bare table of the
// current user) and column (null: the table's first raster column). A
// record without coordinate reference stays without one; one with a
// reference gets its values. -226 when no raster column matches, -65 for a
// missing argument. The stream and user are not read.
int DB_rastercolumn_get_info_by_id(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                   LONG rastercolumn_id, ZE_RASCOLINFO* rascol);
int DB_rastercolumn_get_info_by_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                     const WCHAR* table, const WCHAR* column, const WCHAR* user,
                                     ZE_RASCOLINFO* rascol);
// The raster column of a registered table (owner.table of the
// registration): 0 or -226.
int db_registration_rastercolumn(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                 ZE_RASCOLINFO* rascol);
// Every definition whose business table the user may select, by id: one
// block of *count records, each with its own coordinate reference when it
// has one; DB_rastercolumn_info_list_free frees the references and the block
// together. Null and 0 when none.
int DB_rastercolumn_get_info_list(_DB_ConnectionRecord* conn, ZE_RASCOLINFO** list, LONG* count);
void DB_rastercolumn_info_list_free(ZE_RASCOLINFO* list, LONG count);
// The ids of the raster columns of views whose base is base_id: a new
// array (free() it) of *count ids; no view leaves both untouched.
int DB_view_rastercolumn_get_ids(_DB_ConnectionRecord* conn, LONG base_id, LONG* count, LONG** ids);
// Checks a column to be made: the table is the current user's (-96), the
// column is not named as the table (-443), an existing column is a nullable
// INTEGER (-26, -114). Completes the record: owner, bare table name, upper-
// case column, the storage kind from the keyword's RASTER_STORAGE when none
// was chosen.
int DB_rastercolumn_verify_table(_DB_ConnectionRecord* conn, ZE_RASCOLINFO* rascol);
// SELECT on the business table granted to (flag non-zero) or revoked from
// the instance owner; -37 when the table is missing.
int DB_rastercolumn_grant_zel_privileges(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                         int grant);
// The four per-column tables of the record's kind, each given the grants
// of the business table; -83 for kind 2.
int DB_rastercolumn_create_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Drops them (missing ones count as dropped); -225 while another
// connection holds them.
int DB_rastercolumn_drop_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// The business table's column (INTEGER DEFAULT NULL), its index zel_rix_<n>
// and trigger, and for a multiversioned table the adds table's column and
// index; -193 when the column holds values.
int DB_rastercolumn_alter_user_table(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                     const ZE_REGINFO* registration);
int DB_rastercolumn_drop_user_trigger(_DB_ConnectionRecord* conn, LONG rastercolumn_id);
// Every value of the column set to null (also in the adds table of a
// multiversioned registration); -37 when the table is missing.
int DB_rastercolumn_set_null(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                             const ZE_REGINFO* registration);
// Empties the per-column tables and sets the column to null.
int DB_rastercolumn_truncate_tables(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                    const ZE_REGINFO* registration);
// The side tables of a view's raster column: views over those of its base
// column (the record's base id), with the view's grants.
int DB_rastercolumn_create_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
int DB_rastercolumn_drop_views(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
// Grants the privileges (2 select, 4 update, 8 insert, 16 delete) on the
// business table, SELECT added with any of the others, and on the per-column
// tables, where UPDATE brings INSERT and DELETE along: the first failure.
int DB_rastercolumn_grant_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                 LONG privileges, LONG with_grant, const WCHAR* grantee);
// Revokes them by what the grantee holds on the business table (read first,
// or given as held): -441 when SELECT would go while a write privilege
// stays; the per-column tables keep INSERT and DELETE while the grantee
// keeps UPDATE.
int DB_rastercolumn_revoke_access(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG privileges, const WCHAR* grantee);
// The largest raster id of ZEL_RAS_<n> and band id of ZEL_BND_<n> (0 when
// empty): 0, or -51 (DBMS code 942 for a missing table).
int DB_raster_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max);
int DB_rasterband_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max);
// Forgets the entry of the record's table and column, or (null record) of
// the id.
void db_rastercolumn_cache_delete(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol,
                                  LONG rastercolumn_id);

// ---- dbraster_io ---------------------------------------------------------

// Keeps a copy of the raster constraint, the tile offsets and the largest
// tile size; a constraint that differs from the kept one in band count,
// envelope flag or interleave drops the kept tile query text. 0, -65, -12.
int DB_stream_set_raster_constraint(_DB_StreamRecord* stream, const ZE_RASCONSTRAINT* constraint,
                                    LONG column_offset, LONG row_offset, LONG max_tile_bytes);
// The raster set-up of an insert or update stream whose raster column id
// is set: the raster column and the tile inserts. 0 without one.
int db_raster_edit_setup(_DB_StreamRecord* stream);
// One tile (buffer: 4 bytes of room, then length bytes; the room receives
// the length, little-endian); length 0 writes the buffered tiles.
int DB_execute_insert_tile(_DB_StreamRecord* stream, LONG raster_id, LONG band_id, LONG row,
                           LONG column, LONG level, char* buffer, LONG length, LONG max_tile_bytes);
// The raster object of the row an insert stream writes next, for a raster
// column of the DBMS's raster type: its metadata document made from the
// raster's attributes and first band (raster id, sizes, tiling, pixel
// type, extent, colour map), bound with the row. 0, -1, -12 or -51.
int db_geor_prepare_metadata(_DB_StreamRecord* stream, const ZE_RASTERATTR* attr,
                             const ZE_RASBANDINFO* band);
// Builds (the attribute's requested level, -1 as many as the size allows,
// with its resampling) or removes (level 0) the pyramid of the raster of
// the rows the update stream's where clause selects (by_row: the row its
// key names), committed. -326 on a multiversioned table, -235 without the
// raster, -66 for a resampling other than 1 to 3.
int DB_geor_update_pyramid(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                           const STREAM_ROW* row, const ZE_RASCOLINFO* rascol,
                           const ZE_RASTERATTR* attr, int by_row);
// Sets the stored level-0 tile of the record's band, row and column aside
// (its band id negated; for a column of the DBMS's raster type, the block of
// the raster DB_geor_query_update_raster found, its raster id negated).
int DB_stream_save_conflict_tile(_DB_StreamRecord* stream, const DB_RASTER_TILE* tile);

// ---- Mosaics of rasters of the DBMS's raster type ---------------------------
// The raster of the row an update stream edits (by_row: the row its key
// names; otherwise the one row its where clause selects): its raster id (0
// for a NULL raster, with no bands) and its band records, read from its
// metadata document (a malloc block the caller frees). The raster becomes the
// stream's for DB_stream_save_conflict_tile. On a multiversioned table
// edited in the edit state of `state` (its source state) the row is the
// version that state sees, and the raster is the version's own copy of it:
// a new raster id whose level-0 blocks are copied from the version's raster,
// which *raster_id and the bands name; the copy is the mosaic's to edit and
// the version's row to take, the raster the version held stays as it is for
// every other state (DB_geor_end_mosaic keep 3 removes the copy again).
// Outside a state (state null or of state 0) the base row's raster is edited
// in place; versions of the adds table that hold it too take a copy of it
// first (every level, under a new raster id). Copies are committed outside a
// user transaction. -235 without the row, -83 for more than one row, -446
// for metadata the engine does not read.
int DB_geor_query_update_raster(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                const _DB_StateSelect* state, const STREAM_ROW* row,
                                const ZE_RASCOLINFO* rascol, int by_row, LONG* raster_id,
                                ZE_RASBANDINFO** bands, LONG* count);
// Before the base rows of a multiversioned table that an update or delete
// stream selects (by_row: the row its key names; otherwise its where clause,
// every row without one) lose their rasters outside a state: the versions of
// the adds table that hold one of those rasters take a copy of it (every
// level, under a new raster id), committed outside a user transaction, so
// that the raster the column's trigger removes with the base row is no
// state's any more. rascol null: the registration's raster column, when it
// is of the DBMS's raster type (0 at once otherwise). 0 at once for a table
// that is not multiversioned.
int DB_geor_copy_for_versions(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const STREAM_ROW* row, const ZE_RASCOLINFO* rascol, int by_row);
// The same before the base rows the condition selects (null: every row) are
// deleted outside a state, for the registration's raster column when it is
// of the DBMS's raster type (0 at once otherwise).
int DB_geor_copy_for_versions_where(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                    const WCHAR* where);
// The raster's live level-0 blocks moved by whole blocks (the raster grew to
// the left or upwards), committed outside a user transaction.
int DB_geor_move_blocks(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                        LONG row_blocks, LONG column_blocks);
// The raster's pyramid blocks (levels above 0) hidden under the negated
// raster id, as the conflict tiles are.
int DB_geor_hide_pyramid(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id);
// The raster's live level-0 blocks set aside under the negated raster id and
// level -1 (the raster is cut again onto another block grid), committed
// outside a user transaction.
int DB_geor_set_aside_blocks(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id);
// The end of a mosaic of the raster. keep 1: the hidden blocks deleted.
// keep 0: the live level-0 blocks the mosaic stored deleted (those outside
// `old_blocks`, those with a hidden twin and the `placed` ones), then the
// hidden blocks made live again. keep 2 (the raster was cut again): every
// live and hidden level-0 block deleted, the blocks set aside before and the
// hidden pyramid made live again. keep 3 (the raster is a state's copy that
// no row took): every block of it deleted, live or hidden. Committed outside
// a user transaction.
int DB_geor_end_mosaic(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id, int keep,
                       const ENVELOPE* old_blocks, const DB_RASTER_TILE* placed, LONG placed_count);
int DB_stream_init_raster_query(_DB_StreamRecord* stream);
// The next tile of the raster: 0, -4 at the end.
int DB_stream_fetch_tile(_DB_StreamRecord* stream, LONG raster_id, DB_RASTER_TILE* tile);
int DB_stream_query_pixel_data(_DB_StreamRecord* stream, LONG raster_id, LONG band, LONG level,
                               const ENVELOPE* envelope, LONG column_offset, LONG row_offset,
                               LONG max_tile_bytes, int georaster, int second_session);
// The next tile of the pixel-data query: 0, -4 at the end.
int DB_stream_next_pixel_data(_DB_StreamRecord* stream, LONG* row, LONG* column, char** data,
                              LONG* length, int georaster, LONG georaster_tile_length);
// The same for the row the stream delivered last.
int db_raster_current_row_bands(_DB_StreamRecord* stream, int* count, const ZE_RASBANDINFO** bands);
int DB_stream_query_raster_id(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                              const _DB_StateSelect* state, const WCHAR* column,
                              const STREAM_ROW* row, int row_key, LONG* raster_id);

// The definition row of the raster column takes its table's new name.
int DB_sp_rastercolumn_def_rename(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                  const WCHAR* table);
// The raster column's triggers on its business table, made again (after the
// table took a new name or was emptied).
int DB_rastercolumn_create_user_trigger(_DB_ConnectionRecord* conn, const ZE_RASCOLINFO* rascol);
