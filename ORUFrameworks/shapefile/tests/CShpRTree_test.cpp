/*
 * Checks the spatial index from its parts up: the id list a search returns, node splitting,
 * searching, the manager that shares trees by path, and the box type that supplies envelopes.
 * Searches are held against a plain scan of all boxes, on random boxes and on a real layer. That
 * comparison needs box i of the vector to be inserted as number i + 1, and search() to return its
 * ids in ascending order. The caller deletes each list it gets from search().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "CShpBoundingBoxImpl.h"
#include "CShpIdList.h"
#include "CShpNode.h"
#include "CShpRTree.h"
#include "CShpRTreeManager.h"
#include "CShpShapeReader.h"
#include "IOruFeatureGeometry.h"
#include "shptesthelp.h"

namespace {

// Rewinds first, so an earlier walk does not matter, and leaves the list at its end. -1 marks the
// end and so cannot serve as a record number.
std::vector<int> toVector(CShpIdList* list) {
    std::vector<int> v;
    list->rewind();
    for (int id = list->next(); id != -1; id = list->next())
        v.push_back(id);
    return v;
}

std::vector<int> bruteForce(const std::vector<ERectangle>& boxes, const ERectangle& q) {
    std::vector<int> v;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (shpIntersects(boxes[i], q))
            v.push_back(int(i) + 1);
    return v;
}

} // namespace

TEST(CShpIdList, SortedWalkAndBinarySearch) {
    CShpIdList list;
    // 7 goes in twice and comes out once: five adds leave four numbers after sort().
    for (int id : {42, 7, 1000, 7, 3})
        ASSERT_TRUE(list.add(id));
    list.sort();
    EXPECT_EQ(toVector(&list), (std::vector<int>{3, 7, 42, 1000}));
    EXPECT_EQ(list.next(), -1);
    EXPECT_TRUE(list.contains(42));
    EXPECT_FALSE(list.contains(8));
    // Growing past the first block keeps every number.
    CShpIdList big;
    for (int i = 2500; i >= 1; --i)
        ASSERT_TRUE(big.add(i));
    big.sort();
    EXPECT_EQ(big.getCount(), 2500);
    EXPECT_EQ(big.get(0), 1);
    EXPECT_EQ(big.get(2499), 2500);
    int a = -7, b = 3;
    EXPECT_EQ(compare(&a, &b), -1);
    EXPECT_EQ(compare(&b, &a), 1);
    EXPECT_EQ(compare(&a, &a), 0);
}

// A leaf holds up to 32 entries. The 33rd turns the root from a leaf into an inner node whose two
// children share all 33 entries, and the root's rectangle spans them from 1 to 33.5.
TEST(CShpRTree, The33rdEntrySplitsTheRoot) {
    CShpRTree tree;
    for (int i = 1; i <= 32; ++i)
        ASSERT_TRUE(tree.insert(ERectangle(i, i, i + 0.5, i + 0.5), i));
    EXPECT_EQ(tree.root()->leaf, 1);
    EXPECT_EQ(tree.root()->childCount, 32);
    ASSERT_TRUE(tree.insert(ERectangle(33, 33, 33.5, 33.5), 33));
    const CShpNode* root = tree.root();
    EXPECT_EQ(root->leaf, 0);
    ASSERT_EQ(root->childCount, 2);
    EXPECT_EQ(root->children[0]->childCount + root->children[1]->childCount, 33);
    EXPECT_DOUBLE_EQ(root->rect.minX, 1);
    EXPECT_DOUBLE_EQ(root->rect.maxY, 33.5);
}

TEST(CShpRTree, EdgesTouchAndEnvelopesAreMadeOrderly) {
    CShpRTree tree;
    TOruRef<CShpBoundingBoxImpl> env(new CShpBoundingBoxImpl(10, 10, 20, 20));
    env->setWidth(-5); // max x below min x: orderly 5 .. 10
    ASSERT_TRUE(tree.insert(env.get(), 1));
    // The envelope is let go before the search, so the tree has to work from its own copy of the
    // rectangle.
    env.reset();
    ASSERT_TRUE(tree.insert(ERectangle(30, 30, 40, 40), 2));

    // The query meets box 1, now 5 to 10 by 10 to 20, in the single point (10, 20). Box 2 shares x
    // = 30 with it but starts at y = 30, above the query's 25.
    CShpBoundingBoxImpl q(10, 20, 30, 25); // touches 1 on its right edge, 2 not at all
    CShpIdList* found = tree.search(&q);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(toVector(found), (std::vector<int>{1}));
    delete found;
    CShpBoundingBoxImpl corner(40, 40, 50, 50);
    found = tree.search(&corner);
    EXPECT_EQ(toVector(found), (std::vector<int>{2}));
    delete found;
}

TEST(CShpRTree, ThousandRandomBoxesAgreeWithBruteForce) {
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<double> pos(-1000, 1000), size(0, 60);
    std::vector<ERectangle> boxes;
    CShpRTree tree;
    for (int i = 1; i <= 5000; ++i) {
        double x = pos(rng), y = pos(rng);
        // Some points (zero-size boxes) among the areas.
        double w = (i % 7 == 0) ? 0 : size(rng), h = (i % 7 == 0) ? 0 : size(rng);
        boxes.emplace_back(x, y, x + w, y + h);
        ASSERT_TRUE(tree.insert(boxes.back(), i));
    }
    for (int k = 0; k < 1000; ++k) {
        double x = pos(rng), y = pos(rng);
        double w = (k % 10 == 0) ? 0 : size(rng) * 4, h = (k % 10 == 0) ? 0 : size(rng) * 4;
        ERectangle q(x, y, x + w, y + h);
        CShpIdList* found = tree.search(q);
        ASSERT_NE(found, nullptr);
        ASSERT_EQ(toVector(found), bruteForce(boxes, q)) << "query " << k;
        delete found;
    }
}

TEST(CShpRTree, RealLayerAgreesWithBruteForceAndSkipsNullShapes) {
    std::string shp = shptest::sharedData("tiger-pelias/tl_2024_30059_addrfeat.shp");
    ASSERT_FALSE(shp.empty());
    CShpShapeReader reader;
    std::string shx = shp.substr(0, shp.size() - 1) + "x";
    ASSERT_EQ(reader.open(shp.c_str(), shx.c_str(), 0), 0);
    CShpRTree tree;
    std::vector<ERectangle> boxes;
    for (int n = 1; n <= reader.getShapeCount(); ++n) {
        ERectangle b;
        // Every record must have an envelope here: a skipped one would shift the vector against
        // the record numbers that bruteForce derives from it.
        ASSERT_EQ(reader.readEnvelope(n, b), CShpShapeReader::REC_SHAPE);
        boxes.push_back(b);
        ASSERT_TRUE(tree.insert(b, n));
    }
    const ERectangle ext(-111.411441, 46.192015, -110.298986, 46.991125);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < 1000; ++k) {
        double x = ext.minX + u(rng) * (ext.maxX - ext.minX),
               y = ext.minY + u(rng) * (ext.maxY - ext.minY);
        ERectangle q(x, y, x + u(rng) * 0.1, y + u(rng) * 0.1);
        CShpIdList* found = tree.search(q);
        ASSERT_EQ(toVector(found), bruteForce(boxes, q));
        delete found;
    }

    // Null shapes are never inserted by a builder that skips them.
    CShpShapeReader nulls;
    ASSERT_EQ(nulls.open((shptest::fixture("dtype") + ".shp").c_str(),
                         (shptest::fixture("dtype") + ".shx").c_str(), 0),
              0);
    CShpRTree empty;
    for (int n = 1; n <= nulls.getShapeCount(); ++n) {
        ERectangle b;
        if (nulls.readEnvelope(n, b) == CShpShapeReader::REC_SHAPE)
            empty.insert(b, n);
    }
    // A search of an empty tree still gives a list to delete, with a count of 0, and not null.
    CShpIdList* all = empty.search(ERectangle(-1e300, -1e300, 1e300, 1e300));
    EXPECT_EQ(all->getCount(), 0);
    delete all;
}

TEST(CShpRTreeManager, OneTreePerExactPathWithCounts) {
    CShpRTreeManager manager;
    CShpRTree* a = manager.add("/data/roads.shp");
    ASSERT_NE(a, nullptr);
    // A successful find() takes a reference just as add() does, so this tree needs two releases:
    // the first leaves both trees in place, the second removes it. The find() with other capitals
    // returns null.
    EXPECT_EQ(manager.find("/data/roads.shp"), a); // count 2
    EXPECT_EQ(manager.find("/data/ROADS.shp"), nullptr);
    CShpRTree* b = manager.add("/data/rivers.shp");
    EXPECT_EQ(manager.getCount(), 2);
    manager.release(a);
    EXPECT_EQ(manager.getCount(), 2);
    manager.release(a);
    EXPECT_EQ(manager.getCount(), 1);
    EXPECT_EQ(manager.find("/data/roads.shp"), nullptr);
    EXPECT_EQ(manager.find("/data/rivers.shp"), b);
    // A path of 1024 characters is refused with null and adds no tree, as the final count of 0
    // confirms.
    EXPECT_EQ(manager.add(std::string(1024, 'p').c_str()), nullptr);
    manager.release(b);
    manager.release(b);
    EXPECT_EQ(manager.getCount(), 0);
}

TEST(CShpBoundingBoxImpl, EnvelopeOperations) {
    CShpBoundingBoxImpl box;
    EXPECT_EQ(box.getMinX(), 0);
    EXPECT_EQ(box.getWidth(), 0);
    box.set(1, 2, 5, 10);
    EXPECT_DOUBLE_EQ(box.getWidth(), 4);
    EXPECT_DOUBLE_EQ(box.getHeight(), 8);
    // Setting a minimum moves that edge alone, so the width becomes 5 - 0 = 5. setHeight keeps the
    // minimum and moves the maximum: 2 + 1 = 3.
    box.setMinX(0); // the maximum stays
    EXPECT_DOUBLE_EQ(box.getWidth(), 5);
    box.setHeight(1);
    EXPECT_DOUBLE_EQ(box.getMaxY(), 3);
    EXPECT_DOUBLE_EQ(box.passThrough(6.5), 6.5);

    // queryInterface returns the same object with its count raised from 1 to 2; the reference
    // gives that count back on reset.
    TOruRef<IOruObject> env(box.queryInterface(6));
    ASSERT_EQ(env.get(), &box);
    EXPECT_EQ(box.getRefCount(), 2);
    env.reset();
    EXPECT_EQ(box.queryInterface(30), nullptr);

    // The box is now 0 to 5 by 2 to 3. The first neighbour shares just the corner (5, 3), which
    // counts as intersecting; the second leaves a gap of 0.5 in x.
    CShpBoundingBoxImpl touching(5, 3, 9, 9), apart(5.5, 0, 9, 9);
    EXPECT_EQ(box.intersects(touching), 1);
    EXPECT_EQ(box.intersects(apart), 0);

    TOruRef<IOruObject> copy(box.clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_DOUBLE_EQ(static_cast<CShpBoundingBoxImpl*>(copy.get())->getMaxX(), 5);
    copy.reset();

    TOruRef<IOruFeatureGeometry> g(box.toGeometry());
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(g->getCount(), 1);
}
