// The client's state and version calls against a crafted peer (the test
// plays the server on the other end of a socket pair), and state, version
// and compression descriptions in client memory: state ids travel in the
// form the server's release takes, refusals send nothing, records and lists
// are handed out whole or not at all, every field reads back as it was set,
// and the call trace writes each call's arguments and records.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "SchemaPeerConn.h"
#include "ZelTraceOn.h"
#include "zelcommands.h"
#include "zellistrec.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelversionapi.h"

namespace {

// A lineage block of the ids given: the byte count, then the ids.
unsigned char* cvpLineage(const std::vector<ZE_INT64>& ids) {
    // The byte count must stand in front of the ids, but it is known only once they are encoded,
    // since the encoding has no fixed width. So the ids are encoded into this buffer first, and p
    // ends one past the last byte written.
    unsigned char body[256];
    unsigned char* p = body;
    for (ZE_INT64 id : ids)
        p = ZES_encode_varINT64(id, p);
    // This is the number of encoded bytes, not the number of ids: three ids may well take more
    // than three bytes. The number of ids is kept apart, in the record's lineage_length.
    const LONG n = static_cast<LONG>(p - body);
    // The 8 spare bytes hold the encoded count in front of the n id bytes. The block comes from
    // malloc because it is released either with std::free in a test or along with a library record
    // that took it over, so new[] would not fit here.
    auto* out = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(n) + 8));
    unsigned char* q = ZES_encode_varLONG(n, out);
    std::memcpy(q, body, static_cast<size_t>(n));
    return out;
}

// A state record as a server sends it.
ZE_STATEINFO cvpState(ZE_INT64 id, const std::vector<ZE_INT64>& lineage, LONG closed = 0) {
    ZE_STATEINFO s;
    // Fields that are not set below stay zero. That also ends the fixed-size text fields and gives
    // the trace and copy tests a known content.
    std::memset(&s, 0, sizeof s);
    s.state_id = id;
    // The sizeof of the literal counts its terminator, so "EDITOR" copies seven units and the
    // owner field ends properly without a separate step.
    std::memcpy(s.owner, u"EDITOR", sizeof u"EDITOR");
    s.creation_time = 1183039530;
    // The default 0 means no closing time. The read test passes 1183040000 instead and then
    // expects ZE_stateinfo_is_open to answer 0.
    s.closing_time = closed;
    s.lineage_length = static_cast<LONG>(lineage.size());
    // The returned struct owns this block through a bare pointer. Returning it or putting it into
    // a vector copies the pointer and not the block, so the block must be freed once, by whoever
    // holds the last copy in use.
    s.lineage = cvpLineage(lineage);
    return s;
}

ZE_VERSIONINFO cvpVersion(const char16_t* name, LONG id) {
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    // The string object supplies the length, and its c_str() has a terminator behind the last
    // unit. That is why the copy below takes n.size() + 1 units.
    std::u16string n(name);
    std::memcpy(v.name, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    std::memcpy(v.owner, u"ZEL", sizeof u"ZEL");
    v.id = id;
    v.access = 1;
    // A state id of 0 or more matters when such a record comes back from the peer and is used in a
    // further call: change-state calls refuse a version whose own state is -1.
    v.state_id = 7;
    return v;
}

// Each UTF-16 unit is cut down to one char, so the result is right for ASCII text only. It lets
// the tests compare against plain literals and get readable failure messages. The input must be
// terminated, and an empty text gives an empty string.
std::string cvpText(const WCHAR* s) {
    std::string out;
    for (; *s != 0; ++s)
        out += static_cast<char>(*s);
    return out;
}

// One description of each kind a call may fill, made by the library's own create functions so that
// the calls accept them, and freed when the test's scope ends. Pass it by reference: a copy would
// hold the same four pointers and free them a second time.
struct CvpRecords {
    ZE_STATEINFO* state = nullptr;
    ZE_STATEINFO* result = nullptr;
    ZE_VERSIONINFO* version = nullptr;
    ZE_STATECOMPRESSINFO* compress = nullptr;
    CvpRecords() {
        // These checks are EXPECT and not ASSERT because a fatal GoogleTest assertion returns from
        // the function with a value expression, which a constructor does not allow. After a
        // failure the pointer may still be null and the test goes on.
        EXPECT_EQ(ZE_stateinfo_create(&state), 0);
        EXPECT_EQ(ZE_stateinfo_create(&result), 0);
        EXPECT_EQ(ZE_versioninfo_create(&version), 0);
        EXPECT_EQ(ZE_statecompressinfo_create(&compress), 0);
    }
    ~CvpRecords() {
        ZE_stateinfo_free(state);
        ZE_stateinfo_free(result);
        ZE_versioninfo_free(version);
        ZE_statecompressinfo_free(compress);
    }
};

} // namespace

// State ids go as 64-bit values to a server of release 92004 or later and
// as longs to an older one, which cannot take an id above the 32-bit range
// (-398, nothing sent); a base-state request sends the id's complement to a
// server above release 90000. The server's status comes back unchanged.
TEST(ClStatePeer, StateIdsTravelInTheFormOfTheServersRelease) {
    struct Case {
        const char* what;
        LONG release;
        // The connection and the records are parameters because both are made anew for each row,
        // after this table has been built.
        std::function<int(ZE_CONNECTION, CvpRecords&)> call;
        // This number is used twice: the peer queues it as the server's status, and the call must
        // return it. In rows that send nothing it is the client's own refusal code, and the queued
        // status is simply left unread.
        int code;
        LONG opcode;               // -1: nothing sent
        std::vector<ZE_INT64> ids; // as the server reads them
        // True means the ids are read as 64-bit values, false as longs. Reading with the wrong
        // width would leave bytes over or use up the next argument, so this has to match the
        // release in the row.
        bool wide;
        std::vector<LONG> longs; // longs after the ids
    };
    // This is one above the highest signed 32-bit value, 2147483647, so it is the smallest
    // positive id that an older server cannot be given.
    const ZE_INT64 big = 2147483648LL;
    // The releases sit on both sides of each limit: 92003 still takes longs and 92004 already
    // takes 64-bit values. For base information the id 5 travels as its complement, ~5 = -6, at
    // 92011, but as plain 5 at 90000, because that release itself does not count as above the
    // limit.
    const Case cases[] = {
        {"close, current server",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_close64(c, 5); },
         -172,
         ZEL_CMD_StateClose,
         {5},
         true,
         {}},
        {"close, 32-bit server",
         92003,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_close64(c, 5); },
         -172,
         ZEL_CMD_StateClose,
         {5},
         false,
         {}},
        {"close 2^31, 32-bit server",
         92003,
         [&](ZE_CONNECTION c, CvpRecords&) { return ZE_state_close64(c, big); },
         -398,
         -1,
         {},
         false,
         {}},
        {"close 2^31, release 92004",
         92004,
         [&](ZE_CONNECTION c, CvpRecords&) { return ZE_state_close64(c, big); },
         -172,
         ZEL_CMD_StateClose,
         {big},
         true,
         {}},
        {"base info of 5, current server",
         92011,
         [](ZE_CONNECTION c, CvpRecords& r) { return ZE_state_get_base_info64(c, 5, r.state); },
         -172,
         ZEL_CMD_StateGet,
         {-6},
         true,
         {}},
        {"base info of 5, release 90000",
         90000,
         [](ZE_CONNECTION c, CvpRecords& r) { return ZE_state_get_base_info64(c, 5, r.state); },
         -172,
         ZEL_CMD_StateGet,
         {5},
         false,
         {}},
        {"state info of 5",
         92011,
         [](ZE_CONNECTION c, CvpRecords& r) { return ZE_state_get_info(c, 5, r.state); },
         -172,
         ZEL_CMD_StateGet,
         {5},
         true,
         {}},
        {"lock: a shared state lock",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_lock(c, 7); },
         -49,
         ZEL_CMD_StateLock,
         {7},
         true,
         {ZE_STATE_SHARED_LOCK}},
        {"free lock",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_free_lock64(c, 7); },
         0,
         ZEL_CMD_StateUnlock,
         {7},
         true,
         {}},
        {"open",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_open64(c, 7); },
         0,
         ZEL_CMD_StateOpen,
         {7},
         true,
         {}},
        {"delete",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_delete(c, 7); },
         -179,
         ZEL_CMD_StateDelete,
         {7},
         true,
         {}},
        {"save to base, commit each table",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_save_to_base64(c, 7, 5); },
         0,
         ZEL_CMD_StateSaveToBase,
         {7},
         true,
         {1}},
        {"delete range",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_delete_range(c, 3, 5); },
         0,
         ZEL_CMD_StateDeleteLayer,
         {3, 5},
         true,
         {}},
        {"trim downwards is sent",
         92011,
         [](ZE_CONNECTION c, CvpRecords&) { return ZE_state_trim_tree64(c, 5, 3); },
         0,
         ZEL_CMD_StateTrimTree,
         {5, 3},
         true,
         {}},
        {"merge",
         92011,
         [](ZE_CONNECTION c, CvpRecords& r) { return ZE_state_merge(c, 3, 5, r.result); },
         -175,
         ZEL_CMD_StateMerge,
         {3, 5},
         true,
         {}},
        {"version moved, 32-bit server",
         92003,
         [](ZE_CONNECTION c, CvpRecords& r) {
             // A new description has no name and stands at state -1, and either would be refused
             // with another code first. Setting both lets the call get as far as the check of the
             // target id 2147483648 against the release, which gives -398.
             ZE_versioninfo_set_nameW(r.version, u"V");
             ZE_versioninfo_set_state_id64(r.version, 0);
             return ZE_version_change_state64(c, r.version, 2147483648LL);
         },
         -398,
         -1,
         {},
         false,
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new connection for each row keeps a status that a refused call left unread from being
        // taken as the answer to the next row's call.
        PeerConn p(k.release);
        CvpRecords r;
        // One thread plays both sides, so the answer has to be queued and flushed before the call.
        // Otherwise the client would wait for a status that nobody is there to write.
        CH_write_long(p.pair.server, k.code);
        CH_flush(p.pair.server);
        EXPECT_EQ(k.call(p.c, r), k.code);
        // Opcode -1 marks a refusal: the server's end must have received nothing, so there is no
        // command or argument to read back.
        if (k.opcode < 0) {
            EXPECT_TRUE(p.pair.serverIdle());
            continue;
        }
        // The command comes first on the stream, so it must be taken off before the arguments are
        // read. The ids follow it, and then any extra longs, such as the lock kind of a shared
        // state lock.
        EXPECT_EQ(p.command(), k.opcode);
        for (ZE_INT64 want : k.ids) {
            if (k.wide) {
                ZE_INT64 got = 0;
                EXPECT_EQ(CH_read_int64(p.pair.server, &got), 0);
                EXPECT_EQ(got, want);
            } else {
                LONG got = 0;
                EXPECT_EQ(CH_read_long(p.pair.server, &got), 0);
                EXPECT_EQ(got, want);
            }
        }
        for (LONG want : k.longs) {
            LONG got = 0;
            EXPECT_EQ(CH_read_long(p.pair.server, &got), 0);
            EXPECT_EQ(got, want);
        }
        // With all expected arguments read, nothing may be left over. This catches a field too
        // many, and an id sent in 64 bits where a long was due.
        EXPECT_TRUE(p.pair.serverIdle());
    }
}

// Refusals give their codes in the order of their checks and send nothing.
TEST(ClStatePeer, RefusalsSendNothing) {
    PeerConn p;
    CvpRecords r;
    ZE_CONNECTION c = p.c;
    // The array begins with bytes that are no record's tag and is zero after them. It is sized for
    // a state and a version record together, so either cast points at enough memory for a call
    // that looks into the record before refusing it.
    char foreign[sizeof(ZE_VERSIONINFO) + sizeof(ZE_STATEINFO)] = "XyZ";
    auto* bad_state = reinterpret_cast<ZE_STATEINFO*>(foreign);
    auto* bad_version = reinterpret_cast<ZE_VERSIONINFO*>(foreign);
    auto* bad_compress = reinterpret_cast<ZE_STATECOMPRESSINFO*>(foreign);
    ZE_STATEINFO** states = nullptr;
    ZE_VERSION_LOCKW* locks = nullptr;
    LONG n = 0;
    // Names of 97 units, or 97 bytes in the narrow form, are over the limit for a full version
    // name. They are valid, terminated strings, so the length is the one thing wrong with them.
    const std::u16string long_name(97, u'N');
    const std::string long_narrow(97, 'N');
    struct Case {
        const char* what;
        // The calls take no arguments because they capture the connection and the records by
        // reference. They therefore see the records as they are when the row runs, not as they
        // were when the table was built.
        std::function<int()> call;
        int code;
    };
    // The code depends on which check fails first. Id 0 gives -396 and id -1 gives -181; a range
    // from 5 to 3 gives -181, while trimming or merging a state with itself gives -185. The same
    // overlong name gives -66 for a lock or a delete but -171 for a rename.
    const Case cases[] = {
        {"close the base state", [&] { return ZE_state_close64(c, 0); }, -396},
        {"close -1", [&] { return ZE_state_close64(c, -1); }, -181},
        {"open the base state", [&] { return ZE_state_open64(c, 0); }, -396},
        {"delete -1", [&] { return ZE_state_delete64(c, -1); }, -181},
        {"lock the base state", [&] { return ZE_state_lock64(c, 0); }, -396},
        {"free lock -1", [&] { return ZE_state_free_lock64(c, -1); }, -181},
        {"save the base state", [&] { return ZE_state_save_to_base64(c, 0, 1); }, -396},
        {"32-bit close -1", [&] { return ZE_state_close(c, -1); }, -181},
        {"range from the base state", [&] { return ZE_state_delete_range64(c, 0, 3); }, -396},
        {"range to the base state", [&] { return ZE_state_delete_range64(c, 3, 0); }, -396},
        {"range backwards", [&] { return ZE_state_delete_range64(c, 5, 3); }, -181},
        {"range to -1", [&] { return ZE_state_delete_range64(c, 3, -1); }, -181},
        {"trim one state", [&] { return ZE_state_trim_tree64(c, 3, 3); }, -185},
        {"trim from -1", [&] { return ZE_state_trim_tree64(c, -1, 3); }, -181},
        {"trim to the base state", [&] { return ZE_state_trim_tree64(c, 3, 0); }, -396},
        {"merge from -1", [&] { return ZE_state_merge64(c, -1, 2, r.result); }, -181},
        {"merge a state with itself", [&] { return ZE_state_merge64(c, 2, 2, r.result); }, -185},
        {"merge into a foreign record", [&] { return ZE_state_merge64(c, 1, 2, bad_state); }, -173},
        {"create from a foreign record",
         [&] { return ZE_state_create64(c, bad_state, 0, r.result); }, -173},
        {"create under -1", [&] { return ZE_state_create64(c, r.state, -1, r.result); }, -181},
        {"create into null", [&] { return ZE_state_create64(c, r.state, 0, nullptr); }, -173},
        {"state info into a foreign record", [&] { return ZE_state_get_info64(c, 1, bad_state); },
         -173},
        {"state info of -1", [&] { return ZE_state_get_info64(c, -1, r.state); }, -181},
        {"base info of -1", [&] { return ZE_state_get_base_info(c, -1, r.state); }, -181},
        {"state list without a list",
         [&] { return ZE_state_get_info_listW(c, nullptr, nullptr, &n); }, -65},
        {"state list without a count",
         [&] { return ZE_state_get_info_listW(c, nullptr, &states, nullptr); }, -65},
        {"compress info of type 3",
         [&] { return ZE_state_tree_get_compress_info(c, 3, r.compress); }, -66},
        {"compress info into a foreign record",
         [&] { return ZE_state_tree_get_compress_info(c, 1, bad_compress); }, -435},
        {"version by id 0", [&] { return ZE_version_get_info_by_id(c, 0, r.version); }, -298},
        {"version by id into a foreign record",
         [&] { return ZE_version_get_info_by_id(c, 1, bad_version); }, -180},
        {"version lock mode 2", [&] { return ZE_version_lockW(c, u"V", 2); }, -66},
        {"version lock of null", [&] { return ZE_version_lockW(c, nullptr, 0); }, -65},
        {"version lock of 97 units", [&] { return ZE_version_lockW(c, long_name.c_str(), 0); },
         -66},
        {"delete null", [&] { return ZE_version_deleteW(c, nullptr); }, -65},
        {"delete 97 units", [&] { return ZE_version_deleteW(c, long_name.c_str()); }, -66},
        {"narrow delete of 97 bytes", [&] { return ZE_version_delete(c, long_narrow.c_str()); },
         -66},
        {"rename to 97 units", [&] { return ZE_version_renameW(c, u"V", long_name.c_str()); },
         -171},
        {"narrow rename of 97 bytes",
         [&] { return ZE_version_rename(c, long_narrow.c_str(), "V"); }, -171},
        {"rename from null", [&] { return ZE_version_renameW(c, nullptr, u"V"); }, -65},
        {"version info of null", [&] { return ZE_version_get_infoW(c, nullptr, r.version); }, -65},
        {"version info into a foreign record",
         [&] { return ZE_version_get_infoW(c, u"V", bad_version); }, -180},
        {"alter an unnamed version", [&] { return ZE_version_alter(c, r.version); }, -171},
        {"create an unnamed version", [&] { return ZE_version_create(c, r.version, 0, r.version); },
         -171},
        {"create into a foreign record",
         [&] { return ZE_version_create(c, r.version, 0, bad_version); }, -180},
        {"locks of null", [&] { return ZE_version_get_locksW(c, nullptr, &n, &locks); }, -65},
        {"version list without a list",
         [&] { return ZE_version_get_info_listW(c, nullptr, nullptr, &n); }, -65},
        {"a bad connection", [&] { return ZE_state_close64(nullptr, 3); }, -92},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
        // All rows share one connection, so checking after each call ties a stray request to the
        // row that sent it and not to a later one.
        EXPECT_TRUE(p.pair.serverIdle());
    }
    // A named version at a state -1 (a new description's) is refused too.
    ASSERT_EQ(ZE_versioninfo_set_nameW(r.version, u"V"), 0);
    EXPECT_EQ(ZE_version_alter(c, r.version), -181);
    EXPECT_EQ(ZE_version_change_state64(c, r.version, 5), -181);
    // With the version's own state now valid at 3, the -181 of the next call can come only from
    // its target id -1.
    ASSERT_EQ(ZE_versioninfo_set_state_id64(r.version, 3), 0);
    EXPECT_EQ(ZE_version_change_state64(c, r.version, -1), -181);
    EXPECT_TRUE(p.pair.serverIdle());
    // A new edit state asks a server above release 90000; the compress log a
    // server above 92007 (after the check of the result type).
    PeerConn old(90000);
    // Release 90000 is the limit itself and is still refused, so the comparison in the client must
    // be a strict "above".
    EXPECT_EQ(ZE_state_new_edit64(old.c, r.state, 0, r.result), -88);
    PeerConn older(92007);
    // Both faults are present here, a wrong type and too old a server, and -66 wins. The next call
    // has a valid type and so gets as far as the release check.
    EXPECT_EQ(ZE_state_tree_get_compress_info(older.c, 3, r.compress), -66);
    EXPECT_EQ(ZE_state_tree_get_compress_info(older.c, 1, r.compress), -88);
    EXPECT_TRUE(old.pair.serverIdle());
    EXPECT_TRUE(older.pair.serverIdle());
}

// A state read replaces the caller's description whole, its old lineage
// freed; a read cut short, or a lineage block whose own count disagrees
// with the bytes that came, fails with -10 and leaves the description as it
// was.
TEST(ClStatePeer, AStateReadReplacesTheDescriptionWholeOrNotAtAll) {
    SchemaTestConn conn;
    CvpRecords r;
    {
        PeerConn p;
        ZE_STATEINFO first = cvpState(4, {0, 2});
        // The parent of a state is the last id of its lineage, so {0, 2, 4} makes 4 the parent of
        // state 9. The id, the parent and the closing time all differ from the first record, which
        // shows that nothing of the old description stays behind.
        ZE_STATEINFO second = cvpState(9, {0, 2, 4}, 1183040000);
        for (ZE_STATEINFO* s : {&first, &second}) {
            CH_write_long(p.pair.server, 0);
            CH_write_state(p.pair.server, s);
        }
        CH_flush(p.pair.server);
        ASSERT_EQ(ZE_state_get_info64(p.c, 4, r.state), 0);
        // The same record is both the state to send and the place for the answer. The call has to
        // finish sending it before the answer replaces its contents, lineage included.
        ASSERT_EQ(ZE_state_create64(p.c, r.state, 4, r.state), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_StateGet);
        ZE_INT64 id = 0, parent = 0;
        ASSERT_EQ(ZE_stateinfo_get_id64(r.state, &id), 0);
        ASSERT_EQ(ZE_stateinfo_get_parent64(r.state, &parent), 0);
        EXPECT_EQ(id, 9);
        EXPECT_EQ(parent, 4);
        EXPECT_EQ(ZE_stateinfo_is_open(r.state), 0);
        CHAR owner[ZE_STATE_OWNER_LEN];
        ASSERT_EQ(ZE_stateinfo_get_owner(r.state, owner), 0);
        EXPECT_STREQ(owner, "EDITOR");
        // The client built its own lineage from the bytes it read, so the blocks of these two
        // records still belong to the test.
        std::free(first.lineage);
        std::free(second.lineage);
    }
    // The raw answer of a state without lineage: the status, the record
    // and its lineage count 0 (the last long).
    std::vector<unsigned char> plain;
    {
        ChanlTestPair q(92011, 92011);
        ZE_STATEINFO s = cvpState(12, {});
        std::free(s.lineage);
        // A null pointer tells the writer that there is no block, and the freed address must not
        // be looked at again.
        s.lineage = nullptr;
        // The record says two ids although no block is written with it. The fixed part captured
        // here can then be joined to a hand-made block of the two ids 0 and 5 and agree with it.
        s.lineage_length = 2;
        CH_write_state(q.server, &s);
        CH_flush(q.server);
        unsigned char b[4096];
        // Plain recv takes the bytes as they travelled, without the channel code reading them, so
        // they can be cut and put together again below.
        const long got = recv(q.fds[0], b, sizeof b, 0);
        // The next line drops the last four bytes. This has to stop the test on a failed or too
        // short recv, since b + got - 4 would then lie before the start of the buffer.
        ASSERT_GT(got, 4);
        plain.assign(b, b + got - 4);
    }
    struct Case {
        const char* what;
        std::vector<unsigned char> lineage; // the count long and the block
        int code;
        ZE_INT64 parent; // of the description afterwards
    };
    // This puts a long with the block's true size in front of it. A lineage thus carries two
    // counts, this outer one and the block's own first byte, and the bad blocks built with this
    // helper are wrong in the inner count alone.
    auto counted = [](std::vector<unsigned char> block) {
        std::vector<unsigned char> b;
        chtLong(b, static_cast<int32_t>(block.size()));
        b.insert(b.end(), block.begin(), block.end());
        return b;
    };
    // The ids 0 and 5 as the block holds them.
    std::vector<unsigned char> ids(16);
    // The encoder returns the position after the bytes it wrote, so the inner call writes 0, the
    // outer one writes 5 behind it, and the difference from the start is the length in use. The 16
    // bytes are cut down to that.
    ids.resize(static_cast<size_t>(ZES_encode_varINT64(5, ZES_encode_varINT64(0, ids.data())) -
                                   ids.data()));
    // The count is written as a single byte, which is enough for the small counts used here.
    // Taking it as an argument lets a row claim more or fewer bytes than really follow.
    auto block = [&](int count) {
        std::vector<unsigned char> b(1, static_cast<unsigned char>(count));
        b.insert(b.end(), ids.begin(), ids.end());
        return b;
    };
    const int right = static_cast<int>(ids.size());
    // In the first three rows the outer long matches the bytes that follow, and the inner count is
    // right, 3 too high or 1 too low. The last row announces more bytes than the single one it
    // delivers, so the read runs into the end of the reply.
    const Case cases[] = {
        {"a block of 0 and 5", counted(block(right)), 0, 5},
        {"a block counting more than came", counted(block(right + 3)), -10, 4},
        {"a block counting less than came", counted(block(right - 1)), -10, 4},
        {"a block cut short", {0x03, 0, 0, 0, 0x02}, -10, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A read that fails may stop in the middle of its answer, so the connection is not used
        // again for the next row.
        PeerConn p;
        std::vector<unsigned char> answer;
        chtLong(answer, 0);
        answer.insert(answer.end(), plain.begin(), plain.end());
        answer.insert(answer.end(), k.lineage.begin(), k.lineage.end());
        // The answer is a status of 0, the captured record without its lineage count, and then the
        // row's own count and block. It goes out as raw bytes because the normal writer would make
        // the two counts agree.
        p.pair.rawToClient(answer);
        // The client must meet the end of the answer here. In the row that is cut short it would
        // otherwise go on waiting for the bytes that were announced.
        p.endReply();
        EXPECT_EQ(ZE_state_get_info64(p.c, 12, r.state), k.code);
        ZE_INT64 id = 0, parent = 0;
        ASSERT_EQ(ZE_stateinfo_get_id64(r.state, &id), 0);
        ASSERT_EQ(ZE_stateinfo_get_parent64(r.state, &parent), 0);
        // A good read brings state 12 with parent 5. A failed one must leave state 9 with parent 4
        // from the first part of the test, checked through both the id and the lineage so that a
        // half-replaced record shows up.
        EXPECT_EQ(id, k.code == 0 ? 12 : 9);
        EXPECT_EQ(parent, k.parent);
        if (k.code == 0) {
            // Back to the description of state 9 for the next case.
            ZE_STATEINFO nine = cvpState(9, {0, 2, 4}, 1183040000);
            PeerConn q;
            CH_write_long(q.pair.server, 0);
            CH_write_state(q.pair.server, &nine);
            CH_flush(q.pair.server);
            ASSERT_EQ(ZE_state_get_info64(q.c, 9, r.state), 0);
            std::free(nine.lineage);
        }
    }
}

// Lists: the count, then the list with its own count, read into one block
// of the record pointers and the records; a count the wire cannot carry, a
// list that disagrees with its count or is cut short hands nothing out.
TEST(ClStatePeer, ListsHandOutWholeListsOrNothing) {
    // Both kinds of list run through the same table, so states and versions must answer a bad
    // count or a broken list in the same way.
    for (bool versions : {false, true}) {
        for (const PeerListCase& k : kPeerListCases) {
            SCOPED_TRACE(k.what);
            SCOPED_TRACE(versions ? "versions" : "states");
            PeerConn p;
            CH_write_long(p.pair.server, 0);
            CH_write_long(p.pair.server, k.count);
            std::vector<ZE_STATEINFO> states;
            // A negative listCount means that the answer ends after the first count: neither the
            // list's own count nor a record follows.
            if (k.listCount >= 0) {
                CH_write_long(p.pair.server, k.listCount);
                for (int i = 0; i < k.records; ++i) {
                    if (versions) {
                        // A version has no part that travels separately, so it can go straight
                        // into the stream. States are only gathered at this point, because their
                        // lineages must follow after the last fixed record.
                        ZE_VERSIONINFO v = cvpVersion(u"V", 10 + i);
                        CH_write_version(p.pair.server, &v);
                    } else {
                        // Record i has id 10 + i and lineage {0, 9 + i}. The third one, for
                        // example, is state 12 with parent 11, so a lineage given to the wrong
                        // record is noticed.
                        states.push_back(cvpState(10 + i, {0, 10 + i - 1}));
                    }
                }
                // States: the fixed records, then every lineage.
                if (!states.empty()) {
                    std::vector<unsigned char> bytes;
                    ChanlTestPair q(92011, 92011);
                    // The real writer puts the list into a second socket pair, and its bytes are
                    // then moved over without their leading four-byte count. This way the records
                    // are well formed while the count ahead of them can still disagree with their
                    // number.
                    CH_write_state_list(q.server, states.data(), static_cast<LONG>(states.size()));
                    CH_flush(q.server);
                    unsigned char b[65536];
                    const long got = recv(q.fds[0], b, sizeof b, 0);
                    // The list's count is written above already.
                    CH_flush(p.pair.server);
                    // Raw bytes bypass the channel's buffer. The status and the counts written
                    // above must therefore be flushed beforehand, or the records would reach the
                    // client ahead of them.
                    p.pair.rawToClient(std::vector<unsigned char>(b + 4, b + got));
                }
            }
            p.endReply();
            // Starting at -5 shows whether the call writes the count itself; a failed version list
            // has to leave 0 here and not the old value.
            LONG n = -5;
            LONG handed = 0;
            int rc = 0;
            if (versions) {
                ZE_VERSIONINFO** list = nullptr;
                rc = ZE_version_get_info_listW(p.c, u"name = 'V'", &list, &n);
                EXPECT_EQ(p.command(), ZEL_CMD_VersionGetList);
                // The count is believed only if a list came out. Otherwise handed stays 0 and is
                // compared with the row's expected number further down.
                if (list != nullptr) {
                    handed = n;
                    for (LONG i = 0; i < n; ++i) {
                        LONG id = 0;
                        EXPECT_EQ(ZE_versioninfo_get_id(list[i], &id), 0);
                        EXPECT_EQ(id, 10 + i);
                    }
                }
                if (rc != 0) {
                    // The count is pre-zeroed and stays 0.
                    EXPECT_EQ(n, 0);
                }
                // After a failed call this gets 0 and a null list, so the release must accept
                // "nothing" as well as a whole list.
                ZE_version_free_info_list(handed, list);
            } else {
                ZE_STATEINFO** list = nullptr;
                rc = ZE_state_get_info_list(p.c, "state_id > 9", &list, &n);
                EXPECT_EQ(p.command(), ZEL_CMD_StateGetList);
                if (list != nullptr) {
                    // For the layout check below, the number of pointer slots is rounded up to an
                    // even one: with n = 3, n + (n & 1) is 4, so the records start after four
                    // slots and not three. With 8-byte pointers that is offset 32, a multiple of
                    // 16.
                    handed = n;
                    // The pointers first, then the records.
                    EXPECT_EQ(reinterpret_cast<unsigned char*>(list[0]),
                              reinterpret_cast<unsigned char*>(list) +
                                  (n + (n & 1)) * sizeof(ZE_STATEINFO*));
                    for (LONG i = 0; i < n; ++i) {
                        ZE_INT64 id = 0, parent = 0;
                        EXPECT_EQ(ZE_stateinfo_get_id64(list[i], &id), 0);
                        EXPECT_EQ(ZE_stateinfo_get_parent64(list[i], &parent), 0);
                        EXPECT_EQ(id, 10 + i);
                        EXPECT_EQ(parent, 9 + i);
                    }
                }
                ZE_state_free_info_list(handed, list);
            }
            EXPECT_EQ(rc, k.code);
            EXPECT_EQ(handed, k.handed);
            // These are the test's own blocks behind the records it sent. They are apart from the
            // lineages of the list handed out and have to be freed in every round, whatever the
            // call returned.
            for (ZE_STATEINFO& s : states)
                std::free(s.lineage);
        }
    }
}

// The locks of a version: one array of the server's locks, null when there
// are none; the narrow form converts the holders' names.
TEST(ClVersionPeer, LocksAreHandedOutInOneArray) {
    for (int count : {0, 2}) {
        SCOPED_TRACE(count);
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, count);
        // The two elements start out zeroed, so the names copied in are followed by zeros and the
        // modes are defined even in the round that sends no lock.
        std::vector<ZE_VERSION_LOCK> sent(2);
        std::memcpy(sent[0].user, u"ANNA", sizeof u"ANNA");
        sent[0].lock_mode = 0;
        std::memcpy(sent[1].user, u"BOB", sizeof u"BOB");
        sent[1].lock_mode = 1;
        // With no locks, the count 0 is the whole answer and no list follows it. The client must
        // not try to read one.
        if (count > 0)
            CH_write_ze_version_lock_list(p.pair.server, sent.data(), count);
        CH_flush(p.pair.server);
        // The pointer starts with an address that is no lock array. Finding null after the call
        // with no locks therefore proves that the call wrote the null itself.
        ZE_VERSION_LOCKA* locks = reinterpret_cast<ZE_VERSION_LOCKA*>(&p);
        LONG n = -1;
        ASSERT_EQ(ZE_version_get_locks(p.c, "ZEL.V", &n, &locks), 0);
        EXPECT_EQ(p.command(), ZEL_CMD_VersionGetLocks);
        // The name was given as narrow text but arrives in UTF-16, so the narrow call converts its
        // argument on the way out as well as the holders' names on the way back.
        EXPECT_EQ(p.text(), u"ZEL.V");
        ASSERT_EQ(n, count);
        if (count == 0) {
            EXPECT_EQ(locks, nullptr);
        } else {
            EXPECT_STREQ(locks[0].user, "ANNA");
            EXPECT_EQ(locks[0].lock_mode, 0);
            EXPECT_STREQ(locks[1].user, "BOB");
            EXPECT_EQ(locks[1].lock_mode, 1);
        }
        // The array comes first and the count second here, the other way round from
        // ZE_version_free_info_list. The round without locks passes null and 0.
        ZE_version_free_locks(locks, n);
    }
}

// Version descriptions: every field and flag reads back as it was set,
// refusals leave the description unchanged.
TEST(ClVersionInfo, FieldsReadBackAsSet) {
    SchemaTestConn conn;
    ZE_VERSIONINFO* v = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&v), 0);
    LONG access = -1, state32 = 0;
    ZE_INT64 state = 0;
    ASSERT_EQ(ZE_versioninfo_get_access(v, &access), 0);
    EXPECT_EQ(access, ZE_VERSION_ACCESS_PUBLIC);
    ASSERT_EQ(ZE_versioninfo_get_state_id(v, &state32), 0);
    EXPECT_EQ(state32, -1);
    // A new description cannot be sent as it is: it has no name yet, which gives the same -171 as
    // altering or creating an unnamed version.
    EXPECT_EQ(ZES_verify_version(v), -171);

    // The longest accepted name has 62 units, and 63 is the first length to be refused.
    const std::u16string n62(62, u'n'), n63(63, u'n');
    struct Name {
        const char16_t* name;
        int code;
    };
    // A dot divides owner and name, so it is accepted inside a name only when the whole is in
    // quotes. An empty name gives -66 and null gives -65. The last row must be an accepted one,
    // because the check after the loop expects to find EDITS.
    const Name names[] = {
        {u"A.B", -66}, {u"\"A.B\"", 0}, {n63.c_str(), -66}, {n62.c_str(), 0},
        {u"", -66},    {nullptr, -65},  {u"EDITS", 0},
    };
    for (const Name& k : names) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(ZE_versioninfo_set_nameW(v, k.name), k.code);
    }
    WCHAR full[ZE_VERSION_FULL_NAME_LEN];
    ASSERT_EQ(ZE_versioninfo_get_nameW(v, full), 0);
    // The full name is the owner, a dot and the name. No owner has been set here, so the text
    // starts with the dot.
    EXPECT_EQ(cvpText(full), ".EDITS");
    CHAR narrow[ZE_VERSION_FULL_NAME_LEN];
    ASSERT_EQ(ZE_versioninfo_set_name(v, "MINE"), 0);
    ASSERT_EQ(ZE_versioninfo_get_name(v, narrow), 0);
    EXPECT_STREQ(narrow, ".MINE");
    EXPECT_EQ(ZE_versioninfo_set_name(v, std::string(63, 'n').c_str()), -66);

    // The owner part alone has 32 units, followed by a dot and a one-letter name. The row that
    // uses it is refused for its owner, not for its name.
    const std::u16string owner32 = std::u16string(32, u'o') + u".N";
    struct Parent {
        const char16_t* name;
        int code;
        const char* shown; // get_parent_name afterwards
    };
    // The order of the rows matters. "DEFAULT" without an owner is accepted, yet reads back as an
    // empty text, and the three refused names after it must leave that unchanged. The last row is
    // accepted and supplies the values for the two checks after the loop.
    const Parent parents[] = {
        {u"ZEL.DEFAULT", 0, "ZEL.DEFAULT"},
        {u"DEFAULT", 0, ""},
        {owner32.c_str(), -66, ""},
        {u".DEFAULT", -66, ""},
        {u"", -66, ""},
        {u"ALICE.HERS", 0, "ALICE.HERS"},
    };
    for (const Parent& k : parents) {
        SCOPED_TRACE(k.shown);
        EXPECT_EQ(ZE_versioninfo_set_parent_nameW(v, k.name), k.code);
        WCHAR shown[ZE_VERSION_FULL_NAME_LEN];
        ASSERT_EQ(ZE_versioninfo_get_parent_nameW(v, shown), 0);
        EXPECT_EQ(cvpText(shown), k.shown);
    }
    // The text is split at the dot and kept in two fields; the getter joins them again.
    EXPECT_EQ(v->parent_owner[0], u'A');
    EXPECT_EQ(cvpText(v->parent_name), "HERS");

    // The data-model flag and the access share the status word.
    unsigned char flag = 9;
    // The flag takes values up to 7, so 8 is refused, and the description must still say that it
    // has no flag.
    EXPECT_EQ(ZE_versioninfo_set_vlbflag(v, 8), -66);
    EXPECT_EQ(ZE_versioninfo_has_vlbflag(v), 0);
    // The cast cuts 0x105 down to 0x05 before the call sees it, so the setter gets a plain 5 and
    // accepts it.
    EXPECT_EQ(ZE_versioninfo_set_vlbflag(v, static_cast<unsigned char>(0x105)), 0);
    ASSERT_EQ(ZE_versioninfo_get_vlbflag(v, &flag), 0);
    EXPECT_EQ(flag, 5);
    EXPECT_EQ(ZE_versioninfo_set_vlbflag(v, 3), 0);
    // Setting the access must change its own part of the word only: the flag 3 set just before is
    // still there afterwards.
    EXPECT_EQ(ZE_versioninfo_set_access(v, ZE_VERSION_ACCESS_PROTECTED), 0);
    ASSERT_EQ(ZE_versioninfo_get_vlbflag(v, &flag), 0);
    EXPECT_EQ(flag, 3);
    EXPECT_EQ(ZE_versioninfo_has_vlbflag(v), 1);
    ASSERT_EQ(ZE_versioninfo_get_access(v, &access), 0);
    EXPECT_EQ(access, ZE_VERSION_ACCESS_PROTECTED);
    EXPECT_EQ(ZE_versioninfo_set_access(v, 3), -66);
    EXPECT_EQ(ZE_versioninfo_set_access(v, ZE_VERSION_ACCESS_PRIVATE), 0);
    ASSERT_EQ(ZE_versioninfo_get_access(v, &access), 0);
    EXPECT_EQ(access, ZE_VERSION_ACCESS_PRIVATE);
    // The word seen directly: flag 3 sits in the top byte, which gives 0x03000000, and private
    // access adds no bits below it. Code that compares the field with an access constant without
    // masking would go wrong once a flag is set.
    EXPECT_EQ(static_cast<ULONG>(v->access), 0x03000000u);

    // Descriptions up to 63 characters; null empties it.
    WCHAR text[ZE_VERSION_DESCRIPTION_LEN];
    // The limit is the same in both text forms: 64 characters are refused and 63 are accepted.
    EXPECT_EQ(ZE_versioninfo_set_descriptionW(v, std::u16string(64, u'd').c_str()), -66);
    EXPECT_EQ(ZE_versioninfo_set_description(v, std::string(64, 'd').c_str()), -66);
    EXPECT_EQ(ZE_versioninfo_set_descriptionW(v, std::u16string(63, u'd').c_str()), 0);
    ASSERT_EQ(ZE_versioninfo_get_descriptionW(v, text), 0);
    EXPECT_EQ(cvpText(text), std::string(63, 'd'));
    EXPECT_EQ(ZE_versioninfo_set_descriptionW(v, nullptr), 0);
    ASSERT_EQ(ZE_versioninfo_get_descriptionW(v, text), 0);
    EXPECT_EQ(cvpText(text), "");

    // State ids: never below 0; beyond the 32-bit range only in 64 bits.
    EXPECT_EQ(ZE_versioninfo_set_state_id64(v, -1), -181);
    EXPECT_EQ(ZE_versioninfo_set_state_id(v, -1), -181);
    // 3000000000 is above 2147483647. The 64-bit getter returns it in full, while the 32-bit one
    // fails with -410 instead of handing out a cut-off id.
    ASSERT_EQ(ZE_versioninfo_set_state_id64(v, 3000000000LL), 0);
    EXPECT_EQ(ZE_versioninfo_get_state_id(v, &state32), -410);
    ASSERT_EQ(ZE_versioninfo_get_state_id64(v, &state), 0);
    EXPECT_EQ(state, 3000000000LL);

    // A copy is the whole record; a foreign record is refused.
    ZE_VERSIONINFO* copy = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&copy), 0);
    // The source comes first and the target second, and the target must already be a valid
    // description, as the refusal of the foreign one shows.
    ASSERT_EQ(ZE_versioninfo_duplicate(v, copy), 0);
    EXPECT_EQ(std::memcmp(v, copy, sizeof(ZE_VERSIONINFO)), 0);
    char foreign[sizeof(ZE_VERSIONINFO)] = "VeX";
    auto* bad = reinterpret_cast<ZE_VERSIONINFO*>(foreign);
    EXPECT_EQ(ZE_versioninfo_duplicate(v, bad), -180);
    EXPECT_EQ(ZE_versioninfo_get_id(bad, &access), -180);
    // A foreign record counts as having no flag, so this function cannot be used to tell a bad
    // record from one without a flag. ZE_stateinfo_is_open differs: it returns its error code.
    EXPECT_EQ(ZE_versioninfo_has_vlbflag(bad), 0);
    EXPECT_EQ(ZE_versioninfo_get_id(v, nullptr), -65);
    EXPECT_EQ(ZE_versioninfo_create(nullptr), -65);
    ZE_versioninfo_free(copy);
    ZE_versioninfo_free(v);
}

// State descriptions: a new one, lineages and parents, copies with and
// without a lineage, ids beyond the 32-bit range.
TEST(ClStateInfo, LineagesAndIdsReadBack) {
    SchemaTestConn conn;
    ZE_STATEINFO *s = nullptr, *t = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&s), 0);
    ASSERT_EQ(ZE_stateinfo_create(&t), 0);
    LONG id32 = 0, count = -1;
    ZE_INT64 id = 0, parent = 0;
    ZE_INT64* lineage = nullptr;
    ASSERT_EQ(ZE_stateinfo_get_id(s, &id32), 0);
    EXPECT_EQ(id32, -1);
    EXPECT_EQ(ZE_stateinfo_is_open(s), 1);
    // Without a lineage the two getters fail with different codes: -399 when the lineage itself is
    // asked for, -172 when the parent is.
    EXPECT_EQ(ZE_stateinfo_get_lineage64(s, &lineage, &count), -399);
    EXPECT_EQ(ZE_stateinfo_get_parent64(s, &parent), -172);
    struct tm closing;
    // The struct is filled with sevens so that the zeros found below must have been written by the
    // call.
    std::memset(&closing, 7, sizeof closing);
    ASSERT_EQ(ZE_stateinfo_get_closing_time(s, &closing), 0);
    EXPECT_EQ(closing.tm_sec + closing.tm_hour + closing.tm_mday + closing.tm_year, 0);

    // A state with a lineage: base, 2, 3000000000.
    s->state_id = 3000000001LL;
    // The description owned no block before this, so nothing is lost, and from here on the new
    // block goes with it and is released by ZE_stateinfo_free at the end.
    s->lineage = cvpLineage({0, 2, 3000000000LL});
    s->lineage_length = 3;
    s->creation_time = 1183039530;
    EXPECT_EQ(ZE_stateinfo_get_id(s, &id32), -410);
    ASSERT_EQ(ZE_stateinfo_get_id64(s, &id), 0);
    EXPECT_EQ(id, 3000000001LL);
    // The parent is the last of the three ids. It is itself above the 32-bit range, which is why
    // the 32-bit getter on the same record fails with -410.
    ASSERT_EQ(ZE_stateinfo_get_parent64(s, &parent), 0);
    EXPECT_EQ(parent, 3000000000LL);
    EXPECT_EQ(ZE_stateinfo_get_parent(s, &id32), -410);
    ASSERT_EQ(ZE_stateinfo_get_lineage64(s, &lineage, &count), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(lineage[0], 0);
    EXPECT_EQ(lineage[1], 2);
    EXPECT_EQ(lineage[2], 3000000000LL);
    // The ids were handed out in an array of their own, separate from the encoded block in the
    // record. It goes back through this call, which takes the count first.
    ZE_stateinfo_free_lineage64(count, lineage);
    LONG* narrow = nullptr;
    // One id beyond the 32-bit range makes the whole 32-bit lineage fail, although 0 and 2 would
    // fit.
    EXPECT_EQ(ZE_stateinfo_get_lineage(s, &narrow, &count), -410);

    // A count the block cannot hold is not this block's.
    s->lineage_length = 100;
    EXPECT_EQ(ZE_stateinfo_get_lineage64(s, &lineage, &count), -399);
    // The true count is put back because the copy below needs a lineage that can be read.
    s->lineage_length = 3;

    // The copy owns a lineage of its own; a copy of a record without one
    // leaves the target without one (its old block released).
    ASSERT_EQ(ZE_stateinfo_duplicate(s, t), 0);
    // The source's block is spoiled on purpose. If the copy shared it, the parent read from t in
    // the next step would no longer be 3000000000. After this the lineage of s must not be decoded
    // again.
    std::memset(s->lineage, 0xff, 4);
    ASSERT_EQ(ZE_stateinfo_get_parent64(t, &parent), 0);
    EXPECT_EQ(parent, 3000000000LL);
    ZE_STATEINFO* fresh = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&fresh), 0);
    // The target still holds the lineage of the earlier copy, so this copy has to clear the
    // pointer as well as the fields, or t would show a lineage that its source does not have.
    ASSERT_EQ(ZE_stateinfo_duplicate(fresh, t), 0);
    EXPECT_EQ(t->lineage, nullptr);
    EXPECT_EQ(ZE_stateinfo_get_lineage64(t, &lineage, &count), -399);

    // Outputs and records refused.
    char foreign[sizeof(ZE_STATEINFO)] = "StX";
    auto* bad = reinterpret_cast<ZE_STATEINFO*>(foreign);
    EXPECT_EQ(ZE_stateinfo_get_id64(bad, &id), -173);
    EXPECT_EQ(ZE_stateinfo_is_open(bad), -173);
    EXPECT_EQ(ZE_stateinfo_duplicate(s, bad), -173);
    EXPECT_EQ(ZE_stateinfo_get_id64(s, nullptr), -65);
    EXPECT_EQ(ZE_stateinfo_get_lineage64(s, nullptr, &count), -65);
    EXPECT_EQ(ZE_stateinfo_create(nullptr), -65);
    ZE_stateinfo_free(bad); // a foreign record is left alone
    // The buffer lies on the stack, so releasing it would be an error in itself. The unchanged
    // first bytes show that the call did not even clear them.
    EXPECT_EQ(std::string(foreign, 3), "StX");
    for (ZE_STATEINFO* x : {s, t, fresh})
        ZE_stateinfo_free(x);
}

// Compression records: the fields, times of 0 or less as zeroed calendar
// times, copies, and the refusals.
TEST(ClStateCompressInfo, FieldsReadBack) {
    SchemaTestConn conn;
    EXPECT_EQ(ZE_statecompressinfo_create(nullptr), -65);
    ZE_STATECOMPRESSINFO *c = nullptr, *d = nullptr;
    ASSERT_EQ(ZE_statecompressinfo_create(&c), 0);
    ASSERT_EQ(ZE_statecompressinfo_create(&d), 0);
    // The fields are set directly. The two ids are read back in 64 bits, and 5000000000 would not
    // survive a step through a 32-bit value.
    c->engine_id = 5000000000LL;
    c->server_id = 4321;
    c->direct_connect = 1;
    c->start_time = 1183039530;
    c->end_time = 0;
    c->start_count = 120;
    c->end_count = 3;
    std::memcpy(c->status, u"SUCCESS", sizeof u"SUCCESS");
    // All getters below read from d, so each of them checks the copy along with the field.
    ASSERT_EQ(ZE_statecompressinfo_duplicate(c, d), 0);
    ZE_INT64 a = 0, b = 0;
    // This getter returns the field named engine_id, and the trace prints it as zel_id. The three
    // names mean the same value.
    ASSERT_EQ(ZE_statecompressinfo_get_zel_id(d, &a), 0);
    EXPECT_EQ(a, 5000000000LL);
    ASSERT_EQ(ZE_statecompressinfo_get_server_id(d, &a), 0);
    EXPECT_EQ(a, 4321);
    ASSERT_EQ(ZE_statecompressinfo_get_state_counts(d, &a, &b), 0);
    EXPECT_EQ(a, 120);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(ZE_statecompressinfo_used_direct_connect(d), 1);
    struct tm start, end;
    // Filled with sevens beforehand, so that the zeros for an end time of 0 have to come from the
    // call.
    std::memset(&end, 7, sizeof end);
    ASSERT_EQ(ZE_statecompressinfo_get_times(d, &start, &end), 0);
    // tm_year counts from 1900, so 107 is the year 2007, in which 1183039530 seconds after the
    // start of 1970 fall.
    EXPECT_EQ(start.tm_year, 107);
    EXPECT_EQ(end.tm_year + end.tm_mday + end.tm_sec, 0);
    CHAR status[ZE_STATECOMPRESS_STATUS_LEN];
    ASSERT_EQ(ZE_statecompressinfo_get_status(d, status), 0);
    EXPECT_STREQ(status, "SUCCESS");
    char foreign[sizeof(ZE_STATECOMPRESSINFO)] = "ScX";
    auto* bad = reinterpret_cast<ZE_STATECOMPRESSINFO*>(foreign);
    EXPECT_EQ(ZE_statecompressinfo_get_zel_id(bad, &a), -435);
    EXPECT_EQ(ZE_statecompressinfo_used_direct_connect(bad), -435);
    EXPECT_EQ(ZE_statecompressinfo_get_zel_id(d, nullptr), -65);
    ZE_statecompressinfo_free(c);
    ZE_statecompressinfo_free(d);
}

// The call trace: 64-bit ids in full, a 32-bit call under the 64-bit
// call's name, the records by the rows of each call, the type words as
// they stand, the element lines of lists, and the two time stamps after a
// list's free.
TEST(ClVersionPeer, CallsAreTracedLineByLine) {
    PeerConn p;
    CvpRecords r;
    // Calls that take a connection trace this line ahead of their other arguments. The expected
    // text has ADDR for a pointer's value because real addresses change from run to run.
    const std::string handle = ztLine("Input Address:", "ZE_CONNECTION handle ADDR");
    {
        ZtTraceOn on("CV");
        // One status is enough for the two calls that follow: the first is sent and reads it, the
        // second is refused for its id -1 before it needs the server.
        CH_write_long(p.pair.server, -172);
        CH_flush(p.pair.server);
        // 4294967301 is 2^32 + 5, so a trace that cut the id to 32 bits would print 5 and fail the
        // comparison.
        EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_state_close64(p.c, 4294967301LL), -172); }),
                  "\n~~Function: ZE_state_close\n" + handle +
                      ztLine("Input Value:", "ZE_INT64 state_id 4294967301") +
                      "Return:                 -172 \n");
        EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_state_close(p.c, -1), -181); }),
                  "\n~~Function: ZE_state_close\n" + handle +
                      ztLine("Input Value:", "ZE_INT64 state_id -1") +
                      "Return:                 -181 \n");
        // The state printed by its fields: no closing time.
        ZE_STATEINFO* s = r.state;
        s->state_id = 9;
        std::memcpy(s->owner, u"EDITOR", sizeof u"EDITOR");
        s->lineage = cvpLineage({0, 4});
        s->lineage_length = 2;
        // With a creation time of 0, the calendar fields of this record are printed as zeros,
        // which do not depend on a time zone.
        s->creation_time = 0;
        ZE_INT64* lineage = nullptr;
        LONG count = 0;
        // These are the lines of a zeroed calendar time in the order the trace writes them:
        // second, hour, day, month, year. There is no line for minutes.
        const std::string zero = ztField(28, 14, "sec:", "0") + ztField(28, 14, "hour:", "0") +
                                 ztField(28, 14, "day:", "0") + ztField(28, 14, "month:", "0") +
                                 ztField(28, 14, "year:", "0");
        const std::string text = on.written([&] {
            EXPECT_EQ(ZE_stateinfo_duplicate(s, r.result), 0);
            // This call is refused for its null output. It is here so that the trace of a failure
            // can be checked: no line for *lineage may appear.
            EXPECT_EQ(ZE_stateinfo_get_lineage64(s, nullptr, &count), -65);
            EXPECT_EQ(ZE_stateinfo_get_lineage64(s, &lineage, &count), 0);
        });
        // The array is released outside the captured part, so this call adds nothing to the text
        // with its three expected calls.
        ZE_stateinfo_free_lineage64(count, lineage);
        const std::vector<ZtCall> calls = ztCalls(text);
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].name, "ZE_stateinfo_duplicate");
        const std::string head = ztLine("Input Value:", "ZE_STATEINFO src_state");
        // The header must stand at the very start, because the next check takes the text right
        // behind it by position and expects the closing time there.
        ASSERT_EQ(calls[0].lines.find(head), 0u) << calls[0].lines;
        const std::string after = ztField(24, 16, "closing_time:", "") + zero;
        EXPECT_EQ(calls[0].lines.substr(head.size(), after.size()), after);
        // The parts are joined into one string before the search, so the lines must follow each
        // other directly and in this order. A line added between them breaks the test even if each
        // part is still printed.
        EXPECT_NE(calls[0].lines.find(ztField(24, 18, "id:", "9") +
                                      ztField(24, 18, "owner:", "EDITOR") +
                                      ztField(24, 18, "parent_id:", "4") +
                                      ztLine("Input Address:", "ZE_STATEINFO tgt_state ADDR") +
                                      ztLine("Output Value:", "ZE_STATEINFO src_state")),
                  std::string::npos)
            << calls[0].lines;
        // The copy's source is printed before and after the call, the target only by its address.
        // A reader of the trace sees the copied values in the source's lines.
        EXPECT_EQ(calls[0].lines.find("Output Value:           ZE_STATEINFO tgt_state"),
                  std::string::npos);
        EXPECT_EQ(calls[1].name, "ZE_stateinfo_get_lineage");
        EXPECT_EQ(calls[1].lines.find("*lineage"), std::string::npos) << calls[1].lines;
        EXPECT_NE(calls[2].lines.find(ztLine("Input Address:", "INT64 lineage ADDR")),
                  std::string::npos)
            << calls[2].lines;
        EXPECT_NE(calls[2].lines.find(ztLine("Input Address:", "LONG count ADDR") +
                                      ztLine("Output Address:", "INT64 *lineage ADDR") +
                                      ztLine("Output Value:", "LONG count 2") +
                                      "Return:                 0 \n"),
                  std::string::npos)
            << calls[2].lines;

        // CvpRecords created and freed; the type words as they stand.
        ZE_STATECOMPRESSINFO* c = nullptr;
        // The type words are compared letter for letter, so these strings have to follow what the
        // trace prints and not the names of the C types. The position 0 at the end means that
        // nothing may come before the function line.
        const std::string created =
            on.written([&] { EXPECT_EQ(ZE_statecompressinfo_create(&c), 0); });
        EXPECT_EQ(
            created.find("\n~~Function: ZE_statecompressinfo_create\n" +
                         ztLine("Input Address:", "ZE_STATECOMPRESSINFOINFO compressinfo ADDR") +
                         ztLine("Output Address:", "ZE_STATECOMPRESSINFO *compressinfo ADDR") +
                         ztLine("Output Value:", "ZE_STATECOMPRESSINFO *compressinfo") +
                         ztField(24, 17, "zel_id:", "0 ")),
            0u)
            << created;
        ZE_statecompressinfo_free(c);
        // A null argument is traced with the word NULL in place of an address. The release itself
        // accepts it with a count of 0.
        EXPECT_NE(on.written([&] {
                        ZE_version_free_info_list(0, nullptr);
                    }).find(ztLine("Input Address:", "ZE_VERSIONIINFO version_list NULL")),
                  std::string::npos);
        ZE_VERSIONINFO* v = r.version;
        EXPECT_EQ(ZE_versioninfo_set_vlbflag(v, 5), 0);
        unsigned char flag = 0;
        EXPECT_NE(on.written([&] {
                        EXPECT_EQ(ZE_versioninfo_get_vlbflag(v, &flag), 0);
                    }).find(ztLine("Output Value:", "ULONG vlbflag 5")),
                  std::string::npos);
        // The narrow delete traced as the UTF-16 call with the converted name.
        CH_write_long(p.pair.server, 0);
        CH_flush(p.pair.server);
        EXPECT_EQ(on.written([&] { EXPECT_EQ(ZE_version_delete(p.c, "ZEL.OLD"), 0); }),
                  "\n~~Function: ZE_version_delete\n" + handle +
                      ztLine("Input Value:", "STRING version 'ZEL.OLD'") +
                      "Return:                 0 \n");
        // The commands sent by the close and the delete were never read at the server's end. They
        // are dropped here because the later blocks use the same connection.
        p.pair.drain();
    }
    {
        // A list of versions: one line per element after the call and no
        // count line after it; the locks one line each.
        ZtTraceOn on("CV");
        // Two answers are queued at once. The first is a status, a count of 3 and the list, which
        // brings its own count; the second is built the same way for the two locks.
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 3);
        std::vector<ZE_VERSIONINFO> vs = {cvpVersion(u"A", 1), cvpVersion(u"B", 2),
                                          cvpVersion(u"C", 3)};
        CH_write_version_list(p.pair.server, vs.data(), 3);
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 2);
        // The braces zero both entries, so the first lock keeps mode 0, which the trace names as
        // shared. Mode 1 in the second is named as exclusive.
        ZE_VERSION_LOCK sent[2] = {};
        std::memcpy(sent[0].user, u"ANNA", sizeof u"ANNA");
        std::memcpy(sent[1].user, u"BOB", sizeof u"BOB");
        sent[1].lock_mode = 1;
        CH_write_ze_version_lock_list(p.pair.server, sent, 2);
        CH_flush(p.pair.server);
        ZE_VERSIONINFO** list = nullptr;
        LONG n = 0;
        // The text is taken from this one call, and the list is freed after it. The free would
        // otherwise add its own lines to the captured text.
        const std::string listed =
            on.written([&] { EXPECT_EQ(ZE_version_get_info_listW(p.c, nullptr, &list, &n), 0); });
        ZE_version_free_info_list(n, list);
        EXPECT_NE(listed.find(ztLine("Input Value:", "STRING where_clause NULL") +
                              ztLine("Input Address:", "ZE_VERSIONINFO version_list ADDR") +
                              ztLine("Input Address:", "LONG count ADDR") +
                              ztLine("Output Value:", "ZE_VERSIONINFO version_list[0]") +
                              ztField(24, 16, "name:", "A")),
                  std::string::npos)
            << listed;
        EXPECT_NE(listed.find(ztLine("Output Value:", "ZE_VERSIONINFO version_list[2]") +
                              ztField(24, 16, "name:", "C")),
                  std::string::npos);
        EXPECT_EQ(listed.find("LONG count 3"), std::string::npos);
        ZE_VERSION_LOCKW* locks = nullptr;
        const std::string locked =
            on.written([&] { EXPECT_EQ(ZE_version_get_locksW(p.c, u"V", &n, &locks), 0); });
        ZE_version_free_locksW(locks, n);
        EXPECT_NE(locked.find(ztLine("Output Value:", "ZE_VERSION_LOCK locks[0]") +
                              ztField(24, 14, "username:", "ANNA") +
                              ztField(24, 14, "lock_type:", "ZE_VERSION_SHARED_LOCK") +
                              ztLine("Output Value:", "ZE_VERSION_LOCK locks[1]") +
                              ztField(24, 14, "username:", "BOB") +
                              ztField(24, 14, "lock_type:", "ZE_VERSION_EXCLUSIVE_LOCK") +
                              "Return:                 0 \n"),
                  std::string::npos)
            << locked;
        p.pair.drain();
    }
    {
        // A merged state printed by its contents after the call; the
        // compression record by its address after the call alone.
        ZtTraceOn on("CV");
        ZE_STATEINFO merged = cvpState(21, {0, 3});
        CH_write_long(p.pair.server, 0);
        CH_write_state(p.pair.server, &merged);
        // This second status belongs to the compression call and is an error, so no record follows
        // it on the wire.
        CH_write_long(p.pair.server, -1018);
        CH_flush(p.pair.server);
        const std::string text = on.written([&] {
            EXPECT_EQ(ZE_state_merge64(p.c, 3, 5, r.result), 0);
            EXPECT_EQ(ZE_state_tree_get_compress_info(p.c, 1, r.compress), -1018);
        });
        std::free(merged.lineage);
        const std::vector<ZtCall> calls = ztCalls(text);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].name, "ZE_state_merge");
        EXPECT_NE(calls[0].lines.find(ztLine("Input Value:", "ZE_INT64 changes_state_id 5") +
                                      ztLine("Input Address:", "ZE_STATEINFO merged_state ADDR") +
                                      ztLine("Output Value:", "ZE_STATEINFO merged_state")),
                  std::string::npos)
            << calls[0].lines;
        // The return line directly after the parent shows that the state's fields end there and
        // that no further output is traced.
        EXPECT_NE(calls[0].lines.find(
                      ztField(24, 18, "id:", "21") + ztField(24, 18, "owner:", "EDITOR") +
                      ztField(24, 18, "parent_id:", "3") + "Return:                 0 \n"),
                  std::string::npos)
            << calls[0].lines;
        // The whole text of the call is compared here, not searched, which proves that no output
        // line for the compression record is written.
        EXPECT_EQ(calls[1].lines,
                  handle + ztLine("Input Value:", "LONG result_type 1") +
                      ztLine("Input Address:", "ZE_STATECOMPRESSINFO compressinfo ADDR") +
                      "Return:                 -1018 \n");
        p.pair.drain();
    }
    {
        // Without V: the header alone; with H two time stamps after a list's
        // free.
        ZtTraceOn on("C");
        EXPECT_EQ(on.written([&] { ZE_version_free_locksW(nullptr, 0); }),
                  "\n~~Function: ZE_version_free_locks\n");
    }
    {
        ZtTraceOn on("CH");
        const std::string text = on.written([&] { ZE_state_free_info_list(0, nullptr); });
        // The whole text must match: the function line, then three pairs of a duration and a clock
        // time in brackets, and nothing more. The digits are left open because they change with
        // every run; only the three decimals are fixed.
        const std::regex timed("\n~~Function: ZE_state_free_info_list\n"
                               "(\n~~Time in Sec:[0-9]+\\.[0-9]{3}\n\n\\[[0-9]+:[0-9]+:[0-9]+\\."
                               "[0-9]{3}\\]\n){3}");
        EXPECT_TRUE(std::regex_match(text, timed)) << text;
    }
}

// What the client sends is read back in the server's order, and what the
// server answers lands in the caller's records with their tags kept: a
// version made inside a transaction, moved inside one, a new edit state,
// the compression record, the tree's compression and a version by id.
TEST(ClVersionPeer, RecordsAreSentAsTheServerReadsThem) {
    PeerConn p;
    CvpRecords r;
    ZE_CONNECTION c = p.c;
    ASSERT_EQ(ZE_versioninfo_set_nameW(r.version, u"EDITS"), 0);
    ASSERT_EQ(ZE_versioninfo_set_parent_nameW(r.version, u"ZEL.DEFAULT"), 0);
    ASSERT_EQ(ZE_versioninfo_set_state_id64(r.version, 5000000000LL), 0);
    // The server's version has another name than the one sent, EDITS_1 for EDITS, and an id of its
    // own. Finding them in the result shows that they came from the answer and not from the
    // caller's description.
    ZE_VERSIONINFO stored = cvpVersion(u"EDITS_1", 41);
    ZE_STATEINFO made = cvpState(77, {0, 5});
    ZE_STATECOMPRESSINFO log;
    std::memset(&log, 0, sizeof log);
    log.engine_id = 12;
    log.server_id = 3456;
    log.start_count = 900;
    log.end_count = 4;
    std::memcpy(log.status, u"SUCCESS", sizeof u"SUCCESS");
    // All answers are queued in the order of the six calls below: a version, a bare status, a
    // state, a compression record, and then the two errors -88 and -126. Changing the order of the
    // calls means changing the order here too.
    CH_write_long(p.pair.server, 0);
    CH_write_version(p.pair.server, &stored);
    CH_write_long(p.pair.server, 0);
    CH_write_long(p.pair.server, 0);
    CH_write_state(p.pair.server, &made);
    CH_write_long(p.pair.server, 0);
    CH_write_statecompressinfo(p.pair.server, &log);
    CH_write_long(p.pair.server, -88);
    CH_write_long(p.pair.server, -126);
    CH_flush(p.pair.server);

    ZE_VERSIONINFO* result = nullptr;
    ASSERT_EQ(ZE_versioninfo_create(&result), 0);
    ASSERT_EQ(ZE_version_create_in_trans(c, r.version, TRUE, result), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_VersionCreateInTrans);
    ZE_VERSIONINFO sent;
    std::memset(&sent, 0, sizeof sent);
    // The server's side reads with the matching channel reader, so this checks the fields and
    // their order together. The short that follows carries the TRUE of the call as 1.
    ASSERT_EQ(CH_read_version(p.pair.server, &sent), 0);
    EXPECT_EQ(cvpText(sent.name), "EDITS");
    EXPECT_EQ(cvpText(sent.parent_owner), "ZEL");
    EXPECT_EQ(sent.state_id, 5000000000LL);
    SHORT unique = 0;
    ASSERT_EQ(CH_read_short(p.pair.server, &unique), 0);
    EXPECT_EQ(unique, 1);
    LONG id = 0;
    ASSERT_EQ(ZE_versioninfo_get_id(result, &id), 0);
    EXPECT_EQ(id, 41);

    // The version just received is used as an argument. The peer's record was built without a tag,
    // so this call can pass only if the read kept the tag of the caller's description. The
    // version's own state 7 also gets it past the check for -1.
    ASSERT_EQ(ZE_version_change_state_in_trans(c, result, 9), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_VersionChangeStateInTrans);
    ASSERT_EQ(CH_read_version(p.pair.server, &sent), 0);
    EXPECT_EQ(cvpText(sent.name), "EDITS_1");
    ZE_INT64 to = 0;
    // The target state follows the version record, and it travels in 64 bits although the call
    // took a 32-bit id.
    ASSERT_EQ(CH_read_int64(p.pair.server, &to), 0);
    EXPECT_EQ(to, 9);

    ASSERT_EQ(ZE_state_new_edit(c, r.state, 5, r.result), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_StateNewEdit);
    // For a new edit state the parent id goes first and the description after it, the reverse of
    // the order used for moving a version.
    ASSERT_EQ(CH_read_int64(p.pair.server, &to), 0);
    EXPECT_EQ(to, 5);
    ZE_STATEINFO back;
    std::memset(&back, 0, sizeof back);
    ASSERT_EQ(CH_read_state(p.pair.server, &back), 0);
    EXPECT_EQ(back.state_id, -1);
    // Reading the state may have given it a lineage block. The record itself is on the stack, so
    // the block alone is released.
    ZES_free_state_lineages(&back, 1);
    ZE_INT64 parent = 0;
    ASSERT_EQ(ZE_stateinfo_get_parent64(r.result, &parent), 0);
    EXPECT_EQ(parent, 5);

    ASSERT_EQ(ZE_state_tree_get_compress_info(c, ZE_STATECOMPRESS_LAST_ANY, r.compress), 0);
    EXPECT_EQ(p.command(), ZEL_CMD_StateTreeGetCompressInfo);
    LONG type = 0;
    ASSERT_EQ(CH_read_long(p.pair.server, &type), 0);
    EXPECT_EQ(type, ZE_STATECOMPRESS_LAST_ANY);
    ZE_INT64 a = 0, b = 0;
    ASSERT_EQ(ZE_statecompressinfo_get_state_counts(r.compress, &a, &b), 0);
    EXPECT_EQ(a, 900);
    EXPECT_EQ(b, 4);
    WCHAR status[ZE_STATECOMPRESS_STATUS_LEN];
    ASSERT_EQ(ZE_statecompressinfo_get_statusW(r.compress, status), 0);
    EXPECT_EQ(cvpText(status), "SUCCESS");
    // The record sent was zeroed and this field never set, so the answer must be 0.
    EXPECT_EQ(ZE_statecompressinfo_used_direct_connect(r.compress), 0);

    EXPECT_EQ(ZE_state_compress_tree(c), -88);
    EXPECT_EQ(p.command(), ZEL_CMD_StateCompressTree);
    EXPECT_EQ(ZE_version_get_info_by_id(c, 41, result), -126);
    EXPECT_EQ(p.command(), ZEL_CMD_VersionGetById);
    ASSERT_EQ(CH_read_long(p.pair.server, &id), 0);
    EXPECT_EQ(id, 41);
    // Six requests were sent and each was read with its arguments, so anything left over would be
    // a field that the server does not expect.
    EXPECT_TRUE(p.pair.serverIdle());
    // A refused read leaves the description as it was.
    ASSERT_EQ(ZE_versioninfo_get_id(result, &id), 0);
    EXPECT_EQ(id, 41);
    ZE_versioninfo_free(result);
    std::free(made.lineage);
}

// Every allocation of a list read and of a description's copy may fail:
// the call then fails cleanly with -13 (or -10 when the channel could not
// go on) and hands nothing out; without a failure it succeeds.
TEST(ClStatePeer, FailedAllocationsHandNothingOut) {
    // The lineages have different lengths, and their last ids are 0, 10 and 11. The parent of the
    // last element, 11, can be right only if the lineages before it were read to their exact ends.
    std::vector<ZE_STATEINFO> states = {cvpState(10, {0}), cvpState(11, {0, 10}),
                                        cvpState(12, {0, 10, 11})};
    // The function is run again and again, with nth naming the allocation that is to fail. Each
    // run needs its own connection and its own complete answer, since a failed read can leave a
    // channel in the middle of its reply.
    const long list_allocations = zelWalkAllocations([&](long nth) {
        PeerConn p;
        CH_write_long(p.pair.server, 0);
        CH_write_long(p.pair.server, 3);
        CH_write_state_list(p.pair.server, states.data(), 3);
        p.endReply();
        ZE_STATEINFO** list = nullptr;
        LONG n = 0;
        ZelAllocRun run{};
        {
            // The inner scope holds the call under test and nothing else, so allocations made by
            // the test itself are not made to fail. Whether the failure was reached has to be read
            // before the object goes out of scope.
            ZesAllocFailure fail(nth);
            run.rc = ZE_state_get_info_listW(p.c, nullptr, &list, &n);
            run.fired = fail.fired();
        }
        if (run.rc != 0) {
            // Two codes are right here: out of memory, or a network failure when the rest of the
            // answer could not be taken off the channel. In both cases the list pointer must still
            // be null.
            EXPECT_TRUE(run.rc == ZE_OUT_OF_CLMEM || run.rc == ZE_NET_FAILURE) << run.rc;
            EXPECT_EQ(list, nullptr);
        } else {
            EXPECT_EQ(n, 3);
            ZE_INT64 parent = 0;
            EXPECT_EQ(ZE_stateinfo_get_parent64(list[2], &parent), 0);
            EXPECT_EQ(parent, 11);
            ZE_state_free_info_list(n, list);
        }
        return run;
    });
    // This lower bound keeps the walk from passing without having tested much. Four fits one block
    // for the pointers and records and one lineage for each of the three states.
    EXPECT_GE(list_allocations, 4);
    SchemaTestConn conn;
    ZE_STATEINFO *s = nullptr, *t = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&s), 0);
    ASSERT_EQ(ZE_stateinfo_create(&t), 0);
    s->lineage = cvpLineage({0, 3});
    s->lineage_length = 2;
    zelWalkAllocations([&](long nth) {
        ZelAllocRun run{};
        {
            ZesAllocFailure fail(nth);
            // The same target is used in all runs, so it must stay a valid description after a
            // failed copy, or the later runs and the release at the end would not work.
            run.rc = ZE_stateinfo_duplicate(s, t);
            run.fired = fail.fired();
        }
        ZE_INT64 parent = 0;
        if (run.rc != 0) {
            // No connection takes part in a copy, so out of memory is the only failure allowed,
            // unlike in the list read above.
            EXPECT_EQ(run.rc, ZE_OUT_OF_CLMEM);
        } else {
            EXPECT_EQ(ZE_stateinfo_get_parent64(t, &parent), 0);
            EXPECT_EQ(parent, 3);
        }
        return run;
    });
    ZE_stateinfo_free(s);
    ZE_stateinfo_free(t);
    for (ZE_STATEINFO& x : states)
        std::free(x.lineage);
}

// A lineage block from a peer is taken only whole: its leading count and
// exactly the bytes it counts (both roads' readers ask the same check).
TEST(ClStatePeer, ALineageBlockIsTakenOnlyWhole) {
    struct Case {
        std::vector<unsigned char> block;
        bool whole;
    };
    // The first byte counts the bytes behind it, so {0x02, 0x00, 0x0a} is whole: one count byte
    // and two more. A block with too many bytes is refused just like one with too few, and an
    // empty one is not whole because even the count is absent.
    const Case cases[] = {
        {{0x00}, true},              // no ids
        {{0x02, 0x00, 0x0a}, true},  // two bytes counted, two there
        {{0x03, 0x00, 0x0a}, false}, // one byte short
        {{0x01, 0x00, 0x0a}, false}, // one byte over
        {{0x80}, false},             // a count that runs past the block
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}, false},
        {{}, false},
    };
    for (const Case& k : cases) {
        // The rows have no names, so a failure is traced with the size of the block.
        SCOPED_TRACE(k.block.size());
        // An empty vector may return any pointer from data(). Passing null explicitly makes sure
        // that the check is tried with null and length 0.
        EXPECT_EQ(ZES_lineage_block_ok(k.block.empty() ? nullptr : k.block.data(), k.block.size()),
                  k.whole);
    }
}
