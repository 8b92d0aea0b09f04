#pragma once

// The geometry elements read by name: POLYGON, POLYLINE, MULTIPOINT and
// ENVELOPE, wherever a parent takes any one of them.

#include "VxlForward.h"

#include "VxlObjectListIO.h"

class CContext;
class IVxlGeometry;

// When `element` is a POLYGON, POLYLINE, MULTIPOINT or ENVELOPE: creates
// the matching element object with `context` and reads it into `slot` or
// `list` as vxlCreateAndRead does, stores the read's status in `status` and
// answers true. Any other element: false, nothing made.
bool vxlCreateAndReadGeometry(IVxlGeometry*& slot, VxlPlace place, VxlFailed failed,
                              xercesc::DOMElement* element, CContext* context, int& status);
bool vxlCreateAndReadGeometry(COruObjectList* list, VxlPlace place, VxlFailed failed,
                              xercesc::DOMElement* element, CContext* context, int& status);
