// The walk over every registration of the instance's table registry
// (ZEL.TABLE_REGISTRY), in registration-id order, 100 rows a fetch on the
// second connection, in the connection's registration scan holder
// (dbheld_stmts.h).
#pragma once

#include <cstdint>

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// restart non-zero starts a new scan (an active one is dropped); each call
// gives the next registration: 0 with the record (tag "ReG", empty texts
// for NULL columns); -4 after the last (the scan ends and the second
// connection commits); -14 to continue without a scan; -12; -51 with the
// extended error (or the prepare's code).
int DB_registration_scan(_DB_ConnectionRecord* conn, int32_t restart, ZE_REGINFO* reg);
// Ends a scan before its end.
void db_registration_scan_end(_DB_ConnectionRecord* conn);
