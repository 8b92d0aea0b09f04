#pragma once

// Point lists of the geometry elements: coordinate texts (COORDS) and POINT
// elements in, POINT elements out.

#include <vector>

#include "VxlForward.h"

#include "COruPt.h"
class COruUString;

class CContext;
class CFormatter;

// An owned point array as the geometry constructors take it over (new[];
// COruPt allocation answers null when memory runs out).
struct VxlPoints {
    COruPt* points = nullptr;
    unsigned long count = 0;
    ~VxlPoints() { delete[] points; }
    // Hands the array over; the holder is empty afterwards.
    COruPt* release() {
        COruPt* p = points;
        points = nullptr;
        count = 0;
        return p;
    }
};

// Elements below `root` (not `root` itself) named exactly `name`, in
// document order. The subtrees of elements named `skipName` or `skipName2`
// (any case) are not entered. Walks without recursion.
void vxlDescendants(xercesc::DOMElement* root, const char16_t* name,
                    std::vector<xercesc::DOMElement*>& out, const char16_t* skipName = nullptr,
                    const char16_t* skipName2 = nullptr);
// The direct child elements of `parent` named `name` (any case).
void vxlChildren(xercesc::DOMElement* parent, const char16_t* name,
                 std::vector<xercesc::DOMElement*>& out);

// Reads the text of a COORDS element: pieces split at either separator
// (runs count as one), x and y alternating; an odd last piece is ignored, a
// piece that is not a number reads as 0. False when it gives no point or
// memory runs out.
bool vxlReadCoords(xercesc::DOMElement* coords, UChar cs, UChar ts, CFormatter* formatter,
                   VxlPoints& out);
// Reads POINT elements (x and y required); false when there are none or one
// of them is incomplete.
bool vxlReadPointElements(const std::vector<xercesc::DOMElement*>& points, CFormatter* formatter,
                          VxlPoints& out);

// The points of a MULTIPOINT or PATH: its first COORDS child (any case),
// read with the separators and formatter of `context`, else every POINT
// below it (named exactly so), not entering elements named `skipName` (any
// case). False as the two readers above answer.
bool vxlReadPartPoints(xercesc::DOMElement* element, CContext* context, VxlPoints& out,
                       const char16_t* skipName = nullptr);

// Appends `<POINT x="..." y="..." />\r\n` for each point.
void vxlWritePoints(COruUString& out, const COruPt* points, long count, CFormatter* formatter);
