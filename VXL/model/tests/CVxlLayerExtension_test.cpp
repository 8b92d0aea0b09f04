// Layer extensions and geocoding styles: what the nodes keep of parsed
// EXTENSION elements and the GCSTYLE and EXTENSION fragments they write.
#include <gtest/gtest.h>

#include <string>

#include "CVxlGeoStyle.h"
#include "CVxlLayerExtension.h"
#include "CVxlLayerExtensionGC.h"
#include "CVxlLayerGCExtension.h"
#include "CVxlLayerUnknownExtension.h"
#include "VelMapUnits.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"
#include "VxlTestDom.h"

namespace {

// A parsed element of kind T, read from `xml` with the test context.
template <class T> struct Parsed {
    // Reading happens in the constructor, but its status is only stored: a constructor can't use
    // the ASSERT macros, so each test checks the status itself.
    explicit Parsed(const std::string& xml) : dom(xml) {
        element.reset(new T(c.ctx));
        status = element->read(dom.root());
    }
    // The order of the members matters. The context and the document are built before the element
    // that needs them and are destroyed after it.
    VxlTestContext c;
    VxlTestDom dom;
    TOruRef<T> element;
    int status;
};

// Pastes the attributes into the GCSTYLE tag as they are, so they must be well-formed and quoted.
// The style has two fields, STREET at index 0 and ZONE at index 1, which the tests rely on.
std::string gcExtension(const std::string& styleAttrs, const char* type = "geocode") {
    return std::string("<EXTENSION type='") + type + "'><GCSTYLE name='US Streets' " + styleAttrs +
           "><GCFIELD id='STREET' name='FULLNAME'/><GCFIELD id='ZONE' name='ZIP'/></GCSTYLE>"
           "</EXTENSION>";
}

// The style is read from the extension element around it, not from a GCSTYLE element. The two
// fields in the input don't show in the text: the expected fragments hold attributes only.
std::string styleText(const std::string& styleAttrs) {
    Parsed<CVxlLayerGCExtension> p(gcExtension(styleAttrs));
    EXPECT_EQ(p.status, VXL_SUCCESS) << styleAttrs;
    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    EXPECT_TRUE(style->read(p.element.get()));
    COruUString out;
    style->toString(out);
    return vxlUtf8(out);
}

// Takes the expected unit name from the library's own table, so the tests follow its spelling and
// don't repeat it. Input in another case, such as 'Meters', still has to come out as that name.
std::string unitName(int code) {
    COruUString name;
    veloru_getNameFromUnit(code, name);
    return vxlUtf8(name);
}

TEST(CVxlGeoStyle, WrittenAttributesFollowWhatWasGiven) {
    const struct {
        const char* attrs;
        // A string and not a literal, because some rows insert unitName at run time. Offsets are
        // written with six decimals, so 12.5 becomes 12.500000, while the sensitivity stays a
        // whole number.
        std::string written;
    } rows[] = {
        {"", "<GCSTYLE name=\"US Streets\" />"},
        // 0 is a sensitivity; only the absent one (-1) is left out.
        {"spellingsensitivity='0'", "<GCSTYLE name=\"US Streets\" spellingsensitivity=\"0\" />"},
        {"spellingsensitivity='80'", "<GCSTYLE name=\"US Streets\" spellingsensitivity=\"80\" />"},
        // A side offset of 0 leaves out both side-offset attributes.
        {"sideoffset='0' sideoffsetunits='meters'", "<GCSTYLE name=\"US Streets\" />"},
        {"sideoffset='12.5' sideoffsetunits='Meters'",
         "<GCSTYLE name=\"US Streets\" sideoffset=\"12.500000\" sideoffsetunits=\"" +
             unitName(ORU_UNIT_METERS) + "\" />"},
        // A unit name nobody knows reads as code 0, which has no name.
        {"sideoffset='3' sideoffsetunits='furlongs'",
         "<GCSTYLE name=\"US Streets\" sideoffset=\"3.000000\" sideoffsetunits=\"\" />"},
        {"endoffset='2.25'", "<GCSTYLE name=\"US Streets\" endoffset=\"2.250000\" />"},
        {"endoffset='-1'", "<GCSTYLE name=\"US Streets\" />"},
        {"spellingsensitivity='60' sideoffset='1' sideoffsetunits='feet' endoffset='4'",
         "<GCSTYLE name=\"US Streets\" spellingsensitivity=\"60\" sideoffset=\"1.000000\" "
         "sideoffsetunits=\"" +
             unitName(ORU_UNIT_FEET) + "\" endoffset=\"4.000000\" />"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.attrs);
        EXPECT_EQ(styleText(row.attrs), row.written);
    }
}

TEST(CVxlGeoStyle, KeepsValuesAndFieldsInOrder) {
    Parsed<CVxlLayerGCExtension> p(gcExtension(
        "spellingsensitivity='75' sideoffset='10' sideoffsetunits='feet' endoffset='3'"));
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    ASSERT_TRUE(style->read(p.element.get()));
    EXPECT_EQ(vxlUtf8(*style->getName()), "US Streets");
    EXPECT_EQ(style->getSpellingSensitivity(), 75);
    EXPECT_DOUBLE_EQ(style->getSideOffset(), 10.0);
    EXPECT_EQ(style->getSideOffsetUnits(), ORU_UNIT_FEET);
    EXPECT_DOUBLE_EQ(style->getEndOffset(), 3.0);
    ASSERT_EQ(style->getFieldCount(), 2);
    COruUString id, name;
    // Index 1 is asked before index 0, so the result can't come from reading the fields in
    // sequence. Both calls overwrite the same two strings.
    ASSERT_TRUE(style->getField(id, name, 1));
    EXPECT_EQ(vxlUtf8(id), "ZONE");
    EXPECT_EQ(vxlUtf8(name), "ZIP");
    ASSERT_TRUE(style->getField(id, name, 0));
    EXPECT_EQ(vxlUtf8(id), "STREET");
    EXPECT_EQ(vxlUtf8(name), "FULLNAME");
}

// A style read twice holds the fields of the last element once, not doubled,
// and nothing that only the first element gave.
TEST(CVxlGeoStyle, ReadingAgainReplacesWhatWasRead) {
    // Gives two fields, a sensitivity and a side offset, while the second element has one field
    // and none of these attributes; whatever survives the second read shows up as a leftover.
    Parsed<CVxlLayerGCExtension> first(gcExtension("spellingsensitivity='80' sideoffset='5'"));
    Parsed<CVxlLayerGCExtension> second(
        "<EXTENSION type='geocode'><GCSTYLE name='Zones'><GCFIELD id='ZONE' name='ZIP'/>"
        "</GCSTYLE></EXTENSION>");
    ASSERT_EQ(first.status, VXL_SUCCESS);
    ASSERT_EQ(second.status, VXL_SUCCESS);
    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    EXPECT_TRUE(style->read(first.element.get()));
    // The same element again on purpose: a read that appended would now count four fields.
    EXPECT_TRUE(style->read(first.element.get()));
    EXPECT_EQ(style->getFieldCount(), 2);
    EXPECT_TRUE(style->read(second.element.get()));
    EXPECT_EQ(style->getFieldCount(), 1);
    COruUString id, name;
    EXPECT_TRUE(style->getField(id, name, 0));
    EXPECT_EQ(vxlUtf8(id), "ZONE");
    // -1 and 0.0 are the values of a style without these attributes, so the 80 and the 5 from the
    // first element are gone.
    EXPECT_EQ(style->getSpellingSensitivity(), -1);
    EXPECT_EQ(style->getSideOffset(), 0.0);
    COruUString out;
    style->toString(out);
    EXPECT_EQ(vxlUtf8(out), "<GCSTYLE name=\"Zones\" />");
}

TEST(CVxlGeoStyle, FieldOutsideTheListChangesNothing) {
    TOruRef<CVxlGeoStyle> empty(new CVxlGeoStyle());
    EXPECT_EQ(empty->getSpellingSensitivity(), -1);
    EXPECT_EQ(empty->getSideOffsetUnits(), 0);
    COruUString id("keep-id"), name("keep-name");
    // On failure the two output strings keep what the caller had in them, so the return value is
    // the only sign that nothing was found.
    EXPECT_FALSE(empty->getField(id, name, 0));
    EXPECT_EQ(vxlUtf8(id), "keep-id");
    EXPECT_EQ(vxlUtf8(name), "keep-name");
    empty.reset();

    Parsed<CVxlLayerGCExtension> p(gcExtension(""));
    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    ASSERT_TRUE(style->read(p.element.get()));
    // One below the list, the first index past its two fields, and one far beyond.
    for (int index : {-1, 2, 1000}) {
        EXPECT_FALSE(style->getField(id, name, index)) << index;
        EXPECT_EQ(vxlUtf8(id), "keep-id");
    }
}

TEST(CVxlGeoStyle, NameIsEscapedSoTheFragmentStaysXml) {
    VxlTestContext c;
    VxlTestDom dom("<EXTENSION type='geocode'><GCSTYLE name='A &quot;&amp;&lt; B'>"
                   "<GCFIELD id='X' name='Y'/></GCSTYLE></EXTENSION>");
    TOruRef<CVxlLayerGCExtension> element(new CVxlLayerGCExtension(c.ctx));
    ASSERT_EQ(element->read(dom.root()), VXL_SUCCESS);
    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    ASSERT_TRUE(style->read(element.get()));
    // The node keeps the name unescaped, as the parser delivered it. Escaping belongs to toString;
    // a name stored escaped would be escaped twice on output.
    EXPECT_EQ(vxlUtf8(*style->getName()), "A \"&< B");
    COruUString out;
    style->toString(out);
    EXPECT_EQ(vxlUtf8(out), "<GCSTYLE name=\"A &quot;&amp;&lt; B\" />");
}

TEST(CVxlLayerExtensionGC, WritesTypeAsReadAroundTheStyle) {
    // The capital G is the point: the type is accepted for a geocoding extension and must come
    // back in the case it was given.
    Parsed<CVxlLayerGCExtension> p(gcExtension("spellingsensitivity='0'", "Geocode"));
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlLayerExtensionGC> node(new CVxlLayerExtensionGC());
    ASSERT_TRUE(node->read(p.element.get()));
    EXPECT_EQ(vxlUtf8(*node->getType()), "Geocode");
    COruUString out;
    node->toString(out);
    // The extension puts its own lines around the style's fragment, each but the last ending in
    // \r\n.
    EXPECT_EQ(vxlUtf8(out), "<EXTENSION type=\"Geocode\" >\r\n"
                            "<GCSTYLE name=\"US Streets\" spellingsensitivity=\"0\" />\r\n"
                            "</EXTENSION>");
    TOruRef<CVxlGeoStyle> style(node->getGeoStyle());
    ASSERT_NE(style.get(), nullptr);
    EXPECT_EQ(style->getFieldCount(), 2);
}

TEST(CVxlLayerExtensionGC, OtherExtensionsAreRefused) {
    // An extension of another kind that itself reads without error, so the refusals below are due
    // to its type and not to a failed parse.
    Parsed<CVxlLayerUnknownExtension> p("<EXTENSION type='custom'><X a='1'/></EXTENSION>");
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlLayerExtensionGC> node(new CVxlLayerExtensionGC());
    EXPECT_FALSE(node->read(p.element.get()));
    EXPECT_FALSE(node->read(nullptr));
    EXPECT_EQ(node->getGeoStyle(), nullptr);
    // Without a style the element is still written whole.
    COruUString out;
    node->toString(out);
    // The refused element leaves nothing behind: the type is empty, not 'custom'.
    EXPECT_EQ(vxlUtf8(out), "<EXTENSION type=\"\" >\r\n</EXTENSION>");
    node.reset();

    TOruRef<CVxlGeoStyle> style(new CVxlGeoStyle());
    // The style checks the kind of element for itself and does not depend on the extension node to
    // do it.
    EXPECT_FALSE(style->read(p.element.get()));
    EXPECT_FALSE(style->read(nullptr));
}

TEST(CVxlLayerExtension, KeepsTypeAndTheElementAsWritten) {
    const char* xmls[] = {
        "<EXTENSION type='custom'><X a='1'>text</X></EXTENSION>",
        "<EXTENSION type='Something Else'/>",
    };
    for (const char* xml : xmls) {
        SCOPED_TRACE(xml);
        Parsed<CVxlLayerUnknownExtension> p(xml);
        ASSERT_EQ(p.status, VXL_SUCCESS);
        COruUString expected;
        // The expected text comes from the element's own toString, so the test asks only that the
        // node keeps it unchanged, whatever the layout.
        p.element->toString(expected, nullptr);
        TOruRef<CVxlLayerExtension> node(new CVxlLayerExtension());
        ASSERT_TRUE(node->read(p.element.get()));
        EXPECT_EQ(vxlUtf8(*node->getType()), vxlUtf8(p.element->getType()->getString()));
        // The text already in the string must survive: toString appends and does not replace, so
        // callers can build a document piece by piece.
        COruUString out("before|");
        node->toString(out);
        EXPECT_EQ(vxlUtf8(out), "before|" + vxlUtf8(expected));
    }
}

TEST(CVxlLayerExtension, ReadsAGeocodingExtensionAsAnyOther) {
    // The general node takes the geocoding kind too, whereas CVxlLayerExtensionGC refuses the
    // unknown kind. Which node to create for a geocoding extension is therefore the caller's
    // choice.
    Parsed<CVxlLayerGCExtension> p(gcExtension(""));
    TOruRef<CVxlLayerExtension> node(new CVxlLayerExtension());
    ASSERT_TRUE(node->read(p.element.get()));
    EXPECT_EQ(vxlUtf8(*node->getType()), "geocode");
    COruUString expected, out;
    p.element->toString(expected, nullptr);
    node->toString(out);
    EXPECT_EQ(vxlUtf8(out), vxlUtf8(expected));
    // Asked after a read that worked: null is refused here as well and must not pass for success
    // because the node already has content.
    EXPECT_FALSE(node->read(nullptr));
}

} // namespace
