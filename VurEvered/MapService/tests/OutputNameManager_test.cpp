/*
 * Checks how output file names are built from name parts, directory, extension and a running
 * counter, and when an explicit name replaces a generated one. The counter is static, so managers
 * share it and its value carries over from one test to the next. A test that expects a certain
 * number therefore sets the counter first, generates, and then reads the name back by index.
 */
#include <gtest/gtest.h>

#include "OruTestText.h"
#include "OutputNameManager.h"
#include "kellthread.h"

namespace {

std::string nameOf(OutputNameManager& m, int index) {
    COruUString out;
    m.getName(index, out);
    return utf8(out);
}

TEST(OutputNameManager, GeneratedNamesKeepTheirPartsApart) {
    OutputNameManager m;
    m.setNameComponents(U("world"), U("gis7"));
    m.setExt(U(".png"));
    m.setDir(0, U("/srv/out"), true);
    OutputNameManager::setCounter(3);
    ASSERT_EQ(m.generateNextName(0, false), 1);
    std::string expected = "/srv/out/world_gis7_" + std::to_string(getProcessID()) + "_" +
                           std::to_string(getThreadID()) + "_3.png";
    EXPECT_EQ(nameOf(m, 0), expected);
    // A trailing slash gives the same path.
    m.setDir(0, U("/srv/out/"), true);
    // The first generation moved the shared counter past 3, so it is set back to get an identical
    // name.
    OutputNameManager::setCounter(3);
    m.generateNextName(0, false);
    EXPECT_EQ(nameOf(m, 0), expected);
}

TEST(OutputNameManager, CounterRunsToItsLastValueAndStartsAgain) {
    OutputNameManager m;
    m.setNameComponents(U(""), U("m"));
    m.setExt(U(".gif"));
    // The value set is the one used next: this name gets 999999, the counter wraps to 0, and the
    // following name ends in "_0".
    OutputNameManager::setCounter(999999);
    m.generateNextName(0, false);
    std::string last = nameOf(m, 0);
    EXPECT_NE(last.find("_999999.gif"), std::string::npos) << last;
    // An empty service name begins the name with "_".
    EXPECT_EQ(last.rfind("_m_", 0), 0u) << last;
    EXPECT_EQ(OutputNameManager::peekCounter(), 0);
    m.generateNextName(0, false);
    EXPECT_NE(nameOf(m, 0).find("_0.gif"), std::string::npos);
}

TEST(OutputNameManager, ExplicitNamesTakeTheCurrentExtensionForOneWrite) {
    OutputNameManager m;
    m.setExt(U(".png"));
    m.setName(0, U("/srv/out/map.gif"));
    EXPECT_EQ(m.isSet(0), 1);
    m.generateNextName(0, false);
    EXPECT_EQ(nameOf(m, 0), "/srv/out/map.png");
    COruUString dir;
    m.getDir(0, dir);
    EXPECT_EQ(utf8(dir), "/srv/out");
    // Drops the explicit name, so the next call generates one.
    m.reset(0);
    m.generateNextName(0, false);
    EXPECT_NE(nameOf(m, 0), "/srv/out/map.png");
}

TEST(OutputNameManager, IndexesOutOfRangeChangeNothing) {
    OutputNameManager m;
    COruUString out;
    for (int index : {-1, 2, 100}) {
        EXPECT_EQ(m.setName(index, U("x")), 0);
        EXPECT_EQ(m.getName(index, out), 0);
        EXPECT_EQ(m.generateNextName(index, true), 0);
    }
    EXPECT_EQ(m.addNameInfo(), 2);
    m.resetNames(2);
    EXPECT_EQ(m.getCount(), 2);
}

TEST(OutputNameManager, NamePartsCarryNoPathSeparators) {
    OutputNameManager m;
    m.setNameComponents(U("../evil"), U("host/x"));
    m.setExt(U(".png"));
    m.setDir(0, U("/srv/out"), true);
    m.generateNextName(0, false);
    std::string name = nameOf(m, 0);
    // "/srv/out/" fills positions 0 to 8, so searching from 9 looks at the bare file name only.
    EXPECT_EQ(name.find('/', 9), std::string::npos) << name;
}

} // namespace
