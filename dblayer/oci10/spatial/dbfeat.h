#pragma once

// Feature edits of layers whose shapes live in the feature table F<n> (the
// LONG RAW, BLOB and well-known-binary kinds): the feature row written for
// a business row an insert or update stream writes, its grid rows in S<n>,
// and the stream's extent of everything written.
//
// The business row's shape column holds the feature id. An insert draws a
// new id from the layer's id range (the server's callback), writes the
// business row with it and the F<n> row of the shape; a buffered insert
// keeps the shapes of a batch in the stream's feature buffer and writes
// them with one array execute, before the batch's business rows. An update
// keeps the feature id and rewrites the F<n> row in place; the grid rows of
// the feature are replaced.
//
// Every statement is prepared once per stream and bound by address; per
// row only the bound memory changes. Results: 0 or a negative engine code,
// the Oracle side of a failure kept on the stream: -12 memory, -51 an
// Oracle failure, -60 a shape needing more grid rows than the connection
// allows, -196 a layer kind that has no feature table, -400 CAD data on a
// well-known-binary layer, -1 no feature-id callback.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_ShapeRecord;
struct _ZE_LayerRecord;

enum { DB_FEAT_BAD_STORAGE = -196, DB_FEAT_WKB_CANNOT_HOLD = -400 };

// ---- Set-up -----------------------------------------------------------------------

// Makes the stream's feature writer for the layer (its kind, reference,
// grid and table names copied) with the business row's shape column
// `shape_column`: 0, -12, -196, or a grid-size code.
int db_feature_edit_open(_DB_StreamRecord* stream, const _ZE_LayerRecord* layer,
                         int16_t shape_column);
// The writer of an edit of owner.table (a registered table with a layer)
// when the layer's spatial column is among the count names: *shape_column
// its index (-1, and no writer, when it is not named; nor with a layer that
// keeps its shapes in the rows, whose versions' adds rows keep theirs too).
// `versioned`: the edit writes a state's adds rows. 0, -196, -20, or the
// set-up's code.
int db_feature_edit_for_table(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* table,
                              int count, WCHAR* const* names, int versioned, int16_t* shape_column);
// True when the stream has a feature writer.
int db_feature_edit_active(const _DB_StreamRecord* stream);
// The business row's shape column of the writer, -1 without one.
int db_feature_edit_shape_column(const _DB_StreamRecord* stream);
// Frees the writer (also at every close of the stream).
void db_feature_edit_free(_DB_StreamRecord* stream);

// ---- The automatic lock of a batch's area ------------------------------------------

// A batch's area in the layer's system units.
struct DB_LockEnvelope {
    int64_t minx, miny, maxx, maxy;
};
// The server's area-lock callback: its handle (the connection's server
// context), the layer id, the area, mode 1 to take the lock and 0 to give
// it back; 0 or an engine code.
typedef int (*DB_FeatureAutoLock)(void* server, LONG layer_id, DB_LockEnvelope area, int mode);
// Stores the callback in the process-wide slot the buffered writers read
// (every insert set-up passes the same server function); returns it.
DB_FeatureAutoLock db_set_auto_lock_func(DB_FeatureAutoLock function);
// Marks the stream's batches as written without the automatic lock
// (versioned inserts, row-locking tables, layers in load-only mode or with
// automatic locking off).
void db_feature_edit_skip_auto_lock(_DB_StreamRecord* stream, int skip);

// ---- Feature ids and the stream's extent -------------------------------------------

// Reserves count (1) ids of the stream's layer through the server's
// callback: the first id, -1 without a callback, or the callback's code.
int db_layer_get_fid_range(_DB_StreamRecord* stream, int32_t count);
// Widens the stream's extent accumulator; always 0.
int db_layer_update_extent(_DB_StreamRecord* stream, double minx, double miny, double maxx,
                           double maxy, double minz, double minm, double maxz, double maxm);

// ---- One feature at a time -----------------------------------------------------------

// Prepares the INSERT of one F<n> row (bound once to the writer's row) and
// the grid rows' insert.
int db_init_insert_feature(_DB_StreamRecord* stream);
// Makes feature the current feature, whose row the next execute writes
// (the statements are bound to the writer's own row: bind_fid is kept for
// the callers' form).
int db_bind_insert_update_feature(_DB_StreamRecord* stream, int16_t shape_column,
                                  _ZE_ShapeRecord* feature, int bind_fid);
// Writes the current feature's row and grid rows; *fid 0 draws a new id.
int db_execute_insert_feature(_DB_StreamRecord* stream, int32_t* fid);

// ---- The feature of an updated row that had none ------------------------------------

// The one-row variant the update of a row by its row id uses: its own
// INSERT of one F<n> row, prepared once per stream, and the grid rows'
// insert.
int db_init_insert_row_feature(_DB_StreamRecord* stream);
// Makes feature the current feature of the one-row insert.
int db_bind_insert_update_row_feature(_DB_StreamRecord* stream, int16_t shape_column,
                                      _ZE_ShapeRecord* feature, int bind_fid);
// Writes the current feature's row and grid rows under *fid, the id the
// business row was given (0 draws a new one, also set in *fid).
int db_execute_insert_row_feature(_DB_StreamRecord* stream, int32_t* fid);

// ---- Buffered inserts ----------------------------------------------------------------

// Lays out the stream's feature buffer for rows_per_batch rows (once;
// again only for more rows) and binds the batch INSERT to it.
int db_allocate_insert_feature_array(_DB_StreamRecord* stream, int32_t rows_per_batch);
// Adds the feature to the batch with a new id (also in *fid). A feature
// finding the batch full writes it first.
int db_buffer_feature(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t* fid);
// Writes the batch: the F<n> rows in one array execute, then their grid
// rows. 0 with nothing buffered. A failure leaves the batch dropped (the
// caller rolls back).
int db_execute_features(_DB_StreamRecord* stream);
// Drops the batch without writing it.
void db_drop_features(_DB_StreamRecord* stream);

// ---- Updates --------------------------------------------------------------------------

// Prepares the update of a feature's row by its id (feature: the new shape)
// and the deletion of the old grid rows.
int db_init_update_one_feature(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature, int32_t* fid);
// Rewrites the F<n> rows of the count ids with the current feature,
// replaces their grid rows and widens the extent.
int db_execute_update_features(_DB_StreamRecord* stream, int32_t count, const int32_t* fids);

// ---- The rows of an update stream ------------------------------------------------------

struct ZE_COLUMN_DEFW;
// The rows an update touches: the business table as spliced, its shape
// column and row-id column (empty: none) as spliced, the update's where
// clause, and the placeholder of that clause bound to a slot of the row
// (the update-row form; bind_name null otherwise).
struct DB_FeatureWhere {
    const WCHAR* target;
    const WCHAR* shape;
    const WCHAR* row_id;
    const WCHAR* where;
    const char* bind_name;
    const ZE_COLUMN_DEFW* bind_def;
    void* bind_slot;
    int16_t* bind_ind;
    uint16_t* bind_len;
};
// Reads, before the business update, which rows have a feature (their ids)
// and which have none (their row ids): 0, -12, -51.
int db_feature_rows_select(_DB_StreamRecord* stream, const DB_FeatureWhere* w);
// The rows the last select found.
int32_t db_feature_rows_selected(const _DB_StreamRecord* stream);
// Gives the selected rows the shape: their feature rows rewritten and grid
// rows replaced; a row without a feature gets a new id (set in its shape
// column), its feature row and grid rows (-186 when the table has no row-id
// column to name it by).
int db_feature_rows_write(_DB_StreamRecord* stream, _ZE_ShapeRecord* feature,
                          const DB_FeatureWhere* w);
