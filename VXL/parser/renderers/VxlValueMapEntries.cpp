/*
 * Reads, writes and supplies symbols for the entries of value-map renderers. The reader sorts
 * child elements by name into two lists and a single OTHER, all owned by the calling renderer. The
 * writer takes the same three back out, and vxlReadEntrySymbol builds the symbol inside one entry.
 */
#include "VxlValueMapEntries.h"

#include "COruObjectList.h"
#include "CVxlExact.h"
#include "CVxlOther.h"
#include "CVxlRange.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

namespace {

void writeList(COruUString& out, int flag, CFormatter* formatter, COruObjectList* list) {
    if (!list)
        return;
    vxlForEach<IVxlValueMapObject>(
        list, [&](IVxlValueMapObject* o) { o->toString2(out, flag, formatter); });
}

} // namespace

int vxlReadValueMapEntries(xercesc::DOMElement* element, COruUString& prefix, CContext* context,
                           COruObjectList* exacts, COruObjectList* ranges, IVxlOther*& other) {
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        // Starts as success for each child, so an element that matches no branch, or a second
        // OTHER, is passed over without ending the walk.
        int status = VXL_SUCCESS;
        if (vxlIsNamed(child, u"EXACT")) {
            status = vxlCreateAndRead<CVxlExact>(exacts, VxlPlace::APPEND, VxlFailed::DROP, child,
                                                 prefix, context);
        } else if (vxlIsNamed(child, u"RANGE")) {
            status = vxlCreateAndRead<CVxlRange>(ranges, VxlPlace::APPEND, VxlFailed::DROP, child,
                                                 prefix, context);
        } else if (vxlIsNamed(child, u"OTHER") && !other) {
            // Held before it is read: a failing OTHER goes with its renderer.
            status = vxlCreateAndRead<CVxlOther>(other, VxlPlace::FIRST, VxlFailed::KEEP, child,
                                                 prefix, context);
        }
        // Stops at the first failure; entries appended before it stay in the caller's lists.
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

void vxlWriteValueMapEntries(COruUString& out, int flag, CFormatter* formatter,
                             COruObjectList* exacts, COruObjectList* ranges, IVxlOther* other) {
    // Output is grouped by kind, not by document order: RANGE, OTHER, EXACT in the input comes out
    // as EXACT, RANGE, OTHER.
    writeList(out, flag, formatter, exacts);
    writeList(out, flag, formatter, ranges);
    if (other)
        other->toString2(out, flag, formatter);
}

int vxlReadEntrySymbol(xercesc::DOMElement* element, int missing, IVxlSymbol*& symbol,
                       COruUString& prefix, CContext* context) {
    xercesc::DOMElement* child = nullptr;
    if (!element || !getFirstChild(element, &child) || !child)
        return missing;
    // Comes after the child check, so returning `missing` leaves the symbol passed in untouched.
    oruRelease(symbol);
    return createSymbol(child, symbol, prefix, context);
}
