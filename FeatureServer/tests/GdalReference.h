#pragma once

// GDAL/OGR as the outside reader of the shapefiles the feature service
// answers from: every feature's attributes (as text, and numbers as
// numbers) and geometry parts, in record order.

#include <map>
#include <string>
#include <vector>

namespace gdalref {

struct Point {
    double x = 0.0, y = 0.0;
};

struct Feature {
    long fid = -1;
    // Field names in upper case. Unset fields are absent.
    std::map<std::string, std::string> text;
    std::map<std::string, double> number;  // numeric fields that are set
    int geometryType = 0;                  // 1 points, 2 lines, 3 polygons, 0 none
    std::vector<std::vector<Point>> parts; // rings in order, outer ones first
};

struct Table {
    std::vector<std::string> fieldNames;
    std::vector<Feature> features;
};

// Reads the one layer of a shapefile; false when GDAL cannot.
bool read(const std::string& shapefile, Table& out);

} // namespace gdalref
