#include "LEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "LabelTestShapes.h"

namespace {

class LEngineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/labeng-lengXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        MEM_setTempDirectory(m_dir.c_str());
    }
    void TearDown() override {
        MEM_setTempDirectory(nullptr);
        ::rmdir(m_dir.c_str());
    }
    std::string m_dir;
};

void addPoint(LEngine& le, double x, double y, int theme) {
    std::vector<unsigned char> s = labtest::pointShape(x, y);
    const double size[2] = {10, 40}, dist[2] = {0, 0};
    ASSERT_EQ(le.engine()->LABENG_addShape(
                  s.data(), static_cast<int64_t>(s.size()), dist, u"P", size, nullptr,
                  reinterpret_cast<void*>(static_cast<intptr_t>(-99)), theme),
              0);
}

TEST_F(LEngineTest, FactoryAndThemesWithoutAnEngine) {
    ILabelEngine* e = CreateLabelEngine();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getRefCount(), 1);
    EXPECT_EQ(e->createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(e->createLineTheme(WeightNone, WeightHigh, 0, LabelsPerName, PlaceAbove, nullptr),
              -1);
    EXPECT_EQ(e->createAreaTheme(WeightNone, WeightHigh, 0, LabelsPerShape), -1);
    e->Process(); // nothing to run
    e->setProtectedBox(0, 0, 1, 1);
    e->release();
}

TEST_F(LEngineTest, OneMapPlacesItsLabels) {
    LEngine le;
    le.Init(0, 0, 1024, 768);
    le.setThemes(2);
    ASSERT_NE(le.engine(), nullptr);
    EXPECT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(le.createAreaTheme(WeightNone, WeightHigh, 0, LabelsPerShape), 1);
    le.setProtectedBox(0, 0, 100, 100);
    addPoint(le, 500, 400, 0);
    addPoint(le, 50, 50, 0); // under the protected box
    le.Process();
    EXPECT_EQ(le.lastProcessResult(), 0);
    EXPECT_EQ(le.engine()->LABENG_NumberOfPlacedLabels(), 1);
}

TEST_F(LEngineTest, MapWithoutLabelThemesDoesNotRunThePreviousMap) {
    LEngine le;
    le.Init(0, 0, 1024, 768);
    le.setThemes(1);
    le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr);
    addPoint(le, 500, 400, 0);
    le.Process();
    ASSERT_EQ(le.lastProcessResult(), 0);
    // The next map has no label themes: nothing of the last one is left.
    le.setThemes(0);
    EXPECT_EQ(le.engine(), nullptr);
    le.Process();
    EXPECT_EQ(le.lastProcessResult(), 1);
    EXPECT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), -1);
}

TEST_F(LEngineTest, SecondRunOfOneMapIsReportedAsFailed) {
    LEngine le;
    le.Init(0, 0, 1024, 768);
    le.setThemes(1);
    le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr);
    addPoint(le, 500, 400, 0);
    le.Process();
    EXPECT_EQ(le.lastProcessResult(), 0);
    le.Process();
    EXPECT_EQ(le.lastProcessResult(), -3);
}

TEST(LEnginePlace, AngleOfTheFirstSegment) {
    struct Case {
        LE_Point a, b;
        double angle;
    } cases[] = {
        {{0, 0}, {0, 1}, 90},
        {{1, 1}, {0, 1}, 180},
        {{2, 3}, {5, 3}, 0},
    };
    for (const Case& k : cases) {
        LabelPlace p{};
        p.segment0 = LabelSegment{k.a, k.b};
        COruPlace c = LEngine::placeOf(p);
        EXPECT_DOUBLE_EQ(c.x, k.a.x);
        EXPECT_DOUBLE_EQ(c.y, k.a.y);
        EXPECT_NEAR(c.angle, k.angle, 1e-12);
    }
    LabelPlace skipped{};
    skipped.user = reinterpret_cast<void*>(static_cast<intptr_t>(-99));
    EXPECT_EQ(CallbackFunc(nullptr, &skipped), 0);
}

TEST_F(LEngineTest, TemporaryNamesAreTemplatesInTheTemporaryDirectory) {
    char out[256];
    ASSERT_EQ(callBackTempFileName("good", "lab", out, sizeof out), 0);
    std::string name(out);
    EXPECT_EQ(name.rfind(m_dir + "/good", 0), 0u) << name;
    EXPECT_NE(name.find("-XXXXXX.lab"), std::string::npos) << name;
    char tiny[8];
    EXPECT_EQ(callBackTempFileName("good", "lab", tiny, sizeof tiny), 1);
}

} // namespace
