// Searches by large polygons: the eight countries of the most vertices of
// the Natural Earth 1:50m countries (Wagner VII), each a search filter of
// the shape library compared with every country whose envelope meets its
// own (the filter itself among them, as a search of a layer by one of its
// shapes has it), side by side with GEOS asked the same question the way a
// GEOS user asks it (a prepared geometry where GEOS prepares one, the full
// matrix's pattern otherwise), printing the time ratio (ours / GEOS). Both
// sides make their filter once and relate ready shapes; the answers are
// checked equal. Before them the eight filters are built from the file's
// coordinates (nested, oriented, checked: a search's first use of a
// filter), beside GEOS reading each from well-known binary and checking it.
//
//   shapegeom_search_bench [shapefile]
//
// (ORU_SHARED_DATA names the shared data, ../shared/data by default.) The
// sides run in alternate rounds for about a second each method (at least
// three rounds each); the best round of each counts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#define GEOS_USE_ONLY_R_API
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "shapegeom.h"

namespace {

struct Country {
    SG_SHAPE shape = nullptr;
    GEOSGeometry* geos = nullptr;
    SG_ENVELOPE box{};
    size_t points = 0;
    // The file's coordinates and rings, and its geometry as well-known
    // binary (for the builds side by side).
    std::vector<SG_POINT> input;
    std::vector<int32_t> starts;
    std::vector<unsigned char> wkb;
};

// The polygons of a feature as one shape of the library and one of GEOS,
// from the same coordinates.
bool readCountry(GEOSContextHandle_t h, OGRGeometryH g, SG_COORDREF ref, Country& c) {
    std::vector<SG_POINT> pts;
    std::vector<int32_t> starts;
    std::vector<GEOSGeometry*> polygons;
    auto polygon = [&](OGRGeometryH p) {
        std::vector<GEOSGeometry*> rings;
        for (int k = 0; k < OGR_G_GetGeometryCount(p); ++k) {
            OGRGeometryH r = OGR_G_GetGeometryRef(p, k);
            const int n = OGR_G_GetPointCount(r);
            starts.push_back(static_cast<int32_t>(pts.size()));
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(n), 2);
            for (int i = 0; i < n; ++i) {
                pts.push_back({OGR_G_GetX(r, i), OGR_G_GetY(r, i)});
                GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), OGR_G_GetX(r, i),
                                     OGR_G_GetY(r, i));
            }
            rings.push_back(GEOSGeom_createLinearRing_r(h, seq));
        }
        if (!rings.empty())
            polygons.push_back(GEOSGeom_createPolygon_r(h, rings[0], rings.data() + 1,
                                                        static_cast<unsigned>(rings.size() - 1)));
    };
    if (wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPolygon)
        polygon(g);
    else
        for (int k = 0; k < OGR_G_GetGeometryCount(g); ++k)
            polygon(OGR_G_GetGeometryRef(g, k));
    SgShapeCreate(ref, &c.shape);
    c.input = pts;
    c.starts = starts;
    c.wkb.resize(static_cast<size_t>(OGR_G_WkbSize(g)));
    OGR_G_ExportToWkb(g, wkbNDR, c.wkb.data());
    if (SgShapeGeneratePolygon(static_cast<int32_t>(pts.size()),
                               static_cast<int32_t>(starts.size()), starts.data(), pts.data(),
                               nullptr, nullptr, c.shape) != SG_SUCCESS) {
        for (GEOSGeometry* p : polygons)
            GEOSGeom_destroy_r(h, p);
        return false;
    }
    // GEOS is given the coordinates the library keeps (on its grid).
    for (GEOSGeometry* p : polygons)
        GEOSGeom_destroy_r(h, p);
    int32_t parts = 0, subparts = 0, count = 0;
    SgShapeGetNumParts(c.shape, &parts, &subparts);
    SgShapeGetNumPoints(c.shape, 0, 0, &count);
    std::vector<int32_t> po(static_cast<size_t>(parts) + 1), so(static_cast<size_t>(subparts) + 1);
    std::vector<SG_POINT> kept(static_cast<size_t>(count) + 1);
    SgShapeGetAllPoints(c.shape, SG_ROTATION_DEFAULT, po.data(), so.data(), kept.data(), nullptr,
                        nullptr);
    po[static_cast<size_t>(parts)] = subparts;
    so[static_cast<size_t>(subparts)] = count;
    std::vector<GEOSGeometry*> members;
    for (int32_t p = 0; p < parts; ++p) {
        std::vector<GEOSGeometry*> rings;
        for (int32_t r = po[static_cast<size_t>(p)]; r < po[static_cast<size_t>(p) + 1]; ++r) {
            const int32_t a = so[static_cast<size_t>(r)], b = so[static_cast<size_t>(r) + 1];
            rings.push_back(GEOSGeom_createLinearRing_r(
                h, GEOSCoordSeq_copyFromBuffer_r(h, &kept[static_cast<size_t>(a)].x,
                                                 static_cast<unsigned>(b - a), 0, 0)));
        }
        members.push_back(GEOSGeom_createPolygon_r(h, rings[0], rings.data() + 1,
                                                   static_cast<unsigned>(rings.size() - 1)));
    }
    c.geos = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(),
                                         static_cast<unsigned>(members.size()));
    SgShapeGetExtent(c.shape, 0, &c.box);
    c.points = static_cast<size_t>(count);
    return c.geos != nullptr;
}

bool envelopesMeet(const SG_ENVELOPE& a, const SG_ENVELOPE& b) {
    return !(a.minx > b.maxx || a.maxx < b.minx || a.miny > b.maxy || a.maxy < b.miny);
}

using Run = std::function<int()>;

} // namespace

int main(int argc, char** argv) {
    std::string path;
    if (argc > 1) {
        path = argv[1];
    } else {
        const char* env = std::getenv("ORU_SHARED_DATA");
        path = std::string(env ? env : "../shared/data") +
               "/natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes.shp";
    }
    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    OGRLayerH layer = ds ? GDALDatasetGetLayer(ds, 0) : nullptr;
    if (!layer) {
        std::fprintf(stderr, "cannot read %s (set ORU_SHARED_DATA)\n", path.c_str());
        return 1;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    OGREnvelope all;
    OGR_L_GetExtent(layer, &all, 1);
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SG_ENVELOPE e{all.MinX - 1, all.MinY - 1, all.MaxX + 1, all.MaxY + 1};
    SgCoordRefSetXYByEnvelope(ref, &e);
    std::vector<Country> countries;
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        Country c;
        if (readCountry(h, OGR_F_GetGeometryRef(f), ref, c))
            countries.push_back(c);
        OGR_F_Destroy(f);
    }
    std::vector<size_t> order(countries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return countries[a].points > countries[b].points; });
    order.resize(std::min<size_t>(8, order.size()));
    std::printf("%s: %zu countries; filters of %zu to %zu vertices (ratio: ours / GEOS)\n",
                path.c_str(), countries.size(), countries[order.back()].points,
                countries[order.front()].points);

    struct Method {
        const char* what;
        int32_t method;
        // GEOS's answer for filter f and shape g (prepared filter p).
        std::function<char(const GEOSPreparedGeometry*, const GEOSGeometry*, const GEOSGeometry*)>
            peer;
    } methods[] = {
        {"common point", 2,
         [&](const GEOSPreparedGeometry* p, const GEOSGeometry*, const GEOSGeometry* g) {
             return GEOSPreparedIntersects_r(h, p, g);
         }},
        {"interiors meet", 7,
         [&](const GEOSPreparedGeometry*, const GEOSGeometry* f, const GEOSGeometry* g) {
             return GEOSRelatePattern_r(h, f, g, "T********");
         }},
        {"filter covered", 9,
         [&](const GEOSPreparedGeometry* p, const GEOSGeometry*, const GEOSGeometry* g) {
             return GEOSPreparedCoveredBy_r(h, p, g);
         }},
        {"shape covered", 10,
         [&](const GEOSPreparedGeometry* p, const GEOSGeometry*, const GEOSGeometry* g) {
             return GEOSPreparedCovers_r(h, p, g);
         }},
        {"equal", 15,
         [&](const GEOSPreparedGeometry*, const GEOSGeometry* f, const GEOSGeometry* g) {
             return GEOSEquals_r(h, f, g);
         }},
    };
    // Each filter built from its coordinates as a search builds it (its
    // rings nested, oriented and checked), beside GEOS reading it from
    // well-known binary and checking it (GEOSisValid).
    {
        GEOSWKBReader* reader = GEOSWKBReader_create_r(h);
        const Run side[2] = {
            [&] {
                int ok = 0;
                for (size_t k : order) {
                    const Country& c = countries[k];
                    SG_SHAPE s = nullptr;
                    SgShapeCreate(ref, &s);
                    ok += SgShapeGeneratePolygon(static_cast<int32_t>(c.input.size()),
                                                 static_cast<int32_t>(c.starts.size()),
                                                 c.starts.data(), c.input.data(), nullptr, nullptr,
                                                 s) == SG_SUCCESS;
                    SgShapeFree(s);
                }
                return ok;
            },
            [&] {
                int ok = 0;
                for (size_t k : order) {
                    const Country& c = countries[k];
                    GEOSGeometry* g = GEOSWKBReader_read_r(h, reader, c.wkb.data(), c.wkb.size());
                    ok += g != nullptr && GEOSisValid_r(h, g) == 1;
                    if (g)
                        GEOSGeom_destroy_r(h, g);
                }
                return ok;
            }};
        double best[2] = {1e300, 1e300}, total = 0;
        int valid[2] = {0, 0};
        for (int round = 0; (round < 6 || total < 1.0) && round < 400; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            valid[round % 2] = side[round % 2]();
            const double sec =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best[round % 2] = std::min(best[round % 2], sec);
            total += sec;
        }
        std::printf("  %-15s %5zu filters, %d / %d valid     ours %9.2f ms  GEOS %9.2f ms  ratio "
                    "%6.2f\n",
                    "build", order.size(), valid[0], valid[1], best[0] * 1e3, best[1] * 1e3,
                    best[0] / best[1]);
        GEOSWKBReader_destroy_r(h, reader);
    }
    for (const Method& m : methods) {
        std::vector<SG_SEARCH> searches;
        std::vector<const GEOSPreparedGeometry*> prepared;
        for (size_t k : order) {
            SG_SEARCH s = nullptr;
            SgSearchCreate(countries[k].shape, m.method, &s);
            searches.push_back(s);
            prepared.push_back(GEOSPrepare_r(h, countries[k].geos));
        }
        std::vector<char> ours, theirs;
        const Run side[2] = {
            [&] {
                ours.clear();
                for (size_t j = 0; j < order.size(); ++j)
                    for (const Country& c : countries)
                        if (envelopesMeet(c.box, countries[order[j]].box))
                            ours.push_back(SgsSrchComp(searches[j], c.shape, m.method, nullptr,
                                                       nullptr, 0) == SG_SUCCESS);
                return 0;
            },
            [&] {
                theirs.clear();
                for (size_t j = 0; j < order.size(); ++j)
                    for (const Country& c : countries)
                        if (envelopesMeet(c.box, countries[order[j]].box))
                            theirs.push_back(
                                m.peer(prepared[j], countries[order[j]].geos, c.geos) == 1);
                return 0;
            }};
        double best[2] = {1e300, 1e300}, total = 0;
        for (int round = 0; (round < 6 || total < 1.0) && round < 200; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            side[round % 2]();
            const double sec =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best[round % 2] = std::min(best[round % 2], sec);
            total += sec;
        }
        const long related = std::count(ours.begin(), ours.end(), 1);
        std::printf(
            "  %-15s %5zu pairs, %3ld related%s  ours %9.2f ms  GEOS %9.2f ms  ratio %6.2f\n",
            m.what, ours.size(), related, ours == theirs ? "" : " (ANSWERS DIFFER)", best[0] * 1e3,
            best[1] * 1e3, best[0] / best[1]);
        for (SG_SEARCH s : searches)
            SgSearchFree(s);
        for (const GEOSPreparedGeometry* p : prepared)
            GEOSPreparedGeom_destroy_r(h, p);
    }
    for (Country& c : countries) {
        SgShapeFree(c.shape);
        GEOSGeom_destroy_r(h, c.geos);
    }
    SgCoordRefFree(ref);
    GEOS_finish_r(h);
    GDALClose(ds);
    return 0;
}
