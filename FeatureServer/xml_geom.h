#pragma once

#include <string>

#include <unicode/numfmt.h>

#include "COruUString.h"

class CFormatter;
class COruString;
class IOruGeometry;
class IOruMultiPoint;
class IOruPointCollection;
class IOruPolygon;
class IOruPolyline;

// Numbers of the XML answers as an ICU number format writes them. A format
// that writes plain decimals (decimal point '.', minus '-', ASCII digits, no
// grouping, no prefix or suffix, at most 25 fraction digits) is served by
// a shortest round-trip conversion (Dragonbox), which gives the
// same text much faster; any other format, and numbers whose text would need
// more fraction digits, go through ICU.
class XmlNumberText {
  public:
    explicit XmlNumberText(const icu::NumberFormat* format = nullptr);
    // Appends the number in UTF-8. Without a format: the plain decimal text.
    void append(double value, std::string& out) const;
    const icu::NumberFormat* format() const { return m_format; }

  private:
    const icu::NumberFormat* m_format;
    bool m_plain = false;
    int m_maxFraction = 0;
};

// Geometry as VelXML text: MULTIPOINT, POLYLINE with PATH, POLYGON with RING
// and HOLE, each point as a POINT element or all points as one COORDS text.
class XmlGeometry {
  public:
    XmlGeometry(icu::NumberFormat* formatter, const COruUString& coordinateSeparator,
                const COruUString& tupleSeparator);
    // With a shared formatter (its number format; none when null).
    XmlGeometry(CFormatter* formatter, const COruUString& coordinateSeparator,
                const COruUString& tupleSeparator);

    // Each appends to `out`; a missing geometry or part writes nothing.
    void writeShape(IOruGeometry* geometry, COruString& out, bool compact);
    void writeMultiPoint(IOruMultiPoint* multipoint, COruString& out, bool compact);
    void writePoints(IOruPointCollection* points, COruString& out, bool compact);
    void writePolyline(IOruPolyline* polyline, COruString& out, bool compact);
    void writePolygon(IOruPolygon* polygon, COruString& out, bool compact);

    // The same into UTF-8 text.
    void writeShape(IOruGeometry* geometry, std::string& out, bool compact);
    void writeMultiPoint(IOruMultiPoint* multipoint, std::string& out, bool compact);
    void writePoints(IOruPointCollection* points, std::string& out, bool compact);
    void writePolyline(IOruPolyline* polyline, std::string& out, bool compact);
    void writePolygon(IOruPolygon* polygon, std::string& out, bool compact);

  private:
    XmlNumberText m_numbers;
    std::string m_cs; // UTF-8
    std::string m_ts;
};
