#include "CShpRTree.h"

#include <algorithm>
#include <new>
#include <vector>

#include "CShpBoundingBoxImpl.h"
#include "CShpIdList.h"
#include "CShpNode.h"
#include "IOruEnvelope.h"

CShpRTree::CShpRTree() : m_root(new (std::nothrow) CShpNode()) {}

CShpRTree::~CShpRTree() {
    delete m_root;
}

bool CShpRTree::insert(IOruEnvelope* envelope, int recordNumber) {
    if (!envelope)
        return false;
    double x0 = envelope->getMinX(), y0 = envelope->getMinY();
    double x1 = x0 + envelope->getWidth(), y1 = y0 + envelope->getHeight();
    return insert(
        ERectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)),
        recordNumber);
}

bool CShpRTree::insert(const ERectangle& box, int recordNumber) {
    if (!m_root)
        return false;
    CShpNode* entry = new (std::nothrow) CShpNode();
    if (!entry)
        return false;
    entry->rect = ERectangle(std::min(box.minX, box.maxX), std::min(box.minY, box.maxY),
                             std::max(box.minX, box.maxX), std::max(box.minY, box.maxY));
    entry->recordNumber = recordNumber;
    entry->leaf = 1;
    bool failed = false;
    CShpNode* splitOff = m_root->insert(entry, failed);
    if (splitOff) {
        CShpNode* root = new (std::nothrow) CShpNode();
        if (!root) {
            delete splitOff; // its entries are lost; report the failure
            return false;
        }
        root->leaf = 0;
        root->addChild(m_root, failed);
        root->addChild(splitOff, failed);
        m_root = root;
    }
    return !failed;
}

bool CShpRTree::searchInto(const ERectangle& query, CShpIdList& out) const {
    if (!m_root || m_root->childCount == 0)
        return true;
    if (!shpIntersects(m_root->rect, query))
        return true;
    // Depth-first walk with an explicit stack.
    std::vector<const CShpNode*> stack;
    stack.reserve(64);
    stack.push_back(m_root);
    while (!stack.empty()) {
        const CShpNode* node = stack.back();
        stack.pop_back();
        if (node->leaf == 1) {
            for (int i = 0; i < node->childCount; ++i) {
                const CShpNode* c = node->children[i];
                if (shpIntersects(c->rect, query) && !out.add(c->recordNumber))
                    return false;
            }
        } else {
            for (int i = node->childCount - 1; i >= 0; --i) {
                const CShpNode* c = node->children[i];
                if (shpIntersects(c->rect, query))
                    stack.push_back(c);
            }
        }
    }
    return true;
}

CShpIdList* CShpRTree::search(const ERectangle& query) const {
    CShpIdList* list = new (std::nothrow) CShpIdList();
    if (!list)
        return nullptr;
    if (!searchInto(query, *list)) {
        delete list;
        return nullptr;
    }
    list->sort();
    return list;
}

CShpIdList* CShpRTree::search(CShpBoundingBoxImpl* box) const {
    if (!box)
        return nullptr;
    return search(shpOutwardBox(box->getMinX(), box->getMinY(), box->getWidth(), box->getHeight()));
}
