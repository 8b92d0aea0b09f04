/*
 * Checks the free DOM helpers that find children, read points and write nodes back as text. Each
 * test parses a short literal into its own VxlTestDom and hands nodes of that tree to a helper, so
 * nodes are used only while their document is in scope. The lookup and point helpers return 1 or 0
 * and fill an output argument, which is why several tests load that argument with a known value
 * and check that a failed call leaves it alone.
 */
#include <dlfcn.h>

#include <gtest/gtest.h>

#include "CFormatter.h"
#include "COruPt.h"
#include "COruUString.h"
#include "VxlDom.h"
#include "VxlTestDom.h"

namespace {

TEST(VxlDom, FindChild) {
    VxlTestDom dom("<A><!-- c --><layer id='1'/><Layer id='2'/><B><LAYER id='3'/></B></A>");
    DOMElement* out = nullptr;
    // Tag names match without regard to case, and the first match in document order wins: both
    // layer and Layer fit, and id 1 is returned.
    ASSERT_EQ(findChild(dom.root(), "LAYER", &out), 1);
    EXPECT_EQ(COruUString(reinterpret_cast<const UChar*>(out->getAttribute(u"id"))),
              COruUString(u"1"));
    DOMElement* b = nullptr;
    ASSERT_EQ(findChild(dom.root(), "b", &b), 1);
    DOMElement* keep = b;
    EXPECT_EQ(findChild(dom.root(), "MISSING", &keep), 0);
    EXPECT_EQ(keep, b); // unchanged
    DOMElement* grand = nullptr;
    EXPECT_EQ(findChild(b, "LAYER", &grand), 1); // only direct children of B
}

// Text, comments and processing instructions are passed over, so an element holding only those has
// no first child here.
TEST(VxlDom, GetFirstChild) {
    VxlTestDom dom("<A>text<!-- c --><?pi x?></A>");
    DOMElement* out = nullptr;
    EXPECT_EQ(getFirstChild(dom.root(), &out), 0);
    VxlTestDom dom2("<A>text<X/><Y/></A>");
    ASSERT_EQ(getFirstChild(dom2.root(), &out), 1);
    EXPECT_EQ(COruUString(reinterpret_cast<const UChar*>(out->getTagName())), COruUString(u"X"));
}

TEST(VxlDom, ReadPoint) {
    TOruRef<CFormatter> f(new CFormatter());
    VxlTestDom dom("<R><P x='1.5' y='2.5'/><P x='1.5'/><P x='abc' y='1'/></R>");
    DOMElement* p = nullptr;
    ASSERT_EQ(getFirstChild(dom.root(), &p), 1);
    // The starting values 9, 9 differ from those in the input, so any coordinate that is written
    // becomes visible.
    COruPt pt(9, 9);
    EXPECT_EQ(readPoint(&pt, p, f.get()), 1);
    EXPECT_EQ(pt.x, 1.5);
    EXPECT_EQ(pt.y, 2.5);
    COruPt keep(9, 9);
    // The cast holds because the literal has no white space between the P elements; a blank there
    // would make the next sibling a text node.
    DOMElement* second = static_cast<DOMElement*>(p->getNextSibling());
    EXPECT_EQ(readPoint(&keep, second, f.get()), 0);
    EXPECT_EQ(keep.x, 9);
    DOMElement* third = static_cast<DOMElement*>(second->getNextSibling());
    // A value that is not a number fails the same way as a missing attribute, and x keeps its 9.
    EXPECT_EQ(readPoint(&keep, third, f.get()), 0);
    EXPECT_EQ(keep.x, 9);
}

// Text nodes are written as they are, so a less-than sign in text comes back raw, while in an
// attribute value it is escaped again. An element without children is written in the short form.
TEST(VxlDom, WritesNodes) {
    struct Case {
        const char* xml;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"<A v='a&lt;b'>a&lt;b</A>", u"<A v=\"a&lt;b\">a<b</A>"},
        {"<A></A>", u"<A/>"},
        {"<A><![CDATA[x<y]]><!--c--><?t d?></A>", u"<A><![CDATA[x<y]]><!--c--><?t d?></A>"},
        {"<A>\n <B/>\n</A>", u"<A>\n <B/>\n</A>"},
    };
    for (const Case& c : cases) {
        VxlTestDom dom(c.xml);
        icu::UnicodeString out;
        toString(out, dom.root());
        EXPECT_EQ(out, icu::UnicodeString(c.expected)) << c.xml;
    }
    VxlTestDom dom("<A/>");
    icu::UnicodeString out;
    // Passing the document node instead of its root adds the XML declaration and a line end in
    // front.
    toString(out, dom.doc());
    EXPECT_EQ(out, icu::UnicodeString(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<A/>"));
    icu::UnicodeString esc(u"x");
    // Appends to what the string already holds, so the leading x has to survive.
    appendEscaped(esc, COruUString(u"<&>"));
    EXPECT_EQ(esc, icu::UnicodeString(u"x&lt;&amp;&gt;"));
}

TEST(VxlDom, DeepTreesAreWrittenWhole) {
    // Far deeper than a request may nest: nothing of it is dropped.
    const int depth = 2000;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<a>";
    for (int i = 0; i < depth; ++i)
        xml += "</a>";
    VxlTestDom dom(xml);
    icu::UnicodeString out;
    toString(out, dom.root());
    std::string expected;
    // The innermost element is empty and written in the short form, so depth 2000 gives 1999
    // opening tags, one short tag and 1999 closing tags.
    for (int i = 1; i < depth; ++i)
        expected += "<a>";
    expected += "<a/>";
    for (int i = 1; i < depth; ++i)
        expected += "</a>";
    EXPECT_EQ(out, icu::UnicodeString::fromUTF8(expected));
}

// TAB, LF and CR in attribute values are written as character references:
// written raw, a reader turns them into blanks.
TEST(VxlDom, AttributeLineBreaksSurviveARoundTrip) {
    const char* xml = "<A where='X = &apos;a&#9;b&#10;c&#13;d&apos;'>t\tu</A>";
    VxlTestDom dom(xml);
    icu::UnicodeString out;
    toString(out, dom.root());
    EXPECT_EQ(out, icu::UnicodeString(u"<A where=\"X = &apos;a&#9;b&#10;c&#13;d&apos;\">t\tu</A>"));
    std::string again;
    out.toUTF8String(again);
    // Parsing the output again shows that the references turn back into the original tab, line
    // feed and carriage return. The tab in the element's text needs no reference and is written
    // raw.
    VxlTestDom reread(again);
    EXPECT_EQ(
        icu::UnicodeString(reinterpret_cast<const UChar*>(reread.root()->getAttribute(u"where"))),
        icu::UnicodeString(u"X = 'a\tb\nc\rd'"));
    icu::UnicodeString esc;
    appendEscaped(esc, COruUString(u"1\t2\r\n3"));
    EXPECT_EQ(esc, icu::UnicodeString(u"1&#9;2&#13;&#10;3"));
}

// The helpers are exported under their plain names, as other libraries and
// tools look them up.
TEST(VxlDom, FreeFunctionsHavePlainNames) {
    for (const char* name : {"findChild", "getFirstChild", "readPoint", "toString", "appendEscaped",
                             "printPolygon", "printPolyline", "printMultiPoint"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

} // namespace
