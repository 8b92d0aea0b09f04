// Shapes edited in place, converted and measured, checked as geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ShapeTestKit.h"

// Edits shapes through the C entry points and checks the outcome as plain geometry: areas,
// lengths, point counts and return codes. The helpers build a square or a line and read results
// back, so a test can state its expectation as a number worked out by hand. Shapes are locals of
// the test bodies and share the fixture's coordinate reference; they are gone before the
// destructor frees that reference, and the connection, being a member, closes after it. Steps
// inside a test build on each other: a shape carries its earlier edits into the later checks, so
// moving or removing one step changes the numbers expected below it.
class ZelShapeEdit : public ::testing::Test {
  protected:
    ZelShapeConnection conn;
    SG_COORDREF ref = shpFixtureCoordref();
    ~ZelShapeEdit() override { SgCoordRefFree(ref); }

    // The corner plus the side gives the envelope, so (20, 0, 5) covers x 20 to 25 and y 0 to 5.
    // ASSERT_EQ needs a void function and leaves only this helper on failure; the calling test
    // runs on.
    void square(ZE_SHAPE s, double x0, double y0, double side) {
        ZE_ENVELOPE e{x0, y0, x0 + side, y0 + side};
        ASSERT_EQ(ZE_shape_generate_rectangle(&e, s), 0);
    }
    void line(ZE_SHAPE s, std::vector<ZE_POINT> pts, const LFLOAT* m = nullptr) {
        ASSERT_EQ(ZE_shape_generate_line(static_cast<LONG>(pts.size()), 1, nullptr, pts.data(),
                                         nullptr, m, s),
                  0);
    }
    // Part 0 measures the whole shape, while parts themselves count from 1. The start value of -1
    // cannot pass for a real area if the call fails.
    double area(ZE_SHAPE s, LONG part = 0) {
        LFLOAT a = -1;
        EXPECT_EQ(ZE_shape_get_area(s, part, &a), 0);
        return a;
    }
    double length(ZE_SHAPE s) {
        LFLOAT l = -1;
        EXPECT_EQ(ZE_shape_get_length(s, 0, &l), 0);
        return l;
    }
    std::vector<ZE_POINT> points(ZE_SHAPE s) {
        LONG n = 0;
        EXPECT_EQ(ZE_shape_get_num_points(s, 0, 0, &n), 0);
        std::vector<ZE_POINT> p(static_cast<size_t>(n));
        // An empty vector may give a null data pointer, so an empty shape skips the second call.
        if (n > 0) {
            EXPECT_EQ(ZE_shape_get_all_points(s, 0, nullptr, nullptr, p.data(), nullptr, nullptr),
                      0);
        }
        return p;
    }
    LONG parts(ZE_SHAPE s) {
        LONG p = 0, sp = 0;
        EXPECT_EQ(ZE_shape_get_num_parts(s, &p, &sp), 0);
        return p;
    }
};

TEST_F(ZelShapeEdit, IslandsAndParts) {
    ZsShape s(ref), other(ref), lineShape(ref);
    square(s, 0, 0, 10);
    // The four corners are given without repeating the first. The 2 by 2 hole takes 4 from 100,
    // leaving 96.
    ZE_ZELPOINT hole[4] = {{2, 2, 0, 0}, {4, 2, 0, 0}, {4, 4, 0, 0}, {2, 4, 0, 0}};
    ASSERT_EQ(ZE_shape_add_island(s, hole, 4), 0);
    EXPECT_DOUBLE_EQ(area(s), 96);
    ZE_ZELPOINT outside[3] = {{20, 20, 0, 0}, {21, 20, 0, 0}, {21, 21, 0, 0}};
    EXPECT_EQ(ZE_shape_add_island(s, outside, 3), -151);
    EXPECT_DOUBLE_EQ(area(s), 96);
    // An island is picked by a point inside it: (3,3) lies in the hole, while (8,8) lies in the
    // solid part of the square and matches no island.
    ZE_ZELPOINT inHole{3, 3, 0, 0}, elsewhere{8, 8, 0, 0};
    EXPECT_EQ(ZE_shape_delete_island(s, &elsewhere), -72);
    ASSERT_EQ(ZE_shape_delete_island(s, &inHole), 0);
    EXPECT_DOUBLE_EQ(area(s), 100);
    // Parts: appended, inserted before the first, replaced, deleted.
    square(other, 20, 0, 5);
    ASSERT_EQ(ZE_shape_add_part(other, s), 0);
    EXPECT_EQ(parts(s), 2);
    EXPECT_DOUBLE_EQ(area(s), 125);
    ZsShape third(ref);
    square(third, 40, 0, 2);
    // Inserting at 1 pushes the existing parts back, so the areas in part order are now 4, 100 and
    // 25.
    ASSERT_EQ(ZE_shape_insert_part(third, 1, s), 0);
    EXPECT_EQ(parts(s), 3);
    ZE_ENVELOPE first;
    ASSERT_EQ(ZE_shape_get_extent(s, 1, &first), 0);
    EXPECT_DOUBLE_EQ(first.minx, 40);
    ZE_ANNO a = nullptr;
    ASSERT_EQ(ZE_anno_create(&a), 0);
    ASSERT_EQ(ZE_anno_set_level(a, 4), 0);
    ZsShape fourth(ref);
    square(fourth, 60, 0, 2);
    ASSERT_EQ(ZE_shape_set_anno(fourth, a), 0);
    // The handle is freed before the level is read back through s, so the check below depends on
    // the shape holding an annotation of its own.
    ZE_anno_free(a);
    // The total goes from 4 + 100 + 25 = 129 to 4 + 100 + 4 = 108. The annotation set on the new
    // part arrives in s, which had none.
    ASSERT_EQ(ZE_shape_replace_part(fourth, 3, s), 0); // the 5x5 square becomes a 2x2 one
    EXPECT_DOUBLE_EQ(area(s), 108);
    ASSERT_EQ(ZE_shape_has_anno(s), 1);
    EXPECT_EQ(s.s->anno->level, 4);
    ASSERT_EQ(ZE_shape_delete_part(s, 1), 0);
    EXPECT_DOUBLE_EQ(area(s), 104);
    EXPECT_EQ(ZE_shape_delete_part(s, 7), -135);
    // A line does not go into a polygon; overlapping parts are refused.
    line(lineShape, {{0, 0}, {1, 1}});
    EXPECT_EQ(ZE_shape_add_part(lineShape, s), -136);
    ZsShape overlapping(ref);
    // This square spans 5 to 15 and shares a 5 by 5 corner with the one at the origin. The
    // unchanged area of 104 shows that a refused part leaves the target as it was.
    square(overlapping, 5, 5, 10);
    EXPECT_NE(ZE_shape_add_part(overlapping, s), 0);
    EXPECT_DOUBLE_EQ(area(s), 104);
}

TEST_F(ZelShapeEdit, PointsAndPaths) {
    ZsShape s(ref);
    line(s, {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}});
    ZE_ZELPOINT p1{1, 1, 0, 0}, p2{2, 0, 0, 0}, p3{3, 1, 0, 0}, p4{4, 0, 0, 0}, nowhere{9, 9, 0, 0};
    // The points name the start, a point on the way and the end. The two ends stay and what lies
    // between goes, here (2,0), so five points become four and (3,1) moves to index 2.
    ASSERT_EQ(ZE_shape_delete_path(s, &p1, &p2, &p3), 0);
    auto pts = points(s);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_DOUBLE_EQ(pts[2].x, 3);
    EXPECT_EQ(ZE_shape_delete_path(s, &p1, &nowhere, &p3), -94);
    // The path between (1,1) and (4,0) through (3,1) becomes two new points.
    ZE_ZELPOINT repl[2] = {{2, 5, 0, 0}, {3, 5, 0, 0}};
    // One inner point gives way to two: (0,0), (1,1), (2,5), (3,5), (4,0).
    ASSERT_EQ(ZE_shape_change_path(s, &p1, &p3, &p4, repl, 2), 0);
    pts = points(s);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_DOUBLE_EQ(pts[2].y, 5);
    EXPECT_DOUBLE_EQ(pts[3].x, 3);
    // Extend from the last point; a point that is no end is refused.
    const double before = length(s);
    ZE_ZELPOINT more[2] = {{5, 0, 0, 0}, {6, 0, 0, 0}};
    ASSERT_EQ(ZE_shape_extend_line(s, &p4, more, 2), 0);
    EXPECT_NEAR(length(s), before + 2, 1e-9);
    EXPECT_EQ(ZE_shape_extend_line(s, &p1, more, 2), -75);
    // Points move and go.
    ZE_ZELPOINT end{6, 0, 0, 0}, moved{6, 3, 0, 0};
    ASSERT_EQ(ZE_shape_move_point(s, &end, &moved), 0);
    EXPECT_DOUBLE_EQ(points(s).back().y, 3);
    EXPECT_EQ(ZE_shape_move_point(s, &nowhere, &moved), -72);
    // The extension made seven points, and this leaves six. A line of two points, as below, cannot
    // spare one.
    ASSERT_EQ(ZE_shape_delete_point(s, &moved), 0);
    EXPECT_EQ(points(s).size(), 6u);
    ZsShape two(ref);
    line(two, {{0, 0}, {1, 0}});
    ZE_ZELPOINT origin{0, 0, 0, 0};
    EXPECT_EQ(ZE_shape_delete_point(two, &origin), -148);
    // Half a circle of radius 5 replaces a straight path of 10.
    ZsShape straight(ref);
    line(straight, {{0, 0}, {5, 0}, {10, 0}});
    ZE_ZELPOINT a{0, 0, 0, 0}, mid{5, 0, 0, 0}, b{10, 0, 0, 0};
    // The ends are 10 apart, so no circle of radius below 5 can pass through both.
    EXPECT_EQ(ZE_shape_replace_path_with_arc(straight, &a, &mid, &b, 1, 32), -76);
    // With about 256 chords the path falls short of the true half circle by roughly 0.0001, within
    // the tolerance; 32 would miss it by about 0.006.
    ASSERT_EQ(ZE_shape_replace_path_with_arc(straight, &a, &mid, &b, 5, 256), 0);
    EXPECT_NEAR(length(straight), M_PI * 5, 1e-3);
}

TEST_F(ZelShapeEdit, ConversionsAndConstructions) {
    ZsShape sq(ref), out(ref);
    square(sq, 0, 0, 10);
    // A closed ring repeats its first point at the end; the point shape holds the four corners
    // once.
    ASSERT_EQ(ZE_shape_as_point(sq, out), 0);
    EXPECT_EQ(points(out).size(), 4u);
    EXPECT_EQ(ZE_shape_is_point(out), 1);
    // The refused conversion must leave its target alone, since sq is used again as the 10 by 10
    // square just below and in the last check.
    EXPECT_EQ(ZE_shape_as_polygon(out, sq), -29); // points make no polygon
    ASSERT_EQ(ZE_shape_as_simple_line(sq, out), 0);
    EXPECT_EQ(ZE_shape_is_simple_line(out), 1);
    EXPECT_DOUBLE_EQ(length(out), 40);
    // A line crossing itself is no simple line.
    ZsShape bow(ref);
    // The first and third segments cross at (1,1). The line also ends at (0,2), away from its
    // start, which is why it fails as a polygon further down.
    line(bow, {{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    EXPECT_EQ(ZE_shape_as_simple_line(bow, out), -155);
    std::vector<ZE_POINT> p = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    EXPECT_EQ(ZE_shape_generate_simple_line(4, 1, nullptr, p.data(), nullptr, nullptr, out), -155);
    // An open line makes no polygon; a closed one does.
    EXPECT_EQ(ZE_shape_as_polygon(bow, out), -150);
    ZsShape ring(ref);
    line(ring, {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}});
    ASSERT_EQ(ZE_shape_as_polygon(ring, out), 0);
    EXPECT_DOUBLE_EQ(area(out), 16);
    // Build: rings closed by separate paths become polygons.
    ZsShape paths(ref);
    std::vector<ZE_POINT> pp = {{0, 0}, {0, 4}, {0, 4}, {4, 4}, {4, 4}, {4, 0}, {4, 0}, {0, 0}};
    // Each offset is the index of a path's first point: four paths of two points, each starting
    // where the one before ends.
    LONG offs[4] = {0, 2, 4, 6};
    ASSERT_EQ(ZE_shape_generate_line(8, 4, offs, pp.data(), nullptr, nullptr, paths), 0);
    ASSERT_EQ(ZE_shape_build(paths, ZE_Build_Polygons_From_All_Rings, 1, 0, out), 0);
    EXPECT_DOUBLE_EQ(area(out), 16);
    ASSERT_EQ(ZE_shape_build(paths, ZE_Build_SimpleLines, 0, 0, out), 0);
    EXPECT_EQ(ZE_shape_is_line(out), 1);
    EXPECT_DOUBLE_EQ(length(out), 16);
    // Ellipse and circle areas; one part of a multipart shape.
    ASSERT_EQ(ZE_shape_generate_ellipse({0, 0}, 4, 2, 30, 720, out), 0);
    EXPECT_NEAR(area(out), M_PI * 8, 0.01);
    ZsShape two(ref), piece(ref);
    square(two, 0, 0, 1);
    square(piece, 5, 5, 2);
    ASSERT_EQ(ZE_shape_add_part(piece, two), 0);
    ASSERT_EQ(ZE_shape_generate_from_part(two, 2, out), 0);
    EXPECT_DOUBLE_EQ(area(out), 4);
    EXPECT_EQ(ZE_shape_generate_from_part(two, 3, out), -135);
    // Convex hull holds the shape; the difference is what was added.
    ZsShape ell(ref), hull(ref);
    // The hull is the triangle (0,0), (0,4), (4,4) with area 4 * 4 / 2 = 8. It lies wholly inside
    // sq, so the difference below is 100 - 8 = 92.
    line(ell, {{0, 0}, {0, 4}, {4, 4}});
    ASSERT_EQ(ZE_shape_generate_convex_hull(ell, hull), 0);
    EXPECT_DOUBLE_EQ(area(hull), 8);
    EXPECT_EQ(ZE_shape_is_containing(hull, ell), 0); // the line lies on the hull's boundary
    ZsShape diff(ref);
    ASSERT_EQ(ZE_shape_difference(sq, hull, diff), 0);
    EXPECT_DOUBLE_EQ(area(diff), 92);
}

TEST_F(ZelShapeEdit, MeasuresZValuesAndSimplification) {
    ZsShape s(ref), out(ref);
    std::vector<ZE_POINT> p = {{0, 0}, {10, 0}, {10, 10}};
    // The first segment climbs 10 over a run of 10, giving the square root of 200; the second
    // stays at height 10 and adds its plain length of 10.
    LFLOAT z[3] = {0, 10, 10}, m[3] = {0, 10, 20};
    ASSERT_EQ(ZE_shape_generate_line(3, 1, nullptr, p.data(), z, m, s), 0);
    EXPECT_EQ(ZE_shape_is_3D(s), 1);
    EXPECT_EQ(ZE_shape_is_measured(s), 1);
    LFLOAT lo = 0, hi = 0, len3 = 0;
    ASSERT_EQ(ZE_shape_get_Zrange(s, 0, &lo, &hi), 0);
    EXPECT_EQ(hi, 10);
    ASSERT_EQ(ZE_shape_get_Mrange(s, 1, &lo, &hi), 0);
    EXPECT_EQ(hi, 20);
    ASSERT_EQ(ZE_shape_get_3D_length(s, 0, &len3), 0);
    EXPECT_NEAR(len3, std::sqrt(200.0) + 10, 1e-9);
    // Measures run from 0 to 20, so a step of 5 gives points at 0, 5, 10, 15 and 20. A step of 0
    // would never advance and is refused.
    ASSERT_EQ(ZE_shape_interpolate_by_measures(s, 5, out), 0);
    EXPECT_EQ(points(out).size(), 5u);
    EXPECT_EQ(ZE_shape_interpolate_by_measures(s, 0, out), -66);
    // A river thinned by a tenth of a degree keeps its ends and shortens.
    auto rivers = shpFixtureRead("ne_50m_rivers_multipart.shp");
    ASSERT_FALSE(rivers.empty());
    const auto& r = rivers[0];
    std::vector<ZE_POINT> rp;
    for (const SG_POINT& q : r.points)
        rp.push_back({q.x, q.y});
    std::vector<LONG> ro(r.parts.begin(), r.parts.end());
    ZsShape river(ref), thin(ref);
    ASSERT_EQ(ZE_shape_generate_line(static_cast<LONG>(rp.size()), static_cast<LONG>(ro.size()),
                                     ro.data(), rp.data(), nullptr, nullptr, river),
              0);
    ASSERT_EQ(ZE_shape_filter_coordinates(river, 0.1, thin), 0);
    EXPECT_LE(points(thin).size(), points(river).size());
    EXPECT_LE(length(thin), length(river) + 1e-9);
    EXPECT_EQ(parts(thin), parts(river));
}

TEST_F(ZelShapeEdit, ReferencesGridsAndInactiveShapes) {
    ZsShape s(ref);
    std::vector<ZE_POINT> p = {{0.123456, 0.5}, {1.987654, 1.5}};
    ASSERT_EQ(ZE_shape_generate_line(2, 1, nullptr, p.data(), nullptr, nullptr, s), 0);
    ZE_ANNO a = nullptr;
    ASSERT_EQ(ZE_anno_create(&a), 0);
    ZsShape place(ref);
    ZE_POINT at{0.123456, 0.5};
    ASSERT_EQ(ZE_shape_generate_point(1, &at, nullptr, nullptr, place), 0);
    ASSERT_EQ(ZE_anno_set_placement(a, place), 0);
    ASSERT_EQ(ZE_shape_set_anno(s, a), 0);
    ZE_anno_free(a);
    // A coarser grid of a hundredth: the shape and its placement move onto it.
    SG_COORDREF coarse = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&coarse), 0);
    // On this grid 0.123456 becomes (0.123456 + 400) * 100 = 40012.3456, is stored as 40012 and
    // reads back as 0.12.
    ASSERT_EQ(SgCoordRefSetXY(coarse, -400, -400, 100), 0);
    ASSERT_EQ(ZE_shape_set_coordref(s, coarse), 0);
    EXPECT_NEAR(points(s)[0].x, 0.12, 1e-9);
    EXPECT_EQ(SgCoordRefIsEqual(s.s->anno->placement->coordref, coarse), 1);
    SG_COORDREF back = nullptr;
    // The call fills a reference the caller has already created, so back has to exist first.
    ASSERT_EQ(SgCoordRefCreate(&back), 0);
    ASSERT_EQ(ZE_shape_get_coordref(s, back), 0);
    EXPECT_EQ(SgCoordRefIsEqual(back, coarse), 1);
    SgCoordRefFree(back);
    SgCoordRefFree(coarse);
    // Shapes on different grids do not meet in one operation.
    ZsShape fine(ref), out(ref);
    ASSERT_EQ(ZE_shape_generate_line(2, 1, nullptr, p.data(), nullptr, nullptr, fine), 0);
    EXPECT_EQ(ZE_shape_union(s, fine, out), -138);
    // An inactive record is no shape.
    s.s->active = 0;
    ZE_ANNO got = nullptr;
    ASSERT_EQ(ZE_anno_create(&got), 0);
    EXPECT_EQ(ZE_shape_get_anno(s, got), -134);
    EXPECT_EQ(ZE_shape_set_cad(s, nullptr), -134);
    LONG type = 0;
    EXPECT_EQ(ZE_shape_get_type(s, &type), -134);
    EXPECT_EQ(ZE_shape_has_anno(s), 0);
    EXPECT_EQ(ZE_shape_is_line(s), 0);
    // Set back before s is freed at the end of the scope.
    s.s->active = 1;
    ZE_anno_free(got);
    // Empty arrays free nothing.
    ZE_shape_free_array(0, nullptr);
    // A negative count is taken like zero. Nothing is returned to compare, so the check is that
    // the call comes back at all.
    ZE_shape_free_array(-3, nullptr);
}
