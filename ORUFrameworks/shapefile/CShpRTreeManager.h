#pragma once

#include <string>
#include <vector>

class CShpRTree;

// The process-wide list of in-memory R-trees, one per .shp path, shared by
// every feature class of that path. Called with kellshp::g_Mutex held.
class CShpRTreeManager {
  public:
    enum { MAX_PATH_LENGTH = 1023 };

    CShpRTreeManager() = default;
    ~CShpRTreeManager();
    CShpRTreeManager(const CShpRTreeManager&) = delete;
    CShpRTreeManager& operator=(const CShpRTreeManager&) = delete;

    // The tree of that exact path (case-sensitive) with its count raised, or
    // null.
    CShpRTree* find(const char* path);
    // A new empty tree for the path with count 1; null for a path that is
    // too long or when memory runs out.
    CShpRTree* add(const char* path);
    // Lowers the tree's count; at 0 the tree is freed and its entry removed.
    void release(CShpRTree* tree);
    // Frees every tree.
    void clear();
    int getCount() const { return static_cast<int>(m_entries.size()); }

  private:
    struct Entry {
        std::string path;
        CShpRTree* tree;
        int refCount;
    };
    std::vector<Entry> m_entries;
};

extern CShpRTreeManager RTreeManager;
