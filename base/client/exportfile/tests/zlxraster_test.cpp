// Raster values of export files: a raster with its bands, colour map and
// the tiles of its pyramid levels written in each form and read back
// (tile by tile through the raster loader's callback, or into the raster's
// statistics), and cut or hostile raster records refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "AllocWalk.h"
#include "ZelTestDir.h"
#include "ZlxTestFile.h"
#include "shapegeom.h"
#include "xdr_chanl.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zlxcodec.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"
#include "zlxraster.h"

namespace {

typedef std::vector<unsigned char> Bytes;
// band id, row, column, level -> pixels
typedef std::tuple<LONG, LONG, LONG, LONG> TileKey;
// The key holds the whole position, so two maps compare equal whatever order the tiles arrived in.
// Walking the map goes by band, row and column, with the level last, so the levels are mixed.
typedef std::map<TileKey, Bytes> Tiles;

// A connection record for the raster attribute's getters; nothing is sent.
struct ZrConnection {
    ZE_CONNECTION c = nullptr;
    ZrConnection() {
        LONG c1 = 0, c2 = 0;
        // The two check values made here have to be handed to ZES_connection_make, which is why
        // they are kept between the calls.
        ZES_connection_make_checks(&c, &c1, &c2);
        EXPECT_EQ(ZES_connection_make(c1, c2, &c), 0);
        c->server_release.release = 92011;
    }
    ~ZrConnection() {
        // The connection is taken off the list first and its memory freed second; the other order
        // would hand a freed record to S_RemoveConnection.
        S_RemoveConnection(c);
        S_FreeHandle(c);
    }
};

// Two bands of 10 x 6 pixels in tiles of 4 x 4, with one pyramid level:
// 3 x 2 tiles at level 0, 2 x 1 at level 1. Band 1 has a colour map of 4
// RGB entries of 16 bits. compression: the bands' compression code.
struct ZrRaster {
    ZE_RASTERATTR attr{};
    ZrRaster(ZE_CONNECTION c, LONG max_level, LONG compression = 0) {
        EXPECT_EQ(0, ZES_initialize_rasterattr(&attr, 0));
        // The connection is borrowed. Where both are locals, the connection is declared first so
        // that it is destroyed after the raster.
        attr.connection = c;
        attr.raster_id = 17;
        attr.column_id = 4;
        const char16_t* text = u"scanned sheet";
        // The loop copies the letters without the terminator and counts on the description
        // arriving zeroed. The band names below are filled in the same way.
        for (int i = 0; text[i] != 0; ++i)
            attr.raster_info->description[i] = text[i];
        EXPECT_EQ(0, ZES_rasterband_alloc(2, &attr.band_list));
        attr.bands = 2;
        for (LONG i = 0; i < 2; ++i) {
            ZE_RASBANDINFO& b = *attr.band_list[i];
            b.values[ZE_RASBAND_ID] = 70 + i;
            b.values[ZE_RASBAND_SEQUENCE] = i + 1;
            b.values[ZE_RASBAND_CREATED] = 1000000 + i;
            b.values[ZE_RASBAND_MODIFIED] = 2000000 + i;
            // The highest pyramid level is kept in the upper half of the flags word. It is part of
            // what the reader must bring back, because the tests compare all the values of a band
            // at once.
            b.values[ZE_RASBAND_FLAGS] = static_cast<LONG>((max_level << 16) | 1);
            b.values[ZE_RASBAND_TYPES] = static_cast<LONG>(
                (static_cast<ULONG>(ZE_PIXEL_8BIT_U) << 16) | (compression << 10));
            b.values[ZE_RASBAND_WIDTH] = 10;
            b.values[ZE_RASBAND_HEIGHT] = 6;
            b.values[ZE_RASBAND_BLOCK_WIDTH] = 4;
            b.values[ZE_RASBAND_BLOCK_HEIGHT] = 4;
            b.origin_x = 0.5;
            b.origin_y = 5.5;
            b.raster_id = 17;
            b.column_id = 4;
            const char16_t* name = i == 0 ? u"red" : u"grey";
            for (int k = 0; name[k] != 0; ++k)
                b.name[k] = name[k];
        }
        // Twelve values are four entries of three channels, 24 bytes in all. Several need both of
        // their bytes, such as 0x8000 and 0x100, so a swapped byte order would show.
        const uint16_t map[12] = {0, 1, 2, 0x100, 0x200, 0x300, 0xffff, 0x8000, 7, 9, 10, 11};
        EXPECT_EQ(0, ZES_rasbandinfo_set_colormap(attr.band_list[0], ZE_RASTER_COLORMAP_RGB,
                                                  ZE_RASTER_COLORMAP_SHORT, 4, map));
    }
    ~ZrRaster() {
        ZES_free(attr.raster_info);
        // Band 1 has a colour map hanging from its record, so the list goes through the function
        // that takes the bands one by one by their count, not through a plain ZES_free.
        ZE_rasterband_free_info_list(attr.bands, attr.band_list);
    }
};

// The database's answer to the writer's tile queries.
struct ZrSource {
    Tiles tiles;
    LONG level = 0;
    // Set by query and moved on by next, so next may be called only after a query.
    Tiles::const_iterator at;
    ZE_RASTILEINFO* out = nullptr;
    static int query(void* data, ZE_RASTERATTR*, ZE_RASCONSTRAINT* constraint) {
        auto* s = static_cast<ZrSource*>(data);
        s->level = constraint->level;
        // Each query starts again from the first tile, so one source can answer for one level
        // after another and for several rasters in a row.
        s->at = s->tiles.begin();
        return 0;
    }
    static int next(void* data, ZE_RASTILEINFO* tile) {
        auto* s = static_cast<ZrSource*>(data);
        // The map mixes the levels, so tiles of the other levels are stepped over until one fits
        // or the map ends.
        while (s->at != s->tiles.end() && std::get<3>(s->at->first) != s->level)
            ++s->at;
        // -4 tells the writer that the level has no more tiles; it is the normal end of the answer
        // and not a failure.
        if (s->at == s->tiles.end())
            return -4;
        tile->band_id = std::get<0>(s->at->first);
        tile->row = std::get<1>(s->at->first);
        tile->column = std::get<2>(s->at->first);
        tile->level = s->level;
        // The pixels are lent from the map and not copied, so the map must not change while the
        // writer uses them. The cast is needed because the field takes a pointer to non-const
        // data.
        tile->pixels = const_cast<unsigned char*>(s->at->second.data());
        tile->length = static_cast<LONG>(s->at->second.size());
        ++s->at;
        return 0;
    }
};

Bytes zrPixels(int seed, size_t n) {
    Bytes b(n);
    // The bytes depend on the seed and the place alone, so a test can build the expected tile
    // again. Seed 1 gives 31, 38, 45 and so on, cut to eight bits.
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed * 31 + i * 7);
    return b;
}

// Some stored tiles of both levels (not every position has one).
Tiles zrTiles() {
    Tiles t;
    // A full tile has 4 * 4 = 16 bytes at one byte a pixel. The shorter ones stand for compressed
    // data and, being no multiple of four, also test the padding. Four tiles are at level 0 and
    // two at level 1.
    t[TileKey(70, 0, 0, 0)] = zrPixels(1, 16);
    t[TileKey(70, 1, 2, 0)] = zrPixels(2, 16);
    t[TileKey(71, 0, 1, 0)] = zrPixels(3, 5); // compressed
    t[TileKey(71, 1, 0, 0)] = zrPixels(4, 9);
    t[TileKey(70, 0, 1, 1)] = zrPixels(5, 16);
    t[TileKey(71, 0, 0, 1)] = zrPixels(6, 3);
    return t;
}

struct ZrWritten {
    std::string path;
    Tiles tiles;
};

// Writes the raster into a file of the release.
void zrWrite(const std::string& path, LONG release, const Tiles& tiles, LONG max_level = 1,
             LONG compression = 0) {
    // The file must see the tile source and the work tile before the raster is written, because
    // the write itself runs the queries.
    ZrConnection conn;
    ZrRaster raster(conn.c, max_level, compression);
    ZlxTestFile file;
    ASSERT_EQ(0, file.create(path, release));
    ZrSource source;
    source.tiles = tiles;
    ZLX_TILE_SOURCE from{ZrSource::query, ZrSource::next, &source};
    ZES_zlxinfo_set_tile_source(file.options(), &from);
    ZE_RASTILEINFO tile;
    ZES_initialize_rastileinfo(&tile);
    // The options only borrow this local record. It is taken back before the file is closed, so
    // that the close cannot touch it.
    file.options()->tile = &tile;
    // EXPECT and not ASSERT, so that a failed write still goes on to take the tile back and close
    // the file.
    EXPECT_EQ(0, ZES_zlxfile_XDR_write_rasterattr(file.options(), &raster.attr));
    file.options()->tile = nullptr;
    EXPECT_EQ(0, file.close());
}

Bytes zrFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void zrWriteBytes(const std::string& path, const Bytes& bytes) {
    // The cut files reuse one path, so the old contents have to go before the new bytes are
    // written.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file reader of a raster value.
struct ZrReader {
    ZlxTestFile file;
    ZE_RASTERATTR attr{};
    // Opens the file and prepares an empty attribute, but reads nothing: a test can still set
    // options or arm a failing allocation before it starts the read.
    explicit ZrReader(const std::string& path) {
        EXPECT_EQ(0, file.open(path));
        EXPECT_EQ(0, ZES_initialize_rasterattr(&attr, 1));
    }
    ~ZrReader() {
        ZES_free(attr.raster_info);
        ZE_rasterband_free_info_list(attr.bands, attr.band_list);
    }
    int read(bool callback) {
        // The mode has to be chosen before the read. With the callback on, the read leaves the
        // tiles in the file for pull to fetch; with it off, they are consumed at once and only the
        // statistics remain.
        ZE_zlxinfo_set_raster_callback_mode(file.options(), callback ? 1 : 0);
        return ZES_zlxfile_XDR_read_rasterattr(file.options(), &attr);
    }
    // Every tile the loader gets, the empty ones left out; -1 on an error.
    int pull(Tiles* out, int* batches) {
        *batches = 0;
        for (;;) {
            ZE_RASTILEINFO* tiles = nullptr;
            LONG count = -1;
            int rc = ZES_RasterDataCallBack_func(file.options(), &tiles, &count);
            if (rc != 0)
                return rc;
            // A batch of no tiles is the end of the raster.
            if (count == 0)
                return 0;
            ++*batches;
            for (LONG i = 0; i < count; ++i) {
                const ZE_RASTILEINFO& t = tiles[i];
                // Some releases store every position of a level, so a tile without bytes means
                // that nothing is stored there.
                if (t.length == 0)
                    continue;
                // The loader gets the band's position; the key is its id.
                if (t.band_id < 0 || t.band_id >= attr.bands)
                    return -1;
                // The position is turned back into the band's id, so that the result can be
                // compared with the map that was written.
                const LONG band = attr.band_list[t.band_id]->values[ZE_RASBAND_ID];
                const auto* p = static_cast<const unsigned char*>(t.pixels);
                (*out)[TileKey(band, t.row, t.column, t.level)] = Bytes(p, p + t.length);
            }
        }
    }
};

TEST(ZlxRaster, AWrittenRasterReadsBackAsItWent) {
    ZelTestDir dir;
    struct Case {
        LONG release;
        LONG compression; // of the bands (1: LZ77-coded tiles)
        bool levels;      // the pyramid level travels
        bool colormap;    // the colour map travels
    } cases[] = {
        {920, 0, true, true}, {920, 1, true, true}, {900, 1, true, true}, {812, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release << " compression " << c.compression);
        // The two cases of release 920 share a path; the second overwrites the first after its
        // reader is gone.
        const std::string path = dir.path() + "/r" + std::to_string(c.release) + ".zlx";
        zrWrite(path, c.release, zrTiles(), 1, c.compression);
        ZrConnection conn;
        // Built with the same arguments as the raster inside zrWrite, so it can stand in for what
        // was written.
        ZrRaster want(conn.c, 1, c.compression);
        ZrReader r(path);
        ASSERT_EQ(0, r.read(true));
        EXPECT_EQ(17, r.attr.raster_id);
        EXPECT_EQ(0,
                  std::memcmp(want.attr.raster_info->description, r.attr.raster_info->description,
                              sizeof want.attr.raster_info->description));
        ASSERT_EQ(2, r.attr.bands);
        for (LONG i = 0; i < 2; ++i) {
            const ZE_RASBANDINFO& a = *want.attr.band_list[i];
            const ZE_RASBANDINFO& b = *r.attr.band_list[i];
            // All values are compared at once, times and flags included. Even release 812 keeps
            // the highest level in the flags, although the tiles of that level do not travel with
            // it.
            EXPECT_EQ(0, std::memcmp(a.values, b.values, sizeof a.values)) << i;
            EXPECT_EQ(a.origin_x, b.origin_x);
            EXPECT_EQ(a.origin_y, b.origin_y);
            EXPECT_EQ(a.raster_id, b.raster_id);
            EXPECT_EQ(0, std::memcmp(a.name, b.name, sizeof a.name));
        }
        LONG type = 0, data_type = 0, n = 0;
        void* entries = nullptr;
        int rc =
            ZE_rasbandinfo_get_colormap_API(r.attr.band_list[0], &type, &data_type, &n, &entries);
        if (c.colormap) {
            ASSERT_EQ(0, rc);
            EXPECT_EQ(ZE_RASTER_COLORMAP_RGB, type);
            EXPECT_EQ(ZE_RASTER_COLORMAP_SHORT, data_type);
            ASSERT_EQ(4, n);
            const auto* m =
                static_cast<const ZE_RASBAND_COLORMAP*>(want.attr.band_list[0]->colormap);
            EXPECT_EQ(0, std::memcmp(m->entries, entries, 24));
            // The getter's entries are a copy for the caller, who has to release it with the
            // matching call.
            ZE_rasbandinfo_free_colormap_API(entries);
        } else {
            EXPECT_NE(0, rc);
        }
        Tiles got;
        int batches = 0;
        ASSERT_EQ(0, r.pull(&got, &batches));
        Tiles expected = zrTiles();
        // Where the level does not travel, the two level 1 tiles are dropped from the expected set
        // and four remain.
        if (!c.levels)
            for (auto it = expected.begin(); it != expected.end();)
                it = std::get<3>(it->first) > 0 ? expected.erase(it) : std::next(it);
        EXPECT_EQ(expected, got);
        EXPECT_GT(batches, 0);
        // The statistics of the tiles delivered.
        EXPECT_EQ(static_cast<LONG>(expected.size()), r.file.options()->rasattr_stats.tile_count);
        // The same file read at once keeps only the statistics.
        ZrReader s(path);
        ASSERT_EQ(0, s.read(false));
        EXPECT_EQ(static_cast<LONG>(expected.size()), s.file.options()->rasattr_stats.tile_count);
        // The longest tile is a full one of 16 bytes in each of the cases.
        EXPECT_EQ(16, s.file.options()->rasattr_stats.max_tile_bytes);
    }
}

TEST(ZlxRaster, TheTileFormsOfALevel) {
    ZelTestDir dir;
    // 9.2: a level without tiles is one empty tile; 9.0: every position is
    // present, one long each when empty.
    Tiles only_first;
    only_first[TileKey(70, 0, 0, 0)] = zrPixels(1, 8);
    const std::string p92 = dir.path() + "/a.zlx", p90 = dir.path() + "/b.zlx";
    zrWrite(p92, 920, Tiles(), 0);
    zrWrite(p90, 900, only_first, 0);
    const Bytes b92 = zrFileBytes(p92), b90 = zrFileBytes(p90);
    ASSERT_GE(b92.size(), 16u);
    // With no tiles at all, the file ends in the empty tile of its single level, which is sixteen
    // zero bytes.
    EXPECT_EQ(Bytes(16, 0), Bytes(b92.end() - 16, b92.end()));
    // Band 1's tile (0, 0), then 11 empty positions of 2 bands of 3 x 2.
    ASSERT_GE(b90.size(), 56u);
    // 56 bytes are a length of 4, the 8 bytes of pixels and 11 empty lengths of 4. Two bands of 3
    // x 2 positions make the 12 places.
    Bytes tail(b90.end() - 56, b90.end());
    // The length comes first and is written with its highest byte in front.
    EXPECT_EQ(Bytes({0, 0, 0, 8}), Bytes(tail.begin(), tail.begin() + 4));
    EXPECT_EQ(zrPixels(1, 8), Bytes(tail.begin() + 4, tail.begin() + 12));
    EXPECT_EQ(Bytes(44, 0), Bytes(tail.begin() + 12, tail.end()));
}

TEST(ZlxRaster, CutOrHostileRasterRecordsAreRefused) {
    ZelTestDir dir;
    for (LONG release : {920, 900}) {
        SCOPED_TRACE(release);
        const std::string path = dir.path() + "/whole.zlx";
        zrWrite(path, release, zrTiles());
        const Bytes whole = zrFileBytes(path);
        // Every cut inside the raster value fails, in both reading modes.
        const std::string cut = dir.path() + "/cut.zlx";
        // The values are stored in words of four bytes, so the cuts fall between words. The
        // longest cut still lacks the last word; the whole file is not among them.
        for (size_t n = 24; n + 4 <= whole.size(); n += 4) {
            zrWriteBytes(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
            for (bool callback : {false, true}) {
                ZrReader r(cut);
                int rc = r.read(callback);
                // In callback mode the read can succeed on a cut file because the tiles have not
                // been touched yet. The missing bytes then have to be reported by the pull.
                if (rc == 0 && callback) {
                    Tiles got;
                    int batches = 0;
                    rc = r.pull(&got, &batches);
                }
                EXPECT_NE(0, rc) << n << " bytes, callback " << callback;
            }
        }
    }
    // Counts the file gives are checked before anything is sized by them.
    const std::string path = dir.path() + "/h.zlx";
    zrWrite(path, 920, zrTiles());
    const Bytes whole = zrFileBytes(path);
    // The level tables (3 x 2, then 2 x 1) follow the description; the
    // band count follows them and the first band's two words.
    const Bytes tables = {0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1};
    const size_t at_tables = static_cast<size_t>(
        std::search(whole.begin(), whole.end(), tables.begin(), tables.end()) - whole.begin());
    // A search without a hit gives the size of the file. Stopping here keeps the offsets below
    // from pointing at nothing.
    ASSERT_LT(at_tables, whole.size());
    // Each case replaces one word. The band count is 24 bytes after the start of the tables: 16
    // for the tables and 8 for the first band's two words. The last tile's length is 24 before the
    // end: itself, 3 bytes padded to 4, and the closing empty tile of 16.
    struct Hostile {
        const char* what;
        size_t at;
        uint32_t value;
    } hostile[] = {
        {"a level beyond any pyramid", 20, 0x40000000u},
        {"tiles across beyond any raster", at_tables, 0x7fffffffu},
        {"tiles down below zero", at_tables + 4, 0xffffffffu},
        {"a billion bands", at_tables + 24, 1u << 30},
        {"no bands", at_tables + 24, 0},
        // The last tile (3 bytes) claims two gigabytes in a short file.
        {"a tile longer than the file", whole.size() - 24, 0x7ffffff0u},
    };
    for (const Hostile& h : hostile) {
        SCOPED_TRACE(h.what);
        // Each case starts from the whole file again, so only one word is wrong at a time.
        Bytes b = whole;
        ASSERT_LE(h.at + 4, b.size());
        b[h.at] = static_cast<unsigned char>(h.value >> 24);
        b[h.at + 1] = static_cast<unsigned char>(h.value >> 16);
        b[h.at + 2] = static_cast<unsigned char>(h.value >> 8);
        b[h.at + 3] = static_cast<unsigned char>(h.value);
        const std::string bad = dir.path() + "/bad.zlx";
        zrWriteBytes(bad, b);
        for (bool callback : {false, true}) {
            ZrReader r(bad);
            int rc = r.read(callback);
            if (rc == 0 && callback) {
                Tiles got;
                int batches = 0;
                rc = r.pull(&got, &batches);
            }
            EXPECT_NE(0, rc) << callback;
        }
    }
}

TEST(ZlxRaster, ARecordCarriesItsRasterAfterItsColumns) {
    ZelTestDir dir;
    const std::string path = dir.path() + "/rec.zlx";
    ZE_COLUMN_DEFW defs[2] = {};
    std::memcpy(defs[0].column_name, u"ID", 6);
    defs[0].zel_type = ZE_INT32_TYPE;
    std::memcpy(defs[1].column_name, u"IMG", 8);
    defs[1].zel_type = ZE_RASTER_TYPE;
    // More tiles than a level has places: the writer and the reader warn
    // and keep them.
    Tiles many = zrTiles();
    // These twelve lie in row 7, far outside the level's 2 x 1 tiles. Two bands give level 1 four
    // places, and with the two tiles already there it gets 14, so the warning starts at tile 5.
    for (LONG k = 0; k < 12; ++k)
        many[TileKey(70, 7, k, 1)] = zrPixels(static_cast<int>(10 + k), 2);
    {
        ZrConnection conn;
        ZrRaster raster(conn.c, 1);
        ZlxTestFile file;
        ASSERT_EQ(0, file.create(path, 920));
        char* text = nullptr;
        size_t size = 0;
        // Warnings go to the messages stream of the options, so the test can read them as text.
        file.options()->messages = open_memstream(&text, &size);
        ZrSource source;
        source.tiles = many;
        ZLX_TILE_SOURCE from{ZrSource::query, ZrSource::next, &source};
        ZES_zlxinfo_set_tile_source(file.options(), &from);
        ZE_RASTILEINFO tile;
        ZES_initialize_rastileinfo(&tile);
        file.options()->tile = &tile;
        file.options()->has_raster = 1;
        LONG id = 5;
        SHORT indicators[2] = {2, 2};
        // The value of a raster column is the address of its attribute record, as that of an
        // integer column is the address of the number.
        void* values[2] = {&id, &raster.attr};
        EXPECT_EQ(
            0, ZES_zlxfile_XDR_write_record(file.options(), nullptr, 2, defs, indicators, values));
        file.options()->tile = nullptr;
        std::fclose(file.options()->messages);
        // Cleared so that closing the file cannot write to a stream that is already closed.
        file.options()->messages = nullptr;
        EXPECT_NE(std::string(text, size).find("WARNING: read tile #5 out of max tiles 4.\n"),
                  std::string::npos)
            << text;
        std::free(text);
        EXPECT_EQ(0, file.close());
    }
    ZrReader r(path);
    char* text = nullptr;
    size_t size = 0;
    r.file.options()->messages = open_memstream(&text, &size);
    r.file.options()->has_raster = 1;
    // The mode is set on the options directly because the record reader, and not read, gets to the
    // raster here.
    ZE_zlxinfo_set_raster_callback_mode(r.file.options(), 1);
    LONG id = 0;
    SHORT indicators[2] = {0, 0};
    // The record reader takes the address of a pointer to the indicators, so the array needs a
    // pointer variable of its own.
    SHORT* ind = indicators;
    void* values[2] = {&id, &r.attr};
    ASSERT_EQ(0, ZES_zlxfile_XDR_read_record(r.file.options(), nullptr, 2, defs, &ind, values));
    EXPECT_EQ(5, id);
    EXPECT_EQ(17, r.attr.raster_id);
    Tiles got;
    int batches = 0;
    // The record call leaves the file at the raster's tiles. They are pulled before the messages
    // are closed, because the reader's warning comes out while tiles are read.
    ASSERT_EQ(0, r.pull(&got, &batches));
    EXPECT_EQ(many, got);
    std::fclose(r.file.options()->messages);
    r.file.options()->messages = nullptr;
    EXPECT_NE(std::string(text, size).find("WARNING: read tile #5 out of max tiles 4.\n"),
              std::string::npos)
        << text;
    std::free(text);
}

TEST(ZlxRaster, TheBytesOfAColourMap) {
    struct Case {
        // The size is entries * channels * bytes per channel: 256 * 3 * 1 = 768, 256 * 4 * 2 =
        // 2048 and 3 * 4 * 1 = 12. For 0x40000000 entries of 6 bytes the product is beyond 32
        // bits, so the answer is -1 and not a wrapped number.
        LONG type, data_type, entries, bytes;
    } cases[] = {
        {ZE_RASTER_COLORMAP_RGB, ZE_RASTER_COLORMAP_BYTE, 256, 768},
        {ZE_RASTER_COLORMAP_RGBA, ZE_RASTER_COLORMAP_SHORT, 256, 2048},
        {ZE_RASTER_COLORMAP_RGBA, ZE_RASTER_COLORMAP_BYTE, 3, 12},
        {ZE_RASTER_COLORMAP_RGB, ZE_RASTER_COLORMAP_SHORT, 0x40000000, -1}, // beyond a block
        {ZE_RASTER_COLORMAP_RGB, ZE_RASTER_COLORMAP_BYTE, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, S_zlxfile_colormap_bytes(c.type, c.data_type, c.entries))
            << c.type << " " << c.data_type << " " << c.entries;
}

TEST(ZlxRaster, ReadingSurvivesEachFailedAllocation) {
    ZelTestDir dir;
    const std::string path = dir.path() + "/walk.zlx";
    zrWrite(path, 920, zrTiles());
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback);
        long made = zelWalkAllocations([&](long nth) {
            // Each run needs a fresh reader, because a read that failed midway leaves both the
            // file and the attribute part way through.
            ZrReader r(path);
            ZE_zlxinfo_set_raster_callback_mode(r.file.options(), callback ? 1 : 0);
            // Armed only after the file is open and the attribute prepared, so the allocations
            // counted are those of the read and the pull.
            ZesAllocFailure fail(nth);
            int rc = ZES_zlxfile_XDR_read_rasterattr(r.file.options(), &r.attr);
            if (rc == 0 && callback) {
                Tiles got;
                int batches = 0;
                rc = r.pull(&got, &batches);
                // The tiles are compared only in a run where no allocation failed; in the others
                // the error code is what counts.
                if (rc == 0 && !fail.fired()) {
                    EXPECT_EQ(zrTiles(), got);
                }
            }
            return ZelAllocRun{rc, fail.fired()};
        });
        // Guards against a walk that ends at once and would pass without having tested anything.
        EXPECT_GT(made, 3);
    }
}

TEST(ZlxRaster, TheStatisticsOfAFileOfRasters) {
    ZelTestDir dir;
    const std::string path = dir.path() + "/stats.zlx";
    ZE_COLUMN_DEFW defs[2] = {};
    std::memcpy(defs[0].column_name, u"ID", 6);
    defs[0].zel_type = ZE_INT32_TYPE;
    defs[0].size = 10;
    std::memcpy(defs[1].column_name, u"IMG", 8);
    defs[1].zel_type = ZE_RASTER_TYPE;
    ZE_RASCOLINFO column;
    ZES_initialize_rascolinfo(&column);
    // This is the column id that ZrRaster gives its rasters. With another id their tiles would be
    // left out of the column's totals.
    column.id = 4;
    std::memcpy(column.column, u"IMG", 8);
    {
        ZrConnection conn;
        ZrRaster raster(conn.c, 1);
        ZE_ZLXINFO* o = nullptr;
        ASSERT_EQ(0, ZE_zlxinfo_create(&o));
        // The engine's column check takes no raster column: the columns a
        // tool read from a raster table go in as they are.
        o->column_defs = static_cast<ZE_COLUMN_DEFW*>(ZES_malloc(sizeof defs));
        std::memcpy(o->column_defs, defs, sizeof defs);
        o->num_columns = 2;
        ASSERT_EQ(0, ZE_zlxinfo_set_rascolinfo(o, &column));
        o->has_raster = 1;
        // The columns and the raster column are set before this point because the header describes
        // them. The values and indicators used below are there only after
        // ZE_zlxfile_alloc_feature.
        ASSERT_EQ(0, ZE_zlxfile_create_handle(o, path.c_str(), 920, 0));
        ASSERT_EQ(0, ZE_zlxfile_write_header(o));
        ASSERT_EQ(0, ZE_zlxfile_alloc_feature(o));
        ZrSource source;
        source.tiles = zrTiles();
        ZLX_TILE_SOURCE from{ZrSource::query, ZrSource::next, &source};
        ZES_zlxinfo_set_tile_source(o, &from);
        // The record's own raster is put aside while the test's raster stands in its place. It is
        // put back before the close, so that the handle disposes of what it made and not of a
        // local.
        void* own = o->values[1];
        o->values[1] = &raster.attr;
        for (LONG id = 1; id <= 3; ++id) {
            *static_cast<LONG*>(o->values[0]) = id;
            o->indicators[0] = 2;
            o->indicators[1] = id == 2 ? 1 : 2; // the second raster NULL
            ASSERT_EQ(0, ZE_zlxfile_write_record(o)) << id;
        }
        o->values[1] = own;
        ASSERT_EQ(0, ZE_zlxfile_close_handle(o));
        // The column record stays the caller's, with the reference made
        // for it.
        SgCoordRefFree(column.coordref);
        column.coordref = nullptr;
    }
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(0, ZE_zlxinfo_create(&o));
    int version[3] = {0, 0, 0};
    int variant = 0;
    ASSERT_EQ(0, ZE_zlxfile_open_handle(o, path.c_str(), version, &variant));
    ASSERT_EQ(0, ZE_zlxfile_read_header(o));
    ASSERT_EQ(0, ZE_zlxfile_alloc_feature(o));
    char* text = nullptr;
    size_t size = 0;
    o->messages = open_memstream(&text, &size);
    ZE_LAYER_STATS s = {};
    EXPECT_EQ(0, ZE_zlxfile_get_statistics(o, 0x2, &s));
    std::fclose(o->messages);
    // The statistics also send the listing through this stream, so both pointers to it are cleared
    // once it is closed.
    o->messages = nullptr;
    ZES_list_set_file_ptr(nullptr);
    const std::string listed(text, size);
    std::free(text);
    // Copied before the close, after which the options can no longer be read.
    const ZES_RASCOLSTATS c = o->rascol_stats;
    EXPECT_EQ(0, ZE_zlxfile_close_handle(o));
    EXPECT_EQ(2, c.images);
    EXPECT_EQ(1, c.null_images);
    // Two rasters of two bands each; the NULL one adds to its own count and to nothing else.
    EXPECT_EQ(4, c.total_bands);
    EXPECT_EQ(12, c.total_tiles); // six tiles each
    EXPECT_EQ(16, c.max_tile_bytes);
    EXPECT_EQ(3, c.min_tile_bytes);
    EXPECT_EQ(10, c.avg_band_width);
    // Records are numbered in file order, the NULL one included. The raster id is 17 in both
    // listed records because the same raster was written twice.
    EXPECT_NE(listed.find("RasterAttr Record:    1 \nRaster ID:            17\n"),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("RasterAttr Record:    2   IS_NULL \n\n"), std::string::npos);
    EXPECT_NE(listed.find(" RasterAttr Stats:\n Total # tiles:        6\n"), std::string::npos);
    EXPECT_NE(listed.find("Raster Column Statistics: \n"), std::string::npos);
    EXPECT_NE(listed.find("Total Images:                 2\n"), std::string::npos) << listed;
}

} // namespace
