// The export options object: its defaults, the checks of its setters, and
// what it keeps and frees.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "AllocWalk.h"
#include "ZelTestDir.h"
#include "ZlxTestFile.h"
#include "zelalloc.h"
#include "zellayer.h"
#include "zellayerapi.h"
#include "zlxfile_handle.h"

namespace {

TEST(ZlxInfo, ANewObjectHasItsDefaultsAndAFreedOneIsRefused) {
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(0, ZE_zlxinfo_create(&o));
    EXPECT_EQ(0, ZES_zlxinfo_ok(o));
    EXPECT_EQ('S', o->version.kind);
    EXPECT_EQ(-1, o->rowid_index);
    EXPECT_EQ(1, o->alloc_row_buffers);
    EXPECT_EQ(-1, o->state_id);
    EXPECT_EQ(-1, o->dbms_id);
    EXPECT_EQ(stderr, o->messages);
    SHORT count = 5;
    ZE_COLUMN_DEFW* defs = nullptr;
    EXPECT_EQ(-38, ZE_zlxinfo_get_column_def(o, &count, &defs));
    EXPECT_EQ(0, ZE_zlxinfo_has_spatial_col(o));
    ZE_zlxinfo_free(o);
    // The freed object's marker says so; a second free does nothing.
    ZE_ZLXINFO copy;
    std::memcpy(copy.marker, "xEr", 4);
    ZE_zlxinfo_free(&copy);
    EXPECT_EQ(-65, ZES_zlxinfo_ok(&copy));
    EXPECT_EQ(-65, ZE_zlxinfo_set_verbose(nullptr, 1));
    EXPECT_EQ(-65, ZE_zlxinfo_create(nullptr));
}

TEST(ZlxInfo, SettersCheckTheirValues) {
    ZlxTestFile f;
    ZE_ZLXINFO* o = f.options();
    struct Size {
        uint64_t given;
        int rc;
        int64_t kept;
    } sizes[] = {{4095, -66, 0}, {4096, 0, 4096}, {5000, 0, 5000}, {5001, 0, 5004}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.given);
        o->volume_size = 0;
        EXPECT_EQ(s.rc, ZE_zlxinfo_set_volume_size(o, s.given));
        EXPECT_EQ(s.kept, o->volume_size);
    }
    EXPECT_EQ(-66, ZE_zlxinfo_set_version_name(o, reinterpret_cast<const WCHAR*>(u"")));
    EXPECT_EQ(-66, ZE_zlxinfo_set_user_name(o, nullptr));
    EXPECT_EQ(-65, ZE_zlxinfo_set_where_clause(o, nullptr));
    EXPECT_EQ(-65, ZE_zlxinfo_set_message_stream(o, nullptr));
    EXPECT_EQ(-66, ZE_zlxinfo_set_filename(o, ""));
    ZE_COLUMN_DEFW bad{};
    EXPECT_EQ(-66, ZE_zlxinfo_set_column_def(o, 0, &bad));
    EXPECT_EQ(-56, ZE_zlxinfo_set_column_def(o, 1, &bad)); // no name
    const char* none[1] = {"ID"};
    EXPECT_EQ(-66, ZE_zlxinfo_set_key_columns(o, 0, none));

    ASSERT_EQ(0, ZE_zlxinfo_set_version_name(o, reinterpret_cast<const WCHAR*>(u"ZEL.DEFAULT")));
    EXPECT_EQ(std::u16string(u"ZEL.DEFAULT"),
              std::u16string(reinterpret_cast<char16_t*>(o->version_full_name)));
    ASSERT_EQ(0, ZE_zlxinfo_set_where_clause(o, reinterpret_cast<const WCHAR*>(u"A > 1")));
    ASSERT_EQ(0, ZE_zlxinfo_set_where_clause(o, reinterpret_cast<const WCHAR*>(u"B < 2")));
    EXPECT_EQ(std::u16string(u"B < 2"),
              std::u16string(reinterpret_cast<char16_t*>(o->where_clause)));
    const char* keys[2] = {"ID", "NAME"};
    ASSERT_EQ(0, ZE_zlxinfo_set_key_columns(o, 2, keys));
    EXPECT_EQ(std::u16string(u"NAME"),
              std::u16string(reinterpret_cast<char16_t*>(o->keys[1].name)));
    EXPECT_EQ(-1, o->keys[1].target_index);
    ASSERT_EQ(0, ZE_zlxinfo_set_error(o, -51, 942, "table missing", nullptr));
    int code = 0, extended = 0;
    char text[512], text2[512] = "x";
    ASSERT_EQ(0, ZE_zlxinfo_get_error(o, &code, &extended, text, text2));
    EXPECT_EQ(-51, code);
    EXPECT_EQ(942, extended);
    EXPECT_STREQ("table missing", text);
    EXPECT_STREQ("", text2);
    ZES_CPGCNV* cpg = nullptr;
    EXPECT_EQ(0, ZE_zlxinfo_get_cpgconv(o, &cpg));
    EXPECT_NE(nullptr, cpg);
    const ZE_RELEASEW* release = reinterpret_cast<const ZE_RELEASEW*>(1);
    EXPECT_EQ(0, ZE_zlxinfo_get_server_release(o, &release));
    EXPECT_EQ(nullptr, release);
}

// The object's message stream is the file layer's as well: what the layer
// says goes there until another stream is set.
TEST(ZlxInfo, TheMessageStreamIsTheFileLayersToo) {
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(0, ZE_zlxinfo_create(&o));
    FILE* said = std::tmpfile();
    ASSERT_NE(said, nullptr);
    ASSERT_EQ(0, ZE_zlxinfo_set_message_stream(o, said));
    ZE_zlxfile_toggle_debug("here");
    ZE_zlxfile_toggle_debug("back");
    ZE_zlxinfo_free(o);
    ZE_zlxfile_set_message_stream(stderr);
    std::rewind(said);
    char text[256] = "";
    const size_t n = std::fread(text, 1, sizeof text - 1, said);
    std::fclose(said);
    EXPECT_EQ(std::string(text, n), "In ZE_zlxfile_toggle_debug()...ON here\n"
                                    "In ZE_zlxfile_toggle_debug()...OFF back\n");
}

TEST(ZlxInfo, ColumnsAndTheLayerAreCopiesOfTheirOwn) {
    ZlxTestFile f;
    ZE_ZLXINFO* o = f.options();
    ZE_COLUMN_DEFW defs[2] = {};
    std::memcpy(defs[0].column_name, u"ID", 4);
    defs[0].zel_type = ZE_INT32_TYPE;
    std::memcpy(defs[1].column_name, u"SHAPE", 10);
    defs[1].zel_type = ZE_SHAPE_TYPE;
    ASSERT_EQ(0, ZE_zlxinfo_set_column_def(o, 2, defs));
    defs[0].zel_type = ZE_STRING_TYPE;
    SHORT count = 0;
    ZE_COLUMN_DEFW* got = nullptr;
    ASSERT_EQ(0, ZE_zlxinfo_get_column_def(o, &count, &got));
    ASSERT_EQ(2, count);
    EXPECT_EQ(ZE_INT32_TYPE, got[0].zel_type);
    ZES_free(got);

    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(0, ZES_zlxlayer_create(&layer));
    layer->layer_id = 17;
    std::memcpy(layer->table, u"T", 4);
    std::memcpy(layer->spatial_column, u"SHAPE", 12);
    ASSERT_EQ(0, ZE_zlxinfo_set_layerinfo(o, layer));
    EXPECT_NE(layer->coordref, o->layer->coordref);
    EXPECT_EQ(1, ZE_zlxinfo_has_spatial_col(o));
    layer->layer_id = 18;
    ASSERT_EQ(0, ZE_zlxinfo_get_layerinfo(o, layer));
    EXPECT_EQ(17, layer->layer_id);
    ZE_layerinfo_free_API(layer);

    // Spatial index order shows in the release record and the headers.
    ASSERT_EQ(0, ZE_zlxinfo_set_spatial_idxord(o, 1));
    EXPECT_EQ(1, o->version.flags & 1);
    ASSERT_EQ(0, ZE_zlxinfo_set_spatial_idxord(o, 0));
    EXPECT_EQ(0, o->version.flags & 1);
}

TEST(ZlxInfo, CreationSurvivesEachFailedAllocation) {
    zelWalkAllocations([](long nth) {
        ZE_ZLXINFO* o = nullptr;
        ZesAllocFailure fail(nth);
        int rc = ZE_zlxinfo_create(&o);
        bool fired = fail.fired();
        if (rc == 0)
            ZE_zlxinfo_free(o);
        else
            EXPECT_EQ(nullptr, o);
        return ZelAllocRun{rc, fired};
    });
}

// A file of a raster column: the column is among the file's columns, and
// the raster column's description says the file has one.
TEST(ZlxInfo, ARasterColumnIsAColumnOfTheFile) {
    ZlxTestFile f;
    ZE_ZLXINFO* o = f.options();
    ZE_COLUMN_DEFW defs[2] = {};
    std::memcpy(defs[0].column_name, u"ID", 4);
    defs[0].zel_type = ZE_INT32_TYPE;
    std::memcpy(defs[1].column_name, u"IMAGE", 10);
    defs[1].zel_type = ZE_RASTER_TYPE;
    ASSERT_EQ(0, ZE_zlxinfo_set_column_def(o, 2, defs));
    EXPECT_EQ(ZE_RASTER_TYPE, o->column_defs[1].zel_type);
    defs[1].zel_type = 16;
    EXPECT_NE(0, ZE_zlxinfo_set_column_def(o, 2, defs));
    EXPECT_EQ(0, o->has_raster);
    ZE_RASCOLINFO column{};
    ASSERT_EQ(0, ZE_zlxinfo_set_rascolinfo(o, &column));
    EXPECT_EQ(1, o->has_raster);
    EXPECT_EQ(&column, o->rascol);
    o->rascol = nullptr;
}

} // namespace
