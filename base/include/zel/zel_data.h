// Query descriptions and their parts: the select list (ZE_QUERYSELECT,
// ZE_QUERYCOLUMN), the from clause (ZE_QUERYFROM, ZE_QUERYTABLE), the
// where clause (ZE_QUERYWHERE) with its attribute, spatial and XML
// constraints and the shape sources of a spatial one (ZE_SHAPESOURCE);
// the query description a stream runs (ZE_QUERYINFO); the descriptions of
// log files (ZE_LOGINFO) and locators (ZE_LOCATORINFO). All of them are
// records in client memory the caller creates, fills or reads through
// the calls below and frees.
#ifndef ZEL_ZEL_DATA_H
#define ZEL_ZEL_DATA_H

#include "zel_conn.h"
#include "zel_errors.h"
#include "zel_log.h"
#include "zeltypes.h"

// The parts of a query and a locator's description (their fields belong
// to the library).
typedef struct _ZE_QuerySelect* ZE_QUERYSELECT;
typedef struct _ZE_QueryColumn* ZE_QUERYCOLUMN;
typedef struct _ZE_QueryTable* ZE_QUERYTABLE;
typedef struct _ZE_QueryFrom* ZE_QUERYFROM;
typedef struct _ZE_ShapeSource* ZE_SHAPESOURCE;
typedef struct _ZE_AttributeConstraint* ZE_ATTRIBUTECONSTRAINT;
typedef struct _ZE_SpatialConstraint* ZE_SPATIALCONSTRAINT;
typedef struct _ZE_XmlConstraint* ZE_XMLCONSTRAINT;
typedef struct _ZE_QueryWhere* ZE_QUERYWHERE;
typedef struct ZE_LOCATORINFO_REC* ZE_LOCATORINFO;

// Result codes of these records (texts in the engine's error table).
enum {
    ZE_INVALID_ENTITY_TYPE = -29,
    ZE_INVALID_SEARCH_METHOD = -30,
    ZE_INVALID_ENTITY_TYPE_MASK = -31,
    ZE_NOT_IMPLEMENTED_YET = -83,
    ZE_INVALID_QUERY_TYPE = -213,
    ZE_INVALID_LOGINFO_OBJECT = -249,
    ZE_INVALID_QUERYINFO = -259,
    ZE_QUERYINFO_NOT_PREPARED = -260,
    ZE_LOCATOR_NOT_INIT = -270,
    ZE_QUERYCOLUMN_NOT_INIT = -379,
    ZE_SHAPESOURCE_MULTIPLE_SHAPES = -380,
    ZE_QUERYSELECT_NOT_INIT = -381,
    ZE_SHAPESOURCE_NOT_INIT = -382,
    ZE_SPATIALCONSTRAINT_NOT_INIT = -383,
    ZE_QUERYFROM_JOIN_CONSTRAINT_MISSING = -384,
    ZE_QUERYFROM_JOIN_CONFLICT = -385,
    ZE_QUERYFROM_JOIN_TABLE_MISSING = -386,
    ZE_QUERYTABLE_NOT_INIT = -387,
    ZE_QUERYFROM_NOT_INIT = -388,
    ZE_XMLCONSTRAINT_NOT_INIT = -389,
    ZE_ATTRIBUTECONSTRAINT_NOT_INIT = -390,
    ZE_QUERYWHERE_NOT_INIT = -391,
};

// Query types.
enum {
    ZE_QUERYTYPE_ATTRIBUTE_FIRST = 1,
    ZE_QUERYTYPE_JFA = 2,
    ZE_QUERYTYPE_JSF = 3,
    ZE_QUERYTYPE_JSFA = 4,
    ZE_QUERYTYPE_V3 = 5,
};

// Search methods of spatial filters and constraints (14 is none).
enum {
    SM_ENVP = 0,
    SM_ENVP_BY_GRID = 1,
    SM_CP = 2,
    SM_LCROSS = 3,
    SM_COMMON = 4,
    SM_CP_OR_LCROSS = 5,
    SM_ET_OR_AI = 6,
    SM_AI = 7,
    SM_AI_NO_ET = 8,
    SM_PC = 9,
    SM_SC = 10,
    SM_PC_NO_ET = 11,
    SM_SC_NO_ET = 12,
    SM_PIP = 13,
    SM_IDENTICAL = 15,
    SM_CBM = 16,
};

// Units of the texts of the query parts.
enum {
    ZE_QUERYTABLE_NAME_UNITS = 226,
    ZE_QUERYTABLE_ALIAS_UNITS = 32,
    ZE_SHAPESOURCE_TABLE_UNITS = 160,
    ZE_SHAPESOURCE_COLUMN_UNITS = 32,
    ZE_XMLCONSTRAINT_TABLE_UNITS = 226,
    ZE_XMLCONSTRAINT_COLUMN_UNITS = 32,
};

// What a shape source names: a column, a feature by id, an envelope or a
// shape.
enum {
    ZE_SHAPESOURCE_COLUMN = 0,
    ZE_SHAPESOURCE_ID = 1,
    ZE_SHAPESOURCE_ENVELOPE = 2,
    ZE_SHAPESOURCE_SHAPE = 3,
};

// Kinds of the constraints of a where clause.
enum {
    ZE_CONSTRAINT_ATTRIBUTE = 0,
    ZE_CONSTRAINT_SPATIAL = 1,
    ZE_CONSTRAINT_RASTER = 2,
    ZE_CONSTRAINT_XML = 3,
};

// Units of a locator's name, description, property names and values.
enum {
    ZE_LOCATOR_NAME_UNITS = 32,
    ZE_LOCATOR_DESCRIPTION_UNITS = 64,
    ZE_LOCATOR_PROPERTY_UNITS = 33,
    ZE_LOCATOR_VALUE_UNITS = 256,
};

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zeldataapi_entries.h"

#include "zel_declare_end.h"

#endif
