#pragma once

// The extent of what a stream writes: collected per shape while the stream
// inserts or updates, merged with the stored extent of the stream's layer
// when the stream closes.

#include "zeltypes.h"

struct _DB_StreamRecord;
struct _ZE_LayerRecord;

// Adds one written shape's ranges (a pair whose minimum exceeds its maximum
// is empty; z counts only when both its ends are non-zero, m only when
// neither is not-a-number) to the stream's extent; always 0.
int db_layer_update_extent(_DB_StreamRecord* stream, LFLOAT minx, LFLOAT miny, LFLOAT maxx,
                           LFLOAT maxy, LFLOAT minz, LFLOAT minm, LFLOAT maxz, LFLOAT maxm);
// Adds what a sub-stream wrote (its whole extent so far) to the stream's
// extent; always 0.
int db_layer_merge_extent(_DB_StreamRecord* stream, const _DB_StreamRecord* sub);
// 0 when the stream's layer must take a larger extent: *out then holds the
// layer's record with the merged extent (its coordinate references are the
// layers cache's, not the caller's to free). -1 when nothing grew, the
// stream has no layer (or layer id 0), out is null or the layer cannot be
// read.
int DB_layer_update_extent(_DB_StreamRecord* stream, _ZE_LayerRecord* out);
