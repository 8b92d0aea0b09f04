#pragma once

// The features of a layer query, for the storage kinds kept in a feature
// table F<n> (LONG RAW binary, LOB and well-known binary).
//
// When a query returns shapes that are not part of its attribute row, the
// stream reads the features of a whole attribute batch at once: the
// distinct feature ids of the batch (sorted by the attribute fetch) go into
// an id list bound to one statement on F<n> ("... WHERE F_.FID IN (:fid1,
// ..., :fidA) ORDER BY F_.FID", A the stream's max_array_size), whose rows
// land in the stream's feature array; then each attribute row's feature is
// copied into the stream's current shape (db_copy_feature_row). The array
// is laid out once per execution in the connection's feature buffer pool
// (points: A slots of shape_point_bytes / A bytes; per-row id, point
// count, entity, row id and annotation text). A feature longer than its
// slot arrives truncated (1406) and is read whole by its row id, piece by
// piece, into a buffer of the stream that only grows (db_fetch_points_only).
// Nothing is allocated per row on the binary and LOB kinds.
//
// Calling order on a query stream: execute -> db_init_feature_array -> for
// each attribute batch: db_exec_feat_array_query, db_array_fetch_features
// (again while the batch's features come in several fetches) -> per row
// db_copy_feature_row -> close -> db_free_feature_array.
//
// A spatial search drives the same array with ids of its own: after
// db_init_feature_array it sets feat_search, writes its candidate ids into
// fid_list (feat_search_count of them, distinct and non-zero), calls
// db_exec_feat_array_query and db_array_fetch_features, and copies rows with
// db_copy_feature_row: a negative row copies the next one (truncated
// features are read whole and kept by id), a row it names again is copied
// with its kept whole feature (feat_search_map, when set, maps batch
// positions to array rows for the negative form).
//
// Results: 0, or the codes named per call: -4 (no feature row left), -12
// (no memory), -42 (invalid SQL), -51 (an Oracle failure, logged and
// recorded on the stream), -57 (a points buffer too small for the array),
// -196 (a storage kind without a feature-table form), -278 (a stored
// feature whose bytes do not hold what they announce).

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_ShapeRecord;

enum {
    DB_FEATURE_FIXED_ROW_BYTES = 602, // per row of the array, beside the points
    DB_PTSONLY_PIECE_BYTES = 10240,   // pieces of a truncated feature's read
    DB_FEATURE_WKB_PIECE_BYTES = 8192 // growth of the buffer of a long well-known binary
};

// ---- The feature array and its statement ----------------------------------------

// Sizes the array from the stream settings: -57 when shape_point_bytes is
// below 16 bytes per row; else points_slot_bytes = shape_point_bytes / A
// (at most 65535, the returned length of a slot), and the feature buffer's
// sizes for the pool. 0.
int db_get_feature_array_params(_DB_StreamRecord* stream);
// Places the per-row arrays in the stream's feature buffer (taken from the
// pool unless keep_buffer), gives a well-known-binary layer its LOB
// descriptors and resets the counters; the feature statement is prepared
// afresh at the first batch. 0, -57, -12 or the pool's error.
int db_init_feature_array(_DB_StreamRecord* stream, int keep_buffer);
// The feature statement of the stream's storage kind: binary, LOB and
// well-known binary prepare theirs (db_prepare_feature_query(stream, -1));
// the database's spatial types have none here (-196); other layers 0.
int db_prepare_feature_query_by_storage_type(_DB_StreamRecord* stream);
// The id list of the current attribute batch (or, in a spatial search, the
// search's own list), and the statement prepared when it has not run yet.
int db_exec_feat_array_query(_DB_StreamRecord* stream);
// The distinct non-zero ids of the attribute batch from its current row on
// (sorted, so equal ids are adjacent) into the list; the rest 0.
void db_build_feature_FidList(_DB_StreamRecord* stream, int* count);
// Builds, prepares, defines and binds the feature statement: 0, -12, -51,
// -196 or the prepare's code.
int db_prepare_feature_query(_DB_StreamRecord* stream, int count);
// Binds :fid1 .. :fidA to the id list's slots: 0 or -51.
int db_bind_FidList_array(_DB_StreamRecord* stream, int count);
// Executes (first call of a list) or continues the feature fetch: 0 (a
// batch is ready), 1403 (no further features), -42, -51.
int db_array_fetch_features(_DB_StreamRecord* stream);
// Releases the feature side: release 0 keeps what a reused stream needs,
// nonzero frees the stream's descriptors, LOB descriptors and buffers.
void db_free_feature_array(_DB_StreamRecord* stream, int release);

// ---- One feature into the current shape -------------------------------------------

// Copies feature array row `row` (row >= 0: a row named by a spatial
// search, whose truncated features come from the kept list) or the next row
// of the feature batch (row < 0) into stream->shape. 0, -4 when the batch
// is used up, -196 for another storage kind, or the copy's error (-12,
// -51, -278, a mapped shape-library code). A feature whose points are null
// leaves the shape's id, point count and entity as they were.
int db_copy_feature_row(_DB_StreamRecord* stream, int row);
// The same copy of a named row, the batch's counters untouched (a feature
// that several attribute rows share is copied for each).
int db_copy_feature_at(_DB_StreamRecord* stream, int row, int from_cache);
// The row's id, point count and entity into the current shape, its area and
// length cleared, and its annotation text when the shape has an annotation
// record and the array carries texts.
void db_copy_feature_columns(_DB_StreamRecord* stream, int row);

// A grid-index row of the stream's spatial-index buffer (DB_SPIX_ROW_BYTES
// per row): the 32-bit feature id, then gx, gy, eminx, eminy, emaxx and
// emaxy as 24-byte VARNUMs.
enum {
    DB_SPIX_ROW_FID = 0,
    DB_SPIX_ROW_GX = 4,
    DB_SPIX_ROW_GY = 28,
    DB_SPIX_ROW_EMINX = 52,
    DB_SPIX_ROW_EMINY = 76,
    DB_SPIX_ROW_EMAXX = 100,
    DB_SPIX_ROW_EMAXY = 124,
};
// Point layers served from the grid index: the shape is the point (emaxx,
// emaxy) of spatial-index row `row`, with its feature id. 0, -139 for a
// coordinate beyond 64 bits, or the compression's code.
int S_get_feature_from_spix_buffer(_DB_StreamRecord* stream, _ZE_ShapeRecord* shape, int row);

// ---- Truncated features ------------------------------------------------------------

// The whole size the header of a stored compressed feature announces (its
// first `available` bytes readable): -1 when the header is unreadable or
// beyond the largest feature the engine carries.
int32_t db_feature_stored_size(const void* at, int64_t available);

// Reads the whole feature of array row `row` by its row id into the
// current shape (the points buffer's current slot holds its truncated
// start). 0, -12, -51, -278 or the preparation's code.
int db_fetch_points_only(_DB_StreamRecord* stream, int row);
// A feature a spatial search kept by id into the current shape: 0, -12,
// -278 when no kept entry has the id.
int S_get_truncated_feature_from_buffer(_DB_StreamRecord* stream, int fid);
// Appends the annotation of array row `row` (F<n>'s anno column) to the
// current shape's compressed feature, whose stored header gives the whole
// size. 0, -12, -51, -278.
int db_fetch_anno_only(_DB_StreamRecord* stream, int row);

// ---- The query stream's feature road ---------------------------------------------------

// At execution: when the stream's layer keeps its features in F<n> and the
// select list holds its shape column, the column is fetched as the feature
// id and the feature array is set up. 0, 1 when the query returns no shapes
// (nothing set up), -196 for a layer of the database's spatial types, or
// the set-up's error.
int db_feature_query_init(_DB_StreamRecord* stream);
// The feature of an attribute row (fid: the row's shape column value, 0 for
// null) into shape: 0 with the shape filled, 1 when the row has no feature
// (null shape column, or no row in F<n>), or an error. Runs the feature
// statement at the first row of each attribute batch.
int db_fetch_feature_row(_DB_StreamRecord* stream, int32_t fid, _ZE_ShapeRecord* shape);
// The feature of attribute row `row` of a query of plan 2 (the attribute
// statement joins F<n> and carries its columns): 0 with the shape filled, 1
// when the row has none, or an error.
int db_fetch_joined_feature(_DB_StreamRecord* stream, int32_t row, _ZE_ShapeRecord* shape);
// The next feature of a features-only query (its layer's feature table read
// whole, no attribute statement run), into shape: 0, -4 at the end, or an
// error; *fid the feature's id.
int db_fetch_features_only(_DB_StreamRecord* stream, _ZE_ShapeRecord* shape, int32_t* fid);
