/*
 * Checks how line pieces whose ends meet are joined into chains. Most tests build a Scene, an
 * engine with a single line theme, then add pieces, run combine and read the result with chains.
 * That order is fixed: add writes points to the shape store and inserts a candidate, the join
 * gives merged candidates a negative record id, and chains skips those and reads the rest. The
 * last two tests do without Scene: one stops the join through a progress callback, the other
 * drives the union-find helpers directly.
 */
#include "LabelEngine.h"
#include "LabelTempDirTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LabelArcsTest : public LabelTempDirTest {};

// Borders in the order xmin, ymin, xmax, ymax.
const double kLabelArcsWindow[4] = {0, 0, 1000, 1000};
const double kSize[2] = {10, 50}; // label height, width

typedef std::vector<LE_Point> Piece;

// A line theme with its pieces as candidates in the shape store.
struct Scene {
    // The theme fields have to be set before the first add, because add uses the theme's position
    // to work out the key of the piece.
    explicit Scene(int position = PlaceAbove | PlaceAlong, int howMany = LabelsPerName,
                   const double* window = kLabelArcsWindow)
        : engine(window, 1, 1, nullptr, nullptr) {
        theme = &engine.themes()[0];
        theme->type = ThemeLine;
        theme->howMany = howMany;
        theme->position = position;
        theme->labelWeight = WeightHigh;
    }
    LabelInfoRec* add(const Piece& pts, const char16_t* text = u"Main Street", int sequence = 1) {
        int id = -1;
        int units = static_cast<int>(pts.size()) + 2;
        // A record is a run of 16-byte units: two header units, then the points. A piece of 3
        // points takes 5 units, 80 bytes, while the candidate's point count stays 3.
        LE_Point* rec = static_cast<LE_Point*>(MEM_put(engine.shapeStore(), units * 16, &id));
        EXPECT_NE(rec, nullptr);
        rec[0] = LE_Point{1, 1};
        rec[1] = LE_Point{kSize[0], kSize[1]};
        std::copy(pts.begin(), pts.end(), rec + 2);
        LabelInfoRec r{LabelEngine::lineObjectSize(pts.data(), static_cast<int>(pts.size()), kSize,
                                                   theme->position),
                       engine.addName(text),
                       nullptr,
                       theme,
                       id,
                       static_cast<int32_t>(pts.size()),
                       sequence};
        return engine.insertLabel(r);
    }
    int combine() {
        // The iterator starts in front of the list, so one Next is needed to stand on the first
        // candidate, where the join begins.
        SkipListIterator<LabelInfoRec> it(&engine.labelList());
        it.Reset(RESET_BEFORE_FIRST);
        it.Next();
        return engine.combineArcs(it);
    }
    // Live candidates and their points (read from the joined store).
    std::vector<Piece> chains() {
        std::vector<Piece> out;
        SkipList<LabelInfoRec>& l = engine.labelList();
        // Follows the bottom-level links until they lead back to the head node, which ends the
        // list.
        for (SkipNode n = l.FirstNode(); n != l.Head(); n = l.Link(n, 0)) {
            const LabelInfoRec* r = SkipList<LabelInfoRec>::Data(n);
            if (r->recordId < 0)
                continue;
            // Record ids refer to the joined store once there is one. A join that rewrites no
            // points leaves it null, and the ids still refer to the shape store.
            _MemHandleRec* store = engine.joinStore() ? engine.joinStore() : engine.shapeStore();
            const LE_Point* rec = static_cast<const LE_Point*>(MEM_get(store, r->recordId));
            EXPECT_NE(rec, nullptr);
            if (!rec)
                continue;
            // A joined record must keep the header of its pieces, with the label height and width
            // in the second unit.
            EXPECT_DOUBLE_EQ(rec[1].x, kSize[0]);
            EXPECT_DOUBLE_EQ(rec[1].y, kSize[1]);
            out.push_back(Piece(rec + 2, rec + 2 + r->pointCount));
        }
        return out;
    }
    LabelEngine engine;
    // Points into the engine's own theme array, so it is valid only as long as the engine member.
    ThemeRec* theme;
};

// Exact comparison on purpose: joining should carry coordinates over unchanged, not round them to
// the grid used for matching ends.
bool same(const LE_Point& a, const LE_Point& b) {
    return a.x == b.x && a.y == b.y;
}

// Whether the chain runs through the given points in order, either way.
bool runsThrough(const Piece& chain, const Piece& want) {
    if (chain.size() != want.size())
        return false;
    // Both directions are followed in one pass, since a chain may be built from either end. For 6
    // points, step 0 compares want[0] with chain[0] and with chain[5].
    bool fwd = true, back = true;
    for (size_t i = 0; i < want.size(); ++i) {
        fwd = fwd && same(chain[i], want[i]);
        back = back && same(chain[chain.size() - 1 - i], want[i]);
    }
    return fwd || back;
}

// Runs 8 x 3 = 24 scenes. Each bit of flips reverses one piece, so flips 5 turns a and c; order
// rotates the insertion, so order 1 adds b, c, a. The pieces have 3 + 3 + 2 points, and each of
// the two joints must appear once, which leaves 6.
TEST_F(LabelArcsTest, ThreePiecesInAnyOrientationBecomeOneChain) {
    const Piece a = {{0, 0}, {10, 0}, {20, 0}};
    const Piece b = {{20, 0}, {30, 0}, {40, 0}};
    const Piece c = {{40, 0}, {50, 5}};
    const Piece whole = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 5}};
    for (int flips = 0; flips < 8; ++flips) {
        for (int order = 0; order < 3; ++order) {
            Scene s;
            Piece p[3] = {a, b, c};
            for (int i = 0; i < 3; ++i)
                if (flips & (1 << i))
                    std::reverse(p[i].begin(), p[i].end());
            std::rotate(p, p + order, p + 3);
            for (const Piece& q : p)
                s.add(q);
            ASSERT_EQ(s.combine(), 0);
            std::vector<Piece> ch = s.chains();
            ASSERT_EQ(ch.size(), 1u) << flips << "/" << order;
            EXPECT_TRUE(runsThrough(ch[0], whole)) << flips << "/" << order;
        }
    }
}

TEST_F(LabelArcsTest, FirstCandidateTakesTheKeyOfTheWholeChain) {
    Scene s;
    s.add({{0, 0}, {100, 0}});
    s.add({{100, 0}, {200, 0}});
    ASSERT_EQ(s.combine(), 0);
    SkipList<LabelInfoRec>& l = s.engine.labelList();
    const LabelInfoRec* first = SkipList<LabelInfoRec>::Data(l.FirstNode());
    // The key is the squared extent over the squared label width: 40000 / 2500 = 16 for the chain,
    // against 4 for one piece of length 100. The shared point is kept once, so 2 + 2 points become
    // 3.
    EXPECT_DOUBLE_EQ(first->key, 200.0 * 200.0 / (50 * 50));
    EXPECT_EQ(first->pointCount, 3);
}

// Both ends of a ring match each other, which must not count as a link. The ring stays a chain of
// its own with all 4 points.
TEST_F(LabelArcsTest, ClosedPieceIsNotLinkedToItself) {
    Scene s;
    const Piece ring = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    s.add(ring);
    ASSERT_EQ(s.combine(), 0);
    std::vector<Piece> ch = s.chains();
    ASSERT_EQ(ch.size(), 1u);
    EXPECT_TRUE(runsThrough(ch[0], ring));
}

// The two pieces meet at both ends, so following links without a stop would go round forever. The
// chain has 3 + 3 - 1 = 5 points and ends where it began.
TEST_F(LabelArcsTest, CycleHoldsEachPieceOnce) {
    Scene s;
    s.add({{0, 0}, {10, 0}, {10, 10}});
    s.add({{10, 10}, {0, 10}, {0, 0}});
    ASSERT_EQ(s.combine(), 0);
    std::vector<Piece> ch = s.chains();
    ASSERT_EQ(ch.size(), 1u);
    ASSERT_EQ(ch[0].size(), 5u);
    EXPECT_TRUE(same(ch[0].front(), ch[0].back()));
}

TEST_F(LabelArcsTest, PiecesUnreachableFromTheirRootKeepALabel) {
    // Three pieces end at (10, 0): one set, but only two ends can be linked.
    Scene s;
    s.add({{0, 0}, {10, 0}});
    s.add({{10, 0}, {20, 0}});
    s.add({{10, 0}, {10, 10}});
    ASSERT_EQ(s.combine(), 0);
    std::vector<Piece> ch = s.chains();
    // Which two pieces get linked is left open; only the split into a pair and a single piece is
    // checked.
    ASSERT_EQ(ch.size(), 2u);
    size_t points = 0;
    for (const Piece& p : ch)
        points += p.size();
    EXPECT_EQ(points, 5u); // a chain of two pieces (3 points) and the third (2)
}

// With one label per name, the two "A" pieces join although their sequence numbers differ. With
// one label per shape, the sequence keeps them apart, even though they meet at (10, 0).
TEST_F(LabelArcsTest, GroupsFollowTheTextOrTheShape) {
    struct Case {
        int howMany;
        size_t chains;
    } cases[] = {{LabelsPerName, 2}, {LabelsPerShape, 3}};
    for (const Case& c : cases) {
        Scene s(PlaceAbove | PlaceAlong, c.howMany);
        // "A" in two shapes that meet, "B" elsewhere.
        s.add({{0, 0}, {10, 0}}, u"A", 1);
        s.add({{10, 0}, {20, 0}}, u"A", 2);
        s.add({{100, 0}, {130, 0}}, u"B", 3);
        ASSERT_EQ(s.combine(), 0);
        EXPECT_EQ(s.chains().size(), c.chains) << c.howMany;
    }
}

// For this position a set is represented by one of its own pieces, so no joined points are written
// and each survivor still has 2 points. The first two pieces form one set and the distant one
// another.
TEST_F(LabelArcsTest, HorizontalOnTopKeepsOneCandidatePerSetWithoutRewriting) {
    Scene s(PlaceOnTopHorizontal);
    LabelInfoRec* r1 = s.add({{0, 0}, {10, 0}});
    s.add({{10, 0}, {20, 0}});
    s.add({{500, 500}, {510, 500}});
    int id1 = r1->recordId;
    ASSERT_EQ(s.combine(), 0);
    EXPECT_EQ(s.engine.joinStore(), nullptr);
    std::vector<Piece> ch = s.chains();
    ASSERT_EQ(ch.size(), 2u);
    int live = 0;
    SkipList<LabelInfoRec>& l = s.engine.labelList();
    for (SkipNode n = l.FirstNode(); n != l.Head(); n = l.Link(n, 0)) {
        const LabelInfoRec* r = SkipList<LabelInfoRec>::Data(n);
        if (r->recordId >= 0) {
            ++live;
            EXPECT_EQ(r->pointCount, 2);
        }
    }
    EXPECT_EQ(live, 2);
    (void)id1;
}

TEST_F(LabelArcsTest, EndsMeetWithinOneGridCell) {
    // The window's larger side over 32768 is the cell: 1000/32768 here.
    const double border = 3277.0 * 1000.0 / 32768.0;
    struct Case {
        double end, start;
        size_t chains;
    } cases[] = {
        {100.001, 100.002, 1},             // same cell
        {border - 1e-7, border + 1e-7, 2}, // either side of a cell border
    };
    // Ends match by cell, not by distance. 100.001 and 100.002 both lie in the cell from about
    // 99.976 to 100.006, whereas the second pair is only 2e-7 apart but falls into two cells.
    for (const Case& c : cases) {
        Scene s;
        s.add({{0, 0}, {c.end, 0}});
        s.add({{c.start, 0}, {200, 0}});
        ASSERT_EQ(s.combine(), 0);
        EXPECT_EQ(s.chains().size(), c.chains) << c.end;
    }
}

// 40000 pieces are more than a signed 16-bit index can number (32767). Those past x = 1000 lie
// outside the window and must be joined all the same. The chain has 3n points less n - 1 shared
// ones, 2n + 1 = 80001.
TEST_F(LabelArcsTest, GroupsBeyondSixteenBitLinksJoinWhole) {
    Scene s;
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        // Every other piece runs backwards.
        Piece p = {{10.0 * i, 0}, {10.0 * i + 5, 3}, {10.0 * (i + 1), 0}};
        if (i % 2)
            std::reverse(p.begin(), p.end());
        ASSERT_NE(s.add(p), nullptr);
    }
    ASSERT_EQ(s.combine(), 0);
    std::vector<Piece> ch = s.chains();
    ASSERT_EQ(ch.size(), 1u);
    ASSERT_EQ(ch[0].size(), static_cast<size_t>(2 * n + 1));
    // The chain may run either way, so its first point decides the expected sign. Each piece has
    // its middle point halfway, which makes every step 5 in x; a lost, doubled or wrongly turned
    // piece breaks the rhythm.
    bool forward = ch[0].front().x == 0;
    for (size_t i = 1; i < ch[0].size(); ++i) {
        double step = ch[0][i].x - ch[0][i - 1].x;
        ASSERT_DOUBLE_EQ(step, forward ? 5 : -5) << i;
    }
}

// Progress callback whose nonzero result asks the engine to stop.
int stopAtOnce(int) {
    return 1;
}

TEST_F(LabelArcsTest, StoppingThroughProgressIsReported) {
    const double* w = kLabelArcsWindow;
    LabelEngine e(w, 1, 1, stopAtOnce, nullptr);
    ThemeRec* t = &e.themes()[0];
    t->type = ThemeLine;
    t->howMany = LabelsPerName;
    t->position = PlaceAbove;
    int id = -1;
    LE_Point* rec = static_cast<LE_Point*>(MEM_put(e.shapeStore(), 4 * 16, &id));
    ASSERT_NE(rec, nullptr);
    rec[1] = LE_Point{10, 50};
    rec[2] = LE_Point{0, 0};
    rec[3] = LE_Point{10, 0};
    LabelInfoRec r{1, e.addName(u"X"), nullptr, t, id, 2, 1};
    ASSERT_NE(e.insertLabel(r), nullptr);
    e.startProgress(2);
    SkipListIterator<LabelInfoRec> it(&e.labelList());
    it.Reset(RESET_BEFORE_FIRST);
    it.Next();
    // One candidate with nothing to join is enough for the stop to be noticed. It is both returned
    // and kept as the engine's error code.
    EXPECT_EQ(e.combineArcs(it), -5);
    EXPECT_EQ(e.errorCode(), -5);
}

// A zeroed array means that each piece is a set of its own; numbering starts at 1. The arguments
// need not be roots: joining 3 and 1 puts 3's root, 2, under 1 despite its higher rank, and
// joining 5 and 4 then finds 1 through 4.
TEST(UnionFind, PieceOneStaysTheRoot) {
    ArcRec p[6] = {};
    EXPECT_EQ(DisjFormUnion(p, 2, 3), 2); // equal ranks: the first wins
    EXPECT_EQ(DisjFormUnion(p, 4, 2), 2); // the higher rank wins
    EXPECT_EQ(DisjFormUnion(p, 3, 1), 1); // piece 1 always stays a root
    EXPECT_EQ(DisjFormUnion(p, 5, 4), 1);
    // These lookups must come before the parent checks, as they do the shortening: 3 hangs under
    // 2, and 2 under 1, until 3 is looked up.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(DisjFindRoot(p, k), 1) << k;
    // Path compression: everything points at the root now.
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(p[k].parent, 1) << k;
}

} // namespace
