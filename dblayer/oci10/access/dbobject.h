// Objects, collections, numbers, strings and LOBs of the Oracle database
// layer: thin wrappers over the driver's object, collection, number and LOB
// operations, bound to one connection.
//
// The values keep OCI's own layouts where the callers see bytes: an
// OCINumber is 22 bytes, a length byte and up to 21 bytes of Oracle NUMBER
// (the VARNUM form). The object types are a fixed table: the instance's
// number-table type ZELNumTab (a VARRAY of NUMBER, bound to the database as
// a numeric array) and the geometry family of MDSYS (SDO_GEOMETRY,
// SDO_POINT_TYPE, SDO_ELEM_INFO_ARRAY, SDO_ORDINATE_ARRAY, and the raster
// type SDO_GEORASTER; dbobject_sdo.cpp)
// with the engine's ST_GEOMETRY of the ST_GEOMETRY owner (same file);
// every other type name is refused with ORA-4043 ("object does not exist"). Collections, strings
// and LOB locators live in the layer's memory; a LOB locator names one value of one row of one
// table.
//
// Results: OCI statuses (0 success, -1 error, -2 invalid handle, 99 more
// data) unless a function says otherwise; the Oracle code of a failure is
// kept on the connection (db_oci_get_trans_error). No exception leaves a
// function.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dboci.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

struct ZE_COLUMN_DEFW;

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
// The room a caller of db_oci_STRING_to_text gives (an object's string
// attribute holds at most 4000 characters), and the room of a GeoRaster's
// raster data table name (32 characters), each with the ending zero.
enum { DB_OCI_STRING_TEXT_UNITS = 4001, DB_GEOR_DATA_TABLE_UNITS = 33 };
// Copies the text with its ending zero into `units` units; a text that does
// not fit leaves an empty text and gives -1 with ORA-1406 on the connection.
int db_oci_STRING_to_text_n(_DB_ConnectionRecord* conn, WCHAR* text, size_t units,
                            const OCIString* string);
// The same into DB_OCI_STRING_TEXT_UNITS units.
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
    void* metadata; // the metadata document (db_oci_geor_metadata)
};
struct SDO_GEORASTER_ind {
    OCIInd _atomic, rasterType;
    SDO_GEOMETRY_ind spatialExtent;
    OCIInd rasterDataTable, rasterID, metadata;
};
// ST_GEOMETRY (the engine's own type of the ST_GEOMETRY owner): thirteen
// numbers and the points BLOB's locator, and its fifteen indicators (the
// value's, then one per attribute in order).
struct ST_GEOMETRY_TYPE {
    OCINumber entity, numpts, minx, miny, maxx, maxy, minz, maxz, minm, maxm, area, len, srid;
    oradrv::OraLob* points;
};
struct ST_GEOMETRY_ind {
    OCIInd _atomic, entity, numpts, minx, miny, maxx, maxy, minz, maxz, minm, maxm, area, len, srid,
        points;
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

// The indicator structure of an SDO_GEOMETRY, SDO_POINT_TYPE, ST_GEOMETRY or
// SDO_GEORASTER instance (SDO_GEOMETRY_ind, SDO_POINT_ind, ST_GEOMETRY_ind,
// SDO_GEORASTER_ind),
// kept with it: 0, or -1 for anything else (ORA-21560 on the connection).
int db_oci_object_get_ind(_DB_ConnectionRecord* conn, void* instance, void** indicator);

// What the statement layer hands the driver for the family's objects (the
// driver's object type of a descriptor, null for the number table and the
// collections): an instance's driver form, filled from the instance and
// its indicator structure (null: the instance's own) before an execute;
// *status 0, or -1 with ORA-22060 for a number that is none. After a fetch
// the driver form goes back into the instance (null: the driver's NULL
// mark of the row): 0 or -1.
namespace oradrv {
struct OraObjectType;
}
const oradrv::OraObjectType* db_oci_driver_object_type(const OCIType* tdo);
void* db_oci_object_to_driver(_DB_ConnectionRecord* conn, const OCIType* tdo, void* instance,
                              const void* indicator, int* status);
void* db_oci_object_driver_value(const OCIType* tdo, void* instance);
int db_oci_object_from_driver(_DB_ConnectionRecord* conn, const OCIType* tdo, void* instance,
                              void* indicator, int16_t null);
// The metadata document of an SDO_GEORASTER instance as UTF-8 text: read
// (null and 0 when the instance has none), or replaced (the indicator of
// the metadata set not NULL). 0, or -1 with ORA-21560 for another instance.
int db_oci_geor_metadata(_DB_ConnectionRecord* conn, void* georaster, const char** text,
                         size_t* length);
int db_oci_geor_set_metadata(_DB_ConnectionRecord* conn, void* georaster, const char* text,
                             size_t length);
// 1 when the client's XML DB support is there (the 10g build): a GeoRaster's
// metadata document is loaded into its object and its band objects edited
// in it; 0 in the 9i build, which builds the document but leaves the
// object's metadata as it is.
int db_oci_xml_db_available();
// data_table receives the UTF-16 text (terminated) in DB_GEOR_DATA_TABLE_UNITS
// units; a longer name leaves it empty and gives -1 (ORA-1406).
int db_oci_get_geor_info(_DB_ConnectionRecord* conn, const SDO_GEORASTER_TYPE* georaster,
                         int* raster_id, WCHAR* data_table);

// ---- LOBs ------------------------------------------------------------------------------

// A LOB locator: the value with the row it came from (the driver's).
typedef oradrv::OraLob OCILobLocator;
enum { OCI_TEMP_BLOB = 1, OCI_TEMP_CLOB = 2 };
enum { DB_LOB_ROWID_UNITS = 19 };

// One LOB column's bind state in an array insert or update.
struct DB_LOB_BIND_ARRAYS {
    DB_SDA_DEF sda;  // the locator statement
    DB_SDA_DEF sda2; // a second statement
    OCILobLocator** locators;
    int32_t rows;    // rows the record serves
    WCHAR** row_ids; // one buffer of DB_LOB_ROWID_UNITS per row
    void* scratch;   // the LOB feature and attribute code's
    int32_t count;   // count word
    void* values[4]; // four value arrays of the LOB feature and attribute code
    int32_t word1, word2;
    int32_t column; // select-list position, -1 for none
    int32_t last;
};

// The LOB columns of a stream's column list.
struct DB_BLOBTYPE {
    int32_t described;
    int32_t* types;              // OCI data type per column of the list
    DB_LOB_BIND_ARRAYS* records; // one per column of the list
    int32_t lob_count;           // BLOB and CLOB columns of the table
    void* further1;
    int32_t column_count;
    void* further2;
    void* further3;
};

int db_oci_LOB_alloc_descriptor(_DB_ConnectionRecord* conn, OCILobLocator** locator);
// 0, -12 or an OCI status; stops at the first failure.
int db_oci_LOB_alloc_descriptors(_DB_ConnectionRecord* conn, OCILobLocator*** array, int n);
// Make locators empty again (bound to an INSERT or UPDATE: an empty LOB).
int db_oci_set_empty_lob(_DB_ConnectionRecord* conn, OCILobLocator* locator);
int db_oci_LOB_set_descriptors(_DB_ConnectionRecord* conn, OCILobLocator** array, int n);
int db_oci_LOB_initialize_descriptors(_DB_ConnectionRecord* conn, DB_LOB_BIND_ARRAYS* record,
                                      int n);
// 0, -65 for a null pointer, or an OCI status; *locator is null after.
int db_oci_LOB_free_descriptor(OCILobLocator** locator);
// Frees the first n locators, then the array; a null array gives 0.
int db_oci_LOB_free_descriptors(OCILobLocator** array, int n);
// Bytes of a BLOB, characters of a CLOB.
int db_oci_LOB_get_length(_DB_ConnectionRecord* conn, OCILobLocator* locator, uint32_t* length);
int db_oci_LOB_copy(_DB_ConnectionRecord* conn, OCILobLocator* source, OCILobLocator* destination,
                    uint32_t amount, uint32_t source_offset, uint32_t destination_offset);
// Reads up to *amount units (bytes; characters of ZE_CLOB and ZE_NCLOB,
// given back in bytes) from the 1-based offset; amount 0 reads what the
// buffer holds. 0, 99 when more data remains, or the Oracle code.
int db_sda_LOB_read(DB_SDA_DEF* sda, OCILobLocator* locator, void* buffer, uint32_t buffer_size,
                    uint32_t offset, uint32_t* amount, int engine_type);
// One piece of a polling read: 99 while more pieces come; any other failure
// ends the data (0 with an amount of 0). *amount is in bytes on return.
int db_sda_LOB_read2(DB_SDA_DEF* sda, OCILobLocator* locator, void* buffer, uint64_t buffer_size,
                     uint64_t offset, uint64_t* amount, int engine_type);
// Writes *amount units (characters of the character types) in one piece.
int db_sda_LOB_write(DB_SDA_DEF* sda, OCILobLocator* locator, const void* buffer,
                     uint32_t buffer_size, uint32_t offset, uint32_t* amount, int engine_type);
int db_sda_LOB_create_temp(DB_SDA_DEF* sda, OCILobLocator* locator, int lob_type);
int db_sda_LOB_free_temp(DB_SDA_DEF* sda, OCILobLocator* locator);

void db_LOB_initialize(_DB_ConnectionRecord* conn, DB_LOB_BIND_ARRAYS* record);
// 0, -12 or an OCI status.
int db_LOB_alloc_bind_arrays(_DB_ConnectionRecord* conn, DB_LOB_BIND_ARRAYS* record, int n);
int db_LOB_free_bind_arrays(DB_LOB_BIND_ARRAYS* record, int n);
DB_BLOBTYPE* db_BLOBTYPE_initialize(DB_BLOBTYPE* summary);
void db_BLOBTYPE_free(DB_BLOBTYPE* summary);
// 0, -12 or an OCI status.
int db_oci_describe_blob_types(_DB_ConnectionRecord* conn, DB_BLOBTYPE* summary, const WCHAR* owner,
                               const WCHAR* table, const ZE_COLUMN_DEFW* columns, int count);

// ---- XML DB context (nothing to prepare on this database) ----------------------------

void db_oci_xml_init(_DB_ConnectionRecord* conn, void** context);
void db_oci_xml_free(void* context);
