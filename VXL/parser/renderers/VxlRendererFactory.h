#pragma once

// Creating the renderer object that a renderer element names.

#include "VxlForward.h"

class CContext;
class COruUString;
class IVxlRenderer;

extern "C" {

// Creates the renderer for `element` (its name compared ignoring case) with
// the caller's context and lets it read itself. 1 with the new object in
// `out` (one reference, the caller's); the renderer's own status with `out`
// null when its read fails; 83 (unknown name, a warning is logged) with `out`
// left as it was. `prefix` qualifies the field names the renderer reads
// (empty: none). A renderer nested deeper than any real request is refused
// with 0 before anything is created, so that nesting cannot exhaust the stack.
int createRenderer(xercesc::DOMElement* element, IVxlRenderer*& out, COruUString& prefix,
                   CContext* context);

} // extern "C"

// True when `element` is named (any case) as one of the feature renderers:
// every renderer createRenderer makes except RASTER_RENDERER.
bool vxlIsFeatureRenderer(xercesc::DOMElement* element);
