#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "ERectangle.h"

// A node of the in-memory R-tree: an inner node (leaf flag 0, children are
// nodes), a leaf node (leaf flag 1, children are entries) or an entry (leaf
// flag 1, a record number and its rectangle, no children).
class CShpNode {
  public:
    static const int MAX_ENTRIES = 32;
    static int MAX_ENTRIES_P1; // MAX_ENTRIES + 1, set at start-up

    CShpNode() = default;
    ~CShpNode(); // frees the whole subtree
    CShpNode(const CShpNode&) = delete;
    CShpNode& operator=(const CShpNode&) = delete;

    // Inserts an entry below this node; the node split off this one (to be
    // added to the parent) or null. Null also when memory runs out.
    CShpNode* insert(CShpNode* entry, bool& failed);
    // Adds a child; when the node is full it splits and returns the new node.
    CShpNode* addChild(CShpNode* child, bool& failed);

    ERectangle rect;
    int recordNumber = 0;
    int leaf = 1;
    int childCount = 0;
    CShpNode** children = nullptr;

  private:
    CShpNode* split(CShpNode* extra, bool& failed);
};

// Area of a rectangle: (maxX - minX) x (maxY - minY).
inline double shpArea(const ERectangle& r) {
    return (r.maxX - r.minX) * (r.maxY - r.minY);
}
// The union of two rectangles in x and y.
inline ERectangle shpUnion(const ERectangle& a, const ERectangle& b) {
    return ERectangle(a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                      a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY);
}
// Edges count as touching.
inline bool shpIntersects(const ERectangle& a, const ERectangle& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// The rectangle of an envelope given as a corner and a size, grown outward by
// a few ulps of its coordinates. A maximum read back as minimum + size can
// land an ulp or two inside the true one (-175.2205645 + 354.4372116 falls
// short of 179.2166471), and a record lying on that edge would be left out;
// what the grown box lets in is tested exactly afterwards.
inline ERectangle shpOutwardBox(double minX, double minY, double width, double height) {
    const double maxX = minX + width, maxY = minY + height;
    const double eps = 16 * std::numeric_limits<double>::epsilon();
    const double px = eps * std::max(std::fabs(minX), std::fabs(maxX));
    const double py = eps * std::max(std::fabs(minY), std::fabs(maxY));
    return ERectangle(minX - px, minY - py, maxX + px, maxY + py);
}
