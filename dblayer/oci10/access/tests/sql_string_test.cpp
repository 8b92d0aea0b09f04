// Pooled SQL strings, UUID texts and the layer's release texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dbconn.h"
#include "dbenv_flags.h"
#include "dbrev.h"
#include "sql_string.h"
#include "uuid_util.h"
#include "zelutil.h"

namespace {

// The used field counts bytes and a unit has two, hence the division. A builder that has received
// no text has a null pointer and reads as an empty string.
std::u16string sqlsTextOf(const SQLStringBuilder* s) {
    return s->text == nullptr ? std::u16string() : std::u16string(s->text, s->used / 2);
}

// Each unit is cut to one char, so this suits ASCII text only; texts with accented letters are
// compared as UTF-16 instead.
std::string sqlsNarrow(const std::u16string& w) {
    return std::string(w.begin(), w.end());
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
bool sqlsIsUuidText(const std::string& t) {
    // 32 digits, 4 dashes and 2 braces make 38. The opening brace takes index 0, which moves the
    // dashes from 8, 13, 18 and 23 to 9, 14, 19 and 24.
    if (t.size() != 38 || t.front() != '{' || t.back() != '}')
        return false;
    for (size_t i = 1; i < 37; ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const char c = t[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// A pool whose first node stands where the connection record keeps it.
struct SqlsPool {
    SQLStringPoolNode head{};
    // The head node is a member here, so the free may release the nodes chained behind it and the
    // text buffers, but not the head itself.
    ~SqlsPool() { db_SQLstring_pool_free(&head); }
};

// Sets the variable for one scope. The environment is changed first and the flags are read again
// after it, in the constructor and in the destructor, so the tests that follow run with the
// setting off.
struct SqlsScopedPretty {
    explicit SqlsScopedPretty(bool on) {
        if (on) {
            setenv("ZELPRETTYSQL", "1", 1);
            db_env_flags_reread();
        } else {
            unsetenv("ZELPRETTYSQL");
            db_env_flags_reread();
        }
    }
    ~SqlsScopedPretty() {
        unsetenv("ZELPRETTYSQL");
        db_env_flags_reread();
    }
};

TEST(SqlString, GrowsInStepsOf2048BytesAboveTheTextAndItsTerminator) {
    struct Case {
        size_t chars;
        uint32_t capacity;
    };
    // The capacity is 2 * (chars + 1) bytes rounded up to a multiple of 2,048. 1,023 characters
    // need exactly 2,048 bytes, while 1,024 need 2,050 and so take 4,096; likewise 2,048
    // characters need 4,098 and take 6,144.
    const Case cases[] = {{1, 2048}, {1023, 2048}, {1024, 4096}, {2047, 4096}, {2048, 6144}};
    for (const Case& c : cases) {
        SqlsPool pool;
        SQLStringBuilder* s = nullptr;
        ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &s), 0);
        const std::string piece(c.chars, 'x');
        ASSERT_EQ(db_SQLstring_concat(s, piece.c_str()), 0);
        EXPECT_EQ(s->capacity, c.capacity) << c.chars;
        // The terminator is counted in the capacity but not in the used bytes.
        EXPECT_EQ(s->used, 2 * c.chars);
        EXPECT_EQ(sqlsNarrow(sqlsTextOf(s)), piece);
        EXPECT_EQ(s->text[c.chars], 0);
    }
}

TEST(SqlString, PiecesAppendInOrderAndNullOrEmptyPiecesChangeNothing) {
    SqlsPool pool;
    SQLStringBuilder* s = nullptr;
    ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &s), 0);
    EXPECT_EQ(db_SQLstring_concat(s, nullptr), 0);
    EXPECT_EQ(db_SQLstring_concat(s, ""), 0);
    // No buffer exists until a piece with text arrives, so code that reads a builder has to allow
    // for a null text.
    EXPECT_EQ(s->text, nullptr);
    EXPECT_EQ(s->capacity, 0u);
    ASSERT_EQ(db_SQLstring_concat(s, "SELECT "), 0);
    ASSERT_EQ(db_SQLstring_concatW(s, u"\u00e9t\u00e9"), 0);
    ASSERT_EQ(db_SQLstring_concatW(s, nullptr), 0);
    ASSERT_EQ(db_SQLstring_concat(s, " FROM DUAL"), 0);
    EXPECT_EQ(sqlsTextOf(s), u"SELECT \u00e9t\u00e9 FROM DUAL");
    // A piece that crosses the first 2,048 bytes keeps what came before.
    const std::string big(1500, 'y');
    ASSERT_EQ(db_SQLstring_concat(s, big.c_str()), 0);
    // The 20 characters so far and 1,500 more need 3,042 bytes with the terminator, which is past
    // the first step and within the second.
    EXPECT_EQ(s->capacity, 4096u);
    EXPECT_EQ(sqlsTextOf(s), u"SELECT \u00e9t\u00e9 FROM DUAL" + std::u16string(1500, u'y'));
}

TEST(SqlString, LinesEndWithANewlineOnlyWhenPretty) {
    for (bool pretty : {false, true}) {
        // The setting has to be in place before the builder is fetched, since the builder carries
        // its own pretty field from then on.
        SqlsScopedPretty env(pretty);
        SqlsPool pool;
        SQLStringBuilder* s = nullptr;
        ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &s), 0);
        EXPECT_EQ(s->pretty, pretty ? 1 : 0);
        // The list of pieces has no count; the closing nullptr ends it and must not be left out.
        ASSERT_EQ(db_SQLstring_addline(s, "SELECT ", "a, ", "b", nullptr), 0);
        ASSERT_EQ(db_SQLstring_addlineW(s, u"FROM ", u"T", nullptr), 0);
        // With pretty on, this adds a second newline after the one that ended the FROM line. With
        // it off it adds nothing, and no blank is put between lines either, so "b" and "FROM" run
        // together unless a piece brings its own blank.
        ASSERT_EQ(db_SQLstring_eol(s), 0);
        EXPECT_EQ(sqlsNarrow(sqlsTextOf(s)),
                  pretty ? "SELECT a, b\nFROM T\n\n" : "SELECT a, bFROM T");
    }
}

TEST(SqlString, AFixedBuilderRefusesWhatDoesNotFitAndKeepsItsText) {
    WCHAR buffer[8];
    SQLStringBuilder s;
    // The size is given in bytes: 16 for 8 units, which leaves room for 7 characters and the
    // terminator.
    db_SQLstring_init_fixed(&s, buffer, sizeof buffer);
    ASSERT_EQ(db_SQLstring_concat(&s, "ABC"), 0);
    // Eight characters would leave no room for the terminator.
    EXPECT_EQ(db_SQLstring_concat(&s, "DEFGH"), DB_SQLSTRING_TOO_LONG);
    EXPECT_EQ(sqlsNarrow(sqlsTextOf(&s)), "ABC");
    // The refused piece left the builder usable: 3 + 4 characters and the terminator fill the 8
    // units exactly.
    EXPECT_EQ(db_SQLstring_concat(&s, "DEFG"), 0);
    EXPECT_EQ(sqlsNarrow(sqlsTextOf(&s)), "ABCDEFG");
    EXPECT_EQ(buffer[7], 0);
    // addline stops at the failing piece and adds no line end.
    db_SQLstring_init_fixed(&s, buffer, sizeof buffer);
    // Set after the initialisation, which prepares the whole builder again over the same buffer.
    s.pretty = 1;
    // "AB" fits, "CDEFGH" would make 8 characters and is refused. "I" alone would still fit, but
    // it is not tried, so the text never holds a later piece without the one before it.
    EXPECT_EQ(db_SQLstring_addline(&s, "AB", "CDEFGH", "I", nullptr), DB_SQLSTRING_TOO_LONG);
    EXPECT_EQ(sqlsNarrow(sqlsTextOf(&s)), "AB");
    EXPECT_EQ(db_SQLstring_addline(&s, "CD", nullptr), 0);
    EXPECT_EQ(sqlsNarrow(sqlsTextOf(&s)), "ABCD\n");
}

TEST(SqlString, PoolGrowsWhileStringsAreInUseAndReusesReleasedOnes) {
    SqlsPool pool;
    SQLStringBuilder *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &a), 0);
    ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &b), 0);
    ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &c), 0);
    // The first string comes from the head node itself; only the second and third need nodes of
    // their own.
    EXPECT_EQ(a, &pool.head.string);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    int nodes = 0;
    for (SQLStringPoolNode* n = &pool.head; n != nullptr; n = n->next)
        ++nodes;
    EXPECT_EQ(nodes, 3);

    const std::string big(3000, 'z');
    // 3,000 characters need 6,002 bytes, so this buffer takes 6,144. The size makes it
    // recognisable when the string is handed out again.
    ASSERT_EQ(db_SQLstring_concat(b, big.c_str()), 0);
    const uint32_t capacity = b->capacity;
    EXPECT_EQ(capacity, 6144u);
    db_SQLstring_pool_release(&pool.head, b);
    ASSERT_EQ(db_SQLstring_pool_get(&pool.head, &d), 0);
    // A released string is handed out before a new node is made. It comes back empty but with its
    // buffer, so a statement of similar length needs no new allocation.
    EXPECT_EQ(d, b);
    EXPECT_EQ(d->used, 0u);
    EXPECT_EQ(d->capacity, capacity);
    EXPECT_EQ(d->text[0], 0);
    ASSERT_EQ(db_SQLstring_concat(d, "X"), 0);
    EXPECT_EQ(sqlsNarrow(sqlsTextOf(d)), "X");
    nodes = 0;
    for (SQLStringPoolNode* n = &pool.head; n != nullptr; n = n->next)
        ++nodes;
    // Still three nodes: the fourth request was served from the released one.
    EXPECT_EQ(nodes, 3);

    // The destructor of the pool frees the same head again at the end of the test, so a freed head
    // must be left in a state that can be freed once more. The pointers a to d are not to be used
    // after this.
    db_SQLstring_pool_free(&pool.head);
    EXPECT_EQ(pool.head.next, nullptr);
    EXPECT_EQ(pool.head.string.text, nullptr);
    EXPECT_EQ(pool.head.in_use, 0);
}

TEST(SqlString, TheConnectionKeepsItsPoolUntilFreed) {
    // The record is value-initialised, so its pool begins with an empty head node, as SqlsPool's
    // does.
    auto conn = std::make_unique<_DB_ConnectionRecord>();
    SQLStringBuilder *a = nullptr, *b = nullptr;
    ASSERT_EQ(db_get_SQLstring(conn.get(), &a), 0);
    ASSERT_EQ(db_get_SQLstring(conn.get(), &b), 0);
    EXPECT_EQ(a, &conn->sql_strings.string);
    ASSERT_EQ(db_SQLstring_addline(b, "SELECT 1 FROM DUAL", nullptr), 0);
    db_release_SQLstring(conn.get(), b);
    SQLStringBuilder* c = nullptr;
    ASSERT_EQ(db_get_SQLstring(conn.get(), &c), 0);
    EXPECT_EQ(c, b);
    EXPECT_EQ(c->used, 0u);
    // This ends the life of the strings taken from the connection; below, c serves only as a place
    // for an output.
    EXPECT_EQ(db_free_SQLstring_pool(conn.get()), 0);
    EXPECT_EQ(conn->sql_strings.next, nullptr);
    EXPECT_EQ(db_get_SQLstring(nullptr, &c), -65);
}

TEST(DbUuid, TwoGeneratedTheFirstGivenAsBracedUpperCaseText) {
    char dir[] = "/tmp/zelora_uuid_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // The generator keeps its state in a directory made for this test, so the test does not depend
    // on a state file left elsewhere.
    const std::string state = std::string(dir) + "/uuid_state";
    ZES_UUID_GENERATOR* gen = nullptr;
    ASSERT_EQ(ZES_UUID_create_generator_at(&gen, state.c_str()), 0);
    WCHAR first[DB_UUID_TEXT_LEN + 1] = {};
    WCHAR second[DB_UUID_TEXT_LEN + 1] = {};
    int made = 0;
    // Two are generated but the text receives only the first, so one buffer of DB_UUID_TEXT_LEN +
    // 1 units is enough for any count.
    ASSERT_EQ(db_get_uuid(gen, 2, &made, first), 0);
    EXPECT_EQ(made, 2);
    ASSERT_EQ(db_get_uuid(gen, 1, &made, second), 0);
    EXPECT_EQ(made, 1);
    const std::string a = sqlsNarrow(first), b = sqlsNarrow(second);
    EXPECT_TRUE(sqlsIsUuidText(a)) << a;
    EXPECT_TRUE(sqlsIsUuidText(b)) << b;
    EXPECT_NE(a, b);
    // Index 15 is the first digit of the third group, after the brace, 8 digits, a dash, 4 digits
    // and a dash. That digit is the version of a UUID.
    EXPECT_EQ(a[15], '1') << "a time-based UUID";
    EXPECT_EQ(db_get_uuid(gen, 0, &made, first), -66);
    ZES_UUID_free_generator(gen);
    // The state file goes first, because rmdir removes only an empty directory.
    std::remove(state.c_str());
    rmdir(dir);
}

TEST(DbRev, ReleaseTextsOfTheLayer) {
    // The earlier content shows that the text is written over and not appended to.
    char identification[DB_REV_TEXT_LEN] = "old text";
    char date[DB_REV_TEXT_LEN], name[DB_REV_TEXT_LEN];
    // Both sides are addresses: the call returns the caller's own first buffer.
    EXPECT_EQ(DB_dbms_get_rev(identification, date, name), identification);
    EXPECT_STREQ(identification, " for Oracle10g");
    EXPECT_STREQ(date, "Thu May 31 12:02:22  2007");
    EXPECT_STREQ(name, "Build 1173");
}

} // namespace
