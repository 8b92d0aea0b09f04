// The driver's own behaviour on the scripted fake, and injected faults.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "FakeOraDriver.h"
#include "FaultOraDriver.h"
#include "PgTestDb.h"

using namespace oradrv;

namespace {

// The caller owns the session. The fault tests move it into a wrapper, so they script its rules or
// take a raw pointer to it first.
std::unique_ptr<FakeOraSession> openFake() {
    auto s = std::make_unique<FakeOraSession>(false);
    s->open(ConnectInfo{"zel", "pw", ""});
    return s;
}

} // namespace

// Reads 250 rows through arrays of 100. The row count is a running total (100, 200, 250), so a
// block's size is its growth since the fetch before, and the last block is a partial one.
TEST(FakeOraDriver, ArrayFetchInBlocksCountsRowsProcessed) {
    auto s = openFake();
    FakeRule r;
    r.contains = "FROM big";
    r.columns = {"ID"};
    for (int i = 0; i < 250; ++i)
        r.rows.push_back({std::to_string(i)});
    s->expect(r);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT id FROM big")), kSuccess);
    int32_t ids[100];
    int16_t ind[100];
    DefineSpec d;
    d.value = ids;
    d.size = 4;
    d.type = ext::INT;
    d.ind = ind;
    ASSERT_EQ(st->define(1, d), kSuccess);
    // Zero rows asked for: the execution itself fetches none, which is why the running count below
    // starts from 0.
    ASSERT_EQ(st->execute(0, ExecMode::Default), kSuccess);
    std::vector<int> got;
    uint32_t before = 0;
    int status = kSuccess;
    std::vector<uint32_t> blocks;
    while (status == kSuccess) {
        status = st->fetch(100);
        // kNoData may come with rows. The third fetch finds 50 of the 100 it asked for, returns
        // kNoData and still has to be read out before the loop ends.
        ASSERT_TRUE(status == kSuccess || status == kNoData);
        uint32_t n = st->rowCount() - before;
        blocks.push_back(n);
        // The defines stay on the same arrays, so the next fetch writes over these values from the
        // start; they are copied out first.
        for (uint32_t i = 0; i < n; ++i)
            got.push_back(ids[i]);
        before = st->rowCount();
    }
    EXPECT_EQ(blocks, (std::vector<uint32_t>{100, 100, 50}));
    // The 1403 comes from the partial fetch itself: the loop makes no further, empty one.
    EXPECT_EQ(st->error().code, 1403);
    ASSERT_EQ(got.size(), 250u);
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ(got[i], i);
}

TEST(FakeOraDriver, BindsByNameAndPositionAndRecordsThem) {
    auto s = openFake();
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("UPDATE t SET a = :A WHERE b = :ab AND c = :a")),
              kSuccess);
    int32_t a = 7, ab = 9;
    BindSpec b;
    b.value = &a;
    b.size = 4;
    b.type = ext::INT;
    ASSERT_EQ(st->bindByName(":A", b), kSuccess);
    // The one spec is used again with another address. The values 7 and 9 recorded below show that
    // the first bind kept its own address: had it followed the spec, :A would have sent 9.
    b.value = &ab;
    ASSERT_EQ(st->bindByName(":ab", b), kSuccess);
    // A name the text lacks is refused at the bind and does no harm to the two binds already made:
    // the execution below still succeeds with both.
    EXPECT_EQ(st->bindByName(":nosuch", b), kError);
    EXPECT_EQ(st->error().code, 1036);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess);
    ASSERT_EQ(s->calls().size(), 1u);
    // :A and :a are one placeholder; :ab another.
    EXPECT_EQ(s->calls()[0].binds[0], (std::vector<std::string>{"7", "9"}));
}

// An eight-character value goes into a four-byte define beside a NULL, then a NULL goes where
// nothing can report it, and last comes a text refused at prepare. The first is a success with
// information, the other two are errors.
TEST(FakeOraDriver, TruncationNullAndUntranslatableText) {
    auto s = openFake();
    FakeRule r;
    r.contains = "FROM names";
    r.columns = {"NAME", "OTHER"};
    r.rows = {{std::string("abcdefgh"), std::nullopt}};
    s->expect(r);
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT name, other FROM names")), kSuccess);
    char name[4];
    uint16_t rlen = 0, rcode = 0;
    int16_t ind = 0;
    DefineSpec d;
    d.value = name;
    d.size = 4;
    d.type = ext::CHR;
    d.ind = &ind;
    d.rlen = &rlen;
    d.rcode = &rcode;
    ASSERT_EQ(st->define(1, d), kSuccess);
    char other[8];
    int16_t oind = 0;
    // Copied for the type, then given its own buffer and indicator. The length and return code
    // pointers are cleared, or the second column would report into the variables checked for the
    // first.
    DefineSpec d2 = d;
    d2.value = other;
    d2.size = 8;
    d2.ind = &oind;
    d2.rlen = nullptr;
    d2.rcode = nullptr;
    ASSERT_EQ(st->define(2, d2), kSuccess);
    // One row asked for, so the execution fills the defines itself and no fetch follows.
    EXPECT_EQ(st->execute(1, ExecMode::Default), kSuccessWithInfo);
    EXPECT_EQ(st->error().code, 1406);
    // All four bytes are data with no terminator after them, so the length is given explicitly.
    EXPECT_EQ(std::string(name, 4), "abcd");
    // The length is what was stored (4), while the indicator below holds the full length of the
    // value (8), from which a caller can tell how much was cut.
    EXPECT_EQ(rlen, 4);
    EXPECT_EQ(rcode, 1406);
    EXPECT_EQ(ind, 8);
    EXPECT_EQ(oind, -1);

    // A NULL into a define without an indicator.
    FakeRule nulls;
    nulls.contains = "FROM nulls";
    nulls.columns = {"OTHER"};
    nulls.rows = {{std::nullopt}};
    s->expect(nulls);
    auto st2 = s->newStatement();
    ASSERT_EQ(st2->prepare(std::string_view("SELECT other FROM nulls")), kSuccess);
    // With the indicator gone there is no place to put the -1 that the NULL gave above, so the
    // same kind of row now fails with 1405.
    d2.ind = nullptr;
    ASSERT_EQ(st2->define(1, d2), kSuccess);
    EXPECT_EQ(st2->execute(1, ExecMode::Default), kError);
    EXPECT_EQ(st2->error().code, 1405);

    auto st3 = s->newStatement();
    const char* outer = "SELECT a.x FROM a, b WHERE a.id = b.id (+) OR a.y = 1";
    EXPECT_EQ(st3->prepare(std::string_view(outer)), kError);
    EXPECT_EQ(st3->error().code, 3001);
    // The message has to carry the whole source text, so that a refused statement can be found
    // from the error alone.
    EXPECT_NE(st3->error().text.find(outer), std::string::npos);
}

TEST(FaultOraDriver, NthCallFailsAndLostSessionStaysLost) {
    auto fake = openFake();
    // Taken before the move. The wrapper owns the fake from then on, so the pointer is good only
    // while s lives.
    FakeOraSession* raw = fake.get();
    // The numbers are the call to fail and the error it gives. Failed calls count too: executions
    // run 1 good, 2 fails with 942, 3 good, 4 fails with 3113.
    auto s = makeFaultSession(std::move(fake),
                              {{FaultKind::Execute, 2, 942}, {FaultKind::Execute, 4, 3113}});
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("DELETE FROM t")), kSuccess);
    EXPECT_EQ(st->execute(1, ExecMode::Default), kSuccess);
    EXPECT_EQ(st->execute(1, ExecMode::Default), kError);
    EXPECT_EQ(st->error().code, 942);
    EXPECT_EQ(st->execute(1, ExecMode::Default), kSuccess);
    EXPECT_EQ(st->execute(1, ExecMode::Default), kError);
    EXPECT_EQ(st->error().code, 3113);
    // No plan names a fifth execution. The 3114 comes from the session having been lost by the
    // 3113 before it, and the commit below meets the same state.
    EXPECT_EQ(st->execute(1, ExecMode::Default), kError);
    EXPECT_EQ(st->error().code, 3114);
    EXPECT_EQ(s->commit(), kError);
    EXPECT_EQ(s->error().code, 3114);
    // Only the executions that were let through reached the session.
    EXPECT_EQ(raw->calls().size(), 2u);
}

TEST(FaultOraDriver, FetchAndCommitFaults) {
    auto fake = openFake();
    FakeRule r;
    r.contains = "FROM t";
    r.columns = {"A"};
    r.rows = {{std::string("1")}, {std::string("2")}};
    // The rule is set while the fake is still held directly, before the wrapper takes it.
    fake->expect(r);
    auto s = makeFaultSession(std::move(fake),
                              {{FaultKind::Fetch, 2, 1555}, {FaultKind::Commit, 1, 1013}});
    auto st = s->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("SELECT a FROM t")), kSuccess);
    int32_t a = 0;
    int16_t ind = 0;
    DefineSpec d;
    d.value = &a;
    d.size = 4;
    d.type = ext::INT;
    d.ind = &ind;
    ASSERT_EQ(st->define(1, d), kSuccess);
    ASSERT_EQ(st->execute(0, ExecMode::Default), kSuccess);
    EXPECT_EQ(st->fetch(1), kSuccess);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(st->fetch(1), kError);
    EXPECT_EQ(st->error().code, 1555);
    // The failed fetch used up no row: the second row is still next and arrives here. A fault that
    // consumed it would leave this fetch with no data.
    EXPECT_EQ(st->fetch(1), kSuccess);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(s->commit(), kError);
    EXPECT_EQ(s->error().code, 1013);
    // A planned fault strikes once, and 1013 does not lose the session as 3113 does, so the same
    // call now goes through.
    EXPECT_EQ(s->commit(), kSuccess);
}

// A plan with a text counts only the calls of statements whose text holds
// it, apart from every other plan and statement.
TEST(FaultOraDriver, APlanWithATextCountsOnlyItsStatements) {
    auto fake = openFake();
    auto s = makeFaultSession(
        std::move(fake), {{FaultKind::Execute, 2, 1555, "FROM f1"}, {FaultKind::Execute, 2, 942}});
    auto other = s->newStatement();
    auto mine = s->newStatement();
    ASSERT_EQ(other->prepare(std::string_view("DELETE FROM t")), kSuccess);
    ASSERT_EQ(mine->prepare(std::string_view("DELETE FROM f1")), kSuccess);
    EXPECT_EQ(other->execute(1, ExecMode::Default), kSuccess); // 1st of all
    // The plan without a text fails this call, yet the call still counts as the first of the "FROM
    // f1" plan. If it did not, the 1555 below would come one execution later.
    EXPECT_EQ(mine->execute(1, ExecMode::Default), kError);    // 2nd of all
    EXPECT_EQ(mine->error().code, 942);
    EXPECT_EQ(other->execute(1, ExecMode::Default), kSuccess);
    EXPECT_EQ(mine->execute(1, ExecMode::Default), kError); // 2nd of its text
    EXPECT_EQ(mine->error().code, 1555);
    EXPECT_EQ(mine->execute(1, ExecMode::Default), kSuccess);
}

// LOB writes and copies change the locator on the fake; a planned LOB fault
// leaves the locator as it was. A second session's texts are recorded on
// the first.
TEST(FaultOraDriver, LobFaultsAndSecondSession) {
    auto fake = openFake();
    // Kept to look at the calls recorded on the first session after the wrapper has taken it.
    FakeOraSession* raw = fake.get();
    auto s = makeFaultSession(std::move(fake), {{FaultKind::Lob, 2, 1013}});
    OraLob lob;
    lobCreateTemp(lob, true);
    uint64_t amount = 0;
    ASSERT_EQ(s->lobWrite(lob, 1, amount, "abc", 3, Charset::Utf8), kSuccess);
    EXPECT_EQ(lob.text, u"abc");
    amount = 0;
    // The second LOB call, and so the planned one. It would have appended at offset 4, just after
    // "abc"; the text checked below must not have grown.
    EXPECT_EQ(s->lobWrite(lob, 4, amount, "def", 3, Charset::Utf8), kError);
    EXPECT_EQ(s->error().code, 1013);
    EXPECT_EQ(lob.text, u"abc");
    OraLob other;
    lobCreateTemp(other, true);
    // Two characters from source offset 2 go to target offset 3, both counted from 1. "bc" lands
    // there, and the two places before it in the empty target are filled with blanks.
    ASSERT_EQ(s->lobCopy(other, lob, 2, 3, 2), kSuccess);
    EXPECT_EQ(other.text, u"  bc");
    auto two = s->secondSession(100);
    ASSERT_TRUE(two);
    auto st = two->newStatement();
    ASSERT_EQ(st->prepare(std::string_view("DELETE FROM t")), kSuccess);
    ASSERT_EQ(st->execute(1, ExecMode::Default), kSuccess);
    ASSERT_EQ(raw->calls().size(), 1u);
    EXPECT_EQ(raw->calls()[0].sql, "DELETE FROM t");
}

// With ORA_CORPUS_DIR set when a session opens, each text a statement of
// either driver (the fake and PostgreSQL's) is prepared with goes once to the
// program's corpus file, whatever its numbers and literals; a text no rule
// translates does not. The session keeps the directory it was opened with.
TEST(CorpusRecord, EachDriverRecordsEachPreparedTextOnce) {
    // Null when there is no test database, which the loop below takes as a driver to pass over. A
    // database that is there but cannot be opened fails the test with its error text.
    auto pg = []() -> std::unique_ptr<OraSession> {
        if (!oratest::PgTestDb::get().ok)
            return nullptr;
        auto s = makePgSession(oratest::pgOptions());
        EXPECT_EQ(s->open(ConnectInfo{"postgres", "", ""}), kSuccess) << s->error().text;
        return s;
    };
    auto fake = []() -> std::unique_ptr<OraSession> { return openFake(); };
    struct Case {
        const char* driver;
        std::function<std::unique_ptr<OraSession>()> open;
        const char* table; // each driver's own, as a key is recorded once a program
        const char* key;   // the table in the corpus key
    } cases[] = {{"fake", fake, "corpus_f", "CORPUS_F"}, {"pg", pg, "corpus_p", "CORPUS_P"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        // mkdtemp writes the name it chose into its argument, so this must be a writable array.
        // Each driver gets a directory of its own, and the files of one are not read for the
        // other.
        char tmpl[] = "/tmp/oradrv_corpus_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        std::string dir = tmpl;
        const std::string t = c.table, up = c.key;
        setenv("ORA_CORPUS_DIR", dir.c_str(), 1);
        auto s = c.open();
        unsetenv("ORA_CORPUS_DIR");
        if (!s) {
            // The directory is still empty here and can simply be removed. A missing database
            // counts as a failure only under CI; elsewhere the driver is passed over quietly.
            std::filesystem::remove(dir);
            if (oratest::underCi())
                ADD_FAILURE() << oratest::PgTestDb::get().why;
            continue;
        }
        // The first two texts differ only in numbers (12 and 7, 1 and 2), so they share a key and
        // just the first is recorded. The third has a literal and a line holding only a slash. The
        // fourth is the one no rule translates. Results of prepare are not checked, as that one is
        // expected to fail.
        for (const std::string& sql : {"SELECT corpus_a FROM " + t + "12 WHERE n = 1",
                                       "SELECT corpus_a FROM " + t + "7 WHERE n = 2",
                                       "DELETE FROM " + t + " WHERE name = 'x'\n/\nAND 1 = 1",
                                       "SELECT nothing FROM DUAL CONNECT BY 1 = 1 AND " + t})
            s->newStatement()->prepare(std::string_view(sql));
        std::string text;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            std::ifstream in(e.path());
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // Each file goes once read, because remove takes away a directory only when it is
            // empty.
            std::filesystem::remove(e.path());
        }
        std::filesystem::remove(dir);
        // An entry is a "#k" line with the key, the text, and a line with a lone slash. In the
        // key, letters are upper case, numbers become 0, the literal becomes '?' and line breaks
        // become spaces. The slash inside the third text is written with a space before it, so it
        // cannot be taken for the end of the entry.
        EXPECT_EQ(text, "#k SELECT CORPUS_A FROM " + up + "0 WHERE N = 0\n" +
                            "SELECT corpus_a FROM " + t + "12 WHERE n = 1\n/\n" +
                            "#k DELETE FROM " + up + " WHERE NAME = '?' / AND 0 = 0\n" +
                            "DELETE FROM " + t + " WHERE name = 'x'\n /\nAND 1 = 1\n/\n");
    }
}

// A number column defined as an integer of each width, signed and not: a
// whole number in range is read exactly, a fraction rounded half away from
// zero, and one out of range or no number at all refused (ORA-1455,
// ORA-1722), whichever way the text is written.
TEST(FakeOraDriver, NumbersIntoIntegersOfEveryWidth) {
    // Most cases stand at the edge of a width or one past it. Rounding comes before the range
    // check: 127.4 fits a signed byte as 127, but 127.5 becomes 128 and is refused with 1455.
    struct Case {
        const char* text;
        int size;
        bool uns;
        int status;       // 0, or the Oracle number of the refusal
        long double want; // the value read
    } cases[] = {
        {"0", 1, false, 0, 0},
        {"127", 1, false, 0, 127},
        {"-128", 1, false, 0, -128},
        {"128", 1, false, 1455, 0},
        {"-129", 1, false, 1455, 0},
        {"255", 1, true, 0, 255},
        {"256", 1, true, 1455, 0},
        {"-1", 1, true, 1455, 0},
        {"32767", 2, false, 0, 32767},
        {"-32769", 2, false, 1455, 0},
        {"65535", 2, true, 0, 65535},
        {"2147483647", 4, false, 0, 2147483647.0L},
        {"-2147483648", 4, false, 0, -2147483648.0L},
        {"2147483648", 4, false, 1455, 0},
        {"4294967295", 4, true, 0, 4294967295.0L},
        {"9223372036854775807", 8, false, 0, 9223372036854775807.0L},
        {"-9223372036854775808", 8, false, 0, -9223372036854775808.0L},
        {"9223372036854775808", 8, false, 1455, 0},
        {"18446744073709551615", 8, true, 0, 18446744073709551615.0L},
        {"-1", 8, true, 1455, 0},
        {"1.5", 4, false, 0, 2},
        {"-2.5", 4, false, 0, -3},
        {"2.4999", 2, false, 0, 2},
        {"1e3", 4, false, 0, 1000},
        {"127.4", 1, false, 0, 127},
        {"127.5", 1, false, 1455, 0},
        {"abc", 4, false, 1722, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.size) +
                     (c.uns ? " unsigned" : " signed"));
        // A new session for each case, as all use the same query text: in a shared one, the rules
        // of earlier cases would match it too.
        auto s = openFake();
        FakeRule r;
        r.contains = "FROM nums";
        r.columns = {"N"};
        r.rows.push_back({c.text});
        s->expect(r);
        auto st = s->newStatement();
        ASSERT_EQ(st->prepare(std::string_view("SELECT n FROM nums")), kSuccess);
        // Wide enough for the largest width; the define's size tells how many of the bytes are
        // used.
        unsigned char buf[8] = {};
        DefineSpec d;
        d.value = buf;
        d.size = c.size;
        // The type carries the sign and the size the width: 255 is read into one unsigned byte,
        // while 128 is already too much for a signed one.
        d.type = c.uns ? ext::UIN : ext::INT;
        ASSERT_EQ(st->define(1, d), kSuccess);
        const int rc = st->execute(1, ExecMode::Default);
        if (c.status != 0) {
            EXPECT_EQ(rc, kError);
            EXPECT_EQ(st->error().code, c.status);
            // After a refusal the buffer has no value worth checking.
            continue;
        }
        ASSERT_EQ(rc, kSuccess) << st->error().text;
        // Wider than double on purpose: a double would round 18446744073709551615 up to the next
        // power of two, and a result off by one could pass as equal.
        long double got = 0;
        switch (c.size) {
        case 1:
            got = c.uns ? (long double)*reinterpret_cast<uint8_t*>(buf)
                        : (long double)*reinterpret_cast<int8_t*>(buf);
            break;
        case 2: {
            uint16_t u;
            // Copied out because a byte array need not be aligned for wider integers. The bits are
            // read as unsigned, then converted to the signed type where the case asks for it:
            // bytes all ones give 65535 or -1.
            std::memcpy(&u, buf, 2);
            got = c.uns ? (long double)u : (long double)int16_t(u);
            break;
        }
        case 4: {
            uint32_t u;
            std::memcpy(&u, buf, 4);
            got = c.uns ? (long double)u : (long double)int32_t(u);
            break;
        }
        default: {
            uint64_t u;
            std::memcpy(&u, buf, 8);
            got = c.uns ? (long double)u : (long double)int64_t(u);
            break;
        }
        }
        EXPECT_EQ(got, c.want);
    }
}
