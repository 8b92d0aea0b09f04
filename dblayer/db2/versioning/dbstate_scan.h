#pragma once

#include "zeldb_codes.h"

// The scans of STATES that run over several calls, their statement and row
// buffer kept between the calls in the connection's scan holders
// (dbheld_stmts.h).
//
// This header must not include dbconn.h.

#include <cstdint>

struct _DB_ConnectionRecord;

enum {
    DB_STATE_SCAN_ROWS = 100 // rows a fetch
};

// Every state with its parent, in state-id order: mode 1 starts the scan and
// gives the first pair, 2 the next, 3 ends the scan (0). 0 with a pair; -4
// after the last pair (the statement and the buffer are released then); the
// prepare's code (logged with the DBMS error); -51 for a failed fetch (the
// connection's error set); -12.
int db_state_parentage_scan(_DB_ConnectionRecord* conn, int mode, int64_t* state_id,
                            int64_t* parent_id);
