/*
 * Checks the client's connection layer without a listener: entry and exit accounting, concurrency
 * policies, password packing, instance string parsing, argument checks of the create call, stream
 * errors and behaviour after a fork. Most tests that need a connection take a bare registered
 * record from makeRecord and end with dropRecord. A call into the library is modelled as
 * ZES_connection_ok followed, when that gives 0, by a connection or stream return, which also
 * gives back a lock the policy took. Tests of the stream exits first point the global
 * ZES_stream_access table at a local struct, and the fork tests report the child's result through
 * its exit status.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ZelTestDir.h"
#include "zelclnt.h"
#include "zelconfig.h"
#include "zelconn.h"
#include "zelcreate.h"

namespace {
// A registered record without a server, for the registry and policy tests.
ZE_CONNECTION makeRecord() {
    // The record starts as zeros, so it has no channel; tests that use it must stay with calls
    // that need no server.
    ZE_CONNECTION r = static_cast<ZE_CONNECTION>(std::calloc(1, sizeof(_ZE_ClientRecord)));
    EXPECT_EQ(S_InitHandle(r), 0);
    EXPECT_EQ(S_AddConnection(r), 0);
    return r;
}
void dropRecord(ZE_CONNECTION r) {
    // The record leaves the registry before its memory is freed, otherwise the registry would
    // still point at it.
    S_RemoveConnection(r);
    S_FreeHandle(r);
}

// The connection's check made in another thread (the call left again when
// it went in): its result.
int checkFromAnotherThread(ZE_CONNECTION r) {
    // Filled in by the other thread and read only after the join, so it needs no lock.
    int rc = 0;
    std::thread t([&] {
        rc = ZES_connection_ok(r);
        // Only a call that got in is returned. A refused one holds nothing, and returning it would
        // release an entry that belongs to another thread.
        if (rc == 0)
            ZES_connection_return(r, 0, 0);
    });
    t.join();
    return rc;
}

// A forked child of a test ended by _exit(0).
void expectChildSucceeded(pid_t pid) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that hangs is ended by its own alarm and shows up here as a signal rather than an
    // exit; the next check then compares -1 with 0 and fails as well.
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
} // namespace

TEST(ZelConn, EntryChecks) {
    EXPECT_EQ(ZES_connection_ok(nullptr), ZE_INVALID_CONNECTION);
    ZE_CONNECTION r = makeRecord();
    // The result is a code and not a count: 0 is expected while a record is registered.
    EXPECT_EQ(ZES_any_connections(), 0);
    EXPECT_EQ(ZES_connection_ok(r), 0);
    ZES_connection_return(r, 0, 1);
    _ZE_ClientRecord fake;
    std::memset(&fake, 0, sizeof fake);
    // Copies the three letters and their terminator. The pointer is readable, but the record was
    // never registered and has a wrong tag, so both forms of the check must refuse it.
    std::memcpy(fake.tag, "Bad", 4);
    EXPECT_EQ(ZES_connection_ok(&fake), ZE_INVALID_CONNECTION);
    EXPECT_EQ(ZES_connection_okA(&fake), ZE_INVALID_CONNECTION);
    dropRecord(r);
}

TEST(ZelConn, ReturnAccounting) {
    ZE_CONNECTION r = makeRecord();
    // A recognisable value, to tell returns that reset the time from those that leave it. After
    // -1001 it is still 1234; after -66 it is 0, and the code and its text are in last_error.
    r->last_command_time = 1234;
    EXPECT_EQ(ZES_connection_return(r, -1001, 1), -1001);
    EXPECT_EQ(r->last_command_time, 1234);
    EXPECT_EQ(ZES_connection_return(r, -66, 1), -66);
    EXPECT_EQ(r->last_command_time, 0);
    EXPECT_EQ(r->last_error.zel_error, -66);
    EXPECT_EQ(std::u16string(r->last_error.err_msg1),
              u"Invalid parameter value passed to function");
    // These two codes each raise a flag of their own on the record, beside the stored error. The
    // clear below is checked for the stored error alone.
    ZES_connection_return(r, ZE_NET_FAILURE, 1);
    EXPECT_EQ(r->network_failure, 1);
    ZES_connection_return(r, ZE_DBMS_CONNECTION_LOST, 1);
    EXPECT_EQ(r->dbms_connection_lost, 1);
    ZES_clear_connection_error(r);
    EXPECT_EQ(r->last_error.zel_error, 0);
    dropRecord(r);
}

TEST(ZelConn, ConcurrencyPolicies) {
    ZE_CONNECTION r = makeRecord();
    // A value that is no policy is refused with a parameter error, while 0 is accepted.
    EXPECT_EQ(ZE_connection_set_concurrency(r, 7), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZE_connection_set_concurrency(r, 0), 0);
    // Policy 1: bound to the thread that set it; free again once it has ended.
    int from_thread = 1;
    // The policy binds the record to the calling thread, so it is set inside a thread that has
    // ended by the time the main thread tries to enter.
    std::thread owner(
        [&] { from_thread = ZE_connection_set_concurrency(r, ZE_ONE_THREAD_POLICY); });
    owner.join();
    EXPECT_EQ(from_thread, 0);
    EXPECT_EQ(r->concurrency_policy, ZE_ONE_THREAD_POLICY);
    EXPECT_EQ(ZES_connection_ok(r), 0); // the owner has ended: falls back
    EXPECT_EQ(r->concurrency_policy, ZE_UNPROTECTED_POLICY);
    ZES_connection_return(r, 0, 0);
    // Now the main thread is the owner and stays alive, so the record does not fall back and the
    // other thread is refused.
    ASSERT_EQ(ZE_connection_set_concurrency(r, ZE_ONE_THREAD_POLICY), 0);
    int other = 0;
    std::thread t([&] { other = ZES_connection_ok(r); });
    t.join();
    EXPECT_EQ(other, ZE_LOCKED_TO_OTHER_THREAD);
    // Policy 2: a second thread is refused while a call is inside.
    ASSERT_EQ(ZE_connection_set_concurrency(r, ZE_TRYLOCK_POLICY), 0);
    // Left without its return on purpose: the second thread has to find a call inside. The return
    // comes after that thread was refused, and then another thread can enter.
    EXPECT_EQ(ZES_connection_ok(r), 0);
    std::thread t2([&] { other = ZES_connection_ok(r); });
    t2.join();
    EXPECT_EQ(other, ZE_CONNECTION_IN_USE);
    ZES_connection_return(r, 0, 0);
    EXPECT_EQ(checkFromAnotherThread(r), 0);
    EXPECT_EQ(ZE_connection_set_concurrency(r, ZE_TRYLOCK_POLICY), 0); // unchanged
    ASSERT_EQ(ZE_connection_set_concurrency(r, ZE_LOCK_POLICY), 0);
    EXPECT_EQ(ZES_connection_ok(r), 0);
    ZES_connection_return(r, 0, 0);
    dropRecord(r);
}

TEST(ZelConn, ObfuscationRoundTrip) {
    // The releases lie on both sides of 89106, where the unpacking side changes the release it
    // uses: 83001 is unpacked with 83001, but 89106 and 92011 with ZE_CLIENT_RELEASE.
    for (LONG release : {0, 83001, 89106, 92011}) {
        char packed[64], back[64];
        int n = ZES_string_repack("s3cret p\xc3\xa4ss", release, packed, sizeof packed);
        // Packing adds eight bytes. The text is 12 bytes long, since its one accented letter takes
        // two in UTF-8, so 20 is expected.
        EXPECT_EQ(n, static_cast<int>(std::strlen("s3cret p\xc3\xa4ss") + 8));
        EXPECT_EQ(std::strstr(packed, "s3cret"), nullptr);
        int len = 0;
        // The server unscrambles by the client's release.
        EXPECT_EQ(ZES_string_unpack(packed, release >= 89106 ? ZE_CLIENT_RELEASE : release, back,
                                    sizeof back, &len),
                  0);
        EXPECT_STREQ(back, "s3cret p\xc3\xa4ss");
    }
    char out[8];
    // The text has 15 characters and would need 23 with the eight added ones, so a buffer of 8 is
    // refused with an error code instead of a cut result.
    EXPECT_EQ(ZES_string_repack("too long for it", 92011, out, sizeof out), ZE_INTERNAL_NOMEM);
    EXPECT_EQ(ZES_string_repack("", 92011, out, sizeof out), 0);
}

TEST(ZelConn, InstanceStrings) {
    // One result object serves the whole test, so a parse must also reset what an earlier one
    // left: the instance is "inst" after one string and must be empty after the next.
    ZES_INSTANCE_PARTS p;
    EXPECT_EQ(ZES_parse_instance_string("zel:oracle10g", &p), 0);
    EXPECT_TRUE(p.direct);
    EXPECT_STREQ(ZES_tarnex_library_name(p.product), "libtarnexora10g92.so");
    // Scheme and product may be in mixed case and slashes may follow the scheme. The parts after
    // the product are database and schema; what follows the first semicolon is split into
    // parameters, here two.
    EXPECT_EQ(ZES_parse_instance_string("ZEL://Oracle10g:orcl:gis;ZELHOME=/x;A=b", &p), 0);
    EXPECT_TRUE(p.direct);
    EXPECT_EQ(p.database, "orcl");
    EXPECT_EQ(p.schema, "gis");
    ASSERT_EQ(p.params.size(), 2u);
    EXPECT_EQ(p.params[0], "ZELHOME=/x");
    EXPECT_EQ(ZES_parse_instance_string("zel:postgresql:db", &p), 0);
    EXPECT_TRUE(p.direct);
    EXPECT_EQ(ZES_parse_instance_string("zel:sqlserver:sales", &p), 0);
    EXPECT_EQ(p.database, "sales");
    // A name that is no known product is taken as a server. The slash parts instance from
    // database, and the trailing slash adds nothing to the database name.
    EXPECT_EQ(ZES_parse_instance_string("zel:host1:inst/db1/", &p), 0);
    EXPECT_FALSE(p.direct);
    EXPECT_EQ(p.server, "host1");
    EXPECT_EQ(p.instance, "inst");
    EXPECT_EQ(p.database, "db1");
    // Without a slash the last part is not taken as the instance, which stays empty.
    EXPECT_EQ(ZES_parse_instance_string("zel:host1:inst", &p), 0);
    EXPECT_EQ(p.instance, "");
    EXPECT_EQ(ZES_parse_instance_string("svc:schema", &p), 0);
    EXPECT_EQ(p.schema, "schema");
    // A service name takes one schema after it, so a third part is refused. The port form below
    // has two colons and is accepted, because "port:5151" together names the service.
    EXPECT_EQ(ZES_parse_instance_string("svc:schema:more", &p), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_parse_instance_string("port:5151:sch", &p), 0);
    EXPECT_TRUE(p.port_form);
    EXPECT_EQ(p.schema, "sch");
    EXPECT_EQ(ZES_parse_instance_string("", &p), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(ZES_parse_instance_string("zel:", &p), ZE_INVALID_PARAM_VALUE);
    // An overlong string has its own error code, different from the one for a malformed string.
    EXPECT_EQ(ZES_parse_instance_string("zel:oracle:" + std::string(600, 'x'), &p), ZE_FILE_PATH);
    EXPECT_EQ(ZES_is_direct_connect_url("zel:db2:sample"), 1);
    EXPECT_EQ(ZES_is_direct_connect_url("5151"), 0);
    char svc[64];
    // The first element spells out its type and thereby fixes the type of the list; the plain
    // brace pairs after it are converted to it. The expected service is the text without a "port:"
    // prefix, a "/tcp" suffix or a schema.
    for (auto c : {std::pair<const char*, const char*>{"port:6000", "6000"},
                   {"6000/tcp", "6000"},
                   {"name:schema", "name"},
                   {"plain", "plain"}}) {
        ZES_instance_service(c.first, svc, sizeof svc);
        EXPECT_STREQ(svc, c.second);
    }
}

TEST(ZelConn, CreateArgumentChecks) {
    ZE_ERRORW err;
    ZE_CONNECTION c = nullptr;
    // With no error record to write to, the return value alone carries the code. In the next call
    // only the result pointer is missing, so the code must be in both places.
    EXPECT_EQ(ZE_connection_createW(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &c),
              ZE_INVALID_POINTER);
    EXPECT_EQ(ZE_connection_createW(nullptr, u"x", nullptr, nullptr, nullptr, &err, nullptr),
              ZE_INVALID_POINTER);
    EXPECT_EQ(err.zel_error, ZE_INVALID_POINTER);
    // A space in a bare user name is refused. The same name in double quotes gets past that check
    // in the next call, which then fails on the product in its instance string instead.
    EXPECT_EQ(ZE_connection_createW(nullptr, u"x", nullptr, u"a b", nullptr, &err, &c),
              ZE_LOGIN_NOT_ALLOWED);
    EXPECT_EQ(
        ZE_connection_createW(nullptr, u"zel:sqlserver:db", nullptr, u"\"a b\"", nullptr, &err, &c),
        ZE_INVALID_DBMS);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(ZE_connection_createW(nullptr, u"svc:a:b", nullptr, nullptr, nullptr, &err, &c),
              ZE_INVALID_PARAM_VALUE);
}

namespace {
// A stand-in stream for the stream exits: its error record and connection.
struct ZelTestStream {
    // Tests turn a pointer to this struct into a ZE_STREAM, and the accessors below cast it back.
    // A handle made in another way must not reach them while they are installed.
    ZE_ERRORW error;
    ZE_CONNECTION connection;
    // Bookkeeping the library keeps for the error record through its accessor; it must be 0 again
    // after a clear.
    size_t error_extent;
};
ZE_ERRORW* zelTestStreamError(ZE_STREAM s) {
    return &reinterpret_cast<ZelTestStream*>(s)->error;
}
_ZE_ClientRecord* zelTestStreamConnection(ZE_STREAM s) {
    return reinterpret_cast<ZelTestStream*>(s)->connection;
}
size_t* zelTestStreamErrorExtent(ZE_STREAM s) {
    return &reinterpret_cast<ZelTestStream*>(s)->error_extent;
}
struct ZelStreamAccessScope {
    // Copied before the constructor body replaces the accessors, so the destructor puts back the
    // table as it was found, also when a failed ASSERT leaves the test early. The table is global,
    // so two scopes must be nested, not interleaved.
    ZES_STREAM_ACCESS saved = ZES_stream_access;
    ZelStreamAccessScope() {
        ZES_stream_access.error = zelTestStreamError;
        ZES_stream_access.connection = zelTestStreamConnection;
        ZES_stream_access.error_extent = zelTestStreamErrorExtent;
    }
    ~ZelStreamAccessScope() { ZES_stream_access = saved; }
};
} // namespace

TEST(ZelConn, StreamReturnStoresTheErrorAndReleasesTheLock) {
    ZelStreamAccessScope scope;
    ZE_CONNECTION r = makeRecord();
    ASSERT_EQ(ZE_connection_set_concurrency(r, ZE_TRYLOCK_POLICY), 0);
    ZelTestStream s = {};
    s.connection = r;
    ZE_STREAM stream = reinterpret_cast<ZE_STREAM>(&s);
    // Any value but 0 would do; it lets the later check see that an accounted stream return resets
    // the connection's time.
    r->last_command_time = 99;
    ASSERT_EQ(ZES_connection_ok(r), 0); // the stream call takes the lock
    EXPECT_EQ(ZES_stream_return(stream, -22, 1), -22);
    EXPECT_EQ(s.error.zel_error, -22);
    EXPECT_EQ(std::u16string(s.error.err_msg1), u"Shape or row not found");
    EXPECT_EQ(r->last_command_time, 0);
    // The lock is free again: another thread gets in.
    EXPECT_EQ(checkFromAnotherThread(r), 0);
    // The previous return released the lock, so each further stream return needs an entry of its
    // own before it.
    ZES_connection_ok(r);
    EXPECT_EQ(ZES_stream_return(stream, ZE_NET_FAILURE, 1), ZE_NET_FAILURE);
    EXPECT_EQ(r->network_failure, 1);
    ZES_connection_ok(r);
    // With 0 as its last argument the return passes the code through but leaves the connection's
    // flag alone, unlike the network failure above, which was passed with 1.
    EXPECT_EQ(ZES_stream_return(stream, ZE_DBMS_CONNECTION_LOST, 0), ZE_DBMS_CONNECTION_LOST);
    EXPECT_EQ(r->dbms_connection_lost, 0); // not accounted
    ZES_clear_stream_error(stream);
    EXPECT_EQ(s.error.zel_error, 0);
    ZE_ERRORW full = {};
    full.zel_error = -51;
    full.ext_error = 942;
    std::u16string m2 = u"ORA-00942: table or view does not exist";
    std::copy(m2.begin(), m2.end(), full.err_msg2);
    {
        // Storing a whole record also writes its second text and a newline to the standard error
        // stream. The block limits the capture to that one call.
        ZelStderrCapture err;
        ZES_set_stream_error(stream, &full);
        EXPECT_EQ(err.text(), "ORA-00942: table or view does not exist\n");
    }
    EXPECT_EQ(s.error.ext_error, 942);
    dropRecord(r);
}

// Whatever wrote a stream's error record (the calls' codes and their texts,
// longer ones before shorter ones, a whole record with a second text), a
// clear leaves every byte of it zero, with the record's extent kept and
// without it.
TEST(ZelConn, ClearedStreamErrorIsZeroInEveryByte) {
    ZelStreamAccessScope scope;
    ZE_CONNECTION r = makeRecord();
    ZE_ERRORW whole = {};
    whole.zel_error = -51;
    whole.ext_error = 942;
    const std::u16string m1 =
        u"a first text longer than any code's own text, which the record keeps";
    const std::u16string m2 = u"ORA-00942: table or view does not exist";
    // The records were zeroed first, so the copied characters are followed by a terminator without
    // one being written.
    std::copy(m1.begin(), m1.end(), whole.err_msg1);
    std::copy(m2.begin(), m2.end(), whole.err_msg2);
    ZE_ERRORW first = {};
    first.zel_error = -22;
    std::copy(m1.begin(), m1.end(), first.err_msg1);
    // Codes whose texts differ in length, the longer first.
    std::vector<int> codes = {ZE_NET_FAILURE, -22, ZE_FINISHED, ZE_OUT_OF_CLMEM,
                              ZE_INVALID_POINTER};
    // Sorted by the real length of the texts, so the test does not depend on their wording:
    // codes[0] has the longest and codes.back() the shortest. A short text stored over a long one
    // leaves the old tail behind its terminator, and a clear must reach that too.
    std::sort(codes.begin(), codes.end(), [](int a, int b) {
        WCHAR ta[ZE_ERR_MSG1_LEN] = {}, tb[ZE_ERR_MSG1_LEN] = {};
        ZE_error_get_stringW(a, ta);
        ZE_error_get_stringW(b, tb);
        return std::u16string(ta).size() > std::u16string(tb).size();
    });
    struct Case {
        const char* what;
        std::vector<int> returns; // codes returned before the clear
        const ZE_ERRORW* set;     // a whole record set before them
    };
    const Case cases[] = {
        {"one code", {codes[0]}, nullptr},
        {"a longer code's text, then a shorter one's", codes, nullptr},
        {"success after a failure", {codes[0], 0}, nullptr},
        {"a whole record with both texts", {}, &whole},
        {"a record with a long first text, then a code", {codes.back()}, &first},
        {"nothing", {}, nullptr},
    };
    const ZE_ERRORW zero = {};
    for (bool keep_extent : {true, false}) {
        // Without the extent accessor the library cannot know how much was written, and the clear
        // must still zero the whole record. The scope object restores the table at the end.
        ZES_stream_access.error_extent = keep_extent ? zelTestStreamErrorExtent : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (keep_extent ? "" : ", no extent"));
            ZelTestStream s = {};
            s.connection = r;
            ZE_STREAM stream = reinterpret_cast<ZE_STREAM>(&s);
            if (c.set != nullptr) {
                // Keeps the second text of the whole record out of the test's output; the captured
                // text is not looked at here.
                ZelStderrCapture err;
                ZES_set_stream_error(stream, c.set);
            }
            for (int code : c.returns) {
                ZES_connection_ok(r);
                EXPECT_EQ(ZES_stream_return(stream, code, 0), code);
            }
            ZES_clear_stream_error(stream);
            // Compares the memory and not the strings, because a string comparison would stop at
            // the first zero and miss characters left behind it.
            EXPECT_EQ(std::memcmp(&s.error, &zero, sizeof zero), 0);
            EXPECT_EQ(s.error_extent, 0u);
            // And again after the record was cleared once.
            ZES_connection_ok(r);
            ZES_stream_return(stream, codes[0], 0);
            ZES_clear_stream_error(stream);
            EXPECT_EQ(std::memcmp(&s.error, &zero, sizeof zero), 0);
        }
    }
    dropRecord(r);
}

TEST(ZelConn, UnconnectedRecordOnlyForTheRightCheckValues) {
    ZE_CONNECTION c = nullptr;
    ZE_ERRORW err = {};
    // Wrong check values: a create call without server, instance and user is then refused with -1
    // and yields no record.
    err.zel_error = 1;
    err.ext_error = 2;
    EXPECT_EQ(ZE_connection_createW(nullptr, nullptr, nullptr, nullptr, nullptr, &err, &c), -1);
    EXPECT_EQ(c, nullptr);
    // The values are made for the address of the result pointer, so the create call below gets the
    // same &c. They travel in the two code fields of the error record, which must not be changed
    // between the two calls.
    ZES_connection_make_checks(&c, &err.zel_error, &err.ext_error);
    ASSERT_EQ(ZE_connection_createW(nullptr, nullptr, nullptr, nullptr, nullptr, &err, &c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->channel, nullptr);
    EXPECT_EQ(ZES_connection_ok(c), 0);
    ZES_connection_return(c, 0, 0);
    // Without a channel a command fails as a broken channel would.
    EXPECT_EQ(ZES_srvr_command(c->channel, 43), ZE_NET_FAILURE);
    EXPECT_EQ(ZE_connection_free(c), 0);
    // The narrow entry passes the check values on.
    ZE_ERROR narrow = {};
    ZES_connection_make_checks(&c, &narrow.zel_error, &narrow.ext_error);
    ASSERT_EQ(ZE_connection_create(nullptr, nullptr, nullptr, nullptr, nullptr, &narrow, &c), 0);
    EXPECT_EQ(ZE_connection_free(c), 0);
}

TEST(ZelConn, ForkedChildUsesTheClientAtOnce) {
    ZE_CONNECTION r = makeRecord();
    ZES_getenv("HOME"); // the environment mutexes exist too
    // The child has only the thread that called fork, but a copy of every mutex in the state it
    // had at that moment. It must be able to use the registry and the environment calls
    // nevertheless.
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10); // a lock the child cannot take would hang it
        ZE_CONNECTION child = static_cast<ZE_CONNECTION>(std::calloc(1, sizeof(_ZE_ClientRecord)));
        // The chain stops at the first step that fails and the child then exits with 1. The policy
        // change at its end touches the child's copy of the record, not the parent's.
        bool ok = ZES_getenv("HOME") != nullptr && ZES_setenv("ZELTEST_CHILD", "1") == 0 &&
                  ZES_any_connections() == 0 && S_InitHandle(child) == 0 &&
                  S_AddConnection(child) == 0 && S_RemoveConnection(child) == 0 &&
                  ZE_connection_set_concurrency(r, ZE_LOCK_POLICY) == 0;
        // Ends the child without the exit handlers and buffered output it inherited, and keeps it
        // from running on into the remaining tests.
        _exit(ok ? 0 : 1);
    }
    expectChildSucceeded(pid);
    // The parent goes on as before.
    EXPECT_EQ(ZES_connection_ok(r), 0);
    ZES_connection_return(r, 0, 0);
    dropRecord(r);
}

TEST(ZelConn, OneThreadPolicyHeldToTheOwnerInAForkedChild) {
    // The owner's child is a thread of its own (another kernel id): refused
    // there as in any other thread, also after the owner's id was used.
    ZE_CONNECTION r = makeRecord();
    ASSERT_EQ(ZE_connection_set_concurrency(r, ZE_ONE_THREAD_POLICY), 0);
    // An entry by the owner before the fork, so that the child starts from a process in which the
    // owner's id has already been used.
    ASSERT_EQ(ZES_connection_ok(r), 0);
    ZES_connection_return(r, 0, 0);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        // Asked twice, because a refusal must not change the answer to the next call. The owner is
        // still alive in the parent, so the policy must not fall back as it does for an owner that
        // has ended.
        const int first = ZES_connection_ok(r);
        const int again = ZES_connection_ok(r);
        _exit(first == ZE_LOCKED_TO_OTHER_THREAD && again == ZE_LOCKED_TO_OTHER_THREAD ? 0 : 1);
    }
    expectChildSucceeded(pid);
    // The owner goes on; another thread is still refused.
    EXPECT_EQ(ZES_connection_ok(r), 0);
    ZES_connection_return(r, 0, 0);
    EXPECT_EQ(checkFromAnotherThread(r), ZE_LOCKED_TO_OTHER_THREAD);
    // Back to no protection: nothing is held (the leak check sees a mutex
    // left behind), and any thread's call goes in.
    ASSERT_EQ(ZE_connection_set_concurrency(r, ZE_UNPROTECTED_POLICY), 0);
    EXPECT_EQ(r->policy_mutex, nullptr);
    EXPECT_EQ(r->thread_lock, nullptr);
    EXPECT_EQ(checkFromAnotherThread(r), 0);
    dropRecord(r);
}

TEST(ZelConn, InstanceStringParts) {
    struct Case {
        const char* text;
        // The expected parts. This parser keeps database and schema together: "orcl:owner" stays
        // one text, and after a service or port the schema keeps its colon, as in ":owner".
        const char *product, *server, *instance, *database;
        int direct, count;
    } cases[] = {
        {"zel:oracle10g:orcl:owner;A=1;B=2", "oracle10g", "", "", "orcl:owner", 1, 2},
        {"zel://db2", "db2", "", "", "", 1, 0},
        {"zel:myhost:inst/sales:zel2", "", "myhost", "inst", "sales:zel2", 0, 0},
        {"port:5151:owner", "", "", "port:5151", ":owner", 0, 0},
        {"ovin_zel", "", "", "ovin_zel", "", 0, 0},
        {"svc:owner;X=y", "", "", "svc", ":owner", 0, 1},
    };
    for (const Case& c : cases) {
        char product[ZE_NAME_LEN], server[ZE_NAME_LEN + 1], instance[ZE_INSTANCE_LEN + 1],
            database[ZE_INSTANCE_LEN + 1];
        char* params[ZE_MAX_INSTANCE_PARAMS];
        // Starts at -1, a value that none of the cases expects, so an output the parser did not
        // set is noticed.
        int count = -1, direct = -1;
        ASSERT_EQ(ZES_parse_url_string(c.text, product, server, instance, database, &count, params,
                                       &direct, 1),
                  0)
            << c.text;
        EXPECT_STREQ(product, c.product) << c.text;
        EXPECT_STREQ(server, c.server) << c.text;
        EXPECT_STREQ(instance, c.instance) << c.text;
        EXPECT_STREQ(database, c.database) << c.text;
        EXPECT_EQ(direct, c.direct) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        // The parameter strings are allocated for the caller, who frees as many as the count says;
        // the array itself is local.
        for (int i = 0; i < count; ++i)
            free(params[i]);
    }
    EXPECT_EQ(getenv("A"), nullptr); // asked to, but nothing went into the environment
    WCHAR p[ZE_NAME_LEN], s[ZE_NAME_LEN + 1], i[ZE_INSTANCE_LEN + 1], d[ZE_INSTANCE_LEN + 1];
    char* params[ZE_MAX_INSTANCE_PARAMS];
    int count = 0, direct = 0;
    // The wide form splits like the narrow one. Its string has no parameters, so there is nothing
    // to free afterwards.
    ASSERT_EQ(
        ZES_parse_url_string_u(u"zel:postgresql:pgdb", p, s, i, d, &count, params, &direct, 0), 0);
    EXPECT_EQ(std::u16string(p), u"postgresql");
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(ZES_parse_url_string_u(u"svc:a:b", p, s, i, d, &count, params, &direct, 0),
              ZE_INVALID_PARAM_VALUE);
}
