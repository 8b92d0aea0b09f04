// Objects, collections, numbers, strings and LOBs of the Oracle database
// layer: thin wrappers over the driver's object, collection, number and LOB
// operations, bound to one connection.
//
// The values keep OCI's own layouts where the callers see bytes: an
// OCINumber is 22 bytes, a length byte and up to 21 bytes of Oracle NUMBER
// (the VARNUM form). The object types are a fixed table: the instance's
// number-table type ZELNumTab (a VARRAY of NUMBER, bound to the database as
// a numeric array); every other type name is refused with ORA-4043 ("object
// does not exist"). Collections, strings and LOB locators live in the
// layer's memory; a LOB locator names one value of one row of one table.
//
// Results: OCI statuses (0 success, -1 error, -2 invalid handle, 99 more
// data) unless a function says otherwise; the Oracle code of a failure is
// kept on the connection (db_oci_get_trans_error). No exception leaves a
// function.
#pragma once

#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

namespace oradrv {
struct OraNumberTable;
}

// ---- Values in OCI's layouts ---------------------------------------------------

enum { OCI_NUMBER_SIZE = 22 };
enum { OCI_NUMBER_UNSIGNED = 0, OCI_NUMBER_SIGNED = 2 };
enum { OCI_TYPECODE_VARRAY = 247, OCI_TYPECODE_TABLE = 248 };
enum { OCI_IND_NOTNULL = 0, OCI_IND_NULL = -1 };

// Oracle NUMBER: byte 0 the number of bytes that follow (1 to 21), then the
// exponent byte and the base-100 digits.
struct OCINumber {
    uint8_t OCINumberPart[OCI_NUMBER_SIZE];
};
typedef int16_t OCIInd;

// A type descriptor (one entry of the layer's fixed type table), an object
// instance of a collection type, a string, and the XML context.
struct OCIType;
struct OCIColl;
typedef OCIColl OCIArray;
typedef OCIColl OCITable;
struct OCIString;

// ---- Objects ---------------------------------------------------------------------

// 0, or the Oracle code (4043 for a type the layer does not provide).
int db_oci_get_tdo(_DB_ConnectionRecord* conn, const WCHAR* type_name, OCIType** tdo);
// 0, or -1 with the Oracle code on the connection (an unknown descriptor,
// a type code the type does not have).
int db_oci_new_object(_DB_ConnectionRecord* conn, OCIType* tdo, int type_code, void** instance);
// Frees an instance; a type descriptor is the table's and is kept.
int db_oci_free_object(_DB_ConnectionRecord* conn, void* instance);
int db_oci_unpin_object(_DB_ConnectionRecord* conn, void* instance);
// The number table of a ZELNumTab instance, for its bind or define; null
// for anything else.
oradrv::OraNumberTable* db_oci_object_number_table(void* instance);

// ---- Numbers -----------------------------------------------------------------------

int db_oci_NUMBER_from_int(_DB_ConnectionRecord* conn, int value, int is_signed, OCINumber* number);
int db_oci_NUMBER_from_int64(_DB_ConnectionRecord* conn, int64_t value, int is_signed,
                             OCINumber* number);
int db_oci_NUMBER_to_int(_DB_ConnectionRecord* conn, const OCINumber* number, int is_signed,
                         int* value);
int db_oci_NUMBER_from_float(_DB_ConnectionRecord* conn, float value, OCINumber* number);
int db_oci_NUMBER_to_float(_DB_ConnectionRecord* conn, const OCINumber* number, float* value);
int db_oci_NUMBER_from_double(_DB_ConnectionRecord* conn, double value, OCINumber* number);
int db_oci_NUMBER_to_double(_DB_ConnectionRecord* conn, const OCINumber* number, double* value);

// ---- Strings -----------------------------------------------------------------------

// Copies the string's UTF-16 text (terminated) into text; the caller gives room.
int db_oci_STRING_to_text(_DB_ConnectionRecord* conn, WCHAR* text, const OCIString* string);
// Assigns the 8-bit (UTF-8) text; *string is made when null.
int db_oci_STRING_from_text(_DB_ConnectionRecord* conn, const char* text, OCIString** string);
// Frees a string made by db_oci_STRING_from_text.
void db_oci_STRING_free(OCIString* string);

// ---- Collections -----------------------------------------------------------------

int db_oci_append_column_to_type(_DB_ConnectionRecord* conn, const void* element,
                                 OCIColl* collection);
int db_oci_append_null_to_type(_DB_ConnectionRecord* conn, OCINumber element, OCIColl* collection);
int db_oci_append_str_column_to_type(_DB_ConnectionRecord* conn, const OCIString* element,
                                     OCIColl* collection);
int db_oci_collection_append_int_array(_DB_ConnectionRecord* conn, const int* values, int count,
                                       OCIColl* collection);
int db_oci_collection_append_double_array(_DB_ConnectionRecord* conn, const double* values,
                                          int count, OCIColl* collection);
int db_oci_trim_elements(_DB_ConnectionRecord* conn, OCIColl* collection);
// index is 0-based; *exists 0 past the end. The element pointer stays valid
// until the collection changes.
int db_oci_get_element(_DB_ConnectionRecord* conn, OCIColl* collection, int index, int* exists,
                       void** element, int* is_null);
// Up to *count elements from index: element pointers and indicator pointers;
// *count receives the number read.
int db_oci_get_element_array(_DB_ConnectionRecord* conn, OCIColl* collection, int index,
                             int* exists, void** elements, void** indicators, uint32_t* count);
int db_oci_get_collection_size(_DB_ConnectionRecord* conn, const OCIColl* collection, int* size);

// ---- SDO_GEOMETRY and SDO_GEORASTER objects (OCI's value layouts) ---------------------

struct SDO_POINT_TYPE {
    OCINumber x, y, z;
};
struct SDO_GEOMETRY_TYPE {
    OCINumber sdo_gtype;
    OCINumber sdo_srid;
    SDO_POINT_TYPE sdo_point;
    OCIArray* sdo_elem_info;
    OCIArray* sdo_ordinates;
};
struct SDO_POINT_ind {
    OCIInd _atomic, x, y, z;
};
struct SDO_GEOMETRY_ind {
    OCIInd _atomic, sdo_gtype, sdo_srid;
    SDO_POINT_ind sdo_point;
    OCIInd sdo_elem_info, sdo_ordinates;
};
struct SDO_GEORASTER_TYPE {
    OCINumber rasterType;
    SDO_GEOMETRY_TYPE* spatialExtent;
    OCIString* rasterDataTable;
    OCINumber rasterID;
    void* metadata;
};
// The geometry work record of a header: the geometry's SRID.
struct DB_GEOM_WORK {
    uint32_t srid;
};
// The header of the geometry being read.
struct DB_GEOM_HEADER {
    SDO_GEOMETRY_TYPE* geometry;
    SDO_GEOMETRY_ind* indicators;
    int point_only;
    int num_elem_info;
    int num_ordinates;
    DB_GEOM_WORK* work;
};
enum { DB_GEOM_EMPTY = -998, DB_GEOM_NULL = -999 };

// 0, -998 (empty geometry), -999 (null geometry) or an OCI status.
int db_oci_get_geom_info(_DB_ConnectionRecord* conn, DB_GEOM_HEADER* header,
                         SDO_GEOMETRY_TYPE* geometry, SDO_GEOMETRY_ind* indicators);
int db_oci_geom_is_null(const SDO_GEOMETRY_ind* indicators);
// data_table receives the UTF-16 text (terminated); the caller gives room.
int db_oci_get_geor_info(_DB_ConnectionRecord* conn, const SDO_GEORASTER_TYPE* georaster,
                         int* raster_id, WCHAR* data_table);

// ---- XML DB context (nothing to prepare on this database) ----------------------------

void db_oci_xml_init(_DB_ConnectionRecord* conn, void** context);
void db_oci_xml_free(void* context);
