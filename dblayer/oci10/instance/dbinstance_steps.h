#pragma once

// The steps of the instance open and close that reach other parts of the
// layer (release lookups, the type descriptor, the describe cache, the
// session trace, the ST_GEOMETRY type, the freeing of what other parts keep
// in the connection record), gathered in one place so that the open and
// close read as their sequence of steps.

#include "dbconn.h"

// Starts the describe cache: 0 or its failure.
int db_instance_start_describe_cache(_DB_ConnectionRecord* conn);
// Looks up the type descriptor of "%U.ZELNumTab"; a failure is ignored.
void db_instance_get_numtab_type(_DB_ConnectionRecord* conn);
// Starts the session trace at level 0-2: 0 or its failure.
int db_instance_start_session_trace(_DB_ConnectionRecord* conn, int level);
// Owner and release of the ST_GEOMETRY type into the record: 0, -1015 when
// the type does not exist (owner cleared), -51.
int db_instance_read_stgeom_release(_DB_ConnectionRecord* conn);
// The release a type's version text gives: the number after its
// "C_Type_Release" constant, 0 without one.
int32_t db_stgeom_type_release_of(const WCHAR* text);
// Frees what other parts of the layer keep in the record (describe cache,
// type descriptor, SQL text builders, storage keywords).
void db_instance_free_owned(_DB_ConnectionRecord* conn);
// The Oracle Spatial columns that no instance registered as a layer: 0
// (none, or no metadata view), the prepare's failure, or -51.
int db_instance_count_unregistered_sdo_columns(_DB_ConnectionRecord* conn, int32_t* count);
