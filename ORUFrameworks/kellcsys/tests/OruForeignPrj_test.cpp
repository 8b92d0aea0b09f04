// Coordinate systems read from .prj texts written by other programs: a
// projected system without its own linear unit and on a prime meridian other
// than Greenwich, checked against GDAL/OSR on the points of the data it came with.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <cpl_error.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "COruCoordSys.h"
#include "COruPointCoordSysApplicator.h"
#include "CsysTestSupport.h"
#include "OruApplicators.h"
#include "projeng.h"

using namespace csystest;

namespace {

std::string wagnerPrjText() {
    const char* src = std::getenv("ORU_TEST_SOURCE_DIR");
    std::ifstream in(std::string(src ? src : ".") +
                     "/tests/fixtures/ne_50m_populated_places_simple.prj");
    std::string line;
    std::getline(in, line);
    return line;
}

// Cities of the populated places layer: the point of the file and the
// latitude and longitude of its own attributes.
struct FileCity {
    const char* name;
    double x, y;
    double lon, lat;
};
const FileCity kFileCities[] = {
    {"Wellington", 13034921.8935592, -5531467.68435245, 174.78327429100, -41.29997393930},
    {"Quito", -8648186.65204916, -27537.4750542965, -78.50005110850, -0.21498818065},
    {"Suva", 15448557.1793797, -2544724.7395672, 178.44170731500, -18.13301593140},
    {"Honolulu", -15198206.9251745, 2976937.91251884, -157.85799788600, 21.30687644350},
    {"Stockholm", 555333.637004797, 6834685.30740273, 18.09733473280, 59.35075995430},
    {"Cape Town", 744755.413388547, -4142214.18822504, 18.43498815780, -33.92001096720},
    {"Anadyr", 9901656.6656301, 7967078.13727076, 177.47499629600, 64.73699037590},
    {"Nukualofa", 15776760.9338658, -2985111.60235263, -175.22056447800, -21.13851235670},
    {"Apia", 16500285.0817506, -1980681.36807485, -171.73864160900, -13.84154504240},
};

// The same system as GDAL reads it once its linear unit is given (metres).
struct OsrWagner {
    OsrWagner() {
        // GDAL says aloud where its engine has no inverse of a projection.
        CPLPushErrorHandler(CPLQuietErrorHandler);
        std::string text = wagnerPrjText();
        text.insert(text.rfind(']'), ",UNIT[\"metre\",1]");
        ok = wagner.importFromWkt(text.c_str()) == OGRERR_NONE &&
             wgs84.importFromEPSG(4326) == OGRERR_NONE;
        wagner.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (ok) {
            forward.reset(OGRCreateCoordinateTransformation(&wgs84, &wagner));
            inverse.reset(OGRCreateCoordinateTransformation(&wagner, &wgs84));
        }
        ok = ok && forward;
    }
    ~OsrWagner() { CPLPopErrorHandler(); }
    OGRSpatialReference wagner, wgs84;
    std::unique_ptr<OGRCoordinateTransformation> forward, inverse;
    bool ok = false;
};

} // namespace

TEST(OruForeignPrjTest, ProjectedSystemWithoutLinearUnitIsInMetres) {
    const std::string text = wagnerPrjText();
    ASSERT_FALSE(text.empty());
    TOruRef<COruCoordSys> cs(makeCsText(text.c_str()));
    ASSERT_FALSE(cs->isNull()) << "error " << cs->getCoordSysError();
    EXPECT_FALSE(cs->isGeographic());
    COruString unitName;
    double factor = 0;
    int kind = 0;
    ASSERT_EQ(cs->getUnits(unitName, factor, kind), 1);
    EXPECT_EQ(kind, 11);
    EXPECT_DOUBLE_EQ(factor, 1.0);
    EXPECT_DOUBLE_EQ(cs->getPrimem(), 10.0);
    // The text form names the unit, and reads back as the same system.
    const std::string written = static_cast<const char*>(cs->coordSysString());
    EXPECT_NE(written.find("UNIT[\"metre\",1"), std::string::npos) << written;
    TOruRef<COruCoordSys> back(makeCsText(written.c_str()));
    EXPECT_TRUE(back->isEqual(cs.get())) << written;
}

TEST(OruForeignPrjTest, FilePointsComeOutWhereOsrPutsThem) {
    OsrWagner osr;
    ASSERT_TRUE(osr.ok);
    TOruRef<COruCoordSys> cs(makeCsText(wagnerPrjText().c_str()));
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    ASSERT_FALSE(cs->isNull());
    for (const FileCity& c : kFileCities) {
        SCOPED_TRACE(c.name);
        COruPt p(c.x, c.y);
        ASSERT_EQ(cs->project(p, wgs.get()), 1);
        // GDAL's own inverse where its engine has one; else its forward
        // conversion must bring the point back onto the file's point (0.01 m
        // is well below 1e-6 degrees).
        double ix = c.x, iy = c.y;
        if (osr.inverse && osr.inverse->Transform(1, &ix, &iy) && std::isfinite(ix) &&
            std::fabs(ix) <= 360) {
            EXPECT_NEAR(std::remainder(p.x - ix, 360.0), 0.0, 1e-6);
            EXPECT_NEAR(p.y, iy, 1e-6);
        }
        double fx = p.x, fy = p.y;
        ASSERT_TRUE(osr.forward->Transform(1, &fx, &fy));
        EXPECT_NEAR(fx, c.x, 0.01);
        EXPECT_NEAR(fy, c.y, 0.01);
        // The file was made on a slightly smaller sphere: the city lies
        // within a degree of its own attributes (not 10 degrees off, as it
        // would be with the prime meridian left out).
        EXPECT_NEAR(std::remainder(p.x - c.lon, 360.0), 0.0, 1.0) << p.x;
        EXPECT_NEAR(p.y, c.lat, 1.0);

        // And back from WGS 84 into the file's system, as OSR does it.
        COruPt q(c.lon, c.lat);
        ASSERT_EQ(wgs->project(q, cs.get()), 1);
        double gx = c.lon, gy = c.lat;
        ASSERT_TRUE(osr.forward->Transform(1, &gx, &gy));
        EXPECT_NEAR(q.x, gx, 1e-3);
        EXPECT_NEAR(q.y, gy, 1e-3);
    }
}

TEST(OruForeignPrjTest, PrimeMeridianIsAppliedWithoutDatumTransformation) {
    // A geographic system on a prime meridian at 10E and a projected one on
    // it: longitudes count from 10E, and reach WGS 84 moved by 10 degrees.
    const char* geog = "GEOGCS[\"WGS 84 10E\",DATUM[\"WGS_1984\",SPHEROID[\"WGS84\",6378137,"
                       "298.257223563]],PRIMEM[\"10E\",10],UNIT[\"degree\",0.0174532925199433]]";
    TOruRef<COruCoordSys> cs(makeCsText(geog));
    TOruRef<COruCoordSys> wgs(makeCs(4326));
    ASSERT_FALSE(cs->isNull());
    EXPECT_DOUBLE_EQ(cs->getPrimem(), 10.0);
    struct Case {
        double x, y, lon, lat;
    } const cases[] = {{0, 0, 10, 0}, {-10, 45, 0, 45}, {170, -30, 180, -30}, {-180, 60, -170, 60}};
    for (const Case& c : cases) {
        COruPt p(c.x, c.y);
        ASSERT_EQ(cs->project(p, wgs.get()), 1);
        EXPECT_NEAR(p.x, c.lon, 1e-9) << c.x;
        EXPECT_NEAR(p.y, c.lat, 1e-9) << c.x;
        ASSERT_EQ(wgs->project(p, cs.get()), 1);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
    }
    // Into a system on the same meridian nothing moves.
    TOruRef<COruCoordSys> wagner(makeCsText(wagnerPrjText().c_str()));
    COruPt a(0, 0);
    ASSERT_EQ(cs->project(a, wagner.get()), 1);
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(a.y, 0, 1e-6);
}

TEST(OruForeignPrjTest, CitiesLandOnTheirPlacesOfAWebMercatorMap) {
    // The layer's features as a map in web Mercator gets them: the cities
    // east of 170W (west of the file's own edge at 170W) included.
    TOruRef<COruCoordSys> cs(makeCsText(wagnerPrjText().c_str()));
    TOruRef<COruCoordSys> merc(makeCs(3857));
    ASSERT_FALSE(cs->isNull());
    TOruRef<COruPointCoordSysApplicator> a(new COruPointCoordSysApplicator(*cs.get(), *merc.get()));
    for (const FileCity& c : kFileCities) {
        SCOPED_TRACE(c.name);
        TOruRef<COruMultiPointImpl> mp(makeMultiPoint({COruPt(c.x, c.y)}));
        TOruRef<IOruGeometry> r(FeatureGeometryApplicator(mp.get(), *a.get()));
        ASSERT_TRUE(r);
        std::vector<Pts> parts = partsOf(r.get());
        ASSERT_EQ(parts.size(), 1u);
        ASSERT_EQ(parts[0].size(), 1u);
        const double radius = 6378137.0;
        const double lon = parts[0][0].x / radius * 180.0 / M_PI;
        const double lat =
            (2 * std::atan(std::exp(parts[0][0].y / radius)) - M_PI / 2) * 180.0 / M_PI;
        const double dlon = std::remainder(lon - c.lon, 360.0);
        EXPECT_NEAR(dlon, 0.0, 1.0) << lon;
        EXPECT_NEAR(lat, c.lat, 1.0);
    }
}

TEST(OruForeignPrjTest, CountriesLandOnTheirPlacesOfAWebMercatorMap) {
    // The countries of the same data set (read here by GDAL), as a map in
    // web Mercator draws them: each where it lies on the globe.
    const char* shared = std::getenv("ORU_SHARED_DATA");
    const std::string path =
        std::string(shared ? shared : "") +
        "/natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp";
    GDALAllRegister();
    struct Quiet { // GDAL says aloud that it cannot read the .prj
        Quiet() { CPLPushErrorHandler(CPLQuietErrorHandler); }
        ~Quiet() { CPLPopErrorHandler(); }
    } quiet;
    GDALDataset* ds = static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    if (!ds)
        GTEST_SKIP() << "no " << path;
    struct Country {
        const char* name;
        double west, south, east, north; // degrees
    } const countries[] = {
        {"Sweden", 11.1, 55.3, 24.2, 69.1},
        {"Ecuador", -91.7, -5.0, -75.2, 1.7},
        {"Samoa", -172.8, -14.1, -171.4, -13.4},
        {"Japan", 122.9, 24.2, 145.8, 45.5},
    };
    TOruRef<COruCoordSys> cs(makeCsText(wagnerPrjText().c_str()));
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<COruPointCoordSysApplicator> a(new COruPointCoordSysApplicator(*cs.get(), *merc.get()));
    int found = 0;
    for (auto& feature : *ds->GetLayer(0)) {
        const char* name = feature->GetFieldAsString("name");
        const Country* want = nullptr;
        for (const Country& c : countries)
            if (std::strcmp(c.name, name) == 0)
                want = &c;
        OGRGeometry* g = feature->GetGeometryRef();
        if (!want || !g)
            continue;
        SCOPED_TRACE(name);
        ++found;
        std::vector<Pts> rings;
        auto addPolygon = [&rings](const OGRPolygon* pg) {
            for (int r = 0; r <= pg->getNumInteriorRings(); ++r) {
                const OGRLinearRing* lr =
                    r == 0 ? pg->getExteriorRing() : pg->getInteriorRing(r - 1);
                Pts pts;
                for (int i = 0; i < lr->getNumPoints(); ++i)
                    pts.push_back(COruPt(lr->getX(i), lr->getY(i)));
                rings.push_back(pts);
            }
        };
        if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon) {
            for (const OGRPolygon* pg : *g->toMultiPolygon())
                addPolygon(pg);
        } else {
            addPolygon(g->toPolygon());
        }
        TOruRef<COruPolygonImpl> pg(makePolygon(rings));
        TOruRef<IOruGeometry> r(FeatureGeometryApplicator(pg.get(), *a.get()));
        ASSERT_TRUE(r);
        const Env e = envelopeOf(r.get());
        const double radius = 6378137.0;
        auto lonOf = [&](double x) { return x / radius * 180.0 / M_PI; };
        auto latOf = [&](double y) {
            return (2 * std::atan(std::exp(y / radius)) - M_PI / 2) * 180.0 / M_PI;
        };
        EXPECT_NEAR(lonOf(e.minX), want->west, 1.0);
        EXPECT_NEAR(lonOf(e.maxX), want->east, 1.0);
        EXPECT_NEAR(latOf(e.minY), want->south, 1.0);
        EXPECT_NEAR(latOf(e.maxY), want->north, 1.0);
    }
    EXPECT_EQ(found, 4);
    GDALClose(ds);
}

namespace {

const char* const kGeog10E =
    "GEOGCS[\"WGS 84 10E\",DATUM[\"WGS_1984\",SPHEROID[\"WGS84\",6378137,"
    "298.257223563]],PRIMEM[\"10E\",10],UNIT[\"degree\",0.0174532925199433]]";
const char* const kGeogFerro =
    "GEOGCS[\"MGI (Ferro)\",DATUM[\"Militar_Geographische_Institut_Ferro\","
    "SPHEROID[\"Bessel 1841\",6377397.155,299.1528128]],PRIMEM[\"Ferro\",-17.666666667],"
    "UNIT[\"degree\",0.0174532925199433]]";

// The systems a map's area is carried into, as the data's .prj names them.
enum class Layer { Wagner10E, WagnerGreenwich, Geog10E, GeogFerro, Wgs84 };

std::string layerText(Layer layer) {
    std::string text = wagnerPrjText();
    if (layer == Layer::WagnerGreenwich)
        text.replace(text.find("PRIMEM[\"10E\",10]"), 16, "PRIMEM[\"Greenwich\",0]");
    if (layer == Layer::GeogFerro)
        return kGeogFerro;
    return layer == Layer::Geog10E ? std::string(kGeog10E) : text;
}

TOruRef<COruCoordSys> layerCs(Layer layer) {
    return layer == Layer::Wgs84 ? makeCs(4326) : makeCsText(layerText(layer).c_str());
}

// Where GDAL puts lon/lat points of WGS 84 in the layer's system.
struct OsrLayer {
    explicit OsrLayer(Layer layer) {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        std::string text = layerText(layer);
        if (layer == Layer::Wagner10E || layer == Layer::WagnerGreenwich)
            text.insert(text.rfind(']'), ",UNIT[\"metre\",1]");
        ok = (layer == Layer::Wgs84 ? srs.importFromEPSG(4326) : srs.importFromWkt(text.c_str())) ==
                 OGRERR_NONE &&
             wgs84.importFromEPSG(4326) == OGRERR_NONE;
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        if (ok)
            forward.reset(OGRCreateCoordinateTransformation(&wgs84, &srs));
        ok = ok && forward;
        geographic = layer == Layer::Geog10E || layer == Layer::GeogFerro || layer == Layer::Wgs84;
    }
    ~OsrLayer() { CPLPopErrorHandler(); }
    bool place(double lon, double lat, double& x, double& y) const {
        x = lon;
        y = lat;
        if (!forward->Transform(1, &x, &y))
            return false;
        if (geographic) // the layer's longitudes lie within one turn
            x = std::remainder(x, 360.0);
        return true;
    }
    OGRSpatialReference srs, wgs84;
    std::unique_ptr<OGRCoordinateTransformation> forward;
    bool ok = false, geographic = false;
};

struct Rect {
    double minX, minY, maxX, maxY;
    bool holds(double x, double y) const {
        return x >= minX && x <= maxX && y >= minY && y <= maxY;
    }
};

} // namespace

TEST(OruForeignPrjTest, MapAreaCarriedIntoTheLayersSystemCoversWhatTheMapShows) {
    // A map's area in lon/lat, requested in web Mercator (or in lon/lat), as
    // the map grows it (by 1 %) and carries it into the layer's system for
    // the search: every point of the area must lie in the carried filter, at
    // the place GDAL gives it in that system. The Wagner layer's map is cut
    // at 170W, not at the 180th meridian.
    struct Case {
        const char* what;
        int request;
        Layer layer;
        double west, south, east, north;
    } const cases[] = {
        {"whole world", 3857, Layer::Wagner10E, -180, -85, 180, 85},
        {"east of 169W", 3857, Layer::Wagner10E, -169, -85, 180, 85},
        {"west of 170E", 3857, Layer::Wagner10E, -180, -85, 170, 85},
        {"Central America", 3857, Layer::Wagner10E, -130, -10, -50, 40},
        {"over the seam", 3857, Layer::Wagner10E, -178, 40, -160, 60},
        {"whole world in lon/lat", 4326, Layer::Wagner10E, -180, -85, 180, 85},
        {"lon/lat layer", 3857, Layer::Wgs84, -180, -85, 180, 85},
        {"lon/lat layer on 10E", 3857, Layer::Geog10E, -180, -85, 180, 85},
        {"lon/lat layer on 10E, region", 3857, Layer::Geog10E, -20, -40, 60, 40},
        {"lon/lat layer on Ferro", 3857, Layer::GeogFerro, -180, -85, 180, 85},
        {"lon/lat layer on Ferro, region", 3857, Layer::GeogFerro, -20, -40, 60, 40},
        {"lon/lat layer on Ferro, over its seam", 3857, Layer::GeogFerro, 150, -40, 175, 40},
        {"lon/lat layer on Ferro, east of its seam", 4326, Layer::GeogFerro, 165, -40, 178, 40},
        {"Greenwich Wagner", 3857, Layer::WagnerGreenwich, -180, -85, 180, 85},
        {"Greenwich Wagner, region", 3857, Layer::WagnerGreenwich, -130, -10, -50, 40},
    };
    const double radius = 6378137.0, rad = M_PI / 180.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OsrLayer osr(c.layer);
        ASSERT_TRUE(osr.ok);
        double x0 = c.west, y0 = c.south, x1 = c.east, y1 = c.north;
        if (c.request == 3857) {
            x0 = radius * x0 * rad;
            x1 = radius * x1 * rad;
            y0 = radius * std::log(std::tan(M_PI / 4 + y0 * rad / 2));
            y1 = radius * std::log(std::tan(M_PI / 4 + y1 * rad / 2));
        }
        const double gx = (x1 - x0) * 0.005, gy = (y1 - y0) * 0.005;
        TOruRef<COruPolygonImpl> area(makePolygon(
            {{{x0 - gx, y0 - gy}, {x0 - gx, y1 + gy}, {x1 + gx, y1 + gy}, {x1 + gx, y0 - gy}}}));
        TOruRef<COruCoordSys> from(makeCs(c.request));
        TOruRef<COruCoordSys> to(layerCs(c.layer));
        TOruRef<COruPointCoordSysApplicator> a(
            new COruPointCoordSysApplicator(*from.get(), *to.get()));
        TOruRef<IOruGeometry> carried(FilterEnvelopeApplicator(area.get(), *a.get()));
        ASSERT_TRUE(carried);
        std::vector<Rect> rects;
        for (const Pts& ring : partsOf(carried.get())) {
            ASSERT_EQ(ring.size(), 5u);
            rects.push_back({ring[0].x, ring[0].y, ring[2].x, ring[2].y});
        }
        // Where GDAL puts a grid of the area (every half degree, edges and
        // the seam's meridian included): the envelope of the map's area and
        // of the area grown.
        auto image = [&](double west, double south, double east, double north, auto&& each) {
            Rect e{1e300, 1e300, -1e300, -1e300};
            const int nx = static_cast<int>(std::ceil((east - west) / 0.5));
            const int ny = static_cast<int>(std::ceil((north - south) / 0.5));
            for (int i = 0; i <= nx; ++i) {
                for (int j = 0; j <= ny; ++j) {
                    const double lon = std::fmin(west + 0.5 * i, east);
                    const double lat = std::fmin(south + 0.5 * j, north);
                    double x, y;
                    if (!osr.place(lon, lat, x, y))
                        continue;
                    e = {std::fmin(e.minX, x), std::fmin(e.minY, y), std::fmax(e.maxX, x),
                         std::fmax(e.maxY, y)};
                    each(lon, lat, x, y);
                }
            }
            return e;
        };
        std::vector<std::array<double, 4>> shown;
        const Rect shownBox = image(c.west, c.south, c.east, c.north,
                                    [&](double lon, double lat, double x, double y) {
                                        shown.push_back({lon, lat, x, y});
                                    });
        // Points on the filter's edge within rounding of the two programs.
        const double tx = (shownBox.maxX - shownBox.minX) * 1e-9,
                     ty = (shownBox.maxY - shownBox.minY) * 1e-9;
        int missed = 0;
        for (const auto& p : shown) {
            bool in = false;
            for (const Rect& r : rects)
                in = in ||
                     Rect{r.minX - tx, r.minY - ty, r.maxX + tx, r.maxY + ty}.holds(p[2], p[3]);
            if (!in && ++missed <= 3)
                ADD_FAILURE() << "lon " << p[0] << " lat " << p[1] << " (" << p[2] << ", " << p[3]
                              << ") is not in the filter";
        }
        EXPECT_EQ(missed, 0);
        // No wider than the grown area's envelope and a hundredth.
        double gw = c.west - (c.east - c.west) * 0.005, ge = c.east + (c.east - c.west) * 0.005;
        double gs = c.south - (c.north - c.south) * 0.005,
               gn = c.north + (c.north - c.south) * 0.005;
        if (c.request == 3857) {
            gs = (2 * std::atan(std::exp((y0 - gy) / radius)) - M_PI / 2) / rad;
            gn = (2 * std::atan(std::exp((y1 + gy) / radius)) - M_PI / 2) / rad;
        }
        const Rect grown =
            image(std::fmax(gw, -180.0), std::fmax(gs, -85.0511), std::fmin(ge, 180.0),
                  std::fmin(gn, 85.0511), [](double, double, double, double) {});
        const double mx = (grown.maxX - grown.minX) * 0.01, my = (grown.maxY - grown.minY) * 0.01;
        for (const Rect& r : rects) {
            EXPECT_GE(r.minX, grown.minX - mx);
            EXPECT_LE(r.maxX, grown.maxX + mx);
            EXPECT_GE(r.minY, grown.minY - my);
            EXPECT_LE(r.maxY, grown.maxY + my);
        }
    }
}

TEST(OruForeignPrjTest, WholeWorldMapKeepsEveryCountryWhole) {
    // The countries of the Wagner data set (read by GDAL) against a whole
    // world map's filter carried from web Mercator: the search keeps every
    // one, and the clip to the filter keeps all of each that lies between
    // 85S and 85N (all but Antarctica).
    const char* shared = std::getenv("ORU_SHARED_DATA");
    const std::string path =
        std::string(shared ? shared : "") +
        "/natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp";
    GDALAllRegister();
    if (!OGRGeometryFactory::haveGEOS())
        GTEST_SKIP() << "GDAL without GEOS";
    struct Quiet {
        Quiet() { CPLPushErrorHandler(CPLQuietErrorHandler); }
        ~Quiet() { CPLPopErrorHandler(); }
    } quiet;
    std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
    if (!ds)
        GTEST_SKIP() << "no " << path;

    const double m = 20037508.342789244, y85 = 19971868.880408563;
    TOruRef<COruPolygonImpl> area(makePolygon({{{-m * 1.005, -y85 * 1.005},
                                                {-m * 1.005, y85 * 1.005},
                                                {m * 1.005, y85 * 1.005},
                                                {m * 1.005, -y85 * 1.005}}}));
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<COruCoordSys> wagner(makeCsText(wagnerPrjText().c_str()));
    TOruRef<COruPointCoordSysApplicator> a(
        new COruPointCoordSysApplicator(*merc.get(), *wagner.get()));
    TOruRef<IOruGeometry> carried(FilterEnvelopeApplicator(area.get(), *a.get()));
    ASSERT_TRUE(carried);
    OGRMultiPolygon filter;
    std::vector<Rect> rects;
    for (const Pts& ring : partsOf(carried.get())) {
        ASSERT_EQ(ring.size(), 5u);
        rects.push_back({ring[0].x, ring[0].y, ring[2].x, ring[2].y});
        OGRLinearRing lr;
        for (const COruPt& p : ring)
            lr.addPoint(p.x, p.y);
        OGRPolygon pg;
        pg.addRing(&lr);
        filter.addGeometry(&pg);
    }
    std::unique_ptr<OGRGeometry> cover(filter.UnionCascaded());
    ASSERT_TRUE(cover);

    int countries = 0, kept = 0;
    for (auto& feature : *ds->GetLayer(0)) {
        OGRGeometry* g = feature->GetGeometryRef();
        if (!g)
            continue;
        ++countries;
        const std::string name = feature->GetFieldAsString("name");
        SCOPED_TRACE(name);
        OGREnvelope e;
        g->getEnvelope(&e);
        bool found = false;
        for (const Rect& r : rects)
            found = found ||
                    (e.MinX <= r.maxX && r.minX <= e.MaxX && e.MinY <= r.maxY && r.minY <= e.MaxY);
        kept += found ? 1 : 0;
        if (name == "Antarctica")
            continue;
        std::unique_ptr<OGRGeometry> inside(g->Intersection(cover.get()));
        ASSERT_TRUE(inside);
        const double whole = OGR_G_Area(OGRGeometry::ToHandle(g));
        EXPECT_NEAR(OGR_G_Area(OGRGeometry::ToHandle(inside.get())), whole, whole * 1e-9);
    }
    EXPECT_EQ(countries, 241);
    EXPECT_EQ(kept, countries);
}

namespace {

// Within tol of a ring's edge, or inside the rings by the even-odd rule.
bool coveredBy(const std::vector<Pts>& rings, double x, double y, double tol) {
    bool in = false;
    for (const Pts& ring : rings) {
        for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const COruPt &a = ring[j], &b = ring[i];
            if ((a.y > y) != (b.y > y) && x < a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y))
                in = !in;
            const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
            const double t =
                len > 0 ? std::fmin(1.0, std::fmax(0.0, ((x - a.x) * dx + (y - a.y) * dy) / len))
                        : 0.0;
            if (std::hypot(a.x + t * dx - x, a.y + t * dy - y) <= tol)
                return true;
        }
    }
    return in;
}

} // namespace

TEST(OruForeignPrjTest, SearchFilterCarriedIntoTheLayersSystemCoversAllOfIt) {
    // A search's filter polygon (an area in lon/lat, grown by 1 %, sent in
    // web Mercator or in lon/lat) carried into the layer's system: every
    // point of the area lies in the carried polygon at the place GDAL gives
    // it, also on the seam of the Wagner layer's map (170W), and the carried
    // polygon reaches no further than the grown area does.
    struct Case {
        const char* what;
        int request;
        Layer layer;
        double west, south, east, north;
    } const cases[] = {
        {"whole world", 3857, Layer::Wagner10E, -180, -85, 180, 85},
        {"whole world in lon/lat", 4326, Layer::Wagner10E, -180, -89, 180, 89},
        {"over the seam", 4326, Layer::Wagner10E, -178, 40, -160, 60},
        {"over the seam, from the south", 3857, Layer::Wagner10E, -175, -60, -150, 5},
        {"Samoa and Tonga, edges on the seam's turns", 3857, Layer::Wagner10E, -176, -22, -168,
         -12},
        {"Central America", 3857, Layer::Wagner10E, -130, -10, -50, 40},
        {"lon/lat layer on 10E", 3857, Layer::Geog10E, -180, -85, 180, 85},
        {"lon/lat layer on 10E, region", 3857, Layer::Geog10E, -20, -40, 60, 40},
        {"lon/lat layer on Ferro", 3857, Layer::GeogFerro, -180, -85, 180, 85},
        {"lon/lat layer on Ferro, region", 3857, Layer::GeogFerro, -20, -40, 60, 40},
        {"lon/lat layer on Ferro, over its seam", 4326, Layer::GeogFerro, 150, -40, 175, 40},
        {"lon/lat layer on Ferro, east of its seam", 3857, Layer::GeogFerro, 165, -40, 178, 40},
        {"Greenwich Wagner", 3857, Layer::WagnerGreenwich, -180, -85, 180, 85},
    };
    const double radius = 6378137.0, rad = M_PI / 180.0;
    auto mercY = [&](double lat) { return radius * std::log(std::tan(M_PI / 4 + lat * rad / 2)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OsrLayer osr(c.layer);
        ASSERT_TRUE(osr.ok);
        double x0 = c.west, y0 = c.south, x1 = c.east, y1 = c.north;
        if (c.request == 3857) {
            x0 *= radius * rad;
            x1 *= radius * rad;
            y0 = mercY(y0);
            y1 = mercY(y1);
        }
        const double gx = (x1 - x0) * 0.005, gy = (y1 - y0) * 0.005;
        TOruRef<COruPolygonImpl> area(makePolygon(
            {{{x0 - gx, y0 - gy}, {x0 - gx, y1 + gy}, {x1 + gx, y1 + gy}, {x1 + gx, y0 - gy}}}));
        TOruRef<COruCoordSys> from(makeCs(c.request));
        TOruRef<COruCoordSys> to(layerCs(c.layer));
        TOruRef<COruPointCoordSysApplicator> a(
            new COruPointCoordSysApplicator(*from.get(), *to.get()));
        TOruRef<IOruGeometry> carried(FilterGeometryApplicator(area.get(), *a.get()));
        ASSERT_TRUE(carried);
        const std::vector<Pts> rings = partsOf(carried.get());
        ASSERT_FALSE(rings.empty());
        Rect box{1e300, 1e300, -1e300, -1e300};
        for (const Pts& ring : rings)
            for (const COruPt& p : ring)
                box = {std::fmin(box.minX, p.x), std::fmin(box.minY, p.y), std::fmax(box.maxX, p.x),
                       std::fmax(box.maxY, p.y)};
        // A grid of the area, its edges and the seam's meridian (every
        // quarter degree) where it crosses the area.
        std::vector<std::array<double, 2>> grid;
        const double step = std::fmax(0.5, (c.east - c.west) / 180.0);
        for (double lon = c.west;; lon = std::fmin(lon + step, c.east)) {
            for (double lat = c.south;; lat = std::fmin(lat + step, c.north)) {
                grid.push_back({lon, lat});
                if (lat == c.north)
                    break;
            }
            if (lon == c.east)
                break;
        }
        if (c.west < -170 && c.east > -170)
            for (double lat = c.south; lat <= c.north; lat += 0.25)
                grid.push_back({-170.0, lat});
        Rect shown{1e300, 1e300, -1e300, -1e300};
        int missed = 0;
        for (const auto& g : grid) {
            double x, y;
            if (!osr.place(g[0], g[1], x, y))
                continue;
            shown = {std::fmin(shown.minX, x), std::fmin(shown.minY, y), std::fmax(shown.maxX, x),
                     std::fmax(shown.maxY, y)};
            if (!coveredBy(rings, x, y, (box.maxX - box.minX) * 1e-9) && ++missed <= 3)
                ADD_FAILURE() << "lon " << g[0] << " lat " << g[1] << " (" << x << ", " << y
                              << ") is not in the filter";
        }
        EXPECT_EQ(missed, 0);
        // No wider than what the area shows and a hundredth, and a sixtieth
        // on the seam (the grown area and the outline's margin).
        const double mx = (shown.maxX - shown.minX) / 60, my = (shown.maxY - shown.minY) / 60;
        EXPECT_GE(box.minX, shown.minX - mx);
        EXPECT_LE(box.maxX, shown.maxX + mx);
        EXPECT_GE(box.minY, shown.minY - my);
        EXPECT_LE(box.maxY, shown.maxY + my);
    }
}

TEST(OruForeignPrjTest, LayerOnFerroFindsEveryCountryTheMapShows) {
    // The bundled countries with their coordinates taken as longitudes from
    // Ferro (17.67W): a web Mercator map's area carried into that system
    // meets every country that lies in the map (read and tested by GDAL).
    const char* src = std::getenv("ORU_TEST_SOURCE_DIR");
    const std::string path = std::string(src ? src : ".") +
                             "/../../VurEvered/RequestModel/tests/fixtures/naturalearth_lowres.shp";
    GDALAllRegister();
    if (!OGRGeometryFactory::haveGEOS())
        GTEST_SKIP() << "GDAL without GEOS";
    std::unique_ptr<GDALDataset> ds(static_cast<GDALDataset*>(
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)));
    ASSERT_TRUE(ds) << path;
    struct Case {
        const char* what;
        double west, south, east, north; // degrees from Greenwich
        int atLeast;                     // countries in the map
    } const cases[] = {
        {"Africa and Europe", -20, -40, 60, 40, 60},
        {"whole world", -180, -85, 180, 85, 170},
        {"east of the seam", 163, -40, 179, 70, 1},
    };
    const double radius = 6378137.0, rad = M_PI / 180.0, ferro = -17.666666667;
    auto mercY = [&](double lat) { return radius * std::log(std::tan(M_PI / 4 + lat * rad / 2)); };
    TOruRef<COruCoordSys> merc(makeCs(3857));
    TOruRef<COruCoordSys> layer(makeCsText(kGeogFerro));
    TOruRef<COruPointCoordSysApplicator> a(
        new COruPointCoordSysApplicator(*merc.get(), *layer.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double x0 = c.west * radius * rad, x1 = c.east * radius * rad;
        const double y0 = mercY(c.south), y1 = mercY(c.north);
        const double gx = (x1 - x0) * 0.005, gy = (y1 - y0) * 0.005;
        TOruRef<COruPolygonImpl> area(makePolygon(
            {{{x0 - gx, y0 - gy}, {x0 - gx, y1 + gy}, {x1 + gx, y1 + gy}, {x1 + gx, y0 - gy}}}));
        TOruRef<IOruGeometry> carried(FilterEnvelopeApplicator(area.get(), *a.get()));
        ASSERT_TRUE(carried);
        std::vector<Rect> rects;
        for (const Pts& ring : partsOf(carried.get()))
            rects.push_back({ring[0].x, ring[0].y, ring[2].x, ring[2].y});
        // The map in the layer's coordinates: one box, or two where it
        // crosses the layer's 180th meridian.
        const double west = std::remainder(c.west - ferro, 360.0);
        double east = std::remainder(c.east - ferro, 360.0);
        if (c.east - c.west >= 360.0)
            east = west + 360.0;
        else if (east < west)
            east += 360.0;
        OGRMultiPolygon shown;
        for (double turn : {0.0, -360.0}) {
            OGRLinearRing lr;
            for (const auto& p : {std::array<double, 2>{west, c.south},
                                  {west, c.north},
                                  {east, c.north},
                                  {east, c.south},
                                  {west, c.south}})
                lr.addPoint(p[0] + turn, p[1]);
            OGRPolygon pg;
            pg.addRing(&lr);
            shown.addGeometry(&pg);
        }
        int inMap = 0, missed = 0;
        for (auto& feature : *ds->GetLayer(0)) {
            OGRGeometry* g = feature->GetGeometryRef();
            if (!g || !g->Intersects(&shown))
                continue;
            ++inMap;
            OGREnvelope e;
            g->getEnvelope(&e);
            bool found = false;
            for (const Rect& r : rects)
                found = found || (e.MinX <= r.maxX && r.minX <= e.MaxX && e.MinY <= r.maxY &&
                                  r.minY <= e.MaxY);
            if (!found && ++missed <= 3)
                ADD_FAILURE() << feature->GetFieldAsString("name") << " is not found";
        }
        EXPECT_GE(inMap, c.atLeast);
        EXPECT_EQ(missed, 0);
    }
}
