/*
 * Checks how a workspace opens raster datasets by directory and name, keeps one dataset per name
 * and lets them go on disconnect, and how the exported entry functions open datasets without one.
 * Datasets are counted references that outlive both the disconnect and the caller's hold on the
 * workspace. The count of GDAL set-ups is state of the whole process, so the cases that check it
 * run this same program again as a child, chosen by a test filter and an environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "COruDatasetCollectionImpl.h"
#include "GDALFactoryManager.h"
#include "GDALRasterWorkspaceImpl.h"
#include "IOruRasterDataset.h"
#include "KellGdalTestKit.h"
#include "OruTestText.h"

namespace {

TOruRef<GDALRasterWorkspaceImpl> wsMake() {
    GDALFactoryManager::getGDALFactoryManager();
    return TOruRef<GDALRasterWorkspaceImpl>(new GDALRasterWorkspaceImpl());
}

// Tells a missing collection (-1) from a collection with no datasets in it (0). The tests expect
// -1 both before the first dataset is opened and after a disconnect.
int wsCount(GDALRasterWorkspaceImpl& ws) {
    TOruRef<IOruDatasetCollection> all(ws.getDatasets());
    return all ? all->getDatasetCount() : -1;
}

// Runs the child case `name` of this program in a fresh process; its exit
// status (0 when the case passed).
int wsRunChild(const char* name) {
    pid_t pid = fork();
    if (pid == 0) {
        // A sharded parent run would pass its shard settings on, and the child could then leave
        // out the one case it was started for.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        setenv("KELLGDAL_CHILD_CASE", name, 1);
        std::string filter = std::string("--gtest_filter=GDALFactoryManagerChild.") + name;
        // Starting the program afresh, and not just forking, is what gives the child untouched
        // static state: a plain fork would inherit the parent's set-up count.
        execl("/proc/self/exe", "kellgdal_tests", filter.c_str(), static_cast<char*>(nullptr));
        // Reached only when the program could not be started. _exit skips the exit handlers and
        // stream buffers copied from the parent, and 127 makes the parent's check fail.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status, so 128 stands in for it and cannot be taken
    // for a pass.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool wsIsChild(const char* name) {
    const char* c = std::getenv("KELLGDAL_CHILD_CASE");
    return c && std::string(c) == name;
}

} // namespace

TEST(GDALRasterWorkspaceImpl, ConnectOpensEachNameOnce) {
    KellGdalTempDir dir;
    dir.copyFixtures({"grey.tif", "rgb.tif", "pct22.tif"});
    TOruRef<GDALRasterWorkspaceImpl> ws = wsMake();
    EXPECT_EQ(ws->connect(U(dir.path()), U("")), 1);
    EXPECT_EQ(wsCount(*ws.get()), -1);
    KellGdalMessages messages;
    EXPECT_EQ(ws->connect(U(dir.path()), U("grey.tif")), 1);
    TOruRef<IOruDataset> first(ws->getDataset(U("grey.tif")));
    ASSERT_TRUE(first);
    EXPECT_EQ(ws->connect(U(dir.path()), U("grey.tif")), 1);
    EXPECT_EQ(messages.levelOf("GDAL DEBUG: dataset is there, use it!"), ORU_LEVEL_INFO3);
    TOruRef<IOruDataset> second(ws->getDataset(U("grey.tif")));
    // The second connect must not open the file again: both lookups give the same object, not
    // merely equal ones.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(ws->connect(U(dir.path()), U("rgb.tif")), 1);
    EXPECT_EQ(ws->connect(U(dir.path()), U("pct22.tif")), 1);
    ASSERT_EQ(wsCount(*ws.get()), 3);
    TOruRef<IOruDatasetCollection> all(ws->getDatasets());
    // The collection lists datasets in the order in which they were connected; the repeated
    // connect of grey.tif adds no second entry.
    const char* order[] = {"grey.tif", "rgb.tif", "pct22.tif"};
    for (int i = 0; i < 3; ++i) {
        TOruRef<IOruDataset> d(all->getDataset(i));
        EXPECT_EQ(S(d->getName()), order[i]);
    }
    // Names are matched with their case, and the failed connect that follows leaves the three open
    // datasets as they were.
    EXPECT_FALSE(TOruRef<IOruDataset>(ws->getDataset(U("GREY.TIF"))));
    EXPECT_EQ(ws->connect(U(dir.path()), U("none.tif")), 0);
    EXPECT_FALSE(TOruRef<IOruDataset>(ws->getDataset(U("none.tif"))));
    EXPECT_EQ(wsCount(*ws.get()), 3);
    ws->disconnect();
    EXPECT_EQ(wsCount(*ws.get()), -1);
    // Datasets handed out stay usable after the workspace let them go.
    auto* raster = dynamic_cast<IOruRasterDataset*>(first.get());
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->getWidth(), 40);
}

TEST(GDALRasterWorkspaceImpl, NamesFromRequestsStayInTheDirectory) {
    KellGdalTempDir outer;
    outer.copyFixtures({"grey.tif"});
    const std::string inner = outer.file("images");
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    TOruRef<GDALRasterWorkspaceImpl> ws = wsMake();
    KellGdalMessages messages;
    // The file grey.tif does exist one level above the workspace directory, so the first name is
    // refused for where it leads and not because nothing is there.
    for (const char* name : {"../grey.tif", "sub/../../grey.tif", "/etc/hostname"}) {
        EXPECT_EQ(ws->connect(U(inner), U(name)), 0) << name;
        EXPECT_FALSE(TOruRef<IOruDataset>(ws->getDataset(U(name))));
    }
    EXPECT_TRUE(messages.has("kellgdal_E_NAMEOUTSIDEWORKSPACE"));
    // A workspace bound to a directory reads there whatever directory a
    // caller names.
    TOruRef<IOruWorkspace> bound(createDirectoryWorkspace(U(inner).getBuffer()));
    ASSERT_TRUE(bound);
    // The named directory holds grey.tif but the bound one is empty, so the result 0 shows that
    // the bound directory was used.
    EXPECT_EQ(bound->connect(U(outer.path()), U("grey.tif")), 0);
    EXPECT_FALSE(createDirectoryWorkspace(u""));
}

TEST(GDALRasterWorkspaceImpl, InterfacesAndReleaseOrder) {
    KellGdalTempDir dir;
    dir.copyFixtures({"grey.tif"});
    TOruRef<IOruWorkspace> ws(createDataWorkspace(nullptr));
    ASSERT_TRUE(ws);
    for (long id : {24L, 43L, 47L}) {
        TOruRef<IOruObject> o(ws->queryInterface(id));
        EXPECT_TRUE(o) << id;
    }
    EXPECT_EQ(ws->queryInterface(45), nullptr);
    EXPECT_EQ(ws->clone(), nullptr);
    EXPECT_EQ(ws->getDefaultCoordSys(), nullptr);
    EXPECT_EQ(ws->getTableFields(U("x")), nullptr);
    EXPECT_TRUE(S(ws->getName()).empty());
    ASSERT_EQ(ws->connect(U(dir.path()), U("grey.tif")), 1);
    TOruRef<IOruDataset> ds(ws->getDataset(U("grey.tif")));
    ws.reset(); // the dataset keeps the workspace alive
    ASSERT_TRUE(ds);
    EXPECT_EQ(S(ds->getName()), "grey.tif");
    ds.reset();
}

TEST(GDALFactoryManager, EntryPoints) {
    KellGdalTempDir dir;
    dir.copyFixtures({"grey.tif"});
    EXPECT_EQ(initDatasource(nullptr), 1);
    // The converted path is a temporary that lives until the end of this full expression, so its
    // buffer is valid for the call but must not be kept in a variable.
    TOruRef<IOruRasterDataset> ds(getGDALDataset(U(dir.path()).getBuffer(), u"grey.tif"));
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->getWidth(), 40);
    EXPECT_FALSE(getGDALDataset(U(dir.path()).getBuffer(), u"none.tif"));
    EXPECT_FALSE(getGDALDataset(U(dir.path()).getBuffer(), u"../grey.tif"));
    EXPECT_FALSE(getGDALDataset(nullptr, nullptr));
}

// GDAL is set up once per process: checked in fresh processes.
TEST(GDALFactoryManager, SetUpOncePerProcess) {
    EXPECT_EQ(wsRunChild("TwoDatasets"), 0);
    EXPECT_EQ(wsRunChild("InitFirst"), 0);
}

TEST(GDALFactoryManagerChild, TwoDatasets) {
    // In an ordinary run the variable is not set and the case is skipped, since earlier tests may
    // already have raised the count.
    if (!wsIsChild("TwoDatasets"))
        GTEST_SKIP() << "runs in a child process";
    EXPECT_EQ(GDALFactoryManager::getInitCount(), 0);
    // Neither path has to exist: asking for a dataset sets GDAL up whether or not the file opens,
    // and the second request must not raise the count again.
    TOruRef<IOruRasterDataset> a(getGDALDataset(u"/nonexistent", u"a.tif"));
    TOruRef<IOruRasterDataset> b(getGDALDataset(u"/nonexistent", u"b.tif"));
    EXPECT_EQ(GDALFactoryManager::getInitCount(), 1);
}

TEST(GDALFactoryManagerChild, InitFirst) {
    if (!wsIsChild("InitFirst"))
        GTEST_SKIP() << "runs in a child process";
    EXPECT_EQ(initDatasource(nullptr), 1);
    // One initDatasource call in a fresh process brings the count to 2, while the two
    // getGDALDataset calls of the case above bring it to 1.
    EXPECT_EQ(GDALFactoryManager::getInitCount(), 2);
}
