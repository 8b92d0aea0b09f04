// Coordinate systems read from .prj texts written by other programs: a
// projected system without its own linear unit and on a prime meridian other
// than Greenwich, checked against GDAL/OSR on the points of the data it came with.

#include <gtest/gtest.h>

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
