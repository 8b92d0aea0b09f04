#pragma once

// Coordinate attributes of the acetate elements: reading a point or a list
// of x/y pairs from a coords text, and writing them back.

#include "VxlForward.h"

#include "COruUString.h"
#include "VxlPointList.h"

class CContext;
class COruMultiPointImpl;

// Outcome of reading a list of x/y pairs.
enum VxlAcetateCoords {
    VXL_ACOORDS_OK = 0,
    VXL_ACOORDS_MISSING,      // no coords attribute, or an empty one
    VXL_ACOORDS_NO_SEPARATOR, // the coordinate separator does not occur
    VXL_ACOORDS_NO_NUMBER,    // no piece after splitting
    VXL_ACOORDS_ODD,          // an odd number of pieces
    VXL_ACOORDS_NO_MEMORY,
};

// The one point of `coords` (else `coord` when that is absent or empty),
// split at the context's coordinate separator, empty pieces dropped; a piece
// that is not a number gives 0. Null when neither attribute holds two
// pieces (or memory runs out); else a new multipoint, the caller's.
COruMultiPointImpl* vxlReadAcetatePoint(xercesc::DOMElement* element, CContext* context);

// The pairs of the `coords` attribute, split at either separator of the
// context, empty pieces dropped. The array is sized from the pieces counted.
VxlAcetateCoords vxlReadAcetateCoords(xercesc::DOMElement* element, CContext* context,
                                      VxlPoints& out);

// Appends ` coords="x<cs>y<ts>x<cs>y..."`, numbers printed by the context's
// formatter. The value is escaped, so that no separator can turn into markup.
// The status codes of one element kind for the outcomes of a coordinate read.
struct VxlAcetateCoordCodes {
    int missing, noSeparator, odd, noNumber;
};
// VXL_SUCCESS for a read that gave points, else the element's code for it.
int vxlAcetateCoordsStatus(VxlAcetateCoords result, const VxlAcetateCoordCodes& codes);

void vxlAppendAcetateCoords(COruUString& out, CContext* context, const COruPt* points, long count);
// The same for the first point of a multipoint; "error" for x and y when it
// has none.
void vxlAppendAcetatePoint(COruUString& out, CContext* context, COruMultiPointImpl* multipoint);

class IOruObject;
class IVxlGeometry;
class IVxlSymbol;

// Makes the geometry element object for `element` when its tag is one that
// the caller's kind accepts; null otherwise.
typedef IVxlGeometry* (*VxlAcetateGeometryMaker)(xercesc::DOMElement* element, CContext* context);

// Reads the form of an acetate point, line or polygon that stands in an
// OBJECT as a geometry element and a symbol element side by side: the first
// geometry element that `make` accepts and the first child named in
// `symbolTags` (null-terminated, any case), in any order. A failing read of
// either returns its status at once; without a symbol, `noSymbol`.
int vxlReadAcetateGeometryForm(xercesc::DOMElement* object, CContext* context,
                               VxlAcetateGeometryMaker make, const char16_t* const* symbolTags,
                               int noSymbol, IVxlGeometry*& geometry, IVxlSymbol*& symbol);

// The geometry of a geometry element as interface `id` of the geometry
// library, with a reference for the caller; null when there is none or it is
// of another kind.
IOruObject* vxlAcetateGeometryAs(IVxlGeometry* element, long id);
