/*
 * Checks how a coordinate-system node takes over a parsed element, hands out its system and writes
 * itself back. Each test parses a small XML text, reads it into an element and reads the node from
 * that element; readCoordSys does this for the tests that need one element. The remaining helpers
 * turn the node's output and its system's ID into values that are simple to compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "CVxlCoordSys.h"
#include "CVxlCoordSysImpl.h"
#include "IOruCoordSys.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"
#include "VxlTestDom.h"

namespace {

// A coordinate-system node read from `xml`; `ok` is what read answered.
TOruRef<CVxlCoordSys> readCoordSys(const char* xml, bool& ok) {
    // The context, the DOM and the local element reference end when this function returns, so the
    // tests use the node after the parsed document is gone.
    VxlTestContext c;
    VxlTestDom dom(xml);
    TOruRef<CVxlCoordSysImpl> element(new CVxlCoordSysImpl(c.ctx));
    element->read(dom.root());
    TOruRef<CVxlCoordSys> node(new CVxlCoordSys());
    ok = node->read(element.get());
    return node;
}

std::string written(CVxlCoordSys* node) {
    COruUString out;
    node->toString(out);
    return vxlUtf8(out);
}

int oruId(CVxlCoordSys* node) {
    TOruRef<IOruCoordSys> cs(node->getOruCoordSys());
    // The two negative results tell failures apart: -2 means the node gave no system, -1 that the
    // system left the ID unset.
    if (!cs)
        return -2;
    int id = -1;
    cs->getCoordSysID(id);
    return id;
}

TEST(CVxlCoordSys, StringWinsOverIdAndOneDatumFormIsKept) {
    bool ok = false;
    TOruRef<CVxlCoordSys> node(
        readCoordSys("<FEATURECOORDSYS string='GEOGCS[x]' id='4326' datumtransformid='1188' "
                     "datumtransformstring='GEOGTRAN[y]'/>",
                     ok));
    EXPECT_TRUE(ok);
    COruUString text;
    int id = 0;
    EXPECT_TRUE(node->getPrjString(text));
    EXPECT_EQ(vxlUtf8(text), "GEOGCS[x]");
    // The element had id 4326 as well, but the string takes its place, so no projection ID is
    // reported.
    EXPECT_FALSE(node->getPrjID(id));
    // The element itself keeps only the datum text when both are given.
    EXPECT_FALSE(node->getDatumID(id));
    EXPECT_TRUE(node->getDatumString(text));
    EXPECT_EQ(vxlUtf8(text), "GEOGTRAN[y]");

    // Without the string forms the same two IDs are reported, which shows that the strings hid
    // them above.
    node = readCoordSys("<FEATURECOORDSYS id='4326' datumtransformid='1188'/>", ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(node->getDatumID(id));
    EXPECT_EQ(id, 1188);
    EXPECT_FALSE(node->getDatumString(text));

    node = readCoordSys("<COORDSYS id='4326'/>", ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(node->getPrjString(text));
    EXPECT_TRUE(node->getPrjID(id));
    EXPECT_EQ(id, 4326);
    EXPECT_FALSE(node->getDatumID(id));
}

// A node read a second time holds only what the second element gives: no
// datum transformation that element never asked for.
TEST(CVxlCoordSys, ReadingAgainKeepsNothingOfBefore) {
    VxlTestContext c;
    VxlTestDom first("<FEATURECOORDSYS id='4267' datumtransformid='1241'/>");
    VxlTestDom second("<FILTERCOORDSYS id='4326'/>");
    TOruRef<CVxlCoordSysImpl> a(new CVxlCoordSysImpl(c.ctx));
    TOruRef<CVxlCoordSysImpl> b(new CVxlCoordSysImpl(c.ctx));
    ASSERT_EQ(a->read(first.root()), VXL_SUCCESS);
    ASSERT_EQ(b->read(second.root()), VXL_SUCCESS);
    TOruRef<CVxlCoordSys> node(new CVxlCoordSys());
    ASSERT_TRUE(node->read(a.get()));
    // The second read must replace the first completely: the ID goes from 4267 to 4326 and the
    // datum ID 1241 disappears, although the second element does not mention a datum.
    ASSERT_TRUE(node->read(b.get()));
    int id = 0;
    COruUString text;
    EXPECT_FALSE(node->getDatumID(id));
    EXPECT_FALSE(node->getDatumString(text));
    EXPECT_TRUE(node->getPrjID(id));
    EXPECT_EQ(id, 4326);
    const std::string out = written(node.get());
    // rfind with position 0 can match at the start only, so this tests the prefix. The tag comes
    // from the second element too.
    EXPECT_EQ(out.rfind("<FILTERCOORDSYS ", 0), 0u) << out;
    EXPECT_NE(out.find("id=\"4326\""), std::string::npos) << out;
    EXPECT_EQ(out.find("datumtransform"), std::string::npos) << out;
}

TEST(CVxlCoordSys, WritesWhatTheSystemReports) {
    bool ok = false;
    TOruRef<CVxlCoordSys> node(readCoordSys("<FEATURECOORDSYS id='4326'/>", ok));
    ASSERT_TRUE(ok);
    std::string text = written(node.get());
    EXPECT_EQ(text.rfind("<FEATURECOORDSYS", 0), 0u) << text;
    EXPECT_NE(text.find(" id=\"4326\""), std::string::npos) << text;
    // The five characters are a blank, the slash, the closing bracket, CR and LF.
    EXPECT_EQ(text.substr(text.size() - 5), " />\r\n");
    // Kept: a second write gives the same text.
    EXPECT_EQ(written(node.get()), text);
}

TEST(CVxlCoordSys, ElementWithoutProjectionGivesNoSystem) {
    // Starts as true, so the false expected below must come from read.
    bool ok = true;
    TOruRef<CVxlCoordSys> node(readCoordSys("<FILTERCOORDSYS datumtransformid='1188'/>", ok));
    EXPECT_FALSE(ok);
    int id = 0;
    EXPECT_FALSE(node->getPrjID(id));
    // No empty stand-in system is handed out.
    EXPECT_EQ(node->getOruCoordSys(), nullptr);
    // The tag name is kept although read failed, and the datum ID is not written without a
    // projection.
    EXPECT_EQ(written(node.get()), "<FILTERCOORDSYS />\r\n");
}

TEST(CVxlCoordSys, SettersAfterTheSystemWasMadeReachIt) {
    bool ok = false;
    TOruRef<CVxlCoordSys> node(readCoordSys("<FEATURECOORDSYS id='4326'/>", ok));
    ASSERT_TRUE(ok);
    // Asking for the system here makes it exist before the setter runs, which is the case under
    // test.
    TOruRef<IOruCoordSys> before(node->getOruCoordSys());
    ASSERT_NE(before.get(), nullptr);
    EXPECT_EQ(oruId(node.get()), 4326);
    std::string first = written(node.get());

    node->setPrjID(4269);
    int id = 0;
    EXPECT_TRUE(node->getPrjID(id));
    EXPECT_EQ(id, 4269);
    // The node must hand out a system with the new ID, not the one it made for 4326.
    EXPECT_EQ(oruId(node.get()), 4269);
    std::string second = written(node.get());
    // The text written earlier must not be reused once the ID has changed.
    EXPECT_NE(second, first);
    EXPECT_NE(second.find(" id=\"4269\""), std::string::npos) << second;

    // The reference taken before still holds the old system.
    int old = 0;
    // `before` keeps its own reference, so a setter that altered the shared object instead of
    // replacing it would show 4269 here.
    before->getCoordSysID(old);
    EXPECT_EQ(old, 4326);
}

} // namespace
