// Documents read and edited through the DOM wrapper: a raster object's
// metadata loaded from memory, elements found by name and namespace, their
// texts and attributes read as numbers, missing elements and refused edits
// thrown by name, nodes removed, replaced, appended and copied in from
// another document, and a document wrapped without being owned.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OracleXMLDoc.h"

namespace {

const char kMetadata[] = "<georasterMetadata xmlns=\"http://xmlns.example/georaster\">"
                         "<objectInfo><rasterType>21001</rasterType><ID>12abc</ID></objectInfo>"
                         "<rasterInfo><cellRepresentation>UNDEFINED</cellRepresentation>"
                         "<cellDepth>8BIT_U</cellDepth><totalDimensions>3</totalDimensions>"
                         "<dimensionSize type=\"ROW\"><size>512</size></dimensionSize>"
                         "<dimensionSize type=\"COLUMN\"><size>256</size></dimensionSize>"
                         "<dimensionSize type=\"BAND\"><size>3</size></dimensionSize>"
                         "<ULTCoordinate row=\"0\" column=\"-4\"/><scale>0.25</scale></rasterInfo>"
                         "</georasterMetadata>";
const char kNs[] = "http://xmlns.example/georaster";

struct Doc {
    OracleXMLDoc doc;
    xmlerr error = 0;
    explicit Doc(const char* text)
        : doc(nullptr, const_cast<char*>(text), long(std::strlen(text)), &error) {}
};

std::string thrownBy(void (*edit)(OracleXMLDoc&), OracleXMLDoc& d) {
    try {
        edit(d);
    } catch (const char* name) {
        return name;
    }
    return "";
}

} // namespace

TEST(OracleXMLDoc, ElementTextsAndAttributesAreReadAsNumbers) {
    Doc m(kMetadata);
    ASSERT_EQ(m.error, 0);
    ASSERT_NE(m.doc.document(), nullptr);
    OracleXMLDoc& d = m.doc;
    EXPECT_EQ(d.getNodeValueInteger("rasterType", kNs), 21001);
    // The digits before the first letter.
    EXPECT_EQ(d.getNodeValueInteger("ID", kNs), 12);
    EXPECT_EQ(d.getNodeValueDouble("scale", kNs), 0.25);
    // The sizes by index in the whole document and below one element.
    xmlnodelist* sizes = d.getNodeList("dimensionSize", kNs);
    ASSERT_EQ(OracleXMLDoc::getNodeListSize(sizes), 3);
    const long want[] = {512, 256, 3};
    for (long i = 0; i < 3; ++i) {
        xmlnode* size = OracleXMLDoc::getNode(sizes, i);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(d.getNodeValueInteger("size", kNs, size), want[i]);
    }
    EXPECT_EQ(OracleXMLDoc::getNode(sizes, 3), nullptr);
    xmlnode* corner = d.getNode("ULTCoordinate", kNs);
    EXPECT_EQ(OracleXMLDoc::getAttrValueInteger(corner, "column"), -4);
    EXPECT_EQ(OracleXMLDoc::getAttrValueDouble(corner, "row"), 0.0);
    // Names without a namespace match the qualified name as written.
    EXPECT_EQ(d.getNodeValueInteger("totalDimensions"), 3);
    // A missing element throws the method's name.
    EXPECT_EQ(thrownBy([](OracleXMLDoc& x) { x.getNodeValueInteger("blockSize", kNs); }, d),
              "OracleXMLDoc::getNodeValueInteger()");
    EXPECT_EQ(thrownBy([](OracleXMLDoc& x) { x.getNodeValueDouble("blockSize", kNs); }, d),
              "OracleXMLDoc::getNodeValueDouble()");
}

TEST(OracleXMLDoc, NodesAreRemovedReplacedAppendedAndCopiedIn) {
    Doc m(kMetadata);
    OracleXMLDoc& d = m.doc;
    Doc other("<georasterMetadata xmlns=\"http://xmlns.example/georaster\"><scale>4.5</scale>"
              "<layerInfo><layerDimension>BAND</layerDimension></layerInfo></georasterMetadata>");
    ASSERT_EQ(other.error, 0);
    // The other document's scale in the place of ours.
    xmlnode* scale = d.importNode(other.doc, "scale", kNs);
    ASSERT_NE(scale, nullptr);
    d.replaceChild(d.getNode("scale", kNs), scale);
    EXPECT_EQ(d.getNodeValueDouble("scale", kNs), 4.5);
    EXPECT_EQ(OracleXMLDoc::getNodeListSize(d.getNodeList("scale", kNs)), 1);
    // Its layer information appended under the root.
    xmlnode* layer = d.importNode(other.doc, "layerInfo", kNs);
    xmlnode* root = d.getNode("georasterMetadata", kNs);
    d.appendChild(root, layer);
    EXPECT_NE(d.getNode("layerDimension", kNs), nullptr);
    // The band size removed.
    d.removeChild(OracleXMLDoc::getNode(d.getNodeList("dimensionSize", kNs), 2));
    EXPECT_EQ(OracleXMLDoc::getNodeListSize(d.getNodeList("dimensionSize", kNs)), 2);
    // Nothing to copy in, and edits that yield no node.
    EXPECT_EQ(d.importNode(other.doc, "cellDepth", kNs), nullptr);
    EXPECT_EQ(thrownBy([](OracleXMLDoc& x) { x.removeChild(x.document()); }, d),
              "OracleXMLDoc::removeChild()");
    EXPECT_EQ(thrownBy([](OracleXMLDoc& x) { x.replaceChild(nullptr, x.document()); }, d),
              "OracleXMLDoc::replaceChild()");
    EXPECT_EQ(thrownBy([](OracleXMLDoc& x) { x.appendChild(x.document(), nullptr); }, d),
              "OracleXMLDoc::appendChild()");
}

TEST(OracleXMLDoc, ATextThatDoesNotParseGivesNoDocumentAndAWrappedOneStaysItsOwners) {
    for (const char* bad : {"<a><b></a>", "",
                            "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]>"
                            "<a>&e;</a>"}) {
        SCOPED_TRACE(bad);
        xmlerr error = 0;
        xmlnode* doc =
            OracleXMLDoc::create(nullptr, &error, const_cast<char*>(bad), long(std::strlen(bad)));
        if (doc == nullptr) {
            EXPECT_NE(error, 0);
            continue;
        }
        // An external entity is never read.
        OracleXMLDoc wrapped(nullptr, doc);
        EXPECT_EQ(wrapped.getNodeValueInteger("a"), 0);
    }
    xmlerr error = 0;
    xmlnode* doc = OracleXMLDoc::create(nullptr, &error, const_cast<char*>(kMetadata),
                                        long(std::strlen(kMetadata)));
    ASSERT_NE(doc, nullptr);
    {
        OracleXMLDoc wrapped(nullptr, doc);
        EXPECT_EQ(wrapped.getNodeValueInteger("cellDepth", kNs), 8);
    }
    // Still there once the wrapper is gone; freed by its owner.
    OracleXMLDoc owner(nullptr, doc);
    EXPECT_EQ(owner.getNodeValueInteger("rasterType", kNs), 21001);
    OracleXMLDoc::release(doc);
}
