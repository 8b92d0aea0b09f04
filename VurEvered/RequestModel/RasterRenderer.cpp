/*
 * Loads the exact, range and "other" entries of a raster renderer element into a shared colour
 * map, and turns that map back into legend symbols or XML. Parsing empties the map first, then
 * adds exacts, then ranges, then the colour for values outside them; the legend and XML methods
 * read the entries back through the map's indexed lookup. The renderer keeps no entries of its
 * own, so whatever else holds the same map sees the result of a parse. Alpha is a byte inside the
 * map and a fraction from 0 to 1 in the elements, and one pair of functions converts between the
 * two.
 */
#include "RasterRenderer.h"

#include <cmath>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "Display.h"
#include "IOruRasterColorMap.h"
#include "IVxlRasterExact.h"
#include "IVxlRasterOther.h"
#include "IVxlRasterRange.h"
#include "IVxlRasterRenderer.h"
#include "RendererLegend.h"
#include "SimplePolygonSymbol.h"
#include "SymbolParser.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

// A colour attribute, black when unset.
void rasterColour(CVxlAttrImpl* attr, unsigned char& r, unsigned char& g, unsigned char& b) {
    r = g = b = 0;
    if (attr && attr->isSet())
        attr->getColor(r, g, b);
}

// An unset attribute gives an opaque entry; the number is read only when the attribute is set.
unsigned char rasterAlpha(CVxlAttrImpl* attr) {
    const bool set = attr && attr->isSet();
    return RasterRenderer::alphaOf(set, set ? attr->getDouble() : 0.0);
}

// Null and unset attributes both become empty text, which the parse methods test to choose a
// default label.
COruUString rasterText(CVxlAttrImpl* attr) {
    return attr && attr->isSet() ? attr->getString() : COruUString();
}

// Without a format the value gets up to 15 significant digits, which fits well within the buffer.
void rasterNumber(icu::NumberFormat* format, double value, COruUString& out) {
    icu::UnicodeString text;
    if (format) {
        format->format(value, text);
    } else {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", value);
        text = icu::UnicodeString(buf);
    }
    out.append(text);
}

void rasterInteger(icu::NumberFormat* format, int32_t value, COruUString& out) {
    icu::UnicodeString text;
    if (format) {
        format->format(value, text);
    } else {
        text = icu::UnicodeString(std::to_string(value).c_str());
    }
    out.append(text);
}

void rasterColourText(icu::NumberFormat* format, unsigned char r, unsigned char g, unsigned char b,
                      COruUString& out) {
    out.append(u" color='");
    rasterInteger(format, r, out);
    out.append(u",");
    rasterInteger(format, g, out);
    out.append(u",");
    rasterInteger(format, b, out);
    out.append(u"'");
}

// transparency="T" label="L". Labels come from requests and from colour-map
// files beside the images: they are escaped, so that no label can end the
// attribute or add elements to the answer.
void rasterTail(icu::NumberFormat* format, unsigned char alpha, const COruUString& label,
                COruUString& out) {
    out.append(u" transparency=\"");
    rasterNumber(format, RasterRenderer::transparencyOf(alpha), out);
    out.append(u"\" label=\"");
    // Escaping changes the string in place, so it works on a copy and the caller's label stays as
    // it was.
    COruUString text(label);
    text.Escape();
    out.append(text);
    out.append(u"\"");
}

} // namespace

RasterRenderer::RasterRenderer(Display& display, IOruRasterColorMap* colorMap)
    : BaseRenderer(display), m_colorMap(oruWithRef(colorMap)) {}

RasterRenderer::~RasterRenderer() {
    oruRelease(m_colorMap);
}

// The copy shares the colour map and adds a reference instead of duplicating the entries. A parse
// through either renderer therefore clears and refills the map of both; clone() behaves the same
// way.
RasterRenderer::RasterRenderer(const RasterRenderer& other)
    : BaseRenderer(other), m_colorMap(oruWithRef(other.m_colorMap)) {}

RasterRenderer& RasterRenderer::operator=(const RasterRenderer& other) {
    if (this != &other) {
        BaseRenderer::operator=(other);
        oruReplace(m_colorMap, other.m_colorMap);
    }
    return *this;
}

IOruObject* RasterRenderer::clone() const {
    return new RasterRenderer(*this);
}

// The caller receives its own reference and has to release it.
IOruRasterColorMap* RasterRenderer::getColorMap() const {
    return oruWithRef(m_colorMap);
}

// Unset or above 1 is opaque. The negated test below also catches NaN, which would otherwise reach
// the cast, so NaN and negative values give 0. The product is truncated: 0.5 gives 127.5 and is
// stored as 127, and within the range only 1.0 itself reaches 255.
unsigned char RasterRenderer::alphaOf(bool isSet, double value) {
    if (!isSet || value > 1.0)
        return 255;
    if (!(value >= 0.0))
        return 0;
    return static_cast<unsigned char>(value * 255.0);
}

// Adding a half aims at the middle of the alpha step, so that rounding to three decimals cannot
// fall into a neighbouring step when alphaOf truncates. For example 127 gives 127.5 / 255 = 0.5,
// which reads back as 127; 0 gives 0.002, which reads back as 0.
double RasterRenderer::transparencyOf(unsigned char alpha) {
    // An opaque entry writes 1 (not 1.002): the text stays within 0 .. 1
    // and reads back as the same alpha.
    const double t = std::floor(((alpha + 0.5) / 255.0) * 1000.0 + 0.5) / 1000.0;
    return t > 1.0 ? 1.0 : t;
}

// Returns 0, with the colour map untouched, when the element is not a raster renderer. A result of
// 1 does not mean that entries were stored: the map may be absent or refuse changes, and bad
// ranges are skipped.
int RasterRenderer::parse(IVxlRenderer* element) {
    TOruRef<IVxlRasterRenderer> raster =
        oruQuery<IVxlRasterRenderer>(element, VXL_IID_RASTERRENDERER);
    if (!raster)
        return 0;
    // Without this a second parse would add its entries to those of the first.
    if (m_colorMap)
        m_colorMap->clear();
    {
        TOruRef<COruObjectList> exacts(raster->getExacts());
        if (exacts)
            parseExact(exacts.get());
    }
    {
        TOruRef<COruObjectList> ranges(raster->getRanges());
        if (ranges)
            parseRange(ranges.get());
    }
    TOruRef<IVxlRasterOther> other(raster->getOther());
    if (other && m_colorMap) {
        unsigned char r, g, b;
        rasterColour(other->getColor(), r, g, b);
        const unsigned char a = rasterAlpha(other->getTransparency());
        COruUString label = rasterText(other->getLabel());
        if (label.isEmpty())
            label = COruUString(u"Out of range");
        m_colorMap->setOther(r, g, b, a, label);
    }
    return 1;
}

int RasterRenderer::parseExact(COruObjectList* list) {
    if (!m_colorMap || !m_colorMap->canChange())
        return 0;
    for (COruPosition* pos = list ? list->getHeadPosition() : nullptr; pos;) {
        // getNext also advances the position, so the continue below moves on to the next object
        // instead of looping on this one.
        TOruRef<IOruObject> object(list->getNext(pos));
        TOruRef<IVxlRasterExact> exact =
            oruQuery<IVxlRasterExact>(object.get(), VXL_IID_RASTEREXACT);
        if (!exact)
            continue;
        const COruUString value = rasterText(exact->getValue());
        unsigned char r, g, b;
        rasterColour(exact->getColor(), r, g, b);
        const unsigned char a = rasterAlpha(exact->getTransparency());
        COruUString label = rasterText(exact->getLabel());
        // The default label is the value as written in the element, not the parsed number
        // reformatted.
        if (label.isEmpty())
            label = value;
        m_colorMap->addExact(value.toDouble(), r, g, b, a, label);
    }
    return 1;
}

int RasterRenderer::parseRange(COruObjectList* list) {
    if (!m_colorMap || !m_colorMap->canChange())
        return 0;
    // The index of the word is passed to the map as the equality kind, so the order must match the
    // ORU_CMAP constants and the table in getRendererXML.
    static const char16_t* const kEquality[] = {u"all", u"upper", u"lower", u"none"};
    for (COruPosition* pos = list ? list->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(list->getNext(pos));
        TOruRef<IVxlRasterRange> range =
            oruQuery<IVxlRasterRange>(object.get(), VXL_IID_RASTERRANGE);
        if (!range)
            continue;
        const COruUString lowerText = rasterText(range->getLower());
        const COruUString upperText = rasterText(range->getUpper());
        // Stays in force when the word is missing or is none of the four.
        int equality = ORU_CMAP_LOWER;
        const COruUString word = rasterText(range->getEquality());
        for (int i = 0; i < 4; ++i)
            if (!word.isEmpty() && word.isEqualTo(COruUString(kEquality[i])))
                equality = i;
        unsigned char r, g, b;
        rasterColour(range->getColor(), r, g, b);
        const unsigned char a = rasterAlpha(range->getTransparency());
        COruUString label = rasterText(range->getLabel());
        // Bounds of 0 and 10 give the label "0 - 10", using their original text.
        if (label.isEmpty()) {
            label = lowerText;
            label.append(u" - ");
            label.append(upperText);
        }
        const double lower = lowerText.toDouble(), upper = upperText.toDouble();
        // Rejects reversed and equal bounds, and NaN through the negation. A range of 10 to 10 is
        // dropped with a warning and the remaining ranges are still read; equal bounds would
        // otherwise be taken for an exact entry by getRendererXML.
        if (!(lower < upper)) {
            printMsg(2, "kellms", "msgMS_W_INVALIDRASTERRANGE");
            continue;
        }
        m_colorMap->addRange(lower, upper, r, g, b, a, equality, label);
    }
    return 1;
}

void RasterRenderer::getSymbolCollection(IProperties*,
                                         ILabeledSymbolCollectionCollection* out) const {
    if (!m_colorMap || !m_display || !out)
        return;
    std::vector<RendererLegendEntry> entries;
    // The entries carry plain pointers, so these references keep the symbols alive until
    // rendererAddLegend has returned.
    std::vector<TOruRef<SimplePolygonSymbol>> held;
    auto add = [&](unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                   const COruUString& label) {
        TOruRef<SimplePolygonSymbol> symbol(new SimplePolygonSymbol());
        if (!symbol)
            return;
        symbolInit(*m_display, symbol.get());
        symbol->setFillColor(GColor(r, g, b));
        symbol->setTransparency(a / 255.0, 1);
        // Must come before the move below, which empties the reference the pointer is taken from.
        entries.push_back({symbol.get(), label, label});
        held.push_back(std::move(symbol));
    };
    const long count = m_colorMap->getLookupCount();
    bool any = false;
    for (long i = 0; i < count; ++i) {
        double low, high;
        unsigned char r, g, b, a;
        int kind;
        COruUString label;
        if (!m_colorMap->getLookup(i, low, high, r, g, b, a, kind, label))
            continue;
        add(r, g, b, a, label);
        any = true;
    }
    // With no readable entry no legend is added at all, not even one holding just the "other"
    // colour.
    if (!any)
        return;
    unsigned char r, g, b, a;
    COruUString label;
    // The colour for unmatched values always closes the legend.
    m_colorMap->getOther(r, g, b, a, label);
    add(r, g, b, a, label);
    rendererAddLegend(out, 1, entries);
}

COruUString RasterRenderer::getRendererXML(icu::NumberFormat* format) const {
    COruUString out;
    // An empty map gives an empty string, not an empty element.
    if (!m_colorMap || m_colorMap->getLookupCount() <= 0)
        return out;
    static const char16_t* const kEquality[] = {u"all", u"upper", u"lower", u"none"};
    out.append(u"<RASTER_RENDERER>\r\n");
    const long count = m_colorMap->getLookupCount();
    for (long i = 0; i < count; ++i) {
        double low, high;
        unsigned char r, g, b, a;
        int kind = ORU_CMAP_LOWER;
        COruUString label;
        if (!m_colorMap->getLookup(i, low, high, r, g, b, a, kind, label))
            continue;
        // Equal bounds mark an exact entry: 5 and 5 write one value attribute, while 5 and 8 write
        // lower and upper.
        if (low == high) {
            out.append(u"<RASTER_EXACT value=\"");
            rasterNumber(format, low, out);
            out.append(u"\"");
            rasterColourText(format, r, g, b, out);
            rasterTail(format, a, label, out);
            out.append(u" />\r\n");
        } else {
            out.append(u"<RASTER_RANGE lower=\"");
            rasterNumber(format, low, out);
            out.append(u"\" upper=\"");
            rasterNumber(format, high, out);
            out.append(u"\"");
            rasterColourText(format, r, g, b, out);
            rasterTail(format, a, label, out);
            out.append(u" equality=\"");
            // A kind outside the table is written as the default word, which also keeps the index
            // within the array.
            out.append(kEquality[kind >= 0 && kind <= 3 ? kind : ORU_CMAP_LOWER]);
            out.append(u"\" />\r\n");
        }
    }
    unsigned char r, g, b, a;
    COruUString label;
    m_colorMap->getOther(r, g, b, a, label);
    out.append(u"<RASTER_OTHER");
    rasterColourText(format, r, g, b, out);
    rasterTail(format, a, label, out);
    out.append(u" />\r\n");
    out.append(u"</RASTER_RENDERER>\r\n");
    return out;
}
