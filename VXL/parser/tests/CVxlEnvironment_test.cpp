/*
 * Checks the environment element as a container: which children it reads, in what order it writes
 * them, and what is left after a child fails. Most tests parse a small document, call read on its
 * root and compare the text from toString or the child getters. The environment adds separators of
 * its own when the document has none, so they turn up in expected texts whose input never mentions
 * them. The last test covers the capabilities element by itself.
 */
#include <gtest/gtest.h>

#include "CVxlAttrImpl.h"
#include "CVxlCapabilities.h"
#include "CVxlEnvironment.h"
#include "CVxlLocale.h"
#include "CVxlScreen.h"
#include "CVxlSeparators.h"
#include "CVxlUIFont.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Children are written in a fixed order, whatever the order in the document: the second row starts
// with SCREEN and ends with LOCALE, yet LOCALE is written first and SCREEN last. Its
// returngeometry attribute is dropped on reading. A child that can't be read passes its own status
// up as the status of the environment.
const VxlCase kEnvironment[] = {
    {"<ENVIRONMENT/>", VXL_SUCCESS,
     "<ENVIRONMENT>\r\n<SEPARATORS cs=\",\" ts=\",\"/>\r\n</ENVIRONMENT>\r\n"},
    {"<environment><SCREEN dpi='96'/><capabilities forbidden='a' disabledtypes='b' "
     "returngeometry='x'/><SEPARATORS cs=' ' ts=';'/><LOCALE language='en'/></environment>",
     VXL_SUCCESS,
     "<ENVIRONMENT>\r\n<LOCALE language=\"en\" />\r\n<SEPARATORS cs=\" \" ts=\";\"/>\r\n"
     "<CAPABILITIES forbidden=\"a\" disabledtypes=\"b\"/>\r\n<SCREEN dpi=\"96\"/>\r\n"
     "</ENVIRONMENT>\r\n"},
    // The first of a kind wins, also over a broken second one.
    {"<ENVIRONMENT><LOCALE language='en'/><LOCALE country='x'/></ENVIRONMENT>", VXL_SUCCESS,
     "<ENVIRONMENT>\r\n<LOCALE language=\"en\" />\r\n<SEPARATORS cs=\",\" ts=\",\"/>\r\n"
     "</ENVIRONMENT>\r\n"},
    {"<ENVIRONMENT><UIFONT name='Arial' size='10'/></ENVIRONMENT>", VXL_SUCCESS,
     "<ENVIRONMENT>\r\n<UIFONT name=\"Arial\" size=\"10\" />\r\n"
     "<SEPARATORS cs=\",\" ts=\",\"/>\r\n</ENVIRONMENT>\r\n"},
    {"<ENVIRONMENT><LOCALE language='en'/><UIFONT size='10'/></ENVIRONMENT>",
     VXL_UIFONT_NAMENOTFOUND, nullptr},
    {"<ENVIRONMENT><LOCALE/></ENVIRONMENT>", VXL_LOCALE_LANGUAGENOTFOUND, nullptr},
    {"<ENVIRONMENT><SCREEN/></ENVIRONMENT>", VXL_SCREEN_DPINOTFOUND, nullptr},
};

TEST(CVxlEnvironment, Cases) {
    // The rows share one context, so a read that left something behind in it could change the rows
    // after it.
    VxlTestContext c;
    for (const VxlCase& row : kEnvironment) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlEnvironment>(c.ctx, row.xml, written), row.status) << row.xml;
        // Failing rows give no text and are checked by status alone.
        if (row.written) {
            EXPECT_EQ(written, row.written) << row.xml;
        }
    }
}

// The UIFONT without a name ends the read with an error, but the LOCALE read before it must still
// be there. The last argument hands the half-read environment out so it can be inspected after the
// failure.
TEST(CVxlEnvironment, FailedChildStaysAttached) {
    VxlTestContext c;
    std::string written;
    TOruRef<CVxlEnvironment> env;
    ASSERT_EQ(
        vxlReadWrite<CVxlEnvironment>(
            c.ctx, "<ENVIRONMENT><LOCALE language='en'/><UIFONT/></ENVIRONMENT>", written, &env),
        VXL_UIFONT_NAMENOTFOUND);
    TOruRef<IVxlLocale> locale(env->getLocale());
    ASSERT_NE(locale.get(), nullptr);
}

TEST(CVxlEnvironment, ChildGetters) {
    VxlTestContext c;
    VxlTestDom dom("<ENVIRONMENT><UIFONT name='Arial'/><LOCALE language='en'/></ENVIRONMENT>");
    TOruRef<CVxlEnvironment> env(new CVxlEnvironment(c.ctx));
    ASSERT_EQ(env->read(dom.root()), VXL_SUCCESS);
    TOruRef<IVxlUIFont> font(env->getUIFont());
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(vxlUtf8(font->getName()->getString()), "Arial");
    font.reset();
    // The document has no SEPARATORS, yet the getter returns an object because read supplied the
    // default one. Capabilities and screen have no such default and stay null.
    TOruRef<IVxlSeparators> separators(env->getSeparators());
    ASSERT_NE(separators.get(), nullptr);
    separators.reset();
    EXPECT_EQ(env->getCapabilities(), nullptr);
    EXPECT_EQ(env->getScreen(), nullptr);
}

// The add methods replace a part and don't pile up: forbidden='x' and dpi 72 from the document are
// gone, and of the two image limits just 250000 is written.
TEST(CVxlEnvironment, AddedPartsReplaceEarlierOnes) {
    VxlTestContext c;
    VxlTestDom dom("<ENVIRONMENT><SCREEN dpi='72'/><CAPABILITIES forbidden='x'/></ENVIRONMENT>");
    TOruRef<CVxlEnvironment> env(new CVxlEnvironment(c.ctx));
    ASSERT_EQ(env->read(dom.root()), VXL_SUCCESS);
    COruUString empty;
    env->addCapabilities(empty, empty);
    env->addImageLimit(1000);
    env->addImageLimit(250000);
    env->addScreen(96);
    COruUString out;
    env->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out),
              "<ENVIRONMENT>\r\n<SEPARATORS cs=\",\" ts=\",\"/>\r\n"
              "<CAPABILITIES forbidden=\"\" disabledtypes=\"\"/>\r\n<SCREEN dpi=\"96\"/>\r\n"
              "<IMAGELIMIT pixelcount=\"250000\" />\r\n</ENVIRONMENT>\r\n");
    TOruRef<IVxlScreen> screen(env->getScreen());
    ASSERT_NE(screen.get(), nullptr);
    // A screen made by addScreen holds its dpi as a double, whereas one that was read holds an
    // integer.
    EXPECT_EQ(screen->getDPI()->getType(), CVxlAttr::DOUBLE);
}

TEST(CVxlCapabilities, ReturnGeometryIsWrittenAfterTheOthers) {
    VxlTestContext c;
    VxlTestDom dom("<CAPABILITIES returngeometry='all' forbidden='&lt;q&gt;'/>");
    TOruRef<CVxlCapabilities> caps(new CVxlCapabilities(c.ctx));
    ASSERT_EQ(caps->read(dom.root()), VXL_SUCCESS);
    // read ignores returngeometry='all', so the attribute is still unset here. Only
    // setDisableGeometry gives it a value, which is then written under the name returngeometry.
    EXPECT_FALSE(caps->getDisableGeometry()->isSet());
    COruUString none(u"none");
    caps->setDisableGeometry(none);
    COruUString out;
    caps->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out), "<CAPABILITIES forbidden=\"&lt;q&gt;\" returngeometry=\"none\"/>\r\n");
    // The getter returns the plain text; escaping happens when the element is written.
    EXPECT_EQ(vxlUtf8(caps->getForbidden()->getString()), "<q>");
}

} // namespace
