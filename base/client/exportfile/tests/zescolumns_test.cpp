// Column and entity helpers: entity masks in both vocabularies, the shape
// checks against a layer, column-name arrays and lookups, access checks and
// derived column names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SchemaPeerConn.h"
#include "zelalloc.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zescolumns.h"

namespace {

// Masks go from letters to bits and back, and the two directions don't mirror each other: BWQS
// decodes to 0xf000000, but that value encodes to an empty text.
TEST(ZesEntityMask, LettersAndBitsBothWays) {
    struct Case {
        const char* text;
        LONG flags;
    } decoded[] = {{"npsla", 0x1f},     {"p+3M", 0x2 | 0x40000 | 0x10000 | 0x80000},
                   {"px", 0},           {"", 0},
                   {"BWQS", 0xf000000}, {"Ac", 0x600000}};
    // One letter that isn't known voids the whole mask: "px" gives 0, not the bit of p alone.
    for (const Case& c : decoded)
        EXPECT_EQ(c.flags, ZES_decode_entity_mask(c.text)) << c.text;
    struct Out {
        LONG flags;
        const char* text;
        bool older;
    } encoded[] = {
        {0x2 | 0x40000 | 0x10000 | 0x80000, "p3+M", false},
        {0xf000000, "", false},
        {0x1f | 0x600000, "npslaAc", false},
        {0x1f | 0x10000 | 0x20000, "lr3N", true},
        {0x7f | 0x10000, "pslrPDC3", true},
    };
    // The flag older picks the encoder. For the low bits 0x1f the newer one writes "npsla", while
    // the older one, with 0x20000 also set, writes "lr3N".
    for (const Out& o : encoded) {
        // The buffer starts with junk so that the case expecting an empty text proves the encoder
        // ends the string even when it has no letter to write.
        char text[32] = "junk";
        ASSERT_EQ(0, o.older ? ZES_encode21_emask(o.flags, text) : ZES_encode_emask(o.flags, text));
        EXPECT_STREQ(o.text, text);
    }
    // Known names are padded to 13 characters, the length of "Donut Polygon"; the answer for an
    // unknown number is not padded.
    EXPECT_STREQ("Donut Polygon", ZES_decode21_entity_str(6));
    EXPECT_STREQ("Point        ", ZES_decode21_entity_str(1));
    EXPECT_STREQ("Unknown Type", ZES_decode21_entity_str(8));
    struct Geo {
        LONG flags;
        LONG type;
    } geo[] = {{0x2, 20}, {0x40002, 28}, {0xc, 22},     {0x4001c, 31}, {0x1, 31},
               {0, 31},   {0x10, 24},    {0x40010, 30}, {0x40008, 29}};
    // One kind of shape gives its own type: points 0x2 give 20, and with the multi-part bit
    // 0x40000 they give 28. Both line bits together (0xc) still count as one kind, 22. A mixture,
    // 0x1 alone or no bit at all gives 31.
    for (const Geo& g : geo) {
        LONG t = 0;
        ASSERT_EQ(0, ZES_eflags_to_geo_type(g.flags, &t));
        EXPECT_EQ(g.type, t) << std::hex << g.flags;
    }
}

// One shape object serves all cases, so each round sets its entity and arrays anew. Entity numbers
// above 256 are the multi-part forms: 260 is 256 + 4, a multi simple line.
TEST(ZesEntityMask, ShapesAreCheckedAgainstTheirLayer) {
    ZE_SHAPE s = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &s));
    struct Case {
        SHORT entity;
        bool z, m;
        LONG layer;
        int rc;
        const char* text; // null: left as it was
    } cases[] = {
        {4, false, false, 0x4, 0, nullptr},       // a simple line where lines are allowed
        {2, false, false, 0x8, -35, "Line"},      // a line among simple lines
        {1, true, true, 0x2, -35, "3D,Measure"},  // Z and measures in a point layer
        {1, false, false, 0x10, -35, nullptr},    // a point in an area layer: no text
        {260, false, false, 0x40004, 0, nullptr}, // multi simple line where multi lines go
        {260, false, false, 0x40008 & 0x8, -35, "MultiSimpleLine"},
        {258, false, true, 0x40004, -35, "Measure"}, // only the measures are refused
        {3, false, false, 0xff, -29, nullptr},
        {0, false, false, 0x1, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entity);
        s->entity = c.entity;
        ZES_shape_allocate(s, 1, c.z, c.m);
        // A round before this one may have left a Z array on the shape, as the "3D,Measure" case
        // does. It is freed and nulled so that this case has no Z and no later call meets a freed
        // block.
        if (!c.z && s->z != nullptr) {
            ZES_free(s->z);
            s->z = nullptr;
        }
        if (!c.m && s->m != nullptr) {
            ZES_free(s->m);
            s->m = nullptr;
        }
        // A known text shows whether the check wrote a reason: entity 3 is refused with -29 and
        // leaves it alone, whereas refused measures replace it with "Measure".
        char text[64] = "untouched";
        EXPECT_EQ(c.rc, ZES_verify_shape_features(s, c.layer, text));
        EXPECT_STREQ(c.text != nullptr ? c.text : "untouched", text);
    }
    // The clean-up drops what the layer cannot hold.
    s->entity = 1;
    // The shape gets both arrays, but the layer mask has only the measure bit 0x80000, so the
    // reset must drop Z and keep M.
    ZES_shape_allocate(s, 1, true, true);
    ASSERT_EQ(0, ZES_shape_reset(s, 0x2 | 0x80000));
    EXPECT_EQ(nullptr, s->z);
    EXPECT_NE(nullptr, s->m);
    ZES_shape_free(s);
    EXPECT_EQ(1, ZES_invalid_feature(-150));
    EXPECT_EQ(1, ZES_invalid_feature(-27));
    EXPECT_EQ(0, ZES_invalid_feature(-146));
}

// A name's slot is its length plus the end character, rounded up to a multiple of 4: 32 needs 33
// and gets 36, 35 fits 36 exactly, 36 needs 37 and gets 40.
TEST(ZesColumns, NameArraysAndLookups) {
    struct Slot {
        int length;
        ptrdiff_t slot;
    } slots[] = {{32, 36}, {35, 36}, {36, 40}, {1, 4}};
    for (const Slot& s : slots) {
        char** names = nullptr;
        ASSERT_EQ(0, ZES_alloc_colnames(3, s.length, &names));
        EXPECT_EQ(s.slot, names[1] - names[0]);
        EXPECT_EQ(s.slot, names[2] - names[1]);
        EXPECT_EQ('\0', names[2][0]);
        ZES_free(names);
    }
    // The pointer has to start as null, because the call frees the block that a non-null one
    // points to. A count of 0 is refused with -66.
    WCHAR** wide = nullptr;
    EXPECT_EQ(-66, ZES_alloc_colnamesW(0, 32, &wide));
    ASSERT_EQ(0, ZES_alloc_colnamesW(2, 32, &wide));
    EXPECT_EQ(36, wide[1] - wide[0]);
    ASSERT_EQ(0, ZES_alloc_colnamesW(1, 8, &wide)); // the old block is freed
    ZES_free(wide);

    // The zeroed array supplies the end characters: each copy takes the letters only, for example
    // 10 bytes for the five of "Shape".
    ZE_COLUMN_DEFW defs[3] = {};
    std::memcpy(defs[0].column_name, u"Id", 4);
    std::memcpy(defs[1].column_name, u"Shape", 10);
    defs[1].zel_type = ZE_SHAPE_TYPE;
    std::memcpy(defs[2].column_name, u"SHAPE", 10);
    defs[2].zel_type = ZE_SHAPE_TYPE;
    const WCHAR* shape = reinterpret_cast<const WCHAR*>(u"SHAPE");
    // Names are compared without regard to case, so SHAPE finds "Shape" at 1; the call with the
    // extra argument 1 goes on to the second match at 2. An empty name or a count of 0 gives -1.
    EXPECT_EQ(1, ZES_get_coldefs_idW(shape, 3, defs));
    EXPECT_EQ(2, ZES_get_coldefs_idx(shape, 3, defs, 1));
    EXPECT_EQ(-1, ZES_get_coldefs_idW(reinterpret_cast<const WCHAR*>(u""), 3, defs));
    EXPECT_EQ(-1, ZES_get_coldefs_idW(shape, 0, defs));
    WCHAR found[32] = {};
    // With two shape columns the first one is returned, in its own spelling. A count of 1 leaves
    // only Id to look at, so there is none to find.
    ASSERT_EQ(0, ZES_get_spatial_columnW(found, 3, defs));
    EXPECT_EQ(std::u16string(u"Shape"), std::u16string(reinterpret_cast<char16_t*>(found)));
    EXPECT_EQ(-1, ZES_get_spatial_columnW(found, 1, defs));
    char a[] = "alpha", b[] = "Beta";
    char* list[2] = {a, b};
    EXPECT_EQ(1, ZES_get_colnames_id("BETA", 2, list));
    EXPECT_EQ(-1, ZES_get_colnames_id("gamma", 2, list));
}

TEST(ZesColumns, AccessNamesAndSizes) {
    struct Access {
        int mode;
        LONG privileges;
        int rc;
        const char* missing;
    } access[] = {{7, 0x2, -25, "Insert,Update"},
                  {4, 0, 0, ""},
                  {2, 0, -25, "Insert,Delete"},
                  {5, 0x12, 0, ""},
                  {6, 0x4, -25, "Select"}};
    // A refusal with -25 names the missing rights, separated by commas: mode 7 with 0x2 lacks
    // Insert and Update. When access is granted the junk must be replaced by an empty text.
    for (const Access& c : access) {
        char missing[64] = "junk";
        EXPECT_EQ(c.rc, ZES_opcode_verify_access(c.mode, c.privileges, missing)) << c.mode;
        EXPECT_STREQ(c.missing, missing);
    }
    struct Name {
        const char* name;
        const char* prefix;
        int rc;
        const char* out;
    } names[] = {{"ORDER", "X_", 0, "X_ORDER"},
                 {"ORDER", nullptr, -292, "ORDER"},
                 {"A-B#C", nullptr, 0, "A_B_C"},
                 {"exist", "", -292, "exist"},
                 {"EXISTS", nullptr, 0, "EXISTS"}};
    // The keyword check applies to the finished name: ORDER alone gives -292, while X_ORDER
    // passes. The name is written even when it is refused, and characters such as - and # become
    // underscores.
    for (const Name& n : names) {
        char out[64] = {};
        EXPECT_EQ(n.rc, ZES_ColName_Generate(out, n.name, n.prefix)) << n.name;
        EXPECT_STREQ(n.out, out);
    }
    // The limit of a string column depends on the second argument; a type without a text length
    // gives 0.
    EXPECT_EQ(255, ZES_ColType_get_dbms_maxsize(ZE_STRING_TYPE, 3));
    EXPECT_EQ(4000, ZES_ColType_get_dbms_maxsize(ZE_STRING_TYPE, 1));
    EXPECT_EQ(32672, ZES_ColType_get_dbms_maxsize(ZE_STRING_TYPE, 8));
    EXPECT_EQ(0, ZES_ColType_get_dbms_maxsize(ZE_INT32_TYPE, 1));
    EXPECT_EQ(1, ZES_is_sql_keywordW(nullptr, reinterpret_cast<const WCHAR*>(u"select")));
    EXPECT_EQ(0, ZES_is_sql_keywordW(nullptr, reinterpret_cast<const WCHAR*>(u"selected")));
    ZE_COLUMN_DEFW d{};
    std::memcpy(d.column_name, u"DEPTH", 10);
    d.zel_type = ZE_FLOAT64_TYPE;
    d.size = 15;
    d.decimal_digits = 3;
    d.nulls_allowed = 0;
    std::string line = ZES_ColDef_ToStringW(&d);
    EXPECT_EQ(0u, line.find("DEPTH            "));
    EXPECT_NE(std::string::npos, line.find(" 15  3 NOT_NULL"));
    // The buffer comes from ZES_malloc because the call frees it. The record itself lives on the
    // stack and must be left with a null pointer and a length of 0.
    ZE_BLOB_INFO blob{4, static_cast<CHAR*>(ZES_malloc(4))};
    EXPECT_EQ(0, ZES_free_blob_info(&blob));
    EXPECT_EQ(nullptr, blob.blob_buffer);
    EXPECT_EQ(0, blob.blob_length);
}

// Makes a nullable column of size 10 whatever its type. The name is copied without its end, which
// the zeroed record provides, so it must be shorter than the field.
ZE_COLUMN_DEFW zcpDef(const char16_t* name, LONG type) {
    ZE_COLUMN_DEFW d{};
    std::u16string n(name);
    std::memcpy(d.column_name, n.c_str(), n.size() * sizeof(WCHAR));
    d.zel_type = type;
    d.size = 10;
    d.nulls_allowed = 1;
    return d;
}

// A table described by a server of the test: the first of two row-id
// columns is dropped, and the engine columns are found.
TEST(ZesColumns, DescriptionsFromTheServer) {
    // The two row-id names differ only in case and still count as duplicates. Dropping the first
    // leaves ID, SHAPE, ZE_ROW_ID, DOC, which moves SHAPE from index 2 to 1.
    const ZE_COLUMN_DEFW table[] = {
        zcpDef(u"ID", ZE_INT32_TYPE), zcpDef(u"ze_row_id", ZE_INT32_TYPE),
        zcpDef(u"SHAPE", ZE_SHAPE_TYPE), zcpDef(u"ZE_ROW_ID", ZE_INT32_TYPE),
        zcpDef(u"DOC", ZE_XML_TYPE)};
    {
        // The server's whole answer, a return code of 0 and then the columns, is written before
        // the call is made, so the call finds it waiting on the connection.
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_column_def(p.pair.server, 5, table);
        p.endReply();
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(0, ZES_table_describe(p.c, reinterpret_cast<const WCHAR*>(u"T"), &n, &defs));
        ASSERT_EQ(4, n);
        EXPECT_EQ(std::u16string(u"SHAPE"),
                  std::u16string(reinterpret_cast<char16_t*>(defs[1].column_name)));
        EXPECT_EQ(std::u16string(u"ZE_ROW_ID"),
                  std::u16string(reinterpret_cast<char16_t*>(defs[2].column_name)));
        // The descriptions belong to the caller and are released through the matching free call.
        ZE_table_free_descriptionsW_API(defs);
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_column_def(p.pair.server, 5, table);
        p.endReply();
        WCHAR shape[32], raster[32], xml[32];
        ASSERT_EQ(0, ZES_table_find_zel_objects(p.c, reinterpret_cast<const WCHAR*>(u"T"), shape,
                                                raster, xml));
        EXPECT_EQ(std::u16string(u"SHAPE"), std::u16string(reinterpret_cast<char16_t*>(shape)));
        // The name buffers start uninitialised, so this shows that a kind of column the table
        // lacks gets an empty name.
        EXPECT_EQ(0, raster[0]);
        EXPECT_EQ(std::u16string(u"DOC"), std::u16string(reinterpret_cast<char16_t*>(xml)));
    }
    {
        // Two shape columns leave no single spatial column to name, hence -133 instead of the
        // first one. A null connection is answered with -92.
        const ZE_COLUMN_DEFW two[] = {zcpDef(u"A", ZE_SHAPE_TYPE), zcpDef(u"B", ZE_SHAPE_TYPE)};
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_column_def(p.pair.server, 2, two);
        p.endReply();
        WCHAR shape[32], raster[32], xml[32];
        EXPECT_EQ(-133, ZES_table_find_zel_objects(p.c, reinterpret_cast<const WCHAR*>(u"T"), shape,
                                                   raster, xml));
        EXPECT_EQ(-92, ZES_table_find_zel_objects(nullptr, reinterpret_cast<const WCHAR*>(u"T"),
                                                  shape, raster, xml));
    }
}

} // namespace
