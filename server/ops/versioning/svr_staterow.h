// Versioned rows moved between states without their values crossing the
// wire: the given rows copied as a source state sees them into the
// stream's edit state, rows restored to what the edit state's parent
// shows, and rows restored to their previous version within the edit
// state's lineage. The stream's state filters (svr_state_select.h) name the
// states: its source state is the edit state written, its differences
// state the state a copy reads from.
//
// Every operation returns 0 or a negative engine code; a failure of the
// database layer leaves its extended error in the stream's error record.
#pragma once

#include "svr_info.h"

enum : LONG {
    SV_STATEROW_NO_DELETE = -25,   // "Insufficient permissions"
    SV_STATEROW_MAX_IDS = 1000000, // row ids one request may carry
};

int copy_state_rows(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids, LONG count);
int restore_rows(_SV_StreamRecord* stream, const WCHAR* table, const LONG* ids, LONG count);
int restore_rows_from_lineage_by_rowid(_SV_StreamRecord* stream, const WCHAR* table,
                                       const LONG* ids, LONG count);

// 118 StreamCopyStateRows, 120 StreamRestoreRows, 255
// StreamRestoreRowsFromLineageByRowid: stream id, table, id count, ids.
int SV_stream_copy_state_rows(srvr_info* handle);
int SV_stream_restore_rows(srvr_info* handle);
int SV_stream_restore_rows_from_lineage_by_rowid(srvr_info* handle);
