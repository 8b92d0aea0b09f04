/*
 * Turns geometry objects into VelXML text and writes their coordinates as decimal numbers. The
 * multipoint, polyline and polygon writers put out their own tags and hand each point collection
 * to writePoints, which sends the coordinates through XmlNumberText::append. That class decides
 * once, in its constructor, whether the number format may be replaced by the fast shortest-digits
 * conversion, and falls back to ICU or the C library number by number. The overloads for
 * COruString build the text in a std::string first and append it at the end.
 */
#include "xml_geom.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>

#include "CFormatter.h"
#include "COruPointCollectionImpl.h"
#include "COruString.h"
#include "IOruGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRing.h"
#include "IOruRingCollection.h"
#include "OruGeometryIds.h"

// ---- XmlNumberText -----------------------------------------------------------

namespace {

// Compares the whole symbol, not its first character: ICU symbols can be longer than one
// character, as in locales that put a direction mark before the minus sign.
bool xmlSymbolIs(const icu::DecimalFormatSymbols& symbols,
                 icu::DecimalFormatSymbols::ENumberFormatSymbol which, const char16_t* text) {
    return symbols.getConstSymbol(which) == icu::UnicodeString(text);
}

// Two characters for each number from 00 to 99, so the pair for n starts at index 2n: 45 stands at
// 90 and 91.
const char kXmlDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of v at the end of the buffer ending at `end`; the
// first digit's place.
char* xmlDigitsBackward(uint64_t v, char* end) {
    // Two digits per division, written from the right: 12345 leaves "45", then "23", and the
    // remaining 1 is written below as a single digit.
    while (v >= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--end = kXmlDigitPairs[pair + 1];
        *--end = kXmlDigitPairs[pair];
    }
    // Only a remainder of two digits may use the pair table; a remainder below 10 would get a
    // leading zero from it. v = 0 ends here too and gives "0".
    if (v >= 10) {
        const unsigned pair = static_cast<unsigned>(v) * 2;
        *--end = kXmlDigitPairs[pair + 1];
        *--end = kXmlDigitPairs[pair];
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

// Shortest round-trip decimal text of a finite |value| < 1e15 in fixed
// notation, byte for byte what std::to_chars(..., chars_format::fixed)
// writes: the shortest digits that read back as the value (the closest of
// them to it), from fmt's Dragonbox, laid out without an exponent. The
// number of fraction digits it has, or -1 when the buffer (at least 64
// bytes) cannot hold it.
int xmlPlainDecimal(double value, char* buffer, std::size_t size, std::size_t& length) {
    char* p = buffer;
    // signbit also catches negative zero, which a test for value < 0 would miss; -0.0 is written
    // as "-0".
    if (std::signbit(value))
        *p++ = '-';
    // Zero has no shortest significand and must not reach the Dragonbox conversion, which expects
    // a finite non-zero number.
    if (value == 0.0) {
        *p++ = '0';
        length = static_cast<std::size_t>(p - buffer);
        return 0;
    }
    const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(value));
    // A uint64_t has at most 20 decimal digits, so 24 characters are enough for any significand.
    char digits[24];
    char* const digitsEnd = digits + sizeof digits;
    const char* first = xmlDigitsBackward(decimal.significand, digitsEnd);
    const int count = static_cast<int>(digitsEnd - first);
    const int exponent = decimal.exponent;
    // The value is significand * 10^exponent, so a negative exponent is directly the number of
    // digits after the point.
    const int fraction = exponent < 0 ? -exponent : 0;
    // The text's exact length: the conversion fails where to_chars would.
    const std::size_t need = static_cast<std::size_t>(p - buffer) +
                             static_cast<std::size_t>(exponent >= 0      ? count + exponent
                                                      : count > fraction ? count + 1
                                                                         : 2 + fraction);
    // Tested before anything more is written, so the copies below need no bounds checks. A value
    // such as 1e-300 needs "0." and 300 fraction digits, 302 characters, and is refused for a
    // 64-byte buffer.
    if (need > size)
        return -1;
    // A whole number: the digits followed by exponent zeros, so significand 12 with exponent 2
    // gives "1200".
    if (exponent >= 0) {
        std::memcpy(p, first, static_cast<std::size_t>(count));
        p += count;
        std::memset(p, '0', static_cast<std::size_t>(exponent));
        p += exponent;
    } else if (count > fraction) {
        // The point falls inside the digits: 125 with exponent -1 has count 3 and fraction 1, so
        // two digits go before the point and the text is "12.5".
        const int whole = count - fraction;
        std::memcpy(p, first, static_cast<std::size_t>(whole));
        p += whole;
        *p++ = '.';
        std::memcpy(p, first + whole, static_cast<std::size_t>(fraction));
        p += fraction;
    } else {
        *p++ = '0';
        *p++ = '.';
        // All digits lie after the point, with zeros filling the gap: 125 with exponent -5 has
        // count 3 and fraction 5, so two zeros are inserted and the text is "0.00125".
        std::memset(p, '0', static_cast<std::size_t>(fraction - count));
        p += fraction - count;
        std::memcpy(p, first, static_cast<std::size_t>(count));
        p += count;
    }
    length = static_cast<std::size_t>(p - buffer);
    return fraction;
}

} // namespace

// Reads the format's settings once; a later change to the format does not update m_plain or
// m_maxFraction. The pointer is kept without taking ownership, so the format must outlive this
// object. Every early return below except the one for a null format leaves m_plain false, which
// sends all numbers through ICU.
XmlNumberText::XmlNumberText(const icu::NumberFormat* format) : m_format(format) {
    if (!format) {
        m_plain = true;
        m_maxFraction = 25;
        return;
    }
    const auto* decimal = dynamic_cast<const icu::DecimalFormat*>(format);
    if (!decimal)
        return;
    const icu::DecimalFormatSymbols* symbols = decimal->getDecimalFormatSymbols();
    if (!symbols)
        return;
    using S = icu::DecimalFormatSymbols;
    // Each digit is checked by itself, because a locale may use other numerals than ASCII ones and
    // the fast path writes only '0' to '9'.
    static const S::ENumberFormatSymbol kDigits[] = {
        S::kZeroDigitSymbol,  S::kOneDigitSymbol,  S::kTwoDigitSymbol, S::kThreeDigitSymbol,
        S::kFourDigitSymbol,  S::kFiveDigitSymbol, S::kSixDigitSymbol, S::kSevenDigitSymbol,
        S::kEightDigitSymbol, S::kNineDigitSymbol};
    static const char16_t* const kDigitText[] = {u"0", u"1", u"2", u"3", u"4",
                                                 u"5", u"6", u"7", u"8", u"9"};
    for (int i = 0; i < 10; ++i)
        if (!xmlSymbolIs(*symbols, kDigits[i], kDigitText[i]))
            return;
    if (!xmlSymbolIs(*symbols, S::kDecimalSeparatorSymbol, u".") ||
        !xmlSymbolIs(*symbols, S::kMinusSignSymbol, u"-"))
        return;
    icu::UnicodeString text;
    // Each of these settings would make ICU write something other than the bare shortest digits,
    // for instance "1,234", "1.50" or "007". The limit of 15 integer digits matches append(),
    // which uses the fast path only below 1e15, where a number has at most 15 digits before the
    // point.
    if (decimal->isGroupingUsed() || decimal->getMinimumFractionDigits() != 0 ||
        decimal->getMinimumIntegerDigits() > 1 || decimal->areSignificantDigitsUsed() ||
        decimal->getMultiplier() != 1 || decimal->getRoundingIncrement() != 0.0 ||
        decimal->isScientificNotation() || decimal->isDecimalSeparatorAlwaysShown() ||
        decimal->getMaximumIntegerDigits() < 15)
        return;
    if (decimal->getPositivePrefix(text).length() != 0 ||
        decimal->getPositiveSuffix(text).length() != 0 ||
        decimal->getNegativeSuffix(text).length() != 0 ||
        decimal->getNegativePrefix(text) != icu::UnicodeString(u"-"))
        return;
    // With fewer than 17 fraction digits allowed, the format is left wholly to ICU. Otherwise
    // append() still compares each number's own fraction length with this maximum.
    m_maxFraction = decimal->getMaximumFractionDigits();
    m_plain = m_maxFraction >= 17;
}

void XmlNumberText::append(double value, std::string& out) const {
    // The bound keeps the integer part within 15 digits; NaN and the infinities have no plain
    // decimal text and go on to the fallback.
    if (m_plain && std::isfinite(value) && std::fabs(value) < 1e15) {
        char buffer[64];
        std::size_t length = 0;
        const int fraction = xmlPlainDecimal(value, buffer, sizeof buffer, length);
        // -1 means that the buffer was too small. More fraction digits than the format allows
        // means that ICU would round, so with a maximum of 17 a value like 1e-20, which needs 20,
        // goes through ICU. Nothing has been appended to out at this point, so the fallback starts
        // clean.
        if (fraction >= 0 && fraction <= m_maxFraction) {
            out.append(buffer, length);
            return;
        }
    }
    if (!m_format) {
        // Outside the plain range without a format: the C library's text.
        char buffer[512];
        // 17 significant digits are enough to read any double back unchanged. Large values may get
        // an exponent here: 1e15 is written as "1000000000000000", but 1e20 as "1e+20".
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        out += buffer;
        return;
    }
    icu::UnicodeString text;
    m_format->format(value, text);
    text.toUTF8String(out);
}

// ---- XmlGeometry ---------------------------------------------------------------

XmlGeometry::XmlGeometry(icu::NumberFormat* formatter, const COruUString& coordinateSeparator,
                         const COruUString& tupleSeparator)
    : m_numbers(formatter), m_cs(coordinateSeparator.toUTF8()), m_ts(tupleSeparator.toUTF8()) {}

XmlGeometry::XmlGeometry(CFormatter* formatter, const COruUString& coordinateSeparator,
                         const COruUString& tupleSeparator)
    : m_numbers(formatter ? formatter->getNumberFormat() : nullptr),
      m_cs(coordinateSeparator.toUTF8()), m_ts(tupleSeparator.toUTF8()) {}

// Both layouts leave out a point whose coordinates cannot be read. An empty collection gives an
// empty COORDS element in compact form and no text at all otherwise.
void XmlGeometry::writePoints(IOruPointCollection* points, std::string& out, bool compact) {
    if (!points)
        return;
    const long n = points->getCount();
    // The known implementation class exposes its point array, which spares a virtual call for each
    // point. Other implementations, or a null array, are read through getXY. The array is
    // borrowed, so the collection must not change while it is being written.
    const COruPt* direct = nullptr;
    if (auto* impl = dynamic_cast<COruPointCollectionImpl*>(points))
        direct = impl->getPointArray();
    auto pointAt = [&](long i, double& x, double& y) {
        if (direct) {
            x = direct[i].x;
            y = direct[i].y;
            return true;
        }
        return points->getXY(i, &x, &y) != 0;
    };
    if (compact) {
        // With " " between coordinates and ";" between tuples, the points (1,2) and (3,4) become
        // <COORDS>1 2;3 4</COORDS>.
        out += "<COORDS>";
        for (long i = 0; i < n; ++i) {
            double x = 0.0, y = 0.0;
            if (!pointAt(i, x, y))
                continue;
            if (i > 0)
                out += m_ts;
            m_numbers.append(x, out);
            out += m_cs;
            m_numbers.append(y, out);
        }
        out += "</COORDS>\r\n";
        return;
    }
    for (long i = 0; i < n; ++i) {
        double x = 0.0, y = 0.0;
        if (!pointAt(i, x, y))
            continue;
        out += "<POINT x=\"";
        m_numbers.append(x, out);
        out += "\" y=\"";
        m_numbers.append(y, out);
        out += "\"/>\r\n";
    }
}

void XmlGeometry::writeMultiPoint(IOruMultiPoint* multipoint, std::string& out, bool compact) {
    if (!multipoint)
        return;
    out += "<MULTIPOINT>\r\n";
    // A multipoint without a point collection still gets its element, since writePoints ignores
    // null.
    TOruRef<IOruPointCollection> points(multipoint->getPoints());
    writePoints(points.get(), out, compact);
    out += "</MULTIPOINT>\r\n";
}

void XmlGeometry::writePolyline(IOruPolyline* polyline, std::string& out, bool compact) {
    if (!polyline)
        return;
    TOruRef<IOruPathCollection> paths(polyline->getPaths());
    // This return must come before the opening tag, or a polyline without paths would leave
    // POLYLINE unclosed.
    if (!paths)
        return;
    out += "<POLYLINE>\r\n";
    const long n = paths->getCount();
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruPath> path(paths->getPath(i));
        if (!path)
            continue;
        out += "<PATH>\r\n";
        TOruRef<IOruPointCollection> points(path->getPoints());
        writePoints(points.get(), out, compact);
        out += "</PATH>\r\n";
    }
    out += "</POLYLINE>\r\n";
}

void XmlGeometry::writePolygon(IOruPolygon* polygon, std::string& out, bool compact) {
    if (!polygon)
        return;
    TOruRef<IOruRingCollection> rings(polygon->getRings());
    if (!rings)
        return;
    out += "<POLYGON>\r\n";
    const long n = rings->getCount();
    // True while a RING element has been written but not closed. The closing tag waits for the
    // next outer ring or the end of the loop, so that holes nest inside their ring: outer, hole,
    // outer gives RING with a HOLE in it, then a second RING.
    bool ringOpen = false;
    for (long i = 0; i < n; ++i) {
        TOruRef<IOruRing> ring(rings->getRing(i));
        if (!ring)
            continue;
        const bool hole = ring->isHole() != 0;
        TOruRef<IOruPointCollection> points(ring->getPoints());
        if (hole) {
            // A hole belongs to the outer ring before it; one that comes
            // first gets an outer ring of its own, so that the text stays
            // well-formed.
            if (!ringOpen) {
                out += "<RING>\r\n";
                ringOpen = true;
            }
            out += "<HOLE>\r\n";
            writePoints(points.get(), out, compact);
            out += "</HOLE>\r\n";
        } else {
            if (ringOpen)
                out += "</RING>\r\n";
            out += "<RING>\r\n";
            ringOpen = true;
            writePoints(points.get(), out, compact);
        }
    }
    if (ringOpen)
        out += "</RING>\r\n";
    out += "</POLYGON>\r\n";
}

void XmlGeometry::writeShape(IOruGeometry* geometry, std::string& out, bool compact) {
    if (!geometry)
        return;
    // The type selects the interface to ask for. If the query yields null, the writer called with
    // it writes nothing.
    switch (geometry->getType()) {
    case ORU_GEOMETRY_POLYLINE: {
        TOruRef<IOruPolyline> p = oruQuery<IOruPolyline>(geometry, ORU_IID_POLYLINE);
        writePolyline(p.get(), out, compact);
        break;
    }
    case ORU_GEOMETRY_MULTIPOINT: {
        TOruRef<IOruMultiPoint> p = oruQuery<IOruMultiPoint>(geometry, ORU_IID_MULTIPOINT);
        writeMultiPoint(p.get(), out, compact);
        break;
    }
    case ORU_GEOMETRY_POLYGON: {
        TOruRef<IOruPolygon> p = oruQuery<IOruPolygon>(geometry, ORU_IID_POLYGON);
        writePolygon(p.get(), out, compact);
        break;
    }
    // Other geometry types, single points and envelopes among them, add no text and report no
    // error.
    default:
        break;
    }
}

namespace {

void xmlAppend(COruString& out, const std::string& text) {
    out += text.c_str();
}

} // namespace

// The local std::string selects the UTF-8 overload, so this call does not recurse. The four
// overloads below work in the same way, and `out` is touched only once the whole text is ready.
void XmlGeometry::writeShape(IOruGeometry* geometry, COruString& out, bool compact) {
    std::string text;
    writeShape(geometry, text, compact);
    xmlAppend(out, text);
}

void XmlGeometry::writeMultiPoint(IOruMultiPoint* multipoint, COruString& out, bool compact) {
    std::string text;
    writeMultiPoint(multipoint, text, compact);
    xmlAppend(out, text);
}

void XmlGeometry::writePoints(IOruPointCollection* points, COruString& out, bool compact) {
    std::string text;
    writePoints(points, text, compact);
    xmlAppend(out, text);
}

void XmlGeometry::writePolyline(IOruPolyline* polyline, COruString& out, bool compact) {
    std::string text;
    writePolyline(polyline, text, compact);
    xmlAppend(out, text);
}

void XmlGeometry::writePolygon(IOruPolygon* polygon, COruString& out, bool compact) {
    std::string text;
    writePolygon(polygon, text, compact);
    xmlAppend(out, text);
}
