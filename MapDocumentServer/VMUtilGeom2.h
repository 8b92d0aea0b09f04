#pragma once

// Engine rows, features and geometries as the system's features and
// geometries, for the feature writers: dates, field types, values, point
// collections, geometries and rows with their field aliases and value
// descriptions.

#include <ctime>

#include "velobjects.h"

class COruPt;
class COruVariant;
class IOruFeature;
class IOruFeatureGeometry;
class VMSubfieldsFilter;

// An OLE date (days from 30 December 1899, the fraction the time of day) as
// calendar fields: month 1-12, the full year, day of week 1-7 (1 Sunday),
// day of year from 1; the daylight-saving field is left. False, and `out`
// untouched, outside 1 January 100 .. 31 December 9999.
bool TimeFromDate(double date, tm& out);
// The system's field type code of an engine field type.
int convertFieldType(long type);
// A new value (one reference for the caller) of a VARIANT; null for kinds
// that are not converted (empty, null, currency, objects, 64-bit ...).
COruVariant* convertVariant(const VARIANT& value);
// A new array (freed with delete[]) of the collection's points; null for a
// null or empty collection.
COruPt* convertPoints(IPointCollection* points);
// The system geometry of an engine point, multipoint, polyline or polygon
// (one reference for the caller); null for other kinds.
IOruFeatureGeometry* convertGeometry(IGeometry* geometry);
// A system feature of an engine row (one reference for the caller) with the
// fields the filter asks for, their aliases from the layer's field
// information and their values' descriptions from subtypes and domains;
// null for a null row. `layerFields` and `filter` may be null.
IOruFeature* convertRow(IRow* row, ILayerFields* layerFields, VMSubfieldsFilter* filter);
// The same for an engine feature, its geometry read from its shape.
IOruFeature* convertFeature(IFeature* feature, ILayerFields* layerFields,
                            VMSubfieldsFilter* filter);
