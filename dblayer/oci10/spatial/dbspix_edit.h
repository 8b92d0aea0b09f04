#pragma once

// Grid rows of edited features: the stream's buffer of S<n> rows, filled
// one feature at a time (from its envelope, or on a layer with a sparse
// grid index from the cells its shape really meets) and written in array
// executes of the buffer's capacity, and the deletion of the rows of a list
// of feature ids in one array execute.
//
// Results: 0 or a negative engine code (-12, -51 with the Oracle error on
// the stream, -60 a feature needing more rows than the connection allows).

#include <cstddef>
#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_ShapeRecord;
struct DB_FeatureEdit;
struct DB_FeatureRow;
typedef struct SgShapeRec* SG_SHAPE;
typedef struct SgCoordRefRec* SG_COORDREF;

// Lays out the buffer (once per stream) and prepares the insert.
int db_init_insert_spix(_DB_StreamRecord* stream);
// Edit-cache mode 1 for the stream's feature writer: its grid-index rows go
// in through the insert of the registration's edit-cache entry (prepared
// once per connection and registration). 0, -12, or -65 without a writer.
int db_spix_use_edit_cache(_DB_StreamRecord* stream, int32_t registration_id);
// Binds the insert to the buffer's arrays (again after a re-layout).
int db_bind_insert_update_spix(_DB_StreamRecord* stream);
// Files one feature (its id and system-unit envelope set) under the cells
// of its level; a full buffer is written at once. A feature over the row
// limit leaves the buffer as it was.
int db_gen_feature_spix_records(_DB_StreamRecord* stream, const _ZE_ShapeRecord* shape);
// The same for a buffered row, whose shape a sparse layer reads back from
// the row's stored points.
int db_gen_spix_records_of_points(_DB_StreamRecord* stream, const DB_FeatureRow& row,
                                  const unsigned char* points, int32_t length, const int64_t e[4]);
// The shape of a feature's stored points (engine binary, or well-known
// binary on a layer of that storage) into shape (made with the layer's
// coordinate reference; no points leave it empty): 0, -12 or a decoding
// code. basic: the former reference of a layer raised to high precision
// (or null), which a feature stored before the raise is moved from.
int db_spix_shape_of_points(SG_COORDREF coordref, SG_COORDREF basic, ULONG eflags, int32_t fid,
                            int32_t numofpts, int16_t entity, const unsigned char* points,
                            size_t length, SG_SHAPE shape);
// Writes the rows buffered (nothing to do: 0).
int db_execute_insert_spix(_DB_StreamRecord* stream);
// Rows buffered and not yet written.
int32_t db_spix_rows_buffered(const _DB_StreamRecord* stream);
// Prepares the deletion of the grid rows of feature ids.
int db_init_delete_spix_array(_DB_StreamRecord* stream);
// Deletes the grid rows of the count ids.
int db_execute_delete_spix_array(_DB_StreamRecord* stream, int32_t count, const int32_t* fids);
