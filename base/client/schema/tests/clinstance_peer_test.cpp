// Instance administration over a connection against a crafted peer: the
// test plays the server on the other end of a socket pair. Old servers,
// empty and refused listings, refused options and the direct-connect test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SchemaPeerConn.h"
#include "zelcommands.h"
#include "zelinstanceapi.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemaapi.h"

namespace {

// Every listing as one call on the connection: the opcode it sends, its
// result, and the count and list it hands back.
struct InList {
    const char* what;
    LONG opcode;
    std::function<int(ZE_CONNECTION, void**, LONG*)> call;
};

const std::vector<InList>& inLists() {
    static const std::vector<InList> all = {
        {"layer locks", ZEL_CMD_GetAllLayerLocks,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_layerlocks(
                 c, reinterpret_cast<ZE_INSTANCE_LOCK**>(l), n);
         }},
        {"state locks", ZEL_CMD_GetAllStateLocks,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_statelocks(
                 c, reinterpret_cast<ZE_INSTANCE_STATE_LOCK**>(l), n);
         }},
        {"table locks", ZEL_CMD_GetAllTableLocks,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_tablelocks(
                 c, reinterpret_cast<ZE_INSTANCE_TABLE_LOCK**>(l), n);
         }},
        {"version locks", ZEL_CMD_GetAllVersionLocks,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_versionlocks(
                 c, reinterpret_cast<ZE_INSTANCE_VERSION_LOCK**>(l), n);
         }},
        {"object locks", ZEL_CMD_GetAllObjectLocks,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_objectlocks(
                 c, reinterpret_cast<ZE_OBJECTLOCKINFO***>(l), n);
         }},
        {"statistics", ZEL_CMD_GetAllUserStatistics,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_statistics(
                 c, reinterpret_cast<ZE_INSTANCE_STATS**>(l), n);
         }},
        {"users", ZEL_CMD_GetAllUsersList,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_usersW(c, reinterpret_cast<ZE_INSTANCE_USER**>(l),
                                                      n);
         }},
        {"instances", ZEL_CMD_InstanceGetList,
         [](ZE_CONNECTION c, void** l, LONG* n) {
             return ZE_connection_get_instance_list(c, reinterpret_cast<ZE_INSTANCEINFO***>(l), n);
         }},
    };
    return all;
}

} // namespace

// Each listing: an old server gives -88 and sends nothing; a count of 0 an
// empty list; a negative count is the server's refusal; a refused status
// is the result; null outputs -65.
TEST(ClInstancePeer, ListingsAnswerTheServersCountAndRefusals) {
    struct Answer {
        const char* what;
        LONG release;
        std::vector<LONG> reply; // status, count
        int code;
    };
    const Answer answers[] = {
        {"an old server", 89999, {}, ZE_IOMGR_NOT_AVAILABLE},
        {"none", 92011, {0, 0}, 0},
        {"a refused count", 92011, {0, -60}, -60},
        {"a refused status", 92011, {-25}, -25},
    };
    for (const InList& k : inLists()) {
        for (const Answer& a : answers) {
            SCOPED_TRACE(std::string(k.what) + ": " + a.what);
            PeerConn p(a.release);
            for (LONG v : a.reply)
                CH_write_long(p.pair.server, v);
            p.endReply();
            void* list = &p;
            LONG n = -7;
            EXPECT_EQ(k.call(p.c, &list, &n), a.code);
            EXPECT_EQ(list, nullptr);
            EXPECT_EQ(n, 0);
            if (!a.reply.empty()) {
                EXPECT_EQ(p.command(), k.opcode);
            }
        }
        PeerConn p;
        LONG n = -7;
        EXPECT_EQ(k.call(p.c, nullptr, &n), ZE_INVALID_POINTER) << k.what;
        EXPECT_EQ(n, 0) << k.what;
        void* list = nullptr;
        EXPECT_EQ(k.call(p.c, &list, nullptr), ZE_INVALID_POINTER) << k.what;
    }
}

// A listing's records as the server wrote them.
TEST(ClInstancePeer, ListingsHandTheServersRecords) {
    PeerConn p;
    const ZE_INSTANCE_LOCK sent[2] = {{4711, 3, ZE_INSTANCE_LAYER_WRITE_LOCK},
                                      {4712, 9, ZE_INSTANCE_AUTO_LOCK}};
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 2);
    CH_write_ze_instance_layer_lock_list(p.pair.server, sent, 2);
    p.endReply();
    ZE_INSTANCE_LOCK* got = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZE_connection_get_instance_layerlocks(p.c, &got, &n), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(got[1].pid, 4712);
    EXPECT_EQ(got[1].layer_id, 9);
    EXPECT_EQ(got[1].lock_type, ZE_INSTANCE_AUTO_LOCK);
    ZE_instance_free_locks(got, n);
}

// The control's options: 2 blocks and 3 accepts (the system mode sent);
// 0 and other options are refused before anything is sent.
TEST(ClInstancePeer, ControlSendsTheSystemMode) {
    for (LONG option : {ZE_INSTANCE_CONTROL_PAUSE, ZE_INSTANCE_CONTROL_RESUME}) {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(ZE_connection_instance_control(p.c, option), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_InstanceControl);
        LONG mode = 0;
        ASSERT_EQ(CH_read_long(p.pair.server, &mode), 0);
        EXPECT_EQ(mode, option == ZE_INSTANCE_CONTROL_PAUSE ? ZE_INSTANCE_BLOCKING
                                                            : ZE_INSTANCE_ACCEPTING);
    }
    PeerConn p;
    EXPECT_EQ(ZE_connection_instance_control(p.c, 1), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_instance_control(p.c, 0), ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_connection_instance_control(p.c, 4), ZE_INVALID_PARAM_VALUE);
}

// Direct connection: the connection's flag, else the instance string's
// form; neither -65.
TEST(ClInstancePeer, DirectConnectionIsTheConnectionsOrTheStringsForm) {
    BOOL direct = -1;
    EXPECT_EQ(ZE_connection_is_direct_connectW(nullptr, u"zel:db2", &direct), 0);
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(ZE_connection_is_direct_connectW(nullptr, u"zel_service", &direct), 0);
    EXPECT_EQ(direct, 0);
    EXPECT_EQ(ZE_connection_is_direct_connectW(nullptr, nullptr, &direct), ZE_INVALID_POINTER);
    PeerConn p;
    p.c->direct = 1;
    EXPECT_EQ(ZE_connection_is_direct_connectW(p.c, u"zel_service", &direct), 0);
    EXPECT_EQ(direct, 1);
}

// The narrow XML template, text index and column calls: their own checks in
// bytes of the narrow text, the release check, then the wide call's
// command with the widened texts.
TEST(ClInstancePeer, NarrowXmlCallsCheckAndSendTheWideCommand) {
    const std::string table226(226, 't'), table227(227, 't');
    struct Case {
        const char* what;
        LONG release;
        std::function<int(ZE_CONNECTION)> call;
        int code;
        LONG opcode; // sent when code is 0
    };
    const Case cases[] = {
        {"delete a template", 92011,
         [](ZE_CONNECTION c) { return ZE_xmlindex_delete_template(c, "zel.tmpl"); }, 0,
         ZEL_CMD_XmlIndexDelete},
        {"a template without a name", 92011,
         [](ZE_CONNECTION c) { return ZE_xmlindex_delete_template(c, nullptr); },
         ZE_INVALID_POINTER, 0},
        {"a template's name of 66", 92011,
         [](ZE_CONNECTION c) {
             return ZE_xmlindex_delete_template(c, std::string(66, 'n').c_str());
         },
         ZE_INVALID_PARAM_VALUE, 0},
        {"update a text index", 92011,
         [](ZE_CONNECTION c) { return ZE_xmlindex_update_text_index(c, "docs", "body"); }, 0,
         ZEL_CMD_XmlIndexUpdTextIndex},
        {"a text index on an old server", 89999,
         [](ZE_CONNECTION c) { return ZE_xmlindex_update_text_index(c, "docs", "body"); },
         ZE_IOMGR_NOT_AVAILABLE, 0},
        {"a table of 227", 92011,
         [&](ZE_CONNECTION c) { return ZE_xmlcolumn_delete(c, table227.c_str(), "body"); },
         ZE_INVALID_PARAM_VALUE, 0},
        {"an empty column", 92011,
         [](ZE_CONNECTION c) { return ZE_xmlcolumn_delete(c, "docs", ""); }, ZE_INVALID_PARAM_VALUE,
         0},
        {"a column of 33", 92011,
         [](ZE_CONNECTION c) {
             return ZE_xmlcolumn_delete(c, "docs", std::string(33, 'c').c_str());
         },
         ZE_INVALID_PARAM_VALUE, 0},
        {"delete a column", 92011,
         [](ZE_CONNECTION c) { return ZE_xmlcolumn_delete(c, "docs", "body"); }, 0,
         ZEL_CMD_XmlColumnDelete},
        {"a column's information without a record", 92011,
         [](ZE_CONNECTION c) { return ZE_xmlcolumn_get_info(c, "docs", "body", nullptr); },
         ZE_SCHEMA_XMLCOLUMN_NOT_INIT, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PeerConn p(k.release);
        CH_write_long(p.pair.server, 0);
        p.endReply();
        EXPECT_EQ(k.call(p.c), k.code);
        if (k.code == 0) {
            EXPECT_EQ(p.command(), k.opcode);
            std::u16string first = p.text();
            EXPECT_FALSE(first.empty());
        }
    }
    PeerConn p;
    EXPECT_EQ(ZE_xmlcolumn_delete(nullptr, "docs", "body"), ZE_INVALID_CONNECTION);
}
