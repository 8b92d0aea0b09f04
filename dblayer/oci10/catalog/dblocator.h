// Address locators of the instance: the rows of LOCATORS with their
// properties (METADATA rows of object type 2), written through the
// locator_util package and read with their properties in the order of their
// record ids; and the links of registered tables to locators (METADATA rows
// of object type 1, class "ZEL internal", property "Locator ID").
#pragma once

#include "zeldb_catalog.h"

#include "dbconn.h"
#include "zeldata.h"
#include "zelrecdefs.h"

enum {
    DB_LOCATOR_NOT_FOUND = -275,     // "Locator does not exist"
    DB_LOCATOR_EXISTS = -276,        // "A locator with that name exists"
    DB_LOCATOR_NO_TABLE_LINK = -272, // "Table has no associated locator"
};

// *only_this is 1 when the table has no locator link other than to
// locator_id, 0 when it has another: 0 or -51.
int db_table_has_any_locator(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* owner,
                             LONG locator_id, int* only_this);
