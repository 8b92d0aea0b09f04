// A raster column kept as the DBMS's raster type, through the listener: a
// GeoTIFF read by GDAL is stored by the client's raster insert; its tiles
// lie one a row in the column's raster data table, the row holds the raster
// object with its metadata document, and a query of the row reads back the
// band (sizes, tiling, extent) from the metadata and the tiles pixel for
// pixel equal to the GeoTIFF; a pyramid the database builds reads back by
// its level; each compression the metadata names reads back as the band's.
// Deleting the row takes its tiles with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <cpl_vsi.h>
#include <gdal.h>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "zel_raster.h"
#include "zelrasterapi.h"

namespace clgeoraster {

using zelclient::rows;

// One band of a GeoTIFF of the shared data, handed out a scan line a call.
struct GeoTiff {
    LONG width = 0, height = 0;
    double transform[6] = {0, 1, 0, 0, 0, -1};
    std::vector<unsigned char> pixels;
    LONG next = 0;
    bool read(const std::string& path) {
        GDALAllRegister();
        GDALDatasetH d = GDALOpen(path.c_str(), GA_ReadOnly);
        if (d == nullptr)
            return false;
        width = GDALGetRasterXSize(d);
        height = GDALGetRasterYSize(d);
        GDALGetGeoTransform(d, transform);
        pixels.resize(static_cast<size_t>(width * height));
        const CPLErr e = GDALRasterIO(GDALGetRasterBand(d, 1), GF_Read, 0, 0, width, height,
                                      pixels.data(), width, height, GDT_Byte, 0, 0);
        GDALClose(d);
        return e == CE_None;
    }
    // The extent of the cell centres.
    ZE_ENVELOPE extent() const {
        ZE_ENVELOPE e;
        e.minx = transform[0] + 0.5 * transform[1];
        e.maxy = transform[3] + 0.5 * transform[5];
        e.maxx = e.minx + (width - 1) * transform[1];
        e.miny = e.maxy + (height - 1) * transform[5];
        return e;
    }
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        GeoTiff* im = static_cast<GeoTiff*>(data);
        *count = im->next < im->height ? im->width : 0;
        *px = im->pixels.data() + im->next * im->width;
        im->next += *count > 0 ? 1 : 0;
        return 0;
    }
};

// The stream's extended error: the DBMS code and its text.
std::string extError(ZE_STREAM s) {
    ZE_ERRORW e{};
    ZE_stream_get_ext_errorW(s, &e);
    std::string text = std::to_string(e.ext_error) + " ";
    for (const WCHAR* p = e.err_msg1; *p != 0; ++p)
        text += char(*p < 128 ? *p : '?');
    return text;
}

// The tiles of the current row a query hands out (at the constraint's
// level; null: level 0), drawn into an image of w x h cells: the cells, the
// tiles per (row, column), the band ids and levels seen, the last answer.
struct TilesRead {
    std::vector<unsigned char> cells;
    std::vector<int> seen;
    std::vector<LONG> bands, levels;
    int end = 0;
};
TilesRead readTiles(ZE_STREAM s, ZE_RASCONSTRAINT* constraint, LONG w, LONG h, LONG tile) {
    TilesRead out;
    out.cells.assign(static_cast<size_t>(w * h), 0);
    const LONG across = (w + tile - 1) / tile, down = (h + tile - 1) / tile;
    out.seen.assign(static_cast<size_t>(across * down), 0);
    EXPECT_EQ(ZE_stream_query_raster_tile(s, constraint), 0);
    for (int k = 0; k < 100; ++k) {
        ZE_RASTILEINFO t;
        ZES_initialize_rastileinfo(&t);
        if ((out.end = ZE_stream_get_raster_tile(s, &t)) != 0)
            break;
        out.bands.push_back(t.band_id);
        out.levels.push_back(t.level);
        if (t.length < tile * tile || t.row < 0 || t.row >= down || t.column < 0 ||
            t.column >= across) {
            ADD_FAILURE() << "tile " << t.row << "," << t.column << " of " << t.length;
            continue;
        }
        ++out.seen[static_cast<size_t>(t.row * across + t.column)];
        const unsigned char* px = static_cast<const unsigned char*>(t.pixels);
        for (LONG y = 0; y < tile; ++y)
            for (LONG x = 0; x < tile; ++x) {
                const LONG gx = t.column * tile + x, gy = t.row * tile + y;
                if (gx < w && gy < h)
                    out.cells[static_cast<size_t>(gy * w + gx)] = px[y * tile + x];
            }
    }
    return out;
}

// An 8-bit raster of the image for the client's insert or update.
ZE_RASTERATTR* rasterOf(GeoTiff& image, LONG tile) {
    const ZE_ENVELOPE extent = image.extent();
    ZE_RASTERATTR* attr = nullptr;
    EXPECT_EQ(ZE_rasterattr_create(&attr, 1), 0);
    EXPECT_EQ(ZE_rasterattr_set_image_size(attr, image.width, image.height, 1), 0);
    EXPECT_EQ(ZE_rasterattr_set_tile_size(attr, tile, tile), 0);
    EXPECT_EQ(ZE_rasterattr_set_pixel_type(attr, ZE_PIXEL_8BIT_U), 0);
    EXPECT_EQ(ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_NONE), 0);
    EXPECT_EQ(ZE_rasterattr_set_extent(attr, &extent), 0);
    EXPECT_EQ(ZE_rasterattr_set_callback(attr, &GeoTiff::callback, &image), 0);
    return attr;
}

// A GeoRaster column "image" of `table` in `ref`.
void createGeoRasterColumn(ZE_CONNECTION c, const WCHAR* table, ZE_COORDREF ref) {
    ZE_RASCOLINFO* r = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&r), 0);
    ASSERT_EQ(ZE_rascolinfo_set_raster_columnW(r, table, u"image"), 0);
    ASSERT_EQ(ZE_rascolinfo_set_coordref(r, ref), 0);
    ASSERT_EQ(ZE_rascolinfo_set_storage_type(r, 2), 0);
    ASSERT_EQ(ZE_rastercolumn_create(c, r), 0);
    ZE_rascolinfo_free(r);
}

// What a case on the multiversioned table cl_geor_t leaves, undone: its
// states (the last made first), its raster column and the table's
// multiversioning.
struct VersionedUndo {
    explicit VersionedUndo(ZE_CONNECTION connection) : c(connection) {}
    ZE_CONNECTION c;
    ZE_REGINFO* reg = nullptr;
    std::vector<ZE_INT64> states;
    ~VersionedUndo() {
        for (size_t i = states.size(); i-- > 0;) {
            if (states[i] <= 0)
                continue;
            const std::string t = std::to_string(states[i]);
            zelclient::raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + t +
                           "; DELETE FROM zel.state_lineages WHERE lineage_name = " + t +
                           "; DELETE FROM zel.states WHERE state_id = " + t);
        }
        ZE_rastercolumn_deleteW(c, u"cl_geor_t", u"image");
        zelclient::setMultiversion(c, &reg, u"cl_geor_t", 0);
        ZE_reginfo_free(reg);
    }
};

// A new state under `parent` (0: the base state), its id in `id`.
void newState(ZE_CONNECTION c, ZE_INT64 parent, ZE_INT64& id) {
    ZE_STATEINFO *in = nullptr, *out = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&out), 0);
    const int made = ZE_state_create64(c, in, parent, out);
    const int got = made == 0 ? ZE_stateinfo_get_id64(out, &id) : made;
    ZE_stateinfo_free(in);
    ZE_stateinfo_free(out);
    ASSERT_EQ(made, 0);
    ASSERT_EQ(got, 0);
}

// The table made multiversioned, its base rows writable outside a state.
void multiversionWithBaseEdits(ZE_CONNECTION c, ZE_REGINFO** reg, const WCHAR* table) {
    ASSERT_EQ(zelclient::setMultiversion(c, reg, table, 1), 0);
    ASSERT_EQ(ZE_registration_get_infoW(c, table, *reg), 0);
    ASSERT_EQ(ZE_reginfo_set_interioredits(*reg, TRUE), 0);
    ASSERT_EQ(ZE_registration_alter(c, *reg), 0);
}

// VAL of the rows `where` selects set to `val` in state `at`: each row gets
// its version there.
void setValIn(ZE_CONNECTION c, ZE_INT64 at, const WCHAR* where, LONG val) {
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, at, 0, 0), 0);
    const WCHAR* val_only[] = {u"VAL"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, val_only, where), 0);
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &val), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
}

class ClGeoRaster : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        const char* data = std::getenv("ORU_SHARED_DATA");
        if (data == nullptr)
            GTEST_SKIP() << "ORU_SHARED_DATA is not set";
        ASSERT_TRUE(image.read(std::string(data) +
                               "/mapserver-msautotest/raster/utmsmall_topleft_26711.tif"));
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 1, defs, nullptr), 0);
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref, 400000, 3700000, 1000), 0);
        createGeoRasterColumn(c, u"cl_geor_t", ref);
        ASSERT_FALSE(HasFatalFailure());
        const std::vector<std::string> id =
            rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_T'");
        ASSERT_EQ(id.size(), 1u);
        column = std::stoi(id[0]);
        rdt = "zel_rdt_" + id[0];
    }
    void TearDown() override {
        if (c != nullptr)
            clean();
        if (ref != nullptr)
            ZE_coordref_free(ref);
        ClStreamFixture::TearDown();
    }
    void clean() {
        ZE_rastercolumn_deleteW(c, u"cl_geor_t", u"image");
        ZE_table_deleteW(c, u"cl_geor_t");
    }
    // Rows 1 .. rows of cl_geor_t (ID, SHAPE, IMAGE): rectangles 0.02 r
    // wide (areas 0.001 r) in lref, each with its own raster of the image.
    void insertRectangles(ZE_COORDREF lref, LONG rows, LONG tile) {
        SHORT ind = 2;
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"SHAPE", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 3, cols), 0);
        for (LONG r = 1; r <= rows; ++r) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(lref, &shape), 0);
            const double x = -110.0 + r / 10.0;
            const ZE_ENVELOPE e{x, 46.0, x + 0.02 * r, 46.05};
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            image.next = 0;
            ZE_RASTERATTR* attr = rasterOf(image, tile);
            EXPECT_EQ(ZE_stream_set_integer(s, 1, &r), 0);
            EXPECT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            EXPECT_EQ(ZE_stream_bind_input_column(s, 3, attr, &ind), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ZE_rasterattr_free(attr);
            ZE_shape_free(shape);
        }
        ZE_stream_free(s);
    }
    // The cells of row r of cl_geor_t as state `at` (0: the base) reads its
    // raster; empty when the row has none.
    std::vector<unsigned char> cellsOf(ZE_INT64 at, LONG r, LONG tile) {
        std::vector<unsigned char> cells;
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        if (at != 0) {
            EXPECT_EQ(ZE_stream_set_state64(s, at, 0, 0), 0);
        }
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        const WCHAR* tables[] = {u"cl_geor_t"};
        const std::u16string where = u"ID = " + zelclient::wide(std::to_string(r));
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        if (ZE_stream_fetch(s) == 0) {
            ZE_RASTERATTR* got = nullptr;
            EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
            if (ZE_stream_get_raster(s, 2, got) == 0) {
                const TilesRead tiles = readTiles(s, nullptr, image.width, image.height, tile);
                EXPECT_EQ(tiles.end, ZE_FINISHED);
                cells = tiles.cells;
            }
            ZE_rasterattr_free(got);
        }
        ZE_stream_free(s);
        return cells;
    }
    ZE_CONNECTION c = nullptr;
    ZE_COORDREF ref = nullptr;
    LONG column = 0;
    std::string rdt;
    GeoTiff image;
};

TEST_F(ClGeoRaster, AGeoTiffIsStoredAsARasterObjectAndReadBackTileByTile) {
    const LONG w = image.width, h = image.height, tile = 16;
    const ZE_ENVELOPE extent = image.extent();
    ZE_RASTERATTR* attr = rasterOf(image, tile);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
    LONG id = 1;
    SHORT ind_id = 2, ind_img = 2;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind_id), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    LONG raster_id = 0;
    ASSERT_EQ(ZE_stream_last_inserted_raster_id(s, &raster_id), 0);
    ASSERT_GT(raster_id, 0);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    EXPECT_EQ(image.next, h);

    // What the database holds: the row's raster object, its system entry,
    // and one block a tile of the raster in the raster data table.
    const LONG across = (w + tile - 1) / tile, down = (h + tile - 1) / tile;
    EXPECT_EQ(rows("SELECT (image).rasterid || ' ' || (image).rasterdatatable || ' ' || "
                   "oracompat.extractvalue((image).metadata, "
                   "'/georasterMetadata/rasterInfo/cellDepth', "
                   "'xmlns=\"urn:zel:georaster\"') FROM zel.cl_geor_t"),
              (std::vector<std::string>{std::to_string(raster_id) + " ZEL_RDT_" +
                                        std::to_string(column) + " 8BIT_U"}));
    EXPECT_EQ(rows("SELECT count(*) FROM mdsys.sdo_geor_sysdata_table WHERE table_name = "
                   "'CL_GEOR_T'"),
              (std::vector<std::string>{"1"}));
    EXPECT_EQ(rows("SELECT count(*) FROM zel." + rdt + " WHERE rasterid = " +
                   std::to_string(raster_id) + " AND pyramidlevel = 0 AND bandblocknumber = 0"),
              (std::vector<std::string>{std::to_string(across * down)}));

    // The row read back: the band from the metadata, the tiles from the
    // raster data table, equal to the GeoTIFF.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* tables[] = {u"cl_geor_t"};
    ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID > 0")};
    ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    ZE_RASTERATTR* got = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
    ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
    EXPECT_EQ(got->raster_id, raster_id);
    ASSERT_EQ(got->bands, 1);
    const ZE_RASBANDINFO& band = *got->band_list[0];
    EXPECT_EQ(band.values[ZE_RASBAND_WIDTH], w);
    EXPECT_EQ(band.values[ZE_RASBAND_HEIGHT], h);
    EXPECT_EQ(band.values[ZE_RASBAND_BLOCK_WIDTH], tile);
    EXPECT_EQ(band.values[ZE_RASBAND_BLOCK_HEIGHT], tile);
    EXPECT_EQ(static_cast<ULONG>(band.values[ZE_RASBAND_TYPES]) >> 16, ULONG(ZE_PIXEL_8BIT_U));
    EXPECT_NEAR(band.envelope.minx, extent.minx, 1e-6);
    EXPECT_NEAR(band.envelope.maxx, extent.maxx, 1e-6);
    EXPECT_NEAR(band.envelope.miny, extent.miny, 1e-6);
    EXPECT_NEAR(band.envelope.maxy, extent.maxy, 1e-6);
    const LONG band_id = band.values[ZE_RASBAND_ID];
    ZE_rasterattr_free(got);
    const TilesRead read = readTiles(s, nullptr, w, h, tile);
    EXPECT_EQ(read.end, ZE_FINISHED);
    EXPECT_EQ(read.seen, std::vector<int>(read.seen.size(), 1));
    EXPECT_EQ(read.bands, std::vector<LONG>(read.bands.size(), band_id));
    EXPECT_EQ(read.cells, image.pixels);
    EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
    ZE_stream_free(s);

    // A pyramid of one level by nearest neighbour, built by the database:
    // the metadata tells the band's level, and the level's tiles read back
    // are every second cell of every second line.
    ZE_RASTERATTR* pyramid = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&pyramid, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_pyramid_info(pyramid, 1, FALSE, ZE_RASTER_INTERPOLATION_NEAREST),
              0);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* image_only[] = {u"IMAGE"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, pyramid, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(pyramid);
    const LONG w1 = (w + 1) / 2, h1 = (h + 1) / 2;
    const LONG across1 = (w1 + tile - 1) / tile, down1 = (h1 + tile - 1) / tile;
    EXPECT_EQ(rows("SELECT count(*) FROM zel." + rdt + " WHERE pyramidlevel = 1"),
              (std::vector<std::string>{std::to_string(across1 * down1)}));
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
    ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
    ASSERT_EQ(got->bands, 1);
    const ULONG flags = static_cast<ULONG>(got->band_list[0]->values[ZE_RASBAND_FLAGS]);
    ZE_rasterattr_free(got);
    EXPECT_EQ(flags >> 16, 1u);
    EXPECT_EQ(flags & 7u, ULONG(ZE_RASTER_INTERPOLATION_NEAREST));
    ZE_RASCONSTRAINT* level1 = nullptr;
    ASSERT_EQ(ZE_rasconstraint_create(&level1), 0);
    ASSERT_EQ(ZE_rasconstraint_set_level(level1, 1), 0);
    std::vector<unsigned char> expected(static_cast<size_t>(w1 * h1), 0);
    for (LONG y = 0; y < h1; ++y)
        for (LONG x = 0; x < w1; ++x)
            expected[static_cast<size_t>(y * w1 + x)] =
                image.pixels[static_cast<size_t>(2 * y * w + 2 * x)];
    const TilesRead half = readTiles(s, level1, w1, h1, tile);
    ZE_rasconstraint_free(level1);
    EXPECT_EQ(half.end, ZE_FINISHED);
    EXPECT_EQ(half.seen, std::vector<int>(half.seen.size(), 1));
    EXPECT_EQ(half.levels, std::vector<LONG>(half.levels.size(), 1));
    EXPECT_EQ(half.cells, expected);
    ZE_stream_free(s);

    // The row's raster replaced by an update: the new raster's blocks take
    // the old ones' place and read back as the new image.
    GeoTiff second = image;
    second.next = 0;
    for (unsigned char& p : second.pixels)
        p = static_cast<unsigned char>(255 - p);
    attr = rasterOf(second, tile);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind_img), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    const std::vector<std::string> now = rows("SELECT (image).rasterid FROM zel.cl_geor_t");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], std::to_string(raster_id));
    EXPECT_EQ(rows("SELECT DISTINCT rasterid FROM zel." + rdt), now);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    const TilesRead replaced = readTiles(s, nullptr, w, h, tile);
    EXPECT_EQ(replaced.end, ZE_FINISHED);
    EXPECT_EQ(replaced.cells, second.pixels);
    ZE_stream_free(s);

    // Each compression the metadata names reads back as the band's code
    // (the blocks stay as they are: only the band is read).
    const struct {
        const char* name;
        ULONG code;
    } compressions[] = {{"DEFLATE", 4}, {"JPEG-B", 5}, {"JPEG-F", 6}, {"NONE", 0}};
    std::string named = "NONE";
    for (const auto& k : compressions) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(rows("UPDATE zel.cl_geor_t SET image.metadata = xml(replace("
                       "((image).metadata)::text, '<type>" +
                       named + "</type></compression>', '<type>" + k.name +
                       "</type></compression>')); SELECT 'ok'"),
                  (std::vector<std::string>{"ok"}));
        named = k.name;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_fetch(s), 0) << extError(s);
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        ASSERT_EQ(got->bands, 1);
        EXPECT_EQ(
            ZES_pixel_word_code(static_cast<ULONG>(got->band_list[0]->values[ZE_RASBAND_TYPES])),
            k.code);
        ZE_rasterattr_free(got);
        ZE_stream_free(s);
    }

    // The row's delete takes its raster's blocks and system entry.
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_delete_from_tableW(s, u"cl_geor_t", u"ID = 1"), 0);
    ZE_stream_free(s);
    EXPECT_EQ(rows("SELECT count(*) FROM zel." + rdt), (std::vector<std::string>{"0"}));
    EXPECT_EQ(rows("SELECT count(*) FROM mdsys.sdo_geor_sysdata_table WHERE table_name = "
                   "'CL_GEOR_T'"),
              (std::vector<std::string>{"0"}));
}

// A mosaic of two GeoTIFF tiles of the shared data that meet at the
// meridian (each read by GDAL): the eastern one stored with a pyramid, the
// western one merged into it. The raster keeps its id and grows to the
// left by whole blocks, the stored blocks moving with it; the pyramid no
// longer matches and goes; the raster reads back pixel for pixel as the two
// images side by side.
// A second mosaic over the western half replaces its blocks (set aside
// while the tiles arrive, deleted at the commit); a patch is merged with the
// stored tiles it covers in part; a mosaic whose row cannot be written
// leaves the raster as it was.
TEST_F(ClGeoRaster, TwoGeoTiffTilesMergeIntoOneRasterObject) {
    const std::string data = std::getenv("ORU_SHARED_DATA");
    GeoTiff west, east;
    ASSERT_TRUE(west.read(data + "/mapserver-msautotest/raster/west.tif"));
    ASSERT_TRUE(east.read(data + "/mapserver-msautotest/raster/east.tif"));
    ASSERT_EQ(west.height, east.height);
    ASSERT_DOUBLE_EQ(west.transform[0] + west.width * west.transform[1], east.transform[0]);
    ZE_rastercolumn_deleteW(c, u"cl_geor_m", u"image");
    ZE_table_deleteW(c, u"cl_geor_m");
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_geor_m", 1, defs, nullptr), 0);
    ZE_COORDREF degrees = nullptr;
    ASSERT_EQ(ZE_coordref_create(&degrees), 0);
    ASSERT_EQ(ZE_coordref_set_xy(degrees, -400, -400, 1000000), 0);
    createGeoRasterColumn(c, u"cl_geor_m", degrees);
    ASSERT_FALSE(HasFatalFailure());
    ZE_coordref_free(degrees);
    const std::vector<std::string> col =
        rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_M'");
    ASSERT_EQ(col.size(), 1u);
    const std::string blocks = "zel.zel_rdt_" + col[0];
    struct Drop {
        ZE_CONNECTION c;
        ~Drop() {
            ZE_rastercolumn_deleteW(c, u"cl_geor_m", u"image");
            ZE_table_deleteW(c, u"cl_geor_m");
        }
    } drop{c};

    const LONG tile = 64, h = east.height, w = west.width + east.width;
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    const WCHAR* image_only[] = {u"IMAGE"};
    SHORT ind = 2;
    ZE_STREAM s = nullptr;
    {
        ZE_RASTERATTR* attr = rasterOf(east, tile);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_m", 2, cols), 0);
        LONG id = 1;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        ZE_RASTERATTR* pyramid = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&pyramid, 1), 0);
        ASSERT_EQ(
            ZE_rasterattr_set_pyramid_info(pyramid, 1, FALSE, ZE_RASTER_INTERPOLATION_NEAREST), 0);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_m", 1, image_only, u"ID = 1"), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, pyramid, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(pyramid);
    }
    const std::vector<std::string> id_before = rows("SELECT (image).rasterid FROM zel.cl_geor_m");
    ASSERT_EQ(id_before.size(), 1u);
    ASSERT_NE(rows("SELECT count(*) FROM " + blocks + " WHERE pyramidlevel = 1"),
              (std::vector<std::string>{"0"}));

    // A mosaic of an image into the row's raster; its result code.
    auto mosaic = [&](GeoTiff& image) {
        image.next = 0;
        ZE_RASTERATTR* attr = rasterOf(image, tile);
        EXPECT_EQ(ZE_rasterattr_set_mosaic_mode(attr, 1), 0);
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_update_tableW(s, u"cl_geor_m", 1, image_only, u"ID = 1"), 0);
        EXPECT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        const int rc = ZE_stream_execute(s);
        if (rc != 0)
            ADD_FAILURE() << "mosaic: " << rc << " " << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        return rc;
    };
    // The two images side by side, as the raster should read.
    auto sideBySide = [&](const GeoTiff& left, const GeoTiff& right) {
        std::vector<unsigned char> cells(static_cast<size_t>(w * h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                cells[static_cast<size_t>(y * w + x)] =
                    x < left.width
                        ? left.pixels[static_cast<size_t>(y * left.width + x)]
                        : right.pixels[static_cast<size_t>(y * right.width + x - left.width)];
        return cells;
    };
    // The row's raster: its band, then its tiles drawn into the image.
    auto readBack = [&](ZE_RASBANDINFO* band) {
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* tables[] = {u"cl_geor_m"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        EXPECT_EQ(ZE_stream_fetch(s), 0);
        ZE_RASTERATTR* got = nullptr;
        EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        if (got->bands == 1)
            *band = *got->band_list[0];
        ZE_rasterattr_free(got);
        TilesRead read = readTiles(s, nullptr, w, h, tile);
        EXPECT_EQ(read.end, ZE_FINISHED);
        EXPECT_EQ(read.seen, std::vector<int>(read.seen.size(), 1));
        ZE_stream_free(s);
        return read.cells;
    };

    ASSERT_EQ(mosaic(west), 0);
    EXPECT_EQ(rows("SELECT (image).rasterid FROM zel.cl_geor_m"), id_before);
    const LONG across = w / tile, down = h / tile;
    const std::string level0 = "SELECT count(*) FROM " + blocks + " WHERE pyramidlevel = 0";
    EXPECT_EQ(rows(level0), (std::vector<std::string>{std::to_string(across * down)}));
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks + " WHERE pyramidlevel > 0 OR rasterid < 0"),
              (std::vector<std::string>{"0"}));
    ZE_RASBANDINFO band{};
    const std::vector<unsigned char> both = sideBySide(west, east);
    EXPECT_EQ(readBack(&band), both);
    EXPECT_EQ(band.values[ZE_RASBAND_WIDTH], w);
    EXPECT_EQ(band.values[ZE_RASBAND_HEIGHT], h);
    EXPECT_EQ(static_cast<ULONG>(band.values[ZE_RASBAND_FLAGS]) >> 16, 0u);
    EXPECT_NEAR(band.envelope.minx, west.extent().minx, 1e-6);
    EXPECT_NEAR(band.envelope.maxx, east.extent().maxx, 1e-6);
    EXPECT_NEAR(band.envelope.maxy, east.extent().maxy, 1e-6);

    // The western half replaced: its stored blocks give way to the new ones.
    GeoTiff dark = west;
    for (unsigned char& p : dark.pixels)
        p = static_cast<unsigned char>(255 - p);
    ASSERT_EQ(mosaic(dark), 0);
    EXPECT_EQ(rows(level0), (std::vector<std::string>{std::to_string(across * down)}));
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks + " WHERE rasterid < 0"),
              (std::vector<std::string>{"0"}));
    const std::vector<unsigned char> replaced = sideBySide(dark, east);
    EXPECT_EQ(readBack(&band), replaced);

    // A patch inside the raster that covers its tiles in part: where it
    // meets a stored tile, both are decoded and merged (the patch's cells
    // inside it, the stored ones around it).
    GeoTiff patch = west;
    const LONG px = 40, py = 24, pw = 100, ph = 90;
    patch.width = pw;
    patch.height = ph;
    patch.transform[0] = west.transform[0] + px * west.transform[1];
    patch.transform[3] = west.transform[3] + py * west.transform[5];
    patch.pixels.resize(static_cast<size_t>(pw * ph));
    std::vector<unsigned char> patched = replaced;
    for (LONG y = 0; y < ph; ++y)
        for (LONG x = 0; x < pw; ++x) {
            const unsigned char v = east.pixels[static_cast<size_t>(y * east.width + x)];
            patch.pixels[static_cast<size_t>(y * pw + x)] = v;
            patched[static_cast<size_t>((py + y) * w + px + x)] = v;
        }
    ASSERT_EQ(mosaic(patch), 0);
    EXPECT_EQ(rows(level0), (std::vector<std::string>{std::to_string(across * down)}));
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks + " WHERE rasterid < 0"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(readBack(&band), patched);
    EXPECT_EQ(band.values[ZE_RASBAND_WIDTH], w);

    // A mosaic whose row then cannot be written (its new key is taken):
    // the update fails after every tile has been stored, and the raster
    // reads as before, its set-aside blocks back in place and the blocks
    // the mosaic stored gone.
    ASSERT_EQ(rows("CREATE UNIQUE INDEX cl_geor_m_id ON zel.cl_geor_m (id); SELECT 'ok'"),
              (std::vector<std::string>{"ok"}));
    {
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* id_only[] = {u"ID"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_m", 1, id_only), 0);
        LONG two = 2;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &two, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
    }
    // A large image over the whole raster, so that the layer commits
    // stored tiles (and the blocks set aside) while they arrive.
    GeoTiff bright = west;
    bright.width = 2048;
    bright.height = 2304;
    bright.pixels.resize(static_cast<size_t>(bright.width * bright.height));
    for (LONG y = 0; y < bright.height; ++y)
        for (LONG x = 0; x < bright.width; ++x)
            bright.pixels[static_cast<size_t>(y * bright.width + x)] =
                static_cast<unsigned char>((x + 3 * y) & 0xFF);
    bright.next = 0;
    ZE_RASTERATTR* attr = rasterOf(bright, tile);
    ASSERT_EQ(ZE_rasterattr_set_mosaic_mode(attr, 1), 0);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_m", 2, cols, u"ID = 1"), 0);
    LONG taken = 2;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &taken, &ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
    EXPECT_EQ(ZE_stream_execute(s), -51);
    EXPECT_NE(extError(s).find("cl_geor_m_id"), std::string::npos) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    EXPECT_EQ(rows(level0), (std::vector<std::string>{std::to_string(across * down)}));
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks + " WHERE rasterid < 0"),
              (std::vector<std::string>{"0"}));
    EXPECT_EQ(readBack(&band), patched);
}

// Mosaics whose incoming image does not fall on the stored raster's block
// grid, on a raster stored plain and one stored compressed: the raster of
// the eastern GeoTIFF grows by part of a block to the left and up (its
// stored blocks are cut again onto the grid of its new upper left cell), or
// takes an image in delete mode (the stored cells under it survive, the
// other cells of the blocks it touches are cleared). Each raster reads back
// pixel for pixel as the GeoTIFF and the image composed; the raster keeps
// its id, no block is left set aside, and a compressed raster stays
// compressed. A mosaic whose row cannot be written leaves the raster as it
// was.
TEST_F(ClGeoRaster, MosaicsOffTheBlockGridAndInDeleteModeReadBackPixelForPixel) {
    const std::string data = std::getenv("ORU_SHARED_DATA");
    GeoTiff east;
    ASSERT_TRUE(east.read(data + "/mapserver-msautotest/raster/east.tif"));
    const LONG tile = 64;
    struct Case {
        const char* name;
        LONG compression;
        LONG mode;
        LONG x, y, width, height; // the incoming image, in the old raster's cells
        bool failing;             // the row's update fails after the mosaic
    };
    const Case cases[] = {
        {"left by part of a block", ZE_RASTER_COMPRESSION_NONE, 1, -10, 20, 80, 150, false},
        {"up by part of a block, compressed", ZE_RASTER_COMPRESSION_LZ77, 1, 30, -7, 100, 40,
         false},
        {"left and up, compressed", ZE_RASTER_COMPRESSION_LZ77, 1, -21, -13, 150, 120, false},
        {"left and up, then the row fails", ZE_RASTER_COMPRESSION_NONE, 1, -21, -13, 150, 120,
         true},
        {"left and up, compressed, then the row fails", ZE_RASTER_COMPRESSION_LZ77, 1, -21, -13,
         150, 120, true},
        {"delete mode inside", ZE_RASTER_COMPRESSION_NONE, 2, 37, 29, 90, 70, false},
        {"delete mode inside, compressed", ZE_RASTER_COMPRESSION_LZ77, 2, 37, 29, 90, 70, false},
        {"delete mode, left and up", ZE_RASTER_COMPRESSION_NONE, 2, -5, -3, 60, 50, false},
    };
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    const WCHAR* image_only[] = {u"IMAGE"};
    SHORT ind = 2;
    struct Drop {
        ZE_CONNECTION c;
        void operator()() const {
            ZE_rastercolumn_deleteW(c, u"cl_geor_g", u"image");
            ZE_table_deleteW(c, u"cl_geor_g");
        }
        ~Drop() { (*this)(); }
    } drop{c};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        drop();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_geor_g", 1, defs, nullptr), 0);
        ZE_COORDREF degrees = nullptr;
        ASSERT_EQ(ZE_coordref_create(&degrees), 0);
        ASSERT_EQ(ZE_coordref_set_xy(degrees, -400, -400, 1000000), 0);
        createGeoRasterColumn(c, u"cl_geor_g", degrees);
        ASSERT_FALSE(HasFatalFailure());
        ZE_coordref_free(degrees);
        const std::vector<std::string> col =
            rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_G'");
        ASSERT_EQ(col.size(), 1u);
        const std::string blocks = "zel.zel_rdt_" + col[0];

        ZE_STREAM s = nullptr;
        east.next = 0;
        ZE_RASTERATTR* attr = rasterOf(east, tile);
        ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, k.compression), 0);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_g", 2, cols), 0);
        LONG id = 1;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        const std::vector<std::string> id_before =
            rows("SELECT (image).rasterid FROM zel.cl_geor_g");
        const std::string level0 = "SELECT count(*) FROM " + blocks + " WHERE pyramidlevel = 0";
        const std::vector<std::string> blocks_before = rows(level0);

        // The incoming image: a pattern over the old raster's cells.
        GeoTiff in = east;
        in.width = k.width;
        in.height = k.height;
        in.transform[0] = east.transform[0] + k.x * east.transform[1];
        in.transform[3] = east.transform[3] + k.y * east.transform[5];
        in.pixels.resize(static_cast<size_t>(k.width * k.height));
        for (LONG y = 0; y < k.height; ++y)
            for (LONG x = 0; x < k.width; ++x)
                in.pixels[static_cast<size_t>(y * k.width + x)] =
                    static_cast<unsigned char>(1 + (3 * x + 5 * y) % 250);
        in.next = 0;

        // The raster expected: its size, and its cells (-1 where nothing is
        // known, outside both images).
        const LONG left = k.x < 0 ? -k.x : 0, up = k.y < 0 ? -k.y : 0;
        const LONG w = std::max(east.width + left, k.x + left + k.width);
        const LONG h = std::max(east.height + up, k.y + up + k.height);
        std::vector<int> expected(static_cast<size_t>(w * h), -1);
        for (LONG y = 0; y < east.height; ++y)
            for (LONG x = 0; x < east.width; ++x) {
                const int v = east.pixels[static_cast<size_t>(y * east.width + x)];
                expected[static_cast<size_t>((y + up) * w + x + left)] = v;
            }
        const LONG ix = k.x + left, iy = k.y + up;
        auto insideIncoming = [&](LONG x, LONG y) {
            return x >= ix && x < ix + k.width && y >= iy && y < iy + k.height;
        };
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                int& e = expected[static_cast<size_t>(y * w + x)];
                if (k.mode == 2) {
                    // A block the image touches keeps only the cells under it.
                    const LONG bx = x / tile, by = y / tile;
                    const bool touched = bx >= ix / tile && bx <= (ix + k.width - 1) / tile &&
                                         by >= iy / tile && by <= (iy + k.height - 1) / tile;
                    if (touched && !insideIncoming(x, y) && e >= 0)
                        e = 0;
                } else if (insideIncoming(x, y)) {
                    e = in.pixels[static_cast<size_t>((y - iy) * k.width + x - ix)];
                }
            }

        if (k.failing) {
            ASSERT_EQ(rows("CREATE UNIQUE INDEX cl_geor_g_id ON zel.cl_geor_g (id); "
                           "INSERT INTO zel.cl_geor_g (id) VALUES (2); SELECT 'ok'"),
                      (std::vector<std::string>{"ok"}));
        }
        attr = rasterOf(in, tile);
        ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, k.compression), 0);
        ASSERT_EQ(ZE_rasterattr_set_mosaic_mode(attr, k.mode), 0);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        LONG taken = 2;
        if (k.failing) {
            ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_g", 2, cols, u"ID = 1"), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &taken, &ind), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
            EXPECT_EQ(ZE_stream_execute(s), -51);
        } else {
            ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_g", 1, image_only, u"ID = 1"), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        }
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);

        EXPECT_EQ(rows("SELECT (image).rasterid FROM zel.cl_geor_g WHERE id = 1"), id_before);
        EXPECT_EQ(
            rows("SELECT count(*) FROM " + blocks + " WHERE rasterid < 0 OR pyramidlevel <> 0"),
            (std::vector<std::string>{"0"}));
        EXPECT_EQ(rows("SELECT oracompat.extractvalue((image).metadata, "
                       "'/georasterMetadata/rasterInfo/compression/type', "
                       "'xmlns=\"urn:zel:georaster\"') FROM zel.cl_geor_g WHERE id = 1"),
                  (std::vector<std::string>{
                      k.compression == ZE_RASTER_COMPRESSION_NONE ? "NONE" : "DEFLATE"}));
        if (k.compression != ZE_RASTER_COMPRESSION_NONE) {
            EXPECT_EQ(rows("SELECT count(*) > 0 FROM " + blocks +
                           " WHERE octet_length(rasterblock) < " + std::to_string(tile * tile)),
                      (std::vector<std::string>{"t"}));
        }

        // The row's raster read back.
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* tables[] = {u"cl_geor_g"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        ZE_RASTERATTR* got = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        ASSERT_EQ(got->bands, 1);
        const LONG gw = got->band_list[0]->values[ZE_RASBAND_WIDTH];
        const LONG gh = got->band_list[0]->values[ZE_RASBAND_HEIGHT];
        ZE_rasterattr_free(got);
        const TilesRead read = readTiles(s, nullptr, gw, gh, tile);
        EXPECT_EQ(read.end, ZE_FINISHED);
        ZE_stream_free(s);
        if (k.failing) {
            EXPECT_EQ(gw, east.width);
            EXPECT_EQ(gh, east.height);
            EXPECT_EQ(rows(level0), blocks_before);
            EXPECT_EQ(read.cells, east.pixels);
            EXPECT_EQ(read.seen, std::vector<int>(read.seen.size(), 1));
            continue;
        }
        EXPECT_EQ(gw, w);
        EXPECT_EQ(gh, h);
        if (gw != w || gh != h)
            continue;
        long wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i] >= 0 && read.cells[i] != expected[i] && wrong++ < 5)
                ADD_FAILURE() << "cell " << i % size_t(w) << "," << i / size_t(w) << ": "
                              << int(read.cells[i]) << " for " << expected[i];
        EXPECT_EQ(wrong, 0);
    }
}

// A compressed raster of 64 KiB blocks whose cells do not compress: a
// block codes past 65535 bytes, its whole stored length is kept and read
// (not cut to 16 bits), and the raster reads back pixel for pixel equal to
// the image GDAL read, its cells stirred with noise.
TEST_F(ClGeoRaster, BlocksCompressedPast64KiBReadBackPixelForPixel) {
    const LONG tile = 256;
    GeoTiff big = image;
    big.width = 300;
    big.height = 270;
    big.pixels.assign(static_cast<size_t>(big.width * big.height), 0);
    uint32_t seed = 12345;
    for (LONG y = 0; y < big.height; ++y)
        for (LONG x = 0; x < big.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const unsigned char base = image.pixels[static_cast<size_t>(
                (y % image.height) * image.width + x % image.width)];
            big.pixels[static_cast<size_t>(y * big.width + x)] =
                static_cast<unsigned char>(base ^ ((seed >> 16) & 0xff));
        }
    big.next = 0;
    ZE_RASTERATTR* attr = rasterOf(big, tile);
    ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, ZE_RASTER_COMPRESSION_LZ77), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    SHORT ind = 2;
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
    LONG id = 1;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    // The full blocks of the first row code past 65535 bytes.
    EXPECT_EQ(rows("SELECT count(*), min(octet_length(rasterblock)) > 65535 FROM zel." + rdt +
                   " WHERE pyramidlevel = 0 AND rowblocknumber = 0 AND columnblocknumber = 0"),
              (std::vector<std::string>{"1|t"}));

    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* tables[] = {u"cl_geor_t"};
    ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
    ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_fetch(s), 0);
    const TilesRead read = readTiles(s, nullptr, big.width, big.height, tile);
    EXPECT_EQ(read.end, ZE_FINISHED);
    EXPECT_EQ(read.seen, std::vector<int>(read.seen.size(), 1));
    EXPECT_TRUE(read.cells == big.pixels);
    ZE_stream_free(s);
}

// A raster column of the DBMS's raster type on a multiversioned table: a
// row inserted in a state and a second one in its child state each get a
// raster of their own (the second's id is not the first's, whose row lies
// in the adds table only), and each state reads its rows' rasters back
// pixel for pixel (their metadata found in the adds table). A raster
// replaced and a row deleted in the child state are seen there only.
TEST_F(ClGeoRaster, RastersOfAMultiversionedTableReadBackInTheirStates) {
    const LONG tile = 16;
    clean();
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 1, defs, nullptr), 0);
    VersionedUndo undo(c);
    ZE_REGINFO*& reg = undo.reg;
    undo.states.assign(2, 0);
    ZE_INT64* states = undo.states.data();
    ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_geor_t", 1), 0);
    createGeoRasterColumn(c, u"cl_geor_t", ref);
    ASSERT_FALSE(HasFatalFailure());

    GeoTiff second = image;
    for (unsigned char& p : second.pixels)
        p = static_cast<unsigned char>(255 - p);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    SHORT ind = 2;
    LONG raster_ids[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        if (k == 1) {
            ASSERT_EQ(ZE_state_close64(c, states[0]), 0);
        }
        ASSERT_NO_FATAL_FAILURE(newState(c, k == 0 ? 0 : states[0], states[k]));
        GeoTiff& im = k == 0 ? image : second;
        im.next = 0;
        ZE_RASTERATTR* attr = rasterOf(im, tile);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, states[k], 0, 0), 0);
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
        LONG id = k + 1;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ASSERT_EQ(ZE_stream_last_inserted_raster_id(s, &raster_ids[k]), 0);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    EXPECT_GT(raster_ids[0], 0);
    EXPECT_NE(raster_ids[0], raster_ids[1]);
    EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_geor_t"), (std::vector<std::string>{"0"}));

    // Each state's rows and their rasters.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, states[k], 0, 0), 0);
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID > 0")};
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        std::vector<LONG> seen;
        for (int n = 0; n <= k; ++n) {
            ASSERT_EQ(ZE_stream_fetch(s), 0);
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            ASSERT_TRUE(id == 1 || id == 2);
            seen.push_back(id);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            EXPECT_EQ(got->raster_id, raster_ids[id - 1]);
            ASSERT_EQ(got->bands, 1);
            EXPECT_EQ(got->band_list[0]->values[ZE_RASBAND_WIDTH], image.width);
            ZE_rasterattr_free(got);
            const TilesRead read = readTiles(s, nullptr, image.width, image.height, tile);
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_EQ(read.cells, id == 1 ? image.pixels : second.pixels);
        }
        EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
        ZE_stream_free(s);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, k == 0 ? std::vector<LONG>{1} : (std::vector<LONG>{1, 2}));
    }

    // The child state replaces the first row's raster and deletes the
    // second row: the child reads the new raster, its parent the old one.
    GeoTiff third = image;
    for (size_t i = 0; i < third.pixels.size(); ++i)
        third.pixels[i] = static_cast<unsigned char>(i % 251);
    third.next = 0;
    {
        ZE_RASTERATTR* attr = rasterOf(third, tile);
        const WCHAR* image_only[] = {u"IMAGE"};
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, states[1], 0, 0), 0);
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, states[1], 0, 0), 0);
        EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_geor_t", u"ID = 2"), 0) << extError(s);
        ZE_stream_free(s);
    }
    struct Seen {
        int state;
        std::vector<LONG> ids;
    } after[] = {{1, {1}}, {0, {1}}};
    for (const Seen& k : after) {
        SCOPED_TRACE(k.state);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, states[k.state], 0, 0), 0);
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID > 0")};
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        for (LONG want : k.ids) {
            ASSERT_EQ(ZE_stream_fetch(s), 0);
            LONG id = 0;
            ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
            EXPECT_EQ(id, want);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            ZE_rasterattr_free(got);
            const TilesRead read = readTiles(s, nullptr, image.width, image.height, tile);
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_TRUE(read.cells == (k.state == 1 ? third.pixels : image.pixels));
        }
        EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
        ZE_stream_free(s);
    }
}

// A table that already holds a raster of the DBMS's raster type is made
// multiversioned: the raster reads back pixel for pixel in a new state,
// and a replacement there is the state's alone.
TEST_F(ClGeoRaster, ATableWithRastersBecomesMultiversioned) {
    const LONG tile = 16;
    image.next = 0;
    ZE_RASTERATTR* attr = rasterOf(image, tile);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    SHORT ind = 2;
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
    LONG id = 1;
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);

    VersionedUndo undo(c);
    ZE_REGINFO*& reg = undo.reg;
    undo.states.assign(1, 0);
    ZE_INT64& state = undo.states[0];
    ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_geor_t", 1), 0);
    ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));

    GeoTiff second = image;
    for (unsigned char& p : second.pixels)
        p = static_cast<unsigned char>(255 - p);
    second.next = 0;
    attr = rasterOf(second, tile);
    const WCHAR* image_only[] = {u"IMAGE"};
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);

    for (const ZE_INT64 at : {ZE_INT64(0), state}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, at, 0, 0), 0);
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
        ASSERT_EQ(ZE_stream_fetch(s), 0);
        ZE_RASTERATTR* got = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        ZE_rasterattr_free(got);
        const TilesRead read = readTiles(s, nullptr, image.width, image.height, tile);
        EXPECT_EQ(read.end, ZE_FINISHED);
        EXPECT_TRUE(read.cells == (at == 0 ? image.pixels : second.pixels));
        EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
        ZE_stream_free(s);
    }
}

// The blocks of a GeoRaster raster that no row of any state holds leave the
// raster data table: a raster a state replaces or whose row it deletes (its
// own version), the rasters of removed states and of a parent trimmed into
// its child; a raster another state still holds stays and reads back.
TEST_F(ClGeoRaster, BlocksOfRastersNoStateHoldsLeaveTheRasterDataTable) {
    const LONG tile = 16;
    clean();
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 1, defs, nullptr), 0);
    VersionedUndo undo(c);
    ZE_REGINFO*& reg = undo.reg;
    std::vector<ZE_INT64>& made = undo.states;
    ASSERT_EQ(zelclient::setMultiversion(c, &reg, u"cl_geor_t", 1), 0);
    createGeoRasterColumn(c, u"cl_geor_t", ref);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> rdt_id =
        rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_T'");
    ASSERT_EQ(rdt_id.size(), 1u);
    const std::string blocks = "zel.zel_rdt_" + rdt_id[0];
    const std::string per_raster =
        std::to_string(((image.width + tile - 1) / tile) * ((image.height + tile - 1) / tile));

    auto newStateOf = [&](ZE_INT64 parent) {
        ZE_INT64 id = 0;
        newState(c, parent, id);
        made.push_back(id);
        return id;
    };
    SHORT ind = 2;
    // Row `id` in `state` gets a raster of the image's cells plus `shift`
    // (inserted, or its raster replaced): the new raster's id.
    auto put = [&](ZE_INT64 state, LONG id, int shift, bool insert) {
        GeoTiff im = image;
        for (unsigned char& p : im.pixels)
            p = static_cast<unsigned char>(p + shift);
        ZE_RASTERATTR* attr = rasterOf(im, tile);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        const WCHAR* image_only[] = {u"IMAGE"};
        const std::u16string where = u"ID = " + std::u16string(1, char16_t(u'0' + id));
        if (insert) {
            EXPECT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
            EXPECT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
            EXPECT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        } else {
            EXPECT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()), 0);
            EXPECT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        }
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        const std::vector<std::string> max = rows("SELECT max(rasterid) FROM " + blocks);
        return max.size() == 1 ? max[0] : std::string();
    };
    auto count = [&](const std::string& raster) {
        const std::vector<std::string> n =
            rows("SELECT count(*) FROM " + blocks + " WHERE rasterid = " + raster);
        return n.size() == 1 ? n[0] : std::string();
    };
    // The cells of row 1's raster as `state` reads it.
    auto cells = [&](ZE_INT64 state) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        std::vector<unsigned char> out;
        if (ZE_stream_fetch(s) == 0) {
            ZE_RASTERATTR* got = nullptr;
            EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
            EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            ZE_rasterattr_free(got);
            out = readTiles(s, nullptr, image.width, image.height, tile).cells;
        }
        ZE_stream_free(s);
        return out;
    };

    // Edits inside one state: a raster the state replaces in its own
    // version, and the raster of a row it inserted and deleted, go.
    const ZE_INT64 p = newStateOf(0);
    const std::string a = put(p, 1, 0, true);
    EXPECT_EQ(count(a), per_raster);
    const std::string a2 = put(p, 1, 3, false);
    EXPECT_NE(a2, a);
    EXPECT_EQ(count(a), "0");
    EXPECT_EQ(count(a2), per_raster);
    const std::string d = put(p, 2, 5, true);
    {
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(ZE_stream_set_state64(s, p, 0, 0), 0);
        EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_geor_t", u"ID = 2"), 0) << extError(s);
        ZE_stream_free(s);
    }
    EXPECT_EQ(count(d), "0");
    ASSERT_EQ(ZE_state_close64(c, p), 0);

    // A child state's replacement of its parent's raster: the parent's
    // stays while the parent holds it.
    struct Case {
        const char* what;
        std::function<int(ZE_INT64 k)> run;
        bool parent_kept, child_kept;
    };
    ZE_INT64 parent = p;
    std::string parent_raster = a2;
    const Case cases[] = {
        {"remove the child state", [&](ZE_INT64 k) { return ZE_state_delete64(c, k); }, true,
         false},
        {"trim the parent into the child",
         [&](ZE_INT64 k) { return ZE_state_trim_tree64(c, parent, k); }, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ZE_INT64 child = newStateOf(parent);
        const std::string b = put(child, 1, 7, false);
        const std::string b2 = put(child, 1, 9, false);
        EXPECT_EQ(count(b), "0");
        EXPECT_EQ(count(parent_raster), per_raster);
        EXPECT_EQ(count(b2), per_raster);
        ASSERT_EQ(k.run(child), 0);
        EXPECT_EQ(count(parent_raster), k.parent_kept ? per_raster : "0");
        EXPECT_EQ(count(b2), k.child_kept ? per_raster : "0");
        const ZE_INT64 reader = k.child_kept ? child : parent;
        std::vector<unsigned char> want = image.pixels;
        for (unsigned char& px : want)
            px = static_cast<unsigned char>(px + (k.child_kept ? 9 : 3));
        EXPECT_TRUE(cells(reader) == want);
        if (k.child_kept) {
            parent = child;
            parent_raster = b2;
        }
    }
    // The last state removed: no raster is left.
    ASSERT_EQ(ZE_state_delete64(c, parent), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM " + blocks), (std::vector<std::string>{"0"}));
}

// Blocks of 320 x 320 and 512 x 512 cells: one block (its cells, the mask
// of an edge block, one bit a cell, and a 28-byte header) does not fit the
// connection's raster buffer of RASTERBUFSIZE bytes (102400 by default), so
// the insert answers -294; a raster buffer size the client raises for its
// streams carries them both ways (the server's tile arrays take it too, with
// room for a block's compression bound), and the raster reads back pixel
// for pixel.
TEST_F(ClGeoRaster, LargeBlocksNeedARasterBufferThatHoldsABlock) {
    ZE_STREAM_SPEC kept{};
    ASSERT_EQ(ZE_connection_get_stream_spec(c, &kept), 0);
    struct Restore {
        ZE_CONNECTION c;
        ZE_STREAM_SPEC spec;
        ~Restore() { ZE_connection_set_stream_spec(c, &spec); }
    } restore{c, kept};
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    SHORT ind = 2;
    LONG next_id = 1;
    for (const LONG tile : {LONG(320), LONG(512)}) {
        for (const bool raised : {false, true}) {
            SCOPED_TRACE(std::to_string(tile) + (raised ? " raised" : " default"));
            ZE_STREAM_SPEC spec = kept;
            if (raised)
                spec.raster_buffer_size = 2 * tile * tile;
            ASSERT_EQ(ZE_connection_set_stream_spec(c, &spec), 0);
            image.next = 0;
            ZE_RASTERATTR* attr = rasterOf(image, tile);
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
            LONG id = next_id++;
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
            const int rc = ZE_stream_execute(s);
            ZE_stream_free(s);
            ZE_rasterattr_free(attr);
            if (!raised) {
                EXPECT_EQ(rc, -294); // the raster buffer size is too small
                continue;
            }
            ASSERT_EQ(rc, 0);
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* tables[] = {u"cl_geor_t"};
            const std::u16string where = u"ID = " + std::u16string(1, char16_t(u'0' + id));
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
            ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ASSERT_EQ(ZE_stream_fetch(s), 0);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            ASSERT_EQ(got->bands, 1);
            EXPECT_EQ(got->band_list[0]->values[ZE_RASBAND_BLOCK_WIDTH], tile);
            ZE_rasterattr_free(got);
            const TilesRead read = readTiles(s, nullptr, image.width, image.height, tile);
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_TRUE(read.cells == image.pixels);
            ZE_stream_free(s);
        }
    }
}

// A mosaic in a child state of a multiversioned table whose rows carry a
// shape of a layer, a document of an XML column and a GeoRaster raster: the
// child's version takes its own copy of the raster (its blocks copied under
// a new raster id) and the mosaic edits the copy, so that the child reads
// the two GeoTIFFs side by side pixel for pixel while its parent (and the
// blocks of its raster) stay as they were; the row's shape and document
// read the same in both. A second mosaic in the child edits its own version
// again and leaves no older copy behind, and a mosaic refused after its copy
// was made leaves none either. Then the child is removed (its copy's blocks
// go, the raster data table counts the parent's alone), or the tree is
// compressed with a version at the child, its parent trimmed into it or the
// child saved to the base (the parent's raster goes, the copy stays and
// reads back where the row now lies).
TEST_F(ClGeoRaster, AMosaicInAChildStateEditsTheStatesOwnCopyOfTheRaster) {
    const std::string data = std::getenv("ORU_SHARED_DATA");
    GeoTiff west, east;
    ASSERT_TRUE(west.read(data + "/mapserver-msautotest/raster/west.tif"));
    ASSERT_TRUE(east.read(data + "/mapserver-msautotest/raster/east.tif"));
    ASSERT_EQ(west.height, east.height);
    clean();
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 1, defs, nullptr), 0);
    ZE_COORDREF degrees = nullptr;
    ASSERT_EQ(ZE_coordref_create(&degrees), 0);
    ASSERT_EQ(ZE_coordref_set_xy(degrees, -400, -400, 1000000), 0);
    struct FreeRef {
        ZE_COORDREF r;
        ~FreeRef() { ZE_coordref_free(r); }
    } free_ref{degrees};
    ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", degrees));
    ZE_XMLCOLUMNINFO xml = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create(&xml), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW(xml, u"cl_geor_t", u"doc"), 0);
    const int xml_made = ZE_xmlcolumn_create(c, xml);
    ZE_xmlcolumninfo_free(xml);
    ASSERT_EQ(xml_made, 0);
    VersionedUndo undo(c);
    ASSERT_EQ(zelclient::setMultiversion(c, &undo.reg, u"cl_geor_t", 1), 0);
    createGeoRasterColumn(c, u"cl_geor_t", degrees);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> col =
        rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_T'");
    ASSERT_EQ(col.size(), 1u);
    const std::string blocks = "zel.zel_rdt_" + col[0];
    auto count = [&](const std::string& condition) {
        const std::vector<std::string> n =
            rows("SELECT count(*) FROM " + blocks + " WHERE " + condition);
        return n.size() == 1 ? std::stol(n[0]) : -1L;
    };
    auto newStateOf = [&](ZE_INT64 parent) {
        ZE_INT64 id = 0;
        newState(c, parent, id);
        undo.states.push_back(id);
        return id;
    };
    const LONG tile = 64, h = east.height, w = west.width + east.width;
    const long east_blocks = (east.width / tile) * (h / tile);
    const long both_blocks = (w / tile) * (h / tile);
    const std::string text = "<row><name>east</name></row>";
    SHORT ind = 2;
    std::u16string where;

    // The row as `state` reads it: its raster's id, band width and cells,
    // its shape's envelope and its document.
    struct Read {
        LONG raster_id = 0, width = 0;
        std::vector<unsigned char> cells;
        ZE_ENVELOPE box{};
        std::string doc;
    };
    auto read = [&](ZE_INT64 state, LONG width) {
        Read out;
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* cols[] = {u"ID", u"SHAPE", u"DOC", u"IMAGE"};
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
        EXPECT_EQ(ZE_stream_queryW(s, 4, cols, &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        if (ZE_stream_fetch(s) != 0) {
            ADD_FAILURE() << "no row in state " << state;
            ZE_stream_free(s);
            return out;
        }
        ZE_SHAPE shape = nullptr;
        EXPECT_EQ(ZE_shape_create(degrees, &shape), 0);
        EXPECT_EQ(ZE_stream_get_shape(s, 2, shape), 0);
        EXPECT_EQ(ZE_shape_get_extent(shape, 0, &out.box), 0);
        ZE_shape_free(shape);
        ZE_XMLDOCHANDLE doc = nullptr;
        EXPECT_EQ(ZE_xmldoc_create(&doc), 0);
        EXPECT_EQ(ZE_stream_get_xml(s, 3, &doc->stored), 0);
        LONG length = 0;
        EXPECT_EQ(ZE_xmldoc_get_length(doc, &length), 0);
        out.doc.assign(size_t(std::max<LONG>(length, 0)), '\0');
        EXPECT_EQ(ZE_xmldoc_get_text(doc, out.doc.data()), 0);
        ZE_xmldoc_free(doc);
        ZE_RASTERATTR* got = nullptr;
        EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 4, got), 0);
        out.raster_id = got->raster_id;
        if (got->bands == 1)
            out.width = got->band_list[0]->values[ZE_RASBAND_WIDTH];
        ZE_rasterattr_free(got);
        TilesRead tiles = readTiles(s, nullptr, width, h, tile);
        EXPECT_EQ(tiles.end, ZE_FINISHED);
        EXPECT_EQ(tiles.seen, std::vector<int>(tiles.seen.size(), 1));
        out.cells = tiles.cells;
        EXPECT_EQ(ZE_stream_fetch(s), ZE_FINISHED);
        ZE_stream_free(s);
        return out;
    };
    // A mosaic of the image into the row in the state.
    auto mosaic = [&](ZE_INT64 state, GeoTiff& im, int expect = 0) {
        im.next = 0;
        ZE_RASTERATTR* attr = rasterOf(im, tile);
        EXPECT_EQ(ZE_rasterattr_set_mosaic_mode(attr, 1), 0);
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
        const WCHAR* image_only[] = {u"IMAGE"};
        EXPECT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()), 0);
        EXPECT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        const int rc = ZE_stream_execute(s);
        EXPECT_EQ(rc, expect) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        return rc;
    };
    // The images side by side, as the child's raster should read.
    auto sideBySide = [&](const GeoTiff& left) {
        std::vector<unsigned char> cells(static_cast<size_t>(w * h));
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x)
                cells[static_cast<size_t>(y * w + x)] =
                    x < left.width
                        ? left.pixels[static_cast<size_t>(y * left.width + x)]
                        : east.pixels[static_cast<size_t>(y * east.width + x - left.width)];
        return cells;
    };
    GeoTiff dark = west;
    for (unsigned char& p : dark.pixels)
        p = static_cast<unsigned char>(255 - p);

    struct Case {
        const char* what;
        std::function<int(ZE_INT64 parent, ZE_INT64 child)> end;
        bool parent_kept;
        bool on_base; // the row lies in the base afterwards
    };
    // A new version named `name` at the state.
    auto version = [&](const WCHAR* name, ZE_INT64 at) {
        ZE_VERSIONINFO *def = nullptr, *v = nullptr, *stored = nullptr;
        int rc = ZE_versioninfo_create(&def);
        if (rc == 0)
            rc = ZE_versioninfo_create(&v);
        if (rc == 0)
            rc = ZE_versioninfo_create(&stored);
        WCHAR full[ZE_VERSION_FULL_NAME_LEN] = {0};
        ZE_INT64 def_state = -1;
        if (rc == 0)
            rc = ZE_version_get_infoW(c, u"DEFAULT", def);
        if (rc == 0)
            rc = ZE_versioninfo_get_nameW(def, full);
        if (rc == 0)
            rc = ZE_versioninfo_get_state_id64(def, &def_state);
        if (rc == 0)
            rc = ZE_versioninfo_set_nameW(v, name);
        if (rc == 0)
            rc = ZE_versioninfo_set_parent_nameW(v, full);
        if (rc == 0)
            rc = ZE_versioninfo_set_state_id64(v, def_state);
        if (rc == 0)
            rc = ZE_version_create(c, v, FALSE, stored);
        if (rc == 0)
            rc = ZE_version_change_state64(c, stored, at);
        ZE_versioninfo_free(def);
        ZE_versioninfo_free(v);
        ZE_versioninfo_free(stored);
        return rc;
    };
    struct DropVersion {
        ZE_CONNECTION c;
        ~DropVersion() { ZE_version_deleteW(c, u"CL_GEOR_KEEP"); }
    } drop_version{c};
    const Case cases[] = {
        {"compress the tree",
         [&](ZE_INT64, ZE_INT64 k) {
             // A version at the child keeps it; the parent folds into it.
             const int rc = version(u"CL_GEOR_KEEP", k);
             return rc != 0 ? rc : ZE_state_compress_tree(c);
         },
         false, false},
        {"remove the child state", [&](ZE_INT64, ZE_INT64 k) { return ZE_state_delete64(c, k); },
         true, false},
        {"trim the parent into the child",
         [&](ZE_INT64 p, ZE_INT64 k) { return ZE_state_trim_tree64(c, p, k); }, false, false},
        {"save the child to the base",
         [&](ZE_INT64, ZE_INT64 k) {
             // The table takes saves of its states to the base.
             int rc = ZE_registration_get_infoW(c, u"cl_geor_t", undo.reg);
             if (rc == 0)
                 rc = ZE_reginfo_set_base_save(undo.reg, TRUE);
             if (rc == 0)
                 rc = ZE_registration_alter(c, undo.reg);
             return rc != 0 ? rc : ZE_state_save_to_base64(c, k, TRUE);
         },
         false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const long earlier = count("true");
        // The parent's row: a square, a document and the eastern GeoTIFF.
        const ZE_INT64 parent = newStateOf(0);
        {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(degrees, &shape), 0);
            const ZE_ENVELOPE square{-110.0, 46.0, -109.95, 46.05};
            ASSERT_EQ(ZE_shape_generate_rectangle(&square, shape), 0);
            ZE_XMLDOCHANDLE doc = nullptr;
            ASSERT_EQ(ZE_xmldoc_create(&doc), 0);
            ASSERT_EQ(ZE_xmldoc_set_text(doc, static_cast<LONG>(text.size()), text.data()), 0);
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, parent, 0, 0), 0);
            // ID is the registration's row id, which the engine gives.
            const WCHAR* cols[] = {u"SHAPE", u"DOC"};
            ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
            EXPECT_EQ(ZE_stream_set_shape(s, 1, shape), 0);
            EXPECT_EQ(ZE_stream_set_xml(s, 2, &doc->stored), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            LONG id = 0;
            EXPECT_EQ(ZE_stream_last_inserted_row_id(s, &id), 0);
            ZE_stream_free(s);
            ZE_xmldoc_free(doc);
            ZE_shape_free(shape);
            ASSERT_GT(id, 0);
            where = u"ID = ";
            for (char d : std::to_string(id))
                where += char16_t(d);
            // The raster comes into the state's own version of the row.
            east.next = 0;
            ZE_RASTERATTR* attr = rasterOf(east, tile);
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            ASSERT_EQ(ZE_stream_set_state64(s, parent, 0, 0), 0);
            const WCHAR* image_only[] = {u"IMAGE"};
            ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()), 0);
            EXPECT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ZE_stream_free(s);
            ZE_rasterattr_free(attr);
        }
        ASSERT_EQ(ZE_state_close64(c, parent), 0);
        ASSERT_EQ(count("true"), earlier + east_blocks);
        const ZE_INT64 child = newStateOf(parent);
        const Read before = read(parent, east.width);
        ASSERT_GT(before.raster_id, 0);
        EXPECT_TRUE(before.cells == east.pixels);
        EXPECT_EQ(before.doc, text);

        ASSERT_EQ(mosaic(child, west), 0);
        const Read mosaicked = read(child, w);
        EXPECT_NE(mosaicked.raster_id, before.raster_id);
        EXPECT_EQ(mosaicked.width, w);
        EXPECT_TRUE(mosaicked.cells == sideBySide(west));
        EXPECT_EQ(mosaicked.doc, text);
        EXPECT_DOUBLE_EQ(mosaicked.box.minx, before.box.minx);
        EXPECT_DOUBLE_EQ(mosaicked.box.maxy, before.box.maxy);
        const Read parent_after = read(parent, east.width);
        EXPECT_EQ(parent_after.raster_id, before.raster_id);
        EXPECT_EQ(parent_after.width, east.width);
        EXPECT_TRUE(parent_after.cells == east.pixels);
        const std::string parent_id = std::to_string(before.raster_id);
        EXPECT_EQ(count("rasterid = " + parent_id), east_blocks);
        EXPECT_EQ(count("rasterid = " + std::to_string(mosaicked.raster_id)), both_blocks);
        EXPECT_EQ(count("rasterid < 0 OR pyramidlevel <> 0"), 0);

        // The western half replaced in the child's own version: a new copy,
        // the child's earlier one gone.
        ASSERT_EQ(mosaic(child, dark), 0);
        const Read again = read(child, w);
        EXPECT_TRUE(again.cells == sideBySide(dark));
        const std::string copy_id = std::to_string(again.raster_id);
        EXPECT_EQ(count("rasterid = " + std::to_string(mosaicked.raster_id)), 0);
        EXPECT_EQ(count("rasterid = " + copy_id), both_blocks);
        EXPECT_EQ(count("true"), earlier + east_blocks + both_blocks);
        EXPECT_TRUE(read(parent, east.width).cells == east.pixels);
        // An image of another cell size is refused once the child's next
        // copy is made: the copy goes again, the child keeps its raster.
        GeoTiff coarse = west;
        coarse.transform[1] *= 2;
        coarse.transform[5] *= 2;
        EXPECT_EQ(mosaic(child, coarse, -303), -303); // mosaicking is not allowed
        EXPECT_EQ(count("true"), earlier + east_blocks + both_blocks);
        EXPECT_EQ(read(child, w).raster_id, again.raster_id);

        ASSERT_EQ(k.end(parent, child), 0);
        EXPECT_EQ(count("rasterid = " + parent_id), k.parent_kept ? east_blocks : 0);
        EXPECT_EQ(count("rasterid = " + copy_id), k.parent_kept ? 0 : both_blocks);
        EXPECT_EQ(count("true"), earlier + (k.parent_kept ? east_blocks : both_blocks));
        if (k.parent_kept) {
            EXPECT_TRUE(read(parent, east.width).cells == east.pixels);
        } else {
            const Read now = read(k.on_base ? 0 : child, w);
            EXPECT_EQ(now.raster_id, again.raster_id);
            EXPECT_TRUE(now.cells == sideBySide(dark));
            EXPECT_EQ(now.doc, text);
        }
    }
}

// A mosaic of a multiversioned table's base row outside a state, whose
// raster a state's version holds too (the state changed another column of
// the row): the base row's raster is edited in place and reads back with the
// patch pixel for pixel, while the state's version takes a copy of the old
// raster and reads the GeoTIFF as it was; removing the state takes the
// copy's blocks, and the raster data table holds the base raster's alone. A
// replacing update of the base row's raster, or a delete of the row (by a
// condition or a delete stream's parameter), outside a state leaves a state
// that shares it its raster likewise.
TEST_F(ClGeoRaster, EditsOfABaseRowsRasterLeaveTheStatesThatShareItTheirOwn) {
    const LONG tile = 16;
    clean();
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                   zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 2, defs, nullptr), 0);
    createGeoRasterColumn(c, u"cl_geor_t", ref);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<std::string> col =
        rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_T'");
    ASSERT_EQ(col.size(), 1u);
    const std::string blocks = "zel.zel_rdt_" + col[0];
    auto count = [&](const std::string& condition) {
        const std::vector<std::string> n =
            rows("SELECT count(*) FROM " + blocks + " WHERE " + condition);
        return n.size() == 1 ? std::stol(n[0]) : -1L;
    };
    SHORT ind = 2;
    {
        image.next = 0;
        ZE_RASTERATTR* attr = rasterOf(image, tile);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
        LONG id = 1;
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    const long per_raster = ((image.width + tile - 1) / tile) * ((image.height + tile - 1) / tile);
    ASSERT_EQ(count("true"), per_raster);
    VersionedUndo undo(c);
    undo.states.assign(1, 0);
    ZE_INT64& state = undo.states[0];
    // The base rows may be written outside a state.
    ASSERT_NO_FATAL_FAILURE(multiversionWithBaseEdits(c, &undo.reg, u"cl_geor_t"));
    ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));
    // The state's version of the row holds the base row's raster.
    auto setVal = [&](ZE_INT64 at, LONG val) { setValIn(c, at, u"ID = 1", val); };
    ASSERT_NO_FATAL_FAILURE(setVal(state, 5));
    ASSERT_EQ(count("true"), per_raster);

    // The row's raster as `at` reads it: its id and cells.
    auto read = [&](ZE_INT64 at, LONG* raster_id) {
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
        EXPECT_EQ(ZE_stream_set_state64(s, at, 0, 0), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
        EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0);
        std::vector<unsigned char> cells;
        if (ZE_stream_fetch(s) == 0) {
            ZE_RASTERATTR* got = nullptr;
            EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
            EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            *raster_id = got->raster_id;
            ZE_rasterattr_free(got);
            const TilesRead tiles = readTiles(s, nullptr, image.width, image.height, tile);
            EXPECT_EQ(tiles.end, ZE_FINISHED);
            cells = tiles.cells;
        }
        ZE_stream_free(s);
        return cells;
    };
    LONG base_id = 0, state_id = 0;
    ASSERT_TRUE(read(0, &base_id) == image.pixels);

    // A patch of inverted cells over the base row's raster, outside a state.
    GeoTiff patch = image;
    const LONG px = 10, py = 12, pw = 30, ph = 25;
    patch.width = pw;
    patch.height = ph;
    patch.transform[0] = image.transform[0] + px * image.transform[1];
    patch.transform[3] = image.transform[3] + py * image.transform[5];
    patch.pixels.resize(static_cast<size_t>(pw * ph));
    std::vector<unsigned char> patched = image.pixels;
    for (LONG y = 0; y < ph; ++y)
        for (LONG x = 0; x < pw; ++x) {
            const size_t at = static_cast<size_t>((py + y) * image.width + px + x);
            const unsigned char v = static_cast<unsigned char>(255 - image.pixels[at]);
            patch.pixels[static_cast<size_t>(y * pw + x)] = v;
            patched[at] = v;
        }
    patch.next = 0;
    ZE_RASTERATTR* attr = rasterOf(patch, tile);
    ASSERT_EQ(ZE_rasterattr_set_mosaic_mode(attr, 1), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* image_only[] = {u"IMAGE"};
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);

    LONG after = 0;
    EXPECT_TRUE(read(0, &after) == patched);
    EXPECT_EQ(after, base_id);
    EXPECT_TRUE(read(state, &state_id) == image.pixels);
    EXPECT_NE(state_id, base_id);
    EXPECT_EQ(count("rasterid = " + std::to_string(base_id)), per_raster);
    EXPECT_EQ(count("rasterid = " + std::to_string(state_id)), per_raster);
    EXPECT_EQ(count("rasterid < 0"), 0);

    // The state removed: its copy goes.
    ASSERT_EQ(ZE_state_delete64(c, state), 0);
    EXPECT_EQ(count("true"), per_raster);
    EXPECT_TRUE(read(0, &after) == patched);

    // A new state shares the base row's raster again; the base row's raster
    // replaced outside a state: the state keeps the patched raster.
    ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));
    ASSERT_NO_FATAL_FAILURE(setVal(state, 6));
    GeoTiff second = image;
    for (unsigned char& p : second.pixels)
        p = static_cast<unsigned char>(255 - p);
    second.next = 0;
    attr = rasterOf(second, tile);
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
    EXPECT_TRUE(read(0, &after) == second.pixels);
    EXPECT_NE(after, base_id);
    EXPECT_TRUE(read(state, &state_id) == patched);
    EXPECT_EQ(count("true"), 2 * per_raster);
    ASSERT_EQ(ZE_state_delete64(c, state), 0);
    EXPECT_EQ(count("true"), per_raster);
    EXPECT_EQ(count("rasterid = " + std::to_string(after)), per_raster);

    // The base row deleted outside a state, by a condition or by a delete
    // stream's parameter: a state that shares its raster still reads it, and
    // takes it when it goes.
    for (const bool by_parameter : {false, true}) {
        SCOPED_TRACE(by_parameter ? "by a parameter" : "by a condition");
        if (by_parameter) {
            // The row again, with the second image.
            second.next = 0;
            attr = rasterOf(second, tile);
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* cols[] = {u"ID", u"IMAGE"};
            ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
            LONG id = 1;
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ZE_stream_free(s);
            ZE_rasterattr_free(attr);
            ASSERT_EQ(count("true"), per_raster);
        }
        ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));
        ASSERT_NO_FATAL_FAILURE(setVal(state, 7));
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        if (by_parameter) {
            LONG id = 1;
            SHORT present = 2;
            ASSERT_EQ(ZE_stream_delete_tableW(s, u"cl_geor_t", u"ID = ?"), 0);
            ASSERT_EQ(ZE_stream_set_dynamic_bindW(s, 1, ZE_INT32_TYPE, 0, &id, &present), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        } else {
            EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_geor_t", u"ID = 1"), 0) << extError(s);
        }
        ZE_stream_free(s);
        EXPECT_EQ(rows("SELECT count(*) FROM zel.cl_geor_t"), (std::vector<std::string>{"0"}));
        EXPECT_TRUE(read(state, &state_id) == second.pixels);
        EXPECT_EQ(count("true"), per_raster);
        ASSERT_EQ(ZE_state_delete64(c, state), 0);
        EXPECT_EQ(count("true"), 0);
    }
}

// A multiversioned table with a GeoRaster column and a layer (binary, ST and
// SDO kinds), rows 1 .. 5 with rectangles 0.02 r wide and their own rasters,
// a state whose versions share them. Outside the state a delete by the
// shapes' area and a delete stream by their length take exactly the rows a
// brute force over the fetched shapes names; the state still reads every
// row's raster pixel for pixel.
TEST_F(ClGeoRaster, BaseDeletesByTheShapesAttributesLeaveTheStatesTheirRasters) {
    const LONG tile = 32;
    ZE_COORDREF lref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&lref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(lref, -400, -400, 1000000), 0);
    struct Case {
        const char* name;
        ULONG storage;
    };
    for (const Case& k : {Case{"binary", 0x1000000}, Case{"ST_GEOMETRY", 0x4000000},
                          Case{"SDO_GEOMETRY", 0x8000000}}) {
        SCOPED_TRACE(k.name);
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", lref, k.storage));
        ASSERT_NO_FATAL_FAILURE(createGeoRasterColumn(c, u"cl_geor_t", ref));
        ASSERT_NO_FATAL_FAILURE(insertRectangles(lref, 5, tile));
        VersionedUndo undo(c);
        undo.states.assign(1, 0);
        ZE_INT64& state = undo.states[0];
        ASSERT_NO_FATAL_FAILURE(multiversionWithBaseEdits(c, &undo.reg, u"cl_geor_t"));
        ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));
        // Every row's version in the state, holding the base row's raster.
        ASSERT_NO_FATAL_FAILURE(setValIn(c, state, u"ID > 0", 7));
        // The rows outside the state with their shapes' area and length.
        struct Seen {
            LONG id;
            double area, length;
        };
        auto fetched = [&]() {
            std::vector<Seen> seen;
            ZE_STREAM s = nullptr;
            EXPECT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* cols[] = {u"ID", u"SHAPE"};
            const WCHAR* tables[] = {u"cl_geor_t"};
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID > 0")};
            EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ZE_SHAPE shape = nullptr;
            EXPECT_EQ(ZE_shape_create(lref, &shape), 0);
            while (ZE_stream_fetch(s) == 0) {
                Seen v{0, 0, 0};
                EXPECT_EQ(ZE_stream_get_integer(s, 1, &v.id), 0);
                EXPECT_EQ(ZE_stream_get_shape(s, 2, shape), 0);
                EXPECT_EQ(ZE_shape_get_area(shape, 0, &v.area), 0);
                EXPECT_EQ(ZE_shape_get_length(shape, 0, &v.length), 0);
                seen.push_back(v);
            }
            ZE_shape_free(shape);
            ZE_stream_free(s);
            return seen;
        };
        auto ids = [](const std::vector<Seen>& seen, const std::function<bool(const Seen&)>& keep) {
            std::vector<LONG> out;
            for (const Seen& v : seen)
                if (keep(v))
                    out.push_back(v.id);
            std::sort(out.begin(), out.end());
            return out;
        };
        auto attrName = [&](LONG code) {
            WCHAR name[ZE_LAYER_ATTR_NAME_LEN] = {0};
            EXPECT_EQ(ZE_layer_shape_attribute_nameW(c, u"cl_geor_t", u"shape", code, name), 0);
            return std::u16string(name);
        };
        // The cells of row r's raster as `at` reads them.
        auto cellsOf = [&](ZE_INT64 at, LONG r) {
            std::vector<unsigned char> cells;
            ZE_STREAM s = nullptr;
            EXPECT_EQ(ZE_stream_create(c, &s), 0);
            EXPECT_EQ(ZE_stream_set_state64(s, at, 0, 0), 0);
            const WCHAR* cols[] = {u"ID", u"IMAGE"};
            const WCHAR* tables[] = {u"cl_geor_t"};
            const std::u16string where = u"ID = " + zelclient::wide(std::to_string(r));
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
            EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            if (ZE_stream_fetch(s) == 0) {
                ZE_RASTERATTR* got = nullptr;
                EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
                EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
                ZE_rasterattr_free(got);
                const TilesRead tiles = readTiles(s, nullptr, image.width, image.height, tile);
                EXPECT_EQ(tiles.end, ZE_FINISHED);
                cells = tiles.cells;
            }
            ZE_stream_free(s);
            return cells;
        };
        std::vector<Seen> before = fetched();
        ASSERT_EQ(before.size(), 5u);
        ZE_STREAM s = nullptr;
        // Areas 0.001 r: the two largest go by a plain delete.
        const std::vector<LONG> kept_by_area =
            ids(before, [](const Seen& v) { return !(v.area > 0.0035); });
        ASSERT_EQ(kept_by_area.size(), 3u);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const std::u16string larger = attrName(10) + u" > 0.0035";
        EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_geor_t", larger.c_str()), 0) << extError(s);
        ZE_stream_free(s);
        std::vector<Seen> after = fetched();
        EXPECT_EQ(ids(after, [](const Seen&) { return true; }), kept_by_area);
        // Lengths 0.1 + 0.04 r: the shortest goes by a delete stream.
        const std::vector<LONG> kept_by_length =
            ids(after, [](const Seen& v) { return !(v.length < 0.15); });
        ASSERT_EQ(kept_by_length.size(), 2u);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const std::u16string shorter = attrName(11) + u" < 0.15";
        ASSERT_EQ(ZE_stream_delete_tableW(s, u"cl_geor_t", shorter.c_str()), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        EXPECT_EQ(ids(fetched(), [](const Seen&) { return true; }), kept_by_length);

        // A replacing update of the raster by the shapes' area: the larger
        // of the two rows left takes the new raster, the other keeps its own.
        const LONG replaced = kept_by_length.back();
        GeoTiff second = image;
        for (unsigned char& p : second.pixels)
            p = static_cast<unsigned char>(255 - p);
        second.next = 0;
        ZE_RASTERATTR* attr = rasterOf(second, tile);
        SHORT ind = 2;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const std::u16string largest = attrName(10) + u" > 0.0025";
        const WCHAR* image_only[] = {u"IMAGE"};
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, largest.c_str()), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        for (const LONG r : kept_by_length)
            EXPECT_TRUE(cellsOf(0, r) == (r == replaced ? second.pixels : image.pixels))
                << "row " << r;

        // The state reads every row and its raster as it was.
        for (LONG r = 1; r <= 5; ++r)
            EXPECT_TRUE(cellsOf(state, r) == image.pixels) << "row " << r;
        ASSERT_EQ(ZE_state_delete64(c, state), 0);
        state = 0;
    }
    ZE_coordref_free(lref);
}

// A replacing update of a plain table's raster by the shapes' area (the
// statement retried through the layer's feature table) writes the row it
// selects with the new raster and leaves the others theirs.
TEST_F(ClGeoRaster, ReplacingUpdatesByTheShapesAttributesWriteTheirRowsRasters) {
    const LONG tile = 32;
    ZE_COORDREF lref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&lref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(lref, -400, -400, 1000000), 0);
    struct Case {
        const char* name;
        ULONG storage;
    };
    GeoTiff second = image;
    for (unsigned char& p : second.pixels)
        p = static_cast<unsigned char>(255 - p);
    for (const Case& k : {Case{"binary", 0x1000000}, Case{"ST_GEOMETRY", 0x4000000},
                          Case{"SDO_GEOMETRY", 0x8000000}}) {
        SCOPED_TRACE(k.name);
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 1, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", lref, k.storage));
        ASSERT_NO_FATAL_FAILURE(createGeoRasterColumn(c, u"cl_geor_t", ref));
        ASSERT_NO_FATAL_FAILURE(insertRectangles(lref, 4, tile));

        WCHAR area[ZE_LAYER_ATTR_NAME_LEN] = {0};
        ASSERT_EQ(ZE_layer_shape_attribute_nameW(c, u"cl_geor_t", u"shape", 10, area), 0);
        const std::u16string larger = std::u16string(area) + u" > 0.0035";
        second.next = 0;
        ZE_RASTERATTR* attr = rasterOf(second, tile);
        SHORT ind = 2;
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* image_only[] = {u"IMAGE"};
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, larger.c_str()), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);

        for (LONG r = 1; r <= 4; ++r) {
            SCOPED_TRACE(r);
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* read[] = {u"ID", u"IMAGE"};
            const WCHAR* tables[] = {u"cl_geor_t"};
            const std::u16string where = u"ID = " + zelclient::wide(std::to_string(r));
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
            ASSERT_EQ(ZE_stream_queryW(s, 2, read, &q), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ASSERT_EQ(ZE_stream_fetch(s), 0);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            ZE_rasterattr_free(got);
            const TilesRead tiles = readTiles(s, nullptr, image.width, image.height, tile);
            EXPECT_EQ(tiles.end, ZE_FINISHED);
            EXPECT_TRUE(tiles.cells == (r == 4 ? second.pixels : image.pixels));
            ZE_stream_free(s);
        }
    }
    ZE_coordref_free(lref);
}

// A replacing update whose condition selects several rows gives every row
// its own raster (its own raster id and blocks), pixel for pixel the new
// image; the rows it leaves keep theirs. Plain tables, the base rows of a
// multiversioned table whose state holds every row, and a state's rows; by
// an attribute and by the shapes' area; binary, ST and SDO layers. A replaced
// row's delete takes its blocks alone.
TEST_F(ClGeoRaster, ReplacingUpdatesOfSeveralRowsGiveEachRowItsOwnRaster) {
    const LONG tile = 32;
    const LONG blocks = ((image.width + tile - 1) / tile) * ((image.height + tile - 1) / tile);
    ZE_COORDREF lref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&lref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(lref, -400, -400, 1000000), 0);
    GeoTiff second = image;
    for (unsigned char& p : second.pixels)
        p = static_cast<unsigned char>(255 - p);
    struct Kind {
        const char* name;
        ULONG storage;
    };
    enum Table { kPlain, kBase, kState };
    struct Condition {
        const char* name;
        bool by_area; // else by the rows' ids
    };
    // Rows 3 to 5 of five: ids above 2, areas above 0.0025.
    const std::vector<LONG> selected{3, 4, 5};
    for (const Kind& k : {Kind{"binary", 0x1000000}, Kind{"ST_GEOMETRY", 0x4000000},
                          Kind{"SDO_GEOMETRY", 0x8000000}})
        for (const Table table : {kPlain, kBase, kState})
            for (const Condition& cond : {Condition{"by id", false}, Condition{"by area", true}}) {
                SCOPED_TRACE(std::string(k.name) + ", " +
                             (table == kPlain  ? "plain"
                              : table == kBase ? "base rows"
                                               : "in a state") +
                             ", " + cond.name);
                clean();
                const ZE_COLUMN_DEFW defs[] = {
                    zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                    zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
                ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 2, defs, nullptr), 0);
                ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", lref, k.storage));
                ASSERT_NO_FATAL_FAILURE(createGeoRasterColumn(c, u"cl_geor_t", ref));
                ASSERT_NO_FATAL_FAILURE(insertRectangles(lref, 5, tile));
                const std::vector<std::string> id =
                    rows("SELECT rastercolumn_id FROM zel.raster_columns "
                         "WHERE table_name = 'CL_GEOR_T'");
                ASSERT_EQ(id.size(), 1u);
                const std::string rdt_of = "zel.zel_rdt_" + id[0];
                VersionedUndo undo(c);
                undo.states.assign(1, 0);
                ZE_INT64& state = undo.states[0];
                if (table != kPlain) {
                    ASSERT_NO_FATAL_FAILURE(multiversionWithBaseEdits(c, &undo.reg, u"cl_geor_t"));
                    ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));
                }
                if (table == kBase) {
                    // Every row's version in the state, holding the base
                    // row's raster.
                    ASSERT_NO_FATAL_FAILURE(setValIn(c, state, u"ID > 0", 7));
                }
                std::u16string where = u"ID > 2";
                if (cond.by_area) {
                    WCHAR area[ZE_LAYER_ATTR_NAME_LEN] = {0};
                    ASSERT_EQ(ZE_layer_shape_attribute_nameW(c, u"cl_geor_t", u"shape", 10, area),
                              0);
                    where = std::u16string(area) + u" > 0.0025";
                }
                second.next = 0;
                ZE_RASTERATTR* attr = rasterOf(second, tile);
                SHORT ind = 2;
                ZE_STREAM s = nullptr;
                ASSERT_EQ(ZE_stream_create(c, &s), 0);
                if (table == kState) {
                    ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
                }
                const WCHAR* image_only[] = {u"IMAGE"};
                ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()),
                          0);
                ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
                EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
                ZE_stream_free(s);
                ZE_rasterattr_free(attr);

                // The base and the state read each row's raster.
                const bool replaced_in_base = table != kState;
                for (LONG r = 1; r <= 5; ++r) {
                    const bool replaced =
                        std::find(selected.begin(), selected.end(), r) != selected.end();
                    EXPECT_TRUE(cellsOf(0, r, tile) ==
                                (replaced && replaced_in_base ? second.pixels : image.pixels))
                        << "row " << r << " outside the state";
                    if (table != kPlain) {
                        EXPECT_TRUE(cellsOf(state, r, tile) ==
                                    (replaced && !replaced_in_base ? second.pixels : image.pixels))
                            << "row " << r << " in the state";
                    }
                }
                // Each raster its own id and whole set of blocks: the base's
                // five, and the state's three (copies the base edit left the
                // state's versions, or the state's own new rasters).
                EXPECT_EQ(rows("SELECT count(DISTINCT (image).rasterid) || ' ' || count(*) FROM "
                               "zel.cl_geor_t"),
                          (std::vector<std::string>{"5 5"}));
                const std::string rasters = table == kPlain ? "5" : "8";
                EXPECT_EQ(rows("SELECT count(*) || ' ' || min(n) || ' ' || max(n) FROM (SELECT "
                               "rasterid, count(*) n FROM " +
                               rdt_of + " GROUP BY rasterid) b"),
                          (std::vector<std::string>{rasters + " " + std::to_string(blocks) + " " +
                                                    std::to_string(blocks)}));
                if (table == kPlain) {
                    // A replaced row goes with its own blocks only.
                    ASSERT_EQ(ZE_stream_create(c, &s), 0);
                    EXPECT_EQ(ZE_stream_delete_from_tableW(s, u"cl_geor_t", u"ID = 4"), 0)
                        << extError(s);
                    ZE_stream_free(s);
                    EXPECT_EQ(rows("SELECT count(*) FROM " + rdt_of),
                              (std::vector<std::string>{std::to_string(4 * blocks)}));
                    for (const LONG r : {3L, 5L})
                        EXPECT_TRUE(cellsOf(0, r, tile) == second.pixels) << "row " << r;
                }
                if (state != 0) {
                    ASSERT_EQ(ZE_state_delete64(c, state), 0);
                    state = 0;
                }
            }
    ZE_coordref_free(lref);
}

// A mosaic outside a state whose condition names the shapes' area merges
// the image into the one row it selects, pixel for pixel; the other rows
// keep their rasters, and on a multiversioned table the state whose
// versions hold the base rows' rasters reads them as they were.
TEST_F(ClGeoRaster, MosaicsByTheShapesAttributesMergeIntoTheRowTheySelect) {
    const LONG tile = 32;
    ZE_COORDREF lref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&lref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(lref, -400, -400, 1000000), 0);
    // The incoming image: a pattern over cells (17, 9) to (36, 20), across
    // blocks of the 50 x 50 raster.
    const LONG px = 17, py = 9, pw = 20, ph = 12;
    ASSERT_GE(image.width, px + pw);
    ASSERT_GE(image.height, py + ph);
    GeoTiff in = image;
    in.width = pw;
    in.height = ph;
    in.transform[0] = image.transform[0] + px * image.transform[1];
    in.transform[3] = image.transform[3] + py * image.transform[5];
    in.pixels.resize(static_cast<size_t>(pw * ph));
    for (LONG y = 0; y < ph; ++y)
        for (LONG x = 0; x < pw; ++x)
            in.pixels[static_cast<size_t>(y * pw + x)] =
                static_cast<unsigned char>(1 + (3 * x + 5 * y) % 250);
    std::vector<unsigned char> merged = image.pixels;
    for (LONG y = 0; y < ph; ++y)
        for (LONG x = 0; x < pw; ++x)
            merged[static_cast<size_t>((py + y) * image.width + px + x)] =
                in.pixels[static_cast<size_t>(y * pw + x)];
    struct Kind {
        const char* name;
        ULONG storage;
    };
    for (const Kind& k : {Kind{"binary", 0x1000000}, Kind{"ST_GEOMETRY", 0x4000000},
                          Kind{"SDO_GEOMETRY", 0x8000000}})
        for (const bool versioned : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (versioned ? ", multiversioned" : ", plain"));
            clean();
            const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                           zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
            ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 2, defs, nullptr), 0);
            ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", lref, k.storage));
            ASSERT_NO_FATAL_FAILURE(createGeoRasterColumn(c, u"cl_geor_t", ref));
            ASSERT_NO_FATAL_FAILURE(insertRectangles(lref, 3, tile));
            VersionedUndo undo(c);
            undo.states.assign(1, 0);
            ZE_INT64& state = undo.states[0];
            if (versioned) {
                ASSERT_NO_FATAL_FAILURE(multiversionWithBaseEdits(c, &undo.reg, u"cl_geor_t"));
                ASSERT_NO_FATAL_FAILURE(newState(c, 0, state));
                ASSERT_NO_FATAL_FAILURE(setValIn(c, state, u"ID > 0", 7));
            }
            // Areas 0.001 r: the largest alone.
            WCHAR area[ZE_LAYER_ATTR_NAME_LEN] = {0};
            ASSERT_EQ(ZE_layer_shape_attribute_nameW(c, u"cl_geor_t", u"shape", 10, area), 0);
            const std::u16string largest = std::u16string(area) + u" > 0.0025";
            in.next = 0;
            ZE_RASTERATTR* attr = rasterOf(in, tile);
            ASSERT_EQ(ZE_rasterattr_set_mosaic_mode(attr, 1), 0);
            SHORT ind = 2;
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* image_only[] = {u"IMAGE"};
            ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, largest.c_str()), 0);
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ZE_stream_free(s);
            ZE_rasterattr_free(attr);
            for (LONG r = 1; r <= 3; ++r) {
                EXPECT_TRUE(cellsOf(0, r, tile) == (r == 3 ? merged : image.pixels)) << "row " << r;
                if (versioned) {
                    EXPECT_TRUE(cellsOf(state, r, tile) == image.pixels)
                        << "row " << r << " in the state";
                }
            }
            if (state != 0) {
                ASSERT_EQ(ZE_state_delete64(c, state), 0);
                state = 0;
            }
        }
    ZE_coordref_free(lref);
}

// A pyramid update whose condition names the shapes' area builds, and then
// removes, the pyramid of the one row's raster it selects on a plain table:
// level 1 by nearest neighbour reads back as every second cell of every
// second line, the level computed from the raster's size (-1) the same; the
// other rows' rasters keep level 0 alone, and removing the pyramid leaves
// the row's level 0 as it was. A condition that selects no row answers
// -235. Binary, ST and SDO layers.
TEST_F(ClGeoRaster, PyramidUpdatesByTheShapesAttributesBuildAndRemoveTheRowsPyramid) {
    const LONG tile = 16;
    const int kNoRaster = -235; // no row holds the raster
    const LONG w = image.width, h = image.height;
    const LONG w1 = (w + 1) / 2, h1 = (h + 1) / 2;
    const LONG blocks1 = ((w1 + tile - 1) / tile) * ((h1 + tile - 1) / tile);
    ASSERT_EQ(blocks1, 4);
    std::vector<unsigned char> half(static_cast<size_t>(w1 * h1), 0);
    for (LONG y = 0; y < h1; ++y)
        for (LONG x = 0; x < w1; ++x)
            half[static_cast<size_t>(y * w1 + x)] =
                image.pixels[static_cast<size_t>(2 * y * w + 2 * x)];
    ZE_COORDREF lref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&lref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(lref, -400, -400, 1000000), 0);
    struct Kind {
        const char* name;
        ULONG storage;
    };
    for (const Kind& k : {Kind{"binary", 0x1000000}, Kind{"ST_GEOMETRY", 0x4000000},
                          Kind{"SDO_GEOMETRY", 0x8000000}}) {
        SCOPED_TRACE(k.name);
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 1, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", lref, k.storage));
        ASSERT_NO_FATAL_FAILURE(createGeoRasterColumn(c, u"cl_geor_t", ref));
        ASSERT_NO_FATAL_FAILURE(insertRectangles(lref, 3, tile));
        const std::vector<std::string> id =
            rows("SELECT rastercolumn_id FROM zel.raster_columns WHERE table_name = 'CL_GEOR_T'");
        ASSERT_EQ(id.size(), 1u);
        const std::string blocks = "zel.zel_rdt_" + id[0];
        const std::vector<std::string> third =
            rows("SELECT (image).rasterid FROM zel.cl_geor_t WHERE id = 3");
        ASSERT_EQ(third.size(), 1u);
        // Areas 0.001 r: the largest alone, or none.
        WCHAR area[ZE_LAYER_ATTR_NAME_LEN] = {0};
        ASSERT_EQ(ZE_layer_shape_attribute_nameW(c, u"cl_geor_t", u"shape", 10, area), 0);
        const std::u16string largest = std::u16string(area) + u" > 0.0025";
        const std::u16string none = std::u16string(area) + u" > 1";
        // The pyramid update of `level` by `where`: the execute's answer.
        auto pyramid = [&](LONG level, const std::u16string& where) {
            ZE_RASTERATTR* attr = nullptr;
            EXPECT_EQ(ZE_rasterattr_create(&attr, 1), 0);
            EXPECT_EQ(ZE_rasterattr_set_pyramid_info(
                          attr, level, FALSE, level == 0 ? 0 : ZE_RASTER_INTERPOLATION_NEAREST),
                      0);
            SHORT ind = 2;
            ZE_STREAM s = nullptr;
            EXPECT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* image_only[] = {u"IMAGE"};
            EXPECT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()), 0);
            EXPECT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
            const int rc = ZE_stream_execute(s);
            EXPECT_TRUE(rc == 0 || rc == kNoRaster) << extError(s);
            ZE_stream_free(s);
            ZE_rasterattr_free(attr);
            return rc;
        };
        // Row r's level 1 as a query reads it (empty without one), and the
        // blocks of each level: "level count" lines.
        auto levelOne = [&](LONG r) {
            std::vector<unsigned char> cells;
            ZE_STREAM s = nullptr;
            EXPECT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* cols[] = {u"ID", u"IMAGE"};
            const WCHAR* tables[] = {u"cl_geor_t"};
            const std::u16string where = u"ID = " + zelclient::wide(std::to_string(r));
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
            EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
            EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
            EXPECT_EQ(ZE_stream_fetch(s), 0);
            ZE_RASTERATTR* got = nullptr;
            EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
            EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            const ULONG flags =
                got->bands == 1 ? static_cast<ULONG>(got->band_list[0]->values[ZE_RASBAND_FLAGS])
                                : 0;
            ZE_rasterattr_free(got);
            if ((flags >> 16) == 1) {
                ZE_RASCONSTRAINT* level1 = nullptr;
                EXPECT_EQ(ZE_rasconstraint_create(&level1), 0);
                EXPECT_EQ(ZE_rasconstraint_set_level(level1, 1), 0);
                const TilesRead read = readTiles(s, level1, w1, h1, tile);
                ZE_rasconstraint_free(level1);
                EXPECT_EQ(read.end, ZE_FINISHED);
                EXPECT_EQ(read.levels, std::vector<LONG>(read.levels.size(), 1));
                cells = read.cells;
            } else {
                EXPECT_EQ(flags >> 16, 0u) << "row " << r;
            }
            ZE_stream_free(s);
            return cells;
        };
        auto levels = [&] {
            return rows("SELECT rasterid || ' ' || pyramidlevel || ' ' || count(*) FROM " + blocks +
                        " GROUP BY rasterid, pyramidlevel ORDER BY 1");
        };
        const std::vector<std::string> before = levels();
        ASSERT_EQ(before.size(), 3u);
        for (const LONG level : {1L, -1L}) {
            SCOPED_TRACE(level);
            ASSERT_EQ(pyramid(level, largest), 0);
            std::vector<std::string> built = before;
            built.push_back(third[0] + " 1 " + std::to_string(blocks1));
            std::sort(built.begin(), built.end());
            EXPECT_EQ(levels(), built);
            EXPECT_TRUE(levelOne(3) == half);
            for (const LONG r : {1L, 2L})
                EXPECT_TRUE(levelOne(r).empty()) << "row " << r;
            EXPECT_TRUE(cellsOf(0, 3, tile) == image.pixels);
            // Removed again by the same condition.
            ASSERT_EQ(pyramid(0, largest), 0);
            EXPECT_EQ(levels(), before);
            EXPECT_TRUE(levelOne(3).empty());
            EXPECT_TRUE(cellsOf(0, 3, tile) == image.pixels);
        }
        EXPECT_EQ(pyramid(1, none), kNoRaster);
        EXPECT_EQ(levels(), before);
    }
    ZE_coordref_free(lref);
}

// GDAL's CUBIC overviews of w x h cells, levels 1 .. levels (each half the
// one before, rounded up), as GDAL builds them for a GeoTIFF of the cells.
std::vector<std::vector<unsigned char>> gdalCubicOverviews(const std::vector<unsigned char>& cells,
                                                           LONG w, LONG h, int levels) {
    std::vector<std::vector<unsigned char>> out;
    GDALAllRegister();
    const char* path = "/vsimem/cl_georaster_cubic.tif";
    GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path, w, h, 1, GDT_Byte, nullptr);
    if (d == nullptr)
        return out;
    std::vector<unsigned char> copy = cells;
    std::vector<int> factors;
    for (int l = 1; l <= levels; ++l)
        factors.push_back(1 << l);
    if (GDALRasterIO(GDALGetRasterBand(d, 1), GF_Write, 0, 0, w, h, copy.data(), w, h, GDT_Byte, 0,
                     0) == CE_None &&
        GDALBuildOverviews(d, "CUBIC", levels, factors.data(), 0, nullptr, nullptr, nullptr) ==
            CE_None) {
        for (int l = 0; l < levels; ++l) {
            GDALRasterBandH o = GDALGetOverview(GDALGetRasterBand(d, 1), l);
            const int ow = GDALGetRasterBandXSize(o), oh = GDALGetRasterBandYSize(o);
            std::vector<unsigned char> px(static_cast<size_t>(ow * oh));
            if (GDALRasterIO(o, GF_Read, 0, 0, ow, oh, px.data(), ow, oh, GDT_Byte, 0, 0) !=
                CE_None)
                break;
            out.push_back(px);
        }
    }
    GDALClose(d);
    VSIUnlink(path);
    return out;
}

// A pyramid built by cubic convolution reads back, level by level, cell for
// cell as GDAL's CUBIC overviews of the same cells: the shared GeoTIFF, a
// larger one off the block grid, and stripes of 0 and 255 whose overshoot
// the cells clamp. The stripes' cells near an edge come out exactly half-way
// (127.5) in exact arithmetic, where the last bit of the sums' order decides
// the rounding: there a cell may be one off GDAL's; every other cell is
// equal. The metadata tells the levels and the cubic resampling.
TEST_F(ClGeoRaster, ACubicPyramidReadsBackAsGdalsCubicOverviews) {
    const char* data = std::getenv("ORU_SHARED_DATA");
    GeoTiff larger;
    ASSERT_TRUE(larger.read(std::string(data) + "/mapserver-msautotest/raster/rgb.tif"));
    GeoTiff stripes = image;
    for (LONG y = 0; y < stripes.height; ++y)
        for (LONG x = 0; x < stripes.width; ++x)
            stripes.pixels[static_cast<size_t>(y * stripes.width + x)] =
                ((x / 3 + y / 5) % 2) != 0 ? 255 : 0;
    struct Case {
        const char* name;
        GeoTiff* im;
        LONG tile;
        int levels;
        int tolerance;
    };
    LONG id = 0;
    for (const Case& k : {Case{"shared", &image, 16, 3, 0}, Case{"larger", &larger, 48, 3, 0},
                          Case{"stripes", &stripes, 16, 2, 1}}) {
        SCOPED_TRACE(k.name);
        const LONG w = k.im->width, h = k.im->height;
        const std::vector<std::vector<unsigned char>> expected =
            gdalCubicOverviews(k.im->pixels, w, h, k.levels);
        ASSERT_EQ(expected.size(), size_t(k.levels));
        ++id;
        SHORT ind = 2;
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
        k.im->next = 0;
        ZE_RASTERATTR* attr = rasterOf(*k.im, k.tile);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);

        ZE_RASTERATTR* pyramid = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&pyramid, 1), 0);
        ASSERT_EQ(ZE_rasterattr_set_pyramid_info(pyramid, k.levels, FALSE,
                                                 ZE_RASTER_INTERPOLATION_BICUBIC),
                  0);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* image_only[] = {u"IMAGE"};
        const std::u16string where = u"ID = " + zelclient::wide(std::to_string(id));
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, pyramid, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(pyramid);

        LONG lw = w, lh = h;
        for (int level = 1; level <= k.levels; ++level) {
            SCOPED_TRACE(level);
            lw = (lw + 1) / 2;
            lh = (lh + 1) / 2;
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* tables[] = {u"cl_geor_t"};
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
            ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ASSERT_EQ(ZE_stream_fetch(s), 0);
            ZE_RASTERATTR* got = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
            ASSERT_EQ(ZE_stream_get_raster(s, 2, got), 0);
            ASSERT_EQ(got->bands, 1);
            const ULONG flags = static_cast<ULONG>(got->band_list[0]->values[ZE_RASBAND_FLAGS]);
            ZE_rasterattr_free(got);
            EXPECT_EQ(flags >> 16, ULONG(k.levels));
            EXPECT_EQ(flags & 7u, ULONG(ZE_RASTER_INTERPOLATION_BICUBIC));
            ZE_RASCONSTRAINT* constraint = nullptr;
            ASSERT_EQ(ZE_rasconstraint_create(&constraint), 0);
            ASSERT_EQ(ZE_rasconstraint_set_level(constraint, level), 0);
            const TilesRead read = readTiles(s, constraint, lw, lh, k.tile);
            ZE_rasconstraint_free(constraint);
            ZE_stream_free(s);
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_EQ(read.seen, std::vector<int>(read.seen.size(), 1));
            ASSERT_EQ(expected[size_t(level - 1)].size(), read.cells.size());
            size_t differ = 0;
            for (size_t i = 0; i < read.cells.size(); ++i)
                differ +=
                    std::abs(int(read.cells[i]) - int(expected[size_t(level - 1)][i])) > k.tolerance
                        ? 1
                        : 0;
            EXPECT_EQ(differ, 0u) << "cells unlike GDAL's of " << read.cells.size();
            if (k.tolerance > 0 && level == 1) {
                EXPECT_TRUE(std::count(read.cells.begin(), read.cells.end(), 0) > 0 &&
                            std::count(read.cells.begin(), read.cells.end(), 255) > 0);
            }
        }
    }
}

// A raster of one cell type: w x h cells of each band, band after band,
// as doubles; the engine's pixel type and GDAL's data type of its cells.
struct TypedCells {
    LONG w = 0, h = 0, bands = 1;
    LONG pixel = ZE_PIXEL_8BIT_U;
    GDALDataType gdal = GDT_Byte;
    std::vector<double> v;
    LONG next = 0;
    bool bip = false;
    std::vector<unsigned char> line;
    double at(LONG b, LONG x, LONG y) const { return v[static_cast<size_t>((b * h + y) * w + x)]; }
    // Bits a cell: cells of one and four bits are packed, the first in the
    // highest bits.
    int bits() const {
        return pixel == ZE_PIXEL_1BIT   ? 1
               : pixel == ZE_PIXEL_4BIT ? 4
                                        : 8 * GDALGetDataTypeSizeBytes(gdal);
    }
    // The cells of a window of bands of a GeoTIFF, each mapped by f.
    bool read(const std::string& path, std::vector<int> which, LONG x0, LONG y0, LONG cw, LONG ch,
              const std::function<double(double)>& f) {
        GDALAllRegister();
        GDALDatasetH d = GDALOpen(path.c_str(), GA_ReadOnly);
        if (d == nullptr)
            return false;
        w = cw > 0 ? cw : GDALGetRasterXSize(d);
        h = ch > 0 ? ch : GDALGetRasterYSize(d);
        bands = LONG(which.size());
        v.assign(static_cast<size_t>(bands * w * h), 0);
        bool ok = true;
        for (LONG b = 0; b < bands && ok; ++b)
            ok = GDALRasterIO(GDALGetRasterBand(d, which[size_t(b)]), GF_Read, int(x0), int(y0),
                              int(w), int(h), v.data() + b * w * h, int(w), int(h), GDT_Float64, 0,
                              0) == CE_None;
        GDALClose(d);
        for (double& c : v)
            c = f(c);
        return ok;
    }
    // Scan lines for the client's insert: band after band, or the bands of
    // each cell together (BIP), each cell in host order.
    static LONG callback(void* data, void** px, LONG* count, void**, LONG*) {
        TypedCells* t = static_cast<TypedCells*>(data);
        const LONG lines = t->bip ? t->h : t->h * t->bands;
        const LONG per = t->bip ? t->bands : 1;
        const size_t bytes = size_t(GDALGetDataTypeSizeBytes(t->gdal));
        if (t->next >= lines) {
            *count = 0;
            return 0;
        }
        const LONG b = t->bip ? 0 : t->next / t->h, y = t->bip ? t->next : t->next % t->h;
        if (t->bits() < 8) {
            const int n = t->bits();
            t->line.assign(size_t((t->w * n + 7) / 8), 0);
            for (LONG x = 0; x < t->w; ++x)
                t->line[size_t(x * n / 8)] |=
                    static_cast<unsigned char>(int(t->at(b, x, y)) << (8 - n - (x * n) % 8));
            *px = t->line.data();
            *count = LONG(t->line.size());
            ++t->next;
            return 0;
        }
        t->line.assign(size_t(t->w * per) * bytes, 0);
        for (LONG x = 0; x < t->w; ++x)
            for (LONG k = 0; k < per; ++k) {
                double c = t->at(b + k, x, y);
                GDALCopyWords(&c, GDT_Float64, 0, t->line.data() + size_t(x * per + k) * bytes,
                              t->gdal, 0, 1);
            }
        *px = t->line.data();
        *count = LONG(t->line.size());
        ++t->next;
        return 0;
    }
};

// GDAL's overviews by `resampling` of each band of `cells` (its cells in
// their own type), levels 1 .. levels, each half the one before rounded up:
// per level the cells band after band.
std::vector<std::vector<double>> gdalOverviews(const TypedCells& cells, const char* resampling,
                                               int levels) {
    std::vector<std::vector<double>> out(static_cast<size_t>(levels));
    GDALAllRegister();
    std::vector<int> factors;
    for (int l = 1; l <= levels; ++l)
        factors.push_back(1 << l);
    for (LONG b = 0; b < cells.bands; ++b) {
        const char* path = "/vsimem/cl_georaster_overviews.tif";
        GDALDatasetH d = GDALCreate(GDALGetDriverByName("GTiff"), path, int(cells.w), int(cells.h),
                                    1, cells.gdal, nullptr);
        if (d == nullptr)
            return {};
        std::vector<double> band(cells.v.begin() + b * cells.w * cells.h,
                                 cells.v.begin() + (b + 1) * cells.w * cells.h);
        if (GDALRasterIO(GDALGetRasterBand(d, 1), GF_Write, 0, 0, int(cells.w), int(cells.h),
                         band.data(), int(cells.w), int(cells.h), GDT_Float64, 0, 0) != CE_None ||
            GDALBuildOverviews(d, resampling, levels, factors.data(), 0, nullptr, nullptr,
                               nullptr) != CE_None) {
            GDALClose(d);
            VSIUnlink(path);
            return {};
        }
        for (int l = 0; l < levels; ++l) {
            GDALRasterBandH o = GDALGetOverview(GDALGetRasterBand(d, 1), l);
            const int ow = GDALGetRasterBandXSize(o), oh = GDALGetRasterBandYSize(o);
            std::vector<double> px(static_cast<size_t>(ow * oh));
            if (GDALRasterIO(o, GF_Read, 0, 0, ow, oh, px.data(), ow, oh, GDT_Float64, 0, 0) !=
                CE_None)
                px.clear();
            out[size_t(l)].insert(out[size_t(l)].end(), px.begin(), px.end());
        }
        GDALClose(d);
        VSIUnlink(path);
    }
    return out;
}

// The cells of level `level` of the raster of row `id` as a query reads its
// tiles (w x h cells a band, band after band; BIP tiles carry every band);
// the band's flags in `flags`.
std::vector<double> levelCells(ZE_CONNECTION c, LONG id, LONG level, const TypedCells& like, LONG w,
                               LONG h, LONG tile, ULONG* flags) {
    std::vector<double> out(static_cast<size_t>(like.bands * w * h), -1e300);
    ZE_STREAM s = nullptr;
    EXPECT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    const WCHAR* tables[] = {u"cl_geor_t"};
    const std::u16string where = u"ID = " + zelclient::wide(std::to_string(id));
    ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
    EXPECT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
    EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
    EXPECT_EQ(ZE_stream_fetch(s), 0) << extError(s);
    ZE_RASTERATTR* got = nullptr;
    EXPECT_EQ(ZE_rasterattr_create(&got, 0), 0);
    EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0) << extError(s);
    if (got->bands > 0)
        *flags = static_cast<ULONG>(got->band_list[0]->values[ZE_RASBAND_FLAGS]);
    ZE_rasterattr_free(got);
    ZE_RASCONSTRAINT* constraint = nullptr;
    EXPECT_EQ(ZE_rasconstraint_create(&constraint), 0);
    EXPECT_EQ(ZE_rasconstraint_set_level(constraint, level), 0);
    EXPECT_EQ(ZE_stream_query_raster_tile(s, constraint), 0) << extError(s);
    const int bytes = GDALGetDataTypeSizeBytes(like.gdal);
    const LONG per = like.bip ? like.bands : 1;
    for (int k = 0; k < 10000; ++k) {
        ZE_RASTILEINFO t;
        ZES_initialize_rastileinfo(&t);
        const int rc = ZE_stream_get_raster_tile(s, &t);
        if (rc != 0) {
            EXPECT_EQ(rc, ZE_FINISHED) << extError(s);
            break;
        }
        EXPECT_EQ(t.level, level);
        const LONG b0 = like.bip ? 0 : t.band_id - 1;
        const int n = like.bits();
        if (t.length < (tile * tile * per * n + 7) / 8 || b0 < 0 || b0 + per > like.bands) {
            ADD_FAILURE() << "tile of band " << t.band_id << " of " << t.length << " bytes";
            continue;
        }
        const unsigned char* px = static_cast<const unsigned char*>(t.pixels);
        for (LONG y = 0; y < tile; ++y)
            for (LONG x = 0; x < tile; ++x) {
                const LONG gx = t.column * tile + x, gy = t.row * tile + y;
                if (gx >= w || gy >= h)
                    continue;
                if (n < 8) {
                    const LONG i = y * tile + x;
                    out[static_cast<size_t>((b0 * h + gy) * w + gx)] =
                        (px[i * n / 8] >> (8 - n - (i * n) % 8)) & ((1 << n) - 1);
                    continue;
                }
                for (LONG j = 0; j < per; ++j) {
                    double v = 0;
                    GDALCopyWords(px + size_t(((y * tile + x) * per + j) * bytes), like.gdal, 0, &v,
                                  GDT_Float64, 0, 1);
                    out[static_cast<size_t>(((b0 + j) * h + gy) * w + gx)] = v;
                }
            }
    }
    ZE_rasconstraint_free(constraint);
    ZE_stream_free(s);
    return out;
}

// Row `id` of cl_geor_t with the cells as its raster: blocks of tile x tile
// cells, the cells' own type and interleaving, the compression given (and
// quality 90 when `quality` is set).
void insertTypedCells(ZE_CONNECTION c, LONG id, TypedCells& cells, LONG tile, LONG compression,
                      bool quality) {
    ZE_RASTERATTR* attr = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&attr, 1), 0);
    ASSERT_EQ(ZE_rasterattr_set_image_size(attr, cells.w, cells.h, cells.bands), 0);
    ASSERT_EQ(ZE_rasterattr_set_tile_size(attr, tile, tile), 0);
    ASSERT_EQ(ZE_rasterattr_set_pixel_type(attr, cells.pixel), 0);
    ASSERT_EQ(ZE_rasterattr_set_compression_type(attr, compression), 0);
    if (quality) {
        // Quality 90: the first four bytes of the property's value.
        LFLOAT value = 0;
        const LONG ninety = 90;
        std::memcpy(&value, &ninety, sizeof ninety);
        ASSERT_EQ(ZE_rasterattr_set_compression_propertyW(attr, u"quality", &value), 0);
    }
    if (cells.bip) {
        ASSERT_EQ(ZE_rasterattr_set_interleave(attr, TRUE, ZE_RASTER_INTERLEAVE_BIP), 0);
        ASSERT_EQ(ZE_rasterattr_set_interleave(attr, FALSE, ZE_RASTER_INTERLEAVE_BIP), 0);
    }
    const ZE_ENVELOPE extent{400000, 3700000, 400000 + 10.0 * cells.w, 3700000 + 10.0 * cells.h};
    ASSERT_EQ(ZE_rasterattr_set_extent(attr, &extent), 0);
    ASSERT_EQ(ZE_rasterattr_set_callback(attr, &TypedCells::callback, &cells), 0);
    SHORT ind = 2;
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"IMAGE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 1, &id, &ind), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
    ZE_stream_free(s);
    ZE_rasterattr_free(attr);
}

// Rasters of cells of one and four bits and of every cell type wider than
// one byte, uncompressed and DEFLATE compressed, band-sequential and
// pixel-interleaved (BIP) ones and JPEG-F coded ones, each stored as the
// DBMS's raster type, get a pyramid by each resampling the layer asks for;
// each level reads back band by band, cell for cell, as GDAL's overviews of
// the same cells by the same resampling (nearest: NEAREST; bilinear, the
// mean of the cells each covers: AVERAGE; cubic: CUBIC). The cells come
// from the shared GeoTIFFs: the 16-bit RGB image, the 32-bit real image and
// its values times 1000 as 16-bit signed cells, the 64-bit real contours
// and their values scaled into 32-bit signed and unsigned cells, a window of
// the 8-bit RGB image off the block grid, the 8-bit topographic map (also
// as cells of one bit, its bright cells, and of four bits, its cells
// divided by 16).
// Tolerances: integer cells within 1, where the exact mean or convolution
// lies half-way between two integers and the order of the sums decides the
// rounding (at most one cell in ten of a level: GDAL sums one-byte cells in
// single precision); 32-bit integer cells within 2^-21 of the largest cell,
// since GDAL resamples them in single precision; real cells within a
// relative 1e-5 (GDAL sums 32-bit reals in single precision). The JPEG-F
// rasters (blocks of 64 x 64 cells, and of 16 x 16 and 25 x 25, whose JPEG
// files with their tables are longer than their cells) are written by the
// client at quality 90, and their levels are coded again at that quality by the
// database, so they agree with GDAL's overviews of the level 0 the client
// reads back only within the coding's loss: one band a mean difference of
// at most 4 and none past 16 (measured: 3.4 and 13); three bands, whose
// levels' JPEG files carry the colour difference at half resolution (4:2:0)
// as GDAL's JPEG codec writes them, a mean of at most 12 and none past 64
// (measured: 9.8 and 59). JPEG-B rasters (compression 5: bare baseline
// streams a block, without the JFIF segment) are coded by the client and
// by the database alike and agree within the same loss. The levels' blocks
// keep the raster's coding (zlib streams, JPEG files, JPEG-B streams).
constexpr LONG kJpegBaseline = 5;

TEST_F(ClGeoRaster, PyramidsOfWideCompressedAndInterleavedCellsReadBackAsGdalsOverviews) {
    const std::string data =
        std::string(std::getenv("ORU_SHARED_DATA")) + "/mapserver-msautotest/raster/";
    struct Kind {
        const char* name;
        const char* file;
        std::vector<int> bands;
        LONG x0, y0, w, h;
        LONG pixel;
        GDALDataType gdal;
        std::function<double(double)> f;
        bool bip;
        LONG compression;
        LONG tile;
        int levels;
    };
    const auto same = [](double v) { return v; };
    const std::vector<Kind> kinds = {
        {"1BIT",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_1BIT,
         GDT_Byte,
         [](double v) { return v >= 128 ? 1.0 : 0.0; },
         false,
         ZE_RASTER_COMPRESSION_NONE,
         16,
         3},
        {"4BIT DEFLATE",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_4BIT,
         GDT_Byte,
         [](double v) { return std::floor(v / 16); },
         false,
         ZE_RASTER_COMPRESSION_LZ77,
         16,
         3},
        {"16BIT_U RGB",
         "rgb16.tif",
         {1, 2, 3},
         0,
         0,
         0,
         0,
         ZE_PIXEL_16BIT_U,
         GDT_UInt16,
         same,
         false,
         ZE_RASTER_COMPRESSION_NONE,
         16,
         3},
        {"16BIT_U RGB DEFLATE",
         "rgb16.tif",
         {1, 2, 3},
         0,
         0,
         0,
         0,
         ZE_PIXEL_16BIT_U,
         GDT_UInt16,
         same,
         false,
         ZE_RASTER_COMPRESSION_LZ77,
         16,
         3},
        {"16BIT_S",
         "float.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_16BIT_S,
         GDT_Int16,
         [](double v) { return std::round(v * 1000); },
         false,
         ZE_RASTER_COMPRESSION_NONE,
         16,
         3},
        {"16BIT_S DEFLATE",
         "float.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_16BIT_S,
         GDT_Int16,
         [](double v) { return std::round(v * 1000); },
         false,
         ZE_RASTER_COMPRESSION_LZ77,
         16,
         3},
        {"32BIT_S",
         "contour_gwm.tif",
         {1, 2},
         0,
         0,
         0,
         0,
         ZE_PIXEL_32BIT_S,
         GDT_Int32,
         [](double v) { return std::round(v * 9e7 - 1e9); },
         false,
         ZE_RASTER_COMPRESSION_NONE,
         16,
         3},
        {"32BIT_U DEFLATE",
         "contour_gwm.tif",
         {3},
         0,
         0,
         0,
         0,
         ZE_PIXEL_32BIT_U,
         GDT_UInt32,
         [](double v) { return std::round(v * 1.9e8); },
         false,
         ZE_RASTER_COMPRESSION_LZ77,
         16,
         3},
        {"32BIT_REAL",
         "float.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_32BIT_REAL,
         GDT_Float32,
         same,
         false,
         ZE_RASTER_COMPRESSION_NONE,
         16,
         3},
        {"32BIT_REAL DEFLATE",
         "float.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_32BIT_REAL,
         GDT_Float32,
         same,
         false,
         ZE_RASTER_COMPRESSION_LZ77,
         16,
         3},
        {"64BIT_REAL DEFLATE",
         "contour_gwm.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_64BIT,
         GDT_Float64,
         same,
         false,
         ZE_RASTER_COMPRESSION_LZ77,
         16,
         3},
        {"8BIT_U RGB BIP",
         "rgb.tif",
         {1, 2, 3},
         150,
         100,
         101,
         77,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         true,
         ZE_RASTER_COMPRESSION_NONE,
         32,
         3},
        {"8BIT_U RGB BIP DEFLATE",
         "rgb.tif",
         {1, 2, 3},
         150,
         100,
         101,
         77,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         true,
         ZE_RASTER_COMPRESSION_LZ77,
         32,
         3},
        {"8BIT_U JPEG-F",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         false,
         ZE_RASTER_COMPRESSION_JPEG,
         64,
         3},
        {"8BIT_U JPEG-F 16",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         false,
         ZE_RASTER_COMPRESSION_JPEG,
         16,
         3},
        {"8BIT_U JPEG-F 25",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         false,
         ZE_RASTER_COMPRESSION_JPEG,
         25,
         3},
        {"8BIT_U RGB BIP JPEG-F",
         "rgb.tif",
         {1, 2, 3},
         150,
         100,
         101,
         77,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         true,
         ZE_RASTER_COMPRESSION_JPEG,
         64,
         3},
        {"8BIT_U JPEG-B",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         false,
         kJpegBaseline,
         64,
         3},
        {"8BIT_U JPEG-B 16",
         "utmsmall_topleft_26711.tif",
         {1},
         0,
         0,
         0,
         0,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         false,
         kJpegBaseline,
         16,
         3},
        {"8BIT_U RGB BIP JPEG-B",
         "rgb.tif",
         {1, 2, 3},
         150,
         100,
         101,
         77,
         ZE_PIXEL_8BIT_U,
         GDT_Byte,
         same,
         true,
         kJpegBaseline,
         64,
         3},
    };
    const struct {
        LONG interpolation;
        const char* gdal;
    } resamplings[] = {{ZE_RASTER_INTERPOLATION_NEAREST, "NEAREST"},
                       {ZE_RASTER_INTERPOLATION_BILINEAR, "AVERAGE"},
                       {ZE_RASTER_INTERPOLATION_BICUBIC, "CUBIC"}};
    LONG id = 0;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        TypedCells cells;
        ASSERT_TRUE(cells.read(data + k.file, k.bands, k.x0, k.y0, k.w, k.h, k.f));
        cells.pixel = k.pixel;
        cells.gdal = k.gdal;
        cells.bip = k.bip;
        const bool baseline = k.compression == kJpegBaseline;
        const bool jpeg = k.compression == ZE_RASTER_COMPRESSION_JPEG || baseline;
        const bool real = k.gdal == GDT_Float32 || k.gdal == GDT_Float64;
        // GDAL resamples 32-bit integers in single precision.
        const bool wide32 = k.gdal == GDT_Int32 || k.gdal == GDT_UInt32;
        ++id;
        ASSERT_NO_FATAL_FAILURE(insertTypedCells(c, id, cells, k.tile, k.compression, jpeg));
        const std::string row = " FROM zel.cl_geor_t WHERE id = " + std::to_string(id);
        EXPECT_EQ(
            rows("SELECT oracompat.extractvalue((image).metadata, "
                 "'/georasterMetadata/rasterInfo/interleaving', "
                 "'xmlns=\"urn:zel:georaster\"') || ' ' || "
                 "oracompat.extractvalue((image).metadata, "
                 "'/georasterMetadata/rasterInfo/compression/type', "
                 "'xmlns=\"urn:zel:georaster\"')" +
                 row),
            (std::vector<std::string>{std::string(k.bip ? "BIP " : "BSQ ") +
                                      (baseline                                      ? "JPEG-B"
                                       : jpeg                                        ? "JPEG-F"
                                       : k.compression == ZE_RASTER_COMPRESSION_LZ77 ? "DEFLATE"
                                                                                     : "NONE")}));
        if (baseline) {
            // The client's JPEG-B blocks: bare baseline streams, without
            // the JFIF segment of a JPEG-F block.
            EXPECT_EQ(rows("SELECT count(*) FILTER (WHERE substring(rasterblock FROM 1 FOR 2) <> "
                           "'\\xffd8' OR substring(rasterblock FROM 3 FOR 2) = '\\xffe0') || ' ' "
                           "|| (count(*) > 0) FROM zel." +
                           rdt + " WHERE pyramidlevel = 0 AND rasterid = (SELECT (image).rasterid" +
                           row + ")"),
                      (std::vector<std::string>{"0 true"}));
        }
        // Level 0 as the client reads it back: the GeoTIFF's cells, or
        // (JPEG-F) what its coding left of them.
        ULONG flags = 0;
        TypedCells base = cells;
        base.v = levelCells(c, id, 0, cells, cells.w, cells.h, k.tile, &flags);
        if (!jpeg) {
            EXPECT_TRUE(base.v == cells.v);
        }
        double largest = 0;
        for (const double v : base.v)
            largest = std::max(largest, std::abs(v));
        for (const auto& m : resamplings) {
            SCOPED_TRACE(m.gdal);
            const std::vector<std::vector<double>> expected = gdalOverviews(base, m.gdal, k.levels);
            ASSERT_EQ(expected.size(), size_t(k.levels));
            ZE_RASTERATTR* pyramid = nullptr;
            ASSERT_EQ(ZE_rasterattr_create(&pyramid, 1), 0);
            ASSERT_EQ(ZE_rasterattr_set_pyramid_info(pyramid, k.levels, FALSE, m.interpolation), 0);
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* image_only[] = {u"IMAGE"};
            const std::u16string where = u"ID = " + zelclient::wide(std::to_string(id));
            ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, where.c_str()), 0);
            SHORT ind = 2;
            ASSERT_EQ(ZE_stream_bind_input_column(s, 1, pyramid, &ind), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
            ZE_stream_free(s);
            ZE_rasterattr_free(pyramid);
            // The levels' blocks keep the raster's coding.
            const std::string rid = "(SELECT (image).rasterid" + row + ")";
            EXPECT_EQ(rows("SELECT count(*) FILTER (WHERE " +
                           std::string(baseline ? "substring(rasterblock FROM 1 FOR 2) <> "
                                                  "'\\xffd8' OR substring(rasterblock FROM 3 "
                                                  "FOR 2) = '\\xffe0'"
                                       : jpeg   ? "substring(rasterblock FROM 1 FOR 2) <> '\\xffd8'"
                                       : k.compression == ZE_RASTER_COMPRESSION_LZ77
                                           ? "get_byte(rasterblock, 0) <> 120"
                                           : "false") +
                           ") FROM zel." + rdt + " WHERE pyramidlevel > 0 AND rasterid = " + rid),
                      (std::vector<std::string>{"0"}));
            LONG lw = cells.w, lh = cells.h;
            for (int level = 1; level <= k.levels; ++level) {
                SCOPED_TRACE(level);
                lw = (lw + 1) / 2;
                lh = (lh + 1) / 2;
                const std::vector<double> got =
                    levelCells(c, id, level, cells, lw, lh, k.tile, &flags);
                EXPECT_EQ(flags >> 16, ULONG(k.levels));
                EXPECT_EQ(flags & 7u, ULONG(m.interpolation));
                const std::vector<double>& want = expected[size_t(level - 1)];
                ASSERT_EQ(got.size(), want.size());
                size_t differ = 0;
                double sum = 0, worst = 0;
                for (size_t i = 0; i < got.size(); ++i) {
                    const double d = std::abs(got[i] - want[i]);
                    sum += d;
                    worst = std::max(worst, d);
                    const double allowed = real     ? 1e-5 * std::max(1.0, std::abs(want[i]))
                                           : wide32 ? 1 + std::ldexp(largest, -21)
                                           : jpeg   ? (k.bip ? 64 : 16)
                                                    : 1;
                    if (d > allowed)
                        ++differ;
                }
                EXPECT_EQ(differ, 0u) << "of " << got.size() << " cells, worst " << worst;
                if (jpeg) {
                    EXPECT_LE(sum / double(got.size()), k.bip ? 12.0 : 4.0)
                        << "mean " << sum / double(got.size()) << " worst " << worst;
                } else if (!real && !wide32) {
                    // Off by one only where GDAL's own rounding of a tie
                    // decides: few cells.
                    size_t off = 0;
                    for (size_t i = 0; i < got.size(); ++i)
                        off += got[i] != want[i] ? 1 : 0;
                    EXPECT_LE(off, got.size() / 10 + 1) << "cells off by one";
                }
            }
        }
        if (k.bands.size() == 3 && !k.bip && k.compression == ZE_RASTER_COMPRESSION_NONE) {
            // A copy of the raster interleaved by lines (BIL, the three bands
            // in one block: each line's bands one after the other), which
            // the client neither writes nor reads, builds in the database the
            // same cubic pyramid cell for cell as the band-sequential one.
            const std::string rid = "(SELECT (image).rasterid" + row + ")";
            const std::string t = std::to_string(k.tile);
            const std::string bsq = "'16BIT_U', 'NONE', 'BSQ', " + t + ", " + t + ", 1";
            const std::string bil = "'16BIT_U', 'NONE', 'BIL', " + t + ", " + t + ", 3";
            ASSERT_EQ(
                rows("INSERT INTO zel." + rdt +
                     " (rasterid, pyramidlevel, bandblocknumber, rowblocknumber, "
                     "columnblocknumber, rasterblock) SELECT 999999, 0, 0, rowblocknumber, "
                     "columnblocknumber, sdo_geor_int.block_bytes(array_agg(c ORDER BY "
                     "bandblocknumber, i), " +
                     bil + ", 75) FROM zel." + rdt +
                     ", unnest(sdo_geor_int.block_cells(rasterblock, " + bsq +
                     ")) WITH ORDINALITY AS u(c, i) WHERE rasterid = " + rid +
                     " AND pyramidlevel = 0 GROUP BY rowblocknumber, columnblocknumber; "
                     "DO $$ DECLARE gr mdsys.sdo_georaster; BEGIN gr := (SELECT image FROM "
                     "zel.cl_geor_t WHERE id = " +
                     std::to_string(id) +
                     "); gr.rasterid := 999999; gr.metadata := xml(replace(replace(replace("
                     "gr.metadata::text, '<interleaving>BSQ</interleaving>', "
                     "'<interleaving>BIL</interleaving>'), '<bandBlockSize>1</bandBlockSize>', "
                     "'<bandBlockSize>3</bandBlockSize>'), '<totalBandBlocks>3</totalBandBlocks>', "
                     "'<totalBandBlocks>1</totalBandBlocks>')); CALL sdo_geor.generatepyramid(gr, "
                     "'rLevel=" +
                     std::to_string(k.levels) + ", resampling=CUBIC'); END $$; SELECT 'ok'"),
                (std::vector<std::string>{"ok"}));
            // A BIL block's first line: the first line of each band's block.
            const std::string px = std::to_string(2 * k.tile);
            EXPECT_EQ(
                rows("SELECT bool_and(substring(l.rasterblock FROM b.bandblocknumber::int * " + px +
                     " + 1 FOR " + px + ") = substring(b.rasterblock FROM 1 FOR " + px +
                     ")) FROM zel." + rdt + " l JOIN zel." + rdt +
                     " b USING (pyramidlevel, rowblocknumber, columnblocknumber) WHERE "
                     "l.rasterid = 999999 AND b.rasterid = " +
                     rid + " AND l.pyramidlevel = 0"),
                (std::vector<std::string>{"t"}));
            // Every level's cells of each band equal the band-sequential
            // raster's.
            LONG blocks = 0, lw = cells.w, lh = cells.h;
            for (int level = 1; level <= k.levels; ++level) {
                lw = (lw + 1) / 2;
                lh = (lh + 1) / 2;
                blocks += ((lw + k.tile - 1) / k.tile) * ((lh + k.tile - 1) / k.tile);
            }
            const std::string n = std::to_string(k.tile * k.tile);
            EXPECT_EQ(
                rows("SELECT count(*) FILTER (WHERE (sdo_geor_int.block_cells(l.rasterblock, " +
                     bil + "))[b.bandblocknumber::int * " + n +
                     " + 1 : (b.bandblocknumber::int + 1) * " + n +
                     "] IS DISTINCT FROM sdo_geor_int.block_cells(b.rasterblock, " + bsq +
                     ")) || ' ' || count(*) FROM zel." + rdt + " l JOIN zel." + rdt +
                     " b USING (pyramidlevel, rowblocknumber, columnblocknumber) WHERE "
                     "l.rasterid = 999999 AND b.rasterid = " +
                     rid + " AND l.pyramidlevel > 0"),
                (std::vector<std::string>{"0 " + std::to_string(3 * blocks)}));
            EXPECT_EQ(rows("DELETE FROM zel." + rdt + " WHERE rasterid = 999999; SELECT 'ok'"),
                      (std::vector<std::string>{"ok"}));
        }
    }
}

// A block longer than the room the query reads of it (here one of 100,000
// bytes in an uncompressed raster of blocks of 16 x 16 cells) is refused
// with -294, not handed on cut: by the tile read, and by the pixel read of
// a mosaic that covers the block in part (which must merge its stored
// cells), the mosaic then stored nowhere; once the block is its own again
// the raster reads back pixel for pixel.
TEST_F(ClGeoRaster, ABlockLongerThanItsReadRoomIsRefusedNotCut) {
    const LONG tile = 16;
    const LONG id = 1;
    {
        ZE_RASTERATTR* attr = rasterOf(image, tile);
        SHORT ind = 2;
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        ASSERT_EQ(ZE_stream_insert_tableW(s, u"cl_geor_t", 2, cols), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, const_cast<LONG*>(&id), &ind), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 2, attr, &ind), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
    }
    const std::string block = "FROM zel." + rdt +
                              " WHERE pyramidlevel = 0 AND rowblocknumber = 0 AND "
                              "columnblocknumber = 1";
    const std::string kept = zelclient::value("SELECT encode(rasterblock, 'hex') " + block);
    ASSERT_EQ(rows("UPDATE zel." + rdt +
                   " SET rasterblock = convert_to(repeat('x', 100000), 'UTF8') WHERE "
                   "pyramidlevel = 0 AND rowblocknumber = 0 AND columnblocknumber = 1; "
                   "SELECT 'ok'"),
              (std::vector<std::string>{"ok"}));
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut);
        if (!cut) {
            ASSERT_EQ(rows("UPDATE zel." + rdt + " SET rasterblock = decode('" + kept +
                           "', 'hex') WHERE pyramidlevel = 0 AND rowblocknumber = 0 AND "
                           "columnblocknumber = 1; SELECT 'ok'"),
                      (std::vector<std::string>{"ok"}));
        }
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* cols[] = {u"ID", u"IMAGE"};
        const WCHAR* tables[] = {u"cl_geor_t"};
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(u"ID = 1")};
        ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << extError(s);
        ASSERT_EQ(ZE_stream_fetch(s), 0) << extError(s);
        ZE_RASTERATTR* got = nullptr;
        ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
        EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
        ZE_rasterattr_free(got);
        const TilesRead read = readTiles(s, nullptr, image.width, image.height, tile);
        ZE_stream_free(s);
        if (cut) {
            EXPECT_EQ(read.end, -294);
        } else {
            EXPECT_EQ(read.end, ZE_FINISHED);
            EXPECT_EQ(read.cells, image.pixels);
        }
        if (!cut)
            continue;
        // A mosaic of 6 x 5 cells at cell 20,3: inside the long block.
        GeoTiff patch = image;
        patch.width = 6;
        patch.height = 5;
        patch.transform[0] = image.transform[0] + 20 * image.transform[1];
        patch.transform[3] = image.transform[3] + 3 * image.transform[5];
        patch.pixels.assign(size_t(patch.width * patch.height), 7);
        patch.next = 0;
        const std::vector<std::string> blocks =
            rows("SELECT rowblocknumber || ',' || columnblocknumber || ':' || "
                 "md5(rasterblock) FROM zel." +
                 rdt + " ORDER BY 1");
        ZE_RASTERATTR* attr = rasterOf(patch, tile);
        EXPECT_EQ(ZE_rasterattr_set_mosaic_mode(attr, 1), 0);
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        const WCHAR* image_only[] = {u"IMAGE"};
        SHORT ind = 2;
        ASSERT_EQ(ZE_stream_update_tableW(s, u"cl_geor_t", 1, image_only, u"ID = 1"), 0);
        ASSERT_EQ(ZE_stream_bind_input_column(s, 1, attr, &ind), 0);
        EXPECT_EQ(ZE_stream_execute(s), -294) << extError(s);
        ZE_stream_free(s);
        ZE_rasterattr_free(attr);
        EXPECT_EQ(rows("SELECT rowblocknumber || ',' || columnblocknumber || ':' || "
                       "md5(rasterblock) FROM zel." +
                       rdt + " ORDER BY 1"),
                  blocks);
    }
}

// Each resampling the database's pyramid call takes builds the levels of a
// raster the client stored (the 8-bit topographic map in blocks of 16 x 16,
// the 16-bit RGB image in blocks of 32 x 32, DEFLATE) as GDAL's overviews
// of the cells the client reads back by its counterpart: NN as NEAREST,
// BILINEAR and AVERAGE4 as AVERAGE (the mean of the 2 x 2 cells a cell
// covers), BIQUADRATIC as GAUSS (the 3 x 3 cells around it weighed 1-2-1),
// CUBIC as CUBIC, AVERAGE16 as BILINEAR (the 4 x 4 cells around it weighed
// by their distance); each level's cells read from its blocks, within 1
// where the exact value is half-way between two integers (few cells). The
// metadata names the resampling; the engine reads back the rasters of its
// own three resamplings and answers -446 "Invalid resampling type" for the
// others. An unknown name is refused with the raster package's error
// (SQLSTATE ZG199, the driver's ORA-13199) and the pyramid stays as it was.
TEST_F(ClGeoRaster, EveryResamplingOfThePyramidCallBuildsGdalsOverviewsOfItsCounterpart) {
    const std::string data =
        std::string(std::getenv("ORU_SHARED_DATA")) + "/mapserver-msautotest/raster/";
    const auto same = [](double v) { return v; };
    const struct {
        const char* name;
        const char* file;
        std::vector<int> bands;
        LONG pixel;
        GDALDataType gdal;
        const char* depth;
        LONG compression;
        LONG tile;
    } kinds[] = {{"8BIT_U",
                  "utmsmall_topleft_26711.tif",
                  {1},
                  ZE_PIXEL_8BIT_U,
                  GDT_Byte,
                  "'8BIT_U', 'NONE'",
                  ZE_RASTER_COMPRESSION_NONE,
                  16},
                 {"16BIT_U RGB DEFLATE",
                  "rgb16.tif",
                  {1, 2, 3},
                  ZE_PIXEL_16BIT_U,
                  GDT_UInt16,
                  "'16BIT_U', 'DEFLATE'",
                  ZE_RASTER_COMPRESSION_LZ77,
                  32}};
    const struct {
        const char* name;
        const char* gdal;
        ULONG code; // the band's resampling as the engine reads it; 0: -446
    } methods[] = {{"NN", "NEAREST", 1},       {"BILINEAR", "AVERAGE", 2},
                   {"AVERAGE4", "AVERAGE", 0}, {"BIQUADRATIC", "GAUSS", 0},
                   {"CUBIC", "CUBIC", 3},      {"AVERAGE16", "BILINEAR", 0}};
    const int levels = 3;
    LONG id = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        TypedCells cells;
        ASSERT_TRUE(cells.read(data + k.file, k.bands, 0, 0, 0, 0, same));
        cells.pixel = k.pixel;
        cells.gdal = k.gdal;
        ++id;
        ASSERT_NO_FATAL_FAILURE(insertTypedCells(c, id, cells, k.tile, k.compression, false));
        ULONG flags = 0;
        TypedCells base = cells;
        base.v = levelCells(c, id, 0, cells, cells.w, cells.h, k.tile, &flags);
        ASSERT_TRUE(base.v == cells.v);
        const std::string row = "zel.cl_geor_t WHERE id = " + std::to_string(id);
        const std::string rid = "(SELECT (image).rasterid FROM " + row + ")";
        // The block that builds the pyramid by params and stores the raster;
        // then, as a statement, the block run.
        const auto block = [&](const std::string& params, const std::string& handler) {
            return "DECLARE gr mdsys.sdo_georaster; BEGIN gr := (SELECT image FROM " + row +
                   "); CALL sdo_geor.generatepyramid(gr, '" + params +
                   "'); UPDATE zel.cl_geor_t SET image = gr WHERE id = " + std::to_string(id) +
                   "; " + handler + "END;";
        };
        const auto build = [&](const std::string& params) {
            return "DO $$ " + block(params, "") + " $$; ";
        };
        for (const auto& m : methods) {
            SCOPED_TRACE(m.name);
            ASSERT_EQ(rows(build("rLevel=" + std::to_string(levels) + ", resampling=" + m.name) +
                           "SELECT oracompat.extractvalue((image).metadata, "
                           "'/georasterMetadata/rasterInfo/pyramid/resampling', "
                           "'xmlns=\"urn:zel:georaster\"') FROM " +
                           row),
                      (std::vector<std::string>{m.name}));
            const std::vector<std::vector<double>> expected = gdalOverviews(base, m.gdal, levels);
            LONG lw = cells.w, lh = cells.h;
            for (int level = 1; level <= levels; ++level) {
                SCOPED_TRACE(level);
                lw = (lw + 1) / 2;
                lh = (lh + 1) / 2;
                // The level's cells from its blocks, band after band.
                std::vector<double> got(size_t(cells.bands * lw * lh), -1e300);
                const std::vector<std::string> blocks = rows(
                    "SELECT bandblocknumber || ' ' || rowblocknumber || ' ' || "
                    "columnblocknumber || ' ' || array_to_string(sdo_geor_int.block_cells("
                    "rasterblock, " +
                    std::string(k.depth) + ", 'BSQ', " + std::to_string(k.tile) + ", " +
                    std::to_string(k.tile) + ", 1), ' ') FROM zel." + rdt +
                    " WHERE rasterid = " + rid + " AND pyramidlevel = " + std::to_string(level));
                for (const std::string& b : blocks) {
                    std::istringstream in(b);
                    LONG band = 0, br = 0, bc = 0;
                    in >> band >> br >> bc;
                    for (LONG y = 0; y < k.tile; ++y)
                        for (LONG x = 0; x < k.tile; ++x) {
                            double v = 0;
                            in >> v;
                            const LONG gx = bc * k.tile + x, gy = br * k.tile + y;
                            if (gx < lw && gy < lh && band >= 0 && band < cells.bands)
                                got[size_t((band * lh + gy) * lw + gx)] = v;
                        }
                }
                const std::vector<double>& want = expected[size_t(level - 1)];
                ASSERT_EQ(got.size(), want.size());
                size_t differ = 0, off = 0;
                for (size_t i = 0; i < got.size(); ++i) {
                    differ += std::abs(got[i] - want[i]) > 1 ? 1 : 0;
                    off += got[i] != want[i] ? 1 : 0;
                }
                EXPECT_EQ(differ, 0u) << "of " << got.size() << " cells";
                EXPECT_LE(off, got.size() / 10 + 1) << "cells off by one";
            }
            // The engine's read of the raster: its own resamplings by their
            // codes; another name is no resampling of the engine's.
            ZE_STREAM s = nullptr;
            ASSERT_EQ(ZE_stream_create(c, &s), 0);
            const WCHAR* cols[] = {u"ID", u"IMAGE"};
            const WCHAR* tables[] = {u"cl_geor_t"};
            const std::u16string where = u"ID = " + zelclient::wide(std::to_string(id));
            ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
            ASSERT_EQ(ZE_stream_queryW(s, 2, cols, &q), 0);
            const int executed = ZE_stream_execute(s);
            int fetched = executed;
            if (executed == 0)
                fetched = ZE_stream_fetch(s);
            if (m.code != 0) {
                ASSERT_EQ(fetched, 0) << extError(s);
                ZE_RASTERATTR* got = nullptr;
                ASSERT_EQ(ZE_rasterattr_create(&got, 0), 0);
                EXPECT_EQ(ZE_stream_get_raster(s, 2, got), 0);
                ASSERT_GE(got->bands, 1);
                const ULONG f = ULONG(got->band_list[0]->values[ZE_RASBAND_FLAGS]);
                EXPECT_EQ(f & 7u, m.code);
                EXPECT_EQ(f >> 16, ULONG(levels));
                ZE_rasterattr_free(got);
            } else {
                EXPECT_EQ(fetched, -446) << extError(s);
            }
            ZE_stream_free(s);
        }
        // An unknown resampling: the package's error, the pyramid kept.
        const std::string before = zelclient::value(
            "SELECT count(*) FROM zel." + rdt + " WHERE pyramidlevel > 0 AND rasterid = " + rid);
        EXPECT_EQ(rows("DO $$ BEGIN PERFORM set_config('zel.t', '', false); " +
                       block("rLevel=1, resampling=LANCZOS",
                             "EXCEPTION WHEN OTHERS THEN PERFORM set_config('zel.t', SQLSTATE "
                             "|| ' ' || SQLERRM, false); ") +
                       " END $$; SELECT current_setting('zel.t')"),
                  (std::vector<std::string>{"ZG199 invalid resampling type LANCZOS"}));
        EXPECT_EQ(zelclient::value("SELECT count(*) FROM zel." + rdt +
                                   " WHERE pyramidlevel > 0 AND rasterid = " + rid),
                  before);
    }
}

// Rows with raster objects on binary, ST and SDO layers' tables, read by
// their ids and rasters, by all columns and with the shapes: the columns a
// connection answering from its describe cache gives are those of a
// connection whose server describes every query through the database, and
// every row's raster reads back cell for cell on both.
TEST_F(ClGeoRaster, RastersDescribedFromTheCacheGiveTheDatabasesColumnsAndCells) {
    const LONG tile = 32;
    ZE_COORDREF lref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&lref), 0);
    ASSERT_EQ(ZE_coordref_set_xy(lref, -400, -400, 1000000), 0);
    // The definitions "name:type:size:nulls" of a query's columns.
    auto columnsOf = [](ZE_CONNECTION conn, std::vector<const WCHAR*> items) {
        std::vector<std::string> out;
        ZE_STREAM s = nullptr;
        EXPECT_EQ(ZE_stream_create(conn, &s), 0);
        const WCHAR* tables[] = {u"cl_geor_t"};
        std::u16string where = u"ID > 0";
        ZE_SQL_CONSTRUCTW q{1, const_cast<WCHAR**>(tables), &where[0]};
        EXPECT_EQ(ZE_stream_queryW(s, SHORT(items.size()), items.data(), &q), 0);
        EXPECT_EQ(ZE_stream_execute(s), 0) << extError(s);
        SHORT n = 0;
        EXPECT_EQ(ZE_stream_num_result_columns(s, &n), 0);
        for (SHORT i = 1; i <= n; ++i) {
            ZE_COLUMN_DEFW d{};
            EXPECT_EQ(ZE_stream_describe_columnW(s, i, &d), 0);
            std::string name;
            for (const WCHAR* w = d.column_name; *w != 0; ++w)
                name += char(*w);
            out.push_back(name + ":" + std::to_string(d.zel_type) + ":" + std::to_string(d.size) +
                          ":" + std::to_string(d.nulls_allowed));
        }
        LONG rows = 0;
        while (ZE_stream_fetch(s) == 0)
            ++rows;
        out.push_back("rows " + std::to_string(rows));
        ZE_stream_free(s);
        return out;
    };
    for (ULONG storage : {ULONG(0x1000000), ULONG(0x4000000), ULONG(0x8000000)}) {
        SCOPED_TRACE("storage " + std::to_string(storage));
        clean();
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"VAL", ZE_INT32_TYPE, 10, 0, 1)};
        ASSERT_EQ(ZE_table_createW(c, u"cl_geor_t", 2, defs, nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(createSquaresLayer(u"cl_geor_t", lref, storage));
        ASSERT_NO_FATAL_FAILURE(createGeoRasterColumn(c, u"cl_geor_t", ref));
        ASSERT_NO_FATAL_FAILURE(insertRectangles(lref, 3, tile));
        // A connection whose server describes every query through the
        // database.
        ASSERT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEDC'"));
        ASSERT_TRUE(
            zelclient::raw("INSERT INTO zel.server_config VALUES ('DISABLEDC', 'TRUE', 1)"));
        ZE_CONNECTION uncached = connect();
        EXPECT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEDC'"));
        ASSERT_NE(uncached, nullptr);
        // (A select of all columns names no layer: an ST or SDO layer's
        // table refuses the type's column there, whichever the describe.)
        std::vector<std::vector<const WCHAR*>> queries{{u"ID", u"IMAGE"},
                                                       {u"IMAGE", u"SHAPE", u"VAL"}};
        if (storage == 0x1000000)
            queries.push_back({u"*"});
        for (int round = 0; round < 2; ++round)
            for (const std::vector<const WCHAR*>& items : queries) {
                SCOPED_TRACE("round " + std::to_string(round) + ", " +
                             std::to_string(items.size()) + " items");
                const std::vector<std::string> cached = columnsOf(c_, items);
                EXPECT_EQ(cached, columnsOf(uncached, items));
                EXPECT_EQ(cached.back(), "rows 3");
            }
        for (ZE_CONNECTION conn : {c_, uncached}) {
            c = conn;
            for (LONG r = 1; r <= 3; ++r)
                EXPECT_TRUE(cellsOf(0, r, tile) == image.pixels) << "row " << r;
        }
        c = c_;
        ZE_connection_free(uncached);
    }
    ZE_coordref_free(lref);
}

} // namespace clgeoraster
