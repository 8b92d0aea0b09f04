#include "shpfilenames.h"

#include <dirent.h>
#include <strings.h>
#include <unistd.h>

std::string shpFindSideFile(const std::string& base, const char* ext) {
    std::string exact = base + ext;
    if (::access(exact.c_str(), F_OK) == 0)
        return exact;
    std::string upper = base;
    for (const char* p = ext; *p; ++p)
        upper += (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : *p;
    if (::access(upper.c_str(), F_OK) == 0)
        return upper;
    size_t slash = base.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : base.substr(0, slash == 0 ? 1 : slash);
    std::string stem = slash == std::string::npos ? base : base.substr(slash + 1);
    std::string found;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.size() == stem.size() + std::string(ext).size() &&
                name.compare(0, stem.size(), stem) == 0 &&
                ::strcasecmp(name.c_str() + stem.size(), ext) == 0) {
                found =
                    (slash == std::string::npos ? std::string() : base.substr(0, slash + 1)) + name;
                break;
            }
        }
        ::closedir(d);
    }
    return found;
}
