#pragma once

// Envelopes of edited rows: the area an insert, update or delete of a
// layer's business rows touches, the old shapes' envelope (read from the
// feature table) merged with the new shape's, in the layer's system units,
// handed back with the layer's id for the server's automatic lock. The
// server records no lock while the layer id stays 0.
//
// Results: 0 (also without output, for a stream without a shape column or
// nothing to cover), -22 (the row to delete has no shape), the envelope
// statements' failures (copied into the stream's extended error), or a
// mapped shape-library code.

#include <cstdint>

#include "zeltypes.h"

struct _DB_StreamRecord;
struct ZE_REGINFO;
struct _ZE_LayerRecord;

// The new shape of an inserted row.
int DB_envelope_get_insert(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out);
// The old shapes of the rows the update stream's where clause selects,
// merged with the new shape.
int DB_envelope_get_update(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                           int64_t envelope_out[4], int32_t* layer_id_out);
// The old shape of the row whose row_id_column is *row_id, in coordinates
// (inverted when the row has none); turned into system units and merged
// with the new shape by DB_envelope_readjust.
int DB_envelope_get_rows_update(_DB_StreamRecord* stream, const int16_t* indicators,
                                double envelope_out[4], int reserved, const int32_t* row_id,
                                const WCHAR* row_id_column, int32_t* layer_id_out, void** values);
int DB_envelope_readjust(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                         const double envelope[4], int64_t envelope_out[4]);
// The shape of the row about to be deleted.
int DB_envelope_get_delete_by_id(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int32_t row_id,
                                 int64_t envelope_out[4], int32_t* layer_id_out);
// A delete stream's rows: 0, nothing written (the caller's envelope, set
// empty, takes no lock).
int DB_envelope_get_delete(_DB_StreamRecord* stream, const ZE_REGINFO* reg, int64_t envelope_out[4],
                           int32_t* layer_id_out);
// The envelope of the registered table's rows whose row query column holds
// one of the ids (150 per statement): minimums INT64_MAX and maximums 0 when
// none has a shape.
int DB_envelope_get_id_list(_DB_StreamRecord* stream, const ZE_REGINFO* reg, _ZE_LayerRecord* layer,
                            const int32_t* ids, int32_t count, int64_t envelope_out[4]);
