#pragma once

#include <string>

#include "COruUString.h"

// The file a raster source reads for a name of its directory (a dataset name
// or an image file name, which requests may carry): the directory joined
// with the name, or the directory alone for an empty name. False (and an
// empty path) when the name could lead elsewhere: an absolute name, a ".."
// component, a zero or control character, or an empty directory under a
// non-empty name. Nothing is reported; the source says why it refused.
inline bool oruRasterFileInDirectory(const COruUString& directory, const COruUString& name,
                                     COruUString& path) {
    path = directory;
    if (name.isEmpty())
        return !directory.isEmpty();
    const std::string text = name.toUTF8();
    bool bad = directory.isEmpty() || text.empty() || text[0] == '/';
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            bad = true;
    std::size_t start = 0;
    while (!bad && start <= text.size()) {
        std::size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, end - start, "..") == 0)
            bad = true;
        start = end + 1;
    }
    if (bad) {
        path.remove();
        return false;
    }
    path.addFile(name);
    return true;
}
