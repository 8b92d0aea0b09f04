/*
 * Exercises CVxlWorkspaceImpl by reading a workspace element from a small parsed document and
 * checking the status, the text written back and the DOM node the object holds. The reading tests
 * pass a context and a parsed element through read(), then ask the getters, toString() or
 * getNode() what was retained. Two of them let the source document go out of scope between read()
 * and the checks, so they rely on the object having its own copy of the element. Results depend on
 * the tag as well as the attributes, since the name requirement and the index directory default
 * differ between workspace kinds.
 */
#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include "CVxlWorkspaceImpl.h"
#include "VxlDom.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// A null written text means only the status is checked. The first row goes in as name, directory,
// codepage and comes back as codepage, directory, name, so expected text must follow the order of
// the DOM's attributes, not that of the request.
const VxlCase kWorkspaces[] = {
    {"<SHAPEWORKSPACE name='shp' directory='/data' codepage='1252'/>", VXL_SUCCESS,
     " <SHAPEWORKSPACE codepage=\"1252\" directory=\"/data\" name=\"shp\"/>\r\n"},
    // Children and attributes the object does not read come back as received.
    {"<IMAGEWORKSPACE name='img'><X a='1'>t</X></IMAGEWORKSPACE>", VXL_SUCCESS,
     " <IMAGEWORKSPACE name=\"img\"><X a=\"1\">t</X></IMAGEWORKSPACE>\r\n"},
    {"<VELMAPWORKSPACE file='a.vmd'/>", VXL_SUCCESS, " <VELMAPWORKSPACE file=\"a.vmd\"/>\r\n"},
    {"<SHAPEWORKSPACE directory='/data'/>", VXL_WORKSPACE_NAMENOTFOUND, nullptr},
    {"<SHAPEWORKSPACE name=''/>", VXL_SUCCESS, " <SHAPEWORKSPACE name=\"\"/>\r\n"},
    // No geoindexdir is added to the text of an engine workspace.
    {"<zelworkspace name='z'/>", VXL_SUCCESS, " <zelworkspace name=\"z\"/>\r\n"},
    // Markup in values and text cannot escape the element.
    {"<SHAPEWORKSPACE name='a&quot;/&gt;&lt;x'>&lt;b&gt;&amp;</SHAPEWORKSPACE>", VXL_SUCCESS,
     " <SHAPEWORKSPACE name=\"a&quot;/&gt;&lt;x\">&lt;b&gt;&amp;</SHAPEWORKSPACE>\r\n"},
};

TEST(CVxlWorkspaceImpl, Cases) {
    VxlTestContext c;
    for (const VxlCase& row : kWorkspaces) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlWorkspaceImpl>(c.ctx, row.xml, written), row.status) << row.xml;
        if (row.written) {
            EXPECT_EQ(written, row.written) << row.xml;
        }
    }
}

TEST(CVxlWorkspaceImpl, NameRules) {
    VxlTestContext c;
    // An empty name passes read() but counts as unset, and VELMAPWORKSPACE passes without one. For
    // the engine tag, matched in any case, a missing or empty geoindexdir both give /tmp; other
    // kinds leave it unset.
    struct {
        const char* xml;
        int nameSet;
        const char* geoIndexDir; // null: unset
        bool zel;
    } rows[] = {
        {"<VELMAPWORKSPACE/>", 0, nullptr, false},
        {"<SHAPEWORKSPACE name='' directory='/d'/>", 0, nullptr, false},
        {"<ZELWORKSPACE name='z'/>", 1, "/tmp", true},
        {"<ZelWorkspace name='z' geoindexdir=''/>", 1, "/tmp", true},
        {"<ZELWORKSPACE name='z' geoindexdir='/idx'/>", 1, "/idx", true},
        {"<SHAPEWORKSPACE name='s'/>", 1, nullptr, false},
    };
    for (const auto& row : rows) {
        VxlTestDom dom(row.xml);
        TOruRef<CVxlWorkspaceImpl> w(new CVxlWorkspaceImpl(c.ctx));
        ASSERT_EQ(w->read(dom.root()), VXL_SUCCESS) << row.xml;
        EXPECT_EQ(w->getName()->isSet(), row.nameSet) << row.xml;
        if (row.geoIndexDir) {
            EXPECT_EQ(vxlUtf8(w->getGeoIndexDir()->getString()), row.geoIndexDir) << row.xml;
        } else {
            EXPECT_FALSE(w->getGeoIndexDir()->isSet()) << row.xml;
        }
        EXPECT_EQ(w->isZEL(), row.zel) << row.xml;
        EXPECT_EQ(vxlUtf8(w->getNodeName()->getString()), vxlUtf8(*w->getTagName()));
    }
}

TEST(CVxlWorkspaceImpl, PasswordNeverWritten) {
    VxlTestContext c;
    const char* rows[] = {
        "<ZELWORKSPACE name='z' user='u' password='S3cret'/>",
        "<ZELWORKSPACE name='z' PASSWORD='S3cret'/>",
        "<ZELWORKSPACE name='z' PassWord='S3cret'/>",
        "<ZELWORKSPACE name='z'><CONNECTION password='S3cret'/></ZELWORKSPACE>",
    };
    for (const char* xml : rows) {
        // Declared before w, so it is destroyed after w and the node copy that w holds.
        VxlXercesScope scope;
        TOruRef<CVxlWorkspaceImpl> w(new CVxlWorkspaceImpl(c.ctx));
        {
            VxlTestDom dom(xml);
            ASSERT_EQ(w->read(dom.root()), VXL_SUCCESS) << xml;
        }
        COruUString out;
        w->toString(out, nullptr);
        std::string text = vxlUtf8(out);
        EXPECT_EQ(text.find("S3cret"), std::string::npos) << text;
        EXPECT_EQ(vxlUtf8(w->getNodeString()->getString()).find("S3cret"), std::string::npos);
        // The attribute stays and only its value is emptied. Without this check, text that lost
        // the whole attribute or child element would pass too.
        EXPECT_NE(text.find("=\"\""), std::string::npos) << text;

        // The copy keeps the password for the host, after the request is gone.
        icu::UnicodeString copy;
        toString(copy, w->getNode());
        EXPECT_NE(vxlUtf8(copy).find("S3cret"), std::string::npos) << xml;
    }
}

TEST(CVxlWorkspaceImpl, CopyOutlivesRequestDocument) {
    VxlXercesScope scope;
    VxlTestContext c;
    TOruRef<CVxlWorkspaceImpl> w(new CVxlWorkspaceImpl(c.ctx));
    {
        VxlTestDom dom("<SHAPEWORKSPACE name='shp' directory='/data'/>");
        ASSERT_EQ(w->read(dom.root()), VXL_SUCCESS);
    }
    // A second document is parsed after the first is gone, so a node that still pointed into the
    // old one would be more likely to show up as wrong data.
    VxlTestDom other("<OTHER/>");
    xercesc::DOMNode* node = w->getNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getNodeType(), xercesc::DOMNode::ELEMENT_NODE);
    auto* e = static_cast<xercesc::DOMElement*>(node);
    EXPECT_EQ(vxlUtf8(icu::UnicodeString(vxlAttribute(e, u"directory"))), "/data");
    // Not inserted into its document; the request document was not changed.
    EXPECT_EQ(node->getParentNode(), nullptr);
}

TEST(CVxlWorkspaceImpl, Interfaces) {
    VxlTestContext c;
    TOruRef<CVxlWorkspaceImpl> w(new CVxlWorkspaceImpl(c.ctx));
    for (long id : {24L, 9000L, 9080L}) {
        // Each supported id must lead to the same IOruObject address, so callers can compare
        // objects by that pointer.
        TOruRef<IOruObject> o(w->queryInterface(id));
        ASSERT_EQ(o.get(), static_cast<IOruObject*>(w.get()));
    }
    EXPECT_EQ(w->queryInterface(9081), nullptr);
    EXPECT_EQ(w->clone(), nullptr);
    // Nothing has been read yet, so there is no copied node to hand out.
    EXPECT_EQ(w->getNode(), nullptr);
}

} // namespace
