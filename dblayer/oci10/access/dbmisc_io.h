// What the Oracle database layer tells about the DBMS without looking at a
// table (its name, SQL function names, reserved words, qualification
// rules, properties, the database server's clock), the conversion between
// the engine's broken-down time and Oracle's 7-byte DATE, and the map of
// Oracle error numbers to engine codes.
#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

#include <cstdint>
#include <ctime>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;

enum {
    DB_DBMS_FUNCTION_COUNT = 57,
    DB_DBMS_KEYWORD_COUNT = 115,
    DB_DBMS_NAME_BYTES = 64, // each listed name's buffer
    DB_DBMS_QUALIFY_RULES = 53,
    DB_DBMS_PROPERTIES = 0x37006F,
    DB_SHAPE_ATTR_COUNT = 14,
    DB_SHAPE_ATTR_NAME_UNITS = 46, // a resolved attribute: "<spatial column>.<attribute>"
    DB_CLOCK_UNKNOWN = 2147483647,
};

// ---- DBMS information ------------------------------------------------------------

const char* DB_dbms_get_nlsenv();
// The column expression of shape attribute index (0-13: NUMOFPTS, ENTITY,
// EMINX, EMAXX, EMINY, EMAXY, EMINZ, EMAXZ, MIN_MEASURE, MAX_MEASURE, AREA,
// LEN, ANNO_TEXT, FID) of the layer in the table's spatial column (null:
// any), the table named for the current user: "<spatial column>.<name>",
// the feature table being joined under the spatial column's name; FID of a
// layer stored as a spatial type is the registration's row-id column
// ("ZE_SDO_ROWID" for a view). name holds DB_SHAPE_ATTR_NAME_UNITS units.
// 0, -66 for an index outside 0-13, or the layer or registration
// look-up's failure (-20 "Layer not found").
int DB_dbms_shape_attr_name_resolve(_DB_ConnectionRecord* conn, const WCHAR* table,
                                    const WCHAR* spatial_column, LONG index, WCHAR* name);
// The name the layer's feature table is joined under (its spatial column;
// ZE_LAYER_NAME_LEN units) into out; returns out.
WCHAR* DB_get_feature_identifier(const _ZE_LayerRecord* layer, WCHAR* out);
// Switches the session's SQL trace; always 0.
int db_analyze_sql(_DB_ConnectionRecord* conn, int on);

// ---- Dates -------------------------------------------------------------------------

// 7 bytes: century + 100, year of century + 100, month, day, hour + 1,
// minute + 1, second + 1.
void db_dbms_to_zel_date(const uint8_t* date, struct tm* out);
void db_zel_date_to_dbms(const struct tm* in, uint8_t* date);

// ---- Errors ------------------------------------------------------------------------

// The engine code of an Oracle error number; the number (its absolute
// value) becomes the connection's DBMS error code.
int db_oracle_to_zel_error(_DB_ConnectionRecord* conn, int oracle_code);
// The map alone: the engine code of an Oracle number.
int db_oracle_error_code(int oracle_code);
