// Label theme parameters read from label renderer elements and the themes
// they create in the label engine.

#include <algorithm>

#include "Display.h"
#include "IVxlSimpleLabelRenderer.h"
#include "LabelParser.h"
#include "ModelTestKit.h"
#include "VxlIds.h"

using namespace modeltest;

namespace {

// Each test goes through the same two steps: read() turns renderer attributes into a LabelParser,
// and create() hands that parser to the display and returns the theme the recording engine
// received. The tests then compare the parser's getters with the theme, so a value that is parsed
// well but passed on wrongly still fails. The type argument picks the theme kind: 1 gives 'p', 2
// and 0 give 'l', 3 gives 'a'. The engine is shared within a test, so its theme list must be
// emptied before a theme is counted.
class LabelParserTest : public ModelTest {
  protected:
    // A parser read from a SIMPLELABELRENDERER with `attrs` for `type`.
    LabelParser read(const std::string& attrs, int type) {
        TOruRef<IVxlRenderer> r(renderer("<SIMPLELABELRENDERER field=\"name\" " + attrs +
                                         "><TEXTSYMBOL font=\"Arial\" /></SIMPLELABELRENDERER>"));
        TOruRef<IVxlSimpleLabelRenderer> label =
            oruQuery<IVxlSimpleLabelRenderer>(r.get(), VXL_IID_SIMPLELABELRENDERER);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(label) << attrs;
        LabelParser parser;
        parser.parse(label.get(), type);
        return parser;
    }
    // The theme the parser creates (the engine is started with room).
    RecordingEngine::Theme create(LabelParser& parser) {
        // Without this a second create() in the same test would find two themes, and themes[0]
        // would be the older one.
        engine->themes.clear();
        int index = parser.createLabelTheme(*display.get());
        EXPECT_EQ(index, 0);
        EXPECT_EQ(engine->themes.size(), 1u);
        // The size check above does not stop the function, so an empty list needs its own answer
        // instead of an out-of-range index.
        return engine->themes.empty() ? RecordingEngine::Theme() : engine->themes[0];
    }
};

TEST_F(LabelParserTest, PointPrioritiesReplaceTheFirstOnesGiven) {
    LabelParser p = read("labelpriorities=\"1,2\"", 1);
    const int expected[8] = {1, 2, 1, 4, 5, 3, 2, 4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.priorities()[i], expected[i]) << i;
    // The sum covers just the given values, 1 + 2, although the array still holds the six reset
    // values after them.
    EXPECT_EQ(p.prioritySum(), 3);
    RecordingEngine::Theme t = create(p);
    EXPECT_EQ(t.kind, 'p');
    ASSERT_TRUE(t.hasPriorities);
    EXPECT_EQ(t.priorities, std::vector<int>(expected, expected + 8));
    EXPECT_TRUE(t.angles.empty());
}

TEST_F(LabelParserTest, PointWithoutPrioritiesOrAnglesPassesTheResetPriorities) {
    LabelParser p = read("", 1);
    // A sum of 0 means that no priorities were given; the theme still gets the reset ones.
    EXPECT_EQ(p.prioritySum(), 0);
    RecordingEngine::Theme t = create(p);
    ASSERT_TRUE(t.hasPriorities);
    EXPECT_EQ(t.priorities, (std::vector<int>{2, 2, 1, 4, 5, 3, 2, 4}));
    EXPECT_EQ(t.featureWeight, 0);
    EXPECT_EQ(t.labelWeight, 3);
    EXPECT_DOUBLE_EQ(t.bufferRatio, 0.0);
}

TEST_F(LabelParserTest, AnglesWithoutPrioritiesPassNoPriorities) {
    LabelParser p = read("rotationalangles=\"0,90\"", 1);
    RecordingEngine::Theme t = create(p);
    EXPECT_FALSE(t.hasPriorities);
    EXPECT_EQ(t.angles, (std::vector<double>{0, 90}));

    // Given priorities are passed even beside angles; it is angles alone that suppress them.
    LabelParser both = read("rotationalangles=\"45\" labelpriorities=\"3\"", 1);
    RecordingEngine::Theme t2 = create(both);
    EXPECT_TRUE(t2.hasPriorities);
    EXPECT_EQ(t2.priorities[0], 3);
    EXPECT_EQ(t2.angles, (std::vector<double>{45}));
}

TEST_F(LabelParserTest, AtMostEightAnglesAndPriorities) {
    LabelParser p = read("rotationalangles=\"1,2,3,4,5,6,7,8,9,10\" "
                         "labelpriorities=\"9,9,9,9,9,9,9,9,9,9\"",
                         1);
    EXPECT_EQ(p.angleCount(), 8);
    EXPECT_DOUBLE_EQ(p.angles()[7], 8.0);
    // Eight nines make 72; a ninth value taken in would make 81.
    EXPECT_EQ(p.prioritySum(), 72);
}

TEST_F(LabelParserTest, HorizontalPlacementPassesNoPrioritiesWithoutAngles) {
    LabelParser p = read("labelpriorities=\"LE_PlaceOnTopHorizontal\"", 1);
    EXPECT_EQ(p.horizontal(), 1);
    // 23 is the total of the eight reset priorities (2+2+1+4+5+3+2+4), so a nonzero sum alone does
    // not get priorities passed.
    EXPECT_EQ(p.prioritySum(), 23);
    RecordingEngine::Theme t = create(p);
    EXPECT_FALSE(t.hasPriorities);
}

TEST_F(LabelParserTest, KeywordsIgnoreCaseAndUnknownOnesKeepTheResetValues) {
    LabelParser p = read("featureweight=\"HIGH_WEIGHT\" labelweight=\"no_weight\" "
                         "labelbufferratio=\"0.25\" howmanylabels=\"One_Label_Per_Part\"",
                         3);
    // The expected weights differ from the reset values, 0 for the feature and 3 for the label, so
    // a keyword that was ignored would show.
    EXPECT_EQ(p.featureWeight(), 3);
    EXPECT_EQ(p.labelWeight(), 0);
    EXPECT_DOUBLE_EQ(p.bufferRatio(), 0.25);
    EXPECT_EQ(p.howMany(), 3);
    RecordingEngine::Theme t = create(p);
    EXPECT_EQ(t.kind, 'a');
    EXPECT_EQ(t.howMany, 3);
    EXPECT_EQ(t.featureWeight, 3);

    LabelParser unknown = read("featureweight=\"heavy\" labelweight=\"light\" "
                               "howmanylabels=\"all\"",
                               3);
    EXPECT_EQ(unknown.featureWeight(), 0);
    EXPECT_EQ(unknown.labelWeight(), 3);
    EXPECT_EQ(unknown.howMany(), 1);
}

TEST_F(LabelParserTest, LinePositionsSetTheirCells) {
    struct Case {
        const char* keyword;
        int value;
        // The matrix has 3 rows of 5, so cell 8 is row 1, column 3, and cell 11 is row 2, column
        // 1.
        std::vector<int> cells; // row * 5 + column
    } cases[] = {
        {"placeateitherendontop", 196, {6, 8}},
        {"PlaceAtStartBelow", 66, {11}},
        {"PlaceAtEndAbove", 129, {3}},
        {"PlaceAbove", 1, {}},
        {"PlaceParallel", 256, {}},
        {"nowhere", 32, {}},
    };
    for (const Case& c : cases) {
        LabelParser p = read(std::string("linelabelposition=\"") + c.keyword + "\"", 2);
        EXPECT_EQ(p.linePosition(), c.value) << c.keyword;
        // All 15 cells are checked, so a stray cell fails as well as a missing one; an empty list
        // expects a matrix of zeros.
        for (int i = 0; i < 15; ++i) {
            bool set = std::find(c.cells.begin(), c.cells.end(), i) != c.cells.end();
            EXPECT_EQ(p.positionMatrix()[i], set ? 1 : 0) << c.keyword << " cell " << i;
        }
        RecordingEngine::Theme t = create(p);
        EXPECT_EQ(t.kind, 'l') << c.keyword;
        EXPECT_EQ(t.position, c.value) << c.keyword;
        ASSERT_EQ(t.matrix.size(), 15u);
    }
}

TEST_F(LabelParserTest, ShieldsAreHorizontalOnTopWhateverTheRequestSays) {
    LabelParser p = read("linelabelposition=\"PlaceAbove\" featureweight=\"high_weight\" "
                         "labelbufferratio=\"2\" howmanylabels=\"one_label_per_shape\"",
                         0);
    // For a line, PlaceAbove would give 1; here the position is fixed, and the weight and buffer
    // ratio stay at 0 too. Of the four attributes just howmanylabels has an effect.
    EXPECT_EQ(p.linePosition(), 1028);
    EXPECT_EQ(p.featureWeight(), 0);
    EXPECT_DOUBLE_EQ(p.bufferRatio(), 0.0);
    EXPECT_EQ(p.howMany(), 2);
    RecordingEngine::Theme t = create(p);
    EXPECT_EQ(t.kind, 'l');
    EXPECT_EQ(t.position, 1028);
    // "one label per name" is not a shield choice: the reset value stays.
    LabelParser perName = read("howmanylabels=\"one_label_per_name\"", 0);
    EXPECT_EQ(perName.howMany(), 1);
}

TEST_F(LabelParserTest, AnUnknownFeatureTypeCreatesNothing) {
    LabelParser p = read("", 7);
    engine->themes.clear();
    // 0 is also the index of a first theme, so the return value cannot tell the cases apart; the
    // empty list below does.
    EXPECT_EQ(p.createLabelTheme(*display.get()), 0);
    EXPECT_TRUE(engine->themes.empty());
}

} // namespace
