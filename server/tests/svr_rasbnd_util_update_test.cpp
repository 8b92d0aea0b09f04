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

// Plays both ends of a raster update in one process and checks the stored rows with SQL.
// UpdateServer holds the handle, the stream and the table, while Client speaks for the other end
// of the channel pair. makeTable comes first, since it sets the columnId that insertRow, the
// client and the table names depend on; insertRow then stores the old state. updateRow runs the
// server's part on a second thread while the client's part runs on the calling thread, and the
// RasterUpdate it hands out is ended by commit or rollback. An image of 8 in tiles of 4 gives 2 x
// 2 tiles, hence the four tiles per band throughout.
enum : LONG { kRasterBuffer = 4096, kTile = 4, kImage = 8 };

std::string one(const std::string& sql) {
    const std::vector<std::string> r = zelclient::rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
}

// A server on the installed instance with one stream on a channel pair and
// the table sv_rasu (ID, IMAGE) with its raster column.
struct UpdateServer : svtest::OpenedServer {
    _SV_StreamRecord* stream = nullptr;
    // Owns the channel that h->channel points to; as a member it is destroyed before the base
    // class, which is why the destructor clears that pointer.
    ChanlTestPair pair;
    LONG columnId = 0;
    // Stays -1 when the constructor returns early, so SetUp's check for 0 also catches a stream
    // that was never created.
    int ready = -1;
    ZES_ROW_BANDLIST value; // the row's raster value

    // ASSERT macros need a function returning void and can't be used in a constructor, so the
    // outcome is left in opened and ready for SetUp to check.
    UpdateServer() {
        if (!opened)
            return;
        h->clientRelease = 92011;
        h->channel = pair.server;
        h->streamSpec[SV_SPEC_MIN_SIZE] = 64 * 1024;
        h->streamSpec[SV_SPEC_MAX_SIZE] = 64 * 1024;
        h->streamSpec[SV_SPEC_MIN_OBJECTS] = 1;
        h->streamSpec[SV_SPEC_MAX_ARRAY_SIZE] = 100;
        h->streamSpec[SV_SPEC_STREAM_POOL_SIZE] = 2;
        // The same size that Client passes to RB_init for its own buffer.
        h->streamSpec[SV_SPEC_RASTER_BUF_SIZE] = kRasterBuffer;
        ready = stream_create(h, &stream, 0);
    }
    // The body runs before the base class is destroyed, so the streams go while the handle still
    // exists.
    ~UpdateServer() {
        destroy_server_streams(h);
        h->channel = nullptr;
    }
    _DB_ConnectionRecord* conn() { return h->dbConnection; }

    // Clears what an earlier run left behind, then creates and registers the table and adds its
    // raster column. An ASSERT that fails here leaves only this method, but gtest doesn't start a
    // test body after a fatal failure during SetUp.
    void makeTable() {
        // The result is ignored, as there is no table to drop on a first run.
        db_execute_ddlsql(conn(), u"DROP TABLE sv_rasu", 0, DB_EXEC_COMMIT);
        if (h->registry == nullptr) {
            ASSERT_EQ(registry_create(h, &h->registry), 0);
        }
        registration_delete(h->registry, u"sv_rasu");
        // An old row would also match the query at the end of this method, which takes the first
        // row it gets and could then pick up a stale column id.
        db_execute_ddlsql(conn(), u"DELETE FROM zel.raster_columns WHERE table_name = 'SV_RASU'", 0,
                          DB_EXEC_COMMIT);
        ZE_COLUMN_DEFW id;
        std::memset(&id, 0, sizeof id);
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
        // The request is written and flushed before the server starts, so it finds the whole
        // message waiting and needs no client running beside it.
        ASSERT_EQ(CH_write_rastercolumn(pair.client, &c), 0);
        CH_flush(pair.client);
        auto server = std::async(std::launch::async, [this] { return SV_rastercolumn_create(h); });
        // Waits at once, so the handle isn't used from two threads.
        ASSERT_EQ(server.get(), 0);
        // The reply may still sit in the server's buffer; without this flush the read below could
        // wait for it. The outcome is checked twice, as the return value and as the status sent to
        // the client.
        CH_flush(pair.server);
        LONG status = -1;
        ASSERT_EQ(CH_read_long(pair.client, &status), 0);
        ASSERT_EQ(status, 0);
        columnId = std::stoi(
            one("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'SV_RASU'"));
    }

    // Row `id` stored with raster `raster` (0: NULL) of one band `band`
    // whose four level-0 tiles are written through the tile insert.
    void insertRow(LONG id, LONG raster, LONG band) {
        // With raster 0 no definitions or tiles are stored, and the row gets NULL in its image
        // column.
        if (raster > 0) {
            ZE_RASTERINFO r{};
            // Four bytes: the three letters and the terminator.
            std::memcpy(r.tag, "RaS", 4);
            r.raster_id = raster;
            r.column_id = columnId;
            ASSERT_EQ(DB_raster_def_insert(conn(), &r), 0);
            ZE_RASBANDINFO b{};
            std::memcpy(b.tag, "BnD", 4);
            b.values[ZE_RASBAND_ID] = band;
            b.values[ZE_RASBAND_SEQUENCE] = 1;
            b.values[ZE_RASBAND_TYPES] = 64 << 16;
            b.values[ZE_RASBAND_WIDTH] = kImage;
            b.values[ZE_RASBAND_HEIGHT] = kImage;
            b.values[ZE_RASBAND_BLOCK_WIDTH] = kTile;
            b.values[ZE_RASBAND_BLOCK_HEIGHT] = kTile;
            b.raster_id = raster;
            b.column_id = columnId;
            b.envelope = ZE_ENVELOPE{1, 1, 0, 0};
            ASSERT_EQ(DB_rasterband_def_insert(conn(), &b), 0);
            // The stream is tied to the raster column first, then set up for editing, and only
            // then given tiles.
            ASSERT_EQ(DB_stream_set_rastercolumn_id(stream->dbStream, columnId), 0);
            ASSERT_EQ(db_raster_edit_setup(stream->dbStream), 0);
            for (LONG k = 0; k < 4; ++k) {
                // Six data bytes follow four zero bytes, and 6 is the length passed on. The digit
                // made from k differs from tile to tile, so a lost or swapped tile shows when the
                // contents are compared.
                char tile[4 + 6] = {0, 0, 0, 0, 'o', 'l', 'd', char('0' + band), char('0' + k), 0};
                // k / 2 is the row and k % 2 the column: k = 0, 1, 2, 3 gives (0,0), (0,1), (1,0),
                // (1,1).
                ASSERT_EQ(DB_execute_insert_tile(stream->dbStream, raster, band, k / 2, k % 2, 0,
                                                 tile, 6, 100),
                          0);
            }
            ASSERT_EQ(DB_execute_insert_tile(stream->dbStream, 0, 0, 0, 0, 0, nullptr, 0, 0), 0);
        }
        // Committed before the table row is added through one(), which isn't given this
        // connection.
        ASSERT_EQ(db_transaction_commit(conn()), 0);
        const std::string value = raster > 0 ? std::to_string(raster) : "NULL";
        // RETURNING makes the insert answer with a row, so comparing the id shows that it took
        // place.
        ASSERT_EQ(one("INSERT INTO zel.sv_rasu (id, image) VALUES (" + std::to_string(id) + ", " +
                      value + ") RETURNING id"),
                  std::to_string(id));
    }

    // The raster update of row `id` (its raster value present): the entry's
    // status, the operation in *op.
    int updateRow(LONG id, RasterUpdate** op, const std::function<void()>& client) {
        // The name list takes pointers to writable characters, so the name lives in a local string
        // and not in a literal.
        std::u16string b = u"IMAGE";
        WCHAR* names[1] = {&b[0]};
        const std::u16string where = u"ID = " + dbtest::W(std::to_string(id).c_str());
        EXPECT_EQ(init_update_table(stream, u"sv_rasu", 1, names, where.c_str()), 0);
        STREAM_ROW& row = stream->edit->row;
        EXPECT_EQ(row.num_columns, 1);
        // This method returns a value, so ASSERT can't be used; the explicit return keeps the code
        // below from touching a column that isn't there.
        if (row.num_columns != 1)
            return -1;
        // The column as the stream describes a registered raster column.
        const LONG described = row.column_defs[0].zel_type;
        // Changed for this call only; the described type goes back in once the server is done.
        row.column_defs[0].zel_type = ZE_RASTER_TYPE;
        std::memset(&value, 0, sizeof value);
        // The row borrows the member value for the update. The pointer to the row's own storage is
        // restored below, so the stream doesn't keep pointing into this object.
        row.values[0] = &value;
        row.indicators[0] = 2;
        int pyramid_only = -1;
        // The two sides must run at the same time: the server needs the client's attributes, and
        // the client then waits for the server's band list. One after the other, the first would
        // wait for ever. The references captured here stay valid because get() is called before
        // the method returns.
        auto server = std::async(std::launch::async, [this, op, &pyramid_only] {
            return RasterUpdateTable_run(stream, op, &pyramid_only);
        });
        client();
        const int rc = server.get();
        row.values[0] = row.value_storage[0];
        row.column_defs[0].zel_type = described;
        // Frees the band list left in value, so it can't be used after this method; the null keeps
        // a stale pointer out of the member.
        ZES_free(value.bands);
        value.bands = nullptr;
        // Looked at only after success, when 0 means that the update was not taken as one of the
        // pyramid alone.
        if (rc == 0) {
            EXPECT_EQ(pyramid_only, 0);
        }
        return rc;
    }
};

// The client's side of the exchange after a row: an 8 x 8 unsigned 8-bit
// image in 4 x 4 tiles whose pixels are seed + x + 8 y, without pyramid.
struct Client {
    ChanlTestPair& pair;
    // The band list as the server sent it; the tests read the new band id and the raster id from
    // here after the exchange.
    std::vector<ZE_RASBANDINFO> bands;

    explicit Client(ChanlTestPair& p) : pair(p) {}

    // The order is fixed by the exchange: column id and attributes go out, the band count and list
    // come back, and then the tiles follow, since they need the band id the server has assigned.
    void run(LONG column_id, int seed) {
        ZE_RASTERATTR a;
        // Every field that isn't set below goes out as zero.
        std::memset(&a, 0, sizeof a);
        std::memcpy(a.tag, "RaT", 4);
        a.input_mode = 1;
        a.tile_width = a.tile_height = kTile;
        a.image_width = a.image_height = kImage;
        a.bands = 1;
        a.pixel_type = ZE_PIXEL_8BIT_U;
        a.max_level_set = 1;
        a.envelope = ZE_ENVELOPE{1, 1, 0, 0};
        ASSERT_EQ(CH_write_long(pair.client, column_id), 0);
        ASSERT_EQ(CH_write_rasterattr(pair.client, &a), 0);
        // The server can't answer what is still in the buffer, so flush before reading.
        CH_flush(pair.client);
        LONG count = 0;
        ASSERT_EQ(CH_read_long(pair.client, &count), 0);
        ASSERT_EQ(count, 1);
        bands.resize(1);
        LONG got = 0;
        ASSERT_EQ(CH_read_rasterband_list(pair.client, bands.data(), 1, &got), 0);
        // The tile encoder is built from the band the server sent back, so the tiles follow the
        // server's definition and not the client's request.
        ZelRasterBand band(&bands[0]);
        tarnex::ZelRasterTile t(band, nullptr);
        ZelRasterBuffer* buf = nullptr;
        ASSERT_EQ(RB_init(&buf, kRasterBuffer, pair.client, nullptr), 0);
        RB_reset(buf);
        for (int k = 0; k < 4; ++k) {
            // Pixels are numbered across the whole image. With seed 100, the pixel x = 1, y = 2 of
            // tile k = 3 is 100 + 4 + 1 + 8 * (4 + 2) = 153. The highest value is 163, which still
            // fits in 8 bits.
            std::vector<unsigned char> px(size_t(t.dataBytes()));
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x)
                    px[size_t(y * kTile + x)] = static_cast<unsigned char>(
                        seed + (k % 2) * kTile + x + 8 * ((k / 2) * kTile + y));
            const long n = t.encode(px.data(), t.dataBytes(), 75);
            ZE_RASTILEINFO tile;
            std::memset(&tile, 0, sizeof tile);
            tile.band_id = bands[0].values[ZE_RASBAND_ID];
            tile.types = static_cast<ULONG>(bands[0].values[ZE_RASBAND_TYPES]);
            tile.row = k / 2;
            tile.column = k % 2;
            // The pixel data starts four bytes into the encoded buffer.
            tile.pixels = t.encoded() + 4;
            tile.length = static_cast<LONG>(n);
            tile.num_pixels = kTile * kTile;
            ASSERT_EQ(RB_put_tile(buf, &tile, kTile, kTile, 0, 0, 0), 0);
        }
        // The mark has to be on the buffer before it is sent, since it travels with it.
        RB_set_last(buf);
        ASSERT_EQ(RB_send_buffer(buf), 0);
        CH_flush(pair.client);
        RB_free(&buf);
    }
};

class SvRasterUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to stand in SetUp itself, where a skip also keeps the test body from running; the
        // server is built only after it.
        SV_LOOP_NEED_ROLES();
        s = std::make_unique<UpdateServer>();
        ASSERT_TRUE(s->opened);
        ASSERT_EQ(s->ready, 0);
        s->makeTable();
    }
    // Names follow the column id: "bnd" with column 5 gives zel.zel_bnd_5.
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
    // A pointer, so that no server is opened before SetUp has found the roles.
    std::unique_ptr<UpdateServer> s;
};

} // namespace

// The replacing update keeps the raster id; its commit leaves only the new
// band and its tiles, its rollback only the old one, back in the raster.
TEST_F(SvRasterUpdate, AReplacedRasterKeepsItsOldBandUntilCommitOrRollback) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        const LONG row = commit ? 1 : 2;
        // The passes share one server and its tables, so each has ids of its own: row 1 with band
        // 100, row 2 with band 200. For the same reason the queries below filter by band and don't
        // count whole tables.
        const LONG raster = row, old_band = 100 * row;
        s->insertRow(row, raster, old_band);
        const std::string r = std::to_string(raster), o = std::to_string(old_band);
        // Keeps the old tiles as hex text, to be compared byte for byte after the rollback; the
        // check for "" makes sure that there is something to compare.
        const std::string old_tiles =
            zelclient::joinedRows("SELECT encode(block_data, 'hex') FROM " + table("blk") +
                                  " WHERE rasterband_id = " + o + " ORDER BY row_nbr, col_nbr");
        ASSERT_NE(old_tiles, "");

        RasterUpdate* op = nullptr;
        Client second(s->pair);
        const int rc = s->updateRow(row, &op, [&] { second.run(s->columnId, 100); });
        // A failed update is undone before the ASSERT below leaves the test.
        if (rc != 0)
            RasterUpdate_rollback(op);
        ASSERT_EQ(rc, 0);
        ASSERT_NE(op, nullptr);
        ASSERT_EQ(second.bands.size(), 1u);
        // The raster id stays the same, so the value in the table row needs no change.
        EXPECT_EQ(second.bands[0].raster_id, raster);
        const LONG new_band = second.bands[0].values[ZE_RASBAND_ID];
        ASSERT_NE(new_band, old_band);
        const std::string n = std::to_string(new_band);
        // Both bands are stored; only the new one belongs to the raster.
        EXPECT_EQ(one("SELECT raster_id FROM " + table("bnd") + " WHERE rasterband_id = " + n), r);
        // The old band no longer carries the raster's id, while its four tiles are still counted
        // below.
        EXPECT_NE(one("SELECT raster_id FROM " + table("bnd") + " WHERE rasterband_id = " + o), r);
        EXPECT_EQ(one("SELECT count(*) FROM " + table("blk") + " WHERE rasterband_id = " + o), "4");
        EXPECT_EQ(one("SELECT count(*) FROM " + table("blk") + " WHERE rasterband_id = " + n), "4");

        if (commit)
            RasterUpdate_commit(op);
        else
            RasterUpdate_rollback(op);
        // One set of checks serves both passes, with the roles of the two bands exchanged.
        const LONG kept = commit ? new_band : old_band;
        const LONG gone = commit ? old_band : new_band;
        EXPECT_EQ(one("SELECT raster_id FROM " + table("bnd") +
                      " WHERE rasterband_id = " + std::to_string(kept)),
                  r);
        EXPECT_EQ(one("SELECT count(*) FROM " + table("bnd") +
                      " WHERE rasterband_id = " + std::to_string(gone)),
                  "0");
        EXPECT_EQ(one("SELECT count(*) FROM " + table("blk") +
                      " WHERE rasterband_id = " + std::to_string(gone)),
                  "0");
        EXPECT_EQ(one("SELECT count(*) FROM " + table("blk") +
                      " WHERE rasterband_id = " + std::to_string(kept)),
                  "4");
        // After a rollback a count of four isn't enough; the contents must be the old ones too.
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
    // Raster 0 stores NULL, so no band or tile exists before the update.
    s->insertRow(7, 0, 0);
    RasterUpdate* op = nullptr;
    Client c(s->pair);
    const int rc = s->updateRow(7, &op, [&] { c.run(s->columnId, 50); });
    if (rc != 0)
        RasterUpdate_rollback(op);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(c.bands.size(), 1u);
    // The client never chose this id; it comes from the band the server sent.
    const std::string r = std::to_string(c.bands[0].raster_id);
    EXPECT_EQ(one("SELECT count(*) FROM " + table("ras") + " WHERE raster_id = " + r), "1");
    // No filter is needed: SetUp has made a new raster column, and this update is the only one to
    // write tiles for it.
    EXPECT_EQ(one("SELECT count(*) FROM " + table("blk")), "4");
    RasterUpdate_rollback(op);
    EXPECT_EQ(one("SELECT count(*) FROM " + table("ras") + " WHERE raster_id = " + r), "0");
    EXPECT_EQ(one("SELECT count(*) FROM " + table("blk")), "0");
    // No band rows at all join to an empty string.
    EXPECT_EQ(bandRows(), "");
}
