// Streams on flat files: a layer's rows written through an insert into a
// new export file and read back through a query of it come out as they
// went in; the file calls' refusals; files of several volumes, truncated
// and broken files; the header listing and the call trace of the file
// calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "FileTestColumn.h"
#include "ZelTestDir.h"
#include "ZelTraceOn.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zeldataapi.h"
#include "zelfileapi.h"
#include "zelshapeapi.h"
#include "zelstream_int.h"
#include "zlxcodes.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

// A connection of the process whose one stream the test creates; nothing
// else of it reaches a server.
struct FsConn {
    // The pair is a member so that it outlives the destructor's body, which still has to detach
    // the connection from it. Its 92011 is the same release number that is given to the
    // connection's server below.
    ChanlTestPair pair{92011};
    ZE_CONNECTION c = nullptr;
    ZE_STREAM s = nullptr;
    // Makes the connection in two steps: the checks call fills c1 and c2, and the make call takes
    // them back. If the second step fails, the constructor returns early with s still null, which
    // is why some tests assert on conn.s before they use it.
    FsConn() {
        LONG c1 = 0, c2 = 0;
        ZES_connection_make_checks(&c, &c1, &c2);
        if (ZES_connection_make(c1, c2, &c) != 0)
            return;
        c->channel = pair.client;
        c->server_release.release = 92011;
        c->stream_pool_size = 0;
        // The server's answer to the stream's creation, five LONGs, is put into the channel before
        // ZE_stream_create is called. The test plays both ends on one thread, so nobody could send
        // the answer once the call is waiting for it.
        std::vector<unsigned char> b;
        for (LONG v : {7, 1024, 4096, 1, 0})
            chtLong(b, v);
        pair.rawToClient(b);
        EXPECT_EQ(ZE_stream_create(c, &s), 0);
    }
    // The channel belongs to pair, not to the connection, so the pointer is cleared before the
    // connection is removed and its handle freed. Members are destroyed after this body, so pair
    // is still alive here.
    ~FsConn() {
        if (c == nullptr)
            return;
        c->channel = nullptr;
        S_RemoveConnection(c);
        S_FreeHandle(c);
    }
};

ZE_COLUMN_DEFW fsColumn(const char16_t* name, LONG type, LONG size) {
    return fileTestColumn(name, type, size, 3);
}

// Every column type the file calls take (the engine's column check leaves
// out rasters, XML, 64-bit integers, identifiers and character large
// objects).
const std::vector<ZE_COLUMN_DEFW> kColumns = {
    fsColumn(u"ID", ZE_INT32_TYPE, 10),    fsColumn(u"S16", ZE_INT16_TYPE, 5),
    fsColumn(u"F32", ZE_FLOAT32_TYPE, 6),  fsColumn(u"F64", ZE_FLOAT64_TYPE, 15),
    fsColumn(u"NAME", ZE_STRING_TYPE, 40), fsColumn(u"B", ZE_BLOB_TYPE, 0),
    fsColumn(u"D", ZE_DATE_TYPE, 0),       fsColumn(u"SHAPE", ZE_SHAPE_TYPE, 0),
    fsColumn(u"N", ZE_NSTRING_TYPE, 20),   fsColumn(u"NC", ZE_NCLOB_TYPE, 0),
};

// Returns pointers into the strings of names without copying them. The vector passed in must be a
// named variable that outlives the result; a temporary would leave every pointer dangling.
std::vector<const WCHAR*> fsNames(const std::vector<std::u16string>& names) {
    std::vector<const WCHAR*> out;
    for (const auto& n : names)
        out.push_back(n.c_str());
    return out;
}

// One row's values as the test sets them.
struct FsRow {
    LONG id = 0;
    SHORT s16 = 0;
    FLOAT f32 = 0;
    LFLOAT f64 = 0;
    std::u16string name;
    std::string blob;
    struct tm date = {};
    // A plain handle, so copying a row copies the pointer and not the shape. A copied row has to
    // be given a shape of its own before the rows are freed, or the same handle would be freed
    // twice.
    ZE_SHAPE shape = nullptr; // null: NULL
    std::u16string nstring;
    std::u16string nclob;
    bool nulls = false; // every column but ID NULL
};

// A description of an export file for a layer with Z values and measures.
struct FsFile {
    ZE_FILEINFO f = nullptr;
    std::string path;
    // Passing nullptr for letters is accepted and is what the tests do for a file they only read.
    // The coordinate reference is set here for both writing and reading, so shapes made from
    // either description use the same grid.
    FsFile(const std::string& p, const char* letters) : path(p) {
        EXPECT_EQ(ZE_fileinfo_create(&f), 0);
        EXPECT_EQ(ZE_fileinfo_set_name(f, p.c_str()), 0);
        // Origin -1000 with 1000 units makes a grid of 0.001. The test point's x of 12.5 becomes
        // (12.5 + 1000) * 1000 = 1012500 and its y of -7.25 becomes 992750, both whole, so the
        // coordinates can be compared exactly after a round trip.
        SgCoordRefSetXY(f->layer.coordref, -1000, -1000, 1000);
        SgCoordRefSetZ(f->layer.coordref, -100, 1000);
        SgCoordRefSetM(f->layer.coordref, -100, 1000);
        // Twelve bytes are five two-byte characters and the terminator. A longer name needs a
        // larger count, or it would be left unterminated.
        std::memcpy(f->layer.table, u"ROADS", 12);
        std::memcpy(f->layer.spatial_column, u"SHAPE", 12);
        EXPECT_EQ(ZE_fileinfo_set_type(f, 1, letters), 0);
    }
    // Closes the file if a test has left it open, which also covers a test that an ASSERT ended
    // early. The description is freed last because the close still needs it.
    ~FsFile() {
        if (f->extfile_handle != nullptr)
            ZE_file_close(f);
        ZE_fileinfo_free(f);
    }
};

// The kinds differ in what they carry besides x and y: 0 is a point with height and measure, 1 a
// polygon with neither, 2 a line with heights alone. Together they take the reading side through
// different combinations of optional arrays. The caller frees the shape.
ZE_SHAPE fsShape(ZE_COORDREF ref, int kind) {
    ZE_SHAPE s = nullptr;
    EXPECT_EQ(ZE_shape_create(ref, &s), 0);
    if (kind == 0) {
        ZE_POINT p = {12.5, -7.25};
        LFLOAT z = 3.5, m = 42.0;
        EXPECT_EQ(ZE_shape_generate_point(1, &p, &z, &m, s), 0);
    } else if (kind == 1) {
        ZE_POINT pts[] = {{0, 0},   {10, 0},  {10, 10}, {0, 10}, {0, 0},
                          {20, 20}, {30, 20}, {30, 30}, {20, 20}};
        // Offsets of the first point of each part: points 0 to 4 are the closed square and points
        // 5 to 8 the closed triangle, nine in all. Both rings repeat their first point at the end.
        LONG parts[] = {0, 5};
        EXPECT_EQ(ZE_shape_generate_polygon(9, 2, parts, pts, nullptr, nullptr, s), 0);
    } else {
        ZE_POINT pts[] = {{1, 1}, {2, 3}, {4, 4}, {5, 9}};
        LFLOAT z[] = {1, 2, 3, 4};
        EXPECT_EQ(ZE_shape_generate_line(4, 1, nullptr, pts, z, nullptr, s), 0);
    }
    return s;
}

// Sets the row's values on an insert stream and executes it.
int fsWrite(ZE_STREAM s, const FsRow& r) {
    EXPECT_EQ(ZE_stream_set_integer(s, 1, &r.id), 0);
    if (r.nulls) {
        // The other columns bound with NULL indicators.
        static SHORT null_indicator = 1;
        for (SHORT c = 2; c <= static_cast<SHORT>(kColumns.size()); ++c)
            EXPECT_EQ(ZE_stream_bind_input_column(s, c, nullptr, &null_indicator), 0) << c;
        return ZE_stream_execute(s);
    }
    EXPECT_EQ(ZE_stream_set_smallint(s, 2, &r.s16), 0);
    EXPECT_EQ(ZE_stream_set_float(s, 3, &r.f32), 0);
    EXPECT_EQ(ZE_stream_set_double(s, 4, &r.f64), 0);
    EXPECT_EQ(ZE_stream_set_stringW(s, 5, r.name.c_str()), 0);
    // The length is passed explicitly because the test's blob contains zero bytes and could not be
    // measured as a C string. The casts drop const because the info structures hold plain
    // pointers.
    ZE_BLOB_INFO b = {static_cast<LONG>(r.blob.size()), const_cast<CHAR*>(r.blob.data())};
    EXPECT_EQ(ZE_stream_set_blob(s, 6, &b), 0);
    EXPECT_EQ(ZE_stream_set_date(s, 7, &r.date), 0);
    EXPECT_EQ(ZE_stream_set_shape(s, 8, r.shape), 0);
    EXPECT_EQ(ZE_stream_set_nstring(s, 9, r.nstring.c_str()), 0);
    // The length counts bytes, not characters: the first row's text of 5009 characters is passed
    // as 10018. Reading halves the length again.
    ZE_NCLOB_INFO nc = {static_cast<LONG>(r.nclob.size() * 2), const_cast<WCHAR*>(r.nclob.data())};
    EXPECT_EQ(ZE_stream_set_nclob(s, 10, &nc), 0);
    return ZE_stream_execute(s);
}

// The fetched row against what was written.
void fsExpectRow(ZE_STREAM s, const FsRow& r, ZE_COORDREF ref) {
    LONG id = 0;
    ASSERT_EQ(ZE_stream_get_integer(s, 1, &id), 0);
    EXPECT_EQ(id, r.id);
    SHORT s16 = 0;
    // A NULL is reported through the return code of the getter. A small integer, the shape and the
    // string stand for the remaining columns, and the function returns before any value would be
    // compared.
    if (r.nulls) {
        EXPECT_EQ(ZE_stream_get_smallint(s, 2, &s16), ZE_NULL_VALUE);
        ZE_SHAPE got = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &got), 0);
        EXPECT_EQ(ZE_stream_get_shape(s, 8, got), ZE_NULL_VALUE);
        ZE_shape_free(got);
        WCHAR text[64];
        EXPECT_EQ(ZE_stream_get_stringW(s, 5, text), ZE_NULL_VALUE);
        return;
    }
    ASSERT_EQ(ZE_stream_get_smallint(s, 2, &s16), 0);
    EXPECT_EQ(s16, r.s16);
    FLOAT f32 = 0;
    ASSERT_EQ(ZE_stream_get_float(s, 3, &f32), 0);
    // Exact comparison is intended for both floating point columns. The value -1/3 has no finite
    // decimal or binary form, so a detour through shortened text or through a FLOAT would change
    // it and fail here.
    EXPECT_EQ(f32, r.f32);
    LFLOAT f64 = 0;
    ASSERT_EQ(ZE_stream_get_double(s, 4, &f64), 0);
    EXPECT_EQ(f64, r.f64);
    WCHAR name[64] = {0};
    ASSERT_EQ(ZE_stream_get_stringW(s, 5, name), 0);
    EXPECT_EQ(std::u16string(name), r.name);
    // The buffer pointer goes in null and comes back pointing at memory that the caller has to
    // release with ZES_free. The character large object below follows the same rule.
    ZE_BLOB_INFO b = {0, nullptr};
    ASSERT_EQ(ZE_stream_get_blob(s, 6, &b), 0);
    // Built from pointer and length, since the first row's blob starts with 100000 zero bytes and
    // a C string would come out empty.
    EXPECT_EQ(std::string(b.blob_buffer, static_cast<size_t>(b.blob_length)), r.blob);
    ZES_free(b.blob_buffer);
    struct tm d = {};
    ASSERT_EQ(ZE_stream_get_date(s, 7, &d), 0);
    EXPECT_EQ(d.tm_year, r.date.tm_year);
    EXPECT_EQ(d.tm_mon, r.date.tm_mon);
    EXPECT_EQ(d.tm_mday, r.date.tm_mday);
    EXPECT_EQ(d.tm_sec, r.date.tm_sec);
    ZE_SHAPE got = nullptr;
    // The receiving shape is created with the coordinate reference of the file being read, while
    // the expected shape was made with that of the file written. FsFile gives both the same
    // origins and units.
    ASSERT_EQ(ZE_shape_create(ref, &got), 0);
    ASSERT_EQ(ZE_stream_get_shape(s, 8, got), 0);
    EXPECT_TRUE(ZE_shape_is_equal(got, r.shape));
    LONG n = 0;
    ASSERT_EQ(ZE_shape_get_num_points(got, 0, 0, &n), 0);
    // The same points, heights and measures.
    EXPECT_EQ(ZE_shape_is_3D(got), ZE_shape_is_3D(r.shape));
    EXPECT_EQ(ZE_shape_is_measured(got), ZE_shape_is_measured(r.shape));
    // Heights and measures are requested just for shapes that have them. Otherwise null is passed
    // and the zero-filled vectors stay as they are, so the loop below compares 0 with 0 and needs
    // no special case.
    const bool has_z = ZE_shape_is_3D(r.shape) != 0, has_m = ZE_shape_is_measured(r.shape) != 0;
    std::vector<ZE_POINT> pts(static_cast<size_t>(n)), want(static_cast<size_t>(n));
    std::vector<LFLOAT> z(static_cast<size_t>(n)), m(static_cast<size_t>(n));
    std::vector<LFLOAT> wz(static_cast<size_t>(n)), wm(static_cast<size_t>(n));
    EXPECT_EQ(ZE_shape_get_all_points(got, ZE_DEFAULT_ROTATION, nullptr, nullptr, pts.data(),
                                      has_z ? z.data() : nullptr, has_m ? m.data() : nullptr),
              0);
    EXPECT_EQ(ZE_shape_get_all_points(r.shape, ZE_DEFAULT_ROTATION, nullptr, nullptr, want.data(),
                                      has_z ? wz.data() : nullptr, has_m ? wm.data() : nullptr),
              0);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(pts[i].x, want[i].x);
        EXPECT_EQ(pts[i].y, want[i].y);
        EXPECT_EQ(z[i], wz[i]);
        EXPECT_EQ(m[i], wm[i]);
    }
    ZE_shape_free(got);
    WCHAR nstring[32] = {0};
    ASSERT_EQ(ZE_stream_get_nstring(s, 9, nstring), 0);
    EXPECT_EQ(std::u16string(nstring), r.nstring);
    ZE_NCLOB_INFO nc = {0, nullptr};
    ASSERT_EQ(ZE_stream_get_nclob(s, 10, &nc), 0);
    EXPECT_EQ(std::u16string(nc.nclob_buffer, static_cast<size_t>(nc.nclob_length) / 2), r.nclob);
    ZES_free(nc.nclob_buffer);
}

// Gives the names of kColumns in order, either as they are or with A to Z moved to lower case by
// adding 32, as from 65 to 97. Digits are left alone, so S16 becomes s16.
std::vector<std::u16string> fsColumnNames(bool lower) {
    std::vector<std::u16string> out;
    for (const auto& d : kColumns) {
        std::u16string n(reinterpret_cast<const char16_t*>(d.column_name));
        if (lower)
            for (auto& ch : n)
                ch = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
        out.push_back(n);
    }
    return out;
}

// The file made with an ID and a SHAPE column, the stream inserting into it.
void fsInsertIdAndShape(FsConn& conn, FsFile& out) {
    const ZE_COLUMN_DEFW defs[] = {fsColumn(u"ID", ZE_INT32_TYPE, 10),
                                   fsColumn(u"SHAPE", ZE_SHAPE_TYPE, 0)};
    ASSERT_EQ(ZE_file_createW(out.f, 2, defs), 0);
    const WCHAR* cols[] = {u"ID", u"SHAPE"};
    ASSERT_EQ(ZE_stream_insert_into_fileW(conn.s, out.f, 2, cols), 0);
}

// The statistics the export file's reader gathers of a written file with
// the given options, and what it listed of them.
void fsStatistics(const std::string& path, int options, ZE_LAYER_STATS* s, std::string* listed) {
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    int version[3] = {0, 0, 0};
    int variant = 0;
    ASSERT_EQ(ZE_zlxfile_open_handle(o, path.c_str(), version, &variant), 0);
    ASSERT_EQ(ZE_zlxfile_read_header(o), 0);
    ASSERT_EQ(ZE_zlxfile_alloc_feature(o), 0);
    char* text = nullptr;
    size_t size = 0;
    o->messages = open_memstream(&text, &size);
    EXPECT_EQ(ZE_zlxfile_get_statistics(o, options, s), 0);
    // The memory stream brings text and size up to date when it is flushed or closed, so the
    // listing is copied after this. The buffer then belongs to the caller and is released with
    // free.
    std::fclose(o->messages);
    o->messages = nullptr;
    // The listing's file pointer is set without a handle, so it is not tied to o and would go on
    // pointing at the closed stream. Clearing it keeps later listings from writing there.
    ZES_list_set_file_ptr(nullptr);
    listed->assign(text, size);
    std::free(text);
    EXPECT_EQ(ZE_zlxfile_close_handle(o), 0);
}

} // namespace

TEST(FileStream, ALayersRowsComeBackAsTheyWentIn) {
    ZelTestDir dir;
    FsConn conn;
    ASSERT_NE(conn.s, nullptr);
    FsFile out(dir.file("roads.zlx"), "npsla3M+");
    ASSERT_EQ(ZE_file_createW(out.f, static_cast<SHORT>(kColumns.size()), kColumns.data()), 0);

    // The rows aim at the edges: the smallest SHORT, a name that fills its 40 characters, a large
    // blob of zeros with a tail that shows truncation, text outside ASCII, an empty string and a
    // row of NULLs.
    std::vector<FsRow> rows(4);
    rows[0].id = 1;
    rows[0].s16 = -32768;
    rows[0].f32 = 1.5e30f;
    rows[0].f64 = -1.0 / 3.0;
    rows[0].name = std::u16string(40, u'x');
    rows[0].blob = std::string(100000, '\0') + "end";
    rows[0].date.tm_year = 126;
    rows[0].date.tm_mon = 11;
    rows[0].date.tm_mday = 20;
    rows[0].date.tm_sec = 59;
    rows[0].shape = fsShape(out.f->layer.coordref, 0);
    rows[0].nstring = u"\u65e5\u672c\u8a9e";
    rows[0].nclob = std::u16string(5000, u'\u00fc') + u"Gr\u00fc\u00dfe \u0391\u03b2\u03b3";
    // The copy takes over the first row's shape handle too. The assignment a few lines down
    // replaces it, and the third row is handled alike, so the final loop frees three different
    // shapes.
    rows[1] = rows[0];
    rows[1].id = 2;
    rows[1].name = u"polygon";
    rows[1].blob = "b";
    rows[1].shape = fsShape(out.f->layer.coordref, 1);
    rows[2] = rows[1];
    rows[2].id = 3;
    rows[2].name = u"";
    rows[2].shape = fsShape(out.f->layer.coordref, 2);
    rows[3].id = 4;
    rows[3].nulls = true;

    const auto upper = fsColumnNames(false);
    auto names = fsNames(upper);
    ASSERT_EQ(
        ZE_stream_insert_into_fileW(conn.s, out.f, static_cast<SHORT>(names.size()), names.data()),
        0);
    for (const FsRow& r : rows)
        ASSERT_EQ(fsWrite(conn.s, r), 0) << r.id;
    // The stream is closed before the file it writes to. Reading then starts from a new
    // description, so nothing can come from state left in the first one.
    ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    ASSERT_EQ(ZE_file_close(out.f), 0);

    FsFile in(out.path, nullptr);
    ASSERT_EQ(ZE_file_open(in.f), 0);
    EXPECT_EQ(in.f->file_version, 3);
    EXPECT_EQ(in.f->num_columns, static_cast<SHORT>(kColumns.size()));
    // Columns are found without regard to case when querying.
    const auto lower = fsColumnNames(true);
    // The pointers now refer to the strings in lower, which has to stay in scope as long as names
    // is used.
    names = fsNames(lower);
    ASSERT_EQ(
        ZE_stream_query_from_fileW(conn.s, in.f, static_cast<SHORT>(names.size()), names.data()),
        0);
    ASSERT_EQ(ZE_stream_execute(conn.s), 0);
    for (const FsRow& r : rows) {
        ASSERT_EQ(ZE_stream_fetch(conn.s), 0) << r.id;
        fsExpectRow(conn.s, r, in.f->layer.coordref);
    }
    // After the four rows the next fetch must report the end, which shows that no extra row was
    // written.
    EXPECT_EQ(ZE_stream_fetch(conn.s), ZE_FINISHED);
    ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    for (const FsRow& r : rows)
        if (r.shape != nullptr)
            ZE_shape_free(r.shape);
}

TEST(FileStream, TheFileCallsRefuseWhatTheyCannotDo) {
    ZelTestDir dir;
    FsConn conn;
    FsFile f(dir.file("a.zlx"), "p");
    LONG status = 0;
    // ZE_file_exist answers 1 or 0 and not an error code; the reason is delivered through status.
    EXPECT_EQ(ZE_file_exist(f.f, &status), 0);
    EXPECT_EQ(status, ZE_NO_FILE);
    EXPECT_EQ(ZE_file_open(f.f), ZE_NO_FILE);
    const ZE_COLUMN_DEFW id = fsColumn(u"ID", ZE_INT32_TYPE, 10);
    ASSERT_EQ(ZE_file_createW(f.f, 1, &id), 0);
    EXPECT_EQ(ZE_file_exist(f.f, &status), 1);
    EXPECT_EQ(status, ZE_FILE_EXISTS);
    ASSERT_EQ(ZE_file_close(f.f), 0);
    // A second description of the same path. Creating through it is refused and the existing file
    // survives, as opening it further down succeeds.
    FsFile again(f.path, "p");
    EXPECT_EQ(ZE_file_createW(again.f, 1, &id), ZE_FILE_EXISTS);
    // A description without a name.
    ZE_FILEINFO none = nullptr;
    ASSERT_EQ(ZE_fileinfo_create(&none), 0);
    EXPECT_EQ(ZE_file_open(none), ZE_FILEINFO_NOT_INIT);
    EXPECT_EQ(ZE_file_close(none), ZE_FILEINFO_NOT_INIT);
    const WCHAR* cols[] = {u"ID"};
    EXPECT_EQ(ZE_stream_query_from_fileW(conn.s, none, 1, cols), ZE_FILEINFO_NOT_INIT);
    EXPECT_EQ(ZE_stream_insert_into_fileW(conn.s, none, 1, cols), ZE_FILEINFO_NOT_INIT);
    ZE_fileinfo_free(none);
    // Insert columns are matched exactly, query columns without case.
    ASSERT_EQ(ZE_file_open(again.f), 0);
    const WCHAR* lower[] = {u"id"};
    EXPECT_EQ(ZE_stream_insert_into_fileW(conn.s, again.f, 1, lower), ZE_ATTR_NOEXIST);
    // An insert into a description whose file is not open leaves the stream
    // unbound.
    FsFile closed(dir.file("b.zlx"), "p");
    ASSERT_EQ(ZE_file_createW(closed.f, 1, &id), 0);
    ASSERT_EQ(ZE_file_close(closed.f), 0);
    EXPECT_EQ(ZE_stream_insert_into_fileW(conn.s, closed.f, 1, cols), ZE_NO_FILE);
    EXPECT_EQ(ZES_stream_is_external_file(conn.s), 0);
    // A count of 0 is refused without binding the stream, otherwise the valid query on the next
    // line would answer ZE_STREAM_IN_PROGRESS. Closing the stream is what releases the binding at
    // the end.
    EXPECT_EQ(ZE_stream_query_from_fileW(conn.s, again.f, 0, lower), ZE_INVALID_PARAM_VALUE);
    ASSERT_EQ(ZE_stream_query_from_fileW(conn.s, again.f, 1, lower), 0);
    EXPECT_EQ(ZE_stream_query_from_fileW(conn.s, again.f, 1, lower), ZE_STREAM_IN_PROGRESS);
    EXPECT_EQ(ZES_stream_is_external_file(conn.s), 1);
    ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    EXPECT_EQ(ZES_stream_is_external_file(conn.s), 0);
}

// Works on the file handle directly, without a stream, because the volume size is set there. Rows
// are written by filling o->values and o->indicators and are read back from the same slots.
TEST(FileStream, AFileOfSeveralVolumesReadsBackWhole) {
    ZelTestDir dir;
    const std::string base = dir.file("set");
    const ZE_COLUMN_DEFW defs[] = {fsColumn(u"ID", ZE_INT32_TYPE, 10),
                                   fsColumn(u"TEXT", ZE_STRING_TYPE, 200)};
    ZE_ZLXINFO* o = nullptr;
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    ASSERT_EQ(ZE_zlxinfo_set_column_def(o, 2, defs), 0);
    ASSERT_EQ(ZE_zlxinfo_set_volume_size(o, 4096), 0);
    ASSERT_EQ(ZE_zlxfile_create_handle(o, base.c_str(), 920, 0), 0);
    ASSERT_EQ(ZE_zlxfile_write_header(o), 0);
    ASSERT_EQ(ZE_zlxfile_alloc_feature(o), 0);
    // Derives a row's text from its number, so the reading loop can rebuild it without keeping a
    // list. Row 151 gets 50 + 1 = 51 characters of 'v'. Lengths run from 50 to 199 and so fit the
    // 200 of the column.
    auto text = [](LONG i) {
        std::u16string t(static_cast<size_t>(50 + i % 150), static_cast<char16_t>(u'a' + i % 26));
        return t;
    };
    // The 300 texts add up to 37350 characters, far more than one volume of 4096 bytes can hold as
    // they stand, which forces the set to go on to further volumes.
    for (LONG i = 0; i < 300; ++i) {
        *static_cast<LONG*>(o->values[0]) = i;
        const std::u16string t = text(i);
        // One more character than the text is copied so that the terminator goes along. The slot
        // still holds the previous row, whose text may have been longer.
        std::memcpy(o->values[1], t.c_str(), (t.size() + 1) * sizeof(WCHAR));
        // An indicator of 2 marks a value as present, unlike the 1 that the stream tests bind for
        // NULL.
        o->indicators[0] = o->indicators[1] = 2;
        ASSERT_EQ(ZE_zlxfile_write_record(o), 0) << i;
    }
    ASSERT_EQ(ZE_zlxfile_close_handle(o), 0);
    EXPECT_TRUE(std::filesystem::exists(base + ".000"));
    EXPECT_TRUE(std::filesystem::exists(base + ".002"));
    EXPECT_LE(std::filesystem::file_size(base + ".000"), 4096u);

    // The handle is not used again after its close; reading starts from a newly created one. It
    // opens the set by its base name, without a volume suffix.
    ASSERT_EQ(ZE_zlxinfo_create(&o), 0);
    int version[3] = {0, 0, 0};
    int variant = 0;
    ASSERT_EQ(ZE_zlxfile_open_handle(o, base.c_str(), version, &variant), 0);
    // Release 920 given at creation comes back split into 9 and 2.
    EXPECT_EQ(version[0], 9);
    EXPECT_EQ(version[1], 2);
    EXPECT_EQ(variant, 10);
    ASSERT_EQ(ZE_zlxfile_read_header(o), 0);
    ASSERT_EQ(ZE_zlxfile_alloc_feature(o), 0);
    LONG count = 0;
    int rc = 0;
    while ((rc = ZE_zlxfile_read_record(o)) == 0) {
        EXPECT_EQ(*static_cast<LONG*>(o->values[0]), count);
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(o->values[1])), text(count));
        ++count;
    }
    // The loop stops at any nonzero code, so the code itself must be checked to tell the end of
    // the set from a read error.
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(count, 300);
    ASSERT_EQ(ZE_zlxfile_close_handle(o), 0);
    // Deleting the set removes every volume.
    ASSERT_EQ(ZE_zlxfile_delete((base + ".000").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(base + ".001"));
}

TEST(FileStream, TruncatedAndBrokenFilesAnswerAnError) {
    ZelTestDir dir;
    FsConn conn;
    FsFile out(dir.file("t.zlx"), "p");
    const ZE_COLUMN_DEFW defs[] = {fsColumn(u"ID", ZE_INT32_TYPE, 10),
                                   fsColumn(u"NAME", ZE_STRING_TYPE, 40),
                                   fsColumn(u"B", ZE_BLOB_TYPE, 0)};
    ASSERT_EQ(ZE_file_createW(out.f, 3, defs), 0);
    const WCHAR* cols[] = {u"ID", u"NAME", u"B"};
    ASSERT_EQ(ZE_stream_insert_into_fileW(conn.s, out.f, 3, cols), 0);
    for (LONG i = 1; i <= 5; ++i) {
        ASSERT_EQ(ZE_stream_set_integer(conn.s, 1, &i), 0);
        ASSERT_EQ(ZE_stream_set_stringW(conn.s, 2, u"some text"), 0);
        std::string bytes(1000, static_cast<char>(i));
        ZE_BLOB_INFO b = {1000, bytes.data()};
        ASSERT_EQ(ZE_stream_set_blob(conn.s, 3, &b), 0);
        ASSERT_EQ(ZE_stream_execute(conn.s), 0);
    }
    ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    ASSERT_EQ(ZE_file_close(out.f), 0);
    const std::string whole = ZelTestDir::read(out.path);
    // The blob's length of the last record made huge, and the file cut in
    // the middle of a record.
    std::string broken = whole;
    // The file ends with the last record's blob, a length of 4 bytes followed by 1000 bytes of
    // data, so the length begins 1004 bytes before the end. Its first byte is the high one:
    // 0x000003E8 becomes 0x7F0003E8, over two thousand million.
    const size_t last_blob = broken.size() - 1000 - 4;
    broken[last_blob] = 0x7f;
    // Dropping 500 bytes ends the file halfway through the last blob. The header and the first
    // four records stay whole, so the open succeeds and the error shows up at the fifth fetch.
    const std::string cut = whole.substr(0, whole.size() - 500);
    for (const std::string& bytes : {broken, cut}) {
        // Both variants use the same file name. The description is destroyed at the end of each
        // pass and closes the file before the next variant overwrites it.
        const std::string path = dir.write("bad.zlx", bytes);
        FsFile in(path, nullptr);
        ASSERT_EQ(ZE_file_open(in.f), 0);
        ASSERT_EQ(ZE_stream_query_from_fileW(conn.s, in.f, 3, cols), 0);
        ASSERT_EQ(ZE_stream_execute(conn.s), 0);
        int rc = 0;
        int rows = 0;
        while ((rc = ZE_stream_fetch(conn.s)) == 0)
            ++rows;
        EXPECT_EQ(rows, 4);
        EXPECT_NE(rc, ZE_FINISHED);
        EXPECT_LT(rc, 0);
        ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    }
}

TEST(FileStream, TheHeaderListing) {
    ZelTestDir dir;
    FsConn conn;
    FsFile out(dir.file("h.zlx"), "p");
    const ZE_COLUMN_DEFW id = fsColumn(u"ID", ZE_INT32_TYPE, 10);
    ASSERT_EQ(ZE_file_createW(out.f, 1, &id), 0);
    char* text = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&text, &size);
    // The description's handle is the file reader's own structure, and the listing is written to
    // its messages stream. The file has just been created and is still open.
    auto* o = static_cast<ZE_ZLXINFO*>(out.f->extfile_handle);
    o->messages = f;
    ASSERT_EQ(ZES_file_list_header(out.f), 0);
    std::fclose(f);
    ZES_list_set_file_ptr(nullptr);
    // The handle lives on until the description's destructor closes the file, so it must not keep
    // pointing at the memory stream that was closed above.
    o->messages = stdout;
    const std::string listed(text, size);
    std::free(text);
    // Comparing the position with 0 checks that the listing starts with this text, not merely that
    // it contains it.
    EXPECT_EQ(listed.find("ZELX File:             " + out.path +
                          " \n"
                          "Version:               ZELX 3.0.2\n"
                          "Type:                  Final\n\n"
                          "Layer ID:              0 \n"),
              0u)
        << listed;
    EXPECT_NE(listed.find("Table Name:            ROADS \n"), std::string::npos);
    EXPECT_NE(listed.find("XY False Origin:       -1000.0, -1000.0 \n"
                          "XY System Units:       1000.0 \n"),
              std::string::npos);
    EXPECT_NE(listed.find("ZEL Attribute Columns: 1 \n"), std::string::npos);
    EXPECT_EQ(listed.substr(listed.size() - 2), "\n\n");
}

TEST(FileStream, TheTraceOfTheFileCalls) {
    ZelTestDir dir;
    FsConn conn;
    FsFile out(dir.file("tr.zlx"), "p");
    const ZE_COLUMN_DEFW defs[] = {fsColumn(u"ID", ZE_INT32_TYPE, 10),
                                   fsColumn(u"NAME", ZE_STRING_TYPE, 40),
                                   fsColumn(u"D", ZE_DATE_TYPE, 0)};
    ZtTraceOn trace;
    // Starts at 5, which differs from the real count, so the 3 in the trace of the describe call
    // must have come from its output.
    SHORT n = 5;
    ZE_COLUMN_DEFW* got = nullptr;
    const std::string text = trace.written([&] {
        ASSERT_EQ(ZE_file_createW(out.f, 3, defs), 0);
        ASSERT_EQ(ZE_file_describeW(out.f, &n, &got), 0);
        ZE_file_free_descriptionsW(got);
        const WCHAR* cols[] = {u"ID"};
        // The null column list is passed for the sake of its trace and the result is not checked.
        // The call must leave the stream unbound, though, or the insert that follows would be
        // refused.
        ZE_stream_query_from_fileW(conn.s, out.f, 1, nullptr);
        ASSERT_EQ(ZE_stream_insert_into_fileW(conn.s, out.f, 1, cols), 0);
    });
    const auto calls = ztCalls(text);
    ASSERT_EQ(calls.size(), 5u) << text;
    // The trace gives the calls without the W of the wide character functions.
    EXPECT_EQ(calls[0].name, "ZE_file_create");
    EXPECT_NE(calls[0].lines.find(ztLine("Input Address:", "ZE_FILEINFO fileinfo ADDR") +
                                  ztLine("Input Value:", "SHORT num_columns 3") +
                                  ztLine("Input Value:", "ZE_COLUMN_DEF column_defs[0]")),
              std::string::npos)
        << calls[0].lines;
    EXPECT_NE(calls[0].lines.find("column_defs[2]"), std::string::npos);
    EXPECT_EQ(calls[1].name, "ZE_file_describe");
    EXPECT_NE(calls[1].lines.find(ztLine("Output Value:", "SHORT num_columns 3") +
                                  ztLine("Output Address:", "ZE_COLUMN_DEF *column_defs ADDR") +
                                  ztLine("Output Value:", "ZE_COLUMN_DEF column_defs[0]")),
              std::string::npos)
        << calls[1].lines;
    EXPECT_EQ(calls[2].name, "ZE_file_free_descriptions");
    // A function without a result must not get a return line in the trace.
    EXPECT_EQ(calls[2].lines.find("Return"), std::string::npos);
    EXPECT_EQ(calls[3].name, "ZE_stream_query_from_file");
    EXPECT_NE(calls[3].lines.find(ztLine("Input Value:", "STRING columns NULL")), std::string::npos)
        << calls[3].lines;
    EXPECT_EQ(calls[4].name, "ZE_stream_insert_into_file");
    EXPECT_NE(calls[4].lines.find(ztLine("Input Value:", "STRING columns[0] 'ID'")),
              std::string::npos)
        << calls[4].lines;
    // The file calls carry no password, and no text of one.
    EXPECT_EQ(text.find("assword"), std::string::npos);
    // Locals are destroyed in reverse order, so out closes the file before conn goes away. Closing
    // the stream here releases it from the file first.
    ZE_stream_close(conn.s, TRUE);
}

TEST(FileStream, OlderExportFormsAreRefused) {
    ZelTestDir dir;
    FsConn conn;
    for (int major : {2, 8}) {
        std::string head = "ZELX";
        // 2.1.1 and 8.1.0 files.
        head += static_cast<char>(major);
        // The explicit length matters: the bytes for 8.1.0 contain a zero, and a string built from
        // the pointer alone would end after the first byte. The same holds for the 12 bytes added
        // below.
        head += std::string(major == 2 ? "\x01\x01\x0a" : "\x01\x00\x0a", 3);
        if (major == 8)
            head += std::string("S\0\0\x01\0\0\0\0\0\0\0\0", 12);
        head += std::string(64, '\0');
        const std::string path = dir.write("old" + std::to_string(major) + ".zlx", head);
        FsFile f(path, "p");
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZE_file_open(f.f), ZE_EXPORTFILE_UNSUPPORTED) << major;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "ZELX " + std::to_string(major) + ".x exportfile is not supported. \n");
        // With no handle left behind, the destructor of the description does not try to close a
        // file that was never accepted.
        EXPECT_EQ(f.f->extfile_handle, nullptr);
    }
    // A failed describe leaves the count 0.
    FsFile none(dir.file("none.zlx"), "p");
    // The 9 is there to show that the failed call really overwrites the count.
    SHORT n = 9;
    ZE_COLUMN_DEFW* defs = nullptr;
    EXPECT_EQ(ZE_file_describeW(none.f, &n, &defs), ZE_ATTR_NOEXIST);
    EXPECT_EQ(n, 0);
}

TEST(FileStream, TheStatisticsOfAWrittenFile) {
    ZelTestDir dir;
    FsConn conn;
    ASSERT_NE(conn.s, nullptr);
    FsFile out(dir.file("stats.zlx"), "npsla3M+");
    ASSERT_NO_FATAL_FAILURE(fsInsertIdAndShape(conn, out));
    // A point, a polygon of a square of 10 x 10 and a triangle, and a
    // line; then a NULL shape.
    std::vector<ZE_SHAPE> shapes;
    for (int kind = 0; kind < 3; ++kind)
        shapes.push_back(fsShape(out.f->layer.coordref, kind));
    for (LONG id = 1; id <= 4; ++id) {
        ASSERT_EQ(ZE_stream_set_integer(conn.s, 1, &id), 0);
        static SHORT null_indicator = 1;
        if (id <= 3)
            ASSERT_EQ(ZE_stream_set_shape(conn.s, 2, shapes[static_cast<size_t>(id - 1)]), 0);
        else
            ASSERT_EQ(ZE_stream_bind_input_column(conn.s, 2, nullptr, &null_indicator), 0);
        ASSERT_EQ(ZE_stream_execute(conn.s), 0) << id;
    }
    ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    ASSERT_EQ(ZE_file_close(out.f), 0);

    ZE_LAYER_STATS s = {};
    std::string listed;
    ASSERT_NO_FATAL_FAILURE(fsStatistics(out.path, 0, &s, &listed));

    // The reference: the kinds, sizes and extents of the shapes written.
    const LFLOAT line = 2 * std::sqrt(5.0) + std::sqrt(26.0);
    const LFLOAT perimeter = 40 + 20 + std::sqrt(200.0);
    // NULL shapes are left out of this total and are counted separately in the listing, hence 3
    // for four rows.
    EXPECT_EQ(s.counts[10], 3);
    EXPECT_EQ(s.extremes[0], s.extremes[1]); // the file form keeps no feature ids
    EXPECT_EQ(s.extremes[2], 1);             // points: 1, 9 and 4
    EXPECT_EQ(s.extremes[3], 9);
    EXPECT_DOUBLE_EQ(s.measures[4], 14.0 / 3);
    // The square's 100 and the triangle's 50 make 150. With a single polygon in the file, the
    // smallest and the largest area are the same.
    EXPECT_NEAR(s.measures[0], 150, 1e-6); // the one area
    EXPECT_NEAR(s.measures[1], 150, 1e-6);
    EXPECT_NEAR(s.measures[2], line, 1e-6); // lengths and perimeters
    EXPECT_NEAR(s.measures[3], perimeter, 1e-6);
    // The average is taken over the line and the polygon, about 41.857. The point has no length
    // and must not pull it down as a third value of 0.
    EXPECT_NEAR(s.measures[6], (line + perimeter) / 2, 1e-6);
    // The corners come from different shapes: x of 0 from the square, y of -7.25 from the point,
    // and both maxima of 30 from the triangle.
    EXPECT_NEAR(s.envelope.minx, 0, 1e-6);
    EXPECT_NEAR(s.envelope.miny, -7.25, 1e-6);
    EXPECT_NEAR(s.envelope.maxx, 30, 1e-6);
    EXPECT_NEAR(s.envelope.maxy, 30, 1e-6);
    int counted = 0;
    // Slots 1 to 9 count by kind of shape, so their sum has to agree with the total in slot 10.
    for (int k = 1; k <= 9; ++k)
        counted += s.counts[k];
    EXPECT_EQ(counted, 3);
    EXPECT_EQ(s.counts[2], 1); // the point
    EXPECT_NE(listed.find("Total Features:\t\t\t         3\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Num of NULL_VALUE Features:\t         1\n"), std::string::npos);
    EXPECT_NE(listed.find("Maximum Polygon Area:              " +
                          std::string("           150.00000") + " sq. \n"),
              std::string::npos)
        << listed;
    for (ZE_SHAPE shape : shapes)
        ZE_shape_free(shape);
}

TEST(FileStream, StatisticsOfAFileOfOneNullShape) {
    ZelTestDir dir;
    FsConn conn;
    ASSERT_NE(conn.s, nullptr);
    FsFile out(dir.file("null.zlx"), "npsla");
    ASSERT_NO_FATAL_FAILURE(fsInsertIdAndShape(conn, out));
    LONG id = 1;
    static SHORT null_indicator = 1;
    ASSERT_EQ(ZE_stream_set_integer(conn.s, 1, &id), 0);
    ASSERT_EQ(ZE_stream_bind_input_column(conn.s, 2, nullptr, &null_indicator), 0);
    ASSERT_EQ(ZE_stream_execute(conn.s), 0);
    ASSERT_EQ(ZE_stream_close(conn.s, TRUE), 0);
    ASSERT_EQ(ZE_file_close(out.f), 0);

    ZE_LAYER_STATS s = {};
    std::string listed;
    // With option 0x2 the listing opens with a line for the record itself, ahead of the totals.
    ASSERT_NO_FATAL_FAILURE(fsStatistics(out.path, 0x2, &s, &listed));
    EXPECT_EQ(s.counts[10], 0);
    EXPECT_EQ(s.extremes[0], 0);
    EXPECT_EQ(s.envelope.minx, 0);
    EXPECT_EQ(s.envelope.miny, 0);
    // No shape has widened the envelope, so its largest x is below its smallest and it is no
    // usable box. Code that reads the envelope has to look at the total in counts[10] first.
    EXPECT_EQ(s.envelope.maxx, -DBL_MAX);
    EXPECT_EQ(listed.find("Feature Record:       1   IS_NULL \n\n"), 0u) << listed;
    EXPECT_NE(
        listed.find("Total Features:\t\t\t         0\nNum of NULL_VALUE Features:\t         1\n\n"),
        std::string::npos)
        << listed;
    // With no features to measure, the lines for minimum values are left out rather than printed
    // with meaningless numbers.
    EXPECT_EQ(listed.find("Minimum Feature Number"), std::string::npos);
}
