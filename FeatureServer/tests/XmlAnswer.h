#pragma once

// The XML answers of the feature service read back with Xerces (which also
// proves them well-formed): the FEATURE elements of a FEATURES answer in the
// new fields format, the count line, envelopes, and the geometries of
// FEATURES and PROJECT answers.

#include <map>
#include <string>
#include <vector>

namespace xmlanswer {

struct Point {
    double x = 0.0, y = 0.0;
};

struct Geometry {
    std::string kind; // "MULTIPOINT", "POLYLINE", "POLYGON"
    // Points of each PATH, RING or HOLE in document order (a MULTIPOINT is
    // one part); holes are marked.
    std::vector<std::vector<Point>> parts;
    std::vector<bool> hole;
};

struct Envelope {
    bool present = false;
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

struct Feature {
    std::map<std::string, std::string> fields;
    std::vector<std::string> fieldOrder;
    Envelope envelope;
    std::vector<Geometry> geometries;
};

struct Answer {
    bool wellFormed = false;
    std::string error; // parse error, or the text of an ERROR element
    bool isError = false;
    std::vector<Feature> features;
    bool hasCount = false;
    int count = -1;
    bool hasMore = false;
    Envelope globalEnvelope;         // an ENVELOPE directly inside FEATURES
    std::vector<Geometry> projected; // geometries of a PROJECT answer
    std::vector<Envelope> projectedEnvelopes;
};

// Parses `text`; compact coordinates are split by the separators given.
Answer parse(const std::string& text, char coordinateSeparator = ' ', char tupleSeparator = ';');

} // namespace xmlanswer
