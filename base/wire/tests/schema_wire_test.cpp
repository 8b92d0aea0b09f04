// Socket forms of the server configuration, index definitions, XML tag
// arrays and XML index descriptions: hand-written byte
// fixtures, what each release reads, and hostile peers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "ZelTestDir.h"
#include "zelchanl.h"
#include "zelrecords_io.h"
#include "zelschemawire.h"
#include "zelsock.h"

namespace {

using SwBytes = std::vector<unsigned char>;

// Zeroes the whole field first, so the units after the text are terminators and no old content
// stays behind. The copy has no bound of its own: s may hold at most N - 1 units if the field is
// to stay terminated.
template <size_t N> void swSet(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// An ASCII text as the socket carries it to a current peer.
void swText(SwBytes& b, const std::string& s) {
    // An empty text is a zero length with nothing after it, not a length of 1 with a lone
    // terminator. For other texts the length counts the terminator: "/log" goes as 5, four
    // characters and a zero byte.
    if (s.empty()) {
        chtLong(b, 0);
        return;
    }
    chtLong(b, static_cast<int32_t>(s.size() + 1));
    chtBytes(b, s);
    b.push_back(0);
}

// A configuration whose every number is its own: 1000 + its place in the
// main order.
_ZE_ServerInfoRecord swSample() {
    _ZE_ServerInfoRecord s;
    ZES_initialize_serverinfo(&s);
    // The pointers stand in wire order, not in the order of the record, and the loop below numbers
    // them by position. max_connections gets 1000, layer_autolocking at index 10 gets 1010 and
    // state_autolocking at index 29 gets 1029. Moving an entry changes the bytes that
    // swSampleBytes has to match.
    LONG* order[] = {&s.max_connections,
                     &s.child_timeout,
                     &s.min_buf_size,
                     &s.max_buf_size,
                     &s.min_buf_objects,
                     &s.max_blob_size,
                     &s.blob_mem,
                     &s.autocommit,
                     &s.max_initial_feats,
                     &s.max_distinct,
                     &s.layer_autolocking,
                     &s.stream_pool_size,
                     &s.shape_pts_buf_size,
                     &s.attr_buf_size,
                     &s.raster_buf_size,
                     &s.max_array_size,
                     &s.max_array_bytes,
                     &s.max_time_diff,
                     &s.status,
                     &s.state_caching,
                     &s.tcp_keepalive,
                     &s.read_only,
                     &s.default_precision,
                     &s.tlm_interval,
                     &s.logfile_pool_size,
                     &s.min_standalone_logs,
                     &s.max_standalone_logs,
                     &s.allow_session_logfile,
                     &s.hold_logpool_tables,
                     &s.state_autolocking};
    LONG n = 1000;
    for (LONG* p : order)
        *p = n++;
    swSet(s.log_path, u"/log");
    swSet(s.temp_dir, u"/tmp");
    swSet(s.home_path, u"");
    // The 2000 and 3000 ranges keep these numbers apart from the 1000s, so a value that lands in
    // the wrong field shows in a comparison.
    s.client_count = 2001;
    s.dbms_id = 2002;
    s.dbms_properties = 2003;
    swSet(s.dbms_version, u"16.2");
    swSet(s.os_name, u"Linux");
    swSet(s.os_version, u"6");
    // These nine run from 3000 for int64_types to 3008 for disable_dc and follow the operating
    // system's version on the wire.
    LONG* tail[] = {&s.int64_types,         &s.large_id_block,  &s.small_id_block,
                    &s.errlog_mode,         &s.procstats,       &s.precision10,
                    &s.detect8x_null_shape, &s.disable_autoreg, &s.disable_dc};
    n = 3000;
    for (LONG* p : tail)
        *p = n++;
    // Both values differ from what a reader ends up with when the form leaves them out (1 and
    // 8000), so the tests can tell a value received from one filled in.
    s.trim_locking = 3;
    s.max_grids_per_feat = 9000;
    // This value has no place in swSampleBytes; it shows up in the oldest block, as the word 68.
    s.reserved68 = 68;
    return s;
}

// The main order's bytes of swSample, with the last two items as a
// release's form has them.
SwBytes swSampleBytes(int form) {
    // Built by hand rather than with the writer under test, so an error there cannot hide in the
    // expected bytes. The literals have to be kept equal to those in swSample.
    SwBytes b;
    for (LONG v = 1000; v < 1030; ++v)
        chtLong(b, v);
    swText(b, "/log");
    swText(b, "/tmp");
    swText(b, "");
    chtLong(b, 2001);
    chtLong(b, 2002);
    chtLong(b, 2003);
    swText(b, "16.2");
    swText(b, "Linux");
    swText(b, "6");
    for (LONG v = 3000; v < 3009; ++v)
        chtLong(b, v);
    // The forms are nested: form 1 ends after 3008, form 2 adds trim locking and form 3 adds the
    // grid limit after it. Form 0 has another layout, which this function does not build.
    if (form >= 2)
        chtLong(b, 3);
    if (form >= 3)
        chtLong(b, 9000);
    return b;
}

TEST(SchemaWire, ServerConfigurationFormsByRelease) {
    // The cases sit on the edges where the form changes. The form does not simply grow with the
    // release: 89999 has form 3 while 90000 is back to form 1, so there are two rising runs, 89001
    // to 89105 and 90000 to 92009. One threshold comparison cannot replace the lookup.
    struct Case {
        LONG release;
        int form;
    } cases[] = {{92011, 3}, {92009, 3}, {92008, 2}, {92007, 1}, {90000, 1}, {89999, 3},
                 {89105, 3}, {89104, 2}, {89103, 1}, {89002, 1}, {89001, 0}, {0, 0}};
    const _ZE_ServerInfoRecord s = swSample();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        EXPECT_EQ(ZES_serverinfo_wire_form(c.release), c.form);
        // Form 0 is the fixed block with its own layout, checked in the next test.
        if (c.form == 0)
            continue;
        ChanlTestPair p(c.release);
        ASSERT_EQ(CH_write_serverInfo(p.client, &s), 0);
        SwBytes want = swSampleBytes(c.form);
        EXPECT_EQ(p.rawFromClient(want.size()), want);
        // The comparison above takes as many bytes as expected; this one catches a writer that
        // sends more, such as a form 3 item to a form 2 peer.
        EXPECT_TRUE(p.serverIdle());
        // A reader of the same release.
        p.rawToClient(want);
        _ZE_ServerInfoRecord back;
        // The record starts as garbage instead of initialized, so the reader has to set each field
        // checked below by itself, including those its form does not carry.
        std::memset(&back, 0x5a, sizeof back);
        ASSERT_EQ(CH_read_serverInfo(p.client, &back), 0);
        EXPECT_EQ(back.max_connections, 1000);
        EXPECT_EQ(back.layer_autolocking, 1010);
        EXPECT_EQ(back.state_autolocking, 1029);
        EXPECT_EQ(std::u16string(back.temp_dir), u"/tmp");
        EXPECT_EQ(back.home_path[0], 0);
        EXPECT_EQ(std::u16string(back.os_name), u"Linux");
        EXPECT_EQ(back.disable_dc, 3008);
        // At release 92008 (form 2) trim locking arrives as 3 but the grid limit is filled in as
        // 8000; at 92007 (form 1) both are filled in, as 1 and 8000.
        EXPECT_EQ(back.trim_locking, c.form >= 2 ? 3 : 1);
        EXPECT_EQ(back.max_grids_per_feat, c.form >= 3 ? 9000 : 8000);
    }
}

TEST(SchemaWire, ServerConfigurationOldestBlock) {
    _ZE_ServerInfoRecord s = swSample();
    // The accented letter makes the code page matter: it has to come out as the single byte 0xe9
    // and turn back into the same unit on reading.
    swSet(s.home_path, u"/h\u00e9");
    ChanlTestPair p(89001);
    ASSERT_EQ(CH_write_serverInfo(p.client, &s), 0);
    // The first 38 words in record order, then the paths in the client's
    // code page (Latin-1 here) in fields of 512 bytes.
    SwBytes want;
    // Words 1 to 7 and word 21 are fields that swSample does not set. Word 17, at byte 68, carries
    // reserved68. The value 1010 of layer_autolocking does not occur in this block, so nothing is
    // checked for that field after the read.
    LONG words[38] = {1000, 0,    0,    0,    0,    0,    0,    0,    1001, 1002, 1003, 1004, 1005,
                      1006, 1007, 1008, 1009, 68,   1011, 1012, 1013, 0,    1014, 1015, 1016, 1017,
                      1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029};
    for (LONG w : words)
        chtLong(want, w);
    // One buffer serves all three paths and is zeroed before each reuse, because the fields are
    // padded with zeros to 512 bytes and the rest of an earlier path would otherwise show in the
    // next.
    SwBytes path(512, 0);
    std::memcpy(path.data(), "/log", 4);
    want.insert(want.end(), path.begin(), path.end());
    std::fill(path.begin(), path.end(), 0);
    std::memcpy(path.data(), "/tmp", 4);
    want.insert(want.end(), path.begin(), path.end());
    std::fill(path.begin(), path.end(), 0);
    path[0] = '/';
    path[1] = 'h';
    path[2] = 0xe9;
    want.insert(want.end(), path.begin(), path.end());
    // 38 words of 4 bytes and three paths of 512 make 152 + 1536 = 1688 bytes. This checks the
    // fixture against the constant before it is compared with the writer's output.
    ASSERT_EQ(want.size(), static_cast<size_t>(ZE_SERVERINFO_TECHPRV_BYTES));
    EXPECT_EQ(p.rawFromClient(want.size()), want);
    // The reader keeps what the block lacks and sets trim locking 1.
    p.rawToClient(want);
    _ZE_ServerInfoRecord back;
    ZES_initialize_serverinfo(&back);
    // Marker values for two fields outside the block. They must survive the read, unlike in forms
    // 1 and 2, where the grid limit is replaced by 8000.
    back.max_grids_per_feat = 4321;
    back.dbms_id = 77;
    ASSERT_EQ(CH_read_serverInfo(p.client, &back), 0);
    EXPECT_EQ(back.max_connections, 1000);
    EXPECT_EQ(back.reserved68, 68);
    EXPECT_EQ(back.state_autolocking, 1029);
    EXPECT_EQ(std::u16string(back.home_path), u"/h\u00e9");
    EXPECT_EQ(back.trim_locking, 1);
    EXPECT_EQ(back.max_grids_per_feat, 4321);
    EXPECT_EQ(back.dbms_id, 77);
}

TEST(SchemaWire, ServerConfigurationTextsOutsideTheirField) {
    // A peer's operating-system name of 64 characters does not fit the
    // field of 64 units with its terminator: refused, the channel in step.
    SwBytes b = swSampleBytes(3);
    ChanlTestPair p(92011);
    SwBytes bad;
    for (LONG v = 1000; v < 1030; ++v)
        chtLong(bad, v);
    swText(bad, "/log");
    swText(bad, "/tmp");
    swText(bad, "");
    chtLong(bad, 1);
    chtLong(bad, 2);
    chtLong(bad, 3);
    swText(bad, "v");
    // With its terminator this text is announced as 65 against a field of 64 units. The record
    // stops here, so the refusal comes from this text and not from a later item.
    swText(bad, std::string(64, 'o'));
    p.rawToClient(bad);
    _ZE_ServerInfoRecord back;
    ZES_initialize_serverinfo(&back);
    EXPECT_NE(CH_read_serverInfo(p.client, &back), 0);
    // Even after the refusal the last unit is zero, so the field can still be read as a terminated
    // string.
    EXPECT_EQ(back.os_name[63], 0);
}

// Builds a definition whose column_name and ascending arrays are allocated; the caller frees both.
// Columns at even positions are ascending, so {pin, owner} gives 1 and 0.
ZE_INDEX_DEFW swIndex(const std::u16string& name, std::initializer_list<const char16_t*> cols,
                      BOOL unique) {
    ZE_INDEX_DEFW d = {};
    ZES_index_def_alloc_columns(&d, static_cast<SHORT>(cols.size()));
    int k = 0;
    for (const char16_t* c : cols) {
        std::u16string s(c);
        // No terminator is copied, so this counts on the column storage being zero beforehand, and
        // each name has to leave room for one unit.
        std::copy(s.begin(), s.end(), d.column_name[k]);
        d.ascending[k] = k % 2 == 0 ? 1 : 0;
        ++k;
    }
    swSet(d.index_name, name);
    d.unique = unique;
    return d;
}

TEST(SchemaWire, IndexDefinitionsCurrentAndOlder) {
    ZE_INDEX_DEFW defs[2] = {swIndex(u"parcel_idx", {u"pin", u"owner"}, 1),
                             swIndex(std::u16string(40, u'x'), {u"id"}, 0)};
    // Gives the expected bytes with the second index name cut to the given number of units. The
    // first 2 is the count of definitions and the second the column count of the first one. Each
    // definition then has its columns as name and ascending flag, followed by the index name and
    // the unique flag.
    auto expect = [](size_t cut) {
        SwBytes b;
        chtShort(b, 2);
        chtShort(b, 2);
        swText(b, "pin");
        chtLong(b, 1);
        swText(b, "owner");
        chtLong(b, 0);
        swText(b, "parcel_idx");
        chtLong(b, 1);
        chtShort(b, 1);
        swText(b, "id");
        chtLong(b, 1);
        swText(b, std::string(cut, 'x'));
        chtLong(b, 0);
        return b;
    };
    {
        ChanlTestPair p(92011);
        ASSERT_EQ(CH_write_index_def(p.client, 2, defs), 0);
        SwBytes want = expect(40);
        EXPECT_EQ(p.rawFromClient(want.size()), want);
        EXPECT_TRUE(p.serverIdle());
        // The reader allocates what came.
        p.rawToClient(want);
        SHORT n = 0;
        ZE_INDEX_DEFW* back = nullptr;
        ASSERT_EQ(CH_read_index_def(p.client, &n, &back), 0);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(back[0].num_columns, 2);
        EXPECT_EQ(std::u16string(back[0].column_name[1]), u"owner");
        EXPECT_EQ(back[0].ascending[0], 1);
        EXPECT_EQ(back[0].unique, 1);
        EXPECT_EQ(std::u16string(back[1].index_name), std::u16string(40, u'x'));
        // The array and the column arrays in it were allocated by the reader, so they are released
        // together, with the count it returned.
        ZE_table_free_index_descriptionsW_API(n, back);
    }
    {
        // An older server gets the index name cut to 31 units.
        ChanlTestPair p(92006);
        ASSERT_EQ(CH_write_index_def(p.client, 2, defs), 0);
        SwBytes want = expect(31);
        EXPECT_EQ(p.rawFromClient(want.size()), want);
        EXPECT_TRUE(p.serverIdle());
    }
    {
        // No definitions: the count alone, read as no array.
        ChanlTestPair p;
        ASSERT_EQ(CH_write_index_def(p.client, 0, nullptr), 0);
        EXPECT_EQ(p.rawFromClient(2), (SwBytes{0, 0}));
        // The two bytes are a count of -1, which has to be read like 0: success and no array.
        p.rawToClient(SwBytes{0xff, 0xff});
        // Both outputs start with wrong values, so the checks below fail if the reader leaves them
        // untouched. The pointer is just a non-null marker and is never followed.
        SHORT n = 5;
        ZE_INDEX_DEFW* back = reinterpret_cast<ZE_INDEX_DEFW*>(&n);
        ASSERT_EQ(CH_read_index_def(p.client, &n, &back), 0);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(back, nullptr);
    }
    // The definitions themselves are on the stack, so just their inner arrays are freed here, not
    // through the function that releases a reader's result. Both writes above use them, so this
    // has to come last.
    for (ZE_INDEX_DEFW& d : defs) {
        std::free(d.column_name);
        std::free(d.ascending);
    }
}

TEST(SchemaWire, HostileIndexDefinitionsCloseTheChannel) {
    struct Case {
        const char* what;
        SwBytes bytes;
    };
    std::vector<Case> cases;
    {
        SwBytes b;
        chtShort(b, 1);
        chtShort(b, -3);
        cases.push_back({"negative column count", b});
    }
    {
        SwBytes b;
        // 32767 definitions of 32767 columns would be 1,073,676,289 columns, far above the limit
        // of 1,048,576 set below.
        chtShort(b, 32767);
        chtShort(b, 32767);
        cases.push_back({"counts past the wire limit", b});
    }
    {
        SwBytes b;
        chtShort(b, 1);
        chtShort(b, 1);
        // 40 characters and the terminator make 41 units.
        swText(b, std::string(40, 'c')); // a column name has 33 units
        cases.push_back({"column name too long", b});
    }
    {
        SwBytes b;
        // Two definitions are announced, but the bytes end after the first column's name, before
        // its ascending flag.
        chtShort(b, 2);
        chtShort(b, 1);
        swText(b, "c");
        cases.push_back({"cut short", b});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChanlTestPair p;
        CH_set_wire_limit(p.client, 1 << 20);
        p.rawToClient(c.bytes);
        // Ends the stream after the fixture, so a reader that wants more bytes gets end of file.
        // Without it the record that is cut short would leave the read waiting.
        shutdown(p.fds[1], SHUT_WR);
        SHORT n = 0;
        ZE_INDEX_DEFW* back = nullptr;
        EXPECT_NE(CH_read_index_def(p.client, &n, &back), 0);
        // A failed read hands back neither a partly filled array nor a count, so the caller has
        // nothing to free.
        EXPECT_EQ(back, nullptr);
        EXPECT_EQ(n, 0);
    }
}

TEST(SchemaWire, XmlTagArrayAndIndex) {
    XMLTAG_INFO tags[2];
    ZES_initialize_xmltag(&tags[0]);
    ZES_initialize_xmltag(&tags[1]);
    swSet(tags[0].name, u"/doc/title");
    tags[0].data_type = 1;
    tags[0].alias = 7;
    swSet(tags[0].description, u"t");
    tags[0].excluded = 1;
    swSet(tags[1].name, u"/doc/body");
    SwBytes tagBytes;
    // A tag goes as name, data type, alias, description and excluded flag. The array has no count
    // in front, so the reader must already know how many tags to expect.
    swText(tagBytes, "/doc/title");
    chtLong(tagBytes, 1);
    chtLong(tagBytes, 7);
    swText(tagBytes, "t");
    chtLong(tagBytes, 1);
    swText(tagBytes, "/doc/body");
    // The second tag's data type was never set above; 3 is what the initializer leaves there.
    chtLong(tagBytes, 3);
    chtLong(tagBytes, 0);
    swText(tagBytes, "");
    chtLong(tagBytes, 0);
    {
        ChanlTestPair p;
        ASSERT_EQ(CH_write_xml_tag_array(p.client, tags, 2), 0);
        EXPECT_EQ(p.rawFromClient(tagBytes.size()), tagBytes);
        EXPECT_TRUE(p.serverIdle());
    }
    _ZE_XmlIndexInfo idx;
    ZES_initialize_xmlindex(&idx);
    idx.index_type = 1;
    swSet(idx.owner, u"gis");
    swSet(idx.name, u"docs");
    // The index merely points at the local array, so its tags must not be released through
    // ZES_xmlindex_free_tags.
    idx.tags = tags;
    idx.num_tags = 2;
    SwBytes want;
    chtLong(want, 1);
    swText(want, "gis");
    swText(want, "docs");
    swText(want, "");
    // Here the tag count does travel, right before the same bytes the bare array has.
    chtLong(want, 2);
    want.insert(want.end(), tagBytes.begin(), tagBytes.end());
    ChanlTestPair p;
    ASSERT_EQ(CH_write_xml_index(p.client, &idx), 0);
    EXPECT_EQ(p.rawFromClient(want.size()), want);
    // Read into a record that had tags: they are replaced.
    p.rawToClient(want);
    _ZE_XmlIndexInfo back;
    ZES_initialize_xmlindex(&back);
    // Allocated on the heap, as the reader has to be able to release the old tags. Five against
    // the two that arrive shows that the count is replaced as well.
    back.tags = static_cast<XMLTAG_INFO*>(std::calloc(5, sizeof(XMLTAG_INFO)));
    back.num_tags = 5;
    ASSERT_EQ(CH_read_xml_index(p.client, &back), 0);
    EXPECT_EQ(back.index_type, 1);
    EXPECT_EQ(std::u16string(back.owner), u"gis");
    ASSERT_EQ(back.num_tags, 2);
    EXPECT_EQ(ZES_xmltag_ok(&back.tags[1]), 0);
    EXPECT_EQ(std::u16string(back.tags[0].name), u"/doc/title");
    EXPECT_EQ(back.tags[0].alias, 7);
    EXPECT_EQ(back.tags[0].excluded, 1);
    EXPECT_EQ(back.tags[1].data_type, 3);
    ZES_xmlindex_free_tags(&back);
    // An index without tags: no array.
    SwBytes none;
    chtLong(none, 2);
    swText(none, "");
    swText(none, "x");
    swText(none, "");
    // A negative count is taken as no tags: the read succeeds with a null array and a count of 0.
    chtLong(none, -4);
    p.rawToClient(none);
    ASSERT_EQ(CH_read_xml_index(p.client, &back), 0);
    EXPECT_EQ(back.tags, nullptr);
    EXPECT_EQ(back.num_tags, 0);
    // A tag count past the wire limit closes the channel before allocating.
    SwBytes huge;
    chtLong(huge, 1);
    swText(huge, "");
    swText(huge, "x");
    swText(huge, "");
    // 2147483647 tags are announced and none follow, so the refusal has to come from the count
    // itself. This must stay the last read on the pair, since it leaves the channel broken.
    chtLong(huge, 0x7fffffff);
    p.rawToClient(huge);
    EXPECT_EQ(CH_read_xml_index(p.client, &back), -1);
    EXPECT_EQ(back.tags, nullptr);
    EXPECT_EQ(CH_is_broken(p.client), 1);
}

TEST(SchemaWire, InterceptLogListsTheRecords) {
    ZelTestDir dir;
    std::string loc = dir.path() + "/";
    // Both variables are set before the channel exists and cleared after its scope ends, so
    // channels of later tests in this process do not inherit the logging.
    setenv("ZELINTERCEPTLOC", loc.c_str(), 1);
    setenv("ZELINTERCEPT", "w", 1);
    {
        ChanlTestPair p;
        _ZE_ServerInfoRecord s = swSample();
        CH_write_serverInfo(p.client, &s);
        ZE_INDEX_DEFW d = swIndex(u"pk", {u"id"}, 1);
        CH_write_index_def(p.client, 1, &d);
        std::free(d.column_name);
        std::free(d.ascending);
        XMLTAG_INFO t;
        ZES_initialize_xmltag(&t);
        swSet(t.name, u"/x");
        CH_write_xml_tag_array(p.client, &t, 1);
        ZE_RASBANDINFO band;
        ZES_initialize_rasbandinfo(&band);
        band.values[ZE_RASBAND_ID] = 17;
        CH_write_rasterband(p.client, &band);
        CH_flush(p.client);
        p.rawFromClient(0);
    }
    unsetenv("ZELINTERCEPTLOC");
    unsetenv("ZELINTERCEPT");
    std::string all;
    // Joins whatever files the directory holds, so the checks do not depend on how a log file is
    // named. It runs after the pair is gone, when the channel writes no more.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::ifstream in(e.path());
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(all.find("[W] ServerConfig:\n\tMax_connections:     1000\n"), std::string::npos)
        << all;
    // The sample's trim locking value of 3 is logged as a word, not as a number.
    EXPECT_NE(all.find("\tTrimLockingType:     Compress\n"), std::string::npos);
    EXPECT_NE(all.find("[W] INDEX_Defines:  [1]\n"), std::string::npos) << all;
    // The 3 is again the initializer's data type, as the test sets nothing but the tag's name.
    EXPECT_NE(all.find("[W] XML tag array:\n\tData Type:      3\n\tName:           \"/x\"\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("[W] Raster Band:\n\tRasterBand ID:    17\n"), std::string::npos) << all;
}

} // namespace
