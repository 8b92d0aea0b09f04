// What the Oracle database layer tells about the DBMS without looking at a
// table (its name, SQL function names, reserved words, qualification
// rules, properties, the database server's clock), the conversion between
// the engine's broken-down time and Oracle's 7-byte DATE, and the map of
// Oracle error numbers to engine codes.
#pragma once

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
    DB_SHAPE_ATTR_UNITS = 8,       // an entry of the caller's shape attribute table
    DB_SHAPE_ATTR_NAME_UNITS = 46, // a resolved attribute: "<spatial column>.<attribute>"
    DB_CLOCK_UNKNOWN = 2147483647,
};

// ---- DBMS information ------------------------------------------------------------

const char* DB_dbms_get_name();
// 0; -66 for a null argument; -12 (everything freed, count 0). The names
// (DB_DBMS_NAME_BYTES each) and the array are the caller's to free (free).
int DB_dbms_get_function_name(LONG* count, WCHAR*** names);
int DB_dbms_get_reserved_keyword_list(LONG* count, WCHAR*** keywords);
// separators gets " .." (room for 4 units). 0 or -66.
int DB_dbms_get_qualify_rules(LONG* rules, WCHAR* separators);
const char* DB_dbms_get_nlsenv();
int DB_dbms_is_case_sensitive(_DB_ConnectionRecord* conn);
LONG DB_dbms_get_properties();
// No native shape attribute names: count 0, table size 14, every entry of
// the table emptied.
int DB_dbms_shape_attr_name(LONG* count, LONG* table_size, WCHAR (*names)[DB_SHAPE_ATTR_UNITS]);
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
// name gets an empty text.
int DB_database_get_current(_DB_ConnectionRecord* conn, WCHAR* name);
int DB_database_list(_DB_ConnectionRecord* conn, LONG* count, WCHAR*** names);
// Always -1008: the DBMS has no databases to switch between.
int DB_database_use(_DB_ConnectionRecord* conn, const WCHAR* name);
// The database server's time in seconds since 1970: 0 or -51.
int DB_dbms_current_time(_DB_ConnectionRecord* conn, LONG* seconds);
// Switches the session's SQL trace; always 0.
int db_analyze_sql(_DB_ConnectionRecord* conn, int on);
void db_set_zel_id(_DB_ConnectionRecord* conn, int id);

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
