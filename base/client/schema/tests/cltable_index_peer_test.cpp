// The table calls of indexes, DBMS statistics, views, multiversion views
// and schema locks against a crafted peer: what each sends, read back in
// the server's order; what a refusal leaves unsent; hostile replies that
// hand nothing out.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChanlTestPair.h"
#include "SchemaPeerConn.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelrecords_io.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"

namespace {

// The client sent nothing at all: the server end reads end of file.
void ipNothingSent(PeerConn& p) {
    // The flush comes first so that a request still sitting in the client's buffer would be
    // noticed. Shutting the write half then lets the read below end instead of waiting. The client
    // can send nothing afterwards, so this has to be the last check on a connection; called after
    // some commands were read, it proves that nothing followed them.
    CH_flush(p.pair.client);
    shutdown(p.pair.fds[0], SHUT_WR);
    LONG op = -1;
    EXPECT_NE(CH_read_command(p.pair.server, &op), 0) << "opcode " << op;
}

// The start value is one that no expectation here uses. A failed read does not stop the test, so
// the comparison at the caller fails as well and shows -12345 instead of a plausible number.
// ipShort works the same way with -1234.
LONG ipLong(PeerConn& p) {
    LONG v = -12345;
    EXPECT_EQ(CH_read_long(p.pair.server, &v), 0);
    return v;
}
SHORT ipShort(PeerConn& p) {
    SHORT v = -1234;
    EXPECT_EQ(CH_read_short(p.pair.server, &v), 0);
    return v;
}
// Keeps a null string apart from an empty one by returning the text <null> for it; the statistics
// test depends on that difference. The string read belongs to the caller, so it is copied and then
// released with free, which accepts null too.
std::u16string ipDynamic(PeerConn& p) {
    WCHAR* text = nullptr;
    EXPECT_EQ(CH_read_dynamic_string(p.pair.server, &text), 0);
    std::u16string out = text != nullptr ? std::u16string(text) : u"<null>";
    std::free(text);
    return out;
}

// Builds a definition that borrows its columns: column_name points into pointers, whose entries
// point into columns, and ascending is the caller's array. All three must outlive the result and
// stay unresized. The loop appends, so pointers must come in empty, or column_name would begin
// with older entries while num_columns counts only columns.
ZE_INDEX_DEFW ipIndex(const char16_t* name, std::vector<std::u16string>& columns,
                      std::vector<WCHAR*>& pointers, BOOL* ascending) {
    ZE_INDEX_DEFW d;
    // Fields not set below go out as zero rather than as whatever the stack held.
    std::memset(&d, 0, sizeof d);
    std::u16string n(name);
    // The extra character is the terminator: ROADS_IX has 8 characters, so 9 are copied. The
    // length is not checked here, so the name has to fit index_name.
    std::memcpy(d.index_name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    // By reference, because the address of a loop copy would dangle after each round.
    for (std::u16string& c : columns)
        pointers.push_back(&c[0]);
    d.num_columns = static_cast<SHORT>(columns.size());
    // Taken only after the loop, since push_back may move the vector's storage.
    d.column_name = pointers.data();
    d.ascending = ascending;
    d.unique = 1;
    return d;
}

} // namespace

// Create index: opcode 217 with the column as a dynamic string on current
// servers, 31 with a plain string up to 81099 (whose columns hold 32
// characters); no keyword sends an empty one.
TEST(ClTableIndexPeer, CreateIndexSendsTheFormOfTheServersRelease) {
    // One character more than an old server's column holds. The same string passes on the current
    // server and gives -66 on the old one, so only the release decides.
    const std::u16string long_column(33, u'C');
    struct Case {
        const char* what;
        LONG release;
        std::u16string column;
        const char16_t* keyword;
        int code;
    } cases[] = {
        {"current server", 92011, long_column, nullptr, 0},
        {"old server, short column", 81099, u"NAME", u"INDEXES", 0},
        {"old server, long column", 81099, long_column, nullptr, -66},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case gets a fresh connection, because ipNothingSent closes the client's sending
        // side and unread bytes would run into the next case.
        PeerConn p(k.release);
        // No reply is queued for a refusal: the call has to return before it reads one.
        if (k.code != 0) {
            EXPECT_EQ(ZE_table_create_indexW(p.c, u"ROADS", k.column.c_str(), 1, 0, u"ROADS_IX",
                                             k.keyword),
                      k.code);
            ipNothingSent(p);
            continue;
        }
        // The test runs both ends in one thread, so the server's answer is queued before the call.
        // The call finds its status 0 waiting, and the request it leaves behind is read back
        // afterwards.
        CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(
            ZE_table_create_indexW(p.c, u"ROADS", k.column.c_str(), 1, 0, u"ROADS_IX", k.keyword),
            0);
        // The bound itself belongs to the old form: 81099 gives false and opcode 31, 92011 gives
        // true and opcode 217.
        const bool long_form = k.release > 81099;
        EXPECT_EQ(p.command(), long_form ? ZEL_CMD_TableCreateLongIndex : ZEL_CMD_TableCreateIndex);
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(long_form ? ipDynamic(p) : p.text(), k.column);
        // The two flags are passed as 1 and 0, so a swap of them on the wire would show here.
        EXPECT_EQ(ipLong(p), 1);
        EXPECT_EQ(ipLong(p), 0);
        EXPECT_EQ(p.text(), u"ROADS_IX");
        EXPECT_EQ(p.text(), k.keyword != nullptr ? k.keyword : u"");
    }
}

// Every refusal of the index, statistics, view and lock calls gives its
// code and sends nothing.
TEST(ClTableIndexPeer, RefusedCallsSendNothing) {
    // Lengths chosen for the limits of different calls: 160 is too long for an index name being
    // created and 193 for one being deleted, where another test has 192 accepted. A view's column
    // of 260 has its own code, -56.
    const std::u16string name160(160, u'i'), name193(193, u'i'), column260(260, u'c');
    const std::u16string long_column(32, u'c');
    std::vector<std::u16string> columns = {u"NAME"};
    std::vector<WCHAR*> pointers;
    BOOL ascending[] = {1};
    ZE_INDEX_DEFW good = ipIndex(u"ROADS_IX", columns, pointers, ascending);
    // The copy shares the column pointers of good and differs only in the missing flags, so the
    // -65 can come from nothing else.
    ZE_INDEX_DEFW no_ascending = good;
    no_ascending.ascending = nullptr;
    std::vector<std::u16string> long_columns = {long_column};
    std::vector<WCHAR*> long_pointers;
    // 32 characters are refused when indexes are created as a list, although the single create
    // call above takes a column of 33 on the same release.
    ZE_INDEX_DEFW long_name = ipIndex(u"ROADS_IX", long_columns, long_pointers, ascending);
    // The second entry is the overlong one. Cases that pass a count of 1 see only NAME; the case
    // with a count of 2 reaches it. The casts drop const only to fit the parameter type, so
    // nothing may write through these pointers.
    WCHAR* table_columns[] = {const_cast<WCHAR*>(u"NAME"), const_cast<WCHAR*>(column260.c_str())};
    WCHAR* null_column[] = {nullptr};
    WCHAR t1[] = u"ROADS";
    WCHAR empty[] = u"";
    WCHAR* tables[] = {t1};
    WCHAR* empty_tables[] = {empty};
    WCHAR* null_tables[] = {nullptr};
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, nullptr};
    ZE_SQL_CONSTRUCTW empty_sqlc = {1, empty_tables, nullptr};
    ZE_SQL_CONSTRUCTW null_sqlc = {1, null_tables, nullptr};
    // Output targets for the calls that return lists. The lambdas capture them by reference, so
    // they are declared ahead of the cases and live as long as them.
    LONG count = 0;
    ZE_TABLE_LOCK* locks = nullptr;
    SHORT n = 0;
    ZE_INDEX_DEFW* defs = nullptr;
    // The calls differ in their parameters, so each is wrapped in a function of the connection
    // alone. Among the codes, -65 goes with a null pointer and -66 mostly with an argument that is
    // present but has a bad length or value; the others belong to particular calls, such as -374
    // for a rebuild mask and -34 for a lock mode.
    struct Case {
        const char* what;
        std::function<int(ZE_CONNECTION)> call;
        int code;
        LONG release;
    } cases[] = {
        {"index without table",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_indexW(c, nullptr, u"A", 0, 1, u"I", nullptr);
         },
         -65, 92011},
        {"index name of 160",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_indexW(c, u"T", u"A", 0, 1, name160.c_str(), nullptr);
         },
         -66, 92011},
        {"index of an empty column",
         [&](ZE_CONNECTION c) { return ZE_table_create_indexW(c, u"T", u"", 0, 1, u"I", nullptr); },
         -66, 92011},
        {"delete without index",
         [&](ZE_CONNECTION c) { return ZE_table_delete_indexW(c, u"T", nullptr); }, -65, 92011},
        {"delete an index name of 193",
         [&](ZE_CONNECTION c) { return ZE_table_delete_indexW(c, u"T", name193.c_str()); }, -66,
         92011},
        {"indexes of a blank table",
         [&](ZE_CONNECTION c) { return ZE_table_create_indexesW(c, u"  ", 1, &good, nullptr); },
         -37, 92011},
        {"indexes without definitions",
         [&](ZE_CONNECTION c) { return ZE_table_create_indexesW(c, u"T", 1, nullptr, nullptr); },
         -65, 92011},
        {"no indexes",
         [&](ZE_CONNECTION c) { return ZE_table_create_indexesW(c, u"T", 0, &good, nullptr); }, -66,
         92011},
        {"indexes without ascending flags",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_indexesW(c, u"T", 1, &no_ascending, nullptr);
         },
         -65, 92011},
        {"index column of 32",
         [&](ZE_CONNECTION c) { return ZE_table_create_indexesW(c, u"T", 1, &long_name, nullptr); },
         -66, 92011},
        {"describe indexes of an empty table",
         [&](ZE_CONNECTION c) { return ZE_table_describe_indexesW(c, u"", &n, &defs); }, -37,
         92011},
        {"rebuild mask 0", [&](ZE_CONNECTION c) { return ZE_table_rebuild_indexW(c, u"T", 0); },
         -374, 92011},
        {"rebuild mask 32", [&](ZE_CONNECTION c) { return ZE_table_rebuild_indexW(c, u"T", 32); },
         -374, 92011},
        {"rebuild on an old server",
         [&](ZE_CONNECTION c) { return ZE_table_rebuild_indexW(c, u"T", 16); }, -88, 89999},
        {"statistics with mask 0 and no index",
         [&](ZE_CONNECTION c) { return ZE_table_update_dbms_statsW(c, u"T", nullptr, nullptr, 0); },
         -66, 92011},
        {"statistics without table",
         [&](ZE_CONNECTION c) { return ZE_table_update_dbms_statsW(c, nullptr, u"I", nullptr, 2); },
         -65, 92011},
        {"view of no table columns",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_viewW(c, u"V", 0, 0, nullptr, table_columns, &sqlc);
         },
         -66, 92011},
        {"view of 257 table columns",
         [&](ZE_CONNECTION c) {
             // table_columns has two entries, not 257, so the count must be refused before any
             // column is looked at. 256 is accepted in the view test.
             return ZE_table_create_viewW(c, u"V", 0, 257, nullptr, table_columns, &sqlc);
         },
         -66, 92011},
        {"view column of 260",
         [&](ZE_CONNECTION c) {
             // The first column is good, so this reaches the second and shows that the check
             // covers the whole list.
             return ZE_table_create_viewW(c, u"V", 0, 2, nullptr, table_columns, &sqlc);
         },
         -56, 92011},
        {"view of a null column",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_viewW(c, u"V", 0, 1, nullptr, null_column, &sqlc);
         },
         -65, 92011},
        {"view over an empty table name",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_viewW(c, u"V", 0, 1, nullptr, table_columns, &empty_sqlc);
         },
         -66, 92011},
        {"view over a null table name",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_viewW(c, u"V", 0, 1, nullptr, table_columns, &null_sqlc);
         },
         -65, 92011},
        {"view without construct",
         [&](ZE_CONNECTION c) {
             return ZE_table_create_viewW(c, u"V", 0, 1, nullptr, table_columns, nullptr);
         },
         -65, 92011},
        {"view names of 0",
         [&](ZE_CONNECTION c) {
             // A list of view names with a count of 0 is refused, while a null list with a count
             // of 5 is accepted elsewhere and sent as 0.
             return ZE_table_create_viewW(c, u"V", 0, 1, table_columns, table_columns, &sqlc);
         },
         -66, 92011},
        {"multiversion view of blanks",
         [&](ZE_CONNECTION c) { return ZE_table_create_mv_viewW(c, u"   ", u"MV"); }, -220, 92011},
        {"multiversion view named by blanks",
         [&](ZE_CONNECTION c) { return ZE_table_create_mv_viewW(c, u"T", u"  "); }, -66, 92011},
        {"multiversion view without name",
         [&](ZE_CONNECTION c) { return ZE_table_create_mv_viewW(c, u"T", nullptr); }, -65, 92011},
        {"delete multiversion view of no table",
         [&](ZE_CONNECTION c) { return ZE_table_delete_mv_viewW(c, u""); }, -220, 92011},
        {"lock mode 0", [&](ZE_CONNECTION c) { return ZE_table_lockW(c, u"T", 0); }, -34, 92011},
        {"lock mode 3", [&](ZE_CONNECTION c) { return ZE_table_lockW(c, u"T", 3); }, -34, 92011},
        {"lock of an empty table before its mode",
         [&](ZE_CONNECTION c) { return ZE_table_lockW(c, u"", 0); }, -66, 92011},
        {"free lock of no table", [&](ZE_CONNECTION c) { return ZE_table_free_lockW(c, nullptr); },
         -65, 92011},
        {"locks without a count",
         [&](ZE_CONNECTION c) { return ZE_table_get_locksW(c, u"T", nullptr, &locks); }, -65,
         92011},
        {"locks of an empty table",
         [&](ZE_CONNECTION c) { return ZE_table_get_locksW(c, u"", &count, &locks); }, -66, 92011},
    };
    // One connection per release: after every refusal neither has sent a
    // byte.
    PeerConn current(92011), older(89999);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Only the rebuild case uses the older release. A new release in the table needs its own
        // connection here, or it would silently run against 89999.
        PeerConn& p = k.release == 92011 ? current : older;
        EXPECT_EQ(k.call(p.c), k.code);
        // The code is both returned and left in the connection's last error.
        EXPECT_EQ(p.c->last_error.zel_error, k.code);
    }
    // Must stay after the loop, as it ends the sending side that the cases share.
    ipNothingSent(current);
    ipNothingSent(older);
}

// Delete index with no table sends an empty one; create indexes sends the
// count and the definitions; describe hands the server's back.
TEST(ClTableIndexPeer, IndexesAreSentAndDescribedAsTheServerReadsThem) {
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        // The longest name accepted: one more character gives -66 in the refusal test.
        const std::u16string index192(192, u'x');
        EXPECT_EQ(ZE_table_delete_indexW(p.c, nullptr, index192.c_str()), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableDeleteIndex);
        EXPECT_EQ(p.text(), u"");
        EXPECT_EQ(p.text(), index192);
    }
    // Declared outside the blocks because def points into these vectors and both the create and
    // the describe block use it.
    std::vector<std::u16string> columns = {u"NAME", u"ID"};
    std::vector<WCHAR*> pointers;
    // The two flags differ, so a flag lost or taken from the wrong column is noticed.
    BOOL ascending[] = {1, 0};
    const ZE_INDEX_DEFW def = ipIndex(u"ROADS_IX", columns, pointers, ascending);
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(ZE_table_create_indexesW(p.c, u"ROADS", 1, &def, u"INDEXES"), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableCreateIndexes);
        EXPECT_EQ(p.text(), u"ROADS");
        // The count goes out as a short of its own, and the list that follows carries its count
        // again, which CH_read_index_def returns in n.
        EXPECT_EQ(ipShort(p), 1);
        SHORT n = 0;
        ZE_INDEX_DEFW* got = nullptr;
        ASSERT_EQ(CH_read_index_def(p.pair.server, &n, &got), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(std::u16string(got[0].index_name), u"ROADS_IX");
        ASSERT_EQ(got[0].num_columns, 2);
        EXPECT_EQ(std::u16string(got[0].column_name[1]), u"ID");
        EXPECT_EQ(got[0].ascending[1], 0);
        // The definitions read by the server end are allocated too, and are freed with the count
        // that came with them.
        ZE_table_free_index_descriptionsW(n, got);
        EXPECT_EQ(p.text(), u"INDEXES");
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        // The reply is built from the same definition that was sent above, so both directions are
        // checked against the same names.
        CH_write_index_def(p.pair.server, 1, &def);
        p.endReply();
        SHORT n = -1;
        ZE_INDEX_DEFW* got = nullptr;
        ASSERT_EQ(ZE_table_describe_indexesW(p.c, u"ROADS", &n, &got), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableDescribeIndexes);
        EXPECT_EQ(p.text(), u"ROADS");
        ASSERT_EQ(n, 1);
        EXPECT_EQ(std::u16string(got[0].index_name), u"ROADS_IX");
        EXPECT_EQ(std::u16string(got[0].column_name[0]), u"NAME");
        EXPECT_TRUE(got[0].unique);
        ZE_table_free_index_descriptionsW(n, got);
    }
    {
        // A list the reply does not hold is the network's failure.
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        // Announces 32767 definitions and then ends the reply without one.
        CH_write_short(p.pair.server, 0x7fff);
        p.endReply();
        SHORT n = -1;
        // Starts as a non-null address that is not meant to be followed. Finding null afterwards
        // proves that the call cleared the output itself; n starts at -1 for the same reason.
        ZE_INDEX_DEFW* got = reinterpret_cast<ZE_INDEX_DEFW*>(&n);
        EXPECT_EQ(ZE_table_describe_indexesW(p.c, u"ROADS", &n, &got), -10);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(got, nullptr);
    }
}

// Rebuild: an unregistered table is checked by its permissions and only
// its own indexes rebuild (sent as mask 0 without a registration); a
// registered table's own indexes take along those of its side tables; a
// bit its registration does not back is refused.
TEST(ClTableIndexPeer, RebuildMasksFollowTheRegistration) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    // Four bytes: the three letters and the terminator.
    std::memcpy(reg.tag, "ReG", 4);
    std::memcpy(reg.table, u"ROADS", sizeof u"ROADS");
    reg.id = 7;
    // The registration's bits are not the mask's bits: 0x4 and 0x8 here back the mask bits 2 and
    // 4. Own indexes, mask 16, therefore go out as 16 + 2 + 4 = 22, and mask 6 goes out unchanged.
    // Mask 1 has no flag behind it and gives -374.
    reg.flags = 0x4 | 0x8; // a layer, multiversion
    struct Case {
        const char* what;
        bool registered;
        LONG mask;
        int code;
        LONG sent; // -1: nothing sent after the look-ups
    } cases[] = {
        {"unregistered, own indexes", false, 16, 0, 0},
        {"unregistered, layer", false, 2, -374, -1},
        {"registered, own indexes", true, 16, 0, 22},
        {"registered, layer and multiversion", true, 6, 0, 6},
        {"registered, raster", true, 1, -374, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        if (k.registered) {
            CH_write_long(p.pair.server, 0);
            CH_write_registration(p.pair.server, &reg);
        } else {
            // Answers two look-ups: -220 for the registration, then status 0 and a permission mask
            // of 6 for the table.
            CH_write_long(p.pair.server, -220);
            CH_write_long(p.pair.server, 0);
            CH_write_long(p.pair.server, 2 | 4);
        }
        // The rebuild's own status is queued only where a rebuild is expected. A sent value of 0
        // counts as one, hence the test against 0 and not for truth.
        if (k.sent >= 0)
            CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(ZE_table_rebuild_indexW(p.c, u"ROADS", k.mask), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_RegistrationGetByName);
        EXPECT_EQ(p.text(), u"ROADS");
        if (!k.registered) {
            EXPECT_EQ(p.command(), ZEL_CMD_TableGetPermissions);
            EXPECT_EQ(p.text(), u"ROADS");
        }
        if (k.sent < 0) {
            ipNothingSent(p);
            continue;
        }
        EXPECT_EQ(p.command(), ZEL_CMD_TableRebuildIndex);
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(ipLong(p), k.sent);
        // The registration follows the mask only when the mask is not 0; for an unregistered table
        // the request ends with the mask, and there is nothing more to read.
        if (k.sent != 0) {
            ZE_REGINFO back;
            std::memset(&back, 0, sizeof back);
            ASSERT_EQ(CH_read_registration(p.pair.server, &back), 0);
            EXPECT_EQ(back.id, 7);
        }
    }
}

// DBMS statistics: the mask that asks for everything follows the server's
// release; a table the describe cannot find is refused before it.
TEST(ClTableIndexPeer, StatisticsMasksFollowTheServersRelease) {
    // 246 is 2 + 4 + 16 + 32 + 64 + 128. At 89106 the 128 drops out, leaving 118; at 81100 an 8 is
    // added to that, giving 126; at 80900 the 64 goes as well, leaving 62. Other masks pass
    // unchanged, and 0 is accepted only because an index is named: without one it gives -66.
    struct Case {
        LONG release;
        LONG mask;
        const char16_t* index;
        LONG sent;
    } cases[] = {
        {92011, 246, nullptr, 246}, {89106, 246, nullptr, 118}, {81100, 246, nullptr, 126},
        {80900, 246, nullptr, 62},  {92011, 0, u"ROADS_IX", 0}, {92011, 4, nullptr, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.release);
        PeerConn p(k.release);
        // The first two writes answer the describe, with status 0 and a list of no columns; the
        // last one is the status of the statistics call.
        CH_write_long(p.pair.server, 0);
        CH_write_column_def(p.pair.server, 0, nullptr);
        CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(ZE_table_update_dbms_statsW(p.c, u"ROADS", k.index, u"COMPUTE", k.mask), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableDescribe);
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(p.command(), ZEL_CMD_TableUpdateDbmsStats);
        EXPECT_EQ(p.text(), u"ROADS");
        // A missing index travels as a null string, not as an empty one.
        EXPECT_EQ(ipDynamic(p), k.index != nullptr ? k.index : u"<null>");
        EXPECT_EQ(ipDynamic(p), u"COMPUTE");
        EXPECT_EQ(ipLong(p), k.sent);
    }
    // The describe's -37 comes back to the caller as it is, and the statistics request does not
    // follow.
    PeerConn p;
    CH_write_long(p.pair.server, -37);
    p.endReply();
    EXPECT_EQ(ZE_table_update_dbms_statsW(p.c, u"MISSING", nullptr, nullptr, 246), -37);
    EXPECT_EQ(p.command(), ZEL_CMD_TableDescribe);
    EXPECT_EQ(p.text(), u"MISSING");
    ipNothingSent(p);
}

// Views send their names (none without view names) and construct;
// multiversion views and locks their table and name or mode.
TEST(ClTableIndexPeer, ViewsAndLocksAreSentAsTheServerReadsThem) {
    WCHAR t1[] = u"ROADS";
    WCHAR where[] = u"ID > 3";
    WCHAR* tables[] = {t1};
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, where};
    // 256 columns are the most a view takes. The pointers collected below refer into these
    // strings, so names must not be resized after that.
    std::vector<std::u16string> names(256, u"NAME");
    std::vector<WCHAR*> columns;
    for (std::u16string& n : names)
        columns.push_back(&n[0]);
    WCHAR* view_names[] = {const_cast<WCHAR*>(u"STREET")};
    // The two rounds cover opposite ends: first no view names, a stated count of 5 and 256 table
    // columns, then one name and one column.
    for (bool with_names : {false, true}) {
        SCOPED_TRACE(with_names);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        // Without view names their count is sent as 0 whatever it says.
        const SHORT count = with_names ? 1 : 256;
        EXPECT_EQ(ZE_table_create_viewW(p.c, u"V_ROADS", with_names ? 1 : 5, count,
                                        with_names ? view_names : nullptr, columns.data(), &sqlc),
                  0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableCreateView);
        EXPECT_EQ(p.text(), u"V_ROADS");
        EXPECT_EQ(ipShort(p), with_names ? 1 : 0);
        EXPECT_EQ(ipShort(p), count);
        // Without view names not even a placeholder is sent; the next string is already the first
        // table column.
        if (with_names) {
            EXPECT_EQ(ipDynamic(p), u"STREET");
        }
        for (SHORT i = 0; i < count; ++i)
            EXPECT_EQ(ipDynamic(p), u"NAME");
        // The construct ends the request. Reading it allocates its tables and condition, which
        // CH_free_construct releases.
        ZE_SQL_CONSTRUCTW back = {};
        ASSERT_EQ(CH_read_construct(p.pair.server, &back), 0);
        ASSERT_EQ(back.num_tables, 1);
        EXPECT_EQ(std::u16string(back.tables[0]), u"ROADS");
        EXPECT_EQ(std::u16string(back.where), u"ID > 3");
        CH_free_construct(&back);
    }
    {
        PeerConn p;
        // One status for each of the two calls on this connection, used up in that order.
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(ZE_table_create_mv_viewW(p.c, u"ROADS", u"ROADS_MV"), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableCreateIMVView);
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(p.text(), u"ROADS_MV");
        EXPECT_EQ(ZE_table_delete_mv_viewW(p.c, u"ROADS"), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableDeleteIMVView);
        EXPECT_EQ(p.text(), u"ROADS");
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        // Answers the second call: the server's own refusal, -51, reaches the caller unchanged.
        CH_write_long(p.pair.server, -51);
        p.endReply();
        EXPECT_EQ(ZE_table_lockW(p.c, u"ROADS", 2), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableLock);
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(ipLong(p), 2);
        EXPECT_EQ(ZE_table_free_lockW(p.c, u"ROADS"), -51);
        EXPECT_EQ(p.command(), ZEL_CMD_TableFreeLock);
        EXPECT_EQ(p.text(), u"ROADS");
    }
}

// Lock lists: none, two, and counts the reply does not back.
TEST(ClTableIndexPeer, LockListsAreReadWholeOrNotAtAll) {
    // Serves twice: as the records the server sends and, further down, as the non-null start value
    // of the output pointer.
    ZE_TABLE_LOCK two[2];
    std::memset(two, 0, sizeof two);
    std::memcpy(two[0].user, u"ANNA", sizeof u"ANNA");
    two[0].lock_type = 1;
    std::memcpy(two[1].user, u"BO", sizeof u"BO");
    two[1].lock_type = 2;
    // count is what the reply claims and records is what it holds. records may not exceed 2, the
    // size of the array the loop reads from.
    struct Case {
        const char* what;
        LONG count;
        LONG records;
        int code;
    } cases[] = {
        {"no locks", 0, 0, 0},        {"two locks", 2, 2, 0},
        {"short list", 3, 2, -10},    {"count 2^31-1", 0x7fffffff, 2, -10},
        {"negative count", -4, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        // A positive count is written a second time in front of the records; for 0 or less the
        // reply ends after the first. With a count of 3 and 2 records the third read meets the end
        // of the reply and gives -10.
        if (k.count > 0) {
            CH_write_long(p.pair.server, k.count);
            for (LONG i = 0; i < k.records; ++i)
                CH_write_ze_table_lock(p.pair.server, &two[i]);
        }
        p.endReply();
        LONG count = -1;
        // Points at a local array, so a call that left it alone would be caught by the null check
        // below. It must not reach the free call unless the call replaced it.
        ZE_TABLE_LOCK* locks = two;
        EXPECT_EQ(ZE_table_get_locksW(p.c, u"ROADS", &count, &locks), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_TableGetLocks);
        EXPECT_EQ(p.text(), u"ROADS");
        // A negative count is no error: it returns 0 with an empty list, just as a count of 0
        // does.
        if (k.code != 0 || k.count <= 0) {
            EXPECT_EQ(count, 0);
            EXPECT_EQ(locks, nullptr);
            continue;
        }
        ASSERT_EQ(count, 2);
        EXPECT_EQ(std::u16string(locks[1].user), u"BO");
        EXPECT_EQ(locks[1].lock_type, 2);
        ZE_table_free_locksW(locks, count);
    }
}

// The traced forms: a lock list's elements after the call, a free of a
// list whose count is written also when arguments are not, a view's null
// name list as one NULL line.
TEST(ClTableIndexPeer, TheCallsAreTracedLineByLine) {
    ZelTestDir dir;
    ZE_TABLE_LOCK one;
    std::memset(&one, 0, sizeof one);
    std::memcpy(one.user, u"ANNA", sizeof u"ANNA");
    one.lock_type = 2;
    PeerConn p;
    // Replies for both traced calls: status, count, repeated count and one record for the lock
    // list, then the status of the view.
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 1);
    CH_write_long(p.pair.server, 1);
    CH_write_ze_table_lock(p.pair.server, &one);
    CH_write_long(p.pair.server, 0);
    p.endReply();

    ASSERT_EQ(ZE_trace_on(dir.file("locks").c_str(), "CV"), 0);
    // Copied while this trace is on, because the next ZE_trace_on gets a file of its own although
    // it is given the same name.
    const std::string path = ZES_Trace.path;
    LONG count = 0;
    ZE_TABLE_LOCK* locks = nullptr;
    ASSERT_EQ(ZE_table_get_locksW(p.c, u"ROADS", &count, &locks), 0);
    WCHAR t1[] = u"ROADS";
    WCHAR* tables[] = {t1};
    ZE_SQL_CONSTRUCTW sqlc = {1, tables, nullptr};
    WCHAR* columns[] = {t1};
    // The trace shows the 3 as passed, although a null name list makes the count on the wire 0.
    EXPECT_EQ(ZE_table_create_viewW(p.c, u"V", 3, 1, nullptr, columns, &sqlc), 0);
    // Both traces are switched off before their files are read, and the first before the second
    // begins.
    ASSERT_EQ(ZE_trace_off(), 0);
    ASSERT_EQ(ZE_trace_on(dir.file("locks").c_str(), "C"), 0);
    const std::string quiet = ZES_Trace.path;
    ZE_table_free_locksW(locks, count);
    ASSERT_EQ(ZE_trace_off(), 0);

    const std::vector<ZtCall> calls = ztCalls(ztFile(path));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "ZE_table_get_locks");
    // The lock type 2 is written by its name, and the table's record comes after the inputs
    // because it is filled only by the call.
    EXPECT_EQ(calls[0].lines, ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  ztLine("Input Value:", "STRING table 'ROADS'") +
                                  ztLine("Output Value:", "ZE_TABLE_LOCK locks[0]") +
                                  ztField(24, 14, "username:", "ANNA") +
                                  ztField(24, 14, "lock_type:", "ZE_TABLE_EXCLUSIVE_SCHEMA_LOCK") +
                                  "Return:                 0 \n");
    EXPECT_EQ(calls[1].name, "ZE_table_create_view");
    EXPECT_EQ(calls[1].lines, ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  ztLine("Input Value:", "STRING view 'V'") +
                                  ztLine("Input Value:", "SHORT num_view_columns 3") +
                                  ztLine("Input Value:", "SHORT num_table_columns 1") +
                                  ztLine("Input Value:", "STRING view_columns NULL") +
                                  ztLine("Input Value:", "STRING table_columns[0] 'ROADS'") +
                                  ztLine("Input Value:", "ZE_SQL_CONSTRUCT sqlc") +
                                  ztField(28, 15, "num_tables:", "1") +
                                  ztField(28, 0, "tables:", "") + ztField(31, 0, "", "ROADS") +
                                  ztField(28, 15, "where:", "") + "Return:                 0 \n");
    // The whole file is compared, so the free call writes its count and nothing else: no address
    // of the list and no return line.
    EXPECT_EQ(ztFile(quiet),
              "\n~~Function: ZE_table_free_locks\n" + ztLine("Input Value:", "LONG lock_count 1"));
}
