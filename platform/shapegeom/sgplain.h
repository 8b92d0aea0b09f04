// Shapes in plane coordinates, for the operations that take a shape apart
// and build it again (conversions, editing, text and binary forms): every
// subpart as a list of vertices with z and measure, and the part it belongs
// to. Built back through the library's own builders, so every result is
// checked as a new shape would be.
#pragma once

#include "sgrecord.h"
#include "sgshapeops.h"

#include <vector>

namespace sg {

struct PlainShape {
    int kind = SG_SHAPE_NIL; // SG_SHAPE_POINT, LINE, SIMPLE_LINE, AREA or NIL
    bool hasZ = false;
    bool hasM = false;
    std::vector<std::vector<SG_ZPOINT>> subs; // rings, paths or single points
    std::vector<int32_t> partOf;              // the part (0-based) of each subpart
    int32_t numParts() const { return partOf.empty() ? 0 : partOf.back() + 1; }
};

// The shape's geometry in plane coordinates.
void plainFromShape(const SgShapeRec& s, PlainShape& out);
// Builds kind from the plain form onto the grid of `like` into `target`
// (keeping target's read-only mark). Areas: every subpart is a ring and the
// builder nests them. SG_ code.
int plainToShape(const PlainShape& p, const SgCoordRefRec& like, SgShapeRec& target);

// A fresh record on a grid.
SgShapeRec freshOn(const SgCoordRefRec& cref);
// Moves a result into the caller's shape, keeping its read-only mark.
void storeInto(SgShapeRec& built, SgShapeRec& target);

// The shapes of made that are not nil, moved in order into a new shape array
// for the caller (*count and *shapes left as they are when there are none).
// Throws on lack of memory, with nothing handed out.
int handOutShapes(std::vector<SgShapeRec>& made, int32_t* count, SG_SHAPE** shapes);

// Converts a stored vertex to plane coordinates.
SG_ZPOINT plainPoint(const SgShapeRec& s, int32_t i);
// Whether two plane points fall on the same grid cell of s.
bool sameVertex(const SgShapeRec& s, const SG_ZPOINT& a, const SG_ZPOINT& b);

// The shape record (the engine's shape buffer, of which the shapefile
// format's record content is a part) in either byte order. Parsing checks
// every count against the size bytes; standardOnly refuses the kinds the
// shapefile format lacks (z without measures, the general kinds). used:
// the bytes read. Writing with zCarriesMeasures gives the shapefile form (a
// shape with z values carries measures too, 0 where it has none).
struct FmWriter;
int shapeRecordParse(const unsigned char* bytes, size_t size, bool big, bool standardOnly,
                     PlainShape& out, uint32_t& typeWord, size_t& used);
void shapeRecordWrite(const SgShapeRec& s, FmWriter& w, bool zCarriesMeasures);

// The plain form stored without nesting or checks (a trusted source):
// points snapped onto out's grid, consecutive repeats dropped; area rings
// closed, clockwise rings starting parts and counter-clockwise ones holes of
// the part before; subparts too short for their kind and rings without area
// dropped. SG_ code (out left as it was on failure).
int trustedToShape(const PlainShape& p, SgShapeRec& out);

// The plain form of s with every area ring that passes through a vertex
// twice cut into the rings it is made of; changed tells whether one was.
int inclusionsAsRings(const SgShapeRec& s, PlainShape& out, bool& changed);
// Whether SgShapeSetInclusionsAreRings marked s.
bool inclusionsAreRings(const SgShapeRec& s);

} // namespace sg
