// DBMS statistics of one table (DB2 RUNSTATS).
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Gathers the statistics of the table (qualified, or of default_owner):
// 0, or -51 with "db_table_analyze_schema_object Execute error ..." in the
// log (the extended error is left alone). The spare arguments are not read.
int db_table_analyze_schema_object(_DB_ConnectionRecord* conn, int spare,
                                   const WCHAR* default_owner, const WCHAR* table, int spare2,
                                   const char* spare3);
