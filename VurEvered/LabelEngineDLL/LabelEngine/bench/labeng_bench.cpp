// Speed of the label engine: skip-list insertion and search, record store
// traffic, polyline simplification, and point labels placed against the
// conflict index, a whole map placed by the placement run, and curved labels
// along bent lines.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "Between.h"
#include "LabelEngine.h"
#include "MemList.h"
#include "SkipList.h"

namespace {

// Satisfies the list's demand for trivially copyable elements. Only key takes part in the
// ordering; user is carried along unread.
struct Rec {
    double key;
    void* user;
};

// Follows the list's sign convention with the searched key first: keys 2 and 5 give -1. The
// iterator argument is not needed because the order depends on the two records alone.
int recCmp(Rec* a, Rec* b, SkipListIterator<Rec>*) {
    return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
}

// The explicit seed makes a repeated call return the same keys, so timings of different runs work
// on equal data.
std::vector<double> randomKeys(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(0, 1e6);
    std::vector<double> k(n);
    for (double& v : k)
        v = d(rng);
    return k;
}

// The order inside the loop matters: the node's key must be set before the search compares it, and
// the search must leave the finger at the predecessors before the link step uses them. Equal keys
// are not rejected; a duplicate is linked in front of its equal.
void insertAll(SkipList<Rec>& list, const std::vector<double>& keys) {
    for (double k : keys) {
        // Linking clears the staged node, so normally a new one is fetched for each key. A node
        // left staged by the caller is used up first instead of being dropped from the free list
        // for good.
        SkipNode n = list.StagedNode() ? list.StagedNode() : list.GetStagedNode();
        Rec* r = SkipList<Rec>::Data(n);
        r->key = k;
        // The search is called for its effect on the finger; the returned node and the found flag
        // are not needed.
        list.SearchNode(r, nullptr);
        list.InsertStagedNode();
    }
}

void BM_SkipListInsertRandom(benchmark::State& state) {
    std::vector<double> keys = randomKeys(static_cast<size_t>(state.range(0)), 1);
    for (auto _ : state) {
        // A new list per iteration keeps the tree of links from growing between iterations. Its
        // construction, its blocks of 100 nodes and its destruction are all timed: 1,000 keys take
        // 10 blocks, 100,000 take 1,000. The constant seed repeats the same node levels.
        SkipList<Rec> list(recCmp, 100, false, false, 1);
        insertAll(list, keys);
        benchmark::DoNotOptimize(list.NodeCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SkipListInsertRandom)->Arg(1000)->Arg(100000);

// Ascending keys are the finger's favourable case. After an insertion the finger stands just
// before the new node, so the next search passes that node and meets the end of the list after a
// few links, without descending from the head.
void BM_SkipListInsertAscending(benchmark::State& state) {
    std::vector<double> keys(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<double>(i);
    for (auto _ : state) {
        SkipList<Rec> list(recCmp, 100, false, false, 1);
        insertAll(list, keys);
        benchmark::DoNotOptimize(list.NodeCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SkipListInsertAscending)->Arg(100000);

void BM_SkipListSearchRandom(benchmark::State& state) {
    SkipList<Rec> list(recCmp, 100, false, false, 1);
    // The list is filled before the loop, so only searches are timed. Probes come from seed 2 and
    // stored keys from seed 1, so a probe usually falls between two keys instead of hitting one.
    insertAll(list, randomKeys(static_cast<size_t>(state.range(0)), 1));
    std::vector<double> probes = randomKeys(4096, 2);
    size_t i = 0;
    for (auto _ : state) {
        // The mask works as a cheap modulo because the number of probes, 4096, is a power of two:
        // i = 4096 wraps to probe 0. The key can live on the stack since a search only compares it
        // and stores no pointer to it in a node.
        Rec key{probes[i++ & 4095], nullptr};
        bool found;
        benchmark::DoNotOptimize(list.SearchNode(&key, &found));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipListSearchRandom)->Arg(1000)->Arg(100000);

void BM_SkipListSearchNearby(benchmark::State& state) {
    // Successive searches close to each other profit from the finger.
    SkipList<Rec> list(recCmp, 100, false, false, 1);
    std::vector<double> keys(100000);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<double>(i);
    insertAll(list, keys);
    double k = 0;
    for (auto _ : state) {
        // With whole-number keys, a step of 3.5 alternates between misses and hits: 3.5 lies
        // between two keys, 7 is found, 10.5 lies between again.
        k += 3.5;
        // The wrap comes once in 28,572 steps (28,572 * 3.5 = 100,002), so the long way back to
        // the front hardly weighs on the average.
        if (k >= 100000)
            k = 0;
        Rec key{k, nullptr};
        benchmark::DoNotOptimize(list.SearchNode(&key, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkipListSearchNearby);

std::vector<LE_Point> randomWalk(size_t n) {
    std::mt19937 rng(3);
    std::normal_distribution<double> step(0, 1);
    std::vector<LE_Point> pts(n);
    double x = 0, y = 0;
    for (LE_Point& p : pts) {
        // The absolute value keeps x from ever decreasing, so the line runs to the right and
        // cannot cross itself, while y wanders both ways.
        x += std::abs(step(rng));
        y += step(rng);
        p = LE_Point{x, y};
    }
    return pts;
}

void BM_DouglasPoiker(benchmark::State& state) {
    const std::vector<LE_Point> pts = randomWalk(static_cast<size_t>(state.range(0)));
    // The output buffer is allocated once, outside the clock, with room for as many points as the
    // input has.
    std::vector<LE_Point> out(pts.size());
    std::vector<LE_Point> in = pts;
    for (auto _ : state) {
        long n = Between::DouglasPoiker(static_cast<long>(in.size()), in.data(), 2.0, out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DouglasPoiker)->Arg(1000)->Arg(100000);

void BM_OffsetLines(benchmark::State& state) {
    const std::vector<LE_Point> pts = randomWalk(10000);
    // Reserves three output points per input point, 30,000 in all, before timing starts.
    std::vector<LE_Point> out(3 * pts.size());
    for (auto _ : state) {
        long n =
            Between::OffsetLines(static_cast<long>(pts.size()), pts.data(), 0.5, false, out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_OffsetLines);

void BM_MemListPutGet(benchmark::State& state) {
    // 8 MB of 48-byte records through a store holding 1 MB in memory.
    const int records = 8 * 1024 * 1024 / 48;
    for (auto _ : state) {
        _MemHandleRec* h = MEM_open(32768, 32, nullptr);
        if (!h) {
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // is needed to keep the null handle from being used below.
            state.SkipWithError("cannot open the record store");
            break;
        }
        int id = 0;
        for (int i = 0; i < records; ++i) {
            double* r = static_cast<double*>(MEM_put(h, 48, &id));
            r[0] = i;
        }
        double sum = 0;
        // Records are addressed as i * 48 and not by the ids handed out, so this relies on
        // equal-sized records lying back to back: record 2 is read at 96. The last offset, 174,761
        // * 48 = 8,388,528, still fits an int.
        for (int i = 0; i < records; ++i)
            sum += *static_cast<double*>(MEM_get(h, i * 48));
        benchmark::DoNotOptimize(sum);
        MEM_close(h);
    }
    // The factor 2 counts the put and the get of each record as separate items.
    state.SetItemsProcessed(state.iterations() * records * 2);
}
BENCHMARK(BM_MemListPutGet)->Unit(benchmark::kMillisecond);

// Point labels with all eight positions in a 1024 x 768 window: strips,
// blocked intervals, the interval search and the growing box index.
void BM_PointLabelPlacement(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const double window[4] = {0, 0, 1024, 768};
    const int priorities[8] = {1, 2, 1, 2, 1, 2, 1, 2};
    int placed = 0;
    for (auto _ : state) {
        // Building the engine, its theme and the label data is kept off the clock; only the
        // placement calls are measured.
        state.PauseTiming();
        std::unique_ptr<LabelEngine> e(new LabelEngine(window, 1, 1, nullptr, nullptr));
        e->addNewTheme(WeightNone, WeightHigh, 0, false, false);
        // The theme must have been added before its entry can be taken here. The labels below all
        // keep this pointer, so they depend on the engine that owns the theme.
        ThemeRec* t = &e->themes()[0];
        t->type = ThemePoint;
        e->PreProcessPointStrips(t, priorities, 0, nullptr);
        std::vector<LabelInfoRec> labels(static_cast<size_t>(points),
                                         LabelInfoRec{0, nullptr, nullptr, t, 0, 1, 0});
        // Seeding inside the loop gives every iteration the same labels, so the iterations can be
        // averaged and the placed count does not vary with their number.
        RandomGenerator rnd(7);
        std::vector<double> records(static_cast<size_t>(points) * 6);
        for (int i = 0; i < points; ++i) {
            // Each label owns six consecutive doubles, so label 2 starts at index 12. The last two
            // are drawn over the window's width and height.
            double* r = &records[static_cast<size_t>(i) * 6];
            r[0] = r[1] = 4;
            r[2] = rnd.RandomUniform(8, 12);
            r[3] = rnd.RandomUniform(30, 90);
            r[4] = rnd.RandomUniform(0, 1024);
            r[5] = rnd.RandomUniform(0, 768);
        }
        state.ResumeTiming();
        placed = 0;
        // A return value of 0 counts as placed; the comparison adds 1 or 0. Labels go in one after
        // another, so later ones meet an index already filled by earlier ones.
        for (int i = 0; i < points; ++i)
            placed += e->CreatePointLabelStrips(&records[static_cast<size_t>(i) * 6], false,
                                                &labels[static_cast<size_t>(i)], WeightHigh) == 0;
        state.PauseTiming();
        e.reset(); // the engine goes while the clock stands
        state.ResumeTiming();
    }
    state.counters["placed"] = placed;
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_PointLabelPlacement)->Arg(10000)->Unit(benchmark::kMillisecond);

// A whole map: 10,000 points and 5,000 lines taken in and placed in a
// 1024 x 768 window by the full run (intake, ordering, joining, strips,
// placement, delivery). Reports labels placed per second.
void putI32(std::vector<unsigned char>& b, int32_t v) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 4);
}
// Appends the bytes in the machine's own order and without padding, so a value may start at an
// unaligned offset: a point shape is 4 + 8 + 8 = 20 bytes, with its first double at offset 4.
void putF64(std::vector<unsigned char>& b, double v) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&v);
    b.insert(b.end(), p, p + 8);
}

// The user pointer must refer to an int64_t, since it is incremented as one; both placement runs
// pass the address of such a counter.
int countPlaced(void* user, LabelPlace*) {
    ++*static_cast<int64_t*>(user);
    return 0;
}

void BM_MapPlacementRun(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    const int lines = static_cast<int>(state.range(1));
    const double window[4] = {0, 0, 1024, 768};
    const int priorities[8] = {1, 2, 1, 2, 1, 2, 1, 2};
    // Shapes and texts are made once, outside the clock.
    RandomGenerator rnd(11);
    std::vector<std::vector<unsigned char>> pointShapes, lineShapes;
    for (int i = 0; i < points; ++i) {
        std::vector<unsigned char> b;
        putI32(b, 1);
        putF64(b, rnd.RandomUniform(0, 1024));
        putF64(b, rnd.RandomUniform(0, 768));
        pointShapes.push_back(std::move(b));
    }
    for (int i = 0; i < lines; ++i) {
        double x = rnd.RandomUniform(0, 1024), y = rnd.RandomUniform(0, 768);
        std::vector<double> xy;
        for (int k = 0; k < 6; ++k) {
            xy.push_back(x);
            // The x steps average +10 and the y steps average 0, so a line tends to the right but
            // may double back.
            xy.push_back(y);
            x += rnd.RandomUniform(-40, 60);
            y += rnd.RandomUniform(-30, 30);
        }
        std::vector<unsigned char> b;
        putI32(b, 3);
        for (int k = 0; k < 4; ++k)
            putF64(b, k < 2 ? -1e9 : 1e9); // box: anything overlapping the window
        putI32(b, 1);
        // This count must equal the number of vertices made above, as the coordinates follow
        // without any other length. A line shape takes 4 + 32 + 12 + 96 = 144 bytes.
        putI32(b, 6);
        putI32(b, 0);
        for (double v : xy)
            putF64(b, v);
        lineShapes.push_back(std::move(b));
    }
    const char16_t* names[8] = {u"Elm",          u"Oak St", u"Harbour Rd", u"Mill Lane",
                                u"North Avenue", u"B",      u"Station",    u"Long Meadow Road"};
    int64_t placed = 0, total = 0;
    for (auto _ : state) {
        std::unique_ptr<LabelEngine> e(new LabelEngine(window, 2, 1, nullptr, nullptr));
        // The point theme is created first and the line theme second; the last argument of the
        // addShape calls, 0 for points and 1 for lines, follows that order.
        e->LABENG_newPointTheme(WeightMedium, WeightHigh, 0, false, priorities, 0, nullptr);
        e->LABENG_newLineTheme(WeightMedium, WeightHigh, 0, false, LabelsPerShape, PlaceAboveBelow,
                               false, nullptr);
        const double dist[2] = {4, 4};
        for (int i = 0; i < points; ++i) {
            // The second size cycles from 21 to 70 with the index and ignores the text: the
            // one-letter name at i = 5 gets 56.
            const double size[2] = {10, 7.0 * (3 + i % 8)};
            e->LABENG_addShape(pointShapes[static_cast<size_t>(i)].data(),
                               static_cast<int64_t>(pointShapes[static_cast<size_t>(i)].size()),
                               dist, names[i % 8], size, nullptr, nullptr, 0);
        }
        for (int i = 0; i < lines; ++i) {
            const double size[2] = {10, 7.0 * (3 + i % 8)};
            e->LABENG_addShape(lineShapes[static_cast<size_t>(i)].data(),
                               static_cast<int64_t>(lineShapes[static_cast<size_t>(i)].size()),
                               dist, names[i % 8], size, nullptr, nullptr, 1);
        }
        // The callback only adds, so the counter must be cleared here or it would carry over the
        // previous iteration's labels.
        placed = 0;
        if (e->LABENG_process(countPlaced, &placed) != 0)
            state.SkipWithError("placement run failed");
        total += placed;
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["placed"] = static_cast<double>(placed);
    // A rate counter is divided by the time of all iterations, so it needs the sum in total; the
    // plain counter above shows the last iteration alone.
    state.counters["labels/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    // Items are the features offered, whether or not they got a label, so this rate differs from
    // labels/s.
    state.SetItemsProcessed(state.iterations() * (points + lines));
}
// The pairs 2,000/1,000 and 11,000/5,500 show how the time grows with the
// density of a map (5.5 times the features in the same window).
BENCHMARK(BM_MapPlacementRun)
    ->Args({2000, 1000})
    ->Args({10000, 5000})
    ->Args({11000, 5500})
    ->Unit(benchmark::kMillisecond);

// Curved lines: bent lines of a curved theme, where no straight stretch takes
// the label and the text follows the line character by character. Reports
// labels placed per second.
void BM_CurvedLinePlacementRun(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const double window[4] = {0, 0, 1024, 768};
    RandomGenerator rnd(23);
    std::vector<std::vector<unsigned char>> shapes;
    for (int i = 0; i < lines; ++i) {
        double x = rnd.RandomUniform(-50, 1000), y = rnd.RandomUniform(0, 768);
        double a = rnd.RandomUniform(0, 6.2832);
        const double bend = rnd.RandomUniform(-0.12, 0.12), step = rnd.RandomUniform(8, 20);
        // The cast truncates a value below 30, so n lies between 10 and 39.
        const int n = 10 + static_cast<int>(rnd.RandomUniform(0, 30));
        std::vector<unsigned char> b;
        putI32(b, 3);
        for (int k = 0; k < 4; ++k)
            putF64(b, k < 2 ? -1e9 : 1e9);
        putI32(b, 1);
        putI32(b, n);
        putI32(b, 0);
        for (int k = 0; k < n; ++k) {
            putF64(b, x);
            putF64(b, y);
            // Odd lines turn by the same angle at every vertex and form an arc: a bend of 0.1
            // turns the heading by 1 radian in ten steps. Even lines swing back and forth with a
            // sine of three times that strength, starting with no turn at k = 0.
            a += (i % 2) ? bend : 3 * bend * std::sin(k * 0.5);
            x += step * std::cos(a);
            y += step * std::sin(a);
        }
        shapes.push_back(std::move(b));
    }
    const char16_t* names[5] = {u"Elm Rd", u"Brookside", u"Old Mill Lane", u"Quay St",
                                u"Riverbank Walk"};
    // Characters of 7 units with ascent 8 and descent 2.
    std::vector<double> chars;
    // One table of 16 triples serves all the names, the longest of which has 14 characters. A name
    // of more than 16 characters would need a longer table.
    for (int i = 0; i < 16; ++i) {
        chars.push_back(7);
        chars.push_back(8);
        chars.push_back(2);
    }
    int64_t placed = 0, total = 0;
    for (auto _ : state) {
        std::unique_ptr<LabelEngine> e(new LabelEngine(window, 1, 1, nullptr, nullptr));
        e->LABENG_newLineTheme(WeightMedium, WeightHigh, 0, false, LabelsPerShape,
                               static_cast<LabelPositionEnum>(PlaceAboveBelow), true, nullptr);
        const double dist[2] = {2, 2};
        const double size[2] = {10, 2};
        for (int i = 0; i < lines; ++i)
            e->LABENG_addShape(shapes[static_cast<size_t>(i)].data(),
                               static_cast<int64_t>(shapes[static_cast<size_t>(i)].size()), dist,
                               names[i % 5], size, chars.data(), nullptr, 0);
        placed = 0;
        if (e->LABENG_process(countPlaced, &placed) != 0)
            state.SkipWithError("placement run failed");
        total += placed;
        // Destroying the engine is left out of the time, while its construction and the intake of
        // the shapes are included.
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["placed"] = static_cast<double>(placed);
    state.counters["labels/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_CurvedLinePlacementRun)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace. The benchmarks registered above
// are run from there.
BENCHMARK_MAIN();
