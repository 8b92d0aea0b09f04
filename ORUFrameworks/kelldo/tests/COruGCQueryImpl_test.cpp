/*
 * Checks that a geocoding query keeps its subfields and index expression, can be reached from a
 * plain query pointer, and passes both texts and the search order on to its clone.
 */
#include <gtest/gtest.h>

#include "COruGCQueryImpl.h"
#include "OruTestText.h"

namespace {

TEST(GCQueryTest, CarriesFieldsAndExpression) {
    // The third argument is the index expression; the second is the where clause, left empty here.
    TOruRef<COruGCQueryImpl> q(new COruGCQueryImpl(COruUString("FENAME ZIPL #SHAPE#"),
                                                   COruUString(), COruUString("SN=\"MAIN\"?"),
                                                   COruUString()));
    EXPECT_EQ(utf8(q->getSubFields()), "FENAME ZIPL #SHAPE#");
    EXPECT_EQ(utf8(q->getIndexExpression()), "SN=\"MAIN\"?");
    EXPECT_TRUE(q->getWhereClause().isEmpty());
    // It is a query, a geocoding query and an object; nothing else.
    for (long id : {24L, 32L, 60L}) {
        TOruRef<IOruObject> o(q->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    EXPECT_EQ(q->queryInterface(40), nullptr);
    // The geocoding query is found from the plain query interface.
    IOruQuery* plain = q.get();
    TOruRef<IOruGCQuery> gc = oruQuery<IOruGCQuery>(plain, ORU_IID_GCQUERY);
    ASSERT_TRUE(gc);
    EXPECT_EQ(utf8(gc->getIndexExpression()), "SN=\"MAIN\"?");

    q->setSearchOrder(3);
    TOruRef<IOruObject> copy(q->clone());
    // Neither cast is checked at run time. The object is taken down to IOruQuery first and from
    // there to IOruGCQuery, so this holds only while clone returns a geocoding query.
    auto* c = static_cast<IOruGCQuery*>(static_cast<IOruQuery*>(copy.get()));
    EXPECT_EQ(utf8(c->getIndexExpression()), "SN=\"MAIN\"?");
    EXPECT_EQ(utf8(c->getSubFields()), "FENAME ZIPL #SHAPE#");
    EXPECT_EQ(c->getSearchOrder(), 3);
}

} // namespace
