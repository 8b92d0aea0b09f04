// Small helpers of the export file code and the outside export and import
// tools: lookups in column definitions and name arrays, column-name arrays,
// large-object frees, the entity mask of a layer in its text and bit forms
// (current and older vocabulary), the shape checks against a layer's mask,
// descriptions fetched with a clean-up, the access check of an export-file
// operation, SQL keywords and derived column names, the longest string
// column of a database product and the storage-keyword parameters.
#pragma once

#include <cstdio>

#include "zel_schema.h"
#include "zel_stream.h"
#include "zeltypes.h"

struct ZES_CPGCNV;
struct _ZE_ClientRecord;
struct _ZE_LayerRecord;
struct _ZE_ShapeRecord;

// The entity mask of a layer.
enum {
    ZES_EMASK_NIL = 0x1,
    ZES_EMASK_POINT = 0x2,
    ZES_EMASK_LINE = 0x4,        // lines that may cross themselves
    ZES_EMASK_SIMPLE_LINE = 0x8, // simple lines
    ZES_EMASK_AREA = 0x10,
    ZES_EMASK_HIGH_PRECISION = 0x80,
    ZES_EMASK_3D = 0x10000,
    ZES_EMASK_MULTIPART = 0x40000,
    ZES_EMASK_MEASURES = 0x80000,
    ZES_EMASK_LOAD_ONLY = 0x100000,
    ZES_EMASK_ANNOTATION = 0x200000,
    ZES_EMASK_CAD = 0x400000,
    ZES_EMASK_STORAGE_BINARY = 0x1000000,
    ZES_EMASK_STORAGE_WKB = 0x2000000,
    ZES_EMASK_STORAGE_SQL = 0x4000000,
    ZES_EMASK_STORAGE_EXTERNAL = 0x8000000,
    // The older vocabulary: one bit per older entity type, Z values and N.
    ZES_EMASK21_3D = 0x10000,
    ZES_EMASK21_N = 0x20000,
    // The geometry types an entity mask implies.
    ZE_POINT_TYPE = 20,
    ZE_LINESTRING_TYPE = 22,
    ZE_POLYGON_TYPE = 24,
    ZE_MULTIPOINT_TYPE = 28,
    ZE_MULTILINESTRING_TYPE = 29,
    ZE_MULTIPOLYGON_TYPE = 30,
    ZE_GEOMETRY_TYPE = 31,
    // The SQL keywords ZES_is_sql_keyword knows.
    SQLCount = 95,
};

extern const char* const SQLKeywords[SQLCount];

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zescolumns_entries.h"
#undef ZEL_ENTRY
