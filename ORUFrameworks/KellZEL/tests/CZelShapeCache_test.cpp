// The finished shapes kept from search to search: what a search finds is
// what was kept for exactly the shape fetched now, checked against a plain
// map of what each feature's last keep said.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "COruPolylineImpl.h"
#include "CZelShapeCache.h"
#include "zelshape.h"

namespace {

// A fetched shape as the cache reads it: its id, kind and stored points.
struct Fetched {
    ULONG fid;
    SHORT entity;
    std::vector<ZE_INT64> points; // x, y of each
    _ZE_ShapeRecord record() const {
        _ZE_ShapeRecord r{};
        r.fid = fid;
        r.entity = entity;
        r.numofpts = static_cast<LONG>(points.size() / 2);
        r.pts = const_cast<ZE_INT64*>(points.data());
        return r;
    }
};

// A finished geometry of its own (the cache hands out the very object).
IOruFeatureGeometry* line() {
    return new COruPolylineImpl(1ul);
}

// What the cache says of a fetched shape: 0, 1 or 2 and the geometry.
int ask(const CZelShapeCache& cache, uint64_t ticket, const Fetched& f,
        TOruRef<IOruFeatureGeometry>& got) {
    IOruFeatureGeometry* g = nullptr;
    const _ZE_ShapeRecord r = f.record();
    const int known = cache.find(ticket, r, g);
    got.reset(g);
    return known;
}

CZelShapeKey key(double accuracy) {
    CZelShapeKey k;
    k.settings = {accuracy, 1.0};
    return k;
}

} // namespace

TEST(CZelShapeCache, AKeptShapeIsFoundOnlyForTheSamePoints) {
    CZelShapeCache cache;
    const uint64_t t = cache.begin(key(0.5));
    TOruRef<IOruFeatureGeometry> finished(line());
    const Fetched kept{7, 4, {10, 20, 30, 40, 50, 60}};
    const _ZE_ShapeRecord r = kept.record();
    cache.keep(t, r, true, finished.get());
    const Fetched passed{8, 4, {1, 2, 3, 4}};
    const _ZE_ShapeRecord p = passed.record();
    cache.keep(t, p, false, nullptr);
    const Fetched empty{9, 0, {}};
    const _ZE_ShapeRecord e = empty.record();
    cache.keep(t, e, true, nullptr);

    struct Case {
        const char* what;
        Fetched shape;
        int known;
        IOruFeatureGeometry* geometry;
    };
    const Case cases[] = {
        {"the same shape", kept, 1, finished.get()},
        {"passed over", passed, 2, nullptr},
        {"no points, stays without geometry", empty, 1, nullptr},
        {"a point moved", {7, 4, {10, 20, 30, 41, 50, 60}}, 0, nullptr},
        {"a point fewer", {7, 4, {10, 20, 30, 40}}, 0, nullptr},
        {"a point more", {7, 4, {10, 20, 30, 40, 50, 60, 70, 80}}, 0, nullptr},
        {"another kind", {7, 8, {10, 20, 30, 40, 50, 60}}, 0, nullptr},
        {"another feature with those points", {6, 4, {10, 20, 30, 40, 50, 60}}, 0, nullptr},
        {"an unknown feature", {1000, 4, {1, 2}}, 0, nullptr},
    };
    for (const Case& c : cases) {
        TOruRef<IOruFeatureGeometry> got;
        EXPECT_EQ(ask(cache, t, c.shape, got), c.known) << c.what;
        EXPECT_EQ(got.get(), c.geometry) << c.what;
    }
    EXPECT_EQ(cache.keptPoints(), 5u);

    // A search begun since makes the older ticket void; one under the
    // same key finds the same shapes, one under another key none.
    const uint64_t again = cache.begin(key(0.5));
    TOruRef<IOruFeatureGeometry> got;
    EXPECT_EQ(ask(cache, t, kept, got), 0);
    EXPECT_EQ(ask(cache, again, kept, got), 1);
    const uint64_t other = cache.begin(key(0.25));
    EXPECT_EQ(ask(cache, other, kept, got), 0);
    EXPECT_EQ(cache.keptPoints(), 0u);
}

TEST(CZelShapeCache, ManyFeaturesChangingAreFoundAsTheirLastKeep) {
    // Features kept, changed and kept again in many rounds (the table of
    // slots grows, the points of changed features are moved together):
    // each is found as its last keep said, and only for those points.
    struct Model {
        SHORT entity;
        std::vector<ZE_INT64> points;
        bool stays;
        TOruRef<IOruFeatureGeometry> finished;
    };
    std::map<ULONG, Model> model;
    CZelShapeCache cache;
    const uint64_t t = cache.begin(key(1));
    std::mt19937 random(62);
    for (int round = 0; round < 10; ++round) {
        for (ULONG fid = 1; fid <= 3000; ++fid) {
            // Some features stay as they were, some change, some are new.
            if (round > 0 && random() % 3 != 0)
                continue;
            Fetched f{fid * 7919u, static_cast<SHORT>(random() % 2 == 0 ? 4 : 8), {}};
            const size_t n = 1 + random() % 40;
            for (size_t i = 0; i < 2 * n; ++i)
                f.points.push_back(static_cast<ZE_INT64>(random() % 100000));
            const bool stays = random() % 4 != 0;
            TOruRef<IOruFeatureGeometry> g(stays ? line() : nullptr);
            const _ZE_ShapeRecord r = f.record();
            cache.keep(t, r, stays, g.get());
            Model& m = model[f.fid];
            m.entity = f.entity;
            m.points = f.points;
            m.stays = stays;
            m.finished.reset(g.take());
        }
        size_t points = 0;
        for (const auto& [fid, m] : model) {
            points += m.points.size() / 2;
            TOruRef<IOruFeatureGeometry> got;
            const Fetched same{fid, m.entity, m.points};
            ASSERT_EQ(ask(cache, t, same, got), m.stays ? 1 : 2) << fid << " round " << round;
            ASSERT_EQ(got.get(), m.finished.get()) << fid;
            Fetched moved = same;
            moved.points.back() += 1;
            ASSERT_EQ(ask(cache, t, moved, got), 0) << fid;
        }
        EXPECT_EQ(cache.keptPoints(), points) << "round " << round;
    }
}

TEST(CZelShapeCache, NothingIsKeptPastTheTablesLimit) {
    CZelShapeCache cache;
    const uint64_t t = cache.begin(key(1));
    const size_t half = CZelShapeCache::kMaxPoints / 2 + 1;
    const Fetched a{1, 4, std::vector<ZE_INT64>(2 * half, 5)};
    const Fetched b{2, 4, std::vector<ZE_INT64>(2 * half, 6)};
    const _ZE_ShapeRecord ra = a.record(), rb = b.record();
    cache.keep(t, ra, false, nullptr);
    cache.keep(t, rb, false, nullptr);
    TOruRef<IOruFeatureGeometry> got;
    EXPECT_EQ(ask(cache, t, a, got), 2);
    EXPECT_EQ(ask(cache, t, b, got), 0); // past the limit: made again each time
    EXPECT_EQ(cache.keptPoints(), half);

    // The first feature changed to a shape that no longer fits beside
    // nothing else: it is found neither as it was nor as it is; the room
    // it left takes the second.
    const Fetched huge{1, 4, std::vector<ZE_INT64>(2 * (CZelShapeCache::kMaxPoints + 1), 7)};
    const _ZE_ShapeRecord rh = huge.record();
    cache.keep(t, rh, false, nullptr);
    EXPECT_EQ(ask(cache, t, a, got), 0);
    EXPECT_EQ(ask(cache, t, huge, got), 0);
    EXPECT_EQ(cache.keptPoints(), 0u);
    cache.keep(t, rb, true, nullptr);
    EXPECT_EQ(ask(cache, t, b, got), 1);
    EXPECT_EQ(cache.keptPoints(), half);
    cache.clear();
    EXPECT_EQ(ask(cache, t, b, got), 0);
    EXPECT_EQ(cache.keptPoints(), 0u);
}
