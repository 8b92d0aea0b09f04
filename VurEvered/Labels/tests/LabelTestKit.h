#pragma once

// What the label symbol tests share: a real graphic drawing into a 32-bit
// buffer whose map units are its pixels (y up), ink counting in buffer
// rectangles, and features with attributes.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPlace.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruRowImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "hsGGlobalFontList.h"

namespace labeltest {

// A named attribute value.
struct Attr {
    const char* name;
    COruVariant* value; // taken over
};

inline TOruRef<IOruFeature> feature(IOruFeatureGeometry* geometry, std::vector<Attr> attrs) {
    TOruRef<IOruFeatureGeometry> shape(geometry);
    std::vector<TOruRef<COruVariant>> held;
    for (const Attr& a : attrs)
        held.emplace_back(a.value);
    TOruRef<COruFieldCollectionImpl> fields(new COruFieldCollectionImpl());
    TOruRef<COruVariantCollection> values(new COruVariantCollection(long(attrs.size())));
    for (size_t i = 0; i < attrs.size(); ++i) {
        const bool text = attrs[i].value->type() == ORU_VT_STRING;
        TOruRef<COruFieldImpl> f(
            new COruFieldImpl(COruUString(attrs[i].name), 20L, 0,
                              text ? IOruField::TYPE_TEXT : IOruField::TYPE_DOUBLE));
        fields->add(f.get());
        f.reset();
        values->set(long(i), attrs[i].value);
    }
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get()));
    fields.reset();
    values.reset();
    return TOruRef<IOruFeature>(new COruFeatureImpl(row.get(), shape.get()));
}

inline IOruFeatureGeometry* point(double x, double y) {
    COruPt p{x, y};
    return new COruMultiPointImpl(&p, 1, 0);
}

inline IOruFeatureGeometry* line(double x0, double y0, double x1, double y1) {
    COruPt p[2] = {{x0, y0}, {x1, y1}};
    unsigned long part = 0;
    return new COruPolylineImpl(p, 2, 1, &part, 0);
}

inline IOruFeatureGeometry* square(double x, double y, double side) {
    COruPt ring[5] = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
    unsigned long part = 0;
    return new COruPolygonImpl(ring, 5, 1, &part, 0, nullptr, 0);
}

inline COruVariant* text(const char* s) {
    return new COruVariant(s);
}
inline COruVariant* number(double d) {
    return new COruVariant(d);
}
inline COruVariant* integer(int i) {
    return new COruVariant(long(i));
}

// A graphic over a W x H buffer, map extent = the buffer's pixels.
class LabelCanvas : public ::testing::Test {
  protected:
    static constexpr int W = 240;
    static constexpr int H = 120;

    void SetUp() override {
        initFontFileLocations(COruUString("/usr/share/fonts/truetype/dejavu"));
        g.reset(CreateGraphic());
        ASSERT_NE(g.get(), nullptr);
        buffer.reset(g->createBuffer(W, H, 32));
        ASSERT_NE(buffer.get(), nullptr);
        g->setBuffer(buffer.get());
        g->setExtent(0, 0, W, H);
        erase();
    }
    void TearDown() override {
        buffer.reset(); // before its graphic
        g.reset();
    }
    void erase() {
        GColor white(255, 255, 255, 255);
        g->Erase(white);
        g->setMappingMode(MM_MAP);
    }
    // The pixel at buffer coordinates (x, y), y up: red, green, blue, alpha.
    const unsigned char* px(int x, int y) const {
        return buffer->getPixels() + size_t(H - 1 - y) * buffer->getBytesPerRow() + size_t(x) * 4;
    }
    // Pixels drawn (alpha above 0) in [x0, x1) x [y0, y1), y up.
    int inked(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x)
                if (px(x, y)[3] > 0)
                    ++n;
        return n;
    }
    // Pixels of about this colour (opaque) in the rectangle.
    int colored(int x0, int y0, int x1, int y1, int r, int gr, int b, int tol = 40) const {
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(H, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(W, x1); ++x) {
                const unsigned char* p = px(x, y);
                if (p[3] > 200 && std::abs(p[0] - r) <= tol && std::abs(p[1] - gr) <= tol &&
                    std::abs(p[2] - b) <= tol)
                    ++n;
            }
        return n;
    }
    static COruPlace at(double x, double y, double angle = 0) { return COruPlace{x, y, angle}; }

    TOruRef<GIGraphic> g;
    TOruRef<GIBuffer> buffer;
};

} // namespace labeltest
