// The client's raster calls against a crafted peer (the test plays the
// server on the other end of a socket pair): what each call sends, the
// band lists it hands out whole or not at all, band objects fetched once
// and refused when their blobs are cut, oversized or do not decode, and
// the values a fetched raster attribute record derives from its bands.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SchemaPeerConn.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"

namespace {

// A band as a server sends it.
ZE_RASBANDINFO rpBand(LONG id, LONG w = 5, LONG h = 5, LONG tile = 4, ULONG types = 64u << 16) {
    ZE_RASBANDINFO b;
    ZES_initialize_rasbandinfo(&b);
    b.values[ZE_RASBAND_ID] = id;
    b.values[ZE_RASBAND_SEQUENCE] = id;
    b.values[ZE_RASBAND_WIDTH] = w;
    b.values[ZE_RASBAND_HEIGHT] = h;
    b.values[ZE_RASBAND_BLOCK_WIDTH] = tile;
    b.values[ZE_RASBAND_BLOCK_HEIGHT] = tile;
    b.values[ZE_RASBAND_TYPES] = static_cast<LONG>(types);
    b.values[ZE_RASBAND_FLAGS] = static_cast<LONG>((2u << 16) | 1u | ZE_RASBAND_FLAG_STATS);
    b.values[ZE_RASBAND_CREATED] = 1183039530;
    b.raster_id = 9;
    b.column_id = 4;
    b.envelope = ZE_ENVELOPE{0, 0, 4, 4};
    std::memcpy(b.name, u"red", sizeof u"red");
    return b;
}

// A band list answer: status 0, the count, the list with its own count.
void rpServeBands(PeerConn& p, const std::vector<ZE_RASBANDINFO>& bands) {
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, static_cast<LONG>(bands.size()));
    if (!bands.empty())
        CH_write_rasterband_list(p.pair.server, bands.data(), static_cast<LONG>(bands.size()));
}

// A band from the server in the client's own memory.
struct RpServerBand {
    ZE_RASBANDINFO b;
    explicit RpServerBand(ZE_CONNECTION c) {
        b = rpBand(3);
        b.connection = c;
    }
    ~RpServerBand() { ZES_rasbandinfo_release(&b); }
};

std::vector<unsigned char> rpBlobOf(unsigned char* blob, LONG length) {
    std::vector<unsigned char> out(blob, blob + length);
    ZES_free(blob);
    return out;
}

std::vector<unsigned char> rpStatsBlob() {
    LFLOAT histogram[3] = {4, 5, 6};
    ZE_RASBAND_STATS s{};
    s.min = 1;
    s.max = 250;
    s.mean = 99.5;
    s.bin_function = 1;
    s.num_bins = 3;
    s.histogram = histogram;
    unsigned char* blob = nullptr;
    LONG length = 0;
    EXPECT_EQ(ZES_rasterband_stats_serialize(&s, &blob, &length), 0);
    return rpBlobOf(blob, length);
}

void rpServeBlob(PeerConn& p, LONG status, LONG length, const std::vector<unsigned char>& bytes) {
    CH_write_long(p.pair.server, status);
    if (status != 0)
        return;
    CH_write_long(p.pair.server, length);
    if (!bytes.empty())
        CH_write_block(p.pair.server, bytes.data(), static_cast<LONG>(bytes.size()));
}

} // namespace

TEST(RasterPeer, BandListsAreHandedOutWholeOrNotAtAll) {
    for (const PeerListCase& k : kPeerListCases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        if (k.listCount >= 0) {
            CH_write_long(p.pair.server, k.listCount);
            for (int i = 0; i < k.records; ++i) {
                ZE_RASBANDINFO b = rpBand(10 + i);
                CH_write_rasterband(p.pair.server, &b);
            }
        }
        p.endReply();
        ZE_RASTERINFO raster;
        ZES_initialize_rasterinfo(&raster);
        raster.raster_id = 9;
        raster.column_id = 4;
        ZE_RASBANDINFO** list = nullptr;
        LONG n = -5;
        EXPECT_EQ(ZE_raster_get_bands(p.c, &raster, &list, &n), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterBandGetList);
        LONG column = 0, id = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &column), 0);
        EXPECT_EQ(CH_read_long(p.pair.server, &id), 0);
        EXPECT_EQ(column * 100 + id, 409);
        EXPECT_EQ(list != nullptr ? n : 0, k.handed);
        for (LONG i = 0; list != nullptr && i < n; ++i) {
            EXPECT_EQ(list[i]->values[ZE_RASBAND_ID], 10 + i);
            EXPECT_EQ(list[i]->connection, p.c);
            EXPECT_EQ(ZES_rasterband_info_ok(list[i]), 0);
            EXPECT_EQ(std::u16string(list[i]->name), u"red");
        }
        ZE_rasterband_free_info_list(n, list);
    }
}

TEST(RasterPeer, RefusedCallsSendNothing) {
    PeerConn p;
    ZE_RASTERINFO raster;
    ZES_initialize_rasterinfo(&raster);
    ZE_RASBANDINFO** list = nullptr;
    LONG n = 0;
    raster.column_id = 4;
    EXPECT_EQ(ZE_raster_get_bands(p.c, &raster, &list, &n), ZE_RASTER_OUT_OF_RANGE);
    raster.raster_id = 9;
    raster.column_id = 0;
    EXPECT_EQ(ZE_raster_get_bands(p.c, &raster, &list, &n), ZE_RASTERCOLUMN_OUT_OF_RANGE);
    raster.column_id = 4;
    EXPECT_EQ(ZE_raster_get_bands(p.c, &raster, nullptr, &n), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_raster_get_bands(p.c, nullptr, &list, &n), ZE_RASTERINFO_NOT_INIT);
    EXPECT_EQ(ZE_raster_get_info_by_id(p.c, 0, 9, &raster), ZE_RASTERCOLUMN_OUT_OF_RANGE);
    EXPECT_EQ(ZE_raster_get_info_by_id(p.c, 4, 0, &raster), ZE_RASTER_OUT_OF_RANGE);
    EXPECT_EQ(ZE_raster_get_info_by_id(nullptr, 4, 9, &raster), ZE_INVALID_CONNECTION);
    EXPECT_TRUE(p.pair.serverIdle());
}

TEST(RasterPeer, ARasterDescriptionComesWholeOrNotAtAll) {
    ZE_RASTERINFO sent;
    ZES_initialize_rasterinfo(&sent);
    sent.raster_id = 9;
    sent.column_id = 4;
    std::memcpy(sent.description, u"aerial", sizeof u"aerial");
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_raster(p.pair.server, &sent);
        p.endReply();
        ZE_RASTERINFO got;
        ZES_initialize_rasterinfo(&got);
        EXPECT_EQ(ZE_raster_get_info_by_id(p.c, 4, 9, &got), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterGetById);
        EXPECT_EQ(std::u16string(got.description), u"aerial");
        EXPECT_EQ(ZES_raster_info_ok(&got), 0);
    }
    {
        // Cut short: the caller's record stays as it was.
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 9);
        p.endReply();
        ZE_RASTERINFO got;
        ZES_initialize_rasterinfo(&got);
        got.raster_id = 77;
        EXPECT_EQ(ZE_raster_get_info_by_id(p.c, 4, 9, &got), ZE_NET_FAILURE);
        EXPECT_EQ(got.raster_id, 77);
    }
    {
        // A status of the server passes unchanged.
        PeerConn p;
        CH_write_long(p.pair.server, -235);
        p.endReply();
        ZE_RASTERINFO got;
        ZES_initialize_rasterinfo(&got);
        EXPECT_EQ(ZE_raster_get_info_by_id(p.c, 4, 9, &got), -235);
    }
}

TEST(RasterPeer, BandObjectsAreFetchedOnceAndRefusedWhenBroken) {
    const std::vector<unsigned char> stats = rpStatsBlob();
    const LONG length = static_cast<LONG>(stats.size());
    std::vector<unsigned char> cut(stats.begin(), stats.end() - 8);
    std::vector<unsigned char> garbled = stats;
    garbled[43] = 9; // nine bins announced, three sent
    struct {
        const char* what;
        LONG release;
        LONG status;
        LONG length;
        std::vector<unsigned char> bytes;
        int code;
    } cases[] = {
        {"whole", 92011, 0, length, stats, 0},
        {"an older server", 89000, 0, length, stats, 0},
        {"a status", 92011, -233, 0, {}, -233},
        {"a blob cut short", 92011, 0, length, cut, ZE_NET_FAILURE},
        {"a length the wire cannot carry", 92011, 0, 0x7fffffff, {}, ZE_NET_FAILURE},
        {"a negative length", 92011, 0, -4, {}, ZE_NET_FAILURE},
        {"a blob that does not decode", 92011, 0, length, garbled, ZE_RASTERBAND_INVALID_STATS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PeerConn p(c.release);
        RpServerBand band(p.c);
        rpServeBlob(p, c.status, c.length, c.bytes);
        p.endReply();
        LFLOAT v = -1;
        EXPECT_EQ(ZE_rasbandinfo_get_stats_mean(&band.b, &v), c.code);
        const LONG op = p.command();
        LONG column = 0, id = 0, kind = 0, raster = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &column), 0);
        EXPECT_EQ(CH_read_long(p.pair.server, &id), 0);
        if (c.release > 89999) {
            EXPECT_EQ(op, ZEL_CMD_RasterBandGetObject);
            EXPECT_EQ(CH_read_long(p.pair.server, &kind), 0);
            EXPECT_EQ(kind, 2);
            EXPECT_EQ(CH_read_long(p.pair.server, &raster), 0);
            EXPECT_EQ(raster, 9);
        } else {
            EXPECT_EQ(op, ZEL_CMD_RasterBandGetStats);
        }
        EXPECT_EQ(column * 100 + id, 403);
        if (c.code == 0) {
            EXPECT_EQ(v, 99.5);
            // Kept: the next read asks nothing.
            EXPECT_EQ(ZE_rasbandinfo_get_stats_max(&band.b, &v), 0);
            EXPECT_EQ(v, 250);
            EXPECT_TRUE(p.pair.serverIdle());
        } else {
            EXPECT_EQ(band.b.stats, nullptr);
        }
    }
}

TEST(RasterPeer, ColormapsAndMetadataOfServerBands) {
    ZE_RASBAND_COLORMAP map{ZE_RASTER_COLORMAP_RGB, ZE_RASTER_COLORMAP_BYTE, 2,
                            const_cast<char*>("abcdef")};
    unsigned char* blob = nullptr;
    LONG length = 0;
    ASSERT_EQ(ZES_rasterband_colormap_serialize(&map, &blob, &length), 0);
    const std::vector<unsigned char> colormap = rpBlobOf(blob, length);
    {
        PeerConn p(89000);
        RpServerBand band(p.c);
        band.b.values[ZE_RASBAND_FLAGS] |= ZE_RASBAND_FLAG_COLORMAP;
        rpServeBlob(p, 0, length, colormap);
        p.endReply();
        LONG type = 0, data_type = 0, n = 0;
        void* entries = nullptr;
        ASSERT_EQ(ZE_rasbandinfo_get_colormap(&band.b, &type, &data_type, &n, &entries), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterBandGetColorMap);
        EXPECT_EQ(std::string(static_cast<char*>(entries), 6), "abcdef");
        ZE_rasbandinfo_free_colormap(entries);
        // A duplicate fetches it again.
        ZE_RASBANDINFO copy;
        ZES_initialize_rasbandinfo(&copy);
        EXPECT_EQ(ZE_rasbandinfo_duplicate(&band.b, &copy), 0);
        EXPECT_EQ(copy.colormap, nullptr);
        EXPECT_EQ(copy.connection, p.c);
    }
    {
        PeerConn p;
        RpServerBand band(p.c);
        band.b.values[ZE_RASBAND_FLAGS] |= ZE_RASBAND_FLAG_COLORMAP;
        std::vector<unsigned char> extra = colormap;
        extra.push_back(0);
        rpServeBlob(p, 0, length + 1, extra);
        p.endReply();
        LONG type = 0, data_type = 0, n = 0;
        void* entries = nullptr;
        EXPECT_EQ(ZE_rasbandinfo_get_colormap(&band.b, &type, &data_type, &n, &entries),
                  ZE_RASTERBAND_INVALID_COLORMAP);
        EXPECT_EQ(entries, nullptr);
    }
    const std::vector<unsigned char> meta = {0, 0, 0, 8, 0, 'x', 'y', 'z'};
    std::vector<unsigned char> wrong = meta;
    wrong[3] = 9;
    for (const auto& bytes : {meta, wrong}) {
        PeerConn p;
        RpServerBand band(p.c);
        band.b.values[ZE_RASBAND_FLAGS] |= ZE_RASBAND_FLAG_VLB_METADATA;
        rpServeBlob(p, 0, 8, bytes);
        p.endReply();
        void* data = nullptr;
        LONG n = 0;
        const int rc = ZE_rasbandinfo_get_vlb_metadata(&band.b, &data, &n);
        EXPECT_EQ(p.command(), ZEL_CMD_RasterBandGetObject);
        if (bytes == meta) {
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(std::string(static_cast<char*>(data), static_cast<size_t>(n)), "xyz");
            ZE_rasbandinfo_free_vlb_metadata(data);
        } else {
            EXPECT_EQ(rc, ZE_RASTERBAND_INVALID_VLB_METADATA);
            EXPECT_EQ(band.b.metadata, nullptr);
        }
    }
}

// An output record of a raster that a fetch named, and its bands as the
// server answers them on the first get call.
struct RpFetched {
    PeerConn p;
    ZE_RASTERATTR* a = nullptr;
    explicit RpFetched(const std::vector<ZE_RASBANDINFO>& bands, LONG release = 92011)
        : p(release) {
        EXPECT_EQ(ZE_rasterattr_create(&a, 0), 0);
        a->raster_id = 9;
        a->column_id = 4;
        a->connection = p.c;
        rpServeBands(p, bands);
        CH_flush(p.pair.server);
    }
    ~RpFetched() { ZE_rasterattr_free(a); }
};

TEST(RasterPeer, AFetchedRasterTakesItsValuesFromItsBands) {
    ZE_RASBANDINFO b1 = rpBand(1), b2 = rpBand(2);
    RpFetched f({b1, b2});
    LONG w = 0, h = 0, n = 0;
    ASSERT_EQ(ZE_rasterattr_get_image_size(f.a, &w, &h, &n), 0);
    EXPECT_EQ(f.p.command(), ZEL_CMD_RasterBandGetList);
    EXPECT_EQ(w * 100 + h * 10 + n, 552);
    LONG type = 0;
    EXPECT_EQ(ZE_rasterattr_get_pixel_type(f.a, &type), 0);
    EXPECT_EQ(type, 64);
    EXPECT_EQ(ZE_rasterattr_get_compression_type(f.a, &type), 0);
    EXPECT_EQ(type, 0);
    ZE_ENVELOPE e{};
    EXPECT_EQ(ZE_rasterattr_get_extent(f.a, &e), 0);
    EXPECT_EQ(e.maxx, 4);
    LFLOAT x = 1, y = 1;
    EXPECT_EQ(ZE_rasterattr_get_tile_origin(f.a, &x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 4);
    LONG level = 0, interpolation = 0;
    BOOL skip = 0;
    EXPECT_EQ(ZE_rasterattr_get_pyramid_info(f.a, &level, &skip, &interpolation), 0);
    EXPECT_EQ(level * 100 + skip * 10 + interpolation, 201);
    LONG automatic = 5;
    EXPECT_EQ(ZE_rasterattr_get_pyramid_propertyW(f.a, u"autoLevel", &automatic), 0);
    EXPECT_EQ(automatic, 0);
    EXPECT_EQ(ZE_rasterattr_get_pyramid_propertyW(f.a, u"skipLevel1", &automatic),
              ZE_INVALID_PARAM_VALUE);
    ZE_RASBANDINFO* second = nullptr;
    EXPECT_EQ(ZE_rasterattr_get_rasterband_info(f.a, &second, 2), 0);
    EXPECT_EQ(second->values[ZE_RASBAND_ID], 2);
    EXPECT_EQ(ZE_rasterattr_get_rasterband_info(f.a, &second, 3), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_rasterattr_get_rasterband_info(f.a, &second, 0), ZE_INVALID_PARAM_VALUE);
    // Level 1 of a 5 x 5 image with time stamps: 3 x 3.
    LONG ox = -1, oy = -1;
    EXPECT_EQ(ZE_rasterattr_get_image_size_by_level(f.a, &w, &h, &ox, &oy, &n, 1), 0);
    EXPECT_EQ(w * 10 + h, 33);
    EXPECT_EQ(ox + oy, 0);
    EXPECT_EQ(ZE_rasterattr_get_image_size_by_level(f.a, &w, &h, &ox, &oy, &n, 0), 0);
    EXPECT_EQ(w * 10 + h, 55);
    EXPECT_EQ(ZE_rasterattr_get_image_size_by_level(f.a, &w, &h, &ox, &oy, &n, 2000000000), 0);
    EXPECT_EQ(w * 10 + h, 11);
    LFLOAT dx = 0, dy = 0;
    EXPECT_EQ(ZE_rasterattr_get_extent_by_level(f.a, &e, &dx, &dy, 1), 0);
    // Pixel centres of the coarser level: half a cell in, two cells apart.
    EXPECT_DOUBLE_EQ(e.minx, 0.5);
    EXPECT_DOUBLE_EQ(e.maxy, 3.5);
    EXPECT_DOUBLE_EQ(e.maxx, 4.5);
    EXPECT_EQ(ZE_rasterattr_get_image_size_by_level(f.a, &w, &h, &ox, &oy, &n, -1),
              ZE_INVALID_PARAM_VALUE);
    // Everything came from the one band list.
    EXPECT_TRUE(f.p.pair.serverIdle());
}

TEST(RasterPeer, BandsThatDisagreeAnswerNotAllowed) {
    ZE_RASBANDINFO b1 = rpBand(1), b2 = rpBand(2, 5, 5, 8);
    b2.envelope = ZE_ENVELOPE{1, 1, 4, 4};
    RpFetched f({b1, b2});
    LONG w = 0, h = 0;
    EXPECT_EQ(ZE_rasterattr_get_tile_size(f.a, &w, &h), ZE_RASTER_NOT_ALLOWED);
    EXPECT_EQ(ZE_rasterattr_get_tile_size(f.a, &w, &h), ZE_RASTER_NOT_ALLOWED);
    EXPECT_EQ(f.a->tile_width, 0);
    ZE_ENVELOPE e{};
    EXPECT_EQ(ZE_rasterattr_get_extent(f.a, &e), ZE_RASTER_NOT_ALLOWED);
}

TEST(RasterPeer, ARasterWithoutExtentStillHasLevels) {
    ZE_RASBANDINFO b = rpBand(1);
    b.values[ZE_RASBAND_CREATED] = 0;
    b.values[ZE_RASBAND_TYPES] = static_cast<LONG>((64u << 16) | (8u << 10));
    b.envelope = ZE_ENVELOPE{9.999e35, 9.999e35, -9.999e35, -9.999e35};
    RpFetched f({b});
    ZE_ENVELOPE e{};
    EXPECT_EQ(ZE_rasterattr_get_extent(f.a, &e), ZE_NO_COORDREF);
    EXPECT_GT(e.minx, e.maxx);
    LONG w = 0, h = 0, ox = -1, oy = -1, n = 0;
    // Without time stamps the level rounds down: 2 x 2.
    EXPECT_EQ(ZE_rasterattr_get_image_size_by_level(f.a, &w, &h, &ox, &oy, &n, 1), 0);
    EXPECT_EQ(w * 10 + h, 22);
    EXPECT_EQ(ox + oy, 0);
    LFLOAT dx = 0, dy = 0;
    EXPECT_EQ(ZE_rasterattr_get_extent_by_level(f.a, &e, &dx, &dy, 1), ZE_NO_COORDREF);
    LONG type = 0;
    EXPECT_EQ(ZE_rasterattr_get_compression_type(f.a, &type), ZE_RASTER_INVALID_COMPRESSION);
}

TEST(RasterPeer, TheCompressionPropertyComesFromTheServer) {
    const ULONG jpeg = (64u << 16) | (5u << 10);
    struct {
        const char* what;
        LONG release;
        ULONG types;
        const char16_t* name;
        LONG length;
        std::vector<unsigned char> object;
        int code;
        LFLOAT bitrate;
        LONG quality;
    } cases[] = {
        {"quality", 92011, jpeg, u"quality", 8, {0, 0, 0, 8, 0, 0, 0, 75}, 0, 0, 75},
        {"bit rate",
         92011,
         (64u << 16) | (3u << 10),
         u"bitrate",
         8,
         {0, 0, 0, 8, 0xff, 0xff, 0xf0, 0x60},
         0,
         4,
         0},
        {"a negative quality", 92011, jpeg, u"quality", 8, {0, 0, 0, 8, 0xff, 0, 0, 0}, -1, 0, 0},
        {"another length", 92011, jpeg, u"quality", 4, {0, 0, 0, 4}, -1, 0, 0},
        {"a length the wire cannot carry",
         92011,
         jpeg,
         u"quality",
         0x7fffffff,
         {},
         ZE_NET_FAILURE,
         0,
         0},
        {"cut short", 92011, jpeg, u"quality", 8, {0, 0, 0, 8}, ZE_NET_FAILURE, 0, 0},
        {"an unknown name",
         92011,
         jpeg,
         u"speed",
         8,
         {0, 0, 0, 8, 0, 0, 0, 1},
         ZE_INVALID_PARAM_VALUE,
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZE_RASBANDINFO b = rpBand(1, 5, 5, 4, c.types);
        RpFetched f({b}, c.release);
        rpServeBlob(f.p, 0, c.length, c.object);
        f.p.endReply();
        LFLOAT slot = 0;
        EXPECT_EQ(ZE_rasterattr_get_compression_propertyW(f.a, c.name, &slot), c.code);
        EXPECT_EQ(f.p.command(), ZEL_CMD_RasterBandGetList);
        LONG skip = 0;
        CH_read_long(f.p.pair.server, &skip);
        CH_read_long(f.p.pair.server, &skip);
        EXPECT_EQ(f.p.command(), ZEL_CMD_RasterBandGetObject);
        LONG words[4] = {};
        for (LONG& w : words)
            EXPECT_EQ(CH_read_long(f.p.pair.server, &w), 0);
        EXPECT_EQ(words[0] * 1000 + words[1] * 100 + words[2] * 10 + words[3], 4000 + 100 + 60 + 9);
        if (c.code == 0 && c.quality != 0) {
            LONG q = 0;
            std::memcpy(&q, &slot, sizeof q);
            EXPECT_EQ(q, c.quality);
        } else if (c.code == 0) {
            EXPECT_DOUBLE_EQ(slot, c.bitrate);
        }
    }
    // Refused before anything is sent: an older server, bands without JPEG.
    for (const auto& r : {std::make_pair(89000L, jpeg), std::make_pair(92011L, 64u << 16)}) {
        ZE_RASBANDINFO b = rpBand(1, 5, 5, 4, r.second);
        RpFetched f({b}, r.first);
        f.p.endReply();
        LFLOAT slot = 0;
        EXPECT_EQ(ZE_rasterattr_get_compression_propertyW(f.a, u"quality", &slot), ZE_FAILURE);
        EXPECT_EQ(f.p.command(), ZEL_CMD_RasterBandGetList);
        LONG skip = 0;
        CH_read_long(f.p.pair.server, &skip);
        CH_read_long(f.p.pair.server, &skip);
        EXPECT_TRUE(f.p.pair.serverIdle());
    }
}
