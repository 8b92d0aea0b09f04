// Flat-file descriptions: their calls, the export file's names, and the
// call trace of the description and file calls.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "FileTestColumn.h"
#include "SchemaTestConn.h"
#include "ZelTestDir.h"
#include "ZelTraceOn.h"
#include "zelalloc.h"
#include "zelfileapi.h"
#include "zlxfile_handle.h"

// A description made while a connection of the process is open.
struct FileInfoFixture : ::testing::Test {
    // All tests of the fixture share this one connection, opened before the first of them and
    // deleted after the last. It is reset to null on teardown so no stale pointer is left behind.
    static inline SchemaTestConn* conn = nullptr;
    static void SetUpTestSuite() { conn = new SchemaTestConn; }
    static void TearDownTestSuite() {
        delete conn;
        conn = nullptr;
    }
    // Each test gets its own fresh description, so names, kinds and columns set in one test do not
    // reach the next.
    ZE_FILEINFO f = nullptr;
    // A fatal failure here makes the framework skip the test body but still run TearDown. The free
    // then gets whatever f holds, and null is a value it accepts.
    void SetUp() override { ASSERT_EQ(ZE_fileinfo_create(&f), 0); }
    void TearDown() override { ZE_fileinfo_free(f); }
};

namespace {

// Fixes the last argument at 1, so the tests choose only name, type and size.
ZE_COLUMN_DEFW fiColumn(const char16_t* name, LONG type, LONG size) {
    return fileTestColumn(name, type, size, 1);
}

} // namespace

// A plain test and not one of the fixture, because the first create has to run while no connection
// is open.
TEST(FileInfo, DescriptionsAskForAnOpenConnection) {
    ZE_FILEINFO f = nullptr;
    EXPECT_EQ(ZE_fileinfo_create(&f), ZE_NOT_STARTED);
    EXPECT_EQ(f, nullptr);
    // From here to the end of the test a connection is open, so the same create that was refused
    // above now succeeds.
    SchemaTestConn conn;
    EXPECT_EQ(ZE_fileinfo_create(nullptr), ZE_INVALID_POINTER);
    ASSERT_EQ(ZE_fileinfo_create(&f), 0);
    ZE_fileinfo_free(f);
}

// The tag at the start of a description tells a live one from anything else, and the calls compare
// it before they use the rest.
TEST_F(FileInfoFixture, ADeadOrNullDescriptionIsRefused) {
    _ZE_FileInfo dead = {};
    // The four bytes are the three letters and their terminating null.
    std::memcpy(dead.tag, "fEr", 4);
    EXPECT_EQ(ZE_fileinfo_set_nameW(nullptr, u"x"), ZE_FILEINFO_NOT_INIT);
    EXPECT_EQ(ZE_fileinfo_set_nameW(&dead, u"x"), ZE_FILEINFO_NOT_INIT);
    // The source is live here, so the code can only come from the check of the target.
    EXPECT_EQ(ZE_fileinfo_duplicate(f, &dead), ZE_FILEINFO_NOT_INIT);
    // The free leaves what is not a live description alone.
    ZE_fileinfo_free(&dead);
    ZE_fileinfo_free(nullptr);
    EXPECT_EQ(std::memcmp(dead.tag, "fEr", 4), 0);
}

TEST_F(FileInfoFixture, NamesUpTo511UnitsAreKept) {
    // The first unit starts as 1, so reading back an empty name proves that the terminator was
    // really written.
    WCHAR got[ZE_FILEINFO_NAME_UNITS] = {1};
    EXPECT_EQ(ZE_fileinfo_set_nameW(f, nullptr), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_fileinfo_set_nameW(f, u""), 0);
    ASSERT_EQ(ZE_fileinfo_get_nameW(f, got), 0);
    EXPECT_EQ(got[0], 0);
    // With its terminator this name takes 512 units of the buffer. One more unit is refused below,
    // and the narrow call refuses 512 characters too.
    std::u16string longest(511, u'n');
    ASSERT_EQ(ZE_fileinfo_set_nameW(f, longest.c_str()), 0);
    ASSERT_EQ(ZE_fileinfo_get_nameW(f, got), 0);
    EXPECT_EQ(std::u16string(got), longest);
    EXPECT_EQ(ZE_fileinfo_set_nameW(f, (longest + u"n").c_str()), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_fileinfo_set_name(f, std::string(512, 'a').c_str()), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_fileinfo_set_name(f, "roads.zlx"), 0);
    char narrow[ZE_FILEINFO_NAME_UNITS] = {0};
    ASSERT_EQ(ZE_fileinfo_get_name(f, narrow), 0);
    EXPECT_STREQ(narrow, "roads.zlx");
}

TEST_F(FileInfoFixture, TheKindAndItsLetters) {
    // The flags are compared only for rows whose rc is 0; the 0 in a refused row is a filler.
    struct Case {
        LONG type;
        const char* letters;
        int rc;
        ULONG eflags;
    };
    // The order of the rows matters, since they all act on one description. Shapefile with "p" is
    // the first and the last row: it gives ZE_NOT_IMPLEMENTED_YET while no kind is set, and
    // ZE_LAYER_ANNO_CAD_FIXED once the export kind is. In "sN3M" the s gives 0x4, the 3 gives
    // 0x10000 and the M gives 0x80000.
    const Case cases[] = {
        {ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE, "p", ZE_NOT_IMPLEMENTED_YET, 0},
        {ZE_FILEINFO_OBJECT_TYPE_COVERAGE, nullptr, ZE_NOT_IMPLEMENTED_YET, 0},
        {7, "p", ZE_FILEINFO_BAD_TYPE, 0},
        {ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT, "x", ZE_INVALID_PARAM_VALUE, 0},
        {ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT, "pa+", 0, 0x2 | 0x10 | 0x40000},
        // Setting the export kind again is accepted; N adds nothing.
        {ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT, "sN3M", 0, 0x4 | 0x10000 | 0x80000},
        {ZE_FILEINFO_OBJECT_TYPE_SHAPEFILE, "p", ZE_LAYER_ANNO_CAD_FIXED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters != nullptr ? c.letters : "null");
        EXPECT_EQ(ZE_fileinfo_set_type(f, c.type, c.letters), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(f->lyr_eflags, c.eflags);
        }
    }
    // The refused last row must have changed nothing, so the kind and letters read back are those
    // of the "sN3M" row before it.
    LONG type = -1;
    char letters[ZE_FILEINFO_FEAT_CLASS_UNITS] = {0};
    ASSERT_EQ(ZE_fileinfo_get_type(f, &type, letters), 0);
    EXPECT_EQ(type, ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT);
    EXPECT_STREQ(letters, "sN3M");
    // No version was set in this test; setting the export kind is enough to give 3.
    EXPECT_EQ(f->file_version, 3);
    // The layer takes the shape types and the Z and measure flags.
    EXPECT_EQ(f->layer.eflags & 0x9001F, 0x4u | 0x10000 | 0x80000);
    // Kind 1 is the export kind and takes a single "p", so it is the string of 128 letters that is
    // refused.
    EXPECT_EQ(ZE_fileinfo_set_typeW(f, 1, std::u16string(128, u'p').c_str()),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_fileinfo_get_type(f, nullptr, letters), ZE_INVALID_POINTER);
}

TEST_F(FileInfoFixture, AKindNotSetIsUnsupported) {
    // Both outputs start with other values, to show that the failing get clears them.
    LONG type = 5;
    WCHAR letters[ZE_FILEINFO_FEAT_CLASS_UNITS] = {u'x'};
    EXPECT_EQ(ZE_fileinfo_get_typeW(f, &type, letters), ZE_FILEINFO_BAD_TYPE);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(letters[0], 0);
    LONG version = 0;
    EXPECT_EQ(ZES_fileinfo_get_version(f, &version), ZE_FILEINFO_BAD_TYPE);
    EXPECT_EQ(ZES_fileinfo_set_version(f, 3), ZE_FILEINFO_BAD_TYPE);
    // Null letters are accepted for the export kind. From here the version calls work.
    ASSERT_EQ(ZE_fileinfo_set_type(f, 1, nullptr), 0);
    EXPECT_EQ(ZES_fileinfo_set_version(f, 0), 0);
    // Versions 2 and 4 are both refused, but with different codes: 2 as a bad type, 4 as a bad
    // parameter value.
    EXPECT_EQ(ZES_fileinfo_set_version(f, 2), ZE_FILEINFO_BAD_TYPE);
    EXPECT_EQ(ZES_fileinfo_set_version(f, 4), ZE_INVALID_PARAM_VALUE);
    // Setting 0 was accepted and yet 3 is read, so 0 leaves version 3 in force.
    ASSERT_EQ(ZES_fileinfo_get_version(f, &version), 0);
    EXPECT_EQ(version, 3);
}

TEST_F(FileInfoFixture, ColumnsAreCopiedWithoutRowIds) {
    SHORT n = 0;
    ZE_COLUMN_DEFW* got = nullptr;
    // A live description without a name still answers "not init". Once it is named, the missing
    // columns get a code of their own, so these two gets must stay on either side of the naming.
    EXPECT_EQ(ZES_fileinfo_get_column_def(f, &n, &got), ZE_FILEINFO_NOT_INIT);
    ASSERT_EQ(ZE_fileinfo_set_nameW(f, u"t"), 0);
    EXPECT_EQ(ZES_fileinfo_get_column_def(f, &n, &got), ZE_ATTR_NOEXIST);
    ZE_COLUMN_DEFW defs[] = {fiColumn(u"ID", 2, 10), fiColumn(u"NAME", 5, 40)};
    EXPECT_EQ(ZES_fileinfo_set_column_def(f, 0, defs), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_fileinfo_set_column_def(f, 2, nullptr), ZE_INVALID_POINTER);
    // Type 0 makes this column invalid. Only the refusal is checked, not its code.
    ZE_COLUMN_DEFW bad = fiColumn(u"X", 0, 1);
    EXPECT_NE(ZES_fileinfo_set_column_def(f, 1, &bad), 0);
    ASSERT_EQ(ZES_fileinfo_set_column_def(f, 2, defs), 0);
    ASSERT_EQ(ZES_fileinfo_get_column_def(f, &n, &got), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::u16string(got[1].column_name), u"NAME");
    EXPECT_EQ(got[0].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
    // The get hands out an array that the caller has to release with ZES_free.
    ZES_free(got);

    // A copy has its own columns and layer, and no open file.
    ZE_FILEINFO copy = nullptr;
    ASSERT_EQ(ZE_fileinfo_create(&copy), 0);
    // Any non-null address will do as a stand for an open file. It is taken away again right after
    // the copy, so that TearDown does not free a description that points at a local variable.
    f->extfile_handle = &n;
    ASSERT_EQ(ZE_fileinfo_duplicate(f, copy), 0);
    f->extfile_handle = nullptr;
    EXPECT_EQ(copy->extfile_handle, nullptr);
    // Shared pointers would be released twice, once with the copy and once with f in TearDown.
    EXPECT_NE(copy->column_defs, f->column_defs);
    EXPECT_NE(copy->layer.coordref, f->layer.coordref);
    EXPECT_EQ(std::u16string(copy->column_defs[0].column_name), u"ID");
    ZE_fileinfo_free(copy);
}

// The finds return 1 for found, 0 for not found and an error code for bad arguments. Writing
// data.zlx first and data.000 second shows the order: as soon as both exist, .000 wins.
TEST(FileNames, FindTriesTheSuffixesInOrder) {
    ZelTestDir dir;
    char found[ZLX_FOUND_NAME_SIZE];
    const std::string base = dir.file("data");
    EXPECT_EQ(ZE_zlxfile_find(base.c_str(), found), 0);
    dir.write("data.zlx", "x");
    ASSERT_EQ(ZE_zlxfile_find(base.c_str(), found), 1);
    EXPECT_EQ(std::string(found), base + ".zlx");
    dir.write("data.000", "x");
    ASSERT_EQ(ZE_zlxfile_find(base.c_str(), found), 1);
    EXPECT_EQ(std::string(found), base + ".000");
    // The exist call tries no suffixes, so the bare name is not found although data.000 and
    // data.zlx are there.
    EXPECT_EQ(ZE_zlxfile_exist(base.c_str()), 0);
    EXPECT_EQ(ZE_zlxfile_exist((base + ".000").c_str()), 1);
    // The extension is used in the case given: data.zlx does not answer for "ZLX". This expects a
    // file system that tells upper from lower case.
    EXPECT_EQ(ZE_zlxfile_find_by_ext(base.c_str(), "ZLX", found), 0);
    EXPECT_EQ(ZE_zlxfile_find_by_ext(nullptr, "zlx", found), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_zlxfile_find_by_ext(base.c_str(), "", found), ZE_INVALID_PARAM_VALUE);
    // A name too long for the volume code is not found.
    EXPECT_EQ(ZE_zlxfile_find(std::string(600, 'a').c_str(), found), 0);
}

TEST(FileNames, AnExtensionIsAddedUnlessThere) {
    // Only the wanted extension counts as present, so "data.bar" becomes "data.bar.000". A
    // trailing dot is reused and not doubled, and a dot in a directory name is no extension.
    const struct {
        const char* name;
        const char* out;
    } cases[] = {
        {"data", "data.000"},     {"data.bar", "data.bar.000"},     {"data.", "data.000"},
        {"data.000", "data.000"}, {"dir.x/data", "dir.x/data.000"}, {"DATA.000", "DATA.000"},
    };
    char out[ZLX_FOUND_NAME_SIZE];
    for (const auto& c : cases) {
        ASSERT_EQ(S_zlxfile_name_by_ext(c.name, "000", out), 0);
        EXPECT_STREQ(out, c.out);
    }
}

TEST_F(FileInfoFixture, TheTracePrintsTheDescription) {
    ASSERT_EQ(ZE_fileinfo_set_nameW(f, u"out.zlx"), 0);
    ASSERT_EQ(ZE_fileinfo_set_type(f, 1, "p"), 0);
    ZE_COLUMN_DEFW defs[] = {fiColumn(u"ID", 2, 10)};
    ASSERT_EQ(ZES_fileinfo_set_column_def(f, 1, defs), 0);
    // Tracing starts after the source is filled, so the three set calls above are not part of the
    // text and exactly three calls are left.
    ZtTraceOn trace;
    ZE_FILEINFO copy = nullptr;
    // An ASSERT inside the lambda leaves only the lambda, not the test; the count of calls below
    // then catches the missing ones.
    const std::string text = trace.written([&] {
        ASSERT_EQ(ZE_fileinfo_create(&copy), 0);
        ASSERT_EQ(ZE_fileinfo_duplicate(f, copy), 0);
        ZE_fileinfo_free(copy);
    });
    const auto calls = ztCalls(text);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "ZE_fileinfo_create");
    EXPECT_NE(calls[0].lines.find(ztLine("Input Address:", "ZE_FILEINFO fileinfo ADDR")),
              std::string::npos);
    // The create's trace has no output part, even though the call succeeded and filled copy.
    EXPECT_EQ(calls[0].lines.find("Output"), std::string::npos);
    // The fields are joined into one string and searched as a whole, so their order and the
    // absence of anything between them are checked too. The 2 of lyr_eflags comes from the letter
    // "p", and version 3 from setting the kind.
    const std::string value =
        ztLine("Input Value:", "ZE_FILEINFO src_fileinfo") + ztField(24, 23, "name:", "out.zlx") +
        ztField(24, 23, "io_mode:", "0") +
        ztField(24, 23, "file_type:", "ZE_FILEINFO_OBJECT_TYPE_EXPORT_FMT") +
        ztField(24, 23, "file_version:", "3") + ztField(24, 23, "feat_class:", "p") +
        ztField(24, 23, "lyr_eflags:", "2") + ztField(16, 31, "ADDR of extfile_handle:", "0") +
        ztField(24, 23, "num_columns:", "1") +
        ztLine("Input Value:", "ZE_COLUMN_DEF column_defs[0]");
    EXPECT_NE(
        calls[1].lines.find(ztLine("Input Address:", "ZE_FILEINFO src_fileinfo ADDR") + value),
        std::string::npos)
        << calls[1].lines;
    // Only the address of the target is looked for; its value is not checked.
    EXPECT_NE(calls[1].lines.find(ztLine("Input Address:", "ZE_FILEINFO tgt_fileinfo ADDR")),
              std::string::npos);
    EXPECT_EQ(calls[2].name, "ZE_fileinfo_free");
    // The trace of the free shows no return line, unlike what a call with a status would need.
    EXPECT_EQ(calls[2].lines.find("Return"), std::string::npos);
}
