/*
 * Walks a directory lazily: setting a path only stores it, the first NextFile opens the directory,
 * and further calls read one entry each. The name and the valid flag describe the entry last read,
 * and the name getters and the member OpenFILE depend on them, so a successful NextFile must come
 * first.
 */
#include "hsFolderIterator.h"

#include <dirent.h>

#include "hsUStr.h"
#include "kellstreamio.h"

hsFolderIterator::hsFolderIterator(const std::u16string& path) {
    SetPath(path);
}

hsFolderIterator::~hsFolderIterator() {
    Reset();
}

void hsFolderIterator::SetPath(const std::u16string& path) {
    Reset();
    m_badPath = path.size() > kMaxPath;
    m_path = m_badPath ? std::u16string() : path;
}

// Keeps the path, so the next NextFile opens the directory again and starts from its first entry.
void hsFolderIterator::Reset() {
    if (m_dir)
        closedir(static_cast<DIR*>(m_dir));
    m_dir = nullptr;
    m_valid = false;
    m_name.clear();
}

bool hsFolderIterator::NextFile() {
    if (m_badPath || m_path.empty())
        return false;
    if (!m_dir) {
        std::string native = COruUString(m_path.c_str(), int(m_path.size())).toUTF8();
        m_dir = opendir(native.c_str());
        // m_dir stays null after a failed open, so a later call tries again.
        if (!m_dir)
            return false;
    }
    struct dirent* e = readdir(static_cast<DIR*>(m_dir));
    // The directory stays open at the end, but clearing m_valid makes GetFileName refuse the stale
    // name.
    if (!e) {
        m_valid = false;
        return false;
    }
    COruUString name(e->d_name, "UTF-8");
    m_name.assign(name.getBuffer(), size_t(name.length()));
    m_valid = true;
    return true;
}

bool hsFolderIterator::NextFileSuffix(const UChar* suffix) {
    while (NextFile()) {
        const UChar* dot = hs_strrchr(m_name.c_str(), u'.');
        // The suffix is compared with its dot: "a.b.TTF" matches ".ttf", not "ttf".
        if (dot && hs_stricmp(dot, suffix) == 0)
            return true;
    }
    return false;
}

bool hsFolderIterator::GetFileName(std::u16string& out) const {
    if (!m_dir || !m_valid)
        return false; // "end of folder"
    out = m_name;
    return true;
}

bool hsFolderIterator::GetFullName(std::u16string& out) const {
    std::u16string name;
    if (!GetFileName(name))
        return false;
    COruUString full(m_path.c_str(), int(m_path.size()));
    full.addFile(COruUString(name.c_str(), int(name.size())));
    out.assign(full.getBuffer(), size_t(full.length()));
    return true;
}

OruFile* hsFolderIterator::OpenFILE(const std::u16string& path, int mode) {
    return OpenFILE(path, mode == 1 ? "wb" : "rb");
}

OruFile* hsFolderIterator::OpenFILE(const std::u16string& path, const char* mode) {
    COruUString p(path.c_str(), int(path.size()));
    return veloru_fopen(p, mode);
}

OruFile* hsFolderIterator::OpenFILE(int mode) const {
    std::u16string full;
    if (!GetFullName(full))
        return nullptr;
    return OpenFILE(full, mode);
}
