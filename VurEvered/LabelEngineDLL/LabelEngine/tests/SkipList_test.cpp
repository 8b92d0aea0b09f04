/*
 * Exercises a skip list that keeps a finger, its current position, between calls. SearchNode moves
 * the finger to the first element not below the key, and InsertStagedNode, Delete and Prev then
 * work from there, so each of them depends on the call before it. State tells where the finger is:
 * 1 on an element, 2 before the first, 3 past the last, 0 when the list is empty. Small fixed
 * cases come first, then long random runs compare the list with std::multimap.
 */
#include "SkipList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

struct Rec {
    int key;
    int serial;
};

int g_compares = 0;

// The list passes the searched key as a and the stored element as b. The count lets a test prove
// that a search made no comparison at all.
int recCmp(Rec* a, Rec* b, SkipListIterator<Rec>* it) {
    ++g_compares;
    EXPECT_EQ(SkipList<Rec>::Data(it->current), b); // the iterator stands on the node compared
    return a->key < b->key ? -1 : (a->key > b->key ? 1 : 0);
}

int dblCmp(double* a, double* b, SkipListIterator<double>*) {
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// Stages a node (unless one is staged), fills it, searches with it, inserts.
template <class T> SkipNode insertValue(SkipList<T>& list, const T& v) {
    // A node may already be staged from an earlier call, and that one is used up first. EXPECT is
    // used below because the ASSERT macros need a function returning void.
    SkipNode n = list.StagedNode() ? list.StagedNode() : list.GetStagedNode();
    EXPECT_NE(n, nullptr);
    *SkipList<T>::Data(n) = v;
    // The search must come between filling and inserting: it reads the key from the staged node
    // and leaves the finger where the node belongs. The found result is ignored, so an equal key
    // goes in ahead of those already present.
    list.SearchNode(SkipList<T>::Data(n), nullptr);
    list.InsertStagedNode();
    return n;
}

TEST(SkipList, SearchOfAnEmptyListReturnsTheHeadWithoutComparing) {
    SkipList<Rec> list(recCmp, 100, false, false, 1);
    Rec k{5, 0};
    // Starts as true so that the test notices if the search does not write the flag.
    bool found = true;
    g_compares = 0;
    EXPECT_EQ(list.SearchNode(&k, &found), list.Head());
    EXPECT_FALSE(found);
    EXPECT_EQ(g_compares, 0);
    EXPECT_EQ(list.State(), 0);
}

TEST(SkipList, SearchFindsTheLowerBound) {
    SkipList<double> list(dblCmp, 100, false, false, 1);
    SkipNode n1 = insertValue(list, 1.0);
    SkipNode n2 = insertValue(list, 2.0);
    SkipNode n3 = insertValue(list, 3.0);
    (void)n1;
    struct Case {
        double key;
        SkipNode node;
        bool found;
        int state;
    } cases[] = {
        {2.0, n2, true, 1},  {2.5, n3, false, 1}, {4.0, list.Head(), false, 3},
        {0.5, n1, false, 1}, {1.0, n1, true, 1},  {3.0, n3, true, 1},
    };
    for (const Case& c : cases) {
        double k = c.key;
        // Preset to the opposite of the expected answer, so an unwritten flag fails. For key 2.5
        // the search stops at 3.0 with found false; for 4.0 nothing is left and the head comes
        // back with state 3.
        bool found = !c.found;
        EXPECT_EQ(list.SearchNode(&k, &found), c.node) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
        EXPECT_EQ(list.State(), c.state) << c.key;
        EXPECT_EQ(list.Cursor(), c.node);
    }
}

TEST(SkipList, EqualElementsInsertedWithoutTestLeaveTheNewestFirst) {
    SkipList<Rec> list(recCmp, 100, false, false, 1);
    insertValue(list, Rec{1, 1});
    insertValue(list, Rec{2, 2});
    insertValue(list, Rec{2, 3});
    insertValue(list, Rec{3, 4});
    SkipListIterator<Rec> it(&list);
    std::vector<int> serials;
    // Reset only parks the iterator ahead of the first element; the first Next steps onto it. A
    // null pointer ends the walk.
    for (Rec* r = (it.Reset(RESET_BEFORE_FIRST), it.Next()); r; r = it.Next())
        serials.push_back(r->serial);
    EXPECT_EQ(serials, (std::vector<int>{1, 3, 2, 4}));
}

TEST(SkipList, DeletingTheOnlyElementEmptiesTheListAndReusesItsNode) {
    SkipList<Rec> list(recCmp, 100, false, false, 1);
    SkipNode n = insertValue(list, Rec{7, 0});
    // Read while the node is still in the list. After deletion the same node is staged again and
    // must still have this level.
    int level = list.LevelOf(n);
    Rec k{7, 0};
    bool found = false;
    list.SearchNode(&k, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(list.Delete(), nullptr);
    EXPECT_EQ(list.State(), 0);
    EXPECT_EQ(list.NodeCount(), 0);
    EXPECT_EQ(list.GetStagedNode(), n);
    EXPECT_EQ(list.StagedLevel(), level);
}

TEST(SkipList, PrevWalksBackFromPastTheEnd) {
    SkipList<double> list(dblCmp, 100, false, false, 1);
    for (double v : {1.0, 2.0, 3.0})
        insertValue(list, v);
    double k = 9;
    list.SearchNode(&k, nullptr);
    ASSERT_EQ(list.State(), 3);
    double* p = list.Prev();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 3.0);
    p = list.Prev();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 2.0);
    EXPECT_EQ(*list.Prev(), 1.0);
    // Stepping back from 1.0 leaves the list at the front. State becomes 2, and a further Prev
    // stays there and returns null again.
    EXPECT_EQ(list.Prev(), nullptr);
    EXPECT_EQ(list.State(), 2);
    EXPECT_EQ(list.Prev(), nullptr);
}

TEST(SkipList, SameSeedSameShapeAndLevelDistribution) {
    SkipList<Rec> a(recCmp, 100, false, false, 1), b(recCmp, 100, false, false, 1);
    std::vector<SkipNode> na, nb;
    for (int i = 0; i < 1000; ++i) {
        // The keys take only 101 values, so most inserts meet equal keys. Both lists get the same
        // sequence, and node levels must depend on nothing but the seed and that sequence.
        na.push_back(insertValue(a, Rec{(i * 37) % 101, i}));
        nb.push_back(insertValue(b, Rec{(i * 37) % 101, i}));
    }
    int atLeast1 = 0;
    for (size_t i = 0; i < na.size(); ++i) {
        int la = a.LevelOf(na[i]);
        ASSERT_EQ(la, b.LevelOf(nb[i]));
        ASSERT_GE(la, 0);
        ASSERT_LE(la, 11);
        atLeast1 += la >= 1;
    }
    // P(level >= 1) = 1/8.
    EXPECT_NEAR(atLeast1 / 1000.0, 0.125, 0.04);
}

TEST(SkipList, BlocksAreMadeOnlyWhenNoFreedNodeIsLeft) {
    SkipList<Rec> list(recCmp, 20, false, false, 1);
    for (int i = 0; i < 20; ++i)
        insertValue(list, Rec{i, i});
    EXPECT_EQ(list.BlockCount(), 1);
    // Free two nodes; they are reused (last freed first) before a new block.
    Rec k{5, 0};
    list.SearchNode(&k, nullptr);
    // The finger is saved before Delete moves it, so the node can be recognised when it comes
    // back.
    SkipNode five = list.Cursor();
    list.Delete();
    k.key = 9;
    list.SearchNode(&k, nullptr);
    SkipNode nine = list.Cursor();
    list.Delete();
    // Key 5 was freed first and key 9 second, so the node of 9 is handed out first. Two freed and
    // two reused keeps 20 nodes in use, which still fit the one block.
    EXPECT_EQ(insertValue(list, Rec{100, 0}), nine);
    EXPECT_EQ(insertValue(list, Rec{101, 0}), five);
    EXPECT_EQ(list.BlockCount(), 1);
    insertValue(list, Rec{102, 0}); // the 21st node in use
    EXPECT_EQ(list.BlockCount(), 2);
}

TEST(SkipList, FirstNodeRewindsTheFinger) {
    SkipList<double> list(dblCmp, 100, false, false, 1);
    EXPECT_EQ(list.FirstNode(), list.Head());
    for (double v : {4.0, 1.0, 3.0})
        insertValue(list, v);
    double* first = SkipList<double>::Data(list.FirstNode());
    EXPECT_EQ(*first, 1.0);
    EXPECT_EQ(list.State(), 1);
    // Deleting at the first node takes the smallest element.
    EXPECT_EQ(*list.Delete(), 3.0);
    EXPECT_EQ(*SkipList<double>::Data(list.FirstNode()), 3.0);
}

// Distinct texts held outside the list (the name index of the engine).
int textCmp(char16_t* a, char16_t* b, SkipListIterator<char16_t>*) {
    for (;; ++a, ++b) {
        // Compares code units up to the first difference. The terminating zero is lower than any
        // character, so a prefix sorts before the longer text and the empty text sorts first.
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

TEST(SkipList, ExternalDataIndexKeepsNoDuplicates) {
    SkipList<char16_t> names(textCmp, 100, true, false, 1);
    std::u16string texts[] = {u"Main", u"High", u"Main", u"", u"Ash", u"High"};
    int inserted = 0;
    for (std::u16string& t : texts) {
        bool found = false;
        // Here the search comes before staging, since the key lies outside the node. Only a text
        // that was not found gets a node, so the second "Main" and the second "High" add nothing.
        names.SearchNode(&t[0], &found);
        if (!found) {
            SkipNode n = names.GetStagedNode();
            SkipList<char16_t>::SetData(n, &t[0]);
            names.InsertStagedNode();
            ++inserted;
        }
    }
    EXPECT_EQ(inserted, 4);
    EXPECT_EQ(names.NodeCount(), 4);
    std::vector<std::u16string> order;
    SkipListIterator<char16_t>* it = names.OwnIterator();
    for (char16_t* s = (it->Reset(RESET_BEFORE_FIRST), it->Next()); s; s = it->Next())
        order.push_back(s);
    EXPECT_EQ(order, (std::vector<std::u16string>{u"", u"Ash", u"High", u"Main"}));
}

// Randomised comparison against std::multimap, with and without back links:
// inserts (equal keys newest first), searches, deletions, forward walks and
// backward walks with Prev.
void randomisedAgainstMultimap(bool backLinks, unsigned seed) {
    // A block size of 37 makes the list pass through many blocks during a run.
    SkipList<Rec> list(recCmp, 37, false, backLinks, seed);
    std::multimap<int, int> model;
    std::mt19937 rng(seed);
    int serial = 0;
    for (int step = 0; step < 20000; ++step) {
        int op = rng() % 10;
        int key = static_cast<int>(rng() % 500);
        Rec k{key, 0};
        if (op < 5) {
            insertValue(list, Rec{key, ++serial});
            // With lower_bound as the hint, multimap places the new entry just before its equals,
            // which matches the newest-first order of the list.
            model.insert(model.lower_bound(key), {key, serial});
        } else if (op < 8) {
            bool found = false;
            SkipNode n = list.SearchNode(&k, &found);
            auto lb = model.lower_bound(key);
            if (lb == model.end()) {
                ASSERT_EQ(n, list.Head());
                ASSERT_EQ(list.State(), model.empty() ? 0 : 3);
            } else {
                ASSERT_NE(n, list.Head());
                // Comparing serials rather than keys shows that the search stopped at the first of
                // several equal elements, not just at one of them.
                ASSERT_EQ(SkipList<Rec>::Data(n)->serial, lb->second);
            }
            ASSERT_EQ(found, lb != model.end() && lb->first == key);
            if (found && op == 7) {
                // Delete removes the element the search above stopped at, so model.erase takes the
                // same lower bound. Both report the successor, with null standing for the end.
                Rec* next = list.Delete();
                auto after = model.erase(lb);
                if (after == model.end()) {
                    ASSERT_EQ(next, nullptr);
                } else {
                    ASSERT_EQ(next->serial, after->second);
                }
            }
        } else if (op == 8 && !model.empty()) {
            // A few steps back from a search position.
            list.SearchNode(&k, nullptr);
            auto pos = model.lower_bound(key);
            for (int i = 0; i < 5; ++i) {
                Rec* r = list.Prev();
                // The model is already at its first entry, so Prev has to run off the front.
                if (pos == model.begin()) {
                    ASSERT_EQ(r, nullptr);
                    ASSERT_EQ(list.State(), 2);
                    break;
                }
                --pos;
                ASSERT_NE(r, nullptr);
                ASSERT_EQ(r->serial, pos->second);
            }
        }
        ASSERT_EQ(list.NodeCount(), static_cast<int>(model.size()));
        if (step % 1000 == 999) {
            SkipListIterator<Rec> it(&list);
            auto m = model.begin();
            // The back links form a ring through the head: the first element points back to the
            // head, and the head points back to the last element.
            SkipNode prevNode = list.Head();
            it.Reset(RESET_BEFORE_FIRST);
            for (Rec* r = it.Next(); r; r = it.Next(), ++m) {
                ASSERT_NE(m, model.end());
                ASSERT_EQ(r->serial, m->second);
                if (backLinks) {
                    ASSERT_EQ(list.BackLink(it.current), prevNode);
                }
                prevNode = it.current;
            }
            ASSERT_EQ(m, model.end());
            if (backLinks) {
                ASSERT_EQ(list.BackLink(list.Head()), prevNode);
            }
        }
    }
}

TEST(SkipList, RandomisedAgainstMultimap) {
    randomisedAgainstMultimap(false, 1);
}
TEST(SkipList, RandomisedAgainstMultimapWithBackLinks) {
    randomisedAgainstMultimap(true, 77);
}

TEST(SkipList, PastLastThenPrevWalksTheWholeListBackwards) {
    SkipList<Rec> list(recCmp, 50, false, false, 3);
    std::multimap<int, int> model;
    std::mt19937 rng(3);
    for (int i = 0; i < 3000; ++i) {
        int key = static_cast<int>(rng() % 1000);
        insertValue(list, Rec{key, i});
        model.insert(model.lower_bound(key), {key, i});
    }
    // Puts the finger behind the last element without a search. The list has no back links, so
    // Prev has to find each predecessor without them.
    list.PastLast();
    EXPECT_EQ(list.Cursor(), list.Head());
    auto m = model.rbegin();
    for (Rec* r = list.Prev(); r; r = list.Prev(), ++m) {
        ASSERT_NE(m, model.rend());
        ASSERT_EQ(r->serial, m->second);
    }
    EXPECT_EQ(m, model.rend());
}

} // namespace
