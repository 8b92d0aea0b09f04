// Raster columns, bands and rasters from the client through the listener
// and the server: a raster column made on a registered table, described by
// id and name, listed, granted and revoked, altered, its rasters and bands
// made, moved and removed, and the column deleted with its tables; the rows
// the database holds are checked at each step, and the refusals the client
// receives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zel_raster.h"
#include "zel_version.h"
#include "zelarchiveapi.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconn.h"
#include "zelcoordref.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace clraster {

using zelclient::raw;
using zelclient::rows;

std::string text(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

std::string one(const std::string& sql) {
    const std::vector<std::string> r = rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
}

class ClRaster : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_ras_t", 1, defs, nullptr), 0);
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref, 0, 0, 1000), 0);
    }
    void TearDown() override {
        if (c != nullptr)
            clean();
        if (ref != nullptr)
            ZE_coordref_free(ref);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_rastercolumn_deleteW(c, u"cl_ras_t", u"image");
        ZE_table_deleteW(c, u"cl_ras_t");
    }
    // A column record for cl_ras_t.image.
    ZE_RASCOLINFO* column() {
        ZE_RASCOLINFO* r = nullptr;
        EXPECT_EQ(ZE_rascolinfo_create(&r), 0);
        EXPECT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"cl_ras_t", u"image"), 0);
        EXPECT_EQ(ZE_rascolinfo_set_descriptionW(r, u"aerial photos"), 0);
        EXPECT_EQ(ZE_rascolinfo_set_coordref(r, ref), 0);
        return r;
    }
    ZE_RASBANDINFO* band(LONG column_id, LONG number) {
        ZE_RASBANDINFO* b = nullptr;
        EXPECT_EQ(ZE_rasbandinfo_create(&b), 0);
        EXPECT_EQ(ZE_rasbandinfo_set_rascol_id(b, column_id), 0);
        EXPECT_EQ(ZE_rasbandinfo_set_band_number(b, number), 0);
        EXPECT_EQ(ZE_rasbandinfo_set_band_size(b, 256, 128), 0);
        EXPECT_EQ(ZE_rasbandinfo_set_tile_size(b, 128, 128), 0);
        EXPECT_EQ(ZE_rasbandinfo_set_band_nameW(b, u"red"), 0);
        return b;
    }
    LONG columnId() {
        return std::stoi(one("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = "
                             "'CL_RAS_T'"));
    }
    ZE_CONNECTION c = nullptr;
    ZE_COORDREF ref = nullptr;
};

TEST_F(ClRaster, AColumnIsMadeDescribedListedGrantedAlteredAndDeleted) {
    // None yet: the list is empty.
    ZE_RASCOLINFO** none = nullptr;
    LONG listed = -1;
    ASSERT_EQ(ZE_rastercolumn_get_info_list(c, &none, &listed), 0);
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(none, nullptr);

    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    const LONG id = columnId();
    const std::string n = std::to_string(id);
    EXPECT_EQ(one("SELECT owner || '.' || table_name || '.' || raster_column || '/' || "
                  "description FROM zel.raster_columns WHERE rastercolumn_id = " +
                  n),
              "ZEL.CL_RAS_T.IMAGE/aerial photos");
    EXPECT_EQ(one("SELECT (object_flags::integer & 64) <> 0 FROM zel.table_registry WHERE "
                  "table_name = 'CL_RAS_T'"),
              "t");
    EXPECT_EQ(
        rows("SELECT table_name FROM information_schema.tables WHERE table_schema = 'zel' "
             "AND table_name IN ('zel_ras_" +
             n + "', 'zel_bnd_" + n + "', 'zel_blk_" + n + "', 'zel_aux_" + n + "') ORDER BY 1"),
        (std::vector<std::string>{"zel_aux_" + n, "zel_blk_" + n, "zel_bnd_" + n, "zel_ras_" + n}));
    EXPECT_EQ(one("SELECT data_type FROM information_schema.columns WHERE table_schema = 'zel' "
                  "AND table_name = 'cl_ras_t' AND column_name = 'image'"),
              zelproduct::onDb2() ? "integer" : "numeric");
    // A second raster column on the table is refused and leaves nothing.
    EXPECT_EQ(ZE_rastercolumn_create(c, r), -247);
    EXPECT_EQ(one("SELECT count(*) FROM zel.raster_columns WHERE table_name = 'CL_RAS_T'"), "1");

    // Described by id and by name, and listed.
    ZE_RASCOLINFO* got = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&got), 0);
    ASSERT_EQ(ZE_rastercolumn_get_info_by_id(c, id, got), 0);
    WCHAR table[226] = {0}, col[32] = {0}, desc[64] = {0};
    ASSERT_EQ(ZE_rascolinfo_get_raster_columnW(got, table, col), 0);
    ASSERT_EQ(ZE_rascolinfo_get_descriptionW(got, desc), 0);
    EXPECT_EQ(text(table) + "." + text(col) + "/" + text(desc),
              zelproduct::listed8("ZEL.CL_RAS_T") + ".IMAGE/aerial photos");
    ZE_RASCOLINFO* named = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&named), 0);
    ASSERT_EQ(ZE_rastercolumn_get_info_by_nameW(c, u"cl_ras_t", u"image", named), 0);
    LONG named_id = 0;
    ASSERT_EQ(ZE_rascolinfo_get_id(named, &named_id), 0);
    EXPECT_EQ(named_id, id);
    ZE_RASCOLINFO** list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_rastercolumn_get_info_list(c, &list, &count), 0);
    std::vector<LONG> ids;
    for (LONG i = 0; i < count; ++i) {
        LONG k = 0;
        ZE_rascolinfo_get_id(list[i], &k);
        ids.push_back(k);
    }
    EXPECT_EQ(ids, std::vector<LONG>{id});
    ZE_rastercolumn_free_info_list(count, list);

    // Granted to and revoked from another user: the table and the column's
    // own tables follow.
    auto held = [&](const std::string& t) {
        return one("SELECT coalesce(string_agg(privilege_type, ',' ORDER BY privilege_type), "
                   "'none') FROM "
                   "information_schema.role_table_grants WHERE grantee = 'alice' AND "
                   "table_schema = 'zel' AND table_name = '" +
                   t + "'");
    };
    ASSERT_EQ(ZE_rastercolumn_grant_accessW(c, u"cl_ras_t", u"image", 2, FALSE, u"alice"), 0);
    EXPECT_EQ(held("cl_ras_t"), "SELECT");
    EXPECT_EQ(held("zel_blk_" + n), "SELECT");
    ASSERT_EQ(ZE_rastercolumn_revoke_accessW(c, u"cl_ras_t", u"image", 2, u"alice"), 0);
    EXPECT_EQ(held("cl_ras_t"), "none");
    EXPECT_EQ(held("zel_blk_" + n), "none");

    // Altered: the description is rewritten.
    ASSERT_EQ(ZE_rascolinfo_set_descriptionW(got, u"scanned maps"), 0);
    ASSERT_EQ(ZE_rastercolumn_alter(c, got), 0);
    EXPECT_EQ(one("SELECT description FROM zel.raster_columns WHERE rastercolumn_id = " + n),
              "scanned maps");

    // The coordinate reference is changed, not removed.
    ZE_RASCOLINFO* bare = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&bare), 0);
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(bare, u"cl_ras_t", u"image"), 0);
    EXPECT_EQ(ZE_rastercolumn_alter(c, bare), -278);
    ZE_rascolinfo_free(bare);
    EXPECT_EQ(one("SELECT description FROM zel.raster_columns WHERE rastercolumn_id = " + n),
              "scanned maps");

    // Another user may neither alter nor delete it.
    zelclient::AnotherUser other("cl_ras_u");
    ASSERT_TRUE(other.ok);
    ASSERT_EQ(
        ZE_rastercolumn_grant_accessW(c, u"cl_ras_t", u"image", 2, FALSE, other.user().c_str()), 0);
    zelclient::Connected o = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                       other.user().c_str(), other.secret());
    if (o.rc == 0) {
        EXPECT_EQ(ZE_rastercolumn_alter(o.c, got), -25);
        EXPECT_EQ(ZE_rastercolumn_deleteW(o.c, u"zel.cl_ras_t", u"image"), -25);
        ZE_connection_free(o.c);
    }
    EXPECT_EQ(o.rc, 0);
    other.remove();
    EXPECT_EQ(one("SELECT count(*) FROM zel.raster_columns WHERE rastercolumn_id = " + n), "1");

    // Deleted with its tables; the table loses its raster flag.
    ASSERT_EQ(ZE_rastercolumn_deleteW(c, u"cl_ras_t", u"image"), 0);
    EXPECT_EQ(one("SELECT count(*) FROM zel.raster_columns WHERE table_name = 'CL_RAS_T'"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'zel' AND "
                  "table_name LIKE 'zel\\_%\\_" +
                  n + "'"),
              "0");
    EXPECT_EQ(one("SELECT (object_flags::integer & 64) <> 0 FROM zel.table_registry WHERE "
                  "table_name = 'CL_RAS_T'"),
              "f");
    EXPECT_EQ(ZE_rastercolumn_get_info_by_id(c, id, got), -226);
    for (ZE_RASCOLINFO* x : {r, got, named})
        ZE_rascolinfo_free(x);
}

TEST_F(ClRaster, BandsAndRastersAreMadeMovedAlteredListedAndDeleted) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    const std::string bnd = "zel.zel_bnd_" + std::to_string(id);
    const std::string ras = "zel.zel_ras_" + std::to_string(id);
    // On DB2 the raster and band ids come from the registered table's id
    // generator, set up with the column.
    if (zelproduct::onDb2()) {
        EXPECT_EQ(one("SELECT string_agg(id_type || ':' || base_id, ',' ORDER BY id_type) FROM "
                      "zel.i" +
                      one("SELECT registration_id FROM zel.table_registry WHERE table_name = "
                          "'CL_RAS_T'") +
                      " WHERE num_ids = -1 AND id_type IN (3, 4)"),
                  "3:1,4:1");
    }

    ZE_RASTERINFO* raster = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
    ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, id), 0);
    ASSERT_EQ(ZE_rasterinfo_set_descriptionW(raster, u"tile one"), 0);
    LONG raster_id = 0;
    ASSERT_EQ(ZE_raster_create(c, raster, &raster_id), 0);
    EXPECT_GT(raster_id, 0);
    EXPECT_EQ(one("SELECT raster_id || '/' || description FROM " + ras),
              std::to_string(raster_id) + "/tile one");
    ZE_RASTERINFO* read = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&read), 0);
    ASSERT_EQ(ZE_raster_get_info_by_id(c, id, raster_id, read), 0);
    WCHAR desc[64] = {0};
    ASSERT_EQ(ZE_rasterinfo_get_descriptionW(read, desc), 0);
    EXPECT_EQ(text(desc), "tile one");

    // Two bands outside any raster, then added to it.
    std::vector<LONG> band_ids;
    for (LONG number : {1, 2}) {
        ZE_RASBANDINFO* b = band(id, number);
        LONG band_id = 0;
        ASSERT_EQ(ZE_rasterband_create(c, b, &band_id), 0);
        band_ids.push_back(band_id);
        ZE_rasbandinfo_free(b);
    }
    EXPECT_EQ(rows("SELECT rasterband_id || ':' || raster_id FROM " + bnd + " ORDER BY 1"),
              (std::vector<std::string>{
                  std::to_string(band_ids[0]) + ":-" + std::to_string(band_ids[0]),
                  std::to_string(band_ids[1]) + ":-" + std::to_string(band_ids[1])}));
    ZE_RASTERINFO* held = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&held), 0);
    ASSERT_EQ(ZE_raster_get_info_by_id(c, id, raster_id, held), 0);
    for (LONG band_id : band_ids) {
        ZE_RASBANDINFO* b = nullptr;
        ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
        ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, b), 0);
        ASSERT_EQ(ZE_raster_add_band(c, held, b), 0);
        ZE_rasbandinfo_free(b);
    }
    EXPECT_EQ(
        one("SELECT count(*) FROM " + bnd + " WHERE raster_id = " + std::to_string(raster_id)),
        "2");
    ZE_RASBANDINFO** list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_raster_get_bands(c, held, &list, &count), 0);
    EXPECT_EQ(count, 2);
    ZE_rasterband_free_info_list(count, list);

    // The raster column's index rebuild (the raster, band, auxiliary and
    // block tables' indexes) answers 0, and the raster reads its bands as
    // before.
    const LONG kRasterIndexes = 0x1;
    EXPECT_EQ(ZE_table_rebuild_indexW(c, u"cl_ras_t", kRasterIndexes), 0);
    ASSERT_EQ(ZE_raster_get_bands(c, held, &list, &count), 0);
    EXPECT_EQ(count, 2);
    ZE_rasterband_free_info_list(count, list);

    // Altered: the band's name is rewritten.
    ZE_RASBANDINFO* b = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
    ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_ids[1], b), 0);
    ASSERT_EQ(ZE_rasbandinfo_set_band_nameW(b, u"green"), 0);
    ASSERT_EQ(ZE_rasterband_alter(c, b), 0);
    EXPECT_EQ(one("SELECT name || ':' || raster_id FROM " + bnd +
                  " WHERE rasterband_id = " + std::to_string(band_ids[1])),
              "green:" + std::to_string(raster_id));

    // Statistics asked of a band without tiles: there is nothing to count,
    // the band is left as it was and the connection goes on.
    ASSERT_EQ(ZE_rasbandinfo_set_bin_function(b, 1, 0, nullptr), 0);
    EXPECT_EQ(ZE_rasterband_alter(c, b), -311);
    EXPECT_EQ(one("SELECT name || ':' || (band_flags::integer & 32768) FROM " + bnd +
                  " WHERE rasterband_id = " + std::to_string(band_ids[1])),
              "green:0");
    ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_ids[1], b), 0);

    // Dropped from the raster it holds, then refused a second time.
    ASSERT_EQ(ZE_raster_drop_band(c, held, b), 0);
    EXPECT_EQ(one("SELECT raster_id FROM " + bnd +
                  " WHERE rasterband_id = " + std::to_string(band_ids[1])),
              "-" + std::to_string(band_ids[1]));
    ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_ids[1], b), 0);
    EXPECT_EQ(ZE_raster_drop_band(c, held, b), -229);
    ASSERT_EQ(ZE_rasterband_delete(c, b), 0);
    EXPECT_EQ(one("SELECT count(*) FROM " + bnd), "1");
    ZE_rasbandinfo_free(b);

    // The raster goes with its bands.
    ASSERT_EQ(ZE_raster_delete(c, held), 0);
    EXPECT_EQ(one("SELECT count(*) FROM " + ras), "0");
    EXPECT_EQ(one("SELECT count(*) FROM " + bnd), "0");
    for (ZE_RASTERINFO* x : {raster, read, held})
        ZE_rasterinfo_free(x);
}

// Raster and band ids come from the column's sequences: two loaders whose
// rasters are not committed yet get ids of their own, an id given out is
// not given again after its raster is deleted, and resetting the table's
// ids starts the rasters again at the column's minimum id.
TEST_F(ClRaster, TwoLoadersNeverShareARasterOrBandId) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    auto newRaster = [&](ZE_CONNECTION on, LONG* out) {
        ZE_RASTERINFO* raster = nullptr;
        int rc = ZE_rasterinfo_create(&raster);
        if (rc == 0)
            rc = ZE_rasterinfo_set_rascol_id(raster, id);
        if (rc == 0)
            rc = ZE_raster_create(on, raster, out);
        ZE_rasterinfo_free(raster);
        return rc;
    };
    auto newBand = [&](ZE_CONNECTION on, LONG* out) {
        ZE_RASBANDINFO* b = band(id, 1);
        const int rc = ZE_rasterband_create(on, b, out);
        ZE_rasbandinfo_free(b);
        return rc;
    };
    // The first loader's raster and band stay uncommitted while the second
    // takes its own (on a thread of its own, so that a second loader
    // waiting on the first's row would show as not finished).
    ASSERT_EQ(ZE_connection_start_transaction(c), 0);
    LONG first_raster = 0, first_band = 0;
    ASSERT_EQ(newRaster(c, &first_raster), 0);
    ASSERT_EQ(newBand(c, &first_band), 0);
    LONG second_raster = 0, second_band = 0;
    int second_rc[2] = {-1, -1};
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread loader([&] {
        second_rc[0] = newRaster(other, &second_raster);
        second_rc[1] = newBand(other, &second_band);
        done.set_value();
    });
    const bool in_time = finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(in_time) << "the second loader waited on the first's rows";
    EXPECT_EQ(ZE_connection_commit_transaction(c), 0);
    loader.join();
    EXPECT_EQ(second_rc[0], 0);
    EXPECT_EQ(second_rc[1], 0);
    EXPECT_NE(first_raster, second_raster);
    EXPECT_NE(first_band, second_band);
    const std::string ras = "zel.zel_ras_" + std::to_string(id);
    const std::string bnd = "zel.zel_bnd_" + std::to_string(id);
    EXPECT_EQ(one("SELECT count(DISTINCT raster_id) FROM " + ras), "2");
    EXPECT_EQ(one("SELECT count(DISTINCT rasterband_id) FROM " + bnd), "2");

    // The newest raster deleted: its id is not handed out again.
    const LONG newest = std::max(first_raster, second_raster);
    ZE_RASTERINFO* held = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&held), 0);
    ASSERT_EQ(ZE_raster_get_info_by_id(c, id, newest, held), 0);
    ASSERT_EQ(ZE_raster_delete(c, held), 0);
    ZE_rasterinfo_free(held);
    LONG next = 0;
    ASSERT_EQ(newRaster(other, &next), 0);
    EXPECT_GT(next, newest);

    // Emptied and its ids reset, the table's rasters start again at the
    // column's minimum id.
    ASSERT_TRUE(raw("DELETE FROM " + bnd + "; DELETE FROM " + ras));
    ASSERT_EQ(ZE_table_truncateW(c, u"cl_ras_t"), 0);
    LONG again = 0;
    ASSERT_EQ(newRaster(c, &again), 0);
    EXPECT_EQ(std::to_string(again),
              one("SELECT greatest(coalesce(minimum_id, 1), 1) FROM zel.raster_columns WHERE "
                  "rastercolumn_id = " +
                  std::to_string(id)));
    ZE_connection_free(other);
}

// A version of a multiversion table's row that its own state deletes by id
// takes its raster along when no other row or version uses it: the raster
// of row 1's version goes, the one row 2's base row shares stays.
TEST_F(ClRaster, AVersionDeletedByItsIdTakesTheRasterOnlyItUsed) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    const std::string ras = "zel.zel_ras_" + std::to_string(id);
    ASSERT_TRUE(raw("INSERT INTO zel.cl_ras_t (id) VALUES (1), (2)"));
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_ras_t", 1), 0);
    const std::string reg_id =
        one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_RAS_T'");
    LONG rasters[2] = {0, 0};
    for (LONG& raster_id : rasters) {
        ZE_RASTERINFO* raster = nullptr;
        ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
        ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, id), 0);
        ASSERT_EQ(ZE_raster_create(c, raster, &raster_id), 0);
        ZE_rasterinfo_free(raster);
    }
    ZE_STATEINFO *in = nullptr, *out = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&out), 0);
    ASSERT_EQ(ZE_state_create64(c, in, 0, out), 0);
    ZE_INT64 state = 0;
    ASSERT_EQ(ZE_stateinfo_get_id64(out, &state), 0);
    ZE_stateinfo_free(in);
    ZE_stateinfo_free(out);
    const std::string s = std::to_string(state);
    // The state's versions of both rows, each with a raster; row 2's base
    // row holds the second raster too.
    ASSERT_TRUE(raw("INSERT INTO zel.a" + reg_id + " (id, image, zel_state_id) VALUES (1, " +
                    std::to_string(rasters[0]) + ", " + s + "), (2, " + std::to_string(rasters[1]) +
                    ", " + s + "); INSERT INTO zel.d" + reg_id +
                    " (deleted_at, zel_deletes_row_id, zel_state_id) VALUES (" + s + ", 1, 0), (" +
                    s + ", 2, 0); UPDATE zel.cl_ras_t SET image = " + std::to_string(rasters[1]) +
                    " WHERE id = 2"));
    ZE_STREAM st = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &st), 0);
    ASSERT_EQ(ZE_stream_set_state64(st, state, 0, 0), 0);
    const LONG both[] = {1, 2};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(st, u"cl_ras_t", both, 2), 0);
    EXPECT_EQ(ZE_stream_free(st), 0);
    EXPECT_EQ(one("SELECT count(*) FROM zel.a" + reg_id), "0");
    EXPECT_EQ(rows("SELECT raster_id FROM " + ras + " ORDER BY 1"),
              std::vector<std::string>{std::to_string(rasters[1])});
    raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + s +
        "; DELETE FROM zel.state_lineages WHERE lineage_name = " + s +
        "; DELETE FROM zel.states WHERE state_id = " + s);
    zelclient::deleteVersionedTable(c, &reg, u"cl_ras_t", u"cl_ras_t");
    ZE_reginfo_free(reg);
}

// Each state operation on a multiversioned table with a raster column
// leaves exactly the rasters some row of the table or its adds table still
// names: the rasters of the versions it removes go, those another row or
// version holds stay. The base rows 1 and 2 hold B1 and B2; P (a closed
// child of the base) gave them P1 and P2; K (its open child) gave row 1 K1
// and deleted row 2.
TEST_F(ClRaster, EveryStateOperationLeavesExactlyTheRastersSomeRowNames) {
    struct Case {
        const char* what;
        // The rasters (by name) that stay.
        std::vector<const char*> kept;
    };
    const Case cases[] = {
        {"remove the child state", {"B1", "B2", "P1", "P2"}},
        {"remove both states", {"B1", "B2"}},
        {"trim the parent into the child", {"B1", "B2", "K1"}},
        {"save the child to the base", {"K1"}},
        {"compress the tree", {"B1", "B2", "K1"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_ras_t", 1, defs, nullptr), 0);
        ZE_RASCOLINFO* r = column();
        ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
        ZE_rascolinfo_free(r);
        const LONG id = columnId();
        const std::string ras = "zel.zel_ras_" + std::to_string(id);
        ASSERT_TRUE(raw("INSERT INTO zel.cl_ras_t (id) VALUES (1), (2)"));
        ZE_REGINFO* reg = nullptr;
        ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_ras_t", 1), 0);
        // Saved to the base when its states are.
        ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_ras_t", reg), 0);
        ASSERT_EQ(ZE_reginfo_set_base_save(reg, 1), 0);
        ASSERT_EQ(ZE_registration_alter(c, reg), 0);
        const std::string reg_id =
            one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_RAS_T'");
        const std::string adds = "zel.a" + reg_id, deletes = "zel.d" + reg_id;
        // Each raster with a band of one tile whose byte tells the rasters
        // apart.
        const std::string bnd = "zel.zel_bnd_" + std::to_string(id),
                          blk = "zel.zel_blk_" + std::to_string(id);
        std::map<std::string, std::string> named, tile;
        int byte = 0;
        for (const char* name : {"B1", "B2", "P1", "P2", "K1"}) {
            ZE_RASTERINFO* raster = nullptr;
            LONG raster_id = 0;
            ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
            ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, id), 0);
            ASSERT_EQ(ZE_raster_create(c, raster, &raster_id), 0);
            ZE_RASBANDINFO* b = band(id, 1);
            LONG band_id = 0;
            ASSERT_EQ(ZE_rasterband_create(c, b, &band_id), 0);
            ZE_rasbandinfo_free(b);
            ASSERT_EQ(ZE_raster_get_info_by_id(c, id, raster_id, raster), 0);
            ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
            ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, b), 0);
            ASSERT_EQ(ZE_raster_add_band(c, raster, b), 0);
            ZE_rasbandinfo_free(b);
            ZE_rasterinfo_free(raster);
            named[name] = std::to_string(raster_id);
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x", 0x11 * ++byte);
            tile[named[name]] = std::string("\\x") + hex;
            ASSERT_TRUE(raw("INSERT INTO " + blk +
                            " (rasterband_id, rrd_factor, row_nbr, col_nbr, block_data) VALUES (" +
                            std::to_string(band_id) + ", 0, 0, 0, '\\x" + hex + "')"));
        }
        auto state = [&](ZE_INT64 parent) {
            ZE_STATEINFO *in = nullptr, *out = nullptr;
            ZE_INT64 made = 0;
            EXPECT_EQ(ZE_stateinfo_create(&in), 0);
            EXPECT_EQ(ZE_stateinfo_create(&out), 0);
            EXPECT_EQ(ZE_state_create64(c, in, parent, out), 0);
            EXPECT_EQ(ZE_stateinfo_get_id64(out, &made), 0);
            ZE_stateinfo_free(in);
            ZE_stateinfo_free(out);
            return made;
        };
        const ZE_INT64 p = state(0);
        ASSERT_GT(p, 0);
        const std::string P = std::to_string(p);
        ASSERT_TRUE(raw("UPDATE zel.cl_ras_t SET image = " + named["B1"] +
                        " WHERE id = 1; UPDATE zel.cl_ras_t SET image = " + named["B2"] +
                        " WHERE id = 2; INSERT INTO " + adds +
                        " (id, image, zel_state_id) VALUES (1, " + named["P1"] + ", " + P +
                        "), (2, " + named["P2"] + ", " + P + "); INSERT INTO " + deletes +
                        " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (0, 1, " + P +
                        "), (0, 2, " + P +
                        "); INSERT INTO zel.mvtables_modified (state_id, registration_id) "
                        "VALUES (" +
                        P + ", " + reg_id + ")"));
        ASSERT_EQ(ZE_state_close64(c, p), 0);
        const ZE_INT64 kid = state(p);
        ASSERT_GT(kid, 0);
        const std::string K = std::to_string(kid);
        ASSERT_TRUE(raw("INSERT INTO " + adds + " (id, image, zel_state_id) VALUES (1, " +
                        named["K1"] + ", " + K + "); INSERT INTO " + deletes +
                        " (zel_state_id, zel_deletes_row_id, deleted_at) VALUES (" + P + ", 1, " +
                        K + "), (" + P + ", 2, " + K +
                        "); INSERT INTO zel.mvtables_modified (state_id, registration_id) "
                        "VALUES (" +
                        K + ", " + reg_id + ")"));
        int rc = 0;
        if (std::string(k.what) == "remove the child state") {
            rc = ZE_state_delete64(c, kid);
        } else if (std::string(k.what) == "remove both states") {
            rc = ZE_state_delete64(c, kid);
            if (rc == 0)
                rc = ZE_state_delete64(c, p);
        } else if (std::string(k.what) == "trim the parent into the child") {
            rc = ZE_state_trim_tree64(c, p, kid);
        } else if (std::string(k.what) == "compress the tree") {
            // A version at the child keeps it; the parent folds into it.
            ZE_VERSIONINFO *def = nullptr, *v = nullptr, *stored = nullptr;
            WCHAR full[ZE_VERSION_FULL_NAME_LEN] = {0};
            ZE_versioninfo_create(&def);
            ZE_versioninfo_create(&v);
            ZE_versioninfo_create(&stored);
            ZE_version_deleteW(c, u"CLRAS_EDIT");
            rc = ZE_version_get_infoW(c, u"DEFAULT", def);
            if (rc == 0)
                rc = ZE_versioninfo_get_nameW(def, full);
            if (rc == 0)
                rc = ZE_versioninfo_set_nameW(v, u"CLRAS_EDIT");
            if (rc == 0)
                rc = ZE_versioninfo_set_parent_nameW(v, full);
            if (rc == 0)
                rc = ZE_versioninfo_set_state_id64(v, 0);
            if (rc == 0)
                rc = ZE_version_create(c, v, FALSE, stored);
            if (rc == 0)
                rc = ZE_version_change_state64(c, stored, kid);
            if (rc == 0)
                rc = ZE_state_compress_tree(c);
            ZE_version_deleteW(c, u"CLRAS_EDIT");
            for (ZE_VERSIONINFO* info : {def, v, stored})
                ZE_versioninfo_free(info);
        } else {
            rc = ZE_connection_start_transaction(c);
            if (rc == 0)
                rc = ZE_state_save_to_base64(c, kid, FALSE);
            const int ended = rc == 0 ? ZE_connection_commit_transaction(c)
                                      : ZE_connection_rollback_transaction(c);
            if (rc == 0)
                rc = ended;
        }
        ASSERT_EQ(rc, 0);
        std::vector<std::string> want;
        for (const char* name : k.kept)
            want.push_back(named[name]);
        std::sort(want.begin(), want.end());
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        EXPECT_EQ(sorted(rows("SELECT raster_id::text FROM " + ras)), want);
        // The kept rasters' bands and tiles stay, each tile as it was
        // written; the others' go with them.
        std::vector<std::string> tiles;
        for (const std::string& r : want)
            tiles.push_back(r + "|" + tile[r]);
        std::sort(tiles.begin(), tiles.end());
        EXPECT_EQ(sorted(rows("SELECT b.raster_id::text || '|' || k.block_data::text FROM " + bnd +
                              " b JOIN " + blk + " k USING (rasterband_id)")),
                  tiles);
        EXPECT_EQ(one("SELECT count(*) FROM " + blk), std::to_string(want.size()));
        // No raster without a row, no row without its raster.
        EXPECT_EQ(sorted(rows("SELECT image::text FROM zel.cl_ras_t WHERE image IS NOT NULL "
                              "UNION SELECT image::text FROM " +
                              adds + " WHERE image IS NOT NULL")),
                  want);
        for (const ZE_INT64 st : {kid, p}) {
            if (one("SELECT count(*) FROM zel.states WHERE state_id = " + std::to_string(st)) !=
                "0") {
                ASSERT_EQ(ZE_state_delete64(c, st), 0);
            }
        }
        zelclient::deleteVersionedTable(c, &reg, u"cl_ras_t", u"cl_ras_t");
        ZE_reginfo_free(reg);
    }
}

// A version made the table's single version keeps the rasters its rows
// hold and no other: the state gave row 1 a raster of its own and deleted
// row 2, so the base rows' rasters go and the state's stays, whole.
TEST_F(ClRaster, AVersionMadeTheSingleVersionKeepsTheRastersItsRowsHold) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    const std::string ras = "zel.zel_ras_" + std::to_string(id);
    ASSERT_TRUE(raw("INSERT INTO zel.cl_ras_t (id) VALUES (1), (2)"));
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_ras_t", 1), 0);
    const std::string reg_id =
        one("SELECT registration_id FROM zel.table_registry WHERE table_name = 'CL_RAS_T'");
    std::string rasters[3]; // the base rows' two, the state's one
    for (std::string& raster_id : rasters) {
        ZE_RASTERINFO* raster = nullptr;
        LONG made = 0;
        ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
        ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, id), 0);
        ASSERT_EQ(ZE_raster_create(c, raster, &made), 0);
        ZE_rasterinfo_free(raster);
        raster_id = std::to_string(made);
    }
    ZE_STATEINFO *in = nullptr, *out = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&out), 0);
    ASSERT_EQ(ZE_state_create64(c, in, 0, out), 0);
    ZE_INT64 state = 0;
    ASSERT_EQ(ZE_stateinfo_get_id64(out, &state), 0);
    ZE_stateinfo_free(in);
    ZE_stateinfo_free(out);
    const std::string s = std::to_string(state);
    ASSERT_TRUE(raw(
        "UPDATE zel.cl_ras_t SET image = CASE id WHEN 1 THEN " + rasters[0] + " ELSE " +
        rasters[1] + " END; INSERT INTO zel.a" + reg_id + " (id, image, zel_state_id) VALUES (1, " +
        rasters[2] + ", " + s + "); INSERT INTO zel.d" + reg_id +
        " (deleted_at, zel_deletes_row_id, zel_state_id) VALUES (" + s + ", 1, 0), (" + s +
        ", 2, 0); INSERT INTO zel.mvtables_modified VALUES (" + s + ", " + reg_id + ")"));
    ZE_VERSIONINFO *def = nullptr, *v = nullptr, *stored = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&def), 0);
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    ASSERT_EQ(ZE_versioninfo_create(&stored), 0);
    ASSERT_EQ(ZE_version_get_infoW(c, u"DEFAULT", def), 0);
    WCHAR full[ZE_VERSION_FULL_NAME_LEN];
    ZE_INT64 def_state = -1;
    ASSERT_EQ(ZE_versioninfo_get_nameW(def, full), 0);
    ASSERT_EQ(ZE_versioninfo_get_state_id64(def, &def_state), 0);
    ZE_versioninfo_free(def);
    ZE_version_deleteW(c, u"CLRAS_ONE");
    ASSERT_EQ(ZE_versioninfo_set_nameW(v, u"CLRAS_ONE"), 0);
    ASSERT_EQ(ZE_versioninfo_set_parent_nameW(v, full), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id64(v, def_state), 0);
    ASSERT_EQ(ZE_version_create(c, v, FALSE, stored), 0);
    ASSERT_EQ(ZE_version_change_state64(c, stored, state), 0);
    ZE_versioninfo_free(v);
    ZE_versioninfo_free(stored);

    EXPECT_EQ(ZE_registration_make_single_versionW(c, u"CLRAS_ONE", u"CL_RAS_T"), 0);
    EXPECT_EQ(rows("SELECT id || ':' || image FROM zel.cl_ras_t ORDER BY id"),
              std::vector<std::string>{"1:" + rasters[2]});
    EXPECT_EQ(rows("SELECT raster_id FROM " + ras + " ORDER BY 1"),
              std::vector<std::string>{rasters[2]});
    ZE_RASTERINFO* kept = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&kept), 0);
    EXPECT_EQ(ZE_raster_get_info_by_id(c, id, std::stoi(rasters[2]), kept), 0);
    ZE_rasterinfo_free(kept);
    EXPECT_EQ(ZE_version_deleteW(c, u"CLRAS_ONE"), 0);
    raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + s +
        "; DELETE FROM zel.state_lineages WHERE lineage_name = " + s +
        "; DELETE FROM zel.states WHERE state_id = " + s);
    zelclient::deleteVersionedTable(c, &reg, u"cl_ras_t", u"cl_ras_t");
    ZE_reginfo_free(reg);
}

// Rows deleted at once by a clause or by their ids take their rasters with
// them; the rasters of the rows that stay remain.
TEST_F(ClRaster, RowsDeletedByAClauseOrByIdsTakeTheirRasters) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    const std::string ras = "zel.zel_ras_" + std::to_string(id);
    LONG rasters[3] = {0, 0, 0};
    for (LONG& raster_id : rasters) {
        ZE_RASTERINFO* raster = nullptr;
        ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
        ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, id), 0);
        ASSERT_EQ(ZE_raster_create(c, raster, &raster_id), 0);
        ZE_rasterinfo_free(raster);
    }
    // The ids are the table's row ids.
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_ras_t", reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
    ASSERT_EQ(ZE_registration_alter(c, reg), 0);
    ZE_reginfo_free(reg);
    const std::string r0 = std::to_string(rasters[0]), r1 = std::to_string(rasters[1]),
                      r2 = std::to_string(rasters[2]);
    ASSERT_TRUE(raw("INSERT INTO zel.cl_ras_t (id, image) VALUES (1, " + r0 + "), (2, " + r1 +
                    "), (3, " + r2 + "), (4, NULL)"));
    ZE_STREAM st = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &st), 0);
    EXPECT_EQ(ZE_stream_delete_from_tableW(st, u"cl_ras_t", u"id = 1"), 0);
    EXPECT_EQ(rows("SELECT raster_id FROM " + ras + " ORDER BY 1"),
              (std::vector<std::string>{r1, r2}));
    const LONG some[] = {2, 4};
    EXPECT_EQ(ZE_stream_delete_by_id_listW(st, u"cl_ras_t", some, 2), 0);
    EXPECT_EQ(ZE_stream_free(st), 0);
    EXPECT_EQ(rows("SELECT raster_id FROM " + ras + " ORDER BY 1"), std::vector<std::string>{r2});
    EXPECT_EQ(rows("SELECT id FROM zel.cl_ras_t"), std::vector<std::string>{"3"});
}

// A row deleted by its id, and the rows a delete stream deletes, take
// their rasters with the rasters' bands and tiles; a row without a raster,
// and the rasters that rows which stay hold, are left as they are.
TEST_F(ClRaster, RowsDeletedByIdOrByADeleteStreamTakeTheirBandsAndTiles) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    const std::string n = std::to_string(id);
    const std::string ras = "zel.zel_ras_" + n, bnd = "zel.zel_bnd_" + n, blk = "zel.zel_blk_" + n;
    // Three rasters of one band each, every band with two tiles.
    std::vector<std::string> rasters, bands;
    for (int k = 0; k < 3; ++k) {
        ZE_RASTERINFO* raster = nullptr;
        ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
        ASSERT_EQ(ZE_rasterinfo_set_rascol_id(raster, id), 0);
        LONG raster_id = 0;
        ASSERT_EQ(ZE_raster_create(c, raster, &raster_id), 0);
        ZE_RASBANDINFO* b = band(id, 1);
        LONG band_id = 0;
        ASSERT_EQ(ZE_rasterband_create(c, b, &band_id), 0);
        ZE_rasbandinfo_free(b);
        ASSERT_EQ(ZE_raster_get_info_by_id(c, id, raster_id, raster), 0);
        ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
        ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, b), 0);
        ASSERT_EQ(ZE_raster_add_band(c, raster, b), 0);
        ZE_rasbandinfo_free(b);
        ZE_rasterinfo_free(raster);
        rasters.push_back(std::to_string(raster_id));
        bands.push_back(std::to_string(band_id));
        ASSERT_TRUE(raw("INSERT INTO " + blk +
                        " (rasterband_id, rrd_factor, row_nbr, col_nbr, block_data) VALUES (" +
                        bands.back() + ", 0, 0, 0, '\\x01'), (" + bands.back() +
                        ", 0, 0, 1, '\\x02')"));
    }
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_ras_t", reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
    ASSERT_EQ(ZE_registration_alter(c, reg), 0);
    ZE_reginfo_free(reg);
    ASSERT_TRUE(raw("INSERT INTO zel.cl_ras_t (id, image) VALUES (1, " + rasters[0] + "), (2, " +
                    rasters[1] + "), (3, " + rasters[2] + "), (4, NULL)"));
    auto left = [&] {
        return std::vector<std::string>{
            one("SELECT string_agg(raster_id::text, ',' ORDER BY raster_id) FROM " + ras),
            one("SELECT string_agg(rasterband_id::text, ',' ORDER BY rasterband_id) FROM " + bnd),
            one("SELECT string_agg(rasterband_id || ':' || col_nbr, ',' ORDER BY rasterband_id, "
                "col_nbr) FROM " +
                blk)};
    };
    ZE_STREAM st = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &st), 0);
    EXPECT_EQ(ZE_stream_delete_rowW(st, u"cl_ras_t", 1), 0);
    EXPECT_EQ(ZE_stream_delete_rowW(st, u"cl_ras_t", 4), 0);
    EXPECT_EQ(ZE_stream_delete_rowW(st, u"cl_ras_t", 9), -22);
    EXPECT_EQ(left(),
              (std::vector<std::string>{rasters[1] + "," + rasters[2], bands[1] + "," + bands[2],
                                        bands[1] + ":0," + bands[1] + ":1," + bands[2] + ":0," +
                                            bands[2] + ":1"}));
    // A raster another row holds too (DB2 keeps no unique index on the
    // column) stays with that row.
    std::string stays = "3";
    if (zelproduct::onDb2()) {
        const std::vector<std::string> before = left();
        ASSERT_TRUE(raw("INSERT INTO zel.cl_ras_t (id, image) VALUES (5, " + rasters[2] + ")"));
        EXPECT_EQ(ZE_stream_delete_rowW(st, u"cl_ras_t", 3), 0);
        EXPECT_EQ(left(), before);
        stays = "5";
    }
    ASSERT_EQ(ZE_stream_delete_tableW(st, u"cl_ras_t", u"id = 2"), 0);
    EXPECT_EQ(ZE_stream_execute(st), 0);
    EXPECT_EQ(ZE_stream_free(st), 0);
    EXPECT_EQ(left(),
              (std::vector<std::string>{rasters[2], bands[2], bands[2] + ":0," + bands[2] + ":1"}));
    EXPECT_EQ(rows("SELECT id FROM zel.cl_ras_t"), std::vector<std::string>{stays});
}

TEST_F(ClRaster, RefusalsReachTheClient) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    const LONG id = columnId();
    ZE_RASCOLINFO* got = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&got), 0);
    ZE_RASTERINFO* raster = nullptr;
    ASSERT_EQ(ZE_rasterinfo_create(&raster), 0);
    ZE_RASBANDINFO* b = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
    LONG out = 0;
    const struct {
        const char* what;
        int rc;
        int expected;
    } cases[] = {
        {"unknown column id", ZE_rastercolumn_get_info_by_id(c, id + 1000, got), -226},
        {"column id out of range", ZE_rastercolumn_get_info_by_id(c, 0, got), -227},
        {"unknown column name", ZE_rastercolumn_get_info_by_nameW(c, u"cl_ras_t", u"other", got),
         -226},
        {"delete of a missing column", ZE_rastercolumn_deleteW(c, u"cl_ras_none", u"image"), -226},
        {"raster in a missing column",
         (ZE_rasterinfo_set_rascol_id(raster, id + 1000), ZE_raster_create(c, raster, &out)), -226},
        {"band of a missing column", ZE_rasterband_get_info_by_id(c, id + 1000, 1, b), -226},
        {"band never made", ZE_rasterband_get_info_by_id(c, id, 4711, b), -233},
        {"band id out of range", ZE_rasterband_get_info_by_id(c, id, 0, b), -246},
        {"no band record", ZE_rasterband_create(c, nullptr, &out), -243},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.rc, k.expected) << k.what;
    EXPECT_EQ(one("SELECT count(*) FROM zel.zel_ras_" + std::to_string(id)), "0");

    // Band requests whose sizes cannot be right: the status -10, nothing
    // made, and the connection goes on.
    ZES_CHANNEL* ch = c_->channel;
    ZE_RASBANDINFO* sent = band(id, 1);
    sent->values[ZE_RASBAND_FLAGS] |= ZE_RASBAND_FLAG_COLORMAP | ZE_RASBAND_FLAG_STATS;
    const struct {
        const char* what;
        LONG opcode;
        std::vector<LONG> after; // the longs after the band record
    } bad[] = {
        {"negative colour map size", ZEL_CMD_RasterBandCreate, {-5}},
        {"colour map past the wire's limit", ZEL_CMD_RasterBandCreate, {0x7fffffff}},
        {"bin limits past the wire's limit", ZEL_CMD_RasterBandAlter, {1, 5, 0x7fffffff}},
        {"statistics past the wire's limit", ZEL_CMD_RasterBandAlter, {4, 0x7ffffff0}},
    };
    for (const auto& k : bad) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(ZES_srvr_command(ch, k.opcode), 0);
        ASSERT_EQ(CH_write_rasterband(ch, sent), 0);
        for (LONG v : k.after)
            ASSERT_EQ(CH_write_long(ch, v), 0);
        LONG status = 0;
        ASSERT_EQ(CH_read_long(ch, &status), 0);
        EXPECT_EQ(status, -10);
        EXPECT_EQ(ZE_rastercolumn_get_info_by_id(c, id, got), 0);
    }
    EXPECT_EQ(one("SELECT count(*) FROM zel.zel_bnd_" + std::to_string(id)), "0");
    ZE_rasbandinfo_free(sent);
    ZE_rascolinfo_free(r);
    ZE_rascolinfo_free(got);
    ZE_rasterinfo_free(raster);
    ZE_rasbandinfo_free(b);
}

// An archiving table's history gets a raster column of its own beside the
// table's, loses it with the table's, and refuses one made on it directly.
TEST_F(ClRaster, AnArchivingTablesHistoryFollowsItsColumn) {
    struct Clean {
        ZE_CONNECTION c;
        explicit Clean(ZE_CONNECTION cc) : c(cc) { run(); }
        ~Clean() { run(); }
        void run() {
            ZE_rastercolumn_deleteW(c, u"cl_ras_a", u"image");
            ZE_archive_deleteW(c, u"cl_ras_a");
            ZE_REGINFO* reg = nullptr;
            if (ZE_reginfo_create(&reg) == 0 &&
                ZE_registration_get_infoW(c, u"cl_ras_a", reg) == 0 &&
                ZE_reginfo_is_multiversion(reg) != 0 && ZE_reginfo_set_multiversion(reg, 0) == 0)
                ZE_registration_alter(c, reg);
            ZE_reginfo_free(reg);
            ZE_table_deleteW(c, u"cl_ras_ah");
            ZE_table_deleteW(c, u"cl_ras_a");
            raw("DROP TABLE IF EXISTS zel.cl_ras_ah");
        }
    } clean(c);
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_ras_a", 1, defs, nullptr), 0);
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, u"cl_ras_a", reg), 0);
    ASSERT_EQ(ZE_reginfo_set_rowid_columnW(reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE), 0);
    ASSERT_EQ(ZE_reginfo_set_multiversion(reg, 1), 0);
    const int altered = ZE_registration_alter(c, reg);
    ZE_reginfo_free(reg);
    ASSERT_EQ(altered, 0);
    ZE_ARCHIVEINFO archive = nullptr;
    ASSERT_EQ(ZE_archiveinfo_create(&archive), 0);
    struct Free {
        ZE_ARCHIVEINFO a;
        ~Free() { ZE_archiveinfo_free(a); }
    } freed{archive};
    ASSERT_EQ(ZE_archiveinfo_set_archiving_tableW(archive, u"cl_ras_a"), 0);
    ASSERT_EQ(ZE_archiveinfo_set_history_tableW(archive, u"cl_ras_ah"), 0);
    ASSERT_EQ(ZE_archiveinfo_set_date_columnsW(archive, u"from_t", u"to_t"), 0);
    ASSERT_EQ(ZE_archiveinfo_set_rowid_columnW(archive, u"h_row_id"), 0);
    const time_t start = time(nullptr);
    struct tm local = {};
    ASSERT_NE(localtime_r(&start, &local), nullptr);
    ASSERT_EQ(ZE_archiveinfo_set_start_time(archive, &local), 0);
    ASSERT_EQ(ZE_archive_create(c, archive), 0);

    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"cl_ras_ah", u"image"), 0);
    EXPECT_EQ(ZE_rastercolumn_create(c, r), -432);
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, u"cl_ras_a", u"image"), 0);
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    const auto columns = [] {
        return rows("SELECT table_name || ':' || ((object_flags::integer & 64) <> 0) FROM "
                    "zel.table_registry WHERE table_name IN ('CL_RAS_A', 'CL_RAS_AH') ORDER BY 1");
    };
    const auto defined = [] {
        return rows("SELECT table_name FROM zel.raster_columns WHERE table_name LIKE 'CL_RAS_A%' "
                    "ORDER BY 1");
    };
    EXPECT_EQ(defined(), (std::vector<std::string>{"CL_RAS_A", "CL_RAS_AH"}));
    EXPECT_EQ(columns(), (std::vector<std::string>{"CL_RAS_A:true", "CL_RAS_AH:true"}));
    EXPECT_EQ(ZE_rastercolumn_deleteW(c, u"cl_ras_ah", u"image"), -432);
    ASSERT_EQ(ZE_rastercolumn_deleteW(c, u"cl_ras_a", u"image"), 0);
    EXPECT_EQ(defined(), std::vector<std::string>{});
    EXPECT_EQ(columns(), (std::vector<std::string>{"CL_RAS_A:false", "CL_RAS_AH:false"}));
    ZE_rascolinfo_free(r);
}

// ---- Band objects -------------------------------------------------------------------

// A blob's bytes as the wire forms of band objects lay them out: integers
// and doubles big-endian.
struct BeBytes {
    std::string b;
    BeBytes& i32(uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b += char((v >> s) & 0xff);
        return *this;
    }
    BeBytes& f64(double d) {
        uint64_t v = 0;
        std::memcpy(&v, &d, 8);
        for (int s = 56; s >= 0; s -= 8)
            b += char((v >> s) & 0xff);
        return *this;
    }
    BeBytes& raw(const std::string& r) {
        b += r;
        return *this;
    }
    // The total length written into the first four bytes.
    std::string sealed() const {
        std::string out = b;
        const auto n = uint32_t(out.size());
        for (int i = 0; i < 4; ++i)
            out[size_t(i)] = char((n >> (24 - 8 * i)) & 0xff);
        return out;
    }
};

std::string hexOf(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char ch : bytes) {
        out += digits[ch >> 4];
        out += digits[ch & 15];
    }
    return out;
}

// The bytes of a band's object as the server answers opcode 249: the
// status, then (for 0) the object.
std::pair<LONG, std::string> fetchObject(ZE_CONNECTION c, LONG column_id, LONG band_id, LONG kind) {
    ZES_CHANNEL* ch = c->channel;
    EXPECT_EQ(ZES_srvr_command(ch, ZEL_CMD_RasterBandGetObject), 0);
    for (LONG v : {column_id, band_id, kind, LONG(0)})
        EXPECT_EQ(CH_write_long(ch, v), 0);
    LONG status = 0;
    EXPECT_EQ(CH_read_long(ch, &status), 0);
    if (status != 0)
        return {status, ""};
    LONG length = -1;
    EXPECT_EQ(CH_read_long(ch, &length), 0);
    std::string bytes(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) {
        EXPECT_EQ(CH_read_block(ch, bytes.data(), length), 0);
    }
    return {0, bytes};
}

// A band created with a colour map and altered with statistics, a
// transform list and data-model metadata keeps them as the auxiliary rows
// of its column: the client reads them back, the server serves them byte
// for byte as PostgreSQL holds them; removed with the band's objects, and
// refused when a stored object is shorter than it says.
TEST_F(ClRaster, BandObjectsAreStoredReadBackAndRemoved) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG id = columnId();
    const std::string aux = "zel.zel_aux_" + std::to_string(id);

    // Made with a colour map of three RGB entries.
    const unsigned char entries[] = {255, 0, 0, 0, 128, 0, 10, 20, 30};
    ZE_RASBANDINFO* made = band(id, 1);
    ASSERT_EQ(ZE_rasbandinfo_set_colormap(made, ZE_RASTER_COLORMAP_RGB, ZE_RASTER_COLORMAP_BYTE, 3,
                                          entries),
              0);
    LONG band_id = 0;
    ASSERT_EQ(ZE_rasterband_create(c, made, &band_id), 0);
    ZE_rasbandinfo_free(made);
    const std::string colormap =
        BeBytes{}.i32(0).i32(1).i32(0).i32(3).raw(std::string(entries, entries + 9)).sealed();
    const auto objectRows = [&] {
        return rows("SELECT type || ':' || encode(object, 'hex') FROM " + aux +
                    " WHERE rasterband_id = " + std::to_string(band_id) + " ORDER BY type");
    };
    EXPECT_EQ(objectRows(), std::vector<std::string>{"3:" + hexOf(colormap)});

    // Altered with statistics, a transform list and metadata.
    ZE_RASBANDINFO* b = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
    ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, b), 0);
    const LFLOAT histogram[] = {3, 0, 5, 1};
    ASSERT_EQ(ZES_rasbandinfo_set_stats_min(b, 1.5), 0);
    ASSERT_EQ(ZES_rasbandinfo_set_stats_max(b, 200.25), 0);
    ASSERT_EQ(ZES_rasbandinfo_set_stats_mean(b, 42.125), 0);
    ASSERT_EQ(ZES_rasbandinfo_set_stats_stddev(b, 7.5), 0);
    ASSERT_EQ(ZES_rasbandinfo_set_stats_histogram(b, 3, 4, nullptr, histogram), 0);
    ZE_TRANSFORMINFO xform[2] = {nullptr, nullptr};
    ASSERT_EQ(ZE_transforminfo_create(&xform[0], 0), 0);
    const LFLOAT coefficients[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(ZE_transforminfo_set_polynomial(xform[0], 0, coefficients), 0);
    ASSERT_EQ(ZE_rasbandinfo_set_transform_list(b, xform, 1), 0);
    ZE_transforminfo_free(xform[0]);
    const std::string vlb = "<model name='roads'/>";
    ASSERT_EQ(ZE_rasbandinfo_set_vlb_metadata(b, vlb.data(), LONG(vlb.size())), 0);
    ASSERT_EQ(ZE_rasterband_alter(c, b), 0);
    ZE_rasbandinfo_free(b);

    const std::string stats = BeBytes{}
                                  .i32(0)
                                  .f64(1.5)
                                  .f64(200.25)
                                  .f64(42.125)
                                  .f64(7.5)
                                  .i32(3)
                                  .i32(4)
                                  .f64(3)
                                  .f64(0)
                                  .f64(5)
                                  .f64(1)
                                  .sealed();
    const std::string metadata = BeBytes{}.i32(0).raw(std::string(1, '\0') + vlb).sealed();
    const std::vector<std::string> stored = objectRows();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0], "2:" + hexOf(stats));
    EXPECT_EQ(stored[1], "3:" + hexOf(colormap));
    EXPECT_EQ(stored[2].substr(0, 2), "4:");
    EXPECT_EQ(stored[3], "5:" + hexOf(metadata));
    // What the server serves is what the rows hold.
    for (LONG kind : {2, 3, 4, 5}) {
        const auto [status, bytes] = fetchObject(c, id, band_id, kind);
        EXPECT_EQ(status, 0) << kind;
        EXPECT_EQ(std::to_string(kind) + ":" + hexOf(bytes), stored[size_t(kind - 2)]);
    }

    // The client reads them back from a band fetched anew.
    ZE_RASBANDINFO* got = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_create(&got), 0);
    ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, got), 0);
    LFLOAT v[4] = {0, 0, 0, 0};
    ASSERT_EQ(ZE_rasbandinfo_get_stats_min(got, &v[0]), 0);
    ASSERT_EQ(ZE_rasbandinfo_get_stats_max(got, &v[1]), 0);
    ASSERT_EQ(ZE_rasbandinfo_get_stats_mean(got, &v[2]), 0);
    ASSERT_EQ(ZE_rasbandinfo_get_stats_stddev(got, &v[3]), 0);
    EXPECT_EQ(std::vector<LFLOAT>(v, v + 4), (std::vector<LFLOAT>{1.5, 200.25, 42.125, 7.5}));
    LONG function = 0, bins = 0;
    LFLOAT *table = nullptr, *counts = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_get_stats_histogram(got, &function, &bins, &table, &counts), 0);
    EXPECT_EQ(function, 3);
    ASSERT_EQ(bins, 4);
    EXPECT_EQ(std::vector<LFLOAT>(counts, counts + 4),
              std::vector<LFLOAT>(histogram, histogram + 4));
    ZE_rasbandinfo_free_stats_histogram(table, counts);
    LONG type = 0, data_type = 0, n = 0;
    void* back = nullptr;
    ASSERT_EQ(ZE_rasbandinfo_get_colormap(got, &type, &data_type, &n, &back), 0);
    EXPECT_EQ(type, ZE_RASTER_COLORMAP_RGB);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(std::memcmp(back, entries, 9), 0);
    ZE_rasbandinfo_free_colormap(back);
    ZE_TRANSFORMINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_rasbandinfo_get_transform_list(got, &list, &count), 0);
    ASSERT_EQ(count, 1);
    LONG poly_type = -1;
    LFLOAT* poly = nullptr;
    ASSERT_EQ(ZE_transforminfo_get_polynomial(list[0], &poly_type, &poly), 0);
    EXPECT_EQ(poly_type, 0);
    EXPECT_EQ(std::vector<LFLOAT>(poly, poly + 6),
              std::vector<LFLOAT>(coefficients, coefficients + 6));
    ZE_rasbandinfo_free_transform_list(list, count);
    void* data = nullptr;
    LONG length = 0;
    ASSERT_EQ(ZE_rasbandinfo_get_vlb_metadata(got, &data, &length), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(length)), vlb);
    ZE_rasbandinfo_free_vlb_metadata(data);
    ZE_rasbandinfo_free(got);

    // Stored objects cut short: each kind's code reaches the client.
    const struct {
        LONG kind;
        int code;
        int (*get)(ZE_RASBANDINFO*);
    } shorts[] = {
        {2, -311,
         [](ZE_RASBANDINFO* x) {
             LFLOAT m = 0;
             return ZE_rasbandinfo_get_stats_min(x, &m);
         }},
        {3, -312,
         [](ZE_RASBANDINFO* x) {
             LONG t = 0, d = 0, k = 0;
             void* e = nullptr;
             const int rc = ZE_rasbandinfo_get_colormap(x, &t, &d, &k, &e);
             ZE_rasbandinfo_free_colormap(e);
             return rc;
         }},
        {4, -377,
         [](ZE_RASBANDINFO* x) {
             ZE_TRANSFORMINFO* l = nullptr;
             LONG k = 0;
             const int rc = ZE_rasbandinfo_get_transform_list(x, &l, &k);
             ZE_rasbandinfo_free_transform_list(l, k);
             return rc;
         }},
        {5, -404,
         [](ZE_RASBANDINFO* x) {
             void* d = nullptr;
             LONG k = 0;
             const int rc = ZE_rasbandinfo_get_vlb_metadata(x, &d, &k);
             ZE_rasbandinfo_free_vlb_metadata(d);
             return rc;
         }},
    };
    for (const auto& k : shorts) {
        SCOPED_TRACE(k.kind);
        const std::string cut = stored[size_t(k.kind - 2)].substr(2, 2 * 10);
        raw("UPDATE " + aux + " SET object = '\\x" + cut + "'::bytea WHERE rasterband_id = " +
            std::to_string(band_id) + " AND type = " + std::to_string(k.kind));
        EXPECT_EQ(fetchObject(c, id, band_id, k.kind).first, k.code);
        ZE_RASBANDINFO* x = nullptr;
        ASSERT_EQ(ZE_rasbandinfo_create(&x), 0);
        ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, x), 0);
        EXPECT_EQ(k.get(x), k.code);
        ZE_rasbandinfo_free(x);
    }
    raw("UPDATE " + aux + " SET object = '\\x0000' WHERE rasterband_id = " +
        std::to_string(band_id) + " AND type = 2");
    EXPECT_EQ(fetchObject(c, id, band_id, 2).first, -311);

    // Objects the band gives up go with the alteration that drops them.
    ASSERT_EQ(ZE_rasbandinfo_create(&b), 0);
    ASSERT_EQ(ZE_rasterband_get_info_by_id(c, id, band_id, b), 0);
    ASSERT_EQ(ZE_rasbandinfo_set_colormap(b, ZE_RASTER_COLORMAP_NONE, 0, 0, nullptr), 0);
    ASSERT_EQ(ZE_rasbandinfo_set_vlb_metadata(b, nullptr, 0), 0);
    ASSERT_EQ(ZE_rasbandinfo_set_bin_function(b, 0, 0, nullptr), 0);
    ASSERT_EQ(ZE_rasterband_alter(c, b), 0);
    ZE_rasbandinfo_free(b);
    const std::vector<std::string> left = objectRows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].substr(0, 2), "4:");
    // The band's row says so too.
    EXPECT_EQ(one("SELECT band_flags::integer & " +
                  std::to_string(ZE_RASBAND_FLAG_COLORMAP | ZE_RASBAND_FLAG_STATS |
                                 ZE_RASBAND_FLAG_VLB_METADATA | ZE_RASBAND_FLAG_TRANSFORMS) +
                  " FROM zel.zel_bnd_" + std::to_string(id) +
                  " WHERE rasterband_id = " + std::to_string(band_id)),
              std::to_string(ZE_RASBAND_FLAG_TRANSFORMS));

    // Objects nobody stored, of bands and columns that do not exist.
    const struct {
        const char* what;
        LONG column, band, kind, status;
    } missing[] = {
        {"removed object", id, band_id, 3, 0},
        {"band never made", id, 4711, 2, 0},
        {"column never made", id + 1000, band_id, 2, -226},
        {"kind outside the kinds", id, band_id, 9, -66},
        {"kind 1", id, band_id, 1, -66},
    };
    for (const auto& k : missing) {
        const auto [status, bytes] = fetchObject(c, k.column, k.band, k.kind);
        EXPECT_EQ(status, k.status) << k.what;
        EXPECT_EQ(bytes, "") << k.what;
    }
    // The connection goes on.
    ZE_RASCOLINFO* still = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&still), 0);
    EXPECT_EQ(ZE_rastercolumn_get_info_by_id(c, id, still), 0);
    ZE_rascolinfo_free(still);
}

} // namespace clraster

namespace clraster {

// Rows written in buffered mode into a table with a raster column: the
// rows whose raster is NULL land (each written at once, as rows of a
// raster table are), and a raster value, which has no place in a row
// buffer, is refused by the client without breaking the stream.
TEST_F(ClRaster, BufferedRowsOfARasterTableLandAndARasterValueIsRefused) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    ZE_RASTERATTR* attr = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&attr, TRUE), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* names[] = {u"ID", u"IMAGE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_ras_t", 2, names), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
    LONG id = 0;
    SHORT idInd = 2, imageInd = 1;
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 1, &id, &idInd), 0);
    ASSERT_EQ(ZE_stream_bind_input_columnW(s, 2, attr, &imageInd), 0);
    for (id = 1; id <= 8; ++id) {
        imageInd = id == 4 ? 2 : 1;
        EXPECT_EQ(ZE_stream_execute(s), id == 4 ? -128 : 0) << id;
    }
    EXPECT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ZE_rasterattr_free(attr);
    EXPECT_EQ(rows("SELECT id || ':' || coalesce(image::text, 'null') FROM zel.cl_ras_t ORDER "
                   "BY id"),
              (std::vector<std::string>{"1:null", "2:null", "3:null", "5:null", "6:null", "7:null",
                                        "8:null"}));
}

} // namespace clraster

namespace clraster {

// A view that shows a table's raster column carries a raster column of its
// own over the table's: its definition names the table's column as its
// base and marks it a view's, the view's registration says it has one, and
// its side tables are views over the table's. The base column's
// alterations reach the view's column; the view's column keeps the
// minimum raster id it has. Deleting the view takes its
// raster column and those views; the table's column stays whole, and the
// view's name can be used again.
TEST_F(ClRaster, AViewOfTheRasterColumnCarriesARasterColumnOverItsBase) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
    const LONG base = columnId();
    auto dropView = [&] {
        ZE_table_deleteW(c, u"cl_ras_v");
        raw("DROP VIEW IF EXISTS zel.cl_ras_v");
    };
    dropView();
    auto sideViews = [&](LONG id) {
        const std::string n = std::to_string(id);
        return one("SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND viewname IN "
                   "('zel_ras_" +
                   n + "', 'zel_bnd_" + n + "', 'zel_blk_" + n + "', 'zel_aux_" + n + "')");
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first view" : "the name used again");
        WCHAR* columns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"IMAGE")};
        WCHAR* viewColumns[] = {const_cast<WCHAR*>(u"ID"), const_cast<WCHAR*>(u"PICTURE")};
        WCHAR* tables[] = {const_cast<WCHAR*>(u"cl_ras_t")};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ASSERT_EQ(ZE_table_create_viewW(c, u"cl_ras_v", 2, 2, viewColumns, columns, &construct), 0);
        const std::vector<std::string> def =
            rows("SELECT rastercolumn_id || ',' || raster_column || ',' || base_rastercolumn_id "
                 "|| ',' || ((rastercolumn_mask::bigint & 536870912) <> 0)::text FROM "
                 "zel.raster_columns WHERE table_name = 'CL_RAS_V'");
        ASSERT_EQ(def.size(), 1u);
        const LONG view = std::stoi(def[0]);
        EXPECT_EQ(def[0], std::to_string(view) + ",PICTURE," + std::to_string(base) + ",true");
        EXPECT_EQ(one("SELECT (object_flags::integer & 64) <> 0 FROM zel.table_registry WHERE "
                      "table_name = 'CL_RAS_V'"),
                  "t");
        EXPECT_EQ(sideViews(view), "4");
        // Described through the client as the view names it.
        ZE_RASCOLINFO* got = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&got), 0);
        EXPECT_EQ(ZE_rastercolumn_get_info_by_nameW(c, u"cl_ras_v", u"picture", got), 0);
        // The base column's new minimum raster id reaches the view's (not
        // on DB2, whose layer keeps no list of a column's views); the
        // view's own is not changed apart from its base's (-251), its
        // description is.
        auto minimumOf = [&](LONG id) {
            return one("SELECT minimum_id FROM zel.raster_columns WHERE rastercolumn_id = " +
                       std::to_string(id));
        };
        const std::string view_before = minimumOf(view);
        ZE_RASCOLINFO* base_def = nullptr;
        ASSERT_EQ(ZE_rascolinfo_create(&base_def), 0);
        ASSERT_EQ(ZE_rastercolumn_get_info_by_id(c, base, base_def), 0);
        const ULONG next_minimum = round == 0 ? 500 : 700;
        ASSERT_EQ(ZE_rascolinfo_set_minimum_id(base_def, next_minimum), 0);
        EXPECT_EQ(ZE_rastercolumn_alter(c, base_def), 0);
        EXPECT_EQ(minimumOf(base), std::to_string(next_minimum));
        const std::string view_minimum =
            zelproduct::onDb2() ? view_before : std::to_string(next_minimum);
        EXPECT_EQ(minimumOf(view), view_minimum);
        ASSERT_EQ(ZE_rastercolumn_get_info_by_nameW(c, u"cl_ras_v", u"picture", got), 0);
        ULONG seen = 0;
        EXPECT_EQ(ZE_rascolinfo_get_minimum_id(got, &seen), 0);
        EXPECT_EQ(std::to_string(seen), view_minimum);
        ASSERT_EQ(ZE_rascolinfo_set_minimum_id(got, seen + 1), 0);
        EXPECT_EQ(ZE_rastercolumn_alter(c, got), -251);
        EXPECT_EQ(minimumOf(view), view_minimum);
        ASSERT_EQ(ZE_rascolinfo_set_minimum_id(got, seen), 0);
        ASSERT_EQ(ZE_rascolinfo_set_descriptionW(got, u"shown pictures"), 0);
        EXPECT_EQ(ZE_rastercolumn_alter(c, got), 0);
        EXPECT_EQ(one("SELECT description FROM zel.raster_columns WHERE rastercolumn_id = " +
                      std::to_string(view)),
                  "shown pictures");
        ZE_rascolinfo_free(base_def);
        ZE_rascolinfo_free(got);

        ASSERT_EQ(ZE_table_deleteW(c, u"cl_ras_v"), 0);
        EXPECT_EQ(one("SELECT count(*) FROM zel.raster_columns WHERE table_name = 'CL_RAS_V'"),
                  "0");
        EXPECT_EQ(one("SELECT count(*) FROM zel.table_registry WHERE table_name = 'CL_RAS_V'"),
                  "0");
        EXPECT_EQ(sideViews(view), "0");
        EXPECT_EQ(one("SELECT count(*) FROM pg_views WHERE schemaname = 'zel' AND viewname = "
                      "'cl_ras_v'"),
                  "0");
        // The table's column is untouched.
        EXPECT_EQ(one("SELECT count(*) FROM zel.raster_columns WHERE rastercolumn_id = " +
                      std::to_string(base)),
                  "1");
    }
    dropView();
}

} // namespace clraster

namespace clraster {

// Two connections change one column in turn while both stay connected:
// each alteration and the deletion end (none waits on a change the other
// made), and each connection reads the column as the last change left it;
// the table's column then takes a new raster column.
TEST_F(ClRaster, TwoConnectionsChangeOneColumnInTurn) {
    ZE_RASCOLINFO* r = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    const LONG id = columnId();
    const std::string n = std::to_string(id);
    ZE_CONNECTION other = connect();
    ASSERT_NE(other, nullptr);
    ZE_RASCOLINFO* got = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&got), 0);
    const std::vector<std::pair<bool, std::u16string>> turns = {
        {false, u"scanned maps"}, {true, u"aerial photos again"}, {false, u"relief"}};
    for (const auto& [second, description] : turns) {
        ASSERT_EQ(ZE_rascolinfo_set_descriptionW(r, description.c_str()), 0);
        ASSERT_EQ(ZE_rastercolumn_alter(second ? other : c, r), 0);
        EXPECT_EQ(one("SELECT description FROM zel.raster_columns WHERE rastercolumn_id = " + n),
                  text(description.c_str()));
    }
    ASSERT_EQ(ZE_rastercolumn_deleteW(other, u"cl_ras_t", u"image"), 0);
    EXPECT_EQ(one("SELECT count(*) FROM zel.raster_columns WHERE table_name = 'CL_RAS_T'"), "0");
    EXPECT_EQ(ZE_rastercolumn_get_info_by_id(c, id, got), -226);
    // The column takes a raster column again, from the first connection;
    // no index of the old column is left.
    ZE_RASCOLINFO* again = column();
    ASSERT_EQ(ZE_rastercolumn_create(c, again), 0);
    ZE_rascolinfo_free(again);
    const std::string m = std::to_string(columnId());
    EXPECT_NE(m, n);
    EXPECT_EQ(rows("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                   "'cl_ras_t' AND indexname = 'zel_rix_" +
                   n + "'"),
              std::vector<std::string>{"0"});
    ASSERT_EQ(ZE_rastercolumn_get_info_by_id(other, columnId(), got), 0);
    ZE_connection_free(other);
    ZE_rascolinfo_free(got);
    ZE_rascolinfo_free(r);
}

} // namespace clraster
