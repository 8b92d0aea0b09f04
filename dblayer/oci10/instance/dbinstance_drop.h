// Dropping a project instance (an instance in an ordinary user's schema,
// listed in the master instance's INSTANCES table): every object of the
// connected schema goes, then the instance's row.
#pragma once

#include "zeldb_access.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_ERR_DEPENDENT_OBJECTS = -449, // user tables are still registered
    DB_DROP_TABLES = 0,
    DB_DROP_VIEWS,
    DB_DROP_SEQUENCES,
    DB_DROP_LIBRARIES,
    DB_DROP_TYPES,
    DB_DROP_PACKAGES
};

// 0; -449 (nothing dropped) while tables other than the data model's are
// registered; a drop's code (what was dropped stays dropped); -51 with the
// DBMS error on the connection.
int DB_instance_delete_project_instance(_DB_ConnectionRecord* conn);
// Drops every object of one kind (DB_DROP_*) of the connected schema; tables
// whose name holds a dollar sign stay. -66 for another kind.
int S_instance_drop_objects(_DB_ConnectionRecord* conn, int kind);
// Not available in this layer: -83 whatever the arguments.
int DB_instance_update_table_stats(...);
