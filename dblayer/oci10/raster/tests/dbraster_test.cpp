// Rasters of a raster column kept in the engine's own tables, on the test
// cluster: a raster of two bands and three pyramid levels written through
// the tile insert and read back by block rectangles and pixel windows byte
// for byte, the band lists a query stream hands out, raster ids of update
// rows, pyramids set aside and brought back, and a raster deleted with its
// bands and tiles. The block extents of a band are checked without a
// database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DbTestEnv.h"
#include "InstanceTestEnv.h"
#include "LayerTestEnv.h"
#include "RasterColumnTestEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbarray.h"
#include "dbconn.h"
#include "dbinsert.h"
#include "dbrasbnd_io.h"
#include "dbrascol.h"
#include "dbraster_io.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "dbsql_io.h"
#include "dbsql_io_describe.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "dbupdate.h"
#include "sql_string.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

constexpr LONG kColumn = 7;
// A band of 40 x 30 pixels in blocks of 8 x 8: block columns 0-4, rows 0-3
// at level 0; 0-2 x 0-1 at level 1; 0-1 x 0 at level 2.
constexpr int kLevels = 3;
constexpr int32_t kBandFlags = (kLevels - 1) << 16;

struct RasStream {
    _DB_StreamRecord* s = nullptr;
    RasStream(_DB_ConnectionRecord* conn, int32_t raster_words) {
        DB_STREAM_LABEL label = {};
        std::strncpy(label.text, "1_1", sizeof label.text - 1);
        DB_STREAM_SPEC spec = {16384, 32768, 200, 100, 50000, 400000, 0, 0, raster_words, 0};
        WCHAR user[] = u"ZEL";
        EXPECT_EQ(DB_stream_init(&s, conn, user, label, spec), 0);
    }
    ~RasStream() {
        if (s != nullptr) {
            DB_stream_free(s);
            std::free(s);
        }
    }
    RasStream(const RasStream&) = delete;
    RasStream& operator=(const RasStream&) = delete;
};

// The layer of a test, its raster column definitions forgotten at the end.
using RasLayer = insttest::RasterLayer;

// The raster column 7 of ZEL.PHOTOS made as the server makes one.
void rasterColumnTables(insttest::CatalogLayer& c) {
    insttest::rasterColumnTables(c, kColumn, 70);
}

ZE_RASBANDINFO bandRecord(LONG id, LONG sequence, LONG raster, const char16_t* name) {
    ZE_RASBANDINFO b{};
    std::memcpy(b.tag, "BaN", 4);
    b.values[0] = id;
    b.values[1] = sequence;
    b.values[4] = kBandFlags;
    b.values[5] = 3; // pixel type
    b.values[6] = 40;
    b.values[7] = 30;
    b.values[8] = 8;
    b.values[9] = 8;
    b.raster_id = raster;
    b.column_id = kColumn;
    // No valid extent: blocks are counted from 0.
    b.envelope = ZE_ENVELOPE{1, 1, 0, 0};
    if (name != nullptr)
        ZES_wstrncpy(b.name, name, 63);
    return b;
}

ZE_RASTERINFO rasterRecord(LONG id, const char16_t* description) {
    ZE_RASTERINFO r{};
    std::memcpy(r.tag, "RaS", 4);
    r.raster_id = id;
    r.column_id = kColumn;
    ZES_wstrncpy(r.description, description, 63);
    return r;
}

// The blocks of each level of a band: columns and rows, inclusive.
ENVELOPE levelBlocks(int level) {
    ENVELOPE e{0, 0, 4, 3};
    for (int i = 0; i < level; ++i)
        e = ENVELOPE{e.minx >> 1, e.miny >> 1, e.maxx >> 1, e.maxy >> 1};
    return e;
}

using TileKey = std::tuple<int32_t, int32_t, int32_t, int32_t>; // band id, level, row, column

// The bytes of a tile: a length and a pattern of its own key; one tile is
// longer than a stored array value may be.
std::string tileBytes(const TileKey& k) {
    const auto [band, level, row, column] = k;
    size_t length = 100 + size_t((row * 7 + column * 3 + band + level * 11) % 50);
    if (band == 11 && level == 0 && row == 2 && column == 3)
        length = 70000;
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = char(
            (i * 31 + size_t(band) * 7 + size_t(level) * 13 + size_t(row) * 5 + size_t(column)) &
            0xff);
    return bytes;
}
constexpr LONG kMaxTile = 70000;
// A raster buffer of 1 MiB: room for the rows of the largest tile.
constexpr int32_t kReadWords = 262144;

// Writes every tile of the bands through the tile insert: the stored tiles.
std::map<TileKey, std::string> writeTiles(_DB_StreamRecord* s, const std::vector<int32_t>& bands) {
    std::map<TileKey, std::string> written;
    for (int32_t band : bands)
        for (int level = 0; level < kLevels; ++level) {
            const ENVELOPE e = levelBlocks(level);
            for (int32_t row = int32_t(e.miny); row <= e.maxy; ++row)
                for (int32_t col = int32_t(e.minx); col <= e.maxx; ++col) {
                    const TileKey k{band, level, row, col};
                    const std::string bytes = tileBytes(k);
                    std::vector<char> buffer(bytes.size() + 4, 'x');
                    std::memcpy(buffer.data() + 4, bytes.data(), bytes.size());
                    EXPECT_EQ(DB_execute_insert_tile(s, 1, band, row, col, level, buffer.data(),
                                                     LONG(bytes.size()), kMaxTile),
                              0);
                    // The room before the tile holds its length.
                    EXPECT_EQ(uint8_t(buffer[0]) | uint8_t(buffer[1]) << 8 |
                                  uint8_t(buffer[2]) << 16,
                              bytes.size());
                    written[k] = bytes;
                }
        }
    EXPECT_EQ(DB_execute_insert_tile(s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
    return written;
}

// One raster (id 1) of two bands (11, 12) with all their tiles, and a
// raster (2) of one band (21, no name) without tiles.
struct RasterFixture {
    RasLayer c;
    std::map<TileKey, std::string> tiles;
    bool ready = false;

    void make() {
        ASSERT_TRUE(insttest::connectUser(c, "zel"));
        rasterColumnTables(c);
        ZE_RASTERINFO r1 = rasterRecord(1, u"two bands");
        ZE_RASTERINFO r2 = rasterRecord(2, u"");
        ASSERT_EQ(DB_raster_def_insert(c.get(), &r1), 0);
        ASSERT_EQ(DB_raster_def_insert(c.get(), &r2), 0);
        ZE_RASBANDINFO b11 = bandRecord(11, 1, 1, u"red");
        ZE_RASBANDINFO b12 = bandRecord(12, 2, 1, u"green");
        ZE_RASBANDINFO b21 = bandRecord(21, 1, 2, nullptr);
        for (ZE_RASBANDINFO* b : {&b12, &b11, &b21})
            ASSERT_EQ(DB_rasterband_def_insert(c.get(), b), 0);
        RasStream st(c.get(), 65536);
        ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
        ASSERT_EQ(db_raster_column_init(st.s), 0);
        ASSERT_EQ(db_init_insert_raster(st.s), 0);
        tiles = writeTiles(st.s, {11, 12});
        ready = !::testing::Test::HasFailure();
    }
};

// The tiles a raster query of the constraint hands out, in their order.
std::vector<std::pair<TileKey, std::string>>
queryTiles(_DB_ConnectionRecord* conn, ZE_RASCONSTRAINT constraint, LONG raster_id) {
    std::vector<std::pair<TileKey, std::string>> out;
    RasStream st(conn, kReadWords);
    EXPECT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    EXPECT_EQ(db_raster_column_init(st.s), 0);
    EXPECT_EQ(DB_stream_set_raster_constraint(st.s, &constraint, 0, 0, kMaxTile + 4), 0);
    EXPECT_EQ(DB_stream_init_raster_query(st.s), 0);
    for (int guard = 0; guard < 1000; ++guard) {
        DB_RASTER_TILE t{};
        const int rc = DB_stream_fetch_tile(st.s, raster_id, &t);
        if (rc == ZE_FINISHED)
            break;
        EXPECT_EQ(rc, 0);
        if (rc != 0)
            break;
        EXPECT_EQ(t.band_types, 3);
        EXPECT_EQ(t.pixel_count, 64);
        out.emplace_back(TileKey{t.band_id, t.level, t.row, t.column},
                         std::string(t.data, size_t(t.length)));
    }
    return out;
}

std::string one(const std::string& sql) {
    return insttest::one(sql.c_str());
}

// Tiles written through the tile insert come back from block rectangles of
// the raster query byte for byte, in the order the constraint asks for.
TEST(DbRaster, TilesOfTwoBandsAndThreeLevelsComeBackByBlockRectangles) {
    ORA_NEED_PG();
    RasterFixture f;
    f.make();
    ASSERT_TRUE(f.ready);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7"), std::to_string(f.tiles.size()));

    LONG both[] = {1, 2}, second[] = {2};
    struct Case {
        const char* what;
        ZE_RASCONSTRAINT constraint;
        // Sort key of the expected order: 1 row, column, band; else band,
        // row, column; -1 none (compared as a set).
        int order;
    };
    const Case cases[] = {
        {"level 0, every band", {"FtR", 0, 0, nullptr, 0, 0, 0, 0, 0, 0}, 0},
        {"level 1, band 2, a rectangle", {"FtR", 1, 1, second, 1, 1, 0, 2, 1, 0}, 0},
        {"level 2, bands 1 and 2 interleaved", {"FtR", 2, 2, both, 0, 0, 0, 0, 0, 1}, 1},
        {"level 0, a rectangle, no order", {"FtR", 0, 2, both, 1, 2, 1, 4, 3, -1}, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ZE_RASCONSTRAINT& q = k.constraint;
        std::vector<std::pair<TileKey, std::string>> expected;
        for (const auto& [key, bytes] : f.tiles) {
            const auto [band, level, row, column] = key;
            const int32_t sequence = band == 11 ? 1 : 2;
            bool bandOk = q.band_count <= 0;
            for (LONG i = 0; i < q.band_count; ++i)
                bandOk = bandOk || q.bands[i] == sequence;
            if (level != q.level || !bandOk)
                continue;
            if (q.envelope_given && (row < q.min_row || row > q.max_row || column < q.min_column ||
                                     column > q.max_column))
                continue;
            expected.emplace_back(key, bytes);
        }
        auto orderKey = [&](const TileKey& t) {
            const auto [band, level, row, column] = t;
            return k.order == 1 ? std::make_tuple(row, column, band)
                                : std::make_tuple(band, row, column);
        };
        std::sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
            return orderKey(a.first) < orderKey(b.first);
        });
        auto got = queryTiles(f.c.get(), q, 1);
        if (k.order == -1)
            std::sort(got.begin(), got.end(), [&](const auto& a, const auto& b) {
                return orderKey(a.first) < orderKey(b.first);
            });
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_FALSE(got.empty());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, expected[i].first) << i;
            EXPECT_TRUE(got[i].second == expected[i].second) << i;
        }
        // Another raster has no tiles.
        EXPECT_TRUE(queryTiles(f.c.get(), q, 2).empty());
    }
}

// A pixel window of one band and level gives exactly its tiles, byte for
// byte; at level 0 the offsets move the window and the rows and columns
// come back in the window's frame.
TEST(DbRaster, PixelWindowsGiveTheirTilesByteForByte) {
    ORA_NEED_PG();
    RasterFixture f;
    f.make();
    ASSERT_TRUE(f.ready);
    struct Case {
        const char* what;
        LONG band, level;
        ENVELOPE window;
        LONG column_offset, row_offset;
    };
    const Case cases[] = {
        {"level 0, inner window", 11, 0, {1, 1, 3, 2}, 0, 0},
        {"level 0, offsets 1 and 2", 12, 0, {0, 0, 1, 1}, 1, 2},
        {"level 1, offsets ignored", 12, 1, {0, 0, 2, 1}, 3, 5},
        {"level 2, one tile", 11, 2, {1, 0, 1, 0}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RasStream st(f.c.get(), kReadWords);
        ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
        ASSERT_EQ(DB_stream_query_pixel_data(st.s, 1, k.band, k.level, &k.window, k.column_offset,
                                             k.row_offset, kMaxTile + 4, 0, 0),
                  0);
        const LONG dc = k.level == 0 ? k.column_offset : 0, dr = k.level == 0 ? k.row_offset : 0;
        std::map<std::pair<LONG, LONG>, std::string> expected, got;
        for (LONG r = LONG(k.window.miny); r <= k.window.maxy; ++r)
            for (LONG c = LONG(k.window.minx); c <= k.window.maxx; ++c) {
                auto it = f.tiles.find(TileKey{k.band, k.level, r + dr, c + dc});
                if (it != f.tiles.end())
                    expected[{r, c}] = it->second;
            }
        for (int guard = 0; guard < 100; ++guard) {
            LONG row = -1, column = -1, length = 0;
            char* data = nullptr;
            const int rc = DB_stream_next_pixel_data(st.s, &row, &column, &data, &length, 0, 0);
            if (rc == ZE_FINISHED)
                break;
            ASSERT_EQ(rc, 0);
            got[{row, column}] = std::string(data, size_t(length));
        }
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
    }
}

// The bands of each fetched row's raster: in sequence order, a null name
// empty, none for a row without a raster or one whose raster has no bands.
TEST(DbRaster, QueryStreamListsTheBandsOfEachRowsRaster) {
    ORA_NEED_PG();
    RasterFixture f;
    f.make();
    ASSERT_TRUE(f.ready);
    // Raster 9 has no band rows.
    ZE_RASTERINFO r9 = rasterRecord(9, u"no bands");
    ASSERT_EQ(DB_raster_def_insert(f.c.get(), &r9), 0);
    ASSERT_EQ(insttest::as(f.c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (1, 2)"), 0);
    ASSERT_EQ(insttest::as(f.c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (2, NULL)"), 0);
    ASSERT_EQ(insttest::as(f.c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (3, 1)"), 0);
    ASSERT_EQ(insttest::as(f.c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (4, 9)"), 0);
    // The connection's fetch-buffer pools, as the server sets them up.
    struct Pools {
        _DB_ConnectionRecord* conn;
        _ZE_ServerInfoRecord config{};
        explicit Pools(_DB_ConnectionRecord* c) : conn(c) {
            conn->server_config = &config;
            EXPECT_EQ(db_buffer_pool_heads_alloc(conn), 0);
        }
        ~Pools() {
            db_buffer_pools_free(conn, nullptr);
            conn->server_config = nullptr;
        }
    } pools(f.c.get());
    // Two rows a batch: the rasters of the second batch come with it.
    RasStream st(f.c.get(), 65536);
    st.s->rows_per_fetch = 2;
    ASSERT_EQ(DB_stream_prepare_sql(st.s, u"SELECT id, picture FROM ZEL.PHOTOS ORDER BY id", 1), 0);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    SHORT count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &count, &defs, nullptr), 0);
    ASSERT_EQ(count, 2);
    std::free(defs);
    int32_t id = 0, picture = 0;
    void* values[2] = {&id, &picture};
    SHORT inds[2] = {0, 0};
    ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, values), 0);
    // id -> (band id, sequence, name) of its raster's bands
    std::map<int32_t, std::vector<std::tuple<int32_t, int32_t, std::u16string>>> got;
    for (int guard = 0; guard < 10; ++guard) {
        const int rc = DB_stream_fetch_row(st.s, 0, values, inds, nullptr, nullptr);
        if (rc == ZE_FINISHED)
            break;
        ASSERT_EQ(rc, 0);
        int n = -1;
        const ZE_RASBANDINFO* bands = nullptr;
        ASSERT_EQ(db_raster_current_row_bands(st.s, &n, &bands), 0);
        auto& list = got[id];
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(bands[i].column_id, 0);
            list.emplace_back(bands[i].values[0], bands[i].values[1], bands[i].name);
        }
    }
    using Bands = std::vector<std::tuple<int32_t, int32_t, std::u16string>>;
    const std::map<int32_t, Bands> expected = {
        {1, {{21, 1, u""}}},
        {2, {}},
        {3, {{11, 1, u"red"}, {12, 2, u"green"}}},
        {4, {}},
    };
    EXPECT_EQ(got, expected);
}

// The raster id of the rows an update selects: one row gives its id (0 for
// a NULL raster value), none -235, two -83; also on one stream set up again
// for each condition.
TEST(DbRaster, UpdateRowsGiveTheirRasterIds) {
    ORA_NEED_PG();
    RasLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    rasterColumnTables(c);
    for (LONG id : {5, 6}) {
        ZE_RASTERINFO r = rasterRecord(id, u"");
        ASSERT_EQ(DB_raster_def_insert(c.get(), &r), 0);
    }
    ASSERT_EQ(insttest::as(c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (1, 5)"), 0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (2, 6)"), 0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO ZEL.PHOTOS (id, picture) VALUES (3, NULL)"), 0);
    struct Case {
        const char16_t* where;
        int rc;
        LONG id;
    };
    const Case cases[] = {{u"id = 2", 0, 6},
                          {u"id = 9", -235, 0},
                          {u"id = 3", 0, 0},
                          {u"id > 0", -83, 5},
                          {u"id = 1", 0, 5}};
    RasStream shared(c.get(), 65536);
    for (bool again : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(again ? "one stream" : "a stream each");
            RasStream own(c.get(), 65536);
            RasStream& st = again ? shared : own;
            WCHAR column[] = u"PICTURE";
            WCHAR* columns[] = {column};
            auto* where = static_cast<WCHAR*>(std::malloc(64 * sizeof(WCHAR)));
            ZES_wstrncpy(where, k.where, 63);
            ASSERT_EQ(DB_stream_init_update_table(st.s, nullptr, u"ZEL.PHOTOS", 1, columns, where),
                      0);
            ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
            ASSERT_EQ(db_raster_column_init(st.s), 0);
            LONG id = -1;
            EXPECT_EQ(DB_stream_query_raster_id(st.s, nullptr, nullptr, nullptr, nullptr, 0, &id),
                      k.rc);
            if (k.rc == 0) {
                EXPECT_EQ(id, k.id);
            }
        }
}

// Tiles set aside keep their rows with the band id negated and no query by
// band finds them; they come back on restore, and a restore of level-0
// tiles replaces the new tile by its saved twin.
TEST(DbRaster, TilesSetAsideKeepTheirRowsWithTheBandIdNegated) {
    ORA_NEED_PG();
    RasterFixture f;
    f.make();
    ASSERT_TRUE(f.ready);
    _DB_ConnectionRecord* conn = f.c.get();
    ZE_RASBANDINFO b12 = bandRecord(12, 2, 1, u"green");
    // Levels 1 and 2 of band 12 set aside.
    const ENVELOPE level1 = levelBlocks(1);
    ASSERT_EQ(DB_rasterband_save_pyramid(conn, &b12, &level1, 1, 2), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7 WHERE rasterband_id = -12"), "8");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7 WHERE rasterband_id = 12"), "20");
    LONG second[] = {2};
    EXPECT_TRUE(queryTiles(conn, {"FtR", 1, 1, second, 0, 0, 0, 0, 0, 0}, 1).empty());
    ASSERT_EQ(DB_rasterband_restore_pyramid(conn, &b12, &level1, 1, 2), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7 WHERE rasterband_id = -12"), "0");
    EXPECT_EQ(queryTiles(conn, {"FtR", 1, 1, second, 0, 0, 0, 0, 0, 0}, 1).size(), 6u);

    // An update's conflict tile: band 11, row 1, column 2 set aside, its
    // replacement written, then the saved one brought back.
    RasStream st(conn, 65536);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    ASSERT_EQ(db_raster_column_init(st.s), 0);
    ASSERT_EQ(db_init_insert_raster(st.s), 0);
    DB_RASTER_TILE conflict{};
    conflict.band_id = 11;
    conflict.row = 1;
    conflict.column = 2;
    ASSERT_EQ(DB_stream_save_conflict_tile(st.s, &conflict), 0);
    DB_RASTER_TILE missing = conflict;
    missing.row = 40;
    EXPECT_EQ(DB_stream_save_conflict_tile(st.s, &missing), 0); // no row, no failure
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7 WHERE rasterband_id = -11 AND rrd_factor = "
                  "0 AND row_nbr = 1 AND col_nbr = 2"),
              "1");
    char replacement[4 + 3] = {0, 0, 0, 0, 'n', 'e', 'w'};
    ASSERT_EQ(DB_execute_insert_tile(st.s, 1, 11, 1, 2, 0, replacement, 3, kMaxTile), 0);
    ASSERT_EQ(DB_execute_insert_tile(st.s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
    LONG first[] = {1};
    ZE_RASCONSTRAINT tile12 = {"FtR", 0, 1, first, 1, 2, 1, 2, 1, 0};
    auto got = queryTiles(conn, tile12, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, "new");
    ZE_RASBANDINFO b11 = bandRecord(11, 1, 1, u"red");
    const ENVELOPE level0 = levelBlocks(0);
    ASSERT_EQ(DB_rasterband_restore_tiles(conn, &b11, &level0), 0);
    got = queryTiles(conn, tile12, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].second == f.tiles.at(TileKey{11, 0, 1, 2}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7 WHERE rasterband_id < 0"), "0");
}

// A raster deleted goes with its bands and every tile of them; another
// raster stays; reads of what is gone give -233 and record nothing.
TEST(DbRaster, DeletedRasterGoesWithItsBandsAndTiles) {
    ORA_NEED_PG();
    RasterFixture f;
    f.make();
    ASSERT_TRUE(f.ready);
    _DB_ConnectionRecord* conn = f.c.get();
    ZE_RASTERINFO r{};
    ASSERT_EQ(DB_raster_get_info_by_id(conn, nullptr, kColumn, 1, &r), 0);
    EXPECT_EQ(std::u16string(r.description), u"two bands");
    ZE_RASBANDINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(DB_rasterband_get_info_list(conn, kColumn, 1, &list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].values[0], 11);
    EXPECT_EQ(list[1].values[0], 12);
    EXPECT_EQ(std::u16string(list[1].name), u"green");
    std::free(list);

    ASSERT_EQ(DB_raster_def_delete(conn, kColumn, 1, 1), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_bnd_7"), "1");
    EXPECT_EQ(one("SELECT string_agg(raster_id::text, ',') FROM zel.zel_ras_7"), "2");
    conn->xerr.zel_error = 0;
    EXPECT_EQ(DB_raster_get_info_by_id(conn, nullptr, kColumn, 1, &r), -233);
    ZE_RASBANDINFO b{};
    EXPECT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 11, &b), -233);
    EXPECT_EQ(conn->xerr.zel_error, 0);
    ASSERT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 21, &b), 0);
    EXPECT_EQ(b.name[0], 0);
    EXPECT_EQ(b.raster_id, 2);
}

// Bad rectangles, missing bands and records, a raster buffer that holds no
// row, and duplicate rows are refused with their codes.
TEST(DbRaster, BadEnvelopesAndMissingBandsAreRefused) {
    ORA_NEED_PG();
    RasLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    rasterColumnTables(c);
    _DB_ConnectionRecord* conn = c.get();
    ZE_RASBANDINFO band = bandRecord(11, 1, 1, u"red");
    ZE_RASTERINFO raster = rasterRecord(1, u"r");
    ASSERT_EQ(DB_raster_def_insert(conn, &raster), 0);
    ASSERT_EQ(DB_rasterband_def_insert(conn, &band), 0);
    const ENVELOPE bad[] = {{2, 0, 1, 0}, {0, 3, 0, 2}};
    for (const ENVELOPE& e : bad) {
        EXPECT_EQ(DB_rasterband_save_pyramid(conn, &band, &e, 1, 2), -66);
        EXPECT_EQ(DB_rasterband_delete_pyramid(conn, &band, &e, 1, 2, 1), -66);
        EXPECT_EQ(DB_rasterband_restore_tiles(conn, &band, &e), -66);
        RasStream st(conn, 65536);
        EXPECT_EQ(DB_stream_query_pixel_data(st.s, 1, 11, 0, &e, 0, 0, 100, 0, 0), -66);
    }
    EXPECT_EQ(DB_rasterband_save_pyramid(conn, &band, nullptr, 1, 2), -65);
    EXPECT_EQ(DB_rasterband_delete_tiles(conn, nullptr, &bad[0], 1), -65);

    ZE_RASBANDINFO missing = bandRecord(99, 5, 1, u"none"), read{};
    EXPECT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 99, &read), -233);
    EXPECT_EQ(DB_rasterband_def_update(conn, &missing), -233);
    EXPECT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 11, nullptr), -65);
    LONG count = -1;
    EXPECT_EQ(DB_rasterband_get_info_list(conn, kColumn, 1, nullptr, &count), -65);

    // Duplicates: a raster id, a band id, a band's sequence number.
    EXPECT_EQ(DB_raster_def_insert(conn, &raster), -234);
    EXPECT_EQ(DB_rasterband_def_insert(conn, &band), -232);
    ZE_RASBANDINFO other = bandRecord(12, 2, 1, u"green");
    ASSERT_EQ(DB_rasterband_def_insert(conn, &other), 0);
    other.values[1] = 1;
    EXPECT_EQ(DB_rasterband_def_update(conn, &other), -258);

    // A raster buffer of 100 words holds no array row of 1000-byte tiles.
    RasStream small(conn, 100);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(small.s, kColumn), 0);
    ASSERT_EQ(db_raster_column_init(small.s), 0);
    char tile[4 + 10] = {0};
    EXPECT_EQ(DB_execute_insert_tile(small.s, 1, 11, 0, 0, 0, tile, 10, 1000), -294);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7"), "0");
    // No raster column on the stream.
    RasStream none(conn, 65536);
    EXPECT_EQ(DB_stream_init_raster_query(none.s), -226);
}

// Outside a user transaction the tile insert commits as soon as 4,194,304
// bytes of tile data have reached the table; inside one it never commits.
TEST(DbRaster, TileInsertCommitsEveryFourMebibytes) {
    ORA_NEED_PG();
    RasLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    rasterColumnTables(c);
    const std::string seen = "SELECT COUNT(*) FROM zel.zel_blk_7";
    // Tiles of 60000 bytes (60004 stored), four to an array of 65536 words:
    // 68 tiles (4,080,272 bytes) stay uncommitted, the array of tiles 69 to
    // 72 (4,320,288 bytes) commits when the 73rd tile comes.
    RasStream st(c.get(), 65536);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    ASSERT_EQ(db_raster_column_init(st.s), 0);
    ASSERT_EQ(db_init_insert_raster(st.s), 0);
    std::vector<char> buffer(60004, 'p');
    auto insert = [&](int i) {
        return DB_execute_insert_tile(st.s, 1, 11, i / 100, i % 100, 0, buffer.data(), 60000,
                                      60000);
    };
    for (int i = 0; i < 72; ++i)
        ASSERT_EQ(insert(i), 0);
    EXPECT_EQ(dbtest::seenByAnotherSession(seen), "0");
    ASSERT_EQ(insert(72), 0);
    EXPECT_EQ(dbtest::seenByAnotherSession(seen), "72");
    // The flush writes and commits the rest.
    ASSERT_EQ(DB_execute_insert_tile(st.s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(dbtest::seenByAnotherSession(seen), "73");

    // Inside a user transaction: nothing committed, also by the flush.
    ASSERT_EQ(DB_trans_user_start(c.get()), 0);
    for (int i = 100; i < 180; ++i)
        ASSERT_EQ(insert(i), 0);
    ASSERT_EQ(DB_execute_insert_tile(st.s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(dbtest::seenByAnotherSession(seen), "73");
    ASSERT_EQ(DB_trans_user_rollback(c.get()), 0);
    EXPECT_EQ(one(seen), "73");
}

// The block rectangle of a band: from its extent, cell size and block
// origin, offset to its first block unless the band keeps absolute block
// numbers; from its size alone without a valid extent; halved per level
// with rounding towards minus infinity.
TEST(DbRaster, BlockExtentsOfABand) {
    struct Case {
        const char* what;
        ZE_ENVELOPE extent;
        double origin_x, origin_y;
        int32_t flags;
        ENVELOPE level0, level1, level2;
    };
    // 40 x 30 pixels of 1 unit (extent spans width - 1 and height - 1),
    // blocks of 8 x 8 pixels.
    const Case cases[] = {
        {"no valid extent", {1, 1, 0, 0}, 0, 0, 0, {0, 0, 4, 3}, {0, 0, 2, 1}, {0, 0, 1, 0}},
        {"origin at the corner",
         {0, 0, 39, 29},
         0,
         29,
         0,
         {0, 0, 4, 3},
         {0, 0, 2, 1},
         {0, 0, 1, 0}},
        {"blocks from column 2 and row 1",
         {16, -8, 55, 21},
         0,
         29,
         0,
         {2, 1, 6, 4},
         {0, 0, 2, 1},
         {0, 0, 1, 0}},
        {"absolute block numbers left of the origin",
         {-24, 5, 15, 34},
         0,
         29,
         DB_BAND_ABSOLUTE_BLOCKS,
         {-3, -1, 1, 3},
         {-2, -1, 0, 1},
         {-1, -1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ZE_RASBANDINFO b = bandRecord(1, 1, 1, nullptr);
        b.envelope = k.extent;
        b.origin_x = k.origin_x;
        b.origin_y = k.origin_y;
        b.values[4] = k.flags;
        RasterBandOperation op(static_cast<_DB_ConnectionRecord*>(nullptr), &b);
        auto same = [](const ENVELOPE& a, const ENVELOPE& e) {
            return a.minx == e.minx && a.miny == e.miny && a.maxx == e.maxx && a.maxy == e.maxy;
        };
        const ENVELOPE e0 = op.getBlockExtent();
        EXPECT_TRUE(same(e0, k.level0))
            << e0.minx << "," << e0.miny << "," << e0.maxx << "," << e0.maxy;
        const ENVELOPE e1 = op.getBlockExtentByLevel(1);
        EXPECT_TRUE(same(e1, k.level1))
            << e1.minx << "," << e1.miny << "," << e1.maxx << "," << e1.maxy;
        const ENVELOPE e2 = op.getBlockExtentByLevel(2);
        EXPECT_TRUE(same(e2, k.level2))
            << e2.minx << "," << e2.miny << "," << e2.maxx << "," << e2.maxy;
    }
}

} // namespace

namespace {

// The level loop on the scripted driver: outside a user transaction a
// level's rows go in batches of just over 8,192 blocks, each committed;
// inside one each level is one statement; the bounds halve per level.
TEST(DbRaster, PyramidStatementsCoverBatchesOfRowsAndWholeLevels) {
    struct Case {
        const char* what;
        bool in_transaction;
        ENVELOPE extent;
        LONG first, last;
        // band, level, min row, max row, min column, max column per statement
        std::vector<std::vector<std::string>> statements;
        unsigned commits;
    };
    const Case cases[] = {
        {"100 x 100 blocks",
         false,
         {0, 0, 99, 99},
         0,
         0,
         {{"12", "0", "0", "81", "0", "99"}, {"12", "0", "82", "99", "0", "99"}},
         2},
        {"rows wider than a batch",
         false,
         {0, 5, 9999, 7},
         0,
         0,
         {{"12", "0", "5", "5", "0", "9999"},
          {"12", "0", "6", "6", "0", "9999"},
          {"12", "0", "7", "7", "0", "9999"}},
         3},
        {"two levels in a user transaction",
         true,
         {-3, 4, 200, 99},
         1,
         2,
         {{"12", "1", "4", "99", "-3", "200"}, {"12", "2", "2", "49", "-2", "100"}},
         0},
        {"first level above the last", false, {0, 0, 9, 9}, 3, 2, {}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dbtest::LayerConn conn;
        oradrv::FakeOraSession* fake =
            dbtest::connectFake(conn, {{"ZEL_BLK_7", 0, {}, {}, 1}, {"RASTER_COLUMNS", 0, {}, {}}});
        ASSERT_NE(fake, nullptr);
        ZES_wstrcpy(conn->instance_owner, u"ZEL");
        conn->user_transaction = k.in_transaction ? 1 : 0;
        ZE_RASBANDINFO band = bandRecord(12, 2, 1, nullptr);
        const unsigned commitsBefore = fake->commits();
        ASSERT_EQ(DB_rasterband_save_pyramid(conn.get(), &band, &k.extent, k.first, k.last), 0);
        std::vector<std::vector<std::string>> got;
        for (const oradrv::FakeCall& call : fake->calls())
            if (call.sql.find("ZEL_BLK_7") != std::string::npos) {
                EXPECT_EQ(call.sql.rfind("UPDATE ZEL_BLK_7 SET rasterband_id = -rasterband_id "
                                         "WHERE rasterband_id = :rasterband_id AND rrd_factor",
                                         0),
                          0u)
                    << call.sql;
                for (const auto& iteration : call.binds)
                    got.push_back(iteration);
            }
        EXPECT_EQ(got, k.statements);
        EXPECT_EQ(fake->commits() - commitsBefore, k.commits);
    }
}

} // namespace

namespace {

// An insert stream of a table with a raster column writes its rows and the
// tiles of their rasters: the tile inserts are prepared with its set-up.
TEST(DbRaster, InsertStreamWritesRowsAndTheirTiles) {
    ORA_NEED_PG();
    RasLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    rasterColumnTables(c);
    ZE_RASTERINFO raster = rasterRecord(3, u"inserted");
    ASSERT_EQ(DB_raster_def_insert(c.get(), &raster), 0);
    // The connection's SQL strings go with the test, after the stream.
    struct Strings {
        _DB_ConnectionRecord* conn;
        ~Strings() { db_free_SQLstring_pool(conn); }
    } strings{c.get()};
    RasStream st(c.get(), 65536);
    WCHAR id[] = u"ID", picture[] = u"PICTURE";
    WCHAR* names[] = {id, picture};
    ZE_COLUMN_DEFW defs[2] = {};
    const char16_t* const defNames[2] = {u"ID", u"PICTURE"};
    for (int i = 0; i < 2; ++i) {
        ZES_wstrncpy(defs[i].column_name, defNames[i], 31);
        defs[i].zel_type = ZE_INT32_TYPE;
        defs[i].nulls_allowed = 1;
    }
    ASSERT_EQ(DB_stream_init_insert_table(st.s, u"ZEL.PHOTOS", nullptr, 0, 2, names, nullptr), 0);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    ASSERT_EQ(DB_stream_init_array_insert(st.s, 2, defs, 0), 0);
    ASSERT_TRUE(st.s->raster_state != nullptr);
    int32_t rowId = 1, rowPicture = 3;
    void* values[2] = {&rowId, &rowPicture};
    const int16_t inds[2] = {2, 2};
    ASSERT_EQ(DB_stream_execute_insert_table(st.s, inds, values, 0, 0), 0);
    char tile[4 + 5] = {0, 0, 0, 0, 't', 'i', 'l', 'e', 's'};
    ASSERT_EQ(DB_execute_insert_tile(st.s, 3, 31, 0, 0, 0, tile, 5, 100), 0);
    ASSERT_EQ(DB_execute_insert_tile(st.s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(one("SELECT picture FROM zel.photos WHERE id = 1"), "3");
    EXPECT_EQ(one("SELECT length(block_data) FROM zel.zel_blk_7 WHERE rasterband_id = 31"), "9");
}

} // namespace

namespace {

// A raster column of the DBMS's raster type writes its tiles one a row into
// its raster data table: the band number 0-based, the tile without the
// length prefix; a flush writes nothing. Its raster id query answers 0
// without a statement (the row's object carries the raster).
TEST(DbRaster, GeoRasterTilesGoIntoTheRasterDataTable) {
    dbtest::LayerConn conn;
    oradrv::FakeOraSession* fake = dbtest::connectFake(
        conn, {{"rastercolumn_mask FROM", 0, {"RASTERCOLUMN_MASK"}, {{"131072"}}},
               {"SELECT owner, table_name",
                0,
                {"OWNER", "TABLE_NAME", "RASTER_COLUMN"},
                {{"ZEL", "PHOTOS", "PICTURE"}}},
               {"ZEL_RDT_7", 0, {}, {}, 1}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(conn->instance_owner, u"ZEL");
    RasStream st(conn.get(), 65536);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    ASSERT_EQ(db_raster_column_init(st.s), 0);
    EXPECT_EQ(st.s->raster_storage, 2);
    ASSERT_EQ(db_init_insert_raster(st.s), 0);
    char tile[4 + 3] = {0, 0, 0, 0, 'a', 'b', 'c'};
    ASSERT_EQ(DB_execute_insert_tile(st.s, 5, 3, 1, 2, 0, tile, 3, 10), 0);
    const size_t before = fake->calls().size();
    EXPECT_EQ(DB_execute_insert_tile(st.s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(fake->calls().size(), before);
    std::vector<std::vector<std::string>> got;
    for (const oradrv::FakeCall& call : fake->calls())
        if (call.sql.find("ZEL_RDT_7") != std::string::npos) {
            EXPECT_NE(call.sql.find("(rasterId, pyramidLevel, bandBlockNumber, rowBlockNumber, "
                                    "columnBlockNumber, rasterBlock) VALUES (:raster_id, "
                                    ":rrd_factor, :band_nbr, :row_nbr, :col_nbr, :block_data)"),
                      std::string::npos)
                << call.sql;
            for (const auto& iteration : call.binds)
                got.push_back(std::vector<std::string>(iteration.begin(), iteration.begin() + 5));
        }
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"5", "0", "2", "1", "2"}}));
    // The tile's bytes went in without the room before them.
    EXPECT_EQ(std::string(tile, 4), std::string(4, '\0'));
    LONG id = -1;
    EXPECT_EQ(DB_stream_query_raster_id(st.s, nullptr, nullptr, nullptr, nullptr, 0, &id), 0);
    EXPECT_EQ(id, 0);
    // Before an update's mosaic has found the row's raster, no block of it
    // can be set aside: -235, no statement.
    DB_RASTER_TILE conflict{};
    conflict.band_id = 3;
    const size_t calls = fake->calls().size();
    EXPECT_EQ(DB_stream_save_conflict_tile(st.s, &conflict), -235);
    EXPECT_EQ(fake->calls().size(), calls);
}

// A failing statement is recorded as the connection's (or the stream's)
// error with its Oracle number, and nothing half-done is handed out: no
// band list, no raster row deleted after its bands could not be listed.
TEST(DbRaster, DatabaseFailuresAreRecordedAndHandOutNothing) {
    dbtest::LayerConn conn;
    oradrv::FakeOraSession* fake =
        dbtest::connectFake(conn, {{"ZEL_BND_7", 942}, {"ZEL_BLK_7", 1}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(conn->instance_owner, u"ZEL");
    ZE_RASBANDINFO* list = reinterpret_cast<ZE_RASBANDINFO*>(&conn);
    LONG count = -1;
    EXPECT_EQ(DB_rasterband_get_info_list(conn.get(), kColumn, 1, &list, &count), -37);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(conn->xerr.ext_error, 942);
    EXPECT_EQ(DB_raster_def_delete(conn.get(), kColumn, 1, 1), -37);
    for (const oradrv::FakeCall& call : fake->calls())
        EXPECT_EQ(call.sql.find("ZEL_RAS_7"), std::string::npos) << call.sql;

    RasStream st(conn.get(), 65536);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    std::vector<char> large(70004, 'L');
    EXPECT_EQ(DB_execute_insert_tile(st.s, 1, 11, 0, 0, 0, large.data(), 70000, 70000),
              DB_ERR_DBMS);
    ZE_ERRORW xerr{};
    DB_stream_get_xerr(st.s, &xerr);
    EXPECT_EQ(xerr.zel_error, DB_ERR_DBMS);
    EXPECT_EQ(xerr.ext_error, 1);
}

} // namespace

namespace {

// The tile insert on the scripted driver: small tiles wait in the array
// until it is full or a flush comes; a tile whose stored value passes 65535
// bytes is written at once by itself; the stored value is the length,
// little-endian, then the tile.
TEST(DbRaster, TileInsertBuffersSmallTilesAndWritesLargeOnesAtOnce) {
    struct Tile {
        int32_t length;
        // INSERT statements run after this tile: iterations of each
        std::vector<size_t> executed;
    };
    struct Case {
        const char* what;
        int32_t raster_words, max_tile;
        std::vector<Tile> tiles;
        std::vector<size_t> after_flush;
    };
    const Case cases[] = {
        {"three tiles to an array of 4,000 bytes",
         1000,
         1000,
         {{10, {}}, {20, {}}, {30, {}}, {40, {3}}},
         {3, 1}},
        {"65,531 bytes buffered, 65,532 at once",
         100000,
         70000,
         {{65531, {}}, {65532, {1}}, {5, {1}}},
         {1, 2}},
        {"a flush with nothing buffered, whatever the buffer", 1, 1000, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dbtest::LayerConn conn;
        oradrv::FakeOraSession* fake = dbtest::connectFake(conn, {});
        ASSERT_NE(fake, nullptr);
        ZES_wstrcpy(conn->instance_owner, u"ZEL");
        RasStream st(conn.get(), k.raster_words);
        ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
        ASSERT_EQ(db_init_insert_raster(st.s), 0);
        auto inserts = [&] {
            std::vector<const oradrv::FakeCall*> out;
            for (const oradrv::FakeCall& call : fake->calls())
                if (call.sql.rfind("INSERT INTO ZEL_BLK_7", 0) == 0)
                    out.push_back(&call);
            return out;
        };
        auto iterations = [&] {
            std::vector<size_t> out;
            for (const oradrv::FakeCall* call : inserts())
                out.push_back(call->binds.size());
            return out;
        };
        int32_t column = 0;
        for (const Tile& t : k.tiles) {
            std::vector<char> buffer(size_t(t.length) + 4, 'q');
            ASSERT_EQ(DB_execute_insert_tile(st.s, 1, 11, 0, column++, 0, buffer.data(), t.length,
                                             k.max_tile),
                      0);
            EXPECT_EQ(iterations(), t.executed) << t.length;
        }
        ASSERT_EQ(DB_execute_insert_tile(st.s, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
        EXPECT_EQ(iterations(), k.after_flush);
        // Every stored value: the length, then the tile bytes.
        for (const oradrv::FakeCall* call : inserts())
            for (const auto& row : call->binds) {
                ASSERT_EQ(row.size(), 5u);
                const std::string& value = row[4];
                ASSERT_GE(value.size(), 4u);
                const uint32_t length = uint8_t(value[0]) | uint8_t(value[1]) << 8 |
                                        uint8_t(value[2]) << 16 | uint32_t(uint8_t(value[3])) << 24;
                EXPECT_EQ(length + 4, value.size());
                EXPECT_EQ(value.find_first_not_of('q', 4), std::string::npos);
            }
    }
}

} // namespace

namespace {

// The raster id of an update's row of a multiversioned table is the one the
// row holds in the selection's state: through the table's version filter,
// checked against the replayed edits of the state tree.
TEST(DbRaster, UpdateRowsOfAVersionedTableGiveTheRasterIdsOfTheirState) {
    ORA_NEED_PG();
    RasLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    rasterColumnTables(c);
    insttest::startWithout({"TABLE zel.states", "TABLE zel.state_lineages", "TABLE zel.rv_photos",
                            "TABLE zel.a962", "TABLE zel.d962"});
    const vertest::ReplayModel m;
    ASSERT_NO_FATAL_FAILURE(vertest::makeVersionedTable(c, m, "ZEL", "RV_PHOTOS", 962, "ZEL"));
    ASSERT_EQ(insttest::run("INSERT INTO zel.raster_columns (rastercolumn_id, owner, table_name, "
                            "raster_column, cdate, base_rastercolumn_id, rastercolumn_mask) "
                            "VALUES (8, 'ZEL', 'RV_PHOTOS', 'VAL', 0, 0, 0)"),
              0);
    ZE_REGINFO reg{};
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = 962;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"RV_PHOTOS");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    reg.flags = 8;
    for (const vertest::TreeState& t : vertest::kTree) {
        SCOPED_TRACE("state " + std::to_string(t.id));
        _DB_StateSelect sel{};
        sel.select_type = DB_SELECT_STANDARD;
        sel.source_state_id = t.id;
        sel.source_lineage_name = t.lineage_name;
        const auto& seen = m.seen.at(t.id);
        for (int32_t row : {1, 2, 3, 10, 11, 0}) {
            SCOPED_TRACE("row " + std::to_string(row));
            RasStream st(c.get(), 65536);
            WCHAR column[] = u"VAL";
            WCHAR* columns[] = {column};
            const std::string where =
                row == 0 ? std::string("OBJECTID > 0") : "OBJECTID = " + std::to_string(row);
            auto* clause = static_cast<WCHAR*>(std::malloc((where.size() + 1) * sizeof(WCHAR)));
            for (size_t i = 0; i <= where.size(); ++i)
                clause[i] = WCHAR(where.c_str()[i]);
            ASSERT_EQ(
                DB_stream_init_update_table(st.s, nullptr, u"ZEL.RV_PHOTOS", 1, columns, clause),
                0);
            ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, 8), 0);
            ASSERT_EQ(db_raster_column_init(st.s), 0);
            LONG id = -1;
            const int rc = DB_stream_query_raster_id(st.s, &reg, &sel, nullptr, nullptr, 0, &id);
            if (row == 0) {
                EXPECT_EQ(rc, seen.size() > 1 ? -83 : seen.empty() ? -235 : 0);
            } else if (seen.count(row) != 0) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(id, seen.at(row).first);
            } else {
                EXPECT_EQ(rc, -235);
            }
        }
    }
}

} // namespace

namespace {

// Raster and band rows read back as written: an empty description or name
// stays empty, a longer one comes back cut to 63 characters, an update
// keeps the creation time; a band list of raster 0 holds every band of the
// column; a band of one pixel with a valid extent is deleted without its
// tiles, with its auxiliary rows.
TEST(DbRaster, RasterAndBandRowsReadBackAsWritten) {
    ORA_NEED_PG();
    RasLayer c;
    ASSERT_TRUE(insttest::connectUser(c, "zel"));
    rasterColumnTables(c);
    _DB_ConnectionRecord* conn = c.get();
    ZE_RASTERINFO plain = rasterRecord(1, u"");
    ASSERT_EQ(DB_raster_def_insert(conn, &plain), 0);
    const std::string long65(65, 'd');
    ASSERT_EQ(insttest::as(c, ("INSERT INTO ZEL.ZEL_RAS_7 (raster_id, description) VALUES (2, '" +
                               long65 + "')")
                                  .c_str()),
              0);
    ZE_RASTERINFO r{};
    ASSERT_EQ(DB_raster_get_info_by_id(conn, nullptr, kColumn, 1, &r), 0);
    EXPECT_EQ(std::u16string(r.description), u"");
    EXPECT_EQ(r.column_id, kColumn);
    ASSERT_EQ(DB_raster_get_info_by_id(conn, nullptr, kColumn, 2, &r), 0);
    EXPECT_EQ(std::u16string(r.description), std::u16string(63, u'd'));

    ZE_RASBANDINFO a = bandRecord(11, 1, 1, u"a"), b = bandRecord(12, 2, 1, nullptr),
                   other = bandRecord(21, 1, 2, u"x");
    for (ZE_RASBANDINFO* band : {&a, &b, &other})
        ASSERT_EQ(DB_rasterband_def_insert(conn, band), 0);
    ASSERT_EQ(insttest::as(c, ("UPDATE ZEL.ZEL_BND_7 SET name = '" + std::string(65, 'n') +
                               "', cdate = 1000 WHERE rasterband_id = 11")
                                  .c_str()),
              0);
    ZE_RASBANDINFO got{};
    ASSERT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 11, &got), 0);
    EXPECT_EQ(std::u16string(got.name), std::u16string(63, u'n'));
    EXPECT_EQ(got.values[2], 1000);
    // The update rewrites the row but keeps its creation time.
    a.values[6] = 64;
    ZES_wstrcpy(a.name, u"renamed");
    ASSERT_EQ(DB_rasterband_def_update(conn, &a), 0);
    ASSERT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 11, &got), 0);
    EXPECT_EQ(got.values[2], 1000);
    EXPECT_GT(got.values[3], 1000);
    EXPECT_EQ(got.values[6], 64);
    EXPECT_EQ(std::u16string(got.name), u"renamed");
    ASSERT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, kColumn, 12, &got), 0);
    EXPECT_EQ(got.name[0], 0);

    ZE_RASBANDINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(DB_rasterband_get_info_list(conn, kColumn, 0, &list, &count), 0);
    std::set<LONG> ids;
    for (LONG i = 0; i < count; ++i) {
        ids.insert(list[i].values[0]);
        EXPECT_EQ(list[i].column_id, kColumn);
    }
    std::free(list);
    EXPECT_EQ(ids, (std::set<LONG>{11, 12, 21}));

    // A band of one pixel with a valid extent: its tiles stay.
    ZE_RASBANDINFO pixel = bandRecord(31, 3, 1, u"pixel");
    pixel.values[6] = pixel.values[7] = 1;
    pixel.envelope = ZE_ENVELOPE{0, 0, 0, 0};
    ASSERT_EQ(DB_rasterband_def_insert(conn, &pixel), 0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO ZEL.ZEL_BLK_7 (rasterband_id, rrd_factor, row_nbr, "
                              "col_nbr, block_data) VALUES (31, 0, 0, 0, HEXTORAW('01'))"),
              0);
    ASSERT_EQ(insttest::as(c, "INSERT INTO ZEL.ZEL_AUX_7 (rasterband_id, type, object) VALUES "
                              "(31, 1, HEXTORAW('02'))"),
              0);
    ASSERT_EQ(DB_rasterband_def_delete(conn, &pixel), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_blk_7 WHERE rasterband_id = 31"), "1");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_aux_7 WHERE rasterband_id = 31"), "0");
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.zel_bnd_7 WHERE rasterband_id = 31"), "0");
}

} // namespace

namespace {

// One prepared tile query serves raster after raster: a new raster id runs
// it again, the same id goes on where it was, and after the end the same
// raster starts over. Tile rows and columns come back less the offsets.
TEST(DbRaster, OneTileQueryServesRasterAfterRaster) {
    ORA_NEED_PG();
    RasterFixture f;
    f.make();
    ASSERT_TRUE(f.ready);
    RasStream st(f.c.get(), kReadWords);
    ASSERT_EQ(DB_stream_set_rastercolumn_id(st.s, kColumn), 0);
    ASSERT_EQ(db_raster_column_init(st.s), 0);
    LONG first[] = {1};
    ZE_RASCONSTRAINT q = {"FtR", 2, 1, first, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DB_stream_set_raster_constraint(st.s, &q, 1, -2, kMaxTile + 4), 0);
    ASSERT_EQ(DB_stream_init_raster_query(st.s), 0);
    auto next = [&](LONG raster, DB_RASTER_TILE* t) {
        return DB_stream_fetch_tile(st.s, raster, t);
    };
    DB_RASTER_TILE t{};
    // Level 2 of band 11: blocks (row 0, columns 0 and 1).
    ASSERT_EQ(next(1, &t), 0);
    EXPECT_EQ(std::make_tuple(t.band_id, t.level, t.row, t.column), std::make_tuple(11, 2, 2, -1));
    EXPECT_TRUE(std::string(t.data, size_t(t.length)) == f.tiles.at(TileKey{11, 2, 0, 0}));
    EXPECT_EQ(next(2, &t), ZE_FINISHED); // another raster: run again, no tiles
    ASSERT_EQ(next(1, &t), 0);           // back to raster 1: from its first tile
    EXPECT_EQ(t.column, -1);
    ASSERT_EQ(next(1, &t), 0); // the same raster goes on
    EXPECT_EQ(t.column, 0);
    EXPECT_TRUE(std::string(t.data, size_t(t.length)) == f.tiles.at(TileKey{11, 2, 0, 1}));
    EXPECT_EQ(next(1, &t), ZE_FINISHED);
    ASSERT_EQ(next(1, &t), 0); // after the end the same raster starts over
    EXPECT_EQ(t.column, -1);
}

} // namespace
