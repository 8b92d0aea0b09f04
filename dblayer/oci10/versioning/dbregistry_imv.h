// The multiversion view of a multiversioned registered table: a view in the
// table owner's schema, named by the registration's view name, that shows
// the table as the session's current state sees it, with the INSTEAD OF
// triggers that make plain INSERT, UPDATE and DELETE on it versioned edits
// (sql_gen_imv.h).
#pragma once

#include "zeldb_versioning.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;
