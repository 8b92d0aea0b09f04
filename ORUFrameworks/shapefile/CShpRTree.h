#pragma once

class CShpBoundingBoxImpl;
class CShpIdList;
class CShpNode;
class IOruEnvelope;

#include "ERectangle.h"

// In-memory R-tree of record envelopes (quadratic split, 32 children a
// node). Built once, then read-only: searches take no lock.
class CShpRTree {
  public:
    CShpRTree();
    ~CShpRTree();
    CShpRTree(const CShpRTree&) = delete;
    CShpRTree& operator=(const CShpRTree&) = delete;

    // Adds an entry for the envelope made orderly; false when memory runs out.
    bool insert(IOruEnvelope* envelope, int recordNumber);
    bool insert(const ERectangle& box, int recordNumber);
    // Record numbers whose envelopes meet the box (edges touching), sorted; a
    // new list, or null when memory runs out.
    CShpIdList* search(CShpBoundingBoxImpl* box) const;
    CShpIdList* search(const ERectangle& query) const;
    // Appends to `out` without sorting; false when memory runs out.
    bool searchInto(const ERectangle& query, CShpIdList& out) const;

    const CShpNode* root() const { return m_root; }

  private:
    CShpNode* m_root;
};
