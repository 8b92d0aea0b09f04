// The client's extent calls against a crafted peer: what the client sends is
// read back in the server's order, the six numbers of the answer land in the
// caller's envelope and Z range, refusals send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "SchemaPeerConn.h"
#include "zelcommands.h"
#include "zelstorage.h"

namespace {

// The answer: a status, then (for 0) the numbers given (six make it whole).
void answer(PeerConn& p, LONG status, int numbers) {
    const LFLOAT values[6] = {-10.5, 20.25, 30.5, 40.75, -3, 7};
    CH_write_long(p.pair.server, status);
    for (int i = 0; i < numbers; ++i)
        CH_write_lfloat(p.pair.server, values[i]);
    p.endReply();
}

} // namespace

// A layer's extent: table, column, the index flag and the selection as sent,
// the envelope and Z range as answered; null Z pointers are left out; a
// refusal or a short answer leaves the Z range as it was.
TEST(ClExtentPeer, TheLayersExtentIsAskedAndRead) {
    struct Case {
        const char* what;
        LONG status;
        int numbers;
        bool z;
        int code;
    };
    const Case cases[] = {
        {"whole answer", 0, 6, true, 0},
        {"no Z pointers", 0, 6, false, 0},
        {"refused", -200, 0, true, -200},
        {"short answer", 0, 5, true, ZE_NET_FAILURE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        answer(p, k.status, k.numbers);
        WCHAR* tables[] = {const_cast<WCHAR*>(u"ROADS"), const_cast<WCHAR*>(u"TOWNS")};
        ZE_SQL_CONSTRUCTW sel{2, tables, const_cast<WCHAR*>(u"ROADS.ID = TOWNS.ID")};
        ZE_ENVELOPE e{1, 2, 3, 4};
        LFLOAT minz = 99, maxz = 99;
        EXPECT_EQ(ZE_layer_calculate_extentW(p.c, u"ROADS", u"SHAPE", 0, &e, k.z ? &minz : nullptr,
                                             k.z ? &maxz : nullptr, &sel),
                  k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_LayerGetEnvelope);
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(p.text(), u"SHAPE");
        LONG use_index = -1;
        EXPECT_EQ(CH_read_long(p.pair.server, &use_index), 0);
        EXPECT_EQ(use_index, 0);
        ZE_SQL_CONSTRUCTW got{0, nullptr, nullptr};
        ASSERT_EQ(CH_read_construct(p.pair.server, &got), 0);
        EXPECT_EQ(got.num_tables, 2);
        EXPECT_EQ(std::u16string(got.tables[1]), u"TOWNS");
        EXPECT_EQ(std::u16string(got.where), u"ROADS.ID = TOWNS.ID");
        CH_free_construct(&got);
        if (k.code == 0) {
            EXPECT_EQ(e.minx, -10.5);
            EXPECT_EQ(e.maxy, 40.75);
        }
        if (k.status != 0) {
            EXPECT_EQ(e.minx, 1);
        }
        EXPECT_EQ(minz, k.code == 0 && k.z ? -3 : 99);
        EXPECT_EQ(maxz, k.code == 0 && k.z ? 7 : 99);
    }
}

// A log file's extent, with no selection (sent as an empty one).
TEST(ClExtentPeer, ALogFilesExtentSendsAnEmptySelectionForNone) {
    PeerConn p;
    answer(p, 0, 6);
    ZE_ENVELOPE e{0, 0, 0, 0};
    LFLOAT minz = 0;
    ASSERT_EQ(ZE_log_calculate_extentW(p.c, u"LOG_17", &e, &minz, nullptr, nullptr), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_GetEnvelopeByLog);
    EXPECT_EQ(p.text(), u"LOG_17");
    ZE_SQL_CONSTRUCTW got{-1, nullptr, nullptr};
    ASSERT_EQ(CH_read_construct(p.pair.server, &got), 0);
    EXPECT_EQ(got.num_tables, 0);
    CH_free_construct(&got);
    EXPECT_EQ(e.maxx, 30.5);
    EXPECT_EQ(minz, -3);
}

// Refusals: each its code and nothing sent (the next command read is the
// one sent after them); an empty where clause with the index is accepted.
TEST(ClExtentPeer, RefusalsSendNothing) {
    WCHAR* tables[] = {const_cast<WCHAR*>(u"ROADS")};
    ZE_SQL_CONSTRUCTW where{1, tables, const_cast<WCHAR*>(u"ID > 3")};
    ZE_SQL_CONSTRUCTW empty_where{1, tables, const_cast<WCHAR*>(u"")};
    ZE_SQL_CONSTRUCTW negative{-1, tables, nullptr};
    ZE_SQL_CONSTRUCTW no_array{2, nullptr, nullptr};
    ZE_ENVELOPE e;
    struct Case {
        const char* what;
        std::function<int(ZE_CONNECTION)> call;
        int code;
    };
    const Case cases[] = {
        {"null table",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, nullptr, u"S", 0, &e, nullptr, nullptr, nullptr);
         },
         -65},
        {"empty table",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"", u"S", 0, &e, nullptr, nullptr, nullptr);
         },
         -66},
        {"null column",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"T", nullptr, 0, &e, nullptr, nullptr, nullptr);
         },
         -65},
        {"empty column",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"T", u"", 0, &e, nullptr, nullptr, nullptr);
         },
         -66},
        {"null envelope",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"T", u"S", 0, nullptr, nullptr, nullptr,
                                               nullptr);
         },
         -65},
        {"index with a where clause",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"T", u"S", 1, &e, nullptr, nullptr, &where);
         },
         -66},
        {"negative table count",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"T", u"S", 0, &e, nullptr, nullptr, &negative);
         },
         -66},
        {"tables without their array",
         [&](ZE_CONNECTION c) {
             return ZE_layer_calculate_extentW(c, u"T", u"S", 0, &e, nullptr, nullptr, &no_array);
         },
         -65},
        {"log: null name",
         [&](ZE_CONNECTION c) {
             return ZE_log_calculate_extentW(c, nullptr, &e, nullptr, nullptr, nullptr);
         },
         -65},
        {"log: null envelope",
         [&](ZE_CONNECTION c) {
             return ZE_log_calculate_extentW(c, u"L", nullptr, nullptr, nullptr, nullptr);
         },
         -65},
        {"log: negative table count",
         [&](ZE_CONNECTION c) {
             return ZE_log_calculate_extentW(c, u"L", &e, nullptr, nullptr, &negative);
         },
         -66},
        {"stream: null stream",
         [&](ZE_CONNECTION) {
             return ZE_stream_calculate_layer_extent(nullptr, nullptr, &e, nullptr, nullptr);
         },
         -65},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        answer(p, 0, 6);
        EXPECT_EQ(k.call(p.c), k.code);
        // The next command is the first one on the wire.
        EXPECT_EQ(
            ZE_layer_calculate_extentW(p.c, u"T", u"S", 1, &e, nullptr, nullptr, &empty_where), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_LayerGetEnvelope);
    }
}

// The data-model table timestamps against a crafted peer: the list as
// answered; a count the peer does not back with records, or a negative
// one, fails with -10 and hands nothing out (allocating only for records
// that arrived); a refusal leaves the caller's list as it was; a server of
// release 90000 is not asked.
TEST(ClTimestampPeer, ListsAreReadAsTheyArriveAndHostileCountsRefused) {
    struct Case {
        const char* what;
        LONG status, count;
        int records;
        int code;
    };
    const Case cases[] = {
        {"three tables", 0, 3, 3, 0},
        {"none", 0, 0, 0, 0},
        {"refused", -37, 0, 0, -37},
        {"a count far beyond the records", 0, 0x7fffffff, 2, ZE_NET_FAILURE},
        {"a negative count", 0, -4, 0, ZE_NET_FAILURE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, k.status);
        if (k.status == 0)
            CH_write_long(p.pair.server, k.count);
        for (int i = 0; i < k.records; ++i) {
            const std::u16string name = u"VLB_T" + std::u16string(1, u'0' + i);
            CH_write_string(p.pair.server, name.c_str());
            CH_write_ulong(p.pair.server, static_cast<ULONG>(100 + i));
        }
        p.endReply();
        ZE_VLBTABLE_TIMESTAMP mine{};
        ZE_VLBTABLE_TIMESTAMP* list = &mine;
        LONG n = -1;
        EXPECT_EQ(ZE_vlbtable_get_timestamp_listW(p.c, &list, &n), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_VLBTableGetTimestampList);
        if (k.code == 0 && k.count > 0) {
            ASSERT_EQ(n, k.count);
            EXPECT_EQ(std::u16string(list[2].table_name), u"VLB_T2");
            EXPECT_EQ(list[2].last_modified_count, 102u);
            ZE_vlbtable_free_timestamp_listW(list);
        } else if (k.code == ZE_NET_FAILURE) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(n, 0);
        } else {
            EXPECT_EQ(list, &mine);
        }
    }
    // One table's count, and the release gate.
    PeerConn p;
    CH_write_long(p.pair.server, 0);
    CH_write_ulong(p.pair.server, 4000000000u);
    p.endReply();
    ZE_VLBTABLE_TIMESTAMP one{};
    std::memcpy(one.table_name, u"VLB_ONE", 8 * sizeof(WCHAR));
    ASSERT_EQ(ZE_vlbtable_get_timestampW(p.c, &one), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_VLBTableGetTimestamp);
    EXPECT_EQ(p.text(), u"VLB_ONE");
    EXPECT_EQ(one.last_modified_count, 4000000000u);
    PeerConn old(90000);
    answer(old, -200, 0);
    ZE_VLBTABLE_TIMESTAMP* list = nullptr;
    LONG n = 0;
    EXPECT_EQ(ZE_vlbtable_get_timestampW(old.c, &one), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_vlbtable_get_timestamp_listW(old.c, &list, &n), ZE_IOMGR_NOT_AVAILABLE);
    ZE_ENVELOPE e{};
    EXPECT_EQ(ZE_log_calculate_extentW(old.c, u"LOG_1", &e, nullptr, nullptr, nullptr), -200);
    EXPECT_EQ(old.command(), ZEL_CMD_GetEnvelopeByLog) << "nothing sent before";
}
