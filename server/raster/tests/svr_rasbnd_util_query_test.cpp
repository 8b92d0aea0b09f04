// Raster queries of the streams from a client speaking opcode by opcode to
// the loop server: the tiles of a raster column's rasters, written through
// the database layer's tile insert, come back batch by batch for the
// constraint's bands, level and block rectangle, each tile byte for byte
// what PostgreSQL holds; a raster without tiles answers one empty last
// batch; a tile no batch can hold ends the query with an error batch; a
// new query on the stream stops the loader of the last one; and the
// refusals of bad requests.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "SvLoopServer.h"
#include "ZelClientEnv.h"
#include "dbrasbnd_io.h"
#include "dbraster_io.h"
#include "dbstream.h"
#include "shapegeom.h"
#include "svr_info.h"
#include "zel_raster.h"
#include "zelrasbuf.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelschema.h"

namespace {

using TileKey = std::tuple<LONG, LONG, LONG, LONG>; // band id, level, row, column
using Tiles = std::map<TileKey, std::string>;       // the bytes as hex

constexpr LONG kBufferBytes = 65536; // the loop server's raster buffer size
constexpr LONG kMaxTile = 80000;

std::string hex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

// One batch as the client receives it.
struct Batch {
    LONG error = -12345;
    bool last = false;
    std::vector<std::pair<TileKey, std::string>> tiles;
};

// A raster column on a registered table, its rasters and bands made through
// the database layer of the loop server's connection, and its tiles written
// through the tile insert.
class SvRasterQuery : public ::testing::Test {
  protected:
    void SetUp() override {
        SV_LOOP_NEED_ROLES();
        server_ = std::make_unique<svtest::ReleaseLoopServer>(kBufferBytes);
        ASSERT_TRUE(server_->opened);
        clean();
        const ZE_COLUMN_DEFW id = svtest::column(u"ID", ZE_INT32_TYPE, 10);
        s().op(ZEL_CMD_TableCreate);
        s().str(u"sv_rasq");
        ASSERT_EQ(CH_write_column_def(s().client, 1, &id), 0);
        s().str(u"");
        ASSERT_EQ(s().status(), 0);
        ZE_RASCOLINFO col{};
        ZES_initialize_rascolinfo(&col);
        std::memcpy(col.table, u"sv_rasq", sizeof u"sv_rasq");
        std::memcpy(col.column, u"image", sizeof u"image");
        ASSERT_EQ(SgCoordRefCreate(&col.coordref), 0);
        SgCoordRefSetXY(col.coordref, 0, 0, 1000);
        s().op(ZEL_CMD_RasterColumnCreate);
        EXPECT_EQ(CH_write_rastercolumn(s().client, &col), 0);
        const LONG made = s().status();
        SgCoordRefFree(col.coordref);
        ASSERT_EQ(made, 0);
        column_ = std::stoi(one("SELECT rastercolumn_id FROM zel.raster_columns WHERE "
                                "table_name = 'SV_RASQ'"));
        blocks_ = "zel.zel_blk_" + std::to_string(column_);
    }
    void TearDown() override {
        if (server_ != nullptr && server_->opened)
            clean();
    }
    svtest::ReleaseLoopServer& s() { return *server_; }
    _DB_ConnectionRecord* conn() { return server_->h->dbConnection; }

    void clean() {
        s().op(ZEL_CMD_RasterColumnDelete);
        s().str(u"sv_rasq");
        s().str(u"image");
        s().lng(1);
        s().status();
        s().op(ZEL_CMD_TableDelete);
        s().str(u"sv_rasq");
        s().lng(1);
        s().status();
    }
    static std::string one(const std::string& sql) {
        const std::vector<std::string> r = zelclient::rows(sql);
        return r.empty() ? std::string("<none>") : r[0];
    }

    // Raster `raster` with the bands (ids, numbered from 1), 4 x 3 blocks of
    // 16 x 16 pixels at level 0 and 2 x 2 at level 1.
    void makeRaster(LONG raster, const std::vector<LONG>& bands) {
        ZE_RASTERINFO r{};
        std::memcpy(r.tag, "RaS", 4);
        r.raster_id = raster;
        r.column_id = column_;
        ASSERT_EQ(DB_raster_def_insert(conn(), &r), 0);
        LONG number = 1;
        for (LONG id : bands) {
            ZE_RASBANDINFO b{};
            std::memcpy(b.tag, "BnD", 4);
            b.values[ZE_RASBAND_ID] = id;
            b.values[ZE_RASBAND_SEQUENCE] = number++;
            b.values[ZE_RASBAND_FLAGS] = 1 << 16;
            b.values[ZE_RASBAND_TYPES] = 64 << 16;
            b.values[ZE_RASBAND_WIDTH] = 64;
            b.values[ZE_RASBAND_HEIGHT] = 48;
            b.values[ZE_RASBAND_BLOCK_WIDTH] = 16;
            b.values[ZE_RASBAND_BLOCK_HEIGHT] = 16;
            b.raster_id = raster;
            b.column_id = column_;
            b.envelope = ZE_ENVELOPE{1, 1, 0, 0};
            ASSERT_EQ(DB_rasterband_def_insert(conn(), &b), 0);
        }
        db_transaction_commit(conn());
    }

    // Writes the tiles (bytes of a pattern of their key, `length` long, or
    // the key's own length when 0) through a stream of its own.
    void writeTiles(LONG raster, const std::vector<TileKey>& keys, size_t length = 0) {
        _DB_StreamRecord* st = nullptr;
        DB_STREAM_LABEL label = {};
        std::strncpy(label.text, "9_9", sizeof label.text - 1);
        DB_STREAM_SPEC spec = {16384, 32768, 200, 100, 50000, 400000, 0, 0, 262144, 0};
        WCHAR user[] = u"ZEL";
        ASSERT_EQ(DB_stream_init(&st, conn(), user, label, spec), 0);
        ASSERT_EQ(DB_stream_set_rastercolumn_id(st, column_), 0);
        ASSERT_EQ(db_raster_column_init(st), 0);
        ASSERT_EQ(db_init_insert_raster(st), 0);
        for (const TileKey& k : keys) {
            const auto [band, level, row, col] = k;
            const size_t n =
                length != 0 ? length
                            : 5000 + size_t((band * 7 + level * 5 + row * 3 + col) % 11) * 1500;
            std::vector<char> buffer(n + 4);
            for (size_t i = 0; i < n; ++i)
                buffer[4 + i] =
                    char((i * 13 + size_t(band * 31 + level * 17 + row * 7 + col)) & 0xff);
            ASSERT_EQ(DB_execute_insert_tile(st, raster, band, row, col, level, buffer.data(),
                                             LONG(n), kMaxTile),
                      0);
        }
        ASSERT_EQ(DB_execute_insert_tile(st, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
        db_transaction_commit(conn());
        DB_stream_free(st);
        std::free(st);
    }

    // A stream of the server whose database stream reads the raster column,
    // as its query makes it when the column is among its results.
    LONG rasterStream() {
        const LONG id = s().createStream();
        _SV_StreamRecord* st = nullptr;
        EXPECT_EQ(get_stream_handle(id, s().h, &st), 0);
        if (st != nullptr) {
            EXPECT_EQ(DB_stream_set_rastercolumn_id(st->dbStream, column_), 0);
            EXPECT_EQ(db_raster_column_init(st->dbStream), 0);
        }
        return id;
    }

    // StreamQueryRasterTile: its status.
    LONG query(LONG stream, LONG raster, ZE_RASCONSTRAINT c, LONG max_tile = kMaxTile) {
        std::memcpy(c.tag, "FtR", 4);
        s().op(ZEL_CMD_StreamQueryRasterTile);
        s().lng(stream);
        s().lng(raster);
        EXPECT_EQ(CH_write_rasconstraint(s().client, &c), 0);
        s().lng(0);
        s().lng(0);
        s().lng(max_tile);
        return s().status();
    }

    // StreamNextRasterBuffer: the batch received.
    Batch next(LONG stream) {
        Batch out;
        s().op(ZEL_CMD_StreamNextRasterBuffer);
        s().lng(stream);
        s().send();
        ZelRasterBuffer b(kBufferBytes, s().client, &log_);
        try {
            b.alloc();
            b.receive();
        } catch (int code) {
            ADD_FAILURE() << "receive failed: " << code;
            return out;
        }
        out.error = RB_get_error(&b);
        out.last = RB_is_last(&b) != 0;
        std::vector<unsigned char> room(kBufferBytes);
        for (;;) {
            ZE_RASTILEINFO t{};
            std::memcpy(t.tag, "TiE", 4);
            t.pixels = room.data();
            t.length = LONG(room.size());
            if (b.getTileRaw(t) != 0)
                break;
            out.tiles.emplace_back(TileKey{t.band_id, t.level, t.row, t.column},
                                   hex(room.data(), size_t(t.length)));
        }
        return out;
    }

    // Every batch to the last: the tiles (each once), the batches' count
    // and the last one's error.
    Tiles all(LONG stream, int* batches = nullptr, LONG* error = nullptr) {
        Tiles got;
        int n = 0;
        for (int guard = 0; guard < 100; ++guard) {
            Batch b = next(stream);
            ++n;
            for (auto& [k, bytes] : b.tiles)
                EXPECT_TRUE(got.emplace(k, bytes).second) << "a tile came twice";
            if (!b.last) {
                EXPECT_FALSE(b.tiles.empty()) << "a batch before the last is empty";
                EXPECT_EQ(b.error, 0);
                continue;
            }
            if (error != nullptr)
                *error = b.error;
            else
                EXPECT_EQ(b.error, 0);
            break;
        }
        if (batches != nullptr)
            *batches = n;
        return got;
    }

    // What PostgreSQL holds for the bands at the level within the blocks.
    Tiles stored(const std::string& bands, LONG level, LONG min_col = -1000, LONG min_row = -1000,
                 LONG max_col = 1000, LONG max_row = 1000) {
        Tiles out;
        for (const std::string& row :
             zelclient::rows("SELECT rasterband_id, rrd_factor, row_nbr, col_nbr, "
                             "encode(substring(block_data from 5), 'hex') FROM " +
                             blocks_ + " WHERE rasterband_id IN (" + bands +
                             ") AND rrd_factor = " + std::to_string(level) +
                             " AND col_nbr BETWEEN " + std::to_string(min_col) + " AND " +
                             std::to_string(max_col) + " AND row_nbr BETWEEN " +
                             std::to_string(min_row) + " AND " + std::to_string(max_row))) {
            LONG v[4] = {0, 0, 0, 0};
            size_t at = 0;
            for (LONG& x : v) {
                const size_t bar = row.find('|', at);
                x = std::stoi(row.substr(at, bar - at));
                at = bar + 1;
            }
            out[TileKey{v[0], v[1], v[2], v[3]}] = row.substr(at);
        }
        return out;
    }

    std::vector<TileKey> grid(LONG band) {
        std::vector<TileKey> keys;
        for (LONG r = 0; r < 3; ++r)
            for (LONG c = 0; c < 4; ++c)
                keys.emplace_back(band, 0, r, c);
        for (LONG r = 0; r < 2; ++r)
            for (LONG c = 0; c < 2; ++c)
                keys.emplace_back(band, 1, r, c);
        return keys;
    }

    std::unique_ptr<svtest::ReleaseLoopServer> server_;
    LONG column_ = 0;
    std::string blocks_;
    ZE_ERRLOG log_{};
};

ZE_RASCONSTRAINT constraint(LONG level, std::vector<LONG>* bands = nullptr) {
    ZE_RASCONSTRAINT c{};
    c.level = level;
    if (bands != nullptr) {
        c.band_count = LONG(bands->size());
        c.bands = bands->data();
    }
    return c;
}

ZE_RASCONSTRAINT within(LONG level, LONG min_col, LONG min_row, LONG max_col, LONG max_row) {
    ZE_RASCONSTRAINT c = constraint(level);
    c.envelope_given = 1;
    c.min_column = min_col;
    c.min_row = min_row;
    c.max_column = max_col;
    c.max_row = max_row;
    return c;
}

} // namespace

// The constraint's bands, level and blocks choose the tiles; they come in
// several batches, each once, byte for byte as stored, and the tiles of
// the other raster of the column never come.
TEST_F(SvRasterQuery, TilesOfTheConstraintComeInBatchesAsStored) {
    makeRaster(1, {1, 2});
    makeRaster(2, {3});
    for (LONG band : {1, 2})
        writeTiles(1, grid(band));
    writeTiles(2, grid(3));
    const LONG stream = rasterStream();
    std::vector<LONG> second = {2};
    struct Case {
        const char* what;
        ZE_RASCONSTRAINT c;
        Tiles expected;
        int minBatches;
    } cases[] = {
        {"all bands at level 0", constraint(0), stored("1, 2", 0), 2},
        {"band 2 at level 1", constraint(1, &second), stored("2", 1), 1},
        {"a block rectangle at level 0", within(0, 1, 1, 2, 2), stored("1, 2", 0, 1, 1, 2, 2), 1},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_FALSE(k.expected.empty());
        ASSERT_EQ(query(stream, 1, k.c), 0);
        int batches = 0;
        EXPECT_EQ(all(stream, &batches), k.expected);
        EXPECT_GE(batches, k.minBatches);
    }
    EXPECT_EQ(stored("1, 2", 0).size(), 24u);
}

// A raster without tiles answers one empty batch marked last; asked again,
// the server sends that batch again.
TEST_F(SvRasterQuery, ARasterWithoutTilesAnswersAnEmptyLastBatch) {
    makeRaster(1, {1});
    const LONG stream = rasterStream();
    ASSERT_EQ(query(stream, 1, constraint(0)), 0);
    for (int i = 0; i < 2; ++i) {
        Batch b = next(stream);
        EXPECT_TRUE(b.last);
        EXPECT_EQ(b.error, 0);
        EXPECT_TRUE(b.tiles.empty());
    }
}

// A stored tile larger than a whole batch ends the query with the error
// of a too small raster buffer instead of waiting for room.
TEST_F(SvRasterQuery, ATileNoBatchCanHoldEndsTheQueryWithAnError) {
    makeRaster(1, {1});
    writeTiles(1, {{1, 0, 0, 0}, {1, 0, 0, 1}});
    writeTiles(1, {{1, 0, 0, 2}}, 70000);
    const LONG stream = rasterStream();
    ASSERT_EQ(query(stream, 1, constraint(0)), 0);
    LONG error = 0;
    const Tiles got = all(stream, nullptr, &error);
    EXPECT_EQ(error, -294);
    EXPECT_EQ(got.count(TileKey{1, 0, 0, 2}), 0u);
}

// A second query on the stream while the loader of the first waits for its
// batch to be taken stops that loader: the next batches are the new
// query's. Freeing a stream whose loader waits ends it as well.
TEST_F(SvRasterQuery, ANewQueryStopsTheLoaderOfTheLastOne) {
    makeRaster(1, {1, 2});
    for (LONG band : {1, 2})
        writeTiles(1, grid(band));
    const LONG stream = rasterStream();
    ASSERT_EQ(query(stream, 1, constraint(0)), 0);
    std::vector<LONG> first = {1};
    ASSERT_EQ(query(stream, 1, constraint(1, &first)), 0);
    EXPECT_EQ(all(stream), stored("1", 1));

    ASSERT_EQ(query(stream, 1, constraint(0)), 0);
    EXPECT_EQ(s().call(ZEL_CMD_DeleteStream, &stream), 0);
    s().op(ZEL_CMD_GetServerTime);
    EXPECT_GT(s().status(), 0);
}

// Requests that cannot start a query are refused with their codes, the
// whole request taken off the channel: the server answers the next one.
TEST_F(SvRasterQuery, BadRequestsAreRefused) {
    makeRaster(1, {1});
    writeTiles(1, {{1, 0, 0, 0}});
    const LONG stream = rasterStream();
    const LONG plain = s().createStream(); // its database stream reads no raster column
    ZE_RASCONSTRAINT inside_out = within(0, 2, 0, 1, 0);
    struct Case {
        const char* what;
        LONG stream, raster;
        ZE_RASCONSTRAINT c;
        LONG max_tile;
        LONG expected;
    } cases[] = {
        {"an unknown stream", 9999, 1, constraint(0), kMaxTile, -107},
        {"raster id 0", stream, 0, constraint(0), kMaxTile, -229},
        {"a negative level", stream, 1, constraint(-1), kMaxTile, -66},
        {"a level past any pyramid", stream, 1, constraint(40), kMaxTile, -66},
        {"an inside-out envelope", stream, 1, inside_out, kMaxTile, -58},
        {"no largest tile", stream, 1, constraint(0), 0, -66},
        {"a largest tile past every buffer", stream, 1, constraint(0), 0x7fffffff, -66},
        {"a stream without raster column", plain, 1, constraint(0), kMaxTile, -226},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(query(k.stream, k.raster, k.c, k.max_tile), k.expected);
        s().op(ZEL_CMD_GetServerTime);
        EXPECT_GT(s().status(), 0);
    }
    // Batches asked for without a query, or of an unknown stream: one
    // empty last batch with the code.
    const LONG fresh = rasterStream();
    for (auto [id, code] : {std::pair<LONG, LONG>{fresh, -113}, {9999, -107}}) {
        Batch b = next(id);
        EXPECT_TRUE(b.last);
        EXPECT_EQ(b.error, code);
        EXPECT_TRUE(b.tiles.empty());
    }
    // A refused query leaves none to take batches from.
    EXPECT_EQ(query(stream, 0, constraint(0)), -229);
    EXPECT_EQ(next(stream).error, -113);
    // The stream still serves a good query.
    ASSERT_EQ(query(stream, 1, constraint(0)), 0);
    EXPECT_EQ(all(stream), stored("1", 0));
}
