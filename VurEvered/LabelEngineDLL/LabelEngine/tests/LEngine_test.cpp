/*
 * Tests LEngine, which turns features and their label symbols into shapes for the placement engine
 * and has the symbols draw the labels at the places found. Fakes stand in for the symbol and the
 * renderer data, record the calls made to them and count references. A drawing goes through Init,
 * setThemes, the create calls for the themes, addData for the features and then Process, which
 * reaches the symbols through CallbackFunc. A record per accepted feature holds the symbol and its
 * data object until clear, the next setThemes or the end of the engine. Many checks therefore
 * compare reference counts: a count of 1 means that only the test still holds the object.
 */
#include "LEngine.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unicode/ures.h>
#include <unistd.h>
#include <vector>

#include "COruFeatureImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruPt.h"
#include "COruUString.h"
#include "FakeErrorHandler.h"
#include "IOruMapLabel.h"
#include "IOruRendererData.h"
#include "LabelTempDirTest.h"
#include "LabelTestShapes.h"
#include "kellinit.h"
#include "kellthread.h"

namespace {

// The object a label symbol makes per feature; counts the living ones.
class FakeData : public TOruObject<IOruObject> {
  public:
    // The counter is shared, so a test can still read it after the last object is gone.
    explicit FakeData(std::shared_ptr<int> alive) : m_alive(std::move(alive)) { ++*m_alive; }
    ~FakeData() override { --*m_alive; }

  private:
    std::shared_ptr<int> m_alive;
};

// A label symbol that records what the label engine asks of it and what it
// is made to draw.
class FakeLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL> {
  public:
    using IOruMapLabel::getSize;
    // data is a bare pointer without a reference. It may be compared while the drawing lives, but
    // must not be used after the engine has released its records.
    struct Drawn {
        std::u16string text;
        COruPlace at;
        IOruObject* data;
    };

    void init(GIGraphic*) override {}
    void drawLegendMark(double, double, GIBuffer*) override {}
    void setLegendMarkSize(double, double) override {}
    void getPreferedLegendMarkSize(double& w, double& h) override { w = h = -1.0; }
    void setScale(double, double) override {}

    // A draw without a setPlace before it is ignored, and each draw uses up its place. The size of
    // drawn thus counts proper pairs of setPlace and draw, and a reused place would show as a
    // missing entry.
    void draw(COruUString& text, IOruObject* data) override {
        if (!placed)
            return;
        placed = false;
        drawn.push_back({std::u16string(text.getBuffer()), place, data});
    }
    // The new object's first reference goes to the caller, which has to release it; dataAlive
    // shows whether that happened. With makesData off the symbol has no data object and returns
    // null.
    IOruObject* createLabelCallbackData(IOruFeature* feature, double w, double h) override {
        dataSizes.push_back({w, h});
        return makesData ? new FakeData(dataAlive) : nullptr;
    }
    void setPlace(COruPlace* p) override {
        place = *p;
        placed = true;
        ++places;
    }
    // Returning 0 means that the feature has no label size, and w and h are then left unset.
    int getSize(IOruFeature* feature, double* w, double* h) override {
        if (!sizes)
            return 0;
        *w = width;
        *h = height;
        return 1;
    }
    // On failure the text is deliberately not empty, so a caller that ignores the return value
    // would draw "partial".
    int getFeatureName(IOruFeature* feature, COruUString& text) override {
        auto it = names.find(feature);
        if (it == names.end()) {
            text = u"partial"; // what a failing symbol may leave behind
            return 0;
        }
        text = it->second.c_str();
        return 1;
    }
    double getDistance() override { return distance; }
    void setTheme(int t) override { theme = t; }
    int getTheme() override { return theme; }

    // Settings.
    std::map<IOruFeature*, std::u16string> names;
    // When false, getSize fails and the feature cannot be labelled.
    bool sizes = true;
    double width = 40, height = 10, distance = 2.5;
    int theme = 0;
    bool makesData = true;
    // Records.
    std::shared_ptr<int> dataAlive = std::make_shared<int>(0);
    std::vector<Drawn> drawn;
    std::vector<std::pair<double, double>> dataSizes;
    // Counts the setPlace calls, with or without a draw after them.
    int places = 0;
    bool placed = false;
    COruPlace place{};
};

// Renderer data of one feature: the feature and its label symbol.
class FakeRendererData : public TOruObject<IOruRendererData> {
  public:
    // Takes references of its own, so the count of a feature or symbol includes this object while
    // it lives.
    FakeRendererData(IOruFeature* feature, IOruMapLabel* label)
        : m_feature(oruWithRef(feature)), m_label(oruWithRef(label)) {}
    // Like getLabel, it returns an added reference that the caller must release. A forgotten
    // release shows up in the tests as a count that stays too high.
    IOruFeature* getFeature() override {
        ++featureCalls;
        return oruWithRef(m_feature.get());
    }
    IOruMapLabel* getLabel() override { return oruWithRef(m_label.get()); }
    // Tells a test whether the engine looked at the data at all.
    int featureCalls = 0;

  private:
    TOruRef<IOruFeature> m_feature;
    TOruRef<IOruMapLabel> m_label;
};

// Features of real geometries, without attributes.
// A feature of `g`, whose reference passes to this call.
TOruRef<COruFeatureImpl> featureOf(IOruFeatureGeometry* g) {
    // shape takes over the creation reference and gives it back on return, so the geometry then
    // lives through the feature alone.
    TOruRef<IOruFeatureGeometry> shape(g);
    return TOruRef<COruFeatureImpl>(new COruFeatureImpl(nullptr, shape.get()));
}
TOruRef<COruFeatureImpl> multiPoint(std::vector<COruPt> pts) {
    return featureOf(new COruMultiPointImpl(pts.data(), static_cast<unsigned long>(pts.size()), 0));
}
TOruRef<COruFeatureImpl> polyline(std::vector<COruPt> pts) {
    // A single part, which starts at point 0.
    unsigned long part = 0;
    return featureOf(
        new COruPolylineImpl(pts.data(), static_cast<unsigned long>(pts.size()), 1, &part, 0));
}
TOruRef<COruFeatureImpl> square(double x, double y, double side) {
    // A closed ring of five points, the first repeated at the end, running clockwise from the
    // lower left corner.
    COruPt ring[5] = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}};
    unsigned long part = 0;
    return featureOf(new COruPolygonImpl(ring, 5, 1, &part, 0, nullptr, 0));
}

// Hands one feature to the engine as the renderer would.
void feed(ILabelEngine& le, IOruFeature* feature, IOruMapLabel* label) {
    // The renderer data goes away when feed returns, so the engine must have taken references to
    // whatever it needs later.
    TOruRef<FakeRendererData> d(new FakeRendererData(feature, label));
    le.addData(d.get());
}

bool reported(const FakeErrorHandler& h, const char* key) {
    for (const auto& m : h.messages)
        if (m.key == key)
            return true;
    return false;
}

class LEngineTest : public LabelTempDirTest {};

// Goes straight to the placement engine and bypasses addData, so no symbol is needed. The user
// value -99 marks a shape without a record, which CallbackFunc skips. A failing ASSERT leaves just
// this helper, not the test that called it.
void addPoint(LEngine& le, double x, double y, int theme) {
    std::vector<unsigned char> s = labtest::pointShape(x, y);
    // Height comes first: a label 40 wide and 10 high.
    const double size[2] = {10, 40}, dist[2] = {0, 0};
    ASSERT_EQ(le.engine()->LABENG_addShape(
                  s.data(), static_cast<int64_t>(s.size()), dist, u"P", size, nullptr,
                  reinterpret_cast<void*>(static_cast<intptr_t>(-99)), theme),
              0);
}

// Before setThemes there is no placement engine. Creating a theme then gives -1, and Process and
// setProtectedBox must do nothing rather than fail.
TEST_F(LEngineTest, FactoryAndThemesWithoutAnEngine) {
    TOruRef<ILabelEngine> e(CreateLabelEngine());
    ASSERT_NE(e.get(), nullptr);
    EXPECT_EQ(e->getRefCount(), 1);
    EXPECT_EQ(e->createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), -1);
    EXPECT_EQ(e->createLineTheme(WeightNone, WeightHigh, 0, LabelsPerName, PlaceAbove, nullptr),
              -1);
    EXPECT_EQ(e->createAreaTheme(WeightNone, WeightHigh, 0, LabelsPerShape), -1);
    e->Process(); // nothing to run
    e->setProtectedBox(0, 0, 1, 1);
}

// Theme numbers follow the order of creation across the kinds, so the point theme is 0 and the
// area theme 1. Of the two points, the label at (50, 50) would fall into the protected box and is
// dropped, which is no error: the result is 0 with one label placed.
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

// setThemes(0) has to discard the engine of the last map, or Process would place those labels
// again on a map without any. A Process without an engine is reported as 1.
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

// An engine handles one run; a new drawing has to start with setThemes. The second Process must
// not look like a success.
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

// A stop check that says stop from its `from`-th question on.
struct LEngineStopAfter {
    int from = 1;
    int asked = 0;
    // The engine takes a plain function and a user pointer, hence the static member. It counts
    // before it compares: with from = 3 the answers are 0, 0, 1, and it stays at 1 for later
    // questions.
    static int ask(void* user) {
        LEngineStopAfter* s = static_cast<LEngineStopAfter*>(user);
        return ++s->asked >= s->from ? 1 : 0;
    }
};

// The 400 points form a grid of 20 by 20 with a spacing of 480, far more than a label's width of
// 40, so no label hinders another. One percent of the run is about 4 labels, which makes 20 a
// generous upper limit for a run stopped at the third question.
TEST_F(LEngineTest, AStopCheckEndsTheRunWithTheLabelsPlacedSoFar) {
    LEngine le;
    le.Init(0, 0, 10000, 10000);
    le.setThemes(1);
    ASSERT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    for (int i = 0; i < 400; ++i)
        addPoint(le, 100 + (i % 20) * 480, 100 + (i / 20) * 480, 0);
    // Asked at the start and then at every percent of the run: the third
    // question, a percent or two into it, ends it.
    LEngineStopAfter stop;
    stop.from = 3;
    SetLabelEngineStop(&le, LEngineStopAfter::ask, &stop);
    le.Process();
    EXPECT_EQ(le.lastProcessResult(), LabelEngine::LE_ERR_STOPPED);
    // After the answer to stop, the check is not asked again.
    EXPECT_EQ(stop.asked, 3);
    EXPECT_GT(le.engine()->LABENG_NumberOfPlacedLabels(), 0);
    EXPECT_LT(le.engine()->LABENG_NumberOfPlacedLabels(), 20);

    // Without a check the same map places every label.
    LEngine all;
    all.Init(0, 0, 10000, 10000);
    all.setThemes(1);
    ASSERT_EQ(all.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    for (int i = 0; i < 400; ++i)
        addPoint(all, 100 + (i % 20) * 480, 100 + (i / 20) * 480, 0);
    SetLabelEngineStop(&all, LEngineStopAfter::ask, &stop);
    // A null function removes the check just set. Otherwise the counter in stop, already at 3,
    // would end this run at its first question.
    SetLabelEngineStop(&all, nullptr, nullptr);
    all.Process();
    EXPECT_EQ(all.lastProcessResult(), 0);
    EXPECT_EQ(all.engine()->LABENG_NumberOfPlacedLabels(), 400);
}

// The angle is in degrees, measured from +x counter-clockwise along the segment from start to end.
// The segment from (1, 1) to (0, 1) points along -x and gives 180, and the place is its start
// point.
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
    // The callback returns 0 for the marker value -99 and must not treat it as a pointer to a
    // record.
    skipped.user = reinterpret_cast<void*>(static_cast<intptr_t>(-99));
    EXPECT_EQ(CallbackFunc(nullptr, &skipped), 0);
}

TEST_F(LEngineTest, TemporaryNamesAreTemplatesInTheTemporaryDirectory) {
    char out[256];
    ASSERT_EQ(callBackTempFileName("good", "lab", out, sizeof out), 0);
    std::string name(out);
    // The calling thread's id keeps the files of engines on other threads apart.
    EXPECT_EQ(name, m_dir + "/good" + std::to_string(getThreadID()) + "-XXXXXX.lab");
    // Eight bytes cannot hold the name, and the function reports 1 instead of success.
    char tiny[8];
    EXPECT_EQ(callBackTempFileName("good", "lab", tiny, sizeof tiny), 1);
}

// Places the shapes through a plain engine of the same window and theme:
// what LEngine must draw.
struct Expected {
    // places[i] and texts[i] describe the same label, in the order in which the engine reported
    // them.
    std::vector<LabelPlace> places;
    std::vector<std::u16string> texts;
};
int collectPlace(void* user, LabelPlace* place) {
    Expected* e = static_cast<Expected*>(user);
    e->places.push_back(*place);
    // The text is copied, so the comparison after the run does not depend on the engine's buffer.
    // A null text becomes an empty string.
    e->texts.push_back(place->text ? std::u16string(place->text) : std::u16string());
    return 0;
}

// Gives each test a fresh symbol and checks at the end that nobody kept it. The engines are local
// to the test bodies, so they are already gone when TearDown counts.
class LEngineDrawTest : public LEngineTest {
  protected:
    void SetUp() override {
        LEngineTest::SetUp();
        label.reset(new FakeLabel());
    }
    void TearDown() override {
        EXPECT_EQ(label->getRefCount(), 1); // nothing kept past the engine
        label.reset();
        LEngineTest::TearDown();
    }
    TOruRef<FakeLabel> label;
};

// Runs three features through LEngine and the same three shapes through a bare LabelEngine, then
// compares text, position and order. If the conversion in addData changed a size, a distance or a
// theme, the two results would differ.
TEST_F(LEngineDrawTest, OneDrawingPlacesAndDrawsEveryLabelOnce) {
    const double window[4] = {0, 0, 1000, 1000};
    LEngine le;
    le.Init(window[0], window[1], window[2], window[3]);
    le.setThemes(1);
    ASSERT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    label->setTheme(0);

    // Multipoints, each labelled at its first point.
    TOruRef<COruFeatureImpl> f[3] = {multiPoint({{100, 100}, {900, 900}}), multiPoint({{500, 500}}),
                                     multiPoint({{800, 200}, {10, 10}, {20, 20}})};
    const char16_t* names[3] = {u"Alpha", u"Beta", u"Gamma"};
    for (int i = 0; i < 3; ++i) {
        label->names[f[i].get()] = names[i];
        feed(le, f[i].get(), label.get());
    }
    // One reference is the test's own and three belong to the records. The features, checked
    // below, stay at 1, as the engine keeps nothing of them.
    EXPECT_EQ(label->getRefCount(), 4); // one per feature record
    EXPECT_EQ(*label->dataAlive, 3);
    ASSERT_EQ(label->dataSizes.size(), 3u);
    EXPECT_EQ(label->dataSizes[0], std::make_pair(40.0, 10.0)); // width, height
    for (const TOruRef<COruFeatureImpl>& g : f)
        EXPECT_EQ(g->getRefCount(), 1);

    le.Process();
    EXPECT_EQ(le.lastProcessResult(), 0);

    // The same shapes through a plain engine give the places to expect.
    Expected want;
    {
        LabelEngine e(window, 1, 1, nullptr, nullptr);
        ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
        const double xs[3] = {100, 500, 800}, ys[3] = {100, 500, 200};
        for (int i = 0; i < 3; ++i) {
            // The second point (1, 1) differs from the real features on purpose; only the first
            // point of a multipoint decides where its label goes.
            std::vector<unsigned char> b = labtest::multiPointShape({{xs[i], ys[i]}, {1, 1}});
            // The values FakeLabel reports, arranged as the engine wants them: height before
            // width, and its distance of 2.5 first.
            const double size[2] = {10, 40}, dist[2] = {2.5, 0};
            ASSERT_EQ(e.LABENG_addShape(b.data(), static_cast<int64_t>(b.size()), dist, names[i],
                                        size, nullptr, nullptr, 0),
                      0);
        }
        ASSERT_EQ(e.LABENG_process(collectPlace, &want), 0);
    }
    ASSERT_EQ(want.places.size(), 3u);
    ASSERT_EQ(label->drawn.size(), 3u);
    EXPECT_EQ(label->places, 3);
    std::map<std::u16string, int> seen;
    for (size_t i = 0; i < label->drawn.size(); ++i) {
        const FakeLabel::Drawn& d = label->drawn[i];
        ++seen[d.text];
        const LabelSegment& s = want.places[i].segments()[0];
        // The order counts as well: the i-th label drawn must be the i-th one placed.
        EXPECT_EQ(d.text, want.texts[i]);
        EXPECT_DOUBLE_EQ(d.at.x, s.start.x);
        EXPECT_DOUBLE_EQ(d.at.y, s.start.y);
        EXPECT_NEAR(d.at.angle, 0, 1e-9);
        EXPECT_NE(d.data, nullptr);
    }
    EXPECT_EQ(seen.size(), 3u);
    // Centred over the first point of its multipoint.
    for (const FakeLabel::Drawn& d : label->drawn) {
        if (d.text == u"Alpha") {
            // A label of width 40 centred on x = 100 starts at 100 - 40 / 2 = 80.
            EXPECT_NEAR(d.at.x, 100 - 20, 1e-9);
        }
    }

    // Process releases nothing; the next drawing does.
    EXPECT_EQ(label->getRefCount(), 4);
    // The records outlive Process and are freed here, with their references to the symbol and the
    // data objects.
    le.clear();
    EXPECT_EQ(label->getRefCount(), 1);
    EXPECT_EQ(*label->dataAlive, 0);
}

// The stop check is asked while features are added too, not just during placement. With from = 2
// the first feature is taken and the second refused, so the symbol has two references: the test's
// and one record's. Process then ends with LE_ERR_STOPPED and does not even draw the feature taken
// before.
TEST_F(LEngineDrawTest, AMapToldToStopTakesNoMoreFeaturesAndPlacesNothing) {
    LEngine le;
    le.Init(0, 0, 1000, 1000);
    le.setThemes(1);
    ASSERT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    label->setTheme(0);
    TOruRef<COruFeatureImpl> first(multiPoint({{100, 100}}));
    TOruRef<COruFeatureImpl> second(multiPoint({{500, 500}}));
    label->names[first.get()] = u"First";
    label->names[second.get()] = u"Second";
    LEngineStopAfter stop;
    stop.from = 2;
    SetLabelEngineStop(&le, LEngineStopAfter::ask, &stop);
    feed(le, first.get(), label.get());  // asked once: taken
    feed(le, second.get(), label.get()); // told to stop: not sized, not kept
    EXPECT_EQ(label->dataSizes.size(), 1u);
    EXPECT_EQ(label->getRefCount(), 2);
    le.Process();
    EXPECT_EQ(le.lastProcessResult(), LabelEngine::LE_ERR_STOPPED);
    EXPECT_TRUE(label->drawn.empty());
    le.clear();
}

// Two symbols with different theme numbers show that each shape reaches its own theme and each
// label its own symbol. The road lies at y = 800 and its label must start a little above it. The
// park spans x from 200 to 500, so a label 40 wide must start at 460 or less.
TEST_F(LEngineDrawTest, LinesAndAreasAreDrawnAlongTheirPlace) {
    LEngine le;
    le.Init(0, 0, 1000, 1000);
    le.setThemes(2);
    ASSERT_EQ(le.createLineTheme(WeightNone, WeightHigh, 0, LabelsPerShape, PlaceAbove, nullptr),
              0);
    ASSERT_EQ(le.createAreaTheme(WeightNone, WeightHigh, 0, LabelsPerShape), 1);
    TOruRef<FakeLabel> areaLabel(new FakeLabel());
    areaLabel->setTheme(1);
    label->setTheme(0);
    TOruRef<COruFeatureImpl> road(polyline({{100, 800}, {900, 800}}));
    TOruRef<COruFeatureImpl> park(square(200, 200, 300));
    label->names[road.get()] = u"Road";
    areaLabel->names[park.get()] = u"Park";
    feed(le, road.get(), label.get());
    feed(le, park.get(), areaLabel.get());
    le.Process();
    ASSERT_EQ(label->drawn.size(), 1u);
    EXPECT_EQ(label->drawn[0].text, u"Road");
    EXPECT_NEAR(label->drawn[0].at.angle, 0, 1e-6);
    EXPECT_GT(label->drawn[0].at.y, 800); // above the line
    EXPECT_LT(label->drawn[0].at.y, 800 + 30);
    ASSERT_EQ(areaLabel->drawn.size(), 1u);
    EXPECT_EQ(areaLabel->drawn[0].text, u"Park");
    EXPECT_GE(areaLabel->drawn[0].at.x, 200);
    EXPECT_LE(areaLabel->drawn[0].at.x + 40, 500);
    le.clear();
    // TearDown checks only the fixture's symbol, so the second one is checked here.
    EXPECT_EQ(areaLabel->getRefCount(), 1);
}

// A feature that cannot be labelled must leave nothing behind: no record, no reference, no data
// object. A missing size or geometry is passed over in silence, while a negative theme is reported
// as an error.
TEST_F(LEngineDrawTest, FeaturesTheSymbolCannotLabel) {
    ScopedFakeHandler h;
    LEngine le;
    le.Init(0, 0, 1000, 1000);
    le.setThemes(1);
    ASSERT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    TOruRef<COruFeatureImpl> f(multiPoint({{500, 500}}));
    TOruRef<COruFeatureImpl> bare(new COruFeatureImpl()); // no geometry

    struct Case {
        const char* what;
        bool sizes;
        int theme;
        IOruFeature* feature;
        const char* message; // reported key, or null
    } cases[] = {
        {"no size", false, 0, f.get(), nullptr},
        {"negative theme", true, -1, f.get(), "msgLE_E_LABELTHEMEWRITEERROR"},
        {"no geometry", true, 0, bare.get(), nullptr},
    };
    for (const Case& c : cases) {
        // Messages of the row before would otherwise count for this one.
        h.handler.messages.clear();
        label->sizes = c.sizes;
        label->theme = c.theme;
        feed(le, c.feature, label.get());
        EXPECT_TRUE(le.callbacks().empty()) << c.what;
        EXPECT_EQ(label->getRefCount(), 1) << c.what;
        EXPECT_EQ(*label->dataAlive, 0) << c.what;
        EXPECT_EQ(static_cast<COruFeatureImpl*>(c.feature)->getRefCount(), 1) << c.what;
        if (c.message)
            EXPECT_TRUE(reported(h.handler, c.message)) << c.what;
        else
            EXPECT_TRUE(h.handler.messages.empty()) << c.what;
    }
    // The feature's symbol has no text for it: labelled "NO_NAME".
    label->sizes = true;
    label->theme = 0;
    // No name is registered for f, so getFeatureName returns 0 and leaves "partial" in the text.
    // The label must read "NO_NAME", which shows that the return value is honoured.
    feed(le, f.get(), label.get());
    le.Process();
    ASSERT_EQ(label->drawn.size(), 1u);
    EXPECT_EQ(label->drawn[0].text, u"NO_NAME");
    le.clear();
}

// Here the features pass the checks of addData, but the placement engine turns the shapes down: a
// polygon for a point theme, and theme number 7 when only 0 exists. Both are reported, and Process
// then has nothing to draw.
TEST_F(LEngineDrawTest, RefusedShapesAreReportedAndReleasedWithTheDrawing) {
    ScopedFakeHandler h;
    LEngine le;
    le.Init(0, 0, 1000, 1000);
    le.setThemes(1);
    ASSERT_EQ(le.createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr), 0);
    TOruRef<COruFeatureImpl> area(square(10, 10, 50)); // not a point theme's kind
    TOruRef<COruFeatureImpl> point(multiPoint({{300, 300}}));
    label->names[point.get()] = u"P";
    label->setTheme(0);
    feed(le, area.get(), label.get());
    label->setTheme(7); // no such theme
    feed(le, point.get(), label.get());
    int refused = 0;
    for (const auto& m : h.handler.messages)
        refused += m.key == "msgLE_E_ADDSHAPEERROR";
    EXPECT_EQ(refused, 2);
    // Two records plus the test's own reference. A refused shape does not take its record with it;
    // the setThemes below frees both.
    EXPECT_EQ(label->getRefCount(), 3); // the records stay until the next drawing
    EXPECT_EQ(area->getRefCount(), 1);
    EXPECT_EQ(point->getRefCount(), 1);
    le.Process();
    EXPECT_TRUE(label->drawn.empty());
    le.setThemes(1);
    EXPECT_EQ(label->getRefCount(), 1);
    EXPECT_EQ(*label->dataAlive, 0);
}

// Each round feeds the same feature twice, which makes two records, and then ends the drawing in
// another way. The round with -1 has to come last because it destroys the engine the other rounds
// share.
TEST_F(LEngineDrawTest, EachNewDrawingReleasesThePreviousOne) {
    TOruRef<ILabelEngine> le(CreateLabelEngine());
    le->Init(0, 0, 1000, 1000);
    TOruRef<COruFeatureImpl> f(multiPoint({{500, 500}}));
    // setThemes again, setThemes(0) (which ends the drawing as well) and the
    // engine's end each give the symbols and their data back.
    for (int next : {1, 0, -1}) {
        le->setThemes(1);
        le->createPointTheme(WeightNone, WeightHigh, 0, nullptr, 0, nullptr);
        feed(*le.get(), f.get(), label.get());
        feed(*le.get(), f.get(), label.get());
        // The test's reference and one for each of the two records; repeated features are not
        // merged.
        EXPECT_EQ(label->getRefCount(), 3) << next;
        EXPECT_EQ(*label->dataAlive, 2) << next;
        if (next >= 0) {
            le->setThemes(next);
        } else {
            le.reset(); // the engine's end
        }
        EXPECT_EQ(label->getRefCount(), 1) << next;
        EXPECT_EQ(*label->dataAlive, 0) << next;
        EXPECT_EQ(f->getRefCount(), 1) << next;
    }
}

// Without setThemes, addData has to return before it asks the renderer data for anything, and it
// must accept null as well.
TEST_F(LEngineDrawTest, NothingIsTakenWithoutAnEngine) {
    LEngine le;
    TOruRef<COruFeatureImpl> f(multiPoint({{500, 500}}));
    TOruRef<FakeRendererData> d(new FakeRendererData(f.get(), label.get()));
    le.addData(d.get());
    le.addData(nullptr);
    EXPECT_EQ(d->featureCalls, 0);
    EXPECT_TRUE(le.callbacks().empty());
}

// Each getter accepts one kind of geometry and refuses the others, as well as null data. The first
// four bytes of an accepted shape hold its kind as an integer: 3 for a polyline, 5 for a polygon,
// 8 for a multipoint.
TEST_F(LEngineDrawTest, ShapeDataOfEachKind) {
    label->distance = 3;
    label->width = 40;
    label->height = 12;
    TOruRef<COruFeatureImpl> line = polyline({{0, 0}, {10, 0}, {10, 10}});
    TOruRef<COruFeatureImpl> area = square(0, 0, 5);
    TOruRef<COruFeatureImpl> multi = multiPoint({{1, 2}, {3, 4}});
    TOruRef<FakeRendererData> dl(new FakeRendererData(line.get(), label.get()));
    TOruRef<FakeRendererData> da(new FakeRendererData(area.get(), label.get()));
    TOruRef<FakeRendererData> dm(new FakeRendererData(multi.get(), label.get()));
    struct Case {
        bool (*get)(IOruRendererData*, LabelShapeData&);
        IOruRendererData* data;
        int code; // 0: refused
    } cases[] = {
        {LEngine::getPolyLineData, dl.get(), 3},   {LEngine::getPolygonData, da.get(), 5},
        {LEngine::getMultiPointData, dm.get(), 8}, {LEngine::getPolygonData, dl.get(), 0},
        {LEngine::getPolyLineData, dm.get(), 0},   {LEngine::getMultiPointData, da.get(), 0},
        {LEngine::getPolygonData, nullptr, 0},
    };
    for (const Case& c : cases) {
        LabelShapeData out;
        const bool ok = c.get(c.data, out);
        EXPECT_EQ(ok, c.code != 0) << c.code;
        if (!ok) {
            // A refusal leaves no half-written shape behind.
            EXPECT_TRUE(out.shape.empty());
            continue;
        }
        int32_t code = 0;
        ASSERT_GE(out.shape.size(), 4u);
        // The bytes are copied out because the vector of bytes need not be aligned for an int32_t.
        std::memcpy(&code, out.shape.data(), 4);
        EXPECT_EQ(code, c.code);
        EXPECT_DOUBLE_EQ(out.distance[0], 3);
        EXPECT_DOUBLE_EQ(out.distance[1], 0);
        // The symbol reports width 40 and height 12, and the shape data swaps them. With equal
        // numbers this swap would go unnoticed.
        EXPECT_DOUBLE_EQ(out.size[0], 12); // height first
        EXPECT_DOUBLE_EQ(out.size[1], 40);
    }
    label->sizes = false;
    LabelShapeData out;
    // The kind is right this time, but without a label size the getter has to refuse too.
    EXPECT_FALSE(LEngine::getPolyLineData(dl.get(), out));
    EXPECT_TRUE(out.shape.empty());
    // Without their data the features are held by this test alone.
    dl.reset();
    da.reset();
    dm.reset();
    for (COruFeatureImpl* g : {line.get(), area.get(), multi.get()})
        EXPECT_EQ(g->getRefCount(), 1);
}

// Calls the drawing callback directly, without an engine. The last row runs from (5, 6) to (4, 5),
// direction (-1, -1), and gives -135 rather than 225: angles lie between -180 and 180.
TEST(LEngineCallback, PlacesTheSymbolAtTheFirstSegment) {
    struct Case {
        LE_Point a, b;
        double angle;
    } cases[] = {
        {{0, 0}, {0, 1}, 90},
        {{1, 1}, {0, 1}, 180},
        {{5, 6}, {4, 5}, -135},
    };
    TOruRef<FakeLabel> label(new FakeLabel());
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    {
        CallBackData record;
        // The record releases its symbol when it is destroyed, so it needs a reference of its own.
        // Without this line the test's reference would be released twice.
        label->addRef();
        record.label = label.get();
        // The first reference of the new object passes to the record, so the test does not release
        // it.
        record.data = new FakeData(alive);
        for (const Case& k : cases) {
            LabelPlace p{};
            p.user = &record;
            p.text = u"Elm St";
            p.segmentCount = 1;
            p.segment0 = LabelSegment{k.a, k.b};
            EXPECT_EQ(CallbackFunc(nullptr, &p), 0);
            ASSERT_FALSE(label->drawn.empty());
            const FakeLabel::Drawn& d = label->drawn.back();
            EXPECT_EQ(d.text, u"Elm St");
            EXPECT_DOUBLE_EQ(d.at.x, k.a.x);
            EXPECT_DOUBLE_EQ(d.at.y, k.a.y);
            EXPECT_NEAR(d.at.angle, k.angle, 1e-12);
            // The data object reaches the symbol as the very pointer kept in the record, not as a
            // copy.
            EXPECT_EQ(d.data, record.data);
        }
        // Skipped: the -99 user value, no user, no record at all.
        LabelPlace skipped{};
        skipped.segment0 = LabelSegment{{0, 0}, {1, 0}};
        for (void* user :
             {reinterpret_cast<void*>(static_cast<intptr_t>(-99)), static_cast<void*>(nullptr)}) {
            skipped.user = user;
            EXPECT_EQ(CallbackFunc(nullptr, &skipped), 0);
        }
        // A missing place also returns 0. The counts below stay at 3, the number of rows above, so
        // none of the skipped calls reached the symbol.
        EXPECT_EQ(CallbackFunc(nullptr, nullptr), 0);
        EXPECT_EQ(label->drawn.size(), 3u);
        EXPECT_EQ(label->places, 3);
        EXPECT_EQ(label->getRefCount(), 2);
    }
    // The record gave both references back.
    EXPECT_EQ(label->getRefCount(), 1);
    EXPECT_EQ(*alive, 0);
}

// The list owns the records added to it and links them through their next pointers. Both clear and
// the destructor delete them, so a record must come from new and must not be deleted by the
// caller.
TEST(LEngineCallback, RecordListOwnsItsRecords) {
    std::shared_ptr<int> alive = std::make_shared<int>(0);
    CallBackDataList list;
    EXPECT_TRUE(list.empty());
    for (int i = 0; i < 3; ++i) {
        CallBackData* r = new CallBackData();
        // These records have data but no symbol, so deleting a record has to cope with a label
        // that was never set.
        r->data = new FakeData(alive);
        list.add(r);
    }
    int n = 0;
    for (CallBackData* r = list.head(); r; r = r->next)
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(*alive, 3);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(*alive, 0);
    list.add(new CallBackData()); // the destructor takes it
}

// The engine reports errors by key, so a key missing from the bundle would surface only when an
// error occurs. The table also states which messages have a place for an argument; a mismatch
// would lose the detail or show a bare {0} to the reader.
TEST(LEngineMessages, CatalogueHoldsTheKeys) {
    UErrorCode status = U_ZERO_ERROR;
    UResourceBundle* rb = oruOpenResourceBundle("kellms", status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    struct Key {
        const char* key;
        bool takesArgument;
    } keys[] = {
        {"msgLE_E_LABELTHEMEWRITEERROR", false}, {"msgLE_E_ADDSHAPEERROR", false},
        {"msgLE_E_PROCESSERROR", true},          {"msgLE_E_ENGINEERROR", true},
        {"msgMS_E_INVALIDFONT", true},           {"msgMS_E_INVALIDDEFFONT", false},
    };
    for (const Key& k : keys) {
        // ICU functions return at once when the status they are given already holds an error, so
        // it is reset for each key.
        status = U_ZERO_ERROR;
        int32_t length = 0;
        const UChar* text = ures_getStringByKey(rb, k.key, &length, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << k.key;
        // The string returned belongs to the bundle, so it is read before ures_close.
        const std::u16string t(text, static_cast<size_t>(length));
        EXPECT_EQ(t.find(u"{0}") != std::u16string::npos, k.takesArgument) << k.key;
        // The messages take one argument at most, so a second placeholder would never be filled.
        EXPECT_EQ(t.find(u"{1}"), std::u16string::npos) << k.key;
    }
    ures_close(rb);
}

} // namespace
