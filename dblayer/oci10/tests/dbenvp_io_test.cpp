// Envelopes of a layer on the test cluster: the whole layer (shapes with no
// points left out), a where clause over the business table, a list of
// feature ids, the quick answer from the grid index in whole cells, and the
// inverted start values of an empty layer.

#include <gtest/gtest.h>

#include "LayerTestEnv.h"
#include "dbenvp_io.h"
#include "dblayer_io.h"
#include "zellayer.h"
#include "zelrecords.h"

using namespace insttest;

namespace {

struct Env {
    double e[4] = {-1, -1, -1, -1};
    double zmin = -1, zmax = -1;
};

} // namespace

TEST(LayerEnvelope, EnvelopesOfALayerFromItsFeaturesAndFromItsGrid) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);

    // Empty: the start values, inverted.
    Env empty;
    ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, nullptr, nullptr, 0, empty.e, &empty.zmin,
                                          &empty.zmax),
              0);
    EXPECT_EQ(empty.e[0], 9223372036854775808.0);
    EXPECT_EQ(empty.e[2], 0);
    EXPECT_EQ(empty.zmin, 0);

    // fid, entity, numofpts, envelope, Z range; business rows name the fids.
    const char* rows[] = {"1, 2, 2, 0, 1, 10, 2, -5, 7", "2, 2, 2, -3, 4, 1, 20, NULL, NULL",
                          "3, 0, 0, -100, -100, 100, 100, NULL, NULL", // nil: left out
                          "4, 1, 1, 50, 60, 50, 60, 1, 1"};
    for (const char* r : rows) {
        std::string v(r);
        std::string sql = "INSERT INTO f1 (fid, entity, numofpts, eminx, eminy, emaxx, emaxy, "
                          "eminz, emaxz, area, len) VALUES (" +
                          v + ", 0, 1)";
        ASSERT_EQ(as(c, sql.c_str()), 0) << r;
        const std::string fid = v.substr(0, v.find(','));
        ASSERT_EQ(as(c, ("INSERT INTO roads VALUES ('r" + fid + "', " + fid + ")").c_str()), 0);
    }
    struct Case {
        const char16_t* where; // null: whole layer
        double want[6];
    } cases[] = {
        {nullptr, {-3, 1, 50, 60, -5, 7}},
        {u"name IN ('r1', 'r2')", {-3, 1, 10, 20, -5, 7}},
        {u"name = 'r4'", {50, 60, 50, 60, 1, 1}},
        {u"name = 'r3'", {9223372036854775808.0, 9223372036854775808.0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        std::u16string where = k.where ? k.where : u"";
        WCHAR* tables[] = {const_cast<WCHAR*>(u"ZEL.ROADS")};
        ZE_SQL_CONSTRUCTW construct{1, tables, k.where ? &where[0] : nullptr};
        Env got;
        ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, k.where ? &construct : nullptr,
                                              nullptr, 0, got.e, &got.zmin, &got.zmax),
                  0);
        const double have[6] = {got.e[0], got.e[1], got.e[2], got.e[3], got.zmin, got.zmax};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(have[i], k.want[i]) << (k.where ? "where" : "whole") << " [" << i << "]";
    }
    const int32_t fids[] = {2, 4};
    Env byFid;
    ASSERT_EQ(DB_envelope_get_by_fids(c.get(), layer, 2, fids, nullptr, byFid.e, &byFid.zmin,
                                      &byFid.zmax),
              0);
    EXPECT_EQ(byFid.e[0], -3);
    EXPECT_EQ(byFid.e[3], 60);
    EXPECT_EQ(DB_envelope_get_by_fids(c.get(), layer, 0, fids, nullptr, byFid.e, &byFid.zmin,
                                      &byFid.zmax),
              -66);

    // The grid (gsize1 100, references x/y units 1000, false origin -400,
    // -300): cells 3..5 x 2..4 on level 1 cover -100..200 in both axes.
    for (const char* r : {"1, 3, 2, 0, 0, 1, 1", "1, 5, 4, 0, 0, 1, 1", "2, 4, 3, 0, 0, 1, 1"})
        ASSERT_EQ(as(c, (std::string("INSERT INTO s1 VALUES (") + r + ")").c_str()), 0);
    Env quick;
    ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, nullptr, nullptr, 1, quick.e, &quick.zmin,
                                          &quick.zmax),
              0);
    const double want[4] = {-100, -100, 200, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(quick.e[i], want[i]) << i;
    EXPECT_EQ(quick.zmax, 0);

    _ZE_LayerRecord sdo = *layer;
    sdo.eflags = 0x8000000;
    EXPECT_EQ(DB_layer_calculate_envelope(c.get(), &sdo, nullptr, nullptr, 0, quick.e, &quick.zmin,
                                          &quick.zmax),
              -196);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}
