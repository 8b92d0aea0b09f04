// The call trace of the raster entries: each writes the lines its row
// names, nested calls write their own complete trace inside the caller's,
// a narrow call is traced once under the name without W, and the band
// list's free writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "SchemaPeerConn.h"
#include "ZelTraceOn.h"
#include "zelrasterapi.h"

namespace {

// Reduces trace text to the called functions' names, in the order ztCalls yields them. Tests that
// care about which calls were traced, and how they nest, compare this list and not the full text,
// so argument lines cannot make them fail.
std::vector<std::string> rtNames(const std::string& text) {
    std::vector<std::string> out;
    for (const ZtCall& c : ztCalls(text))
        out.push_back(c.name);
    return out;
}

} // namespace

// Walks one record of each kind through create, set, get and free, and compares the text written
// during each lambda. The steps share the records a, b, c, k and tile, so their order matters: a
// setter needs the create before it, and nothing may use a record after its free.
TEST(RasterTrace, EntriesWriteTheirRows) {
    SchemaTestConn conn;
    ZtTraceOn on("CV");
    ZE_RASTERATTR* a = nullptr;
    // Two checks in one: the inner one takes the return code, the outer one the trace. The lambda
    // captures by reference, so the record created here is still in a for the steps below. The
    // argument 1 is expected as the word TRUE.
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_rasterattr_create(&a, 1), 0); }),
              "\n~~Function: ZE_rasterattr_create\n" +
                  ztLine("Input Value:", "BOOL input_mode TRUE") + "Return:                 0 \n");
    // LFLOAT values are expected with five decimals, so 10.5 reads 10.50000. A non-null pointer is
    // expected as the word ADDR, which keeps the comparison independent of where the record was
    // allocated.
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_rasterattr_set_image_origin(a, 10.5, -3.25), 0); }),
              "\n~~Function: ZE_rasterattr_set_image_origin\n" +
                  ztLine("Input Address:", "ZE_RASTERATTR handle ADDR") +
                  ztLine("Input Value:", "LFLOAT X 10.50000") +
                  ztLine("Input Value:", "LFLOAT Y -3.25000") + "Return:                 0 \n");
    // The setter must store the value as well as trace it. -3.25 has an exact binary form, so
    // plain equality works.
    EXPECT_EQ(a->block_origin_y, -3.25);
    const ZE_ENVELOPE e{0, 0, 1, 1};
    // The envelope is expected by address alone; its four coordinates do not appear.
    EXPECT_EQ(on.written([&] { ZE_rasterattr_set_extent(a, &e); }),
              "\n~~Function: ZE_rasterattr_set_extent\n" +
                  ztLine("Input Address:", "ZE_RASTERATTR handle ADDR") +
                  ztLine("Input Address:", "ZE_ENVELOPE envelope ADDR") +
                  "Return:                 0 \n");
    // Of the arguments after the handle, only the fourth, the entry count 2, is expected in the
    // trace.
    EXPECT_EQ(on.written([&] { ZE_rasterattr_set_colormap(a, 1, 0, 2, "abcdef"); }),
              "\n~~Function: ZE_rasterattr_set_colormap\n" +
                  ztLine("Input Address:", "ZE_RASTERATTR handle ADDR") +
                  ztLine("Input Value:", "LONG num_entries 2") + "Return:                 0 \n");
    // The narrow form is traced once, under the name without W.
    const LONG two = 2;
    EXPECT_EQ(rtNames(on.written([&] { ZE_rasterattr_set_pyramid_property(a, "maxLevel", &two); })),
              std::vector<std::string>{"ZE_rasterattr_set_pyramid_property"});
    // The expected text of a free ends after its input line, with no Return line.
    EXPECT_EQ(on.written([&] { ZE_rasterattr_free(a); }),
              "\n~~Function: ZE_rasterattr_free\n" +
                  ztLine("Input Address:", "ZE_RASTERATTR handle ADDR"));

    ZE_RASBANDINFO* b = nullptr;
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_create(&b); }),
              "\n~~Function: ZE_rasbandinfo_create\nReturn:                 0 \n");
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_set_pixel_type(b, 64); }),
              "\n~~Function: ZE_rasbandinfo_set_pixel_type\n" +
                  ztLine("Input Address:", "ZE_RASBANDINFO rasterband ADDR") +
                  ztLine("Input Value:", "LONG pixel_type 64") +
                  ztLine("Output Address:", "ZE_RASBANDINFO rasterband ADDR") +
                  "Return:                 0 \n");
    // Unlike the pixel type setter above, this one has no Output Address line. The lines differ
    // from entry to entry, so one setter's expected text cannot be derived from another's.
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_set_rascol_id(b, 4); }),
              "\n~~Function: ZE_rasbandinfo_set_rascol_id\n" +
                  ztLine("Input Address:", "ZE_RASBANDINFO rasterband ADDR") +
                  ztLine("Input Value:", "LONG rascol_id 4") + "Return:                 0 \n");
    LONG type = 0;
    // The fetched type is not part of the expected text, only the band's address and the return
    // code.
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_get_compression_type(b, &type); }),
              "\n~~Function: ZE_rasbandinfo_get_compression_type\n" +
                  ztLine("Input Address:", "ZE_RASBANDINFO rasterband ADDR") +
                  "Return:                 0 \n");
    struct tm t;
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_get_time(b, 1, &t); }),
              "\n~~Function: ZE_rasbandinfo_get_time\n" +
                  ztLine("Input Address:", "ZE_RASBANDINFO rasterband ADDR") +
                  ztLine("Input Value:", "LONG which_time 1") +
                  ztLine("Output Address:", "STRUCT TM time ADDR") +
                  "Return:                 0 \n");
    // Both variables start nonzero, so a failing call that cleared them before tracing would show
    // up as 0 and FALSE in place of 7 and TRUE.
    LONG level = 7;
    BOOL skip = 1;
    // A failed call writes what the caller's variables hold.
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_get_max_level(nullptr, &level, &skip); }),
              "\n~~Function: ZE_rasbandinfo_get_max_level\n" +
                  ztLine("Input Address:", "ZE_RASBANDINFO rasterband NULL") +
                  ztLine("Output Value:", "LONG max_level 7") +
                  ztLine("Output Value:", "BOOL skip_level1 TRUE") +
                  "Return:                 -243 \n");
    EXPECT_EQ(on.written([&] { ZE_rasbandinfo_free_stats_histogram(nullptr, nullptr); }),
              "\n~~Function: ZE_rasbandinfo_free_stats_histogram\n" +
                  ztLine("Input Value:", "LFLOAT bin_table NULL") +
                  ztLine("Input Value:", "LFLOAT histogram NULL"));
    EXPECT_EQ(rtNames(on.written([&] { ZE_rasbandinfo_set_band_name(b, "red"); })),
              std::vector<std::string>{"ZE_rasbandinfo_set_band_name"});
    // Searches for the one value line, since the names were compared just above. The string is
    // expected in single quotes.
    EXPECT_NE(on.written([&] {
                    ZE_rasbandinfo_set_band_name(b, "red");
                }).find(ztLine("Input Value:", "STRING band_name 'red'")),
              std::string::npos);
    // Freeing a band with a transformation list traces the list's free inside.
    ZE_TRANSFORMINFO slots[2] = {nullptr, nullptr};
    ASSERT_EQ(ZE_transforminfo_create(&slots[0], 0), 0);
    ASSERT_EQ(ZE_rasbandinfo_set_transform_list(b, slots, 1), 0);
    // The test's own record goes before the band does, so freeing the band below has to work
    // without it.
    ZE_transforminfo_free(slots[0]);
    // The outer call's name comes first, then the nested one. The extra parentheses around the
    // vector are needed because the macro would otherwise split its arguments at the comma inside
    // the braces.
    EXPECT_EQ(
        rtNames(on.written([&] { ZE_rasbandinfo_free(b); })),
        (std::vector<std::string>{"ZE_rasbandinfo_free", "ZE_rasbandinfo_free_transform_list"}));
    EXPECT_EQ(on.written([&] { ZE_rasterband_free_info_list(0, nullptr); }), "");

    ZE_RASCOLINFO* c = nullptr;
    ASSERT_EQ(ZE_rascolinfo_create(&c), 0);
    ULONG minimum = 0;
    // Here the output value follows the Return line, whereas ZE_rasbandinfo_get_max_level writes
    // its outputs before it. As minimum starts at 0, the 1 comes from the freshly created record.
    EXPECT_EQ(on.written([&] { ZE_rascolinfo_get_minimum_id(c, &minimum); }),
              "\n~~Function: ZE_rascolinfo_get_minimum_id\n" +
                  ztLine("Input Address:", "ZE_RASCOLINFO rastercolumn ADDR") +
                  "Return:                 0 \n" + ztLine("Output Value:", "ULONG minimum_id 1"));
    // The new value 5 is expected as an output, not as an input.
    EXPECT_EQ(on.written([&] { ZE_rascolinfo_set_minimum_id(c, 5); }),
              "\n~~Function: ZE_rascolinfo_set_minimum_id\n" +
                  ztLine("Input Address:", "ZE_RASCOLINFO rastercolumn ADDR") +
                  ztLine("Output Address:", "ZE_RASCOLINFO rastercolumn ADDR") +
                  ztLine("Output Value:", "ULONG minimum_id 5") + "Return:                 0 \n");
    EXPECT_EQ(on.written([&] { ZE_rascolinfo_set_vlbtype(c, 1); }),
              "\n~~Function: ZE_rascolinfo_set_vlbtype\n" +
                  ztLine("Input Address:", "ZE_RASCOLINFO rastercolumn ADDR") +
                  ztLine("Input Address:", "STRING vlbtype ADDR") + "Return:                 0 \n");
    ZE_rascolinfo_free(c);

    ZE_RASCONSTRAINT* k = nullptr;
    ASSERT_EQ(ZE_rasconstraint_create(&k), 0);
    const LONG numbers[] = {2, 4, 6};
    // Three band numbers go in, but only the first, 2, is expected in the trace; 4 and 6 are left
    // out.
    EXPECT_EQ(on.written([&] { ZE_rasconstraint_set_bands(k, 3, numbers); }),
              "\n~~Function: ZE_rasconstraint_set_bands\n" +
                  ztLine("Input Address:", "ZE_RASCONSTRAINT handle ADDR") +
                  ztLine("Input Value:", "LONG num_bands 3") +
                  ztLine("Input Value:", "LONG band_nbr 2") + "Return:                 0 \n");
    // A null array with a count of 3 fails with -65, and the trace has to print NULL without
    // reading a first element.
    EXPECT_EQ(on.written([&] { ZE_rasconstraint_set_bands(k, 3, nullptr); }),
              "\n~~Function: ZE_rasconstraint_set_bands\n" +
                  ztLine("Input Address:", "ZE_RASCONSTRAINT handle ADDR") +
                  ztLine("Input Value:", "LONG num_bands 3") +
                  ztLine("Input Value:", "LONG band_nbr NULL") + "Return:                 -65 \n");
    ZE_rasconstraint_free(k);

    ZE_RASTILEINFO* tile = nullptr;
    ASSERT_EQ(ZE_rastileinfo_create(&tile), 0);
    char pixels[4] = {};
    // The length line is expected before the pixels line, although the call passes the pixels
    // first.
    EXPECT_EQ(on.written([&] { ZE_rastileinfo_set_pixel_data(tile, pixels, 4); }),
              "\n~~Function: ZE_rastileinfo_set_pixel_data\n" +
                  ztLine("Input Address:", "ZE_RASTILEINFO tile ADDR") +
                  ztLine("Input Address:", "LONG length ADDR") +
                  ztLine("Input Address:", "VOID pixels ADDR") + "Return:                 0 \n");
    ZE_rastileinfo_free(tile);
}

// The server's reply is written before the getter runs, so one thread can play both ends of the
// connection. Only one reply is queued, which is enough because the later getters work from the
// bands the record already holds.
TEST(RasterTrace, AFetchingGetterTracesTheBandFetchInside) {
    PeerConn p;
    ZE_RASBANDINFO band;
    ZES_initialize_rasbandinfo(&band);
    band.values[ZE_RASBAND_BLOCK_WIDTH] = band.values[ZE_RASBAND_BLOCK_HEIGHT] = 8;
    // These writes must keep the order in which the band fetch reads them: two longs, then the
    // band list.
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 1);
    CH_write_rasterband_list(p.pair.server, &band, 1);
    p.endReply();
    ZE_RASTERATTR* a = nullptr;
    ASSERT_EQ(ZE_rasterattr_create(&a, 0), 0);
    // The fields are set directly on the record, giving the getter a raster to ask for and a
    // connection to ask over.
    a->raster_id = 9;
    a->column_id = 4;
    a->connection = p.c;
    // Tracing starts only now, so the setup above runs untraced.
    ZtTraceOn on("CV");
    LONG w = 0, h = 0;
    EXPECT_EQ(rtNames(on.written([&] { EXPECT_EQ(ZE_rasterattr_get_tile_size(a, &w, &h), 0); })),
              (std::vector<std::string>{"ZE_rasterattr_get_tile_size", "ZE_raster_get_bands"}));
    // w started at 0, so the 8 can only have come from the band sent in the reply.
    EXPECT_EQ(w, 8);
    // Once the record holds its bands, no inner trace.
    EXPECT_EQ(rtNames(on.written([&] { ZE_rasterattr_get_tile_size(a, &w, &h); })),
              std::vector<std::string>{"ZE_rasterattr_get_tile_size"});
    LONG level = 0;
    BOOL skip = 0;
    // The nested call here is the pyramid lookup, with no second band fetch.
    EXPECT_EQ(rtNames(on.written([&] { ZE_rasterattr_get_max_level(a, &level, &skip); })),
              (std::vector<std::string>{"ZE_rasterattr_get_max_level",
                                        "ZE_rasterattr_get_pyramid_info"}));
    ZE_rasterattr_free(a);
}
