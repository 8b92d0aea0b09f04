/*
 * Tests what a context starts with, how the version picks its separators, what contexts made from
 * a parent share with it, and the base behaviour that TVxlObject gives an element. Reference
 * counts are checked throughout, with TOruRef taking over the reference it is given.
 */
#include <gtest/gtest.h>

#include "CContext.h"
#include "CFormatter.h"
#include "CMapUnits.h"
#include "CVxlAttrImpl.h"
#include "TVxlObject.h"

namespace {

TEST(CContext, NewContext) {
    CContext c;
    EXPECT_EQ(*c.getVxlVersion(), COruUString(u"1.0"));
    EXPECT_EQ(c.getCSeparator(), u',');
    EXPECT_EQ(c.getTSeparator(), u',');
    EXPECT_EQ(c.getDPI(), 96.0);
    TOruRef<CMapUnits> mu(c.getMapUnits());
    ASSERT_NE(mu.get(), nullptr);
    EXPECT_EQ(mu->getMapUnits(), 0);
    mu.reset();
    EXPECT_EQ(c.getFormatter(), nullptr);
}

TEST(CContext, VersionChoosesSeparators) {
    struct Case {
        const char16_t* version;
        UChar cs, ts;
    };
    // The change comes between 1.05 and 1.1: up to 1.05 both separators are commas, from 1.1 on
    // they are a blank and a semicolon.
    const Case cases[] = {
        {u"", u',', u','},     {u"1.0", u',', u','}, {u"0.9", u',', u','},
        {u"1.05", u',', u','}, {u"1.1", u' ', u';'}, {u"1.10", u' ', u';'},
        {u"1.2", u' ', u';'},  {u"2", u' ', u';'},   {u"10", u' ', u';'},
    };
    for (const Case& c : cases) {
        CContext ctx;
        ctx.setVxlVersion(c.version,
                          static_cast<int>(std::char_traits<char16_t>::length(c.version)));
        EXPECT_EQ(ctx.getCSeparator(), c.cs);
        EXPECT_EQ(ctx.getTSeparator(), c.ts);
    }
    // An empty version does not replace the initial 1.0.
    CContext empty;
    empty.setVxlVersion(u"", 0);
    EXPECT_EQ(*empty.getVxlVersion(), COruUString(u"1.0"));

    // Separators set by hand outlast a later version change: the version becomes 1.1, yet | and #
    // stay.
    CContext fixed;
    fixed.setSeparators(u'|', u'#');
    fixed.setVxlVersion(u"1.1", 3);
    EXPECT_EQ(*fixed.getVxlVersion(), COruUString(u"1.1"));
    EXPECT_EQ(fixed.getCSeparator(), u'|');
    EXPECT_EQ(fixed.getTSeparator(), u'#');
}

TEST(CContext, CopiesShareFormatterAndMapUnits) {
    TOruRef<CFormatter> f(new CFormatter());
    CContext root(f.get());
    // One reference is held by `f` and one by the context.
    EXPECT_EQ(f->getRefCount(), 2);
    {
        // Each child context takes a reference of its own, so the count goes from 2 to 4 and falls
        // back to 2 when the block ends.
        CContext a(&root), b(&root);
        EXPECT_EQ(f->getRefCount(), 4);
        TOruRef<CMapUnits> ua(a.getMapUnits());
        COruUString meters(u"METERS");
        ua->setMapUnits(meters);
        TOruRef<CMapUnits> ub(b.getMapUnits());
        EXPECT_EQ(ub.get(), ua.get());
        EXPECT_EQ(ub->getMapUnits(), 11);
    }
    EXPECT_EQ(f->getRefCount(), 2);
    f.reset();

    // The cast picks the constructor that takes a parent context, as a bare nullptr would fit the
    // formatter one too. Without a parent there are no map units and the version is empty, not
    // 1.0.
    CContext none(static_cast<CContext*>(nullptr));
    EXPECT_EQ(none.getMapUnits(), nullptr);
    EXPECT_TRUE(none.getVxlVersion()->isEmpty());
}

TEST(CContext, RenewedMapUnitsAreNotShared) {
    // The parser renews the holder for every document: units set while
    // reading one document do not reach the next.
    CContext parser;
    // Must be made before the renewal, so that it keeps the old holder while `second` gets the new
    // one.
    CContext first(&parser);
    parser.renewMapUnits();
    CContext second(&parser);
    TOruRef<CMapUnits> u1(first.getMapUnits());
    TOruRef<CMapUnits> u2(second.getMapUnits());
    COruUString feet(u"FEET");
    u1->setMapUnits(feet);
    EXPECT_NE(u1.get(), u2.get());
    EXPECT_EQ(u2->getMapUnits(), 0);
}

// A minimal element of the protocol: the shared contract.
class IVxlTestThing : public IVxlObject {};
class CVxlTestThing : public TVxlObject<IVxlTestThing, VXL_IID_SYMBOL, VXL_IID_SIMPLEMARKERSYMBOL> {
  public:
    // `m_size` is declared last but already constructed when this body runs, so it can be handed
    // over here.
    explicit CVxlTestThing(CContext* parent) : TVxlObject(parent) { initAttributes(m_size); }
    void toString(COruUString& out, CFormatter* f) override {
        out.append(u"<THING");
        if (m_size.isSet())
            out.append(u" size=\"").append(m_size.toString(f)).append(u"\"");
        out.append(u"/>\r\n");
    }
    CVxlAttrImpl m_size;
};

TEST(TVxlObject, Contract) {
    TOruRef<CFormatter> f(new CFormatter());
    CContext parent(f.get());
    TOruRef<CVxlTestThing> t(new CVxlTestThing(&parent));
    // Each accepted id gives the same object with one more reference, which `o` releases at the
    // end of the pass; hence the count of 1 checked below.
    for (long id : {24L, 9000L, 9037L, 9038L}) {
        TOruRef<IOruObject> o(t->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(t.get())) << id;
    }
    EXPECT_EQ(t->queryInterface(9039), nullptr);
    EXPECT_EQ(t->getRefCount(), 1);
    EXPECT_EQ(t->clone(), nullptr);
    EXPECT_TRUE(t->getTagName()->isEmpty());
    // Stored as a double, so the text "1.50" comes back as 1.5, even with no formatter passed.
    t->m_size.set(u"1.50", CVxlAttr::DOUBLE, false);
    COruUString out;
    t->toString(out, nullptr);
    EXPECT_EQ(out, COruUString(u"<THING size=\"1.5\"/>\r\n"));
}

} // namespace
