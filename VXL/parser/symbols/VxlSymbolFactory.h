#pragma once

// Creating the symbol object that a symbol element names.

#include "VxlForward.h"

class CContext;
class COruUString;
class IVxlSymbol;

// Creates the symbol for `element` (its name compared ignoring case) with the
// caller's context and lets it read itself. 1 with the new object in `out`
// (one reference, the caller's); the symbol's own status with `out` null when
// its read fails; 76 (unknown name) with `out` left as it was. `prefix` goes
// to the symbols that qualify field names (TrueType marker, chart).
int createSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, COruUString& prefix,
                 CContext* context);
// The same with an empty prefix.
int createSymbol(xercesc::DOMElement* element, IVxlSymbol*& out, CContext* context);
