// A row's raster replaced through the server's raster update, the client's
// side of the exchange played over a channel pair: the old bands leave the
// raster and keep their tiles while the new bands take their place; the
// commit deletes the old bands with their tiles, the rollback deletes the
// new ones and puts the old ones back. A row whose raster value is NULL
// gets a new raster, which the rollback deletes again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "DbTestEnv.h"
#include "SvLoopServer.h"
#include "ZelClientEnv.h"
#include "dbconn.h"
#include "dboci.h"
#include "dbrasbnd_io.h"
#include "dbraster_io.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "rascodec.h"
#include "shapegeom.h"
#include "svr_buf.h"
#include "svr_insert.h"
#include "svr_rasbnd_util.h"
#include "svr_rasbnd_util_update.h"
#include "svr_raster.h"
#include "svr_registry.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelrasbuf.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

// An 8 x 8 image in 4 x 4 tiles gives 2 x 2 = 4 tiles. The tile loops below count on this: they
// run k from 0 to 3 with row k / 2 and column k % 2, so a change of either size means changing
// them too.
enum : LONG {
    kRasbndUtilUpdateTestRasterBuffer = 4096,
    kRasbndUtilUpdateTestTile = 4,
    kRasbndUtilUpdateTestImage = 8
};

// The attributes of a one-band 8-bit image of kImage square in kTile tiles over the area.
ZE_RASTERATTR imageAttr(const ZE_ENVELOPE& area, LONG mosaic = 0, LONG max_level_set = 0) {
    // A mosaic of 0 replaces the raster, while the mosaic test passes 1 and 2 for its merge modes.
    // Fields not set here stay zero, max_level among them, even where max_level_set is 1.
    ZE_RASTERATTR a;
    std::memset(&a, 0, sizeof a);
    std::memcpy(a.tag, "RaT", 4);
    a.input_mode = 1;
    a.mosaic = mosaic;
    a.tile_width = a.tile_height = kRasbndUtilUpdateTestTile;
    a.image_width = a.image_height = kRasbndUtilUpdateTestImage;
    a.bands = 1;
    a.pixel_type = ZE_PIXEL_8BIT_U;
    a.max_level_set = max_level_set;
    a.envelope = area;
    return a;
}

// The client's opening of a raster write: the column and the attributes.
void sendAttr(ZES_CHANNEL* client, LONG column_id, const ZE_RASTERATTR& a) {
    // A failing ASSERT returns from this function alone and not from its caller. The callers
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on to read an answer to
    // a request that was never completed.
    ASSERT_EQ(CH_write_long(client, column_id), 0);
    ASSERT_EQ(CH_write_rasterattr(client, &a), 0);
    CH_flush(client);
}

std::string rasbndUtilUpdateTestOne(const std::string& sql) {
    const std::vector<std::string> r = zelclient::rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
}

// A server on the installed instance with one stream on a channel pair and
// the table sv_rasu (ID, IMAGE) with its raster column.
struct UpdateServer : svtest::OpenedServer {
    _SV_StreamRecord* stream = nullptr;
    ChanlTestPair pair;
    // Set by makeTable and changed when makeTable runs again. It is sent in the requests and is
    // also the suffix of the column's own tables, so neither may be used before the table exists.
    LONG columnId = 0;
    // Stays -1 when the server did not open, because the constructor then returns before
    // stream_create. SetUp checks it for 0 before a test touches the stream.
    int ready = -1;
    // A member because the stream's row points at it while an update runs. Between updates the row
    // points back at its own storage.
    ZES_ROW_BANDLIST value; // the row's raster value

    UpdateServer() {
        if (!opened)
            return;
        h->clientRelease = 92011;
        // The server writes to and reads from one end of the pair, and the tests play the client
        // on pair.client.
        h->channel = pair.server;
        h->streamSpec[SV_SPEC_MIN_SIZE] = 64 * 1024;
        h->streamSpec[SV_SPEC_MAX_SIZE] = 64 * 1024;
        h->streamSpec[SV_SPEC_MIN_OBJECTS] = 1;
        h->streamSpec[SV_SPEC_MAX_ARRAY_SIZE] = 100;
        h->streamSpec[SV_SPEC_STREAM_POOL_SIZE] = 2;
        // The same size as the client's raster buffers below, so both ends work with 4096 bytes.
        h->streamSpec[SV_SPEC_RASTER_BUF_SIZE] = kRasbndUtilUpdateTestRasterBuffer;
        ready = stream_create(h, &stream, 0);
    }
    ~UpdateServer() {
        destroy_server_streams(h);
        // The pair is a member of this struct and is destroyed before the OpenedServer base.
        // Clearing the pointer keeps the base from ending with a channel that no longer exists;
        // the streams go first, while the channel is still there.
        h->channel = nullptr;
    }
    _DB_ConnectionRecord* conn() { return h->dbConnection; }

    // Builds the table from scratch and may be called again within a test. With coordref the
    // raster column gets a spatial reference, which the mosaic test needs; without one a mosaic is
    // refused with -303.
    void makeTable(bool coordref = false) {
        // The result is ignored on purpose: on a first run there is no table to drop. The clearing
        // of the registration and of the raster column row below is unchecked in the same way.
        db_execute_ddlsql(conn(), u"DROP TABLE sv_rasu", 0, DB_EXEC_COMMIT);
        if (h->registry == nullptr) {
            ASSERT_EQ(registry_create(h, &h->registry), 0);
        }
        registration_delete(h->registry, u"sv_rasu");
        // A row left by an earlier run would put a second id into the lookup at the end of this
        // function, which takes the first one it gets. The name is in upper case here because that
        // is how it is matched in this table.
        db_execute_ddlsql(conn(), u"DELETE FROM zel.raster_columns WHERE table_name = 'SV_RASU'", 0,
                          DB_EXEC_COMMIT);
        ZE_COLUMN_DEFW id;
        std::memset(&id, 0, sizeof id);
        // sizeof covers the terminator as well: three 16-bit units, 6 bytes.
        std::memcpy(id.column_name, u"ID", sizeof u"ID");
        id.zel_type = ZE_INT32_TYPE;
        id.size = 10;
        id.row_id_type = 3;
        ASSERT_EQ(DB_table_create(conn(), u"sv_rasu", 1, &id, nullptr, 0), 0);
        ASSERT_EQ(db_transaction_commit(conn()), 0);
        ASSERT_EQ(register_table_creation(h->registry, u"sv_rasu", u"DEFAULTS"), 0);
        ZE_RASCOLINFO c;
        ZES_initialize_rascolinfo(&c);
        ZES_wstrcpy(c.table, u"sv_rasu");
        ZES_wstrcpy(c.column, u"image");
        if (coordref) {
            ASSERT_EQ(SgCoordRefCreate(&c.coordref), 0);
            SgCoordRefSetXY(c.coordref, -100, -100, 1000);
        }
        // The result is kept and checked after the release below. An ASSERT placed here would
        // return from the function and leave the coordinate reference allocated.
        const int written = CH_write_rastercolumn(pair.client, &c);
        if (c.coordref != nullptr)
            SgCoordRefFree(c.coordref);
        ASSERT_EQ(written, 0);
        CH_flush(pair.client);
        // The whole request has been written and flushed by now, so the server side can run to its
        // end before the client reads anything.
        auto server = std::async(std::launch::async, [this] { return SV_rastercolumn_create(h); });
        ASSERT_EQ(server.get(), 0);
        // The answer may still sit in the server's write buffer. Without this flush the read below
        // could wait for a status that never leaves it.
        CH_flush(pair.server);
        LONG status = -1;
        // The status that travelled over the channel is checked apart from the function's return
        // value, since the client sees nothing but the former.
        ASSERT_EQ(CH_read_long(pair.client, &status), 0);
        ASSERT_EQ(status, 0);
        columnId = std::stoi(rasbndUtilUpdateTestOne(
            "SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'SV_RASU'"));
    }

    // Row `id` stored with raster `raster` (0: NULL) of one band `band`
    // whose four level-0 tiles are written through the tile insert.
    void insertRow(LONG id, LONG raster, LONG band) {
        // With raster 0 nothing but the table row is written, and the band argument is ignored.
        if (raster > 0) {
            ZE_RASTERINFO r{};
            std::memcpy(r.tag, "RaS", 4);
            r.raster_id = raster;
            r.column_id = columnId;
            ASSERT_EQ(DB_raster_def_insert(conn(), &r), 0);
            ZE_RASBANDINFO b{};
            std::memcpy(b.tag, "BnD", 4);
            b.values[ZE_RASBAND_ID] = band;
            b.values[ZE_RASBAND_SEQUENCE] = 1;
            b.values[ZE_RASBAND_TYPES] = 64 << 16;
            b.values[ZE_RASBAND_WIDTH] = kRasbndUtilUpdateTestImage;
            b.values[ZE_RASBAND_HEIGHT] = kRasbndUtilUpdateTestImage;
            b.values[ZE_RASBAND_BLOCK_WIDTH] = kRasbndUtilUpdateTestTile;
            b.values[ZE_RASBAND_BLOCK_HEIGHT] = kRasbndUtilUpdateTestTile;
            b.raster_id = raster;
            b.column_id = columnId;
            // Minimum 1 above maximum 0 in both directions: an envelope that covers no area. The
            // mosaic test needs a real extent and builds its band with gridBand instead.
            b.envelope = ZE_ENVELOPE{1, 1, 0, 0};
            ASSERT_EQ(DB_rasterband_def_insert(conn(), &b), 0);
            // The stream has to know the raster column before the edit setup, and both have to
            // come before the first tile insert.
            ASSERT_EQ(DB_stream_set_rastercolumn_id(stream->dbStream, columnId), 0);
            ASSERT_EQ(db_raster_edit_setup(stream->dbStream), 0);
            for (LONG k = 0; k < 4; ++k) {
                // The first four bytes are room in front of the data, and the length passed below,
                // 6, does not count them. The content is "old", a byte made from the band, the
                // digit of the tile and a zero, so the tiles of a band differ from one another. It
                // is not an encoded image: tests that store rows this way compare or count the
                // tiles and never decode them.
                char tile[4 + 6] = {0, 0, 0, 0, 'o', 'l', 'd', char('0' + band), char('0' + k), 0};
                ASSERT_EQ(DB_execute_insert_tile(stream->dbStream, raster, band, k / 2, k % 2, 0,
                                                 tile, 6, 100),
                          0);
            }
            // One more call with no data and zero ids ends the series of tiles. It has to come
            // before the commit.
            ASSERT_EQ(DB_execute_insert_tile(stream->dbStream, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
        }
        // Once committed, the stored raster can no longer be undone by a rollback of a later
        // transaction on this connection.
        ASSERT_EQ(db_transaction_commit(conn()), 0);
        const std::string value = raster > 0 ? std::to_string(raster) : "NULL";
        // RETURNING makes a successful insert yield one row to compare with. An insert that stored
        // nothing gives another text and fails here.
        ASSERT_EQ(rasbndUtilUpdateTestOne("INSERT INTO zel.sv_rasu (id, image) VALUES (" +
                                          std::to_string(id) + ", " + value + ") RETURNING id"),
                  std::to_string(id));
    }

    // The raster update of row `id` (its raster value present): the entry's
    // status, the operation in *op.
    int updateRow(LONG id, RasterUpdate** op, const std::function<void()>& client,
                  int pyramid_expected = 0) {
        return updateWhere(u"ID = " + dbtest::W(std::to_string(id).c_str()), op, client,
                           pyramid_expected);
    }
    // Plays a whole update: the stream is set up for the rows that match, its one column is made
    // to look like a raster column, and the server runs in a thread of its own while the client
    // callback runs here. Returns the server's result. The caller then has to end *op with
    // RasterUpdate_commit or RasterUpdate_rollback, as the tests do also after an error.
    int updateWhere(const std::u16string& where, RasterUpdate** op,
                    const std::function<void()>& client, int pyramid_expected = 0) {
        std::u16string b = u"IMAGE";
        // The names are passed as pointers to writable characters, hence the local string rather
        // than a literal.
        WCHAR* names[1] = {&b[0]};
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void. The explicit
        // return below stops the run where going on would make no sense; neither side has started
        // by then, so nothing is left waiting.
        EXPECT_EQ(init_update_table(stream, u"sv_rasu", 1, names, where.c_str()), 0);
        STREAM_ROW& row = stream->edit->row;
        EXPECT_EQ(row.num_columns, 1);
        if (row.num_columns != 1)
            return -1;
        // The column as the stream describes a registered raster column.
        const LONG described = row.column_defs[0].zel_type;
        row.column_defs[0].zel_type = ZE_RASTER_TYPE;
        // Cleared before each run, so that no band list of an earlier update is taken for this
        // one.
        std::memset(&value, 0, sizeof value);
        row.values[0] = &value;
        row.indicators[0] = 2;
        int pyramid_only = -1;
        // The two sides talk in turns: the server reads the attributes and sends the bands, and
        // the client answers with tiles. On one thread the first read would block for good.
        // Capturing the local pyramid_only by reference is sound because server.get() below waits
        // for the thread before this function returns.
        auto server = std::async(std::launch::async, [this, op, &pyramid_only] {
            return RasterUpdateTable_run(stream, op, &pyramid_only);
        });
        client();
        const int rc = server.get();
        // The row gets its own storage and column type back before the bands are freed, so the
        // stream keeps no pointer into value. Later updates on the same stream find the row as
        // init_update_table described it.
        row.values[0] = row.value_storage[0];
        row.column_defs[0].zel_type = described;
        ZES_free(value.bands);
        value.bands = nullptr;
        // A refused run may end before it has set the flag, so the flag is compared after a
        // success only.
        if (rc == 0) {
            EXPECT_EQ(pyramid_only, pyramid_expected);
        }
        return rc;
    }
};

// The client's side of the exchange after a row: an 8 x 8 unsigned 8-bit
// image in 4 x 4 tiles whose pixels are seed + x + 8 y, without pyramid.
struct RasbndUtilUpdateTestClient {
    ChanlTestPair& pair;
    // Filled from the server's answer and kept after run, so that a test can read the band id and
    // raster id the server chose.
    std::vector<ZE_RASBANDINFO> bands;

    explicit RasbndUtilUpdateTestClient(ChanlTestPair& p) : pair(p) {}

    // The order is the protocol: attributes out, band count and band list in, tiles out. The list
    // has to be read first because the tiles must carry the band id the server has assigned.
    void run(LONG column_id, int seed) {
        ASSERT_NO_FATAL_FAILURE(
            sendAttr(pair.client, column_id, imageAttr(ZE_ENVELOPE{1, 1, 0, 0}, 0, 1)));
        LONG count = 0;
        ASSERT_EQ(CH_read_long(pair.client, &count), 0);
        ASSERT_EQ(count, 1);
        // The list is read into memory the caller provides, so room for the announced count is
        // made first.
        bands.resize(1);
        LONG got = 0;
        ASSERT_EQ(CH_read_rasterband_list(pair.client, bands.data(), 1, &got), 0);
        // The tile coder takes its sizes from the band the server sent, not from the constants, so
        // the pixels are encoded for the band as it was really defined.
        ZelRasterBand band(&bands[0]);
        tarnex::ZelRasterTile t(band, nullptr);
        ZelRasterBuffer* buf = nullptr;
        ASSERT_EQ(RB_init(&buf, kRasbndUtilUpdateTestRasterBuffer, pair.client, nullptr), 0);
        RB_reset(buf);
        for (int k = 0; k < 4; ++k) {
            // Tile k sits at column k % 2 and row k / 2. With seed 100, k = 3, x = 1 and y = 2 the
            // pixel is at (5, 6) of the image and gets 100 + 5 + 48 = 153. The highest value with
            // this seed, 163, still fits a byte.
            std::vector<unsigned char> px(size_t(t.dataBytes()));
            for (int y = 0; y < kRasbndUtilUpdateTestTile; ++y)
                for (int x = 0; x < kRasbndUtilUpdateTestTile; ++x)
                    px[size_t(y * kRasbndUtilUpdateTestTile + x)] =
                        static_cast<unsigned char>(seed + (k % 2) * kRasbndUtilUpdateTestTile + x +
                                                   8 * ((k / 2) * kRasbndUtilUpdateTestTile + y));
            // Passing the length of the pixel data alone, without the mask bytes, encodes a
            // complete tile. The returned n does not count the four bytes at the front of
            // encoded(), which is why pixels starts at + 4 below while length is plain n.
            const long n = t.encode(px.data(), t.dataBytes(), 75);
            ZE_RASTILEINFO tile;
            std::memset(&tile, 0, sizeof tile);
            tile.band_id = bands[0].values[ZE_RASBAND_ID];
            tile.types = static_cast<ULONG>(bands[0].values[ZE_RASBAND_TYPES]);
            tile.row = k / 2;
            tile.column = k % 2;
            tile.pixels = t.encoded() + 4;
            tile.length = static_cast<LONG>(n);
            tile.num_pixels = kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile;
            ASSERT_EQ(RB_put_tile(buf, &tile, kRasbndUtilUpdateTestTile, kRasbndUtilUpdateTestTile,
                                  0, 0, 0),
                      0);
        }
        // The mark has to be set before the buffer is sent, since it tells the receiver that no
        // further buffer follows.
        RB_set_last(buf);
        ASSERT_EQ(RB_send_buffer(buf), 0);
        // Pushes the tiles out to the waiting server; after that the buffer is no longer needed.
        CH_flush(pair.client);
        RB_free(&buf);
    }
};

// Gives each test its own server and a newly made table, which is why the tests can use small
// fixed ids and count whole tables.
class SvRasterUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        SV_LOOP_NEED_ROLES();
        s = std::make_unique<UpdateServer>();
        // The ASSERTs end SetUp before makeTable, which needs an open server and a working
        // connection.
        ASSERT_TRUE(s->opened);
        ASSERT_EQ(s->ready, 0);
        s->makeTable();
    }
    // The tables of a raster column carry its id: kind "bnd" and column 7 give zel.zel_bnd_7. The
    // name is built at each call because a second makeTable changes the id.
    std::string table(const char* kind) {
        return "zel.zel_" + std::string(kind) + "_" + std::to_string(s->columnId);
    }
    // Band id / raster id of every band row, and the tiles of each band.
    std::string bandRows() {
        return zelclient::joinedRows("SELECT rasterband_id || '/' || raster_id FROM " +
                                     table("bnd") + " ORDER BY rasterband_id");
    }
    std::string tileCounts() {
        return zelclient::joinedRows("SELECT rasterband_id || ':' || count(*) FROM " +
                                     table("blk") + " GROUP BY rasterband_id ORDER BY 1");
    }
    std::unique_ptr<UpdateServer> s;
};

} // namespace

// The replacing update keeps the raster id; its commit leaves only the new
// band and its tiles, its rollback only the old one, back in the raster.
TEST_F(SvRasterUpdate, AReplacedRasterKeepsItsOldBandUntilCommitOrRollback) {
    // The two passes use different ids, row and raster 1 with band 100, then row and raster 2 with
    // band 200. What the first pass leaves behind cannot satisfy a check of the second.
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        const LONG row = commit ? 1 : 2;
        const LONG raster = row, old_band = 100 * row;
        s->insertRow(row, raster, old_band);
        const std::string r = std::to_string(raster), o = std::to_string(old_band);
        // The content is remembered before the update, ordered by tile position, so the rollback
        // can be held to the same bytes and not just the same number of tiles.
        const std::string old_tiles =
            zelclient::joinedRows("SELECT encode(block_data, 'hex') FROM " + table("blk") +
                                  " WHERE rasterband_id = " + o + " ORDER BY row_nbr, col_nbr");
        ASSERT_NE(old_tiles, "");

        RasterUpdate* op = nullptr;
        RasbndUtilUpdateTestClient second(s->pair);
        const int rc = s->updateRow(row, &op, [&] { second.run(s->columnId, 100); });
        // An ASSERT leaves the test at once, so a failed operation is ended first. Otherwise its
        // changes would stay open on the connection.
        if (rc != 0)
            RasterUpdate_rollback(op);
        ASSERT_EQ(rc, 0);
        ASSERT_NE(op, nullptr);
        ASSERT_EQ(second.bands.size(), 1u);
        EXPECT_EQ(second.bands[0].raster_id, raster);
        const LONG new_band = second.bands[0].values[ZE_RASBAND_ID];
        // The checks below tell old from new by band id alone, so equal ids would make them
        // meaningless.
        ASSERT_NE(new_band, old_band);
        const std::string n = std::to_string(new_band);
        // Both bands are stored; only the new one belongs to the raster.
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT raster_id FROM " + table("bnd") +
                                          " WHERE rasterband_id = " + n),
                  r);
        // The old band has been moved out of the raster: its row no longer carries this raster id.
        // The rollback has to undo exactly that.
        EXPECT_NE(rasbndUtilUpdateTestOne("SELECT raster_id FROM " + table("bnd") +
                                          " WHERE rasterband_id = " + o),
                  r);
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk") +
                                          " WHERE rasterband_id = " + o),
                  "4");
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk") +
                                          " WHERE rasterband_id = " + n),
                  "4");

        if (commit)
            RasterUpdate_commit(op);
        else
            RasterUpdate_rollback(op);
        // The same checks serve both endings, with the roles swapped: after a commit the new band
        // is kept, after a rollback the old one.
        const LONG kept = commit ? new_band : old_band;
        const LONG gone = commit ? old_band : new_band;
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT raster_id FROM " + table("bnd") +
                                          " WHERE rasterband_id = " + std::to_string(kept)),
                  r);
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("bnd") +
                                          " WHERE rasterband_id = " + std::to_string(gone)),
                  "0");
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk") +
                                          " WHERE rasterband_id = " + std::to_string(gone)),
                  "0");
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk") +
                                          " WHERE rasterband_id = " + std::to_string(kept)),
                  "4");
        if (!commit) {
            EXPECT_EQ(zelclient::joinedRows("SELECT encode(block_data, 'hex') FROM " +
                                            table("blk") + " WHERE rasterband_id = " + o +
                                            " ORDER BY row_nbr, col_nbr"),
                      old_tiles);
        }
    }
}

// A row whose raster value is NULL gets a raster of its own; the rollback
// deletes it with its band and tiles.
TEST_F(SvRasterUpdate, ARowWithoutRasterGetsANewOneThatTheRollbackDeletes) {
    // Raster 0 stores NULL and writes no band or tile. The tile table is therefore empty before
    // the update, and the counts over the whole table below need no condition.
    s->insertRow(7, 0, 0);
    RasterUpdate* op = nullptr;
    RasbndUtilUpdateTestClient c(s->pair);
    const int rc = s->updateRow(7, &op, [&] { c.run(s->columnId, 50); });
    if (rc != 0)
        RasterUpdate_rollback(op);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c.bands.size(), 1u);
    // The raster id is chosen during the update, and the test learns it from the band list sent to
    // the client.
    const std::string r = std::to_string(c.bands[0].raster_id);
    EXPECT_EQ(
        rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("ras") + " WHERE raster_id = " + r),
        "1");
    EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk")), "4");
    RasterUpdate_rollback(op);
    EXPECT_EQ(
        rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("ras") + " WHERE raster_id = " + r),
        "0");
    EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk")), "0");
    EXPECT_EQ(bandRows(), "");
}

namespace {

// The pixel of the stored raster and of the incoming image at (x, y).
unsigned char oldPixel(int x, int y) {
    return static_cast<unsigned char>(10 + x + 8 * y);
}
// Values run from 200 to 200 + 7 + 21 = 228. They never meet those of oldPixel, so a single pixel
// shows which image it came from. Neither function exceeds 255, so nothing wraps.
unsigned char newPixel(int x, int y) {
    return static_cast<unsigned char>(200 + x + 3 * y);
}

// An 8 x 8 band of 4 x 4 tiles over cells of one unit, (0, 0) to (7, 7).
ZE_RASBANDINFO gridBand(LONG id, LONG raster, LONG column) {
    ZE_RASBANDINFO b{};
    std::memcpy(b.tag, "BnD", 4);
    b.values[ZE_RASBAND_ID] = id;
    b.values[ZE_RASBAND_SEQUENCE] = 1;
    b.values[ZE_RASBAND_TYPES] = 64 << 16;
    b.values[ZE_RASBAND_WIDTH] = kRasbndUtilUpdateTestImage;
    b.values[ZE_RASBAND_HEIGHT] = kRasbndUtilUpdateTestImage;
    b.values[ZE_RASBAND_BLOCK_WIDTH] = kRasbndUtilUpdateTestTile;
    b.values[ZE_RASBAND_BLOCK_HEIGHT] = kRasbndUtilUpdateTestTile;
    b.origin_x = 0;
    b.origin_y = 7;
    b.raster_id = raster;
    b.column_id = column;
    b.envelope = ZE_ENVELOPE{0, 0, 7, 7};
    return b;
}

// Turns two digits into one byte, so "0aff" becomes 10 and 255. The bound i + 1 keeps substr away
// from a lone last digit, which is dropped, and an empty text gives an empty vector.
std::vector<unsigned char> rasbndUtilUpdateTestUnhex(const std::string& h) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

// A mosaic over the stored raster. Regular mode: a complete incoming tile
// replaces its stored one, a masked one takes the stored pixels where its
// mask is clear, an empty one and a missing one leave theirs alone. Delete
// mode: a complete incoming tile keeps its stored one, a masked one keeps
// the stored pixels under its mask only, an empty one removes its stored
// tile. The replaced tiles stay hidden until the commit deletes them; the
// rollback brings them back. Every stored pixel is checked against the
// plain rule.
TEST_F(SvRasterUpdate, AMosaicMergesByTheMasksAndKeepsWhatItReplacesUntilTheEnd) {
    // SetUp has made the table without a spatial reference. This replaces it and with it the
    // column id, so table names have to be built after this call.
    s->makeTable(true);
    LONG row = 0;
    for (LONG mode : {1, 2})
        for (bool commit : {true, false}) {
            SCOPED_TRACE(std::string(mode == 2 ? "delete mode, " : "regular mode, ") +
                         (commit ? "commit" : "rollback"));
            // Four passes, with rows and rasters 1 to 4 and bands 100 to 400, share the table
            // without touching each other's tiles.
            ++row;
            const LONG raster = row, band_id = 100 * row;
            // The stored raster, complete tiles of oldPixel.
            ZE_RASTERINFO r{};
            std::memcpy(r.tag, "RaS", 4);
            r.raster_id = raster;
            r.column_id = s->columnId;
            ASSERT_EQ(DB_raster_def_insert(s->conn(), &r), 0);
            ZE_RASBANDINFO band = gridBand(band_id, raster, s->columnId);
            ASSERT_EQ(DB_rasterband_def_insert(s->conn(), &band), 0);
            ZelRasterBand view(&band);
            // One coder serves the whole pass: it encodes the stored and the incoming tiles and
            // later decodes what the table holds.
            tarnex::ZelRasterTile coder(view, nullptr);
            ASSERT_EQ(DB_stream_set_rastercolumn_id(s->stream->dbStream, s->columnId), 0);
            ASSERT_EQ(db_raster_edit_setup(s->stream->dbStream), 0);
            // Encodes the tile at column tc, row tr from the pixels px gives. A null valid means a
            // complete tile; otherwise valid holds one flag per pixel, row by row. The result
            // leaves out the four bytes at the front of the coder's output.
            auto tileOf = [&](int tc, int tr, unsigned char (*px)(int, int), const bool* valid) {
                std::vector<unsigned char> t(size_t(coder.tileBytes()), 0);
                for (int y = 0; y < kRasbndUtilUpdateTestTile; ++y)
                    for (int x = 0; x < kRasbndUtilUpdateTestTile; ++x) {
                        const int i = y * kRasbndUtilUpdateTestTile + x;
                        // The pixel value is written even where the mask is clear. A merge that
                        // ignored the mask would thus bring a recognisable new value into the
                        // result instead of a harmless zero.
                        t[size_t(i)] = px(tc * kRasbndUtilUpdateTestTile + x,
                                          tr * kRasbndUtilUpdateTestTile + y);
                        // The mask follows the pixel data, one bit per pixel with the highest bit
                        // first. Pixel 10 is in mask byte 10 / 8 = 1 under 0x80 >> 2 = 0x20.
                        if (valid == nullptr || valid[i])
                            t[size_t(coder.dataBytes() + i / 8)] |= uint8_t(0x80 >> (i % 8));
                    }
                // The length decides whether the mask goes along: dataBytes() leaves it out,
                // tileBytes() includes it.
                const long n = coder.encode(
                    t.data(), valid == nullptr ? coder.dataBytes() : coder.tileBytes(), 75);
                // Returned as a copy, since the incoming tiles full and half come from the same
                // coder and are both needed later.
                return std::vector<unsigned char>(coder.encoded() + 4, coder.encoded() + 4 + n);
            };
            for (int k = 0; k < 4; ++k) {
                std::vector<unsigned char> coded = tileOf(k % 2, k / 2, oldPixel, nullptr);
                // The tile insert expects four bytes in front of the data. They are added here and
                // are not counted in the length.
                std::vector<char> buffer(coded.size() + 4);
                std::memcpy(buffer.data() + 4, coded.data(), coded.size());
                ASSERT_EQ(DB_execute_insert_tile(s->stream->dbStream, raster, band_id, k / 2, k % 2,
                                                 0, buffer.data(), LONG(coded.size()), 1000),
                          0);
            }
            ASSERT_EQ(DB_execute_insert_tile(s->stream->dbStream, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
            ASSERT_EQ(db_transaction_commit(s->conn()), 0);
            ASSERT_EQ(rasbndUtilUpdateTestOne("INSERT INTO zel.sv_rasu (id, image) VALUES (" +
                                              std::to_string(row) + ", " + std::to_string(raster) +
                                              ") RETURNING id"),
                      std::to_string(row));

            // The incoming image: tile (0, 0) complete, tile (1, 0) valid in
            // its even columns, tile (0, 1) empty, tile (1, 1) not sent.
            bool even[kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile];
            // i % 4 is the column within the tile, so columns 0 and 2 are valid and each mask byte
            // becomes 0xAA.
            for (int i = 0; i < kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile; ++i)
                even[i] = (i % kRasbndUtilUpdateTestTile) % 2 == 0;
            const std::vector<unsigned char> full = tileOf(0, 0, newPixel, nullptr);
            const std::vector<unsigned char> half = tileOf(1, 0, newPixel, even);
            RasterUpdate* op = nullptr;
            std::vector<ZE_RASBANDINFO> bands;
            auto client = [&] {
                // The mode travels as the mosaic attribute. The envelope is that of the stored
                // band, so incoming and stored tiles cover the same pixels one to one.
                ASSERT_NO_FATAL_FAILURE(sendAttr(s->pair.client, s->columnId,
                                                 imageAttr(ZE_ENVELOPE{0, 0, 7, 7}, mode, 1)));
                LONG count = 0;
                ASSERT_EQ(CH_read_long(s->pair.client, &count), 0);
                ASSERT_EQ(count, 1);
                bands.resize(1);
                LONG got = 0;
                ASSERT_EQ(CH_read_rasterband_list(s->pair.client, bands.data(), 1, &got), 0);
                ZelRasterBuffer* buf = nullptr;
                ASSERT_EQ(RB_init(&buf, kRasbndUtilUpdateTestRasterBuffer, s->pair.client, nullptr),
                          0);
                RB_reset(buf);
                // Positions are column first here, while the queries below print the row first. A
                // null bytes pointer stands for the empty tile; tile (1, 1) is simply not in the
                // list.
                struct Sent {
                    int c, r;
                    const std::vector<unsigned char>* bytes;
                } sent[] = {{0, 0, &full}, {1, 0, &half}, {0, 1, nullptr}};
                for (const Sent& k : sent) {
                    ZE_RASTILEINFO t;
                    std::memset(&t, 0, sizeof t);
                    t.band_id = band_id;
                    t.types = static_cast<ULONG>(band.values[ZE_RASBAND_TYPES]);
                    t.row = k.r;
                    t.column = k.c;
                    // pixels is a pointer to writable bytes, hence the cast. Null with length 0 is
                    // how an empty tile is sent, which is not the same as sending none.
                    t.pixels =
                        k.bytes != nullptr ? const_cast<unsigned char*>(k.bytes->data()) : nullptr;
                    t.length = k.bytes != nullptr ? LONG(k.bytes->size()) : 0;
                    t.num_pixels = kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile;
                    ASSERT_EQ(RB_put_tile(buf, &t, kRasbndUtilUpdateTestTile,
                                          kRasbndUtilUpdateTestTile, 0, 0, 0),
                              0);
                }
                RB_set_last(buf);
                ASSERT_EQ(RB_send_buffer(buf), 0);
                CH_flush(s->pair.client);
                RB_free(&buf);
            };
            const int rc = s->updateRow(row, &op, client);
            if (rc != 0)
                RasterUpdate_rollback(op);
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(bands.size(), 1u);
            // A mosaic changes the stored band in place, unlike a replacing update, which creates
            // a band with a new id.
            EXPECT_EQ(bands[0].values[ZE_RASBAND_ID], band_id);

            const std::string blk = table("blk"), b = std::to_string(band_id);
            // The replaced tiles (row, column) are hidden under the negated band id.
            EXPECT_EQ(zelclient::joinedRows("SELECT row_nbr || ',' || col_nbr FROM " + blk +
                                            " WHERE rasterband_id = -" + b + " ORDER BY 1"),
                      mode == 2 ? "0,1;1,0" : "0,0;0,1");
            if (commit)
                RasterUpdate_commit(op);
            else
                RasterUpdate_rollback(op);
            // Both endings have to clear the hidden tiles: the commit deletes them, and the
            // rollback gives them their positive id again.
            EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + blk +
                                              " WHERE rasterband_id = -" + b),
                      "0");

            // Every pixel of the band as stored now, against the plain rule.
            std::vector<int> got(kRasbndUtilUpdateTestImage * kRasbndUtilUpdateTestImage, -1),
                expected(kRasbndUtilUpdateTestImage * kRasbndUtilUpdateTestImage, -1);
            // The substring from byte 5 skips the four leading bytes the tile was stored with, and
            // rrd_factor 0 limits the rows to full resolution.
            for (const std::string& line :
                 zelclient::rows("SELECT row_nbr, col_nbr, encode(substring(block_data from 5), "
                                 "'hex') FROM " +
                                 blk + " WHERE rasterband_id = " + b + " AND rrd_factor = 0")) {
                // The columns are separated by bars. The piece cut out for tc may run past the
                // second bar, because std::stoi stops at the first character that is not a digit.
                const size_t p1 = line.find('|'), p2 = line.find('|', p1 + 1);
                const int tr = std::stoi(line.substr(0, p1)),
                          tc = std::stoi(line.substr(p1 + 1, p2));
                std::vector<unsigned char> bytes = rasbndUtilUpdateTestUnhex(line.substr(p2 + 1));
                std::vector<unsigned char> px(size_t(coder.tileBytes()));
                // The decoded length tells the two kinds of tile apart. Exactly dataBytes() means
                // a complete tile without mask, whose mask bytes must not be consulted.
                const long n = coder.decode(bytes.data(), long(bytes.size()), px.data());
                for (int i = 0; i < kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile; ++i) {
                    const bool valid =
                        n == coder.dataBytes() ||
                        (px[size_t(coder.dataBytes() + i / 8)] & (0x80 >> (i % 8))) != 0;
                    // Goes from tile position to image position: tile row 1, column 0 and i = 6
                    // give y = 4 + 1 = 5 and x = 2, so index 5 * 8 + 2 = 42.
                    got[size_t((tr * kRasbndUtilUpdateTestTile + i / kRasbndUtilUpdateTestTile) *
                                   kRasbndUtilUpdateTestImage +
                               tc * kRasbndUtilUpdateTestTile + i % kRasbndUtilUpdateTestTile)] =
                        valid ? px[size_t(i)] : -2;
                }
            }
            for (int y = 0; y < kRasbndUtilUpdateTestImage; ++y)
                for (int x = 0; x < kRasbndUtilUpdateTestImage; ++x) {
                    const bool in_full =
                        x < kRasbndUtilUpdateTestTile && y < kRasbndUtilUpdateTestTile;
                    const bool in_half =
                        x >= kRasbndUtilUpdateTestTile && y < kRasbndUtilUpdateTestTile;
                    // Matters inside the masked tile only: x of 4 and 6 are valid, 5 and 7 are
                    // not.
                    const bool half_valid = (x - kRasbndUtilUpdateTestTile) % 2 == 0;
                    const bool in_empty =
                        x < kRasbndUtilUpdateTestTile && y >= kRasbndUtilUpdateTestTile;
                    int& e = expected[size_t(y * kRasbndUtilUpdateTestImage + x)];
                    // The starting point is the stored image. After a rollback it is also the
                    // final answer, whatever the mode.
                    e = oldPixel(x, y);
                    if (!commit)
                        continue;
                    // After a regular commit (4, 0) is the new 204, while (5, 0), under a clear
                    // mask bit, keeps the old 15.
                    if (mode != 2 && (in_full || (in_half && half_valid)))
                        e = newPixel(x, y);
                    // Delete mode works the other way round: (4, 0) keeps its old 14 and (5, 0)
                    // loses its validity.
                    if (mode == 2 && in_half && !half_valid)
                        e = -2; // cleared: no longer valid
                    if (mode == 2 && in_empty)
                        e = -1; // the tile is gone
                }
            // Comparing the whole image also covers the tile that was not sent, which must keep
            // its old pixels in all four passes.
            EXPECT_EQ(got, expected);
        }
}

// A mosaic that cannot be merged is refused before any band changes.
TEST_F(SvRasterUpdate, AMosaicWithoutSpatialReferenceIsRefused) {
    // The table is the one from SetUp, whose raster column has no spatial reference.
    s->insertRow(1, 1, 100);
    RasterUpdate* op = nullptr;
    // The client sends its attributes and reads nothing. The refusal comes before any band list,
    // so waiting for a count here would never end.
    auto client = [&] {
        ASSERT_NO_FATAL_FAILURE(
            sendAttr(s->pair.client, s->columnId, imageAttr(ZE_ENVELOPE{0, 0, 7, 7}, 1)));
    };
    EXPECT_EQ(s->updateRow(1, &op, client), -303);
    // The text the client reads with the stream's extended error.
    EXPECT_EQ(s->stream->streamError.zel_error, -303);
    // A refused operation is ended like any other before the stored bands are checked.
    RasterUpdate_rollback(op);
    EXPECT_EQ(bandRows(), "100/1");
}

// A pyramid-only update gives a band without pyramid its level 1, the
// nearest reduction of level 0; the commit keeps it, the rollback deletes
// it and gives the band its old definition back.
TEST_F(SvRasterUpdate, APyramidOnlyUpdateBuildsLevelOneUntilTheRollback) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        const LONG row = commit ? 1 : 2, raster = row, band_id = 100 * row;
        ZE_RASTERINFO r{};
        std::memcpy(r.tag, "RaS", 4);
        r.raster_id = raster;
        r.column_id = s->columnId;
        ASSERT_EQ(DB_raster_def_insert(s->conn(), &r), 0);
        ZE_RASBANDINFO band = gridBand(band_id, raster, s->columnId);
        // Replaces the extent gridBand has set by one that covers no area, the same one the client
        // sends below. Building the pyramid works on pixels and does not depend on a position.
        band.envelope = ZE_ENVELOPE{1, 1, 0, 0};
        ASSERT_EQ(DB_rasterband_def_insert(s->conn(), &band), 0);
        ZelRasterBand view(&band);
        tarnex::ZelRasterTile coder(view, nullptr);
        ASSERT_EQ(DB_stream_set_rastercolumn_id(s->stream->dbStream, s->columnId), 0);
        ASSERT_EQ(db_raster_edit_setup(s->stream->dbStream), 0);
        // Real encoded pixels are needed here, because level 1 is computed from them and decoded
        // again below.
        for (int k = 0; k < 4; ++k) {
            std::vector<unsigned char> px(size_t(coder.dataBytes()));
            for (int i = 0; i < kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile; ++i)
                px[size_t(i)] =
                    oldPixel((k % 2) * kRasbndUtilUpdateTestTile + i % kRasbndUtilUpdateTestTile,
                             (k / 2) * kRasbndUtilUpdateTestTile + i / kRasbndUtilUpdateTestTile);
            const long n = coder.encode(px.data(), coder.dataBytes(), 75);
            std::vector<char> buffer(size_t(n) + 4);
            std::memcpy(buffer.data() + 4, coder.encoded() + 4, size_t(n));
            ASSERT_EQ(DB_execute_insert_tile(s->stream->dbStream, raster, band_id, k / 2, k % 2, 0,
                                             buffer.data(), LONG(n), 1000),
                      0);
        }
        ASSERT_EQ(DB_execute_insert_tile(s->stream->dbStream, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
        ASSERT_EQ(db_transaction_commit(s->conn()), 0);
        ASSERT_EQ(rasbndUtilUpdateTestOne("INSERT INTO zel.sv_rasu (id, image) VALUES (" +
                                          std::to_string(row) + ", " + std::to_string(raster) +
                                          ") RETURNING id"),
                  std::to_string(row));

        RasterUpdate* op = nullptr;
        // The attributes describe no image: sizes, bands and pixel type stay zero, and just the
        // level, the interpolation and the envelope are filled in. No band list is read and no
        // tile sent, as the pyramid comes from what is already stored.
        auto client = [&] {
            ZE_RASTERATTR a;
            std::memset(&a, 0, sizeof a);
            std::memcpy(a.tag, "RaT", 4);
            a.input_mode = 1;
            a.max_level = 1;
            a.max_level_set = 1;
            a.interpolation = 1;
            a.envelope = ZE_ENVELOPE{1, 1, 0, 0};
            ASSERT_EQ(CH_write_long(s->pair.client, s->columnId), 0);
            ASSERT_EQ(CH_write_rasterattr(s->pair.client, &a), 0);
            CH_flush(s->pair.client);
        };
        // The last argument makes updateWhere expect the pyramid-only flag as 1 instead of its
        // usual 0.
        const int rc = s->updateRow(row, &op, client, 1);
        if (rc != 0)
            RasterUpdate_rollback(op);
        ASSERT_EQ(rc, 0);
        const std::string blk = table("blk"), b = std::to_string(band_id);
        // The level is kept in the bits above the lowest 16 of band_flags: 65536 gives 1, a value
        // below that gives 0.
        const std::string level_of_band = "SELECT (band_flags::bigint >> 16) FROM " + table("bnd") +
                                          " WHERE rasterband_id = " + b;
        EXPECT_EQ(rasbndUtilUpdateTestOne(level_of_band), "1");
        const std::vector<std::string> level1 =
            zelclient::rows("SELECT encode(substring(block_data from 5), 'hex') FROM " + blk +
                            " WHERE rasterband_id = " + b + " AND rrd_factor = 1");
        // Halving 8 x 8 pixels gives 4 x 4, which is exactly one tile.
        ASSERT_EQ(level1.size(), 1u);
        std::vector<unsigned char> bytes = rasbndUtilUpdateTestUnhex(level1[0]);
        std::vector<unsigned char> px(size_t(coder.tileBytes()));
        // The decoded length of the pixel data alone shows that the new tile is complete and has
        // no mask.
        ASSERT_EQ(coder.decode(bytes.data(), long(bytes.size()), px.data()), coder.dataBytes());
        // Each reduced pixel is the one at the odd position of its 2 x 2 block. Pixel 0 comes from
        // (1, 1), which is 10 + 1 + 8 = 19, and pixel 15 from (7, 7), which is 73. An average
        // would give other values.
        for (int i = 0; i < kRasbndUtilUpdateTestTile * kRasbndUtilUpdateTestTile; ++i)
            EXPECT_EQ(px[size_t(i)], oldPixel(2 * (i % kRasbndUtilUpdateTestTile) + 1,
                                              2 * (i / kRasbndUtilUpdateTestTile) + 1))
                << i;

        if (commit)
            RasterUpdate_commit(op);
        else
            RasterUpdate_rollback(op);
        // The band's definition and its tiles have to agree after either ending: level 1 with its
        // tile, or level 0 without it.
        EXPECT_EQ(rasbndUtilUpdateTestOne(level_of_band), commit ? "1" : "0");
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + blk +
                                          " WHERE rasterband_id = " + b + " AND rrd_factor = 1"),
                  commit ? "1" : "0");
        // Level 0 is the source of the pyramid and must survive both endings untouched in number.
        EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + blk +
                                          " WHERE rasterband_id = " + b + " AND rrd_factor = 0"),
                  "4");
    }
}

// A client that gives up during the tile transfer (its buffer carries its
// error) ends the update with that code; the request's status is then the
// one answer it reads, and the rollback leaves the raster as it was.
TEST_F(SvRasterUpdate, AClientThatGivesUpLeavesTheRasterAsItWas) {
    s->insertRow(1, 1, 100);
    RasterUpdate* op = nullptr;
    // The client follows the exchange up to the band list, so the server has already prepared the
    // new band when the error arrives. That makes the rollback below undo real work.
    auto client = [&] {
        ASSERT_NO_FATAL_FAILURE(
            sendAttr(s->pair.client, s->columnId, imageAttr(ZE_ENVELOPE{1, 1, 0, 0}, 0, 1)));
        LONG count = 0;
        ASSERT_EQ(CH_read_long(s->pair.client, &count), 0);
        ASSERT_EQ(count, 1);
        ZE_RASBANDINFO band;
        LONG got = 0;
        ASSERT_EQ(CH_read_rasterband_list(s->pair.client, &band, 1, &got), 0);
        ZelRasterBuffer* buf = nullptr;
        ASSERT_EQ(RB_init(&buf, kRasbndUtilUpdateTestRasterBuffer, s->pair.client, nullptr), 0);
        RB_reset(buf);
        // The buffer holds no tile. It is marked as the last one and carries the error, so the
        // server neither waits for more data nor takes the empty transfer for a finished image.
        RB_set_last(buf);
        RB_set_error(buf, -13);
        ASSERT_EQ(RB_send_buffer(buf), 0);
        CH_flush(s->pair.client);
        RB_free(&buf);
    };
    // The client's code comes back unchanged as the result of the update.
    EXPECT_EQ(s->updateRow(1, &op, client), -13);
    EXPECT_EQ(s->stream->rasterAnswered, 0);
    RasterUpdate_rollback(op);
    EXPECT_EQ(bandRows(), "100/1");
    EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk") +
                                      " WHERE rasterband_id = 100"),
              "4");
    // Four tiles in the whole table, the same four as in band 100, prove that nothing of the new
    // band was left.
    EXPECT_EQ(rasbndUtilUpdateTestOne("SELECT count(*) FROM " + table("blk")), "4");
}

// The row a table update names must exist and be the only one: none is
// -1005, two are -83; the client has then sent its attribute only and
// takes the request's status as the answer.
TEST_F(SvRasterUpdate, TheUpdatedRowMustBeOneRow) {
    s->insertRow(1, 1, 100);
    // The second row exists so that the condition ID > 0 below matches more than one.
    s->insertRow(2, 2, 200);
    struct Case {
        const char16_t* where;
        int expected;
    } cases[] = {{u"ID = 9", -1005}, {u"ID > 0", -83}};
    for (const Case& k : cases) {
        // A fresh operation for each case, ended at the bottom of the loop, so the second case
        // does not start on the remains of the first.
        RasterUpdate* op = nullptr;
        auto client = [&] {
            ASSERT_NO_FATAL_FAILURE(
                sendAttr(s->pair.client, s->columnId, imageAttr(ZE_ENVELOPE{1, 1, 0, 0})));
        };
        EXPECT_EQ(s->updateWhere(k.where, &op, client), k.expected);
        EXPECT_EQ(s->stream->rasterAnswered, 0);
        RasterUpdate_rollback(op);
    }
    // Neither row was touched, not even the first of the two that matched.
    EXPECT_EQ(bandRows(), "100/1;200/2");
}
