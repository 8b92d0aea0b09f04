// The table commands of the server, spoken over a socket pair to a server
// on the test cluster's installed instance: the bytes a client gets back
// and the tables the database then holds.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "SvTableServer.h"
#include "SvTestInstance.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "svr_funcs.h"
#include "svr_insert.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"

namespace {

using dbtest::W;
using svtest::column;
using svtest::listed;
using svtest::TableServer;
using svtest::tablesLike;

} // namespace

TEST(SvTable, CreateDescribeListGrantRevokeRenameAndDropThroughTheirCommands) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    s.drop(u"sv_road");
    s.drop(u"sv_road2");

    const std::vector<ZE_COLUMN_DEFW> made = {
        column(u"ID", ZE_INT32_TYPE, 10, 0, 0),
        column(u"SMALL", ZE_INT16_TYPE, 4),
        column(u"AMOUNT", ZE_FLOAT64_TYPE, 15, 4),
        column(u"NAME", ZE_STRING_TYPE, 40),
        column(u"BORN", ZE_DATE_TYPE),
        column(u"PHOTO", ZE_BLOB_TYPE),
    };
    ASSERT_EQ(s.create(u"sv_road", made), 0);
    // A second create of the name is the layer's "table exists".
    EXPECT_EQ(s.create(u"sv_road", made), -62);

    std::vector<ZE_COLUMN_DEFW> got;
    ASSERT_EQ(s.describe(u"sv_road", &got), 0);
    ASSERT_EQ(got.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(std::u16string(got[i].column_name), std::u16string(made[i].column_name)) << i;
        EXPECT_EQ(got[i].zel_type, made[i].zel_type) << i;
    }
    EXPECT_EQ(got[0].nulls_allowed, 0);
    EXPECT_EQ(got[3].size, 40);

    EXPECT_TRUE(listed(s.list(2), u"ZEL.SV_ROAD"));

    // The owner has every privilege; alice none until granted.
    s.op(ZEL_CMD_TableGetPermissions);
    s.str(u"sv_road");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(s.readLong(), 30);
    auto alice = [&s] {
        s.op(ZEL_CMD_TableGetUserPermissions);
        s.str(u"sv_road");
        s.str(u"alice");
        LONG rc = s.status();
        return rc != 0 ? rc : s.readLong();
    };
    EXPECT_EQ(alice(), 0);
    s.op(ZEL_CMD_TableGrantAccess);
    s.str(u"sv_road");
    s.lng(2 | 8); // SELECT and INSERT
    EXPECT_EQ(CH_write_short(s.client, 0), 0);
    s.str(u"alice");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(alice(), 2 | 8);
    s.op(ZEL_CMD_TableRevokeAccess);
    s.str(u"sv_road");
    s.lng(8);
    s.str(u"alice");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(alice(), 2);

    // A column added and dropped again.
    s.op(ZEL_CMD_TableAddColumn);
    s.str(u"sv_road");
    const ZE_COLUMN_DEFW extra = column(u"NOTE", ZE_STRING_TYPE, 20);
    EXPECT_EQ(CH_write_column_def(s.client, 1, &extra), 0);
    ASSERT_EQ(s.status(), 0);
    ASSERT_EQ(s.describe(u"sv_road", &got), 0);
    ASSERT_EQ(got.size(), made.size() + 1);
    EXPECT_EQ(std::u16string(got.back().column_name), u"NOTE");
    s.op(ZEL_CMD_TableDropColumn);
    s.str(u"sv_road");
    s.str(u"NOTE");
    ASSERT_EQ(s.status(), 0);
    ASSERT_EQ(s.describe(u"sv_road", &got), 0);
    EXPECT_EQ(got.size(), made.size());

    // Renamed: the old name is gone, the new one has the columns.
    s.op(ZEL_CMD_TableRename);
    s.str(u"sv_road");
    s.str(u"sv_road2");
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(s.describe(u"sv_road", &got), ZE_TABLE_NOEXIST);
    ASSERT_EQ(s.describe(u"sv_road2", &got), 0);
    EXPECT_EQ(got.size(), made.size());
    auto names = s.list(2);
    EXPECT_TRUE(listed(names, u"ZEL.SV_ROAD2"));
    EXPECT_FALSE(listed(names, u"ZEL.SV_ROAD"));

    // Emptied, then dropped.
    EXPECT_EQ(s.drop(u"sv_road2", 0), 0);
    EXPECT_EQ(s.drop(u"sv_road2"), 0);
    EXPECT_EQ(s.describe(u"sv_road2", &got), ZE_TABLE_NOEXIST);
    EXPECT_EQ(s.drop(u"sv_road2"), ZE_TABLE_NOEXIST);
    EXPECT_EQ(tablesLike("sv_road"), "0");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

// A name longer than the database keeps in its catalogue (the engine takes
// up to 159 characters): created, described and its owner's in full.
TEST(SvTable, ATableOfALongNameIsCreatedDescribedAndItsOwners) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    const std::u16string name = u"sv_long_" + std::u16string(92, u'n');
    s.drop(name.c_str());
    const std::vector<ZE_COLUMN_DEFW> made = {column(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                              column(u"NAME", ZE_STRING_TYPE, 40)};
    ASSERT_EQ(s.create(name.c_str(), made), 0);
    std::vector<ZE_COLUMN_DEFW> got;
    ASSERT_EQ(s.describe(name.c_str(), &got), 0);
    ASSERT_EQ(got.size(), made.size());
    EXPECT_EQ(std::u16string(got[1].column_name), u"NAME");
    s.op(ZEL_CMD_TableGetPermissions);
    s.str(name.c_str());
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(s.readLong(), 30);
    EXPECT_EQ(s.drop(name.c_str()), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvTable, HostileNamesAndRefusedColumnsCreateNothing) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    const std::vector<ZE_COLUMN_DEFW> one = {column(u"ID", ZE_INT32_TYPE, 10)};
    struct Case {
        const char16_t* table;
        std::vector<ZE_COLUMN_DEFW> columns;
        LONG status;
    };
    const Case cases[] = {
        {u"sv_evil(id int); drop table zel.layers; --", one, -322},
        {u"sv_evil\"x", one, -322},
        {u"sv_evil x", one, -322},
        {u"", one, -322},
        {u"sv_evil", {column(u"ID int, x", ZE_INT32_TYPE, 10)}, -322},
        // 64-bit integers while the instance does not allow them.
        {u"sv_evil", {column(u"BIG", ZE_INT64_TYPE)}, ZE_INVALID_COLUMN_TYPE},
        // XML columns come through the XML commands.
        {u"sv_evil", {column(u"DOC", ZE_XML_TYPE)}, ZE_INVALID_COLUMN_TYPE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s.create(c.table, c.columns), c.status) << dbtest::S(c.table).size();
    }
    EXPECT_EQ(tablesLike("sv_evil"), "0");

    // A hostile new name of a rename is refused before anything runs.
    ASSERT_EQ(s.create(u"sv_evil_ok", one), 0);
    s.op(ZEL_CMD_TableRename);
    s.str(u"sv_evil_ok");
    s.str(u"sv_x; drop table sv_evil_ok");
    EXPECT_EQ(s.status(), -322);
    std::vector<ZE_COLUMN_DEFW> got;
    EXPECT_EQ(s.describe(u"sv_evil_ok", &got), 0);
    EXPECT_EQ(s.drop(u"sv_evil_ok"), 0);
    EXPECT_EQ(tablesLike("sv_evil"), "0");
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvTable, MalformedRequestsAreAnsweredAndTheServerGoesOn) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    // A table name longer than any table name is read whole and answered
    // as the client answers it.
    std::u16string long_name(600, u'a');
    s.op(ZEL_CMD_TableDescribe);
    s.str(long_name.c_str());
    EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE);
    // TableAddColumn carries exactly one column.
    const ZE_COLUMN_DEFW two[2] = {column(u"A", ZE_INT32_TYPE, 10),
                                   column(u"B", ZE_INT32_TYPE, 10)};
    s.op(ZEL_CMD_TableAddColumn);
    s.str(u"sv_none");
    EXPECT_EQ(CH_write_column_def(s.client, 2, two), 0);
    EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE);
    // A describe of a missing table is the layer's -37.
    std::vector<ZE_COLUMN_DEFW> got;
    EXPECT_EQ(s.describe(u"sv_none", &got), ZE_TABLE_NOEXIST);
    s.op(ZEL_CMD_ServerTest);
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvTable, DatabaseCommandsAnswerWhatTheDbmsHas) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    // The DBMS has no databases to list or switch between.
    s.op(ZEL_CMD_DatabaseList);
    ASSERT_EQ(s.status(), 0);
    EXPECT_EQ(s.readLong(), 0);
    s.op(ZEL_CMD_DatabaseUse);
    s.str(u"other");
    EXPECT_EQ(s.status(), -1008);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvStreamHandlers, StreamsAreCreatedClosedAndDeletedByIdAndUnknownIdsAreRefused) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    s.op(ZEL_CMD_GetStreamSpec);
    EXPECT_EQ(CH_flush(s.client), 0);
    LONG spec[10];
    for (LONG& v : spec)
        v = s.readLong();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(spec[i], s.h->streamSpec[i]) << i;

    // Two streams: ids 1 and 2, each answered with the current sizes.
    LONG ids[2];
    for (LONG& id : ids) {
        s.op(ZEL_CMD_CreateStream);
        id = s.status();
        EXPECT_EQ(s.readLong(), spec[0]);
        EXPECT_EQ(s.readLong(), spec[1]);
        EXPECT_EQ(s.readLong(), spec[2]);
        EXPECT_EQ(s.readLong(), spec[9]);
    }
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);

    s.op(ZEL_CMD_CloseStream);
    s.lng(ids[0]);
    s.lng(0);
    EXPECT_EQ(s.status(), 0);
    s.op(ZEL_CMD_DeleteStream);
    s.lng(ids[0]);
    EXPECT_EQ(s.status(), 0);

    // The deleted id and one never handed out are refused by every stream
    // command, and the server goes on.
    for (LONG id : {ids[0], LONG{77}, LONG{-1}}) {
        SCOPED_TRACE(id);
        s.op(ZEL_CMD_DeleteStream);
        s.lng(id);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
        s.op(ZEL_CMD_CloseStream);
        s.lng(id);
        s.lng(1);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
        s.op(ZEL_CMD_PrepareSql);
        s.lng(id);
        EXPECT_EQ(CH_write_dynamic_string(s.client, u"SELECT 1 FROM dual"), 0);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
        s.op(ZEL_CMD_ExecuteSql);
        s.lng(id);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
        s.op(ZEL_CMD_NextBuffer);
        s.lng(id);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
        s.op(ZEL_CMD_ExecuteSpatialQuery);
        s.lng(id);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
        s.op(ZEL_CMD_SendBlob);
        s.lng(id);
        EXPECT_EQ(CH_write_short(s.client, 1), 0);
        EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    }
    s.op(ZEL_CMD_DeleteStream);
    s.lng(ids[1]);
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.h->streams, nullptr);
    // A stream still open when the client goes is released with the server.
    s.op(ZEL_CMD_CreateStream);
    EXPECT_EQ(s.status(), 3);
    for (int i = 0; i < 4; ++i)
        s.readLong();
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvTable, AReadOnlyInstanceRefusesEveryTableChangeButDescribes) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    const std::vector<ZE_COLUMN_DEFW> one = {column(u"ID", ZE_INT32_TYPE, 10)};
    s.drop(u"sv_ro");
    s.drop(u"sv_ro_new");
    ASSERT_EQ(s.create(u"sv_ro", one), 0);
    s.h->readOnly = 1; // the loop waits for the next opcode: the test's turn
    s.h->readOnlyStatus = -302;
    EXPECT_EQ(s.create(u"sv_ro_new", one), -302);
    EXPECT_EQ(s.drop(u"sv_ro"), -302);
    EXPECT_EQ(s.drop(u"sv_ro", 0), -302);
    s.op(ZEL_CMD_TableRename);
    s.str(u"sv_ro");
    s.str(u"sv_ro_new");
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_TableGrantAccess);
    s.str(u"sv_ro");
    s.lng(2);
    EXPECT_EQ(CH_write_short(s.client, 0), 0);
    s.str(u"alice");
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_TableRevokeAccess);
    s.str(u"sv_ro");
    s.lng(2);
    s.str(u"alice");
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_TableAddColumn);
    s.str(u"sv_ro");
    const ZE_COLUMN_DEFW extra = column(u"NOTE", ZE_STRING_TYPE, 20);
    EXPECT_EQ(CH_write_column_def(s.client, 1, &extra), 0);
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_TableDropColumn);
    s.str(u"sv_ro");
    s.str(u"ID");
    EXPECT_EQ(s.status(), -302);
    // Reading goes on: the table is as it was.
    std::vector<ZE_COLUMN_DEFW> got;
    ASSERT_EQ(s.describe(u"sv_ro", &got), 0);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(std::u16string(got[0].column_name), u"ID");
    EXPECT_EQ(tablesLike("sv_ro_new"), "0");
    s.h->readOnly = 0;
    EXPECT_EQ(s.drop(u"sv_ro"), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}

TEST(SvStreamHandlers, EditCommandsRefuseUnknownStreamsBadCountsAndReadOnlyInstances) {
    SVT_NEED_ROLES();
    TableServer s;
    ASSERT_TRUE(s.opened);
    const LONG none = 55;
    s.op(ZEL_CMD_InsertTable);
    s.lng(none);
    EXPECT_EQ(CH_write_dynamic_string(s.client, u"sv_edit"), 0);
    EXPECT_EQ(CH_write_short(s.client, 1), 0);
    EXPECT_EQ(CH_write_dynamic_string(s.client, u"ID"), 0);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    s.op(ZEL_CMD_ExecuteInsertTable);
    s.lng(none);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    s.op(ZEL_CMD_SetWriteMode);
    s.lng(none);
    s.lng(1);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    s.op(ZEL_CMD_FlushBufferedWrites);
    s.lng(none);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    s.op(ZEL_CMD_DeleteRow);
    s.lng(none);
    s.str(u"sv_edit");
    s.lng(1);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    s.op(ZEL_CMD_StreamDeleteWhere);
    s.lng(none);
    s.str(u"sv_edit");
    EXPECT_EQ(CH_write_dynamic_string(s.client, u"ID = 1"), 0);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    // Row-id counts out of range are refused before anything is allocated.
    for (LONG n : {LONG{0}, LONG{-5}, LONG{SV_DELETE_MAX_IDS + 1}, LONG{0x7fffffff}}) {
        s.op(ZEL_CMD_StreamDeleteByIds);
        s.lng(none);
        s.str(u"sv_edit");
        s.lng(n);
        EXPECT_EQ(s.status(), ZE_INVALID_PARAM_VALUE) << n;
    }
    s.op(ZEL_CMD_StreamDeleteByIds);
    s.lng(none);
    s.str(u"sv_edit");
    s.lng(2);
    const LONG two[2] = {1, 2};
    EXPECT_EQ(CH_write_fid_array(s.client, two, 2), 0);
    EXPECT_EQ(s.status(), SV_STREAM_NOT_FOUND);
    // A read-only instance refuses the edits after reading them.
    s.h->readOnly = 1;
    s.h->readOnlyStatus = -302;
    s.op(ZEL_CMD_DeleteRow);
    s.lng(none);
    s.str(u"sv_edit");
    s.lng(1);
    EXPECT_EQ(s.status(), -302);
    s.op(ZEL_CMD_SetWriteMode);
    s.lng(none);
    s.lng(1);
    EXPECT_EQ(s.status(), -302);
    s.h->readOnly = 0;
    s.op(ZEL_CMD_ServerTest);
    EXPECT_EQ(s.status(), 0);
    EXPECT_EQ(s.shutdown(), SV_EXIT_SHUTDOWN);
}
