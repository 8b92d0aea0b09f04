// The shape search table: slots, user ids, memory accounting, the rules of
// a search, and every search method on real polygons and lines against
// GEOS's answer for the same pairs.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CrTestSupport.h"
#include "zelerror.h"
#include "zelstable.h"

using namespace crtest;

namespace {

// A reference of one system unit per coordinate unit over 0 .. 1000.
struct StFixture {
    // Declared first, so the connection exists before the constructor body creates the table and
    // outlives the destructor body that frees it. A table cannot be created without one: the call
    // then answers ZE_NOT_STARTED.
    CrOpenConnection open;
    ZE_COORDREF ref = nullptr;
    ZE_STABLE table = nullptr;
    // With the origin at -1000 and one unit per coordinate, coordinate 10 is system value 1010.
    // The check is an EXPECT because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor.
    StFixture() {
        SgCoordRefCreate(&ref);
        SgCoordRefSetXY(ref, -1000, -1000, 1);
        const ZE_ENVELOPE extent = {0, 0, 1000, 1000};
        EXPECT_EQ(ZE_stable_create(&extent, ref, &table), 0);
    }
    ~StFixture() {
        ZE_stable_free(table);
        SgCoordRefFree(ref);
    }
    // A square of side d at (x, y) in coordinate units.
    ZE_SHAPE square(double x, double y, double d) const {
        // Type 5 is the shapefile polygon. The ring runs clockwise, as outer rings do in that
        // format, and repeats its first corner, so four corners make five points. The caller owns
        // the shape and frees it with ZES_shape_free.
        CrShpRecord r;
        r.type = 5;
        r.parts.push_back({x, y, x, y + d, x + d, y + d, x + d, y, x, y});
        return crEngineShape(ref, r);
    }
};

// Serves both as the record of a search and as the orders for stCollect. The starting values 1 and
// -1 are ones the tests never expect, so a later 0 in deleteResult or filters proves that the
// callback ran and wrote it.
struct StSeen {
    std::vector<LONG> ids;
    // Negative means the callback never asks the search to stop.
    LONG stopAfter = -1;
    ZE_STABLE deleteFrom = nullptr;
    int deleteResult = 1;
    SHORT filters = -1;
};

// Records one reported shape and tells the search whether to go on: a nonzero answer continues, 0
// ends it. The id is stored before anything else happens, so a shape deleted from within the
// callback still counts as seen.
LONG stCollect(void* arg, ZE_SHAPE shape, LONG user_id, void*, SHORT num_filters, const LONG*) {
    auto* s = static_cast<StSeen*>(arg);
    EXPECT_NE(shape, nullptr);
    EXPECT_EQ(shape->read_only, 1);
    s->ids.push_back(user_id);
    s->filters = num_filters;
    // During a search, id 0 stands for the shape being reported; outside one the same call answers
    // -14. Only the shape with user id 2 triggers the deletion.
    if (s->deleteFrom != nullptr && user_id == 2)
        s->deleteResult = ZE_stable_delete_shape(s->deleteFrom, 0);
    // The count already includes the current shape. With stopAfter 1, the first call compares 1 <
    // 1, returns 0, and the search ends after exactly one id.
    return LONG(s->stopAfter < 0 || LONG(s->ids.size()) < s->stopAfter);
}

// Builds a shape filter with all other fields zeroed. That leaves cbm_source null, so a test using
// SM_CBM must set the pattern itself, or leave it out to provoke the refusal. A truth of 0 asks
// for the shapes that do not satisfy the method.
ZE_FILTER stFilter(ZE_SHAPE shape, LONG method, BOOL truth) {
    ZE_FILTER f;
    std::memset(&f, 0, sizeof f);
    f.filter_type = ZE_SHAPE_FILTER;
    f.shape = shape;
    f.method = method;
    f.truth = truth;
    return f;
}

} // namespace

// No connection is opened here, so every call has at least that wrong with it. The first three
// still answer for their own bad argument; only the last, whose arguments are good, gets as far as
// ZE_NOT_STARTED.
TEST(STable, CreationChecksInTheirOrder) {
    ZE_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    ZE_STABLE t = nullptr;
    const ZE_ENVELOPE flat = {5, 0, 5, 10};
    EXPECT_EQ(ZE_stable_create(&flat, ref, &t), -58); // before the connection is looked at
    EXPECT_EQ(ZE_stable_create(nullptr, ref, &t), -65);
    const ZE_ENVELOPE ok = {0, 0, 10, 10};
    EXPECT_EQ(ZE_stable_create(&ok, nullptr, &t), -141);
    EXPECT_EQ(ZE_stable_create(&ok, ref, &t), ZE_NOT_STARTED);
    SgCoordRefFree(ref);
}

TEST(STable, SlotsIdsAndMemory) {
    StFixture f;
    EXPECT_EQ(ZE_stable_size(f.table), 4340);
    ZE_SHAPE sq = f.square(10, 10, 5); // 5 points, no Z, measures, annotation or CAD
    ASSERT_EQ(ZE_stable_add_shape(f.table, sq, 1, nullptr), 0);
    // One such square costs 140 + 80 = 220, the step that the sums further down use again.
    EXPECT_EQ(ZE_stable_size(f.table), 4340 + 140 + 80);
    EXPECT_EQ(ZE_stable_get_num_shapes(f.table), 1);
    // Out of the extent by one system unit, and touching its border.
    ZE_SHAPE out = f.square(996, 10, 5);
    // The right side lies at 996 + 5 = 1001, past the limit of 1000. The next square ends at 995 +
    // 5 = 1000 exactly and is accepted, so the border belongs to the extent.
    EXPECT_EQ(ZE_stable_add_shape(f.table, out, 2, nullptr), -58);
    ZE_SHAPE edge = f.square(995, 0, 5);
    EXPECT_EQ(ZE_stable_add_shape(f.table, edge, 2, nullptr), 0);
    // The same id twice: get and delete reach the lower slot.
    int marker = 7;
    EXPECT_EQ(ZE_stable_add_shape(f.table, sq, 2, &marker), 0);
    ZE_SHAPE got = nullptr;
    // Starts out as the address of marker so that the null expected below can only come from the
    // call, which has to write the pointer given with the lower slot's shape.
    void* assoc = &marker;
    ASSERT_EQ(ZE_stable_get_shape(f.table, 2, &got, &assoc), 0);
    EXPECT_EQ(assoc, nullptr);
    // The two shapes under id 2 begin at x = 995 and x = 10, so the left bound is enough to tell
    // which one was returned.
    EXPECT_EQ(got->envelope[0], edge->envelope[0]);
    // Removes only the lower of the two slots, which lets the next lookup of id 2 reach the square
    // stored with the marker.
    EXPECT_EQ(ZE_stable_delete_shape(f.table, 2), 0);
    ASSERT_EQ(ZE_stable_get_shape(f.table, 2, &got, &assoc), 0);
    EXPECT_EQ(assoc, &marker);
    EXPECT_EQ(ZE_stable_get_shape(f.table, 99, &got, nullptr), -22);
    // Id 0 is refused by each call with a different code: -22 for a lookup, -14 for a deletion
    // with no search running, and -66 for an addition.
    EXPECT_EQ(ZE_stable_get_shape(f.table, 0, &got, nullptr), -22);
    EXPECT_EQ(ZE_stable_get_shape(f.table, 2, nullptr, nullptr), -65);
    EXPECT_EQ(ZE_stable_delete_shape(f.table, -1), -22);
    EXPECT_EQ(ZE_stable_delete_shape(f.table, 0), -14);
    EXPECT_EQ(ZE_stable_add_shape(f.table, sq, 0, nullptr), -66);
    EXPECT_EQ(ZE_stable_add_shape(f.table, nullptr, 5, nullptr), -134);
    // The 257th shape grows the slots by 256 and the size by 4096.
    StFixture g;
    ZE_SHAPE small = g.square(1, 1, 1);
    for (LONG id = 1; id <= 256; ++id)
        ASSERT_EQ(ZE_stable_add_shape(g.table, small, id, nullptr), 0);
    const int before = ZE_stable_size(g.table);
    // 4340 + 256 * 220 = 60660: the first 256 shapes fit in the slots an empty table already has,
    // so nothing but the shapes adds to the size.
    EXPECT_EQ(before, 4340 + 256 * (140 + 80));
    ASSERT_EQ(ZE_stable_add_shape(g.table, small, 257, nullptr), 0);
    EXPECT_EQ(ZE_stable_size(g.table), before + 4096 + 220);
    // Deleting slot 3 of the first ten: the next shape goes there and is
    // reported fourth.
    ASSERT_EQ(ZE_stable_delete_shape(g.table, 4), 0);
    // Only the 220 of the deleted shape is given back. The enlarged slot array stays, and with it
    // the 4096.
    EXPECT_EQ(ZE_stable_size(g.table), before + 4096);
    ASSERT_EQ(ZE_stable_add_shape(g.table, small, 1000, nullptr), 0);
    StSeen seen;
    // Five ids are enough to show the reused slot among its neighbours. A search ended early by
    // its callback still answers 0.
    seen.stopAfter = 5;
    ASSERT_EQ(ZE_stable_searchW(g.table, 0, nullptr, stCollect, &seen), 0);
    EXPECT_EQ(seen.ids, (std::vector<LONG>{1, 2, 3, 1000, 5}));
    EXPECT_EQ(seen.filters, 0);
    ZE_ENVELOPE e;
    ASSERT_EQ(ZE_stable_get_extent(g.table, &e), 0);
    EXPECT_EQ(e.minx, 0);
    EXPECT_EQ(e.maxy, 1000);
    // A stored copy is the table's: read only, its own block.
    ASSERT_EQ(ZE_stable_get_shape(g.table, 1000, &got, nullptr), 0);
    EXPECT_EQ(got->read_only, 1);
    EXPECT_NE(got, small);
    // These are the shapes the test made. The pointers received in got belong to the tables, which
    // the fixtures free.
    for (ZE_SHAPE s : {sq, out, edge, small})
        ZES_shape_free(s);
}

TEST(STable, SearchRules) {
    StFixture f;
    std::vector<ZE_SHAPE> made;
    for (int i = 0; i < 10; ++i) {
        // Ten squares along the diagonal with gaps of 50 between them: id n covers 100(n-1) to
        // 100(n-1) + 50 on both axes, so id 2 covers 100 to 150 and id 10 ends at 950, inside the
        // extent.
        made.push_back(f.square(100.0 * i, 100.0 * i, 50));
        ASSERT_EQ(ZE_stable_add_shape(f.table, made.back(), i + 1, nullptr), 0);
    }
    // A false envelope filter gives exactly the shapes apart from it.
    ZE_SHAPE probe = f.square(90, 90, 130); // meets squares 1, 2 and 3 (ids 2, 3)
    made.push_back(probe);
    // The probe covers 90 to 220. Id 1 ends at 50 and id 4 starts at 300, so both are apart from
    // it, while ids 2 (100 to 150) and 3 (200 to 250) overlap it. The two searches must therefore
    // split the ten ids without remainder.
    ZE_FILTER filter = stFilter(probe, SM_ENVP, 0);
    StSeen apart;
    ASSERT_EQ(ZE_stable_searchW(f.table, 1, &filter, stCollect, &apart), 0);
    EXPECT_EQ(apart.ids, (std::vector<LONG>{1, 4, 5, 6, 7, 8, 9, 10}));
    filter.truth = 1;
    StSeen near;
    ASSERT_EQ(ZE_stable_searchW(f.table, 1, &filter, stCollect, &near), 0);
    EXPECT_EQ(near.ids, (std::vector<LONG>{2, 3}));
    // A true envelope filter outside the extent: nothing is called.
    ZE_SHAPE away = nullptr;
    {
        CrShpRecord r;
        r.type = 5;
        r.parts.push_back({1500, 1500, 1500, 1600, 1600, 1600, 1600, 1500, 1500, 1500});
        away = crEngineShape(f.ref, r);
        made.push_back(away);
    }
    // The filter shape lies outside the table's extent but on the same reference, so the search is
    // valid: it succeeds and finds nothing, where adding a shape outside the extent is an error.
    ZE_FILTER outside = stFilter(away, SM_ENVP, 1);
    StSeen none;
    ASSERT_EQ(ZE_stable_searchW(f.table, 1, &outside, stCollect, &none), 0);
    EXPECT_TRUE(none.ids.empty());
    // The callback stops the search; and deletes the shape it was given.
    StSeen one;
    one.stopAfter = 1;
    ASSERT_EQ(ZE_stable_searchW(f.table, 0, nullptr, stCollect, &one), 0);
    EXPECT_EQ(one.ids.size(), 1u);
    StSeen del;
    del.deleteFrom = f.table;
    ASSERT_EQ(ZE_stable_searchW(f.table, 0, nullptr, stCollect, &del), 0);
    EXPECT_EQ(del.deleteResult, 0);
    // All ten ids are reported although one shape disappears midway: deleting the current shape
    // neither ends the search nor makes it skip a later slot.
    EXPECT_EQ(del.ids.size(), 10u);
    EXPECT_EQ(ZE_stable_get_num_shapes(f.table), 9);
    EXPECT_EQ(ZE_stable_delete_shape(f.table, 0), -14); // no search running now
    // Refused filters.
    ZE_FILTER bad = stFilter(probe, 14, 1);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -30);
    bad.method = 17;
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -30);
    bad = stFilter(probe, SM_AI, 1);
    bad.filter_type = ZE_ID_FILTER;
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -119);
    bad = stFilter(nullptr, SM_AI, 1);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -27);
    // The pattern pointer is still null from stFilter, which is what this refusal is about. The
    // next case supplies a pattern, but of three characters instead of the nine of an intersection
    // matrix.
    bad = stFilter(probe, SM_CBM, 1);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -119);
    std::u16string nonsense = u"T*Q";
    bad.cbm_source = reinterpret_cast<WCHAR*>(&nonsense[0]);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -217);
    EXPECT_EQ(ZE_stable_searchW(f.table, -1, &filter, stCollect, &none), -66);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, nullptr, stCollect, &none), -65);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &filter, nullptr, &none), -65);
    ZE_COORDREF other = nullptr;
    SgCoordRefCreate(&other);
    ZE_SHAPE elsewhere = nullptr;
    ASSERT_EQ(ZES_shape_create(other, &elsewhere), 0);
    // The shape was created on a different reference from the table's. It is turned away with the
    // same code as a filter and as a shape to store.
    bad = stFilter(elsewhere, SM_AI, 1);
    EXPECT_EQ(ZE_stable_searchW(f.table, 1, &bad, stCollect, &none), -138);
    EXPECT_EQ(ZE_stable_add_shape(f.table, elsewhere, 3, nullptr), -138);
    ZES_shape_free(elsewhere);
    SgCoordRefFree(other);
    unsigned char junk[256] = {};
    EXPECT_EQ(ZE_stable_size(reinterpret_cast<ZE_STABLE>(junk)), -65);
    EXPECT_EQ(ZE_stable_size(nullptr), -65);
    // The narrow form with the same checks.
    ZE_FILTERA narrow;
    std::memset(&narrow, 0, sizeof narrow);
    narrow.filter_type = ZE_SHAPE_FILTER;
    narrow.shape = probe;
    narrow.method = SM_CBM;
    narrow.truth = 1;
    // The pattern asks only that the interiors meet, which holds for the probe and ids 2 and 3.
    char pattern[] = "T********";
    narrow.cbm_source = pattern;
    StSeen viaNarrow;
    ASSERT_EQ(ZE_stable_search(f.table, 1, &narrow, stCollect, &viaNarrow), 0);
    EXPECT_EQ(viaNarrow.ids, (std::vector<LONG>{3})); // id 2 was deleted above
    narrow.method = 14;
    EXPECT_EQ(ZE_stable_search(f.table, 1, &narrow, stCollect, &none), -30);
    EXPECT_EQ(ZE_stable_search(f.table, -2, &narrow, stCollect, &none), -66);
    // One thread's table refuses another thread.
    ASSERT_EQ(ZE_stable_set_concurrency(f.table, ZE_ONE_THREAD_POLICY), 0);
    // The thread is joined before the result is read, so the plain int needs no further
    // synchronisation.
    int other_rc = 0;
    std::thread([&] { other_rc = ZE_stable_get_num_shapes(f.table); }).join();
    EXPECT_EQ(other_rc, -117);
    // Under the lock policy a callback may delete the current shape.
    ASSERT_EQ(ZE_stable_set_concurrency(f.table, ZE_LOCK_POLICY), 0);
    StSeen locked;
    locked.deleteFrom = f.table;
    ASSERT_EQ(ZE_stable_searchW(f.table, 0, nullptr, stCollect, &locked), 0);
    ASSERT_EQ(ZE_stable_set_concurrency(f.table, ZE_TRYLOCK_POLICY), 0);
    EXPECT_EQ(ZE_stable_get_num_shapes(f.table), 9);
    EXPECT_EQ(ZE_stable_set_concurrency(f.table, 4), -66);
    for (ZE_SHAPE s : made)
        ZES_shape_free(s);
}

namespace {

// What each method asks, as GEOS answers it for (filter, stored): from
// GEOS's matrix of the pair, and for the first vertex of the filter.
bool stGeosAnswer(GEOSContextHandle_t h, LONG method, const std::string& mx, const GEOSGeometry* f,
                  const GEOSGeometry* s) {
    // Checks T, F and the wildcard only; a digit in a pattern would pass unchecked, and none of
    // the patterns below has one. The matrix is read row by row, filter first: interior, boundary
    // and exterior of the filter against the same three of the stored shape.
    auto match = [&](const char* p) {
        for (int i = 0; i < 9; ++i)
            if ((p[i] == 'T' && mx[size_t(i)] == 'F') || (p[i] == 'F' && mx[size_t(i)] != 'F'))
                return false;
        return true;
    };
    // Cells 0, 1, 3 and 4 pair interiors and boundaries with each other. If all four are F the
    // shapes have no point in common.
    const bool meet = mx[0] != 'F' || mx[1] != 'F' || mx[3] != 'F' || mx[4] != 'F';
    switch (method) {
    case SM_CP:
    case SM_CP_OR_LCROSS:
    case SM_ET_OR_AI:
        return meet;
    case SM_LCROSS:
        // The digit is the dimension of the shared part, so 0 means the interiors meet in isolated
        // points. Lines that run along each other give 1 and do not count.
        return mx[0] == '0';
    case SM_COMMON:
        // Some shared part must be a line. Two countries with a common stretch of border have 1 in
        // cell 4; two that touch at a single point have 0 there and fail.
        return mx[0] == '1' || mx[1] == '1' || mx[3] == '1' || mx[4] == '1';
    case SM_AI:
    case SM_CBM: // searched with "T********"
        return mx[0] != 'F';
    case SM_AI_NO_ET:
        return mx[0] != 'F' && mx[4] == 'F';
    case SM_PC: // covered by
        // Cells 2 and 5 being F means that no part of the filter lies outside the stored shape.
        // The case below mirrors it with cells 6 and 7: no part of the stored shape lies outside
        // the filter.
        return meet && match("**F**F***");
    case SM_SC: // covers
        return meet && match("******FF*");
    case SM_PC_NO_ET:
        // Stricter than SM_PC: the interiors must meet, and the F in cells 1 and 4 keeps the whole
        // filter off the stored shape's boundary. The next case swaps the roles through cells 3
        // and 4.
        return match("TFF*FF***");
    case SM_SC_NO_ET:
        return match("T**FF*FF*");
    case SM_PIP: {
        // The part and its ring are borrowed from the filter geometry and must not be destroyed.
        // The start point is a new geometry, so it is destroyed before returning.
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, f, 0);
        const GEOSGeometry* line =
            GEOSGeomTypeId_r(h, part) == GEOS_POLYGON ? GEOSGetExteriorRing_r(h, part) : part;
        GEOSGeometry* first = GEOSGeomGetStartPoint_r(h, line);
        // Compared with 1 because GEOS predicates answer 2 on an exception, which would otherwise
        // convert to true.
        const bool in = GEOSIntersects_r(h, s, first) == 1;
        GEOSGeom_destroy_r(h, first);
        return in;
    }
    case SM_IDENTICAL:
        return match("T*F**FFF*");
    default:
        return false;
    }
}

// Always asks for more, so a search runs to its end. Collecting into a set makes the comparison
// independent of the order of reporting.
LONG stIds(void* arg, ZE_SHAPE, LONG user_id, void*, SHORT, const LONG*) {
    static_cast<std::set<LONG>*>(arg)->insert(user_id);
    return 1;
}

} // namespace

// Every relation method, true and false, with country polygons and river
// lines as filters over a table of countries and rivers: the ids reported
// are exactly the ones GEOS relates.
TEST(STable, EveryMethodOnRealShapesMatchesGeos) {
    CrOpenConnection open;
    CrWorldTable world;
    ASSERT_EQ(world.created, 0);
    ZE_COORDREF ref = world.ref;
    ZE_STABLE t = world.table;
    GEOSContextHandle_t h = world.h;
    std::map<LONG, GEOSGeometry*> stored;
    for (const char* layer : {"natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp",
                              "natural-earth-magics/50m/ne_50m_rivers_lake_centerlines.shp"}) {
        int taken = 0;
        for (const CrShpRecord& rec : crReadShp(crSharedData(layer))) {
            // The counter moves only for lines (type 3), because the type is tested first. Every
            // country is kept, and rivers 6, 12, 18 and so on.
            if (rec.type == 3 && ++taken % 6 != 0)
                continue; // every sixth river is enough
            ZE_SHAPE s = crEngineShape(ref, rec);
            GEOSGeometry* g = crGeosOf(h, ref, s);
            // A shape without a valid GEOS geometry is left out of both the table and the map, so
            // that both sides of each later comparison cover the same shapes.
            if (g == nullptr || !GEOSisValid_r(h, g)) {
                if (g != nullptr)
                    GEOSGeom_destroy_r(h, g);
                ZES_shape_free(s);
                continue;
            }
            const LONG id = world.add(s, g);
            ASSERT_NE(id, 0);
            stored[id] = g;
        }
    }
    // Guards the ids picked below: the fixed ones go up to 150, and the last two are counted back
    // from the number stored.
    ASSERT_GT(stored.size(), 200u);
    // Filters: a few countries (by position in the table) and rivers, and a
    // stored shape itself (identical, contained).
    const std::vector<LONG> filterIds = {
        5, 17, 40, 57, 100, 150, LONG(stored.size() - 3), LONG(stored.size() - 20)};
    const LONG methods[] = {SM_CP,       SM_LCROSS,   SM_COMMON,    SM_CP_OR_LCROSS, SM_ET_OR_AI,
                            SM_AI,       SM_AI_NO_ET, SM_PC,        SM_SC,           SM_PC_NO_ET,
                            SM_SC_NO_ET, SM_PIP,      SM_IDENTICAL, SM_CBM};
    std::u16string anyInterior = u"T********";
    size_t related = 0;
    for (LONG fid : filterIds) {
        ZE_SHAPE fs = nullptr;
        ASSERT_EQ(ZE_stable_get_shape(t, fid, &fs, nullptr), 0);
        // One matrix per stored shape, computed once for each filter and reused by all methods and
        // patterns. The filter comes first, the order stGeosAnswer reads.
        std::map<LONG, std::string> matrices;
        for (const auto& kv : stored) {
            char* m = GEOSRelate_r(h, stored[fid], kv.second);
            matrices[kv.first] = m;
            GEOSFree_r(h, m);
        }
        for (LONG method : methods) {
            for (BOOL truth : {1, 0}) {
                SCOPED_TRACE(std::to_string(fid) + " method " + std::to_string(method) + " truth " +
                             std::to_string(truth));
                ZE_FILTER f = stFilter(fs, method, truth);
                if (method == SM_CBM)
                    f.cbm_source = reinterpret_cast<WCHAR*>(&anyInterior[0]);
                std::set<LONG> got, expected;
                ASSERT_EQ(ZE_stable_searchW(t, 1, &f, stIds, &got), 0);
                // For truth 0 the expected set is the complement: every stored shape for which
                // GEOS answers no, including those far away from the filter.
                for (const auto& kv : stored)
                    if (stGeosAnswer(h, method, matrices[kv.first], stored[fid], kv.second) ==
                        (truth != 0))
                        expected.insert(kv.first);
                EXPECT_EQ(got, expected);
                // Only true searches are counted. The total shows at the end that the methods
                // found real relations and did not merely agree on empty sets.
                if (truth)
                    related += got.size();
            }
        }
        // Relation texts that shapes apart satisfy: shapes outside the
        // filter's envelope are found too.
        for (const char* pattern : {"FF*FF****", "**T*****2"}) {
            SCOPED_TRACE(std::to_string(fid) + " " + pattern);
            std::u16string text(pattern, pattern + 9);
            ZE_FILTER f = stFilter(fs, SM_CBM, 1);
            f.cbm_source = reinterpret_cast<WCHAR*>(&text[0]);
            std::set<LONG> got, expected;
            ASSERT_EQ(ZE_stable_searchW(t, 1, &f, stIds, &got), 0);
            for (const auto& kv : matrices) {
                bool holds = true;
                // Unlike the matcher in stGeosAnswer, this one also handles digits, which demand
                // exactly that dimension; the final 2 of the second pattern needs it.
                for (int i = 0; i < 9; ++i) {
                    const char p = pattern[i], m = kv.second[size_t(i)];
                    if ((p == 'T' && m == 'F') || (p == 'F' && m != 'F') ||
                        (p >= '0' && p <= '2' && m != p))
                        holds = false;
                }
                if (holds)
                    expected.insert(kv.first);
            }
            // Most shapes are apart from any one filter, so a pattern that they satisfy must
            // select over half the table. This keeps the case from passing on a handful of
            // neighbours.
            EXPECT_GT(expected.size(), stored.size() / 2);
            EXPECT_EQ(got, expected);
        }
    }
    EXPECT_GT(related, 100u);
    // Two filters at once: both must hold.
    ZE_SHAPE a = nullptr, b = nullptr;
    ASSERT_EQ(ZE_stable_get_shape(t, 17, &a, nullptr), 0);
    ASSERT_EQ(ZE_stable_get_shape(t, 40, &b, nullptr), 0);
    ZE_FILTER two[] = {stFilter(a, SM_ENVP, 1), stFilter(b, SM_AI, 0)};
    std::set<LONG> got, expected;
    ASSERT_EQ(ZE_stable_searchW(t, 2, two, stIds, &got), 0);
    for (const auto& kv : stored) {
        double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
        GEOSGeom_getXMin_r(h, stored[17], &ax0);
        GEOSGeom_getYMin_r(h, stored[17], &ay0);
        GEOSGeom_getXMax_r(h, stored[17], &ax1);
        GEOSGeom_getYMax_r(h, stored[17], &ay1);
        GEOSGeom_getXMin_r(h, kv.second, &bx0);
        GEOSGeom_getYMin_r(h, kv.second, &by0);
        GEOSGeom_getXMax_r(h, kv.second, &bx1);
        GEOSGeom_getYMax_r(h, kv.second, &by1);
        // The comparisons are strict, so envelopes that only touch count as meeting: with ax1 = 10
        // and bx0 = 10, 10 < 10 is false and the pair stays in.
        const bool env = !(ax0 > bx1 || ay0 > by1 || ax1 < bx0 || ay1 < by0);
        char* m = GEOSRelate_r(h, stored[40], kv.second);
        const bool interiors = m[0] != 'F';
        GEOSFree_r(h, m);
        if (env && !interiors)
            expected.insert(kv.first);
    }
    EXPECT_EQ(got, expected);
}

namespace {

struct StBusy {
    ZE_STABLE table;
    int fromOtherThread = 1;
};

// Runs inside the search, so the table is held when the new thread calls it. Joining before
// returning makes sure the answer was given during that time. Under a policy that waits for the
// table, the thread and this callback would wait for each other.
LONG stAskFromAnotherThread(void* arg, ZE_SHAPE, LONG, void*, SHORT, const LONG*) {
    auto* b = static_cast<StBusy*>(arg);
    std::thread([b] { b->fromOtherThread = ZE_stable_get_num_shapes(b->table); }).join();
    return 0;
}

} // namespace

// While a search holds a try-lock table, another thread is turned away and
// the searching thread itself may still call the table.
TEST(STable, TryLockTurnsAwayOtherThreadsDuringASearch) {
    StFixture f;
    ZE_SHAPE sq = f.square(10, 10, 5);
    // One stored shape is needed for the callback to be called at all.
    ASSERT_EQ(ZE_stable_add_shape(f.table, sq, 1, nullptr), 0);
    ASSERT_EQ(ZE_stable_set_concurrency(f.table, ZE_TRYLOCK_POLICY), 0);
    StBusy busy{f.table};
    ASSERT_EQ(ZE_stable_searchW(f.table, 0, nullptr, stAskFromAnotherThread, &busy), 0);
    EXPECT_EQ(busy.fromOtherThread, -118);
    EXPECT_EQ(ZE_stable_get_num_shapes(f.table), 1);
    ZES_shape_free(sq);
}
