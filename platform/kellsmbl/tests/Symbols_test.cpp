// The map symbols drawn into a real buffer through the graphics library:
// each symbol's colour where its feature lies and nothing around it.

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "COruFeatureImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "GIBuffer.h"
#include "GIGraphic.h"
#include "GradientFillSymbol.h"
#include "HashLineSymbol.h"
#include "NorthArrowSymbol.h"
#include "ScaleBarSymbol.h"
#include "SimpleFillSymbol.h"
#include "SimpleLineSymbol.h"
#include "SimpleMarkerSymbol.h"
#include "SimplePolygonSymbol.h"
#include "SmblSymbol.h"
#include "TextMarkerSymbol.h"
#include "TrueTypeMarkerSymbol.h"

namespace {

// Gives each test its own 100 by 100 pixel white buffer showing map units 0 to 10, so one map unit
// is 10 pixels. The helpers build features in map units and read pixels back at map positions,
// which lets a test state where a colour should appear without doing pixel arithmetic.
class SymbolCanvas : public ::testing::Test {
  protected:
    void SetUp() override {
        g.reset(CreateGraphic());
        ASSERT_TRUE(g);
        TOruRef<GIBuffer> b(g->createBuffer(100, 100, 32));
        ASSERT_TRUE(b.get());
        g->setBuffer(b.get());
        // The local reference is no longer needed: the tests get the buffer back from the graphic
        // when they read pixels.
        b.reset();
        // Map units 0..10 in both directions.
        g->setExtent(0, 0, 10, 10);
        GColor white(255, 255, 255);
        g->Erase(white);
        // Symbols expect the graphic in map mapping when they draw, so this is the state each test
        // starts from.
        g->setMappingMode(MM_MAP);
    }

    // The pixel at map point (x, y).
    GColor at(double x, double y) {
        // Map2Buffer overwrites x and y with the buffer position, so from here on they are pixels.
        g->Map2Buffer(x, y);
        TOruRef<GIBuffer> b(g->getBuffer());
        // Buffer y grows upward but the rows are stored from the top down, hence the flip: in a
        // buffer 100 high, y = 30 is read from row 69.
        const int col = int(x), row = b->getHeight() - 1 - int(y);
        const unsigned char* p = b->getPixels() + row * b->getBytesPerRow() + col * 4;
        // The bytes lie as red, green, blue, alpha, while this GColor constructor takes alpha
        // first.
        return GColor(p[3], p[0], p[1], p[2]);
    }
    static TOruRef<IOruFeature> feature(TOruRef<IOruFeatureGeometry> geometry) {
        return TOruRef<IOruFeature>(new COruFeatureImpl(nullptr, geometry.get()));
    }
    static TOruRef<IOruFeature> square(double x0, double y0, double x1, double y1) {
        // The ring is closed by repeating its first point, so a square takes five points. They run
        // clockwise with y upward, and the single part and single ring both start at index 0.
        COruPt pts[5] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        unsigned long parts[1] = {0}, rings[1] = {0};
        return feature(
            TOruRef<IOruFeatureGeometry>(new COruPolygonImpl(pts, 5, 1, parts, 1, rings, 0.0)));
    }
    static TOruRef<IOruFeature> point(double x, double y) {
        COruPt p{x, y};
        // A single point is passed as a multipoint of one, so the symbol meets it among the points
        // of its parts.
        return feature(TOruRef<IOruFeatureGeometry>(new COruMultiPointImpl(&p, 1, 0)));
    }
    TOruRef<GIGraphic> g;
};

bool isColour(const GColor& c, int r, int gr, int b) {
    // Each channel may be off by up to 7, so an expected 128 accepts 121 to 135. Alpha is not
    // compared.
    return std::abs(c.red - r) < 8 && std::abs(c.green - gr) < 8 && std::abs(c.blue - b) < 8;
}

TEST_F(SymbolCanvas, FillsOutlinesAndMarkersLandWhereTheirFeaturesAre) {
    TOruRef<SimplePolygonSymbol> poly(new SimplePolygonSymbol());
    poly->init(g.get());
    poly->setFillColor(GColor(0, 128, 0));
    poly->setBoundaryColor(GColor(0, 0, 0));
    TOruRef<IOruFeature> sq = square(1, 1, 5, 5);
    // Starting from the mapper face checks that the feature-drawing face can be reached from it by
    // interface id, which is how code holding only an IOruMapperSymbol would get to drawing.
    TOruRef<IOruFeatureSymbol> drawer = oruQuery<IOruFeatureSymbol>(
        static_cast<IOruMapperSymbol*>(poly.get()), ORU_IID_FEATURESYMBOL);
    ASSERT_TRUE(drawer);
    EXPECT_EQ(drawer->drawFeature(sq.get(), 3), 1);
    // (3, 3) is the middle of the square from 1 to 5, well away from its outline; (8, 8) lies
    // outside and must keep the background.
    EXPECT_TRUE(isColour(at(3, 3), 0, 128, 0));
    EXPECT_TRUE(isColour(at(8, 8), 255, 255, 255));

    TOruRef<SimpleMarkerSymbol> marker(new SimpleMarkerSymbol());
    marker->init(g.get());
    marker->setColor(GColor(255, 0, 0));
    marker->setType(SimpleMarkerSymbol::SQUARE);
    marker->setSize(10);
    TOruRef<IOruFeature> pt = point(8, 8);
    EXPECT_EQ(marker->drawFeature(pt.get(), 1), 1);
    EXPECT_TRUE(isColour(at(8, 8), 255, 0, 0));
    // This position is 15 pixels from the marker's point along each axis, clear of a marker of
    // size 10.
    EXPECT_TRUE(isColour(at(9.5, 9.5), 255, 255, 255));

    // A fill symbol draws nothing for a point; a line symbol nothing either.
    TOruRef<SimpleFillSymbol> fill(new SimpleFillSymbol());
    fill->init(g.get());
    EXPECT_EQ(fill->drawFeature(pt.get(), 1), 0);
    TOruRef<SimpleLineSymbol> line(new SimpleLineSymbol());
    line->init(g.get());
    EXPECT_EQ(line->drawFeature(pt.get(), 1), 0);
    // Half opacity: the fill's alpha goes to the graphic halved.
    fill->setColor(GColor(0, 0, 255));
    fill->setTransparency(0.5);
    TOruRef<IOruFeature> sq2 = square(6, 1, 9, 4);
    EXPECT_EQ(fill->drawFeature(sq2.get(), 3), 1);
    GColor blend = at(7.5, 2.5);
    // Blue and white both have a full blue channel, so their blend stays above 200 at half
    // opacity.
    EXPECT_GT(blend.blue, 200);
    EXPECT_NE(blend.alpha, 0);
}

// Polygon and line symbols keep their pen and brush from feature to
// feature: each drawing, whatever the symbol drew before with other
// settings, is the drawing of a new symbol with the same settings.
TEST_F(SymbolCanvas, KeptPenAndBrushDrawAsNewOnes) {
    // One row of settings, applied to the polygon symbol and the line symbol alike; width, cap,
    // join and line type go to the polygon's boundary as well as to the line.
    struct Step {
        bool antialias;
        int fillType; // 0 solid, else a hatch
        bool boundary;
        int width, cap, join, lineType;
    };
    // Neighbouring rows differ on purpose, so that an attribute left over in a kept pen or brush
    // would show. Antialiasing flips at each step, the fill goes from solid to two hatches and
    // back to solid, and the boundary is switched off and on again.
    const Step steps[] = {
        {true, 0, true, 3, 1, 0, 0},  {false, 0, true, 1, 0, 1, 0}, {true, 2, false, 2, 2, 2, 1},
        {false, 3, true, 5, 1, 1, 2}, {true, 0, true, 4, 0, 2, 0},  {false, 0, false, 1, 2, 0, 0},
    };
    // The zigzag has two inner corners and two free ends, so join and cap settings both affect its
    // pixels.
    COruPt zig[4] = {{1, 1}, {4, 8}, {6, 2}, {9, 9}};
    unsigned long zigParts[1] = {0};
    TOruRef<IOruFeature> line =
        feature(TOruRef<IOruFeatureGeometry>(new COruPolylineImpl(zig, 4, 1, zigParts, 0.0)));
    TOruRef<IOruFeature> area = square(1.3, 1.7, 8.6, 7.2);
    auto pixels = [&]() {
        TOruRef<GIBuffer> b(g->getBuffer());
        const unsigned char* p = b->getPixels();
        // The whole buffer is copied, because the next drawing goes into the same memory.
        return std::vector<unsigned char>(p, p + b->getHeight() * b->getBytesPerRow());
    };
    auto setUp = [](SimplePolygonSymbol& poly, SimpleLineSymbol& ln, const Step& s) {
        // Both pointers are cast to the common base since a braced list in a for loop needs
        // elements of one type.
        for (SmblSymbol* sym : {static_cast<SmblSymbol*>(&poly), static_cast<SmblSymbol*>(&ln)})
            sym->setAntialiasing(s.antialias);
        poly.setFillColor(GColor(20, 140, 60));
        poly.setFillType(s.fillType);
        poly.setWithBoundary(s.boundary);
        poly.setBoundaryColor(GColor(10, 10, 90));
        poly.setBoundaryWidth(s.width);
        poly.setBoundaryCapType(s.cap);
        poly.setBoundaryJoinType(s.join);
        poly.setBoundaryType(s.lineType);
        ln.setColor(GColor(200, 30, 30));
        ln.setWidth(s.width);
        ln.setCapType(s.cap);
        ln.setJoinType(s.join);
        ln.setType(s.lineType);
    };
    TOruRef<SimplePolygonSymbol> keptPoly(new SimplePolygonSymbol());
    TOruRef<SimpleLineSymbol> keptLine(new SimpleLineSymbol());
    // The kept symbols are given the graphic once, before the loop. Calling init again at each
    // step could drop their pen and brush, and the test would then no longer exercise reuse.
    keptPoly->init(g.get());
    keptLine->init(g.get());
    GColor white(255, 255, 255);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "antialias " << s.antialias << " fill " << s.fillType
                                        << " width " << s.width << " type " << s.lineType);
        // New symbols for each step provide the reference picture: they have no pen or brush from
        // earlier drawings.
        TOruRef<SimplePolygonSymbol> poly(new SimplePolygonSymbol());
        TOruRef<SimpleLineSymbol> ln(new SimpleLineSymbol());
        poly->init(g.get());
        ln->init(g.get());
        setUp(*poly.get(), *ln.get(), s);
        g->Erase(white);
        ASSERT_EQ(poly->drawFeature(area.get(), 3), 1);
        ASSERT_EQ(ln->drawFeature(line.get(), 2), 1);
        const std::vector<unsigned char> fresh = pixels();

        setUp(*keptPoly.get(), *keptLine.get(), s);
        // Erasing again puts the buffer back to the state the reference was drawn on, so any
        // difference comes from the symbols alone.
        g->Erase(white);
        ASSERT_EQ(keptPoly->drawFeature(area.get(), 3), 1);
        ASSERT_EQ(keptLine->drawFeature(line.get(), 2), 1);
        // The comparison is byte for byte with no tolerance, as both pictures come from the same
        // graphic with the same settings.
        EXPECT_TRUE(pixels() == fresh);
    }
}

TEST_F(SymbolCanvas, NullFeaturesAndGeometriesDrawNothing) {
    // The symbols are held as SmblSymbol, which gives one array for all the kinds and also makes
    // drawFeature callable on TrueTypeMarkerSymbol, where the override is private.
    TOruRef<SmblSymbol> symbols[] = {TOruRef<SmblSymbol>(new SimpleMarkerSymbol()),
                                     TOruRef<SmblSymbol>(new SimpleLineSymbol()),
                                     TOruRef<SmblSymbol>(new HashLineSymbol()),
                                     TOruRef<SmblSymbol>(new SimpleFillSymbol()),
                                     TOruRef<SmblSymbol>(new SimplePolygonSymbol()),
                                     TOruRef<SmblSymbol>(new GradientFillSymbol()),
                                     TOruRef<SmblSymbol>(new TrueTypeMarkerSymbol()),
                                     TOruRef<SmblSymbol>(new TextMarkerSymbol()),
                                     TOruRef<SmblSymbol>(new NorthArrowSymbol()),
                                     TOruRef<SmblSymbol>(new ScaleBarSymbol())};
    // A feature that exists but has a null geometry, a separate case from the null feature passed
    // below.
    TOruRef<IOruFeature> empty(new COruFeatureImpl(nullptr, nullptr));
    for (const TOruRef<SmblSymbol>& s : symbols) {
        EXPECT_EQ(s->drawFeature(nullptr, 1), 0);
        EXPECT_EQ(s->drawFeature(empty.get(), 1), 0); // no graphic yet
        // With the graphic in place, the lack of geometry alone must make the next call return 0.
        s->init(g.get());
        EXPECT_EQ(s->drawFeature(empty.get(), 1), 0);
    }
}

TEST_F(SymbolCanvas, TextMarkerReportsItsSizeAndAlignment) {
    TOruRef<TextMarkerSymbol> t(new TextMarkerSymbol());
    // getSize returns 0 without a graphic, so init has to come before measuring.
    t->init(g.get());
    t->setText(COruUString(u"North"));
    t->setSize(12);
    double w, h, dx, dy;
    ASSERT_EQ(t->getSize(w, h, dx, dy), 1);
    EXPECT_GT(w, 10);
    EXPECT_GT(h, 5);
    t->setHAlignment(2);
    t->getSize(w, h, dx, dy);
    // For right alignment the offset is the negated width from the same measurement, so it can be
    // compared exactly instead of within a range.
    EXPECT_DOUBLE_EQ(dx, -w);
    t->setFontColor(GColor(200, 0, 0));
    TOruRef<IOruFeature> pt = point(5, 5);
    EXPECT_EQ(t->drawFeature(pt.get(), 1), 1);
}

// Parts read again and again into the same parts (as a thread's features
// are) are those read into fresh parts: polygons of several rings, lines,
// points, a geometry without parts and none, in turn.
TEST(SmblPartsTest, PartsReadIntoUsedPartsAreThoseOfFreshParts) {
    // Three closed rings share this array: a 4 by 4 square (points 0 to 4), a triangle inside it
    // running the other way as a hole (5 to 8), and a separate triangle (9 to 12).
    COruPt rings[13] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1},
                        {2, 2}, {1, 1}, {6, 6}, {6, 7}, {7, 7}, {6, 6}};
    unsigned long ringParts[3] = {0, 5, 9}, ringStarts[3] = {0, 5, 9};
    COruPt lines[7] = {{0, 0}, {1, 2}, {3, 1}, {5, 5}, {6, 5}, {6, 8}, {9, 9}};
    // The starts 0 and 3 split the seven points into paths of three and four points.
    unsigned long lineParts[2] = {0, 3};
    COruPt points[2] = {{1, 1}, {2, 3}};
    std::vector<TOruRef<IOruFeatureGeometry>> geometries(7);
    geometries[0].reset(new COruPolygonImpl(rings, 13, 3, ringParts, 3, ringStarts, 0));
    geometries[1].reset(new COruPolylineImpl(lines, 7, 2, lineParts, 0));
    // Only the first five points and the first start are used here, giving one ring after the
    // larger shapes, so rings or paths left over from those would be noticed.
    geometries[2].reset(new COruPolygonImpl(rings, 5, 1, ringParts, 1, ringStarts, 0));
    geometries[3].reset(new COruMultiPointImpl(points, 2, 0));
    geometries[4].reset(new COruPolylineImpl(lines, 3, 1, lineParts, 0));
    // Slot 5 is left null as the case with no geometry, and the large polygon follows it to check
    // that the parts fill up again afterwards.
    geometries[6].reset(new COruPolygonImpl(rings, 13, 3, ringParts, 3, ringStarts, 0));
    auto same = [](const std::vector<GPoint>& a, const std::vector<GPoint>& b) {
        // The sizes are compared first, so the loop cannot index past the end of the shorter list.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y)
                return false;
        return true;
    };
    // This object outlives the loops, while the fresh one is made anew for each geometry. In the
    // second round even the first geometry is read into parts that already hold kept storage.
    SmblParts used;
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < geometries.size(); ++k) {
            SCOPED_TRACE(k);
            SmblParts fresh;
            const bool a = smblReadParts(geometries[k].get(), fresh);
            // The return values must agree too, which covers the null geometry, where the reader
            // has nothing to give.
            EXPECT_EQ(smblReadParts(geometries[k].get(), used), a);
            EXPECT_TRUE(same(used.points, fresh.points));
            // A different count has to stop the test here, because the loop below indexes the used
            // paths by the fresh count.
            ASSERT_EQ(used.paths.size(), fresh.paths.size());
            for (size_t i = 0; i < fresh.paths.size(); ++i)
                EXPECT_TRUE(same(used.paths[i], fresh.paths[i])) << i;
            ASSERT_EQ(used.rings.size(), fresh.rings.size());
            for (size_t i = 0; i < fresh.rings.size(); ++i)
                EXPECT_TRUE(same(used.rings[i], fresh.rings[i])) << i;
        }
    // The cases hold several parts of each kind.
    SmblParts lines2, rings2;
    // The comparisons above would also hold if both reads came back empty, so these checks make
    // sure that several paths and rings are really read.
    ASSERT_TRUE(smblReadParts(geometries[1].get(), lines2));
    EXPECT_EQ(lines2.paths.size(), 2u);
    ASSERT_TRUE(smblReadParts(geometries[0].get(), rings2));
    EXPECT_GE(rings2.rings.size(), 2u);
}

} // namespace
