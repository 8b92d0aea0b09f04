// The statement layer's fault paths through the scripted fake: the bind-name
// table, the cap of character binds, the execution kinds, the rollback
// segment's ORA-1453, the map of Oracle failures to engine codes and a lost
// session.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbstream.h"
#include "zelmutex.h"

using namespace oradrv;
using dbtest::LayerConn;

namespace ocifake {

// The recorded calls whose text contains `part`.
size_t callsWith(const FakeOraSession& f, const char* part) {
    // A call counts once however often the text occurs in it, and the match is case-sensitive. A
    // short text such as "SET TRANSACTION" therefore counts the statement whatever segment it
    // names.
    size_t n = 0;
    for (const FakeCall& c : f.calls())
        if (c.sql.find(part) != std::string::npos)
            ++n;
    return n;
}

// A mutex of the test's own, made with `flags`, standing in as the process's
// environment mutex while the object lives (or kept aside, to be set later,
// when not installed); the process's own mutex comes back after the test.
struct EnvMutexStandIn {
    // Stays null when the creation fails, which is what the destructor tests before destroying it.
    ZES_MUTEX m = nullptr;
    // Taken before the constructor's body replaces the global, so the destructor has the right
    // handle to put back.
    ZES_MUTEX previous = db_oci_env_mutex;
    // Return code of ZES_Mutex_Create; the tests assert it is 0 before relying on the mutex. It
    // must stay declared after m: members are initialized in declaration order, and with m later
    // its nullptr initializer would wipe out the handle just created.
    int created;
    EnvMutexStandIn(int flags, bool installed) : created(ZES_Mutex_Create(flags, 0, &m)) {
        // Without installing, the global becomes null even if the process had a mutex, so the code
        // under test starts out seeing none.
        db_oci_env_mutex = installed ? m : nullptr;
    }
    ~EnvMutexStandIn() {
        // The global is restored before the destroy, so it does not point at a destroyed mutex.
        // This also undoes an assignment the test itself made to the global in the meantime.
        db_oci_env_mutex = previous;
        if (m != nullptr)
            ZES_Mutex_Destroy(m);
    }
};

} // namespace ocifake

using namespace ocifake;

TEST(DbOciFake, BindNamesMatchWithoutCaseAndKeepTheirHandlesAcrossExecutes) {
    LayerConn c;
    FakeOraSession* f = dbtest::connectFake(c, {});
    ASSERT_TRUE(f);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    // The bind count is given before the prepare. It matches the two placeholders here, and
    // nbnd_alloc is still 2 after the re-binds below.
    sda.nbnd_cols = 2;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO t (a, ab) VALUES (:a, :ab)"), 0);
    char one[] = "1", two[] = "2", three[] = "3";
    // Length 2 is the digit plus its terminating NUL, as ext::STR binds a C string.
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":A", one, 2, ext::STR, nullptr, nullptr), 0);
    // Binding the same name again replaces the buffer: the first execute sends "2" from this call,
    // not "1" from the one before.
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":a", two, 2, ext::STR, nullptr, nullptr), 0);
    EXPECT_EQ(sda.nbnd_names, 1); // :a found :A's handle
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":ab", three, 2, ext::STR, nullptr, nullptr), 0);
    EXPECT_EQ(sda.nbnd_names, 2); // :ab is not :a
    // The table keeps the spelling of the first bind, so the later ":a" does not overwrite ":A".
    EXPECT_STREQ(sda.bind_names[0], ":A");
    EXPECT_STREQ(sda.bind_names[1], ":ab");
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);

    // After the execute the names are fixed: a re-bind finds its old handle.
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":AB", one, 2, ext::STR, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_bind_by_name(&sda, ":A", three, 2, ext::STR, nullptr, nullptr), 0);
    EXPECT_EQ(sda.nbnd_alloc, 2);
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);
    // Two executes give two recorded calls; the prepare and the binds add none.
    ASSERT_EQ(f->calls().size(), 2u);
    EXPECT_EQ(f->calls()[0].binds[0], (std::vector<std::string>{"2", "3"}));
    // The values follow the statement's placeholders, not the order of the bind calls: :AB was
    // bound first this time, yet :a's "3" comes before :ab's "1".
    EXPECT_EQ(f->calls()[1].binds[0], (std::vector<std::string>{"3", "1"}));

    // More names than handles: the table grows rather than overrunning.
    db_sda_reset_bind_by_name_index(&sda);
    // The names of the old statement were dropped just before; otherwise :x, :y and :z would have
    // to share the table with :A and :ab.
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO t (a, b, c) VALUES (:x, :y, :z)"), 0);
    // The test leaves nbnd_cols at 2, so the third name is the one that needs more room than was
    // asked for.
    for (const char* n : {":x", ":y", ":z"})
        ASSERT_EQ(db_sda_bind_by_name(&sda, n, one, 2, ext::STR, nullptr, nullptr), 0) << n;
    EXPECT_EQ(sda.nbnd_alloc, 3);
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);
    EXPECT_EQ(f->calls().back().binds[0], (std::vector<std::string>{"1", "1", "1"}));

    // A name the statement does not have: ORA-1036 from the bind.
    EXPECT_EQ(db_sda_bind_by_name(&sda, ":nope", one, 2, ext::STR, nullptr, nullptr), 1036);
    EXPECT_EQ(db_sda_free(&sda), 0);
    EXPECT_EQ(db_sda_free(&sda), 0); // twice is harmless
}

TEST(DbOciFake, CharacterBindsAreCutTo4000Bytes) {
    struct Case {
        uint16_t type;
        bool byName;
        // Upper limit for the recorded value; the check also accepts up to two bytes less.
        size_t bound;             // bytes that reach the database
        bool withCharset = false; // bound with a character set
    } cases[] = {
        {ext::STR, true, 4000},       {ext::VCS, true, 4000}, {ext::AFC, false, 4000},
        {ext::STR, true, 4000, true}, {ext::CHR, true, 6000}, // not a capped type
    };
    // Each case gets a connection and a fake of its own, so the call it looks at is the first and
    // sole one recorded.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        LayerConn c;
        FakeOraSession* f = dbtest::connectFake(c, {});
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        sda.nbnd_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, u"INSERT INTO t (s) VALUES (:s)"), 0);
        // Room for 6000 characters plus the two-byte length that ext::VCS keeps in front of them.
        // For ext::STR there is no NUL within the 6000 bytes passed as size, so the value is not
        // ended early by a terminator.
        std::string buf(6002, 'x');
        uint16_t alen = 6000;
        void* value = buf.data();
        // A VCS value carries its length in its first two bytes, in native byte order, so 6000 is
        // copied over the first two 'x' characters.
        if (k.type == ext::VCS) {
            uint16_t n = 6000;
            std::memcpy(buf.data(), &n, 2);
        }
        int32_t size = k.type == ext::VCS ? 6002 : 6000;
        // CHR and AFC pass their length beside the buffer. VCS has it inside the buffer and STR is
        // bound without one, so both pass null.
        uint16_t* len = k.type == ext::CHR || k.type == ext::AFC ? &alen : nullptr;
        // The character set is tested first, so byName matters just for the cases without one; the
        // AFC case is the one that goes by position.
        int rc = k.withCharset ? db_sda_bind_by_name_with_charset(&sda, ":s", value, size, k.type,
                                                                  nullptr, len, 1, 871)
                 : k.byName    ? db_sda_bind_by_name(&sda, ":s", value, size, k.type, nullptr, len)
                               : db_sda_bind_by_pos(&sda, 1, value, size, k.type, nullptr, len);
        ASSERT_EQ(rc, 0);
        ASSERT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);
        ASSERT_EQ(f->calls().size(), 1u);
        EXPECT_LE(f->calls()[0].binds[0][0].size(), k.bound);
        // With a bound of 4000 a size of 3998 to 4000 passes, which leaves room for a terminator
        // or a two-byte length counted within the cap. The uncapped CHR case must reach at least
        // 5998, so a cut to 4000 would fail it.
        EXPECT_GE(f->calls()[0].binds[0][0].size(), k.bound - 2);
        db_sda_free(&sda);
    }
}

TEST(DbOciFake, EachExecutionKindEndsTheStatementAsItSays) {
    struct Case {
        // The kind is passed on as it is. The bare 17 expects the same outcome as DB_EXEC_DEFAULT:
        // no commit, no reset and both rows.
        int kind;
        unsigned commits; // commits the execute made
        // In Oracle the choice of a rollback segment lasts for one transaction, so it has to be
        // issued again once a transaction has ended.
        size_t resets;    // SET TRANSACTION statements issued after it
        int rows;         // rows processed
        int namesFixed;   // the names-fixed flag after it
    } cases[] = {
        {DB_EXEC_COMMIT, 1, 1, 2, 1},
        {DB_EXEC_DEFAULT, 0, 0, 2, 1},
        {DB_EXEC_RESET, 0, 1, 2, 1},
        {DB_EXEC_DESCRIBE_ONLY, 0, 0, 0, 0},
        {DB_EXEC_EXACT_FETCH, 0, 0, 2, 1},
        {DB_EXEC_FETCH, 0, 0, 2, 1},
        {17, 0, 0, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        LayerConn c;
        // The script answers the SELECT with two rows, "a" and "b", one for each slot of the
        // arrays defined below.
        FakeOraSession* f =
            dbtest::connectFake(c, {{"FROM roads", 0, {"NAME"}, {{"a"}, {"b"}}, 0}});
        // The flag and the name are written straight into the connection. Going through
        // db_transaction_set_rollback_segment would commit and issue SET TRANSACTION itself, and
        // so spoil the counts checked after the execute.
        c->rollback_segment_on = 1;
        // Five characters are the four of the name and the terminator.
        std::memcpy(c->rollback_segment, u"RBS1", 5 * sizeof(WCHAR));
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        sda.ndfn_cols = 1;
        ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT name FROM roads"), 0);
        char name[2][8] = {};
        // Seeded with -2 so that an untouched indicator can be told from a fetched one; a value
        // fetched whole sets it to 0.
        int16_t ind[2] = {-2, -2};
        ASSERT_EQ(db_sda_define_by_pos(&sda, 1, name, 8, ext::STR, ind, nullptr, nullptr), 0);
        // A count of 2 on a query fetches both rows within the execute, so no db_sda_fetch
        // follows.
        int rc = db_sda_execute_stmt(&sda, 2, k.kind);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(f->commits(), k.commits);
        EXPECT_EQ(callsWith(*f, "SET TRANSACTION USE ROLLBACK SEGMENT RBS1"), k.resets);
        EXPECT_EQ(sda.rpc, k.rows);
        // Describing alone leaves the names open to change; the other kinds fix them.
        EXPECT_EQ(sda.names_fixed, k.namesFixed);
        if (k.rows == 2) {
            EXPECT_STREQ(name[0], "a");
            EXPECT_STREQ(name[1], "b");
        } else {
            EXPECT_EQ(ind[0], -2); // describe only: nothing fetched
        }
        db_sda_free(&sda);
    }
}

TEST(DbOciFake, ARollbackSegmentThatIsNotFirstGivesMinus68) {
    LayerConn c;
    // The scripted failure answers each statement containing "SET TRANSACTION", so the segment is
    // refused however often it is tried.
    FakeOraSession* f = dbtest::connectFake(c, {{"SET TRANSACTION", 1453, {}, {}, 0}});
    ASSERT_TRUE(f);
    // The third argument picks the form of the result: with 0 the Oracle number comes back as it
    // is, with 1 it is mapped, here 1453 to -68.
    EXPECT_EQ(db_execute_ddlsql(c.get(), u"SET TRANSACTION USE ROLLBACK SEGMENT RBS1", 0, 2), 1453);
    EXPECT_EQ(db_execute_ddlsql(c.get(), u"SET TRANSACTION USE ROLLBACK SEGMENT RBS1", 1, 2), -68);
    // The segment is taken: the commit, and the reset after it.
    EXPECT_EQ(db_transaction_set_rollback_segment(c.get(), u"RBS1", 1), 0);
    // The commit goes through and the call gives 0 although the SET TRANSACTION after it is
    // refused; the refusal shows in the next call, the reset.
    EXPECT_EQ(f->commits(), 1u);
    EXPECT_EQ(db_transaction_reset(c.get()), -68);
    EXPECT_EQ(db_transaction_rollback(c.get()), kSuccess);
    // Two come from the direct calls at the top, four from the set, the reset and the rollback
    // together. A refusal does not keep the layer from issuing the statement again.
    EXPECT_EQ(callsWith(*f, "SET TRANSACTION USE ROLLBACK SEGMENT RBS1"), 2u + 4u);
    // Off again: nothing more is issued.
    EXPECT_EQ(db_transaction_set_rollback_segment(c.get(), u"RBS1", 0), 0);
    EXPECT_EQ(db_transaction_commit(c.get()), kSuccess);
    // The total stays at 2 + 4 = 6: with the segment off, the commit issues no SET TRANSACTION.
    EXPECT_EQ(callsWith(*f, "SET TRANSACTION"), 6u);
}

TEST(DbOciFake, OracleFailuresMapToEngineCodesAndAreRecorded) {
    struct Case {
        int32_t ora;
        // The code the execute returns. Several Oracle numbers may share one, as 942 and 2289
        // share -37; 1 and 60 give -51, the same code the error record holds in all cases.
        int zel;
    } cases[] = {
        {28, -409},   {1012, -409},  {1089, -409}, {1092, -409}, {3113, -409},
        {3114, -409}, {12152, -409}, {904, -38},   {920, -42},   {942, -37},
        {2289, -37},  {955, -62},    {8002, -62},  {1031, -25},  {1408, -63},
        {1418, -64},  {1453, -68},   {2431, -438}, {1, -51},     {60, -51},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ora);
        LayerConn c;
        // The script matches on "FROM t", so the prepare succeeds and the failure comes from the
        // execute.
        dbtest::connectFake(c, {{"FROM t", k.ora, {}, {}, 0}});
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        ASSERT_EQ(db_sda_prepare_stmt(&sda, u"DELETE FROM t"), 0);
        EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), k.zel);
        // The specific code is in the return value alone. For 904 the execute returns -38, while
        // the record holds -51 as engine error and 904 as Oracle error, and the descriptor's
        // status is 904.
        EXPECT_EQ(c->xerr.zel_error, -51);
        EXPECT_EQ(c->xerr.ext_error, k.ora);
        EXPECT_EQ(sda.status, k.ora);
        // The same failure can be read back from the descriptor, with the same text as in the
        // connection's record.
        DB_OCI_ERROR e = db_sda_oci_error(&sda);
        EXPECT_EQ(e.code, k.ora);
        EXPECT_EQ(dbtest::S(e.message), dbtest::S(c->xerr.err_msg1));
        EXPECT_NE(dbtest::S(e.message).find(u"scripted failure"), std::u16string::npos);
        db_sda_free(&sda);
    }
}

TEST(DbOciFake, ALostSessionIsMinus409ForEveryLaterStatement) {
    LayerConn c;
    // The fault is set for the second execute, so the first one shows that the statement itself
    // works.
    FakeOraSession* f = dbtest::connectFake(c, {}, {{FaultKind::Execute, 2, 3113}});
    ASSERT_TRUE(f);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"UPDATE t SET a = 1"), 0);
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), 0);
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), -409);
    EXPECT_EQ(c->xerr.ext_error, 3113);
    // No fault is scripted for this third execute: the session stays lost after the 3113. Oracle's
    // number changes to 3114 (not connected), but the engine code remains -409.
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), -409);
    EXPECT_EQ(c->xerr.ext_error, 3114);
    // A one-shot statement that cannot even be prepared gives the Oracle number.
    EXPECT_EQ(db_execute_ddlsql(c.get(), u"DROP TABLE t", 1, 2), 3114);
    db_sda_free(&sda);
}

TEST(DbOciFake, APrepareThatCannotTranslateIsRecordedWithItsText) {
    LayerConn c;
    dbtest::connectFake(c, {});
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    const char16_t* bad = u"SELECT a FROM t CONNECT BY PRIOR a = b";
    // Whether this text can be translated depends on the translation rules, so the test skips
    // itself when they accept it.
    int rc = db_sda_prepare_stmt(&sda, bad);
    if (rc == 0)
        GTEST_SKIP() << "the rules translate this text";
    EXPECT_EQ(rc, -51);
    EXPECT_EQ(c->xerr.zel_error, -51);
    // A failed translation is recorded under Oracle's number for an unimplemented feature,
    // ORA-3001.
    EXPECT_EQ(c->xerr.ext_error, 3001);
    // Through a stream: the stream's record takes it, the code is -51.
    _DB_StreamRecord st{};
    // The stream is zeroed apart from its connection, which is enough for the prepare to fail and
    // record the error in the stream.
    st.conn = c.get();
    EXPECT_EQ(db_stream_prepare_stmt(&st, &sda, bad), -51);
    EXPECT_EQ(st.xerr.ext_error, 3001);
    // Without a stream there is no stream record to fill, and the code is still -51.
    EXPECT_EQ(db_stream_prepare_stmt(nullptr, &sda, bad), -51);
    db_sda_free(&sda);
}

TEST(DbOciFake, DescriptorsWithoutTheirTagAreLeftAlone) {
    DB_SDA_DEF sda;
    // db_sda_init is left out on purpose of the test: with 0x5a in each byte the descriptor has no
    // valid tag, and its pointers are garbage that a free must not follow.
    std::memset(static_cast<void*>(&sda), 0x5a, sizeof sda);
    EXPECT_NE(db_sda_free(&sda), 0);
    unsigned char* p = reinterpret_cast<unsigned char*>(&sda);
    bool untouched = true;
    // The whole object is compared, padding included, so that even one cleared field or counter is
    // noticed.
    for (size_t i = 0; i < sizeof sda; ++i)
        untouched = untouched && p[i] == 0x5a;
    EXPECT_TRUE(untouched);
}

TEST(DbOciFake, ConnectSplitsTheAliasFromThePasswordOrTakesTwoTask) {
    // Kept outside the session, which the connection owns, so the test can read what was recorded
    // without reaching into the connection.
    struct Seen {
        ConnectInfo info;
    };
    // A session that only records what it was opened with.
    class Recorder final : public OraSession {
      public:
        explicit Recorder(Seen* seen) : seen_(seen) {}
        int open(const ConnectInfo& i) override {
            seen_->info = i;
            return kSuccess;
        }
        void close() override {}
        int commit() override { return kSuccess; }
        int rollback() override { return kSuccess; }
        // This session has no statements to give, and the connects below must succeed all the
        // same.
        std::unique_ptr<OraStatement> newStatement() override { return nullptr; }
        int describeTable(std::string_view, std::string_view, std::vector<ColumnDesc>&) override {
            return kError;
        }
        int lobWrite(OraLob&, uint64_t, uint64_t&, const void*, uint64_t, Charset) override {
            return kError;
        }
        int lobCopy(OraLob&, const OraLob&, uint64_t, uint64_t, uint64_t) override {
            return kError;
        }
        std::unique_ptr<OraSession> secondSession(uint32_t) override { return nullptr; }
        const OraError& error() const override { return err_; }

      private:
        Seen* seen_;
        OraError err_;
    };
    struct Case {
        const char16_t* user;
        const char16_t* password;
        // An alias after '@' in the password wins over the variable: "pw@svc" with "other" set
        // connects to svc. With plain "pw" and "tt" set, tt is used.
        const char* twoTask; // null: unset
        // With 1 the user "/" is taken literally as a name, giving kind 1; with 0 it means a login
        // without user and password, giving kind 2.
        int ownProcess;
        std::string user8, password8, alias;
        // The kinds are OCI's own: 1 for a user with a password, 2 for external credentials.
        int32_t cred;
    } cases[] = {
        {u"zel", u"pw@svc", nullptr, 0, "zel", "pw", "svc", 1},
        {u"zel", u"pw@svc", "other", 0, "zel", "pw", "svc", 1},
        {u"zel", u"pw", "tt", 0, "zel", "pw", "tt", 1},
        {u"zel", u"pw", nullptr, 0, "zel", "pw", "", 1},
        {u"/", u"", nullptr, 0, "", "", "", 2},
        {u"", u"@svc", nullptr, 0, "", "", "svc", 2},
        {u"/", u"", nullptr, 1, "/", "", "", 1},
    };
    const char* saved = std::getenv("TWO_TASK");
    // Copied because setenv and unsetenv may invalidate the text getenv returned. Afterwards the
    // pointer serves just to tell whether the variable was set.
    std::string savedText = saved ? saved : "";
    for (const Case& k : cases) {
        SCOPED_TRACE(k.password8 + "@" + k.alias);
        if (k.twoTask)
            setenv("TWO_TASK", k.twoTask, 1);
        else
            unsetenv("TWO_TASK");
        // Declared before the connection so that it outlives the session holding a pointer to it.
        Seen seen;
        LayerConn c;
        c->own_process = k.ownProcess;
        int rc = dbtest::connectWith(
            c, [&] { return std::make_unique<Recorder>(&seen); }, k.user, k.password);
        // The checks in this loop are EXPECTs, which let the test run on to the end; an ASSERT
        // would return from it before TWO_TASK is restored.
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(seen.info.user, k.user8);
        EXPECT_EQ(seen.info.password, k.password8);
        EXPECT_EQ(seen.info.alias, k.alias);
        EXPECT_EQ(c->oci.cred_kind, k.cred);
        EXPECT_EQ(dbtest::S(c->oci.connect_string), dbtest::W(k.alias.c_str()));
        // With external credentials the connection keeps no user and no password, so both compare
        // with an empty text.
        EXPECT_EQ(dbtest::S(c->oci.user), k.cred == 1 ? dbtest::W(k.user8.c_str()) : u"");
        EXPECT_EQ(dbtest::S(c->oci.password), k.cred == 1 ? dbtest::W(k.password8.c_str()) : u"");
        EXPECT_EQ(c->oci.env_mode, 3);
    }
    // An unset variable is unset again rather than set to an empty text, as the two are different
    // states for a later reader.
    if (saved)
        setenv("TWO_TASK", savedText.c_str(), 1);
    else
        unsetenv("TWO_TASK");
}

TEST(DbOciFake, AFailedEnvironmentStillReleasesTheEnvironmentMutex) {
    // The process's own mutex (an instance open may have made it) comes back
    // after the test.
    EnvMutexStandIn stand_in(0, true);
    ASSERT_EQ(stand_in.created, 0);
    {
        LayerConn c;
        EXPECT_NE(dbtest::connectWith(
                      c, []() -> std::unique_ptr<OraSession> { return nullptr; }, u"zel", u"pw"),
                  0);
        // The null session from the factory leaves the connection without a service handle.
        EXPECT_EQ(c->oci.svchp, nullptr);
        LayerConn d;
        // The second connect needs the same environment mutex, so it would find it still held if
        // the failed one had kept it.
        EXPECT_EQ(dbtest::connectWith(
                      d, [] { return std::make_unique<FakeOraSession>(); }, u"zel", u"pw"),
                  0);
        EXPECT_NE(d->oci.svchp, nullptr);
    }
}

TEST(DbOciFake, AMutexMadeWhileAnEnvironmentIsCreatedIsNotUnlockedByThatConnect) {
    // Another thread's instance open makes the process's mutex while this
    // connect creates its environment without one: this connect locked
    // nothing and so unlocks nothing.
    EnvMutexStandIn stand_in(2, false);
    ASSERT_EQ(stand_in.created, 0);
    ZES_MUTEX m = stand_in.m;
    {
        LayerConn c;
        EXPECT_EQ(dbtest::connectWith(
                      c,
                      [m] {
                          // The factory runs in the middle of the connect, so the mutex appears
                          // after the point where the connect found none to lock. Unlocking has to
                          // follow what was locked then, not what the global holds now.
                          db_oci_env_mutex = m;
                          return std::make_unique<FakeOraSession>();
                      },
                      u"zel", u"pw"),
                  0);
        EXPECT_NE(c->oci.svchp, nullptr);
    }
}

TEST(DbOciFake, TruncationAndNullAggregatesAreNotFailures) {
    struct Case {
        int32_t ora;
        // Truncation (24345, 1406) counts as success and gives 0. The null in an aggregate (24347)
        // is handed to the caller as its own number, not mapped to an engine code.
        int result;
    } cases[] = {{24345, 0}, {1406, 0}, {24347, 24347}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ora);
        LayerConn c;
        dbtest::connectFake(c, {{"FROM t", k.ora, {}, {}, 0}});
        DB_SDA_DEF sda;
        db_sda_init(c.get(), &sda);
        ASSERT_EQ(db_sda_prepare_stmt(&sda, u"UPDATE t SET a = (SELECT max(b) FROM t)"), 0);
        EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), k.result);
        // None of the three is recorded as an error, not even 24347, and the names become fixed as
        // after a plain success.
        EXPECT_EQ(c->xerr.ext_error, 0);
        EXPECT_EQ(sda.names_fixed, 1);
        db_sda_free(&sda);
    }
}

TEST(DbOciFake, AnExecuteWithoutAStatementIsAnInvalidHandle) {
    LayerConn c;
    dbtest::connectFake(c, {});
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    // The descriptor is initialized but has no prepared statement. The execute gives the engine
    // code -51 and leaves OCI's -2 in the status and the record, whereas the fetch returns the -2
    // itself.
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), -51);
    EXPECT_EQ(sda.status, -2);
    EXPECT_EQ(c->xerr.ext_error, -2);
    EXPECT_EQ(dbtest::S(c->xerr.err_msg1), u"db_sda_execute_stmt::Invalid OCI handle (-2)\n");
    EXPECT_EQ(db_sda_fetch(&sda, 1), -2);
    EXPECT_EQ(db_sda_free(&sda), 0);
}

// A session whose statements run out of memory on execute: the layer
// reports it as Oracle would (4030) and no exception leaves it.
TEST(DbOciFake, ADriverOutOfMemoryFailsTheStatementWith4030) {
    // Wraps a working statement and forwards to it, except that execute and fetch throw. The
    // prepare therefore succeeds, and the exception arises at the steps under test.
    class Starving final : public OraStatement {
      public:
        explicit Starving(std::unique_ptr<OraStatement> in) : in_(std::move(in)) {}
        int prepare(std::string_view sql) override { return in_->prepare(sql); }
        int stmtType() const override { return in_->stmtType(); }
        int bindByPos(uint32_t p, const BindSpec& s) override { return in_->bindByPos(p, s); }
        int bindByName(std::string_view n, const BindSpec& s) override {
            return in_->bindByName(n, s);
        }
        int bindObject(std::string_view n, OraNumberTable* t, int16_t* i) override {
            return in_->bindObject(n, t, i);
        }
        int bindDynamic(std::string_view n, const DynamicBind& s) override {
            return in_->bindDynamic(n, s);
        }
        int define(uint32_t p, const DefineSpec& s) override { return in_->define(p, s); }
        int defineObject(uint32_t p, OraNumberTable* t, int16_t* i) override {
            return in_->defineObject(p, t, i);
        }
        int execute(uint32_t, ExecMode) override { throw std::bad_alloc(); }
        int fetch(uint32_t) override { throw std::bad_alloc(); }
        uint32_t rowCount() const override { return in_->rowCount(); }
        int columnCount(uint32_t& n) override { return in_->columnCount(n); }
        int describe(uint32_t p, ColumnDesc& d) override { return in_->describe(p, d); }
        int pieceInfo(PieceTarget& t) override { return in_->pieceInfo(t); }
        int setPiece(const PieceTarget& t, void* b, uint32_t* l, int16_t* i, uint16_t* r) override {
            return in_->setPiece(t, b, l, i, r);
        }
        const OraError& error() const override { return in_->error(); }

      private:
        std::unique_ptr<OraStatement> in_;
    };
    class StarvingSession final : public OraSession {
      public:
        int open(const ConnectInfo& i) override { return fake_.open(i); }
        void close() override { fake_.close(); }
        int commit() override { return fake_.commit(); }
        int rollback() override { return fake_.rollback(); }
        std::unique_ptr<OraStatement> newStatement() override {
            // The wrapper takes ownership of the fake's statement, so both go together when the
            // layer releases its statement.
            return std::make_unique<Starving>(fake_.newStatement());
        }
        int describeTable(std::string_view o, std::string_view t,
                          std::vector<ColumnDesc>& out) override {
            // The describe throws as well, to reach the column description further down, which
            // does not go through a statement.
            throw std::bad_alloc();
        }
        int lobWrite(OraLob&, uint64_t, uint64_t&, const void*, uint64_t, Charset) override {
            return kError;
        }
        int lobCopy(OraLob&, const OraLob&, uint64_t, uint64_t, uint64_t) override {
            return kError;
        }
        std::unique_ptr<OraSession> secondSession(uint32_t) override { return nullptr; }
        const OraError& error() const override { return fake_.error(); }

      private:
        FakeOraSession fake_;
    };
    LayerConn c;
    ASSERT_EQ(dbtest::connectWith(
                  c, [] { return std::make_unique<StarvingSession>(); }, u"zel", u"pw"),
              0);
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    ASSERT_EQ(db_sda_prepare_stmt(&sda, u"SELECT a FROM t"), 0);
    // As with other failures, the execute returns an engine code and the Oracle number 4030 goes
    // to the record. The fetch, and the one-shot statement with 0 as third argument, return 4030
    // directly.
    EXPECT_EQ(db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT), -51);
    EXPECT_EQ(c->xerr.ext_error, 4030);
    EXPECT_EQ(db_sda_fetch(&sda, 1), 4030);
    EXPECT_EQ(db_execute_ddlsql(c.get(), u"DELETE FROM t", 0, 2), 4030);
    DB_COLUMN_PARAMS* cols = nullptr;
    int n = 0;
    // This path reports the same exception as the engine code -12, not as 4030.
    EXPECT_EQ(db_oci_describe_all_columns(c.get(), u"ZEL", u"T", &cols, &n), -12);
    db_sda_free(&sda);
}
