#include "CShpNode.h"

#include <new>

int CShpNode::MAX_ENTRIES_P1 = CShpNode::MAX_ENTRIES + 1;

CShpNode::~CShpNode() {
    for (int i = 0; i < childCount; ++i)
        delete children[i];
    delete[] children;
}

CShpNode* CShpNode::insert(CShpNode* entry, bool& failed) {
    if (leaf != 1) {
        // Descend into the child that grows least; the first wins a tie.
        int best = 0;
        double bestGrowth = 0.0;
        for (int i = 0; i < childCount; ++i) {
            double growth =
                shpArea(shpUnion(children[i]->rect, entry->rect)) - shpArea(children[i]->rect);
            if (i == 0 || growth < bestGrowth) {
                best = i;
                bestGrowth = growth;
            }
        }
        ERectangle entryRect = entry->rect;
        CShpNode* splitOff = children[best]->insert(entry, failed);
        // This node's rectangle only grows, so it still covers both halves
        // of a child that split.
        rect = shpUnion(rect, entryRect);
        if (!splitOff)
            return nullptr;
        return addChild(splitOff, failed);
    }
    return addChild(entry, failed);
}

CShpNode* CShpNode::addChild(CShpNode* child, bool& failed) {
    if (childCount >= MAX_ENTRIES)
        return split(child, failed);
    if (!children) {
        children = new (std::nothrow) CShpNode*[MAX_ENTRIES];
        if (!children) {
            failed = true;
            delete child;
            return nullptr;
        }
    }
    rect = childCount == 0 ? child->rect : shpUnion(rect, child->rect);
    children[childCount++] = child;
    return nullptr;
}

CShpNode* CShpNode::split(CShpNode* extra, bool& failed) {
    CShpNode* cand[MAX_ENTRIES + 1];
    const int n = childCount + 1;
    for (int i = 0; i < childCount; ++i)
        cand[i] = children[i];
    cand[childCount] = extra;

    // Seeds: the pair wasting most area; only a strictly larger waste wins.
    int s1 = 0, s2 = 1;
    double worst = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            double waste = shpArea(shpUnion(cand[i]->rect, cand[j]->rect)) -
                           shpArea(cand[i]->rect) - shpArea(cand[j]->rect);
            if (waste > worst) {
                worst = waste;
                s1 = i;
                s2 = j;
            }
        }

    CShpNode* sibling = new (std::nothrow) CShpNode();
    CShpNode** siblingChildren = new (std::nothrow) CShpNode*[MAX_ENTRIES];
    if (!sibling || !siblingChildren) {
        delete sibling;
        delete[] siblingChildren;
        failed = true;
        delete extra;
        return nullptr;
    }
    sibling->leaf = leaf;
    sibling->children = siblingChildren;

    childCount = 0;
    children[childCount++] = cand[s1];
    rect = cand[s1]->rect;
    sibling->children[sibling->childCount++] = cand[s2];
    sibling->rect = cand[s2]->rect;

    for (int i = 0; i < n; ++i) {
        if (i == s1 || i == s2)
            continue;
        CShpNode* c = cand[i];
        double growHere = shpArea(shpUnion(rect, c->rect)) - shpArea(rect);
        double growThere = shpArea(shpUnion(sibling->rect, c->rect)) - shpArea(sibling->rect);
        // No minimum fill; a tie goes to the new node. Neither side can
        // overflow: 33 candidates, two seeds, 32 slots each.
        if (growHere < growThere && childCount < MAX_ENTRIES) {
            children[childCount++] = c;
            rect = shpUnion(rect, c->rect);
        } else if (sibling->childCount < MAX_ENTRIES) {
            sibling->children[sibling->childCount++] = c;
            sibling->rect = shpUnion(sibling->rect, c->rect);
        } else {
            children[childCount++] = c;
            rect = shpUnion(rect, c->rect);
        }
    }
    return sibling;
}
