#include "Between.h"
#include "LabelEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "LabelTempDirTest.h"
#include "LabelTestShapes.h"

namespace {

const double kLabelCurvedWindow[4] = {0, 0, 1000, 1000};
typedef std::vector<LE_Point> Line;

TEST(LabelCurvedLocations, IntervalToSegmentsAndFractions) {
    Line path{{0, 0}, {10, 0}, {10, 5}, {30, 5}};
    double cum[4] = {0, 10, 15, 35};
    struct Case {
        double from, to;
        bool reversed;
        long s0;
        double f0;
        long s1;
        double f1;
    } cases[] = {
        {2, 12, false, 0, 0.2, 1, 0.4},   {10, 15, false, 1, 0.0, 2, 0.0},
        {2, 12, true, 1, 0.4, 0, 0.2},    // the text starts at the interval's end
        {20, 45, false, 2, 0.25, 2, 1.5}, // past the end: last segment, fraction above 1
        {-3, 5, false, 0, 0.0, 0, 0.5},   // no segment before the first
    };
    for (const Case& c : cases) {
        long s0 = -1, s1 = -1;
        double f0 = -1, f1 = -1;
        LabelEngine::ConvertIntervalToPathLocations(4, path.data(), cum, c.from, c.to, c.reversed,
                                                    &s0, &f0, &s1, &f1);
        EXPECT_EQ(s0, c.s0) << c.from;
        EXPECT_NEAR(f0, c.f0, 1e-12) << c.from;
        EXPECT_EQ(s1, c.s1) << c.from;
        EXPECT_NEAR(f1, c.f1, 1e-12) << c.from;
    }
    long s = -1;
    double f = -1;
    LabelEngine::ConvertIntervalToPathLocations(4, path.data(), cum, 3, 4, false, &s, &f, nullptr,
                                                nullptr);
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(f, 0.3, 1e-12);
}

struct ExtendCase {
    const char* what;
    int32_t firstIndex, pointsAfter;
    double wantFirstX, wantLastX;
    int wantMode;
};

TEST(LabelCurvedExtend, LengthensAtLineEndsOnly) {
    // A straight path of 20 for a label of 25: 1.2 * 25 - 20 = 10 missing.
    const ExtendCase cases[] = {
        {"starts at the line's start", 0, 3, -10, 20, 1},
        {"whole line: half at each end", 0, 0, -5, 25, 2},
        {"ends at the line's end", 2, 0, 0, 30, 0},
        {"inner path is never moved", 2, 3, 0, 20, 2},
    };
    for (const ExtendCase& c : cases) {
        SCOPED_TRACE(c.what);
        LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
        Line path{{0, 0}, {10, 0}, {20, 0}};
        double size[2] = {2, 25};
        CurvedPathRec rec{};
        rec.firstIndex = c.firstIndex;
        rec.pointsAfter = c.pointsAfter;
        double missing = e.ExtendBasePath(3, path.data(), size, &rec);
        EXPECT_GT(missing, 0);
        EXPECT_NEAR(path[0].x, c.wantFirstX, 1e-9);
        EXPECT_NEAR(path[2].x, c.wantLastX, 1e-9);
        EXPECT_EQ(e.strips()[0].mode, c.wantMode);
    }
}

TEST(LabelCurvedExtend, LongEnoughPathUnchangedAndInnerCornerCounted) {
    LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
    // A right-angle inner corner costs 2 h: 40 - 2 * 5 = 30 = 1.2 * 25 exactly.
    Line path{{-20, 0}, {0, 0}, {0, 20}};
    double size[2] = {5, 25};
    CurvedPathRec rec{};
    rec.firstIndex = 0;
    rec.pointsAfter = 4;
    EXPECT_NEAR(e.ExtendBasePath(3, path.data(), size, &rec), 0, 1e-9);
    EXPECT_NEAR(path[0].x, -20, 1e-9);
    // Read the other way the corner is outer and costs nothing.
    rec.reversed = true;
    Line same = path;
    EXPECT_EQ(e.ExtendBasePath(3, same.data(), size, &rec), 0);
    EXPECT_EQ(same[0].x, -20);
}

TEST(LabelCurvedMemory, GrowsWithMarginAndIsReleasedWithTheRun) {
    LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
    EXPECT_EQ(e.curveCapacity(), 0);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(5));
    EXPECT_EQ(e.curveCapacity(), 15);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(12)); // fits: no growth
    EXPECT_EQ(e.curveCapacity(), 15);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(40));
    EXPECT_EQ(e.curveCapacity(), 50);
    // Every array holds the capacity (the sanitizer checks the writes).
    for (int i = 0; i < 50 * 3; ++i)
        e.characterSizes()[i] = i;
    for (int i = 0; i < 50 * 2; ++i)
        e.currentChords()[i] = e.bestChords()[i] = LE_Point{1, 2};
    EXPECT_EQ(e.placeRecord() != nullptr, true);
    // A label longer than the arrays is cut to them, never written past.
    e.setCharacterCount(80);
    EXPECT_EQ(e.characterCount(), 50);
    // Absurd counts are refused without allocating.
    EXPECT_FALSE(e.UpdateCurvePlacementMemory(-1));
    EXPECT_FALSE(e.UpdateCurvePlacementMemory(1L << 40));
    EXPECT_EQ(e.curveCapacity(), 50);
    e.process_end();
    EXPECT_EQ(e.curveCapacity(), 0);
    EXPECT_EQ(e.bestChords(), nullptr);
}

BestInterval interval(int level, double length) {
    BestInterval b{};
    b.start = 10;
    b.end = 10 + length;
    b.level = level;
    return b;
}

TEST(LabelCurvedSearch, WorthTestAgainstBest) {
    struct Case {
        int bestLevel;
        double bestMeasure, bestLength;
        int level;
        double length;
        bool want;
    } cases[] = {
        {4, 1900, 0, 3, 1, true},  // the first interval is always tried
        {2, 0, 30, 1, 5, true},    // lower level
        {2, 5, 30, 3, 5, true},    // the best does not fit yet
        {2, 0, 30, 3, 50, false},  // worse level
        {2, 0, 30, 2, 33.5, true}, // same level, more than 1.1 times longer
        {2, 0, 30, 2, 33, false},  // same level, not long enough
    };
    for (const Case& c : cases) {
        LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
        e.bestCandidate() = LabelEngine::CurveCandidate{c.bestLength, c.bestMeasure, c.bestLevel};
        EXPECT_EQ(e.ProceedWithCurveLabeling(interval(c.level, c.length)), c.want)
            << c.level << " " << c.length;
    }
}

TEST(LabelCurvedSearch, AcceptanceCopiesChordsOfBetterCandidate) {
    LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(3));
    e.setCharacterCount(3);
    for (int i = 0; i < 6; ++i) {
        e.currentChords()[i] = LE_Point{double(i), 1};
        e.bestChords()[i] = LE_Point{-1, -1};
    }
    e.bestCandidate() = LabelEngine::CurveCandidate{0, 1900, 4};
    // Level 2 beats the initial best but is not perfect.
    e.currentCandidate() = LabelEngine::CurveCandidate{20, 0, 2};
    EXPECT_FALSE(e.CompareCurveFitMeasures(nullptr));
    EXPECT_EQ(e.bestCandidate().level, 2);
    EXPECT_EQ(e.bestChords()[5].x, 5);
    // A worse level is not kept.
    e.currentChords()[0] = LE_Point{99, 99};
    e.currentCandidate() = LabelEngine::CurveCandidate{40, 0, 3};
    EXPECT_FALSE(e.CompareCurveFitMeasures(nullptr));
    EXPECT_EQ(e.bestCandidate().level, 2);
    EXPECT_EQ(e.bestChords()[0].x, 0);
    // Level 0 with a fitting curve ends the search.
    e.currentCandidate() = LabelEngine::CurveCandidate{10, 0, 0};
    EXPECT_TRUE(e.CompareCurveFitMeasures(nullptr));
    EXPECT_EQ(e.bestChords()[0].x, 99);
}

struct CurvedResult {
    LabelEngine engine;
    ThemeRec theme{};
    LabelInfoRec label{};
    int boxesBefore;

    CurvedResult(const double* window, double bufferRatio)
        : engine(window, 1, 1, nullptr, nullptr) {
        theme.bufferRatio = bufferRatio;
        label.theme = &theme;
        boxesBefore = engine.boxIndex().NodeCount();
        EXPECT_TRUE(engine.UpdateCurvePlacementMemory(2));
        engine.setCharacterCount(2);
        const double s3 = std::sqrt(3.0);
        LE_Point chords[4] = {{0, 0}, {4, 0}, {4, 0}, {4 + 1.5, 1.5 * s3}};
        for (int i = 0; i < 4; ++i)
            engine.bestChords()[i] = chords[i];
        for (int i = 0; i < 2; ++i) {
            engine.characterSizes()[3 * i] = i == 0 ? 4 : 3;
            engine.characterSizes()[3 * i + 1] = 6;
            engine.characterSizes()[3 * i + 2] = 2;
        }
    }
};

TEST(LabelCurvedResult, SegmentsAlongTextBottomAndCharactersAsBarriers) {
    const double window[4] = {100, 200, 1100, 968};
    CurvedResult r(window, 0);
    r.engine.bestCandidate() = LabelEngine::CurveCandidate{10, 0, 0};
    EXPECT_FALSE(r.engine.FindOneCurvedLabel(false, &r.label, WeightMedium, 1));
    LabelPlace* place = r.engine.placeRecord();
    ASSERT_EQ(place->segmentCount, 2);
    const LabelSegment* seg = place->segments();
    EXPECT_NEAR(seg[0].start.x, 100, 1e-12);
    EXPECT_NEAR(seg[0].start.y, 199, 1e-12);
    EXPECT_NEAR(seg[0].end.x, 104, 1e-12);
    EXPECT_NEAR(seg[0].end.y, 199, 1e-12);
    // The second character leans by 60 degrees: its bottom is moved back along the normal.
    EXPECT_NEAR(seg[1].start.x, 104 + std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(seg[1].start.y, 200 - 0.5, 1e-12);
    ASSERT_EQ(r.engine.boxIndex().NodeCount(), r.boxesBefore + 2);
    bool found = false;
    SkipList<xBox>& idx = r.engine.boxIndex();
    for (SkipNode n = idx.FirstNode(); n != idx.Head(); n = idx.Link(n, 0)) {
        const xBox* b = SkipList<xBox>::Data(n);
        if (b->owner != &r.label || b->corners[0].x != 0)
            continue;
        found = true;
        EXPECT_EQ(b->type, BarrierPolygon);
        EXPECT_NEAR(b->corners[0].y, -2, 1e-12); // starts at the lowest corner
        EXPECT_NEAR(b->corners[2].x, 4, 1e-12);
        EXPECT_NEAR(b->corners[2].y, 6, 1e-12);
    }
    EXPECT_TRUE(found);
    EXPECT_GE(r.engine.maxBoxHeight(), 8 - 1e-12); // the first box spans -2 to 6
}

TEST(LabelCurvedResult, ForcedOrUnbufferedLabelsStayOutOfTheIndex) {
    {
        CurvedResult r(kLabelCurvedWindow, -0.5);
        r.engine.bestCandidate() = LabelEngine::CurveCandidate{10, 0, 0};
        r.engine.FindOneCurvedLabel(false, &r.label, WeightMedium, 1);
        EXPECT_EQ(r.engine.boxIndex().NodeCount(), r.boxesBefore);
        EXPECT_EQ(r.engine.placeRecord()->segmentCount, 2);
    }
    {
        CurvedResult r(kLabelCurvedWindow, 0);
        r.engine.bestCandidate() = LabelEngine::CurveCandidate{10, 0, 2};
        EXPECT_TRUE(r.engine.FindOneCurvedLabel(true, &r.label, WeightMedium, 1));
        EXPECT_EQ(r.engine.boxIndex().NodeCount(), r.boxesBefore);
        EXPECT_EQ(r.engine.placeRecord()->segmentCount, 2);
    }
}

// ---------------------------------------------------------------------------
// Curved labels placed by the whole run.

class LabelCurvedRunTest : public LabelTempDirTest {};

// Characters of the test labels: advance width, ascent, descent.
const double kCharWidth = 10, kAscent = 8, kDescent = 2, kHeight = 10;

// A placed label with all of its baseline segments.
struct LabelCurvedPlaced {
    int theme;
    std::u16string text;
    std::vector<LabelSegment> segments; // one for a straight label
};

int collectAll(void* user, LabelPlace* place) {
    LabelCurvedPlaced p;
    p.theme = place->theme;
    p.text = place->text ? std::u16string(place->text) : std::u16string();
    int n = place->segmentCount < 1 ? 1 : place->segmentCount;
    p.segments.assign(place->segments(), place->segments() + n);
    static_cast<std::vector<LabelCurvedPlaced>*>(user)->push_back(p);
    return 0;
}

// Takes in a line of a curved theme: every character kCharWidth wide.
int addCurved(LabelEngine& e, const Line& line, const std::u16string& text, int theme,
              double charWidth = kCharWidth) {
    std::vector<double> chars;
    for (size_t i = 0; i < text.size(); ++i) {
        chars.push_back(charWidth);
        chars.push_back(kAscent);
        chars.push_back(kDescent);
    }
    const std::vector<unsigned char> shape = labtest::polyShape(3, {line});
    const double size[2] = {kHeight, kDescent};
    const double gaps[2] = {0, 0};
    const double none[3] = {0, 0, 0}; // sizes given, for no character
    return e.LABENG_addShape(shape.data(), static_cast<int64_t>(shape.size()), gaps, text.c_str(),
                             size, chars.empty() ? none : chars.data(), nullptr, theme);
}

// Boxes a placed label covers: the straight label's band, or one box per
// character standing on its segment (the bottom of the text band).
std::vector<labtest::Box> boxesOf(const LabelCurvedPlaced& p, double height) {
    std::vector<labtest::Box> out;
    if (p.segments.size() == 1) {
        LabelPlace one{};
        one.segment0 = p.segments[0];
        out.push_back(labtest::boxOf(one, height));
        return out;
    }
    for (const LabelSegment& s : p.segments) {
        LabelPlace one{};
        one.segment0 = s;
        out.push_back(labtest::boxOf(one, kAscent + kDescent));
    }
    return out;
}

double angleOf(const LabelSegment& s) {
    return std::atan2(s.end.y - s.start.y, s.end.x - s.start.x);
}

// Vertices of a circular arc from angle a0 to a1 (degrees) in steps of step.
Line arc(double cx, double cy, double r, double a0, double a1, double step) {
    Line out;
    const int n = static_cast<int>(std::lround(std::fabs(a1 - a0) / step));
    for (int i = 0; i <= n; ++i) {
        double a = (a0 + (a1 - a0) * i / n) * M_PI / 180;
        out.push_back(LE_Point{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return out;
}

LabelEngine* curvedEngine(int position, const double* window = kLabelCurvedWindow) {
    LabelEngine* e = new LabelEngine(window, 1, 1, nullptr, nullptr);
    EXPECT_EQ(e->LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerShape,
                                     static_cast<LabelPositionEnum>(position), true, nullptr),
              0);
    return e;
}

TEST_F(LabelCurvedRunTest, LabelFollowsABentLine) {
    // An arch of radius 200 over 140 degrees: no straight stretch takes a
    // label of 12 characters, so it is bent along the line.
    const double cx = 500, cy = 300, R = 200;
    const std::u16string text = u"Curved River";
    struct Case {
        const char* what;
        bool drawnBackwards;
        int position;
        bool outside; // the text stands outside the arch
    } cases[] = {
        {"above, drawn left to right", false, PlaceAbove, true},
        {"above, drawn right to left", true, PlaceAbove, true},
        {"below, drawn left to right", false, PlaceBelow, false},
        {"below, drawn right to left", true, PlaceBelow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Line line = c.drawnBackwards ? arc(cx, cy, R, 20, 160, 5) : arc(cx, cy, R, 160, 20, 5);
        std::unique_ptr<LabelEngine> e(curvedEngine(c.position));
        ASSERT_EQ(addCurved(*e, line, text, 0), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
        ASSERT_EQ(placed.size(), 1u);
        const std::vector<LabelSegment>& seg = placed[0].segments;
        ASSERT_EQ(seg.size(), text.size());
        EXPECT_EQ(placed[0].text, text);
        // Each segment is one character wide and lies along the line, at
        // the side gap (5% of the height) on the text side.
        const double gap = 0.05 * kHeight;
        double turn = 0;
        for (size_t i = 0; i < seg.size(); ++i) {
            SCOPED_TRACE(i);
            const LabelSegment& s = seg[i];
            EXPECT_NEAR(std::hypot(s.end.x - s.start.x, s.end.y - s.start.y), kCharWidth, 1e-6);
            for (const LE_Point& p : {s.start, s.end}) {
                const double d = std::hypot(p.x - cx, p.y - cy) - R;
                if (c.outside)
                    EXPECT_NEAR(d, gap, 0.3);
                else
                    EXPECT_NEAR(d, -(gap + kHeight), 0.3);
            }
            // Text reads left to right, and every step turns with the arch.
            EXPECT_GT(std::cos(angleOf(s)), 0);
            if (i > 0) {
                double d = angleOf(s) - angleOf(seg[i - 1]);
                EXPECT_LT(d, -0.2 * kCharWidth / R);
                EXPECT_GT(d, -3.0 * kCharWidth / R);
                turn += d;
                // Characters follow each other without gaps.
                EXPECT_LT(std::hypot(s.start.x - seg[i - 1].end.x, s.start.y - seg[i - 1].end.y),
                          0.5);
            }
        }
        // The text turns about as much as its length on the arch.
        const double r = c.outside ? R + gap : R - gap - kHeight;
        EXPECT_NEAR(turn, -(static_cast<double>(text.size()) - 1) * kCharWidth / r, 0.1);
    }
}

TEST_F(LabelCurvedRunTest, LengthenedSideSetsTheStretchPreferredByTheNextSide) {
    // A valley, then a short step back. The valley is the only path: it
    // starts at the line's start and covers more than half the line, so on
    // its own it prefers its middle. Above the line (inside the valley) its
    // base path is too short for the label and is lengthened at the start:
    // from then on the path prefers its end, the part nearest the line's
    // middle. The inside is blocked, so the label goes below and keeps that
    // preference: it ends at the path's end instead of being centred.
    const Line valley{{300, 500}, {400, 420}, {500, 500}, {450, 540}};
    std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove | PlaceBelow | PlaceAlong));
    const LE_Point inside[4] = {{250, 545}, {400, 427}, {550, 545}, {400, 800}};
    ASSERT_EQ(e->LABENG_addBarrier(BarrierPolygon, WeightHigh, inside), 0);
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRSTU"; // 210 long
    ASSERT_EQ(addCurved(*e, valley, text, 0), 0);
    std::vector<LabelCurvedPlaced> placed;
    ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
    ASSERT_EQ(placed.size(), 1u);
    const std::vector<LabelSegment>& seg = placed[0].segments;
    ASSERT_EQ(seg.size(), text.size());
    // Below the valley: every character lies under the line.
    for (const LabelSegment& s : seg)
        for (const LE_Point& p : {s.start, s.end})
            EXPECT_LT(p.y, p.x < 400 ? 500 - 0.8 * (p.x - 300) : 420 + 0.8 * (p.x - 400));
    const double startGap = std::hypot(seg.front().start.x - 300, seg.front().start.y - 500);
    const double endGap = std::hypot(seg.back().end.x - 500, seg.back().end.y - 500);
    EXPECT_GT(startGap, endGap + 30) << startGap << " " << endGap;
}

// A shape of a curved theme whose text is empty gets no label but leaves the
// engine working: the shapes after it are taken and labelled.
TEST_F(LabelCurvedRunTest, AnEmptyTextDoesNotStopTheTheme) {
    std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove | PlaceAlong));
    EXPECT_EQ(addCurved(*e, arc(500, 300, 200, 160, 20, 5), u"", 0), 0);
    EXPECT_EQ(e->errorCode(), 0);
    EXPECT_EQ(addCurved(*e, arc(500, 300, 200, 160, 20, 5), u"Curved Avenue", 0), 0);
    EXPECT_EQ(addCurved(*e, Line{LE_Point{100, 650}, LE_Point{700, 650}}, u"Straight", 0), 0);
    std::vector<LabelCurvedPlaced> placed;
    ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
    ASSERT_EQ(placed.size(), 2u);
    for (const LabelCurvedPlaced& p : placed)
        EXPECT_FALSE(p.text.empty());
}

TEST_F(LabelCurvedRunTest, RecordHasOneSegmentPerCharacterAndIsReadBack) {
    std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove));
    const std::u16string text = u"Old Canal Way";
    ASSERT_EQ(addCurved(*e, arc(500, 300, 200, 160, 20, 5), text, 0), 0);
    const int32_t n = static_cast<int32_t>(text.size());
    EXPECT_EQ(LabelEngine::sizeofLabelPlace(n), LabelPlaceFileHeader + 32 * n);
    // Without a callback the record goes through the placed-labels file.
    LabelPlace* p = e->LABENG_getNextPlaced();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->status, 0);
    ASSERT_EQ(p->segmentCount, n);
    EXPECT_EQ(LabelEngine::sizeofLabelPlace(p), LabelPlaceFileHeader + 32 * n);
    EXPECT_EQ(std::u16string(p->text), text);
    for (int32_t i = 1; i < n; ++i) {
        const LabelSegment& a = p->segments()[i - 1];
        const LabelSegment& b = p->segments()[i];
        EXPECT_LT(std::hypot(b.start.x - a.end.x, b.start.y - a.end.y), 0.5) << i;
    }
    EXPECT_EQ(e->LABENG_getNextPlaced(), nullptr);
    EXPECT_EQ(e->LABENG_NumberOfPlacedLabels(), 1);
}

TEST_F(LabelCurvedRunTest, LabelNeverCrossesABarrier) {
    const double cx = 500, cy = 200, R = 300;
    const Line line = arc(cx, cy, R, 170, 10, 4);
    // A box standing on the top of the arch where the label would go.
    const LE_Point box[2] = {{470, 495}, {530, 530}};
    const labtest::Box b{{{470, 495}, {530, 495}, {530, 530}, {470, 530}}};
    // A barrier as heavy as the label or heavier is never covered.
    for (WeightEnum w : {WeightHigh, WeightMedium}) {
        SCOPED_TRACE(w);
        std::unique_ptr<LabelEngine> e(new LabelEngine(kLabelCurvedWindow, 1, 1, nullptr, nullptr));
        ASSERT_EQ(e->LABENG_newLineTheme(WeightNone, WeightMedium, 0, false, LabelsPerShape,
                                         PlaceAbove, true, nullptr),
                  0);
        ASSERT_EQ(e->LABENG_addBarrier(BarrierBox, w, box), 0);
        ASSERT_EQ(addCurved(*e, line, u"Long Winding Road", 0), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
        ASSERT_EQ(placed.size(), 1u);
        ASSERT_EQ(placed[0].segments.size(), 17u);
        for (const labtest::Box& q : boxesOf(placed[0], kHeight))
            EXPECT_FALSE(labtest::overlaps(q, b, 1e-6));
    }
    // Barriers all over the text side: no position, nothing delivered.
    std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove));
    const LE_Point cover[2] = {{150, 180}, {850, 560}};
    ASSERT_EQ(e->LABENG_addBarrier(BarrierBox, WeightHigh, cover), 0);
    ASSERT_EQ(addCurved(*e, line, u"Long Winding Road", 0), 0);
    std::vector<LabelCurvedPlaced> placed;
    ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
    EXPECT_TRUE(placed.empty());
}

TEST_F(LabelCurvedRunTest, SingleCharactersAndEndOnlyThemesStayStraight) {
    const Line line = arc(500, 300, 200, 160, 20, 5);
    {
        std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove));
        ASSERT_EQ(addCurved(*e, line, u"A", 0, 40), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
        for (const LabelCurvedPlaced& p : placed)
            EXPECT_EQ(p.segments.size(), 1u);
    }
    {
        // Labels at the line's ends only: the curved search never starts.
        LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
        const int ends[15] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerShape,
                                        PlaceAtStartAbove, true, ends),
                  0);
        ASSERT_EQ(addCurved(e, line, u"Curved River", 0), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e.LABENG_process(collectAll, &placed), 0);
        for (const LabelCurvedPlaced& p : placed)
            EXPECT_EQ(p.segments.size(), 1u);
    }
}

// A few hundred bent lines in one window: no two placed labels overlap and
// every one stays inside the window.
// A wave or an arc of 10 to 40 vertices, in any direction.
Line randomBentLine(RandomGenerator& rnd, bool wave) {
    Line line;
    double x = rnd.RandomUniform(-50, 1000), y = rnd.RandomUniform(0, 768);
    double a = rnd.RandomUniform(0, 2 * M_PI);
    const double bend = rnd.RandomUniform(-0.12, 0.12);
    const double step = rnd.RandomUniform(8, 20);
    const int n = 10 + static_cast<int>(rnd.RandomUniform(0, 30));
    for (int k = 0; k < n; ++k) {
        line.push_back(LE_Point{x, y});
        a += wave ? bend * std::sin(k * 0.5) * 3 : bend;
        x += step * std::cos(a);
        y += step * std::sin(a);
    }
    return line;
}

const std::u16string kNames[5] = {u"Elm Rd", u"Brookside", u"Old Mill Lane", u"Quay St",
                                  u"Riverbank Walk"};

TEST_F(LabelCurvedRunTest, RandomBentLinesNeverOverlap) {
    const double window[4] = {0, 0, 1024, 768};
    std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove | PlaceBelow, window));
    RandomGenerator rnd(2027);
    for (int i = 0; i < 300; ++i) {
        Line line = randomBentLine(rnd, i % 2 == 0);
        ASSERT_EQ(addCurved(*e, line, kNames[i % 5], 0, rnd.RandomUniform(6, 9)), 0) << i;
    }
    std::vector<LabelCurvedPlaced> placed;
    ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
    int curved = 0;
    std::vector<labtest::Box> boxes;
    std::vector<size_t> owner;
    for (size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].segments.size() > 1) {
            ++curved;
            EXPECT_EQ(placed[i].segments.size(), placed[i].text.size());
        }
        for (const labtest::Box& b : boxesOf(placed[i], kHeight)) {
            boxes.push_back(b);
            owner.push_back(i);
        }
    }
    EXPECT_GT(curved, 20);
    const double tolerance = (1024 + 768) * 1e-5;
    int overlapping = 0;
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j)
            if (owner[i] != owner[j] && labtest::overlaps(boxes[i], boxes[j], tolerance))
                ++overlapping;
    EXPECT_EQ(overlapping, 0);
    for (const labtest::Box& b : boxes)
        for (const LE_Point& c : b.c) {
            EXPECT_GE(c.x, -tolerance);
            EXPECT_LE(c.x, 1024 + tolerance);
            EXPECT_GE(c.y, -tolerance);
            EXPECT_LE(c.y, 768 + tolerance);
        }
}

TEST_F(LabelCurvedRunTest, IntakeStoresTheCharactersAndGrowsTheCurveMemory) {
    std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove));
    const Line line{{100, 100}, {300, 150}, {500, 100}};
    const std::vector<unsigned char> shape = labtest::polyShape(3, {line});
    const std::u16string text = u"Abcde";
    const double nan = std::nan(""), inf = HUGE_VAL;
    // width, ascent, descent; broken values are mended as the label length
    // rule says (a width of 0 or no number counts as 0.75 of the smallest).
    const double chars[15] = {6, 7, 2, 0, 7, -1, 8, 0, 3, nan, 7, 2, 5, inf, 2};
    const double size[2] = {10, 3};
    const double gaps[2] = {0, 0};
    auto add = [&](const double* sz, const double* ch) {
        return e->LABENG_addShape(shape.data(), static_cast<int64_t>(shape.size()), gaps,
                                  text.c_str(), sz, ch, nullptr, 0);
    };
    // Without character sizes a curved theme's label cannot be laid out.
    EXPECT_EQ(add(size, nullptr), -16);
    EXPECT_EQ(e->errorCode(), 0);
    EXPECT_EQ(e->labelList().NodeCount(), 0);
    ASSERT_EQ(add(size, chars), 0);
    EXPECT_GE(e->curveCapacity(), 15);
    ASSERT_EQ(e->labelList().NodeCount(), 1);
    SkipListIterator<LabelInfoRec> it(&e->labelList());
    it.Reset(RESET_BEFORE_FIRST);
    const LabelInfoRec* c = it.Next();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->pointCount, 3);
    const LE_Point* r = static_cast<const LE_Point*>(MEM_get(e->shapeStore(), c->recordId));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[0].x, 0.5); // gaps of 0 become 5% of the height
    EXPECT_EQ(r[1].x, 10);
    EXPECT_DOUBLE_EQ(r[1].y, 6 + 3.75 + 8 + 3.75 + 5);
    EXPECT_EQ(r[2].x, 3); // the descent
    const double want[5][3] = {{6, 7, 2}, {3.75, 7, 0}, {8, 0, 0}, {3.75, 7, 2}, {5, 0, 0}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(r[3 + 2 * i].x, want[i][0]);
        EXPECT_DOUBLE_EQ(r[3 + 2 * i].y, want[i][1]);
        EXPECT_DOUBLE_EQ(r[4 + 2 * i].x, want[i][2]);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[13 + i].x, line[static_cast<size_t>(i)].x);
        EXPECT_EQ(r[13 + i].y, line[static_cast<size_t>(i)].y);
    }
    // The descent lies within the text height; no number counts as 0.
    const struct { double given, stored; } descents[] = {{25, 10}, {-4, 0}, {nan, 0}};
    for (const auto& d : descents) {
        const double sz[2] = {10, d.given};
        ASSERT_EQ(add(sz, chars), 0);
    }
    int seen = 0;
    it.Reset(RESET_BEFORE_FIRST);
    for (const LabelInfoRec* l = it.Next(); l; l = it.Next()) {
        const LE_Point* q = static_cast<const LE_Point*>(MEM_get(e->shapeStore(), l->recordId));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(q[2].x == 3 || q[2].x == 10 || q[2].x == 0) << q[2].x;
        seen += q[2].x == 10 ? 1 : 0;
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(LabelCurvedRunTest, RepeatedBrokenOrDenseVerticesAreSafe) {
    const Line arch = arc(500, 300, 200, 160, 20, 5);
    const std::u16string text = u"Curved River";
    auto finiteSegments = [](const std::vector<LabelCurvedPlaced>& placed) {
        for (const LabelCurvedPlaced& p : placed)
            for (const LabelSegment& s : p.segments)
                if (!std::isfinite(s.start.x) || !std::isfinite(s.start.y) ||
                    !std::isfinite(s.end.x) || !std::isfinite(s.end.y))
                    return false;
        return true;
    };
    {
        // Every vertex twice: zero-length pieces have no direction.
        Line doubled;
        for (const LE_Point& p : arch) {
            doubled.push_back(p);
            doubled.push_back(p);
        }
        std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove | PlaceOnTop | PlaceBelow));
        ASSERT_EQ(addCurved(*e, doubled, text, 0), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_EQ(placed[0].segments.size(), text.size());
        EXPECT_TRUE(finiteSegments(placed));
    }
    {
        // A vertex that is not a number.
        Line broken = arch;
        broken[10].y = std::nan("");
        std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove));
        ASSERT_EQ(addCurved(*e, broken, text, 0), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
        EXPECT_TRUE(finiteSegments(placed));
    }
    {
        // Long dense zigzags on every side: the simplification, the offset
        // and the fine path write far more points than the line has.
        Line zig;
        for (int i = 0; i < 3000; ++i)
            zig.push_back(
                LE_Point{100 + 0.25 * i, 400 + ((i % 2) ? 1.5 : -1.5) + 40 * std::sin(i * 0.01)});
        Line saw;
        for (int i = 0; i < 400; ++i)
            saw.push_back(LE_Point{100 + 2.0 * i, 600 + ((i % 3) ? 4.0 : -8.0)});
        std::unique_ptr<LabelEngine> e(curvedEngine(PlaceAbove | PlaceOnTop | PlaceBelow));
        ASSERT_EQ(addCurved(*e, zig, u"A very long label along a zigzag", 0), 0);
        ASSERT_EQ(addCurved(*e, saw, u"Sawtooth", 0), 0);
        std::vector<LabelCurvedPlaced> placed;
        ASSERT_EQ(e->LABENG_process(collectAll, &placed), 0);
        EXPECT_TRUE(finiteSegments(placed));
    }
}

TEST_F(LabelCurvedRunTest, ForcedSearchWritesOnlyARealCandidate) {
    LabelEngine e(kLabelCurvedWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightNone, WeightMedium, 0, true, LabelsPerShape, PlaceAbove,
                                    true, nullptr),
              0);
    LabelInfoRec label{};
    label.theme = &e.themes()[0];
    label.text = e.addName(u"Quay");
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(4));
    e.setCharacterCount(4);
    for (int i = 0; i < 4; ++i) {
        e.characterSizes()[3 * i] = 10;
        e.characterSizes()[3 * i + 1] = 8;
        e.characterSizes()[3 * i + 2] = 2;
        e.bestChords()[2 * i] = e.bestChords()[2 * i + 1] = LE_Point{-1e9, -1e9};
    }
    e.placeRecord()->segmentCount = 0;
    // Every x-monotone run of this line is far shorter than the label.
    Line line{{100, 100}, {105, 120}, {101, 140}, {106, 160}};
    const double size[2] = {10, 40};
    EXPECT_EQ(e.CurvedLineLabel(line.data(), 4, true, &label, WeightMedium, 0.5, size, 2), 2);
    EXPECT_EQ(e.placeRecord()->segmentCount, 0);
    EXPECT_EQ(e.curvedPaths().NodeCount(), 0);

    // Over a heavy barrier a forced label is written all the same, but it
    // counts as not placed and its characters stay out of the index.
    const LE_Point cover[2] = {{0, 0}, {1000, 1000}};
    ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightHigh, cover), 0);
    const int boxes = e.boxIndex().NodeCount();
    Line bent = arc(500, 300, 200, 160, 20, 5);
    EXPECT_EQ(e.CurvedLineLabel(bent.data(), static_cast<int>(bent.size()), true, &label,
                                WeightMedium, 0.5, size, 2),
              2);
    EXPECT_EQ(e.placeRecord()->segmentCount, 4);
    EXPECT_EQ(e.boxIndex().NodeCount(), boxes);
    // Not forced, the same label finds no place and writes nothing.
    e.placeRecord()->segmentCount = 0;
    EXPECT_EQ(e.CurvedLineLabel(bent.data(), static_cast<int>(bent.size()), false, &label,
                                WeightMedium, 0.5, size, 2),
              2);
    EXPECT_EQ(e.placeRecord()->segmentCount, 0);
}

// Heavy lines are barriers no label may cross, its own line included.
TEST_F(LabelCurvedRunTest, RandomBentLabelsKeepClearOfHeavyLines) {
    const double window[4] = {0, 0, 1024, 768};
    LabelEngine e(window, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerShape,
                                    static_cast<LabelPositionEnum>(PlaceAbove | PlaceBelow), true,
                                    nullptr),
              0);
    RandomGenerator rnd(77);
    std::vector<Line> lines;
    for (int i = 0; i < 120; ++i) {
        lines.push_back(randomBentLine(rnd, i % 2 == 0));
        ASSERT_EQ(addCurved(e, lines.back(), kNames[i % 5], 0, rnd.RandomUniform(6, 9)), 0) << i;
    }
    std::vector<LabelCurvedPlaced> placed;
    ASSERT_EQ(e.LABENG_process(collectAll, &placed), 0);
    int curved = 0, crossing = 0;
    for (const LabelCurvedPlaced& p : placed) {
        curved += p.segments.size() > 1 ? 1 : 0;
        for (const labtest::Box& b : boxesOf(p, kHeight))
            for (const Line& l : lines)
                for (size_t k = 1; k < l.size(); ++k) {
                    const labtest::Box seg{{l[k - 1], l[k], l[k], l[k - 1]}};
                    if (labtest::overlaps(b, seg, 1e-6)) {
                        ++crossing;
                        ADD_FAILURE() << std::string(p.text.begin(), p.text.end()) << " crosses "
                                      << l[k - 1].x << "," << l[k - 1].y;
                    }
                }
    }
    EXPECT_GT(curved, 5);
    EXPECT_EQ(crossing, 0);
}

} // namespace
