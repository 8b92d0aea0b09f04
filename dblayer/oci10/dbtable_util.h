// Table operations of the catalogue that the instance set-up uses: granting
// access to a table, dropping one, and the log-file settings and pool that a
// new instance starts from.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Privilege bits of DB_table_grant_access.
enum { DB_GRANT_SELECT = 2, DB_GRANT_UPDATE = 4, DB_GRANT_INSERT = 8, DB_GRANT_DELETE = 16 };

// "GRANT <privileges> ON <table> to <grantee>" (with the grant option when
// asked), committed: 0, -105 when the DBMS refuses a grant to oneself
// (1749), else the DBMS code.
int DB_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                          int with_grant, const WCHAR* grantee);
// "drop table <name>" with the name upper-cased: 0, -37 (no table), -22,
// -25 (no privilege) or -51.
int DB_table_drop(_DB_ConnectionRecord* conn, const WCHAR* table);
// Sets the SERVER_CONFIG rows MINSTANDALONELOGS, MAXSTANDALONELOGS,
// LOGFILEPOOLSIZE and ALLOWSESSIONLOGFILE to 0 and commits; always 0.
int db_set_log_svrconfig(_DB_ConnectionRecord* conn);
// Makes the log-file pool hold pool tables 1 to pool_size: 0; -37 when the
// pool table is missing. This release keeps no pool tables: a size above 0
// is refused with -1 and a message.
int db_update_logfile_pool(_DB_ConnectionRecord* conn, int32_t pool_size);
