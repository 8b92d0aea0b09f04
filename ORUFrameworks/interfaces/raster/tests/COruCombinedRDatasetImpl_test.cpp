#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "COruCombinedRDatasetImpl.h"
#include "COruEnvelopeImpl.h"
#include "COruRQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "IOruFeatureGeometry.h"
#include "OruTestText.h"

namespace {

// An image of a stand-in workspace: north-up cells of one unit over a
// rectangle; a search records the output size it was asked for and gives
// a raster whose stream hands out one block named after the image.
class CombTestImage : public TOruObject<IOruRasterDataset, ORU_IID_DATASET, ORU_IID_RASTERDATASET> {
  public:
    CombTestImage(const std::string& name, double minX, double minY, double maxX, double maxY)
        : m_name(U(name.c_str())), m_minX(minX), m_minY(minY), m_maxX(maxX), m_maxY(maxY) {}
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_name; }
    IOruObject* getRasterBands() override { return nullptr; }
    IOruCoordSys* getCoordSys() override { return nullptr; }
    IOruPolygon* getFootPrint() override { return nullptr; }
    IOruEnvelope* getExtent() override {
        return new COruEnvelopeImpl(m_minX, m_minY, m_maxX, m_maxY);
    }
    int isGeoReferenced() override { return 1; }
    int getWidth() override { return int(m_maxX - m_minX); }
    int getHeight() override { return int(m_maxY - m_minY); }
    void getGeoReference(double& a, double& b, double& c, double& d, double& e,
                         double& f) override {
        a = 1;
        b = d = 0;
        e = -1;
        c = m_minX + 0.5;
        f = m_maxY - 0.5;
    }
    IOruRasterColorMap* getColorMap() override { return nullptr; }
    IOruRaster* search(IOruRasterQuery* query, int& status) override {
        status = m_failing ? 7 : 0;
        long w = 0, h = 0;
        query->getSize(w, h);
        sizes.push_back({w, h});
        if (m_failing)
            return nullptr;
        return new CombTestRaster(m_name);
    }

    class CombTestRaster : public TOruObject<IOruRaster, ORU_IID_RASTER> {
      public:
        explicit CombTestRaster(const COruUString& name) : m_name(name) {}
        IOruRasterInputStreamCollection* getStreams() override { return nullptr; }
        IOruRasterInputStream* getRGBStream() override { return new CombTestStream(m_name); }
        COruUString m_name;
    };
    class CombTestStream : public TOruObject<IOruRasterInputStream, ORU_IID_RASTERINPUTSTREAM> {
      public:
        explicit CombTestStream(const COruUString& name) : m_name(name) {}
        int hasMore() override { return m_left > 0; }
        IOruRasterDataBlock* getData() override {
            --m_left;
            auto* block = new COruRasterDataBlockImpl(nullptr, 0, 0, 1, 1, ORU_PIXEL_RGBA);
            block->setRasterID(m_name);
            return block;
        }
        long getFetchModes() override { return 1; }
        long setFetchMode(long) override { return 0; }
        void reset() override { m_left = 1; }
        COruUString m_name;
        int m_left = 1;
    };

    std::vector<std::pair<long, long>> sizes;
    bool m_failing = false;

  private:
    COruUString m_name;
    double m_minX, m_minY, m_maxX, m_maxY;
};

// Opens the names it knows; records every name it was asked to open.
class CombTestWorkspace : public TOruObject<IOruWorkspace, ORU_IID_WORKSPACE> {
  public:
    int connect(const COruUString&, const COruUString& name) override {
        asked.push_back(S(name));
        return images.count(S(name)) ? 1 : 0;
    }
    void disconnect() override {}
    const COruUString& getName() const override { return m_name; }
    IOruDatasetCollection* getDatasets() const override { return nullptr; }
    IOruDataset* getDataset(const COruUString& name) override {
        auto it = images.find(S(name));
        return it == images.end() ? nullptr : oruWithRef<IOruDataset>(it->second.get());
    }
    void setDefaultCoordSys(IOruCoordSys*) override {}
    IOruCoordSys* getDefaultCoordSys() override { return nullptr; }
    IOruFieldCollection* getTableFields(const COruUString&) override { return nullptr; }

    std::map<std::string, TOruRef<CombTestImage>> images;
    std::vector<std::string> asked;

  private:
    COruUString m_name;
};

class CombinedDataset : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/combinedXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        m_dir = name;
        // Two images, a file the workspace cannot open, side files, a
        // hidden file, a folder and a link to an image outside.
        for (const char* file :
             {"b.tif", "a.tif", "notes.txt", "a.tif.aux.xml", "a.tfw", "a.tif.ovr", ".hidden.tif"})
            std::ofstream(m_dir + "/" + file) << "x";
        mkdir((m_dir + "/sub.tif").c_str(), 0750);
        ASSERT_EQ(symlink("/etc/hostname", (m_dir + "/link.tif").c_str()), 0);
        addImage("a.tif", 0, 0, 10, 10);
        addImage("b.tif", 10, 0, 20, 10);
        addImage("sub.tif", 100, 100, 110, 110);
        addImage("link.tif", 200, 200, 210, 210);
        addImage(".hidden.tif", 300, 300, 310, 310);
        addImage("a.tif.ovr", 0, 0, 5, 5);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    void addImage(const char* name, double x0, double y0, double x1, double y1) {
        m_workspace->images[name].reset(new CombTestImage(name, x0, y0, x1, y1));
    }

    TOruRef<COruRQueryImpl> query(double x0, double y0, double x1, double y1, long w, long h) {
        TOruRef<COruRQueryImpl> q(new COruRQueryImpl(U(""), U(""), U("")));
        TOruRef<COruEnvelopeImpl> env(new COruEnvelopeImpl(x0, y0, x1, y1));
        TOruRef<IOruFeatureGeometry> area(env->toGeometry());
        TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*area.get(), 1));
        q->setSpatialFilter(filter.get());
        q->setUseSpatialFilters(1);
        q->setOutputSize(w, h);
        return q;
    }

    static std::vector<std::string> blocksOf(IOruRaster* raster) {
        std::vector<std::string> names;
        TOruRef<IOruRasterInputStream> stream(raster->getRGBStream());
        while (stream && stream->hasMore()) {
            TOruRef<IOruRasterDataBlock> block(stream->getData());
            if (block)
                names.push_back(S(block->getRasterID()));
        }
        return names;
    }

    std::string m_dir;
    TOruRef<CombTestWorkspace> m_workspace{new CombTestWorkspace()};
};

TEST_F(CombinedDataset, FindsThePlainFilesTheWorkspaceOpensInNameOrder) {
    TOruRef<COruCombinedRDatasetImpl> combined(new COruCombinedRDatasetImpl());
    combined->setDirectory(U(m_dir.c_str()));
    EXPECT_EQ(combined->setWorkspace(m_workspace.get()), 2);
    EXPECT_EQ(m_workspace->asked, (std::vector<std::string>{"a.tif", "b.tif", "notes.txt"}));
    TOruRef<IOruEnvelope> envelope(combined->getEnvelope());
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->getMinX(), 0);
    EXPECT_EQ(envelope->getMinY(), 0);
    EXPECT_EQ(envelope->getWidth(), 20);
    EXPECT_EQ(envelope->getHeight(), 10);
    EXPECT_TRUE(oruAnswers(combined.get(), ORU_IID_COMBINEDRASTERDATASET));
    EXPECT_TRUE(oruAnswers(combined.get(), ORU_IID_RASTERDATASET));
}

TEST_F(CombinedDataset, NoImagesNoEnvelope) {
    struct Case {
        const char* what;
        std::string directory;
    } cases[] = {{"empty name", ""}, {"missing", m_dir + "/none"}, {"a file", m_dir + "/a.tif"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOruRef<COruCombinedRDatasetImpl> combined(new COruCombinedRDatasetImpl());
        combined->setDirectory(U(c.directory.c_str()));
        EXPECT_EQ(combined->setWorkspace(m_workspace.get()), 0);
        EXPECT_FALSE(TOruRef<IOruEnvelope>(combined->getEnvelope()));
        int status = 5;
        TOruRef<IOruRaster> raster(combined->search(query(0, 0, 20, 10, 20, 10).get(), status));
        EXPECT_FALSE(raster);
        EXPECT_EQ(status, 0);
    }
}

// Each image that meets the area is searched at the map's resolution over
// its own part; the blocks of all of them come out one image after the other.
TEST_F(CombinedDataset, SearchesEveryImageMeetingTheArea) {
    TOruRef<COruCombinedRDatasetImpl> combined(new COruCombinedRDatasetImpl());
    combined->setDirectory(U(m_dir.c_str()));
    ASSERT_EQ(combined->setWorkspace(m_workspace.get()), 2);
    CombTestImage* a = m_workspace->images["a.tif"].get();
    CombTestImage* b = m_workspace->images["b.tif"].get();
    struct Case {
        double x0, y0, x1, y1;
        long w, h;
        std::vector<std::string> blocks;
        std::vector<std::pair<long, long>> sizesA, sizesB;
    } cases[] = {
        // The whole of both at two pixels a cell.
        {0, 0, 20, 10, 40, 20, {"a.tif", "b.tif"}, {{20, 20}}, {{20, 20}}},
        // Half of each, cell for cell.
        {5, 0, 15, 10, 10, 10, {"a.tif", "b.tif"}, {{5, 10}}, {{5, 10}}},
        // The east image alone.
        {12, 2, 18, 8, 6, 6, {"b.tif"}, {}, {{6, 6}}},
        // Nothing under the area.
        {30, 30, 40, 40, 10, 10, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0);
        a->sizes.clear();
        b->sizes.clear();
        TOruRef<COruRQueryImpl> q(query(c.x0, c.y0, c.x1, c.y1, c.w, c.h));
        int status = 5;
        TOruRef<IOruRaster> raster(combined->search(q.get(), status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(raster ? blocksOf(raster.get()) : std::vector<std::string>(), c.blocks);
        EXPECT_EQ(a->sizes, c.sizesA);
        EXPECT_EQ(b->sizes, c.sizesB);
        long w = 0, h = 0;
        q->getSize(w, h);
        EXPECT_EQ(w, c.w) << "the caller's output size stays";
        EXPECT_EQ(h, c.h);
    }
}

TEST_F(CombinedDataset, AFailingImageFailsTheSearch) {
    TOruRef<COruCombinedRDatasetImpl> combined(new COruCombinedRDatasetImpl());
    combined->setDirectory(U(m_dir.c_str()));
    ASSERT_EQ(combined->setWorkspace(m_workspace.get()), 2);
    m_workspace->images["b.tif"]->m_failing = true;
    int status = 0;
    TOruRef<IOruRaster> raster(combined->search(query(0, 0, 20, 10, 20, 10).get(), status));
    EXPECT_FALSE(raster);
    EXPECT_EQ(status, 7);
}

} // namespace
