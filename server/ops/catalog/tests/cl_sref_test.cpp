// Spatial references as a program makes them: through the listener to a
// real server on the cluster; each entry read back from the catalogue and
// from the instance's table.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "zelsref.h"

namespace clsref {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::one;
using zelclient::raw;
using zelclient::Road;
using zelclient::rows;

class ClSpatialRef : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        c = conn_.c;
        if (!zelproduct::onDb2()) {
            ASSERT_TRUE(
                raw("DELETE FROM zel.spatial_references WHERE description LIKE 'cl sref%'"));
        }
    }

    // The instance's table of spatial references: on DB2 the spatial
    // extender's reference systems, by the Oracle build's column names.
    static std::string table() {
        return zelproduct::onDb2()
                   ? "(SELECT srs_id AS srid, coalesce(description, '') AS description, "
                     "coalesce(organization, '') AS auth_name, x_scale AS xyunits FROM "
                     "db2gse.st_spatial_reference_systems) AS sr"
                   : "zel.spatial_references";
    }
    // A description or authority name as the product keeps it: a DB2
    // spatial reference system is made with an empty description, and its
    // authority is its coordinate system's, which the engine makes without
    // one.
    static std::string kept(const std::string& text) { return zelproduct::onDb2() ? "" : text; }
    static std::u16string kept(const std::u16string& text) {
        return zelproduct::onDb2() ? u"" : text;
    }
    void TearDown() override {
        if (c != nullptr)
            ZE_connection_free(c);
        listener_.reset();
    }

    // A record on WGS 84 with the grid and the texts given.
    static ZE_SPATIALREF made(const char16_t* description, LFLOAT xyunits) {
        ZE_SPATIALREF s = nullptr;
        EXPECT_EQ(ZE_spatialrefinfo_create(&s), 0);
        ZE_COORDREF ref = nullptr;
        EXPECT_EQ(ZE_coordref_create(&ref), 0);
        EXPECT_EQ(ZE_coordref_set_by_id(ref, 4326), 0);
        EXPECT_EQ(ZE_coordref_set_xy(ref, -400, -400, xyunits), 0);
        EXPECT_EQ(ZE_spatialrefinfo_set_coordref(s, ref), 0);
        ZE_coordref_free(ref);
        EXPECT_EQ(ZE_spatialrefinfo_set_descriptionW(s, description), 0);
        EXPECT_EQ(ZE_spatialrefinfo_set_auth_nameW(s, u"EPSG"), 0);
        return s;
    }

    std::unique_ptr<ListenerRun> listener_;
    Connected conn_;
    ZE_CONNECTION c = nullptr;
};

// Created (an equal entry found again), read back with its coordinate
// reference, listed, altered and deleted.
TEST_F(ClSpatialRef, AnEntryIsCreatedReadListedAlteredAndDeleted) {
    ZE_SPATIALREF s = made(u"cl sref wgs", 1e7);
    ASSERT_EQ(ZE_spatialref_create(c, s), 0);
    LONG srid = 0;
    ASSERT_EQ(ZE_spatialrefinfo_get_srid(s, &srid), 0);
    ASSERT_GT(srid, 0);
    EXPECT_EQ(rows("SELECT description, auth_name, xyunits FROM " + table() +
                   " WHERE srid = " + std::to_string(srid)),
              (std::vector<std::string>{kept("cl sref wgs") + "|" + kept("EPSG") + "|10000000"}));

    // An equal entry (without an authority id) is the existing one.
    ZE_SPATIALREF again = made(u"cl sref wgs", 1e7);
    ASSERT_EQ(ZE_spatialref_create(c, again), 0);
    LONG again_srid = 0;
    ZE_spatialrefinfo_get_srid(again, &again_srid);
    EXPECT_EQ(again_srid, srid);
    ZE_spatialrefinfo_free(again);

    ZE_SPATIALREF back = nullptr;
    ASSERT_EQ(ZE_spatialrefinfo_create(&back), 0);
    ASSERT_EQ(ZE_spatialref_get_info(c, srid, back), 0);
    WCHAR text[256] = {};
    ASSERT_EQ(ZE_spatialrefinfo_get_descriptionW(back, text), 0);
    EXPECT_EQ(std::u16string(text), kept(u"cl sref wgs"));
    ASSERT_EQ(ZE_spatialrefinfo_get_auth_nameW(back, text), 0);
    EXPECT_EQ(std::u16string(text), kept(u"EPSG"));
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    ASSERT_EQ(ZE_spatialrefinfo_get_coordref(back, ref), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_coordref_get_id(ref, &id), 0);
    EXPECT_EQ(id, 4326);
    LFLOAT fx = 0, fy = 0, units = 0;
    ASSERT_EQ(ZE_coordref_get_xy(ref, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, -400);
    EXPECT_EQ(units, 1e7);
    ZE_coordref_free(ref);

    ZE_SPATIALREF* list = nullptr;
    LONG n = -1;
    ASSERT_EQ(ZE_spatialref_get_info_list(c, &list, &n), 0);
    std::vector<std::string> all = rows("SELECT count(*) FROM " + table());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(std::to_string(n), all[0]);
    bool found = false;
    for (LONG i = 0; i < n; ++i) {
        LONG k = 0;
        ZE_spatialrefinfo_get_srid(list[i], &k);
        if (k == srid) {
            found = true;
            ASSERT_EQ(ZE_spatialrefinfo_get_descriptionW(list[i], text), 0);
            EXPECT_EQ(std::u16string(text), kept(u"cl sref wgs"));
        }
    }
    EXPECT_TRUE(found);
    ZE_spatialref_free_info_list(n, list);

    ASSERT_EQ(ZE_spatialrefinfo_set_descriptionW(back, u"cl sref altered"), 0);
    ASSERT_EQ(ZE_spatialref_alter(c, back), 0);
    EXPECT_EQ(rows("SELECT description FROM " + table() + " WHERE srid = " + std::to_string(srid)),
              (std::vector<std::string>{kept("cl sref altered")}));

    ASSERT_EQ(ZE_spatialref_delete(c, srid), 0);
    EXPECT_EQ(ZE_spatialref_get_info(c, srid, back), -255);
    EXPECT_TRUE(
        rows("SELECT srid FROM " + table() + " WHERE srid = " + std::to_string(srid)).empty());
    ZE_spatialrefinfo_free(back);
    ZE_spatialrefinfo_free(s);
}

// Argument errors: each its code; the connection goes on.
TEST_F(ClSpatialRef, EveryRefusalGivesItsCode) {
    ZE_SPATIALREF s = made(u"cl sref args", 1e6);
    const std::u16string d63(63, u'd'), d64(64, u'd'), a256(256, u'a');
    LONG n = 5;
    ZE_SPATIALREF* list = nullptr;
    char foreign[sizeof(ZE_SPATIALREFINFO)] = "XyZ";
    auto* bogus = reinterpret_cast<ZE_SPATIALREF>(foreign);
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    const Case cases[] = {
        {"description 63", [&] { return ZE_spatialrefinfo_set_descriptionW(s, d63.c_str()); }, 0},
        {"description 64", [&] { return ZE_spatialrefinfo_set_descriptionW(s, d64.c_str()); }, -66},
        {"auth name 256", [&] { return ZE_spatialrefinfo_set_auth_nameW(s, a256.c_str()); }, -66},
        {"null description", [&] { return ZE_spatialrefinfo_set_descriptionW(s, nullptr); }, -65},
        {"foreign record", [&] { return ZE_spatialrefinfo_set_auth_srid(bogus, 1); }, -257},
        {"create of a foreign record", [&] { return ZE_spatialref_create(c, bogus); }, -257},
        {"create null", [&] { return ZE_spatialrefinfo_create(nullptr); }, -65},
        {"list null out", [&] { return ZE_spatialref_get_info_list(c, nullptr, &n); }, -65},
        {"get an absent srid", [&] { return ZE_spatialref_get_info(c, 987654, s); }, -255},
        // DB2 reads the name of the extender's reference system to drop
        // first; no row for the id is a failure of the database.
        {"delete an absent srid", [&] { return ZE_spatialref_delete(c, 987654); },
         zelproduct::onDb2() ? -51 : -255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    EXPECT_EQ(n, 0) << "the count is zeroed first";
    ASSERT_EQ(ZE_spatialref_get_info_list(c, &list, &n), 0);
    ZE_spatialref_free_info_list(n, list);
    ZE_spatialrefinfo_free(s);
}

// The narrow texts of an entry do what the wide ones do: an entry made with
// narrow texts (the longest each takes) is stored with them, reads back the
// same through either form, and an alteration through a narrow setter
// reaches the instance's table; a text one character too long is refused
// before the record changes.
TEST_F(ClSpatialRef, NarrowTextsDoWhatTheWideOnesDo) {
    struct Text {
        const char* name;
        size_t longest;
        int (*set)(ZE_SPATIALREF, const CHAR*);
        int (*get)(ZE_SPATIALREF, CHAR*);
        int (*getW)(ZE_SPATIALREF, WCHAR*);
    };
    const Text texts[] = {
        {"description", ZE_SPATIALREF_DESCRIPTION_LEN - 1, ZE_spatialrefinfo_set_description,
         ZE_spatialrefinfo_get_description, ZE_spatialrefinfo_get_descriptionW},
        {"auth_name", ZE_SPATIALREF_AUTH_NAME_LEN - 1, ZE_spatialrefinfo_set_auth_name,
         ZE_spatialrefinfo_get_auth_name, ZE_spatialrefinfo_get_auth_nameW},
    };
    auto longest = [](const Text& t, char fill) {
        std::string text = "cl sref narrow ";
        text.resize(t.longest, fill);
        return text;
    };
    ZE_SPATIALREF s = made(u"cl sref narrow", 1e8);
    for (const Text& t : texts)
        ASSERT_EQ(t.set(s, longest(t, 'a').c_str()), 0) << t.name;
    ASSERT_EQ(ZE_spatialref_create(c, s), 0);
    LONG srid = 0;
    ASSERT_EQ(ZE_spatialrefinfo_get_srid(s, &srid), 0);
    const std::string stored = "SELECT description || '|' || auth_name FROM " + table() +
                               " WHERE srid = " + std::to_string(srid);
    EXPECT_EQ(rows(stored), (std::vector<std::string>{kept(longest(texts[0], 'a')) + "|" +
                                                      kept(longest(texts[1], 'a'))}));
    auto readBack = [&](char fill) {
        ZE_SPATIALREF back = nullptr;
        ASSERT_EQ(ZE_spatialrefinfo_create(&back), 0);
        ASSERT_EQ(ZE_spatialref_get_info(c, srid, back), 0);
        for (const Text& t : texts) {
            SCOPED_TRACE(t.name);
            std::vector<CHAR> narrow(t.longest + 1, 'x');
            std::vector<WCHAR> wide(t.longest + 1, u'x');
            ASSERT_EQ(t.get(back, narrow.data()), 0);
            ASSERT_EQ(t.getW(back, wide.data()), 0);
            const std::string want = longest(t, fill);
            EXPECT_EQ(std::string(narrow.data()), kept(want));
            EXPECT_EQ(std::u16string(wide.data()), kept(std::u16string(want.begin(), want.end())));
        }
        ZE_spatialrefinfo_free(back);
    };
    ASSERT_NO_FATAL_FAILURE(readBack('a'));
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.set(s, (longest(t, 'b') + "b").c_str()), ZE_INVALID_PARAM_VALUE);
        ASSERT_EQ(t.set(s, longest(t, 'b').c_str()), 0);
    }
    ASSERT_EQ(ZE_spatialref_alter(c, s), 0);
    EXPECT_EQ(rows(stored), (std::vector<std::string>{kept(longest(texts[0], 'b')) + "|" +
                                                      kept(longest(texts[1], 'b'))}));
    ASSERT_NO_FATAL_FAILURE(readBack('b'));
    EXPECT_EQ(ZE_spatialref_delete(c, srid), 0);
    ZE_spatialrefinfo_free(s);
}

} // namespace clsref
