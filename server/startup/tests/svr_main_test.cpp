// The server's start-up as a direct-connecting client drives it: its thread
// runs S_tarnex_main, the twelve start-up values go down one pipe, the
// answer comes up the other, and the client speaks to the server over its
// socket pair: release, largest blob size, pool size, commands, Shutdown.
// Against an instance installed into the program's test database.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "SvTestInstance.h"
#include "dbsetup.h"
#include "svr_info.h"
#include "zelchanl.h"
#include "zelclnt.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zeltransport.h"

extern "C" void* S_tarnex_main(void* arg);

namespace {

using namespace insttest;

void installOnce(const TempHome&) {
    svtest::installOnce();
}

// A direct start: the pipes in a private directory, the server's thread and
// the client's end of the socket pair.
struct DirectStart {
    TempHome home;
    std::string dir, toClient, toServer;
    int rd = -1, wr = -1;
    int pair[2] = {-1, -1};
    std::string argvText[9];
    char* argv[9] = {};
    ZES_TARNEX_ARGS args{};
    std::future<int> ended;

    DirectStart(const char* user) {
        char tmpl[] = "/tmp/svmain.XXXXXX";
        dir = mkdtemp(tmpl);
        toClient = dir + "/to_client";
        toServer = dir + "/to_server";
        EXPECT_EQ(mkfifo(toClient.c_str(), 0600), 0);
        EXPECT_EQ(mkfifo(toServer.c_str(), 0600), 0);
        rd = open(toClient.c_str(), O_RDWR | O_CLOEXEC);
        wr = open(toServer.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        const std::string texts[9] = {"libtarnexora10g92.so",
                                      "zel:oracle10g",
                                      "localhost",
                                      "zel",
                                      user,
                                      std::to_string(getpid()) + "_1_1",
                                      "This_is_a_threaded_tarnex",
                                      toClient,
                                      toServer};
        for (int i = 0; i < 9; ++i) {
            argvText[i] = texts[i];
            argv[i] = &argvText[i][0];
        }
        args.argc = 9;
        args.argv = argv;
        args.channel = reinterpret_cast<ZES_CHANNEL*>(this); // the client's, not used
        args.server_socket = pair[1];
    }
    ~DirectStart() {
        if (ended.valid())
            ended.wait();
        close(rd);
        close(wr);
        if (pair[0] >= 0)
            close(pair[0]);
        unlink(toClient.c_str());
        unlink(toServer.c_str());
        rmdir(dir.c_str());
    }
    void run(const std::u16string& password) {
        ended = std::async(std::launch::async, [this] {
            return static_cast<int>(reinterpret_cast<intptr_t>(S_tarnex_main(&args)));
        });
        std::string pw = oradrv::toUtf8(password);
        ASSERT_EQ(LO_write_string(wr, pw.c_str()), 0);
        ASSERT_EQ(LO_write_long(wr, 5), 0);
        ASSERT_EQ(LO_write_long(wr, 0), 0);
        ASSERT_EQ(LO_write_string(wr, home.path.c_str()), 0);
        ASSERT_EQ(LO_write_long(wr, static_cast<LONG>(getpid())), 0);
        ASSERT_EQ(LO_write_long(wr, 0), 0);
        ASSERT_EQ(LO_write_nstring(wr, u"zel"), 0);
        ASSERT_EQ(LO_write_long(wr, ZE_CLIENT_RELEASE), 0);
        ASSERT_EQ(LO_write_long(wr, static_cast<LONG>(time(nullptr))), 0);
        ASSERT_EQ(LO_write_string(wr, "Linux"), 0);
        ASSERT_EQ(LO_write_string(wr, "svmainnode"), 0);
        ASSERT_EQ(LO_write_nstring(wr, u"zel"), 0);
    }
    LONG status() {
        LONG v = 1;
        EXPECT_EQ(LO_wait_for_client(rd, 60, getpid()), 1);
        EXPECT_EQ(LO_read_long(rd, &v), 0);
        return v;
    }
};

TEST(SvMain, WrongArgumentCountEndsWithStatusOne) {
    for (int argc : {8, 10}) {
        ZES_TARNEX_ARGS args{};
        args.argc = argc;
        EXPECT_EQ(reinterpret_cast<intptr_t>(S_tarnex_main(&args)), SV_EXIT_ARGUMENTS);
    }
}

TEST(SvMain, DirectConnectReachesTheInstanceAndShutsDown) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    DirectStart d("zel");
    installOnce(d.home);
    d.run(passwordOf("zel"));
    ASSERT_EQ(d.status(), 0);
    LONG port = -1, extra = -1, pid = 0;
    WCHAR user[64] = {0};
    ASSERT_EQ(LO_read_long(d.rd, &port), 0);
    ASSERT_EQ(LO_read_long(d.rd, &extra), 0);
    ASSERT_EQ(LO_read_long(d.rd, &pid), 0);
    ASSERT_EQ(LO_read_nstring(d.rd, user, 64), 0);
    EXPECT_EQ(port, 0);
    EXPECT_EQ(pid, getpid());
    EXPECT_EQ(std::u16string(user), u"ZEL");

    // The client's side: the release, the largest blob size, the pool size.
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &d.pair[0], nullptr);
    ASSERT_NE(ch, nullptr);
    ZE_RELEASEW rel{};
    ASSERT_EQ(CH_read_release_83(ch, &rel), 0);
    EXPECT_EQ(rel.release, 92011);
    LONG blob = 0, pool = 0;
    ASSERT_EQ(CH_read_long(ch, &blob), 0);
    ASSERT_EQ(CH_read_long(ch, &pool), 0);
    EXPECT_GT(blob, 0);
    EXPECT_GT(pool, 0);
    // Commands, one not offered yet, then Shutdown.
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_TellServerClientRelease), 0);
    ASSERT_EQ(CH_write_long(ch, 92011), 0);
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_GetRlsVersion), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    ASSERT_EQ(CH_read_release(ch, &rel), 0);
    EXPECT_EQ(rel.major, 9);
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_Unused279), 0);
    ASSERT_EQ(CH_write_long(ch, 1), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    LONG st = 0;
    ASSERT_EQ(CH_read_long(ch, &st), 0);
    EXPECT_EQ(st, ZE_IOMGR_NOT_AVAILABLE);
    // The table-lock checks switched off and on again: each answers.
    for (LONG op : {LONG(ZEL_CMD_DisableTLMCheck), LONG(ZEL_CMD_EnableTLMCheck)}) {
        ASSERT_EQ(CH_write_command(ch, op), 0);
        ASSERT_EQ(CH_flush(ch), 0);
        ASSERT_EQ(CH_read_long(ch, &st), 0);
        EXPECT_EQ(st, 0) << ZEL_Command_names[op];
    }
    // A stream: id 1 with the configured buffer sizes. It is left open for
    // the end of the server to release.
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_CreateStream), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    LONG sizes[5] = {0};
    for (LONG& v : sizes)
        ASSERT_EQ(CH_read_long(ch, &v), 0);
    EXPECT_EQ(sizes[0], 1);
    EXPECT_GT(sizes[1], 0);
    EXPECT_GE(sizes[2], sizes[1]);
    EXPECT_GT(sizes[3], 0);
    // The connection's user and database, from the instance.
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_GetDbUserName), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    WCHAR text[256] = {0};
    ASSERT_EQ(CH_read_string(ch, text, 256), 0);
    EXPECT_EQ(std::u16string(text), u"ZEL");
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_IsConnectionAdmin), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    LONG admin = -1;
    ASSERT_EQ(CH_read_long(ch, &admin), 0);
    EXPECT_EQ(admin, 1);
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_GetDbmsInfo), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    LONG kind = 0, bits = 0;
    ASSERT_EQ(CH_read_long(ch, &st), 0);
    ASSERT_EQ(CH_read_long(ch, &kind), 0);
    ASSERT_EQ(CH_read_long(ch, &bits), 0);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(kind, 1);
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_ServerTest), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    ASSERT_EQ(CH_read_long(ch, &st), 0);
    EXPECT_EQ(st, 0);
    // A property has no answer: the next request is read right after it.
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_SetConnectionProperty), 0);
    ASSERT_EQ(CH_write_dynamic_string(ch, u"SOME_PROPERTY"), 0);
    ASSERT_EQ(CH_write_dynamic_string(ch, u"1"), 0);
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_GetDatabaseTime), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    ZE_INT64 dbTime = 0;
    ASSERT_EQ(CH_read_long(ch, &st), 0);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(CH_read_int64(ch, &dbTime), 0);
    EXPECT_LE(std::llabs(static_cast<long long>(dbTime - time(nullptr))), 60LL);
    ASSERT_EQ(CH_write_command(ch, ZEL_CMD_Shutdown), 0);
    ASSERT_EQ(CH_flush(ch), 0);
    EXPECT_EQ(d.ended.get(), SV_EXIT_SHUTDOWN);
    CH_destroy(ch);
    db_oci_set_session_factory(nullptr);
}

TEST(SvMain, WrongPasswordIsToldToTheParentAndEndsWithStatusThree) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    DirectStart d("zel");
    installOnce(d.home);
    d.run(u"not the password");
    EXPECT_EQ(d.status(), ZE_LOGIN_NOT_ALLOWED);
    EXPECT_EQ(d.ended.get(), SV_EXIT_INSTANCE);
    db_oci_set_session_factory(nullptr);
}

// An instance of a release this server does not serve is refused with
// -450 and both texts, and the server ends with status 2.
TEST(SvMain, DirectConnectRefusesAnInstanceOfAnotherRelease) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    DirectStart d("zel");
    installOnce(d.home);
    struct Restore {
        ~Restore() { raw("UPDATE zel.version SET release = 92011"); }
    } restore;
    raw("UPDATE zel.version SET release = 92004");
    d.run(passwordOf("zel"));
    EXPECT_EQ(d.status(), ZE_DC_RELEASE_MISMATCH);
    LONG code = 0;
    char first[512] = {0}, second[512] = {0};
    ASSERT_EQ(LO_read_long(d.rd, &code), 0);
    ASSERT_EQ(LO_read_string(d.rd, first, sizeof first), 0);
    ASSERT_EQ(LO_read_string(d.rd, second, sizeof second), 0);
    EXPECT_EQ(code, ZE_DC_RELEASE_MISMATCH);
    EXPECT_STREQ(first, "Incompatible VelZel direct connect driver/ database instance release. ");
    EXPECT_STREQ(second, "VelZel Direct Connect driver release -  92011;  VelZel database instance "
                         "release - 92004");
    EXPECT_EQ(d.ended.get(), SV_EXIT_STARTUP);
    db_oci_set_session_factory(nullptr);
}

// An instance that lacks the owner's package entries (installed before
// they were made, or left without them): the owner's server makes them at
// its start-up, every one the packages have, and the start-up goes on.
TEST(SvMain, TheOwnersServerMakesThePackageEntriesTheInstanceLacks) {
    ORA_NEED_PG();
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    svtest::installOnce();
    struct Remake {
        ~Remake() { raw("SET ROLE zel; SELECT oracompat.make_package_entries(); RESET ROLE"); }
    } remake;
    const char* const kEntries = "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                 "p.pronamespace WHERE n.nspname = 'zel' AND p.proname LIKE '%.%'";
    const std::string made = one(kEntries);
    ASSERT_NE(made, "0");
    ASSERT_EQ(one("SELECT oracompat.package_entries_missing('zel')"), "0");
    // Half of them gone, then all.
    for (const char* keep : {"p.oid::bigint % 2 = 0", "false"}) {
        SCOPED_TRACE(keep);
        ASSERT_TRUE(raw(std::string("DO $$ DECLARE r record; BEGIN FOR r IN SELECT "
                                    "p.oid::regprocedure AS sig, p.prokind FROM pg_proc p JOIN "
                                    "pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = "
                                    "'zel' AND p.proname LIKE '%.%' AND NOT (") +
                        keep +
                        ") LOOP EXECUTE format('DROP %s %s', CASE r.prokind WHEN 'p' THEN "
                        "'PROCEDURE' ELSE 'FUNCTION' END, r.sig); END LOOP; END $$"));
        ASSERT_NE(one("SELECT oracompat.package_entries_missing('zel')"), "0");
        DirectStart start("zel");
        start.run(passwordOf("zel"));
        ASSERT_EQ(start.status(), 0);
        EXPECT_EQ(one(kEntries), made);
        EXPECT_EQ(one("SELECT oracompat.package_entries_missing('zel')"), "0");
        // Their owner's rights: each runs as the owner on his schema.
        EXPECT_EQ(one("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                      "p.pronamespace WHERE n.nspname = 'zel' AND p.proname LIKE '%.%' AND NOT "
                      "p.prosecdef"),
                  "0");
        ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &start.pair[0], nullptr);
        ASSERT_NE(ch, nullptr);
        LONG skip = 0;
        WCHAR user[64] = {0};
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(LO_read_long(start.rd, &skip), 0);
        ASSERT_EQ(LO_read_nstring(start.rd, user, 64), 0);
        ZE_RELEASEW rel{};
        ASSERT_EQ(CH_read_release_83(ch, &rel), 0);
        ASSERT_EQ(CH_read_long(ch, &skip), 0);
        ASSERT_EQ(CH_read_long(ch, &skip), 0);
        ASSERT_EQ(CH_write_command(ch, ZEL_CMD_Shutdown), 0);
        ASSERT_EQ(CH_flush(ch), 0);
        EXPECT_EQ(start.ended.get(), SV_EXIT_SHUTDOWN);
        CH_destroy(ch);
    }
    db_oci_set_session_factory(nullptr);
}

} // namespace

namespace {

// The program form: tarnex started as the listener starts it, with the
// start-up values on a pipe; the exit status and what the parent reads.
struct ProgramRun {
    int toServer[2] = {-1, -1};
    int toParent[2] = {-1, -1};
    pid_t pid = -1;
    explicit ProgramRun(int argc, const char* database = "zel", const char* user = "zel") {
        EXPECT_EQ(pipe(toServer), 0);
        EXPECT_EQ(pipe(toParent), 0);
        std::string program = std::string(TARNEX_BIN_DIR) + "/tarnex";
        std::string from = "/dev/fd/" + std::to_string(toServer[0]);
        std::string to = "/dev/fd/" + std::to_string(toParent[1]);
        const char* argv[] = {
            program.c_str(),           "port:5151", "localhost",  database, user, "1_1_1",
            "This_is_a_forked_tarnex", to.c_str(),  from.c_str(), nullptr};
        argv[argc] = nullptr;
        pid = fork();
        if (pid == 0) {
            close(toServer[1]);
            close(toParent[0]);
            execv(program.c_str(), const_cast<char* const*>(argv));
            _exit(127);
        }
        close(toServer[0]);
        close(toParent[1]);
    }
    ~ProgramRun() {
        close(toServer[1]);
        close(toParent[0]);
    }
    int exitStatus() {
        close(toServer[1]);
        toServer[1] = -1;
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(SvProgram, WrongArgumentCountExitsWithStatusOne) {
    ProgramRun run(8);
    EXPECT_EQ(run.exitStatus(), SV_EXIT_ARGUMENTS);
}

// Start-up values that stop short end the server with status 2 and no word
// to the parent.
TEST(SvProgram, MissingStartupValuesExitWithStatusTwo) {
    ProgramRun run(9);
    ASSERT_EQ(LO_write_string(run.toServer[1], "x"), 0);
    ASSERT_EQ(LO_write_long(run.toServer[1], 3), 0);
    EXPECT_EQ(run.exitStatus(), SV_EXIT_STARTUP);
    LONG v = 0;
    EXPECT_NE(LO_read_long(run.toParent[0], &v), 0);
}

// A login the database refuses is told to the parent, and the server ends
// with status 3.
TEST(SvProgram, RefusedLoginIsToldToTheParent) {
    ProgramRun run(9);
    const int w = run.toServer[1];
    char scrambled[64];
    ASSERT_GT(ZES_string_repack("not the password", 92011, scrambled, sizeof scrambled), 0);
    ASSERT_EQ(LO_write_string(w, scrambled), 0);
    ASSERT_EQ(LO_write_long(w, 3), 0);
    ASSERT_EQ(LO_write_long(w, 0), 0);
    ASSERT_EQ(LO_write_string(w, "/nonexistent-home"), 0);
    ASSERT_EQ(LO_write_long(w, 0), 0);
    ASSERT_EQ(LO_write_long(w, 0), 0);
    ASSERT_EQ(LO_write_nstring(w, u"zel"), 0);
    ASSERT_EQ(LO_write_long(w, 0), 0);
    ASSERT_EQ(LO_write_long(w, 0), 0);
    ASSERT_EQ(LO_write_string(w, "Linux"), 0);
    ASSERT_EQ(LO_write_string(w, "node"), 0);
    ASSERT_EQ(LO_write_nstring(w, u"zel"), 0);
    EXPECT_EQ(run.exitStatus(), SV_EXIT_INSTANCE);
    LONG v = 0;
    ASSERT_EQ(LO_read_long(run.toParent[0], &v), 0);
    EXPECT_LT(v, 0);
}

// The client's texts: with all four parts of the database text they are
// UTF-8; with fewer they are in the client's character set, converted
// through it (a Latin-1 user name reaches the database, which refuses the
// unknown user), and a character set without a converter ends the start.
TEST(SvProgram, TheClientsTextsAreReadInItsFormsEncoding) {
    // A server that ends before it read its values leaves its pipe without
    // a reader: the writes fail instead of stopping the test.
    struct IgnorePipe {
        void (*saved)(int) = signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { signal(SIGPIPE, saved); }
    } ignorePipe;
    struct Case {
        const char* database;
        const char* user;
        int status;
        bool told;
    } const cases[] = {
        {"zel;WE8ISO8859P1", "zel\xE9", SV_EXIT_INSTANCE, true},
        {"zel;WE8ISO8859P1;AMERICAN;en_US", "zel\xE9", SV_EXIT_STARTUP, false},
        {"zel;AL32UTF8;AMERICAN;en_US", "zel\xC3\xA9", SV_EXIT_INSTANCE, true},
        {"zel;NO_SUCH_CHARSET", "zel", SV_EXIT_STARTUP, false},
    };
    for (const Case& k : cases) {
        ProgramRun run(9, k.database, k.user);
        const int w = run.toServer[1];
        char scrambled[64];
        ASSERT_GT(ZES_string_repack("not the password", 92011, scrambled, sizeof scrambled), 0);
        bool written = LO_write_string(w, scrambled) == 0 && LO_write_long(w, 3) == 0 &&
                       LO_write_long(w, 0) == 0 && LO_write_string(w, "/nonexistent-home") == 0 &&
                       LO_write_long(w, 0) == 0 && LO_write_long(w, 0) == 0 &&
                       LO_write_nstring(w, u"zel") == 0 && LO_write_long(w, 0) == 0 &&
                       LO_write_long(w, 0) == 0 && LO_write_string(w, "Linux") == 0 &&
                       LO_write_string(w, "node") == 0 && LO_write_nstring(w, u"zel") == 0;
        EXPECT_TRUE(written || !k.told) << k.database;
        EXPECT_EQ(run.exitStatus(), k.status) << k.database;
        LONG v = 0;
        if (k.told) {
            ASSERT_EQ(LO_read_long(run.toParent[0], &v), 0) << k.database;
            EXPECT_LT(v, 0) << k.database;
        } else {
            EXPECT_NE(LO_read_long(run.toParent[0], &v), 0) << k.database;
        }
    }
}

// A program serving a client over an inherited socket, against the
// instance: the parent's answer read, the opening exchange done.
struct ServedProgram {
    int toServer[2] = {-1, -1};
    int toParent[2] = {-1, -1};
    int pair[2] = {-1, -1};
    pid_t pid = -1;
    ZES_CHANNEL* ch = nullptr;
    TempHome home;
    // `database` is the client's database text: name, character set,
    // language.
    explicit ServedProgram(const char* database = "zel") {
        EXPECT_EQ(pipe(toServer), 0);
        EXPECT_EQ(pipe(toParent), 0);
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        setenv("PGHOST", oratest::PgTestDb::get().host.c_str(), 1);
        setenv("PGDATABASE", oratest::PgTestDb::get().database.c_str(), 1);
        std::string program = std::string(TARNEX_BIN_DIR) + "/tarnex";
        std::string from = "/dev/fd/" + std::to_string(toServer[0]);
        std::string to = "/dev/fd/" + std::to_string(toParent[1]);
        const char* argv[] = {program.c_str(), "sigterm_test", "localhost", database,     "zel",
                              "1_1_1",         "forked",       to.c_str(),  from.c_str(), nullptr};
        pid = fork();
        if (pid == 0) {
            close(toServer[1]);
            close(toParent[0]);
            close(pair[0]);
            execv(program.c_str(), const_cast<char* const*>(argv));
            _exit(127);
        }
        unsetenv("PGDATABASE");
        close(toServer[0]);
        close(toParent[1]);
        close(pair[1]);
    }
    ~ServedProgram() {
        if (ch != nullptr)
            CH_destroy(ch);
        close(pair[0]);
        close(toServer[1]);
        close(toParent[0]);
        if (pid > 0)
            waitpid(pid, nullptr, WNOHANG);
    }
    // The start-up values, the answer and the opening exchange: true when
    // the server serves.
    bool start() {
        const int w = toServer[1];
        char scrambled[128];
        std::string pw = oradrv::toUtf8(passwordOf("zel"));
        if (ZES_string_repack(pw.c_str(), 92011, scrambled, sizeof scrambled) <= 0)
            return false;
        bool ok = LO_write_string(w, scrambled) == 0 && LO_write_long(w, 1) == 0 &&
                  LO_write_long(w, 0) == 0 && LO_write_string(w, home.path.c_str()) == 0 &&
                  LO_write_long(w, static_cast<LONG>(getpid())) == 0 &&
                  LO_write_long(w, pair[1]) == 0 && LO_write_nstring(w, u"zel") == 0 &&
                  LO_write_long(w, ZE_CLIENT_RELEASE) == 0 &&
                  LO_write_long(w, static_cast<LONG>(time(nullptr))) == 0 &&
                  LO_write_string(w, "Linux") == 0 && LO_write_string(w, "termnode") == 0 &&
                  LO_write_nstring(w, u"zel") == 0;
        LONG status = -1, port = 0, extra = 0, serverPid = 0;
        WCHAR user[64] = {0};
        ok = ok && LO_read_long(toParent[0], &status) == 0;
        EXPECT_EQ(status, 0);
        ok = ok && status == 0 && LO_read_long(toParent[0], &port) == 0 &&
             LO_read_long(toParent[0], &extra) == 0 && LO_read_long(toParent[0], &serverPid) == 0 &&
             LO_read_nstring(toParent[0], user, 64) == 0;
        if (!ok)
            return false;
        EXPECT_EQ(serverPid, pid);
        ch = CH_create(CH_KIND_SOCKET, 0, &pair[0], nullptr);
        ZE_RELEASEW rel{};
        LONG blob = 0, pool = 0;
        return ch != nullptr && CH_read_release_83(ch, &rel) == 0 && CH_read_long(ch, &blob) == 0 &&
               CH_read_long(ch, &pool) == 0;
    }
    LONG call(LONG opcode) {
        LONG st = -12345;
        EXPECT_EQ(CH_write_command(ch, opcode), 0);
        EXPECT_EQ(CH_flush(ch), 0);
        EXPECT_EQ(CH_read_long(ch, &st), 0);
        return st;
    }
    int exitStatus() {
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
    }
};

std::string processRows(const char* node) {
    return one((std::string("SELECT COUNT(*) FROM zel.process_information WHERE nodename = '") +
                node + "'")
                   .c_str());
}

// A server told to stop (SIGTERM) while a client transaction is open rolls
// it back, takes its process row away and ends with status 0.
TEST(SvProgram, StoppedBySigtermItEndsWithStatusZeroAndLeavesNoRow) {
    ORA_NEED_PG();
    svtest::installOnce();
    ServedProgram run;
    ASSERT_TRUE(run.start());
    EXPECT_EQ(processRows("termnode"), "1");
    EXPECT_EQ(run.call(ZEL_CMD_BeginTransaction), 0);
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(run.exitStatus(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(processRows("termnode"), "0");
}

// Shutdown ends the program with status 0, and its process row goes with it.
TEST(SvProgram, ShutdownTakesTheProcessRowAway) {
    ORA_NEED_PG();
    svtest::installOnce();
    ServedProgram run;
    ASSERT_TRUE(run.start());
    EXPECT_EQ(processRows("termnode"), "1");
    EXPECT_EQ(run.call(ZEL_CMD_ServerTest), 0);
    ASSERT_EQ(CH_write_command(run.ch, ZEL_CMD_Shutdown), 0);
    ASSERT_EQ(CH_flush(run.ch), 0);
    EXPECT_EQ(run.exitStatus(), SV_EXIT_SHUTDOWN);
    EXPECT_EQ(processRows("termnode"), "0");
}

// A configured temp path that is not there gives way to ZELTMP; the
// server's temporary files live in a private directory inside it, removed
// when the server ends.
TEST(SvProgram, TemporaryFilesGoToAPrivateDirectoryOfTheTempPath) {
    ORA_NEED_PG();
    svtest::installOnce();
    const std::string saved =
        one("SELECT char_prop_value FROM zel.server_config WHERE prop_name = 'TEMP'");
    raw("UPDATE zel.server_config SET char_prop_value = '/nonexistent-temp' WHERE prop_name = "
        "'TEMP'");
    TempHome temp;
    setenv("ZELTMP", temp.path.c_str(), 1);
    auto privateDirs = [&] {
        int n = 0;
        if (DIR* d = opendir(temp.path.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name).rfind("zeltmp", 0) == 0)
                    ++n;
            closedir(d);
        }
        return n;
    };
    {
        ServedProgram run;
        unsetenv("ZELTMP");
        ASSERT_TRUE(run.start());
        EXPECT_EQ(privateDirs(), 1);
        ASSERT_EQ(CH_write_command(run.ch, ZEL_CMD_Shutdown), 0);
        ASSERT_EQ(CH_flush(run.ch), 0);
        EXPECT_EQ(run.exitStatus(), SV_EXIT_SHUTDOWN);
    }
    EXPECT_EQ(privateDirs(), 0);
    if (saved != "" && saved != "NULL" && saved[0] != '<')
        raw("UPDATE zel.server_config SET char_prop_value = '" + saved +
            "' WHERE prop_name = 'TEMP'");
}

// A client that names its language gets the error texts of that
// language's catalogue in the engine home (a language before a '.' takes
// the code page after it); one that names none gets no text (-1011).
TEST(SvProgram, TheClientsLanguageGivesItsErrorTexts) {
    ORA_NEED_PG();
    svtest::installOnce();
    const struct {
        const char* database;
        LONG status;
        const char* text;
    } cases[] = {{"zel", ZE_NO_LOCALIZED_MESSAGES, ""},
                 {"zel;AL32UTF8;en.UTF-8;en_US", 0, "Shape or row not found"},
                 {"zel;WE8ISO8859P1;en.ISO-8859-1", 0, "Shape or row not found"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.database);
        ServedProgram run(c.database);
        ASSERT_EQ(symlink(TARNEX_BUILD_HOME "/res", (run.home.path + "/res").c_str()), 0);
        ASSERT_TRUE(run.start());
        ASSERT_EQ(CH_write_command(run.ch, ZEL_CMD_GetConnectionErrorString), 0);
        ASSERT_EQ(CH_write_long(run.ch, -22), 0);
        ASSERT_EQ(CH_flush(run.ch), 0);
        LONG status = -12345;
        ASSERT_EQ(CH_read_long(run.ch, &status), 0);
        EXPECT_EQ(status, c.status);
        if (status == 0) {
            char text[512] = {0};
            ASSERT_EQ(CH_read_astring(run.ch, text, sizeof text), 0);
            EXPECT_STREQ(text, c.text);
        }
        ASSERT_EQ(CH_write_command(run.ch, ZEL_CMD_Shutdown), 0);
        ASSERT_EQ(CH_flush(run.ch), 0);
        EXPECT_EQ(run.exitStatus(), SV_EXIT_SHUTDOWN);
    }
}

} // namespace
