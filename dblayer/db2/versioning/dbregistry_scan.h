// The scans of the instance's table registry (ZEL.TABLE_REGISTRY) on the
// second connection, in registration-id order, 100 rows a fetch: every
// registration, the registrations of an id list, and the registrations of
// the tables modified in a range of a state lineage. Each call gives one
// registration (tag "ReG", empty texts for NULL columns, minimum id 1 when
// NULL); a call with restart set opens the scan (abandoning a running one),
// calls with restart clear continue it, and -4 ends it.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_ScanHolder;
struct ZE_REGINFO;

enum {
    DB_REGSCAN_ID_MARKERS = 30, // parameter markers of the id-list statement
    DB_REGSCAN_END = -4,
    DB_REGSCAN_NOT_OPEN = -14,
    DB_REGSCAN_NO_STATEMENT = -65
};

// Every registration: 0 with the next one; -4 after the last (the second
// connection commits); -14 to continue without a scan; -12; -51 with the
// extended error (the second connection rolled back).
int DB_registration_scan(_DB_ConnectionRecord* conn, int32_t restart, ZE_REGINFO* reg);
// count 0: every registration; else the registrations of the count ids
// (read at restart only; ids without a registration are passed over, each
// found one comes once, in ascending id order), read 30 ids an execution
// with the kept id-list statement.
int S_registration_scan(_DB_ConnectionRecord* conn, int32_t restart, int32_t count,
                        const int32_t* ids, ZE_REGINFO* reg);
// The id-list part: text prepares the kept statement when it is not
// prepared (-65 without it); the state's ids are served group by group.
int S_cached_registration_scan(_DB_ConnectionRecord* conn, int32_t count, const WCHAR* text,
                               DB_ScanHolder* state, const int32_t* ids, ZE_REGINFO* reg);
// The registrations whose tables MVTABLES_MODIFIED marks in a state of the
// lineage with an id in [low, high): the statement is kept for the
// connection's life; every registration returned commits the second
// connection. A restart over an open scan keeps its bindings.
int db_registration_modified_scan(_DB_ConnectionRecord* conn, int32_t restart, int64_t low,
                                  int64_t high, int64_t lineage_name, ZE_REGINFO* reg);
// Ends a registry scan before its end.
void db_registration_scan_end(_DB_ConnectionRecord* conn);
