#pragma once

// Locators on DB2: the LOCATORS rows written through the engine's
// procedures, their properties kept as METADATA rows of object type 2, a
// table's links to its locators as METADATA rows of object type 1.

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_LOCATOR_NOT_FOUND = -275, // "Locator does not exist"
    DB_LOCATOR_EXISTS = -276,    // "A locator with that name exists"
};

// The METADATA rows of record ids the query selects, deleted (ten a call)
// and committed: 0 or the failure.
int db_metadata_delete_by_query(_DB_ConnectionRecord* conn, const WCHAR* query);

// *result 1 when no METADATA row links the table to a locator other than
// locator_id, else 0: 0 or -51.
int db_table_has_any_locator(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* database,
                             const WCHAR* owner, LONG locator_id, int* result);
