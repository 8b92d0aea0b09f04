/*
 * Finds side files by trying two cheap spellings per extension with access, and scans the
 * directory only for what is left. The single-extension form runs through the same code with a
 * count of 1.
 */
#include "shpfilenames.h"

#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <unistd.h>
#include <vector>

std::string shpFindSideFile(const std::string& base, const char* ext) {
    std::string found;
    shpFindSideFiles(base, &ext, 1, &found);
    return found;
}

void shpFindSideFiles(const std::string& base, const char* const* exts, int count,
                      std::string* found) {
    bool missing = false;
    for (int i = 0; i < count; ++i) {
        found[i].clear();
        std::string exact = base + exts[i];
        if (::access(exact.c_str(), F_OK) == 0) {
            found[i] = exact;
            continue;
        }
        std::string upper = base;
        // Only a to z are raised, and only in the extension; the base keeps its spelling.
        for (const char* p = exts[i]; *p; ++p)
            upper += (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : *p;
        if (::access(upper.c_str(), F_OK) == 0) {
            found[i] = upper;
            continue;
        }
        missing = true;
    }
    if (!missing)
        return;
    size_t slash = base.find_last_of('/');
    // data/roads gives data, /roads gives the root itself, and a bare roads gives the current
    // directory.
    std::string dir = slash == std::string::npos ? "." : base.substr(0, slash == 0 ? 1 : slash);
    std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
    // Keeps the slash, and is empty for a bare name, so a scanned result starts just as base does.
    const std::string prefix =
        slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    std::vector<bool> searched(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        searched[static_cast<size_t>(i)] = found[i].empty();
    // This finds mixed spellings such as roads.Shp. A directory that cannot be opened leaves the
    // missing entries empty.
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0)
                continue;
            // The first entry of each extension counts, as a scan per
            // extension would find it.
            for (int i = 0; i < count; ++i)
                if (searched[static_cast<size_t>(i)] && found[i].empty() &&
                    name.size() == stem.size() + std::strlen(exts[i]) &&
                    ::strcasecmp(name.c_str() + stem.size(), exts[i]) == 0)
                    found[i] = prefix + name;
        }
        ::closedir(d);
    }
}
