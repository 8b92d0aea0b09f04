/*
 * Feeds DB2 statement texts straight to translateDb2 and compares what it hands back; the tests
 * here open no database connection. On success the results are in a Db2Translation: the PostgreSQL
 * text, the accompanying statements in separate lists (before, types, after), and facts about the
 * statement such as its kind or cursor. On refusal the call returns false with a Db2Refusal reason
 * and a message. Texts are compared character for character, so a rule that changes only spacing
 * or letter case also fails here.
 */
#include "Db2ToPg.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Db2RewriteCases.h"

namespace {

using db2cli::Db2Refusal;
using db2cli::Db2Translation;
using db2cli::translateDb2;

TEST(Db2ToPg, RewritesTheTextsOfTheAccessLayer) {
    for (const db2test::RewriteCase& c : db2test::kRewriteCases) {
        Db2Translation t;
        // Left without a value because a successful translation's reason is not read; the refusal
        // tests start it at None instead.
        Db2Refusal r;
        std::string error;
        // ASSERT ends the whole test at the first text that fails to translate, so later cases of
        // the table do not run; the EXPECT checks below let the loop go on.
        ASSERT_TRUE(translateDb2(c.db2, t, r, error)) << c.db2 << ": " << error;
        EXPECT_EQ(t.text, c.pg) << c.db2;
        // A null before in the table means that no accompanying statement may appear; otherwise
        // exactly one must, and the size is asserted first so that before[0] exists.
        if (c.before) {
            ASSERT_EQ(t.before.size(), 1u) << c.db2;
            EXPECT_EQ(t.before[0], c.before) << c.db2;
        } else {
            EXPECT_TRUE(t.before.empty()) << c.db2;
        }
        // The first character of an empty text is its terminator, so noOp must be true for exactly
        // the cases whose expected text is empty.
        EXPECT_EQ(t.noOp, *c.pg == 0) << c.db2;
    }
}

// GRAPHIC(n) and VARGRAPHIC(n) name a domain of that length, made first;
// the length-less domains and a VARGRAPHIC call stay as they are.
TEST(Db2ToPg, GraphicLengthsNameTheirDomainMadeFirst) {
    // In the 007 case the domain name drops the leading zeros (vargraphic_7) while the call that
    // makes the domain keeps the digits as written (007). Both mean length 7, so name and call
    // still agree.
    const struct {
        const char* db2;
        const char* pg;
        std::vector<std::string> types;
    } cases[] = {
        {"CREATE TABLE t (a VARGRAPHIC(40), b GRAPHIC(2) NOT NULL)",
         "CREATE TABLE t (a sysibm.vargraphic_40, b sysibm.graphic_2 NOT NULL)",
         {"SELECT sysibm.graphic_type('vargraphic', 40)",
          "SELECT sysibm.graphic_type('graphic', 2)"}},
        {"ALTER TABLE t ADD COLUMN c VARGRAPHIC (007)",
         "ALTER TABLE t ADD COLUMN c sysibm.vargraphic_7",
         {"SELECT sysibm.graphic_type('vargraphic', 007)"}},
        {"CREATE TABLE t (a sysibm.vargraphic)", "CREATE TABLE t (a sysibm.vargraphic)", {}},
        {"SELECT VARGRAPHIC(a) FROM t", "SELECT VARGRAPHIC(a) FROM t", {}},
    };
    for (const auto& c : cases) {
        Db2Translation t;
        Db2Refusal r;
        std::string error;
        ASSERT_TRUE(translateDb2(c.db2, t, r, error)) << c.db2 << ": " << error;
        EXPECT_EQ(t.text, c.pg) << c.db2;
        // The vectors compare in order: the first case needs the statement for vargraphic 40 ahead
        // of the one for graphic 2, as the columns stand in the text.
        EXPECT_EQ(t.types, c.types) << c.db2;
        EXPECT_TRUE(t.before.empty()) << c.db2;
    }
}

// A REVOKE on a table gives its owner's rights back after it; one on
// another kind of object does not.
TEST(Db2ToPg, ARevokeOnATableKeepsItsOwnersRights) {
    // The table name travels inside a string literal, so its own single quote is doubled while its
    // double quotes stay: "O'x".t becomes '"O''x".t'. The word TABLE is optional in the REVOKE and
    // is not part of the name.
    const struct {
        const char* db2;
        std::vector<std::string> after;
    } cases[] = {
        {"REVOKE SELECT ON ZEL.CL_LROADS FROM USER ZEL",
         {"SELECT sysibm.owner_keeps_rights('ZEL.CL_LROADS')"}},
        {"REVOKE INSERT, DELETE ON TABLE \"O'x\".t FROM PUBLIC",
         {"SELECT sysibm.owner_keeps_rights('\"O''x\".t')"}},
        {"REVOKE USAGE ON SEQUENCE zel.s1 FROM bob", {}},
        {"REVOKE EXECUTE ON PROCEDURE zel.p FROM PUBLIC", {}},
        {"GRANT SELECT ON zel.t TO USER bob", {}},
    };
    for (const auto& c : cases) {
        Db2Translation t;
        Db2Refusal r;
        std::string error;
        ASSERT_TRUE(translateDb2(c.db2, t, r, error)) << c.db2 << ": " << error;
        EXPECT_EQ(t.after, c.after) << c.db2;
    }
}

// A client's clause with a quoted placeholder name in a statement that a rule
// rewrites: the name stays quoted, so nothing inside it becomes statement
// text (found by the rules' fuzz harness).
TEST(Db2ToPg, QuotedPlaceholderNamesStayQuotedThroughARewrite) {
    // The two cases differ in what the quotes hold: a name that is a plain identifier comes out
    // bare (:plain), and one with a quote, semicolons and spaces keeps its double quotes.
    const struct {
        const char* db2;
        const char* pg;
    } cases[] = {
        {"SELECT NEXTVAL FOR ZEL.R1, A FROM T WHERE B = :\"x'; DELETE FROM T; --\"",
         "SELECT nextval('ZEL.R1'), A FROM T WHERE B = :\"x'; DELETE FROM T; --\""},
        {"SELECT NEXTVAL FOR ZEL.R1 FROM T WHERE B = :\"plain\" AND C = :c",
         "SELECT nextval('ZEL.R1') FROM T WHERE B = :plain AND C = :c"},
    };
    for (const auto& c : cases) {
        Db2Translation t;
        Db2Refusal r;
        std::string error;
        ASSERT_TRUE(translateDb2(c.db2, t, r, error)) << c.db2 << ": " << error;
        EXPECT_EQ(t.text, c.pg) << c.db2;
    }
}

// Transaction is the reason only when the statement itself ends a transaction, in either letter
// case. A COMMIT inside a trigger body is NoRule, like an unclosed string or a blank text.
TEST(Db2ToPg, RefusesTransactionEndsAndUntranslatedConstructs) {
    struct Refused {
        const char* sql;
        Db2Refusal why;
    } const cases[] = {
        {"COMMIT", Db2Refusal::Transaction},
        {"rollback work", Db2Refusal::Transaction},
        {"ALTER TABLE zel.t ADD CONSTRAINT c1 CHECK (a > 0) NOT ENFORCED", Db2Refusal::NoRule},
        {"ALTER TABLE zel.t ADD c ST_POINT NOT NULL WITH DEFAULT", Db2Refusal::NoRule},
        {"ALTER TABLE zel.t ACTIVATE NOT LOGGED INITIALLY", Db2Refusal::NoRule},
        {"VALUES NEXTVAL FOR", Db2Refusal::NoRule},
        {"SELECT 'open", Db2Refusal::NoRule},
        {"  ", Db2Refusal::NoRule},
        // Library routines whose registration is not understood.
        {"CREATE PROCEDURE ZEL.p (IN a XML) EXTERNAL NAME 'zelsrvsp!p' LANGUAGE C",
         Db2Refusal::NoRule},
        {"CREATE PROCEDURE ZEL.p (IN a INTEGER) EXTERNAL NAME 'zelsrvsp' LANGUAGE C",
         Db2Refusal::NoRule},
        {"CREATE PROCEDURE ZEL.p (IN a INTEGER) EXTERNAL NAME 'zelsrvsp!p' LANGUAGE JAVA",
         Db2Refusal::NoRule},
        {"CREATE FUNCTION ZEL.f () EXTERNAL NAME 'zelsrvfn!f' LANGUAGE C", Db2Refusal::NoRule},
        // Compound trigger bodies outside what the translation knows.
        {"CREATE TRIGGER t1 INSTEAD OF DELETE ON zel.v REFERENCING OLD AS o FOR EACH ROW MODE "
         "DB2SQL BEGIN ATOMIC IF o.a = 1 THEN DELETE FROM zel.t; END",
         Db2Refusal::NoRule},
        {"CREATE TRIGGER t1 INSTEAD OF DELETE ON zel.v FOR EACH ROW MODE DB2SQL BEGIN ATOMIC "
         "SIGNAL SQLSTATE 'no state' SET MESSAGE_TEXT = 'x'; END",
         Db2Refusal::NoRule},
        {"CREATE TRIGGER t1 INSTEAD OF DELETE ON zel.v FOR EACH ROW MODE DB2SQL BEGIN ATOMIC "
         "COMMIT; END",
         Db2Refusal::NoRule},
        {"CREATE TRIGGER t1 INSTEAD OF DELETE ON zel.v FOR EACH ROW MODE DB2SQL BEGIN ATOMIC "
         "DELETE FROM zel.t WHERE a = '$zel$'; END",
         Db2Refusal::NoRule},
    };
    for (const Refused& c : cases) {
        Db2Translation t;
        // No case expects None, so a refusal that forgets to set its reason fails the comparison
        // below.
        Db2Refusal r = Db2Refusal::None;
        std::string error;
        EXPECT_FALSE(translateDb2(c.sql, t, r, error)) << c.sql;
        EXPECT_EQ(r, c.why) << c.sql;
        EXPECT_FALSE(error.empty()) << c.sql;
    }
}

// IF statements of a compound trigger body nest up to a bound: a deeper
// text is refused instead of being followed down.
TEST(Db2ToPg, CompoundTriggerBodiesNestUpToABound) {
    // 32 is the deepest nesting accepted and 33 the first refused, which pins the bound from both
    // sides; 5000 checks that a far deeper text also comes back as an ordinary refusal.
    for (const int depth : {5, 32, 33, 5000}) {
        std::string body;
        for (int i = 0; i < depth; ++i)
            body += "IF NEW.a = " + std::to_string(i) + " THEN ";
        body += "DELETE FROM zel.t; ";
        // Closes as many IFs as were opened, so the text is balanced at every depth and a refusal
        // can only come from the nesting.
        for (int i = 0; i < depth; ++i)
            body += "END IF; ";
        const std::string sql = "CREATE TRIGGER t1 INSTEAD OF INSERT ON zel.v REFERENCING NEW AS "
                                "NEW FOR EACH ROW MODE DB2SQL BEGIN ATOMIC " +
                                body + "END";
        Db2Translation t;
        Db2Refusal r = Db2Refusal::None;
        std::string error;
        EXPECT_EQ(translateDb2(sql, t, r, error), depth <= 32) << depth << ": " << error;
        if (depth <= 32) {
            // The translated trigger body is in the single accompanying statement, not in t.text,
            // so that is where the IFs are counted.
            ASSERT_EQ(t.before.size(), 1u);
            size_t ends = 0;
            for (size_t at = t.before[0].find("END IF"); at != std::string::npos;
                 at = t.before[0].find("END IF", at + 1))
                ++ends;
            // Each nested IF must survive with its own end: depth 5 gives five END IF, depth 32
            // gives thirty-two. A dropped or merged level would change the count.
            EXPECT_EQ(ends, static_cast<size_t>(depth));
        }
    }
}

TEST(Db2ToPg, PositionedUpdateTakesTheRowIdOfTheCursor) {
    Db2Translation t;
    Db2Refusal r;
    std::string error;
    ASSERT_TRUE(
        translateDb2("UPDATE zel.layers SET name = ? WHERE CURRENT OF SQLCUR3", t, r, error))
        << error;
    // The cursor condition becomes one more parameter marker, after the client's own: name is the
    // first, the row id the second. The caller learns from currentOf which cursor has to supply
    // it.
    EXPECT_EQ(t.text, "UPDATE zel.layers SET name = ? WHERE ctid = ?::tid");
    EXPECT_EQ(t.currentOf, "SQLCUR3");
    EXPECT_EQ(t.kind, db2cli::Db2Kind::Update);
    // A query of two tables has no one row id: FOR UPDATE stays, without one.
    ASSERT_TRUE(translateDb2("SELECT a.x FROM t1 a, t2 b WHERE a.x = b.x FOR UPDATE", t, r, error));
    // t still held the update's results before this second call, so these checks also need
    // translateDb2 to replace what an earlier translation left.
    EXPECT_FALSE(t.hiddenRowId);
    EXPECT_EQ(t.text, "SELECT a.x FROM t1 a, t2 b WHERE a.x = b.x FOR UPDATE");
}

} // namespace
