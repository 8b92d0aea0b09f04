// The call trace: switching on and off into numbered private files, the
// mode letters, the lines each printer writes (tables of cases, addresses
// masked), and the frame of traced entries (header, arguments, result,
// passwords never written).
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../../coordref/tests/CrTestSupport.h"
#include "ZelTestDir.h"
#include "ZelTraceOn.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zeldata.h"
#include "zeldataapi.h"
#include "zellogapi.h"
#include "zelrasterapi.h"
#include "zelrecords.h"
#include "zelregistrationapi.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelshape.h"
#include "zelshapepub.h"
#include "zelstable.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"

namespace {

using CallTraceOn = ZtTraceOn;

// A connection record with no server (the record calls need one open).
struct CtRecord {
    // The record is owned by this object from construction to destruction. Tests set its fields
    // through this pointer and pass it on as a connection handle, so no handle taken from here may
    // be used after the object has gone out of scope.
    ZE_CONNECTION r;
    // The block comes zero-filled from calloc, so a test sets just the fields it wants to see
    // printed. S_InitHandle runs on the record before S_AddConnection enters it among the
    // connections, so that it is not entered uninitialised.
    CtRecord() {
        r = static_cast<ZE_CONNECTION>(std::calloc(1, sizeof(_ZE_ClientRecord)));
        S_InitHandle(r);
        S_AddConnection(r);
    }
    // This undoes the constructor in reverse: the record leaves the list of connections first and
    // is released after that. The other order would leave the list holding a released record for a
    // moment, which matters when other threads are making calls.
    ~CtRecord() {
        S_RemoveConnection(r);
        S_FreeHandle(r);
    }
};

// Turns narrow text into WCHAR text, one byte to one unit, terminator included. There is no bound
// on the output, so the array must hold strlen(text) + 1 units: "roads" needs 6, and "abcdefg"
// fills a WCHAR[8] to the last unit.
void ctWide(WCHAR* out, const char* text) {
    // The assignment is also the test, so the zero is stored before the loop ends and the result
    // is terminated even for an empty text. The step through unsigned char keeps a byte such as
    // 0xE9 at 0x00E9; a signed char would be extended to 0xFFE9.
    while ((*out++ = static_cast<WCHAR>(static_cast<unsigned char>(*text++))) != 0) {
    }
}

} // namespace

// The cases show how the bits add up. 0x20 is there in each of them, and C or an unknown letter
// adds nothing to it. V adds 0x02, A adds 0x40 and B adds 0x01, so "v" gives 0x20 + 0x02 = 0x22.
// Letters count in either case. Null and empty text both give the default 0x3a, which is "cvmhf"
// (0x3e) without the 0x04 of M.
TEST(CallTrace, ModeLettersGiveTheirBits) {
    struct Case {
        const char* letters;
        ULONG mode;
    } cases[] = {
        {nullptr, 0x3a}, {"", 0x3a},      {"v", 0x22}, {"XYZ", 0x20},
        {"C", 0x20},     {"cvmhf", 0x3e}, {"A", 0x60}, {"B", 0x21},
    };
    // The letters are added to the failure message so that a wrong mode can be traced to its row;
    // the null row gets a readable name instead of a null pointer.
    for (const Case& c : cases)
        EXPECT_EQ(ZES_trace_mode_of(c.letters), c.mode) << (c.letters ? c.letters : "(null)");
}

// Every switch-on makes the next numbered file, created afresh and private
// to its user; a second switch-on or switch-off is refused.
TEST(CallTrace, SwitchingMakesNumberedPrivateFiles) {
    // The directory is fresh for this test, so the numbers expected below depend only on the files
    // the test itself puts there.
    ZelTestDir dir;
    const std::string d = dir.path();
    // These three files fix the next number. Names with the base "calls" count, and the tail after
    // 012 does not hide that number, so the highest is 12 and the next file is 013. The 099
    // belongs to another base name and has no effect; if it counted, the file would be calls.100.
    std::ofstream(d + "/calls.007") << "";
    std::ofstream(d + "/calls.012.old") << "";
    std::ofstream(d + "/other.099") << "";
    // An ASSERT, because the checks that follow read the path and the file this call makes and
    // would mean nothing without it.
    ASSERT_EQ(ZE_trace_on((d + "/calls").c_str(), "C"), 0);
    EXPECT_EQ(std::string(ZES_Trace.path), d + "/calls.013");
    EXPECT_EQ(ZE_trace_on((d + "/calls").c_str(), "C"), -215);
    // The refused call must leave the running trace as it was: the same file, and no calls.014
    // taken in its place.
    EXPECT_EQ(std::string(ZES_Trace.path), d + "/calls.013");
    struct stat st;
    ASSERT_EQ(stat((d + "/calls.013").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. 0600 is read and write for the
    // owner alone; a file made with the usual 0666 under a umask of 022 would show 0644 here.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ZE_trace_off(), 0);
    EXPECT_EQ(ZE_trace_off(), -216);
    // A mode of zero is the off state. The tests use it throughout as the sign that no trace is
    // running.
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);

    // A trailing '/' names the directory: base name ze_trace.
    ASSERT_EQ(ZE_trace_on((d + "/").c_str(), nullptr), 0);
    // Numbers are counted for each base name apart: calls.013 is in the same directory, yet
    // ze_trace starts at 001.
    EXPECT_EQ(std::string(ZES_Trace.path), d + "/ze_trace.001");
    // With null for the letters the default mode applies, the same 0x3a that the table of letters
    // gives for null.
    EXPECT_EQ(ZES_Trace.mode.load(), 0x3au);
    EXPECT_EQ(ZE_trace_off(), 0);
    // The path is widened char by char, which is right as long as it is plain ASCII. The wide
    // entry shares the numbering with the narrow one, so with ze_trace.001 already there it makes
    // ze_trace.002.
    const std::u16string wide = std::u16string(d.begin(), d.end()) + u"/";
    ASSERT_EQ(ZE_trace_onW(wide.c_str(), u"c"), 0);
    EXPECT_EQ(std::string(ZES_Trace.path), d + "/ze_trace.002");
    EXPECT_EQ(ZES_Trace.mode.load(), 0x20u);
    EXPECT_EQ(ZE_trace_off(), 0);

    // A directory that does not exist leaves the trace off.
    EXPECT_EQ(ZE_trace_on((d + "/no/such/calls").c_str(), "CV"), -1);
    // The mode must still be zero after the failed open. If it were set before the file was open,
    // later calls would write to a trace without a file and the next switch-on would be refused
    // with -215.
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    // Nothing to open.
    EXPECT_EQ(ZE_trace_on("", "CV"), -79);
    // An empty name has its own code, -79, apart from the -1 of a path that cannot be opened, and
    // it too leaves the mode at zero.
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
}

// Covers the three states of the location variable: not set is no error and starts nothing, set
// but empty is refused with -182, and a usable path starts the trace. The mode letters come from a
// second variable.
TEST(CallTrace, TheEnvironmentStartsTheTrace) {
    ZelTestDir dir;
    // The variable is cleared first because the shell that runs the tests may have it set, and
    // then the first check would start a trace.
    unsetenv("ZELTRACELOC");
    EXPECT_EQ(ZES_trace_on_by_variable(), 0);
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    setenv("ZELTRACELOC", "", 1);
    EXPECT_EQ(ZES_trace_on_by_variable(), -182);
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    setenv("ZELTRACELOC", (dir.path() + "/env").c_str(), 1);
    // "CM" gives 0x20 for the base and 0x04 for M, which is the 0x24 expected below. V is missing
    // here, so its 0x02 must be missing too.
    setenv("ZELTRACEMODE", "CM", 1);
    EXPECT_EQ(ZES_trace_on_by_variable(), 0);
    EXPECT_EQ(ZES_Trace.mode.load(), 0x24u);
    EXPECT_EQ(std::string(ZES_Trace.path), dir.path() + "/env.001");
    // The trace has to be off again before the connection check, whose last step reads the mode to
    // see whether a trace was started.
    EXPECT_EQ(ZE_trace_off(), 0);
    // A connection that fails starts nothing.
    ZE_ERRORW err = {};
    // ZELTRACELOC still names a usable path at this point, so a successful connection could start
    // a trace. The call is refused with -65, as it gets no place to put the new handle, and the
    // mode must stay zero.
    EXPECT_EQ(ZE_connection_createW(u"nohost", nullptr, nullptr, u"zel", u"pw", &err, nullptr),
              -65);
    EXPECT_EQ(ZES_Trace.mode.load(), 0u);
    // The environment belongs to the whole process, so tests that run later would see these
    // settings. The checks above are all EXPECTs, which do not leave the test early, so this
    // cleanup is reached even after a failed one.
    unsetenv("ZELTRACELOC");
    unsetenv("ZELTRACEMODE");
}

// Each printer's lines for a value, as a table of cases.
TEST(CallTrace, PrintersWriteTheirLines) {
    // The trace must be running before any printer is called. on.written runs one piece of code
    // and hands back the text it added to the trace, which is what each row of the table compares.
    CallTraceOn on;
    LONG five = 5;
    SHORT minus = -1;
    // The largest 32-bit unsigned value; a printer that used a signed format would write -1 for
    // it.
    ULONG big = 4294967295u;
    // 0.1 has no exact float form. The five decimals of the expected 0.10000 are few enough for
    // the rounding error not to show.
    FLOAT tenth = 0.1f;
    // Shows that large values are written in full and not with an exponent. 1e20 is exact in a
    // double, so the digits are certain: a 1, twenty zeros, the point and five decimals. A buffer
    // for this line needs room for 27 characters of number alone.
    LFLOAT huge = 1e20;
    LONG rotation = 7;
    // Neither 0 nor 1, to show that the printer takes a non-zero value as TRUE and does not
    // compare it with 1.
    BOOL yes = 3;
    // Beyond the 32-bit range, so a printer that cut the value to a LONG would give another
    // number.
    ZE_INT64 id = -9000000000LL;
    struct tm when = {};
    // The fields follow struct tm, where years count from 1900 and months from 0, so this is June
    // 2007. The printer writes the raw fields, and the expected lines read 107 and 5, not 2007 and
    // 6.
    when.tm_year = 107;
    when.tm_mon = 5;
    when.tm_mday = 28;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 30;
    ZE_ERRORW err = {};
    err.zel_error = -37;
    err.ext_error = 942;
    ctWide(err.err_msg1, "table missing");
    WCHAR t1[8], t2[8], where[16];
    ctWide(t1, "roads");
    ctWide(t2, "towns");
    ctWide(where, "id > 3");
    WCHAR* tables[] = {t1, t2};
    // The construct borrows the table names and the where text from the arrays above and owns none
    // of them. The count of 2 tells the printer how many names to write, one line for each.
    ZE_SQL_CONSTRUCTW construct = {2, tables, where};
    ZE_COLUMN_DEFW def = {};
    ctWide(def.column_name, "NAME");
    def.zel_type = ZE_NSTRING_TYPE;
    def.size = 40;
    def.nulls_allowed = 1;
    // This code prints as ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE, so the column definition shows
    // a name here although the field holds a number.
    def.row_id_type = 3;
    ZE_ENVELOPE env = {1, 2, 3.5, 4.25};
    ZE_FILTER filter = {};
    ctWide(filter.table, "roads");
    ctWide(filter.column, "shape");
    // The filter type decides which fields follow in the print. For an id filter these are the id
    // and id_table, and both table names are written under the same label, so the expected lines
    // hold "table:" twice: first roads, then towns.
    filter.filter_type = ZE_ID_FILTER;
    filter.id = 12;
    ctWide(filter.id_table, "towns");
    filter.method = SM_AI;
    filter.truth = 1;
    CHAR bytes[] = "abcdef";
    // The length is 3 while the text behind it is six characters long. The expected "abc" shows
    // that the printer goes by the length and does not run on to a terminator, which a real blob
    // need not have.
    ZE_BLOB_INFO blob = {3, bytes};
    ZE_TABLE_LOCK lock = {};
    ctWide(lock.user, "ANNA");
    lock.lock_type = 2;
    WCHAR empty[1] = {0};
    WCHAR c1[8], c2[8];
    ctWide(c1, "NAME");
    ctWide(c2, "ID");
    WCHAR* index_columns[] = {c1, c2};
    // One entry for each index column, in the same order as index_columns. The names go on one
    // line and the directions on another, so 1 and 0 come out as TRUE FALSE beneath NAME ID.
    BOOL ascending[] = {1, 0};
    ZE_INDEX_DEFW index = {2, index_columns, {}, 1, ascending};
    ctWide(index.index_name, "ROADS_IX");
    ZE_VERSION_LOCK vlock = {};
    ctWide(vlock.user, "BO");
    vlock.lock_mode = 1;
    unsigned char xml[] = "<a/>trailing";
    // The text has 4 characters of document and 8 more, and with its terminator it fills 13 bytes.
    // The document's length is 4, so just "<a/>" may be printed; "trailing" in the output would
    // mean that the length was ignored.
    _ZE_XmlDocRecord doc = {{'X', 'd', 'N', 0}, 0, {0, 4, 13, xml}};
    // A document of length 0 with no buffer at all. The printer must write <NULL> for it and not
    // read through the pointer.
    _ZE_XmlDocRecord empty_doc = {{'X', 'd', 'N', 0}, 0, {0, 0, 0, nullptr}};
    XMLTAG_INFO tags[2];
    // The initializer supplies values the test leaves alone: the expected lines hold data_type 3
    // for the tag, index_type 3 for the index and minimum_id 1 for the column, though none of
    // these is set here.
    ASSERT_EQ(ZES_initialize_xmltag(&tags[0]), 0);
    ASSERT_EQ(ZES_initialize_xmltag(&tags[1]), 0);
    std::u16string tag_name = u"/book/title";
    // u16string::copy writes no terminator, here or in the similar calls below. The name ends
    // properly only if the units after the eleven copied ones are already zero, so the initializer
    // has to run first.
    tag_name.copy(tags[0].name, tag_name.size());
    tags[0].alias = 7;
    tags[0].excluded = 1;
    _ZE_XmlIndexInfo xindex;
    ASSERT_EQ(ZES_initialize_xmlindex(&xindex), 0);
    std::u16string(u"ZEL").copy(xindex.owner, 3);
    std::u16string(u"books_ix").copy(xindex.name, 8);
    // The count and the array go together: the printer writes one address line for each of the two
    // tags, so a count larger than the array would make it step past the end.
    xindex.num_tags = 2;
    xindex.tags = tags;
    _ZE_XmlColumnInfo xcolumn;
    ASSERT_EQ(ZES_initialize_xmlcolumn(&xcolumn), 0);
    std::u16string(u"ZEL.BOOKS").copy(xcolumn.table, 9);
    std::u16string(u"DOC").copy(xcolumn.column_name, 3);
    // The column points at the index without owning it, and its printer writes the index as an
    // address only. An index's own fields are seen through its own printer.
    xcolumn.index = &xindex;
    // Nothing but the initializer touches this one, so it shows the defaults: empty texts and no
    // index, which prints as a NULL address line.
    _ZE_XmlColumnInfo bare_column;
    ASSERT_EQ(ZES_initialize_xmlcolumn(&bare_column), 0);
    _ZE_AnnoRecord anno = {};
    // Code 5 prints by its name, ZE_ANNO_CENTER_CENTER. The leader line and the placement are left
    // null by the empty braces and print as NULL.
    anno.justification = 5;
    anno.level = 2;
    anno.height = 1.5;
    ctWide(anno.text, "Main");
    WCHAR secret[16];
    // The text is nine characters long and the expected line shows eight asterisks, so the masked
    // form does not give away the length either.
    ctWide(secret, "S3cret-pw");
    ZE_COLUMNINFO info = {};
    ctWide(info.owner, "ZEL");
    ctWide(info.table, "ROADS");
    ctWide(info.column, "NAME");
    ctWide(info.description, "street name");
    info.column_type = ZE_NSTRING_TYPE;
    info.size = 40;
    // The flags pack several things into one number: a bit for nulls and, shifted up, a small
    // number of its own. The printer must take them apart again, giving TRUE for the nulls and 3
    // for the vlb flag. No row-id bit is set, so that type prints as NONE.
    info.flags = ZE_COLUMNINFO_NULLS | (3 << ZE_COLUMNINFO_VLB_SHIFT);
    ZE_COLUMNINFO id_info = {};
    ctWide(id_info.column, "OBJECTID");
    id_info.column_type = ZE_INT32_TYPE;
    id_info.size = 10;
    // Two bits together make three outcomes. Both set means the ZEL type, ROWID alone, as in the
    // next record, means USER, and neither means NONE. The bit for nulls is not set here, so
    // nulls_allowed prints as FALSE.
    id_info.flags = ZE_COLUMNINFO_ROWID | ZE_COLUMNINFO_ROWID_BY_ENGINE;
    ZE_COLUMNINFO user_id_info = id_info;
    user_id_info.flags = ZE_COLUMNINFO_ROWID;
    // The fields of a column description, as the record printer writes them.
    auto infoLines = [](const char* database, const char* owner, const char* table,
                        const char* column, const char* description, const char* type,
                        const char* size, const char* nulls, const char* rowid, const char* vlb) {
        return ztField(24, 21, "database:", database) + ztField(24, 21, "owner:", owner) +
               ztField(24, 21, "table_name:", table) + ztField(24, 21, "column_name:", column) +
               ztField(24, 21, "description:", description) + ztField(24, 19, "zel_type:", type) +
               ztField(24, 19, "size:", size) + ztField(24, 19, "decimal_digits:", "0") +
               ztField(24, 19, "nulls_allowed:", nulls) + ztField(24, 19, "row_id_type:", rowid) +
               ztField(24, 19, "vlb flag:", vlb);
    };

    _ZE_StreamRecord stream{};
    stream.id = 7;
    stream.operation = STREAM_PREPARE_SQL;
    stream.status = STREAM_FETCH;
    stream.row.num_columns = 3;
    // The connection is printed as an address only, so any pointer that is not null will do. This
    // one does not point at a connection record, so a printer that read through it would get
    // nonsense.
    stream.connection = reinterpret_cast<ZE_CONNECTION>(&stream);
    stream.buffered_write = TRUE;
    _ZE_StreamRecord odd_stream{};
    // Codes 9 and 6 have no name for operation and status. The printer must fall back to UNKNOWN,
    // and a printer that indexed a table of names without a range check would read outside it.
    odd_stream.operation = 9;
    odd_stream.status = 6;
    odd_stream.connection = reinterpret_cast<ZE_CONNECTION>(&stream);
    // The printed lines cover the first eight of these ten values, from min_size to
    // max_bytes_per_blob. The last two, 10 and 0, appear in no expected line.
    const ZE_STREAM_SPEC spec = {4096, 65536, 16, 100, 8192, 2048, 1, 1048576, 10, 0};
    WCHAR clob_text[8];
    ctWide(clob_text, "abcdefg");
    const ZE_CLOB_INFO clob = {6, clob_text}; // six bytes: three units
    // No buffer and length 0: the field prints as empty text, unlike the XML document above, which
    // writes <NULL>.
    const ZE_CLOB_INFO empty_clob = {0, nullptr};
    // Fourteen bytes are the seven units of the text without its terminator. For an NCLOB the
    // printer writes address lines, and when it is asked for the value it writes nothing at all.
    const ZE_NCLOB_INFO nclob = {14, clob_text};
    // The list printer looks at the list pointer, not at its entries. Passing no_names itself is a
    // missing list and writes the NULL line; passing its address is a list that is present, though
    // its one entry is null, and writes nothing.
    const WCHAR* no_names = nullptr;
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);

    ZE_RASBANDINFO band;
    // The initializer runs before any field is set. The dates, widths, heights and connection that
    // the test does not touch are expected to print as 0.
    ZES_initialize_rasbandinfo(&band);
    band.values[ZE_RASBAND_ID] = 7;
    band.values[ZE_RASBAND_SEQUENCE] = 2;
    // 64 * 65536 = 4194304, the number expected under "Band Types:". The packed value is printed
    // whole and not taken apart.
    band.values[ZE_RASBAND_TYPES] = 64 << 16;
    band.raster_id = 3;
    band.column_id = 4;
    band.origin_x = 10.5;
    band.origin_y = 20.25;
    band.update_mask = 2;
    band.envelope = ZE_ENVELOPE{1, 2, 3.5, 4.25};
    ctWide(band.name, "red");
    ZE_RASCOLINFO rascol;
    ZES_initialize_rascolinfo(&rascol);
    rascol.id = 4;
    ctWide(rascol.owner, "ZEL");
    ctWide(rascol.table, "PHOTOS");
    ctWide(rascol.column, "IMAGE");
    // This id is printed as an unsigned number, so -1 comes out as 4294967295. Compare the
    // compression of the raster attribute below, which is signed and prints as -1.
    rascol.minimum_id = -1;
    ZE_RASCONSTRAINT rascon;
    ZES_initialize_rasconstraint(&rascon);
    LONG band_numbers[] = {2, 4};
    // The constraint borrows this array. The count of 2 is printed, but of the numbers only the
    // first is: the expected lines hold one "band number:" line, with 2.
    rascon.bands = band_numbers;
    rascon.band_count = 2;
    rascon.level = 1;
    rascon.envelope_given = 1;
    // One corner is enough to tell the four apart: maxx must read 9 while minx, miny and maxy keep
    // the 0 from the initializer.
    rascon.max_column = 9;
    ZE_RASTERINFO raster;
    ZES_initialize_rasterinfo(&raster);
    raster.raster_id = 9;
    raster.column_id = 4;
    ctWide(raster.description, "aerial");
    ZE_RASTERATTR attr{};
    attr.raster_id = 9;
    attr.bands = 3;
    attr.compression = -1;
    // With flags and input_mode both at 1, the expected lines read TRUE for "input mode:" and
    // "skip level1:" and FALSE for the other switches. The flags are also printed as a plain
    // number.
    attr.flags = 1;
    attr.input_mode = 1;
    attr.origin_x = 1.5;
    ZE_RASTILEINFO tile;
    ZES_initialize_rastileinfo(&tile);
    tile.band_id = 7;
    tile.row = 2;
    tile.column = 3;
    tile.length = 4096;
    // Builds the expected lines of the band filled in above; the first line and the name vary, the
    // field values are fixed. A change to a value set on band must be repeated here.
    auto rasterBandLines = [](const std::string& io, const std::string& name) {
        return ztLine(io.c_str(), "ZE_RASBANDINFO " + name) +
               ztField(9, 15, "rasterband id:", "7") + ztField(9, 17, "sequence number:", "2") +
               ztField(9, 11, "Band Name:", "red") + ztField(9, 10, "rasterid:", "3") +
               ztField(9, 17, "rastercolumn id:", "4") + ztField(9, 15, "Creation Date:", "0") +
               ztField(9, 16, "Last Mod. Date:", "0") + ztField(9, 12, "Band Flags:", "0") +
               ztField(9, 12, "Band Types:", "4194304") + ztField(9, 12, "Band Width:", "0") +
               ztField(9, 13, "Band Height:", "0") + ztField(9, 12, "Tile Width:", "0") +
               ztField(9, 13, "Tile Height:", "0") + ztField(9, 13, "Update Mask:", "2") +
               ztField(9, 19, "X coord block Org:", "10.500000") +
               ztField(9, 19, "Y coord block Org:", "20.250000") +
               ztField(9, 13, "Update Mask:", "2") + ztField(9, 18, "envelope minx:", "1.00000") +
               ztField(9, 18, "envelope miny:", "2.00000") +
               ztField(9, 18, "envelope maxx:", "3.50000") +
               ztField(9, 18, "envelope maxy:", "4.25000") + ztField(9, 12, "connection:", "0");
    };

    // One row is a name for the message, the printer call and the exact text it must write. The
    // last argument of a printer is the direction: 32 and 64 are input and output values, 128 and
    // 256 input and output addresses, 0 leaves the label blank, and another number such as 7 is
    // labelled unknown but still prints the value. Null prints NULL whichever is asked for. The
    // calls hold the locals above by reference, so they must run inside this test.
    struct Case {
        const char* what;
        std::function<void()> print;
        std::string lines;
    } cases[] = {
        {"raster band", [&] { ZES_apitrace_rasterband("rasterband", &band, 32); },
         rasterBandLines("Input Value:", "rasterband")},
        {"raster band address", [&] { ZES_apitrace_rasterband("rasterband", &band, 256); },
         ztLine("Output Address:", "ZE_RASBANDINFO rasterband ADDR")},
        {"null raster band", [&] { ZES_apitrace_rasterband("rasterband", nullptr, 32); },
         ztLine("Input Value:", "ZE_RASBANDINFO rasterband NULL")},
        {"raster column", [&] { ZES_apitrace_rastercolumn("rastercolumn", &rascol, 64); },
         ztLine("Output Value:", "ZE_RASCOLINFO rastercolumn") +
             ztField(9, 17, "rastercolumn id:", "4") +
             ztField(9, 22, "base rastercolumn id:", "0") +
             ztField(9, 20, "Column Description:", "") +
             ztField(9, 20, "Business Tab owner:", "ZEL") +
             ztField(9, 12, "Table Name:", "PHOTOS") + ztField(9, 15, "Raster Column:", "IMAGE") +
             ztField(9, 15, "Creation Date:", "0") + ztField(9, 12, "Privileges:", "0") +
             ztField(9, 16, "Config keyword:", "") +
             ztField(9, 18, "Minimum Image ID:", "4294967295") +
             ztField(9, 13, "Column Mask:", "0")},
        {"raster constraint", [&] { ZES_apitrace_rasterconstraint("handle", &rascon, 32); },
         ztLine("Input Value:", "ZE_RASCONSTRAINT handle") +
             ztField(9, 17, "number of bands:", "2") + ztField(9, 16, "scaling factor:", "1") +
             ztField(9, 13, "band number:", "2") + ztField(9, 6, "minx:", "0") +
             ztField(9, 6, "miny:", "0") + ztField(9, 6, "maxx:", "9") +
             ztField(9, 6, "maxy:", "0") + ztField(9, 18, "has_envelope:", "TRUE")},
        {"raster", [&] { ZES_apitrace_rasterinfo("raster", &raster, 64); },
         ztLine("Output Value:", "ZE_RASTERINFO raster") + ztField(9, 15, "Raster Number:", "9") +
             ztField(9, 22, "Raster Column Number:", "4") +
             ztField(9, 20, "Raster Description:", "aerial")},
        {"raster attribute", [&] { ZES_apitrace_rasterattr("handle", &attr, 32); },
         ztLine("Input Value:", "ZE_RASTERATTR handle") + ztField(9, 11, "raster id:", "9") +
             ztField(9, 18, "raster column id:", "0") + ztField(9, 12, "tile width:", "0") +
             ztField(9, 13, "tile height:", "0") + ztField(9, 12, "band width:", "0") +
             ztField(9, 13, "band height:", "0") + ztField(9, 11, "num bands:", "3") +
             ztField(9, 12, "pixel type:", "0") + ztField(9, 13, "compression:", "-1") +
             ztField(9, 11, "max level:", "0") + ztField(9, 7, "flags:", "1") +
             ztField(9, 17, "colormap length:", "0") +
             ztField(9, 15, "tile origin x:", "1.500000") +
             ztField(9, 15, "tile origin y:", "0.000000") + ztField(9, 12, "input mode:", "TRUE") +
             ztField(9, 13, "mosaic mode:", "FALSE") + ztField(9, 11, "mask mode:", "FALSE") +
             ztField(9, 13, "import mode:", "FALSE") + ztField(9, 13, "skip level1:", "TRUE") +
             ztField(9, 15, "set null data:", "FALSE") +
             ztField(9, 18, "is_max_level_set:", "FALSE") + ztField(9, 11, "refreshed:", "FALSE")},
        {"raster tile", [&] { ZES_apitrace_rastertile("tile", &tile, 64); },
         ztLine("Output Value:", "ZE_RASTILEINFO tile") + ztField(9, 15, "rasterband id:", "7") +
             ztField(9, 12, "band types:", "0") + ztField(9, 5, "row:", "2") +
             ztField(9, 8, "column:", "3") + ztField(9, 14, "scale factor:", "0") +
             ztField(9, 13, "data length:", "4096") + ztField(9, 18, "number of pixels:", "0")},
        {"null raster tile", [&] { ZES_apitrace_rastertile("tile", nullptr, 128); },
         ztLine("Input Address:", "ZE_RASTILEINFO tile NULL")},
        {"long", [&] { ZES_apitrace_long("mask", &five, 32); },
         ztLine("Input Value:", "LONG mask 5")},
        {"short", [&] { ZES_apitrace_short("s", &minus, 64); },
         ztLine("Output Value:", "SHORT s -1")},
        {"ulong", [&] { ZES_apitrace_ulong("u", &big, 32); },
         ztLine("Input Value:", "ULONG u 4294967295")},
        {"int64", [&] { ZES_apitrace_int64("id", &id, 32); },
         ztLine("Input Value:", "ZE_INT64 id -9000000000")},
        {"float", [&] { ZES_apitrace_float("f", &tenth, 32); },
         ztLine("Input Value:", "FLOAT f 0.10000")},
        {"lfloat", [&] { ZES_apitrace_lfloat("d", &huge, 32); },
         ztLine("Input Value:", "LFLOAT d 100000000000000000000.00000")},
        {"bool", [&] { ZES_apitrace_bool("b", &yes, 64); }, ztLine("Output Value:", "BOOL b TRUE")},
        {"null string", [&] { ZES_apitrace_string("s", nullptr, 32); },
         ztLine("Input Value:", "STRING s NULL")},
        {"empty string", [&] { ZES_apitrace_string("s", empty, 32); },
         ztLine("Input Value:", "STRING s ''")},
        {"address", [&] { ZES_apitrace_long("n", &five, 128); },
         ztLine("Input Address:", "LONG n ADDR")},
        {"output address", [&] { ZES_apitrace_string("s", t1, 256); },
         ztLine("Output Address:", "STRING s ADDR")},
        {"no direction", [&] { ZES_apitrace_long("n", &five, 0); }, ztLine(" ", "LONG n 5")},
        {"unknown direction", [&] { ZES_apitrace_long("n", &five, 7); },
         ztLine("Unknown I/O Type:", "LONG n 5")},
        {"rotation", [&] { ZES_apitrace_rotation_type("r", &rotation, 32); },
         ztLine("Input Value:", "ZE_ROTATION_TYPE r UKNOWN")},
        {"password", [&] { ZES_apitrace_password("password", secret, 32); },
         ztLine("Input Value:", "STRING password '********'")},
        {"null password", [&] { ZES_apitrace_password("password", nullptr, 32); },
         ztLine("Input Value:", "STRING password NULL")},
        {"opaque value", [&] { ZES_apitrace_opaque("list", "CHAR", &five, 64); },
         ztLine("Output Address:", "CHAR list ADDR")},
        {"present string", [&] { ZES_apitrace_present_string("columns[0]", t1, 64); },
         ztLine("Output Value:", "STRING columns[0] 'roads'")},
        {"absent string", [&] { ZES_apitrace_present_string("columns[1]", nullptr, 64); }, ""},
        {"null element", [&] { ZES_apitrace_null("tables[1]", "STRING", 64); },
         ztLine("Output Value:", "STRING tables[1] NULL")},
        {"date", [&] { ZES_apitrace_date("when", &when, 32); },
         ztLine("Input Value:", "STRUCT TM when") + ztField(24, 10, "sec:", "30") +
             ztField(24, 10, "hour:", "14") + ztField(24, 10, "day:", "28") +
             ztField(24, 10, "month:", "5") + ztField(24, 10, "year:", "107")},
        {"error", [&] { ZES_apitrace_error("err", &err, 64); },
         ztLine("Output Value:", "ZE_ERROR err") + ztField(24, 14, "zel_error:", "-37") +
             ztField(24, 14, "ext_error:", "942") + ztField(24, 14, "err_msg1:", "table missing") +
             ztField(24, 14, "err_msg2:", "")},
        {"construct", [&] { ZES_apitrace_sql_construct("constructor", &construct, 32); },
         ztLine("Input Value:", "ZE_SQL_CONSTRUCT constructor") +
             ztField(28, 15, "num_tables:", "2") + ztField(28, 0, "tables:", "") +
             ztField(31, 0, "", "roads") + ztField(31, 0, "", "towns") +
             ztField(28, 15, "where:", "id > 3")},
        {"column", [&] { ZES_apitrace_column_def("column_defs[0]", &def, 32); },
         ztLine("Input Value:", "ZE_COLUMN_DEF column_defs[0]") +
             ztField(24, 19, "column_name:", "NAME") +
             ztField(24, 19, "zel_type:", "ZE_NSTRING_TYPE") + ztField(24, 19, "size:", "40") +
             ztField(24, 19, "decimal_digits:", "0") + ztField(24, 19, "nulls_allowed:", "TRUE") +
             ztField(24, 19, "row_id_type:", "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE")},
        {"envelope", [&] { ZES_apitrace_envelope("extent", &env, 64); },
         ztLine("Output Value:", "ZE_ENVELOPE extent") + ztField(24, 9, "minx:", "1.00000") +
             ztField(24, 9, "miny:", "2.00000") + ztField(24, 9, "maxx:", "3.50000") +
             ztField(24, 9, "maxy:", "4.25000")},
        {"id filter", [&] { ZES_apitrace_filter("filters[0]", &filter, 32); },
         ztLine("Input Value:", "ZE_FILTER filters[0]") + ztField(24, 11, "table:", "roads") +
             ztField(24, 11, "column:", "shape") + ztField(24, 11, "type:", "ZE_ID_FILTER") +
             ztField(24, 11, "id:", "12") + ztField(24, 11, "table:", "towns") +
             ztField(24, 11, "method:", "SM_AI") + ztField(24, 11, "truth:", "TRUE")},
        {"blob", [&] { ZES_apitrace_blob_info("blob", &blob, 32); },
         ztLine("Input Value:", "ZE_BLOB_INFO blob") + ztField(24, 16, "blob_length:", "3") +
             ztField(24, 16, "blob_buffer:", "abc")},
        {"index", [&] { ZES_apitrace_index_def("index", &index, 32); },
         ztLine("Input Value:", "ZE_INDEX_DEF index") + ztField(24, 18, "index_name:", "ROADS_IX") +
             "                        column_name:  NAME  ID \n" +
             ztField(24, 12, "unique:", "TRUE") +
             "                        ascending:    TRUE  FALSE \n"},
        {"annotation", [&] { ZES_apitrace_anno("anno", &anno, 64); },
         ztLine("Output Value:", "ZE_ANNO anno") +
             ztField(24, 18, "justification:", "ZE_ANNO_CENTER_CENTER") +
             ztField(24, 18, "leader_line:", "NULL") + ztField(24, 18, "level:", "2") +
             ztField(24, 18, "x_offset:", "0.00000") + ztField(24, 18, "y_offset:", "0.00000") +
             ztField(24, 18, "placement:", "NULL") + ztField(24, 18, "symbol:", "0") +
             ztField(24, 18, "text:", "Main") + ztField(24, 18, "height:", "1.50000") +
             ztField(24, 18, "gap_ratio:", "0.00000") + ztField(24, 18, "level:", "2")},
        {"version lock", [&] { ZES_apitrace_version_locks("lock", &vlock, 64); },
         ztLine("Output Value:", "ZE_VERSION_LOCK lock") + ztField(24, 14, "username:", "BO") +
             ztField(24, 14, "lock_type:", "ZE_VERSION_EXCLUSIVE_LOCK")},
        {"xml document", [&] { ZES_apitrace_xmldoc("doc", &doc, 32); },
         ztLine("Input Value:", "ZE_XMLDOC doc") + ztField(24, 8, "length:", "4") +
             ztField(24, 8, "buffer:", "<a/>")},
        {"empty xml document", [&] { ZES_apitrace_xmldoc("doc", &empty_doc, 32); },
         ztLine("Input Value:", "ZE_XMLDOC doc") + ztField(24, 8, "length:", "0") +
             ztField(24, 8, "buffer:", "<NULL>")},
        {"xml tag", [&] { ZES_apitrace_xmltaginfo("tag", &tags[0], 32); },
         ztLine("Input Value:", "ZE_XMLTAGINFO tag") + ztField(9, 6, "name:", "/book/title") +
             ztField(9, 11, "data_type:", "3") + ztField(9, 7, "alias:", "7") +
             ztField(9, 13, "description:", "") + ztField(9, 13, "is_excluded:", "1")},
        {"xml column and its index", [&] { ZES_apitrace_xmlcolumninfo("column", &xcolumn, 64); },
         ztLine("Output Value:", "ZE_XMLCOLUMNINFO column") + ztField(9, 12, "minimum_id:", "1") +
             ztField(9, 7, "table:", "ZEL.BOOKS") + ztField(9, 13, "column_name:", "DOC") +
             ztField(9, 16, "config_keyword:", "") +
             ztLine("Input Address:", "ZE_XMLINDEXINFO index ADDR")},
        {"xml index and its tags", [&] { ZES_apitrace_xmlindexinfo("index", &xindex, 32); },
         ztLine("Input Value:", "ZE_XMLINDEXINFO index") + ztField(9, 12, "index_type:", "3") +
             ztField(9, 7, "owner:", "ZEL") + ztField(9, 6, "name:", "books_ix") +
             ztField(9, 13, "description:", "") + ztField(9, 10, "num_tags:", "2") +
             ztLine("Input Address:", "ZE_XMLTAGINFO tag ADDR") +
             ztLine("Input Address:", "ZE_XMLTAGINFO tag ADDR")},
        {"xml column without an index", [&] { ZES_apitrace_xmlcolumninfo("c", &bare_column, 32); },
         ztLine("Input Value:", "ZE_XMLCOLUMNINFO c") + ztField(9, 12, "minimum_id:", "1") +
             ztField(9, 7, "table:", "") + ztField(9, 13, "column_name:", "") +
             ztField(9, 16, "config_keyword:", "") +
             ztLine("Input Address:", "ZE_XMLINDEXINFO index NULL")},
        {"column description", [&] { ZES_apitrace_columninfo("*column_list[0]", &info, 64); },
         ztLine("Output Value:", "ZE_COLUMNINFO *column_list[0]") +
             infoLines("", "ZEL", "ROADS", "NAME", "street name", "ZE_NSTRING_TYPE", "40", "TRUE",
                       "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE", "3")},
        {"engine row-id column", [&] { ZES_apitrace_columninfo("column", &id_info, 32); },
         ztLine("Input Value:", "ZE_COLUMNINFO column") +
             infoLines("", "", "", "OBJECTID", "", "ZE_INT32_TYPE", "10", "FALSE",
                       "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_ZEL", "0")},
        {"user row-id column", [&] { ZES_apitrace_columninfo("column", &user_id_info, 32); },
         ztLine("Input Value:", "ZE_COLUMNINFO column") +
             infoLines("", "", "", "OBJECTID", "", "ZE_INT32_TYPE", "10", "FALSE",
                       "ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_USER", "0")},
        {"column description address", [&] { ZES_apitrace_columninfo("column", &info, 128); },
         ztLine("Input Address:", "ZE_COLUMNINFO column ADDR")},
        {"null column description", [&] { ZES_apitrace_columninfo("column", nullptr, 32); },
         ztLine("Input Value:", "ZE_COLUMNINFO column NULL")},
        {"registration address", [&] { ZES_apitrace_reginfo("reginfo", &reg, 128); },
         ztLine("Input Address:", "ZE_REGINFO reginfo ADDR")},
        {"table lock", [&] { ZES_apitrace_table_locks("lock", &lock, 64); },
         ztLine("Output Value:", "ZE_TABLE_LOCK lock") + ztField(24, 14, "username:", "ANNA") +
             ztField(24, 14, "lock_type:", "ZE_TABLE_EXCLUSIVE_SCHEMA_LOCK")},
        {"stream", [&] { ZES_apitrace_stream("stream", &stream, 32); },
         ztLine("Input Value:", "ZE_STREAM stream") + ztField(24, 19, "id:", "7") +
             ztField(24, 19, "operation:", "STREAM_PREPARE_SQL") +
             ztField(24, 19, "status:", "STREAM_FETCH") + ztField(24, 19, "num_columns:", "3") +
             ztField(24, 19, "handle:", "ADDR") + ztField(24, 19, "buffered_write:", "TRUE") +
             ztField(24, 19, "logfile_only:", "FALSE")},
        {"stream of unnamed codes", [&] { ZES_apitrace_stream("stream", &odd_stream, 64); },
         ztLine("Output Value:", "ZE_STREAM stream") + ztField(24, 19, "id:", "0") +
             ztField(24, 19, "operation:", "UNKNOWN") + ztField(24, 19, "status:", "UNKNOWN") +
             ztField(24, 19, "num_columns:", "0") + ztField(24, 19, "handle:", "ADDR") +
             ztField(24, 19, "buffered_write:", "FALSE") +
             ztField(24, 19, "logfile_only:", "FALSE")},
        {"stream address", [&] { ZES_apitrace_stream("stream", &stream, 128); },
         ztLine("Input Address:", "ZE_STREAM stream ADDR")},
        {"null stream", [&] { ZES_apitrace_stream("stream", nullptr, 128); },
         ztLine("Input Address:", "ZE_STREAM stream NULL")},
        {"stream settings", [&] { ZES_apitrace_stream_spec("spec", &spec, 32); },
         ztLine("Input Value:", "ZE_STREAM_SPEC spec") + ztField(24, 23, "min_size:", "4096") +
             ztField(24, 23, "max_size:", "65536") + ztField(24, 23, "min_objects:", "16") +
             ztField(24, 23, "max_array_size:", "100") +
             ztField(24, 23, "attribute_bytes:", "8192") +
             ztField(24, 23, "shape_point_bytes:", "2048") + ztField(24, 23, "blob_byte:", "1") +
             ztField(24, 23, "max_bytes_per_blob:", "1048576")},
        {"clob", [&] { ZES_apitrace_clob_info("*clob", &clob, 64); },
         ztLine("Output Value:", "ZE_CLOB_INFO *clob") + ztField(24, 16, "clob_length:", "6") +
             ztField(24, 16, "clob_buffer:", "abc")},
        {"empty clob", [&] { ZES_apitrace_clob_info("clob_val", &empty_clob, 32); },
         ztLine("Input Value:", "ZE_CLOB_INFO clob_val") + ztField(24, 16, "clob_length:", "0") +
             ztField(24, 16, "clob_buffer:", "")},
        {"nclob address", [&] { ZES_apitrace_nclob_info("nclob", &nclob, 256); },
         ztLine("Output Address:", "ZE_NCLOB_INFO nclob ADDR")},
        {"nclob value writes nothing", [&] { ZES_apitrace_nclob_info("nclob", &nclob, 64); }, ""},
        {"null nclob", [&] { ZES_apitrace_nclob_info("nclob_val", nullptr, 128); },
         ztLine("Input Address:", "ZE_NCLOB_INFO nclob_val NULL")},
        {"missing name list", [&] { ZES_apitrace_absent_list("columns", no_names, 128); },
         ztLine("Input Address:", "STRING columns NULL")},
        {"name list present", [&] { ZES_apitrace_absent_list("columns", &no_names, 128); }, ""},
    };
    // The comparison is for equal text, not for a part of it, so an extra line fails as surely as
    // a missing one. Rows whose expected text is empty prove that the printer wrote nothing.
    for (const Case& c : cases)
        EXPECT_EQ(on.written(c.print), c.lines) << c.what;
}

// A connection prints 13 lines: header, five connection lines, the release
// line, five release lines and the concurrency line.
TEST(CallTrace, AConnectionPrintsItsServerReleaseAndPolicy) {
    CallTraceOn on;
    CtRecord rec;
    rec.r->server_pid = 4711;
    std::strcpy(rec.r->server_name, "mapper");
    std::strcpy(rec.r->instance_name, "5151");
    ctWide(rec.r->user_name, "zel");
    // A password has to be present for the last check of this test to mean anything; with an empty
    // one its absence from the text would prove nothing.
    ctWide(rec.r->password, "S3cret-pw");
    // The release prints field by field: 9, 2 and 1 as major, minor and bug version, and 92011 as
    // the release number. The description in the middle is left empty here and filled by the next
    // statement, as it is an array of wide characters.
    rec.r->server_release = ZE_RELEASEW{9, 2, 1, {}, 92011, 0};
    ctWide(rec.r->server_release.desc, "9.2.1");
    // Policy 3 must come out under its name, ZE_LOCK_POLICY, on the last line.
    rec.r->concurrency_policy = 3;
    const std::string text = on.written([&] { ZES_apitrace_connection("handle", rec.r, 32); });
    EXPECT_EQ(text,
              ztLine("Input Value:", "ZE_CONNECTION handle") +
                  ztField(24, 19, "server pid:", "4711") + ztField(24, 19, "use_xdr:", "FALSE") +
                  ztField(24, 19, "server:", "mapper") + ztField(24, 19, "instance:", "5151") +
                  ztField(24, 19, "user:", "zel") + ztField(24, 19, "release:", "") +
                  ztField(28, 19, "major release:", "9") + ztField(28, 19, "minor release:", "2") +
                  ztField(28, 19, "bug version:", "1") + ztField(28, 19, "description:", "9.2.1") +
                  ztField(28, 19, "release number:", "92011") +
                  ztField(24, 19, "concurrency:", "ZE_LOCK_POLICY"));
    // The equality above already rules the password out. This check stays useful if the expected
    // lines are ever changed along with the printer.
    EXPECT_EQ(text.find("S3cret"), std::string::npos);
}

// The frame of a traced entry: header, inputs, outputs and the Return line
// with C and V; the header alone with C; nothing with the trace off. A
// void entry writes no Return line; a new record prints only after a call
// that made it.
TEST(CallTrace, TracedEntriesWriteTheirFrame) {
    // Shared by the blocks below. Each successful allocation overwrites it and is matched by one
    // free, so between the blocks it holds an old address that must not be used.
    ZE_SQL_CONSTRUCTW* c = nullptr;
    {
        // Each mode gets a block of its own, so that one trace has ended before the next is
        // switched on; a second switch-on during a running trace would be refused.
        CallTraceOn on("CV");
        CtRecord rec;
        // The inputs are written before the call, and the Output Address line after it, once there
        // is a new record to show. The Return line comes last.
        EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_sql_construct_allocW(2, &c), 0); }),
                  "\n~~Function: ZE_sql_construct_alloc\n" +
                      ztLine("Input Value:", "LONG num_tables 2") +
                      ztLine("Input Address:", "ZE_SQL_CONSTRUCT constructor ADDR") +
                      ztLine("Output Address:", "ZE_SQL_CONSTRUCT *constructor ADDR") +
                      "Return:                 0 \n");
        EXPECT_EQ(on.written([&] { ZE_sql_construct_freeW(c); }),
                  "\n~~Function: ZE_sql_construct_free\n" +
                      ztLine("Input Address:", "ZE_SQL_CONSTRUCT constructor ADDR"));
        // The failing call shows both halves of the rule: the inputs are written with the null
        // pointer as NULL, the Output Address line is missing because nothing was made, and the
        // Return line carries the code -65.
        EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_sql_construct_allocW(1, nullptr), -65); }),
                  "\n~~Function: ZE_sql_construct_alloc\n" +
                      ztLine("Input Value:", "LONG num_tables 1") +
                      ztLine("Input Address:", "ZE_SQL_CONSTRUCT constructor NULL") +
                      "Return:                 -65 \n");
    }
    {
        // Without V the arguments go, and the Return line goes with them, so the header is the
        // whole text.
        CallTraceOn on("C");
        CtRecord rec;
        EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_sql_construct_allocW(2, &c), 0); }),
                  "\n~~Function: ZE_sql_construct_alloc\n");
        // This free is outside on.written, so its own header does not disturb the text compared
        // above.
        ZE_sql_construct_freeW(c);
    }
    {
        CallTraceOn on("CVH");
        CtRecord rec;
        const std::string text = on.written([&] { EXPECT_EQ(ZE_sql_construct_allocW(2, &c), 0); });
        ZE_sql_construct_freeW(c);
        // Times differ from run to run, so a pattern is used in place of fixed text. H puts a time
        // block after the header and another after the Return line, each with seconds and a clock
        // reading to three decimals. The middle is (.|\n)* because a dot alone does not match a
        // line end in this grammar.
        const std::regex timed(
            "\n~~Function: ZE_sql_construct_alloc\n"
            "\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\.[0-9]{3}\\]\n"
            "(.|\n)*Return:                 0 \n"
            "\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\.[0-9]{3}\\]\n");
        EXPECT_TRUE(std::regex_match(text, timed)) << text;
        // The path is kept here so that the same file can be measured once the trace has been
        // switched off.
        const std::string path = on.path();
        ZE_trace_off();
        // Off: the call answers as before and nothing is written.
        const size_t size = ZelTestDir::read(path).size();
        EXPECT_EQ(ZE_sql_construct_allocW(2, &c), 0);
        ZE_sql_construct_freeW(c);
        // The size is compared before and after two calls that would each have written a header,
        // so equal sizes mean that neither touched the file.
        EXPECT_EQ(ZelTestDir::read(path).size(), size);
    }
}

// A connection's password never reaches the trace: the STRING line of the
// password reads eight asterisks; the refused call still answers its code.
TEST(CallTrace, APasswordIsNeverWritten) {
    // V is needed for this test: with the header alone no argument would be written and the
    // password could not show up anyway.
    CallTraceOn on("CV");
    ZE_ERRORW err = {};
    ZE_CONNECTION conn = nullptr;
    std::string text = on.written([&] {
        // Unlike the refused connection in the environment test, this one is given a place for the
        // handle and gets as far as -9. The instance and the database are null to show their NULL
        // lines between the texts.
        EXPECT_EQ(ZE_connection_createW(u"nohost", nullptr, nullptr, u"no user", u"S3cret-pw", &err,
                                        &conn),
                  -9);
    });
    // The block is searched for and not compared with the whole text. What is fixed is that these
    // lines follow one another without a break, from the header to the handle's address.
    EXPECT_NE(text.find("\n~~Function: ZE_connection_create\n" +
                        ztLine("Input Value:", "STRING server 'nohost'") +
                        ztLine("Input Value:", "STRING instance NULL") +
                        ztLine("Input Value:", "STRING database NULL") +
                        ztLine("Input Value:", "STRING username 'no user'") +
                        ztLine("Input Value:", "STRING password '********'") +
                        ztLine("Input Address:", "ZE_ERROR error ADDR") +
                        ztLine("Input Address:", "ZE_CONNECTION handle ADDR")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Return:                 -9 \n"), std::string::npos);
    // "*handle" would name the new connection, which is written after a successful call. None was
    // made, so the name must not appear.
    EXPECT_EQ(text.find("*handle"), std::string::npos);
    EXPECT_EQ(text.find("S3cret"), std::string::npos);
}

// The shape search table's entries: the create form prints the new table
// by address and by value; counts come back on the Return line; an input
// array prints each element.
TEST(CallTrace, ShapeSearchTableEntriesWriteTheirLines) {
    CallTraceOn on("CV");
    // Held for the whole test, since the entries below need an open connection record.
    crtest::CrOpenConnection open;
    ZE_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    // The three numbers return in the trace as falsex, falsey and xyunits with five decimals each.
    // The origin of -1000 leaves room for the extent from 0 to 1000 used below.
    SgCoordRefSetXY(ref, -1000, -1000, 1);
    const ZE_ENVELOPE extent = {0, 0, 1000, 1000};
    ZE_STABLE table = nullptr;
    std::string text = on.written([&] { EXPECT_EQ(ZE_stable_create(&extent, ref, &table), 0); });
    EXPECT_NE(text.find(ztLine("Input Value:", "ZE_ENVELOPE extent")), std::string::npos);
    EXPECT_NE(text.find(ztLine("Input Value:", "ZE_COORDREF coord_ref")), std::string::npos);
    EXPECT_NE(text.find(ztField(24, 16, "falsex:", "-1000.00000") +
                        ztField(24, 16, "falsey:", "-1000.00000") +
                        ztField(24, 16, "xyunits:", "1.00000")),
              std::string::npos)
        << text;
    // One unbroken run shows the order around the call: the caller's pointer by address, then
    // after the call the new table by address and by value, then the Return line. A new table has
    // the extent it was given and no shapes.
    EXPECT_NE(
        text.find(ztLine("Input Address:", "ZE_STABLE sHandle ADDR") +
                  ztLine("Output Address:", "ZE_STABLE *sHandle ADDR") +
                  ztLine("Output Value:", "ZE_STABLE *sHandle") + ztField(24, 0, "extent:", "") +
                  ztField(28, 12, "minx:", "0.00000") + ztField(28, 12, "miny:", "0.00000") +
                  ztField(28, 12, "maxx:", "1000.00000") + ztField(28, 12, "maxy:", "1000.00000") +
                  ztField(24, 16, "num_shapes:", "0") +
                  ztField(24, 16, "concurrency:", "ZE_UNPROTECTED_POLICY") +
                  "Return:                 0 \n"),
        std::string::npos)
        << text;
    // Each round replaces the text, so the checks after the loop see the third shape only. The
    // three shapes have the same size, so any of them would give the same area and length.
    for (LONG id = 1; id <= 3; ++id) {
        crtest::CrShpRecord r;
        r.type = 5;
        const double x = 100.0 * id;
        // One closed ring of x, y pairs whose last point repeats the first. For id 1 it runs
        // (100,100), (100,120), (120,120), (120,100), (100,100): a square of side 20, hence the
        // area 20 * 20 = 400 and the length 4 * 20 = 80 expected below.
        r.parts.push_back({x, x, x, x + 20, x + 20, x + 20, x + 20, x, x, x});
        ZE_SHAPE s = crtest::crEngineShape(ref, r);
        text = on.written([&] { EXPECT_EQ(ZE_stable_add_shape(table, s, id, nullptr), 0); });
        // The shape is freed right after it is added. The count asked for below must still be 3.
        ZE_shape_free(s);
    }
    EXPECT_NE(text.find(ztField(24, 18, "area:", "400.00000")), std::string::npos) << text;
    EXPECT_NE(text.find(ztField(24, 18, "length:", "80.00000")), std::string::npos) << text;
    EXPECT_NE(text.find(ztField(24, 18, "shape_type:", "AREA")), std::string::npos) << text;
    // This entry returns the count itself and not a status, so a Return line of 3 is a success
    // here.
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_stable_get_num_shapes(table), 3); }),
              "\n~~Function: ZE_stable_get_num_shapes\n" +
                  ztLine("Input Address:", "ZE_STABLE sHandle ADDR") +
                  "Return:                 3 \n");
    ZE_FILTER filters[2] = {};
    filters[0].filter_type = ZE_ID_FILTER;
    filters[0].method = SM_ENVP;
    // Type 9 and method 14 have no names and must print as UNKNOWN. The method line is expected
    // directly after the type line, since for an unknown type the printer has no id or shape
    // fields it could write between them.
    filters[1].filter_type = 9;
    filters[1].method = 14;
    // The result is not checked, because only the lines count here: the number, the array's
    // address, then each filter with its index.
    text = on.written([&] { ZE_stable_searchW(table, 2, filters, nullptr, nullptr); });
    EXPECT_NE(text.find(ztLine("Input Value:", "SHORT num_filters 2") +
                        ztLine("Input Address:", "ZE_FILTER filters ADDR") +
                        ztLine("Input Value:", "ZE_FILTER filters[0]")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(ztLine("Input Value:", "ZE_FILTER filters[1]")), std::string::npos);
    EXPECT_NE(
        text.find(ztField(24, 11, "type:", "UNKNOWN") + ztField(24, 11, "method:", "UNKNOWN")),
        std::string::npos);
    EXPECT_NE(text.find(ztLine("Input Value:", "FUNCTION func NULL")), std::string::npos);
    EXPECT_EQ(on.written([&] { ZE_stable_free(table); }),
              "\n~~Function: ZE_stable_free\n" +
                  ztLine("Input Address:", "ZE_STABLE sHandle ADDR"));
    // The coordinate reference was handed to the table and to the shapes, so it is freed after all
    // of them.
    SgCoordRefFree(ref);
}

// A query description and its from and where parts: the description's
// lines, the joins with their tables by address, the constraints by kind,
// and the values bound to an attribute constraint.
TEST(CallTrace, QueryDescriptionsPrintTheirParts) {
    CallTraceOn on;
    _ZE_QueryInfo q;
    // The initializer has to succeed before any field is read. It also supplies the three parts
    // that print as addresses below and the query type that prints as ZE_QUERYTYPE_JSFA.
    ASSERT_EQ(ZES_initialize_queryinfo(&q), 0);
    WCHAR column[8], order[8];
    ctWide(column, "NAME");
    ctWide(order, "NAME");
    WCHAR* columns[] = {column};
    q.num_columns = 1;
    // The description borrows the local arrays here and is never passed to a free call; handing it
    // to one would have it release memory from the stack.
    q.columns = columns;
    q.orderby = order;
    // The select, from and where parts are written as addresses only, which keeps this print
    // short. Their contents come from the printers called further down.
    EXPECT_EQ(on.written([&] { ZES_apitrace_query_info("query_info", &q, 64); }),
              ztLine("Output Value:", "ZE_QUERYINFO query_info") + ztField(28, 15, "logfile:", "") +
                  ztField(28, 15, "groupby:", "") + ztField(28, 14, "having:", "") +
                  ztField(28, 19, "orderby:", "NAME") +
                  ztLine("Input Address:", "ZE_QUERYSELECT select_info ADDR") +
                  ztLine("Input Address:", "ZE_QUERYFROM from_info ADDR") +
                  ztLine("Input Address:", "ZE_QUERYWHERE where_info ADDR") +
                  ztField(28, 19, "num_columns:", "1") + ztField(28, 18, "columns:", "") +
                  ztField(31, 0, "", "NAME") + ztField(28, 19, "construct:", "") +
                  ztField(28, 19, "query_type:", "ZE_QUERYTYPE_JSFA") +
                  ztField(28, 13, "by_clause:", "") + ztField(28, 19, "num_hints:", "0") +
                  ztField(28, 12, "hints:", "") + ztField(28, 15, "logfile:", "") +
                  ztField(28, 19, "num_xpath_exprs:", "0"));

    _ZE_QueryTable left = {}, right = {};
    ctWide(left.name, "roads");
    ctWide(left.alias, "r");
    ctWide(right.name, "towns");
    ctWide(right.alias, "t");
    WCHAR on_clause[16];
    ctWide(on_clause, "r.id = t.id");
    // The order is left table, join type, constraint type, condition, right table. The 1 and the 0
    // are printed as plain numbers.
    ZE_QUERYJOIN join = {&left, 1, 0, on_clause, &right};
    // The count of 1 goes with the address of the single join; a list of several would need them
    // side by side in an array.
    _ZE_QueryFrom from = {{'Q', 'u', 'F', 0}, 1, 1, &join};
    EXPECT_EQ(on.written([&] { ZES_apitrace_query_from("from_info", &from, 32); }),
              ztLine("Input Value:", "ZE_QUERYFROM from_info") +
                  "         Join mode:       1\n"
                  "Number of elements:       1\n"
                  "             Joins:         \n"
                  "            Left table:      \n" +
                  ztLine("Input Address:", "ZE_QUERYTABLE query_table ADDR") +
                  "              Join type:    1\n"
                  "        Constraint_type:    0\n"
                  "         Join condition:    r.id = t.id\n"
                  "             Right table:      \n" +
                  ztLine("Input Address:", "ZE_QUERYTABLE query_table ADDR"));
    // Here the table's name and alias appear, which the join above gave by address only. This
    // printer writes no header line for a value.
    EXPECT_EQ(on.written([&] { ZES_apitrace_query_table("query_table", &left, 32); }),
              "             Name:        roads\n"
              "             Alias:        r\n");

    ZE_QUERYCONSTRAINT constraints[2];
    // The constraint holds a union of its kinds, so all its bytes are cleared before a kind is
    // chosen. Fields the test does not set, such as the column of the XML constraint, then print
    // as empty.
    std::memset(constraints, 0, sizeof constraints);
    constraints[0].constraint_type = ZE_CONSTRAINT_ATTRIBUTE;
    WCHAR clause[16], street[20];
    ctWide(clause, "POP > :1");
    // The two blanks at the end are there on purpose: the expected line reads "Main St" without
    // them, so text values are trimmed at the end.
    ctWide(street, "Main St  ");
    LONG seven = 7;
    // A negative indicator marks the parameter as null. The third value points at seven all the
    // same, and its line must stay empty, which shows that the indicator wins over the pointer.
    SHORT null_indicator = -1;
    // Types and values run side by side, and num_parameters is the length of both. The type
    // decides how a value is read: a number for the first, text for the second.
    ZE_INPUT_DESC types[3] = {{ZE_INT32_TYPE, 4}, {ZE_STRING_TYPE, 20}, {ZE_INT16_TYPE, 2}};
    ZE_PARAM_VALUE values[3] = {{&seven, nullptr, nullptr, 0},
                                {street, nullptr, nullptr, 0},
                                {&seven, nullptr, &null_indicator, 0}};
    _ZE_AttributeConstraint& a = constraints[0].u.attribute;
    a.where_clause = clause;
    a.num_parameters = 3;
    a.param_types = types;
    a.param_values = values;
    // constraint_type says which member of the union is valid, so it must agree with the member
    // filled in below. It prints as 3 here and as 0 for the attribute constraint.
    constraints[1].constraint_type = ZE_CONSTRAINT_XML;
    WCHAR xpath[8];
    ctWide(xpath, "/a/b");
    constraints[1].u.xml.xpath = xpath;
    ctWide(constraints[1].u.xml.table, "docs");
    _ZE_QueryWhere where = {{'Q', 'u', 'W', 0}, 2, constraints};
    EXPECT_EQ(on.written([&] { ZES_apitrace_query_where("where_info", &where, 32); }),
              "     num_constraints: 2\n"
              "      constraint_type:    0\n" +
                  ztLine("Input Address:", "ZE_ATTRIBUTECONSTRAINT attribute_constraint ADDR") +
                  "      constraint_type:    3\n" +
                  ztLine("Input Address:", "ZE_XMLCONSTRAINT xml_constraint ADDR"));
    EXPECT_EQ(on.written([&] { ZES_apitrace_attributeconstraint("a", &a, 32); }),
              "                     where_clause: POP > :1\n"
              "                    num_parameters: 3\n"
              "                zel_type:       ZE_INT32_TYPE\n"
              "                    size:       4\n"
              "                   value:       7\n"
              "                zel_type:       ZE_STRING_TYPE\n"
              "                    size:       20\n"
              "                   value:       Main St\n"
              "                zel_type:       ZE_INT16_TYPE\n"
              "                    size:       2\n"
              "               value:       \n");
    EXPECT_EQ(on.written([&] { ZES_apitrace_xmlconstraint("x", &constraints[1].u.xml, 32); }),
              " XPath expression: /a/b\n"
              "           Table: docs\n"
              "          Column: \n");
    // A null description still gets the usual header line with NULL, although a present one is
    // printed without a header.
    EXPECT_EQ(on.written([&] { ZES_apitrace_query_where("where_info", nullptr, 32); }),
              ztLine("Input Value:", "ZE_QUERYWHERE where_info NULL"));
}

// The query description and column description entries: the lines each
// row gives before and after the call, input arrays element by element
// (a table's alias right after it, only where one is given), output arrays
// after the call, held texts by address, frees without a Return line, and
// narrow calls traced once under the wide call's name.
TEST(CallTrace, QueryAndColumnDescriptionEntriesWriteTheirLines) {
    CtRecord record;
    CallTraceOn on;
    const std::string ok = "Return:                 0 \n";
    // std::string::compare cuts the range to the text's length, so a text shorter than the head
    // simply compares unequal.
    auto starts = [](const std::string& text, const std::string& head) {
        return text.compare(0, head.size(), head) == 0;
    };
    // The size must be tested first. The subtraction is unsigned, so a text shorter than the tail
    // would wrap to a huge position and compare would throw.
    auto ends = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() &&
               text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    const std::string qiIn = ztLine("Input Address:", "ZE_QUERYINFO query_info ADDR");
    const std::string qiOut = ztLine("Output Value:", "ZE_QUERYINFO query_info");

    ZE_QUERYINFO q = nullptr;
    // An ASSERT inside a lambda returns from the lambda and not from the test. The test goes on,
    // but the failure is still recorded.
    std::string text = on.written([&] { ASSERT_EQ(ZE_queryinfo_create(&q), 0); });
    EXPECT_TRUE(starts(text, "\n~~Function: ZE_queryinfo_create\n" + qiIn +
                                 ztLine("Output Address:", "ZE_QUERYINFO *query_info ADDR") +
                                 ztLine("Output Value:", "ZE_QUERYINFO *query_info") +
                                 ztField(28, 15, "logfile:", "")))
        << text;
    EXPECT_TRUE(ends(text, ok)) << text;

    WCHAR roads[8], towns[8], r[2];
    ctWide(roads, "roads");
    ctWide(towns, "towns");
    ctWide(r, "r");
    WCHAR* tables[] = {roads, towns};
    // The second table has no alias. The null must give no aliases[1] line at all, not a NULL one,
    // so the record's lines follow tables[1] directly.
    WCHAR* aliases[] = {r, nullptr};
    text = on.written([&] { EXPECT_EQ(ZE_queryinfo_set_tablesW(q, 2, tables, aliases), 0); });
    EXPECT_TRUE(starts(text, "\n~~Function: ZE_queryinfo_set_tables\n" + qiIn +
                                 ztLine("Input Value:", "LONG num_tables 2") +
                                 ztLine("Input Value:", "STRING tables[0] 'roads'") +
                                 ztLine("Input Value:", "STRING aliases[0] 'r'") +
                                 ztLine("Input Value:", "STRING tables[1] 'towns'") + qiOut))
        << text;
    // In the record itself the alias stands behind its table on the same line, "roads r", and
    // towns stands alone.
    EXPECT_NE(text.find(ztField(31, 0, "", "roads r") + ztField(31, 0, "", "towns")),
              std::string::npos)
        << text;
    EXPECT_TRUE(ends(text, ok)) << text;

    // No line of the record before the call, its contents after it.
    text = on.written([&] { EXPECT_EQ(ZE_queryinfo_set_query_type(q, 3), 0); });
    EXPECT_TRUE(starts(text, "\n~~Function: ZE_queryinfo_set_query_type\n" +
                                 ztLine("Input Value:", "LONG query_type 3") + qiOut))
        << text;
    EXPECT_NE(text.find(ztField(28, 19, "query_type:", "ZE_QUERYTYPE_JSF")), std::string::npos);

    // The narrow call is traced once, as the wide one.
    text = on.written([&] { EXPECT_EQ(ZE_queryinfo_set_where_clause(q, "id > 3"), 0); });
    EXPECT_EQ(ztCalls(text).size(), 1u) << text;
    EXPECT_TRUE(starts(text, "\n~~Function: ZE_queryinfo_set_where_clause\n" + qiIn +
                                 ztLine("Input Address:", "STRING where_clause ADDR") +
                                 ztLine("Input Value:", "STRING where_clause 'id > 3'") + qiOut))
        << text;
    // The getter hands out the text it holds, not one to keep: this test does not free the
    // pointer, and it is not used once the query description is gone.
    const WCHAR* held = nullptr;
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_queryinfo_get_where_clauseW(q, &held), 0); }),
              "\n~~Function: ZE_queryinfo_get_where_clause\n" + qiIn +
                  ztLine("Input Address:", "STRING where_clause ADDR") +
                  ztLine("Output Value:", "STRING where_clause 'id > 3'") + ok);

    WCHAR name[8];
    ctWide(name, "NAME");
    WCHAR* columns[] = {name};
    ASSERT_EQ(ZE_queryinfo_set_columnsW(q, 1, columns), 0);
    // Started at -1 so that the 1 in the trace can only come from the call.
    LONG n = -1;
    WCHAR** got = nullptr;
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_queryinfo_get_columnsW(q, &n, &got), 0); }),
              "\n~~Function: ZE_queryinfo_get_columns\n" + qiIn +
                  ztLine("Input Address:", "LONG num_columns ADDR") +
                  ztLine("Input Address:", "STRING columns ADDR") +
                  ztLine("Output Value:", "LONG num_columns 1") +
                  ztLine("Output Value:", "STRING columns[0] 'NAME'") + ok);
    // The wide list goes back through the wide free call with the count that came with it; the
    // narrow list below has its own.
    EXPECT_EQ(on.written([&] { ZE_queryinfo_free_columnsW(n, got); }),
              "\n~~Function: ZE_queryinfo_free_columns\n" +
                  ztLine("Input Address:", "STRING columns ADDR"));
    CHAR** narrow_columns = nullptr;
    n = -1;
    text = on.written([&] { EXPECT_EQ(ZE_queryinfo_get_columns(q, &n, &narrow_columns), 0); });
    ASSERT_EQ(ztCalls(text).size(), 1u) << text;
    EXPECT_EQ(ztCalls(text)[0].name, "ZE_queryinfo_get_columns");
    EXPECT_NE(text.find(ztLine("Output Value:", "STRING columns[0] 'NAME'")), std::string::npos);
    // The count is asserted before the first element is read, as an empty list would have none.
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(narrow_columns[0], "NAME");
    ZE_queryinfo_free_columns(n, narrow_columns);

    // A where clause of an attribute constraint by address only; a raster
    // constraint refused and traced.
    ZE_ATTRIBUTECONSTRAINT a = nullptr;
    ASSERT_EQ(ZE_attributeconstraint_create(&a), 0);
    WCHAR clause[16];
    ctWide(clause, "POP > :1");
    text = on.written([&] { EXPECT_EQ(ZE_attributeconstraint_set_where_clauseW(a, clause), 0); });
    EXPECT_TRUE(
        starts(text, "\n~~Function: ZE_attributeconstraint_set_where_clause\n" +
                         ztLine("Input Address:", "ZE_ATTRIBUTECONSTRAINT attr_constraint ADDR") +
                         ztLine("Input Address:", "STRING where_clause ADDR") +
                         "                     where_clause: POP > :1\n"))
        << text;
    ZE_QUERYWHERE w = nullptr;
    ASSERT_EQ(ZE_querywhere_create(&w), 0);
    // A refused call still prints the where part as it stands afterwards, and num_constraints of 0
    // shows that nothing was added.
    text = on.written([&] { EXPECT_EQ(ZE_querywhere_set_raster_constraint(w, &n), -83); });
    EXPECT_TRUE(ends(text, ztLine("Input Address:", "ZE_RASCONSTRAINT raster_constraint ADDR") +
                               "     num_constraints: 0\n"
                               "Return:                 -83 \n"))
        << text;
    EXPECT_EQ(on.written([&] { ZE_querywhere_free(w); }),
              "\n~~Function: ZE_querywhere_free\n" +
                  ztLine("Input Address:", "ZE_QUERYWHERE where ADDR"));
    // The constraint was never added to the where part, so it has to be freed on its own.
    ZE_attributeconstraint_free(a);
    ZE_queryinfo_free(q);

    // Column descriptions.
    ZE_COLUMNINFO* column = nullptr;
    text = on.written([&] { ASSERT_EQ(ZE_columninfo_create(&column), 0); });
    EXPECT_TRUE(starts(text, "\n~~Function: ZE_columninfo_create\n" +
                                 ztLine("Input Address:", "ZE_COLUMNINFO column ADDR") +
                                 ztLine("Output Address:", "ZE_COLUMNINFO *column ADDR") +
                                 ztLine("Output Value:", "ZE_COLUMNINFO *column")))
        << text;
    const std::string colIn = ztLine("Input Address:", "ZE_COLUMNINFO column ADDR");
    // A plain setter writes its input and the return code; the record's contents are not printed
    // after it, unlike the setters of the query description above.
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_columninfo_set_size(column, 12), 0); }),
              "\n~~Function: ZE_columninfo_set_size\n" + colIn +
                  ztLine("Input Value:", "LONG size 12") + ok);
    LONG size = -1;
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_columninfo_get_size(column, &size), 0); }),
              "\n~~Function: ZE_columninfo_get_size\n" + colIn +
                  ztLine("Input Address:", "LONG size ADDR") +
                  ztLine("Output Value:", "LONG size 12") + ok);
    // A failed getter prints no output value.
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_columninfo_get_size(column, nullptr), -65); }),
              "\n~~Function: ZE_columninfo_get_size\n" + colIn +
                  ztLine("Input Address:", "LONG size NULL") + "Return:                 -65 \n");
    // The caller supplies the buffer for the narrow name, sized by the limit for column names. The
    // call is traced once, as with the other narrow entries.
    CHAR narrow[ZE_MAX_COLUMN_LEN];
    text = on.written([&] { EXPECT_EQ(ZE_columninfo_get_name(column, narrow), 0); });
    ASSERT_EQ(ztCalls(text).size(), 1u) << text;
    EXPECT_EQ(ztCalls(text)[0].name, "ZE_columninfo_get_name");
    ZE_COLUMNINFO* copy = nullptr;
    ASSERT_EQ(ZE_columninfo_create(&copy), 0);
    text = on.written([&] { EXPECT_EQ(ZE_columninfo_duplicate(column, copy), 0); });
    EXPECT_TRUE(starts(text, "\n~~Function: ZE_columninfo_duplicate\n" +
                                 ztLine("Input Address:", "ZE_COLUMNINFO src_columninfo ADDR") +
                                 ztLine("Input Value:", "ZE_COLUMNINFO src_columninfo")))
        << text;
    // The source is printed with all its fields, but the target just by address: the text ends
    // with that address line and the return code, with no field line of the target between them.
    EXPECT_TRUE(ends(text, ztField(24, 19, "vlb flag:", "0") +
                               ztLine("Input Address:", "ZE_COLUMNINFO tgt_columninfo ADDR") + ok))
        << text;
    EXPECT_EQ(on.written([&] { ZE_columninfo_free(copy); }),
              "\n~~Function: ZE_columninfo_free\n" + colIn);
    ZE_columninfo_free(column);
}

// Threads calling traced entries while another switches the trace on and
// off: every call answers as untraced, and every file holds whole lines of
// whole halves (no half written into a closed file, none torn).
// Stream entries refused before the server is asked: a null stream
// pointer, null and present name lists, id lists (count before the list,
// no element lines for a count of 0), the ordered update's order, and the
// flush that is never traced.
TEST(CallTrace, StreamEntriesWriteTheirLines) {
    CallTraceOn on;
    // Gives the calls an open connection record. The stream entries below are still refused, as
    // they are given no stream.
    CtRecord c;
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto addr = [](const std::string& rest) { return ztLine("Input Address:", rest); };
    auto ret = [](int rc) { return "Return:                 " + std::to_string(rc) + " \n"; };
    const std::string no_stream = addr("ZE_STREAM stream NULL");
    EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_stream_create(c.r, nullptr), -65); }),
              "\n~~Function: ZE_stream_create\n" + addr("ZE_CONNECTION handle ADDR") + no_stream +
                  ret(-65));
    const WCHAR* cols[] = {u"id", u"name", u"note"};
    // Where the exact code is not the point, the test takes it from the call and expects the same
    // number on the Return line. The lines stay checked even if a refusal changes its code.
    int rc = 0;
    std::string text = on.written([&] { rc = ZE_stream_insert_tableW(nullptr, u"t", 3, cols); });
    EXPECT_EQ(text, "\n~~Function: ZE_stream_insert_table\n" + no_stream + in("STRING table 't'") +
                        in("SHORT num_attributes 3") + in("STRING columns[0] 'id'") +
                        in("STRING columns[1] 'name'") + in("STRING columns[2] 'note'") + ret(rc));
    // The count says 3 but there is no list. The trace writes one NULL line for the list and must
    // not look for three names.
    text = on.written([&] { rc = ZE_stream_insert_tableW(nullptr, u"t", 3, nullptr); });
    EXPECT_EQ(text, "\n~~Function: ZE_stream_insert_table\n" + no_stream + in("STRING table 't'") +
                        in("SHORT num_attributes 3") + addr("STRING columns NULL") + ret(rc));
    const LONG ids[] = {5, 9};
    // The list is present but the count is 0, so its address is written and no element is read,
    // although ids holds two.
    text = on.written([&] { rc = ZE_stream_delete_by_id_listW(nullptr, u"t", ids, 0); });
    EXPECT_EQ(text, "\n~~Function: ZE_stream_delete_by_id_list\n" + no_stream +
                        in("STRING table 't'") + in("LONG id_count 0") + addr("LONG id_list ADDR") +
                        ret(rc));
    LONG feature = 3;
    // The two counts belong to different lists: 2 to the ids and 1 to the columns. cols holds
    // three names, and only columns[0] may be printed.
    text = on.written(
        [&] { rc = ZE_stream_update_orderedW(nullptr, u"t", &feature, ids, 2, 1, cols); });
    EXPECT_EQ(text, "\n~~Function: ZE_stream_update_ordered\n" + no_stream +
                        in("STRING table 't'") + in("LONG feature_id 3") + in("LONG id_count 2") +
                        addr("LONG id_list ADDR") + in("LONG id_list[0] 5") +
                        in("LONG id_list[1] 9") + in("SHORT num_attributes 1") +
                        in("STRING columns[0] 'id'") + ret(rc));
    EXPECT_EQ(on.written([&] { ZE_stream_flush_buffered_writes(nullptr); }), "");
    // A getter that fails prints its output's address only.
    ZE_INT64 big = 0;
    text = on.written([&] { rc = ZE_stream_get_int64(nullptr, 2, &big); });
    EXPECT_NE(rc, 0);
    EXPECT_EQ(text, "\n~~Function: ZE_stream_get_int64\n" + no_stream + in("SHORT column 2") +
                        addr("ZE_INT64 int64_val ADDR") + ret(rc));
    // 1 << 40 is 1099511627776, which does not fit in 32 bits, so a state cut to a LONG would show
    // at once. The name in the header has no 64 at its end.
    text = on.written([&] { rc = ZE_stream_set_state64(nullptr, 1LL << 40, 7, 2); });
    EXPECT_EQ(text, "\n~~Function: ZE_stream_set_state\n" + no_stream +
                        in("ZE_INT64 source_id 1099511627776") + in("ZE_INT64 differences 7") +
                        in("LONG difference_type 2") + ret(rc));
}

// Two threads make calls without a pause while this one switches the trace on and off 40 times.
// The calls must answer the same in either state, and each of the 40 files must hold nothing but
// complete lines.
TEST(CallTrace, SwitchingWhileOtherThreadsCallKeepsEveryFileWhole) {
    ZelTestDir dir;
    // Declared before the threads start and destroyed after they are joined, so the calls have an
    // open record for as long as they run.
    CtRecord rec;
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, done{0};
    // Runs on both threads, each with its own c. A wrong answer is counted in an atomic and
    // checked once at the end by the main thread. One step of done stands for a whole pair of
    // allocation and free.
    auto caller = [&] {
        while (!stop.load()) {
            ZE_SQL_CONSTRUCTW* c = nullptr;
            if (ZE_sql_construct_allocW(3, &c) != 0 || c == nullptr || c->num_tables != 3)
                ++wrong;
            ZE_sql_construct_freeW(c);
            ++done;
        }
    };
    std::thread a(caller), b(caller);
    for (int i = 0; i < 40; ++i) {
        // The mode alternates so that both "CV" and "CVF" are switched under load. Each success
        // makes the next number, so round i writes the file numbered i + 1.
        EXPECT_EQ(ZE_trace_on(dir.file("mt").c_str(), i % 2 ? "CV" : "CVF"), 0);
        // Some calls begin and end while the trace is on.
        const int before = done.load();
        // Waits for six more pairs. At most one pair on each of the two threads was already under
        // way when the count was read, so at least four began after the switch-on, and no file can
        // end up empty.
        while (done.load() < before + 6)
            std::this_thread::yield();
        EXPECT_EQ(ZE_trace_off(), 0);
    }
    // Must come before the joins, since the threads loop until they see it.
    stop = true;
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
    // Lists each line that may occur, as a whole. The empty first choice is for the blank line in
    // front of a header. The Return choice ends in a blank, so a line torn before its end does not
    // match.
    const std::regex line("|~~Function: ZE_sql_construct_(alloc|free)|"
                          "Input Value: +LONG num_tables 3|"
                          "(Input|Output) Address: +ZE_SQL_CONSTRUCT \\*?constructor ADDR|"
                          "Return: +0 ");
    // The directory was empty at the start, so the 40 switches made mt.001 to mt.040 without a
    // gap.
    for (int i = 1; i <= 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "mt.%03d", i);
        std::istringstream text(ztFile(dir.file(name)));
        std::string l;
        int calls = 0;
        while (std::getline(text, l)) {
            EXPECT_TRUE(std::regex_match(l, line)) << name << ": " << l;
            // Counts headers to show that the file really recorded calls; an empty file would pass
            // the check of its lines without proving anything.
            calls += l.rfind("~~Function:", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(calls, 0) << name;
    }
}

// The row lock entries on refused calls: which outputs are still written after a failure, and that
// the 32-bit and 64-bit forms share one name and one layout.
TEST(CallTrace, RowLockEntriesWriteTheirLines) {
    CallTraceOn on;
    CtRecord c;
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto addr = [](const std::string& rest) { return ztLine("Input Address:", rest); };
    auto out = [](const std::string& rest) { return ztLine("Output Value:", rest); };
    auto ret = [](int rc) { return "Return:                 " + std::to_string(rc) + " \n"; };
    const LONG ids[] = {4, 5, 6};
    // 77 is a value the calls have no reason to produce, so the trace shows whether a call wrote
    // to it.
    LONG failed = 77;
    int rc = 0;
    // The state before the count, each id, and the failed row after a
    // failure only.
    std::string text = on.written(
        [&] { rc = ZE_table_add_rowlocks64W(nullptr, u"t", 3, ids, 1LL << 33, &failed); });
    ASSERT_NE(rc, 0);
    EXPECT_EQ(text, "\n~~Function: ZE_table_add_rowlocks\n" + addr("ZE_CONNECTION handle NULL") +
                        in("STRING table 't'") + in("ZE_INT64 state_ID 8589934592") +
                        in("LONG num_locks 3") + in("LONG row_ID[0] 4") + in("LONG row_ID[1] 5") +
                        in("LONG row_ID[2] 6") + out("LONG failed_rowID 0") + ret(rc));
    // The 32-bit form is traced once, under the same name; a refused
    // removal leaves the failed row as it was.
    failed = 77;
    // The count of 0 is refused before any id is used, so there are no row_ID lines although ids
    // holds three. The 32-bit state -1 must be widened with its sign, as the trace writes it as a
    // ZE_INT64 of -1.
    text = on.written([&] { rc = ZE_table_remove_rowlocksW(c.r, u"t", 0, ids, -1, &failed); });
    EXPECT_EQ(rc, -66);
    EXPECT_EQ(text, "\n~~Function: ZE_table_remove_rowlocks\n" + addr("ZE_CONNECTION handle ADDR") +
                        in("STRING table 't'") + in("ZE_INT64 state_ID -1") +
                        in("LONG num_locks 0") + out("LONG failed_rowID 77") + ret(-66));
    // A failed listing writes no count and no locks.
    LONG n = 5;
    LONG* rows = nullptr;
    WCHAR** users = nullptr;
    text = on.written([&] { rc = ZE_table_get_rowlocksW(c.r, nullptr, &n, &rows, &users); });
    EXPECT_EQ(rc, -65);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text, "\n~~Function: ZE_table_get_rowlocks\n" + addr("ZE_CONNECTION handle ADDR") +
                        in("STRING table NULL") + ret(-65));
    text = on.written([&] { rc = ZE_table_get_rowlocks_by_userW(c.r, u"t", u"", &n, &rows); });
    EXPECT_EQ(rc, -66);
    EXPECT_EQ(text, "\n~~Function: ZE_table_get_rowlocks_by_user\n" +
                        addr("ZE_CONNECTION handle ADDR") + in("STRING table 't'") +
                        in("STRING user_name ''") + ret(-66));
    // Freeing nothing is allowed: a count of 0 with two null lists writes its inputs and, as a
    // void entry, no Return line.
    EXPECT_EQ(on.written([&] { ZE_table_free_rowlocks_listW(0, nullptr, nullptr); }),
              "\n~~Function: ZE_table_free_rowlocks_list\n" + in("LONG num_locks 0") +
                  addr("LONG row_id NULL") + addr("STRING user_name NULL"));
    // 0x101 is 257; the actions are written as a decimal number and not split into their bits.
    text = on.written([&] { rc = ZE_stream_set_rowlocking(nullptr, 0x101); });
    EXPECT_EQ(text, "\n~~Function: ZE_stream_set_rowlocking\n" + addr("ZE_STREAM stream NULL") +
                        in("LONG rowlock_actions 257") + ret(rc));
    // The lines of one lock of a listing.
    EXPECT_STREQ(ZES_trace_rowlock_text(12, u"ZEL"), "12, \"ZEL\"");
    EXPECT_STREQ(ZES_trace_rowlock_text(-3, nullptr), "-3");
}

// The table of a log-file open is text before the call only in the modes
// that send it: in the others the caller's buffer need not hold any.
TEST(CallTrace, ALogFileOpenReadsItsTableOnlyWhenItIsSent) {
    CallTraceOn on;
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    auto addr = [](const std::string& rest) { return ztLine("Input Address:", rest); };
    // Filled to the last unit without a zero. A trace that read this as text would run past the
    // end of the array, so it stands for a buffer the caller has not filled.
    WCHAR unterminated[ZE_LOGFILE_NAME_UNITS];
    for (WCHAR& w : unterminated)
        w = u'x';
    WCHAR table[] = u"ZEL.ROADS";
    // All four modes are tried. Modes 1 and 3 send the table and get real text; modes 0 and 2 get
    // the unterminated buffer and must not read it.
    for (LONG mode : {0, 1, 2, 3}) {
        // Adds the mode to each failure message of this round; without it the four rounds could
        // not be told apart.
        SCOPED_TRACE(mode);
        ZE_LOG fd = 0;
        int rc = 0;
        WCHAR* t = mode == 1 || mode == 3 ? table : unterminated;
        const std::string text =
            on.written([&] { rc = ZE_log_openW(nullptr, u"L1", t, mode, 2, &fd); });
        EXPECT_NE(rc, 0);
        // The test compares pointers, not texts: the table line is expected only when the readable
        // buffer was passed. In the other modes the trace goes from the log file's name straight
        // to the mode, with no line at all for the table.
        EXPECT_EQ(text, "\n~~Function: ZE_log_open\n" + addr("ZE_CONNECTION handle NULL") +
                            in("STRING lfname 'L1'") +
                            (t == table ? in("STRING table 'ZEL.ROADS'") : std::string()) +
                            in("LONG mode " + std::to_string(mode)) + in("LONG type 2") +
                            addr("ZE_LOG fd_ptr ADDR") +
                            "Return:                 " + std::to_string(rc) + " \n");
    }
}
