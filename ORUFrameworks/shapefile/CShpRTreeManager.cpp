#include "CShpRTreeManager.h"

#include <cstring>
#include <new>

#include "CShpRTree.h"

CShpRTreeManager RTreeManager;

CShpRTreeManager::~CShpRTreeManager() {
    clear();
}

CShpRTree* CShpRTreeManager::find(const char* path) {
    if (!path)
        return nullptr;
    for (Entry& e : m_entries)
        if (e.path == path) {
            ++e.refCount;
            return e.tree;
        }
    return nullptr;
}

CShpRTree* CShpRTreeManager::add(const char* path) {
    if (!path || std::strlen(path) > MAX_PATH_LENGTH)
        return nullptr;
    CShpRTree* tree = new (std::nothrow) CShpRTree();
    if (!tree || !tree->root()) {
        delete tree;
        return nullptr;
    }
    try {
        m_entries.push_back(Entry{path, tree, 1});
    } catch (...) {
        delete tree;
        return nullptr;
    }
    return tree;
}

void CShpRTreeManager::release(CShpRTree* tree) {
    if (!tree)
        return;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].tree == tree) {
            if (--m_entries[i].refCount <= 0) {
                delete tree;
                m_entries.erase(m_entries.begin() + long(i));
            }
            return;
        }
}

void CShpRTreeManager::clear() {
    for (Entry& e : m_entries)
        delete e.tree;
    m_entries.clear();
}
