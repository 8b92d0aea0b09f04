/*
 * Checks the defaults of a query, its merge with another query, its clone and its coordinate
 * systems. Merge is the centre: it narrows one query by another and must either take over
 * everything or refuse and leave the query unchanged. Tables of chosen clauses are followed by a
 * long run of generated ones, which checks the same rule on clauses nobody picked. The coordinate
 * systems come from a factory set by a free function, so the test using it clears it before and
 * after.
 */
#include <string>

#include <gtest/gtest.h>

#include "COruQueryImpl.h"
#include "FakeCoordSys.h"
#include "OruTestText.h"
#include "coordsysfactory.h"
#include "querymerge.h"

namespace {

TOruRef<COruQueryImpl> query(const char* subFields, const char* where, const char* orderBy = "") {
    return TOruRef<COruQueryImpl>(
        new COruQueryImpl(COruUString(subFields), COruUString(where), COruUString(orderBy)));
}

TEST(QueryTest, NewQueryDefaults) {
    TOruRef<COruQueryImpl> q = query("A B", "X = 1", "A");
    EXPECT_EQ(utf8(q->getSubFields()), "A B");
    EXPECT_EQ(utf8(q->getWhereClause()), "X = 1");
    EXPECT_EQ(utf8(q->getOrderBy()), "A");
    EXPECT_TRUE(q->getJoinTables().isEmpty());
    EXPECT_TRUE(q->getJoinExpression().isEmpty());
    EXPECT_EQ(q->getAccuracy(), 0.0);
    EXPECT_EQ(q->getDensifyTolerance(), -1.0);
    EXPECT_EQ(q->getSearchOrder(), 0);
    // Given a value beforehand to show that the call leaves the point alone when it returns 0.
    COruPt p(5, 6);
    EXPECT_EQ(q->getAccuracyPoint(p), 0);
    EXPECT_EQ(p, COruPt(5, 6));
    q->setAccuracyPoint(COruPt(1, 2));
    EXPECT_EQ(q->getAccuracyPoint(p), 1);
    EXPECT_EQ(p, COruPt(1, 2));
    for (long id : {24L, 32L}) {
        TOruRef<IOruObject> o(q->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(q->queryInterface(40), nullptr);
}

// expectedWhere is the query's clause after the merge, and result is what merge returns: 1 for
// accepted, 0 for refused. On a refusal expectedWhere equals where.
struct MergeCase {
    const char* name;
    const char* where;
    const char* otherWhere;
    const char* expectedWhere;
    int result;
};

// Where clauses: combined as (A) AND (B); anything that is not one balanced
// expression is refused and leaves the query as it was.
TEST(QueryTest, MergeWhereClauses) {
    // Counting parentheses is not enough: "1=1) OR (1=1" has one of each, yet would give (X = 1)
    // AND (1=1) OR (1=1), true for every row. Parentheses inside a literal do not count. A
    // backslash is an ordinary character, so 'C:\' ends at its second quote. In 'a\' AND M = ') OR
    // (1=1 OR M = ' the second literal swallows both parentheses and the clause is accepted. An
    // only clause is taken over without added parentheses.
    const MergeCase cases[] = {
        {"both", "X = 1", "Y > 2", "(X = 1) AND (Y > 2)", 1},
        {"this empty", "", "Y > 2", "Y > 2", 1},
        {"other empty", "X = 1", "", "X = 1", 1},
        {"other blank", "X = 1", "   ", "X = 1", 1},
        {"literal with parenthesis", "X = 1", "N = ')'", "(X = 1) AND (N = ')')", 1},
        {"hostile", "X = 1", "1=1) OR (1=1", "X = 1", 0},
        {"hostile into empty", "", "1=1) OR (1=1", "", 0},
        {"comment", "X = 1", "Y = 2 --", "X = 1", 0},
        {"separator", "X = 1", "Y = 2; DELETE FROM T", "X = 1", 0},
        {"open literal", "X = 1", "N = 'abc", "X = 1", 0},
        {"literal ending in a backslash", "X = 1", "PATH = 'C:\\'", "(X = 1) AND (PATH = 'C:\\')",
         1},
        {"backslash escapes nothing", "X = 1", "N = 'a\\' AND M = ') OR (1=1 OR M = '",
         "(X = 1) AND (N = 'a\\' AND M = ') OR (1=1 OR M = ')", 1},
        {"backslash before a closing parenthesis", "X = 1", "PATH = 'C:\\') OR (1=1", "X = 1", 0},
        {"own clause unbalanced", "1=1) OR (1=1", "Y = 2", "1=1) OR (1=1", 0},
    };
    for (const MergeCase& c : cases) {
        TOruRef<COruQueryImpl> q = query("A", c.where);
        TOruRef<COruQueryImpl> other = query("A", c.otherWhere);
        EXPECT_EQ(q->merge(other.get()), c.result) << c.name;
        // Compared after refusals as well, to show that the clause was left alone.
        EXPECT_EQ(utf8(q->getWhereClause()), c.expectedWhere) << c.name;
    }
}

TEST(QueryTest, RefusedMergeChangesNothingElse) {
    TOruRef<COruQueryImpl> q = query("A B", "X = 1", "");
    // Only the where clause is bad, while the other parts could be merged. Merge must therefore
    // check everything before it changes anything.
    TOruRef<COruQueryImpl> other = query("B", "1=1) OR (1=1", "B");
    other->setJoinTables(COruUString("T2"));
    other->setSearchOrder(2);
    EXPECT_EQ(q->merge(other.get()), 0);
    EXPECT_EQ(utf8(q->getSubFields()), "A B");
    EXPECT_TRUE(q->getJoinTables().isEmpty());
    EXPECT_TRUE(q->getOrderBy().isEmpty());
    EXPECT_EQ(q->getSearchOrder(), 0);

    // A join condition may not escape either.
    TOruRef<COruQueryImpl> join = query("A", "");
    // A semicolon is allowed here, as it separates join conditions, though it is refused in a
    // where clause. The second condition closes a parenthesis it never opened.
    join->setJoinExpression(COruUString("a=b;c=d) OR (1=1"));
    EXPECT_EQ(q->merge(join.get()), 0);
    EXPECT_TRUE(q->getJoinExpression().isEmpty());
}

TEST(QueryTest, MergeJoinsOrderSubfieldsAndSearchOrder) {
    TOruRef<COruQueryImpl> q = query("P Q R", "", "");
    q->setJoinTables(COruUString("T1"));
    q->setJoinExpression(COruUString("c=d"));
    TOruRef<COruQueryImpl> other = query("r p", "", "NAME");
    other->setJoinTables(COruUString("T2"));
    other->setJoinExpression(COruUString("a=b"));
    other->setSearchOrder(3);
    EXPECT_EQ(q->merge(other.get()), 1);
    // The query's own part comes first; tables are joined with a space and join conditions with a
    // semicolon.
    EXPECT_EQ(utf8(q->getJoinTables()), "T1 T2");
    EXPECT_EQ(utf8(q->getJoinExpression()), "c=d;a=b");
    EXPECT_EQ(utf8(q->getOrderBy()), "NAME");
    // Only names found in both lists stay, compared without case, in this query's order and
    // spelling and each followed by a space. Q is missing from "r p" and drops out.
    EXPECT_EQ(utf8(q->getSubFields()), "P R ");
    EXPECT_EQ(q->getSearchOrder(), 3);

    // Never replaces a non-empty order by, never resets a search order.
    TOruRef<COruQueryImpl> third = query("", "", "OTHER");
    EXPECT_EQ(q->merge(third.get()), 1);
    EXPECT_EQ(utf8(q->getOrderBy()), "NAME");
    EXPECT_EQ(q->getSearchOrder(), 3);
    // Nothing in common does not widen to every field.
    TOruRef<COruQueryImpl> fourth = query("Z", "", "");
    EXPECT_EQ(q->merge(fourth.get()), 1);
    // An empty common set is written as #ID# and not left blank.
    EXPECT_EQ(utf8(q->getSubFields()), "#ID#");

    // Having nothing to merge counts as success.
    EXPECT_EQ(q->merge(nullptr), 1);
}

TEST(QueryTest, CloneKeepsFourValuesOnly) {
    TOruRef<COruQueryImpl> q = query("A", "X = 1", "A");
    q->setJoinTables(COruUString("T1"));
    q->setSearchOrder(2);
    q->setDensifyTolerance(5.0);
    q->setAccuracy(0.5);
    // The clone takes over subfields, where clause, order by and search order. Join tables,
    // densify tolerance and accuracy start from their defaults again, so a caller who needs them
    // must set them on the clone.
    TOruRef<IOruQuery> c(dynamic_cast<IOruQuery*>(q->clone()));
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(utf8(c->getSubFields()), "A");
    EXPECT_EQ(utf8(c->getWhereClause()), "X = 1");
    EXPECT_EQ(utf8(c->getOrderBy()), "A");
    EXPECT_EQ(c->getSearchOrder(), 2);
    EXPECT_TRUE(c->getJoinTables().isEmpty());
    EXPECT_EQ(c->getDensifyTolerance(), -1.0);
    EXPECT_EQ(c->getAccuracy(), 0.0);
}

IOruCoordSys* makeFake() {
    return new FakeCoordSys;
}

TEST(QueryTest, CoordinateSystemsComeFromTheFactoryAndNullKeepsThem) {
    // Without a factory a new query has no coordinate systems, and its getter returns null.
    setOruCoordSysFactory(nullptr);
    TOruRef<COruQueryImpl> bare = query("", "");
    EXPECT_EQ(bare->getFilterCoordSys(), nullptr);
    bare.reset();

    setOruCoordSysFactory(&makeFake);
    TOruRef<COruQueryImpl> q = query("", "");
    TOruRef<IOruCoordSys> filter(q->getFilterCoordSys());
    TOruRef<IOruCoordSys> feature(q->getFeatureCoordSys());
    ASSERT_NE(filter.get(), nullptr);
    ASSERT_NE(feature.get(), nullptr);
    // The two systems are separate objects, so replacing one leaves the other alone.
    EXPECT_NE(filter.get(), feature.get());
    feature.reset();

    // Null means no change here; it does not clear the system.
    q->setFilterCoordSys(nullptr);
    TOruRef<IOruCoordSys> same(q->getFilterCoordSys());
    EXPECT_EQ(same.get(), filter.get());
    same.reset();

    TOruRef<FakeCoordSys> mine(new FakeCoordSys);
    q->setFilterCoordSys(mine.get());
    EXPECT_EQ(mine->getRefCount(), 2);
    // The query released the system it held before, so the count is down from 2 to 1.
    EXPECT_EQ(static_cast<FakeCoordSys*>(filter.get())->getRefCount(), 1); // only this test's now
    filter.reset();
    q.reset();
    EXPECT_EQ(mine->getRefCount(), 1);
    mine.reset();
    // Later tests must not get systems from this test's factory.
    setOruCoordSysFactory(nullptr);
}

} // namespace

namespace {

// Clauses made of the characters that matter to the check: whatever merge
// accepts leaves the service's condition a group of its own, "(X = 1) AND (",
// and the combined clause balanced.
TEST(QueryTest, AcceptedMergesNeverEscapeTheServiceCondition) {
    const char16_t alphabet[] = u"()'\"\\;-/*${}[] 1=OR";
    // Less one for the terminating zero, which must not be drawn as a character.
    const int letters = static_cast<int>(sizeof(alphabet) / sizeof(alphabet[0])) - 1;
    // A fixed seed gives the same clauses in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        COruUString clause;
        // Lengths run from 1 to 12 and start again: round 11 gives 12, round 12 gives 1.
        const int n = 1 + round % 12;
        for (int i = 0; i < n; ++i) {
            // Unsigned arithmetic wraps at 32 bits by definition, and the step relies on that.
            seed = seed * 1103515245u + 12345u;
            // The low bits of such a generator repeat after a short cycle, so the upper 16 choose
            // the character.
            clause.append(static_cast<UChar>(alphabet[(seed >> 16) % letters]));
        }
        TOruRef<COruQueryImpl> service(
            new COruQueryImpl(COruUString("A"), COruUString("X = 1"), COruUString()));
        TOruRef<COruQueryImpl> request(new COruQueryImpl(COruUString("A"), clause, COruUString()));
        if (service->merge(request.get())) {
            const COruUString& w = service->getWhereClause();
            // A blank clause is accepted but adds nothing, so the service's clause stays X = 1
            // without parentheses.
            if (!isBlankWhereClause(clause)) {
                ++accepted;
                ASSERT_TRUE(w.startsWith(icu::UnicodeString(u"(X = 1) AND (")));
            }
            ASSERT_TRUE(isBalancedWhereClause(w));
        }
    }
    // Without this the test would also pass if merge refused every clause.
    EXPECT_GT(accepted, 0);
}

} // namespace
