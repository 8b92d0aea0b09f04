// Raster reprojection and raster helpers in process: tolerant comparisons
// and extents, coordinate-system descriptions, the linear algebra and the
// polynomial fit, the interpolation grid, both reprojection methods on
// small images, the raster renderer's colour-map entries and the raster
// information's pixel reads.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "COruCoordSys.h"
#include "COruObjectList.h"
#include "COruPtArray.h"
#include "CVxlAttrImpl.h"
#include "CZelColorMapImpl.h"
#include "CoonsPatch.h"
#include "CoordinateConversionImpl.h"
#include "GetRasterInfo.h"
#include "IImage.h"
#include "IVxlGetImage.h"
#include "IVxlLayer.h"
#include "IVxlRenderer.h"
#include "LabeledSymbolCollectionCollection.h"
#include "Matrix.h"
#include "ModelTestKit.h"
#include "OruTestText.h"
#include "PolyAPI.h"
#include "PolyTransform.h"
#include "RasterRenderer.h"
#include "VxlIds.h"
#include "rel_compare.h"

using namespace modeltest;

namespace {

// An image in memory for the reprojection entry points.
class RpImage : public IImage {
  public:
    // The product is formed in size_t, so large sides do not overflow int. The fill value lets a
    // test recognise pixels that were not written.
    RpImage(int w, int h, int fill = 0) : m_w(w), m_h(h), m_px(size_t(w) * h, fill) {}
    int getHeight() const override { return m_h; }
    int getWidth() const override { return m_w; }
    // Reading outside the image gives 0, and setPixel ignores such positions, so a method that
    // reaches over the edge by a pixel does no harm to the test's memory.
    int getPixel(int row, int col) const override {
        return row < 0 || col < 0 || row >= m_h || col >= m_w ? 0 : m_px[size_t(row) * m_w + col];
    }
    void setPixel(int row, int col, int v) override {
        if (row >= 0 && col >= 0 && row < m_h && col < m_w)
            m_px[size_t(row) * m_w + col] = v;
    }

  private:
    int m_w, m_h;
    // Rows lie one after the other, with the pixel of a row and column at row * m_w + col.
    std::vector<int> m_px;
};

// An opaque pixel that names its cell.
int rpCell(int row, int col) {
    // The row goes into bits 8 to 15 and the column into bits 0 to 7, under a top byte of 0xFF.
    // Row 2, column 5 gives 0xFF000205. Both must stay below 256, or a column would spill into the
    // row.
    return int(0xFF000000u | unsigned(row << 8 | col));
}

// Checks the id at once, so a wrong one is reported with its number here and not as a strange
// coordinate later.
TOruRef<COruCoordSys> rpSystem(int id) {
    TOruRef<COruCoordSys> cs(new COruCoordSys());
    EXPECT_EQ(cs->setCoordSysID(id), 1) << id;
    return cs;
}

TEST(RasterProjection, TolerantComparisonsExtentsAndSnap) {
    // A difference of 1e-7 counts as equal and one of 0.01 does not. The ordered comparisons
    // follow the same rule: 1.0 is not less than 1.0 + 1e-7, and it even counts as greater or
    // equal.
    EXPECT_TRUE(dbl_eq(1.0, 1.0 + 1e-7));
    EXPECT_FALSE(dbl_eq(1.0, 1.01));
    EXPECT_TRUE(dbl_lt(1.0, 1.01));
    EXPECT_FALSE(dbl_lt(1.0, 1.0 + 1e-7));
    EXPECT_TRUE(dbl_ge(1.0, 1.0 + 1e-7));
    const xExtent e(0, 0, 10, 10);
    // The border belongs to the extent and is widened by the same kind of tolerance, so a point
    // 1e-7 outside is still in.
    EXPECT_TRUE(e.intersects(COruPt(-1e-7, 5)));
    EXPECT_FALSE(e.intersects(COruPt(-0.01, 5)));
    EXPECT_TRUE(e.intersects(COruPt(10, 10)));
    xExtent s(10.0004, 5.2, 19.9996, 7.5);
    // Only values very close to a whole number move: 10.0004 and 19.9996 are 0.0004 away and
    // become 10 and 20. A distance of 0.001, as in the next extent, is already too much, and 5.2
    // stays untouched.
    s.snap();
    EXPECT_EQ(s.min.x, 10);
    EXPECT_EQ(s.max.x, 20);
    EXPECT_EQ(s.min.y, 5.2);
    xExtent t(10.001, 0, 11, 1);
    t.snap();
    EXPECT_EQ(t.min.x, 10.001);
    xExtent grown;
    // A new extent has no point yet. Each coordinate is stretched on its own, so the second point
    // supplies both the lowest x and the highest y.
    grown.add(COruPt(3, -2));
    grown.add(COruPt(-1, 4));
    EXPECT_EQ(grown.min.x, -1);
    EXPECT_EQ(grown.max.y, 4);
}

TEST(RasterProjection, GeographicAndProjectedDescriptions) {
    // The reference returned by rpSystem ends with this statement, so the projection cannot count
    // on the caller to keep the system alive.
    CProjection ll(rpSystem(4326).get());
    EXPECT_TRUE(ll.isLatLon());
    xExtent world;
    ll.extentLatLon(world);
    EXPECT_EQ(world.min.x, -180);
    EXPECT_EQ(world.max.y, 90);
    // 1e7 is no possible longitude, yet it is accepted: a geographic system sets no horizon to its
    // coordinates.
    EXPECT_TRUE(ll.insidePCSHorizonEnvelope(COruPt(1e7, 1e7)));
    const xExtent box(5, 6, 7, 8);
    xExtent out;
    // For a geographic system the extent passes through unchanged, which is why the comparison is
    // exact.
    projectExtentToLatLon(box, ll, out);
    EXPECT_EQ(out.min.x, 5);
    EXPECT_EQ(out.max.y, 8);

    // Web Mercator: a point goes out and comes back; its projected extent of
    // a lat-lon box holds the box's corners.
    CProjection merc(rpSystem(3857).get());
    EXPECT_FALSE(merc.isLatLon());
    COruPt p, back;
    // x is the longitude and y the latitude, here 10 east and 50 north.
    merc.fromLatLon(COruPt(10, 50), p);
    EXPECT_NEAR(p.x, 1113194.9, 1);
    EXPECT_NEAR(p.y, 6446275.8, 1);
    merc.toLatLon(p, back);
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 50, 1e-9);
    xExtent pcs;
    projectExtentFromLatLon(xExtent(0, 0, 20, 60), merc, pcs);
    EXPECT_NEAR(pcs.min.x, 0, 1);
    EXPECT_NEAR(pcs.max.x, 2226389.8, 1);
    EXPECT_NEAR(pcs.max.y, 8399737.9, 1);
    xExtent latlon;
    projectExtentToLatLon(pcs, merc, latlon);
    EXPECT_NEAR(latlon.min.x, 0, 1e-6);
    EXPECT_NEAR(latlon.max.x, 20, 1e-6);
    EXPECT_NEAR(latlon.max.y, 60, 1e-6);

    CCoordinateConversion conv(rpSystem(4326).get(), rpSystem(3857).get());
    // The bounds start inverted, so the first projected point replaces both. The function only
    // widens what it is given, and zeros as a start would stay in the result.
    COruPt min(1e30, 1e30), max(-1e30, -1e30);
    // Follows the parallel of 50 degrees from longitude 0 to 10. In Mercator a parallel stays
    // level, so only x spreads, from 0 to 1113194.9.
    projectHorizontalLine(50, 0, 10, conv, min, max, true);
    EXPECT_NEAR(min.x, 0, 1e-6);
    EXPECT_NEAR(max.x, 1113194.9, 1);
    EXPECT_NEAR(max.y, 6446275.8, 1);
}

TEST(RasterProjection, InverseNeedsPivotingAndRefusesSingularMatrices) {
    // A zero on the diagonal: elimination without row exchanges divides by 0.
    Matrix m(3, 3);
    // The determinant is -5, so an inverse exists although the first pivot is 0. Rows have to be
    // exchanged to reach it.
    const double values[3][3] = {{0, 2, 1}, {1, 1, 0}, {3, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.at(r, c) = values[r][c];
    // The inverse is made from a copy, which leaves m with its original values for the product
    // below.
    Matrix copy(m), inv, product;
    ASSERT_TRUE(copy.createInverse(inv));
    product.multiply(m, inv);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product.at(r, c), r == c ? 1 : 0, 1e-12);
    // The second row is twice the first and the determinant is 1 * 4 - 2 * 2 = 0. createInverse
    // reports this by false, so its result must be checked before the inverse is used.
    Matrix singular(2, 2);
    singular.at(0, 0) = 1;
    singular.at(0, 1) = 2;
    singular.at(1, 0) = 2;
    singular.at(1, 1) = 4;
    EXPECT_FALSE(singular.createInverse(inv));
}

TEST(RasterProjection, PolynomialFitReproducesAPolynomialMapping) {
    // No term goes beyond the third power, so a fit of degree 5 can represent the mapping exactly.
    // What error remains comes from rounding.
    auto mapping = [](const COruPt& p) {
        return COruPt(3 + 0.5 * p.x - 0.001 * p.x * p.y + 1e-7 * p.x * p.x * p.x,
                      -2 + 0.8 * p.y + 0.0002 * p.x * p.x);
    };
    COruPtArray from(144, 0), to(144, 0);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            const COruPt p(i * 800.0 / 11, j * 600.0 / 11);
            from.append(p);
            to.append(mapping(p));
        }
    PolynomialTransformation poly;
    ASSERT_TRUE(poly.setup(from, to, 5));
    // Two variables up to degree 5 have 6 * 7 / 2 = 21 terms. The 144 pairs are far more than are
    // needed to determine them.
    EXPECT_EQ(poly.getTerms(), 21);
    // These points lie between the sample positions, so the fit is judged where it was given no
    // values.
    for (const COruPt& p : {COruPt(10, 20), COruPt(799, 599), COruPt(400.5, 3)}) {
        COruPt out;
        EXPECT_TRUE(poly.transform(p, out));
        EXPECT_NEAR(out.x, mapping(p).x, 1e-6);
        EXPECT_NEAR(out.y, mapping(p).y, 1e-6);
    }
    // Fewer pairs than terms: no mapping.
    COruPtArray few(5, 0), fewTo(5, 0);
    // Five pairs cannot determine 21 terms, and setup answers false.
    for (int i = 0; i < 5; ++i) {
        few.append(COruPt(i, i * i));
        fewTo.append(COruPt(i, i));
    }
    PolynomialTransformation none;
    EXPECT_FALSE(none.setup(few, fewTo, 5));
}

TEST(RasterProjection, PixelHelpers) {
    const xExtent e(0, 0, 100, 50);
    // 50 is half of the width of 100, so it falls on pixel 100 of 200.
    EXPECT_EQ(calcXPixel(50, e, 200, 1), 100);
    // With 2 as the last argument the same position comes out 1.001 higher than with 1.
    EXPECT_DOUBLE_EQ(calcXPixel(50, e, 200, 2), 101.001);
    // Positions beyond the right edge are held just past the width, at 200.001, and those before
    // the left edge at 0.
    EXPECT_DOUBLE_EQ(calcXPixel(500, e, 200, 1), 200.001);
    EXPECT_EQ(calcXPixel(-5, e, 200, 1), 0);
    // Turning a NaN into an integer is undefined in C++, so it is answered with 0.
    EXPECT_EQ(calcXPixel(NAN, e, 200, 2), 0);
    // Pixel rows count downwards while y grows upwards: the top, y = 50, is row 0 and y = 0 is row
    // 100.
    EXPECT_EQ(calcYPixel(50, e, 100, 1), 0);
    EXPECT_EQ(calcYPixel(0, e, 100, 1), 100);
    COruPt px;
    convertToPixel(COruPt(25, 50), e, 200, 100, px);
    EXPECT_DOUBLE_EQ(px.x, 50);
    EXPECT_DOUBLE_EQ(px.y, 0);
}

TEST(RasterProjection, GridValuesAndBilinearCells) {
    // Nine nodes span the extent from 0 to 2, so they lie one unit apart. 1e30 marks a node
    // without a value, and it is also what an index outside the grid gives below.
    CoonsPatch grid(3, 3, xExtent(0, 0, 2, 2), 1e30);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setValue(r, c, COruPt(10.0 * c, 100.0 * r));
    COruPt v;
    grid.getValue(5, 0, v);
    EXPECT_EQ(v.x, 1e30);
    grid.setValue(-1, 0, COruPt(1, 1)); // ignored
    grid.getValue(0, 0, v);
    EXPECT_EQ(v.x, 0);
    COruPt out;
    // The point lies halfway between columns 0 and 1 and a quarter of the way from row 1 to row 2:
    // 0.5 * 10 = 5 and 100 + 0.25 * 100 = 125.
    ASSERT_TRUE(grid.transform(COruPt(0.5, 1.25), out));
    EXPECT_DOUBLE_EQ(out.x, 5);
    EXPECT_DOUBLE_EQ(out.y, 125);
    EXPECT_FALSE(grid.transform(COruPt(2.5, 1), out));
    EXPECT_FALSE(grid.transform(COruPt(NAN, 1), out));
    // Node (1, 1) is one corner of the cell that holds (0.5, 0.5). Mixing 1e30 into the average
    // would give a huge false coordinate, so the whole cell is refused.
    grid.setValue(1, 1, COruPt(1e30, 1e30));
    EXPECT_FALSE(grid.transform(COruPt(0.5, 0.5), out)) << "a missing corner";

    // Longitudes across the antimeridian are made continuous.
    CoonsPatch lon(2, 2, xExtent(0, 0, 1, 1), 1e30);
    // With wrapping -170 is treated as 190, so three quarters of the way from 170 is 185, returned
    // as -175. Without it the result would be 170 - 0.75 * 340 = -85, on the wrong side of the
    // globe.
    lon.setWrapLongitude(true);
    lon.setValue(0, 0, COruPt(170, 0));
    lon.setValue(0, 1, COruPt(-170, 0));
    lon.setValue(1, 0, COruPt(170, 10));
    lon.setValue(1, 1, COruPt(-170, 10));
    ASSERT_TRUE(lon.transform(COruPt(0.75, 0.5), out));
    EXPECT_NEAR(out.x, -175, 1e-9);
    EXPECT_NEAR(out.y, 5, 1e-9);
}

TEST(RasterProjection, PolynomialMethodCopiesAnImageInTheSameSystem) {
    RpImage src(40, 30);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            src.setPixel(r, c, rpCell(r, c));
    CCoordinateConversion conv(rpSystem(32611).get(), rpSystem(32611).get());
    // 4000 by 3000 units over 40 by 30 pixels make 100 units a pixel. Source and destination share
    // extent and size, so each pixel must find exactly its own cell.
    const xExtent ext(440000, 3750000, 444000, 3753000);
    // 7 cannot come from the source, because rpCell sets the top byte of every value.
    RpImage dst(40, 30, 7);
    projectImageOnly(src, ext, dst, ext, conv);
    int wrong = 0;
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            wrong += dst.getPixel(r, c) != rpCell(r, c);
    EXPECT_EQ(wrong, 0);
    // A destination far away keeps its pixels.
    RpImage away(10, 10, 7);
    // This extent does not meet the source's. The pixels must stay at 7 and not be cleared to 0.
    projectImageOnly(src, ext, away, xExtent(0, 0, 1000, 1000), conv);
    EXPECT_EQ(away.getPixel(5, 5), 7);
}

TEST(RasterProjection, GridMethodDrawsAWorldImageIntoMercator) {
    // A whole-world lat-lon image, one cell per 10 degrees.
    RpImage src(36, 18);
    for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 36; ++c)
            src.setPixel(r, c, rpCell(r, c));
    CCoordinateConversion conv(rpSystem(4326).get(), rpSystem(3857).get());
    // Half the circumference of the Mercator sphere, pi * 6378137, so the destination square
    // reaches from -180 to 180 degrees.
    const double w = 20037508.342789244;
    RpImage dst(64, 64, 7);
    projectImageCoonsPatch(src, xExtent(-180, -90, 180, 90), dst, xExtent(-w, -w, w, w), conv);
    // Every pixel written; a pixel's cell is the one its centre falls in,
    // give or take one cell where the grid interpolates.
    CProjection merc(rpSystem(3857).get());
    int far = 0, checked = 0;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            const int v = dst.getPixel(r, c);
            ASSERT_NE(v, 7);
            COruPt ll;
            // The centre of a pixel lies half a step from its edge, with a step of 2 * w / 64.
            // Rows are counted from the top, hence the subtraction from w.
            merc.toLatLon(COruPt(-w + (c + 0.5) * 2 * w / 64, w - (r + 0.5) * 2 * w / 64), ll);
            // Leaves out the two outermost rows at the top and at the bottom, whose centres lie
            // beyond 84 degrees. 60 rows of 64 pixels remain, 3840 in all.
            if (std::fabs(ll.y) > 84)
                continue;
            ++checked;
            const int col = int((ll.x + 180) / 10), row = int((90 - ll.y) / 10);
            // Takes the row and column apart again as rpCell packed them.
            const int gotRow = (unsigned(v) >> 8) & 0xFF, gotCol = unsigned(v) & 0xFF;
            if (std::abs(gotRow - row) > 1 || std::abs(gotCol - col) > 1)
                ++far;
        }
    // Guards the check below: without compared pixels `far` would be 0 as well.
    EXPECT_GT(checked, 3000);
    EXPECT_EQ(far, 0);
}

TEST(RasterProjection, RasterInfoPixelReads) {
    const unsigned char bytes[8] = {0xFF, 0x01, 0x02, 0x03, 0, 0, 0, 0};
    // The last argument chooses how the bytes are read. The same byte 0xFF is -1 with type 4 and
    // 255 with type 0.
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(bytes, 8, 0, 4), -1);
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(bytes, 8, 0, 0), 255);
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(bytes, 8, 1, 3), 1);
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(bytes, 8, 0, 1), 0) << "no value type";
    // A position beyond the given length and an unsupported type both give 0, so the value alone
    // does not tell them from a real zero.
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(bytes, 8, 2, 10), 0) << "past the block";
    const float f = 2.5f;
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(&f, 4, 0, 9), 2.5);
    uint16_t u = 65535;
    // The same 16 bits are read without a sign by type 5 and with one by type 6, giving 65535 and
    // -1.
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(&u, 2, 0, 5), 65535);
    EXPECT_EQ(GetRasterInfo::getRasterPixelAsDouble(&u, 2, 0, 6), -1);
}

TEST(RasterProjection, TransparencyTextsOfEntries) {
    // The flag tells whether a transparency was given. Without one the entry is opaque, whatever
    // the number says.
    EXPECT_EQ(RasterRenderer::alphaOf(false, 0), 255);
    // 0.5 * 255 = 127.5 is cut, not rounded. Values outside 0 to 1 are held to the ends.
    EXPECT_EQ(RasterRenderer::alphaOf(true, 0.5), 127);
    EXPECT_EQ(RasterRenderer::alphaOf(true, 2), 255);
    EXPECT_EQ(RasterRenderer::alphaOf(true, -1), 0);
    EXPECT_DOUBLE_EQ(RasterRenderer::transparencyOf(127), 0.5);
    EXPECT_DOUBLE_EQ(RasterRenderer::transparencyOf(255), 1.0);
    // 0 is written as 0.002, and 0.002 * 255 = 0.51 is cut back to 0.
    EXPECT_DOUBLE_EQ(RasterRenderer::transparencyOf(0), 0.002);
    // Every alpha must survive being written as text and read again. This needs care because
    // reading cuts off: 127 / 255 written as 0.498 would come back as 126.
    for (int a = 0; a < 256; ++a)
        EXPECT_EQ(RasterRenderer::alphaOf(true, RasterRenderer::transparencyOf(uint8_t(a))), a);
}

// Adds a way to get at a renderer inside an image layer, since the raster renderer's element is
// reached through the layers of a whole GET_IMAGE.
class RasterRendererTest : public ModelTest {
  protected:
    // The renderer element of an image layer of a GET_IMAGE.
    TOruRef<IVxlRenderer> layerRenderer(const std::string& rendererXml) {
        IVxlDocument* document = parse(getImage(
            "<PROPERTIES><ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" "
            "maxy=\"1\" /></PROPERTIES><LAYER type=\"image\" id=\"x\"><DATASET name=\"a.tif\" "
            "workspace=\"w\" />" +
            rendererXml + "</LAYER>"));
        TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(document, VXL_IID_GETIMAGE);
        // From here each step passes a null on when the one before found nothing, so the test sees
        // a single null renderer in place of a crash midway.
        TOruRef<COruObjectList> layers(image ? image->getLayers() : nullptr);
        COruPosition* pos = layers ? layers->getHeadPosition() : nullptr;
        TOruRef<IOruObject> first(pos ? layers->getNext(pos) : nullptr);
        TOruRef<IVxlLayer> layer = oruQuery<IVxlLayer>(first.get(), VXL_IID_LAYER);
        return TOruRef<IVxlRenderer>(layer ? layer->getRenderer() : nullptr);
    }
};

TEST_F(RasterRendererTest, EntriesOfTheRequestReplaceTheColourMap) {
    TOruRef<CZelColorMapImpl> map(new CZelColorMapImpl());
    COruUString old(u"old");
    // An entry from before the parse, so that the count of 3 below also shows that it was removed.
    map->addExact(1, 1, 1, 1, 255, old);
    // The renderer works on this very map. The test reads the result of parse from `map` and later
    // empties it behind the renderer's back.
    TOruRef<RasterRenderer> renderer(new RasterRenderer(*display.get(), map.get()));
    TOruRef<IVxlRenderer> element(
        layerRenderer("<RASTER_RENDERER>"
                      "<RASTER_EXACT value=\"7\" color=\"1,2,3\" transparency=\"0.5\" />"
                      "<RASTER_RANGE lower=\"10\" upper=\"10\" color=\"9,9,9\" />"
                      "<RASTER_RANGE lower=\"20\" upper=\"10\" />"
                      "<RASTER_RANGE lower=\"10\" upper=\"20\" equality=\"UPPER\" />"
                      "<RASTER_RANGE lower=\"30\" upper=\"40\" equality=\"sideways\" "
                      "label=\"mid\" color=\"4,5,6\" />"
                      "<RASTER_OTHER transparency=\"-1\" />"
                      "</RASTER_RENDERER>"));
    ASSERT_TRUE(element);
    // Unusable ranges do not fail the parse. The one with equal bounds and the one with 20 above
    // 10 are dropped with a warning each, which leaves one exact value and two ranges.
    EXPECT_EQ(renderer->parse(element.get()), 1);
    EXPECT_EQ(countLogged("msgMS_W_INVALIDRASTERRANGE"), 2);
    ASSERT_EQ(map->getLookupCount(), 3);
    double low, high;
    unsigned char r, g, b, a;
    int kind;
    COruUString label;
    ASSERT_TRUE(map->getLookup(0, low, high, r, g, b, a, kind, label));
    EXPECT_EQ(low, 7);
    EXPECT_EQ(a, 127);
    // Without a label attribute the text is made from the value, or from both bounds of a range,
    // as in "10 - 20" below.
    EXPECT_EQ(utf8(label), "7");
    ASSERT_TRUE(map->getLookup(1, low, high, r, g, b, a, kind, label));
    EXPECT_EQ(kind, 1) << "equality words ignore case";
    EXPECT_EQ(utf8(label), "10 - 20");
    EXPECT_EQ(r, 0) << "black by default";
    ASSERT_TRUE(map->getLookup(2, low, high, r, g, b, a, kind, label));
    EXPECT_EQ(kind, 2) << "an unknown word is lower";
    EXPECT_EQ(utf8(label), "mid");
    map->getOther(r, g, b, a, label);
    // The transparency of -1 is held to 0, and the label is the default for values outside all
    // entries.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(utf8(label), "Out of range");
    const std::string xml = utf8(renderer->getRendererXML(nullptr));
    // The stored alpha is 127, and it is written as 0.5 again through transparencyOf. The colour
    // stands in single quotes, unlike the other attributes, and the comparison depends on that.
    EXPECT_NE(xml.find("<RASTER_EXACT value=\"7\" color='1,2,3' transparency=\"0.5\" "
                       "label=\"7\" />"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("equality=\"upper\""), std::string::npos) << xml;

    // The legend: one coloured area per entry and one for the other colour.
    {
        TOruRef<LabeledSymbolCollectionCollection> legend(new LabeledSymbolCollectionCollection());
        renderer->getSymbolCollection(nullptr, legend.get());
        ASSERT_EQ(legend->getCount(), 1);
        TOruRef<ILabeledSymbolCollection> entries(legend->get(0));
        EXPECT_EQ(entries->getType(), 1);
        // Three entries of the map and one for the other colour.
        EXPECT_EQ(entries->getCount(), 4);
    }
    // A map without entries gives no renderer text and no legend, not even
    // the other colour.
    map->clear();
    EXPECT_TRUE(renderer->getRendererXML(nullptr).isEmpty());
    TOruRef<LabeledSymbolCollectionCollection> none(new LabeledSymbolCollectionCollection());
    renderer->getSymbolCollection(nullptr, none.get());
    EXPECT_EQ(none->getCount(), 0);
}

} // namespace
