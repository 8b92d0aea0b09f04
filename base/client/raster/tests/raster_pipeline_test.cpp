// The client's raster pipelines against a crafted peer: the test plays the
// server on the far end of a socket pair, on a thread of its own, reading
// what the insert sends after its row (attribute, tile buffers) and
// answering (band list, acknowledgements, final status), or answering a
// raster query with tile buffers. Images are checked pixel for pixel
// against what the caller's callback delivered.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChanlTestPair.h"
#include "RowHolder.h"
#include "rasbnd_util.h"
#include "rascodec.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zeldataapi.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelstream_int.h"

namespace {

typedef std::vector<unsigned char> Bytes;

ZE_COLUMN_DEFW rpColumn(const char16_t* name, LONG type) {
    ZE_COLUMN_DEFW d{};
    for (int i = 0; name[i] != 0 && i < ZE_MAX_COLUMN_LEN - 1; ++i)
        d.column_name[i] = name[i];
    d.zel_type = type;
    d.size = type == ZE_INT32_TYPE ? 10 : 0;
    d.nulls_allowed = 1;
    return d;
}

// A band as the server describes it: 8-bit, LZ77-coded tiles of tile x
// tile pixels.
ZE_RASBANDINFO rpBand(LONG id, LONG number, LONG w, LONG h, LONG tile,
                      ULONG types = raspix::word(ZE_PIXEL_8BIT_U, 1, 0)) {
    ZE_RASBANDINFO b;
    ZES_initialize_rasbandinfo(&b);
    b.values[ZE_RASBAND_ID] = id;
    b.values[ZE_RASBAND_SEQUENCE] = number;
    b.values[ZE_RASBAND_WIDTH] = w;
    b.values[ZE_RASBAND_HEIGHT] = h;
    b.values[ZE_RASBAND_BLOCK_WIDTH] = tile;
    b.values[ZE_RASBAND_BLOCK_HEIGHT] = tile;
    b.values[ZE_RASBAND_TYPES] = static_cast<LONG>(types);
    b.raster_id = 31;
    b.column_id = 4;
    return b;
}

// A connection over the client end of a socket pair with one stream.
struct RpPeer {
    ChanlTestPair pair;
    ZE_CONNECTION c = nullptr;
    ZE_STREAM s = nullptr;
    explicit RpPeer(LONG release = 92011, LONG client_release = 89106)
        : pair(release, client_release) {
        LONG c1 = 0, c2 = 0;
        ZES_connection_make_checks(&c, &c1, &c2);
        EXPECT_EQ(ZES_connection_make(c1, c2, &c), 0);
        c->channel = pair.client;
        c->server_release.release = release;
        c->stream_pool_size = 0;
    }
    ~RpPeer() {
        if (s != nullptr) {
            // The stream goes with the connection, without the server.
            ZES_destroy_streams(s);
            c->streams = nullptr;
            c->buffer_pool = nullptr;
        }
        c->channel = nullptr;
        S_RemoveConnection(c);
        S_FreeHandle(c);
    }
    void longs(std::initializer_list<LONG> values) {
        for (LONG v : values)
            CH_write_long(pair.server, v);
        CH_flush(pair.server);
    }
    // CreateStream's answer with a raster buffer of the given capacity.
    void create(LONG raster_bytes) {
        longs({7, 1024, 4096, 1, raster_bytes});
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        pair.drain();
    }
    // An insert stream of an id and a raster column.
    void editStream() {
        const std::vector<ZE_COLUMN_DEFW> defs = {rpColumn(u"ID", ZE_INT32_TYPE),
                                                  rpColumn(u"IMG", ZE_RASTER_TYPE)};
        longs({0, 0}); // the status, no engine row ids
        CH_write_column_def(pair.server, 2, defs.data());
        longs({4}); // the raster column id
        const WCHAR* cols[] = {u"ID", u"IMG"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"IMAGES", 2, cols), 0);
        pair.drain();
    }
    // An update-row stream of a raster column (the row id follows it).
    void updateStream(LONG* row_id) {
        const std::vector<ZE_COLUMN_DEFW> defs = {rpColumn(u"IMG", ZE_RASTER_TYPE),
                                                  rpColumn(u"OBJECTID", ZE_INT32_TYPE)};
        longs({0});
        CH_write_column_def(pair.server, 2, defs.data());
        longs({4}); // the raster column id
        const WCHAR* cols[] = {u"IMG"};
        ASSERT_EQ(ZE_stream_update_rowW(s, u"IMAGES", row_id, 1, cols), 0);
        pair.drain();
    }
    void expectFrame(LONG opcode) {
        LONG op = 0, id = 0;
        ASSERT_EQ(CH_read_command(pair.server, &op), 0);
        EXPECT_EQ(op, opcode);
        ASSERT_EQ(CH_read_long(pair.server, &id), 0);
        EXPECT_EQ(id, 7);
    }
};

// The image a callback hands out, scan line by scan line (lines at once).
struct RpImage {
    LONG width = 0, height = 0, bytes_per_pixel = 1;
    int lines = 1;
    Bytes pixels;
    LONG next = 0;
    LONG fail_at = -1; // the scan line whose call fails (with 7)
    int calls = 0;
    RpImage(LONG w, LONG h, LONG bpp = 1) : width(w), height(h), bytes_per_pixel(bpp) {
        pixels.resize(static_cast<size_t>(w * h * bpp));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>((i * 7 + i / 13) & 0xff);
    }
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        RpImage* im = static_cast<RpImage*>(data);
        ++im->calls;
        if (im->fail_at >= 0 && im->next >= im->fail_at)
            return 7;
        LONG n = std::min<LONG>(im->lines, im->height - im->next);
        *count = n * im->width * im->bytes_per_pixel;
        *px = im->pixels.data() + im->next * im->width * im->bytes_per_pixel;
        im->next += n;
        return 0;
    }
};

// An input raster attribute record of one 8-bit band.
struct RpAttr {
    ZE_RASTERATTR* a = nullptr;
    RpAttr(LONG w, LONG h, LONG tile, RpImage* image, LONG bands = 1) {
        EXPECT_EQ(ZE_rasterattr_create(&a, 1), 0);
        EXPECT_EQ(ZE_rasterattr_set_image_size(a, w, h, bands), 0);
        EXPECT_EQ(ZE_rasterattr_set_tile_size(a, tile, tile), 0);
        EXPECT_EQ(ZE_rasterattr_set_pixel_type(a, ZE_PIXEL_8BIT_U), 0);
        if (image != nullptr) {
            EXPECT_EQ(ZE_rasterattr_set_callback(a, &RpImage::callback, image), 0);
        }
    }
    ~RpAttr() { ZE_rasterattr_free(a); }
};

// What the playing server saw of one raster exchange.
struct RpSeen {
    LONG column_id = 0;
    ZE_RASTERATTR attr{};
    int buffers = 0;
    int marked_last = 0; // buffers with the last mark
    int last_at = -1;    // index of the first such buffer
    LONG last_error = 0; // the error code of the last buffer
    std::vector<ZE_RASTILEINFO> tiles;
    std::vector<Bytes> bytes; // decoded
    bool row_ok = false;
};

// How the playing server answers.
struct RpScript {
    std::vector<ZE_RASBANDINFO> bands;
    LONG capacity = 0;
    LONG ack_error_at = -1; // the buffer whose acknowledgement is this error
    LONG ack_error = -51;
    bool status_after_attr = false;
    bool cut_after_bands = false; // the channel breaks after the band list
    bool expect_row = true;
    LONG opcode = ZEL_CMD_ExecuteInsertTable;
    std::vector<LONG> row_types = {ZE_INT32_TYPE, ZE_RASTER_TYPE};
    int raster_column = 1;
    bool attribute_only = false; // a pyramid-only update: the status follows
};

// Plays the server of one insert execution.
void rpServeInsert(RpPeer& p, const RpScript& k, RpSeen& seen) {
    ZES_CHANNEL* ch = p.pair.server;
    LONG op = 0, id = 0;
    if (CH_read_command(ch, &op) != 0 || op != k.opcode || CH_read_long(ch, &id) != 0)
        return;
    if (k.expect_row) {
        RowHolder row(k.row_types);
        if (ZES_read_out_of_band_row(ch, &row.row, 1) != 0)
            return;
        const ZES_ROW_BANDLIST* l = row.at<ZES_ROW_BANDLIST>(k.raster_column);
        seen.row_ok =
            row.row.indicators[k.raster_column] == ZE_IND_PRESENT && l != nullptr && l->count == 0;
    }
    if (CH_read_long(ch, &seen.column_id) != 0 || CH_read_rasterattr(ch, &seen.attr) != 0)
        return;
    if (seen.attr.colormap_length > 0) {
        Bytes cm(static_cast<size_t>(seen.attr.colormap_length));
        CH_read_block(ch, cm.data(), seen.attr.colormap_length);
    }
    if (k.status_after_attr)
        CH_write_long(ch, 0);
    if (k.attribute_only) {
        CH_write_long(ch, 0); // the row's status
        CH_flush(ch);
        return;
    }
    CH_write_long(ch, static_cast<LONG>(k.bands.size()));
    CH_write_rasterband_list(ch, k.bands.data(), static_cast<LONG>(k.bands.size()));
    CH_flush(ch);
    if (k.cut_after_bands) {
        shutdown(p.pair.fds[1], SHUT_WR);
        return;
    }
    ZelRasterBuffer b(static_cast<unsigned long>(k.capacity), ch, nullptr);
    for (;;) {
        try {
            b.receive();
        } catch (int) {
            return;
        }
        const int index = seen.buffers++;
        const bool last = b.m_status[1] > 0;
        for (;;) {
            ZE_RASTILEINFO t{};
            Bytes out(static_cast<size_t>(k.capacity) * 4);
            t.pixels = out.data();
            t.length = static_cast<LONG>(out.size());
            int rc = 0;
            try {
                rc = b.getTileRegular(t);
            } catch (int code) {
                rc = code;
            }
            if (rc != 0)
                break;
            out.resize(static_cast<size_t>(t.length));
            seen.tiles.push_back(t);
            seen.bytes.push_back(out);
        }
        if (last) {
            ++seen.marked_last;
            if (seen.last_at < 0)
                seen.last_at = index;
            seen.last_error = b.m_status[0];
            CH_write_long(ch, 0); // the row's status (or what close reads)
            CH_flush(ch);
            return;
        }
        CH_write_long(ch, index == k.ack_error_at ? k.ack_error : 0);
        CH_flush(ch);
        if (index == k.ack_error_at) {
            CH_write_long(ch, 0); // what the client reads after an error
            CH_flush(ch);
            return;
        }
    }
}

// The image the received tiles make, band 0 at level 0: tiles are placed
// at (row, column) minus the first tile; pixels outside a tile's mask stay
// 0xEE.
Bytes rpAssemble(const RpSeen& seen, LONG w, LONG h, LONG tile, LONG x_off = 0, LONG y_off = 0,
                 LONG first_col = 0, LONG first_row = 0) {
    Bytes img(static_cast<size_t>(w * h), 0xEE);
    const LONG pixels = tile * tile;
    for (size_t k = 0; k < seen.tiles.size(); ++k) {
        const ZE_RASTILEINFO& t = seen.tiles[k];
        const Bytes& b = seen.bytes[k];
        const bool masked = static_cast<LONG>(b.size()) > pixels;
        for (LONG r = 0; r < tile; ++r)
            for (LONG c = 0; c < tile; ++c) {
                const LONG i = r * tile + c;
                if (masked && (b[static_cast<size_t>(pixels + i / 8)] & (0x80 >> (i % 8))) == 0)
                    continue;
                const LONG x = (t.column - first_col) * tile + c - x_off;
                const LONG y = (t.row - first_row) * tile + r - y_off;
                if (x >= 0 && x < w && y >= 0 && y < h && static_cast<size_t>(i) < b.size())
                    img[static_cast<size_t>(y * w + x)] = b[static_cast<size_t>(i)];
            }
    }
    return img;
}

// A thread joined when it goes out of scope, also after a failed
// assertion.
struct RpThread {
    std::thread t;
    template <class Fn> explicit RpThread(Fn fn) : t(fn) {}
    ~RpThread() { join(); }
    void join() {
        if (t.joinable())
            t.join();
    }
};

// Binds the attribute to the raster column and executes on a server
// thread.
int rpExecute(RpPeer& p, ZE_RASTERATTR* attr, const RpScript& k, RpSeen& seen) {
    LONG id = 5;
    SHORT ind_id = ZE_IND_PRESENT, ind_img = ZE_IND_PRESENT;
    EXPECT_EQ(ZE_stream_bind_input_column(p.s, 1, &id, &ind_id), 0);
    EXPECT_EQ(ZE_stream_bind_input_column(p.s, 2, attr, &ind_img), 0);
    RpThread server([&] { rpServeInsert(p, k, seen); });
    const int rc = ZE_stream_execute(p.s);
    server.join();
    return rc;
}

// The stream's extended error text (the server, asked for a newer one,
// has none).
std::u16string rpExtended(RpPeer& p) {
    p.longs({0});
    ZE_ERRORW e{};
    EXPECT_EQ(ZE_stream_get_ext_errorW(p.s, &e), 0);
    p.expectFrame(ZEL_CMD_GetstreamError);
    return std::u16string(e.err_msg2);
}

} // namespace

// An image cut into tiles: every tile position once, coded, in buffers
// acknowledged one by one, only the last marked; the server's tiles make
// the caller's image again pixel for pixel, and the raster id is the
// stream's last inserted one.
TEST(RasterPipeline, AnInsertSendsItsImageInTilesAndMarksTheLastBuffer) {
    struct Case {
        const char* what;
        LONG w, h, tile;
        int lines;
        LONG capacity;
    } cases[] = {
        {"one line a call, small buffers", 10, 7, 4, 1, 200},
        {"three lines a call", 10, 7, 4, 3, 200},
        {"one tile exactly", 8, 8, 8, 8, 4096},
        {"one buffer for all", 33, 20, 16, 5, 65536},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RpPeer p;
        p.create(k.capacity);
        p.editStream();
        RpImage image(k.w, k.h);
        image.lines = k.lines;
        RpAttr attr(k.w, k.h, k.tile, &image);
        RpScript script;
        script.bands = {rpBand(11, 1, k.w, k.h, k.tile)};
        script.capacity = k.capacity;
        RpSeen seen;
        ASSERT_EQ(rpExecute(p, attr.a, script, seen), 0);
        EXPECT_TRUE(seen.row_ok);
        EXPECT_EQ(seen.column_id, 4);
        EXPECT_EQ(seen.attr.image_width, k.w);
        const LONG across = (k.w + k.tile - 1) / k.tile, down = (k.h + k.tile - 1) / k.tile;
        EXPECT_EQ(static_cast<LONG>(seen.tiles.size()), across * down);
        std::set<std::pair<LONG, LONG>> positions;
        for (const ZE_RASTILEINFO& t : seen.tiles) {
            EXPECT_EQ(t.band_id, 11);
            EXPECT_EQ(t.level, 0);
            positions.insert({t.row, t.column});
        }
        EXPECT_EQ(static_cast<LONG>(positions.size()), across * down);
        EXPECT_EQ(seen.marked_last, 1);
        EXPECT_EQ(seen.last_at, seen.buffers - 1);
        EXPECT_EQ(seen.last_error, 0);
        if (k.capacity < 1000) {
            EXPECT_GT(seen.buffers, 1);
        }
        EXPECT_EQ(rpAssemble(seen, k.w, k.h, k.tile), image.pixels);
        LONG raster_id = 0;
        EXPECT_EQ(ZE_stream_last_inserted_raster_id(p.s, &raster_id), 0);
        EXPECT_EQ(raster_id, 31);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// The attribute's refusals come before anything is sent, with their texts.
TEST(RasterPipeline, TheCheckRefusesAttributesBeforeTheRowIsSent) {
    struct Case {
        const char* what;
        std::function<void(ZE_RASTERATTR*)> change;
        bool no_callback;
        LONG release;
        int code;
        std::u16string text;
    } cases[] = {
        {"output mode", [](ZE_RASTERATTR* a) { a->input_mode = 0; }, false, 92011, -41,
         u"Invalid ZE_RASTERATTR object."},
        {"interpolation without levels",
         [](ZE_RASTERATTR* a) {
             a->max_level_set = 1;
             a->max_level = 0;
             a->interpolation = 2;
         },
         false, 92011, -41, u"Invalid interpolation type."},
        {"colormap of two bands",
         [](ZE_RASTERATTR* a) {
             a->bands = 2;
             unsigned char e[3] = {1, 2, 3};
             ZE_rasterattr_set_colormap(a, 1, 0, 1, e);
         },
         false, 92011, -41, u"Invalid colormap data."},
        {"colormap with bilinear levels",
         [](ZE_RASTERATTR* a) {
             unsigned char e[3] = {1, 2, 3};
             ZE_rasterattr_set_colormap(a, 1, 0, 1, e);
             a->max_level = 2;
             a->interpolation = 2;
         },
         false, 92011, -41, u"Must use nearest-neighbor interpolation when colormap is present."},
        {"JPEG of 16-bit pixels",
         [](ZE_RASTERATTR* a) {
             a->pixel_type = ZE_PIXEL_16BIT_U;
             a->compression = ZE_RASTER_COMPRESSION_JPEG;
         },
         false, 92011, -41, u"JPEG compression not allowed for this data source."},
        {"JPEG 2000 of 32-bit pixels",
         [](ZE_RASTERATTR* a) {
             a->pixel_type = ZE_PIXEL_32BIT_U;
             a->compression = ZE_RASTER_COMPRESSION_JPEG2000;
         },
         false, 92011, -41, u"JP2 compression not allowed for this data source."},
        {"import with mosaic",
         [](ZE_RASTERATTR* a) {
             a->import_mode = 1;
             a->mosaic = 1;
         },
         false, 92011, -41, u"Can't perform mosaic operation during import."},
        {"mosaic delete to an old server", [](ZE_RASTERATTR* a) { a->mosaic = 2; }, false, 89999,
         -88, u""},
        {"mosaic with an image origin",
         [](ZE_RASTERATTR* a) {
             a->mosaic = 1;
             ZE_rasterattr_set_image_origin(a, 1, 2);
         },
         false, 92011, -401, u""},
        {"an empty raster of 2 x 1", [](ZE_RASTERATTR* a) { a->image_width = 2; }, true, 92011, -41,
         u"Invalid ZE_RASTERATTR object."},
        {"an empty raster without extent", [](ZE_RASTERATTR* a) { a->image_width = 1; }, true,
         92011, -41, u"Invalid ZE_RASTERATTR object."},
        {"no tile size", [](ZE_RASTERATTR* a) { a->tile_width = 0; }, false, 92011, -41,
         u"Invalid ZE_RASTERATTR object."},
        {"no pixel type", [](ZE_RASTERATTR* a) { a->pixel_type = 0; }, false, 92011, -41,
         u"Invalid ZE_RASTERATTR object."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RpPeer p;
        p.create(4096);
        p.editStream();
        // The server's release as the raster calls see it.
        CH_set_release(p.pair.client, k.release);
        RpImage image(4, 4);
        RpAttr attr(4, 4, 4, k.no_callback ? nullptr : &image);
        k.change(attr.a);
        LONG id = 5;
        SHORT ind = ZE_IND_PRESENT, ind2 = ZE_IND_PRESENT;
        ASSERT_EQ(ZE_stream_bind_input_column(p.s, 1, &id, &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(p.s, 2, attr.a, &ind2), 0);
        EXPECT_EQ(ZE_stream_execute(p.s), k.code);
        EXPECT_TRUE(p.pair.serverIdle());
        EXPECT_EQ(rpExtended(p), k.text);
        EXPECT_EQ(image.calls, 0);
    }
}

// An empty raster (1 x 1 with an extent, no callback) sends the attribute,
// reads the band list and sends no tile buffer.
TEST(RasterPipeline, AnEmptyRasterSendsOnlyItsAttribute) {
    RpPeer p;
    p.create(4096);
    p.editStream();
    RpAttr attr(1, 1, 4, nullptr);
    ZE_ENVELOPE e{0, 0, 10, 10};
    ASSERT_EQ(ZE_rasterattr_set_extent(attr.a, &e), 0);
    RpScript script;
    script.bands = {rpBand(11, 1, 1, 1, 4)};
    script.capacity = 4096;
    RpSeen seen;
    // The final status follows the band list at once.
    LONG id = 5;
    SHORT ind = ZE_IND_PRESENT, ind2 = ZE_IND_PRESENT;
    ASSERT_EQ(ZE_stream_bind_input_column(p.s, 1, &id, &ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(p.s, 2, attr.a, &ind2), 0);
    RpThread server([&] {
        script.cut_after_bands = false;
        ZES_CHANNEL* ch = p.pair.server;
        p.expectFrame(ZEL_CMD_ExecuteInsertTable);
        RowHolder row({ZE_INT32_TYPE, ZE_RASTER_TYPE});
        ZES_read_out_of_band_row(ch, &row.row, 1);
        CH_read_long(ch, &seen.column_id);
        CH_read_rasterattr(ch, &seen.attr);
        CH_write_long(ch, 1);
        CH_write_rasterband_list(ch, script.bands.data(), 1);
        CH_write_long(ch, 0);
        CH_flush(ch);
    });
    EXPECT_EQ(ZE_stream_execute(p.s), 0);
    server.join();
    EXPECT_EQ(seen.attr.image_width, 1);
    EXPECT_TRUE(p.pair.serverIdle());
}

// Failures on the way: an error acknowledgement stops the pipeline; a
// callback that fails, or stops a line early, ends it with a last buffer
// carrying the code; a broken channel sends nothing more.
TEST(RasterPipeline, AFailedExchangeEndsWithTheServerTold) {
    struct Case {
        const char* what;
        LONG fail_at;      // the callback fails from this line on
        LONG short_by;     // the image ends this many lines early
        LONG ack_error_at; // this buffer's acknowledgement is -51
        bool cut;          // the channel breaks after the band list
        int code;
        LONG told; // the code the last buffer carried (0: none was sent)
        std::u16string text;
    } cases[] = {
        {"error acknowledgement", -1, 0, 0, false, -51, 0, u""},
        {"callback fails", 9, 0, -1, false, -1, -1, u"Error in callback function (7)"},
        {"callback fails at once", 0, 0, -1, false, -1, -1, u"Error in callback function (7)"},
        {"image ends early", -1, 1, -1, false, -295, -295, u""},
        {"broken channel", -1, 0, -1, true, -10, 0, u""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RpPeer p;
        p.create(200);
        p.editStream();
        RpImage image(10, 16);
        image.fail_at = k.fail_at;
        image.height -= k.short_by;
        RpAttr attr(10, 16, 4, &image);
        RpScript script;
        script.bands = {rpBand(11, 1, 10, 16, 4)};
        script.capacity = 200;
        script.ack_error_at = k.ack_error_at;
        script.cut_after_bands = k.cut;
        RpSeen seen;
        EXPECT_EQ(rpExecute(p, attr.a, script, seen), k.code);
        if (!k.text.empty()) {
            EXPECT_EQ(rpExtended(p), k.text);
        }
        if (k.told != 0) {
            EXPECT_EQ(seen.marked_last, 1);
            EXPECT_EQ(seen.last_error, k.told);
        } else {
            EXPECT_EQ(seen.marked_last, 0);
        }
        if (k.ack_error_at >= 0) {
            EXPECT_EQ(seen.buffers, k.ack_error_at + 1);
        }
        if (!k.cut) {
            EXPECT_TRUE(p.pair.serverIdle());
        }
    }
}

// Pixel-interleaved scan lines: stored band by band they become one tile
// per band and position; a 3-band 8-bit raster stored pixel-interleaved
// takes one tile per position.
TEST(RasterPipeline, PixelInterleavedScanLinesAreSeparatedOrKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "stored BIP" : "stored band by band");
        RpPeer p;
        p.create(65536);
        p.editStream();
        RpImage image(6, 5, 3);
        image.lines = 2;
        RpAttr attr(6, 5, 4, &image, 3);
        ASSERT_EQ(ZE_rasterattr_set_interleave(attr.a, 1, ZE_RASTER_INTERLEAVE_BIP), 0);
        if (keep) {
            ASSERT_EQ(ZE_rasterattr_set_interleave(attr.a, 0, ZE_RASTER_INTERLEAVE_BIP), 0);
        }
        RpScript script;
        const ULONG types = raspix::word(ZE_PIXEL_8BIT_U, 0, keep ? 1 : 0);
        script.bands = {rpBand(11, 1, 6, 5, 4, types), rpBand(12, 2, 6, 5, 4, types),
                        rpBand(13, 3, 6, 5, 4, types)};
        script.capacity = 65536;
        RpSeen seen;
        ASSERT_EQ(rpExecute(p, attr.a, script, seen), 0);
        ASSERT_EQ(seen.tiles.size(), keep ? 4u : 12u);
        for (size_t k = 0; k < seen.tiles.size(); ++k) {
            const ZE_RASTILEINFO& t = seen.tiles[k];
            const Bytes& b = seen.bytes[k];
            const LONG band = keep ? 0 : t.band_id - 11;
            const int per = keep ? 3 : 1;
            for (LONG r = 0; r < 4; ++r)
                for (LONG c = 0; c < 4; ++c) {
                    const LONG x = t.column * 4 + c, y = t.row * 4 + r;
                    if (x >= 6 || y >= 5)
                        continue;
                    for (int j = 0; j < per; ++j) {
                        const size_t at = static_cast<size_t>((r * 4 + c) * per + j);
                        EXPECT_EQ(b[at],
                                  image.pixels[static_cast<size_t>((y * 6 + x) * 3 + band + j)]);
                    }
                }
        }
    }
}

// Against a server of release 91999 or lower a status follows the
// attribute, tiles travel without the batch length, and JPEG bands (code
// 2) are coded in the older JPEG form (code 6).
TEST(RasterPipeline, AnOlderServerAnswersTheAttributeAndGetsTheOlderJpeg) {
    RpPeer p(91999, 89100);
    p.create(65536);
    p.editStream();
    RpImage image(16, 16);
    RpAttr attr(16, 16, 16, &image);
    ASSERT_EQ(ZE_rasterattr_set_compression_type(attr.a, ZE_RASTER_COMPRESSION_JPEG), 0);
    // The quality travels as the first four bytes of the value.
    LFLOAT value = 0;
    const LONG quality = 80;
    std::memcpy(&value, &quality, sizeof quality);
    ASSERT_EQ(ZE_rasterattr_set_compression_propertyW(attr.a, u"quality", &value), 0);
    RpScript script;
    script.bands = {rpBand(11, 1, 16, 16, 16, raspix::word(ZE_PIXEL_8BIT_U, 2, 0))};
    script.capacity = 65536;
    script.status_after_attr = true;
    RpSeen seen;
    ASSERT_EQ(rpExecute(p, attr.a, script, seen), 0);
    ASSERT_EQ(seen.tiles.size(), 1u);
    EXPECT_EQ(raspix::compression(seen.tiles[0].types), 6);
    EXPECT_EQ(seen.marked_last, 1);
}

// Where the image lies in the band's tile grid.
TEST(RasterPipeline, TileGeometryPlacesTheImageInTheBandsGrid) {
    struct Case {
        const char* what;
        LONG band_w, band_h, tile;
        ZE_ENVELOPE band_extent; // set with the block-origin mark
        LFLOAT origin_x, origin_y;
        LONG mosaic;
        ZE_ENVELOPE attr_extent;
        LONG w, h;
        int x_off, y_off, col, row, x_end, y_end;
    } cases[] = {
        {"no extent", 300, 200, 256, {1, 1, 0, 0}, 0, 0, 0, {}, 300, 200, 0, 0, 0, 0, 44, 200},
        {"offset 100 of a 300 pixel image",
         400,
         1,
         256,
         {0, 0, 399, 0},
         -100,
         0,
         0,
         {},
         300,
         1,
         100,
         0,
         0,
         0,
         144,
         1},
        {"mosaic 1.5 cells left of the tile origin",
         8,
         8,
         4,
         {0, 0, 7, 7},
         0,
         7,
         1,
         {-1.5, 0, 5.5, 7},
         8,
         8,
         2,
         0,
         -1,
         0,
         2,
         0},
        {"mosaic below and right",
         8,
         8,
         4,
         {0, 0, 7, 7},
         0,
         7,
         1,
         {5, -3, 7, 2},
         3,
         6,
         1,
         1,
         1,
         1,
         0,
         3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RpPeer p;
        p.create(4096);
        RpAttr attr(k.w, k.h, k.tile, nullptr);
        attr.a->mosaic = k.mosaic;
        attr.a->envelope = k.attr_extent;
        ZelRasterOperation op(p.s, false);
        op.m_attr = attr.a;
        ZE_RASBANDINFO b = rpBand(11, 1, k.band_w, k.band_h, k.tile);
        b.envelope = k.band_extent;
        b.origin_x = k.origin_x;
        b.origin_y = k.origin_y;
        b.values[ZE_RASBAND_FLAGS] = ZE_RASBAND_FLAG_ORIGIN;
        op.m_bands = {b};
        op.m_bandCount = 1;
        op.m_imageWidth = k.w;
        op.m_imageHeight = k.h;
        op.m_tileWidth = op.m_tileHeight = k.tile;
        ASSERT_NO_THROW(op.getOffsets());
        EXPECT_EQ(op.m_xOffset, k.x_off);
        EXPECT_EQ(op.m_yOffset, k.y_off);
        EXPECT_EQ(op.m_firstTileColumn, k.col);
        EXPECT_EQ(op.m_firstTileRow, k.row);
        EXPECT_EQ(op.m_xEnd, k.x_end);
        EXPECT_EQ(op.m_yEnd, k.y_end % k.tile);
    }
}

namespace {

// A tile the playing server stores: its band, position and pixels.
struct RqTile {
    LONG band_id;
    LONG row, column;
    Bytes pixels;
};

// What the server saw of a raster query.
struct RqSeen {
    LONG raster_id = 0;
    LONG first_column = -1, first_row = -1, data_size = 0;
    LONG interleave = -99;
    LONG bands = -99;
    int requests = 0;
};

// A layer query of one raster column, executed, its one row fetched.
void rqOpen(RpPeer& p, LONG capacity, const std::vector<ZE_RASBANDINFO>& bands) {
    p.create(capacity);
    const std::vector<ZE_COLUMN_DEFW> defs = {rpColumn(u"IMG", ZE_RASTER_TYPE)};
    p.longs({0});
    CH_write_column_def(p.pair.server, 1, defs.data());
    p.longs({4});
    const WCHAR* cols[] = {u"IMG"};
    WCHAR table[] = u"IMAGES";
    WCHAR* tables[] = {table};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(p.s, 1, cols, &construct), 0);
    p.longs({0});
    ASSERT_EQ(ZE_stream_execute(p.s), 0);
    RowHolder row({ZE_RASTER_TYPE});
    std::vector<ZES_ROW_BAND> rb(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        const ZE_RASBANDINFO& b = bands[i];
        for (int k = 0; k < 8; ++k)
            rb[i].values[k] = b.values[k];
        rb[i].block_width = b.values[ZE_RASBAND_BLOCK_WIDTH];
        rb[i].block_height = b.values[ZE_RASBAND_BLOCK_HEIGHT];
        rb[i].origin_x = b.origin_x;
        rb[i].origin_y = b.origin_y;
        rb[i].raster_id = b.raster_id;
        rb[i].raster_column_id = b.column_id;
        rb[i].envelope = b.envelope;
    }
    ZES_ROW_BANDLIST* l = row.at<ZES_ROW_BANDLIST>(0);
    l->count = static_cast<LONG>(rb.size());
    l->bands = rb.data(); // capacity 0: the row does not free them
    SB_BUFFER b = nullptr;
    ASSERT_EQ(SB_init(SB_WRITE_BUFFER, 1024, 4096, 1, 0, p.pair.server, &b), 0);
    ASSERT_EQ(SB_put_row(&row.row, 0, b), 0);
    SB_set_last_buffer(b);
    ASSERT_EQ(SB_send_buffer(p.pair.server, b), 0);
    CH_flush(p.pair.server);
    SB_free(b);
    l->count = 0;
    l->bands = nullptr;
    ASSERT_EQ(ZE_stream_fetch(p.s), 0);
    p.pair.drain();
}

// Plays the server of one raster query: the request, then batches of per
// tiles on each next-buffer request, the last one marked.
void rqServe(RpPeer& p, LONG capacity, LONG tile, const std::vector<RqTile>& tiles, size_t per,
             RqSeen& seen) {
    ZES_CHANNEL* ch = p.pair.server;
    LONG op = 0, id = 0;
    if (CH_read_command(ch, &op) != 0 || op != ZEL_CMD_StreamQueryRasterTile ||
        CH_read_long(ch, &id) != 0 || CH_read_long(ch, &seen.raster_id) != 0)
        return;
    ZE_RASCONSTRAINT* c = nullptr;
    if (CH_read_rasconstraint(ch, &c) != 0)
        return;
    seen.interleave = c->interleave;
    seen.bands = c->band_count;
    ZES_rasconstraint_free(c);
    if (CH_read_long(ch, &seen.first_column) != 0 || CH_read_long(ch, &seen.first_row) != 0 ||
        CH_read_long(ch, &seen.data_size) != 0)
        return;
    CH_write_long(ch, 0);
    CH_flush(ch);
    ZelRasterBuffer b(static_cast<unsigned long>(capacity), ch, nullptr);
    size_t next = 0;
    do {
        if (CH_read_command(ch, &op) != 0 || op != ZEL_CMD_StreamNextRasterBuffer ||
            CH_read_long(ch, &id) != 0)
            return;
        ++seen.requests;
        b.reset();
        for (size_t k = 0; k < per && next < tiles.size(); ++k, ++next) {
            const RqTile& t = tiles[next];
            ZE_RASTILEINFO r{};
            r.band_id = t.band_id;
            r.types = raspix::word(ZE_PIXEL_8BIT_U, 1, 0);
            r.row = t.row;
            r.column = t.column;
            r.pixels = const_cast<unsigned char*>(t.pixels.data());
            r.length = static_cast<LONG>(t.pixels.size());
            r.num_pixels = tile * tile;
            r.pixel_length = r.length;
            EXPECT_EQ(b.putTileRegular(&r, tile, tile, 0, false), 0);
        }
        if (next == tiles.size())
            b.m_status[1] = 1;
        b.send();
    } while (next < tiles.size());
}

// The tiles of an image of w x h pixels, band by band, each band's pixels
// the image's plus its band id.
std::vector<RqTile> rqTiles(const Bytes& image, LONG w, LONG h, LONG tile,
                            const std::vector<LONG>& band_ids) {
    std::vector<RqTile> out;
    for (LONG band : band_ids)
        for (LONG r = 0; r * tile < h; ++r)
            for (LONG c = 0; c * tile < w; ++c) {
                RqTile t{band, r, c, Bytes(static_cast<size_t>(tile * tile), 0)};
                for (LONG y = 0; y < tile; ++y)
                    for (LONG x = 0; x < tile; ++x) {
                        const LONG px = c * tile + x, py = r * tile + y;
                        if (px < w && py < h)
                            t.pixels[static_cast<size_t>(y * tile + x)] =
                                static_cast<unsigned char>(image[static_cast<size_t>(py * w + px)] +
                                                           band);
                    }
                out.push_back(t);
            }
    return out;
}

// Every tile the caller gets, until the end.
std::vector<std::pair<ZE_RASTILEINFO, Bytes>> rqTake(ZE_STREAM s, int* end_code) {
    std::vector<std::pair<ZE_RASTILEINFO, Bytes>> got;
    for (int i = 0; i < 1000; ++i) {
        ZE_RASTILEINFO t;
        ZES_initialize_rastileinfo(&t);
        const int rc = ZE_stream_get_raster_tile(s, &t);
        if (rc != 0) {
            *end_code = rc;
            return got;
        }
        const unsigned char* p = static_cast<const unsigned char*>(t.pixels);
        got.push_back({t, Bytes(p, p + (t.length > 0 ? t.length : 0))});
    }
    *end_code = 0;
    return got;
}

} // namespace

// A fetched raster's tiles, asked for with the default constraint, come
// decoded into the caller's tiles and make the stored image again, from a
// current server and from one of release 91999 (older tile buffers).
TEST(RasterPipeline, AQueryDecodesTheServersTilesIntoTheCallersImage) {
    struct Case {
        const char* what;
        LONG release, client_release;
        size_t per;
    } cases[] = {
        {"current server, two tiles a batch", 92011, 89106, 2},
        {"current server, one batch", 92011, 89106, 100},
        {"server 91999", 91999, 89100, 3},
    };
    const LONG w = 10, h = 7, tile = 4, capacity = 4096;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RpPeer p;
        rqOpen(p, capacity, {rpBand(11, 1, w, h, tile)});
        CH_set_release(p.pair.client, k.release);
        CH_set_release(p.pair.server, k.client_release);
        p.c->server_release.release = k.release;
        ZE_RASTERATTR* attr = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&attr, 0), 0);
        ASSERT_EQ(ZE_stream_get_raster(p.s, 1, attr), 0);
        EXPECT_EQ(attr->raster_id, 31);
        EXPECT_EQ(attr->bands, 1);
        ZE_rasterattr_free(attr);
        RpImage image(w, h);
        const std::vector<RqTile> tiles = rqTiles(image.pixels, w, h, tile, {11});
        RqSeen seen;
        RpThread server([&] { rqServe(p, capacity, tile, tiles, k.per, seen); });
        ASSERT_EQ(ZE_stream_query_raster_tile(p.s, nullptr), 0);
        int end = 0;
        const auto got = rqTake(p.s, &end);
        server.join();
        EXPECT_EQ(end, -4);
        EXPECT_EQ(seen.raster_id, 31);
        EXPECT_EQ(seen.first_column, 0);
        // An interleave of 0 is sent to an older server as 2.
        EXPECT_EQ(seen.interleave, k.release <= 91999 ? 2 : 0);
        ASSERT_EQ(got.size(), tiles.size());
        Bytes back(static_cast<size_t>(w * h), 0);
        for (const auto& g : got) {
            EXPECT_EQ(g.first.band_id, 11);
            ASSERT_EQ(g.second.size(), static_cast<size_t>(tile * tile));
            for (LONG y = 0; y < tile; ++y)
                for (LONG x = 0; x < tile; ++x) {
                    const LONG px = g.first.column * tile + x, py = g.first.row * tile + y;
                    if (px < w && py < h)
                        back[static_cast<size_t>(py * w + px)] = static_cast<unsigned char>(
                            g.second[static_cast<size_t>(y * tile + x)] - 11);
                }
        }
        EXPECT_EQ(back, image.pixels);
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// In walk order band after band, positions the server does not store come
// as empty tiles: two bands over one row of two columns, the server holding
// band 1's tile in column 1 and band 2's in column 0.
TEST(RasterPipeline, AWalkFillsThePositionsTheServerDoesNotStore) {
    for (LONG release : {92011, 89999}) {
        SCOPED_TRACE(release);
        const LONG tile = 4;
        RpPeer p;
        rqOpen(p, 4096, {rpBand(11, 1, 8, 4, tile), rpBand(12, 2, 8, 4, tile)});
        CH_set_release(p.pair.client, release);
        // An older server sends its tile buffers in the older form.
        if (release <= 89999)
            CH_set_release(p.pair.server, 89100);
        p.c->server_release.release = release;
        std::vector<RqTile> tiles = {{11, 0, 1, Bytes(16, 0x11)}, {12, 0, 0, Bytes(16, 0x22)}};
        RqSeen seen;
        RpThread server([&] {
            if (release > 89999) {
                rqServe(p, 4096, tile, tiles, 1, seen);
                return;
            }
            // The older request: bands and tile counts come with its status.
            ZES_CHANNEL* ch = p.pair.server;
            LONG op = 0, id = 0, raster = 0;
            ZE_RASCONSTRAINT* c = nullptr;
            CH_read_command(ch, &op);
            CH_read_long(ch, &id);
            CH_read_long(ch, &raster);
            CH_read_rasconstraint(ch, &c);
            ZES_rasconstraint_free(c);
            for (LONG v : {0, 2, 2, 1, 11, 1, 12, 2})
                CH_write_long(ch, v);
            CH_flush(ch);
            ZelRasterBuffer b(4096, ch, nullptr);
            for (size_t n = 0; n < tiles.size(); ++n) {
                if (CH_read_command(ch, &op) != 0 || CH_read_long(ch, &id) != 0)
                    return;
                b.reset();
                ZE_RASTILEINFO r{};
                r.band_id = tiles[n].band_id;
                r.types = raspix::word(ZE_PIXEL_8BIT_U, 1, 0);
                r.row = tiles[n].row;
                r.column = tiles[n].column;
                r.pixels = tiles[n].pixels.data();
                r.length = 16;
                r.num_pixels = 16;
                r.pixel_length = 16;
                b.putTileRegular(&r, tile, tile, 0, false);
                if (n + 1 == tiles.size())
                    b.m_status[1] = 1;
                b.send();
            }
        });
        ASSERT_EQ(ZE_stream_query_raster_tile(p.s, nullptr), 0);
        int end = 0;
        const auto got = rqTake(p.s, &end);
        // A server still waiting for a request it will not get ends.
        shutdown(p.pair.fds[0], SHUT_WR);
        server.join();
        EXPECT_EQ(end, -4);
        const std::vector<std::tuple<LONG, LONG, LONG>> want = {
            {11, 0, 0}, {11, 1, 16}, {12, 0, 16}, {12, 1, 0}};
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].first.band_id, std::get<0>(want[i]));
            EXPECT_EQ(got[i].first.column, std::get<1>(want[i]));
            EXPECT_EQ(got[i].first.row, 0);
            EXPECT_EQ(got[i].first.length, std::get<2>(want[i]));
        }
        EXPECT_EQ(got[1].second, Bytes(16, 0x11));
        EXPECT_EQ(got[2].second, Bytes(16, 0x22));
    }
}

// The query's refusals: band numbers it does not have, more bands than it
// has, an envelope outside its tiles, tiles asked for out of order; an
// empty raster ends at once; the stream's next row ends a query whose
// threads still wait.
TEST(RasterPipeline, AQueryRefusesWhatTheRasterDoesNotHave) {
    struct Case {
        const char* what;
        std::vector<LONG> bands;
        LONG envelope[4]; // -1: none
        int code;
    } cases[] = {
        {"band 3 of two", {3}, {-1, 0, 0, 0}, -305},
        {"three bands of two", {1, 2, 3}, {-1, 0, 0, 0}, -66},
        {"an envelope past the tiles", {}, {0, 0, 2, 0}, -58},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RpPeer p;
        rqOpen(p, 4096, {rpBand(11, 1, 8, 4, 4), rpBand(12, 2, 8, 4, 4)});
        ZE_RASCONSTRAINT* c = nullptr;
        ASSERT_EQ(ZE_rasconstraint_create(&c), 0);
        std::vector<LONG> numbers = k.bands;
        if (!numbers.empty()) {
            c->band_count = static_cast<LONG>(numbers.size());
            c->bands = numbers.data();
        }
        if (k.envelope[0] >= 0) {
            ASSERT_EQ(ZE_rasconstraint_set_envelope(c, k.envelope[0], k.envelope[1], k.envelope[2],
                                                    k.envelope[3]),
                      0);
        }
        RqSeen seen;
        RpThread server([&] {
            if (k.code != -58)
                return;
            // The envelope is checked after the request is answered.
            rqServe(p, 4096, 4, {}, 1, seen);
        });
        EXPECT_EQ(ZE_stream_query_raster_tile(p.s, c), k.code);
        if (k.code == -58) {
            // The request was answered; nothing is asked for after it.
            shutdown(p.pair.fds[0], SHUT_WR);
        }
        server.join();
        c->bands = nullptr;
        c->band_count = -1;
        ZE_rasconstraint_free(c);
        if (k.code != -58) {
            EXPECT_TRUE(p.pair.serverIdle());
        }
    }
    {
        SCOPED_TRACE("out of order");
        RpPeer p;
        rqOpen(p, 4096, {rpBand(11, 1, 8, 4, 4)});
        ZE_RASTILEINFO t;
        ZES_initialize_rastileinfo(&t);
        EXPECT_EQ(ZE_stream_get_raster_tile(p.s, &t), -113);
        EXPECT_EQ(ZE_stream_get_raster_tile(p.s, nullptr), -65);
    }
    {
        SCOPED_TRACE("an empty raster");
        for (LONG interleave : {-1, 0}) {
            RpPeer p;
            rqOpen(p, 4096, {rpBand(11, 1, 8, 4, 4)});
            RqSeen seen;
            RpThread server([&] { rqServe(p, 4096, 4, {}, 1, seen); });
            ZE_RASCONSTRAINT* c = nullptr;
            ASSERT_EQ(ZE_rasconstraint_create(&c), 0);
            ASSERT_EQ(ZE_rasconstraint_set_interleave(c, interleave), 0);
            ASSERT_EQ(ZE_stream_query_raster_tile(p.s, c), 0);
            ZE_RASTILEINFO t;
            ZES_initialize_rastileinfo(&t);
            // In walk order the raster's two tile positions come empty.
            for (int i = 0; interleave == 0 && i < 2; ++i) {
                EXPECT_EQ(ZE_stream_get_raster_tile(p.s, &t), 0);
                EXPECT_EQ(t.length, 0);
                EXPECT_EQ(t.column, i);
            }
            EXPECT_EQ(ZE_stream_get_raster_tile(p.s, &t), -4);
            server.join();
            ZE_rasconstraint_free(c);
        }
    }
}

// Updates: a pyramid-only update sends only the attribute; a mosaic delete
// fills the parts of its edge tile outside the image with 255 and marks
// exactly the image's pixels valid.
TEST(RasterPipeline, UpdatesSendPyramidsOnlyOrTheirMosaicTiles) {
    {
        SCOPED_TRACE("pyramids only");
        RpPeer p;
        p.create(4096);
        LONG row_id = 3;
        p.updateStream(&row_id);
        ZE_RASTERATTR* a = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&a, 1), 0);
        ASSERT_EQ(ZE_rasterattr_set_pyramid_info(a, 2, 0, ZE_RASTER_INTERPOLATION_BILINEAR), 0);
        SHORT ind = ZE_IND_PRESENT;
        ASSERT_EQ(ZE_stream_bind_input_column(p.s, 1, a, &ind), 0);
        RpScript script;
        script.opcode = ZEL_CMD_ExecuteUpdateRow;
        script.row_types = {ZE_RASTER_TYPE, ZE_INT32_TYPE};
        script.raster_column = 0;
        script.attribute_only = true;
        RpSeen seen;
        RpThread server([&] { rpServeInsert(p, script, seen); });
        EXPECT_EQ(ZE_stream_execute(p.s), 0);
        server.join();
        EXPECT_TRUE(seen.row_ok);
        EXPECT_EQ(seen.attr.max_level, 2);
        EXPECT_EQ(seen.attr.max_level_set, 1);
        EXPECT_TRUE(p.pair.serverIdle());
        ZE_rasterattr_free(a);
    }
    {
        SCOPED_TRACE("mosaic delete");
        RpPeer p;
        p.create(4096);
        LONG row_id = 3;
        p.updateStream(&row_id);
        RpImage image(3, 2);
        RpAttr attr(3, 2, 4, &image);
        ZE_ENVELOPE e{1, 4, 3, 5};
        ASSERT_EQ(ZE_rasterattr_set_extent(attr.a, &e), 0);
        ASSERT_EQ(ZE_rasterattr_set_mosaic_mode(attr.a, ZE_RASTER_MOSAIC_DELETE), 0);
        SHORT ind = ZE_IND_PRESENT;
        ASSERT_EQ(ZE_stream_bind_input_column(p.s, 1, attr.a, &ind), 0);
        RpScript script;
        script.opcode = ZEL_CMD_ExecuteUpdateRow;
        script.row_types = {ZE_RASTER_TYPE, ZE_INT32_TYPE};
        script.raster_column = 0;
        ZE_RASBANDINFO band = rpBand(11, 1, 8, 8, 4);
        band.envelope = ZE_ENVELOPE{0, 0, 7, 7};
        band.origin_x = 0;
        band.origin_y = 7;
        script.bands = {band};
        script.capacity = 4096;
        RpSeen seen;
        RpThread server([&] { rpServeInsert(p, script, seen); });
        EXPECT_EQ(ZE_stream_execute(p.s), 0);
        server.join();
        ASSERT_EQ(seen.tiles.size(), 1u);
        EXPECT_EQ(seen.tiles[0].row, 0);
        EXPECT_EQ(seen.tiles[0].column, 0);
        const Bytes& b = seen.bytes[0];
        ASSERT_EQ(b.size(), 18u); // the pixels and their mask
        for (LONG r = 0; r < 4; ++r)
            for (LONG c = 0; c < 4; ++c) {
                const LONG i = r * 4 + c;
                const bool inside = r >= 2 && r < 4 && c >= 1 && c < 4;
                EXPECT_EQ((b[static_cast<size_t>(16 + i / 8)] & (0x80 >> (i % 8))) != 0, inside);
                const unsigned char want =
                    inside ? image.pixels[static_cast<size_t>((r - 2) * 3 + c - 1)] : 255;
                EXPECT_EQ(b[static_cast<size_t>(i)], want);
            }
        EXPECT_TRUE(p.pair.serverIdle());
    }
}
