/*
 * Checks the image manager against temporary directories that hold JPEG 2000 files written by GDAL
 * and files that only carry a fitting extension. A connection with an empty options string takes
 * in the directory, and one with a file name takes in that file. The tests then compare the images
 * held, the answers outside the index range and the messages recorded while a SidMessages object
 * is alive.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <gdal_priv.h>

#include "CIsInternalIManagerImpl.h"
#include "IInternalImage.h"
#include "OruTestText.h"
#include "SidTestKit.h"

namespace {

TOruRef<IInternalImageManager> sidManager() {
    return TOruRef<IInternalImageManager>(getManager());
}

std::vector<std::string> sidNames(IInternalImageManager& m) {
    std::vector<std::string> names;
    for (int i = 0; i < m.getImageCount(); ++i)
        names.push_back(S(*m.getImageName(i)));
    // Sorted, so that the comparison does not rest on the order in which the directory is listed.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(CIsInternalIManagerImpl, DirectoryOfImages) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("a.jp2"), 8, 6, 1, GDT_Byte));
    GDALClose(sidMakeJp2(dir.file("b.JP2"), 8, 6, 3, GDT_Byte));
    dir.write("c.tif", "not read");
    dir.write("d.sid", "a MrSID file");
    dir.write("e.jp2", "not a JPEG 2000 code stream");
    TOruRef<IInternalImageManager> m = sidManager();
    SidMessages messages;
    EXPECT_EQ(m->connect(U(dir.path()), U("")), 1);
    EXPECT_EQ(sidNames(*m.get()), (std::vector<std::string>{"a.jp2", "b.JP2"}));
    EXPECT_EQ(S(*m->getConnectString()), dir.path());
    EXPECT_EQ(S(*m->getOptionsString()), "");
    // The MrSID file is reported; the broken JPEG 2000 file is left out quietly.
    EXPECT_EQ(messages.keys, (std::vector<std::string>{"kellsid_E_FORMATNOTSUPPORTED(" +
                                                       dir.file("d.sid") + ")"}));
    // The lookup ignores case, yet the image keeps the name it has on disk.
    TOruRef<IInternalImage> found(m->findImage(U("A.JP2")));
    ASSERT_TRUE(found);
    EXPECT_EQ(S(*found->getName()), "a.jp2");
    // Two images have the indexes 0 and 1, so 2 and -1 lie just outside on either side.
    EXPECT_EQ(S(*m->getImageName(2)), "");
    EXPECT_EQ(S(*m->getImageName(-1)), "");
    EXPECT_FALSE(TOruRef<IInternalImage>(m->getImage(2)));
    EXPECT_FALSE(TOruRef<IInternalImage>(m->findImage(U("c.tif"))));
    EXPECT_EQ(m->disconnect(), 1);
    EXPECT_EQ(m->getImageCount(), 0);
    // An image handed out stays usable.
    EXPECT_EQ(found->getWidth(), 8);
}

TEST(CIsInternalIManagerImpl, OneFileAtATime) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("a.jp2"), 8, 6, 1, GDT_Byte));
    dir.write("a.sid", "a MrSID file");
    TOruRef<IInternalImageManager> m = sidManager();
    EXPECT_EQ(m->connect(U(dir.path()), U("a.tif")), 0);
    EXPECT_EQ(m->getImageCount(), 0);
    {
        SidMessages messages;
        EXPECT_EQ(m->connect(U(dir.path()), U("a.sid")), 0);
        ASSERT_EQ(messages.keys.size(), 1u);
        // rfind from position 0 can match only at the start, which makes this a prefix test that
        // leaves the path out.
        EXPECT_EQ(messages.keys[0].rfind("kellsid_E_FORMATNOTSUPPORTED(", 0), 0u);
    }
    EXPECT_EQ(m->connect(U(dir.path()), U("a.jp2")), 1);
    EXPECT_EQ(m->connect(U(dir.path()), U("a.jp2")), 1);
    EXPECT_EQ(m->getImageCount(), 2); // held twice
    EXPECT_EQ(S(*m->getOptionsString()), "a.jp2");
    SidMessages messages;
    // The 1 reflects the images already held, not this refused name; the empty manager below
    // answers 0 to a name outside its directory.
    EXPECT_EQ(m->connect(U(dir.path() + "/sub"), U("../a.jp2")), 1); // still two images
    EXPECT_EQ(m->getImageCount(), 2);
    EXPECT_EQ(messages.keys,
              (std::vector<std::string>{"kellsid_E_NAMEOUTSIDEDIRECTORY(../a.jp2)"}));
    TOruRef<IInternalImageManager> empty = sidManager();
    EXPECT_EQ(empty->connect(U(dir.path()), U("/etc/hostname.jp2")), 0);
    EXPECT_EQ(empty->connect(U(dir.file("none")), U("")), 0);
}

TEST(CIsInternalIManagerImpl, ManyManagersOneAfterAnother) {
    SidTempDir dir;
    GDALClose(sidMakeJp2(dir.file("a.jp2"), 8, 6, 1, GDT_Byte));
    // Each manager goes out of scope before the next is asked for, so a later one has to work
    // after an earlier one is gone.
    for (int i = 0; i < 3; ++i) {
        TOruRef<IInternalImageManager> m = sidManager();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->connect(U(dir.path()), U("a.jp2")), 1);
    }
}
