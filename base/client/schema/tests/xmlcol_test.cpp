// XML column descriptions: the record calls and their checks, and the
// record on the channel over a socket pair between threads and over the
// in-process memory channel (the mode bits by side and peer release, the
// index description that travels or not), against hand-written bytes and
// hostile peers.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ChanlTestPair.h"
#include "SchemaTestConn.h"
#include "zelchanl.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"

namespace {

using XcBytes = std::vector<unsigned char>;
using namespace std::chrono_literals;

// N comes from the array itself, so the whole field is zeroed before the copy and the units after
// the text serve as its terminator. Nothing bounds the copy: s must have fewer than N units.
template <size_t N> void xcSet(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// An ASCII text as the socket carries it to a current peer.
void xcText(XcBytes& b, const std::string& s) {
    if (s.empty()) {
        chtLong(b, 0);
        return;
    }
    chtLong(b, static_cast<int32_t>(s.size() + 1));
    chtBytes(b, s);
    b.push_back(0);
}

// A column record on the stack (free its index with ZES_xmlcolumn_free_index).
struct XcColumn {
    _ZE_XmlColumnInfo rec;
    XcColumn() { ZES_initialize_xmlcolumn(&rec); }
    ~XcColumn() { ZES_xmlcolumn_free_index(&rec); }
    XcColumn(const XcColumn&) = delete;
    XcColumn& operator=(const XcColumn&) = delete;
};

// An index description with n tags named /doc/t0, /doc/t1 ...
_ZE_XmlIndexInfo* xcNewIndex(const std::u16string& name, int n) {
    auto* x = static_cast<_ZE_XmlIndexInfo*>(std::malloc(sizeof(_ZE_XmlIndexInfo)));
    ZES_initialize_xmlindex(x);
    x->index_type = 1;
    xcSet(x->owner, u"gis");
    xcSet(x->name, name);
    if (n > 0) {
        x->tags =
            static_cast<XMLTAG_INFO*>(std::calloc(static_cast<size_t>(n), sizeof(XMLTAG_INFO)));
        for (int i = 0; i < n; ++i) {
            ZES_initialize_xmltag(&x->tags[i]);
            xcSet(x->tags[i].name, u"/doc/t" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
            x->tags[i].alias = 10 + i;
        }
        x->num_tags = n;
    }
    return x;
}

// A column filled with recognisable values.
void xcFill(_ZE_XmlColumnInfo* c, LONG modes, _ZE_XmlIndexInfo* index) {
    c->xmlcolumn_id = 7;
    xcSet(c->table, u"parcels");
    xcSet(c->column_name, u"doc");
    xcSet(c->config_keyword, u"XMLDEF");
    c->minimum_id = 1000;
    c->mode_flags = modes;
    c->index = index;
}

// ---- Record calls -------------------------------------------------------------------

TEST(XmlColumnRecord, CallsNeedAnOpenConnection) {
    // A result of 0 would mean that some connection is open, and the -5 answers below would then
    // not come. This test must therefore run with no SchemaTestConn alive.
    ASSERT_NE(ZES_any_connections(), 0) << "another test left a connection open";
    ZE_XMLCOLUMNINFO c = nullptr;
    EXPECT_EQ(ZE_xmlcolumninfo_create_API(&c), -5);
    XcColumn rec;
    LONG v = 0;
    EXPECT_EQ(ZE_xmlcolumninfo_get_minimum_id_API(&rec.rec, &v), -5);
    EXPECT_EQ(ZE_xmlcolumninfo_set_uncompress_mode_API(&rec.rec), -5);
    // This call answers a yes-or-no question, so without a connection it gives 0, "no index",
    // where the calls around it give -5.
    EXPECT_EQ(ZE_xmlcolumninfo_has_index_API(&rec.rec), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_set_creation_keyword(&rec.rec, "K"), -5);
    // The duplicate asks for no connection.
    XcColumn copy;
    EXPECT_EQ(ZES_xmlcolumninfo_duplicate(&rec.rec, &copy.rec), 0);
}

TEST(XmlColumnRecord, NewRecord) {
    // Counts as the open connection for as long as it is in scope. Without it the calls below
    // would answer -5 before looking at the record.
    SchemaTestConn conn;
    ZE_XMLCOLUMNINFO c = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create_API(&c), 0);
    LONG v = 0;
    // The out variable starts at 0 and must become 1, so the check shows that the call wrote to
    // it. The id after it goes the other way, from 1 back to 0.
    EXPECT_EQ(ZE_xmlcolumninfo_get_minimum_id_API(c, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(ZE_xmlcolumninfo_get_id_API(c, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ZE_xmlcolumninfo_has_index_API(c), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_is_in_uncompress_mode_API(c), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_is_in_alter_index_mode_API(c), 0);
    // The smallest minimum id accepted is 1: 0 is refused here, and the table of cases below takes
    // 1 and refuses -1.
    EXPECT_EQ(ZE_xmlcolumninfo_set_minimum_id_API(c, 0), -66);
    ASSERT_EQ(ZE_xmlcolumninfo_set_uncompress_mode_API(c), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_is_in_uncompress_mode_API(c), 1);
    // The two modes are separate bits, so setting one must not make the other read as set.
    EXPECT_EQ(ZE_xmlcolumninfo_is_in_alter_index_mode_API(c), 0);
    // Only the server sets the alter-index bit.
    c->mode_flags |= ZE_XMLCOLUMN_ALTER_INDEX_MODE;
    EXPECT_EQ(ZE_xmlcolumninfo_is_in_alter_index_mode_API(c), 1);
    EXPECT_EQ(ZE_xmlcolumninfo_create_API(nullptr), -65);
    ZE_xmlcolumninfo_free_API(c);
    ZE_xmlcolumninfo_free_API(nullptr); // ignored
}

// One call with its arguments and the code it must give.
struct XcCase {
    // Names the case in failure messages, and a leading "narrow" also selects which code is
    // expected on a dead record.
    const char* what;
    std::function<int(ZE_XMLCOLUMNINFO)> call;
    // The code on a live record. The codes for a dead record and for null are worked out in the
    // loop.
    int want;
};

TEST(XmlColumnRecord, ChecksOfEveryCall) {
    SchemaTestConn conn;
    // Each pair is the longest text accepted and one unit more: 225 and 226 for a table, 31 and 32
    // for a column or a keyword. The narrow strings below repeat the same lengths.
    const std::u16string t225(225, u't'), t226(226, u't'), c31(31, u'c'), c32(32, u'c');
    const std::string n225(225, 't'), n226(226, 't'), n31(31, 'c'), n32(32, 'c');
    // Output space for the getter cases, captured by reference and shared between them. The loop
    // checks return codes and not what lands here.
    WCHAR w[300];
    WCHAR w2[40];
    CHAR a[300];
    CHAR a2[40];
    const XcCase cases[] = {
        {"keyword",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keywordW_API(c, u"K"); },
         0},
        {"keyword 31",
         [&](ZE_XMLCOLUMNINFO c) {
             return ZE_xmlcolumninfo_set_creation_keywordW_API(c, c31.c_str());
         },
         0},
        {"keyword 32",
         [&](ZE_XMLCOLUMNINFO c) {
             return ZE_xmlcolumninfo_set_creation_keywordW_API(c, c32.c_str());
         },
         -66},
        {"keyword empty",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keywordW_API(c, u""); },
         -66},
        {"keyword null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keywordW_API(c, nullptr); },
         -65},
        {"keyword out null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_creation_keywordW_API(c, nullptr); },
         -65},
        {"minimum id",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_minimum_id_API(c, 1); }, 0},
        {"minimum id -1",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_minimum_id_API(c, -1); }, -66},
        {"minimum id out null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_minimum_id_API(c, nullptr); }, -65},
        {"id out null", [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_id_API(c, nullptr); },
         -65},
        {"column 225/31",
         [&](ZE_XMLCOLUMNINFO c) {
             return ZE_xmlcolumninfo_set_xml_columnW_API(c, t225.c_str(), c31.c_str());
         },
         0},
        {"table 226",
         [&](ZE_XMLCOLUMNINFO c) {
             return ZE_xmlcolumninfo_set_xml_columnW_API(c, t226.c_str(), u"c");
         },
         -66},
        {"column 32",
         [&](ZE_XMLCOLUMNINFO c) {
             return ZE_xmlcolumninfo_set_xml_columnW_API(c, u"t", c32.c_str());
         },
         -66},
        {"table empty",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_columnW_API(c, u"", u"c"); },
         -66},
        {"column empty",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_columnW_API(c, u"t", u""); },
         -66},
        {"table null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_columnW_API(c, nullptr, u"c"); },
         -65},
        {"column null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_columnW_API(c, u"t", nullptr); },
         -65},
        {"get column",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_xml_columnW_API(c, w, w2); }, 0},
        {"get column null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_xml_columnW_API(c, w, nullptr); },
         -65},
        {"index not live",
         [&](ZE_XMLCOLUMNINFO c) {
             // A zero-filled index was not set up by ZES_initialize_xmlindex, so it does not count
             // as live. On a dead column the expected code is -364 and not -330, which shows that
             // the column is checked before the index.
             _ZE_XmlIndexInfo x = {};
             return ZE_xmlcolumninfo_get_index_API(c, &x);
         },
         -330},
        {"set index not live",
         [&](ZE_XMLCOLUMNINFO c) {
             _ZE_XmlIndexInfo x = {};
             return ZE_xmlcolumninfo_set_index_API(c, &x);
         },
         -330},
        {"narrow keyword",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keyword(c, n31.c_str()); },
         0},
        {"narrow keyword 32",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keyword(c, n32.c_str()); },
         -66},
        {"narrow keyword empty",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keyword(c, ""); }, -66},
        {"narrow keyword null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_creation_keyword(c, nullptr); },
         -65},
        {"narrow keyword out null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_creation_keyword(c, nullptr); },
         -65},
        {"narrow column",
         [&](ZE_XMLCOLUMNINFO c) {
             return ZE_xmlcolumninfo_set_xml_column(c, n225.c_str(), n31.c_str());
         },
         0},
        {"narrow table 226",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_column(c, n226.c_str(), "c"); },
         -66},
        {"narrow column 32",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_column(c, "t", n32.c_str()); },
         -66},
        {"narrow column null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_set_xml_column(c, "t", nullptr); }, -65},
        {"narrow get column",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_xml_column(c, a, a2); }, 0},
        {"narrow get column null",
         [&](ZE_XMLCOLUMNINFO c) { return ZE_xmlcolumninfo_get_xml_column(c, nullptr, a2); }, -65},
    };
    for (const XcCase& k : cases) {
        // A new record for each case, so that a text or an index set by one case cannot change the
        // result of the next.
        XcColumn rec;
        EXPECT_EQ(k.call(&rec.rec), k.want) << k.what;
        // The wide calls check the record first; the narrow ones check
        // their own arguments, then the wide call checks the record.
        bool narrow = std::string(k.what).rfind("narrow", 0) == 0;
        // "narrow keyword 32" gives -66 even on a dead record, as its own length check comes
        // first. "narrow keyword" has a good argument, gets as far as the record check and gives
        // -364. "keyword null" is a wide call, so on a dead record it gives -364 and not -65.
        int onDead = narrow && k.want != 0 ? k.want : -364;
        // All zeros, without the initialise call, is what stands for a record that is not live.
        _ZE_XmlColumnInfo dead = {};
        EXPECT_EQ(k.call(&dead), onDead) << k.what << " on a record that is not live";
        EXPECT_EQ(k.call(nullptr), onDead) << k.what << " on null";
    }
}

TEST(XmlColumnRecord, TextsComeBackAsSet) {
    SchemaTestConn conn;
    XcColumn rec;
    // The longest table name allowed, to show that it comes back whole and still has its
    // terminator in a buffer of ZE_XMLCOLUMN_TABLE_UNITS.
    const std::u16string t225(225, u'a');
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_columnW_API(&rec.rec, t225.c_str(), u"doc"), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_creation_keywordW_API(&rec.rec, u"XMLDEF"), 0);
    WCHAR table[ZE_XMLCOLUMN_TABLE_UNITS], column[ZE_XMLCOLUMN_COLUMN_UNITS],
        keyword[ZE_XMLCOLUMN_KEYWORD_UNITS];
    ASSERT_EQ(ZE_xmlcolumninfo_get_xml_columnW_API(&rec.rec, table, column), 0);
    EXPECT_EQ(std::u16string(table), t225);
    EXPECT_EQ(std::u16string(column), u"doc");
    ASSERT_EQ(ZE_xmlcolumninfo_get_creation_keywordW_API(&rec.rec, keyword), 0);
    EXPECT_EQ(std::u16string(keyword), u"XMLDEF");
    // Writes a short name over the 225 units set before. If the old text were not ended properly,
    // its tail would show up in the comparison below.
    ASSERT_EQ(ZE_xmlcolumninfo_set_xml_column(&rec.rec, "parcels", "geo_doc"), 0);
    ASSERT_EQ(ZE_xmlcolumninfo_set_creation_keyword(&rec.rec, "KW"), 0);
    // The longest texts plus a terminator: 225 + 1 for the table, 31 + 1 for the column and the
    // keyword.
    CHAR ntable[226], ncolumn[32], nkeyword[32];
    ASSERT_EQ(ZE_xmlcolumninfo_get_xml_column(&rec.rec, ntable, ncolumn), 0);
    EXPECT_STREQ(ntable, "parcels");
    EXPECT_STREQ(ncolumn, "geo_doc");
    ASSERT_EQ(ZE_xmlcolumninfo_get_creation_keyword(&rec.rec, nkeyword), 0);
    EXPECT_STREQ(nkeyword, "KW");
}

TEST(XmlColumnRecord, IndexIsTheColumnsOwnCopy) {
    SchemaTestConn conn;
    XcColumn rec;
    _ZE_XmlIndexInfo* mine = xcNewIndex(u"docs", 3);
    // A column without an index leaves the caller's index untouched.
    ASSERT_EQ(ZE_xmlcolumninfo_get_index_API(&rec.rec, mine), 0);
    // The call succeeds although there is nothing to hand out, so a caller has to ask has_index to
    // tell the two outcomes apart.
    EXPECT_EQ(mine->num_tags, 3);
    EXPECT_EQ(std::u16string(mine->name), u"docs");

    ASSERT_EQ(ZE_xmlcolumninfo_set_index_API(&rec.rec, mine), 0);
    EXPECT_EQ(ZE_xmlcolumninfo_has_index_API(&rec.rec), 1);
    ASSERT_NE(rec.rec.index, mine);
    // The tags are a separate allocation, so they need a copy of their own. With a shared tag
    // array, freeing the caller's index next would leave the column pointing at freed memory.
    ASSERT_NE(rec.rec.index->tags, mine->tags);
    ZE_xmlindexinfo_free_API(mine); // the column keeps its own

    // Get index replaces the caller's tags with a copy of the column's.
    _ZE_XmlIndexInfo* out = xcNewIndex(u"other", 1);
    ASSERT_EQ(ZE_xmlcolumninfo_get_index_API(&rec.rec, out), 0);
    // The index must still be live after being overwritten, because the caller goes on using it
    // and frees it.
    EXPECT_EQ(ZES_xmlindex_ok(out), 0);
    EXPECT_EQ(std::u16string(out->name), u"docs");
    ASSERT_EQ(out->num_tags, 3);
    // The caller and the column each free their tags, so the two arrays must differ here as well.
    EXPECT_NE(out->tags, rec.rec.index->tags);
    EXPECT_EQ(std::u16string(out->tags[2].name), u"/doc/t2");
    // The third tag was made with alias 10 + 2, so more than the names was copied.
    EXPECT_EQ(out->tags[2].alias, 12);
    ZE_xmlindexinfo_free_API(out);

    // Setting null frees the column's index.
    ASSERT_EQ(ZE_xmlcolumninfo_set_index_API(&rec.rec, nullptr), 0);
    // The pointer has to be cleared as well as freed, because the destructor of rec frees the
    // index once more.
    EXPECT_EQ(rec.rec.index, nullptr);
    EXPECT_EQ(ZE_xmlcolumninfo_has_index_API(&rec.rec), 0);
}

TEST(XmlColumnRecord, DuplicateOwnsItsIndex) {
    SchemaTestConn conn;
    ZE_XMLCOLUMNINFO source = nullptr;
    ASSERT_EQ(ZE_xmlcolumninfo_create_API(&source), 0);
    // The new index now belongs to source and goes away with it when source is freed below.
    xcFill(source, 2, xcNewIndex(u"docs", 3));
    XcColumn copy;
    // The target's own index is let go, not leaked.
    copy.rec.index = xcNewIndex(u"old", 2);
    ASSERT_EQ(ZES_xmlcolumninfo_duplicate(source, &copy.rec), 0);
    // The source is freed before the copy is looked at, so a copy that shared the index or its
    // tags would be reading freed memory in the checks that follow.
    ZE_xmlcolumninfo_free_API(source);
    ASSERT_NE(copy.rec.index, nullptr);
    EXPECT_EQ(std::u16string(copy.rec.table), u"parcels");
    EXPECT_EQ(copy.rec.minimum_id, 1000);
    EXPECT_EQ(copy.rec.mode_flags, 2);
    ASSERT_EQ(copy.rec.index->num_tags, 3);
    EXPECT_EQ(std::u16string(copy.rec.index->tags[0].name), u"/doc/t0");
    EXPECT_EQ(std::u16string(copy.rec.index->tags[2].name), u"/doc/t2");

    // A dead source and a null target give the same code, so both ends are checked. The failed
    // calls come before the last duplicate, which still needs copy to be usable.
    _ZE_XmlColumnInfo dead = {};
    EXPECT_EQ(ZES_xmlcolumninfo_duplicate(&dead, &copy.rec), -364);
    EXPECT_EQ(ZES_xmlcolumninfo_duplicate(&copy.rec, nullptr), -364);
    // A source without an index gives a target without one.
    XcColumn bare;
    ASSERT_EQ(ZES_xmlcolumninfo_duplicate(&bare.rec, &copy.rec), 0);
    // The index copied earlier must be dropped here; leaving it would give the target an index its
    // source does not have.
    EXPECT_EQ(copy.rec.index, nullptr);
}

// ---- On the channel ----------------------------------------------------------------------

// The bytes of a column with modes 2 and an index of one tag that a client
// writes to a current server (Latin-1 texts).
XcBytes xcFixture(bool modes, bool index) {
    XcBytes b;
    chtLong(b, 7);
    xcText(b, "parcels");
    xcText(b, "doc");
    xcText(b, "XMLDEF");
    chtLong(b, 1000);
    if (modes)
        chtLong(b, 2);
    chtLong(b, index ? 1 : 0);
    if (index) {
        chtLong(b, 1);     // index type
        xcText(b, "gis");  // owner
        xcText(b, "docs"); // name
        xcText(b, "");     // description
        chtLong(b, 1);     // tags
        xcText(b, "/doc/t0");
        // xcNewIndex does not set the data type, so 3 is what ZES_initialize_xmltag leaves there.
        // The same goes for the empty description and the 0 for excluded.
        chtLong(b, 3);  // data type
        chtLong(b, 10); // alias
        xcText(b, "");  // description
        chtLong(b, 0);  // excluded
    }
    return b;
}

TEST(XmlColumnWire, ClientBytesByServerRelease) {
    // The rows sit on both sides of the limit for a client: with a server of 91003 the modes
    // travel, with 91002 they do not. The index is sent in either case, whatever the release.
    struct {
        LONG server_release;
        bool index;
        bool modes;
    } const cases[] = {
        {92011, true, true},  {91003, true, true},   {91003, false, true},
        {91002, true, false}, {91002, false, false}, {89106, true, false},
    };
    for (const auto& k : cases) {
        ChanlTestPair p(k.server_release);
        XcColumn c;
        xcFill(&c.rec, 2, k.index ? xcNewIndex(u"docs", 1) : nullptr);
        ASSERT_EQ(CH_write_xml_column(p.client, &c.rec), 0);
        XcBytes want = xcFixture(k.modes, k.index);
        // Reads as many bytes as expected and no more. A writer that sent too much would pass this
        // line, so the idle check after it is needed too.
        EXPECT_EQ(p.rawFromClient(want.size()), want) << k.server_release;
        EXPECT_TRUE(p.serverIdle()) << k.server_release;
        // The fixture read back by a client of that release.
        p.rawToClient(want);
        // Starts without an index, so an index found after the read was made by the reader.
        XcColumn back;
        ASSERT_EQ(CH_read_xml_column(p.client, &back.rec), 0);
        EXPECT_EQ(back.rec.xmlcolumn_id, 7);
        EXPECT_EQ(std::u16string(back.rec.config_keyword), u"XMLDEF");
        EXPECT_EQ(back.rec.minimum_id, 1000);
        // When the modes are not sent, the reader leaves the field alone, and a new record has 0
        // there.
        EXPECT_EQ(back.rec.mode_flags, k.modes ? 2 : 0);
        ASSERT_EQ(back.rec.index != nullptr, k.index);
        if (k.index) {
            ASSERT_EQ(back.rec.index->num_tags, 1);
            EXPECT_EQ(std::u16string(back.rec.index->tags[0].name), u"/doc/t0");
        }
    }
}

// What a server end writes to a client of the release, read raw.
XcBytes xcServerBytes(LONG client_release, const _ZE_XmlColumnInfo* c) {
    ChanlTestPair p(92011, client_release);
    EXPECT_EQ(CH_write_xml_column(p.server, c), 0);
    // Bytes still held in the channel's buffer must go out before the write side is shut down, or
    // they would be missing from the result.
    CH_flush(p.server);
    // Ends the stream, which is what lets the read loop below stop instead of waiting for more.
    shutdown(p.fds[1], SHUT_WR);
    XcBytes got;
    unsigned char buf[4096];
    long n = 0;
    // Reads one byte at a time because the length is not known in advance. The first read that
    // does not give a byte ends the loop.
    while ((n = CH_readn(p.fds[0], buf, 1)) == 1)
        got.push_back(buf[0]);
    return got;
}

TEST(XmlColumnWire, ServerWritesModesAboveClientRelease89002) {
    XcColumn c;
    xcFill(&c.rec, ZE_XMLCOLUMN_ALTER_INDEX_MODE | ZE_XMLCOLUMN_UNCOMPRESS_MODE, nullptr);
    // For a server the limit lies in the client's release: 89002 is the last without the mode bits
    // and 89003 the first with them.
    XcBytes without = xcServerBytes(89002, &c.rec);
    XcBytes with = xcServerBytes(89003, &c.rec);
    // The iterators below step back up to eight bytes from the end, which needs a result at least
    // that long.
    ASSERT_GE(without.size(), 8u);
    // The same bytes, the long of mode bits before the closing "no index".
    XcBytes want(without.begin(), without.end() - 4);
    // 0x22 is the two mode bits of the record above, combined.
    chtLong(want, 0x22);
    chtLong(want, 0);
    EXPECT_EQ(with, want);
    // The last eight bytes are two longs, the minimum id 1000 and the index flag 0. That they are
    // neighbours shows that no modes were written between them.
    XcBytes tail(without.end() - 8, without.end());
    XcBytes minimum;
    chtLong(minimum, 1000);
    chtLong(minimum, 0);
    EXPECT_EQ(tail, minimum);
}

// A reader on the other end of a socket pair in a thread of its own: the
// client writes, the server reads (and the other way round).
TEST(XmlColumnWire, RoundTripBetweenThreads) {
    // Writer and reader each judge by the other's release, so both releases of a row lie on the
    // same side of their limits. If 91002 were paired with 89106, the client would leave out the
    // modes while the server expected them, and the index flag would be read as modes.
    struct {
        LONG server_release; // as the client sees it
        LONG client_release; // as the server sees it
        bool from_client;
        // The value expected after reading: what was sent, or the 0x40 put there beforehand if
        // nothing was.
        LONG modes_read;
    } const cases[] = {
        {92011, 89106, true, 0x2},  // both sides carry the modes
        {91002, 89002, true, 0x40}, // neither does: the reader keeps its own
        {92011, 89003, false, 0x22},
        {91002, 89002, false, 0x40},
    };
    for (const auto& k : cases) {
        ChanlTestPair p(k.server_release, k.client_release);
        ZES_CHANNEL* w = k.from_client ? p.client : p.server;
        ZES_CHANNEL* r = k.from_client ? p.server : p.client;
        XcColumn c;
        xcFill(&c.rec, k.from_client ? 0x2 : 0x22, xcNewIndex(u"docs", 3));
        // The thread uses w and c by reference, so both must last until the join at the end of the
        // loop body. The main thread leaves c alone while the writer works on it.
        std::thread writer([&] {
            EXPECT_EQ(CH_write_xml_column(w, &c.rec), 0);
            // Then the same column without its index.
            ZES_xmlcolumn_free_index(&c.rec);
            EXPECT_EQ(CH_write_xml_column(w, &c.rec), 0);
            CH_flush(w);
        });
        XcColumn back;
        // A value that no writer sends here, so that a field left alone can be told from one read
        // as 0 or as the sent modes.
        back.rec.mode_flags = 0x40;
        ASSERT_EQ(CH_read_xml_column(r, &back.rec), 0);
        EXPECT_EQ(std::u16string(back.rec.table), u"parcels");
        EXPECT_EQ(std::u16string(back.rec.column_name), u"doc");
        EXPECT_EQ(back.rec.mode_flags, k.modes_read);
        ASSERT_NE(back.rec.index, nullptr);
        // Good only until the next read, which frees this index.
        _ZE_XmlIndexInfo* first = back.rec.index;
        EXPECT_EQ(std::u16string(first->name), u"docs");
        ASSERT_EQ(first->num_tags, 3);
        EXPECT_EQ(first->tags[1].alias, 11);
        // The 0 frees the index the record had.
        ASSERT_EQ(CH_read_xml_column(r, &back.rec), 0);
        EXPECT_EQ(back.rec.index, nullptr);
        writer.join();
    }
}

TEST(XmlColumnWire, ReaderReusesTheIndexItHas) {
    ChanlTestPair p;
    XcBytes b = xcFixture(true, true);
    p.rawToClient(b);
    XcColumn back;
    // Two tags here against one in the bytes, so that a count or a tag array left over from the
    // old index would be noticed.
    back.rec.index = xcNewIndex(u"old", 2);
    _ZE_XmlIndexInfo* had = back.rec.index;
    ASSERT_EQ(CH_read_xml_column(p.client, &back.rec), 0);
    // The same address means that the description was filled in place, while its old tags gave way
    // to the ones that were read.
    EXPECT_EQ(back.rec.index, had);
    EXPECT_EQ(ZES_xmlindex_ok(had), 0);
    EXPECT_EQ(std::u16string(had->name), u"docs");
    EXPECT_EQ(had->num_tags, 1);
}

// Two linked memory channels, the writer in a thread of its own; both ends
// set up as one side of one peer, as the memory transport's two ends are.
TEST(XmlColumnWire, MemoryChannel) {
    // With client 1 the modes depend on the limit 91003, with client 0 on the limit 89003. The
    // rows stand just at and just below each limit.
    struct {
        LONG release;
        int client;
        bool modes;
    } const cases[] = {
        {92011, 1, true}, {91003, 1, true}, {91002, 1, false}, {89003, 0, true}, {89002, 0, false},
    };
    for (const auto& k : cases) {
        ZES_CHANNEL* a = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
        ZES_CHANNEL* b = CH_create(CH_KIND_MEMORY, 0, nullptr, nullptr);
        CH_CMEM_readjust_chanlsys(b, a);
        // Each end converts with a converter of its own, as each side of a
        // connection does.
        ZES_CPGCNV cpg[2] = {};
        ZES_CHANNEL* ends[2] = {a, b};
        // Both ends get the same release and the same side, so writer and reader come to the same
        // decision about the modes. Only the client side is given a converter.
        for (int i = 0; i < 2; ++i) {
            ZES_cpgcnv_initialize(&cpg[i]);
            ZES_cpgcnv_open_named(&cpg[i], "ISO-8859-1");
            CH_set_release(ends[i], k.release);
            CH_set_client_or_server(ends[i], k.client);
            CH_CONVERTER conv = {&cpg[i], nullptr, nullptr, nullptr, nullptr};
            CH_set_converter(ends[i], k.client ? &conv : nullptr);
        }
        XcColumn c;
        xcFill(&c.rec, 0x22, xcNewIndex(u"docs", 2));
        // The async policy forces a real thread, so the reader can wait for bytes while they are
        // still being written. The first error code is kept through the chain and comes back
        // through the future, to be checked in the main thread.
        auto writer = std::async(std::launch::async, [&] {
            int rc = CH_write_xml_column(a, &c.rec);
            ZES_xmlcolumn_free_index(&c.rec);
            rc = rc != 0 ? rc : CH_write_xml_column(a, &c.rec);
            rc = rc != 0 ? rc : CH_flush(a);
            return rc;
        });
        XcColumn back;
        // The mark again for modes that did not travel: rows without modes must still show 0x40
        // after the read.
        back.rec.mode_flags = 0x40;
        EXPECT_EQ(CH_read_xml_column(b, &back.rec), 0) << k.release;
        EXPECT_EQ(back.rec.xmlcolumn_id, 7);
        EXPECT_EQ(std::u16string(back.rec.config_keyword), u"XMLDEF");
        EXPECT_EQ(back.rec.mode_flags, k.modes ? 0x22 : 0x40) << k.release;
        ASSERT_NE(back.rec.index, nullptr);
        ASSERT_EQ(back.rec.index->num_tags, 2);
        EXPECT_EQ(std::u16string(back.rec.index->tags[1].name), u"/doc/t1");
        EXPECT_EQ(CH_read_xml_column(b, &back.rec), 0) << k.release;
        EXPECT_EQ(back.rec.index, nullptr);
        // A bounded wait, so that a writer that has not finished is reported as a failure before
        // its result is asked for.
        ASSERT_EQ(writer.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(writer.get(), 0);
        // The channels go before the converters are closed, since the client ends were set up to
        // convert through them.
        CH_destroy(a);
        CH_destroy(b);
        ZES_cpgcnv_close(&cpg[0]);
        ZES_cpgcnv_close(&cpg[1]);
    }
}

// ---- Hostile peers ------------------------------------------------------------------------

TEST(XmlColumnWire, HostilePeers) {
    const XcBytes whole = xcFixture(true, true);
    // The column up to the index flag, then what the peer sends instead.
    XcBytes head(whole.begin(),
                 whole.begin() + static_cast<long>(xcFixture(true, false).size()) - 4);
    // Works on a copy of head, so each case adds its own ending to the same good start.
    auto with = [&](std::function<void(XcBytes&)> rest) {
        XcBytes b = head;
        rest(b);
        return b;
    };
    // The first long is the index flag and the second the index type. The tag count comes last and
    // no tags follow it, so a positive count promises more than the stream holds.
    auto indexHead = [](XcBytes& b, int32_t tags) {
        chtLong(b, 1);
        chtLong(b, 1);
        xcText(b, "gis");
        xcText(b, "docs");
        xcText(b, "");
        chtLong(b, tags);
    };
    // want: 0 read, -1 refused and the channel closed, 1 refused by the text
    // conversion (the channel stays open).
    struct {
        const char* what;
        XcBytes bytes;
        int want;
        // Marks the rows whose bytes go on past the index flag, where the reader has begun to
        // change the index. Cutting six bytes from the whole, for example, ends it in the middle
        // of the last tag's description length.
        bool index;
    } const cases[] = {
        {"truncated in the texts", XcBytes(whole.begin(), whole.begin() + 10), -1, false},
        {"truncated before the flag", head, -1, false},
        {"truncated in the tags", XcBytes(whole.begin(), whole.end() - 6), -1, true},
        {"flag 7", with([](XcBytes& b) { chtLong(b, 7); }), -1, false},
        {"flag -1", with([](XcBytes& b) { chtLong(b, -1); }), -1, false},
        {"too many tags", with([&](XcBytes& b) { indexHead(b, 0x7fffffff); }), -1, true},
        {"tags past what came", with([&](XcBytes& b) { indexHead(b, 1000); }), -1, true},
        {"negative tag count", with([&](XcBytes& b) { indexHead(b, -3); }), 0, true},
        {"table text past its field",
         [] {
             XcBytes b;
             chtLong(b, 7);
             // The announced length is 401 with the null, while a table name holds 225 units. All
             // the bytes do arrive, so it is the text that is refused and not the stream that
             // breaks off.
             xcText(b, std::string(400, 't'));
             return b;
         }(),
         1, false},
    };
    for (const auto& k : cases) {
        ChanlTestPair p;
        p.rawToClient(k.bytes);
        // With the peer's end closed, a reader that wants more bytes meets the end of the stream
        // instead of waiting for ever.
        shutdown(p.fds[1], SHUT_WR);
        XcColumn back;
        // The reader starts with an index of two tags, so a failure halfway could leave the old
        // count beside a tag array that is gone.
        back.rec.index = xcNewIndex(u"old", 2);
        int rc = CH_read_xml_column(p.client, &back.rec);
        if (k.want == 0) {
            EXPECT_EQ(rc, 0) << k.what;
        } else {
            EXPECT_NE(rc, 0) << k.what;
            EXPECT_EQ(CH_is_broken(p.client), k.want == -1 ? 1 : 0) << k.what;
        }
        // A partly read index is still one the record can free.
        if (k.index && back.rec.index != nullptr) {
            // The destructor of back frees this index. A count above 0 with no tag array would
            // have it walk through tags that are not there.
            EXPECT_TRUE(back.rec.index->num_tags == 0 || back.rec.index->tags != nullptr) << k.what;
        }
        if (std::string(k.what) == "negative tag count") {
            ASSERT_NE(back.rec.index, nullptr);
            // The count -3 is taken as no tags and the read succeeds. The two tags of the old
            // index must be gone, in the count as well as in the pointer.
            EXPECT_EQ(back.rec.index->num_tags, 0);
            EXPECT_EQ(back.rec.index->tags, nullptr);
        }
    }
}

} // namespace

namespace {

// The narrow accessors of the XML tag and index descriptions: each length
// at its bounds set or refused, what was set read back through the narrow
// and the UTF-16 getters alike; a null description sets an empty one.
TEST(XmlDescriptionNarrow, TextsRoundTripAndLengthsAreChecked) {
    ZE_XMLTAGINFO tag = nullptr;
    ZE_XMLINDEXINFO index = nullptr;
    {
        // Needed just to create the two records. It closes at the end of this block while the
        // records live on, which makes the refusals without a connection below possible.
        SchemaTestConn first;
        ASSERT_EQ(ZE_xmltaginfo_create(&tag), 0);
        ASSERT_EQ(ZE_xmlindexinfo_create(&index), 0);
    }
    EXPECT_EQ(ZE_xmltaginfo_set_name(tag, "/doc/a"), -5) << "no connection open";
    EXPECT_EQ(ZE_xmlindexinfo_set_description(index, "d"), -5) << "no connection open";
    SchemaTestConn conn;
    // One text with its accessors bound to the record, so that the same checks run over all four.
    // The lambdas hold tag and index by reference.
    struct Field {
        const char* what;
        std::function<int(const CHAR*)> set;
        std::function<int(CHAR*)> get;
        std::function<int(WCHAR*)> getW;
        // Lengths in characters, without the terminator.
        size_t min, max;
        // True for the descriptions, where null clears the text. For the names null is refused
        // with -65.
        bool null_is_empty;
    };
    const Field fields[] = {
        {"tag name", [&](const CHAR* t) { return ZE_xmltaginfo_set_name(tag, t); },
         [&](CHAR* t) { return ZE_xmltaginfo_get_name(tag, t); },
         [&](WCHAR* t) { return ZE_xmltaginfo_get_nameW(tag, t); }, 1, 255, false},
        {"tag description", [&](const CHAR* t) { return ZE_xmltaginfo_set_description(tag, t); },
         [&](CHAR* t) { return ZE_xmltaginfo_get_description(tag, t); },
         [&](WCHAR* t) { return ZE_xmltaginfo_get_descriptionW(tag, t); }, 0, 63, true},
        {"index name", [&](const CHAR* t) { return ZE_xmlindexinfo_set_name(index, t); },
         [&](CHAR* t) { return ZE_xmlindexinfo_get_name(index, t); },
         [&](WCHAR* t) { return ZE_xmlindexinfo_get_nameW(index, t); }, 1, 31, false},
        {"index description",
         [&](const CHAR* t) { return ZE_xmlindexinfo_set_description(index, t); },
         [&](CHAR* t) { return ZE_xmlindexinfo_get_description(index, t); },
         [&](WCHAR* t) { return ZE_xmlindexinfo_get_descriptionW(index, t); }, 0, 63, true},
    };
    for (const Field& f : fields) {
        // For a tag name this tries 1, 255 and 256 characters: the first two are set and the last
        // gives -66. For a description the lowest length is 0, so the empty text is accepted
        // there.
        for (size_t n : {f.min, f.max, f.max + 1}) {
            const std::string text(n, 'q');
            const int want = n <= f.max && n >= f.min ? 0 : -66;
            ASSERT_EQ(f.set(text.c_str()), want) << f.what << " of " << n;
            if (want != 0)
                continue;
            // Large enough for the longest text here, 255 characters and a terminator.
            CHAR back[300] = {0};
            WCHAR wide[300] = {0};
            ASSERT_EQ(f.get(back), 0) << f.what;
            ASSERT_EQ(f.getW(wide), 0) << f.what;
            EXPECT_EQ(std::string(back), text) << f.what;
            // Widening character by character is enough because the text is plain ASCII.
            EXPECT_EQ(std::u16string(wide), std::u16string(text.begin(), text.end())) << f.what;
        }
        EXPECT_EQ(f.get(nullptr), -65) << f.what;
        // Puts a text in place first, so that an empty result after setting null shows that null
        // cleared it.
        ASSERT_EQ(f.set("x"), 0);
        if (f.null_is_empty) {
            ASSERT_EQ(f.set(nullptr), 0) << f.what;
            // Starts with a character in it, so that the empty string below must have been written
            // by the getter.
            CHAR back[8] = {'z', 0};
            ASSERT_EQ(f.get(back), 0);
            EXPECT_STREQ(back, "") << f.what;
        } else {
            EXPECT_EQ(f.set(nullptr), -65) << f.what;
        }
    }
    // A record that is not live is refused by the UTF-16 accessor.
    CHAR back[300];
    EXPECT_NE(ZE_xmltaginfo_get_name(nullptr, back), 0);
    EXPECT_NE(ZE_xmlindexinfo_set_name(nullptr, "i"), 0);
    // The records were created outside any owning object, so they are freed by hand, while conn is
    // still open.
    ZE_xmltaginfo_free(tag);
    ZE_xmlindexinfo_free(index);
}

} // namespace
