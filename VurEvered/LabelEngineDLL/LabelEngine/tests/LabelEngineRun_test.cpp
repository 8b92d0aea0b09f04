/*
 * Runs the label engine as a caller would: register themes, add barriers and features, start the
 * placement, then check the labels handed back. A theme's number is its place in the order of
 * registration, counted from 0, and add() refers to themes by that number, so swapping two
 * registrations changes what the features below them mean. Labels come back through collect(),
 * which fills a Seen, or are read one by one from the engine after the run. An engine runs once,
 * so a test that compares runs builds a new one for each.
 */
#include "LabelEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Between.h"
#include "LabelTempDirTest.h"
#include "LabelTestShapes.h"
#include "OruAllocHook.h"
#include "RandomGenerator.h"

namespace {

// Read as x and y of one corner, then x and y of the opposite one. RandomMapHasNoOverlappingLabels
// repeats 1024 and 768 in its tolerance and edge checks, and the test of forced labels repeats
// them in its barrier, so a new size has to be changed there too.
const double kLabelEngineRunWindow[4] = {0, 0, 1024, 768};

class LabelEngineRunTest : public LabelTempDirTest {};

// What the callback saw.
struct Seen {
    // Entry i here and entry i of texts belong to the same callback call. The text is kept apart
    // as a string of its own, because a copied LabelPlace still holds only a pointer to it.
    std::vector<LabelPlace> places;
    std::vector<std::u16string> texts;
    // Handed back to the engine on each call: 0 lets the run go on, while another value such as
    // the 7 in CallbackValueEndsTheRun stops it and becomes the result of the run.
    int answer = 0;
};

// The user pointer must be the Seen passed to LABENG_process beside this function; the cast back
// is unchecked.
int collect(void* user, LabelPlace* place) {
    Seen* s = static_cast<Seen*>(user);
    s->places.push_back(*place);
    // A null text is stored as an empty string, since building a std::u16string from a null
    // pointer is undefined. The entry is still added, so both lists stay equally long.
    s->texts.push_back(place->text ? std::u16string(place->text) : std::u16string());
    return s->answer;
}

// Adds one feature and returns the engine's code: 0 when it is accepted, negative when it is
// refused. Without dist both gaps are passed as 0, which the engine replaces by 5% of the height,
// so a height of 10 gives a gap of 0.5.
int add(LabelEngine& e, const std::vector<unsigned char>& shape, const char16_t* text, double h,
        double w, int theme, const double* dist = nullptr) {
    // The engine takes the height before the width; swapped values would still compile and give
    // tall, narrow labels.
    const double size[2] = {h, w};
    const double zero[2] = {0, 0};
    return e.LABENG_addShape(shape.data(), static_cast<int64_t>(shape.size()), dist ? dist : zero,
                             text, size, nullptr, nullptr, theme);
}

// A theme without features is a valid run: the result is 0, not an error, and the callback is not
// called.
TEST_F(LabelEngineRunTest, EmptyMapDeliversNothing) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    Seen s;
    EXPECT_EQ(e.LABENG_process(collect, &s), 0);
    EXPECT_TRUE(s.places.empty());
}

// The points lie 5 and 2 units apart while each label is 60 by 10, so the two cannot both be
// centred on their points.
TEST_F(LabelEngineRunTest, OverlappingPointLabelsNeverOverlap) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    ASSERT_EQ(add(e, labtest::pointShape(500, 400), u"Alpha", 10, 60, 0), 0);
    ASSERT_EQ(add(e, labtest::pointShape(505, 402), u"Betas", 10, 60, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    ASSERT_GE(s.places.size(), 1u);
    // Dropping one of the two labels is a valid outcome as well, so the boxes are compared only
    // when both were placed.
    if (s.places.size() == 2) {
        EXPECT_FALSE(labtest::overlaps(labtest::boxOf(s.places[0], 10),
                                       labtest::boxOf(s.places[1], 10), 1e-6));
    }
    // The engine's own counter has to agree with the number of labels delivered to the callback.
    EXPECT_EQ(e.LABENG_NumberOfPlacedLabels(), static_cast<int>(s.places.size()));
}

// The points are 200 units apart in x and y, so no label hinders another and only the order is
// tested. Expected is Aaaa, Four, Eightchr: the two texts of four letters come before the one of
// eight, and Aaaa was added after Four.
TEST_F(LabelEngineRunTest, ShorterTextsAndLaterArrivalsGoFirst) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    ASSERT_EQ(add(e, labtest::pointShape(100, 100), u"Eightchr", 10, 80, 0), 0);
    ASSERT_EQ(add(e, labtest::pointShape(300, 300), u"Four", 10, 40, 0), 0);
    ASSERT_EQ(add(e, labtest::pointShape(500, 500), u"Aaaa", 10, 40, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    ASSERT_EQ(s.texts.size(), 3u);
    EXPECT_EQ(s.texts[0], u"Aaaa"); // same length: the one added later first
    EXPECT_EQ(s.texts[2], u"Eightchr");
}

// Centred on (500, 400), the 40 by 10 label would cover 480 to 520 by 395 to 405, wholly within
// the barrier. Placing no label passes too, as the loop over the places then has nothing to check.
TEST_F(LabelEngineRunTest, LabelNeverCrossesABarrier) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    // A box over the label's natural place (centred on its point).
    const LE_Point box[2] = {{470, 390}, {530, 410}};
    ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightHigh, box), 0);
    ASSERT_EQ(add(e, labtest::pointShape(500, 400), u"Label", 10, 40, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    labtest::Box b{{{470, 390}, {530, 390}, {530, 410}, {470, 410}}};
    for (const LabelPlace& p : s.places)
        EXPECT_FALSE(labtest::overlaps(labtest::boxOf(p, 10), b, 1e-6));
}

// The two pieces of the line are about 361 and 301 units long, so a label 120 wide fits on either
// without bending round the corner.
TEST_F(LabelEngineRunTest, LineLabelLiesAlongItsLine) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                    false, nullptr),
              0);
    std::vector<LE_Point> line = {{100, 100}, {400, 300}, {700, 320}};
    ASSERT_EQ(add(e, labtest::polyShape(3, {line}), u"Main Street", 10, 120, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    ASSERT_EQ(s.places.size(), 1u);
    // Only corners 0 and 1 are measured, the side of the box that faces the line. The other two
    // lie a text height of 10 further off and could not meet the limit.
    labtest::Box b = labtest::boxOf(s.places[0], 10);
    for (int k = 0; k < 2; ++k)
        EXPECT_LT(labtest::distToLine(b.c[k], line), 1.0); // half the default gap
    EXPECT_NEAR(s.places[0].offsets[0], 0.5, 1e-12);       // 5% of the height
}

// The middle of the ring's bounding box is (350, 300), in the notch of the L and so outside the
// polygon. A label simply centred on the extent would fail here; it has to go into one of the
// arms, each 100 units wide.
TEST_F(LabelEngineRunTest, AreaLabelInsideItsPolygon) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newAreaTheme(WeightNone, WeightHigh, 0, false, LabelsPerShape), 0);
    // Clockwise L-shaped ring.
    std::vector<LE_Point> ring = {{100, 100}, {100, 500}, {200, 500}, {200, 200},
                                  {600, 200}, {600, 100}, {100, 100}};
    ASSERT_EQ(add(e, labtest::polyShape(5, {ring}), u"Park", 10, 40, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    ASSERT_EQ(s.places.size(), 1u);
    labtest::Box b = labtest::boxOf(s.places[0], 10);
    for (const LE_Point& c : b.c)
        EXPECT_EQ(Between::PointInPolygon(c, static_cast<long>(ring.size()), ring.data()), 1)
            << c.x << "," << c.y;
}

// A refused line theme puts the whole engine in error. The later add() to the valid point theme
// gets the same -9, and the run returns it without delivering the label of P, which had been
// accepted earlier.
TEST_F(LabelEngineRunTest, ContradictoryLineFlagsRefuseTheRun) {
    LabelEngine e(kLabelEngineRunWindow, 2, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    ASSERT_EQ(add(e, labtest::pointShape(100, 100), u"P", 10, 10, 0), 0);
    EXPECT_EQ(e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerName,
                                    static_cast<LabelPositionEnum>(9), false, nullptr),
              -9);
    EXPECT_EQ(add(e, labtest::pointShape(200, 100), u"Q", 10, 10, 0), -9);
    Seen s;
    EXPECT_EQ(e.LABENG_process(collect, &s), -9);
    EXPECT_TRUE(s.places.empty());
}

TEST_F(LabelEngineRunTest, IntakeRules) {
    LabelEngine e(kLabelEngineRunWindow, 2, 1, nullptr, nullptr);
    // The first weight is that of the features themselves, the second that of their labels. Here
    // the features are heavy, so they count as barriers further down.
    ASSERT_EQ(e.LABENG_newPointTheme(WeightHigh, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                    false, nullptr),
              1);
    // Taken before any feature is added, so that the later check measures the growth of the index
    // and does not depend on what it holds at the start.
    const int boxes = e.boxIndex().NodeCount();
    // Wrong kind, unknown theme, truncated buffers: refused, nothing kept.
    EXPECT_EQ(add(e, labtest::pointShape(1, 1), u"x", 10, 10, 1), -8);
    EXPECT_EQ(add(e, labtest::pointShape(1, 1), u"x", 10, 10, 5), -7);
    std::vector<unsigned char> line = labtest::polyShape(3, {{{10, 10}, {500, 10}}});
    // The cuts fall inside the first four bytes, further on at byte 40, and one byte before the
    // end, so the length has to be checked at each stage of reading and not just once at the
    // start.
    for (size_t cut : {size_t(3), size_t(40), line.size() - 1}) {
        std::vector<unsigned char> t(line.begin(), line.begin() + static_cast<long>(cut));
        EXPECT_EQ(add(e, t, u"x", 10, 10, 1), -16) << cut;
    }
    std::vector<unsigned char> lying = line;
    const int32_t hugeCount = 1 << 30;
    // The buffer keeps its true length, only the count at byte 40 is false. With 16 bytes to a
    // point, 1 << 30 points would need 2^34 bytes, which wraps to 0 in 32 bits, so a check done in
    // that width would let the count through.
    std::memcpy(lying.data() + 40, &hugeCount, 4);
    EXPECT_EQ(add(e, lying, u"x", 10, 10, 1), -16);
    // These refusals are reported only by the call that caused them. Unlike a refused theme they
    // leave no error in the engine, which is why the steps below can still add features and run.
    EXPECT_EQ(e.errorCode(), 0);
    // A line wholly outside the window: no label, no barrier.
    EXPECT_EQ(add(e, labtest::polyShape(3, {{{2000, 10}, {2500, 10}}}), u"far", 10, 10, 1), 0);
    EXPECT_EQ(e.labelList().NodeCount(), 0);
    // The line index may not exist at all; a null pointer and an empty index both mean that no
    // barrier was stored.
    EXPECT_TRUE(e.lineIndex() == nullptr || e.lineIndex()->NodeCount() == 0);
    // Height 0: no label, but the barrier.
    EXPECT_EQ(add(e, labtest::pointShape(100, 100), u"zero", 0, 10, 0), 0);
    EXPECT_EQ(e.labelList().NodeCount(), 0);
    EXPECT_EQ(e.boxIndex().NodeCount(), boxes + 1);
    // A multipoint is labelled at its first point.
    EXPECT_EQ(add(e, labtest::multiPointShape({{300, 300}, {900, 700}}), u"M", 10, 20, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    ASSERT_EQ(s.places.size(), 1u);
    // The label is 20 wide and centred on x = 300, so it starts at 300 - 10 = 290. A start near
    // 890 would mean that the second point had been used.
    EXPECT_NEAR(s.places[0].segments()[0].start.x, 290, 1e-9);
    // One run per engine.
    EXPECT_EQ(e.LABENG_process(collect, &s), -3);
    // The second call is refused before it reaches the callback, so the Seen still holds just the
    // label of the first run.
    EXPECT_EQ(s.places.size(), 1u);
}

TEST_F(LabelEngineRunTest, CrosswiseLinesStoreTheExchangedSizeForEveryPart) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerPart, PlaceCrosswise,
                                    false, nullptr),
              0);
    // The theme asks for PlaceCrosswise alone; the engine completes the value with PlaceAbove and
    // PlaceAlong, and later code sees the completed one.
    EXPECT_EQ(e.themes()[0].position, PlaceCrosswise | PlaceAbove | PlaceAlong);
    ASSERT_EQ(add(e, labtest::polyShape(3, {{{10, 10}, {300, 10}}, {{10, 400}, {300, 420}}}), u"x",
                  10, 60, 0),
              0);
    // One shape with two parts gives two label records under LabelsPerPart. Both are checked
    // below, since exchanging height and width for the first part only, or twice on shared values,
    // would show up in the second.
    ASSERT_EQ(e.labelList().NodeCount(), 2);
    SkipListIterator<LabelInfoRec> it(&e.labelList());
    it.Reset(RESET_BEFORE_FIRST);
    for (LabelInfoRec* c = it.Next(); c; c = it.Next()) {
        // The stored record is read as points: element 0 holds the gaps, element 1 the size. For
        // the given height 10 and width 60 the size is (60, 10), yet the gap stays 0.5, which is
        // 5% of 10; taken after the exchange it would be 3.
        const LE_Point* r = static_cast<const LE_Point*>(MEM_get(e.shapeStore(), c->recordId));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r[1].x, 60); // width first
        EXPECT_EQ(r[1].y, 10);
        EXPECT_EQ(r[0].x, 0.5); // gaps of 0 become 5% of the given height
    }
}

// The five points are 150 apart and the labels 30 wide, so all of them would fit. A single
// delivered label therefore shows that the callback's 7 ended the run, not a lack of room.
TEST_F(LabelEngineRunTest, CallbackValueEndsTheRun) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(add(e, labtest::pointShape(100 + 150 * i, 300), u"abc", 10, 30, 0), 0);
    Seen s;
    s.answer = 7;
    EXPECT_EQ(e.LABENG_process(collect, &s), 7);
    EXPECT_EQ(s.places.size(), 1u);
}

// The barrier fills the window and outweighs the label, so no position is free. Such a label does
// not reach the callback; it is fetched with LABENG_getNextUnplaced and carries status 1, where a
// placed one has 0.
TEST_F(LabelEngineRunTest, ForcedLabelsAreRecordedAsUnplaced) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightMedium, 0, true, nullptr, 0, nullptr), 0);
    const LE_Point box[2] = {{0, 0}, {1024, 768}};
    ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightHigh, box), 0);
    ASSERT_EQ(add(e, labtest::pointShape(500, 400), u"Blocked", 10, 40, 0), 0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    EXPECT_TRUE(s.places.empty());
    EXPECT_EQ(e.LABENG_NumberOfUnplacedLabels(), 1);
    LabelPlace* p = e.LABENG_getNextUnplaced();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->status, 1);
    EXPECT_EQ(std::u16string(p->text), u"Blocked");
}

// LABENG_process is not called here: the first LABENG_getNextPlaced starts the run, and a null
// pointer marks the end of the labels. Both texts have three letters, so the one added later is
// read first.
TEST_F(LabelEngineRunTest, WithoutACallbackPlacedLabelsAreReadBack) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    ASSERT_EQ(add(e, labtest::pointShape(100, 100), u"One", 10, 30, 0), 0);
    ASSERT_EQ(add(e, labtest::pointShape(600, 600), u"Two", 10, 30, 0), 0);
    std::vector<std::u16string> texts;
    // Reading runs the placement first.
    for (LabelPlace* p = e.LABENG_getNextPlaced(); p; p = e.LABENG_getNextPlaced()) {
        ASSERT_EQ(p->status, 0);
        texts.push_back(p->text);
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], u"Two");
    EXPECT_EQ(texts[1], u"One");
    EXPECT_EQ(e.LABENG_NumberOfPlacedLabels(), 2);
}

// Many labels of every kind in one window: no two placed boxes overlap
// beyond the engine's conflict tolerance.
TEST_F(LabelEngineRunTest, RandomMapHasNoOverlappingLabels) {
    LabelEngine e(kLabelEngineRunWindow, 3, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightHigh, 0, false, nullptr, 0, nullptr), 0);
    const int pr[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(e.LABENG_newPointTheme(WeightNone, WeightMedium, 0, false, pr, 0, nullptr), 1);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightMedium, 0, false, LabelsPerShape,
                                    PlaceAboveBelow, false, nullptr),
              2);
    RandomGenerator rnd(42);
    const char16_t* names[6] = {u"a", u"bb", u"ccc", u"dddd", u"eeeee", u"ffffff"};
    // i % 3 picks the theme and i % 6 the text, with 8 units of width to a letter. For i = 5 that
    // is a line of theme 2 named ffffff with a width of 48. Each theme gets 1000 features.
    for (int i = 0; i < 3000; ++i) {
        const char16_t* t = names[i % 6];
        const double w = 8.0 * (1 + i % 6);
        if (i % 3 == 2) {
            LE_Point a{rnd.RandomUniform(0, 1024), rnd.RandomUniform(0, 768)};
            // Each further vertex lies up to 60 units from the last in x and y, so lines near the
            // edge can leave the window. Their labels must still lie inside it, as the end of the
            // test checks.
            std::vector<LE_Point> line = {a};
            for (int k = 0; k < 3; ++k)
                line.push_back(LE_Point{line.back().x + rnd.RandomUniform(-60, 60),
                                        line.back().y + rnd.RandomUniform(-60, 60)});
            ASSERT_EQ(add(e, labtest::polyShape(3, {line}), t, 8, w, 2), 0);
        } else {
            const double d[2] = {4, 4};
            ASSERT_EQ(
                add(e, labtest::pointShape(rnd.RandomUniform(0, 1024), rnd.RandomUniform(0, 768)),
                    t, 8, w, i % 3, d),
                0);
        }
    }
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    // These lower limits keep the checks below from passing merely because few labels, or hardly
    // any line labels, were placed.
    ASSERT_GT(s.places.size(), 200u);
    int lineLabels = 0;
    for (const LabelPlace& p : s.places)
        lineLabels += p.theme == 2;
    EXPECT_GT(lineLabels, 20);
    std::vector<labtest::Box> boxes;
    // boxOf() is given the text height separately, so the 8 must match the height passed to add()
    // above.
    for (const LabelPlace& p : s.places)
        boxes.push_back(labtest::boxOf(p, 8));
    // The engine's conflict tolerance: (width + height) x 1e-5 map units.
    const double tolerance = (1024 + 768) * 1e-5;
    int overlapping = 0;
    // Starting j at i + 1 compares each pair once and no box with itself. A hit is reported with
    // both labels and the search goes on, so one run shows all conflicts.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (labtest::overlaps(boxes[i], boxes[j], tolerance)) {
                ++overlapping;
                for (size_t k : {i, j}) {
                    const LabelSegment& g = s.places[k].segments()[0];
                    ADD_FAILURE() << "theme " << s.places[k].theme << " " << g.start.x << ","
                                  << g.start.y << " -> " << g.end.x << "," << g.end.y;
                }
            }
    EXPECT_EQ(overlapping, 0);
    // The slack of 1e-6 allows for rounding when a label lies right at the edge of the window.
    for (const labtest::Box& b : boxes)
        for (const LE_Point& c : b.c) {
            EXPECT_GE(c.x, -1e-6);
            EXPECT_LE(c.x, 1024 + 1e-6);
            EXPECT_GE(c.y, -1e-6);
            EXPECT_LE(c.y, 768 + 1e-6);
        }
}

// Percents reported by a run.
std::vector<int> g_runPercents;
// The progress callback gets no user pointer, so the percents go into a global list, which must be
// cleared before each run that is to be checked.
int recordRunPercent(int percent) {
    g_runPercents.push_back(percent);
    return 0;
}

// A line theme tries only some of its candidates (one placed per name, the
// pieces joined into others are passed over), an area theme passes over the
// rest of a group once its label is placed: the run still ends at 100
// percent, each percent reported once and rising.
TEST_F(LabelEngineRunTest, ProgressOfLineAndAreaThemesReachesTheEnd) {
    for (int kind = 0; kind < 2; ++kind) {
        g_runPercents.clear();
        LabelEngine e(kLabelEngineRunWindow, 1, 1, recordRunPercent, nullptr);
        if (kind == 0) {
            ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerName,
                                            PlaceAbove, false, nullptr),
                      0);
            // One name on many touching pieces: they are joined, and one
            // label is placed for the name.
            for (int i = 0; i < 40; ++i) {
                // Piece i runs from 20 + 20i to 40 + 20i, so each starts exactly where the one
                // before ends, and the last ends at 820. The label is 60 wide and a piece only 20
                // long, so it needs the joined line.
                const double x = 20 + 20.0 * i;
                ASSERT_EQ(add(e, labtest::polyShape(3, {{LE_Point{x, 300}, LE_Point{x + 20, 300}}}),
                              u"Main Street", 10, 60, 0),
                          0);
            }
        } else {
            ASSERT_EQ(e.LABENG_newAreaTheme(WeightNone, WeightHigh, 0, false, LabelsPerName), 0);
            for (int i = 0; i < 30; ++i) {
                // Ten squares to a row and three rows, with i / 10 as whole-number division: i =
                // 13 gives column 3 of row 1, so x = 120 and y = 300. The squares are 25 wide and
                // 30 apart, so they do not touch.
                const double x = 30 + 30.0 * (i % 10), y = 100 + 200.0 * (i / 10);
                ASSERT_EQ(add(e,
                              labtest::polyShape(5, {{LE_Point{x, y}, LE_Point{x, y + 25},
                                                      LE_Point{x + 25, y + 25}, LE_Point{x + 25, y},
                                                      LE_Point{x, y}}}),
                              u"Lake", 5, 10, 0),
                          0);
            }
        }
        Seen s;
        ASSERT_EQ(e.LABENG_process(collect, &s), 0) << kind;
        ASSERT_FALSE(s.places.empty()) << kind;
        ASSERT_FALSE(g_runPercents.empty()) << kind;
        EXPECT_EQ(g_runPercents.back(), 100) << kind;
        // The comparison is strict: a percent reported twice fails just as a falling one does.
        for (size_t i = 1; i < g_runPercents.size(); ++i)
            EXPECT_GT(g_runPercents[i], g_runPercents[i - 1]) << kind;
    }
}

// The end of a run frees the work arrays of the line strips and the curved
// search, not only the curved ones.
TEST_F(LabelEngineRunTest, EndOfRunFreesTheLineWorkArrays) {
    LabelEngine e(kLabelEngineRunWindow, 1, 1, nullptr, nullptr);
    // The arrays are grown by hand before the run, so there is memory to free at its end even if
    // this short, straight line would not need all of them.
    ASSERT_TRUE(e.UpdateVertices0Memory(50));
    ASSERT_TRUE(e.UpdateVertices1Memory(50));
    ASSERT_TRUE(e.UpdateFlagsMemory(50));
    ASSERT_TRUE(e.UpdateDoublesMemory(50));
    ASSERT_TRUE(e.UpdateCumulativeDistancesMemory(50));
    // A request for 50 gives room for at least 150 entries in this array.
    EXPECT_GE(e.vertices0Room(), 150);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerShape, PlaceAbove,
                                    false, nullptr),
              0);
    ASSERT_EQ(add(e, labtest::polyShape(3, {{LE_Point{100, 100}, LE_Point{400, 100}}}), u"Road", 10,
                  40, 0),
              0);
    Seen s;
    ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    EXPECT_EQ(s.places.size(), 1u);
    EXPECT_EQ(e.vertices0(), nullptr);
    EXPECT_EQ(e.vertices1(), nullptr);
    EXPECT_EQ(e.cumulativeDistances(), nullptr);
    // The recorded sizes must fall to 0 together with the pointers. A size left standing beside a
    // null pointer would make the array look large enough for later use.
    EXPECT_EQ(e.vertices0Room(), 0);
    EXPECT_EQ(e.curveCapacity(), 0);
}

// A map of points, lines (joined by name) and areas, placed by one engine;
// the run's result, the engine's error code and what the callback saw.
struct SmallMapRun {
    // Outlives the engine that filled it. The test compares the texts, which are copies of their
    // own, and takes only the count from the places.
    int result = 0;
    int error = 0;
    Seen seen;
};

// The results of the theme and add calls are not checked here, because any of them may fail when
// an allocation is made to fail. Such a failure has to come out in the result of LABENG_process
// and in errorCode().
SmallMapRun placeSmallMap() {
    SmallMapRun out;
    LabelEngine e(kLabelEngineRunWindow, 3, 1, nullptr, nullptr);
    const int pr[8] = {1, 2, 1, 2, 1, 2, 1, 2};
    e.LABENG_newPointTheme(WeightMedium, WeightHigh, 0.1, false, pr, 0, nullptr);
    e.LABENG_newLineTheme(WeightMedium, WeightHigh, 0, false, LabelsPerName, PlaceAboveBelow, false,
                          nullptr);
    e.LABENG_newAreaTheme(WeightNone, WeightHigh, 0, false, LabelsPerShape);
    // The same seed each time gives the same map, without which the texts could not be compared
    // with those of the reference run.
    RandomGenerator rnd(9);
    const char16_t* names[3] = {u"Elm", u"Harbour Road", u"Mill"};
    for (int i = 0; i < 40; ++i) {
        const double x = rnd.RandomUniform(50, 950), y = rnd.RandomUniform(50, 700);
        const double d[2] = {3, 3};
        add(e, labtest::pointShape(x, y), names[i % 3], 8, 30 + 10 * (i % 3), 0, d);
        add(e,
            labtest::polyShape(
                3, {{LE_Point{x, y + 20}, LE_Point{x + 60, y + 25}, LE_Point{x + 120, y + 20}}}),
            names[i % 3], 8, 50, 1);
        if (i % 4 == 0)
            add(e,
                labtest::polyShape(5,
                                   {{LE_Point{x, y}, LE_Point{x, y + 60}, LE_Point{x + 80, y + 60},
                                     LE_Point{x + 80, y}, LE_Point{x, y}}}),
                u"Park", 8, 30, 2);
    }
    out.result = e.LABENG_process(collect, &out.seen);
    // Read while the engine still exists; it is destroyed when this function returns.
    out.error = e.errorCode();
    return out;
}

// Every allocation of a run through the utility allocator is made to fail in
// turn: each failure ends in the engine's memory or store error, never in a
// crash, a leak or a run reported complete; with no failure the run places
// exactly the labels of an undisturbed run.
TEST_F(LabelEngineRunTest, EveryFailedAllocationIsReported) {
    const SmallMapRun reference = placeSmallMap();
    ASSERT_EQ(reference.result, 0);
    ASSERT_GT(reference.seen.places.size(), 20u);
    // n is the number of the allocation that fails. The loop has no fixed end: it stops at the
    // first n the run never reaches, which is the run without a failure.
    for (long n = 1;; ++n) {
        SmallMapRun r;
        bool fired = false;
        {
            // The failure object lives only in this block, so fired() is read inside it and the
            // checks below run after it is gone.
            COruAllocFailure fail(n);
            r = placeSmallMap();
            fired = fail.fired();
        }
        if (!fired) {
            EXPECT_EQ(r.result, 0);
            EXPECT_EQ(r.seen.texts, reference.seen.texts);
            EXPECT_GT(n, 10); // the run does allocate through the utility allocator
            break;
        }
        EXPECT_TRUE(r.result == LabelEngine::LE_ERR_MEMORY || r.result == LabelEngine::LE_ERR_STORE)
            << "allocation " << n << " gave " << r.result;
        // The returned code and the one kept in the engine must agree, so a caller may look at
        // either.
        EXPECT_EQ(r.error, r.result) << n;
        // Ends the test if the failures never stop firing, which would otherwise loop forever.
        ASSERT_LT(n, 100000);
    }
}

// The barrier grids, the passing of barriers that can change nothing (a
// strip full at their weight) and the first look at the heavy boxes alone
// (dropping the strips one of them covers, refusing a label they leave no
// room on any strip) only speed up the scans: dense maps with
// line and point barriers, labels as heavy as the features and heavier,
// place exactly the same labels with them as without, in the same order at
// the same places.
TEST_F(LabelEngineRunTest, BarrierGridsAndPassedBarriersPlaceTheSameLabels) {
    struct Setting {
        bool grids, everyBarrier;
    };
    // Returns nothing and fills s instead, because the ASSERT macros need a void function. A
    // failed one leaves only this lambda; the caller carries on with whatever s holds by then.
    auto run = [](const Setting& on, WeightEnum labelWeight, int features, Seen& s) {
        LabelEngine e(kLabelEngineRunWindow, 2, 1, nullptr, nullptr);
        e.useBarrierGrids(on.grids);
        e.takeEveryBarrier(on.everyBarrier);
        const int pr[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(e.LABENG_newPointTheme(WeightMedium, labelWeight, 0.1, false, pr, 0, nullptr), 0);
        ASSERT_EQ(e.LABENG_newLineTheme(WeightMedium, labelWeight, 0, false, LabelsPerShape,
                                        PlaceAboveBelow, false, nullptr),
                  1);
        // The seed is fixed, so the reference and each setting work on the same map, and a
        // difference can come only from the switches.
        RandomGenerator rnd(5);
        const char16_t* names[4] = {u"ab", u"cdef", u"ghijkl", u"mnopqrst"};
        for (int i = 0; i < features; ++i) {
            const char16_t* t = names[i % 4];
            // Allows 7 units to a letter: i % 4 = 3 picks the eight letters mnopqrst and 7 x 8 =
            // 56.
            const double w = 7.0 * (2 + 2 * (i % 4));
            if (i % 2) {
                // A line may start up to 50 units outside the window, so the map also has lines
                // that cross its edge.
                std::vector<LE_Point> line = {
                    LE_Point{rnd.RandomUniform(-50, 1074), rnd.RandomUniform(-50, 818)}};
                for (int k = 0; k < 5; ++k)
                    line.push_back(LE_Point{line.back().x + rnd.RandomUniform(-50, 70),
                                            line.back().y + rnd.RandomUniform(-40, 40)});
                ASSERT_EQ(add(e, labtest::polyShape(3, {line}), t, 8, w, 1), 0);
            } else {
                const double d[2] = {3, 3};
                ASSERT_EQ(
                    add(e,
                        labtest::pointShape(rnd.RandomUniform(0, 1024), rnd.RandomUniform(0, 768)),
                        t, 8, w, 0, d),
                    0);
            }
        }
        ASSERT_EQ(e.LABENG_process(collect, &s), 0);
    };
    // The reference has the grids off and takes every barrier, so neither switch shortens its
    // scans. The other three combinations are measured against it.
    const Setting reference{false, true};
    const Setting settings[] = {{true, true}, {true, false}, {false, false}};
    for (WeightEnum labelWeight : {WeightMedium, WeightHigh})
        for (int features : {2000, 4000}) {
            Seen want;
            run(reference, labelWeight, features, want);
            // The denser map leaves far less room for labels, so its lower limit is only 5 where
            // the other has 100.
            ASSERT_GT(want.places.size(), features == 2000 ? 100u : 5u)
                << "label weight " << int(labelWeight) << " features " << features;
            for (const Setting& on : settings) {
                Seen got;
                run(on, labelWeight, features, got);
                // Must stop here on a difference: the loop below uses the indexes of got for want
                // as well.
                ASSERT_EQ(got.places.size(), want.places.size())
                    << "grids " << on.grids << " every barrier " << on.everyBarrier;
                int differ = 0;
                for (size_t i = 0; i < got.places.size(); ++i) {
                    const LabelPlace& a = got.places[i];
                    const LabelPlace& b = want.places[i];
                    // Coordinates are compared for exact equality, so a shortcut may not even
                    // change the rounding of a position. The first segment is compared only when
                    // there is one.
                    differ += got.texts[i] != want.texts[i] || a.theme != b.theme ||
                              a.status != b.status || a.segmentCount != b.segmentCount ||
                              (a.segmentCount > 0 && (a.segment0.start.x != b.segment0.start.x ||
                                                      a.segment0.start.y != b.segment0.start.y ||
                                                      a.segment0.end.x != b.segment0.end.x ||
                                                      a.segment0.end.y != b.segment0.end.y));
                }
                EXPECT_EQ(differ, 0)
                    << "grids " << on.grids << " every barrier " << on.everyBarrier
                    << " label weight " << int(labelWeight) << " features " << features;
            }
        }
}

} // namespace
