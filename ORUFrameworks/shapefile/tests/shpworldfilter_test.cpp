// Area searches of a layer in a world projection whose map is cut at a
// meridian other than the 180th, with filters sent in another system.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "COruCoordSys.h"
#include "COruPolygonImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruString.h"
#include "COruVariant.h"
#include "CShpShapeFileImpl.h"
#include "IOruCursor.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "kellgeomops.h"
#include "shptesthelp.h"

namespace {

TOruRef<COruCoordSys> worldFilterCs(int code) {
    TOruRef<COruCoordSys> cs(new COruCoordSys);
    cs->setCoordSysID(code);
    return cs;
}

TOruRef<IOruFeatureGeometry> worldFilterBox(double x0, double y0, double x1, double y1) {
    COruPt pts[5] = {COruPt(x0, y0), COruPt(x0, y1), COruPt(x1, y1), COruPt(x1, y0),
                     COruPt(x0, y0)};
    unsigned long start = 0;
    return TOruRef<IOruFeatureGeometry>(new COruPolygonImpl(pts, 5, 1, &start, 0, nullptr, 0.0));
}

// Every record's name and shape, the shape in the given system (or the
// layer's own), found by the filter (or all without one).
std::map<long, std::pair<std::string, TOruRef<IOruFeatureGeometry>>>
worldFilterSearch(CShpShapeFileImpl* fc, IOruCoordSys* featureCs, IOruCoordSys* filterCs,
                  IOruFeatureGeometry* filter) {
    TOruRef<COruSpatialQueryImpl> q(
        new COruSpatialQueryImpl(COruUString("#ID# name #SHAPE#"), COruUString(), COruUString()));
    if (featureCs)
        q->setFeatureCoordSys(featureCs);
    if (filter) {
        q->setFilterCoordSys(filterCs);
        TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*filter, 1));
        q->addSpatialFilter(f.get());
    }
    std::map<long, std::pair<std::string, TOruRef<IOruFeatureGeometry>>> out;
    TOruRef<IOruCursor> c(fc->search(q.get()));
    EXPECT_TRUE(c && c->isValid());
    while (c && c->hasMore()) {
        TOruRef<IOruRow> row(c->next());
        if (!row) {
            ADD_FAILURE() << "no row while the cursor has more";
            break;
        }
        TOruRef<COruVariant> id(row->getValue(row->find(COruUString("#ID#"))));
        TOruRef<COruVariant> name(row->getValue(row->find(COruUString("name"))));
        TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(row.get(), ORU_IID_FEATURE);
        auto& entry = out[long(*id.get())];
        entry.first = static_cast<const char*>(COruString(COruUString(*name.get())));
        if (feature)
            entry.second.reset(feature->getGeometry());
    }
    return out;
}

} // namespace

// The countries of the Wagner VII layer (prime meridian 10E: its map is cut
// at 170W) that an area search finds with a filter sent in lon/lat or web
// Mercator are the countries whose lon/lat shapes meet the filter's area.
TEST(ShpWorldFilter, AreaSearchOverTheMapsSeamFindsWhatLonLatFinds) {
    const std::string path = shptest::sharedData(
        "natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp");
    if (path.empty())
        GTEST_SKIP() << "shared data not present";
    const std::string dir = path.substr(0, path.rfind('/'));
    TOruRef<CShpShapeFileImpl> fc(new CShpShapeFileImpl(
        COruUString(dir.c_str()), COruUString("ne_50m_admin_0_countries_lakes"), nullptr,
        COruUString(), COruUString(), 1, 0));
    ASSERT_EQ(fc->open(), 0);
    TOruRef<COruCoordSys> wgs = worldFilterCs(4326);
    const auto lonLat = worldFilterSearch(fc.get(), wgs.get(), nullptr, nullptr);
    ASSERT_GT(lonLat.size(), 200u);

    struct Case {
        const char* what;
        int request;
        double west, south, east, north;
    } const cases[] = {
        {"whole world", 4326, -180, -90, 180, 90},
        {"whole world in web Mercator", 3857, -180, -85, 180, 85},
        {"Bering Strait", 4326, -175, 60, -165, 70},
        {"Samoa and Tonga", 3857, -176, -22, -168, -12},
    };
    const double radius = 6378137.0, rad = M_PI / 180.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double x0 = c.west, y0 = c.south, x1 = c.east, y1 = c.north;
        if (c.request == 3857) {
            x0 *= radius * rad;
            x1 *= radius * rad;
            y0 = radius * std::log(std::tan(M_PI / 4 + y0 * rad / 2));
            y1 = radius * std::log(std::tan(M_PI / 4 + y1 * rad / 2));
        }
        TOruRef<COruCoordSys> requestCs = worldFilterCs(c.request);
        TOruRef<IOruFeatureGeometry> filter = worldFilterBox(x0, y0, x1, y1);
        const auto found = worldFilterSearch(fc.get(), nullptr, requestCs.get(), filter.get());
        // Brute force: the lon/lat shapes that meet the area (by their
        // envelopes where the geometry library cannot relate a shape: India's
        // crosses itself).
        TOruRef<IOruFeatureGeometry> area = worldFilterBox(c.west, c.south, c.east, c.north);
        int expected = 0;
        for (const auto& [id, entry] : lonLat) {
            long error = 0;
            bool meets = entry.second &&
                         checkSpatialRelation(1, area.get(), entry.second.get(), 0, &error) != 0;
            if (error != 0)
                meets = checkSpatialRelation(0, area.get(), entry.second.get(), 0, &error) != 0;
            expected += meets ? 1 : 0;
            EXPECT_EQ(found.count(id) != 0, meets) << entry.first;
        }
        EXPECT_EQ(int(found.size()), expected);
        EXPECT_GT(expected, 1);
    }
}
