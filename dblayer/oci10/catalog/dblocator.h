// Address locators of the instance: the rows of LOCATORS with their
// properties (METADATA rows of object type 2), written through the
// locator_util package and read with their properties in the order of their
// record ids; and the links of registered tables to locators (METADATA rows
// of object type 1, class "ZEL internal", property "Locator ID").
#pragma once

#include "dbconn.h"
#include "zeldata.h"
#include "zelrecdefs.h"

enum {
    DB_LOCATOR_NOT_FOUND = -275,     // "Locator does not exist"
    DB_LOCATOR_EXISTS = -276,        // "A locator with that name exists"
    DB_LOCATOR_NO_TABLE_LINK = -272, // "Table has no associated locator"
};

// Stores a new locator (its id, name, owner, category, type and
// description) with count properties: ids[i] is the record id of names[i]
// with values[i] (names of 1 to 32 units, values of up to 255). 0 or a
// negative engine code (-276 for a name the owner already uses).
int DB_sp_zellocators_def_insert(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count);
// Rewrites a locator (found by its id; its owner stays) and replaces its
// properties: -275 when there is no such locator.
int DB_sp_zellocators_def_update(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count);
// Deletes a locator with its properties and the tables' links to it; the
// registration ids of the tables that had no other locator come back in a
// new array (free with std::free; null when there is none).
int DB_sp_zellocators_def_delete(_DB_ConnectionRecord* conn, LONG locator_id,
                                 LONG** registration_ids, LONG* count);

// One locator into the caller's record (cleared first; its property arrays
// are new, freed with ZES_free): by "owner.name" or a name of the connected
// user, or by id. -275 when there is none, -51, -12.
int DB_locator_get_info(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_LOCATORINFO_REC* locator);
int DB_locator_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_LOCATORINFO_REC* locator);
// The locators the where clause selects (null or empty: all; over the
// columns of LOCATORS and METADATA; one condition, else -42), by id: a new
// array of count records (free with DB_locator_free_list). None: 0, count
// 0 and no list.
int DB_locator_get_info_list(_DB_ConnectionRecord* conn, const WCHAR* where,
                             ZE_LOCATORINFO_REC** list, LONG* count);
void DB_locator_free_list(ZE_LOCATORINFO_REC* list, LONG count);
// Frees the property arrays of a record the reads filled.
void DB_locator_free_properties(ZE_LOCATORINFO_REC* locator);

// *only_this is 1 when the table has no locator link other than to
// locator_id, 0 when it has another: 0 or -51.
int db_table_has_any_locator(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* owner,
                             LONG locator_id, int* only_this);

// The links of a registered table: add one (record_id its METADATA record
// id; a link already there stays as it is), delete one (*none_left 1 when
// the table has no other link after it; -272 when there was no such link),
// and the linked locator ids (a new array, free with std::free).
int DB_registered_table_add_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG locator_id, LONG record_id);
int DB_registered_table_delete_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       LONG locator_id, int* none_left);
int DB_registered_table_get_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG** ids, LONG* count);
