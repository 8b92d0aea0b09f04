// Shapes both ways and spatial searches: data-object geometries made into
// engine shapes (rings closed, polygons cut to the coordinate reference's
// extent), and searches with spatial filters over the loaded streets
// against GDAL's spatial filter on the shapefile; clipped searches give
// shapes inside the filter.

#include <dlfcn.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ogr_api.h>

#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruVariant.h"
#include "CZelWorkspaceImpl.h"
#include "FakeErrorHandler.h"
#include "IOruCursor.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureDataset.h"
#include "IOruFeatureGeometry.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolyline.h"
#include "ZelTestInstance.h"
#include "zelcoordref.h"
#include "zelcreate.h"
#include "zelshapeapi.h"
#include "zelshapes.h"

namespace {

struct EngineShape {
    ZE_COORDREF ref = nullptr;
    ZE_SHAPE shape = nullptr;
    EngineShape() {
        ZE_coordref_create(&ref);
        ZE_coordref_set_xy(ref, -400, -400, 1000000);
        ZE_shape_create(ref, &shape);
    }
    ~EngineShape() {
        ZE_shape_free(shape);
        ZE_coordref_free(ref);
    }
};

} // namespace

// Each kind of geometry becomes the engine shape of its kind, with its
// points; a ring of n points reaches the engine closed, as n + 1 points; a
// polygon reaching past the limit is cut to it, one within it (edges
// touching) is kept.
TEST(ZelShapes, GeometriesBecomeEngineShapes) {
    // The engine's shape library starts with the process's first
    // connection.
    ZEL_NEED_INSTANCE();
    ZE_CONNECTION connection = zeltest::Instance::get().connect();
    ASSERT_NE(connection, nullptr);
    struct Close {
        ZE_CONNECTION c;
        ~Close() { ZE_connection_free(c); }
    } close{connection};
    COruPt three[] = {{1, 1}, {2, 2}, {3, 1}};
    COruPt twoPaths[] = {{0, 0}, {1, 1}, {2, 0}, {5, 5}, {6, 6}};
    unsigned long pathStarts[] = {0, 3};
    COruPt square[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    COruPt wide[] = {{-5, 0}, {-5, 10}, {15, 10}, {15, 0}};
    unsigned long one[] = {0};
    const ZE_ENVELOPE limit{0, 0, 10, 10};
    const struct Case {
        const char* what;
        IOruGeometry* geometry;
        LONG type;
        LONG points;
        LONG parts;
        ZE_ENVELOPE extent;
    } cases[] = {
        {"three points", new COruMultiPointImpl(three, 3, 0), 257, 3, 3, {1, 1, 3, 2}},
        {"a line of two paths",
         new COruPolylineImpl(twoPaths, 5, 2, pathStarts, 0),
         258,
         5,
         2,
         {0, 0, 6, 6}},
        {"an open ring, within the limit (edges touching)",
         new COruPolygonImpl(square, 4, 1, one, 1, one, 0),
         8,
         5,
         1,
         {0, 0, 10, 10}},
        {"a ring past the limit",
         new COruPolygonImpl(wide, 4, 1, one, 1, one, 0),
         8,
         5,
         1,
         {0, 0, 10, 10}},
    };
    std::vector<TOruRef<IOruGeometry>> held;
    for (const Case& c : cases)
        held.emplace_back(c.geometry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IOruGeometry* g = c.geometry;
        EngineShape s;
        ASSERT_EQ(getZELShapeFromGeometry(g, s.shape, limit), 0);
        LONG type = 0, parts = 0, subparts = 0, points = 0;
        EXPECT_EQ(ZE_shape_get_type(s.shape, &type), 0);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(ZE_shape_get_num_parts(s.shape, &parts, &subparts), 0);
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(ZE_shape_get_num_points(s.shape, 0, 0, &points), 0);
        EXPECT_EQ(points, c.points);
        ZE_ENVELOPE e{};
        EXPECT_EQ(ZE_shape_get_extent(s.shape, 0, &e), 0);
        EXPECT_NEAR(e.minx, c.extent.minx, 1e-6);
        EXPECT_NEAR(e.miny, c.extent.miny, 1e-6);
        EXPECT_NEAR(e.maxx, c.extent.maxx, 1e-6);
        EXPECT_NEAR(e.maxy, c.extent.maxy, 1e-6);
    }
    // An envelope rectangle is bounded by the limit.
    TOruRef<COruEnvelopeImpl> big(new COruEnvelopeImpl(-50, 2, 50, 8));
    TOruRef<IOruFeatureGeometry> rect(big->toGeometry());
    EngineShape s;
    ZE_ENVELOPE out{};
    ASSERT_EQ(getZELEnvelopeFromGeometry(rect.get(), s.shape, limit, out), 0);
    EXPECT_EQ(out.minx, 0);
    EXPECT_EQ(out.maxx, 10);
    EXPECT_EQ(out.miny, 2);
    EXPECT_EQ(out.maxy, 8);
}

// The library's entries found by name, as the host and the raster source
// find them.
TEST(ZelShapes, TheEntriesAreFoundByName) {
    void* self = dlopen(std::getenv("KELLZEL_LIBRARY"), RTLD_NOW);
    ASSERT_NE(self, nullptr) << dlerror();
    for (const char* name : {"createZelWorkspace", "printZELError", "isZELErrorFatal"})
        EXPECT_NE(dlsym(self, name), nullptr) << name;
    auto fatal = reinterpret_cast<bool (*)(long)>(dlsym(self, "isZELErrorFatal"));
    ASSERT_NE(fatal, nullptr);
    EXPECT_TRUE(fatal(-409));
    EXPECT_FALSE(fatal(-4));
}

namespace {

// Each street GDAL reads from the shapefile (those that meet `filter` when
// one is given), with its record number from 1.
template <class Each> void ogrEachStreet(OGRGeometryH filter, Each each) {
    OGRRegisterAll();
    const std::string path = zeltest::streetsDirectory() + "/tl_2024_30059_addrfeat.shp";
    OGRDataSourceH ds = OGROpen(path.c_str(), 0, nullptr);
    if (!ds)
        return;
    OGRLayerH layer = OGR_DS_GetLayer(ds, 0);
    if (filter)
        OGR_L_SetSpatialFilter(layer, filter);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        each(static_cast<long>(OGR_F_GetFID(f)) + 1, f);
        OGR_F_Destroy(f);
    }
    OGR_DS_Destroy(ds);
}

// GDAL's record numbers of the streets that meet a geometry.
std::set<long> ogrMeeting(OGRGeometryH filter) {
    std::set<long> out;
    ogrEachStreet(filter, [&](long id, OGRFeatureH) { out.insert(id); });
    return out;
}

// GDAL's envelope and vertex count of each street, by record number.
struct OgrBounds {
    OGREnvelope envelope;
    int points = 0;
};
std::map<long, OgrBounds> ogrBounds() {
    std::map<long, OgrBounds> out;
    ogrEachStreet(nullptr, [&](long id, OGRFeatureH f) {
        OgrBounds& s = out[id];
        OGRGeometryH g = OGR_F_GetGeometryRef(f);
        OGR_G_GetEnvelope(g, &s.envelope);
        const int parts = OGR_G_GetGeometryCount(g);
        s.points = parts > 0 ? 0 : OGR_G_GetPointCount(g);
        for (int k = 0; k < parts; ++k)
            s.points += OGR_G_GetPointCount(OGR_G_GetGeometryRef(g, k));
    });
    return out;
}

long pointCount(IOruFeatureGeometry* shape) {
    TOruRef<IOruPolyline> line = oruQuery<IOruPolyline>(shape, ORU_IID_POLYLINE);
    TOruRef<IOruPathCollection> paths(line ? line->getPaths() : nullptr);
    long n = 0;
    for (long k = 0; paths && k < paths->getCount(); ++k) {
        TOruRef<IOruPath> path(paths->getPath(k));
        TOruRef<IOruPointCollection> points(path ? path->getPoints() : nullptr);
        n += points ? points->getCount() : 0;
    }
    return n;
}

} // namespace

// Envelope and polygon filters select the streets GDAL's spatial filter
// selects on the shapefile, through the engine's spatial search (no engine
// error is logged); with clipping every delivered shape lies within the
// filter: a street strictly inside the clip rectangle comes back whole, one
// that crosses its edge cut at it.
TEST(ZelShapes, SpatialFiltersSelectTheStreetsGdalSelects) {
    ZEL_NEED_INSTANCE();
    static bool loaded = false;
    if (!loaded) {
        zeltest::loadStreets(u"KZ_SEARCH");
        ASSERT_FALSE(HasFatalFailure());
        loaded = true;
    }
    zeltest::Instance& i = zeltest::Instance::get();
    COruUString instance, user, password;
    instance.setUTF8String(i.instanceName().c_str());
    password.setUTF8String(i.password().c_str());
    TOruRef<CZelWorkspaceImpl> ws(
        new CZelWorkspaceImpl(u"engine", u"localhost", instance, COruUString()));
    ASSERT_TRUE(ws->connect(u"zel", password));
    TOruRef<IOruDataset> ds(ws->getDataset(u"KZ_SEARCH"));
    TOruRef<IOruFeatureDataset> layer =
        oruQuery<IOruFeatureDataset>(ds.get(), ORU_IID_FEATUREDATASET);
    ASSERT_TRUE(layer);
    TOruRef<IOruFeatureClassCollection> classes(layer->getFeatureClasses(ORU_FEATURE_LINE));
    TOruRef<IOruFeatureClass> lines(classes->get(0));
    ASSERT_TRUE(lines);

    // A triangle over the middle of the county.
    COruPt triangle[] = {{-111.0, 46.4}, {-110.6, 46.9}, {-110.5, 46.4}};
    unsigned long one[] = {0};
    const struct Case {
        const char* what;
        int relation;
        bool polygon;
        double box[4];
        int clip;
    } cases[] = {
        {"an envelope", 1, false, {-110.7, 46.3, -110.5, 46.6}, 0},
        {"an envelope, clipped", 1, false, {-111.0, 46.5, -110.8, 46.7}, 1},
        {"a triangle", 1, true, {0, 0, 0, 0}, 0},
    };
    const std::map<long, OgrBounds> streets = ogrBounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int whole = 0, cut = 0;
        TOruRef<IOruGeometry> g;
        OGRGeometryH ogr = nullptr;
        if (c.polygon) {
            g.reset(new COruPolygonImpl(triangle, 3, 1, one, 1, one, 0));
            OGR_G_CreateFromWkt(const_cast<char**>(&static_cast<const char* const&>(
                                    "POLYGON ((-111.0 46.4,-110.6 46.9,-110.5 46.4,-111.0 46.4))")),
                                nullptr, &ogr);
        } else {
            TOruRef<COruEnvelopeImpl> e(
                new COruEnvelopeImpl(c.box[0], c.box[1], c.box[2], c.box[3]));
            g.reset(e->toGeometry());
            ogr = OGR_G_CreateGeometry(wkbPolygon);
            OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
            const double xs[] = {c.box[0], c.box[0], c.box[2], c.box[2], c.box[0]};
            const double ys[] = {c.box[1], c.box[3], c.box[3], c.box[1], c.box[1]};
            for (int k = 0; k < 5; ++k)
                OGR_G_AddPoint_2D(ring, xs[k], ys[k]);
            OGR_G_AddGeometryDirectly(ogr, ring);
        }
        ASSERT_NE(ogr, nullptr);
        const std::set<long> want = ogrMeeting(ogr);
        OGR_G_DestroyGeometry(ogr);
        ASSERT_FALSE(want.empty());
        TOruRef<COruSpatialQueryImpl> q(new COruSpatialQueryImpl(u"ID #SHAPE#", u"", u""));
        TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), c.relation));
        f->setClip(c.clip);
        q->addSpatialFilter(f.get());
        ScopedFakeHandler scoped;
        TOruRef<IOruCursor> cursor(lines->search(q.get()));
        ASSERT_TRUE(cursor);
        std::set<long> got;
        for (TOruRef<IOruRow> r(cursor->next()); r; r.reset(cursor->next())) {
            TOruRef<COruVariant> id(r->getValue(r->find(u"ID")));
            ASSERT_TRUE(id);
            got.insert(static_cast<long>(*id.get()));
            if (!c.clip)
                continue;
            TOruRef<IOruFeature> feature = oruQuery<IOruFeature>(r.get(), ORU_IID_FEATURE);
            TOruRef<IOruFeatureGeometry> shape(feature->getGeometry());
            ASSERT_TRUE(shape);
            TOruRef<IOruEnvelope> e(shape->getEnvelope());
            EXPECT_GE(e->getMinX(), c.box[0] - 1e-9);
            EXPECT_GE(e->getMinY(), c.box[1] - 1e-9);
            EXPECT_LE(e->getMinX() + e->getWidth(), c.box[2] + 1e-9);
            EXPECT_LE(e->getMinY() + e->getHeight(), c.box[3] + 1e-9);
            const auto street = streets.find(static_cast<long>(*id.get()));
            ASSERT_NE(street, streets.end());
            const OGREnvelope& o = street->second.envelope;
            if (o.MinX > c.box[0] && o.MinY > c.box[1] && o.MaxX < c.box[2] && o.MaxY < c.box[3]) {
                EXPECT_EQ(pointCount(shape.get()), street->second.points)
                    << static_cast<long>(*id.get());
                EXPECT_NEAR(e->getMinX(), o.MinX, 1e-7);
                EXPECT_NEAR(e->getMinY() + e->getHeight(), o.MaxY, 1e-7);
                ++whole;
            } else {
                ++cut;
            }
        }
        if (c.clip) {
            EXPECT_GT(whole, 0);
            EXPECT_GT(cut, 0);
        }
        EXPECT_TRUE(cursor->isValid());
        EXPECT_EQ(got, want);
        // Counted by fetching and by the engine into a log file alike.
        EXPECT_EQ(lines->getRecCount(q.get()), static_cast<int>(want.size()));
        ws->setCountMode(2);
        EXPECT_EQ(lines->getRecCount(q.get()), static_cast<int>(want.size()));
        ws->setCountMode(1);
        for (const FakeErrorHandler::Message& m : scoped.handler.messages)
            EXPECT_NE(m.level, ORU_LEVEL_ERROR) << m.key << m.text;
    }
}
