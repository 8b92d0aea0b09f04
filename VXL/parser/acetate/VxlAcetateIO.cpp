/*
 * Turns coordinate text into points and back for the acetate elements, and reads the form in which
 * geometry and symbol are sibling elements. The separators and the number formatter come from the
 * context, so reading and writing agree as long as it is the same context. Both coordinate readers
 * split text with forEachPiece and convert with toNumber. Their failures come back as null or as a
 * VxlAcetateCoords value, which vxlAcetateCoordsStatus maps to the calling element's own status.
 */
#include "VxlAcetateIO.h"

#include "CContext.h"
#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "COruPointCollectionImpl.h"
#include "IOruGeometry.h"
#include "IVxlGeometry.h"
#include "IVxlSymbol.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

using xercesc::DOMElement;

namespace {

bool isEmpty(const UChar* text) {
    return !text || !*text;
}

// Walks the pieces of `text` between separators (a run of separators counts
// as one; empty pieces are dropped).
template <class IsSep, class Visit> void forEachPiece(const UChar* text, IsSep isSep, Visit visit) {
    const UChar* p = text;
    while (*p) {
        while (*p && isSep(*p))
            ++p;
        const UChar* start = p;
        while (*p && !isSep(*p))
            ++p;
        // The piece is empty only when separators ran up to the end of the text, so a trailing
        // separator adds nothing.
        if (p != start && !visit(start, static_cast<int32_t>(p - start)))
            return;
    }
}

// Text the formatter does not accept gives 0.0, as does a missing formatter. The readers' failures
// therefore speak of the number of pieces, not of their spelling.
double toNumber(CFormatter* formatter, const UChar* start, int32_t length) {
    if (!formatter)
        return 0.0;
    COruUString piece(start, length);
    double v = 0.0;
    if (formatter->str2double(piece, v) != 1)
        v = 0.0;
    return v;
}

void appendNumber(COruUString& text, CFormatter* formatter, double v) {
    COruUString number;
    if (formatter)
        formatter->double2str(v, number);
    text.append(number);
}

} // namespace

// Gives a multipoint of one point, or null when the text is absent or has fewer than two pieces.
// With a space as separator, "3 4 5" gives x 3 and y 4, and "3" gives null.
COruMultiPointImpl* vxlReadAcetatePoint(DOMElement* element, CContext* context) {
    if (!element || !context)
        return nullptr;
    // The coordinate readers parse the text themselves: no attribute value.
    const UChar* text = vxlAttribute(element, u"coords");
    // An empty coords counts as absent, so coord still gets its chance.
    if (isEmpty(text))
        text = vxlAttribute(element, u"coord");
    if (isEmpty(text))
        return nullptr;
    const UChar cs = context->getCSeparator();
    const UChar* pieces[2] = {nullptr, nullptr};
    int32_t lengths[2] = {0, 0};
    int found = 0;
    forEachPiece(
        text, [cs](UChar c) { return c == cs; },
        [&](const UChar* start, int32_t length) {
            pieces[found] = start;
            lengths[found] = length;
            return ++found < 2; // further pieces are not looked at
        });
    if (found < 2)
        return nullptr;
    CFormatter* formatter = context->borrowFormatter();
    COruPt* point = new COruPt[1];
    if (point) {
        point[0].x = toNumber(formatter, pieces[0], lengths[0]);
        point[0].y = toNumber(formatter, pieces[1], lengths[1]);
    }
    if (!point)
        return nullptr;
    // The array goes to the multipoint; it is deleted here only when there is no multipoint to
    // take it.
    COruMultiPointImpl* multipoint = new COruMultiPointImpl(point, 1, 1);
    if (!multipoint)
        delete[] point;
    return multipoint;
}

// Fills out only on success; each failure leaves it untouched. With a space and a semicolon as
// separators, "1 2;3 4" has four pieces and gives (1,2) and (3,4), while "1 2;3" has three and
// gives VXL_ACOORDS_ODD.
VxlAcetateCoords vxlReadAcetateCoords(DOMElement* element, CContext* context, VxlPoints& out) {
    const UChar* text = element ? vxlAttribute(element, u"coords") : nullptr;
    if (isEmpty(text) || !context)
        return VXL_ACOORDS_MISSING;
    const UChar cs = context->getCSeparator();
    const UChar ts = context->getTSeparator();
    bool hasSeparator = false;
    for (const UChar* p = text; *p && !hasSeparator; ++p)
        hasSeparator = *p == cs;
    // Looks for the coordinate separator alone: text with only tuple separators ends here, before
    // the pieces are counted.
    if (!hasSeparator)
        return VXL_ACOORDS_NO_SEPARATOR;
    // Both separators split alike, so x and y are told apart by position only: even pieces are x,
    // odd ones y.
    auto isSep = [cs, ts](UChar c) { return c == cs || c == ts; };
    // Count first, so that the array has exactly the room the text needs.
    unsigned long pieces = 0;
    forEachPiece(text, isSep, [&](const UChar*, int32_t) {
        ++pieces;
        return true;
    });
    if (pieces == 0)
        return VXL_ACOORDS_NO_NUMBER;
    if (pieces % 2 != 0)
        return VXL_ACOORDS_ODD;
    const unsigned long n = pieces / 2;
    COruPt* points = new COruPt[n];
    if (!points)
        return VXL_ACOORDS_NO_MEMORY;
    CFormatter* formatter = context->borrowFormatter();
    unsigned long i = 0;
    forEachPiece(text, isSep, [&](const UChar* start, int32_t length) {
        if (i >= pieces)
            return false;
        double v = toNumber(formatter, start, length);
        if (i % 2 == 0)
            points[i / 2].x = v;
        else
            points[i / 2].y = v;
        ++i;
        return true;
    });
    // The former array is freed only now that its replacement is complete. It must be null or come
    // from new[].
    delete[] out.points;
    out.points = points;
    out.count = n;
    return VXL_ACOORDS_OK;
}

// The reverse of vxlReadAcetateCoords: the tuple separator goes before each point but the first,
// so none trails. Null points or a count of 0 leave the text empty.
void vxlAppendAcetateCoords(COruUString& out, CContext* context, const COruPt* points, long count) {
    CFormatter* formatter = context->borrowFormatter();
    const UChar cs = context->getCSeparator();
    const UChar ts = context->getTSeparator();
    COruUString text;
    for (long i = 0; points && i < count; ++i) {
        if (i > 0)
            text.append(ts);
        appendNumber(text, formatter, points[i].x);
        text.append(cs);
        appendNumber(text, formatter, points[i].y);
    }
    vxlAppendAttr(out, u"coords", text, true);
}

// Writes the first point only. Without one, the word error stands in for both numbers, so the
// attribute still has its usual two-part shape.
void vxlAppendAcetatePoint(COruUString& out, CContext* context, COruMultiPointImpl* multipoint) {
    COruPointCollectionImpl* pc = multipoint ? multipoint->getPointCollection() : nullptr;
    if (pc && pc->count() > 0) {
        vxlAppendAcetateCoords(out, context, pc->getPointArray(), 1);
        return;
    }
    COruUString text(u"error");
    text.append(context->getCSeparator()).append(u"error");
    vxlAppendAttr(out, u"coords", text, true);
}

// Fills geometry and symbol from the children in one pass, in whichever order they stand. A
// reference that is already set on entry is kept and its kind of child is passed over.
int vxlReadAcetateGeometryForm(DOMElement* object, CContext* context, VxlAcetateGeometryMaker make,
                               const char16_t* const* symbolTags, int noSymbol,
                               IVxlGeometry*& geometry, IVxlSymbol*& symbol) {
    for (DOMElement* child = vxlFirstElement(object); child; child = vxlNextElement(child)) {
        if (!geometry) {
            IVxlGeometry* made = make(child, context);
            if (made) {
                // Stored before it is read, so the caller owns it and releases it even when the
                // read fails.
                geometry = made;
                int status = geometry->read(child);
                if (status != VXL_SUCCESS)
                    return status;
                // A child taken as geometry is not tried as a symbol as well.
                continue;
            }
        }
        if (symbol)
            continue;
        for (const char16_t* const* tag = symbolTags; *tag; ++tag) {
            if (!vxlIsNamed(child, *tag))
                continue;
            int status = createSymbol(child, symbol, context);
            if (status != VXL_SUCCESS)
                return status;
            break;
        }
    }
    // Only the symbol is required: without a geometry element the result is still success and
    // geometry stays null.
    return symbol ? VXL_SUCCESS : noSymbol;
}

// Null when there is no element, no geometry or no such interface. The TOruRef keeps the geometry
// alive during the query and drops that reference on return.
IOruObject* vxlAcetateGeometryAs(IVxlGeometry* element, long id) {
    TOruRef<IOruGeometry> geometry(element ? element->getGeometry() : nullptr);
    return geometry ? geometry->queryInterface(id) : nullptr;
}

int vxlAcetateCoordsStatus(VxlAcetateCoords result, const VxlAcetateCoordCodes& codes) {
    switch (result) {
    case VXL_ACOORDS_OK:
        return VXL_SUCCESS;
    case VXL_ACOORDS_MISSING:
        return codes.missing;
    case VXL_ACOORDS_NO_SEPARATOR:
        return codes.noSeparator;
    case VXL_ACOORDS_ODD:
        return codes.odd;
    case VXL_ACOORDS_NO_NUMBER:
    // Also catches VXL_ACOORDS_NO_MEMORY, which has no code of its own and is reported as
    // noNumber.
    default:
        return codes.noNumber;
    }
}
