#pragma once

// The named object types the driver binds and defines besides the number
// table: the database's geometry family (MDSYS.SDO_GEOMETRY with its
// SDO_POINT_TYPE, SDO_ELEM_INFO_ARRAY and SDO_ORDINATE_ARRAY, and the
// metadata's SDO_DIM_ELEMENT and SDO_DIM_ARRAY), the raster type
// MDSYS.SDO_GEORASTER, and the engine's own
// ST_GEOMETRY (thirteen numbers and the points BLOB). A type descriptor comes
// from the fixed table (findObjectType); an instance is one of the value
// structures below, made by objectNew and released by objectFree. Numbers
// are kept in decimal text, as exact as Oracle NUMBER; every attribute has a
// NULL mark of its own. A statement binds or defines one instance per row
// (bindObjects, defineObjects in OraDriver.h).
//
// In PostgreSQL the types are the composite types and domains of schema
// mdsys, and ST_GEOMETRY the composite type of schema oracompat; a value
// travels in their text form. An ST_GEOMETRY value's points are a LOB
// locator: one that was never fetched stores an empty BLOB; a defined
// value's points locator names its row, its column and the field, so that
// a LOB write goes back into the stored value's points.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "OraDriver.h"

namespace oradrv {

// A NUMBER attribute.
struct OraNum {
    bool null = true;
    std::string text; // decimal text when not NULL
};

struct OraSdoPoint {
    bool null = true; // the point object itself
    OraNum x, y, z;
};

struct OraSdoGeometry {
    bool null = true; // the geometry object itself
    OraNum gtype, srid;
    OraSdoPoint point;
    bool elemInfoNull = true;
    OraNumberTable elemInfo;
    bool ordinatesNull = true;
    OraNumberTable ordinates;
};

struct OraSdoDimElement {
    bool nameNull = true;
    std::string name; // UTF-8
    OraNum lb, ub, tolerance;
};

struct OraSdoDimArray {
    bool null = true;
    std::vector<OraSdoDimElement> elements;
};

// SDO_GEORASTER: the raster type, the spatial extent, the raster data
// table's name, the raster id and the metadata document (its XML text).
struct OraSdoGeoRaster {
    bool null = true; // the value itself
    OraNum rasterType;
    OraSdoGeometry spatialExtent; // spatialExtent.null: a NULL extent
    bool dataTableNull = true;
    std::string dataTable; // UTF-8
    OraNum rasterId;
    bool metadataNull = true;
    std::string metadata; // UTF-8
};

// ST_GEOMETRY: entity, numpts, minx, miny, maxx, maxy, minz, maxz, minm,
// maxm, area, len, srid, in this order, and the points.
enum { kStGeometryNumbers = 13 };
struct OraStGeometry {
    bool null = true; // the value itself
    OraNum attrs[kStGeometryNumbers];
    OraLob points; // points.null: a NULL points attribute
};

enum class ObjKind : uint8_t {
    SdoGeometry,  // OraSdoGeometry
    SdoPoint,     // OraSdoPoint
    SdoElemInfo,  // OraNumberTable
    SdoOrdinates, // OraNumberTable
    SdoDimArray,  // OraSdoDimArray
    StGeometry,   // OraStGeometry
    SdoGeoRaster, // OraSdoGeoRaster
};

// A type descriptor.
struct OraObjectType {
    ObjKind kind;
    const char* schema;   // "MDSYS"
    const char* name;     // "SDO_GEOMETRY"
    uint16_t typeCode;    // OCI's type code: 108 object, 247 varray
    const char* pgType;   // the PostgreSQL type of its values
    const char* elemName; // a collection's element type, "" for an object
};

// The descriptor of a type name ("MDSYS.SDO_GEOMETRY", "sdo_geometry", a
// quoted name); null for a type the driver does not provide.
const OraObjectType* findObjectType(std::string_view name);

// A new instance of the type (all NULL), or null when out of memory.
void* objectNew(const OraObjectType& type);
void objectFree(const OraObjectType& type, void* object);

// The value in PostgreSQL's text form of the type. False (with err) when a
// number attribute is not a number (ORA-1722).
bool objectToPg(const OraObjectType& type, const void* object, std::string& out, OraError& err);
// Fills the instance from PostgreSQL's text form of the type. False (with
// err, ORA-22060 for a bad number, ORA-21560 for a malformed value) when
// the text cannot be read; the instance is then left all NULL.
bool objectFromPg(const OraObjectType& type, std::string_view text, void* object, OraError& err);
// Makes the instance all NULL.
void objectClear(const OraObjectType& type, void* object);
// True when the instance is a NULL value as a whole.
bool objectIsNull(const OraObjectType& type, const void* object);

} // namespace oradrv
