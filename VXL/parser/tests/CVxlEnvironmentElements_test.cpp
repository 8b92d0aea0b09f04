/*
 * Checks how the locale, separators, screen and scale elements are read from XML and written back.
 * Tables pair an input with the expected status and text, and vxlCheckCases runs each table
 * against one element class. The single tests cover what a table can't show: value types, elements
 * made with create instead of read, and interface queries.
 */
#include <gtest/gtest.h>

#include "CVxlLocale.h"
#include "CVxlScale.h"
#include "CVxlScreen.h"
#include "CVxlSeparators.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The tag is matched in any letter case but written in capitals. Language is the one required
// attribute, and an empty one counts as missing.
const VxlCase kLocale[] = {
    {"<LOCALE language='en' country='US' variant='x'/>", VXL_SUCCESS,
     "<LOCALE language=\"en\" country=\"US\" variant=\"x\" />\r\n"},
    {"<locale language='de'/>", VXL_SUCCESS, "<LOCALE language=\"de\" />\r\n"},
    {"<LOCALE country='US'/>", VXL_LOCALE_LANGUAGENOTFOUND, nullptr},
    {"<LOCALE language=''/>", VXL_LOCALE_LANGUAGENOTFOUND, nullptr},
    // Markup in a value comes back escaped.
    {"<LOCALE language='a&quot;&gt;&lt;x/&gt;'/>", VXL_SUCCESS,
     "<LOCALE language=\"a&quot;&gt;&lt;x/&gt;\" />\r\n"},
};

// Just the first character of a separator is kept, so 'ab' becomes 'a'. A missing one stays
// missing; read puts in no default.
const VxlCase kSeparators[] = {
    {"<SEPARATORS cs=' ' ts=';'/>", VXL_SUCCESS, "<SEPARATORS cs=\" \" ts=\";\"/>\r\n"},
    {"<SEPARATORS cs='ab'/>", VXL_SUCCESS, "<SEPARATORS cs=\"a\"/>\r\n"},
    {"<SEPARATORS/>", VXL_SUCCESS, "<SEPARATORS/>\r\n"},
    {"<separators ts='&lt;'/>", VXL_SUCCESS, "<SEPARATORS ts=\"&lt;\"/>\r\n"},
};

// A text that starts with a number passes and is written whole: '12<b' comes back escaped, while
// 'high' counts as missing.
const VxlCase kScreen[] = {
    {"<SCREEN dpi='96.7'/>", VXL_SUCCESS, "<SCREEN dpi=\"96.7\"/>\r\n"},
    {"<SCREEN/>", VXL_SCREEN_DPINOTFOUND, "<SCREEN/>\r\n"},
    {"<SCREEN dpi='high'/>", VXL_SCREEN_DPINOTFOUND, "<SCREEN/>\r\n"},
    {"<SCREEN dpi='12&lt;b'/>", VXL_SUCCESS, "<SCREEN dpi=\"12&lt;b\"/>\r\n"},
};

// With rf alone the status names x, not y, so x is checked first. A text that is no number, as in
// x='a', counts as missing.
const VxlCase kScale[] = {
    {"<SCALE rf='1000.50' x='1' y='2'/>", VXL_SUCCESS,
     "<SCALE rf=\"1000.50\" x=\"1\" y=\"2\" />\r\n"},
    {"<SCALE x='1' y='2'/>", VXL_SCALE_RFNOTFOUND, nullptr},
    {"<SCALE rf='1'/>", VXL_SCALE_XNOTFOUND, nullptr},
    {"<SCALE rf='1' x='1'/>", VXL_SCALE_YNOTFOUND, nullptr},
    {"<scale rf='1' x='a' y='2'/>", VXL_SCALE_XNOTFOUND, nullptr},
};

TEST(CVxlLocale, Cases) {
    vxlCheckCases<CVxlLocale>(kLocale, std::size(kLocale));
}
TEST(CVxlSeparators, Cases) {
    vxlCheckCases<CVxlSeparators>(kSeparators, std::size(kSeparators));
}
TEST(CVxlScreen, Cases) {
    vxlCheckCases<CVxlScreen>(kScreen, std::size(kScreen));
}
TEST(CVxlScale, Cases) {
    vxlCheckCases<CVxlScale>(kScale, std::size(kScale));
}

// A dpi read as 96.7 is cut to the integer 96, although its text is still written as 96.7.
// create(120) stores a double instead, which comes out as 120 without decimals.
TEST(CVxlScreen, ReadKeepsIntegerCreateGivesDouble) {
    VxlTestContext c;
    VxlTestDom dom("<SCREEN dpi='96.7'/>");
    TOruRef<CVxlScreen> s(new CVxlScreen(c.ctx));
    ASSERT_EQ(s->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(s->getDPI()->getType(), CVxlAttr::INT);
    EXPECT_EQ(s->getDPI()->getInt(), 96);
    s.reset();

    TOruRef<CVxlScreen> made(new CVxlScreen(c.ctx));
    made->create(120);
    EXPECT_EQ(made->getDPI()->getType(), CVxlAttr::DOUBLE);
    EXPECT_EQ(vxlUtf8(*made->getTagName()), "SCREEN");
    COruUString out;
    made->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out), "<SCREEN dpi=\"120\"/>\r\n");
}

// create, unlike read, fills both separators from the context, whose version picks them: commas
// for 1.0, a space and a semicolon for 1.1.
TEST(CVxlSeparators, CreateTakesContextSeparators) {
    struct {
        const char16_t* version;
        const char* written;
    } rows[] = {
        {u"1.0", "<SEPARATORS cs=\",\" ts=\",\"/>\r\n"},
        {u"1.1", "<SEPARATORS cs=\" \" ts=\";\"/>\r\n"},
    };
    for (auto& row : rows) {
        VxlTestContext c(row.version);
        TOruRef<CVxlSeparators> s(new CVxlSeparators(c.ctx));
        s->create();
        EXPECT_EQ(vxlUtf8(*s->getTagName()), "SEPARATORS");
        COruUString out;
        s->toString(out, nullptr);
        EXPECT_EQ(vxlUtf8(out), row.written);
    }
}

// getTagName returns the name as it stood in the document, here Locale, while toString writes it
// in capitals.
TEST(CVxlLocale, InterfacesAndTagName) {
    VxlTestContext c;
    VxlTestDom dom("<Locale language='fr'/>");
    TOruRef<CVxlLocale> l(new CVxlLocale(c.ctx));
    ASSERT_EQ(l->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(*l->getTagName()), "Locale");
    for (long id : {24L, 9000L, 9016L}) {
        TOruRef<IOruObject> o(l->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(l->queryInterface(9018), nullptr);
}

} // namespace
