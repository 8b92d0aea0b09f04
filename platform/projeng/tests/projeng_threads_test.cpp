// Use from several threads at once, and the data directories.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "projeng.h"

namespace {

// Lets unique_ptr release a handle through pe_coordsys_del, so the early return of a failed ASSERT
// frees it too.
struct ThreadsCsDel {
    void operator()(pe_object* p) const { pe_coordsys_del(p); }
};
using CsThreads = std::unique_ptr<pe_object, ThreadsCsDel>;

// Interleaved pairs for 1600 points: longitudes -10 to 29 and latitudes 20 to 59, in whole
// degrees. The flat layout can be viewed as rows of double[2], and two results compared with a
// single !=.
std::vector<double> grid() {
    std::vector<double> pts;
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) {
            pts.push_back(-10 + i);
            pts.push_back(20 + j);
        }
    return pts;
}

TEST(Threads, SharedHandlesGiveTheSameResultsEverywhere) {
    CsThreads utm(pe_factory_projcs(32633));
    CsThreads merc(pe_factory_projcs(3857));
    PE_GEOGTRAN gt = pe_factory_geogtran(1173);
    ASSERT_TRUE(utm && merc && gt);
    // Reference results in this thread.
    std::vector<double> refUtm = grid(), refMerc = grid(), refGt = grid();
    // Two doubles make a point, so 3200 values give n = 1600.
    int n = static_cast<int>(refUtm.size() / 2);
    // The conversion overwrites its input, so each reference grid goes in as degrees and comes out
    // as the expected result.
    ASSERT_EQ(pe_geog_to_proj(utm.get(), n, reinterpret_cast<double(*)[2]>(refUtm.data())), n);
    ASSERT_EQ(pe_geog_to_proj(merc.get(), n, reinterpret_cast<double(*)[2]>(refMerc.data())), n);
    ASSERT_EQ(pe_geog1_to_geog2(gt, n, reinterpret_cast<double(*)[2]>(refGt.data()), nullptr), n);
    char textBuf[PE_TEXT_LEN];
    ASSERT_GT(pe_coordsys_to_string(utm.get(), textBuf), 0);
    const std::string text(textBuf);

    // Six threads add to this counter, so it is atomic; it is checked once, after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // The handles and reference results are shared by reference, but t is copied because the
        // loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                std::vector<double> a = grid(), b = grid(), c = grid();
                // The vectors are compared exactly, with no tolerance: the same input must give
                // the same doubles in whichever thread it is converted.
                if (pe_geog_to_proj(utm.get(), n, reinterpret_cast<double(*)[2]>(a.data())) != n ||
                    a != refUtm)
                    ++failures;
                if (pe_geog_to_proj(merc.get(), n, reinterpret_cast<double(*)[2]>(b.data())) != n ||
                    b != refMerc)
                    ++failures;
                if (pe_geog1_to_geog2(gt, n, reinterpret_cast<double(*)[2]>(c.data()), nullptr) !=
                        n ||
                    c != refGt)
                    ++failures;
                // Handles made and dropped in this thread, compared with shared ones.
                CsThreads own(t % 2 ? pe_coordsys_from_string(text.c_str())
                                    : pe_factory_projcs(32633));
                // Odd threads parsed the text and even ones asked the factory. Checking against
                // merc as well catches a comparison that calls everything equal.
                if (!own || !pe_coordsys_eq(own.get(), utm.get()) ||
                    pe_coordsys_eq(own.get(), merc.get()))
                    ++failures;
                CsThreads copy(pe_coordsys_clone(merc.get()));
                if (!copy || !pe_coordsys_eq(copy.get(), merc.get()))
                    ++failures;
                PE_HORIZON* h = pe_horizon_pcs_generate(utm.get());
                if (!h || h->kind != PE_HORIZON_POLY)
                    ++failures;
                pe_horizon_del(h);
            }
        });
    }
    // The threads use locals of this test by reference, so they must all end before those go away
    // and before gt is deleted.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    pe_geogtran_del(gt);
}

// The callback takes no arguments, so the test hands it the directory through this pointer.
const char* gDataHome = nullptr;
const char* dataHome() {
    return gDataHome;
}
const char* emptyHome() {
    return "";
}

TEST(Threads, DataHomeCallbacks) {
    CsThreads utm(pe_factory_projcs(32633));
    double ref[1][2] = {{15, 45}};
    ASSERT_EQ(pe_geog_to_proj(utm.get(), 1, ref), 1);

    // An extra directory without data keeps the engine's own data reachable.
    char dir[] = "/tmp/projeng_homeXXXXXX";
    // mkdtemp replaces the six X characters in place, which is why dir is a writable array and not
    // a pointer to a literal.
    ASSERT_NE(mkdtemp(dir), nullptr);
    gDataHome = dir;
    pe_datahome_setfunc(dataHome);
    pe_objedithome_setfunc(dataHome);
    CsThreads again(pe_factory_projcs(32633));
    ASSERT_TRUE(again);
    double pt[1][2] = {{15, 45}};
    EXPECT_EQ(pe_geog_to_proj(again.get(), 1, pt), 1);
    EXPECT_EQ(pt[0][0], ref[0][0]);
    // Other threads pick the directories up too.
    std::thread th([&] {
        double q[1][2] = {{15, 45}};
        EXPECT_EQ(pe_geog_to_proj(utm.get(), 1, q), 1);
        EXPECT_EQ(q[0][1], ref[0][1]);
        CsThreads mine(pe_factory_geogcs(4326));
        EXPECT_TRUE(mine);
    });
    th.join();

    // A directory that does not exist, an empty answer, no answer.
    gDataHome = "/nonexistent/projeng/data";
    // Setting the callback again after the change keeps the test independent of when the engine
    // asks for the path.
    pe_datahome_setfunc(dataHome);
    CsThreads g1(pe_factory_geogcs(4326));
    EXPECT_TRUE(g1);
    gDataHome = nullptr;
    // Now one callback answers null while the other answers an empty string.
    pe_datahome_setfunc(dataHome);
    pe_objedithome_setfunc(emptyHome);
    CsThreads g2(pe_factory_geogcs(4326));
    EXPECT_TRUE(g2);

    // Removing both callbacks keeps them from staying registered for later tests in this process.
    pe_datahome_setfunc(nullptr);
    pe_objedithome_setfunc(nullptr);
    CsThreads g3(pe_factory_geogcs(4326));
    EXPECT_TRUE(g3);
    rmdir(dir);
}

} // namespace
