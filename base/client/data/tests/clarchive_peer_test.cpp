// The client's archive calls against a crafted peer: a connection whose
// channel is one end of a socket pair, the test playing the server on the
// other end. A server older than archives is refused before anything is
// sent; a new description travels with its zero flags and start time in
// the channel's order; a short answer is a network failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "SchemaPeerConn.h"
#include "zelarchiveapi.h"
#include "zelcommands.h"
#include "zeldatawire.h"

namespace {

struct Archive {
    ZE_ARCHIVEINFO a = nullptr;
    Archive() { EXPECT_EQ(ZE_archiveinfo_create(&a), 0); }
    ~Archive() { ZE_archiveinfo_free(a); }
};

} // namespace

// Every archive call on a server of release 92003 answers -88 after its
// own checks, without a command.
TEST(ClArchivePeer, AServerBeforeArchivesIsNotAsked) {
    PeerConn p(92003);
    Archive d;
    struct tm when = {};
    EXPECT_EQ(ZE_archive_create(p.c, d.a), -88);
    EXPECT_EQ(ZE_archive_deleteW(p.c, u"roads"), -88);
    EXPECT_EQ(ZE_archive_get_info_by_archiving_tableW(p.c, u"roads", d.a), -88);
    EXPECT_EQ(ZE_archive_get_info_by_history_tableW(p.c, u"roads_h", d.a), -88);
    EXPECT_EQ(ZE_state_archive_tables64(p.c, 1, 2, &when), -88);
    // The argument checks come first.
    EXPECT_EQ(ZE_archive_deleteW(p.c, u""), -66);
    EXPECT_EQ(ZE_state_archive_tables64(p.c, 2, 1, &when), -66);
    EXPECT_TRUE(p.pair.serverIdle());
}

// A new description goes out with archive flags 0 and start time 0, the
// flags before the start time; the record read back fills the caller's.
TEST(ClArchivePeer, RecordsCrossInTheChannelsOrder) {
    PeerConn p;
    Archive d;
    ASSERT_EQ(ZE_archiveinfo_set_archiving_tableW(d.a, u"roads"), 0);
    ASSERT_EQ(ZE_archiveinfo_set_history_tableW(d.a, u"roads_h"), 0);
    ASSERT_EQ(ZE_archiveinfo_set_date_columnsW(d.a, u"from_t", u"to_t"), 0);
    ASSERT_EQ(ZE_archiveinfo_set_rowid_columnW(d.a, u"h_id"), 0);
    CH_write_long(p.pair.server, 0);
    CH_flush(p.pair.server);
    EXPECT_EQ(ZE_archive_create(p.c, d.a), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_ArchiveCreate);
    for (const char16_t* t : {u"roads", u"roads_h", u"from_t", u"to_t", u"h_id"})
        EXPECT_EQ(p.text(), t);
    ZE_INT64 flags = -1, start = -1;
    EXPECT_EQ(CH_read_int64(p.pair.server, &flags), 0);
    EXPECT_EQ(CH_read_int64(p.pair.server, &start), 0);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(start, 0);

    // The answer of a look-up, its flags and start time as they came.
    _ZE_ArchiveInfo sent;
    std::memset(&sent, 0, sizeof sent);
    std::memcpy(sent.archiving_table, u"GIS.ROADS", sizeof u"GIS.ROADS");
    std::memcpy(sent.history_table, u"GIS.ROADS_H", sizeof u"GIS.ROADS_H");
    std::memcpy(sent.from_date_name, u"FROM_T", sizeof u"FROM_T");
    std::memcpy(sent.to_date_name, u"TO_T", sizeof u"TO_T");
    std::memcpy(sent.rowid_column, u"H_ID", sizeof u"H_ID");
    sent.archive_flags = 3;
    sent.start_time = 1600000000;
    CH_write_long(p.pair.server, 0);
    CH_write_archive(p.pair.server, &sent);
    CH_flush(p.pair.server);
    ASSERT_EQ(ZE_archive_get_info_by_history_tableW(p.c, u"gis.roads_h", d.a), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_ArchiveGetByHistoryTable);
    EXPECT_EQ(p.text(), u"gis.roads_h");
    WCHAR archiving[226] = {0};
    ASSERT_EQ(ZE_archiveinfo_get_archiving_tableW(d.a, archiving), 0);
    EXPECT_EQ(std::u16string(archiving), u"GIS.ROADS");
    EXPECT_EQ(d.a->archive_flags, 3);
    EXPECT_EQ(d.a->start_time, 1600000000);

    // The state ids go as two 64-bit values; the time comes back as one.
    CH_write_long(p.pair.server, 0);
    CH_write_int64(p.pair.server, 1600000000);
    CH_flush(p.pair.server);
    struct tm when = {};
    ASSERT_EQ(ZE_state_archive_tables64(p.c, 5, 1LL << 40, &when), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_StateArchiveTables);
    ZE_INT64 low = 0, high = 0;
    EXPECT_EQ(CH_read_int64(p.pair.server, &low), 0);
    EXPECT_EQ(CH_read_int64(p.pair.server, &high), 0);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 1LL << 40);
    EXPECT_EQ(mktime(&when), 1600000000);
}

// An answer cut short is a network failure.
TEST(ClArchivePeer, AShortAnswerFailsAsTheNetwork) {
    PeerConn p;
    Archive d;
    CH_write_long(p.pair.server, 0);
    CH_write_string(p.pair.server, u"GIS.ROADS");
    p.endReply();
    EXPECT_EQ(ZE_archive_get_info_by_archiving_tableW(p.c, u"roads", d.a), -10);
}
