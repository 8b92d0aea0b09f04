/*
 * Exercises a workspace opened on a temporary directory of shapefiles: which file sets it lists,
 * how it hands out datasets by name, which names and tables it refuses, and its default coordinate
 * system. Each test fills a TempDir, through copySet where it needs shapefiles, before it creates
 * the workspace on that path. Objects handed out by the workspace are kept in TOruRef holders,
 * while calls expected to fail are compared with null directly, as they leave nothing to release.
 */
#include <gtest/gtest.h>

#include "OruTestText.h"

#include <set>
#include <unistd.h>

#include "COruVariant.h"
#include "CShpShapeFileImpl.h"
#include "CShpWorkspaceImpl.h"
#include "IOruCoordSys.h"
#include "IOruDataset.h"
#include "IOruDatasetCollection.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

// Copies a fixture's three files under a new base name. Each extension is used as spelled, so a
// test can mix cases, and a null extension leaves that file out to make an incomplete set.
void copySet(const std::string& fixture, const TempDir& dir, const std::string& name,
             const char* shp = ".shp", const char* shx = ".shx", const char* dbf = ".dbf") {
    std::string src = shptest::fixture(fixture);
    if (shp)
        shptest::copyFile(src + ".shp", dir.file(name + shp));
    if (shx)
        shptest::copyFile(src + ".shx", dir.file(name + shx));
    if (dbf)
        shptest::copyFile(src + ".dbf", dir.file(name + dbf));
}

// polygon.dbf with its one field split into two of the same name.
void writeDuplicateFieldTable(const std::string& path) {
    // The source table has a 32-byte header, one 32-byte field descriptor and a one-byte
    // terminator, so its records start at byte 65.
    auto in = shptest::readFile(shptest::fixture("polygon.dbf"));
    std::vector<unsigned char> out(in.begin(), in.begin() + 32);
    out[8] = 97; // header length: 32 + 2 x 32 + 1
    out[9] = 0;
    for (int k = 0; k < 2; ++k) {
        std::vector<unsigned char> field(in.begin() + 32, in.begin() + 64);
        // Byte 16 of a descriptor is the field width. Two fields of 25 take the same room as the
        // single field of 50, so the record length in the header stays right and the records can
        // be copied unchanged.
        field[16] = 25;
        out.insert(out.end(), field.begin(), field.end());
    }
    // 0x0d ends the descriptor array and is the last of the 97 header bytes.
    out.push_back(0x0d);
    out.insert(out.end(), in.begin() + 65, in.end());
    shptest::writeFile(path, out);
}

} // namespace

TEST(CShpWorkspaceImpl, ListsCompleteShapefilesWhateverTheExtensionCase) {
    TempDir dir;
    copySet("polygon", dir, "roads", ".SHP", ".shx", ".DBF");
    copySet("point", dir, "towns");
    // Without its table this set is incomplete, so it must be neither listed nor opened by name.
    copySet("line", dir, "nodbf", ".shp", ".shx", nullptr);
    TOruRef<CShpWorkspaceImpl> ws(
        new CShpWorkspaceImpl(U("ws"), COruUString(dir.path().c_str()), U(""), 0, 0));
    EXPECT_EQ(ws->connect(U(""), U("")), 1);
    EXPECT_EQ(ws->getName(), U("ws"));
    IOruDatasetCollection* all = ws->getDatasets();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->getDatasetCount(), 2);
    // Names are collected in a set so that the check does not depend on the order of the
    // collection.
    std::set<std::string> names;
    for (int i = 0; i < all->getDatasetCount(); ++i) {
        TOruRef<IOruDataset> ds(all->getDataset(i));
        ASSERT_NE(ds.get(), nullptr);
        std::string n;
        ds->getName().toUTF8String(n);
        names.insert(n);
    }
    EXPECT_EQ(names, (std::set<std::string>{"roads", "towns"}));

    // The same object again, with a reference added.
    TOruRef<IOruDataset> a(ws->getDataset(U("roads")));
    TOruRef<IOruDataset> b(ws->getDataset(U("roads")));
    ASSERT_NE(a.get(), nullptr);
    EXPECT_EQ(a.get(), b.get());
    CShpShapeFileImpl* roads = static_cast<CShpShapeFileImpl*>(a.get());
    EXPECT_EQ(roads->getShapeCount(), 1);
    a.reset();
    b.reset();

    EXPECT_EQ(ws->getDataset(U("nodbf")), nullptr);
    // A name that leads out of the workspace directory must not open a dataset, even though its
    // last part matches a listed one.
    EXPECT_EQ(ws->getDataset(U("../roads")), nullptr);
    EXPECT_EQ(all->getDatasetCount(), 2); // a failed open leaves no entry
}

// Two shapefiles whose names differ only in case (a case-sensitive file
// system) are two datasets, each read from its own files.
TEST(CShpWorkspaceImpl, NamesDifferingInCaseAreTwoDatasets) {
    TempDir dir;
    copySet("polygon", dir, "Roads");
    // The base names and the extensions both differ in case here. On a file system that ignores
    // case these copies would overwrite the polygon files, and the count of two below would fail.
    copySet("point", dir, "roads", ".SHP", ".SHX", ".DBF");
    TOruRef<CShpWorkspaceImpl> ws(
        new CShpWorkspaceImpl(U("ws"), COruUString(dir.path().c_str()), U(""), 0, 0));
    IOruDatasetCollection* all = ws->getDatasets();
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->getDatasetCount(), 2);
    TOruRef<IOruDataset> upper(ws->getDataset(U("Roads")));
    TOruRef<IOruDataset> lower(ws->getDataset(U("roads")));
    ASSERT_NE(upper.get(), nullptr);
    ASSERT_NE(lower.get(), nullptr);
    EXPECT_NE(upper.get(), lower.get());
    // The two fixtures hold different geometry, so the feature type shows which files each dataset
    // was really read from.
    EXPECT_EQ(static_cast<CShpShapeFileImpl*>(upper.get())->getFeatureType(), ORU_FEATURE_AREA);
    EXPECT_EQ(static_cast<CShpShapeFileImpl*>(lower.get())->getFeatureType(), ORU_FEATURE_POINT);
}

TEST(CShpWorkspaceImpl, RefusesDuplicateFieldNames) {
    TempDir dir;
    copySet("polygon", dir, "dup", ".shp", ".shx", nullptr);
    writeDuplicateFieldTable(dir.file("dup.dbf"));
    TOruRef<CShpWorkspaceImpl> ws(
        new CShpWorkspaceImpl(U("ws"), COruUString(dir.path().c_str()), U(""), U(""), 0, 0));
    EXPECT_EQ(ws->getDataset(U("dup")), nullptr);
}

TEST(CShpWorkspaceImpl, TableFieldsAreQualifiedAndStayInTheDirectory) {
    TempDir dir;
    copySet("polygon", dir, "parcels");
    TOruRef<CShpWorkspaceImpl> ws(
        new CShpWorkspaceImpl(U("ws"), COruUString(dir.path().c_str()), U(""), 0, 0));
    // Not opened yet: read from the table itself.
    TOruRef<IOruFieldCollection> direct(ws->getTableFields(U("parcels")));
    ASSERT_NE(direct.get(), nullptr);
    ASSERT_EQ(direct->getFieldCount(), 1);
    TOruRef<IOruField> f(direct->getField(0));
    // The dBASE library spells field names (and table aliases) its way.
    EXPECT_TRUE(f->getName().isEqualTo(U("parcels.name")));
    f.reset();
    direct.reset();
    // Opened: from the feature class, without the pseudo fields.
    TOruRef<IOruDataset> ds(ws->getDataset(U("parcels")));
    ASSERT_NE(ds.get(), nullptr);
    // The test gives up its own reference first, so the fields are asked for again with no dataset
    // held here.
    ds.reset();
    TOruRef<IOruFieldCollection> opened(ws->getTableFields(U("parcels")));
    ASSERT_NE(opened.get(), nullptr);
    ASSERT_EQ(opened->getFieldCount(), 1);
    f.reset(opened->getField(0));
    EXPECT_TRUE(f->getName().startsWith(U("parcels.")));
    EXPECT_TRUE(f->getName().isEqualTo(U("parcels.name")));
    EXPECT_EQ(f->getSize(), 50u);
    f.reset();
    opened.reset();
    // A parent path, an absolute path, a nested path and an empty name must each be refused; the
    // failing one is printed with the message.
    for (const char* bad : {"../parcels", "/etc/passwd", "a/b", ""})
        EXPECT_EQ(ws->getTableFields(U(bad)), nullptr) << bad;
}

TEST(CShpWorkspaceImpl, DefaultCoordinateSystems) {
    TempDir dir;
    TOruRef<CShpWorkspaceImpl> plain(
        new CShpWorkspaceImpl(U("ws"), COruUString(dir.path().c_str()), U(""), 0, 0));
    TOruRef<IOruCoordSys> cs(plain->getDefaultCoordSys());
    ASSERT_NE(cs.get(), nullptr);
    cs.reset();
    // Null is an accepted value and clears the default, after which the getter returns null
    // instead of the system it supplied at first.
    plain->setDefaultCoordSys(nullptr);
    EXPECT_EQ(plain->getDefaultCoordSys(), nullptr);
    // Ids 43 and 44 must be answered and 42 refused. The temporary holder keeps the queried
    // reference until the comparison is done.
    EXPECT_NE(oruQuery<IOruObject>(plain.get(), 43).get(), nullptr);
    EXPECT_NE(oruQuery<IOruObject>(plain.get(), 44).get(), nullptr);
    EXPECT_EQ(plain->queryInterface(42), nullptr);
}
