// The metadata records of the instance (METADATA rows: an object, a class,
// a property and its value, a description and a date): read by id or as a
// listing of the connection, written through the metadata_util package.
#pragma once

#include "dbconn.h"
#include "zelrecdefs.h"

enum {
    DB_METADATA_END = -4,          // a listing has no more rows
    DB_METADATA_NO_TABLE = -25,    // METADATA missing or not visible
    DB_METADATA_BAD_CLAUSE = -42,  // a where clause that is not one condition
    DB_METADATA_TYPE_TABLE = 1,    // object type of a table's records
    DB_METADATA_TYPE_INSTANCE = 4, // object type of the instance's records
};

// One record by its id; an id without a row gives 0 and an empty record
// (tag kept). 0, -25, -51 or the prepare's code.
int DB_metadata_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_METADATAINFO* record);

// The connection's listing: First selects the rows of a where clause (one
// condition over the columns of METADATA, else -42), or of an object name
// ("owner.name", or a name of the connected user), or all of them, by
// record id, and gives the first into record; Next gives the following
// ones. -4 when there is none (the listing ends); a new First replaces an
// unfinished listing. Records keep their first four bytes.
int DB_metadata_first(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR* where,
                      const WCHAR* object_name);
int DB_metadata_next(_DB_ConnectionRecord* conn, ZE_METADATAINFO* record, const WCHAR* unused1,
                     const WCHAR* unused2);

// Stores the count records in order, stopping at the first that fails: 0 or
// its code. The date of each row is the database's time of the write.
int DB_sp_metadata_def_insert(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* records,
                              LONG count);
// Rewrites the class name, property, value and description of the
// record's row (found by its id); its object stays.
int DB_sp_metadata_def_update(_DB_ConnectionRecord* conn, const ZE_METADATAINFO* record);
// Deletes the rows of count record ids: 0, -12 or the package's code.
int DB_sp_metadata_def_delete(_DB_ConnectionRecord* conn, LONG count, const LONG* ids);
// Deletes the table records of the registration's table that the where
// clause (null or blank: all; one condition, else -42) selects.
int DB_sp_metadata_def_delete_by_where(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       const WCHAR* where);
// The table records of the registration's table (its locator links among
// them) take the table's new name (in the database's case): 0 or the
// statement's code.
int DB_sp_metadata_def_rename_table(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    const WCHAR* new_table);
