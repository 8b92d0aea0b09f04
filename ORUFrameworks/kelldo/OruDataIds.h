#pragma once

// Interface ids answered by the data-object library's classes and by the
// data sources built on its interfaces (besides the utility library's
// ORU_IID_OBJECT, 24).
enum {
    ORU_IID_CURSOR = 0,
    ORU_IID_DATA = 2,
    ORU_IID_DATASET = 4,
    ORU_IID_DATASETCOLLECTION = 5,
    ORU_IID_FEATURE = 8,
    ORU_IID_FEATURECLASS = 9,
    ORU_IID_FEATURECLASSCOLLECTION = 10,
    ORU_IID_FEATUREDATASET = 11,
    ORU_IID_FIELD = 13,
    ORU_IID_FIELDCOLLECTION = 14,
    ORU_IID_QUERY = 32,
    ORU_IID_ROW = 35,
    ORU_IID_SPATIALFILTER = 38,
    ORU_IID_SPATIALFILTERENUM = 39,
    ORU_IID_SPATIALQUERY = 40,
    ORU_IID_TABLE = 42,
    ORU_IID_WORKSPACE = 43,
    ORU_IID_ZELWORKSPACE = 45,
    ORU_IID_ZELCOVERAGEWORKSPACE = 46,
    ORU_IID_RASTERWORKSPACE = 47,
    ORU_IID_GCQUERY = 60,
    ORU_IID_GCINDEXSERVICE = 61,
};

// Feature type of a feature class.
enum OruFeatureType {
    ORU_FEATURE_UNKNOWN = 0,
    ORU_FEATURE_POINT = 1,
    ORU_FEATURE_LINE = 2,
    ORU_FEATURE_AREA = 3,
};

// Spatial relations of a spatial filter.
enum {
    // The feature's envelope intersects the filter geometry's envelope
    // ("envelope_intersection").
    ORU_SPATIALREL_ENVELOPE_INTERSECTION = 0,
    // The feature's geometry intersects the filter geometry's area
    // ("area_intersection").
    ORU_SPATIALREL_AREA_INTERSECTION = 1,
};

// Search orders of a query (request words "optimize", "spatialfirst",
// "attributefirst").
enum {
    ORU_SEARCH_NOT_SET = 0,
    ORU_SEARCH_OPTIMIZE = 1,
    ORU_SEARCH_SPATIAL_FIRST = 2,
    ORU_SEARCH_ATTRIBUTE_FIRST = 3,
};
