// A row with a raster value inserted through the server's insert stream,
// the client's side of the exchange after the row played over a channel
// pair: the raster attribute, the band list answered, tile buffers each
// acknowledged, the last one marked; then the rows the database holds: the
// raster and its bands, the user row's raster id, the tiles stored byte
// for byte and the pyramid tiles equal to a plain reduction. A client that
// gives up with an error buffer ends the insert cleanly, and refusals reach
// the client in step.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChanlTestPair.h"
#include "DbEditTestEnv.h"
#include "DbTestEnv.h"
#include "SvTestInstance.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "dbrasbnd_obj.h"
#include "dbtable_io.h"
#include "dbtrans_io.h"
#include "rasbitmap.h"
#include "rascodec.h"
#include "svr_buf.h"
#include "svr_funcs.h"
#include "svr_insert.h"
#include "svr_rasbnd_util.h"
#include "svr_rasbnd_util_insert.h"
#include "svr_rasbnd_util_stats.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "zelchanl.h"
#include "zelrasbuf.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

using dbtest::W;

// The server's stream and the client's buffers share the 4096-byte size. An 8 x 8 image in 4 x 4
// tiles gives four tiles at level 0 and exactly one at level 1, and the tile counts and the k / 2,
// k % 2 indexing below depend on that.
enum : LONG { kRasterBuffer = 4096, kClRasinsertTestTile = 4, kImage = 8 };

std::string rolePassword() {
    const char* v = std::getenv("ORA_TEST_ZEL_PASSWORD");
    return v != nullptr ? v : "";
}

// A server on the installed instance, one stream, a channel pair, and the
// table sv_ras_t (ID, IMAGE) with its raster column.
struct RasterServer {
    // Zero-filled, so whatever the constructor does not set starts as 0 or null; makeTable relies
    // on this when it tests registry. Released with std::free in the destructor.
    srvr_info* h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    _SV_StreamRecord* stream = nullptr;
    ChanlTestPair pair;
    // Status of the construction: 0 only after each step has succeeded, the last being
    // stream_create. Kept as a field because a gtest ASSERT cannot return from a constructor;
    // SetUp checks it before anything uses the connection.
    int opened = -1;
    // Stays 0 until makeTable has read the id back from zel.raster_columns; the names of the
    // column's own tables are built from it.
    LONG columnId = 0;

    RasterServer() {
        svtest::installOnce();
        h->threadedMode = 1;
        std::u16string u = W("zel"), p = W(rolePassword().c_str()), database = W("zel");
        WCHAR schema[257] = {0};
        // sizeof of a u"" literal counts the terminator, so the copies into userName and schema
        // are complete strings.
        std::memcpy(schema, u"zel", sizeof u"zel");
        std::memcpy(h->userName, u"zel", sizeof u"zel");
        std::strcpy(h->instanceName, "port:5151");
        opened = open_instance(h, u.c_str(), p.c_str(), &database[0], schema, u"zel");
        if (opened != 0)
            return;
        // The shared state, as a server attaches it at start-up.
        if (DB_instance_get_current_user(h->dbConnection, h->userName) != 0 ||
            init_shared_memory(h, "Linux", "rasnode") != 0) {
            opened = -1;
            return;
        }
        h->clientRelease = 92011;
        // The commands that receive only h, such as SV_rastercolumn_create and
        // SV_rasterband_alter, find their end of the pair here; the insert gets pair.server as an
        // argument instead.
        h->channel = pair.server;
        // The stream specification has to be filled in before stream_create below, which is handed
        // nothing but h to size the stream from.
        h->streamSpec[SV_SPEC_MIN_SIZE] = 64 * 1024;
        h->streamSpec[SV_SPEC_MAX_SIZE] = 64 * 1024;
        h->streamSpec[SV_SPEC_MIN_OBJECTS] = 1;
        h->streamSpec[SV_SPEC_MAX_ARRAY_SIZE] = 100;
        h->streamSpec[SV_SPEC_STREAM_POOL_SIZE] = 2;
        h->streamSpec[SV_SPEC_RASTER_BUF_SIZE] = kRasterBuffer;
        opened = stream_create(h, &stream, 0);
    }
    // Teardown runs in reverse: streams first, while the connection is still open, then the
    // engine, then the memory. The channel end belongs to pair, a member destroyed after this
    // body, so h lets go of it before stop_engine.
    ~RasterServer() {
        destroy_server_streams(h);
        h->channel = nullptr;
        stop_engine(h);
        std::free(h);
        db_oci_set_session_factory(nullptr);
    }
    _DB_ConnectionRecord* conn() { return h->dbConnection; }

    // Builds the table from nothing for each test. The drop and the two deletes clear what an
    // earlier run left behind; their results are ignored because on a fresh database there is
    // nothing to remove. A failed ASSERT here leaves only this function, but gtest then skips the
    // test body since it is called from SetUp.
    void makeTable() {
        const std::u16string del = u"DELETE FROM zel.raster_columns WHERE table_name = 'SV_RAS_T'";
        db_execute_ddlsql(conn(), u"DROP TABLE sv_ras_t", 0, DB_EXEC_COMMIT);
        // The registry is made once per server and must exist before registration_delete and
        // register_table_creation use it.
        if (h->registry == nullptr) {
            ASSERT_EQ(registry_create(h, &h->registry), 0);
        }
        registration_delete(h->registry, u"sv_ras_t");
        db_execute_ddlsql(conn(), del.c_str(), 0, DB_EXEC_COMMIT);
        ZE_COLUMN_DEFW id;
        std::memset(&id, 0, sizeof id);
        std::memcpy(id.column_name, u"ID", sizeof u"ID");
        id.zel_type = ZE_INT32_TYPE;
        id.size = 10;
        id.row_id_type = 3;
        ASSERT_EQ(DB_table_create(conn(), u"sv_ras_t", 1, &id, nullptr, 0), 0);
        ASSERT_EQ(db_transaction_commit(conn()), 0);
        ASSERT_EQ(register_table_creation(h->registry, u"sv_ras_t", u"DEFAULTS"), 0);
        // The raster column, made by its command.
        ZE_RASCOLINFO c;
        ZES_initialize_rascolinfo(&c);
        ZES_wstrcpy(c.table, u"sv_ras_t");
        ZES_wstrcpy(c.column, u"image");
        ZES_wstrcpy(c.description, u"photos");
        ASSERT_EQ(CH_write_rastercolumn(pair.client, &c), 0);
        // The test flushes both ends itself: the request before the command starts, the answer
        // once it has returned. Without either flush the reader could wait for bytes still sitting
        // in a buffer.
        CH_flush(pair.client);
        auto server = std::async(std::launch::async, [this] { return SV_rastercolumn_create(h); });
        ASSERT_EQ(server.get(), 0);
        CH_flush(pair.server);
        LONG status = -1;
        ASSERT_EQ(CH_read_long(pair.client, &status), 0);
        ASSERT_EQ(status, 0);
        edittest::PgReader db;
        auto r = db.rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = "
                         "'SV_RAS_T'");
        // Exactly one row proves that the delete above removed any older registration, so the id
        // read belongs to the column just made.
        ASSERT_EQ(r.size(), 1u);
        columnId = std::stoi(r[0][0]);
    }

    // The insert stream on (ID, IMAGE); the row's values set, the raster
    // value present or NULL.
    void prepareRow(LONG id, bool raster) {
        // The names array points into these two strings, so they must outlive the
        // init_insert_table call. To be called before each insert(), since it chooses the table
        // and fills the row that S_execute_insert_row takes from the stream.
        std::u16string a = u"ID", b = u"IMAGE";
        WCHAR* names[2] = {&a[0], &b[0]};
        ASSERT_EQ(init_insert_table(stream, u"sv_ras_t", 2, names), 0);
        STREAM_ROW& row = stream->edit->row;
        ASSERT_EQ(row.num_columns, 2);
        ASSERT_EQ(row.column_defs[1].zel_type, ZE_RASTER_TYPE);
        row.values[0] = row.value_storage[0];
        *static_cast<LONG*>(row.values[0]) = id;
        // Indicator 2 marks a value as present, 1 marks it as NULL. For a present raster only the
        // indicator is set here; its content arrives over the channel during the insert.
        row.indicators[0] = 2;
        row.values[1] = row.value_storage[1];
        row.indicators[1] = raster ? 2 : 1;
    }
    // The insert blocks on the channel while it waits for the client, so it runs on its own thread
    // and the test thread plays the client. Leave the stream and the connection alone until get()
    // has returned. A future from std::async also waits for its task when destroyed, so a test
    // that returns early still waits for the insert to end.
    std::future<int> insert() {
        return std::async(std::launch::async,
                          [this] { return S_execute_insert_row(pair.server, stream, 0, 0, 1); });
    }
};

// The attribute of an 8 x 8 unsigned 8-bit image in 4 x 4 tiles.
ZE_RASTERATTR attribute(LONG max_level, LONG interpolation, LONG compression = 0,
                        LONG pixel_type = ZE_PIXEL_8BIT_U) {
    ZE_RASTERATTR a;
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.tag, "RaT", 4);
    a.input_mode = 1;
    a.tile_width = a.tile_height = kClRasinsertTestTile;
    a.image_width = a.image_height = kImage;
    a.bands = 1;
    a.pixel_type = pixel_type;
    a.compression = compression;
    a.max_level = max_level;
    a.max_level_set = 1;
    a.interpolation = interpolation;
    // In the order min x, min y, max x, max y the minimum lies above the maximum, so this envelope
    // covers no area. A test that needs coordinates sets its own, as the partial rebuild does.
    a.envelope = ZE_ENVELOPE{1, 1, 0, 0};
    return a;
}

// The pixels of the image: value at (x, y).
unsigned char clRasinsertTestPixel(int x, int y) {
    // The cast wraps modulo 256: (7, 6) gives 254, while (5, 7) gives 261 and is stored as 5. The
    // 64 values of the image are all different, so a tile or pixel in the wrong place shows up in
    // a comparison.
    return static_cast<unsigned char>(x * 11 + y * 29 + 3);
}

// The client's side: attribute, band list, then the tiles in buffers of
// per_buffer tiles; error (when not 0) is carried by the buffer after the
// first one instead of its tiles.
struct Client {
    ChanlTestPair& pair;
    std::vector<ZE_RASBANDINFO> bands;
    std::vector<std::vector<unsigned char>> coded; // tile c + 2r
    // The number of bands, or the negative status with which the server refused the attribute.
    LONG bandCount = 0;

    explicit Client(ChanlTestPair& p) : pair(p) {}

    // The server reads the column id first and the attribute second; the flush hands both over,
    // after which readBands can wait for the answer.
    void sendAttribute(LONG column_id, const ZE_RASTERATTR& a) {
        ASSERT_EQ(CH_write_long(pair.client, column_id), 0);
        ASSERT_EQ(CH_write_rasterattr(pair.client, &a), 0);
        CH_flush(pair.client);
    }
    void readBands() {
        ASSERT_EQ(CH_read_long(pair.client, &bandCount), 0);
        // A refusal takes the place of the count and no list follows it, so reading on would wait
        // for data that does not come.
        if (bandCount <= 0)
            return;
        bands.resize(size_t(bandCount));
        LONG got = 0;
        ASSERT_EQ(CH_read_rasterband_list(pair.client, bands.data(), bandCount, &got), 0);
        ASSERT_EQ(got, bandCount);
    }
    // The tiles of the image whose pixel (x, y) is value(x, y), written
    // with the band type's pixel function; a mask (valid(x, y)) when given.
    void codeTiles(double (*value)(int, int) = nullptr, bool (*valid)(int, int) = nullptr) {
        // Needs a successful readBands: the band the server answered with determines pixel type
        // and compression of the tiles. The calls append to coded, so use one Client per raster.
        ZE_RASBANDINFO b = bands[0];
        ZelRasterBand band(&b);
        tarnex::ZelRasterTile t(band, nullptr);
        ZelPixelWriteFn write = band.getWritePixelFunc();
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) {
                // One buffer holds the pixel data followed by the validity mask, which starts at
                // dataBytes(). It begins zeroed, so pixels that are not marked below count as
                // invalid.
                std::vector<unsigned char> px(size_t(t.tileBytes()), 0);
                for (int y = 0; y < kClRasinsertTestTile; ++y)
                    for (int x = 0; x < kClRasinsertTestTile; ++x) {
                        // X and Y are image coordinates, i is the index within the tile. Image
                        // pixel (5, 2) lies in tile c = 1, r = 0 at x = 1, y = 2, so i = 9.
                        const int X = c * kClRasinsertTestTile + x,
                                  Y = r * kClRasinsertTestTile + y,
                                  i = y * kClRasinsertTestTile + x;
                        // The 8-bit pattern can be stored as plain bytes; other values go through
                        // the band's write function because a pixel may take more than one byte.
                        if (value == nullptr)
                            px[size_t(i)] = clRasinsertTestPixel(X, Y);
                        else
                            write(px.data(), i, value(X, Y));
                        // Mask bits run from the highest bit down: i = 9 sets 128 >> 1 = 64 in the
                        // second mask byte.
                        if (valid == nullptr || valid(X, Y))
                            px[size_t(t.dataBytes() + i / 8)] |=
                                static_cast<unsigned char>(128u >> (i % 8));
                    }
                // The length passed tells the encoder whether a mask is included: the data alone
                // when every pixel is valid, data and mask otherwise.
                const long n =
                    t.encode(px.data(), valid == nullptr ? t.dataBytes() : t.tileBytes(), 75);
                // The payload starts four bytes into encoded() and is n bytes long. Only the
                // payload is kept, since that is what goes into RB_put_tile and what the stored
                // block is compared with.
                coded.emplace_back(t.encoded() + 4, t.encoded() + 4 + n);
            }
    }
    // Sends the tiles; the acknowledgements read; the last buffer marked.
    void sendTiles(int per_buffer, int error = 0) {
        // One buffer is reused for all sends and reset before each. With per_buffer 1 four buffers
        // go out and three acknowledgements are read, with 2 it is two and one, with 4 one and
        // none.
        ZelRasterBuffer* buf = nullptr;
        ASSERT_EQ(RB_init(&buf, kRasterBuffer, pair.client, nullptr), 0);
        int k = 0;
        bool first = true;
        while (k < 4) {
            RB_reset(buf);
            // The error travels in the second buffer, after one has been accepted, and ends the
            // exchange with no acknowledgement read. It needs per_buffer below 4, because
            // otherwise the first buffer already carries all the tiles and the loop ends before
            // this branch.
            if (!first && error != 0) {
                RB_set_last(buf);
                RB_set_error(buf, error);
                ASSERT_EQ(RB_send_buffer(buf), 0);
                CH_flush(pair.client);
                break;
            }
            // k runs on across buffers while n starts again for each one, so the tiles leave in
            // the order of coded.
            for (int n = 0; n < per_buffer && k < 4; ++n, ++k) {
                ZE_RASTILEINFO t;
                std::memset(&t, 0, sizeof t);
                // Band id and type word are taken from the server's own band list, which is why
                // the tiles cannot be built before readBands.
                t.band_id = bands[0].values[ZE_RASBAND_ID];
                t.types = static_cast<ULONG>(bands[0].values[ZE_RASBAND_TYPES]);
                t.row = k / 2;
                t.column = k % 2;
                t.pixels = coded[size_t(k)].data();
                t.length = static_cast<LONG>(coded[size_t(k)].size());
                t.num_pixels = kClRasinsertTestTile * kClRasinsertTestTile;
                ASSERT_EQ(RB_put_tile(buf, &t, kClRasinsertTestTile, kClRasinsertTestTile, 0, 0, 0),
                          0);
            }
            // The mark has to be set before sending, in the same buffer as the final tile.
            if (k == 4)
                RB_set_last(buf);
            ASSERT_EQ(RB_send_buffer(buf), 0);
            CH_flush(pair.client);
            // After the marked buffer no acknowledgement is awaited; its outcome is the return
            // value of the insert.
            if (k < 4) {
                LONG ack = -1;
                ASSERT_EQ(CH_read_long(pair.client, &ack), 0);
                ASSERT_EQ(ack, 0);
            }
            first = false;
        }
        RB_free(&buf);
    }
    // Sends a buffer without tiles. For an unmarked one the server answers with a status, which
    // this function leaves on the channel for the caller to read.
    void sendEmpty(bool last) {
        ZelRasterBuffer* buf = nullptr;
        ASSERT_EQ(RB_init(&buf, kRasterBuffer, pair.client, nullptr), 0);
        if (last)
            RB_set_last(buf);
        ASSERT_EQ(RB_send_buffer(buf), 0);
        CH_flush(pair.client);
        RB_free(&buf);
    }
};

// Turns the database's hex text into bytes, two digits at a time: "1f00" becomes 0x1f, 0x00. Empty
// text gives an empty vector and an odd last digit is dropped.
std::vector<unsigned char> clRasinsertTestUnhex(const std::string& h) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

// Every test gets its own server, channel pair and newly made table, so the tests can count whole
// tables and reuse the same row ids.
class SvRasterInsert : public ::testing::Test {
  protected:
    void SetUp() override {
        ORA_NEED_PG();
        if (rolePassword().empty()) {
            // On a developer's machine missing passwords skip the test; under CI they fail it, so
            // that a misconfigured run does not pass without having tested anything.
            if (oratest::underCi())
                FAIL() << "the cluster's env file gives no engine role passwords";
            GTEST_SKIP() << "no engine role passwords (source the cluster's env file)";
        }
        s = std::make_unique<RasterServer>();
        ASSERT_EQ(s->opened, 0);
        s->makeTable();
    }
    // The column's tables carry its id in their names: with columnId 7 the tiles are in
    // zel.zel_blk_7, the rasters in zel.zel_ras_7 and the bands in zel.zel_bnd_7.
    std::string blocks() { return "zel.zel_blk_" + std::to_string(s->columnId); }
    std::string rasters() { return "zel.zel_ras_" + std::to_string(s->columnId); }
    std::string bandsTable() { return "zel.zel_bnd_" + std::to_string(s->columnId); }
    std::unique_ptr<RasterServer> s;
};

} // namespace

TEST_F(SvRasterInsert, TilesAreStoredAsSentAndThePyramidIsTheirReduction) {
    for (int per_buffer : {1, 4}) {
        SCOPED_TRACE(per_buffer);
        // per_buffer doubles as the row id, so the two rounds leave rows 1 and 4. Both run on one
        // stream and one channel, which also checks that the first insert left nothing unread.
        s->prepareRow(per_buffer, true);
        auto server = s->insert();
        Client client(s->pair);
        client.sendAttribute(s->columnId, attribute(1, 1));
        client.readBands();
        ASSERT_EQ(client.bandCount, 1);
        client.codeTiles();
        client.sendTiles(per_buffer);
        ASSERT_EQ(server.get(), 0);
        const ZE_RASBANDINFO& band = client.bands[0];
        const LONG raster_id = band.raster_id;
        const LONG band_id = band.values[ZE_RASBAND_ID];
        ASSERT_GT(raster_id, 0);
        EXPECT_EQ(band.values[ZE_RASBAND_SEQUENCE], 1);
        // Converted to unsigned before the shift, so that a set top bit is not copied down into
        // the upper half being compared.
        EXPECT_EQ(static_cast<ULONG>(band.values[ZE_RASBAND_FLAGS]) >> 16, 1u);

        edittest::PgReader db;
        EXPECT_EQ(db.rows("SELECT image FROM zel.sv_ras_t WHERE id = " + std::to_string(per_buffer))
                      .at(0)
                      .at(0),
                  std::to_string(raster_id));
        EXPECT_EQ(db.rows("SELECT count(*) FROM " + rasters() +
                          " WHERE raster_id = " + std::to_string(raster_id))[0][0],
                  "1");
        EXPECT_EQ(db.rows("SELECT raster_id FROM " + bandsTable() +
                          " WHERE rasterband_id = " + std::to_string(band_id))[0][0],
                  std::to_string(raster_id));
        auto tiles =
            db.rows("SELECT rrd_factor, row_nbr, col_nbr, encode(block_data, 'hex') FROM " +
                    blocks() + " WHERE rasterband_id = " + std::to_string(band_id) +
                    " ORDER BY rrd_factor, row_nbr, col_nbr");
        // Four tiles as sent plus one of level 1. The ORDER BY puts level 0 first, row by row, so
        // index k matches client.coded[k] and the pyramid tile is the fifth.
        ASSERT_EQ(tiles.size(), 5u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(tiles[size_t(k)][0], "0");
            EXPECT_EQ(tiles[size_t(k)][1], std::to_string(k / 2));
            EXPECT_EQ(tiles[size_t(k)][2], std::to_string(k % 2));
            std::vector<unsigned char> stored = clRasinsertTestUnhex(tiles[size_t(k)][3]);
            ASSERT_GE(stored.size(), 4u);
            // A stored block begins with its payload length in four bytes, lowest first: 16 bytes
            // would start 10 00 00 00. The top byte is widened to unsigned before the shift, since
            // shifting it as an int could reach the sign bit.
            const uint32_t n =
                stored[0] | (stored[1] << 8) | (stored[2] << 16) | (uint32_t(stored[3]) << 24);
            EXPECT_EQ(n, client.coded[size_t(k)].size());
            EXPECT_EQ(std::vector<unsigned char>(stored.begin() + 4, stored.end()),
                      client.coded[size_t(k)]);
        }
        // Level 1: one tile, nearest neighbour of 4 x 4 tiles takes the lower
        // right pixel of each 2 x 2 block.
        EXPECT_EQ(tiles[4][0], "1");
        EXPECT_EQ(tiles[4][1], "0");
        EXPECT_EQ(tiles[4][2], "0");
        std::vector<unsigned char> stored = clRasinsertTestUnhex(tiles[4][3]);
        ZE_RASBANDINFO b = band;
        ZelRasterBand view(&b);
        tarnex::ZelRasterTile t(view, nullptr);
        // In and out parameter: the payload length going in, the decoded size coming back. A
        // result equal to dataBytes() means that the tile has no mask, as expected when all its
        // pixels are valid.
        long length = static_cast<long>(stored.size()) - 4;
        const unsigned char* px =
            t.decode(stored.data() + 4, length, static_cast<_RasterBitMapRec**>(nullptr));
        ASSERT_EQ(length, t.dataBytes());
        // Mismatches are counted and checked once, so a bad tile gives one message rather than
        // sixteen. For example, tile pixel (0, 0) must equal image pixel (1, 1), which is 11 + 29
        // + 3 = 43.
        int wrong = 0;
        for (int y = 0; y < kClRasinsertTestTile; ++y)
            for (int x = 0; x < kClRasinsertTestTile; ++x)
                wrong +=
                    px[y * kClRasinsertTestTile + x] != clRasinsertTestPixel(2 * x + 1, 2 * y + 1);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(SvRasterInsert, BilinearPyramidOfACompressedBand) {
    s->prepareRow(1, true);
    auto server = s->insert();
    Client client(s->pair);
    client.sendAttribute(s->columnId, attribute(2, 2, 1));
    client.readBands();
    ASSERT_EQ(client.bandCount, 1);
    client.codeTiles();
    // Two buffers of two tiles, so one acknowledgement is read between them.
    client.sendTiles(2);
    ASSERT_EQ(server.get(), 0);
    const ZE_RASBANDINFO& band = client.bands[0];
    edittest::PgReader db;
    auto tiles = db.rows("SELECT rrd_factor, encode(block_data, 'hex') FROM " + blocks() +
                         " WHERE rasterband_id = " + std::to_string(band.values[ZE_RASBAND_ID]) +
                         " AND rrd_factor > 0 ORDER BY rrd_factor");
    // Level 2 lies above the band's top level: one tile from the one below.
    ASSERT_EQ(tiles.size(), 2u);
    ZE_RASBANDINFO b = band;
    ZelRasterBand view(&b);
    tarnex::ZelRasterTile t(view, nullptr);
    std::vector<unsigned char> stored = clRasinsertTestUnhex(tiles[0][1]);
    long length = static_cast<long>(stored.size()) - 4;
    const unsigned char* px =
        t.decode(stored.data() + 4, length, static_cast<_RasterBitMapRec**>(nullptr));
    ASSERT_EQ(length, t.dataBytes());
    int wrong = 0;
    for (int y = 0; y < kClRasinsertTestTile; ++y)
        for (int x = 0; x < kClRasinsertTestTile; ++x) {
            // The mean of a 2 x 2 block, with halves rounded up by the + 2. For the first block 3
            // + 14 + 32 + 43 = 92, and (92 + 2) >> 2 = 23.
            const int sum =
                clRasinsertTestPixel(2 * x, 2 * y) + clRasinsertTestPixel(2 * x + 1, 2 * y) +
                clRasinsertTestPixel(2 * x, 2 * y + 1) + clRasinsertTestPixel(2 * x + 1, 2 * y + 1);
            wrong += px[y * kClRasinsertTestTile + x] != ((sum + 2) >> 2);
        }
    EXPECT_EQ(wrong, 0);
    // Level 2: the upper left quarter of level 1 reduced, the rest masked.
    std::vector<unsigned char> level1(px, px + t.dataBytes());
    // level1 above is a copy taken before t decodes again, because px may point into storage that
    // the next decode overwrites.
    stored = clRasinsertTestUnhex(tiles[1][1]);
    length = static_cast<long>(stored.size()) - 4;
    _RasterBitMapRec* mask = nullptr;
    px = t.decode(stored.data() + 4, length, &mask);
    // Only 2 x 2 of the 16 pixels have a source in level 1, so this tile needs a mask and decodes
    // to tileBytes(), unlike the full tile below it.
    ASSERT_EQ(length, t.tileBytes());
    // Indices 0, 1, 4 and 5 are the upper left 2 x 2 block in rows of four. The values there are
    // 23, 45, 81 and 103, with sum 252, so the level-2 pixel is 63.
    const int sum = level1[0] + level1[1] + level1[4] + level1[5];
    EXPECT_EQ(px[0], (sum + 2) >> 2);
}

TEST_F(SvRasterInsert, AClientThatGivesUpLeavesNoRaster) {
    s->prepareRow(1, true);
    auto server = s->insert();
    Client client(s->pair);
    client.sendAttribute(s->columnId, attribute(1, 1));
    client.readBands();
    ASSERT_EQ(client.bandCount, 1);
    client.codeTiles();
    // The first tile is accepted and acknowledged before the error arrives, so there is work to
    // undo. The client's code comes back unchanged as the result of the insert.
    client.sendTiles(1, -50);
    EXPECT_EQ(server.get(), -50);
    edittest::PgReader db;
    EXPECT_EQ(db.rows("SELECT count(*) FROM " + rasters())[0][0], "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM " + blocks())[0][0], "0");
    // The user row goes as well: a raster that was given up must not leave a row pointing to it.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.sv_ras_t")[0][0], "0");
    // The stream goes on: a row without raster value follows.
    s->prepareRow(2, false);
    // With a NULL raster the insert asks nothing of a client, so it can be awaited straight away
    // without one.
    EXPECT_EQ(s->insert().get(), 0);
    // coalesce makes NULL readable as -1, which cannot be confused with a raster id since those
    // are above 0.
    EXPECT_EQ(db.rows("SELECT id, coalesce(image, -1) FROM zel.sv_ras_t")[0][1], "-1");
}

TEST_F(SvRasterInsert, EmptyBuffers) {
    // A marked empty buffer is a valid end and stores a raster without tiles; an unmarked one
    // promises more yet brings nothing, and is refused with -295.
    struct Case {
        bool last;
        int status;
    } cases[] = {{true, 0}, {false, -295}};
    for (const Case& c : cases) {
        s->prepareRow(c.last ? 1 : 2, true);
        auto server = s->insert();
        Client client(s->pair);
        client.sendAttribute(s->columnId, attribute(1, 1));
        client.readBands();
        ASSERT_EQ(client.bandCount, 1);
        client.sendEmpty(c.last);
        // The refusal comes where the acknowledgement would be, so the client has to read it here.
        // After the marked buffer there is nothing to read.
        if (!c.last) {
            LONG answer = 0;
            ASSERT_EQ(CH_read_long(s->pair.client, &answer), 0);
            EXPECT_EQ(answer, c.status);
        }
        EXPECT_EQ(server.get(), c.status);
    }
    edittest::PgReader db;
    // Only row 1, from the accepted case, remains; the refused insert leaves no row 2.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.sv_ras_t")[0][0], "1");
    EXPECT_EQ(db.rows("SELECT count(*) FROM " + blocks())[0][0], "0");
}

TEST_F(SvRasterInsert, RefusalsAnswerTheAttribute) {
    struct Case {
        const char* what;
        ZE_RASTERATTR attr;
        int status;
    };
    ZE_RASTERATTR origin = attribute(1, 1);
    origin.flags |= 0x2; // image origin on a column without coordinate reference
    ZE_RASTERATTR colormap_level = attribute(1, 2);
    colormap_level.bands = 0;
    Case cases[] = {
        {"image origin without coordinate reference", origin, -401},
        {"no bands", colormap_level, -295},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Id 1 can serve both cases because a refused insert stores no row.
        s->prepareRow(1, true);
        auto server = s->insert();
        Client client(s->pair);
        client.sendAttribute(s->columnId, c.attr);
        // readBands stops at the negative status and no tiles are sent. Both cases share one
        // channel, so the second also shows that the first refusal left the two sides in step.
        client.readBands();
        EXPECT_EQ(client.bandCount, c.status);
        EXPECT_EQ(server.get(), c.status);
    }
    edittest::PgReader db;
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.sv_ras_t")[0][0], "0");
}

// ---- Statistics of the stored tiles --------------------------------------------------------

namespace {

// The remainder runs from 0, at (0, 0), to 60, at (6, 6), so the values span 100 to 160. That is
// the 61 bins expected below, one for each whole number.
double wide16(int x, int y) {
    return 100 + (x * 7 + y * 3) % 61;
}
// The single valid pixel lies in tile 1, so the other three tiles are entirely masked and must add
// nothing to the statistics. Its wide16 value is 100 + 41 = 141.
bool oneValid(int x, int y) {
    return x == 5 && y == 2;
}

// A plain computation of the statistics of values over the valid pixels.
struct ClRasinsertTestPlain {
    long count = 0;
    // The extremes start far outside any pixel value used here, so the first value added replaces
    // both.
    double sum = 0, sq = 0, mn = 1e300, mx = -1e300;
    void add(double v) {
        ++count;
        sum += v;
        sq += v * v;
        mn = v < mn ? v : mn;
        mx = v > mx ? v : mx;
    }
};

} // namespace

TEST_F(SvRasterInsert, StatisticsOfTheStoredPixels) {
    struct Case {
        const char* what;
        LONG pixel_type;
        double (*value)(int, int);
        bool (*valid)(int, int);
        // An 8-bit band gets 256 bins indexed by the value itself, whatever range its pixels
        // cover. The 16-bit cases get maximum - minimum + 1 bins, which is 1 when a single pixel
        // is valid.
        int bin_function, bins;
    } cases[] = {
        {"8-bit", ZE_PIXEL_8BIT_U, nullptr, nullptr, 2, 256},
        {"16-bit from 100 to 160", ZE_PIXEL_16BIT_U, wide16, nullptr, 2, 61},
        {"one valid pixel", ZE_PIXEL_16BIT_U, wide16, oneValid, 2, 1},
    };
    LONG id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s->prepareRow(++id, true);
        auto server = s->insert();
        Client client(s->pair);
        // Top level 0 asks for no pyramid, so the statistics concern only the tiles sent.
        client.sendAttribute(s->columnId, attribute(0, 0, 0, c.pixel_type));
        client.readBands();
        ASSERT_EQ(client.bandCount, 1);
        client.codeTiles(c.value, c.valid);
        client.sendTiles(4);
        ASSERT_EQ(server.get(), 0);
        ZE_RASBANDINFO band = client.bands[0];
        // Works directly on the server's handle from the test thread, which is possible because
        // server.get() has ended the insert thread's use of it.
        RasterBandUtil util(s->h, &band, 0);
        ZelStatistics* stats = nullptr;
        long count = 0;
        util.calculateStats(&stats, count);
        ASSERT_EQ(count, 1);
        ClRasinsertTestPlain p;
        std::vector<double> hist(size_t(c.bins), 0);
        for (int y = 0; y < kImage; ++y)
            for (int x = 0; x < kImage; ++x) {
                if (c.valid != nullptr && !c.valid(x, y))
                    continue;
                p.add(c.value != nullptr ? c.value(x, y) : clRasinsertTestPixel(x, y));
            }
        // A second pass, because the bin of a value depends on the final minimum found by the
        // first.
        for (int y = 0; y < kImage; ++y)
            for (int x = 0; x < kImage; ++x)
                if (c.valid == nullptr || c.valid(x, y)) {
                    const double v =
                        c.value != nullptr ? c.value(x, y) : clRasinsertTestPixel(x, y);
                    // Value 141 falls into bin 41 when the minimum is 100, but into bin 0 when it
                    // is the only valid pixel and so the minimum itself.
                    hist[size_t(c.bins == 256 ? v : v - p.mn)] += 1;
                }
        EXPECT_EQ(stats->count, uint64_t(p.count));
        EXPECT_EQ(stats->minimum, p.mn);
        EXPECT_EQ(stats->maximum, p.mx);
        EXPECT_DOUBLE_EQ(stats->getMean(), p.sum / p.count);
        // The sample deviation, divided by n - 1. With one pixel that would be 0 / 0, so 0 is
        // expected. The tolerance allows for a different order of summation, while the histogram
        // holds whole counts and is compared exactly.
        const double sd =
            p.count < 2 ? 0 : std::sqrt((p.sq - p.sum * p.sum / p.count) / (p.count - 1));
        EXPECT_NEAR(stats->getStdDev(), sd, 1e-9);
        EXPECT_EQ(stats->binFunction, c.bin_function);
        ASSERT_EQ(stats->binCount, c.bins);
        EXPECT_EQ(std::vector<double>(stats->histogram, stats->histogram + c.bins), hist);
        // The blob the band would keep: the client's statistics form.
        unsigned char* blob = nullptr;
        long length = 0;
        stats->getSerializedObject(&blob, &length);
        ZE_RASBAND_STATS* back = ZES_rasterband_stats_deserialize(blob, length);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->num_bins, c.bins);
        EXPECT_EQ(back->min, p.mn);
        ZES_rasterband_stats_free(back);
    }
}

TEST_F(SvRasterInsert, StatisticsOfABandWithoutTilesAreRefused) {
    s->prepareRow(1, true);
    auto server = s->insert();
    Client client(s->pair);
    client.sendAttribute(s->columnId, attribute(0, 0));
    client.readBands();
    ASSERT_EQ(client.bandCount, 1);
    // An accepted insert that stores no tiles: the band exists, but there is nothing to compute
    // from.
    client.sendEmpty(true);
    ASSERT_EQ(server.get(), 0);
    ZE_RASBANDINFO band = client.bands[0];
    RasterBandUtil util(s->h, &band, 0);
    ZelStatistics* stats = nullptr;
    long count = 0;
    // The refusal is thrown as an int rather than returned. Any other exception type passes this
    // handler and fails the test through gtest.
    try {
        util.calculateStats(&stats, count);
        ADD_FAILURE() << "no statistics expected";
    } catch (int code) {
        EXPECT_EQ(code, -311);
    }
}

TEST_F(SvRasterInsert, AStatisticsRequestStoresTheStatisticsOfTheTiles) {
    s->prepareRow(1, true);
    auto server = s->insert();
    Client client(s->pair);
    client.sendAttribute(s->columnId, attribute(1, 1));
    client.readBands();
    ASSERT_EQ(client.bandCount, 1);
    client.codeTiles();
    client.sendTiles(4);
    ASSERT_EQ(server.get(), 0);
    ZE_RASBANDINFO band = client.bands[0];
    // Changes the client's copy of the band; the server learns of the flag only through the band
    // written next.
    band.values[ZE_RASBAND_FLAGS] |= ZE_RASBAND_FLAG_STATS;
    // The command reads the band first and then three numbers, so the order of these writes is
    // part of the exchange. All of it is flushed before the command starts.
    ASSERT_EQ(CH_write_rasterband(s->pair.client, &band), 0);
    ASSERT_EQ(CH_write_long(s->pair.client, 1), 0); // a statistics request
    ASSERT_EQ(CH_write_long(s->pair.client, 1), 0); // bin function 1
    ASSERT_EQ(CH_write_long(s->pair.client, 0), 0);
    CH_flush(s->pair.client);
    auto alter = std::async(std::launch::async, [this] { return SV_rasterband_alter(s->h); });
    ASSERT_EQ(alter.get(), 0);
    CH_flush(s->pair.server);
    LONG status = -1;
    ASSERT_EQ(CH_read_long(s->pair.client, &status), 0);
    ASSERT_EQ(status, 0);
    void* data = nullptr;
    LONG length = 0;
    ASSERT_EQ(DB_rasterband_get_serialized_object(s->conn(), s->columnId, band.raster_id,
                                                  band.values[ZE_RASBAND_ID], 2, &data, &length),
              0);
    ASSERT_NE(data, nullptr);
    ZE_RASBAND_STATS* got =
        ZES_rasterband_stats_deserialize(static_cast<unsigned char*>(data), length);
    // The caller owns data and releases it with std::free. got is read afterwards, so the
    // deserialised form has to hold its own copy of the histogram.
    std::free(data);
    ASSERT_NE(got, nullptr);
    ClRasinsertTestPlain p;
    std::vector<double> hist(256, 0);
    for (int y = 0; y < kImage; ++y)
        for (int x = 0; x < kImage; ++x) {
            p.add(clRasinsertTestPixel(x, y));
            // The bin is the pixel value itself. As the 64 values differ, 64 bins hold 1 and the
            // other 192 hold 0.
            hist[clRasinsertTestPixel(x, y)] += 1;
        }
    EXPECT_EQ(got->min, p.mn);
    EXPECT_EQ(got->max, p.mx);
    EXPECT_DOUBLE_EQ(got->mean, p.sum / p.count);
    // The request named bin function 1, yet the stored statistics carry 2 with 256 bins, the same
    // as the direct calculation gives for an 8-bit band.
    EXPECT_EQ(got->bin_function, 2);
    ASSERT_EQ(got->num_bins, 256);
    EXPECT_EQ(std::vector<double>(got->histogram, got->histogram + 256), hist);
    ZES_rasterband_stats_free(got);
}

// ---- A part of the pyramid rebuilt ----------------------------------------------------------

namespace {

// The insert's machinery over a stored band: the pyramid above an area
// rebuilt up to a level.
struct PartialRun : RasterInsert {
    // Fills in the fields that an exchange with a client would have set: the band list, raster id,
    // column id and area. buildPartialPyramid can then run on a stored band without a row or a
    // channel. The area is in the raster's coordinates, not in pixels or tiles.
    PartialRun(_SV_StreamRecord* s, const ZE_RASBANDINFO& band, const ZE_ENVELOPE& area, int last)
        : RasterInsert(s, true) {
        m_newBands = static_cast<ZE_RASBANDINFO*>(std::calloc(1, sizeof band));
        m_newBands[0] = band;
        m_bandCount = 1;
        m_rasterId = band.raster_id;
        m_column.id = band.column_id;
        m_attr.envelope = area;
        m_savedPartialLastLevel = last;
    }
};

// The inverse of clRasinsertTestUnhex, high digit first: 0x1f becomes "1f".
std::string hexOf(const std::vector<unsigned char>& b) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : b) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

} // namespace

TEST_F(SvRasterInsert, APartialRebuildRecomputesOnlyTheTilesAboveTheArea) {
    s->prepareRow(1, true);
    auto server = s->insert();
    Client client(s->pair);
    ZE_RASTERATTR a = attribute(1, 1);
    // Eight cells of size 1 run from 0 to 7 in x and from 0 down to -7 in y, so image row Y lies
    // at y = -Y.
    a.envelope = ZE_ENVELOPE{0, -7, 7, 0}; // cells of 1, blocks (0, 0) to (1, 1)
    client.sendAttribute(s->columnId, a);
    client.readBands();
    ASSERT_EQ(client.bandCount, 1);
    client.codeTiles();
    client.sendTiles(4);
    ASSERT_EQ(server.get(), 0);
    ZE_RASBANDINFO band = client.bands[0];
    const std::string where =
        " WHERE rasterband_id = " + std::to_string(band.values[ZE_RASBAND_ID]);
    // Tile (0, 0) of level 0 replaced by a constant one; its level-1 tile
    // taken away, as the mosaic's save step does.
    ZelRasterBand view(&band);
    tarnex::ZelRasterTile t(view, nullptr);
    std::vector<unsigned char> flat(size_t(t.dataBytes()), 200);
    const long n = t.encode(flat.data(), t.dataBytes(), 0);
    // Only the lowest of the four length bytes is filled in, so n must stay below 256; the tile
    // has just 16 pixels of 8 bits. A larger tile would need the other bytes as well.
    std::vector<unsigned char> stored = {static_cast<unsigned char>(n), 0, 0, 0};
    stored.insert(stored.end(), t.encoded() + 4, t.encoded() + 4 + n);
    edittest::PgReader db;
    // RETURNING makes the statement yield rows, so it can go through the same rows() call as the
    // queries.
    db.rows("UPDATE " + blocks() + " SET block_data = decode('" + hexOf(stored) + "', 'hex')" +
            where + " AND rrd_factor = 0 AND row_nbr = 0 AND col_nbr = 0 RETURNING 1");
    db.rows("DELETE FROM " + blocks() + where + " AND rrd_factor = 1 RETURNING 1");
    {
        // The area is exactly tile (0, 0): x from 0 to 3 and image rows 0 to 3. The block ends run
        // before the result is read.
        PartialRun run(s->stream, band, ZE_ENVELOPE{0, -3, 3, 0}, 1);
        run.buildPartialPyramid();
    }
    auto tiles = db.rows("SELECT rrd_factor, encode(block_data, 'hex') FROM " + blocks() + where +
                         " AND rrd_factor = 1");
    ASSERT_EQ(tiles.size(), 1u);
    std::vector<unsigned char> got = clRasinsertTestUnhex(tiles[0][1]);
    long length = static_cast<long>(got.size()) - 4;
    const unsigned char* px =
        t.decode(got.data() + 4, length, static_cast<_RasterBitMapRec**>(nullptr));
    ASSERT_EQ(length, t.dataBytes());
    int wrong = 0;
    for (int y = 0; y < kClRasinsertTestTile; ++y)
        for (int x = 0; x < kClRasinsertTestTile; ++x) {
            // The level-1 tile draws on all four level-0 tiles, so a rebuild from the changed one
            // alone would fail here. Tile pixel (1, 1) comes from image pixel (3, 3) in the
            // replaced tile and must be 200; (2, 0) comes from (5, 1) and keeps 55 + 29 + 3 = 87.
            const int X = 2 * x + 1, Y = 2 * y + 1;
            const int want = X < kClRasinsertTestTile && Y < kClRasinsertTestTile
                                 ? 200
                                 : clRasinsertTestPixel(X, Y);
            wrong += px[y * kClRasinsertTestTile + x] != want;
        }
    EXPECT_EQ(wrong, 0);
}
