// Export file names: whether a file exists, and the file found under a name
// or the name with one of the volume-set and export suffixes.
#include <sys/stat.h>

#include <cstring>
#include <strings.h>

#include "zel_errors.h"
#include "zelutil.h"
#include "zlxfile_handle.h"

namespace {

// The longest name a caller may give (the volume code keeps 511).
enum { kZnNameChars = 511 };

} // namespace

int S_zlxfile_name_by_ext(const char* name, const char* ext, char* out) {
    const size_t n = std::strlen(name);
    const size_t e = std::strlen(ext);
    if (n > kZnNameChars || e > 3) {
        out[0] = 0;
        return ZE_INVALID_PARAM_VALUE;
    }
    const char* slash = std::strrchr(name, '/');
    const char* file = slash != nullptr ? slash + 1 : name;
    const char* dot = std::strrchr(file, '.');
    std::memcpy(out, name, n + 1);
    // A dot that is not the last character, and the extension after it.
    if (dot != nullptr && dot[1] != 0 && strcasecmp(dot + 1, ext) == 0)
        return 0;
    // "data." takes the extension after its own dot.
    size_t at = n;
    if (dot != nullptr && dot[1] == 0)
        at = n - 1;
    out[at] = '.';
    std::memcpy(out + at + 1, ext, e + 1);
    return 0;
}

int ZE_zlxfile_exist(const char* name) {
    if (name == nullptr || name[0] == 0)
        return 0;
    struct stat info;
    return ZES_lfstat(name, &info) == 0 ? 1 : 0;
}

int ZE_zlxfile_find_by_ext(const char* name, const char* ext, char* found) {
    if (name == nullptr || ext == nullptr || found == nullptr)
        return ZE_INVALID_POINTER;
    if (name[0] == 0 || ext[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    if (S_zlxfile_name_by_ext(name, ext, found) != 0)
        return 0;
    return ZE_zlxfile_exist(found);
}

int ZE_zlxfile_find(const char* name, char* found) {
    if (name == nullptr || found == nullptr)
        return 0;
    found[0] = 0;
    if (std::strlen(name) > kZnNameChars)
        return 0;
    std::strcpy(found, name);
    if (ZE_zlxfile_exist(found))
        return 1;
    for (const char* ext : {"000", "zlx", "ZLX"})
        if (S_zlxfile_name_by_ext(name, ext, found) == 0 && ZE_zlxfile_exist(found))
            return 1;
    return 0;
}
