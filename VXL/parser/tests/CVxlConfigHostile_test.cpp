// Hostile input for the configuration elements that keep their element as
// received: deep nesting, markup and passwords.
#include <gtest/gtest.h>

#include "CVxlLayerUnknownExtension.h"
#include "CVxlLegend.h"
#include "CVxlWorkspaceImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// `outer` holding `levels` nested elements below it.
std::string nested(const std::string& outer, int levels) {
    // Each D adds one level, so the depth below the outer element equals `levels`. The name and
    // type are there so that a refusal in the tests below comes from the depth and not from a
    // missing attribute.
    std::string xml = "<" + outer + " name='n' type='t'>";
    for (int i = 0; i < levels; ++i)
        xml += "<D>";
    for (int i = 0; i < levels; ++i)
        xml += "</D>";
    // The end tag may hold only the element name, so anything from the first blank of `outer` on
    // is cut off.
    return xml + "</" + outer.substr(0, outer.find(' ')) + ">";
}

// Only elements count as levels, and the deepest branch decides; text and comments add nothing. A
// root without child elements has depth 0.
TEST(VxlSubtreeDepth, CountsElementLevels) {
    struct {
        const char* xml;
        int depth;
    } rows[] = {
        {"<A/>", 0},
        {"<A>text</A>", 0},
        {"<A><B/><C/></A>", 1},
        {"<A><B><C/></B><D/></A>", 2},
        {"<A><B/><C><D><E/></D></C></A>", 3},
        {"<A><!-- c --><B>t<C/>t</B></A>", 2},
    };
    for (const auto& row : rows) {
        VxlTestDom dom(row.xml);
        EXPECT_EQ(vxlSubtreeDepth(dom.root(), 100), row.depth) << row.xml;
    }
    VxlTestDom deep(nested("A", 10000));
    // Counting stops one step past the limit: 10000 levels with a limit of 50 give 51. The result
    // says that the limit is exceeded, not by how much.
    EXPECT_EQ(vxlSubtreeDepth(deep.root(), 50), 51);
}

// The object is written even after a refused read, so toString has to cope with that state as
// well. The document outlives the writing.
template <class T> int readNested(const std::string& outer, int levels) {
    VxlTestContext c;
    VxlTestDom dom(nested(outer, levels));
    TOruRef<T> object(new T(c.ctx));
    int status = object->read(dom.root());
    COruUString out;
    object->toString(out, nullptr);
    return status;
}

// Tests both sides of the limit: a depth of exactly VXL_MAX_ELEMENT_DEPTH is still accepted, one
// level more is a failure.
TEST(CVxlConfigHostile, DeepElementsAreRefused) {
    EXPECT_EQ(readNested<CVxlWorkspaceImpl>("SHAPEWORKSPACE", VXL_MAX_ELEMENT_DEPTH), VXL_SUCCESS);
    EXPECT_EQ(readNested<CVxlWorkspaceImpl>("SHAPEWORKSPACE", VXL_MAX_ELEMENT_DEPTH + 1),
              VXL_FAILURE);
    EXPECT_EQ(readNested<CVxlWorkspaceImpl>("SHAPEWORKSPACE", 10000), VXL_FAILURE);
    EXPECT_EQ(readNested<CVxlLegend>("LEGEND", VXL_MAX_ELEMENT_DEPTH), VXL_SUCCESS);
    EXPECT_EQ(readNested<CVxlLegend>("LEGEND", 10000), VXL_FAILURE);
    EXPECT_EQ(readNested<CVxlLayerUnknownExtension>("EXTENSION", VXL_MAX_ELEMENT_DEPTH),
              VXL_SUCCESS);
    EXPECT_EQ(readNested<CVxlLayerUnknownExtension>("EXTENSION", 10000), VXL_FAILURE);
}

TEST(CVxlConfigHostile, KeptTextCannotCloseItsElement) {
    VxlTestContext c;
    // After parsing, the name and the text contain real quotes and angle brackets. Written back
    // unescaped, they would end the element early and add a LAYER.
    const char* xml = "<ZELWORKSPACE name='z&quot;&gt;&lt;/ZELWORKSPACE&gt;'>"
                      "&lt;/ZELWORKSPACE&gt;&lt;LAYER id=&quot;x&quot;/&gt;</ZELWORKSPACE>";
    std::string written;
    ASSERT_EQ(vxlReadWrite<CVxlWorkspaceImpl>(c.ctx, xml, written), VXL_SUCCESS);
    // Exactly one start and one end tag survive as markup.
    EXPECT_EQ(written.find("<LAYER"), std::string::npos) << written;
    // The first and the last match are at the same place only if there is a single end tag.
    EXPECT_EQ(written.find("</ZELWORKSPACE>"), written.rfind("</ZELWORKSPACE>")) << written;
    // The 6 skips the characters of name=" itself. The next quote must be the one that closes the
    // start tag, so no raw quote is left inside the value.
    EXPECT_EQ(written.find('"', written.find("name=\"") + 6), written.find("\">")) << written;
}

} // namespace
