// COLUMN_REGISTRY of a DB2 instance: one row per column of every registered
// table with its engine type and the DBMS details the engine needs (kinds
// of date and string columns, nullability, the row-id column, the layer or
// raster column of a spatial or raster column). Made and filled from the
// catalogue during set-up; the registry of an older release is brought up
// to date.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZES_DBTUNE_SYSCONFIG;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// object_flags of a registry row.
enum {
    DB_COLREG_ROWID = 0x1,
    DB_COLREG_ROWID_BY_ENGINE = 0x3,
    DB_COLREG_NULLABLE = 0x4,
    DB_COLREG_SHAPE = 0x20000,
    DB_COLREG_RASTER = 0x80000,
    DB_COLREG_XML = 0x100000,
    DB_COLREG_DATE = 0x400000,
    DB_COLREG_TIME = 0x800000,
    DB_COLREG_TIMESTAMP = 0x1000000,
    DB_COLREG_BINARY = 0x2000000,
    DB_COLREG_WCHAR = 0x4000000,
    DB_COLREG_DBCLOB = 0x8000000
};

// Makes the registry and fills it from every registered table; all or
// nothing: any failure after the CREATE TABLE drops it again.
int DB_instance_column_registry_table_create(_DB_ConnectionRecord* conn,
                                             const _DB_SystemStorageConfig* storage);
// 0 present; -37 missing; another code of the probe.
int DB_instance_column_registry_table_exists(_DB_ConnectionRecord* conn);
// Rows of an older release get the flags of their date and string kinds,
// shape, raster and XML columns; best effort per table. release is not read.
int DB_instance_column_regsitry_migrate90(_DB_ConnectionRecord* conn,
                                          const _DB_SystemStorageConfig* storage, int32_t release);
// The registered engine type of one column of the (qualified) table: 0 with
// the type, 0 with type 0 when the column has no row; the call layer's code.
int S_check_for_uuid_type(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* column,
                          int32_t* type);
