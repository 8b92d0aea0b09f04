/*
 * Checks that a PROPERTIES element read from XML yields the expected map units, coordinate systems
 * and envelope, and that the node writes them back in a fixed form. Text goes through a DOM into a
 * CVxlPropertiesImpl element and from there into the CVxlProperties node under test. Getters hand
 * out references, which the tests catch in a TOruRef so that each is released. The written text
 * comes either from toString or from getInfo, whose result depends on whether a number format is
 * passed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <unicode/numfmt.h>

#include "CVxlCoordSys.h"
#include "CVxlEnvelope.h"
#include "CVxlProperties.h"
#include "CVxlPropertiesImpl.h"
#include "IOruEnvelope.h"
#include "VelMapUnits.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"
#include "VxlTestDom.h"

namespace {

// Only the node outlives this call: the element, the DOM and the context end here, so whatever a
// test reads later must be held by the node itself. The checks are EXPECT because the ASSERT
// macros return without a value and cannot be used in a function that returns one.
TOruRef<CVxlProperties> readProperties(const char* xml) {
    VxlTestContext c;
    VxlTestDom dom(xml);
    TOruRef<CVxlPropertiesImpl> element(new CVxlPropertiesImpl(c.ctx));
    EXPECT_EQ(element->read(dom.root()), VXL_SUCCESS) << xml;
    TOruRef<CVxlProperties> node(new CVxlProperties());
    EXPECT_TRUE(node->read(element.get()));
    return node;
}

// The fixed US locale keeps the decimal point independent of the machine's settings. With grouping
// off, 1000 is written as 1000 and not as 1,000, so numbers can be compared as plain text.
std::unique_ptr<icu::NumberFormat> plainFormatProperties() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(
        icu::NumberFormat::createInstance(icu::Locale::getUS(), status));
    f->setGroupingUsed(false);
    return f;
}

// Passing a null format is a case of its own: getInfo then gives the element as it was read
// instead of writing it from the kept children.
std::string info(CVxlProperties* node, icu::NumberFormat* f) {
    COruUString out;
    node->getInfo(out, f);
    return vxlUtf8(out);
}

// The element says meters, but system 4326 measures in degrees, and the system wins both in the
// getter and in the written text.
TEST(CVxlProperties, FeatureCoordSysDecidesTheMapUnits) {
    TOruRef<CVxlProperties> node(readProperties(
        "<PROPERTIES><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/><MAPUNITS units='meters'/>"
        "<FEATURECOORDSYS id='4326'/></PROPERTIES>"));
    EXPECT_EQ(node->getMapUnits(), ORU_UNIT_DECIMAL_DEGREES);
    COruUString name;
    // The unit's spelling is taken from the same name table instead of being repeated here.
    veloru_getNameFromUnit(ORU_UNIT_DECIMAL_DEGREES, name);
    auto f = plainFormatProperties();
    std::string text = info(node.get(), f.get());
    std::string line = "<MAPUNITS units=\"" + vxlUtf8(name) + "\" />\r\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("meters"), std::string::npos) << text;
    TOruRef<CVxlCoordSys> cs(node->getFeatureCoordSys());
    ASSERT_NE(cs.get(), nullptr);
    cs.reset();
    EXPECT_EQ(node->getFilterCoordSys(), nullptr);
}

TEST(CVxlProperties, MapUnitsWithoutCoordSys) {
    TOruRef<CVxlProperties> node(
        readProperties("<PROPERTIES><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>"
                       "<MAPUNITS units='feet'/></PROPERTIES>"));
    EXPECT_EQ(node->getMapUnits(), ORU_UNIT_FEET);
    // The value -1.0 stands for a tolerance that was not given.
    EXPECT_DOUBLE_EQ(node->getFilterDensifyTolerance(), -1.0);
    node->setMapUnits(ORU_UNIT_METERS);
    EXPECT_EQ(node->getMapUnits(), ORU_UNIT_METERS);
}

TEST(CVxlProperties, UnreadableFeatureCoordSysLeavesTheMapUnits) {
    // A coordinate system with no projection makes no system, and one that
    // the projection engine cannot resolve has no units: neither decides.
    const char* systems[] = {
        "<FEATURECOORDSYS datumtransformid='1188'/>",
        "<FEATURECOORDSYS id='999999'/>",
        "<FEATURECOORDSYS string='PROJCS[nothing]'/>",
    };
    for (const char* cs : systems) {
        std::string xml = "<PROPERTIES><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>"
                          "<MAPUNITS units='feet'/>" +
                          std::string(cs) + "</PROPERTIES>";
        // readProperties also expects the read to succeed, so an unusable system is passed over
        // without failing the element.
        TOruRef<CVxlProperties> node(readProperties(xml.c_str()));
        EXPECT_EQ(node->getMapUnits(), ORU_UNIT_FEET) << cs;
        auto f = plainFormatProperties();
        std::string text = info(node.get(), f.get());
        EXPECT_NE(text.find("<MAPUNITS units=\"feet\""), std::string::npos) << text;
    }
}

// The input order is units, envelope, filter system; the written order is filter system, envelope,
// units.
TEST(CVxlProperties, InfoWritesKeptChildrenInFixedOrder) {
    TOruRef<CVxlProperties> node(
        readProperties("<PROPERTIES><MAPUNITS units='meters'/>"
                       "<ENVELOPE minx='0' miny='0' maxx='10' maxy='20' name='Initial_Extent'/>"
                       "<FILTERCOORDSYS id='4326'/></PROPERTIES>"));
    // Without a format: the element as received.
    COruUString asRead;
    node->toString(asRead);
    EXPECT_EQ(info(node.get(), nullptr), vxlUtf8(asRead));
    auto f = plainFormatProperties();
    std::string text = info(node.get(), f.get());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(text.rfind("<PROPERTIES>\r\n<FILTERCOORDSYS", 0), 0u) << text;
    size_t env = text.find("<ENVELOPE minx=\"0\" miny=\"0\" maxx=\"10\" maxy=\"20\" "
                           "name=\"Initial_Extent\" />\r\n");
    size_t units = text.find("<MAPUNITS");
    // npos is the largest size_t, so a missing MAPUNITS would satisfy the order check below unless
    // it is ruled out first.
    ASSERT_NE(env, std::string::npos) << text;
    ASSERT_NE(units, std::string::npos) << text;
    EXPECT_LT(env, units);
    // The closing tag has 13 characters and the line break 2. The text is known to be longer than
    // that, since the envelope line was found in it.
    EXPECT_EQ(text.substr(text.size() - 15), "</PROPERTIES>\r\n");
    TOruRef<CVxlEnvelope> e(node->getEnvelope());
    ASSERT_NE(e.get(), nullptr);
}

// A node read a second time holds only what the second element gives (the
// first read's nodes are released, which the leak checker confirms).
TEST(CVxlProperties, SecondReadReplacesTheFirst) {
    TOruRef<CVxlProperties> node(
        readProperties("<PROPERTIES><ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>"
                       "<FEATURECOORDSYS id='4326'/><FILTERCOORDSYS id='4326'/></PROPERTIES>"));
    VxlTestContext c;
    VxlTestDom dom(
        "<PROPERTIES><ENVELOPE minx='5' miny='5' maxx='6' maxy='6'/><MAPUNITS units='meters'/>"
        "</PROPERTIES>");
    TOruRef<CVxlPropertiesImpl> element(new CVxlPropertiesImpl(c.ctx));
    ASSERT_EQ(element->read(dom.root()), VXL_SUCCESS);
    EXPECT_TRUE(node->read(element.get()));
    // Released before the checks, so the values below cannot come from the element.
    element.reset();
    EXPECT_EQ(node->getMapUnits(), ORU_UNIT_METERS);
    EXPECT_EQ(node->getFeatureCoordSys(), nullptr);
    EXPECT_EQ(node->getFilterCoordSys(), nullptr);
    TOruRef<CVxlEnvelope> envelope(node->getEnvelope());
    ASSERT_NE(envelope.get(), nullptr);
    TOruRef<IOruEnvelope> e(envelope->getOruEnvelope());
    envelope.reset();
    ASSERT_NE(e.get(), nullptr);
    EXPECT_DOUBLE_EQ(e->getMinX(), 5.0);
    e.reset();
    COruUString text;
    node->toString(text);
    const std::string t = vxlUtf8(text);
    // Equal first and last positions mean that the envelope is not written twice, as it would be
    // if the first read's child were kept.
    EXPECT_EQ(t.find("<ENVELOPE"), t.rfind("<ENVELOPE")) << t;
    auto f = plainFormatProperties();
    std::string written = info(node.get(), f.get());
    // The shared ending catches a leftover feature or filter system alike.
    EXPECT_EQ(written.find("COORDSYS"), std::string::npos) << written;
    EXPECT_NE(written.find("meters"), std::string::npos) << written;
}

} // namespace
