#pragma once

// Reading and writing the classification entries (EXACT, RANGE, OTHER) that
// the value-map renderer and the value-map label renderer hold.

#include "VxlForward.h"

class CContext;
class CFormatter;
class COruObjectList;
class COruUString;
class IVxlOther;
class IVxlSymbol;

// Walks the child elements of `element` in document order: EXACT and RANGE
// (names compared ignoring case) are appended to their lists once read, the
// first OTHER is held in `other`, everything else is ignored. 1, or the code
// of the first entry that fails to read (that entry is released, except a
// failing OTHER, which stays held for its owner to release).
int vxlReadValueMapEntries(xercesc::DOMElement* element, COruUString& prefix, CContext* context,
                           COruObjectList* exacts, COruObjectList* ranges, IVxlOther*& other);

// Every EXACT, then every RANGE, then the OTHER, each with toString2(flag).
void vxlWriteValueMapEntries(COruUString& out, int flag, CFormatter* formatter,
                             COruObjectList* exacts, COruObjectList* ranges, IVxlOther* other);

// The symbol of an entry from its first child element (later ones are
// ignored); `missing` when there is no child element.
int vxlReadEntrySymbol(xercesc::DOMElement* element, int missing, IVxlSymbol*& symbol,
                       COruUString& prefix, CContext* context);
