// The client's table calls against a crafted peer: a connection whose
// channel is one end of a socket pair, the test playing the server on the
// other end. Hostile counts and short lists are network failures that hand
// nothing out; what the client sends is read back in the server's order.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "ChanlTestPair.h"
#include "SchemaPeerConn.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelrecords_io.h"
#include "zelschemaapi.h"

namespace {

ZE_COLUMN_DEFW defOf(const char16_t* name, LONG type, LONG size) {
    ZE_COLUMN_DEFW d;
    std::memset(&d, 0, sizeof d);
    std::u16string n(name);
    std::memcpy(d.column_name, n.c_str(), n.size() * sizeof(WCHAR));
    d.zel_type = type;
    d.size = size;
    d.nulls_allowed = 1;
    d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return d;
}

ZE_COLUMNINFO columnInfo(const char16_t* name) {
    ZE_COLUMNINFO c;
    std::memset(&c, 0, sizeof c);
    ZES_initialize_columninfo(&c);
    std::u16string n(name);
    std::memcpy(c.column, n.c_str(), n.size() * sizeof(WCHAR));
    std::memcpy(c.table, u"ROADS", sizeof u"ROADS");
    c.column_type = ZE_INT32_TYPE;
    c.size = 10;
    c.flags = 0x4;
    return c;
}

} // namespace

// Listings: a count the names do not back, a negative count and a short
// list fail as the network and leave no list with the caller.
TEST(ClTablePeer, HostileTableListsHandNothingOut) {
    struct Case {
        const char* what;
        LONG count;
        int names;
        int code;
    };
    const Case cases[] = {
        {"count 2^31-1", 0x7fffffff, 2, ZE_NET_FAILURE},
        {"negative count", -1, 0, ZE_NET_FAILURE},
        {"short list", 3, 2, ZE_NET_FAILURE},
        {"whole list", 2, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, k.count);
        for (int i = 0; i < k.names; ++i)
            CH_write_dynamic_string(p.pair.server, i == 0 ? u"ZEL.ROADS" : u"ZEL.RIVERS");
        p.endReply();
        LONG n = -5;
        WCHAR** names = reinterpret_cast<WCHAR**>(&n);
        EXPECT_EQ(ZE_table_listW(p.c, 2 | 16, &n, &names), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_TableList);
        LONG mask = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &mask), 0);
        EXPECT_EQ(mask, 2 | 16);
        if (k.code != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(names, nullptr);
            EXPECT_EQ(p.c->last_error.zel_error, k.code);
            continue;
        }
        ASSERT_EQ(n, 2);
        EXPECT_EQ(std::u16string(names[0]), u"ZEL.ROADS");
        EXPECT_EQ(std::u16string(names[1]), u"ZEL.RIVERS");
        ZE_table_free_listW(n, names);
    }
}

// The same through the narrow listing.
TEST(ClTablePeer, HostileNarrowListHandsNothingOut) {
    PeerConn p;
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 0x7fffffff);
    CH_write_dynamic_string(p.pair.server, u"ZEL.ROADS");
    p.endReply();
    LONG n = -5;
    CHAR** names = reinterpret_cast<CHAR**>(&n);
    EXPECT_EQ(ZE_table_list(p.c, 2, &n, &names), ZE_NET_FAILURE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
}

// Registered column lists: a short count of 32767, a negative one and a
// short list fail as the network with no list and a count of 0; a whole
// list is one block, its pointers (an even number of slots) ahead of the
// records.
TEST(ClTablePeer, HostileColumnListsHandNothingOut) {
    struct Case {
        const char* what;
        SHORT count;
        int records;
        int code;
    };
    const Case cases[] = {
        {"count 32767", 0x7fff, 1, ZE_NET_FAILURE},
        {"negative count", -2, 0, ZE_NET_FAILURE},
        {"short list", 3, 2, ZE_NET_FAILURE},
        {"whole list", 3, 3, 0},
    };
    const char16_t* names[] = {u"ID", u"NAME", u"BORN"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_short(p.pair.server, k.count);
        for (int i = 0; i < k.records; ++i) {
            ZE_COLUMNINFO c = columnInfo(names[i]);
            CH_write_registered_column(p.pair.server, &c);
        }
        p.endReply();
        ZE_COLUMNINFO** list = reinterpret_cast<ZE_COLUMNINFO**>(&p);
        SHORT count = 9;
        EXPECT_EQ(ZE_table_get_column_listW(p.c, u"ROADS", &list, &count), k.code);
        EXPECT_EQ(p.command(), ZEL_CMD_TableGetColumnList);
        EXPECT_EQ(p.text(), u"ROADS");
        if (k.code != 0) {
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_EQ(count, 3);
        // Four pointer slots, then the records.
        EXPECT_EQ(reinterpret_cast<char*>(list[0]),
                  reinterpret_cast<char*>(list) + 4 * sizeof(ZE_COLUMNINFO*));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ZES_column_info_ok(list[i]), 0);
            EXPECT_EQ(std::u16string(list[i]->column), std::u16string(names[i]));
            LONG type = 0;
            EXPECT_EQ(ZE_columninfo_get_type(list[i], &type), 0);
            EXPECT_EQ(type, ZE_INT32_TYPE);
            EXPECT_EQ(ZE_columninfo_allows_nulls(list[i]), 4);
        }
        ZE_table_free_column_list(count, list);
    }
}

// A describe whose column list breaks off hands out no definitions.
TEST(ClTablePeer, BrokenDescriptionsHandNothingOut) {
    PeerConn p;
    CH_write_long(p.pair.server, 0);
    CH_write_short(p.pair.server, 4);
    p.endReply();
    SHORT n = 7;
    ZE_COLUMN_DEFW* defs = reinterpret_cast<ZE_COLUMN_DEFW*>(&p);
    EXPECT_EQ(ZE_table_describeW(p.c, u"ROADS", &n, &defs), ZE_NET_FAILURE);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(defs, nullptr);
    // A refused describe reads nothing after the status.
    PeerConn q;
    CH_write_long(q.pair.server, ZE_TABLE_NOEXIST);
    q.endReply();
    EXPECT_EQ(ZE_table_describeW(q.c, u"ROADS", &n, &defs), ZE_TABLE_NOEXIST);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(defs, nullptr);
    EXPECT_EQ(q.c->last_error.zel_error, ZE_TABLE_NOEXIST);
}

// What each call sends, read back in the order the server reads it.
TEST(ClTablePeer, ArgumentsTravelInTheServersOrder) {
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        const ZE_COLUMN_DEFW defs[] = {defOf(u"ID", ZE_INT32_TYPE, 10),
                                       defOf(u"NAME", ZE_STRING_TYPE, 40)};
        ASSERT_EQ(ZE_table_createW(p.c, u"ROADS", 2, defs, nullptr), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableCreate);
        EXPECT_EQ(p.text(), u"ROADS");
        SHORT n = 0;
        ZE_COLUMN_DEFW* got = nullptr;
        ASSERT_EQ(CH_read_column_def(p.pair.server, &n, &got), 0);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(std::memcmp(got, defs, sizeof defs), 0);
        ZES_free(got);
        // No keyword given: the defaults.
        EXPECT_EQ(p.text(), u"DEFAULTS");
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        ASSERT_EQ(ZE_table_grant_accessW(p.c, u"ROADS", 2 | 8, 1, u"alice"), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableGrantAccess);
        EXPECT_EQ(p.text(), u"ROADS");
        LONG mask = 0;
        SHORT grant = 0;
        EXPECT_EQ(CH_read_long(p.pair.server, &mask), 0);
        EXPECT_EQ(CH_read_short(p.pair.server, &grant), 0);
        EXPECT_EQ(mask, 2 | 8);
        EXPECT_EQ(grant, 1);
        EXPECT_EQ(p.text(), u"alice");
    }
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 2);
        p.endReply();
        LONG mask = 0;
        ASSERT_EQ(ZE_table_get_user_permissionsW(p.c, u"alice", u"ROADS", &mask), 0);
        EXPECT_EQ(mask, 2);
        EXPECT_EQ(p.command(), ZEL_CMD_TableGetUserPermissions);
        // The server reads the table before the user.
        EXPECT_EQ(p.text(), u"ROADS");
        EXPECT_EQ(p.text(), u"alice");
    }
    {
        // Delete and truncate differ only in the long.
        for (LONG drop : {1, 0}) {
            PeerConn p;
            CH_write_long(p.pair.server, 0);
            p.endReply();
            ASSERT_EQ(drop ? ZE_table_delete(p.c, "ROADS") : ZE_table_truncate(p.c, "ROADS"), 0);
            EXPECT_EQ(p.command(), ZEL_CMD_TableDelete);
            EXPECT_EQ(p.text(), u"ROADS");
            LONG got = -1;
            EXPECT_EQ(CH_read_long(p.pair.server, &got), 0);
            EXPECT_EQ(got, drop);
        }
    }
    {
        // A UUID column: type 12, size 40, no nulls, no row ids.
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        ASSERT_EQ(ZE_table_add_uuid_column(p.c, "ROADS", "GID"), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableAddColumn);
        EXPECT_EQ(p.text(), u"ROADS");
        SHORT n = 0;
        ZE_COLUMN_DEFW* got = nullptr;
        ASSERT_EQ(CH_read_column_def(p.pair.server, &n, &got), 0);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(std::u16string(got[0].column_name), u"GID");
        EXPECT_EQ(got[0].zel_type, ZE_UUID_TYPE);
        EXPECT_EQ(got[0].size, 40);
        EXPECT_EQ(got[0].nulls_allowed, 0);
        EXPECT_EQ(got[0].row_id_type, ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE);
        ZES_free(got);
    }
    {
        // An altered column travels as its registered-column record.
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        ZE_COLUMNINFO c = columnInfo(u"NAME");
        ASSERT_EQ(ZE_table_alter_columnW(p.c, u"ROADS", &c), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_TableAlterColumn);
        EXPECT_EQ(p.text(), u"ROADS");
        ZE_COLUMNINFO got;
        std::memset(&got, 0, sizeof got);
        ASSERT_EQ(CH_read_registered_column(p.pair.server, &got), 0);
        EXPECT_EQ(std::u16string(got.column), u"NAME");
        EXPECT_EQ(got.size, 10);
    }
}

// Release gates: the calls an older server lacks are refused before
// anything is sent.
TEST(ClTablePeer, OlderServersAreRefusedBeforeAnythingIsSent) {
    PeerConn p(89106);
    ZE_COLUMNINFO c = columnInfo(u"NAME");
    ZE_COLUMNINFO** list = nullptr;
    SHORT count = 0;
    const ZE_COLUMN_DEFW big = defOf(u"BIG", ZE_INT64_TYPE, 0);
    const ZE_COLUMN_DEFW nclob = defOf(u"T", ZE_NCLOB_TYPE, 0);
    EXPECT_EQ(ZE_table_alter_columnW(p.c, u"ROADS", &c), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_table_get_column_listW(p.c, u"ROADS", &list, &count), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_table_populate_uuid_columnW(p.c, u"ROADS", u"GID"), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_table_createW(p.c, u"ROADS", 1, &big, nullptr), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_EQ(ZE_table_add_columnW(p.c, u"ROADS", &nclob), ZE_IOMGR_NOT_AVAILABLE);
    EXPECT_TRUE(p.pair.serverIdle());
    // Spatial columns need release 3020: one is sent on 3020, -53 on 3019.
    PeerConn q(3019, 3);
    const ZE_COLUMN_DEFW point = defOf(u"P", 20, 0);
    EXPECT_EQ(ZE_table_add_columnW(q.c, u"ROADS", &point), ZE_INVALID_COLUMN_TYPE);
    EXPECT_TRUE(q.pair.serverIdle());
    PeerConn s(3020, 3);
    CH_write_long(s.pair.server, 0);
    s.endReply();
    EXPECT_EQ(ZE_table_add_columnW(s.c, u"ROADS", &point), 0);
    EXPECT_EQ(s.command(), ZEL_CMD_TableAddColumn);
    // The Unicode-only property refuses national columns in create, not in
    // add column.
    PeerConn u;
    u.c->unicode_only = 1;
    EXPECT_EQ(ZE_table_createW(u.c, u"ROADS", 1, &nclob, nullptr), ZE_INVALID_COLUMN_TYPE);
    EXPECT_TRUE(u.pair.serverIdle());
    CH_write_long(u.pair.server, 0);
    u.endReply();
    EXPECT_EQ(ZE_table_add_columnW(u.c, u"ROADS", &nclob), 0);
}

// Qualification rules: the server's are asked once per connection and kept
// as sent, marked loaded by their own bit; old servers use the client's
// table by DBMS.
TEST(ClTablePeer, QualificationRulesByServerAndByDbms) {
    {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 53);
        CH_write_string(p.pair.server, u" ..");
        p.endReply();
        WCHAR made[256];
        ASSERT_EQ(ZE_table_make_qualified_nameW(p.c, u"D", u"O", u"T", nullptr, made), 0);
        EXPECT_EQ(std::u16string(made), u"O.T");
        EXPECT_EQ(p.c->name_rules_flags, 53);
        EXPECT_EQ(p.command(), ZEL_CMD_DbmsQualifyRules);
        ASSERT_EQ(ZE_table_make_qualified_nameW(p.c, u"D", u"O", u"T", u"K", made), 0);
        EXPECT_EQ(std::u16string(made), u"O.T.K");
        EXPECT_TRUE(p.pair.serverIdle());
    }
    {
        // A server that refuses its rules: its status, nothing kept.
        PeerConn p;
        CH_write_long(p.pair.server, -51);
        CH_write_long(p.pair.server, 63);
        CH_write_string(p.pair.server, u"...");
        p.endReply();
        WCHAR made[256];
        EXPECT_EQ(ZE_table_make_qualified_nameW(p.c, u"D", u"O", u"T", nullptr, made), -51);
        EXPECT_EQ(p.c->name_rules_flags, 0);
    }
    struct Case {
        const char16_t* dbms;
        const char16_t *d, *o, *t, *k;
        const char16_t* want;
    };
    const Case cases[] = {
        {u"Informix", u"D", u"O", u"T", nullptr, u"D:O.T"},
        {u"Informix", u"D", nullptr, u"T", nullptr, u"T"},
        {u"Informix", u" D ", u" O", u"T ", u"K", u"D:O.T.K"},
        {u"Oracle", u"D", u"O", u"T", nullptr, u"O.T"},
        {u"Oracle", u"D", u"O", u"T", u"K", u"O.T.K"},
        {u"VelInfo", u"D", u"O", u"T", u"K", u"T.K"},
        {u"DB2", u"D", u"O", u"T", nullptr, u"D.O.T"},
    };
    for (const Case& k : cases) {
        PeerConn p(3020, 3, k.dbms);
        WCHAR made[256];
        ASSERT_EQ(ZE_table_make_qualified_nameW(p.c, k.d, k.o, k.t, k.k, made), 0);
        EXPECT_EQ(std::u16string(made), std::u16string(k.want));
        EXPECT_TRUE(p.pair.serverIdle());
    }
    {
        PeerConn p(3020, 3, u"Ingres");
        WCHAR made[256];
        EXPECT_EQ(ZE_table_make_qualified_nameW(p.c, u"D", u"O", u"T", nullptr, made), -1);
    }
    // Describe on an old server of a DBMS with "." for both separators
    // drops the database of a three-part name only.
    for (const char16_t* name : {u"D.O.T", u"O.T"}) {
        PeerConn p(3020, 3, u"DB2");
        CH_write_long(p.pair.server, ZE_TABLE_NOEXIST);
        p.endReply();
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        EXPECT_EQ(ZE_table_describeW(p.c, name, &n, &defs), ZE_TABLE_NOEXIST);
        EXPECT_EQ(p.command(), ZEL_CMD_TableDescribe);
        EXPECT_EQ(p.text(), u"O.T");
    }
}

// Parsing: a column part of 32 characters is refused; an empty name changes
// nothing; a parse failure empties what it filled.
TEST(ClTablePeer, ParsedNames) {
    PeerConn p(3020, 3, u"Oracle");
    WCHAR d[32] = u"db", o[32] = u"own", t[160] = u"tab", k[65] = u"col";
    EXPECT_EQ(ZE_table_parse_qualified_nameW(p.c, u"", d, o, t, k, 1), 0);
    EXPECT_EQ(std::u16string(o), u"own");
    std::u16string long_column = u"O.T." + std::u16string(32, u'k');
    EXPECT_EQ(ZE_table_parse_qualified_nameW(p.c, long_column.c_str(), d, o, t, k, 1), -66);
    ASSERT_EQ(ZE_table_parse_qualified_nameW(p.c, u"O.T.K", d, o, t, k, 1), 0);
    EXPECT_EQ(std::u16string(o), u"O");
    EXPECT_EQ(std::u16string(t), u"T");
    EXPECT_EQ(std::u16string(k), u"K");
    // A table name beyond the rules (two owner parts) fails and empties.
    EXPECT_EQ(ZE_table_parse_qualified_nameW(p.c, u"A.B.C", d, o, t, nullptr, 0), -66);
    EXPECT_EQ(std::u16string(t), u"");
    EXPECT_EQ(std::u16string(o), u"");
    CHAR nd[32] = "keep", no[32] = "", nt[160] = "";
    ASSERT_EQ(ZE_table_parse_qualified_name(p.c, "O.T", nd, no, nt, nullptr, 0), 0);
    EXPECT_STREQ(nd, "keep");
    EXPECT_STREQ(no, "O");
    EXPECT_STREQ(nt, "T");
}

// Without a connection in the process every table call answers "not
// started" before it looks at its other arguments (null ones included).
TEST(ClTablePeer, WithoutAConnectionEveryCallIsNotStarted) {
    char stale[64] = {0};
    auto* c = reinterpret_cast<ZE_CONNECTION>(stale);
    SHORT n = 0;
    LONG count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ZE_COLUMN_DEF* ndefs = nullptr;
    WCHAR** names = nullptr;
    CHAR** nnames = nullptr;
    ZE_COLUMNINFO** list = nullptr;
    const int calls[] = {
        ZE_table_createW(c, nullptr, 0, nullptr, nullptr),
        ZE_table_create(c, nullptr, 0, nullptr, nullptr),
        ZE_table_describeW(c, nullptr, &n, &defs),
        ZE_table_describe(c, nullptr, &n, &ndefs),
        ZE_table_listW(c, 0, &count, &names),
        ZE_table_list(c, 0, &count, &nnames),
        ZE_table_deleteW(c, nullptr),
        ZE_table_delete(c, nullptr),
        ZE_table_truncateW(c, nullptr),
        ZE_table_truncate(c, nullptr),
        ZE_table_get_permissionsW(c, nullptr, nullptr),
        ZE_table_get_permissions(c, nullptr, nullptr),
        ZE_table_get_user_permissionsW(c, nullptr, nullptr, nullptr),
        ZE_table_get_user_permissions(c, nullptr, nullptr, nullptr),
        ZE_table_add_columnW(c, nullptr, nullptr),
        ZE_table_add_column(c, nullptr, nullptr),
        ZE_table_drop_columnW(c, nullptr, nullptr),
        ZE_table_drop_column(c, nullptr, nullptr),
        ZE_table_alter_columnW(c, nullptr, nullptr),
        ZE_table_alter_column(c, nullptr, nullptr),
        ZE_table_get_column_listW(c, nullptr, &list, &n),
        ZE_table_get_column_list(c, nullptr, &list, &n),
        ZE_table_add_uuid_columnW(c, nullptr, u"GID"),
        ZE_table_add_uuid_column(c, nullptr, nullptr),
        ZE_table_populate_uuid_columnW(c, nullptr, nullptr),
        ZE_table_populate_uuid_column(c, nullptr, nullptr),
        ZE_table_renameW(c, nullptr, nullptr),
        ZE_table_rename(c, nullptr, nullptr),
        ZE_table_grant_accessW(c, nullptr, 2, 0, nullptr),
        ZE_table_grant_access(c, nullptr, 2, 0, nullptr),
        ZE_table_revoke_accessW(c, nullptr, 2, nullptr),
        ZE_table_revoke_access(c, nullptr, 2, nullptr),
        ZE_table_make_qualified_nameW(c, nullptr, nullptr, nullptr, nullptr, nullptr),
        ZE_table_make_qualified_name(c, nullptr, nullptr, nullptr, nullptr, nullptr),
        ZE_table_parse_qualified_nameW(c, u"O.T", nullptr, nullptr, nullptr, nullptr, 0),
        ZE_table_parse_qualified_name(c, "O.T", nullptr, nullptr, nullptr, nullptr, 0),
    };
    for (size_t i = 0; i < sizeof calls / sizeof calls[0]; ++i)
        EXPECT_EQ(calls[i], ZE_NOT_STARTED) << i;
    // A null handle is a bad handle.
    EXPECT_EQ(ZE_table_createW(nullptr, nullptr, 0, nullptr, nullptr), -92);
    EXPECT_EQ(ZE_table_describe(nullptr, "T", &n, &ndefs), -92);
}

// Every allocation of the readers failing in turn: each run either
// succeeds with the whole result or fails handing nothing out (and the
// sanitizer sees no leak).
TEST(ClTablePeer, EveryAllocationFailingInTurnHandsNothingOut) {
    const char16_t* names[] = {u"ID", u"NAME", u"BORN"};
    // The server's replies of each call, written before the call runs.
    auto listReply = [](PeerConn& p) {
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 3);
        for (const char16_t* n : {u"ZEL.ROADS", u"ZEL.RIVERS", u"ZEL.LAKES"})
            CH_write_dynamic_string(p.pair.server, n);
        p.endReply();
    };
    zelWalkAllocations([&](long nth) {
        PeerConn p;
        listReply(p);
        LONG n = -1;
        WCHAR** list = nullptr;
        ZesAllocFailure fail(nth);
        int rc = ZE_table_listW(p.c, 2, &n, &list);
        bool fired = fail.fired();
        if (rc != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(n, 3);
            EXPECT_EQ(std::u16string(list[2]), u"ZEL.LAKES");
        }
        ZE_table_free_listW(n, list);
        return ZelAllocRun{rc, fired};
    });
    zelWalkAllocations([&](long nth) {
        PeerConn p;
        listReply(p);
        LONG n = -1;
        CHAR** list = nullptr;
        ZesAllocFailure fail(nth);
        int rc = ZE_table_list(p.c, 2, &n, &list);
        bool fired = fail.fired();
        if (rc != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(n, 3);
            EXPECT_STREQ(list[1], "ZEL.RIVERS");
        }
        ZE_table_free_list(n, list);
        return ZelAllocRun{rc, fired};
    });
    zelWalkAllocations([&](long nth) {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        const ZE_COLUMN_DEFW defs[] = {defOf(u"ID", ZE_INT32_TYPE, 10),
                                       defOf(u"NAME", ZE_STRING_TYPE, 40)};
        CH_write_column_def(p.pair.server, 2, defs);
        p.endReply();
        SHORT n = -1;
        ZE_COLUMN_DEF* got = nullptr;
        ZesAllocFailure fail(nth);
        int rc = ZE_table_describe(p.c, "ROADS", &n, &got);
        bool fired = fail.fired();
        if (rc != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(got, nullptr);
        } else {
            EXPECT_EQ(n, 2);
            EXPECT_STREQ(got[1].column_name, "NAME");
        }
        ZE_table_free_descriptions(got);
        return ZelAllocRun{rc, fired};
    });
    zelWalkAllocations([&](long nth) {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_short(p.pair.server, 3);
        for (const char16_t* name : names) {
            ZE_COLUMNINFO c = columnInfo(name);
            CH_write_registered_column(p.pair.server, &c);
        }
        p.endReply();
        SHORT n = -1;
        ZE_COLUMNINFO** list = nullptr;
        ZesAllocFailure fail(nth);
        int rc = ZE_table_get_column_listW(p.c, u"ROADS", &list, &n);
        bool fired = fail.fired();
        if (rc != 0) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(n, 3);
            EXPECT_EQ(std::u16string(list[2]->column), u"BORN");
        }
        ZE_table_free_column_list(n, list);
        return ZelAllocRun{rc, fired};
    });
}
