#include "OruDirBrowser.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "COruUStringArray.h"
#include "kellfilertns.h"

namespace {

// Wildcard match over counted texts. M(i, j) tells whether text[i..] matches
// pattern[j..]; it is computed column by column from the pattern's end, so
// any number of "*" costs O(n * m), never exponential time.
//   at the end of the text the pattern must end too, or have exactly one
//   "*" left; a "*" matches from its character up to the last one (trying
//   the rest of the pattern), or everything when it is the pattern's last
//   character.
bool likeCounted(const UChar* text, int32_t n, const UChar* pattern, int32_t m) {
    std::vector<char> next(static_cast<size_t>(n) + 1, 0);
    std::vector<char> cur(static_cast<size_t>(n) + 1, 0);
    next[n] = 1; // the pattern's end matches only the text's end
    for (int32_t j = m - 1; j >= 0; --j) {
        const UChar c = pattern[j];
        cur[n] = (j == m - 1 && c == u'*') ? 1 : 0;
        if (c == u'*') {
            const char rest = (j + 1 == m) ? 1 : 0;
            char any = 0;
            for (int32_t i = n - 1; i >= 0; --i) {
                any = static_cast<char>(any | next[i]);
                cur[i] = static_cast<char>(any | rest);
            }
        } else {
            for (int32_t i = n - 1; i >= 0; --i) {
                bool one = c == u'?' || (c == u'#' ? u_isdigit(text[i]) != 0 : c == text[i]);
                cur[i] = static_cast<char>(one && next[i + 1]);
            }
        }
        std::swap(cur, next);
    }
    return next[0] != 0;
}

bool like(const icu::UnicodeString& text, const icu::UnicodeString& pattern) {
    return likeCounted(text.getBuffer(), text.length(), pattern.getBuffer(), pattern.length());
}

using DirKey = std::pair<dev_t, ino_t>;

void listDirectory(COruUStringArray& files, const COruUString& directory,
                   const icu::UnicodeString* pattern, bool recurse, std::set<DirKey>& visited) {
    char fs[ORU_FS_PATH_MAX];
    struct stat st;
    if (veloru_getFileSystemPath(directory, fs) != 0 || stat(fs, &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // A directory reached again (a link back up the tree) is not walked twice.
    if (!visited.insert(DirKey(st.st_dev, st.st_ino)).second)
        return;

    OruDirBrowser browser(directory);
    const bool slash = directory.endsWith(icu::UnicodeString(u'/'));
    for (bool ok = browser.findFirst(); ok; ok = browser.findNext()) {
        COruUString full(directory);
        icu::UnicodeString& f = full;
        if (!slash)
            f.append(u'/');
        f.append(static_cast<const icu::UnicodeString&>(browser.getName()));
        bool isDir =
            veloru_getFileSystemPath(full, fs) == 0 && stat(fs, &st) == 0 && S_ISDIR(st.st_mode);
        if (!isDir) {
            if (!pattern || like(full, *pattern))
                files.add(full);
        } else if (recurse) {
            listDirectory(files, full, pattern, recurse, visited);
        }
    }
}

} // namespace

bool ulike2(const UChar* text, const UChar* pattern) {
    static const UChar empty[1] = {0};
    if (!text)
        text = empty;
    if (!pattern)
        pattern = empty;
    return likeCounted(text, u_strlen(text), pattern, u_strlen(pattern));
}

bool lslike2(const char* name, const COruUString& mask) {
    COruUString text;
    veloru_setFileSystemPath(text, name);
    return like(text, mask);
}

OruDirBrowser::OruDirBrowser(const COruUString& directory) : m_directory(directory) {
    static_cast<icu::UnicodeString&>(m_mask) = icu::UnicodeString(u'*');
}

OruDirBrowser::~OruDirBrowser() {
    close();
}

void OruDirBrowser::setMask(const COruUString& mask) {
    static_cast<icu::UnicodeString&>(m_mask) = static_cast<const icu::UnicodeString&>(mask);
}

bool OruDirBrowser::findFirst() {
    close();
    char fs[ORU_FS_PATH_MAX];
    if (veloru_getFileSystemPath(m_directory, fs) != 0 || fs[0] == 0)
        return false;
    m_dir = opendir(fs);
    if (!m_dir)
        return false;
    return findNext();
}

bool OruDirBrowser::findNext() {
    if (!m_dir)
        return false;
    while (struct dirent* e = readdir(static_cast<DIR*>(m_dir))) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (lslike2(n, m_mask)) {
            m_entry = e;
            return true;
        }
    }
    m_entry = nullptr;
    return false;
}

COruUString& OruDirBrowser::getName() {
    veloru_setFileSystemPath(m_name, m_entry ? m_entry->d_name : nullptr);
    return m_name;
}

void OruDirBrowser::close() {
    if (m_dir)
        closedir(static_cast<DIR*>(m_dir));
    m_dir = nullptr;
    m_entry = nullptr;
}

void veloru_listFiles(COruUStringArray& files, const COruUString& directory, const char* pattern,
                      bool recurse) {
    if (!veloru_dirExists(directory))
        return;
    icu::UnicodeString p;
    const icu::UnicodeString* pp = nullptr;
    if (pattern && *pattern) {
        p = icu::UnicodeString::fromUTF8(pattern);
        pp = &p;
    }
    std::set<DirKey> visited;
    listDirectory(files, directory, pp, recurse, visited);
}
