// The column registry (ZEL.COLUMN_REGISTRY) of registered tables: its rows
// written through the engine's procedures zel_insert_colreg,
// zel_update_colreg and zel_delete_colreg on the main connection (the
// caller's transaction commits), filled when a table or view is
// registered, kept in step with the columns DB2 reports, and read back in
// the table's column order.
//
// Which values a row stores as NULL goes by its engine type: floating
// point keeps size and decimal digits; BLOB and XML neither; shape,
// raster, CLOB and NCLOB only the object id; every other type only the
// size. An empty description is NULL.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_COLUMNINFO;
struct ZE_COLUMN_DEFW;
struct ZE_REGINFO;

// Column object-flag bits.
enum {
    DB_REGCOL_ROWID = 0x1,
    DB_REGCOL_ROWID_BY_ENGINE = 0x2,
    DB_REGCOL_NULLABLE = 0x4,
    DB_REGCOL_SHAPE = 0x20000,
    DB_REGCOL_RASTER = 0x80000
};

enum {
    DB_REGCOL_NOT_REGISTERED = -220,
    DB_REGCOL_BAD_TYPE = -53,
    DB_REGCOL_NO_COLUMN = -38,
    DB_REGCOL_NO_LAYER = -20,
    DB_REGCOL_NO_RASTER_COLUMN = -226
};

// Writes the records in order; the first failure stops (the records before
// it stay written): 0, -51 for a procedure's code (its error recorded), or
// the execution's code.
int DB_column_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* columns,
                                  int16_t count);
int DB_column_registry_def_update(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* column);
// By the record's four names; a row that is not there is no failure.
int DB_column_registry_def_delete(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* column);
// Plain INSERTs into the registry (instance set-up), committed after the
// last record; a failure is returned without a commit.
int DB_column_registry_def_direct_insert(_DB_ConnectionRecord* conn, const ZE_COLUMNINFO* columns,
                                         int16_t count);

// The object id of a shape column (its layer's id and flag 0x20000) or a
// raster column (its raster column's id and flag 0x80000), with the
// description of that object when the record has none; 0 for any other
// column. -20 no layer, -226 no raster column, or the lookup's failure.
int S_registered_column_set_object_id(_DB_ConnectionRecord* conn, ZE_COLUMNINFO* column);

// The rows of a newly registered table from DB2's description of it; an
// override of the same name (any case) gives a column's type.
int DB_registered_column_metadata_create(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* overrides, int32_t count);
// Brings the rows in step with the table's columns (the registered list
// from the server's callbacks).
int DB_registered_column_metadata_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                         const ZE_COLUMN_DEFW* override_def);
// The rows of a registered view, as given.
int DB_registered_column_metadata_view(_DB_ConnectionRecord* conn, const void* ignored,
                                       const ZE_COLUMNINFO* columns, int16_t count);
// Checks the requested change of a registered column's type against the
// registered row and the DB2 column, then writes it: 0; -38 not
// registered; -53 a change the column cannot take; the update's code.
int DB_registered_column_metadata_alter(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        const ZE_COLUMNINFO* requested);
// The registered columns of the table (full name), brought in step first,
// in the table's column order: *columns a new array (free()) of *count
// records. -220 no rows; -25; -12; -1 a row without its column; -51.
int DB_registered_columns_get_list(_DB_ConnectionRecord* conn, const WCHAR* table,
                                   ZE_COLUMNINFO** columns, int16_t* count);

// The comparison behind the update: *changed set when a row was written;
// *dbms and *dbms_count the table's DB2 columns (free() them).
int S_registered_column_metadata_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                        const ZE_COLUMN_DEFW* override_def, const WCHAR* table,
                                        int16_t count, const ZE_COLUMNINFO* registered,
                                        int32_t* changed, ZE_COLUMN_DEFW** dbms,
                                        int16_t* dbms_count);
// The registry rows of the table with the kept statement: 0; -220 none;
// -12; -51.
int S_fetch_registered_columns(_DB_ConnectionRecord* conn, const WCHAR* table,
                               ZE_COLUMNINFO** columns, int16_t* count);
