#pragma once

// Envelopes of edited rows: the area an insert, update or delete of a
// layer's rows touches, the stored shapes' envelope (aggregated in the
// database, dbenvp_io.h) merged with the new shape's, in the layer's system
// units, handed back with the layer's id for the server's automatic lock;
// and the envelope of the rows of a list of ids.
//
// A system envelope is four signed 64-bit integers, minimum x, minimum y,
// maximum x, maximum y; the empty one is 0x7FFFFFFFFFFFFFFF for the minima
// and 0 for the maxima.
//
// Results: 0 (also without output, for a stream without a shape column or
// nothing to cover), -22 (the rows to delete have no shape), the envelope
// statements' failures (copied into the stream's extended error), -186 (a
// registration without a row-id column), or a mapped shape-library code.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_LayerRecord;
struct ZE_REGINFO;

enum { DB_ENVELOPE_NO_SHAPE = -22, DB_ENVELOPE_IDS_PER_STATEMENT = 150 };

// The new shape of an inserted row.
int DB_envelope_get_insert(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out);
// The stored shapes of the rows the update stream's where clause selects,
// merged with the new shape.
int DB_envelope_get_update(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out);
// The stored shape of the row whose row_id_column is *row_id, in
// coordinates (empty when the row has none); turned into system units and
// merged with the new shape by DB_envelope_readjust.
int DB_envelope_get_rows_update(_DB_StreamRecord* stream, const int16_t* indicators,
                                double envelope_out[4], int reserved, const int32_t* row_id,
                                const WCHAR* row_id_column, int32_t* layer_id_out, void** values);
int DB_envelope_readjust(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                         const double envelope[4], int64_t envelope_out[4]);
// The shape of the row about to be deleted.
int DB_envelope_get_delete_by_id(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int32_t row_id,
                                 int64_t envelope_out[4], int32_t* layer_id_out);
// The shapes of the rows the delete stream's where clause selects.
int DB_envelope_get_delete(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int64_t envelope_out[4],
                           int32_t* layer_id_out);
// The envelope of the registered table's rows whose row-id column holds
// one of the ids (DB_ENVELOPE_IDS_PER_STATEMENT per statement); the empty
// envelope when none has a shape.
int DB_envelope_get_id_list(_DB_StreamRecord* stream, const ZE_REGINFO* reg, _ZE_LayerRecord* layer,
                            const int32_t* ids, int32_t count, int64_t envelope_out[4]);
