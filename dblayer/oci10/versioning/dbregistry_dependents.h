// The side tables that depend on a registered table: those that go with it
// when it is dropped, renamed or granted (a layer's feature and spatial-index
// tables, a multiversioned table's adds and deletes tables).
#pragma once

#include "zeldb_versioning.h"

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;
