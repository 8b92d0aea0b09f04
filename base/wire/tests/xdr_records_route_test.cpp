// The channel's record calls on two XDR channels over a real socket pair:
// log files, the server configuration, XML tag arrays and the listener
// dialogue's records in the current form and the forms of older peers, and
// truncated or oversized records from a hostile peer.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "XdrTestPair.h"
#include "cpgcnv.h"
#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "xdr_records_route.h"
#include "zelchanl.h"
#include "zeldataapi.h"
#include "zeldatawire.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"
#include "zelutil.h"
#include "zelxdrrec.h"

namespace {

// A connected client and server, built from the server's release and then the client's. The
// helpers treat fds[0] as the client's socket and fds[1] as the server's, and can go past the
// channels to put or take plain bytes.
struct XrrPair : XdrTestPair {
    using XdrTestPair::XdrTestPair;
    XrrPair(const XrrPair&) = delete;
    XrrPair& operator=(const XrrPair&) = delete;
    // The client writes in a thread of its own while the server reads.
    void exchange(const std::function<void(ZES_CHANNEL*)>& write,
                  const std::function<void(ZES_CHANNEL*)>& read) {
        // With both sides on one thread, a write larger than the socket buffer would wait for a
        // reader that had not started. The flush belongs to the writer's thread because a record
        // still held in the channel would leave the server waiting for it. A failed ASSERT in read
        // leaves just that lambda, so the join is still reached; a thread destroyed while joinable
        // would end the program.
        std::thread writer([&] {
            write(client);
            EXPECT_EQ(0, CH_flush(client));
        });
        read(server);
        writer.join();
    }
    // Raw bytes to the server as if the client had sent them, then the
    // client's end closed.
    void rawToServer(const std::vector<unsigned char>& b) {
        // The bytes go straight to the socket, not through the client's channel. Closing the
        // sending direction afterwards lets a reader that wants more than was sent meet the end of
        // the stream instead of waiting for ever. With no bytes at all, the server sees the end at
        // once.
        if (!b.empty())
            CH_writen(fds[0], b.data(), b.size());
        shutdown(fds[0], SHUT_WR);
    }
    // Everything the client has sent, its end then closed.
    std::vector<unsigned char> sentByClient() {
        // Flush, shutdown and reading run in this order on one thread, so what the client sent has
        // to fit in the socket buffer. The shutdown makes the last read return 0 and so ends the
        // loop; it also means the client can send nothing after this call, and a test that wants a
        // second look needs a new pair.
        EXPECT_EQ(0, CH_flush(client));
        shutdown(fds[0], SHUT_WR);
        std::vector<unsigned char> b;
        unsigned char chunk[4096];
        ssize_t n = 0;
        while ((n = read(fds[1], chunk, sizeof chunk)) > 0)
            b.insert(b.end(), chunk, chunk + n);
        return b;
    }
};

// High byte first, as XDR puts its words: 0x69640000 becomes the bytes 69 64 00 00, which is the
// text "id" filled up to four bytes.
void xrrPut(std::vector<unsigned char>& b, uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// One record of the record-marking form holding these words.
std::vector<unsigned char> xrrRecord(const std::vector<uint32_t>& words) {
    std::vector<unsigned char> b;
    // The top bit marks the last fragment of a record and the other 31 bits give its length in
    // bytes without the mark. Five words are 20 bytes, so the mark is 0x80000014. Since each
    // record here is a single fragment, a reader knows from the mark where it ends.
    xrrPut(b, 0x80000000u | static_cast<uint32_t>(4 * words.size()));
    for (uint32_t w : words)
        xrrPut(b, w);
    return b;
}

// Widens the text unit by unit and ends it with a zero. The length of the field is not passed in,
// so the caller has to give one with room for the text and its end. The step through unsigned char
// keeps a byte above 127 from being sign-extended.
void xrrText(WCHAR* field, const char* text) {
    size_t i = 0;
    for (; text[i] != 0; ++i)
        field[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    field[i] = 0;
}

// The loop stops at the first difference or at the end of a, and the last comparison decides.
// "road" against "roads" stops with 0 against 's' and gives false. Units after the end are not
// looked at, so leftovers behind a shorter text do not matter.
bool xrrSame(const WCHAR* a, const WCHAR* b) {
    size_t i = 0;
    for (; a[i] != 0 && a[i] == b[i]; ++i) {
    }
    return a[i] == b[i];
}

// Records made with different ids differ in logfile_id and logfile_data_id: id 5 gives 5 and 105.
// This lets a list read in the wrong order be noticed. The session tag has its top bit set, so it
// also shows that the value comes back as the same unsigned number.
_ZE_LogFile xrrLogfile(LONG id) {
    _ZE_LogFile l;
    std::memset(&l, 0, sizeof l);
    ZES_loginfo_initialize(&l);
    xrrText(l.logfile_name, "LOGFILE_DATA_7");
    xrrText(l.table_name, "roads");
    xrrText(l.spatial_column, "shape");
    l.registration_id = 12;
    l.logfile_id = id;
    l.logfile_data_id = id + 100;
    l.flags = 3;
    l.session_tag = 0xfedcba98u;
    l.layer_id = 44;
    l.registration.id = 12;
    xrrText(l.registration.database, "gisdata");
    xrrText(l.registration.owner, "carto");
    xrrText(l.registration.table, "roads");
    return l;
}

// Both tags are compared over four bytes, the closing zero included. The receiving records are
// zeroed by the test before reading, so a matching tag was put there by the reader. The tag of the
// nested registration is checked for the older form alone.
void xrrExpectLogfile(const _ZE_LogFile& want, const _ZE_LogFile& got, bool older) {
    EXPECT_EQ(0, std::memcmp(got.tag, "LoG", 4));
    EXPECT_TRUE(xrrSame(want.logfile_name, got.logfile_name));
    EXPECT_TRUE(xrrSame(want.table_name, got.table_name));
    EXPECT_TRUE(xrrSame(want.spatial_column, got.spatial_column));
    EXPECT_EQ(want.registration_id, got.registration_id);
    EXPECT_EQ(want.logfile_id, got.logfile_id);
    EXPECT_EQ(want.logfile_data_id, got.logfile_data_id);
    EXPECT_EQ(want.flags, got.flags);
    EXPECT_EQ(want.session_tag, got.session_tag);
    EXPECT_EQ(want.layer_id, got.layer_id);
    EXPECT_EQ(want.registration.id, got.registration.id);
    EXPECT_TRUE(xrrSame(want.registration.owner, got.registration.owner));
    EXPECT_TRUE(xrrSame(want.registration.table, got.registration.table));
    if (older) {
        EXPECT_EQ(0, std::memcmp(got.registration.tag, "ReG", 4));
    }
}

// Peer releases on either side: the current form, and a peer old enough
// for the older form.
struct XrrPeers {
    LONG server_release;
    LONG client_release;
    bool older;
};
const XrrPeers kXrrPeers[] = {{92011, 92011, false}, {91000, 89100, true}};

} // namespace

TEST(XdrRecordsRoute, LogFilesSingleAndListRoundTripInEachPeerForm) {
    for (const XrrPeers& peers : kXrrPeers) {
        SCOPED_TRACE(peers.server_release);
        XrrPair p(peers.server_release, peers.client_release);
        _ZE_LogFile one = xrrLogfile(5);
        _ZE_LogFile list[3] = {xrrLogfile(1), xrrLogfile(2), xrrLogfile(3)};
        // The reads below follow the order of the writes: one log file, a list of three, then a
        // list of two in the older form. A change on one side needs the same change on the other,
        // as each reader takes whatever record comes next.
        p.exchange(
            [&](ZES_CHANNEL* w) {
                EXPECT_EQ(0, CH_write_logfile(w, &one));
                EXPECT_EQ(0, CH_write_logfile_list(w, list, 3));
                // The explicit older calls take the older form whatever
                // the peer.
                EXPECT_EQ(0, CH_write_logfile_list_91(w, list, 2));
            },
            [&](ZES_CHANNEL* r) {
                _ZE_LogFile got;
                std::memset(&got, 0, sizeof got);
                ASSERT_EQ(0, CH_read_logfile(r, &got));
                xrrExpectLogfile(one, got, peers.older);
                // One slot more than the records sent, so n has to come from the wire and not from
                // the size of the array. Its start value of -1 shows that the reader sets it.
                _ZE_LogFile gotList[4];
                std::memset(gotList, 0, sizeof gotList);
                LONG n = -1;
                ASSERT_EQ(0, CH_read_logfile_list(r, gotList, 4, &n));
                ASSERT_EQ(3, n);
                for (int i = 0; i < 3; ++i)
                    xrrExpectLogfile(list[i], gotList[i], peers.older);
                // The second list repeats the first two records of the first list. Without
                // clearing the array, the old contents would pass the checks even if nothing were
                // read.
                std::memset(gotList, 0, sizeof gotList);
                ASSERT_EQ(0, CH_read_logfile_list_91(r, gotList, 4, &n));
                ASSERT_EQ(2, n);
                for (int i = 0; i < 2; ++i)
                    xrrExpectLogfile(list[i], gotList[i], true);
            });
        EXPECT_EQ(0, CH_is_broken(p.server));
    }
}

TEST(XdrRecordsRoute, ServerConfigurationTravelsInTheFormOfThePeerRelease) {
    // One row for each peer release, with the fields its form carries. The release number alone
    // does not order the forms: 91000 lacks both fields, while the lower 89104 has the trim
    // setting and 89106 has both.
    struct Case {
        LONG release;
        bool has_trim;
        bool has_grids;
    };
    const Case cases[] = {{92011, true, true},
                          {89106, true, true},
                          {92008, true, false},
                          {89104, true, false},
                          {91000, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        XrrPair p(c.release, c.release);
        _ZE_ServerInfoRecord info;
        std::memset(&info, 0, sizeof info);
        info.max_connections = 48;
        info.child_timeout = 60;
        info.max_blob_size = 1 << 20;
        info.state_autolocking = 1;
        xrrText(info.log_path, "/var/log/engine");
        xrrText(info.home_path, "/opt/engine");
        info.disable_dc = 1;
        // These two values differ from the defaults 1 and 8000 checked below, so a result shows
        // whether the field travelled or was filled in by the reader. For 92008 the expected pair
        // is 3 and 8000: trim_locking came over the wire, the grid limit did not.
        info.trim_locking = 3;
        info.max_grids_per_feat = 2000;
        _ZE_ServerInfoRecord got;
        std::memset(&got, 0, sizeof got);
        p.exchange([&](ZES_CHANNEL* w) { EXPECT_EQ(0, CH_write_serverInfo(w, &info)); },
                   [&](ZES_CHANNEL* r) { ASSERT_EQ(0, CH_read_serverInfo(r, &got)); });
        EXPECT_EQ(48, got.max_connections);
        EXPECT_EQ(60, got.child_timeout);
        EXPECT_EQ(1 << 20, got.max_blob_size);
        EXPECT_EQ(1, got.state_autolocking);
        EXPECT_TRUE(xrrSame(info.log_path, got.log_path));
        EXPECT_TRUE(xrrSame(info.home_path, got.home_path));
        EXPECT_EQ(1, got.disable_dc);
        // What a shorter form lacks gets the server's default.
        EXPECT_EQ(c.has_trim ? 3 : 1, got.trim_locking);
        EXPECT_EQ(c.has_grids ? 2000 : 8000, got.max_grids_per_feat);
    }
}

TEST(XdrRecordsRoute, ServerConfigurationOldestFormAndByRelease) {
    XrrPair p(92011, 92011);
    _ZE_ServerInfoRecord info;
    std::memset(&info, 0, sizeof info);
    info.max_connections = 7;
    xrrText(info.temp_dir, "/tmp/engine");
    info.trim_locking = 2;
    info.max_grids_per_feat = 1234;
    _ZE_ServerInfoRecord got[3];
    std::memset(got, 0, sizeof got);
    // Both channels are at 92011, yet three forms go over them. The TechPrv calls name their form
    // themselves, and the ByRelease calls take it from their last argument and not from the peer.
    // Writer and reader therefore have to pass the same release for each record.
    p.exchange(
        [&](ZES_CHANNEL* w) {
            EXPECT_EQ(0, CH_write_serverInfo_TechPrv(w, &info));
            EXPECT_EQ(0, XDR_write_serverInfo_ByRelease(CH_get_xdr(w), &info, 92011));
            EXPECT_EQ(0, XDR_write_serverInfo_ByRelease(CH_get_xdr(w), &info, 91000));
        },
        [&](ZES_CHANNEL* r) {
            ASSERT_EQ(0, CH_read_serverInfo_TechPrv(r, &got[0]));
            ASSERT_EQ(0, XDR_read_serverInfo_ByRelease(CH_get_xdr(r), &got[1], 92011));
            ASSERT_EQ(0, XDR_read_serverInfo_ByRelease(CH_get_xdr(r), &got[2], 91000));
        });
    for (const _ZE_ServerInfoRecord& g : got) {
        EXPECT_EQ(7, g.max_connections);
        EXPECT_TRUE(xrrSame(info.temp_dir, g.temp_dir));
    }
    // The source has 2 here. The oldest form and the one for 91000 do not carry the field, so the
    // reader's default 1 appears, while the form for 92011 brings the 2 across.
    EXPECT_EQ(1, got[0].trim_locking);
    EXPECT_EQ(2, got[1].trim_locking);
    EXPECT_EQ(1234, got[1].max_grids_per_feat);
    EXPECT_EQ(1, got[2].trim_locking);
}

TEST(XdrRecordsRoute, XmlTagArraysRoundTripInEachPeerForm) {
    for (const XrrPeers& peers : kXrrPeers) {
        SCOPED_TRACE(peers.server_release);
        XrrPair p(peers.server_release, peers.client_release);
        XMLTAG_INFO tags[3];
        std::memset(tags, 0, sizeof tags);
        const char* names[3] = {"/doc/title", "/doc/author/name", "/doc/year"};
        // Each tag gets its own name, type and alias, and just the middle one is excluded, so tags
        // that changed places or values that slipped into a neighbouring field would not compare
        // equal.
        for (int i = 0; i < 3; ++i) {
            std::memcpy(tags[i].tag, "XaG", 4);
            xrrText(tags[i].name, names[i]);
            tags[i].data_type = i + 1;
            tags[i].alias = 10 + i;
            xrrText(tags[i].description, "tag");
            tags[i].excluded = i == 1 ? 1 : 0;
        }
        XMLTAG_INFO got[3];
        std::memset(got, 0, sizeof got);
        // Writer and reader are each told the count, 3, and the read gives none back. The two
        // sides have to agree on it beforehand.
        p.exchange([&](ZES_CHANNEL* w) { EXPECT_EQ(0, CH_write_xml_tag_array(w, tags, 3)); },
                   [&](ZES_CHANNEL* r) { ASSERT_EQ(0, CH_read_xml_tag_array(r, got, 3)); });
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(xrrSame(tags[i].name, got[i].name));
            EXPECT_EQ(tags[i].data_type, got[i].data_type);
            EXPECT_EQ(tags[i].alias, got[i].alias);
            EXPECT_TRUE(xrrSame(tags[i].description, got[i].description));
            EXPECT_EQ(tags[i].excluded, got[i].excluded);
        }
    }
}

TEST(XdrRecordsRoute, ListenerMessagesAndRequestsRoundTrip) {
    XrrPair p(92011, 92011);
    // The braces zero the whole record, so the texts not set below are empty strings when they are
    // written. The negative code checks that the sign survives the journey.
    ZES_XDR_MESSAGE m = {};
    m.code = -51;
    std::strcpy(m.text, "instance is not accepting connections");
    ZES_XDR_REQUEST q = {};
    q.kind = 3;
    std::strcpy(q.text1, "gisserver");
    std::strcpy(q.text2, "carto");
    std::strcpy(q.text6, "5151");
    // Gives -1, 99, 199, 299 and 399: five different values, one of them negative, so a value in
    // the wrong place or without its sign is noticed.
    for (int i = 0; i < 5; ++i)
        q.values[i] = 100 * i - 1;
    ZES_XDR_MESSAGE gm = {};
    ZES_XDR_REQUEST gq = {};
    p.exchange(
        [&](ZES_CHANNEL* w) {
            EXPECT_EQ(0, XDR_write_request(CH_get_xdr(w), &q));
            EXPECT_EQ(0, XDR_write_message(CH_get_xdr(w), &m));
        },
        [&](ZES_CHANNEL* r) {
            ASSERT_EQ(0, XDR_read_request(CH_get_xdr(r), &gq));
            ASSERT_EQ(0, XDR_read_message(CH_get_xdr(r), &gm));
        });
    EXPECT_EQ(-51, gm.code);
    EXPECT_STREQ(m.text, gm.text);
    EXPECT_EQ(3, gq.kind);
    EXPECT_STREQ("gisserver", gq.text1);
    EXPECT_STREQ("carto", gq.text2);
    EXPECT_STREQ("5151", gq.text6);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(100 * i - 1, gq.values[i]);
}

TEST(XdrRecordsRoute, IndexDefinitionsRoundTripAndOlderPeersGetNamesCut) {
    for (const XrrPeers& peers : kXrrPeers) {
        SCOPED_TRACE(peers.server_release);
        XrrPair p(peers.server_release, peers.client_release);
        ZE_INDEX_DEFW defs[2];
        std::memset(defs, 0, sizeof defs);
        // The records are zeroed first, because this call gives just defs[0] its column arrays and
        // its count of 2. defs[1] keeps a count of zero and null arrays, which covers an index
        // without columns.
        ASSERT_EQ(0, ZES_index_def_alloc_columns(&defs[0], 2));
        xrrText(defs[0].column_name[0], "road_class");
        xrrText(defs[0].column_name[1], "name");
        defs[0].ascending[0] = 1;
        defs[0].ascending[1] = 0;
        // 40 units: older peers read the first 31.
        xrrText(defs[0].index_name, "roads_class_name_index_with_a_long_name_");
        defs[0].unique = 1;
        xrrText(defs[1].index_name, "roads_empty");
        SHORT n = 0;
        ZE_INDEX_DEFW* got = nullptr;
        SHORT n91 = 0;
        ZE_INDEX_DEFW* got91 = nullptr;
        // Both records are read by the same call, though the second was written by the _91 call.
        // Between current peers the first name arrives whole and the second cut, so there the cut
        // is made by the form the writer used.
        p.exchange(
            [&](ZES_CHANNEL* w) {
                EXPECT_EQ(0, CH_write_index_def(w, 2, defs));
                EXPECT_EQ(0, CH_write_index_def_91(w, 1, defs));
            },
            [&](ZES_CHANNEL* r) {
                ASSERT_EQ(0, CH_read_index_def(r, &n, &got));
                ASSERT_EQ(0, CH_read_index_def(r, &n91, &got91));
            });
        ASSERT_EQ(2, n);
        ASSERT_NE(nullptr, got);
        ASSERT_EQ(2, got[0].num_columns);
        EXPECT_TRUE(xrrSame(defs[0].column_name[0], got[0].column_name[0]));
        EXPECT_TRUE(xrrSame(defs[0].column_name[1], got[0].column_name[1]));
        EXPECT_EQ(1, got[0].ascending[0]);
        EXPECT_EQ(0, got[0].ascending[1]);
        EXPECT_EQ(1, got[0].unique);
        // The expected short name is the first 31 units and an end:
        // "roads_class_name_index_with_a_l". The second definition has a name of 11 units, below
        // the limit, so it comes back whole from each peer.
        WCHAR cut[32];
        std::memcpy(cut, defs[0].index_name, sizeof(WCHAR) * 31);
        cut[31] = 0;
        EXPECT_TRUE(xrrSame(peers.older ? cut : defs[0].index_name, got[0].index_name));
        EXPECT_EQ(0, got[1].num_columns);
        EXPECT_TRUE(xrrSame(defs[1].index_name, got[1].index_name));
        ASSERT_EQ(1, n91);
        EXPECT_TRUE(xrrSame(cut, got91[0].index_name));
        // The reader allocated both arrays, and each is given back with its own count. The source
        // array is a local, so just the column arrays of defs[0] are freed by hand.
        ZE_table_free_index_descriptionsW_API(n, got);
        ZE_table_free_index_descriptionsW_API(n91, got91);
        std::free(defs[0].column_name);
        std::free(defs[0].ascending);
    }
}

TEST(XdrRecordsRoute, LocatorsWithPropertiesRoundTripInEachPeerForm) {
    for (const XrrPeers& peers : kXrrPeers) {
        SCOPED_TRACE(peers.server_release);
        XrrPair p(peers.server_release, peers.client_release);
        ZE_LOCATORINFO_REC loc[2];
        std::memset(loc, 0, sizeof loc);
        for (int i = 0; i < 2; ++i) {
            ZES_initialize_locatorinfo(&loc[i]);
            loc[i].locator_id = 10 + i;
            xrrText(loc[i].name, i == 0 ? "streets" : "zones");
            xrrText(loc[i].owner, "carto");
            xrrText(loc[i].category, "Address");
            loc[i].type = 1;
            xrrText(loc[i].description, "street address locator");
        }
        // Names and values are parallel arrays, with properties[k] belonging to values[k], and
        // num_properties counts both. loc[1] stays without properties, so the list holds one
        // locator of each sort.
        ASSERT_EQ(0, ZES_allocate_wstring_array(&loc[0].properties, 2, ZE_LOCATOR_PROPERTY_UNITS));
        ASSERT_EQ(0, ZES_allocate_wstring_array(&loc[0].values, 2, ZE_LOCATOR_VALUE_UNITS));
        loc[0].num_properties = 2;
        xrrText(loc[0].properties[0], "style");
        xrrText(loc[0].values[0], "US Streets");
        xrrText(loc[0].properties[1], "spelling");
        xrrText(loc[0].values[1], "80");
        ZE_LOCATORINFO_REC one;
        ZE_LOCATORINFO_REC list[3];
        std::memset(&one, 0, sizeof one);
        std::memset(list, 0, sizeof list);
        LONG n = -1;
        p.exchange(
            [&](ZES_CHANNEL* w) {
                EXPECT_EQ(0, CH_write_locator(w, &loc[0]));
                EXPECT_EQ(0, CH_write_locator_list_91(w, loc, 2));
            },
            [&](ZES_CHANNEL* r) {
                ASSERT_EQ(0, CH_read_locator(r, &one));
                ASSERT_EQ(0, CH_read_locator_list_91(r, list, 3, &n));
            });
        ASSERT_EQ(2, n);
        // The single locator and the first of the list were both written from loc[0], hence its
        // two places in want. One loop then checks the form chosen by the peer and the explicit
        // older form against the same source.
        const ZE_LOCATORINFO_REC* got[3] = {&one, &list[0], &list[1]};
        const ZE_LOCATORINFO_REC* want[3] = {&loc[0], &loc[0], &loc[1]};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(want[i]->locator_id, got[i]->locator_id);
            EXPECT_TRUE(xrrSame(want[i]->name, got[i]->name));
            EXPECT_TRUE(xrrSame(want[i]->owner, got[i]->owner));
            EXPECT_TRUE(xrrSame(want[i]->category, got[i]->category));
            EXPECT_EQ(want[i]->type, got[i]->type);
            EXPECT_TRUE(xrrSame(want[i]->description, got[i]->description));
            ASSERT_EQ(want[i]->num_properties, got[i]->num_properties);
            for (LONG k = 0; k < want[i]->num_properties; ++k) {
                EXPECT_TRUE(xrrSame(want[i]->properties[k], got[i]->properties[k]));
                EXPECT_TRUE(xrrSame(want[i]->values[k], got[i]->values[k]));
            }
        }
        // A locator with no properties gets no array. The frees below run for it all the same, so
        // one cleanup serves both sorts.
        EXPECT_EQ(nullptr, list[1].properties);
        // Each locator that was read owns arrays made by the reader, and loc[0] owns those made
        // above, so each is freed on its own.
        ZES_locatorinfo_free_properties(&one);
        ZES_locatorinfo_free_properties(&list[0]);
        ZES_locatorinfo_free_properties(&list[1]);
        ZES_locatorinfo_free_properties(&loc[0]);
    }
}

// The settings that some forms leave out are given values different from what the reader fills in:
// precision 64 against 32, and read-only 1, state caching 1 and reserved3184 5 against 0. Were
// they equal, the test could not tell a field that travelled from one that was filled.
ZE_INSTANCE_CONFIGW xrrConfig() {
    ZE_INSTANCE_CONFIGW c;
    std::memset(&c, 0, sizeof c);
    c.max_connections = 64;
    c.max_locks = 4000;
    c.child_timeout = 30;
    c.max_blob_size = 1 << 20;
    c.max_time_diff = 120;
    xrrText(c.home_path, "/opt/engine");
    xrrText(c.log_path, "/var/log/engine");
    xrrText(c.tmp_path, "/tmp");
    c.dbms_id = 9;
    c.reserved3184 = 5;
    c.client_count = 3;
    c.state_caching = 1;
    c.tcp_keepalive = 1;
    c.instance_read_only = 1;
    c.default_precision = 64;
    c.state_autolocking = 1;
    return c;
}

TEST(XdrRecordsRoute, InstanceConfigurationInEachFormFillsWhatDidNotTravel) {
    XrrPair p(92011, 92011);
    const ZE_INSTANCE_CONFIGW c = xrrConfig();
    ZE_INSTANCE_CONFIGW got[4];
    for (ZE_INSTANCE_CONFIGW& g : got) {
        // What did not travel is set by the reader, whatever the record held.
        std::memset(&g, 0x5a, sizeof g);
    }
    // The 3.0 form is only read: a peer of that release sends it.
    std::vector<char> old30(8192);
    XDR m;
    xdrmem_create(&m, old30.data(), static_cast<u_int>(old30.size()), XDR_ENCODE);
    // The texts in the coder of the client's channel.
    ZES_xdr_set_text(&m, &xdrTransport(CH_get_xdr(p.client))->text);
    // An XDR routine takes a pointer it may write through, because the same routine also decodes,
    // so the constant settings are copied first.
    ZE_INSTANCE_CONFIGW src = c;
    ASSERT_TRUE(xdr_ZE_INSTANCE_CONFIG_30(&m, &src));
    // The position after encoding is the length of the record body. It has to be taken before the
    // stream is destroyed; the rest of the 8192 bytes is spare room and is not sent.
    u_int len = xdr_getpos(&m);
    xdr_destroy(&m);
    p.exchange(
        [&](ZES_CHANNEL* w) {
            EXPECT_EQ(0, XDR_write_ze_instance_config(CH_get_xdr(w), &c));
            EXPECT_EQ(0, XDR_write_ze_instance_config_83(CH_get_xdr(w), &c));
            EXPECT_EQ(0, XDR_write_ze_instance_config_801(CH_get_xdr(w), &c));
            // The next record goes straight to the socket. Without this flush, the three records
            // before it could still be held in the channel and arrive after it, and the reads
            // below would take the wrong forms.
            EXPECT_EQ(0, CH_flush(w));
            std::vector<unsigned char> rec;
            // The same mark as in xrrRecord, set before the encoded bytes. The encoder wrote to
            // memory and adds no mark of its own, while the server's channel expects one.
            xrrPut(rec, 0x80000000u | len);
            rec.insert(rec.end(), old30.begin(), old30.begin() + len);
            EXPECT_EQ(static_cast<long>(rec.size()), CH_writen(p.fds[0], rec.data(), rec.size()));
        },
        [&](ZES_CHANNEL* r) {
            ASSERT_EQ(0, XDR_read_ze_instance_config(CH_get_xdr(r), &got[0]));
            ASSERT_EQ(0, XDR_read_ze_instance_config_83(CH_get_xdr(r), &got[1]));
            ASSERT_EQ(0, XDR_read_ze_instance_config_801(CH_get_xdr(r), &got[2]));
            ASSERT_EQ(0, XDR_read_ze_instance_config_30(CH_get_xdr(r), &got[3]));
        });
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(64, got[i].max_connections);
        EXPECT_EQ(4000, got[i].max_locks);
        EXPECT_EQ(1 << 20, got[i].max_blob_size);
        EXPECT_EQ(120, got[i].max_time_diff);
        EXPECT_TRUE(xrrSame(c.home_path, got[i].home_path));
        EXPECT_TRUE(xrrSame(c.tmp_path, got[i].tmp_path));
        EXPECT_EQ(9, got[i].dbms_id);
        EXPECT_EQ(3, got[i].client_count);
        // Index i is the order of reading: current form, 83, 801, 30. Precision travels in the
        // first alone, the read-only flag in the first two, state caching and reserved3184 in the
        // first three. Elsewhere the reader's fill shows, 32 or 0, and not the 0x5a bytes put
        // there before.
        EXPECT_EQ(i == 0 ? 64 : 32, got[i].default_precision);
        EXPECT_EQ(i < 2 ? 1 : 0, got[i].instance_read_only);
        EXPECT_EQ(i < 3 ? 1 : 0, got[i].state_caching);
        EXPECT_EQ(i < 3 ? 5 : 0, got[i].reserved3184);
    }
    EXPECT_EQ(1, got[0].state_autolocking);
}

TEST(XdrRecordsRoute, FilterArraysWithShapesIdsAndComparisonsInEachPeerForm) {
    // The current form, the older form with 9.1 references, and peers below
    // 8.9 that take shapes with 32-bit values (negative ones come back by
    // sign extension).
    const XrrPeers filterPeers[] = {
        {92011, 92011, false}, {91000, 89100, true}, {88000, 88000, true}};
    for (const XrrPeers& peers : filterPeers) {
        SCOPED_TRACE(peers.server_release);
        XrrPair p(peers.server_release, peers.client_release);
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(0, ZES_shape_create(nullptr, &shape));
        ASSERT_EQ(0, ZES_shape_allocate(shape, 4, 1, 0));
        // The second point has a negative y on purpose. As a 32-bit value -2000 is 0xfffff830, and
        // for the 88000 peers it has to be widened with its sign to compare equal as a 64-bit
        // number.
        const ZE_INT64 xy[8] = {1000, 2000, 5000, -2000, 5000, 7000, 1000, 2000};
        const ZE_INT64 z[4] = {1, 2, 3, 4};
        std::memcpy(shape->pts, xy, sizeof xy);
        std::memcpy(shape->z, z, sizeof z);
        shape->numofpts = 4;
        shape->fid = 77;
        shape->entity = 8;
        shape->envelope[0] = 1000;
        shape->envelope[1] = 2000;
        shape->envelope[2] = 5000;
        shape->envelope[3] = 7000;
        ZE_FILTER filters[3];
        std::memset(filters, 0, sizeof filters);
        xrrText(filters[0].table, "parcels");
        xrrText(filters[0].column, "shape");
        filters[0].filter_type = ZE_SHAPE_FILTER;
        filters[0].shape = shape;
        filters[0].method = 2;
        filters[0].truth = 1;
        xrrText(filters[1].table, "roads");
        xrrText(filters[1].column, "shape");
        filters[1].filter_type = ZE_ID_FILTER;
        filters[1].id = 4321;
        xrrText(filters[1].id_table, "zones");
        filters[1].method = 5;
        // An array and not a pointer to a literal, because the filter's field points to characters
        // that may be changed.
        char code[] = "T*F**F***";
        // The copy takes over the pointer to the shape as well, so filters[0] and filters[2] share
        // one shape. It is freed once at the end, through shape itself, and the local filters are
        // not handed to the function that frees a filter array.
        filters[2] = filters[0];
        filters[2].method = SM_CBM;
        filters[2].truth = 0;
        filters[2].cbm_object_code = code;
        SHORT n = 0;
        ZE_FILTER* got = nullptr;
        p.exchange([&](ZES_CHANNEL* w) { EXPECT_EQ(0, CH_write_filter_array(w, 3, filters)); },
                   [&](ZES_CHANNEL* r) { EXPECT_EQ(0, CH_read_filter_array(r, &n, &got)); });
        ASSERT_EQ(3, n);
        ASSERT_NE(nullptr, got);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(xrrSame(filters[i].table, got[i].table));
            EXPECT_TRUE(xrrSame(filters[i].column, got[i].column));
            EXPECT_EQ(filters[i].filter_type, got[i].filter_type);
            EXPECT_EQ(filters[i].method, got[i].method);
            EXPECT_EQ(filters[i].truth, got[i].truth);
            // True for filters 0 and 2. The id filter has no shape to compare, and its id and id
            // table are checked after the loop.
            if (got[i].filter_type == ZE_SHAPE_FILTER) {
                ASSERT_NE(nullptr, got[i].shape);
                ASSERT_EQ(4, got[i].shape->numofpts);
                EXPECT_EQ(77u, got[i].shape->fid);
                EXPECT_EQ(8, got[i].shape->entity);
                EXPECT_EQ(0, std::memcmp(xy, got[i].shape->pts, sizeof xy));
                ASSERT_NE(nullptr, got[i].shape->z);
                EXPECT_EQ(0, std::memcmp(z, got[i].shape->z, sizeof z));
                EXPECT_EQ(7000, got[i].shape->envelope[3]);
            }
        }
        EXPECT_EQ(4321, got[1].id);
        EXPECT_TRUE(xrrSame(filters[1].id_table, got[1].id_table));
        ASSERT_NE(nullptr, got[2].cbm_object_code);
        EXPECT_STREQ(code, got[2].cbm_object_code);
        // Shows that the filters were read without breaking the channel, whichever of the three
        // forms was used. After this the received array, made by the reader, is freed with the
        // count it came with.
        EXPECT_EQ(0, CH_is_broken(p.server));
        ZES_filter_array_free(got, n);
        ZES_shape_free(shape);
    }
}

TEST(XdrRecordsRoute, CompressedFeaturesWithAndWithoutAnnotationRoundTrip) {
    XrrPair p(92011, 92011);
    ZE_SHAPE line = nullptr;
    ZE_SHAPE point = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &line));
    ASSERT_EQ(0, ZES_shape_create(nullptr, &point));
    // The flags ask for Z values, and the arrays are then filled by hand. Coordinates, entity and
    // id are all set before ZES_feature_compress, which builds the compressed form from them. A
    // later change to the points would not be in what is sent.
    ASSERT_EQ(0, ZES_comp_feature_alloc(line, 3, ZE_EFLAG_3D, 1));
    const ZE_INT64 pts[] = {0, 0, 100, -5, 100, 60};
    const ZE_INT64 z[] = {10, 10, 20};
    std::memcpy(line->pts, pts, sizeof pts);
    std::memcpy(line->z, z, sizeof z);
    line->entity = ZE_LINE_SHAPE;
    line->fid = 31;
    ASSERT_EQ(0, ZES_feature_compress(line, ZE_EFLAG_3D | ZE_EFLAG_LINE));
    ASSERT_EQ(0, ZES_comp_feature_alloc(point, 1, 0, 1));
    point->pts[0] = 7;
    point->pts[1] = 8;
    point->entity = ZE_POINT_SHAPE;
    point->fid = 32;
    ASSERT_EQ(0, ZES_anno_create(&point->anno));
    xrrText(point->anno->text, "Lake Ore");
    ASSERT_EQ(0, ZES_feature_compress(point, ZE_EFLAG_POINT | ZE_EFLAG_ANNOTATION));
    ZE_SHAPE got[2] = {nullptr, nullptr};
    // The receivers start with an annotation holding some text. That makes it visible whether a
    // feature without annotation empties it and one with annotation replaces it.
    for (ZE_SHAPE& g : got) {
        ASSERT_EQ(0, ZES_shape_create(nullptr, &g));
        ASSERT_EQ(0, ZES_anno_create(&g->anno));
        xrrText(g->anno->text, "left over");
    }
    p.exchange(
        [&](ZES_CHANNEL* w) {
            // The channel's own calls take the XDR path on an XDR channel.
            EXPECT_EQ(0, CH_write_compressed_feature(w, line));
            EXPECT_EQ(0, XDR_write_compressed_feature(CH_get_xdr(w), point));
        },
        [&](ZES_CHANNEL* r) {
            ASSERT_EQ(0, CH_read_compressed_feature(r, got[0]));
            ASSERT_EQ(0, XDR_read_compressed_feature(CH_get_xdr(r), got[1]));
        });
    // What arrives is the compressed form, so the points and Z values of the line can be compared
    // after this call. For the point, just the id and the annotation text are checked, and these
    // are there without it.
    ASSERT_EQ(0, ZES_feature_uncompress(1, got[0], nullptr));
    EXPECT_EQ(31u, got[0]->fid);
    ASSERT_EQ(3, got[0]->numofpts);
    EXPECT_EQ(0, std::memcmp(pts, got[0]->pts, sizeof pts));
    ASSERT_NE(nullptr, got[0]->z);
    EXPECT_EQ(0, std::memcmp(z, got[0]->z, sizeof z));
    // A feature without annotation clears the receiver's text.
    EXPECT_EQ(0, got[0]->anno->text[0]);
    EXPECT_EQ(32u, got[1]->fid);
    EXPECT_TRUE(xrrSame(point->anno->text, got[1]->anno->text));
    for (ZE_SHAPE g : got)
        ZES_shape_free(g);
    ZES_shape_free(line);
    ZES_shape_free(point);
}

// A plain shape on the XDR channel travels in the feature form, points,
// Z values and measures whole, read into the reader's arrays or into
// arrays made for it.
TEST(XdrRecordsRoute, PlainShapesTravelInTheFeatureForm) {
    ZE_SHAPE s = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &s));
    ASSERT_EQ(0, ZES_shape_allocate(s, 2, 1, 1));
    // The first x does not fit in 32 bits, so it comes back equal just when the form carries
    // 64-bit coordinates. Negative Z and measure values check the sign in the other two arrays.
    const ZE_INT64 xy[4] = {INT64_C(-5000000000), 12, 3, -4};
    const ZE_INT64 z[2] = {7, -8};
    const ZE_INT64 m[2] = {-1, 9};
    std::memcpy(s->pts, xy, sizeof xy);
    std::memcpy(s->z, z, sizeof z);
    std::memcpy(s->m, m, sizeof m);
    s->numofpts = 2;
    s->fid = 5;
    s->entity = 2;
    // With 1 the reader makes the arrays itself. With 0 it fills those allocated here for four
    // points; two arrive, and numofpts has to become 2, not the 4 there was room for.
    for (int allocate : {1, 0}) {
        SCOPED_TRACE(allocate);
        XrrPair p(92011, 92011);
        ZE_SHAPE got = nullptr;
        ASSERT_EQ(0, ZES_shape_create(nullptr, &got));
        if (!allocate) {
            ASSERT_EQ(0, ZES_shape_allocate(got, 4, 1, 1));
        }
        p.exchange([&](ZES_CHANNEL* w) { EXPECT_EQ(0, CH_writef(w, s)); },
                   [&](ZES_CHANNEL* r) { ASSERT_EQ(0, CH_readf(r, got, allocate)); });
        ASSERT_EQ(2, got->numofpts);
        EXPECT_EQ(5u, got->fid);
        EXPECT_EQ(2, got->entity);
        EXPECT_EQ(0, std::memcmp(xy, got->pts, sizeof xy));
        ASSERT_NE(nullptr, got->z);
        EXPECT_EQ(0, std::memcmp(z, got->z, sizeof z));
        ASSERT_NE(nullptr, got->m);
        EXPECT_EQ(0, std::memcmp(m, got->m, sizeof m));
        ZES_shape_free(got);
    }
    // A reader whose arrays are too small refuses the shape.
    XrrPair p(92011, 92011);
    ZE_SHAPE small = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &small));
    // Room for one point and neither Z values nor measures, against a shape of two points with
    // both. With allocate at 0 the reader may not make new arrays, so it has to return -1. The
    // writer still succeeds, as its bytes have gone to the socket.
    ASSERT_EQ(0, ZES_shape_allocate(small, 1, 0, 0));
    p.exchange([&](ZES_CHANNEL* w) { EXPECT_EQ(0, CH_writef(w, s)); },
               [&](ZES_CHANNEL* r) { EXPECT_EQ(-1, CH_readf(r, small, 0)); });
    ZES_shape_free(small);
    ZES_shape_free(s);
}

// A text of the heap, as a description owns its texts.
static WCHAR* xrrHeapText(const char* text) {
    size_t n = std::strlen(text);
    WCHAR* w = static_cast<WCHAR*>(std::calloc(n + 1, sizeof(WCHAR)));
    xrrText(w, text);
    return w;
}

// A plain shape and a query description sent by the channel's own calls on
// an XDR channel: each is one record of the bytes below, and the other side
// reads them back as they were.
TEST(XdrRecordsRoute, PlainShapesAndQueryDescriptionsTravelAsXdrRecords) {
    ZE_SHAPE s = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &s));
    ASSERT_EQ(0, ZES_shape_allocate(s, 2, 0, 0));
    const ZE_INT64 xy[4] = {-70000, 12, 3, -4};
    // Points are stored as x and y in turn: (-70000, 12) and (3, -4). The envelope set below is
    // their lowest x and y and then their highest, and the length is set by hand to a value a
    // double holds exactly.
    std::memcpy(s->pts, xy, sizeof xy);
    s->numofpts = 2;
    s->fid = 5;
    s->entity = 4;
    const ZE_INT64 env[4] = {-70000, -4, 3, 12};
    std::memcpy(s->envelope, env, sizeof env);
    s->length = 1.5;
    _ZE_QueryInfo q;
    ASSERT_EQ(0, ZES_initialize_queryinfo(&q));
    ASSERT_EQ(0, ZES_allocate_wstring_array(&q.columns, 1, ZE_QUERYINFO_COLUMN_UNITS));
    q.num_columns = 1;
    xrrText(q.columns[0], "id");
    ASSERT_EQ(0, ZES_construct_alloc(1, &q.construct));
    xrrText(q.construct->tables[0], "roads");
    q.construct->where = xrrHeapText("a=1");
    q.query_type = 4;
    q.logfile = xrrHeapText("lg");
    q.entity_type = 8;
    q.param_types = static_cast<ZE_INPUT_DESC*>(std::calloc(1, sizeof(ZE_INPUT_DESC)));
    q.param_types[0] = {2, 4};
    q.num_parameters = 1;

    // clang-format off
    const std::vector<uint32_t> shapeWords = {
        0, 5, 2, 4,                                     // unused, fid, points, entity
        0xffffffff, 0xfffeee90, 0xffffffff, 0xfffffffc, // envelope as hypers
        0, 3, 0, 12,
        0, 0, 0, 0, 0, 0, 0, 0,                         // Z and M ranges
        0, 0, 0x3ff80000, 0,                            // area, length 1.5
        1, 0, 0, 1,                                     // marks: points, no Z, no M, a reference
        0,                                              // flag word
        0xffffffff, 0xfffeee90, 0, 12,                  // points
        0, 3, 0xffffffff, 0xfffffffc};
    // In this form a text is a count that includes its closing zero, and then the bytes filled up
    // to whole words: "id" is 3 and 69 64 00 00, "roads" is 6 and two words. A part left out is a
    // count of 0. The 20 words make a record of 80 bytes.
    const std::vector<uint32_t> queryWords = {
        1, 3, 0x69640000,             // columns: "id"
        1, 6, 0x726f6164, 0x73000000, // tables: "roads"
        4, 0x613d3100,                // where "a=1"
        4, 0,                         // query type, no by clause
        0, 3, 0x6c670000,             // no hints, log file "lg"
        8, 0,                         // entity type, no XPath
        1, 2, 4,                      // one bind
        0};                           // no keyset
    // clang-format on
    std::vector<unsigned char> want = xrrRecord(shapeWords);
    std::vector<unsigned char> more = xrrRecord(queryWords);
    want.insert(want.end(), more.begin(), more.end());

    std::vector<unsigned char> sent;
    {
        // A pair of its own, because sentByClient closes the client's sending direction. Here both
        // calls run on this thread; the two short records wait in the socket until they are
        // collected.
        XrrPair p(92011, 92011);
        ASSERT_EQ(0, CH_writef(p.client, s));
        ASSERT_EQ(0, CH_write_query_info(p.client, &q));
        sent = p.sentByClient();
    }
    EXPECT_EQ(want, sent);

    XrrPair p(92011, 92011);
    // The server gets the bytes written out above and not those the client produced. Writer and
    // reader are so held to the same layout separately, and a change made alike in both would
    // still be noticed.
    p.rawToServer(want);
    ZE_SHAPE got = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &got));
    ASSERT_EQ(0, CH_readf(p.server, got, 1));
    EXPECT_EQ(5u, got->fid);
    EXPECT_EQ(4, got->entity);
    ASSERT_EQ(2, got->numofpts);
    EXPECT_EQ(0, std::memcmp(xy, got->pts, sizeof xy));
    EXPECT_EQ(0, std::memcmp(env, got->envelope, sizeof env));
    EXPECT_EQ(1.5, got->length);
    _ZE_QueryInfo r;
    ASSERT_EQ(0, ZES_initialize_queryinfo(&r));
    ASSERT_EQ(0, CH_read_query_info(p.server, &r));
    ASSERT_EQ(1, r.num_columns);
    EXPECT_TRUE(xrrSame(q.columns[0], r.columns[0]));
    ASSERT_NE(nullptr, r.construct);
    ASSERT_EQ(1, r.construct->num_tables);
    EXPECT_TRUE(xrrSame(q.construct->tables[0], r.construct->tables[0]));
    ASSERT_NE(nullptr, r.construct->where);
    EXPECT_TRUE(xrrSame(q.construct->where, r.construct->where));
    EXPECT_EQ(4, r.query_type);
    // A clause sent as a count of 0 comes back as a null pointer, not as an empty text. The same
    // holds for the keyset below, whose single word is 0.
    EXPECT_EQ(nullptr, r.by_clause);
    EXPECT_EQ(0, r.num_hints);
    ASSERT_NE(nullptr, r.logfile);
    EXPECT_TRUE(xrrSame(q.logfile, r.logfile));
    EXPECT_EQ(8u, r.entity_type);
    EXPECT_EQ(0, r.num_xpath_exprs);
    ASSERT_EQ(1, r.num_parameters);
    EXPECT_EQ(2, r.param_types[0].zel_type);
    EXPECT_EQ(4, r.param_types[0].length);
    EXPECT_EQ(nullptr, r.keyset);
    EXPECT_EQ(0, CH_is_broken(p.server));
    ZES_queryinfo_clear(&r);
    ZES_queryinfo_clear(&q);
    ZES_shape_free(got);
    ZES_shape_free(s);
}

// A description for peers before release 9.2: the open texts as a count of
// UTF-16 length + 1 and that many bytes, hints as plain strings, the XPath
// constraints from release 89000 on, the binds sent from 90000 on (read from
// 89000 on), never the keyset. Each row: the bytes the client sends to a
// server of that release, and what the server reads back from them with its
// client at the reading release (0: not read back).
TEST(XdrRecordsRoute, OlderQueryDescriptionsTravelInTheFormOfThePeerRelease) {
    _ZE_QueryInfo q;
    ASSERT_EQ(0, ZES_initialize_queryinfo(&q));
    ASSERT_EQ(0, ZES_allocate_wstring_array(&q.columns, 1, ZE_QUERYINFO_COLUMN_UNITS));
    q.num_columns = 1;
    xrrText(q.columns[0], "id");
    ASSERT_EQ(0, ZES_construct_alloc(1, &q.construct));
    xrrText(q.construct->tables[0], "roads");
    q.construct->where = xrrHeapText("a=1");
    q.query_type = 4;
    q.by_clause = xrrHeapText("b");
    ASSERT_EQ(0, ZES_allocate_wstring_array(&q.hints, 1, ZE_QUERYINFO_HINT_UNITS));
    q.num_hints = 1;
    xrrText(q.hints[0], "h");
    q.logfile = xrrHeapText("lg");
    q.entity_type = 8;
    // Expression, table and column are parallel arrays, where entry 0 of each makes one
    // constraint. The arrays and the texts in them are allocated separately, and
    // ZES_queryinfo_clear at the end takes care of the whole description.
    q.xpath_exprs = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
    q.xpath_tables = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
    q.xpath_columns = static_cast<WCHAR**>(std::calloc(1, sizeof(WCHAR*)));
    q.xpath_exprs[0] = xrrHeapText("/a");
    q.xpath_tables[0] = xrrHeapText("t");
    q.xpath_columns[0] = xrrHeapText("c");
    q.num_xpath_exprs = 1;
    q.param_types = static_cast<ZE_INPUT_DESC*>(std::calloc(1, sizeof(ZE_INPUT_DESC)));
    q.param_types[0] = {2, 4};
    q.num_parameters = 1;
    // Set so that the source has a keyset: the expected bytes hold none, and the reader has to
    // leave its pointer null.
    q.keyset = static_cast<ZE_KEYSET_PARAMS*>(std::calloc(1, sizeof(ZE_KEYSET_PARAMS)));
    q.keyset->keyset_id = 9;

    // clang-format off
    const std::vector<uint32_t> head = {
        1, 2, 0x69640000,             // columns: "id"
        1, 5, 0x726f6164, 0x73000000, // tables: "roads"
        4, 0x613d3100,                // where "a=1": length + 1, bytes
        4,                            // query type
        2, 0x62000000,                // by clause "b"
        1, 1, 0x68000000,             // hints: "h" as a plain string
        3, 0x6c670000,                // log file "lg"
        8};                           // entity type
    // One constraint: the expression "/a" counts its end and so gives 3, while the table "t" and
    // the column "c" are plain strings of length 1.
    const std::vector<uint32_t> xpath = {1, 3, 0x2f610000, 1, 0x74000000, 1, 0x63000000};
    const std::vector<uint32_t> binds = {1, 2, 4};
    // clang-format on
    auto join = [&](bool withXpath, bool withBinds) {
        std::vector<uint32_t> w = head;
        if (withXpath)
            w.insert(w.end(), xpath.begin(), xpath.end());
        if (withBinds)
            w.insert(w.end(), binds.begin(), binds.end());
        return w;
    };
    struct Row {
        LONG write_release;
        LONG read_release;
        bool xpath;
        bool binds;
    };
    // The rows lie on both sides of each border: 89999 has no binds and 90000 has them, 88999 has
    // no constraints and 89000 has them. The row read at 89050 shows that binds are taken from a
    // client below 90000, even though nothing is sent in them to a server of that age.
    const Row rows[] = {
        {91000, 89100, true, true}, {90000, 89050, true, true},   {89999, 0, true, false},
        {89000, 0, true, false},    {88999, 88999, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.write_release);
        std::vector<unsigned char> want = xrrRecord(join(row.xpath, row.binds));
        {
            XrrPair p(row.write_release, 92011);
            ASSERT_EQ(0, CH_write_query_info(p.client, &q));
            EXPECT_EQ(want, p.sentByClient());
        }
        {
            // The explicit older call has to give the same bytes as the one that chooses by the
            // peer. It needs a new pair, since the client's end of the last one is closed for
            // sending.
            XrrPair p(row.write_release, 92011);
            ASSERT_EQ(0, CH_write_query_info_91(p.client, &q));
            EXPECT_EQ(want, p.sentByClient());
        }
        if (row.read_release == 0)
            continue;
        // The roles change: now the server is current, and the release of its client decides which
        // form it reads.
        XrrPair p(92011, row.read_release);
        p.rawToServer(want);
        _ZE_QueryInfo r;
        ASSERT_EQ(0, ZES_initialize_queryinfo(&r));
        ASSERT_EQ(0, CH_read_query_info(p.server, &r));
        ASSERT_EQ(1, r.num_columns);
        EXPECT_TRUE(xrrSame(q.columns[0], r.columns[0]));
        ASSERT_NE(nullptr, r.construct);
        ASSERT_EQ(1, r.construct->num_tables);
        EXPECT_TRUE(xrrSame(q.construct->tables[0], r.construct->tables[0]));
        ASSERT_NE(nullptr, r.construct->where);
        EXPECT_TRUE(xrrSame(q.construct->where, r.construct->where));
        EXPECT_EQ(4, r.query_type);
        ASSERT_NE(nullptr, r.by_clause);
        EXPECT_TRUE(xrrSame(q.by_clause, r.by_clause));
        ASSERT_EQ(1, r.num_hints);
        EXPECT_TRUE(xrrSame(q.hints[0], r.hints[0]));
        ASSERT_NE(nullptr, r.logfile);
        EXPECT_TRUE(xrrSame(q.logfile, r.logfile));
        EXPECT_EQ(8u, r.entity_type);
        if (row.xpath) {
            ASSERT_EQ(1, r.num_xpath_exprs);
            EXPECT_TRUE(xrrSame(q.xpath_exprs[0], r.xpath_exprs[0]));
            EXPECT_TRUE(xrrSame(q.xpath_tables[0], r.xpath_tables[0]));
            EXPECT_TRUE(xrrSame(q.xpath_columns[0], r.xpath_columns[0]));
        } else {
            // The record ended before this part, and the reader has to leave the count at zero
            // rather than fail for want of more words.
            EXPECT_EQ(0, r.num_xpath_exprs);
        }
        if (row.binds) {
            ASSERT_EQ(1, r.num_parameters);
            EXPECT_EQ(2, r.param_types[0].zel_type);
            EXPECT_EQ(4, r.param_types[0].length);
        } else {
            EXPECT_EQ(0, r.num_parameters);
        }
        EXPECT_EQ(nullptr, r.keyset);
        EXPECT_EQ(0, CH_is_broken(p.server));
        ZES_queryinfo_clear(&r);
    }
    ZES_queryinfo_clear(&q);
}

TEST(XdrRecordsRoute, OlderShapeFormWidensNegativeCoordinates) {
    XrrPair p(88000, 88000);
    ZE_SHAPE s = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &s));
    ASSERT_EQ(0, ZES_shape_allocate(s, 2, 0, 1));
    // This form carries 32-bit coordinates, and -70000 travels as 0xfffeee90. Widened without its
    // sign it would come back as 4294897296. The same goes for the measure -1, which would become
    // 4294967295.
    const ZE_INT64 xy[4] = {-70000, 12, 3, -4};
    const ZE_INT64 m[2] = {-1, 9};
    std::memcpy(s->pts, xy, sizeof xy);
    std::memcpy(s->m, m, sizeof m);
    s->numofpts = 2;
    s->fid = 5;
    s->entity = 2;
    ZE_SHAPE got = nullptr;
    ASSERT_EQ(0, ZES_shape_create(nullptr, &got));
    // Both sides name the older form themselves through the _83 calls. The last argument of the
    // read lets the reader make the arrays, as got starts without any.
    p.exchange([&](ZES_CHANNEL* w) { EXPECT_EQ(0, CH_writef_83(w, s)); },
               [&](ZES_CHANNEL* r) { ASSERT_EQ(0, CH_readf_83(r, got, 1)); });
    ASSERT_EQ(2, got->numofpts);
    EXPECT_EQ(5u, got->fid);
    EXPECT_EQ(0, std::memcmp(xy, got->pts, sizeof xy));
    ASSERT_NE(nullptr, got->m);
    EXPECT_EQ(0, std::memcmp(m, got->m, sizeof m));
    ZES_shape_free(got);
    ZES_shape_free(s);
}

// A record that ends before its value, or a list longer than the reader's
// array, gives -1 and closes the reader's channel.
TEST(XdrRecordsRoute, TruncatedOrOversizedRecordsCloseTheChannel) {
    // The words of one record, and a call that reads it in the server. The release comes last and
    // has a default, so a row that wants the current form simply leaves it out; the older query
    // description sets 89100.
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
        std::function<int(ZES_CHANNEL*)> read;
        LONG release = 92011;
    };
    const std::vector<Case> cases = {
        {"log file cut after its name",
         {20, 0x41424344, 0x45464748, 0x494a4b4c, 0x4d4e4f50, 0x51525300},
         [](ZES_CHANNEL* r) {
             // The name is whole: 20 bytes, the letters A to S and an end. The record stops there,
             // so the next field is the first one that cannot be read.
             _ZE_LogFile l;
             std::memset(&l, 0, sizeof l);
             return CH_read_logfile(r, &l);
         }},
        {"log file list longer than the array",
         {5},
         [](ZES_CHANNEL* r) {
             // Five records are announced for an array of two. The count has to be refused before
             // a third record could be written past the end of l.
             _ZE_LogFile l[2];
             std::memset(l, 0, sizeof l);
             LONG n = 0;
             return CH_read_logfile_list(r, l, 2, &n);
         }},
        {"server configuration cut after two words",
         {48, 0},
         [](ZES_CHANNEL* r) {
             _ZE_ServerInfoRecord s;
             std::memset(&s, 0, sizeof s);
             return CH_read_serverInfo(r, &s);
         }},
        {"server configuration oldest form cut",
         {1, 2, 3},
         [](ZES_CHANNEL* r) {
             _ZE_ServerInfoRecord s;
             std::memset(&s, 0, sizeof s);
             return CH_read_serverInfo_TechPrv(r, &s);
         }},
        {"second XML tag missing",
         {0},
         [](ZES_CHANNEL* r) {
             XMLTAG_INFO t[2];
             std::memset(t, 0, sizeof t);
             return CH_read_xml_tag_array(r, t, 2);
         }},
        {"message text longer than announced bytes",
         {1, 40, 0x41424344},
         [](ZES_CHANNEL* r) {
             // The text claims 40 bytes, but a single word of four follows it in the record.
             ZES_XDR_MESSAGE m = {};
             return XDR_read_message(CH_get_xdr(r), &m);
         }},
        {"index definition cut after its column count",
         {1, 2},
         [](ZES_CHANNEL* r) {
             // One definition with two columns is announced, and then the record ends. The array
             // pointer has to stay null after the failure, so there is nothing here for the caller
             // to free.
             SHORT n = 0;
             ZE_INDEX_DEFW* d = nullptr;
             int rc = CH_read_index_def(r, &n, &d);
             EXPECT_EQ(nullptr, d);
             return rc;
         }},
        {"index definition with more columns than the wire limit allows",
         {1, 0x7fff},
         [](ZES_CHANNEL* r) {
             // The limit is set on the reading channel, and before the read. 32767 columns would
             // take more than 4096 bytes even at one byte each, so the count can be refused
             // without reading a column.
             CH_set_wire_limit(r, 4096);
             SHORT n = 0;
             ZE_INDEX_DEFW* d = nullptr;
             return CH_read_index_def(r, &n, &d);
         }},
        {"locator list longer than the array",
         {3},
         [](ZES_CHANNEL* r) {
             ZE_LOCATORINFO_REC l[2];
             std::memset(l, 0, sizeof l);
             LONG n = 0;
             return CH_read_locator_list(r, l, 2, &n);
         }},
        {"locator announcing a million properties",
         {1, 7, 0, 0, 0, 1, 0, 1000000},
         [](ZES_CHANNEL* r) {
             // The count, 1000000, is itself below the limit of 1048576, yet the whole record has
             // eight words. The null check shows that no property array is left with the caller
             // after the failure.
             CH_set_wire_limit(r, 1 << 20);
             ZE_LOCATORINFO_REC l;
             std::memset(&l, 0, sizeof l);
             int rc = CH_read_locator(r, &l);
             EXPECT_EQ(nullptr, l.properties);
             return rc;
         }},
        {"instance configuration cut after three words",
         {64, 4000, 0},
         [](ZES_CHANNEL* r) {
             ZE_INSTANCE_CONFIGW c;
             std::memset(&c, 0, sizeof c);
             return XDR_read_ze_instance_config(CH_get_xdr(r), &c);
         }},
        {"shape filter cut inside its feature",
         {1, 4, 0x41424300, 4, 0x41424300, 1, 0, 77, 4},
         [](ZES_CHANNEL* r) {
             // Count and pointer start at zero and null, so the free after a failed read gets
             // defined arguments whether or not the reader set them. The other filter cases depend
             // on the same start values.
             SHORT n = 0;
             ZE_FILTER* f = nullptr;
             int rc = CH_read_filter_array(r, &n, &f);
             ZES_filter_array_free(f, n);
             return rc;
         }},
        {"more filters counted than sent",
         {0x7fff, 0, 0, 2, 7, 0, 5, 1},
         [](ZES_CHANNEL* r) {
             SHORT n = 0;
             ZE_FILTER* f = nullptr;
             int rc = CH_read_filter_array(r, &n, &f);
             // Room for the filters that came, not for the count.
             EXPECT_LE(n, 8);
             ZES_filter_array_free(f, n);
             return rc;
         }},
        {"filter of an unknown type",
         {1, 0, 0, 9},
         [](ZES_CHANNEL* r) {
             SHORT n = 0;
             ZE_FILTER* f = nullptr;
             int rc = CH_read_filter_array(r, &n, &f);
             ZES_filter_array_free(f, n);
             return rc;
         }},
        {"compressed feature buffer larger than the wire limit",
         {1, 3, 2, 0x7ffffff0},
         [](ZES_CHANNEL* r) {
             // The buffer is announced as 2147483632 bytes against a limit of 1048576. The
             // compressed data pointer has to stay null, which shows that no buffer of that size
             // was left in the shape.
             CH_set_wire_limit(r, 1 << 20);
             ZE_SHAPE s = nullptr;
             ZES_shape_create(nullptr, &s);
             int rc = XDR_read_compressed_feature(CH_get_xdr(r), s);
             EXPECT_EQ(nullptr, s->comp);
             ZES_shape_free(s);
             return rc;
         }},
        {"compressed feature cut inside its buffer",
         {1, 3, 2, 64, 0x01020304},
         [](ZES_CHANNEL* r) {
             // Here the size of 64 bytes is within reason, but just four of them are in the
             // record, so the failure comes while the buffer is being filled.
             ZE_SHAPE s = nullptr;
             ZES_shape_create(nullptr, &s);
             int rc = XDR_read_compressed_feature(CH_get_xdr(r), s);
             ZES_shape_free(s);
             return rc;
         }},
        {"plain shape cut inside its points",
         {0, 5, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
          0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
         [](ZES_CHANNEL* r) {
             // The layout is that of shapeWords above: two points are announced and would need
             // eight words. The record has two of them, the x of the first point, and ends before
             // its y.
             ZE_SHAPE s = nullptr;
             ZES_shape_create(nullptr, &s);
             int rc = CH_readf(r, s, 1);
             ZES_shape_free(s);
             return rc;
         }},
        {"query description cut inside its hints",
         {0, 0, 0, 4, 0, 2, 3},
         [](ZES_CHANNEL* r) {
             // No columns, tables or where clause, query type 4, no by clause, then two hints. The
             // first claims three bytes, and the record ends there.
             _ZE_QueryInfo q;
             ZES_initialize_queryinfo(&q);
             int rc = CH_read_query_info(r, &q);
             EXPECT_EQ(nullptr, q.construct);
             ZES_queryinfo_clear(&q);
             return rc;
         }},
        {"query description announcing a million columns",
         {1000000, 3, 0x69640000},
         [](ZES_CHANNEL* r) {
             // A million columns are announced in a record of three words. The column array has to
             // be null after the failure, so the clear has no half-filled list to walk.
             _ZE_QueryInfo q;
             ZES_initialize_queryinfo(&q);
             int rc = CH_read_query_info(r, &q);
             EXPECT_EQ(nullptr, q.columns);
             ZES_queryinfo_clear(&q);
             return rc;
         }},
        {"query description whose where clause outruns its record",
         {0, 0, 400, 0x613d3100},
         [](ZES_CHANNEL* r) {
             // The clause claims 400 bytes and four are there. The reader has to keep to the end
             // of the record, not to the length written inside it.
             _ZE_QueryInfo q;
             ZES_initialize_queryinfo(&q);
             int rc = CH_read_query_info(r, &q);
             ZES_queryinfo_clear(&q);
             return rc;
         }},
        {"older query description cut inside its log file",
         {0, 0, 0, 4, 0, 0, 3},
         [](ZES_CHANNEL* r) {
             // The release 89100 given after this function selects the older form. All parts
             // before the log file are empty but for the query type, and the log file claims three
             // bytes that do not follow.
             _ZE_QueryInfo q;
             ZES_initialize_queryinfo(&q);
             int rc = CH_read_query_info(r, &q);
             EXPECT_EQ(nullptr, q.construct);
             ZES_queryinfo_clear(&q);
             return rc;
         },
         89100},
        {"request cut after its kind",
         {2},
         [](ZES_CHANNEL* r) {
             ZES_XDR_REQUEST q = {};
             return XDR_read_request(CH_get_xdr(r), &q);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XrrPair p(c.release, c.release);
        // The whole record is in the socket and the client's end closed before the read starts, so
        // no second thread is needed, and a read past the end fails instead of waiting.
        p.rawToServer(xrrRecord(c.words));
        EXPECT_EQ(-1, c.read(p.server));
        // The return value alone is not enough: after a refused record the position in the stream
        // cannot be relied on, so the channel itself has to count as broken. The read of a plain
        // number below then fails as well.
        EXPECT_EQ(1, CH_is_broken(p.server));
        // Every later operation fails too.
        LONG v = 0;
        EXPECT_EQ(-1, CH_read_long(p.server, &v));
    }
}
