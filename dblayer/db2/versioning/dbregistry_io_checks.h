// Checks and services around a registration: the check of a table before
// it is registered (whether it is a view: dbtable_io_views.h), and the
// filling of the registry from the layers of an instance being upgraded.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

enum { DB_REG_OTHER_DATABASE = -325, DB_REG_VIEW = 0x80 };

// The table must be in the current database (-325) and readable with the
// user-maintained row-id column when it has one (the preparation's code:
// -37 no table, -38 no column); a registration not marked as a view is
// then marked 0x80 when DB2 has a view of its name. 0 or the failure.
int DB_registration_verify_table(_DB_ConnectionRecord* conn, ZE_REGINFO* reg);
// One registration per layer (object flags 4, the layer's date,
// description and storage keyword), after emptying the registry when
// truncate is set; committed. *count: the instance's layers. 0, -51, or the
// code of the emptying or of the count.
int DB_registry_load_from_layers(_DB_ConnectionRecord* conn, int32_t truncate, int32_t* count);
