/*
 * Reads ENVELOPE elements into CVxlEnvelope nodes and checks the text and the geometry objects the
 * nodes give back. readEnvelope takes XML through a parsed document and an element object to a
 * node, and info asks that node for its line of text. The number format decides which text comes
 * out: with one, the attributes are written anew and end in a line break; with null, the result
 * equals toString. A node that has read nothing answers with null objects and empty text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unicode/numfmt.h>

#include "CVxlEnvelope.h"
#include "CVxlEnvelopeImpl.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"
#include "VxlTestDom.h"

namespace {

// Only the node leaves this function. The element reference, the document and the context go at
// the return, in that order, so the element goes before what it was built from.
TOruRef<CVxlEnvelope> readEnvelope(const char* xml) {
    VxlTestContext c;
    VxlTestDom dom(xml);
    TOruRef<CVxlEnvelopeImpl> element(new CVxlEnvelopeImpl(c.ctx));
    EXPECT_EQ(element->read(dom.root()), VXL_SUCCESS) << xml;
    TOruRef<CVxlEnvelope> node(new CVxlEnvelope());
    EXPECT_TRUE(node->read(element.get()));
    return node;
}

// The US locale fixes the decimal point, and grouping is off so that 1234.5 prints as 1234.5 and
// not 1,234.5.
std::unique_ptr<icu::NumberFormat> plainFormat() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(
        icu::NumberFormat::createInstance(icu::Locale::getUS(), status));
    f->setGroupingUsed(false);
    f->setMaximumFractionDigits(6);
    return f;
}

std::string info(CVxlEnvelope* node, icu::NumberFormat* f) {
    COruUString out;
    node->getInfo(out, f);
    return vxlUtf8(out);
}

TEST(CVxlEnvelope, InfoLineWithAndWithoutName) {
    auto f = plainFormat();
    struct {
        const char* xml;
        const char* expected;
    } rows[] = {
        {"<ENVELOPE minx='-10' miny='2.5' maxx='30' maxy='12'/>",
         "<ENVELOPE minx=\"-10\" miny=\"2.5\" maxx=\"30\" maxy=\"12\" />\r\n"},
        {"<ENVELOPE minx='0' miny='0' maxx='1' maxy='2' name='Initial_Extent'/>",
         "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"2\" name=\"Initial_Extent\" />\r\n"},
        // A name is written escaped, whatever the request put in it.
        {"<ENVELOPE minx='0' miny='0' maxx='1' maxy='2' name='A&amp;B &quot;x&quot; &lt;y&gt;'/>",
         "<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"1\" maxy=\"2\" "
         "name=\"A&amp;B &quot;x&quot; &lt;y&gt;\" />\r\n"},
    };
    for (const auto& row : rows) {
        TOruRef<CVxlEnvelope> node(readEnvelope(row.xml));
        EXPECT_EQ(info(node.get(), f.get()), row.expected);
        // Without a format the element text as read.
        COruUString text;
        node->toString(text);
        EXPECT_EQ(info(node.get(), nullptr), vxlUtf8(text));
        EXPECT_FALSE(text.isEmpty());
    }
}

TEST(CVxlEnvelope, GeometryAndEnvelope) {
    TOruRef<CVxlEnvelope> node(readEnvelope("<ENVELOPE minx='1' miny='2' maxx='3' maxy='5'/>"));
    TOruRef<IOruEnvelope> e(node->getOruEnvelope());
    ASSERT_NE(e.get(), nullptr);
    EXPECT_DOUBLE_EQ(e->getMinX(), 1.0);
    EXPECT_DOUBLE_EQ(e->getHeight(), 3.0);
    e.reset();
    TOruRef<IOruGeometry> g(node->getOruGeometry());
    EXPECT_NE(g.get(), nullptr);
    g.reset();
    EXPECT_FALSE(node->setOruGeometry(nullptr));
    node.reset();

    TOruRef<CVxlEnvelope> empty(new CVxlEnvelope());
    EXPECT_FALSE(empty->read(nullptr));
    EXPECT_EQ(empty->getOruEnvelope(), nullptr);
    EXPECT_EQ(empty->getOruGeometry(), nullptr);
    EXPECT_EQ(info(empty.get(), plainFormat().get()), "");
}

} // namespace
